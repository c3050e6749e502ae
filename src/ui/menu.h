// The menu engine: every menu of the program is a static table of items shown as keys on the
// key grid and run by one modal loop on the logic thread. An item is a key with an option
// function: the function draws the item's value when the menu is drawn (action MENU_DRAW),
// changes it when the key is pressed (MENU_INCREASE, MENU_DECREASE) and ends the menu with
// MenuEnd. While a menu runs, grid touches, the head pointer, scanning,
// keyboard characters and the playback of a stored message all become presses of items.
//
// On top of the engine: the message line in the top strip, message and prompt boxes (a small
// menu of one or two buttons over a yellow panel, the covered screen put back afterwards),
// the progress panel shown during long operations, and the status keys of modal sub-screens.
//
// Writing a menu:
//
//     void MyOption(int action, int key, const ui::MenuItem* item);
//
//     const ui::MenuItem kMyItems[] = {
//         ui::ValueItem(MyOption, PROMPT_X, ui::KeyAt(0, 0)),   // the value between two arrow cells
//         ui::OkItem(ui::KeyAt(4, 8), 9),
//         ui::CancelItem(ui::KeyAt(4, 7), 9),
//     };
//     const ui::MenuTab kMyMenu = {0, kMyItems};
//     ui::MenuRun(&kMyMenu, ui::MenuCount(kMyItems), PROMPT_TITLE, 1, 1, 0);
//
// Tables are plain constant data; nothing in them or in the engine depends on the size of a
// pointer. Fields left out of an item are 0: explicit position none, standard grey key, no
// number.
//
// Threads: the run loop, the option functions, the boxes and all drawing run on the logic
// thread. MenuItemAtPoint and MenuKeyHitTest (the touch handler, the head pointer, scanning)
// may run on any thread: they read the current table and count under the engine's own lock.
// The progress panel's animation runs on the software-timer thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "display_keys.h"
#include "platform/gdi.h"
#include "ui/prompts.h"

