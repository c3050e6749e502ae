// Sequence sets and word lists by name: the name list, the lookup of a set by name, the
// chooser of 36 names a page, the "Use Sequence Sets..." and "Use Word Lists..." menus, and
// the widening of set keys read from old MTI files.
#include "seqsets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "VocMask.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "platform/trace.h"
#include "divevav_pending.h"
#include "seqlists.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

namespace vocabfiles {

// Shared by the listing, the chooser and the menus: mode picks sets or word lists, first is the
// index where the shown page starts, and chosen is an index into the whole list or -1. Filling or
// sorting the list moves names about, so an index taken before that no longer fits.
MaskNameList MaskNames;
// constinit makes the compiler refuse an initializer that would need code at startup, so the flags
// are ready before any dynamic initialization runs.
constinit SeqSetFlags seqSetFlags;

// ---------------------------------------------------------------- names

bool ListSequenceSets() {
    MaskNames.count = 0;
    bool found = false;
    // A walk of the area over its records in key order: it uses none of the database's search
    // positions, so a search the caller has running is not disturbed.
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) {
        // Piece records live in the same area under another first byte, so both the key length and
        // that byte are tested.
        if (r.key_len != 3 || r.key[0] != SET_DIRECTORY_KEY) return;
        found = true;
        // Sets past the limit are left out of the list but still count as found. The return ends
        // this one call and the walk goes on.
        if (MaskNames.count >= MASK_NAMES_MAX) return;
        snprintf(MaskNames.name[MaskNames.count++], MASK_NAME_SIZE, "%s", r.label);
    });
    return found;
}

// An exchange sort in place, ignoring case: "b", "C", "a" becomes "a", "C", "b" after the first
// pass and "a", "b", "C" after the second. The names are fixed arrays, so whole buffers are
// swapped.
void SortMaskNames() {
    for (int i = 0; i < MaskNames.count; ++i)
        for (int j = i + 1; j < MaskNames.count; ++j)
            if (SeqTextCompareNoCase(MaskNames.name[j], MaskNames.name[i]) < 0) {
                char swap[MASK_NAME_SIZE];
                memcpy(swap, MaskNames.name[i], MASK_NAME_SIZE);
                memcpy(MaskNames.name[i], MaskNames.name[j], MASK_NAME_SIZE);
                memcpy(MaskNames.name[j], swap, MASK_NAME_SIZE);
            }
}

void ListMaskNames() {
    if (MaskNames.mode == MASK_MODE_WORD_LISTS) {
        // ListSequenceSets resets the count itself; for word lists it is done here before the
        // files are listed.
        MaskNames.count = 0;
        ListWordListFiles(nullptr);
    } else {
        ListSequenceSets();
    }
    SortMaskNames();
}

