// The page list and page commands (vocab/page_cmds.cpp, page_copy.cpp, pageedit.cpp): the list's
// order, filter and screens, key swaps with their recordings, the see-through bits, replacing
// an incoming page, copying a page whole, and the page key editor's working copy; then the
// menus themselves run on a logic thread.
#include <fstream>
#include <string>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "language/getnext.h"
#include "speech/Digspch.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocab/page_copy.h"
#include "vocab/pageedit.h"
#include "vocab_test_util.h"

#include "ui/menu_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// The page number is split into its low six bits and the rest, so page 101 at location 0 gives
// {37, 1, 0}.
Key L(int p, int l) { return {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l)}; }
// The page bytes move up by one behind 0x40. The first byte of a location key is at most 63, so a
// header key can never equal one.
Key H(int p) { return {0x40, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)}; }

// The path is built from the same three bytes as the record's key. It therefore depends on page
// and location, and a key that moves needs its file moved too.
std::string Recording(int p, int l) {
    const Key k = L(p, l);
    return device::RspFilePath(k.data(), 3, 'P');
}

// The recorded argument sets just the flag in the record; a test that needs the sound file writes
// it separately. A failed ASSERT here leaves this helper but does not stop the calling test.
void PutKey(int p, int l, const std::string& message, int recorded = 0, const char* label = "") {
    ASSERT_EQ(WritePageKey(p, l, {.message = message.data(), .messageLen = static_cast<int>(message.size()), .label = label,
                                   .recorded = recorded}),
              DB_OK);
}

// Fills area 6 with filler records, from large to small, until not even a small one fits.
void FillPageArea() {
    // The count runs on through all sizes, so no filler overwrites an earlier one. The break skips
    // the increment, so a key refused at one size is tried again at the next smaller size.
    int n = 0;
    for (int size : {8000, 1000, 100, 10, 1})
        for (;; ++n) {
            // The first byte 0x90 keeps the fillers apart from page keys, which start at 0x40 or
            // below. Number 0 gives {0x90, 0, 0}, and number 201 gives {0x90, 1, 1}.
            const Key k = {0x90, static_cast<uint8_t>(n / 200), static_cast<uint8_t>(n % 200)};
            if (Put(PAGE_AREA, k, std::string(static_cast<size_t>(size), 'f')) == DB_FULL) break;
        }
}

// Gives page tests an empty name table, SQP mode off and a folder for recordings. The name table
// and the mode are globals, so they are reset both before and after a test to keep one test's
// pages out of the next.
struct PageCmds : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        ui::testMode.bSqpMode = 0;
        pageState.page_locations = 1;
        plat::create_directory("\\Storage Card\\RSP");
        plat::create_directory("\\Storage Card\\RSP\\1");
    }
    void TearDown() override {
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        ui::testMode.bSqpMode = 0;
        DbFixture::TearDown();
    }
    bool Traced(const std::string& text) const { return TraceText().find(text) != std::string::npos; }
    // The file is opened afresh on every call, so the text includes what was traced since the last
    // call.
    std::string TraceText() const {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Turns page numbers into names so that a failed comparison shows a readable list. Call it
    // before the name table changes, since the names are looked up at the time of the call.
    static std::vector<std::string> Names(const uint16_t* pages, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.emplace_back(pageState.PageNames[pages[i]]);
        return out;
    }
};

