// Windows and messages: per-thread queues, window classes and windows, post and send across
// threads, pen routing to the topmost window, registered messages and the message loop calls.
#include "window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sync.h"
#include "trace.h"

namespace plat {

// Keeps the process's windows, classes and message queues in one registry guarded by one mutex. A
// post looks up the window's owner thread, appends to that thread's queue and sets its event. A
// send calls the procedure directly on the owner's thread, or else queues a pointer to the call
// and waits until the owner has run it. The message loop calls answer waiting sends before they
// look at posted messages. Window procedures run with the mutex released, because they may call
// back into these functions, which lock it again. A handle is the window's address and is looked
// up in the list before use.
struct Window {
    std::string class_name;
    std::string title;
    WndProc proc = nullptr;
    uint32_t owner = 0;
    uint32_t style = 0;
    bool visible = false;
    uint32_t id = 0;
    WindowRect rect;
};

namespace {

// Lives on the sender's stack while the receiving queue holds only a pointer to it, so the sender
// must not return before done is set.
struct SendItem {
    Msg msg;
    LRESULT result = 0;
    Event done{true, false};
};

// Has no lock of its own: the registry's mutex guards both deques and the closed flag.
struct Queue {
    std::deque<Msg> posted;
    std::deque<SendItem*> sends;
    Event arrived{false, false};
    bool closed = false;   // its thread has ended: nothing is answered or taken any more
};

struct Registry {
    std::mutex m;
    std::map<std::string, WndProc> classes;
    // Creation order is also the stacking order, with the topmost window at the back.
    std::vector<std::unique_ptr<Window>> windows;
    std::map<uint32_t, std::shared_ptr<Queue>> queues;
    std::map<std::string, uint32_t> messages;
    uint32_t next_message = 0xC000;
    HWND foreground = nullptr;
    HWND pen_capture = nullptr;   // the window that took the pen down, while it is held
};

Registry& R() {
    // Never deleted, since a thread ending during exit still locks the registry to close its
    // queue.
    static auto* r = new Registry;
    return *r;
}

// Takes the registry's lock itself, so the caller must not hold it. Without create, a thread that
// has no queue gives null, and posts and sends to it fail.
std::shared_ptr<Queue> queue_of(uint32_t tid, bool create) {
    auto& r = R();
    std::lock_guard lk(r.m);
    auto it = r.queues.find(tid);
    if (it != r.queues.end()) return it->second;
    if (!create) return nullptr;
    auto q = std::make_shared<Queue>();
    r.queues[tid] = q;
    return q;
}

// Closes a queue whose thread ends: the sends waiting there are given up (their senders get
// 0, the call not made) and later posts and sends are refused at once, so that no thread waits
// for ever on a thread that is gone.
void close_queue(Queue& q) {
    std::deque<SendItem*> given_up;
    {
        std::lock_guard lk(R().m);
        // Marked in the same locked step that takes the sends away: a sender either got its item
        // in before and is released below, or sees the flag and gives up.
        q.closed = true;
        given_up.swap(q.sends);
    }
    for (SendItem* item : given_up) {
        item->result = 0;
        item->done.set();
    }
}

// The calling thread's queue, made on first use and closed when the thread ends.
struct QueueOfThread {
    // Shared, so a thread that looked the queue up just before its owner ended still holds a valid
    // object and finds it closed.
    std::shared_ptr<Queue> q;
    ~QueueOfThread() {
        if (q) close_queue(*q);
    }
};

std::shared_ptr<Queue> my_queue() {
    thread_local QueueOfThread mine;
    if (!mine.q) mine.q = queue_of(current_thread_id(), true);
    return mine.q;
}

// The caller holds the registry's lock. Only addresses are compared, so a handle whose window is
// gone is not dereferenced; null matches nothing.
Window* live(HWND h) {
    auto& r = R();
    for (auto& w : r.windows)
        if (w.get() == h) return w.get();
    return nullptr;
}

// Answers every send waiting in the queue. Returns true when one was answered.
bool answer_sends(Queue& q) {
    bool any = false;
    for (;;) {
        SendItem* item = nullptr;
        {
            std::lock_guard lk(R().m);
            if (q.sends.empty()) break;
            item = q.sends.front();
            // Taken out before the call: a procedure that sends in turn may come back here for the
            // same queue and must not find this item again.
            q.sends.pop_front();
        }
        WndProc proc = nullptr;
        {
            std::lock_guard lk(R().m);
            // Looked up now rather than when sent, as the window may have been destroyed in the
            // meantime; the sender then gets 0.
            if (Window* w = live(item->msg.hwnd)) proc = w->proc;
        }
        item->result = proc ? proc(item->msg.hwnd, item->msg.message, item->msg.wParam, item->msg.lParam) : 0;
        // Comes last, after the result is stored: once it is set the sender may return, and the
        // item is gone.
        item->done.set();
        any = true;
    }
    return any;
}

// Appends a message to the posted messages of a thread's queue and wakes the thread; false
// when the thread has no queue.
bool post_to_thread(uint32_t thread_id, const Msg& msg) {
    auto q = queue_of(thread_id, false);
    if (!q) return false;
    {
        std::lock_guard lk(R().m);
        if (q->closed) return false;
        q->posted.push_back(msg);
    }
    // Set after the message is in the queue, so the thread it wakes finds it there.
    q->arrived.set();
    return true;
}

}  // namespace

bool register_class(const std::string& class_name, WndProc proc) {
    auto& r = R();
    std::lock_guard lk(r.m);
    if (r.classes.count(class_name)) return false;
    r.classes[class_name] = proc;
    return true;
}

HWND create_window(const std::string& class_name, const std::string& title, uint32_t style, int x, int y, int width,
                   int height) {
    // Gives the thread its queue before the window is listed, so that other threads can post and
    // send to the window as soon as they find it.
    my_queue();
    auto& r = R();
    HWND h;
    {
        std::lock_guard lk(r.m);
        auto it = r.classes.find(class_name);
        if (it == r.classes.end()) return nullptr;
        auto w = std::make_unique<Window>();
        w->class_name = class_name;
        w->title = title;
        w->proc = it->second;
        w->owner = current_thread_id();
        w->style = style;
        w->visible = (style & WS_VISIBLE) != 0;
        w->rect = WindowRect{x, y, std::max(width, 0), std::max(height, 0)};
        static uint32_t next_id = 0x00010000;
        // Counted up before use, so the first window gets 0x00010001 and 0 stays free to mean no
        // window.
        w->id = ++next_id;
        h = w.get();
        r.windows.push_back(std::move(w));
    }
    // Sent after the lock is released. The caller owns the window, so the procedure runs right
    // here and has finished when the handle is returned.
    send_message(h, WM_CREATE, 0, 0);
    return h;
}

void destroy_window(HWND hwnd) {
    if (!is_window(hwnd)) return;
    // The window is still listed while its procedure handles this, so calls on the handle work
    // there; it is removed only afterwards.
    send_message(hwnd, WM_DESTROY, 0, 0);
    auto& r = R();
    std::lock_guard lk(r.m);
    if (r.foreground == hwnd) r.foreground = nullptr;
    if (r.pen_capture == hwnd) r.pen_capture = nullptr;
    for (auto it = r.windows.begin(); it != r.windows.end(); ++it)
        if (it->get() == hwnd) {
            r.windows.erase(it);
            break;
        }
}

bool is_window(HWND hwnd) {
    std::lock_guard lk(R().m);
    return live(hwnd) != nullptr;
}

HWND find_window(const std::string& class_name) {
    auto& r = R();
    std::lock_guard lk(r.m);
    for (auto& w : r.windows)
        if (w->class_name == class_name) return w.get();
    return nullptr;
}

// The reference points into the window itself and holds only until the window is destroyed. An
// unknown handle gives a shared empty text.
const std::string& window_title(HWND hwnd) {
    static const std::string empty;
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    return w ? w->title : empty;
}

uint32_t window_id(HWND hwnd) {
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    return w ? w->id : 0;
}

HWND window_from_id(uint32_t id) {
    std::lock_guard lk(R().m);
    for (auto& w : R().windows)
        if (w && w->id == id && id != 0) return w.get();
    return nullptr;
}

// Returns whether the window was visible before, not whether the call worked. Any command but
// SW_HIDE shows it, and the stacking order stays.
bool show_window(HWND hwnd, int cmd) {
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    if (!w) return false;
    bool was = w->visible;
    w->visible = cmd != SW_HIDE;
    return was;
}

bool window_visible(HWND hwnd) {
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    return w && w->visible;
}

void set_foreground_window(HWND hwnd) {
    std::lock_guard lk(R().m);
    // A handle that is not live, null included, leaves the foreground window as it was.
    if (live(hwnd)) R().foreground = hwnd;
}

HWND foreground_window() {
    std::lock_guard lk(R().m);
    return R().foreground;
}

bool window_rect(HWND hwnd, WindowRect* rect) {
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    if (!w) return false;
    if (rect) *rect = w->rect;
    return true;
}

bool move_window(HWND hwnd, int x, int y, int width, int height) {
    std::lock_guard lk(R().m);
    Window* w = live(hwnd);
    if (!w) return false;
    w->rect = WindowRect{x, y, std::max(width, 0), std::max(height, 0)};
    return true;
}

namespace {

bool holds(const WindowRect& r, int x, int y) {
    // The right and bottom edges lie outside: x 10 with width 5 holds 10 to 14, and a zero size
    // holds nothing. The sums are made in 64 bits so that a large position plus size cannot
    // overflow.
    return x >= r.x && y >= r.y && int64_t{x} < int64_t{r.x} + r.width && int64_t{y} < int64_t{r.y} + r.height;
}

// The topmost visible window holding the point; the registry's lock is held.
Window* topmost_at(int x, int y) {
    auto& ws = R().windows;
    for (auto it = ws.rbegin(); it != ws.rend(); ++it)
        if ((*it)->visible && holds((*it)->rect, x, y)) return it->get();
    return nullptr;
}

}  // namespace

HWND window_from_point(int x, int y) {
    std::lock_guard lk(R().m);
    return topmost_at(x, y);
}

HWND pen_window(uint32_t message, int x, int y, Point* client) {
    auto& r = R();
    std::lock_guard lk(r.m);
    // If the capturing window was destroyed, the event goes to whatever lies under the point.
    Window* w = r.pen_capture ? live(r.pen_capture) : nullptr;
    if (!w) w = topmost_at(x, y);
    // Changed only after the target is chosen, so a release still reaches the window that took the
    // press. A press over no window captures nothing.
    if (message == WM_LBUTTONDOWN)
        r.pen_capture = w;
    else if (message == WM_LBUTTONUP)
        r.pen_capture = nullptr;
    // May lie outside the window during a capture: with the window at 100, 50 the point 90, 60
    // becomes -10, 10.
    if (w && client) *client = Point{x - w->rect.x, y - w->rect.y};
    return w;
}

bool post_pen_message(HWND fallback, uint32_t message, WPARAM flags, int x, int y) {
    Point client{x, y};
    HWND w = pen_window(message, x, y, &client);
    if (!w) {
        w = fallback;
        client = Point{x, y};
    }
    // With no window and a null fallback this returns false.
    return post_message(w, message, flags, pack_point(client.x, client.y));
}

void update_window(HWND hwnd) { send_message(hwnd, WM_PAINT, 0, 0); }

uint32_t register_window_message(const std::string& name) {
    auto& r = R();
    std::lock_guard lk(r.m);
    auto it = r.messages.find(name);
    if (it != r.messages.end()) return it->second;
    // Numbers are handed out in order of first registration: 0xC000, then 0xC001.
    uint32_t id = r.next_message++;
    r.messages[name] = id;
    return id;
}

// Success means queued, not handled: the window may be gone by the time the message is taken,
// which dispatch_message checks again.
bool post_message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    uint32_t owner;
    {
        std::lock_guard lk(R().m);
        Window* w = live(hwnd);
        if (!w) return false;
        owner = w->owner;
    }
    return post_to_thread(owner, Msg{hwnd, message, wParam, lParam});
}

