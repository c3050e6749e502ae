// Serial ports: the host devices host.ini maps them to, the pseudo-terminal of the main port,
// raw reads and writes, line settings, modem control lines and the side channel for tests.
#include "serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "files.h"
#include "ir_board.h"
#include "serial_lines.h"
#include "sync.h"
#include "trace.h"

namespace plat {

struct SerialPortState {
    std::string name;          // canonical, "COM3:"
    int fd = -1;
    int wake_fd = -1;          // eventfd that ends a wait early
    int write_fd = -1;         // the loop-back plug: the pipe's write end (fd is its read end)
    bool pty_master = false;   // the main port's own pseudo-terminal: settings are recorded only
    bool sim_lines = false;    // the device has no modem lines: the status is simulated
    bool is_tty = false;
    mutable std::mutex m;      // guards the recorded settings below
    SerialLine line;
    bool dtr = true;
    bool rts = true;
    bool brk = false;
    std::atomic<uint32_t> sim_status{kModemCts | kModemDsr};
    std::atomic<bool> cancel{false};
    std::atomic<bool> modem_changed{false};
    std::atomic<bool> tx_pending{false};   // a write waits for its transmit-empty report
    std::atomic<bool> hung_up{false};      // the hang-up was traced
    // The control-line socket of a pseudo-terminal port (null for other devices).
    std::shared_ptr<detail::LinesChannel> lines;
    // A thread blocked in wait_readable's poll. Waking it from a program thread waits (briefly,
    // in real time) until it has left the poll, so that on a virtual clock the driver never
    // takes the woken thread for one still blocked and moves time past what it is about to do.
    std::mutex wait_m;
    std::condition_variable wait_cv;
    bool in_wait = false;

    ~SerialPortState() {
        if (fd >= 0) ::close(fd);
        if (write_fd >= 0) ::close(write_fd);
        if (wake_fd >= 0) ::close(wake_fd);
    }
    void wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
    }
    void wake_waiter() {
        wake();
        std::unique_lock lk(wait_m);
        wait_cv.wait_for(lk, std::chrono::milliseconds(200), [this] { return !in_wait; });
    }
};

