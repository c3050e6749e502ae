// How an editor shows its text: wrapping into display lines, the rows painted with their
// selection colours, the scroll bar, the text size, and the caret's blink on its timer.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/timers.h"
#include "ui/Editor.h"

#include "support/screen_probe.h"
#include "ui/display_fixture.h"

namespace {

using screen_probe::C;
using screen_probe::Count;
using screen_probe::Px;
using ui::Editor;

// Characters of fixed widths: 10 pixels each, the blank 5, 'w' 30 and '.' 1.
const int* Widths() {
    static std::array<int, 256> widths = [] {
        std::array<int, 256> w{};
        w.fill(10);
        w[' '] = 5;
        w['w'] = 30;
        w['.'] = 1;
        return w;
    }();
    return widths.data();
}

class EditorDisplay : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        ui::EditorsCreate();
    }
    void TearDown() override {
        ui::EditorsFree();
        DisplayFixture::TearDown();
    }
    static std::vector<int> Starts(const Editor* ed) {
        return std::vector<int>(ed->m_piLineStart, ed->m_piLineStart + ed->m_iLines);
    }
    static void Set(Editor* ed, const std::string& text) {
        ed->m_piCharWidth = Widths();
        ui::EditorClear(ed);
        ui::EditorInsertText(ed, text.c_str(), 1);
    }
};

// The message window's usable width is 761 pixels: a row takes characters while their widths
// stay below it.
TEST_F(EditorDisplay, TextWrapsAtBlanksAndLineEnds) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<int> starts;
    } cases[] = {
        {"a word wider than the window is split where it reaches the width", std::string(100, 'a'), {0, 76}},
        {"a row breaks after its last blank", [] {
             std::string s;
             for (int i = 0; i < 30; ++i) s += "aaa ";
             return s;
         }(),
         {0, 84}},
        {"CR LF ends a line", "ab\r\ncd", {0, 4}},
        {"a lone CR ends a line", "ab\rcd", {0, 3}},
        {"a final CR LF opens an empty line", "ab\r\n", {0, 4}},
        {"a tab goes to the next 150-pixel stop", "a\tb\tc\td\te\tf\tg", {0, 10}},
        {"a no-break space is a break point", std::string(70, 'a') + "\xA0" + std::string(10, 'b'), {0, 71}},
        {"rows of narrow characters end at 199", std::string(450, '.'), {0, 199, 398}},
    };
    Editor* ed = ui::edState.workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(ed, c.text);
        EXPECT_EQ(Starts(ed), c.starts);
        EXPECT_EQ(ed->m_piLineStart[ed->m_iLines], -1);
    }
}

// Editing re-wraps from the line above the change: a word that fits again moves back up, and
// the table ends with -1 after the last line.
TEST_F(EditorDisplay, AnEditRewrapsFromTheLineAbove) {
    Editor* ed = ui::edState.workspace;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "aaaa ";
    Set(ed, text);
    const std::vector<int> before = Starts(ed);
    ASSERT_GE(before.size(), 3u);
    ui::EditorSetSelection(ed, before[1], before[1]);
    ui::EditorInsertText(ed, std::string(200, 'w').c_str(), 1);   // the line grows by several rows
    ui::EditorSetSelection(ed, before[1], before[1] + 200);
    ui::EditorDeleteSelection(ed);
    ui::EditorWrapLines(ed, before[1]);
    EXPECT_EQ(Starts(ed), before);
    EXPECT_EQ(ed->m_piLineStart[ed->m_iLines], -1);
}

// A text of lone CRs has a line per character: the line table grows to hold them all instead of
// running past its end.
TEST_F(EditorDisplay, LoneCarriageReturnsStayInsideTheLineTable) {
    Editor ed(ui::EDIT_ENTRY, 100, nullptr);
    ed.m_piCharWidth = Widths();
    const int cap = ed.m_iLineCap;
    ui::EditorInsertText(&ed, std::string(100, '\r').c_str(), 1);
    EXPECT_EQ(ed.m_iLines, 101);
    EXPECT_GT(ed.m_iLineCap, 101) << "grown from " << cap;
    EXPECT_EQ(ed.m_piLineStart[100], 100);
    EXPECT_EQ(ui::EditorLineOfPos(&ed, 57), 57);
}

TEST_F(EditorDisplay, RowsShowTheTextAndTheSelectionInTheirColours) {
    frame::IntSettingSet(frame::status.WkspBgColor, 0xFFFFFF);
    frame::IntSettingSet(frame::status.WkspFgColor, 0x000000);
    frame::IntSettingSet(frame::status.MarkBgColor, 0xFF3300);
    Editor* ed = ui::edState.workspace;
    Set(ed, "");
    const int empty = Count(5, 2, 700, 60, C(0x000000));
    Set(ed, "WWWWWWWWWW MMMMMMMMMM\r\nsecond line");
    EXPECT_GT(Count(5, 2, 300, 12, C(0x000000)), empty + 50) << "the first row is drawn";
    ui::EditorSetSelection(ed, 0, 10);
    ui::EditorUpdate();
    EXPECT_GT(Count(5, 2, 300, 12, C(0xFF3300)), 100) << "the selected part has the mark background";
    const int second_row = 2 + ui::EditorLineHeight(ed->m_iFontSize);
    EXPECT_EQ(Count(5, second_row, 300, 12, C(0xFF3300)), 0) << "nothing selected on the second row";
    EXPECT_GT(Count(5, second_row, 300, 12, C(0x000000)), 20) << "the second row is drawn";
    // The cache: the same state drawn again leaves the screen alone.
    ui::FillRectColor(600, 3, 610, 8, 0x00FF00);
    ui::EditorUpdate();
    EXPECT_EQ(Px(605, 5), C(0x00FF00));
}

