// Fuzz target over the German word rules with small word lists and a small German dictionary.
// The first byte chooses what runs (its value modulo 6), the next three give the codes (any
// values, so out-of-range codes are tried too), the rest up to its first NUL is the word:
// 0 a noun form (form from the second byte), with the pure plural, dative and genitive
// builders (umlaut position and ending indexes from the second and third bytes); 1 a verb form
// (tense, person, class); 2 an adjective form (ending, degree, class); 3 the forms word
// prediction offers for the word in a class (third byte; the fourth byte's low bit asks for
// the subjunctive forms); 4 the verb and adjective adjustments of a "+"-marked text and the
// irregular infinitive and participle checks; 5 the noun dialog's information word and the
// entry's message line and forms question. Words go to the German routines (cut to what the
// dispatch gives them) and through the dispatch in a buffer whose room the fourth byte gives:
// canary bytes after the room must stay, and every result must fit its buffer.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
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
#include "language/wordpred.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "ui/menu.h"
#include "../scratch_root.h"

namespace {

constexpr char kCanary = 0x5A;
constexpr size_t kCanaries = 16;

void Put(const char* path, const char* text) {
    if (!plat::write_file_atomic(path, text)) abort();
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("german", {"\\Storage Card", "\\Storage Card\\VOC"});
    Put(language::kGerIrregularVerbsFile,
        "sein,war,gewesen,ist,w\xE4re,bin,bist,sind,seid\r\n"
        "gehen,ging,gegangen,,,,,,\r\n"
        "geben,gab,gegeben,gibt,,,,,\r\n"
        "halten,hielt,gehalten,h\xE4lt,,,h\xE4ltst,,\r\n"
        "k\xF6nnen,konnte,gekonnt,kann,,kann,kannst,,\r\n"
        "tun,tat,getan,tut,t\xE4te,tue,tust,tun,tut\r\n");
    Put(language::kGerIrregularAdjFile, "gut,besser,best,\r\nhoch,h\xF6her,h\xF6\x63hst,hoh\r\nganz,,,\r\n");
    Put(language::kGerModalVerbsFile, "k\xF6nnen\r\nwollen\r\n");
    Put(language::kGerInsepPrefixFile, "be\r\nent\r\ner\r\nge\r\nver\r\n");
    Put(language::kGerSepPrefixFile, "ab\r\nan\r\nauf\r\nmit\r\nzu\r\n");
    frame::IntSettingSet(frame::status.Language, 1);
    language::WpInitLanguages();
    language::StartWordPrediction(1, 0);
    // Nouns with their plural and genitive fields, verbs with and without stem marks, and
    // adjectives of each class.
    const struct {
        const char* word;
        int cls;
        uint32_t fields;
    } words[] = {{"baum", 1, (3u << 5) | (7u << 9) | (5u << 13)},
                 {"tisch", 1, (7u << 9) | (5u << 13)},
                 {"obst", 1, 15u << 9},
                 {"lauf~en", 4, 0},
                 {"mach~en", 4, 1u << 5},
                 {"geh~en", 5, 1u << 5},
                 {"wandeln", 4, 0},
                 {"gegangen", 3, 0},
                 {"gut", 6, 0},
                 {"rosa", 7, 0},
                 {"dunkel", 8, 0},
                 {"gelb", 12, (4u << 9)},
                 {"sein", 10, 1u << 5}};
    for (const auto& w : words) language::WpAddWord(w.word, language::GerSetClass(w.fields, w.cls));
}

// The word as the dispatch hands it to the German routines: shorter than MORPH_RESULT_MAX.
std::string Prepared(const std::string& word) {
    return word.substr(0, static_cast<size_t>(language::MORPH_RESULT_MAX - 1));
}

void CheckResult() {
    if (language::MorphedWord && strnlen(language::MorphedWord, language::MORPHED_WORD_SIZE) >= language::MORPHED_WORD_SIZE)
        abort();
    language::MorphSetResult(nullptr);
}

// A buffer of room bytes holding the word (cut to fit), canaries after it.
struct Room {
    std::vector<char> bytes;
    int room;
    Room(const std::string& word, size_t r) : bytes(r + kCanaries, kCanary), room(static_cast<int>(r)) {
        const size_t n = std::min(word.size(), r - 1);
        memcpy(bytes.data(), word.data(), n);
        bytes[n] = 0;
    }
    char* data() { return bytes.data(); }
    void Check(int done) const {
        for (size_t i = static_cast<size_t>(room); i < bytes.size(); ++i)
            if (bytes[i] != kCanary) abort();
        if (done && strnlen(bytes.data(), static_cast<size_t>(room)) >= static_cast<size_t>(room)) abort();
    }
};

void CheckForms(int n) {
    if (n < 0 || n > language::MAX_WP_WORDS) abort();
    for (int i = 0; i < n; ++i)
        if (strnlen(language::wpState.WpForms[i].text, language::WP_TEXT_SIZE) >= static_cast<size_t>(language::WP_TEXT_SIZE))
            abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 600) return 0;
    Start();
    const int what = data[0] % 6;
    const int a = data[1], b = data[2], c = data[3];
    const std::string rest(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string word(rest.c_str());   // up to the first NUL
    const std::string w = Prepared(word);
    // A room of 1 to 128 bytes: the dispatch's callers give at most MORPH_RESULT_MAX.
    Room room(word, static_cast<size_t>(c % language::MORPH_RESULT_MAX) + 1);
    switch (what) {
        case 0: {
            const int form = a % 6;
            language::GerNounPlural(word, a % 17 - 1, b % 17 - 1);
            language::GerNounDative(word, b % 17, a % 17);
            language::GerNounGenitive(word, b % 14 - 1);
            language::GermanNounForm(w.c_str(), form);
            CheckResult();
            room.Check(language::LangMorphNounIn(room.data(), room.room, form));
            break;
        }
        case 1: {
            const int tense = a % 10, person = b % 9, cls = c % 16;
            language::GerConjugate(word, tense, person, cls);
            language::GermanConjugate(w.c_str(), tense, person, cls);
            CheckResult();
            if (strnlen(language::gerState.GerParticiple, language::GER_PARTICIPLE_SIZE) >= language::GER_PARTICIPLE_SIZE) abort();
            room.Check(language::LangMorphVerbIn(room.data(), room.room, tense, person, cls % 2 ? 0 : cls));
            break;
        }
        case 2: {
            const int ending = a % 8, degree = b % 5, cls = c % 16;
            language::GerAdjectiveForm(word, ending, degree, cls);
            language::GermanAdjective(w.c_str(), ending, degree, cls);
            CheckResult();
            room.Check(language::LangMorphAdjectiveIn(room.data(), room.room, ending, degree, cls % 2 ? 0 : cls, 0));
            break;
        }
        case 3: {
            const uint32_t header = language::GerSetClass((c & 1u) << 5, b % 16);
            CheckForms(language::WpFormsOf(w.c_str(), header));
            int count = a % (language::MAX_WP_WORDS + 1);
            language::GerSubjunctiveForms(w.c_str(), header, &count);
            CheckForms(count);
            language::wpState.WpFormCount = 0;
            break;
        }
        case 4: {
            language::GerAdjustVerb(word, a & 1);
            language::GerAdjustAdjective(word);
            char infinitive[language::MORPH_RESULT_MAX];
            const int size_given = b % language::MORPH_RESULT_MAX + 1;
            if (language::LangIrregularInfinitive(infinitive, size_given, w.c_str()) &&
                strnlen(infinitive, static_cast<size_t>(size_given)) >= static_cast<size_t>(size_given))
                abort();
            language::LangIsParticiple(w.c_str());
            break;
        }
        default: {
            language::gerState.GerUmlautChoice = a & 1;
            const uint32_t info = language::GerNounInfo(0xFFFFFFFFu, word.c_str(), b & 1, a - 2, b - 2, c - 2);
            if (language::GerUmlautPos(info) > 15) abort();
            language::gerState.GerUmlautChoice = 0;
            std::string first, second;
            const std::string prompt = word.substr(0, static_cast<size_t>(a));
            language::GerEntryMessage(prompt.c_str(), word.c_str(), &first, &second);
            const size_t line = static_cast<size_t>(ui::MAX_MENU_MSG);
            if (first.size() > line || (!second.empty() && first.size() + 3 + second.size() > line)) abort();
            std::vector<std::string> forms;
            for (size_t at = 0; at < word.size(); at += static_cast<size_t>(b % 7) + 1) forms.push_back(word.substr(at));
            const std::string question = language::GerFormsQuestion("%s?", word.substr(0, static_cast<size_t>(c)), forms);
            if (question.size() > static_cast<size_t>(ui::MAX_MSGBOX_LEN)) abort();
            break;
        }
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
