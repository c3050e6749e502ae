// vocdb: the record database on the command line, for tests and reviewers.
//
//   vocdb dump FILE [--area N]        every record of an area file, one line each
//   vocdb check FILE [--area N]       load the file and tell what is wrong with it
//   vocdb [--root DIR] [--slot N] put AREA KEY [TEXT] [options]
//   vocdb [--root DIR] [--slot N] get AREA KEY
//   vocdb [--root DIR] [--slot N] find AREA KEY
//   vocdb [--root DIR] [--slot N] del AREA KEY
//   vocdb [--root DIR] [--slot N] act list   the activities in directory order
//   vocdb [--root DIR] [--slot N] act show A every key of activity A
//   vocdb [--root DIR] [--slot N] act rearrange A --more no|left|right [--fill] [--locked-move]
//         --old K --new K                 re-lays activity A's keys from rows of K keys
//   vocdb [--root DIR] [--slot N] review [--scope S]   the review's entries, as sent to the output
//   vocdb [--root DIR] [--slot N] search WORD [--scope S]   the expanded search's matches
// S: all, activities, core, pages, dict or dynamic (search: the first four).
// KEY: decimal bytes with commas (7,12,3), x: and hex bytes (x:070C03) or t: and a text.
//
// See README.md beside this file. Exit status: 0 done, 1 refused / absent / damaged, 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "menu_review.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/activity_layout.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/sqplist.h"
#include "platform/trace.h"

using namespace vocab;

