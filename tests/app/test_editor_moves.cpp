// The editor's commands with the language engine installed as the program installs it (short
// forms, the system message, the function dispatcher): caret moves by character, word, sentence,
// line and page; deletions; the clipboard; find and replace; the editor's function codes; and
// the reading services.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>

#include "apps/notebook.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/wordpred.h"
#include "platform/clipboard.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

#include "support/screen_probe.h"
#include "ui/display_fixture.h"
#include "ui/menu_test_util.h"

namespace {

using ui::Editor;

// Every character 5 pixels wide, so that lines hold what the tests put in them.
const int* Narrow() {
    static std::array<int, 256> widths = [] {
        std::array<int, 256> w{};
        w.fill(5);
        w['W'] = 15;   // one wide letter, for the pixel column of the line moves
        return w;
    }();
    return widths.data();
}

std::string Text(const Editor* ed) { return std::string(ed->m_pText, static_cast<size_t>(ed->m_iTextLen)); }

// Puts text into an editor with the caret at caret and no undo steps.
void Put(Editor* ed, const std::string& text, int caret) {
    ui::EditorBeginUpdate();   // the deletion's line table is stale until the insertion re-wraps
    ed->m_piCharWidth = Narrow();
    ed->m_bSelectMode = 0;
    ed->m_iSelAnchor = -1;
    ui::EditorSetSelection(ed, 0, -1);
    ui::EditorDeleteSelection(ed);
    ui::EditorInsertTextN(ed, text.data(), static_cast<int>(text.size()), 1);
    ui::EditorFreeUndo(ed);
    ui::EditorSetSelection(ed, caret, caret);
    ui::EditorEndUpdate();
}

// The in-process clipboard's text.
std::u16string Clipboard() {
    std::u16string text;
    if (!plat::clipboard_open()) return u"(cannot open)";
    plat::clipboard_get_text(&text);
    plat::clipboard_close();
    return text;
}
void SetClipboard(const std::u16string& text) {
    ASSERT_TRUE(plat::clipboard_open());
    ASSERT_TRUE(plat::clipboard_empty());
    ASSERT_TRUE(plat::clipboard_set_text(text));
    ASSERT_TRUE(plat::clipboard_close());
}

class EditorMoves : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        plat::clipboard_reset();
        ui::EditorsCreate();
        entry_ = std::make_unique<Editor>(ui::EDIT_ENTRY, 8149, nullptr);
        ui::edState.edit_unit_mode = 0;
        ui::statusStrip.bSecondModifier = 0;
        ui::search = ui::SearchState{};
        search_text_[0] = replace_text_[0] = 0;
    }
    void TearDown() override {
        ui::edState.crntedit = ui::edState.workspace;
        entry_.reset();
        ui::EditorsFree();
        plat::clipboard_reset();
        ui::search = ui::SearchState{};
        apps::bNotebookReadOnly = 0;
        ui::statusStrip.bSecondModifier = 0;
        plat::trace_close();
        DisplayFixture::TearDown();
    }
    Editor* Kind(int kind) { return kind == ui::EDIT_ENTRY ? entry_.get() : ui::edState.workspace; }
    // The search and replacement texts in buffers of the tests' own.
    void Search(const char* find, const char* replace, int flags) {
        snprintf(search_text_, sizeof search_text_, "%s", find);
        snprintf(replace_text_, sizeof replace_text_, "%s", replace);
        ui::search.search_txt = search_text_;
        ui::search.srch_bufsize = sizeof search_text_;
        ui::search.replace_txt = replace_text_;
        ui::search.rplc_bufsize = sizeof replace_text_;
        ui::search.flags = flags;
    }
    // The lines a call adds to the trace, of the categories given (each followed by a blank).
    std::string Traced(const std::function<void()>& f, std::initializer_list<const char*> kinds) {
        plat::trace_open(root_.file("trace.txt"));
        f();
        plat::trace_close();
        std::istringstream in(root_.read("trace.txt"));
        std::string out;
        for (std::string line; std::getline(in, line);)
            for (const char* k : kinds)
                if (line.rfind(k, 0) == 0) out += line + "\n";
        return out;
    }

    std::unique_ptr<Editor> entry_;
    char search_text_[256] = {};
    char replace_text_[256] = {};
};

