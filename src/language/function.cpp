#include "function.h"

#include <array>
#include <cstdio>

#include "getnext.h"
#include "language/function_codes.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/filebrws.h"

namespace language {

namespace {

// The byte values 2 to 249 that name no function.
constexpr uint8_t kNotFunctions[] = {13,  32,  105, 108, 109, 110, 113, 144, 163, 164, 165, 166,
                                     167, 173, 176, 178, 183, 184, 185, 186, 194, 199, 200, 201,
                                     215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226,
                                     227, 228, 230, 231, 232, 233, 234, 235, 236, 237, 238};

constexpr std::array<uint8_t, 256> MakeFunctionAttr() {
    std::array<uint8_t, 256> t{};
    for (int c = 2; c <= 249; ++c) t[c] = FA_FUNCTION;
    for (int c : kNotFunctions) t[c] = 0;
    for (int c : {0, 10, 13, 32, 176}) t[c] |= FA_SEPARATOR;
    for (int c : {13, 33, 44, 46, 58, 59, 63}) t[c] |= FA_PUNCT;
    for (int c : {164, 165, 166}) t[c] = FA_LEAD;
    return t;
}

}  // namespace

// Every value 2 to 249 but those above is a function code; 10 and the punctuation marks
// are both.
constinit const std::array<uint8_t, 256> FunctionAttr = MakeFunctionAttr();

// Until the function table exists every function may take a parameter: a "(" right after a
// function element is only ever written for one that does.
bool FunctionTakesParameter(uint8_t) { return true; }

int32_t bOutputOn = 0;

void ExecuteFunction(int flag) {
    if (CrntFunction != FN_UNDO) ui::EditorNewUndoStep(ui::crntedit);
    if (ui::EditorFunction(CrntFunction)) return;
    if (CrntFunction == FN_FILE_ORGANIZER) {
        ui::FileOrganizerMenu();
        return;
    }
    plat::trace_stub("ExecuteFunction", "%d flag %d", CrntFunction, flag);
}

void LoadTools() { plat::trace_stub("LoadTools"); }

int ShowSystemMessage() {
    plat::trace_stub_once("ShowSystemMessage");
    return 0;
}

void SetSystemMessage(const char* text) { plat::trace_stub("SetSystemMessage", "\"%s\"", text ? text : ""); }

void HideSystemMessage() { plat::trace_stub("HideSystemMessage"); }

void CancelSystemMessage() { plat::trace_stub_once("CancelSystemMessage"); }

void FormatLocalTime(int, char* buffer, size_t size) {
    plat::LocalTime t = plat::local_time();
    int hour = t.hour % 12;
    if (hour == 0) hour = 12;
    snprintf(buffer, size, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
}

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

}  // namespace language
