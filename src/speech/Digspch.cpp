#include "Digspch.h"
#include "synth.h"

#include "frame/Settings.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace speech {

namespace {

const char* const kRspFolder = "\\Storage Card\\RSP\\";

// The folder of a user area's recordings ("\Storage Card\RSP\n\"); digit 0 is the current area.
std::string RspAreaFolder(int digit) {
    const int area = digit > 0 ? digit : int32_t(frame::Globals.Area);
    return std::string(kRspFolder) + static_cast<char>('0' + area % 10) + "\\";
}

void AppendHex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}

}  // namespace

std::string RspFilePath(const uint8_t* key, int keyLen, int letter) {
    const bool shared = letter == 'T' || letter == 'E' || letter == 'C' || letter == 'U' || letter == 'R';
    std::string path = shared ? std::string(kRspFolder) : RspAreaFolder(0);
    path += static_cast<char>(letter);
    for (int i = 0; i < keyLen && key; ++i) AppendHex(path, key[i]);
    return path + ".WAV";
}

void RspDelete(int, const uint8_t* key, int keyLen, int letter) { plat::delete_file(RspFilePath(key, keyLen, letter)); }

void RspDeleteAll(int, int letter, int number, int digit) {
    const std::string folder = RspAreaFolder(digit);
    std::string pattern;
    if (letter != 0) {
        pattern += static_cast<char>(letter);
        if (number >= 0) {
            AppendHex(pattern, static_cast<uint8_t>(number & 63));
            AppendHex(pattern, static_cast<uint8_t>((number >> 6) & 0xFF));
        }
    }
    pattern += "*.*";
    int deleted = 0;
    for (const plat::FindEntry& e : plat::find_files(folder + pattern)) {
        if (e.is_directory()) continue;
        if (plat::delete_file(folder + e.name)) ++deleted;
    }
    plat::trace("rsp", "deleted %d %s", deleted, pattern.c_str());
}

bool RspPlay(const SpeechBlock& block) {
    plat::trace_stub("RspPlay", "%c", block.blk.type);
    return false;
}
void RspPlayStop() { plat::trace_stub("RspPlayStop"); }

}  // namespace speech
