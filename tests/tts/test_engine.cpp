// The engine's interface and instance life cycle (tts/engine.cpp, tts/output.cpp), without an
// audio device: start-up and its failures, shared dictionaries, wave-file output and its marks,
// parameter checks.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>

#include <fstream>

#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/trace.h"

#include "tts/dict.h"
#include "tts/frames.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::DeviceRoot;
using tts_test::L;
using tts_test::LetterFrames;
using tts_test::U;
using tts_test::WriteFile;

namespace {

struct Note {
    int32_t code;
    intptr_t detail;
    uint32_t message;
};
std::mutex g_notes_mutex;
std::vector<Note> g_notes;

// While set, each index mark makes the engine capture the name "ab", as the letter-to-sound
// task does for each phoneme while text is spoken to text.
std::atomic<TtsHandle*> g_capture_on_mark{nullptr};

void record(int32_t code, intptr_t detail, uintptr_t, uint32_t message) {
    if (TtsHandle* h = g_capture_on_mark.load(); h && message == plat::register_window_message("TtsIndexMessage"))
        TtsCapturePhonemeName(h, "ab");
    std::lock_guard lk(g_notes_mutex);
    g_notes.push_back({code, detail, message});
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
    return uint32_t{b[off]} | uint32_t{b[off + 1]} << 8 | uint32_t{b[off + 2]} << 16 | uint32_t{b[off + 3]} << 24;
}

class EngineTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    void SetUp() override {
        WriteFile(dir.file("main.dic"), DictionaryBytes({{1, "hello", "hxlow"}}));
        DictionarySetPaths("\\main.dic", "\\user.dic");
        std::lock_guard lk(g_notes_mutex);
        g_notes.clear();
    }
    void TearDown() override { DictionaryClearPaths(); }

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
        missing = TextToSpeechLoadUserDictionary(h, "\\nothing.dic");
        first = TextToSpeechLoadUserDictionary(h, "\\mine.dic");
        second = TextToSpeechLoadUserDictionary(h, "\\mine.dic");
    }));
    EXPECT_EQ(missing, TTS_INVALID_PARAM);
    EXPECT_EQ(first, TTS_OK);
    EXPECT_EQ(second, TTS_ERROR);
    Stop(h);
}

