// The system lock, the override marker file that lifts it, and the state of the hidden test
// menus (the random-key test's word, seed and limit; the SQP mode).
#include "system_lock.h"
#include "menu.h"

#include "frame/Settings.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

constinit TestModeState testMode;

bool SystemLockOverrideExists() { return plat::file_exists(SYSTEM_LOCK_OVERRIDE_FILE); }

bool IsSystemLocked() { return frame::Globals.SystemLock != 0 && !SystemLockOverrideExists(); }

void ShowSystemLocked() {
    plat::trace("lock", "notice");
    ProgressBox panel(TXT[PROMPT_SYSTEM_LOCKED], 0, ProgressBox::MODE_MESSAGE);
    Rasp();
    plat::sleep_ms(1000);
    // A USB disk with the marker file inserted meanwhile closes the panel at the next look.
    for (int look = 1; look <= 8 && !SystemLockOverrideExists(); ++look)
        if (look < 8) plat::sleep_ms(500);
}

namespace {

// Creates the marker file (opened for writing, created when missing): true when it exists.
bool write_override_file() {
    plat::File file;
    file.open(SYSTEM_LOCK_OVERRIDE_FILE, plat::kFileWrite, plat::Disposition::OpenAlways);
    return SystemLockOverrideExists();
}

}  // namespace

void CreateSystemLockOverride() {
    if (!SystemLockOverrideExists()) {
        ProgressBox panel(TXT[PROMPT_INSERT_USB_FOR_OVERRIDE], 1, ProgressBox::MODE_MESSAGE);
        // Until the disk takes the file (tried every 200 ms); any press (a key, a switch, the
        // Cancel button) ends the wait. Meanwhile the program waits for input as a menu does:
        // the idle work goes on (switch scanning turns switches into presses, the clock, the
        // battery and power-down), and the close request ends the wait and is left to the pump.
        plat::Millis next_try = plat::now_ms();
        for (int idle_rounds = 0;; ++idle_rounds) {
            if (plat::now_ms() >= next_try) {
                if (write_override_file()) break;
                next_try = plat::now_ms() + 200;
            }
            if (frame::ExitRequested.load() || frame::StopFlag.load()) break;
            const int code = ReadInput(0);
            if (code >= 0 && !(code & KEY_RELEASE)) {
                plat::trace("lock", "override wait ended");
                break;
            }
            LogicWaitingForInput = idle_rounds > 0 ? 1 : 0;
            IdleWork(1);
            LogicWaitingForInput = 0;
        }
    }
    if (!SystemLockOverrideExists()) return;
    plat::trace("lock", "override file written");
    PromptBox(MB_OK, PROMPT_LOCK_OVERRIDE_CREATED);
}

void ClearSystemLockSettings() {
    frame::GlobalStringSettingSet(frame::Globals.SysLockPassword, "", 1);
    frame::GlobalSettingSet(frame::Globals.SystemLock, 0, 1);
    frame::GlobalSettingSet(frame::Globals.UseSysLockPW, 0, 1);
    plat::trace("lock", "settings cleared");
}

}  // namespace ui
