// The key-function dispatcher: the refusal lists, the editing unit and the lookup of the
// code's row (function_table.h); the markers, and the functions that act on the message being
// played (WAIT-ANY-KEY, the markers) or on a key location (ACTIVATE-KEY). The language engine's
// own rows are in function_cases.cpp.
#include "function.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "device/serial.h"
#include "device/tones.h"
#include "function_internal.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "wordpred.h"

namespace language {

constinit OutputMarkers outMarkers;

namespace {

// The end of the plain text that begins at pos: the next element's lead byte or the terminator.
const char* TextRunEnd(const char* pos) {
    while (*pos && !(FunctionAttr[static_cast<uint8_t>(*pos)] & FA_LEAD)) ++pos;
    return pos;
}

bool MessagePlaying() { return msgParser.PlayingMessage && msgParser.PlayingMessage[msgParser.PlayPosition] != 0; }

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
    outMarkers.MarkDisplay = 1;
    outMarkers.MarkSpeech = frame::status.SpeechOn ? 1 : 0;
    outMarkers.MarkOutput = frame::status.Output ? 1 : 0;
}

bool TakeCtrl() {
    if (!ui::statusStrip.bSecondModifier) return false;
    ui::statusStrip.bSecondModifier = 0;
    ui::UpdateShiftLamps();
    return true;
}

void DropCtrl() { TakeCtrl(); }

int ExecuteFunction(const FunctionCall& call, int interactive) {
    const int code = call.code;
    if (code != FN_UNDO) ui::EditorNewUndoStep(ui::edState.crntedit);
    CancelSystemMessage();

    if (IsToolsLocked(code)) {
        plat::trace("refused", "function %d tools", code);
        const char* text = ToolsLockText();
        if (text && interactive) {
            SetSystemMessage(text);
            device::Rasp();
        }
        return 0;
    }
    if (RefuseSystemLockedCode(code, interactive)) return 0;

    // The editing unit: the editor keeps it for the cursor functions.
    if (KeepsTextUnit(code)) {
        TextUnit = ui::edState.edit_unit_mode;
    } else {
        TextUnit = 0;
        ui::edState.edit_unit_mode = 0;
    }
    if (const FunctionHandler handler = FindFunctionRow(code)) handler(call, interactive);
    if (code == FN_EDIT_MODE) TextUnit = ui::edState.edit_unit_mode;

    msgParser.PreviousCode = static_cast<uint8_t>(code);
    return code;
}

// ---------------------------------------------------------------- markers

void MarkerFunction(int code) {
    const int output = frame::status.Output ? 1 : 0;
    const int speech = frame::status.SpeechOn ? 1 : 0;
    switch (code) {
    case FN_TEXT_MARKER:
        outMarkers.MarkDisplay = 1;
        outMarkers.MarkSpeech = 0;
        outMarkers.MarkOutput = output;
        return;
    case FN_SPEECH_MARKER:
        outMarkers.MarkSpeech = speech;
        outMarkers.MarkDisplay = 0;
        outMarkers.MarkOutput = 0;
        return;
    case FN_TEXT_SPEECH_MARKER:
        outMarkers.MarkSpeech = speech;
        outMarkers.MarkDisplay = 1;
        outMarkers.MarkOutput = output;
        return;
    default: break;
    }
    outMarkers.MarkOutput = output;
    if (!MessagePlaying()) return;
    const char* from = msgParser.PlayingMessage + msgParser.PlayPosition;
    if (code == FN_OUTPUT_MARKER) {
        // The text up to the next element goes to the computer at once.
        const char* end = TextRunEnd(from);
        if (end > from) device::HostSendText(from, static_cast<int>(end - from));
        msgParser.PlayPosition = static_cast<int32_t>(end - msgParser.PlayingMessage);
        return;
    }
    // IBM-MARKER and MAC-MARKER: the rest of the message goes to the computer as it is.
    const int length = static_cast<int>(strlen(from));
    device::HostSendMessage(from, length, code == FN_MAC_MARKER ? 1 : 0);
    msgParser.PlayPosition += length;
}

void PromptMarker() {
    // The text between two PROMPT-MARKERs is the key's auditory prompt: it is never played.
    if (!MessagePlaying()) return;
    const char* pos = TextRunEnd(msgParser.PlayingMessage + msgParser.PlayPosition);
    if (*pos && static_cast<uint8_t>(pos[1]) == FN_PROMPT_MARKER) pos += ElementLength(pos);
    msgParser.PlayPosition = static_cast<int32_t>(pos - msgParser.PlayingMessage);
}

// ---------------------------------------------------------------- playing-message functions

void WaitAnyKey() {
    if (!MessagePlaying()) return;
    RefreshPrediction();
    speech::SpeechFlush(1);
    // The release of the key that started the message is no new input.
    for (;;) {
        const int code = ui::InputWait(ui::IW_KEYBOARD | ui::IW_MENU | ui::IW_SPEAK);
        if (!(code & ui::KEY_RELEASE) || frame::StopFlag) break;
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
        device::Rasp();
        return;
    }
    device::TouchKeyByCode(location);
}

// ---------------------------------------------------------------- ROLL-DICE's menu

namespace {

constexpr int MAX_DICE_MENU = 6;
int dice_count = 1;   // the number the dice menu shows; 0 once it was cancelled

void DiceCountOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) dice_count = std::min(dice_count + 1, MAX_DICE_MENU);
    if (action == ui::MENU_DECREASE) dice_count = std::max(dice_count - 1, 1);
    char text[8];
    snprintf(text, sizeof text, "%d", dice_count);
    ui::MenuShowValue(key, text);
}

