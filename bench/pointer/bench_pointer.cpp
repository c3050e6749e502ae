// The head pointer at line rate, timed: a peer thread writes 5-byte packets into a
// pseudo-terminal at 57600 baud (1152 packets a second) for SECONDS (default 10); the port
// "COM1:" is read as the head pointer's reader does, every byte through the packet reader, and
// each completed packet's work (scaling, smoothing, the hit test, the highlight, the cursor) is
// timed. Prints the packets sent and handled and the update's times in microseconds. Run by
// hand: build/bench/pointer/bench_pointer [SECONDS].
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    char root[] = "/tmp/tolvern-bench-pointer-XXXXXX";
    if (!mkdtemp(root)) return 1;
    plat::set_device_root(root);
    SettingsReset(frame::status);
    PointerHost.hit_test = BenchGridHit;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    std::ofstream(std::string(root) + "/host.ini") << "COM1=" << ttyname(slave) << "\n";
    plat::SerialPortHandle port;
    if (!port.open("COM1:")) return 1;

    std::atomic<bool> done{false};
    std::atomic<long> sent{0};
    std::thread peer([&] {
        // A wandering point around the centre of view, at the line's pace.
        const auto start = bench::Clock::now();
        for (long i = 0; bench::ms_since(start) < seconds * 1000; ++i) {
            const int x = 22528 + static_cast<int>((i * 37) % 4000) - 2000, y = 19712 + static_cast<int>((i * 53) % 3000) - 1500;
            const uint8_t p[5] = {static_cast<uint8_t>(0x80 | ((y >> 13) & 7) << 4 | ((x >> 13) & 0x0F)),
                                  static_cast<uint8_t>((x >> 6) & 0x7F), static_cast<uint8_t>(x & 0x3F),
                                  static_cast<uint8_t>((y >> 6) & 0x7F), static_cast<uint8_t>(y & 0x3F)};
            if (write(master, p, 5) == 5) ++sent;
            while (bench::ms_since(start) < (i + 1) * 1000.0 / 1152) std::this_thread::yield();
        }
        done = true;
    });

    bench::Stats update;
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
                const auto t0 = bench::Clock::now();
                const int sx = PointerScaleX(rx), sy = PointerScaleY(ry);
                PointerUpdate(sx, sy, 0, POINTER_HEAD, 0);
                update.add(bench::ms_since(t0) * 1000.0);   // microseconds in the ms columns
                ++handled;
            }
        }
    }
    peer.join();
    port.close();
    printf("packets sent %ld, handled %ld in %.0f s\n", sent.load(), handled, seconds);
    update.print("PointerUpdate per packet (figures in us)");
    return handled == sent ? 0 : 1;
}
