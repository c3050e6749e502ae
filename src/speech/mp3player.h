// The MP3 player and the playing of single sound files.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace speech {

// Set while a sound file or MP3 playback runs (the player's thread); key and menu drawing
// pause a little after each key while it is set.
extern std::atomic<int32_t> bSoundPlaying;

// The MP3 player's controls: play or pause, stop (wait: until the player stopped), the next and
// previous playlist item, the volume of the device-wide Mp3Volume setting.
void Mp3Play();
void Mp3Stop(int wait);
void Mp3NextTrack();
void Mp3PrevTrack();
void Mp3SetVolume();
// The speech queue's hold on MP3 playback: end 0 when speech starts (prompt: the speech is an
// auditory prompt, on the earphone only), end 1 when it has ended.
void Mp3SpeechPause(int end, int prompt);

// MP3-PLAY-FILE, MP3-PLAY-PLAYLIST, MP3-PLAY-DRIVE: the file, playlist or folder named by the
// function's parameter text.
void Mp3PlayFileFn();
void Mp3PlayM3uFn();
void Mp3PlayFolderFn();

// Plays one sound file to its end on the calling thread at a volume (the recorded-speech
// player, for formats waveform output does not take).
void PlaySoundFile(const std::string& path, int volume);

// Copies a sound file, dropping a leading ID3v2 tag; false when the copy failed.
bool CopyAudioFile(const std::string& from, const std::string& to);

// The MP3 screen (MP3-PLAYER-MENU).
void Mp3Screen();

}  // namespace speech
