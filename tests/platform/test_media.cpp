// The media player of the platform stand-in (platform/media.cpp): MP3, MPEG layer 3 in WAV, PCM
// and A-law WAV decoded and played on the simulated device in program time, its states, the
// volume in hundredths of a decibel and the files it refuses.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media.h"
#include "platform/sync.h"
#include "support/device_root.h"
#include "support/mp3_files.h"

using namespace plat;
using test_support::ReadFile;
using test_support::WriteFile;

namespace {

// Plays small generated sound files through MediaPlayer and MediaDecoder and checks timing,
// states, loudness and error codes. Each test runs on a virtual clock and a simulated device whose
// output is recorded in a WAV file under the test's own root folder. Files are written under their
// Host path and opened by the same name after a backslash. Playback happens inside Run, on a
// program thread, while the test thread moves the clock on. Played closes the recording before
// reading it, so it belongs after Run, and a test that records several times sets the output path
// again for each.
class MediaTest : public ::testing::Test {
protected:
    test_support::DeviceRoot root{"media"};
    std::string wav;
    void SetUp() override {
        // A skip here leaves SetUp at once and the test body does not run, but gtest still calls
        // TearDown.
        if (!test_support::HaveMp3Tools()) GTEST_SKIP() << "sox, lame or id3v2 missing";
        clock_init(ClockMode::Virtual);
        audio_set_backend(AudioBackend::Simulated);
        audio_sim_configure({});
        wav = (root.path() / "out.wav").string();
        ASSERT_TRUE(audio_set_wav_path(wav));
    }
    void TearDown() override { audio_set_wav_path(""); }
    std::string Host(const std::string& name) const { return (root.path() / name).string(); }
    // Runs fn on a program thread while the virtual clock moves on.
    void Run(const std::function<void()>& fn) {
        // Set as the last step of the thread. An ASSERT that fails directly inside fn only returns
        // from fn, so done is still set and the wait below ends.
        std::atomic<bool> done{false};
        Thread t;
        t.start("media test", [&] {
            fn();
            done = true;
            return 0;
        });
        ASSERT_TRUE(clock_run_until([&] { return done.load(); }, 600000));
        t.join();
    }
    // The 16-bit samples of the output file.
    std::vector<int16_t> Played() {
        // The recording has to be closed first, so that the file is complete when it is read.
        audio_close_wav();
        const auto b = ReadFile(wav);
        std::vector<int16_t> s;
        // Skips the 44 header bytes and joins two bytes per sample, low byte first: 0x34 0x12
        // becomes 0x1234. An odd last byte is left out.
        for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
        return s;
    }
};

// Root mean square of the samples, the measure of loudness in these tests. No samples give 0
// instead of a division by zero.
double Rms(const std::vector<int16_t>& s) {
    double sum = 0;
    for (int16_t v : s) sum += static_cast<double>(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

}  // namespace

TEST_F(MediaTest, PlaysAnMp3ToItsEndInItsPlayTime) {
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 1.0, 440));
    Run([&] {
        MediaPlayer p;
        ASSERT_EQ(p.open("\\tone.mp3"), MEDIA_OK);
        // Durations and positions count units of 100 ns, so dividing by 1e7 gives seconds.
        EXPECT_NEAR(p.duration() / 1e7, 1.0, 0.03);
        EXPECT_EQ(p.wait_end(10), MEDIA_E_WRONG_STATE) << "a player not yet running";
        const Millis t0 = now_ms();
        ASSERT_EQ(p.run(), MEDIA_OK);
        // MEDIA_E_ABORT means the wait ran out while the file was still playing: 200 ms pass here
        // of a tone lasting 1 s.
        EXPECT_EQ(p.wait_end(200), MEDIA_E_ABORT);
        EXPECT_GT(p.position(), 0);
        int32_t r;
        // Each round waits 10 ms at most, and any result other than a timeout ends the loop, so an
        // error cannot keep it going.
        while ((r = p.wait_end(10)) == MEDIA_E_ABORT) {}
        EXPECT_EQ(r, MEDIA_OK);
        EXPECT_NEAR(static_cast<double>(now_ms() - t0), 1000.0, 150.0);
        EXPECT_NEAR(p.position() / 1e7, p.duration() / 1e7, 0.03);
    });
    const auto s = Played();
    // One second at 44100 samples, give or take the 1152 samples of one MP3 frame.
    EXPECT_NEAR(static_cast<double>(s.size()), 44100.0, 1152.0);
    // A sine with its peak at half of full scale has an RMS of 16383.5 / 1.414, about 11585.
    EXPECT_NEAR(Rms(s), 0.5 * 32767 / std::sqrt(2.0), 600.0);
}

