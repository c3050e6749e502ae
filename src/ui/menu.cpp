// The menu engine: the program-wide menu state (whether a menu runs, the current table), the
// saver of nested menus, the modal run loop with its input rules (touches, keyboard
// characters, stored-message playback, the pointer hook), the look-ups over the current table,
// the pointer hit test and the layout helpers.
#include "menu.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "Editor.h"
#include "softkey_pad.h"
#include "menu_internal.h"
#include "menu_audit.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

constinit MenuState menuState;

namespace {

// Whether a menu runs: written on the logic thread, read also by touch input on the UI thread,
// the input pump and the timers.
std::atomic<int32_t> g_running{0};

// The current table and count: written by the logic thread, read by the touch handler on the
// UI thread, so both are read and written together under this lock. Nothing else is done
// while it is held (no drawing, no reports).
std::mutex g_lock;
const MenuTab* g_table = nullptr;
int g_count = 0;

char g_message[MAX_MENU_MSG + 1] = {};

// The point a touch handed to the pointer hook: x in the low 16 bits, y in the high 16 bits.
std::atomic<uint32_t> g_hook_point{0};
// The item code the next input step takes without waiting (-1: none).
int g_press_next = -1;

// The table that drew the key grid last (MenuDrawAll with clear); null after another screen
// drew over it (the screen may be cleared on another thread).
std::atomic<const MenuTab*> g_grid_owner{nullptr};

int FindButtonIn(const menu_detail::MenuSnapshot& m, int prompt) {
    for (int i = 0; i < m.count; ++i)
        if (m.item(i)->text == prompt) return i;
    return -1;
}

// The item of the first prompt that the menu has, -1 when it has neither.
int FindEither(int prompt, int other) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    const int i = FindButtonIn(m, prompt);
    return i >= 0 || other < 0 ? i : FindButtonIn(m, other);
}

// The item a keyboard character presses, -1 for none.
int ItemForCharacter(uint32_t word) {
    switch (word) {
    case 13: return FindEither(PROMPT_OK, PROMPT_YES);
    case 27: return FindEither(PROMPT_CANCEL, PROMPT_NO);
    case 'y':
    case 'Y': return FindEither(PROMPT_YES, -1);
    case 'n':
    case 'N': return FindEither(PROMPT_NO, -1);
    default: return -1;
    }
}

// A notebook editor must have a notebook open. The editor a menu started over may change
// while it runs (Close Notebook, or New and Open before their choice, make the workspace
// current), so the rule is checked on the editor that is current now.
bool NotebookEditorWithoutNotebook() { return EditorIsNotebook() && frame::status.CrntNotebook[0] == 0; }

// "deadend menu NUMBER "MESSAGE" items COUNT": the running menu takes no input.
void TraceDeadEnd() {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    char line[128];
    menu_detail::TraceText(g_message, line, sizeof line);
    plat::trace("deadend", "menu %d \"%s\" items %d", m.table ? int(m.table->number) : 0, plat::trace_quoted(line, {.latin1 = true}).c_str(), m.count);
}

// One input of the run loop.
void RunStep(bool hid, int keep_editor_hidden) {
    int code = -1;
    bool have = false;
    if (g_press_next >= 0) {
        code = g_press_next;
        g_press_next = -1;
        have = true;
    } else {
        // A stored message being played may press the menu's keys.
        code = MenuPlaybackInput();
        have = code >= 0;
    }
    KeyboardWord = 0;
    if (EditorIsVisible()) frame::AssertFailed("!crntedit->bIsVisible()", __FILE__, __LINE__);
    uint32_t word = 0;
    if (!have && MenuAuditActive()) {
        // The screen audit: the presses its opener queued, then the menu ends as by Cancel.
        code = MenuAuditNextInput();
        if (code < 0) {
            MenuEnd();
            menuState.menu_result = MENU_RESULT_CANCEL;
            return;
        }
        have = true;
    }
    if (!have) {
        // A menu that offers nothing to press is a screen no one can leave: said in the trace
        // each time the program comes to rest on it, for the tests that walk the screens.
        if (!MenuTakesInput()) TraceDeadEnd();
        code = InputWait(IW_KEYBOARD);
        if (code == 0) word = KeyboardWord;
    }
    menu_detail::HandleInput(code, word);
    if (hid && !keep_editor_hidden && NotebookEditorWithoutNotebook())
        frame::AssertFailed("\"Ouch\" && FALSE", __FILE__, __LINE__);
}

