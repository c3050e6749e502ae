// Recorded speech: recording a slot from the microphone file on the virtual clock, in linear and
// A-law form, letting go at once, and the three-buffer writer across many of its buffers.
#include <sstream>

#include "frame/Settings.h"
#include "device/board.h"
#include "device/io.h"
#include "platform/board.h"
#include "rsp_test_util.h"
#include "speech/Digspch_recorder.h"

using namespace rsp_test;

namespace {

class RspRecordTest : public RspTest {
protected:
    std::filesystem::path mic_;
    void SetUp() override {
        RspTest::SetUp();
        mic_ = root_.path().string() + ".mic.wav";
        ui::InputFlush();
    }
    void TearDown() override {
        RspTest::TearDown();
        std::filesystem::remove(mic_);
    }
    void UseMic(const std::vector<int16_t>& samples, uint32_t rate = 11025) {
        WriteHostFile(mic_, PcmWav(samples, rate));
        std::string error;
        ASSERT_TRUE(plat::audio_set_mic_path(mic_.string(), &error)) << error;
    }
    // Records slot 0 while the key is held for hold_ms of program time.
    int Record(plat::Millis hold_ms, int slot = 0) {
        if (hold_ms == 0) ui::InputQueuePut(ui::KEY_RELEASE | ui::KEY_SPEAK, 1);
        std::atomic<int> result{-1};
        plat::Thread t;
        t.start("logic", [&] {
            result = speech::RspRecord(0, slot);
            return 0;
        });
        if (hold_ms > 0) {
            plat::clock_advance(hold_ms);
            ui::InputQueuePut(ui::KEY_RELEASE | ui::KEY_SPEAK, 1);
        }
        EXPECT_TRUE(RunUntil([&] { return result.load() >= 0; }));
        t.join();
        return result.load();
    }
};

TEST_F(RspRecordTest, ThreeSecondToneInBothFormats) {
    const auto tone = Tone(4, 11025, 440);
    UseMic(tone);
    for (bool alaw : {false, true}) {
        SCOPED_TRACE(alaw ? "A-law" : "linear");
        speech::bRspAlawRecording = alaw ? 1 : 0;
        ASSERT_EQ(Record(3000), 1);
        const auto file = ReadHostFile(Host("\\Storage Card\\RSP\\E00.WAV"));
        plat::WavInfo w;
        ASSERT_EQ(plat::wav_parse(file.data(), file.size(), file.size(), &w), plat::WAV_OK);
        EXPECT_EQ(w.format_tag, alaw ? 6 : 1);
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.samples_per_sec, 11025u);
        EXPECT_EQ(w.block_align, alaw ? 1 : 2);
        EXPECT_EQ(w.fmt_size, alaw ? 18u : 16u);
        ASSERT_TRUE(w.has_fact);
        EXPECT_EQ(w.fact, w.data_size) << "fact holds the data size";
        EXPECT_EQ(Get32(file, 4), file.size() - 8) << "RIFF size";
        EXPECT_EQ(w.data_offset + w.data_size, file.size());
        const double seconds = static_cast<double>(w.data_size) / w.block_align / 11025;
        EXPECT_GE(seconds, 3.0);
        EXPECT_LE(seconds, 3.1);
        // The samples are the microphone's, from its start.
        for (size_t i = 0; i < 2000; ++i) {
            const int got = alaw ? speech::AlawDecode(file[w.data_offset + i])
                                 : static_cast<int16_t>(Get16(file, w.data_offset + 2 * i));
            const int want = alaw ? speech::AlawDecode(speech::AlawEncode(tone[i])) : tone[i];
            ASSERT_EQ(got, want) << i;
        }
    }
    EXPECT_NE(Trace().find("rsp recorded \\Storage Card\\RSP\\E00.WAV"), std::string::npos);
}