using Move = void (*)(Editor*);

// Moves by character, word and sentence, in the message window and in the text entry's
// editor, where a marked span is one unit.
TEST_F(EditorMoves, MovesByCharacterWordAndSentence) {
    const std::string span = "\xABSING(Amazing Grace)\xBB";   // 21 characters
    struct Case {
        const char* what;
        int kind;
        std::string text;
        int caret;
        Move move;
        int want;
    } cases[] = {
        {"left over a CR LF pair", ui::EDIT_WORKSPACE, "ab\r\ncd", 4, ui::CaretLeft, 2},
        {"right over a CR LF pair", ui::EDIT_WORKSPACE, "ab\r\ncd", 2, ui::CaretRight, 4},
        {"right at the end stays", ui::EDIT_WORKSPACE, "ab", 2, ui::CaretRight, 2},
        {"right over a span", ui::EDIT_ENTRY, "a" + span + "b", 1, ui::CaretRight, 22},
        {"left over a span's end", ui::EDIT_ENTRY, "a" + span + "b", 22, ui::CaretLeft, 1},
        {"left inside a span goes one", ui::EDIT_ENTRY, "a" + span + "b", 10, ui::CaretLeft, 9},
        {"the message window has no spans", ui::EDIT_WORKSPACE, "a" + span + "b", 1, ui::CaretRight, 2},
        {"an unclosed mark is a character", ui::EDIT_ENTRY, "a\xAB" "bc", 1, ui::CaretRight, 2},
        {"home", ui::EDIT_WORKSPACE, "ab\r\ncd", 5, ui::CaretHome, 0},
        {"end", ui::EDIT_WORKSPACE, "ab\r\ncd", 1, ui::CaretEnd, 6},
        // Words.
        {"next word", ui::EDIT_WORKSPACE, "Hello, big world", 0, ui::CaretNextWord, 7},
        {"next word from a gap", ui::EDIT_WORKSPACE, "Hello, big world", 5, ui::CaretNextWord, 11},
        {"next word over a span as one", ui::EDIT_ENTRY, span + " word", 0, ui::CaretNextWord, 22},
        {"next word in the message window", ui::EDIT_WORKSPACE, span + " word", 0, ui::CaretNextWord, 14},
        {"next word keeps a non-breaking space", ui::EDIT_ENTRY, "mot\xA0" + span, 0, ui::CaretNextWord, 3},
        {"next word at the last word", ui::EDIT_WORKSPACE, "one two", 4, ui::CaretNextWord, 7},
        {"previous word", ui::EDIT_WORKSPACE, "Hello, big world", 11, ui::CaretPrevWord, 7},
        {"previous word from inside", ui::EDIT_WORKSPACE, "Hello, big world", 13, ui::CaretPrevWord, 11},
        {"previous word over punctuation", ui::EDIT_WORKSPACE, "Hello, big", 7, ui::CaretPrevWord, 0},
        {"previous word over a span", ui::EDIT_ENTRY, "x " + span + " ", 24, ui::CaretPrevWord, 2},
        {"a span stops the word before it", ui::EDIT_ENTRY, span + "abc", 24, ui::CaretPrevWord, 21},
        {"previous word keeps a non-breaking space", ui::EDIT_WORKSPACE, "a b\xA0" "c", 5, ui::CaretPrevWord, 2},
        // Sentences.
        {"a short form does not end a sentence", ui::EDIT_WORKSPACE, "Mr. Smith went home. Then he slept.", 0,
         ui::CaretNextSentence, 21},
        {"a spaced short form does not either", ui::EDIT_WORKSPACE, "Use e. g. this. Next", 0,
         ui::CaretNextSentence, 16},
        {"a decimal point does not end one", ui::EDIT_WORKSPACE, "Pi is 3.14 or so! Yes", 0, ui::CaretNextSentence,
         18},
        {"a question mark ends one", ui::EDIT_WORKSPACE, "Why? Because", 0, ui::CaretNextSentence, 5},
        {"a full stop after a blank ends one", ui::EDIT_WORKSPACE, "Odd . Next", 0, ui::CaretNextSentence, 6},
        {"no more sentences: the end", ui::EDIT_WORKSPACE, "No end here", 3, ui::CaretNextSentence, 11},
        {"over separators to the next one", ui::EDIT_WORKSPACE, "One.\r\n\r\nTwo", 0, ui::CaretNextSentence, 8},
        {"back to this sentence's start", ui::EDIT_WORKSPACE, "One. Two. Three", 12, ui::CaretPrevSentence,
         10},
        {"from a sentence start to the one before", ui::EDIT_WORKSPACE, "One. Two. Three", 10,
         ui::CaretPrevSentence, 5},
        {"back over a short form", ui::EDIT_WORKSPACE, "Go. Mr. Smith came", 15, ui::CaretPrevSentence, 4},
        {"back to the text's start", ui::EDIT_WORKSPACE, "One two", 5, ui::CaretPrevSentence, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor* ed = Kind(c.kind);
        Put(ed, c.text, c.caret);
        c.move(ed);
        EXPECT_EQ(ed->m_iCaretLoc, c.want);
        EXPECT_EQ(ed->m_iSelAnchor, -1) << "a move outside select mode leaves no selection";
    }

    // Short forms are English: in another language "Mr." ends a sentence.
    frame::IntSettingSet(frame::status.Language, 1);
    Put(ui::edState.workspace, "Mr. Smith went home. Then", 0);
    ui::CaretNextSentence(ui::edState.workspace);
    EXPECT_EQ(ui::edState.workspace->m_iCaretLoc, 4);
}

// Line starts and ends, in the text entry's editor with a span across a wrap.
TEST_F(EditorMoves, LineStartAndLineEnd) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "first line\r\nsecond", 14);
    ui::CaretLineStart(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 12);
    ui::CaretLineEnd(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 18) << "the last line ends at the text's end";
    ed->m_iCaretLoc = 3;
    ui::CaretLineEnd(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 10) << "before the line's CR LF";

    // A span that a wrap splits: the line start inside it goes to the span's end.
    Editor* entry = entry_.get();
    const std::string span = "\xAB" + std::string(300, 'x') + "\xBB";
    Put(entry, "ab " + span + " cd", 0);
    ASSERT_GT(entry->m_iLines, 2);
    const int inside = entry->m_piLineStart[2];
    ASSERT_GT(inside, 3);
    ASSERT_LT(inside, 303);
    ui::EditorSetSelection(entry, inside + 1, inside + 1);
    ui::CaretLineStart(entry);
    EXPECT_EQ(entry->m_iCaretLoc, 3 + static_cast<int>(span.size()));
}

