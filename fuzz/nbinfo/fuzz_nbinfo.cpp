// Fuzz target over a notebook's info file and its name. The first four bytes give the text
// length the info is read against (0 to 1,000,000); the rest is the info file. Info that is
// taken must lie within the text and encode back to the same bytes. The rest is also tried as
// a notebook name: a name taken must be 1 to 30 characters and its paths must stay in the
// area's folder (no separator or ".." in the name, under 261 characters).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/notebook.h"

namespace {

void CheckPath(const std::string& path, const std::string& folder, const std::string& name) {
    if (path.empty()) abort();
    if (path.size() >= 261 || path.compare(0, folder.size(), folder) != 0) abort();
    if (path.find("..\\") != std::string::npos || path.find("\\..") != std::string::npos) abort();
    if (path.find(name) == std::string::npos) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint32_t len = 0;
    memcpy(&len, data, 4);
    const int text_len = static_cast<int>(len % (apps::NOTEBOOK_TEXT_MAX + 1));
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);

    apps::NotebookInfo info;
    if (apps::NotebookInfoDecode(rest, text_len, &info)) {
        for (int32_t v : {info.top, info.anchor, info.caret})
            if (v < 0 || v > text_len) abort();
        if (apps::NotebookInfoEncode(info) != rest) abort();
    }

    // The name as a C string: up to its first zero byte.
    const std::string name(rest.c_str());
    if (apps::NotebookNameValid(name.c_str())) {
        if (name.empty() || name.size() > static_cast<size_t>(apps::NOTEBOOK_NAME_MAX)) abort();
        if (name.find('\\') != std::string::npos || name.find('/') != std::string::npos || name == "..") abort();
        const std::string folder = apps::NotebookFolder(3);
        CheckPath(apps::NotebookPath(name.c_str(), 3, false), folder, name);
        CheckPath(apps::NotebookPath(name.c_str(), 3, true), folder, name);
        CheckPath(apps::NotebookInfoPath(name.c_str(), 3, false), folder + "Info\\", name);
    } else if (!apps::NotebookPath(name.c_str(), 3, false).empty()) {
        abort();   // a name refused never gives a path
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
