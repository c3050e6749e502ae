// CREATE-PAGE and copying a page into a new page of the same user area.
#include "areas.h"
#include "page_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "page.h"
#include "page_cmds.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "textentry.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// Makes new pages in the current user area, either blank or as copies of an existing page.
// NewPageCmd gets an unused name, keeps it in pageCopy and runs the size menu; the menu handlers
// then take a page number, write the page and open the editing screen on it. The number must be
// taken before CopyPage runs, because CopyPage finds its target in pageCopy. CopyPageInto does the
// copying from its arguments alone and removes a page it cannot finish. When the menu is over,
// NewPageCmd clears pageCopy and restores the saved screen.
static constinit PageCopyState pageCopy;

namespace {

constexpr uint8_t kRowColumnPromptKey = 0xF0;
constexpr uint8_t kQuadrantPromptKey = 0xF1;
constexpr uint8_t kScanPattern = 0xC5;

// Builds a record key from the page's low six bits, its remaining bits and the tail: page 200
// gives 8, 3 and then the tail. out must have room for tailLen + 2 bytes.
int KeyOf(int p, const uint8_t* tail, int tailLen, uint8_t* out) {
    out[0] = static_cast<uint8_t>(p & 63);
    out[1] = static_cast<uint8_t>(p >> 6);
    memcpy(out + 2, tail, static_cast<size_t>(tailLen));
    return 2 + tailLen;
}

// Copies the record [p, tail] of area 6 to [q, tail]; DB_ABSENT when there is none.
int CopyPageRecord(int p, int q, const uint8_t* tail, int tailLen) {
    uint8_t from[DB_MAX_KEY], to[DB_MAX_KEY];
    const int n = KeyOf(p, tail, tailLen, from);
    KeyOf(q, tail, tailLen, to);
    // One length serves both keys, since they differ only in the page bytes.
    return CopyRecordWhole(PAGE_AREA, from, n, PAGE_AREA, to, n);
}

// Copies the recording of key l of page p to key l of page q. 0 copied or nothing to copy; -1
// when the card has no room for it.
int CopyKeyRecording(int p, int q, int l) {
    const uint8_t from[3] = {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l)};
    const uint8_t to[3] = {static_cast<uint8_t>(q & 63), static_cast<uint8_t>(q >> 6), static_cast<uint8_t>(l)};
    const std::string path = device::RspFilePath(from, 3, 'P');
    std::string bytes;
    // A missing or unreadable recording counts as nothing to copy, so the page copy goes on
    // without it.
    if (!plat::file_exists(path) || !plat::read_file(path, &bytes)) return 0;
    const int64_t free_bytes = plat::free_space(path);
    // The file is read for its size. A negative free-space result skips this test and leaves it to
    // RspCopy to fail.
    if (free_bytes >= 0 && free_bytes < static_cast<int64_t>(bytes.size())) return -1;
    return speech::RspCopy(0, from, 3, to, 3, 'P') ? 0 : -1;
}

}  // namespace

int NewPageLayoutIndex(int locations) {
    for (int i = 0; i < NEW_PAGE_LAYOUTS; ++i)
        if (NewPageLayouts[i] == locations) return i;
    // Layout 7 is found at index 4, labelled "60"; a value not in the table, such as 6, ends here
    // at index 3, labelled "45".
    return 3;
}

