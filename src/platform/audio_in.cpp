// Wave input: the microphone. The headless device records on the program clock from the WAV
// file of audio_set_mic_path (silence after its end and without one); in the window the SDL2
// capture device records from the host's microphone, and when it cannot be had the simulated
// device records instead.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <type_traits>
#include <vector>

#include "audio.h"
#include "clock.h"
#include "sync.h"

namespace plat {

namespace {

// The headless microphone's samples: 16-bit mono at the file's rate.
struct MicSource {
    std::mutex m;
    std::vector<int16_t> samples;
    uint32_t rate = 11025;
    bool from_file = false;   // a file was named: it is the microphone, even in the window
};

MicSource& mic() {
    static auto* s = new MicSource;
    return *s;
}

// SDL2's capture functions, loaded at run time like the output's.
struct SdlCapture {
    bool tried = false;
    bool ok = false;
    int (*InitSubSystem)(Uint32) = nullptr;
    SDL_AudioDeviceID (*OpenAudioDevice)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int) = nullptr;
    void (*PauseAudioDevice)(SDL_AudioDeviceID, int) = nullptr;
    void (*CloseAudioDevice)(SDL_AudioDeviceID) = nullptr;
};

SdlCapture& sdl_capture() {
    static SdlCapture api;
    static std::mutex m;
    std::lock_guard lk(m);
    if (api.tried) return api;
    api.tried = true;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return api;
    auto get = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        return fn != nullptr;
    };
    api.ok = get(api.InitSubSystem, "SDL_InitSubSystem") && get(api.OpenAudioDevice, "SDL_OpenAudioDevice") &&
             get(api.PauseAudioDevice, "SDL_PauseAudioDevice") && get(api.CloseAudioDevice, "SDL_CloseAudioDevice");
    if (api.ok && api.InitSubSystem(SDL_INIT_AUDIO) != 0) api.ok = false;
    return api;
}

}  // namespace

struct WaveIn {
    WaveFormat format;
    WaveInCallback callback = nullptr;
    uintptr_t instance = 0;

    std::mutex m;
    std::deque<WaveInHeader*> queue;   // buffers given to the device, the one filling first
    bool started = false;
    Millis start_ms = 0;               // program time of the start (simulated device)
    uint64_t consumed = 0;             // bytes put into buffers since the start
    uint32_t front_filled = 0;         // bytes already written into the front buffer (simulated device)
    std::deque<uint8_t> sdl_pending;   // captured bytes not yet in a buffer
    std::deque<WaveInHeader*> done;    // buffers to give back (SDL)

    Event wake{false, false};
    std::atomic<bool> stop{false};
    Thread thread;
    uint32_t sdl_device = 0;
};

