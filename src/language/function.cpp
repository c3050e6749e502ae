#include "function.h"

#include <cstdio>

#include "getnext.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace language {

// The element lead bytes and the separators; the function and punctuation marks come with the
// function table.
const uint8_t FunctionAttr[256] = {
    /*   0 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, FA_SEPARATOR, 0, 0, FA_SEPARATOR, 0, 0,
    /*  16 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  32 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  48 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  64 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  80 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /*  96 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 112 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 128 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 144 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 160 */ 0, 0, 0, 0, FA_LEAD, FA_LEAD, FA_LEAD, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 176 */ FA_SEPARATOR, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 192 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 208 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 224 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 240 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// Until the function table exists every function may take a parameter: a "(" right after a
// function element is only ever written for one that does.
bool FunctionTakesParameter(uint8_t) { return true; }

void ExecuteFunction(int flag) { plat::trace_stub("ExecuteFunction", "%d flag %d", CrntFunction, flag); }

void LoadTools() { plat::trace_stub("LoadTools"); }

int ShowSystemMessage() {
    plat::trace_stub_once("ShowSystemMessage");
    return 0;
}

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

}  // namespace language