TEST_F(PageCmds, TheListIsSortedWithoutCaseAndFiltersByStartLetters) {
    // "food" gets page 10 and "Food" page 17, equal but for case, so their order in the result
    // shows whether ties keep page order. The octal \311 is the byte C9, a capital E with an acute
    // accent.
    const char* names[] = {"food", "Info", "FOOTBALL", "apple", "Zebra", "ZZ!hidden", "\311clair", "Food"};
    for (int i = 0; i < 8; ++i) snprintf(pageState.PageNames[10 + i], PAGE_NAME_SIZE, "%s", names[i]);
    snprintf(pageState.PageNames[2], PAGE_NAME_SIZE, "Low");
    uint16_t pages[PAGE_LIST_MAX];
    int n = BuildPageList(0, nullptr, pages, PAGE_LIST_MAX);
    // Equal names keep page order; "ZZ!" pages and pages below 4 are left out.
    EXPECT_EQ(Names(pages, n), (std::vector<std::string>{"apple", "\xC9" "clair", "food", "Food", "FOOTBALL", "Info", "Zebra"}))
        << "an accented letter sorts with its letter";
    // The seven pages of the first list and "Low" on page 2 make eight.
    EXPECT_EQ(BuildPageList(1, nullptr, pages, PAGE_LIST_MAX), 8) << "with the low pages";
    ui::testMode.bSqpMode = 1;
    // Here the eighth page is "ZZ!hidden"; "Low" is out again because the first argument is back
    // to 0.
    EXPECT_EQ(BuildPageList(0, nullptr, pages, PAGE_LIST_MAX), 8) << "SQP mode lists ZZ! pages";
    ui::testMode.bSqpMode = 0;
    n = BuildPageList(0, "fo", pages, PAGE_LIST_MAX);
    EXPECT_EQ(Names(pages, n), (std::vector<std::string>{"food", "Food", "FOOTBALL"}));
    EXPECT_EQ(BuildPageList(0, "\xE9", pages, PAGE_LIST_MAX), 1) << "an accented letter matches its capital";
    // The letters do match "ZZ!hidden", but outside SQP mode that page stays hidden even when it
    // is asked for by name.
    EXPECT_EQ(BuildPageList(0, "zz!", pages, PAGE_LIST_MAX), 0);
    EXPECT_EQ(BuildPageList(0, "", pages, PAGE_LIST_MAX), 7) << "no letters take all";
}

TEST_F(PageCmds, MoreAndPreviousStepByScreensAndNeverShowAnEmptyOne) {
    // A screen holds 36 pages, and first is the list index of its first cell. Next goes back to 0
    // when first + 36 reaches the count. Previous from 0 goes to the last screen that has a page:
    // 73 pages give 72, but 72 pages give 36, because a screen starting at 72 would be empty.
    struct Case {
        int count, first, next, previous;
    } cases[] = {
        {36, 0, 0, 0},     // one screen: the keys do nothing
        {37, 0, 36, 36},   // one page on the second screen
        {37, 36, 0, 0},
        {72, 0, 36, 36},   // exactly two screens: Previous from the first shows the second
        {72, 36, 0, 0},
        {73, 0, 36, 72},
        {73, 72, 0, 36},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageListNextScreen(c.count, c.first), c.next) << c.count << " " << c.first;
        EXPECT_EQ(PageListPreviousScreen(c.count, c.first), c.previous) << c.count << " " << c.first;
    }
    // Four fixed items come before the page cells, and 37 - 36 leaves one cell, so 4 + 1 = 5.
    EXPECT_EQ(PageListItemCount(37, 36), 5);
    // 64 pages remain from index 36, but the screen is capped at 36 cells, so 4 + 36 = 40.
    EXPECT_EQ(PageListItemCount(100, 36), 40);
}

TEST_F(PageCmds, SwappingKeysExchangesRecordsRecordingsAndSeeThroughBits) {
    ASSERT_TRUE(CreatePageHeader(20, 1, "Swap", nullptr));
    ASSERT_TRUE(LoadPageHeader(20));
    PutKey(20, 0x00, "first", 1, "one");
    PutKey(20, 0x12, "second");
    // Just one of the two keys has a recording, so the swap has to move a file one way with
    // nothing coming back.
    Write(Recording(20, 0x00), "RIFF-first");
    // A leftover temporary file must neither block the swap nor end up as the recording of either
    // key.
    Write("\\Storage Card\\RSP\\1\\TEMPFILE", "stale");
    ASSERT_EQ(SetPageSeeThrough(20, 0x00, 1), DB_OK);

    ASSERT_TRUE(SwapPageKeys(20, 0x00, 0x12));
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x12)), "first");
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x00)), "second");
    EXPECT_EQ(Read(Recording(20, 0x12)), "RIFF-first");
    EXPECT_FALSE(Exists(Recording(20, 0x00)));
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\1\\TEMPFILE")) << "the stale temporary file is gone";
    EXPECT_EQ(PageLocSeeThrough(20, 0x12), 1);
    EXPECT_EQ(PageLocSeeThrough(20, 0x00), 0);

    // A key swapped with an empty place moves there.
    ASSERT_TRUE(SwapPageKeys(20, 0x12, 0x33));
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x33)), "first");
    // The place left behind must have no record at all, not an empty one.
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x12)), "<absent>");
    EXPECT_TRUE(Exists(Recording(20, 0x33)));
}

