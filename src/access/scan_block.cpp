// Block scanning: row/column, column/row, linear and quarter scanning with one switch (Auto,
// Hold, Step) or two switches (Step, Hold). The highlight steps through the current element
// list; choosing a block replaces the list by its rows, columns or keys, and choosing a single
// element selects it through the scan driver.
#include <algorithm>

#include "audp.h"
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

// The function code whose first-row activity keys keep the pattern (SCAN-KEEP).
constexpr int kKeepFunction = 44;

// Does no range check: call have_current first, as the index equals the count when nothing is
// offered.
const ScanElement& current() { return Scan.list[Scan.index]; }
bool have_current() { return Scan.index >= 0 && Scan.index < Scan.count; }

void highlight(const ScanElement& e) { SetLed(e.type, e.row, e.col, e.rows, e.cols); }
void highlight_key(const ScanElement& e) { SetLed(e.type, e.row, e.col, 1, 1); }

bool has_user_keys() { return !ScanHost.has_user_keys || ScanHost.has_user_keys(); }
bool pred_entry_exists(int i) {
    int left = 0, right = 0, flags = 0;
    // An entry whose left edge is 0 counts as missing, even if the host reports it.
    return ScanHost.pred_entry && ScanHost.pred_entry(i, &left, &right, &flags) && left != 0;
}
bool pred_list_offered() { return ScanHost.pred_list_shown && ScanHost.pred_list_shown() && pred_entry_exists(0); }

// In a menu a selection posts the item under the place chosen (ScanSelectKey), so a block or
// key with no item under any of its places would select nothing: the highlight passes it by,
// and the bottom row goes from its first item straight to the next.
bool menu_item_under(const ScanElement& e) {
    // Outside a menu, or without the host's menu entries, there is nothing to test and the element
    // passes.
    if (Scan.overlay != 1 || !ScanHost.menu_active || !ScanHost.menu_active() || !ScanHost.menu_item_at_point)
        return true;
    // A single-key element covers one place, whatever rows and cols it carries. The loops also
    // stop at the grid's edge, so a stored block larger than the grid is cut off.
    const int rows = (e.type & ST_KEY) ? 1 : e.rows, cols = (e.type & ST_KEY) ? 1 : e.cols;
    for (int r = e.row; r < e.row + rows && r < Scan.rows; ++r)
        for (int c = e.col; c < e.col + cols && c < Scan.cols; ++c)
            if (ScanMenuItemAt(r, c) >= 0) return true;
    return false;
}

// A block is offered as soon as one of its keys is allowed; its refused keys are skipped later,
// once it has been entered. The menu test comes first, so a prediction override does not bring
// back places without a menu item.
bool block_offered(const ScanElement& e) {
    if (!menu_item_under(e)) return false;
    if (!status.PredSel || frame::IconPredMode() == 0 ||
        (ScanHost.prediction_override && ScanHost.prediction_override()))
        return true;
    const int rows = (e.type & ST_KEY) ? 1 : e.rows, cols = (e.type & ST_KEY) ? 1 : e.cols;
    for (int r = e.row; r < e.row + rows && r < Scan.rows; ++r)
        for (int c = e.col; c < e.col + cols && c < Scan.cols; ++c)
            if (KeyInputAllowed(r << 4 | c)) return true;
    return false;
}

bool offered(const ScanElement& e) {
    switch (e.type) {
    case EL_BLOCK:
    case EL_KEY:
    case EL_KEY_BLOCK: return block_offered(e);
    case EL_PRED_LIST: return pred_list_offered();
    case EL_USER_KEYS: return has_user_keys();
    case EL_PRED_ENTRY: return pred_entry_exists(e.col);
    case EL_USER_KEY:
        if (!has_user_keys()) return false;
        // Prediction can hide user keys 0 to 2 when they are empty; the fourth entry has no such
        // test.
        if (!status.PredSel || frame::IconPredMode() == 0 || e.col > 2) return true;
        return !(ScanHost.user_key_empty && ScanHost.user_key_empty(e.col));
    case EL_TEXT: return true;
    default: return false;
    }
}

