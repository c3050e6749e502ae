// Wave input of the platform stand-in (platform/audio_in.cpp): the headless microphone records
// the --mic WAV file on the program clock, then silence; unusable files are refused.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sync.h"

using namespace plat;

namespace {

// Builds small WAV files in memory, hands them to the simulated microphone and checks what wave
// input records from them. The fixture sets a virtual clock, so recording moves on only as a test
// advances it, and times and byte counts can be compared exactly. Finished buffers come back
// through callback(), which notes each header and its time in a WaveInLog. A buffer's path is
// prepare, add, start, then done or reset, then unprepare, with the close last; the final test
// checks that steps out of this order are refused.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Lays out a 44-byte header and then the data. The RIFF size leaves out its own first 8 bytes, so
// it is 36 plus the data: 4 for WAVE, 24 for the format chunk and 8 for the data chunk's head.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    Put32(v, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt ")) v.push_back(static_cast<uint8_t>(c));
    Put32(v, 16);
    Put16(v, tag);
    Put16(v, channels);
    Put32(v, rate);
    Put32(v, rate * channels * bits / 8);
    Put16(v, static_cast<uint16_t>(channels * bits / 8));
    Put16(v, bits);
    for (char c : std::string("data")) v.push_back(static_cast<uint8_t>(c));
    Put32(v, static_cast<uint32_t>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

// The finished buffers in the order they came back. Both callback() and the test take the lock to
// reach data.
struct WaveInLog {
    std::mutex m;
    std::vector<std::pair<WaveInHeader*, Millis>> data;
};

// instance carries the address of the test's WaveInLog, which therefore has to outlive the open
// device. Messages other than WIM_DATA are ignored, so opening and closing leave no entry.
void callback(WaveIn*, uint32_t msg, uintptr_t instance, WaveInHeader* h) {
    if (msg != WIM_DATA) return;
    auto* log = reinterpret_cast<WaveInLog*>(instance);
    std::lock_guard lk(log->m);
    log->data.push_back({h, now_ms()});
}

class WaveInTest : public ::testing::Test {
protected:
    std::filesystem::path file;
    void SetUp() override {
        clock_init(ClockMode::Virtual);
        audio_set_backend(AudioBackend::Simulated);
        // The process id keeps test runs at the same time from writing each other's file.
        file = std::filesystem::temp_directory_path() / ("plat-mic-" + std::to_string(::getpid()) + ".wav");
    }
    void TearDown() override {
        audio_set_mic_path("", nullptr);
        std::filesystem::remove(file);
    }
    void Write(const std::vector<uint8_t>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

TEST_F(WaveInTest, UnusableFilesAreRefusedWithAReason) {
    // The first case is 13 bytes long and fails on its content, the second has the right first
    // four bytes but ends there. A-law has an accepted sample size with a wrong format tag, 24-bit
    // the reverse.
    const std::vector<uint8_t> pcm(40, 0);
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"not a WAV file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a RIFF WAVE file"},
        {"too short", {'R', 'I', 'F', 'F'}, "file too short"},
        {"A-law", Wav(6, 1, 8000, 8, pcm), "only 8- or 16-bit PCM"},
        {"24-bit", Wav(1, 1, 8000, 24, pcm), "only 8- or 16-bit PCM"},
    };
    for (const auto& c : cases) {
        Write(c.bytes);
        std::string error;
        EXPECT_FALSE(audio_set_mic_path(file.string(), &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        // The message has to name the file as well as the reason.
        EXPECT_NE(error.find(file.string()), std::string::npos) << c.what;
    }
    std::string error;
    EXPECT_FALSE(audio_set_mic_path("/nonexistent/mic.wav", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(WaveInTest, FileIsRecordedOnTheProgramClockThenSilence) {
    // 0.1 s of stereo 8-bit at 22050: left 0x90, right 0x70 (mono 0), then the file ends.
    std::vector<uint8_t> data;
    // The first 1000 frames hold 0xC0 and the other 1205 hold 0x90, the same on both channels, so
    // mixing to mono keeps the values.
    for (int i = 0; i < 2205; ++i) {
        data.push_back(i < 1000 ? 0xC0 : 0x90);
        data.push_back(i < 1000 ? 0xC0 : 0x90);
    }
    Write(Wav(1, 2, 22050, 8, data));
    std::string error;
    ASSERT_TRUE(audio_set_mic_path(file.string(), &error)) << error;

    WaveInLog log;
    WaveIn* in = nullptr;
    ASSERT_EQ(wave_in_open(&in, WAVE_MAPPER, wave_format_pcm(11025, 1, 16), callback, reinterpret_cast<uintptr_t>(&log)),
              MMSYSERR_NOERROR);
    // Filled with 0xEE so that the zeros expected as silence can only come from the recorder, not
    // from untouched memory.
    std::vector<uint8_t> mem(3 * 2205, 0xEE);
    WaveInHeader h[3];
    for (int i = 0; i < 3; ++i) {
        h[i].data = mem.data() + 2205 * i;
        h[i].length = 2205;   // cut to whole samples: 2204 bytes, 0.1 s less one sample
        ASSERT_EQ(wave_in_prepare_header(in, &h[i]), MMSYSERR_NOERROR);
        ASSERT_EQ(wave_in_add_buffer(in, &h[i]), MMSYSERR_NOERROR);
    }
    EXPECT_EQ(h[0].length, 2204u);
    const Millis start = now_ms();
    ASSERT_EQ(wave_in_start(in), MMSYSERR_NOERROR);
    // 250 ms fill two buffers of about 100 ms each and half of the third.
    ASSERT_TRUE(clock_advance(250));
    WaveTime pos;
    ASSERT_EQ(wave_in_get_position(in, &pos), MMSYSERR_NOERROR);
    // The position counts bytes: 22050 a second for 0.25 s is 5512.5, cut to 5512.
    EXPECT_EQ(pos.value, 5512u);
    {
        std::lock_guard lk(log.m);
        ASSERT_EQ(log.data.size(), 2u);
        EXPECT_EQ(log.data[0].first, &h[0]);
        EXPECT_EQ(log.data[0].second - start, 100);   // 2204 bytes at 22050 bytes/s, rounded up
        EXPECT_EQ(log.data[1].second - start, 200);
    }
    // Joins two bytes, low one first; reading by bytes matters because the second buffer starts at
    // an odd offset.
    auto sample = [&](int buf, int i) { return static_cast<int16_t>(static_cast<uint8_t*>(h[buf].data)[2 * i] | (static_cast<uint8_t*>(h[buf].data)[2 * i + 1] << 8)); };
    // Unsigned 8-bit samples centre on 0x80, so 0xC0 becomes 0x40 in the high byte and 0x90
    // becomes 0x10. Recording at half the file's rate takes every second frame: sample 499 is
    // frame 998, before the step at 1000, and sample 501 is frame 1002, after it.
    EXPECT_EQ(sample(0, 0), 0x40 << 8);
    EXPECT_EQ(sample(0, 499), 0x40 << 8);
    EXPECT_EQ(sample(0, 501), 0x10 << 8);
    EXPECT_EQ(sample(1, 10), 0) << "silence after the file's end";
    // A reset gives back the buffer being filled with what it holds by now.
    ASSERT_EQ(wave_in_reset(in), MMSYSERR_NOERROR);
    // 5512 less the 4408 bytes of the two full buffers leaves 1104.
    EXPECT_EQ(h[2].bytes_recorded, 5512u - 2 * 2204u);
    EXPECT_TRUE(h[2].flags & WHDR_DONE);
    for (auto& x : h) EXPECT_EQ(wave_in_unprepare_header(in, &x), MMSYSERR_NOERROR);
    EXPECT_EQ(wave_in_close(in), MMSYSERR_NOERROR);
}

TEST_F(WaveInTest, FormatsAndHandlesAreChecked) {
    WaveIn* in = nullptr;
    // One wrong argument per call: the A-law tag, a device number that does not exist, and no
    // place for the handle.
    EXPECT_EQ(wave_in_open(&in, WAVE_MAPPER, WaveFormat{6, 1, 8000, 8000, 1, 8}, nullptr, 0), WAVERR_BADFORMAT);
    EXPECT_EQ(wave_in_open(&in, 3, wave_format_pcm(11025, 1, 16), nullptr, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(wave_in_open(nullptr, 0, wave_format_pcm(11025, 1, 16), nullptr, 0), MMSYSERR_INVALPARAM);
    ASSERT_EQ(wave_in_open(&in, 0, wave_format_pcm(11025, 1, 16), nullptr, 0), MMSYSERR_NOERROR);
    uint8_t buf[100];
    WaveInHeader h;
    h.data = buf;
    h.length = sizeof buf;
    EXPECT_EQ(wave_in_add_buffer(in, &h), WAVERR_UNPREPARED);
    ASSERT_EQ(wave_in_prepare_header(in, &h), MMSYSERR_NOERROR);
    ASSERT_EQ(wave_in_add_buffer(in, &h), MMSYSERR_NOERROR);
    // A queued buffer blocks both the close and its own unprepare, even though recording never
    // started; the reset below gives it back.
    EXPECT_EQ(wave_in_close(in), WAVERR_STILLPLAYING);
    EXPECT_EQ(wave_in_unprepare_header(in, &h), WAVERR_STILLPLAYING);
    ASSERT_EQ(wave_in_reset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(h.bytes_recorded, 0u) << "never started";
    EXPECT_EQ(wave_in_close(in), MMSYSERR_NOERROR);
}

}  // namespace
