// The memory-transfer menu ("TRANSFER MEMORY MENU") and its save sub-menu.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "comm/ir.h"
#include "comm/phonebook.h"
#include "device/tones.h"
#include "mti.h"
#include "mti_ir.h"
#include "vocab/textentry.h"
#include "platform/trace.h"
#include "ui/display_keys.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/activity_manager.h"
#include "vocab/dbase.h"
#include "vocab/areas.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/page_transfer.h"
#include "vocabfiles/VocMask.h"
#include "vscene.h"
#include "vocabfiles/mti_internal.h"

namespace vocabfiles {

namespace {

// The transfer method the menu shows (0 automatic, 1 USB disk, 2 SD card).
int32_t MtiMethod = 0;

// Either direction of the key counts as a press for a plain command item. Items that go through
// this test run on both, while those that compare with MENU_INCREASE themselves ignore a decrease.
// Any other action does nothing in either kind.
bool Selected(int action) { return action == ui::MENU_INCREASE || action == ui::MENU_DECREASE; }

// Back to the transfer menu after an item: the file browser and the name entries an item
// opens leave their own title in the menu's message line.
void BackToMenu() {
    ui::MenuSetMessage(ui::PROMPT_TRANSFER_MENU, 0);
    ui::MenuRedraw();
}

// Runs a load with the transfer speed setting kept as it was.
void Load(int kind, int area) {
    // The value is copied before the import because a load can reset the whole status record: the
    // settings record of an old file does so. Reading it afterwards could return a default or the
    // file's own value.
    const int32_t baud = frame::status.MtiBaudRate;
    MtiImport(kind, area);
    frame::IntSettingSet(frame::status.MtiBaudRate, baud);
    BackToMenu();
}

// Area 0 stands for the whole device here, while user areas count from 1. Load returns no result,
// so the icon merge and the refresh of lists and masks run after a cancelled or failed load too.
// Load has already redrawn the menu by then.
void LoadEntireDeviceOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    Load(KIND_LOAD, 0);
    MergeIconImports();
    FreeSequenceLists();
    UpdateVocabMasks();
}

// The first 0 asks for the whole device instead of one area. The second 0 marks a full export; the
// save sub-menu passes 1 there, together with a choice of pages or activities.
void SaveEntireDeviceOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    MtiExport(0, 0);
    BackToMenu();
}

void LoadUserAreaOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    const int area = vocab::ChooseUserArea(ui::PROMPT_AREA_TO_LOAD);
    // A result below 1 means no area was chosen. It must not go further, since area 0 would turn
    // the request into a load of the whole device.
    if (area < 1) {
        BackToMenu();
        return;
    }
    // Yes loads over an erased area, and any other answer merges the file into what the area
    // holds. The question therefore offers no way to cancel: No still goes on to the import.
    const int kind = ui::PromptBox(ui::MB_YESNO, ui::PROMPT_ERASE_BEFORE_LOAD) == ui::MB_ANSWER_YES ? KIND_LOAD : KIND_MERGE_AREA;
    Load(kind, area);
    MergeIconImports();
    // The sequence lists and masks in memory belong to the area in use, so loading a different
    // area leaves them as they are. The area number is compared after the load, not before it.
    if (area == MtiCurrentArea()) {
        FreeSequenceLists();
        UpdateVocabMasks();
    }
}

void SaveUserAreaOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    const int area = vocab::ChooseUserArea(ui::PROMPT_AREA_TO_SAVE);
    // As with loading, 0 must be stopped here, or the export would write the whole device instead
    // of one area.
    if (area < 1) {
        BackToMenu();
        return;
    }
    MtiExport(area, 0);
    BackToMenu();
}

void ImportIconsOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    MtiImport(KIND_ICON_FOLDER, 0);
    MergeIconImports();
    BackToMenu();
}

void LoadIconsFromMtiOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    Load(KIND_ICON_MTI, 0);
}

void LoadPagesOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    VocabMaskReset(MtiCurrentArea());
    // Pages go into the area in use without asking, unlike the user area load, which lets the user
    // pick one.
    Load(KIND_PAGES, MtiCurrentArea());
}

void ImportScenesOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    device::StorageUseBegin();
    // Zero from the storage choice means there is nothing to import from. The use of the storage
    // is ended on that path as well, so a return added between begin and end would leave the pair
    // unbalanced.
    if (device::ChooseTransferStorage(0, 0) != 0) VSImportAll();
    device::StorageUseEnd();
}

