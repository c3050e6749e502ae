// The logic thread: start-up of the subsystems in their fixed order, then the loop that
// takes one input per cycle. The subsystems that are not built yet are reached through
// their service stubs, each of which leaves a line in the trace.
#include "Settings.h"
#include "Stubs.h"
#include "globals.h"
#include "io.h"
#include "main.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "timers.h"

namespace frame {

namespace {

// The display's start-up: a white top strip over the light grey key grid.
void DisplayInit() {
    auto& scr = plat::screen();
    scr.fill_rect(0, 0, 799, 138, plat::Screen::from_colorword(0xFFFFFF));
    scr.fill_rect(0, 139, 799, 599, plat::Screen::from_colorword(0xDDDDDD));
}

void StartupInit() {
    StubCalled("HidSetFunction");
    StubCalled("BoardStartup");
    StubCalled("LoadGlobals");
    if (!bVgxBoard) Delay(3000);
    StubCalled("BtModulesStart");
    StubCalled("ScanStartup");
    DisplayInit();
    StubCalled("LoadVocabularyFolder");
    StubCalled("SetScreenLanguage");
    StubCalled("LoadTools");
    KeyRepeatInit();
    AutoPowerDownRestart();
    StubCalled("SerialOutputInit");
    StubCalled("EditorsCreate");
    StubCalled("GoToPage");
    StubCalled("ScanStart");
}

}  // namespace

int LogicMain() {
    StubCalled("DbInit");
    StubCalled("StartWordPrediction");
    StubCalled("HelpAllocBuffers");
    StubCalled("ModemInstallDrivers");
    StartupInit();
    StubCalled("SynthStart");
    RegisterSpeechMessages();
    bHalted = 0;
    StubCalled("OpenOutputPort");
    StubCalled("VocabStartup");
    EmptyMainHook();
    plat::trace("logic", "ready");
    if (StopFlag) return 0;

    for (;;) {
        int code = InputWait(IW_SPEAK | IW_MENU | IW_UDK1 | IW_UDK2 | IW_UDK3 | IW_MAIN | IW_KEYBOARD);
        // Grid key 0 and a keyboard word both read as 0; the keyboard word tells them apart.
        if (code == 0 && KeyboardWord != 0)
            plat::trace("mailbox", "0x%04X", KeyboardWord);
        else
            plat::trace("input", "0x%04X", code);
        if (StopFlag) return 0;
    }
}

}  // namespace frame
