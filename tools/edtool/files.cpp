// edtool's file commands: a text file's lines as the text-file reader gives them, standard
// input written as a new text file, and the file browser's list of a folder.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/File.h"
#include "edtool.h"
#include "ui/filebrws.h"

namespace edtool {

namespace {

// UTF-16 to UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* s, size_t n) {
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// UTF-8 to UTF-16; a byte that does not start a valid sequence is taken as a Latin-1 character
// (as the platform does with host names).
std::u16string Utf8ToUtf16(const std::string& s) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        const int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xC2 && b <= 0xDF ? 1 : 0;
        uint32_t c = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + static_cast<size_t>(k) >= n || (p[i + k] & 0xC0) != 0x80) ok = false;
            else c = c << 6 | (p[i + k] & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid sequences.
        if (extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ok = false;
        if (!ok) {
            out.push_back(b);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Makes the file's folder the device root and gives the file's device path ("\NAME") in
// UTF-16 (and in Latin-1 when asked); false (with a message) for a name the device cannot hold.
bool DeviceName(const char* host_file, std::u16string* name, std::string* latin1_path = nullptr) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(host_file, ec);
    bool lossless = false;
    const std::string latin1 = ec ? std::string() : plat::utf8_to_latin1(p.filename().string(), &lossless);
    if (ec || latin1.empty() || !lossless) {
        fprintf(stderr, "edtool: %s: not a name the device can hold\n", host_file);
        return false;
    }
    plat::set_device_root(p.parent_path().string());
    name->assign(1, u'\\');
    for (char c : latin1) name->push_back(static_cast<unsigned char>(c));
    if (latin1_path) *latin1_path = "\\" + latin1;
    return true;
}

}  // namespace

// The lines of a text file as the text-file reader OpenTextFile picks gives them, one an output
// line in UTF-8.
int Lines(int argc, char** argv) {
    if (argc != 1) return Usage();
    std::u16string name;
    std::string path;
    if (!DeviceName(argv[0], &name, &path)) return 1;
    // The reader's look at a missing file would leave an empty one behind.
    const uint32_t attributes = plat::get_attributes(path);
    if (attributes == plat::kInvalidAttributes || (attributes & plat::kAttrDirectory)) {
        fprintf(stderr, "edtool: %s: no such file\n", argv[0]);
        return 1;
    }
    std::unique_ptr<ui::TextFile> file = ui::OpenTextFile(name.c_str(), ui::GENERIC_READ, ui::FILE_SHARE_READ, nullptr,
                                                          ui::OPEN_EXISTING, ui::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!file || file->FileOpen() != 0) {
        fprintf(stderr, "edtool: %s: cannot open (%s)\n", argv[0], plat::file_error_name(plat::file_last_error()));
        return 1;
    }
    std::vector<char16_t> buffer(256);
    for (;;) {
        const int n = file->ReadTextLine(buffer.data(), static_cast<int>(buffer.size()));
        if (n < 0) break;
        if (static_cast<size_t>(n) >= buffer.size()) {   // too long for the buffer: read it again
            buffer.resize(static_cast<size_t>(n) + 1);
            continue;
        }
        const std::string line = Utf16ToUtf8(buffer.data(), static_cast<size_t>(n)) + "\n";
        fwrite(line.data(), 1, line.size(), stdout);
    }
    if (fflush(stdout) != 0 || ferror(stdout)) return 1;
    return 0;
}

// Standard input's lines (UTF-8, ended by LF or CR LF) written as a new text file.
int Write(int argc, char** argv) {
    if (argc != 1) return Usage();
    std::u16string name;
    if (!DeviceName(argv[0], &name)) return 1;
    std::string input;
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, stdin)) > 0) input.append(chunk, got);
    if (ferror(stdin)) {
        fputs("edtool: cannot read standard input\n", stderr);
        return 1;
    }
    // Every line is taken before anything is written: refused input leaves the file as it was.
    std::vector<std::u16string> lines;
    for (std::string& line : plat::split_lines(input)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(Utf8ToUtf16(line));
        if (lines.back().size() > static_cast<size_t>(ui::kMaxTextBytes / 2)) {
            fprintf(stderr, "edtool: %s: line %zu is longer than a text file's line may be; nothing written\n", argv[0],
                    lines.size());
            return 1;
        }
    }
    // The text goes to a temporary file beside the file (named as the program's own saves name
    // theirs, so that a start of the device clears one left behind) and is renamed into place:
    // a card that fills up half-way leaves the file before as it was.
    std::u16string temporary = u"\\.~";
    temporary.append(name, 1, 40);
    temporary += u".edtool";
    const std::string host_temporary = plat::host_path(std::string(temporary.begin(), temporary.end()));
    bool written = false;
    {
        std::unique_ptr<ui::TextFile> file = ui::OpenTextFile(temporary.c_str(), ui::GENERIC_WRITE, 0, nullptr,
                                                              ui::CREATE_ALWAYS, ui::FILE_ATTRIBUTE_NORMAL, nullptr);
        written = file && file->FileOpen() == 0;
        for (size_t i = 0; written && i < lines.size(); ++i)
            written = file->WriteTextLine(lines[i].data(), static_cast<int>(lines[i].size())) >= 0;
    }
    const std::string why = plat::file_error_name(plat::file_last_error());
    std::error_code ec;
    if (written) std::filesystem::rename(host_temporary, std::filesystem::absolute(argv[0]), ec);
    if (!written || ec) {
        std::filesystem::remove(host_temporary, ec);
        fprintf(stderr, "edtool: %s: cannot write (%s); the file before stays\n", argv[0], why.c_str());
        return 1;
    }
    return 0;
}

// The browser's list of a folder with all files shown, or the files that match the patterns.
int List(int argc, char** argv) {
    if (argc < 2) return Usage();
    plat::set_device_root(argv[0]);
    std::string filter;
    for (int i = 2; i < argc; ++i) {
        bool exact = true;
        filter += plat::utf8_to_latin1(argv[i], &exact);
        filter += '\0';
        if (!exact) {
            fprintf(stderr, "edtool: pattern outside Latin-1: %s\n", argv[i]);
            return 1;
        }
    }
    filter += '\0';
    ui::FileBrowser& b = ui::Browser;
    b.m_bFolder = 0;
    b.m_bAllFiles = argc > 2 ? 0 : 1;
    b.SetFilter(argc > 2 ? filter.c_str() : nullptr);
    const std::string folder = plat::utf8_to_latin1(argv[1]);
    const int count = b.Fill(folder.c_str());
    const uint32_t attributes = plat::get_attributes(folder);
    if (!b.m_bRoot && (attributes == plat::kInvalidAttributes || !(attributes & plat::kAttrDirectory))) {
        fprintf(stderr, "edtool: no such folder: %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const ui::BrowseEntry* e = b.Entry(i);
        printf("%c %s\n", e->folder() ? 'd' : 'f', plat::latin1_to_utf8(e->name).c_str());
    }
    return 0;
}

}  // namespace edtool