// Tries the set numbers upwards and compares labels without regard to case, so of two sets with
// equal names the lower number wins. Numbers without a directory record are skipped, not taken as
// the end, because deletions leave gaps. The outputs are written only on a match.
int FindSequenceSet(const char* name, int* number, int* pieces) {
    if (!name || !name[0]) {
        device::Rasp();
        return 0;
    }
    vocab::DbRecordInfo info;
    for (int n = 0; n < SEQ_SET_MAX; ++n) {
        // The number is stored low byte first: set 300 has the key bytes 44 and 1 after the
        // directory byte.
        const uint8_t key[3] = {SET_DIRECTORY_KEY, static_cast<uint8_t>(n & 255), static_cast<uint8_t>(n >> 8)};
        if (!vocab::DbInspectRecord(vocab::SEQ_AREA, key, 3, &info)) continue;
        if (frame::stricmp(info.label, name) != 0) continue;
        if (number) *number = n;
        // The directory record's message is one byte, the piece count. Without the cast a count of
        // 200 would come out negative where char is signed.
        if (pieces) *pieces = info.message.empty() ? 0 : static_cast<uint8_t>(info.message[0]);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- the chooser

int ChooserPreviousFirst(int first, int count) {
    // With a single page there is nowhere to go, so the position stays.
    if (count <= CHOOSER_PAGE) return first;
    const int previous = first - CHOOSER_PAGE;
    if (previous >= 0) return previous;
    // The last page that holds names (with a count of a multiple of 36 the page at count
    // itself would be empty).
    return (count - 1) / CHOOSER_PAGE * CHOOSER_PAGE;
}

// Past the last page it wraps to the start: 80 names give the pages 0, 36, 72 and then 0 again.
int ChooserNextFirst(int first, int count) {
    const int next = first + CHOOSER_PAGE;
    return next < count ? next : 0;
}

// The controls come first in the item array, so a short page just runs with a smaller count: 80
// names at first 72 give 8 names plus the controls. The clamp keeps the controls when no name is
// left and caps a full page.
int ChooserActiveItems(int first, int count) {
    return std::clamp(count - first + CHOOSER_CONTROLS, CHOOSER_CONTROLS, CHOOSER_PAGE + CHOOSER_CONTROLS);
}

namespace {

ui::MenuItem g_chooser_items[CHOOSER_CONTROLS + CHOOSER_PAGE];
const ui::MenuTab kMaskChooserMenu = {0, g_chooser_items};

void TraceChooserPage() { plat::trace("chooser", "first %d of %d", MaskNames.first, MaskNames.count); }

// Turns the key's row (upper bits) and column (low four bits) back into a list index, the reverse
// of the placement in BuildChooserMenu. The page's first index is added, so the same items serve
// every page.
void ChooserNameOpt(int action, int key, const ui::MenuItem*) {
    const int index = (key >> 4) * CHOOSER_COLUMNS + (key & 15) + MaskNames.first;
    // A key with no name behind it neither draws nor reacts.
    if (index < 0 || index >= MaskNames.count) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 1, MaskNames.name[index], 1, ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // Set before the menu ends, because RunMaskChooser returns this value once the loop is over.
    MaskNames.chosen = index;
    ui::MenuEnd();
}

void ChooserPageOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Column 6 is the "previous" key placed by BuildChooserMenu; the other key using this handler
    // pages forward. Moving the key there means changing this test too.
    if ((key & 15) == 6)
        MaskNames.first = ChooserPreviousFirst(MaskNames.first, MaskNames.count);
    else
        MaskNames.first = ChooserNextFirst(MaskNames.first, MaskNames.count);
    MaskNames.chosen = -1;
    TraceChooserPage();
    // The last page may hold fewer names, so the menu gets its new item count before it is
    // redrawn.
    ui::MenuSetCurrent(&kMaskChooserMenu, ChooserActiveItems(MaskNames.first, MaskNames.count));
    ui::MenuRedraw();
}

void ChooserCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MaskNames.chosen = -1;
    ui::MenuEnd();
}

void BuildChooserMenu() {
    g_chooser_items[0] = {ChooserPageOpt, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_chooser_items[1] = {ChooserPageOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_chooser_items[2] = {ChooserCancelOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    // Name keys carry no prompt of their own; ChooserNameOpt draws their text from the list.
    for (int k = 0; k < CHOOSER_PAGE; ++k)
        g_chooser_items[CHOOSER_CONTROLS + k] =
            ui::MenuItem{ChooserNameOpt, -1, 1, ui::KeyAt(k / CHOOSER_COLUMNS, k % CHOOSER_COLUMNS), 1, 0};
}

int ModeTitle() {
    return MaskNames.mode == MASK_MODE_WORD_LISTS ? ui::PROMPT_ZIRERURURI_DIVEVAV_WORD_LISTS_MENU
                                                  : ui::PROMPT_ZIRERURURI_DIVEVAV_SEQUENCE_SETS_MENU;
}

int NoNamesPrompt() {
    return MaskNames.mode == MASK_MODE_WORD_LISTS ? ui::PROMPT_NO_WORD_LISTS_AVAILABLE
                                                  : ui::PROMPT_NO_SEQUENCE_SETS_AVAILABLE;
}

}  // namespace

// Works on the list as the caller left it, already filled and sorted, and returns the chosen index
// or -1. A titleText takes precedence over the title number.
int RunMaskChooser(int title, const char* titleText) {
    BuildChooserMenu();
    MaskNames.first = 0;
    // Leaving the menu without picking a name therefore yields -1.
    MaskNames.chosen = -1;
    TraceChooserPage();
    const int items = ChooserActiveItems(0, MaskNames.count);
    if (titleText)
        ui::MenuRunLoop(&kMaskChooserMenu, items, titleText, 0, 1, 0);
    else
        ui::MenuRun(&kMaskChooserMenu, items, title, 0, 1, 0);
    plat::trace("chooser", "chose %d", MaskNames.chosen);
    return MaskNames.chosen;
}

// MaskNames.mode must be set beforehand, as it decides what is listed. The name buffer is emptied
// first, so it holds an empty string after a cancel or when nothing is listed; a title of 0 takes
// the mode's own.
int ChooseMaskList(char* name, int size, int title) {
    if (name && size > 0) name[0] = 0;
    ListMaskNames();
    if (MaskNames.count == 0) {
        ui::PromptBox(ui::MB_OK, NoNamesPrompt());
        return 0;
    }
    const int chosen = RunMaskChooser(title ? title : ModeTitle());
    if (chosen < 0) return 0;
    if (name && size > 0) snprintf(name, static_cast<size_t>(size), "%s", MaskNames.name[chosen]);
    return 1;
}

// ---------------------------------------------------------------- the menus

void SeqSetDetailsCheckLamps() {
    // The two modifiers together act as a one-time request: both are switched off, the lamps
    // follow, and the details item is offered. Otherwise bSqpMode alone decides. SequenceSetsMenu
    // just reads the flag, so this has to run before it.
    if (frame::status.CapsLock && ui::statusStrip.bSecondModifier) {
        frame::IntSettingSet(frame::status.CapsLock, 0);
        ui::statusStrip.bSecondModifier = 0;
        ui::UpdateShiftLamps();
        seqSetFlags.SeqSetDetailsOffered = true;
    } else {
        seqSetFlags.SeqSetDetailsOffered = ui::testMode.bSqpMode != 0;
    }
}

namespace {

// What the menu's choice leads to once it ended.
enum class SetsMenuChoice { None, Load, Details };
// Handlers leave their choice here and end the menu; RunMaskMenu acts on it after the menu loop
// has returned.
SetsMenuChoice g_sets_choice = SetsMenuChoice::None;

// Runs the chooser from a menu item (the menu runs on and redraws itself when it returns):
// the chosen index or -1.
int ChooseFromMenu(int title, const char* titleText = nullptr) { return RunMaskChooser(title, titleText); }

void SetsLoadOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Row 0 loads and row 1 merges, matching the key positions in kSequenceSetsItems. A cancelled
    // chooser leaves this menu running.
    const bool merge = (key >> 4) == 1;
    if (ChooseFromMenu(merge ? ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_MERGE : ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_LOAD) < 0) return;
    seqSetFlags.MaskLoadMode = merge ? 1 : 0;
    g_sets_choice = SetsMenuChoice::Load;
    ui::MenuEnd();
}

void SetsEditOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const bool rename = (key >> 4) == 3;
    const int chosen =
        ChooseFromMenu(rename ? ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_RENAME : ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_DELETE);
    if (chosen < 0) return;
    // What follows comes over this menu, not over what is left of the chooser.
    ui::MenuRedraw();
    // Both calls read MaskNames.chosen, so it is cleared only after them.
    if (rename)
        ConfirmRenameSelectedSet();
    else
        ConfirmDeleteSelectedSet();
    MaskNames.chosen = -1;
    // A deletion or a new name changes the list and its order, so it is built again; with no names
    // left the menu has nothing to offer and ends.
    ListMaskNames();
    if (MaskNames.count == 0) ui::MenuEnd();
}

void SetsDetailsOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The title goes in as text, so the 0 is not used.
    if (ChooseFromMenu(0, ui::TXT[ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_REVIEW]) < 0) return;
    seqSetFlags.SeqSetReportWanted = true;
    g_sets_choice = SetsMenuChoice::Details;
    ui::MenuEnd();
}

const ui::MenuItem kSequenceSetsItems[] = {
    {SetsLoadOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_LOAD_SEQUENCE_SET},
    {SetsLoadOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_MERGE_SEQUENCE_SET},
    {SetsEditOpt, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_DELETE_SEQUENCE_SET},
    {SetsEditOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_RENAME_SEQUENCE_SET},
    ui::CancelItem(ui::KeyAt(4, 8)),
    // Last, so that the menu runs without it unless it is offered.
    {SetsDetailsOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_SEQUENCE_SET_DETAILS},
};
const ui::MenuTab kSequenceSetsMenu = {0, kSequenceSetsItems};

// One handler serves the five rows, and the row selects both the chooser title and the action, so
// kTitles, the switch and the key rows in kWordListsItems must keep the same order.
void WordListOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    static const int kTitles[] = {ui::PROMPT_CHOOSE_WORD_LIST_TO_LOAD, ui::PROMPT_CHOOSE_WORD_LIST_TO_MERGE,
                                  ui::PROMPT_CHOOSE_WORD_LIST_TO_DELETE, ui::PROMPT_CHOOSE_WORD_LIST_TO_RENAME,
                                  ui::PROMPT_CHOOSE_WORD_LIST_TO_BACKUP};
    const int row = std::clamp(key >> 4, 0, 4);
    if (ChooseFromMenu(kTitles[row]) < 0) return;
    if (row <= 1) {
        // Rows 0 and 1 double as the load mode: 0 loads, 1 merges.
        seqSetFlags.MaskLoadMode = row;
        g_sets_choice = SetsMenuChoice::Load;
        ui::MenuEnd();
        return;
    }
    // What follows comes over this menu, not over what is left of the chooser.
    ui::MenuRedraw();
    switch (row) {
    case 2: ConfirmDeleteSelectedWordList(); break;
    case 3: ConfirmRenameSelectedWordList(); break;
    default: BackupSelectedWordList(); break;
    }
    MaskNames.chosen = -1;
    ListMaskNames();
    if (MaskNames.count == 0) ui::MenuEnd();
}

