// gen_vocab DATA_DIR ROOT: writes the default vocabularies of the device image from the
// authored text of DATA_DIR/vocab (and the icon names of DATA_DIR/icons.tsv, the function
// names of DATA_DIR/functions.txt) with the program's own MTI writer:
//   ROOT/Storage Card/Voc/Default/Toolbox.mti, Simple.mti, NoSeqToolbox.mti, NoSeqSimple.mti
//                                        the toolbox page (page 3), no user-area record
//   ROOT/Storage Card/Voc/Default/FirstWords.mti
//                                        the first vocabulary: one user area with its settings,
//                                        its icon keyboard, icon sequences, core-word pages and
//                                        activities. The keyboard's first row is the activity
//                                        row (each key holds the element A4 2A); the activities
//                                        (data/vocab/activities.txt) go to the activity area in
//                                        the order written, numbered from 0, the first one the
//                                        row shows at start (the settings name it).
//                                        Each icon key carries its picture ("IconFile") and its
//                                        word ("IconName"); each sequence its label (the word its
//                                        last key shows); a category record [196, icon] gives
//                                        the picture and word that the first-icon view shows,
//                                        and [196, a, b] the same for icon b after icon a where
//                                        a, b begins a longer sequence (the settings turn both on).
//                                        Pages are headed with the 5 x 9 layout (Locations 1).
//   ROOT/Storage Card/Sqps.def, NSSqps.def
//                                        the vocabulary program list, FirstWords with start area 1
// It refuses (exit status 1, with the file and line) unknown icon names, sequences of icons
// that are not on the keyboard, sequences that repeat or begin another, unknown functions and
// pages, toolbox keys outside the 5 x 9 grid or two on one place of one toolbox file,
// activities without keys or with more than the row holds, and fields longer than the device
// keeps.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "vocabfiles/mti.h"

using namespace vocabfiles;

namespace {

int errors = 0;

void Error(const std::string& where, const std::string& what) {
    fprintf(stderr, "gen_vocab: %s: %s\n", where.c_str(), what.c_str());
    ++errors;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, sep)) out.push_back(cell);
    return out;
}

// The lines of a text file without comments and blank lines, with their line numbers.
std::vector<std::pair<int, std::string>> Lines(const std::string& path, bool keepBlank = false) {
    std::ifstream f(path);
    if (!f) {
        Error(path, "cannot be read");
        return {};
    }
    std::vector<std::pair<int, std::string>> out;
    std::string line;
    for (int n = 1; std::getline(f, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (line.empty() && !keepBlank) continue;
        out.emplace_back(n, line);
    }
    return out;
}

// The Latin-1 form of a UTF-8 text; refused when it has characters outside Latin-1.
std::string Latin1(const std::string& where, const std::string& utf8) {
    bool lossless = true;
    std::string s = plat::utf8_to_latin1(utf8, &lossless);
    if (!lossless) Error(where, "characters outside Latin-1 in \"" + utf8 + "\"");
    return s;
}

struct Key {
    int row = 0, column = 0;
    std::string icon, label;
};

// A key of an activity: a picture, a label and the key's message, written as a cell of
// pages.txt (resolved once the pages are read).
struct ActivityKey {
    std::string where;
    int frame = 0, slot = 0;
    std::string icon, label, cell, message;
};

struct Activity {
    std::string where;
    std::string name, icon;
    bool prediction = true;
    int frames = 1;
    std::vector<ActivityKey> keys;
};

struct PageKey {
    int location = 0;
    std::string label;
    std::string message;
    std::string icon;
};

struct Page {
    int number = 0;
    std::string name;
    std::vector<PageKey> keys;
};

std::set<std::string> icon_names;          // upper case
std::map<std::string, int> function_codes;  // id without FN_ -> code
std::vector<Key> keyboard;
std::vector<Activity> activities;
std::map<std::string, int> icon_code;      // keyboard icon (upper case) -> code

void ReadIcons(const std::string& path) {
    for (const auto& [n, line] : Lines(path)) {
        const std::vector<std::string> cells = Split(line, '\t');
        if (!cells.empty()) icon_names.insert(Upper(cells[0]));
    }
}

void ReadFunctions(const std::string& path) {
    std::ifstream f(path);
    std::string line;
    int code = -1;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) code = atoi(line.c_str());
        else if (line.rfind("id:", 0) == 0) {
            std::string id = line.substr(3);
            id.erase(0, id.find_first_not_of(' '));
            if (id.rfind("FN_", 0) == 0) function_codes[id.substr(3)] = code;
        }
    }
    if (function_codes.empty()) Error(path, "no function names");
}

