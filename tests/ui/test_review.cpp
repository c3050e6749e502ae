// The review screen's text grid: where a text lands, what is cut, a cell off the grid, and its
// trace line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "display_fixture.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "ui/review.h"

namespace {

int reports = 0;
int count_report(const char*, const char*, const char*) {
    ++reports;
    return frame::REPORT_NOT_ASKED;
}

// The box around the pixels that are not white inside the grid's rows and columns, plus the
// count of pixels changed outside the frame's inside.
struct Ink {
    int left = 10000, top = 10000, right = -1, bottom = -1, count = 0;
};
Ink InkIn(int left, int top, int right, int bottom) {
    Ink ink;
    plat::Screen& s = plat::screen();
    auto lock = s.lock();
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (s.pixels()[y * plat::kScreenWidth + x] != 0xFFFF) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

class Review : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        reports = 0;
        old_ = frame::SetReportHandler(count_report);
        frame::bReportingOff = 0;
        ui::ReviewScreenClear();
    }
    void TearDown() override {
        frame::SetReportHandler(old_);
        DisplayFixture::TearDown();
    }
    frame::ReportHandler old_ = nullptr;
};

// The white area the frame encloses, inclusive.
constexpr int kInLeft = 9, kInTop = 150, kInRight = 790, kInBottom = 501;

TEST_F(Review, TextLandsInItsCellsAndStopsAtTheLastColumn) {
    struct Case {
        int row, column;
        const char* text;
        int first_cell_x, last_cell_x;   // the cells the text may cover
    } cases[] = {
        {0, 0, "Hello", 11, 11 + 5 * 8 - 1},
        {28, 90, "seven..", 11 + 90 * 8, 11 + 97 * 8 - 1},
        // 20 characters from column 90: only the 7 cells to the end of the row are drawn.
        {5, 90, "abcdefghijklmnopqrst", 11 + 90 * 8, 11 + 97 * 8 - 1},
    };
    for (const Case& c : cases) {
        ui::ReviewScreenClear();
        ui::ReviewPutText(c.row, c.column, c.text);
        const Ink ink = InkIn(kInLeft, kInTop, kInRight, kInBottom);
        SCOPED_TRACE(c.text);
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, c.first_cell_x);
        EXPECT_LE(ink.right, c.last_cell_x);
        EXPECT_GE(ink.top, 152 + c.row * 12);
        EXPECT_LE(ink.bottom, 152 + c.row * 12 + 11);
    }
    EXPECT_EQ(reports, 0);
}

TEST_F(Review, ACellOffTheGridIsReportedAndDrawsNothing) {
    const int cells[][2] = {{-1, 0}, {29, 0}, {0, -1}, {0, 97}};
    for (const auto& cell : cells) {
        reports = 0;
        ui::ReviewPutText(cell[0], cell[1], "X");
        EXPECT_EQ(reports, 1) << cell[0] << "," << cell[1];
    }
    EXPECT_EQ(InkIn(kInLeft, kInTop, kInRight, kInBottom).count, 0);
}

// A text with a line end or a tab stays on its one trace line: control bytes as \xHH, quotes
// escaped, Latin-1 letters in UTF-8.
TEST_F(Review, TheTraceLineQuotesTheTextOnOneLine) {
    char path[] = "/tmp/tolvern-review-trace-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(plat::trace_open(path));
    ui::ReviewPutText(2, 3, "a\nb\t\"\xE9");
    plat::trace_close();
    std::ifstream f(path);
    std::stringstream all;
    all << f.rdbuf();
    ::unlink(path);
    EXPECT_EQ(all.str(), "review 2 3 \"a\\x0Ab\\x09\\\"\xC3\xA9\"\n");
}

TEST_F(Review, UpperCaseFollowsTheLatin1Mapping) {
    char text[] = "stra\xDF" "e \xE0 \xE7" "a va";   // straße à ça va
    ui::UpperCaseText(text);
    EXPECT_STREQ(text, "STRA\xDF" "E \xC0 \xC7" "A VA");
    ui::UpperCaseText(nullptr);
}

}  // namespace