const ui::MenuItem kWordListsItems[] = {
    {WordListOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_LOAD_WORD_LIST},
    {WordListOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_MERGE_WORD_LIST},
    {WordListOpt, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_DELETE_WORD_LIST},
    {WordListOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_RENAME_WORD_LIST},
    {WordListOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_BACK_UP_WORD_LIST},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kWordListsMenu = {0, kWordListsItems};

// Runs a menu of the mode on the names listed; then loads or merges the choice, or shows the
// details of the chosen set.
void RunMaskMenu(const ui::MenuTab* table, int count) {
    // Cleared before the run so that a choice from an earlier menu cannot be carried out after a
    // cancel.
    g_sets_choice = SetsMenuChoice::None;
    seqSetFlags.SeqSetReportWanted = false;
    MaskNames.chosen = -1;
    ui::MenuRun(table, count, ModeTitle(), 1, 1, 0);
    // The chosen index still fits here, since the load and details handlers end the menu without
    // listing the names again.
    if (g_sets_choice == SetsMenuChoice::Details)
        SequenceSetDetails();
    else if (g_sets_choice == SetsMenuChoice::Load)
        LoadChosenMaskList(seqSetFlags.MaskLoadMode);
    seqSetFlags.SeqSetReportWanted = false;
    MaskNames.chosen = -1;
}

// The details item is last in the table, so running with one item fewer hides it and leaves the
// others in place.
int SetsMenuCount() {
    const int all = ui::MenuCount(kSequenceSetsItems);
    return seqSetFlags.SeqSetDetailsOffered ? all : all - 1;
}

}  // namespace