int FunctionCode(const std::string& where, const std::string& name) {
    std::string id = Upper(name);
    for (char& c : id)
        if (c == '-' || c == ' ' || c == '/') c = '_';
    const auto it = function_codes.find(id);
    if (it == function_codes.end()) {
        Error(where, "unknown function " + name);
        return -1;
    }
    return it->second;
}

void ReadKeyboard(const std::string& path) {
    std::set<int> places;
    for (const auto& [n, line] : Lines(path)) {
        const std::string where = path + ":" + std::to_string(n);
        const std::vector<std::string> c = Split(line, '\t');
        if (c.size() != 4) {
            Error(where, "4 columns expected");
            continue;
        }
        Key k{atoi(c[0].c_str()), atoi(c[1].c_str()), c[2], Latin1(where, c[3])};
        if (k.row < 1 || k.row > 4 || k.column < 0 || k.column > 8) Error(where, "no icon key at that place");
        if (!places.insert(k.row * 16 + k.column).second) Error(where, "a second key at that place");
        if (!icon_names.count(Upper(k.icon))) Error(where, "unknown icon " + k.icon);
        if (k.icon.size() > 8) Error(where, "icon name longer than 8 characters");
        if (k.label.empty() || k.label.size() > 8) Error(where, "an icon key's word has 1 to 8 characters");
        if (icon_code.count(Upper(k.icon))) Error(where, "icon " + k.icon + " twice on the keyboard");
        icon_code[Upper(k.icon)] = (k.row - 1) * 16 + k.column;
        keyboard.push_back(k);
    }
}

struct Sequence {
    std::vector<uint8_t> icons;
    std::string message, label;
};

std::vector<Sequence> ReadMessages(const std::string& path) {
    std::vector<Sequence> out;
    std::map<std::vector<uint8_t>, std::string> seen;
    for (const auto& [n, line] : Lines(path)) {
        const std::string where = path + ":" + std::to_string(n);
        const std::vector<std::string> c = Split(line, '\t');
        if (c.size() != 4) {
            Error(where, "4 columns expected");
            continue;
        }
        Sequence s;
        for (const std::string& name : Split(c[1], ' ')) {
            if (name.empty()) continue;
            if (!icon_names.count(Upper(name))) Error(where, "unknown icon " + name);
            else if (!icon_code.count(Upper(name))) Error(where, "icon " + name + " is not on the keyboard");
            else s.icons.push_back(static_cast<uint8_t>(icon_code[Upper(name)]));
        }
        if (s.icons.size() < 2 || s.icons.size() > 3) Error(where, "a sequence has 2 or 3 icons");
        s.message = Latin1(where, c[2]);
        if (s.message.empty() || s.message.size() > 255) Error(where, "a message has 1 to 255 characters");
        s.label = Latin1(where, c[3]);
        if (s.label.empty() || s.label.size() > 32) Error(where, "a label has 1 to 32 characters");
        if (seen.count(s.icons)) Error(where, "the sequence of \"" + seen[s.icons] + "\" again");
        seen[s.icons] = s.message;
        out.push_back(s);
    }
    // A sequence that begins another would never complete at its last icon.
    for (const Sequence& a : out)
        for (const Sequence& b : out)
            if (a.icons.size() < b.icons.size() && std::equal(a.icons.begin(), a.icons.end(), b.icons.begin()))
                Error(path, "the sequence of \"" + a.message + "\" begins the sequence of \"" + b.message + "\"");
    return out;
}

std::string Element(int code) { return std::string{static_cast<char>(0xA4), static_cast<char>(code)}; }

// The label and message of a key written as a cell of pages.txt; a cell ending in "{ICON}"
// gives the key that picture too.
PageKey CellKey(const std::vector<Page>& pages, const std::string& where, std::string text) {
    PageKey k;
    if (const size_t brace = text.rfind('{'); brace != std::string::npos && brace > 0 && text.back() == '}') {
        k.icon = Upper(text.substr(brace + 1, text.size() - brace - 2));
        text.erase(brace);
        if (!icon_names.count(k.icon)) Error(where, "unknown icon " + k.icon);
        if (k.icon.size() > 8) Error(where, "icon name longer than 8 characters");
    }
    const char kind = text[0];
    const std::string rest = text.substr(1);
    if (kind == '@' || kind == '^') {
        const Page* target = nullptr;
        for (const Page& p : pages)
            if (Upper(p.name) == Upper(rest)) target = &p;
        if (!target) Error(where, "no page named " + rest);
        k.label = rest;
        if (target) k.message = Element(kind == '@' ? 141 : 140) + "(" + target->name + ")";
    } else if (kind == '=') {
        k.label = rest == "_" ? "space" : rest;
        k.message = rest == "_" ? " " : rest;
    } else if (kind == '!') {
        // No label: the key shows its function's name in the screen language.
        const int code = FunctionCode(where, rest);
        if (code >= 0) k.message = Element(code);
    } else {
        k.label = text;
        k.message = text + " ";
    }
    return k;
}

