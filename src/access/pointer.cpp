// Pointer devices and dwell selection: the head pointer and the serial mouse on "COM1:" (their
// packets, scaling, smoothing, dead band and soft edges), a USB mouse and the pen's moves, the
// hit test that finds the key under the cursor and moves the scan highlight, the dwell timer
// that selects it, the front-key zone at the top edge, and the cursor's colour and visibility.
//
// PointerUpdate runs on the readers' threads and on the UI thread; its busy flag drops a report
// that arrives while another is handled. The dwell poll runs on the timer thread. Words that
// cross threads are atomics; the smoothing state belongs to whoever holds the busy flag.
#include <algorithm>
#include <array>
#include <cmath>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "headptr.h"
#include "platform/cursor.h"
#include "platform/registry.h"
#include "platform/trace.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

std::atomic<int32_t> bPointerCursor{0};
std::atomic<int32_t> PointerTestFlag{0};
PointerServices PointerHost;

namespace {

using frame::status;

// Head-pointer divisors, indexed by HorizAdjust (x) and VertAdjust (y).
constexpr double kHpDivisorX[11] = {65.70667, 25.6,    17.93631, 15.34605, 12.8, 11.19682,
                                    9.98582,  8.96815, 6.4,      4.48051,  2.0};
constexpr double kHpDivisorY[11] = {51.87368, 29.86667, 20.92569, 17.90372, 14.93333, 13.06296,
                                    11.65012, 10.46285, 7.46667,  5.22726,  2.0};
// Relative-mouse speed factors, indexed the same way.
constexpr double kMouseFactor[11] = {1.0, 1.0, 1.0, 1.1, 1.2, 1.4, 1.7, 2.1, 2.7, 3.5, 5.0};

// The cursor colours a user can choose: {colour, outline}, colour words (red in the low byte).
struct CursorColourRow {
    uint32_t colour, outline;
};
constexpr CursorColourRow kCursorColours[8] = {
    {0x000000, 0xC0C0C0}, {0x777777, 0}, {0x00FFFF, 0}, {0x0000FF, 0},
    {0x00CC00, 0},        {0xFF0000, 0}, {0xCC00CC, 0}, {0xDDDDDD, 0},
};
constexpr int kCursorColourFallback = 3;   // red, for a colour off the list

// The front-key zones of the top edge, by board: x range and key code.
struct ZoneRow {
    int from, to, key;
};
constexpr ZoneRow kZonesVariantRev[] = {{600, 749, 208}};
constexpr ZoneRow kZonesVariant[] = {{150, 274, 208}, {275, 399, 232}, {400, 524, 233}, {525, 649, 234}};
constexpr ZoneRow kZonesTyped[] = {{300, 424, 208}, {425, 549, 232}, {550, 674, 233}};
constexpr ZoneRow kZonesPlain[] = {{75, 174, 208}, {625, 714, 232}, {715, 799, 233}};

// Screen limits of the pointer's position, and of the system cursor.
constexpr int kLeftEdge = -150, kRightEdge = 950, kTopEdge = -100, kBottomEdge = 700;
constexpr int kSoftBottomTest = 750;
constexpr int kCursorMaxX = 782, kCursorMaxY = 582;
constexpr int kParkedAt = -32;
constexpr int kIdleDwellPause = 3, kIdlePark = 30;
constexpr int kPollTicks = 2, kReleaseTicks = 20, kUsbCheckTicks = 100;
constexpr int kDwellStep = 8;
constexpr uint32_t kMsgShowCursor = 0x464, kMsgCursorColours = 0x465;
constexpr int kPointerSwitch = 4;

struct PointerData {
    // Owned by the holder of the busy flag.
    int prev_x = 0, prev_y = 0;
    int hist_x[2] = {0, 0}, hist_y[2] = {0, 0};
    int low_x = 0, high_x = 0, low_y = 0, high_y = 0;
    int last_switch = 0;
    bool held = false;
    // Shared between threads.
    std::atomic<int> offset_x{0}, offset_y{0};
    std::atomic<int> raw_x{22528}, raw_y{19712};
    std::atomic<int> current_key{-1}, pressed_key{-1};
    std::atomic<int> zone{0};
    std::atomic<int> idle{0};
    std::array<std::atomic<int>, POINTER_KEYS> dwell{};
    std::atomic<bool> busy{false};
    std::atomic<bool> press_guard{false};
    std::atomic<bool> suspended{false};
    std::atomic<bool> open{false};
    std::atomic<int> kind{POINTER_HEAD};
    std::atomic<bool> usb_mouse{false};
    std::atomic<bool> shown{false};
    std::atomic<int> clicks{0};
    std::atomic<uint32_t> last_message{0};
    std::atomic<bool> usb_button{false};
    std::atomic<int> cursor_x{0}, cursor_y{0};
    // Reader-thread packet state (one reader at a time).
    HeadPointerPacket head_packet;
    SerialMousePacket mouse_packet;
    // Timers: the poll, the release after a dwell selection, the USB-mouse check.
    int poll_timer = -1, release_timer = -1, usb_timer = -1;
    std::atomic<bool> release_pending{false};
};
PointerData ptr;

bool pointer_row_current() { return RowIs(ROW_POINTER); }

void apd_restart() {
    if (ScanHost.auto_power_down_restart) ScanHost.auto_power_down_restart();
}

bool menu_open() { return ScanHost.menu_active && ScanHost.menu_active(); }
bool keyboard_shown() { return ScanHost.qwerty_shown && ScanHost.qwerty_shown(); }

void post_main(uint32_t message, uintptr_t wParam) {
    if (PointerHost.post_main) PointerHost.post_main(message, wParam);
}

int timer_of(int* handle) {
    if (*handle < 0) {
        const int t = frame::TimerAlloc();
        *handle = (t >= 0 && t < frame::TIMERS) ? t : -1;
    }
    return *handle;
}

// The highlight of a found key (zone: its zone number, 0 for none).
void pointer_highlight(int key, int zone, int key_x, int key_y) {
    if (key < 0 || (!status.Highlight && zone == 0)) {
        SetLed(0, 0, 0, 0, 0);
    } else if (key >= 240 && key <= 261) {
        SetLed(LED_PRED_ENTRY, 0, key - 240, 0, 0);
    } else if (zone > 0) {
        SetLed(LED_USER_KEY, 0, zone - 1, 0, 0);
    } else if (key == 127) {
        SetLed(0, Scan.rows, Scan.cols, 1, 1);
    } else if (key < 216) {
        if (keyboard_shown() && !menu_open())
            SetLed(LED_PIXELS, key_y, key_x, 62, 70);
        else
            SetLed(0, key >> 4, key & 15, 1, 1);
    }
}

// The zone number of a front key: 232..234 are zones 1..3, 208 zone 4.
int zone_number(int key) {
    switch (key) {
    case 232: return 1;
    case 233: return 2;
    case 234: return 3;
    case 208: return 4;
    default: return 0;
    }
}

// The key under a screen point: the touch layers' answer, the text area only inside its
// bounds and never while the pointer is held back, the zone from the top edge.
int pointer_hit(int cx, int cy, int* zone, int* key_x, int* key_y) {
    *zone = 0;
    *key_x = *key_y = 0;
    int key = PointerHost.hit_test ? PointerHost.hit_test(cx, cy, key_x, key_y) : -1;
    // At the top edge the touch layers give the front key of the zone under the cursor.
    if (cy < 3 && status.HPUserKeys) *zone = zone_number(key);
    if (key == 127 && (ptr.suspended || cy < 5 || cy >= 61 || cx < 5 || cx >= 789)) key = -1;
    if (key >= POINTER_KEYS) key = -1;
    return key;
}

void release_timer_callback() {
    if (!ptr.release_pending.exchange(false)) return;
    if (ScanHost.key_press_show) ScanHost.key_press_show(-1, 0);
    LedStateRestore();
    if (ptr.release_timer >= 0) frame::TimerStop(ptr.release_timer);
}

void poll_timer_callback() { PointerPoll(); }
void usb_timer_callback() { PointerUsbMouseCheck(); }

void PointerKeyPress(int key) {
    if (key < 0 || key >= POINTER_KEYS) return;
    if (ptr.press_guard.exchange(true)) return;
    // A release still owed by the previous selection is done first: its highlight save is
    // restored before this one saves again.
    release_timer_callback();
    if (!menu_open() && !keyboard_shown() && !KeyInputAllowed(key)) {
        ptr.pressed_key = key;
        PointerHitsClear();
        ptr.press_guard = false;
        return;
    }
    LedStateSave();
    if (ScanHost.key_press_show) ScanHost.key_press_show(key, 1);
    if (ScanHost.post_key) ScanHost.post_key(key);
    plat::trace("pointer", "select %d", key);
    const bool pointer_menu = PointerHost.pointer_menu_current && PointerHost.pointer_menu_current();
    if (status.AutoRepeat && !pointer_menu) {
        // The key stays down and repeats until the cursor leaves it.
        LedStateRestore();
    } else {
        ptr.release_pending = true;
        if (timer_of(&ptr.release_timer) >= 0) {
            frame::TimerSet(ptr.release_timer, kReleaseTicks, release_timer_callback);
            frame::TimerRestart(ptr.release_timer);
        }
        if (ScanHost.post_key) ScanHost.post_key(key | 0x8000);
    }
    ptr.pressed_key = key;
    PointerHitsClear();
    ptr.press_guard = false;
}

// The head pointer's scaled point with the offsets, the soft edges and the re-centring.
void head_pointer_point(int raw_x, int raw_y) {
    if (PointerTestFlag) {
        PointerUpdate((22528 - raw_x) / 56 + 400, (raw_y - 19712) / 65 + 300, 0, POINTER_HEAD, 0);
        return;
    }
    int sx = PointerScaleX(raw_x) + ptr.offset_x;
    int sy = PointerScaleY(raw_y) + ptr.offset_y;
    if (status.CCHPMode) {
        ptr.raw_x = raw_x;
        ptr.raw_y = raw_y;
        PointerUpdate(sx, sy, 0, POINTER_HEAD, 0);
        return;
    }
    // Soft edges: a point beyond them drags the offset along, so that turning back moves
    // the cursor at once.
    if (sx < kLeftEdge) ptr.offset_x += kLeftEdge - sx, sx = kLeftEdge;
    if (sx > kRightEdge) ptr.offset_x += kRightEdge - sx, sx = kRightEdge;
    if (sy < kTopEdge) ptr.offset_y += kTopEdge - sy, sy = kTopEdge;
    if (sy > kSoftBottomTest) ptr.offset_y += kSoftBottomTest - sy, sy = kSoftBottomTest;
    PointerUpdate(sx, sy, 0, POINTER_HEAD, 0);
}

}  // namespace