void SequenceSetsMenu() {
    // The mode comes first: ListMaskNames and the title both depend on it.
    MaskNames.mode = MASK_MODE_SEQUENCE_SETS;
    ListMaskNames();
    if (MaskNames.count == 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_SEQUENCE_SETS_AVAILABLE);
        return;
    }
    RunMaskMenu(&kSequenceSetsMenu, SetsMenuCount());
}

void WordListsMenu() {
    MaskNames.mode = MASK_MODE_WORD_LISTS;
    ListMaskNames();
    if (MaskNames.count == 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_WORD_LISTS_AVAILABLE);
        return;
    }
    RunMaskMenu(&kWordListsMenu, ui::MenuCount(kWordListsItems));
}

// ---------------------------------------------------------------- old MTI keys

void WidenSetKey(uint8_t* key, int* length) {
    if (!key || !length) return;
    // A two-byte directory key gets a high byte of 0, so set 5 stays set 5. The caller's buffer
    // needs room for the added byte, and a directory key that already has three bytes is left
    // alone.
    if (*length == 2 && key[0] == SET_DIRECTORY_KEY) {
        key[2] = 0;
        *length = 3;
    } else if (*length == 3 && key[0] == SET_PIECE_KEY) {
        key[3] = 0;
        *length = 4;
    }
}

// ---- the screen audit's openers (ui/menu_audit.h): the menus over two names put in the list,
// so that they open whatever sets the vocabulary holds
namespace {

// Overwrites the shared list without restoring it; the regular menus list the names again when
// they open. The two names are already in sorted order.
void AuditNames(int mode) {
    MaskNames.mode = mode;
    MaskNames.count = 2;
    snprintf(MaskNames.name[0], MASK_NAME_SIZE, "%s", "Animals");
    snprintf(MaskNames.name[1], MASK_NAME_SIZE, "%s", "Colours and shapes");
}
void SetsMenuAudit() {
    AuditNames(MASK_MODE_SEQUENCE_SETS);
    const bool offered = seqSetFlags.SeqSetDetailsOffered;
    // Forced on so that the details item is shown as well, then put back to what it was.
    seqSetFlags.SeqSetDetailsOffered = true;
    RunMaskMenu(&kSequenceSetsMenu, SetsMenuCount());
    seqSetFlags.SeqSetDetailsOffered = offered;
}
void WordListsMenuAudit() {
    AuditNames(MASK_MODE_WORD_LISTS);
    RunMaskMenu(&kWordListsMenu, ui::MenuCount(kWordListsItems));
}
void ChooserAudit() {
    AuditNames(MASK_MODE_SEQUENCE_SETS);
    RunMaskChooser(ui::PROMPT_CHOOSE_SEQUENCE_SET_TO_LOAD);
}
TOLVERN_MENU_AUDIT(kSequenceSetsMenu, "", SetsMenuAudit);
TOLVERN_MENU_AUDIT(kWordListsMenu, "", WordListsMenuAudit);
TOLVERN_MENU_AUDIT(kMaskChooserMenu, "", ChooserAudit);

}  // namespace

}  // namespace vocabfiles
