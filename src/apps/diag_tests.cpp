// Hardware diagnostics: the test screens of the touch screen (squares under the pen, the
// calibration saved by five presses of the Tools key), the switches and keys (boxes lit while
// they are held, the board signals cycled), the serial port's loop-back, the LCD colour bars
// and the head-pointer tracker.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "access/headptr.h"
#include "access/scan.h"
#include "diag.h"
#include "diag_internal.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "device/serial.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace apps {

using frame::status;
using ui::KeyAt;
using ui::MenuItem;

// Runs five hardware test screens, each in a loop of its own while a TestMenu keeps the screen's
// table current. The loops take their codes from DiagReadInput, which returns -1 after a round
// without input, so that a loop can look at the pen, the board or the port between codes. Each
// loop also ends when stopping() reports a stop or an exit. What a test switched for its own use,
// such as a timer, a port or a flag, is handed back after its loop. During the screen audit,
// queued presses replace real input, followed by the code that closes the screen.
int DiagReadInput(int* idle_rounds, bool idle_work, int end_code, bool raw) {
    if (ui::MenuAuditActive()) {
        // The screen audit: the presses its opener queued, then the screen's own way out.
        const int queued = ui::MenuAuditNextInput();
        return queued >= 0 ? queued : end_code;
    }
    const int code = ui::ReadInput(raw ? 1 : 0);
    if (code >= 0) {
        *idle_rounds = 0;
        return code;
    }
    // The old count is tested, so the first idle round after a code sets 0 and the second sets 1.
    // A caller that starts with a count of 1 is counted as waiting from its first round.
    ui::LogicWaitingForInput = (*idle_rounds)++ > 0 ? 1 : 0;
    if (idle_work) {
        device::IdleWork(1);
    } else if (frame::WakeEvent) {
        // The event can end the wait before the 50 ms are over; the plain sleep is for the case
        // that no event object exists.
        frame::WakeEvent->wait(50);
    } else {
        plat::sleep_ms(50);
    }
    // Cleared before returning, so the caller's own work between two reads does not count as
    // waiting.
    ui::LogicWaitingForInput = 0;
    return -1;
}

namespace {

constexpr uint32_t kLitColour = 0x33FF;     // red 255, green 51
constexpr uint32_t kGoodColour = 0xBB00;    // green 187

// The items of a test screen end it with their code; these option functions do nothing.
void NoOption(int, int, const MenuItem*) {}

// The serial, LCD and tracker tests offer Cancel alone. Each has its own items, so that the
// trace of the running screen names the test (a table is known by its items).
constexpr MenuItem kCancelOnly = ui::KeyItem(NoOption, ui::PROMPT_CANCEL, KeyAt(4, 7), 9);
const MenuItem kSerialItems[] = {kCancelOnly};
const MenuItem kLcdItems[] = {kCancelOnly};
const MenuItem kTrackerItems[] = {kCancelOnly};

// A test screen's own loop runs with its table current and the menu running.
class TestMenu {
public:
    // running_ is set up before this body, so the menu already counts as running when the table is
    // drawn, and it is released when the object goes out of scope. The table must be made current
    // before MenuDrawAll. The count is passed separately because the table does not carry one.
    TestMenu(const ui::MenuTab* table, int count) : running_(true) {
        // The key that opened the test shows no pressed look over the test's screen.
        device::KeyPressCancel();
        ui::ForgetKeyPressed();
        ui::MenuAuditSawTable(table);
        ui::MenuSetCurrent(table, count);
        // A script driving the program learns which screen it is on, as from a menu run.
        ui::MenuAuditTraceRun(table);
        ui::MenuDrawAll(0);
    }

private:
    ui::MenuStateScope running_;
};

// The key area in the grid's grey, whatever the page showed there.
void grey_key_area() {
    // The fill takes inclusive corners, hence the -1 on the width and the height.
    ui::FillRectColor(0, ui::KEY_AREA_TOP, ui::SCREEN_WIDTH - 1, ui::SCREEN_HEIGHT - 1, ui::GRID_COLOR);
}

// DiagReadInput does not report a stop, it just returns -1 or a code, so every loop has to ask
// this itself or it would hold up the exit.
bool stopping() { return frame::StopFlag.load() || frame::ExitRequested.load(); }

// ---------------------------------------------------------------- touch screen

const MenuItem kTouchItems[] = {
    {NoOption, -1, 1, KeyAt(2, 3), 9, ui::PROMPT_CLEAR_SCREEN_KEY},
    {NoOption, -1, 1, KeyAt(2, 4), 9, ui::PROMPT_CANCEL},
};
// An item's position is the code the loop receives: 0 clears the screen and 1 is Cancel.
// Reordering the items means changing the comparisons in TouchscreenTest and its end code.
const ui::MenuTab kTouchMenu = {kDiagTouchMenuNumber, kTouchItems};

void grey_screen() { ui::FillRectColor(0, 0, ui::SCREEN_WIDTH - 1, ui::SCREEN_HEIGHT - 1, ui::GRID_COLOR); }

// The confirmation of a saved calibration: 400 Hz tones of 120, 120, 120, 40 and 120 ms.
void calibration_tones() {
    const int timer = device::SoundTimer();
    // Lets a sound already under way finish first. The wait is bounded at 2000 rounds of 10 ms,
    // about 20 seconds, and is skipped when there is no sound timer.
    for (int i = 0; timer >= 0 && frame::TimerRemaining(timer) > 0 && i < 2000; ++i) plat::sleep_ms(10);
    static constexpr int kTones[5][2] = {{120, 120}, {120, 240}, {120, 120}, {40, 60}, {120, 0}};
    for (const auto& [length, pause] : kTones) {
        device::PlayTone(400, length, 0, 0, 0);
        // The sleep covers both the tone and the pause after it. The five steps add up to 1060 ms,
        // during which this thread reads no input.
        plat::sleep_ms(length + pause);
    }
    device::ToneStop();
}

}  // namespace

