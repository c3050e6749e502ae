// Prints the clock menu's calendar for every day of 2000 to 2100 as "YEAR MONTH DAY LEAP
// DAYS-IN-MONTH WEEKDAY" (weekday 0 Sunday), one line a day, for tests/calendar/check_calendar.py
// to hold against Python's calendar.
#include <cstdio>

#include "ui/menu_clock.h"

int main() {
    for (int year = 2000; year <= 2100; ++year)
        for (int month = 1; month <= 12; ++month) {
            const int days = ui::DaysInMonth(month, year);
            for (int day = 1; day <= days; ++day)
                printf("%d %d %d %d %d %d\n", year, month, day, ui::IsLeapYear(year) ? 1 : 0, days,
                       ui::DayOfWeek(day, month, year));
        }
    return 0;
}
