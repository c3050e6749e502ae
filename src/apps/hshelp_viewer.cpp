// The help viewer's screens: the topic viewer of tool and menu help (menu 1017) and the
// document viewer of the on-line manual and the lesson plan with their table of contents
// (menu 1052); ShowHelp, which opens a request; the message line while HELP waits for a key.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "hshelp.h"
#include "hshelp_internal.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "speech/synth.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "vocab/store.h"
#include "vocab/textentry.h"

namespace apps {

namespace {

// Turns a help request into a file reference, opens it and runs one of two menus whose keys page,
// search and read the text aloud. ShowHelp opens and closes the file around the viewer it picks by
// Help.document; the viewer indexes the text first, because drawing and paging work from the page
// offsets this gives. The option functions share the Help record and nothing else: Help.kind says
// what is on the screen, Help.page and Help.selected say where. The text is painted by the cancel
// key's draw action, so a redraw of the menu brings the page back too. g_viewer is set just while
// a viewer's menu runs, and HelpShowTitle picks the message line by it.
constexpr int kHelpTopicMenuNumber = 1017;
constexpr int kHelpDocumentMenuNumber = 1052;
// Given both to the item in the table and to MenuKeyText when HelpContentsOption writes its text,
// so the two must stay the same.
constexpr int kHelpWideKey = 8;
// Menu 1023 moves the user's page; the page it found is made current again afterwards.
constexpr int kHelpPageMenu = 1023;

void HelpGoToManualOption(int action, int key, const ui::MenuItem* item);
void HelpFontOption(int action, int key, const ui::MenuItem* item);
void HelpFindOption(int action, int key, const ui::MenuItem* item);
void HelpFindNextOption(int action, int key, const ui::MenuItem* item);
void HelpSpeakPageOption(int action, int key, const ui::MenuItem* item);
void HelpPageUpOption(int action, int key, const ui::MenuItem* item);
void HelpPageDownOption(int action, int key, const ui::MenuItem* item);
void HelpCancelOption(int action, int key, const ui::MenuItem* item);
void HelpScopeOption(int action, int key, const ui::MenuItem* item);
void HelpContentsOption(int action, int key, const ui::MenuItem* item);
void HelpViewSelectionOption(int action, int key, const ui::MenuItem* item);
void HelpLineUpOption(int action, int key, const ui::MenuItem* item);
void HelpLineDownOption(int action, int key, const ui::MenuItem* item);
void HelpGoToPageOption(int action, int key, const ui::MenuItem* item);
void HelpDocCancelOption(int action, int key, const ui::MenuItem* item);

using ui::KeyAt;

// The keys whose text changes (font, contents) carry no text of their own: their option
// function writes it.
const ui::MenuItem kHelpTopicItems[] = {
    {HelpGoToManualOption, -1, 1, KeyAt(4, 0), kHelpWideKey, ui::PROMPT_GO_TO_MANUAL},
    {HelpFontOption, -1, 1, KeyAt(4, 2), 0},
    {HelpFindOption, -1, 1, KeyAt(4, 3), 0, ui::PROMPT_FIND},
    {HelpFindNextOption, -1, 1, KeyAt(4, 4), 0, ui::PROMPT_FIND_NEXT},
    {HelpSpeakPageOption, -1, 1, KeyAt(4, 5), 0, ui::PROMPT_SPEAK_PAGE},
    {HelpPageUpOption, -1, 1, KeyAt(4, 6), 0, ui::PROMPT_PAGE_UP},
    {HelpPageDownOption, -1, 1, KeyAt(4, 7), 0, ui::PROMPT_PAGE_DOWN},
    {HelpCancelOption, -1, 1, KeyAt(4, 8), 0, ui::PROMPT_CANCEL},
};
const ui::MenuTab kHelpTopicMenu = {kHelpTopicMenuNumber, kHelpTopicItems};

// Find, font, speech and paging use the same option functions as the topic menu. Cancel has its
// own, because its draw action paints a lower frame and must also handle the contents.
const ui::MenuItem kHelpDocumentItems[] = {
    {HelpScopeOption, ui::PROMPT_SEARCH_SCOPE, 2, KeyAt(3, 2), 0, ui::PROMPT_HEADINGS, ui::PROMPT_ALL_TEXT},
    {HelpFindOption, -1, 1, KeyAt(4, 3), 0, ui::PROMPT_FIND},
    {HelpFindNextOption, -1, 1, KeyAt(4, 4), 0, ui::PROMPT_FIND_NEXT},
    {HelpContentsOption, -1, 1, KeyAt(4, 0), kHelpWideKey},
    {HelpPageDownOption, -1, 1, KeyAt(4, 7), 0, ui::PROMPT_PAGE_DOWN},
    {HelpViewSelectionOption, -1, 1, KeyAt(3, 7), 0, ui::PROMPT_VIEW_SELECTION},
    {HelpSpeakPageOption, -1, 1, KeyAt(4, 5), 0, ui::PROMPT_SPEAK_PAGE},
    {HelpFontOption, -1, 1, KeyAt(4, 2), 0},
    {HelpLineUpOption, -1, 1, KeyAt(3, 5), 0, ui::PROMPT_LINE_UP},
    {HelpLineDownOption, -1, 1, KeyAt(3, 6), 0, ui::PROMPT_LINE_DOWN},
    {HelpPageUpOption, -1, 1, KeyAt(4, 6), 0, ui::PROMPT_PAGE_UP},
    {HelpGoToPageOption, -1, 1, KeyAt(3, 8), 0, ui::PROMPT_GO_TO_PAGE},
    {HelpDocCancelOption, -1, 1, KeyAt(4, 8), 0, ui::PROMPT_CANCEL},
};
const ui::MenuTab kHelpDocumentMenu = {kHelpDocumentMenuNumber, kHelpDocumentItems};

// Which viewer runs: 0 none, 1 the topic viewer, 2 the document viewer.
int g_viewer = 0;
// The message line the viewer found, put back when it ends.
char g_saved_message[ui::MAX_MENU_MSG + 1] = {};
// Set while the question for the key to explain keeps the message window aside: outside a
// menu the window covers the message line the question is drawn on.
bool g_editor_aside = false;

// The message window steps aside or comes back with its prediction strip, which takes the
// strip's place below it back to white: what the page shows there is drawn again.
using vocab::RedrawTitleStrip;

// Help.kind holds the document and the view in one letter: 'D' is the manual's text and 'C' its
// contents, 'L' the lesson plan's text and 'P' its contents. Switching views means changing the
// letter within its pair; 'T' and 'M' topics have no contents view.
bool ShowingContents() { return Help.kind == 'C' || Help.kind == 'P'; }

void ClearMatches() {
    Help.match = {};
    Help.prev_match = {};
}

// Indexes the topic under a progress panel.
int IndexTopic(int with_contents, bool font_change) {
    ui::ProgressBox panel(ui::PromptText(font_change ? ui::PROMPT_PLEASE_WAIT : ui::PROMPT_HELP_ON_THE_WAY), 0,
                          ui::ProgressBox::MODE_MESSAGE);
    const int result = HelpIndexTopic(with_contents);
    panel.Close();
    return result;
}

// Draws an item again and, for the keys whose text changes, their text.
void RedrawKey(ui::OptionFn fn) {
    // Both menus share option functions, so the key is looked up in the menu that runs now; a
    // function without a key there is left alone.
    const int i = ui::MenuFindOption(fn);
    const ui::MenuTab* table = ui::MenuCurrentTable();
    if (i < 0 || !table) return;
    ui::MenuDrawItem(i);
    // Calls the option function with the draw action by hand, with no item. That works because
    // neither of these two functions looks at its item argument.
    if (fn == HelpFontOption || fn == HelpContentsOption) fn(ui::MENU_DRAW, table->menu_ptr[i].key, nullptr);
}

// The contents keys grey: the text shows.
void HelpLeaveContents() {
    // Grey keys alone are not relied on: contents_nav stops the line keys and selection_valid
    // stops View Selection, each with a buzz.
    for (ui::OptionFn fn : {HelpViewSelectionOption, HelpLineUpOption, HelpLineDownOption}) ui::GreyMenuItem(fn);
    Help.contents_nav = 0;
    Help.selection_valid = 0;
}

bool UsableEntry(int e) {
    // The range is tested first, so the array is not read outside its entries. An entry with
    // number 0 or offset 0 has no text to go to, and the highlight steps over it.
    return e >= 0 && e < Help.contents_count && HelpContents[e].number != 0 && HelpContents[e].offset != 0;
}

// Moves the highlight from row from (-1: above the page) one way to the first usable entry
// of the contents page shown; false (nothing changed) when there is none.
bool MoveHighlight(int from, int step) {
    // The page is worked out from Help.selected, so callers that turn the page must set it before
    // they call. A page holds HelpLinesPerPage() + 1 entries: with 9 from that call and a first
    // entry of 20, entries 20 to 29 are searched, fewer at the end of the list.
    const int first = HelpContentsPageStart(Help.selected);
    const int last = std::min(first + HelpLinesPerPage() + 1, Help.contents_count) - 1;
    // With from -1 and step 1 the search begins at the first row itself; with from 3 and step -1
    // it begins at row 2.
    for (int e = first + from + step; e >= first && e <= last; e += step) {
        if (!UsableEntry(e)) continue;
        // Inverting a row twice restores it, so the old row is inverted back only if it is the
        // highlighted one. After a fresh drawing of the contents, callers set highlight_row to -1,
        // as no row is inverted then.
        if (from >= 0 && from == Help.highlight_row) HelpInvertContentsRow(Help.highlight_row);
        Help.prev_highlight_row = Help.highlight_row;
        Help.highlight_row = e - first;
        Help.selected = e;
        HelpInvertContentsRow(Help.highlight_row);
        RedrawKey(HelpViewSelectionOption);
        Help.selection_valid = 1;
        return true;
    }
    return false;
}

void ShowText(int page) {
    // Changes to the text letter of the same document: 'P' becomes 'L' and 'C' becomes 'D', and
    // other kinds stay. HelpContentsOption redraws its key and the title afterwards, and both read
    // the new kind.
    Help.kind = Help.kind == 'P' ? 'L' : Help.kind == 'C' ? 'D' : Help.kind;
    if (HelpDrawPage(HelpPages[page]) < 0) ui::MenuEnd();
}

// ---------------------------------------------------------------- option functions

void HelpGoToManualOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Only a mark: HelpTopicViewer opens the manual once this menu has ended, so that the two
    // viewers do not run inside each other.
    Help.open_manual = 1;
    ui::MenuEnd();
}

void HelpFontOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        // The offset where the page begins is kept, not its number, because indexing in the other
        // font can break the pages at other places. It must be read before IndexTopic replaces the
        // index.
        const int32_t first = HelpPages[Help.page];
        Help.font ^= 1;
        if (IndexTopic(Help.document, true) < 0) {
            ui::MenuEnd();
            return;
        }
        if (ShowingContents()) {
            HelpDrawContents();
            // The contents were drawn afresh without a highlight, so the first usable entry of the
            // page gets it. A page without one makes View Selection buzz.
            Help.highlight_row = -1;
            if (!MoveHighlight(-1, 1)) Help.selection_valid = 0;
        } else if (HelpDrawPage(first) < 0) {
            ui::MenuEnd();
            return;
        }
        RedrawKey(HelpFontOption);
        return;
    }
    if (action == ui::MENU_DRAW)
        ui::MenuKeyText(key, 0, ui::PromptText(Help.font ? ui::PROMPT_SMALL_FONT : ui::PROMPT_LARGE_FONT), 0, 0, 0);
}

