// Directed, joystick and pointer scanning: a one-key highlight that two switches move by row
// and column (directed), that moves while a joystick direction is held (joystick), or a switch
// that selects the key under the pointer device's cursor (pointer). The text area is the extra
// row below the keys (and the extra column past them) unless SkipTextArea is set. With
// Predictive Selection the highlight skips rows and columns without an offered key.
#include <algorithm>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/trace.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

namespace {

using frame::status;

// The function code whose first-row activity keys keep the pattern (SCAN-KEEP): while it is
// being carried out the highlight rests on row 0.
constexpr int kDirectedKeepFunction = 44;

// The joystick's inputs.
constexpr int kFire = 0x01, kUp = 0x02, kDown = 0x04, kLeft = 0x08, kRight = 0x10;
constexpr int kDirections = kUp | kDown | kLeft | kRight;
// Directed scanning's vertical (and selecting) switch; every other switch moves across.
constexpr int kVerticalSwitch = 0x04;
// Directed phases: moving vertically; moving across is the horizontal direction byte (5 left,
// 2 right), so the two never meet whatever switch moves across.
constexpr int kPhaseVertical = 8;
constexpr uint8_t kUpward = 4, kDownward = 1, kLeftward = 5, kRightward = 2;

// The resting key of each layout: (row, column).
struct StartKey {
    int overlay, row, col;
};
constexpr StartKey kStartKeys[] = {{1, 2, 4}, {3, 1, 2}, {5, 3, 5}, {6, 4, 8}, {7, 3, 5}};

bool manual() { return status.Manual != 0; }
int skip() { return status.SkipTextArea ? 1 : 0; }
// The lowest row the highlight reaches: the text area's unless it is skipped.
int last_row() { return Scan.rows - skip(); }

bool predicting() {
    return status.PredSel && frame::IconPredMode() != 0 &&
           !(ScanHost.prediction_override && ScanHost.prediction_override());
}

bool row_offers(int r) {
    for (int c = 0; c < Scan.cols; ++c)
        if (KeyInputAllowed(r << 4 | c)) return true;
    return false;
}
bool col_offers(int c) {
    for (int r = 0; r < Scan.rows; ++r)
        if (KeyInputAllowed(r << 4 | c)) return true;
    return false;
}

void highlight_one(int type) { SetLed(type, Scan.crnt_row, Scan.crnt_col, 1, 1); }



// A wrap counts a rescan: false when the count had run out (scanning stopped).
bool count_rescan() {
    if (Scan.rescans-- == 0) {
        Scan.started = false;
        ScanStop();
        return false;
    }
    return true;
}

// The code a selection at the current place posts: 127 on the text area.
int place_code() {
    if (Scan.crnt_row >= Scan.rows || Scan.crnt_col >= Scan.cols) return 127;
    return Scan.crnt_row * 16 + Scan.crnt_col;
}

bool place_valid(int row, int col) { return row >= 0 && row <= last_row() && col >= 0 && col < Scan.cols; }

// With Predictive Selection the row or column moves on to the next line holding an offered
// key (direction 1 down, 2 right, 4 up, 5 left); the answer says whether the place is usable.
bool FindNextAllowed(int direction) {
    if (!predicting()) return true;
    switch (direction) {
    case 1:
        if (status.ScanDirection != 0) {
            if (Scan.crnt_col > Scan.cols) return false;
            for (int c = std::max(0, Scan.crnt_col); c < Scan.cols; ++c)
                if (col_offers(c)) return Scan.crnt_col = c, true;
            Scan.crnt_col = Scan.cols;
        } else {
            if (Scan.crnt_row > Scan.rows) return false;
            for (int r = std::max(0, Scan.crnt_row); r < Scan.rows; ++r)
                if (row_offers(r)) return Scan.crnt_row = r, true;
            Scan.crnt_row = Scan.rows;
        }
        return !status.SkipTextArea;
    case 2:
        if (status.ScanDirection == 0) {
            if (Scan.crnt_row >= Scan.rows) return true;   // the text area has no keys to skip
            for (int c = std::max(0, Scan.crnt_col); c < Scan.cols; ++c)
                if (KeyInputAllowed(Scan.crnt_row << 4 | c)) return Scan.crnt_col = c, true;
            Scan.crnt_col = Scan.cols;
            return false;
        }
        for (int r = std::max(0, Scan.crnt_row); r < Scan.rows; ++r)
            if (Scan.crnt_col < Scan.cols && KeyInputAllowed(r << 4 | Scan.crnt_col)) return Scan.crnt_row = r, true;
        Scan.crnt_row = Scan.rows + 1;
        return false;
    case 4:
        if (Scan.crnt_row >= Scan.rows || Scan.crnt_col >= Scan.cols || Scan.crnt_row < 0) {
            if (status.SkipTextArea) return Scan.crnt_row = -1, false;
            Scan.crnt_row = Scan.rows;
            return true;
        }
        for (int r = Scan.crnt_row; r >= 0; --r)
            if (row_offers(r)) return Scan.crnt_row = r, true;
        if (status.SkipTextArea) return Scan.crnt_row = -1, false;
        Scan.crnt_row = Scan.rows;
        return true;
    case 5:
        if (Scan.crnt_row >= Scan.rows) return true;
        for (int c = std::min(Scan.crnt_col, Scan.cols - 1); c >= 0; --c)
            if (KeyInputAllowed(Scan.crnt_row << 4 | c)) return Scan.crnt_col = c, true;
        Scan.crnt_col = -1;
        return false;
    default: return false;
    }
}

}  // namespace

