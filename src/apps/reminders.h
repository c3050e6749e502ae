// Reminders: dated texts that the device shows and sounds at their time, once or repeating.
//
// The list (`Reminders`) holds up to 100 records and is kept in "\Storage Card\Voc\Reminders.ini"
// (one "[Reminder N]" section per record, "Name=value" lines). Times are counted as `ss2k`:
// seconds since 2000-01-01 00:00:00 local time. The logic thread's input wait and the soft key
// pad call RemindersFire in every round; the suspend routine arms the wake alarm with
// RemindersArmAlarm and, while the device is off on its charger, polls RemindersDue. Both look
// at the list at most once a second (the check gate).
//
// Threads: everything but RemindersArmAlarm and RemindersDue runs on the logic thread; those
// two run on the thread that suspends the device while the logic thread does not touch the list.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace apps {

// ---------------------------------------------------------------- records

// The 12 numeric properties of a reminder, in the order in which they are written; the text
// (`Text`, at most 100 characters) follows them.
enum ReminderProp : int {
    RP_ID = 0, RP_MONTH, RP_DAY, RP_YEAR, RP_DAY_OF_WEEK, RP_HOUR, RP_MINUTE, RP_REPEAT_TYPE,
    RP_REPEAT_INTERVAL, RP_SOUND, RP_STATE, RP_NEXT_ALARM_TIME, RP_NUMBERS
};
inline constexpr int REMINDER_TEXT_MAX = 100;
inline constexpr int REMINDERS_MAX = 100;

enum ReminderRepeat : int { REPEAT_ONCE = 0, REPEAT_HOURLY, REPEAT_DAILY, REPEAT_WEEKLY, REPEAT_MONTHLY, REPEAT_YEARLY };
enum ReminderState : int { REMINDER_PENDING = 0, REMINDER_SNOOZED = 1, REMINDER_DONE = 2 };

// A property's name in the file, bounds and default.
struct ReminderPropDesc {
    const char* name;
    int32_t lower, upper, fallback;
};
extern const ReminderPropDesc kReminderProps[RP_NUMBERS];

struct ReminderRecord {
    uint8_t changed = 0;
    int32_t value[RP_NUMBERS] = {};
    std::string text;

    ReminderRecord();   // every property at its default
    int32_t Get(int prop) const { return value[prop]; }
    // Stores a number clamped to the property's bounds.
    void Set(int prop, int64_t v);
    // Stores the title; false (the old one kept) when longer than 100 characters.
    bool SetText(const std::string& t);
};

// Date and time of the record from a local time (Month, Day, Year, DayOfWeek, Hour, Minute),
// marked changed.
void ReminderSetDateTime(ReminderRecord& r, const plat::LocalTime& t);
// Year, Month, Day, Hour, Minute compared with those of t (seconds are not compared).
bool ReminderIsLater(const ReminderRecord& r, const plat::LocalTime& t);
bool ReminderIsEarlier(const ReminderRecord& r, const plat::LocalTime& t);
// -1, 0 or 1 by the minute of the records' times.
int ReminderCompare(const ReminderRecord& a, const ReminderRecord& b);

// ---------------------------------------------------------------- the list and its file

struct ReminderList {
    ReminderRecord* item[REMINDERS_MAX] = {};
    int32_t m_iReminders = 0;
    uint8_t list_changed = 0;
    uint8_t screen_open = 0;
    ~ReminderList();
};
extern ReminderList Reminders;

inline constexpr const char* REMINDERS_FILE = "\\Storage Card\\Voc\\Reminders.ini";

// Parses a file's bytes into the list (cleared first): sections 1, 2, ... until one is missing,
// at most 100.
void RemindersParse(ReminderList& list, const std::string& bytes);
// The file's bytes for the list, sections in list order.
std::string RemindersFormat(const ReminderList& list);
// Reads the file into the list (empty when it cannot be read).
void RemindersLoad(ReminderList& list);
// Writes the file when something changed (or force is set), through a temporary file renamed
// into place. 1 when written or nothing was to be written; 0 when the file could not be written
// (the list stays marked changed).
int RemindersSave(ReminderList& list, int force);
// 1 when appended; 0 at 99 records or more.
int RemindersAdd(ReminderList& list, const ReminderRecord& source);
int RemindersFindIndex(const ReminderList& list, int id);
ReminderRecord* RemindersGet(ReminderList& list, int id);
void RemindersDelete(ReminderList& list, int id);
void RemindersClear(ReminderList& list);
// An id in 0 to 65534 that no record has.
int NewReminderId(const ReminderList& list);

