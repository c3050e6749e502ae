// The Zirerururi Divevav menu (divevav_menu.h): two panels of the sequence lists, unmasked on
// the left and masked on the right, the keys between and below them, the touch hook that
// selects and scrolls, find by prefix, spelled words to move, and the advanced options.
#include "divevav_menu.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "VocMask.h"
#include "divevav_pending.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "language/function.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "ravu.h"
#include "seqlists.h"
#include "wordlists.h"
#include "ui/ListBox.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/page.h"
#include "vocab/seqkeys.h"
#include "vocab/textentry.h"

namespace vocabfiles {

namespace {

using ui::MenuItem;

// The two page sizes fill nearly the same height: 19 word rows at a pitch of 18 take 342 pixels,
// 11 icon rows at a pitch of 32 take 352. A change here must go with DivevavRowPitch, or the rows
// run out of the panel.
constexpr int kDvWordsRows = 19, kDvIconRows = 11;
constexpr int kDvFontHeight = 17;
constexpr int kDvTextFont = 2;
constexpr int kDvGap = 88;                       // the width between the panels
// 88 / 2 + 400 gives 444, the right edge of the strip between the panels; ListPenHandler turns
// down touches from 357 to 443 itself.
constexpr int kDvSideSplit = kDvGap / 2 + 400;   // touches at or left of it belong to the left
constexpr int kDvTrackWidth = 19, kDvThumbWidth = 18, kDvThumbHeight = 20;
constexpr uint32_t kDvSpellKeyColour = 0x80FFFFC8;
constexpr int kDvFindMax = 32;
constexpr int kDvSpellMax = 1024;

// The screen state from the start of the menu to its end.
struct DivevavScreenState {
    int onOff = 0;           // the on/off choice, taken over when the menu ends
    int goToOnTheFly = 0;    // leave for the masking-on-the-fly screen
    int sortChoice = 0;      // 0 words, 1 first icons, 2 last icons
    bool onTheFly = false;   // the variant opened from the masking-on-the-fly screen
    bool hookInstalled = false;
    // The touch hook that was in place before the lists took over; it is valid while hookInstalled
    // is set, and DvRemoveHook puts it back.
    ui::MenuPointerHook savedHook = nullptr;
    // The text of the find key. It is emptied after a hit and kept after a miss; the extra byte
    // holds the terminator.
    char findText[kDvFindMax + 1] = {};
};
DivevavScreenState g_dv;

// One side of the screen: its list and rows.
struct DvSide {
    // The pointers lead into SeqLists, so a DvSide is a view and not a copy: writing through it
    // moves the real selection or scroll position even when the DvSide is const, and a count read
    // after a re-sort is the new one.
    bool left;
    SeqRecord** entries;
    int32_t* count;
    int32_t* selected;
    int32_t* first;
};

DvSide DvSideOf(bool left) {
    SequenceLists& s = SeqLists;
    if (left) return {true, s.unmasked, &s.unmaskedCount, &s.unmaskedSelected, &s.unmaskedFirst};
    return {false, s.masked, &s.maskedCount, &s.maskedSelected, &s.maskedFirst};
}

DvSide DvFocusSide() { return DvSideOf(SeqLists.focusUnmasked != 0); }

int DvPanelX(bool left) { return left ? DV_LEFT_PANEL_X : DV_RIGHT_PANEL_X; }
int DvTextLeft(bool left) { return left ? 9 : 448; }
int DvTextRight(bool left) { return left ? 353 : 792; }
// The track covers 333 to 351 on the left, inside the text area that ends at 353. DvDrawRow
// therefore shortens its rows when there is a bar.
int DvTrackX(bool left) { return left ? 333 : 772; }

// Sets the order flags but does not sort; the callers follow it with ResortKeepSelection. An icon
// order also switches the icons on, since words alone would not show what the list is sorted by.
void DvOrderFromChoice(int choice) {
    SeqSetOrder(choice == 0 ? SEQ_ORDER_WORD : choice == 1 ? SEQ_ORDER_FIRST_ICON : SEQ_ORDER_LAST_ICON);
    if (choice != 0) SeqLists.wordsOnly = 0;
}

// The inverse of DvOrderFromChoice. The word order is tested first, so lastIconOrder counts only
// when the list is not sorted by word.
int DvChoiceFromOrder() {
    if (SeqLists.sortByWord) return 0;
    return SeqLists.lastIconOrder ? 2 : 1;
}

// ---------------------------------------------------------------- the menu's items

void DvUnmaskOption(int action, int, const MenuItem*);
void DvMaskOption(int action, int, const MenuItem*);
void DvUnmaskAllOption(int action, int, const MenuItem*);
void DvMaskAllOption(int action, int, const MenuItem*);
void DvPageUpOption(int action, int, const MenuItem*);
void DvPageDownOption(int action, int, const MenuItem*);
void DvSaveSetOption(int action, int, const MenuItem*);
void DvIncludeAllOption(int action, int, const MenuItem*);
void DvAdvancedOption(int action, int, const MenuItem*);
void DvSortNextOption(int action, int, const MenuItem*);
void DvFindOption(int action, int, const MenuItem*);
void DvSpellOption(int action, int, const MenuItem*);
void DvOkOption(int action, int, const MenuItem*);
void DvGoToOption(int action, int, const MenuItem*);

// Both variants use the same cells and mostly the same handlers. Code that needs an item looks it
// up by its handler with MenuFindOption, so it works in either table and does not depend on
// positions.
const MenuItem kDivevavItems[] = {
    ui::KeyItem(DvUnmaskOption, ui::PROMPT_UNMASK_ARROW, ui::KeyAt(0, 4)),
    ui::KeyItem(DvMaskOption, ui::PROMPT_MASK_ARROW, ui::KeyAt(1, 4)),
    ui::KeyItem(DvUnmaskAllOption, ui::PROMPT_UNMASK_ALL, ui::KeyAt(2, 4)),
    ui::KeyItem(DvMaskAllOption, ui::PROMPT_MASK_ALL, ui::KeyAt(3, 4)),
    ui::KeyItem(DvPageUpOption, ui::PROMPT_ARROW_UP, ui::KeyAt(4, 0)),
    ui::KeyItem(DvPageDownOption, ui::PROMPT_ARROW_DOWN, ui::KeyAt(4, 1)),
    ui::KeyItem(DvSaveSetOption, ui::PROMPT_SAVE_AS_SEQUENCE_SET, ui::KeyAt(4, 3)),
    ui::KeyItem(DvIncludeAllOption, ui::PROMPT_INCLUDE_ALL_PHRASES, ui::KeyAt(4, 4)),
    ui::KeyItem(DvAdvancedOption, ui::PROMPT_ADVANCED_OPTIONS, ui::KeyAt(4, 2)),
    ui::KeyItem(DvFindOption, ui::PROMPT_FIND_UNMASKED_WORD, ui::KeyAt(4, 5)),
    MenuItem{DvSpellOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_SPELL_TO_MASK, 0, 0, 0, kDvSpellKeyColour},
    ui::KeyItem(DvOkOption, ui::PROMPT_OK, ui::KeyAt(4, 8)),
    // Drawn last: its drawing sets up the lists over the cleared grid.
    ui::KeyItem(DvGoToOption, ui::PROMPT_GO_TO_MASKING_ON_THE_FLY, ui::KeyAt(4, 7)),
};
const ui::MenuTab kDivevavMenu = {0, kDivevavItems};

// The variant of the masking-on-the-fly screen: "Sort List by..." in place of the advanced
// options, and the way back to that screen.
const MenuItem kDivevavOnTheFlyItems[] = {
    ui::KeyItem(DvUnmaskOption, ui::PROMPT_UNMASK_ARROW, ui::KeyAt(0, 4)),
    ui::KeyItem(DvMaskOption, ui::PROMPT_MASK_ARROW, ui::KeyAt(1, 4)),
    ui::KeyItem(DvUnmaskAllOption, ui::PROMPT_UNMASK_ALL, ui::KeyAt(2, 4)),
    ui::KeyItem(DvMaskAllOption, ui::PROMPT_MASK_ALL, ui::KeyAt(3, 4)),
    ui::KeyItem(DvPageUpOption, ui::PROMPT_ARROW_UP, ui::KeyAt(4, 0)),
    ui::KeyItem(DvPageDownOption, ui::PROMPT_ARROW_DOWN, ui::KeyAt(4, 1)),
    ui::KeyItem(DvSaveSetOption, ui::PROMPT_SAVE_AS_SEQUENCE_SET, ui::KeyAt(4, 3)),
    ui::KeyItem(DvIncludeAllOption, ui::PROMPT_INCLUDE_ALL_PHRASES, ui::KeyAt(4, 4)),
    // Its text names the next order; the option draws it.
    ui::KeyItem(DvSortNextOption, -1, ui::KeyAt(4, 2)),
    ui::KeyItem(DvFindOption, ui::PROMPT_FIND_UNMASKED_WORD, ui::KeyAt(4, 5)),
    MenuItem{DvSpellOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_SPELL_TO_MASK, 0, 0, 0, kDvSpellKeyColour},
    ui::KeyItem(DvOkOption, ui::PROMPT_OK, ui::KeyAt(4, 8)),
    ui::KeyItem(DvGoToOption, ui::PROMPT_RETURN_TO_MASKING_ON_THE_FLY, ui::KeyAt(4, 7)),
};
const ui::MenuTab kDivevavOnTheFlyMenu = {0, kDivevavOnTheFlyItems};

// ---------------------------------------------------------------- drawing

void DvKeyText(ui::OptionFn fn, const char* text, uint32_t colour) {
    // The item is looked up in the menu now running, so the key and its type come from the right
    // variant. When the handler has no item there, or no table is current, nothing is drawn.
    const int i = ui::MenuFindOption(fn);
    if (i < 0) return;
    const MenuItem* items = ui::MenuCurrentTable() ? ui::MenuCurrentTable()->menu_ptr : nullptr;
    if (!items) return;
    // The key is drawn afresh before its text, so that the new label does not land on top of the
    // old one.
    ui::MenuDrawItem(i);
    ui::MenuKeyText(items[i].key, items[i].keytype, text, 1, colour, 0);
}

// The find and spell keys name the list with the focus.
void DvDrawFocusKeys() {
    const bool unmasked = SeqLists.focusUnmasked != 0;
    DvKeyText(DvFindOption, ui::TXT[unmasked ? ui::PROMPT_FIND_UNMASKED_WORD : ui::PROMPT_FIND_MASKED_WORD],
              ui::WHITE | ui::COLOR_FILL);
    DvKeyText(DvSpellOption, ui::TXT[unmasked ? ui::PROMPT_SPELL_TO_MASK : ui::PROMPT_SPELL_TO_UNMASK],
              kDvSpellKeyColour);
}

void DvDrawTitles() {
    const int order = DvChoiceFromOrder();
    // The row is the sort choice (0 words, 1 first icons, 2 last icons) and the column the side, 0
    // for unmasked.
    static const int kTitles[3][2] = {
        {ui::PROMPT_UNMASKED_WORDS_WORD_ORDER, ui::PROMPT_MASKED_WORDS_WORD_ORDER},
        {ui::PROMPT_UNMASKED_WORDS_FIRST_ICON_ORDER, ui::PROMPT_MASKED_WORDS_FIRST_ICON_ORDER},
        {ui::PROMPT_UNMASKED_WORDS_LAST_ICON_ORDER, ui::PROMPT_MASKED_WORDS_LAST_ICON_ORDER},
    };
    ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, kDvTextFont, ui::TXT[kTitles[order][0]], plat::Rect{10, 510, 356, 510 + 15},
                       plat::DT_LEFT | plat::DT_SINGLELINE | ui::DT_CUT);
    ui::DrawTextInRect(ui::GRID_COLOR, ui::BLACK, kDvTextFont, ui::TXT[kTitles[order][1]], plat::Rect{451, 510, 795, 510 + 15},
                       plat::DT_LEFT | plat::DT_SINGLELINE | ui::DT_CUT);
}

void DvDrawScrollBar(const DvSide& side, int page) {
    // A negative thumb position means that the list fits on one page, and then neither track nor
    // thumb is drawn.
    const int thumb = DivevavThumbTop(*side.count, std::max(*side.first, 0), page);
    if (thumb < 0) return;
    const int x = DvTrackX(side.left);
    ui::DrawScrollTrack(x, DV_TRACK_TOP, kDvTrackWidth, DV_TRACK_HEIGHT);
    ui::DrawScrollThumb(x + 1, thumb, kDvThumbWidth, kDvThumbHeight);
}

// The row of a visible entry, highlighted when it is the selection.
void DvDrawRow(const DvSide& side, int index, uint32_t panelColour) {
    const int page = DivevavPageRows();
    const int first = std::max(*side.first, 0);
    // An index off the visible page or past the end is ignored, so a caller need not check it
    // first.
    if (index < first || index >= first + page || index >= *side.count) return;
    // With words only, the entry 5 rows below the first one starts 5 * 18 = 90 pixels under
    // DV_FIRST_ROW_TOP and is 15 pixels high. The bottom computed next is the last pixel of the
    // row, hence the minus 1.
    const int top = DV_FIRST_ROW_TOP + (index - first) * DivevavRowPitch();
    const int bottom = top + DivevavRowHeight() - 1;
    const bool bar = DivevavThumbTop(*side.count, first, page) >= 0;
    const int left = DvTextLeft(side.left);
    // With a scroll bar the row ends one pixel before the track, at 332 instead of 353 on the left
    // side, so a highlighted row does not paint over the bar.
    const int right = bar ? DvTrackX(side.left) - 1 : DvTextRight(side.left);
    const bool selected = index == *side.selected;
    const uint32_t background = selected ? DV_SELECTED_COLOUR : panelColour;
    const uint32_t ink = selected ? ui::WHITE : ui::BLACK;
    ui::FillRectColor(left, top, right, bottom, background);
    int textLeft = left + 2;
    const SeqRecord* entry = side.entries[index];
    if (!SeqLists.wordsOnly) {
        // The entry's icons lead the row; the word follows them.
        DrawSeqEntryCells(entry, left + 2, top, left + 170);
        textLeft = left + 174;
    }
    // The fill above takes inclusive edges while the text rectangle gets right + 1 and bottom + 1,
    // so both cover the same pixels.
    ui::DrawTextInRect(background, ink, kDvTextFont, entry->text, plat::Rect{textLeft, top, right + 1, bottom + 1},
                       plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
}

void DvItemStates();

// Draws one list from its stored scroll position. The side with the focus also decides the two
// paging keys, because those act on the focus list; the other side leaves them alone.
void DvDrawPanel(bool left) {
    const DvSide side = DvSideOf(left);
    const bool focus = (SeqLists.focusUnmasked != 0) == left;
    const uint32_t colour = focus ? DV_FOCUS_COLOUR : DV_PANEL_COLOUR;
    const int x = DvPanelX(left);
    ui::MenuTracePanel(x, DV_PANEL_TOP, x + DV_PANEL_WIDTH - 1, DV_PANEL_BOTTOM, left ? "unmasked list" : "masked list");
    ui::FillRectColor(x, DV_PANEL_TOP, x + DV_PANEL_WIDTH - 1, DV_PANEL_BOTTOM, colour);
    ui::Draw3DFrame(x, DV_PANEL_TOP, DV_PANEL_WIDTH, DV_PANEL_HEIGHT);
    // A first row of -1, as DvResetRows leaves it, means not placed yet and is stored as 0 here.
    if (*side.first < 0) *side.first = 0;
    const int page = DivevavPageRows();
    for (int i = *side.first; i < *side.first + page && i < *side.count; ++i) DvDrawRow(side, i, colour);
    if (focus) {
        if (*side.first == 0)
            ui::GreyMenuItem(DvPageUpOption);
        else
            ui::MenuRedrawOption(DvPageUpOption);
        // With 38 entries, 19 rows and the first row at 19, 19 + 19 reaches 38: this is the last
        // page and the down key is greyed.
        if (*side.first + page >= *side.count)
            ui::GreyMenuItem(DvPageDownOption);
        else
            ui::MenuRedrawOption(DvPageDownOption);
    }
    DvDrawScrollBar(side, page);
}

// The full refresh after a change of selection, focus, order or contents. DvItemStates comes last
// because the steps before it redraw keys, and its greying has to be what remains on the screen.
void DvDrawBothPanels() {
    DvDrawPanel(true);
    DvDrawPanel(false);
    DvDrawFocusKeys();
    DvDrawTitles();
    DvItemStates();
}

// Sets the move keys from the counts and selections: a move needs a selected entry in the list it
// takes from, and including phrases needs entries on both sides. The paging keys are only greyed
// here; DvDrawPanel is what brings them back.
void DvItemStates() {
    const SequenceLists& s = SeqLists;
    if (s.unmaskedCount > 0) {
        if (s.unmaskedSelected < 0)
            ui::GreyMenuItem(DvMaskOption);
        else
            ui::MenuRedrawOption(DvMaskOption);
        ui::MenuRedrawOption(DvMaskAllOption);
        ui::MenuRedrawOption(DvSaveSetOption);
        if (s.maskedCount > 0)
            ui::MenuRedrawOption(DvIncludeAllOption);
        else
            ui::GreyMenuItem(DvIncludeAllOption);
    } else {
        // No unmasked words whose phrases could be included.
        ui::GreyMenuItem(DvMaskOption);
        ui::GreyMenuItem(DvMaskAllOption);
        ui::GreyMenuItem(DvIncludeAllOption);
    }
    if (s.maskedCount > 0) {
        if (s.maskedSelected < 0)
            ui::GreyMenuItem(DvUnmaskOption);
        else
            ui::MenuRedrawOption(DvUnmaskOption);
        ui::MenuRedrawOption(DvUnmaskAllOption);
    } else {
        ui::GreyMenuItem(DvUnmaskOption);
        ui::GreyMenuItem(DvUnmaskAllOption);
        ui::GreyMenuItem(DvIncludeAllOption);
    }
    const DvSide focus = DvFocusSide();
    const int page = DivevavPageRows();
    if (std::max(*focus.first, 0) == 0) ui::GreyMenuItem(DvPageUpOption);
    if (std::max(*focus.first, 0) + page >= *focus.count) ui::GreyMenuItem(DvPageDownOption);
}

void DvTraceSelection(const char* why) {
    const DvSide side = DvFocusSide();
    const int sel = *side.selected;
    // With nothing selected the index is -1, so the text is taken as empty instead of reading
    // outside the entries.
    plat::trace("divevav", "%s %s selected %d \"%s\" first %d", why, side.left ? "unmasked" : "masked", sel,
                plat::trace_quoted(sel >= 0 && sel < *side.count ? side.entries[sel]->text : "", {.latin1 = true}).c_str(), *side.first);
}

// ---------------------------------------------------------------- selecting and scrolling

void DvSelect(int index, bool left) {
    // Takes a touch on a row. The focus moves first, because the drawing colours the panels and
    // names the find and spell keys by it. Touching the selected row again clears the selection;
    // another row replaces it. The other list keeps its own selection.
    SeqLists.focusUnmasked = left ? 1 : 0;
    const DvSide side = DvSideOf(left);
    if (index >= *side.count && index != *side.selected) {
        // A touch below the last entry keeps the selection.
        DvDrawBothPanels();
        return;
    }
    if (index == *side.selected) {
        *side.selected = -1;
        DvDrawBothPanels();
        ui::GreyMenuItem(left ? DvMaskOption : DvUnmaskOption);
    } else {
        *side.selected = index;
        DvDrawBothPanels();
        ui::MenuRedrawOption(left ? DvMaskOption : DvUnmaskOption);
    }
    DvTraceSelection("select");
}

// Runs whenever DvGoToOption is asked to draw, so a redraw of the menu applies the order, sorts
// and draws the lists, and sets the touch hook again. Code that needs the lists back after a
// dialog only has to call MenuRedraw.
void DvSetupLists() {
    DvOrderFromChoice(g_dv.sortChoice);
    ResortKeepSelection();
    DvDrawBothPanels();
    // The list in use is named while the lists show, not only after a change.
    DrawMaskStatus();
    // The earlier hook is saved at the first draw only. Saving it again on a later redraw would
    // store ListPenHandler as its own predecessor, and the earlier hook could no longer be
    // restored.
    if (!g_dv.hookInstalled) {
        g_dv.savedHook = ui::menuState.special_menu_fn.exchange(ListPenHandler);
        g_dv.hookInstalled = true;
    } else {
        ui::menuState.special_menu_fn = ListPenHandler;
    }
}

// ---------------------------------------------------------------- items

void DvUnmaskOption(int action, int, const MenuItem*) {
    // The menu calls a handler for drawing as well as for presses, so the handlers test the action
    // first; without this, drawing the menu would move an entry.
    if (action != ui::MENU_INCREASE) return;
    MoveSelectedToUnmasked();
    DvDrawBothPanels();
    DrawMaskStatus();
}

void DvMaskOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MoveSelectedToMasked();
    DvDrawBothPanels();
    DrawMaskStatus();
}

// Masks (1) or unmasks (0) the whole vocabulary and brings the lists in line with it. Afterwards
// all entries stand on one side, and no saved list counts as loaded, since the marks no longer
// come from one.
void DvSetAll(int masked) {
    SequenceLists& s = SeqLists;
    const bool left = s.focusUnmasked != 0;
    DvDrawPanel(!left);
    ui::ProgressBox wait(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
    // The entry kept selected: the focus side's selection, else the other's.
    SeqRecord kept{};
    bool keep = false;
    // The focus side is asked first, so its selection wins when both lists have one.
    for (bool side : {left, !left}) {
        const DvSide d = DvSideOf(side);
        if (!keep && *d.selected >= 0 && *d.selected < *d.count) {
            // The record is copied because the split below refills both lists: an index taken now
            // would no longer name this entry. Its path finds it again.
            kept = *d.entries[*d.selected];
            keep = true;
        }
    }
    SetAllMasks(masked);
    // SetAllMasks writes the marks in the vocabulary, while the lists are split by the entries'
    // own flags. Both must change before the split, or the screen would disagree with the records.
    for (int i = 0; i < s.count; ++i) s.all[i]->masked = masked;
    SplitSequenceLists(0);
    frame::IntSettingSet(frame::status.VocMaskListLoaded, 0);
    frame::StringSettingSet(frame::status.VocMaskListName, "");
    frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
    // The old indexes belong to the lists before the split, so both selections are dropped before
    // the kept entry is looked up.
    s.unmaskedSelected = s.maskedSelected = -1;
    if (keep) {
        // After masking all, the entry can only be in the masked list, and after unmasking all
        // only in the other one, so one lookup is enough.
        if (masked)
            s.maskedSelected = FindMaskedByPath(kept.path, kept.len);
        else
            s.unmaskedSelected = FindUnmaskedByPath(kept.path, kept.len);
    }
    // Closed here and not left to the end of the scope, so that the message is gone before the
    // panels are drawn.
    wait.Close();
    DvDrawBothPanels();
    // The list in use was let go: the status line must not go on naming it.
    DrawMaskStatus();
}

void DvUnmaskAllOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DvSetAll(0);
}

void DvMaskAllOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DvSetAll(1);
}

