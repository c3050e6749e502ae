// The engine's interface and instance life cycle, without an audio device: start-up and
// its failures, shared dictionaries, wave-file output and its marks, parameter checks.
#include <gtest/gtest.h>

#include <mutex>

#include "tts/dict.h"
#include "tts/frames.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::TempDir;
using tts_test::WriteFile;

namespace {

struct Note {
    int32_t code;
    intptr_t detail;
    uint32_t message;
};
std::mutex g_notes_mutex;
std::vector<Note> g_notes;

void record(int32_t code, intptr_t detail, uintptr_t, uint32_t message) {
    std::lock_guard lk(g_notes_mutex);
    g_notes.push_back({code, detail, message});
}

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

class EngineTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        WriteFile(dir.file("main.dic"), DictionaryBytes({{1, "hello", "hxlow"}}));
        DictionarySetPaths(dir.file("main.dic"), dir.file("user.dic"));
        std::lock_guard lk(g_notes_mutex);
        g_notes.clear();
    }
    void TearDown() override { DictionarySetPaths("", ""); }

    TtsHandle* Start(TtsResult* result = nullptr) {
        TtsHandle* h = nullptr;
        TtsResult r = TTS_ERROR;
        EXPECT_TRUE(RunProgram([&] { r = TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO | TTS_OPT_CALLBACK, record, 0); }));
        if (result) *result = r;
        return h;
    }
    void Stop(TtsHandle* h) {
        TtsResult r = TTS_ERROR;
        EXPECT_TRUE(RunProgram([&] { r = TextToSpeechShutdown(h); }));
        EXPECT_EQ(r, TTS_OK);
    }
    std::vector<Note> Notes() {
        std::lock_guard lk(g_notes_mutex);
        return g_notes;
    }
};

}  // namespace

TEST_F(EngineTest, StartupFailsForMissingOrDamagedDictionary) {
    struct Case {
        const char* what;
        bool write;
        std::vector<uint8_t> bytes;
        TtsResult expect;
    };
    const Case cases[] = {
        {"missing", false, {}, TTS_INVALID_PARAM},
        {"damaged", true, {3, 0, 0, 0, 100, 0, 0, 0, 1, 2}, TTS_ERROR},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.file("main.dic"));
        if (c.write) WriteFile(dir.file("main.dic"), c.bytes);
        TtsResult r = TTS_OK;
        TtsHandle* h = Start(&r);
        EXPECT_EQ(r, c.expect) << c.what;
        EXPECT_EQ(h, nullptr) << c.what;
    }
    EXPECT_EQ(InstanceCount(), 0u);
}

TEST_F(EngineTest, InstancesShareTheMainDictionary) {
    TtsHandle* a = Start();
    ASSERT_NE(a, nullptr);
    // The second instance does not read the file again.
    std::filesystem::remove(dir.file("main.dic"));
    TtsHandle* b = Start();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(InstanceCount(), 2u);
    EXPECT_EQ(a->kernel->slots[0].main.table, b->kernel->slots[0].main.table);
    Stop(a);
    EXPECT_EQ(SharedMainDictionary().count, 1u) << "kept while an instance uses it";
    Stop(b);
    EXPECT_EQ(SharedMainDictionary().count, 0u);
    EXPECT_EQ(InstanceCount(), 0u);
}

TEST_F(EngineTest, UserDictionaryLoadsOnce) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    WriteFile(dir.file("mine.dic"), DictionaryBytes({{1, "tolvern", "tolvern"}}));
    TtsResult missing = 0, first = 0, second = 0;
    ASSERT_TRUE(RunProgram([&] {
        missing = TextToSpeechLoadUserDictionary(h, dir.file("nothing.dic").c_str());
        first = TextToSpeechLoadUserDictionary(h, dir.file("mine.dic").c_str());
        second = TextToSpeechLoadUserDictionary(h, dir.file("mine.dic").c_str());
    }));
    EXPECT_EQ(missing, TTS_INVALID_PARAM);
    EXPECT_EQ(first, TTS_OK);
    EXPECT_EQ(second, TTS_ERROR);
    Stop(h);
}

