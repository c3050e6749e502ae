// Key functions of the language engine that act on keys: dice and the random choice of a page
// key, on the program's one seedable random source, and the plural of the word at the caret.
// Key set-up and storing the message window's text on a key are placeholders that leave a
// "stub" line in the trace.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/tones.h"
#include "frame/init_output.h"
#include "function.h"
#include "elements.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/random.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "speech/speech.h"
#include "ui/texts.h"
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

namespace {

// One ending rule: the ending (upper case), how many letters go and which come instead
// ("" when the word stays as it is).
struct PluralRule {
    const char* ending;
    int remove;
    const char* add;
};

// The rules in the order they are tried within one ending length.
constexpr PluralRule kEnglishPlural[] = {
    {"AFE", 0, "s"},                                                               // cafe, safe
    {"AY", 0, "s"}, {"EY", 0, "s"}, {"IY", 0, "s"}, {"OY", 0, "s"}, {"UY", 0, "s"}, {"ZO", 0, "s"},
    {"CH", 0, "es"}, {"SH", 0, "es"}, {"ZZ", 0, "es"},
    {"O", 0, "es"}, {"S", 0, "es"}, {"X", 0, "es"}, {"Z", 0, "es"},
    {"Y", 1, "ies"},
    {"FE", 2, "ves"},
    {"LF", 1, "ves"},
    {"MAN", 3, "men"},
};
constexpr PluralRule kFrenchPlural[] = {
    {"S", 0, ""}, {"X", 0, ""}, {"Z", 0, ""},
    {"AL", 1, "ux"},
    {"AIL", 2, "ux"},
    {"AU", 0, "x"}, {"EU", 0, "x"}, {"OU", 0, "x"},
};

template <size_t N>
PluralRule FindPluralRule(const PluralRule (&rules)[N], const char* word, int n, const char* otherwise) {
    // The word's last three letters are tried against every rule, then its last two, then its
    // last one.
    char upper[4] = {};
    const int tail = std::min(n, 3);
    for (int i = 0; i < tail; ++i)
        upper[i] = static_cast<char>(frame::toupper(static_cast<uint8_t>(word[n - tail + i])));
    for (int len = tail; len >= 1; --len) {
        const char* ending = upper + tail - len;
        for (const PluralRule& r : rules)
            if (static_cast<int>(strlen(r.ending)) == len && memcmp(r.ending, ending, static_cast<size_t>(len)) == 0)
                return r;
    }
    return {"", 0, otherwise};
}

// Finds the word PLURAL works on around the caret: its start and end. False (after the error
// buzz) when there is none or a function element stands inside it.
bool PluralWord(const ui::Editor* ed, int* start, int* end) {
    const char* t = ed->m_pText;
    const int len = ed->m_iTextLen, caret = std::clamp(ed->m_iCaretLoc, 0, len);
    auto separator = [&](int i) { return i >= len || (FunctionAttr[static_cast<uint8_t>(t[i])] & FA_SEPARATOR) != 0; };
    int e = caret;
    if (!separator(caret)) {
        while (!separator(e)) ++e;
    } else {
        while (e > 0 && (separator(e - 1) || strchr(",.?!;:", t[e - 1]) != nullptr)) --e;
        if (e == 0) return frame::Rasp(), false;
    }
    int s = e;
    while (s > 0 && !separator(s - 1)) --s;
    // Function elements at the word's start are no letters of it; one inside it spoils it.
    while (s < e && (FunctionAttr[static_cast<uint8_t>(t[s])] & FA_LEAD)) {
        char element[8] = {};
        memcpy(element, t + s, static_cast<size_t>(std::min(e - s, 7)));
        const int n = ElementLength(element);
        s += n > 0 ? n : 1;
    }
    for (int i = s; i < e; ++i)
        if (FunctionAttr[static_cast<uint8_t>(t[i])] & FA_LEAD) return frame::Rasp(), false;
    if (s > e) {
        frame::AssertFailed("word_start <= word_end", __FILE__, __LINE__);
        return false;
    }
    if (s == e) return frame::Rasp(), false;
    *start = s;
    *end = e;
    return true;
}

// Repeats the change on the connected computer: the text after the word and the removed
// letters are erased, the new letters and the text after the word sent again. A failed send
// switches the output flag off.
void PluralToHost(const ui::Editor* ed, int word_end, int remove, const std::string& added) {
    using frame::status;
    const char* del = status.SerialDel;
    const int after = ed->m_iTextLen - word_end;
    if (!status.Output || status.DelayedOutput || !bOutputOn || !del[0]) return;
    std::string run;
    for (int i = 0; i < after + remove; ++i) run += del;
    run += added;
    run.append(ed->m_pText + word_end, static_cast<size_t>(after));
    if (frame::OutputToHost(run.data(), static_cast<int>(run.size())) < 0) bOutputOn = 0;
}

}  // namespace

std::string PluralEnding(const char* word, int n, int language, int* remove) {
    *remove = 0;
    if (!word || n <= 0) return "";
    const PluralRule r = language == ui::LA_FRENCH ? FindPluralRule(kFrenchPlural, word, n, "s")
                                                   : FindPluralRule(kEnglishPlural, word, n, "s");
    *remove = std::min(r.remove, n);
    return r.add;
}

void Plural() {
    ui::Editor* ed = ui::crntedit;
    const int language = frame::status.Language;
    if (language != ui::LA_ENGLISH && language != ui::LA_FRENCH) {
        frame::Rasp();
        return;
    }
    if (!ed || ed->m_iTextLen <= 0 || ui::EditorIsReadOnly()) return;
    int start = 0, end = 0;
    if (!PluralWord(ed, &start, &end)) return;
    int remove = 0;
    std::string added = PluralEnding(ed->m_pText + start, end - start, language, &remove);
    for (char& c : added) c = static_cast<char>(ShiftChar(static_cast<uint8_t>(c)));
    if (plat::trace_enabled())
        plat::trace_line("plural " + frame::OutputQuoted(ed->m_pText + start, end - start) + " -" + std::to_string(remove) +
                         " +" + frame::OutputQuoted(added.data(), static_cast<int>(added.size())));
    if (remove == 0 && added.empty()) return;
    const int caret = ed->m_iCaretLoc;
    ui::EditorBeginUpdate();
    PluralToHost(ed, end, remove, added);
    ui::EditorNewUndoStep(ed);
    ui::EditorSetSelection(ed, end - remove, end);
    if (remove > 0) ui::EditorDeleteSelection(ed);
    ui::EditorAddTextN(ed, added.data(), static_cast<int>(added.size()));
    const int net = static_cast<int>(added.size()) - remove;
    if (caret >= end) ui::EditorSetSelection(ed, caret + net, caret + net);
    else ui::EditorSetSelection(ed, caret, caret);
    if (frame::status.SpeechOn) speech::SpeakRange(ed->m_pText + start, ed->m_pText + end + net - 1);
    ui::EditorEndUpdate();
}

}  // namespace language
