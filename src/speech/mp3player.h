// The MP3 player and the playing of single sound files.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace speech {

// The sound and music players' flags.
struct PlayerFlags {
    // Set while a sound file or the music player plays; key and menu drawing pause a little after
    // each key while it is set, auto power-down holds off, the alarm stops the music.
    std::atomic<int32_t> bSoundPlaying{0};
    // Set while the music player holds the earphone path (the audio route counts it as in use).
    std::atomic<int32_t> bMp3Earphone{0};
};
extern PlayerFlags playerFlags;

// The MP3 player's controls: play or pause, stop (wait: until the player stopped, bounded),
// the next and previous playlist item, the volume of the device-wide Mp3Volume setting.
void Mp3Play();
void Mp3PauseToggle();
void Mp3Stop(int wait);
void Mp3NextTrack();
void Mp3PrevTrack();
void Mp3SetVolume();
// The player's level for a volume setting 0 to 9, in hundredths of a decibel (0 full, -10,000 silent).
int32_t Mp3VolumeLevel(int volume);
// Bass and treble of Mp3Bass and Mp3Treble on the tone-control chips.
void Mp3ToneApply();
// The speech queue's hold on MP3 playback: end 0 when speech starts (prompt: the speech is an
// auditory prompt, on the earphone only), end 1 when it has ended.
void Mp3SpeechPause(int end, int prompt);
// The prompt flag remembered at the start of the speech under way.
int Mp3SpeechPrompt();

// The storage the music comes from by Mp3Source: 0 "\USB Storage", 1 "\SD Card", -1 none.
int Mp3SelectStorage();
// Fills the playlist with the playable files under a folder (null: the storage chosen by
// Mp3SelectStorage), as the temporary list "\tmp\Drive.m3u".
void Mp3BuildFromDrive(const char* root);

// MP3-PLAY-FILE, MP3-PLAY-PLAYLIST, MP3-PLAY-DRIVE: the file, playlist or folder named by the
// function's parameter text.
void Mp3PlayFileFn(const char* param);
void Mp3PlayM3uFn(const char* param);
void Mp3PlayFolderFn(const char* param);

// Plays one sound file to its end on the calling thread at a volume in hundredths of a
// decibel (the recorded-speech player, for formats waveform output does not take). A stop
// (Mp3Stop) ends it.
void PlaySoundFile(const std::string& path, int volume);

// Copies a sound file, dropping a leading ID3v2 tag; false when the copy failed.
bool CopyAudioFile(const std::string& from, const std::string& to);

// The player's state for its screen: repeat mode (0 off, 1 the item, 2 the list), shuffle.
int Mp3RepeatMode();
void Mp3SetRepeatMode(int mode);
int Mp3ShuffleOn();
void Mp3SetShuffle(int on);
bool Mp3Playing();
bool Mp3Paused();
// A single sound file is playing: the player's controls are refused.
bool Mp3SoundBusy();
// The length of a sound file in 100 ns units, -1 when it cannot be played.
int64_t Mp3ProbeDuration(const std::string& path);

// The MP3 screen (MP3-PLAYER-MENU).
void Mp3Screen();

}  // namespace speech
