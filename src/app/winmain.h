// The process frame: the main routine on the UI thread, instance start-up, the one
// full-screen main window with its window procedure, the logic thread's entry and the final
// save-and-exit routine (the wait primitive is the input queue's, device/io.h).
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace app {

// Thrown by ShutdownSaveAll on the logic thread: it unwinds the logic thread, which then
// ends, once everything is saved and the UI loop has been told to quit.
struct LogicThreadExit {};

int WinMain(void* instance, void* previous, const char* command_line, int show_command);
int InitInstance(void* instance, int show_command);
plat::LRESULT MainWndProc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
int LogicThreadProc(void* parameter);
void RegisterSpeechMessages();
[[noreturn]] void ShutdownSaveAll();
// Ends the program from the logic thread when its start-up fails (the speech engine does
// not start): the UI loop is told to quit and the logic thread ends; the caller has shown
// its message and set StartupFailed.
[[noreturn]] void EndProgramAtStartup();
void EmptyMainHook();

// The logic thread started by WinMain (the process joins it at exit).
bool LogicThreadRunning();
bool LogicThreadJoin(int64_t timeout_ms);

// Gives back what the device services hold of the host at process exit (the main serial port).
void FrameAtExit();

// The body of the logic thread.
int LogicMain();

}  // namespace app
