// A phone's reply through the Bluetooth module, timed on the real clock: module A opens on a
// pseudo-terminal that this program plays as the module (it answers the reset with "READY."),
// the Bluetooth phone's hands-free link is the module's link in data mode, and each round the
// peer writes "\r\nOK\r\n". The time runs from the peer's write until the phone's reply
// dispatcher has set its OK flag: the port's reader cuts the line, the module's event thread
// passes it to the link, the dispatcher handles it. Target: under 1 ms.
//   build/bench/phone/bench_phone_reply [ROUNDS]     (default 500)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../stats.h"
#include "comm/BTModule.h"
#include "comm/bt_phone.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

class TimedPhone : public comm::BTPhone {
public:
    // The hands-free link up on module A as after its connection, in data mode.
    void Attach(comm::BTModule& m) {
        hf_link_->m_module = &m;
        hf_link_->m_linkId = 0;
        hf_link_->m_connected = 1;
        m.m_link = hf_link_.get();
        m.m_selected = 0;
    }
    void Clear() { ok_flag_ = 0; }
    bool Ok() const { return ok_flag_.load() != 0; }
};

// The module's side: answers the reset with its banner until the program sends its first
// command, which shows the module was taken as ready.
void PlayModuleReset(int fd, std::atomic<bool>& done) {
    std::string got;
    while (!done.load() && got.find("SCO ENABLE") == std::string::npos) {
        const char banner[] = "READY.\r\n";
        if (::write(fd, banner, sizeof banner - 1) < 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    plat::clock_init(plat::ClockMode::Real);
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("bench_phone_reply." + std::to_string(getpid()));
    std::filesystem::create_directories(root);
    plat::set_device_root(root.string());

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "bench_phone_reply: no pseudo-terminal\n");
        return 1;
    }
    termios t;
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    {
        FILE* ini = std::fopen((root / "host.ini").c_str(), "w");
        if (!ini) return 1;
        std::fprintf(ini, "COM5=%s\n", ptsname(master));
        std::fclose(ini);
    }
    comm::BtHost.bluetooth_board = [] { return true; };

    std::atomic<bool> reset_done{false};
    std::thread module([&] { PlayModuleReset(master, reset_done); });
    const int opened = comm::BtModuleOpen(comm::g_btModuleA, 0);
    reset_done = true;
    module.join();
    if (!opened) {
        std::fprintf(stderr, "bench_phone_reply: module A did not open\n");
        return 1;
    }

    TimedPhone phone;
    phone.Attach(comm::g_btModuleA);
    bench::Stats stats;
    int missed = 0;
    for (int r = 0; r < rounds; ++r) {
        phone.Clear();
        const char reply[] = "\r\nOK\r\n";
        const auto t0 = bench::Clock::now();
        if (::write(master, reply, sizeof reply - 1) < 0) break;
        // The waiting side yields so that the reader and event threads get the processor.
        while (!phone.Ok() && bench::ms_since(t0) < 1000) std::this_thread::yield();
        if (!phone.Ok()) ++missed;
        stats.add(bench::ms_since(t0));
        // The program's writes (none expected) are drained between rounds.
        char buf[256];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && ::read(master, buf, sizeof buf) > 0) {
        }
    }
    stats.print("a reply from the peer to the dispatcher (target < 1 ms)");
    if (missed) std::printf("%d replies never reached the dispatcher\n", missed);
    comm::g_btModuleA.m_link = nullptr;
    comm::BtModuleClose(comm::g_btModuleA, 1);
    ::close(master);
    std::filesystem::remove_all(root);
    return missed ? 1 : 0;
}
