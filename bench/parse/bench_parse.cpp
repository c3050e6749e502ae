// Stored-message parser benchmark.
//
//   bench_parse [ROUNDS]
//
// Measures, in wall-clock time on this machine, one walk over a stored message of 8,150 bytes
// (DB_MAX_MESSAGE) element by element with GetNextElement, as every player of a message walks
// it: text in words and sentences with CR between lines, and every few words a function element
// of each form (a plain code, a page link with its parameter, one and two argument bytes).
// Target: under 20 microseconds a walk. Also measured: CollapseCrLf over the same message
// (CR LF line ends), and skipping its elements with ElementLength.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "language/getnext.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMessageSize = 8150;

std::string MakeMessage(const char* line_end) {
    static const char* const kWords[] = {"I",   "would", "like", "some", "water", "please", "thank",
                                         "you", "the",   "park", "is",   "open",  "today",  "Mary"};
    static const std::string kElements[] = {"\xA4\x3A", "\xA4\x8C(Food and drink)", "\xA5\x08\x06",
                                            "\xA6\xBD\x02\x05", "\xA4\x34"};
    std::string m;
    size_t word = 0, element = 0;
    while (m.size() < kMessageSize) {
        std::string piece = kWords[word % 14];
        piece += (++word % 9 == 0) ? line_end : " ";
        if (word % 5 == 0) piece += kElements[element++ % 5];
        if (m.size() + piece.size() > kMessageSize) piece.assign(kMessageSize - m.size(), 'x');
        m += piece;
    }
    return m;
}

struct Series {
    std::vector<double> us;
    void print(const char* what) {
        std::sort(us.begin(), us.end());
        double sum = 0;
        for (double x : us) sum += x;
        printf("%-44s mean %8.2f us  median %8.2f us  p99 %8.2f us  min %8.2f us  max %8.2f us  (%zu rounds)\n",
               what, sum / static_cast<double>(us.size()), us[us.size() / 2], us[us.size() * 99 / 100], us.front(),
               us.back(), us.size());
    }
};

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    const std::string message = MakeMessage("\r");
    const std::string crlf_message = MakeMessage("\r\n");

    Series walk, collapse, skip;
    long elements = 0, functions = 0;
    for (int r = 0; r < rounds; ++r) {
        elements = functions = 0;
        auto t0 = Clock::now();
        for (const char* p = message.c_str(); *p;) {
            const char* next = language::GetNextElement(p);
            functions += language::msgParser.CurrentCode != 0;
            ++elements;
            if (next == p) break;
            p = next;
        }
        walk.us.push_back(us_since(t0));

        std::string copy = crlf_message;
        t0 = Clock::now();
        language::CollapseCrLf(copy.data());
        collapse.us.push_back(us_since(t0));

        t0 = Clock::now();
        long skipped = 0;
        for (size_t i = 0; i < message.size();) {
            const int n = language::ElementLength(message.c_str() + i);
            i += n > 0 ? static_cast<size_t>(n) : 1;
            ++skipped;
        }
        skip.us.push_back(us_since(t0));
        if (skipped == 0) return 1;
    }
    printf("message of %zu bytes: %ld elements, %ld of them functions\n", message.size(), elements, functions);
    walk.print("GetNextElement, the whole message");
    collapse.print("CollapseCrLf, the whole message (CR LF ends)");
    skip.print("ElementLength, skipping the whole message");
    return 0;
}
