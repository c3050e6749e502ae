// Message playback and key input fetch: GetNext hands out the next element to act on, from
// the stored message being played or from the next input, which GetKeyInput turns into a
// character, a function code or a new message to play.
#include "getnext.h"

#include <cstdio>
#include <cstring>

#include "elements.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "function.h"
#include "language/function_codes.h"
#include "sequicon.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/toolkit_hooks.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "wordpred.h"
#include "wp_displ.h"

namespace language {

// A reference, not a copy: clearing TextUnit in GetNext clears the editor state's edit_unit_mode
// itself.
int& TextUnit = ui::edState.edit_unit_mode;

namespace {

// Caller ids of the scratch buffers taken here (they only appear in reports).
constexpr int kCallerUserKey = 171, kCallerPendingText = 172, kCallerPrediction = 173, kCallerContents = 174;

// The codes that leave the editing unit as it is: the shift and mode functions, the moves,
// OK and the page and output functions.
constexpr uint8_t TextUnitKeepCodes[] = {
    16,  40,  41,  44,  45,  50,  51,  52,  53,  54,  65,  67,  68,  69,  80,
    116, 117, 118, 120, 123, 130, 131, 132, 133, 137, 140, 141, 149, 179, 180,
};
// The list length is pinned, so an edit that adds or drops a code fails to compile until this
// number is changed with it.
static_assert(sizeof TextUnitKeepCodes == 30);

// The function codes a text prompt accepts besides characters.
constexpr uint8_t PromptCodes[] = {
    3,   4,   23,  28,  29,                                  //
    33,  34,  35,  36,  37,  38,  39,  40,  41,              //
    43,  44,  45,  47,  48,                                  //
    50,  51,  52,  53,  54,  55,  56,  57,  58,              //
    63,  65,  67,  68,  69,                                  //
    80,  81,  82,  83,  85,  86,  87,  88,                   //
    93,  95,  96,  102, 103, 108, 109, 110, 112,             //
    115, 116, 117, 118, 120, 123,                            //
    130, 131, 132, 133, 137, 138, 139, 140, 141,             //
    147, 148, 149, 152, 153, 154, 155,                       //
    157, 158, 159, 160, 161,                                 //
    174, 175, 177, 179, 180, 181, 208, 209, 239, 241,        //
};
static_assert(sizeof PromptCodes == 87);

bool InList(const uint8_t* list, size_t n, uint8_t code) {
    for (size_t i = 0; i < n; ++i)
        if (list[i] == code) return true;
    return false;
}

// The alphabets of the five languages, in ascending character code: "~" ends a stem in
// German and French words, "_" stands for a joined space in French.
struct Alphabet {
    // The order is part of the result: get_wfc returns a letter's index in this string, so
    // inserting a character shifts the number of each one after it.
    const char* letters;
    // Must equal the length of letters, since get_wfc searches by this count and not to the
    // terminator. German, for example, has 2 signs, 26 letters, "~" and 4 special letters, 33 in
    // all.
    int count;
};
// The language setting indexes this table directly, so the rows must keep the numbering of
// frame::status.Language.
constexpr Alphabet kAlphabets[] = {
    {"'-abcdefghijklmnopqrstuvwxyz", 28},                                                   // English
    {"'-abcdefghijklmnopqrstuvwxyz~\xDF\xE4\xF6\xFC", 33},                                  // German
    {"'-_abcdefghijklmnopqrstuvwxyz~\xE0\xE2\xE7\xE8\xE9\xEA\xEB\xEE\xEF\xF4\xF9\xFB\xFC", 43},  // French
    {"'-abcdefghijklmnopqrstuvwxyz\xE0\xE1\xE7\xE8\xE9\xED\xF1\xF2\xF3\xFA\xFC", 39},        // Spanish
    {"'-abcdefghijklmnopqrstuvwxyz\xE0\xE1\xE7\xE8\xE9\xED\xF1\xF2\xF3\xFA\xFC", 39},        // second Spanish
};
// Row numbers in kAlphabets; they must move with the rows.
constexpr int kFrench = 2, kGerman = 1;

// Makes a copy of text (at most max bytes) the message to play; false when it is empty or no
// buffer is free.
bool PlayText(const char* text, size_t max, int caller, const char* tag) {
    // A null text counts as empty, and a text longer than max is cut there without a terminator
    // being needed in the source.
    const size_t n = text ? strnlen(text, max) : 0;
    if (n == 0) return false;
    char* buf = static_cast<char*>(frame::BufAlloc(caller, n + 1));
    if (!buf) return false;
    memcpy(buf, text, n);
    buf[n] = 0;
    // The old message is released only after the copy is complete. A text pointing into the
    // message being played is therefore still readable, and a failed allocation leaves the current
    // playback untouched.
    StopPlaying();
    msgParser.PlayingMessage = buf;
    msgParser.PlayPosition = 0;
    if (tag) snprintf(msgParser.SourceTag, sizeof msgParser.SourceTag, "%s", tag);
    return true;
}

// Takes a message read from the vocabulary (its scratch buffer) as the message to play.
void PlayBuffer(char* msg, const char* tag) {
    // Ownership of msg passes to msgParser, and StopPlaying frees it later, so the caller must not
    // free it. It must not be the message already playing, because that buffer is released first.
    StopPlaying();
    msgParser.PlayingMessage = msg;
    msgParser.PlayPosition = 0;
    if (tag) snprintf(msgParser.SourceTag, sizeof msgParser.SourceTag, "%s", tag);
}

// Whether a message holds a function element of the code.
bool HoldsFunction(const char* msg, uint8_t code) {
    // GetNextElement reports what it finds through msgParser, so the scan would overwrite the
    // caller's current element without this save and the restore below.
    const ParserState saved = SaveParserState();
    bool found = false;
    for (const char* p = msg; *p && !found;) {
        const char* next = GetNextElement(p);
        found = msgParser.CurrentCode == code;
        // An element that does not advance would loop forever. The match is taken before this
        // test, so such an element still counts.
        if (next == p) break;
        p = next;
    }
    RestoreParserState(saved);
    return found;
}

void KeyboardInput(uint32_t word) {
    switch (word) {
    case 0x4800: msgParser.CurrentCode = FN_CURSOR_UP; break;
    case 0x4B00: msgParser.CurrentCode = FN_CURSOR_LEFT; break;
    case 0x4D00: msgParser.CurrentCode = FN_CURSOR_RIGHT; break;
    case 0x5000: msgParser.CurrentCode = FN_CURSOR_DOWN; break;
    case 0x4400: msgParser.CurrentCode = FN_GOTO_TOOLBOX; break;
    case 27: msgParser.CurrentCode = FN_CANCEL; break;
    case 8: msgParser.CurrentCode = FN_DELETE_CHARACTER; break;
    case 13: msgParser.CurrentCode = FN_OK; break;
    // Only the low byte is kept. An unlisted word whose low byte is zero, such as 0x3B00, leaves
    // CurrentChar at 0, and GetKeyInput goes on waiting.
    default: msgParser.CurrentChar = static_cast<uint8_t>(word & 0xFF); break;
    }
}

void QwertyKey(int key) {
    const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
    const int N_QWRTY_KEYS = keyboard.count;
    if (!FRAME_CHECK(key < N_QWRTY_KEYS)) return;
    const ui::OskKey& entry = keyboard.keys[key];
    // The second byte of a key has two meanings: the function code on a function key, and the
    // shifted character on any other, which ShiftChar looks up later.
    if (entry.code == ui::OSK_FUNCTION)
        msgParser.CurrentCode = entry.second;
    else
        msgParser.CurrentChar = entry.code;
    snprintf(msgParser.SourceTag, sizeof msgParser.SourceTag, "SPE");
}

void PageKey(int key) {
    char* msg = nullptr;
    const int len = vocab::ReadPressedPageKey(key, {.message = &msg});
    // The buffer may exist even when the read gives no length, so it is freed here before the
    // error sound.
    if (len <= 0 || !msg) {
        if (msg) frame::BufFree(&msg);
        device::Rasp();
        return;
    }
    const uint8_t first = static_cast<uint8_t>(msg[0]);
    // A single byte is taken as a character only if it does not introduce a longer element. A lone
    // lead byte sets nothing, and the fetch goes on waiting.
    if (len == 1 && !(FunctionAttr[first] & FA_LEAD)) {
        msgParser.CurrentChar = first;
        snprintf(msgParser.SourceTag, sizeof msgParser.SourceTag, "SPE");
    } else if (len == 2 && first == EL_FUNCTION) {
        msgParser.CurrentCode = static_cast<uint8_t>(msg[1]);
    } else if (len > 2) {
        // The buffer now belongs to the playback, hence the return that skips the free below.
        PlayBuffer(msg, "PAG");
        return;
    }
    frame::BufFree(&msg);
}

void SequenceModeKey(int key) {
    const char* contents = vocab::KeyContentsAt(key);
    // A key without contents of its own is handled as an icon press, which may deliver a finished
    // message or nothing yet.
    if (!contents || !*contents) {
        char* msg = nullptr;
        int len = 0;
        SeqIconPress(vocab::KeyIconAt(key), key, &msg, &len, false);
        if (msg && len > 0 && *msg)
            PlayBuffer(msg, nullptr);
        else if (msg)
            frame::BufFree(&msg);
        return;
    }
    if (!vocab::bIsActRowKey(key)) {
        // The contents are read through a pointer into the vocabulary, so they are played from a
        // copy that StopPlaying can free.
        PlayText(contents, 265, kCallerContents, "SEM");
        return;
    }
    const bool temporary = vocab::actState.TempActivity >= 0;
    if (!temporary && frame::status.GetActivity && !vocab::bIsActTool(key)) {
        // The row lists the activities: a key other than its tools opens its activity.
        vocab::OpenActivityKey(key);
        return;
    }
    char* msg = nullptr;
    const int len = vocab::ReadActivityRowKey(key, &msg);
    if (len > 0 && msg) {
        // The sequence is reset before an activity key's message plays, except in a temporary
        // activity when the message holds one of these two functions. HoldsFunction only reads
        // msg, so the buffer can still be handed on afterwards.
        if (!(temporary && (HoldsFunction(msg, FN_MORE_ITEMS) || HoldsFunction(msg, FN_SET_ACTIVITY))))
            SeqReset(1, 1, 0);
        PlayBuffer(msg, "ACT");
    } else if (msg) {
        frame::BufFree(&msg);
    }
}

}  // namespace

bool KeepsTextUnit(uint8_t code) { return InList(TextUnitKeepCodes, sizeof TextUnitKeepCodes, code); }
bool IsPromptCode(uint8_t code) { return InList(PromptCodes, sizeof PromptCodes, code); }

// Harmless when nothing is playing. Pointers into the message are dead after this call, so callers
// finish with them first.
void StopPlaying() {
    if (msgParser.PlayingMessage) frame::BufFree(&msgParser.PlayingMessage);
    msgParser.PlayingMessage = nullptr;
    msgParser.PlayPosition = 0;
}

namespace {

// The menu item of the first of two prompts that the running menu has, -1 when it has neither.
int MenuButton(int prompt, int other) {
    // A negative other means that there is no second prompt to try.
    const int item = ui::MenuFindButton(prompt);
    return item >= 0 || other < 0 ? item : ui::MenuFindButton(other);
}

}  // namespace

// Turns one element of the playing message into input for the running menu. A result of -1 can
// mean that playback has ended or failed, or that the element is left in place because it is not
// one for a menu.
int MenuPlaybackInput() {
    if (!msgParser.PlayingMessage) return -1;
    const char* const base = msgParser.PlayingMessage;
    const size_t capacity = frame::BufCapacity(base);
    // A capacity of 0 switches off the upper bound test; a negative position is refused in either
    // case.
    if (msgParser.PlayPosition < 0 || (capacity && static_cast<size_t>(msgParser.PlayPosition) >= capacity)) {
        StopPlaying();
        return -1;
    }
    const char* pos = base + msgParser.PlayPosition;
    if (*pos == 0) {
        StopPlaying();
        return -1;
    }
    const char* next = GetNextElement(pos);
    int code = -1;
    switch (msgParser.CurrentCode) {
    case FN_OK: code = MenuButton(ui::PROMPT_OK, ui::PROMPT_YES); break;
    case FN_CANCEL: code = MenuButton(ui::PROMPT_CANCEL, ui::PROMPT_NO); break;
    case FN_ACTIVATE_KEY: {
        // The argument counts keys from 1 and the key codes from 0, so argument 1 gives key 0. The
        // mask keeps the result within a byte, so 0 wraps to 255.
        const int key = (ParsedCall().args[0] - 1) & 0xFF;
        // The count before the touch shows whether it queued anything. Without the comparison, a
        // touch that produced no item would lead to waiting for unrelated input.
        const int before = ui::InputPending();
        ui::TouchKeyByCode(key);
        // The key's item (when one is there) was put in front of the queue.
        if (ui::InputPending() > before) code = ui::InputWait(0);
        if (code & ui::KEY_RELEASE) code = -1;
        break;
    }
    default: return -1;   // not for the menu: the element stays for the dispatcher
    }
    // A button the menu lacks, or a touch without a usable key, ends the whole message, so its
    // remaining elements are not played into the wrong place.
    if (code < 0) {
        ui::Rasp();
        StopPlaying();
        return -1;
    }
    // The position moves only once the element has been used; the default case above returns
    // before this and so leaves it to be read again.
    msgParser.PlayPosition = static_cast<int32_t>(next - base);
    if (*next == 0) StopPlaying();
    return code;
}

void GetKeyInput(int accept) {
    snprintf(msgParser.SourceTag, sizeof msgParser.SourceTag, "???");
    for (;;) {
        // Branches below that start a message do not return themselves; the next round finds the
        // message here and ends the fetch.
        if (msgParser.PlayingMessage) {
            CollapseCrLf(msgParser.PlayingMessage);
            return;
        }
        if (msgParser.CurrentChar || msgParser.CurrentCode || frame::StopFlag) return;
        vocab::PageReturnToggle();
        RefreshPrediction();
        const int key = ui::InputWait(accept ? 186 : 128);
        // No key and key releases both go back to waiting, after the prediction has been refreshed
        // again.
        if (key < 0 || (key & ui::KEY_RELEASE)) continue;
        if (key == ui::KEY_MENU) {
            msgParser.CurrentCode = FN_GOTO_TOOLBOX;
        } else if (key >= ui::KEY_UDK1 && key <= ui::KEY_UDK3) {
            // The user key's whole text plays, not only its first bytes.
            const char* text = key == ui::KEY_UDK1   ? static_cast<const char*>(frame::status.Udk1)
                               : key == ui::KEY_UDK2 ? static_cast<const char*>(frame::status.Udk2)
                                                        : static_cast<const char*>(frame::status.Udk3);
            PlayText(text, 265, kCallerUserKey, nullptr);
        } else if (key == ui::KEY_HANDOVER) {
            const char* text = device::HandedOverText;
            // The pointer is cleared before the text is used, so one handover is played once.
            // PlayText makes its own copy, and the array is deleted here whether or not that
            // succeeded.
            device::HandedOverText = nullptr;
            if (text) {
                PlayText(text, 8150, kCallerPendingText, "ABX");
                delete[] text;
            }
        } else if (key == 0 && ui::KeyboardWord != 0) {
            // Key 0 is ambiguous: with a keyboard word it stands for a typed key, without one it
            // falls through to the page or on-screen key numbered 0.
            KeyboardInput(ui::KeyboardWord);
        } else if (key >= ui::KEY_PRED_FIRST && key <= ui::KEY_PRED_LAST) {
            if (wpDisplay.bPredListShown) PlayText(WpSelectWord(key), 265, kCallerPrediction, "WPR");
        } else if (key <= 107) {
            if (msgParser.bQwertyShown) {
                QwertyKey(key);
                return;   // a key beyond the table ends the fetch with nothing
            }
            if (!frame::IconSequenceMode())
                PageKey(key);
            else
                SequenceModeKey(key);
        }
    }
}

void GetNext(int mode) {
    if (mode != 1 && mode != 2) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return;
    }
    // Must come before the clearing below, or the previous code would be lost.
    msgParser.PreviousCode = msgParser.CurrentCode;
    msgParser.CurrentChar = 0;
    msgParser.CurrentCode = 0;
    bool repainted = false;
    for (;;) {
        bool read_key = false;
        while (!msgParser.CurrentChar && !msgParser.CurrentCode) {
            const size_t capacity = msgParser.PlayingMessage ? frame::BufCapacity(msgParser.PlayingMessage) : 0;
            if (msgParser.PlayingMessage && msgParser.PlayPosition >= 0 && static_cast<size_t>(msgParser.PlayPosition) < capacity &&
                msgParser.PlayingMessage[msgParser.PlayPosition]) {
                const char* at = msgParser.PlayingMessage + msgParser.PlayPosition;
                // GetNextElement also sets the current character or code. An element that sets
                // neither just moves the position on, and the loop reads the next one.
                msgParser.PlayPosition = static_cast<int32_t>(GetNextElement(at) - msgParser.PlayingMessage);
                continue;
            }
            // Reached with no message, at its terminator, or with a position outside the buffer;
            // all three are settled by dropping the message.
            StopPlaying();
            if (frame::StopFlag) return;
            // The user sees the text so far before the wait.
            if (!repainted && ui::edState.crntedit && ui::EditorIsVisible()) {
                ui::EditorUpdate();
                repainted = true;
            }
            GetKeyInput(1);
            read_key = true;
            if (!msgParser.CurrentChar && !msgParser.CurrentCode && !msgParser.PlayingMessage && frame::StopFlag) return;
        }
        // A character, or a code outside the keep list, ends the current editing unit.
        if (!(msgParser.CurrentCode && KeepsTextUnit(msgParser.CurrentCode))) TextUnit = 0;
        // Played characters pass through here as well as typed ones, so a pending one-time shift
        // applies to the first character from either source.
        if (msgParser.CurrentChar) msgParser.CurrentChar = ShiftChar(msgParser.CurrentChar);
        if (mode == 1) return;
        if (msgParser.CurrentChar) {
            // The mark is set only if input was fetched in this round, not for later characters of
            // a message already playing.
            if (read_key && ui::edState.crntedit) ui::EditorSetMark(ui::edState.crntedit);
            return;
        }
        if (IsPromptCode(msgParser.CurrentCode)) return;
        device::Rasp();
        // In mode 2 a refused code becomes the previous code, and clearing the current one makes
        // the inner loop fetch another element.
        msgParser.PreviousCode = msgParser.CurrentCode;
        msgParser.CurrentCode = 0;
    }
}

