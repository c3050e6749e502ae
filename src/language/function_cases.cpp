// The rows of the language engine's own key functions: the settings slots, the markers and
// the functions of the message being played, the icon sequence and its themes, the time and
// date, key set-up and word prediction. The other subsystems register their rows themselves
// (function_table.h).
#include "frame/Settings.h"
#include "device/tones.h"
#include "function.h"
#include "function_internal.h"
#include "function_table.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "sequicon.h"
#include "ui/texts.h"
#include "wp_displ.h"
#include "wp_menu.h"

namespace language {

namespace {

using frame::status;

// A one-bit setting: 1, 0, or the opposite of its value.
void SetSwitch(frame::IntSetting& member, int how) {
    frame::IntSettingSet(member, how == 2 ? !static_cast<int32_t>(member) : how);
}

void ExitTheme(const FunctionCall&, int) {
    if (msgParser.PreviousCode == FN_EXIT_THEME) {
        frame::IntSettingSet(status.Theme, 0);
        SeqReset(1, 1, 0);
    } else {
        SeqReset(0, 1, 0);
    }
}

// SPEAK-WORD, SPEAK-TIME, SPEAK-DATE: with a pending Ctrl (taken) they speak only while
// SpeechOn is set.
void SpeakFunction(const FunctionCall& call, int) {
    if (TakeCtrl() && !status.SpeechOn) return;
    if (call.code == FN_SPEAK_WORD)
        SpeakWord();
    else
        SpeakTimeDate(call.code == FN_SPEAK_TIME ? DT_SPOKEN_TIME : DT_SPOKEN_DATE);
}

void InsertFunction(const FunctionCall& call, int) {
    TakeCtrl();
    InsertTimeDate(call.code == FN_INSERT_TIME ? DT_INSERTED_TIME : DT_INSERTED_DATE);
}

void PluralFunction(const FunctionCall&, int) {
    if (status.Language == ui::LA_ENGLISH || status.Language == ui::LA_FRENCH)
        Plural();
    else
        device::Rasp();
}

void AbbreviationSwitch(const FunctionCall& call, int) {
    SetSwitch(status.AbbrevExpand, call.code == FN_ABBREVIATION_EXPANSION_ON    ? 1
                                   : call.code == FN_ABBREVIATION_EXPANSION_OFF ? 0
                                                                                : 2);
}

void PredictionSwitch(const FunctionCall& call, int) {
    WpShowPredList(call.code == FN_WORD_PREDICTION_ON    ? 1
                   : call.code == FN_WORD_PREDICTION_OFF ? 0
                                                         : !status.WpActive);
}

constexpr FunctionRow kRows[] = {
    // ---- menus and settings
    {FN_WORD_PREDICT_MENU,
     [](const FunctionCall&, int) {
         DropCtrl();
         WordPredictionMenu();
     }},
    {FN_SETTINGS_MENU, [](const FunctionCall&, int) { SettingsMenu(); }},
    {FN_SETTINGS_1, [](const FunctionCall&, int interactive) { RestoreSettingsSlot(1, 0, interactive); }},
    {FN_SETTINGS_2, [](const FunctionCall&, int interactive) { RestoreSettingsSlot(2, 0, interactive); }},
    {FN_SETTINGS_3, [](const FunctionCall&, int interactive) { RestoreSettingsSlot(3, 0, interactive); }},

    // ---- keys and the message window's text
    {FN_SETUP_KEY,
     [](const FunctionCall&, int interactive) {
         if (interactive) KeySetup(-1);
     }},
    {FN_STORE_TEXT_AREA, [](const FunctionCall&, int) { StoreTextToKey(); }},
    {FN_ROLL_DICE, [](const FunctionCall& call, int) { RollDice(call.args[0]); }},
    {FN_ACTIVATE_KEY, [](const FunctionCall& call, int) { ActivateKey(call.args[0]); }},

    // ---- icon sequence and themes
    {FN_DELETE_ICON, [](const FunctionCall&, int) { SeqBackspace(0); }},
    {FN_EXIT_THEME, ExitTheme},
    {FN_SET_1_ICON_THEME, [](const FunctionCall& call, int) { SeqSetTheme(1, call.args); }},
    {FN_SET_2_ICON_THEME, [](const FunctionCall& call, int) { SeqSetTheme(2, call.args); }},
    {FN_SET_THEME_HERE, [](const FunctionCall&, int) { SeqSetThemeHere(); }},

    // ---- text
    {FN_PLURAL, PluralFunction},
    {FN_INSERT_TIME, InsertFunction},
    {FN_INSERT_DATE, InsertFunction},
    {FN_SPEAK_WORD, SpeakFunction},
    {FN_SPEAK_TIME, SpeakFunction},
    {FN_SPEAK_DATE, SpeakFunction},
    {FN_ABBREVIATION_EXPANSION_ON, AbbreviationSwitch},
    {FN_ABBREVIATION_EXPANSION_OFF, AbbreviationSwitch},
    {FN_ABBREVIATION_EXPANSION_ON_OFF, AbbreviationSwitch},

    // ---- markers and the message being played
    {FN_TEXT_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_SPEECH_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_TEXT_SPEECH_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_OUTPUT_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_IBM_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_MAC_MARKER, [](const FunctionCall& call, int) { MarkerFunction(call.code); }},
    {FN_PROMPT_MARKER, [](const FunctionCall&, int) { PromptMarker(); }},
    {FN_WAIT_ANY_KEY, [](const FunctionCall&, int) { WaitAnyKey(); }},

    // ---- word prediction
    {FN_WORD_PREDICTION_ON, PredictionSwitch},
    {FN_WORD_PREDICTION_OFF, PredictionSwitch},
    {FN_WORD_PREDICTION_ON_OFF, PredictionSwitch},
};

}  // namespace

void RegisterKeyFunctions() { RegisterFunctionRows(kRows); }

}  // namespace language