TEST_F(PageCmds, AFullAreaLeavesASwapUndone) {
    ASSERT_TRUE(CreatePageHeader(20, 1, "Swap", nullptr));
    ASSERT_TRUE(LoadPageHeader(20));
    PutKey(20, 0x01, std::string(3000, 'a'), 1);
    PutKey(20, 0x02, "b");
    Write(Recording(20, 0x01), "RIFF-a");
    // From here not even a one-byte filler fits, so the swap cannot succeed and has to leave both
    // records and the recording as they were.
    FillPageArea();
    EXPECT_FALSE(SwapPageKeys(20, 0x01, 0x02));
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x01)), std::string(3000, 'a'));
    EXPECT_EQ(Get(PAGE_AREA, L(20, 0x02)), "b");
    EXPECT_EQ(Read(Recording(20, 0x01)), "RIFF-a");
    EXPECT_FALSE(Exists(Recording(20, 0x02)));
}

TEST_F(PageCmds, HideAllThenShowAllLeavesEveryBitClear) {
    ASSERT_TRUE(CreatePageHeader(30, 2, "Small", nullptr));   // 2 x 4
    ASSERT_TRUE(LoadPageHeader(30));
    SetAllSeeThrough(30, 1);
    uint16_t words[PAGE_MAP_WORDS];
    PageMapWords(30, words);
    // One word holds one row and one bit a column. Four columns give 0x000F in the first two
    // words, and the third stays 0 because the layout has no such row.
    EXPECT_EQ(words[0], 0x000F);
    EXPECT_EQ(words[1], 0x000F);
    EXPECT_EQ(words[2], 0);
    SetAllSeeThrough(30, 0);
    PageMapWords(30, words);
    // Every word of the map is checked, including those beyond the two rows of this layout.
    for (uint16_t w : words) EXPECT_EQ(w, 0);
}

// ConfirmPageReplace gives 0 when no page has the name, -2 when the user refuses, and the number
// of the deleted page when the old one is replaced. The name is matched without regard to case.
TEST_F(PageCmds, ReplacingAnIncomingPageDeletesTheOldOneOnlyWhenAllowed) {
    ASSERT_TRUE(CreatePageHeader(40, 1, "Food", nullptr));
    PutKey(40, 0x00, "apple");
    EXPECT_EQ(ConfirmPageReplace("Drinks", 0), 0);
    // No box can be shown off the logic thread: it answers No.
    EXPECT_EQ(ConfirmPageReplace("FOOD", 0), -2);
    EXPECT_EQ(Get(PAGE_AREA, L(40, 0x00)), "apple");
    EXPECT_EQ(ConfirmPageReplace("food", 1), 40);
    // A clear bit of value 2 in Find's result means that the record is not there.
    EXPECT_EQ(Find(PAGE_AREA, H(40)) & 2, 0);
    EXPECT_EQ(Get(PAGE_AREA, L(40, 0x00)), "<absent>");
    EXPECT_STREQ(pageState.PageNames[40], "");
}

TEST_F(PageCmds, CopyingAPageTakesEveryPartAndItsOwnRecordings) {
    ASSERT_TRUE(CreatePageHeader(50, 7, "Source", nullptr));
    PutKey(50, 0x00, "hello", 1, "hi");
    PutKey(50, 0x59, "last");
    Write(Recording(50, 0x00), "RIFF-hello");
    // The prompt row and the pattern below have four-byte keys that start with the same two page
    // bytes. A copy that went through the key locations alone would miss them.
    const Key prompt = {50, 0, 0xF0, 0x00};
    ASSERT_EQ(Put(PAGE_AREA, prompt, "row one"), DB_OK);
    ASSERT_EQ(SetPageSeeThrough(50, 0x59, 1), DB_OK);
    const Key pattern = {50, 0, 0xC5, 7};
    ASSERT_EQ(Put(PAGE_AREA, pattern, "pattern"), DB_OK);

    ASSERT_TRUE(CopyPageInto(50, 60, "Copy"));
    int locations = 0;
    char name[PAGE_NAME_SIZE];
    ASSERT_EQ(GetPageInfo(60, &locations, name), 1);
    EXPECT_EQ(locations, 7);
    EXPECT_STREQ(name, "Copy");
    EXPECT_STREQ(pageState.PageNames[60], "Copy");
    EXPECT_EQ(Get(PAGE_AREA, L(60, 0x00)), "hello");
    EXPECT_EQ(Get(PAGE_AREA, L(60, 0x59)), "last");
    EXPECT_EQ(Get(PAGE_AREA, {60, 0, 0xF0, 0x00}), "row one");
    EXPECT_EQ(Get(PAGE_AREA, {60, 0, 0xC5, 7}), "pattern");
    EXPECT_EQ(PageLocSeeThrough(60, 0x59), 1);
    int recorded = 0;
    char label[DB_MAX_LABEL + 1] = {};
    // ReadPageKey fills in the fields whose pointers are given, so the message can be left out
    // here.
    ASSERT_GE(ReadPageKey(60, 0x00, {.label = label, .recorded = &recorded}), 0);
    EXPECT_EQ(recorded, 1);
    EXPECT_STREQ(label, "hi");
    // Each page has its own file.
    EXPECT_EQ(Read(Recording(60, 0x00)), "RIFF-hello");
    // Deleting the copy's file proves that the two pages do not share one recording.
    plat::delete_file(Recording(60, 0x00));
    EXPECT_TRUE(Exists(Recording(50, 0x00)));
}