// Asks for the find text: 1 when a text was entered.
int HelpAskFindText() {
    char text[HELP_FIND_SIZE + 1];
    // The entry starts from the last find text and works on a copy, so a cancelled or empty entry
    // leaves Help.find as it was.
    snprintf(text, sizeof text, "%s", Help.find);
    int length = 0;
    const int ok = vocab::EditTextBuffer(HELP_FIND_SIZE, text, &length, ui::PromptText(ui::PROMPT_ENTER_FIND_TEXT), 0,
                                         nullptr, 0);
    // Done before the answer is looked at, since the screen has to come back after a cancelled
    // entry as well.
    ui::MenuRedraw();
    HelpShowTitle(0);
    if (!ok || length <= 0) return 0;
    // The buffer has one place more than HELP_FIND_SIZE, so the end mark fits even after a text of
    // full length.
    text[std::min(length, HELP_FIND_SIZE)] = 0;
    snprintf(Help.find, sizeof Help.find, "%s", text);
    return 1;
}

void HelpFindOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Cleared before the question, so even a cancelled entry forgets the last match.
    ClearMatches();
    if (HelpAskFindText()) HelpFind();
}

void HelpFindNextOption(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // Without a find text there is nothing to repeat, and the key acts as Find and asks for one.
    if (!Help.find[0]) {
        HelpFindOption(action, key, item);
        return;
    }
    Help.prev_match = Help.match;
    HelpFind();
}

void HelpSpeakPageOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Pressed again while a page is read, it starts over: the reading before stops, so the
    // new one does not wait behind it (a page of the manual takes more than a minute).
    speech::SpeechStop();
    if (ShowingContents())
        HelpSpeakPage(Help.selected, 1);
    else
        HelpSpeakPage(Help.page, 0);
}

void TurnPage(int step) {
    if (ShowingContents()) {
        const int per_page = HelpLinesPerPage() + 1;
        // Moves by whole contents pages. With 10 entries a page and 25 in all, the starts are 0,
        // 10 and 20; a further step gives 30, or -10 going back from 0, and both buzz with nothing
        // changed.
        const int first = HelpContentsPageStart(Help.selected) + step * per_page;
        if (first < 0 || first >= Help.contents_count) {
            device::Rasp();
            return;
        }
        // Set before the drawing and the highlight search, as MoveHighlight finds its page through
        // Help.selected.
        Help.selected = first;
        HelpDrawContents();
        Help.highlight_row = -1;
        if (!MoveHighlight(-1, 1)) Help.selection_valid = 0;
        return;
    }
    // In the text view the speech stops and the matches go even when there is no further page and
    // the key only buzzes.
    speech::SpeechStop();
    ClearMatches();
    const int page = Help.page + step;
    // With no pages last_page is -1, so each step is refused here and HelpPages is not read.
    if (page < 0 || page > Help.last_page) {
        device::Rasp();
        return;
    }
    if (HelpDrawPage(HelpPages[page]) < 0) ui::MenuEnd();
}

void HelpPageUpOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) TurnPage(-1);
}

void HelpPageDownOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) TurnPage(1);
}

void CancelPress() {
    speech::SpeechStop();
    // The find text outlasts a request unless it is cleared here, as ResetRequest does not touch
    // it.
    Help.find[0] = 0;
    ui::MenuEnd();
}

void HelpCancelOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        CancelPress();
        return;
    }
    if (action != ui::MENU_DRAW) return;
    HelpShowTitle(0);
    ui::Draw3DFrame(5, 146, 790, 360);
    // HelpPages is null when nothing was indexed, which happens when the audit shows the keys
    // without a help file; offset 0 is passed then. A page that cannot be drawn ends the viewer.
    if (HelpDrawPage(HelpPages ? HelpPages[Help.page] : 0) < 0) ui::MenuEnd();
}

void HelpDocCancelOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        CancelPress();
        return;
    }
    if (action != ui::MENU_DRAW) return;
    HelpShowTitle(0);
    // The frame is 90 lower than the topic viewer's 360, because this menu also has keys at
    // KeyAt(3, ...) above the bottom ones.
    ui::Draw3DFrame(5, 146, 790, 270);
    if (!ShowingContents()) {
        if (HelpDrawPage(HelpPages ? HelpPages[Help.page] : 0) < 0) {
            ui::MenuEnd();
            return;
        }
        // Needed after each full redraw in the text view, since the menu has just drawn the
        // contents keys as usable ones.
        HelpLeaveContents();
        return;
    }
    HelpDrawContents();
    // Drawing the contents leaves the rows plain, so the highlight is put back; -1 means no row
    // has it.
    if (Help.highlight_row >= 0) HelpInvertContentsRow(Help.highlight_row);
}

void HelpScopeOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DECREASE) Help.scope = 0;
    if (action == ui::MENU_INCREASE) Help.scope = 1;
    // Runs for each action, the draw included, so the value on the key follows Help.scope: 0
    // searches the headings, 1 all the text.
    ui::MenuShowValue(key, ui::PromptText(Help.scope ? ui::PROMPT_ALL_TEXT : ui::PROMPT_HEADINGS));
}

void HelpContentsOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        int text = ui::PROMPT_TABLE_OF_CONTENTS;
        if (Help.kind == 'C') text = ui::PROMPT_RETURN_TO_MANUAL;
        if (Help.kind == 'P') text = ui::PROMPT_RETURN_TO_LESSON_PLAN;
        ui::MenuKeyText(key, kHelpWideKey, ui::PromptText(text), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ClearMatches();
    if (!ShowingContents()) {
        // The kind changes before the drawing, so a failure has to change it back, or the keys
        // would act on contents that are not shown.
        Help.kind = Help.kind == 'L' ? 'P' : 'C';
        if (!HelpDrawContents()) {
            // No contents: back to the text with the buzz.
            Help.kind = Help.kind == 'P' ? 'L' : 'D';
            device::Rasp();
            return;
        }
        // Help.selected survives the visit to the text, so the contents open again at the same
        // entry: entry 23 on a page that starts at 20 is row 3.
        Help.highlight_row = Help.selected - HelpContentsPageStart(Help.selected);
        if (Help.highlight_row < 0) Help.highlight_row = 2;
        HelpInvertContentsRow(Help.highlight_row);
        for (ui::OptionFn fn : {HelpViewSelectionOption, HelpLineUpOption, HelpLineDownOption}) RedrawKey(fn);
        Help.contents_nav = 1;
        // Set without a look at the entry; HelpViewSelectionOption tests it with UsableEntry
        // before it goes there.
        Help.selection_valid = 1;
    } else {
        ShowText(Help.page);
        HelpLeaveContents();
    }
    RedrawKey(HelpContentsOption);
    HelpShowTitle(0);
}

void HelpViewSelectionOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Both tests are needed: the flag is off outside the contents, and the entry itself may still
    // be one without text.
    if (!Help.selection_valid || !UsableEntry(Help.selected)) {
        device::Rasp();
        return;
    }
    Help.kind = Help.kind == 'P' ? 'L' : 'D';
    if (HelpDrawPage(HelpContents[Help.selected].offset) < 0) {
        ui::MenuEnd();
        return;
    }
    // Comes after the change of kind, so that the key offers the table of contents again instead
    // of the return to the text.
    RedrawKey(HelpContentsOption);
    HelpLeaveContents();
    HelpShowTitle(0);
}

void LineStep(int step) {
    // The highlight stays within the contents page shown: past its first or last usable row the
    // key buzzes, and turning the page is left to the page keys.
    if (!Help.contents_nav || !MoveHighlight(Help.highlight_row, step)) device::Rasp();
}

void HelpLineUpOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) LineStep(-1);
}

void HelpLineDownOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) LineStep(1);
}

void HelpGoToPageOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char text[4];
    for (;;) {
        text[0] = 0;
        int length = 0;
        const int ok =
            vocab::EditTextBuffer(3, text, &length, ui::PromptText(ui::PROMPT_ENTER_PAGE_NUMBER), 0, nullptr, 0);
        // Cancelling or entering nothing leaves the loop with the view unchanged. Anything but
        // digits asks again with an empty field.
        if (!ok || length <= 0) {
            ui::MenuRedraw();
            return;
        }
        text[std::min(length, 3)] = 0;
        bool digits = true;
        for (const char* p = text; *p; ++p) digits = digits && isdigit(static_cast<unsigned char>(*p));
        if (digits) break;
    }
    const int number = atoi(text);
    // Users count pages from 1, the index from 0, and a number too high goes to the last page:
    // with last_page 7, "3" gives 2 and "12" gives 7. The inner max turns the -1 of an empty index
    // into 0.
    if (number >= 1) Help.goto_page = std::min(number - 1, std::max(Help.last_page, 0));
    Help.kind = Help.kind == 'P' ? 'L' : Help.kind == 'C' ? 'D' : Help.kind;
    ClearMatches();
    // No page is drawn here: the redraw below runs the cancel key's draw action, which reads
    // Help.page and Help.kind, so both must be set by then.
    Help.page = Help.goto_page;
    // The menu drawn again shows the page, the contents keys grey and the contents key's text.
    ui::MenuRedraw();
}

