// Mouse emulation: the command strings sent to the connected computer, the tables of the
// stored mouse actions and continuous movement.
#include "mouse.h"

#include "hid.h"

#include <atomic>
#include <mutex>
#include <cstdio>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace access_methods {

using frame::status;

MouseServices MouseHost;

namespace {

constexpr char ESC = 0x1B;

// ---------------------------------------------------------------- tables

// The stored movements: a key of MOUSE-MOVE holds the row + 1. The large moves go in 16
// directions (every 22.5 degrees), the small and nudge moves in 8; a Mac's mouse units are
// smaller, so its moves are larger numbers.
struct MoveRow {
    const char* icon;
    int pc_dx, pc_dy, mac_dx, mac_dy;
};
constexpr MoveRow kMoves[MOUSE_MOVES] = {
    // icon        PC dx, dy   Mac dx, dy
    {"LRGUP",    0,   -81,   0,    -270},  //  0 LG Up
    {"LRGU&R1",  31,  -74,   104,  -249},  //  1 Up Up Rt
    {"LRGU&R2",  57,  -57,   190,  -190},  //  2 LG Up Rt
    {"LRGU&R3",  74,  -31,   249,  -104},  //  3 Rt Up Rt
    {"LRGRIGHT", 81,  0,     270,  0},     //  4 LG Right
    {"LRGD&R1",  74,  31,    249,  104},   //  5 Rt Dn Rt
    {"LRGD&R3",  57,  57,    190,  190},   //  6 LG Dn Rt
    {"LRGD&R2",  31,  74,    104,  249},   //  7 Dn Dn Rt
    {"LRGDOWN",  0,   81,    0,    270},   //  8 LG Down
    {"LRGD&L3",  -31, 74,    -104, 249},   //  9 Dn Dn Lft
    {"LRGD&L2",  -57, 57,    -190, 190},   // 10 LG Dn Lft
    {"LRGD&L1",  -74, 31,    -249, 104},   // 11 Lft Dn Lft
    {"LRGLEFT",  -81, 0,     -270, 0},     // 12 LG Left
    {"LRGU&L3",  -74, -31,   -249, -104},  // 13 Lft Up Lft
    {"LRGU&L1",  -57, -57,   -190, -190},  // 14 LG Up Lft
    {"LRGU&L2",  -31, -74,   -104, -249},  // 15 Up Up Lft
    {"SMUP",     0,   -11,   0,    -36},   // 16 SM Up
    {"SMU&R",    8,   -8,    26,   -26},   // 17 SM Up Rt
    {"SMRIGHT",  11,  0,     36,   0},     // 18 SM Right
    {"SMD&R",    8,   8,     26,   26},    // 19 SM Dn Rt
    {"SMDOWN",   0,   11,    0,    36},    // 20 SM Down
    {"SMD&L",    -8,  8,     -26,  26},    // 21 SM Dn Lft
    {"SMLEFT",   -11, 0,     -36,  0},     // 22 SM Left
    {"SMU&L",    -8,  -8,    -26,  -26},   // 23 SM Up Lft
    {"SMUP",     0,   -1,    0,    -4},    // 24 Ndg Up
    {"SMU&R",    1,   -1,    4,    -4},    // 25 Ndg Up Rt
    {"SMRIGHT",  1,   0,     4,    0},     // 26 Ndg Right
    {"SMD&R",    1,   1,     4,    4},     // 27 Ndg Dn Rt
    {"SMDOWN",   0,   1,     0,    4},     // 28 Ndg Down
    {"SMD&L",    -1,  1,     -4,   4},     // 29 Ndg Dn Lft
    {"SMLEFT",   -1,  0,     -4,   0},     // 30 Ndg Left
    {"SMU&L",    -1,  -1,    -4,   -4},    // 31 Ndg Up Lft
};

// The stored settings: a key of MOUSE-SET holds the row + 1.
enum class SetKind { Place, MenuStep, MenuBar, Nudge };
struct SettingRow {
    const char* icon;
    SetKind kind;
    int a, b;   // Place: column (0 left, 1 centre, 2 right) and row (0 upper ...); MenuStep: the
                // step (0 down, 1 down three, 2 left, 3 right, 4 up); MenuBar: the menu 1 to 8;
                // Nudge: the direction (-1 left, 1 right)
};
constexpr SettingRow kSettings[MOUSE_SETTINGS] = {
    {"ULEFT", SetKind::Place, 0, 0},      {"UCENTER", SetKind::Place, 1, 0},  {"URIGHT", SetKind::Place, 2, 0},
    {"MLEFT", SetKind::Place, 0, 1},      {"CENTER", SetKind::Place, 1, 1},   {"MRIGHT", SetKind::Place, 2, 1},
    {"LLEFT", SetKind::Place, 0, 2},      {"LCENTER", SetKind::Place, 1, 2},  {"LRIGHT", SetKind::Place, 2, 2},
    {"DOWN1", SetKind::MenuStep, 0, 0},   {"DOWN3", SetKind::MenuStep, 1, 0}, {"LEFT1", SetKind::MenuStep, 2, 0},
    {"RIGHT1", SetKind::MenuStep, 3, 0},  {"UP1", SetKind::MenuStep, 4, 0},   {"COMPMENU", SetKind::MenuBar, 1, 0},
    {"COMPMENU", SetKind::MenuBar, 2, 0}, {"COMPMENU", SetKind::MenuBar, 3, 0}, {"COMPMENU", SetKind::MenuBar, 4, 0},
    {"COMPMENU", SetKind::MenuBar, 5, 0}, {"COMPMENU", SetKind::MenuBar, 6, 0}, {"COMPMENU", SetKind::MenuBar, 7, 0},
    {"COMPMENU", SetKind::MenuBar, 8, 0}, {"NUDGEL", SetKind::Nudge, -1, 0},  {"NUDGER", SetKind::Nudge, 1, 0},
};

// The menu steps: a PC takes arrow keys, a Mac a move of the pointer down its menu.
struct MenuStepRow {
    const char* pc_keys;   // key names, each sent as ESC NAME "."
    int repeat;
    int mac_dx, mac_dy;
};
constexpr MenuStepRow kMenuSteps[] = {
    {"down", 1, 0, 45}, {"down", 3, 0, 135}, {"left", 1, -90, 0}, {"right", 1, 90, 0}, {"up", 1, 0, -45},
};

// The x of each menu title of a Mac's menu bar (menus 1 to 8).
constexpr int kMacMenuX[8] = {62, 150, 280, 420, 542, 700, 843, 1715};

// Continuous movement: the step of each direction and the word the computer's program takes.
struct DirectionRow {
    const char* icon;
    int dx, dy;
    const char* word;
};
constexpr DirectionRow kDirections[MOUSEGO_DIRS] = {
    {"SMUP", 0, -1, "up"},        {"SMU&R", 1, -1, "upright"}, {"SMRIGHT", 1, 0, "right"}, {"SMD&R", 1, 1, "downright"},
    {"SMDOWN", 0, 1, "down"},     {"SMD&L", -1, 1, "downleft"}, {"SMLEFT", -1, 0, "left"}, {"SMU&L", -1, -1, "upleft"},
};

// The button actions: bits 0-1 the verb, bit 2 the right button.
constexpr const char* kButtonVerbs[4] = {"moulock", "mourel", "click", "dblclick"};
constexpr const char* kButtonIcons[MOUSE_BUTTON_CMDS] = {"BTTNDOWN", "BTTNUP", "CLICK",   "DBLCLICK",
                                                         "BTTNDOWN", "BTTNUP", "RTCLICK", "DBLCLICK"};

// The ids of a table of consecutive prompts.
template <int N>
constexpr void Consecutive(int (&ids)[N], int first) {
    for (int i = 0; i < N; ++i) ids[i] = first + i;
}

constexpr MouseNameTables MakeMouseNames() {
    MouseNameTables t{};
    Consecutive(t.move, 2420);       // "LG Up" .. "Ndg Up Lft"
    Consecutive(t.setting, 2452);    // "Upper Lft" .. "Nudge Rt"
    Consecutive(t.direction, 2500);  // "Up" .. "Up Lt"
    Consecutive(t.button, 2508);     // "Left Down" .. "R Dbl-Click"
    return t;
}

constexpr MouseIconTables MakeMouseIcons() {
    MouseIconTables t{};
    for (int i = 0; i < MOUSE_MOVES; ++i) t.move[i] = kMoves[i].icon;
    for (int i = 0; i < MOUSE_SETTINGS; ++i) t.setting[i] = kSettings[i].icon;
    for (int i = 0; i < MOUSEGO_DIRS; ++i) t.direction[i] = kDirections[i].icon;
    for (int i = 0; i < MOUSE_BUTTON_CMDS; ++i) t.button[i] = kButtonIcons[i];
    return t;
}

// ---------------------------------------------------------------- sending

// One command string at a time reaches the text route: the logic thread's commands and the UI
// thread's steps of continuous movement would otherwise interleave inside the route's
// translator.
std::mutex g_mouse_send_lock;

void send_locked(const std::string& text) {
    plat::trace("mouse", "send \"%s\"", plat::trace_quoted(text).c_str());
    if (MouseHost.puts) MouseHost.puts(text.c_str());
}

void send(const std::string& text) {
    std::lock_guard<std::mutex> lock(g_mouse_send_lock);
    send_locked(text);
}

std::string command(const char* format, auto... args) {
    char buffer[96];
    snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// The routes on which the device itself turns movement into HID mouse reports.
bool device_moves() { return status.OutMethod == 1 || status.OutMethod == 2; }

// Continuous movement repeated by the device: the timer and the step (packed as the window
// message's lParam). The timer is allocated and freed on the logic thread under ProgramLock;
// its callback runs on the timer thread and only posts.
int g_mouse_go_timer = -1;
std::atomic<int64_t> g_mouse_go_step{0};
// Set while the repeat runs; read without ProgramLock by the UI thread's steps.
std::atomic<bool> g_mouse_going{false};

void free_mouse_go_timer() {
    g_mouse_going = false;
    if (g_mouse_go_timer < 0) return;
    plat::trace("mouse", "stop");
    frame::TimerStop(g_mouse_go_timer);
    frame::TimerFree(&g_mouse_go_timer);
    g_mouse_go_timer = -1;
}

void mouse_go_tick() {
    frame::ProgramLockGuard lock;
    if (g_mouse_go_timer < 0) return;
    if (!device_moves()) {
        free_mouse_go_timer();
        return;
    }
    if (MouseHost.post_main) MouseHost.post_main(MSG_MOUSE_MOVE, 0, g_mouse_go_step.load());
    frame::TimerRestart(g_mouse_go_timer);
}

// The calibrated size of the computer's screen.
void screen_size(int* w, int* h) {
    *w = status.RemoteType == 0 ? status.IBMwidth : status.MACwidth;
    *h = status.RemoteType == 0 ? status.IBMheight : status.MACheight;
}

void preset_place(int column, int row) {
    int w = 0, h = 0;
    screen_size(&w, &h);
    // Integer arithmetic: 2.5 %, a half and 96.5 % across; a tenth, a half and 97 % down.
    const int x = column == 0 ? w * 25 / 1000 : column == 1 ? w / 2 : w * 965 / 1000;
    const int y = row == 0 ? h / 10 : row == 1 ? h / 2 : h * 97 / 100;
    MouseGoto(x, y);
}

void menu_step(int step) {
    const MenuStepRow& m = kMenuSteps[step];
    if (status.RemoteType != 0) {
        MouseMove(m.mac_dx, m.mac_dy);
        return;
    }
    std::string keys;
    for (int i = 0; i < m.repeat; ++i) keys += command("%c%s.", ESC, m.pc_keys);
    send(keys);
}

void menu_bar(int menu) {
    if (status.RemoteType == 0) {
        // Leave any open menu, then Alt to the menu bar and right to menu n.
        std::string keys = command("%cesc.%cesc.%calt.%cup.", ESC, ESC, ESC, ESC);
        for (int i = 1; i < menu; ++i) keys += command("%cright.", ESC);
        send(keys);
        return;
    }
    // Home, reset, onto the menu title, press and drag down.
    send(command("%c,goto,+0,+0.%c,moureset.%c,goto,%+d,+25.%c,moulock.%c,move,+0,+45.", ESC, ESC, ESC,
                 kMacMenuX[menu - 1], ESC, ESC));
}

void nudge(int direction) {
    if (status.RemoteType == 0) return;
    MouseMove(0, -70);
    MouseMove(direction * (status.MACwidth / 30), 0);
    MouseMove(0, 70);
}

}  // namespace

constinit const MouseNameTables MouseNames = MakeMouseNames();
constinit const MouseIconTables MouseIcons = MakeMouseIcons();

bool MouseMoveDelta(int row, int* dx, int* dy) {
    if (row < 0 || row >= MOUSE_MOVES) return false;
    const MoveRow& m = kMoves[row];
    *dx = status.RemoteType == 0 ? m.pc_dx : m.mac_dx;
    *dy = status.RemoteType == 0 ? m.pc_dy : m.mac_dy;
    return true;
}

void MouseMove(int dx, int dy) { send(command("%c,move,%+d,%+d.", ESC, dx, dy)); }

void MouseGoto(int x, int y) {
    if (MouseGoRunning()) MouseStop();
    send(command("%c,goto,%+d,%+d.", ESC, x, y));
}

bool MouseMoveEntry(int row) {
    int dx = 0, dy = 0;
    if (!MouseMoveDelta(row, &dx, &dy)) return false;
    MouseMove(dx, dy);
    return true;
}

bool MouseSetPosition(int row) {
    if (row < 0 || row >= MOUSE_SETTINGS) return false;
    const SettingRow& s = kSettings[row];
    switch (s.kind) {
    case SetKind::Place: preset_place(s.a, s.b); break;
    case SetKind::MenuStep: menu_step(s.a); break;
    case SetKind::MenuBar: menu_bar(s.a); break;
    case SetKind::Nudge: nudge(s.a); break;
    }
    return true;
}

void MouseButton(int button_act) {
    if (!FRAME_CHECK(button_act >= 0) || !FRAME_CHECK(button_act < MOUSE_BUTTON_CMDS)) return;
    send(command("%c,%s,%s.", ESC, kButtonVerbs[button_act & 3], (button_act & 4) ? "right" : "left"));
}

void MouseGo(int direction, int speed) {
    if (!FRAME_CHECK(direction < MOUSEGO_DIRS && direction >= 0)) direction = 1;
    const DirectionRow& d = kDirections[direction];
    if (!device_moves()) {
        send(command("%c,mougo,%s,%d.", ESC, d.word, speed));
        return;
    }
    frame::ProgramLockGuard lock;
    g_mouse_go_step = plat::pack_point(d.dx * speed, d.dy * speed);
    if (g_mouse_go_timer < 0) g_mouse_go_timer = frame::TimerAlloc();
    if (g_mouse_go_timer < 0) return;
    frame::TimerSet(g_mouse_go_timer, MOUSE_REPEAT_PERIOD, mouse_go_tick);
    frame::TimerRestart(g_mouse_go_timer);
    g_mouse_going = true;
    plat::trace("mouse", "go %d %d", d.dx * speed, d.dy * speed);
}

void MouseStop() {
    if (!device_moves()) {
        send(command("%c,moustop.", ESC));
        return;
    }
    frame::ProgramLockGuard lock;
    free_mouse_go_timer();
}

bool MouseGoRunning() { return g_mouse_going.load(); }

void MouseGoStep(int64_t step) {
    // A step posted before the movement stopped is dropped, and so is one that meets another
    // command on its way out (the next step follows within the period).
    if (!g_mouse_going) return;
    std::unique_lock<std::mutex> lock(g_mouse_send_lock, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const plat::Point move = plat::unpack_point(static_cast<uint64_t>(step));
    // Nor does the step wait for text being typed into the computer on the HID route.
    HidNoWaitScope no_wait;
    send_locked(command("%c,move,%+d,%+d.", ESC, move.x, move.y));
}

}  // namespace access_methods