namespace {

uint64_t bytes_at(const WaveFormat& f, Millis ms) {
    uint64_t b = static_cast<uint64_t>(std::max<Millis>(ms, 0)) * f.avg_bytes_per_sec / 1000;
    return b - b % std::max<uint16_t>(f.block_align, 1);
}

// The microphone's sample at byte offset `byte` of the device's stream, in the device's format.
void fill_from_mic(const WaveFormat& f, uint64_t first_byte, uint8_t* out, uint32_t len) {
    MicSource& s = mic();
    std::lock_guard lk(s.m);
    const uint32_t frame = std::max<uint16_t>(f.block_align, 1);
    const uint32_t bytes_per_sample = f.bits_per_sample / 8;
    for (uint32_t off = 0; off + frame <= len; off += frame) {
        const uint64_t index = (first_byte + off) / frame;
        const uint64_t src = f.samples_per_sec ? index * s.rate / f.samples_per_sec : 0;
        const int v = src < s.samples.size() ? s.samples[src] : 0;
        for (uint16_t c = 0; c < f.channels; ++c) {
            uint8_t* p = out + off + c * bytes_per_sample;
            if (f.bits_per_sample == 8) {
                p[0] = static_cast<uint8_t>((v >> 8) + 128);
            } else {
                p[0] = static_cast<uint8_t>(v & 0xFF);
                p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
            }
        }
    }
}

// The simulated device writes into the buffer being filled as it records, as the device's
// driver does: every byte up to `recorded` (a stream offset) is in the front buffer before the
// buffer comes back whole. The caller holds d->m.
void fill_front(WaveIn* d, uint64_t recorded) {
    if (d->queue.empty()) return;
    WaveInHeader* h = d->queue.front();
    const uint64_t in_front = std::min<uint64_t>(recorded - std::min(recorded, d->consumed), h->length);
    if (in_front <= d->front_filled) return;
    fill_from_mic(d->format, d->consumed + d->front_filled, static_cast<uint8_t*>(h->data) + d->front_filled,
                  static_cast<uint32_t>(in_front - d->front_filled));
    d->front_filled = static_cast<uint32_t>(in_front);
}

void give_back(WaveIn* d, WaveInHeader* h) {
    if (d->callback) d->callback(d, WIM_DATA, d->instance, h);
}

// The simulated device's thread: fills the front buffer once its last byte has been recorded.
int sim_in_thread(WaveIn* d) {
    for (;;) {
        std::unique_lock lk(d->m);
        if (d->stop) return 0;
        if (!d->started || d->queue.empty()) {
            lk.unlock();
            d->wake.wait(kInfinite);
            continue;
        }
        WaveInHeader* h = d->queue.front();
        const uint64_t recorded = bytes_at(d->format, now_ms() - d->start_ms);
        const uint64_t need = d->consumed + h->length;
        if (recorded >= need) {
            fill_front(d, need);
            h->bytes_recorded = h->length;
            d->consumed = need;
            d->front_filled = 0;
            d->queue.pop_front();
            h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
            lk.unlock();
            give_back(d, h);
            continue;
        }
        // The time at which the buffer is full (rounded up to a whole millisecond).
        const uint64_t rate = std::max<uint32_t>(d->format.avg_bytes_per_sec, 1);
        const Millis full_at = d->start_ms + static_cast<Millis>((need * 1000 + rate - 1) / rate);
        lk.unlock();
        d->wake.wait(std::max<Millis>(1, full_at - now_ms()));
    }
}

// The SDL device: the capture callback keeps the bytes; the thread fills buffers with them.
void sdl_capture_callback(void* userdata, Uint8* stream, int len) {
    auto* d = static_cast<WaveIn*>(userdata);
    {
        std::lock_guard lk(d->m);
        if (!d->started) return;
        d->sdl_pending.insert(d->sdl_pending.end(), stream, stream + len);
        // Keep at most a few seconds when nobody takes them.
        const size_t cap = static_cast<size_t>(d->format.avg_bytes_per_sec) * 4;
        while (d->sdl_pending.size() > cap) d->sdl_pending.pop_front();
    }
    d->wake.set();
}

int sdl_in_thread(WaveIn* d) {
    for (;;) {
        std::vector<WaveInHeader*> full;
        {
            std::lock_guard lk(d->m);
            if (d->stop) return 0;
            while (!d->queue.empty()) {
                WaveInHeader* h = d->queue.front();
                const uint32_t take = static_cast<uint32_t>(
                    std::min<size_t>(h->length - h->bytes_recorded, d->sdl_pending.size()));
                std::copy_n(d->sdl_pending.begin(), take, static_cast<uint8_t*>(h->data) + h->bytes_recorded);
                d->sdl_pending.erase(d->sdl_pending.begin(), d->sdl_pending.begin() + take);
                h->bytes_recorded += take;
                d->consumed += take;
                if (h->bytes_recorded < h->length) break;
                d->queue.pop_front();
                h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
                full.push_back(h);
            }
        }
        for (WaveInHeader* h : full) give_back(d, h);
        if (full.empty()) d->wake.wait(kInfinite);
    }
}

bool format_recordable(const WaveFormat& f) {
    return f.format_tag == WAVE_FORMAT_PCM && f.channels >= 1 && f.channels <= 2 &&
           (f.bits_per_sample == 8 || f.bits_per_sample == 16) && f.samples_per_sec >= 8000 &&
           f.samples_per_sec <= 48000 && f.block_align == f.channels * f.bits_per_sample / 8 &&
           f.avg_bytes_per_sec == f.samples_per_sec * f.block_align;
}

}  // namespace