namespace {

constexpr const char* kPtyFile = "\\COM3.pty";
constexpr const char* kHostIni = "\\host.ini";
// A write gives up when the device took no byte for this long.
constexpr int kWriteStallMs = 100;

struct Rate {
    uint32_t baud;
    speed_t speed;
};
constexpr Rate kRates[] = {{110, B110},     {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},
                           {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

bool speed_of(uint32_t baud, speed_t* speed) {
    for (const Rate& r : kRates) {
        if (r.baud == baud) {
            *speed = r.speed;
            return true;
        }
    }
    return false;
}

uint32_t baud_of(speed_t speed) {
    for (const Rate& r : kRates) {
        if (r.speed == speed) return r.baud;
    }
    return 9600;
}

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;
    bool wrote_file = false;
};

std::mutex g_mutex;   // guards g_pty and g_ports
Pty g_pty;
std::map<std::string, std::shared_ptr<SerialPortState>> g_ports;
// Bytes each port's reader has handled since the program started (kept across closes).
std::map<std::string, uint64_t> g_handled;
// The control-line sockets of pseudo-terminal ports, by port name; they live from the port's
// first open (or start-up) to serial_shutdown(), so a peer keeps its connection across closes.
std::map<std::string, std::shared_ptr<detail::LinesChannel>> g_lines;

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// "COM3:", "com3", "COM03:" -> "COM3:"; "" for anything else.
std::string canonical_name(const std::string& name) {
    std::string s = trim(name);
    if (!s.empty() && s.back() == ':') s.pop_back();
    if (s.size() < 4 || s.size() > 6) return {};
    for (int i = 0; i < 3; ++i) {
        if ((s[i] & ~0x20) != "COM"[i]) return {};
    }
    int n = 0;
    for (size_t i = 3; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return {};
        n = n * 10 + (s[i] - '0');
    }
    if (n < 1 || n > 255) return {};
    return "COM" + std::to_string(n) + ":";
}

// Every port host.ini maps, with its host device.
std::map<std::string, std::string> mapped_devices() {
    std::string text;
    if (!file_exists(kHostIni) || !read_file(kHostIni, &text)) return {};
    std::map<std::string, std::string> result;
    int line_no = 0;
    for (std::string& line : split_lines(text)) {
        ++line_no;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        line = trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        const std::string key = trim(line.substr(0, eq));
        const std::string port = canonical_name(key);
        if (port.empty()) continue;   // another setting
        const std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        if (value.empty()) {
            fprintf(stderr, "host.ini:%d: %s has no device path, line ignored\n", line_no, key.c_str());
            continue;
        }
        result[port] = value;   // the last mapping wins
    }
    return result;
}

// The host device that host.ini maps the port to ("" when none).
std::string mapped_device(const std::string& canonical) {
    const auto all = mapped_devices();
    const auto it = all.find(canonical);
    return it == all.end() ? std::string() : it->second;
}

// host.ini's "loopback" (any case) in place of a device path: the loop-back plug.
bool is_loopback(const std::string& device) {
    static constexpr char kWord[] = "loopback";
    if (device.size() != sizeof kWord - 1) return false;
    for (size_t i = 0; i < device.size(); ++i) {
        if ((device[i] | 0x20) != kWord[i]) return false;
    }
    return true;
}

// A pseudo-terminal's peer side (a /dev/pts/N device).
bool is_pty_slave(const std::string& path) {
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned m = major(info.st_rdev);
    return m >= 136 && m <= 143;
}

std::shared_ptr<SerialPortState> find_port(const std::string& name);

// With g_mutex held: the control-line socket of a pseudo-terminal port, made on first use.
std::shared_ptr<detail::LinesChannel> lines_channel_locked(const std::string& canonical) {
    auto& ch = g_lines[canonical];
    if (!ch) {
        const std::string file = "\\" + canonical.substr(0, canonical.size() - 1) + ".lines";
        ch = detail::LinesChannel::create(canonical, host_path(file), [canonical](uint32_t bit, bool on) {
            const std::shared_ptr<SerialPortState> st = find_port(canonical);
            if (!st || !st->sim_lines) return;
            if (on)
                st->sim_status.fetch_or(bit);
            else
                st->sim_status.fetch_and(~bit);
            st->modem_changed = true;
            st->wake_waiter();
        });
        if (!ch) g_lines.erase(canonical);
    }
    const auto it = g_lines.find(canonical);
    return it == g_lines.end() ? nullptr : it->second;
}

// Ends every control-line socket (outside g_mutex: a socket's thread may be waiting for it).
void stop_lines_channels() {
    std::map<std::string, std::shared_ptr<detail::LinesChannel>> channels;
    {
        std::lock_guard lk(g_mutex);
        channels.swap(g_lines);
    }
    for (auto& [name, ch] : channels) ch->stop();
}

}  // namespace

std::string host_config_value(const std::string& name) {
    std::string text;
    if (!file_exists(kHostIni) || !read_file(kHostIni, &text)) return {};
    std::string result;
    for (std::string& line : split_lines(text)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = trim(line.substr(0, eq));
        if (key.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < key.size(); ++i) same = same && (key[i] & ~0x20) == (name[i] & ~0x20);
        if (same) result = trim(line.substr(eq + 1));   // the last one wins
    }
    return result;
}

namespace {

void close_pty_locked() {
    if (g_pty.master >= 0) ::close(g_pty.master);
    if (g_pty.slave >= 0) ::close(g_pty.slave);
    const bool remove = g_pty.wrote_file;
    g_pty = Pty{};
    if (remove) delete_file(kPtyFile);
}

std::shared_ptr<SerialPortState> find_port(const std::string& name) {
    const std::string c = canonical_name(name);
    std::lock_guard lk(g_mutex);
    const auto it = g_ports.find(c);
    return it == g_ports.end() ? nullptr : it->second;
}

const char* parity_name(Parity p) { return p == Parity::None ? "none" : p == Parity::Odd ? "odd" : "even"; }

// Raw 8-bit mode with reads that never block; keeps the device's speed.
bool make_raw(int fd) {
    termios t;
    if (tcgetattr(fd, &t) != 0) return false;
    const speed_t in = cfgetispeed(&t), out = cfgetospeed(&t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, in);
    cfsetospeed(&t, out);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

// ---------------------------------------------------------------- main port pty

bool serial_startup() {
    std::lock_guard lk(g_mutex);
    close_pty_locked();
    // A peer may attach to the control lines of its pseudo-terminal before the program opens it.
    const auto mapped = mapped_devices();
    for (const auto& [port, device] : mapped) {
        if (is_pty_slave(device)) lines_channel_locked(port);
    }
    if (mapped.count("COM3:")) {
        if (file_exists(kPtyFile)) delete_file(kPtyFile);
        return true;
    }
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        perror("serial: posix_openpt");
        return false;
    }
    char path[256];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
        perror("serial: pseudo-terminal");
        ::close(master);
        return false;
    }
    const int slave = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        perror("serial: pseudo-terminal slave");
        ::close(master);
        return false;
    }
    // No echo and no line editing on the peer's side until a terminal program sets its own.
    make_raw(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    g_pty.master = master;
    g_pty.slave = slave;
    g_pty.path = path;
    lines_channel_locked("COM3:");
    if (write_file_atomic(kPtyFile, g_pty.path + "\n")) {
        g_pty.wrote_file = true;
    } else {
        fprintf(stderr, "serial: cannot write COM3.pty (%s)\n", file_error_name(file_last_error()));
    }
    return true;
}

void serial_shutdown() {
    stop_lines_channels();
    std::lock_guard lk(g_mutex);
    close_pty_locked();
}

std::string serial_pty_path() {
    std::lock_guard lk(g_mutex);
    return g_pty.path;
}

// ---------------------------------------------------------------- port handle

SerialPortHandle::~SerialPortHandle() { close(); }

bool SerialPortHandle::open(const std::string& name) {
    close();
    const std::string canonical = canonical_name(name);
    if (canonical.empty()) return false;
    const std::string device = mapped_device(canonical);

    std::lock_guard lk(g_mutex);
    if (g_ports.count(canonical)) return false;   // no sharing
    auto st = std::make_shared<SerialPortState>();
    st->name = canonical;
    if (is_loopback(device)) {
        // The loop-back plug: a pipe carries the written bytes back to the reader; DTR and RTS
        // drive CTS and DSR (set_control).
        int ends[2];
        if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        st->fd = ends[0];
        st->write_fd = ends[1];
        st->sim_lines = true;
    } else if (!device.empty()) {
        st->fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (st->fd < 0) return false;
        // Only a device carries a line: a regular file would read as a stream without end
        // of bytes and then of nothing, and a reader would spin on it.
        struct stat info{};
        if (fstat(st->fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) {
            fprintf(stderr, "host.ini: %s maps to %s, which is no device\n", canonical.c_str(), device.c_str());
            return false;   // the state closes it
        }
        st->is_tty = isatty(st->fd) != 0;
        if (st->is_tty) {
            if (!make_raw(st->fd)) return false;
            termios t;
            if (tcgetattr(st->fd, &t) == 0) {
                st->line.baud = baud_of(cfgetospeed(&t));
                st->line.stop_bits = (t.c_cflag & CSTOPB) ? 2 : 1;
            }
            int bits = 0;
            st->sim_lines = ioctl(st->fd, TIOCMGET, &bits) != 0;
        } else {
            st->sim_lines = true;
        }
    } else if (canonical == "COM3:" && g_pty.master >= 0) {
        st->fd = fcntl(g_pty.master, F_DUPFD_CLOEXEC, 0);
        if (st->fd < 0) return false;
        st->pty_master = true;
        st->sim_lines = true;
        st->is_tty = true;
    } else {
        return false;   // no such port on this device
    }
    st->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (st->wake_fd < 0) return false;
    // A pseudo-terminal has no control lines of its own: they go over its socket.
    if (st->is_tty && st->sim_lines) {
        st->lines = lines_channel_locked(canonical);
        if (st->lines) st->sim_status = st->lines->peer_bits();
    }
    g_ports[canonical] = st;
    state_ = std::move(st);
    return true;
}

void SerialPortHandle::close() {
    if (!state_) return;
    {
        std::lock_guard lk(g_mutex);
        const auto it = g_ports.find(state_->name);
        if (it != g_ports.end() && it->second == state_) g_ports.erase(it);
    }
    state_.reset();
}

std::string SerialPortHandle::name() const { return state_ ? state_->name : std::string(); }

bool SerialPortHandle::write(const void* data, size_t n, size_t* written) {
    size_t done = 0;
    if (written) *written = 0;
    if (!state_) return false;
    const char* p = static_cast<const char*>(data);
    const int out_fd = state_->write_fd >= 0 ? state_->write_fd : state_->fd;
    using Clock = std::chrono::steady_clock;
    auto last_progress = Clock::now();
    while (done < n) {
        const ssize_t w = ::write(out_fd, p + done, n - done);
        if (w > 0) {
            done += static_cast<size_t>(w);
            if (written) *written = done;
            last_progress = Clock::now();
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno != EAGAIN) break;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_progress).count();
        if (waited >= kWriteStallMs) break;   // nobody takes the bytes: drop them
        pollfd pfd{out_fd, POLLOUT, 0};
        ExternalBlock guard;
        const int r = ::poll(&pfd, 1, static_cast<int>(kWriteStallMs - waited));
        if (r < 0 && errno != EINTR) break;
    }
    // The main port also drives the board's serial infrared transceiver, which the board
    // model may loop back to the infrared receiver.
    if (state_->name == "COM3:" && n > 0) {
        SerialLine line;
        {
            std::lock_guard lk(state_->m);
            line = state_->line;
        }
        ir_board_serial_sent(data, n, line);
    }
    // A waiting reader looks for the transmit-empty report from now on.
    if (n > 0 && !state_->tx_pending.exchange(true)) state_->wake_waiter();
    return done == n;
}

int64_t SerialPortHandle::read(void* buffer, size_t max) {
    if (!state_) return -1;
    if (max == 0) return 0;
    for (;;) {
        const ssize_t r = ::read(state_->fd, buffer, max);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return -1;
    }
}

namespace {

// Whether bytes wait to be read on the device (false also when the device cannot tell, as a
// hung-up terminal cannot).
bool bytes_waiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 && n > 0;
}

}  // namespace

