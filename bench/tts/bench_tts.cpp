// Speed of the speech engine (run by hand; not a test):
//  1. the formant synthesiser alone, frames to samples;
//  2. the synthesiser task in wave-file mode, frames fed through its pipe to the file;
//  3. the whole pipeline, from TextToSpeechSpeak to the first sample written;
//  4. the CMD and LTS tasks alone (the LTS drain switch keeps the rest idle) on mixed text and
//     in-text commands, in bytes a second;
//  5. a one-word ttsdrv --text to its wave file, beside espeak-ng -w in the same run.
// Usage: bench_tts [seconds of speech, default 60] [the numbers of the parts to run, default all]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "tts/dict.h"
#include "tts/frames.h"
#include "tts/kernel.h"
#include "tts/tts.h"

using namespace tts;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A main dictionary file holding the words the benchmark speaks.
void write_dictionary(const std::string& path) {
    const char* entries[][2] = {{"hello", "\x1c\x04\x1b\x0b"}, {"there", "\x28\x04\x1a"}};
    std::string data, offsets, file;
    auto put32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    };
    for (auto& e : entries) {
        put32(offsets, static_cast<uint32_t>(data.size()));
        put32(data, 0);
        data += std::string(e[0]) + '\0' + e[1] + '\0';
    }
    put32(file, 2);
    put32(file, static_cast<uint32_t>(data.size()));
    file += offsets + data;
    std::ofstream(path, std::ios::binary) << file;
}

// Mean seconds of a shell command over the rounds.
double command_seconds(const std::string& command, int rounds) {
    const auto t = Clock::now();
    for (int i = 0; i < rounds; ++i)
        if (std::system(command.c_str()) != 0) return -1;
    return seconds_since(t) / rounds;
}

