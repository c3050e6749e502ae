// The rules of the reminder screens: the time pad's keys and reading, the date picker's months
// and day keys, and the repeat counts and texts.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "apps/reminders.h"
#include "ui/texts.h"

namespace {

// Types the keys into a fresh entry; '<' is Del. Returns the keys refused, in order.
std::string Type(apps::TimePadEntry& e, const std::string& keys) {
    std::string refused;
    for (char c : keys)
        if (!apps::TimePadKey(e, c == '<' ? '\b' : c)) refused += c;
    return refused;
}

TEST(TimePad, KeysAreTakenOrRefusedByWhatTheEntryHolds) {
    struct Case {
        const char* keys;
        const char* entry;
        const char* refused;
    };
    const Case cases[] = {
        {"1234", "1234", ""},
        {"12345", "1234", "5"},       // four digits without ":" are full
        {"12:345", "12:34", "5"},     // five characters are the most
        {"1:234", "1:234", ""},       // four with ":" take one more
        {"123:", "123", ":"},         // ":" only within the first three
        {"1::2", "1:2", ":"},         // one ":"
        {":30", ":30", ""},           // typed, refused when read
        {"12<<<3", "3", ""},          // Del on an empty entry does nothing
        {"9a", "9", "a"},
    };
    for (const Case& c : cases) {
        apps::TimePadEntry e;
        EXPECT_EQ(Type(e, c.keys), c.refused) << c.keys;
        EXPECT_STREQ(e.text, c.entry) << c.keys;
    }
}

TEST(TimePad, EntriesReadAsTimesInBothFormats) {
    struct Case {
        const char* entry;
        bool twelve, pm;
        int hour, minute;   // -1: refused
    };
    const Case cases[] = {
        // 12-hour: 12 counts as 0, PM adds 12, hours 1 to 12 only.
        {"12:30", true, false, 0, 30},
        {"12:30", true, true, 12, 30},
        {"1230", true, false, 0, 30},
        {"1:05", true, true, 13, 5},
        {"13:00", true, false, -1, -1},
        {"0:30", true, false, -1, -1},
        {"9:5", true, false, -1, -1},      // fewer than two digits after ":"
        {"930", true, true, 21, 30},
        // 24-hour: past 23:59 is refused, never clamped.
        {"2359", false, false, 23, 59},
        {"2460", false, false, -1, -1},
        {"24:00", false, false, -1, -1},
        {"23:60", false, false, -1, -1},
        {"0000", false, false, 0, 0},
        {"930", false, false, 9, 30},
        {"12", false, false, -1, -1},      // fewer than three digits
        {":30", false, false, -1, -1},     // ":" first
        {"", false, false, -1, -1},
        {"7:45", false, true, 7, 45},      // the PM flag means nothing in 24-hour
    };
    for (const Case& c : cases) {
        int hour = -1, minute = -1;
        const bool ok = apps::TimePadRead(c.entry, c.twelve, c.pm, &hour, &minute);
        EXPECT_EQ(ok, c.hour >= 0) << c.entry << (c.twelve ? " 12h" : " 24h") << (c.pm ? " PM" : "");
        if (ok) {
            EXPECT_EQ(hour * 100 + minute, c.hour * 100 + c.minute) << c.entry;
        }
    }
}

TEST(Calendar, MonthStepsStayWithinJanuary2010AndDecember2064) {
    struct Case {
        int month, year, step, month_after, year_after;
    };
    const Case cases[] = {
        {1, 2010, -1, 1, 2010},   {2, 2010, -1, 1, 2010},  {12, 2023, 1, 1, 2024},
        {1, 2024, -1, 12, 2023},  {12, 2064, 1, 12, 2064}, {11, 2064, 1, 12, 2064},
    };
    for (const Case& c : cases) {
        int month = c.month, year = c.year;
        apps::CalendarStep(month, year, c.step);
        EXPECT_EQ(year * 100 + month, c.year_after * 100 + c.month_after) << c.month << "/" << c.year << " " << c.step;
    }
}

TEST(Calendar, WeekdaysAgreeWithTheCivilCalendar) {
    using namespace std::chrono;
    for (sys_days d = year{2010} / January / 1; d <= sys_days{year{2064} / December / 31}; d += days{1}) {
        const year_month_day ymd{d};
        ASSERT_EQ(apps::CalendarWeekday(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day())),
                  int(weekday{d}.c_encoding()))
            << int(ymd.year()) << "-" << unsigned(ymd.month()) << "-" << unsigned(ymd.day());
    }
}

