// Screen texts (ui/texts.cpp): the language switch, the master tables built from data/, and
// what the program relies on in them.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ui/gen_texts_paths.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace {

using ui::LA_ENGLISH;
using ui::LA_GERMAN;
using ui::LA_MAXIMUM;
using ui::MasterFunctionNames;
using ui::MasterPrompts;
using ui::SetScreenLanguage;
using ui::TXT;

// Columns 0 to 4 hold the languages. The rows also have an entry at index 5, which the table tests
// below expect to be null, so loops over texts stop at this count.
constexpr int kLanguages = 5;

// Keeps a null entry printable in a failure message; building a std::string from a null pointer is
// undefined.
std::string Str(const char* s) { return s == nullptr ? std::string("<null>") : std::string(s); }

// ---------------------------------------------------------------- the language switch

TEST(SetScreenLanguage, CopiesTheChosenColumnOfBothTables) {
    // Indexed by language number, so the order must follow the table columns: column 3 reads its
    // icons from "sp" and column 4 from "es".
    static const char* const kFolders[kLanguages] = {"en", "de", "fr", "sp", "es"};
    // The first pass chooses English and still expects a full copy, so a fresh state must not
    // count as already being in English.
    ui::ScreenLanguageState state;
    for (int language = LA_ENGLISH; language <= LA_MAXIMUM; ++language) {
        // Cleared before each switch, so that the 1 expected below can only come from this call.
        ui::bTopStripCovered = 0;
        SetScreenLanguage(state, language);
        SCOPED_TRACE(language);
        EXPECT_EQ(state.column, language);
        EXPECT_EQ(ui::CurrentScreenLanguage.load(), language);
        EXPECT_EQ(ui::bTopStripCovered.load(), 1);
        EXPECT_EQ(std::string(ui::IconCatsRoot), std::string("\\Storage Card\\ICONS\\CATS\\") + kFolders[language] + "\\");
        // Mismatches are counted and reported as one number per table, not as one failure per row.
        // The entries are compared as pointers: the switch hands out the master tables' own
        // strings.
        int wrong_prompts = 0, wrong_names = 0;
        for (int id = 0; id < ui::MAX_PROMPTS; ++id)
            if (TXT[id] != MasterPrompts[id][language]) ++wrong_prompts;
        for (int code = 0; code < ui::FUNCTION_CODES; ++code)
            if (ui::CurrentFunctionNames[code] != MasterFunctionNames[code][language]) ++wrong_names;
        EXPECT_EQ(wrong_prompts, 0);
        EXPECT_EQ(wrong_names, 0);
    }
    SetScreenLanguage(state, LA_ENGLISH);   // the English texts again for the tests after
}

// Plants foreign values in the shared tables and empties the folder, then asks for the same
// language: what survives was not copied, and what is filled again was written by the second call.
TEST(SetScreenLanguage, TheSameLanguageCopiesNothingButSetsTheIconFolderAgain) {
    ui::ScreenLanguageState state;
    SetScreenLanguage(state, LA_GERMAN);
    const char* const marker = "marker";
    TXT[1] = marker;
    ui::CurrentFunctionNames[2] = marker;
    ui::bTopStripCovered = 0;
    ui::IconCatsRoot[0] = '\0';

    SetScreenLanguage(state, LA_GERMAN);

    EXPECT_EQ(TXT[1], marker);
    EXPECT_EQ(ui::CurrentFunctionNames[2], marker);
    EXPECT_EQ(ui::bTopStripCovered.load(), 0);
    EXPECT_STREQ(ui::IconCatsRoot, "\\Storage Card\\ICONS\\CATS\\de\\");
    // The markers sit in tables shared by the whole test program. Only a real change of language
    // replaces them, which the next line confirms.
    SetScreenLanguage(state, LA_ENGLISH);
    EXPECT_EQ(TXT[1], MasterPrompts[1][LA_ENGLISH]);
}

// Compares the characters, not the pointers, so it also shows that the two columns differ. "\xDC"
// is the Latin-1 "Ü" in which the tables are encoded.
TEST(SetScreenLanguage, SwitchingToGermanAndBackGivesTheEnglishTextsAgain) {
    ui::ScreenLanguageState state;
    SetScreenLanguage(state, LA_ENGLISH);
    SetScreenLanguage(state, LA_GERMAN);
    EXPECT_STRNE(TXT[1], "Select key where prompt is to be stored");
    EXPECT_STREQ(ui::CurrentFunctionNames[2], "MEN\xDC-AUS-SPRACHE");
    SetScreenLanguage(state, LA_ENGLISH);
    EXPECT_STREQ(TXT[1], "Select key where prompt is to be stored");
    EXPECT_STREQ(ui::CurrentFunctionNames[2], "DIC-TIONARY-MENU");
}