// The infrared devices and the contacts travel by the transfers of their own module.
void LoadIrDeviceOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The target number is settled before a file is chosen: a free number, or that of a device to
    // replace. Both branches let through only numbers from IR_FIRST_USER_DEVICE up, as the lower
    // ones belong to the built-in devices.
    int device;
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REPLACE_EXISTING_DEVICE_Q) != ui::MB_ANSWER_YES) {
        device = comm::IrFindFreeNumber(comm::IR_KIND_DEVICE);
        // Anything below the user range counts as no free number, which also covers a negative
        // result.
        if (device < comm::IR_FIRST_USER_DEVICE) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_TOO_MANY_DEVICES);
            BackToMenu();
            return;
        }
    } else {
        device = comm::IrChooseDevice(ui::PROMPT_SELECT_DEVICE_TO_REPLACE);
        // This is tested before the built-in range. A cancelled choice is negative and would
        // otherwise pass the next test too, giving the user a message about internal devices.
        if (device < 0) {
            BackToMenu();
            return;
        }
        if (device < comm::IR_FIRST_USER_DEVICE) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_CANT_REPLACE_INTERNAL_DEVICE);
            BackToMenu();
            return;
        }
    }
    // The device is kept aside until the chosen file has come in whole: a load that is
    // cancelled or fails leaves it as it was.
    const IrDeviceSnapshot before = MtiSnapshotIrDevice(device);
    // Erasing has to follow the snapshot, which would otherwise hold nothing to put back. It also
    // empties the number, so that a name found there after the import can only have come from the
    // file.
    MtiEraseIrDevice(device);
    // MtiImport has no parameter for a device number, so it travels in this global. It goes back
    // to -1 straight after the import, so that a later one does not store infrared records under
    // this number.
    MtiIrImportDevice = device;
    MtiImport(KIND_IR, 0);
    MtiIrImportDevice = -1;
    char name[comm::IR_NAME_MAX + 1] = "";
    // The result of MtiImport is not used; the name record is the sign of success. No name means
    // that no device came in, and the old records return.
    if (!comm::IrGetDeviceName(device, name)) {
        MtiRestoreIrDevice(before);
        BackToMenu();
        return;
    }
    // The device's own number is passed along because its name is already stored: without that
    // exception the loaded name would clash with itself.
    if (comm::IrNameInUse(comm::IR_KIND_DEVICE, name, device)) {
        // Two devices may not share a name: the loaded one is renamed before it stays.
        ui::PromptBox(ui::MB_OK, ui::PROMPT_DEVICE_NAME_EXISTS);
        // The loop below ends in two ways, on a cancelled entry and on an accepted name; this flag
        // tells them apart.
        bool named = false;
        for (;;) {
            char text[comm::IR_NAME_MAX + 1];
            // Each round starts again from the loaded name, not from the text just refused,
            // because name changes only once an entry is accepted.
            snprintf(text, sizeof text, "%s", name);
            int length = 0;
            if (!vocab::EditTextBuffer(comm::IR_NAME_MAX, text, &length, ui::PromptText(ui::PROMPT_DEVICE_NAME_EXISTS), 0,
                                       nullptr, 0))
                break;
            // Capitals are made before the name is compared, so the form that is checked is the
            // form that is stored. The cast to unsigned char is needed because toupper is
            // undefined for negative values, which accented characters can have.
            for (char* p = text; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
            // An empty entry is refused like a taken one, and the question comes again. With
            // another device called "TV", typing "tv" becomes "TV" and is refused, while "tv 2"
            // becomes "TV 2" and is accepted if no other device has it.
            if (length > 0 && !comm::IrNameInUse(comm::IR_KIND_DEVICE, text, device)) {
                snprintf(name, sizeof name, "%s", text);
                named = true;
                break;
            }
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NAME_ALREADY_IN_USE);
        }
        if (!named) {
            // Without a name of its own the loaded device does not stay.
            MtiRestoreIrDevice(before);
            BackToMenu();
            return;
        }
        if (MtiRenameIrDevice(device, name) == -2) ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_MEMORY_TO_RENAME_DEVICE);
    }
    BackToMenu();
}
void SaveIrDeviceOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int device = comm::IrChooseDevice(ui::PROMPT_SELECT_DEVICE_TO_SAVE);
    // A negative number means nothing was chosen. Built-in devices are not turned away here: they
    // can be saved, though a load may not replace them.
    if (device >= 0) MtiExportIrDevice(device);
    BackToMenu();
}
void LoadContactsOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The question is asked only when there is a phone book to lose; without one the load starts
    // at once.
    if (comm::bPhoneBookExists && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_LOADING_CONTACTS_ERASES_Q) != ui::MB_ANSWER_YES) {
        BackToMenu();
        return;
    }
    MtiImport(KIND_CONTACTS, 0);
    BackToMenu();
}
void SaveContactsOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MtiExportContacts();
    BackToMenu();
}