namespace {

int Usage() {
    fputs("usage: vocdb dump FILE [--area N]\n"
          "       vocdb check FILE [--area N]\n"
          "       vocdb [--root DIR] [--slot N] put AREA KEY [TEXT] [--hex HEX] [--icon NAME] [--label TEXT]\n"
          "             [--colour RRGGBB] [--fill] [--recorded] [--font HEX8] [--ppred HEX4] [--mark-a] [--mark-b]\n"
          "       vocdb [--root DIR] [--slot N] get|find|del AREA KEY\n"
          "       vocdb [--root DIR] [--slot N] act list | act show A\n"
          "       vocdb [--root DIR] [--slot N] act rearrange A --more no|left|right [--fill] [--locked-move]\n"
          "             --old K --new K\n"
          "       vocdb [--root DIR] [--slot N] review [--scope S]\n"
          "       vocdb [--root DIR] [--slot N] search WORD [--scope S]\n"
          "       vocdb programs FILE\n"
          "S: all, activities, core, pages, dict, dynamic (search: all, activities, core, pages)\n"
          "AREA: 1-4, 6, 7 or seq, spell, dict, ir, page, act\n"
          "KEY: decimal bytes with commas (7,12,3), x:HEX (x:070C03) or t:TEXT\n",
          stderr);
    return 2;
}

std::string Hex(const void* data, size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// A Latin-1 text in double quotes: printable ASCII as it is, '"' and '\' escaped, every
// other byte as \xHH.
std::string Quoted(const std::string& s) { return "\"" + plat::trace_quoted(s) + "\""; }

std::string Line(int area, const DbRecordInfo& r) {
    char colour[16];
    snprintf(colour, sizeof colour, "%08X", r.colour);
    std::string line = std::to_string(area) + " " + Hex(r.key, static_cast<size_t>(r.key_len));
    char flags[16];
    snprintf(flags, sizeof flags, "%04X", r.flags);
    line += std::string(" flags=") + flags;
    line += " label=" + Quoted(r.label);
    line += " icon=" + Quoted(r.icon);
    line += std::string(" colour=") + colour;
    line += " font=" + ((r.flags & RF_FONTDEF) ? Hex(r.font, 4) : std::string("-"));
    line += " ppred=" + ((r.flags & RF_PPRED) ? Hex(r.ppred, 2) : std::string("-"));
    line += " message=" + Hex(r.message.data(), r.message.size());
    return line;
}

int AreaOf(const std::string& s) {
    static const struct {
        const char* name;
        int area;
    } names[] = {{"seq", SEQ_AREA}, {"spell", SPELL_AREA}, {"dict", DICT_AREA},
                 {"ir", IR_AREA},   {"page", PAGE_AREA},   {"act", ACT_AREA}};
    for (const auto& n : names)
        if (s == n.name) return n.area;
    if (s.size() == 1 && s[0] >= '1' && s[0] <= '7' && s[0] != '5') return s[0] - '0';
    return 0;
}

// The area a file's name tells, 0 when it tells none.
int AreaOfFileName(std::string name) {
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* prefix;
        int area;
    } names[] = {{"SEQUICON.", SEQ_AREA}, {"SPELL.", SPELL_AREA}, {"TTSDICT", DICT_AREA},
                 {"IR", IR_AREA},         {"PAGE.", PAGE_AREA},   {"ACT.", ACT_AREA}};
    for (const auto& n : names) {
        const size_t len = strlen(n.prefix);
        if (name.compare(0, len, n.prefix) == 0 && (n.prefix[len - 1] == '.' || name.size() == len)) return n.area;
    }
    return 0;
}

bool ParseHex(const std::string& s, std::vector<uint8_t>* out) {
    if (s.size() % 2) return false;
    out->clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = s.substr(i, 2);
        const long v = strtol(pair.c_str(), &end, 16);
        if (*end != '\0' || !isxdigit(static_cast<unsigned char>(pair[0]))) return false;
        out->push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// A key: decimal bytes with commas ("7,12,3"), "x:" and hex bytes ("x:070C03", as dump
// prints them) or "t:" and a text.
bool ParseKey(const std::string& s, std::vector<uint8_t>* key) {
    key->clear();
    if (s.rfind("t:", 0) == 0) {
        const std::string text = plat::utf8_to_latin1(s.substr(2));
        key->assign(text.begin(), text.end());
        return !key->empty();
    }
    if (s.rfind("x:", 0) == 0) return ParseHex(s.substr(2), key) && !key->empty();
    size_t pos = 0;
    for (;;) {
        const size_t comma = s.find(',', pos);
        const std::string part = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        char* end = nullptr;
        const long v = strtol(part.c_str(), &end, 10);
        if (part.empty() || *end != '\0' || v < 0 || v > 255 || !isdigit(static_cast<unsigned char>(part[0])))
            return false;
        key->push_back(static_cast<uint8_t>(v));
        if (comma == std::string::npos) return true;
        pos = comma + 1;
    }
}

// Opens the folder of a host file as the device root; the device path of the file.
std::string OpenFileRoot(const std::string& file) {
    const std::filesystem::path p = std::filesystem::absolute(file);
    plat::set_device_root(p.parent_path().string());
    return "\\" + plat::utf8_to_latin1(p.filename().string());
}

// What is wrong with an area file, "" when nothing is.
std::string Diagnose(const std::string& device_path, int area, int* records) {
    std::string bytes;
    *records = 0;
    if (!plat::read_file(device_path, &bytes))
        return std::string("cannot be read (") + plat::file_error_name(plat::file_last_error()) + ")";
    if (bytes.size() < 3) return "shorter than its 3-byte header";
    if (bytes[0] != 'D' && bytes[1] != 'B') return "header is not \"DB\" (old database)";
    const size_t n = bytes.size() - 3;
    const size_t room = area == IR_AREA ? IRDB_MAX_MEM - 6 : DB_MAX_MEM - 36;
    if (n > room) return std::to_string(n) + " bytes do not fit the area's block (" + std::to_string(room) + " free)";
    std::string problem;
    if (!DbVerifyAreaBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 3, n, &problem, records)) return problem;
    return "";
}

int FileCommand(const std::string& command, const std::string& file, int area) {
    const std::string device_path = OpenFileRoot(file);
    if (area == 0) area = AreaOfFileName(device_path.substr(1));
    if (area == 0) area = SEQ_AREA;
    int records = 0;
    const std::string problem = Diagnose(device_path, area, &records);
    DbInitMemory(1);
    const int loaded = problem.empty() ? DbLoadAreaFile(area, device_path) : -1;
    if (!problem.empty() || loaded < 0) {
        printf("%s: %s\n", file.c_str(), problem.empty() ? "refused by the loader" : problem.c_str());
        return 1;
    }
    if (command == "check") {
        printf("%s: ok, area %d, %d records, %d bytes\n", file.c_str(), area, records, DbAreaSize(area) - 6);
        return 0;
    }
    printf("# %s area %d: %d records, %d bytes\n", device_path.substr(1).c_str(), area, records,
           DbAreaSize(area) - 6);
    DbForEachRecord(area, [&](const DbRecordInfo& r) { printf("%s\n", Line(area, r).c_str()); });
    return 0;
}

struct PutOptions {
    std::string message;
    bool has_message = false;
    std::string icon, label;
    uint32_t colour = NO_COLOR;
    bool fill = false, recorded = false, mark_a = false, mark_b = false;
    std::vector<uint8_t> font, ppred;
};

// What the record store would refuse or cut in a command's key and parts: "" when nothing, else
// the reason, told before anything is read or written.
std::string Refusal(const std::string& command, int area, const std::vector<uint8_t>& key, const PutOptions& put) {
    // Icon sequences, pages, activities and infrared codes have keys of a few bytes; words and
    // spellings keys as long as a stored key (a look-up may be as long as a word).
    const bool words = area == DICT_AREA || area == SPELL_AREA;
    const size_t key_max = !words ? DB_MAX_ICONS : command == "put" ? DB_MAX_KEY : DB_MAX_WORD;
    char why[160];
    auto too_long = [&why](const char* what, size_t n, size_t max) {
        snprintf(why, sizeof why, "%s has %zu bytes, more than the %zu it may have", what, n, max);
        return std::string(why);
    };
    if (key.size() > key_max) return too_long("the key", key.size(), key_max);
    if (command != "put") return "";
    if (put.message.size() > static_cast<size_t>(DB_MAX_MESSAGE))
        return too_long("the message", put.message.size(), DB_MAX_MESSAGE);
    if (put.icon.size() > static_cast<size_t>(DB_MAX_ICON_NAME))
        return too_long("the icon name", put.icon.size(), DB_MAX_ICON_NAME);
    if (put.label.size() > static_cast<size_t>(DB_MAX_LABEL)) return too_long("the label", put.label.size(), DB_MAX_LABEL);
    return "";
}

int CardCommand(const std::string& command, int area, const std::vector<uint8_t>& key, const PutOptions& put) {
    const int slot = static_cast<int32_t>(frame::Globals.Area);
    const std::string refused = Refusal(command, area, key, put);
    if (!refused.empty()) {
        fprintf(stderr, "vocdb: %s; nothing changed\n", refused.c_str());
        return 1;
    }
    DbInitMemory(1);
    if (DbLoadArea(area, slot) < 0) {
        fprintf(stderr, "vocdb: %s was refused; nothing changed\n", DbAreaFilePath(area, slot).c_str());
        return 1;
    }
    const int len = static_cast<int>(key.size());
    if (command == "get") {
        DbRecordInfo info;
        if (!DbInspectRecord(area, key.data(), len, &info)) {
            fprintf(stderr, "vocdb: no record %s\n", Hex(key.data(), key.size()).c_str());
            return 1;
        }
        printf("%s\n", Line(area, info).c_str());
        return 0;
    }
    if (command == "find") {
        const int bits = DbFindRecord(area, key.data(), len);
        static const char* const kinds[] = {"none", "prefix", "exact", "both"};
        printf("%d %s\n", bits, kinds[bits & 3]);
        if (DbFindFirst(key.data(), len, nullptr, area) > 0) {
            uint8_t out[DB_MAX_KEY];
            int out_len = 0;
            while (DbFindNext(key.data(), len, out, &out_len) == 1) printf("%s\n", Hex(out, static_cast<size_t>(out_len)).c_str());
        }
        return 0;
    }
    int result;
    if (command == "del") {
        result = DbDeleteRecord(area, key.data(), len);
        if (result == DB_ABSENT) {
            fprintf(stderr, "vocdb: no record %s\n", Hex(key.data(), key.size()).c_str());
            return 1;
        }
    } else {
        uint32_t colour = put.colour;
        if (put.fill) colour |= 0x80000000u;
        result = DbReplaceRecord(area, key.data(), len,
                                 {.message = put.message.data(), .messageLen = static_cast<int>(put.message.size()),
                                  .iconName = put.icon.empty() ? nullptr : put.icon.c_str(),
                                  .label = put.label.empty() ? nullptr : put.label.c_str(), .recorded = put.recorded,
                                  .colour = colour, .fontDef = put.font.empty() ? nullptr : put.font.data(),
                                  .ppred = put.ppred.empty() ? nullptr : put.ppred.data(), .markA = put.mark_a,
                                  .markB = put.mark_b});
        if (result == DB_FULL) {
            fputs("vocdb: no room in the area; nothing changed\n", stderr);
            return 1;
        }
        if (result != DB_OK) {
            fputs("vocdb: the record was refused (key, icon name or label too long)\n", stderr);
            return 1;
        }
    }
    if (DbSaveArea(area) != 1) {
        fprintf(stderr, "vocdb: %s could not be written\n", DbAreaFilePath(area, slot).c_str());
        return 1;
    }
    return 0;
}

// Prints a program list as the program reads it: "start N", one "category" line per
// category, one "entry" line per entry, then one "assert" line per report.
int ProgramsCommand(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fprintf(stderr, "vocdb: cannot read %s\n", file.c_str());
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > SQP_FILE_MAX) {
        fprintf(stderr, "vocdb: %s is larger than a program list can be\n", file.c_str());
        return 1;
    }
    const SqpList list = ParseSqpList(bytes, nullptr);
    auto text = [](const std::string& t) { return plat::latin1_to_utf8(t); };
    printf("start\t%d\n", list.start_area);
    for (size_t i = 0; i < list.categories.size(); ++i) {
        const SqpCategory& c = list.categories[i];
        printf("category\t%zu\t%s\t%d\t%d\n", i, text(c.name).c_str(), c.first, c.keyed);
    }
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const SqpEntry& e = list.entries[i];
        printf("entry\t%zu\t%s\t%s\t%d\t%d\t%d\t%d\n", i, text(e.name).c_str(), text(e.button).c_str(), e.locations,
               e.start_area, e.companion, e.in_category ? 1 : 0);
    }
    for (const std::string& p : list.problems) printf("assert\t%s\n", text(p).c_str());
    return 0;
}