bool post_thread_message(uint32_t thread_id, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return post_to_thread(thread_id, Msg{nullptr, message, wParam, lParam});
}

void post_quit_message(int exit_code) {
    // Goes behind the messages already posted, so the loop takes those first.
    post_thread_message(current_thread_id(), WM_QUIT, static_cast<WPARAM>(exit_code), 0);
}

LRESULT send_message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    uint32_t owner;
    WndProc proc;
    {
        std::lock_guard lk(R().m);
        Window* w = live(hwnd);
        if (!w) return 0;
        owner = w->owner;
        proc = w->proc;
    }
    if (owner == current_thread_id()) return proc(hwnd, message, wParam, lParam);
    auto target = queue_of(owner, false);
    if (!target) return 0;
    SendItem item;
    item.msg = Msg{hwnd, message, wParam, lParam};
    {
        std::lock_guard lk(R().m);
        // Tested under the lock that close_queue takes, so no item is added to a queue nobody will
        // answer.
        if (target->closed) return 0;
        target->sends.push_back(&item);
    }
    target->arrived.set();
    auto mine = my_queue();
    for (;;) {
        // Waits on its own queue too: if two threads send to each other, each answers the other's
        // call instead of both waiting for ever.
        int r = wait_any({&item.done, &mine->arrived}, kInfinite);
        if (r == kWaitObject0) break;
        answer_sends(*mine);
        // Posted messages stay for our own loop; let it see them.
        bool posted_waiting;
        {
            std::lock_guard lk(R().m);
            posted_waiting = !mine->posted.empty();
        }
        if (posted_waiting) mine->arrived.set();
        if (item.done.is_set()) break;
    }
    return item.result;
}