// The user-dictionary operations of an instance work on the user dictionary it loaded: they
// check the handle and the entry texts, and what they save loads again.
TEST_F(EngineTest, UserDictionaryOperations) {
    WriteFile(dir.file("user.dic"), DictionaryBytes({{1, "moose", "mus"}}));
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TextToSpeechUserDictCount(h), 1) << "loaded at start-up";

    const std::string longest(kTtsUserEntryMax, 'w'), too_long(kTtsUserEntryMax + 1, 'w');
    const struct {
        const char* what;
        const char* spelling;
        const char* pronunciation;
        TtsResult result;
    } adds[] = {
        {"new", "apple", "aepxl", TTS_OK},
        {"already there", "moose", "moz", TTS_ERROR},
        {"longest spelling", longest.c_str(), "w", TTS_OK},
        {"spelling too long", too_long.c_str(), "w", TTS_INVALID_PARAM},
        {"pronunciation too long", "word", too_long.c_str(), TTS_INVALID_PARAM},
        {"empty spelling", "", "x", TTS_INVALID_PARAM},
        {"empty pronunciation", "word", "", TTS_INVALID_PARAM},
        {"no spelling", nullptr, "x", TTS_INVALID_PARAM},
        {"no pronunciation", "word", nullptr, TTS_INVALID_PARAM},
    };
    for (const auto& a : adds) EXPECT_EQ(TextToSpeechUserDictAdd(h, 4, a.spelling, a.pronunciation), a.result) << a.what;
    EXPECT_EQ(TextToSpeechUserDictCount(h), 3);
    EXPECT_EQ(TextToSpeechUserDictFind(h, "moose"), 1);
    EXPECT_EQ(TextToSpeechUserDictFind(h, "MOOSE"), -1);
    EXPECT_EQ(TextToSpeechUserDictFind(h, nullptr), -1);
    EXPECT_EQ(TextToSpeechUserDictReplace(h, "moose", "muus"), TTS_OK);
    EXPECT_EQ(TextToSpeechUserDictReplace(h, "goose", "gus"), TTS_ERROR);
    EXPECT_EQ(TextToSpeechUserDictReplace(h, "moose", too_long.c_str()), TTS_INVALID_PARAM);
    EXPECT_EQ(TextToSpeechUserDictDelete(h, longest.c_str()), TTS_OK);
    EXPECT_EQ(TextToSpeechUserDictDelete(h, longest.c_str()), TTS_ERROR);
    EXPECT_EQ(TextToSpeechUserDictDelete(h, too_long.c_str()), TTS_INVALID_PARAM);

    // Queries: the size of the dictionary as a file, and a copy of it.
    const std::vector<uint8_t> file = DictionaryBytes({{4, "apple", "aepxl"}, {1, "moose", "muus"}});
    const auto size = static_cast<int32_t>(file.size());
    std::vector<uint8_t> copy(file.size() + 4, 0xEE);
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 1, nullptr, 0), size);
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 2, copy.data(), static_cast<uint32_t>(file.size() - 1)), -size);
    EXPECT_EQ(copy[0], 0xEE) << "nothing copied into a buffer too small";
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 2, copy.data(), static_cast<uint32_t>(copy.size())), size);
    copy.resize(file.size());
    EXPECT_EQ(copy, file) << "the replaced moose lies after apple in the entry data too";
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 3, copy.data(), 1000), -1);

    EXPECT_EQ(TextToSpeechUserDictSave(h, "\\saved.dic"), TTS_OK);
    EXPECT_EQ(TextToSpeechUserDictSave(h, "\\no folder\\saved.dic"), TTS_ERROR);
    EXPECT_EQ(TextToSpeechUnloadUserDictionary(h), TTS_OK);
    EXPECT_EQ(TextToSpeechUserDictCount(h), 0);
    EXPECT_EQ(TextToSpeechUserDictSave(h, "\\empty.dic"), TTS_ERROR) << "no user dictionary";
    TtsResult loaded = 1;
    ASSERT_TRUE(RunProgram([&] { loaded = TextToSpeechLoadUserDictionary(h, "\\saved.dic"); }));
    EXPECT_EQ(loaded, TTS_OK);
    EXPECT_EQ(TextToSpeechUserDictCount(h), 2);
    EXPECT_EQ(TextToSpeechUserDictFind(h, "apple"), 0);
    Stop(h);

    EXPECT_EQ(TextToSpeechUserDictAdd(nullptr, 0, "a", "a"), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechUserDictDelete(nullptr, "a"), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechUserDictReplace(nullptr, "a", "a"), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechUserDictSave(nullptr, "\\a.dic"), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechUserDictFind(nullptr, "a"), -1);
    EXPECT_EQ(TextToSpeechUserDictCount(nullptr), -1);
    EXPECT_EQ(TextToSpeechUserDictQuery(nullptr, 1, nullptr, 0), -1);
}

