// Program-wide words of the application frame, shared by the UI thread, the logic thread,
// the timer thread and the workers. Words that cross threads are atomics.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/sync.h"
#include "platform/window.h"

namespace frame {

// 1 from process start until the speech engine is up, and again during shutdown: timer
// callbacks, touch handling and workers do nothing while it is set.
extern std::atomic<int32_t> bHalted;
// 1 while the hardware is down for a suspend.
extern std::atomic<int32_t> bSuspended;
// Ends the logic loop and the workers that watch it.
extern std::atomic<int32_t> StopFlag;
// The UI message loop runs while it is 0.
extern std::atomic<int32_t> QuitFlag;
// Set by the window's close request; the logic thread powers off with the exit request.
extern std::atomic<int32_t> ExitRequested;
// Emulated switch inputs from the keyboard (0x02 left Shift, 0x04 right Shift,
// 0x08 right Ctrl or "2", 0x10 left Ctrl or "1").
extern std::atomic<uint32_t> KeySwitchBits;
// The command identifier of the last key-context-menu choice.
extern std::atomic<uint32_t> ContextCommand;
// Non-zero while the program-wide text entry runs (whether a menu runs: ui::MenuActive).
extern std::atomic<int32_t> TextEntryActive;
// Set while switch events go straight to the scan strategy instead of the switch ring (the
// diagnostics and message recording set it).
extern std::atomic<int32_t> DirectSwitch;
// The board-variant flag (set at bring-up on the variant board).
extern std::atomic<int32_t> bVgxBoard;
// The board revision, set at bring-up (0 on the main board); some settings' defaults follow it.
extern int32_t BoardRevision;
// 1 when the screen has more than 8 bits per pixel.
extern int ColorScreen;

// The program-wide re-entrant lock around the input queue, the software timers, touch
// state, scanning, the speech queue, the serial readers' hand-off and the editor.
extern plat::RecursiveLock ProgramLock;

class ProgramLockGuard {
public:
    ProgramLockGuard() { ProgramLock.lock(); }
    ~ProgramLockGuard() { ProgramLock.unlock(); }
    ProgramLockGuard(const ProgramLockGuard&) = delete;
    ProgramLockGuard& operator=(const ProgramLockGuard&) = delete;
};

// The logic thread's identifier (plat::current_thread_id), 0 before it runs.
extern std::atomic<uint32_t> LogicThreadId;

// The logic thread's wake event (auto-reset).
extern plat::Event* WakeEvent;
// The main window and the instance "handle" of the process.
extern plat::HWND hMainWnd;
// The registered message numbers of the main window.
extern uint32_t UsbMouseDataMessage, TtsErrorMessage, TtsIndexMessage, TtsBufferMessage;

// The class name and window title of the main window.
inline constexpr const char* kAppClassName = "Tolvern";

// Start-up failed in a way the process exit status must show (missing speech
// dictionary, window, memory); a handed-over second instance leaves it clear.
extern std::atomic<int32_t> StartupFailed;

}  // namespace frame
