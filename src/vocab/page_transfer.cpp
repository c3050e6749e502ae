// Copying pages between user areas: the marked page list, export of the marked pages into the
// import area (10), import from there into another user area under free numbers, and the
// "Copy Pages" command of the user area menu.
#include "page_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "activity_copy.h"
#include "areas.h"
#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "page.h"
#include "page_cmds.h"
#include "page_copy.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "ui/texts.h"
#include "vocabfiles/ravu.h"

namespace vocab {

// Copies pages between user areas by way of ALT_AREA. BuildMarkedPageList fills MarkedPages, the
// user or MarkAllPages sets marks in it, ExportMarkedPages copies the marked pages from PAGE_AREA
// to ALT_AREA, and ImportMarkedPages copies them from there into PAGE_AREA after SwitchUserArea
// has changed areas. Export and import both read the marks in MarkedPages, so the list must not be
// rebuilt between them. ListPages uses the same list and the same choosing screen for pages
// excluded from the ravu zerav.
MarkedPageList MarkedPages;

namespace {

// A page number is split over two key bytes, the low 6 bits here and the rest in Hi. Page 200
// gives Lo 8 and Hi 3, since 3 * 64 + 8 = 200.
uint8_t Lo(int p) { return static_cast<uint8_t>(p & 63); }
uint8_t Hi(int p) { return static_cast<uint8_t>(p >> 6); }

// The keys of every record of page p in an area (the key records, map, prompts, patterns).
std::vector<std::vector<uint8_t>> PageRecordKeys(int area, int p) {
    // The keys are gathered before the caller copies a record, so no copying happens in the middle
    // of the search. DbFindNext is given no area and continues the search DbFindFirst began.
    std::vector<std::vector<uint8_t>> keys;
    const uint8_t prefix[2] = {Lo(p), Hi(p)};
    if (DbFindFirst(prefix, 2, nullptr, area) <= 0) return keys;
    uint8_t key[DB_MAX_KEY];
    int len = 0;
    while (DbFindNext(prefix, 2, key, &len) > 0) keys.emplace_back(key, key + len);
    return keys;
}

// The DB_ result is passed on unchanged because callers treat DB_OK, DB_ABSENT and DB_FULL
// differently.
int CopyKeyed(int fromArea, const std::vector<uint8_t>& from, int toArea, const std::vector<uint8_t>& to) {
    return CopyRecordWhole(fromArea, from.data(), static_cast<int>(from.size()), toArea, to.data(), static_cast<int>(to.size()));
}

// Works only on keys that begin with the page bytes, as those from PageRecordKeys do. {8, 3, 0x21}
// of page 200 becomes {5, 0, 0x21} for page 5. Header and scene keys hold the page in bytes 1 and
// 2, so they are built anew instead.
std::vector<uint8_t> Retarget(const std::vector<uint8_t>& key, int q) {
    std::vector<uint8_t> out = key;
    out[0] = Lo(q);
    out[1] = Hi(q);
    return out;
}

// Removes a page the import could not finish and says which one.
void DropHalfPage(int page, const char* name) {
    char shown[PAGE_NAME_SIZE];
    snprintf(shown, sizeof shown, "%s", name);
    DeletePage(page);
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PAGE_NOT_COPIED), shown);
    ui::message_box(ui::MB_OK, text);
    plat::trace("pages", "import of %s stopped", shown);
}

}  // namespace

void BuildMarkedPageList() {
    MarkedPages.count = 0;
    // When the list is full the scan ends, and pages with higher numbers are left out.
    for (int p = FIRST_USER_PAGE; p < MAX_PAGES && MarkedPages.count < PAGE_LIST_MAX; ++p) {
        const char* name = pageState.PageNames[p];
        if (!name[0] || (!ui::testMode.bSqpMode && strncmp(name, "ZZ!", 3) == 0)) continue;
        // The bare number is stored, so both mark bits start clear. This needs page numbers that
        // fit in 14 bits.
        MarkedPages.entries[MarkedPages.count++] = static_cast<uint16_t>(p);
    }
}

