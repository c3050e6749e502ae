// rztool: the ravu zerav for tests and reviewers, with the program's own walks, reader and
// word rules.
//   rztool --root DIR [--slot N] rebuild      the rebuild over the card's area files; writes
//                                             RAVU.n and prints its counts
//   rztool --root DIR [--slot N] find WORD    the word's paths, one a line
//   rztool --root DIR [--slot N] word HEX     the word and links of a message given in hex, and the text the masking lists show for it
//   rztool --root DIR [--slot N] lists [--order word|first|last]
//                                             the masking screens' sequence lists: one entry a
//                                             line, "MASKED<tab>WORD<tab>PATH", in the order
//                                             (word order when none is given)
//   rztool --root DIR [--slot N] apply FILE [--merge]
//                                             applies a Word List (host file) to the masks
//                                             without dialogs: "unmasked N rejected M", then
//                                             the rejected words, one a line
//   rztool wordlist FILE [--out FILE]         the Word List file an import makes of a text
//                                             file (to standard output, or written to --out)
//   rztool --root DIR [--slot N] sets         the stored sequence sets: "NUMBER<tab>PIECES<tab>NAME"
//   rztool --root DIR [--slot N] set NAME     a set's stream by section, items decoded
//   rztool --root DIR [--slot N] save-set NAME
//                                             stores the current masks as the set
//   rztool --root DIR [--slot N] load-set NAME [--merge] [--report]
//                                             loads (or merges) the set; --report writes
//                                             \Storage Card\SeqSetInfo.txt
//   rztool --root DIR [--slot N] mask all|none
//                                             masks or unmasks the whole vocabulary (keys that
//                                             hold only listed functions stay shown) and saves
//   rztool --root DIR [--slot N] shading      the icon shading under the current marks:
//                                             "single ICON 0|1" for each first icon, then
//                                             "pair A" and one digit per second icon 0 to 111
//                                             ("-" where no key carries it)
//   rztool dump FILE                          every word of a RAVU file with its paths and costs
//   rztool check FILE                         read as the program reads it: "ok" or the reason
// Paths print as elements joined by blanks: i17 (icon 17), p70@2,3 (page 70, row 2, column 3),
// t4 (activity tool 4), a12f1k3 (activity 12, frame 1, key 3); items are separated by " | ".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/ravu_build.h"
#include "vocabfiles/seqlists.h"
#include "vocabfiles/seqset_store.h"
#include "vocabfiles/seqsets.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/wordlists.h"
#include "platform/trace.h"
#include <fstream>
#include <sstream>

using namespace vocabfiles;

namespace {

int Usage() {
    fputs("usage: rztool --root DIR [--slot N] rebuild|find WORD|word HEX|lists [--order word|first|last]\n"
          "       rztool --root DIR [--slot N] apply FILE [--merge]|sets|set NAME|save-set NAME\n"
          "       rztool --root DIR [--slot N] load-set NAME [--merge] [--report]\n"
          "       rztool wordlist FILE [--out FILE]\n"
          "       rztool --root DIR [--slot N] mask all|none | shading\n"
          "       rztool dump FILE\n"
          "       rztool check FILE\n",
          stderr);
    return 2;
}

std::string Element(const uint8_t* p, int n) {
    char text[32];
    if (p[0] < RZ_PAGE_KEY) {
        snprintf(text, sizeof text, "i%d", p[0] - 1);
    } else if (p[0] == RZ_PAGE_KEY && n >= 4) {
        const int page = (p[1] - 1) | (p[2] - 1) << 6;
        snprintf(text, sizeof text, "p%d@%d,%d", page, (p[3] - 1) >> 4, (p[3] - 1) & 15);
    } else if (p[0] >= RZ_TOOL && p[0] < RZ_ACT_KEY) {
        snprintf(text, sizeof text, "t%d", p[0] - RZ_TOOL);
    } else if (p[0] >= RZ_ACT_KEY && n >= 4) {
        snprintf(text, sizeof text, "a%df%dk%d", (p[1] - 1) | (p[2] - 1) << 6, p[0] - RZ_ACT_KEY, p[3] - 1);
    } else {
        snprintf(text, sizeof text, "?%02X", p[0]);
    }
    return text;
}

// A list as "i17 i18 (2) | i19 p70@2,3 (2)".
std::string ListText(const uint8_t* list, int n) {
    std::string out;
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && list[i] != RZ_ITEM_SEPARATOR) continue;
        if (!out.empty()) out += " | ";
        for (int e = start; e < i;) {
            const int size = RavuElementSize(list + e, i - e);
            if (e > start) out += ' ';
            out += Element(list + e, size);
            e += size;
        }
        char cost[16];
        snprintf(cost, sizeof cost, " (%d)", RavuItemCost(list + start, i - start));
        out += cost;
        start = i + 1;
    }
    return out;
}

