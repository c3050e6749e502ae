// The page list and the page commands: PAGE-MENU, CREATE-PAGE, MODIFY-PAGE, DELETE-PAGE,
// SWAP-PAGE-KEYS, the hide/show screen of a page's keys and the replace question of an incoming
// page.
#include "page_cmds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "language/getnext.h"
#include "corekeys.h"
#include "page.h"
#include "page_copy.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "seqkeys.h"
#include "speech/Digspch.h"
#include "textentry.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

namespace {

// As a location, 127 would be row 7, column 15, outside every grid GetGridSize gives, so it can't
// be mistaken for a grid key.
constexpr int kTextAreaCode = 127;
// Nine cells to a row put the 36 pages of a screen in rows 0 to 3 and leave row 4 to the controls.
constexpr int kListColumns = 9;
constexpr int kListControls = 4;   // Previous, More, Cancel, Spell page to find

// Latin-1 lower case.
unsigned Fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32u;
    // 0xD7 is the multiplication sign; adding 32 would turn it into the division sign, 0xF7, so it
    // is left alone. 0xDF lies beyond the range and also stays as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32u;
    return c;
}

// The letter an accented Latin-1 letter sorts with (lower case), the folded character otherwise.
unsigned BaseLetter(unsigned char c) {
    // Indexed by c - 0xC0, one entry for each of the 64 codes 0xC0 to 0xFF: 0xC9 (E acute) takes
    // entry 9, 'e'. The two arithmetic signs keep distinct marks, so they match no letter.
    static const char kBase[] = "aaaaaaaceeeeiiiidnooooo*ouuuuyts" "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
    return c >= 0xC0 ? static_cast<unsigned char>(kBase[c - 0xC0]) : Fold(c);
}

// Decides whether a page may appear in a list: its number must lie in the allowed range, its name
// must not be empty, and names beginning with "ZZ!" appear only while bSqpMode is set.
bool NameListed(int p, int includeLow) {
    if (p < (includeLow ? 0 : FIRST_USER_PAGE) || p >= MAX_PAGES) return false;
    const char* name = pageState.PageNames[p];
    if (!name[0]) return false;
    return ui::testMode.bSqpMode || strncmp(name, "ZZ!", 3) != 0;
}

// Compares with Fold, so case is ignored but accents count: the prefix "e" does not match a name
// starting with an e acute. An empty prefix matches every name.
bool BeginsWith(const char* name, const char* prefix) {
    for (; *prefix; ++prefix, ++name)
        if (!*name || Fold(static_cast<unsigned char>(*name)) != Fold(static_cast<unsigned char>(*prefix))) return false;
    return true;
}

}  // namespace

// Returns a negative, zero or positive value as strcmp does; zero means the names differ at most
// in case. The first pass ignores accents, the second breaks its ties by accent, so "e" comes just
// before "é", yet "éa" still precedes "eb".
int ComparePageNames(const char* a, const char* b) {
    // Accented letters sort with their letter; only names equal that way compare them.
    for (const char *x = a, *y = b;; ++x, ++y) {
        const unsigned p = BaseLetter(static_cast<unsigned char>(*x)), q = BaseLetter(static_cast<unsigned char>(*y));
        // The terminator yields 0, so a name that is the beginning of another one sorts before it.
        if (p != q) return static_cast<int>(p) - static_cast<int>(q);
        if (!p) break;
    }
    for (;; ++a, ++b) {
        const unsigned x = Fold(static_cast<unsigned char>(*a)), y = Fold(static_cast<unsigned char>(*b));
        if (x != y || !x) return static_cast<int>(x) - static_cast<int>(y);
    }
}

// Fills out with at most max page numbers, sorted by name, and returns how many. Pages are
// collected in number order before sorting, so when max is reached it is the highest numbers that
// are left out, not the last names.
int BuildPageList(int includeLow, const char* prefix, uint16_t* out, int max) {
    int count = 0;
    for (int p = 0; p < MAX_PAGES && count < max; ++p)
        if (NameListed(p, includeLow) && (!prefix || BeginsWith(pageState.PageNames[p], prefix))) out[count++] = static_cast<uint16_t>(p);
    // Being stable, the sort leaves pages with equal names in ascending page number, the order in
    // which the loop found them.
    std::stable_sort(out, out + count, [](uint16_t x, uint16_t y) { return ComparePageNames(pageState.PageNames[x], pageState.PageNames[y]) < 0; });
    return count;
}