// The pen is polled directly for drawing, while key presses arrive as codes; one pass of the loop
// handles both.
void TouchscreenTest() {
    device::KeyPressCancel();
    ui::ForgetKeyPressed();
    grey_screen();
    TestMenu menu(&kTouchMenu, ui::MenuCount(kTouchItems));
    CalibrationPresses presses;
    int idle = 0;
    // The pen that opened the test draws nothing: drawing starts with the next touch.
    bool armed = false;
    for (;;) {
        int x = 0, y = 0;
        const bool down = device::TouchPenState(&x, &y);
        // Once set, this stays set. If the pen is still down on entry, it remains false until the
        // first pass that finds the pen up.
        armed = armed || !down;
        if (down && armed) {
            x = std::clamp(x, 0, ui::SCREEN_WIDTH - 1);
            y = std::clamp(y, 0, ui::SCREEN_HEIGHT - 1);
            // Paints a square of 5 by 5 pixels around the pen, cut off at the screen's edges: at
            // (0, 0) it covers 0 to 2 in both directions.
            ui::FillRectColor(std::max(x - 2, 0), std::max(y - 2, 0), std::min(x + 2, ui::SCREEN_WIDTH - 1),
                              std::min(y + 2, ui::SCREEN_HEIGHT - 1), kLitColour);
        }
        const int code = DiagReadInput(&idle, true, 1);
        if (stopping()) break;
        if (code < 0 || (code & ui::KEY_RELEASE)) continue;
        // Every press is offered to the counter before the menu codes are looked at, so pressing
        // Clear Screen also breaks a row of Tools presses. The first four Tools presses fall
        // through and match neither menu code.
        if (presses.Take(code)) {
            plat::trace("diag", "touch calibration saved");
            device::SaveTouchCalibration();
            calibration_tones();
            continue;
        }
        if (code == 1) break;
        if (code == 0) {
            // The grey covers the test's two keys as well, so they have to be drawn again.
            grey_screen();
            ui::MenuDrawAll(0);
        }
    }
    // The test painted over the whole screen, the status area included, so that area is drawn
    // again before the caller restores its menu.
    ui::ClearScreen(1);
    ui::RedrawStatusArea();
}

// ---------------------------------------------------------------- switches and keys

