// What the auditory prompts and the prediction-list scanning read of the layers above: the
// speech output's prompt voice, the screen texts and function names of the current language,
// the vocabulary's records and keys, the soft key pad, the activity row and the word-prediction
// list. Installed at start-up with the other hooks.
#include "init_prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Settings.h"
#include "access/audp.h"
#include "access/scan.h"
#include "buffer.h"
#include "globals.h"
#include "language/getnext.h"
#include "language/wordpred.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "ui/SoftKeys.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/store.h"

namespace frame {

namespace {

using access_methods::ActivityInfo;
using access_methods::CommKeyInfo;

constexpr int kIdPromptText = 47;   // the prompt handed to the speech output

// The position in this table is the word number that the prompt code passes to word below, so the
// entries must stay in the order of that numbering. A missing entry would still compile and leave
// a zero at the end.
constexpr int kWords[access_methods::PROMPT_WORDS] = {
    ui::PROMPT_ACTIVITY_ROW, ui::PROMPT_EMPTY_KEY, ui::PROMPT_MACRO, ui::PROMPT_SPEAK_DISPLAY, ui::PROMPT_ROW,
    ui::PROMPT_COLUMN, ui::PROMPT_BLOCK, ui::PROMPT_WORD_LIST, ui::PROMPT_USER_KEYS, ui::PROMPT_ACTIVITY,
};

// Cuts the text to fit and terminates it: with size 33 and length 40, 32 bytes are copied and
// out[32] becomes 0. A negative length gives an empty string, and a size of 0 or less writes
// nothing. The text must have length readable bytes, as no NUL is looked for here.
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
    // The label is copied even when the read fails, and is then empty unless the read filled it.
    // The size is fixed, so a caller that passes a label buffer must provide 33 bytes.
    if (label) copy_text(label, 33, lab, static_cast<int>(strnlen(lab, sizeof lab)));
    // The text ends at its first NUL or after n bytes, whichever comes first, so it need not be
    // terminated within n.
    if (n >= 0 && text) copy_text(message, size, text, static_cast<int>(strnlen(text, static_cast<size_t>(n))));
    else if (size > 0) message[0] = 0;
    // The message came back in a scratch buffer that is released here, on failure too, once its
    // text has been copied out.
    if (text) BufFree(&text);
    // This is the length the read reported, not the length copied: a 300-byte message read into a
    // 100-byte buffer returns 300 with 99 bytes delivered.
    return n < 0 ? -1 : n;
}

// On false the three outputs are left untouched.
bool pred_entry(int i, int* left, int* right, int* flags) {
    if (i < 0 || i >= language::TOTAL_WP_WORDS) return false;
    const language::PredictionEntry& e = language::PredEntries[i];
    *left = e.left;
    *right = e.right;
    *flags = static_cast<int>(e.more);
    return true;
}

}  // namespace

// Fills the two service tables with functions that capture nothing and look up their data when
// called, so a change of language, page or activity shows without installing again.
void InstallPromptHost() {
    access_methods::ScanServices& s = access_methods::ScanHost;
    s.pred_entry = pred_entry;
    s.pred_first_shown = [] { return std::max<int>(0, language::WpFirstShown); };

    access_methods::PromptServices& h = access_methods::PromptHost;
    // The text is cut to 255 characters. The copy is not freed here, since it goes on to
    // SpeakPrompt. Without a buffer nothing is spoken, so PromptDone is called at once.
    h.speak = [](const char* text) {
        char* b = static_cast<char*>(BufAlloc(kIdPromptText, 256));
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
    // The label is copied to static storage so that the scratch buffer can be freed before
    // returning. The next call overwrites it, so a caller that needs two labels must copy the
    // first.
    h.soft_key_label = [](int place) -> const char* {
        static char label[64];
        char* text = ui::SoftKeyLabel(place);
        if (!text) return nullptr;
        snprintf(label, sizeof label, "%s", text);
        BufFree(&text);
        return label;
    };
    // Index 0 selects Udk1, 1 selects Udk2 and any other value Udk3. An empty user key returns
    // false and leaves out unwritten.
    h.user_key_text = [](int index, char* out, int size) {
        const char* udk = index == 0 ? static_cast<const char*>(status.Udk1)
                        : index == 1 ? static_cast<const char*>(status.Udk2)
                                     : static_cast<const char*>(status.Udk3);
        if (!udk[0] || size <= 0) return false;
        char text[vocab::FUNCTION_ELEMENT_TEXT_SIZE + 1] = {};
        vocab::FunctionParamText(udk, vocab::FUNCTION_ELEMENT_TEXT_SIZE, text, 0);
        copy_text(out, size, text, static_cast<int>(strnlen(text, sizeof text)));
        return true;
    };
    // An entry whose left is 0 counts as holding no word.
    h.pred_word = [](int index, char* out, int size) {
        if (index < 0 || index >= language::TOTAL_WP_WORDS || !language::PredEntries[index].left) return false;
        const char* w = language::PredEntries[index].text;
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
    // A location outside the grid is reported as not masked.
    h.location_masked = [](int location) {
        return location >= 0 && location < vocab::KEY_SLOTS && vocab::KeyMaskedFlags[location] != 0;
    };
    h.location_see_through = [](int location) {
        return vocab::PageLocSeeThrough(vocab::PageForLocation(location), location) != 0;
    };
    // Only a place outside the grid returns false; a blank key still counts as existing, with
    // empty texts.
    h.comm_key = [](int place, CommKeyInfo* out, char* contents, int size) {
        if (place < 0 || place >= vocab::KEY_SLOTS) return false;
        const vocab::KeyRecord& k = vocab::KeyGrid[place];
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
    // Both arrays start zeroed, so a text the header read leaves unwritten comes out empty. The
    // row comes from status, not from the header.
    h.activity = [](ActivityInfo* out) {
        char prompt[vocab::ACTPROMPTLEN + 1] = {}, name[vocab::ACT_NAME_SIZE] = {};
        vocab::ReadActivityHeader(status.CrntActivity, nullptr, nullptr, nullptr, nullptr, name, prompt, nullptr,
                                  nullptr, nullptr);
        copy_text(out->prompt, sizeof out->prompt, prompt, static_cast<int>(strlen(prompt)));
        copy_text(out->name, sizeof out->name, name, static_cast<int>(strlen(name)));
        out->row = status.CrntActRow;
        return true;
    };
}

}  // namespace frame
