// The hidden test menus the key-function dispatcher opens with Shift and Ctrl pending: the
// debugging menu (the random-key test with its seed and limit, and the way out of the program
// to the system) and the SQP menu (the SQP mode and the page resizing tools).
#include "menu_debug.h"

#include <cstdio>
#include <cstring>

#include "ui/error_report.h"
#include "board.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "power.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "platform/clipboard.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/textentry.h"

namespace device {

namespace {

// The word that leaves the program for the system.
constexpr const char* kExitWord = "kvoj";
// ParseTestNumber refuses anything above this, so the cast to uint16_t in RandomKeysSeedOption
// loses nothing: 65535 is taken, 65536 is not.
constexpr uint32_t kSeedMax = 0xFFFF;
// The largest int32_t, so an accepted limit cannot turn negative when it is cast for TestLimit.
constexpr uint32_t kLimitMax = 0x7FFFFFFF;

void debug_on_off(int key, bool on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

void debug_number(int key, long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", value);
    ui::MenuShowValue(key, text);
}

// A text entry of at most max_length characters with the prompt; the text typed, empty when
// cancelled.
std::string enter_text(int max_length, const char* prompt) {
    // The callers ask for at most 10 or 19 characters. A longer max_length must stay below this
    // size, to leave room for the terminator.
    char text[32] = {};
    int length = 0;
    // The empty string given here is refused by ParseTestNumber and does not match the exit word,
    // so callers need no separate check for a cancelled entry.
    if (!vocab::EditTextBuffer(max_length, text, &length, prompt, 0, nullptr, 0)) return {};
    return std::string(text, strnlen(text, sizeof text));
}

// ---------------------------------------------------------------- the debugging menu

void RandomKeysTestOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) {
        // Tried before anything else changes: when the clipboard cannot be opened, the test mode,
        // the seed and the reporting state stay as they were.
        if (!plat::clipboard_open()) {
            ui::message_box(ui::MB_OK, ui::TXT[ui::PROMPT_CANT_OPEN_CLIPBOARD]);
            return;
        }
        plat::clipboard_empty();
        plat::clipboard_close();
        ui::testMode.TestModeWord = ui::TEST_MODE_VALUE;
        // The generator takes the seed at the start of the test, so a number typed in the seed
        // option has no effect on it until then.
        plat::random_seed(ui::testMode.TestSeed.load());
        if (!frame::bReportingOff) ui::SetReportingOff(true);
        device::SignalOff(17);
        plat::trace("test", "start seed %u limit %d", static_cast<unsigned>(ui::testMode.TestSeed.load()), ui::testMode.TestLimit.load());
        ui::MenuEnd();
        return;
    }
    // A draw skips this and shows the state as it stands; a decrease clears the word first, then
    // shows the result.
    if (action == ui::MENU_DECREASE) ui::testMode.TestModeWord = 0;
    debug_on_off(key, ui::TestModeOn());
}

// Either arrow asks for a new number; an entry that is empty, not a number or too large keeps
// the old value.
void RandomKeysSeedOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        uint32_t value = 0;
        // The value is stored only after the whole text has passed. With 70000 the check fails at
        // the fifth digit and the old seed stays.
        if (ParseTestNumber(enter_text(10, ui::TXT[ui::PROMPT_ENTER_NEW_SEED]).c_str(), kSeedMax, &value))
            ui::testMode.TestSeed = static_cast<uint16_t>(value);
        ui::MenuRedraw();
        return;
    }
    debug_number(key, ui::testMode.TestSeed.load());
}

void RandomKeysLimitOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        uint32_t value = 0;
        // Ten characters are just enough for the largest limit, 2147483647; a ten-digit number
        // above it is refused.
        if (ParseTestNumber(enter_text(10, ui::TXT[ui::PROMPT_ENTER_NEW_LIMIT]).c_str(), kLimitMax, &value))
            ui::testMode.TestLimit = static_cast<int32_t>(value);
        ui::MenuRedraw();
        return;
    }
    debug_number(key, ui::testMode.TestLimit.load());
}

void ExitToSystemOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const std::string word = enter_text(19, ui::TXT[ui::PROMPT_PASSWORD_Q]);
    // The match is exact, including case. Any other entry, or a cancelled one, falls through to
    // the redraw.
    if (word == kExitWord) {
        plat::trace("menu", "exit to the system");
        ui::MenuEnd();
        device::PowerOff(1, 0, 1, 0, 0);
        return;
    }
    ui::MenuRedraw();
}

