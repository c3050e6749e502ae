/*
 * Turns device file names into host paths below one process-wide root folder and opens files
 * there. DeviceFileOpen goes through DeviceToHostPath, which reads the root anew for each relative
 * name, so a changed root affects only later lookups. The text conversion at the end shares no
 * state with this.
 */
#include "devfile.h"

#include <filesystem>
#include <mutex>
#include <strings.h>

namespace tts {
namespace fs = std::filesystem;

namespace {
std::mutex g_root_mutex;
std::string& root() {
    static std::string r = ".";
    return r;
}
}  // namespace

void DeviceFilesSetRoot(const std::string& host_folder) {
    std::lock_guard lk(g_root_mutex);
    root() = host_folder.empty() ? "." : host_folder;
}

const std::string& DeviceFilesRoot() {
    std::lock_guard lk(g_root_mutex);
    return root();
}

std::string DeviceToHostPath(const std::string& device_path) {
    if (!device_path.empty() && device_path[0] == '/') return device_path;
    fs::path p = DeviceFilesRoot();
    std::string part;
    auto add = [&](const std::string& name) {
        if (name.empty() || name == "." || name == "..") return;   // never leaves the root
        std::error_code ec;
        fs::path exact = p / name;
        // An exact name wins; the folder is scanned only without one. If the scan finds no match
        // either, the name is kept as given, so that a new file can be created.
        if (!fs::exists(exact, ec) && fs::is_directory(p, ec)) {
            for (const auto& e : fs::directory_iterator(p, ec)) {
                if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0) {
                    p = e.path();
                    return;
                }
            }
        }
        p = exact;
    };
    for (char c : device_path) {
        if (c == '\\' || c == '/') {
            add(part);
            part.clear();
        } else {
            part += c;
        }
    }
    add(part);
    return p.string();
}

FILE* DeviceFileOpen(const std::string& device_path, const char* mode) {
    return std::fopen(DeviceToHostPath(device_path).c_str(), mode);
}

bool WideToAscii(const char16_t* text, std::string& out, size_t max_len) {
    out.clear();
    if (!text) return true;
    for (size_t i = 0;; ++i) {
        const char c = static_cast<char>(text[i] & 0xFF);
        if (c == 0) return true;
        // Tested after the NUL, so a text of exactly max_len characters still fits.
        if (i >= max_len) return false;
        out += c;
    }
}

}  // namespace tts