// The search begins at Scan.index itself, so a caller that wants to move on must advance it first.
// On failure the index is left equal to the count, which makes have_current false. It does not
// wrap; that is for the caller to do.
bool FindNextAllowedBlock(int phase) {
    if (phase != PHASE_ELEMENTS && phase != PHASE_KEYS) return false;
    for (; Scan.index < Scan.count; ++Scan.index)
        if (offered(Scan.list[Scan.index])) return true;
    Scan.index = Scan.count;
    return false;
}

// The current block's rows, columns or keys become the current list; returns the new phase.
int MakeSubBlocks() {
    if (!FRAME_CHECK(have_current() && (current().type & ST_BLK))) return Scan.phase;
    if (!FRAME_CHECK(!(current().type & ST_KEY))) return Scan.phase;
    // A copy is needed: the current list may already be Scan.sub, which add overwrites below.
    const ScanElement b = current();
    int n = 0, phase;
    auto add = [&](int r, int c, int nr, int nc, int type) {
        // Elements beyond MAX_BLKS are dropped.
        if (n < MAX_BLKS)
            Scan.sub[n++] = {static_cast<uint8_t>(r), static_cast<uint8_t>(c), static_cast<uint8_t>(nr),
                             static_cast<uint8_t>(nc), static_cast<uint8_t>(type)};
    };
    // A block one row high or one column wide splits straight into single elements. A row of 1 by
    // 9 at row 2, column 0 becomes nine keys, columns 0 to 8 of row 2.
    if (b.rows < 2 || b.cols < 2) {
        if (b.type & ST_PRED) {
            // Stops at the first missing entry, so entries after a gap are not scanned.
            for (int i = 0; i < 22 && pred_entry_exists(i); ++i) add(0, i, 0, 0, EL_PRED_ENTRY);
        } else if (b.type & ST_USER) {
            for (int i = 0; i < NUM_UD_LEDS; ++i) add(0, i, 0, 0, EL_USER_KEY);
        } else if (b.cols > 1) {
            for (int i = 0; i < b.cols; ++i) add(b.row, b.col + i, 1, 1, EL_KEY);
        } else if (b.rows > 0) {
            // Handles a single column, and also a 1 by 1 block, which gives one key.
            for (int i = 0; i < b.rows; ++i) add(b.row + i, b.col, 1, 1, EL_KEY);
        }
        phase = PHASE_KEYS;
    } else {
        // Direction 0 cuts a 5 by 9 block into five rows of 1 by 9, direction 1 into nine columns
        // of 5 by 1. Another direction adds nothing, and enter_block then reports failure.
        if (status.ScanDirection == 0)
            for (int i = 0; i < b.rows; ++i) add(b.row + i, b.col, 1, b.cols, EL_BLOCK);
        else if (status.ScanDirection == 1)
            for (int i = 0; i < b.cols; ++i) add(b.row, b.col + i, b.rows, 1, EL_BLOCK);
        // These pieces are still blocks, so choosing one of them splits it again.
        phase = PHASE_ELEMENTS;
    }
    Scan.sub_count = n;
    Scan.list = Scan.sub;
    Scan.count = n;
    Scan.phase = phase;
    return phase;
}

// The prediction entries shown now become the current list: after the list paged on, the
// scan goes over what it shows, not over the entries of the page before.
void PredListSubBlocks() {
    // Unlike MakeSubBlocks this leaves phase and index alone; ScanBegin sets both afterwards.
    int n = 0;
    for (int i = 0; i < 22 && n < MAX_BLKS && pred_entry_exists(i); ++i)
        Scan.sub[n++] = {0, static_cast<uint8_t>(i), 0, 0, static_cast<uint8_t>(EL_PRED_ENTRY)};
    Scan.sub_count = n;
    Scan.list = Scan.sub;
    Scan.count = n;
}

// The list runs along the whole first row of the grid.
bool IsFirstRowSubScan() {
    // Looks at the two ends of the list only. With nine columns the first element must be at row
    // 0, column 0 and the last at row 0, column 8.
    if (Scan.count <= 0) return false;
    const ScanElement& first = Scan.list[0];
    const ScanElement& last = Scan.list[Scan.count - 1];
    return first.row == 0 && last.row == 0 && first.col == 0 && last.col == Scan.cols - 1;
}