namespace {

const MenuItem kSwitchItems[] = {
    {NoOption, ui::PROMPT_JOYSTICK, 2, KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_OFF, ui::PROMPT_ON},
    {NoOption, -1, 1, KeyAt(2, 7), 9, ui::PROMPT_PAIR_WITH_SWITCH},
    {NoOption, -1, 1, KeyAt(4, 7), 9, ui::PROMPT_CANCEL},
};
const ui::MenuTab kSwitchMenu = {kDiagSwitchMenuNumber, kSwitchItems};

// The board signals the test cycles through, one on at a time.
constexpr int kSignalsMain[] = {8, 7, 12, 14, 10, 6, 11, 14, 9, 25};
// signal_tick has the lengths of both lists, 4 and 10, as literals, so they must change with the
// lists. Signal 14 stands twice in the main list and is switched on twice per cycle.
constexpr int kSignalsVariant[] = {8, 10, 9, 25};
// These three are atomic because the logic thread sets them and the timer thread reads them; the
// index is also advanced there.
std::atomic<int> g_signal_index{0};
std::atomic<bool> g_signal_variant{false};
std::atomic<int> g_signal_timer{-1};

// The timer's callback (timer thread): the next signal on, and the timer started again.
void signal_tick() {
    const bool variant = g_signal_variant;
    const int* list = variant ? kSignalsVariant : kSignalsMain;
    const int count = variant ? 4 : 10;
    // The whole list is switched off first, so that just one of its signals is on afterwards,
    // whatever the index was.
    for (int i = 0; i < count; ++i) device::SignalOff(list[i]);
    // The index wraps at the end of the list: in the main list, 9 switches on signal 25 and leaves
    // 0 for the next tick.
    const int next = g_signal_index.load() % count;
    device::SignalOn(list[next]);
    g_signal_index = (next + 1) % count;
    // The timer restarts itself through this variable, so setting it to -1 is how SwitchTest ends
    // the cycle.
    const int timer = g_signal_timer;
    if (timer >= 0) frame::TimerRestart(timer);
}

// Holds the top left corner and the size in pixels. The labels are kept as prompt ids and looked
// up when the box is drawn.
struct Box {
    int x, y, width, height;
    int label, label2;   // prompt ids (label2 0: none)
};
constexpr int kKeyBoxWidth = 110, kKeyBoxHeight = 50;
constexpr int kSwitchBoxWidth = 120, kSwitchBoxHeight = 70;

// The key boxes by input code, and the switch boxes by event bit.
struct KeyBox {
    int code;
    Box box;
};
// The order matters: an entry's position is its index in SwitchTestState::keys, and the entries
// from position 2 on are shown only when key_boxes_shown() is true.
constexpr KeyBox kKeyBoxes[] = {
    {ui::KEY_POWER, {12, 160, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_IO, 0}},
    {ui::KEY_MENU, {178, 160, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_TOOLS, 0}},
    {ui::KEY_UDK1, {296, 160, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_USER_1, 0}},
    {ui::KEY_UDK2, {414, 160, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_USER_2, 0}},
    {ui::KEY_UDK3, {532, 160, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_USER_3, 0}},
};
// An entry's position is its index in SwitchTestState::switches. The code is compared as a whole,
// so an event with two bits set matches no box.
constexpr KeyBox kSwitchBoxes[] = {
    {1, {300, 375, kSwitchBoxWidth, kSwitchBoxHeight, ui::PROMPT_DIAG_SWITCH_SELECT, 0}},
    {2, {300, 250, kSwitchBoxWidth, kSwitchBoxHeight, ui::PROMPT_DIAG_SWITCH_UP, ui::PROMPT_DIAG_SWITCH2_OFF_ON}},
    {4, {300, 500, kSwitchBoxWidth, kSwitchBoxHeight, ui::PROMPT_DIAG_SWITCH_DOWN, ui::PROMPT_DIAG_SWITCH2_SELECT}},
    {8, {120, 375, kSwitchBoxWidth, kSwitchBoxHeight, ui::PROMPT_DIAG_SWITCH_LEFT, ui::PROMPT_DIAG_SWITCH1_OFF_ON}},
    {16, {480, 375, kSwitchBoxWidth, kSwitchBoxHeight, ui::PROMPT_DIAG_SWITCH_RIGHT, ui::PROMPT_DIAG_SWITCH1_SELECT}},
};
constexpr Box kLockBox = {5, 403, kKeyBoxWidth, kKeyBoxHeight, ui::PROMPT_DIAG_KEY_SYSTEM_LOCK, 0};
constexpr int kLockPin = 62;

// The full box is painted black and then filled 2 pixels further in, which leaves the frame. Text
// is centred at 14 pixels a line and 8 a character: one line in a box 50 high starts 18 down, two
// lines in a box 70 high start 21 down.
void draw_box(const Box& b, bool lit) {
    const uint32_t fill = lit ? kLitColour : ui::WHITE, ink = lit ? ui::WHITE : ui::BLACK;
    ui::FillRectColor(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1, ui::BLACK);
    ui::FillRectColor(b.x + 2, b.y + 2, b.x + b.width - 3, b.y + b.height - 3, fill);
    const char* first = ui::TXT[b.label];
    const int lines = b.label2 ? 2 : 1;
    int y = b.y + (b.height - lines * 14) / 2;
    for (const char* text : {first, b.label2 ? ui::TXT[b.label2] : nullptr}) {
        if (!text) break;
        const int width = static_cast<int>(std::strlen(text)) * 8;
        // A label too wide for its box starts 3 pixels in instead of at a negative offset.
        ui::MenuDrawTextAt(b.x + std::max((b.width - width) / 2, 3), y, ink, fill, text, 0, 0);
        y += 14;
    }
}

// Holds what the screen shows now, so that all boxes can be redrawn after something else covered
// them. It lives for one run of the test.
struct SwitchTestState {
    bool keys[5] = {};
    bool switches[5] = {};
    bool lock_level = false;
    bool bt_shown = false;
    uint8_t bt_version = 0;
    uint32_t bt_data = 0;
};

bool key_boxes_shown() { return frame::BoardRevision == 0; }

void draw_switch_boxes(const SwitchTestState& s) {
    for (int i = 0; i < 5; ++i) {
        // The loop can end here instead of skipping, because the boxes that may be hidden are the
        // last ones in the table.
        if (i >= 2 && !key_boxes_shown()) break;
        draw_box(kKeyBoxes[i].box, s.keys[i]);
    }
    if (frame::bVgxBoard) draw_box(kLockBox, s.lock_level);
    for (int i = 0; i < 5; ++i) draw_box(kSwitchBoxes[i].box, s.switches[i]);
}

// The Bluetooth switch's state at the right, redrawn when it changed.
void draw_bt_switch(SwitchTestState& s, bool force) {
    uint8_t version = 0;
    uint32_t data = 0;
    const bool linked = DiagHost.bt_switch && DiagHost.bt_switch(&version, &data);
    // Without a link nothing is drawn or erased, so text from an earlier link stays on the screen.
    if (!linked) return;
    // bt_shown is needed because a first link whose version and data are both 0 would equal the
    // initial state and never be drawn.
    if (!force && s.bt_shown && version == s.bt_version && data == s.bt_data) return;
    s.bt_shown = true;
    s.bt_version = version;
    s.bt_data = data;
    constexpr int kX = 620, kY = 160;
    // The area is cleared first so that no characters of the earlier text remain behind the new
    // lines.
    ui::FillRectColor(kX, kY, ui::SCREEN_WIDTH - 1, kY + 50, ui::GRID_COLOR);
    char line[96];
    ui::MenuDrawTextAt(kX, kY, ui::BLACK, ui::GRID_COLOR, ui::TXT[ui::PROMPT_BLUETOOTH_SWITCH], 0, 0);
    // The version byte is shown as two hexadecimal digits: 0x21 appears as 2.1.
    std::snprintf(line, sizeof line, "%s %x.%x", ui::TXT[ui::PROMPT_SOFTWARE_VERSION], version >> 4, version & 15);
    ui::MenuDrawTextAt(kX, kY + 16, ui::BLACK, ui::GRID_COLOR, line, 0, 0);
    std::snprintf(line, sizeof line, "%s %08X", ui::TXT[ui::PROMPT_DIAG_SWITCH_DATA], static_cast<unsigned>(data));
    ui::MenuDrawTextAt(kX, kY + 32, ui::BLACK, ui::GRID_COLOR, line, 0, 0);
}

// The value is inverted: joystick passes 0, anything else passes 1. The pause of 100 ms follows
// even when no bus_lines entry is set.
void joystick_lines(bool joystick) {
    if (access_methods::ScanHost.bus_lines) access_methods::ScanHost.bus_lines(joystick ? 0 : 1);
    plat::sleep_ms(100);
}

// The choice made on this screen, which starts from the selected technique and is not written back
// to it.
bool g_joystick = false;

void show_joystick() {
    ui::MenuShowValue(kSwitchItems[0].key, ui::TXT[g_joystick ? ui::PROMPT_ON : ui::PROMPT_OFF]);
}

// An input code of the switch test lights or clears a key box; true when it was one.
bool key_code(SwitchTestState& s, int code) {
    const bool release = (code & ui::KEY_RELEASE) != 0;
    const int plain = code & ~ui::KEY_RELEASE;
    for (int i = 0; i < 5; ++i) {
        if (kKeyBoxes[i].code != plain) continue;
        // The key of a hidden box still counts as handled; otherwise its code would go on to the
        // menu comparisons.
        if (i >= 2 && !key_boxes_shown()) return true;
        s.keys[i] = !release;
        draw_box(kKeyBoxes[i].box, s.keys[i]);
        return true;
    }
    return false;
}

// A switch event: the jack's bit, with bit 15 set (a negative event) for its release.
void switch_event(SwitchTestState& s, int event) {
    // Event -32766 has 0x8002 in its low 16 bits: it is negative, so a release, and the mask
    // leaves 2, the box of that jack bit.
    const bool pressed = event >= 0;
    const int mask = event & 0x7FFF;
    for (int i = 0; i < 5; ++i) {
        if (kSwitchBoxes[i].code != mask) continue;
        s.switches[i] = pressed;
        draw_box(kSwitchBoxes[i].box, s.switches[i]);
        plat::trace("diag", "switch %d %s", mask, pressed ? "on" : "off");
    }
}

}  // namespace

