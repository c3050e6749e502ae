// Reminders. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// Loads the reminder list; writes it.
void RemindersInit();
void RemindersSave();
// Fires the reminders whose time has come (every idle round of the input pump).
void RemindersCheck();

// The reminders screen (REMINDERS-MENU).
void RemindersScreen();

}  // namespace apps
