// Speed of the text normaliser with all three rule sections (run by hand; not a test): mixed
// prose, e-mail and numbers through TextNormaliserPutChar as the CMD task hands them over,
// without the engine's threads, in bytes a second. Several rounds, since the machine may be
// shared: the best and the median round are the figures to quote.
// Usage: bench_norm [megabytes a round, default 2] [rounds, default 5]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../stats.h"
#include "tts/cmd.h"
#include "tts/kernel.h"
#include "tts/norm_text.h"

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 2;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string prose =
        "Dr. Smith came home at 5:30 pm EST on Jan 5th. He paid $18.50, or 20% more, e.g. for the "
        "apartment on 123 N Main St. in Boston, MA. Call 555-1234 or write to bob@foo.com -- see "
        "www.foo.org/news (the 3rd item). Henry VIII ruled; i.e. the 16th century... ok? Yes! ";
    const std::string mail =
        "From: bob@foo.com\nTo: ann@bar.net\nSubject: Re: lunch\nX-Mailer: Foo 2.0\n\n"
        "Mail me at bob@foo.com :-) The meeting is at 10:15 am on 3/14/2025.\n";
    auto kernel = std::make_unique<tts::TtsKernel>();
    auto handle = std::make_unique<tts::TtsHandle>();
    auto cmd = std::make_unique<tts::CmdState>();
    handle->kernel = kernel.get();
    handle->cmd_state = cmd.get();
    size_t written = 0;
    tts::NormSetSink(handle.get(), [&](const uint16_t*, uint32_t n, bool) { written += n; });
    const size_t target = static_cast<size_t>(megabytes * 1e6);
    std::vector<double> rates;
    bench::Stats ms;
    for (int k = 0; k < rounds; ++k) {
        written = 0;
        size_t fed = 0;
        const auto t0 = bench::Clock::now();
        for (int round = 0; fed < target; ++round) {
            const bool email = round % 2;
            kernel->mode_word = email ? 0x1100 : 0x100;
            const std::string& text = email ? mail : prose;
            for (unsigned char c : text) tts::TextNormaliserPutChar(handle.get(), c, 0);
            tts::TextNormaliserPutChar(handle.get(), tts::kForceChar, 0);
            fed += text.size();
        }
        const double t = bench::ms_since(t0);
        ms.add(t);
        rates.push_back(fed / 1e3 / t);
        std::printf("round %d: %.1f MB in %.3f s: %.2f MB/s (%zu words out)\n", k + 1, fed / 1e6, t / 1e3, rates.back(),
                    written);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("normaliser: best %.2f MB/s, median %.2f MB/s over %d rounds of %.1f MB\n", rates.back(),
                rates[rates.size() / 2], rounds, megabytes);
    ms.print("normaliser round");
    return 0;
}