void MtiMethodOption(int action, int key, const ui::MenuItem*) {
    // The value stops at both ends instead of wrapping round, which also keeps it a valid index
    // into the three texts. From 0, one increase gives 1 and shows the USB disk text; a second
    // gives 2, and a third stays at 2. Any other action leaves the value alone and just shows it.
    if (action == ui::MENU_INCREASE && MtiMethod < 2) ++MtiMethod;
    else if (action == ui::MENU_DECREASE && MtiMethod > 0) --MtiMethod;
    static const int kTexts[3] = {ui::PROMPT_AUTO, ui::PROMPT_USB_DISK, ui::PROMPT_SD_CARD};
    ui::MenuShowValue(key, ui::PromptText(kTexts[MtiMethod]));
}

void DeleteMtiFileOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    ui::DeleteFilesDialog();
    BackToMenu();
}

void SelectSaveDirectoryOption(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    device::SelectSaveDirectory();
}

// ---------------------------------------------------------------- the save sub-menu

void SaveChosen(const MtiExportChoice& choice) {
    // The choice holds plain pointers into vectors owned by the calling option. They stay valid
    // because the caller is still running while the export works, so the choice must not be kept
    // beyond this call.
    MtiExport(MtiCurrentArea(), 1, choice);
    ui::MenuEnd();
}

void SavePageOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int page = vocab::ChoosePage(ui::PROMPT_CHOOSE_PAGE, 0);
    // Unlike activities, pages have no usable number 0 here, so 0 counts as nothing chosen. The
    // sub-menu then stays open, whereas a save closes it.
    if (page < 1) {
        ui::MenuRedraw();
        return;
    }
    MtiExportChoice choice;
    choice.page = page;
    SaveChosen(choice);
}

void SaveActivityOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int activity = vocab::ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY);
    // Activity 0 is a valid choice, so only a negative number means cancelled.
    if (activity < 0) {
        ui::MenuRedraw();
        return;
    }
    MtiExportChoice choice;
    choice.activity = activity;
    SaveChosen(choice);
}

// The pages a user may save (4 to 3999 with a name; "ZZ!" names are the device's own), marked
// by the user in the page list menu; 1 after OK, with the list and its marks in list.
int BuildPageSaveList(std::vector<uint16_t>* list) {
    list->clear();
    // MarkedPages is shared: it feeds the page list menu and receives the user's marks. It is
    // rebuilt on each call, which drops marks from an earlier use, and the caller gets a copy of
    // its own.
    vocab::MarkedPages.count = 0;
    // The second condition keeps the fill inside the entries array. Once PAGE_LIST_MAX pages are
    // listed, pages with higher numbers are not offered.
    for (int p = vocab::FIRST_USER_PAGE; p < vocab::MAX_PAGES && vocab::MarkedPages.count < vocab::PAGE_LIST_MAX; ++p)
        if (vocab::pageState.PageNames[p][0] && strncmp(vocab::pageState.PageNames[p], "ZZ!", 3) != 0)
            vocab::MarkedPages.entries[vocab::MarkedPages.count++] = static_cast<uint16_t>(p);
    if (vocab::MarkedPages.count == 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_PAGES);
        return 0;
    }
    // Cancelling gives 0 just as an empty list does, and the list stays empty; callers treat both
    // as nothing to save.
    if (!vocab::ChoosePageFromList(ui::PROMPT_SELECT_PAGES_TO_SAVE)) return 0;
    // The writer takes the list with its marks: a marked entry is a page to save.
    list->assign(vocab::MarkedPages.entries, vocab::MarkedPages.entries + vocab::MarkedPages.count);
    return 1;
}

// The activities a user marks in the activity list menu: 1 after OK.
int BuildActivitySaveList(std::vector<uint8_t>* selected) {
    // The buffer starts at zero so that no activity is marked when the menu opens, and it has the
    // full selection size whatever the user picks.
    selected->assign(vocab::ACT_SELECTION_SIZE, 0);
    return vocab::ActivityListMenu(ui::PROMPT_SELECT_ACTIVITIES_TO_SAVE, selected->data());
}

void SaveMultiplePagesOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::vector<uint16_t> list;
    if (!BuildPageSaveList(&list)) {
        ui::MenuRedraw();
        return;
    }
    MtiExportChoice choice;
    choice.pages = list.data();
    // This counts the listed pages, not the marked ones: with ten named pages of which two are
    // marked it is 10, and the marks in the entries tell them apart.
    choice.pageCount = static_cast<int32_t>(list.size());
    SaveChosen(choice);
}

void SaveMultipleActivitiesOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::vector<uint8_t> acts;
    if (!BuildActivitySaveList(&acts)) {
        ui::MenuRedraw();
        return;
    }
    MtiExportChoice choice;
    choice.acts = acts.data();
    // The count is the size of the selection buffer, not the number of activities marked.
    choice.actCount = vocab::ACT_SELECTION_SIZE;
    SaveChosen(choice);
}

void SavePagesAndActivitiesOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::vector<uint16_t> list;
    std::vector<uint8_t> acts;
    // The page list comes first, and if it is cancelled or has no pages the activity list is not
    // opened. Leaving either list saves nothing.
    if (!BuildPageSaveList(&list) || !BuildActivitySaveList(&acts)) {
        ui::MenuRedraw();
        return;
    }
    MtiExportChoice choice;
    choice.pages = list.data();
    choice.pageCount = static_cast<int32_t>(list.size());
    choice.acts = acts.data();
    choice.actCount = vocab::ACT_SELECTION_SIZE;
    SaveChosen(choice);
}

