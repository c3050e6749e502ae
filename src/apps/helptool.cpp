// build/helptool: the help files as the help viewer reads them, for tests and reviewers
// (docs/tools.md).
//   helptool check DIR                 every topic of the three files in DIR, its pages in
//                                      both fonts, and the problems found (status 1 with any)
//   helptool page FILE REF N [--large] the lines of page N as drawn ("heading" or "text")
//   helptool speak FILE REF N          the text of page N handed to speech
//   helptool find FILE REF TEXT        every match of TEXT in the order Find Next shows them
// REF is a topic reference: {T022, {M1078, {M1078:2, {Document or {Lesson.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "hshelp.h"
#include "hshelp_internal.h"
#include "platform/files.h"

namespace {

// Runs the help engine's indexing, paging, speech and search from the command line and prints what
// they yield. The page, speak and find commands go through OpenHelp, which leaves one indexed
// topic in the shared apps::Help state for them to read. The check command scans a file's markers
// itself, then opens and indexes what it found through the same engine. That state holds one
// request at a time, so results must be read before the next HelpOpen. The exit status is 0 for
// success, 1 for a failure, a search without a match or problems found, and 2 for wrong usage.
int Usage() {
    fprintf(stderr,
            "usage:\n"
            "  helptool check DIR\n"
            "  helptool page FILE REF N [--large]\n"
            "  helptool speak FILE REF N\n"
            "  helptool find FILE REF TEXT\n");
    return 2;
}

// Tool and menu references match by prefix, so "{M1078:2" gives 'M'; the two document references
// must match whole, so "{Document B" gives 0, which OpenHelp refuses.
char KindOf(const std::string& ref) {
    if (ref.rfind("{T", 0) == 0) return 'T';
    if (ref.rfind("{M", 0) == 0) return 'M';
    if (ref == "{Document") return 'D';
    if (ref == "{Lesson") return 'L';
    return 0;
}

// Opens a host file as the viewer opens a help file: its folder becomes the device root.
bool OpenHelp(const std::string& host_file, const std::string& ref, int font) {
    const char kind = KindOf(ref);
    if (!kind) {
        fprintf(stderr, "helptool: \"%s\" is not a topic reference\n", ref.c_str());
        return false;
    }
    const std::filesystem::path path = std::filesystem::absolute(host_file);
    // The viewer takes device paths, so the host path is split: for help/LESSON.TXT the folder
    // help becomes the root and the device path is \LESSON.TXT.
    plat::set_device_root(path.parent_path().string());
    const std::string device = "\\" + path.filename().string();
    if (!apps::HelpOpen(kind, ref.c_str(), device.c_str())) {
        fprintf(stderr, "helptool: cannot open %s\n", host_file.c_str());
        return false;
    }
    // The font must be set before indexing, because the lines per page, and with them the page
    // breaks, follow it.
    apps::Help.font = font;
    if (apps::HelpIndexTopic(apps::Help.document) != 0) {
        fprintf(stderr, "helptool: cannot read %s\n", host_file.c_str());
        return false;
    }
    // The file could be read, but indexing left last_page at -1: no page belongs to this
    // reference.
    if (apps::Help.last_page < 0) {
        fprintf(stderr, "helptool: no topic %s in %s\n", ref.c_str(), host_file.c_str());
        return false;
    }
    return true;
}

// Page numbers count from 1. atoi gives 0 for text that is no number, so "abc", "0" and "-3" all
// become page 1.
int PageNumber(const char* text) {
    const int n = atoi(text);
    return n >= 1 ? n : 1;
}

int Page(int argc, char** argv) {
    if (argc < 4) return Usage();
    const bool large = argc > 4 && strcmp(argv[4], "--large") == 0;
    if (!OpenHelp(argv[1], argv[2], large ? 1 : 0)) return 1;
    const int page = PageNumber(argv[3]) - 1;
    std::vector<apps::HelpScreenLine> lines;
    // last_page is an index: with last_page 2, N = 3 gives page 2 and passes, while N = 4 gives 3
    // and is refused with "has 3 pages".
    if (page > apps::Help.last_page || !apps::HelpPageLines(page, lines)) {
        fprintf(stderr, "helptool: %s has %d pages\n", argv[2], apps::Help.last_page + 1);
        return 1;
    }
    for (const apps::HelpScreenLine& l : lines) printf("%s %s\n", l.heading ? "heading" : "text   ", l.text.c_str());
    printf("Page %d\n", page + 1);
    return 0;
}

int Speak(int argc, char** argv) {
    if (argc < 4) return Usage();
    if (!OpenHelp(argv[1], argv[2], 0)) return 1;
    const int page = PageNumber(argv[3]) - 1;
    if (page > apps::Help.last_page) {
        fprintf(stderr, "helptool: %s has %d pages\n", argv[2], apps::Help.last_page + 1);
        return 1;
    }
    // The text lies in the viewer's own HelpSpeech buffer, so it is printed before main frees the
    // buffers. Font 0 makes the page numbers agree with the page command without --large.
    printf("%s\n", apps::HelpSpeechTextOf(page, 0));
    printf("Page %d\n", page + 1);
    return 0;
}

int Find(int argc, char** argv) {
    if (argc < 4) return Usage();
    if (!OpenHelp(argv[1], argv[2], 0)) return 1;
    snprintf(apps::Help.find, sizeof apps::Help.find, "%s", argv[3]);
    // Page 0 and two invalid matches make the first search start at the top of the topic with
    // nothing to continue from.
    apps::Help.page = 0;
    apps::Help.match = {};
    apps::Help.prev_match = {};
    std::set<std::vector<int>> seen;
    // HelpFindNext wraps round, so it keeps succeeding once the text exists. The set of places
    // seen ends the loop: with matches A and B the third call returns A again, the insert fails
    // and the loop breaks.
    while (apps::HelpFindNext(0)) {
        const apps::HelpMatch m = apps::Help.match;
        if (!seen.insert({m.page, m.line, m.col}).second) break;
        printf("match %d %d %d\n", m.page + 1, m.line, m.col);
        // Moves on as the viewer would; the next search continues after prev_match, so without
        // this step it would not advance.
        apps::Help.page = m.page;
        apps::Help.prev_match = m;
    }
    if (seen.empty()) {
        printf("not found\n");
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- check

struct Checker {
    int problems = 0;
    // fmt must hold exactly one %s, which what fills; a fixed message is therefore passed as what
    // with the format "%s".
    void Problem(const std::string& file, const char* fmt, const std::string& what) {
        printf("problem %s: ", file.c_str());
        printf(fmt, what.c_str());
        printf("\n");
        ++problems;
    }
};

// The topic references of a file's begin markers, in order ({T022, {M1078, {Document ...),
// with each menu topic's sub-topics, and the lines that are too long.
struct FileScan {
    std::vector<std::string> refs;
    // Runs parallel to refs: subs[i] holds the sub-topics of refs[i], so both must grow together.
    std::vector<std::vector<std::string>> subs;
    int long_lines = 0;
};

// Reads into a HelpText of its own, leaving the file in apps::Help alone. A file that cannot be
// loaded gives an empty scan, which Check reports as having no topic.
FileScan ScanFile(const std::string& device) {
    FileScan scan;
    apps::HelpText f;
    if (!apps::HelpLoad(device.c_str(), f)) return scan;
    apps::HelpLine line;
    while (apps::HelpReadLine(f, line)) {
        // Counted before the marker test, so marker lines count too. A length of 126 passes and
        // 127 is counted, which the message in Check states as a literal 126.
        if (line.length >= apps::HELP_LINE_SIZE) ++scan.long_lines;
        if (!line.marker) continue;
        const char* open = strchr(line.text, '{');
        if (!open) continue;
        // Keeps the brace and takes letters, digits and colons: "{T022 B}" yields "{T022" and
        // "{M1078:2}" yields "{M1078:2". The cast is needed because the text is 8-bit and isalnum
        // is undefined for negative values.
        size_t n = 1;
        while (open[n] && (isalnum(static_cast<unsigned char>(open[n])) || open[n] == ':')) ++n;
        const std::string ref(open, n);
        if (ref.size() < 2) continue;
        const bool topic = ref[1] == 'T' || ref[1] == 'M' || ref == "{Document" || ref == "{Lesson";
        if (!topic) continue;
        // A colon marks a sub-topic, which goes to the topic begun last; one that comes before any
        // topic is dropped.
        if (ref.find(':') != std::string::npos) {
            if (!scan.subs.empty()) scan.subs.back().push_back(ref);
            continue;
        }
        if (apps::HelpMarkerHas(line.text, 'B') && !strchr(line.text + 2, 'E')) {
            scan.refs.push_back(ref);
            scan.subs.emplace_back();
        }
    }
    return scan;
}

void CheckTopic(Checker& c, const std::string& file, const std::string& device, const std::string& ref) {
    int pages[2] = {0, 0};
    // The topic is opened and indexed afresh for each font, since the page count depends on it.
    // Problems are reported in the small font pass only, so none is printed twice.
    for (int font = 0; font < 2; ++font) {
        const char kind = KindOf(ref);
        if (!apps::HelpOpen(kind, ref.c_str(), device.c_str())) return;
        apps::Help.font = font;
        apps::HelpIndexTopic(apps::Help.document);
        pages[font] = apps::Help.last_page + 1;
        if (font == 1) continue;
        if (!apps::Help.ended) c.Problem(file, "topic %s has no end marker", ref);
        if (pages[0] == 0) c.Problem(file, "topic %s has no text", ref);
        if (apps::Help.pages_cut) c.Problem(file, "topic %s has more pages than the viewer keeps", ref);
        if (apps::Help.contents_cut) c.Problem(file, "topic %s has more contents entries than the viewer keeps", ref);
        if (apps::Help.document) {
            if (apps::Help.contents_count == 0) c.Problem(file, "topic %s has no table of contents", ref);
            for (int i = 0; i < apps::Help.contents_count; ++i) {
                const apps::HelpContentsEntry& e = apps::HelpContents[i];
                const std::string entry = ref + " contents entry " + std::to_string(i + 1);
                // Number 0 means no marker stood before the entry, so no body marker could be
                // matched to it; the else keeps such an entry from being reported a second time
                // for its missing place.
                if (e.number == 0) c.Problem(file, "%s has no number", entry);
                else if (e.offset == 0) c.Problem(file, "%s has no place in the text", entry);
            }
        }
    }
    printf("%s %s pages %d large %d", file.c_str(), ref.c_str(), pages[0], pages[1]);
    if (apps::Help.document) printf(" contents %d", apps::Help.contents_count);
    printf("\n");
}

int Check(int argc, char** argv) {
    if (argc < 2) return Usage();
    plat::set_device_root(std::filesystem::absolute(argv[1]).string());
    Checker c;
    for (const char* name : {"TOLVERN.HLP", "TOLVERN.MAN", "LESSON.TXT"}) {
        const std::string device = std::string("\\") + name;
        if (!plat::file_exists(device)) {
            c.Problem(name, "%s", "no such file");
            continue;
        }
        const FileScan scan = ScanFile(device);
        if (scan.long_lines) c.Problem(name, "%s lines longer than 126 characters", std::to_string(scan.long_lines));
        if (scan.refs.empty()) c.Problem(name, "%s", "no topic");
        // Kept per file, so the same reference in two files is no duplicate. A repeated topic is
        // reported and skipped along with its sub-topics.
        std::set<std::string> seen;
        for (size_t i = 0; i < scan.refs.size(); ++i) {
            const std::string& ref = scan.refs[i];
            if (!seen.insert(ref).second) {
                c.Problem(name, "topic %s begins twice", ref);
                continue;
            }
            CheckTopic(c, name, device, ref);
            for (const std::string& sub : scan.subs[i]) {
                if (!apps::HelpOpen('M', sub.c_str(), device.c_str())) continue;
                // A sub-topic needs no contents table; sub_offset stays 0 when no line of its text
                // was found.
                apps::HelpIndexTopic(0);
                if (!apps::Help.sub_offset) c.Problem(name, "sub-topic %s has no text", sub);
                else printf("%s %s page %d\n", name, sub.c_str(), apps::Help.page + 1);
            }
        }
    }
    apps::HelpClose();
    printf("problems %d\n", c.problems);
    return c.problems ? 1 : 0;
}

struct Command {
    const char* name;
    int (*run)(int, char**);
};
// A new command needs an entry here and a line in Usage. Names must differ, because main does not
// stop at the first match.
constexpr Command kCommands[] = {{"check", Check}, {"page", Page}, {"speak", Speak}, {"find", Find}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    apps::HelpAllocBuffers(1);
    // Commands return 0 or more, so -1 still standing after the loop means no name matched. Each
    // command receives its own name as argv[0], which puts FILE or DIR at argv[1].
    int status = -1;
    for (const Command& c : kCommands)
        if (strcmp(argv[1], c.name) == 0) status = c.run(argc - 1, argv + 1);
    apps::HelpClose();
    apps::HelpFreeBuffers();
    if (status < 0) {
        fprintf(stderr, "helptool: unknown command \"%s\"\n", argv[1]);
        return Usage();
    }
    return status;
}
