// The rows of the screens' key functions: the menus the key functions open, the editor's functions, the
// keyboard panel, the modifiers and their lamps, the output switch, the songs, the volumes and
// the feedback settings.
#include "function_rows.h"

#include "ui/Editor.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "frame/Settings.h"
#include "device/serial.h"

#include "language/function.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "language/wp_displ.h"
#include "ui/menu.h"
#include "ui/menu_screens.h"
#include "device/menu_debug.h"
#include "maintenance.h"
#include "menu_settings.h"
#include "vocab/menu_vocab.h"
#include "ui/status.h"
#include "device/volume_keys.h"
#include "vocabfiles/mti.h"

namespace app {

namespace {

using frame::status;
using language::FunctionCall;
using language::FunctionRow;

// A one-bit setting: 1, 0, or the opposite of its value.
void SetSwitch(frame::IntSetting& member, int how) {
    frame::IntSettingSet(member, how == 2 ? !static_cast<int32_t>(member) : how);
}

// TRANSFER-MEMORY-MENU and MAINT-MENU: nothing while the hidden key test runs; with Shift and
// Ctrl both pending (both taken) the debugging or SQP-mode menu, else the plain one.
void ModifiedMenu(void (*plain)(), void (*both)()) {
    if (ui::TestModeOn()) return;
    if (ui::statusStrip.bShiftOnce && ui::statusStrip.bSecondModifier) {
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
        ui::UpdateShiftLamps();
        both();
        return;
    }
    plain();
}

void OutputMenuFunction(const FunctionCall&, int) {
    if (language::TakeCtrl()) {
        frame::IntSettingSet(status.Output, 0);
        ui::OutputLamp();
    } else {
        OutputMenu();
    }
}

void OutputSwitch(const FunctionCall& call, int) {
    if (call.code == FN_OUTPUT_ON_OFF) {
        SetSwitch(status.Output, 2);
    } else if (language::TakeCtrl()) {
        // With Ctrl only the text that follows is sent or kept back.
        language::outMarkers.bOutputOn = call.code == FN_OUTPUT_ON ? 1 : 0;
    } else {
        frame::IntSettingSet(status.Output, call.code == FN_OUTPUT_ON ? 1 : 0);
    }
    ui::OutputLamp();
}

void ClearDisplay(const FunctionCall&, int) {
    ui::Editor* ed = ui::edState.crntedit;
    // With delayed output the lines the window shows go to the computer before they are
    // cleared: from the top line shown to the end of the last line shown.
    if (ed && ed == ui::edState.workspace && status.Output && status.DelayedOutput) {
        const int from = ui::EditorCharAtTop(ed), to = EditorLastLineStart(ed);
        if (from >= 0 && to > from && to <= ed->m_iTextLen) device::HostSendText(ed->m_pText + from, to - from);
    }
    ui::EditorFunction(FN_CLEAR_DISPLAY);
    if (status.WpActive) language::WpClearList(1);
    language::SeqReset(1, 1, 0);
}

void Modifier(const FunctionCall& call, int) {
    switch (call.code) {
    case FN_SHIFT: ui::statusStrip.bShiftOnce = !ui::statusStrip.bShiftOnce; break;
    case FN_CTRL: ui::statusStrip.bSecondModifier = !ui::statusStrip.bSecondModifier; break;
    case FN_CAPS_LOCK:
        SetSwitch(status.CapsLock, 2);
        ui::statusStrip.bShiftOnce = 0;
        break;
    default:
        frame::IntSettingSet(status.CapsLock, call.code == FN_CAPS_ON ? 1 : 0);
        ui::statusStrip.bShiftOnce = 0;
        break;
    }
    ui::UpdateShiftLamps();
}

void EditorCode(const FunctionCall& call, int) { ui::EditorFunction(call.code); }

void KeyboardPanel(const FunctionCall&, int) { ui::SwitchKeyboardPanel(); }

constexpr FunctionRow kRows[] = {
    // ---- menus and screens
    {FN_DICTIONARY_MENU, [](const FunctionCall&, int) { vocab::DictionaryMenu(); }},
    {FN_FILE_ORGANIZER, [](const FunctionCall&, int) { ui::FileOrganizerMenu(); }},
    {FN_FEEDBACK_MENU, [](const FunctionCall&, int) { FeedbackMenu(); }},
    {FN_REVIEW_VOCAB_MENU, [](const FunctionCall&, int) { vocab::ReviewVocabularyMenu(); }},
    {FN_AUDITORY_PROMPT_MENU, [](const FunctionCall&, int) { vocab::AuditoryPromptsMenu(); }},
    {FN_DYNAMIC_ACTIVITY_MENU, [](const FunctionCall&, int) { vocab::DynamicActivityMenu(); }},
    {FN_CLOCK_MENU, [](const FunctionCall&, int) { ui::ClockMenu(); }},
    {FN_EDIT_MENU, EditorCode},
    {FN_FIND_AND_REPLACE, EditorCode},
    {FN_OUTPUT_MENU, OutputMenuFunction},
    {FN_TRANSFER_MEMORY_MENU,
     [](const FunctionCall&, int) { ModifiedMenu(vocabfiles::MemoryTransferMenu, device::DebuggingMenu); }},
    {FN_MAINT_MENU, [](const FunctionCall&, int) { ModifiedMenu(MaintenanceMenu, device::SqpsMenu); }},

    // ---- text and editing
    {FN_EXT_CHARS, KeyboardPanel},
    {FN_QWERTY, KeyboardPanel},
    {FN_EDIT_MODE, EditorCode},
    {FN_CURSOR_UP, EditorCode},
    {FN_CURSOR_LEFT, EditorCode},
    {FN_CURSOR_RIGHT, EditorCode},
    {FN_CURSOR_DOWN, EditorCode},
    {FN_DELETE_CHARACTER, EditorCode},
    {FN_DELETE_WORD, EditorCode},
    {FN_CUT_BLOCK, EditorCode},
    {FN_COPY_BLOCK, EditorCode},
    {FN_PASTE_BLOCK, EditorCode},
    {FN_BLOCK_MARK, EditorCode},
    {FN_PAGE_UP, EditorCode},
    {FN_PAGE_DOWN, EditorCode},
    {FN_HOME, EditorCode},
    {FN_END, EditorCode},
    {FN_UNDO, EditorCode},
    {FN_CLEAR_DISPLAY, ClearDisplay},
    {FN_SHIFT, Modifier},
    {FN_CTRL, Modifier},
    {FN_CAPS_LOCK, Modifier},
    {FN_CAPS_ON, Modifier},
    {FN_CAPS_OFF, Modifier},

    // ---- sound and feedback
    {FN_SING, [](const FunctionCall& call, int) { device::PlaySongPhrase(call.args[0]); }},
    {FN_EAR_VOLUME_DOWN, [](const FunctionCall&, int) { device::EarVolumeDown(); }},
    {FN_EAR_VOLUME_UP, [](const FunctionCall&, int) { device::EarVolumeUp(); }},
    {FN_SPEAKER_VOLUME_DOWN, [](const FunctionCall&, int) { device::VolumeDown(); }},
    {FN_SPEAKER_VOLUME_UP, [](const FunctionCall&, int) { device::VolumeUp(); }},
    {FN_AUDITORY_PROMPTS_ON, [](const FunctionCall&, int) { SetSwitch(status.AudPrompts, 1); }},
    {FN_AUDITORY_PROMPTS_OFF, [](const FunctionCall&, int) { SetSwitch(status.AudPrompts, 0); }},
    {FN_AUDITORY_PROMPTS_ON_OFF, [](const FunctionCall&, int) { SetSwitch(status.AudPrompts, 2); }},
    {FN_BEEP_ON, [](const FunctionCall&, int) { SetSwitch(status.Beeps, 1); }},
    {FN_BEEP_OFF, [](const FunctionCall&, int) { SetSwitch(status.Beeps, 0); }},
    {FN_BEEP_ON_OFF, [](const FunctionCall&, int) { SetSwitch(status.Beeps, 2); }},

    // ---- output to a computer
    {FN_OUTPUT_ON, OutputSwitch},
    {FN_OUTPUT_OFF, OutputSwitch},
    {FN_OUTPUT_ON_OFF, OutputSwitch},
};

}  // namespace

void RegisterScreenKeyFunctions() { language::RegisterFunctionRows(kRows); }

}  // namespace app
