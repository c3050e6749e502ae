// The program-wide text entry: the spelling page as keyboard, a temporary editor in place of
// the message window's editor, and the element loop that reads until OK or Cancel.
#include "textentry.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "language/abbrev.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wp_displ.h"
#include "message_text.h"
#include "page.h"
#include "platform/trace.h"
#include "store.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace vocab {

namespace {

// "Do you want the linked page to close after you select a key?"
// The element buffer of a function inserted into the text.
constexpr int kElementBufferSize = 265;
constexpr uint32_t kStripGrey = 0xDDDDDD;

void DrawHelpText(const char* help) {
    ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
    char text[ui::BUF256 - 1];
    snprintf(text, sizeof text, "%s", help);
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 2, text, plat::Rect{6, 75, 385, 135},
                       plat::DT_LEFT | plat::DT_WORDBREAK | ui::DT_CUT);
}

// A function element typed by the user: the picker for INSERT-TOOL, the question for a page
// link; the element goes in at the caret, with the screen as it was around it.
void InsertFunction(ui::Editor* entry, const char* prompt) {
    ui::EditorHide(entry);
    uint8_t state[SCREEN_STATE_SIZE];
    SaveScreenState(state);
    // The element pressed: its argument bytes go with the function it asks for.
    language::FunctionCall call = language::ParsedCall();
    int code = call.code;
    if (code == FN_INSERT_TOOL) code = ChooseTool();
    frame::TextEntryActive = 1;
    char element[kElementBufferSize] = {};
    if (code == FN_PAGE_LINK)
        code = AskLinkedPageCloses() ? FN_SET_PAGE_TEMPORARY : FN_SET_PAGE;
    else if (code == FN_ACTIVITY_LINK)
        code = FN_SET_ACTIVITY;
    if (code > 0) {
        call.code = static_cast<uint8_t>(code);
        InsertFunctionElement(call, element, sizeof element);
    }
    RestoreScreenState(state);
    DrawEditPrompt(prompt);
    ui::EditorShow(entry);
}

// A character typed or played: CR goes in as CR LF. A blank the user typed ends a word, which
// may be an abbreviation.
void AddCharacter(ui::Editor* entry, uint8_t c) {
    ui::EditorNewUndoStep(entry);
    if (c == '\r') {
        ui::EditorAddTextN(entry, "\r\n", 2);
        return;
    }
    const char one = static_cast<char>(c);
    ui::EditorAddTextN(entry, &one, 1);
    if (c == ' ' && !language::msgParser.PlayingMessage) language::ExpandAbbreviation();
}

}  // namespace