TEST_F(EngineTest, ParameterChecks) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        const uint32_t items[4] = {0, 1, 2, 0};
        int32_t values[4] = {7, 7, 7, 7};
        EXPECT_EQ(TextToSpeechGetStatus(h, items, values, 0), TTS_INVALID_PARAM);
        EXPECT_EQ(TextToSpeechGetStatus(h, items, values, 4), TTS_INVALID_PARAM);
        EXPECT_EQ(values[0], 7) << "nothing written";
        EXPECT_EQ(TextToSpeechGetStatus(h, items, values, 3), TTS_ERROR) << "no device";
        EXPECT_EQ(values[1], -1);
        EXPECT_EQ(TextToSpeechSetSpeaker(h, 9), TTS_INVALID_PARAM);
        EXPECT_EQ(TextToSpeechSetSpeaker(h, 8), TTS_OK);
        h->kernel->voice = 9;   // the user voice, selected by the phonetic task
        uint32_t voice = 0;
        EXPECT_EQ(TextToSpeechGetSpeaker(h, &voice), TTS_OK);
        EXPECT_EQ(voice, 9u);
        EXPECT_EQ(TextToSpeechSetRate(h, 74), TTS_INVALID_PARAM);
        EXPECT_EQ(TextToSpeechSetRate(h, 600), TTS_OK);
        EXPECT_EQ(TextToSpeechOpenLogFile(h, U(dir.file("log.txt")).c_str(), 4), TTS_INVALID_PARAM);
        EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE);
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("x.wav")).c_str(), 2), TTS_INVALID_PARAM);
        const char* text = nullptr;
        EXPECT_EQ(TextToSpeechVersion(&text), 0x043C0109u);
        EXPECT_STREQ(text, "v4.60 R003 NORMAL ");
    }));
    Stop(h);
    TtsHandle* gone = h;
    EXPECT_EQ(TextToSpeechSetRate(gone, 200), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechShutdown(nullptr), TTS_INVALID_HANDLE);
}

// Frames fed to the synthesiser task in wave-file mode come out as the synthesiser makes
// them, framed by a correct header; marks are reported at once with the values swapped.
TEST_F(EngineTest, WaveFileHoldsTheFramesAndReportsMarks) {
    FrameScript script;
    std::string error;
    ASSERT_TRUE(ParseFrameScript("voice paul\nframe 100 f0=120 av=60 f1=700 f2=1200 f3=2600\nmark 5 9\n"
                                 "frame 55 av=58\n",
                                 script, error))
        << error;
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    TtsResult open = 1, sync = 1, close = 1;
    ASSERT_TRUE(RunProgram([&] {
        open = TextToSpeechOpenWaveOutFile(h, U(dir.file("out.wav")).c_str(), TTS_FORMAT_16BIT);
        PipeWrite(h->kernel->ph_to_vtm, script.words.data(), static_cast<uint32_t>(script.words.size()));
        sync = TextToSpeechSync(h);
        close = TextToSpeechCloseWaveOutFile(h);
    }));
    EXPECT_EQ(open, TTS_OK);
    EXPECT_EQ(sync, TTS_OK);
    EXPECT_EQ(close, TTS_OK);
    Stop(h);

    const auto bytes = ReadFile(dir.file("out.wav"));
    ASSERT_GE(bytes.size(), 44u);
    const uint32_t data = 155 * 71 * 2;
    EXPECT_EQ(Get32(bytes, 4), data + 36);
    EXPECT_EQ(Get32(bytes, 24), 11025u);
    EXPECT_EQ(Get32(bytes, 40), data);
    ASSERT_EQ(bytes.size(), 44u + data);
    std::vector<int16_t> samples(data / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
    EXPECT_EQ(samples, SynthesiseFrameScript(script));

    const uint32_t index_msg = plat::register_window_message("TtsIndexMessage");
    int marks = 0;
    for (const Note& n : Notes())
        if (n.message == index_msg) {
            ++marks;
            EXPECT_EQ(n.code, 9);
            EXPECT_EQ(n.detail, 5);
        }
    EXPECT_EQ(marks, 1);
}

TEST_F(EngineTest, MuLawFileRunsTheSynthesiserAtEightKilohertz) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    uint32_t rate_while_open = 0;
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("m.wav")).c_str(), TTS_FORMAT_MULAW), TTS_OK);
        rate_while_open = h->kernel->sample_rate;
        const uint16_t frame[21] = {VTM_FRAME, 0, 500, 0, 0, 0, 0, 0, 0, 12, 400, 50, 1500, 2500, 320, 60, 90, 150};
        for (int i = 0; i < 10; ++i) PipeWrite(h->kernel->ph_to_vtm, frame, 21);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    EXPECT_EQ(rate_while_open, 8000u);
    EXPECT_EQ(h->kernel->sample_rate.load(), 11025u);
    Stop(h);
    const auto bytes = ReadFile(dir.file("m.wav"));
    ASSERT_EQ(bytes.size(), 44u + 10 * 51);
    EXPECT_EQ(bytes[20], 7);
    EXPECT_EQ(Get32(bytes, 24), 8000u);
    EXPECT_EQ(Get32(bytes, 40), 510u);
}

