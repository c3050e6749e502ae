// The key-function dispatcher: the refusal lists, the editing unit, the markers, and the
// functions that act on the message being played (HELP, WAIT-ANY-KEY, the markers) or on a
// key location (ACTIVATE-KEY). The case of each code is in function_cases.cpp.
#include "function.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "apps/hshelp.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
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

const std::array<uint8_t, SYSTEM_LOCK_CODE_COUNT> SystemLockCodes = {
    12, 114, 18, 19, 2, 20, 24, 11, 7, 10, 5, 14, 115, 71, 72, 73, 74,
    75, 79,  64, 49, 62, 59, 60, 15, 66, 77, 84, 25, 91, 97, 124, 9, 213};

namespace {

// The codes after which the editing unit of the cursor functions stays as it is; every other
// code, and every character, brings it back to characters.
constexpr uint8_t kTextUnitKeepCodes[] = {16,  40,  41,  44,  45,  50,  51,  52,  53,  54,
                                          65,  67,  68,  69,  80,  116, 117, 118, 120, 123,
                                          130, 131, 132, 133, 137, 140, 141, 149, 179, 180};

bool KeepsTextUnit(int code) {
    return std::find(std::begin(kTextUnitKeepCodes), std::end(kTextUnitKeepCodes), code) !=
           std::end(kTextUnitKeepCodes);
}

// The bytes of the element that begins at pos (a lead byte), never past the terminator.
int ElementBytes(const char* pos) {
    const uint8_t lead = static_cast<uint8_t>(pos[0]);
    const int length = lead == EL_FUNCTION_ARG2 ? 4 : lead == EL_FUNCTION_ARG1 ? 3 : 2;
    int n = 1;
    while (n < length && pos[n]) ++n;
    return n;
}

// The end of the plain text that begins at pos: the next element's lead byte or the terminator.
const char* TextRunEnd(const char* pos) {
    while (*pos && !(FunctionAttr[static_cast<uint8_t>(*pos)] & FA_LEAD)) ++pos;
    return pos;
}

bool MessagePlaying() { return PlayingMessage && PlayingMessage[PlayPosition] != 0; }

}  // namespace

bool IsSystemLockCode(int code) {
    return std::find(SystemLockCodes.begin(), SystemLockCodes.end(), code) != SystemLockCodes.end();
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

int ExecuteFunction(int interactive) {
    const int code = CurrentCode;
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
    if (ui::IsSystemLocked() && !frame::IconSequenceMode() && frame::status.CrntPage == TOOLBOX_PAGE &&
        IsSystemLockCode(code)) {
        plat::trace("refused", "function %d system", code);
        if (interactive) ui::ShowSystemLocked();
        return 0;
    }

    // The editing unit: the editor keeps it for the cursor functions.
    if (KeepsTextUnit(code)) {
        TextUnit = ui::edit_unit_mode;
    } else {
        TextUnit = 0;
        ui::edit_unit_mode = 0;
    }
    if (code >= 2 && code <= 249) RunFunctionCase(code, interactive);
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
    if (*pos && static_cast<uint8_t>(pos[1]) == FN_PROMPT_MARKER) pos += ElementBytes(pos);
    PlayPosition = static_cast<int32_t>(pos - PlayingMessage);
}

// ---------------------------------------------------------------- playing-message functions

void HelpFunction() {
    apps::HelpShowTitle(1);
    GetNext(1);
    apps::HelpShowTitle(0);
    if (CurrentChar) {
        // A character has no help: what was playing is dropped.
        if (PlayingMessage) frame::BufFree(&PlayingMessage);
        PlayPosition = 0;
        frame::Rasp();
        return;
    }
    const int code = CurrentCode;
    if (code == 0 || code == FN_HELP) return;
    if (code == FN_GOTO_TOOLBOX) {
        ExecuteFunction(0);
        return;
    }
    apps::ShowHelp(code, 0, 0);
}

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

void ActivateKey() {
    // The key location is the argument byte minus 1: a location off the current grid (or the
    // byte 0, which names none) would act on a key that is not there.
    const int location = ElementArgs[0] - 1;
    ElementArgs[0] = ElementArgs[1] = 0;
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