// The speaker parameters: the current definition starts as the voice's built-in one for the
// sample rate, values set become the voice set-up the synthesiser receives, and selecting a
// voice (or a change of rate) brings a built-in definition back.
TEST_F(EngineTest, SpeakerParameters) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    std::unique_ptr<TtsSpeakerParams> p;
    ASSERT_EQ(TextToSpeechGetSpeakerParams(h, &p), TTS_OK);
    ASSERT_NE(p, nullptr);
    // Spot values: (parameter, low, high, paul's value at 11025 Hz).
    const struct {
        int index;
        int16_t low, high, paul;
    } params[] = {{0, 0, 1, 1},          {3, 50, 350, 122},       {9, 65, 145, 100},   {10, 2000, 4650, 3300},
                  {11, 100, 6000, 260},  {16, 0, 86, 67},         {24, 0, 86, 81},     {29, 2, 100, 18},
                  {30, 1, 100, 32},      {32, -32768, 32767, -1}};
    for (const auto& c : params) {
        EXPECT_EQ(p->low[c.index], c.low) << c.index;
        EXPECT_EQ(p->high[c.index], c.high) << c.index;
        EXPECT_EQ(p->current[c.index], c.paul) << c.index;
        EXPECT_EQ(p->defaults[c.index], c.paul) << c.index;
    }

    int16_t values[33];
    std::copy(p->current, p->current + 33, values);
    values[9] = 150;   // hs: the formant scale becomes (200 - 150) * 41
    EXPECT_EQ(TextToSpeechSetSpeakerParams(h, values), TTS_OK);
    int16_t scale_after_set = 0, scale_after_voice = 0, gf_at_8000 = 0;
    std::unique_ptr<TtsSpeakerParams> after_set, after_voice, at_8000;
    ASSERT_TRUE(RunProgram([&] {
        TextToSpeechSpeak(h, L("a").c_str(), TTS_FORCE);
        TextToSpeechSync(h);
        scale_after_set = h->vtm_state.load()->formant_scale;
        TextToSpeechGetSpeakerParams(h, &after_set);
        TextToSpeechSetSpeaker(h, 1);
        TextToSpeechSpeak(h, L("a").c_str(), TTS_FORCE);
        TextToSpeechSync(h);
        scale_after_voice = h->vtm_state.load()->formant_scale;
        TextToSpeechGetSpeakerParams(h, &after_voice);
        TextToSpeechOpenWaveOutFile(h, U("\\m.wav").c_str(), TTS_FORMAT_MULAW);
        TextToSpeechSpeak(h, L("a").c_str(), TTS_FORCE);
        TextToSpeechSync(h);
        TextToSpeechGetSpeakerParams(h, &at_8000);
        gf_at_8000 = at_8000 ? at_8000->current[16] : 0;
        TextToSpeechCloseWaveOutFile(h);
    }));
    EXPECT_EQ(scale_after_set, 50 * 41);
    ASSERT_NE(after_set, nullptr);
    EXPECT_EQ(after_set->current[9], 150);
    EXPECT_EQ(after_set->defaults[9], 100);
    EXPECT_EQ(scale_after_voice, (200 - 100) * 41) << "betty's hs";
    ASSERT_NE(after_voice, nullptr);
    EXPECT_EQ(after_voice->current[4], 240) << "betty's pr";
    EXPECT_EQ(after_voice->defaults[4], 240);
    ASSERT_NE(at_8000, nullptr);
    EXPECT_EQ(at_8000->current[4], 140) << "betty's pr at 8000 Hz";
    EXPECT_EQ(at_8000->defaults[10], 4250) << "betty's f4 at 8000 Hz";
    EXPECT_EQ(gf_at_8000, 73);

    EXPECT_EQ(TextToSpeechGetSpeakerParams(h, nullptr), TTS_INVALID_PARAM);
    EXPECT_EQ(TextToSpeechSetSpeakerParams(h, nullptr), TTS_INVALID_PARAM);
    Stop(h);
    EXPECT_EQ(TextToSpeechGetSpeakerParams(nullptr, &p), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechSetSpeakerParams(nullptr, values), TTS_INVALID_HANDLE);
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
        EXPECT_EQ(TextToSpeechOpenLogFile(h, U("\\log.txt").c_str(), 4), TTS_INVALID_PARAM);
        EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE);
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\x.wav").c_str(), 2), TTS_INVALID_PARAM);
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
        open = TextToSpeechOpenWaveOutFile(h, U("\\out.wav").c_str(), TTS_FORMAT_16BIT);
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
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\m.wav").c_str(), TTS_FORMAT_MULAW), TTS_OK);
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
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\t.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, L("abc [:index mark 3] de [:index mark 4]").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    const auto bytes = ReadFile(dir.file("t.wav"));
    EXPECT_EQ(bytes.size(), 44u + LetterFrames({5}) * 71 * 2) << "ten frames per letter and the pauses";
    const uint32_t index_msg = plat::register_window_message("TtsIndexMessage");
    std::vector<intptr_t> marks;
    for (const Note& n : Notes())
        if (n.message == index_msg) marks.push_back(n.detail);
    EXPECT_EQ(marks, (std::vector<intptr_t>{3, 4}));
}

