// Switch scanning: the chosen scan strategy, whether touch is the access method, the scan
// step request and the highlight lock; the scan, switch, LED and menu routines are placeholders
// that leave a "stub" line in the trace.
#include "scan.h"

#include "platform/trace.h"

namespace access_methods {

std::atomic<ScanHandler*> ScanStrategy{nullptr};
std::atomic<int32_t> bScanTick{0};
std::atomic<int32_t> LastHighlight{-1};

bool ScanIsTouch() { return ScanStrategy.load() == nullptr; }

void ScanStepRequest() { bScanTick = 1; }

void ScanStartup() { plat::trace_stub("ScanStartup"); }

void ScanReset() { plat::trace_stub("ScanReset"); }

void ScanStart(int) { plat::trace_stub("ScanStart"); }

void ScanStop() { plat::trace_stub_once("ScanStop"); }

void ScanRestart() { plat::trace_stub_once("ScanRestart"); }

void SwitchPoll() { plat::trace_stub_once("SwitchPoll"); }

void SwitchEventDispatch() { plat::trace_stub_once("SwitchEventDispatch"); }

bool KeyInputAllowed(int) {
    plat::trace_stub_once("KeyInputAllowed");
    return true;
}

bool ScanOwnsTouch() {
    plat::trace_stub_once("ScanOwnsTouch");
    return false;
}

void ScanTouchEvent(int) { plat::trace_stub("ScanTouchEvent"); }

void LedStateSave() { plat::trace_stub_once("LedStateSave"); }

void LedStateRestore() { plat::trace_stub_once("LedStateRestore"); }

bool LedIsWholeRow() { return false; }

plat::RecursiveLock& HighlightLock() {
    static plat::RecursiveLock* lock = new plat::RecursiveLock;   // the timer thread may blink during exit
    return *lock;
}

void AccessMethodMenu() { plat::trace_stub("AccessMethodMenu"); }

void ScanWordList() { plat::trace_stub("ScanWordList"); }

}  // namespace access_methods