// Steps forward by one screen and wraps to the start: with 80 pages first goes 0, 36, 72, 0. A
// list that fits on one screen doesn't move.
int PageListNextScreen(int count, int first) {
    if (count <= PAGE_LIST_SCREEN) return first;
    return first + PAGE_LIST_SCREEN >= count ? 0 : first + PAGE_LIST_SCREEN;
}

int PageListPreviousScreen(int count, int first) {
    if (count <= PAGE_LIST_SCREEN) return first;
    // The last screen that holds pages: a count of exactly 72 ends with the screen from 36.
    if (first == 0) return (count - 1) / PAGE_LIST_SCREEN * PAGE_LIST_SCREEN;
    // With 80 pages, stepping back from 0 gives 79 / 36 * 36 = 72, then 36, then 0. The max keeps
    // first from becoming negative.
    return std::max(first - PAGE_LIST_SCREEN, 0);
}

// The controls come first in g_listItems, so a shorter count cuts off only unused cells: 80 pages
// from 72 give 8 + 4 = 12 items, from 0 the full 40.
int PageListItemCount(int count, int first) { return std::min(count - first + kListControls, PAGE_LIST_SCREEN + kListControls); }

// ---------------------------------------------------------------- the page list menu

namespace {

struct PageListState {
    // Page numbers in display order; only the first count entries are valid.
    uint16_t pages[PAGE_LIST_MAX];
    int count = 0;
    int first = 0;
    // Stays 0 unless a cell is pressed, which is how ChoosePage reports a cancelled list.
    int chosen = 0;
    int includeLow = 0;
};
// The list of the running page list; null while none is shown.
PageListState* g_list = nullptr;

void PageCellOption(int action, int key, const ui::MenuItem*);
void PageScreenOption(int action, int key, const ui::MenuItem*);
void PageFindOption(int action, int key, const ui::MenuItem*);

ui::MenuItem g_listItems[kListControls + PAGE_LIST_SCREEN];
const ui::MenuTab kListMenu = {0, g_listItems};

// Fills the table behind kListMenu, so it has to run before MenuRun. Cell k sits at row k / 9,
// column k % 9: cell 10 is at row 1, column 1. PageCellOption reverses this mapping.
void BuildListMenu() {
    g_listItems[0] = ui::MenuItem{PageScreenOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_listItems[1] = ui::MenuItem{PageScreenOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_listItems[2] = ui::CancelItem(ui::KeyAt(4, 8));
    g_listItems[3] = ui::MenuItem{PageFindOption, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_SPELL_PAGE_TO_FIND};
    for (int k = 0; k < PAGE_LIST_SCREEN; ++k)
        g_listItems[kListControls + k] = ui::MenuItem{PageCellOption, -1, 1, ui::KeyAt(k / kListColumns, k % kListColumns), 1, 0};
}

// The item count is set again before each redraw because the last screen, or a list narrowed by a
// search, may need fewer cells than the one before.
void ShowListScreen() {
    plat::trace("pages", "list %d first %d", g_list->count, g_list->first);
    ui::MenuSetCurrent(&kListMenu, PageListItemCount(g_list->count, g_list->first));
    ui::MenuRedraw();
}

void PageCellOption(int action, int key, const ui::MenuItem*) {
    if (!g_list) return;
    // Turns the key position back into a list index: row 1, column 2 on the screen starting at 36
    // is 1 * 9 + 2 + 36 = 47.
    const int index = (key >> 4) * kListColumns + (key & 15) + g_list->first;
    if (index < 0 || index >= g_list->count) return;
    const int page = g_list->pages[index];
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 1, pageState.PageNames[page], 1, ui::WHITE | ui::COLOR_FILL, 0);
    } else if (action == ui::MENU_INCREASE) {
        // Stored before the menu ends, since ChoosePage picks it up once MenuRun has returned.
        g_list->chosen = page;
        ui::MenuEnd();
    }
}

void PageScreenOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_list) return;
    if (g_list->count <= PAGE_LIST_SCREEN) return;
    // Both screen keys share this handler; column 7 is the More key placed by BuildListMenu, and
    // the other one, column 6, goes back.
    g_list->first = (key & 15) == 7 ? PageListNextScreen(g_list->count, g_list->first)
                                    : PageListPreviousScreen(g_list->count, g_list->first);
    ShowListScreen();
}

