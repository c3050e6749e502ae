#include "function.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "getnext.h"
#include "language/function_codes.h"
#include "platform/clock.h"
#include "frame/serial.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/filebrws.h"
#include "ui/texts.h"

namespace language {

int32_t bOutputOn = 0;

int MarkDisplay = 1, MarkSpeech = 1, MarkOutput = 0;

void ResetMarkers() {
    MarkDisplay = 1;
    MarkSpeech = frame::status.SpeechOn ? 1 : 0;
    MarkOutput = frame::status.Output ? 1 : 0;
}

bool IsToolsLocked(int) { return false; }
const char* ToolsLockText() { return nullptr; }
void ReloadTools() { LoadTools(); }

int ExecuteFunction(int flag) {
    if (CurrentCode != FN_UNDO) ui::EditorNewUndoStep(ui::crntedit);
    const int code = CurrentCode;
    if (ui::EditorFunction(code)) return code;
    if (code == FN_FILE_ORGANIZER) {
        ui::FileOrganizerMenu();
        return code;
    }
    plat::trace_stub("ExecuteFunction", "%d flag %d", code, flag);
    return code;
}

void LoadTools() { plat::trace_stub("LoadTools"); }

int ShowSystemMessage() {
    plat::trace_stub_once("ShowSystemMessage");
    return 0;
}

void SetSystemMessage(const char* text) { plat::trace_stub("SetSystemMessage", "\"%s\"", text ? text : ""); }

void HideSystemMessage() { plat::trace_stub("HideSystemMessage"); }

void CancelSystemMessage() { plat::trace_stub_once("CancelSystemMessage"); }


void ShowKeyContextMenu(int, int) { plat::trace_stub("ShowKeyContextMenu"); }

void KeyContextCommand(uint32_t id) { plat::trace_stub("KeyContextCommand", "0x%04X", id); }

int LangNounCase(const char*) {
    plat::trace_stub_once("LangNounCase");
    return 1;
}

int LangNounParam(int, const char*) {
    plat::trace_stub_once("LangNounParam");
    return 1;
}

int LangAdjParam(int, const char*) {
    plat::trace_stub_once("LangAdjParam");
    return 1;
}

int RollDiceMenu() {
    plat::trace_stub("RollDiceMenu");
    return 0;
}

}  // namespace language
