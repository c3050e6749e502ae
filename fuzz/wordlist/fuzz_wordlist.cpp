// Fuzz target over the Word List reader. The input is a list file of any bytes; its first byte
// also picks the size of the pieces the text is fed in and the longest line kept. The lines cut
// from the text fed whole, fed in pieces and read from a device file must be the same, none
// longer than the kept size nor holding a CR, LF or NUL; an import's words are at most 5000;
// the sorted list text holds each word once (without regard to case), ends every
// line with CR LF and (without cut words) is taken again word for word by an import; the input's first line as a
// list name gives no path or a path inside the Word List folder. Built with libFuzzer under
// clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the command line (or
// every file of the folders named), which the corpus test uses.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "ui/texts.h"
#include "vocabfiles/wordlists.h"
#include "../scratch_root.h"

using namespace vocabfiles;

// A broken property: the line tells which.
#define WL_FAIL()                                                  \
    do {                                                           \
        fprintf(stderr, "fuzz_wordlist: line %d\n", __LINE__);    \
        abort();                                                   \
    } while (0)

namespace {

struct WlLine {
    std::string text;
    bool cut;
    bool operator==(const WlLine&) const = default;
};

std::vector<WlLine> WlLinesOf(const std::string& text, size_t keep, size_t piece) {
    std::vector<WlLine> out;
    WordListLines lines(keep, [&](const std::string& line, bool cut) {
        out.push_back({line, cut});
        return true;
    });
    for (size_t i = 0; i < text.size(); i += piece) lines.Feed(text.data() + i, std::min(piece, text.size() - i));
    lines.Finish();
    return out;
}

std::string WlFolded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 70000) return 0;
    fuzz_scratch::ScratchRoot("wordlist", {"\\Storage Card", "\\Storage Card\\WordLists"});
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t piece = 1 + data[0] % 17;
    const size_t keep = 1 + data[0] % 300;

    const std::vector<WlLine> whole = WlLinesOf(text, keep, text.size());
    if (WlLinesOf(text, keep, piece) != whole) WL_FAIL();
    for (const WlLine& l : whole) {
        if (l.text.size() > keep) WL_FAIL();
        if (l.text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) WL_FAIL();
    }
    const std::string file = "\\Storage Card\\WordLists\\fuzz.txt";
    if (!plat::write_file_atomic(file, text)) WL_FAIL();
    std::vector<WlLine> read;
    if (!ReadWordListFile(file, keep, [&](const std::string& line, bool cut) {
            read.push_back({line, cut});
            return true;
        }))
        WL_FAIL();
    if (read != whole) WL_FAIL();

    bool full = false;
    const std::vector<std::string> words = ExtractWordListWords(text, &full);
    if (words.size() > static_cast<size_t>(WORD_LIST_MAX_WORDS)) WL_FAIL();
    const std::string sorted = SortedWordListText(words);
    if (!sorted.empty() && (sorted.size() < 2 || sorted.compare(sorted.size() - 2, 2, "\r\n") != 0)) WL_FAIL();
    std::vector<std::string> listed;
    for (size_t start = 0; start < sorted.size();) {
        const size_t end = sorted.find("\r\n", start);
        if (end == std::string::npos || end == start) WL_FAIL();
        listed.push_back(sorted.substr(start, end - start));
        start = end + 2;
    }
    for (size_t i = 1; i < listed.size(); ++i)
        if (WlFolded(listed[i - 1]) == WlFolded(listed[i])) WL_FAIL();
    // An import of a list file takes back the words it holds, and writes the same file. A word
    // cut at the index's word length ends in the cut mark 0x85, which a second import does not
    // take as part of the word: such lists are left out here.
    if (sorted.find('\x85') == std::string::npos && SortedWordListText(ExtractWordListWords(sorted)) != sorted) WL_FAIL();

    const std::string name = whole.empty() ? std::string() : whole[0].text;
    const std::string path = WordListPath(name);
    if (!path.empty()) {
        if (path.compare(0, strlen(WORD_LIST_FOLDER), WORD_LIST_FOLDER) != 0) WL_FAIL();
        const std::string rest = path.substr(strlen(WORD_LIST_FOLDER));
        if (rest.find_first_of("\\/:*?") != std::string::npos) WL_FAIL();
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
