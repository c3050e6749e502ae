// The German word lists of the storage card: modal verbs, irregular verbs, irregular
// adjectives, inseparable and separable verb prefixes. Loaded together when word prediction
// starts in German and freed together when it stops; the verb rules split prefixes and look
// up irregular verbs in them.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "german.h"
#include "morph.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trace.h"

namespace language {

// Shared by the loaders, which fill it and append to its messages, and by the lookups below, which
// read it. GerFindIrregularVerb and GerFindIrregularAdj return pointers into its vectors, so a
// reload or GerFreeLists leaves those pointers dangling.
GerLists ger_lists;

const char* const kGerModalVerbsFile = "\\Storage Card\\VOC\\GerModalVerbs.lst";
const char* const kGerInsepPrefixFile = "\\Storage Card\\VOC\\GerInsepPrefix.lst";
const char* const kGerSepPrefixFile = "\\Storage Card\\VOC\\GerSepPrefix.lst";
const char* const kGerIrregularVerbsFile = "\\Storage Card\\VOC\\GerIrregularVerbs.lst";
const char* const kGerIrregularAdjFile = "\\Storage Card\\VOC\\GerIrregularAdj.lst";

namespace {

// The entry lines of a list file: comments ("#") and empty lines left out, line ends cut.
// Lines longer than GER_LINE_MAX are left out too, each reported in a box titled with the
// file's path that names the line's first field. False when the file cannot be read.
bool EntryLines(const std::string& path, std::vector<std::string>* lines) {
    std::string bytes;
    if (!plat::read_file(path, &bytes)) {
        ger_lists.messages.push_back("missing " + path);
        plat::trace("ger", "list missing \"%s\"", plat::trace_quoted(path, {.latin1 = true}).c_str());
        return false;
    }
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without a newline still counts: end becomes the file size, and at then moves
        // one past it, which stops the loop.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Only a "#" in the first column marks a comment. Leading blanks are not cut, so " #x" is
        // kept as an entry.
        if (line.empty() || line[0] == '#') continue;
        // The length is taken after trimming, so trailing blanks and the carriage return do not
        // count towards the limit.
        if (line.size() > static_cast<size_t>(GER_LINE_MAX)) {
            // Without a comma, find gives npos and min cuts the reported text to GER_LINE_MAX
            // characters.
            const std::string first = line.substr(0, std::min(line.find(','), static_cast<size_t>(GER_LINE_MAX)));
            ger_lists.messages.push_back("line longer than 99 characters skipped: " + first);
            plat::trace("ger", "list line too long \"%s\"", plat::trace_quoted(first, {.latin1 = true}).c_str());
            plat::message_box(first, path, plat::MB_OK);
            continue;
        }
        lines->push_back(line);
    }
    return true;
}

}  // namespace

// An unreadable file gives an empty list, the same as a file without entries; only the message
// left by EntryLines tells them apart. Lines past max_entries are dropped without a message.
std::vector<std::string> GerLoadShortList(const std::string& path, int max_entries) {
    std::vector<std::string> lines, out;
    EntryLines(path, &lines);
    for (const std::string& line : lines) {
        if (static_cast<int>(out.size()) >= max_entries) break;
        out.push_back(line);
    }
    return out;
}

// For fields of 1 or more, each returned entry has exactly that many elements, which is why the
// lookups can read e[0] unchecked. With fields 3, "a,b,c,d" becomes "a", "b" and "c,d".
std::vector<GerEntry> GerLoadFieldList(const std::string& path, int fields, int max_entries) {
    std::vector<std::string> lines;
    std::vector<GerEntry> out;
    EntryLines(path, &lines);
    for (const std::string& line : lines) {
        if (static_cast<int>(out.size()) >= max_entries) break;
        GerEntry entry;
        size_t at = 0;
        // The last field runs to the end of the line.
        while (static_cast<int>(entry.size()) < fields - 1) {
            const size_t comma = line.find(',', at);
            if (comma == std::string::npos) break;
            entry.push_back(line.substr(at, comma - at));
            at = comma + 1;
        }
        // With fields 3, "a,b" stores only "a" before the commas run out, and 1 is less than 2.
        if (static_cast<int>(entry.size()) < fields - 1) {
            // A short line ends the list: the entries before it stay.
            const std::string first = line.substr(0, line.find(','));
            ger_lists.messages.push_back("line with fewer than " + std::to_string(fields) + " fields ends the list: " +
                                         first);
            plat::trace("ger", "list short line \"%s\" entries %d", plat::trace_quoted(first, {.latin1 = true}).c_str(),
                        static_cast<int>(out.size()));
            plat::message_box(first, path, plat::MB_OK);
            break;
        }
        // After a trailing comma, at equals the line length and substr gives an empty last field,
        // so "a,b," still fills three fields.
        entry.push_back(line.substr(at));
        out.push_back(std::move(entry));
    }
    return out;
}

