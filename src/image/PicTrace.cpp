// The library's trace file: its level and path, and the writing of trace lines.
#include "image/PicTrace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {
// Appends messages to one trace file when their level is within the limit set. The two variables
// are shared by all functions here, and the file is opened and closed for each message.
int g_traceLevel = 0;
std::string g_tracePath;
}  // namespace

void PicSetTraceLog(int level, const char* path) {
    g_traceLevel = level;
    g_tracePath = path ? path : "";
    // An earlier trace is deleted here because PicTraceLog only appends.
    if (!g_tracePath.empty()) std::remove(g_tracePath.c_str());
}

bool PicTraceEnabled(int level) { return level <= g_traceLevel && !g_tracePath.empty(); }

void PicTraceLog(int level, const char* text) {
    if (!PicTraceEnabled(level)) return;
    if (FILE* f = std::fopen(g_tracePath.c_str(), "a")) {
        std::fputs(text, f);
        std::fclose(f);
    }
}

void PicTraceF(int level, const char* format, ...) {
    if (!PicTraceEnabled(level)) return;
    // Longer messages are cut to 1023 characters.
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    PicTraceLog(level, buf);
}