// Moves the focus list by a page and leaves its selection alone. With 30 entries and 19 rows, down
// goes from 0 to 19 and then stays, since 38 is past the end; up from 10 stops at 0.
void DvPage(int direction) {
    const DvSide side = DvFocusSide();
    const int page = DivevavPageRows();
    int first = std::max(*side.first, 0);
    if (direction < 0) {
        first = std::max(first - page, 0);
    } else if (first + page < *side.count) {
        first += page;
    }
    *side.first = first;
    DvDrawBothPanels();
}

void DvPageUpOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DvPage(-1);
}

void DvPageDownOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DvPage(1);
}

void DvSaveSetOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) SaveSequenceSetDialog(0, 0, nullptr);
}

void DvIncludeAllOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // This call re-sorts the lists itself, so drawing them is all that is left to do.
    UnmaskPhrasesOfUnmaskedWords();
    DvDrawBothPanels();
}

// The first entry of the focus list whose word begins with the text, selected and its page
// shown; false when none does.
bool DvSelectByPrefix(const DvSide& side, const char* text) {
    // The side passed in decides which list is searched: DvFindOption gives the focus list,
    // DvSpellOption the opposite one. Both make sure that the text is not empty. The search starts
    // at the top, so the same prefix gives the same entry until the order or contents change.
    for (int i = 0; i < *side.count; ++i) {
        if (!frame::StartsWithNoCase(side.entries[i]->text, text)) continue;
        // The first row is put on a page boundary: entry 25 with 19 rows gives 25 - 6 = 19, so the
        // entry shows as the seventh row of the second page.
        const int page = DivevavPageRows();
        *side.selected = i;
        *side.first = i - i % page;
        return true;
    }
    return false;
}

void DvFindOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const bool unmasked = SeqLists.focusUnmasked != 0;
    char prompt[ui::BUF256];
    snprintf(prompt, sizeof prompt, "%s%s", ui::TXT[unmasked ? ui::PROMPT_SPELL_AN_UNMASKED_WORD_TO_FIND : ui::PROMPT_SPELL_A_MASKED_WORD_TO_FIND],
             ui::TXT[ui::PROMPT_NO_NEED_TO_TYPE_WHOLE_WORD]);
    // The prompt texts can hold line breaks; they become blanks so that the joined prompt reads as
    // running text.
    for (char* p = prompt; *p; ++p)
        if (*p == '\n' || *p == '\r') *p = ' ';
    int length = 0;
    const int ok = vocab::EditTextBuffer(kDvFindMax, g_dv.findText, &length, prompt, 0, nullptr, 0);
    if (ok && g_dv.findText[0]) {
        const DvSide side = DvFocusSide();
        if (DvSelectByPrefix(side, g_dv.findText)) {
            // Emptied only after a hit, so that the next search starts fresh; after a miss the
            // text stays in the buffer.
            g_dv.findText[0] = 0;
        } else {
            device::Rasp();
        }
    }
    // The editor has covered the menu. The redraw also runs DvSetupLists, whose sort keeps the
    // selection just made.
    ui::MenuRedraw();
    DvTraceSelection("find");
}