TEST_F(PageCmds, ACopyStoppedByAFullAreaLeavesNoHalfPage) {
    ASSERT_TRUE(CreatePageHeader(50, 1, "Source", nullptr));
    // Eight messages of 1500 bytes need 12000, while the filler deleted below frees at most 8000.
    // The copy must therefore run out of room partway, after at most five of them.
    for (int l = 0; l < 8; ++l) PutKey(50, l, std::string(1500, static_cast<char>('a' + l)));
    FillPageArea();
    // Room for the header and a few keys only.
    Del(PAGE_AREA, {0x90, 0, 0});
    EXPECT_FALSE(CopyPageInto(50, 61, "Copy"));
    // The name table has to be undone along with the records, or the list would offer a page that
    // does not exist.
    EXPECT_STREQ(pageState.PageNames[61], "");
    EXPECT_EQ(Find(PAGE_AREA, H(61)) & 2, 0);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(Find(PAGE_AREA, L(61, l)) & 2, 0) << l;
    EXPECT_TRUE(Traced("copy 50 to 61 stopped: full"));
}

// ---------------------------------------------------------------- the key editor's working copy

struct KeyEditor : PageCmds {
    // The working copy is one global, so it is reset as a whole before each test. The page is set
    // once here because Edit changes the location alone.
    void SetUp() override {
        PageCmds::SetUp();
        ASSERT_TRUE(CreatePageHeader(70, 1, "Edit", nullptr));
        ASSERT_TRUE(LoadPageHeader(70));
        EditedKey = EditedKeyT{};
        EditedKey.page = 70;
    }
    // LoadEditedKey takes no arguments and finds the key through EditedKey, so the location has to
    // be set first.
    static void Edit(int l) {
        EditedKey.location = l;
        LoadEditedKey();
    }
    // Text and length must agree. The length comes from m, not from what was copied, so m has to
    // fit the buffer together with its ending zero.
    static void SetMessage(const std::string& m) {
        snprintf(EditedKey.message, sizeof EditedKey.message, "%s", m.c_str());
        EditedKey.length = static_cast<int>(m.size());
    }
    // Counts over the whole trace of the test, not since the last call, so a check for 0 has to
    // come before the first real save.
    int Writes() const {
        const std::string t = TraceText();
        int n = 0;
        for (size_t at = t.find("written"); at != std::string::npos; at = t.find("written", at + 1)) ++n;
        return n;
    }
};

TEST_F(KeyEditor, AnUnchangedKeyWritesNothingAndAChangedOneIsStored) {
    PutKey(70, 0x11, "stay", 0, "lbl");
    Edit(0x11);
    EXPECT_STREQ(EditedKey.message, "stay");
    EXPECT_STREQ(EditedKey.label, "lbl");
    // With -1 the key is saved at its own location; another value names a target location. The
    // result is 1 even when nothing had to be written, and 0 when the record could not be stored.
    EXPECT_EQ(SaveEditedKey(-1), 1);
    EXPECT_EQ(Writes(), 0);
    Edit(0x12);   // an empty place stays without a record
    EXPECT_EQ(SaveEditedKey(-1), 1);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(Get(PAGE_AREA, L(70, 0x12)), "<absent>");
    SetMessage("new");
    EXPECT_EQ(SaveEditedKey(-1), 1);
    EXPECT_EQ(Get(PAGE_AREA, L(70, 0x12)), "new");
    // Emptied again: the record goes.
    SetMessage("");
    EXPECT_EQ(SaveEditedKey(-1), 1);
    EXPECT_EQ(Get(PAGE_AREA, L(70, 0x12)), "<absent>");
}

