// The switch inputs: the five jacks, the five device buttons, the window's keyboard switches
// and the Bluetooth switch sampled on every timer tick, each debounced by a software timer of
// its own; accepted jack changes become switch events in their ring for the scan driver, and
// accepted button changes become key codes of the input queue with the buttons' lamps.
#include <bit>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

uint32_t (*BluetoothSwitchBits)() = nullptr;

const SwitchInputRow SwitchInputTable[SWITCH_INPUTS] = {
    {0x10, false}, {0x08, false}, {0x04, false}, {0x02, false}, {0x01, false},
    {0x100, true}, {0x20, true},  {0x40, true},  {0x80, true},  {0x200, true},
};

namespace {

using frame::status;

// A button's key code and its two lamp signals.
struct ButtonRow {
    uint16_t mask;
    int code;
    int lamp_a, lamp_b;   // -1: none
};
constexpr ButtonRow kButtons[] = {
    {0x20, 208, 9, 10},     // the tools key
    {0x100, 209, 8, -1},    // the power button
    {0x40, 232, 6, 7},      // user key 1
    {0x80, 233, 11, 12},    // user key 2
    {0x200, 234, 13, 14},   // user key 3
};

constexpr uint32_t kAllInputs = 0x3FF;

struct SwitchState {
    uint32_t latched = 0;          // the last sample, one input changed per poll
    uint32_t accepted = 0;         // the switches as the strategies see them: held[] ORed
    // What each source holds down: the debounced jacks, the screen as a switch, the pointer.
    uint32_t held[SWITCH_SOURCES] = {};
    uint32_t buttons = 0;          // the buttons' accepted state
    uint32_t buttons_down = 0;     // buttons whose press was accepted
    uint32_t buttons_posted = 0;   // buttons whose press went into the input queue
    uint32_t tools_bit = 0;
    int timers[SWITCH_INPUTS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // The ring: write index bits 0-2, read index bits 3-5.
    uint16_t ring[SWITCH_RING] = {};
    uint8_t index = 0;
    // Presses in the ring or read whose release is still to come, and presses dropped
    // because the ring had no room for them and their release.
    uint32_t owed_releases = 0;
    uint32_t dropped = 0;
    // A wait that a switch press ends (SwitchWaitOpen): open, whether a press came, and the
    // switches whose press it took and whose release goes nowhere either.
    bool wait_open = false;
    bool wait_pressed = false;
    uint32_t wait_releases = 0;
};
SwitchState sw;

int write_index() { return sw.index & 7; }
int read_index() { return (sw.index >> 3) & 7; }
int ring_used() { return (write_index() - read_index() + SWITCH_RING) % SWITCH_RING; }

const ButtonRow* button_of(uint32_t mask) {
    for (const ButtonRow& b : kButtons)
        if (b.mask == mask) return &b;
    return nullptr;
}

void lamps(const ButtonRow& b, int on) {
    if (!ScanHost.board_signal) return;
    ScanHost.board_signal(b.lamp_a, on);
    if (b.lamp_b >= 0) ScanHost.board_signal(b.lamp_b, on);
}

void SwitchDebounced(int input) {
    const uint32_t mask = SwitchInputTable[input].mask;
    // Against the jacks' own state: a touch holding the same switch is none of theirs.
    if ((sw.latched & mask) == (sw.held[static_cast<int>(SwitchSource::Jacks)] & mask)) return;   // bounced back
    const bool pressed = (sw.latched & mask) != 0;
    SwitchEventPut(static_cast<int>(mask), pressed);
}

void ButtonDebounced(int input) {
    const uint32_t mask = SwitchInputTable[input].mask;
    if ((sw.latched & mask) == (sw.buttons & mask)) return;
    sw.buttons ^= mask;
    if (mask == 0x20) sw.tools_bit = sw.latched & mask;
    const ButtonRow* b = button_of(mask);
    if (!b) return;
    if (sw.buttons & mask) {
        sw.buttons_down |= mask;
        if (ButtonAllowed(mask)) {
            lamps(*b, 1);
            if (ScanHost.post_key && ScanHost.post_key(b->code)) sw.buttons_posted |= mask;
        }
    } else {
        sw.buttons_down &= ~mask;
        lamps(*b, 0);
        // A release goes in only after its press did: a press refused under the system lock
        // leaves nothing to release.
        if (sw.buttons_posted & mask) {
            sw.buttons_posted &= ~mask;
            if (ScanHost.post_key) ScanHost.post_key(b->code | SWITCH_RELEASE);
        }
    }
    Scan.release_done = false;
}

template <int I>
void Debounced() {
    if constexpr (I < 5) SwitchDebounced(I);
    else ButtonDebounced(I);
}
constexpr frame::TimerCallback kDebounce[SWITCH_INPUTS] = {
    Debounced<0>, Debounced<1>, Debounced<2>, Debounced<3>, Debounced<4>,
    Debounced<5>, Debounced<6>, Debounced<7>, Debounced<8>, Debounced<9>,
};

void set_delays_locked() {
    for (int i = 0; i < SWITCH_INPUTS; ++i) {
        if (sw.timers[i] < 0) continue;
        const uint32_t period = SwitchInputTable[i].button ? ScanRate(0) : ScanRate(status.AccTime);
        frame::TimerSet(sw.timers[i], period, kDebounce[i]);
    }
}

// The Bluetooth switch links' bits.
uint32_t bluetooth_bits() { return BluetoothSwitchBits ? BluetoothSwitchBits() : 0; }

uint32_t sample() { return plat::board_switch_word() | bluetooth_bits() | frame::KeySwitchBits.load(); }

}  // namespace

void SwitchTimersCreate() {
    frame::ProgramLockGuard lock;
    for (int i = 0; i < SWITCH_INPUTS; ++i) {
        if (sw.timers[i] >= 0) continue;
        const int t = frame::TimerAlloc();
        sw.timers[i] = (t >= 0 && t < frame::TIMERS) ? t : -1;
    }
    const uint32_t now = sample() & kAllInputs;
    sw.latched = now;
    sw.held[static_cast<int>(SwitchSource::Jacks)] = now & 0x1F;
    sw.accepted = now & 0x1F;
    sw.buttons = now & ~0x1Fu;
    set_delays_locked();
}

void SwitchInputsClose() {
    frame::ProgramLockGuard lock;
    for (int& t : sw.timers)
        if (t >= 0) frame::TimerFree(&t);
    sw = SwitchState{};
}

void SwitchTimersSetDelays() {
    frame::ProgramLockGuard lock;
    set_delays_locked();
}

void SwitchPoll() {
    const uint32_t now = sample();
    if (now == sw.latched) return;
    for (int i = 0; i < SWITCH_INPUTS; ++i) {
        const uint32_t mask = SwitchInputTable[i].mask;
        if ((now ^ sw.latched) & mask) {
            sw.latched ^= mask;
            // The input must stay as it is now for AccTime after a press, ReleaseTime after
            // a release (buttons: the shortest rate) before the change is accepted.
            if (sw.timers[i] >= 0) {
                frame::TimerSet(sw.timers[i], SwitchInputTable[i].button ? ScanRate(0)
                                                  : ScanRate((sw.latched & mask) ? status.AccTime : status.ReleaseTime),
                                kDebounce[i]);
                frame::TimerRestart(sw.timers[i]);
            }
            break;
        }
    }
    if (ScanHost.auto_power_down_restart) ScanHost.auto_power_down_restart();
}

void SwitchEventPut(int mask, int pressed, SwitchSource source) {
    frame::ProgramLockGuard lock;
    const int s = static_cast<int>(source);
    if (!FRAME_CHECK(s >= 0 && s < SWITCH_SOURCES)) return;
    uint32_t& held = sw.held[s];
    if (pressed) held |= static_cast<uint32_t>(mask) & 0x7FFF;
    else held &= ~(static_cast<uint32_t>(mask) & 0x7FFF);
    // Only a change of the switch as a whole is an event: one press and one release however
    // many sources hold it in between, so every press read has its release to come.
    uint32_t now = 0;
    for (uint32_t h : sw.held) now |= h;
    const uint32_t m = (now ^ sw.accepted) & static_cast<uint32_t>(mask) & 0x7FFF;
    sw.accepted = now;
    if (!m) return;
    // A full ring keeps the events not read yet. A press goes in only while there is room
    // for it and for every release still owed (its own included), so a release always finds
    // room; the release of a press that was dropped is dropped with it.
    if (pressed) {
        const int owed = std::popcount(sw.owed_releases | m);
        if (ring_used() + 1 + owed > SWITCH_RING - 1) {
            sw.dropped |= m;
            plat::trace("switch", "dropped 0x%04X", static_cast<unsigned>(m));
            return;
        }
        sw.owed_releases |= m;
    } else {
        if (sw.dropped & m) {
            sw.dropped &= ~m;
            plat::trace("switch", "dropped 0x%04X", static_cast<unsigned>(m | SWITCH_RELEASE));
            return;
        }
        if (ring_used() >= SWITCH_RING - 1) {
            FRAME_CHECK(ring_used() < SWITCH_RING - 1);
            return;
        }
        sw.owed_releases &= ~m;
    }
    const uint16_t event = static_cast<uint16_t>(pressed ? m : (m | SWITCH_RELEASE));
    sw.ring[write_index()] = event;
    sw.index = static_cast<uint8_t>((sw.index & 0x38) | ((write_index() + 1) & 7));
    plat::trace("switch", "event 0x%04X", static_cast<unsigned>(event));
    if (frame::WakeEvent) frame::WakeEvent->set();
}

void SwitchWaitOpen() {
    frame::ProgramLockGuard lock;
    sw.wait_open = true;
    sw.wait_pressed = false;
}

bool SwitchWaitPressed() {
    frame::ProgramLockGuard lock;
    return sw.wait_pressed;
}

bool SwitchWaitClose() {
    frame::ProgramLockGuard lock;
    const bool pressed = sw.wait_pressed;
    sw.wait_open = false;
    sw.wait_pressed = false;
    return pressed;
}

bool SwitchEventToWait(int event, bool acted_on) {
    const uint32_t mask = static_cast<uint32_t>(event) & 0x7FFF;
    if (event & SWITCH_RELEASE) {
        if (!(sw.wait_releases & mask)) return false;
        sw.wait_releases &= ~mask;
        return true;
    }
    if (!sw.wait_open || !acted_on) return false;
    sw.wait_pressed = true;
    sw.wait_releases |= mask;
    plat::trace("switch", "wait pressed 0x%04X", static_cast<unsigned>(mask));
    return true;
}

int SwitchEventGet() {
    frame::ProgramLockGuard lock;
    if (read_index() == write_index()) return -1;
    const int16_t event = static_cast<int16_t>(sw.ring[read_index()]);
    sw.index = static_cast<uint8_t>((sw.index & 0x07) | (((read_index() + 1) & 7) << 3));
    return event;
}

uint32_t SwitchesAccepted() {
    frame::ProgramLockGuard lock;
    return sw.accepted;
}

uint32_t ButtonsDown() {
    frame::ProgramLockGuard lock;
    return sw.buttons_down;
}

bool ButtonAllowed(uint32_t mask) {
    if (!frame::bVgxBoard) return true;
    if (!(ScanHost.system_locked && ScanHost.system_locked())) return true;
    if (ScanHost.menu_active && ScanHost.menu_active() && !(ScanHost.menu_locked && ScanHost.menu_locked())) return true;
    if (status.SpCom != 2 && status.CrntPage == 3) return true;
    const uint32_t locked = ScanHost.locked_buttons ? ScanHost.locked_buttons() : 0;
    return (locked & mask) == 0;
}

}  // namespace access_methods