namespace ui {

struct KeyHit;   // touch_layers.h

// ---------------------------------------------------------------- tables

inline constexpr int MAX_MENU_MSG = 256;     // the message line and the title: at most 256 characters
inline constexpr int MAX_MSGBOX_LEN = 256;   // the longest message-box text
inline constexpr int MENU_CELLS = 112;       // the cell map: one byte per grid slot (row * 16 + column)
inline constexpr uint8_t MENU_CELL_USED = 16;

// The first argument of an option function.
inline constexpr int MENU_DRAW = 0;       // show the current value (every item, when the menu is drawn)
inline constexpr int MENU_INCREASE = 2;   // select, or increase (a one-cell item, the right cell)
inline constexpr int MENU_DECREASE = 3;   // decrease (the left cell of a two-cell item)

struct MenuItem;
// The option function: action, the item's key place byte, and the item (null for MENU_DRAW,
// so option functions draw from the key byte alone).
using OptionFn = void (*)(int action, int key, const MenuItem* item);

// A key place byte: row in the high nibble, column in the low nibble.
constexpr uint8_t KeyAt(int row, int column) { return static_cast<uint8_t>((row << 4) | (column & 15)); }

// One menu item, fields in this order.
struct MenuItem {
    OptionFn opt_fn;        // the option function
    int32_t label;          // prompt id of the caption above the key, -1 for none
    int32_t buttons;        // key cells: 1, or 2 (only with key type SM_MENU_KEY: the second cell is
                            // two columns, 176 pixels, right; the cell between shows the value)
    uint8_t key;            // KeyLocation
    uint8_t keytype;        // 0 (SM_MENU_KEY), 1, 5, 7, 8, 9 or 11
    int32_t text = 0;       // prompt id of the text in the (first) cell
    int32_t text2 = 0;      // prompt id of the text in the second cell (two-cell items)
    int32_t x = 0, y = 0;   // explicit top-left corner of the key; 0 and 0 place it by key
    uint32_t colour = 0;    // ColorWord; 0 draws the standard grey key picture
    int32_t number = 0;     // nonzero: drawn as text in the key's top-left corner
};

// One menu: its number (message boxes 1047 Yes/No, 1048 OK/Cancel, 1049 OK, 1081 Cancel;
// key drawing compares it with 1001 and 1002) and its items. The item count is not stored:
// the caller gives it to MenuRun.
struct MenuTab {
    int32_t number;
    const MenuItem* menu_ptr;
};

// The item count of a table array.
template <size_t N>
constexpr int MenuCount(const MenuItem (&)[N]) {
    return static_cast<int>(N);
}

// ---------------------------------------------------------------- running a menu

// Runs the menu until an option function ends it (MenuEnd). A title id of 0 runs without a
// message line; otherwise TXT[title] is the message. save_screen wraps the run in the
// vocabulary store's SaveScreenState/RestoreScreenState; clear_grid clears the key area
// before drawing (0 draws over the screen and keeps the cell map of the screen below);
// keep_editor_hidden leaves the current editor hidden afterwards.
//
// Runs nest: a menu started from an option function saves the running menu (table, count,
// running state, message) and puts it back when it ends; an outer menu whose nested one cleared the
// grid redraws itself afterwards. Each run also keeps the settings working copy
// (frame::SettingsWorkCopy) that a settings Cancel restores: it holds `status` as it stood
// when the innermost running menu opened, and a nested run gives the outer run's copy back
// when it ends.
void MenuRun(const MenuTab* table, int count, int title, int save_screen, int clear_grid, int keep_editor_hidden);
// The same with the message as a text (null or empty: none; at most MAX_MENU_MSG characters).
void MenuRunLoop(const MenuTab* table, int count, const char* message, int save_screen, int clear_grid,
                 int keep_editor_hidden);

// The running state: whether a menu runs. The run loop and a progress panel's Cancel menu set
// it while they run and put back what they found when they end; an option function ends its
// menu with MenuEnd. Any thread may read it (touch input on the UI thread, the timers).
bool MenuActive();
// Ends the running menu: its run loop returns once the option function that calls this
// returns (outside an option function: the logic loop's recovery, power-off).
void MenuEnd();
// Keeps the running menu going after what an option function ran (a nested menu of another
// screen, a load that was refused) ended it: the option's menu runs on when it returns.
void MenuResume();

// Sets the running state for the scope's life and puts back the state it found when it ends
// (or at Restore). Tests use it to stand for a running menu.
class MenuStateScope {
public:
    explicit MenuStateScope(bool running);
    ~MenuStateScope() { Restore(); }
    MenuStateScope(const MenuStateScope&) = delete;
    MenuStateScope& operator=(const MenuStateScope&) = delete;
    // Puts the state back at once; later calls and the destructor do nothing.
    void Restore();

private:
    int32_t saved_;
    bool done_ = false;
};

// The current table and its item count (null and 0 when no menu was made current).
const MenuTab* MenuCurrentTable();
int MenuItemCount();
// Makes another table (or page of a table) current with its count, for menus that swap
// pages or counts while they run; the caller redraws (MenuDrawAll(1)).
void MenuSetCurrent(const MenuTab* table, int count);
// The current menu's number, 0 when no menu runs (key drawing asks).
int CurrentMenuNumber();

inline constexpr int MENU_RESULT_OK = 1;
inline constexpr int MENU_RESULT_CANCEL = 2;

// The pointer hook of a screen that takes points itself (a list box, the colour mixer): a
// point on the key grid that hits no item of the running menu is handed to it on the logic
// thread, inside the run loop; it returns 1 when it took the point. One screen at a time
// installs it and clears it when it ends.
using MenuPointerHook = int (*)(int x, int y);

// The menus' run state: the item last pressed, how the menu ended, the cells its keys take, the
// item being drawn, the pointer hook of special screens and the panels up.
struct MenuState {
    // The index of the item last pressed.
    std::atomic<int32_t> current_item{0};
    // How the last menu ended, written by the exit option functions: 1 OK or Yes, 2 Cancel or No
    // (0: not ended by either).
    std::atomic<int32_t> menu_result{0};
    // The cell map: MENU_CELL_USED in every grid slot a menu key occupies, 0 elsewhere.
    uint8_t MenuCellMap[MENU_CELLS] = {};
    // The item MenuDrawItem is drawing now, -1 when none (read by key drawing).
    std::atomic<int32_t> MenuItemBeingDrawn{-1};
    std::atomic<MenuPointerHook> special_menu_fn{nullptr};
    // Set while a message box or a progress panel is up: the message line is not drawn.
    std::atomic<int32_t> MenuMessageSuppressed{0};
    // The number of progress panels up (nonzero while one is).
    std::atomic<int32_t> ProgressActive{0};
};
extern MenuState menuState;

// Saves the menu state (running state, table, count, message and whether the on-screen
// keyboard counts as shown) when a menu runs and keep is set; the destructor
// (MenuStateRestore) puts it back, running again, re-arms scanning for the menu and redraws
// the message line, unless RestoreNow already did. A saver made with keep 0 restores nothing.
class MenuStateSave {
public:
    explicit MenuStateSave(int keep);
    ~MenuStateSave();
    MenuStateSave(const MenuStateSave&) = delete;
    MenuStateSave& operator=(const MenuStateSave&) = delete;
    // Restores at once and marks the saver done.
    void RestoreNow();

private:
    int32_t saved_running_ = 0;
    const MenuTab* saved_table_ = nullptr;
    int saved_count_ = 0;
    char saved_message_[MAX_MENU_MSG + 1] = {};
    int32_t saved_qwerty_ = 0;
    bool done_ = true;
};
inline void MenuStateRestoreNow(MenuStateSave& saver) { saver.RestoreNow(); }

// Leaves the running menu for the scope's life: while an option reads a key of the keyboard or
// runs a screen of its own (text entry), a touch gives the key place, not the menu item drawn
// there before. The menu runs again when the scope ends (or at Restore) as it was left: its
// table, count and message come back and its message line is drawn, whatever ran meanwhile (a
// text entry, a chooser, a message box, each of which leaves no menu current behind it when it
// found none running), so that its items take input again. The caller redraws its keys.
class OutsideMenu {
public:
    OutsideMenu() : saver_(MenuActive() ? 1 : 0), scope_(false) {}
    ~OutsideMenu() { Restore(); }
    OutsideMenu(const OutsideMenu&) = delete;
    OutsideMenu& operator=(const OutsideMenu&) = delete;
    // Puts the menu back at once; later calls and the destructor do nothing.
    void Restore() {
        saver_.RestoreNow();
        scope_.Restore();
    }

private:
    MenuStateSave saver_;
    MenuStateScope scope_;
};

// ---------------------------------------------------------------- drawing items

// Draws every item of the current menu (clear: the key area is cleared first) and lets each
// option function draw its value.
void MenuDrawAll(int clear);
// Says that another screen was drawn over the key grid (a page, the on-screen keyboard): the
// menu that had drawn it no longer shows. A menu whose option function opened such a screen,
// or a nested menu that cleared the grid, and did not draw the menu again before it returned
// is redrawn whole (its items, values and message line) before it takes the next input, so
// that a press lands on an item the person sees.
void MenuGridTaken();
// Redraws the current menu on a cleared key area, with the scan highlight hidden meanwhile;
// flushes input and restarts scanning.
void MenuRedraw();
// Draws one item of the current menu (frame, caption, key texts, number).
void MenuDrawItem(int index);
// MenuDrawItem of the first current item with that option function; nothing when none.
void MenuRedrawOption(OptionFn fn);
// Draws the first current item with that option function and greys it (not available).
void GreyMenuItem(OptionFn fn);

// The index of the first current item with the option function, the key text prompt id, or
// the key place byte (and key type, unless keytype is -1); -1 when none matches.
int MenuFindOption(OptionFn fn);
int MenuFindButton(int prompt);
int MenuFindKey(int key, int keytype);
// The index of the first current item whose key place byte is key, among items 0 to count - 3
// (the last two, the exit keys, are never found); -1 when none or the menu has two items or
// fewer. The dial pad and the calculator map the key an option function receives to its item.
int MenuFindItemByCode(int key);
// Whether the running menu takes input: an item that a touch, a switch or a key can press (an
// option function and a key cell the hit test knows), or the pointer hook of a screen that
// takes points itself. A menu without either cannot be left: its run loop traces "deadend
// menu NUMBER "MESSAGE" items COUNT" each time it waits for input.
bool MenuTakesInput();

// The value box of a two-cell item's key place: filled yellow, the text centred and wrapped
// in font 2, black.
void MenuShowValue(int key, const char* text);
// MenuShowValue at the key of every current item with that option function.
void MenuShowValueForOption(OptionFn fn, const char* text);
// A key label at a key place: at the explicit position of the running menu's item at that
// place when it has one, else by the pitch of the key type. See DrawKeyLabel.
void MenuKeyText(int key, int keytype, const char* text, int fill, uint32_t colour, int highlight,
                 plat::DC* dc = nullptr);
// The audit trace of a panel a menu screen draws over the key grid (a preview, a list line,
// a sample): "menu preview LEFT TOP RIGHT BOTTOM WHAT", edges inclusive. The screen audit
// fails an item such a panel covers.
void MenuTracePanel(int left, int top, int right, int bottom, const char* what);
// Text in the 8 x 12 bitmap font at x, y; with fill and margin both nonzero the band from
// x - margin to x + 8 * length + margin - 1, 12 rows high, is filled with the background first.
void MenuDrawTextAt(int x, int y, uint32_t text_colour, uint32_t background, const char* text, int fill, int margin,
                    plat::DC* dc = nullptr);

// ---------------------------------------------------------------- pointer hit test

// The item of the running menu at a screen point: its index, with bit 7 set for the second
// cell of a two-cell item, or -1. With a hit and a record, the record gets the hit cell's key
// corner, key type and the item code.
int MenuItemAtPoint(int x, int y, KeyHit* hit);
// The code a touch on the key grid posts while a menu runs (touch input, UI thread): the item
// code; or, when no item is there and a pointer hook is installed, MENU_POINTER_CODE with the
// point kept for the run loop; or -1.
inline constexpr int MENU_POINTER_CODE = 0x7E;
int MenuKeyHitTest(int x, int y, KeyHit* hit);

// ---------------------------------------------------------------- layouts

// Key places of a Locations layout code: 1: 45, 2: 8, 3: 15, 4: 4, 5: 84, 7: 60, else 0.
int LayoutKeyCount(int layout);
// True when SelTech is 1, 2 or 4.
bool SelTechForcesLayout();
// The Locations layout of full-screen lists of other subsystems (phone book, reminders,
// calculator): the home page's layout, the spelling page's when that has too few places,
// else layout 1.
int MenuPageLayout();

// ---------------------------------------------------------------- message line and boxes

// The message line: the framed panel in the top strip naming what the running menu is for.
// Sets it (texts through IconToPictureText; a second text follows after CR LF) and draws it
// when a menu screen is up (the current editor hidden).
void MenuSetMessageText(const char* text, const char* text2 = nullptr);
// The same with prompt ids; a second id of 0 means none.
void MenuSetMessage(int prompt, int prompt2);
// Fills the title buffer with text, CR LF, text2 and returns it (for MenuRunLoop).
const char* MenuTitleText(const char* text, const char* text2);
const char* MenuTitle(int prompt, int prompt2);
// The message buffer (MAX_MENU_MSG + 1 bytes), for composing a message in place.
char* MenuGetMessageBuffer();
// Draws the message line (nothing while suppressed or when the message is empty).
void MenuDrawMessage();

// Message box styles and answers.
inline constexpr int MB_OKCANCEL = 0;   // answers MB_ANSWER_OK or MB_ANSWER_CANCEL
inline constexpr int MB_OK = 1;
inline constexpr int MB_YESNO = 2;      // answers MB_ANSWER_YES or MB_ANSWER_NO
inline constexpr int MB_CANCEL = 3;
inline constexpr int MB_ANSWER_OK = 1;
inline constexpr int MB_ANSWER_CANCEL = 2;
inline constexpr int MB_ANSWER_YES = 6;
inline constexpr int MB_ANSWER_NO = 0;

// The modal box: a yellow panel with the text (the 360 x 190 panel, or the 420 x 281 one when
// the text does not fit) and the style's buttons, over whatever is on the screen, which comes
// back pixel for pixel with the running menu's state when it closes. Runs on the logic thread.
// The answer: style 2 gives MB_ANSWER_YES or MB_ANSWER_NO; the others MB_ANSWER_OK or
// MB_ANSWER_CANCEL. A box that cannot be shown (before start-up has finished, off the logic
// thread, an unknown style) or is ended without a button (power-off) answers the refusal of
// its style: MB_ANSWER_NO for style 2, MB_ANSWER_CANCEL for the others.
// In headless runs an answer queued by the script ("answer N") is taken by the next box; with
// none queued the box waits for keys and touches like every modal screen.
int message_box(int style, const char* text);
// message_box with TXT[prompt].
int PromptBox(int style, int prompt);

// The exit option functions: on MENU_INCREASE they end the menu and set menu_result to 1
// (MenuOk) or 2 (MenuCancel).
void MenuOk(int action, int key, const MenuItem* item);
void MenuCancel(int action, int key, const MenuItem* item);

// Items for the tables: a key of one cell showing its text; a value between two cells (the
// caption above, the two cells' texts the arrows unless given); the OK and Cancel keys.
constexpr MenuItem KeyItem(OptionFn fn, int32_t text, KeyLocation key, int keytype = SM_MENU_KEY) {
    return MenuItem{fn, -1, 1, key, static_cast<uint8_t>(keytype), text};
}
constexpr MenuItem ValueItem(OptionFn fn, int32_t label, KeyLocation key, int32_t text = PROMPT_ARROW_DOWN,
                             int32_t text2 = PROMPT_ARROW_UP) {
    return MenuItem{fn, label, 2, key, SM_MENU_KEY, text, text2};
}
constexpr MenuItem OkItem(KeyLocation key, int keytype = SM_MENU_KEY) { return KeyItem(MenuOk, PROMPT_OK, key, keytype); }
constexpr MenuItem CancelItem(KeyLocation key, int keytype = SM_MENU_KEY) {
    return KeyItem(MenuCancel, PROMPT_CANCEL, key, keytype);
}

// ---------------------------------------------------------------- progress panel

// The modal panel shown while a long operation runs: a message, optionally a counter
// (mode 1) or an animated picture (mode 2), optionally a Cancel key. Constructing it puts the
// panel on the screen and makes its Cancel menu current; Close (or destruction) puts back
// the covered screen and the menu that was running. Panels nest.
//
// Cancel: the key is item 0 of a one-key menu; pressing it ends that menu and sets menu_result
// to 2. The operation polls with CheckCancel, which takes the input waiting without blocking.
void ProgressAnimationTick();

class ProgressBox {
public:
    static constexpr int MODE_MESSAGE = 0, MODE_COUNTER = 1, MODE_ANIMATION = 2;

