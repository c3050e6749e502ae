// The engine's audio layer: plays the synthesiser's 16-bit samples on a platform wave
// device. Each device has a ring that the sample sink fills and up to eight blocks in
// flight; every call that changes the wave device runs on one audio command thread shared
// by all devices of the process (client threads queue a request and wait for its reply;
// the wave driver's callbacks are queued to the same thread), and a position thread per
// device starts playback when the writer pauses and reports position waiters.
//
// Positions are counted in bytes of 16-bit samples from the last reset, also when the
// device only takes 8-bit samples and the layer converts them.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/sync.h"
#include "tts.h"

namespace tts {

struct TtsHandle;
struct AudioDevice;

// Audio events raised through the event callback.
enum AudioEventCode {
    AUDIO_EVENT_STARTED = 1,
    AUDIO_EVENT_STOPPED = 2,
    AUDIO_EVENT_OPEN_FAILED = 3,
    AUDIO_EVENT_POSITION = 4,
    AUDIO_EVENT_POSITION_FAILED = 5,
    AUDIO_EVENT_CAPS_FAILED = 6,
    AUDIO_EVENT_WRITE_FAILED = 7,
};
using AudioEventCallback = int (*)(AudioDevice* device, TtsHandle* handle, int event, intptr_t detail);

constexpr uint32_t kAudioRingSize = 0x24000;      // 147456 bytes
constexpr uint32_t kAudioRingFront = 0x4000;      // room before the ring for a wrapped block
constexpr int kAudioHeaders = 8;

enum AudioState { AUDIO_IDLE = 0, AUDIO_OPENING = 1, AUDIO_PLAYING = 2, AUDIO_CLOSING = 3 };

struct AudioDevice {
    AudioEventCallback callback = nullptr;
    TtsHandle* handle = nullptr;
    plat::WaveOut* wave = nullptr;
    plat::Thread position_thread;
    plat::Event done{true, true};
    plat::Event wake{true, true};
    plat::Event room{true, true};
    plat::Event reset_done{true, true};

    int device = -1;
    uint32_t chunk = 0, start_threshold = 0, resume_threshold = 0;
    uint32_t in_flight = 0;                // bytes (16-bit) sent and not returned
    std::atomic<int> state{AUDIO_IDLE};
    bool resetting = false;
    uint32_t options = 0;
    uint64_t played_base = 0;
    uint64_t bytes_returned = 0;
    uint32_t support = 0;
    uint64_t bytes_written = 0;
    bool eight_bit = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> paused{false};
    bool error_armed = true;
    bool started = false;
    bool open = false;
    std::atomic<bool> abort_writes{false};   // the writer is being stopped: writes return at once
    uint32_t resets = 0;                   // counts resets: a write waiting for room across one is dropped

    std::recursive_mutex m;                // the device's fields, the ring and the waiters
    std::recursive_mutex writer_lock;      // one writer (or reset) at a time

    plat::WaveHeader headers[kAudioHeaders];
    uint32_t header_bytes[kAudioHeaders] = {};   // 16-bit bytes each block carries
    bool header_busy[kAudioHeaders] = {};
    int headers_in_flight = 0;

    std::vector<uint8_t> ring_alloc;       // kAudioRingFront + kAudioRingSize
    uint8_t* ring = nullptr;
    uint32_t write_index = 0;              // next byte the writer fills
    uint32_t send_index = 0;               // next byte to send to the device
    uint32_t queued = 0;                   // bytes in the ring not yet returned by the device

    struct Waiter {
        uint64_t bytes;
        intptr_t arg;
    };
    std::deque<Waiter> waiters;
    plat::WaveFormat format;
    double ms_per_byte = 0;                // of the current format
};

TtsResult AudioOpen(AudioDevice** out, int device, const plat::WaveFormat* format, uint32_t options,
                    AudioEventCallback callback, TtsHandle* handle);
TtsResult AudioClose(AudioDevice* dev);
TtsResult AudioWrite(AudioDevice* dev, const void* bytes, uint32_t n);
TtsResult AudioReset(AudioDevice* dev);
TtsResult AudioPause(AudioDevice* dev);
TtsResult AudioResume(AudioDevice* dev);
TtsResult AudioSetFormat(AudioDevice* dev, const plat::WaveFormat& format);
TtsResult AudioGetFormat(AudioDevice* dev, plat::WaveFormat* format);
TtsResult AudioGetVolume(AudioDevice* dev, uint32_t* volume);
TtsResult AudioSetVolume(AudioDevice* dev, uint32_t volume);
// Bytes played since the last reset; -1 (result 1) when the device cannot say.
TtsResult AudioGetPosition(AudioDevice* dev, int64_t* position);
// Items: 0 busy, 1 free ring bytes, 2 bytes queued in the ring, 3 device number.
TtsResult AudioStatus(AudioDevice* dev, const uint32_t* items, int32_t* values, uint32_t count);
// Waits until everything written has played.
TtsResult AudioDrain(AudioDevice* dev);
// Adds a position waiter: event 4 with arg once everything written so far has played.
TtsResult AudioAddPositionWaiter(AudioDevice* dev, intptr_t arg);

// Volume steps (0..99, 0.3 dB apart) of the in-text volume commands: mode 0 sets the
// selected channels to the amount, 1 adds it, 2 subtracts it.
TtsResult AudioVolumeAdjust(AudioDevice* dev, int amount, int mode, bool left, bool right);
// Returns 0, or the left step when a step is outside 0..99 (nothing is written).
int AudioVolumeSet(AudioDevice* dev, int left_step, int right_step);
uint16_t AudioVolumeTable(int step);
int AudioVolumeStep(uint32_t value);

// Makes a writer waiting for ring space (and every later write) return at once.
void AudioAbortWrites(AudioDevice* dev);

// Devices of the process open now (tests).
int AudioOpenCount();

}  // namespace tts