TEST_F(MediaTest, VolumeInHundredthsOfADecibel) {
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 0.5, 440));
    struct Case {
        int32_t volume;
        double ratio;
    };
    double full = 0;
    // The case with volume 0 has to come first, because it measures the level that the others are
    // compared with. -2000 is -20 dB, and 10^(-20/20) gives the ratio 0.1; -10000 is -100 dB,
    // which the tolerance cannot tell from silence.
    for (const Case c : {Case{0, 1.0}, Case{-2000, 0.1}, Case{-10000, 0.0}}) {
        // Played closed the recording of the previous round, so each round starts a new one.
        ASSERT_TRUE(audio_set_wav_path(wav));
        Run([&] {
            MediaPlayer p;
            ASSERT_EQ(p.open("\\tone.mp3"), MEDIA_OK);
            p.set_volume(c.volume);
            EXPECT_EQ(p.volume(), c.volume);
            p.run();
            while (p.wait_end(10) == MEDIA_E_ABORT) {}
        });
        const double rms = Rms(Played());
        if (c.volume == 0) full = rms;
        EXPECT_NEAR(rms, full * c.ratio, full * 0.01 + 1) << c.volume;
    }
}

TEST_F(MediaTest, PauseAndStopHoldThePositionAndSeekGoesBackToTheStart) {
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 2.0, 440));
    Run([&] {
        MediaPlayer p;
        EXPECT_EQ(p.run(), MEDIA_E_WRONG_STATE) << "no file";
        ASSERT_EQ(p.open("\\tone.mp3"), MEDIA_OK);
        p.run();
        sleep_ms(500);
        p.pause();
        const int64_t at = p.position();
        EXPECT_NEAR(at / 1e7, 0.5, 0.12);
        // With the player paused the end cannot come, so the wait reports the wrong state and not
        // a timeout.
        EXPECT_EQ(p.wait_end(300), MEDIA_E_WRONG_STATE) << "paused";
        EXPECT_EQ(p.position(), at);
        p.stop();
        EXPECT_EQ(p.wait_end(10), MEDIA_E_WRONG_STATE) << "stopped";
        // Stopping keeps the position just as pausing does; it is seek_start that sets it to 0.
        EXPECT_EQ(p.position(), at);
        p.seek_start();
        EXPECT_EQ(p.position(), 0);
        const Millis t0 = now_ms();
        p.run();
        while (p.wait_end(10) == MEDIA_E_ABORT) {}
        EXPECT_NEAR(static_cast<double>(now_ms() - t0), 2000.0, 200.0) << "the whole file again";
    });
}

TEST_F(MediaTest, WaveFilesPcmAlawAndMpegLayer3) {
    ASSERT_TRUE(test_support::MakeToneWav(Host("pcm.wav"), 0.25, 440, 22050, 2));
    ASSERT_TRUE(std::system(("sox " + Host("pcm.wav") + " -e a-law " + Host("alaw.wav")).c_str()) == 0);
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 0.25, 440, 22050, 2));
    // The MP3's frames in a WAV file with format tag 0x55.
    const auto mp3 = ReadFile(Host("tone.mp3"));
    // The first 40 bytes of a WAV header: tag 0x55, 2 channels and the rate 0x5622, which is
    // 22050, low byte first. The RIFF size at offset 4 stays 0 until the whole length is known.
    std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              0x55, 0, 2, 0, 0x22, 0x56, 0, 0, 0, 0x3E, 0, 0, 1, 0, 0, 0, 'd', 'a', 't', 'a'};
    const uint32_t n = static_cast<uint32_t>(mp3.size());
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(n >> (8 * i)));
    w.insert(w.end(), mp3.begin(), mp3.end());
    // The RIFF size leaves out the first 8 bytes of the file, so it is worked out after the MP3
    // data has been added.
    const uint32_t riff = static_cast<uint32_t>(w.size() - 8);
    for (int i = 0; i < 4; ++i) w[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
    WriteFile(Host("mpeg.wav"), w);

    for (const char* name : {"\\pcm.wav", "\\alaw.wav", "\\mpeg.wav"}) {
        MediaDecoder d;
        ASSERT_EQ(d.open(name), MEDIA_OK) << name;
        EXPECT_EQ(d.rate(), 22050u) << name;
        EXPECT_EQ(d.channels(), 2u) << name;
        // read counts in frames, one sample per channel, so 1000 stereo frames need 2000 entries
        // and got frames hold got * 2 samples.
        std::vector<int16_t> all, buf(1000 * 2);
        size_t got;
        while ((got = d.read(buf.data(), 1000)) > 0) all.insert(all.end(), buf.begin(), buf.begin() + got * 2);
        EXPECT_NEAR(all.size() / 2.0, 22050 * 0.25, 1152) << name;
        EXPECT_NEAR(Rms(all), 0.5 * 32767 / std::sqrt(2.0), 600.0) << name;
        // The loop above has read the decoder to its end, so frames can only come again if the
        // seek really goes back.
        ASSERT_TRUE(d.seek(0));
        EXPECT_GT(d.read(buf.data(), 1000), 0u) << name << " after a seek to the start";
    }
}