// The first call empties the message, label and recording type and returns 1. The second brings
// all three back from what was put aside and returns 0.
TEST_F(KeyEditor, ClearTwiceRestoresTheKey) {
    PutKey(70, 0x11, "keep", 1, "lbl");
    Edit(0x11);
    EXPECT_EQ(ToggleClearEditedKey(), 1);
    EXPECT_EQ(EditedKey.length, 0);
    EXPECT_STREQ(EditedKey.label, "");
    EXPECT_EQ(EditedKey.recordedType, 0);
    EXPECT_EQ(ToggleClearEditedKey(), 0);
    EXPECT_STREQ(EditedKey.message, "keep");
    EXPECT_STREQ(EditedKey.label, "lbl");
    EXPECT_EQ(EditedKey.recordedType, 1);
    // The toggle must not change which key is being edited, or the next save would go to the wrong
    // place.
    EXPECT_EQ(EditedKey.location, 0x11);
}

// The order matters when the write fails. If the file were deleted first, a full area would leave
// the old record flagged as recorded with no sound to play.
TEST_F(KeyEditor, RecordingsMoveOnlyAfterTheRecordIsWritten) {
    const Key own = L(70, 0x20);
    PutKey(70, 0x20, "old", 1);
    Write(Recording(70, 0x20), "RIFF-old");
    Edit(0x20);
    EXPECT_EQ(EditedKey.recordedType, 1);
    // Computer speech for a key that had a file: the file goes with the save, not before.
    EditedKey.recordedType = 0;
    EXPECT_TRUE(Exists(Recording(70, 0x20)));
    FillPageArea();
    // 4000 bytes cannot fit now that the fillers have taken the area, which forces the save to
    // fail.
    SetMessage(std::string(4000, 'n'));
    EXPECT_EQ(SaveEditedKey(-1), 0) << "a full area";
    EXPECT_EQ(Get(PAGE_AREA, own), "old");
    EXPECT_TRUE(Exists(Recording(70, 0x20))) << "the file stays with the old record";
    int recorded = 0;
    ReadPageKey(70, 0x20, {.recorded = &recorded});
    EXPECT_EQ(recorded, 1);
    // The area is still full, but with the old text back the record need not grow. What differs
    // now is the recording flag, so this save goes through and the file may go.
    SetMessage("old");
    EXPECT_EQ(SaveEditedKey(-1), 1);
    EXPECT_FALSE(Exists(Recording(70, 0x20)));
    ReadPageKey(70, 0x20, {.recorded = &recorded});
    EXPECT_EQ(recorded, 0);
}

TEST_F(KeyEditor, CopyingAnAssignmentTakesTheRecordingOrDropsTheTargetsFile) {
    PutKey(70, 0x00, "rec", 1);
    Write(Recording(70, 0x00), "RIFF-rec");
    PutKey(70, 0x01, "plain");
    Write(Recording(70, 0x02), "RIFF-other");
    PutKey(70, 0x02, "other", 1);
    Edit(0x00);
    // The working copy of location 0x00 is stored at 0x03, and the sound file is copied to the
    // name that belongs to 0x03.
    EXPECT_EQ(SaveEditedKey(0x03), 1);
    EXPECT_EQ(Get(PAGE_AREA, L(70, 0x03)), "rec");
    EXPECT_EQ(Read(Recording(70, 0x03)), "RIFF-rec");
    Edit(0x01);
    // Location 0x02 had a recording of its own. The assignment copied over it has none, so the old
    // file must go or it would stay behind under a key that now uses plain text.
    EXPECT_EQ(SaveEditedKey(0x02), 1);
    EXPECT_EQ(Get(PAGE_AREA, L(70, 0x02)), "plain");
    EXPECT_FALSE(Exists(Recording(70, 0x02)));
}

// ---------------------------------------------------------------- the menus

