// The system lock and the word of the hidden random-key test. The hidden test menus (the
// debugging and SQP menus) are not built yet: the SQP mode stays off until its menu exists.
#include "menu.h"

#include "frame/Settings.h"
#include "frame/tones.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

std::atomic<int32_t> bSqpMode{0};
std::atomic<uint32_t> TestModeWord{0};
std::atomic<uint16_t> TestSeed{0};
std::atomic<int32_t> TestLimit{0};

bool SystemLockOverrideExists() { return plat::file_exists(SYSTEM_LOCK_OVERRIDE_FILE); }

bool IsSystemLocked() { return frame::Globals.SystemLock != 0 && !SystemLockOverrideExists(); }

void ShowSystemLocked() {
    plat::trace("lock", "notice");
    ProgressBox panel(TXT[PROMPT_SYSTEM_LOCKED], 0, ProgressBox::MODE_MESSAGE);
    frame::Rasp();
    plat::sleep_ms(1000);
    // A USB disk with the marker file inserted meanwhile closes the panel at the next look.
    for (int look = 1; look <= 8 && !SystemLockOverrideExists(); ++look)
        if (look < 8) plat::sleep_ms(500);
}

void ClearSystemLockSettings() {
    frame::GlobalStringSettingSet(frame::Globals.SysLockPassword, "", 1);
    frame::GlobalSettingSet(frame::Globals.SystemLock, 0, 1);
    frame::GlobalSettingSet(frame::Globals.UseSysLockPW, 0, 1);
    plat::trace("lock", "settings cleared");
}

}  // namespace ui