// Line moves keep the pixel column across a short line; the first line goes up to the start,
// the last down to the end; a page is as many lines as the editor shows; any other caret move
// or edit makes the next line move measure the column again.
TEST_F(EditorMoves, LineMovesKeepThePixelColumn) {
    Editor* ed = ui::edState.workspace;
    // Lines start at 0, 12 ("bb"), 16 and 28; "W" is three characters wide.
    const std::string text = "aaaaaaaaaa\r\nbb\r\naaWaaaaaaa\r\naaaaaaaaaa";
    struct Case {
        const char* what;
        int caret;
        Move move;
        int want;
    } steps[] = {
        {"down to a short line stops at its CR", 8, ui::CaretLineDown, 14},
        {"down again takes the column back", -1, ui::CaretLineDown, 22},   // W counts 15 pixels
        {"down once more", -1, ui::CaretLineDown, 36},
        {"down on the last line goes to the end", -1, ui::CaretLineDown, 38},
        {"up from a middle line", 20, ui::CaretLineUp, 14},
        {"up on the first line goes to the start", 5, ui::CaretLineUp, 0},
        {"up before a wide letter", 31, ui::CaretLineUp, 18},
        {"up past its middle, after it", 32, ui::CaretLineUp, 19},
    };
    Put(ed, text, 0);
    for (const Case& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.caret >= 0) {
            ed->m_iCaretX = -1;
            ui::EditorSetSelection(ed, s.caret, s.caret);
        }
        s.move(ed);
        EXPECT_EQ(ed->m_iCaretLoc, s.want);
    }

    // Typing between two line moves: the column is the caret's new one.
    Put(ed, text, 8);
    ui::CaretLineDown(ed);
    ASSERT_EQ(ed->m_iCaretLoc, 14);
    ui::EditorInsertText(ed, "b", 1);   // "bbb", caret 15 after it
    ui::CaretLineDown(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 17 + 2);
    // Left forgets the column too.
    ui::CaretLeft(ed);
    EXPECT_EQ(ed->m_iCaretX, -1);

    // Pages: the message window shows a few lines.
    std::string many;
    for (int i = 0; i < 30; ++i) many += "line\r\n";
    Put(ed, many, 0);
    const int page = ui::EditorVisibleLines(ed);
    ASSERT_GT(page, 1);
    ui::CaretPageDown(ed);
    EXPECT_EQ(ed->m_iCaretLoc, page * 6);
    ui::CaretPageUp(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 0);
}

