// Wave output: the simulated device on the program clock, the SDL2 device and silence.
//
// Every open device has its own thread. On the simulated device the thread moves the
// front block forward in play time (program clock), appends what has played to the WAV
// file and gives the block back through the callback. On the SDL2 device the sound card's
// callback takes the bytes and the device thread gives finished blocks back.
//
// SDL2 is loaded at run time (dlopen) so that the platform library does not link it and
// programs that never play through the sound card do not need it.
#include "audio.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>
#include <vector>

#include "clock.h"
#include "sync.h"

namespace plat {

// Derives the two size fields from the other three: 11025 Hz, 2 channels and 16 bits give a
// block_align of 4 bytes and 44100 bytes per second. format_playable refuses a format whose
// block_align does not follow this rule.
WaveFormat wave_format_pcm(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat f;
    f.format_tag = WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.bits_per_sample = bits;
    f.block_align = static_cast<uint16_t>(channels * bits / 8);
    f.avg_bytes_per_sec = rate * f.block_align;
    return f;
}

namespace {

// ------------------------------------------------------------------ configuration

struct Config {
    // Guards the non-atomic fields below. It is not recursive, so a function that calls
    // wave_out_num_devs, wave_out_get_caps or device_volume must do so before taking it.
    std::mutex m;
    AudioBackend backend = AudioBackend::Simulated;
    SimAudioConfig sim;
    std::string wav_path;                 // the WAV file as named (empty: none)
    std::string card_reason;              // why the sound card does not play
    // Moves from Unknown to Plays or Missing. Missing is final: Plays is set only by an exchange
    // that expects Unknown. Being atomic, it can be read without the lock.
    std::atomic<SoundCard> card{SoundCard::Unknown};
    std::atomic<int> open_devices{0};
    // One value per device: the low 16 bits scale the left channel, the high 16 bits the right,
    // and 0xFFFF is full volume.
    uint32_t volumes[16] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

// The object is never deleted, so a device thread still running while the program exits does not
// meet a destroyed mutex.
Config& C() {
    static auto* c = new Config;
    return *c;
}

// ------------------------------------------------------------------ SDL2, loaded at run time

struct SdlApi {
    bool tried = false;
    bool ok = false;
    void* lib = nullptr;
    int (*InitSubSystem)(Uint32) = nullptr;
    SDL_AudioDeviceID (*OpenAudioDevice)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) = nullptr;
    void (*PauseAudioDevice)(SDL_AudioDeviceID, int) = nullptr;
    void (*CloseAudioDevice)(SDL_AudioDeviceID) = nullptr;
    void (*LockAudioDevice)(SDL_AudioDeviceID) = nullptr;
    void (*UnlockAudioDevice)(SDL_AudioDeviceID) = nullptr;
    const char* (*GetError)() = nullptr;
    const char* (*GetCurrentAudioDriver)() = nullptr;
    std::string error;   // why SDL audio cannot be had
};

// Makes one attempt to load and start SDL audio, under the lock, and keeps the outcome for the
// life of the process. After a failure ok stays false and error holds the reason; later calls do
// not try again. Callers must test ok before using the function pointers, except GetError inside
// the failure path here, where all symbols were found.
SdlApi& sdl() {
    static SdlApi api;
    static std::mutex m;
    std::lock_guard lk(m);
    if (api.tried) return api;
    api.tried = true;
    api.lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!api.lib) {
        api.error = "SDL2 cannot be loaded";
        return api;
    }
    auto get = [&](auto& fn, const char* name) {
        // The cast takes its type from the member passed in, so each pointer gets the signature
        // declared in SdlApi. The && chain below stops at the first missing symbol and leaves the
        // later pointers null.
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(api.lib, name));
        return fn != nullptr;
    };
    api.ok = get(api.InitSubSystem, "SDL_InitSubSystem") && get(api.OpenAudioDevice, "SDL_OpenAudioDevice") &&
             get(api.PauseAudioDevice, "SDL_PauseAudioDevice") && get(api.CloseAudioDevice, "SDL_CloseAudioDevice") &&
             get(api.LockAudioDevice, "SDL_LockAudioDevice") && get(api.UnlockAudioDevice, "SDL_UnlockAudioDevice") &&
             get(api.GetError, "SDL_GetError") && get(api.GetCurrentAudioDriver, "SDL_GetCurrentAudioDriver");
    if (!api.ok) {
        api.error = "SDL2 lacks its audio functions";
    } else if (api.InitSubSystem(SDL_INIT_AUDIO) != 0) {
        api.error = api.GetError();
        std::fprintf(stderr, "audio: SDL audio unavailable (%s); playing silently\n", api.error.c_str());
        api.ok = false;
    }
    return api;
}

