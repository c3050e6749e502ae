// Companion processes: connecting to a companion's socket in the device root, copy-data
// frames and their replies, the reader thread that delivers the companion's messages, and
// starting a companion program.
#include "companion.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <thread>

#include "files.h"
#include "local_socket.h"
#include "sync.h"
#include "trace.h"

// Exchanges framed messages with another process over a stream socket and can start such a
// process. companion_connect opens the socket and starts a thread in reader_loop, which passes
// incoming copy-data to the reply window and hands replies to companion_send. Sender and reader
// meet in CompanionLink: the reply and the up flag pass under its mutex and condition variable,
// while whole frames are written under a lock of their own. Once down, a link stays down; closing
// shuts the socket, waits for the reader and then closes the descriptor.
extern char** environ;

namespace plat {

// m guards up, reply_ready and reply_code. fd and reply_window are set before the reader starts
// and read without a lock, so they must not change until it has ended.
class CompanionLink {
public:
    int fd = -1;
    HWND reply_window = nullptr;
    std::mutex m;
    std::condition_variable cv;
    bool up = true;
    bool reply_ready = false;
    uint32_t reply_code = 0;
    std::mutex write_m;   // one frame at a time on the socket
    std::mutex send_m;    // one copy-data waiting for its reply at a time
    Thread reader;
};

namespace {

// Writes the low byte first whatever the host's byte order: 0x00010002 becomes 02 00 01 00.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

bool write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        // send may take fewer bytes than asked, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE, which would end the process by default.
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool write_frame(CompanionLink& link, uint32_t kind, uint32_t code, const void* data, uint32_t size) {
    uint8_t head[12];
    put32(head, kind);
    put32(head + 4, code);
    put32(head + 8, size);
    // Held over head and data, because the reader's replies and companion_send's messages go out
    // from different threads and their bytes must not mix.
    std::lock_guard lk(link.write_m);
    if (!write_all(link.fd, head, sizeof head)) return false;
    return size == 0 || write_all(link.fd, static_cast<const uint8_t*>(data), size);
}

// Reads n bytes; false at the end of the link or on an error.
bool read_all(int fd, uint8_t* p, size_t n) {
    while (n > 0) {
        pollfd pf{fd, POLLIN, 0};
        int r;
        {
            // The scope covers the wait in poll and ends before recv fetches the bytes.
            ExternalBlock blocked;
            r = poll(&pf, 1, -1);
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        ssize_t got = ::recv(fd, p, n, 0);
        if (got < 0 && errno == EINTR) continue;
        // A result of 0 means that the peer closed its end, possibly in the middle of a frame.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

void mark_down(CompanionLink& link) {
    std::lock_guard lk(link.m);
    link.up = false;
    link.cv.notify_all();
}

int reader_loop(CompanionLink* link) {
    std::vector<uint8_t> data;
    for (;;) {
        uint8_t head[12];
        if (!read_all(link->fd, head, sizeof head)) break;
        const uint32_t kind = get32(head), code = get32(head + 4), size = get32(head + 8);
        // Checked before the data is read: after a bad head there is no telling where the next
        // frame starts, so the link cannot go on.
        if ((kind != kCompanionCopyData && kind != kCompanionReply) || size > kCompanionMaxData ||
            (kind == kCompanionReply && size != 0)) {
            trace("companion", "damaged frame kind %u size %u: link closed", kind, size);
            break;
        }
        if (kind == kCompanionReply) {
            std::lock_guard lk(link->m);
            link->reply_code = code;
            // Replies carry no number that ties them to a message. They match because send_m lets
            // one message wait at a time.
            link->reply_ready = true;
            link->cv.notify_all();
            continue;
        }
        // A NUL after the data keeps a text without its own NUL from being read past its end.
        data.assign(size + 1, 0);
        if (size > 0 && !read_all(link->fd, data.data(), size)) break;
        CopyData cd;
        cd.dwData = code;
        cd.cbData = size;
        cd.lpData = size > 0 ? data.data() : nullptr;
        LRESULT result = 0;
        // The reader stands still until the window has answered, and frames behind this one wait.
        // The data buffer is reused for the next frame, so cd is good only during this call.
        if (link->reply_window) result = send_message(link->reply_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cd));
        // Without a reply window the companion still gets an answer, with result 0.
        if (!write_frame(*link, kCompanionReply, static_cast<uint32_t>(result), nullptr, 0)) break;
    }
    mark_down(*link);
    return 0;
}

}  // namespace

std::string companion_socket_path(const std::string& window_name) {
    return device_root() + "/." + window_name + ".sock";
}

std::shared_ptr<CompanionLink> companion_connect(const std::string& window_name, HWND reply_window) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    sockaddr_un addr;
    socklen_t len = detail::local_socket_address(companion_socket_path(window_name), addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        close(fd);
        return nullptr;
    }
    auto link = std::make_shared<CompanionLink>();
    link->fd = fd;
    link->reply_window = reply_window;
    // The thread gets a plain pointer: a shared one would keep the link alive from inside itself.
    CompanionLink* raw = link.get();
    if (!link->reader.start("companion " + window_name, [raw] { return reader_loop(raw); })) {
        close(fd);
        return nullptr;
    }
    // The returned pointer has its own count. When its last copy goes, the deleter closes the link
    // while keep still holds the object's memory.
    return std::shared_ptr<CompanionLink>(link.get(), [keep = link](CompanionLink* l) { companion_close(l); });
}

bool companion_alive(const CompanionLink* link) {
    if (!link) return false;
    auto* l = const_cast<CompanionLink*>(link);
    std::lock_guard lk(l->m);
    return l->up;
}

bool companion_send(CompanionLink* link, uintptr_t code, const void* data, uint32_t size, int timeout_ms,
                    LRESULT* result) {
    if (!link || size > kCompanionMaxData || (size > 0 && !data)) return false;
    std::lock_guard one(link->send_m);
    {
        std::lock_guard lk(link->m);
        if (!link->up) return false;
        // Cleared before the frame goes out; clearing it afterwards could drop a quick reply.
        link->reply_ready = false;
    }
    if (!write_frame(*link, kCompanionCopyData, static_cast<uint32_t>(code), data, size)) {
        // Part of the frame may have been sent, so the stream can no longer be trusted to be in
        // step.
        mark_down(*link);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        {
            std::unique_lock lk(link->m);
            // Waits in slices of 5 ms, so that peek_message below gets its turn between them. Even
            // a time-out of 0 looks for the reply once.
            link->cv.wait_for(lk, std::chrono::milliseconds(5), [&] { return link->reply_ready || !link->up; });
            if (link->reply_ready) {
                link->reply_ready = false;
                // The code is taken as signed: 0xFFFFFFFF comes back as -1.
                if (result) *result = static_cast<int32_t>(link->reply_code);
                return true;
            }
            if (!link->up) return false;
        }
        // What the companion sends while we wait may be for a window of this thread.
        Msg m;
        peek_message(&m, false);
        if (std::chrono::steady_clock::now() >= deadline) break;
    }
    trace("companion", "no reply to 0x%04lX: link closed", static_cast<unsigned long>(code));
    // A late reply would be taken for the answer to the next message. The descriptor itself stays
    // open, as the reader may still be using it.
    shutdown(link->fd, SHUT_RDWR);
    mark_down(*link);
    return false;
}

void companion_close(CompanionLink* link) {
    if (!link) return;
    if (link->fd >= 0) shutdown(link->fd, SHUT_RDWR);
    mark_down(*link);
    if (link->reader.started()) {
        // The reader may be handing a message to a window of this thread: answer it meanwhile.
        while (!link->reader.join(0)) {
            Msg m;
            peek_message(&m, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Closed after the reader has ended; earlier, the system could give the same number to another
    // file while the reader still polls it.
    if (link->fd >= 0) close(link->fd);
    link->fd = -1;
}

bool process_start(const std::string& device_path) {
    const std::string path = host_path(device_path);
    struct stat st;
    // A folder can pass the X_OK test as well, so the path must also be a regular file.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string root = device_root();
    posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>(root.c_str()), nullptr};
    pid_t pid = 0;
    int r = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself.
    if (r != 0) return false;
    // The program runs on by itself; its end is collected so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    trace("process", "start \"%s\"", device_path.c_str());
    return true;
}

}  // namespace plat