// Gives the settings working copy of the outer menu back when a nested run ends, however it
// ends.
class WorkCopyKeeper {
public:
    explicit WorkCopyKeeper(bool nested) {
        if (nested) {
            outer_ = std::make_unique<frame::StatusRecord>();
            *outer_ = frame::SettingsWorkCopy;
        }
        frame::SettingsWorkCopy = frame::status;
    }
    ~WorkCopyKeeper() {
        if (outer_) frame::SettingsWorkCopy = *outer_;
    }
    WorkCopyKeeper(const WorkCopyKeeper&) = delete;
    WorkCopyKeeper& operator=(const WorkCopyKeeper&) = delete;

private:
    std::unique_ptr<frame::StatusRecord> outer_;
};

}  // namespace

// ---------------------------------------------------------------- shared inside the module

namespace menu_detail {

MenuSnapshot Current() {
    std::lock_guard lk(g_lock);
    return MenuSnapshot{g_table, g_count};
}

char* MessageBuffer() { return g_message; }

bool Unwinding() { return std::uncaught_exceptions() > 0; }

const MenuTab* GridOwner() { return g_grid_owner.load(); }
void SetGridOwner(const MenuTab* table) { g_grid_owner = table; }

void PressNext(int code) { g_press_next = code; }

int32_t RunningState() { return g_running.load(); }
void SetRunningState(int32_t running) { g_running = running; }

void TraceText(const char* text, char* out, int size) {
    int n = 0;
    for (const char* p = text ? text : ""; *p && n < size - 1 && n < 120; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && p[1] == '\n') ++p;
            for (const char* s = " / "; *s && n < size - 1; ++s) out[n++] = *s;
        } else {
            out[n++] = c < 0x20 ? ' ' : static_cast<char>(c);
        }
    }
    out[n] = 0;
}

bool HandleInput(int code, uint32_t keyboard_word) {
    if (code < 0 || (code & KEY_RELEASE)) return false;
    if (code == 0 && keyboard_word != 0) {
        code = ItemForCharacter(keyboard_word);
        if (code < 0) return false;
    }
    if (code > 0xFF) return false;
    const MenuSnapshot m = Current();
    if (code == MENU_POINTER_CODE && m.count <= MENU_POINTER_CODE) {
        const MenuPointerHook hook = menuState.special_menu_fn.load();
        const plat::Point point = plat::unpack_point_unsigned(g_hook_point.load());
        if (hook) hook(point.x, point.y);
        return false;
    }
    const bool second = (code & 0x80) != 0;
    const int index = code & 0x7F;
    // A code past the items was meant for another screen (a press queued while the menu
    // changed its table, a key code of a screen that ended): the menu takes no item for it.
    if (index >= m.count) {
        plat::trace("menu", "refused item %d of %d", index, m.count);
        return false;
    }
    menuState.current_item = index;
    const MenuItem* item = m.item(index);
    if (!item || !item->opt_fn) return false;
    const int action = second ? MENU_INCREASE : item->buttons == 2 ? MENU_DECREASE : MENU_INCREASE;
    plat::trace("menu", "item %d action %d", index, action);
    // Whether this menu shows on the grid now: what the option opens (a nested menu, a chooser,
    // a text entry, a page) may draw over it.
    const bool shown = m.table && g_grid_owner.load() == m.table;
    item->opt_fn(action, item->key, item);
    if (shown && g_running && !Unwinding()) {
        // The menu runs on but another screen was left on the grid (neither this table nor the
        // one the option made current drew it last): it is drawn whole again.
        const MenuSnapshot now = Current();
        const MenuTab* owner = g_grid_owner.load();
        if (now.table && owner != m.table && owner != now.table) {
            plat::trace("menu", "redraw %d after a screen over it", int(now.table->number));
            MenuRedraw();
            MenuDrawMessage();
        }
    }
    return true;
}