TEST(Calendar, DayKeysOfAMonthStartingOnSaturday) {
    // June 2024 starts on a Saturday and, with 30 days, reaches a sixth week.
    struct Case {
        int layout, day, row, column;
    };
    const Case cases[] = {
        {1, 1, 0, 8}, {1, 2, 1, 2}, {1, 30, 0, 2},   // the sixth week wraps to row 0
        {7, 1, 0, 8}, {7, 2, 1, 2}, {7, 30, 5, 2},
        {5, 1, 1, 9}, {5, 2, 2, 3}, {5, 30, 6, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apps::CalendarDayPlace(c.layout, 2024, 6, c.day), (c.row << 4) | c.column)
            << "layout " << c.layout << " day " << c.day;
}

TEST(Calendar, EveryMonthsDayKeysFitTheGridWithoutSharingAPlace) {
    struct Grid {
        int layout, rows, columns;
    };
    for (const Grid g : {Grid{1, 5, 9}, Grid{7, 6, 10}, Grid{5, 7, 12}})
        for (int year = apps::CALENDAR_FIRST_YEAR; year <= apps::CALENDAR_LAST_YEAR; ++year)
            for (int month = 1; month <= 12; ++month) {
                std::set<int> places;
                for (int day = 1; day <= apps::DaysInMonth(month, year); ++day) {
                    const int place = apps::CalendarDayPlace(g.layout, year, month, day);
                    // Column 0 holds the month keys (and Cancel in layout 1); the other layouts
                    // have Cancel in the bottom row's last column.
                    ASSERT_GE(place & 15, 2);
                    ASSERT_LT(place & 15, g.columns);
                    ASSERT_LT(place >> 4, g.rows);
                    if (g.layout != 1) {
                        ASSERT_NE(place, ((g.rows - 1) << 4) | (g.columns - 1));
                    }
                    ASSERT_TRUE(places.insert(place).second)
                        << "layout " << g.layout << " " << year << "-" << month << "-" << day;
                }
            }
}

class RepeatTexts : public ::testing::Test {
protected:
    void SetUp() override {
        for (int id = 0; id < ui::MAX_PROMPTS; ++id) ui::TXT[id] = ui::MasterPrompts[id][0];
    }
};

TEST_F(RepeatTexts, LimitsCountsAndTexts) {
    struct Case {
        int type, count;
        const char* text;
        int stored;
    };
    const Case cases[] = {
        {apps::REPEAT_ONCE, 3, "Once", 1},
        {apps::REPEAT_HOURLY, 24, "Every 24 Hours", 24},
        {apps::REPEAT_HOURLY, 30, "Every 24 Hours", 24},
        {apps::REPEAT_DAILY, 1, "Daily", 1},
        {apps::REPEAT_DAILY, 3, "Every 3 Days", 3},
        {apps::REPEAT_DAILY, 30, "Every 30 Days", 30},
        {apps::REPEAT_WEEKLY, 30, "Every 8 Weeks", 8},   // Daily's count kept, Weekly's limit stored
        {apps::REPEAT_MONTHLY, 2, "Every 2 Months", 2},
        {apps::REPEAT_MONTHLY, 13, "Every 12 Months", 12},
        {apps::REPEAT_YEARLY, 5, "Yearly", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apps::RepeatText(c.type, c.count), c.text) << c.type << " " << c.count;
        EXPECT_EQ(apps::RepeatStoredCount(c.type, c.count), c.stored) << c.type << " " << c.count;
    }
    const int limits[6] = {0, 24, 30, 8, 12, 1};
    for (int type = 0; type < 6; ++type) EXPECT_EQ(apps::RepeatLimit(type), limits[type]) << type;
}

}  // namespace
