// The media player of the platform stand-in: plays one sound file on the wave output, with the
// operations the program's music player and sound-file playing need: open a file, run, pause,
// stop, seek to the start, duration and position in 100 ns units, volume in hundredths of a
// decibel, and a wait for the end with a time-out.
//
// Files taken: MPEG audio (MP3) and WAV files holding MPEG layer 3 (format tag 0x55), decoded by
// libmpg123; PCM (8 or 16 bits) and A-law WAV files, read through the checked WAV reader. Other
// WAV formats and ".wma" files are refused with MEDIA_E_UNSUPPORTED. The samples go to the
// platform's wave output at the file's rate and channels (SDL for people, the simulated device on
// the program clock in tests), one block at a time from a decoding thread of the player's own.
//
// Results are the media framework's: 0 for success, negative codes for failures.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"

namespace plat {

constexpr int32_t MEDIA_OK = 0;
constexpr int32_t MEDIA_E_ABORT = static_cast<int32_t>(0x80004004);        // a wait timed out
constexpr int32_t MEDIA_E_FAIL = static_cast<int32_t>(0x80004005);         // damaged file, no device
constexpr int32_t MEDIA_E_NOT_FOUND = static_cast<int32_t>(0x80070002);    // the file cannot be opened
constexpr int32_t MEDIA_E_UNSUPPORTED = static_cast<int32_t>(0x80040265);  // a format not decoded here
constexpr int32_t MEDIA_E_WRONG_STATE = static_cast<int32_t>(0x80040227);  // not in the state asked for

// Volume in hundredths of a decibel: 0 is full, MEDIA_VOLUME_SILENT and below are silent.
constexpr int32_t MEDIA_VOLUME_SILENT = -10000;

// Reads a sound file as 16-bit interleaved samples (no device): what the player plays.
class MediaDecoder {
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens a device path; MEDIA_OK or one of the errors above.
    int32_t open(const std::string& device_path);
    void close();
    bool is_open() const;
    uint32_t rate() const;
    uint16_t channels() const;
    // Frames in the file, -1 when the file does not say.
    int64_t frames() const;
    // Reads up to max_frames frames; the frames read, 0 at the end (or after a damaged part).
    size_t read(int16_t* out, size_t max_frames);
    // Moves to a frame (0: the first sample); false when that failed.
    bool seek(int64_t frame);

private:
    std::unique_ptr<struct MediaSource> source_;
};

// One ITU-T G.711 A-law code as a 16-bit linear sample.
int16_t alaw_decode(uint8_t code);

// The gain of a volume in hundredths of a decibel (0 at or below MEDIA_VOLUME_SILENT).
double media_volume_gain(int32_t centibels);

class MediaPlayer {
public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Builds the player for a file (closing any file before); stopped, at the start.
    int32_t open(const std::string& device_path);
    // Stops and lets the file go; the player can open another.
    void close();
    bool is_open() const;

    // Playing state. run and pause start from any state; stop keeps the position.
    // MEDIA_E_WRONG_STATE when no file is open.
    int32_t run();
    int32_t pause();
    int32_t stop();
    int32_t seek_start();

    // Length and position in units of 100 ns; duration -1 when the file does not say.
    int64_t duration() const;
    int64_t position() const;

    int32_t set_volume(int32_t centibels);
    int32_t volume() const;

    // Waits up to timeout ms for the file's end: MEDIA_OK when it has been played to the end,
    // MEDIA_E_WRONG_STATE when the player is not running (stopped or paused, after the wait)
    // and MEDIA_E_ABORT when it runs on.
    int32_t wait_end(Millis timeout);

private:
    std::shared_ptr<struct MediaPlay> play_;
};

}  // namespace plat