// Moves the spelled words out of the focus list into the other one. The entries are only flagged
// inside the loops; the lists are split again once, after the last phrase, so the entries and
// count being walked stay as they are.
void DvSpellOption(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const bool unmasked = SeqLists.focusUnmasked != 0;
    char prompt[ui::BUF256];
    snprintf(prompt, sizeof prompt, "%s%s", ui::TXT[unmasked ? ui::PROMPT_SPELL_WORDS_TO_MASK : ui::PROMPT_SPELL_WORDS_TO_UNMASK],
             ui::TXT[ui::PROMPT_USE_COMMAS_TO_SEPARATE_WORDS]);
    // A zero-filled buffer of the maximum length plus the terminator. The string's size stays 1025
    // whatever is typed, which is why c_str() is handed on below: the parser stops at the first
    // zero.
    std::string text(kDvSpellMax + 1, '\0');
    int length = 0;
    if (vocab::EditTextBuffer(kDvSpellMax, text.data(), &length, prompt, 0, nullptr, 0)) {
        const DvSide side = DvFocusSide();
        // The flag to write: words spelled from the unmasked list get masked (1), those from the
        // masked list unmasked (0).
        const int moveTo = unmasked ? 1 : 0;
        std::string lastMoved;
        for (const std::string& phrase : DivevavSpellPhrases(text.c_str())) {
            // The loop goes on after a match, because several icon sequences can stand for the
            // same word and all of them are to move.
            for (int i = 0; i < *side.count; ++i) {
                SeqRecord* entry = side.entries[i];
                if (phrase != entry->text) continue;
                entry->masked = moveTo;
                // With 0 the icon shading is marked stale instead of being patched for each entry.
                ApplyEntryMask(entry, 0);
                lastMoved = phrase;
            }
        }
        ResortSequenceLists();
        if (!lastMoved.empty()) {
            // Selects the last phrase that moved, in the list it moved to, so that the user sees
            // where it went. The focus stays where it was.
            DvSelectByPrefix(DvSideOf(!side.left), lastMoved.c_str());
            // The loaded list counts as modified only if something really moved; a text without a
            // match leaves the flag alone.
            if (frame::status.VocMaskListLoaded) frame::IntSettingSet(frame::status.bVocMaskListModified, 1);
        }
        plat::trace("divevav", "spell moved \"%s\" unmasked %d masked %d", plat::trace_quoted(lastMoved, {.latin1 = true}).c_str(), SeqLists.unmaskedCount,
                    SeqLists.maskedCount);
    }
    ui::MenuRedraw();
}

void DvOkOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

void DvGoToOption(int action, int, const MenuItem*) {
    // Drawing this item sets up the lists, so it has to remain the last item of both tables: items
    // drawn after it would undo the greying of their keys.
    if (action == ui::MENU_DRAW) {
        DvSetupLists();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // DivevavStart reads this flag after the menu has ended and then opens the masking screen.
    // DivevavOnTheFlyMenu does not read it: there, ending the menu is itself the way back.
    g_dv.goToOnTheFly = 1;
    ui::MenuEnd();
}

// The on-the-fly variant's sort key: words, first icons, last icons in turn.
void DvSortNextOption(int action, int key, const MenuItem*) {
    static const int kNames[3] = {ui::PROMPT_WORDS, ui::PROMPT_FIRST_ICONS, ui::PROMPT_LAST_ICONS};
    if (action == ui::MENU_INCREASE) {
        g_dv.sortChoice = (g_dv.sortChoice + 1) % 3;
        DvOrderFromChoice(g_dv.sortChoice);
        ResortKeepSelection();
        DvDrawBothPanels();
    } else if (action != ui::MENU_DRAW) {
        // Anything but a press or a draw leaves both the order and the label as they are.
        return;
    }
    char text[ui::BUF256];
    snprintf(text, sizeof text, "%s\n%s", ui::TXT[ui::PROMPT_SORT_LIST_BY], ui::TXT[kNames[(g_dv.sortChoice + 1) % 3]]);
    // The label without its dots ("Sort List by") over the next order's name on one line.
    if (char* dots = strstr(text, "...")) memmove(dots, dots + 3, strlen(dots + 3) + 1);
    // The first line break separates the two lines of the label and is kept; those after it become
    // blanks.
    if (char* name = strchr(text, '\n'))
        for (char* p = name + 1; *p; ++p)
            if (*p == '\n') *p = ' ';
    ui::MenuKeyText(static_cast<uint8_t>(key), ui::SM_MENU_KEY, text, 1, ui::WHITE | ui::COLOR_FILL, 0);
}

// ---------------------------------------------------------------- advanced options

void DvAdvOk(int action, int, const MenuItem*);
void DvAdvSets(int action, int, const MenuItem*);
void DvAdvWordLists(int action, int, const MenuItem*);
void DvAdvImport(int action, int, const MenuItem*);
void DvAdvSaveWordList(int action, int, const MenuItem*);
void DvAdvDisplay(int action, int, const MenuItem*);
void DvAdvSort(int action, int, const MenuItem*);
void DvAdvStyle(int action, int, const MenuItem*);
void DvAdvOnOff(int action, int, const MenuItem*);

const MenuItem kDivevavAdvancedItems[] = {
    ui::KeyItem(DvAdvOk, ui::PROMPT_OK, ui::KeyAt(4, 8)),
    ui::KeyItem(DvAdvSets, ui::PROMPT_USE_SEQUENCE_SETS, ui::KeyAt(0, 0)),
    ui::KeyItem(DvAdvWordLists, ui::PROMPT_USE_WORD_LISTS, ui::KeyAt(1, 0)),
    ui::KeyItem(DvAdvImport, ui::PROMPT_IMPORT_NEW_LIST, ui::KeyAt(2, 0)),
    ui::KeyItem(DvAdvSaveWordList, ui::PROMPT_SAVE_AS_WORD_LIST, ui::KeyAt(3, 0)),
    ui::ValueItem(DvAdvDisplay, ui::PROMPT_DISPLAY_DOTS, ui::KeyAt(0, 3), ui::PROMPT_WORDS_ONLY, ui::PROMPT_ICONS_AND_WORDS),
    ui::ValueItem(DvAdvSort, ui::PROMPT_SORT_LIST_BY, ui::KeyAt(1, 3)),
    ui::ValueItem(DvAdvStyle, ui::PROMPT_ZIRERURURI_DIVEVAV_STYLE, ui::KeyAt(2, 3), ui::PROMPT_ZYN_STYLE, ui::PROMPT_WINDOWS_STYLE),
    ui::ValueItem(DvAdvOnOff, ui::PROMPT_ZIRERURURI_DIVEVAV, ui::KeyAt(4, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
};
const ui::MenuTab kDivevavAdvancedMenu = {0, kDivevavAdvancedItems};

// The advanced options work on copies, taken over by OK.
struct DvAdvancedState {
    // Drafts of the two display options only. The on/off choice goes straight to g_dv, and the
    // style straight to its setting, without waiting for OK.
    int sortChoice = 0;
    int wordsOnly = 1;
} g_dv_adv;

void DvShowDisplayValue() {
    ui::MenuShowValueForOption(DvAdvDisplay, ui::TXT[g_dv_adv.wordsOnly ? ui::PROMPT_WORDS_ONLY : ui::PROMPT_ICONS_AND_WORDS]);
}

void DvShowSortValue() {
    static const int kNames[3] = {ui::PROMPT_WORDS, ui::PROMPT_FIRST_ICONS, ui::PROMPT_LAST_ICONS};
    ui::MenuShowValueForOption(DvAdvSort, ui::TXT[kNames[g_dv_adv.sortChoice]]);
}

void DvAdvOk(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The lists are sorted again only when one of the drafts differs from what is in use.
    if (g_dv_adv.sortChoice != g_dv.sortChoice || g_dv_adv.wordsOnly != SeqLists.wordsOnly) {
        g_dv.sortChoice = g_dv_adv.sortChoice;
        SeqLists.wordsOnly = g_dv_adv.wordsOnly;
        DvOrderFromChoice(g_dv.sortChoice);
        ResortKeepSelection();
    }
    ui::MenuEnd();
}

// The sets and lists menus end over whatever a load drew (its panel, its questions): the
// options are drawn again.
void DvAdvSets(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SequenceSetsMenu();
    ui::MenuRedraw();
}

void DvAdvWordLists(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    WordListsMenu();
    ui::MenuRedraw();
}

void DvAdvImport(int action, int, const MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // An import adds files and loads no list: the box of the status strip comes back as it
    // was (the import ends by drawing the mask status there).
    ui::SavedArea box;
    ui::StatusBoxSave(box);
    ImportWordListFiles();
    ui::MenuRedraw();
    ui::StatusBoxRestore(box);
}

void DvAdvSaveWordList(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) SaveWordList(0, 0, nullptr);
}

// Words only and an icon order exclude each other, so going back to words only also resets the
// sort draft and shows it. Switching the icons on leaves the order as it is.
void DvAdvDisplay(int action, int, const MenuItem*) {
    if (action == ui::MENU_DECREASE) {
        g_dv_adv.wordsOnly = 1;
        g_dv_adv.sortChoice = 0;
        DvShowSortValue();
    } else if (action == ui::MENU_INCREASE) {
        g_dv_adv.wordsOnly = 0;
    }
    DvShowDisplayValue();
}

// The choice stops at 0 and 2 and does not wrap, unlike the on-the-fly sort key. Choosing an icon
// order switches the icons on; returning to the word order does not switch them off again.
void DvAdvSort(int action, int, const MenuItem*) {
    if (action == ui::MENU_DECREASE && g_dv_adv.sortChoice > 0) --g_dv_adv.sortChoice;
    if (action == ui::MENU_INCREASE && g_dv_adv.sortChoice < 2) ++g_dv_adv.sortChoice;
    // Drawing the item must not change the other draft, so this step is left to presses.
    if (action != ui::MENU_DRAW && g_dv_adv.sortChoice != 0) {
        g_dv_adv.wordsOnly = 0;
        DvShowDisplayValue();
    }
    DvShowSortValue();
}

void DvAdvStyle(int action, int, const MenuItem*) {
    // This direction shows the message and leaves the setting unchanged; the other one sets it to
    // 1. The value shown below is therefore read from the setting itself.
    if (action == ui::MENU_DECREASE) ui::PromptBox(ui::MB_OK, ui::PROMPT_SETTING_ONLY_IN_SUPPORT_SOFTWARE);
    if (action == ui::MENU_INCREASE) frame::IntSettingSet(frame::status.DV_ZYNstyle, 1);
    ui::MenuShowValueForOption(DvAdvStyle, ui::TXT[frame::status.DV_ZYNstyle ? ui::PROMPT_WINDOWS_STYLE : ui::PROMPT_ZYN_STYLE]);
}

// Notes the choice in g_dv. The VocabMasking setting changes only when DivevavStart writes it
// after the main menu has ended.
void DvAdvOnOff(int action, int, const MenuItem*) {
    if (action == ui::MENU_DECREASE) g_dv.onOff = 0;
    if (action == ui::MENU_INCREASE) g_dv.onOff = 1;
    ui::MenuShowValueForOption(DvAdvOnOff, ui::TXT[g_dv.onOff ? ui::PROMPT_ON : ui::PROMPT_OFF]);
}

void DvRunAdvancedOptions() {
    // The drafts start from the values in use, so OK without a change sorts nothing.
    g_dv_adv.sortChoice = g_dv.sortChoice;
    g_dv_adv.wordsOnly = SeqLists.wordsOnly;
    // The lists' touch hook rests while the options are shown.
    const ui::MenuPointerHook hook = ui::menuState.special_menu_fn.exchange(nullptr);
    ui::MenuRun(&kDivevavAdvancedMenu, ui::MenuCount(kDivevavAdvancedItems), ui::PROMPT_ZIRERURURI_DIVEVAV_ADVANCED_OPTIONS, 0, 1, 0);
    // The hook goes back before the redraw, which draws the lists the hook serves.
    ui::menuState.special_menu_fn = hook;
    ui::MenuRedraw();
}

void DvAdvancedOption(int action, int, const MenuItem*) {
    if (action == ui::MENU_INCREASE) DvRunAdvancedOptions();
}

// ---------------------------------------------------------------- start and end

void DvReadDisplayOptions() {
    SeqLoadDisplayOptions();
    const int32_t options = frame::status.VocMaskDispOptions;
    // The word bit takes precedence: with both bits set the choice is 0, as in DvChoiceFromOrder.
    g_dv.sortChoice = (options & SEQ_OPT_SORT_BY_WORD) ? 0 : (options & SEQ_OPT_LAST_ICON) ? 2 : 1;
}

void DvRemoveHook() {
    // Nothing to undo when the lists were never set up; clearing the flag makes a second call
    // harmless.
    if (!g_dv.hookInstalled) return;
    ui::menuState.special_menu_fn = g_dv.savedHook;
    g_dv.savedHook = nullptr;
    g_dv.hookInstalled = false;
}

void DvResetRows() {
    SequenceLists& s = SeqLists;
    // -1 stands for no selection and, for the first rows, for not placed yet; the first drawing
    // turns the latter into 0.
    s.unmaskedFirst = s.unmaskedSelected = s.maskedFirst = s.maskedSelected = -1;
}

// Opened by the audit as the program opens it: the lists of the vocabulary as it stands.
void DvAuditOpen() { DivevavStart(); }

void DvAuditOpenAdvanced() {
    // In kDivevavItems, counted from 0, DvAdvancedOption is item 8.
    ui::MenuAuditPress({8});
    DivevavStart();
}

void DvAuditOpenOnTheFly() { DivevavOnTheFlyMenu(); }

TOLVERN_MENU_AUDIT(kDivevavMenu, "", DvAuditOpen);
TOLVERN_MENU_AUDIT(kDivevavAdvancedMenu, "", DvAuditOpenAdvanced);
TOLVERN_MENU_AUDIT(kDivevavOnTheFlyMenu, "", DvAuditOpenOnTheFly);

}  // namespace

// ---------------------------------------------------------------- geometry

int DivevavPageRows() { return SeqLists.wordsOnly ? kDvWordsRows : kDvIconRows; }
int DivevavRowPitch() { return SeqLists.wordsOnly ? kDvFontHeight + 1 : 32; }
// The height is 3 pixels less than the pitch in both displays (15 of 18, 29 of 32), which leaves a
// gap between rows.
int DivevavRowHeight() { return SeqLists.wordsOnly ? kDvFontHeight - 2 : 29; }

// Gives the top of the thumb, or -1 when no bar is needed. The first and the last page are pinned
// to the ends; in between the place is proportional. With 100 entries and 19 rows, first 50 lies
// half the track height below the top, and first 81 is already at the bottom, since 19 entries
// remain.
int DivevavThumbTop(int count, int first, int page) {
    if (page <= 0 || count <= page) return -1;
    if (first < page) return DV_THUMB_TOP;
    if (count - first <= page) return DV_THUMB_BOTTOM;
    // The product is taken in 64 bits so that a long list cannot overflow it.
    const int y = DV_THUMB_TOP + static_cast<int>(static_cast<int64_t>(first) * DV_TRACK_HEIGHT / count);
    return std::min(y, DV_THUMB_BOTTOM);
}

// Turns a touch on the track into a new first row, or -1 when the list should stay. With 100
// entries and 19 rows there are 6 pages; a touch at y 317 gives (317 - 141) / 352 = 0.5, so page 3
// - 1 = 2 and row 38. At the bottom, t is 1 and the row 5 * 19 = 95.
int DivevavScrollTarget(int count, int page, int first, int y, int thumbTop) {
    if (page <= 0 || count <= 0) return -1;
    double t = 1.0;
    if (y < 152)
        t = 0.0;
    else if (y < 502)
        t = std::min(1.0, (y - 141) / 352.0);
    // Rounded up, so that a last page that is only partly filled counts: 100 entries at 19 rows
    // make 6 pages.
    const int pages = (count + page - 1) / page;
    // Near the top the place gives page -1: the list starts at its first row instead.
    int target = t == 0.0 ? 0 : std::max(0, (static_cast<int>(pages * t) - 1) * page);
    // The touch points at the page already shown, so the list moves by one page instead: up when
    // the touch is at most 10 pixels below the thumb's top, else down.
    if (target == first) {
        if (y <= thumbTop + 10)
            target = std::max(0, first - page);
        else
            target = std::min(first + page, count - count % page);
    }
    // A target equal to the count is turned down here. It arises when the last page is full: 38
    // entries, 19 rows and first 19 give min(38, 38 - 0) = 38, which is no entry.
    return target < count && target != first ? target : -1;
}

// Splits a typed text into phrases in two passes, first cleaning it, then cutting it at
// punctuation. "Big  dog,, It's" becomes "big dog,, it's" and then the two phrases "big dog" and
// "it's"; the empty piece between the commas is dropped.
std::vector<std::string> DivevavSpellPhrases(const char* text) {
    auto cls = [](uint8_t c) { return frame::CharClass[c]; };
    auto isAlnum = [&](uint8_t c) { return (cls(c) & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT)) != 0; };
    auto isPunct = [&](uint8_t c) { return (cls(c) & frame::CC_PUNCT) != 0; };
    auto isBlank = [&](uint8_t c) { return c == ' ' || c == '\t'; };
    // Normalised: no leading blanks, punctuation or control characters; one blank for a run.
    std::string normal;
    // A null text is treated as an empty one and gives no phrases.
    const auto* p = reinterpret_cast<const uint8_t*>(text ? text : "");
    while (*p && (isBlank(*p) || isPunct(*p) || (cls(*p) & frame::CC_CONTROL) || (cls(*p) & frame::CC_SPACE))) ++p;
    for (; *p; ++p) {
        const uint8_t c = *p;
        if (isBlank(c) || (cls(c) & frame::CC_SPACE)) {
            // Adds a blank only after something else, which reduces a run to one blank and keeps
            // the text from starting with one.
            if (!normal.empty() && normal.back() != ' ') normal += ' ';
        } else if (isAlnum(c) || isPunct(c) || c == 0xB3) {
            // Letters are lower-cased here. A character that fits neither branch is dropped
            // without leaving a blank, so its neighbours join up.
            normal += static_cast<char>(frame::tolower(c));
        }
    }
    // Phrases: runs of letters, digits, blanks, apostrophes, hyphens and 0xB3.
    std::vector<std::string> phrases;
    std::string phrase;
    auto flush = [&] {
        const size_t b = phrase.find_first_not_of(' ');
        const size_t e = phrase.find_last_not_of(' ');
        // A piece that is empty or holds only blanks yields no phrase.
        if (b != std::string::npos) {
            std::string t = phrase.substr(b, e - b + 1);
            // A phrase longer than SEQ_TEXT_MAX is left out and not cut short, because a shortened
            // text could match a different entry.
            if (t.size() <= SEQ_TEXT_MAX) phrases.push_back(t);
        }
        phrase.clear();
    };
    for (char ch : normal) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // Apostrophes and hyphens belong to words, so "ice-cream" stays whole; other punctuation
        // ends the phrase, not just the comma.
        if (isPunct(c) && c != '\'' && c != '-' && c != 0xB3)
            flush();
        else
            phrase += ch;
    }
    // The last phrase has no separator after it and is added here.
    flush();
    return phrases;
}

