// The vocabulary review's entries and the expanded search over a small vocabulary, and the
// dictionary and review menus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/menu_test_util.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/menu_review.h"
#include "vocab/menu_vocab.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"

namespace {

using ByteString = std::vector<uint8_t>;


// ---------------------------------------------------------------- review entries and search

class ReviewEntries : public testing::Test {
protected:
    void SetUp() override {
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        vocab::DbInitMemory(1);
    }
    void TearDown() override { vocab::DbFreeMemory(); }
    static void Put(int area, const ByteString& key, const std::string& message, int recorded = 0) {
        ASSERT_EQ(vocab::DbWriteRecord(area, key.data(), static_cast<int>(key.size()),
                                       {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                        .recorded = recorded}),
                  vocab::DB_OK);
    }
    static std::vector<std::vector<std::string>> Lines(int scope) {
        std::vector<std::vector<std::string>> lines;
        for (const vocab::ReviewEntry& e : vocab::ReviewAllEntries(scope)) lines.push_back(e.lines);
        return lines;
    }
};

TEST_F(ReviewEntries, EachKindGivesItsSecondLine) {
    Put(vocab::SEQ_AREA, {1, 2}, "hello there");
    Put(vocab::SEQ_AREA, {3}, "recorded", 1);
    Put(vocab::SEQ_AREA, {200, 1}, "not a sequence");   // a record of another kind in area 1
    Put(vocab::DICT_AREA, {'T', 'O', 'L'}, "tohl");
    const auto core = Lines(vocab::REVIEW_CORE);
    ASSERT_EQ(core.size(), 2u);
    EXPECT_EQ(core[0][1], "CONTAINS: hello there");
    EXPECT_EQ(core[1][1], "CONTAINS: [DIGITIZED] recorded");
    const auto dict = vocab::ReviewAllEntries(vocab::REVIEW_DICTIONARY);
    ASSERT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict[0].lines, (std::vector<std::string>{"TOL", "WORD: tohl"}));
    EXPECT_EQ(dict[0].spoken, "TOL is pronounced tohl");
    // Scope All goes through activities, core and pages: the dictionary is not part of it.
    EXPECT_EQ(Lines(vocab::REVIEW_SCOPE_ALL).size(), 2u);
}

TEST_F(ReviewEntries, DynamicActivityLinksNameTheirActivity) {
    const int a = 70;   // bytes 7 and 2 of its number, stored plus one
    ASSERT_EQ(vocab::WriteActivityHeader(a, 1, 0, 1, "", "Snack time", "", vocab::NO_COLOR), vocab::DB_OK);
    Put(vocab::SPELL_AREA, {'0', 4, 5}, std::string{static_cast<char>((a & 63) + 1), static_cast<char>((a >> 6) + 1)});
    Put(vocab::SPELL_AREA, {'A'}, "xx");   // a counter, no link
    const auto lines = Lines(vocab::REVIEW_DYNAMIC);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][1], "ACTIVITY: Snack time");
}

TEST_F(ReviewEntries, TextsAreCutAt48Characters) {
    const std::string long_message(300, 'w');
    Put(vocab::SEQ_AREA, {7}, long_message);
    Put(vocab::DICT_AREA, ByteString(32, 'Q'), std::string(250, 'p'));
    for (int kind : {vocab::REVIEW_CORE, vocab::REVIEW_DICTIONARY})
        for (const auto& entry : Lines(kind))
            for (const std::string& line : entry) {
                EXPECT_LE(line.size(), 48u) << line;
                if (line.size() == 48) {
                    EXPECT_EQ(line.substr(45), "...") << line;
                }
            }
    EXPECT_EQ(vocab::ReviewCut(std::string(48, 'x')), std::string(48, 'x'));
    EXPECT_EQ(vocab::ReviewCut(std::string(49, 'x')), std::string(45, 'x') + "...");
}