void ItemOrigin(const MenuItem& item, int* x, int* y) {
    if (item.y != 0) {
        *x = item.x;
        *y = item.y;
    } else {
        *x = (item.key & 15) * 88 + KEY_GRID_LEFT;
        *y = (item.key >> 4) * 91 + KEY_GRID_TOP;
    }
}

}  // namespace menu_detail

// ---------------------------------------------------------------- menu state

bool MenuActive() { return g_running.load() != 0; }
void MenuGridTaken() { g_grid_owner = nullptr; }
void MenuEnd() { g_running = 0; }
void MenuResume() { g_running = 1; }

MenuStateScope::MenuStateScope(bool running) : saved_(g_running.load()) { g_running = running ? 1 : 0; }

void MenuStateScope::Restore() {
    if (done_) return;
    done_ = true;
    g_running = saved_;
}

const MenuTab* MenuCurrentTable() { return menu_detail::Current().table; }
int MenuItemCount() { return menu_detail::Current().count; }

void MenuSetCurrent(const MenuTab* table, int count) {
    if (count < 0 || (count > 0 && (!table || !table->menu_ptr))) {
        frame::AssertFailed("pMenuTab && iMenuItems >= 0", __FILE__, __LINE__);
        count = 0;
    }
    {
        std::lock_guard lk(g_lock);
        g_table = table;
        g_count = count;
    }
    MenuAuditSawTable(table);
}

MenuStateSave::MenuStateSave(int keep) {
    if (!keep) return;
    done_ = false;
    saved_running_ = g_running.load();
    if (saved_running_) {
        const menu_detail::MenuSnapshot m = menu_detail::Current();
        saved_table_ = m.table;
        saved_count_ = m.count;
        memcpy(saved_message_, g_message, sizeof saved_message_);
        saved_qwerty_ = KeyboardShown() ? 1 : 0;
    }
}

MenuStateSave::~MenuStateSave() { RestoreNow(); }

void MenuStateSave::RestoreNow() {
    if (done_) return;
    done_ = true;
    if (!saved_running_) {
        // No menu ran below: the table of the menu that ended must not stay current (it may
        // live on its caller's stack).
        if (!g_running) MenuSetCurrent(nullptr, 0);
        return;
    }
    MenuSetCurrent(saved_table_, saved_count_);
    memcpy(g_message, saved_message_, sizeof g_message);
    g_running = saved_running_;
    // What ran meanwhile (a text entry on the on-screen keyboard, a nested screen) may have
    // shown the keyboard and set scanning up for itself: the menu takes the switches again,
    // and a press is no longer turned into a key of that keyboard.
    SetKeyboardShown(saved_qwerty_);
    if (!menu_detail::Unwinding()) {
        access_methods::ScanRestart();
        MenuDrawMessage();
    }
}

// ---------------------------------------------------------------- the run loop

void MenuRun(const MenuTab* table, int count, int title, int save_screen, int clear_grid, int keep_editor_hidden) {
    const char* message = nullptr;
    if (title != 0) {
        if (title > 0 && title < MAX_PROMPTS)
            message = TXT[title];
        else
            frame::AssertFailed("iTitle < MAX_PROMPTS", __FILE__, __LINE__);
    }
    MenuRunLoop(table, count, message, save_screen, clear_grid, keep_editor_hidden);
}