std::string Printable(const char* word) { return plat::trace_quoted(word, {.latin1 = true}); }

bool ReadHostFile(const std::string& file, std::string* bytes) {
    const std::filesystem::path p = std::filesystem::absolute(file);
    plat::set_device_root(p.parent_path().string());
    return plat::read_file("\\" + plat::utf8_to_latin1(p.filename().string()), bytes);
}

int Check(const std::string& file) {
    std::string bytes;
    if (!ReadHostFile(file, &bytes)) {
        printf("unreadable\n");
        return 1;
    }
    if (bytes.size() < 2) {
        printf("ok\n");
        return 0;
    }
    const std::string why = RavuCheckBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1);
    printf("%s\n", why.empty() ? "ok" : why.c_str());
    return why.empty() ? 0 : 1;
}

int Dump(const std::string& file) {
    std::string bytes;
    if (!ReadHostFile(file, &bytes)) {
        fprintf(stderr, "rztool: %s cannot be read\n", file.c_str());
        return 1;
    }
    RavuAreaInit(1);
    std::string why;
    if (bytes.size() >= 2 && !RavuLoadBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1, &why)) {
        printf("refused: %s\n", why.c_str());
        return 1;
    }
    RavuForEachWord([](const char* word, const uint8_t* list, int n) {
        printf("%s: %s\n", Printable(word).c_str(), ListText(list, n).c_str());
        return true;
    });
    return 0;
}

bool OpenCard(const std::string& root, int slot) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "rztool: %s is not a folder\n", root.c_str());
        return false;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    plat::create_directory("\\Storage Card");
    plat::create_directory("\\Storage Card\\VOC");
    frame::LoadGlobals(frame::Globals);
    if (slot) frame::GlobalSettingSet(frame::Globals.Area, slot, 0);
    vocab::DbInitMemory(1);
    if (!vocab::LoadVocabularyFolder(nullptr, 1)) {
        frame::SettingsReset(frame::status);
        vocab::LoadAreaKeys();
        const int n = static_cast<int32_t>(frame::Globals.Area);
        for (int a : {vocab::SEQ_AREA, vocab::SPELL_AREA, vocab::PAGE_AREA, vocab::ACT_AREA}) vocab::DbLoadArea(a, n);
        vocab::BuildActivityIndex();
        RavuReadFile(n);
    }
    // A card without key definitions has the default keys, as the program lays them out.
    if (!plat::file_exists(vocab::KeysFilePath(vocab::CurrentArea()))) vocab::LoadAreaKeys();
    vocab::RebuildPageNames();
    for (auto& f : vocab::DbDirty) f = false;
    return true;
}