// In select mode a move extends the selection from its anchor; BLOCK-MARK, HOME, COPY-BLOCK,
// BLOCK-MARK, END, PASTE-BLOCK doubles a line, and UNDO takes the paste away.
TEST_F(EditorMoves, SelectModeMovesAndTheCopyPasteKeys) {
    ui::edState.crntedit = ui::edState.workspace;
    Put(ui::edState.workspace, "Hello world", 11);
    auto run = [](int code) {
        language::ExecuteFunction({.code = static_cast<uint8_t>(code)}, 1);
    };
    const std::string trace = Traced(
        [&] {
            run(FN_BLOCK_MARK);
            run(FN_HOME);
            EXPECT_EQ(ui::edState.workspace->m_iSelAnchor, 11);
            EXPECT_EQ(ui::edState.workspace->m_iCaretLoc, 0);
            run(FN_COPY_BLOCK);
            run(FN_BLOCK_MARK);
            run(FN_END);
            run(FN_PASTE_BLOCK);
        },
        {"clipboard ", "editor "});
    EXPECT_EQ(trace,
              "editor workspace caret 0 text \"Hello world\"\n"
              "clipboard \"Hello world\"\n"
              "editor workspace caret 11 text \"Hello world\"\n"
              "editor workspace caret 22 text \"Hello worldHello world\"\n");
    run(FN_UNDO);
    EXPECT_EQ(Text(ui::edState.workspace), "Hello world");

    // The word unit: the arrows move by words; with the second-function flag HOME goes to the
    // text's start rather than the line's.
    Put(ui::edState.workspace, "one two\r\nthree four", 18);
    ui::edState.edit_unit_mode = 1;
    run(FN_CURSOR_LEFT);
    EXPECT_EQ(ui::edState.workspace->m_iCaretLoc, 15);
    ui::edState.edit_unit_mode = 0;
    run(FN_HOME);
    EXPECT_EQ(ui::edState.workspace->m_iCaretLoc, 9);
    ui::statusStrip.bSecondModifier = 1;
    run(FN_HOME);
    EXPECT_EQ(ui::edState.workspace->m_iCaretLoc, 0);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);
    language::wpState.bTextAdded = 0;
    run(FN_CURSOR_RIGHT);
    EXPECT_EQ(language::wpState.bTextAdded, 1) << "a moved caret tells prediction";
}

// EDIT-MODE cycles the unit and names it; the second-function flag goes back to characters.
TEST_F(EditorMoves, EditModeCyclesTheUnit) {
    const std::string trace = Traced(
        [] {
            for (int i = 0; i < 3; ++i) ui::CycleTextUnit();
            ui::CycleTextUnit();
            ui::statusStrip.bSecondModifier = 1;
            ui::CycleTextUnit();
        },
        {"sysmsg set"});
    std::string want;
    for (int prompt : {ui::PROMPT_WORD_MODE, ui::PROMPT_SENTENCE_MODE, ui::PROMPT_CHARACTER_MODE, ui::PROMPT_WORD_MODE,
                       ui::PROMPT_CHARACTER_MODE})
        want += std::string("sysmsg set \"") + ui::TXT[prompt] + "\"\n";
    EXPECT_EQ(trace, want);
    EXPECT_EQ(ui::edState.edit_unit_mode, 0);
}

