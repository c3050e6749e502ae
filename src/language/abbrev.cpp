// Abbreviation expansion (abbrev.h): the typed word replaced by its expansion, and the menu that
// keeps the user's abbreviations.
#include "abbrev.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/init_logic.h"
#include "frame/init_output.h"
#include "frame/io.h"
#include "function.h"
#include "getnext.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "vocab/dbase.h"

namespace language {

AbbrevState Abbrev;

namespace {

constexpr uint8_t kNoBreakSpace = 160;

// A character that may follow the word and end it: a separator or punctuation.
bool EndsAbbrev(uint8_t c) { return (FunctionAttr[c] & (FA_SEPARATOR | FA_PUNCT)) != 0; }

// The record key of an upper-case abbreviation of n characters (key holds n + 1 bytes).
int AbbrevKey(const char* word, int n, uint8_t* key) {
    key[0] = AE_KEY_BYTE;
    memcpy(key + 1, word, static_cast<size_t>(n));
    return n + 1;
}

// Erases what the computer received of the word and its terminating character: the SerialDel
// text once per character, when output goes to the computer at once.
void EraseOnHost(int characters) {
    using frame::status;
    if (!status.Output || status.DelayedOutput) return;
    const char* del = status.SerialDel;
    const int n = static_cast<int>(strnlen(del, 64));
    if (n == 0 || characters <= 0 || static_cast<long>(n) * characters >= AE_SERIAL_LIMIT) return;
    std::string run;
    for (int i = 0; i < characters; ++i) run.append(del, static_cast<size_t>(n));
    frame::OutputToHost(run.data(), static_cast<int>(run.size()));
}

}  // namespace

// The alphabets of word prediction hold the apostrophe and the hyphen too; an abbreviation is
// letters and digits only, so a hyphenated word is never taken for one.
bool IsAbbrevChar(uint8_t c) { return (c >= '0' && c <= '9') || (c != '\'' && c != '-' && get_wfc(c, 1) >= 0); }

int AbbrevCandidate(const char* text, int caret, int* start, char* word) {
    if (!text || caret <= 0) return 0;
    const int from = std::max(0, caret - AE_WINDOW);
    int end = caret;
    while (end > from && EndsAbbrev(static_cast<uint8_t>(text[end - 1]))) --end;
    int begin = end;
    // The word runs back to the previous separator or punctuation; a no-break space joins
    // French words and stands as "_", which no abbreviation holds.
    while (begin > from && !EndsAbbrev(static_cast<uint8_t>(text[begin - 1])) && end - begin <= MAX_AE_ABBREV_LEN)
        --begin;
    const int n = end - begin;
    if (n <= 0 || n > MAX_AE_ABBREV_LEN) return 0;
    if (begin > from && !EndsAbbrev(static_cast<uint8_t>(text[begin - 1]))) return 0;   // longer than the window
    for (int i = 0; i < n; ++i) {
        uint8_t c = static_cast<uint8_t>(text[begin + i]);
        if (c == kNoBreakSpace && frame::status.Language == 2) c = '_';
        if (!IsAbbrevChar(c)) return 0;
        word[i] = static_cast<char>(frame::toupper(c));
    }
    word[n] = 0;
    if (start) *start = begin;
    return n;
}

bool AbbrevLookup(const char* word, std::string* expansion) {
    const int n = static_cast<int>(strnlen(word, MAX_AE_ABBREV_LEN + 1));
    if (n <= 0 || n > MAX_AE_ABBREV_LEN) return false;
    uint8_t key[MAX_AE_ABBREV_LEN + 1];
    char* message = nullptr;
    const int len = vocab::DbReadRecord(vocab::SPELL_AREA, key, AbbrevKey(word, n, key), {.message = &message});
    const bool found = len >= 0 && message;
    if (found && expansion) expansion->assign(message, static_cast<size_t>(len));
    if (message) frame::BufFree(&message);
    return found;
}

int AbbrevStore(const char* word, const char* expansion, int length) {
    const int n = word ? static_cast<int>(strnlen(word, MAX_AE_ABBREV_LEN + 1)) : 0;
    if (n <= 0 || n > MAX_AE_ABBREV_LEN || length < 0 || length > MAX_AE_TEXT_LEN) return vocab::DB_BAD_KEY;
    uint8_t key[MAX_AE_ABBREV_LEN + 1];
    // The replacement checks the room before it touches the old record: a new expansion that
    // does not fit leaves the old one as it was.
    return vocab::DbReplaceRecord(vocab::SPELL_AREA, key, AbbrevKey(word, n, key),
                                  {.message = expansion, .messageLen = length, .colour = vocab::NO_COLOR});
}

const char* ExpandAbbreviation() {
    // The text handed over last and never fetched is given back.
    delete[] frame::HandedOverText;
    frame::HandedOverText = nullptr;
    uint8_t term = Abbrev.term_char;
    Abbrev.term_char = 0;
    if (!frame::status.AbbrevExpand) return nullptr;
    ui::Editor* ed = ui::crntedit;
    if (!ed || !ed->m_pText) return nullptr;
    const int caret = std::clamp(ed->m_iCaretLoc, 0, ed->m_iTextLen);
    if (term == 0 && caret > 0 && EndsAbbrev(static_cast<uint8_t>(ed->m_pText[caret - 1])))
        term = ed->m_pText[caret - 1] == '\n' ? '\r' : static_cast<uint8_t>(ed->m_pText[caret - 1]);
    char word[MAX_AE_ABBREV_LEN + 1];
    int start = 0;
    const int n = AbbrevCandidate(ed->m_pText, caret, &start, word);
    std::string expansion;
    if (n == 0 || !AbbrevLookup(word, &expansion)) return nullptr;

    // The word and what follows it up to the caret go; the expansion and the terminating
    // character come back through the fetch.
    ui::EditorSetSelection(ed, start, caret);
    ui::EditorDeleteSelection(ed);
    EraseOnHost(n + 1);
    const size_t size = expansion.size() + 2;
    char* pending = new char[size];
    snprintf(pending, size, "%s%c", expansion.c_str(), term);
    if (plat::trace_enabled())
        plat::trace_line("abbrev " + frame::OutputQuoted(word, n) + " " +
                         frame::OutputQuoted(pending, static_cast<int>(strlen(pending))));
    frame::HandedOverText = pending;
    frame::PostKey(frame::KEY_HANDOVER);
    frame::PostKey(frame::KEY_HANDOVER | frame::KEY_RELEASE);
    return pending;
}

}  // namespace language
