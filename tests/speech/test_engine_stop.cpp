// A stop of the built-in engine made under ProgramLock (a tap that stops the scan and its
// prompt, a timer's callback): the engine's reset waits on the program clock, so the stop must
// return at once and leave the reset to the main window's thread; speech handed over after it
// is spoken after the reset, whole, and the cut utterance's marks never act.
#include <atomic>
#include <memory>
#include <string>

#include "frame/globals.h"
#include "app/winmain.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "speech_test_util.h"
#include "tts/tts.h"
#include "tts/tts_test_util.h"

namespace {

using speech_test::SpeechFixture;

constexpr uint32_t kHoldMessage = 0x0401;   // holds the main window's thread until released
std::atomic<plat::Event*> g_hold{nullptr};

plat::LRESULT MainProc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (frame::TtsIndexMessage && message == frame::TtsIndexMessage) speech::SpeechNotify(lParam);
    if (message == kHoldMessage) g_hold.load()->wait(plat::kInfinite);
    if (message == plat::WM_DESTROY) plat::post_quit_message(0);
    return plat::def_window_proc(hwnd, message, wParam, lParam);
}

class EngineStop : public SpeechFixture {
protected:
    void SetUp() override {
        SpeechFixture::SetUp();
        app::RegisterSpeechMessages();
        test_support::WriteFile(root_.file("main.dic"), tts_test::DictionaryBytes({{1, "a", "a"}}));
        tts::DictionarySetPaths("\\main.dic", "\\user.dic");
        plat::audio_set_backend(plat::AudioBackend::Simulated);
        plat::audio_sim_configure({});
        ASSERT_TRUE(plat::audio_set_wav_path(root_.file("played.wav")));
        g_hold = &hold_;

        // The main window on a thread of its own, as the program's UI thread.
        plat::register_class("EngineStopMain", MainProc);
        saved_main_ = frame::hMainWnd;
        window_thread_.start("main window", [this] {
            main_ = plat::create_window("EngineStopMain", "main", 0, 0, 0, 0, 0);
            plat::Msg m;
            while (plat::get_message(&m)) plat::dispatch_message(m);
            return 0;
        });
        ASSERT_TRUE(plat::clock_run_until([this] { return main_.load() != nullptr; }, 1000));
        frame::hMainWnd = main_;

        tts::TtsHandle* h = nullptr;
        ASSERT_TRUE(tts_test::RunProgram([&] { tts::TextToSpeechStartup(main_, &h, -1, 2); }));
        ASSERT_NE(h, nullptr);
        std::lock_guard<plat::RecursiveLock> lock(speech::BuiltinHandleLock());
        speech::BuiltinHandle = h;
    }
    void TearDown() override {
        hold_.set();
        EXPECT_TRUE(tts_test::RunProgram([] { speech::BuiltinShutdown(); }));
        frame::hMainWnd = saved_main_;
        plat::post_message(main_, plat::WM_CLOSE, 0, 0);
        plat::clock_run_until([this] { return !window_thread_.running(); }, 1000);
        window_thread_.join();
        g_hold = nullptr;
        plat::audio_set_wav_path("");
        tts::DictionaryClearPaths();
        SpeechFixture::TearDown();
    }

    size_t PlayedBytes() {
        const auto b = test_support::ReadFile(root_.file("played.wav"));
        return b.size() > 44 ? b.size() - 44 : 0;
    }
    static std::string Words(int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += "the quick brown fox jumps over the lazy dog ";
        return s;
    }
    // Runs fn on a program thread holding ProgramLock, as the touch path or a timer does, and
    // lets every thread come to rest without moving the clock: true when fn has returned. A
    // stop that waits for the engine under the lock would wait for ever for a clock that the
    // driver, waiting for the lock, no longer moves; here it is let finish afterwards.
    bool ReturnsUnderTheLock(std::function<void()> fn) {
        std::atomic<bool> done{false};
        plat::Thread t;
        t.start("under the lock", [&] {
            frame::ProgramLockGuard guard;
            fn();
            done = true;
            return 0;
        });
        EXPECT_TRUE(plat::clock_settle());
        const bool at_once = done.load();
        hold_.set();
        EXPECT_TRUE(plat::clock_run_until([&] { return done.load(); }, 60000));
        t.join();
        return at_once;
    }
    // Moves the clock until the main speech has started (the mark of its first block acted on)
    // and some of it has played.
    void SpeakUntilStarted(const std::string& text) {
        speech::SpeechQueueText(Scratch(text));
        ASSERT_TRUE(plat::clock_run_until([] { return speech::synthState.SpeechState.load() == 1; }, 5000));
        ASSERT_TRUE(plat::clock_run_until([this] { return PlayedBytes() > 0; }, 5000));
    }

    plat::Event hold_{true, false};
    plat::Thread window_thread_;
    std::atomic<plat::HWND> main_{nullptr};
    plat::HWND saved_main_ = nullptr;
};

TEST_F(EngineStop, AStopUnderTheProgramLockReturnsAndTheMainWindowResetsTheEngine) {
    SpeakUntilStarted(Words(6));
    Lines();
    EXPECT_TRUE(ReturnsUnderTheLock([] { speech::SpeechStop(); })) << "the stop waited for the engine";
    const size_t at_stop = PlayedBytes();
    ASSERT_TRUE(plat::clock_advance(3000));
    const size_t later = PlayedBytes();
    ASSERT_TRUE(plat::clock_advance(3000));
    EXPECT_EQ(Lines({"speech stop", "speech engine reset"}), "speech stop\nspeech engine reset\n");
    // What was in flight at the stop may finish; nothing plays once the reset has run.
    EXPECT_LT(later - at_stop, 11025u * 2 / 4);
    EXPECT_EQ(PlayedBytes(), later);

    // The next utterance is spoken whole, and only its own marks are seen.
    speech::SpeechQueueText(Scratch("new words"));
    ASSERT_TRUE(plat::clock_run_until([] { return speech::synthState.SpeechState.load() == 2 && !speech::SpeechIsBusy(); }, 10000));
    EXPECT_EQ(Lines({"speech notify"}), "speech notify 1\nspeech notify 2\n");
    EXPECT_GT(PlayedBytes(), later);
}

// The stop and the next utterance both come under the lock while the main window's thread is
// busy elsewhere: the utterance waits for the reset, then is spoken whole after it.
TEST_F(EngineStop, SpeechHandedOverUnderTheLockFollowsTheOwedReset) {
    SpeakUntilStarted(Words(6));
    plat::post_message(main_, kHoldMessage, 0, 0);
    ASSERT_TRUE(plat::clock_settle());
    Lines();
    EXPECT_TRUE(ReturnsUnderTheLock([] {
        speech::SpeechStop();
        speech::SpeechQueueText(Scratch("second words"));
    })) << "the stop or the speech waited for the engine";
    ASSERT_TRUE(plat::clock_run_until([] { return speech::synthState.SpeechState.load() == 2 && !speech::SpeechIsBusy(); }, 10000));
    const std::string lines = Lines({"speech stop", "speech engine reset", "speech notify"});
    EXPECT_EQ(lines, "speech stop\nspeech engine reset\nspeech notify 1\nspeech notify 2\n");
}

}  // namespace