// Backspace takes a selection, a CR LF pair, a span, or one character; deleting a word takes
// the separators before the caret and, with keepSeparators 0, those after it.
TEST_F(EditorMoves, DeletingCharactersAndWords) {
    const std::string span = "\xABSING(x)\xBB";   // 9 characters
    struct Case {
        const char* what;
        int kind;
        std::string text;
        int anchor, caret;   // anchor -1: no selection
        int word;            // -1: backspace; else keepSeparators
        std::string want;
        int want_caret;
    } cases[] = {
        {"one character", ui::EDIT_WORKSPACE, "abc", -1, 2, -1, "ac", 1},
        {"a CR LF pair together", ui::EDIT_WORKSPACE, "ab\r\ncd", -1, 4, -1, "abcd", 2},
        {"a selection", ui::EDIT_WORKSPACE, "abcdef", 4, 1, -1, "aef", 1},
        {"a whole span", ui::EDIT_ENTRY, "a" + span + "b", -1, 10, -1, "ab", 1},
        {"from inside a span the whole span", ui::EDIT_ENTRY, "a" + span + "b", -1, 5, -1, "ab", 1},
        {"the message window's mark alone", ui::EDIT_WORKSPACE, "a" + span + "b", -1, 10, -1, "a\xABSING(x)b", 9},
        {"at the start nothing", ui::EDIT_WORKSPACE, "ab", -1, 0, -1, "ab", 0},
        {"a word and the blank after it", ui::EDIT_WORKSPACE, "one two  three", -1, 7, 0, "one three", 4},
        {"a word, keeping the blanks after", ui::EDIT_WORKSPACE, "one two  three", -1, 7, 1, "one   three", 4},
        {"the blanks before the caret go too", ui::EDIT_WORKSPACE, "one two  x", -1, 9, 1, "one x", 4},
        {"a span as the word", ui::EDIT_ENTRY, "go " + span + " now", -1, 13, 1, "go now", 3},
        {"a mark that would start it stays", ui::EDIT_WORKSPACE, "a \xBBxyz", -1, 6, 1, "a \xBB", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor* ed = Kind(c.kind);
        Put(ed, c.text, c.caret);
        if (c.anchor >= 0) ui::EditorSetSelection(ed, c.anchor, c.caret);
        const int result = c.word < 0 ? ui::EditorBackspace(ed) : ui::EditorReplaceWord(ed, c.word);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Text(ed), c.want);
        EXPECT_EQ(ed->m_iCaretLoc, c.want_caret);
    }

    // A locked notebook refuses both.
    Put(ui::edState.notebook, "abc def", 7);
    frame::StringSettingSet(frame::status.CrntNotebook, "Diary");
    ui::edState.crntedit = ui::edState.notebook;
    apps::bNotebookReadOnly = 1;
    EXPECT_EQ(ui::EditorBackspace(ui::edState.notebook), 0);
    EXPECT_EQ(ui::EditorReplaceWord(ui::edState.notebook, 0), 0);
    SetClipboard(u"x");
    EXPECT_EQ(ui::EditorPaste(ui::edState.notebook), 0);
    EXPECT_EQ(Text(ui::edState.notebook), "abc def");
}

