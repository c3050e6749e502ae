// What the auditory prompts and the prediction-list scanning read of the layers above: the
// speech output's prompt voice, the screen texts and function names of the current language,
// the vocabulary's records and keys, the soft key pad, the activity row and the word-prediction
// list. Installed at start-up with the other hooks.
#include "init_prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frame/Settings.h"
#include "access/audp.h"
#include "access/scan.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wordpred.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/activity_row.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/store.h"
#include "vocab/storemode.h"
#include "vocabfiles/VocMask.h"

namespace app {

namespace {

using access_methods::ActivityInfo;
using access_methods::CommKeyInfo;

constexpr int kIdPromptText = 47;   // the prompt handed to the speech output

constexpr int kWords[access_methods::PROMPT_WORDS] = {
    ui::PROMPT_ACTIVITY_ROW, ui::PROMPT_EMPTY_KEY, ui::PROMPT_MACRO, ui::PROMPT_SPEAK_DISPLAY, ui::PROMPT_ROW,
    ui::PROMPT_COLUMN, ui::PROMPT_BLOCK, ui::PROMPT_WORD_LIST, ui::PROMPT_USER_KEYS, ui::PROMPT_ACTIVITY,
};

void copy_text(char* out, int size, const char* text, int length) {
    if (size <= 0) return;
    const int n = std::clamp(length, 0, size - 1);
    if (n) memcpy(out, text, static_cast<size_t>(n));
    out[n] = 0;
}

// A record's label and message read with parts; the message length, -1 when absent.
template <typename Read>
int read_parts(Read read, char* label, char* message, int size) {
    char* text = nullptr;
    char lab[33] = {};
    vocab::RecordPartsOut parts;
    parts.message = &text;
    parts.label = lab;
    const int n = read(parts);
    if (label) copy_text(label, 33, lab, static_cast<int>(strnlen(lab, sizeof lab)));
    if (n >= 0 && text) copy_text(message, size, text, static_cast<int>(strnlen(text, static_cast<size_t>(n))));
    else if (size > 0) message[0] = 0;
    if (text) frame::BufFree(&text);
    return n < 0 ? -1 : n;
}

// The on-screen keyboard's key at a place (its index in the keyboard's table).
bool qwerty_key(int place, access_methods::QwertyKeyInfo* out) {
    const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
    if (!keyboard.keys || place < 0 || place >= keyboard.count) return false;
    const ui::OskKey& k = keyboard.keys[place];
    *out = {};
    if (k.code == ui::OSK_FUNCTION) {
        out->kind = access_methods::QwertyKeyInfo::FUNCTION;
        out->code = k.second;
    } else if (k.code == 0) {
        out->kind = access_methods::QwertyKeyInfo::BLANK;
    } else {
        out->kind = access_methods::QwertyKeyInfo::CHARACTER;
        out->ch = k.code;
        out->shifted = k.second;
        out->shift_on = ui::statusStrip.bShiftOnce.load() != 0 || frame::status.CapsLock != 0;
    }
    return true;
}

// The message the icon sequence would give with the icon of the key at place added, reduced
// to its prompt. The press is classified only: the sequence, its state and the second
// modifier are put back, and nothing is drawn meanwhile.
bool sequence_preview(int place, char* out, int size) {
    if (size <= 0 || !frame::IconSequenceMode() || place < 0 || place >= vocab::KEY_SLOTS) return false;
    const char* contents = vocab::KeyContentsAt(place);
    if (contents && *contents) return false;
    uint8_t sequence[sizeof language::seqState.SeqBuffer];
    memcpy(sequence, language::seqState.SeqBuffer, sizeof sequence);
    const int length = language::seqState.SeqLength, state = language::seqState.SeqState, categories = language::seqState.SeqCatCount;
    const int32_t modifier = ui::statusStrip.bSecondModifier, preview = language::seqState.bSeqPreview.exchange(1),
                  bar = ui::statusStrip.SeqBarSuppress.exchange(1);
    char* message = nullptr;
    int message_length = 0;
    language::SeqIconPress(vocab::KeyIconAt(place), place, &message, &message_length, true);
    language::seqState.bSeqPreview = preview;
    ui::statusStrip.SeqBarSuppress = bar;
    memcpy(language::seqState.SeqBuffer, sequence, sizeof sequence);
    language::seqState.SeqLength = length;
    language::seqState.SeqState = state;
    language::seqState.SeqCatCount = categories;
    ui::statusStrip.bSecondModifier = modifier;
    out[0] = 0;
    if (message) {
        access_methods::ReduceMessagePrompt(message, std::max(0, message_length), out, size);
        frame::BufFree(&message);
    }
    return out[0] != 0;
}

// The category text stored for the sequence entered so far with the icon of the key at
// place added: the label of its mid-sequence category record.
bool category_text(int place, char* out, int size) {
    if (size <= 0 || place < 0 || place >= vocab::KEY_SLOTS) return false;
    const int length = language::seqState.SeqLength;
    const int icon = vocab::KeyIconAt(place);
    if (length < 0 || length + 1 > language::SEQ_MAX_ICONS || icon <= 0 || icon > 255) return false;
    uint8_t key[language::SEQ_MAX_ICONS + 1];
    key[0] = vocab::MID_SEQ_CATEGORY_KEY;
    memcpy(key + 1, language::seqState.SeqBuffer, static_cast<size_t>(length));
    key[length + 1] = static_cast<uint8_t>(icon);
    char label[33] = {};
    char message[2] = {};
    if (read_parts([&](const vocab::RecordPartsOut& p) { return vocab::DbReadRecord(vocab::SEQ_AREA, key, length + 2, p); },
                   label, message, sizeof message) < 0)
        return false;
    copy_text(out, size, label, static_cast<int>(strnlen(label, sizeof label)));
    return out[0] != 0;
}

bool pred_entry(int i, int* left, int* right, int* flags) {
    if (i < 0 || i >= language::TOTAL_WP_WORDS) return false;
    const language::PredictionEntry& e = language::wpState.PredEntries[i];
    *left = e.left;
    *right = e.right;
    *flags = static_cast<int>(e.more);
    return true;
}

// What the activity row offers at position k, read without the press's side effects (no
// activity opened, no recording queued, no use counted): while the row lists the activities a
// tool key's record or the activity the position shows, else the key of the shown frame. The
// message length, -1 when the position offers nothing to say (no key, a hidden key or tool, a
// masked activity); *tool and *activity tell which kind answered.
int activity_row_key(int k, char* label, char* message, int size, bool* tool, bool* activity, ActivityInfo* info) {
    *tool = *activity = false;
    if (size > 0) message[0] = 0;
    if (label) label[0] = 0;
    if (k < 0 || k >= vocab::KeysPerRow() || !vocab::bIsActRowKey(k)) return -1;
    if (frame::status.GetActivity && vocab::actState.TempActivity < 0) {
        if (vocab::bIsActTool(k)) {
            if (vocab::keysState.KeyGrid[k].Hidden) return -1;
            const uint8_t key[2] = {vocab::ACT_TOOL_KEY, static_cast<uint8_t>(k)};
            *tool = true;
            return read_parts(
                [&](const vocab::RecordPartsOut& p) { return vocab::DbReadRecord(vocab::ACT_AREA, key, 2, p); }, label,
                message, size);
        }
        const int a = vocab::GetActivityForKey(k);
        if (a < 0 || (frame::status.VocabMasking && !vocabfiles::IsActivityUnmasked(a))) return -1;
        char prompt[vocab::ACTPROMPTLEN + 1] = {}, name[vocab::ACT_NAME_SIZE] = {};
        vocab::ReadActivityHeader(a, nullptr, nullptr, nullptr, nullptr, name, prompt, nullptr, nullptr, nullptr);
        *info = {};
        copy_text(info->prompt, sizeof info->prompt, prompt, static_cast<int>(strnlen(prompt, sizeof prompt)));
        copy_text(info->name, sizeof info->name, name, static_cast<int>(strnlen(name, sizeof name)));
        *activity = true;
        return 0;
    }
    int a = 0, f = 0;
    vocab::GetActivityRowPos(&a, &f);
    if (a < 0 || a >= vocab::MAX_ACTIVITIES || f < 0 || f >= vocab::MAX_FRAMES || vocab::ReadActivityKeyFlags(a, f, k))
        return -1;
    return read_parts([&](const vocab::RecordPartsOut& p) { return vocab::ReadActivityKey(a, f, k, p); }, label,
                      message, size);
}

// Whether a message holds the function element of code, walking it element by element so that
// a parameter byte that happens to equal the code is not taken for it.
bool message_has_function(const char* message, int length, int code) {
    for (int i = 0; i < length && message[i];) {
        const auto c = static_cast<uint8_t>(message[i]);
        if (!(language::FunctionAttr[c] & language::FA_LEAD)) {
            ++i;
            continue;
        }
        if (c == language::EL_FUNCTION && i + 1 < length && static_cast<uint8_t>(message[i + 1]) == code) return true;
        i += std::max(1, language::ElementLength(message + i));
    }
    return false;
}

// A first-row key of the activity row whose message holds MORE-ITEMS: choosing it by scanning
// keeps the scan on the row, so that the user can page on without going back to the rows.
bool activity_scan_key(int code) {
    if ((code >> 4) != 0) return false;
    std::vector<char> message(vocab::DB_MAX_MESSAGE + 1);
    bool tool = false, activity = false;
    ActivityInfo info;
    const int size = static_cast<int>(message.size());
    const int n = activity_row_key(code & 15, nullptr, message.data(), size, &tool, &activity, &info);
    return n > 0 && message_has_function(message.data(), std::min(n, size - 1), FN_MORE_ITEMS);
}

}  // namespace

void InstallPromptHost() {
    access_methods::ScanServices& s = access_methods::ScanHost;
    s.pred_entry = pred_entry;
    s.pred_first_shown = [] { return std::max<int>(0, language::wpState.WpFirstShown); };
    s.activity_scan_key = activity_scan_key;

    // The speech output tells the access methods of the prompts' state and end.
    speech::synthState.prompts.state = access_methods::PromptStateChanged;
    speech::synthState.prompts.ended = access_methods::PromptDone;

    access_methods::PromptServices& h = access_methods::PromptHost;
    h.speak = [](const char* text) {
        char* b = static_cast<char*>(frame::BufAlloc(kIdPromptText, 256));
        if (!b) {
            access_methods::PromptDone();
            return;
        }
        snprintf(b, 256, "%s", text);
        speech::SpeakPrompt(b);
    };
    h.speech_stop = speech::SpeechStop;
    h.word = [](int which) {
        return which >= 0 && which < access_methods::PROMPT_WORDS ? ui::PromptText(kWords[which]) : "";
    };
    h.function_name = [](int code) -> const char* {
        if (code < 0 || code >= ui::FUNCTION_CODES) return "";
        const char* name = ui::CurrentFunctionNames[code];
        return name ? name : "";
    };
    h.element_length = language::ElementLength;
    h.soft_keys_shown = [] { return ui::bSoftKeyPadShown.load() != 0; };
    h.soft_key_label = [](int place) -> const char* {
        static char label[64];
        char* text = device::SoftKeyLabel(place);
        if (!text) return nullptr;
        snprintf(label, sizeof label, "%s", text);
        frame::BufFree(&text);
        return label;
    };
    h.user_key_text = [](int index, char* out, int size) {
        const char* udk = index == 0 ? static_cast<const char*>(frame::status.Udk1)
                        : index == 1 ? static_cast<const char*>(frame::status.Udk2)
                                     : static_cast<const char*>(frame::status.Udk3);
        if (!udk[0] || size <= 0) return false;
        char text[vocab::FUNCTION_ELEMENT_TEXT_SIZE + 1] = {};
        vocab::FunctionParamText(udk, vocab::FUNCTION_ELEMENT_TEXT_SIZE, text, 0);
        copy_text(out, size, text, static_cast<int>(strnlen(text, sizeof text)));
        return true;
    };
    h.pred_word = [](int index, char* out, int size) {
        if (index < 0 || index >= language::TOTAL_WP_WORDS || !language::wpState.PredEntries[index].left) return false;
        const char* w = language::wpState.PredEntries[index].text;
        copy_text(out, size, w, static_cast<int>(strnlen(w, language::WP_TEXT_SIZE)));
        return true;
    };
    h.read_record = [](int area, const uint8_t* key, int key_length, char* label, char* message, int size) {
        return read_parts([&](const vocab::RecordPartsOut& p) { return vocab::DbReadRecord(area, key, key_length, p); },
                          label, message, size);
    };
    h.page_key = [](int location, char* label, char* message, int size) {
        const int page = vocab::PageForLocation(location);
        return read_parts([&](const vocab::RecordPartsOut& p) { return vocab::ReadPageKey(page, location, p); }, label,
                          message, size);
    };
    h.location_masked = [](int location) {
        return location >= 0 && location < vocab::KEY_SLOTS && vocab::pageState.KeyMaskedFlags[location] != 0;
    };
    h.location_see_through = [](int location) {
        return vocab::PageLocSeeThrough(vocab::PageForLocation(location), location) != 0;
    };
    h.comm_key = [](int place, CommKeyInfo* out, char* contents, int size) {
        if (place < 0 || place >= vocab::KEY_SLOTS) return false;
        const vocab::KeyRecord& k = vocab::keysState.KeyGrid[place];
        out->exists = true;
        out->masked = k.bMasked != 0;
        const char* label = k.Label;
        const char* icon = k.IconName;
        const char* text = k.Contents;
        copy_text(out->label, sizeof out->label, label, static_cast<int>(strnlen(label, sizeof out->label - 1)));
        copy_text(out->icon, sizeof out->icon, icon, static_cast<int>(strnlen(icon, sizeof out->icon - 1)));
        copy_text(contents, size, text, static_cast<int>(strlen(text)));
        return true;
    };
    h.qwerty_key = qwerty_key;
    h.sequence_preview = sequence_preview;
    h.category_text = category_text;
    h.activity = [](ActivityInfo* out) {
        char prompt[vocab::ACTPROMPTLEN + 1] = {}, name[vocab::ACT_NAME_SIZE] = {};
        vocab::ReadActivityHeader(frame::status.CrntActivity, nullptr, nullptr, nullptr, nullptr, name, prompt, nullptr,
                                  nullptr, nullptr);
        copy_text(out->prompt, sizeof out->prompt, prompt, static_cast<int>(strlen(prompt)));
        copy_text(out->name, sizeof out->name, name, static_cast<int>(strlen(name)));
        out->row = frame::status.CrntActRow;
        return true;
    };
    h.activity_key = [](int place, char* label, char* message, int size, bool* tool, bool* activity,
                        ActivityInfo* info) {
        return activity_row_key(place & 15, label, message, size, tool, activity, info);
    };
}

}  // namespace app
