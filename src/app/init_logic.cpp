// The logic thread's dispatch loop: one input per cycle, classified by what it stands for
// (a grid key's message or function, a keyboard character, a user-defined key, a prediction
// word, the Tools button) and then carried out as a function or output as a message
// (init_output.cpp). Also the look-up of a key's function for the pickers.
#include "init_logic.h"

#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "init.h"
#include "init_output.h"
#include "device/io.h"
#include "device/tones.h"
#include "device/wordecho.h"
#include "apps/datalog.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"

namespace app {

// Caller ids of the scratch buffers taken here (they only appear in reports).
namespace caller {
constexpr int kPredWord = 163, kKeyText = 170;
}

LogicCycle Cycle;
// Per grid key: set when the key is disabled and gives nothing.
static uint8_t KeyDisabled[112] = {};

namespace {

// Copies a user-defined key's text (a setting) into a scratch buffer as this cycle's message.
void take_setting_text(const char* text) {
    size_t n = strnlen(text, 265);
    if (n == 0) return;
    char* buf = static_cast<char*>(frame::BufAlloc(caller::kKeyText, 266));
    if (!buf) return;
    memcpy(buf, text, n);
    Cycle.message = buf;
    Cycle.length = static_cast<int>(n);
}

// A message of exactly two bytes beginning with the function lead byte is a single function.
bool single_function(const char* msg, int len) {
    return len == 2 && static_cast<uint8_t>(msg[0]) == language::EL_FUNCTION;
}

// The 2-byte activity messages that run at once.
bool activity_runs_now(const char* msg, int len) {
    return single_function(msg, len) && (static_cast<uint8_t>(msg[1]) == FN_DELETE_LAST_SELECTION ||
                                         static_cast<uint8_t>(msg[1]) == FN_DELETE_ICON);
}

// Makes a message read from the vocabulary this cycle's input: a message that runs_now
// accepts is carried out as its function, any other is output; the buffer is given back
// when it is not kept.
void take_message(char* msg, int len, bool (*runs_now)(const char*, int)) {
    if (len <= 0) {
        if (msg) frame::BufFree(&msg);
        return;
    }
    if (runs_now(msg, len)) {
        Cycle.function = static_cast<uint8_t>(msg[1]);
        Cycle.is_function = true;
        frame::BufFree(&msg);
        return;
    }
    Cycle.message = msg;
    Cycle.length = len;
}

void grid_key(int key) {
    if (language::msgParser.bQwertyShown) {
        // The key is an entry of the keyboard shown: its character, or after the function lead
        // byte its function code.
        const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
        const int N_QWRTY_KEYS = keyboard.count;
        if (!FRAME_CHECK(key < N_QWRTY_KEYS)) return;
        const ui::OskKey& entry = keyboard.keys[key];
        if (entry.code == ui::OSK_FUNCTION) {
            Cycle.function = entry.second;
            Cycle.is_function = true;
        } else {
            Cycle.character = entry.code;
        }
        return;
    }
    if (key < 112 && KeyDisabled[key]) return;
    if (!frame::IconSequenceMode()) {
        int page = vocab::PageForLocation(key);
        char* msg = nullptr;
        int recorded = 0;
        int len = vocab::ReadPressedPageKey(key, {.message = &msg, .recorded = &recorded});
        plat::trace("vocab", "key 0x%02X page %d length %d", key, page, len);
        if (len >= 0 && recorded) {
            // A recorded key plays its recording; its text is not spoken.
            const uint8_t codes[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                      static_cast<uint8_t>(key)};
            speech::RspQueueKeyRecording(codes, 3, 'P');
        }
        if (len >= 2 && static_cast<uint8_t>(msg[0]) == language::EL_FUNCTION &&
            language::RefuseSystemLockedCode(static_cast<uint8_t>(msg[1]), 1)) {
            if (msg) frame::BufFree(&msg);
            Cycle.done = true;
            return;
        }
        if (len <= 0 && !vocab::PageLoggedEmptyKey()) device::Rasp();
        Cycle.log_kind = "PAG";
        take_message(msg, len, single_function);
        return;
    }
    // Icon-sequence communication mode: an icon key (and the sequence-end key) goes to the
    // icon-sequence engine, which hands out the message of a completed sequence.
    const char* contents = vocab::KeyContentsAt(key);
    if (const int icon = language::SeqKeyIcon(key); icon >= 0) {
        plat::trace("vocab", "icon %d", icon);
        char* msg = nullptr;
        int len = 0;
        language::SeqIconPress(icon, key, &msg, &len, false);
        Cycle.log_kind = "SEM";
        if (!msg) device::LastOutputKind = device::OutputKind::IconStep;
        take_message(msg, len, single_function);
        return;
    }
    if (vocab::bIsActRowKey(key)) {
        char* msg = nullptr;
        int len = vocab::ReadActivityRowKey(key, &msg);
        plat::trace("vocab", "activity key 0x%02X length %d", key, len);
        Cycle.log_kind = "ACT";
        take_message(msg, len, activity_runs_now);
        return;
    }
    plat::trace("vocab", "key 0x%02X contents", key);
    take_setting_text(contents);
    Cycle.log_kind = "SEM";
}

void keyboard_word(uint32_t word) {
    switch (word) {
    case 0x4606: language::KeyContextCommand(frame::ContextCommand); Cycle.done = true; return;
    case 8: Cycle.function = FN_DELETE_CHARACTER; break;
    case 0x4D00: Cycle.function = FN_CURSOR_RIGHT; break;
    case 0x4B00: Cycle.function = FN_CURSOR_LEFT; break;
    case 0x4800: Cycle.function = FN_CURSOR_UP; break;
    case 0x5000: Cycle.function = FN_CURSOR_DOWN; break;
    case 0x5100: Cycle.function = FN_PAGE_DOWN; break;
    case 0x4900: Cycle.function = FN_PAGE_UP; break;
    case 0x4700: Cycle.function = FN_HOME; break;
    case 0x4F00: Cycle.function = FN_END; break;
    default:
        if ((word >= 32 && word <= 255) || word == 9 || word == 13) Cycle.character = static_cast<uint8_t>(word);
        return;
    }
    Cycle.is_function = true;
}

// A user-defined key: its text is taken as the input. While the hardware buttons of its mask
// are held (a key without a mask has none) the key recalibrates the touch screen instead.
void user_defined_key(const char* text, uint32_t buttons) {
    if (buttons != 0 && device::HardwareButtonsHeld(buttons)) {
        RecalibrateTouchScreen();
        return;
    }
    take_setting_text(text);
    Cycle.log_kind = "ACT";
}

void classify(int code) {
    switch (code) {
    case ui::KEY_UDK1: user_defined_key(frame::status.Udk1, 0x20 | 0x40); return;
    case ui::KEY_UDK2: user_defined_key(frame::status.Udk2, 0x20 | 0x80); return;
    case ui::KEY_UDK3: user_defined_key(frame::status.Udk3, 0); return;
    case ui::KEY_MENU:
        Cycle.function = FN_GOTO_TOOLBOX;
        Cycle.is_function = true;
        return;
    case ui::KEY_SPEAK: take_setting_text(frame::status.TextArea); return;
    case ui::KEY_HANDOVER: {
        const char* text = device::HandedOverText;
        device::HandedOverText = nullptr;
        if (text) {
            take_setting_text(text);
            delete[] text;
        }
        return;
    }
    default: break;
    }
    if (code >= ui::KEY_PRED_FIRST && code <= ui::KEY_PRED_LAST) {
        if (!language::wpDisplay.bPredListShown) return;
        const char* word = language::WpSelectWord(code);
        if (!word) return;
        take_setting_text(word);
        Cycle.log_kind = "WPR";
        if (frame::status.RavuZerav) {
            char* copy = static_cast<char*>(frame::BufAlloc(caller::kPredWord, 64));
            if (copy) {
                snprintf(copy, 64, "%s", word);
                if (device::PendingPredWord) frame::BufFree(&device::PendingPredWord);
                device::PendingPredWord = copy;
                Cycle.pred_pending = true;
            }
        }
        return;
    }
    if (code == 0 && ui::KeyboardWord != 0) {
        keyboard_word(ui::KeyboardWord);
        return;
    }
    if (code >= 0 && code <= 107) grid_key(code);
}

}  // namespace

void ClassifyInput(int code) { classify(code); }

void DispatchInput(int code) {
    if (apps::DataLogRecordsPositions() && code >= 0 && code <= 107 && ui::KeyboardWord == 0) {
        char line[8];
        snprintf(line, sizeof line, "=%c%c", 'A' + (code & 15), '1' + (code >> 4));
        apps::DataLogAdd(line, "LOC");
    }

    speech::RspTakeKeyRecording();   // a note left by another path is not this key's
    classify(code);
    TextOfRecordedKey = speech::RspTakeKeyRecording();
    // Everything one input does to the current editor is one undo step; UNDO itself opens none.
    if (!(Cycle.is_function && Cycle.function == FN_UNDO)) ui::EditorNewUndoStep(ui::edState.crntedit);
    if (!Cycle.done) {
        if (Cycle.character) {
            char* one = static_cast<char*>(frame::BufAlloc(caller::kKeyText, 2));
            if (one) {
                const bool second = ui::statusStrip.bSecondModifier != 0;
                one[0] = static_cast<char>(Cycle.character == ' ' && second ? 0xA0 : Cycle.character);
                Cycle.message = one;
                Cycle.length = 1;
                Cycle.log_kind = "SPE";
            }
        } else if (Cycle.is_function) {
            TraceFunction(Cycle.function);
            language::ExecuteFunction({.code = Cycle.function}, 1);
        }
        if (Cycle.message) {
            if (!Cycle.pred_pending) ui::EditorHideCaret();
            // Line ends play as CR alone (in a message terminated within its buffer).
            if (memchr(Cycle.message, 0, frame::BufCapacity(Cycle.message))) {
                language::CollapseCrLf(Cycle.message);
                Cycle.length = static_cast<int>(strnlen(Cycle.message, static_cast<size_t>(Cycle.length)));
            }
            plat::trace("dispatch", "message %d bytes", Cycle.length);
            OutputKeyMessage(Cycle.message, Cycle.length, 1);
        }
    }
    if (Cycle.message) frame::BufFree(&Cycle.message);
    TextOfRecordedKey = false;
}

int RunLogicLoop() {
    for (;;) {
        language::RefreshPrediction();
        Cycle = LogicCycle{};
        if (ui::MenuActive()) {
            frame::AssertFailed("!in_menu", __FILE__, __LINE__);
            ui::MenuEnd();
        }
        if (!ui::EditorIsVisible()) {
            frame::AssertFailed("crntedit->bIsVisible()", __FILE__, __LINE__);
            ui::EditorShow();
        }
        // A prediction file refused at start-up or at a change of area is told of here, in the
        // screen language, once the screen is up.
        language::WpShowFileNotices();
        const bool sys_shown = language::ShowSystemMessage() != 0;
        bool ravu_shown = false;
        if (device::PendingPredWord) {
            if (frame::status.RavuZerav && !sys_shown) ravu_shown = vocabfiles::RavuShowWord(device::PendingPredWord) != 0;
            frame::BufFree(&device::PendingPredWord);
        }

        int code = ui::InputWait(ui::IW_SPEAK | ui::IW_MENU | ui::IW_UDK1 | ui::IW_UDK2 | ui::IW_UDK3 | ui::IW_MAIN | ui::IW_KEYBOARD);
        // Grid key 0 and a keyboard word both read as 0; the keyboard word tells them apart.
        if (code == 0 && ui::KeyboardWord != 0)
            plat::trace("mailbox", "0x%04X", ui::KeyboardWord);
        else
            plat::trace("input", "0x%04X", code);
        if (ravu_shown) vocabfiles::RavuHide();
        // The release of the key that raised the notice is no new input: the panel stays
        // (shown again by the next round, its timer restarted) until a key or its timer.
        if (sys_shown && !(code > 0 && (code & ui::KEY_RELEASE))) language::HideSystemMessage();

        DispatchInput(code);
        // Only a selection counts towards the return of a temporary page: the release of the
        // key that showed it, or a wait that timed out, is no selection.
        if (code >= 0 && !(code & ui::KEY_RELEASE)) vocab::PageReturnToggle();
        if (frame::StopFlag) return 0;
    }
}

}  // namespace app
