// Switch scanning: the strategy of the chosen access method, the scan step request, the
// switch inputs, the access rules for key presses, touch used as a switch, and the scan
// highlight. ScanIsTouch, ScanStepRequest and the highlight lock are in place; the other
// routines are placeholders that leave a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"

namespace access_methods {

// The current strategy: a row of four handlers (step, switch event, step timer, second timer);
// null for the empty Touch row. Set by the logic thread; the idle work calls its step handler
// and the window procedure (UI thread) asks whether it is the Touch row.
using ScanHandler = void (*)();
extern std::atomic<ScanHandler*> ScanStrategy;
bool ScanIsTouch();
// The scan-step request: set by the step timer (timer thread), taken by the idle work.
extern std::atomic<int32_t> bScanTick;
void ScanStepRequest();
// Scanning's last-highlight index: the highlight's owner (timer thread) writes it; a menu
// sets it to -1 when it starts.
extern std::atomic<int32_t> LastHighlight;

// Start-up hook; start-up state; chooses the strategy from the access settings and starts
// scanning; stops it; re-arms it after a screen change.
void ScanStartup();
void ScanReset();
void ScanStart(int flag);
void ScanStop();
void ScanRestart();

// Polls the switch inputs (every timer tick); hands the next switch event to the strategy.
void SwitchPoll();
void SwitchEventDispatch();
// Whether a press of grid key key is accepted by the access method.
bool KeyInputAllowed(int key);
// Whether scanning takes touches as switch presses, and a touch going down (1) or up (0).
bool ScanOwnsTouch();
void ScanTouchEvent(int down);

// Hides the scan highlight and draws it again; nested, around every redraw of the key grid.
void LedStateSave();
void LedStateRestore();
// Whether the saved scan highlight spans a whole screen row (false while scanning is not built).
bool LedIsWholeRow();

// The highlight lock: the recursive lock around the scan highlight's drawing, its save and
// restore, which the editor's blinking caret takes too. It is taken before the screen guard.
plat::RecursiveLock& HighlightLock();

// The access-method menu (ACCESS-METHOD-MENU).
void AccessMethodMenu();

// Scans the entries of the word-prediction list (SCAN-WORD-LIST).
void ScanWordList();

}  // namespace access_methods
