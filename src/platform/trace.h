// The trace file: one event a line, beginning with a category word ("input 0x00E8",
// "registry set ...", "serial COM3: baud 57600"). Tests read it to check the order and
// content of what the program did. Writing is thread-safe; nothing is written when no
// trace file was opened.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

bool trace_open(const std::string& host_path);   // false when the file cannot be created
void trace_close();
bool trace_enabled();
// Writes "category text\n".
void trace(const char* category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void trace_line(const std::string& line);

// A text as a trace line shows it between double quotes (the quotes not included): printable
// ASCII as it is, '"' and '\' after a backslash, every other byte as \xHH; the options below
// change that for the texts that need it.
struct TraceQuoting {
    size_t cut = static_cast<size_t>(-1);  // at most this many bytes, then "..." when more
    bool latin1 = false;                   // bytes 0x80 to 0xFF as their Latin-1 letters in UTF-8
    bool line_ends = false;                // '\r' and '\n' spelled "\r" and "\n"
    bool hex_quotes = false;               // '"' and '\' as \x22 and \x5C
};
std::string trace_quoted(std::string_view text, const TraceQuoting& how = {});
// A C string, where a null pointer shows as an empty text.
inline std::string trace_quoted(const char* text, const TraceQuoting& how = {}) {
    return trace_quoted(std::string_view(text ? text : ""), how);
}

// Waiting for a line (the test driver's "until"): trace_watch(LINE) makes the next write of
// exactly LINE count; trace_watch_seen() tells whether it came since the watch began, or
// whether the trace file already held it then. An empty LINE ends the watch.
void trace_watch(const std::string& line);
bool trace_watch_seen();

// A stub, a routine whose work is not there yet, calls these and nothing else: "stub NAME", or
// "stub NAME ARGUMENTS" with the arguments formatted after a blank ("stub IconSequenceAdd 5").
void trace_stub(const char* name);
void trace_stub(const char* name, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The same line once only: on the first call while a trace file is open. For stubs on
// polling paths, which would flood the trace: those called on every idle round of the input
// pump, every timer tick, every touch event (pen moves included), every key or menu item
// drawn, every key put in the input queue and every cycle of the logic loop.
void trace_stub_once(const char* name);

}  // namespace plat
