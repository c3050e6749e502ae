// Memory-buffer output (tts/output.cpp): samples go into buffers the client lends, in the
// chosen format; full buffers and the end of each clause hand them back ("TtsBufferMessage");
// marks and phoneme changes are recorded in the buffer; resets give back every buffer held.
#include <gtest/gtest.h>

#include <mutex>

#include "tts/dict.h"
#include "tts/frames.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DeviceRoot;
using tts_test::DictionaryBytes;
using tts_test::RunProgram;
using tts_test::L;
using tts_test::LetterFrames;
using tts_test::U;
using tts_test::WriteFile;

namespace {

// What a buffer held when it was handed back.
struct Returned {
    TtsMemoryBuffer* buffer;
    std::vector<uint8_t> data;
    std::vector<uint32_t> phonemes, marks;
};

std::mutex g_memory_mutex;
std::vector<Returned> g_returned;
std::vector<std::pair<uint32_t, intptr_t>> g_other;   // other notifications: message, detail

void on_notify(int32_t, intptr_t detail, uintptr_t, uint32_t message) {
    std::lock_guard lk(g_memory_mutex);
    if (message != plat::register_window_message("TtsBufferMessage")) {
        g_other.push_back({message, detail});
        return;
    }
    auto* b = reinterpret_cast<TtsMemoryBuffer*>(detail);
    Returned r{b, std::vector<uint8_t>(b->data, b->data + b->data_length), {}, {}};
    if (b->phonemes) r.phonemes.assign(b->phonemes, b->phonemes + 4 * b->phonemes_used);
    if (b->marks) r.marks.assign(b->marks, b->marks + 3 * b->marks_used);
    g_returned.push_back(std::move(r));
}

// A buffer the test lends, with its storage.
struct Lent {
    std::vector<uint8_t> data;
    std::vector<uint32_t> phonemes, marks;
    TtsMemoryBuffer b;
    Lent(uint32_t bytes, uint32_t phoneme_entries = 0, uint32_t mark_entries = 0)
        : data(bytes), phonemes(4 * phoneme_entries), marks(3 * mark_entries) {
        b.data = data.data();
        b.data_capacity = bytes;
        b.phonemes = phoneme_entries ? phonemes.data() : nullptr;
        b.phoneme_capacity = phoneme_entries;
        b.marks = mark_entries ? marks.data() : nullptr;
        b.mark_capacity = mark_entries;
        b.data_length = 12345;   // the engine clears the counts when it takes the buffer
    }
};

class MemoryTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    TtsHandle* h = nullptr;
    void SetUp() override {
        WriteFile(dir.file("main.dic"), DictionaryBytes({{1, "a", "a"}}));
        DictionarySetPaths("\\main.dic", "");
        {
            std::lock_guard lk(g_memory_mutex);
            g_returned.clear();
            g_other.clear();
        }
        Start();
    }
    void TearDown() override {
        Stop();
        DictionaryClearPaths();
    }
    void Start() {
        TtsResult r = TTS_ERROR;
        ASSERT_TRUE(RunProgram([&] { r = TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO | TTS_OPT_CALLBACK, on_notify, 0); }));
        ASSERT_EQ(r, TTS_OK);
    }
    void Stop() {
        if (!h) return;
        TtsResult r = TTS_ERROR;
        EXPECT_TRUE(RunProgram([&] { r = TextToSpeechShutdown(h); }));
        EXPECT_EQ(r, TTS_OK);
        h = nullptr;
    }
    static std::vector<Returned> ReturnedBuffers() {
        std::lock_guard lk(g_memory_mutex);
        return g_returned;
    }
    void Feed(const FrameScript& script) {
        PipeWrite(h->kernel->ph_to_vtm, script.words.data(), static_cast<uint32_t>(script.words.size()));
    }
};

FrameScript Script(const std::string& text) {
    FrameScript s;
    std::string error;
    EXPECT_TRUE(ParseFrameScript(text, s, error)) << error;
    return s;
}

}  // namespace