void MenuRunLoop(const MenuTab* table, int count, const char* message, int save_screen, int clear_grid,
                 int keep_editor_hidden) {
    if (count < 0 || (count > 0 && (!table || !table->menu_ptr))) {
        frame::AssertFailed("pMenuTab && iMenuItems >= 0", __FILE__, __LINE__);
        return;
    }
    // The soft key pad goes; the menu below (if any) comes back at the end.
    if (SoftKeyPadShown()) SoftKeyPadClose();
    const bool nested = g_running != 0;
    // Whether this menu opens over an outer menu that shows on the whole grid.
    const bool over_menu = nested && g_grid_owner.load() != nullptr && g_grid_owner.load() == menu_detail::Current().table;
    MenuStateSave saver(1);
    access_methods::LastHighlight = -1;
    if (NotebookEditorWithoutNotebook()) frame::AssertFailed("\"Ouch\" && FALSE", __FILE__, __LINE__);
    // The menu's message line.
    if (message && *message) {
        if (strlen(message) > static_cast<size_t>(MAX_MENU_MSG))
            frame::AssertFailed("strlen(pszMsg) <= MAX_MENU_MSG", __FILE__, __LINE__);
        menu_detail::SetMessage(message, nullptr, false);
    }
    // What the menu will cover: the screen's state and, unless the grid is cleared, the cell map.
    uint8_t screen_state[MENU_SCREEN_STATE_SIZE] = {};
    if (save_screen) ScreenStateSave(screen_state);
    std::array<uint8_t, MENU_CELLS> cells{};
    if (!clear_grid) memcpy(cells.data(), menuState.MenuCellMap, MENU_CELLS);
    // The table becomes the running menu.
    MenuSetCurrent(table, count);
    SetKeyboardShown(0);
    g_running = 1;
    {
        char line[128];
        menu_detail::TraceText(message, line, sizeof line);
        plat::trace("menu", "open %d \"%s\" items %d", table ? int(table->number) : 0, plat::trace_quoted(line, {.latin1 = true}).c_str(), count);
    }
    MenuAuditTraceRun(table);
    // The message window's editor hides under a menu (a nested menu leaves a hidden one hidden).
    bool hid = false;
    if (!nested || EditorIsVisible()) {
        EditorHide();
        hid = true;
    }
    // Input typed before the menu is dropped; the menu is drawn and scanning starts over it.
    access_methods::LedStateSave();
    InputFlush();
    MenuDrawAll(clear_grid);
    access_methods::ScanRestart();
    access_methods::LedStateRestore();
    MenuDrawMessage();
    WorkCopyKeeper work_copy(nested);
    // One step per input until an option or Cancel ends the menu.
    while (g_running) RunStep(hid, keep_editor_hidden);
    // Input left over is dropped and the cell map comes back.
    InputFlush();
    MenuClosed();
    if (!clear_grid) memcpy(menuState.MenuCellMap, cells.data(), MENU_CELLS);
    plat::trace("menu", "close %d result %d", table ? int(table->number) : 0, menuState.menu_result.load());
    // The editor the menu hid shows again, unless the caller keeps it hidden: the current one,
    // which is the workspace when the menu closed the notebook.
    if (hid && !keep_editor_hidden) {
        if (NotebookEditorWithoutNotebook()) {
            frame::AssertFailed("\"Ouch\" && FALSE", __FILE__, __LINE__);
            EditorShowWorkspace();
        } else {
            EditorShow();
        }
    }
    // The screen the menu covered comes back; under an outer menu only the page state does:
    // the outer menu is drawn again over the grid, not the page below it.
    if (save_screen) ScreenStateRestore(screen_state, over_menu ? 1 : 0);
    // Over an outer menu on the whole grid that this one cleared, the outer menu is drawn whole
    // again at once: what its item does next (a question, a notice) shows over it, not over
    // this menu's keys.
    if (over_menu && clear_grid && !menu_detail::Unwinding()) {
        saver.RestoreNow();
        if (g_running) MenuRedraw();
    }
}

// ---------------------------------------------------------------- look-ups

int MenuFindOption(OptionFn fn) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    for (int i = 0; i < m.count; ++i)
        if (m.item(i)->opt_fn == fn) return i;
    return -1;
}

int MenuFindButton(int prompt) { return FindButtonIn(menu_detail::Current(), prompt); }

int MenuFindKey(int key, int keytype) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    for (int i = 0; i < m.count; ++i) {
        const MenuItem* item = m.item(i);
        if (item->key == key && (keytype == -1 || item->keytype == keytype)) return i;
    }
    return -1;
}