// Prepares the bus lines, the signal timer and DirectSwitch, runs the loop, and then undoes all
// three. The board revision picks the list of signals as well as the key boxes that are shown.
void SwitchTest() {
    const bool variant = frame::BoardRevision != 0;
    g_joystick = status.SelTech == 4;
    joystick_lines(g_joystick);
    g_signal_variant = variant;
    g_signal_index = 0;
    int timer = -1;
    {
        frame::ProgramLockGuard guard;
        timer = frame::TimerAlloc();
        // An index out of range is treated as no timer: the test then runs without cycling the
        // signals, and the clean-up below is skipped.
        if (timer >= frame::TIMERS) timer = -1;
        if (timer >= 0) {
            frame::TimerSet(timer, 40, signal_tick);
            // Stored before the start because the callback reads it to start the timer again; at
            // -1 the cycle would end after one tick.
            g_signal_timer = timer;
            frame::TimerRestart(timer);
        }
    }
    // The exchange keeps the previous value, which is put back after the loop.
    const int32_t direct = frame::DirectSwitch.exchange(1);
    SwitchTestState state;
    // Read before the first draw so that the lock box starts out right and the loop needs to draw
    // it only on a change.
    state.lock_level = device::GpioPinRead(kLockPin) != 0;
    ui::MenuSetMessage(ui::PROMPT_SWITCH_TEST, 0);
    grey_key_area();
    {
        TestMenu menu(&kSwitchMenu, ui::MenuCount(kSwitchItems));
        show_joystick();
        draw_switch_boxes(state);
        draw_bt_switch(state, true);
        int idle = 0;
        for (;;) {
            // Takes all waiting switch events in one pass; -1 means there are none left.
            for (int event; (event = access_methods::SwitchEventGet()) != -1;) switch_event(state, event);
            // The lock pin sends no input code, so it is polled on each pass. The read below waits
            // at most about 50 ms when nothing happens, which bounds the delay.
            if (frame::bVgxBoard) {
                const bool level = device::GpioPinRead(kLockPin) != 0;
                // The assignment inside the call stores the new level and draws it in one step.
                if (level != state.lock_level) draw_box(kLockBox, state.lock_level = level);
            }
            draw_bt_switch(state, false);
            // Raw: the power key's press and release light its box instead of powering off.
            const int code = DiagReadInput(&idle, false, 2, true);
            if (stopping()) break;
            // Box keys are taken out here, before the menu codes are compared.
            if (code < 0 || key_code(state, code)) continue;
            // The joystick row is item 0: its code arrives with 0x80 added for on and plain for
            // off.
            if (code == 0x80 || code == 0) {
                g_joystick = code == 0x80;
                joystick_lines(g_joystick);
                show_joystick();
                draw_switch_boxes(state);
            } else if (code == 1) {
                if (DiagHost.switch_pair) DiagHost.switch_pair(2, 0x49);
                // The pairing may have changed the current table and the screen, so the table is
                // set again and everything is redrawn from the kept state.
                ui::MenuSetCurrent(&kSwitchMenu, ui::MenuCount(kSwitchItems));
                ui::MenuDrawAll(1);
                show_joystick();
                draw_switch_boxes(state);
                draw_bt_switch(state, true);
            } else if (code == 2) {
                break;
            }
        }
    }
    frame::DirectSwitch = direct;
    if (timer >= 0) {
        frame::ProgramLockGuard guard;
        // Set to -1 before the timer is freed, so that a late tick does not restart a timer that
        // is no longer this test's.
        g_signal_timer = -1;
        frame::TimerFree(&timer);
    }
    // Goes back to the user's selected technique, not to the joystick choice made during the test.
    joystick_lines(status.SelTech == 4);
    ui::ClearScreen(1);
    ui::RedrawStatusArea();
}

