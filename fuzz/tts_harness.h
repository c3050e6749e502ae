// The speech engine under a fuzz target: one instance without audio on the virtual clock, in
// a device root of its own holding a small main dictionary. Each call runs on a program
// thread while the clock moves; whatever an input leaves running, a reset must end.
#pragma once
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/tasks.h"
#include "tts/tts.h"
#include "scratch_root.h"

namespace fuzz_tts {

// Runs fn on a program thread; false when it had not returned after max_virtual_ms.
inline bool Run(const std::function<void()>& fn, plat::Millis max_virtual_ms, plat::Thread* thread,
                std::atomic<bool>* done) {
    *done = false;
    thread->start("fuzz client", [fn, done] {
        fn();
        *done = true;
        return 0;
    });
    if (!plat::clock_run_until([done] { return done->load(); }, max_virtual_ms)) return false;
    thread->join();
    return true;
}

// Runs fn; when it hangs, a reset must bring the engine back within a virtual minute.
inline void RunOrReset(tts::TtsHandle* h, const std::function<void()>& fn) {
    plat::Thread t;
    std::atomic<bool> done{false};
    if (Run(fn, 600000, &t, &done)) return;
    plat::Thread r;
    std::atomic<bool> reset_done{false};
    if (!Run([h] { tts::TextToSpeechReset(h, 1); }, 60000, &r, &reset_done) ||
        !plat::clock_run_until([&] { return done.load(); }, 60000)) {
        std::fprintf(stderr, "fuzz: the engine did not come back after a reset\n");
        std::abort();
    }
    t.join();
}

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

// The engine, started once for the whole run.
inline tts::TtsHandle* Engine() {
    static tts::TtsHandle* h = [] {
        plat::clock_init(plat::ClockMode::Virtual);
        fuzz_scratch::ScratchRoot("tts");
        // Three entries: a capitalisation pair and an abbreviation with its period.
        std::string data, file;
        const char* entries[][2] = {{"Polish", "\x03"}, {"dr.", "\x30\x31"}, {"polish", "\x01"}};
        std::string offsets;
        for (auto& e : entries) {
            Put32(offsets, static_cast<uint32_t>(data.size()));
            Put32(data, 0);
            data += e[0];
            data += '\0';
            data += e[1];
            data += '\0';
        }
        Put32(file, 3);
        Put32(file, static_cast<uint32_t>(data.size()));
        file += offsets + data;
        if (!plat::write_file_atomic("\\main.dic", file)) std::abort();
        tts::DictionarySetPaths("\\main.dic", "\\user.dic");
        tts::TtsHandle* out = nullptr;
        plat::Thread t;
        std::atomic<bool> done{false};
        Run([&] { tts::TextToSpeechStartupEx(&out, -1, tts::TTS_OPT_NO_AUDIO, nullptr, 0); }, 60000, &t, &done);
        if (!out) std::abort();
        return out;
    }();
    return h;
}

}  // namespace fuzz_tts
