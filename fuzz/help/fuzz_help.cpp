// Fuzz target over the help indexer, the page reader, the search and the text for speech. The
// input's first byte chooses the request (tool, menu item, manual, lesson plan) and the font;
// the rest is the help file. Whatever the file holds, the page and contents tables keep their
// bounds (a 0 at the page table's end), every page has at most its lines, no line is longer
// than a read piece, the speech text fits its buffer, the search ends, and a line rewritten
// for speech never grows past its buffer.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named
// on the command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "apps/hshelp.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

struct Request {
    char kind;
    const char* ref;
};
constexpr Request kRequests[] = {{'T', "{T022"}, {'M', "{M1078:2"}, {'D', "{Document"}, {'L', "{Lesson"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("help", {"\\Storage Card", "\\Storage Card\\HELP"});
    static bool allocated = false;
    if (!allocated) apps::HelpAllocBuffers(1);
    allocated = true;
    const Request& r = kRequests[data[0] % 4];
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    Check(plat::write_file_atomic(apps::HelpFileOf(r.kind), file));
    Check(apps::HelpOpen(r.kind, r.ref));
    apps::Help.font = (data[0] >> 2) & 1;
    apps::Help.scope = (data[0] >> 3) & 1;
    apps::HelpAllocBuffers(0);
    Check(apps::HelpIndexTopic(apps::Help.document) == 0);
    Check(apps::Help.last_page < apps::HELP_PAGE_ENTRIES - 1);
    Check(apps::HelpPages[apps::HELP_PAGE_ENTRIES - 1] == 0);
    Check(apps::Help.contents_count <= apps::HELP_CONTENTS_ENTRIES);
    Check(apps::Help.page >= 0 && (apps::Help.last_page < 0 || apps::Help.page <= apps::Help.last_page));
    for (int i = 1; i <= apps::Help.last_page; ++i) Check(apps::HelpPages[i] > apps::HelpPages[i - 1]);

    std::vector<apps::HelpScreenLine> lines;
    const int lpp = apps::HelpLinesPerPage();
    for (int p = 0; p <= apps::Help.last_page && p < 64; ++p) {
        Check(apps::HelpPageLines(p, lines));
        Check(static_cast<int>(lines.size()) <= lpp);
        for (const apps::HelpScreenLine& l : lines) Check(l.text.size() <= static_cast<size_t>(apps::HELP_LINE_SIZE));
        Check(strlen(apps::HelpSpeechTextOf(p, 0)) < static_cast<size_t>(apps::HELP_SPEECH_SIZE));
    }
    if (apps::Help.contents_count > 0) {
        std::vector<std::string> entries;
        const int first = apps::HelpContentsPage(apps::Help.contents_count - 1, entries);
        Check(static_cast<int>(entries.size()) <= lpp + 1);
        Check(first < 0 || first <= apps::Help.contents_count - 1);
        Check(strlen(apps::HelpSpeechTextOf(apps::Help.contents_count - 1, 1)) < static_cast<size_t>(apps::HELP_SPEECH_SIZE));
    }

    // A search for a piece of the file: found at most once per place, and it always ends.
    const size_t n = std::min<size_t>(size - 1, 4);
    memset(apps::Help.find, 0, sizeof apps::Help.find);
    memcpy(apps::Help.find, data + 1, n);
    if (apps::Help.find[0]) {
        apps::Help.match = {};
        apps::Help.prev_match = {};
        for (int i = 0; i < 3 && apps::HelpFindNext(0); ++i) {
            Check(apps::Help.match.page >= 0 && apps::Help.match.page <= apps::Help.last_page);
            Check(apps::Help.match.line >= 0 && apps::Help.match.line < lpp);
            apps::Help.page = apps::Help.match.page;
            apps::Help.prev_match = apps::Help.match;
        }
        apps::Help.selected = 0;
        if (apps::Help.contents_count > 0 && apps::HelpFindNext(1))
            Check(apps::Help.match.page >= 0 && apps::Help.match.page < apps::Help.contents_count);
    }
    apps::HelpClose();

    // Each 127-byte piece of the input rewritten for speech in a buffer of its own size.
    for (size_t at = 1; at < size; at += apps::HELP_LINE_SIZE) {
        char buf[apps::HELP_LINE_SIZE + 1 + 16];
        memset(buf, 0x5A, sizeof buf);
        const size_t len = std::min<size_t>(size - at, apps::HELP_LINE_SIZE);
        memcpy(buf, data + at, len);
        buf[len] = 0;
        apps::SpeakableHelpText(buf, apps::HELP_LINE_SIZE + 1);
        Check(strlen(buf) <= static_cast<size_t>(apps::HELP_LINE_SIZE));
        for (size_t i = apps::HELP_LINE_SIZE + 1; i < sizeof buf; ++i) Check(buf[i] == 0x5A);
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