// The meter follows the microphone within the first input buffer (two seconds): quiet for half a
// second, then loud. The codec records from its line input at the device-wide microphone gain.
TEST_F(RspRecordTest, TheMeterFollowsTheMicrophoneBeforeABufferIsFullAndTheCodecIsSet) {
    device::IoInit();   // the board's wave driver, through which the codec's registers are written
    std::vector<int16_t> mic(11025 / 2, 0);
    const auto tone = Tone(2, 11025, 440, 30000);
    mic.insert(mic.end(), tone.begin(), tone.end());
    UseMic(mic);
    frame::GlobalSettingSet(frame::Globals.MicGain, 9, 0);
    ASSERT_EQ(Record(1500), 1);
    std::vector<int> levels;   // the bar counts the meter showed, in order
    std::istringstream lines(Trace());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("rsp level ", 0) == 0) levels.push_back(std::stoi(line.substr(10)));
    ASSERT_GE(levels.size(), 2u) << "the meter did not move before the first buffer was full";
    EXPECT_EQ(levels.front(), 0) << "the quiet start";
    EXPECT_GE(levels.back(), 15) << "the loud tone";
    EXPECT_EQ(plat::board_codec_register(26), 0x0404u) << "line input on both channels";
    EXPECT_EQ(plat::board_codec_register(28), 0x0909u) << "the microphone gain in both bytes";
}

TEST_F(RspRecordTest, LettingGoAtOnceLeavesNoFile) {
    UseMic(Tone(1, 11025, 440));
    WriteHostFile(Host("\\Storage Card\\RSP\\E03.WAV"), {1, 2, 3});   // an older recording of the slot
    EXPECT_EQ(Record(0, 3), 0);
    EXPECT_FALSE(std::filesystem::exists(Host("\\Storage Card\\RSP\\E03.WAV")));
    EXPECT_NE(Trace().find("nothing recorded"), std::string::npos);
}

TEST_F(RspRecordTest, WithoutMicrophoneFileSilenceIsRecorded) {
    ASSERT_EQ(Record(500), 1);
    const auto file = ReadHostFile(Host("\\Storage Card\\RSP\\E00.WAV"));
    ASSERT_GT(file.size(), 56u + 10000u);
    for (size_t i = 56; i < file.size(); ++i) ASSERT_EQ(file[i], 0) << i;
}

TEST_F(RspRecordTest, LongRecordingCrossesWriterBuffersWithoutLoss) {
    // 13 s of 16-bit samples: 286,650 bytes, more than one 262,144-byte writer buffer.
    std::vector<int16_t> ramp(13 * 11025 + 2000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 7);
    UseMic(ramp);
    ASSERT_EQ(Record(13000), 1);
    const auto file = ReadHostFile(Host("\\Storage Card\\RSP\\E00.WAV"));
    const size_t samples = (file.size() - 56) / 2;
    ASSERT_GT(samples * 2, size_t{speech::SINGLE_BUF_SIZE});
    for (size_t i = 0; i < samples; ++i) ASSERT_EQ(static_cast<int16_t>(Get16(file, 56 + 2 * i)), ramp[i]) << i;
}

TEST_F(RspRecordTest, WriterRingKeepsOrderWithSmallBuffers) {
    // Sizes around the buffer size: empty, one byte, exactly one buffer, one more, many buffers.
    for (size_t count : {size_t{0}, size_t{1}, size_t{100}, size_t{101}, size_t{1000}, size_t{12345}}) {
        SCOPED_TRACE(count);
        Run([&] {
            plat::File f;
            ASSERT_TRUE(f.open("\\Storage Card\\ring.bin", plat::kFileWrite, plat::Disposition::CreateAlways));
            speech::RspRecorder rec(&f, 100);
            for (size_t i = 0; i < count; ++i) rec.Put(static_cast<uint8_t>(i * 31 + i / 256));
            EXPECT_TRUE(rec.Finish());
            EXPECT_EQ(rec.Count(), count);
        });
        const auto bytes = ReadHostFile(Host("\\Storage Card\\ring.bin"));
        ASSERT_EQ(bytes.size(), count);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 31 + i / 256)) << i;
    }
}

TEST(RspLevelMeter, BarsFollowThePeak) {
    const struct {
        int peak;
        const char* meter;
    } cases[] = {{0, "--------------------"},     {338, "--------------------"}, {339, "|-------------------"},
                 {16000, "||||||||||----------"}, {32767, "||||||||||||||||||||"}};
    for (const auto& c : cases) EXPECT_EQ(speech::RspLevelMeter(c.peak), c.meter) << c.peak;
}

}  // namespace