const ui::MenuItem kDebugItems[] = {
    ValueItem(RandomKeysTestOption, ui::PROMPT_RANDOM_KEYS_TEST, 0x10, ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(RandomKeysSeedOption, ui::PROMPT_RANDOM_KEYS_SEED, 0x20),
    ValueItem(RandomKeysLimitOption, ui::PROMPT_RANDOM_KEYS_LIMIT, 0x30),
    ui::MenuItem{ExitToSystemOption, -1, 1, 0x06, 11, ui::PROMPT_COMPUTER_ESCAPE},
    ui::OkItem(0x48, 9),
    ui::CancelItem(0x47, 9),
};
// The tab does not carry the number of items. Whoever runs it passes MenuCount of the same array,
// so tab and array must be changed together.
const ui::MenuTab kDebugMenu = {0, kDebugItems};

// ---------------------------------------------------------------- page resizing

struct ResizeState {
    int layout = 0;   // the target Locations layout, 0 none chosen
    int page = 0;     // 0: all pages
    bool shrink = false, expand = false;
};
// Carries the choice from ResizeAction through the page-size menu to apply_resize and resize_page.
// It is cleared when the resize menu opens, at the start of an action and after the resize, so no
// choice leaks into the next one.
ResizeState g_resize;

void PageLocationsOption(int action, int key, const ui::MenuItem*) {
    // Layout 0 means no starting size is known yet, as for all pages or when the chosen page gave
    // no information; the current Locations setting then serves.
    if (g_resize.layout == 0) g_resize.layout = frame::status.Locations;
    if (action != ui::MENU_DRAW)
        g_resize.layout = ResizeLocationsStep(g_resize.layout, action == ui::MENU_INCREASE, g_resize.expand);
    // Shows the number of locations, not the layout code: layout 1 appears as 45, layout 7 as 60.
    debug_number(key, ResizeLocationsCount(g_resize.layout));
}

void PageSizeCancel(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // Layout 0 is how apply_resize learns of the cancel, as it runs after the menu closes
    // whichever way that happened.
    g_resize.layout = 0;
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kPageSizeItems[] = {
    ValueItem(PageLocationsOption, ui::PROMPT_PAGE_LOCATIONS, 0x13),
    ui::OkItem(0x48, 9),
    KeyItem(PageSizeCancel, ui::PROMPT_CANCEL, 0x47, 9),
};
const ui::MenuTab kPageSizeMenu = {0, kPageSizeItems};

// Reads the direction and the target from g_resize, so apply_resize must have put the state back
// before calling this.
void resize_page(int page) {
    if (g_resize.shrink) vocab::PageForGridSize(page, g_resize.layout);
    else vocab::PageForGridSize2(page, g_resize.layout);
}

void apply_resize() {
    const ResizeState state = g_resize;
    // Cleared first so that the early return below leaves nothing behind. The copy is put back
    // afterwards because resize_page works from the global.
    g_resize = ResizeState{};
    if (state.layout == 0 || (!state.shrink && !state.expand)) return;
    g_resize = state;
    int locations = 0;
    if (state.page != 0) {
        plat::trace("menu", "resize page %d to %d", state.page, state.layout);
        // An expand goes ahead without asking whether the page has information; a shrink is
        // skipped when GetPageInfo fails.
        if (state.expand) resize_page(state.page);
        else if (vocab::GetPageInfo(state.page, &locations)) resize_page(state.page);
    } else {
        int rows = 0, columns = 0;
        vocab::GetGridSize(state.layout, &rows, &columns);
        char text[ui::MAX_MSGBOX_LEN + 1];
        // The prompt text is itself the format, so both prompts must take exactly one int: the
        // location count, such as 5 x 9 = 45.
        std::snprintf(text, sizeof text, ui::TXT[state.shrink ? ui::PROMPT_SHRINK_ALL_PAGES_Q : ui::PROMPT_EXPAND_ALL_PAGES],
                      rows * columns);
        if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) {
            // Ends the menu before the long run over the pages; choose_size_and_resize therefore
            // asks MenuActive before it redraws.
            ui::MenuEnd();
            plat::trace("menu", "resize all pages to %d", state.layout);
            // Page numbers for which GetPageInfo fails are passed over, in both directions.
            for (int page = 4; page <= 3999; ++page)
                if (vocab::GetPageInfo(page, &locations)) resize_page(page);
        }
    }
    g_resize = ResizeState{};
}

// Runs the page-size menu for an action, then applies what was chosen.
void choose_size_and_resize(int action_prompt) {
    char title[ui::MAX_MENU_MSG + 1];
    std::snprintf(title, sizeof title, "%s %s", ui::TXT[ui::PROMPT_SELECT_PAGE_SIZE], ui::TXT[action_prompt]);
    // The loop has to finish before apply_resize, which reads what the menu's items left in
    // g_resize.
    ui::MenuRunLoop(&kPageSizeMenu, ui::MenuCount(kPageSizeItems), title, 0, 1, 0);
    apply_resize();
    if (ui::MenuActive()) ui::MenuRedraw();
}

void ResizeAction(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_resize = ResizeState{};
    int prompt = 0;
    // These are the key codes given in kResizeItems; moving an item there means changing its case
    // here. The default serves 0x13, expanding all pages.
    switch (key) {
    case 0x00:
    case 0x03: {
        const bool shrink = key == 0x00;
        const int page = vocab::ChoosePage(shrink ? ui::PROMPT_PAGE_TO_SHRINK : ui::PROMPT_PAGE_TO_EXPAND, 0);
        // Without a page nothing has been set in g_resize yet, so going back to the menu needs no
        // clean-up.
        if (page <= 0) {
            ui::MenuRedraw();
            return;
        }
        g_resize.page = page;
        int locations = 0;
        // The size menu starts from the page's own layout: a page of layout 3 first shows 15, and
        // the arrows step from there.
        if (vocab::GetPageInfo(page, &locations)) g_resize.layout = locations;
        (shrink ? g_resize.shrink : g_resize.expand) = true;
        prompt = shrink ? ui::PROMPT_SHRINK_A_PAGE : ui::PROMPT_EXPAND_A_PAGE;
        break;
    }
    case 0x10:
        g_resize.shrink = true;
        prompt = ui::PROMPT_SHRINK_ALL_PAGES;
        break;
    default:
        g_resize.expand = true;
        prompt = ui::PROMPT_EXPAND_ALL_PAGES_KEY;
        break;
    }
    choose_size_and_resize(prompt);
}

void ResizeCancel(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    g_resize.layout = 0;
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kResizeItems[] = {
    ui::MenuItem{ResizeAction, -1, 1, 0x00, 11, ui::PROMPT_SHRINK_A_PAGE},
    ui::MenuItem{ResizeAction, -1, 1, 0x10, 11, ui::PROMPT_SHRINK_ALL_PAGES},
    ui::MenuItem{ResizeAction, -1, 1, 0x03, 11, ui::PROMPT_EXPAND_A_PAGE},
    ui::MenuItem{ResizeAction, -1, 1, 0x13, 11, ui::PROMPT_EXPAND_ALL_PAGES_KEY},
    ui::OkItem(0x48, 9),
    KeyItem(ResizeCancel, ui::PROMPT_CANCEL, 0x47, 9),
};
const ui::MenuTab kResizeMenu = {0, kResizeItems};

void ResizePagesMenu() {
    g_resize = ResizeState{};
    ui::MenuRun(&kResizeMenu, ui::MenuCount(kResizeItems), ui::PROMPT_RESIZE_PAGES_MENU, 0, 1, 0);
}

// ---------------------------------------------------------------- the SQP menus

void ResizePagesOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ResizePagesMenu();
    ui::MenuRedraw();
}

const ui::MenuItem kAdvancedSqpItems[] = {
    ui::MenuItem{ResizePagesOption, -1, 1, 0x06, 11, ui::PROMPT_RESIZE_PAGES},
    ui::OkItem(0x48, 9),
    ui::CancelItem(0x47, 9),
};
const ui::MenuTab kAdvancedSqpMenu = {0, kAdvancedSqpItems};

void SqpModeOption(int action, int key, const ui::MenuItem*) {
    // A draw must leave the mode alone; an increase sets it and the other actions clear it.
    if (action != ui::MENU_DRAW) ui::testMode.bSqpMode = action == ui::MENU_INCREASE ? 1 : 0;
    debug_on_off(key, ui::testMode.bSqpMode.load() != 0);
}

void AdvancedSqpsOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRun(&kAdvancedSqpMenu, ui::MenuCount(kAdvancedSqpItems), ui::PROMPT_ADVANCED_SQPS_MENU, 0, 1, 0);
    ui::MenuRedraw();
}