TEST_F(MediaTest, RefusesWhatItCannotPlay) {
    std::vector<uint8_t> junk(5000);
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteFile(Host("junk.mp3"), junk);
    WriteFile(Host("empty.mp3"), {});
    // The same bytes as junk.mp3 under another extension: the .mp3 fails as undecodable, the .wma
    // as unsupported.
    WriteFile(Host("song.wma"), junk);
    std::vector<uint8_t> junk55 = {'R', 'I', 'F', 'F', 0x9C, 0x13, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,
                                   0, 0x55, 0, 1, 0, 0x44, 0xAC, 0, 0, 0, 0x3E, 0, 0, 1, 0, 0, 0, 'd', 'a', 't', 'a',
                                   0x74, 0x13, 0, 0};
    junk55.insert(junk55.end(), junk.begin(), junk.end());
    WriteFile(Host("junk55.wav"), junk55);
    std::vector<uint8_t> adpcm = junk55;
    // Offset 20 is the low byte of the format tag, after 12 bytes of RIFF header and 8 of chunk
    // header. Changing only the tag turns the expected result from a failure to decode into an
    // unsupported format.
    adpcm[20] = 0x11;
    WriteFile(Host("adpcm.wav"), adpcm);
    struct Case {
        const char* path;
        int32_t result;
    } cases[] = {
        {"\\missing.mp3", MEDIA_E_NOT_FOUND}, {"\\song.wma", MEDIA_E_UNSUPPORTED}, {"\\adpcm.wav", MEDIA_E_UNSUPPORTED},
        {"\\junk.mp3", MEDIA_E_FAIL},         {"\\empty.mp3", MEDIA_E_FAIL},       {"\\junk55.wav", MEDIA_E_FAIL},
    };
    for (const Case& c : cases) {
        MediaPlayer p;
        EXPECT_EQ(p.open(c.path), c.result) << c.path;
        EXPECT_FALSE(p.is_open()) << c.path;
        // A refused file leaves the player as if nothing had been opened, so run has nothing to
        // start.
        EXPECT_EQ(p.run(), MEDIA_E_WRONG_STATE) << c.path;
    }
}

// An information frame whose frame count is far beyond what the file holds: the player counts
// the frames itself, so the length shown is the file's own and the whole file plays.
TEST_F(MediaTest, AFrameCountTheFileCannotHoldIsCountedAgain) {
    ASSERT_TRUE(test_support::MakeToneMp3(Host("tone.mp3"), 1.0, 440));
    const auto good = ReadFile(Host("tone.mp3"));
    size_t tag = 0;
    // Finds the first Info or Xing mark, with 0 standing for not found. The bound of 12 keeps the
    // flags and the frame count, up to tag + 11, inside the file.
    for (size_t i = 0; i + 12 < good.size() && !tag; ++i)
        if ((good[i] == 'I' && good[i + 1] == 'n' && good[i + 2] == 'f' && good[i + 3] == 'o') ||
            (good[i] == 'X' && good[i + 1] == 'i' && good[i + 2] == 'n' && good[i + 3] == 'g'))
            tag = i;
    ASSERT_NE(tag, 0u) << "lame writes an information frame";
    // Four bytes of flags follow the mark, high byte first. Bit 0 of the last one says that a
    // frame count comes next, at tag + 8.
    ASSERT_TRUE(good[tag + 7] & 1) << "with a frame count";
    // The largest unsigned and signed 32-bit values, then a count that overflows neither: 1048576
    // frames of 1152 samples would last over seven hours at 44100 Hz.
    for (const uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x00100000u}) {
        SCOPED_TRACE(count);
        auto bad = good;
        // The count is stored high byte first, so 0x00100000 is written as 00 10 00 00.
        for (int b = 0; b < 4; ++b) bad[tag + 8 + b] = static_cast<uint8_t>(count >> (24 - 8 * b));
        WriteFile(Host("count.mp3"), bad);
        ASSERT_TRUE(audio_set_wav_path(wav));
        Run([&] {
            MediaPlayer p;
            ASSERT_EQ(p.open("\\count.mp3"), MEDIA_OK);
            EXPECT_NEAR(p.duration() / 1e7, 1.0, 0.05);
            ASSERT_EQ(p.run(), MEDIA_OK);
            while (p.wait_end(10) == MEDIA_E_ABORT) {}
            EXPECT_NEAR(p.position() / 1e7, 1.0, 0.05);
        });
        EXPECT_NEAR(static_cast<double>(Played().size()), 44100.0, 2304.0);
    }
}
