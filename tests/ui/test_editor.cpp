// The editor's text model: the message window's trimming, the capacity of the other editors,
// selections, the mark, undo steps, adding output text and the trace line of each change
// (prediction's flags and the locked notebook are tested with them installed in tests/app).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/status.h"
#include "ui/texts.h"

#include "support/screen_probe.h"
#include "ui/editor_fixture.h"

namespace {

using editor_test::EditorModel;
using ui::Editor;

// An insertion that would take the message window past 2000 characters first drops whole
// leading lines, leaving fewer than 1800 with the insertion; the caret keeps its place in the
// surviving text; and undo brings the old text back.
TEST_F(EditorModel, TheMessageWindowDropsWholeLeadingLines) {
    struct Case {
        const char* what;
        std::string before;
        int caret;   // -1: the end
        int inserted;
        int dropped;   // characters dropped from the start
    } cases[] = {
        {"lines of 100, caret at the end", Lines(19, 100) + std::string(90, 'y'), -1, 20, 300},
        {"caret inside a dropped line", Lines(19, 100) + std::string(90, 'y'), 50, 20, 300},
        {"caret after the dropped lines", Lines(19, 100) + std::string(90, 'y'), 1000, 20, 300},
        {"a long insertion takes more lines", Lines(19, 100) + std::string(90, 'y'), -1, 500, 700},
        {"no line starts late enough: all goes", Lines(19, 100), -1, 1900, 1900},
    };
    Editor* ed = ui::edState.workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int caret = c.caret < 0 ? static_cast<int>(c.before.size()) : c.caret;
        Put(ed, c.before, caret);
        ui::EditorNewUndoStep(ed);
        const std::string insertion(static_cast<size_t>(c.inserted), 'i');
        ui::EditorInsertText(ed, insertion.c_str(), 1);
        std::string want = c.before;
        want.insert(static_cast<size_t>(caret), insertion);
        want.erase(0, static_cast<size_t>(std::min<int>(c.dropped, caret)));
        if (caret < c.dropped) want.erase(static_cast<size_t>(c.inserted), static_cast<size_t>(c.dropped - caret));
        EXPECT_EQ(Text(ed), want);
        if (c.dropped < static_cast<int>(c.before.size())) {
            EXPECT_LT(ed->m_iTextLen, 1800);
        }
        EXPECT_LE(ed->m_iTextLen, 2000);
        EXPECT_EQ(ed->m_iCaretLoc, std::max(caret - c.dropped, 0) + c.inserted);
        EXPECT_EQ(strlen(ed->m_pText), static_cast<size_t>(ed->m_iTextLen));
        ui::EditorUndo(ed);
        EXPECT_EQ(Text(ed), c.before) << "undo gives the dropped lines back";
    }
    // A selection replaced by the insertion goes first; the lines dropped are those of the text
    // without it.
    const std::string before = Lines(19, 100) + std::string(90, 'y');
    Put(ed, before, 0);
    ui::EditorSetSelection(ed, 0, 50);
    ui::EditorInsertText(ed, std::string(600, 'i').c_str(), 1);
    EXPECT_EQ(Text(ed), std::string(600, 'i') + before.substr(800));
}

