// The names of the recorded-speech files on the card and the deletion of one.
#include "rsp_files.h"

#include "frame/Settings.h"
#include "platform/files.h"

namespace device {

namespace {

// Both digits are written even for small codes: without the leading zero, codes 0x01, 0x12 and
// 0x11, 0x02 would both read "112".
void AppendHex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}

}  // namespace

std::string RspAreaFolder(int digit) {
    const int area = digit > 0 ? digit : int32_t(frame::Globals.Area);
    // The remainder keeps the folder name to one digit, so area 12 shares folder 2 with area 2.
    return std::string(kRspFolder) + static_cast<char>('0' + area % 10) + "\\";
}

std::string RspFilePath(const uint8_t* key, int keyLen, int letter, int area) {
    if (keyLen < 0 || keyLen > RSP_MAX_CODES || (keyLen > 0 && !key)) return {};
    const bool shared = letter == 'T' || letter == 'E' || letter == 'C' || letter == 'U' || letter == 'R';
    std::string path = shared ? std::string(kRspFolder) : RspAreaFolder(area);
    if (letter) path += static_cast<char>(letter);
    // Codes 0x0A, 0x1F with letter 'T' end in "RSP\T0A1F.WAV".
    for (int i = 0; i < keyLen; ++i) AppendHex(path, key[i]);
    return path + ".WAV";
}

void RspDelete(int, const uint8_t* key, int keyLen, int letter) {
    // No area is passed, so a letter that isn't shared deletes only from the current user area; a
    // refused key gives an empty path and deletes nothing.
    const std::string path = RspFilePath(key, keyLen, letter);
    if (!path.empty()) plat::delete_file(path);
}

}  // namespace device