std::vector<Page> ReadPages(const std::string& path) {
    std::vector<Page> pages;
    struct Cell {
        std::string where, text;
        int page, location;
    };
    std::vector<Cell> cells;
    int row = 0;
    for (const auto& [n, line] : Lines(path, true)) {
        const std::string where = path + ":" + std::to_string(n);
        if (line.empty()) continue;
        if (line.rfind("page ", 0) == 0) {
            Page p;
            char name[200] = "";
            if (sscanf(line.c_str(), "page %d %199[^\n]", &p.number, name) != 2 || p.number < 4 || p.number > 3949)
                Error(where, "\"page NUMBER NAME\" with a number of 4 to 3949 expected");
            p.name = Latin1(where, name);
            if (p.name.size() > 32) Error(where, "page name longer than 32 characters");
            for (const Page& q : pages)
                if (q.number == p.number || Upper(q.name) == Upper(p.name)) Error(where, "a page of that number or name again");
            pages.push_back(p);
            row = 0;
            continue;
        }
        if (pages.empty()) {
            Error(where, "a row before the first page");
            continue;
        }
        const std::vector<std::string> row_cells = Split(line, '\t');
        if (row > 4 || row_cells.size() > 9) Error(where, "a page has 5 rows of at most 9 keys");
        for (size_t c = 0; c < row_cells.size(); ++c)
            cells.push_back({where, Latin1(where, row_cells[c]), static_cast<int>(pages.size() - 1), row << 4 | static_cast<int>(c)});
        ++row;
    }
    for (const Cell& c : cells) {
        if (c.text.empty() || c.text == "-") continue;
        PageKey k = CellKey(pages, c.where, c.text);
        k.location = c.location;
        if (k.label.size() > 32) Error(c.where, "label longer than 32 characters: " + k.label);
        pages[static_cast<size_t>(c.page)].keys.push_back(k);
    }
    return pages;
}

// The activities: a block begins with "activity<TAB>NAME<TAB>ICON<TAB>on|off" (picture
// prediction of its keys); each line after it is a key of the row, in order: "ICON<TAB>LABEL<TAB>
// CELL" (CELL as in pages.txt), "-" for a place left empty, "frame" to begin the next frame.
constexpr int kRowKeys = 9;   // the activity row of the 5 x 9 grid
constexpr int kMaxFrames = 16;

void ReadActivities(const std::string& path) {
    int slot = 0;
    for (const auto& [n, line] : Lines(path)) {
        const std::string where = path + ":" + std::to_string(n);
        const std::vector<std::string> c = Split(line, '\t');
        if (c[0] == "activity") {
            if (c.size() != 4 || (c[3] != "on" && c[3] != "off")) {
                Error(where, "\"activity NAME ICON on|off\" expected");
                continue;
            }
            Activity a{where, Latin1(where, c[1]), Upper(c[2]), c[3] == "on", 1, {}};
            if (a.name.empty() || a.name.size() > 20) Error(where, "an activity name has 1 to 20 characters");
            if (!icon_names.count(a.icon)) Error(where, "unknown icon " + c[2]);
            if (a.icon.size() > 8) Error(where, "icon name longer than 8 characters");
            for (const Activity& b : activities)
                if (Upper(b.name) == Upper(a.name)) Error(where, "an activity of that name again");
            activities.push_back(a);
            slot = 0;
            continue;
        }
        if (activities.empty()) {
            Error(where, "a key before the first activity");
            continue;
        }
        Activity& a = activities.back();
        if (c.size() == 1 && c[0] == "frame") {
            if (++a.frames > kMaxFrames) Error(where, "an activity has at most 16 frames");
            slot = 0;
            continue;
        }
        if (c.size() == 1 && c[0] == "-") {
            ++slot;
            continue;
        }
        if (c.size() != 3) {
            Error(where, "\"ICON LABEL CELL\", \"-\" or \"frame\" expected");
            continue;
        }
        if (slot >= kRowKeys) Error(where, "a frame has at most 9 keys");
        ActivityKey k{where, a.frames - 1, slot++, Upper(c[0]), Latin1(where, c[1]), Latin1(where, c[2]), ""};
        if (!icon_names.count(k.icon)) Error(where, "unknown icon " + c[0]);
        if (k.icon.size() > 8) Error(where, "icon name longer than 8 characters");
        if (k.label.empty() || k.label.size() > 32) Error(where, "a label has 1 to 32 characters");
        if (k.cell.empty()) Error(where, "a key without a message");
        a.keys.push_back(k);
    }
    if (activities.empty()) Error(path, "no activity");
    for (const Activity& a : activities)
        if (a.keys.empty()) Error(a.where, "an activity without keys");
}

