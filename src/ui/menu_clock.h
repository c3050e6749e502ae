// The calendar arithmetic of the clock menu, and the texts it shows.
#pragma once
#include <string>

namespace ui {

// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int year);
// The days of a month (1 to 12) in a year; 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
// The weekday (0 Sunday to 6 Saturday) of a date from 1 January 2000 on; a year before 2000 is
// reported and gives 0.
int DayOfWeek(int day, int month, int year);
// The hour as the clock menu shows it: in 12-hour format 12 for hours 0 and 12, a blank and
// "AM" or "PM"; in 24-hour format the number alone.
std::string ClockHourText(int hour, int twelve_hour);

// The first and last year the clock menu sets.
inline constexpr int CLOCK_FIRST_YEAR = 2010;
inline constexpr int CLOCK_LAST_YEAR = 2075;

}  // namespace ui
