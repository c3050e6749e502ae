// The key-function dispatcher: the refusal lists, the editing unit and the lookup of the
// code's row (function_table.h); the markers, and the functions that act on the message being
// played (WAIT-ANY-KEY, the markers) or on a key location (ACTIVATE-KEY). The language engine's
// own rows are in function_cases.cpp.
#include "function.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/io.h"
#include "frame/io_touch.h"
#include "frame/serial.h"
#include "frame/tones.h"
#include "function_internal.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "vocab/page.h"
#include "wordpred.h"

namespace language {

int32_t bOutputOn = 0;

int MarkDisplay = 1, MarkSpeech = 1, MarkOutput = 0;

namespace {

// The end of the plain text that begins at pos: the next element's lead byte or the terminator.
const char* TextRunEnd(const char* pos) {
    while (*pos && !(FunctionAttr[static_cast<uint8_t>(*pos)] & FA_LEAD)) ++pos;
    return pos;
}

bool MessagePlaying() { return PlayingMessage && PlayingMessage[PlayPosition] != 0; }

}  // namespace

bool RefuseSystemLockedCode(int code, int interactive) {
    if (!ui::IsSystemLocked() || frame::IconSequenceMode() || frame::status.CrntPage != TOOLBOX_PAGE ||
        !IsSystemLockCode(code))
        return false;
    plat::trace("refused", "function %d system", code);
    if (interactive) ui::ShowSystemLocked();
    return true;
}

void ResetMarkers() {
    MarkDisplay = 1;
    MarkSpeech = frame::status.SpeechOn ? 1 : 0;
    MarkOutput = frame::status.Output ? 1 : 0;
}

bool TakeCtrl() {
    if (!ui::bSecondModifier) return false;
    ui::bSecondModifier = 0;
    ui::UpdateShiftLamps();
    return true;
}

void DropCtrl() { TakeCtrl(); }

int ExecuteFunction(const FunctionCall& call, int interactive) {
    const int code = call.code;
    if (code != FN_UNDO) ui::EditorNewUndoStep(ui::crntedit);
    CancelSystemMessage();

    if (IsToolsLocked(code)) {
        plat::trace("refused", "function %d tools", code);
        const char* text = ToolsLockText();
        if (text && interactive) {
            SetSystemMessage(text);
            frame::Rasp();
        }
        return 0;
    }
    if (RefuseSystemLockedCode(code, interactive)) return 0;

    // The editing unit: the editor keeps it for the cursor functions.
    if (KeepsTextUnit(code)) {
        TextUnit = ui::edit_unit_mode;
    } else {
        TextUnit = 0;
        ui::edit_unit_mode = 0;
    }
    if (const FunctionHandler handler = FindFunctionRow(code)) handler(call, interactive);
    if (code == FN_EDIT_MODE) TextUnit = ui::edit_unit_mode;

    PreviousCode = static_cast<uint8_t>(code);
    return code;
}

// ---------------------------------------------------------------- markers

void MarkerFunction(int code) {
    const int output = frame::status.Output ? 1 : 0;
    const int speech = frame::status.SpeechOn ? 1 : 0;
    switch (code) {
    case FN_TEXT_MARKER:
        MarkDisplay = 1;
        MarkSpeech = 0;
        MarkOutput = output;
        return;
    case FN_SPEECH_MARKER:
        MarkSpeech = speech;
        MarkDisplay = 0;
        MarkOutput = 0;
        return;
    case FN_TEXT_SPEECH_MARKER:
        MarkSpeech = speech;
        MarkDisplay = 1;
        MarkOutput = output;
        return;
    default: break;
    }
    MarkOutput = output;
    if (!MessagePlaying()) return;
    const char* from = PlayingMessage + PlayPosition;
    if (code == FN_OUTPUT_MARKER) {
        // The text up to the next element goes to the computer at once.
        const char* end = TextRunEnd(from);
        if (end > from) frame::HostSendText(from, static_cast<int>(end - from));
        PlayPosition = static_cast<int32_t>(end - PlayingMessage);
        return;
    }
    // IBM-MARKER and MAC-MARKER: the rest of the message goes to the computer as it is.
    const int length = static_cast<int>(strlen(from));
    frame::HostSendMessage(from, length, code == FN_MAC_MARKER ? 1 : 0);
    PlayPosition += length;
}

void PromptMarker() {
    // The text between two PROMPT-MARKERs is the key's auditory prompt: it is never played.
    if (!MessagePlaying()) return;
    const char* pos = TextRunEnd(PlayingMessage + PlayPosition);
    if (*pos && static_cast<uint8_t>(pos[1]) == FN_PROMPT_MARKER) pos += ElementLength(pos);
    PlayPosition = static_cast<int32_t>(pos - PlayingMessage);
}

// ---------------------------------------------------------------- playing-message functions

void WaitAnyKey() {
    if (!MessagePlaying()) return;
    RefreshPrediction();
    speech::SpeechFlush(1);
    // The release of the key that started the message is no new input.
    for (;;) {
        const int code = frame::InputWait(frame::IW_KEYBOARD | frame::IW_MENU | frame::IW_SPEAK);
        if (!(code & frame::KEY_RELEASE) || frame::StopFlag) break;
    }
}

void ActivateKey(int arg) {
    // The key location is the argument byte minus 1: a location off the current grid (or the
    // byte 0, which names none) would act on a key that is not there.
    const int location = arg - 1;
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::status.Locations, &rows, &columns);
    if (location < 0 || (location >> 4) >= rows || (location & 15) >= columns) {
        plat::trace("refused", "activate key %d off the grid", location);
        frame::Rasp();
        return;
    }
    frame::TouchKeyByCode(location);
}

// ---------------------------------------------------------------- placeholders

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