int CopyRecordWhole(int fromArea, const uint8_t* fromKey, int fromLen, int toArea, const uint8_t* toKey, int toLen) {
    char* message = nullptr;
    char icon[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    int recorded = 0, markA = 0, markB = 0;
    uint32_t colour = NO_COLOR;
    uint8_t font[4] = {};
    // Two 0xFF bytes mean that the record has no ppred part; the writer then gets a null pointer
    // instead of these bytes.
    uint8_t ppred[2] = {0xFF, 0xFF};
    const int n = DbReadRecord(fromArea, fromKey, fromLen,
                               {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                                .colour = &colour, .fontDef = font, .ppred = ppred, .markA = &markA, .markB = &markB});
    if (n < 0) {
        if (message) frame::BufFree(&message);
        return DB_ABSENT;
    }
    const bool has_ppred = ppred[0] != 0xFF || ppred[1] != 0xFF;
    // The length comes from the read, not from a terminator in the text. The message buffer is
    // freed only after this call has used it.
    const int result = DbReplaceRecord(toArea, toKey, toLen,
                                       {.message = message ? message : "", .messageLen = n, .iconName = icon, .label = label,
                                        .recorded = recorded, .colour = colour, .fontDef = font,
                                        .ppred = has_ppred ? ppred : nullptr, .markA = markA, .markB = markB});
    if (message) frame::BufFree(&message);
    return result;
}

bool CopyPageInto(int source, int target, const char* name) {
    int locations = 0;
    uint8_t scene[SCENE_HDR_SIZE] = {};
    if (!GetPageInfo(source, &locations, nullptr, scene)) return false;
    if (!CreatePageHeader(target, locations, name, scene)) return false;   // the message was shown
    bool full = false;
    // Every place of the largest grid, 7 rows by 12 columns, is tried whatever the layout; places
    // without a record are passed over. The full flag ends both loops, as a break leaves only the
    // inner one.
    for (int r = 0; r < 7 && !full; ++r) {
        for (int c = 0; c < 12 && !full; ++c) {
            // Row in the high four bits, column in the low four: row 2, column 5 is 0x25.
            const uint8_t l = static_cast<uint8_t>(r << 4 | c);
            const int result = CopyPageRecord(source, target, &l, 1);
            if (result == DB_FULL) {
                full = true;
                break;
            }
            int recorded = 0;
            // The flag is read back from the record just written, so a recording is copied only
            // for a key that now exists in the target.
            if (result > 0 && ReadPageKey(target, l, {.recorded = &recorded}) >= 0 && recorded &&
                CopyKeyRecording(source, target, l) < 0) {
                full = true;
                break;
            }
            // Prompts have keys of their own, so they are copied even where the location has no
            // key record.
            for (uint8_t kind : {kRowColumnPromptKey, kQuadrantPromptKey}) {
                const uint8_t tail[2] = {kind, l};
                if (CopyPageRecord(source, target, tail, 2) == DB_FULL) full = true;
            }
        }
    }
    if (!full) {
        const uint8_t map = PAGE_MAP_BYTE;
        // The scan pattern is stored per layout; only the one for this page's layout is copied.
        const uint8_t pattern[2] = {kScanPattern, static_cast<uint8_t>(locations)};
        full = CopyPageRecord(source, target, &map, 1) == DB_FULL || CopyPageRecord(source, target, pattern, 2) == DB_FULL;
    }
    if (full) {
        // Half a page is no page: take it away again and say which one was not copied.
        char shown[PAGE_NAME_SIZE];
        // Taken before the deletion, so the message does not depend on what name points to
        // afterwards.
        snprintf(shown, sizeof shown, "%s", name);
        DeletePage(target);
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PAGE_NOT_COPIED), shown);
        ui::message_box(ui::MB_OK, text);
        plat::trace("pages", "copy %d to %d stopped: full", source, target);
        return false;
    }
    plat::trace("pages", "copied %d to %d", source, target);
    return true;
}

// Needs the number from TakeNewNumber and does nothing without one. The new page becomes current
// only after a complete copy, and it must be current before the editing screen opens, since that
// screen works on the current page.
void CopyPage(int source) {
    const int n = pageCopy.NewPageNumber;
    if (n <= 0) return;
    if (!CopyPageInto(source, n, pageCopy.NewPageName)) return;
    LoadPageHeader(n);
    PageEditScreen(-1);
}

// ---------------------------------------------------------------- CREATE-PAGE

namespace {

int g_layout = 3;   // the index in NewPageLayouts

// The index stops at both ends of the table instead of wrapping round. Any other action changes
// nothing and just shows the present label.
void LayoutOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) g_layout = std::min(g_layout + 1, NEW_PAGE_LAYOUTS - 1);
    if (action == ui::MENU_DECREASE) g_layout = std::max(g_layout - 1, 0);
    ui::MenuShowValue(key, NewPageLayoutLabels[g_layout]);
}

// Takes the new page's number now and records it as the last one.
int TakeNewNumber() {
    const int n = AllocPageNumber(1);
    // On failure pageCopy keeps its old number; callers test the result before they go on.
    if (!FRAME_CHECK(n > 0)) return 0;
    pageCopy.NewPageNumber = n;
    return n;
}

void BlankPage() {
    const int n = TakeNewNumber();
    if (n <= 0) return;
    const int layout = NewPageLayouts[g_layout];
    pageState.page_locations = layout;
    // The page becomes current before its header is written. If the header fails, NewPageCmd still
    // returns to the earlier screen through RestoreScreenState.
    frame::IntSettingSet(status.CrntPage, n);
    if (!CreatePageHeader(n, layout, pageCopy.NewPageName, nullptr)) return;
    LoadPageHeader(n);
    plat::trace("pages", "new %d layout %d", n, layout);
    PageEditScreen(-1);
}

void NewPageOkOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuEnd();
    BlankPage();
}

void TemplateOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuEnd();
    const int source = status.PageTemplate;
    int locations = 0;
    // The template is checked before a number is taken. With no template set, or one whose page
    // does not exist, a blank page in the chosen layout is made instead.
    if (source > 0 && GetPageInfo(source, &locations)) {
        if (TakeNewNumber() > 0) CopyPage(source);
    } else {
        BlankPage();
    }
}

void CopyFromOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The page is chosen while the size menu is still open, so declining returns to that menu and
    // uses up no page number.
    const int source = ChoosePage(ui::PROMPT_CHOOSE_PAGE_COPY, 1);
    if (source <= 0) {
        // The size menu again, in place of the list.
        ui::MenuRedraw();
        return;
    }
    ui::MenuEnd();
    if (TakeNewNumber() > 0) CopyPage(source);
}

// The copy item must stay last: RunNewPageMenu hides it in SimpleMode by shortening the count.
const ui::MenuItem kNewPageItems[] = {
    {LayoutOption, ui::PROMPT_OVERLAY_SIZE, 2, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {TemplateOption, -1, 1, ui::KeyAt(1, 5), ui::SM_MENU_KEY, ui::PROMPT_FROM_TEMPLATE},
    {NewPageOkOption, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    ui::CancelItem(ui::KeyAt(4, 7)),
    {CopyFromOption, -1, 1, ui::KeyAt(1, 6), ui::SM_MENU_KEY, ui::PROMPT_COPY_FROM_PAGE},
};
const ui::MenuTab kNewPageMenu = {0, kNewPageItems};

}  // namespace

// The size menu of a new page. Its message is one sentence in two prompts: joined by a blank,
// so that the message line wraps it where it needs to, not after the first part.
void RunNewPageMenu() {
    // Five items normally, four in SimpleMode.
    const int count = ui::MenuCount(kNewPageItems) - (frame::Globals.SimpleMode ? 1 : 0);
    char title[ui::MAX_MENU_MSG + 1];
    snprintf(title, sizeof title, "%s %s", ui::PromptText(ui::PROMPT_NEW_PAGE_SIZE1), ui::PromptText(ui::PROMPT_NEW_PAGE_SIZE2));
    ui::MenuRunLoop(&kNewPageMenu, count, title, 0, 1, 0);
}

void NewPageCmd() {
    if (!device::BatteryOkForSave()) return;
    if (!vocab::CheckVocSpace()) return;
    // Only asks whether a number is free, before the user spells a name; the menu handlers take it
    // later.
    if (AllocPageNumber(0) <= 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_MAX_PAGES);
        return;
    }
    // The menu starts at the layout now in use.
    g_layout = NewPageLayoutIndex(status.Locations);
    uint8_t screen[SCREEN_STATE_SIZE];
    SaveScreenState(screen);
    pageCopy.NewPageNumber = 0;
    // Only a name already in use goes round again; cancelling or an empty name leaves the loop
    // without making a page.
    for (;;) {
        char name[PAGE_NAME_SIZE] = {};
        int length = 0;
        if (!EditTextBuffer(PAGE_NAME_SIZE - 1, name, &length, ui::PromptText(ui::PROMPT_SPELL_NEW_PAGE), 0, nullptr, 0)) break;
        name[std::clamp(length, 0, PAGE_NAME_SIZE - 1)] = '\0';
        if (!name[0]) break;
        // Page 0 is a valid match, hence the test for 0 or more.
        if (FindPageByName(name) >= 0) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NAME_USED);
            continue;
        }
        snprintf(pageCopy.NewPageName, sizeof pageCopy.NewPageName, "%s", name);
        RunNewPageMenu();
        break;
    }
    pageCopy.NewPageNumber = 0;
    pageCopy.NewPageName[0] = '\0';
    // Reached on every way out of the loop; the early returns above come before the screen state
    // is saved.
    RestoreScreenState(screen);
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// Opens the size menu without the spelling step, with a fixed name in place of a typed one, and
// clears that name afterwards.
void AuditNewPage() {
    snprintf(pageCopy.NewPageName, sizeof pageCopy.NewPageName, "%s", "AUDIT");
    RunNewPageMenu();
    pageCopy.NewPageName[0] = 0;
}
TOLVERN_MENU_AUDIT(kNewPageMenu, "", AuditNewPage);

}  // namespace

}  // namespace vocab
