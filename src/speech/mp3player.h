// The MP3 player and the playing of single sound files.
#pragma once
#include <atomic>
#include <cstdint>

namespace speech {

// Set while a sound file or MP3 playback runs (the player's thread); key and menu drawing
// pause a little after each key while it is set.
extern std::atomic<int32_t> bSoundPlaying;

}  // namespace speech
