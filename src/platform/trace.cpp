// The trace file: opening and closing it, thread-safe writing of formatted lines, and the
// "stub" lines of routines whose work is not there yet (once-only ones written a single time).
#include "trace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace plat {
namespace {
std::mutex g_mutex;
FILE* g_file = nullptr;
std::string g_path;                   // the open file's host path
std::atomic<bool> g_on{false};
std::string g_watched;                // guarded by g_mutex
std::atomic<bool> g_watch_seen{false};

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
    g_path = host_path;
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
    if (!g_watched.empty() && line == g_watched) g_watch_seen = true;
}

void trace_watch(const std::string& line) {
    std::string path;
    {
        std::lock_guard lk(g_mutex);
        g_watched = line;
        g_watch_seen = false;
        if (line.empty() || !g_file) return;
        path = g_path;
    }
    // A line written before the watch began counts too: the file so far is searched after
    // the watch is set, so no line falls between the two.
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return;
    std::string text;
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    fclose(f);
    const std::string whole = "\n" + line + "\n";
    if (text.compare(0, line.size() + 1, line + "\n") == 0 || text.find(whole) != std::string::npos) g_watch_seen = true;
}

bool trace_watch_seen() { return g_watch_seen.load(); }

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

std::string trace_quoted(std::string_view text, const TraceQuoting& how) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(std::min(text.size(), how.cut) + 8);
    for (size_t i = 0; i < text.size() && i < how.cut; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (how.line_ends && (c == '\r' || c == '\n')) {
            out += c == '\r' ? "\\r" : "\\n";
        } else if ((c == '"' || c == '\\') && !how.hex_quotes) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80 && how.latin1) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > how.cut) out += "...";
    return out;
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
