// Abbreviation expansion (language/abbrev.cpp): the word before the caret, its record in the
// spelling area, the replacement handed to the fetch and the computer's erase; storing with a
// full area.
#include <string>

#include "function_test_util.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "app/init_logic.h"
#include "device/io.h"
#include "language/abbrev.h"
#include "ui/Editor.h"
#include "vocab/dbase.h"

namespace {

using function_test::FunctionFixture;

class Abbrev : public FunctionFixture {
protected:
    void SetUp() override {
        FunctionFixture::SetUp();
        vocab::DbInitMemory(1);
        frame::IntSettingSet(frame::status.AbbrevExpand, 1);
        frame::IntSettingSet(frame::status.SpeechOn, 0);
    }
    void TearDown() override {
        delete[] device::HandedOverText;
        device::HandedOverText = nullptr;
        ui::InputFlush();
        frame::IntSettingSet(frame::status.Language, 0);
        frame::IntSettingSet(frame::status.AbbrevExpand, 0);
        frame::IntSettingSet(frame::status.Output, 0);
        vocab::DbInitMemory(0);
        FunctionFixture::TearDown();
    }
    static void Store(const char* word, const char* text) {
        ASSERT_EQ(language::AbbrevStore(word, text, static_cast<int>(strlen(text))), vocab::DB_OK);
    }
    // The editor holds text, the caret at its end; the word ended with term (0: none said).
    static std::string Expand(const std::string& text, uint8_t term) {
        ui::EditorClear(ui::edState.crntedit);
        ui::EditorAddTextN(ui::edState.crntedit, text.data(), static_cast<int>(text.size()));
        language::Abbrev.term_char = term;
        language::ExpandAbbreviation();
        return std::string(ui::edState.crntedit->m_pText, static_cast<size_t>(ui::edState.crntedit->m_iTextLen));
    }
    static std::string Pending() { return device::HandedOverText ? device::HandedOverText : "-"; }
};

TEST_F(Abbrev, TheWordBeforeTheCaret) {
    const std::string thirty(30, 'a'), long_word(31, 'a'), longest(255, 'q');
    const struct {
        int language;
        std::string text;
        const char* word;   // "" for no candidate
    } cases[] = {
        {0, "btw ", "BTW"},
        {0, "said btw", "BTW"},
        {0, "so, btw.  ", "BTW"},
        {0, "line\r\nasap\r\n", "ASAP"},
        {0, "x-btw ", ""},          // a hyphen spoils the word
        {0, "b.t.w ", "W"},         // punctuation ends words
        {0, "r2d2 ", "R2D2"},
        {0, thirty + " ", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {0, long_word + " ", ""},
        {0, longest, ""},
        {0, std::string(300, 'x') + " ok ", "OK"},
        {0, "   ", ""},
        {0, "", ""},
        {0, "caf\xE9 ", ""},        // no English letter
        {1, "\xFC" "ber ", "\xDC" "BER"},
        {2, "caf\xE9 ", "CAF\xC9"},
        {2, "a\xA0" "b ", ""},      // a no-break space joins the French words, and no abbreviation holds it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        frame::IntSettingSet(frame::status.Language, c.language);
        char word[language::MAX_AE_ABBREV_LEN + 1] = {};
        int start = -1;
        const int n = language::AbbrevCandidate(c.text.c_str(), static_cast<int>(c.text.size()), &start, word);
        EXPECT_EQ(std::string(word, static_cast<size_t>(n)), c.word);
        if (n > 0) {
            EXPECT_EQ(frame::toupper(static_cast<uint8_t>(c.text[static_cast<size_t>(start)])), static_cast<uint8_t>(c.word[0]));
        }
    }
}

// The word and its terminating character give way to the expansion and that character, which
// come back through the fetch (key 223 and its release).
TEST_F(Abbrev, ExpansionReplacesTheWord) {
    Store("BTW", "by the way");
    Store("A1", "first");
    const struct {
        std::string text;
        uint8_t term;
        const char* left;
        const char* pending;
    } cases[] = {
        {"I said btw ", ' ', "I said ", "by the way "},
        {"BtW.", '.', "", "by the way."},
        {"a1 ", 0, "", "first "},   // the text entry's blank, found before the caret
        {"a1", 0, "", "first"},
        {"btwx ", ' ', "btwx ", "-"},
        {"x-btw ", ' ', "x-btw ", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ui::InputFlush();
        EXPECT_EQ(Expand(c.text, c.term), c.left);
        EXPECT_EQ(Pending(), c.pending);
        EXPECT_EQ(ui::InputPending(), Pending() == "-" ? 0 : 2);
    }
    EXPECT_NE(Trace().find("abbrev \"BTW\" \"by the way \"\n"), std::string::npos);
    // Off: nothing changes, and the character said is forgotten.
    frame::IntSettingSet(frame::status.AbbrevExpand, 0);
    EXPECT_EQ(Expand("btw ", ' '), "btw ");
    EXPECT_EQ(Pending(), "-");
    EXPECT_EQ(language::Abbrev.term_char, 0);
}

// The computer received the word and its terminating character: the SerialDel text erases
// each of them before the expansion is sent.
TEST_F(Abbrev, TheComputersCopyIsErased) {
    Store("BTW", "by the way");
    frame::IntSettingSet(frame::status.Output, 1);
    frame::IntSettingSet(frame::status.DelayedOutput, 0);
    const std::string del = "\\x1BBACKSPACE.";
    EXPECT_EQ(Traced([&] { Expand("btw ", ' '); }, {"output host"}), "output host \"" + del + del + del + del + "\"\n");
    frame::IntSettingSet(frame::status.DelayedOutput, 1);
    EXPECT_EQ(Traced([&] { Expand("btw ", ' '); }, {"output host"}), "");
    frame::IntSettingSet(frame::status.DelayedOutput, 0);
    frame::StringSettingSet(frame::status.SerialDel, "");
    EXPECT_EQ(Traced([&] { Expand("btw ", ' '); }, {"output host"}), "");
}

// Storing replaces an existing expansion; one that does not fit the full area keeps the old
// one; bad abbreviations and over-long expansions are refused.
TEST_F(Abbrev, StoringKeepsTheOldExpansionWhenTheNewOneDoesNotFit) {
    Store("BTW", "by the way");
    Store("BTW", "between the wars");
    std::string got;
    ASSERT_TRUE(language::AbbrevLookup("BTW", &got));
    EXPECT_EQ(got, "between the wars");
    const std::string over(language::MAX_AE_TEXT_LEN + 1, 'x');
    EXPECT_EQ(language::AbbrevStore("BTW", over.c_str(), static_cast<int>(over.size())), vocab::DB_BAD_KEY);
    EXPECT_EQ(language::AbbrevStore("", "x", 1), vocab::DB_BAD_KEY);
    EXPECT_EQ(language::AbbrevStore(std::string(31, 'A').c_str(), "x", 1), vocab::DB_BAD_KEY);
    EXPECT_FALSE(language::AbbrevLookup("", &got));
    EXPECT_FALSE(language::AbbrevLookup(std::string(200, 'A').c_str(), &got));

    // Fill the area with records of falling sizes until not even a short one fits.
    const std::string big(vocab::DB_MAX_MESSAGE, 'z');
    int filler = 0;
    for (int size : {vocab::DB_MAX_MESSAGE, 1000, 100, 10, 1}) {
        for (;;) {
            const uint8_t key[4] = {'Z', static_cast<uint8_t>(1 + filler / 200), static_cast<uint8_t>(1 + filler % 200), 0};
            ++filler;
            if (vocab::DbWriteRecord(vocab::SPELL_AREA, key, 3, {.message = big.data(), .messageLen = size}) != vocab::DB_OK) break;
        }
    }
    const std::string longer(language::MAX_AE_TEXT_LEN, 'w');
    EXPECT_EQ(language::AbbrevStore("BTW", longer.c_str(), static_cast<int>(longer.size())), vocab::DB_FULL);
    ASSERT_TRUE(language::AbbrevLookup("BTW", &got));
    EXPECT_EQ(got, "between the wars");
}

}  // namespace
