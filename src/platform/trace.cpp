// The trace file: opening and closing it, thread-safe writing of formatted lines, and the
// "stub" lines of placeholder routines (once-only ones written a single time).
#include "trace.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace plat {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
std::atomic<bool> g_on{false};

// The names trace_stub_once has written.
std::mutex g_once_mutex;
std::set<std::string>& stubs_traced() {
    static auto* names = new std::set<std::string>;
    return *names;
}
}  // namespace

bool trace_open(const std::string& host_path) {
    std::lock_guard lk(g_mutex);
    if (g_file) fclose(g_file);
    g_file = fopen(host_path.c_str(), "w");
    g_on = g_file != nullptr;
    return g_file != nullptr;
}

void trace_close() {
    std::lock_guard lk(g_mutex);
    if (g_file) fclose(g_file);
    g_file = nullptr;
    g_on = false;
}

bool trace_enabled() { return g_on.load(); }

void trace_line(const std::string& line) {
    if (!g_on) return;
    std::lock_guard lk(g_mutex);
    if (!g_file) return;
    fputs(line.c_str(), g_file);
    fputc('\n', g_file);
    fflush(g_file);
}

namespace {
// Writes "head text\n" with the text formatted from the arguments.
void trace_formatted(const std::string& head, const char* fmt, va_list ap) {
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    std::vector<char> buf(n > 0 ? n + 1 : 1);
    vsnprintf(buf.data(), buf.size(), fmt, ap);
    trace_line(head + " " + buf.data());
}
}  // namespace

void trace(const char* category, const char* fmt, ...) {
    if (!g_on) return;
    va_list ap;
    va_start(ap, fmt);
    trace_formatted(category, fmt, ap);
    va_end(ap);
}

void trace_stub(const char* name) {
    if (!g_on) return;
    trace_line(std::string("stub ") + name);
}

void trace_stub(const char* name, const char* fmt, ...) {
    if (!g_on) return;
    va_list ap;
    va_start(ap, fmt);
    trace_formatted(std::string("stub ") + name, fmt, ap);
    va_end(ap);
}

void trace_stub_once(const char* name) {
    if (!g_on) return;
    {
        std::lock_guard lk(g_once_mutex);
        if (!stubs_traced().insert(name).second) return;
    }
    trace_stub(name);
}

}  // namespace plat