// Copying widens each byte to its own code point; pasting narrows, every character above
// Latin-1 becoming '?' (never a CR or the NUL that would end the text); a refused clipboard
// call fails the copy with its report and keeps the text.
TEST_F(EditorMoves, TheClipboardWidensAndNarrows) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "Gr\xFC\xDF" "e \xB0", 0);
    ui::EditorSetSelection(ed, 0, -1);
    ASSERT_EQ(ui::EditorCopy(ed), 1);
    EXPECT_EQ(Clipboard(), u"Grüße °");

    struct Case {
        const char* what;
        std::u16string clip;
        std::string want;
    } pastes[] = {
        {"above Latin-1", u"Grüße Ωx", "Gr\xFC\xDF" "e ?x"},
        {"a high byte that would be CR", u"a\u010Db", "a?b"},
        {"one that would be NUL", u"a\u0100b", "a?b"},
        {"CR LF stays", u"a\r\nb", "a\r\nb"},
        {"a surrogate pair", u"a\U0001F600b", "a??b"},
    };
    for (const Case& c : pastes) {
        SCOPED_TRACE(c.what);
        Put(ed, "", 0);
        SetClipboard(c.clip);
        EXPECT_EQ(ui::EditorPaste(ed), 1);
        EXPECT_EQ(Text(ed), c.want);
    }

    // Nothing selected: nothing copied; nothing on the clipboard: nothing pasted.
    Put(ed, "keep", 2);
    EXPECT_EQ(ui::EditorCopy(ed), 0);
    plat::clipboard_reset();
    EXPECT_EQ(ui::EditorPaste(ed), 0);
    EXPECT_EQ(Text(ed), "keep");

    struct Failure {
        plat::ClipboardCall call;
        const char* report;
        std::u16string left;   // on the clipboard afterwards
    } failures[] = {
        {plat::ClipboardCall::Open, "\"OpenClipboard\" && FALSE", u"before"},
        {plat::ClipboardCall::Empty, "\"EmptyClipboard\" && FALSE", u"before"},
        {plat::ClipboardCall::Set, "", u""},   // emptied; the clipboard's own reason in a message box
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.report);
        SetClipboard(u"before");
        Put(ed, "cut me", 0);
        ui::EditorSetSelection(ed, 0, 3);
        plat::clipboard_fail_calls(f.call, true);
        int result = -1;
        const std::string reports = screen_probe::Reports([&] { result = ui::EditorCut(ed); });
        plat::clipboard_fail_calls(f.call, false);
        EXPECT_EQ(result, 0);
        EXPECT_NE(reports.find(f.report), std::string::npos) << reports;
        EXPECT_EQ(Text(ed), "cut me") << "a failed copy cuts nothing";
        EXPECT_EQ(Clipboard(), f.left);
    }
    ui::EditorSetSelection(ed, 0, 4);
    EXPECT_EQ(ui::EditorCut(ed), 1);
    EXPECT_EQ(Text(ed), "me");
    EXPECT_EQ(Clipboard(), u"cut ");
}

// A paste of 20,000 characters goes into the message window in three pieces, each cut as an
// appended text is, so that no more than about 2000 characters remain: the first 1800 of the
// last piece.
TEST_F(EditorMoves, ALongPasteGoesInPieces) {
    std::u16string big;
    for (int i = 0; i < 20000; ++i) big += static_cast<char16_t>('a' + (i / 100) % 26);
    SetClipboard(big);
    Editor* ed = ui::edState.workspace;
    Put(ed, "old text\r\n", 10);
    ASSERT_EQ(ui::EditorPaste(ed), 1);
    ASSERT_LE(ed->m_iTextLen, ui::WORKSPACE_TRIM_AT);
    std::string want;
    for (int i = 2 * 8149; i < 2 * 8149 + 1800; ++i) want += static_cast<char>(big[static_cast<size_t>(i)]);
    EXPECT_EQ(Text(ed), want);
    EXPECT_EQ(ed->m_iCaretLoc, ed->m_iTextLen);

    // The text entry's small editor takes what fits (asked first: answered Yes in the tests
    // with a box; a box that cannot be shown here says No, and nothing is pasted).
    Editor small(ui::EDIT_ENTRY, 10, nullptr);
    Put(&small, "abc", 3);
    const std::string reports = screen_probe::Reports([&] { EXPECT_EQ(ui::EditorPaste(&small), 0); });
    EXPECT_EQ(Text(&small), "abc");
}

