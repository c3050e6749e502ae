// The vocabulary review's entries and the expanded search over a small vocabulary, the calendar
// of the clock menu, and the clock menu itself setting the program's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_test_util.h"
#include "ui/menu_clock.h"
#include "ui/menu_review.h"
#include "ui/menu_screens.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/page.h"
#include "vocabfiles/ravu.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------- the calendar

TEST(Calendar, LeapYearsAndMonthLengths) {
    // The expected values agree with Python's calendar module (isleap, monthrange).
    const struct {
        int year;
        bool leap;
    } years[] = {{1900, false}, {2000, true}, {2012, true}, {2013, false}, {2100, false}, {2400, true}};
    for (const auto& y : years) {
        SCOPED_TRACE(y.year);
        EXPECT_EQ(ui::IsLeapYear(y.year), y.leap);
        EXPECT_EQ(ui::DaysInMonth(2, y.year), y.leap ? 29 : 28);
    }
    const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(ui::DaysInMonth(m, 2013), days[m - 1]) << m;
    EXPECT_EQ(ui::DaysInMonth(0, 2013), 0);
    EXPECT_EQ(ui::DaysInMonth(13, 2013), 0);
}

TEST(Calendar, DayOfWeekCountsFromSaturdayTheFirstOf2000) {
    // Weekdays (0 Sunday) as Python's datetime gives them ((weekday() + 1) % 7).
    const struct {
        int day, month, year, weekday;
    } cases[] = {
        {1, 1, 2000, 6},  {2, 1, 2000, 0},   {29, 2, 2000, 2},   {1, 3, 2000, 3},
        {31, 12, 2000, 0}, {29, 2, 2012, 3}, {31, 1, 2012, 2},   {1, 1, 2010, 5},
        {31, 12, 2075, 2}, {15, 8, 2026, 6}, {28, 2, 2100, 0},   {1, 3, 2100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::DayOfWeek(c.day, c.month, c.year), c.weekday) << c.day << "." << c.month << "." << c.year;
}

TEST(Calendar, HourTextInBothFormats) {
    const struct {
        int hour, twelve;
        const char* text;
    } cases[] = {{0, 1, "12 AM"}, {1, 1, "1 AM"},  {11, 1, "11 AM"}, {12, 1, "12 PM"}, {13, 1, "1 PM"},
                 {23, 1, "11 PM"}, {0, 0, "0"},    {12, 0, "12"},    {23, 0, "23"}};
    for (const auto& c : cases) EXPECT_EQ(ui::ClockHourText(c.hour, c.twelve), c.text) << c.hour << " " << c.twelve;
}

// ---------------------------------------------------------------- review entries and search

class ReviewEntries : public testing::Test {
protected:
    void SetUp() override {
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        vocab::DbInitMemory(1);
    }
    void TearDown() override { vocab::DbFreeMemory(); }
    static void Put(int area, const Bytes& key, const std::string& message, int recorded = 0) {
        ASSERT_EQ(vocab::DbWriteRecord(area, key.data(), static_cast<int>(key.size()),
                                       {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                        .recorded = recorded}),
                  vocab::DB_OK);
    }
    static std::vector<std::vector<std::string>> Lines(int scope) {
        std::vector<std::vector<std::string>> lines;
        for (const ui::ReviewEntry& e : ui::ReviewAllEntries(scope)) lines.push_back(e.lines);
        return lines;
    }
};

TEST_F(ReviewEntries, EachKindGivesItsSecondLine) {
    Put(vocab::SEQ_AREA, {1, 2}, "hello there");
    Put(vocab::SEQ_AREA, {3}, "recorded", 1);
    Put(vocab::SEQ_AREA, {200, 1}, "not a sequence");   // a record of another kind in area 1
    Put(vocab::DICT_AREA, {'T', 'O', 'L'}, "tohl");
    const auto core = Lines(ui::REVIEW_CORE);
    ASSERT_EQ(core.size(), 2u);
    EXPECT_EQ(core[0][1], "CONTAINS: hello there");
    EXPECT_EQ(core[1][1], "CONTAINS: [DIGITIZED] recorded");
    const auto dict = ui::ReviewAllEntries(ui::REVIEW_DICTIONARY);
    ASSERT_EQ(dict.size(), 1u);
    EXPECT_EQ(dict[0].lines, (std::vector<std::string>{"TOL", "WORD: tohl"}));
    EXPECT_EQ(dict[0].spoken, "TOL is pronounced tohl");
    // Scope All goes through activities, core and pages: the dictionary is not part of it.
    EXPECT_EQ(Lines(ui::REVIEW_SCOPE_ALL).size(), 2u);
}

TEST_F(ReviewEntries, DynamicActivityLinksNameTheirActivity) {
    const int a = 70;   // bytes 7 and 2 of its number, stored plus one
    ASSERT_EQ(vocab::WriteActivityHeader(a, 1, 0, 1, "", "Snack time", "", vocab::NO_COLOR), vocab::DB_OK);
    Put(vocab::SPELL_AREA, {'0', 4, 5}, std::string{static_cast<char>((a & 63) + 1), static_cast<char>((a >> 6) + 1)});
    Put(vocab::SPELL_AREA, {'A'}, "xx");   // a counter, no link
    const auto lines = Lines(ui::REVIEW_DYNAMIC);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0][1], "ACTIVITY: Snack time");
}