int Lists(const std::string& order) {
    SeqOrder chosen = SEQ_ORDER_WORD;
    if (order == "first") chosen = SEQ_ORDER_FIRST_ICON;
    else if (order == "last") chosen = SEQ_ORDER_LAST_ICON;
    else if (order != "word") return Usage();
    if (!AllocSequenceLists() || !BuildSequenceLists(1)) return 0;
    std::vector<const SeqRecord*> entries(SeqLists.all, SeqLists.all + SeqLists.count);
    int (*compare)(const SeqRecord&, const SeqRecord&) = chosen == SEQ_ORDER_WORD        ? SeqCompareWord
                                                         : chosen == SEQ_ORDER_LAST_ICON ? SeqCompareLastIcon
                                                                                         : SeqCompareFirstIcon;
    std::stable_sort(entries.begin(), entries.end(), [compare](const SeqRecord* a, const SeqRecord* b) { return compare(*a, *b) < 0; });
    for (const SeqRecord* e : entries) {
        std::string path;
        for (int i = 0; i < e->len;) {
            const int size = RavuElementSize(e->path + i, e->len - i);
            if (size <= 0) break;
            if (i) path += ' ';
            path += Element(e->path + i, size);
            i += size;
        }
        printf("%d\t%s\t%s\n", e->masked ? 1 : 0, Printable(e->text).c_str(), path.c_str());
    }
    return 0;
}

// The masks of the whole vocabulary, set as the masking screen's "Mask All" does, saved.
int MaskAll(const std::string& how) {
    if (how != "all" && how != "none") return Usage();
    if (AllocSequenceLists()) BuildSequenceLists(1);
    SetAllMasks(how == "all" ? 1 : 0);
    FreeSequenceLists();
    const int saved = vocab::SaveAllData(0, 0, 1, 0);
    printf("masks %s\n", how.c_str());
    return saved ? 0 : 1;
}

int Shading() {
    if (!AllocSequenceLists() || !BuildSequenceLists(1)) {
        printf("no entries\n");
        return 0;
    }
    BuildMaskedIconTable(0);
    for (int icon = 0; icon < 112; ++icon) {
        const int slot = vocab::IconKeyLocation(icon);
        if (slot >= 0 && !vocab::bIsActRowKey(slot)) printf("single %d %d\n", icon, FirstIconMask[slot]);
    }
    for (int a = 0; a < 112; ++a) {
        const int slotA = vocab::IconKeyLocation(a);
        if (slotA < 0) continue;
        std::string row;
        for (int b = 0; b < 112; ++b) {
            const int slotB = vocab::IconKeyLocation(b);
            row += slotB < 0 ? '-' : static_cast<char>('0' + MaskedIconTable[slotA][slotB]);
        }
        printf("pair %d %s\n", a, row.c_str());
    }
    return 0;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}


bool ReadHostBytes(const std::string& file, std::string* bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *bytes = s.str();
    return true;
}

