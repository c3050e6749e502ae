// Recorded speech: the player. Linear, A-law and GSM 6.10 files play at their length into wave
// output; damaged and foreign files end the play and the queue goes on; a stop ends only the play
// it was meant for.
#include <cstdio>

#include "frame/Settings.h"
#include "rsp_test_util.h"
#include "speech/synth.h"

using namespace rsp_test;

namespace {

speech::SpeechBlock Block(uint8_t type, std::vector<uint8_t> codes) {
    speech::SpeechBlock b;
    b.blk.type = type;
    for (size_t i = 0; i < codes.size() && i < 6; ++i) b.blk.ch[i] = codes[i];
    b.length = static_cast<uint8_t>(codes.size());
    return b;
}

class RspPlayTest : public RspTest {
protected:
    // Plays a slot recording into a fresh output WAV; the seconds of sound it played.
    double PlaySlot(int slot) {
        std::filesystem::remove(out_wav_);
        EXPECT_TRUE(plat::audio_set_wav_path(out_wav_.string()));
        EXPECT_TRUE(speech::RspPlay(Block('E', {static_cast<uint8_t>(slot)})));
        EXPECT_TRUE(RunUntil([] { return speech::RspWaitIdle(0); }));
        plat::audio_close_wav();
        const auto out = ReadHostFile(out_wav_);
        plat::WavInfo w;
        if (plat::wav_parse(out.data(), out.size(), out.size(), &w) != plat::WAV_OK || w.avg_bytes_per_sec == 0) return -1;
        return static_cast<double>(w.data_size) / w.avg_bytes_per_sec;
    }
    std::string SlotPath(int slot) {
        char name[64];
        snprintf(name, sizeof name, "\\Storage Card\\RSP\\E%02X.WAV", slot);
        return Host(name).string();
    }
    size_t Count(const std::string& text) {
        const std::string t = Trace();
        size_t n = 0;
        for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(RspPlayTest, LinearAndAlawPlayAtTheirLength) {
    const auto tone = Tone(2.5, 11025, 440);
    WriteHostFile(SlotPath(1), PcmWav(tone, 11025));
    // The same tone as the recorder writes it in A-law.
    std::vector<uint8_t> alaw(58);
    const plat::WaveFormat f{6, 1, 11025, 11025, 1, 8};
    ASSERT_EQ(plat::wav_write_header(alaw.data(), alaw.size(), f, 0, static_cast<uint32_t>(tone.size())), 58u);
    for (int16_t s : tone) alaw.push_back(speech::AlawEncode(s));
    WriteHostFile(SlotPath(2), alaw);
    EXPECT_NEAR(PlaySlot(1), 2.5, 0.001);
    EXPECT_EQ(speech::synthState.SpeechState.load(), 2);
    EXPECT_NEAR(PlaySlot(2), 2.5, 0.001);
    // Each play that ends starts the queue again.
    EXPECT_EQ(Count("speech resume\n"), 2u);
    // The A-law play sounds like the linear one.
    const auto out = ReadHostFile(out_wav_);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(static_cast<int16_t>(Get16(out, 44 + 2 * i)), speech::AlawDecode(speech::AlawEncode(tone[i]))) << i;
}

TEST_F(RspPlayTest, SoxAlawAndGsmFilesPlayAtTheSameLength) {
    if (!HaveSox()) GTEST_SKIP() << "sox is not installed: the A-law and GSM files cannot be made";
    const std::string src = root_.path().string() + ".src.wav";
    WriteHostFile(src, PcmWav(Tone(3, 8000, 440), 8000));
    const std::string cmd = "sox '" + src + "' -e a-law '" + SlotPath(3) + "' && sox '" + src +
                            "' -e gsm-full-rate '" + SlotPath(4) + "' && cp '" + src + "' '" + SlotPath(5) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::filesystem::remove(src);
    const double linear = PlaySlot(5);
    EXPECT_NEAR(linear, 3.0, 0.001);
    EXPECT_NEAR(PlaySlot(3), linear, 0.001) << "A-law";
    EXPECT_NEAR(PlaySlot(4), linear, 0.041) << "GSM 6.10 (whole blocks of 40 ms)";
    // The GSM play is no silence.
    const auto out = ReadHostFile(out_wav_);
    int peak = 0;
    for (size_t i = 44; i + 1 < out.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(static_cast<int16_t>(Get16(out, i)))));
    EXPECT_GT(peak, 4000);
}

TEST_F(RspPlayTest, DamagedAndForeignFilesEndThePlayAndTheQueueGoesOn) {
    const auto good = PcmWav(Tone(0.1, 11025, 440), 11025);
    auto cut = good;
    cut.resize(30);   // "fmt " runs past the end
    auto mp3 = good;
    mp3[20] = 0x55;   // MPEG layer 3 in a WAV wrapper
    auto odd = good;
    odd[20] = 0x11;   // a format waveform output does not take (IMA ADPCM)
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        const char* trace;
    } cases[] = {
        {"eleven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 11), "too short"},
        {"cut header", cut, "a chunk runs past the end"},
        {"no RIFF (an MP3 file)", {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 0x90, 0x64}, "mp3 cannot play"},
        {"MPEG layer 3 in WAV", mp3, "mp3 cannot play"},
        {"IMA ADPCM", odd, "mp3 cannot play"},
    };
    int slot = 0x10;
    for (const auto& c : cases) {
        WriteHostFile(SlotPath(slot), c.file);
        const size_t pumps = Count("speech resume\n");
        EXPECT_EQ(PlaySlot(slot), 0.0) << c.what;
        EXPECT_NE(Trace().find(c.trace), std::string::npos) << c.what;
        EXPECT_EQ(Count("speech resume\n"), pumps + 1) << c.what;
        ++slot;
    }
    // A missing file ends at once too.
    EXPECT_EQ(PlaySlot(0x7F), 0.0);
    EXPECT_NE(Trace().find("E7F.WAV: cannot open"), std::string::npos);
}

TEST_F(RspPlayTest, SixCodesNameNoFileAndAreRefused) {
    EXPECT_FALSE(speech::RspPlay(Block('M', {1, 2, 3, 4, 5, 6})));
    EXPECT_NE(Trace().find("play refused: 6 codes"), std::string::npos);
}

TEST_F(RspPlayTest, StopEndsOnlyThePlayItWasMeantFor) {
    WriteHostFile(SlotPath(1), PcmWav(Tone(2, 11025, 440), 11025));
    WriteHostFile(SlotPath(2), PcmWav(Tone(3, 11025, 660), 11025));
    ASSERT_TRUE(plat::audio_set_wav_path(out_wav_.string()));
    ASSERT_TRUE(speech::RspPlay(Block('E', {1})));
    ASSERT_TRUE(plat::clock_advance(500));
    speech::RspPlayStop();
    // The next play starts before the stopped one has ended.
    ASSERT_TRUE(speech::RspPlay(Block('E', {2})));
    const plat::Millis start = plat::now_ms();
    // The second play is waited for (its thread is not closed by the first) and plays whole.
    ASSERT_TRUE(plat::clock_advance(1000));
    EXPECT_FALSE(speech::RspWaitIdle(0));
    ASSERT_TRUE(RunUntil([] { return speech::RspWaitIdle(0); }));
    EXPECT_GE(plat::now_ms() - start, 3000);
    EXPECT_EQ(Count("rsp stopped \\Storage Card\\RSP\\E01.WAV"), 1u);
    EXPECT_EQ(Count("rsp played \\Storage Card\\RSP\\E02.WAV"), 1u);
    EXPECT_EQ(Count("speech resume\n"), 1u) << "only the play that ended pumps";
    // A stop with nothing playing does not stop the next play.
    speech::RspPlayStop();
    EXPECT_NEAR(PlaySlot(1), 2.0, 0.001);
}

TEST_F(RspPlayTest, RecordedKeyOfTheCurrentAreaPlays) {
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    WriteHostFile(Host("\\Storage Card\\RSP\\1\\P060123.WAV"), PcmWav(Tone(0.5, 11025, 440), 11025));
    ASSERT_TRUE(plat::audio_set_wav_path(out_wav_.string()));
    ASSERT_TRUE(speech::RspPlay(Block('P', {6, 1, 0x23})));
    ASSERT_TRUE(RunUntil([] { return speech::RspWaitIdle(0); }));
    EXPECT_NE(Trace().find("rsp played \\Storage Card\\RSP\\1\\P060123.WAV"), std::string::npos);
}

}  // namespace