SerialWait SerialPortHandle::wait_readable(int64_t timeout_ms) {
    if (!state_) return SerialWait::Error;
    SerialPortState& st = *state_;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        if (st.cancel.exchange(false)) return SerialWait::Cancelled;
        if (st.modem_changed.exchange(false)) {
            trace("serial", "%s modem status 0x%02X", st.name.c_str(), st.sim_status.load());
            return SerialWait::ModemChanged;
        }
        int wait = -1;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? static_cast<int>(std::min<int64_t>(left, 1 << 30)) : 0;
        }
        const bool tx = st.tx_pending.load();
        // The loop-back plug's bytes leave through the pipe's other end (poll skips a -1 entry).
        const bool split = st.write_fd >= 0;
        pollfd pfd[3] = {{st.fd, static_cast<short>(POLLIN | (tx && !split ? POLLOUT : 0)), 0},
                         {st.wake_fd, POLLIN, 0},
                         {split && tx ? st.write_fd : -1, POLLOUT, 0}};
        // What is ready already is taken without blocking; only a real wait is an external block.
        int r = ::poll(pfd, 3, 0);
        if (r == 0 && wait != 0) {
            {
                std::lock_guard lk(st.wait_m);
                st.in_wait = true;
            }
            {
                ExternalBlock guard;
                r = ::poll(pfd, 3, wait);
            }
            {
                std::lock_guard lk(st.wait_m);
                st.in_wait = false;
            }
            st.wait_cv.notify_all();
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            return SerialWait::Error;
        }
        if (pfd[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(st.wake_fd, &count, sizeof count);
            continue;   // the flags say why
        }
        // A device that hung up (a USB modem pulled, the far end of its pty closed) stays
        // ready for poll for good, often readable with nothing to read: what it sent before is
        // still taken, then the hang-up is reported, or its reader would spin on it.
        if ((pfd[0].revents & (POLLERR | POLLHUP | POLLNVAL)) && !((pfd[0].revents & POLLIN) && bytes_waiting(st.fd))) {
            if (!st.hung_up.exchange(true)) trace("serial", "%s hung up", st.name.c_str());
            return SerialWait::Error;
        }
        if (pfd[0].revents & POLLIN) return SerialWait::Readable;
        if (((pfd[0].revents | pfd[2].revents) & POLLOUT) && st.tx_pending.exchange(false))
            return SerialWait::TransmitEmpty;
        if (r == 0 && timeout_ms >= 0 && Clock::now() >= deadline) return SerialWait::Timeout;
    }
}

