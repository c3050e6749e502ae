// Reminders: ss2k arithmetic, moving repeating reminders on, the examination, the wake alarm and
// the file's reader and writer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "apps/reminders.h"

namespace {

using apps::ReminderRecord;

// Checks reminder code against fixed dates, with "now" passed in as an argument so that results
// don't depend on the real clock. At builds a calendar time, Rec puts one into a record with its
// repeat type, interval and state, and S turns one into seconds since 2000, the unit in which
// times are compared. Records then go one at a time through ReminderAdvance, or in a ReminderList
// through examining, alarm arming, parsing and formatting. The tables use bare numbers: types 0 to
// 5 are once, hourly, daily, weekly, monthly and yearly; state 0 is pending and 2 is done.
plat::LocalTime At(int y, int mo, int d, int h, int mi, int s = 0) {
    plat::LocalTime t{};
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

// The time goes in through ReminderSetDateTime, the other values through Set. Interval counts
// steps of the type, so type 1 with interval 4 is every four hours.
ReminderRecord Rec(int id, const plat::LocalTime& t, int type, int interval, int state) {
    ReminderRecord r;
    r.Set(apps::RP_ID, id);
    apps::ReminderSetDateTime(r, t);
    r.Set(apps::RP_REPEAT_TYPE, type);
    r.Set(apps::RP_REPEAT_INTERVAL, interval);
    r.Set(apps::RP_STATE, state);
    return r;
}

// Seconds fit a signed 32-bit value over the tested span: 1 January 2065 is 23742 days on, or
// 2051308800, below the limit of 2147483647.
int32_t S(int y, int mo, int d, int h, int mi, int s = 0) { return apps::ReminderTimeFromDate(At(y, mo, d, h, mi, s)); }

// The calendar of the standard library is the reference: every day from 2000 to 2064, both ways.
TEST(ReminderTime, AgreesWithTheCivilCalendarFrom2000To2064) {
    using namespace std::chrono;
    const sys_days epoch = year{2000} / January / 1;
    for (sys_days d = epoch; d < sys_days{year{2065} / January / 1}; d += days{1}) {
        const year_month_day ymd{d};
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), dd = int(unsigned(ymd.day()));
        // Worked out in 64 bits from the day count, independent of the code under test. The time
        // of day adds 47225 seconds, so 1 January 2000 gives 47225 and 2 January 133625.
        const int64_t want = (d - epoch).count() * 86400LL + 13 * 3600 + 7 * 60 + 5;
        ASSERT_EQ(S(y, m, dd, 13, 7, 5), want) << y << "-" << m << "-" << dd;
        // The way back starts from the expected value, not from S, so each direction is tested on
        // its own.
        const plat::LocalTime back = apps::ReminderDateFromTime(static_cast<int32_t>(want));
        // Folds the date into one number, 29 February 2024 becoming 20240229, so a single
        // comparison covers year, month and day.
        ASSERT_EQ(back.year * 10000 + back.month * 100 + back.day, y * 10000 + m * 100 + dd);
        ASSERT_EQ(back.hour * 3600 + back.minute * 60 + back.second, 13 * 3600 + 7 * 60 + 5);
        // At leaves weekday at 0, so the value compared here has to come from
        // ReminderDateFromTime. Both sides count from Sunday as 0.
        ASSERT_EQ(back.weekday, int(weekday{d}.c_encoding()));
    }
    EXPECT_EQ(S(1999, 12, 31, 23, 59), 0);   // before 2000 counts as 2000
}

// Each case advances a done record once. The cases place the daily 08:00 move around 02:00, six
// hours before the next occurrence, and the four-hourly one just after 11:00, three hours before
// 14:00. Month ends are clamped: 31 January plus a month is 29 February in 2024 and 28 February in
// 2023. One call makes at most one step: eight days behind, the daily record goes from 1 to 2
// March and stays done, because that time has passed too.
TEST(ReminderAdvance, StepsAndGraces) {
    struct Case {
        const char* what;
        plat::LocalTime at;
        int type, interval;
        int32_t now;
        int moved;
        plat::LocalTime to;
        int state;
    } cases[] = {
        {"daily 08:00 stays done before 02:00 next day", At(2024, 3, 1, 8, 0), 2, 1, S(2024, 3, 2, 1, 59), 0,
         At(2024, 3, 1, 8, 0), 2},
        {"daily 08:00 moves at 02:01 next day", At(2024, 3, 1, 8, 0), 2, 1, S(2024, 3, 2, 2, 1), 1,
         At(2024, 3, 2, 8, 0), 0},
        {"daily 01:00 moves before its next time", At(2024, 3, 1, 1, 0), 2, 1, S(2024, 3, 2, 0, 1), 1,
         At(2024, 3, 2, 1, 0), 0},
        {"daily 00:00 moves before its next time", At(2024, 3, 1, 0, 0), 2, 1, S(2024, 3, 1, 23, 30), 1,
         At(2024, 3, 2, 0, 0), 0},
        {"monthly 31 Jan to 29 Feb in a leap year", At(2024, 1, 31, 9, 0), 4, 1, S(2024, 2, 3, 0, 0), 1,
         At(2024, 2, 29, 9, 0), 0},
        {"monthly 31 Jan to 28 Feb", At(2023, 1, 31, 9, 0), 4, 1, S(2023, 2, 3, 0, 0), 1, At(2023, 2, 28, 9, 0), 0},
        {"monthly 15 Dec every 3 to 15 Mar", At(2023, 12, 15, 9, 0), 4, 3, S(2023, 12, 20, 0, 0), 1,
         At(2024, 3, 15, 9, 0), 0},
        {"yearly 29 Feb 2012 to 28 Feb 2013", At(2012, 2, 29, 9, 0), 5, 1, S(2012, 3, 5, 0, 0), 1,
         At(2013, 2, 28, 9, 0), 0},
        {"hourly every 4 stays until 11:00", At(2024, 3, 1, 10, 0), 1, 4, S(2024, 3, 1, 11, 0), 0,
         At(2024, 3, 1, 10, 0), 2},
        {"hourly every 4 moves after 11:00", At(2024, 3, 1, 10, 0), 1, 4, S(2024, 3, 1, 11, 0, 1), 1,
         At(2024, 3, 1, 14, 0), 0},
        {"several steps behind: one step, still done", At(2024, 3, 1, 8, 0), 2, 1, S(2024, 3, 9, 12, 0), 1,
         At(2024, 3, 2, 8, 0), 2},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, because ReminderAdvance changes it in place.
        ReminderRecord r = Rec(1, c.at, c.type, c.interval, apps::REMINDER_DONE);
        const int32_t got = apps::ReminderAdvance(r, c.now);
        // Only a return of exactly 1 counts as moved; other values are treated alike.
        EXPECT_EQ(got == 1, c.moved == 1) << c.what;
        EXPECT_EQ(apps::ReminderTime(r), apps::ReminderTimeFromDate(c.to)) << c.what;
        EXPECT_EQ(r.Get(apps::RP_STATE), c.state) << c.what;
    }
}

// One list is carried through the whole test, so the order of the steps matters: each examination
// works on the states left by the one before.
TEST(ReminderExamine, DueSnoozeDeleteAndAlarm) {
    apps::ReminderList list;
    apps::RemindersAdd(list, Rec(1, At(2024, 3, 1, 10, 0), 0, 1, 0));
    apps::RemindersAdd(list, Rec(2, At(2024, 3, 1, 10, 1), 0, 1, 0));
    static int shown;
    shown = 0;
    // Plays the part of the reminder screen: the examination hands over the due record, and the
    // callback must change its state, or it would still be pending at the next look.
    auto snooze = [](ReminderRecord& r) {
        ++shown;
        r.Set(apps::RP_STATE, apps::REMINDER_SNOOZED);
        r.Set(apps::RP_NEXT_ALARM_TIME, S(2024, 3, 1, 10, 10, 30));
    };
    EXPECT_EQ(apps::RemindersExamine(list, S(2024, 3, 1, 9, 59, 59), snooze), 0);
    // Due at the exact second, not one second earlier.
    EXPECT_EQ(apps::RemindersExamine(list, S(2024, 3, 1, 10, 0, 0), snooze), 1);   // 10:01 not yet
    // Nothing is due: the first record now waits for 10:10:30 and the second for 10:01:00, one
    // second away.
    EXPECT_EQ(apps::RemindersExamine(list, S(2024, 3, 1, 10, 0, 59), snooze), 0);
    // The snoozed one is due again at 10:10:30 (the other one is done meanwhile).
    list.item[1]->Set(apps::RP_STATE, apps::REMINDER_DONE);
    EXPECT_EQ(apps::RemindersDueAt(list, S(2024, 3, 1, 10, 10, 29)), 0);
    EXPECT_EQ(apps::RemindersDueAt(list, S(2024, 3, 1, 10, 10, 30)), 1);
    // The alarm: 5 s ahead arms 12 s; 100 s ahead arms 92 s; none ahead is off.
    EXPECT_EQ(apps::RemindersAlarmSeconds(list, S(2024, 3, 1, 10, 10, 25)), 12);
    // The snooze time 10:10:30 is 100 seconds ahead, and the alarm is set 8 seconds early.
    EXPECT_EQ(apps::RemindersAlarmSeconds(list, S(2024, 3, 1, 10, 8, 50)), 92);
    EXPECT_EQ(apps::RemindersAlarmSeconds(list, S(2024, 3, 1, 11, 0)), 0);
    // Dismissed one-time reminders eight days old: one deleted per examination, none while the
    // screen is open.
    for (int i = 0; i < list.m_iReminders; ++i) list.item[i]->Set(apps::RP_STATE, apps::REMINDER_DONE);
    const int32_t later = S(2024, 3, 9, 11, 0);
    // With the screen open, the count must stay at 2 even though both records are old enough to
    // go.
    list.screen_open = 1;
    apps::RemindersExamine(list, later, nullptr);
    EXPECT_EQ(list.m_iReminders, 2);
    list.screen_open = 0;
    apps::RemindersExamine(list, later, nullptr);
    EXPECT_EQ(list.m_iReminders, 1);
    apps::RemindersExamine(list, later, nullptr);
    EXPECT_EQ(list.m_iReminders, 0);
}

// The body brings its own line ends; an empty body gives a section with a header and no keys.
std::string Section(int n, const std::string& body) { return "[Reminder " + std::to_string(n) + "]\r\n" + body; }

// The numbers expected are those of the first record. Keys that are absent take defaults: hour 1,
// year 2000, sound 0, interval 1. Reading stops at the first gap in the numbering, so sections 1,
// 2 and 4 give two records. Values out of range go to the nearest bound: hour 30 becomes 23, year
// 1999 becomes 2000, sound 77 becomes 9 and interval 0 becomes 1.
TEST(ReminderFile, ReaderCases) {
    struct Case {
        const char* what;
        std::string file;
        int count;
        int hour, year, sound, interval;
    } cases[] = {
        {"sections 1, 2 and 4", Section(1, "Hour=7\r\n") + Section(2, "Hour=8\r\n") + Section(4, "Hour=9\r\n"), 2, 7,
         2000, 0, 1},
        {"keys in another order, Sound missing", Section(1, "Year=2030\r\nSound=\r\nHour=0\r\n"), 1, 0, 2030, 0, 1},
        {"out of range clamped", Section(1, "Hour=30\r\nYear=1999\r\nSound=77\r\nRepeatInterval=0\r\n"), 1, 23, 2000,
         9, 1},
        {"missing RepeatInterval is one step", Section(1, "RepeatType=2\r\n"), 1, 1, 2000, 0, 1},
        {"an endless line", Section(1, "Text=" + std::string(100000, 'x') + "\r\nHour=5\r\n"), 1, 5, 2000, 0, 1},
        {"no sections", "garbage\r\n", 0, 0, 0, 0, 0},
        {"a key of the next section is not taken", Section(1, "") + Section(2, "Hour=9\r\n"), 2, 1, 2000, 0, 1},
    };
    for (const Case& c : cases) {
        apps::ReminderList list;
        apps::RemindersParse(list, c.file);
        // Must be an ASSERT, since item[0] is used below.
        ASSERT_EQ(list.m_iReminders, c.count) << c.what;
        if (!c.count) continue;
        const ReminderRecord& r = *list.item[0];
        EXPECT_EQ(r.Get(apps::RP_HOUR), c.hour) << c.what;
        EXPECT_EQ(r.Get(apps::RP_YEAR), c.year) << c.what;
        EXPECT_EQ(r.Get(apps::RP_SOUND), c.sound) << c.what;
        EXPECT_EQ(r.Get(apps::RP_REPEAT_INTERVAL), c.interval) << c.what;
        // Loading isn't an edit: the record stays unchanged even where the reader had to clamp a
        // value.
        EXPECT_EQ(r.changed, 0) << c.what;
    }
}

// A day past the end of its month is within the Day key's bounds: the record keeps it as
// written, its time runs on into the next month, and moving it on never sets it back to the
// month's last day.
TEST(ReminderFile, ADayPastTheMonthsEndIsKeptAsWritten) {
    // February 2024 has 29 days, so day 30 is 1 March; February 2023 has 28, so day 31 is 3 March.
    // The repeating cases step from that run-on date; the one-time case has no step to take and
    // stays done.
    struct Case {
        const char* what;
        std::string keys;
        plat::LocalTime time;   // the record's time as read
        int32_t now;
        plat::LocalTime moved;   // its time after one examination
        int state;
    } cases[] = {
        {"30 February, hourly every 4", "Month=2\r\nDay=30\r\nYear=2024\r\nHour=10\r\nRepeatType=1\r\nRepeatInterval=4\r\n",
         At(2024, 3, 1, 10, 0), S(2024, 3, 1, 12, 0), At(2024, 3, 1, 14, 0), apps::REMINDER_PENDING},
        {"31 April, daily", "Month=4\r\nDay=31\r\nYear=2023\r\nHour=8\r\nRepeatType=2\r\n", At(2023, 5, 1, 8, 0),
         S(2023, 5, 2, 3, 0), At(2023, 5, 2, 8, 0), apps::REMINDER_PENDING},
        {"31 February, once", "Month=2\r\nDay=31\r\nYear=2023\r\nHour=9\r\n", At(2023, 3, 3, 9, 0),
         S(2023, 3, 3, 8, 0), At(2023, 3, 3, 9, 0), apps::REMINDER_DONE},
    };
    for (const Case& c : cases) {
        // State=2 makes the record one that can be moved on. The Text key after the odd date, and
        // the second section, show that reading carries on normally past it.
        const std::string file = Section(1, "Id=7\r\n" + c.keys + "State=2\r\nText=late\r\n") +
                                 Section(2, "Id=8\r\nMonth=2\r\nDay=28\r\nYear=2024\r\nText=next\r\n");
        apps::ReminderList list;
        apps::RemindersParse(list, file);
        ASSERT_EQ(list.m_iReminders, 2) << c.what;
        EXPECT_EQ(list.item[1]->text, "next") << c.what;
        const ReminderRecord& r = *list.item[0];
        EXPECT_EQ(r.text, "late") << c.what;
        // Searches the written file for the keys ahead of "Year=", such as Month=2 and Day=30 on
        // adjoining lines. The second section's Day=28 can't match by accident.
        EXPECT_EQ(apps::RemindersFormat(list).find(c.keys.substr(0, c.keys.find("Year="))) != std::string::npos, true)
            << c.what << ": " << apps::RemindersFormat(list);
        EXPECT_EQ(apps::ReminderTime(r), apps::ReminderTimeFromDate(c.time)) << c.what;
        // Advances a copy, so the list's record keeps the date as read.
        ReminderRecord moved = r;
        apps::ReminderAdvance(moved, c.now);
        EXPECT_EQ(apps::ReminderTime(moved), apps::ReminderTimeFromDate(c.moved)) << c.what;
        EXPECT_EQ(moved.Get(apps::RP_STATE), c.state) << c.what;
    }
}

TEST(ReminderFile, LimitsAndRoundTrip) {
    std::string file;
    // One section more than the reader accepts, with ids and texts numbered so that the last one
    // kept can be recognised.
    for (int n = 1; n <= 101; ++n) file += Section(n, "Id=" + std::to_string(n) + "\r\nText=t" + std::to_string(n) + "\r\n");
    apps::ReminderList list;
    apps::RemindersParse(list, file);
    EXPECT_EQ(list.m_iReminders, 100);
    apps::ReminderList again;
    apps::RemindersParse(again, apps::RemindersFormat(list));
    ASSERT_EQ(again.m_iReminders, 100);
    EXPECT_EQ(again.item[99]->text, "t100");
    // Comparing the two formatted texts covers whatever the writer puts out, for all 100 records.
    EXPECT_EQ(apps::RemindersFormat(again), apps::RemindersFormat(list));
    // Adding to 99 records fails; new ids never collide.
    apps::RemindersDelete(list, 1);
    EXPECT_EQ(list.m_iReminders, 99);
    EXPECT_EQ(list.list_changed, 1);
    // Adding has a lower limit than reading: a file may bring in 100 records, yet a list of 99
    // takes no more.
    EXPECT_EQ(apps::RemindersAdd(list, ReminderRecord()), 0);
    // A negative index means that the id isn't in the list.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(apps::RemindersFindIndex(list, apps::NewReminderId(list)), 0);
    // A title with a line break stays one line in the file; a title over 100 characters is refused.
    ReminderRecord r;
    EXPECT_FALSE(r.SetText(std::string(101, 'a')));
    // Written out raw, this title would put an "Hour=3" line into the section; the hour read back
    // must still be 1.
    r.SetText("a\r\nHour=3");
    apps::ReminderList one;
    apps::RemindersAdd(one, r);
    apps::ReminderList read;
    apps::RemindersParse(read, apps::RemindersFormat(one));
    ASSERT_EQ(read.m_iReminders, 1);
    EXPECT_EQ(read.item[0]->Get(apps::RP_HOUR), 1);
}

}  // namespace

