// edtool msg: stored-message text both ways, with the English function names and an empty
// vocabulary (no infrared devices, icon keys or phone book).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "platform/files.h"
#include "ui/Editor.h"
#include "edtool.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/message_text.h"
#include "vocab/store.h"

namespace edtool {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Bytes written as hexadecimal pairs, blanks between pairs allowed; false on anything else.
bool ParseHex(const char* text, std::string& bytes) {
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const int high = HexValue(p[0]);
        const int low = high < 0 ? -1 : HexValue(p[1]);
        if (low < 0) return false;
        bytes.push_back(static_cast<char>(high << 4 | low));
        p += 2;
    }
    return true;
}

int Convert(const char* utf8) {
    const std::string latin1 = plat::utf8_to_latin1(utf8);
    std::vector<char> text(latin1.begin(), latin1.end());
    text.push_back(0);
    const int n = vocab::ConvertMarkedFunctions(text.data(), static_cast<int>(text.size()));
    for (int i = 0; i < n; ++i) printf(i ? " %02x" : "%02x", static_cast<unsigned char>(text[static_cast<size_t>(i)]));
    putchar('\n');
    return 0;
}

int Expand(const char* hex) {
    std::string message;
    if (!ParseHex(hex, message)) {
        fputs("edtool: msg expand wants bytes in hexadecimal\n", stderr);
        return 2;
    }
    // The message ends at its first NUL, as a stored message does.
    const int max = static_cast<int>(message.size()) * (vocab::FUNCTION_TEXT_MAX + 1) + 1;
    std::vector<char> out(static_cast<size_t>(max) + 1);
    const int n = vocab::ExpandMessageText(message.c_str(), out.data(), max);
    printf("%s\n", plat::latin1_to_utf8(std::string(out.data(), static_cast<size_t>(n))).c_str());
    return 0;
}

}  // namespace

int Msg(int argc, char** argv) {
    if (argc != 2) return Usage();
    frame::bReportingOff = 1;
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    vocab::DbInitMemory(1);
    int status = 2;
    if (strcmp(argv[0], "convert") == 0) status = Convert(argv[1]);
    else if (strcmp(argv[0], "expand") == 0) status = Expand(argv[1]);
    else status = Usage();
    vocab::DbFreeMemory();
    return status;
}

}  // namespace edtool