bool audio_set_mic_path(const std::string& host_path, std::string* error) {
    MicSource& s = mic();
    if (host_path.empty()) {
        std::lock_guard lk(s.m);
        s.samples.clear();
        s.from_file = false;
        return true;
    }
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot use microphone file " + host_path + ": " + why;
        return false;
    };
    FILE* f = std::fopen(host_path.c_str(), "rb");
    if (!f) return fail(std::strerror(errno));
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > (size_t{1} << 30)) {
            std::fclose(f);
            return fail("larger than 1 GiB");
        }
    }
    const bool read_error = std::ferror(f) != 0;
    std::fclose(f);
    if (read_error) return fail("read error");
    WavInfo w;
    const int r = wav_parse(bytes.data(), bytes.size(), bytes.size(), &w);
    if (r != WAV_OK) return fail(wav_result_text(r));
    if (w.format_tag != WAVE_FORMAT_PCM || (w.bits_per_sample != 8 && w.bits_per_sample != 16))
        return fail("only 8- or 16-bit PCM is taken");
    const uint32_t frame = static_cast<uint32_t>(w.channels) * (w.bits_per_sample / 8);
    if (w.block_align != frame) return fail("block size does not match the channels and bits");
    std::vector<int16_t> samples;
    const uint32_t frames = w.data_size / frame;
    samples.reserve(frames);
    const uint8_t* p = bytes.data() + w.data_offset;
    for (uint32_t i = 0; i < frames; ++i, p += frame) {
        int sum = 0;
        for (uint16_t c = 0; c < w.channels; ++c) {
            const uint8_t* q = p + c * (w.bits_per_sample / 8);
            sum += w.bits_per_sample == 8 ? (static_cast<int>(q[0]) - 128) << 8 : static_cast<int16_t>(q[0] | (q[1] << 8));
        }
        samples.push_back(static_cast<int16_t>(sum / w.channels));
    }
    std::lock_guard lk(s.m);
    s.samples = std::move(samples);
    s.rate = w.samples_per_sec;
    s.from_file = true;
    return true;
}

int wave_in_num_devs() { return 1; }

int wave_in_open(WaveIn** out, int device, const WaveFormat& format, WaveInCallback callback, uintptr_t instance) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    if (device != WAVE_MAPPER && device != 0) return MMSYSERR_BADDEVICEID;
    if (!format_recordable(format)) return WAVERR_BADFORMAT;
    auto* d = new WaveIn;
    d->format = format;
    d->callback = callback;
    d->instance = instance;
    bool use_sdl = false;
    bool from_file;
    {
        std::lock_guard lk(mic().m);
        from_file = mic().from_file;
    }
    if (audio_backend() == AudioBackend::Sdl && !from_file) {
        SdlCapture& api = sdl_capture();
        if (api.ok) {
            SDL_AudioSpec want{};
            want.freq = static_cast<int>(format.samples_per_sec);
            want.format = format.bits_per_sample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
            want.channels = static_cast<Uint8>(format.channels);
            want.samples = 512;
            want.callback = sdl_capture_callback;
            want.userdata = d;
            SDL_AudioSpec have{};
            d->sdl_device = api.OpenAudioDevice(nullptr, 1, &want, &have, 0);
            use_sdl = d->sdl_device != 0;
        }
    }
    const bool started = use_sdl ? d->thread.start("wave in", [d] { return sdl_in_thread(d); })
                                 : d->thread.start("wave in", [d] { return sim_in_thread(d); });
    if (!started) {
        if (d->sdl_device) sdl_capture().CloseAudioDevice(d->sdl_device);
        delete d;
        return MMSYSERR_NOMEM;
    }
    if (callback) callback(d, WIM_OPEN, instance, nullptr);
    *out = d;
    return MMSYSERR_NOERROR;
}

