// The modal pickers of the icon-sequence engine: the entry of a whole sequence (Store mode,
// the sequence erasing, the dynamic activities), the choice of one icon, and the choice of
// the icons of a theme. Each runs its own input loop on the logic thread with three status
// keys and a prompt on the message line.
#include <cstring>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "device/io.h"
#include "device/tones.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace language {

namespace {

// The input mask of the pickers: the Tools button and the three user keys.
constexpr int PICKER_INPUT = ui::IW_MENU | ui::IW_UDK1 | ui::IW_UDK2 | ui::IW_UDK3;
constexpr int NO_ICON = 255;

// The three status keys: DELETE-ICON, OK, Cancel.
const ui::StatusKeyDef kPickerKeys[3] = {
    {ui::KEY_STATUS_FIRST, ui::PROMPT_DELETE_ICON_KEY},
    {ui::KEY_STATUS_FIRST + 1, ui::PROMPT_OK},
    {ui::KEY_STATUS_FIRST + 2, ui::PROMPT_CANCEL},
};

const char* text_of(int prompt) {
    const char* text = prompt > 0 && prompt < ui::MAX_PROMPTS ? ui::TXT[prompt] : nullptr;
    return text ? text : "";
}

// The next element of the playing message, when its code is one of the two: it is taken (the
// play position moves past it, the parser holds it) and its code returned. Otherwise 0, and
// the element stays for later.
int take_playing_element(int first, int second) {
    if (!msgParser.PlayingMessage || msgParser.PlayPosition < 0) return 0;
    const char* pos = msgParser.PlayingMessage + msgParser.PlayPosition;
    if (!*pos) return 0;
    const ParserState saved = SaveParserState();
    const char* next = GetNextElement(pos);
    const int code = msgParser.CurrentCode;
    if (code != 0 && (code == first || code == second)) {
        msgParser.PlayPosition = static_cast<int32_t>(next - msgParser.PlayingMessage);
        return code;
    }
    RestoreParserState(saved);
    return 0;
}

// The text of a user key's setting.
const char* user_key_text(int key) {
    switch (key) {
    case ui::KEY_UDK1: return frame::status.Udk1;
    case ui::KEY_UDK2: return frame::status.Udk2;
    default: return frame::status.Udk3;
    }
}

// What a key gives a picker: an icon (below 255) or a function code (0 none).
struct KeyMeaning {
    int icon = NO_ICON;
    int code = 0;
};

// The meaning of a grid key, the keyboard word or a device button; the user keys and status
// keys are the caller's.
KeyMeaning grid_meaning(int key) {
    KeyMeaning m;
    if (key < 0 || (key & ui::KEY_RELEASE)) return m;
    if (key == ui::KEY_MENU) {
        m.code = FN_GOTO_TOOLBOX;
        return m;
    }
    if (!(key == 0 && ui::KeyboardWord != 0)) {
        const int icon = SeqKeyIcon(key);
        if (icon >= 0) {
            m.icon = icon;
            return m;
        }
    }
    uint8_t code = 0;
    const int r = GetKeyFunction(key, &code);
    if (r < NO_ICON) m.icon = r;
    m.code = code;
    return m;
}

// Leaves the entry state of a picker.
void leave_picker() {
    ui::StatusKeysClear();
    seqState.bSeqEntry = 0;
    seqState.bSeqSubScreen = 0;
}

}  // namespace