void SecondTimerRestart() {
    if (Scan.second_timer >= 0) frame::TimerRestart(Scan.second_timer);
}

void SecondTimerStop() {
    if (Scan.second_timer >= 0) frame::TimerStop(Scan.second_timer);
}

void PostOwedRelease() {
    if (!Scan.select_pending) return;
    Scan.select_pending = false;
    if (Scan.last_key >= 0 && ScanHost.post_key) ScanHost.post_key(Scan.last_key | SWITCH_RELEASE);
    Scan.release_done = true;
    Scan.restart_request = 1;
}

void ScanCentreStart() {
    int row = 0, col = 0;
    for (const StartKey& k : kStartKeys)
        if (k.overlay == Scan.overlay) row = k.row, col = k.col;
    if (Scan.started && ScanHost.current_function && ScanHost.current_function() == kDirectedKeepFunction) row = 0;
    // A start key past a smaller grid rests on its last key.
    Scan.crnt_row = std::clamp(row, 0, Scan.rows - 1);
    Scan.crnt_col = std::clamp(col, 0, Scan.cols - 1);
    highlight_one(0);
    Scan.vdir = kUpward;
    Scan.hdir = kLeftward;
    Scan.at_key = true;
    Scan.started = true;
}

// ---------------------------------------------------------------- directed

void DirectedSwitch(int event) {
    const int mask = event & 0x7FFF;
    if (!(event & SWITCH_RELEASE)) {
        if (mask == kVerticalSwitch && manual()) {
            StepTimerStop();
            Scan.release_done = false;
            Scan.switch_held = 1;
            DirectedSelect();
            return;
        }
        highlight_one(LED_KEY);
        if (mask == kVerticalSwitch) {
            Scan.vdir = Scan.vdir == kUpward ? kDownward : kUpward;
            Scan.phase = kPhaseVertical;
        } else {
            Scan.hdir = Scan.hdir == kLeftward ? kRightward : kLeftward;
            Scan.phase = Scan.hdir;
        }
        SecondTimerStop();
        if (status.ScanType == 0) Scan.moved = false;
        Scan.rescans = status.Rescans;
        StepTimerRestart(1);
        return;
    }
    if (Scan.switch_held && mask == kVerticalSwitch) {
        if (Scan.select_pending) {
            PostOwedRelease();
            ScanStop();
            ScanCentreStart();
        }
        Scan.switch_held = 0;
        return;
    }
    if (status.ScanType == 0 && Scan.moved) return;   // Auto: the highlight keeps moving
    if (Scan.rescans >= 0) {
        StepTimerStop();
        if (!manual()) SecondTimerRestart();       // selected when the highlight rests
    }
}

void DirectedStep() {
    Scan.moved = true;
    const int old_row = Scan.crnt_row, old_col = Scan.crnt_col;
    if (Scan.phase == kPhaseVertical) {
        if (Scan.vdir != kUpward) {
            if (++Scan.crnt_row > last_row()) {
                Scan.crnt_row = 0;
                if (!count_rescan()) return;
            }
            FindNextAllowed(1);
        } else {
            if (--Scan.crnt_row < 0) {
                Scan.crnt_row = last_row();
                if (!count_rescan()) return;
            }
            FindNextAllowed(4);
        }
    } else if (Scan.hdir != kLeftward) {
        if (++Scan.crnt_col >= Scan.cols) {
            Scan.crnt_col = 0;
            if (!count_rescan()) return;
        }
        FindNextAllowed(2);
    } else {
        if (--Scan.crnt_col < 0) {
            Scan.crnt_col = Scan.cols - 1;
            if (!count_rescan()) return;
        }
        FindNextAllowed(5);
    }
    if (!place_valid(Scan.crnt_row, Scan.crnt_col)) Scan.crnt_row = old_row, Scan.crnt_col = old_col;
    highlight_one(LED_KEY);
    StepTimerRestart(1);
}