void SerialPortHandle::cancel_wait() {
    const std::shared_ptr<SerialPortState> st = state_;
    if (!st) return;
    st->cancel = true;
    st->wake_waiter();
}

bool SerialPortHandle::set_line(const SerialLine& line) {
    if (!state_) return false;
    speed_t speed;
    if (!speed_of(line.baud, &speed)) return false;
    if (line.data_bits != 7 && line.data_bits != 8) return false;
    if (line.stop_bits != 1 && line.stop_bits != 2) return false;
    SerialPortState& st = *state_;
    if (st.is_tty && !st.pty_master) {
        termios t;
        if (tcgetattr(st.fd, &t) != 0) return false;
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
        t.c_cflag |= line.data_bits == 7 ? CS7 : CS8;
        if (line.parity != Parity::None) t.c_cflag |= PARENB;
        if (line.parity == Parity::Odd) t.c_cflag |= PARODD;
        if (line.stop_bits == 2) t.c_cflag |= CSTOPB;
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        if (tcsetattr(st.fd, TCSANOW, &t) != 0) return false;
    }
    {
        std::lock_guard lk(st.m);
        st.line = line;
    }
    trace("serial", "%s baud %u data %d parity %s stop %d", st.name.c_str(), line.baud, line.data_bits,
          parity_name(line.parity), line.stop_bits);
    if (st.lines) st.lines->send("baud", std::to_string(line.baud));
    return true;
}