int GetKeyFunction(int key, uint8_t* code) {
    *code = 0;
    if (key == 0 && ui::KeyboardWord != 0) {
        if (ui::KeyboardWord == 13) *code = FN_OK;
        else if (ui::KeyboardWord == 27) *code = FN_CANCEL;
        return 255;
    }
    auto take = [code](const char* msg, int len) {
        const uint8_t lead = static_cast<uint8_t>(msg[0]);
        if (len >= 2 && (lead == EL_FUNCTION || lead == EL_FUNCTION_ARG1))
            *code = static_cast<uint8_t>(msg[1]);
    };
    if (key < 0 || key > 107) return 255;
    if (!frame::IconSequenceMode()) {
        char* msg = nullptr;
        int len = vocab::ReadPageKey(vocab::PageForLocation(key), key, {.message = &msg});
        if (len > 0) take(msg, len);
        if (msg) frame::BufFree(&msg);
        return 255;
    }
    const char* contents = vocab::KeyContentsAt(key);
    if (contents && *contents) {
        const uint8_t lead = static_cast<uint8_t>(contents[0]);
        if (lead != EL_FUNCTION && lead != EL_FUNCTION_ARG1 && lead != EL_FUNCTION_ARG2)
            return static_cast<uint8_t>(vocab::KeyIconAt(key));
        take(contents, static_cast<int>(strlen(contents)));
        return 255;
    }
    char* msg = nullptr;
    int len = vocab::ReadActivityRowKey(key, &msg);
    if (len > 0) take(msg, len);
    if (msg) frame::BufFree(&msg);
    return 255;
}

int SeqEnterSequence(const char* prompt, int end_code, int load_theme, int mode) {
    ui::MenuStateSave menu_state(1);
    // Opened from a menu's option, the entry reads the keyboard's keys: a touch gives the key
    // place, not the menu item drawn there before.
    ui::OutsideMenu outside_menu;
    seqState.bSeqSubScreen = 0;
    seqState.bSeqEntry = 1;
    if (!frame::IconSequenceMode() || (frame::status.WpActive && frame::status.SequiconPred)) EnterCommMode(0, 0);
    ui::StatusKeysSet(kPickerKeys, 3);
    if (mode != 0 && frame::IconPredMode() == 3) {
        SeqReset(load_theme, 0, 1);
        vocab::actState.TempActivity = -1;
        vocab::actState.TempActFrame = -1;
        vocab::DrawActivityRow(0, 0);
        vocab::RedrawKeys(0);
    } else {
        SeqReset(load_theme, 1, 1);
    }
    ui::EditorHide();

    int result = -1;
    while (result < 0) {
        ui::MenuSetMessageText(prompt ? prompt : "");
        KeyMeaning m;
        const int taken = take_playing_element(FN_ACTIVATE_KEY, end_code);
        if (end_code != 0 && taken == end_code) {
            m.code = end_code;
        } else {
            int key;
            if (taken == FN_ACTIVATE_KEY) {
                key = ParsedCall().args[0] - 1;
            } else {
                key = ui::InputWait(PICKER_INPUT);
            }
            switch (key) {
            case ui::KEY_STATUS_FIRST: m.code = FN_DELETE_ICON; break;
            case ui::KEY_STATUS_FIRST + 1: m.code = FN_OK; break;
            case ui::KEY_STATUS_FIRST + 2: m.code = FN_CANCEL; break;
            case ui::KEY_UDK1:
            case ui::KEY_UDK2:
            case ui::KEY_UDK3: {
                const char* text = user_key_text(key);
                if ((FunctionAttr[static_cast<uint8_t>(text[0])] & FA_LEAD) && text[1]) m.code = static_cast<uint8_t>(text[1]);
                break;
            }
            default: m = grid_meaning(key); break;
            }
        }
        if (end_code != 0 && m.icon >= NO_ICON && m.code == end_code) {
            if (seqState.SeqState == SEQ_COMPLETE_PREFIX) seqState.SeqState = SEQ_COMPLETE;
            result = 2;
            break;
        }
        if (m.icon < NO_ICON) {
            if (seqState.SeqLength >= SEQ_MAX_ICONS) {
                device::Rasp();
                continue;
            }
            char* message = nullptr;
            const int state = SeqIconPress(m.icon, -1, &message, nullptr, false);
            if (message) frame::BufFree(&message);
            if (state == SEQ_COMPLETE && end_code == 0) {
                result = 1;
                RefreshPrediction();
                break;
            }
            vocab::RedrawKeys(0);
            RefreshPrediction();
            continue;
        }
        switch (m.code) {
        case 0: break;
        case FN_CANCEL: result = 0; break;
        case FN_CHOOSE_ACTIVITY:
        case FN_MORE_ITEMS:
        case FN_GOTO_HOME:
        case FN_CALL:
        case FN_GOTO_TOOLBOX:
            ExecuteFunction({.code = static_cast<uint8_t>(m.code)}, 0);
            break;
        case FN_DELETE_LAST_SELECTION:
        case FN_DELETE_ICON:
            SeqBackspace(1);
            if (seqState.SeqState == SEQ_NO_MATCH) SeqAddIcon(SEQ_FAILED_ICON);
            break;
        case FN_CLEAR_DISPLAY: SeqReset(load_theme, 1, 1); break;
        default: device::Rasp(); break;
        }
    }

    ui::EditorShow();
    leave_picker();
    if (frame::status.WpActive && frame::status.SequiconPred) WpSetVisible(1);
    menu_state.RestoreNow();
    return seqState.SeqLength == 0 ? 0 : result;
}

