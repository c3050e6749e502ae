// The program-list reader and the missing-program log.
#include "sqplist.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace vocab {

// Turns the bytes of a list file into the table Sqps, which the loading code and the program menu
// read. ReadSqpList picks the file and hands its bytes to ParseSqpList, which pulls cleaned lines
// from SqpLineReader and calls CheckSqpFile back for the names it accepts. Reader and parser add
// to one list of problems, which is traced once the parse is over. Entries refer to each other by
// position, so their order in the file matters: a companion must stand after the program it loads
// with.
SqpList Sqps;
// Indexed by blank overlay number and coded as in SqpSizeToLocations, so the order is 84, 60, 45,
// 15, 8 and 4 keys. The menu texts that start at PROMPT_LOAD_BLANK_84 must keep the same order.
const int BlankOverlayLocations[BLANK_OVERLAYS] = {5, 7, 1, 3, 2, 4};

namespace {

// The lines of the file: the "#IFPC" blocks and the three conditional directives left out,
// each line without its line end and cut to SQP_LINE_MAX characters.
class SqpLineReader {
public:
    SqpLineReader(const std::string& bytes, std::vector<std::string>& problems) : bytes_(bytes), problems_(problems) {}

    // Once the bytes are used up it keeps returning nullopt, so a caller may ask for several lines
    // and test just the last.
    std::optional<std::string> Next() {
        for (;;) {
            std::optional<std::string> line = Raw();
            if (!line) return std::nullopt;
            if (frame::StartsWithNoCase(*line, "#IFPC")) {
                // Up to and with the next "#ENDIF".
                while ((line = Raw()) && !frame::StartsWithNoCase(*line, "#ENDIF")) {
                }
                // A block without its "#ENDIF" swallows the rest of the file.
                if (!line) return std::nullopt;
                continue;
            }
            // Only the directive lines go; what stands between "#IFDEVICE" and "#ENDIF" is kept as
            // ordinary lines.
            if (frame::StartsWithNoCase(*line, "#IFDEVICE") || frame::StartsWithNoCase(*line, "#ENDIF")) continue;
            return line;
        }
    }

private:
    std::optional<std::string> Raw() {
        if (pos_ >= bytes_.size()) return std::nullopt;
        size_t end = bytes_.find('\n', pos_);
        if (end == std::string::npos) end = bytes_.size();
        std::string line = bytes_.substr(pos_, end - pos_);
        // Without a final line feed this lands one past the size, hence the >= test above. A file
        // that ends in a line feed gives no extra empty line.
        pos_ = end + 1;
        ++number_;
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // A NUL ends the line as it would end a line read into a text buffer.
        const size_t nul = line.find('\0');
        if (nul != std::string::npos) line.resize(nul);
        // Measured after the line end and anything behind a NUL are gone, so these do not count
        // towards the limit.
        if (line.size() > static_cast<size_t>(SQP_LINE_MAX)) {
            problems_.push_back("line " + std::to_string(number_) + " is longer than 500 characters: cut");
            line.resize(SQP_LINE_MAX);
        }
        return line;
    }