// ---------------------------------------------------------------- packets

bool HeadPointerPacketPut(HeadPointerPacket& p, uint8_t byte, int* rawX, int* rawY) {
    if (byte & 0x80) p.count = 0;
    if (p.count >= 5) return false;   // outside a packet: dropped
    p.bytes[p.count++] = byte;
    if (p.count < 5) return false;
    const uint8_t* b = p.bytes;
    *rawX = (b[0] & 0x0F) << 13 | b[1] << 6 | (b[2] & 0x3F);
    *rawY = ((b[0] >> 4) & 0x07) << 13 | b[3] << 6 | (b[4] & 0x3F);
    return true;
}

int SerialMousePacketPut(SerialMousePacket& p, uint8_t byte, int* dx, int* dy, int* button) {
    byte &= 0x7F;   // seven data bits on the line
    if (byte & 0x40) p.count = 0;
    else if (p.count == 0) return MOUSE_PARTIAL;   // no start byte seen: dropped
    p.bytes[p.count++] = byte;
    if (p.count < 3) return MOUSE_PARTIAL;
    p.count = 0;
    const uint8_t* b = p.bytes;
    if ((b[1] & 0x40) || (b[2] & 0x40)) return MOUSE_MALFORMED;
    *dx = static_cast<int8_t>(static_cast<uint8_t>((b[0] & 0x03) << 6 | (b[1] & 0x3F)));
    *dy = static_cast<int8_t>(static_cast<uint8_t>((b[0] & 0x0C) << 4 | (b[2] & 0x3F)));
    *button = b[0] & 0x20;
    return MOUSE_REPORT;
}

