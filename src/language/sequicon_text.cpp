// ResolveMessageText: the text that playing a stored message would leave, worked out without
// touching the message editor, for the word forms that Store mode offers with a stored word.
#include <algorithm>
#include <cstring>

#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/langdisp.h"
#include "language/sequicon.h"

namespace language {

namespace {

bool separator(char c) { return (FunctionAttr[static_cast<uint8_t>(c)] & FA_SEPARATOR) != 0; }

// The text being worked on: at most limit bytes are ever held (the caller's capacity less 2),
// and a NUL follows them.
struct Work {
    char* text;
    int len;
    int limit;
    int cursor;

    // Inserts n bytes at the cursor; false (and nothing changes) when they do not fit.
    bool insert(const char* bytes, int n) {
        if (n < 0 || n > limit - len) return false;
        memmove(text + cursor + n, text + cursor, static_cast<size_t>(len - cursor));
        memcpy(text + cursor, bytes, static_cast<size_t>(n));
        len += n;
        cursor += n;
        text[len] = 0;
        return true;
    }
    void erase(int from, int to) {
        memmove(text + from, text + to, static_cast<size_t>(len - to));
        len -= to - from;
        text[len] = 0;
        if (cursor > to)
            cursor -= to - from;
        else if (cursor > from)
            cursor = from;
    }
    int word_start_before(int at) const {
        while (at > 0 && separator(text[at - 1])) --at;
        while (at > 0 && !separator(text[at - 1])) --at;
        return at;
    }
    void left(int unit) {
        if (unit != 0) {
            cursor = word_start_before(cursor);
            return;
        }
        for (int k = 2; k <= 4; ++k)
            if (cursor - k >= 0 && ElementSize(static_cast<uint8_t>(text[cursor - k])) == k) {
                cursor -= k;
                return;
            }
        if (cursor > 0) --cursor;
    }
    void right(int unit) {
        if (unit != 0) {
            while (cursor < len && !separator(text[cursor])) ++cursor;
            while (cursor < len && separator(text[cursor])) ++cursor;
            return;
        }
        const int k = ElementSize(static_cast<uint8_t>(text[cursor]));
        cursor = std::min(len, cursor + std::max(k, 1));
    }

    // Inflects the last word of the text with one of the language's entry points and puts the
    // result, followed by one blank, in its place at the end; the cursor goes to the end.
    int morph(uint8_t code, const uint8_t args[2]) {
        int end = len;
        while (end > 0 && separator(text[end - 1])) --end;
        int start = end;
        while (start > 0 && !separator(text[start - 1])) --start;
        char word[MORPH_RESULT_MAX + 1] = {};
        if (end - start >= MORPH_RESULT_MAX) return 0;   // no word that long can be inflected
        memcpy(word, text + start, static_cast<size_t>(end - start));
        int result = 0;
        switch (code) {
        case FN_MORPH_NOUN: result = LangMorphNoun(word, args[0]); break;
        case FN_MORPH_VERB: result = LangMorphVerb(word, args[0], args[1], 0); break;
        default: result = LangMorphAdjective(word, args[0], args[1], 0, 0); break;
        }
        if (!result) return 0;
        // The result replaces the word, cut to the room there is.
        const int room = limit - start;
        const int n = std::min(static_cast<int>(strnlen(word, MORPH_RESULT_MAX)), room);
        memcpy(text + start, word, static_cast<size_t>(n));
        len = start + n;
        if (len < limit) text[len++] = ' ';
        text[len] = 0;
        cursor = len;
        return result;
    }
};

}  // namespace

int ResolveMessageText(char* text, int* length, int capacity, const char* message) {
    if (!text || !length || !message || capacity < 2 || *length < 0 || *length > capacity - 2) return 1;
    Work w{text, *length, capacity - 2, *length};
    text[w.len] = 0;
    const ParserState saved = SaveParserState();
    int unit = 0;
    int result = 1;
    const char* pos = message;
    while (*pos) {
        if (!(FunctionAttr[static_cast<uint8_t>(*pos)] & FA_LEAD)) {
            if (!w.insert(pos, 1)) break;
            unit = 0;
            ++pos;
            continue;
        }
        const char* next = GetNextElement(pos);
        const uint8_t code = msgParser.CurrentCode;
        if (code == 0) break;   // a lead byte without its code ends the message
        const uint8_t args[2] = {msgParser.ElementArgs[0], msgParser.ElementArgs[1]};
        unit = KeepsTextUnit(code) ? unit : 0;
        switch (code) {
        case FN_EDIT_MODE: unit = (unit + 1) % 3; break;
        case FN_CURSOR_UP: w.cursor = 0; break;
        case FN_CURSOR_DOWN: w.cursor = w.len; break;
        case FN_CURSOR_LEFT: w.left(unit); break;
        case FN_CURSOR_RIGHT: w.right(unit); break;
        case FN_DELETE_CHARACTER:
            if (w.cursor > 0) w.erase(w.cursor - 1, w.cursor);
            break;
        case FN_DELETE_WORD: w.erase(w.word_start_before(w.cursor), w.cursor); break;
        case FN_MORPH_NOUN:
        case FN_MORPH_VERB:
        case FN_MORPH_ADJECTIVE: result = w.morph(code, args); break;
        default:
            // The element as it stands, its parameter text following as text.
            if (!w.insert(pos, static_cast<int>(next - pos))) {
                next = nullptr;
            }
            break;
        }
        if (!next || next == pos) break;
        pos = next;
    }
    RestoreParserState(saved);
    *length = w.len;
    return result;
}

}  // namespace language