// "Spell page to find": the list is rebuilt from the pages whose names begin with the letters.
void PageFindOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_list) return;
    for (;;) {
        char letters[PAGE_NAME_SIZE] = {};
        int length = 0;
        if (!EditTextBuffer(PAGE_NAME_SIZE - 1, letters, &length, ui::PromptText(ui::PROMPT_ENTER_START_LETTERS), 0, nullptr, 0)) {
            // Without OK the old list stays; an empty one is rebuilt whole.
            if (g_list->count == 0) {
                device::Rasp();
                g_list->count = BuildPageList(g_list->includeLow, nullptr, g_list->pages, PAGE_LIST_MAX);
            }
            break;
        }
        // The length is used as an index into letters just below, so it is held within the buffer
        // with room for the terminator.
        length = std::clamp(length, 0, PAGE_NAME_SIZE - 1);
        letters[length] = '\0';
        // Trailing blanks would otherwise have to match the name as well. If nothing remains, the
        // empty prefix matches everything and the whole list returns.
        while (length > 0 && (letters[length - 1] == ' ' || letters[length - 1] == '\t' || letters[length - 1] == '\r' ||
                              letters[length - 1] == '\n'))
            letters[--length] = '\0';
        // The search goes through all page names again, not just the pages now listed, and
        // collects into a separate array so that a search without a match leaves the old list
        // intact.
        uint16_t found[PAGE_LIST_MAX];
        const int n = BuildPageList(g_list->includeLow, letters, found, PAGE_LIST_MAX);
        if (n > 0) {
            memcpy(g_list->pages, found, sizeof(uint16_t) * static_cast<size_t>(n));
            g_list->count = n;
            break;
        }
        // After the message the loop asks again with an empty buffer; only a match or leaving the
        // entry without OK ends it.
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_PAGE_NOT_FOUND);
    }
    // The old position could lie beyond the end of the new, shorter list.
    g_list->first = 0;
    ShowListScreen();
}

}  // namespace

int ChoosePage(int prompt, int includeLow) {
    // The menu handlers find their list through the single g_list, so a second list can't run
    // inside the first; such a call returns 0, like a cancel.
    if (g_list) {
        frame::AssertFailed("PageList == NULL", __FILE__, __LINE__);
        return 0;
    }
    ui::MenuStateSave saved(1);
    auto list = std::make_unique<PageListState>();
    // g_list only borrows the object that list owns, and is set back to null before the function
    // returns and the object is freed.
    g_list = list.get();
    g_list->includeLow = includeLow;
    g_list->count = BuildPageList(includeLow, nullptr, g_list->pages, PAGE_LIST_MAX);
    plat::trace("pages", "list %d first 0", g_list->count);
    if (g_list->count == 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_PAGES);
    } else {
        BuildListMenu();
        ui::MenuRun(&kListMenu, PageListItemCount(g_list->count, 0), prompt, 0, 1, 0);
    }
    // Read while g_list still points at the state; it is 0 after a cancel and when there were no
    // pages to show.
    const int chosen = g_list->chosen;
    g_list = nullptr;
    plat::trace("pages", "chose %d", chosen);
    return chosen;
}

// ---------------------------------------------------------------- PAGE-MENU, MODIFY-PAGE, DELETE-PAGE

