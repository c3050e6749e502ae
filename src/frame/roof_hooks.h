// The roof's routines that the layers below it call: the program's end (the save-and-exit of
// a power-off with the exit request, and the end after a failed start-up), the settings reset
// and restore, the output of a stored message, and the applications' share of the device's
// idle, power-off and wake work. They belong to the roof (src/app), which
// installs them here at start-up (InstallHooks, app/init.cpp); a caller does nothing while
// its hook is not installed.
#pragma once
#include <atomic>

namespace frame {

struct RoofHooks {
    // ShutdownSaveAll (app/winmain.h): saves everything and ends the logic thread; does not
    // return.
    std::atomic<void (*)()> ShutdownSaveAll{nullptr};
    // EndProgramAtStartup (app/winmain.h): ends the program from the logic thread when its
    // start-up fails; does not return.
    std::atomic<void (*)()> EndProgramAtStartup{nullptr};
    // ResetSettings and RestoreSettings (app/init.h): the settings record back to its defaults
    // (redraw: the screen follows), and the settings of a stored copy (1..3) taken into force.
    std::atomic<void (*)(int redraw)> ResetSettings{nullptr};
    std::atomic<void (*)(int copy)> RestoreSettings{nullptr};
    // OutputKeyMessage (app/init_output.h): a stored message played, its functions carried out
    // and its text sent to the output sinks.
    std::atomic<void (*)(const char* message, int length, int log)> OutputKeyMessage{nullptr};
    // The applications' share of the device's own work (app/init.cpp). IdleTasks: each round of
    // the wait for input (due reminders shown, the open notebook's autosave). PowerOffTasks:
    // before the device goes off (the open notebook put away, and with save_data the data log
    // written). ReminderDue and ArmReminderWake: whether a reminder is due, which wakes the
    // device off on its charger, and the wake alarm set for the next reminder before it
    // suspends; these two run on the thread that powers the device off.
    std::atomic<void (*)()> IdleTasks{nullptr};
    std::atomic<void (*)(int save_data)> PowerOffTasks{nullptr};
    std::atomic<bool (*)()> ReminderDue{nullptr};
    std::atomic<void (*)()> ArmReminderWake{nullptr};
    // Each round of the soft key pad's wait for a key (device/SoftKeys.cpp): the reminders
    // that fall due shown over the pad.
    std::atomic<void (*)()> SoftKeyPadIdle{nullptr};
};
extern RoofHooks roofHooks;

}  // namespace frame
