// Scanning of the word-prediction list: block scanning hands over to this strategy when its
// prediction-list element is chosen (and SCAN-WORD-LIST asks for it); the highlight steps
// through the shown entries, one is posted as key 240 + its index, and the strategy is left
// when an ordinary entry was taken, the list is empty, or the user cancels. The paging entry
// (its flag word set) keeps the list scanning.
#include "audp.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

namespace {

using frame::status;

// Phases of the list: waiting for the first press, stepping, an entry chosen (the second
// timer runs), stepping started by the step switch, the first press awaited under the
// cancel timer.
constexpr int kWaiting = 0, kStepped = 1, kStepping = 2, kChosen = 3, kArmed = 8;
constexpr int kEntries = 22;
constexpr int kFirstEntryCode = 240;

int entry_flags(int i) {
    int left = 0, right = 0, flags = 0;
    if (!ScanHost.pred_entry || !ScanHost.pred_entry(i, &left, &right, &flags)) return 0;
    return flags;
}

void highlight_entry() { SetLed(LED_PRED_ENTRY, 0, Scan.crnt_col, 0, 0); }


void leave() {
    ScanSpecialRecheck();
    ScanStop();
}


void PredListHoldSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        if (Scan.phase == kWaiting) {
            Scan.phase = kStepping;
            Scan.at_key = true;
            StepTimerRestart(1);
        } else if (Scan.phase == kChosen) {
            SecondTimerStop();
            Scan.crnt_col = Scan.crnt_row = PredFirstShown();
            leave();
            ScanTimerTick();
        }
        return;
    }
    if (Scan.phase == kStepping) {
        StepTimerStop();
        highlight_entry();
        Scan.phase = kChosen;
        SecondTimerRestart();
    }
}

void PredListStepSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        if (Scan.phase == kWaiting) {
            PredListBegin();
            Scan.phase = kStepping;
            Scan.at_key = true;
            ScanBeep();
        } else {
            Scan.phase = kStepping;
            PredListStep();
            StepTimerStop();
        }
        return;
    }
    if (Scan.phase == kStepped || Scan.phase == kStepping) {
        Scan.phase = kChosen;
        StepTimerRestart(0);   // the entry is taken after a pause
    }
}

void PredListTwoSwitch(int event) {
    const int mask = event & 0x7FFF;
    if (!(event & SWITCH_RELEASE)) {
        CancelTimerFree();
        PromptSpeechStop();
        if (mask != 0x08 && mask != 0x04) {
            if (Scan.phase != kWaiting) {
                PredListStep();
            } else {
                PredListBegin();
                CancelTimerFree();
                StepTimerRestart(1);
            }
        } else if (Scan.phase != kWaiting) {
            StepTimerStop();
            Scan.switch_held = 0;
            PredListSelect();
        }
        return;
    }
    StepTimerStop();
    CancelTimerStart();
}

void PredListAutoSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        if (Scan.phase == kArmed) {
            CancelTimerFree();
            Scan.at_key = true;
            Scan.rescans = status.Rescans;
            Scan.phase = kStepping;
            highlight_entry();
            StepTimerStop();
            Scan.switch_held = 1;
        } else if (Scan.phase == kStepping) {
            StepTimerStop();
            Scan.release_done = false;
            Scan.phase = kChosen;
            SecondTimerRestart();
            Scan.switch_held = 1;
        } else if (Scan.phase == kChosen) {
            SecondTimerStop();
            leave();
            StepTimerStop();
            Scan.switch_held = 1;
        }
        return;
    }
    if (Scan.switch_held) {
        PostOwedRelease();
        Scan.switch_held = 0;
        if (Scan.phase == kStepping) StepTimerRestart(1);
    }
}

}  // namespace

bool PredEntryExists(int i) {
    if (i < 0 || i >= kEntries) return false;
    int left = 0, right = 0, flags = 0;
    return ScanHost.pred_entry && ScanHost.pred_entry(i, &left, &right, &flags) && left != 0;
}

int PredFirstShown() {
    const int first = ScanHost.pred_first_shown ? ScanHost.pred_first_shown() : 0;
    return first >= 0 && first < kEntries ? first : 0;
}

void ScanSpecialRecheck() {
    if (RowIs(ROW_PRED_LIST)) ScanStart(1);
}

void ScanWordList() {
    if (!PredEntryExists(PredFirstShown())) return;
    Scan.special_request = true;
    ScanStart(1);
    ScanTimerTick();
}

void PredListBegin() {
    Scan.crnt_col = Scan.crnt_row = PredFirstShown();
    if (!PredEntryExists(Scan.crnt_col)) {
        leave();
        return;
    }
    if (status.ScanType == 0 && status.ScanMode1) {
        Scan.rescans = status.Rescans;
        StepTimerRestart(1);
        Scan.phase = kStepping;
    } else if (!status.ScanMode1) {
        Scan.phase = kArmed;
        CancelTimerStart();
    } else {
        Scan.phase = kWaiting;
    }
    highlight_entry();
    Scan.started = true;
}

void PredListStep() {
    if (!PredEntryExists(Scan.crnt_col)) {
        leave();
        return;
    }
    // One-switch step scanning takes the entry when the pause after a press runs out. (The
    // two-switch strategy has a switch of its own for that: its step switch only steps.)
    if (status.SelTech == 1 && status.ScanType == 2 && Scan.phase != kStepping &&
        (status.ScanMode1 || Scan.rescans < 0)) {
        PredListSelect();
        return;
    }
    const int next = Scan.crnt_col + 1;
    if (PredEntryExists(next) && entry_flags(next) == 0) {
        Scan.crnt_col = Scan.crnt_row = next;
        highlight_entry();
        StepTimerRestart(1);
        return;
    }
    const int first = PredFirstShown();
    Scan.crnt_col = Scan.crnt_row = first;
    if (Scan.rescans-- != 0 && PredEntryExists(first)) {
        highlight_entry();
        StepTimerRestart(1);
        return;
    }
    leave();
}

void PredListSelect() {
    frame::ProgramLockGuard lock;
    const int index = Scan.crnt_col;
    if (index < 0 || index >= kEntries) {
        leave();
        return;
    }
    const int flags = entry_flags(index);
    // An ordinary entry ends the list's scan, and the strategy chosen next starts without a
    // switch held: the entry's release goes with its press rather than never.
    if (flags == 0) Scan.switch_held = 0;
    ScanSelectKey(kFirstEntryCode + index, 0);
    if (flags == 0) leave();
    if (status.AutoRestart) ScanTimerTick();
}

void PredListSwitch(int event) {
    if (!PredEntryExists(PredFirstShown()) && !PredEntryExists(Scan.crnt_col)) {
        leave();
        return;
    }
    if (status.SelTech == 2) PredListTwoSwitch(event);
    else if (status.SelTech == 1 && status.ScanType == 2) PredListStepSwitch(event);
    else if (status.SelTech == 1 && status.ScanType == 0) PredListAutoSwitch(event);
    else PredListHoldSwitch(event);
}

}  // namespace access_methods