void GoToChosenPage() {
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    const int page = ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0);
    // A chosen page replaces the saved state altogether; only a cancel brings the former screen
    // back.
    if (page > 0)
        GoToPage(page, 0);
    else
        RestoreScreenState(screen);
}

// A negative page asks the user to choose one; 0, also the result of a cancelled list, edits
// nothing and just restores the screen.
void EditPageCmd(int page, int mode) {
    (void)mode;
    if (!device::BatteryOkForSave()) return;
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    if (page < 0) page = ChoosePage(ui::PROMPT_CHOOSE_PAGE_MODIFY, 0);
    if (page > 0) {
        // Makes the page current before the editor opens, which is why the screen state was saved
        // first and is restored on every path from here.
        if (LoadPageHeader(page))
            PageEditScreen(-1);
        else
            device::Rasp();
    }
    RestoreScreenState(screen);
}

void DeletePageCmd() {
    if (!device::BatteryOkForSave()) return;
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    const int page = ChoosePage(ui::PROMPT_CHOOSE_PAGE_DELETE, 0);
    if (page > 0) {
        char question[ui::MAX_MSGBOX_LEN + 1];
        // The question has to be built before DeletePage, which empties the name.
        snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_DELETE_PAGE_Q), pageState.PageNames[page]);
        if (ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES) {
            DeletePage(page);
            plat::trace("pages", "deleted %d", page);
            // The current page is gone: leaving the command shows the toolbox page.
            const int current = static_cast<int>(screen[0] | screen[1] << 8 | screen[2] << 16 | screen[3] << 24);
            // The first four bytes of the saved state are CrntPage, lowest byte first: page 300 is
            // stored as 44, 1, 0, 0. They are patched so that the restore doesn't return to a page
            // that no longer exists.
            if (current == page) {
                screen[0] = TOOLBOX_PAGE;
                screen[1] = screen[2] = screen[3] = 0;
            }
        }
    }
    RestoreScreenState(screen);
}

// ---------------------------------------------------------------- SWAP-PAGE-KEYS

namespace {

// One key record with every part, read whole.
struct KeyCopy {
    // Owned by this object and given back by the destructor, so a KeyCopy must not be copied: both
    // copies would release the same buffer.
    char* message = nullptr;
    int length = -1;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    int recorded = 0;
    uint32_t colour = NO_COLOR;
    uint8_t font[4] = {};
    uint8_t ppred[2] = {};
    int markA = 0, markB = 0;
    bool hasPpred = false;

    ~KeyCopy() {
        if (message) frame::BufFree(&message);
    }
    void Read(int p, int l) {
        // The bytes are preset to 0xFF 0xFF; if they still hold that after the read, the key
        // counts as having no ppred part and Parts passes null.
        uint8_t noPred[2] = {0xFF, 0xFF};
        memcpy(ppred, noPred, 2);
        length = ReadPageKey(p, l,
                             {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                              .colour = &colour, .fontDef = font, .ppred = ppred, .markA = &markA, .markB = &markB});
        hasPpred = memcmp(ppred, noPred, 2) != 0;
        // An empty key is turned into an empty message without a recording. WritePageKey takes
        // that as a deletion, so swapping with an empty key simply moves the other one.
        if (length < 0) {
            length = 0;
            recorded = 0;
            icon[0] = label[0] = 0;
            colour = NO_COLOR;
        }
    }
    // The result points into this object, so it may be used only while the KeyCopy exists.
    RecordParts Parts() const {
        return {.message = message ? message : "", .messageLen = length, .iconName = icon, .label = label,
                .recorded = recorded, .colour = colour, .fontDef = font, .ppred = hasPpred ? ppred : nullptr,
                .markA = markA, .markB = markB};
    }
};

// Builds the record key of a location: page 300, location 0x12 gives 44, 4, 0x12.
void KeyBytes(int p, int l, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(p & 63);
    out[1] = static_cast<uint8_t>(p >> 6);
    out[2] = static_cast<uint8_t>(l);
}

std::string RecordingPath(int p, int l) {
    uint8_t key[3];
    KeyBytes(p, l, key);
    return device::RspFilePath(key, 3, 'P');
}

// The temporary recording of a key swap, in the area's recording folder.
std::string SwapTempPath() {
    // Page 0, location 0 serves only to obtain a path; everything after its last backslash is
    // replaced.
    std::string folder = RecordingPath(0, 0);
    const size_t slash = folder.rfind('\\');
    return folder.substr(0, slash + 1) + "TEMPFILE";
}

// Exchanges the recording files of two keys through the temporary file.
void ExchangeRecordings(int p, int a, int b) {
    const std::string fa = RecordingPath(p, a), fb = RecordingPath(p, b), temp = SwapTempPath();
    // Left in place, it would be moved to b's file by the last step whenever a has no recording.
    if (plat::file_exists(temp)) plat::delete_file(temp);   // a stale one from an earlier swap
    // Each move depends on its source existing, so one recording is enough: with only a recorded,
    // its file goes to temp and from there to b, and a ends up with none.
    if (plat::file_exists(fa)) plat::move_file(fa, temp);
    if (plat::file_exists(fb)) plat::move_file(fb, fa);
    if (plat::file_exists(temp)) plat::move_file(temp, fb);
}

}  // namespace