int SeqSelectIcon(const char* prompt, int keep) {
    if (!frame::IconSequenceMode()) EnterCommMode(0, 0);
    ui::StatusKeysSet(kPickerKeys, 3);
    seqState.bSeqEntry = 1;
    if (keep)
        vocab::RedrawKeys(0);
    else
        SeqReset(0, 1, 1);
    int result = -2;
    while (result == -2) {
        ui::MenuSetMessageText(prompt ? prompt : "");
        KeyMeaning m;
        const int taken = take_playing_element(FN_ACTIVATE_KEY, FN_OK);
        if (taken == FN_OK) {
            m.code = FN_OK;
        } else {
            int key;
            if (taken == FN_ACTIVATE_KEY) {
                key = ParsedCall().args[0] - 1;
            } else {
                key = ui::InputWait(PICKER_INPUT);
            }
            if (key >= ui::KEY_STATUS_FIRST && key <= ui::KEY_STATUS_FIRST + 2) {
                m.code = FN_CANCEL;
            } else if (key >= ui::KEY_UDK1 && key <= ui::KEY_UDK3) {
                const char* text = user_key_text(key);
                if (text[0]) m.code = static_cast<uint8_t>(text[1]);
            } else {
                m = grid_meaning(key);
            }
        }
        if (m.icon < NO_ICON)
            result = m.icon;
        else if (m.code == FN_CANCEL)
            result = -1;
        else if (m.code != 0)
            device::Rasp();
    }
    leave_picker();
    return result;
}

bool SeqSelectTheme(int count, uint8_t letters[2]) {
    const int first = seqState.SeqLength > 0 ? seqState.SeqBuffer[0] : -1;
    SeqReset(0, 1, 0);
    letters[0] = letters[1] = 0;
    if (count < 1) {
        if (first < 0 || first >= vocab::KEY_ICONS) return false;
        letters[0] = static_cast<uint8_t>(first + 64);
    } else {
        const int n = count >= 2 ? 2 : 1;
        const int prompts[2][2] = {{ui::PROMPT_SELECT_ICON_1_ICON_THEME, 0},
                                   {ui::PROMPT_SELECT_1ST_ICON_2_ICON_THEME, ui::PROMPT_SELECT_2ND_ICON_2_ICON_THEME}};
        for (int i = 0; i < n;) {
            const int icon = SeqSelectIcon(text_of(prompts[n - 1][i]), 0);
            if (icon < 0) return false;
            // Only the icons of keys can stand as letters in the element's argument bytes.
            if (icon >= vocab::KEY_ICONS) {
                device::Rasp();
                continue;
            }
            letters[i++] = static_cast<uint8_t>(icon + 64);
        }
    }
    return true;
}

}  // namespace language
