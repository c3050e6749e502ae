// Tests of the French word rules: the sed-style substitution they rewrite with (its commands,
// groups, case rule and the bounds on repeats and lengths), noun plurals, adjective agreement
// and conjugation over their tables' edge cases, and the routines the dispatch calls, which read
// the word's class from the dictionary.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/french.h"
#include "language/morph.h"
#include "language/regex_subst.h"
#include "language/wpdbase.h"
#include "platform/files.h"

namespace language {
namespace {

// The expected words are written in UTF-8 but the rules work on Latin-1, where an accented letter
// is one byte. Words go in through L1 and results come back through U8; without this "é" would
// reach the rules as two characters.
std::string L1(const char* utf8) { return plat::utf8_to_latin1(utf8); }
std::string U8(const std::string& latin1) { return plat::latin1_to_utf8(latin1); }

// The result is the number of replacements, 0 for no match and -1 for a command that cannot be
// used. With "g" the pattern is tried again on the changed text: "parl++e" becomes "parl+e", then
// "parle", which makes 2.
TEST(FrenchRegex, SubstituteAppliesCommandsGroupsAndFlags) {
    struct Case {
        const char* text;
        const char* command;
        const char* expect;
        int result;
    } cases[] = {
        {"parl++e", R"(/\+//g)", "parle", 2},
        {"parl++e", R"(/\+//)", "parl+e", 1},
        {"abc", R"(/(a)(b)/\2\1/)", "bac", 1},
        {"abc", R"(/b/\x/)", "axc", 1},            // "\" and another character: that character
        {"abc", R"(/(b)/\9/)", "a9c", 1},          // a group beyond the pattern's: the digit
        {"ABC", R"(/b/x/)", "AxC", 1},             // ASCII letters match either case
        {"\xC9t\xE9", "/\xE9/e/", "\xC9te", 1},   // Latin-1 letters only themselves
        {"a{2}", R"(/a{2}/x/)", "x", 1},           // no interval braces
        {"a/b", R"(/a\/b/x/)", "x", 1},            // an escaped delimiter
        {"abc", R"(/z/x/)", "abc", 0},
        {"", R"(/^/x/)", "", 0},                   // an empty text stays empty
        {"abc", "a/b/c/", "abc", -1},              // no leading "/"
        {"abc", "/b/c", "abc", -1},                // no closing delimiter
        {"abc", "/(b/c/", "abc", -1},              // a pattern that does not compile
        {"aaa", "/a/a/g", "aaa", 1},               // a replacement that recreates its pattern ends
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(RegexSubstitute(text, c.command), c.result) << c.text << " " << c.command;
        // The text is edited in place, so this is checked for refused commands too: with -1 or 0
        // it must be what it was.
        EXPECT_EQ(text, c.expect) << c.text << " " << c.command;
    }
}

TEST(FrenchRegex, TextsStayUnderTheLimit) {
    // Every replacement leaves a new "a" to match, so only the length limit ends this. The text
    // grows by one letter at a time and must stop below REGEX_TEXT_MAX, still made of "a" alone.
    std::string grown = "a";
    EXPECT_GT(RegexSubstitute(grown, "/a/aa/g"), 100);
    EXPECT_LT(grown.size(), static_cast<size_t>(REGEX_TEXT_MAX));
    EXPECT_EQ(grown.find_first_not_of('a'), std::string::npos);

    // A command with too long a replacement is refused with -1, whereas a text that is too long
    // gives 0, as if nothing matched.
    std::string text = "abc";
    const std::string long_replacement = "/b/" + std::string(300, 'x') + "/";
    EXPECT_EQ(RegexSubstitute(text, long_replacement.c_str()), -1);
    EXPECT_EQ(text, "abc");
    std::string too_long(300, 'a');
    EXPECT_EQ(RegexSubstitute(too_long, "/a/b/"), 0);   // a text over the limit is not touched

    // The form for char buffers is bound by the buffer's size: six bytes hold five characters and
    // the zero. "a" with eight "b" would need ten bytes and is dropped whole, not cut; "acd" fits.
    char small[6] = "ab";
    EXPECT_EQ(RegexSubstitute(small, sizeof small, "/b/bbbbbbbb/"), 0);   // would not fit: unchanged
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(RegexSubstitute(small, sizeof small, "/b/cd/"), 1);
    EXPECT_STREQ(small, "acd");
}

// regcomp's time and memory grow exponentially with repeats nested in repeats: twenty nested
// "(a)+" took gigabytes, five nested "($)+" seconds, before such patterns were refused.
TEST(FrenchRegex, DeeplyNestedRepeatsAreRefusedNotCompiled) {
    // Each pass wraps the pattern in one more repeated group, 40 in the end. The pattern is valid
    // and would match "aaa", so -1 shows that it was refused for its depth.
    std::string nested = "a";
    for (int i = 0; i < 40; ++i) nested = "(" + nested + ")+";
    std::string text = "aaa";
    EXPECT_EQ(RegexSubstitute(text, ("/" + nested + "/x/").c_str()), -1);
    EXPECT_EQ(text, "aaa");
    // RegexMatch has no error value, so a refused pattern reads as no match. Repeats count in
    // whatever form they are stacked: forty "+" after one letter, or a mix of "*", "?" and "+"
    // around nested groups.
    for (const std::string& pattern : {nested, "a" + std::string(40, '+'), std::string("(((($)+)+)+)+)+"),
                                       std::string("((((a*)?)*)+)*"), std::string("((((($)+)+)+)+)+)+)+)+")})
        EXPECT_EQ(RegexMatch("aaa", pattern.c_str(), 0), 0) << pattern;
    // A few levels, as the word rules use, still work; brackets and escapes hold no groups.
    const std::string shallow = "((a)+b)+[(+]\\(";
    // The repeated group takes "abab", the bracket takes "+" and the escaped parenthesis takes
    // "(", which leaves "c" behind the replacement.
    text = "abab+(c";
    EXPECT_EQ(RegexSubstitute(text, ("/" + shallow + "/x/").c_str()), 1);
    EXPECT_EQ(text, "xc");
}

// Unlike the substitution, which ignores ASCII case, matching is case-sensitive unless the flag 2
// is given. Without "^" a pattern may begin inside the word, so verbs with a prefix such as
// "revouloir" are found by their ending. A pattern that does not compile gives 0.
TEST(FrenchRegex, MatchTakesTheCaseFlag) {
    EXPECT_EQ(RegexMatch("revouloir", "(vouloir|pouvoir)$", 0), 1);
    EXPECT_EQ(RegexMatch("VOULOIR", "vouloir$", 0), 0);
    EXPECT_EQ(RegexMatch("VOULOIR", "vouloir$", 2), 1);
    EXPECT_EQ(RegexMatch("x", "(", 0), 0);
}

TEST(FrenchTables, HoldTheirRowsWithTheSlipsMended) {
    // The counts catch a row lost or doubled while the tables are edited; adding one on purpose
    // means changing the number here. Sixteen adjective code texts mean codes 0 to 15.
    const FrTables& t = FrenchTables();
    EXPECT_EQ(t.noun_exceptions.size(), 34u);
    EXPECT_EQ(t.adj_code_text.size(), 16u);
    EXPECT_EQ(t.adj_exceptions.size(), 75u);
    EXPECT_EQ(t.special_stems.size(), 12u);
    EXPECT_EQ(t.verbs.size(), 92u);
    // Several rewrite rules may share a step, so the set counts distinct steps and not rules.
    std::set<int> steps;
    for (const FrRewrite& r : t.verb_rules) steps.insert(r.step);
    EXPECT_EQ(steps.size(), 37u);
    bool incomplet = false;
    for (const FrAdjException& e : t.adj_exceptions) {
        EXPECT_NE(e.word, "imcomplet");
        incomplet |= e.word == "incomplet";
    }
    EXPECT_TRUE(incomplet);
    // The first column is the infinitive; for this verb the second holds the present participle.
    for (const FrIrregularVerb& v : t.verbs) {
        if (v.col[0] == "dissoudre") {
            EXPECT_EQ(v.col[1], "dissolvant");
        }
    }
}

TEST(FrenchRules, NounPlurals) {
    // The mode tells which parts of a compound, split at "-" or "_", take the plural. Mode 0
    // treats the word as a whole, 1 changes the first part, and 3 changes none. Mode 2 changes the
    // parts in turn but stops after four, so the fifth in "a-b-c-d-e" stays "e". An unknown mode
    // gives an empty text.
    struct Case {
        const char* word;
        int mode;
        const char* plural;
    } cases[] = {
        {"cheval", 0, "chevaux"},  {"bail", 0, "baux"},        {"oeil", 0, "yeux"},
        {"gaz", 0, "gaz"},         {"bleu", 0, "bleus"},       {"jeu", 0, "jeux"},
        {"chou", 0, "choux"},      {"monsieur", 0, "messieurs"}, {"festival", 0, "festivals"},
        {"match", 0, "matches"},   {"maison", 0, "maisons"},   {"gâteau", 0, "gâteaux"},
        {"chef-lieu", 1, "chefs-lieu"},          {"pomme_de_terre", 1, "pommes_de_terre"},
        {"grand-mère", 2, "grands-mères"},       {"a-b-c-d-e", 2, "as-bs-cs-ds-e"},
        {"chef-lieu", 3, "chef-lieu"},           {"chef", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(FrenchPluralForm(L1(c.word), c.mode)), c.plural) << c.word << " mode " << c.mode;
    // FrenchPluralOf falls back on the word itself where FrenchPluralForm gives an empty text.
    EXPECT_EQ(FrenchPluralOf("chef", 5), "chef");
}

TEST(FrenchRules, AdjectiveForms) {
    // Class 6 is formed from the word's ending, class 7 from the exception list or the given code.
    // The class matters: "national" in 6 gives "nationaux", "final" in 7 gives "finals". Form 5 is
    // the masculine used before a vowel, such as "bel", and is empty for words without one.
    struct Case {
        const char* word;
        int cls, code;
        const char* forms[5];   // masculine, feminine singular; masculine, feminine plural; special
    } cases[] = {
        {"bas", 7, 0, {"bas", "basse", "bas", "basses", ""}},
        {"créateur", 7, 0, {"créateur", "créatrice", "créateurs", "créatrices", ""}},
        {"vengeur", 7, 0, {"vengeur", "vengeresse", "vengeurs", "vengeresses", ""}},
        {"beau", 7, 0, {"beau", "belle", "beaux", "belles", "bel"}},
        {"vieux", 7, 0, {"vieux", "vieille", "vieux", "vieilles", "vieil"}},
        {"final", 7, 0, {"final", "finale", "finals", "finales", ""}},
        {"sec", 7, 0, {"sec", "sèche", "secs", "sèches", ""}},
        {"public", 7, 0, {"public", "publique", "publics", "publiques", ""}},
        {"complet", 7, 0, {"complet", "complète", "complets", "complètes", ""}},
        {"incomplet", 7, 0, {"incomplet", "incomplète", "incomplets", "incomplètes", ""}},
        {"leur", 7, 0, {"leur", "leur", "leurs", "leurs", ""}},
        {"tout", 7, 0, {"tout", "toute", "tous", "toutes", ""}},
        {"bon_marché", 7, 0, {"bon_marché", "bon_marché", "bon_marché", "bon_marché", ""}},
        {"marron", 7, 15, {"marron", "marron", "marron", "marron", ""}},
        {"gentil", 7, 1, {"gentil", "gentille", "gentils", "gentilles", ""}},
        {"bon", 6, 0, {"bon", "bonne", "bons", "bonnes", ""}},
        {"actif", 6, 0, {"actif", "active", "actifs", "actives", ""}},
        {"heureux", 6, 0, {"heureux", "heureuse", "heureux", "heureuses", ""}},
        {"premier", 6, 0, {"premier", "première", "premiers", "premières", ""}},
        {"national", 6, 0, {"national", "nationale", "nationaux", "nationales", ""}},
        {"rouge", 6, 0, {"rouge", "rouge", "rouges", "rouges", ""}},
    };
    for (const Case& c : cases)
        for (int form = 1; form <= 5; ++form)
            EXPECT_EQ(U8(FrenchAdjectiveForm(L1(c.word), form, c.cls, c.code)), c.forms[form - 1])
                << c.word << " form " << form;
    // The two calls below are wrong on purpose, so error reports are switched off first. Code 16
    // is one past the table, and form 0 lies below the first form.
    frame::bReportingOff = 1;
    EXPECT_EQ(FrenchAdjectiveForm("joli", 2, 7, 16), "");   // a code past the table
    EXPECT_EQ(FrenchAdjectiveForm("joli", 0, 6, 0), "");
}

TEST(FrenchRules, VerbForms) {
    // Persons run je, nous, tu, vous, il, ils, and 7 is for participles, so "parler" 1, 2 is
    // "parlons". Among the tenses 1 is the present, 2 the imperfect, 3 the future, 5 the
    // subjunctive, 6 and 7 the participles and 8 the imperative. The imperative has no je, il or
    // ils and gives the infinitive there. Tense 9 or person 8 gives an empty text.
    struct Case {
        const char* word;
        int tense, person;
        const char* form;
    } cases[] = {
        {"parler", 1, 2, "parlons"},    {"finir", 1, 5, "finit"},         {"appeler", 1, 1, "appelle"},
        {"acheter", 1, 1, "achète"},    {"avoir", 5, 5, "ait"},           {"vouloir", 8, 4, "veuillez"},
        {"se_laver", 1, 1, "me_lave"},   // "_" stays; the routine shows it as the non-breaking space
        {"parler", 8, 1, "parler"},     {"parler", 8, 5, "parler"},       {"parler", 8, 6, "parler"},
        {"se_laver", 8, 3, "lave-toi"}, {"s'appeler", 1, 5, "s'appelle"}, {"s'asseoir", 8, 1, "asseoir"},
        {"être", 1, 4, "êtes"},         {"être", 5, 2, "soyons"},         {"être", 8, 3, "sois"},
        {"avoir", 8, 3, "aie"},         {"savoir", 8, 3, "sache"},        {"aller", 8, 3, "va"},
        {"aller", 5, 1, "aille"},       {"faire", 1, 4, "faites"},        {"défaire", 1, 6, "défont"},
        {"dire", 1, 4, "dites"},        {"pouvoir", 1, 1, "peux"},        {"devoir", 1, 5, "doit"},
        {"prendre", 1, 6, "prennent"},  {"revenir", 1, 1, "reviens"},     {"revenir", 3, 2, "reviendrons"},
        {"manger", 1, 2, "mangeons"},   {"commencer", 2, 1, "commençais"}, {"jeter", 1, 1, "jette"},
        {"lever", 1, 1, "lève"},        {"espérer", 1, 6, "espèrent"},    {"vendre", 1, 5, "vend"},
        {"battre", 1, 5, "bat"},        {"peindre", 1, 1, "peins"},       {"mouvoir", 7, 7, "mû"},
        {"promouvoir", 7, 7, "promu"},  {"haïr", 1, 5, "hait"},           {"connaître", 1, 5, "connaît"},
        {"acquérir", 1, 6, "acquièrent"}, {"recevoir", 1, 1, "reçois"},   {"parler", 6, 7, "parlant"},
        {"finir", 7, 7, "fini"},        {"parler", 9, 1, ""},             {"parler", 1, 8, ""},
        // The verbs of connaître take the row of paraître, not that of naître (né).
        {"connaître", 7, 7, "connu"},   {"reconnaître", 7, 7, "reconnu"}, {"naître", 7, 7, "né"},
        {"renaître", 1, 6, "renaissent"}, {"méconnaître", 7, 7, "méconnu"},
    };
    for (const Case& c : cases) {
        std::string form = FrenchVerbForm(L1(c.word), c.tense, c.person);
        EXPECT_EQ(U8(form), std::string(c.form)) << c.word << " " << c.tense << " " << c.person;
    }
}

// The routines the dispatch calls: the class comes from the dictionary unless the caller gives
// one; the result is left in MorphedWord.
class FrenchDict : public ::testing::Test {
protected:
    // Language 2 is French and is chosen before the dictionary is set up. Prediction must be
    // started before the words are added.
    void SetUp() override {
        frame::bReportingOff = 1;
        frame::IntSettingSet(frame::status.Language, 2);
        WpInitLanguages();
        StartWordPrediction(1, 0);
        // Class 1 is a noun, 4 and 5 are verbs, 6 and 7 adjectives, and 0 is none of these.
        // "laver" is here without its pronoun because that is how "se_laver" is looked up.
        const struct {
            const char* word;
            int cls, mode, code;
        } words[] = {
            {"cheval", 1, 0, 0}, {"chef-lieu", 1, 1, 0}, {"parler", 4, 0, 0}, {"venir", 5, 0, 0},
            {"bon", 6, 0, 0},    {"beau", 7, 0, 0},      {"marron", 7, 0, 15}, {"vite", 0, 0, 0},
            {"laver", 4, 0, 0},
        };
        // The three setters pack class, plural mode and adjective code into one value, each
        // keeping what the one inside it set. "marron" carries class 7 and code 15 this way.
        for (const auto& w : words)
            ASSERT_GT(WpAddWord(L1(w.word).c_str(), FrSetAdjCode(FrSetPluralMode(FrSetClass(0, w.cls), w.mode), w.code)), 0)
                << w.word;
    }
    // The result, the word server and the language are all shared, so each is put back for the
    // tests that follow.
    void TearDown() override {
        MorphSetResult(nullptr);
        StopWordQServer(0);
        frame::IntSettingSet(frame::status.Language, 0);
    }
    // The text is copied before the result is cleared. Clearing it makes a routine that leaves
    // nothing show as "(none)" and not as the answer of the call before.
    static std::string Result() {
        std::string r = MorphedWord ? U8(MorphedWord) : "(none)";
        MorphSetResult(nullptr);
        return r;
    }
};

TEST_F(FrenchDict, ClassesComeFromTheDictionary) {
    FrenchNounPlural("cheval");
    EXPECT_EQ(Result(), "chevaux");
    // Its entry has plural mode 1, so only the first part changes; the caller passes no mode.
    FrenchNounPlural("chef-lieu");
    EXPECT_EQ(Result(), "chefs-lieu");
    FrenchNounPlural("parler");   // a verb
    EXPECT_EQ(Result(), "(none)");
    FrenchNounPlural("jument");   // not in the dictionary
    EXPECT_EQ(Result(), "(none)");

    // A last argument of 0 asks for the class from the dictionary. With 4, as for "chanter" below,
    // a verb that is not in it can be conjugated too.
    FrenchConjugate("parler", 1, 2, 0);
    EXPECT_EQ(Result(), "parlons");
    FrenchConjugate("se_laver", 1, 1, 0);   // the verb without its pronoun is in the dictionary
    // The underscore of the rule's "me_lave" has become the Latin-1 non-breaking space, two bytes
    // in UTF-8.
    EXPECT_EQ(Result(), "me\xC2\xA0lave");
    FrenchConjugate("cheval", 1, 1, 0);
    EXPECT_EQ(Result(), "(none)");
    FrenchConjugate("chanter", 1, 1, 0);
    EXPECT_EQ(Result(), "(none)");
    FrenchConjugate("chanter", 1, 1, 4);   // a class from the caller
    EXPECT_EQ(Result(), "chante");

    FrenchAdjective("beau", 5, 0, 0);
    EXPECT_EQ(Result(), "bel");
    FrenchAdjective("bon", 2, 0, 0);
    EXPECT_EQ(Result(), "bonne");
    // The stored code 15 makes the word invariable, so the feminine is the same.
    FrenchAdjective("marron", 2, 0, 0);   // the entry's code
    EXPECT_EQ(Result(), "marron");
    FrenchAdjective("vite", 9, 0, 0);
    EXPECT_EQ(Result(), "(none)");
    // "joli" is not in the dictionary. The given code is applied as it stands and adds "te",
    // whether or not French has such a form.
    FrenchAdjective("joli", 2, 7, 4);   // class and code from the caller
    EXPECT_EQ(Result(), "jolite");
}

TEST_F(FrenchDict, WordsOfAnyLengthGiveNoResultOrAFittingOne) {
    const std::string long_word(255, 'a');
    FrenchNounPlural(long_word.c_str());
    EXPECT_EQ(Result(), "(none)");
    // The class comes from the caller, so no lookup can turn this word of 257 characters away; its
    // length alone leaves it without a result.
    FrenchConjugate((long_word + "er").c_str(), 1, 1, 4);
    EXPECT_EQ(Result(), "(none)");
    FrenchConjugate("", 1, 1, 4);
    EXPECT_EQ(Result(), "(none)");
    FrenchAdjective("", 2, 6, 0);
    EXPECT_EQ(Result(), "(none)");
    // The shortest verb that works: removing "er" leaves an empty stem, and the ending "e" is all
    // that remains.
    FrenchConjugate("er", 1, 1, 4);
    EXPECT_EQ(Result(), "e");
}

}  // namespace
}  // namespace language