TEST(SetScreenLanguage, RefusesALanguageOutsideTheColumns) {
    ui::ScreenLanguageState state;
    SetScreenLanguage(state, LA_GERMAN);
    // -1 and 5 lie directly outside the valid range. Column 5 does exist in each row but holds
    // null, so accepting it would fill the current tables with null pointers.
    for (int bad : {-1, 5, 6, 1000}) {
        SCOPED_TRACE(bad);
        ui::bTopStripCovered = 0;
        SetScreenLanguage(state, bad);
        EXPECT_EQ(state.column, LA_GERMAN);
        EXPECT_EQ(ui::CurrentScreenLanguage.load(), LA_GERMAN);
        EXPECT_EQ(ui::bTopStripCovered.load(), 0);
        EXPECT_EQ(TXT[246], MasterPrompts[246][LA_GERMAN]);
        EXPECT_EQ(ui::CurrentFunctionNames[2], MasterFunctionNames[2][LA_GERMAN]);
    }
    SetScreenLanguage(state, LA_ENGLISH);
}

// Looks only at the program's own state object. The current tables and CurrentScreenLanguage are
// shared, and the tests above may already have rewritten them.
TEST(SetScreenLanguage, ProcessStartChoosesEnglishBeforeTheSettingsAreRead) {
    // The program's own state is only ever set by the static initialiser in this test program.
    EXPECT_EQ(ui::ScreenLanguage.column, ui::LA_ENGLISH);
}

// ---------------------------------------------------------------- texts the program relies on

TEST(ScreenTexts, KeyLabelsAndSwitchValuesInEnglish) {
    struct Case {
        int id;
        const char* text;
    };
    // These are format strings as stored: with the argument 40, "%d%% complete" prints as "40%
    // complete".
    for (const Case& c : {Case{425, "<RETURN>"}, Case{424, "<SPACE>"}, Case{882, "OFF"}, Case{883, "ON"},
                          Case{246, "Please Wait..."}, Case{1, "Select key where prompt is to be stored"},
                          Case{1199, "%d%% complete"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_STREQ(MasterPrompts[c.id][LA_ENGLISH], c.text);
    }
}

TEST(FunctionNames, NamesUnknownCodesAndArrowKeys) {
    EXPECT_STREQ(MasterFunctionNames[2][LA_ENGLISH], "DIC-TIONARY-MENU");
    EXPECT_STREQ(MasterFunctionNames[2][LA_GERMAN], "MEN\xDC-AUS-SPRACHE");
    EXPECT_STREQ(ui::FunctionNames[133][LA_ENGLISH], "GOTO-HOME");
    EXPECT_STREQ(MasterFunctionNames[5][LA_ENGLISH], "OUTPUT-MENU");
    // A code without a function holds the word "UNKNOWN" in each column, neither null nor an empty
    // string.
    for (int code : {0, 1, 13, 164, 250}) {
        SCOPED_TRACE(code);
        for (int language = 0; language < kLanguages; ++language)
            EXPECT_STREQ(MasterFunctionNames[code][language], "UNKNOWN");
    }
    // The arrow keys have empty names, which keeps them distinct from the unknown codes.
    for (int code = 51; code <= 54; ++code) {
        SCOPED_TRACE(code);
        for (int language = 0; language < kLanguages; ++language) EXPECT_STREQ(MasterFunctionNames[code][language], "");
    }
}

// ---------------------------------------------------------------- the tables as a whole

TEST(ScreenTexts, EveryRowIsEmptyInAllColumnsOrFilledInAll) {
    int filled = 0;
    for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
        ASSERT_EQ(MasterPrompts[id][5], nullptr) << id;
        int empty = 0;
        for (int language = 0; language < kLanguages; ++language) {
            // Must be an ASSERT, because the next line reads the first character through this
            // pointer.
            ASSERT_NE(MasterPrompts[id][language], nullptr) << id;
            if (MasterPrompts[id][language][0] == '\0') ++empty;
        }
        // One to four empty columns mean that a translation is missing; five mean an unused id.
        EXPECT_TRUE(empty == 0 || empty == kLanguages) << "prompt " << id << " is empty in " << empty << " columns";
        if (empty == 0) ++filled;
    }
    EXPECT_EQ(MasterPrompts[0][LA_ENGLISH][0], '\0');
    // Without this lower bound a table with nothing but empty rows would pass the loop above.
    EXPECT_GT(filled, 700);
}

TEST(FunctionNames, EveryNameExistsInAllColumns) {
    int named = 0;
    for (int code = 0; code < ui::FUNCTION_CODES; ++code) {
        ASSERT_EQ(MasterFunctionNames[code][5], nullptr) << code;
        const bool arrow = code >= 51 && code <= 54;
        for (int language = 0; language < kLanguages; ++language) {
            ASSERT_NE(MasterFunctionNames[code][language], nullptr) << code;
            // Checks both directions at once: an arrow code must be empty and any other code must
            // not be. "UNKNOWN" counts as filled here and is left out of the tally below.
            EXPECT_EQ(MasterFunctionNames[code][language][0] == '\0', arrow) << "code " << code << " column " << language;
        }
        if (!arrow && strcmp(MasterFunctionNames[code][LA_ENGLISH], "UNKNOWN") != 0) ++named;
    }
    // An exact count, so adding or removing a function name means changing this number too.
    EXPECT_EQ(named, 200);
}

TEST(ScreenTexts, EveryNamedPromptHasItsTexts) {
    std::set<int> seen;
    for (int id : ui::NamedPromptIds) {
        SCOPED_TRACE(id);
        // Both bounds stop the test before the id is used as an index. Zero is excluded because
        // row 0 is the empty prompt.
        ASSERT_GT(id, 0);
        ASSERT_LT(id, ui::MAX_PROMPTS);
        EXPECT_TRUE(seen.insert(id).second) << "listed twice";
        for (int language = 0; language < kLanguages; ++language) EXPECT_STRNE(MasterPrompts[id][language], "");
    }
    EXPECT_EQ(ui::PROMPT_PLEASE_WAIT, 246);
}

// The printf conversions of a text reduced to their argument kinds; "%%" is no argument.
std::vector<std::string> ArgumentKinds(const char* text) {
    // Example: "%-5ld of %i, %.1f%%" gives "ld", "d", "f". Flags, width and precision are skipped,
    // while length modifiers are kept because they change the argument's type.
    std::vector<std::string> kinds;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && strchr("-+ #0123456789.", *p)) ++p;
        std::string kind;
        while (*p && strchr("hlLjzt", *p)) kind += *p++;
        // Leaves the loop here because its ++p would step past the terminating zero. A lone "%" at
        // the end of a text gets here as well.
        if (*p == '\0') {
            kinds.push_back("<incomplete>");
            break;
        }
        // Conversions that take the same argument count as equal: "%i" matches "%d", and "%g" or
        // "%e" matches "%f".
        const char c = *p == 'i' ? 'd' : strchr("eEgG", *p) ? 'f' : *p;
        kinds.push_back(kind + c);
    }
    return kinds;
}

