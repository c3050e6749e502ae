// The trace file: one event a line, beginning with a category word ("input 0x00E8",
// "registry set ...", "serial COM3: baud 57600"). Tests read it to check the order and
// content of what the program did. Writing is thread-safe; nothing is written when no
// trace file was opened.
#pragma once
#include <cstdarg>
#include <string>

namespace plat {

bool trace_open(const std::string& host_path);   // false when the file cannot be created
void trace_close();
bool trace_enabled();
// Writes "category text\n".
void trace(const char* category, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void trace_line(const std::string& line);

}  // namespace plat