void HeadPointerReceive(uint8_t byte) {
    int raw_x, raw_y;
    if (!HeadPointerPacketPut(ptr.head_packet, byte, &raw_x, &raw_y)) return;
    ptr.idle = 0;
    apd_restart();
    GestureInput(raw_x, raw_y);
    head_pointer_point(raw_x, raw_y);
}

void SerialMouseReceive(uint8_t byte) {
    int dx = 0, dy = 0, button = 0;
    const int r = SerialMousePacketPut(ptr.mouse_packet, byte, &dx, &dy, &button);
    if (r == MOUSE_PARTIAL) return;
    apd_restart();
    if (r != MOUSE_REPORT) return;
    ptr.idle = -1;
    PointerUpdate(dx, dy, button, POINTER_MOUSE, 1);
}

char HeadPointerFieldLetter() {
    switch (status.FieldOfView) {
    case 1: return 'D';
    case 2: return 'H';
    default: return 'L';
    }
}

void HeadPointerHello() {
    if (!PointerHost.port_write) return;
    PointerHost.port_write(static_cast<uint8_t>(HeadPointerFieldLetter()));
    PointerHost.port_write('A');
    plat::trace("pointer", "start command %cA", HeadPointerFieldLetter());
}

int PointerScaleX(int raw) {
    const double d = kHpDivisorX[std::clamp<int>(status.HorizAdjust, 0, 10)];
    return static_cast<int>((22528 - raw) / d) + 400;
}