bool peek_message(Msg* msg, bool remove) {
    auto q = my_queue();
    // Runs even when the caller only looks, so window procedures may be called from inside a peek.
    answer_sends(*q);
    std::lock_guard lk(R().m);
    if (q->posted.empty()) return false;
    *msg = q->posted.front();
    if (remove) q->posted.pop_front();
    return true;
}

bool wait_message(Millis timeout) {
    auto q = my_queue();
    {
        std::lock_guard lk(R().m);
        // True may mean only that a send is waiting; peek_message then answers it and can still
        // return false.
        if (!q->posted.empty() || !q->sends.empty()) return true;
    }
    return q->arrived.wait(timeout) == kWaitObject0;
}

int get_message(Msg* msg) {
    auto q = my_queue();
    for (;;) {
        answer_sends(*q);
        {
            std::lock_guard lk(R().m);
            if (!q->posted.empty()) {
                *msg = q->posted.front();
                q->posted.pop_front();
                // WM_QUIT is removed and copied out like the others, so its exit code can be read
                // from wParam.
                return msg->message == WM_QUIT ? 0 : 1;
            }
            // A send that came in after the round above is answered before sleeping.
            if (!q->sends.empty()) continue;
        }
        q->arrived.wait(kInfinite);
    }
}

LRESULT dispatch_message(const Msg& msg) {
    // Messages posted to a thread have no window and so no procedure to call.
    if (!msg.hwnd) return 0;
    WndProc proc;
    {
        std::lock_guard lk(R().m);
        Window* w = live(msg.hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

void translate_message(const Msg&) {
    // The front ends deliver WM_CHAR themselves, after the key-down it belongs to.
}

LRESULT def_window_proc(HWND hwnd, uint32_t message, WPARAM, LPARAM) {
    // The one message with a default action; the window's procedure gets WM_DESTROY from within
    // this call.
    if (message == WM_CLOSE) destroy_window(hwnd);
    return 0;
}

}  // namespace plat
