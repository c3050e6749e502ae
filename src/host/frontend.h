// The front ends: the headless driver (scripts on the virtual clock, or the real clock
// until a signal) and the SDL2 window for people. Both turn host input into the window
// messages the device's window procedure receives.
#pragma once
#include <cstdio>
#include <functional>
#include <vector>

#include "script.h"

namespace host {

struct Program {
    std::function<bool()> running;      // the program's UI thread still runs
    std::function<bool()> input_idle;   // the logic thread waits for input
    // What the process does after its front end returned (join the program's threads, close
    // the devices and the trace): the exit status, from the front end's status. The window
    // calls it itself when it cannot return, the connection to the display lost, and then ends
    // the process with _exit.
    std::function<int(int front_status)> finish;
};

// With TOLVERN_BENCH set in the environment, prints "bench WHAT MS" to standard error:
// the real milliseconds since the process started (bench/startup reads them). A value of
// TOLVERN_BENCH that is the real-time clock in nanoseconds when the launcher started the
// process counts from that moment; any other value counts from the start of main.
void bench_start();
bool bench_enabled();
void bench_mark(const char* what);

// Runs a parsed script on the virtual clock. Returns 0, or a non-zero status after
// printing what went wrong.
int run_script(const std::vector<ScriptCommand>& script, const Program& program);
// Runs commands as they arrive on IN, one a line, on the virtual clock; after each line's
// commands have run the trace gets "script done N" (N the line's number, from 1). The end of
// IN ends the script. Returns as run_script does; a line that does not parse gives 2.
int run_script_stream(FILE* in, const Program& program);
// Runs on the real clock until SIGTERM or SIGINT (taken as the close request) or until the
// program ends. The caller blocks both signals before any thread starts.
int run_until_signal(const Program& program);
// Opens the window; false, after printing why, when it cannot be opened. Called before the
// program's threads start: SDL's start may fork to launch a message bus, and a child forked
// beside running threads can hang on a lock one of them held, and SDL with it.
bool open_window();
// Runs the window opened by open_window until it is closed and the program ended.
// Non-zero when no window was opened. When the connection to the X server breaks (the server
// ended, or killed this client), the program is closed as the close button closes it, it saves
// and ends, program.finish runs, and the process ends with status 1 (the finish's status when
// that is not 0) without returning here: the static destructors of a normal exit would run
// under threads still at work.
int run_window(const Program& program);

}  // namespace host