// ---------------------------------------------------------------- writing

std::string root_out;

bool MakeFolders(const std::string& device_folder) {
    std::string path;
    for (const std::string& part : Split(device_folder, '\\')) {
        if (part.empty()) continue;
        path += "\\" + part;
        if (plat::get_attributes(path) == plat::kInvalidAttributes) plat::create_directory(path);
    }
    return plat::get_attributes(device_folder) != plat::kInvalidAttributes;
}

int PutStructured(MtiState& mti, std::vector<uint8_t> key, const std::string& label, const std::string& icon,
                  const std::string& text, bool activity = false, bool locked = false) {
    MtiStructured s;
    s.ppred[1] = locked ? 1 : 0;   // the usage field: count 0, "Key Position" locked
    snprintf(s.label, sizeof s.label, "%s", label.c_str());
    snprintf(s.icon, sizeof s.icon, "%s", icon.c_str());
    s.text = reinterpret_cast<const uint8_t*>(text.data());
    s.textLen = static_cast<int>(text.size());
    uint8_t msg[MTI_DATA_SIZE + 8];
    const int len = MtiEncodeStructured(s, activity, msg);
    return MtiPutDbRecord(mti, 'm', static_cast<int>(key.size()), key.data(), len, msg);
}

// The layout byte of every page header: the 5 x 9 grid the pages are authored for.
constexpr int kPageLayout = 1;

int PutPage(MtiState& mti, const Page& p, int locations) {
    const uint8_t lo = static_cast<uint8_t>(p.number & 63), hi = static_cast<uint8_t>(p.number >> 6);
    int r = PutStructured(mti, {MARK_PAGE, 64, lo, hi}, p.name, "", std::string(1, static_cast<char>(locations)));
    for (const PageKey& k : p.keys) {
        if (r < 1) break;
        r = PutStructured(mti, {MARK_PAGE, lo, hi, static_cast<uint8_t>(k.location)}, k.label, k.icon, k.message);
    }
    return r;
}

bool Finish(MtiState& mti, const std::string& path, int r) {
    const int closed = MtiClose(mti);
    if (r < 1 || !closed) {
        Error(path, "cannot be written");
        return false;
    }
    return true;
}

bool WriteToolbox(const std::string& dir, const std::string& file, char letter,
                  const std::vector<std::tuple<int, int, std::string, std::string>>& tools) {
    const std::string path = dir + "\\" + file;
    const auto state = std::make_unique<MtiState>();
    MtiState& mti = *state;
    if (!MtiOpenWrite(mti, path)) {
        Error(path, "cannot be created");
        return false;
    }
    MtiPutString(mti, "v360 1 TOLVERN\r\n");
    Page toolbox{3, "Toolbox", {}};
    for (const auto& [row, column, function, files] : tools) {
        if (files.find(letter) == std::string::npos) continue;
        const int code = FunctionCode(file, function);
        if (code >= 0) toolbox.keys.push_back({row << 4 | column, "", Element(code), ""});
    }
    return Finish(mti, path, PutPage(mti, toolbox, kPageLayout));
}

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The function element that makes a key of the grid a place of the activity row.
const std::string kActivityRowKey = Element(42);