// The directed and joystick strategies select alike: the key at the place, when allowed; the
// scan then stops unless a switch is held (the stop rests on the start key).
namespace {
void select_at_place() {
    frame::ProgramLockGuard lock;
    if (ScanPosAllowed(Scan.crnt_row, Scan.crnt_col)) ScanSelectKey(place_code(), 0);
    if (!Scan.switch_held) ScanStop();
}
}  // namespace

void DirectedSelect() { select_at_place(); }

// ---------------------------------------------------------------- joystick

void JoystickSwitch(int event) {
    const int mask = event & 0x7FFF;
    const uint32_t held = SwitchesAccepted() & (kDirections | kFire);
    if (!(event & SWITCH_RELEASE)) {
        if (mask == kFire) {
            if (!manual()) return;
            StepTimerStop();
            Scan.release_done = false;
            Scan.switch_held = 1;
            Scan.phase = PHASE_IDLE;
            JoystickSelect();
            return;
        }
        if ((mask & kDirections) && held == static_cast<uint32_t>(mask)) {
            SecondTimerStop();
            Scan.rescans = status.Rescans;
            StepTimerRestart(0);
            Scan.phase = PHASE_IDLE;
        }
        return;
    }
    if (Scan.switch_held && mask == kFire) {
        Scan.switch_held = 0;
        if (Scan.select_pending) {
            PostOwedRelease();
            ScanStop();
            ScanCentreStart();
        }
        return;
    }
    if (held != 0) return;
    if (status.ScanType == 0 && Scan.phase != PHASE_IDLE) return;   // Auto: movement goes on
    if (Scan.step_timer >= 0 && frame::TimerRemaining(Scan.step_timer) > 0) {
        StepTimerStop();
        if (!manual()) SecondTimerRestart();                     // dwell selection
    }
}

void JoystickStep() {
    const int held = static_cast<int>(SwitchesAccepted()) & kDirections;
    if (held != 0 || status.ScanType != 0) Scan.phase = held;
    const int dir = Scan.phase;
    const int old_row = Scan.crnt_row, old_col = Scan.crnt_col;
    const int places = last_row() + 1;   // the rows the highlight visits
    int moved_rows = 0;
    bool rescan = false;
    if (dir & kUp) {
        if (--Scan.crnt_row < 0) Scan.crnt_row = last_row(), rescan = true;
        FindNextAllowed(4);
        moved_rows = ((old_row - Scan.crnt_row) % places + places) % places;
    } else if (dir & kDown) {
        if (++Scan.crnt_row > last_row()) Scan.crnt_row = 0, rescan = true;
        FindNextAllowed(1);
        moved_rows = ((Scan.crnt_row - old_row) % places + places) % places;
    }
    if (dir & (kUp | kDown)) {
        // A diagonal moves across by as many columns as it moved rows, without a rescan.
        if (dir & kLeft) Scan.crnt_col = ((Scan.crnt_col - moved_rows) % Scan.cols + Scan.cols) % Scan.cols;
        else if (dir & kRight) Scan.crnt_col = (Scan.crnt_col + moved_rows) % Scan.cols;
    } else if (dir & kLeft) {
        if (--Scan.crnt_col < 0) Scan.crnt_col = Scan.cols - 1, rescan = true;
        FindNextAllowed(5);
    } else if (dir & kRight) {
        if (++Scan.crnt_col >= Scan.cols) Scan.crnt_col = 0, rescan = true;
        FindNextAllowed(2);
    }
    if (rescan) --Scan.rescans;
    if (!place_valid(Scan.crnt_row, Scan.crnt_col)) Scan.crnt_row = old_row, Scan.crnt_col = old_col;
    if (Scan.rescans < 0) {
        Scan.started = false;
        ScanStop();
        return;
    }
    highlight_one(LED_KEY);
    StepTimerRestart(1);
}

void JoystickSelect() { select_at_place(); }

// ---------------------------------------------------------------- pointer

void PointerSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        if (!manual()) return;
        const int key = ScanHost.pointer_key ? ScanHost.pointer_key() : -1;
        if (key < 0) return;
        const bool menu = ScanHost.menu_active && ScanHost.menu_active();
        const bool qwerty = ScanHost.qwerty_shown && ScanHost.qwerty_shown();
        if (!menu && !qwerty && !KeyInputAllowed(key)) return;
        Scan.switch_held = 1;
        if (ScanHost.key_press_show) ScanHost.key_press_show(key, 1);
        ScanSelectKey(key, 1);
        return;
    }
    if (!Scan.switch_held) return;
    Scan.switch_held = 0;
    if (Scan.select_pending) {
        if (ScanHost.key_press_show && Scan.last_key >= 0) ScanHost.key_press_show(Scan.last_key, 0);
        PostOwedRelease();
    }
}

}  // namespace access_methods