TEST_F(ReviewEntries, SearchFindsTheTextInMessagesOfTheScopesAreas) {
    Put(vocab::SEQ_AREA, {1}, "I like apples");
    Put(vocab::SEQ_AREA, {2}, "pears");
    // Page 5 is a 3 x 5 grid: a key left at row 4 from a larger layout is not on it, and page 6
    // has no header at all.
    ASSERT_TRUE(vocab::CreatePageHeader(5, 3, "", nullptr));
    Put(vocab::PAGE_AREA, {5, 0, 0x12}, "APPLE pie");
    Put(vocab::PAGE_AREA, {5, 0, 0x30}, "apple off the grid");
    Put(vocab::PAGE_AREA, {5, 0, 0x05}, "apple beyond the columns");
    Put(vocab::PAGE_AREA, {6, 0, 0x00}, "apple of no page");
    Put(vocab::DICT_AREA, {'A', 'P'}, "apple");   // not searched
    const auto all = vocab::SearchAll(vocab::REVIEW_SCOPE_ALL, "apple");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, "I like apples");   // area 1 comes first
    EXPECT_EQ(all[1].message, "APPLE pie");
    EXPECT_EQ(all[1].description, " 2,3");         // the page has no name here: its key's place
    ASSERT_EQ(Lines(vocab::REVIEW_PAGES).size(), 1u);
    EXPECT_EQ(Lines(vocab::REVIEW_PAGES)[0][1], "CONTAINS: APPLE pie");
    EXPECT_EQ(vocab::SearchAll(vocab::REVIEW_CORE, "apple").size(), 1u);
    EXPECT_EQ(vocab::SearchAll(vocab::REVIEW_ACTIVITIES, "apple").size(), 0u);
    EXPECT_TRUE(vocab::SearchAll(vocab::REVIEW_SCOPE_ALL, "plum").empty());
}
}  // namespace


// ---------------------------------------------------------------- the dictionary menu

class DictionaryMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        vocab::DbInitMemory(1);
    }
    void TearDown() override {
        MenuFixture::TearDown();
        vocab::DbFreeMemory();
    }
    void TypeText(const std::string& text) {
        for (unsigned char c : text) Type(c);
        Type(13);   // OK
    }
    static std::string Pronunciation(const std::string& word) {
        vocab::DbRecordInfo r;
        if (!vocab::DbInspectRecord(vocab::DICT_AREA, reinterpret_cast<const uint8_t*>(word.data()),
                                    static_cast<int>(word.size()), &r))
            return "<none>";
        return r.message;
    }
    // Fills area 1 until the main block has less than 40 bytes left.
    static void FillMemory() {
        const std::string big(1000, 'm'), small(4, 's');
        for (int i = 0; i < 100000; ++i) {
            const uint8_t key[3] = {static_cast<uint8_t>(i % 140), static_cast<uint8_t>(i / 140 % 140),
                                    static_cast<uint8_t>(i / 19600)};
            const std::string& m = vocab::DB_MAX_MEM - vocab::dbMem.mem_used > 2000 ? big : small;
            if (vocab::DbWriteRecord(vocab::SEQ_AREA, key, 3, {.message = m.data(), .messageLen = static_cast<int>(m.size())}) ==
                vocab::DB_FULL)
                break;
        }
        ASSERT_LT(vocab::DB_MAX_MEM - vocab::dbMem.mem_used, 40);
    }
};

TEST_F(DictionaryMenu, AddAWordStoresTheSpellingInUpperCaseAfterALettersOnlyCheck) {
    StartLogic([] { vocab::DictionaryMenu(); });
    Post(0);   // Add A Word
    TypeText("tol9");   // not letters only: the buzz, the box and the question again
    Post(0);            // the box's OK
    EXPECT_NE(Trace().find("msgbox \"The spelling may only contain letters!\""), std::string::npos);
    TypeText("tolvern  ");
    TypeText("tohlvern");
    EXPECT_EQ(Pronunciation("TOLVERN"), "tohlvern");
    EXPECT_EQ(Pronunciation("tol9"), "<none>");
    // Delete A Word: a word the dictionary does not hold gives the buzz.
    Post(1);
    TypeText("nothere");
    EXPECT_NE(Trace().find("dictionary delete \"NOTHERE\" result -1"), std::string::npos);
    Post(1);
    TypeText("Tolvern");
    EXPECT_EQ(Pronunciation("TOLVERN"), "<none>");
    Post(7);   // Cancel
    EXPECT_TRUE(LogicDone());
}

TEST_F(DictionaryMenu, AFullDictionaryKeepsTheOldPronunciation) {
    const std::string old = "heh";
    ASSERT_EQ(vocab::DbWriteRecord(vocab::DICT_AREA, reinterpret_cast<const uint8_t*>("HELLO"), 5,
                                   {.message = old.data(), .messageLen = 3}),
              vocab::DB_OK);
    FillMemory();
    StartLogic([] { vocab::DictionaryMenu(); });
    Post(0);
    TypeText("hello");
    TypeText(std::string(100, 'x'));
    EXPECT_NE(Trace().find("dictionary add \"HELLO\" result -2"), std::string::npos);
    Post(0);   // the box's OK
    EXPECT_NE(Trace().find("msgbox \"Not enough memory to store this word\""), std::string::npos);
    EXPECT_EQ(Pronunciation("HELLO"), old);
    Post(7);
    EXPECT_TRUE(LogicDone());
}