// The flushing waits end when what they wait for has happened, not at the end of their
// 30 and 50 ms steps: a short text is spoken to a wave file and synced within less program
// time than one step, with the same samples.
TEST_F(EngineTest, SyncEndsAsSoonAsThePipesAreIdle) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    plat::Millis took = -1;
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\t.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
        const plat::Millis start = plat::now_ms();
        EXPECT_EQ(TextToSpeechSpeak(h, L("abc").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        took = plat::now_ms() - start;
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_GE(took, 0);
    EXPECT_LT(took, 30);
    EXPECT_EQ(ReadFile(dir.file("t.wav")).size(), 44u + LetterFrames({3}) * 71 * 2);
}

// A wave file closed before anything was spoken into it is a complete file of no samples:
// its sizes say 36 and 0, and the format fields are those of its code.
TEST_F(EngineTest, WaveFileWithoutSamplesHasACompleteHeader) {
    struct Case {
        uint32_t format;
        uint16_t tag, block, bits;
        uint32_t rate, bytes_per_second;
    };
    const Case cases[] = {
        {TTS_FORMAT_8BIT, 1, 1, 8, 11025, 11025},
        {TTS_FORMAT_16BIT, 1, 2, 16, 11025, 22050},
        {TTS_FORMAT_MULAW, 7, 1, 8, 8000, 8000},
    };
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    for (const Case& c : cases) {
        TtsResult open = 1, close = 1;
        ASSERT_TRUE(RunProgram([&] {
            open = TextToSpeechOpenWaveOutFile(h, U("\\empty.wav").c_str(), c.format);
            close = TextToSpeechCloseWaveOutFile(h);
        }));
        EXPECT_EQ(open, TTS_OK) << c.format;
        EXPECT_EQ(close, TTS_OK) << c.format;
        const auto b = ReadFile(dir.file("empty.wav"));
        ASSERT_EQ(b.size(), 44u) << c.format;
        auto get16 = [&](size_t off) { return static_cast<uint16_t>(b[off] | b[off + 1] << 8); };
        EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
        EXPECT_EQ(Get32(b, 4), 36u) << c.format;
        EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Get32(b, 16), 16u);
        EXPECT_EQ(get16(20), c.tag) << c.format;
        EXPECT_EQ(get16(22), 1u) << c.format;
        EXPECT_EQ(Get32(b, 24), c.rate) << c.format;
        EXPECT_EQ(Get32(b, 28), c.bytes_per_second) << c.format;
        EXPECT_EQ(get16(32), c.block) << c.format;
        EXPECT_EQ(get16(34), c.bits) << c.format;
        EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
        EXPECT_EQ(Get32(b, 40), 0u) << c.format;
    }
    Stop(h);
}

// A text longer than the 16384 units the conversion takes is refused with the engine's
// message box and queues nothing; one of exactly 16384 units is spoken.
TEST_F(EngineTest, OverLongTextIsRefusedWithAMessageBox) {
    test_support::TempFolder traces("tts-trace");
    const std::string trace_path = traces.path() / "trace.txt";
    ASSERT_TRUE(plat::trace_open(trace_path));
    plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    // Blanks: letters would each become frames of speech, blanks become nothing.
    const std::u16string fits(16384, u' '), too_long(16385, u' ');
    TtsResult refused = 0, bad_handle = 0, spoken = 1;
    uint32_t before = 0, after_refusal = 0, after_speaking = 0;
    ASSERT_TRUE(RunProgram([&] {
        before = h->last_queued;
        refused = TextToSpeechSpeak(h, too_long.c_str(), 0);
        after_refusal = h->last_queued;
        bad_handle = TextToSpeechSpeak(nullptr, too_long.c_str(), 0);
        spoken = TextToSpeechSpeak(h, fits.c_str(), 0);
        after_speaking = h->last_queued;
    }));
    Stop(h);
    plat::trace_close();
    EXPECT_EQ(refused, TTS_INVALID_PARAM);
    EXPECT_EQ(after_refusal, before) << "nothing queued";
    EXPECT_EQ(bad_handle, TTS_INVALID_HANDLE);
    EXPECT_EQ(spoken, TTS_OK);
    EXPECT_EQ(after_speaking, before + 1);
    std::ifstream in(trace_path);
    int boxes = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("msgbox ", 0) == 0) {
            ++boxes;
            EXPECT_EQ(line, "msgbox \"Speech Engine Error\" \"Wide to Ascii string conversion failed!\" answer 1");
        }
    EXPECT_EQ(boxes, 2) << "one box for each refused text, whatever the handle";
}

