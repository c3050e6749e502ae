// Letter-to-sound benchmark: the held-out words (data/tts/lts_heldout.txt) through the letter
// rules alone and through an engine instance's whole text path, beside `espeak-ng -q -x` on
// the same words when it is installed; and the engine's start-up with a main dictionary
// (its load time).
//   build/bench/tts/bench_lts [WORDS] [DICTIONARY]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../stats.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/lts_letters.h"
#include "tts/tts.h"

using namespace tts;
using bench::Clock;

int main(int argc, char** argv) {
    const std::string words_path = argc > 1 ? argv[1] : TOLVERN_SOURCE_DIR "/data/tts/lts_heldout.txt";
    std::vector<std::string> words;
    {
        std::ifstream in(words_path);
        // Blank lines are dropped here, so they count neither in the printed total nor in the
        // engine's text.
        for (std::string w; std::getline(in, w);)
            if (!w.empty()) words.push_back(w);
    }
    if (words.empty()) {
        std::fprintf(stderr, "bench: no words in %s\n", words_path.c_str());
        return 1;
    }
    // 1. The rules alone.
    auto work = std::make_unique<LtsRuleWork>();
    bench::Stats rules;
    std::vector<uint8_t> codes;
    // Each round converts the whole list and adds one figure. With ten figures the p99 index is 10
    // * 99 / 100 = 9, the last one, so p99 equals the maximum.
    for (int round = 0; round < 10; ++round) {
        const auto t = Clock::now();
        for (const auto& w : words) {
            std::vector<uint16_t> chars(w.begin(), w.end());
            // Clearing keeps the capacity, so later words seldom pay for an allocation inside the
            // timed loop.
            codes.clear();
            LtsConvertWord(*work, chars.data(), static_cast<int>(chars.size()), &codes);
        }
        rules.add(bench::ms_since(t));
    }
    std::printf("%zu words\n", words.size());
    rules.print("letter rules alone");

    // 2. The engine's whole text path (no audio), 200 words a call.
    plat::clock_init(plat::ClockMode::Real);
    plat::set_device_root("/");
    const auto dir = std::filesystem::temp_directory_path() / ("bench-lts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The path is made absolute because the device root is "/", so a path relative to the working
    // directory would not resolve there.
    std::string dict = argc > 2 ? std::filesystem::absolute(argv[2]).string() : (dir / "main.dic").string();
    // Two zero 32-bit fields, the entry count and the data size, make a main dictionary without
    // entries. The temporary stream closes at the end of the statement, so the file is complete
    // before the engine opens it.
    if (argc <= 2) std::ofstream(dict, std::ios::binary).write("\0\0\0\0\0\0\0\0", 8);
    DictionarySetPaths(dict, (dir / "user.dic").string());
    if (argc > 2) {
        // The dictionary's load alone, as start-up does it.
        bench::Stats load;
        for (int round = 0; round < 10; ++round) {
            // A fresh object each round makes every load start from nothing; freeing it falls
            // outside the timed span.
            TtsDictionary d;
            const auto t = Clock::now();
            const TtsResult r = DictionaryLoad(nullptr, d, dict, true, false);
            load.add(bench::ms_since(t));
            DictionaryFree(d);
            if (r != TTS_OK) {
                std::fprintf(stderr, "bench: the dictionary did not load: %u\n", r);
                return 1;
            }
        }
        load.print("dictionary load");
    }
    bench::Stats start;
    TtsHandle* h = nullptr;
    for (int round = 0; round < 10; ++round) {
        const auto t = Clock::now();
        if (TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO, nullptr, 0) != TTS_OK) {
            std::fprintf(stderr, "bench: the engine did not start\n");
            return 1;
        }
        start.add(bench::ms_since(t));
        // Shutdown is not timed. The tenth instance stays up, since the text path below speaks
        // through h.
        if (round < 9) TextToSpeechShutdown(h);
    }
    start.print(argc > 2 ? "start-up with the dictionary" : "start-up (empty dictionary)");
    const auto t = Clock::now();
    // The last call takes what remains: 450 words go out as 200, 200 and 50.
    for (size_t i = 0; i < words.size(); i += 200) {
        std::u16string text;
        for (size_t j = i; j < words.size() && j < i + 200; ++j) {
            text.append(words[j].begin(), words[j].end());
            // The full stop ends the sentence after each word, so that words are not read together
            // as one phrase.
            text += u". ";
        }
        TextToSpeechSpeak(h, text.c_str(), TTS_FORCE);
    }
    // Speak only queues text for the engine's threads; without this wait the figure would leave
    // out most of the work.
    TextToSpeechSync(h);
    const double engine_ms = bench::ms_since(t);
    TextToSpeechShutdown(h);
    std::printf("%-48s %9.1f ms\n", "engine text path", engine_ms);

    // 3. espeak-ng on the same words.
    if (std::system("command -v espeak-ng >/dev/null 2>&1") == 0) {
        // The quotes keep a path with spaces as one argument.
        const std::string cmd = "espeak-ng -q -x -f '" + words_path + "' >/dev/null";
        // This span includes starting the shell and espeak-ng, whereas the engine's figure
        // excludes its start-up.
        const auto e = Clock::now();
        if (std::system(cmd.c_str()) == 0) {
            const double espeak_ms = bench::ms_since(e);
            std::printf("%-48s %9.1f ms\n", "espeak-ng -q -x", espeak_ms);
            // Above 1 the engine took longer: 300 ms against 200 ms prints 1.50.
            std::printf("ratio engine / espeak-ng: %.2f\n", engine_ms / espeak_ms);
        }
    } else {
        std::printf("espeak-ng is not installed: no comparison\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