bool IsActivityScanKey(int code) {
    // Codes are packed as row * 16 + column, so a zero high part means the first row.
    return status.SpCom == 2 && (code >> 4) == 0 && ScanHost.activity_scan_key && ScanHost.activity_scan_key(code);
}

void restart_second_timer() {
    if (Scan.second_timer >= 0) frame::TimerRestart(Scan.second_timer);
}
void stop_second_timer() {
    if (Scan.second_timer >= 0) frame::TimerStop(Scan.second_timer);
}

// A wrap of the list: the rescan count goes down; false when it had run out (scan stopped).
bool wrap() {
    Scan.index = 0;
    // The count is tested before it is lowered. With Rescans at 2, the first and second wrap go on
    // and the third stops, which makes three passes in all. Two-switch scanning is not counted
    // here and can wrap without end.
    if (!RowIs(ROW_TWO_SWITCHES)) {
        if (Scan.rescans-- == 0) {
            ScanStop();
            Scan.started = false;
            return false;
        }
    }
    return true;
}

// Enters the current block and highlights its first allowed element; false when it has none.
bool enter_block() {
    // The old list is replaced before anything is known to be offered in the new one. When this
    // returns false, the caller has to stop or reload, since no element is current.
    MakeSubBlocks();
    Scan.at_key = Scan.phase == PHASE_KEYS;
    Scan.index = 0;
    return FindNextAllowedBlock(Scan.phase);
}

// Completes a selection made while the switch was held. If the queue refused the key, last_key is
// -1 and no release is posted, but the restart request is still made for ScanIdle.
void post_owed_release() {
    if (Scan.select_pending) {
        Scan.select_pending = false;
        if (Scan.last_key >= 0 && ScanHost.post_key) ScanHost.post_key(Scan.last_key | SWITCH_RELEASE);
        Scan.release_done = true;
        Scan.restart_request = 1;
    }
}

// For ScanType values other than 0 on the one-switch row. Holding the switch makes the highlight
// step; letting go chooses the element it is on.
void HoldScanSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        // The second timer is about to select the element. A new press stops it in time, cancels
        // that choice and starts again from the reloaded pattern.
        if (Scan.phase == PHASE_SELECTING) stop_second_timer();
        if (Scan.phase == PHASE_IDLE || Scan.phase == PHASE_SELECTING) {
            Scan.phase = PHASE_ELEMENTS;
            Scan.at_key = false;
            ScanPatternReload();
        } else if (Scan.phase != PHASE_ELEMENTS && Scan.phase != PHASE_KEYS) {
            return;
        }
        // In PHASE_KEYS the list is kept, so the press scans the entered block from its first key.
        Scan.index = 0;
        if (FindNextAllowedBlock(Scan.phase)) {
            highlight(current());
            StepTimerRestart(1);
            Scan.rescans = status.Rescans;
        } else {
            // Nothing can be offered, so the begin slot is asked to set the scan up afresh.
            ScanTimerTick();
        }
        return;
    }
    if (Scan.phase == PHASE_ELEMENTS) {
        StepTimerStop();
        if (!have_current()) return;
        const ScanElement e = current();
        // The element is not selected yet: the second timer's callback, ScanSelectCurrent, does
        // that after its delay, which leaves time for another press to cancel.
        if (e.type & ST_KEY) {
            highlight_key(e);
            Scan.phase = PHASE_SELECTING;
            restart_second_timer();
        } else if (e.type == EL_PRED_LIST) {
            // Must be set before ScanStart, which reads it to choose the prediction-list row. The
            // argument 1 keeps the present overlay.
            Scan.special_request = true;
            ScanStart(1);
        } else if (e.type & ST_BLK) {
            // The first piece is shown, but the step timer stays stopped until the next press.
            if (enter_block()) highlight_key(current());
            else ScanTimerTick();
        }
    } else if (Scan.phase == PHASE_KEYS) {
        StepTimerStop();
        if (!have_current()) return;
        highlight_key(current());
        Scan.phase = PHASE_SELECTING;
        restart_second_timer();
    }
}

}  // namespace