TEST_F(EngineTest, TextCutAtAUnitWithZeroLowByte) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        std::u16string text = U("[:phoneme on][aa<64>aa<64>]");
        text += char16_t(0x0100);
        text += U("[aa<64>aa<64>aa<64>]");
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\c.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, text.c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_EQ(ReadFile(dir.file("c.wav")).size(), 44u + LetterFrames({2}) * 71 * 2);
}

// A request queued before a reset is dropped, even when the window handles it after the
// reset; it still counts as consumed.
TEST_F(EngineTest, ResetDropsTextQueuedBeforeIt) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\r.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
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
        EXPECT_EQ(h->last_consumed.load(), h->last_queued.load());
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
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\s.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
        // The reset is marked as running (on a thread that is none of the program's) before
        // the speaker starts, and the virtual clock moves only once the speaker waits in
        // Speak: so the text is given during the reset whatever the threads' timing. The
        // reset ends the mark when it ends.
        h->kernel->reset.begin(0xFFFFFFFFu);
        plat::Thread speaker;
        speaker.start("speaker", [&] {
            spoke = TextToSpeechSpeak(h, L("abcd").c_str(), TTS_FORCE);
            return 0;
        });
        plat::sleep_ms(100);
        EXPECT_EQ(spoke, 1) << "Speak waits while the reset runs";
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        speaker.join();
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
    }));
    Stop(h);
    EXPECT_EQ(spoke, TTS_OK);
    EXPECT_EQ(ReadFile(dir.file("s.wav")).size(), 44u + LetterFrames({4}) * 71 * 2);
}

// Closing the log file syncs with the speech still going to it: the tasks write that text
// into the log while the close waits for them, and the close ends with all of it there.
TEST_F(EngineTest, LogFileClosesWithItsTextStillBeingSpoken) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    TtsResult closed = TTS_ERROR;
    ASSERT_TRUE(RunProgram([&] {
        EXPECT_EQ(TextToSpeechOpenLogFile(h, U("\\l.txt").c_str(), 0), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, U("[:log text on]hello there").c_str(), TTS_FORCE), TTS_OK);
        closed = TextToSpeechCloseLogFile(h);
        // A log opened while text bound for it is still under way waits for that text too.
        EXPECT_EQ(TextToSpeechSpeak(h, U("and more").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechOpenLogFile(h, U("\\m.txt").c_str(), 0), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseLogFile(h), TTS_OK);
    }, 20000));
    Stop(h);
    EXPECT_EQ(closed, TTS_OK);
    const auto log = ReadFile(dir.file("l.txt"));
    EXPECT_NE(std::string(log.begin(), log.end()).find("hello there"), std::string::npos);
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