    const std::string& bytes_;
    std::vector<std::string>& problems_;
    size_t pos_ = 0;
    int number_ = 0;
};

// Text that does not begin with a number gives 0, which the parser takes as an unknown size or as
// no start area.
int ToInt(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

// The codes do not rise with the size (45 gives 1, 84 gives 5), so they must not be compared as
// sizes.
int SqpSizeToLocations(int size) {
    switch (size) {
    case 4: return 4;
    case 8: return 2;
    case 15: return 3;
    case 45: return 1;
    case 60: return 7;
    case 84: return 5;
    default: return 0;
    }
}

bool SqpIsMti(const std::string& name) {
    return name.find('\\') != std::string::npos && !frame::StartsWithNoCase(name, "ESP\\");
}

// Names are joined into card paths, so parts that would change the folder are turned down. A
// single backslash inside stays allowed, since MTI names need it.
bool SqpNameUsable(const std::string& name) {
    if (name.empty() || name.size() > 200) return false;
    if (name.front() == '\\' || name.back() == '\\') return false;
    if (name.find("..") != std::string::npos || name.find("\\\\") != std::string::npos) return false;
    // Taken as unsigned so that bytes from 128 up are not negative and do not fail the test for
    // control bytes.
    for (unsigned char c : name)
        if (c < 32 || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return false;
    return true;
}

SqpList ParseSqpList(const std::string& bytes, const std::function<void(const std::string&)>& check) {
    SqpList list;
    SqpLineReader reader(bytes, list.problems);
    SqpCategory open;
    bool in_category = false;
    bool full_reported = false;
    // The keyed count grows in the local copy while the category is open, so the copy may join the
    // list only here.
    auto close_category = [&] {
        if (!in_category) return;
        list.categories.push_back(open);
        in_category = false;
    };
    while (std::optional<std::string> line = reader.Next()) {
        // Blank lines and comments are skipped only between entries; within an entry's four lines
        // they count as lines.
        if (line->empty() || (*line)[0] == ';') continue;
        if (line->rfind("StartInArea=", 0) == 0) {
            const int area = ToInt(line->substr(12));
            if (area >= 1 && area <= 6) list.start_area = area;
            continue;
        }
        if (line->rfind("#CATEGORY ", 0) == 0) {
            // A category left open by a missing "#ENDCAT" ends where the next one begins.
            close_category();
            open = SqpCategory{line->substr(10), 0, static_cast<int>(list.entries.size())};
            in_category = true;
            continue;
        }
        if (frame::StartsWithNoCase(*line, "#ENDCAT")) {
            close_category();
            continue;
        }
        SqpEntry entry;
        entry.name = *line;
        // The three are read in the order they are declared, which is the order in the file.
        std::optional<std::string> button = reader.Next(), size = reader.Next(), area = reader.Next();
        if (!area) {
            list.problems.push_back("the last entry \"" + entry.name + "\" is cut short: left out");
            break;
        }
        // With 98 entries held, 98 + 1 is below 100 and one more fits; with 99 it is dropped. Its
        // four lines are read by then, so the next entry still starts at the right line.
        if (list.entries.size() + 1 >= static_cast<size_t>(MAX_SQPS)) {
            if (!full_reported) list.problems.push_back("iNumSqps < MAX_SQPS");
            full_reported = true;
            continue;
        }
        if (!SqpNameUsable(entry.name)) {
            list.problems.push_back("the program name \"" + entry.name + "\" cannot be used: left out");
            continue;
        }
        if (check) check(entry.name);
        entry.locations = SqpSizeToLocations(ToInt(*size));
        // The entry stays in the list with Locations 0. ReadSqpList looks for this exact text to
        // raise the assertion.
        if (entry.locations == 0) list.problems.push_back("FALSE");
        entry.start_area = ToInt(*area);
        if (entry.start_area < 0 || entry.start_area > 6) entry.start_area = 0;
        if (*button == "nobutton") {
        } else if (frame::StartsWithNoCase(*button, "loadwith ")) {
            const std::string target = button->substr(9);
            // Stored as index + 1 because 0 means none: the third entry gives 3. With duplicate
            // names the last one listed so far wins.
            for (size_t i = 0; i < list.entries.size(); ++i)
                if (frame::stricmp(list.entries[i].name.c_str(), target.c_str()) == 0) entry.companion = static_cast<int>(i) + 1;
            if (entry.companion == 0) list.problems.push_back("\"" + entry.name + "\" loads with \"" + target + "\", which is not listed before it");
        } else {
            entry.button = *button;
            entry.keyed = true;
            entry.in_category = in_category;
            if (in_category)
                ++open.keyed;
            else
                ++list.keyed_outside;
        }
        list.entries.push_back(std::move(entry));
    }
    close_category();
    return list;
}

// ---------------------------------------------------------------- the device's list

namespace {
bool missing_log_written = false;
constexpr const char* kMissingLog = "\\MissingDefSQPs.txt";
}  // namespace

void ResetMissingSqpLog() { missing_log_written = false; }

void CheckSqpFile(const std::string& name) {
    std::string path;
    const bool voc = name.find("VOC\\") != std::string::npos;
    if (voc || SqpIsMti(name))
        path = "\\Storage Card\\" + name;
    else
        path = "\\Storage Card\\VOC\\" + name + "\\AREA.1";
    if (plat::file_exists(path)) return;
    // Takes "\AREA.1" off again, so that the log names the program's folder and not the file used
    // as the test.
    if (!voc && !SqpIsMti(name)) path.resize(path.rfind('\\'));
    std::string log;
    if (missing_log_written) plat::read_file(kMissingLog, &log);
    log += path + "\r\n";
    // Set only after a successful write; if the first write fails, the next missing program starts
    // the log afresh.
    if (plat::write_file_atomic(kMissingLog, log)) missing_log_written = true;
    plat::trace("sqp", "missing \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
}

void FreeSqpList() { Sqps = SqpList{}; }

void ReadSqpList() {
    // Emptied first, so the early returns below leave no entries and start area 1.
    FreeSqpList();
    const char* path = frame::Globals.NoSequicon ? "\\Storage Card\\NSSqps.def" : "\\Storage Card\\Sqps.def";
    std::string bytes;
    if (!plat::read_file(path, &bytes)) {
        // A card without programs is an ordinary card: the empty list is only traced.
        plat::trace("sqp", "no list \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
        return;
    }
    if (bytes.size() > SQP_FILE_MAX) {
        plat::trace("sqp", "list \"%s\" refused: %zu bytes", plat::trace_quoted(path, {.latin1 = true}).c_str(), bytes.size());
        frame::AssertFailed("list file too large", __FILE__, __LINE__);
        return;
    }
    Sqps = ParseSqpList(bytes, [](const std::string& name) { CheckSqpFile(name); });
    for (const std::string& problem : Sqps.problems) {
        plat::trace("sqp", "list: %s", problem.c_str());
        if (problem == "FALSE" || problem == "iNumSqps < MAX_SQPS") frame::AssertFailed(problem.c_str(), __FILE__, __LINE__);
    }
    plat::trace("sqp", "list %zu entries, %zu categories, start area %d", Sqps.entries.size(), Sqps.categories.size(),
                Sqps.start_area);
}

void ReloadSqpList() {
    FreeSqpList();
    ReadSqpList();
}

}  // namespace vocab