void MarkAllPages(int on) {
    for (int i = 0; i < MarkedPages.count; ++i) {
        uint16_t& e = MarkedPages.entries[i];
        // Marking 200 (0x00C8) gives 0x40C8, and the mask brings back 0x00C8. Marking leaves the
        // upper mark bit as it is, while unmarking clears both.
        e = on ? static_cast<uint16_t>(e | MARK_BIT_14) : static_cast<uint16_t>(e & MARK_PAGE_MASK);
    }
}

// Stops at the first page that fails. Pages copied before it stay in ALT_AREA until the caller
// releases that area.
bool ExportMarkedPages() {
    for (int i = 0; i < MarkedPages.count; ++i) {
        const uint16_t e = MarkedPages.entries[i];
        if (!(e & MARK_BITS)) continue;
        const int p = e & MARK_PAGE_MASK;
        const std::vector<uint8_t> header = {PAGE_HEADER_KEY, Lo(p), Hi(p)}, scene = {PAGE_SCENE_KEY, Lo(p), Hi(p)};
        bool ok = CopyKeyed(PAGE_AREA, header, ALT_AREA, header) == DB_OK;
        // After a failed header copy the scene is not tried, and DB_OK stands in so that only ok
        // decides. A page need not have a scene, so DB_ABSENT passes on the next line.
        const int s = ok ? CopyKeyed(PAGE_AREA, scene, ALT_AREA, scene) : DB_OK;
        ok = ok && (s == DB_OK || s == DB_ABSENT);
        // A page that has already failed loops over an empty list and falls through to the message
        // below.
        for (const auto& key : ok ? PageRecordKeys(PAGE_AREA, p) : std::vector<std::vector<uint8_t>>{}) {
            if (CopyKeyed(PAGE_AREA, key, ALT_AREA, key) != DB_OK) {
                ok = false;
                break;
            }
        }
        if (!ok) {
            // The import area could not take the page: stop with the message.
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            plat::trace("pages", "export of %d stopped", p);
            return false;
        }
    }
    return true;
}

// Each page goes through the same order: a number is available, the name is settled, then header,
// scene, keyed records and recordings are copied. A page is counted only after its last step, and
// a full area or card ends the whole import while earlier pages stay.
int ImportMarkedPages(int fromArea, int force, int replace) {
    int imported = 0;
    for (int i = 0; i < MarkedPages.count; ++i) {
        const uint16_t e = MarkedPages.entries[i];
        if (!(e & MARK_BITS)) continue;
        const int p = e & MARK_PAGE_MASK;
        // Asked anew for each page, since the one before may have taken a number.
        if (AllocPageNumber(0) <= 0) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_MAX_PAGES);
            break;
        }
        const std::vector<uint8_t> header = {PAGE_HEADER_KEY, Lo(p), Hi(p)}, scene = {PAGE_SCENE_KEY, Lo(p), Hi(p)};
        char name[DB_MAX_LABEL + 1] = {};
        // The page name is the label of its header record. A marked page with no readable header
        // in ALT_AREA is passed over without being counted.
        if (DbReadRecord(ALT_AREA, header.data(), 3, {.label = name}) < 0) continue;
        int target = p;
        if (!force || replace) {
            // -2 skips this page, and a positive result is the page number to use. With other
            // results the page keeps its own number as first choice.
            const int replaced = ConfirmPageReplace(name, force);
            if (replaced == -2) continue;
            if (replaced > 0) target = replaced;
        }
        // The wanted number is used only when it has no name and is free. Otherwise the page moves
        // to a new number, and the keys copied below are changed to match.
        if (pageState.PageNames[target][0] || !PageNumberFree(target)) {
            target = AllocPageNumber(1);
            if (!FRAME_CHECK(target > 0)) break;
        }
        // The header goes first. If it fails, no other record and no name has been stored for the
        // target, so there is nothing to remove.
        if (CopyKeyed(ALT_AREA, header, PAGE_AREA, {PAGE_HEADER_KEY, Lo(target), Hi(target)}) != DB_OK) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            break;
        }
        // From here the page is known by name, so a later stop has to take it away again through
        // DropHalfPage.
        snprintf(pageState.PageNames[target], PAGE_NAME_SIZE, "%s", name);
        // Only DB_FULL stops the page, so one without a scene carries on.
        bool stopped = CopyKeyed(ALT_AREA, scene, PAGE_AREA, {PAGE_SCENE_KEY, Lo(target), Hi(target)}) == DB_FULL;
        bool card_full = false;
        // The keys are looked up under the old number p, because ALT_AREA still holds the page as
        // it was exported.
        for (const auto& key : stopped ? std::vector<std::vector<uint8_t>>{} : PageRecordKeys(ALT_AREA, p)) {
            const std::vector<uint8_t> to = Retarget(key, target);
            if (CopyKeyed(ALT_AREA, key, PAGE_AREA, to) == DB_FULL) {
                stopped = true;
                break;
            }
            int recorded = 0;
            // Recordings belong to three-byte keys, which are the two page bytes and the location.
            // The flag is read back from the copied record, and records without one need no file
            // work.
            if (key.size() != 3 || DbReadRecord(PAGE_AREA, to.data(), 3, {.recorded = &recorded}) < 0 || !recorded) continue;
            // The source path uses the old key and fromArea. The destination path uses the new key
            // and names no area, so the target user area must already be current.
            const std::string from_file = device::RspFilePath(key.data(), 3, 'P', fromArea);
            const std::string to_file = device::RspFilePath(to.data(), 3, 'P');
            std::string bytes;
            // A recording that is absent or unreadable is skipped, and the page still counts as
            // imported.
            if (!plat::file_exists(from_file) || !plat::read_file(from_file, &bytes)) continue;
            const std::string folder = to_file.substr(0, to_file.rfind('\\'));
            // The parent folder is made before the folder itself. For a path such as a\b\c, folder
            // is a\b and the parent is a.
            plat::create_directory(folder.substr(0, folder.rfind('\\')));
            plat::create_directory(folder);
            const int64_t free_bytes = plat::free_space(folder);
            // A negative free size skips the comparison and lets the write decide. A failed write
            // is handled like a full card.
            if ((free_bytes >= 0 && free_bytes < static_cast<int64_t>(bytes.size())) ||
                !plat::write_file_atomic(to_file, bytes)) {
                card_full = stopped = true;
                break;
            }
        }
        if (stopped) {
            // The extra beep and message are for recordings that did not fit. When the record area
            // is full, only the message in DropHalfPage appears.
            if (card_full) {
                device::Rasp();
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_TOTAL_MEMORY);
            }
            DropHalfPage(target, name);
            break;
        }
        ++imported;
        plat::trace("pages", "imported %d as %d", p, target);
    }
    return imported;
}