// The dictionaries are device files named by the registry, found whatever their case; with
// no value the default names in the device root stand.
TEST_F(EngineTest, StartupLoadsTheDictionariesTheRegistryNames) {
    DictionaryClearPaths();
    std::filesystem::create_directories(dir.path() / "Storage Card" / "Speech");
    WriteFile(dir.file("Storage Card/Speech/MAIN.DIC"), DictionaryBytes({{1, "a", "a"}, {1, "b", "b"}}));
    WriteFile(dir.file("Storage Card/mine.dic"), DictionaryBytes({{1, "c", "c"}}));
    plat::RegKey m, u;
    ASSERT_TRUE(m.create(plat::RegRoot::LocalMachine, "SOFTWARE\\SpeechEngine\\4.60\\US"));
    ASSERT_TRUE(m.set_string("MainDict", "\\storage card\\speech\\main.dic"));
    ASSERT_TRUE(u.create(plat::RegRoot::CurrentUser, "Software\\SpeechEngine\\4.60\\US"));
    ASSERT_TRUE(u.set_string("UserDict", "\\Storage Card\\MINE.DIC"));
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kernel->slots[0].main.count, 2u);
    EXPECT_EQ(h->kernel->slots[0].user.count, 1u);
    Stop(h);

    // Without the values: TTS_US.DIC and USER_US.DIC in the root; the user one may be missing.
    ASSERT_TRUE(m.delete_value("MainDict"));
    ASSERT_TRUE(u.delete_value("UserDict"));
    TtsResult r = TTS_OK;
    EXPECT_EQ(Start(&r), nullptr);
    EXPECT_EQ(r, TTS_INVALID_PARAM) << "no main dictionary";
    WriteFile(dir.file("tts_us.dic"), DictionaryBytes({{1, "d", "d"}}));
    h = Start();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->kernel->slots[0].main.count, 1u);
    EXPECT_EQ(h->kernel->slots[0].user.count, 0u);
    Stop(h);
}

// A wave file that cannot be made, or whose header cannot be written, is refused and the
// output stays as it was.
TEST_F(EngineTest, WaveFileThatCannotBeWrittenIsRefused) {
    WriteFile(dir.file("locked.wav"), {1, 2, 3});
    std::filesystem::permissions(dir.path() / "locked.wav", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_symlink("/dev/full", dir.path() / "full.wav");
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(RunProgram([&] {
        for (const char* path : {"\\no folder\\x.wav", "\\locked.wav", "\\full.wav"}) {
            EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U(path).c_str(), TTS_FORMAT_MULAW), TTS_ERROR) << path;
            EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE) << path;
            EXPECT_EQ(h->kernel->sample_rate.load(), 11025u) << path;
        }
        EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_ERROR) << "none is open";
    }));
    Stop(h);
    EXPECT_EQ(ReadFile(dir.file("locked.wav")), (std::vector<uint8_t>{1, 2, 3}));
}

// Speaking to text captures what the engine writes for the text while it is spoken, at most
// up to 4 bytes before the end of the destination, and closes it with a NUL; flag 2 keeps
// the samples from the output meanwhile.
TEST_F(EngineTest, SpeakToTextCapturesWhileTheTextIsSpoken) {
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    char dest[16];
    uint32_t size = sizeof dest;
    EXPECT_EQ(TextToSpeechSpeakToText(nullptr, dest, &size, U("a").c_str(), 0), TTS_INVALID_HANDLE);
    EXPECT_EQ(TextToSpeechSpeakToText(h, dest, &size, nullptr, 0), TTS_INVALID_PARAM);
    EXPECT_EQ(TextToSpeechSpeakToText(h, dest, nullptr, U("a").c_str(), 0), TTS_INVALID_PARAM);
    EXPECT_EQ(TextToSpeechSpeakToText(h, nullptr, &size, U("a").c_str(), 0), TTS_INVALID_PARAM);
    size = 0;
    EXPECT_EQ(TextToSpeechSpeakToText(h, dest, &size, U("a").c_str(), 0), TTS_INVALID_PARAM) << "no room for the NUL";

    const std::string marks = "a [:index mark 1][:index mark 2][:index mark 3]";
    struct Case {
        uint32_t capacity;
        uint32_t flags;
        const char* captured;
        bool speaks;   // samples flow after the capture (none while flag 2 holds them back)
    };
    const Case cases[] = {
        // The word "a" is written "^ ax"; each mark captures "ab".
        {16, 0, "axababab", true},
        {7, 2, "axab", false},   // the third name would leave fewer than 2 bytes
        {4, 2, "ax", false},
        {3, 0, "", true},
    };
    for (const Case& c : cases) {
        size_t samples = 0;
        std::memset(dest, 'x', sizeof dest);
        size = c.capacity;
        ASSERT_TRUE(RunProgram([&] {
            ASSERT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\t.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
            g_capture_on_mark = h;
            EXPECT_EQ(TextToSpeechSpeakToText(h, dest, &size, U(marks).c_str(), c.flags), TTS_OK);
            // Disarmed: later text is not captured, and samples flow again.
            EXPECT_EQ(TextToSpeechSpeak(h, U("[:index mark 4]").c_str(), TTS_FORCE), TTS_OK);
            EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
            g_capture_on_mark = nullptr;
            samples = h->samples_written;
            EXPECT_EQ(TextToSpeechCloseWaveOutFile(h), TTS_OK);
        }));
        EXPECT_STREQ(dest, c.captured) << c.capacity;
        EXPECT_EQ(size, std::strlen(c.captured) + 1) << c.capacity;
        for (size_t i = std::strlen(c.captured) + 1; i < sizeof dest; ++i)
            EXPECT_EQ(dest[i], 'x') << "nothing written after the NUL";
        EXPECT_EQ(samples > 0, c.speaks) << c.capacity;
    }
    Stop(h);
}