// How act rearrange re-lays an activity (-1: not given).
struct RelayOptions {
    int more = -1;
    bool fill = false;
    bool locked_move = false;
    int old_keys = -1;
    int new_keys = -1;
};
RelayOptions Relay;

// Re-lays one activity as the rearrange menu would (no questions) and writes the area back.
int RearrangeCommand(const std::vector<std::string>& positional, int slot) {
    char* end = nullptr;
    const long a = positional.size() == 3 ? strtol(positional[2].c_str(), &end, 10) : -1;
    if (!end || *end || a < 0 || a >= MAX_ACTIVITIES || Relay.more < 0 || Relay.old_keys < 1 || Relay.new_keys < 1)
        return Usage();
    if (!ReadActivityHeader(static_cast<int>(a), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr)) {
        fprintf(stderr, "vocdb: no activity %ld\n", a);
        return 1;
    }
    if (!RearrangeActivityKeys(static_cast<int>(a), Relay.more, Relay.fill, !Relay.locked_move, Relay.old_keys,
                               Relay.new_keys)) {
        fprintf(stderr, "vocdb: activity %ld was not re-laid\n", a);
        return 1;
    }
    if (DbSaveArea(ACT_AREA) != 1) {
        fprintf(stderr, "vocdb: %s could not be written\n", DbAreaFilePath(ACT_AREA, slot).c_str());
        return 1;
    }
    return 0;
}