// ---------------------------------------------------------------- serial port

namespace {

const ui::MenuTab kSerialMenu = {kDiagSwitchMenuNumber, kSerialItems};

constexpr int kLampX = 430, kLampY[3] = {260, 300, 340}, kLampSize = 24;
constexpr int kLampLabels[3] = {ui::PROMPT_DIAG_LAMP_TX_RX, ui::PROMPT_DIAG_LAMP_DTR_CTS, ui::PROMPT_DIAG_LAMP_RTS_DSR};
// The lamps as drawn last: -1 not drawn, 0 bad, 1 good.
int g_lamps[3] = {-1, -1, -1};

// The modem status after the lines settled.
uint32_t settled_status(device::SerialPort& port) {
    // The lines get 20 ms to settle. One round of the test reads them three times, so this adds 60
    // ms to it.
    plat::sleep_ms(20);
    return device::SerialModemStatus(port);
}

}  // namespace

// Needs an open port. Both lines are left switched on at the end; the next round switches them off
// again before its first reading.
SerialResults SerialTestRound(device::SerialPort& port) {
    SerialResults r;
    static constexpr char kText[] = "howdy\r\n";
    r.tx_rx = true;
    // The string view stops before the terminating null, so seven bytes are sent. Each is read
    // back before the next goes out, and one bad byte fails the result while the rest are still
    // sent.
    for (const char c : std::string_view(kText)) {
        device::SerialWriteByte(port, static_cast<uint8_t>(c));
        plat::sleep_ms(1);
        char back = 0;
        if (port.m_hComm.read(&back, 1) != 1 || back != c) r.tx_rx = false;
    }
    device::SerialSetDtr(port, 0);
    device::SerialSetRts(port, 0);
    const uint32_t both_off = settled_status(port);
    device::SerialSetDtr(port, 1);
    const uint32_t dtr_on = settled_status(port);
    device::SerialSetRts(port, 1);
    const uint32_t rts_on = settled_status(port);
    // CTS has to be off with both lines off and on once DTR is on, so an input stuck at either
    // level fails.
    r.dtr_cts = !(both_off & plat::kModemCts) && (dtr_on & plat::kModemCts);
    // DSR must also stay off while DTR alone is on. If it already follows DTR, it reads on in the
    // second and third readings, and the result is false.
    r.rts_dsr = !(both_off & plat::kModemDsr) && !(dtr_on & plat::kModemDsr) && (rts_on & plat::kModemDsr);
    return r;
}