// ---------------------------------------------------------------- the viewers

void SaveMessage() { snprintf(g_saved_message, sizeof g_saved_message, "%s", ui::MenuGetMessageBuffer()); }

void ResetRequest() {
    HelpAllocBuffers(0);
    Help.page = 0;
    Help.font = 0;
    Help.open_manual = 0;
    Help.contents_nav = 0;
    Help.selection_valid = 0;
    Help.goto_page = 0;
    // Help.scope is not reset: the topic viewer sets it to 1 because its menu has no scope key,
    // while the document viewer goes on with the last choice.
    ClearMatches();
}

void HelpTopicViewer() {
    const bool was_running = ui::MenuActive();
    // Help can be asked for while another menu runs. Its table and item count are kept here,
    // because MenuRun makes the help menu the current one, and are put back at the end.
    const ui::MenuTab* previous = was_running ? ui::MenuCurrentTable() : nullptr;
    const int previous_count = was_running ? ui::MenuItemCount() : 0;
    SaveMessage();
    ResetRequest();
    Help.scope = 1;
    if (IndexTopic(0, false) == 0) {
        g_viewer = 1;
        ui::MenuRun(&kHelpTopicMenu, ui::MenuCount(kHelpTopicItems), 0, was_running ? 0 : 1, 1, 0);
        g_viewer = 0;
    }
    if (Help.open_manual) {
        // The mark is cleared before the call, which is a second, nested request. ShowHelp closes
        // the topic's file and opens the manual; it cleared bToolHelpMode on the way to this
        // topic, and with that flag set it would open the help on the manual's key instead.
        Help.open_manual = 0;
        ShowHelp(FN_ONLINE_MANUAL, 0, 0);
    }
    if (previous) {
        ui::MenuSetCurrent(previous, previous_count);
        ui::MenuRedraw();
    }
    // g_viewer is 0 again by now, so this call puts back the saved message rather than a viewer's
    // title.
    HelpShowTitle(0);
}

void HelpDocumentViewer() {
    const bool was_running = ui::MenuActive();
    SaveMessage();
    ResetRequest();
    if (IndexTopic(1, false) != 0) return;
    // Entry and row must agree: entry 2 is row 2 of a contents page that starts at 0. The viewer
    // itself opens on the text, and these count once the contents are shown.
    Help.selected = 2;
    Help.highlight_row = Help.prev_highlight_row = 2;
    g_viewer = 2;
    ui::MenuRun(&kHelpDocumentMenu, ui::MenuCount(kHelpDocumentItems), 0, was_running ? 0 : 1, 1, 0);
    g_viewer = 0;
    HelpShowTitle(0);
}

// The screen audit opens both viewers on the card's help files; a card without them still
// shows each viewer's keys (on no page, which ends it).
void AuditViewer(int help_type, char kind, const char* ref) {
    // Opened only to learn whether the file is there, and closed at once, as ShowHelp opens it
    // itself.
    const bool present = HelpOpen(kind, ref);
    HelpClose();
    if (present) {
        ShowHelp(help_type, 0, 0);
        return;
    }
    SaveMessage();
    ResetRequest();
    Help.kind = kind;
    Help.document = kind == 'D';
    // Stands for no pages, so the page keys buzz instead of reading an index that was not built.
    Help.last_page = -1;
    g_viewer = Help.document ? 2 : 1;
    if (Help.document)
        ui::MenuRun(&kHelpDocumentMenu, ui::MenuCount(kHelpDocumentItems), 0, 1, 1, 0);
    else
        ui::MenuRun(&kHelpTopicMenu, ui::MenuCount(kHelpTopicItems), 0, 1, 1, 0);
    g_viewer = 0;
    HelpShowTitle(0);
}
void AuditTopicViewer() { AuditViewer(FN_HELP, 'T', "{T022"); }
void AuditDocumentViewer() { AuditViewer(FN_ONLINE_MANUAL, 'D', "{Document"); }
TOLVERN_MENU_AUDIT(kHelpTopicMenu, "", AuditTopicViewer);
TOLVERN_MENU_AUDIT(kHelpDocumentMenu, "", AuditDocumentViewer);

}  // namespace

