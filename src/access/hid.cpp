// The device as a USB HID keyboard and mouse: the USB function switch, the character
// translator (plain characters through the keyboard layout, ESC ... "." commands as modifier
// changes, named keys and mouse actions), the reports with their busy retries, and the paced
// sending of text while the computer's readiness is watched.
#include "hid.h"

#include "hid_tables.h"

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "platform/sync.h"
#include "platform/trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <strings.h>

namespace access_methods {

HidServices HidHost;
std::atomic<int32_t> bUsbKbdAvailable{1};
using frame::status;

// ---------------------------------------------------------------- the device

class HidDevice {
public:
    HidDevice() {
        // The USB function driver's events; the stand-in's driver always has them.
        m_hEventForceDisconnect = plat::open_named_event("USBF_ForceDisconnectEvent", false, false);
        m_hEventSetSerial = plat::open_named_event("USBF_SetSerialFunctionEvent", false, false);
        m_hEventSetHID = plat::open_named_event("USBF_SetHIDFunctionEvent", false, false);
        m_open = m_hEventForceDisconnect && m_hEventSetSerial && m_hEventSetHID;
    }
    ~HidDevice() {
        // At exit the USB port goes back to the serial function (no waits: the program ends).
        if (m_hDevice) plat::hid_close();
        if (m_open && m_hEventSetSerial) m_hEventSetSerial->set();
    }
    HidDevice(const HidDevice&) = delete;
    HidDevice& operator=(const HidDevice&) = delete;