// The touch hook of the lists: 1 when the touch was used, 0 when it was not for them. A touch on a
// list's right edge scrolls, one further left selects a row, and both give that list the focus.
int ListPenHandler(int x, int y) {
    const bool left = x <= kDvSideSplit;
    const DvSide side = DvSideOf(left);
    // An empty list does not take the focus.
    if (*side.count <= 0) return 0;
    if (y < DV_PANEL_TOP || y > DV_PANEL_BOTTOM || (x > 356 && x < 444)) return 0;
    // Touches are left alone while a panel lies over the menu or no menu is running, since the
    // rows are then not what the user is touching.
    if (ui::keyDraw.ModalPanelCount.load() > 0 || !ui::MenuActive()) return 0;
    SeqLists.focusUnmasked = left ? 1 : 0;
    const int page = DivevavPageRows();
    const int first = std::max(*side.first, 0);
    // The scroll zone starts 17 pixels left of the track, which makes the narrow bar easier to
    // hit. It applies without a bar as well: a touch there moves the focus but selects no row.
    if (x >= (left ? 316 : 755)) {
        const int thumb = DivevavThumbTop(*side.count, first, page);
        const int target = DivevavScrollTarget(*side.count, page, first, y, thumb < 0 ? DV_THUMB_TOP : thumb);
        // A target of -1 keeps the position; the panels are drawn all the same, because the focus
        // may have changed.
        if (target >= 0) *side.first = target;
        DvDrawBothPanels();
        DvTraceSelection("scroll");
        return 1;
    }
    for (int i = 0; i < page; ++i) {
        // Only the lower edge of a row is tested, so a touch above the first row counts as the
        // first, and one in a gap as the row below it. With words only, 16 pixels below the first
        // row's top is past 15 but under 15 + 18 = 33, which gives the second row.
        if (y < DV_FIRST_ROW_TOP + DivevavRowHeight() + i * DivevavRowPitch()) {
            // The index can lie past the last entry when the page is not full; DvSelect then keeps
            // the selection.
            DvSelect(first + i, left);
            return 1;
        }
    }
    // Below the last row of the page: the selection stays.
    DvDrawBothPanels();
    return 1;
}