void HelpShowTitle(int ask) {
    char text[ui::MAX_MENU_MSG + 1];
    // A running viewer comes first, so ask counts only outside both viewers. The menu must be
    // active as well, since the title goes on its message line.
    if (g_viewer == 2 && ui::MenuActive()) {
        switch (Help.kind) {
            case 'P':
                snprintf(text, sizeof text, "%s %s", ui::PromptText(ui::PROMPT_LESSON_PLAN),
                         ui::PromptText(ui::PROMPT_TABLE_OF_CONTENTS));
                break;
            case 'L': snprintf(text, sizeof text, "%s", ui::PromptText(ui::PROMPT_LESSON_PLAN)); break;
            case 'C':
                snprintf(text, sizeof text, "%s %s", ui::PromptText(ui::PROMPT_ON_LINE_MANUAL),
                         ui::PromptText(ui::PROMPT_TABLE_OF_CONTENTS));
                break;
            default: snprintf(text, sizeof text, "%s", ui::PromptText(ui::PROMPT_ON_LINE_MANUAL)); break;
        }
        ui::MenuSetMessageText(text);
    } else if (g_viewer == 1 && ui::MenuActive()) {
        ui::MenuSetMessage(ui::PROMPT_TOOL_AND_MENU_HELP, 0);
    } else if (ask) {
        SaveMessage();
        // Hidden only when visible and not already aside, so the other branch brings back just a
        // window that was taken away here.
        if (!g_editor_aside && ui::EditorIsVisible()) {
            ui::EditorHide();
            g_editor_aside = true;
            RedrawTitleStrip();
        }
        ui::MenuSetMessage(ui::PROMPT_SELECT_KEY_FOR_HELP, ui::PROMPT_SELECT_HELP_AGAIN);
        plat::trace("help", "ask 1");
    } else {
        ui::MenuSetMessageText(g_saved_message);
        if (g_editor_aside) {
            g_editor_aside = false;
            ui::EditorShow();
            RedrawTitleStrip();
        }
        plat::trace("help", "ask 0");
    }
}

void ShowHelp(int help_type, int topic, int sub) {
    HelpClose();
    char kind = 0;
    char ref[HELP_REF_SIZE] = {};
    // In tool help mode the manual and lesson plan keys are explained like any other tool, so they
    // fall through to the 'T' reference. The mode holds for one request and is cleared there.
    if (!vocab::storeFlags.bToolHelpMode && (help_type == FN_ONLINE_MANUAL || help_type == FN_LESSON_PLAN)) {
        kind = help_type == FN_ONLINE_MANUAL ? 'D' : 'L';
        snprintf(ref, sizeof ref, "%c%s", '{', kind == 'D' ? "Document" : "Lesson");
    } else {
        vocab::storeFlags.bToolHelpMode = 0;
        if (topic) {
            kind = 'M';
            if (help_type == 0) HelpShowTitle(1);
            // Topic 1023 gives "{M1023", and with sub 4 "{M1023:4". Without a topic, the function
            // number is padded to three digits: 22 gives "{T022".
            if (sub)
                snprintf(ref, sizeof ref, "%c%c%d:%d", '{', 'M', topic, sub);
            else
                snprintf(ref, sizeof ref, "%c%c%d", '{', 'M', topic);
        } else if (help_type == 0) {
            frame::ErrorReport("help_type", __FILE__, "No HELP");
            Help.kind = 0;
            Help.ref[0] = 0;
            return;
        } else {
            kind = 'T';
            snprintf(ref, sizeof ref, "%c%c%03d", '{', 'T', help_type);
        }
    }
    if (!HelpOpen(kind, ref)) {
        plat::trace("help", "open %c \"%s\" no file", kind, plat::trace_quoted(ref, {.latin1 = true}).c_str());
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_HELP_AVAILABLE);
        return;
    }
    // Read before the viewer runs. For other topics it is 0, and the page is then left alone at
    // the end.
    const int remembered = topic == kHelpPageMenu ? frame::status.CrntPage : 0;
    if (Help.document)
        HelpDocumentViewer();
    else
        HelpTopicViewer();
    if (remembered > 0) vocab::GoToPage(remembered, 0);
    HelpClose();
}

}  // namespace apps