std::string KeysFile() {
    std::string s;
    // The top row is the activity row: each of its keys holds the activity row's mark.
    for (int column = 0; column < kRowKeys; ++column) {
        char head[64];
        snprintf(head, sizeof head, "[Row1,Col%d]\r\n", column + 1);
        s += head;
        s += "Icon=0\r\nColor=16777215\r\nTransparent=1\r\nIsDependent=0\r\nDependsOn=0\r\nHidden=0\r\nbMasked=0\r\n";
        s += "Label=\r\nIconFile=\r\nIconName=\r\nContents=" + Hex(kActivityRowKey) + "\r\n";
        s += "Font=0\r\nFontSize=0\r\nBold=0\r\nItalic=0\r\nTextColor=0\r\n";
    }
    for (const Key& k : keyboard) {
        char head[64];
        snprintf(head, sizeof head, "[Row%d,Col%d]\r\n", k.row + 1, k.column + 1);
        s += head;
        s += "Icon=" + std::to_string((k.row - 1) * 16 + k.column) + "\r\n";
        s += "Color=16777215\r\nTransparent=1\r\nIsDependent=0\r\nDependsOn=0\r\nHidden=0\r\nbMasked=0\r\n";
        s += "Label=\r\nIconFile=" + Upper(k.icon) + "\r\nIconName=" + k.label + "\r\nContents=\r\n";
        s += "Font=0\r\nFontSize=0\r\nBold=0\r\nItalic=0\r\nTextColor=0\r\n";
    }
    return s;
}

// The first byte of a category record's key in the icon-sequence area.
constexpr uint8_t kCategoryByte = 196;

const Key& KeyOfIcon(uint8_t code) {
    for (const Key& k : keyboard)
        if ((k.row - 1) * 16 + k.column == code) return k;
    return keyboard.front();   // every code of a sequence was taken from the keyboard
}

// The icon sequences whose last icon gets a category record: every icon alone, and every
// two-icon beginning of a longer sequence.
std::set<std::vector<uint8_t>> CategoryKeys(const std::vector<Sequence>& sequences) {
    std::set<std::vector<uint8_t>> out;
    for (const Key& k : keyboard) out.insert({static_cast<uint8_t>((k.row - 1) * 16 + k.column)});
    for (const Sequence& s : sequences)
        if (s.icons.size() > 2) out.insert({s.icons[0], s.icons[1]});
    return out;
}

// The records of the activities: each header (name, picture, shown, picture prediction, frame
// count, no prompt), its keys, and the directory listing them in the order written. A key that
// holds a function or a link to a page is locked: picture prediction moves words and
// sentences, never the keys that lead elsewhere.
int PutActivities(MtiState& mti) {
    int r = 1;
    std::string directory;
    for (size_t i = 0; i < activities.size() && r >= 1; ++i) {
        const Activity& a = activities[i];
        const uint8_t lo = static_cast<uint8_t>(i & 63), hi = static_cast<uint8_t>(i >> 6);
        const std::string header{static_cast<char>(a.prediction ? 1 : 0x81), static_cast<char>(a.frames), '\0'};
        r = PutStructured(mti, {MARK_ACT, 'H', lo, hi}, a.name, a.icon, header, true);
        for (const ActivityKey& k : a.keys)
            if (r >= 1)
                r = PutStructured(mti, {MARK_ACT, lo, hi, static_cast<uint8_t>(k.frame), static_cast<uint8_t>(k.slot)},
                                  k.label, k.icon, k.message, true, std::string("!^@").find(k.cell[0]) != std::string::npos);
        directory += static_cast<char>(i & 255);
        directory += static_cast<char>(i >> 8);
    }
    const uint8_t key[2] = {MARK_ACT, 'D'};
    if (r >= 1)
        r = MtiPutDbRecord(mti, 'm', 2, key, static_cast<int>(directory.size()),
                           reinterpret_cast<const uint8_t*>(directory.data()));
    return r;
}