SerialLine SerialPortHandle::line() const {
    if (!state_) return {};
    std::lock_guard lk(state_->m);
    return state_->line;
}

bool SerialPortHandle::purge() {
    if (!state_) return false;
    SerialPortState& st = *state_;
    // On the pseudo-terminal what was written is already in the peer's input: only what
    // waits for the program is dropped.
    if (st.is_tty) tcflush(st.fd, st.pty_master ? TCIFLUSH : TCIOFLUSH);
    // Whatever the flush left behind in the receive direction goes too.
    char buf[256];
    for (int i = 0; i < 4096; ++i) {
        const ssize_t r = ::read(st.fd, buf, sizeof buf);
        if (r <= 0 && !(r < 0 && errno == EINTR)) break;
    }
    return true;
}

namespace {

bool set_control(SerialPortState& st, int bit, bool on, bool SerialPortState::*field, const char* what) {
    if (!st.sim_lines) {
        if (ioctl(st.fd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0) return false;
    }
    {
        std::lock_guard lk(st.m);
        st.*field = on;
    }
    trace("serial", "%s %s %s", st.name.c_str(), what, on ? "on" : "off");
    if (st.write_fd >= 0) {
        // The loop-back plug wires DTR to CTS and RTS to DSR.
        const uint32_t line = bit == TIOCM_DTR ? kModemCts : kModemDsr;
        if (on)
            st.sim_status.fetch_or(line);
        else
            st.sim_status.fetch_and(~line);
        st.modem_changed = true;
        st.wake_waiter();
    }
    if (st.lines) st.lines->send(what, on ? "1" : "0");
    return true;
}

}  // namespace

bool SerialPortHandle::set_dtr(bool on) {
    return state_ && set_control(*state_, TIOCM_DTR, on, &SerialPortState::dtr, "dtr");
}

bool SerialPortHandle::set_rts(bool on) {
    return state_ && set_control(*state_, TIOCM_RTS, on, &SerialPortState::rts, "rts");
}

bool SerialPortHandle::set_break(bool on) {
    if (!state_) return false;
    SerialPortState& st = *state_;
    if (st.is_tty && !st.pty_master) {
        if (ioctl(st.fd, on ? TIOCSBRK : TIOCCBRK) != 0) return false;
    }
    {
        std::lock_guard lk(st.m);
        st.brk = on;
    }
    trace("serial", "%s break %s", st.name.c_str(), on ? "on" : "off");
    if (st.lines) st.lines->send("break", on ? "1" : "0");
    return true;
}

uint32_t SerialPortHandle::modem_status() const {
    if (!state_) return 0;
    if (state_->sim_lines) return state_->sim_status.load();
    int bits = 0;
    if (ioctl(state_->fd, TIOCMGET, &bits) != 0) return 0;
    uint32_t s = 0;
    if (bits & TIOCM_CTS) s |= kModemCts;
    if (bits & TIOCM_DSR) s |= kModemDsr;
    if (bits & TIOCM_RI) s |= kModemRing;
    if (bits & TIOCM_CD) s |= kModemCd;
    return s;
}

// ---------------------------------------------------------------- side channel

bool serial_sim_set_modem_status(const std::string& name, uint32_t bits) {
    const std::shared_ptr<SerialPortState> st = find_port(name);
    if (!st || !st->sim_lines) return false;
    st->sim_status = bits & (kModemCts | kModemDsr | kModemRing | kModemCd);
    st->modem_changed = true;
    st->wake_waiter();
    return true;
}

bool serial_board_line(const std::string& name, BoardLine line, bool on) {
    const char* what = line == BoardLine::Reset ? "reset" : "power";
    const std::shared_ptr<SerialPortState> st = find_port(name);
    if (!st) {
        trace("serial", "%s board %s %s: the port is not open", name.c_str(), what, on ? "on" : "off");
        return false;
    }
    trace("serial", "%s board %s %s", st->name.c_str(), what, on ? "on" : "off");
    if (st->lines) st->lines->send(what, on ? "1" : "0");
    return true;
}

void SerialPortHandle::note_handled(size_t n) {
    if (!state_ || n == 0) return;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_handled[state_->name] += n;
}

uint64_t serial_handled_bytes(const std::string& name) {
    const std::string c = canonical_name(name);
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_handled.find(c);
    return it == g_handled.end() ? 0 : it->second;
}

bool serial_sim_state(const std::string& name, SerialSimState* out) {
    const std::shared_ptr<SerialPortState> st = find_port(name);
    if (!st) return false;
    std::lock_guard lk(st->m);
    out->line = st->line;
    out->dtr = st->dtr;
    out->rts = st->rts;
    out->brk = st->brk;
    out->modem_status = st->sim_lines ? st->sim_status.load() : 0;
    return true;
}

}  // namespace plat
