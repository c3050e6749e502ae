#include "trace.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace plat {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
std::atomic<bool> g_on{false};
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

void trace(const char* category, const char* fmt, ...) {
    if (!g_on) return;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::vector<char> buf(n > 0 ? n + 1 : 1);
    vsnprintf(buf.data(), buf.size(), fmt, ap2);
    va_end(ap2);
    trace_line(std::string(category) + " " + buf.data());
}

}  // namespace plat
