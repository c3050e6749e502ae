// Fuzz target over marked spans and stored messages: ConvertMarkedFunctions and
// ExpandMessageText. The first byte of an input chooses the language (its value modulo 5) and
// the room left after the text (its value / 5); the rest, up to its first NUL, is editor
// text. The text is converted in place, the message expanded, and the result converted and
// expanded again: nothing may be written past a buffer, and after two rounds the text must
// come back unchanged, unless it still holds an element the editor could only show as its raw
// bytes (a damaged element: a parameter without its ")" or holding a mark), whose reading
// then depends on the text that follows it. The same bytes are also expanded as a message into a small buffer.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "language/function.h"
#include "vocab/message_text.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/store.h"

namespace {

constexpr char kCanary = 0x5A;

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_msgtext: %s\n", what);
    abort();
}

// Converts text in a buffer room bytes larger than it needs.
std::string Convert(const std::string& text, size_t room) {
    std::vector<char> buffer(text.size() + 1 + room + 1, kCanary);
    memcpy(buffer.data(), text.c_str(), text.size() + 1);
    const int size = static_cast<int>(buffer.size() - 1);
    const int n = vocab::ConvertMarkedFunctions(buffer.data(), size);
    Check(n >= 0 && n < size && buffer[static_cast<size_t>(n)] == 0, "converted length");
    Check(buffer.back() == kCanary, "converted past the buffer");
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string Expand(const std::string& message, int max) {
    std::vector<char> out(static_cast<size_t>(max) + 2, kCanary);
    const int n = vocab::ExpandMessageText(message.c_str(), out.data(), max);
    Check(n >= 0 && n <= max && out[static_cast<size_t>(n)] == 0, "expanded length");
    Check(out.back() == kCanary, "expanded past the buffer");
    return std::string(out.data(), static_cast<size_t>(n));
}

// Room for every element of a message as its longest display text.
int RoomFor(const std::string& message) {
    return static_cast<int>(message.size()) * (vocab::FUNCTION_TEXT_MAX + 2) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        frame::bReportingOff = 1;
        vocab::DbInitMemory(1);
        ready = true;
    }
    if (size < 1 || size > 20000) return 0;
    ui::SetScreenLanguage(ui::ScreenLanguage, data[0] % 5);
    const size_t room = data[0] / 5;
    const std::string text(reinterpret_cast<const char*>(data + 1), strnlen(reinterpret_cast<const char*>(data + 1), size - 1));

    std::string message = Convert(text, room);
    std::string shown = Expand(message, RoomFor(message));
    for (int round = 0; round < 2; ++round) {
        message = Convert(shown, 0);
        shown = Expand(message, RoomFor(message));
    }
    const bool raw_element = std::any_of(shown.begin(), shown.end(), [](char c) {
        return (language::FunctionAttr[static_cast<uint8_t>(c)] & language::FA_LEAD) != 0;
    });
    const std::string again = Expand(Convert(shown, 0), RoomFor(message));
    Check(raw_element || again == shown, "the text does not come back");

    Expand(text, static_cast<int>(room));
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