void DiceCancel(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_INCREASE) dice_count = 0;
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kDiceItems[] = {
    {DiceCountOption, ui::PROMPT_HOW_MANY_DICE, 2, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    ui::OkItem(ui::KeyAt(4, 8)),
    {DiceCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kDiceMenu = {0, kDiceItems};

void AuditDiceMenu() { RollDiceMenu(); }
TOLVERN_MENU_AUDIT(kDiceMenu, "", AuditDiceMenu);

}  // namespace

int RollDiceMenu() {
    dice_count = 1;
    ui::MenuRun(&kDiceMenu, ui::MenuCount(kDiceItems), ui::PROMPT_ROLL_DICE_CHOOSE, 1, 1, 0);
    const int chosen = ui::menuState.menu_result.load() == ui::MENU_RESULT_OK ? dice_count : 0;
    plat::trace("dice", "menu %d", chosen);
    return chosen;
}

// ---------------------------------------------------------------- grammar parameters

namespace {

// A screen text of the current language as the parameter texts name it: every line break a
// blank. Empty for an id without a text.
std::string ParamName(int prompt) {
    std::string name = ui::PromptText(prompt);
    std::replace(name.begin(), name.end(), '\n', ' ');
    return name;
}

// The code of the first row whose screen text is exactly the part, or -1.
struct NamedCode {
    int prompt;
    int code;
};
template <size_t N>
int MatchName(const NamedCode (&rows)[N], std::string_view part) {
    for (const NamedCode& row : rows)
        if (part == ParamName(row.prompt)) return row.code;
    return -1;
}

// The screen texts of the grammar menus, with the codes they stand for.
constexpr NamedCode kNounForms[] = {{1670, 1}, {1671, 2}, {1672, 3}, {1673, 4}};
constexpr NamedCode kPersons[] = {
    {ui::PROMPT_PERSON_I, 1}, {ui::PROMPT_PERSON_WE, 2}, {ui::PROMPT_PERSON_YOU_SG, 3}, {ui::PROMPT_PERSON_YOU_PL, 4},
    {ui::PROMPT_PERSON_HE_SHE_IT, 5}, {ui::PROMPT_PERSON_THEY, 6}, {ui::PROMPT_STAR, 7},
};
constexpr NamedCode kGermanTenses[] = {
    {ui::PROMPT_PRESENT, 1}, {ui::PROMPT_IMPERFECT, 2}, {ui::PROMPT_PRESENT_SUBJUNCTIVE, 3}, {ui::PROMPT_FUTURE, 4},
    {ui::PROMPT_IMPERATIVE, 5}, {ui::PROMPT_PRESENT_PARTICIPLE, 6}, {ui::PROMPT_PAST_PARTICIPLE, 7},
};
// The French names stand in another order: each selects the tense it names.
constexpr NamedCode kFrenchTenses[] = {
    {ui::PROMPT_PRESENT, 1}, {ui::PROMPT_IMPERFECT, 2}, {ui::PROMPT_FUTURE, 3}, {1692, 4},
    {ui::PROMPT_PRESENT_SUBJUNCTIVE, 5}, {ui::PROMPT_PRESENT_PARTICIPLE, 6}, {ui::PROMPT_PAST_PARTICIPLE, 7},
    {ui::PROMPT_IMPERATIVE, 8},
};
constexpr NamedCode kFrenchAdjectives[] = {{1693, 1}, {1694, 2}, {1695, 3}, {1696, 4}, {1697, 5}};
constexpr NamedCode kGermanEndings[] = {{1693, 1}, {1694, 2}, {1695, 3}, {1696, 4}, {1697, 5}, {1698, 6}};
constexpr NamedCode kGermanDegrees[] = {{1699, 1}, {1700, 2}, {1701, 3}};

bool Inflects() { return frame::status.Language == ui::LA_GERMAN || frame::status.Language == ui::LA_FRENCH; }

// The part before (which 1) or after (which 2) the comma of a "first,second" parameter; false
// (after the assertion report) without a text or a comma.
bool ParamPart(const char* text, int which, std::string_view* part) {
    if (!text || !*text) {
        frame::AssertFailed("param", __FILE__, __LINE__);
        return false;
    }
    const std::string_view whole(text, strnlen(text, sizeof msgParser.ElementParam));
    const size_t comma = whole.find(',');
    if (comma == std::string_view::npos) {
        frame::AssertFailed("comma", __FILE__, __LINE__);
        return false;
    }
    *part = which == 1 ? whole.substr(0, comma) : whole.substr(comma + 1);
    return true;
}

// The code of a part, or 1 (after the assertion report) when no name matches.
template <size_t N>
int CodeOf(const NamedCode (&rows)[N], std::string_view part) {
    const int code = MatchName(rows, part);
    if (code == -1) {
        frame::AssertFailed("retval != -1", __FILE__, __LINE__);
        return 1;
    }
    return code;
}

}  // namespace

int LangNounCase(const char* text) {
    if (frame::status.Language != ui::LA_GERMAN) return 1;
    if (!text || !*text) {
        frame::AssertFailed("param", __FILE__, __LINE__);
        return 1;
    }
    const int code = MatchName(kNounForms, std::string_view(text, strnlen(text, sizeof msgParser.ElementParam)));
    return code == -1 ? 1 : code;
}

int LangVerbParam(int which, const char* text) {
    std::string_view part;
    if (!Inflects() || (which != 1 && which != 2) || !ParamPart(text, which, &part)) return 1;
    if (which == 2) return CodeOf(kPersons, part);
    return frame::status.Language == ui::LA_GERMAN ? CodeOf(kGermanTenses, part) : CodeOf(kFrenchTenses, part);
}

int LangAdjParam(int which, const char* text) {
    std::string_view part;
    if (!Inflects() || (which != 1 && which != 2)) return 1;
    const bool french = frame::status.Language == ui::LA_FRENCH;
    if (french && which == 2) return 1;   // French adjectives have no degree
    if (!ParamPart(text, which, &part)) return 1;
    if (french) return CodeOf(kFrenchAdjectives, part);
    return which == 1 ? CodeOf(kGermanEndings, part) : CodeOf(kGermanDegrees, part);
}

}  // namespace language
