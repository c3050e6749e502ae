// The key-function table: for each function code the handler that carries it out. Every
// subsystem that owns key functions contributes its rows from one registration routine of its
// own, called at start-up (app::RegisterAllKeyFunctions); the dispatcher (ExecuteFunction) looks
// a code up here. A new function is a new row, never a new case in the dispatcher.
#pragma once
#include <cstdint>
#include <span>

namespace language {

// A function to carry out: its code, the argument bytes its element carried (0 for each one it
// did not carry) and the parameter text of an EL_FUNCTION element ("" when none; the text stays
// the caller's and must live until the handler returns).
struct FunctionCall {
    uint8_t code = 0;
    uint8_t args[2] = {0, 0};
    const char* param = "";
};

// A handler: the call (its code tells apart the codes one handler serves) and whether the user
// gave it (interactive: a refusal may tell the user, a key set-up may ask).
using FunctionHandler = void (*)(const FunctionCall& call, int interactive);

struct FunctionRow {
    uint8_t code;
    FunctionHandler handler;
};

// The codes a row may name: the function codes 2 to 249.
inline constexpr int FIRST_TABLE_CODE = 2, LAST_TABLE_CODE = 249;

// Adds rows to the table. Registering the same row again changes nothing; a row for a code
// outside 2 to 249, or for a code another handler already holds, is an assertion report and is
// left out (the first handler stays).
void RegisterFunctionRows(std::span<const FunctionRow> rows);
// The handler of a code; null when no row names it.
FunctionHandler FindFunctionRow(int code);

// How the parameter text of a function's element is shown in the message window and in a key's
// description (a phone number the phone book knows: the contact's name). It returns the text to
// show, or null to show the parameter as it is. The subsystem that owns the function registers
// it with its rows; a code outside 2 to 249 is an assertion report and is left out.
using ParamDisplay = const char* (*)(const char* param);
void RegisterParamDisplay(int code, ParamDisplay display);
// Whether a code's parameter may show as another text (a display is registered for it).
bool ParamHasDisplay(int code);
// The text the parameter of a code's element shows as: null when it shows as it is.
const char* ParamDisplayText(int code, const char* param);

}  // namespace language
