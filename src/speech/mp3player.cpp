// The MP3 player and the playing of single sound files: placeholders that write a stub
// trace line each, and the flag of a sound file playing.
#include "mp3player.h"

#include "platform/trace.h"

namespace speech {

std::atomic<int32_t> bSoundPlaying{0};

void Mp3Play() { plat::trace_stub("Mp3Play"); }

void Mp3Stop(int wait) { plat::trace_stub("Mp3Stop", "%d", wait); }

void Mp3SpeechPause(int end, int prompt) { plat::trace_stub("Mp3SpeechPause", "%d %d", end, prompt); }

void Mp3NextTrack() { plat::trace_stub("Mp3NextTrack"); }

void Mp3PrevTrack() { plat::trace_stub("Mp3PrevTrack"); }

void Mp3SetVolume() { plat::trace_stub("Mp3SetVolume"); }

void Mp3PlayFileFn() { plat::trace_stub("Mp3PlayFileFn"); }

void Mp3PlayM3uFn() { plat::trace_stub("Mp3PlayM3uFn"); }

void Mp3PlayFolderFn() { plat::trace_stub("Mp3PlayFolderFn"); }

void PlaySoundFile(const std::string& path, int volume) {
    plat::trace_stub("PlaySoundFile", "%s %d", path.c_str(), volume);
}

bool CopyAudioFile(const std::string& from, const std::string& to) {
    plat::trace_stub("CopyAudioFile", "%s %s", from.c_str(), to.c_str());
    return false;
}

void Mp3Screen() { plat::trace_stub("Mp3Screen"); }

}  // namespace speech
