// The rows of the toolkit's key functions: its menus and screens, the editor's functions, the
// keyboard panel, the modifiers and their lamps, the output switch, the songs, the volumes and
// the feedback settings.
#include "Editor.h"
#include "SoftKeys.h"
#include "display.h"
#include "filebrws.h"
#include "frame/Settings.h"
#include "device/serial.h"
#include "function_rows.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "language/wp_displ.h"
#include "menu.h"
#include "menu_screens.h"
#include "status.h"
#include "vocabfiles/mti.h"

namespace ui {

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
    if (TestModeOn()) return;
    if (statusStrip.bShiftOnce && statusStrip.bSecondModifier) {
        statusStrip.bShiftOnce = 0;
        statusStrip.bSecondModifier = 0;
        UpdateShiftLamps();
        both();
        return;
    }
    plain();
}

void OutputMenuFunction(const FunctionCall&, int) {
    if (language::TakeCtrl()) {
        frame::IntSettingSet(status.Output, 0);
        OutputLamp();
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
    OutputLamp();
}

void ClearDisplay(const FunctionCall&, int) {
    Editor* ed = edState.crntedit;
    // With delayed output the lines the window shows go to the computer before they are
    // cleared: from the top line shown to the end of the last line shown.
    if (ed && ed == edState.workspace && status.Output && status.DelayedOutput) {
        const int from = EditorCharAtTop(ed), to = EditorLastLineStart(ed);
        if (from >= 0 && to > from && to <= ed->m_iTextLen) device::HostSendText(ed->m_pText + from, to - from);
    }
    EditorFunction(FN_CLEAR_DISPLAY);
    if (status.WpActive) language::WpClearList(1);
    language::SeqReset(1, 1, 0);
}

void Modifier(const FunctionCall& call, int) {
    switch (call.code) {
    case FN_SHIFT: statusStrip.bShiftOnce = !statusStrip.bShiftOnce; break;
    case FN_CTRL: statusStrip.bSecondModifier = !statusStrip.bSecondModifier; break;
    case FN_CAPS_LOCK:
        SetSwitch(status.CapsLock, 2);
        statusStrip.bShiftOnce = 0;
        break;
    default:
        frame::IntSettingSet(status.CapsLock, call.code == FN_CAPS_ON ? 1 : 0);
        statusStrip.bShiftOnce = 0;
        break;
    }
    UpdateShiftLamps();
}

void EditorCode(const FunctionCall& call, int) { EditorFunction(call.code); }

void KeyboardPanel(const FunctionCall&, int) { SwitchKeyboardPanel(); }

constexpr FunctionRow kRows[] = {
    // ---- menus and screens
    {FN_DICTIONARY_MENU, [](const FunctionCall&, int) { DictionaryMenu(); }},
    {FN_FILE_ORGANIZER, [](const FunctionCall&, int) { FileOrganizerMenu(); }},
    {FN_FEEDBACK_MENU, [](const FunctionCall&, int) { FeedbackMenu(); }},
    {FN_REVIEW_VOCAB_MENU, [](const FunctionCall&, int) { ReviewVocabularyMenu(); }},
    {FN_AUDITORY_PROMPT_MENU, [](const FunctionCall&, int) { AuditoryPromptsMenu(); }},
    {FN_DYNAMIC_ACTIVITY_MENU, [](const FunctionCall&, int) { DynamicActivityMenu(); }},
    {FN_CLOCK_MENU, [](const FunctionCall&, int) { ClockMenu(); }},
    {FN_EDIT_MENU, EditorCode},
    {FN_FIND_AND_REPLACE, EditorCode},
    {FN_OUTPUT_MENU, OutputMenuFunction},
    {FN_TRANSFER_MEMORY_MENU,
     [](const FunctionCall&, int) { ModifiedMenu(vocabfiles::MemoryTransferMenu, DebuggingMenu); }},
    {FN_MAINT_MENU, [](const FunctionCall&, int) { ModifiedMenu(MaintenanceMenu, SqpsMenu); }},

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
    {FN_SING, [](const FunctionCall& call, int) { PlaySongPhrase(call.args[0]); }},
    {FN_EAR_VOLUME_DOWN, [](const FunctionCall&, int) { EarVolumeDown(); }},
    {FN_EAR_VOLUME_UP, [](const FunctionCall&, int) { EarVolumeUp(); }},
    {FN_SPEAKER_VOLUME_DOWN, [](const FunctionCall&, int) { VolumeDown(); }},
    {FN_SPEAKER_VOLUME_UP, [](const FunctionCall&, int) { VolumeUp(); }},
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

void RegisterKeyFunctions() { language::RegisterFunctionRows(kRows); }

}  // namespace ui