// The scroll bar: a text that fits shows the disabled arrows over a fully stippled track; at
// the last page of a long text the thumb touches the down arrow.
TEST_F(EditorDisplay, TheScrollBarFollowsTheView) {
    Editor* ed = ui::edState.workspace;
    Set(ed, "short");
    const int x = 781;
    const int stipple_grey = Count(x, 19, 19, 30, C(0xBBBBBB));
    EXPECT_EQ(stipple_grey, 19 * 30 / 2) << "half the track's pixels are grey";
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line\r\n";
    Set(ed, lines);
    ASSERT_GT(ed->m_iLines, ui::EditorVisibleLines(ed));
    EXPECT_EQ(ed->m_iTopLine, ed->m_iLines - ui::EditorVisibleLines(ed)) << "scrolled to the caret at the end";
    EXPECT_GT(Count(x, 19, 19, 5, C(0xBBBBBB)), 0) << "the track above the thumb";
    EXPECT_LT(Count(x, 19, 19, 30, C(0xBBBBBB)), stipple_grey) << "the thumb covers part of the track";
    EXPECT_NE(Px(x + 5, 48), C(0xBBBBBB));
    EXPECT_NE(Px(x + 5, 48), C(ui::WHITE)) << "the thumb's bottom edge meets the down arrow at y 49";
    EXPECT_EQ(ui::EditorCharAtTop(ed), ed->m_piLineStart[ed->m_iTopLine]);
    EXPECT_EQ(ui::EditorLastLineStart(ed), ed->m_iTextLen);
}

// A text size changed while the editor is hidden takes effect, with a full re-wrap, when it is
// shown again.
TEST_F(EditorDisplay, ATextSizeChangedWhileHiddenAppliesWhenShown) {
    Editor* ed = ui::edState.workspace;
    frame::IntSettingSet(frame::status.TextSize, 0);
    ui::EditorHide(ed);
    ui::EditorShow(ed);
    ASSERT_EQ(ed->m_iFontSize, 8);
    ui::EditorInsertText(ed, std::string(300, 'm').c_str(), 1);
    const int lines_small = ed->m_iLines;
    EXPECT_EQ(ui::EditorVisibleLines(ed), 5);
    ui::EditorHide(ed);
    frame::IntSettingSet(frame::status.TextSize, 4);
    EXPECT_EQ(ed->m_iFontSize, 8);
    ui::EditorShow(ed);
    EXPECT_EQ(ed->m_iFontSize, 12);
    EXPECT_EQ(ui::EditorVisibleLines(ed), 1);
    EXPECT_GT(ed->m_iLines, lines_small);
}

// The caret is a bar of a seventh of the line height at the caret's place; the timer inverts it
// every 50 ticks (500 ms), and stopping it takes it off the screen.
TEST_F(EditorDisplay, TheCaretBlinksOnItsTimer) {
    Editor* ed = ui::edState.workspace;
    frame::IntSettingSet(frame::status.TextSize, 0);
    ui::EditorHide(ed);
    ui::EditorShow(ed);
    Set(ed, "abc");
    const ui::CaretState at = ui::CaretGetState();
    EXPECT_EQ(at.x, 5 + 30);
    EXPECT_EQ(at.y, 2);
    EXPECT_EQ(at.height, 12);
    ASSERT_TRUE(at.visible);
    const uint16_t on = Px(at.x, at.y + 5);
    for (int tick = 0; tick < 9; ++tick) frame::TimerTick();
    EXPECT_TRUE(ui::CaretGetState().visible) << "still on before 500 ms";
    frame::TimerTick();
    EXPECT_FALSE(ui::CaretGetState().visible);
    EXPECT_NE(Px(at.x, at.y + 5), on);
    for (int tick = 0; tick < 10; ++tick) frame::TimerTick();
    EXPECT_TRUE(ui::CaretGetState().visible);
    EXPECT_EQ(Px(at.x, at.y + 5), on);
    ui::CaretBlinkStop();
    EXPECT_FALSE(ui::CaretGetState().visible);
    EXPECT_NE(Px(at.x, at.y + 5), on);
    for (int tick = 0; tick < 20; ++tick) frame::TimerTick();
    EXPECT_FALSE(ui::CaretGetState().visible) << "a stopped caret stays off";
}

}  // namespace
