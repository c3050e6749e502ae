// CLOCK-MENU: the date, the time and their display formats, edited on a copy of the local time
// and set on OK.
#include "menu_clock.h"

#include <cstdio>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "input.h"
#include "menu.h"
#include "menu_audit.h"
#include "menu_screens.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "texts.h"
#include "ui/prompts.h"

namespace ui {

// The century rule shows only at century years: 2000 is a leap year, 2100 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int month, int year) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    // The range check above keeps month - 1 inside the table. February is 28 there, and the leap
    // day comes from this line alone.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DayOfWeek(int day, int month, int year) {
    constexpr int iFirstYear = 2000;
    const int iYear = year;
    if (!FRAME_CHECK(iYear >= iFirstYear)) return 0;
    // 1 January 2000 was a Saturday.
    long days = 6;
    // Whole years, then whole months, then the days before this one are added to Saturday's 6. For
    // 15 March 2001: 6 + 366 = 372, plus 31 + 28 gives 431, plus 14 gives 445, and 445 % 7 = 4, a
    // Thursday.
    for (int y = iFirstYear; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month && m <= 12; ++m) days += DaysInMonth(m, year);
    days += day - 1;
    return static_cast<int>(days % 7);
}

std::string ClockHourText(int hour, int twelve_hour) {
    char text[32];
    if (!twelve_hour) {
        snprintf(text, sizeof text, "%d", hour);
    } else {
        // Hours 0 and 12 both leave remainder 0 and show as 12. So 0 gives 12 AM, 12 gives 12 PM
        // and 13 gives 1 PM.
        const int shown = hour % 12 == 0 ? 12 : hour % 12;
        snprintf(text, sizeof text, "%d%s%s", shown, " ", TXT[hour < 12 ? PROMPT_AM : PROMPT_PM]);
    }
    return text;
}

namespace {

// The edit record: the local time read when the menu opens, and the two formats.
struct ClockEdit {
    plat::LocalTime time{};
    // Non-zero means 12-hour format.
    int time_format = 1;
    // Non-zero means the day comes before the month.
    int date_format = 0;
};
// Option functions are handed no context, so they share this one record. ClockMenu fills it and
// only ClockOkOption passes it on.
ClockEdit clock_edit;

void ShowNumber(int key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    MenuShowValue(key, text);
}

// Steps a value through low to high, wrapping both ways.
int Wrap(int value, int action, int low, int high) {
    // A value already past high also goes to low. A draw action matches neither test and returns
    // the value unchanged, so options can call this for every action.
    if (action == MENU_INCREASE) return value >= high ? low : value + 1;
    if (action == MENU_DECREASE) return value <= low ? high : value - 1;
    return value;
}

// Declared early because FitDay names its table item by this function.
void DateOption(int action, int key, const MenuItem*);

// A year or month change that leaves the day past the month's end sets it to the last day.
void FitDay() {
    const int days = DaysInMonth(clock_edit.time.month, clock_edit.time.year);
    // Stepping from 31 January to February 2023 makes the day 28, and it stays 28 when March
    // follows. A month without a valid length leaves the day alone.
    if (days > 0 && clock_edit.time.day > days) {
        clock_edit.time.day = days;
        MenuRedrawOption(DateOption);
    }
}

void YearOption(int action, int key, const MenuItem*) {
    int& year = clock_edit.time.year;
    // A clock set outside the range comes back into it with the first step.
    if (action == MENU_INCREASE) year = year < CLOCK_FIRST_YEAR ? CLOCK_FIRST_YEAR : year < CLOCK_LAST_YEAR ? year + 1 : year;
    // Unlike the other values, the year stops at its ends instead of wrapping.
    if (action == MENU_DECREASE) year = year > CLOCK_LAST_YEAR ? CLOCK_LAST_YEAR : year > CLOCK_FIRST_YEAR ? year - 1 : year;
    ShowNumber(key, year);
    // A leap year step matters here too: 29 February 2024 stepped to 2025 becomes the 28th.
    if (action != MENU_DRAW) FitDay();
}

void MonthOption(int action, int key, const MenuItem*) {
    int& month = clock_edit.time.month;
    // This runs on a draw as well, since the month indexes the prompt texts below.
    if (month < 1 || month > 12) month = 1;
    month = Wrap(month, action, 1, 12);
    // Relies on the twelve month names being consecutive prompts from January on.
    MenuShowValue(key, TXT[PROMPT_JANUARY + month - 1]);
    if (action != MENU_DRAW) FitDay();
}

void DateOption(int action, int key, const MenuItem*) {
    const int days = DaysInMonth(clock_edit.time.month, clock_edit.time.year);
    int& day = clock_edit.time.day;
    // The day is first brought into the month, then stepped, so 30 April goes up to 1 with the
    // month unchanged.
    if (days > 0) day = Wrap(day < 1 ? 1 : day > days ? days : day, action, 1, days);
    ShowNumber(key, day);
}

void DateFormatOption(int action, int key, const MenuItem*) {
    // With two formats, both arrows do the same: they switch to the other one.
    if (action != MENU_DRAW) clock_edit.date_format = clock_edit.date_format ? 0 : 1;
    MenuShowValue(key, TXT[clock_edit.date_format ? PROMPT_DAY_FIRST_LABEL : PROMPT_MONTH_FIRST_LABEL]);
}

void HoursOption(int action, int key, const MenuItem*) {
    // The hour stays 0 to 23 in both formats; stepping from 11 to 12 is what turns AM into PM.
    clock_edit.time.hour = Wrap(clock_edit.time.hour, action, 0, 23);
    MenuShowValue(key, ClockHourText(clock_edit.time.hour, clock_edit.time_format).c_str());
}

void MinutesOption(int action, int key, const MenuItem*) {
    // Wrapping from 59 to 0 does not carry into the hour.
    clock_edit.time.minute = Wrap(clock_edit.time.minute, action, 0, 59);
    ShowNumber(key, clock_edit.time.minute);
}

void SecondsOption(int action, int key, const MenuItem*) {
    clock_edit.time.second = Wrap(clock_edit.time.second, action, 0, 59);
    ShowNumber(key, clock_edit.time.second);
}

void TimeFormatOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        clock_edit.time_format = clock_edit.time_format ? 0 : 1;
        MenuRedrawOption(HoursOption);
    }
    MenuShowValue(key, TXT[clock_edit.time_format ? PROMPT_12_HOUR : PROMPT_24_HOUR]);
}

