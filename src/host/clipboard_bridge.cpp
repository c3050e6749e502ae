// The clipboard bridge: program threads' requests for the host's clipboard carried out on the
// window's thread within a time limit, setting the program's clipboard as another program
// would, and the test probe that takes clipboard commands from a named pipe.
#include "clipboard_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/sync.h"
#include "platform/trace.h"

namespace host {

// Shared by the requester and the window's thread, so it outlives a requester that gave up
// waiting. The result fields are written before answered is set under the mutex, and the requester
// reads them only after seeing it set.
struct ClipboardBridge::Request {
    bool is_put = false;
    std::string text;           // put: the text; get: the answer
    bool ok = false;
    std::string error;
    bool answered = false;      // guarded by the bridge's mutex
    plat::Event done{true};
};

// Remembers the constructing thread as the window's thread; call() compares against it to choose
// between running a request directly and queueing it.
ClipboardBridge::ClipboardBridge(HostCalls calls, size_t max_put_bytes, plat::Millis answer_limit)
    : calls_(std::move(calls)),
      max_put_bytes_(max_put_bytes),
      answer_limit_(answer_limit),
      window_thread_(std::this_thread::get_id()) {}

bool ClipboardBridge::put(const std::string& utf8, std::string* error) {
    if (utf8.size() > max_put_bytes_) {
        *error = "The text is too large for the host's clipboard (" + std::to_string(utf8.size()) +
                 " bytes, at most " + std::to_string(max_put_bytes_) + ").";
        return false;
    }
    auto r = std::make_shared<Request>();
    r->is_put = true;
    r->text = utf8;
    return call(r, error);
}

// On failure the caller's string is left as it was.
bool ClipboardBridge::get(std::string* utf8, std::string* error) {
    auto r = std::make_shared<Request>();
    if (!call(r, error)) return false;
    utf8->swap(r->text);
    return true;
}

void ClipboardBridge::run(Request& r) {
    r.ok = r.is_put ? calls_.put(r.text, &r.error) : calls_.get(&r.text, &r.error);
    // The swap gives up the put text's memory at once, not when the last holder drops the request.
    if (r.is_put) std::string().swap(r.text);
}

// Queues the request, wakes the window's thread and waits. On the window's thread itself it runs
// directly, since that thread would otherwise wait for its own serve().
bool ClipboardBridge::call(const std::shared_ptr<Request>& r, std::string* error) {
    if (std::this_thread::get_id() == window_thread_) {
        run(*r);
    } else {
        {
            std::lock_guard lk(m_);
            // Tested under the lock that guards the queue, so no request can slip in after close()
            // has emptied it.
            if (closed_) {
                *error = "The window is closed; the host's clipboard cannot be reached.";
                return false;
            }
            waiting_.push_back(r);
        }
        calls_.wake();
        r->done.wait(answer_limit_);
        std::lock_guard lk(m_);
        // The flag decides, not the result of the wait, so an answer that arrives just as the
        // limit passes still counts.
        if (!r->answered) {
            // Taken back so that the window's thread does not carry it out after all.
            std::erase(waiting_, r);
            *error = "The window did not answer the clipboard request in time.";
            return false;
        }
    }
    if (!r->ok) *error = r->error;
    return r->ok;
}

// The lock is released while a request runs, so other threads can queue more meanwhile; the loop
// looks again and serves those too before it returns.
void ClipboardBridge::serve() {
    for (;;) {
        std::shared_ptr<Request> r;
        {
            std::lock_guard lk(m_);
            if (waiting_.empty()) return;
            r = waiting_.front();
            waiting_.pop_front();
        }
        run(*r);
        {
            std::lock_guard lk(m_);
            r->answered = true;
        }
        r->done.set();
    }
}

// Marks the waiting requests as answered with ok false, so their requesters return this reason at
// once instead of running into the time limit.
void ClipboardBridge::close() {
    std::deque<std::shared_ptr<Request>> refused;
    {
        std::lock_guard lk(m_);
        closed_ = true;
        refused.swap(waiting_);
        for (auto& r : refused) {
            r->ok = false;
            r->error = "The window closed before the host's clipboard could be reached.";
            r->answered = true;
        }
    }
    // Signalled after the lock is released, because each woken requester takes it next.
    for (auto& r : refused) r->done.set();
}

// The text is converted before the clipboard is opened, so one that is not UTF-8 leaves the
// present contents alone.
bool put_clipboard_text(const std::string& utf8, std::string* error) {
    bool valid = true;
    const std::u16string text = plat::clipboard_text_from_host(utf8, &valid);
    if (!valid) {
        *error = "the text is not UTF-8";
        return false;
    }
    if (!plat::clipboard_open()) {
        *error = plat::clipboard_last_error();
        return false;
    }
    const bool ok = plat::clipboard_empty() && plat::clipboard_set_text(text);
    // The reason is fetched before the close, while the failed step is still the latest clipboard
    // call.
    if (!ok) *error = plat::clipboard_last_error();
    plat::clipboard_close();
    return ok;
}

// "set " with nothing after the blank puts an empty text, "set" alone is reported as unknown, and
// an empty line is ignored.
void ClipboardProbe::handle_line(const std::string& line) {
    if (line.starts_with("set ")) {
        std::string error;
        if (!put_clipboard_text(line.substr(4), &error)) plat::trace("clipboard", "set failed: %s", error.c_str());
    } else if (line == "get") {
        std::u16string text;
        if (plat::clipboard_open() && plat::clipboard_get_text(&text))
            plat::trace_line("clipboard get " + plat::clipboard_quoted(text));
        else
            plat::trace("clipboard", "get failed: %s", plat::clipboard_last_error().c_str());
        plat::clipboard_close();
    } else if (!line.empty()) {
        fprintf(stderr, "tolvern: clipboard probe: unknown line \"%s\" (set TEXT, get)\n", line.c_str());
    }
}

bool ClipboardProbe::start(const std::string& fifo_path) {
    struct stat st;
    // Checked before opening, because open would accept an ordinary file as well.
    if (stat(fifo_path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        fprintf(stderr, "tolvern: the clipboard probe %s is not a named pipe\n", fifo_path.c_str());
        return false;
    }
    // Opened for writing too, so that the pipe never reads as ended between two writers.
    fd_ = open(fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        fprintf(stderr, "tolvern: cannot open the clipboard probe %s: %s\n", fifo_path.c_str(), strerror(errno));
        return false;
    }
    // The test driving the probe waits for this line: before it, the window (and with it the
    // host's clipboard) may still be starting.
    plat::trace("clipboard", "probe ready");
    thread_ = std::thread([this] {
        // Carries an unfinished line from one read to the next: "se" followed by "t abc\nge"
        // handles "set abc" and keeps "ge".
        std::string pending;
        char buf[4096];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stop_ when nobody writes to the pipe.
            if (poll(&p, 1, 50) <= 0) continue;
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            pending.append(buf, static_cast<size_t>(n));
            for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                handle_line(pending.substr(0, nl));
                pending.erase(0, nl + 1);
            }
        }
    });
    return true;
}

// Joins before closing, so the thread never polls a closed descriptor. A second call, such as the
// destructor's, finds nothing left to do.
void ClipboardProbe::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

ClipboardProbe::~ClipboardProbe() { stop(); }

}  // namespace host