TEST_F(EngineTest, TextBecomesSilenceAndMarksFollowIt) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("t.wav")).c_str(), TTS_FORMAT_16BIT), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, U("abc [:index mark 3] de [:index mark 4]").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    const auto bytes = ReadFile(dir.file("t.wav"));
    EXPECT_EQ(bytes.size(), 44u + 5 * 10 * 71 * 2) << "ten silent frames per letter";
    const uint32_t index_msg = plat::register_window_message("TtsIndexMessage");
    std::vector<intptr_t> marks;
    for (const Note& n : Notes())
        if (n.message == index_msg) marks.push_back(n.detail);
    EXPECT_EQ(marks, (std::vector<intptr_t>{3, 4}));
}

TEST_F(EngineTest, TextCutAtAUnitWithZeroLowByte) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        std::u16string text = U("ab");
        text += char16_t(0x0100);
        text += U("cdef");
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("c.wav")).c_str(), TTS_FORMAT_16BIT), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, text.c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_EQ(ReadFile(dir.file("c.wav")).size(), 44u + 2 * 10 * 71 * 2);
}

// A request queued before a reset is dropped, even when the window handles it after the
// reset; it still counts as consumed.
TEST_F(EngineTest, ResetDropsTextQueuedBeforeIt) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("r.wav")).c_str(), TTS_FORMAT_16BIT), TTS_OK);
        auto* req = new TtsTextRequest;
        req->text = new char[4]{'a', 'b', 'c', 0};
        req->length = 3;
        {
            std::lock_guard lk(h->sequence_lock);
            req->sequence = h->next_sequence++;
            h->last_queued = req->sequence;
        }
        h->bytes_queued += 3;
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        plat::post_message(h->window, kTtsMsgText, 0, reinterpret_cast<plat::LPARAM>(req));
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(h->bytes_queued.load(), 0u);
        EXPECT_EQ(h->last_consumed.load(), h->last_queued);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_EQ(ReadFile(dir.file("r.wav")).size(), 44u) << "nothing of the dropped text was spoken";
}

TEST_F(EngineTest, SpeakDuringAResetIsSpokenAfterIt) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    TtsResult spoke = 1;
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(dir.file("s.wav")).c_str(), TTS_FORMAT_16BIT), TTS_OK);
        plat::Thread speaker;
        speaker.start("speaker", [&] {
            while (!h->resetting) plat::sleep_ms(1);
            spoke = TextToSpeechSpeak(h, U("abcd").c_str(), TTS_FORCE);
            return 0;
        });
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        speaker.join();
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_EQ(spoke, TTS_OK);
    EXPECT_EQ(ReadFile(dir.file("s.wav")).size(), 44u + 4 * 10 * 71 * 2);
}

TEST_F(EngineTest, OneErrorReportedPerReset) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    const uint32_t error_msg = plat::register_window_message("TtsErrorMessage");
    auto errors = [&] {
        int n = 0;
        for (const Note& note : Notes())
            if (note.message == error_msg && note.code == 5) ++n;
        return n;
    };
    ASSERT_TRUE(RunProgram([&] {
        TtsReportError(h, 5, 1);
        TtsReportError(h, 5, 2);
        EXPECT_EQ(errors(), 1);
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        TtsReportError(h, 5, 3);
        EXPECT_EQ(errors(), 2);
    }));
    Stop(h);
}