// ---------------------------------------------------------------- choosing pages to copy

namespace {

constexpr int kMarkControls = 6;   // Select All, Unselect All, Previous, More, Cancel, OK
constexpr int kColumns = 9;
// Index in MarkedPages of the page shown in the first cell.
int g_first = 0;
// Becomes 1 only through MarkOkOpt, so a menu ended in another way reads as cancelled.
int g_chose = 0;

void MarkCellOpt(int action, int key, const ui::MenuItem*);
void MarkControlOpt(int action, int key, const ui::MenuItem*);
void MarkOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_chose = 1;
    ui::MenuEnd();
}

// The controls come before the page cells, so a shorter item count drops unused cells at the end
// and keeps the controls.
ui::MenuItem g_markItems[kMarkControls + PAGE_LIST_SCREEN];
const ui::MenuTab kMarkMenu = {0, g_markItems};

// With 10 pages left from g_first the count is 16, provided a screen holds at least 10 cells.
int MarkItemCount() { return std::min(MarkedPages.count - g_first + kMarkControls, PAGE_LIST_SCREEN + kMarkControls); }

void BuildMarkMenu() {
    g_markItems[0] = ui::MenuItem{MarkControlOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_SELECT_ALL};
    g_markItems[1] = ui::MenuItem{MarkControlOpt, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_UNSELECT_ALL};
    g_markItems[2] = ui::MenuItem{MarkControlOpt, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_markItems[3] = ui::MenuItem{MarkControlOpt, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_markItems[4] = ui::CancelItem(ui::KeyAt(4, 7));
    g_markItems[5] = ui::MenuItem{MarkOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK};
    // Cell 13 lands on row 1, column 4. MarkCellOpt reverses this sum, so both must use kColumns.
    for (int k = 0; k < PAGE_LIST_SCREEN; ++k)
        g_markItems[kMarkControls + k] = ui::MenuItem{MarkCellOpt, -1, 1, ui::KeyAt(k / kColumns, k % kColumns), 1, 0};
}

void MarkCellOpt(int action, int key, const ui::MenuItem*) {
    // Key 0x14 is row 1, column 4, giving 1 * 9 + 4 = 13, to which the scroll position is added.
    const int index = (key >> 4) * kColumns + (key & 15) + g_first;
    if (index < 0 || index >= MarkedPages.count) return;
    uint16_t& e = MarkedPages.entries[index];
    if (action == ui::MENU_INCREASE) {
        // Either bit counts as marked, so unmarking has to clear both.
        e = (e & MARK_BITS) ? static_cast<uint16_t>(e & MARK_PAGE_MASK) : static_cast<uint16_t>(e | MARK_BIT_14);
        ui::MenuRedraw();
        return;
    }
    if (action != ui::MENU_DRAW) return;
    ui::MenuKeyText(key, 1, pageState.PageNames[e & MARK_PAGE_MASK], 1, ((e & MARK_BITS) ? 0x808080u : ui::WHITE) | ui::COLOR_FILL, 0);
}

void MarkControlOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The controls share row 4, so the column alone tells them apart. The case numbers must match
    // the columns given in BuildMarkMenu.
    switch (key & 15) {
    case 0: MarkAllPages(1); break;
    case 1: MarkAllPages(0); break;
    case 5: g_first = PageListPreviousScreen(MarkedPages.count, g_first); break;
    case 6: g_first = PageListNextScreen(MarkedPages.count, g_first); break;
    default: return;
    }
    // Scrolling changes how many pages are left to show, so the menu needs the new item count
    // before it is redrawn.
    ui::MenuSetCurrent(&kMarkMenu, MarkItemCount());
    ui::MenuRedraw();
}

}  // namespace