void DivevavStart() {
    // Opened with both modifier lamps on, the sets menu offers the details of a set.
    SeqSetDetailsCheckLamps();
    plat::trace("divevav", "start masking %d", int(frame::status.VocabMasking));
    // Remembers the user's setting, because masking is forced on for the update below.
    g_dv.onOff = frame::status.VocabMasking;
    g_dv.goToOnTheFly = 0;
    g_dv.onTheFly = false;
    // UpdateVocabMasks builds nothing while masking is off, yet the menu needs the lists in that
    // case too, so that they can be set up before masking is switched on.
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    if (!UpdateVocabMasks()) return;
    // The real setting applies again while the menu runs; a choice made in the advanced options
    // stays in g_dv.onOff until the menu has ended.
    frame::IntSettingSet(frame::status.VocabMasking, g_dv.onOff);
    // The update drew the indicator for masking on; it shows the setting as it is again.
    ui::DrawDvIndicator();
    DvResetRows();
    DvReadDisplayOptions();
    ui::MenuRun(&kDivevavMenu, ui::MenuCount(kDivevavItems), ui::PROMPT_ZIRERURURI_DIVEVAV_MENU, 1, 1, 0);
    // The hook must go before other screens take touches, or ListPenHandler would go on receiving
    // them.
    DvRemoveHook();
    {
        std::optional<ui::ProgressBox> wait;
        // The wait message opens only if no other progress panel is up, hence the optional object;
        // it closes at the end of this block, before the keys are drawn.
        if (ui::menuState.ProgressActive.load() == 0) wait.emplace(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
        // The display options and the on/off choice are put into the settings before the save that
        // follows.
        frame::IntSettingSet(frame::status.VocMaskDispOptions, SeqDisplayOptions());
        frame::IntSettingSet(frame::status.VocabMasking, g_dv.onOff);
        vocab::SaveAllData(0, 1, 0, 0);
        // The shading tables serve the shaded display of masked keys, so they are rebuilt only
        // when masking and shading are both on.
        if (frame::status.VocabMasking && maskState.bMaskShaded) BuildMaskedIconTable();
    }
    ui::IconCellsClearAll();
    if (frame::status.SpCom == frame::SPCOM_ICON_SEQUENCE)
        language::SeqReset(0, 0, 1);
    else
        vocab::RedrawKeys(0);
    // Opened last, when the menu is closed, its hook removed and the data saved.
    if (g_dv.goToOnTheFly) MaskingScreen();
    ui::DrawDvIndicator();
    plat::trace("divevav", "menu closed masking %d options %d", int(frame::status.VocabMasking),
                int(frame::status.VocMaskDispOptions));
}

// Works on the lists as they stand: it does not update the masks, keeps the rows and selections,
// leaves the VocabMasking setting alone and does not save the vocabulary. Of its own state, only
// the display options are written back at the end.
void DivevavOnTheFlyMenu() {
    DvReadDisplayOptions();
    g_dv.goToOnTheFly = 0;
    g_dv.onTheFly = true;
    frame::StringSettingSet(frame::status.VocMaskListName, "");
    ui::MenuRun(&kDivevavOnTheFlyMenu, ui::MenuCount(kDivevavOnTheFlyItems), ui::PROMPT_ZIRERURURI_DIVEVAV_MASKING_ON_THE_FLY,
                1, 1, 0);
    DvRemoveHook();
    frame::IntSettingSet(frame::status.VocMaskDispOptions, SeqDisplayOptions());
}

void ShowVocabMaskState() {
    language::SetSystemMessageId(frame::status.VocabMasking ? ui::PROMPT_ZIRERURURI_DIVEVAV_IS_ON
                                                            : ui::PROMPT_ZIRERURURI_DIVEVAV_IS_OFF);
    ui::DrawDvIndicator();
}

void VocabMaskReset(int area) {
    (void)area;
    // Masking goes off before the lists are freed, so the mask lookups already answer unmasked
    // when the lists are gone. The area plays no part: whichever one is loaded or erased, the
    // whole state is cleared.
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    frame::IntSettingSet(frame::status.VocMaskListLoaded, 0);
    frame::StringSettingSet(frame::status.VocMaskListName, "");
    frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
    FreeSequenceLists();
}

}  // namespace vocabfiles