// Cancel and OK share this handler because the sub-menu holds no values to keep or drop; each save
// runs as soon as its item is pressed.
void SavePagesMenuClose(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

const ui::MenuItem kSaveItems[] = {
    {SavePageOption, -1, 1, ui::KeyAt(0, 3), 0x0B, ui::PROMPT_SAVE_PAGE},
    {SaveActivityOption, -1, 1, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_SAVE_ACTIVITY},
    {SaveMultiplePagesOption, -1, 1, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_SAVE_MULTIPLE_PAGES},
    {SaveMultipleActivitiesOption, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_SAVE_MULTIPLE_ACTS},
    {SavePagesAndActivitiesOption, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_SAVE_PAGES_ACTS},
    {SavePagesMenuClose, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    {SavePagesMenuClose, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
};
// Without the icon-sequence method: a page or several pages.
const ui::MenuItem kSaveItemsNoSeq[] = {
    {SavePageOption, -1, 1, ui::KeyAt(0, 3), 0x0B, ui::PROMPT_SAVE_PAGE},
    {SaveMultiplePagesOption, -1, 1, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_SAVE_MULTIPLE_PAGES},
    {SavePagesMenuClose, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    {SavePagesMenuClose, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
};
const ui::MenuTab kSaveMenu = {0, kSaveItems};
const ui::MenuTab kSaveMenuNoSeq = {0, kSaveItemsNoSeq};

void SavePagesMenu(int action, int, const ui::MenuItem*) {
    if (!Selected(action)) return;
    // The setting is read once so that table, item count and title agree. MenuTab carries no
    // count: the full table has seven items and the short one four, so the larger count with the
    // short table would run past its end.
    const bool noSeq = frame::Globals.NoSequicon != 0;
    ui::MenuRun(noSeq ? &kSaveMenuNoSeq : &kSaveMenu, noSeq ? ui::MenuCount(kSaveItemsNoSeq) : ui::MenuCount(kSaveItems),
                noSeq ? ui::PROMPT_SAVE_PAGES : ui::PROMPT_SAVE_PAGES_ACTS, 0, 1, 0);
    // The sub-menu showed its own title in the message line, so the transfer menu's title is put
    // back once it has closed.
    ui::MenuSetMessage(ui::PROMPT_TRANSFER_MENU, 0);
}

// One list serves both variants, so items, order and keys cannot drift apart; only the labels of
// the two page items differ. The positions matter: SavePagesMenu is at index 7 counting from 0,
// and the screen audit presses it by that number.
#define TRANSFER_ITEMS(LOAD_PAGES, SAVE_PAGES)                                                               \
    {LoadEntireDeviceOption, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_LOAD_DEVICE},                          \
        {SaveEntireDeviceOption, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_SAVE_DEVICE},                      \
        {LoadUserAreaOption, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_LOAD_AREA},                            \
        {SaveUserAreaOption, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_SAVE_AREA},                            \
        {ImportIconsOption, -1, 1, ui::KeyAt(0, 2), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_ICONS},                          \
        {LoadIconsFromMtiOption, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_LOAD_ICONS},                       \
        {LoadPagesOption, -1, 1, ui::KeyAt(2, 2), ui::SM_MENU_KEY, LOAD_PAGES},                              \
        {SavePagesMenu, -1, 1, ui::KeyAt(3, 2), ui::SM_MENU_KEY, SAVE_PAGES},                                \
        {ImportScenesOption, -1, 1, ui::KeyAt(0, 4), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_SCENES},                        \
        {LoadIrDeviceOption, -1, 1, ui::KeyAt(1, 4), ui::SM_MENU_KEY, ui::PROMPT_LOAD_IR},                              \
        {SaveIrDeviceOption, -1, 1, ui::KeyAt(2, 4), ui::SM_MENU_KEY, ui::PROMPT_SAVE_IR},                              \
        {MtiMethodOption, ui::PROMPT_MTI_METHOD, 2, ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP}, \
        {DeleteMtiFileOption, -1, 1, ui::KeyAt(2, 7), ui::SM_MENU_KEY, ui::PROMPT_DELETE_MTI},                          \
        {SelectSaveDirectoryOption, -1, 1, ui::KeyAt(3, 7), ui::SM_MENU_KEY, ui::PROMPT_SELECT_SAVE_DIR},          \
        {LoadContactsOption, -1, 1, ui::KeyAt(3, 4), ui::SM_MENU_KEY, ui::PROMPT_LOAD_CONTACTS},                        \
        {SaveContactsOption, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_SAVE_CONTACTS},                        \
        ui::CancelItem(ui::KeyAt(4, 7)),                        \
        ui::OkItem(ui::KeyAt(4, 8)),

const ui::MenuItem kTransferItems[] = {TRANSFER_ITEMS(ui::PROMPT_LOAD_PAGES_ACTS, ui::PROMPT_SAVE_PAGES_ACTS)};
const ui::MenuItem kTransferItemsNoSeq[] = {TRANSFER_ITEMS(ui::PROMPT_LOAD_PAGES, ui::PROMPT_SAVE_PAGES)};
#undef TRANSFER_ITEMS
const ui::MenuTab kTransferMenu = {0, kTransferItems};
const ui::MenuTab kTransferMenuNoSeq = {0, kTransferItemsNoSeq};
// Sixteen commands plus Cancel and OK make 18. Adding an item stops the build until this number is
// updated, which is also the moment to check the index used by AuditSave.
static_assert(ui::MenuCount(kTransferItems) == 18, "the transfer menu has 18 items");

}  // namespace

void MemoryTransferMenu() {
    const bool noSeq = frame::Globals.NoSequicon != 0;
    plat::trace("mti", "menu open");
    // The count of kTransferItems is right for both tables because they come from the same macro.
    ui::MenuRun(noSeq ? &kTransferMenuNoSeq : &kTransferMenu, ui::MenuCount(kTransferItems), ui::PROMPT_TRANSFER_MENU, 1, 1, 0);
    plat::trace("mti", "menu closed");
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditTransfer() { MemoryTransferMenu(); }
void AuditSave() {
    // The press is arranged before the menu opens, since MemoryTransferMenu returns only after the
    // menu has closed.
    ui::MenuAuditPress({7});   // "Save Pages/Activities"
    MemoryTransferMenu();
}
// Runs an opener with the icon-sequence method switched off, then puts the earlier value back.
// This works because the menus read the setting when they open and the opener returns after they
// close.
void WithoutSequences(void (*open)()) {
    const int saved = frame::Globals.NoSequicon;
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    open();
    frame::GlobalSettingSet(frame::Globals.NoSequicon, saved, 0);
}
void AuditTransferNoSeq() { WithoutSequences(AuditTransfer); }
void AuditSaveNoSeq() { WithoutSequences(AuditSave); }
// One entry for each of the four tables. The menu functions pick their table from the setting
// themselves, so the short tables are reached through the wrapped openers.
TOLVERN_MENU_AUDIT(kTransferMenu, "", AuditTransfer);
TOLVERN_MENU_AUDIT(kSaveMenu, "", AuditSave);
TOLVERN_MENU_AUDIT(kTransferMenuNoSeq, "", AuditTransferNoSeq);
TOLVERN_MENU_AUDIT(kSaveMenuNoSeq, "", AuditSaveNoSeq);

}  // namespace

}  // namespace vocabfiles
