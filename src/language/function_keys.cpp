// Key functions of the language engine that act on keys: dice and the random choice of a page
// key, on the program's one seedable random source. Key set-up, storing the message window's
// text on a key and the plural of the word at the caret are placeholders that leave a "stub"
// line in the trace.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/init_output.h"
#include "function.h"
#include "elements.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

namespace language {

namespace {

// The most dice one activation rolls: the dice menu's bound, also for a stored argument.
constexpr int MAX_DICE = 6;

// Markers a random choice keeps (they say where the text goes) and those whose text it drops
// with them (text meant for the computer or a prompt, never said as the choice).
bool KeptMarker(uint8_t code) {
    return code == FN_TEXT_MARKER || code == FN_SPEECH_MARKER || code == FN_TEXT_SPEECH_MARKER ||
           code == FN_OUTPUT_MARKER;
}
bool MarkerWithText(uint8_t code) {
    return code == FN_KXM_MARKER || code == FN_IBM_MARKER || code == FN_MAC_MARKER || code == FN_PROMPT_MARKER;
}

// The message of a random choice: plain characters and the kept markers; whether a plain
// character is among them.
std::string ChoiceText(const char* message, int length, bool* has_text) {
    std::string out;
    *has_text = false;
    int i = 0;
    while (i < length && message[i]) {
        const auto c = static_cast<uint8_t>(message[i]);
        if (!(FunctionAttr[c] & FA_LEAD)) {
            out.push_back(message[i++]);
            *has_text = true;
            continue;
        }
        const int n = std::max(1, ElementLength(message + i));
        const auto code = i + 1 < length ? static_cast<uint8_t>(message[i + 1]) : 0;
        if (c == EL_FUNCTION && KeptMarker(code)) out.append(message + i, 2);
        i += n;
        if (!MarkerWithText(code)) continue;
        while (i < length && message[i] && !(FunctionAttr[static_cast<uint8_t>(message[i])] & FA_LEAD)) ++i;
        // A prompt's text ends with a second PROMPT-MARKER; what follows it is the key's own.
        if (code == FN_PROMPT_MARKER && i + 1 < length && static_cast<uint8_t>(message[i]) == EL_FUNCTION &&
            static_cast<uint8_t>(message[i + 1]) == FN_PROMPT_MARKER)
            i += 2;
    }
    return out;
}

// Whether a page key can be chosen: not see-through, and a recording or something to say.
bool UsableKey(int page, int location, std::string* text, bool* has_text, int* recorded) {
    if (vocab::PageLocSeeThrough(page, location)) return false;
    char* message = nullptr;
    *recorded = 0;
    const int n = vocab::ReadPageKey(page, location, {.message = &message, .recorded = recorded});
    *has_text = false;
    if (n > 0 && message) *text = ChoiceText(message, n, has_text);
    if (message) frame::BufFree(&message);
    return *has_text || *recorded;
}

}  // namespace

void KeySetup(int key) { plat::trace_stub("KeySetup", "%d", key); }

void StoreTextToKey() { plat::trace_stub("StoreTextToKey"); }

void RollDice(int count) {
    if (count < 1) return;
    if (count > MAX_DICE) count = MAX_DICE;
    for (int i = 0; i < count; ++i) {
        const int d = static_cast<int>(plat::random_next() % 6) + 1;
        const char text[3] = {static_cast<char>('0' + d), ' ', 0};
        plat::trace("dice", "%d", d);
        ui::EditorAddText(ui::crntedit, text);
        if (frame::status.SpeechOn) {
            speech::SpeakChar('0' + d);
            speech::SpeechFlush(1);
        }
    }
}

int RandomChoice(int page) {
    // The places of the page's layout; each usable one is equally likely. Only these are
    // drawn from, so a page whose usable keys all lie off its layout ends at once.
    int locations = 0;
    vocab::GetPageInfo(page, &locations);
    int rows = 0, columns = 0;
    vocab::GetGridSize(locations, &rows, &columns);
    std::vector<int> usable;
    std::string text;
    bool has_text = false;
    int recorded = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (UsableKey(page, r << 4 | c, &text, &has_text, &recorded)) usable.push_back(r << 4 | c);
    if (usable.empty()) {
        plat::trace("random", "page %d: no key to choose", page);
        return -1;
    }
    const int location = usable[plat::random_next() % usable.size()];
    UsableKey(page, location, &text, &has_text, &recorded);
    plat::trace("random", "page %d key 0x%02X", page, location);
    if (has_text) {
        frame::OutputKeyMessage(text.c_str(), static_cast<int>(text.size()), 0);
        return location;
    }
    speech::SpeechFlush(1);
    if (frame::status.SpeechOn) {
        const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6),
                                static_cast<uint8_t>(location)};
        speech::RspQueueKeyRecording(key, 3, 'P');
    }
    return location;
}

void Plural() { plat::trace_stub("Plural"); }

}  // namespace language