// The activities of the area: per directory position its number, name, shown value and frames;
// or every key of one activity: frame, slot, usage count, locked, hidden, recording, icon,
// label and message in hex.
int ActivityCommand(const std::vector<std::string>& positional) {
    const int slot = static_cast<int32_t>(frame::Globals.Area);
    DbInitMemory(1);
    if (DbLoadArea(ACT_AREA, slot) < 0) {
        fprintf(stderr, "vocdb: %s was refused\n", DbAreaFilePath(ACT_AREA, slot).c_str());
        return 1;
    }
    if (positional[1] == "list" && positional.size() == 2) {
        const int count = NumberOfActivities();
        for (int p = 0; p < count; ++p) {
            const int a = ActivityAtIndex(p);
            int shown = 0, frames = 0;
            char name[ACT_NAME_SIZE] = {};
            const int exists = a >= 0 && a < MAX_ACTIVITIES &&
                               ReadActivityHeader(a, &shown, nullptr, &frames, nullptr, name, nullptr, nullptr, nullptr, nullptr);
            if (!exists)
                printf("%d %d <no header>\n", p, a);
            else
                printf("%d %d %s shown=%d frames=%d\n", p, a, Quoted(name).c_str(), shown, frames);
        }
        return 0;
    }
    if (positional[1] == "rearrange") return RearrangeCommand(positional, slot);
    if (positional[1] != "show" || positional.size() != 3) return Usage();
    char* end = nullptr;
    const long a = strtol(positional[2].c_str(), &end, 10);
    if (*end || a < 0 || a >= MAX_ACTIVITIES) return Usage();
    int frames = 0;
    char name[ACT_NAME_SIZE] = {};
    if (!ReadActivityHeader(static_cast<int>(a), nullptr, nullptr, &frames, nullptr, name, nullptr, nullptr, nullptr, nullptr)) {
        fprintf(stderr, "vocdb: no activity %ld\n", a);
        return 1;
    }
    printf("# activity %ld %s frames=%d\n", a, Quoted(name).c_str(), frames);
    for (int f = 0; f < MAX_FRAMES; ++f)
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) {
            const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                                    static_cast<uint8_t>(k)};
            DbRecordInfo r;
            if (!DbInspectRecord(ACT_AREA, key, 4, &r)) continue;
            const bool usage = (r.flags & RF_PPRED) != 0;
            printf("%d %d usage=%d locked=%d hidden=%d recording=%d icon=%s label=%s message=%s\n", f, k,
                   usage ? r.ppred[0] : 0, usage && (r.ppred[1] & ACT_USAGE_LOCKED) ? 1 : 0,
                   ReadActivityKeyFlags(static_cast<int>(a), f, k), (r.flags & RF_RECORDED) ? 1 : 0,
                   Quoted(r.icon).c_str(), Quoted(r.label).c_str(), Hex(r.message.data(), r.message.size()).c_str());
        }
    return 0;
}

