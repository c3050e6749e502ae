// The reminders, timed: one examination of a full list of 100 reminders, as the input wait
// makes it once a second. The list mixes what a device holds: pending reminders ahead (once
// and repeating at every step), snoozed ones, done repeating ones still within their grace and
// done one-time ones within their week, so that every test of the examination runs and none
// fires, moves or is deleted (the list stays the same from round to round). Target: under
// 20 µs an examination. Run by hand: build/bench/reminders/bench_reminders.
#include <cstdio>

#include "apps/reminders.h"
#include "stats.h"

namespace {

void NoAlert(apps::ReminderRecord&) {}

}  // namespace

int main() {
    plat::LocalTime base{2024, 3, 1, 7, 59, 0, 5};
    const int32_t now = apps::ReminderTimeFromDate(base);
    apps::ReminderList list;
    for (int i = 0; i < apps::REMINDERS_MAX; ++i) {
        apps::ReminderRecord r;
        r.Set(apps::RP_ID, 100 + i);
        r.SetText("Take the tablets with water");
        r.Set(apps::RP_REPEAT_TYPE, i % 6);
        r.Set(apps::RP_REPEAT_INTERVAL, 1 + i % 3);
        switch (i % 4) {
            case 0:   // pending, days to months ahead
                apps::ReminderSetTime(r, now + 3600 + i * 86400);
                break;
            case 1:   // snoozed for a few minutes more
                apps::ReminderSetTime(r, now - 600);
                r.Set(apps::RP_STATE, apps::REMINDER_SNOOZED);
                r.Set(apps::RP_NEXT_ALARM_TIME, now + 300);
                break;
            case 2:   // done an hour ago: a repeating one waits for its grace, a one-time one for its week
                apps::ReminderSetTime(r, now - 3600);
                r.Set(apps::RP_STATE, apps::REMINDER_DONE);
                break;
            default:   // pending, later today
                apps::ReminderSetTime(r, now + 60 * (i + 1));
                break;
        }
        r.changed = 0;
        list.item[list.m_iReminders++] = new apps::ReminderRecord(r);
    }
    bench::Stats stats;
    int shown = 0;
    for (int round = 0; round < 20000; ++round) {
        const auto t0 = bench::Clock::now();
        shown += apps::RemindersExamine(list, now, NoAlert);
        stats.add(bench::ms_since(t0) * 1000.0);
    }
    if (shown != 0 || list.m_iReminders != apps::REMINDERS_MAX) {
        std::fprintf(stderr, "the examination changed the list (%d shown, %d left)\n", shown, list.m_iReminders);
        return 1;
    }
    stats.print("an examination of 100 reminders (target < 20 us)", "us");
    return 0;
}