// The sound card found missing: the first reason is kept.
void card_missing(const std::string& reason) {
    // The reason and the state change under one lock, and the reason is written only on the first
    // change to Missing. A later failure, often a consequence of the first, does not replace it.
    std::lock_guard lk(C().m);
    if (C().card.load() != SoundCard::Missing) C().card_reason = reason;
    C().card = SoundCard::Missing;
}

// SDL's drivers that play to no one: the sound goes nowhere (or to SDL's own raw file).
bool driver_plays_to_no_one(const char* driver) {
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}

// ------------------------------------------------------------------ the WAV file

// Converts bytes of one format to 16-bit samples with the WAV file's channels and rate.
// Rates are matched by repeating or dropping samples (nearest neighbour).
struct WavFile {
    // Guards the file and its format. The device threads, SDL's callback, a reset and
    // audio_wav_append_pcm16 can all append to the one file.
    std::mutex m;
    std::string path;
    FILE* f = nullptr;
    bool format_known = false;
    uint32_t rate = 11025;
    uint16_t channels = 1;
    uint32_t data_bytes = 0;
    // Share of an output frame still owed, kept between calls so that a run of small blocks
    // resamples like one long block.
    double resample_phase = 0;

    // Rewrites the 44-byte header in place for the current data_bytes; the lock must be held and f
    // open. Numbers are stored byte by byte, low byte first, whatever the host's byte order.
    void write_header() {
        uint8_t h[44];
        auto put32 = [&](int off, uint32_t v) {
            for (int i = 0; i < 4; ++i) h[off + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        auto put16 = [&](int off, uint16_t v) {
            h[off] = static_cast<uint8_t>(v);
            h[off + 1] = static_cast<uint8_t>(v >> 8);
        };
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
        put32(4, data_bytes + 36);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1);
        put16(22, channels);
        put32(24, rate);
        put32(28, rate * channels * 2);
        put16(32, static_cast<uint16_t>(channels * 2));
        put16(34, 16);
        std::memcpy(h + 36, "data", 4);
        put32(40, data_bytes);
        std::fseek(f, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof h, f);
        // Back to the end, or the next samples would overwrite the start of the data.
        std::fseek(f, 0, SEEK_END);
    }

    // Scales, resamples and mixes one piece of sound into the file's format and writes it at the
    // end. It does nothing when no file is open, so callers need not check. The first piece with
    // data fixes the file's rate and channel count; whatever comes later is converted to them.
    void append(const WaveFormat& fmt, const uint8_t* data, uint32_t len, uint32_t volume) {
        std::lock_guard lk(m);
        if (!f || fmt.block_align == 0 || len == 0) return;
        if (!format_known) {
            format_known = true;
            rate = fmt.samples_per_sec;
            channels = std::clamp<uint16_t>(fmt.channels, 1, 2);
            // Puts the 44 header bytes down first, so that the samples start behind them.
            write_header();
        }
        // Bytes after the last whole frame are dropped.
        const uint32_t frames = len / fmt.block_align;
        const int vl = static_cast<int>(volume & 0xFFFF), vr = static_cast<int>(volume >> 16);
        std::vector<int16_t> out;
        out.reserve(static_cast<size_t>(frames) * channels * 2);
        // Output frames per input frame. With the file at 11025 Hz, input at 22050 Hz gives 0.5
        // and every second frame is kept; input at 5512 Hz gives just over 2 and frames are
        // written twice, now and then three times.
        const double step = static_cast<double>(rate) / fmt.samples_per_sec;
        for (uint32_t i = 0; i < frames; ++i) {
            int s[2];
            for (int c = 0; c < 2; ++c) {
                // Mono input has only channel 0, so both passes read the same sample.
                const int ch = std::min<int>(c, fmt.channels - 1);
                const uint8_t* p = data + size_t{i} * fmt.block_align + (fmt.bits_per_sample / 8) * ch;
                // 8-bit samples are unsigned around 128 and are widened to 16 bits: 200 becomes 72
                // * 256 = 18432, and 0 becomes -32768. 16-bit samples are signed, low byte first.
                int v = fmt.bits_per_sample == 8 ? (static_cast<int>(p[0]) - 128) << 8
                                                 : static_cast<int16_t>(p[0] | (p[1] << 8));
                // Fits in an int: the largest product, 32768 * 65535 = 2147450880, is just below
                // the 32-bit limit.
                s[c] = v * (c == 0 ? vl : vr) / 65535;
            }
            // For mono input the left volume counts for both sides; this replaces the copy scaled
            // with the right volume.
            if (fmt.channels == 1) s[1] = s[0] = s[0];
            resample_phase += step;
            // Runs no times, once or several times for a frame, which is how frames are dropped or
            // repeated.
            while (resample_phase >= 1.0) {
                resample_phase -= 1.0;
                if (channels == 1) {
                    out.push_back(static_cast<int16_t>(fmt.channels == 1 ? s[0] : (s[0] + s[1]) / 2));
                } else {
                    out.push_back(static_cast<int16_t>(s[0]));
                    out.push_back(static_cast<int16_t>(s[1]));
                }
            }
        }
        std::vector<uint8_t> bytes(out.size() * 2);
        for (size_t i = 0; i < out.size(); ++i) {
            bytes[2 * i] = static_cast<uint8_t>(out[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<uint8_t>((static_cast<uint16_t>(out[i]) >> 8) & 0xFF);
        }
        if (!bytes.empty()) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            data_bytes += static_cast<uint32_t>(bytes.size());
            // Bringing the sizes up to date after each piece, and flushing, keeps the file
            // readable even if the program ends without closing it.
            write_header();
            std::fflush(f);
        }
    }

    // Once f is null, append ignores further sound until audio_set_wav_path opens another file. A
    // second call does nothing.
    void close() {
        std::lock_guard lk(m);
        if (!f) return;
        // Nothing played: still a valid, empty WAV file (the engine's own format).
        if (!format_known) {
            rate = 11025;
            channels = 1;
        }
        write_header();
        std::fclose(f);
        f = nullptr;
    }
};

WavFile& wav() {
    static auto* w = new WavFile;
    return *w;
}

}  // namespace

// ------------------------------------------------------------------ the device

struct WaveOut {
    int device = 0;
    WaveFormat format;
    WaveOutCallback callback = nullptr;
    uintptr_t instance = 0;
    bool use_sdl = false;
    bool write_wav = false;