void DrawSerialLamps(const SerialResults& results, bool force) {
    const bool good[3] = {results.tx_rx, results.dtr_cts, results.rts_dsr};
    for (int i = 0; i < 3; ++i) {
        const int state = good[i] ? 1 : 0;
        // The remembered states outlive the screen, so the first round of a run forces all three
        // lamps to be drawn on the fresh background.
        if (!force && g_lamps[i] == state) continue;
        g_lamps[i] = state;
        const char* label = ui::TXT[kLampLabels[i]];
        // Right-aligns the label so that it ends 12 pixels before the lamp: five characters of 8
        // pixels start at x 378.
        const int label_x = kLampX - 12 - static_cast<int>(std::strlen(label)) * 8;
        ui::MenuDrawTextAt(label_x, kLampY[i] + 6, ui::BLACK, ui::GRID_COLOR, label, 0, 0);
        ui::FillRectColor(kLampX, kLampY[i], kLampX + kLampSize - 1, kLampY[i] + kLampSize - 1, ui::BLACK);
        ui::FillRectColor(kLampX + 2, kLampY[i] + 2, kLampX + kLampSize - 3, kLampY[i] + kLampSize - 3,
                          good[i] ? kGoodColour : kLitColour);
        plat::trace("diag", "lamp %d %s", i + 1, good[i] ? "good" : "bad");
    }
}