int MenuFindItemByCode(int key) {
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    // The last two items are the menu's exit keys, which no caller looks up by place.
    for (int i = 0; i < m.count - 2; ++i) {
        if (m.item(i)->key == key) return i;
    }
    return -1;
}

bool MenuTakesInput() {
    if (menuState.special_menu_fn.load()) return true;
    const menu_detail::MenuSnapshot m = menu_detail::Current();
    for (int i = 0; i < m.count; ++i) {
        const MenuItem* item = m.item(i);
        if (item && item->opt_fn && (item->buttons == 1 || item->buttons == 2) && item->keytype < KEYTYPES) return true;
    }
    return false;
}

// ---------------------------------------------------------------- pointer hit test

int MenuItemAtPoint(int x, int y, KeyHit* hit) {
    int result = -1;
    bool bad_item = false;
    {
        std::lock_guard lk(g_lock);
        for (int i = 0; i < g_count && g_table && g_table->menu_ptr; ++i) {
            const MenuItem& item = g_table->menu_ptr[i];
            if ((item.buttons != 1 && item.buttons != 2) || item.keytype >= KEYTYPES) {
                bad_item = true;
                continue;
            }
            int cx, cy;
            if (item.x != 0) {
                cx = item.x;
                cy = item.y;
            } else {
                cx = (item.key & 15) * 88 + KEY_GRID_LEFT;
                cy = (item.key >> 4) * 91 + KEY_GRID_TOP;
            }
            const KeyTypeRect& r = KeyTypeRects[item.keytype];
            for (int cell = 0; cell < item.buttons; ++cell) {
                const int left = cx + r.dx + cell * 176, top = cy + r.dy;
                if (x >= left && x <= left + r.width + 5 && y >= top && y <= top + r.height + 5) {
                    result = cell ? (i | 0x80) : i;
                    if (hit) {
                        hit->x = left - r.dx;
                        hit->y = top - r.dy;
                        hit->layout = item.keytype;
                        hit->code = result;
                    }
                    break;
                }
            }
            if (result >= 0) break;
        }
    }
    if (bad_item) frame::AssertFailed("FALSE", __FILE__, __LINE__);
    return result;
}

// ---------------------------------------------------------------- layouts

int LayoutKeyCount(int layout) {
    switch (layout) {
    case 1: return 45;
    case 2: return 8;
    case 3: return 15;
    case 4: return 4;
    case 5: return 84;
    case 7: return 60;
    default: return 0;
    }
}

bool SelTechForcesLayout() {
    const int t = frame::status.SelTech;
    return t == 1 || t == 2 || t == 4;
}

int MenuPageLayout() {
    if (SelTechForcesLayout() || (frame::status.SelTech == 3 && frame::status.Highlight)) return 1;
    auto page_layout = [](int page) {
        const int locations = page > 0 ? PageLayoutOf(page) : 0;
        return locations > 0 ? locations : int(frame::status.Locations);
    };
    int layout = frame::status.HomePage == 0 ? int(frame::status.Locations) : page_layout(frame::status.HomePage);
    if (LayoutKeyCount(layout) < 45 && !frame::status.QwertySpell) layout = page_layout(frame::status.SpellPage);
    if (LayoutKeyCount(layout) < 45) layout = 1;
    return layout;
}

// ---------------------------------------------------------------- touch and key drawing

int MenuKeyHitTest(int x, int y, KeyHit* hit) {
    const int code = MenuItemAtPoint(x, y, hit);
    if (code >= 0) return code;
    if (!menuState.special_menu_fn.load() || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return -1;
    g_hook_point = static_cast<uint32_t>(plat::pack_point(x, y));
    if (hit) *hit = KeyHit{};
    return MENU_POINTER_CODE;
}

int CurrentMenuNumber() {
    if (!g_running) return 0;
    const MenuTab* table = MenuCurrentTable();
    return table ? int(table->number) : 0;
}

}  // namespace ui