void ClockCancelOption(int action, int key, const MenuItem* item) {
    // MenuDrawAll also calls option functions, with MENU_DRAW; without this test, drawing the menu
    // would cancel it.
    if (action != MENU_INCREASE) return;
    MenuCancel(action, key, item);
    frame::status = frame::SettingsWorkCopy;
}

void ClockOkOption(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    IntSettingSet(frame::status.TimeFormat, clock_edit.time_format);
    IntSettingSet(frame::status.DateFormat, clock_edit.date_format);
    plat::LocalTime& t = clock_edit.time;
    // The record still holds the weekday read on opening, so it is worked out again for the edited
    // date. Years before 2000 are skipped because DayOfWeek reports them.
    if (t.year >= 2000) t.weekday = DayOfWeek(t.day, t.month, t.year);
    // In test mode the formats are still stored and the menu still ends, but the system clock is
    // left alone.
    if (!TestModeOn()) {
        plat::set_local_time(t);
        plat::trace("clock", "set %04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    MenuOk(action, key, item);
}

// A two-cell item has its arrows two columns apart with the value box between them, so it takes
// three columns and the second group starts at column 3.
const MenuItem kClockItems[] = {
    {YearOption, PROMPT_YEAR, 2, KeyAt(0, 0), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {MonthOption, PROMPT_MONTH, 2, KeyAt(1, 0), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {DateOption, PROMPT_DATE, 2, KeyAt(2, 0), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {DateFormatOption, PROMPT_DATE_FORMAT, 2, KeyAt(3, 0), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {HoursOption, PROMPT_HOURS, 2, KeyAt(0, 3), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {MinutesOption, PROMPT_MINUTES, 2, KeyAt(1, 3), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {SecondsOption, PROMPT_SECONDS, 2, KeyAt(2, 3), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {TimeFormatOption, PROMPT_TIME_FORMAT, 2, KeyAt(3, 3), SM_MENU_KEY, PROMPT_ARROW_DOWN, PROMPT_ARROW_UP},
    {ClockCancelOption, -1, 1, KeyAt(4, 7), SM_MENU_KEY, PROMPT_CANCEL},
    {ClockOkOption, -1, 1, KeyAt(4, 8), SM_MENU_KEY, PROMPT_OK},
};
const MenuTab kClockMenu = {0, kClockItems};

}  // namespace

void ClockMenu() {
    // The record must be filled before MenuRun, because drawing the items already reads it.
    clock_edit.time = plat::local_time();
    clock_edit.time_format = frame::status.TimeFormat;
    clock_edit.date_format = frame::status.DateFormat;
    MenuRun(&kClockMenu, MenuCount(kClockItems), PROMPT_CLOCK_MENU, 1, 1, 0);
    // The idle work redraws the clock in the status strip.
    IdleWork(0);
}

TOLVERN_MENU_AUDIT(kClockMenu, "", ClockMenu);

}  // namespace ui
