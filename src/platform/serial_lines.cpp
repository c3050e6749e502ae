// The control-line side channel of a pseudo-terminal port: the peer's line parser, the splitter
// that bounds its lines, and the socket with the thread that serves one peer at a time.
#include "serial_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "local_socket.h"
#include "serial.h"
#include "trace.h"

namespace plat {

namespace {

struct LineName {
    std::string_view name;
    uint32_t bit;
};
constexpr LineName kPeerLines[] = {{"cts", kModemCts}, {"dsr", kModemDsr}, {"cd", kModemCd}, {"ri", kModemRing}};

// The program's lines in the order a new peer is told them.
constexpr const char* kProgramLines[] = {"baud", "dtr", "rts", "break", "reset", "power"};
// A peer's ignored lines are traced up to this many a connection, so a flood of junk cannot
// flood the trace.
constexpr int kIgnoredTraced = 16;

}  // namespace

PeerLineResult parse_peer_line(std::string_view line, uint32_t* bit, bool* on) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return PeerLineResult::Unknown;
    const std::string_view name = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    const LineName* found = nullptr;
    for (const LineName& l : kPeerLines) {
        if (l.name == name) found = &l;
    }
    if (!found) return PeerLineResult::Unknown;
    if (value != "0" && value != "1") return PeerLineResult::BadValue;
    *bit = found->bit;
    *on = value == "1";
    return PeerLineResult::Ok;
}

void PeerLineSplitter::feed(const char* data, size_t n, const Each& each) {
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!overflow_) each(buf_, false);
            buf_.clear();
            overflow_ = false;
            continue;
        }
        if (overflow_) continue;
        if (buf_.size() >= kMaxLine) {
            // Reported at once, so that a peer sending without end is seen without waiting
            // for a line end that may never come.
            each(buf_, true);
            buf_.clear();
            overflow_ = true;
            continue;
        }
        buf_ += c;
    }
}

std::string peer_line_for_trace(std::string_view line) { return trace_quoted(line, {.cut = 40}); }

namespace detail {

std::shared_ptr<LinesChannel> LinesChannel::create(const std::string& port, const std::string& host_path,
                                                   OnPeer on_peer) {
    std::shared_ptr<LinesChannel> ch(new LinesChannel);
    ch->port_ = port;
    ch->path_ = host_path;
    ch->on_peer_ = std::move(on_peer);
    ch->bits_ = kModemCts | kModemDsr;
    ch->listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ch->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (ch->listen_fd_ < 0 || ch->wake_fd_ < 0) return nullptr;
    ::unlink(host_path.c_str());   // left by a program that did not end cleanly
    sockaddr_un addr;
    const socklen_t len = local_socket_address(host_path, addr);
    if (::bind(ch->listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(ch->listen_fd_, 4) != 0) {
        fprintf(stderr, "serial: cannot make the line socket %s: %s\n", host_path.c_str(), strerror(errno));
        return nullptr;
    }
    LinesChannel* self = ch.get();
    ch->thread_ = std::thread([self] { self->run(); });
    return ch;
}

LinesChannel::~LinesChannel() {
    stop();
    if (listen_fd_ >= 0) ::close(listen_fd_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
}

void LinesChannel::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    thread_.join();
    std::lock_guard lk(m_);
    if (peer_fd_ >= 0) ::close(peer_fd_);
    peer_fd_ = -1;
    ::unlink(path_.c_str());
}

bool LinesChannel::write_locked(const std::string& text) {
    if (peer_fd_ < 0 || peer_stalled_) return false;
    const ssize_t w = ::send(peer_fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (w == static_cast<ssize_t>(text.size())) return true;
    // Half a line would garble the next one: a peer that takes no more is let go (it may connect
    // again and is told the state then); one that went away is noticed by the thread too.
    peer_stalled_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    return false;
}

void LinesChannel::send(const std::string& key, const std::string& value) {
    std::lock_guard lk(m_);
    last_[key] = value;
    write_locked(key + " " + value + "\n");
}

void LinesChannel::drop_peer_locked(const char* why) {
    if (peer_fd_ < 0) return;
    ::close(peer_fd_);
    peer_fd_ = -1;
    peer_stalled_ = false;
    trace("serial", "%s lines peer %s", port_.c_str(), why);
}

void LinesChannel::run() {
    PeerLineSplitter splitter;
    const auto ignored = [this](const char* why, const std::string& line) {
        if (++ignored_ <= kIgnoredTraced)
            trace("serial", "%s lines ignored: %s \"%s\"", port_.c_str(), why, peer_line_for_trace(line).c_str());
        if (ignored_ == kIgnoredTraced) trace("serial", "%s lines ignored: no more traced", port_.c_str());
    };
    const auto each = [&](const std::string& line, bool too_long) {
        if (too_long) {
            ignored("line over 64 bytes", line);
            return;
        }
        uint32_t bit = 0;
        bool on = false;
        const PeerLineResult r = parse_peer_line(line, &bit, &on);
        if (r != PeerLineResult::Ok) {
            ignored(r == PeerLineResult::BadValue ? "value not 0 or 1" : "unknown line", line);
            return;
        }
        if (on)
            bits_.fetch_or(bit);
        else
            bits_.fetch_and(~bit);
        trace("serial", "%s peer %s %s", port_.c_str(), line.substr(0, line.find(' ')).c_str(), on ? "on" : "off");
        on_peer_(bit, on);
    };
    while (!stopping_.load()) {
        int peer;
        {
            std::lock_guard lk(m_);
            if (peer_stalled_) drop_peer_locked("stalled, dropped");
            peer = peer_fd_;
        }
        pollfd pfd[3] = {{wake_fd_, POLLIN, 0}, {listen_fd_, POLLIN, 0}, {peer, POLLIN, 0}};
        const int r = ::poll(pfd, peer >= 0 ? 3 : 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (pfd[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
            continue;   // stopping, or a stalled peer: both are looked at above
        }
        if (pfd[1].revents & POLLIN) {
            const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                std::lock_guard lk(m_);
                drop_peer_locked("replaced");
                peer_fd_ = fd;
                splitter = PeerLineSplitter{};
                ignored_ = 0;
                trace("serial", "%s lines peer connected", port_.c_str());
                for (const char* key : kProgramLines) {
                    const auto it = last_.find(key);
                    if (it != last_.end()) write_locked(it->first + " " + it->second + "\n");
                }
            }
            continue;
        }
        if (peer >= 0 && (pfd[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[256];
            const ssize_t n = ::read(peer, buf, sizeof buf);
            if (n > 0) {
                splitter.feed(buf, static_cast<size_t>(n), each);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                std::lock_guard lk(m_);
                drop_peer_locked("gone");
            }
        }
    }
}

}  // namespace detail

}  // namespace plat
