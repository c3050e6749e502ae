// The message line of the running menu, menu titles, and the message and prompt boxes: a small
// menu of one or two buttons run over a yellow panel drawn on top of whatever is on the
// screen, which comes back pixel for pixel when the box closes.
#include <cstdio>
#include <cstring>

#include "Editor.h"
#include "softkey_pad.h"
#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "access/scan.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "input.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "menu.h"
#include "menu_internal.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "texts.h"

namespace ui {

namespace {

char g_title[MAX_MENU_MSG + 1] = {};

// Copies at most room - 1 bytes of text to out and terminates it; returns the length.
size_t CopyCut(char* out, size_t room, const char* text) {
    const size_t n = text ? strnlen(text, room - 1) : 0;
    if (n) memcpy(out, text, n);
    out[n] = 0;
    return n;
}

// ---- the button menus of the four styles (key type 9, one cell, no caption, no colour)

// clang-format off
const MenuItem kOkCancelButtons[] = {
    // option      caption  cells  place      type  key text
    CancelItem(KeyAt(1, 5), 9),
    OkItem(KeyAt(1, 3), 9),
};
const MenuItem kOkButton[] = {
    OkItem(KeyAt(1, 4), 9),
};
const MenuItem kYesNoButtons[] = {
    {MenuCancel,   -1,      1,     KeyAt(1, 5), 9,  PROMPT_NO},
    {MenuOk,       -1,      1,     KeyAt(1, 3), 9,  PROMPT_YES},
};
const MenuItem kCancelButton[] = {
    CancelItem(KeyAt(1, 4), 9),
};
// clang-format on

struct ButtonMenu {
    int32_t number;
    const MenuItem* items;
    int count;
};
const ButtonMenu kButtonMenus[4] = {
    {1048, kOkCancelButtons, MenuCount(kOkCancelButtons)},
    {1049, kOkButton, MenuCount(kOkButton)},
    {1047, kYesNoButtons, MenuCount(kYesNoButtons)},
    {1081, kCancelButton, MenuCount(kCancelButton)},
};

// The two panels: position, size and the text rectangle (right and bottom outside it).
struct Panel {
    int x, y, width, height;
    plat::Rect text;
};
constexpr Panel kSmallPanel{220, 140, 360, 190, {225, 145, 575, 237}};
constexpr Panel kLargePanel{190, 140, 420, 281, {195, 145, 605, 328}};
constexpr unsigned kBoxTextFlags = plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK;

// The answer of a box that was not answered with one of its buttons.
int Refusal(int style) { return style == MB_YESNO ? MB_ANSWER_NO : MB_ANSWER_CANCEL; }

// Raises the modal-panel count and the message-line suppression for the time a box is up and
// lowers them again however the box ends.
class ModalPanelScope {
public:
    ModalPanelScope() { ++keyDraw.ModalPanelCount; }
    ~ModalPanelScope() {
        --keyDraw.ModalPanelCount;
        if (!menuState.ProgressActive.load()) menuState.MenuMessageSuppressed = 0;
    }
    ModalPanelScope(const ModalPanelScope&) = delete;
    ModalPanelScope& operator=(const ModalPanelScope&) = delete;
};

// Lifts the pressed look of a key and ends the touch feedback (before the screen under a box is
// saved or put back, so that no pressed look is saved with it or drawn over it afterwards).
void LiftPressedKey() {
    KeyPressCancel();
    if (KeyShownPressed()) ClearKeyPressed(KeyHit{});
}

void TraceAnswer(const char* text, int answer) {
    char line[128];
    menu_detail::TraceText(text, line, sizeof line);
    plat::trace("msgbox", "\"%s\" answer %d", plat::trace_quoted(line, {.latin1 = true}).c_str(), answer);
}

}  // namespace

// ---------------------------------------------------------------- message line and titles

namespace menu_detail {

void SetMessage(const char* text, const char* text2, bool draw) {
    char* message = MessageBuffer();
    char first[MAX_MENU_MSG + 1];
    const size_t n1 = CopyCut(first, sizeof first, PictureText(text ? text : ""));
    if (text && strlen(text) > static_cast<size_t>(MAX_MENU_MSG))
        frame::AssertFailed("strlen(pszMsg) <= MAX_MENU_MSG", __FILE__, __LINE__);
    if (text2) {
        const char* second = PictureText(text2);
        if (n1 + strlen(second) + 3 > static_cast<size_t>(MAX_MENU_MSG))
            frame::AssertFailed("strlen(pszMsg) + strlen(pszMsg2) + 3 <= MAX_MENU_MSG", __FILE__, __LINE__);
        size_t n = CopyCut(message, MAX_MENU_MSG + 1, first);
        n += CopyCut(message + n, MAX_MENU_MSG + 1 - n, "\r\n");
        CopyCut(message + n, MAX_MENU_MSG + 1 - n, second);
    } else {
        memcpy(message, first, n1 + 1);
    }
    if (draw && !EditorIsVisible()) MenuDrawMessage();
}

}  // namespace menu_detail

void MenuSetMessageText(const char* text, const char* text2) { menu_detail::SetMessage(text, text2, true); }

void MenuSetMessage(int prompt, int prompt2) {
    auto text_of = [](int id) -> const char* {
        if (id >= 0 && id < MAX_PROMPTS) return TXT[id];
        frame::AssertFailed("iPrompt < MAX_PROMPTS", __FILE__, __LINE__);
        return "";
    };
    menu_detail::SetMessage(text_of(prompt), prompt2 ? text_of(prompt2) : nullptr, true);
}

const char* MenuTitleText(const char* text, const char* text2) {
    char first[MAX_MENU_MSG + 1];
    const size_t n1 = CopyCut(first, sizeof first, PictureText(text ? text : ""));
    const char* second = PictureText(text2 ? text2 : "");
    if (n1 + strlen(second) > static_cast<size_t>(MAX_MENU_MSG - 2))
        frame::AssertFailed("strlen(psz1) + strlen(psz2) <= MAX_MENU_MSG - 2", __FILE__, __LINE__);
    size_t n = CopyCut(g_title, sizeof g_title, first);
    n += CopyCut(g_title + n, sizeof g_title - n, "\r\n");
    CopyCut(g_title + n, sizeof g_title - n, second);
    return g_title;
}

const char* MenuTitle(int prompt, int prompt2) {
    auto text_of = [](int id) -> const char* { return id >= 0 && id < MAX_PROMPTS ? TXT[id] : ""; };
    return MenuTitleText(text_of(prompt), text_of(prompt2));
}

char* MenuGetMessageBuffer() { return menu_detail::MessageBuffer(); }

void MenuDrawMessage() {
    const char* message = menu_detail::MessageBuffer();
    if (menuState.MenuMessageSuppressed.load() || message[0] == 0) return;
    char text[BUF256];
    CopyCut(text, sizeof text - 1, message);   // the text routine takes up to 254 characters
    FillRectColor(0, 0, SCREEN_WIDTH - 1, 68, GRID_COLOR);
    Draw3DFrame(20, 5, 759, 58);
    DrawTextInRect(GRID_COLOR, BLACK, 5, text, plat::Rect{40, 9, 759, 59},
                   plat::DT_LEFT | plat::DT_VCENTER | plat::DT_WORDBREAK);
}

// ---------------------------------------------------------------- exit options

void MenuOk(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    MenuEnd();
    menuState.menu_result = MENU_RESULT_OK;
}

void MenuCancel(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    MenuEnd();
    menuState.menu_result = MENU_RESULT_CANCEL;
}

// ---------------------------------------------------------------- message boxes

int message_box(int style, const char* str) {
    const int32_t qwerty = KeyboardShown() ? 1 : 0;
    char text[MAX_MSGBOX_LEN + 1];
    if (str && strlen(str) > static_cast<size_t>(MAX_MSGBOX_LEN))
        frame::AssertFailed("strlen(str) <= MAX_MSGBOX_LEN", __FILE__, __LINE__);
    CopyCut(text, sizeof text - 2, str);   // the text routine takes up to 254 characters

    // A box that cannot be shown must not answer for the user.
    if (frame::bHalted.load()) {
        frame::AssertFailed("\"Too early for message_box()\" && FALSE", __FILE__, __LINE__);
        TraceAnswer(text, Refusal(style));
        return Refusal(style);
    }
    if (plat::current_thread_id() != frame::LogicThreadId.load() || ScreenLockHeldByMe() ||
        frame::ProgramLock.held_by_me()) {
        frame::AssertFailed("message_box() on the logic thread", __FILE__, __LINE__);
        TraceAnswer(text, Refusal(style));
        return Refusal(style);
    }
    if (style < 0 || style > 3) {
        frame::AssertFailed("0", __FILE__, __LINE__);
        TraceAnswer(text, Refusal(style));
        return Refusal(style);
    }

    MenuStateSave saver(1);
    if (SoftKeyPadShown()) SoftKeyPadClose();
    menuState.MenuMessageSuppressed = 1;
    ModalPanelScope modal;
    LiftPressedKey();

    // The panel: the small one when the text fits it.
    int font = 5;
    const bool small = DrawTextShrink(&font, text, kSmallPanel.text, 5, kBoxTextFlags) != 0;
    const Panel& panel = small ? kSmallPanel : kLargePanel;
    SavedArea under;
    access_methods::LedStateSave();
    ScreenAreaSave(under, panel.x, panel.y, panel.width, panel.height);
    FillRectColor(panel.x, panel.y, panel.x + panel.width - 1, panel.y + panel.height - 1, YELLOW);
    Draw3DFrame(panel.x, panel.y, panel.width, panel.height);
    DrawTextInRect(YELLOW, BLACK, 5, text, panel.text, kBoxTextFlags);
    access_methods::LedStateRestore();

    // The buttons, a row lower on the large panel. The static tables stay as they are: the
    // run uses a copy.
    const ButtonMenu& buttons = kButtonMenus[style];
    MenuItem items[2];
    for (int i = 0; i < buttons.count; ++i) {
        items[i] = buttons.items[i];
        if (!small) items[i].key = static_cast<uint8_t>(items[i].key + 0x10);
    }
    const MenuTab table{buttons.number, items};

    // A headless script answers from the queue the platform's boxes use.
    int scripted = 0;
    if (plat::msgbox_mode() == plat::MsgBoxMode::Scripted && plat::msgbox_take_script_answer(&scripted)) {
        const bool yes = scripted == plat::IDOK || scripted == plat::IDYES;
        int press = 0;
        for (int i = 0; i < buttons.count; ++i)
            if ((items[i].opt_fn == MenuOk) == yes) press = i;
        menu_detail::PressNext(press);
    }

    menuState.menu_result = 0;
    MenuRun(&table, buttons.count, 0, 0, 0, 0);
    menu_detail::PressNext(-1);
    const int result = menuState.menu_result.load();

    LiftPressedKey();
    access_methods::LedStateSave();
    ScreenAreaRestore(under, panel.x, panel.y);
    if (!menuState.ProgressActive.load()) menuState.MenuMessageSuppressed = 0;
    SetKeyboardShown(qwerty);
    access_methods::ScanRestart();
    InputFlush();
    access_methods::LedStateRestore();

    int answer = Refusal(style);
    if (result == MENU_RESULT_OK)
        answer = style == MB_YESNO ? MB_ANSWER_YES : MB_ANSWER_OK;
    else if (result == MENU_RESULT_CANCEL)
        answer = style == MB_YESNO ? MB_ANSWER_NO : MB_ANSWER_CANCEL;
    TraceAnswer(text, answer);
    return answer;
}

int PromptBox(int style, int prompt) {
    if (prompt < 0 || prompt >= MAX_PROMPTS) {
        frame::AssertFailed("iPrompt < MAX_PROMPTS", __FILE__, __LINE__);
        return Refusal(style);
    }
    return message_box(style, TXT[prompt]);
}

namespace menu_detail {

const MenuItem& CancelButton() { return kCancelButton[0]; }

}  // namespace menu_detail

}  // namespace ui
