// Wave output of the platform stand-in (platform/audio.cpp): the simulated device plays blocks
// in program time, reports positions, pauses, resets and writes what it played to a WAV file.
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

// Checks the simulated wave output against a virtual clock, so that block times can be asserted to
// within a few milliseconds. A test that plays sound runs its body through Run, on a program
// thread whose sleeps pass as the main thread moves the clock on. The device reports its messages
// to callback, which stamps them with the program time into the Log handed over as the instance
// value. The played samples go to a WAV file, which the test reads back after Run has returned.
struct Log {
    std::mutex m;
    std::vector<std::pair<uint32_t, Millis>> events;   // message, when
};

void callback(WaveOut*, uint32_t msg, uintptr_t instance, WaveHeader*) {
    // The instance value is the address of the test's Log, so the Log has to outlive the open
    // device.
    auto* log = reinterpret_cast<Log*>(instance);
    std::lock_guard lk(log->m);
    log->events.push_back({msg, now_ms()});
}

class AudioTest : public ::testing::Test {
protected:
    std::filesystem::path wav;
    void SetUp() override {
        clock_init(ClockMode::Virtual);
        audio_set_backend(AudioBackend::Simulated);
        // FormatsAndDevices changes the device setup, which lives outside the fixture, so each
        // test starts by putting the defaults back.
        audio_sim_configure({});
        // The process id keeps test processes running side by side from writing to the same file.
        wav = std::filesystem::temp_directory_path() / ("plat-audio-" + std::to_string(::getpid()) + ".wav");
        ASSERT_TRUE(audio_set_wav_path(wav.string()));
    }
    void TearDown() override {
        audio_set_wav_path("");
        std::filesystem::remove(wav);
    }
    std::vector<uint8_t> Wav() {
        std::ifstream in(wav, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Runs fn on a program thread while the virtual clock moves on.
    void Run(const std::function<void()>& fn) {
        std::atomic<bool> done{false};
        Thread t;
        t.start("audio test", [&] {
            fn();
            done = true;
            return 0;
        });
        // The flag is set only after fn has returned, so the clock runs until the whole body is
        // through, but for at most 60000 ms of program time. A failed ASSERT inside fn leaves only
        // fn, and the flag is still set.
        ASSERT_TRUE(clock_run_until([&] { return done.load(); }, 60000));
        t.join();
    }
};

uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
    // Little-endian: the bytes 11 2B 00 00 give 0x2B11 = 11025. Widening each byte first keeps the
    // shift by 24 out of signed int. Nothing checks the range, so the caller must know that off +
    // 3 lies inside b.
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

}  // namespace

TEST_F(AudioTest, PlaysBlocksInTheirTimeAndWritesThem) {
    Log log;
    std::vector<int16_t> a(11025, 100), b(5512, -200);   // one second, half a second
    // Block lengths are in bytes, two per sample: 22050 for the first and 11024 for the second.
    WaveHeader ha{a.data(), static_cast<uint32_t>(a.size() * 2)}, hb{b.data(), static_cast<uint32_t>(b.size() * 2)};
    Run([&] {
        WaveOut* d = nullptr;
        const Millis t0 = now_ms();
        ASSERT_EQ(wave_out_open(&d, WAVE_MAPPER, wave_format_pcm(11025, 1, 16), callback,
                                reinterpret_cast<uintptr_t>(&log)),
                  MMSYSERR_NOERROR);
        // An unprepared block is refused and not queued; the event count below would show it
        // otherwise.
        ASSERT_EQ(wave_out_write(d, &ha), WAVERR_UNPREPARED);
        wave_out_prepare_header(d, &ha);
        wave_out_prepare_header(d, &hb);
        ASSERT_EQ(wave_out_write(d, &ha), MMSYSERR_NOERROR);
        ASSERT_EQ(wave_out_write(d, &hb), MMSYSERR_NOERROR);
        sleep_ms(500);
        WaveTime t;
        wave_out_get_position(d, &t);
        EXPECT_NEAR(t.value, 11025.0, 50) << "half a second of 16-bit samples";
        // Closing with blocks still queued fails and leaves the device playing, so the later sleep
        // and the second close work on the same device.
        EXPECT_EQ(wave_out_close(d), WAVERR_STILLPLAYING);
        // Brings the time to 1600 ms, past the end of the second block at about 1500 ms.
        sleep_ms(1100);
        EXPECT_TRUE(ha.flags & WHDR_DONE);
        EXPECT_TRUE(hb.flags & WHDR_DONE);
        wave_out_get_position(d, &t);
        EXPECT_EQ(t.value, (a.size() + b.size()) * 2);
        EXPECT_EQ(wave_out_close(d), MMSYSERR_NOERROR);
        std::lock_guard lk(log.m);
        // Open, two blocks done and close. The refused write and the refused close send no
        // message.
        ASSERT_EQ(log.events.size(), 4u);
        EXPECT_EQ(log.events[0].first, WOM_OPEN);
        EXPECT_EQ(log.events[1].first, WOM_DONE);
        EXPECT_NEAR(static_cast<double>(log.events[1].second - t0), 1000, 2);
        EXPECT_NEAR(static_cast<double>(log.events[2].second - t0), 1500, 2);
        EXPECT_EQ(log.events[3].first, WOM_CLOSE);
    });
    const auto w = Wav();
    // 44 bytes of header, then 16537 samples of two bytes each, 33074 bytes in all.
    ASSERT_EQ(w.size(), 44 + (a.size() + b.size()) * 2);
    EXPECT_EQ(Get32(w, 24), 11025u);
    EXPECT_EQ(Get32(w, 40), (a.size() + b.size()) * 2);
    // The cast restores the sign: -200 is stored as 38 FF, which joins to 0xFF38.
    EXPECT_EQ(static_cast<int16_t>(w[44] | w[45] << 8), 100);
    EXPECT_EQ(static_cast<int16_t>(w[w.size() - 2] | w[w.size() - 1] << 8), -200);
}

TEST_F(AudioTest, PauseHoldsThePositionAndResetReturnsEverything) {
    Log log;
    // Two seconds of sound, so the block is still unfinished when the reset comes after 0.6 s of
    // play.
    std::vector<int16_t> a(22050, 7);
    WaveHeader h{a.data(), static_cast<uint32_t>(a.size() * 2)};
    Run([&] {
        WaveOut* d = nullptr;
        ASSERT_EQ(wave_out_open(&d, 0, wave_format_pcm(11025, 1, 16), callback, reinterpret_cast<uintptr_t>(&log)), 0);
        wave_out_prepare_header(d, &h);
        wave_out_write(d, &h);
        sleep_ms(400);
        wave_out_pause(d);
        WaveTime p1, p2;
        wave_out_get_position(d, &p1);
        // Longer than the rest of the block, so a pause that did not hold would show in both the
        // position and the done flag.
        sleep_ms(3000);
        wave_out_get_position(d, &p2);
        EXPECT_EQ(p1.value, p2.value);
        EXPECT_FALSE(h.flags & WHDR_DONE);
        wave_out_restart(d);
        sleep_ms(200);
        EXPECT_EQ(wave_out_reset(d), 0);
        EXPECT_TRUE(h.flags & WHDR_DONE) << "returned by the reset";
        wave_out_get_position(d, &p2);
        EXPECT_EQ(p2.value, 0u);
        EXPECT_EQ(wave_out_close(d), 0);
    });
    // What played before the reset (0.6 s) is in the file, nothing after it.
    EXPECT_NEAR(static_cast<double>(Wav().size() - 44), 0.6 * 22050, 50);
}

TEST_F(AudioTest, FormatsAndDevices) {
    EXPECT_EQ(wave_out_num_devs(), 1);
    EXPECT_EQ(wave_out_query(0, wave_format_pcm(11025, 1, 16)), 0);
    // The format is one that device 0 accepts, so the error can come only from the device number.
    EXPECT_EQ(wave_out_query(3, wave_format_pcm(11025, 1, 16)), MMSYSERR_BADDEVICEID);
    WaveFormat odd = wave_format_pcm(11025, 1, 12);
    EXPECT_EQ(wave_out_query(0, odd), WAVERR_BADFORMAT);
    // Two devices now, so number 1 exists; it takes 8-bit sound but not 16-bit, and has no volume
    // of its own to set.
    audio_sim_configure({2, false, false});
    EXPECT_EQ(wave_out_query(1, wave_format_pcm(11025, 1, 16)), WAVERR_BADFORMAT);
    EXPECT_EQ(wave_out_query(1, wave_format_pcm(11025, 1, 8)), 0);
    EXPECT_EQ(wave_out_set_device_volume(1, 0x8000), MMSYSERR_NOTSUPPORTED);
    // Without a device even WAVE_MAPPER finds nothing to open.
    audio_sim_configure({0, true, true});
    WaveOut* d = nullptr;
    EXPECT_EQ(wave_out_open(&d, WAVE_MAPPER, wave_format_pcm(11025, 1, 16), nullptr, 0), MMSYSERR_NODRIVER);
}