const ui::MenuItem kSqpItems[] = {
    ValueItem(SqpModeOption, ui::PROMPT_SQP_MODE, 0x00, ui::PROMPT_OFF, ui::PROMPT_ON),
    ui::MenuItem{AdvancedSqpsOption, -1, 1, 0x03, 11, ui::PROMPT_ADVANCED_SQPS_MENU},
    ui::OkItem(0x48, 9),
    ui::CancelItem(0x47, 9),
};
const ui::MenuTab kSqpMenu = {0, kSqpItems};

// The Locations layouts in the order of their location counts.
struct LayoutCount {
    int layout, count;
};
// ResizeLocationsStep moves to a neighbour in this table, so the order matters. Its limits (1 and
// 4) and the fallback 3 in layout_index are positions here, and must follow when an entry is added
// or moved.
constexpr LayoutCount kLayouts[] = {{4, 4}, {2, 8}, {3, 15}, {1, 45}, {7, 60}, {5, 84}};
constexpr int kLayoutCount = static_cast<int>(sizeof kLayouts / sizeof kLayouts[0]);

int layout_index(int layout) {
    for (int i = 0; i < kLayoutCount; ++i)
        if (kLayouts[i].layout == layout) return i;
    return 3;   // any other value is the 5 x 9 grid
}

}  // namespace