// Find: forward selects with the caret at the match's end, backward at its start; case folds
// Latin-1 unless matching case; a miss buzzes and says so unless quiet. Replace All counts.
TEST_F(EditorMoves, FindAndReplace) {
    Editor* ed = ui::edState.workspace;
    struct Case {
        const char* what;
        std::string text;
        int caret;
        const char* find;
        int flags;
        int result, anchor, want_caret;
    } finds[] = {
        {"forward", "abc abc", 1, "abc", 0, 1, 4, 7},
        {"backward: a match starting before the caret", "abc abc", 6, "abc", ui::SEARCH_BACKWARD, 1, 7, 4},
        {"backward from a match's start", "abc abc", 4, "abc", ui::SEARCH_BACKWARD, 1, 3, 0},
        {"any case, Latin-1 too", "x \xC4Rger", 0, "\xE4rg", 0, 1, 2, 5},
        {"matching case misses", "x \xC4Rger", 0, "\xE4rg", ui::SEARCH_MATCH_CASE, 0, -1, 0},
        {"too long for the text", "ab", 0, "abc", 0, 0, -1, 0},
        {"an empty text finds nothing", "ab", 0, "", 0, 0, -1, 0},
    };
    for (const Case& c : finds) {
        SCOPED_TRACE(c.what);
        Put(ed, c.text, c.caret);
        Search(c.find, "", c.flags);
        const std::string trace =
            Traced([&] { EXPECT_EQ(ui::EditorSearch(ed, 0), c.result); }, {"sysmsg set"});
        EXPECT_EQ(ed->m_iSelAnchor, c.anchor);
        EXPECT_EQ(ed->m_iCaretLoc, c.result ? c.want_caret : c.caret);
        EXPECT_EQ(trace, c.result ? "" : std::string("sysmsg set \"") + ui::TXT[ui::PROMPT_TEXT_NOT_FOUND] + "\"\n");
    }
    Put(ed, "ab", 0);
    Search("zz", "", 0);
    EXPECT_EQ(Traced([&] { ui::EditorSearch(ed, 1); }, {"sysmsg set"}), "") << "quiet";

    struct Replace {
        const char* what;
        std::string text;
        const char* find;
        const char* by;
        int flags;
        int count;
        std::string want;
    } replaces[] = {
        {"all of a in aaa", "aaa", "a", "b", ui::SEARCH_REPLACE_ALL, 3, "bbb"},
        {"a replacement holding the text", "aaa", "a", "aa", ui::SEARCH_REPLACE_ALL, 3, "aaaaaa"},
        {"all, from the start, any case", "Ab ab AB", "ab", "x", ui::SEARCH_REPLACE_ALL | ui::SEARCH_BACKWARD, 3,
         "x x x"},
        {"the next one only", "ab ab", "ab", "cd", 0, 1, "cd ab"},
        {"none", "xyz", "ab", "cd", ui::SEARCH_REPLACE_ALL, 0, "xyz"},
    };
    for (const Replace& r : replaces) {
        SCOPED_TRACE(r.what);
        Put(ed, r.text, 0);
        Search(r.find, r.by, r.flags);
        EXPECT_EQ(ui::EditorReplace(ed), r.count);
        EXPECT_EQ(Text(ed), r.want);
        EXPECT_EQ(ui::search.flags, r.flags) << "the direction comes back";
    }
    Put(ed, "xyz", 2);
    Search("ab", "cd", ui::SEARCH_REPLACE_ALL);
    ui::EditorReplace(ed);
    EXPECT_EQ(ed->m_iCaretLoc, 2) << "nothing found: the caret is put back";

    // Without the texts both are reported and nothing happens.
    ui::search = ui::SearchState{};
    const std::string reports = screen_probe::Reports([&] {
        EXPECT_EQ(ui::EditorSearch(ed, 1), 0);
        EXPECT_EQ(ui::EditorReplace(ed), 0);
    });
    EXPECT_NE(reports.find("search.search_txt"), std::string::npos);
}

// The reading services: the word before the caret and the sentence to speak (a short form's
// full stop ends no sentence).
TEST_F(EditorMoves, ReadingServices) {
    Editor* ed = ui::edState.workspace;
    struct Word {
        const char* what;
        std::string text;
        int caret, max;
        std::string want;
    } words[] = {
        {"the word before the caret", "say hello", 9, 30, "hello"},
        {"cut to the room", "say hello", 9, 3, "hel"},
        {"a non-breaking space in front", "a \xA0word", 7, 30, "\xA0word"},
        {"after punctuation that follows a blank", "x ,abc", 6, 30, "abc"},
        {"a word's own punctuation stays", "x don't", 7, 30, "don't"},
        {"a function's argument byte is no separator", std::string("a\xA5X ") + "bc", 6, 30, "a\xA5X bc"},
        {"nothing after a blank", "word ", 5, 30, ""},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.what);
        Put(ed, w.text, w.caret);
        char buf[64];
        EXPECT_EQ(ui::LastWordLength(ed, buf, w.max), static_cast<int>(w.want.size()));
        EXPECT_EQ(std::string(buf), w.want);
    }
    // Inside a span of the text entry nothing is taken.
    Put(entry_.get(), "\xABSING(x)\xBB", 4);
    char buf[16] = "unchanged";
    EXPECT_EQ(ui::LastWordLength(entry_.get(), buf, 15), 0);

    struct Sentence {
        const char* what;
        std::string text;
        int caret;
        int start, length;
    } sentences[] = {
        {"the one around the caret", "One. Mr. Two is here! Three", 12, 5, 16},
        {"the last, without an end", "One. Two", 6, 5, 3},
        {"at the text's end", "One. Two.", 9, 5, 4},
        {"at the start", "One. Two.", 0, 0, 4},
    };
    for (const Sentence& s : sentences) {
        SCOPED_TRACE(s.what);
        Put(ed, s.text, s.caret);
        int start = -1, length = -1;
        EXPECT_EQ(ui::FindSentenceEnd(ed, &start, &length), 1);
        EXPECT_EQ(start, s.start);
        EXPECT_EQ(length, s.length);
    }
    Put(ed, "", 0);
    int start = 0, length = 0;
    EXPECT_EQ(ui::FindSentenceEnd(ed, &start, &length), 0);
}