TEST(EngineInfo, LanguageInfoAndList) {
    std::unique_ptr<TtsLanguageInfo> info;
    ASSERT_EQ(TextToSpeechLanguageInfo(&info), 24u);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, 24u);
    EXPECT_EQ(info->languages, 1u);
    EXPECT_EQ(uint32_t{info->version_high} << 16 | info->version_low, TextToSpeechVersion(nullptr));
    EXPECT_STREQ(info->version, "v4.60 R003 NORMAL ");
    EXPECT_STREQ(info->language, "US: American English");
    EXPECT_EQ(info->reserved, 0u);
    EXPECT_EQ(TextToSpeechLanguageInfo(nullptr), 0u);

    std::unique_ptr<TtsLanguageList> list;
    ASSERT_EQ(TextToSpeechLanguageList(&list), 12u);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1u);
    EXPECT_EQ(list->reserved, 0u);
    ASSERT_NE(list->entries, nullptr);
    EXPECT_EQ(std::string(list->entries[0].code, 2), "US");
    EXPECT_EQ(list->entries[0].reserved, 0u);
    EXPECT_STREQ(list->entries[0].name, "American English");
}

// A wave file that can take no more (the volume is full) loses the samples of the failed
// write and reports error 5 once; what was written before stays, and the header tells
// exactly what the file holds.
TEST_F(EngineTest, FailedWaveWritesKeepTheFileConsistent) {
    const uint32_t error_msg = plat::register_window_message("TtsErrorMessage");
    TtsHandle* h = Start();
    ASSERT_NE(h, nullptr);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    const uint32_t first = LetterFrames({10}) * 71 * 2;   // ten letters
    TtsResult close = TTS_OK;
    ASSERT_TRUE(RunProgram([&] {
        ASSERT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\f.wav").c_str(), TTS_FORMAT_16BIT), TTS_OK);
        // Files of this process may now grow to the first utterance and a little more.
        rlimit limit = old_limit;
        limit.rlim_cur = 44 + first + 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_EQ(TextToSpeechSpeak(h, L("abcdefghij").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, L("klmnopqrst").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, L("uvwxyz").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        close = TextToSpeechCloseWaveOutFile(h);
    }));
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    Stop(h);
    EXPECT_EQ(close, TTS_OK) << "the header still fits";
    const auto bytes = ReadFile(dir.file("f.wav"));
    ASSERT_EQ(bytes.size(), 44u + first);
    EXPECT_EQ(Get32(bytes, 40), first);
    EXPECT_EQ(Get32(bytes, 4), first + 36);
    int errors = 0;
    for (const Note& n : Notes())
        if (n.message == error_msg && n.code == 5) ++errors;
    EXPECT_EQ(errors, 1);
}
