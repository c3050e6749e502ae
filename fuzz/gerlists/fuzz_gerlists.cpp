// Fuzz target over the German word list loader. The first byte chooses which of the five list
// files the rest of the input becomes (its value modulo 5; the other four keep small lists of
// their own); the lists are then loaded as word prediction loads them when it starts in German
// (its dictionary stays empty, so separable prefixes split off any verb). Each list must keep
// at most its number of entries, each entry line at most 99 characters and each irregular verb
// and adjective entry its number of fields. Then the rules run over what was loaded: every
// loaded verb and prefixed verb is conjugated in each tense and person as a regular and as an
// irregular verb (listed forms with any text in them), every listed adjective is inflected,
// and the modal and prefix lookups and the irregular infinitive and participle checks take
// the loaded words. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main()
// replays the files named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/german.h"
#include "language/langdisp.h"
#include "language/morph.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "../scratch_root.h"

namespace {

// The five lists in the order the first byte picks them, with the text each keeps when
// another list is fed.
struct ListFile {
    const char* const* path;
    const char* text;
};
const ListFile kLists[] = {
    {&language::kGerModalVerbsFile, "k\xF6nnen\r\nwollen\r\n"},
    {&language::kGerInsepPrefixFile, "be\r\nent\r\ner\r\nge\r\nver\r\n"},
    {&language::kGerSepPrefixFile, "ab\r\nan\r\nauf\r\nmit\r\nzu\r\n"},
    {&language::kGerIrregularVerbsFile,
     "sein,war,gewesen,ist,w\xE4re,bin,bist,sind,seid\r\ngehen,ging,gegangen,,,,,,\r\n"
     "halten,hielt,gehalten,h\xE4lt,,,h\xE4ltst,,\r\nk\xF6nnen,konnte,gekonnt,kann,,kann,kannst,,\r\n"},
    {&language::kGerIrregularAdjFile, "gut,besser,best,\r\nhoch,h\xF6her,h\xF6\x63hst,hoh\r\nganz,,,\r\n"},
};

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("gerlists", {"\\Storage Card", "\\Storage Card\\VOC"});
    frame::IntSettingSet(frame::status.Language, 1);
    language::WpInitLanguages();
    // Word prediction starts once (its dictionary stays empty); each input reloads the lists.
    language::StartWordPrediction(1, 0);
}

void CheckLines(const std::vector<std::string>& list, int max_entries) {
    if (static_cast<int>(list.size()) > max_entries) abort();
    for (const std::string& e : list)
        if (e.empty() || e.size() > static_cast<size_t>(language::GER_LINE_MAX)) abort();
}

void CheckEntries(const std::vector<language::GerEntry>& list, int fields) {
    if (static_cast<int>(list.size()) > language::GER_LONG_LIST_MAX) abort();
    for (const language::GerEntry& e : list) {
        if (static_cast<int>(e.size()) != fields) abort();
        size_t line = fields - 1u;
        for (const std::string& f : e) line += f.size();
        if (line > static_cast<size_t>(language::GER_LINE_MAX)) abort();
    }
}

void CheckResult(const char* buffer, int done) {
    if (done && strnlen(buffer, language::MORPH_RESULT_MAX) >= static_cast<size_t>(language::MORPH_RESULT_MAX)) abort();
}

// Every tense with its persons (the finite tenses 1 to 6, the others 7), as a regular and as an
// irregular verb or as an irregular one only, directly and through the dispatch; the
// participles go to the participle check.
void Conjugate(const std::string& verb, bool regular = true) {
    if (verb.empty() || verb.size() >= static_cast<size_t>(language::MORPH_RESULT_MAX)) return;
    for (int cls = regular ? 4 : 5; cls <= 5; ++cls)
        for (int tense = 1; tense <= 7; ++tense)
            for (int person = tense <= 4 ? 1 : 7; person <= (tense <= 4 ? 6 : 7); ++person) {
                const std::string form = language::GerConjugate(verb, tense, person, cls);
                char buffer[language::MORPH_RESULT_MAX];
                snprintf(buffer, sizeof buffer, "%s", verb.c_str());
                CheckResult(buffer, language::LangMorphVerb(buffer, tense, person, cls));
                if (form.empty()) continue;
                char infinitive[language::MORPH_RESULT_MAX];
                language::LangIrregularInfinitive(infinitive, sizeof infinitive, form.c_str());
                if (tense >= 6) language::LangIsParticiple(form.c_str());
            }
}

void Inflect(const std::string& adjective) {
    if (adjective.empty() || adjective.size() >= static_cast<size_t>(language::MORPH_RESULT_MAX)) return;
    for (int degree = 1; degree <= 3; ++degree)
        for (int ending = 1; ending <= 6; ++ending) {
            language::GerAdjectiveForm(adjective, ending, degree, 6);
            char buffer[language::MORPH_RESULT_MAX];
            snprintf(buffer, sizeof buffer, "%s", adjective.c_str());
            CheckResult(buffer, language::LangMorphAdjective(buffer, ending, degree, 6, 0));
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4000) return 0;
    Start();
    const size_t fed = data[0] % 5;
    for (size_t i = 0; i < 5; ++i) {
        const std::string text =
            i == fed ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : std::string(kLists[i].text);
        if (!plat::write_file_atomic(*kLists[i].path, text)) abort();
    }
    language::GerLoadLists();
    const language::GerLists& lists = language::ger_lists;
    CheckLines(lists.modal, language::GER_SHORT_LIST_MAX);
    CheckLines(lists.insep_prefix, language::GER_SHORT_LIST_MAX);
    CheckLines(lists.sep_prefix, language::GER_SHORT_LIST_MAX);
    CheckEntries(lists.irregular_verbs, language::GER_VERB_FIELDS);
    CheckEntries(lists.irregular_adj, language::GER_ADJ_FIELDS);

    // The rules over the loaded words: a bounded number of each list, so one input stays quick.
    const size_t most = 4;
    for (size_t i = 0; i < lists.irregular_verbs.size() && i < most; ++i) {
        const std::string verb = lists.irregular_verbs[i][0];
        Conjugate(verb);
        Conjugate("ab" + verb, false);
        Conjugate("ver" + verb, false);
    }
    for (size_t i = 0; i < lists.modal.size() && i < most; ++i) {
        language::GerIsModalVerb(lists.modal[i].c_str());
        Conjugate(lists.modal[i]);
    }
    for (const std::vector<std::string>* prefixes : {&lists.insep_prefix, &lists.sep_prefix})
        for (size_t i = 0; i < prefixes->size() && i < most; ++i) {
            std::string verb = (*prefixes)[i] + "gehen", prefix;
            int kind = 0;
            if (language::GerSplitPrefix(&verb, &prefix, &kind) && (kind < 1 || kind > 2)) abort();
            Conjugate((*prefixes)[i] + "gehen", false);
            Conjugate((*prefixes)[i] + "machen", false);
        }
    for (size_t i = 0; i < lists.irregular_adj.size() && i < most; ++i) Inflect(lists.irregular_adj[i][0]);
    // Words the lists do not name, which the lists' entries must not disturb.
    Conjugate("machen");
    Inflect("klein");
    language::GerFreeLists();
    if (!language::ger_lists.irregular_verbs.empty() || !language::ger_lists.modal.empty()) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