uint8_t ShiftChar(uint8_t c) {
    const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
    const bool qwerty = msgParser.bQwertyShown != 0;
    const int layout = frame::Globals.KbdLayout;
    // The table form of c: the shifted byte of the first key of the keyboard table with c.
    auto table_form = [&]() -> int {
        // The first key with c decides, even if it has no shifted byte, which gives -1. Function
        // keys are skipped because their second byte is a function code.
        for (int i = 0; keyboard.keys && i < keyboard.count; ++i)
            if (keyboard.keys[i].code == c && keyboard.keys[i].code != ui::OSK_FUNCTION)
                return keyboard.keys[i].second ? keyboard.keys[i].second : -1;
        return -1;
    };
    // The exchange reads and clears the one-time shift in a single step, so it is used up even
    // where the branches below leave c as it is.
    const bool shift = ui::statusStrip.bShiftOnce.exchange(0) != 0;
    const bool caps = frame::status.CapsLock != 0;
    if (!shift) {
        if (caps) {
            if ((qwerty && layout == 2) || layout == 4) {
                const int form = table_form();
                c = static_cast<uint8_t>(form >= 0 ? form : frame::toupper(c));
            } else {
                c = static_cast<uint8_t>(frame::toupper(c));
            }
        }
    } else if (caps) {
        // With shift and caps lock both on, c changes only through the table, with no fallback to
        // uppercase; in the other layouts it stays as it came.
        if (qwerty && layout != 2 && layout != 4) {
            const int form = table_form();
            if (form >= 0) c = static_cast<uint8_t>(form);
        }
    } else {
        const int form = qwerty ? table_form() : -1;
        c = static_cast<uint8_t>(form >= 0 ? form : frame::toupper(c));
    }
    if (ui::statusStrip.bSecondModifier.exchange(0)) {
        // The mask maps both cases alike: "C" (67) and "c" (99) both give 3. Codes 64 and 96 are
        // left out; they would give 0, which GetNext reads as no character.
        if ((c >= 65 && c <= 95) || (c >= 97 && c <= 127))
            c &= 31;
        else if (c == ' ' || c == 160)
            c = 160;
        else
            device::Rasp();
    }
    // Both one-time modifiers may have just been cleared, so the lamps are brought up to date
    // last.
    ui::UpdateShiftLamps();
    return c;
}

int get_wfc(int c, int input) {
    const int language = frame::status.Language;
    if (language < 0 || language >= static_cast<int>(sizeof kAlphabets / sizeof kAlphabets[0])) return -1;
    const Alphabet& a = kAlphabets[language];
    const uint8_t lower = static_cast<uint8_t>(frame::tolower(c & 0xFF));
    // With input set, the stem and joined-space marks are refused although the alphabet contains
    // them; with input 0 they get their index.
    if (input && ((language == kFrench && (lower == '~' || lower == '_')) || (language == kGerman && lower == '~')))
        return -1;
    // The index depends on the language: "a" is 2 in English but 3 in French, where "_" comes
    // before it. The cast matters because accented letters can be negative as plain char and would
    // never equal lower.
    for (int i = 0; i < a.count; ++i)
        if (static_cast<uint8_t>(a.letters[i]) == lower) return i;
    return -1;
}

}  // namespace language