// The message window takes an appended text longer than 2000 characters as its first 1800, and
// its length is what it holds; the other editors cut an insertion to the room left.
TEST_F(EditorModel, InsertionsAreCutToWhatTheEditorHolds) {
    struct Case {
        const char* what;
        int kind;
        int capacity;
        std::string before;
        int inserted;
        int length_after;
        const char* starts_with;
    } cases[] = {
        {"message window, 2500 appended to nothing", ui::EDIT_WORKSPACE, ui::WORKSPACE_MAX_LEN, "", 2500, 1800, "abc"},
        {"message window, 2000 appended", ui::EDIT_WORKSPACE, ui::WORKSPACE_MAX_LEN, "", 2000, 2000, "abc"},
        {"message window, 8149 after text", ui::EDIT_WORKSPACE, ui::WORKSPACE_MAX_LEN, "12\r\n", 8149, 1800, "abc"},
        {"entry of 10 with 5, 7 more", ui::EDIT_ENTRY, 10, "hello", 7, 10, "helloabcde"},
        {"entry full", ui::EDIT_ENTRY, 10, "helloworld", 3, 10, "helloworld"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor ed(c.kind, c.capacity, nullptr);
        ui::EditorInsertText(&ed, c.before.c_str(), 1);
        std::string insertion;
        for (int i = 0; i < c.inserted; ++i) insertion += static_cast<char>('a' + i % 26);
        ui::EditorInsertText(&ed, insertion.c_str(), 1);
        EXPECT_EQ(ed.m_iTextLen, c.length_after);
        EXPECT_EQ(strlen(ed.m_pText), static_cast<size_t>(ed.m_iTextLen)) << "the length is the text's";
        EXPECT_EQ(ed.m_iCaretLoc, ed.m_iTextLen);
        EXPECT_EQ(Text(&ed).rfind(c.starts_with, 0), 0u);
    }
}

TEST_F(EditorModel, SelectionsAreClampedAndFollowSelectMode) {
    struct Case {
        const char* what;
        bool select_mode;
        int beg, end;
        int anchor, caret;
        bool reported;
    } cases[] = {
        {"equal, select mode off: no selection", false, 5, 5, -1, 5, false},
        {"equal, select mode on: empty selection", true, 5, 5, 5, 5, false},
        {"end -1 is the text's end", false, 2, -1, 2, 11, false},
        {"past the end is clamped", false, 20, 30, -1, 11, false},
        {"backwards", false, 8, 3, 8, 3, false},
        {"below -1 is reported and clamped", false, -4, 3, -1, 3, true},
    };
    Editor* ed = ui::edState.workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put(ed, "hello world", 0);
        ed->m_bSelectMode = c.select_mode;
        const std::string reports = screen_probe::Reports([&] { ui::EditorSetSelection(ed, c.beg, c.end); });
        EXPECT_EQ(ed->m_iSelAnchor, c.anchor);
        EXPECT_EQ(ed->m_iCaretLoc, c.caret);
        EXPECT_EQ(!reports.empty(), c.reported) << reports;
        ed->m_bSelectMode = 0;
    }
}

// Undo keeps 30 steps: the 31st oldest is gone; empty steps push nothing out; a deletion made in
// select mode comes back with its selection; undo itself is not undone.
TEST_F(EditorModel, UndoGoesBackThirtySteps) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "", 0);
    for (int i = 0; i < 31; ++i) {
        ui::EditorNewUndoStep(ed);
        const char c[2] = {static_cast<char>('A' + i), 0};
        ui::EditorInsertText(ed, c, 1);
    }
    for (int i = 0; i < 32; ++i) ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "A") << "the first step fell out of the 30";

    Put(ed, "", 0);
    ui::EditorInsertText(ed, "one", 1);
    ui::EditorNewUndoStep(ed);
    ui::EditorNewUndoStep(ed);
    ui::EditorInsertText(ed, " two", 1);
    ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "one");
    ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "") << "the second new step did not push the first out";

    Put(ed, "hello world", 6);
    ui::EditorNewUndoStep(ed);
    ui::EditorToggleSelectMode(ed);
    ui::EditorSetSelection(ed, ed->m_iSelAnchor, 11);
    ui::EditorInsertText(ed, "there", 1);   // replaces the selection
    EXPECT_EQ(Text(ed), "hello there");
    ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "hello world");
    EXPECT_EQ(ed->m_iSelAnchor, 6);
    EXPECT_EQ(ed->m_iCaretLoc, 11);
    EXPECT_EQ(ed->m_bSelectMode, 0);
    ui::EditorUndo(ed);
    EXPECT_EQ(Text(ed), "hello world") << "nothing older, and the undo was not recorded";
}

TEST_F(EditorModel, TheMarkDeletesTheLastOutput) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "Hi ", 3);
    ui::EditorSetMark(ed);
    ui::EditorInsertText(ed, "there", 1);
    const char* since = nullptr;
    int length = 0;
    ASSERT_EQ(ui::EditorTextSinceMark(ed, &since, &length), 1);
    EXPECT_EQ(std::string(since, static_cast<size_t>(length)), "there");
    EXPECT_EQ(ui::EditorDeleteSinceMark(ed), 1);
    EXPECT_EQ(Text(ed), "Hi ");
    EXPECT_EQ(ed->m_iMark, -1);
    EXPECT_EQ(ui::EditorTextSinceMark(ed, &since, &length), 0);
    EXPECT_EQ(ui::EditorDeleteSinceMark(ed), 1) << "no mark: nothing to delete, nothing refused";
    EXPECT_EQ(Text(ed), "Hi ");
}

