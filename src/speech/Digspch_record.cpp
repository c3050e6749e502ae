// Recorded speech: recording a slot from the microphone while the "Record Message" key is held.
// The samples come from wave input in three buffers; a writer thread puts them into the file
// through a ring of three large buffers (RspRecorder), so that the recording loop never waits
// for the card.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Digspch.h"
#include "Digspch_recorder.h"
#include "synth.h"

#include "frame/Settings.h"
#include "device/board.h"
#include "device/io.h"
#include "device/tones.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "vocab/free_space.h"
#include "ui/texts.h"

namespace speech {

namespace {

constexpr uint32_t kInputBufBytes = 44032;   // one wave-input buffer (22,016 samples)
constexpr int kInputBufs = 3;
constexpr int kBoardSpeakerAmp = 17;
constexpr int kBoardEarphoneAmp = 3;
constexpr uint32_t kCodecRecordSource = 26;   // codec registers the recording sets
constexpr uint32_t kCodecRecordGain = 28;
constexpr uint32_t kCodecWrite = 1;

// The wave format of recordings: 16-bit linear, or A-law, mono at 11025 samples/s.
plat::WaveFormat RecordingFormat(bool alaw) {
    if (!alaw) return plat::wave_format_pcm(11025, 1, 16);
    plat::WaveFormat f;
    f.format_tag = 6;
    f.channels = 1;
    f.samples_per_sec = 11025;
    f.avg_bytes_per_sec = 11025;
    f.block_align = 1;
    f.bits_per_sample = 8;
    return f;
}

bool WriteHeader(plat::File& file, bool alaw, uint32_t data_len) {
    uint8_t h[64];
    const size_t n = plat::wav_write_header(h, sizeof h, RecordingFormat(alaw), 0, data_len);
    return n > 0 && file.seek(0, plat::SeekFrom::Begin) == 0 && file.write(h, n);
}

void InputCallback(plat::WaveIn*, uint32_t msg, uintptr_t instance, plat::WaveInHeader*) {
    if (msg == plat::WIM_DATA) reinterpret_cast<plat::Event*>(instance)->set();
}

// The bytes of count 16-bit samples as they go into the file: as they are, or A-law (half).
size_t Convert(const uint8_t* in, size_t count, bool alaw, uint8_t* out) {
    if (!alaw) {
        std::memcpy(out, in, count * 2);
        return count * 2;
    }
    for (size_t i = 0; i < count; ++i) out[i] = AlawEncode(static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
    return count;
}

int Peak(const uint8_t* in, size_t count) {
    int peak = 0;
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8)))));
    return peak;
}

void ShowPrompt(int id) {
    const char* text = id >= 0 && id < ui::MAX_PROMPTS ? ui::TXT[id] : nullptr;
    if (text) ui::MenuSetMessageText(text);
}

// The bars of the level meter for a peak sample.
int LevelBars(int peak) { return std::clamp(((peak + 1300) * 20) >> 15, 0, 20); }

// Draws the level meter; a change of its bar count goes to the trace.
void ShowLevel(int peak, int* shown_bars) {
    ui::MenuSetMessageText(RspLevelMeter(peak).c_str());
    const int bars = LevelBars(peak);
    if (bars != *shown_bars) plat::trace("rsp", "level %d", bars);
    *shown_bars = bars;
}

}  // namespace

std::string RspLevelMeter(int peak) {
    const int bars = LevelBars(peak);
    return std::string(static_cast<size_t>(bars), '|') + std::string(static_cast<size_t>(20 - bars), '-');
}

