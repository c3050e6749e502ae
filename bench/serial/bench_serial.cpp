// Serial output benchmark (run by hand; not a test): on the real clock, 64 KB of text goes
// through SendToHost in pieces of 4 KB to the main port, whose reader thread drains the
// output ring one byte per transmit-empty report; a peer thread reads the pseudo-terminal.
// Each round is timed from the first send until the peer has every byte, and checked whole.
//   bench_serial [ROUNDS]     (default 5; target: 5,760 bytes/s or more)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../stats.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "device/serial.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/sync.h"

namespace {

constexpr size_t kBytes = 64 * 1024;
constexpr size_t kPiece = 4096;

// Reads the peer's side until want bytes came (or 60 s without a byte).
std::string PeerRead(int fd, size_t want) {
    std::string got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 60000) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    plat::clock_init(plat::ClockMode::Real);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("bench_serial." + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    plat::set_device_root(root.string());
    frame::WakeEvent = new plat::Event(false, false);
    frame::SettingsReset(frame::status);
    frame::IntSettingSet(frame::status.OutMethod, 0);
    frame::IntSettingSet(frame::status.Output, 1);
    frame::IntSettingSet(frame::status.AutoLF, 1);
    frame::IntSettingSet(frame::status.BaudRate, 8);
    if (!plat::serial_startup() || !device::SerialOpenMain(device::g_mainPort)) {
        fprintf(stderr, "bench_serial: no main port\n");
        return 1;
    }
    const int peer = ::open(plat::serial_pty_path().c_str(), O_RDWR | O_NOCTTY);
    if (peer < 0) {
        fprintf(stderr, "bench_serial: cannot open the peer's side\n");
        return 1;
    }
    std::string text;
    for (size_t i = 0; i < kBytes; ++i) text += static_cast<char>('a' + i % 26);

    bench::Stats stats;
    double slowest_rate = 1e18;
    for (int r = 0; r < rounds; ++r) {
        std::string got;
        std::thread reader([&] { got = PeerRead(peer, kBytes); });
        const auto t0 = bench::Clock::now();
        for (size_t at = 0; at < kBytes; at += kPiece)
            device::SendToHost(text.data() + at, static_cast<int>(std::min(kPiece, kBytes - at)), 0);
        reader.join();
        const double ms = bench::ms_since(t0);
        if (got != text) {
            fprintf(stderr, "bench_serial: round %d: the peer got %zu bytes, not the text\n", r, got.size());
            return 1;
        }
        stats.add(ms);
        slowest_rate = std::min(slowest_rate, static_cast<double>(kBytes) * 1000.0 / ms);
    }
    stats.print("64 KB through SendToHost to a pty peer");
    printf("slowest round: %.0f bytes/s (target 5760)\n", slowest_rate);
    device::SerialRelease(device::g_mainPort, 1);
    ::close(peer);
    plat::serial_shutdown();
    std::filesystem::remove_all(root);
    return slowest_rate >= 5760 ? 0 : 2;
}