int CarryText(MtiState& mti, const std::string& temp, const std::string& text, uint8_t type) {
    if (!plat::write_file_atomic(temp, text)) return MTI_IO;
    const int r = MtiCarryFile(mti, temp, type, nullptr, 0, false);
    plat::delete_file(temp);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fputs("usage: gen_vocab DATA_DIR ROOT\n", stderr);
        return 2;
    }
    const std::string data = argv[1];
    const std::string vocab = data + "/vocab";
    ReadIcons(data + "/icons.tsv");
    ReadFunctions(data + "/functions.txt");
    ReadKeyboard(vocab + "/keyboard.tsv");
    const std::vector<Sequence> sequences = ReadMessages(vocab + "/messages.tsv");
    const std::vector<Page> pages = ReadPages(vocab + "/pages.txt");
    ReadActivities(vocab + "/activities.txt");
    for (Activity& a : activities)
        for (ActivityKey& k : a.keys) {
            k.message = CellKey(pages, k.where, k.cell).message;
            if (k.message.empty() || k.message.size() > 240) Error(k.where, "an activity key holds 1 to 240 bytes");
        }
    std::vector<std::tuple<int, int, std::string, std::string>> tools;
    // The places taken in each of the four toolbox files: two keys on one place would leave
    // one of them unseen under the other.
    std::map<char, std::set<int>> tool_places;
    for (const auto& [n, line] : Lines(vocab + "/toolbox.tsv")) {
        const std::string where = vocab + "/toolbox.tsv:" + std::to_string(n);
        const std::vector<std::string> c = Split(line, '\t');
        if (c.size() != 4) {
            Error(where, "4 columns expected");
            continue;
        }
        const int row = atoi(c[0].c_str()), column = atoi(c[1].c_str());
        if (row < 0 || row > 4 || column < 0 || column > 8) Error(where, "no toolbox key at that place");
        if (c[3].empty() || c[3].find_first_not_of("TSNM") != std::string::npos)
            Error(where, "the files are letters of T, S, N and M");
        for (const char letter : c[3])
            if (!tool_places[letter].insert(row * 16 + column).second)
                Error(where, std::string("a second key at that place in file ") + letter);
        tools.emplace_back(row, column, c[2], c[3]);
        FunctionCode(where, c[2]);
    }
    std::string settings;
    for (const auto& [n, line] : Lines(vocab + "/settings.ini")) settings += line + "\r\n";
    if (errors) return 1;

    std::filesystem::create_directories(argv[2]);
    plat::set_device_root(std::filesystem::absolute(argv[2]).string());
    const std::string dir = "\\Storage Card\\VOC\\DEFAULT";
    if (!MakeFolders(dir)) {
        Error(dir, "cannot be created");
        return 1;
    }
    WriteToolbox(dir, "Toolbox.mti", 'T', tools);
    WriteToolbox(dir, "Simple.mti", 'S', tools);
    WriteToolbox(dir, "NoSeqToolbox.mti", 'N', tools);
    WriteToolbox(dir, "NoSeqSimple.mti", 'M', tools);

    const std::string program = dir + "\\FirstWords.mti";
    const auto state = std::make_unique<MtiState>();
    MtiState& mti = *state;
    if (MtiOpenWrite(mti, program)) {
        MtiPutString(mti, "v360 1 TOLVERN\r\n");
        std::vector<uint8_t> area(27, 0);
        area[0] = 26;
        area[1] = 1;
        memcpy(area.data() + 2, "First Words", 11);
        MtiBeginRecord(mti, 'a');
        for (uint8_t b : area) MtiPutHex(mti, b);
        int r = MtiEndRecord(mti);
        if (r >= 1) r = CarryText(mti, dir + "\\settings.tmp", settings, FT_SETTINGS);
        if (r >= 1) r = CarryText(mti, dir + "\\keys.tmp", KeysFile(), FT_KEYS);
        for (const Sequence& s : sequences)
            if (r >= 1) r = PutStructured(mti, s.icons, s.label, "", s.message + " ");
        for (const std::vector<uint8_t>& c : CategoryKeys(sequences)) {
            const Key& k = KeyOfIcon(c.back());
            std::vector<uint8_t> key{kCategoryByte};
            key.insert(key.end(), c.begin(), c.end());
            if (r >= 1) r = PutStructured(mti, key, k.label, Upper(k.icon), "");
        }
        for (const Page& p : pages)
            if (r >= 1) r = PutPage(mti, p, kPageLayout);
        if (r >= 1) r = PutActivities(mti);
        Finish(mti, program, r);
    } else {
        Error(program, "cannot be created");
    }
    const std::string list =
        "; The vocabulary programs of the device.\r\nStartInArea=1\r\nVoc\\Default\\FirstWords.mti\r\nFirst Words\r\n45\r\n1\r\n";
    if (!plat::write_file_atomic("\\Storage Card\\Sqps.def", list) ||
        !plat::write_file_atomic("\\Storage Card\\NSSqps.def", list))
        Error("Sqps.def", "cannot be written");
    std::set<std::string> words;
    for (const Page& p : pages)
        for (const PageKey& k : p.keys)
            if (!k.message.empty() && k.message.back() == ' ' && k.message.size() > 1) words.insert(k.label);
    printf("gen_vocab: %zu keys, %zu messages, %zu pages, %zu core words, %zu activities\n", keyboard.size(),
           sequences.size(), pages.size(), words.size(), activities.size());
    return errors ? 1 : 0;
}