// The scope names of review and search, in the order of the review's scopes.
int ScopeOf(const std::string& s) {
    static const char* const names[] = {"all", "activities", "core", "pages", "dict", "dynamic"};
    for (int i = 0; i < 6; ++i)
        if (s == names[i]) return i;
    return -1;
}

// Loads the areas the review and the search read, the key definitions that name the icons and
// the page names.
int LoadVocabulary() {
    const int slot = static_cast<int32_t>(frame::Globals.Area);
    DbInitMemory(1);
    for (int area : {SEQ_AREA, SPELL_AREA, DICT_AREA, PAGE_AREA, ACT_AREA})
        if (DbLoadArea(area, slot) < 0) {
            fprintf(stderr, "vocdb: %s was refused\n", DbAreaFilePath(area, slot).c_str());
            return 1;
        }
    ReadKeyDefFile(slot);
    RebuildPageNames();
    return 0;
}

// The review's entries: each line as the review sends it, and an empty line after each entry.
// The search's matches: the description, the message and an empty line.
int ReviewCommand(const std::vector<std::string>& positional, int scope) {
    if (LoadVocabulary()) return 1;
    if (positional[0] == "review") {
        for (const vocab::ReviewEntry& e : vocab::ReviewAllEntries(scope)) {
            for (const std::string& line : e.lines) printf("%s\n", plat::latin1_to_utf8(line).c_str());
            printf("\n");
        }
        return 0;
    }
    const std::string word = plat::utf8_to_latin1(positional[1]);
    for (const vocab::SearchMatch& m : vocab::SearchAll(scope, word.c_str()))
        printf("%s\n%s\n\n", plat::latin1_to_utf8(m.description).c_str(), plat::latin1_to_utf8(m.message).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    DbMessageSink = [](const char* text) { fprintf(stderr, "vocdb: %s\n", plat::latin1_to_utf8(text).c_str()); };
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string root;
    int slot = 0;
    int area_option = 0;
    int scope = 0;
    PutOptions put;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--root" && has_value) {
            root = args[++i];
        } else if (a == "--slot" && has_value) {
            slot = atoi(args[++i].c_str());
            if (slot < 1 || slot > NUM_USER_AREAS) return Usage();
        } else if (a == "--area" && has_value) {
            area_option = AreaOf(args[++i]);
            if (area_option == 0) return Usage();
        } else if (a == "--hex" && has_value) {
            std::vector<uint8_t> bytes;
            if (!ParseHex(args[++i], &bytes)) return Usage();
            put.message.assign(bytes.begin(), bytes.end());
            put.has_message = true;
        } else if (a == "--icon" && has_value) {
            put.icon = plat::utf8_to_latin1(args[++i]);
        } else if (a == "--label" && has_value) {
            put.label = plat::utf8_to_latin1(args[++i]);
        } else if (a == "--colour" && has_value) {
            std::vector<uint8_t> rgb;
            if (!ParseHex(args[++i], &rgb) || rgb.size() != 3) return Usage();
            put.colour = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
        } else if (a == "--font" && has_value) {
            if (!ParseHex(args[++i], &put.font) || put.font.size() != 4) return Usage();
        } else if (a == "--ppred" && has_value) {
            if (!ParseHex(args[++i], &put.ppred) || put.ppred.size() != 2) return Usage();
        } else if (a == "--fill") {
            put.fill = true;
            Relay.fill = true;
        } else if (a == "--locked-move") {
            Relay.locked_move = true;
        } else if (a == "--more" && has_value) {
            const std::string more = args[++i];
            Relay.more = more == "no" ? MORE_KEY_STAYS : more == "left" ? MORE_KEY_LEFT : more == "right" ? MORE_KEY_RIGHT : -1;
            if (Relay.more < 0) return Usage();
        } else if ((a == "--old" || a == "--new") && has_value) {
            const int keys = atoi(args[++i].c_str());
            if (keys < 1 || keys > MAX_KEYS_PER_FRAME) return Usage();
            (a == "--old" ? Relay.old_keys : Relay.new_keys) = keys;
        } else if (a == "--scope" && has_value) {
            scope = ScopeOf(args[++i]);
            if (scope < 0) return Usage();
        } else if (a == "--recorded") {
            put.recorded = true;
        } else if (a == "--mark-a") {
            put.mark_a = true;
        } else if (a == "--mark-b") {
            put.mark_b = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            positional.push_back(a);
        }
    }
    if (positional.empty()) return Usage();
    const std::string command = positional[0];
    if (command == "dump" || command == "check") {
        if (positional.size() != 2) return Usage();
        return FileCommand(command, positional[1], area_option);
    }
    if (command == "programs") {
        if (positional.size() != 2) return Usage();
        return ProgramsCommand(positional[1]);
    }
    const bool review = (command == "review" && positional.size() == 1) ||
                        (command == "search" && positional.size() == 2 && scope <= 3 && !positional[1].empty() &&
                         positional[1].size() <= 32);
    if (command == "review" || command == "search") {
        if (!review) return Usage();
    }
    const bool activities = command == "act" && positional.size() >= 2;
    if (!review && !activities && command != "put" && command != "get" && command != "find" && command != "del") return Usage();
    if (!activities && !review && (positional.size() < 3 || positional.size() > (command == "put" ? 4u : 3u))) return Usage();
    const int area = activities || review ? ACT_AREA : AreaOf(positional[1]);
    std::vector<uint8_t> key;
    if (!activities && !review && (area == 0 || !ParseKey(positional[2], &key))) return Usage();
    if (positional.size() == 4 && !activities && !review) {
        if (put.has_message) return Usage();
        put.message = plat::utf8_to_latin1(positional[3]);
    }
    if (root.empty()) {
        fputs("vocdb: --root DIR is needed for the card's areas\n", stderr);
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "vocdb: %s is not a folder\n", root.c_str());
        return 2;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    frame::LoadGlobals(frame::Globals);
    if (slot) frame::GlobalSettingSet(frame::Globals.Area, slot, 0);
    if (activities) return ActivityCommand(positional);
    if (review) return ReviewCommand(positional, scope);
    return CardCommand(command, area, key, put);
}
