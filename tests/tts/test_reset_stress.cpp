// The engine's reset protocol under load (tts/engine.cpp and the tasks): resets from two
// threads against speech with index marks and tones from a third, on the simulated wave
// device in virtual time. Speech queued before a reset began never reports a mark once that
// reset has returned, every call succeeds, nothing plays after the last reset, and the engine
// speaks whole afterwards. Debug and sanitizer builds check the protocol's invariants at the
// head of every task's loop meanwhile. The rounds are counted; TTS_STRESS_ROUNDS raises them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/audio.h"
#include "platform/window.h"
#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::DeviceRoot;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::U;
using tts_test::WriteFile;

namespace {

constexpr int kStressMaxRounds = 2000;
constexpr int kStressFinalMark = 30000;

// Reset calls are numbered as they begin; the highest number of those that have returned.
std::atomic<int> g_stress_resets_called{0};
std::atomic<int> g_stress_resets_returned{0};
// For the mark of each round: the number of reset calls begun when its Speak had returned
// (-1 not spoken), and the highest returned reset number when the mark arrived (-1 never).
std::array<std::atomic<int>, kStressMaxRounds + 1> g_stress_spoken_after;
std::array<std::atomic<int>, kStressMaxRounds + 1> g_stress_arrived_after;
std::atomic<int> g_stress_marks{0};
std::atomic<bool> g_stress_final_mark{false};

void stress_note_mark(int32_t code, intptr_t detail, uintptr_t, uint32_t) {
    if (code != TTS_NOTIFY_INDEX) return;
    if (detail == kStressFinalMark) g_stress_final_mark = true;
    if (detail < 1 || detail > kStressMaxRounds) return;
    g_stress_arrived_after[static_cast<size_t>(detail)] = g_stress_resets_returned.load();
    ++g_stress_marks;
}

TtsResult stress_counted_reset(TtsHandle* h) {
    const int number = ++g_stress_resets_called;
    const TtsResult r = TextToSpeechReset(h, 0);
    for (int seen = g_stress_resets_returned.load(); seen < number && !g_stress_resets_returned.compare_exchange_weak(seen, number);) {
    }
    return r;
}

int stress_rounds() {
    const char* env = std::getenv("TTS_STRESS_ROUNDS");
    const int n = env ? std::atoi(env) : 40;
    return n < 1 ? 1 : n > kStressMaxRounds ? kStressMaxRounds : n;
}

class ResetStressTest : public tts_test::SimulatedAudioTest {
protected:
    void SetUp() override {
        SimulatedAudioTest::SetUp();
        g_stress_resets_called = 0;
        g_stress_resets_returned = 0;
        for (auto& a : g_stress_spoken_after) a = -1;
        for (auto& a : g_stress_arrived_after) a = -1;
        g_stress_marks = 0;
        g_stress_final_mark = false;
    }
};

}  // namespace

TEST_F(ResetStressTest, ResetsAgainstSpeechTonesAndMarks) {
    const int n = stress_rounds();
    int speak_failures = 0, sync_failures = 0, reset_failures = 0, other_reset_failures = 0;
    size_t played_after_last_reset = 0, played_later = 0;
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartupEx(&h, -1, TTS_OPT_CALLBACK, stress_note_mark, 0), TTS_OK);
        // The speaker: an utterance with a mark, a tone and a dial each round, a sync now and
        // then, and short pauses of virtual time in between.
        plat::Thread speaker;
        ASSERT_TRUE(speaker.start("stress speaker", [&] {
            for (int i = 1; i <= n; ++i) {
                const std::string text = "ab [:index mark " + std::to_string(i) + "] cd [:tone 700 " +
                                         std::to_string(20 + i % 4 * 10) + "]" + (i % 5 == 0 ? "[:dial 1]" : "");
                if (TextToSpeechSpeak(h, tts_test::L(text).c_str(), TTS_FORCE) != TTS_OK) ++speak_failures;
                g_stress_spoken_after[static_cast<size_t>(i)] = g_stress_resets_called.load();
                if (i % 7 == 0 && TextToSpeechSync(h) != TTS_OK) ++sync_failures;
                plat::sleep_ms(i * 37 % 500);
            }
            return 0;
        }));
        // A second thread resets now and then, so that resets also meet each other.
        plat::Thread other;
        ASSERT_TRUE(other.start("stress resetter", [&] {
            for (int i = 1; i <= n / 4; ++i) {
                plat::sleep_ms(i * 397 % 1300 + 200);
                    if (stress_counted_reset(h) != TTS_OK) ++other_reset_failures;
            }
            return 0;
        }));
        // This thread resets at uneven times: mostly soon, now and then after a mark could play.
        for (int i = 1; i <= n; ++i) {
            plat::sleep_ms(i % 4 == 0 ? 1200 : i * 29 % 60);
            if (stress_counted_reset(h) != TTS_OK) ++reset_failures;
        }
        speaker.join();
        other.join();
        if (stress_counted_reset(h) != TTS_OK) ++reset_failures;
        played_after_last_reset = PlayedBytes();
        plat::sleep_ms(3000);
        played_later = PlayedBytes();
        // The engine is whole: an utterance after the storm is spoken with its mark.
        const std::string last = "ab [:index mark " + std::to_string(kStressFinalMark) + "] cd";
        EXPECT_EQ(TextToSpeechSpeak(h, tts_test::L(last).c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        plat::sleep_ms(50);
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
    }, 600000));
    EXPECT_EQ(speak_failures, 0);
    EXPECT_EQ(sync_failures, 0);
    EXPECT_EQ(reset_failures, 0);
    EXPECT_EQ(other_reset_failures, 0);
    EXPECT_EQ(played_later, played_after_last_reset) << "nothing plays after the last reset";
    EXPECT_TRUE(g_stress_final_mark.load());
    for (int i = 1; i <= n; ++i) {
        const int arrived = g_stress_arrived_after[static_cast<size_t>(i)];
        if (arrived < 0) continue;
        // A reset begun after the Speak returned drops the mark: it must not arrive once such
        // a reset has returned.
        EXPECT_LE(arrived, g_stress_spoken_after[static_cast<size_t>(i)].load()) << "mark " << i;
    }
    RecordProperty("marks", g_stress_marks.load());
}
