/*
 * Takes a power-off request through its steps in order, the exit flag, the data save, then the
 * program's end, and draws the version text.
 */
#include "power.h"

#include <string>

#include "apps/version.h"
#include "main.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"
#include "vocab/dbase.h"

namespace frame {

std::atomic<int32_t> bExiting{0};

void PowerOff(int exit_request, int power_key, int save_data, int save_flag, int) {
    plat::trace("power", "off exit=%d key=%d", exit_request, power_key);
    // Set before the save and the shutdown, so a thread that reads the flag while either runs
    // already sees the exit.
    if (exit_request) bExiting = 1;
    if (save_data) vocab::SaveAllData(0, save_flag, 0, 0);
    if (exit_request) ShutdownSaveAll();
    // Suspend and wake are not built yet: the device comes straight back.
    plat::trace("power", "wake");
}

void AutoPowerDownRestart() { plat::trace_stub_once("AutoPowerDownRestart"); }

void AutoPowerDownCheck() { plat::trace_stub_once("AutoPowerDownCheck"); }

bool AutoPowerDownWarning() {
    plat::trace_stub_once("AutoPowerDownWarning");
    return false;
}

void DrawStartupVersion() {
    const std::string text = apps::CardVersion.empty() ? std::string("5.10 Dec 27 2011") : apps::CardVersion;
    const int px = 14;
    int w = plat::text_width(text, px);
    plat::ScreenRect clip{5, 596 - px - 2, 795, 599};
    // Right-aligned to x 795: a text 100 pixels wide starts at 695, its top at 596 - 14 - 2 = 580.
    plat::draw_text(795 - w, 596 - px - 2, text, px, plat::Screen::from_colorword(0x646464), clip);
}

}  // namespace frame