void SerialTest() {
    ui::MenuSetMessage(ui::PROMPT_SERIAL_TEST, 0);
    // The main port, or else the infrared port that shares its device, is closed first so that the
    // test can open a port of its own.
    if (device::g_mainPort.m_portIsOpen)
        device::SerialRelease(device::g_mainPort, 1);
    else if (DiagHost.ir_port_close)
        DiagHost.ir_port_close();
    device::SerialPort* port = new device::SerialPort;
    // A failed open does not end the test: the loop then shows all three lamps as bad until a key
    // is pressed.
    const bool open = device::SerialOpen(*port, "COM3:", 57600, 0) != 0;
    grey_key_area();
    {
        TestMenu menu(&kSerialMenu, ui::MenuCount(kSerialItems));
        bool first = true;
        for (;;) {
            // Between rounds: 100 ms counted as waiting for input.
            int idle = 1, code = -1;
            // Two reads of up to 50 ms each. The idle count starts at 1, so both are counted as
            // waiting.
            for (int i = 0; i < 2 && code < 0; ++i) {
                code = DiagReadInput(&idle, false);
                // When nothing came, code is -1 with every bit set, so it also passes this test
                // and simply stays -1.
                if (code & ui::KEY_RELEASE) code = -1;   // the release of the key that opened the test
            }
            if (code >= 0 || stopping()) break;
            const SerialResults results = open ? SerialTestRound(*port) : SerialResults{};
            DrawSerialLamps(results, first);
            first = false;
        }
    }
    if (open) device::SerialClose(*port);
    // The saved baud setting is applied only after the test's port has been closed.
    device::SetBaudByIndex(status.BaudRate);
    delete port;
    ui::ClearScreen(1);
    ui::RedrawStatusArea();
}

// ---------------------------------------------------------------- LCD colours

namespace {

const ui::MenuTab kLcdMenu = {kDiagLcdMenuNumber, kLcdItems};

constexpr int kBarWidth = 13, kBarHeight = 35, kBarsPerColumn = 6, kBarColumnPitch = 14;
constexpr int kBarsX = 5, kBarsY = 150;
// Six bars of 35 pixels below y 150 end at 360, so the blocks start at 370.
constexpr int kBlockSize = 100, kBlocksY = kBarsY + kBarsPerColumn * kBarHeight + 10;
constexpr uint32_t kBlockColours[3] = {65, 113, 236};

}  // namespace

// The bars run down a column before moving right. Bar 20 is in column 3, row 2, so it lies at x 5
// + 42 = 47 and y 150 + 70 = 220 with colour 20. The 256 bars fill 42 columns and put four bars in
// a 43rd.
LcdBar LcdBarAt(int i) {
    return {kBarsX + (i / kBarsPerColumn) * kBarColumnPitch, kBarsY + (i % kBarsPerColumn) * kBarHeight,
            static_cast<uint32_t>(i & 0xFF)};
}