// Each format fills the lent buffers in turn with the synthesiser's samples; a full buffer
// goes back at once, the last one at the end of the clause. A 16-bit buffer of odd
// capacity holds one byte less.
TEST_F(MemoryTest, FramesFillTheLentBuffersInEachFormat) {
    struct Case {
        uint32_t format;
        const char* rate;
        uint32_t bytes_per_sample;
        uint32_t capacity;
    };
    const Case cases[] = {
        {TTS_FORMAT_16BIT, "11025", 2, 1001},
        {TTS_FORMAT_8BIT, "11025", 1, 1001},
        {TTS_FORMAT_MULAW, "8000", 1, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        {
            std::lock_guard lk(g_memory_mutex);
            g_returned.clear();
        }
        // A new instance: its synthesiser starts from the state the script's expected
        // samples start from (the noise and the glottal period carry across voices).
        Stop();
        Start();
        ASSERT_NE(h, nullptr);
        const FrameScript script =
            Script(std::string("rate ") + c.rate + "\nvoice paul\nframe 30 f0=120 av=60 f1=700 f2=1200 f3=2600\n");
        const std::vector<int16_t> samples = SynthesiseFrameScript(script);
        const uint32_t total = static_cast<uint32_t>(samples.size()) * c.bytes_per_sample;
        const uint32_t usable = c.capacity - c.capacity % c.bytes_per_sample;
        const uint32_t needed = (total + usable - 1) / usable;
        std::vector<std::unique_ptr<Lent>> lent;
        ASSERT_TRUE(RunProgram([&] {
            ASSERT_EQ(TextToSpeechOpenInMemory(h, c.format), TTS_OK);
            EXPECT_EQ(h->output_mode.load(), TTS_MODE_MEMORY);
            // One spare buffer, so that the engine never runs short and drops samples.
            for (uint32_t i = 0; i < needed + 1; ++i) {
                lent.push_back(std::make_unique<Lent>(c.capacity));
                EXPECT_EQ(TextToSpeechAddBuffer(h, &lent.back()->b), TTS_OK);
            }
            Feed(script);
            EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
            EXPECT_EQ(TextToSpeechCloseInMemory(h), TTS_OK);
        }));
        EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE);
        const auto back = ReturnedBuffers();
        ASSERT_EQ(back.size(), needed);
        std::vector<uint8_t> got;
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].buffer, &lent[i]->b) << "handed back in the order lent";
            if (i + 1 < back.size()) {
                EXPECT_EQ(back[i].data.size(), usable) << "full";
            }
            got.insert(got.end(), back[i].data.begin(), back[i].data.end());
        }
        ASSERT_EQ(got.size(), total);
        for (size_t i = 0; i < samples.size(); ++i) {
            const int16_t s = samples[i];
            switch (c.format) {
            case TTS_FORMAT_16BIT:
                ASSERT_EQ(static_cast<int16_t>(got[2 * i] | got[2 * i + 1] << 8), s) << i;
                break;
            case TTS_FORMAT_8BIT: ASSERT_EQ(got[i], static_cast<uint8_t>(((s >> 8) & 0xFF) ^ 0x80)) << i; break;
            default: ASSERT_EQ(got[i], MuLawEncode(s)) << i; break;
            }
        }
    }
}

// Phoneme changes and index marks are written into the buffer's arrays at the sample where
// they stand, and are not reported otherwise; a full mark array sends the buffer back.
TEST_F(MemoryTest, MarksAndPhonemesAreRecordedInTheBuffer) {
    const FrameScript script = Script(
        "voice paul\nframe 10 ph=5 dur=10 av=50\nmark 7 9\nframe 10 ph=6 dur=10\nmark 8\nframe 5 ph=7 dur=5\n");
    Lent first(100000, 8, 2), second(100000, 8, 2);
    ASSERT_TRUE(RunProgram([&] {
        ASSERT_EQ(TextToSpeechOpenInMemory(h, TTS_FORMAT_16BIT), TTS_OK);
        TextToSpeechAddBuffer(h, &first.b);
        TextToSpeechAddBuffer(h, &second.b);
        Feed(script);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechCloseInMemory(h), TTS_OK);
    }));
    const auto back = ReturnedBuffers();
    ASSERT_EQ(back.size(), 2u);
    // The second mark fills the array of two: the first buffer goes back there.
    EXPECT_EQ(back[0].buffer, &first.b);
    EXPECT_EQ(back[0].data.size(), 20u * 71 * 2);
    EXPECT_EQ(back[0].phonemes, (std::vector<uint32_t>{5, 0, 10, 0, 6, 710, 10, 0}));
    EXPECT_EQ(back[0].marks, (std::vector<uint32_t>{7, 710, 0, 8, 1420, 0}));
    EXPECT_EQ(back[1].buffer, &second.b);
    EXPECT_EQ(back[1].data.size(), 5u * 71 * 2);
    EXPECT_EQ(back[1].phonemes, (std::vector<uint32_t>{7, 1420, 5, 0}));
    EXPECT_TRUE(back[1].marks.empty());
    std::lock_guard lk(g_memory_mutex);
    for (const auto& [message, detail] : g_other)
        EXPECT_NE(message, plat::register_window_message("TtsIndexMessage")) << "marks stay in the buffer";
}