// Takes plain decimal digits only: a sign, a space or an empty text fails. On failure value is
// left untouched.
bool ParseTestNumber(const char* text, uint32_t max, uint32_t* value) {
    if (!text || !*text) return false;
    uint64_t number = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        number = number * 10 + static_cast<uint64_t>(*c - '0');
        // Checked after each digit, so number is at most max before the next multiplication and
        // the 64-bit sum cannot overflow, however long the text.
        if (number > max) return false;
    }
    *value = static_cast<uint32_t>(number);
    return true;
}

// An unknown layout counts as 0 here, while layout_index steps from it as if it were the
// 45-location grid.
int ResizeLocationsCount(int layout) {
    for (const LayoutCount& l : kLayouts)
        if (l.layout == layout) return l.count;
    return 0;
}

// From layout 7 (60), up gives layout 5 (84) when expanding but stays at 7 when shrinking. From
// layout 2 (8), down gives layout 4 (4) when shrinking but stays at 2 when expanding. At either
// end of the table the layout is returned unchanged.
int ResizeLocationsStep(int layout, int up, int expand) {
    const int i = layout_index(layout);
    if (up) {
        // Shrinking never goes past 60 locations.
        const int last = expand ? kLayoutCount - 1 : 4;
        return kLayouts[i < last ? i + 1 : i].layout;
    }
    // Expanding never goes below 8 locations: 8 and 4 stay where they are.
    if (expand && i <= 1) return kLayouts[i].layout;
    return kLayouts[i > 0 ? i - 1 : 0].layout;
}

void DebuggingMenu() {
    // While the test mode is on the menu does not open, so the random keys cannot reach its
    // options through here.
    if (ui::TestModeOn()) return;
    ui::MenuRun(&kDebugMenu, ui::MenuCount(kDebugItems), ui::PROMPT_DEBUGGING_MENU, 1, 1, 0);
}

void SqpsMenu() { ui::MenuRun(&kSqpMenu, ui::MenuCount(kSqpItems), ui::PROMPT_SQPS_MENU, 1, 1, 0); }

// ---- the screen audit's openers (menu_audit.h)
namespace {

void AuditDebug() { DebuggingMenu(); }
void AuditSqp() { SqpsMenu(); }
void AuditAdvancedSqp() {
    // Entry 1 of kSqpItems, counted from 0, is the one that opens the advanced menu. The press is
    // given before SqpsMenu runs, and depends on the order of that table.
    ui::MenuAuditPress({1});
    SqpsMenu();
}
void AuditResize() { ResizePagesMenu(); }
void AuditPageSize() {
    // Entry 1 of kResizeItems shrinks all pages; unlike entry 0 it reaches the page-size menu
    // without first asking for a page.
    ui::MenuAuditPress({1});
    ResizePagesMenu();
}
TOLVERN_MENU_AUDIT(kDebugMenu, "", AuditDebug);
TOLVERN_MENU_AUDIT(kSqpMenu, "", AuditSqp);
TOLVERN_MENU_AUDIT(kAdvancedSqpMenu, "", AuditAdvancedSqp);
TOLVERN_MENU_AUDIT(kResizeMenu, "", AuditResize);
TOLVERN_MENU_AUDIT(kPageSizeMenu, "", AuditPageSize);

}  // namespace

}  // namespace device