// Each REVIEW TO item on a dictionary without words tells so in a box and shows, speaks or sends
// nothing; once a word is added the review shows it.
TEST_F(DictionaryMenu, ReviewingAnEmptyDictionarySaysItHoldsNoWords) {
    StartLogic([] { vocab::DictionaryMenu(); });
    const std::string notice = "msgbox \"The speech dictionary holds no words to review.\"";
    for (int item : {3, 4, 5}) {   // to the display, the display and speaker, the output method
        SCOPED_TRACE(item);
        const size_t from = Trace().size();
        Post(item);
        Post(0);   // the box's OK
        const std::string trace = Trace().substr(from);
        EXPECT_NE(trace.find(notice), std::string::npos) << trace;
        EXPECT_EQ(trace.find("review "), std::string::npos) << trace;
    }
    Post(0);   // Add A Word
    TypeText("tolvern");
    TypeText("tohlvern");
    const size_t from = Trace().size();
    Post(3);
    const std::string trace = Trace().substr(from);
    EXPECT_NE(trace.find("review screen kind 4 entries 1\n"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(notice), std::string::npos);
    Post(1);   // the review screen's Cancel
    Post(7);   // Cancel
    EXPECT_TRUE(LogicDone());
}

// ---------------------------------------------------------------- the review vocabulary menu

class ReviewMenu : public DictionaryMenu {};

// REVIEW TO DISPLAY goes through the kinds of scope All (no activities, three sequences, a page
// key) on one screen; More Items with nothing left ends the review, and the next review shows
// the same screen again.
TEST_F(ReviewMenu, EveryReviewStartsAtTheScopesFirstKind) {
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    for (uint8_t icon = 1; icon <= 3; ++icon) {
        const uint8_t key[1] = {icon};
        ASSERT_EQ(vocab::DbWriteRecord(vocab::SEQ_AREA, key, 1, {.message = "core", .messageLen = 4}), vocab::DB_OK);
    }
    ASSERT_TRUE(vocab::CreatePageHeader(4, 0, "Four", nullptr));
    const uint8_t page_key[3] = {4, 0, 0x00};
    ASSERT_EQ(vocab::DbWriteRecord(vocab::PAGE_AREA, page_key, 3, {.message = "page", .messageLen = 4}), vocab::DB_OK);
    StartLogic([] { vocab::ReviewVocabularyMenu(); });
    const auto review_once = [this] {
        const size_t from = Trace().size();
        Post(2);   // REVIEW TO DISPLAY
        const std::string trace = Trace().substr(from);
        EXPECT_NE(trace.find("review screen kind 3 entries 4\n"), std::string::npos) << trace;
        Post(0);   // More Items: nothing more, the review ends
    };
    review_once();
    review_once();
    Post(13);   // Cancel
    EXPECT_TRUE(LogicDone());
}

// The menu's form is the device's: the full menu unless the device is without icon sequences,
// whether the icon-sequence keyboard shows or a page (the toolbox, from which it is opened).
TEST_F(ReviewMenu, TheFormFollowsTheDeviceNotTheKeyboardShown) {
    const struct {
        int32_t no_sequicon, sp_com;
        const char* open;
    } cases[] = {
        {0, 0, "\"REVIEW VOCABULARY MENU\" items 15\n"},
        {0, frame::SPCOM_ICON_SEQUENCE, "\"REVIEW VOCABULARY MENU\" items 15\n"},
        {1, 0, "\"REVIEW VOCABULARY MENU\" items 10\n"},
    };
    const int32_t saved = frame::Globals.NoSequicon;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        frame::GlobalSettingSet(frame::Globals.NoSequicon, c.no_sequicon, 0);
        frame::IntSettingSet(frame::status.SpCom, c.sp_com);
        const size_t from = Trace().size();
        StartLogic([] { vocab::ReviewVocabularyMenu(); });
        EXPECT_NE(Trace().substr(from).find(c.open), std::string::npos) << Trace().substr(from);
        Post(c.no_sequicon ? 8 : 13);   // Cancel
        EXPECT_TRUE(LogicDone());
    }
    frame::GlobalSettingSet(frame::Globals.NoSequicon, saved, 0);
}

// While the index is being rebuilt its search is not offered: a notice names the vocabulary and
// the menu stays.
TEST_F(ReviewMenu, RavuSearchIsRefusedDuringARebuild) {
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    StartLogic([] { vocab::ReviewVocabularyMenu(); });
    ++vocabfiles::RavuRebuilding;
    Post(7);   // Search Ravu Zerav
    --vocabfiles::RavuRebuilding;
    Post(0);   // the box's OK
    const std::string notice = std::string("msgbox \"Not available for ") + vocab::dbFolders.CurrentAreaName + "\"";
    EXPECT_NE(Trace().find(notice), std::string::npos);
    Post(13);   // Cancel
    EXPECT_TRUE(LogicDone());
}
