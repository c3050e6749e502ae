// The speech server stand-in: reads copy-data frames from the program, records them, replies,
// and sends the voice list and speaking reports as the behaviour chosen by the test asks.
#include "acapela_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace acapela_peer {

namespace {

// A kCopyData frame carries a message code and its data; a kReply frame carries the result in the
// code field and no data.
constexpr uint32_t kCopyData = 1, kReply = 2;
// Checked before the buffer is sized, so a damaged size field cannot ask for gigabytes; a larger
// size ends the connection.
constexpr uint32_t kMaxData = 65536;

// The top byte is widened to unsigned first, because shifting a promoted int by 24 could reach its
// sign bit.
uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// A stream socket may take only part of a buffer, so this loops until all n bytes are gone.
// MSG_NOSIGNAL turns a closed connection into a false result instead of a SIGPIPE that would end
// the process.
bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads n bytes, polling so that a stop request is seen; false at the end or on stop.
bool read_all(int fd, uint8_t* p, size_t n, const std::atomic<bool>& stop) {
    while (n > 0) {
        pollfd pf{fd, POLLIN, 0};
        // The 50 ms timeout bounds how long a silent connection can delay noticing stop.
        int r = poll(&pf, 1, 50);
        if (stop) return false;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) continue;
        ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

std::string Message::text() const {
    std::string s;
    // A trailing odd byte is ignored. Only the low byte of each unit is kept, so 0x20AC becomes
    // 0xAC.
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        const uint32_t c = data[i] | data[i + 1] << 8;
        if (c == 0) break;
        s.push_back(static_cast<char>(c & 0xFF));
    }
    return s;
}

uint32_t Message::word() const { return data.size() == 4 ? get32(data.data()) : 0; }

std::vector<uint8_t> Word(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The head is three little-endian words, 12 bytes, which Serve reads back in the same order. A
// reply of 1 is 02 00 00 00, 01 00 00 00, 00 00 00 00.
std::vector<uint8_t> Frame(uint32_t kind, uint32_t code, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (uint32_t v : {kind, code, static_cast<uint32_t>(data.size())}) {
        auto w = Word(v);
        out.insert(out.end(), w.begin(), w.end());
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Peer::Peer(const std::string& socket_path, Behaviour behaviour) : path_(socket_path), behaviour_(std::move(behaviour)) {
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must leave room for its NUL. This and the later failures leave listen_fd_ at -1,
    // which listening() reports and which makes Start do nothing.
    if (path_.size() >= sizeof addr.sun_path) return;
    memcpy(addr.sun_path, path_.c_str(), path_.size());
    // bind fails on a path that already exists, even when nobody listens there any more.
    unlink(path_.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    listen_fd_ = fd;
}

Peer::~Peer() {
    // The thread uses the listening socket and the other members, so it must be joined before they
    // go.
    Stop();
    if (listen_fd_ >= 0) {
        close(listen_fd_);
        unlink(path_.c_str());
    }
}

void Peer::Start() {
    // Assigning to a std::thread that is still joinable would terminate the process.
    if (thread_.joinable() || listen_fd_ < 0) return;
    thread_ = std::thread([this] { Run(); });
}

void Peer::Stop() {
    // The flag is not cleared again, so a Run after Stop returns at once.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

// Connections are served one after another; a second client waits in the listen backlog until
// Serve returns.
void Peer::Run() {
    while (!stop_ && !shut_down_) {
        pollfd pf{listen_fd_, POLLIN, 0};
        if (poll(&pf, 1, 50) <= 0) continue;
        int c = accept(listen_fd_, nullptr, nullptr);
        if (c < 0) continue;
        conn_fd_ = c;
        Serve(c);
        conn_fd_ = -1;
        close(c);
    }
}

std::vector<Message> Peer::Received() {
    std::lock_guard lk(m_);
    return received_;
}

bool Peer::SendFrame(int fd, uint32_t code, const std::vector<uint8_t>& data) {
    const auto f = Frame(kCopyData, code, data);
    // Send may run on a test's thread while Serve writes on its own; the lock keeps each frame's
    // bytes together on the stream.
    std::lock_guard lk(write_m_);
    return write_all(fd, f.data(), f.size());
}

bool Peer::Send(uint32_t code, const std::vector<uint8_t>& data) {
    const int fd = conn_fd_;
    return fd >= 0 && SendFrame(fd, code, data);
}

bool Peer::Reply(int fd, uint32_t result) {
    const auto f = Frame(kReply, result, {});
    std::lock_guard lk(write_m_);
    return write_all(fd, f.data(), f.size());
}

void Peer::Serve(int fd) {
    // The count goes first, then one NUL-ended 8-bit name per voice, then the main and prompt
    // voice. The default voices give 2, "Heather", "Ryan", 0, 1.
    auto send_voices = [&] {
        SendFrame(fd, 0xACAF, Word(static_cast<uint32_t>(behaviour_.voices.size())));
        for (const std::string& v : behaviour_.voices) {
            std::vector<uint8_t> name(v.begin(), v.end());
            name.push_back(0);
            SendFrame(fd, 0xACB2, name);
        }
        SendFrame(fd, 0xACB0, Word(behaviour_.main_voice));
        SendFrame(fd, 0xACB1, Word(behaviour_.prompt_voice));
        // These bytes bypass Frame, so a test can send a head whose kind or size is wrong.
        for (const auto& raw : behaviour_.extra_frames) {
            std::lock_guard lk(write_m_);
            write_all(fd, raw.data(), raw.size());
        }
    };
    for (;;) {
        uint8_t head[12];
        if (!read_all(fd, head, sizeof head, stop_)) return;
        const uint32_t kind = get32(head), code = get32(head + 4), size = get32(head + 8);
        if (size > kMaxData) return;
        Message msg;
        msg.code = code;
        msg.data.resize(size);
        if (size > 0 && !read_all(fd, msg.data.data(), size, stop_)) return;
        if (kind == kReply) continue;   // the program's answer to one of our messages
        if (kind != kCopyData) return;
        {
            // Recorded before any reply, so a request that has been answered is already in
            // Received(), and so is one left unanswered through silent_code.
            std::lock_guard lk(m_);
            received_.push_back(msg);
        }
        if (behaviour_.silent_code != 0 && code == behaviour_.silent_code) continue;
        // Only the low 16 bits pick the case: 0x1ACA9 is handled as 0xACA9, while the recorded
        // message keeps the full code.
        switch (code & 0xFFFF) {
        case 0xACA7:
            // In this order the program receives copy-data messages while it still waits for the
            // answer to its own request.
            if (behaviour_.voices_before_reply) send_voices();
            Reply(fd, 1);
            if (!behaviour_.voices_before_reply) send_voices();
            break;
        case 0xACA9:
            Reply(fd, 1);
            if (behaviour_.report_speaking) {
                SendFrame(fd, 0xACAD, Word(0));
                SendFrame(fd, 0xACAD, Word(1));
            }
            break;
        case 0xACA8:
            Reply(fd, 1);
            // Returning ends only this connection; the flag also ends the loop in Run, which
            // closes the socket first.
            shut_down_ = true;
            return;
        default: Reply(fd, 1); break;
        }
    }
}

}  // namespace acapela_peer
