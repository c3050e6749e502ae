// icontool: the icon sets on the command line, for tests and reviewers.
//
//   icontool [--root DIR] list [--set N] [--size S]
//   icontool [--root DIR] export NAME OUT.png [--set N] [--size S] [--exact]
//   icontool [--root DIR] bmp NAME OUT.bmp [--set N] [--size S]
//   icontool [--root DIR] check
//   icontool pack PNGDIR OUT [--png]
//
// See docs/tools.md. Exit status: 0 done, 1 absent / refused / damaged, 2 usage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "vocab/icon.h"
#include "vocab/icon_pictures.h"
#include "vocab/imprtico.h"

using namespace vocab;
namespace fs = std::filesystem;

namespace {

// Returns the exit status for wrong usage, so a caller can end with "return Usage()".
int Usage() {
    fputs("usage: icontool [--root DIR] list [--set N] [--size S]\n"
          "       icontool [--root DIR] export NAME OUT.png [--set N] [--size S] [--exact]\n"
          "       icontool [--root DIR] bmp NAME OUT.bmp [--set N] [--size S]\n"
          "       icontool [--root DIR] check\n"
          "       icontool [--root DIR] import FILE [--name N] [--rotate 0..3] [--no-aspect]\n"
          "R (--rotate): 0 a quarter turn, 1 a half turn, 2 three quarters, 3 none (the default)\n"
          "       icontool pack PNGDIR OUT [--png]\n"
          "N: icon set 0-3; S: size 0 (53x44), 1 (74x62), 2 (148x124)\n",
          stderr);
    return 2;
}

// Reads a path of the host as it stands, without the device root. An empty file is a success with
// no bytes; only one that cannot be opened gives false.
bool ReadHost(const std::string& path, std::vector<uint8_t>* bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    bytes->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

// Writes to a ".tmp" file beside the target and then renames it, so a target that already exists
// stays in place while the data is being written.
bool WriteHost(const std::string& path, const void* data, size_t n) {
    const std::string temp = path + ".tmp";
    {
        // The block closes the stream, which also writes out its buffer, before the file is
        // renamed.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f) return false;
        f.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
        if (!f) return false;
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    return !ec;
}

// The name field ends at the first zero byte, but a full field has none, so the length of the
// field has to stop the search as well.
std::string RecordName(const uint8_t* record) {
    size_t n = 0;
    while (n < kIconNameField && record[n]) ++n;
    return std::string(reinterpret_cast<const char*>(record), n);
}

// The marker of the extra set from the first line of "XTRA.def".
void LoadXtraMarker() {
    std::string text;
    if (!plat::read_file("\\Storage Card\\ICONS\\XTRA.def", &text)) return;
    const size_t end = text.find_first_of("\r\n");
    const std::string line = text.substr(0, end);
    // Only a first line of exactly one character sets the marker: "X" does, "XY" or an empty line
    // leaves it unset.
    if (line.size() == 1) SetXtraIconMarker(line[0]);
}

// Finds an icon: in one set and size when --set is given, else as key drawing finds it.
bool Locate(const char* name, int set, int* size, int exact, IconRef* ref) {
    // *size is both request and answer: it goes in as the wanted size and comes back as the size
    // at which the icon was found. Callers have to use the new value to decode the entry.
    if (set < 0) return GetIconBitsForDraw(name, size, ref, exact) != 0;
    if (FindIconInSet(set, *size, name, ref)) return true;
    if (exact) return false;
    // Without exact the other sizes are tried from the largest down: when size 1 is missing, 2
    // comes first and then 0.
    for (int other = 2; other >= 0; --other)
        if (other != *size && FindIconInSet(set, other, name, ref)) {
            *size = other;
            return true;
        }
    return false;
}

// The pixels of a set icon, decoded at its size.
bool IconPixels(const IconRef& ref, int size, IconPicture* out, std::string* error) {
    // Byte 9 of the record tells the two kinds of entry apart: not zero is the device's own
    // format, which is drawn into palette indexes and converted here; zero is an ordinary picture
    // file, which DecodePicture reads.
    if (ref.record[9]) {
        const ui::IconDims& d = ui::IconSizes[size];
        // Rows of the drawing buffer are rounded up to four bytes: a width of 53 takes 56. The
        // copy below skips the padding, so the result has exactly width times height pixels.
        const size_t stride = (static_cast<size_t>(d.width) + 3) & ~size_t{3};
        std::vector<uint8_t> pixels(stride * static_cast<size_t>(d.height));
        if (!DrawSetZyIcon(ref, size, pixels.data())) {
            *error = "not decodable in the device's format";
            return false;
        }
        out->width = d.width;
        out->height = d.height;
        out->argb.resize(static_cast<size_t>(d.width) * static_cast<size_t>(d.height));
        // Each palette index becomes an RGB value with full alpha, as the indexes carry no
        // transparency of their own here.
        for (int y = 0; y < d.height; ++y)
            for (int x = 0; x < d.width; ++x)
                out->argb[static_cast<size_t>(y) * static_cast<size_t>(d.width) + static_cast<size_t>(x)] =
                    0xFF000000u | PaletteRgb(pixels[stride * static_cast<size_t>(y) + static_cast<size_t>(x)]);
        return true;
    }
    const uint8_t* data = nullptr;
    size_t length = 0;
    if (!IconRefData(ref, size, &data, &length)) {
        *error = "entry outside its data file";
        return false;
    }
    // The record calls this entry a picture but its data starts like the device's format. It is
    // reported as an error of its own, which is clearer than a failed decode.
    if (length >= 2 && data[0] == 'Z' && data[1] == 'Y') {
        *error = "picture entry in the device's format";
        return false;
    }
    return DecodePicture(data, length, out, error);
}

// Prints one line per record: set, size, name, kind and the two 32-bit little-endian numbers at
// bytes 10 and 14. A filter of -1 lets every set or size through, and combinations without a file
// name are skipped.
int List(int only_set, int only_size) {
    for (int set = 0; set < kIconSets; ++set)
        for (int size = 0; size < kIconSizes; ++size) {
            if ((only_set >= 0 && set != only_set) || (only_size >= 0 && size != only_size)) continue;
            if (!IconSetFileName(set, size)) continue;
            const IconIndexView index = IconSetIndex(set, size);
            for (uint32_t i = 0; i < index.count; ++i) {
                const uint8_t* r = index.records + static_cast<size_t>(i) * kIconRecordSize;
                printf("%d %d %s %s %u %u\n", set, size, RecordName(r).c_str(), r[9] ? "zy" : "pic", ReadLE32(r + 10),
                       ReadLE32(r + 14));
            }
        }
    return 0;
}

// Writes one icon as PNG. Locate may change size, so the decoding and the printed line both use
// the size really found, and ref.set tells which set it came from.
int Export(const char* name, const char* out, int set, int size, int exact) {
    IconRef ref{};
    if (!Locate(name, set, &size, exact, &ref)) {
        fprintf(stderr, "icontool: no icon \"%s\"\n", name);
        return 1;
    }
    IconPicture picture;
    std::string error;
    std::vector<uint8_t> png;
    if (!IconPixels(ref, size, &picture, &error) || !EncodePng(picture, &png, &error)) {
        fprintf(stderr, "icontool: %s: %s\n", name, error.c_str());
        return 1;
    }
    if (!WriteHost(out, png.data(), png.size())) {
        fprintf(stderr, "icontool: cannot write %s\n", out);
        return 1;
    }
    printf("%s set %d size %d %dx%d\n", name, ref.set, size, picture.width, picture.height);
    return 0;
}

int Bmp(const char* name, const char* out, int set, int size) {
    // Without a set: the first set that holds the icon in the device's format.
    IconRef ref{};
    bool found = false;
    // Set 1 is tried before set 0. When a set was asked for, the others are skipped.
    for (int s : {1, 0, 2, 3}) {
        if (set >= 0 && s != set) continue;
        // A fresh copy for each set, because Locate may change it even for an icon that is then
        // passed over.
        int at = size;
        // Without a set, an icon stored as an ordinary picture is passed over in favour of a later
        // set. With a set it is accepted here and refused below, so the message says that the
        // format is wrong and not that the icon is missing.
        if (Locate(name, s, &at, 0, &ref) && (ref.record[9] || set >= 0)) {
            size = at;
            found = true;
            break;
        }
    }
    if (!found) {
        fprintf(stderr, "icontool: no icon \"%s\"\n", name);
        return 1;
    }
    const uint8_t* data = nullptr;
    size_t length = 0;
    std::vector<uint8_t> bmp;
    // The order matters: the data is looked up only for a record in the device's format, and
    // converted only when the lookup gave a range.
    if (!ref.record[9] || !IconRefData(ref, size, &data, &length) || !ZyIconToBmp(data, length, &bmp)) {
        fprintf(stderr, "icontool: %s is not an icon in the device's format\n", name);
        return 1;
    }
    if (!WriteHost(out, bmp.data(), bmp.size())) {
        fprintf(stderr, "icontool: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

// Every category file under the category folder: each line must name an icon of the sets.
int CheckCategories(const std::string& folder, int* faults) {
    // Counts the entry lines of this folder and those below it; faults are added to the caller's
    // counter, which runs on through the recursion.
    int lines = 0;
    for (const plat::FindEntry& e : plat::find_files(folder + "\\*.*")) {
        // Following these two would walk the same folders again without end.
        if (e.name == "." || e.name == "..") continue;
        const std::string path = folder + "\\" + e.name;
        if (e.attributes & plat::kAttrDirectory) {
            lines += CheckCategories(path, faults);
            continue;
        }
        std::string upper = e.name;
        for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        // A .NAM file holds a shown name, not icon names, and the import lists are left out too.
        // The length test comes first because compare must not start before the beginning of a
        // short name.
        if ((upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".NAM") == 0) || upper == "IMPORTS" ||
            upper == "IMPORTS.TMP")
            continue;
        std::string text;
        if (!plat::read_file(path, &text)) continue;
        int number = 0;
        for (std::string line : plat::split_lines(text)) {
            // Counted before empty lines are skipped, so the printed number is the line's real
            // place in the file.
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // The icon name ends at the first blank or tab; whatever follows it is not checked.
            const std::string name = line.substr(0, line.find_first_of(" \t"));
            ++lines;
            if (!FindIcon(name.c_str())) {
                printf("%s:%d: no icon \"%s\"\n", path.c_str(), number, name.c_str());
                ++*faults;
            }
        }
    }
    return lines;
}

// Checks each table for its length, its order and its pictures, then the category files. It goes
// on after a fault to report the others, and the status is 1 when there was at least one.
int Check() {
    int faults = 0, entries = 0;
    for (int set = 0; set < kIconSets; ++set)
        for (int size = 0; size < kIconSizes; ++size) {
            const char* file = IconSetFileName(set, size);
            if (!file) continue;
            const std::string base = std::string("\\Storage Card\\ICONS\\") + file;
            std::string tbl;
            if (!plat::read_file(base + ".tbl", &tbl)) continue;
            // The division below drops the partial record, so the whole records before it are
            // still checked.
            if (tbl.size() % kIconRecordSize) {
                printf("%s.tbl: partial record at the end\n", file);
                ++faults;
            }
            const size_t count = tbl.size() / kIconRecordSize;
            const uint8_t* records = reinterpret_cast<const uint8_t*>(tbl.data());
            bool sorted = true;
            for (size_t i = 1; i < count; ++i) {
                const std::string a = RecordName(records + (i - 1) * kIconRecordSize);
                const std::string b = RecordName(records + i * kIconRecordSize);
                // Names have to rise strictly: two equal names in a row are a fault just like a
                // wrong order.
                if (IconNameCompare(a.c_str(), b.c_str()) >= 0) {
                    printf("%s.tbl: record %zu \"%s\" not after \"%s\"\n", file, i, b.c_str(), a.c_str());
                    sorted = false;
                    ++faults;
                }
            }
            // The pictures of a table out of order are not looked at; it counts only with the
            // faults found so far.
            if (!sorted) continue;
            size_t zyn_size = 0;
            // A table without records needs no data file.
            if (count && !MapIconSet(set, size, &zyn_size)) {
                printf("%s.zyn: missing or empty\n", file);
                ++faults;
                continue;
            }
            const ui::IconDims& d = ui::IconSizes[size];
            for (size_t i = 0; i < count; ++i) {
                // The reference is filled from the record itself and not by a search for its name,
                // so it is exactly this record that gets tested.
                IconRef ref{};
                memcpy(ref.record, records + i * kIconRecordSize, kIconRecordSize);
                ref.set = set;
                const std::string name = RecordName(ref.record);
                ++entries;
                if (name.empty() || name.size() > 8) {
                    printf("%s.tbl: record %zu has a bad name\n", file, i);
                    ++faults;
                    continue;
                }
                IconPicture picture;
                std::string error;
                // Decoding is only half of the test: the picture must also have the exact measures
                // of its size, for example 53x44 for size 0.
                if (!IconPixels(ref, size, &picture, &error)) {
                    printf("%s: %s: %s\n", file, name.c_str(), error.c_str());
                    ++faults;
                } else if (picture.width != d.width || picture.height != d.height) {
                    printf("%s: %s: %dx%d, not %dx%d\n", file, name.c_str(), picture.width, picture.height, d.width,
                           d.height);
                    ++faults;
                }
            }
        }
    const int lines = CheckCategories("\\Storage Card\\ICONS\\CATS", &faults);
    printf("%d entries, %d category lines, %d faults\n", entries, lines, faults);
    return faults ? 1 : 0;
}

// Builds OUT.tbl and OUT.zyn from the PNG files of a host folder. The first file that fails ends
// the run before anything is written, so no set comes out with icons missing.
int Pack(const std::string& dir, const std::string& out, bool as_png) {
    std::vector<IconPackEntry> entries;
    std::error_code ec;
    std::vector<fs::path> files;
    // With the error code given, a folder that cannot be opened yields an empty loop instead of an
    // exception; the check after the loop reports it.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    if (ec) {
        fprintf(stderr, "icontool: cannot read %s\n", dir.c_str());
        return 1;
    }
    // A directory is listed in no fixed order; sorting makes the order of work, and so the first
    // error reported, the same on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        std::string ext = p.extension().string();
        for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (ext != ".png") continue;
        bool lossless = true;
        // The icon name is the file name without its extension, in Latin-1. A name with characters
        // outside Latin-1 is refused, since a replacement could make two names equal.
        const std::string name = plat::utf8_to_latin1(p.stem().string(), &lossless);
        std::vector<uint8_t> bytes;
        IconPicture picture;
        std::string error;
        // The picture is decoded even when --png stores the file's bytes unchanged, so a damaged
        // file is caught here.
        if (!lossless || !ReadHost(p.string(), &bytes) || !DecodePicture(bytes.data(), bytes.size(), &picture, &error)) {
            fprintf(stderr, "icontool: %s: %s\n", p.string().c_str(), error.empty() ? "unreadable" : error.c_str());
            return 1;
        }
        IconPackEntry entry;
        entry.name = name;
        entry.zy = as_png ? 0 : 1;
        entry.bytes = as_png ? std::move(bytes) : PictureToZyIcon(picture);
        entries.push_back(std::move(entry));
    }
    std::string tbl, zyn, error;
    if (!PackIconSet(std::move(entries), &tbl, &zyn, &error)) {
        fprintf(stderr, "icontool: %s\n", error.c_str());
        return 1;
    }
    // The data goes first: if it cannot be written, the table is not replaced.
    if (!WriteHost(out + ".zyn", zyn.data(), zyn.size()) || !WriteHost(out + ".tbl", tbl.data(), tbl.size())) {
        fprintf(stderr, "icontool: cannot write %s\n", out.c_str());
        return 1;
    }
    printf("%zu icons\n", tbl.size() / kIconRecordSize);
    return 0;
}

// The import's message, why a picture or a name was refused, on standard error.
void PrintNotice(const char* text) { fprintf(stderr, "icontool: %s\n", plat::latin1_to_utf8(text).c_str()); }

// A host picture imported as the import menu's OK does it: rotation 0 (90 degrees), 1 (180),
// 2 (270) or 3 (none), the name derived from the file unless given.
int Import(const std::string& file, const std::string& name, int rotate, bool keep_aspect) {
    // Set before the import runs, so that the reasons for a refusal reach standard error.
    SetImportNoticeSink(PrintNotice);
    std::vector<uint8_t> bytes;
    if (!ReadHost(file, &bytes)) {
        fprintf(stderr, "icontool: cannot read %s\n", file.c_str());
        return 1;
    }
    std::string made;
    // Only the last part of the path is passed on, since the icon name is derived from it when
    // none is given: "pics/Dog.png" is handed over as "Dog.png".
    const std::string base = fs::path(file).filename().string();
    const std::string latin_name = plat::utf8_to_latin1(name);
    // A null name asks for the derived one; an empty --name therefore acts as if it were not
    // given.
    if (!IconImportData(std::string(bytes.begin(), bytes.end()), plat::utf8_to_latin1(base).c_str(),
                        name.empty() ? nullptr : latin_name.c_str(), rotate, keep_aspect, &made)) {
        fprintf(stderr, "icontool: %s was not imported\n", file.c_str());
        return 1;
    }
    printf("%s\n", made.c_str());
    return 0;
}

// The whole text must be a number within the limits: "3x" and an empty text fail. A number too
// large for long is capped by strtol and then fails the range test on the platform's limits. *out
// is written only on success.
bool ParseInt(const char* text, int low, int high, int* out) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Options may stand before, between or after the words; the first word left over is the command,
// and the number of words has to fit it.
int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root = ".";
    // -1 means not given: list then shows every set and size, while export and bmp search the sets
    // themselves and start at size 2. Rotation 3 is none.
    int set = -1, size = -1, exact = 0, rotate = 3;
    bool png = false, keep_aspect = true;
    std::string name;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option without its value matches none of the branches that need one and ends in the
        // "--" branch, which prints the usage.
        const bool has_value = i + 1 < args.size();
        if (a == "--root" && has_value) {
            root = args[++i];
        } else if (a == "--set" && has_value) {
            if (!ParseInt(args[++i].c_str(), 0, kIconSets - 1, &set)) return Usage();
        } else if (a == "--size" && has_value) {
            if (!ParseInt(args[++i].c_str(), 0, kIconSizes - 1, &size)) return Usage();
        } else if (a == "--exact") {
            exact = 1;
        } else if (a == "--png") {
            png = true;
        } else if (a == "--name" && has_value) {
            name = args[++i];
        } else if (a == "--rotate" && has_value) {
            if (!ParseInt(args[++i].c_str(), 0, 3, &rotate)) return Usage();
        } else if (a == "--no-aspect") {
            keep_aspect = false;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) return Usage();
    const std::string& command = words[0];
    // Packing works on host files alone, so it runs before the device root and the settings are
    // set up.
    if (command == "pack" && words.size() == 3) return Pack(words[1], words[2], png);
    frame::bReportingOff = 1;
    frame::SettingsReset(frame::status);
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    // Has to come before the marker is loaded and before any icon is looked up, because both read
    // device paths below this root.
    plat::set_device_root(root);
    LoadXtraMarker();
    int result = 2;
    if (command == "list" && words.size() == 1)
        result = List(set, size);
    else if (command == "export" && words.size() == 3)
        result = Export(plat::utf8_to_latin1(words[1]).c_str(), words[2].c_str(), set, size < 0 ? 2 : size, exact);
    else if (command == "bmp" && words.size() == 3)
        result = Bmp(plat::utf8_to_latin1(words[1]).c_str(), words[2].c_str(), set, size < 0 ? 2 : size);
    else if (command == "check" && words.size() == 1)
        result = Check();
    else if (command == "import" && words.size() == 2)
        result = Import(words[1], name, rotate, keep_aspect);
    else
        return Usage();
    // The sets opened by the command are closed once its result is known.
    IconSetsCloseAll();
    return result;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