// Start-up: loads the program's list; the save of all data writes it without forcing.
void RemindersInit();
void RemindersSave();
// The MTI import wrote a new file: read it.
void RemindersLoad();

// ---------------------------------------------------------------- scheduling

// Seconds since 2000-01-01 00:00:00 of a local time (a time before 2000 counts as 2000), and back.
int32_t ReminderTimeFromDate(const plat::LocalTime& t);
plat::LocalTime ReminderDateFromTime(int32_t ss2k);
int32_t ReminderTimeNow();
int DaysInMonth(int month, int year);
// The record's time (seconds 0) and its due time (NextAlarmTime while snoozed).
int32_t ReminderTime(const ReminderRecord& r);
int32_t ReminderDueTime(const ReminderRecord& r);
void ReminderSetTime(ReminderRecord& r, int32_t ss2k);
// Moves a repeating, done reminder on by one step once its grace has passed (now given):
// 1 when it moved, else the time before which it stays.
int32_t ReminderAdvance(ReminderRecord& r, int32_t now);

// What one examination of the list does at a time; the alert is a callback so that tools and
// tests can examine without a screen. Returns the number of reminders shown.
using ReminderAlertFn = void (*)(ReminderRecord& r);
int RemindersExamine(ReminderList& list, int32_t now, ReminderAlertFn alert);
// 1 when a reminder in state 0 or 1 is due at or before now.
int RemindersDueAt(const ReminderList& list, int32_t now);
// The wake alarm for now: seconds ahead, or 0 for off. A dismissed repeating reminder counts
// with its next occurrence after now.
int32_t RemindersAlarmSeconds(const ReminderList& list, int32_t now);

// The check gate: 1 at most about once a second (tick count given).
int ReminderCheckGate(uint32_t tick);
// The input wait's call: examines the list (gated, never nested) and shows due reminders.
void RemindersFire();
// The old name of the input wait's call.
inline void RemindersCheck() { RemindersFire(); }
// The power watcher's poll while the device is off (gated).
int RemindersDue();
// Arms (or switches off) the wake alarm before the device suspends.
void RemindersArmAlarm();
// Shows and sounds one reminder until Snooze or Dismiss.
void ReminderAlert(ReminderRecord& r);

// The reminders screen (REMINDERS-MENU).
void RemindersScreen();

// ---------------------------------------------------------------- the edit screens

// The edit screen on a copy of the record: 1 when left with OK (the record then holds the
// changes, is marked changed and pending again when its time lies ahead).
int ReminderEdit(ReminderRecord& r);
int ReminderEditById(ReminderList& list, int id);
// The sub-screens: 1 when left with OK (the date picker: when a day was chosen), the values
// then stored in the record. Without the editing flag they start from 0:00, Once with a count
// of 1 and the sound "Alarm".
int ReminderPickDate(ReminderRecord& r);
int ReminderPickTime(ReminderRecord& r, int editing);
int ReminderPickRepeat(ReminderRecord& r, int editing);
int ReminderPickSound(ReminderRecord& r, int editing);
// "New Reminder": asks the title, date, time, repeat and sound; 1 with the new record's id in
// *id when it was added.
int ReminderAddNew(ReminderList& list, int* id);

// The time pad's entry: digits and at most one ":" (at most 5 characters).
struct TimePadEntry {
    char text[6] = {};
};
// A key of the pad: a digit, ':' or '\b' (Del). false (the error buzz) when refused.
bool TimePadKey(TimePadEntry& e, char key);
// Reads the entry as a time of day: true with hour 0 to 23 and minute 0 to 59; false when
// it is not one. twelve: the 12-hour format (hour 1 to 12, pm adds 12).
bool TimePadRead(const char* entry, bool twelve, bool pm, int* hour, int* minute);

// The date picker's months: January 2010 to December 2064 (the last year a record holds).
inline constexpr int CALENDAR_FIRST_YEAR = 2010;
inline constexpr int CALENDAR_LAST_YEAR = 2064;
// One month back (step -1) or on (+1), held within the picker's months.
void CalendarStep(int& month, int& year, int step);
// 0 Sunday to 6 Saturday.
int CalendarWeekday(int year, int month, int day);
// The key place (row << 4 | column) of a day in the month's picker of a layout (1, 7 or 5).
int CalendarDayPlace(int layout, int year, int month, int day);

// The largest repeat count of a repeat type (Once 0, Yearly 1).
int RepeatLimit(int type);
// The count stored for a type: the chosen count held to the type's limit (at least 1).
int RepeatStoredCount(int type, int count);
// The repeat text of a type and count: "Daily", "Every 3 Days", ...
std::string RepeatText(int type, int count);

}  // namespace apps
