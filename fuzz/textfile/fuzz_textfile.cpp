// Fuzz target over the text-file readers. The first byte of an input sets the buffered reader's
// buffer size, the second the length of the caller's line buffer; the rest is the file. The file
// is read through the kind OpenTextFile picks, through the 8-bit and the UTF-16 reader directly,
// and through the buffered reader, into line buffers of exactly the given length (so that a
// write past one is seen), and each result is held against what the file holds:
// - whole-file readers: the lines joined with CR LF give the text back;
// - buffered reader: the pieces joined give the text without its line ends, none longer than
//   the buffer allows;
// and the lines the whole-file readers gave, written by their writer, read back the same.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named
// on the command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "platform/files.h"
#include "ui/File.h"
#include "../scratch_root.h"

namespace {

using Lines = std::vector<std::u16string>;
const std::u16string kName = u"\\t.txt";
const std::u16string kCopy = u"\\copy.txt";

void Check(bool ok) {
    if (!ok) abort();
}

// A device root of its own (in memory where there is one), removed at exit.
void Setup() {
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("textfile");
}

// Every line of a whole-file reader. A line too long for the buffer must be reported by its
// length, untouched, and then come whole into a buffer that holds it.
Lines ReadAll(ui::TextFile& f, int length) {
    Lines lines;
    for (;;) {
        auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(length));
        int n = f.ReadTextLine(buffer.get(), length);
        if (n < 0) return lines;
        if (n >= length) {
            buffer = std::make_unique<char16_t[]>(static_cast<size_t>(n) + 1);
            Check(f.ReadTextLine(buffer.get(), n + 1) == n);
        }
        Check(buffer[static_cast<size_t>(n)] == 0);
        lines.emplace_back(buffer.get(), static_cast<size_t>(n));
    }
}

std::unique_ptr<ui::TextFile> Open(std::unique_ptr<ui::TextFile> f) {
    Check(f && f->FileOpen() == 0);
    return f;
}

std::unique_ptr<ui::TextFile> Reader(bool unicode, const std::u16string& name, uint32_t creation) {
    const uint32_t access = ui::GENERIC_READ | ui::GENERIC_WRITE;
    if (unicode) return Open(std::make_unique<ui::UnicodeTextFile>(name.c_str(), access, 0, nullptr, creation, 0, nullptr));
    return Open(std::make_unique<ui::AnsiTextFile>(name.c_str(), access, 0, nullptr, creation, 0, nullptr));
}

// The text a whole-file reader sees: 8-bit bytes, or UTF-16 units after the mark without a
// last odd byte.
std::u16string TextOf(const std::string& file, bool unicode) {
    std::u16string text;
    if (!unicode) {
        for (char c : file) text.push_back(static_cast<unsigned char>(c));
        return text;
    }
    const size_t from = file.size() >= 2 && file.compare(0, 2, "\xFF\xFE") == 0 ? 2 : 0;
    for (size_t i = from; i + 1 < file.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(file[i]) |
                                             static_cast<unsigned char>(file[i + 1]) << 8));
    return text;
}

// The lines joined with CR LF, and a last CR LF when the text ends with one.
void CheckJoined(const Lines& lines, const std::u16string& text) {
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) joined += (i ? u"\r\n" : u"") + lines[i];
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) joined += u"\r\n";
    Check(joined == text);
}

void CheckWholeFileReader(bool unicode, const std::string& file, int length) {
    auto f = Reader(unicode, kName, ui::OPEN_EXISTING);
    const Lines lines = ReadAll(*f, length);
    CheckJoined(lines, TextOf(file, unicode));
    // Rewind starts again at the first line.
    std::vector<char16_t> first(lines.empty() ? 1 : lines[0].size() + 1);
    Check(f->Rewind(first.data(), static_cast<int>(first.size())) == (lines.empty() ? -1 : static_cast<int>(lines[0].size())));
    // The writer gives a file that reads back as the same lines.
    auto out = Reader(unicode, kCopy, ui::CREATE_ALWAYS);
    for (const std::u16string& line : lines) Check(out->WriteTextLine(line.data(), static_cast<int>(line.size())) > 0);
    out.reset();
    Check(ReadAll(*Reader(unicode, kCopy, ui::OPEN_EXISTING), length) == lines);
}

// The buffered reader's text: no CR or LF at the start, and none of a CR with the CR and LF
// bytes after it.
std::u16string BufferedText(const std::string& file) {
    std::u16string text;
    bool at_end_of_line = true;
    for (char c : file) {
        if (c == '\r') at_end_of_line = true;
        if (at_end_of_line && (c == '\r' || c == '\n')) continue;
        at_end_of_line = false;
        text.push_back(static_cast<unsigned char>(c));
    }
    return text;
}

void CheckBufferedReader(const std::string& file, uint32_t buffer_size, int length) {
    auto f = Open(std::make_unique<ui::BufferedTextFile>(kName.c_str(), ui::GENERIC_READ, 0, nullptr,
                                                         ui::OPEN_EXISTING, 0, nullptr, buffer_size));
    auto& buffered = static_cast<ui::BufferedTextFile&>(*f);
    std::u16string joined;
    bool first = true;
    for (;;) {
        auto buffer = std::make_unique<char16_t[]>(static_cast<size_t>(length));
        const int n = f->ReadTextLine(buffer.get(), length);
        if (n < 0) break;
        Check(n < length && buffer[static_cast<size_t>(n)] == 0);
        if (first && buffered.BomSeen()) {
            Check(n == 0 && f->IsUnicode() == 1);
            Check(f->ReadTextLine(buffer.get(), length) == -1);
            return;
        }
        Check(n > 0);   // never an empty line
        joined.append(buffer.get(), static_cast<size_t>(n));
        first = false;
    }
    Check(!buffered.BomSeen() && joined == BufferedText(file));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    Setup();
    const uint32_t buffer_size = data[0] < 0xC0 ? data[0] % 24 : 4096u;   // below 2 is taken as 2
    const int length = 2 + data[1] % 48;
    const std::string file(reinterpret_cast<const char*>(data) + 2, size - 2);
    Check(plat::write_file_atomic("\\t.txt", file));

    // The kind the factory picks.
    auto picked = ui::OpenTextFile(kName.c_str(), ui::GENERIC_READ, 0, nullptr, ui::OPEN_EXISTING, 0, nullptr);
    Check(picked != nullptr);
    const bool unicode = file.size() < 2 || file.compare(0, 2, "\xFF\xFE") == 0;
    Check(picked->IsUnicode() == (unicode ? 1 : 0));

    CheckWholeFileReader(false, file, length);
    CheckWholeFileReader(true, file, length);
    CheckBufferedReader(file, buffer_size, length);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