TEST_F(ReviewEntries, TextsAreCutAt48Characters) {
    const std::string long_message(300, 'w');
    Put(vocab::SEQ_AREA, {7}, long_message);
    Put(vocab::DICT_AREA, Bytes(32, 'Q'), std::string(250, 'p'));
    for (int kind : {ui::REVIEW_CORE, ui::REVIEW_DICTIONARY})
        for (const auto& entry : Lines(kind))
            for (const std::string& line : entry) {
                EXPECT_LE(line.size(), 48u) << line;
                if (line.size() == 48) {
                    EXPECT_EQ(line.substr(45), "...") << line;
                }
            }
    EXPECT_EQ(ui::ReviewCut(std::string(48, 'x')), std::string(48, 'x'));
    EXPECT_EQ(ui::ReviewCut(std::string(49, 'x')), std::string(45, 'x') + "...");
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
    const auto all = ui::SearchAll(ui::REVIEW_SCOPE_ALL, "apple");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, "I like apples");   // area 1 comes first
    EXPECT_EQ(all[1].message, "APPLE pie");
    EXPECT_EQ(all[1].description, " 2,3");         // the page has no name here: its key's place
    ASSERT_EQ(Lines(ui::REVIEW_PAGES).size(), 1u);
    EXPECT_EQ(Lines(ui::REVIEW_PAGES)[0][1], "CONTAINS: APPLE pie");
    EXPECT_EQ(ui::SearchAll(ui::REVIEW_CORE, "apple").size(), 1u);
    EXPECT_EQ(ui::SearchAll(ui::REVIEW_ACTIVITIES, "apple").size(), 0u);
    EXPECT_TRUE(ui::SearchAll(ui::REVIEW_SCOPE_ALL, "plum").empty());
}

// ---------------------------------------------------------------- the clock menu

class ClockMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::IntSettingSet(frame::status.TimeFormat, 1);
        frame::IntSettingSet(frame::status.DateFormat, 0);
    }
    void TearDown() override {
        MenuFixture::TearDown();
        plat::set_local_time(saved_);
    }
    static void SetClock(int year, int month, int day, int hour) {
        plat::LocalTime t{};
        t.year = year, t.month = month, t.day = day, t.hour = hour;
        plat::set_local_time(t);
    }
    // Taps a key place; a two-cell item's up arrow is two columns right of its place.
    void TapKey(int row, int column) { Tap(menu_test::KeyCentreX(column), menu_test::KeyCentreY(row)); }
    plat::LocalTime saved_ = plat::local_time();
};

