// apptool reminders FILE --at "YYYY-MM-DD HH:MM:SS": reads a reminders file ("Reminders.ini"'s
// form) and prints, for the time given:
//   at DATE TIME DAY ss2k N                         the time itself
//   reminder ID due DATE TIME DAY ss2k N state S repeat T N "TEXT"
//                                                   each record as read, in file order
//   fire ID                                         what one examination shows ...
//   advance ID to DATE TIME state S                 ... moves on ...
//   delete ID                                       ... and deletes
//   alarm SECONDS | alarm off                       the wake alarm armed after it
// A date printed is the due time converted back from its ss2k. Nothing is written: the alert
// is not answered, so a reminder shown stays as it was.
//
// apptool notebooks ROOT AREA: the notebook chooser's list of an area under a device root,
// page by page as the chooser shows it ("page N", then one name a line).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "apptool.h"
#include "notebook.h"
#include "platform/files.h"
#include "reminders.h"
#include "vocab/dbase.h"

namespace apps::tool {

namespace {

const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "YYYY-MM-DD HH:MM:SS" as a local time in 2000 to 2064 (the years a reminder holds).
bool ParseWhen(const char* text, plat::LocalTime* t) {
    int y, mo, d, h, mi, s;
    char end;
    if (sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6) return false;
    if (y < 2000 || y > 2064 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(mo, y)) return false;
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return false;
    *t = plat::LocalTime{y, mo, d, h, mi, s, 0};
    return true;
}

std::string FormatWhen(int32_t ss2k) {
    const plat::LocalTime t = ReminderDateFromTime(ss2k);
    char text[64];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %s", t.year, t.month, t.day, t.hour, t.minute,
             t.second, kWeekdays[t.weekday % 7]);
    return text;
}

void ToolAlert(ReminderRecord& r) { printf("fire %d\n", r.Get(RP_ID)); }

int RemindersUsage() {
    fprintf(stderr, "usage: apptool reminders FILE --at \"YYYY-MM-DD HH:MM:SS\"\n");
    return 2;
}

}  // namespace

int Reminders(int argc, char** argv) {
    if (argc != 4 || strcmp(argv[2], "--at") != 0) return RemindersUsage();
    plat::LocalTime when{};
    if (!ParseWhen(argv[3], &when)) {
        fprintf(stderr, "apptool reminders: \"%s\" is not a time YYYY-MM-DD HH:MM:SS in 2000 to 2064\n", argv[3]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        fprintf(stderr, "apptool reminders: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ReminderList list;
    RemindersParse(list, bytes);

    const int32_t now = ReminderTimeFromDate(when);
    printf("at %s ss2k %d\n", FormatWhen(now).c_str(), now);
    std::map<int, int32_t> before;   // id -> time, to tell what the examination moved
    for (int i = 0; i < list.m_iReminders; ++i) {
        const ReminderRecord& r = *list.item[i];
        const int32_t due = ReminderDueTime(r);
        printf("reminder %d due %s ss2k %d state %d repeat %d %d \"%s\"\n", r.Get(RP_ID), FormatWhen(due).c_str(), due,
               r.Get(RP_STATE), r.Get(RP_REPEAT_TYPE), r.Get(RP_REPEAT_INTERVAL), r.text.c_str());
        before[r.Get(RP_ID)] = ReminderTime(r);
    }

    RemindersExamine(list, now, ToolAlert);
    std::map<int, bool> kept;
    for (int i = 0; i < list.m_iReminders; ++i) {
        const ReminderRecord& r = *list.item[i];
        kept[r.Get(RP_ID)] = true;
        const auto was = before.find(r.Get(RP_ID));
        if (was != before.end() && was->second != ReminderTime(r))
            printf("advance %d to %s state %d\n", r.Get(RP_ID), FormatWhen(ReminderTime(r)).c_str(), r.Get(RP_STATE));
    }
    for (const auto& [id, time] : before)
        if (!kept.count(id)) printf("delete %d\n", id);

    const int32_t alarm = RemindersAlarmSeconds(list, now);
    if (alarm > 0)
        printf("alarm %d\n", alarm);
    else
        printf("alarm off\n");
    return fflush(stdout) == 0 ? 0 : 1;
}

int Notebooks(int argc, char** argv) {
    int area = 0;
    char end;
    if (argc != 3 || sscanf(argv[2], "%d%c", &area, &end) != 1 || area < 1 ||
        area > vocab::NUM_USER_AREAS) {
        fprintf(stderr, "usage: apptool notebooks ROOT AREA   (AREA 1 to %d)\n", vocab::NUM_USER_AREAS);
        return 2;
    }
    if (!std::filesystem::is_directory(argv[1])) {
        fprintf(stderr, "apptool notebooks: %s is not a folder\n", argv[1]);
        return 1;
    }
    plat::set_device_root(argv[1]);
    const std::vector<std::string> names = NotebookList(area);
    const int count = static_cast<int>(names.size());
    // No notebooks: the chooser does not open (an empty list).
    int first = 0;
    while (first < count) {
        printf("page %d\n", first / NOTEBOOK_PAGE + 1);
        for (int i = first; i < count && i < first + NOTEBOOK_PAGE; ++i) printf("%s\n", names[static_cast<size_t>(i)].c_str());
        first = NotebookChooserNext(first, count);
        if (first == 0) break;   // More wraps to the first page
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace apps::tool