    // format: a printf format with one %d for the counter (null: prompt 1199 "%d%% complete").
    ProgressBox(const char* message, int cancel, int mode, const char* format = nullptr);
    ~ProgressBox();
    ProgressBox(const ProgressBox&) = delete;
    ProgressBox& operator=(const ProgressBox&) = delete;

    // Replaces the message when it differs (at most MAX_MENU_MSG characters) and redraws.
    void SetMessage(const char* text);
    // Reports progress: the counter value (shown at most once a timer period), or for the
    // animation a value of 0 or more keeps it going; -1 is the animation timer's step.
    void Update(int value);
    // Draws the counter or the current picture.
    void Draw();
    // Takes the panel down.
    void Close();
    // Takes the input that is waiting (no wait) as the menu loop does; true once the Cancel
    // key was pressed.
    bool CheckCancel();
    // While set, a panel opened under this one with a message only (no Cancel, no progress)
    // shows nothing of its own: this panel already tells the person to wait.
    void HoldNested(bool hold) { holds_nested_ = hold; }

    bool Active() const { return m_bActive != 0; }
    int Top() const { return top_; }
    int Height() const { return height_; }
    int Mode() const { return mode_; }
    int LastValue() const { return last_value_; }

private:
    friend void ProgressAnimationTick();
    void DrawMessagePart();