void GerLoadLists() {
    // Clearing first also empties messages, so afterwards they describe this load alone.
    GerFreeLists();
    ger_lists.modal = GerLoadShortList(kGerModalVerbsFile, GER_SHORT_LIST_MAX);
    ger_lists.irregular_verbs = GerLoadFieldList(kGerIrregularVerbsFile, GER_VERB_FIELDS, GER_LONG_LIST_MAX);
    ger_lists.irregular_adj = GerLoadFieldList(kGerIrregularAdjFile, GER_ADJ_FIELDS, GER_LONG_LIST_MAX);
    ger_lists.insep_prefix = GerLoadShortList(kGerInsepPrefixFile, GER_SHORT_LIST_MAX);
    ger_lists.sep_prefix = GerLoadShortList(kGerSepPrefixFile, GER_SHORT_LIST_MAX);
    plat::trace("ger", "lists modal %d irregular %d adjectives %d insep %d sep %d",
                static_cast<int>(ger_lists.modal.size()), static_cast<int>(ger_lists.irregular_verbs.size()),
                static_cast<int>(ger_lists.irregular_adj.size()), static_cast<int>(ger_lists.insep_prefix.size()),
                static_cast<int>(ger_lists.sep_prefix.size()));
}

void GerFreeLists() { ger_lists = GerLists{}; }

// Matches the whole word, ignoring case. The length check comes first and keeps word[i] inside the
// string; the uint8_t casts keep Latin-1 letters such as ä from reaching tolower as negative
// values.
int GerIsModalVerb(const char* word) {
    for (const std::string& m : ger_lists.modal) {
        if (m.size() != strlen(word)) continue;
        bool same = true;
        for (size_t i = 0; i < m.size() && same; ++i)
            same = frame::tolower(static_cast<uint8_t>(m[i])) == frame::tolower(static_cast<uint8_t>(word[i]));
        if (same) return 1;
    }
    return 0;
}

int GerIrregularVerbCount() { return static_cast<int>(ger_lists.irregular_verbs.size()); }

// Takes the longest matching prefix: with "vor" and "voraus" listed as separable, "voraussagen"
// splits into "voraus" and "sagen". Kind is 1 for inseparable, 2 for separable. The match is
// case-sensitive and must leave at least one character of the verb. Without a match it returns 0
// and changes none of the arguments.
int GerSplitPrefix(std::string* verb, std::string* prefix, int* kind) {
    size_t best = 0;
    int best_kind = 0;
    for (const std::string& p : ger_lists.insep_prefix)
        if (p.size() > best && p.size() < verb->size() && verb->compare(0, p.size(), p) == 0) {
            best = p.size();
            best_kind = 1;
        }
    // best carries over from the first loop, so a separable prefix must be strictly longer to win;
    // a prefix found in both lists stays inseparable.
    for (const std::string& p : ger_lists.sep_prefix)
        if (p.size() > best && p.size() < verb->size() && verb->compare(0, p.size(), p) == 0) {
            best = p.size();
            best_kind = 2;
        }
    if (best_kind == 0) return 0;
    // Copied before the erase, while the verb still holds the prefix. It is appended, so text
    // already in prefix stays in front.
    prefix->append(*verb, 0, best);
    verb->erase(0, best);
    *kind = best_kind;
    return 1;
}

// Linear search with an exact, case-sensitive match on the first field; if an infinitive is listed
// twice, the earlier line wins. Returns null when nothing matches, also while no lists are loaded.
const GerEntry* GerFindIrregularVerb(const std::string& infinitive) {
    for (const GerEntry& e : ger_lists.irregular_verbs)
        if (e[0] == infinitive) return &e;
    return nullptr;
}

const GerEntry* GerFindIrregularAdj(const std::string& adjective) {
    for (const GerEntry& e : ger_lists.irregular_adj)
        if (e[0] == adjective) return &e;
    return nullptr;
}

}  // namespace language