std::string script_text(int seconds) {
    // Vowels changing every 100 ms, with some frication, to exercise every branch.
    std::string s = "voice paul\n";
    const int f1[] = {700, 300, 500, 400}, f2[] = {1200, 2300, 1500, 900};
    for (int i = 0; i < seconds * 10; ++i)
        s += "frame ms=100 f0=" + std::to_string(100 + i % 40) + " av=58 a3=" + std::to_string(i % 3 ? 0 : 50) +
             " f1=" + std::to_string(f1[i % 4]) + " f2=" + std::to_string(f2[i % 4]) + " f3=2600\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    std::string parts;
    for (int i = 2; i < argc; ++i) parts += argv[i];
    auto run = [&parts](char part) { return parts.empty() || parts.find(part) != std::string::npos; };
    plat::clock_init(plat::ClockMode::Real);
    // Host paths are device paths under the device root "/".
    plat::set_device_root("/");
    FrameScript script;
    std::string error;
    if (!ParseFrameScript(script_text(seconds), script, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }
    const double audio_s = script.frames * 71 / 11025.0;

    // 1. The synthesiser alone.
    auto t = Clock::now();
    if (run('1')) {
        const auto samples = SynthesiseFrameScript(script);
        const double synth_s = seconds_since(t);
        std::printf("synthesiser:          %.1f s of speech in %.3f s: %.0f x real time\n", audio_s, synth_s,
                    audio_s / synth_s);
    }

    // An engine instance without audio, writing a wave file.
    const auto dir = std::filesystem::temp_directory_path() / ("bench-tts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    write_dictionary((dir / "main.dic").string());
    DictionarySetPaths((dir / "main.dic").string(), (dir / "user.dic").string());
    TtsHandle* h = nullptr;
    if (TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO, nullptr, 0) != TTS_OK) {
        std::fprintf(stderr, "bench: the engine did not start\n");
        return 1;
    }
    const std::string wav = (dir / "bench.wav").string();

    // 2. Frames through the synthesiser task into the wave file.
    if (run('2')) {
        TextToSpeechOpenWaveOutFile(h, U(wav).c_str(), TTS_FORMAT_16BIT);
        t = Clock::now();
        const auto& w = script.words;
        for (size_t i = 0; i < w.size();) {
            const size_t n = (w[i] & 0xFF) == VTM_VOICE ? 25 : 21;
            PipeWrite(h->kernel->ph_to_vtm, &w[i], static_cast<uint32_t>(n));
            i += n;
        }
        TextToSpeechSync(h);
        const double task_s = seconds_since(t);
        TextToSpeechCloseWaveOutFile(h);
        std::printf("synthesiser task:     %.1f s of speech in %.3f s: %.0f x real time (wave file %ju bytes)\n",
                    audio_s, task_s, audio_s / task_s, static_cast<uintmax_t>(std::filesystem::file_size(wav)));
    }

    // 3. From the speak call to the first sample written, over several utterances.
    if (run('3')) {
        TextToSpeechOpenWaveOutFile(h, U(wav).c_str(), TTS_FORMAT_16BIT);
        double worst = 0, total = 0;
        const int rounds = 20;
        for (int i = 0; i < rounds; ++i) {
            const uint32_t before = h->samples_written;
            t = Clock::now();
            TextToSpeechSpeak(h, U("hello there").c_str(), TTS_FORCE);
            while (h->samples_written == before) {
            }
            const double ms = seconds_since(t) * 1000;
            worst = std::max(worst, ms);
            total += ms;
            TextToSpeechSync(h);
        }
        TextToSpeechCloseWaveOutFile(h);
        std::printf("speak to first sample: %.2f ms on average, %.2f ms at worst (%d utterances)\n", total / rounds,
                    worst, rounds);
    }

    // 4. CMD and LTS alone: words, numbers, money, abbreviations, commands and bracket phonemes.
    if (run('4')) {
        const std::string piece =
            "Hello there, Dr. Smith of Main St. paid $3.50 for 21st [:ra 200]century maps [:np][:dv ap 120 pr 80] "
            "and 1984 books; [:index mark 7]hello? [:comma 20][:pitch 40][hx eh l ow] \x1b[1;2m there! ";
        std::string chunk;
        while (chunk.size() + piece.size() < 30000) chunk += piece;
        TextToSpeechSpeak(h, U("[:phoneme arpabet speak on][:debug 4800]").c_str(), 0);
        TextToSpeechSync(h);
        size_t bytes = 0;
        t = Clock::now();
        while (bytes < (4u << 20)) {
            TextToSpeechSpeakA(h, chunk.c_str(), 0);
            bytes += chunk.size();
        }
        TextToSpeechSync(h);
        const double cmd_lts_s = seconds_since(t);
        TextToSpeechSpeak(h, U("[:debug 0]").c_str(), TTS_FORCE);
        TextToSpeechSync(h);
        std::printf("CMD and LTS alone:    %.1f MB of mixed text and commands in %.3f s: %.1f MB/s\n", bytes / 1e6,
                    cmd_lts_s, bytes / 1e6 / cmd_lts_s);
    }
    TextToSpeechShutdown(h);

    // 5. One word through ttsdrv and through espeak-ng, each to a wave file, alternately.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0 && run('5')) {
        self[n] = 0;
        const auto ttsdrv = std::filesystem::path(self).parent_path().parent_path().parent_path() / "ttsdrv";
        const std::string ours = ttsdrv.string() + " --dict " + (dir / "main.dic").string() + " --text hello --wav " +
                                 (dir / "ours.wav").string() + " >/dev/null 2>&1";
        const std::string theirs = "espeak-ng -w " + (dir / "theirs.wav").string() + " hello >/dev/null 2>&1";
        double a = 0, b = 0;
        const int word_rounds = 20;
        for (int i = 0; i < 2; ++i) {   // interleaved halves, so that load changes hit both
            a += command_seconds(ours, word_rounds / 2);
            b += command_seconds(theirs, word_rounds / 2);
        }
        if (a < 0 || b < 0) std::printf("one word to a wave file: a command failed (is espeak-ng installed?)\n");
        else
            std::printf("one word to a wave file: ttsdrv %.1f ms, espeak-ng %.1f ms on average: ratio %.2f\n",
                        a / 2 * 1000, b / 2 * 1000, a / b);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