    char message_[MAX_MENU_MSG + 1] = {};
    const MenuTab* saved_table_ = nullptr;
    int saved_count_ = 0;
    int32_t saved_running_ = 0;
    int32_t saved_suppression_ = 0;
    ProgressBox* previous_ = nullptr;
    SavedArea saved_area_;
    int32_t m_bActive = 0;
    int32_t cancel_ = 0;
    bool holds_nested_ = false;
    bool held_ = false;   // opened under a holding panel: draws and changes nothing
    int32_t tall_ = 0;
    char format_[256] = {};
    int32_t mode_ = 0;
    int32_t last_value_ = 0;
    uint8_t cancel_key_ = 20;
    int32_t timer_ = -1;
    int32_t steps_ = 0;
    int top_ = 198, height_ = 132;
    bool cancelled_ = false;
    uint8_t saved_cells_[MENU_CELLS] = {};
    bool cells_saved_ = false;
    MenuItem cancel_item_{};
    MenuTab cancel_menu_{1081, nullptr};
};

// The animation timer's callback (the software-timer thread, ProgramLock held): advances the
// animated panel shown last.
void ProgressAnimationTick();

// The progress pictures "\Storage Card\SYSTEM\PROGIND\%d.ZYN" (0, 1, 2 ...): counted and
// loaded once, by the first panel that finds any; FreeProgressImages at shutdown.
void LoadProgressImages();
void FreeProgressImages();
int ProgressImageCount();

// ---------------------------------------------------------------- status keys

// Up to four extra keys in the status strip that modal sub-screens use for their own
// commands, codes STATUS_KEY_CODE (216) to 219. Key i of n sits at x = 795 - (n - i) * 88,
// y 73.
inline constexpr int STATUS_KEY_CODE = 216;
inline constexpr int MAX_STATUS_KEYS = 4;
struct StatusKeyDef {
    int32_t key;      // 216 to 219
    int32_t prompt;   // label prompt id
};
// Installs and draws a table (reported when one is in use, when longer than 4 or with codes
// outside 216 to 219); StatusKeysClear takes it away and gives the strip back.
void StatusKeysSet(const StatusKeyDef* table, int count);
void StatusKeysClear();
void StatusKeysDraw();
void StatusKeysDrawKey(int index, int prompt);
// Puts the selection highlight round status key index (scanning and the head pointer).
void StatusKeysHighlight(int index);
// The code of the status key at a point (hit record filled), -1 when none, while none are
// set, or while a message box or progress panel is up (touch input asks without a record).
int StatusKeysAtPoint(int x, int y, KeyHit* hit);
// Set while status keys are shown. Written by the logic thread; read by the input pump, the
// status strip (also from the battery monitor) and the shift lamp's blink (timer thread).
extern std::atomic<int32_t> bStatusKeysShown;

// ---------------------------------------------------------------- system lock and test menus

// The system lock: while the device-wide setting SystemLock is on, the tools and functions
// that change the vocabulary or the device are refused with a notice. The override marker
// file on a USB disk lifts the lock without changing the setting (only its existence counts).
inline constexpr const char* SYSTEM_LOCK_OVERRIDE_FILE = "\\USB Storage\\SystemLockOverride.txt";
// The flag file that exists while the unlock password is asked: found at start-up, it means
// the device went down during the entry, and the lock settings are cleared.
inline constexpr const char* SYSTEM_LOCK_FLAG_FILE = "\\Storage Card\\slp.flg";
bool SystemLockOverrideExists();
// True when SystemLock is on and the override marker file does not exist.
bool IsSystemLocked();
// The notice shown in place of a refused action: a progress panel with prompt 137 and the
// error buzz; after 1000 ms the marker file is looked for up to 8 times, 500 ms apart, and the
// panel closes as soon as it exists or after the eighth look.
void ShowSystemLocked();
// The recovery at start-up when the flag file is found: SystemLock and UseSysLockPW become 0
// and SysLockPassword empty, each marked changed, so that the next SaveGlobals writes them.
void ClearSystemLockSettings();

// The hidden random-key test: the test-mode word holds TEST_MODE_VALUE (the bytes "eqwT")
// while the test runs, 0 otherwise; sounds, speech and outputs are suppressed meanwhile. The
// input pump generates the test codes, paced, from the seed; it stops after `TestLimit` codes
// when that is above 0.
inline constexpr uint32_t TEST_MODE_VALUE = 'e' | 'q' << 8 | 'w' << 16 | uint32_t('T') << 24;

// The hidden test mode and the SQP mode.
struct TestModeState {
    std::atomic<uint32_t> TestModeWord{0};
    std::atomic<uint16_t> TestSeed{0};
    std::atomic<int32_t> TestLimit{0};
    // The SQP mode of the hidden SQP menu: pages named "ZZ!..." are shown and listed while it is on.
    std::atomic<int32_t> bSqpMode{0};
};
extern TestModeState testMode;
inline bool TestModeOn() { return testMode.TestModeWord.load() == TEST_MODE_VALUE; }

}  // namespace ui