void ScanBegin() {
    // Tells whether the list of the last selection goes on being used; keep_pattern itself is
    // cleared before the scan starts, so it serves for one begin.
    bool kept = Scan.keep_pattern;
    if (!kept) {
        ScanPatternReload();
    } else {
        if (Scan.count > 0 && Scan.list[0].type == EL_PRED_ENTRY && pred_list_offered()) {
            PredListSubBlocks();
        } else if (ScanHost.current_function && ScanHost.current_function() == kKeepFunction) {
            // The kept list survives the keep function only if all its elements lie in row 0 and
            // are less than two rows high; one other element brings the full pattern back.
            for (int i = 0; i < Scan.count; ++i)
                if (!(Scan.list[i].row == 0 && Scan.list[i].rows < 2)) Scan.keep_pattern = false;
        }
        if (!Scan.keep_pattern) {
            kept = false;
            ScanPatternReload();
        }
    }
    Scan.index = 0;
    Scan.at_key = status.ScanDirection == 2;
    if (status.ScanType == 1 || status.ScanType == 2) {
        // Both held and stepped scanning show their first element without starting the timer. The
        // phase differs: StepScanSwitch takes PHASE_IDLE as a sign that its first press starts the
        // scan.
        if (status.ScanType == 1) {
            Scan.phase = PHASE_ELEMENTS;
            if (kept) Scan.at_key = true;
        } else {
            Scan.phase = PHASE_IDLE;
            if (kept) {
                Scan.at_key = true;
                Scan.crnt_col = Scan.cols;
            }
        }
        if (FindNextAllowedBlock(PHASE_ELEMENTS)) highlight_key(current());
    } else {
        Scan.phase = PHASE_ELEMENTS;
        if (kept) Scan.at_key = true;
        // With nothing to offer, rescans goes back to -1, so the next press on the one-switch row
        // calls ScanBegin again.
        if (!FindNextAllowedBlock(PHASE_ELEMENTS)) {
            Scan.keep_pattern = false;
            Scan.rescans = -1;
            Scan.started = true;
            return;
        }
        Scan.rescans = status.Rescans;
        highlight(current());
        StepTimerRestart(1);
    }
    Scan.keep_pattern = false;
    Scan.started = true;
}

void ScanStepNext() {
    // In phases such as PHASE_EXTRA_HIT and PHASE_SELECTING the highlight must stay where it is,
    // so the timer is merely restarted.
    if (Scan.phase != PHASE_ELEMENTS && Scan.phase != PHASE_KEYS) {
        StepTimerRestart(1);
        return;
    }
    if (++Scan.index >= Scan.count && !wrap()) return;
    if (!FindNextAllowedBlock(Scan.phase)) {
        // The rest of the list may hold nothing allowed, so the search is made once more from the
        // start. If that fails too, no element is offered at all and scanning stops.
        if (!wrap()) return;
        if (!FindNextAllowedBlock(Scan.phase)) {
            Scan.started = false;
            ScanStop();
            return;
        }
    }
    highlight(current());
    StepTimerRestart(1);
}

// Runs as the second timer's callback on the one-switch rows and is also called directly by
// StepScanTimeout and TwoSwitchSwitch. It turns the element into a key code, has ScanSelectKey
// post it, and stops the scan.
void ScanSelectCurrent() {
    frame::ProgramLockGuard lock;
    Scan.keep_pattern = false;
    if (!have_current()) {
        ScanStop();
        return;
    }
    const ScanElement e = current();
    int code;
    switch (e.type) {
    case EL_KEY:
    case EL_KEY_BLOCK:
        // Row 2, column 3 gives 35, or 0x23, the packed place that ScanSelectKey takes apart again
        // in a menu.
        code = e.row * 16 + e.col;
        if (IsFirstRowSubScan() && IsActivityScanKey(code)) Scan.keep_pattern = true;
        break;
    case EL_PRED_ENTRY: {
        int left = 0, right = 0, flags = 0;
        if (ScanHost.pred_entry) ScanHost.pred_entry(e.col, &left, &right, &flags);
        // A non-zero flag word keeps the entry list for the next begin, which then refreshes it
        // from the entries shown.
        Scan.keep_pattern = flags != 0;
        // Prediction entries are coded from 240 up, so entry 3 posts 243.
        code = 240 + e.col;
        break;
    }
    case EL_USER_KEY: code = UserKeyCode(e.col); break;
    case EL_TEXT: code = 127; break;
    default:
        FRAME_CHECK(false);
        code = 0;
        break;
    }
    // A negative code posts nothing, but the scan ends all the same.
    if (code >= 0) ScanSelectKey(code, 0);
    ScanStop();
}