// The boxes the commands ask: paste without room, and the confirmation of each replacement.
// They run on a thread that counts as the logic thread, answered from the script queue.
class EditorBoxes : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        plat::clipboard_reset();
        ui::EditorsCreate();
    }
    void TearDown() override {
        EndLogic();
        ui::EditorsFree();
        ui::search = ui::SearchState{};
        plat::clipboard_reset();
        MenuFixture::TearDown();
    }
};

TEST_F(EditorBoxes, PasteWithoutRoomAsksAndConfirmationAsksEachTime) {
    static std::unique_ptr<Editor> small;
    small = std::make_unique<Editor>(ui::EDIT_ENTRY, 10, nullptr);
    small->m_piCharWidth = Narrow();
    ASSERT_TRUE(plat::clipboard_open());
    ASSERT_TRUE(plat::clipboard_set_text(u"0123456789xyz"));
    ASSERT_TRUE(plat::clipboard_close());
    struct Case {
        int answer;
        std::string want;
    } cases[] = {{plat::IDNO, "abc"}, {plat::IDYES, "abc0123456"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Put(small.get(), "abc", 3);
        plat::msgbox_script_answer(c.answer);
        StartLogic([] { ui::EditorPaste(small.get()); });
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(Text(small.get()), c.want);
    }

    // Replace All asking at every match: No each time replaces nothing and ends after the
    // last match; Yes, No, Yes replaces the first and the third.
    static char find[] = "a", by[] = "b";
    struct Confirm {
        std::vector<int> answers;
        int count;
        std::string want;
    } confirms[] = {{{plat::IDNO, plat::IDNO, plat::IDNO}, 0, "a-a-a"},
                    {{plat::IDYES, plat::IDNO, plat::IDYES}, 2, "b-a-b"}};
    for (const Confirm& c : confirms) {
        Put(small.get(), "a-a-a", 0);
        ui::search = ui::SearchState{find, 2, by, 2, ui::SEARCH_REPLACE_ALL | ui::SEARCH_CONFIRM};
        for (int a : c.answers) plat::msgbox_script_answer(a);
        static int count;
        count = -1;
        StartLogic([] { count = ui::EditorReplace(small.get()); });
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(Text(small.get()), c.want);
        int left = 0;
        EXPECT_FALSE(plat::msgbox_take_script_answer(&left)) << "one box per match";
    }
    small.reset();
}

// An EDIT MENU key carries out its function through the key functions once the menu has
// ended, on the editor that was current; Cancel carries out nothing.
TEST_F(EditorBoxes, TheEditMenuCarriesOutTheChosenFunction) {
    Put(ui::edState.workspace, "Hello", 0);
    ui::EditorSetSelection(ui::edState.workspace, 0, -1);
    struct Case {
        int item;   // Copy Text is item 1, Cancel the last
        std::u16string clip;
    } cases[] = {{6, u""}, {1, u"Hello"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        StartLogic([] { ui::EditMenu(); });
        Post(c.item);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(Clipboard(), c.clip);
        EXPECT_EQ(ui::find_target, nullptr) << "the find target comes back";
    }
    EXPECT_NE(Trace().find("menu open 1101"), std::string::npos);
}

}  // namespace
