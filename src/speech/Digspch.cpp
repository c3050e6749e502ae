// Recorded speech: the file names and the file operations (delete, move, copy). Recording is in
// Digspch_record.cpp, playback in Digspch_play.cpp, the A-law code in Digspch_g711.cpp.
#include "Digspch.h"
#include "synth.h"

#include "device/rsp_files.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace speech {

std::atomic<int32_t> bRspAlawRecording{0};

namespace {

void AppendHex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// The folder part of a device path (up to and with its last backslash).
std::string FolderOf(const std::string& path) {
    const size_t i = path.rfind('\\');
    return i == std::string::npos ? std::string() : path.substr(0, i + 1);
}

void EnsureFolder(const std::string& folder) {
    plat::create_directory(device::kRspFolder);
    if (!folder.empty()) plat::create_directory(folder);
}

// Stops speech and waits for the player before files change under it.
void QuietPlayer() {
    SpeechStop();
    RspWaitIdle(3000);
}

}  // namespace

int RspDeleteAll(int, int letter, int number, int digit) {
    const std::string folder = device::RspAreaFolder(digit);
    std::string pattern;
    if (letter != 0) {
        pattern += static_cast<char>(letter);
        if (number != -1) {
            AppendHex(pattern, static_cast<uint8_t>(number & 63));
            AppendHex(pattern, static_cast<uint8_t>((number >> 6) & 0xFF));
        }
    }
    pattern += "*.*";
    int deleted = 0;
    // Every name is deleted whole, however long: a name is never cut to a shorter one, which
    // could be another key's recording.
    for (const plat::FindEntry& e : plat::find_files(folder + pattern)) {
        if (e.is_directory()) continue;
        if (plat::delete_file(folder + e.name)) ++deleted;
    }
    plat::trace("rsp", "deleted %d %s", deleted, pattern.c_str());
    return deleted;
}

int RspMove(int, int slot, const uint8_t* codes, int numcodes, int letter) {
    const uint8_t code = static_cast<uint8_t>(slot);
    const std::string from = device::RspFilePath(&code, 1, 'E');
    const std::string to = device::RspFilePath(codes, numcodes, letter);
    if (to.empty()) return 0;
    // Without a slot recording the key keeps the one it has.
    if (!plat::file_exists(from)) return 0;
    QuietPlayer();
    EnsureFolder(FolderOf(to));
    plat::delete_file(to);
    const bool ok = plat::move_file(from, to);
    plat::trace("rsp", "move %s %s %s", from.c_str(), to.c_str(), ok ? "ok" : "failed");
    return ok ? 1 : 0;
}

int RspCopy(int, const uint8_t* from, int fromCount, const uint8_t* to, int toCount, int letter) {
    const std::string src = device::RspFilePath(from, fromCount, letter);
    const std::string dst = device::RspFilePath(to, toCount, letter);
    if (src.empty() || dst.empty()) return 0;
    QuietPlayer();
    EnsureFolder(FolderOf(dst));
    plat::delete_file(dst);
    const bool ok = plat::copy_file(src, dst, false);
    plat::trace("rsp", "copy %s %s %s", src.c_str(), dst.c_str(), ok ? "ok" : "failed");
    return ok ? 1 : 0;
}

int RspCopyArea(int, int fromArea, int toArea) {
    if (fromArea <= 0 || toArea <= 0 || fromArea == toArea) return 0;
    const std::string from = device::RspAreaFolder(fromArea);
    const std::string to = device::RspAreaFolder(toArea);
    QuietPlayer();
    EnsureFolder(to);
    int copied = 0;
    for (const plat::FindEntry& e : plat::find_files(from + "*.*")) {
        if (e.is_directory()) continue;
        if (plat::copy_file(from + e.name, to + e.name, false)) ++copied;
    }
    plat::trace("rsp", "copy area %d %d: %d", fromArea, toArea, copied);
    return copied;
}

namespace {
std::atomic<bool> g_key_recording_queued{false};
}

void RspQueueKeyRecording(const uint8_t* codes, int numcodes, int letter) {
    if (numcodes < 1 || numcodes > device::RSP_MAX_CODES || !codes) return;
    std::string hex;
    for (int i = 0; i < numcodes; ++i) AppendHex(hex, codes[i]);
    plat::trace("rsp", "queue %c %s", letter, hex.c_str());
    SpeechQueueRecording(codes, numcodes, letter);
    g_key_recording_queued = true;
}

bool RspTakeKeyRecording() { return g_key_recording_queued.exchange(false); }

void RspSpeakSlot(int slot) {
    const uint8_t code = static_cast<uint8_t>(slot);
    SpeechQueueRecording(&code, 1, 'E');
}

}  // namespace speech
