// Shared pieces of the recorded-speech tests: a device root with the card's folders, the trace,
// the virtual clock, wave output into a WAV file, and small WAV builders.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "support/device_root.h"

namespace rsp_test {

// Appends the low 16 bits of x, low byte first, and drops the rest: 0x1234 becomes 34 12. WAV
// fields are little-endian, and the shifts give that order whatever the host's own byte order.
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
// Reads back what Put32 wrote. The caller must make sure that off + 3 lies inside v, as the
// indexing is unchecked. The top byte is widened to unsigned before its shift, so a value of 0x80
// or more does not run into the sign bit of an int.
inline uint32_t Get32(const std::vector<uint8_t>& v, size_t off) {
    return v[off] | (v[off + 1] << 8) | (v[off + 2] << 16) | (static_cast<uint32_t>(v[off + 3]) << 24);
}
inline uint16_t Get16(const std::vector<uint8_t>& v, size_t off) { return static_cast<uint16_t>(v[off] | (v[off + 1] << 8)); }

// A plain 16-bit PCM WAV file of the given samples.
inline std::vector<uint8_t> PcmWav(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels = 1) {
    std::vector<uint8_t> v = {'R', 'I', 'F', 'F'};
    const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the fmt chunk, 8 of
    // the data chunk's header, then the samples. Two samples give 36 + 4 = 40, in a file of 48
    // bytes.
    Put32(v, 36 + data);
    for (char c : std::string("WAVEfmt ")) v.push_back(static_cast<uint8_t>(c));
    Put32(v, 16);
    Put16(v, 1);
    Put16(v, channels);
    Put32(v, rate);
    // Bytes per second, then bytes per frame. With two channels the samples are expected
    // interleaved, since they are written in the order given.
    Put32(v, rate * 2 * channels);
    Put16(v, static_cast<uint16_t>(2 * channels));
    Put16(v, 16);
    for (char c : std::string("data")) v.push_back(static_cast<uint8_t>(c));
    Put32(v, data);
    for (int16_t s : samples) Put16(v, static_cast<uint16_t>(s));
    return v;
}

inline std::vector<int16_t> Tone(double seconds, uint32_t rate, double freq, double amplitude = 16000) {
    // A fraction of a sample is cut off: 0.5 s at 11025 Hz gives 5512 samples, not 5512.5.
    std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * freq * static_cast<double>(i) / rate)));
    return s;
}

inline void WriteHostFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadHostFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
    // empty one.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline bool HaveSox() { return std::system("command -v sox >/dev/null 2>&1") == 0; }

class RspTest : public ::testing::Test {
protected:
    test_support::DeviceRoot root_;
    std::string trace_path_;
    std::filesystem::path out_wav_;

    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::audio_set_backend(plat::AudioBackend::Simulated);
        plat::audio_sim_configure({});
        root_.add_folder("Storage Card/VOC");
        root_.add_folder("Storage Card/RSP/0");
        // The suffix is added to the root's own path, so the trace and the wave file lie beside
        // the root folder, not in it, and TearDown removes them itself.
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        out_wav_ = root_.path().string() + ".out.wav";
        // A global that outlives the fixture, so each test sets it back before it starts.
        speech::bRspAlawRecording = 0;
    }
    void TearDown() override {
        // Speech still going is given time to end before its wave output and trace are taken away.
        // The result is not checked, so reaching the limit does not fail the test.
        RunUntil([] { return speech::RspWaitIdle(0); });
        plat::audio_set_wav_path("");
        plat::audio_set_mic_path("", nullptr);
        plat::trace_close();
        std::filesystem::remove(trace_path_);
        std::filesystem::remove(out_wav_);
    }
    std::filesystem::path Host(const std::string& device_path) { return plat::host_path(device_path); }
    std::string Trace() {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static bool RunUntil(const std::function<bool()>& pred, plat::Millis limit = 600000) {
        return plat::clock_run_until(pred, limit);
    }
    // Runs fn on a program thread while the virtual clock moves on.
    static void Run(const std::function<void()>& fn) {
        // Set on the program thread after fn returns and polled by the caller's predicate, hence
        // atomic.
        std::atomic<bool> done{false};
        plat::Thread t;
        t.start("rsp test", [&] {
            fn();
            done = true;
            return 0;
        });
        ASSERT_TRUE(RunUntil([&] { return done.load(); }));
        t.join();
    }
};

}  // namespace rsp_test
