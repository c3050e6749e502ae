// The host's clipboard as the window front end offers it to the program, and the ways the
// front ends set the program's clipboard as another program would.
#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/clock.h"

namespace host {

// The host's clipboard belongs to the window's thread. The bridge takes each request of a
// program thread to that thread, which carries it out in serve(), and lets the requester wait
// for the answer at most a given time. Requests made on the window's thread itself run at
// once. Texts longer than the host can carry are refused with the reason.
class ClipboardBridge final : public plat::ClipboardHost {
public:
    struct HostCalls {
        // On the window's thread: the host's clipboard text (UTF-8, LF line ends).
        std::function<bool(const std::string& utf8, std::string* error)> put;
        std::function<bool(std::string* utf8, std::string* error)> get;
        // From any thread: the window's thread should call serve() soon.
        std::function<void()> wake;
    };
    // Made on the window's thread.
    ClipboardBridge(HostCalls calls, size_t max_put_bytes, plat::Millis answer_limit);

    bool put(const std::string& utf8, std::string* error) override;
    bool get(std::string* utf8, std::string* error) override;

    // On the window's thread: carries out every waiting request.
    void serve();
    // On the window's thread: refuses the waiting requests and every later one.
    void close();

private:
    struct Request;
    bool call(const std::shared_ptr<Request>& r, std::string* error);
    void run(Request& r);

    HostCalls calls_;
    size_t max_put_bytes_;
    plat::Millis answer_limit_;
    std::thread::id window_thread_;
    std::mutex m_;
    std::deque<std::shared_ptr<Request>> waiting_;
    bool closed_ = false;
};

// Sets the program's clipboard to a UTF-8 text, as another program copying it would: open,
// empty, set, close. False with the reason when a step fails or the text is not UTF-8.
bool put_clipboard_text(const std::string& utf8, std::string* error);

// A test hook of the window front end: reads lines from a named pipe on a thread of its own,
// standing for another program on the device. "set TEXT" puts TEXT (UTF-8) on the program's
// clipboard; "get" reads it and traces `clipboard get "TEXT"`. A step that fails is traced as
// `clipboard set failed: REASON` or `clipboard get failed: REASON`.
class ClipboardProbe {
public:
    ClipboardProbe() = default;
    ~ClipboardProbe();
    ClipboardProbe(const ClipboardProbe&) = delete;
    ClipboardProbe& operator=(const ClipboardProbe&) = delete;
    // False with a message on standard error when the pipe cannot be opened.
    bool start(const std::string& fifo_path);
    void stop();
    // One line of the pipe (without its line end).
    static void handle_line(const std::string& line);

private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    int fd_ = -1;
};

}  // namespace host
