// The device root filled from the default device image at start (see root_fill.h).
#include "host/root_fill.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/trace.h"

namespace fs = std::filesystem;

namespace host {
namespace {

struct Entry {
    std::string path;   // the device path, Latin-1: "\Storage Card\VOC\KEYS.1"
    fs::path from;      // the entry in the image
    bool folder = false;
};

// Latin-1 upper case, the device's comparison of names.
std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) ch = static_cast<char>(c - 32);
    }
    return out;
}

bool Exists(const std::string& path) { return plat::get_attributes(path) != plat::kInvalidAttributes; }

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }
std::string LeafOf(const std::string& path) { return path.substr(path.rfind('\\') + 1); }

// The image's folders and files, each folder before what it holds; false (with the reason on
// standard error) when the image cannot be read.
bool ListImage(const std::string& image, std::vector<Entry>* out) {
    std::error_code ec;
    if (!fs::is_directory(image, ec)) {
        fprintf(stderr, "tolvern: the default device image %s is missing (build it with ./run.sh)\n", image.c_str());
        return false;
    }
    fs::recursive_directory_iterator it(image, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& from = it->path();
        if (from.filename().string().starts_with(".")) {
            it.disable_recursion_pending();
            continue;
        }
        Entry e;
        e.from = from;
        for (const fs::path& part : from.lexically_relative(image)) e.path += "\\" + plat::utf8_to_latin1(part.string());
        std::error_code kind;
        e.folder = it->is_directory(kind);
        out->push_back(std::move(e));
    }
    if (ec) {
        fprintf(stderr, "tolvern: cannot read the default device image %s: %s\n", image.c_str(), ec.message().c_str());
        return false;
    }
    // A name sorts after every name it begins with, so a folder still comes before its entries.
    std::sort(out->begin(), out->end(), [](const Entry& a, const Entry& b) { return Folded(a.path) < Folded(b.path); });
    return true;
}

enum class RecordState { Missing, Read, NotUnderstood };

// The record's paths, folded, with their lines as written.
RecordState ReadRecord(std::map<std::string, std::string>* known) {
    std::string bytes;
    if (!plat::read_file(kImageRecordPath, &bytes)) return Exists(kImageRecordPath) ? RecordState::NotUnderstood : RecordState::Missing;
    std::istringstream in(bytes);
    std::string line;
    if (!std::getline(in, line) || line != kImageRecordHeader) return RecordState::NotUnderstood;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] != '\\') return RecordState::NotUnderstood;
        known->emplace(Folded(line), line);
    }
    return RecordState::Read;
}

// For an index or cache the program makes from other files of its folder, the pattern of
// those files ("*.1" for RAVU.1, "CITYDUSK.ZYN" for CITYDUSK.THB); empty for any other file.
std::string SourcesOf(const std::string& path) {
    const std::string leaf = Folded(LeafOf(path));
    if (leaf.size() > 5 && leaf.starts_with("RAVU.") &&
        std::all_of(leaf.begin() + 5, leaf.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "*" + leaf.substr(4);
    if (leaf.size() > 4 && leaf.ends_with(".THB")) return leaf.substr(0, leaf.size() - 4) + ".ZYN";
    return {};
}

// True when the root holds a file of the pattern in the folder other than the index itself.
bool RootHoldsSources(const std::string& index, const std::string& pattern) {
    for (const plat::FindEntry& f : plat::find_files(FolderOf(index) + "\\" + pattern))
        if (!f.is_directory() && Folded(f.name) != Folded(LeafOf(index))) return true;
    return false;
}

bool CopyIn(const fs::path& from, const std::string& device, const char** problem) {
    std::ifstream in(from, std::ios::binary);
    std::stringstream bytes;
    std::error_code size;
    if (!(bytes << in.rdbuf()) && fs::file_size(from, size) != 0) {
        *problem = "the image's file cannot be read";
        return false;
    }
    if (!plat::write_file_atomic(device, bytes.str())) {
        *problem = plat::file_error_name(plat::file_last_error());
        return false;
    }
    return true;
}

bool MakeFolder(const std::string& device, const char** problem) {
    if (plat::create_directory(device)) return true;
    *problem = plat::file_error_name(plat::file_last_error());
    return false;
}

// The folders above a file that the root lacks, made from the top.
bool MakeParents(const std::string& device, const char** problem) {
    std::vector<std::string> missing;
    for (std::string f = FolderOf(device); !f.empty() && !Exists(f); f = FolderOf(f)) missing.push_back(f);
    for (auto f = missing.rbegin(); f != missing.rend(); ++f) {
        if (!MakeFolder(*f, problem)) return false;
        plat::trace("host", "filled %s", f->c_str());
    }
    return true;
}

}  // namespace

void fill_root(const std::string& image) {
    std::vector<Entry> entries;
    if (!ListImage(image, &entries)) return;

    std::map<std::string, std::string> known;
    const RecordState record = ReadRecord(&known);
    // A root that holds none of the image's top-level entries is new or emptied: a fresh device.
    const bool fresh = std::none_of(entries.begin(), entries.end(), [](const Entry& e) {
        return e.path.find('\\', 1) == std::string::npos && Exists(e.path);
    });
    if (record == RecordState::NotUnderstood && !fresh) {
        fprintf(stderr, "tolvern: the device root's record %s is not understood: nothing of the image is filled\n",
                kImageRecordPath);
        return;
    }
    // Without a record the root was made by a build that filled it at every start: it takes
    // what it lacks once more, as that build would have, and from then on keeps its gaps.
    const bool all = fresh || record == RecordState::Missing;

    std::set<std::string> wanted;
    for (const Entry& e : entries)
        if ((all || !known.contains(Folded(e.path))) && !Exists(e.path)) wanted.insert(Folded(e.path));
    std::set<std::string> left_out;
    for (const Entry& e : entries) {
        if (e.folder || !wanted.contains(Folded(e.path))) continue;
        const std::string sources = SourcesOf(e.path);
        if (sources.empty() || !RootHoldsSources(e.path, sources)) continue;
        // Sources filled now were not in the root: those the root holds are its own.
        left_out.insert(Folded(e.path));
        plat::trace("host", "not filled %s: the files it is made from are the root's own", e.path.c_str());
    }

    for (const Entry& e : entries) {
        const std::string key = Folded(e.path);
        if (!wanted.contains(key) || left_out.contains(key)) continue;
        const char* problem = nullptr;
        bool done = MakeParents(e.path, &problem);
        if (done) done = e.folder ? MakeFolder(e.path, &problem) : CopyIn(e.from, e.path, &problem);
        if (done)
            plat::trace("host", "filled %s", e.path.c_str());
        else
            fprintf(stderr, "tolvern: cannot fill %s of the device root: %s\n", e.path.c_str(), problem);
    }
    if (record == RecordState::NotUnderstood) return;

    // The record names what the root has had: entries there now or left out on purpose, and
    // what it named before. An entry that could not be filled is tried again next time.
    std::map<std::string, std::string> now = known;
    for (const Entry& e : entries)
        if (left_out.contains(Folded(e.path)) || Exists(e.path)) now.emplace(Folded(e.path), e.path);
    if (record == RecordState::Read && now == known) return;
    std::string text = std::string(kImageRecordHeader) + "\n";
    for (const auto& [key, line] : now) text += line + "\n";
    if (!plat::write_file_atomic(kImageRecordPath, text))
        fprintf(stderr, "tolvern: cannot write the device root's record %s: %s\n", kImageRecordPath,
                plat::file_error_name(plat::file_last_error()));
}

}  // namespace host