namespace {

// A dismissed repeating reminder still holds the time it was dismissed at; a device suspended
// before an examination moved it on must still wake for its next occurrence, or it sleeps through
// every later one.
TEST(ReminderAlarm, DismissedRepeatingRemindersWakeForTheirNextOccurrence) {
    // Seconds armed are the next occurrence minus now minus 8, with 12 as the least. Daily at
    // 08:00 seen from 20:00 is 43200 - 8 = 43192. Every 3 days from 1 March passes 4 March and
    // lands on 7 March, two days after now. The hourly case is 5 seconds ahead and gets 12. The
    // yearly case would need 2065, past the last year held, so the alarm is off.
    struct Case {
        const char* what;
        ReminderRecord r;
        int32_t now;
        int32_t want;   // seconds armed, 0 off
    } cases[] = {
        {"daily 08:00 dismissed, suspended at 20:00", Rec(1, At(2024, 3, 1, 8, 0), 2, 1, 2), S(2024, 3, 1, 20, 0),
         12 * 3600 - 8},
        {"every 3 days, four days behind", Rec(2, At(2024, 3, 1, 8, 0), 2, 3, 2), S(2024, 3, 5, 8, 0), 2 * 86400 - 8},
        {"hourly at :30, at :29:55 of a later hour", Rec(3, At(2024, 3, 1, 8, 30), 1, 1, 2), S(2024, 3, 1, 11, 29, 55),
         12},
        {"monthly on 31 January, in February", Rec(4, At(2024, 1, 31, 9, 0), 4, 1, 2), S(2024, 2, 10, 9, 0),
         19 * 86400 - 8},
        {"weekly still ahead as stored", Rec(5, At(2024, 3, 8, 9, 0), 3, 1, 2), S(2024, 3, 1, 9, 0), 7 * 86400 - 8},
        {"one-time dismissed: no alarm", Rec(6, At(2024, 3, 1, 8, 0), 0, 1, 2), S(2024, 3, 1, 20, 0), 0},
        {"yearly with no later year to hold", Rec(7, At(2064, 6, 1, 8, 0), 5, 1, 2), S(2064, 7, 1, 8, 0), 0},
    };
    for (const Case& c : cases) {
        apps::ReminderList list;
        apps::RemindersAdd(list, c.r);
        // Sets the state again after the add, so the case runs with its own state whatever the add
        // stored.
        list.item[0]->Set(apps::RP_STATE, c.r.Get(apps::RP_STATE));
        EXPECT_EQ(apps::RemindersAlarmSeconds(list, c.now), c.want) << c.what;
        // Arming looks ahead on a copy: the record itself is not moved.
        EXPECT_EQ(apps::ReminderTime(*list.item[0]), apps::ReminderTime(c.r)) << c.what;
    }
}

}  // namespace