// Blocks until a code other than a key release arrives, so the release following a press isn't
// taken for a second choice.
int WaitPageInput() {
    for (;;) {
        const int code = ui::InputWait(ui::IW_SPEAK);
        if (!(code & ui::KEY_RELEASE)) return code;
    }
}

namespace {

// Measures against the current page's layout, so the page being worked on must have been made
// current first. With Locations value 5 (7 x 12) the last valid location is 0x6B.
bool InGrid(int location) {
    int rows = 0, columns = 0;
    GetGridSize(pageState.page_locations, &rows, &columns);
    return location >= 0 && (location >> 4) < rows && (location & 15) < columns;
}

}  // namespace

bool SwapPageKeys(int p, int a, int b) {
    if (a == b) return true;
    KeyCopy ka, kb;
    // Both keys are read in full before anything is written, because the first write destroys b's
    // record and b's copy is needed for the second write and for undoing the first.
    ka.Read(p, a);
    kb.Read(p, b);
    // The first write replaces b only when a's record fits; the second failing puts b back, so
    // a full area leaves both keys as they were.
    if (WritePageKey(p, b, ka.Parts()) == DB_FULL) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        return false;
    }
    if (WritePageKey(p, a, kb.Parts()) == DB_FULL) {
        WritePageKey(p, b, kb.Parts());
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        return false;
    }
    // Recordings are files apart from the records, so they are exchanged only after both records
    // are stored; a swap given up for lack of room never touches them.
    if (ka.recorded || kb.recorded) ExchangeRecordings(p, a, b);
    // Both bits are fetched before either is set; equal bits need no write.
    const int sa = PageLocSeeThrough(p, a), sb = PageLocSeeThrough(p, b);
    if (sa != sb) {
        SetPageSeeThrough(p, a, sb);
        SetPageSeeThrough(p, b, sa);
    }
    plat::trace("pages", "swapped %d keys %d and %d", p, a, b);
    return true;
}

// Runs swaps until the text area is pressed at either question; pressing it at the second leaves
// the first key unswapped. followed, which may be null, holds a location the caller is tracking
// and is updated to wherever that key moves.
void SwapPageKeysScreen(int page, int* followed) {
    // InGrid and DrawPageKeys work on the current page, not on a page passed to them.
    LoadPageHeader(page);
    for (;;) {
        ui::MenuSetMessage(ui::PROMPT_SWAP_FIRST, ui::PROMPT_SWAP_CANCEL);
        ui::InputFlush();
        DrawPageKeys(1, 1, 0, nullptr, 1);
        int first;
        while ((first = WaitPageInput()) != kTextAreaCode && !InGrid(first)) device::Rasp();
        if (first == kTextAreaCode) break;
        char text[ui::MAX_MENU_MSG + 1];
        // Rows and columns are shown counting from 1: location 0x12 reads as row 2, column 3.
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SWAP_SECOND), (first >> 4) + 1, (first & 15) + 1);
        ui::MenuSetMessageText(text);
        int second;
        while ((second = WaitPageInput()) != kTextAreaCode && !InGrid(second)) device::Rasp();
        if (second == kTextAreaCode) break;
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SWAPPED), (second >> 4) + 1, (second & 15) + 1, (first >> 4) + 1,
                 (first & 15) + 1);
        ui::MenuSetMessageText(text);
        if (first != second && SwapPageKeys(page, first, second)) {
            MarkAllKeysChanged();
            if (followed && *followed == first)
                *followed = second;
            else if (followed && *followed == second)
                *followed = first;
        }
    }
    MarkAllKeysChanged();
}

