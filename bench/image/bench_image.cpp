// Timing driver for the image library's benchmark (bench/image/bench.sh):
//   bench_image decode FILE RUNS        mean milliseconds of a whole decode (file read included)
//   bench_image resize FILE W H RUNS    mean milliseconds of resizing the decoded 32-bit picture
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/PicDispatchDecoder.h"
#include "image/PicFilter.h"

namespace {

// Milliseconds as a double keep the fraction of short runs, and the steady clock never steps back
// between two readings.
double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        PicDispatchDecoder decoder(0x4000000);
        const std::string command = argc > 1 ? argv[1] : "";
        // The argument count must match exactly; otherwise control falls through to the usage line
        // and exit code 2.
        if (command == "decode" && argc == 4) {
            const int runs = std::atoi(argv[3]);
            double best = 1e30, total = 0;
            for (int i = 0; i < runs; ++i) {
                // A new picture each run, built before the clock starts and destroyed after it is
                // read, so neither is timed.
                PicMemImage bmp;
                const double t0 = Now();
                decoder.DecodeFile(argv[2], bmp, PicPixelFormat());
                const double t = Now() - t0;
                total += t;
                best = std::min(best, t);
            }
            // Mean, then fastest run: 4, 2 and 3 ms print "3.000 2.000".
            std::printf("%.3f %.3f\n", total / runs, best);
            return 0;
        }
        if (command == "resize" && argc == 6) {
            PicMemImage bmp, out;
            // Decoded once, outside the timed loop, to a fixed 32-bit format, so resize figures
            // exclude file reading.
            decoder.DecodeFile(argv[2], bmp, PicFormat("X8R8G8B8"));
            const int runs = std::atoi(argv[5]);
            double best = 1e30, total = 0;
            for (int i = 0; i < runs; ++i) {
                // The filter is rebuilt untimed each run, while out carries over from the run
                // before.
                PicResizeFilter resize(std::atoi(argv[3]), std::atoi(argv[4]));
                const double t0 = Now();
                resize.Apply(bmp, out);
                const double t = Now() - t0;
                total += t;
                best = std::min(best, t);
            }
            std::printf("%.3f %.3f\n", total / runs, best);
            return 0;
        }
    } catch (const PicTextException& e) {
        // Errors go to stderr, leaving only figures on stdout.
        std::fprintf(stderr, "bench_image: %s\n", e.GetMessage());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_image decode FILE RUNS | resize FILE W H RUNS\n");
    return 2;
}