// Rows whose columns the language engines fill with different arguments.
std::set<int> PerLanguageRows() {
    // If the file can't be opened, the set stays empty and the caller's comparison with the two
    // expected rows fails.
    std::ifstream in(std::string(TOLVERN_TEXT_DATA_DIR) + "/prompts.txt");
    std::set<int> rows;
    int id = -1;
    for (std::string line; std::getline(in, line);) {
        // A line of digits alone sets the id to which the following lines belong. The empty check
        // is needed: find_first_not_of also returns npos for an empty line, and std::stoi would
        // throw on it.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) id = std::stoi(line);
        if (line == "args: per-language") rows.insert(id);
    }
    return rows;
}

TEST(ScreenTexts, PlaceholdersAgreeAcrossTheColumnsOfARow) {
    const std::set<int> per_language = PerLanguageRows();
    // Pins the exempt rows, so marking another one in the data file fails here until it is added.
    EXPECT_EQ(per_language, (std::set<int>{1655, 1667}));
    int with_arguments = 0;
    for (int id = 0; id < ui::MAX_PROMPTS; ++id) {
        if (per_language.count(id)) continue;
        // English is the reference for the other four columns. The order counts too, since printf
        // takes its arguments by position: "%s %d" does not match "%d %s".
        const auto english = ArgumentKinds(MasterPrompts[id][LA_ENGLISH]);
        if (!english.empty()) ++with_arguments;
        for (int language = 1; language < kLanguages; ++language)
            EXPECT_EQ(ArgumentKinds(MasterPrompts[id][language]), english)
                << "prompt " << id << " column " << language << ": " << Str(MasterPrompts[id][language]);
    }
    // Function names must hold no conversions at all, in any column.
    for (int code = 0; code < ui::FUNCTION_CODES; ++code)
        for (int language = 0; language < kLanguages; ++language)
            EXPECT_TRUE(ArgumentKinds(MasterFunctionNames[code][language]).empty()) << code;
    // Two texts without arguments also agree, so this makes sure that enough rows really put the
    // comparison to work.
    EXPECT_GE(with_arguments, 70);
    // The two language-engine rows carry the argument lists their engines pass.
    EXPECT_EQ(ArgumentKinds(MasterPrompts[1667][ui::LA_FRENCH]), (std::vector<std::string>{"s", "s"}));
    EXPECT_EQ(ArgumentKinds(MasterPrompts[1667][LA_GERMAN]), (std::vector<std::string>{"s"}));
}

}  // namespace
