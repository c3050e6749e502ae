// Reminder records, the one program-wide list and its file "\Storage Card\Voc\Reminders.ini".
#include "reminders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/random.h"
#include "platform/trace.h"

namespace apps {

// One table: the file's key names in the order they are written, with bounds and defaults. A
// missing RepeatInterval means one step (a count of 0 would never move a reminder on).
const ReminderPropDesc kReminderProps[RP_NUMBERS] = {
    //  name             lower   upper        default
    {"Id",              0,      65535,       0},
    {"Month",           1,      12,          1},
    {"Day",             1,      31,          1},
    {"Year",            2000,   2064,        2000},
    {"DayOfWeek",       1,      7,           1},
    {"Hour",            0,      23,          1},
    {"Minute",          0,      59,          0},
    {"RepeatType",      0,      5,           0},
    {"RepeatInterval",  1,      31,          1},
    {"Sound",           0,      9,           0},
    {"State",           0,      2,           0},
    {"NextAlarmTime",   0,      2147483647,  0},
};

// Its destructor frees the records at program exit and writes nothing, so changes not saved by
// then are lost.
ReminderList Reminders;

ReminderRecord::ReminderRecord() {
    // Month, Day, Year and the counts may not be 0, so the zeros from the member initialiser are
    // replaced by the table's defaults.
    for (int i = 0; i < RP_NUMBERS; ++i) value[i] = kReminderProps[i].fallback;
}

// Takes 64 bits so that the clamp comes before the narrowing: a huge number read from the file
// ends at the upper bound instead of wrapping. Day 40 is stored as 31; an unknown property number
// is ignored. Get makes no such index check.
void ReminderRecord::Set(int prop, int64_t v) {
    if (prop < 0 || prop >= RP_NUMBERS) return;
    const ReminderPropDesc& d = kReminderProps[prop];
    value[prop] = static_cast<int32_t>(std::clamp<int64_t>(v, d.lower, d.upper));
}

// The limit counts bytes, so a multi-byte character uses up more than one of the 100.
bool ReminderRecord::SetText(const std::string& t) {
    if (t.size() > static_cast<size_t>(REMINDER_TEXT_MAX)) return false;
    text = t;
    return true;
}

// Each field is clamped by itself: a time in 1999 keeps its month and day but gets the year 2000.
// Repetition, State and NextAlarmTime stay as they were.
void ReminderSetDateTime(ReminderRecord& r, const plat::LocalTime& t) {
    r.Set(RP_MONTH, t.month);
    r.Set(RP_DAY, t.day);
    r.Set(RP_YEAR, t.year);
    r.Set(RP_DAY_OF_WEEK, t.weekday);
    r.Set(RP_HOUR, t.hour);
    r.Set(RP_MINUTE, t.minute);
    r.changed = 1;
}

namespace {

// A mixed-radix number whose factors exceed the largest month (12), day (31), hour (23) and minute
// (59), so keys sort as the times do. They serve for ordering only, not for distances: 31 January
// 23:59 and 1 February 0:00 of one year differ by 1441, not by 1.
int64_t reminder_minute_key(int y, int mo, int d, int h, int mi) {
    return ((((static_cast<int64_t>(y) * 13 + mo) * 32 + d) * 24 + h) * 60) + mi;
}

int64_t record_minute_key(const ReminderRecord& r) {
    return reminder_minute_key(r.Get(RP_YEAR), r.Get(RP_MONTH), r.Get(RP_DAY), r.Get(RP_HOUR), r.Get(RP_MINUTE));
}

int64_t time_minute_key(const plat::LocalTime& t) {
    return reminder_minute_key(t.year, t.month, t.day, t.hour, t.minute);
}

// The next line of the text from pos: at most max characters are kept (the rest of an endless
// line is skipped); pos moves past the line end. False at the end of the text.
bool reminder_next_line(const std::string& text, size_t& pos, size_t max, std::string& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    // A last line without a line feed still counts as a line; pos then lands beyond the text and
    // the next call returns false.
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    // Only the kept part is cut to max. pos is set from the real line end, so the rest of a long
    // line is never read as a line of its own.
    line.assign(text, pos, std::min(stop - pos, max));
    pos = end + 1;
    return true;
}

// Reads section n into r (every property at its default first). False when the section is
// missing.
bool reminder_read_section(const std::string& text, int n, ReminderRecord& r) {
    char head[32];
    snprintf(head, sizeof head, "[Reminder %d]", n);
    size_t pos = 0, body = std::string::npos;
    std::string line;
    // The whole line must equal the heading, so looking for section 1 does not stop at "[Reminder
    // 10]". With duplicate headings the first one counts.
    while (reminder_next_line(text, pos, 149, line))
        if (line == head) {
            body = pos;
            break;
        }
    if (body == std::string::npos) return false;
    // Reset only once the section is found: a missing section leaves r untouched, and a found one
    // takes over nothing from the section read into r before it.
    r = ReminderRecord();
    // Each search starts again at the section's first line, so the order of the lines in the file
    // does not matter and the first of two equal names wins. It ends at the next line that begins
    // with "[", which keeps values of a later section out.
    auto find_value = [&](const char* name, size_t max, std::string& out) {
        const size_t len = strlen(name);
        size_t p = body;
        std::string l;
        while (reminder_next_line(text, p, max, l)) {
            if (!l.empty() && l[0] == '[') return false;
            // The "=" must follow the name directly; otherwise "Day" would also match the line
            // "DayOfWeek=3". The size test comes first so that l[len] exists.
            if (l.size() > len && l.compare(0, len, name) == 0 && l[len] == '=') {
                out = l.substr(len + 1);
                return true;
            }
        }
        return false;
    };
    std::string v;
    // Text that is no number reads as 0 and is then clamped, so "RepeatInterval=x" gives 1. A
    // property without a line keeps its default.
    for (int i = 0; i < RP_NUMBERS; ++i)
        if (find_value(kReminderProps[i].name, 99, v)) r.Set(i, strtoll(v.c_str(), nullptr, 10));
    if (find_value("Text", 399, v)) r.SetText(v);
    r.changed = 0;
    return true;
}

}  // namespace

// Two times within the same minute are neither later nor earlier.
bool ReminderIsLater(const ReminderRecord& r, const plat::LocalTime& t) { return record_minute_key(r) > time_minute_key(t); }

bool ReminderIsEarlier(const ReminderRecord& r, const plat::LocalTime& t) {
    return record_minute_key(r) < time_minute_key(t);
}

int ReminderCompare(const ReminderRecord& a, const ReminderRecord& b) {
    const int64_t ka = record_minute_key(a), kb = record_minute_key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

ReminderList::~ReminderList() { RemindersClear(*this); }

// The list owns its records. Slots from m_iReminders on are kept null, so clearing twice does no
// harm, but pointers obtained from RemindersGet are dead afterwards.
void RemindersClear(ReminderList& list) {
    for (int i = 0; i < list.m_iReminders; ++i) {
        delete list.item[i];
        list.item[i] = nullptr;
    }
    list.m_iReminders = 0;
}

void RemindersParse(ReminderList& list, const std::string& bytes) {
    RemindersClear(list);
    // The text ends at its first zero byte, as the file reader's buffer does.
    const std::string text(bytes.c_str());
    ReminderRecord r;
    // r is reused as a buffer; the list receives its own copy of it for every section.
    for (int n = 1; list.m_iReminders < REMINDERS_MAX && reminder_read_section(text, n, r); ++n)
        list.item[list.m_iReminders++] = new ReminderRecord(r);
}

std::string RemindersFormat(const ReminderList& list) {
    std::string out;
    char line[160];
    for (int i = 0; i < list.m_iReminders; ++i) {
        const ReminderRecord& r = *list.item[i];
        // Numbered by position, without gaps, because RemindersParse stops at the first missing
        // number. After a deletion the later sections therefore move up.
        snprintf(line, sizeof line, "[Reminder %d]\r\n", i + 1);
        out += line;
        for (int p = 0; p < RP_NUMBERS; ++p) {
            snprintf(line, sizeof line, "%s=%d\r\n", kReminderProps[p].name, r.Get(p));
            out += line;
        }
        // A title never carries a line break into the file: it would end the section's line.
        std::string title = r.text;
        for (char& c : title)
            if (c == '\r' || c == '\n' || c == 0) c = ' ';
        // Appended as a string, so the title is not bound by the size of the line buffer.
        out += "Text=" + title + "\r\n";
    }
    return out;
}

void RemindersLoad(ReminderList& list) {
    std::string bytes;
    if (!plat::read_file(REMINDERS_FILE, &bytes)) {
        RemindersClear(list);
        return;
    }
    RemindersParse(list, bytes);
}

int RemindersSave(ReminderList& list, int force) {
    bool changed = list.list_changed != 0;
    // A deleted record takes its own flag with it, which is why list_changed is looked at as well.
    for (int i = 0; i < list.m_iReminders; ++i) changed = changed || list.item[i]->changed;
    if (!changed && !force) return 1;
    if (!plat::write_file_atomic(REMINDERS_FILE, RemindersFormat(list))) {
        plat::trace("reminder", "save failed %s", plat::file_error_name(plat::file_last_error()));
        return 0;
    }
    // The flags are cleared only after a successful write, so a failed save is tried again by the
    // next unforced call.
    for (int i = 0; i < list.m_iReminders; ++i) list.item[i]->changed = 0;
    list.list_changed = 0;
    return 1;
}

int RemindersAdd(ReminderList& list, const ReminderRecord& source) {
    if (list.m_iReminders >= REMINDERS_MAX - 1) return 0;
    auto* r = new ReminderRecord();
    // State and NextAlarmTime are left out on purpose of a fresh start: the appended record is
    // pending with no snooze time, whatever the source held. The values bypass Set, so the source
    // must already be within bounds.
    for (int p : {RP_ID, RP_MONTH, RP_DAY, RP_YEAR, RP_DAY_OF_WEEK, RP_HOUR, RP_MINUTE, RP_REPEAT_TYPE,
                  RP_REPEAT_INTERVAL, RP_SOUND})
        r->value[p] = source.value[p];
    r->text = source.text;
    r->changed = 1;
    list.item[list.m_iReminders++] = r;
    return 1;
}

int RemindersFindIndex(const ReminderList& list, int id) {
    for (int i = 0; i < list.m_iReminders; ++i)
        if (list.item[i]->Get(RP_ID) == id) return i;
    return -1;
}

// The list keeps ownership; the pointer holds until the record is deleted or the list is cleared
// or loaded again.
ReminderRecord* RemindersGet(ReminderList& list, int id) {
    const int i = RemindersFindIndex(list, id);
    return i >= 0 ? list.item[i] : nullptr;
}

void RemindersDelete(ReminderList& list, int id) {
    const int i = RemindersFindIndex(list, id);
    if (i < 0) return;
    delete list.item[i];
    // Closes the gap and keeps the order of the rest. The vacated last slot still holds a copy of
    // the pointer before it, so it is set to null below.
    for (int j = i; j + 1 < list.m_iReminders; ++j) list.item[j] = list.item[j + 1];
    list.item[--list.m_iReminders] = nullptr;
    list.list_changed = 1;
}

int NewReminderId(const ReminderList& list) {
    for (;;) {
        // The remainder lies in 0 to 65534. With at most 100 ids taken, a repeated draw is rare.
        const int id = static_cast<int>(plat::random_next() % 65535u);
        if (RemindersFindIndex(list, id) < 0) return id;
    }
}

void RemindersInit() { RemindersLoad(Reminders); }

void RemindersSave() { RemindersSave(Reminders, 0); }

void RemindersLoad() { RemindersLoad(Reminders); }

}  // namespace apps