int ChoosePageFromList(int title) {
    if (!vocab::CheckVocSpace()) return 0;
    // The marks are bits of the entries and move with them. Equal names keep the order they had,
    // which is number order after BuildMarkedPageList.
    std::stable_sort(MarkedPages.entries, MarkedPages.entries + MarkedPages.count, [](uint16_t a, uint16_t b) {
        return ComparePageNames(pageState.PageNames[a & MARK_PAGE_MASK], pageState.PageNames[b & MARK_PAGE_MASK]) < 0;
    });
    if (MarkedPages.count == 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_PAGES);
        return 0;
    }
    g_first = 0;
    g_chose = 0;
    BuildMarkMenu();
    ui::MenuRun(&kMarkMenu, MarkItemCount(), title, 0, 1, 0);
    return g_chose;
}

// ---------------------------------------------------------------- the ravu zerav's pages

void MarkRavuExcludedPages() {
    for (int i = 0; i < MarkedPages.count; ++i) {
        uint16_t& e = MarkedPages.entries[i];
        // The old marks are removed first, so that the test below gets a bare page number.
        e = static_cast<uint16_t>(e & MARK_PAGE_MASK);
        if (vocabfiles::RavuIsExcluded(e, vocabfiles::RAVU_PAGE)) e = static_cast<uint16_t>(e | MARK_BIT_14);
    }
}

int ApplyRavuPageMarks() {
    int changed = 0;
    for (int i = 0; i < MarkedPages.count; ++i) {
        const uint16_t e = MarkedPages.entries[i];
        const int page = e & MARK_PAGE_MASK;
        const bool marked = (e & MARK_BITS) != 0;
        // Pages whose mark already agrees with their state are left alone, so the result counts
        // real changes only.
        if (marked == (vocabfiles::RavuIsExcluded(page, vocabfiles::RAVU_PAGE) != 0)) continue;
        if (marked)
            vocabfiles::RavuExcludeItem(page, vocabfiles::RAVU_PAGE);
        else
            vocabfiles::RavuIncludeItem(page, vocabfiles::RAVU_PAGE);
        ++changed;
    }
    return changed;
}

void ListPages() {
    BuildMarkedPageList();
    if (MarkedPages.count == 0) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_PAGES);
        return;
    }
    // The current state has to be marked before the user sees the list, because ApplyRavuPageMarks
    // later takes an unmarked entry as a page to include.
    MarkRavuExcludedPages();
    if (!ChoosePageFromList(ui::PROMPT_PAGES_TO_EXCLUDE_FROM_RAVU)) return;
    // The marks are applied inside the argument of the trace call, so removing this line would
    // also remove the change itself.
    plat::trace("pages", "ravu zerav exclusions changed %d", ApplyRavuPageMarks());
}