int wave_in_prepare_header(WaveIn* d, WaveInHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h || !h->data) return MMSYSERR_INVALPARAM;
    h->flags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

int wave_in_unprepare_header(WaveIn* d, WaveInHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h) return MMSYSERR_INVALPARAM;
    std::lock_guard lk(d->m);
    if (h->flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    h->flags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

int wave_in_add_buffer(WaveIn* d, WaveInHeader* h) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!h || !h->data || h->length < d->format.block_align) return MMSYSERR_INVALPARAM;
    if (!(h->flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    {
        std::lock_guard lk(d->m);
        if (h->flags & WHDR_INQUEUE) return MMSYSERR_INVALPARAM;
        h->length -= h->length % d->format.block_align;
        h->bytes_recorded = 0;
        h->flags = (h->flags & ~WHDR_DONE) | WHDR_INQUEUE;
        d->queue.push_back(h);
    }
    d->wake.set();
    return MMSYSERR_NOERROR;
}

int wave_in_start(WaveIn* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lk(d->m);
        if (d->started) return MMSYSERR_NOERROR;
        d->started = true;
        d->start_ms = now_ms();
        d->consumed = 0;
        d->front_filled = 0;
    }
    if (d->sdl_device) sdl_capture().PauseAudioDevice(d->sdl_device, 0);
    d->wake.set();
    return MMSYSERR_NOERROR;
}

int wave_in_reset(WaveIn* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (d->sdl_device) sdl_capture().PauseAudioDevice(d->sdl_device, 1);
    std::deque<WaveInHeader*> back;
    {
        std::lock_guard lk(d->m);
        if (d->started && !d->sdl_device && !d->queue.empty()) {
            // The buffer being filled keeps what was recorded up to now.
            fill_front(d, bytes_at(d->format, now_ms() - d->start_ms));
            d->queue.front()->bytes_recorded = d->front_filled;
        }
        back.swap(d->queue);
        d->started = false;
        d->consumed = 0;
        d->front_filled = 0;
        d->sdl_pending.clear();
        for (WaveInHeader* h : back) h->flags = (h->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    }
    for (WaveInHeader* h : back) give_back(d, h);
    return MMSYSERR_NOERROR;
}

int wave_in_get_position(WaveIn* d, WaveTime* time) {
    if (!d) return MMSYSERR_INVALHANDLE;
    if (!time) return MMSYSERR_INVALPARAM;
    std::lock_guard lk(d->m);
    // The position counts the bytes that are in the caller's buffers: the buffer being filled
    // holds every byte before it (the capture thread moves the device's bytes in as they come).
    uint64_t pos = 0;
    if (d->started && d->sdl_device) {
        pos = d->consumed;
    } else if (d->started) {
        pos = bytes_at(d->format, now_ms() - d->start_ms);
        fill_front(d, pos);
    }
    time->type = TIME_BYTES;
    time->value = static_cast<uint32_t>(std::min<uint64_t>(pos, UINT32_MAX));
    return MMSYSERR_NOERROR;
}

int wave_in_close(WaveIn* d) {
    if (!d) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lk(d->m);
        if (!d->queue.empty()) return WAVERR_STILLPLAYING;
    }
    if (d->sdl_device) sdl_capture().CloseAudioDevice(d->sdl_device);
    d->stop = true;
    d->wake.set();
    d->thread.join();
    if (d->callback) d->callback(d, WIM_CLOSE, d->instance, nullptr);
    delete d;
    return MMSYSERR_NOERROR;
}

}  // namespace plat