    // Guards the queue and the play state below. The order of locks is SDL's device lock, then
    // this one, then the configuration's or the WAV file's; taking them the other way round can
    // deadlock.
    std::mutex m;
    std::deque<WaveHeader*> queue;      // blocks not yet given back, the one playing first
    bool paused = false;
    uint64_t position = 0;              // bytes of finished blocks since open or reset
    // On the simulated device this moves on only at a pause, and the time since front_start is
    // added to it. On the SDL2 device the callback advances it with each piece taken.
    uint32_t front_played = 0;          // bytes of the front block played at front_start
    uint32_t front_written = 0;         // bytes of the front block already in the WAV file
    Millis front_start = 0;             // when the front block (from front_played) began
    // While false, front_start means nothing and sim_thread sets it afresh when it next plays. It
    // stays false on the SDL2 device, which does not use the program clock.
    bool front_running = false;
    std::deque<WaveHeader*> finished;   // SDL: blocks the sound card has taken whole

    Event wake{false, false};
    std::atomic<bool> stop{false};
    Thread thread;
    uint32_t sdl_device = 0;
};

namespace {

uint32_t device_volume(int device) {
    std::lock_guard lk(C().m);
    return device >= 0 && device < 16 ? C().volumes[device] : 0xFFFFFFFF;
}

// Rounds down to whole frames: 10 ms at 44100 bytes per second is 441 bytes, which gives 440 with
// 4-byte frames.
uint32_t bytes_for_ms(const WaveFormat& f, Millis ms) {
    uint64_t b = static_cast<uint64_t>(ms) * f.avg_bytes_per_sec / 1000;
    b -= b % std::max<uint16_t>(f.block_align, 1);
    return static_cast<uint32_t>(std::min<uint64_t>(b, UINT32_MAX));
}

// Rounds up, so that a wait of this length covers all the bytes: 100 bytes at 11025 bytes per
// second give 10 ms. After 9 ms only 99 bytes would have played and the block would not yet be
// finished.
Millis ms_for_bytes(const WaveFormat& f, uint32_t bytes) {
    if (f.avg_bytes_per_sec == 0) return 0;
    return static_cast<Millis>((static_cast<uint64_t>(bytes) * 1000 + f.avg_bytes_per_sec - 1) / f.avg_bytes_per_sec);
}

// With the device lock held: bytes of the front block played by now (simulated device).
uint32_t front_played_now(WaveOut* d, Millis now) {
    if (d->queue.empty()) return 0;
    uint32_t played = d->front_played;
    if (d->front_running && !d->paused) played += bytes_for_ms(d->format, now - d->front_start);
    // The thread may wake late, so the time gone by can stand for more bytes than the block has.
    return std::min(played, d->queue.front()->length);
}

// Call this without the device lock: the client may answer by writing the next block, and
// wave_out_write takes that lock.
void deliver_done(WaveOut* d, WaveHeader* h) {
    if (d->callback) d->callback(d, WOM_DONE, d->instance, h);
}

// The simulated device's thread: plays the front block in play time.
int sim_thread(WaveOut* d) {
    // Each pass looks at the queue afresh under the lock, since a write, pause, restart, reset or
    // close may have changed it during the wait. No block is remembered across a wait.
    for (;;) {
        std::unique_lock lk(d->m);
        if (d->stop) return 0;
        if (d->queue.empty() || d->paused) {
            d->front_running = false;
            lk.unlock();
            d->wake.wait(kInfinite);
            continue;
        }
        const Millis now = now_ms();
        WaveHeader* h = d->queue.front();
        // Starts the clock for a block that arrives at an idle device or goes on after a pause;
        // front_played keeps what was heard before the pause.
        if (!d->front_running) {
            d->front_running = true;
            d->front_start = now;
        }
        const uint32_t played = front_played_now(d, now);
        // A block of length 0 meets this at once and is given back without a wait.
        if (played >= h->length) {
            // Finished: the block ends exactly when its last byte has played.
            const Millis end = d->front_start + ms_for_bytes(d->format, h->length - d->front_played);
            d->queue.pop_front();
            d->position += h->length;
            const uint32_t from = d->front_written;
            d->front_played = 0;
            d->front_written = 0;
            // The next block starts when this one ended, not when the thread woke. If a block ends
            // at 101 ms and the thread wakes at 105 ms, the next has already played for 4 ms, so
            // late wake-ups do not add up over a long queue.
            d->front_start = std::min(end, now);
            d->front_running = !d->queue.empty();
            // The flags change before the callback runs, so that the client can write the same
            // block again from inside it.
            h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
            // The block goes into the WAV file before the device lock is let go: a reset
            // taking the lock next finds what played already written, and in order.
            if (d->write_wav)
                wav().append(d->format, static_cast<const uint8_t*>(h->data) + from, h->length - from,
                             device_volume(d->device));
            lk.unlock();
            deliver_done(d, h);
            continue;
        }
        const Millis left = std::max<Millis>(1, ms_for_bytes(d->format, h->length - d->front_played) -
                                                    (now - d->front_start));
        lk.unlock();
        d->wake.wait(left);
    }
}

// The SDL device's thread: gives back the blocks the sound card has taken.
int sdl_thread(WaveOut* d) {
    for (;;) {
        std::deque<WaveHeader*> done;
        {
            std::lock_guard lk(d->m);
            if (d->stop) return 0;
            // Takes the whole list in one step, so that the callbacks run without the lock and in
            // the order the blocks finished.
            done.swap(d->finished);
        }
        for (WaveHeader* h : done) deliver_done(d, h);
        // Waits only after a pass that found nothing; blocks that finished during the callbacks
        // are picked up by the next pass.
        if (done.empty()) d->wake.wait(kInfinite);
    }
}

// SDL calls this on its own audio thread to fill len bytes. One call may use up several short
// blocks or only a part of a long one. Finished blocks are put on a list for sdl_thread, so client
// code does not run here and hold up the sound.
void sdl_callback(void* userdata, Uint8* stream, int len) {
    auto* d = static_cast<WaveOut*>(userdata);
    // Unsigned 8-bit sound rests at 0x80; zero would be its lowest level, not silence.
    const uint8_t silence = d->format.bits_per_sample == 8 ? 0x80 : 0;
    bool any_done = false;
    // Read before the device lock is taken, which keeps the configuration lock out of the stretch
    // below.
    const uint32_t volume = device_volume(d->device);
    {
        std::lock_guard lk(d->m);
        int off = 0;
        while (off < len && !d->queue.empty() && !d->paused) {
            WaveHeader* h = d->queue.front();
            const uint32_t take = std::min<uint32_t>(h->length - d->front_played, static_cast<uint32_t>(len - off));
            const uint8_t* src = static_cast<const uint8_t*>(h->data) + d->front_played;
            if (volume == 0xFFFFFFFF) {
                std::memcpy(stream + off, src, take);
            } else if (d->format.bits_per_sample == 16) {
                for (uint32_t i = 0; i + 1 < take; i += 2) {
                    // Which side a sample belongs to depends on its place in the block, not in
                    // this piece: in stereo, bytes 0-1 are left and 2-3 right, so with
                    // front_played at 2 the first sample here is a right one.
                    const bool right = d->format.channels == 2 && ((d->front_played + i) / 2) % 2 == 1;
                    const int vol = right ? static_cast<int>(volume >> 16) : static_cast<int>(volume & 0xFFFF);
                    const int v = static_cast<int16_t>(src[i] | (src[i + 1] << 8)) * vol / 65535;
                    stream[off + i] = static_cast<uint8_t>(v & 0xFF);
                    stream[off + i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
                }
            } else {
                const int vol = static_cast<int>(volume & 0xFFFF);
                for (uint32_t i = 0; i < take; ++i)
                    stream[off + i] = static_cast<uint8_t>(((static_cast<int>(src[i]) - 128) * vol / 65535) + 128);
            }
            // What the sound card takes goes into the WAV file too, as it plays.
            wav().append(d->format, src, take, volume);
            off += static_cast<int>(take);
            d->front_played += take;
            if (d->front_played >= h->length) {
                d->queue.pop_front();
                d->position += h->length;
                d->front_played = 0;
                h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
                d->finished.push_back(h);
                any_done = true;
            }
        }
        // SDL plays the whole buffer, so what an empty queue or a pause leaves unfilled must be
        // silenced.
        if (off < len) std::memset(stream + off, silence, static_cast<size_t>(len - off));
    }
    if (any_done) d->wake.set();
}

bool format_playable(int device, const WaveFormat& f) {
    if (f.format_tag != WAVE_FORMAT_PCM) return false;
    if (f.channels < 1 || f.channels > 2) return false;
    if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return false;
    if (f.samples_per_sec < 1000 || f.samples_per_sec > 48000) return false;
    if (f.block_align != f.channels * f.bits_per_sample / 8) return false;
    (void)device;
    std::lock_guard lk(C().m);
    // The 16-bit limit belongs to the simulation's settings; it also holds for the silent backend
    // but not for SDL2.
    if (C().backend != AudioBackend::Sdl && f.bits_per_sample == 16 && !C().sim.accepts_16bit) return false;
    return true;
}

}  // namespace

// ------------------------------------------------------------------ interface

int wave_out_num_devs() {
    std::lock_guard lk(C().m);
    if (C().backend == AudioBackend::Sdl) return 1;
    return std::max(0, C().sim.devices);
}

int wave_out_get_caps(int device, WaveOutCaps* caps) {
    // Asked before the lock below, because wave_out_num_devs takes the same lock.
    const int n = wave_out_num_devs();
    if (device == WAVE_MAPPER) device = 0;
    if (device < 0 || device >= n) return MMSYSERR_BADDEVICEID;
    if (!caps) return MMSYSERR_INVALPARAM;
    std::lock_guard lk(C().m);
    caps->channels = 2;
    if (C().backend == AudioBackend::Sdl) {
        caps->name = "Sound card";
        caps->support = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME;
    } else {
        caps->name = "Simulated wave output " + std::to_string(device);
        caps->support = C().sim.has_volume ? (WAVECAPS_VOLUME | WAVECAPS_LRVOLUME) : 0;
    }
    return MMSYSERR_NOERROR;
}

int wave_out_query(int device, const WaveFormat& format) {
    const int n = wave_out_num_devs();
    // No device at all is reported before a wrong number, so WAVE_MAPPER fails here too.
    if (n == 0) return MMSYSERR_NODRIVER;
    if (device != WAVE_MAPPER && (device < 0 || device >= n)) return MMSYSERR_BADDEVICEID;
    return format_playable(device, format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

// Opens the device and starts its thread. If the sound card cannot be had, the call still succeeds
// and sim_thread plays the blocks in time, so the client gets its blocks back at the usual pace.
// On an error *out is null, provided out itself was given.
int wave_out_open(WaveOut** out, int device, const WaveFormat& format, WaveOutCallback callback, uintptr_t instance) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    const int q = wave_out_query(device, format);
    if (q != MMSYSERR_NOERROR) return q;
    auto* d = new WaveOut;
    d->device = device == WAVE_MAPPER ? 0 : device;
    d->format = format;
    d->callback = callback;
    d->instance = instance;
    // The backend is settled here for the life of the device; a later audio_set_backend does not
    // move an open device.
    AudioBackend backend;
    {
        std::lock_guard lk(C().m);
        backend = C().backend;
    }
    if (backend == AudioBackend::Sdl && sdl().ok) {
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(format.samples_per_sec);
        want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        want.samples = 512;
        want.callback = sdl_callback;
        want.userdata = d;
        // The last 0 allows no changes to the format: SDL converts for the card, and sdl_callback
        // can count on the client's own format.
        d->sdl_device = sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (d->sdl_device == 0) {
            const std::string why = sdl().GetError();
            std::fprintf(stderr, "audio: cannot open the sound card (%s); playing silently\n", why.c_str());
            card_missing(why);
        } else {
            d->use_sdl = true;
            SoundCard unknown = SoundCard::Unknown;
            C().card.compare_exchange_strong(unknown, SoundCard::Plays);
        }
    } else if (backend == AudioBackend::Sdl) {
        card_missing(sdl().error);
    }
    // Without the sound card the device plays on the program clock; what it plays goes into
    // the WAV file in the window as it does headless.
    d->write_wav = !d->use_sdl && backend != AudioBackend::Silence;
    bool started = d->use_sdl ? d->thread.start("wave out", [d] { return sdl_thread(d); })
                              : d->thread.start("wave out", [d] { return sim_thread(d); });
    if (!started) {
        // SDL holds d as the callback's userdata, so its device has to go before d is deleted.
        if (d->use_sdl) sdl().CloseAudioDevice(d->sdl_device);
        delete d;
        return MMSYSERR_NOMEM;
    }
    // SDL opens devices paused. Sound starts only now, when sdl_thread is there to give blocks
    // back.
    if (d->use_sdl) sdl().PauseAudioDevice(d->sdl_device, 0);
    ++C().open_devices;
    *out = d;
    // Runs on the caller's thread, after *out is set, so the client can already use the handle.
    if (callback) callback(d, WOM_OPEN, instance, nullptr);
    return MMSYSERR_NOERROR;
}

// Refuses while blocks are still held; the client resets first or waits for them. The join waits
// for the device thread, so do not call this from a WOM_DONE callback running on that thread.
int wave_out_close(WaveOut* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lk(d->m);
        if (!d->queue.empty() || !d->finished.empty()) return WAVERR_STILLPLAYING;
        d->stop = true;
    }
    d->wake.set();
    // A block just taken off the queue may still be on its way to the client. After the join its
    // WOM_DONE has been delivered, so WOM_CLOSE comes last and d can be deleted.
    d->thread.join();
    if (d->use_sdl) sdl().CloseAudioDevice(d->sdl_device);
    --C().open_devices;
    if (d->callback) d->callback(d, WOM_CLOSE, d->instance, nullptr);
    delete d;
    return MMSYSERR_NOERROR;
}

// Only marks the block; nothing is copied or locked in memory. wave_out_write refuses a block
// without this mark.
int wave_out_prepare_header(WaveOut* d, WaveHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    h->flags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

int wave_out_unprepare_header(WaveOut* d, WaveHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    if (h->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->flags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

// Queues the client's own header, not a copy: header and data must stay valid and unchanged until
// WOM_DONE. A block of length 0 may have null data.
int wave_out_write(WaveOut* d, WaveHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h || (!h->data && h->length > 0)) return MMSYSERR_INVALPARAM;
    if (!(h->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (h->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // SDL holds this lock while it runs sdl_callback, which then takes d->m. Taking the two in the
    // same order here avoids a deadlock.
    if (d->use_sdl) sdl().LockAudioDevice(d->sdl_device);
    {
        std::lock_guard lk(d->m);
        h->flags = (h->flags & ~WHDR_DONE) | WHDR_INQUEUE;
        d->queue.push_back(h);
    }
    if (d->use_sdl) sdl().UnlockAudioDevice(d->sdl_device);
    d->wake.set();
    return MMSYSERR_NOERROR;
}

int wave_out_pause(WaveOut* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lk(d->m);
        if (!d->paused) {
            // Freezes the simulated progress first; once paused is set, the time since front_start
            // no longer counts. A second pause changes nothing.
            d->front_played = front_played_now(d, now_ms());
            d->front_running = false;
            d->paused = true;
        }
    }
    d->wake.set();
    return MMSYSERR_NOERROR;
}

int wave_out_restart(WaveOut* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lk(d->m);
        // The simulated thread sets a new front_start when it wakes, so the length of the pause is
        // not taken for playing time.
        d->paused = false;
    }
    d->wake.set();
    return MMSYSERR_NOERROR;
}

// Stops at once and gives back every block, played or not, with WHDR_DONE set. The position
// returns to 0, and a paused device stays paused.
int wave_out_reset(WaveOut* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    std::deque<WaveHeader*> returned;
    const uint8_t* partial = nullptr;
    uint32_t partial_len = 0;
    const uint32_t volume = device_volume(d->device);
    if (d->use_sdl) sdl().LockAudioDevice(d->sdl_device);
    {
        std::lock_guard lk(d->m);
        // On the SDL2 device the callback has already written what the card took, so only the
        // simulated device has a part to add.
        if (!d->queue.empty() && !d->use_sdl) {
            // What of the playing block has been heard so far.
            const uint32_t played = front_played_now(d, now_ms());
            partial = static_cast<const uint8_t*>(d->queue.front()->data) + d->front_written;
            partial_len = played > d->front_written ? played - d->front_written : 0;
        }
        if (d->write_wav && partial && partial_len > 0) wav().append(d->format, partial, partial_len, volume);
        // Blocks the card has finished come before those still queued, which keeps the order in
        // which they were written.
        returned.swap(d->finished);
        for (WaveHeader* h : d->queue) returned.push_back(h);
        d->queue.clear();
        for (WaveHeader* h : returned) h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
        d->position = 0;
        d->front_played = 0;
        d->front_written = 0;
        d->front_running = false;
    }
    if (d->use_sdl) sdl().UnlockAudioDevice(d->sdl_device);
    d->wake.set();
    // The callbacks run on the caller's thread, after both locks are let go, so the client may
    // write new blocks from them.
    for (WaveHeader* h : returned) deliver_done(d, h);
    return MMSYSERR_NOERROR;
}

int wave_out_get_position(WaveOut* d, WaveTime* t) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!t) return MMSYSERR_INVALPARAM;
    if (d->use_sdl) sdl().LockAudioDevice(d->sdl_device);
    uint64_t pos;
    {
        std::lock_guard lk(d->m);
        // Both parts are read under one lock; otherwise a block that ends in between could be
        // counted twice or not at all.
        pos = d->position + (d->use_sdl ? d->front_played : front_played_now(d, now_ms()));
    }
    if (d->use_sdl) sdl().UnlockAudioDevice(d->sdl_device);
    t->type = TIME_BYTES;
    // Keeps the low 32 bits, so the reported position starts again from 0 after 4 GiB.
    t->value = static_cast<uint32_t>(pos);
    return MMSYSERR_NOERROR;
}

int wave_out_get_device_volume(int device, uint32_t* volume) {
    if (device == WAVE_MAPPER) device = 0;
    if (device < 0 || device >= wave_out_num_devs() || device >= 16) return MMSYSERR_BADDEVICEID;
    if (!volume) return MMSYSERR_INVALPARAM;
    *volume = device_volume(device);
    return MMSYSERR_NOERROR;
}

int wave_out_set_device_volume(int device, uint32_t volume) {
    if (device == WAVE_MAPPER) device = 0;
    if (device < 0 || device >= wave_out_num_devs() || device >= 16) return MMSYSERR_BADDEVICEID;
    WaveOutCaps caps;
    // Called before the lock is taken, since it takes the same one.
    wave_out_get_caps(device, &caps);
    if (!(caps.support & WAVECAPS_VOLUME)) return MMSYSERR_NOTSUPPORTED;
    std::lock_guard lk(C().m);
    C().volumes[device] = volume;
    return MMSYSERR_NOERROR;
}

// The volume belongs to the device number, not to the handle: two handles on one device read and
// change the same value.
int wave_out_get_volume(WaveOut* d, uint32_t* volume) {
    if (!d) return MMSYSERR_INVALHANDLE;
    return wave_out_get_device_volume(d->device, volume);
}

int wave_out_set_volume(WaveOut* d, uint32_t volume) {
    if (!d) return MMSYSERR_INVALHANDLE;
    return wave_out_set_device_volume(d->device, volume);
}

int wave_out_get_id(WaveOut* d, int* id) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!id) return MMSYSERR_INVALPARAM;
    *id = d->device;
    return MMSYSERR_NOERROR;
}

void audio_set_backend(AudioBackend backend) {
    std::lock_guard lk(C().m);
    C().backend = backend;
}

AudioBackend audio_backend() {
    std::lock_guard lk(C().m);
    return C().backend;
}

// Finishes the old file, then opens and empties the new one. An empty path means no file and
// counts as success. On failure nothing is recorded and the remembered path is empty.
bool audio_set_wav_path(const std::string& host_path) {
    auto& w = wav();
    w.close();
    bool opened = true;
    {
        std::lock_guard lk(w.m);
        w.path = host_path;
        // The next sound fixes the rate and channels anew, and until then the file has no header;
        // close writes one if nothing is played.
        w.format_known = false;
        w.data_bytes = 0;
        w.resample_phase = 0;
        if (!host_path.empty()) {
            w.f = std::fopen(host_path.c_str(), "w+b");
            opened = w.f != nullptr;
        }
    }
    // The path the window names: only a file that takes the sound.
    std::lock_guard lk(C().m);
    C().wav_path = opened ? host_path : std::string();
    return opened;
}

void audio_close_wav() { wav().close(); }

std::string audio_wav_path() {
    std::lock_guard lk(C().m);
    return C().wav_path;
}

// Opens the card and closes it again without playing anything, to learn whether it is there.
SoundCard audio_probe_sound_card() {
    SdlApi& api = sdl();
    if (!api.ok) {
        card_missing(api.error);
        return SoundCard::Missing;
    }
    const char* driver = api.GetCurrentAudioDriver();
    if (driver_plays_to_no_one(driver)) {
        card_missing(std::string("SDL's audio driver is \"") + driver + "\"");
        return SoundCard::Missing;
    }
    // The device's own format; SDL converts it for the card as it does when the device plays.
    SDL_AudioSpec want{}, have{};
    want.freq = 11025;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    want.samples = 512;
    const SDL_AudioDeviceID id = api.OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        card_missing(api.GetError());
        return SoundCard::Missing;
    }
    api.CloseAudioDevice(id);
    SoundCard unknown = SoundCard::Unknown;
    C().card.compare_exchange_strong(unknown, SoundCard::Plays);
    // Returns the stored state, not simply Plays: after an earlier failure the exchange does
    // nothing and the answer stays Missing.
    return C().card.load();
}

SoundCard audio_sound_card() { return C().card.load(); }

std::string audio_sound_card_reason() {
    std::lock_guard lk(C().m);
    return C().card_reason;
}

void audio_sim_configure(const SimAudioConfig& config) {
    std::lock_guard lk(C().m);
    C().sim = config;
    // A newly configured simulation starts from devices at full volume, as after power-on.
    for (uint32_t& v : C().volumes) v = 0xFFFFFFFF;
}

int audio_open_devices() { return C().open_devices.load(); }

}  // namespace plat

namespace plat {

// Adds mono sound to the WAV file without any wave device, at full volume. If it is the first
// sound in the file, it fixes the file's format as mono at this rate, and later device output is
// converted to that.
void audio_wav_append_pcm16(uint32_t rate, const int16_t* samples, size_t n) {
    if (!samples || n == 0 || rate == 0) return;
    std::vector<uint8_t> bytes(n * 2);
    for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    wav().append(wave_format_pcm(rate, 1, 16), bytes.data(), static_cast<uint32_t>(bytes.size()), 0xFFFFFFFF);
}

}  // namespace plat
