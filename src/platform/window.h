// Windows and messages of the platform stand-in: per-thread message queues, windows with
// window procedures, post and send (a send to a window of another thread runs on that
// thread while the sender waits), registered message names, window-class lookup and
// copy-data messages. Message numbers are the device's own.
#pragma once
#include <cstdint>
#include <string>

#include "clock.h"

namespace plat {

struct Window;
using HWND = Window*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WndProc = LRESULT (*)(HWND, uint32_t, WPARAM, LPARAM);

struct Msg {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// The payload of WM_COPYDATA (lParam points at it).
struct CopyData {
    uintptr_t dwData = 0;
    uint32_t cbData = 0;
    const void* lpData = nullptr;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_MEASUREITEM = 0x002C;
constexpr uint32_t WM_DRAWITEM = 0x002B;
constexpr uint32_t WM_COPYDATA = 0x004A;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;

constexpr WPARAM MK_LBUTTON = 0x0001;

// A point carried in one message parameter: x in the low 16 bits, y in the 16 bits above.
struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
// Keeps the low 16 bits of each coordinate; the 32-bit word is widened with its sign, so
// a negative y gives a negative LPARAM.
constexpr LPARAM pack_point(int x, int y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
}
// Reads each half as a signed 16-bit value (-32768..32767); bits above the low 32 do not count.
constexpr Point unpack_point(uint64_t param) {
    return Point{static_cast<int16_t>(param & 0xFFFF), static_cast<int16_t>((param >> 16) & 0xFFFF)};
}
// Reads each half as an unsigned 16-bit value (0..65535), for the callers that take
// coordinates without a sign.
constexpr Point unpack_point_unsigned(uint64_t param) {
    return Point{static_cast<int>(param & 0xFFFF), static_cast<int>((param >> 16) & 0xFFFF)};
}

// Virtual-key codes the program handles.
constexpr uint32_t VK_BACK = 0x08, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_ESCAPE = 0x1B,
                   VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
                   VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_F1 = 0x70;

// ShowWindow commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5, SW_RESTORE = 9;

// Window styles used by the program.
constexpr uint32_t WS_POPUP = 0x80000000u, WS_VISIBLE = 0x10000000u;

bool register_class(const std::string& class_name, WndProc proc);
// Creates a window owned by the calling thread at x, y (screen pixels) with the size given,
// on top of every other window. Null when the class is unknown.
HWND create_window(const std::string& class_name, const std::string& title, uint32_t style, int x, int y, int w,
                   int h);
void destroy_window(HWND hwnd);
bool is_window(HWND hwnd);
// A window of the class in this process, or null.
HWND find_window(const std::string& class_name);
const std::string& window_title(HWND hwnd);
// A small number naming the window, stable for its life (what the device stores where it
// keeps a window handle in 32 bits).
uint32_t window_id(HWND hwnd);
// The live window of an id, or null.
HWND window_from_id(uint32_t id);

bool show_window(HWND hwnd, int cmd);
bool window_visible(HWND hwnd);
void set_foreground_window(HWND hwnd);
HWND foreground_window();

// Where a window lies on the screen: its top-left corner and size (a negative size counts
// as 0).
struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowRect&) const = default;
};
bool window_rect(HWND hwnd, WindowRect* rect);
// Moves and sizes a window; its place in the stacking order stays. False when it is gone.
bool move_window(HWND hwnd, int x, int y, int width, int height);
// The stacking order: a window created later lies above the ones before it. The topmost
// visible window whose rectangle holds the screen point, or null.
HWND window_from_point(int x, int y);
// Where a pen event at a screen point goes, and the point in that window's coordinates: the
// topmost visible window under the point; while the pen is held (from a WM_LBUTTONDOWN to
// its WM_LBUTTONUP) the window that took the press keeps the moves and the release, as long
// as it exists, so that no window sees a press without its release. Null when no window
// takes the event. Called by the front end's thread.
HWND pen_window(uint32_t message, int x, int y, Point* client);
// Posts a pen message at a screen point to the window pen_window names, with the point in
// its coordinates; to the fallback window, with the screen point, when none takes it.
bool post_pen_message(HWND fallback, uint32_t message, WPARAM flags, int x, int y);
// Sends WM_PAINT to the window at once.
void update_window(HWND hwnd);

// Registered messages: the same name gives the same number (0xC000 and up).
uint32_t register_window_message(const std::string& name);

bool post_message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);
// Posts to a thread's queue (thread id from current_thread_id()); false when the thread
// has no queue.
bool post_thread_message(uint32_t thread_id, uint32_t message, WPARAM wParam, LPARAM lParam);
void post_quit_message(int exit_code);
// Calls the window procedure; on the owner's thread directly, from another thread by
// handing the call to the owner's queue and waiting for its result (the waiting thread
// still answers sends made to its own windows). A thread's queue closes when the thread ends:
// a send to a window of an ended thread, or one still waiting when its thread ends, returns 0
// without the call, and a post to it fails.
LRESULT send_message(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);

// Waits for the next message of the calling thread's queue: 1 for a message, 0 for
// WM_QUIT. Sends from other threads are answered while waiting.
int get_message(Msg* msg);
// Takes a message when one is there (remove true) or only looks; false when none.
bool peek_message(Msg* msg, bool remove);
// Waits up to timeout ms for a message to arrive in the calling thread's queue.
bool wait_message(Millis timeout);
LRESULT dispatch_message(const Msg& msg);
void translate_message(const Msg& msg);
LRESULT def_window_proc(HWND hwnd, uint32_t message, WPARAM wParam, LPARAM lParam);

}  // namespace plat
