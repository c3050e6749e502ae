// A stand-in for the platform's sound player that the play command uses: it reads a wave
// file from the device, opens a wave device of its own (the simulated device in tests) and
// plays the file there without waiting; the trace names the file ("tts play PATH").
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "tasks.h"

namespace tts {

namespace {

struct Player {
    std::mutex lock;
    plat::WaveOut* device = nullptr;
    plat::WaveHeader header;
    std::vector<uint8_t> samples;
    std::atomic<bool> done{true};   // set by the device's callback
};
Player& player() {
    static Player p;
    return p;
}

void on_wave(plat::WaveOut*, uint32_t msg, uintptr_t, plat::WaveHeader*) {
    if (msg == plat::WOM_DONE) player().done = true;
}

void stop_locked(Player& p) {
    if (!p.device) return;
    plat::wave_out_reset(p.device);
    plat::wave_out_unprepare_header(p.device, &p.header);
    plat::wave_out_close(p.device);
    p.device = nullptr;
    p.samples.clear();
    p.done = true;
}

}  // namespace

int SoundPlayerPlay(TtsHandle* h, const std::string& device_path, uint32_t resets) {
    std::string bytes;
    if (!plat::read_file(device_path, &bytes)) return 7;
    plat::WavInfo info;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (plat::wav_parse(data, bytes.size(), bytes.size(), &info) != plat::WAV_OK) return 8;
    if (info.format_tag != plat::WAVE_FORMAT_PCM || (info.bits_per_sample != 8 && info.bits_per_sample != 16) ||
        info.channels < 1 || info.channels > 2 || info.samples_per_sec < 1000 || info.samples_per_sec > 48000)
        return 9;
    Player& p = player();
    std::lock_guard lk(p.lock);
    stop_locked(p);
    // A reset stops the player under this lock after it has counted itself: one that came
    // while the file was read is seen here, a later one stops what starts now.
    if (TtsResetCame(h, resets)) return 11;
    const plat::WaveFormat format = plat::wave_format_pcm(info.samples_per_sec, info.channels, info.bits_per_sample);
    if (plat::wave_out_open(&p.device, plat::WAVE_MAPPER, format, on_wave, 0) != 0) {
        p.device = nullptr;
        return 9;
    }
    p.samples.assign(data + info.data_offset, data + info.data_offset + info.data_size);
    p.header = plat::WaveHeader{};
    p.header.data = p.samples.data();
    p.header.length = static_cast<uint32_t>(p.samples.size());
    p.done = false;
    plat::trace("tts", "play %s", device_path.c_str());
    if (plat::wave_out_prepare_header(p.device, &p.header) != 0 || plat::wave_out_write(p.device, &p.header) != 0) {
        stop_locked(p);
        return 9;
    }
    return 0;
}

bool SoundPlayerBusy() {
    Player& p = player();
    std::lock_guard lk(p.lock);
    return p.device && !p.done;
}

void SoundPlayerStop() {
    Player& p = player();
    std::lock_guard lk(p.lock);
    stop_locked(p);
}

}  // namespace tts
