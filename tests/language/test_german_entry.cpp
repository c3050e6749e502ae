// German word entry: the class a word type choice gives a new or an existing word, the ending
// keys' indexes, the noun dialog's information word (no plural, umlaut, genitive, gender), the
// forms question and the menu message line at their length limits, and words refused before
// any menu (too short, too long) with the dictionary left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/german.h"
#include "language/morph.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "support/device_root.h"
#include "ui/menu.h"

namespace language {
namespace {

TEST(GermanEntry, ClassOfChoice) {
    struct Case {
        int choice;
        bool existing;
        int existing_class;
        int want;
    } cases[] = {
        // New words take the choice; a verb form is class 3, not a word without class.
        {GER_CHOICE_NOUN, false, 0, 1},
        {GER_CHOICE_VERB_FORM, false, 0, 3},
        {GER_CHOICE_REGULAR_VERB, false, 0, 4},
        {GER_CHOICE_IRREGULAR_VERB, false, 0, 5},
        {GER_CHOICE_OTHER, false, 0, 0},
        {7, false, 0, 7},
        {-1, false, 0, -1},
        // Existing words gain a use or are refused.
        {GER_CHOICE_NOUN, true, 3, 2},
        {GER_CHOICE_NOUN, true, 6, 12},
        {GER_CHOICE_NOUN, true, 7, 13},
        {GER_CHOICE_NOUN, true, 1, -1},
        {GER_CHOICE_NOUN, true, 0, 1},
        {GER_CHOICE_IRREGULAR_VERB, true, 4, 10},
        {GER_CHOICE_IRREGULAR_VERB, true, 5, -1},
        {GER_CHOICE_VERB_FORM, true, 1, 2},
        {GER_CHOICE_VERB_FORM, true, 4, -1},
        {GER_CHOICE_OTHER, true, 0, -1},
        {GER_CHOICE_REGULAR_VERB, true, 0, 4},
        {GER_CHOICE_REGULAR_VERB, true, 1, -1},
        {8, true, 0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GerEntryClass(c.choice, c.existing, c.existing_class), c.want)
            << "choice " << c.choice << " existing " << c.existing << " class " << c.existing_class;
}

TEST(GermanEntry, EndingKeys) {
    struct Case {
        int key;
        bool genitive;
        int index;
        const char* ending;
    } cases[] = {
        {0x00, false, 0, ""},   {0x30, false, 3, "ns"}, {0x03, false, 4, "s"},   {0x33, false, 7, "e"},
        {0x06, false, 8, "er"}, {0x26, false, 10, "nen"}, {0x36, false, -1, ""}, {0x47, false, -1, ""},
        {0x13, true, 5, "es"},  {0x23, true, 6, "ses"}, {0x33, true, -1, ""},    {0x06, true, -1, ""},
    };
    for (const Case& c : cases) {
        const int index = GerEndingOfKey(c.key, c.genitive);
        EXPECT_EQ(index, c.index) << std::hex << c.key << (c.genitive ? " genitive" : " plural");
        if (index >= 0) {
            EXPECT_STREQ(GerEnding(index), c.ending);
        }
    }
}

TEST(GermanEntry, NounInformation) {
    const uint32_t start = GerSetClass(0x000A0000u, 1);   // use count 10, class 1
    // Tisch: plural "e", genitive "es", gender 1; the class and the use count stay.
    gerState.GerUmlautChoice = 0;
    uint32_t info = GerNounInfo(start, "tisch", true, 7, 5, 1);
    EXPECT_EQ(GerClass(info), 1);
    EXPECT_EQ(GerPluralIndex(info), 7);
    EXPECT_EQ(GerGenitiveIndex(info), 5);
    EXPECT_EQ(GerUmlautPos(info), 0);
    EXPECT_EQ(GerGender(info), 1);
    EXPECT_EQ(info & 0x00FF0000u, 0x000A0000u);
    // Baum with the umlaut: position 3, Bäume.
    gerState.GerUmlautChoice = 1;
    info = GerNounInfo(start, "baum", true, 7, 5, 1);
    EXPECT_EQ(GerUmlautPos(info), 3);
    EXPECT_EQ(GerNounPlural("baum", GerUmlautPos(info), GerPluralIndex(info)), "b\xE4ume");
    // No plural: index 15 (no plural form at all), no umlaut, whatever was chosen before; the
    // old fields of a replaced entry are cleared.
    info = GerNounInfo(0xFFFFFFFFu, "baum", false, 7, 0, 3);
    EXPECT_EQ(GerPluralIndex(info), GER_NO_PLURAL);
    EXPECT_EQ(GerUmlautPos(info), 0);
    EXPECT_EQ(GerGenitiveIndex(info), 0);
    EXPECT_EQ(GerGender(info), 3);
    EXPECT_EQ(GerClass(info), 15);
    EXPECT_EQ(GerNounPlural("baum", GerUmlautPos(info), GerPluralIndex(info)), "");
    gerState.GerUmlautChoice = 0;
}

TEST(GermanEntry, FormsQuestion) {
    const char* format = "Forms of *%s*?";
    EXPECT_EQ(GerFormsQuestion(format, "gehen", {"gehe", "gehst", "gehend", "ging", "gegangen"}),
              "Forms of *gehen*? gehe gehst -d ging gegangen");
    EXPECT_EQ(GerFormsQuestion(format, "aus", {"haus", "aus"}), "Forms of *aus*? - -");
    // Forms that would make the text 256 characters or longer are left out, with all after.
    std::vector<std::string> forms(30, std::string(20, 'x'));
    const std::string text = GerFormsQuestion(format, "gehen", forms);
    EXPECT_LT(text.size(), 256u);
    EXPECT_GT(text.size(), 230u);
    EXPECT_EQ(text.back(), 'x');
}

TEST(GermanEntry, MessageLine) {
    std::string first, second;
    GerEntryMessage("Wortart w\xE4hlen", "tisch", &first, &second);
    EXPECT_EQ(first, "Wortart w\xE4hlen - tisch");
    EXPECT_EQ(second, "");
    // Too long for one text: the prompt, then the word, both within the line's 256 bytes.
    for (size_t length : {240u, 255u, 300u}) {
        const std::string word(length, 'a');
        GerEntryMessage("Wortart w\xE4hlen", word.c_str(), &first, &second);
        EXPECT_EQ(first, "Wortart w\xE4hlen -") << length;
        EXPECT_LE(first.size() + 3 + second.size(), static_cast<size_t>(ui::MAX_MENU_MSG)) << length;
        EXPECT_EQ(second.compare(0, 10, word, 0, 10), 0) << length;
    }
    const std::string prompt(400, 'p');
    GerEntryMessage(prompt.c_str(), "tisch", &first, &second);
    EXPECT_LE(first.size(), static_cast<size_t>(ui::MAX_MENU_MSG));
    EXPECT_EQ(second, "");
    EXPECT_EQ(first.substr(first.size() - 3), "...");
    GerEntryMessage(nullptr, nullptr, &first, &second);
    EXPECT_EQ(first, " - ");
}

// Words that cannot be added are refused before any menu runs (their box cannot show off the
// logic thread and answers at once); the dictionary keeps its words.
TEST(GermanEntry, RefusedWords) {
    test_support::DeviceRoot root;
    frame::bReportingOff = 1;
    root.add_folder("Storage Card/VOC");
    frame::IntSettingSet(frame::status.Language, 1);
    WpInitLanguages();
    StartWordPrediction(1, 0);
    ASSERT_GT(WpAddWord("tisch", GerSetClass(0, 1)), 0);
    const int words = WpWordCount();
    const std::string long_word(255, 'a');
    for (const char* word : {"", "ab", "~~a~", long_word.c_str(), static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(GermanWordEntry(word, 0, nullptr), 0) << (word ? strlen(word) : 0);
        EXPECT_FALSE(ui::MenuActive());
    }
    EXPECT_EQ(WpWordCount(), words);
    StopWordQServer(0);
    frame::IntSettingSet(frame::status.Language, 0);
}

}  // namespace
}  // namespace language