TEST_F(ClockMenu, MonthChangeFitsTheDayAndOkSetsTheClock) {
    SetClock(2012, 1, 31, 10);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(1, 2);   // Month up: February, the day becomes 29
    TapKey(4, 8);   // OK
    ASSERT_TRUE(LogicDone());
    const plat::LocalTime t = plat::local_time();
    EXPECT_EQ(t.year, 2012);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 10);
    EXPECT_NE(Trace().find("clock set 2012-02-29 10:"), std::string::npos);
}

TEST_F(ClockMenu, StepsWrapBothWays) {
    const struct {
        int year, month, day;
        int row, column;   // the key tapped
        int want_month, want_day;
    } cases[] = {
        {2013, 1, 15, 1, 0, 12, 15},   // Month down from January: December
        {2013, 12, 15, 1, 2, 1, 15},   // Month up from December: January
        {2013, 2, 28, 2, 2, 2, 1},     // Date up from 28 February of a common year: 1
        {2013, 3, 1, 2, 0, 3, 31},     // Date down from 1: the month's last day
        {2012, 3, 31, 1, 0, 2, 29},    // Month down to February of a leap year: the 29th
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        SetClock(c.year, c.month, c.day, 9);
        StartLogic([] { ui::ClockMenu(); });
        TapKey(c.row, c.column);
        TapKey(4, 8);
        ASSERT_TRUE(LogicDone());
        const plat::LocalTime t = plat::local_time();
        EXPECT_EQ(t.month, c.want_month);
        EXPECT_EQ(t.day, c.want_day);
    }
}

TEST_F(ClockMenu, CancelKeepsTheClockAndTheFormats) {
    SetClock(2013, 5, 5, 8);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(1, 2);   // Month up
    TapKey(3, 5);   // Time Format: 24 hour
    TapKey(3, 2);   // Date Format: DD/MM/YY
    TapKey(4, 7);   // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(plat::local_time().month, 5);
    EXPECT_EQ(frame::status.TimeFormat, 1);
    EXPECT_EQ(frame::status.DateFormat, 0);
    EXPECT_EQ(Trace().find("clock set"), std::string::npos);
    // The same with OK stores both formats.
    StartLogic([] { ui::ClockMenu(); });
    TapKey(3, 5);
    TapKey(3, 2);
    TapKey(4, 8);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(frame::status.TimeFormat, 0);
    EXPECT_EQ(frame::status.DateFormat, 1);
}

TEST_F(ClockMenu, AClockOutsideTheYearsOpensAndComesBackIntoThem) {
    int reports = 0;
    static int* counter = nullptr;
    counter = &reports;
    const frame::ReportHandler old = frame::SetReportHandler([](const char*, const char*, const char*) {
        ++*counter;
        return frame::REPORT_NOT_ASKED;
    });
    SetClock(2005, 6, 15, 12);
    StartLogic([] { ui::ClockMenu(); });
    TapKey(0, 2);   // Year up: 2010, the first year the menu sets
    TapKey(4, 8);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(plat::local_time().year, 2010);
    EXPECT_EQ(reports, 0);
    frame::SetReportHandler(old);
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
    StartLogic([] { ui::DictionaryMenu(); });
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
    StartLogic([] { ui::DictionaryMenu(); });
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
    StartLogic([] { ui::DictionaryMenu(); });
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
    StartLogic([] { ui::ReviewVocabularyMenu(); });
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
        StartLogic([] { ui::ReviewVocabularyMenu(); });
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
    StartLogic([] { ui::ReviewVocabularyMenu(); });
    ++vocabfiles::RavuRebuilding;
    Post(7);   // Search Ravu Zerav
    --vocabfiles::RavuRebuilding;
    Post(0);   // the box's OK
    const std::string notice = std::string("msgbox \"Not available for ") + vocab::dbFolders.CurrentAreaName + "\"";
    EXPECT_NE(Trace().find(notice), std::string::npos);
    Post(13);   // Cancel
    EXPECT_TRUE(LogicDone());
}