void SwapPageKeysCmd() {
    if (!device::BatteryOkForSave()) return;
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    const int page = ChoosePage(ui::PROMPT_CHOOSE_PAGE_MODIFY, 0);
    if (page > 0) {
        // Remembered so that the editor comes back afterwards only if it was visible before.
        const bool editor_shown = ui::EditorIsVisible();
        if (editor_shown) ui::EditorHide();
        language::msgParser.bQwertyShown = 0;
        SwapPageKeysScreen(page, nullptr);
        if (editor_shown) ui::EditorShow();
    }
    RestoreScreenState(screen);
}

// ---------------------------------------------------------------- hide/show

void SetAllSeeThrough(int page, int on) {
    int rows = 0, columns = 0;
    // The grid size comes from the current page, so page has to be the current one for the loop to
    // cover its keys.
    GetGridSize(pageState.page_locations, &rows, &columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) SetPageSeeThrough(page, r * 16 + c, on);
}

// Expects page to be the current page, since both drawing and the grid check use the current one.
// Each press changes the stored map at once; leaving by the text area undoes nothing.
void EditPageSeeThrough(int page) {
    static const ui::StatusKeyDef kKeys[] = {{ui::STATUS_KEY_CODE, ui::PROMPT_HIDE_ALL}, {ui::STATUS_KEY_CODE + 1, ui::PROMPT_SHOW_ALL}};
    ui::ClearScreen(0);
    ui::InputFlush();
    ui::MenuSetMessage(ui::PROMPT_SELECT_KEYS_HIDE_SHOW, ui::PROMPT_TEXT_AREA_EXIT);
    ui::StatusKeysSet(kKeys, 2);
    for (;;) {
        DrawPageKeys(1, 1, 1, nullptr, 1);
        MarkAllKeysChanged();
        const int code = WaitPageInput();
        if (code == kTextAreaCode) break;
        // Hiding sets the see-through bit, so the page below shows there; showing clears it.
        if (code == ui::STATUS_KEY_CODE || code == ui::STATUS_KEY_CODE + 1)
            SetAllSeeThrough(page, code == ui::STATUS_KEY_CODE ? 1 : 0);
        else if (InGrid(code))
            SetPageSeeThrough(page, code, PageLocSeeThrough(page, code) ? 0 : 1);
        else
            device::Rasp();
    }
    ui::StatusKeysClear();
    plat::trace("pages", "hide/show closed");
}

// ---------------------------------------------------------------- replacing an incoming page

int ConfirmPageReplace(const char* name, int force) {
    // Returns 0 when no page numbered above 0 has this name, -2 when the user declines, and
    // otherwise the number of the page just deleted. With force set the question is skipped.
    const int page = name && name[0] ? FindPageByName(name) : -1;
    if (page <= 0) return 0;
    if (!force) {
        // Cuts the incoming name to 32 characters for the question; the lookup above used the full
        // name.
        char shown[PAGE_NAME_SIZE];
        snprintf(shown, sizeof shown, "%s", name);
        char question[ui::MAX_MSGBOX_LEN + 1];
        snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_REPLACE_EXISTING), shown);
        if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return -2;
    }
    DeletePage(page);
    return page;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditPageList() { ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0); }
TOLVERN_MENU_AUDIT(kListMenu, "", AuditPageList);

}  // namespace

}  // namespace vocab