void DrawLcdBars() {
    for (int i = 0; i < 256; ++i) {
        const LcdBar bar = LcdBarAt(i);
        // A bar is 13 wide at a pitch of 14, which leaves one pixel between columns; within a
        // column the bars touch.
        ui::FillRectColor(bar.x, bar.y, bar.x + kBarWidth - 1, bar.y + kBarHeight - 1, bar.colour);
    }
    for (int i = 0; i < 3; ++i) {
        const int x = kBarsX + i * (kBlockSize + 10);
        ui::FillRectColor(x, kBlocksY, x + kBlockSize - 1, kBlocksY + kBlockSize - 1, kBlockColours[i]);
    }
}

void LcdColorTest() {
    ui::MenuSetMessage(ui::PROMPT_LCD_COLOR_MATCH_TEST, 0);
    grey_key_area();
    // The menu is drawn after the grey fill, which would otherwise cover its Cancel key. The bars
    // are drawn once; after that the loop just waits for a press.
    TestMenu menu(&kLcdMenu, ui::MenuCount(kLcdItems));
    DrawLcdBars();
    plat::trace("diag", "lcd bars");
    int idle = 0;
    while (!stopping()) {
        const int code = DiagReadInput(&idle);
        if (code >= 0 && !(code & ui::KEY_RELEASE)) break;
    }
}

// ---------------------------------------------------------------- tracker

namespace {

const ui::MenuTab kTrackerMenu = {kDiagTouchMenuNumber, kTrackerItems};
// The main window's message that sets the pointer cursor's colours.
constexpr uint32_t kCursorColourMessage = 1125;

}  // namespace

void TrackerTest() {
    // Remembers whether this test started the pointer device. If a pointer method was already
    // active, the device is left running at the end and scanning is not started.
    const bool started = !access_methods::PointerMethodActive();
    if (started) access_methods::PointerDeviceStart();
    // Posted to the window's queue, so the test goes on without waiting for the message to be
    // handled.
    plat::post_message(frame::hMainWnd, kCursorColourMessage, 0, 0);
    ui::FillRectColor(0, 0, ui::SCREEN_WIDTH - 1, ui::SCREEN_HEIGHT - 1, ui::BLACK);
    access_methods::PointerTestFlag = 1;
    {
        TestMenu menu(&kTrackerMenu, ui::MenuCount(kTrackerItems));
        int idle = 0;
        while (!stopping()) {
            const int code = DiagReadInput(&idle);
            if (code >= 0 && !(code & ui::KEY_RELEASE)) break;
        }
    }
    // The flag is cleared before the notification, so that whoever is notified finds the test
    // already over.
    access_methods::PointerTestFlag = 0;
    access_methods::PointerNotify();
    if (started) {
        access_methods::PointerDeviceStop(0);
        access_methods::ScanStart(0);
    }
    ui::ClearScreen(1);
    ui::RedrawStatusArea();
}

// ---- the screen audit's openers (ui/menu_audit.h): each test ends at the audit's Cancel.
namespace {

// The openers are the tests themselves. Once the queued presses run out, DiagReadInput returns the
// end code: 1 for the touch test, 2 for the switch test, and 0 for the other three, which any
// press closes.
[[maybe_unused]] const bool kDiagTestsAudit = ui::MenuAuditRegister(__FILE__, "kTouchMenu", kTouchMenu.menu_ptr, TouchscreenTest) &&
    ui::MenuAuditRegister(__FILE__, "kSwitchMenu", kSwitchMenu.menu_ptr, SwitchTest) &&
    ui::MenuAuditRegister(__FILE__, "kSerialMenu", kSerialMenu.menu_ptr, SerialTest) &&
    ui::MenuAuditRegister(__FILE__, "kLcdMenu", kLcdMenu.menu_ptr, LcdColorTest) &&
    ui::MenuAuditRegister(__FILE__, "kTrackerMenu", kTrackerMenu.menu_ptr, TrackerTest);

}  // namespace

}  // namespace apps