TEST_F(EditorModel, SelectModeTogglesAndTheSecondModifierEndsIt) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "", 0);
    ui::EditorToggleSelectMode(ed);
    EXPECT_EQ(ed->m_bSelectMode, 0) << "nothing on an empty text";
    Put(ed, "abc", 1);
    ui::EditorToggleSelectMode(ed);
    EXPECT_EQ(ed->m_bSelectMode, 1);
    EXPECT_EQ(ed->m_iSelAnchor, 1);
    EXPECT_EQ(ed->m_iMark, 1);
    ui::EditorSetSelection(ed, ed->m_iSelAnchor, 3);
    ui::statusStrip.bSecondModifier = 1;
    ui::EditorToggleSelectMode(ed);
    EXPECT_EQ(ui::statusStrip.bSecondModifier.load(), 0);
    EXPECT_EQ(ed->m_bSelectMode, 0);
    EXPECT_EQ(ed->m_iSelAnchor, -1);
    EXPECT_EQ(ed->m_iMark, 3);
}

TEST_F(EditorModel, TheTextAroundTheCaret) {
    struct Case {
        int caret;
        int size;
        const char* want;
        int caret_in_buf;
    } cases[] = {{5, 5, "3456", 2}, {0, 5, "01", 0}, {10, 5, "6789", 4}, {8, 100, "0123456789", 8}, {3, 1, "", 0}};
    Editor* ed = ui::edState.workspace;
    for (const Case& c : cases) {
        Put(ed, "0123456789", c.caret);
        char buf[128];
        int in_buf = -1;
        EXPECT_EQ(ui::EditorTextAroundCaret(ed, buf, c.size, &in_buf), static_cast<int>(strlen(c.want)));
        EXPECT_STREQ(buf, c.want) << c.caret << " " << c.size;
        EXPECT_EQ(in_buf, c.caret_in_buf);
        EXPECT_EQ(ui::EditorCharBeforeCaret(ed), c.caret ? '0' + c.caret - 1 : 0);
    }
}

// Each outermost change writes one trace line: the kind, the caret and the text in UTF-8 with
// \" \\ \r \n escaped; a nested change writes nothing of its own, and no change writes nothing.
TEST_F(EditorModel, EachOutermostChangeWritesOneTraceLine) {
    Editor* ed = ui::edState.workspace;
    Put(ed, "", 0);
    Editor entry(ui::EDIT_ENTRY, 20, nullptr);
    plat::trace_open(root_.file("trace.txt"));
    ui::EditorInsertText(ed, "a\"b\\c\r\n\xFC", 1);
    ui::EditorBeginUpdate();
    ui::EditorInsertText(ed, "1", 1);
    ui::EditorInsertText(&entry, "2", 1);
    ui::EditorEndUpdate();
    ui::EditorSetSelection(ed, ed->m_iCaretLoc, ed->m_iCaretLoc);
    plat::trace_close();
    std::string lines;
    std::istringstream trace(root_.read("trace.txt"));
    for (std::string line; std::getline(trace, line);)
        if (line.rfind("editor ", 0) == 0) lines += line + "\n";
    EXPECT_EQ(lines,
              "editor workspace caret 8 text \"a\\\"b\\\\c\\r\\n\xC3\xBC\"\n"
              "editor workspace caret 9 text \"a\\\"b\\\\c\\r\\n\xC3\xBC" "1\"\n"
              "editor entry caret 1 text \"2\"\n");
}

// A kind other than the three is reported and made an entry editor; a stored message given at
// construction is one undoable insertion.
TEST_F(EditorModel, ConstructionTakesTheInitialTextAsOneStep) {
    std::unique_ptr<Editor> bad;
    const std::string reports = screen_probe::Reports([&] { bad = std::make_unique<Editor>(2, 10, nullptr); });
    EXPECT_NE(reports.find("FALSE"), std::string::npos);
    EXPECT_EQ(bad->m_iKind, ui::EDIT_ENTRY);
    Editor ed(ui::EDIT_ENTRY, 8, "too long for it");
    EXPECT_EQ(Text(&ed), "too long");
    EXPECT_EQ(ed.m_iCaretLoc, 8);
    ui::EditorUndo(&ed);
    EXPECT_EQ(Text(&ed), "");
}

}  // namespace
