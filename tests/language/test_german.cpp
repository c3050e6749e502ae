// The German word rules: the word lists and their loader, noun forms and umlaut positions,
// conjugation, adjectives and the subjunctive forms of word prediction, through the language
// dispatch with small lists on a test device root.
#include <gtest/gtest.h>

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
#include "platform/msgbox.h"
#include "support/device_root.h"

namespace language {
namespace {

// Lists of the card's formats (Latin-1), a few entries each.
const char* kVerbs =
    "# infinitive and 8 forms\r\n"
    "sein,war,gewesen,ist,w\xE4re,bin,bist,sind,seid\r\n"
    "gehen,ging,gegangen,,,,,,\r\n"
    "geben,gab,gegeben,gibt,,,,,\r\n"
    "stehen,stand,gestanden,,,,,,\r\n"
    "bringen,brachte,gebracht,,,,,,\r\n"
    "halten,hielt,gehalten,h\xE4lt,,,h\xE4ltst,,\r\n"
    "gelten,galt,gegolten,gilt,,,giltst,,\r\n"
    "k\xF6nnen,konnte,gekonnt,kann,,kann,kannst,,\r\n"
    "finden,fand,gefunden,,,,,,\r\nbitten,bat,gebeten,,,,,,\r\nschneiden,schnitt,geschnitten,,,,,,\r\n"
    "streiten,stritt,gestritten,,,,,,\r\nwerden,wurde,geworden,wird,w\xFCrde,,wirst,,\r\n"
    "schreiben,schrieb,geschrieben,,,,,,\r\ntrinken,trank,getrunken,,,,,,\r\n"
    "laufen,lief,gelaufen,l\xE4uft,,,,,\r\nnehmen,nahm,genommen,nimmt,,,,,\r\nlesen,las,gelesen,liest,,,,,\r\n"
    "essen,a\xDF,gegessen,isst,,,,,\r\nsehen,sah,gesehen,sieht,,,,,\r\ntreten,trat,getreten,tritt,,,trittst,,\r\n"
    "helfen,half,geholfen,hilft,h\xFClfe,,,,\r\n";
// The fields are the base form, comparative, superlative and a separate stem for endings: "hoh"
// makes "hohe" while the bare form stays "hoch". The empty fields of "ganz" mean it has no such
// degrees. The c after \xF6 is written \x63 because a hex escape would swallow a following c as
// another digit.
const char* kAdjectives = "gut,besser,best,\r\nhoch,h\xF6her,h\xF6\x63hst,hoh\r\nganz,,,\r\n";

// Fixture that puts small word lists on a test device root, selects German and starts word
// prediction, which loads the lists. The helpers then ask for forms through the language dispatch,
// so the tests cover list lookup and ending rules together.
class German : public ::testing::Test {
protected:
    test_support::DeviceRoot root;
    void SetUp() override {
        frame::bReportingOff = 1;
        root.add_folder("Storage Card/VOC");
        // The lists must be written before StartWordPrediction below, since that call loads them.
        Put(kGerIrregularVerbsFile, kVerbs);
        Put(kGerIrregularAdjFile, kAdjectives);
        Put(kGerModalVerbsFile, "k\xF6nnen\r\nwollen\r\n");
        Put(kGerInsepPrefixFile, "be\nent\ner\nge\nver\n");
        Put(kGerSepPrefixFile, "ab\nan\nauf\nmit\nzu\n");
        frame::IntSettingSet(frame::status.Language, 1);
        WpInitLanguages();
        StartWordPrediction(1, 0);
    }
    // The language setting and the loaded lists are global, so both are undone here: stopping
    // prediction empties the lists, and language 0 turns the German forms off.
    void TearDown() override {
        StopWordQServer(0);
        frame::IntSettingSet(frame::status.Language, 0);
    }
    // A failed ASSERT returns from this helper only; the calling test carries on with the file
    // unwritten.
    static void Put(const char* path, const std::string& text) { ASSERT_TRUE(plat::write_file_atomic(path, text)); }
    // The dispatch writes the form over the word it is given, so the literal is first copied into
    // a buffer of full result size. A return of 0 becomes "none", which the tables use for a form
    // that does not exist.
    static std::string Verb(const char* w, int tense, int person, int cls) {
        char b[MORPH_RESULT_MAX];
        snprintf(b, sizeof b, "%s", w);
        return LangMorphVerb(b, tense, person, cls) ? b : "none";
    }
    static std::string Adj(const char* w, int code, int degree, int cls) {
        char b[MORPH_RESULT_MAX];
        snprintf(b, sizeof b, "%s", w);
        return LangMorphAdjective(b, code, degree, cls, 0) ? b : "none";
    }
};

TEST_F(German, ListsLoadWithPrediction) {
    EXPECT_EQ(GerIrregularVerbCount(), 22);
    EXPECT_EQ(ger_lists.irregular_adj.size(), 3u);
    // The list holds the word with a small \xF6 and the query has the capital \xD6, so the
    // comparison must fold Latin-1 letters as well as ASCII.
    EXPECT_TRUE(GerIsModalVerb("K\xD6NNEN"));
    EXPECT_FALSE(GerIsModalVerb("gehen"));
    StopWordQServer(0);
    EXPECT_EQ(GerIrregularVerbCount(), 0);
}

// A short line ends the list with a box naming its first field; long lines are skipped with
// a box; comments, empty files and missing files give empty lists; 2,000 lines keep 999.
TEST_F(German, LoaderRefusesBadLines) {
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += "v" + std::to_string(i) + ",a,b,c,d,e,f,g,h\n";
    // A full verb line has nine fields and "kaputt" has eight. Loading stops there, so the count
    // stays at 20 and the well-formed "danach" after it is not taken.
    Put(kGerIrregularVerbsFile, twenty + "kaputt,a,b,c,d,e,f,g\n" + "danach,a,b,c,d,e,f,g,h\n");
    GerLoadLists();
    EXPECT_EQ(GerIrregularVerbCount(), 20);
    ASSERT_FALSE(ger_lists.messages.empty());
    EXPECT_NE(ger_lists.messages.back().find("kaputt"), std::string::npos);

    // The overlong first line is skipped without ending the list, unlike a short line, so "sollen"
    // behind it still loads.
    Put(kGerModalVerbsFile, std::string(120, 'x') + "\nsollen\n");
    Put(kGerSepPrefixFile, "# only a comment\n");
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "w" + std::to_string(i) + ",er,st,\n";
    Put(kGerIrregularAdjFile, many);
    // SetUp had loaded five of these prefixes, so the empty list expected below also shows that a
    // load drops old entries when the file is gone.
    plat::delete_file(kGerInsepPrefixFile);
    GerLoadLists();
    EXPECT_EQ(ger_lists.modal, std::vector<std::string>{"sollen"});
    EXPECT_TRUE(ger_lists.sep_prefix.empty());
    EXPECT_TRUE(ger_lists.insep_prefix.empty());
    EXPECT_EQ(ger_lists.irregular_adj.size(), 999u);
    Put(kGerModalVerbsFile, "");
    GerLoadLists();
    EXPECT_TRUE(ger_lists.modal.empty());
}

TEST_F(German, NounForms) {
    // umlaut counts letters from the end of the word, from 1, with 0 for none: in "Baum" the a is
    // third from the end. plural picks the ending: 7 adds e, 4 adds s, 2 puts en in place of the
    // last syllable's ending (Museum, Museen), 0 adds nothing, and 15 marks a noun without a
    // plural, whose forms are empty.
    struct Case {
        const char* word;
        int umlaut, plural;
        const char* plural_form;
        const char* dative;
    } cases[] = {
        {"Baum", 3, 7, "B\xE4ume", "B\xE4umen"}, {"Museum", 0, 2, "Museen", "Museen"},
        {"Firma", 0, 2, "Firmen", "Firmen"},     {"Auto", 0, 4, "Autos", "Autos"},
        {"Apfel", 5, 0, "\xC4pfel", "\xC4pfeln"}, {"Tisch", 0, 7, "Tische", "Tischen"},
        {"Obst", 0, 15, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GerNounPlural(c.word, c.umlaut, c.plural), c.plural_form) << c.word;
        // The dative plural adds n to the plural unless that already ends in n or s: "Tische"
        // gives "Tischen", but "Museen" and "Autos" stay.
        EXPECT_EQ(GerNounDative(c.word, c.umlaut, c.plural), c.dative) << c.word;
    }
    EXPECT_EQ(GerNounGenitive("Tisch", 5), "Tisches");
}

TEST_F(German, UmlautPositions) {
    // Positions count from the end of the noun. An unstressed e in the last syllable is passed
    // over ("Vater" gives 4, the a), and "au" marks its a, not its u. A noun that already has an
    // umlaut, or whose vowel takes none, as in "Leute" or "Tee", gives 0.
    struct Case {
        const char* noun;
        int position;
    } cases[] = {{"Baum", 3},   {"Haus", 3},   {"Vater", 4},  {"Mutter", 5}, {"Bruder", 4}, {"Kuh", 2},
                 {"Apfel", 5},  {"B\xE4\x63ker", 0}, {"Leute", 0}, {"Tee", 0}};
    gerState.GerUmlautChoice = 1;
    for (const Case& c : cases) {
        // The position is a four-bit field starting at bit 5. Starting from all ones shows that
        // the old 15 is cleared before the new value goes in, and that the bits around the field
        // survive.
        uint32_t info = 0xFFFFFFFFu;
        GerSetUmlautPosition(&info, c.noun);
        EXPECT_EQ(GerUmlautPos(info), c.position) << c.noun;
        EXPECT_EQ(info | (0xFu << 5), 0xFFFFFFFFu) << "other bits kept";
    }
    gerState.GerUmlautChoice = 0;
    // The field starts out holding 3. With GerUmlautChoice at 0 it must be reset to 0, even for
    // "Baum", which gives 3 when the choice is on.
    uint32_t info = 3u << 5;
    GerSetUmlautPosition(&info, "Baum");
    EXPECT_EQ(GerUmlautPos(info), 0);
}

TEST_F(German, Conjugation) {
    // Tense 1 is the present, 2 the past, 3 and 4 the two subjunctives, 5 the imperative, 6 and 7
    // the participles. Persons run ich, wir, du, ihr, er, sie from 1 to 6; 7 goes with the forms
    // that have no person, so the present with 7 is "none". cls 4 conjugates by rule and 5 uses
    // the irregular list, where "verstehen" and "aufstehen" are found through "stehen" and their
    // prefix.
    struct Case {
        const char* verb;
        int tense, person, cls;
        const char* form;
    } cases[] = {
        {"machen", 1, 1, 4, "mache"},       {"machen", 1, 3, 4, "machst"},     {"machen", 2, 2, 4, "machten"},
        {"machen", 7, 7, 4, "gemacht"},     {"machen", 6, 7, 4, "machend"},    {"machen", 5, 7, 4, "mach"},
        {"arbeiten", 1, 5, 4, "arbeitet"},  {"reisen", 1, 3, 4, "reist"},      {"rechnen", 1, 5, 4, "rechnet"},
        {"wandeln", 1, 1, 4, "wandle"},     {"studieren", 7, 7, 4, "studiert"}, {"aufmachen", 7, 7, 4, "aufgemacht"},
        {"gehen", 2, 3, 5, "gingst"},       {"gehen", 7, 7, 5, "gegangen"},    {"geben", 1, 5, 5, "gibt"},
        {"geben", 5, 7, 5, "gib"},          {"verstehen", 7, 7, 5, "verstanden"}, {"aufstehen", 7, 7, 5, "aufgestanden"},
        {"bringen", 4, 1, 5, "br\xE4\x63hte"}, {"halten", 1, 3, 5, "h\xE4ltst"}, {"k\xF6nnen", 1, 1, 5, "kann"},
        {"k\xF6nnen", 5, 7, 5, "none"},     {"sein", 1, 4, 5, "seid"},         {"sein", 5, 7, 5, "sei"},
        {"sein", 6, 7, 5, "seiend"},        {"beten", 7, 7, 4, "gebetet"},     {"sein", 1, 7, 5, "none"},
        // The imperative keeps a stem's t; only -eln and -ern verbs drop the e of el and er.
        {"gelten", 5, 7, 5, "gilt"},        {"gelten", 1, 3, 5, "giltst"},     {"halten", 5, 7, 5, "halte"},
        {"verabschieden", 7, 7, 4, "verabschiedet"}, {"scheren", 1, 1, 4, "schere"},     {"wandern", 1, 1, 4, "wandre"},    {"wandern", 1, 2, 4, "wandern"},
        // A stem in "ie" keeps it and takes no e of its own.
        {"knien", 1, 1, 4, "knie"},         {"knien", 1, 3, 4, "kniest"},      {"knien", 2, 1, 4, "kniete"},
        {"knien", 3, 3, 4, "kniest"},       {"knien", 3, 2, 4, "knien"},       {"knien", 7, 7, 4, "gekniet"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Verb(c.verb, c.tense, c.person, c.cls), c.form) << c.verb << " " << c.tense << " " << c.person;
    const char* sein3[] = {"sei", "seien", "seist", "seiet", "sei", "seien"};
    const char* sein4[] = {"w\xE4re", "w\xE4ren", "w\xE4rst", "w\xE4rt", "w\xE4re", "w\xE4ren"};
    // The arrays follow the person numbers, singular and plural alternating. Tense 4 builds on the
    // fifth list field, "w\xE4re", whose final e drops before st and t.
    for (int p = 1; p <= 6; ++p) {
        EXPECT_EQ(Verb("sein", 3, p, 5), sein3[p - 1]);
        EXPECT_EQ(Verb("sein", 4, p, 5), sein4[p - 1]);
    }
}

// The du-imperative: a stem in d or t, or in a consonant + m or n, takes its e; a stem changed
// from e to i in the present stands bare.
TEST_F(German, Imperative) {
    // For cls 5 the bare stem comes from the third person in the list only where e turned to i:
    // "gibt" gives "gib", but "h\xE4lt" and "l\xE4uft" do not affect "halte" and "lauf". "werden"
    // is the exception, keeping "werde" despite "wird". "vergeben" has no entry of its own and
    // follows "geben".
    struct Case {
        const char* verb;
        int cls;
        const char* form;
    } cases[] = {
        {"arbeiten", 4, "arbeite"}, {"bilden", 4, "bilde"},   {"reden", 4, "rede"},       {"zeichnen", 4, "zeichne"},
        {"widmen", 4, "widme"},     {"rechnen", 4, "rechne"}, {"\xF6\x66\x66nen", 4, "\xF6\x66\x66ne"},
        {"atmen", 4, "atme"},       {"finden", 5, "finde"},   {"bitten", 5, "bitte"},     {"schneiden", 5, "schneide"},
        {"streiten", 5, "streite"}, {"werden", 5, "werde"},   {"halten", 5, "halte"},     {"schreiben", 5, "schreib"},
        {"trinken", 5, "trink"},    {"spielen", 4, "spiel"},  {"laufen", 5, "lauf"},      {"nehmen", 5, "nimm"},
        {"geben", 5, "gib"},        {"lesen", 5, "lies"},     {"essen", 5, "iss"},        {"sehen", 5, "sieh"},
        {"treten", 5, "tritt"},     {"gelten", 5, "gilt"},    {"helfen", 5, "hilf"},      {"vergeben", 5, "vergib"},
    };
    for (const Case& c : cases) EXPECT_EQ(Verb(c.verb, 5, 7, c.cls), c.form) << c.verb;
}

TEST_F(German, Adjectives) {
    // code picks the ending: 1 the bare form (with "am" and "en" in the superlative), 2 er, 3 e, 5
    // em. degree runs from positive through comparative to superlative. cls 6 works by rule, 8
    // looks in the irregular list, and 7 gives no comparative. For "gut", code 3 and degree 2 take
    // "besser" from the list and add e.
    struct Case {
        const char* adj;
        int code, degree, cls;
        const char* form;
    } cases[] = {
        {"klein", 3, 2, 6, "kleinere"},    {"klein", 1, 3, 6, "am kleinsten"}, {"klein", 2, 3, 6, "kleinster"},
        {"dunkel", 3, 1, 6, "dunkle"},     {"dunkel", 3, 3, 6, "dunkelste"},   {"h\xFC\x62sch", 1, 3, 6, "am h\xFC\x62schesten"},
        {"laut", 1, 3, 6, "am lautesten"}, {"hei\xDF", 3, 3, 6, "hei\xDF\x65ste"}, {"sauer", 3, 1, 6, "saure"},
        {"sauer", 2, 2, 6, "saurerer"},    {"teuer", 1, 2, 6, "teurer"},       {"leise", 3, 1, 6, "leise"},
        {"rosa", 3, 1, 6, "rosane"},       {"niemand", 2, 1, 6, "niemand"},    {"niemand", 5, 1, 6, "niemandem"},
        {"gut", 3, 2, 8, "bessere"},       {"gut", 1, 3, 8, "am besten"},      {"hoch", 1, 1, 8, "hoch"},
        {"hoch", 3, 1, 8, "hohe"},         {"ganz", 1, 2, 8, "none"},          {"klein", 1, 2, 7, "none"},
        {"meistens", 1, 1, 6, "meist"},    {"meistens", 1, 2, 6, "none"},
        // Unstressed "-isch" and the participles' "-end" take "st", the stressed "sch" "est".
        {"komisch", 1, 3, 6, "am komischsten"}, {"dringend", 3, 3, 6, "dringendste"}, {"frisch", 3, 3, 6, "frischeste"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adj(c.adj, c.code, c.degree, c.cls), c.form) << c.adj << " " << c.code << " " << c.degree;
}

// The "+"-marked forms come from a dictionary a person may have edited: a form whose ending
// stands right after a blank or at the start, or holds a NUL, is left as it is, never read past.
TEST(GermanAdjust, OddMarkedFormsAreKept) {
    // Both sides are std::string with explicit lengths where a NUL occurs, since a plain literal
    // would end there: eight bytes go in and seven come out, only the plus being dropped.
    const struct {
        std::string in, out;
    } cases[] = {
        {"am +sten", "am sten"},
        {"+ste", "ste"},
        {std::string("ab\0+sten", 8), std::string("ab\0sten", 7)},
        {"am laut+sten", "am lautesten"},
    };
    // The extra e depends on the letter before the plus: the t of "laut" calls for one, while a
    // blank, a NUL or the start of the text does not.
    for (const auto& c : cases) EXPECT_EQ(GerAdjustAdjective(c.in), c.out) << c.in;
}

TEST_F(German, SubjunctiveFormsOfSein) {
    wpState.WpFragmentLength = 0;
    int count = 0;
    // count is both input and output: the next free place in wpState.WpForms on entry, the number
    // filled on return. The info word carries 5 from bit 25 up, the same number the conjugation
    // table uses as cls for "sein".
    GerSubjunctiveForms("sein", 5u << 25, &count);
    std::vector<std::string> got;
    for (int i = 0; i < count; ++i) got.push_back(wpState.WpForms[i].text);
    // Six persons in two moods would make twelve forms, but ich and er share one, as do wir and
    // sie, so each mood leaves four and duplicates are not listed.
    EXPECT_EQ(got, (std::vector<std::string>{"w\xE4re", "w\xE4rst", "w\xE4ren", "w\xE4rt", "sei", "seist", "seien",
                                             "seiet"}));
    // With the list already full, nothing may be added; a further entry would land past the last
    // place.
    count = MAX_WP_WORDS;
    GerSubjunctiveForms("sein", 5u << 25, &count);
    EXPECT_EQ(count, MAX_WP_WORDS);
}

// The dispatch: no result outside German and French, nouns cut at their first blank, and a
// result that does not fit the caller's word is no result.
TEST_F(German, DispatchRoad) {
    char word[MORPH_RESULT_MAX] = "Haus Boot";
    EXPECT_EQ(LangMorphNoun(word, 4), 1);
    EXPECT_STREQ(word, "Haus");
    // Six bytes hold "gehen" and its NUL exactly, while "gegangen" needs nine. The call must
    // refuse it and leave the word whole, not cut the result.
    char small[6] = "gehen";
    EXPECT_EQ(LangMorphVerbIn(small, sizeof small, 7, 7, 5), 0);
    EXPECT_STREQ(small, "gehen");
    char empty[4] = "";
    EXPECT_EQ(LangMorphVerb(empty, 1, 1, 4), 0);
    std::string long_word(254, 'a');
    char big[MORPH_RESULT_MAX];
    snprintf(big, sizeof big, "%s", long_word.c_str());
    // The return value is left open here; what counts is that a very long word with an ending
    // added still ends within the buffer.
    LangMorphAdjective(big, 3, 2, 6, 0);
    EXPECT_LT(strlen(big), static_cast<size_t>(MORPH_RESULT_MAX));
    frame::IntSettingSet(frame::status.Language, 0);
    char en[MORPH_RESULT_MAX] = "gehen";
    EXPECT_EQ(LangMorphVerb(en, 7, 7, 5), 0);
    EXPECT_STREQ(en, "gehen");
    char out[32];
    frame::IntSettingSet(frame::status.Language, 1);
    // The past "ging" is recognised behind "aus" and the prefix is put back before "gehen",
    // although "aus" is in neither prefix list of the fixture.
    EXPECT_EQ(LangIrregularInfinitive(out, sizeof out, "ausging"), 1);
    EXPECT_STREQ(out, "ausgehen");
    EXPECT_EQ(LangIsParticiple("gegangen"), 1);
}

TEST(MenuPick, NumbersTwoColumns) {
    // The high hex digit is the row and the low one the column position, 0 or 3. Numbers run down
    // the first column and then the second, so 0x20 is choice 3 and 0x23, four further on, is
    // choice 7.
    const int places[] = {0x00, 0x10, 0x20, 0x30, 0x03, 0x13, 0x23, 0x33};
    for (int i = 0; i < 8; ++i) {
        // Resetting the global first keeps a call that sets nothing from passing on the value of
        // the round before.
        MenuChoice = -1;
        MenuPickNumbered(2, places[i], nullptr);
        EXPECT_EQ(MenuChoice, i + 1);
    }
}

}  // namespace
}  // namespace language
