// PLURAL on the word at the caret (language/function_keys.cpp), the grammar parameters of marked
// functions (language/function.cpp) and the picture texts of the no-icon-sequence mode
// (language/sequicon.cpp).
#include <string>

#include "function_test_util.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/function.h"
#include "language/sequicon.h"
#include "ui/Editor.h"
#include "ui/texts.h"

namespace {

using function_test::FunctionFixture;

class Plural : public FunctionFixture {
protected:
    void TearDown() override {
        frame::IntSettingSet(frame::status.Language, 0);
        frame::IntSettingSet(frame::status.CapsLock, 0);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        FunctionFixture::TearDown();
    }
    // The editor holds text with the caret at "|" (the end without one); PLURAL runs.
    static std::string Apply(const std::string& text) {
        std::string plain = text;
        const size_t bar = plain.find('|');
        if (bar != std::string::npos) plain.erase(bar, 1);
        ui::EditorClear(ui::edState.crntedit);
        ui::EditorInsertTextN(ui::edState.crntedit, plain.data(), static_cast<int>(plain.size()), 1);   // raw bytes
        const int caret = bar == std::string::npos ? static_cast<int>(plain.size()) : static_cast<int>(bar);
        ui::EditorSetSelection(ui::edState.crntedit, caret, caret);
        language::Plural();
        std::string out(ui::edState.crntedit->m_pText, static_cast<size_t>(ui::edState.crntedit->m_iTextLen));
        out.insert(static_cast<size_t>(ui::edState.crntedit->m_iCaretLoc), "|");
        return out;
    }
};

TEST_F(Plural, EndingRulesInTheirOrder) {
    const struct {
        int language;
        const char* word;
        const char* plural;
    } cases[] = {
        {0, "bus", "buses"},     {0, "day", "days"},       {0, "lady", "ladies"},   {0, "wife", "wives"},
        {0, "calf", "calves"},   {0, "man", "men"},        {0, "dog", "dogs"},      {0, "cafe", "cafes"},
        {0, "watch", "watches"}, {0, "city", "cities"},    {0, "boy", "boys"},      {0, "half", "halves"},
        {0, "woman", "women"},   {0, "knife", "knives"},   {0, "buzz", "buzzes"},   {0, "a", "as"},
        {0, "Y", "ies"},         {0, "SAFE", "SAFEs"},
        {2, "journal", "journaux"}, {2, "jeu", "jeux"},   {2, "prix", "prix"},     {2, "ami", "amis"},
        {2, "sofa", "sofas"},    {2, "avril", "avrils"},   {2, "travail", "travaux"}, {2, "chou", "choux"},
        {2, "gaz", "gaz"},       {2, "tuyau", "tuyaux"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        frame::IntSettingSet(frame::status.Language, c.language);
        EXPECT_EQ(Apply(c.word), std::string(c.plural) + "|");
    }
}

// The word before a blank changes and the caret keeps its place after the blank; a caret
// inside a word works on that whole word; punctuation after the word is stepped over; CapsLock
// makes the new letters capitals; Shift reaches only the first new letter.
TEST_F(Plural, TheWordAroundTheCaretAndTheTypedLetters) {
    EXPECT_EQ(Apply("the lady |"), "the ladies |");
    EXPECT_EQ(Apply("the la|dy is"), "the la|dies is");
    EXPECT_EQ(Apply("two dog. |"), "two dogs. |");
    EXPECT_EQ(Apply("wife\r\n|"), "wives\r\n|");
    frame::IntSettingSet(frame::status.CapsLock, 1);
    EXPECT_EQ(Apply("dog"), "dogS|");
    frame::IntSettingSet(frame::status.CapsLock, 0);
    ui::statusStrip.bShiftOnce = 1;
    EXPECT_EQ(Apply("lady"), "ladIes|");
}

// Nothing to work on, a function element inside the word or a language without rules: the
// error buzz and no change. Function elements before the word are no letters of it.
TEST_F(Plural, RefusalsLeaveTheTextAsItWas) {
    const struct {
        int language;
        std::string text;
    } refused[] = {
        {0, "   |"}, {0, ". |"}, {0, "do\xA4\x1Fg"}, {1, "Hund"}, {3, "perro"}, {4, "perro"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        frame::IntSettingSet(frame::status.Language, c.language);
        const std::string trace = Traced([&] { EXPECT_EQ(Apply(c.text), c.text.find('|') == std::string::npos ? c.text + "|" : c.text); });
        EXPECT_NE(trace.find("tone rasp"), std::string::npos) << trace;
    }
    frame::IntSettingSet(frame::status.Language, 0);
    EXPECT_EQ(Traced([] { EXPECT_EQ(Apply("|"), "|"); }, {"tone "}), "");   // an empty editor: nothing
    EXPECT_EQ(Apply("\xA4\x1F" "cat"), "\xA4\x1F" "cats|");
}

// The change is repeated on the connected computer while output is on: the text after the
// word and the removed letters are erased, the new letters and the text after it sent again.
TEST_F(Plural, TheComputerGetsTheChange) {
    frame::IntSettingSet(frame::status.Output, 1);
    frame::IntSettingSet(frame::status.DelayedOutput, 0);
    language::outMarkers.bOutputOn = 1;
    const std::string trace = Traced([] { EXPECT_EQ(Apply("lady |"), "ladies |"); }, {"output host"});
    EXPECT_EQ(trace, "output host \"\\x1BBACKSPACE.\\x1BBACKSPACE.ies \"\n");
    language::outMarkers.bOutputOn = 0;
    EXPECT_EQ(Traced([] { Apply("dog"); }, {"output host"}), "");
    frame::IntSettingSet(frame::status.Output, 0);
}

class GrammarParams : public FunctionFixture {
protected:
    void TearDown() override {
        SetLanguage(ui::LA_ENGLISH);
        frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);
        FunctionFixture::TearDown();
    }
    static void SetLanguage(int language) {
        frame::IntSettingSet(frame::status.Language, language);
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
    }
};

TEST_F(GrammarParams, NamesGiveTheirCodes) {
    const struct {
        int language;
        char kind;   // n noun, v verb, a adjective
        int which;
        const char* text;
        int code;
    } cases[] = {
        {ui::LA_GERMAN, 'n', 0, "Plural", 1},
        {ui::LA_GERMAN, 'n', 0, "als Nomen verwenden", 4},
        {ui::LA_GERMAN, 'n', 0, "plural", 1},   // exact and case-sensitive; no match is 1
        {ui::LA_GERMAN, 'n', 0, "Dativ", 3},
        {ui::LA_FRENCH, 'n', 0, "Fin du nom", 1},   // French nouns have no forms
        {ui::LA_GERMAN, 'v', 1, "Konjunktiv II,wir", 4},
        {ui::LA_GERMAN, 'v', 2, "Konjunktiv II,wir", 2},
        {ui::LA_GERMAN, 'v', 1, "Partizip Perfekt,*", 7},
        {ui::LA_GERMAN, 'v', 2, "Partizip Perfekt,*", 7},
        {ui::LA_FRENCH, 'v', 1, "Futur,ils/elles", 3},
        {ui::LA_FRENCH, 'v', 2, "Futur,ils/elles", 6},
        {ui::LA_FRENCH, 'v', 1, "Conditionnel,vous", 4},
        {ui::LA_FRENCH, 'v', 1, "Subjonctif présent,je", 5},
        {ui::LA_FRENCH, 'v', 1, "Impératif,tu", 8},
        {ui::LA_FRENCH, 'v', 2, "Impératif,tu", 3},
        {ui::LA_FRENCH, 'a', 1, "Fém Plur,x", 4},
        {ui::LA_FRENCH, 'a', 2, "Fém Plur", 1},   // no degree in French, not even a comma needed
        {ui::LA_GERMAN, 'a', 1, "-en,Superlativ", 6},
        {ui::LA_GERMAN, 'a', 2, "-en,Superlativ", 3},
        {ui::LA_GERMAN, 'a', 1, "keine,Grundform", 1},
        {ui::LA_ENGLISH, 'v', 1, "Future,they", 1},
        {ui::LA_SPANISH, 'a', 2, "x,y", 1},
        {ui::LA_ENGLISH, 'n', 0, "Plural", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetLanguage(c.language);
        std::string latin1;   // the texts are compared in Latin-1, as the program holds them
        for (size_t i = 0; c.text[i]; ++i) {
            const auto b = static_cast<unsigned char>(c.text[i]);
            if (b == 0xC3) latin1 += static_cast<char>(0x40 + static_cast<unsigned char>(c.text[++i]));
            else latin1 += c.text[i];
        }
        const int got = c.kind == 'n' ? language::LangNounCase(latin1.c_str())
                        : c.kind == 'v' ? language::LangVerbParam(c.which, latin1.c_str())
                                        : language::LangAdjParam(c.which, latin1.c_str());
        EXPECT_EQ(got, c.code);
        EXPECT_EQ(Trace().find("assert "), std::string::npos);
    }
}

// Bad parameter texts: a report naming what was missing, and the neutral 1.
TEST_F(GrammarParams, BadTextsAreReportedAndGiveOne) {
    SetLanguage(ui::LA_GERMAN);
    const std::string long_text(400, 'x');
    const struct {
        const char* what;
        std::function<int()> call;
        const char* assertion;
    } cases[] = {
        {"no comma", [] { return language::LangVerbParam(1, "Präsens"); }, "assert comma"},
        {"empty", [] { return language::LangAdjParam(2, ""); }, "assert param"},
        {"null", [] { return language::LangVerbParam(2, nullptr); }, "assert param"},
        {"null noun", [] { return language::LangNounCase(nullptr); }, "assert param"},
        {"unknown tense", [] { return language::LangVerbParam(1, "Futur,ich"); }, "assert retval != -1"},
        {"unknown person", [] { return language::LangVerbParam(2, "Präsens,"); }, "assert retval != -1"},
        {"unknown degree", [] { return language::LangAdjParam(2, "-e,gut"); }, "assert retval != -1"},
        {"long, no comma", [&] { return language::LangVerbParam(1, long_text.c_str()); }, "assert comma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string trace = Traced([&] { EXPECT_EQ(c.call(), 1); }, {"assert "});
        EXPECT_EQ(trace.rfind(c.assertion, 0), 0u) << trace;
    }
}

// In the no-icon-sequence mode a text that speaks of an icon is swapped for the one that says
// "picture", by its place in the table: a copy of the same characters stays, and so does
// every text outside that mode.
TEST_F(GrammarParams, PictureTextsInTheNoIconSequenceMode) {
    const char* icon = ui::TXT[ui::PROMPT_CHANGE_ICON];
    const std::string copy = icon;
    EXPECT_EQ(language::IconToPictureText(icon), icon);
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    EXPECT_STREQ(language::IconToPictureText(icon), "Change\nPicture");
    EXPECT_STREQ(language::IconToPictureText(ui::TXT[ui::PROMPT_IMPORT_MENU]), "IMPORT PICTURE MENU");
    EXPECT_EQ(language::IconToPictureText(copy.c_str()), copy.c_str());
    EXPECT_EQ(language::IconToPictureText(""), std::string_view(""));
    EXPECT_EQ(language::IconToPictureText(nullptr), nullptr);
    SetLanguage(ui::LA_GERMAN);
    EXPECT_STREQ(language::IconToPictureText(ui::TXT[ui::PROMPT_CHANGE_ICON]), "Bild\n\xE4ndern");
}

}  // namespace
