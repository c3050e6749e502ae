// Speed of the text normaliser with all three rule sections (run by hand; not a test): mixed
// prose, e-mail and numbers through TextNormaliserPutChar as the CMD task hands them over,
// without the engine's threads, in bytes a second.
// Usage: bench_norm [megabytes, default 4]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "tts/cmd.h"
#include "tts/kernel.h"
#include "tts/norm_text.h"

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 4;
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
    size_t fed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int round = 0; fed < target; ++round) {
        const bool email = round % 2;
        kernel->mode_word = email ? 0x1100 : 0x100;
        const std::string& text = email ? mail : prose;
        for (unsigned char c : text) tts::TextNormaliserPutChar(handle.get(), c, 0);
        tts::TextNormaliserPutChar(handle.get(), tts::kForceChar, 0);
        fed += text.size();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("normaliser: %.1f MB in %.2f s: %.2f MB/s (%zu words out)\n", fed / 1e6, s, fed / 1e6 / s, written);
    return 0;
}