int RspRecord(int, int slot) {
    if (ui::TestModeOn() || !vocab::CheckVocSpace()) return 0;
    const uint8_t code = static_cast<uint8_t>(slot);
    const std::string path = device::RspFilePath(&code, 1, 'E');
    plat::create_directory("\\Storage Card\\RSP\\");
    plat::File file;
    if (!file.open(path, plat::kFileRead | plat::kFileWrite, plat::Disposition::CreateAlways)) {
        plat::trace("rsp", "record %s: cannot create", path.c_str());
        return 0;
    }
    // Quiet the device: no tone, no speech, the amplifiers off.
    device::ToneStop();
    SpeechStop();
    device::BoardSignal(kBoardSpeakerAmp, 0);
    device::BoardSignal(kBoardEarphoneAmp, 0);

    const bool alaw = bRspAlawRecording.load() != 0;
    plat::Event event{false, false};
    plat::WaveIn* in = nullptr;
    auto fail_open = [&] {
        file.close();
        plat::delete_file(path);
        return 0;
    };
    if (!WriteHeader(file, alaw, 0)) return fail_open();
    if (plat::wave_in_open(&in, plat::WAVE_MAPPER, plat::wave_format_pcm(11025, 1, 16), InputCallback,
                           reinterpret_cast<uintptr_t>(&event)) != plat::MMSYSERR_NOERROR) {
        plat::trace("rsp", "record %s: no wave input", path.c_str());
        return fail_open();
    }
    event.reset();

    std::vector<uint8_t> block(size_t{kInputBufBytes} * kInputBufs, 0);
    plat::WaveInHeader bufs[kInputBufs];
    for (int i = 0; i < kInputBufs; ++i) {
        bufs[i].data = block.data() + size_t{kInputBufBytes} * i;
        bufs[i].length = kInputBufBytes;
        plat::wave_in_prepare_header(in, &bufs[i]);
    }
    plat::wave_in_add_buffer(in, &bufs[0]);
    plat::wave_in_add_buffer(in, &bufs[1]);
    auto recorder = std::make_unique<RspRecorder>(&file);
    plat::wave_in_start(in);
    // The codec records from its line input on both channels, at the device-wide microphone gain.
    const uint32_t gain = static_cast<uint32_t>(frame::Globals.MicGain) & 0xFF;
    device::CodecRegAccess(kCodecRecordSource, 0x0404, kCodecWrite);
    device::CodecRegAccess(kCodecRecordGain, gain | gain << 8, kCodecWrite);
    ShowPrompt(ui::PROMPT_RSP_RECORDING);
    plat::trace("rsp", "record %s %s", path.c_str(), alaw ? "alaw" : "linear");

    std::vector<uint8_t> converted(kInputBufBytes);
    uint32_t data_len = 0;
    int current = 0;
    const int window = alaw ? 25 : 8;
    int bars = -1;
    for (;;) {
        // The key let go (or another event) ends the recording.
        const int key = ui::ReadInput(1);
        if (key != -1 && (key & ui::KEY_RELEASE)) break;
        ui::WaitWake(0, 0);
        if (event.wait(70) == plat::kWaitObject0) {
            while ((bufs[current].flags & plat::WHDR_DONE) && !(bufs[current].flags & plat::WHDR_INQUEUE)) {
                plat::WaveInHeader& h = bufs[current];
                const size_t samples = h.bytes_recorded / 2;
                const size_t n = Convert(static_cast<const uint8_t*>(h.data), samples, alaw, converted.data());
                for (size_t i = 0; i < n; ++i) recorder->Put(converted[i]);
                data_len += static_cast<uint32_t>(n);
                h.flags &= ~plat::WHDR_DONE;
                h.bytes_recorded = 0;
                plat::wave_in_add_buffer(in, &bufs[(current + kInputBufs - 1) % kInputBufs]);
                current = (current + 1) % kInputBufs;
            }
        }
        plat::WaveTime pos;
        plat::wave_in_get_position(in, &pos);
        const uint64_t free_bytes = uint64_t{vocab::VocFreeSpace(0)} * (alaw ? 2 : 1);
        if (uint64_t{pos.value} + 100 >= free_bytes) break;
        // The meter shows the last samples recorded into the buffer being filled (the buffers
        // are filled in ring order), while that buffer is in its first half.
        const uint32_t in_buf = (pos.value % kInputBufBytes) / 2;
        if (in_buf >= static_cast<uint32_t>(window) && in_buf < kInputBufBytes / 4) {
            const auto* filling = static_cast<const uint8_t*>(bufs[(pos.value / kInputBufBytes) % kInputBufs].data);
            ShowLevel(Peak(filling + (in_buf - window) * 2, window), &bars);
        }
    }

    // Input stops where the loop ended; the buffers it gives back (the one being filled with
    // what it holds) go to the file in ring order.
    plat::wave_in_reset(in);
    for (int k = 0; k < kInputBufs; ++k) {
        plat::WaveInHeader& h = bufs[current];
        if (!(h.flags & plat::WHDR_DONE) || h.bytes_recorded == 0) break;
        const size_t n = Convert(static_cast<const uint8_t*>(h.data), h.bytes_recorded / 2, alaw, converted.data());
        for (size_t i = 0; i < n; ++i) recorder->Put(converted[i]);
        data_len += static_cast<uint32_t>(n);
        h.bytes_recorded = 0;
        current = (current + 1) % kInputBufs;
    }
    const bool written = recorder->Finish();
    recorder.reset();
    for (plat::WaveInHeader& h : bufs) plat::wave_in_unprepare_header(in, &h);
    plat::wave_in_close(in);

    if (data_len == 0 || !written || !WriteHeader(file, alaw, data_len)) {
        file.close();
        plat::delete_file(path);
        plat::trace("rsp", "record %s: %s", path.c_str(), data_len == 0 ? "nothing recorded" : "write failed");
        return 0;
    }
    file.close();
    plat::trace("rsp", "recorded %s %u bytes", path.c_str(), data_len);
    return 1;
}

}  // namespace speech