// ---------------------------------------------------------------- the command

void CopyPagesCmd(int all) {
    if (!device::BatteryOkForSave()) return;
    BuildMarkedPageList();
    if (MarkedPages.count == 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_PAGES);
        return;
    }
    // Kept so that the command can return to this area after the import.
    const int source = frame::Globals.Area;
    const int target = ChooseUserArea(ui::PROMPT_AREA_TO_COPY_PAGES);
    if (target <= 0) return;
    if (target == source) {
        device::Rasp();
        return;
    }
    if (all)
        MarkAllPages(1);
    else if (!ChoosePageFromList(ui::PROMPT_SELECT_PAGES_TO_COPY))
        return;
    char source_name[AREA_NAME_LEN + 1], target_name[AREA_NAME_LEN + 1];
    GetAreaName(source, source_name);
    GetAreaName(target, target_name);
    // The names are cut so that the question always fits its box.
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question, ui::PromptText(all ? ui::PROMPT_COPY_ALL_PAGES_Q : ui::PROMPT_COPY_SELECTED_PAGES_Q), source_name,
             target_name);
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return;
    // For all pages the replace question is asked once here. For selected pages force is 0, so
    // ImportMarkedPages has each name checked as it comes.
    const int replace = all ? ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REPLACE_SAME_NAME) == ui::MB_ANSWER_YES : 0;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        // The temporary area gets the size of the source page area, which is why it is created
        // before the switch.
        AltDbCreate(DbAreaSize(PAGE_AREA));
        // Export must run while the source area is current, and import only after the switch,
        // because both use PAGE_AREA.
        if (dbMem.altDbBufSize > 0 && ExportMarkedPages()) {
            SwitchUserArea(target, 0, 0);
            const int n = ImportMarkedPages(source, all, replace);
            plat::trace("pages", "copied %d pages to area %d", n, target);
            SwitchUserArea(source, 0, 0);
        } else if (dbMem.altDbBufSize <= 0) {
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
        }
        // Reached after success, a failed export and a failed creation alike.
        AltDbRelease();
    }
}

// The user area menu's "Copy Pages/Activities".
namespace {

void CopyItemOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    switch (key >> 4) {
    case 0: CopyActivitiesCmd(0); break;
    case 1: CopyActivitiesCmd(1); break;
    case 2: CopyPagesCmd(0); break;
    case 3: CopyPagesCmd(1); break;
    }
    // The commands may have put up messages of their own, so the menu's message is set again.
    ui::MenuSetMessage(ui::PROMPT_COPY_PAGES_ACTIVITIES, 0);
    ui::MenuRedraw();
}

// The order matters: CopyPagesActivitiesMenu passes a count of 4 to show only the two page items,
// Cancel and OK. The activity items must stay last.
const ui::MenuItem kCopyItems[] = {
    {CopyItemOpt, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, 3166},
    {CopyItemOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, 3167},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {CopyItemOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, 3164},
    {CopyItemOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, 3165},
};
const ui::MenuTab kCopyMenu = {0, kCopyItems};

}  // namespace

void CopyPagesActivitiesMenu(int pagesOnly) {
    ui::MenuRun(&kCopyMenu, pagesOnly ? 4 : 6, pagesOnly ? ui::PROMPT_COPY_PAGES : ui::PROMPT_COPY_PAGES_ACTIVITIES, 0, 1, 0);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditMarkPages() {
    // The chooser works on whatever the list holds, so the list is filled first.
    BuildMarkedPageList();
    ChoosePageFromList(ui::PROMPT_COPY_PAGES);
}
void AuditCopyPagesActivities() { CopyPagesActivitiesMenu(0); }
void AuditCopyPages() { CopyPagesActivitiesMenu(1); }
TOLVERN_MENU_AUDIT(kMarkMenu, "", AuditMarkPages);
TOLVERN_MENU_AUDIT(kCopyMenu, "", AuditCopyPagesActivities);
// The same menu table is registered a second time under its own name, because the shorter
// page-only form is a separate screen.
TOLVERN_MENU_AUDIT(kCopyMenu, "pages", AuditCopyPages);

}  // namespace

}  // namespace vocab
