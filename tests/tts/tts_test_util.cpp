// The engine tests' helpers that are not inline, and the virtual clock every one of those tests
// runs on.
#include "tts_test_util.h"

#include <cmath>
#include <cstdio>

#include "tts/kernel.h"
#include "tts/tts.h"

namespace {
// Every test of this program runs on the virtual clock.
const bool g_virtual = [] {
    plat::clock_init(plat::ClockMode::Virtual);
    return true;
}();
}  // namespace

namespace tts_test {

std::string DumpPipe(tts::TtsHandle* h, uint32_t pipe, const std::string& text) {
    FILE* f = std::tmpfile();
    if (!f) return {};
    h->kernel->dump_out = f;
    h->kernel->dump_pipe = pipe;
    RunProgram([&] {
        tts::TextToSpeechSpeak(h, U(text).c_str(), tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
    });
    h->kernel->dump_pipe = 0;
    h->kernel->dump_out = nullptr;
    std::string out;
    std::rewind(f);
    for (int ch; (ch = std::fgetc(f)) != EOF;) out += static_cast<char>(ch);
    std::fclose(f);
    return out;
}

double Magnitude(const std::vector<int16_t>& s, size_t from, size_t n, double freq, double rate) {
    const double w = 2.0 * M_PI * freq / rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0, mean = 0;
    for (size_t i = 0; i < n; ++i) mean += s[from + i];
    mean /= static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) {
        const double win = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1));
        const double s0 = (s[from + i] - mean) * win + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2);
}

}  // namespace tts_test
