// Fuzz target over the reader of "Reminders.ini": the input is the file's bytes. What is read
// must hold at most 100 records, every number within its property's bounds and every title
// within 100 characters; the file written back from the list must read back to the same file
// (nothing a record holds is lost or changed by a save and a load). The list is then examined
// at a time taken from the input's last four bytes, which runs the date arithmetic, firing,
// moving on and deleting over whatever the file held; the list must stay within its bounds.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/reminders.h"

namespace {

void CheckList(const apps::ReminderList& list) {
    if (list.m_iReminders < 0 || list.m_iReminders > apps::REMINDERS_MAX) abort();
    for (int i = 0; i < list.m_iReminders; ++i) {
        const apps::ReminderRecord* r = list.item[i];
        if (!r) abort();
        for (int p = 0; p < apps::RP_NUMBERS; ++p)
            if (r->Get(p) < apps::kReminderProps[p].lower || r->Get(p) > apps::kReminderProps[p].upper) abort();
        if (r->text.size() > static_cast<size_t>(apps::REMINDER_TEXT_MAX)) abort();
    }
    for (int i = list.m_iReminders; i < apps::REMINDERS_MAX; ++i)
        if (list.item[i]) abort();
}

int g_alerts = 0;
void CountAlert(apps::ReminderRecord&) { ++g_alerts; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    apps::ReminderList list;
    apps::RemindersParse(list, bytes);
    CheckList(list);

    const std::string saved = apps::RemindersFormat(list);
    apps::ReminderList again;
    apps::RemindersParse(again, saved);
    if (again.m_iReminders != list.m_iReminders || apps::RemindersFormat(again) != saved) abort();

    uint32_t when = 0;
    if (size >= 4) memcpy(&when, data + size - 4, 4);
    const int32_t now = static_cast<int32_t>(when & 0x7FFFFFFF);
    g_alerts = 0;
    const int shown = apps::RemindersExamine(list, now, CountAlert);
    if (shown != g_alerts) abort();
    CheckList(list);
    apps::RemindersAlarmSeconds(list, now);
    apps::RemindersDueAt(list, now);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
