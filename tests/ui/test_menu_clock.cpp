// The calendar of the clock menu, and the clock menu itself setting the program's clock.
#include <gtest/gtest.h>

#include <string>

#include "menu_test_util.h"
#include "ui/menu_clock.h"
#include "ui/menu_screens.h"

namespace {

// ---------------------------------------------------------------- the calendar

TEST(Calendar, LeapYearsAndMonthLengths) {
    // The expected values agree with Python's calendar module (isleap, monthrange).
    const struct {
        int year;
        bool leap;
    } years[] = {{1900, false}, {2000, true}, {2012, true}, {2013, false}, {2100, false}, {2400, true}};
    for (const auto& y : years) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(ui::IsLeapYear(y.year), y.leap);
        EXPECT_EQ(ui::DaysInMonth(2, y.year), y.leap ? 29 : 28);
    }
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(ui::DaysInMonth(m, 2013), days[m - 1]) << m;
    EXPECT_EQ(ui::DaysInMonth(0, 2013), 0);
    EXPECT_EQ(ui::DaysInMonth(13, 2013), 0);
}

TEST(Calendar, DayOfWeekCountsFromSaturdayTheFirstOf2000) {
    // Weekdays (0 Sunday) as Python's datetime gives them ((weekday() + 1) % 7).
    const struct {
        int day, month, year, weekday;
    } cases[] = {
        {1, 1, 2000, 6},  {2, 1, 2000, 0},   {29, 2, 2000, 2},   {1, 3, 2000, 3},
        {31, 12, 2000, 0}, {29, 2, 2012, 3}, {31, 1, 2012, 2},   {1, 1, 2010, 5},
        {31, 12, 2075, 2}, {15, 8, 2026, 6}, {28, 2, 2100, 0},   {1, 3, 2100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::DayOfWeek(c.day, c.month, c.year), c.weekday) << c.day << "." << c.month << "." << c.year;
}

TEST(Calendar, HourTextInBothFormats) {
    const struct {
        int hour, twelve;
        const char* text;
    } cases[] = {{0, 1, "12 AM"}, {1, 1, "1 AM"},  {11, 1, "11 AM"}, {12, 1, "12 PM"}, {13, 1, "1 PM"},
                 {23, 1, "11 PM"}, {0, 0, "0"},    {12, 0, "12"},    {23, 0, "23"}};
    for (const auto& c : cases) EXPECT_EQ(ui::ClockHourText(c.hour, c.twelve), c.text) << c.hour << " " << c.twelve;
}

// ---------------------------------------------------------------- the clock menu

class ClockMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::IntSettingSet(frame::status.TimeFormat, 1);
        frame::IntSettingSet(frame::status.DateFormat, 0);
    }
    void TearDown() override {
        MenuFixture::TearDown();
        plat::set_local_time(saved_);
    }
    static void SetClock(int year, int month, int day, int hour) {
        plat::LocalTime t{};
        t.year = year, t.month = month, t.day = day, t.hour = hour;
        plat::set_local_time(t);
    }
    // Taps a key place; a two-cell item's up arrow is two columns right of its place.
    void TapKey(int row, int column) { Tap(menu_test::KeyCentreX(column), menu_test::KeyCentreY(row)); }
    plat::LocalTime saved_ = plat::local_time();
};

TEST_F(ClockMenu, MonthChangeFitsTheDayAndOkSetsTheClock) {
    SetClock(2012, 1, 31, 10);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(1, 2);   // Month up: February, the day becomes 29
    TapKey(4, 8);   // OK
    ASSERT_TRUE(LogicDone());
    const plat::LocalTime t = plat::local_time();
    EXPECT_EQ(t.year, 2012);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 10);
    EXPECT_NE(Trace().find("clock set 2012-02-29 10:"), std::string::npos);
}

TEST_F(ClockMenu, StepsWrapBothWays) {
    const struct {
        int year, month, day;
        int row, column;   // the key tapped
        int want_month, want_day;
    } cases[] = {
        {2013, 1, 15, 1, 0, 12, 15},   // Month down from January: December
        {2013, 12, 15, 1, 2, 1, 15},   // Month up from December: January
        {2013, 2, 28, 2, 2, 2, 1},     // Date up from 28 February of a common year: 1
        {2013, 3, 1, 2, 0, 3, 31},     // Date down from 1: the month's last day
        {2012, 3, 31, 1, 0, 2, 29},    // Month down to February of a leap year: the 29th
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        SetClock(c.year, c.month, c.day, 9);
        StartLogic([] { ui::ClockMenu(); });
        TapKey(c.row, c.column);
        TapKey(4, 8);
        ASSERT_TRUE(LogicDone());
        const plat::LocalTime t = plat::local_time();
        EXPECT_EQ(t.month, c.want_month);
        EXPECT_EQ(t.day, c.want_day);
    }
}

TEST_F(ClockMenu, CancelKeepsTheClockAndTheFormats) {
    SetClock(2013, 5, 5, 8);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(1, 2);   // Month up
    TapKey(3, 5);   // Time Format: 24 hour
    TapKey(3, 2);   // Date Format: DD/MM/YY
    TapKey(4, 7);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(plat::local_time().month, 5);
    EXPECT_EQ(frame::status.TimeFormat, 1);
    EXPECT_EQ(frame::status.DateFormat, 0);
    EXPECT_EQ(Trace().find("clock set"), std::string::npos);
    // The same with OK stores both formats.
    StartLogic([] { ui::ClockMenu(); });
    TapKey(3, 5);
    TapKey(3, 2);
    TapKey(4, 8);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(frame::status.TimeFormat, 0);
    EXPECT_EQ(frame::status.DateFormat, 1);
}

TEST_F(ClockMenu, AClockOutsideTheYearsOpensAndComesBackIntoThem) {
    int reports = 0;
    static int* counter = nullptr;
    counter = &reports;
    const frame::ReportHandler old = frame::SetReportHandler([](const char*, const char*, const char*) {
        ++*counter;
        return frame::REPORT_NOT_ASKED;
    });
    SetClock(2005, 6, 15, 12);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(0, 2);   // Year up: 2010, the first year the menu sets
    TapKey(4, 8);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(plat::local_time().year, 2010);
    EXPECT_EQ(reports, 0);
    frame::SetReportHandler(old);
}

}  // namespace
