// Reminders: placeholders for loading, saving and checking the reminder list and for its
// screen, each leaving a "stub" line in the trace.
#include "reminders.h"

#include "platform/trace.h"

namespace apps {

void RemindersInit() { plat::trace_stub("RemindersInit"); }

void RemindersSave() { plat::trace_stub("RemindersSave"); }

void RemindersCheck() { plat::trace_stub_once("RemindersCheck"); }

void RemindersScreen() { plat::trace_stub("RemindersScreen"); }

}  // namespace apps
