// The commands a user gives the current editor: caret moves by character, word, sentence,
// line and page; deletions; the clipboard; find and replace; the editor's function codes;
// and the reading services that prediction, abbreviation expansion and speech use (the short
// forms that end no sentence are the language engine's, asked through editor_hooks.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Editor.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "status.h"
#include "toolkit_hooks.h"
#include "editor_hooks.h"
#include "ui/function_codes.h"
#include "menu.h"
#include "menu_audit.h"
#include "platform/clipboard.h"
#include "ui/prompts.h"
#include "texts.h"
#include "lead_bytes.h"
#include "message_bytes.h"

namespace ui {

// Carries out editing commands on one editor and answers questions about the words and sentences
// near its caret. EditorFunction sends a function code to a command on edState.crntedit and, after
// a caret move, tells prediction if the position changed. Caret moves work out a target and hand
// it to move_to, which extends or drops the selection; deletions turn a range into the selection,
// delete it and wrap the lines again. Search and replace share the global search state: a search
// leaves its hit selected for the replacement. The menus' command keys store a choice and end the
// menu, and the chosen work starts after MenuRun returns.
SearchState search;
// The editor the find menu works on; null means edState.crntedit. EditMenu sets it for its own run
// and puts the old value back, while EditorFunction sets it just before opening the find menu.
Editor* find_target = nullptr;
// Nonzero from the moment find and replace is chosen until FindReplaceMenu ends; store_code reads
// it to refuse a second find menu on top of the first.
static int find_menu_open = 0;

namespace {

constexpr uint8_t kSpanOpen = 171, kSpanClose = 187, kNbsp = 160;
// Scratch-buffer caller ids of the search and replacement texts.
constexpr int kSearchCaller = 185, kReplaceCaller = 161;
// The longest piece of a paste inserted at once (the insert buffer's size less its NUL).
constexpr int kPasteChunk = EDIT_INSERT_BUFSIZE - 1;
// The sentence searches of speech give up after this many words.
constexpr int kMaxSentenceWords = 50000;

// One update deferral for the lifetime of the object.
struct Defer {
    // Deferrals nest: EditorMoveLinesUp holds one while it calls EditorMoveLinesDown, which takes
    // another. The destructor pairs the begin with its end on every return path.
    Defer() { EditorBeginUpdate(); }
    ~Defer() { EditorEndUpdate(); }
    // A copy would run the destructor twice for one begin and end an outer deferral too early.
    Defer(const Defer&) = delete;
    Defer& operator=(const Defer&) = delete;
};

// The cast to unsigned lets bytes above 127, such as the span marks 171 and 187, compare correctly
// and index CharClass without going negative. There is no range check here, so callers keep pos
// inside the text.
uint8_t at(const Editor* ed, int pos) { return static_cast<uint8_t>(ed->m_pText[pos]); }

bool is_separator(uint8_t c) { return IsSeparatorByte(c); }
// Byte 176 counts as white space whatever its entry in the class table says.
bool is_white(uint8_t c) { return c == 176 || (frame::CharClass[c] & frame::CC_SPACE) != 0; }
// strchr also finds the NUL that ends its string, so without the first test a zero byte would
// count as punctuation.
bool is_word_punct(uint8_t c) { return c != 0 && strchr(",.?!;:", c) != nullptr; }
bool is_terminator(uint8_t c) { return c == '.' || c == '?' || c == '!'; }
// Neither a separator nor white space: part of a word.
bool is_word_char(uint8_t c) { return !is_separator(c) && !is_white(c); }

// Marked spans are units only in the text entry's editor; the message window and the
// notebook show '«' and '»' as plain characters.
bool spans_are_units(const Editor* ed) { return ed->m_iKind != EDIT_WORKSPACE && ed->m_iKind != EDIT_NOTEBOOK; }

// The marked span holding pos: '«' at *open, its '»' at *close. A span runs from a '«' to the
// next '»'; a '»' before pos (other than at pos) ends any span opened earlier.
bool span_around(const Editor* ed, int pos, int* open, int* close) {
    // A position equal to the text length is refused, so callers that look left of the caret pass
    // the caret less one.
    if (!spans_are_units(ed) || pos < 0 || pos >= ed->m_iTextLen) return false;
    int o = pos;
    // The walk starts one left of pos, so a '»' at pos itself still belongs to its span. In
    // a«bc»d, position 4 is the '»' and gives open 1, close 4; position 5 meets that '»' first and
    // is in no span.
    if (at(ed, o) != kSpanOpen) {
        --o;
        while (o >= 0 && at(ed, o) != kSpanOpen) {
            if (at(ed, o) == kSpanClose) return false;
            --o;
        }
        if (o < 0) return false;
    }
    int c = o + 1;
    while (c < ed->m_iTextLen && at(ed, c) != kSpanClose) {
        if (c > o && at(ed, c) == kSpanOpen) return false;   // opened again before it closed
        ++c;
    }
    // A '«' without a later '»' opens no span and is then handled like a plain character.
    if (c >= ed->m_iTextLen || c < pos) return false;
    *open = o;
    *close = c;
    return true;
}

// Whether pos lies strictly inside a unit (not on its first character).
bool inside_unit(Editor* ed, int pos, int* start, int* end) {
    // A caret on the '«' or the CR stands before the unit and is not inside it; one on the LF or
    // the '»' is. start and end are written by the lookup even when the answer is false.
    return pos > 0 && pos < ed->m_iTextLen && EditorSpanAt(ed, pos, start, end) && *start < pos;
}

// Moves the caret: in select mode the selection reaches from its anchor to pos, otherwise
// nothing stays selected.
void move_to(Editor* ed, int pos) {
    // Callers may pass a position beyond either end of the text; it is brought back into 0 to
    // m_iTextLen.
    pos = std::clamp(pos, 0, ed->m_iTextLen);
    if (ed->m_bSelectMode) {
        // An anchor of -1 means none is set yet, so the place the caret is leaving becomes the
        // fixed end of the selection.
        const int anchor = ed->m_iSelAnchor != -1 ? ed->m_iSelAnchor : ed->m_iCaretLoc;
        EditorSetSelection(ed, anchor, pos);
    } else {
        EditorSetSelection(ed, pos, pos);
    }
}

// The position one unit left of pos, and one unit right.
int left_of(Editor* ed, int pos) {
    if (pos <= 0) return 0;
    int start = 0, end = 0;
    // A unit of several bytes can end only in '»' or LF, so other bytes skip the lookup. For a CR
    // LF at 1 and 2, position 3 gives the unit 1 to 3 and the result 1; a lone LF is one step.
    const uint8_t c = at(ed, pos - 1);
    if ((c == kSpanClose || c == '\n') && EditorSpanAt(ed, pos - 1, &start, &end) && end == pos) return start;
    return pos - 1;
}

int right_of(Editor* ed, int pos) {
    if (pos >= ed->m_iTextLen) return ed->m_iTextLen;
    int start = 0, end = 0;
    // The mirror of left_of: only '«' and CR can begin a longer unit. The test on start keeps a
    // byte that merely lies within another unit a single step.
    const uint8_t c = at(ed, pos);
    if ((c == kSpanOpen || c == '\r') && EditorSpanAt(ed, pos, &start, &end) && start == pos) return end;
    return pos + 1;
}

// The end of a line: the next line's start, or the text's end on the last line.
int line_end(Editor* ed, int line) { return line + 1 < ed->m_iLines ? ed->m_piLineStart[line + 1] : ed->m_iTextLen; }

// Whether the full stop at dot belongs to a short form (English only).
bool dot_of_short_form(Editor* ed, int dot) { return ShortFormStop(ed->m_pText, ed->m_iTextLen, dot); }

// Whether the character at i ends a sentence: '?', '!', or a '.' that stands at the text's
// start, follows punctuation or white space, or ends a word that is not a short form (a '.'
// inside a word, as in 3.14, ends nothing).
bool ends_sentence(Editor* ed, int i) {
    const uint8_t c = at(ed, i);
    if (c == '?' || c == '!') return true;
    if (c != '.') return false;
    if (i == 0) return true;
    const uint8_t before = at(ed, i - 1);
    // In a run such as "?!." the full stop ends a sentence because punctuation stands before it,
    // and no short form is looked up.
    if (is_word_punct(before) || is_white(before) || is_separator(before)) return true;
    if (i + 1 < ed->m_iTextLen) {
        const uint8_t after = at(ed, i + 1);
        // In 3.14 the byte after the stop is the digit 1, so the stop ends nothing. A closing
        // quote, a closing bracket, more punctuation or a '«' right after it does not count as the
        // word going on, and the short form test decides.
        if (is_word_char(after) && !is_word_punct(after) && after != kSpanOpen && after != '"' && after != '\'' &&
            after != ')')
            return false;
    }
    return !dot_of_short_form(ed, i);
}

// From pos over separators, white space and terminators to the sentence's first character,
// stopping before a non-breaking space that precedes it.
int sentence_start_from(Editor* ed, int pos, int limit) {
    while (pos < limit && (is_separator(at(ed, pos)) || is_white(at(ed, pos)) || is_terminator(at(ed, pos)))) ++pos;
    // The non-breaking space counts as part of the sentence it precedes, so the result stands on
    // it rather than after it.
    if (pos > 0 && at(ed, pos - 1) == kNbsp) --pos;
    return pos;
}

void clear_prediction_after_move(Editor* ed, int before) {
    // A command that found nowhere to go leaves the position equal, and the words now offered
    // stay.
    if (ed->m_iCaretLoc != before) PredictionCaretMoved();
}

}  // namespace

// ---------------------------------------------------------------- units

int EditorSpanAt(Editor* ed, int pos, int* start, int* end) {
    // The default answer is the single byte at pos, with end exclusive. It is written out even for
    // a null editor or a position outside the text, so EditorBackspace can ignore the return value
    // and still get a usable range.
    int s = pos, e = pos + 1;
    int result = 0;
    if (ed && pos >= 0 && pos < ed->m_iTextLen) {
        int open = 0, close = 0;
        // CR LF is tested before the marked spans, so a line break inside a span is a unit of its
        // own.
        if (at(ed, pos) == '\r' && pos + 1 < ed->m_iTextLen && at(ed, pos + 1) == '\n') {
            e = pos + 2;
            result = 1;
        } else if (at(ed, pos) == '\n' && pos > 0 && at(ed, pos - 1) == '\r') {
            s = pos - 1;
            result = 1;
        } else if (span_around(ed, pos, &open, &close)) {
            s = open;
            // span_around gives the position of the '»' itself; the end reported here is one past
            // it.
            e = close + 1;
            result = 1;
        }
    }
    if (start) *start = s;
    if (end) *end = e;
    return result;
}

// ---------------------------------------------------------------- moves

void CaretHome(Editor* ed) {
    // At the start already, the command does nothing at all, so an existing selection stays as it
    // is.
    if (!ed || ed->m_iCaretLoc == 0) return;
    Defer defer;
    move_to(ed, 0);
}

void CaretEnd(Editor* ed) {
    if (!ed || ed->m_iCaretLoc == ed->m_iTextLen) return;
    Defer defer;
    move_to(ed, ed->m_iTextLen);
}

void CaretLeft(Editor* ed) {
    if (!ed) return;
    Defer defer;
    // Drops the column remembered for line moves, even when the caret cannot go further left, so
    // the next move up or down measures it again.
    ed->m_iCaretX = -1;
    if (ed->m_iCaretLoc > 0) move_to(ed, left_of(ed, ed->m_iCaretLoc));
}

void CaretRight(Editor* ed) {
    if (!ed) return;
    Defer defer;
    ed->m_iCaretX = -1;
    if (ed->m_iCaretLoc < ed->m_iTextLen) move_to(ed, right_of(ed, ed->m_iCaretLoc));
}

void CaretLineStart(Editor* ed) {
    if (!ed) return;
    Defer defer;
    ed->m_iCaretX = -1;
    int pos = ed->m_piLineStart[EditorLineOfPos(ed, ed->m_iCaretLoc)];
    int start = 0, end = 0;
    // Wrapping can begin a line in the middle of a marked span. The caret may not stand there, so
    // it goes to the position after the span.
    if (inside_unit(ed, pos, &start, &end)) pos = end;
    move_to(ed, pos);
}

void CaretLineEnd(Editor* ed) {
    if (!ed) return;
    Defer defer;
    ed->m_iCaretX = -1;
    const int line = EditorLineOfPos(ed, ed->m_iCaretLoc);
    // The next line's start already belongs to that line, so the caret stops one unit before it.
    // With "ab", CR LF and a next line starting at 4, left_of(4) crosses the whole pair and gives
    // 2.
    move_to(ed, line + 1 < ed->m_iLines ? left_of(ed, ed->m_piLineStart[line + 1]) : ed->m_iTextLen);
}

void EditorMoveLinesUp(Editor* ed, int n) {
    if (!ed) return;
    Defer defer;
    const int line = EditorLineOfPos(ed, ed->m_iCaretLoc);
    // On the first line there is no line to go to, so the caret goes to the text's start instead.
    if (line == 0) {
        if (ed->m_iCaretLoc != 0) move_to(ed, 0);
        return;
    }
    EditorMoveLinesDown(ed, -std::min(std::max(n, 1), line));
}

void EditorMoveLinesDown(Editor* ed, int n) {
    if (!ed) return;
    Defer defer;
    const int line = EditorLineOfPos(ed, ed->m_iCaretLoc);
    const int target = line + n;   // n is negative for the moves up
    // A move past the last line ends at the end of the text, so a page down near the bottom still
    // moves the caret.
    if (n > 0 && target > ed->m_iLines - 1) {
        move_to(ed, ed->m_iTextLen);
        return;
    }
    // The column is measured again unless the caret still stands where the last line move
    // left it.
    if (ed->m_iCaretX == -1 || ed->m_iCaretXAt != ed->m_iCaretLoc) {
        const int from = ed->m_piLineStart[line];
        // The column is kept as a width measured from the line's start, not as a count of
        // characters, because characters differ in width.
        ed->m_iCaretX = EditorTextWidth8(ed, ed->m_pText + from, ed->m_iCaretLoc - from, 0);
    }
    const int from = ed->m_piLineStart[target];
    // On any line but the last the caret must stay before the next line's start, or it would count
    // as being on that line. With the next line starting at 10, the furthest position is 9.
    const int last = target + 1 < ed->m_iLines ? line_end(ed, target) - 1 : ed->m_iTextLen;
    int pos = from, x = 0;
    while (pos < last && at(ed, pos) != '\r') {
        const uint8_t c = at(ed, pos);
        // A tab reaches to the next tab stop, so its width depends on x. If the tab width were 40,
        // a tab at x = 50 would take 40 - 10 = 30.
        const int w = c == '\t' ? EDITOR_TAB_WIDTH - (x % EDITOR_TAB_WIDTH) : ed->m_piCharWidth[c];
        // Chooses the nearer edge of the character. For one 10 wide at x = 30, a wanted column up
        // to 35 stops before it and 36 or more goes on past it.
        if (x + w / 2 >= ed->m_iCaretX) break;
        x += w;
        ++pos;
    }
    int start = 0, end = 0;
    // Lands before a unit that begins on this line. A span that began on an earlier line would
    // pull the caret back above the target, so its end is taken instead.
    if (inside_unit(ed, pos, &start, &end)) pos = start >= from ? start : end;
    move_to(ed, pos);
    // Only the landing place is noted; m_iCaretX keeps the column first measured. A run of moves
    // through a short line thus returns to the old column on the next long one.
    ed->m_iCaretXAt = ed->m_iCaretLoc;
}

void CaretLineUp(Editor* ed) { EditorMoveLinesUp(ed, 1); }
void CaretLineDown(Editor* ed) { EditorMoveLinesDown(ed, 1); }
void CaretPageUp(Editor* ed) { EditorMoveLinesUp(ed, EditorVisibleLines(ed)); }
void CaretPageDown(Editor* ed) { EditorMoveLinesDown(ed, EditorVisibleLines(ed)); }

void CaretPrevWord(Editor* ed) {
    if (!ed) return;
    Defer defer;
    int p = ed->m_iCaretLoc;
    int open = 0, close = 0;
    // Besides answering, a successful call leaves the span's start in open, which is used below to
    // jump over the whole span.
    auto closes_span = [&](int i) { return at(ed, i) == kSpanClose && span_around(ed, i, &open, &close); };
    if (p > 0 && (is_separator(at(ed, p - 1)) || is_white(at(ed, p - 1)))) --p;
    // Goes back over blanks, punctuation and marks that close no span, and stops at a real span's
    // '»'. In "one two, " with the caret at 9 this passes the blank and the comma to 7, and the
    // word loop then reaches 4.
    while (p > 0 && !closes_span(p - 1)) {
        const uint8_t c = at(ed, p - 1);
        if (!(is_separator(c) || is_white(c) || is_word_punct(c) || c == kSpanOpen || c == kSpanClose)) break;
        --p;
    }
    if (p > 0 && closes_span(p - 1)) {
        p = open;   // the whole span is the word
    } else {
        while (p > 0 && is_word_char(at(ed, p - 1)) && at(ed, p - 1) != kSpanClose) --p;
    }
    move_to(ed, p);
}

void CaretNextWord(Editor* ed) {
    if (!ed) return;
    Defer defer;
    const int len = ed->m_iTextLen;
    // Used twice: before the word, so that a caret in a gap first reaches the next word, and after
    // it, so that the caret lands on the beginning of the word that follows.
    auto skip_gap = [&](int p) {
        while (p < len && (is_separator(at(ed, p)) || is_white(at(ed, p)) || is_word_punct(at(ed, p)))) ++p;
        return p;
    };
    int p = skip_gap(ed->m_iCaretLoc);
    int open = 0, close = 0;
    if (p < len && at(ed, p) == kSpanOpen && span_around(ed, p, &open, &close)) {
        p = close + 1;
    } else if (p < len) {
        ++p;   // the word's first character, even a '«' that opens no span
        while (p < len && is_word_char(at(ed, p)) && at(ed, p) != kSpanOpen) ++p;
    }
    p = skip_gap(p);
    // Leaves the caret in front of a non-breaking space that precedes the word. The first test
    // allows this only while the caret still moves forward; otherwise repeating the command would
    // stay at that space.
    if (p - 1 > ed->m_iCaretLoc && at(ed, p - 1) == kNbsp) --p;
    move_to(ed, p);
}

void CaretNextSentence(Editor* ed) {
    if (!ed) return;
    Defer defer;
    const int len = ed->m_iTextLen;
    int i = ed->m_iCaretLoc;
    while (i < len && !ends_sentence(ed, i)) ++i;
    // In "Hi! Go" from 0 the search stops at the '!' at 2, and the blank at 3 is passed to land on
    // 4. When no sentence end follows, the caret goes to the end of the text.
    move_to(ed, i < len ? sentence_start_from(ed, i + 1, len) : len);
}

void CaretPrevSentence(Editor* ed) {
    if (!ed) return;
    Defer defer;
    const int caret = ed->m_iCaretLoc;
    int p = caret;
    bool crossed = false;
    // Each round goes back over the gap and the terminators, then to just after the previous
    // sentence end. If a round met no word character, having crossed only marks and blanks, a
    // second one is made to reach a sentence with words in it.
    for (int round = 0; round < 2 && p > 0; ++round) {
        while (p > 0 && (is_separator(at(ed, p - 1)) || is_white(at(ed, p - 1)))) --p;
        while (p > 0 && is_terminator(at(ed, p - 1))) --p;
        while (p > 0 && !ends_sentence(ed, p - 1)) {
            if (is_word_char(at(ed, p - 1))) crossed = true;
            --p;
        }
        if (crossed) break;
    }
    // The old caret is the limit, so skipping the blanks at the sentence's start cannot carry the
    // caret beyond where it began.
    move_to(ed, sentence_start_from(ed, p, caret));
}

void CycleTextUnit() {
    // With the second modifier the unit goes straight back to characters; otherwise it steps 0, 1,
    // 2 and, by (2 + 1) % 3, to 0 again. EditorFunction reads this number to choose what the four
    // cursor codes do.
    if (TakeSecondModifier()) {
        edState.edit_unit_mode = 0;
    } else {
        edState.edit_unit_mode = (edState.edit_unit_mode + 1) % 3;
    }
    static constexpr int kPrompts[3] = {PROMPT_CHARACTER_MODE, PROMPT_WORD_MODE, PROMPT_SENTENCE_MODE};
    const char* text = TXT[kPrompts[edState.edit_unit_mode]];
    SystemMessage(text ? text : "");
}

// ---------------------------------------------------------------- deleting

int EditorBackspace(Editor* ed) {
    if (!ed || EditorIsReadOnly()) return 0;
    Defer defer;
    if (EditorSelectionLength(ed) <= 0) {
        // Nothing stands before the caret, yet the command counts as done: 0 is returned only for
        // no editor or a read-only one.
        if (ed->m_iCaretLoc <= 0) return 1;
        // The character before the caret, or the whole CR LF pair or span it belongs to.
        int start = 0, end = 0;
        // For a caret at 3 in «abc» the byte at 2 gives the range 0 to 5, so the whole span goes,
        // including the part after the caret.
        EditorSpanAt(ed, ed->m_iCaretLoc - 1, &start, &end);
        // The unit is made the selection, so this case and a selection made by the user are
        // deleted by the same steps below.
        ed->m_iSelAnchor = start;
        ed->m_iCaretLoc = std::max(end, ed->m_iCaretLoc);
    }
    int from = 0;
    // The start is fetched before the deletion, while the selection still exists, because wrapping
    // has to begin there afterwards.
    EditorGetSelection(ed, &from, nullptr, true);
    EditorDeleteSelection(ed);
    EditorWrapLines(ed, from);
    return 1;
}

// Deletes the word before the caret together with the separators around the caret; nothing is
// inserted here. With blanks as separators and the caret at 8 in "one two  three", it removes 4 to
// 9 and leaves "one three"; with keepSeparators it removes 4 to 8, so the blank after the caret
// remains.
int EditorReplaceWord(Editor* ed, int keepSeparators) {
    if (!ed || EditorIsReadOnly()) return 0;
    Defer defer;
    const int caret = ed->m_iCaretLoc;
    int p = caret;
    while (p > 0 && is_separator(at(ed, p - 1))) --p;
    int open = 0, close = 0;
    if (p > 0 && at(ed, p - 1) == kSpanClose && span_around(ed, p - 1, &open, &close)) {
        p = open;
    } else {
        while (p > 0 && is_word_char(at(ed, p - 1)) && !(spans_are_units(ed) && at(ed, p - 1) == kSpanClose)) --p;
    }
    // A '»' at the front of the range is left in the text, and the deletion begins after it.
    if (p < caret && at(ed, p) == kSpanClose) ++p;
    int end = caret;
    if (!keepSeparators)
        while (end < ed->m_iTextLen && is_separator(at(ed, end))) ++end;
    // With nothing to delete, the text and its wrapping stay untouched and the command still
    // returns 1.
    if (end > p) {
        ed->m_iSelAnchor = p;
        ed->m_iCaretLoc = end;
        EditorDeleteSelection(ed);
        EditorWrapLines(ed, p);
    }
    return 1;
}

// ---------------------------------------------------------------- clipboard

int EditorCopy(Editor* ed) {
    // Without a selection nothing is copied and the clipboard keeps its content; EditorCut relies
    // on this 0 to delete nothing.
    if (!ed || EditorSelectionLength(ed) <= 0) return 0;
    int beg = 0, end = 0;
    EditorGetSelection(ed, &beg, &end, true);
    std::u16string wide(static_cast<size_t>(end - beg), u'\0');
    // Latin-1 bytes have the same values in Unicode, so byte 171 becomes U+00AB unchanged. Read as
    // a signed char it would turn into U+FFAB, which is why at() is used.
    for (int i = beg; i < end; ++i) wide[static_cast<size_t>(i - beg)] = at(ed, i);
    if (!plat::clipboard_open()) {
        frame::AssertFailed("\"OpenClipboard\" && FALSE", __FILE__, __LINE__);
        return 0;
    }
    int result = 0;
    if (!plat::clipboard_empty()) {
        frame::AssertFailed("\"EmptyClipboard\" && FALSE", __FILE__, __LINE__);
    } else if (!plat::clipboard_set_text(wide)) {
        // The reason is fetched before the clipboard is closed, and the clipboard is closed before
        // the message box, so other programs are not locked out of it while the box waits.
        const std::string why = plat::clipboard_last_error();
        plat::clipboard_close();
        message_box(MB_OK, why.c_str());
        return 0;
    } else {
        result = 1;
    }
    plat::clipboard_close();
    return result;
}

int EditorCut(Editor* ed) {
    if (!ed || EditorIsReadOnly()) return 0;
    Defer defer;
    const bool select_mode = ed->m_bSelectMode != 0;
    // The deletion follows only after a copy that worked; when it fails, the text, the selection
    // and select mode stay as they were.
    if (!EditorCopy(ed)) return 0;
    EditorDeleteSelection(ed);
    EditorWrapLines(ed, ed->m_iCaretLoc);
    if (select_mode) EditorEndSelectMode(ed);
    return 1;
}

int EditorPaste(Editor* ed) {
    if (!ed || EditorIsReadOnly()) return 0;
    std::u16string wide;
    if (!plat::clipboard_open()) return 0;
    const bool got = plat::clipboard_get_text(&wide);
    // Closed as soon as the text is fetched, because the question, the insertion and the sending
    // to the host below can take long.
    plat::clipboard_close();
    if (!got || wide.empty()) return 0;
    Defer defer;
    // A wide type, so that adding a very long clipboard text to the editor's length cannot
    // overflow an int.
    const long long n = static_cast<long long>(wide.size());
    const int selected = std::max(EditorSelectionLength(ed), 0);
    // Selected bytes count as free room. With 900 bytes, 100 of them selected, a limit of 1000 and
    // 300 to paste, 900 - 100 + 300 = 1100 and the user is asked. After a yes, the loop below
    // inserts pieces until the editor is full.
    if (ed != edState.workspace && ed->m_iTextLen - selected + n > ed->m_iMaxLen &&
        PromptBox(MB_YESNO, PROMPT_NOT_ENOUGH_ROOM_TO_PASTE) != MB_ANSWER_YES)
        return 0;
    const bool select_mode = ed->m_bSelectMode != 0;
    // Decided once before the loop: pasted text also goes to the host only from the notebook or
    // the message window, with output on and not delayed.
    bool to_host = frame::status.Output && !frame::status.DelayedOutput && PasteOutputOn() &&
                         (ed == edState.notebook || ed == edState.workspace);
    // The earlier of caret and anchor, taken now because inserting moves the caret. An anchor of
    // -1 is no position and would wrongly win the minimum.
    int wrap_from = std::min(ed->m_iCaretLoc, ed->m_iSelAnchor == -1 ? ed->m_iCaretLoc : ed->m_iSelAnchor);
    std::string chunk;
    for (long long done = 0; done < n; done += kPasteChunk) {
        // A full editor takes no more (the message window never fills: it drops old lines).
        if (ed != edState.workspace && ed->m_iTextLen >= ed->m_iMaxLen) break;
        // The last piece takes what is left: a text of two pieces and 5 characters goes in as two
        // full pieces and one of 5.
        const int count = static_cast<int>(std::min<long long>(kPasteChunk, n - done));
        chunk.resize(static_cast<size_t>(count));
        // Dropping the high byte would turn U+010D into CR and U+0100 into the NUL that ends
        // the text: every character above Latin-1 becomes '?' instead.
        for (int i = 0; i < count; ++i) {
            const char16_t u = wide[static_cast<size_t>(done + i)];
            chunk[static_cast<size_t>(i)] = u > 0xFF ? '?' : static_cast<char>(u);
        }
        const int len_before = ed->m_iTextLen;
        EditorInsertTextN(ed, chunk.data(), count, 0);
        if (ed->m_iTextLen < len_before + count) wrap_from = 0;   // the message window dropped lines
        // A cancelled send ends the paste's output to the computer.
        if (to_host && SendToHost(chunk.data(), count) < 0) to_host = false;
    }
    EditorWrapLines(ed, wrap_from);
    EditorScrollToCaret(ed, -1);
    if (select_mode) EditorEndSelectMode(ed);
    return 1;
}

// ---------------------------------------------------------------- find and replace

int EditorSearch(Editor* ed, int quiet) {
    if (!ed) return 0;
    if (!search.search_txt) {
        frame::AssertFailed("search.search_txt", __FILE__, __LINE__);
        return 0;
    }
    Defer defer;
    // Reads no further than the buffer's size even if the NUL is absent, and treats a negative
    // size as 0. An empty search text finds nothing and is reported like a failed search.
    const int n = static_cast<int>(strnlen(search.search_txt, static_cast<size_t>(std::max(search.srch_bufsize, 0))));
    const bool exact = (search.flags & SEARCH_MATCH_CASE) != 0;
    // Compares n bytes with no check against the text's end, so i may be at most m_iTextLen - n;
    // both loops below keep to that.
    auto matches = [&](int i) {
        for (int k = 0; k < n; ++k) {
            const uint8_t a = at(ed, i + k), b = static_cast<uint8_t>(search.search_txt[k]);
            if (exact ? a != b : frame::tolower(a) != frame::tolower(b)) return false;
        }
        return true;
    };
    int found = -1;
    if (n > 0 && n <= ed->m_iTextLen) {
        if (search.flags & SEARCH_BACKWARD) {
            // A backward hit leaves the caret on its first character, so starting one before it
            // finds an earlier match the next time. Searching "aa" in "aaa" from 3 hits at min(2,
            // 1) = 1, and again from 1 hits at 0, so matches may overlap.
            for (int i = std::min(ed->m_iCaretLoc - 1, ed->m_iTextLen - n); i >= 0 && found < 0; --i)
                if (matches(i)) found = i;
        } else {
            // Starts at the caret itself, which a forward hit leaves just behind the match, so a
            // repeated search does not find the same text. Nothing wraps round to the start of the
            // text.
            for (int i = ed->m_iCaretLoc; i <= ed->m_iTextLen - n && found < 0; ++i)
                if (matches(i)) found = i;
        }
    }
    if (found < 0) {
        if (!quiet) {
            Rasp();
            const char* text = TXT[PROMPT_TEXT_NOT_FOUND];
            SystemMessage(text ? text : "");
        }
        return 0;
    }
    // The caret goes to the end of the hit that lies in the direction of the search, and this is
    // what makes a repeated search continue.
    if (search.flags & SEARCH_BACKWARD)
        EditorSetSelection(ed, found + n, found);
    else
        EditorSetSelection(ed, found, found + n);
    return 1;
}

int EditorReplace(Editor* ed) {
    if (!ed) return 0;
    if (!search.search_txt || !search.replace_txt) {
        frame::AssertFailed(!search.search_txt ? "search.search_txt" : "search.replace_txt", __FILE__, __LINE__);
        return 0;
    }
    if (EditorIsReadOnly()) return 0;
    Defer defer;
    const bool confirm = (search.flags & SEARCH_CONFIRM) != 0;
    if (!(search.flags & SEARCH_REPLACE_ALL)) {
        if (!EditorSearch(ed, 0)) return 0;
        // After a no, the hit stays selected and nothing in the text has changed.
        if (confirm && PromptBox(MB_YESNO, PROMPT_REPLACE_HIGHLIGHTED_TEXT) != MB_ANSWER_YES) return 0;
        EditorInsertText(ed, search.replace_txt, 1);
        return 1;
    }
    const int caret = ed->m_iCaretLoc, top = ed->m_iTopLine, flags = search.flags;
    // Replacing all runs forward from the start of the text whatever direction is set. The flags
    // were saved above and are put back after the loop, so the user's direction survives.
    search.flags &= ~SEARCH_BACKWARD;
    EditorSetSelection(ed, 0, 0);
    int count = 0;
    // Only the first search may report that nothing was found; the one that ends the loop after
    // earlier hits stays silent.
    for (int quiet = 0; EditorSearch(ed, quiet); quiet = 1) {
        int beg = 0, end = 0;
        EditorGetSelection(ed, &beg, &end, true);
        if (confirm) {
            // Updates are deferred by the object above, so the hit is scrolled into view and
            // painted here, before the user is asked about it.
            EditorScrollToCaret(ed, -1);
            EditorPaint(ed);
            if (PromptBox(MB_YESNO, PROMPT_REPLACE_HIGHLIGHTED_TEXT) != MB_ANSWER_YES) {
                // Moves past the refused hit with nothing selected; the next search goes on from
                // there and does not offer it again.
                EditorSetSelection(ed, end, end);
                continue;
            }
        }
        EditorInsertText(ed, search.replace_txt, 1);
        ++count;
    }
    search.flags = flags;
    // When no replacement was made, the caret and the top line return to where the user had them;
    // otherwise the caret stays where the replacing left it.
    if (count == 0) {
        EditorSetSelection(ed, caret, caret);
        ed->m_iTopLine = std::min(top, ed->m_iLines - 1);
    }
    return count;
}

namespace {

// Makes sure *text holds size - 1 characters; a newly taken buffer starts with the selected
// text or, when nothing is selected, the text the old buffer held.
bool prepare_text(Editor* ed, char** text, int* bufsize, int size, int caller, bool from_selection) {
    // A buffer that is large enough is kept with its text, and the selection is not looked at.
    // Since FindReplaceMenu asks for the same size each time, the last search text is offered
    // again.
    if (*text && *bufsize >= size) return true;
    char* fresh = static_cast<char*>(frame::BufAlloc(caller, static_cast<size_t>(size)));
    // On failure the old buffer, its text and its size are still in place.
    if (!fresh) return false;
    int beg = 0, end = 0;
    if (from_selection && ed && EditorSelectionLength(ed) > 0) {
        EditorGetSelection(ed, &beg, &end, true);
        // A selection longer than the buffer is cut to size - 1 characters, which leaves room for
        // the NUL.
        const int n = std::min(end - beg, size - 1);
        memcpy(fresh, ed->m_pText + beg, static_cast<size_t>(n));
        fresh[n] = 0;
    } else if (*text) {
        snprintf(fresh, static_cast<size_t>(size), "%s", *text);
    }
    // The old buffer is released only after its text has been copied, and the new pointer and size
    // are then stored together.
    if (*text) frame::BufFree(text);
    *text = fresh;
    *bufsize = size;
    return true;
}

// Asks for a text with the text entry; 1 when a non-empty text was entered.
int ask_text(char* text, int bufsize, int prompt, const char* assertion) {
    int length = 0;
    // The text entry is offered one byte less than the buffer holds, kept for the NUL that is
    // written at the reported length.
    if (!EditText(bufsize - 1, text, &length, TXT[prompt] ? TXT[prompt] : "", 0, nullptr, 0)) return 0;
    // The length is used as an index below, so one outside 0 to bufsize - 1 is refused. The text
    // is then ended at the last byte and the request counts as failed.
    if (length > bufsize - 1 || length < 0) {
        frame::AssertFailed(assertion, __FILE__, __LINE__);
        text[bufsize - 1] = 0;
        return 0;
    }
    text[length] = 0;
    // The replacement text is asked for here too, so an empty one makes EditorSearchDialog return
    // 0 and no replacement is started.
    return length > 0 ? 1 : 0;
}

}  // namespace

int EditorSearchDialog(Editor* ed, int size, int findOnly) {
    // The smallest useful buffer holds one character and its NUL.
    if (size < 2) return 0;
    if (!prepare_text(ed, &search.search_txt, &search.srch_bufsize, size, kSearchCaller, true)) return 0;
    if (!ask_text(search.search_txt, search.srch_bufsize, PROMPT_SPELL_TEXT_TO_FIND,
                  "srch_textlen <= search.srch_bufsize"))
        return 0;
    if (findOnly) return 1;
    // The selection is not offered as the replacement, since it already served as the text to
    // find.
    if (!prepare_text(ed, &search.replace_txt, &search.rplc_bufsize, size, kReplaceCaller, false)) return 0;
    return ask_text(search.replace_txt, search.rplc_bufsize, PROMPT_SPELL_REPLACEMENT_TEXT,
                    "rplc_textlen <= search.rplc_bufsize");
}

// ---------------------------------------------------------------- menus

namespace {

// Texts of the two menus' keys.
enum : int32_t {
    // These numbers index TXT directly, so they must agree with the order of the text table.
    P_FIND_DIRECTION = 2560,
    P_FORWARD = 2561,
    P_BACKWARD = 2562,
    P_MATCH_CASE = 2563,
    P_CONFIRM_REPLACE = 2564,
    P_FIND = 2565,
    P_REPLACE = 2566,
    P_REPLACE_ALL = 2567,
    P_CUT_TEXT = 2568,
    P_COPY_TEXT = 2569,
    P_PASTE_TEXT = 2570,
    P_UNDO_TEXT = 2571,
    P_FIND_AND_REPLACE = 2572,
};

// The command key chosen in the find menu. FindReplaceMenu sets it to FIND_NONE before the menu
// runs, so leaving the menu without a choice does nothing.
enum FindCommand { FIND_NONE, FIND_FIND, FIND_REPLACE, FIND_REPLACE_ALL };
FindCommand find_command = FIND_NONE;
// The function code an EDIT MENU key chose (0: none).
int edit_menu_code = 0;

void toggle_flag(int action, int key, int flag, int off_text, int on_text) {
    // Only MENU_INCREASE flips the flag; any other action just shows the current state. With the
    // flag clear, a press sets it and the on text appears.
    if (action == MENU_INCREASE) search.flags ^= flag;
    const char* text = TXT[(search.flags & flag) ? on_text : off_text];
    MenuShowValue(key, text ? text : "");
}
void DirectionOption(int action, int key, const MenuItem*) {
    toggle_flag(action, key, SEARCH_BACKWARD, P_FORWARD, P_BACKWARD);
}
void MatchCaseOption(int action, int key, const MenuItem*) {
    toggle_flag(action, key, SEARCH_MATCH_CASE, PROMPT_NO, PROMPT_YES);
}
void ConfirmOption(int action, int key, const MenuItem*) {
    toggle_flag(action, key, SEARCH_CONFIRM, PROMPT_NO, PROMPT_YES);
}

void choose(int action, FindCommand command) {
    // Calls with other actions must not pick a command or close the menu.
    if (action != MENU_INCREASE) return;
    find_command = command;
    MenuEnd();
}
void FindOption(int action, int, const MenuItem*) { choose(action, FIND_FIND); }
void ReplaceOption(int action, int, const MenuItem*) { choose(action, FIND_REPLACE); }
void ReplaceAllOption(int action, int, const MenuItem*) { choose(action, FIND_REPLACE_ALL); }

// The three options list their off text before their on text, the same order in which their
// handlers pass them to toggle_flag.
const MenuItem kFindItems[] = {
    {DirectionOption, P_FIND_DIRECTION, 2, KeyAt(0, 0), SM_MENU_KEY, P_FORWARD, P_BACKWARD},
    {MatchCaseOption, P_MATCH_CASE, 2, KeyAt(1, 0), SM_MENU_KEY, PROMPT_NO, PROMPT_YES},
    {ConfirmOption, P_CONFIRM_REPLACE, 2, KeyAt(2, 0), SM_MENU_KEY, PROMPT_NO, PROMPT_YES},
    {FindOption, -1, 1, KeyAt(0, 3), SM_MENU_KEY, P_FIND},
    {ReplaceOption, -1, 1, KeyAt(1, 3), SM_MENU_KEY, P_REPLACE},
    {ReplaceAllOption, -1, 1, KeyAt(2, 3), SM_MENU_KEY, P_REPLACE_ALL},
    OkItem(KeyAt(4, 8)),
    CancelItem(KeyAt(4, 7)),
};
const MenuTab kFindMenu = {1100, kFindItems};

void store_code(int action, int code) {
    if (action != MENU_INCREASE) return;
    if (code == FN_FIND_AND_REPLACE) {
        // With a find menu already open the key is ignored and this menu stays up. Otherwise the
        // mark is set here, before the find menu exists, and FindReplaceMenu clears it when it
        // ends.
        if (find_menu_open) return;
        find_menu_open = 1;
    }
    // The command itself waits until MenuRun has returned in EditMenu, so it runs with this menu
    // closed.
    edit_menu_code = code;
    MenuEnd();
}
void CutOption(int action, int, const MenuItem*) { store_code(action, FN_CUT_BLOCK); }
void CopyOption(int action, int, const MenuItem*) { store_code(action, FN_COPY_BLOCK); }
void PasteOption(int action, int, const MenuItem*) { store_code(action, FN_PASTE_BLOCK); }
void UndoOption(int action, int, const MenuItem*) { store_code(action, FN_UNDO); }
void FindReplaceOption(int action, int, const MenuItem*) { store_code(action, FN_FIND_AND_REPLACE); }

const MenuItem kEditItems[] = {
    {CutOption, -1, 1, KeyAt(0, 0), SM_MENU_KEY, P_CUT_TEXT},
    {CopyOption, -1, 1, KeyAt(1, 0), SM_MENU_KEY, P_COPY_TEXT},
    {PasteOption, -1, 1, KeyAt(2, 0), SM_MENU_KEY, P_PASTE_TEXT},
    {UndoOption, -1, 1, KeyAt(3, 0), SM_MENU_KEY, P_UNDO_TEXT},
    {FindReplaceOption, -1, 1, KeyAt(0, 3), SM_MENU_KEY, P_FIND_AND_REPLACE},
    OkItem(KeyAt(4, 8)),
    CancelItem(KeyAt(4, 7)),
};
const MenuTab kEditMenu = {1101, kEditItems};

}  // namespace

void FindReplaceMenu() {
    uint8_t state[MENU_SCREEN_STATE_SIZE] = {};
    ScreenStateSave(state);
    find_menu_open = 1;
    find_command = FIND_NONE;
    MenuRun(&kFindMenu, MenuCount(kFindItems), PROMPT_FIND_AND_REPLACE_MENU, 0, 1, 0);
    // Read after the menu has ended, just before the command needs it; without a set target the
    // current editor is used.
    Editor* target = find_target ? find_target : edState.crntedit;
    switch (find_command) {
    case FIND_NONE: break;
    case FIND_FIND:
        if (EditorSearchDialog(target, SEARCH_TEXT_SIZE, 1)) EditorSearch(target, 0);
        break;
    case FIND_REPLACE:
        // Checked before the dialog, so the user is not asked for two texts that could not be
        // used.
        if (EditorIsReadOnly()) break;
        // The flags outlive the menu, so a bit left by an earlier replace all has to be cleared
        // for a single replacement.
        search.flags &= ~SEARCH_REPLACE_ALL;
        if (EditorSearchDialog(target, SEARCH_TEXT_SIZE, 0) && EditorReplace(target) == 1) {
            const char* text = TXT[PROMPT_TEXT_REPLACED];
            SystemMessage(text ? text : "");
        }
        break;
    case FIND_REPLACE_ALL: {
        if (EditorIsReadOnly()) break;
        search.flags |= SEARCH_REPLACE_ALL;
        // A cancelled dialog counts as 0, and 0 gives no message here; a failed search has already
        // reported itself inside EditorReplace.
        const int count = EditorSearchDialog(target, SEARCH_TEXT_SIZE, 0) ? EditorReplace(target) : 0;
        if (count > 0) {
            char text[MAX_MSGBOX_LEN + 1];
            const char* format = TXT[PROMPT_OCCURRENCES_REPLACED];
            // The table's text serves as the printf format, so it must contain one conversion for
            // an int and no other. The count alone is shown when the text is absent.
            snprintf(text, sizeof text, format ? format : "%d", count);
            SystemMessage(text);
        }
        break;
    }
    }
    find_menu_open = 0;
    ScreenStateRestore(state, 0);
    EditorShow(edState.crntedit);
}

void EditMenu() {
    MenuStateSave saver(MenuActive());
    // Noted before MenuRun, because it decides at the end whether the outer menu is brought back
    // or only the screen.
    const bool menu_was_open = MenuActive();
    uint8_t state[MENU_SCREEN_STATE_SIZE] = {};
    ScreenStateSave(state);
    // Text entry is switched off while the menu runs and put back before the chosen function is
    // run, so that function sees the state the user was in.
    const int32_t text_entry = frame::TextEntryActive;
    frame::TextEntryActive = 0;
    Editor* const old_target = find_target;
    // The find menu, when chosen from here, works on the editor that was current as this menu
    // opened.
    find_target = edState.crntedit;
    // Noted now because the chosen function may close the notebook; in that case the message
    // window is shown below instead.
    const bool was_notebook = edState.notebook && edState.crntedit == edState.notebook;
    edit_menu_code = 0;
    MenuRun(&kEditMenu, MenuCount(kEditItems), PROMPT_EDIT_MENU, 0, 1, 0);
    frame::TextEntryActive = text_entry;
    if (edit_menu_code) RunFunction(edit_menu_code);
    if (was_notebook && !NotebookIsOpen()) EditorShowWorkspace();
    if (menu_was_open) {
        saver.RestoreNow();
        MenuRedraw();
    } else {
        ScreenStateRestore(state, 0);
    }
    EditorShow(edState.crntedit);
    // Put back last, so an outer user of find_target gets its own editor again even though the
    // function run above may have changed it.
    find_target = old_target;
}

// ---------------------------------------------------------------- function codes

bool EditorFunction(int code) {
    Editor* ed = edState.crntedit;
    // False means the code was not handled, either for lack of a current editor or because it is
    // not an editing code.
    if (!ed) return false;
    const int before = ed->m_iCaretLoc;
    switch (code) {
    case FN_EDIT_MODE: CycleTextUnit(); return true;
    case FN_CURSOR_UP:
        // The unit picks the size of the step: for up and down a line, a page or the whole text;
        // for left and right a character, a word or a sentence.
        edState.edit_unit_mode == 0 ? CaretLineUp(ed) : edState.edit_unit_mode == 1 ? CaretPageUp(ed) : CaretHome(ed);
        break;
    case FN_CURSOR_LEFT:
        edState.edit_unit_mode == 0 ? CaretLeft(ed) : edState.edit_unit_mode == 1 ? CaretPrevWord(ed) : CaretPrevSentence(ed);
        break;
    case FN_CURSOR_RIGHT:
        edState.edit_unit_mode == 0 ? CaretRight(ed) : edState.edit_unit_mode == 1 ? CaretNextWord(ed) : CaretNextSentence(ed);
        break;
    case FN_CURSOR_DOWN:
        edState.edit_unit_mode == 0 ? CaretLineDown(ed) : edState.edit_unit_mode == 1 ? CaretPageDown(ed) : CaretEnd(ed);
        break;
    case FN_DELETE_CHARACTER:
        ed->m_iMark = -1;
        EditorBackspace(ed);
        return true;
    case FN_DELETE_WORD:
        ed->m_iMark = -1;
        EditorReplaceWord(ed, 0);
        return true;
    case FN_CLEAR_DISPLAY:
        ed->m_iMark = -1;
        EditorClear(ed);
        return true;
    case FN_CUT_BLOCK: EditorCut(ed); return true;
    case FN_COPY_BLOCK: EditorCopy(ed); return true;
    case FN_PASTE_BLOCK: EditorPaste(ed); return true;
    case FN_EDIT_MENU: EditMenu(); return true;
    case FN_FIND_AND_REPLACE:
        // The find menu prefers find_target over the current editor, so an older target would
        // otherwise be searched.
        find_target = ed;
        FindReplaceMenu();
        return true;
    case FN_BLOCK_MARK: EditorToggleSelectMode(ed); return true;
    case FN_PAGE_UP: CaretPageUp(ed); break;
    case FN_PAGE_DOWN: CaretPageDown(ed); break;
    case FN_HOME:
    case FN_END:
        // With the second modifier, home and end go to the ends of the text, without it to the
        // ends of the line.
        if (TakeSecondModifier()) {
            code == FN_HOME ? CaretHome(ed) : CaretEnd(ed);
        } else {
            code == FN_HOME ? CaretLineStart(ed) : CaretLineEnd(ed);
        }
        break;
    case FN_UNDO: EditorUndo(ed); return true;
    default: return false;
    }
    // A moved caret tells prediction to offer words for the word at the caret anew.
    clear_prediction_after_move(ed, before);
    return true;
}

// ---------------------------------------------------------------- reading services

int LastWordLength(Editor* ed, char* buf, int max) {
    // buf must hold max + 1 bytes, since the NUL is written after up to max characters.
    if (!ed || !buf || max < 0) return 0;
    buf[0] = 0;
    const int caret = ed->m_iCaretLoc;
    int start = 0, end = 0;
    // Inside a marked span there is no word to complete. A caret between CR and LF is also inside
    // a unit, and the test for '«' lets it pass.
    if (inside_unit(ed, caret, &start, &end) && at(ed, start) == kSpanOpen) return 0;
    // Whether the byte at i is the code or an argument byte of a stored function element.
    auto element_byte = [&](int i) {
        // The code follows its lead byte directly and the arguments follow the code, so the
        // furthest byte is 2 after a one-argument lead and 3 after a two-argument lead. Such a
        // byte can have a separator's value without ending the word.
        for (int back = 1; back <= 3 && i - back >= 0; ++back) {
            const uint8_t lead = at(ed, i - back);
            if (lead == LEAD_FUNCTION_ARG2 || (lead == LEAD_FUNCTION_ARG1 && back <= 2)) return true;
        }
        return false;
    };
    auto is_punct = [](uint8_t c) { return c != '~' && (frame::CharClass[c] & frame::CC_PUNCT) != 0; };
    int p = caret;
    while (p > 0) {
        const uint8_t c = at(ed, p - 1);
        if (is_separator(c) && !element_byte(p - 1)) break;
        // Punctuation ends the word only when a separator or more punctuation stands before it.
        // With '(' as punctuation, " (cat" gives "cat", while the mark in "can't" follows a letter
        // and stays in the word.
        if (is_punct(c) && p >= 2 && (is_separator(at(ed, p - 2)) || is_punct(at(ed, p - 2)))) break;
        --p;
    }
    if (p > 0 && at(ed, p - 1) == kNbsp) --p;
    // A word longer than max is cut at its end: of 12 bytes with max 10, the first 10 are
    // returned.
    const int n = std::min(caret - p, max);
    memcpy(buf, ed->m_pText + p, static_cast<size_t>(n));
    buf[n] = 0;
    return n;
}

int FindSentenceEnd(Editor* ed, int* start, int* length) {
    if (!ed || ed->m_iTextLen == 0) return 0;
    const int len = ed->m_iTextLen;
    int words = 0;
    auto count_word = [&](int i) {
        // Counts a word where a word character is followed by one that is not, and answers true
        // once the limit is passed. The count rises as a side effect, so it must be called once
        // for each position.
        return i > 0 && is_word_char(at(ed, i - 1)) && !is_word_char(at(ed, i)) && ++words > kMaxSentenceWords;
    };
    // A caret at the end of the text has no byte under it, so the last one is used. The loop also
    // stops at that byte, which ends a sentence lacking a terminator.
    int e = std::min(ed->m_iCaretLoc, len - 1);
    while (e < len - 1 && !ends_sentence(ed, e)) {
        if (count_word(e)) return 0;
        ++e;
    }
    // The way back has its own full allowance of words.
    words = 0;
    int s = e;
    while (s > 0 && !ends_sentence(ed, s - 1)) {
        if (count_word(s)) return 0;
        --s;
    }
    while (s < e && (is_separator(at(ed, s)) || is_white(at(ed, s)))) ++s;
    if (start) *start = s;
    // e is the sentence's last character, so one is added. For "Hi! Go now." with the caret at 5,
    // e is 10 and s goes back to 3, then over the blank to 4, giving a length of 7.
    if (length) *length = e - s + 1;
    return 1;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditFindReplace() { FindReplaceMenu(); }
void AuditEdit() { EditMenu(); }
// Stands at the end because it needs both the menu's table and its opener to be defined already.
TOLVERN_MENU_AUDIT(kFindMenu, "", AuditFindReplace);
TOLVERN_MENU_AUDIT(kEditMenu, "", AuditEdit);

}  // namespace

}  // namespace ui
