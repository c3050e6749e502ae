// One instance per device root: the lock file, the local socket the first instance listens on,
// and the request a second instance sends it to restore its window.
#include "instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "local_socket.h"
#include "sync.h"
#include "trace.h"

namespace plat {
namespace {

std::mutex g_mutex;
int g_lock_fd = -1;
bool g_listening = false;   // the socket file is ours to remove
int g_wake_pipe[2] = {-1, -1};
std::string g_sock_path;
std::string g_error;
std::function<void()> g_restore;
Thread* g_listener = nullptr;

void serve_one(int fd) {
    char buf[64] = {};
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1000) > 0) {
        ssize_t n = read(fd, buf, sizeof buf - 1);
        if (n > 0 && strncmp(buf, "restore", 7) == 0) {
            trace("instance", "restore requested by a second instance");
            std::function<void()> handler;
            {
                std::lock_guard lk(g_mutex);
                handler = g_restore;
            }
            if (handler) handler();
            ssize_t w = write(fd, "ok\n", 3);
            (void)w;
        }
    }
    close(fd);
}

// The listener owns the listening socket and the wake pipe's reading end and closes them when
// it ends: a release that could not wait for it (the virtual clock does not wait for a thread
// blocked in the host's poll) never closes them under it.
int listener_loop(int listen_fd, int wake_fd) {
    for (;;) {
        pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        int r;
        {
            ExternalBlock blocked;
            r = poll(fds, 2, -1);
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (fds[1].revents & (POLLIN | POLLHUP))) break;
        if (fds[0].revents & POLLIN) {
            int c = accept(listen_fd, nullptr, nullptr);
            if (c >= 0) serve_one(c);
        }
    }
    close(listen_fd);
    close(wake_fd);
    return 0;
}

bool ask_first_to_restore(const std::string& sock) {
    // The first instance may still be setting its socket up: try for a few seconds.
    for (int attempt = 0; attempt < 50; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        sockaddr_un addr;
        socklen_t len = detail::local_socket_address(sock, addr);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) {
            ssize_t w = write(fd, "restore\n", 8);
            char buf[8] = {};
            pollfd p{fd, POLLIN, 0};
            bool ok = w == 8 && poll(&p, 1, 3000) > 0 && read(fd, buf, sizeof buf) > 0;
            close(fd);
            return ok;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

}  // namespace

InstanceClaim instance_claim(const std::string& root_dir, const std::string& class_name) {
    std::lock_guard lk(g_mutex);
    if (g_lock_fd >= 0) return InstanceClaim::First;
    std::string lock_path = root_dir + "/." + class_name + ".lock";
    g_sock_path = root_dir + "/." + class_name + ".sock";
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        g_error = "cannot create " + lock_path + ": " + strerror(errno);
        return InstanceClaim::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        if (ask_first_to_restore(g_sock_path)) return InstanceClaim::HandedOver;
        g_error = "another instance holds " + root_dir + " but does not answer";
        return InstanceClaim::Failed;
    }
    g_lock_fd = fd;

    // A socket file left by a process that ended without cleaning up is stale now.
    unlink(g_sock_path.c_str());
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    socklen_t len = detail::local_socket_address(g_sock_path, addr);
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(s, 4) != 0 ||
        pipe2(g_wake_pipe, O_CLOEXEC) != 0) {
        g_error = "cannot listen on " + g_sock_path + ": " + strerror(errno);
        if (s >= 0) close(s);
        // The lock alone still keeps a second process out; it just cannot hand over.
        return InstanceClaim::First;
    }
    g_listener = new Thread;
    int wake_fd = g_wake_pipe[0];
    if (!g_listener->start("instance", [s, wake_fd] { return listener_loop(s, wake_fd); })) {
        delete g_listener;
        g_listener = nullptr;
        close(s);
        close(wake_fd);
    }
    // From here the listener thread owns both descriptors.
    g_listening = true;
    g_wake_pipe[0] = -1;
    return InstanceClaim::First;
}

void instance_set_restore_handler(std::function<void()> handler) {
    std::lock_guard lk(g_mutex);
    g_restore = std::move(handler);
}

void instance_release() {
    Thread* listener;
    {
        std::lock_guard lk(g_mutex);
        listener = g_listener;
        g_listener = nullptr;
        if (g_wake_pipe[1] >= 0) {
            ssize_t w = write(g_wake_pipe[1], "x", 1);
            (void)w;
        }
    }
    if (listener) {
        if (clock_is_virtual())
            clock_run_until([listener] { return !listener->running(); }, 1000);
        listener->join(clock_is_virtual() ? 0 : 2000);
        delete listener;
    }
    std::lock_guard lk(g_mutex);
    if (g_listening) {
        unlink(g_sock_path.c_str());
        g_listening = false;
    }
    for (int& fd : g_wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (g_lock_fd >= 0) {
        close(g_lock_fd);
        g_lock_fd = -1;
    }
    g_restore = nullptr;
}

const std::string& instance_error() { return g_error; }

}  // namespace plat
