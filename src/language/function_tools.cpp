// The tools lock: the function codes a vocabulary forbids, with the text shown when one of
// them is pressed, read from the default vocabulary folder at vocabulary start-up.
//
// Threads: loaded and read on the logic thread only.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "frame/Settings.h"
#include "function.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace language {

namespace {

// The lock: the definition file's bytes (every byte a refused code) and the text file's
// text without its trailing line ends. Both may be absent.
struct ToolsLockList {
    std::unique_ptr<std::string> codes;
    std::unique_ptr<std::string> text;
};
ToolsLockList ToolsLock;

// Reads a whole file of at most TOOLS_FILE_LIMIT bytes; false (a file too large or unreadable says so in the trace)
// when it is missing, unreadable or larger.
bool ReadBounded(const char* path, std::string* bytes) {
    plat::File file;
    if (!file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return false;
    const int64_t size = file.size();
    if (size < 0) {
        plat::trace("refused", "tools file \"%s\" unreadable", plat::trace_quoted(path, {.latin1 = true}).c_str());
        return false;
    }
    if (size > TOOLS_FILE_LIMIT) {
        plat::trace("refused", "tools file \"%s\" too large: %lld bytes, limit %lld", plat::trace_quoted(path, {.latin1 = true}).c_str(),
                    static_cast<long long>(size), static_cast<long long>(TOOLS_FILE_LIMIT));
        return false;
    }
    bytes->assign(static_cast<size_t>(size), '\0');
    int64_t got = 0;
    while (got < size) {
        const int64_t n = file.read(bytes->data() + got, static_cast<size_t>(size - got));
        if (n <= 0) break;
        got += n;
    }
    if (got != size) {
        plat::trace("refused", "tools file \"%s\" unreadable", plat::trace_quoted(path, {.latin1 = true}).c_str());
        return false;
    }
    return true;
}

}  // namespace

void LoadTools() {
    ToolsLock = {};
    const bool no_sequicon = frame::Globals.NoSequicon != 0;
    const char* def_path = no_sequicon ? NOSEQ_TOOLS_DEF_FILE : TOOLS_DEF_FILE;
    const char* txt_path = no_sequicon ? NOSEQ_TOOLS_TXT_FILE : TOOLS_TXT_FILE;
    std::string codes;
    if (!ReadBounded(def_path, &codes)) return;
    // A NUL byte names no function; it would only end the list early for a reader of the
    // terminated buffer, so it is left out.
    codes.erase(std::remove(codes.begin(), codes.end(), '\0'), codes.end());
    ToolsLock.codes = std::make_unique<std::string>(std::move(codes));
    std::string text;
    if (!ReadBounded(txt_path, &text)) return;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    // The text ends at its first NUL, as the terminated buffer would, and is cut to what the
    // system message line holds: a longer text would be reported at every refused press.
    text.resize(std::min(strnlen(text.c_str(), text.size()), static_cast<size_t>(SYSMSG_SIZE - 1)));
    ToolsLock.text = std::make_unique<std::string>(std::move(text));
}

void ReloadTools() {
    ToolsLock = {};
    LoadTools();
}

bool IsToolsLocked(int code) {
    if (!ToolsLock.codes || code <= 0 || code > 255) return false;
    return ToolsLock.codes->find(static_cast<char>(code)) != std::string::npos;
}

const char* ToolsLockText() { return ToolsLock.text ? ToolsLock.text->c_str() : nullptr; }

}  // namespace language
