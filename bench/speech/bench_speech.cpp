// Speech benchmark (run by hand; not a test): the built-in engine started as at start-up, on
// the simulated wave device and the real clock. Each round hands a key's text to the speech
// output as the logic loop's message output does (SpeakChar for each character, then the final
// flush), and times until the engine reports that its first samples went to the wave output
// (its audio-started notification, posted to the main window before the first block is
// written): the device starts playing once 0.75 s of speech (16,536 bytes) is queued, so this
// is the time to read the clause and synthesise its first 0.75 s. Speech is stopped between
// rounds. The bench waits for the notification blocked on its message queue, as the program's
// UI thread does; a poll would take half of a single processor from the engine.
//   bench_speech [ROUNDS]     (default 50; targets: median under 5 ms and 99th percentile
//                              under 10 ms on one processor, `taskset -c 0 bench_speech`)
// Figures (200 rounds, medians of three runs, on an 8-core machine busy with other builds, so
// that the pinned core was shared): pinned to one core 2.2 ms median, p99 6.5 to 8.9 ms
// (12 ms in one run of six); all cores 2.1 ms, p99 4.3 to 5.1 ms. Before the bench waited
// blocked, its own polling made these 18 to 20 ms (p99 36 to 45 ms) pinned and 9 to 11 ms
// with all cores on the same machine.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "app/init_output.h"
#include "app/winmain.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "tts/tts.h"

namespace {

plat::LRESULT BenchWndProc(plat::HWND, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == frame::TtsIndexMessage) speech::SpeechNotify(lParam);
    (void)wParam;
    return 0;
}

// Takes the window's messages until the engine says its audio started; false after the limit.
bool WaitAudioStarted(int limit_ms) {
    const auto t0 = bench::Clock::now();
    plat::Msg msg;
    while (bench::ms_since(t0) < limit_ms) {
        if (!plat::peek_message(&msg, true)) {
            // Blocks as the program's UI thread does: a poll would take the processor the
            // engine needs when it has only one.
            plat::wait_message(std::max<plat::Millis>(1, limit_ms - static_cast<plat::Millis>(bench::ms_since(t0))));
            continue;
        }
        const bool started = msg.message == frame::TtsErrorMessage && msg.wParam == tts::TTS_NOTIFY_AUDIO_STARTED;
        plat::dispatch_message(msg);
        if (started) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    plat::clock_init(plat::ClockMode::Real);
    plat::audio_set_backend(plat::AudioBackend::Simulated);
    // A device root holding the engine's (empty) main dictionary.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "bench_speech_root";
    std::filesystem::create_directories(root);
    {
        std::ofstream dict(root / "tts_us.dic", std::ios::binary);
        const char empty[8] = {};
        dict.write(empty, sizeof empty);
    }
    plat::set_device_root(root.string());
    frame::BufInit();
    frame::IntSettingSet(frame::status.Synth, 0);
    frame::IntSettingSet(frame::status.SpeechOn, 1);

    plat::register_class("BenchSpeech", BenchWndProc);
    frame::hMainWnd = plat::create_window("BenchSpeech", "", 0, 0, 0, 800, 600);
    app::RegisterSpeechMessages();
    speech::SpeechInit();
    speech::SynthStart();
    if (!speech::BuiltinHandle) {
        fprintf(stderr, "bench_speech: the engine did not start\n");
        return 1;
    }
    WaitAudioStarted(2000);   // the phoneme-input command spoken at start
    speech::SpeechStop();

    const std::string text = "I would like a drink of water please. ";
    bench::Stats key_to_samples, key_to_engine;
    int missed = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = bench::Clock::now();
        device::OutputToSpeech(text.c_str(), static_cast<int>(text.size()));
        speech::SpeechFlush(1);
        key_to_engine.add(bench::ms_since(t0));
        if (WaitAudioStarted(5000)) key_to_samples.add(bench::ms_since(t0));
        else ++missed;
        speech::SpeechStop();
        plat::Msg msg;
        while (plat::peek_message(&msg, true)) plat::dispatch_message(msg);
    }
    key_to_engine.print("key text to the engine (queue and pump)");
    key_to_samples.print("key text to the first samples handed out");
    if (missed) printf("%d rounds gave no audio within 5 s\n", missed);
    speech::SynthShutdown();
    plat::destroy_window(frame::hMainWnd);
    std::filesystem::remove_all(root);
    return 0;
}