// Text spoken in memory mode ends its clause with a flush that hands back the partly
// filled buffer; a reset then hands back every buffer still lent, emptied, and a full
// reset leaves memory mode.
TEST_F(MemoryTest, ResetsGiveBackEveryBuffer) {
    Lent a(100000), b(100000), c(100000);
    TtsMemoryBuffer* held = reinterpret_cast<TtsMemoryBuffer*>(1);
    ASSERT_TRUE(RunProgram([&] {
        ASSERT_EQ(TextToSpeechOpenInMemory(h, TTS_FORMAT_16BIT), TTS_OK);
        for (Lent* l : {&a, &b, &c}) TextToSpeechAddBuffer(h, &l->b);
        EXPECT_EQ(TextToSpeechSpeak(h, L("abc").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        EXPECT_EQ(TextToSpeechReturnBuffer(h, &held), TTS_OK);
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        EXPECT_EQ(h->output_mode.load(), TTS_MODE_MEMORY);
        EXPECT_EQ(TextToSpeechReset(h, 1), TTS_OK);
    }));
    EXPECT_EQ(held, nullptr) << "nothing is being filled after the clause ended";
    EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE);
    const auto back = ReturnedBuffers();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].buffer, &a.b);
    EXPECT_EQ(back[0].data.size(), LetterFrames({3}) * 71 * 2) << "ten frames per letter and the pauses";
    EXPECT_EQ(back[1].buffer, &b.b);
    EXPECT_EQ(back[2].buffer, &c.b);
    EXPECT_EQ(b.b.data_length, 0u);
    EXPECT_EQ(c.b.data_length, 0u);
}

TEST_F(MemoryTest, OperationsOutsideMemoryModeAndWrongFormats) {
    Lent a(100);
    ASSERT_TRUE(RunProgram([&] {
        TtsMemoryBuffer* held = nullptr;
        EXPECT_EQ(TextToSpeechAddBuffer(h, &a.b), TTS_ERROR);
        EXPECT_EQ(TextToSpeechReturnBuffer(h, &held), TTS_ERROR);
        EXPECT_EQ(TextToSpeechCloseInMemory(h), TTS_ERROR);
        EXPECT_EQ(TextToSpeechOpenInMemory(h, 2), TTS_INVALID_PARAM);
        EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE);
        ASSERT_EQ(TextToSpeechOpenInMemory(h, TTS_FORMAT_8BIT), TTS_OK);
        EXPECT_EQ(TextToSpeechOpenInMemory(h, TTS_FORMAT_8BIT), TTS_ERROR) << "already open";
        EXPECT_EQ(TextToSpeechOpenWaveOutFile(h, U("\\w.wav").c_str(), TTS_FORMAT_16BIT), TTS_ALREADY_OPEN);
        EXPECT_EQ(TextToSpeechOpenLogFile(h, U("\\log.txt").c_str(), 1), TTS_ERROR);
        EXPECT_EQ(TextToSpeechCloseInMemory(h), TTS_OK);
    }));
    EXPECT_EQ(TextToSpeechAddBuffer(nullptr, &a.b), TTS_INVALID_HANDLE);
}
