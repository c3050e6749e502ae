// The head pointer at line rate, timed: a peer thread writes 5-byte packets into a
// pseudo-terminal at 57600 baud (1152 packets a second) for SECONDS (default 10); the port
// "COM1:" is read as the head pointer's reader does, every byte through the packet reader, and
// each completed packet's work (scaling, smoothing, the hit test, the highlight, the cursor) is
// timed. Three runs: the update as the default settings have it, the update with the scan
// highlight drawn on the key under the cursor (Highlight on), and the same loop timing nothing
// (the host's own noise: what a maximum holds that is no work of the update). Each prints the
// times per packet in microseconds with the 99.9th percentile, and apart those of packets that
// brought a new key under the cursor (the highlight moves) and those that did not; the first
// packet of a run is left out and printed alone (it finds the screen and the caches cold). Run by
// hand, pinned to one core for steady figures:
//   taskset -c 1 build/bench/pointer/bench_pointer [SECONDS]
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "access/headptr.h"
#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "stats.h"

using namespace access_methods;

namespace {

int BenchGridHit(int x, int y, int* kx, int* ky) {
    *kx = x / 89 * 88, *ky = y;
    return y < 141 ? -1 : (y - 141) / 92 << 4 | x / 89;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * p))];
}

void Print(const char* what, bench::Stats times, double first, bench::Stats changes, bench::Stats steady) {
    printf("%s: first packet %.3f us, p99.9 %.3f us\n", what, first, Percentile(times.v, 0.999));
    times.print("  the others (figures in us)", "us");
    changes.print("  of them, a new key under the cursor", "us");
    steady.print("  of them, the same key", "us");
}

enum class Work { Update, UpdateHighlight, Nothing };

// One run of SECONDS at line rate; false when a packet was lost.
bool Run(const char* root, double seconds, Work work) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    std::ofstream(std::string(root) + "/host.ini") << "COM1=" << ttyname(slave) << "\n";
    plat::SerialPortHandle port;
    if (!port.open("COM1:")) return false;
    PointerStateReset();
    IntSettingSet(frame::status.Highlight, work == Work::UpdateHighlight ? 1 : 0);

    std::atomic<bool> done{false};
    std::atomic<long> sent{0};
    std::thread peer([&] {
        // A wandering point around the centre of view, at the line's pace; the peer sleeps
        // between packets so that it takes no processor time from the reader.
        const auto start = bench::Clock::now();
        for (long i = 0; bench::ms_since(start) < seconds * 1000; ++i) {
            const int x = 22528 + static_cast<int>((i * 37) % 4000) - 2000, y = 19712 + static_cast<int>((i * 53) % 3000) - 1500;
            const uint8_t p[5] = {static_cast<uint8_t>(0x80 | ((y >> 13) & 7) << 4 | ((x >> 13) & 0x0F)),
                                  static_cast<uint8_t>((x >> 6) & 0x7F), static_cast<uint8_t>(x & 0x3F),
                                  static_cast<uint8_t>((y >> 6) & 0x7F), static_cast<uint8_t>(y & 0x3F)};
            if (write(master, p, 5) == 5) ++sent;
            std::this_thread::sleep_until(start + std::chrono::microseconds((i + 1) * 1000000 / 1152));
        }
        done = true;
    });

    bench::Stats times, changes, steady;
    double first = 0;
    long handled = 0;
    HeadPointerPacket packet;
    uint8_t buf[256];
    while (!done || handled < sent) {
        if (port.wait_readable(200) != plat::SerialWait::Readable && done) break;
        for (int64_t n; (n = port.read(buf, sizeof buf)) > 0;) {
            for (int64_t i = 0; i < n; ++i) {
                int rx, ry;
                if (!HeadPointerPacketPut(packet, buf[i], &rx, &ry)) continue;
                // What the reader does with a packet, timed.
                const int before = PointerCurrentKey();
                const auto t0 = bench::Clock::now();
                if (work != Work::Nothing) PointerUpdate(PointerScaleX(rx), PointerScaleY(ry), 0, POINTER_HEAD, 0);
                const double us = bench::ms_since(t0) * 1000.0;
                if (handled == 0) first = us;
                else {
                    times.add(us);
                    (PointerCurrentKey() != before ? changes : steady).add(us);
                }
                ++handled;
            }
        }
    }
    peer.join();
    port.close();
    close(master);
    close(slave);
    printf("packets sent %ld, handled %ld in %.0f s\n", sent.load(), handled, seconds);
    Print(work == Work::Update           ? "PointerUpdate per packet"
          : work == Work::UpdateHighlight ? "PointerUpdate with the highlight drawn"
                                          : "no work between the same clock reads",
          times, first, changes, steady);
    return handled == sent;
}

// The update's own cost with warm caches: packets back to back, the point stepping between
// two keys (every packet moves the highlight) and then held on one key.
void RunWarm(bool highlight) {
    PointerStateReset();
    IntSettingSet(frame::status.Highlight, highlight ? 1 : 0);
    bench::Stats moves, holds;
    for (int i = 0; i < 20000; ++i) {
        const int x = (i & 1) ? 300 : 400;
        const auto t0 = bench::Clock::now();
        PointerUpdate(x, 320, 0, POINTER_MOUSE, 0);
        moves.add(bench::ms_since(t0) * 1000.0);
    }
    for (int i = 0; i < 20000; ++i) {
        const auto t0 = bench::Clock::now();
        PointerUpdate(400, 320, 0, POINTER_MOUSE, 0);
        holds.add(bench::ms_since(t0) * 1000.0);
    }
    printf("back to back, warm, highlight %s (figures in us):\n", highlight ? "on" : "off");
    moves.print("  a new key every packet", "us");
    holds.print("  the same key", "us");
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    char root[] = "/tmp/tolvern-bench-pointer-XXXXXX";
    if (!mkdtemp(root)) return 1;
    plat::set_device_root(root);
    SettingsReset(frame::status);
    PointerHost.hit_test = BenchGridHit;
    bool ok = Run(root, seconds, Work::Update);
    ok = Run(root, seconds, Work::UpdateHighlight) && ok;
    ok = Run(root, seconds, Work::Nothing) && ok;
    RunWarm(false);
    RunWarm(true);
    return ok ? 0 : 1;
}
