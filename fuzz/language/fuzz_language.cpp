// Fuzz target over stored messages as files hand them in: GetNextElement walked to the end,
// ElementLength at every byte, CollapseCrLf, FunctionParamText and ResolveMessageText. The
// first byte of an input chooses the language (its value modulo 5) and the display style
// (value / 5 modulo 3); the second the room of the output buffers; the rest, up to its first
// NUL, is the message. Each routine must stop at the message's terminator (the message lies in
// a buffer of exactly its size, so that the sanitizer sees a read past it) and at its output
// buffer (canary bytes after each one must stay).
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "language/elements.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/store.h"

namespace {

constexpr char kCanary = 0x5A;
constexpr size_t kCanaries = 16;

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_language: %s\n", what);
    abort();
}

bool CanariesIntact(const std::vector<char>& buffer, size_t from) {
    for (size_t i = from; i < buffer.size(); ++i)
        if (buffer[i] != kCanary) return false;
    return true;
}

// The message in a heap block of exactly its length and terminator.
std::unique_ptr<char[]> Exact(const std::string& message) {
    std::unique_ptr<char[]> p(new char[message.size() + 1]);
    memcpy(p.get(), message.c_str(), message.size() + 1);
    return p;
}

void WalkElements(const std::string& message) {
    const auto m = Exact(message);
    const char* const end = m.get() + message.size();
    const char* pos = m.get();
    size_t steps = 0;
    while (*pos) {
        const char* next = language::GetNextElement(pos);
        Check(next > pos && next <= end, "GetNextElement left the message or stood still");
        Check(strnlen(language::msgParser.ElementParam, sizeof language::msgParser.ElementParam) < sizeof language::msgParser.ElementParam,
              "the parameter is not terminated");
        Check(++steps <= message.size(), "GetNextElement took more steps than bytes");
        pos = next;
    }
    Check(language::GetNextElement(pos) == pos, "GetNextElement passed the terminator");
    for (const char* p = m.get(); p <= end; ++p) {
        const int n = language::ElementLength(p);
        Check(n >= 0 && p + n <= end, "ElementLength reaches past the terminator");
    }
}

void Collapse(const std::string& message) {
    std::vector<char> buffer(message.size() + 1 + kCanaries, kCanary);
    memcpy(buffer.data(), message.c_str(), message.size() + 1);
    language::CollapseCrLf(buffer.data());
    const size_t n = strnlen(buffer.data(), message.size() + 1);
    Check(n <= message.size(), "CollapseCrLf lengthened the message");
    Check(CanariesIntact(buffer, message.size() + 1), "CollapseCrLf wrote past the message");
}

void Render(const std::string& message, int max_length, int style) {
    const auto m = Exact(message);
    std::vector<char> out(static_cast<size_t>(max_length) + 1 + kCanaries, kCanary);
    const int n = vocab::FunctionParamText(m.get(), max_length, out.data(), style);
    Check(n >= 0 && n <= max_length && out[static_cast<size_t>(n)] == 0, "FunctionParamText length");
    Check(CanariesIntact(out, static_cast<size_t>(max_length) + 1), "FunctionParamText wrote past its buffer");
}

void Resolve(const std::string& message, int capacity) {
    const auto m = Exact(message);
    std::vector<char> text(static_cast<size_t>(capacity) + kCanaries, kCanary);
    // A text already begun: half the room holds letters.
    const int begun = capacity / 2;
    memset(text.data(), 'a', static_cast<size_t>(begun));
    text[static_cast<size_t>(begun)] = 0;
    int length = begun;
    language::ResolveMessageText(text.data(), &length, capacity, m.get());
    Check(length >= 0 && length < capacity, "ResolveMessageText length");
    Check(CanariesIntact(text, static_cast<size_t>(capacity)), "ResolveMessageText wrote past its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        frame::bReportingOff = 1;
        vocab::DbInitMemory(1);
        ready = true;
    }
    if (size < 2 || size > 12000) return 0;
    ui::SetScreenLanguage(ui::ScreenLanguage, data[0] % 5);
    const int style = data[0] / 5 % 3;
    const int room = data[1];
    const std::string message(reinterpret_cast<const char*>(data + 2), strnlen(reinterpret_cast<const char*>(data + 2), size - 2));

    const language::ParserState kept = language::SaveParserState();
    WalkElements(message);
    Collapse(message);
    Render(message, room, style);
    Render(message, vocab::PREVIEW_TEXT_MAX, 0);
    Resolve(message, room + 1);
    language::RestoreParserState(kept);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
