// The scan driver: chooses the strategy row from the access settings, owns the scan state and
// the step, second and cancel timers, hands switch events to the strategy, posts the chosen
// key into the input queue as a touch would, and stops or re-arms scanning when the screen
// changes.
#include "scan.h"

#include <algorithm>

#include "audp.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "headptr.h"
#include "platform/trace.h"
#include "scan_state.h"

namespace access_methods {

// The calls in this source test the entry they use first, so an unfilled one falls back to a
// default, such as the 5 by 9 grid in grid_of.
ScanServices ScanHost;
ScanStateData Scan;
// The scan-tick flag: slot 0 runs at the next idle work with an empty input queue.
static std::atomic<int32_t> bScanTick{0};
std::atomic<int32_t> LastHighlight{-1};

namespace {

using frame::status;


bool host_menu_active() { return ScanHost.menu_active && ScanHost.menu_active(); }
bool host_qwerty_shown() { return ScanHost.qwerty_shown && ScanHost.qwerty_shown(); }
// The on-screen keyboard takes the switches only while no menu runs over it: a menu's input is
// its item numbers, never a key of the keyboard.
bool keyboard_in_use() { return host_qwerty_shown() && !host_menu_active(); }

// The overlay ScanStart would choose now.
int overlay_now() {
    if (host_menu_active()) return 1;
    if (status.SpCom == 2) return status.Locations;
    return ScanHost.page_layout ? ScanHost.page_layout() : status.Locations;
}

// Both sizes are held to 1 to 16, so a zero-based row or column fits in four bits. Grid places are
// packed as row << 4 | col and unpacked with >> 4 and & 15; a larger grid would make places
// collide.
void grid_of(int overlay, int* rows, int* cols) {
    *rows = 5, *cols = 9;
    if (ScanHost.grid_size) ScanHost.grid_size(overlay, rows, cols);
    *rows = std::clamp(*rows, 1, 16);
    *cols = std::clamp(*cols, 1, 16);
}

void second_timer_callback() {
    const ScanStrategyRow* row = CurrentRow();
    if (row && row->second) row->second();
}

void step_timer_callback() {
    const ScanStrategyRow* row = CurrentRow();
    if (row && row->step) row->step();
}

// The cancel timer's callback: an unattended scan goes back to idle.
void cancel_timer_callback() { ScanStop(); }

// Allocates at the first use and then keeps the handle. A failed or out-of-range allocation is
// stored as -1, so the next ScanStart tries again, and callers skip the timer when the result is
// negative.
int ensure_timer(int* handle) {
    if (*handle < 0) {
        const int t = frame::TimerAlloc();
        *handle = (t >= 0 && t < frame::TIMERS) ? t : -1;
    }
    return *handle;
}

}  // namespace

// The order must match ScanRowIndex, because rows are picked by index and recognised by their
// address. A null slot means the strategy has nothing to do there; the timer callbacks, ScanIdle
// and SwitchEventDispatch check for it.
const ScanStrategyRow ScanRows[SCAN_ROWS] = {
    {ScanBegin, AutoScanSwitch, ScanStepNext, ScanSelectCurrent, "one-switch"},
    {ScanBegin, StepScanSwitch, StepScanTimeout, ScanSelectCurrent, "one-switch-step"},
    {TwoSwitchBegin, TwoSwitchSwitch, ScanStepNext, nullptr, "two-switches"},
    {PredListBegin, PredListSwitch, PredListStep, PredListSelect, "prediction-list"},
    {ScanCentreStart, DirectedSwitch, DirectedStep, DirectedSelect, "directed"},
    {ScanCentreStart, JoystickSwitch, JoystickStep, JoystickSelect, "joystick"},
    {nullptr, PointerSwitch, nullptr, nullptr, "pointer"},
    {nullptr, nullptr, nullptr, nullptr, "touch"},
};

std::atomic<const ScanStrategyRow*> ScanStrategy{nullptr};

const ScanStrategyRow* CurrentRow() { return ScanStrategy.load(); }
bool RowIs(int r) { return ScanStrategy.load() == &ScanRows[r]; }

// Before the first ScanStart no row is set, and that counts as touch too.
bool ScanIsTouch() {
    const ScanStrategyRow* row = ScanStrategy.load();
    return row == nullptr || row == &ScanRows[ROW_TOUCH];
}

// These rows keep their position as Scan.index into Scan.list; the others use Scan.crnt_row,
// Scan.crnt_col and Scan.at_key, which is why the position getters ask this first.
bool bDoingBlockScan() { return RowIs(ROW_ONE_SWITCH) || RowIs(ROW_ONE_SWITCH_STEP) || RowIs(ROW_TWO_SWITCHES); }

// The index is clamped to the table, so a setting of 30 reads entry 21 and a negative one reads
// entry 0.
uint32_t ScanRate(int index) { return frame::RateTable[std::clamp(index, 0, 21)]; }

// Only raises the flag: the begin slot runs later, from ScanIdle on the logic thread. Several
// ticks before that count as one.
void ScanTimerTick() { bScanTick = 1; }
void ScanStepRequest() { bScanTick = 1; }

void ScanStartup() {}

void ScanReset() {
    frame::ProgramLockGuard lock;
    Scan.rescans = -1;
    // The handles are marked unallocated without being freed, so this belongs at start-up, before
    // ensure_timer has allocated any.
    Scan.step_timer = Scan.second_timer = Scan.cancel_timer = -1;
}

// Chooses overlay, grid and row, sets the timers for them, then leaves scanning idle with an empty
// event ring. The return value is -1 on every path.
int ScanStart(int keepOverlay) {
    frame::ProgramLockGuard lock;
    if (!keepOverlay) {
        if (keyboard_in_use()) Scan.overlay = 0;
        else if (host_menu_active() || Scan.special_request) Scan.overlay = 1;
        else Scan.overlay = overlay_now();
    }
    grid_of(Scan.overlay, &Scan.rows, &Scan.cols);

    const ScanStrategyRow* row;
    const bool qwerty = keyboard_in_use();
    // The request is used up here: it selects the prediction list for this one start, ahead of the
    // access settings, and the next start goes by the settings again.
    if (Scan.special_request) {
        Scan.special_request = false;
        row = &ScanRows[ROW_PRED_LIST];
    } else if (status.SelTech == 1 && !qwerty) {
        // Directions above 2 are stored back as 2, so a setting of 5 becomes 2 and the block code
        // has three values to handle.
        if (status.ScanDirection >= 2) IntSettingSet(status.ScanDirection, 2);
        row = &ScanRows[status.ScanType == 2 ? ROW_ONE_SWITCH_STEP : ROW_ONE_SWITCH];
    } else if (status.SelTech == 2 && !qwerty) {
        // Direction 2 takes the two-switch row even when ScanMode1 asks for directed scanning.
        if (status.ScanDirection >= 2) {
            IntSettingSet(status.ScanDirection, 2);
            row = &ScanRows[ROW_TWO_SWITCHES];
        } else {
            row = &ScanRows[status.ScanMode1 ? ROW_DIRECTED : ROW_TWO_SWITCHES];
        }
    } else if (status.SelTech == 4 && !qwerty) {
        row = &ScanRows[ROW_JOYSTICK];
    } else {
        // While the keyboard is in use, techniques 1, 2 and 4 land here and get the touch row;
        // SwitchEventDispatch then sends their presses to the keyboard.
        row = &ScanRows[status.SelTech == 3 ? ROW_POINTER : ROW_TOUCH];
    }
    // Must be stored before the calls below, since bDoingBlockScan and RowIs read the current row
    // from here.
    ScanStrategy = row;
    plat::trace("scan", "start %s", row->name);

    if (bDoingBlockScan()) ScanPatternReload();
    if (row == &ScanRows[ROW_POINTER]) {
        if (status.HorizAdjust < 0) IntSettingSet(status.HorizAdjust, 0);
        if (status.VertAdjust < 0) IntSettingSet(status.VertAdjust, 0);
        if (status.Averaging < 1) IntSettingSet(status.Averaging, 1);
        PointerDeviceStart();
    } else {
        PointerDeviceStop(0);
    }
    if (ScanHost.bus_lines) ScanHost.bus_lines(row == &ScanRows[ROW_JOYSTICK] ? 0 : 1);

    if (ensure_timer(&Scan.step_timer) >= 0) {
        const bool two = row == &ScanRows[ROW_TWO_SWITCHES];
        // With two switches the highlight advances by itself only for ScanType 1; otherwise the
        // timer gets no callback and the presses do the stepping.
        const bool timed = !two || status.ScanType == 1;
        frame::TimerSet(Scan.step_timer, timed ? ScanRate(status.ScanSpeed) : 0,
                        timed ? step_timer_callback : nullptr);
    }
    if (ensure_timer(&Scan.second_timer) >= 0) {
        // ActivationDelay decides the period when it is set. Without it the period is 10, or the
        // scan speed for step scanning on overlays 2 and 4.
        uint32_t period = 10;
        if (status.ActivationDelay != 0) period = ScanRate(status.ActivationDelay);
        else if ((Scan.overlay == 2 || Scan.overlay == 4) && status.ScanType == 2) period = ScanRate(status.ScanSpeed);
        frame::TimerSet(Scan.second_timer, period, second_timer_callback);
    }
    SwitchTimersSetDelays();

    Scan.started = true;
    // ScanBeep stays silent while this is set, so restarting makes no click of its own.
    Scan.beep_suppress = 1;
    if (row != &ScanRows[ROW_POINTER]) Scan.switch_held = 0;
    ScanTimerTick();
    // ScanStop clears the tick flag, including the tick raised just above. A caller that wants
    // scanning to begin at once must call ScanTimerTick after ScanStart, as StepScanTimeout does.
    ScanStop();
    Scan.beep_suppress = 0;

    // Drops events queued for the previous strategy. The count is bounded by the ring size, so new
    // switch changes arriving meanwhile cannot keep the loop going.
    int last = -1;
    for (int guard = 0; guard < SWITCH_RING; ++guard) {
        last = SwitchEventGet();
        if (last == -1) break;
    }
    return -1;
}

// Ends in the idle state that the strategies test for: phase PHASE_IDLE and rescans -1. It leaves
// switch_held and select_pending alone, so a key release still owed can be posted when the switch
// goes up.
void ScanStop() {
    frame::ProgramLockGuard lock;
    StepTimerStop();
    if (Scan.second_timer >= 0) frame::TimerStop(Scan.second_timer);
    if (RowIs(ROW_DIRECTED) || RowIs(ROW_JOYSTICK)) {
        ScanCentreStart();
    } else {
        Scan.crnt_row = Scan.crnt_col = 0;
        SetLed(0, 0, 0, 0, 0);
    }
    if (Scan.rescans != -1 || Scan.phase != PHASE_IDLE) plat::trace("scan", "stop");
    Scan.rescans = -1;
    Scan.phase = PHASE_IDLE;
    bScanTick = 0;
}

void ScanRestart() {
    frame::ProgramLockGuard lock;
    if (overlay_now() == Scan.overlay && !RowIs(ROW_PRED_LIST)) return;
    // Must be read before ScanStart, which clears switch_held for every row but the pointer's.
    const bool in_selection = (Scan.select_pending && Scan.switch_held) || Scan.release_done;
    if (Scan.step_timer >= 0) ScanStop();
    ScanStart(0);
    if (in_selection) {
        // The selection that changed the screen counts as finished, so ScanIdle can start scanning
        // on the new screen when AutoRestart is set.
        Scan.release_done = true;
        Scan.restart_request = 1;
    }
}

void ScanIdle(bool input_empty) {
    frame::ProgramLockGuard lock;
    if (Scan.restart_request && status.AutoRestart && (status.SelTech == 1 || status.SelTech == 2)) {
        // The request is dropped even if the phase is not idle or the release is still owed; it is
        // not tried again later.
        Scan.restart_request = 0;
        if (Scan.release_done && Scan.phase == PHASE_IDLE) ScanTimerTick();
    }
    // With input still queued the flag stays set, so the begin is delayed, not lost. It is cleared
    // before begin runs, so a tick raised during begin survives.
    if (bScanTick && input_empty) {
        bScanTick = 0;
        const ScanStrategyRow* row = CurrentRow();
        if (row && row->begin) row->begin();
    }
}

void SwitchEventDispatch() {
    // Checked before an event is taken, so events stay in the ring while switches are suspended.
    if (ScanHost.switches_suspended && ScanHost.switches_suspended()) return;
    frame::ProgramLockGuard lock;
    const int event = SwitchEventGet();
    if (event == -1) return;
    // The low 15 bits are the switch and bit 15 marks a release: 0x8004 is the release of switch
    // 0x04.
    const int mask = event & 0x7FFF;
    const bool release = (event & SWITCH_RELEASE) != 0;
    const bool to_qwerty = keyboard_in_use() && status.SelTech != 0 && status.SelTech != 3;
    const ScanStrategyRow* row = CurrentRow();
    // Mask 0x01 is passed to the joystick row alone; the other strategies never see it.
    const bool to_row = row && row->switch_event && (row == &ScanRows[ROW_JOYSTICK] || mask != 0x01);
    if (SwitchEventToWait(event, to_qwerty || to_row)) return;
    // A keyboard press posts the key's press and release together, so how long the switch is held
    // makes no difference.
    if (to_qwerty && !release) {
        if (!ScanHost.qwerty_key_with_code) {
            plat::trace_stub("QwertySwitchKey");
            return;
        }
        const int i = ScanHost.qwerty_key_with_code(133);
        if (!FRAME_CHECK(i >= 0)) return;
        if (ScanHost.post_key) {
            ScanHost.post_key(i);
            ScanHost.post_key(i | SWITCH_RELEASE);
        }
        return;
    }
    if (to_row) row->switch_event(event);
}

int ScanMenuItemAt(int row, int col) {
    // Turns a grid place into a screen point: row 2, column 3 gives x = 3 * 88 + 25 = 289 and y =
    // 2 * 91 + 166 = 348.
    return ScanHost.menu_item_at_point ? ScanHost.menu_item_at_point(col * 88 + 25, row * 91 + 166) : -1;
}

int ScanSelectKey(int code, int fromPointer) {
    frame::ProgramLockGuard lock;
    // In a menu the code is a packed place, so 0x23 means row 2, column 3, and is replaced by the
    // item there. Code 127 and the pointer's choices are posted as they are.
    if (host_menu_active() && code != 127 && !fromPointer) {
        const int item = ScanMenuItemAt(code >> 4, code & 15);
        if (item < 0) {
            Scan.last_key = -1;
            // Nothing is posted, but the selection is still marked pending, so letting the switch
            // go completes it and allows an automatic restart.
            Scan.select_pending = true;
            return 0;
        }
        code = item;
    }
    const int taken = ScanHost.post_key ? ScanHost.post_key(code) : 0;
    Scan.last_key = taken ? code : -1;
    // With the switch already up, the key's release follows at once. Otherwise the key stays
    // pressed until the switch goes up and post_owed_release sends its release.
    if (!Scan.switch_held) {
        if (Scan.last_key >= 0 && ScanHost.post_key) ScanHost.post_key(code | SWITCH_RELEASE);
        Scan.release_done = true;
    } else {
        Scan.select_pending = true;
    }
    return taken;
}

bool KeyInputAllowed(int n) {
    // Prediction limits codes up to 107; higher codes are accepted regardless.
    if (!status.PredSel || frame::IconPredMode() == 0 || n > 107) return true;
    if (ScanHost.prediction_override && ScanHost.prediction_override()) return true;
    return ScanHost.key_predicted ? ScanHost.key_predicted(n) : true;
}

bool ScanPosAllowed(int row, int col) {
    // The row just past the grid's last one is exempt from the prediction check.
    if (row == Scan.rows) return true;
    return KeyInputAllowed(row << 4 | col);
}

bool ScanAtKey() {
    if (bDoingBlockScan()) {
        if (Scan.index < 0 || Scan.index >= Scan.count) return false;
        return (Scan.list[Scan.index].type & ST_KEY) != 0;
    }
    return Scan.at_key;
}

int ScanCurrentRow() {
    // Outside the list the answer is 0, which is also a real row, so it does not tell whether an
    // element is current.
    if (bDoingBlockScan()) return Scan.index >= 0 && Scan.index < Scan.count ? Scan.list[Scan.index].row : 0;
    return Scan.crnt_row;
}

int ScanCurrentCol() {
    if (bDoingBlockScan()) return Scan.index >= 0 && Scan.index < Scan.count ? Scan.list[Scan.index].col : 0;
    return Scan.crnt_col;
}

void StepTimerRestart(int beep) {
    // With audio prompts on, the timer is not restarted here; the pending prompt is recorded
    // instead.
    if (status.AudPrompts) Scan.prompt_pending = true;
    else if (Scan.step_timer >= 0) frame::TimerRestart(Scan.step_timer);
    if (beep) ScanBeep();
}

void StepTimerStop() {
    if (Scan.step_timer >= 0) frame::TimerStop(Scan.step_timer);
    PromptSpeechStop();
    Scan.prompt_pending = false;
    // Also cancels a begin that has been requested but not yet run, so a tick must be raised after
    // this call, not before it.
    bScanTick = 0;
}

void ScanBeep() {
    if (status.ScanBeepVolume != 0 && !Scan.beep_suppress && ScanHost.click_beep)
        ScanHost.click_beep(static_cast<int>(std::min<uint32_t>(5 * ScanRate(status.ScanSpeed), 100)), 1);
}

void CancelTimerStart() {
    // The period is set when the timer is allocated, so a changed ScanResetTime takes effect after
    // CancelTimerFree. A reset time of 0 leaves the timer without a callback and never restarts it
    // here.
    if (Scan.cancel_timer < 0 && ensure_timer(&Scan.cancel_timer) >= 0) {
        frame::TimerSet(Scan.cancel_timer, static_cast<uint32_t>(std::max(0, int(status.ScanResetTime))) * 100,
                        status.ScanResetTime ? cancel_timer_callback : nullptr);
    }
    if (Scan.cancel_timer >= 0 && status.ScanResetTime) frame::TimerRestart(Scan.cancel_timer);
}

void CancelTimerFree() {
    if (Scan.cancel_timer >= 0) frame::TimerFree(&Scan.cancel_timer);
    Scan.cancel_timer = -1;
}

bool ScanOwnsTouch() { return status.SelTech == 1 && status.ScreenAsSwitch && !host_menu_active(); }

void ScanTouchEvent(int down) { SwitchEventPut(0x04, down, SwitchSource::Touch); }

}  // namespace access_methods