void AutoScanSwitch(int event) {
    if (status.ScanType != 0) {
        HoldScanSwitch(event);
        return;
    }
    if (!(event & SWITCH_RELEASE)) {
        // rescans is -1 while no scan runs, so this press starts one. ScanBegin also starts the
        // step timer; it is stopped again so the highlight rests on the first element until the
        // switch is let go.
        if (Scan.rescans == -1) {
            ScanBegin();
            if (ScanHost.tone_stop) ScanHost.tone_stop();
            StepTimerStop();
            Scan.switch_held = 1;
            return;
        }
        const bool single = have_current() && (current().type & ST_KEY);
        if ((Scan.phase == PHASE_ELEMENTS || Scan.phase == PHASE_KEYS || Scan.phase == PHASE_EXTRA_HIT) && single) {
            StepTimerStop();
            // The selection itself comes from the second timer. If the switch is still down then,
            // the key's release waits for it; if it is already up, ScanSelectKey posts both at
            // once.
            Scan.release_done = false;
            Scan.phase = PHASE_SELECTING;
            restart_second_timer();
            Scan.switch_held = 1;
            CancelTimerFree();
        } else if (Scan.phase == PHASE_ELEMENTS && status.ScanMode1 == 0 && have_current()) {
            // With ScanMode1 at 0 a block takes two presses: this one freezes the highlight on it,
            // the next one enters it. If the second never comes, the cancel timer returns the scan
            // to idle.
            Scan.phase = PHASE_EXTRA_HIT;
            StepTimerStop();
            highlight_key(current());
            CancelTimerStart();
        } else if ((Scan.phase == PHASE_ELEMENTS || Scan.phase == PHASE_KEYS || Scan.phase == PHASE_EXTRA_HIT) &&
                   have_current()) {
            CancelTimerFree();
            if (enter_block()) {
                // Entering a block gives its pieces a full set of rescans, whatever the outer list
                // had used up.
                Scan.rescans = status.Rescans;
                highlight(current());
                StepTimerStop();
                Scan.switch_held = 1;
            } else {
                ScanStop();
            }
        } else if (Scan.phase == PHASE_SELECTING) {
            // A press before the delay has run out cancels the pending selection and starts the
            // scan over.
            stop_second_timer();
            ScanBegin();
            StepTimerStop();
            Scan.switch_held = 1;
        }
        return;
    }
    if (Scan.switch_held) {
        // Must come before the new scan can start: the key pressed by the selection is let go
        // first.
        post_owed_release();
        Scan.switch_held = 0;
        // The highlight moves on only in the two stepping phases; a frozen block or a pending
        // selection stays as it is.
        if (Scan.phase == PHASE_ELEMENTS || Scan.phase == PHASE_KEYS) StepTimerRestart(1);
    }
}

// Here a press moves the highlight and a pause chooses: the release starts the step timer, and
// StepScanTimeout acts if no further press comes before it runs out.
void StepScanSwitch(int event) {
    if (!(event & SWITCH_RELEASE)) {
        if (Scan.phase == PHASE_IDLE) {
            Scan.phase = PHASE_ELEMENTS;
            Scan.index = 0;
            Scan.at_key = false;
            if (FindNextAllowedBlock(PHASE_ELEMENTS)) {
                Scan.rescans = status.Rescans;
                highlight(current());
                ScanBeep();
            } else {
                ScanTimerTick();
            }
        } else if (Scan.phase == PHASE_EXTRA_HIT) {
            // The block has already been entered and its first piece is highlighted. This press
            // only confirms it, so the highlight does not move.
            ScanBeep();
            Scan.phase = Scan.at_key ? PHASE_KEYS : PHASE_ELEMENTS;
        } else {
            ScanStepNext();
            // An idle phase after the step means the rescans ran out or nothing was offered. Begin
            // followed by stop reloads the pattern but leaves the scan idle, without a highlight.
            if (Scan.phase == PHASE_IDLE) {
                ScanBegin();
                ScanStop();
            } else {
                // ScanStepNext has just restarted the timer; it must not run while the switch is
                // held, or the element would be chosen under the user's finger.
                StepTimerStop();
            }
        }
        return;
    }
    if (Scan.phase == PHASE_ELEMENTS || Scan.phase == PHASE_KEYS) StepTimerRestart(0);
}