    bool m_hDevice = false;
    bool m_open = false;
    std::shared_ptr<plat::Event> m_hEventForceDisconnect, m_hEventSetSerial, m_hEventSetHID;
};

namespace {
HidDevice hid_device_object;
}
HidDevice& g_HidDevice = hid_device_object;

void HidSetFunction(HidDevice& device, bool hid) {
    if (!device.m_open) return;
    // The computer is given a second to see the old function go; at start-up no function of
    // ours is open yet and the device goes on at once (the start screen is not held up).
    const bool was_open = device.m_hDevice;
    if (was_open) {
        plat::hid_close();
        device.m_hDevice = false;
    }
    device.m_hEventForceDisconnect->set();
    if (was_open) plat::sleep_ms(1000);
    if (hid) {
        device.m_hEventSetHID->set();
        device.m_hDevice = plat::hid_open();
        plat::trace("usb", "function hid%s", device.m_hDevice ? "" : " (device not open)");
        FRAME_CHECK(device.m_hDevice);
    } else {
        device.m_hEventSetSerial->set();
        plat::sleep_ms(4000);
        plat::trace("usb", "function serial");
    }
}

namespace {

uint32_t HidDeviceStatus(HidDevice& device) { return device.m_hDevice ? plat::hid_status() : 0; }

void HidGetStatus(HidDevice& device) {
    if (device.m_hDevice) plat::hid_abandon();
}

// ---------------------------------------------------------------- translator state

constexpr int kCommandMax = 62;

struct HidTranslator {
    int state = 0;                   // 0 plain characters, 2 inside a command
    char command[kCommandMax + 1] = {};
    int length = 0;
    bool overflow = false;           // the command grew past its buffer: dropped at its "."
    uint8_t locked = 0;              // modifiers locked until a release command
    uint8_t one_shot = 0;            // modifiers for the next key only
    uint8_t last_key = 0, last_mods = 0;
    uint8_t buttons = 0;             // mouse buttons held
    int layout = 0;
    bool failed = false;             // a report failed during this send
    bool abandoned = false;          // the user abandoned a blocked report
};
HidTranslator hid_tr;

// The translator's state belongs to one send at a time: the logic thread's text and the UI
// thread's movement steps would otherwise mix their characters and commands.
std::mutex hid_send_mutex;
std::atomic<std::thread::id> hid_send_owner{};
thread_local bool hid_send_no_wait = false;

// Busy reports are retried every 5 ms; after a second of them the busy panel lets the user
// abandon the send.
constexpr int kRetryMs = 5;
constexpr int kBusyPanelMs = 1000;

template <typename Send>
bool send_report(Send send, int pause_ms) {
    if (hid_tr.abandoned) return false;
    if (!g_HidDevice.m_hDevice) {
        hid_tr.failed = true;
        return false;
    }
    const plat::Millis start = plat::now_ms();
    bool panel = false;
    int result;
    while ((result = send()) == plat::kHidBusy) {
        if (hid_send_no_wait) {
            plat::trace("hid", "busy: report dropped");
            break;
        }
        if (plat::now_ms() - start >= kBusyPanelMs && HidHost.wait_step) {
            panel = true;
            if (HidHost.wait_step(1, true)) {
                hid_tr.abandoned = true;
                HidGetStatus(g_HidDevice);
                break;
            }
        }
        plat::sleep_ms(kRetryMs);
    }
    if (panel && HidHost.wait_step) HidHost.wait_step(0, false);
    if (result != plat::kHidDone) {
        hid_tr.failed = true;
        return false;
    }
    if (pause_ms > 0) plat::sleep_ms(pause_ms);
    return true;
}

bool HidKeyReport(uint8_t key, uint8_t mods) {
    switch (status.OutMethod) {
    case 1: return send_report([&] { return plat::hid_keyboard_report(key, mods); }, status.Pacing ? 50 : 0);
    case 2:
        if (HidHost.bt_key) HidHost.bt_key(key, mods);
        return true;
    default: FRAME_CHECK(0); return false;
    }
}

bool HidMouseReport(int dx, int dy, uint8_t buttons) {
    switch (status.OutMethod) {
    case 1:
        return send_report([&] {
            return plat::hid_mouse_report(buttons, static_cast<int8_t>(dx), static_cast<int8_t>(dy));
        }, 0);
    case 2:
        if (HidHost.bt_mouse) HidHost.bt_mouse(dx, dy, buttons);
        return true;
    default: FRAME_CHECK(0); return false;
    }
}

// One key down with its modifiers; the key stays down until the next report.
void HidKeyPress(uint8_t key, uint8_t mods) {
    if (mods != hid_tr.last_mods) {
        if (hid_tr.last_key) HidKeyReport(0, hid_tr.last_mods);
        if (key) {
            HidKeyReport(0, mods);
            HidKeyReport(key, mods);
            hid_tr.last_key = key;
            hid_tr.last_mods = mods;
            return;
        }
    } else if (key && key == hid_tr.last_key) {
        HidKeyReport(0, mods);   // a repeated character is a new press
    }
    HidKeyReport(key, mods);
    hid_tr.last_key = key;
    hid_tr.last_mods = mods;
}

void HidKeyWithModifiers(uint8_t key, uint8_t mods, uint8_t dead, uint8_t dead_mods) {
    const uint8_t kept = hid_tr.one_shot;
    if (dead) HidKeyPress(dead, dead_mods);
    hid_tr.one_shot |= mods;
    HidKeyPress(key, hid_tr.locked | hid_tr.one_shot);
    if (key)
        hid_tr.one_shot = 0;
    else if (mods)
        hid_tr.one_shot = kept;
}

// A character the layout has no key for, typed as Alt + 0ddd on the keypad of the computer.
void HidAltCode(uint8_t c) {
    static constexpr uint8_t kKeypad[10] = {0x62, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61};
    HidKeyPress(kKeypad[0], 0x04);
    HidKeyPress(kKeypad[c / 100], 0x04);
    HidKeyPress(kKeypad[c / 10 % 10], 0x04);
    HidKeyPress(kKeypad[c % 10], 0x04);
    HidKeyPress(0, 0);
}

// ---------------------------------------------------------------- mouse commands

// A decimal number with an optional sign; *text moves past it. A distance is held within
// +-9999 (the largest host screen the calibration takes): a number beyond that, up to any
// length of digits, would only make a flood of reports.
constexpr long long kMouseRange = 9999;
int parse_number(const char** text) {
    char* end = nullptr;
    long long v = strtoll(*text, &end, 10);
    *text = end;
    if (v > kMouseRange) v = kMouseRange;
    if (v < -kMouseRange) v = -kMouseRange;
    return static_cast<int>(v);
}

uint8_t button_bit(const char* name) {
    if (!strcasecmp(name, "left")) return 1;
    if (!strcasecmp(name, "right")) return 2;
    if (!strcasecmp(name, "middle")) return 4;
    return 0;
}

bool prefix(const char* s, const char* p, const char** rest) {
    if (!frame::StartsWithNoCase(s, p)) return false;
    *rest = s + strlen(p);
    return true;
}

bool click(uint8_t bit, int times) {
    for (int i = 0; i < times; ++i) {
        if (!HidMouseReport(0, 0, hid_tr.buttons | bit)) return false;
        if (!HidMouseReport(0, 0, hid_tr.buttons & ~bit)) return false;
    }
    hid_tr.buttons &= ~bit;
    return true;
}

void HidSendKeys(const char* s);

}  // namespace

int HidMouseMove(int dx, int dy) {
    // Steps of at most 127 a report, with the buttons held; at least one report.
    long long rx = dx < -kMouseRange ? -kMouseRange : dx > kMouseRange ? kMouseRange : dx;
    long long ry = dy < -kMouseRange ? -kMouseRange : dy > kMouseRange ? kMouseRange : dy;
    do {
        const int sx = static_cast<int>(rx > 127 ? 127 : rx < -127 ? -127 : rx);
        const int sy = static_cast<int>(ry > 127 ? 127 : ry < -127 ? -127 : ry);
        if (!HidMouseReport(sx, sy, hid_tr.buttons)) return 0;
        rx -= sx;
        ry -= sy;
    } while (rx != 0 || ry != 0);
    return 1;
}

int HidMouseCommand(const char* s) {
    const char* rest = nullptr;
    if (prefix(s, "goto,", &rest)) {
        const int x = parse_number(&rest);
        if (*rest == ',') ++rest;
        const int y = parse_number(&rest);
        return HidMouseMove(-2000, -2000) && HidMouseMove(x, y);
    }
    if (prefix(s, "move,", &rest)) {
        const int dx = parse_number(&rest);
        if (*rest == ',') ++rest;
        return HidMouseMove(dx, parse_number(&rest));
    }
    if (!strcasecmp(s, "mourel")) {
        hid_tr.buttons = 0;
        return HidMouseReport(0, 0, 0);
    }
    if (prefix(s, "mourel,", &rest)) {
        hid_tr.buttons &= ~button_bit(rest);
        return HidMouseReport(0, 0, hid_tr.buttons);
    }
    if (!strcasecmp(s, "moureset")) return HidMouseMove(-2000, -2000);
    if (prefix(s, "dblclick,", &rest)) return click(button_bit(rest), 2);
    if (!strcasecmp(s, "dblclick")) return click(1, 2);
    if (prefix(s, "click,", &rest)) return click(button_bit(rest), 1);
    if (!strcasecmp(s, "click")) return click(1, 1);
    if (prefix(s, "moulock,", &rest)) {
        hid_tr.buttons |= button_bit(rest);
        return HidMouseReport(0, 0, hid_tr.buttons);
    }
    if (!strcasecmp(s, "moulock")) {
        hid_tr.buttons |= 1;
        return HidMouseReport(0, 0, hid_tr.buttons);
    }
    return 1;
}

namespace {

void HidSendKeys(const char* s) {
    uint8_t usage = 0, mods = 0, dead = 0, dead_mods = 0;
    const size_t n = strlen(s);
    if (n > 1 && s[0] == ',') {
        HidMouseCommand(s + 1);
        return;
    }
    if (n == 1) {
        const uint32_t e = HidLayoutEntry(hid_tr.layout, static_cast<uint8_t>(s[0]));
        usage = e & 0xFF;
        mods = (e >> 8) & 0xFF;
        dead = (e >> 16) & 0xFF;
        dead_mods = (e >> 24) & 0xFF;
    } else if (n > 1) {
        HidKeyByName(s, &usage, &mods);
    }
    if (usage == 0 && mods == 0) {
        if (n > 0) HidAltCode(static_cast<uint8_t>(s[0]));
        return;
    }
    HidKeyWithModifiers(usage, mods, dead, dead_mods);
}

// The modifier names of a lock, release, hold or combine command, each followed by a ",";
// *end is where the names stop (an unknown name ends them).
uint8_t modifier_names(const char* text, const char** end) {
    uint8_t mask = 0;
    while (*text) {
        uint8_t bit = 0;
        const int n = HidModifierPrefix(text, &bit);
        if (n == 0) break;
        mask |= bit;
        text += n;
        if (*text == ',') ++text;
    }
    *end = text;
    return mask;
}

void HidCommand(const char* cmd) {
    const char* rest = nullptr;
    if (prefix(cmd, ",lock", &rest)) {
        if (*rest == ',') ++rest;
        while (*rest) {
            uint8_t bit = 0;
            const int n = HidModifierPrefix(rest, &bit);
            if (n == 0) break;   // an unknown name ends the names
            rest += n;
            if (*rest == ',') ++rest;
            if (!(hid_tr.locked & bit)) {
                hid_tr.locked |= bit;
                HidKeyReport(0, hid_tr.locked);
                hid_tr.last_key = 0;
                hid_tr.last_mods = hid_tr.locked;
            }
        }
        return;
    }
    if (prefix(cmd, ",rel", &rest)) {
        uint8_t mask = 0xFF;
        if (*rest == ',') {
            const char* end = nullptr;
            const uint8_t named = modifier_names(rest + 1, &end);
            if (end != rest + 1) mask = named;
        }
        const uint8_t held = static_cast<uint8_t>((hid_tr.locked | hid_tr.one_shot) & ~mask);
        hid_tr.locked &= ~mask;
        hid_tr.one_shot &= ~mask;
        HidKeyReport(0, held);
        hid_tr.last_key = 0;
        hid_tr.last_mods = held;
        return;
    }
    if (prefix(cmd, ",hold,", &rest)) {
        const char* end = nullptr;
        hid_tr.one_shot ^= modifier_names(rest, &end);
        return;
    }
    if (prefix(cmd, ",combine,", &rest)) {
        const char* end = nullptr;
        hid_tr.one_shot ^= modifier_names(rest, &end);
        if (*end) HidSendKeys(end);
        return;
    }
    if (*cmd) HidSendKeys(cmd);
}

}  // namespace

void HidSendChar(int c) {
    HidTranslator& t = hid_tr;
    if (c == 0) {
        HidKeyReport(0, t.locked | t.one_shot);
        t.last_key = 0;
        t.last_mods = t.locked | t.one_shot;
        return;
    }
    const uint8_t b = static_cast<uint8_t>(c);
    if (t.state == 0) {
        if (b == 27) {
            t.state = 2;
            t.length = 0;
            t.overflow = false;
            return;
        }
        uint8_t ch = b;
        if (ch >= 1 && ch <= 31 && ch != 8 && ch != 9 && ch != 10 && ch != 12 && ch != 13) ch |= 0x60;
        const char one[2] = {static_cast<char>(ch), 0};
        HidSendKeys(one);
        return;
    }
    if (b == 27) {
        t.length = 0;
        t.overflow = false;
        return;
    }
    if (b == ' ') return;
    if (b != '.') {
        // A command longer than the buffer is dropped whole, up to its ".": typing its rest
        // into the computer, or carrying out a cut mouse command, would do what nobody asked.
        if (t.length < kCommandMax)
            t.command[t.length++] = static_cast<char>(b);
        else
            t.overflow = true;
        return;
    }
    t.command[t.length] = 0;
    t.state = 0;
    if (t.overflow) {
        plat::trace("hid", "command over %d characters dropped", kCommandMax);
        t.overflow = false;
        return;
    }
    HidCommand(t.command);
}

HidNoWaitScope::HidNoWaitScope() : previous_(hid_send_no_wait) { hid_send_no_wait = true; }
HidNoWaitScope::~HidNoWaitScope() { hid_send_no_wait = previous_; }

namespace {
int HidSendTextLocked(HidDevice& device, const uint8_t* text, int length);
}

int HidSendText(HidDevice& device, const uint8_t* text, int length) {
    if (!text || length <= 0) return 1;
    std::unique_lock<std::mutex> lock(hid_send_mutex, std::defer_lock);
    if (hid_send_owner.load() == std::this_thread::get_id()) {
        // A send started while this thread's own send waits for the computer (from the idle
        // work of its wait): it would cut into the text being typed.
        plat::trace("hid", "send refused: this thread's send waits");
        return 0;
    }
    if (hid_send_no_wait) {
        if (!lock.try_lock()) {
            plat::trace("hid", "send dropped: another send runs");
            return 0;
        }
    } else {
        lock.lock();
    }
    hid_send_owner = std::this_thread::get_id();
    const int result = HidSendTextLocked(device, text, length);
    hid_send_owner = std::thread::id{};
    return result;
}

namespace {

int HidSendTextLocked(HidDevice& device, const uint8_t* text, int length) {
    hid_tr.failed = false;
    hid_tr.abandoned = false;
    const bool pacing = status.Pacing != 0;
    int timer = -1;
    if (pacing && !hid_send_no_wait && !(HidHost.panel_open && HidHost.panel_open())) {
        timer = frame::TimerAlloc();
        if (timer >= 0) frame::TimerStart(timer, 120);
    }
    // The reports of one send are written together: a report file takes them in large pieces.
    plat::hid_batch_begin();
    int panel = 0;   // the kind of panel this send has open
    int result = 1;
    int handled = 0;
    auto close_panel = [&] {
        if (panel && HidHost.wait_step) HidHost.wait_step(0, false);
        panel = 0;
    };
    for (int i = 0; i < length; ++i) {
        uint32_t st = HidDeviceStatus(device);
        if ((st & plat::kHidStatusReady) != plat::kHidStatusReady) {
            result = 0;
            break;
        }
        if (text[i] == 10) continue;
        if ((st & plat::kHidStatusStopped) && hid_send_no_wait) {
            // A send that may not wait (a movement step on the UI thread) opens no panel.
            plat::trace("hid", "send dropped: the computer takes no data");
            result = 0;
            break;
        }
        bool cancelled = false;
        while (st & plat::kHidStatusStopped) {
            const int kind = (st & plat::kHidStatusBusyKind) ? 1 : 2;
            if (!HidHost.wait_step) {
                cancelled = true;   // nobody can wait: the send ends as abandoned
                break;
            }
            panel = kind;
            if (HidHost.wait_step(kind, true)) {
                cancelled = true;
                break;
            }
            plat::sleep_ms(kRetryMs);
            st = HidDeviceStatus(device);
            if ((st & plat::kHidStatusReady) != plat::kHidStatusReady) break;
        }
        if (cancelled) {
            HidGetStatus(device);
            result = -1;
            break;
        }
        if ((st & plat::kHidStatusReady) != plat::kHidStatusReady) {
            result = 0;
            break;
        }
        if (pacing) {
            if (panel) {
                if (HidHost.wait_step && HidHost.wait_step(panel, false)) {
                    HidGetStatus(device);
                    result = -1;
                    break;
                }
            } else if (timer >= 0 && frame::TimerExpired(timer) && HidHost.wait_step) {
                panel = 1;
                if (HidHost.wait_step(1, false)) {
                    HidGetStatus(device);
                    result = -1;
                    break;
                }
            }
        }
        HidSendChar(text[i]);
        ++handled;
        if (hid_tr.abandoned) {
            result = -1;
            break;
        }
        if (hid_tr.failed) {
            result = 0;
            break;
        }
    }
    if (handled > 0 && !hid_tr.abandoned && g_HidDevice.m_hDevice) HidSendChar(0);
    if (plat::hid_batch_end() != plat::kHidDone) hid_tr.failed = true;
    close_panel();
    if (timer >= 0) frame::TimerFree(&timer);
    if (result == 1 && hid_tr.failed) result = 0;
    return result;
}

}  // namespace

void HidSetKeyboardLayout(int index) {
    if (!FRAME_CHECK(index < NUM_KBD_LAYOUTS) || index < 0) return;
    hid_tr.layout = index;
}

int HidKeyboardLayout() { return hid_tr.layout; }

void HidTranslatorReset() {
    const int layout = hid_tr.layout;
    hid_tr = HidTranslator{};
    hid_tr.layout = layout;
}

}  // namespace access_methods