int PointerScaleY(int raw) {
    const double d = kHpDivisorY[std::clamp<int>(status.VertAdjust, 0, 10)];
    return static_cast<int>((raw - 19712) / d) + 300;
}

// ---------------------------------------------------------------- the one entry

void PointerUpdate(int x, int y, int button, int kind, int relative) {
    if (ptr.busy.exchange(true, std::memory_order_acquire)) return;
    const int hx = std::max<int>(1, status.HorizAdjust), hy = std::max<int>(1, status.VertAdjust);
    if (kind == POINTER_HEAD) {
        // Smoothing over the last three points, except for a fast move.
        int ax = static_cast<int>((static_cast<int64_t>(ptr.hist_x[0]) + ptr.hist_x[1] + x) / 3);
        int ay = static_cast<int>((static_cast<int64_t>(ptr.hist_y[0]) + ptr.hist_y[1] + y) / 3);
        ptr.hist_x[0] = ptr.hist_x[1], ptr.hist_x[1] = x;
        ptr.hist_y[0] = ptr.hist_y[1], ptr.hist_y[1] = y;
        if (x > ax + 4 * hx || x < ax - 4 * hx) ax = x;
        if (y > ay + 4 * hy || y < ay - 4 * hy) ay = y;
        // The dead band: small tremors inside the window leave the point where it is.
        const int wx = std::max<int>(0, status.Averaging) * hx, wy = std::max<int>(0, status.Averaging) * hy;
        if (ax < ptr.low_x) ptr.low_x = ax, ptr.high_x = ax + wx;
        if (ax > ptr.high_x) ptr.high_x = ax, ptr.low_x = ax - wx;
        if (ay < ptr.low_y) ptr.low_y = ay, ptr.high_y = ay + wy;
        if (ay > ptr.high_y) ptr.high_y = ay, ptr.low_y = ay - wy;
        x = ptr.low_x + (ptr.high_x - ptr.low_x) / 2;
        y = ptr.low_y + (ptr.high_y - ptr.low_y) / 2;
    } else if (relative) {
        const double fx = kMouseFactor[std::clamp<int>(status.HorizAdjust, 0, 10)];
        const double fy = kMouseFactor[std::clamp<int>(status.VertAdjust, 0, 10)];
        x = std::clamp(ptr.prev_x + static_cast<int>(std::trunc(fx * std::clamp(x, -32768, 32767))), kLeftEdge, kRightEdge);
        y = std::clamp(ptr.prev_y + static_cast<int>(std::trunc(fy * std::clamp(y, -32768, 32767))), kTopEdge, kBottomEdge);
    }
    ptr.prev_x = x, ptr.prev_y = y;
    const int cx = std::clamp(x, 0, 799), cy = std::clamp(y, 0, 599);

    // The button acts as switch 4: a press on its edge, a release on every other report.
    int state = 0;
    if (button) {
        if (!ptr.held) ptr.held = true, state = 1;
    } else {
        ptr.held = false;
    }
    if (state != ptr.last_switch) {
        if (PointerHost.direct_switch && PointerHost.direct_switch()) {
            frame::ProgramLockGuard lock;
            const ScanStrategyRow* row = CurrentRow();
            if (row && row->switch_event) row->switch_event(state ? kPointerSwitch : (kPointerSwitch | SWITCH_RELEASE));
        } else {
            SwitchEventPut(kPointerSwitch, state, SwitchSource::Pointer);
        }
        ptr.last_switch = state;
    }
    if (ptr.held) {
        ptr.busy.store(false, std::memory_order_release);
        return;
    }

    int zone = 0, key_x = 0, key_y = 0;
    const int key = pointer_hit(cx, cy, &zone, &key_x, &key_y);
    if (key != ptr.current_key || zone != ptr.zone) {
        pointer_highlight(key, zone, key_x, key_y);
        plat::trace("pointer", "%d %d key %d", cx, cy, key);
    }
    if (PointerTestFlag)
        PointerSetCursorPos(cx, cy);
    else
        PointerSetCursorPos(std::min(cx, kCursorMaxX), std::min(cy, kCursorMaxY));
    ptr.current_key = key;
    ptr.zone = zone;
    ptr.busy.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------- dwell

void PointerPoll() {
    if (PointerHost.serial_transfer && PointerHost.serial_transfer()) {
        if (ptr.poll_timer >= 0) frame::TimerRestart(ptr.poll_timer);
        return;
    }
    const int current = ptr.current_key, pressed = ptr.pressed_key;
    if (current != pressed && pressed >= 0) {
        if (ScanHost.key_press_show) ScanHost.key_press_show(pressed, 0);
        if (ScanHost.post_key) ScanHost.post_key(pressed | 0x8000);
        ptr.pressed_key = -1;
    }
    for (auto& count : ptr.dwell) {
        const int c = count.load();
        if (c != 0) count = c - 1;
    }
    const int idle = ptr.idle;
    if (idle >= kIdleDwellPause) {
        if (PointerHost.key_repeat_stop) PointerHost.key_repeat_stop();
    } else if (!ptr.press_guard && !status.Manual && current >= 0 && current < POINTER_KEYS &&
               current != ptr.pressed_key) {
        const int count = ptr.dwell[static_cast<size_t>(current)] += kDwellStep;
        if (count > static_cast<int>(ScanRate(status.AccTimeHp))) PointerKeyPress(current);
    }
    if (idle == kIdlePark) {
        // Three seconds without a head-pointer packet: the cursor leaves the screen.
        SetLed(0, 0, 0, 0, 0);
        PointerSetCursorPos(kParkedAt, kParkedAt);
        plat::trace("pointer", "%d %d parked", kParkedAt, kParkedAt);
    }
    // A packet that came meanwhile (idle 0) is not counted over.
    int expected = idle;
    if (idle >= 0) ptr.idle.compare_exchange_strong(expected, idle + 1);
    if (ptr.poll_timer >= 0) frame::TimerRestart(ptr.poll_timer);
}

void PointerHitsClear() {
    for (auto& count : ptr.dwell) count = 0;
}

int PointerCurrentKey() { return ptr.current_key; }

int PointerZoneKey(int x) {
    if (ptr.suspended) return -1;
    const bool variant = PointerHost.variant_board && PointerHost.variant_board();
    const bool variant_byte = PointerHost.variant_byte && PointerHost.variant_byte() != 0;
    const bool typed = PointerHost.platform_type && PointerHost.platform_type() != 0;
    const auto find = [x](const auto& rows) {
        for (const ZoneRow& r : rows)
            if (x >= r.from && x <= r.to) return r.key;
        return -1;
    };
    if (variant) return variant_byte ? find(kZonesVariantRev) : find(kZonesVariant);
    return typed ? find(kZonesTyped) : find(kZonesPlain);
}

// ---------------------------------------------------------------- device start and stop

void PointerInit() {
    ptr.current_key = -1;
    ptr.pressed_key = -1;
    ptr.press_guard = false;
    if (timer_of(&ptr.poll_timer) >= 0) frame::TimerSet(ptr.poll_timer, kPollTicks, poll_timer_callback);
}

void PointerDeviceStart() {
    const int kind = (status.Tracker || PointerTestFlag) ? POINTER_HEAD : POINTER_MOUSE;
    bool reopen = true;
    if (ptr.open) {
        if (ptr.kind == kind) reopen = false;
        else if (PointerHost.port_close) PointerHost.port_close();
    } else {
        ptr.open = true;
        bPointerCursor = 1;
        PointerShowCursor(1);
        PointerNotify();
    }
    if (reopen) {
        if (kind == POINTER_HEAD) {
            if (PointerHost.port_lines) PointerHost.port_lines(1);
            if (PointerHost.port_power) PointerHost.port_power(1);
        } else {
            if (PointerHost.port_lines) PointerHost.port_lines(0);
            if (PointerHost.port_power) PointerHost.port_power(0);
        }
        ptr.head_packet = HeadPointerPacket{};
        ptr.mouse_packet = SerialMousePacket{};
        const bool opened = PointerHost.port_open && PointerHost.port_open(kind);
        plat::trace("pointer", "open %s COM1%s", kind == POINTER_HEAD ? "headpointer" : "mouse", opened ? "" : " failed");
        if (opened && kind == POINTER_HEAD && PointerHost.port_write)
            PointerHost.port_write(static_cast<uint8_t>(HeadPointerFieldLetter()));
    }
    ptr.kind = kind;
    if (PointerHost.usb_bypass) PointerHost.usb_bypass(1);
    PointerHitsClear();
    if (timer_of(&ptr.poll_timer) >= 0) {
        frame::TimerSet(ptr.poll_timer, kPollTicks, poll_timer_callback);
        frame::TimerRestart(ptr.poll_timer);
    }
    ptr.current_key = -1;
}

void PointerDeviceStop(int keepLines) {
    if (ptr.poll_timer >= 0) frame::TimerStop(ptr.poll_timer);
    if (ptr.open) {
        PointerShowCursor(0);
        ptr.open = false;
        bPointerCursor = 0;
        if (PointerHost.port_close) PointerHost.port_close();
        if (PointerHost.port_power) PointerHost.port_power(0);
        plat::trace("pointer", "closed");
    }
    if (!keepLines && PointerHost.port_lines) PointerHost.port_lines(0);
    if (PointerHost.usb_bypass) PointerHost.usb_bypass(0);
    PointerTimerStart();
}

void PointerTimerStart() {
    if (timer_of(&ptr.usb_timer) >= 0) {
        frame::TimerSet(ptr.usb_timer, kUsbCheckTicks, usb_timer_callback);
        frame::TimerRestart(ptr.usb_timer);
    }
}

bool PointerMethodActive() { return pointer_row_current(); }

// ---------------------------------------------------------------- the main window's messages

void PointerClick(int x, int y) {
    apd_restart();
    ptr.idle = -1;
    PointerUpdate(x + 1, y + 1, 0, POINTER_MOUSE, 0);
}

void PointerButton(int dx, int dy, uint32_t flags) {
    apd_restart();
    ptr.idle = -1;
    if (flags & 2) ptr.usb_button = true;
    if (flags & 4) ptr.usb_button = false;
    PointerUpdate(dx, dy, ptr.usb_button ? 1 : 0, POINTER_MOUSE, 1);
}

bool PointerMouseMessage(uint32_t message, uintptr_t wParam) {
    constexpr uint32_t kMove = 0x200, kLeftUp = 0x202, kRightUp = 0x205;
    constexpr uintptr_t kButtons = 0x0001 | 0x0002;   // left and right button down
    const uint32_t previous = ptr.last_message.exchange(message);
    if (!ptr.usb_mouse) return false;
    if (message == kMove && !(wParam & kButtons)) {
        if (ptr.clicks < 1) PointerShowCursor(1);
        else if (previous == kMove) --ptr.clicks;
    } else if (message == kLeftUp || message == kRightUp) {
        // A tap hides the cursor; a run of mouse moves shows it again.
        if (ptr.clicks > 1 && !pointer_row_current()) PointerShowCursor(0);
        else ++ptr.clicks;
    }
    return false;
}

void PointerSetCursorPos(int x, int y) {
    ptr.cursor_x = x;
    ptr.cursor_y = y;
    plat::cursor_mouse_event_absolute(x * 65535 / 800, y * 65535 / 600);
}

void PointerSetCursorColor() {
    CursorColourRow row{0xDDDDDD, 0};
    if (!PointerTestFlag) {
        row = kCursorColours[kCursorColourFallback];
        for (const CursorColourRow& r : kCursorColours)
            if (r.colour == static_cast<uint32_t>(status.HpColor)) row = r;
    }
    const auto escape = [](void* context) {
        const auto* r = static_cast<const CursorColourRow*>(context);
        plat::cursor_set_colours(r->colour, r->outline);
    };
    if (ScanHost.screen_draw) ScanHost.screen_draw(escape, &row);
    else escape(&row);
}

void PointerNotify() {
    if (pointer_row_current()) post_main(kMsgCursorColours, 0);
}

void PointerShowCursor(int on) {
    const bool want = on != 0;
    if (ptr.shown.exchange(want) != want) post_main(kMsgShowCursor, want ? 1 : 0);
    ptr.clicks = want ? 0 : 10;
}

// ---------------------------------------------------------------- USB mouse

void PointerUsbMouseCheck() {
    if (pointer_row_current()) {
        if (ptr.usb_timer >= 0) frame::TimerStop(ptr.usb_timer);
        return;
    }
    bool found = false;
    plat::RegKey active;
    if (active.open(plat::RegRoot::LocalMachine, "Drivers\\Active")) {
        for (const std::string& sub : active.subkeys()) {
            plat::RegKey driver;
            std::string name;
            if (driver.open(plat::RegRoot::LocalMachine, "Drivers\\Active\\" + sub) && driver.get_string("Name", &name) &&
                name.compare(0, 3, "HID") == 0) {
                found = true;
                break;
            }
        }
    }
    if (ptr.usb_mouse.exchange(found) != found) plat::trace("pointer", "usb mouse %s", found ? "present" : "gone");
    if (!found) PointerShowCursor(0);
    if (ptr.usb_timer >= 0) frame::TimerRestart(ptr.usb_timer);
}

// ---------------------------------------------------------------- head-pointer commands

void CCHPModeOn() {
    IntSettingSet(status.CCHPMode, 1);
    ptr.offset_x = 400 - PointerScaleX(ptr.raw_x);
    ptr.offset_y = 300 - PointerScaleY(ptr.raw_y);
    plat::trace("pointer", "centred %d %d", ptr.offset_x.load(), ptr.offset_y.load());
}

void CCHPModeOff() {
    IntSettingSet(status.CCHPMode, 0);
    plat::trace("pointer", "centring off");
}

int HeadPointerDisableMessage() {
    ptr.suspended = true;
    const int answer = PointerHost.disable_box ? PointerHost.disable_box() : 1;
    ptr.suspended = false;
    plat::trace("pointer", "disable box answer %d", answer);
    return answer;
}

// ---------------------------------------------------------------- tests

PointerStateView PointerStateGet() {
    return PointerStateView{ptr.prev_x,      ptr.prev_y,      ptr.offset_x, ptr.offset_y, ptr.current_key,
                            ptr.pressed_key, ptr.idle,        ptr.open,     ptr.shown,    ptr.held,
                            ptr.kind};
}

void PointerStateReset() {
    ptr.prev_x = ptr.prev_y = 0;
    ptr.hist_x[0] = ptr.hist_x[1] = ptr.hist_y[0] = ptr.hist_y[1] = 0;
    ptr.low_x = ptr.high_x = ptr.low_y = ptr.high_y = 0;
    ptr.last_switch = 0;
    ptr.held = false;
    ptr.offset_x = ptr.offset_y = 0;
    ptr.raw_x = 22528, ptr.raw_y = 19712;
    ptr.current_key = ptr.pressed_key = -1;
    ptr.zone = 0;
    ptr.idle = 0;
    PointerHitsClear();
    ptr.busy = ptr.press_guard = ptr.suspended = ptr.open = false;
    ptr.usb_mouse = ptr.shown = ptr.usb_button = ptr.release_pending = false;
    ptr.clicks = 0;
    ptr.kind = POINTER_HEAD;
    ptr.head_packet = HeadPointerPacket{};
    ptr.mouse_packet = SerialMousePacket{};
    bPointerCursor = 0;
    PointerTestFlag = 0;
}

}  // namespace access_methods
