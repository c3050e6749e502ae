// The system lock, the override marker file that lifts it, and the state of the hidden test
// menus (the random-key test's word, seed and limit; the SQP mode).
#include "maintenance.h"
#include "menu.h"

#include "frame/Settings.h"
#include "frame/io.h"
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
        // Until the disk takes the file; any press (a key, the Cancel button) ends the wait.
        for (;;) {
            if (write_override_file()) break;
            plat::sleep_ms(200);
            const int code = frame::ReadInput(0);
            if (code >= 0 && !(code & frame::KEY_RELEASE)) {
                plat::trace("lock", "override wait ended");
                break;
            }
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