void DrawEditPrompt(const char* prompt) {
    ui::FillRectColor(0, 0, 799, 67, kStripGrey);
    ui::Draw3DFrame(35, 2, 730, 32);
    ui::FillRectColor(47, 6, 752, 28, kStripGrey);
    char text[ui::BUF256 - 1];
    snprintf(text, sizeof text, "%s", language::IconToPictureText(prompt ? prompt : ""));
    ui::DrawTextInRect(kStripGrey, ui::BLACK, 2, text, plat::Rect{47, 6, 753, 29},
                       plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
}

int EditTextBuffer(int maxLen, char* buffer, int* outLength, const char* prompt, int allowFunctions,
                   const char* helpText, int keepMarked) {
    if (!FRAME_CHECK(buffer != nullptr && maxLen >= 0)) return 0;
    plat::trace("entry", "prompt \"%s\"", plat::trace_quoted(prompt ? prompt : "", {.latin1 = true}).c_str());
    // What the text entry changes is put back at its end.
    ui::MenuStateSave menu_state(1);
    ui::OutsideMenu outside;
    const int32_t saved_masking = frame::status.VocabMasking;
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    const int32_t saved_list_shown = language::wpDisplay.bPredListShown;
    const int32_t saved_entry_active = frame::TextEntryActive;
    frame::TextEntryActive = 1;
    language::GotoSpellPage();

    // The caller's buffer holds maxLen + 1 bytes: those are kept for Cancel, whatever the
    // text's length. A longer text is reported and edited cut to maxLen.
    const std::string original(buffer, static_cast<size_t>(maxLen) + 1);
    std::string initial(buffer, strnlen(buffer, static_cast<size_t>(maxLen) + 1));
    if (initial.size() > static_cast<size_t>(maxLen)) {
        frame::AssertFailed("iBufLen <= iMaxLen", __FILE__, __LINE__);
        initial.resize(static_cast<size_t>(maxLen));
    }

    // The message window's editor hides; word prediction shows when it is on.
    ui::Editor* const message_editor = ui::edState.crntedit;
    ui::EditorHide(message_editor);
    if (frame::status.WpActive && !language::wpDisplay.bPredListShown) language::WpSetVisible(1);
    // The prompt, then a temporary editor holding the text in place of the message window's.
    DrawEditPrompt(prompt);
    auto entry = std::make_unique<ui::Editor>(ui::EDIT_ENTRY, maxLen, initial.c_str());
    ui::edState.crntedit = entry.get();
    ui::EditorSetSelection(entry.get(), entry->m_iTextLen, entry->m_iTextLen);
    ui::EditorSetMark(entry.get());
    ui::EditorBeginUpdate();
    ResetPageReturn();
    if (helpText) DrawHelpText(helpText);

    // Elements are read until OK or Cancel; other functions are carried out.
    bool ok = false;
    for (;;) {
        language::GetNext(2);
        const uint8_t code = language::msgParser.CurrentCode;
        if (code == 0 && language::msgParser.CurrentChar == 0) break;   // the program is ending: Cancel
        if (code == FN_OK || code == FN_CANCEL) {
            ok = code == FN_OK;
            break;
        }
        switch (code) {
        case 0: AddCharacter(entry.get(), language::msgParser.CurrentChar); break;
        case FN_EXT_CHARS:
        case FN_QWERTY: ui::SwitchKeyboardPanel(); break;
        case FN_INSERT_TOOL:
        case FN_PAGE_LINK:
        case FN_ACTIVITY_LINK:
            if (!allowFunctions)
                device::Rasp();
            else
                InsertFunction(entry.get(), prompt);
            break;
        case FN_EDIT_MENU:
            ui::EditorHide(entry.get());
            language::ExecuteFunction(language::ParsedCall(), 1);
            DrawEditPrompt(prompt);
            ui::EditorShow(entry.get());
            break;
        default: language::ExecuteFunction(language::ParsedCall(), 1); break;
        }
        // What the element changed: "editor entry caret C text ..." in the trace.
        ui::EditorTraceChanges();
    }

    // With OK the text goes to the caller's buffer; the screen and settings come back.
    int length = entry->m_iTextLen;
    if (length > maxLen) {
        frame::AssertFailed("retval <= iMaxLen", __FILE__, __LINE__);
        length = maxLen;
    }
    if (ok) {
        memcpy(buffer, entry->m_pText, static_cast<size_t>(length));
        buffer[length] = 0;
    }
    ui::EditorHide(entry.get());
    if (ok && allowFunctions && !keepMarked) length = ConvertMarkedFunctions(buffer, maxLen + 1);
    if (ok && strnlen(buffer, static_cast<size_t>(maxLen) + 1) > static_cast<size_t>(maxLen)) {
        frame::AssertFailed("strlen((char *)buf) <= (unsigned)iMaxLen", __FILE__, __LINE__);
        buffer[maxLen] = 0;
        length = maxLen;
    }
    entry.reset();
    outside.Restore();
    ui::edState.crntedit = message_editor;
    frame::TextEntryActive = saved_entry_active;
    ui::EditorShow(message_editor);
    ResetPageReturn();
    language::WpClearList(1);
    language::WpSetVisible(saved_list_shown);
    pageState.TempPage = 0;
    pageState.TempReturn = 0;
    frame::IntSettingSet(frame::status.VocabMasking, saved_masking);

    // Cancel puts the caller's buffer back as it was.
    if (ok) {
        if (outLength) *outLength = length;
    } else {
        memcpy(buffer, original.data(), original.size());
    }
    ui::EditorEndUpdate();
    plat::trace("entry", "%s", ok ? "ok" : "cancel");
    return ok ? 1 : 0;
}

}  // namespace vocab