void StepScanTimeout() {
    if (!have_current()) return;
    const ScanElement e = current();
    if (e.type & ST_KEY) {
        // Saved first, because ScanSelectCurrent clears keep_pattern before working it out again.
        const bool kept = Scan.keep_pattern;
        ScanSelectCurrent();
        // With AutoRestart the next scan is left to the restart request that ScanIdle handles.
        if (status.AutoRestart) return;
        if (Scan.keep_pattern || kept) Scan.index = 0;
        else ScanBegin();
    } else if (e.type == EL_PRED_LIST) {
        Scan.special_request = true;
        ScanStart(1);
        // Has to follow ScanStart, whose own stop clears the tick flag.
        ScanTimerTick();
    } else if (e.type & ST_BLK) {
        if (enter_block()) {
            Scan.rescans = status.Rescans;
            highlight(current());
            StepTimerStop();
            // With ScanMode1 at 0 the scan waits inside the block for a confirming press.
            // Otherwise the timer runs at once, and its first piece is chosen if no press comes.
            if (status.ScanMode1 == 0) {
                Scan.phase = PHASE_EXTRA_HIT;
                ScanBeep();
            } else {
                StepTimerRestart(1);
            }
        } else {
            ScanStop();
        }
    }
}

namespace {

bool TwoSwitchBeginScan() {
    ScanPatternReload();
    // On overlays 2 and 4 linear scanning resumes at the index it had, as long as that still lies
    // in the list; in other cases it starts from the first element.
    const bool linear_small = status.ScanDirection == 2 && (Scan.overlay == 2 || Scan.overlay == 4);
    if (!linear_small || Scan.index >= Scan.count) Scan.index = 0;
    Scan.keep_pattern = false;
    Scan.at_key = status.ScanDirection == 2;
    Scan.phase = PHASE_ELEMENTS;
    if (FindNextAllowedBlock(PHASE_ELEMENTS)) {
        highlight(current());
        Scan.rescans = status.Rescans;
        return true;
    }
    ScanStop();
    return false;
}

// Either of these two masks chooses; any other mask that arrives moves the highlight.
bool is_select_switch(int mask) { return mask == 0x08 || mask == 0x04; }

}  // namespace

// Shows the first element and leaves the step timer alone; the cancel timer clears the highlight
// if no switch is pressed.
void TwoSwitchBegin() {
    TwoSwitchBeginScan();
    CancelTimerStart();
    Scan.started = true;
}

void TwoSwitchSwitch(int event) {
    const int mask = event & 0x7FFF;
    if (!(event & SWITCH_RELEASE)) {
        // Freed during a press so that a long hold cannot end the scan; the release below starts
        // it again.
        CancelTimerFree();
        PromptSpeechStop();
        if (!is_select_switch(mask)) {
            // From idle the first press brings the highlight back on its starting element instead
            // of stepping past it.
            if (Scan.phase != PHASE_IDLE) {
                ScanStepNext();
            } else if (TwoSwitchBeginScan()) {
                StepTimerRestart(1);
            }
        } else if ((Scan.phase == PHASE_ELEMENTS || Scan.phase == PHASE_KEYS) && have_current()) {
            if (current().type & ST_KEY) {
                // Set before the selection, so ScanSelectKey sees the switch as held and leaves
                // the key's release to the branch for the switch going up.
                Scan.switch_held = 1;
                ScanSelectCurrent();
            } else if (enter_block()) {
                ScanBeep();
                if (status.AudPrompts) Scan.prompt_pending = true;
                highlight(current());
            } else {
                ScanStop();
            }
        }
        return;
    }
    if (Scan.switch_held && is_select_switch(mask)) {
        post_owed_release();
        Scan.switch_held = 0;
        ScanStop();
    }
    // With ScanType 1 the highlight steps by itself while the moving switch is held, and letting
    // go stops it.
    if (status.ScanType == 1) StepTimerStop();
    CancelTimerStart();
}

}  // namespace access_methods