class PageMenus : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::BufInit();
        // The language is fixed because a test below looks for an English message in the trace.
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        DbInitMemory(1);
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        ui::testMode.bSqpMode = 0;
        language::msgParser.bQwertyShown = 1;
        frame::TextEntryActive = 0;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        language::msgParser.bQwertyShown = 0;
        frame::TextEntryActive = 0;
    }
    // Makes pages 100 to 100 + n - 1. The zero-padded names sort in number order as long as n is
    // at most 1000, so list index i is page 100 + i.
    static void Pages(int n) {
        for (int i = 0; i < n; ++i) {
            char name[PAGE_NAME_SIZE];
            snprintf(name, sizeof name, "P%03d", i);
            ASSERT_TRUE(CreatePageHeader(100 + i, 1, name, nullptr));
        }
    }
    // Written on the logic thread, so tests read it after LogicDone. It starts at -1 because 0 is
    // a real answer, meaning that no page was chosen.
    int chosen_ = -1;
};

// Item codes of the page list: Previous 0, More 1, Cancel 2, Spell 3, page cells from 4.
TEST_F(PageMenus, ThePageListPagesByScreens) {
    Pages(37);
    StartLogic([this] { chosen_ = ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0); });
    EXPECT_EQ(ui::MenuItemCount(), 40);
    Post(1);   // More: one page cell
    EXPECT_EQ(ui::MenuItemCount(), 5);
    Post(0);   // Previous: the first 36 again
    EXPECT_EQ(ui::MenuItemCount(), 40);
    // The third cell of the first screen has list index 2, which is page 102. Item 2 without the
    // offset of 4 would be Cancel.
    Post(4 + 2);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen_, 102);
}

TEST_F(PageMenus, PreviousFromTheFirstOfSeventyTwoPagesShowsTheSecondScreen) {
    Pages(72);
    StartLogic([this] { chosen_ = ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0); });
    Post(0);
    EXPECT_EQ(ui::MenuItemCount(), 40);
    // The last cell of the second screen has index 36 + 35 = 71, which is page 171.
    Post(4 + 35);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen_, 171);
}

TEST_F(PageMenus, TypedLettersNarrowTheList) {
    ASSERT_TRUE(CreatePageHeader(10, 1, "Info", nullptr));
    ASSERT_TRUE(CreatePageHeader(11, 1, "FOOTBALL", nullptr));
    ASSERT_TRUE(CreatePageHeader(12, 1, "Food", nullptr));
    StartLogic([this] { chosen_ = ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0); });
    // Three pages and the four fixed items.
    EXPECT_EQ(ui::MenuItemCount(), 7);
    Post(3);
    Type('f');
    Type('o');
    Post(74);   // OK of the keyboard
    EXPECT_EQ(ui::MenuItemCount(), 6);
    // The second cell of the narrowed list. FOOTBALL comes after Food although its page number is
    // lower, because D sorts before T in the fourth letter.
    Post(4 + 1);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen_, 11) << "Food, then FOOTBALL";
}

TEST_F(PageMenus, NoPagesGiveTheMessageAndNothingChosen) {
    // The answer is set before the logic starts because, with no pages, the message box comes up
    // at once without waiting for a posted item.
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    StartLogic([this] { chosen_ = ChoosePage(ui::PROMPT_CHOOSE_PAGE_TO_GO_TO, 0); });
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(chosen_, 0);
    EXPECT_NE(Trace().find("No pages available!"), std::string::npos);
}

TEST_F(PageMenus, DeletingTheCurrentPageReturnsToTheToolbox) {
    ASSERT_TRUE(CreatePageHeader(TOOLBOX_PAGE, 1, "Toolbox", nullptr));
    Pages(2);
    // Gives the page a key record, so the test can tell a full deletion from one that removes just
    // the header and the name.
    ASSERT_EQ(WritePageKey(101, 0, {.message = "x", .messageLen = 1}), DB_OK);
    frame::IntSettingSet(frame::status.SpCom, 0);
    // The page about to be deleted is made the current one, which is the case where the command
    // has to move the user elsewhere.
    frame::IntSettingSet(frame::status.CrntPage, 101);
    StartLogic([] { DeletePageCmd(); });
    plat::msgbox_script_answer(ui::MB_ANSWER_YES);
    // The box that asks for confirmation comes after this choice, so its Yes has to be scripted
    // before the item is posted.
    Post(4 + 1);   // P001, page 101
    ASSERT_TRUE(LogicDone());
    EXPECT_STREQ(pageState.PageNames[101], "");
    EXPECT_EQ(Get(PAGE_AREA, L(101, 0)), "<absent>");
    EXPECT_EQ(int32_t(frame::status.CrntPage), TOOLBOX_PAGE);
    // The neighbouring page must keep its name.
    EXPECT_STREQ(pageState.PageNames[100], "P000");
}

}  // namespace
