// The Tools button (io_tools.h): held to unlock the system lock, with the unlock password
// typed on the text entry, and the soft key pad it opens for the callers that take the pad's
// choice.
#include "io_tools.h"

#include <cstring>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "io.h"
#include "frame/timers.h"
#include "tones.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "SoftKeys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/textentry.h"

namespace device {

int32_t bPowerKeyDisabled = 0;
std::atomic<int32_t> ToolsButtonDown{0};
std::atomic<uint32_t> ToolsButtonPresses{0};

namespace {

// Whether the pump's caller must hold the Tools button to use it: while the system is
// locked, except in the main loop showing the toolbox page outside the icon-sequence mode,
// where the locked functions are refused one by one instead.
bool menu_button_locked(int flags) {
    if (!ui::IsSystemLocked()) return false;
    return !((flags & ui::IW_MAIN) && frame::status.CrntPage == 3 && !frame::IconSequenceMode());
}

// Follows the Tools button while the hold timer runs, in steps of 50 ms: true when it was
// held to the end; a new press starts the time again.
bool tools_button_held() {
    int timer;
    {
        frame::ProgramLockGuard guard;
        timer = frame::TimerAlloc();
        if (timer >= frame::TIMERS) return false;
        frame::TimerSet(timer, LOCK_HOLD_TIME, nullptr);
        frame::TimerRestart(timer);
    }
    uint32_t presses = ToolsButtonPresses;
    bool held = true;
    for (;;) {
        plat::sleep_ms(50);
        if (!ToolsButtonDown || frame::StopFlag || frame::ExitRequested) {
            held = false;
            break;
        }
        frame::ProgramLockGuard guard;
        if (ToolsButtonPresses != presses) {
            presses = ToolsButtonPresses;
            frame::TimerRestart(timer);
        } else if (frame::TimerExpired(timer) || frame::TimerRemaining(timer) == 0) {
            break;
        }
    }
    frame::ProgramLockGuard guard;
    frame::TimerFree(&timer);
    return held;
}

// The Tools button while the system is locked: the error buzz and the lock panel while it is
// held; held to the end, it acts at once, or, with an unlock password configured, once the
// password was typed. Meanwhile the flag file exists, so that a device that goes down during
// the entry starts unlocked, and the power key is disabled.
bool menu_button_unlocks() {
    plat::trace("lock", "hold");
    Rasp();
    {
        ui::ProgressBox panel(ui::TXT[ui::PROMPT_SYSTEM_LOCKED], 0, ui::ProgressBox::MODE_MESSAGE);
        if (!tools_button_held()) {
            plat::trace("lock", "released");
            return false;
        }
    }
    const char* password = frame::Globals.SysLockPassword;
    if (!frame::Globals.UseSysLockPW || password[0] == 0) return true;
    {
        plat::File flag;
        flag.open(ui::SYSTEM_LOCK_FLAG_FILE, plat::kFileWrite, plat::Disposition::CreateAlways);
    }
    bPowerKeyDisabled = 1;
    char entry[16] = "";
    int length = 0;
    const int ok = vocab::EditTextBuffer(15, entry, &length, ui::TXT[ui::PROMPT_ENTER_LOCK_PASSWORD], 0, nullptr, 0);
    plat::delete_file(ui::SYSTEM_LOCK_FLAG_FILE);
    bPowerKeyDisabled = 0;
    if (ok && strcmp(entry, frame::Globals.SysLockPassword) == 0) {
        plat::trace("lock", "open");
        return true;
    }
    plat::trace("lock", "wrong password");
    ui::PromptBox(ui::MB_OK, ui::PROMPT_WRONG_PASSWORD);
    return false;
}

}  // namespace

int ToolsButtonInput(int flags) {
    if (menu_button_locked(flags)) {
        // Held to the end (and the password given), the button goes to the toolbox at once.
        return menu_button_unlocks() ? ui::KEY_MENU : -1;
    }
    if ((flags & ui::IW_SOFTKEYS) == ui::IW_SOFTKEYS) {
        // A caller that takes the Tools button and all three user keys takes the pad's
        // choice of them: the pad opens, and the key chosen there is the input.
        int chosen = -1;
        return device::SoftKeyPad().Run(&chosen) ? chosen : -1;
    }
    return ui::KEY_MENU;
}

}  // namespace device