int WordList(const std::string& file, const std::string& out) {
    std::string bytes;
    if (!ReadHostBytes(file, &bytes)) {
        fprintf(stderr, "rztool: %s cannot be read\n", file.c_str());
        return 1;
    }
    bool full = false;
    const std::string text = SortedWordListText(ExtractWordListWords(bytes, &full));
    if (full) fprintf(stderr, "rztool: %s: only the first %d words were taken\n", file.c_str(), WORD_LIST_MAX_WORDS);
    if (out.empty()) {
        fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // Written beside and renamed into place: a failed write leaves the file before as it was.
    if (!plat::write_host_file_atomic(out, text.data(), text.size())) {
        fprintf(stderr, "rztool: %s cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}

// The masks brought up to date with masking on: the lists built.
bool MasksUp() {
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    // The program's mask update stands aside while the program is halted, as a tool always is:
    // the tool is the only user of the card here, so it runs the update as the running program.
    const int32_t halted = frame::bHalted.exchange(0);
    const int updated = UpdateVocabMasks();
    frame::bHalted = halted;
    if (!updated) {
        fprintf(stderr, "rztool: the masking lists could not be built\n");
        return false;
    }
    return true;
}

int Apply(const std::string& file, bool merge) {
    std::string bytes;
    if (!ReadHostBytes(file, &bytes)) {
        fprintf(stderr, "rztool: %s cannot be read\n", file.c_str());
        return 1;
    }
    if (!MasksUp()) return 1;
    const WordListApply r = ApplyWordListText(bytes, merge ? 1 : 0);
    const int saved = vocab::SaveAllData(0, 0, 1, 0);
    printf("unmasked %d rejected %zu\n", r.unmasked, r.rejected.size());
    for (const std::string& w : r.rejected) printf("%s\n", Printable(w.c_str()).c_str());
    return saved ? 0 : 1;
}

int Sets() {
    vocab::DbForEachRecord(vocab::SEQ_AREA, [](const vocab::DbRecordInfo& r) {
        if (r.key_len != 3 || r.key[0] != SET_DIRECTORY_KEY) return;
        printf("%d\t%d\t%s\n", r.key[1] | r.key[2] << 8, r.message.empty() ? 0 : static_cast<uint8_t>(r.message[0]),
               Printable(r.label).c_str());
    });
    return 0;
}

std::string PathText(const std::vector<uint8_t>& p) {
    std::string out;
    for (size_t i = 0; i < p.size();) {
        const int size = RavuElementSize(p.data() + i, static_cast<int>(p.size() - i));
        if (size <= 0) break;
        if (i) out += ' ';
        out += Element(p.data() + i, size);
        i += static_cast<size_t>(size);
    }
    return out;
}

int Set(const std::string& name) {
    int number = 0, pieces = 0;
    if (!FindSequenceSet(name.c_str(), &number, &pieces)) {
        printf("not found\n");
        return 1;
    }
    int missing = 0;
    const SeqSetStream s = ReadSeqSetStream(ReadSetPieces(number, pieces, &missing));
    printf("set %d pieces %d missing %d problems %d\n", number, pieces, missing, s.problems);
    printf("section 1 sequences %zu\n", s.sequences.size());
    for (const auto& p : s.sequences) printf("  %s\n", PathText(p).c_str());
    printf("section 2 functions");
    for (uint8_t b : s.functions) printf(" %d", b);
    printf("\nsection 3 slots");
    for (uint8_t b : s.slots) printf(" %d", b - 1);
    printf("\nsections 4-6 keys %zu\n", s.keys.size());
    for (const auto& k : s.keys) printf("  %s\n", PathText(k).c_str());
    printf("section 7 activities");
    for (size_t i = 0; i + 1 < s.activities.size(); i += 2) printf(" %d", s.activities[i] | s.activities[i + 1] << 6);
    printf("\n");
    return 0;
}

int SaveSet(const std::string& name) {
    const std::string latin1 = plat::utf8_to_latin1(name);
    if (latin1.empty() || latin1.size() > static_cast<size_t>(vocab::DB_MAX_LABEL)) {
        fprintf(stderr, "rztool: a set's name has 1 to %d characters; nothing changed\n", vocab::DB_MAX_LABEL);
        return 1;
    }
    if (!MasksUp()) return 1;
    const int stored = SaveSequenceSetNamed(latin1.c_str());
    const int saved = vocab::SaveAllData(0, 0, 1, 0);
    printf("saved %d\n", stored);
    return stored && saved ? 0 : 1;
}

int LoadSet(const std::string& name, bool merge, bool report) {
    if (!MasksUp()) return 1;
    SeqApplyMode = merge ? 1 : 0;
    seqSetFlags.SeqSetReportWanted = report;
    const int loaded = LoadSequenceSetByName(plat::utf8_to_latin1(name).c_str(), merge ? 1 : 0);
    seqSetFlags.SeqSetReportWanted = false;
    const int saved = vocab::SaveAllData(0, 0, 1, 0);
    printf("loaded %d\n", loaded);
    return loaded && saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    vocab::DbMessageSink = [](const char* text) { fprintf(stderr, "rztool: %s\n", plat::latin1_to_utf8(text).c_str()); };
    std::string root;
    int slot = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) root = argv[++i];
        else if (a == "--slot" && i + 1 < argc) slot = atoi(argv[++i]);
        else positional.push_back(a);
    }
    if (positional.empty() || slot < 0 || slot > 6) return Usage();
    const std::string command = positional[0];
    if (command == "dump" && positional.size() == 2) return Dump(positional[1]);
    if (command == "check" && positional.size() == 2) return Check(positional[1]);
    if (command == "wordlist" && positional.size() == 2) return WordList(positional[1], "");
    if (command == "wordlist" && positional.size() == 4 && positional[2] == "--out") return WordList(positional[1], positional[3]);
    if (root.empty() || !OpenCard(root, slot)) return Usage();
    const int area = vocab::CurrentArea();
    if (command == "rebuild" && positional.size() == 1) {
        // The rebuild runs as a manual one (it does not save first); the card's own setting is
        // put back before the area files and settings are saved.
        const int32_t manual = frame::status.RZManualUpd;
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        RavuRebuild(nullptr);
        frame::IntSettingSet(frame::status.RZManualUpd, manual);
        frame::IntSettingSet(frame::status.RZNeedsBuilt, RavuBuild.cancel);
        int words = 0, items = 0;
        RavuForEachWord([&](const char*, const uint8_t* list, int n) {
            ++words;
            items += 1;
            for (int i = 0; i < n; ++i) items += list[i] == RZ_ITEM_SEPARATOR ? 1 : 0;
            return true;
        });
        const int written = RavuWriteFile(area);
        const int saved = vocab::SaveAllData(0, 0, 1, 0);
        printf("words %d items %d cancelled %d bytes %d\n", words, items, RavuBuild.cancel, ravuBlock.rz_mem_used - 5);
        return written && saved ? 0 : 1;
    }
    if (command == "find" && positional.size() == 2) {
        std::string word = plat::utf8_to_latin1(positional[1]);
        frame::strlwr(word.data());
        char* list = nullptr;
        const int n = RavuFindWord(word.c_str(), static_cast<int>(word.size()), &list);
        if (n < 0) {
            printf("not found\n");
            return 1;
        }
        printf("%s\n", ListText(reinterpret_cast<const uint8_t*>(list), n).c_str());
        frame::BufFree(&list);
        return 0;
    }
    if (command == "lists") {
        if (positional.size() == 1) return Lists("word");
        if (positional.size() == 3 && positional[1] == "--order") return Lists(positional[2]);
        return Usage();
    }
    if (command == "apply" && (positional.size() == 2 || (positional.size() == 3 && positional[2] == "--merge")))
        return Apply(positional[1], positional.size() == 3);
    if (command == "sets" && positional.size() == 1) return Sets();
    if (command == "set" && positional.size() == 2) return Set(plat::utf8_to_latin1(positional[1]));
    if (command == "save-set" && positional.size() == 2) return SaveSet(positional[1]);
    if (command == "load-set" && positional.size() >= 2) {
        bool merge = false, report = false;
        for (size_t i = 2; i < positional.size(); ++i) {
            if (positional[i] == "--merge") merge = true;
            else if (positional[i] == "--report") report = true;
            else return Usage();
        }
        return LoadSet(positional[1], merge, report);
    }
    if (command == "mask" && positional.size() == 2) return MaskAll(positional[1]);
    if (command == "shading" && positional.size() == 1) return Shading();
    if (command == "word" && positional.size() == 2) {
        std::vector<uint8_t> message = FromHex(positional[1]);
        message.push_back(0);
        char word[vocab::WORD_SIZE];
        int activity = -1, page = -1;
        const int n = ExtractMessageWord(reinterpret_cast<const char*>(message.data()), word, &activity, &page);
        char text[RZ_MAX_WORD + 1];
        VocabMessageText(reinterpret_cast<const char*>(message.data()), text, RZ_MAX_WORD);
        printf("word \"%s\" length %d activity %d page %d text \"%s\"\n", Printable(word).c_str(), n, activity, page,
               Printable(text).c_str());
        return 0;
    }
    return Usage();
}
