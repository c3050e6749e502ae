// Copying pages between user areas (vocab/page_transfer.cpp): the marked list, export into the
// import area and import into another area under free numbers, with the recordings, the
// replace choices, and a page that does not fit removed again; the pages the ravu zerav leaves
// out, marked in the same list.
#include <fstream>
#include <string>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "speech/Digspch.h"
#include "vocab/page.h"
#include "vocab/page_transfer.h"
#include "vocabfiles/ravu.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

Key TransferKey(int p, int l) { return {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l)}; }

struct PageTransfer : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        for (const char* f : {"\\Storage Card\\RSP", "\\Storage Card\\RSP\\1", "\\Storage Card\\RSP\\2"}) plat::create_directory(f);
    }
    void TearDown() override {
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        DbFixture::TearDown();
    }
    static void MakePage(int p, const char* name, const std::string& message, int recorded = 0) {
        ASSERT_TRUE(CreatePageHeader(p, 1, name, nullptr));
        ASSERT_EQ(WritePageKey(p, 0x10, {.message = message.data(), .messageLen = static_cast<int>(message.size()), .recorded = recorded}), DB_OK);
    }
    static std::string Wav(int p, int l, int area) {
        const Key k = TransferKey(p, l);
        return device::RspFilePath(k.data(), 3, 'P', area);
    }
    // Exports the marked pages of area 1, then makes area 2 current with the pages given.
    void ExportThenSwitch(const std::function<void()>& target_pages) {
        AltDbCreate(DbAreaSize(PAGE_AREA));
        ASSERT_GT(dbMem.altDbBufSize, 0);
        ASSERT_TRUE(ExportMarkedPages());
        DbClearArea(PAGE_AREA);
        memset(pageState.PageNames, 0, sizeof pageState.PageNames);
        frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
        target_pages();
    }
    std::string TraceText() const {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(PageTransfer, TheMarkedListHoldsNamedPagesInNumberOrder) {
    snprintf(pageState.PageNames[3], PAGE_NAME_SIZE, "Toolbox");
    snprintf(pageState.PageNames[9], PAGE_NAME_SIZE, "b");
    snprintf(pageState.PageNames[5], PAGE_NAME_SIZE, "a");
    snprintf(pageState.PageNames[7], PAGE_NAME_SIZE, "ZZ!x");
    BuildMarkedPageList();
    ASSERT_EQ(MarkedPages.count, 2);
    EXPECT_EQ(MarkedPages.entries[0], 5);
    EXPECT_EQ(MarkedPages.entries[1], 9);
    MarkAllPages(1);
    EXPECT_EQ(MarkedPages.entries[1], 9 | MARK_BIT_14);
    MarkedPages.entries[0] |= 0x8000;
    MarkAllPages(0);
    EXPECT_EQ(MarkedPages.entries[0], 5) << "both marks cleared";
}

TEST_F(PageTransfer, AllPagesArriveUnderTheirNamesWithTheirRecordings) {
    MakePage(57, "Food", "apple", 1);
    MakePage(58, "Drinks", "water");
    Write(Wav(57, 0x10, 1), "RIFF-apple");
    BuildMarkedPageList();
    MarkAllPages(1);
    ExportThenSwitch([] { MakePage(57, "Other", "kept"); });
    EXPECT_EQ(ImportMarkedPages(1, 1, 0), 2);
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(57, 0x10)), "kept") << "the number in use keeps its page";
    const int food = FindPageByName("Food");
    ASSERT_GT(food, 0);
    EXPECT_NE(food, 57);
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(food, 0x10)), "apple");
    EXPECT_EQ(Read(Wav(food, 0x10, 2)), "RIFF-apple");
    EXPECT_EQ(FindPageByName("Drinks"), 58);
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(58, 0x10)), "water");
    EXPECT_TRUE(Exists(Wav(57, 0x10, 1))) << "the source keeps its file";
}

TEST_F(PageTransfer, APageOfTheSameNameIsReplacedOnlyWhenChosen) {
    MakePage(57, "Food", "new");
    BuildMarkedPageList();
    MarkAllPages(1);
    ExportThenSwitch([] { MakePage(80, "FOOD", "old"); });
    // Asked (no box off the logic thread: No): nothing changes.
    EXPECT_EQ(ImportMarkedPages(1, 0, 0), 0);
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(80, 0x10)), "old");
    EXPECT_EQ(FindPageByName("Food"), 80);
    // Replaced without asking: the old page's number takes the new page.
    EXPECT_EQ(ImportMarkedPages(1, 1, 1), 1);
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(80, 0x10)), "new");
    EXPECT_STREQ(pageState.PageNames[80], "Food");
    EXPECT_STREQ(pageState.PageNames[57], "");
}

TEST_F(PageTransfer, APageThatDoesNotFitIsRemovedAndNamed) {
    MakePage(57, "Small", "s");
    MakePage(58, "Big", std::string(6000, 'b'));
    BuildMarkedPageList();
    MarkAllPages(1);
    ExportThenSwitch([] {
        // A full area with one filler of 1000 bytes taken out again: room for the small page.
        Key thousand;
        int n = 0;
        for (int size : {8000, 1000, 100, 10, 1})
            for (;; ++n) {
                const Key k = {0x90, static_cast<uint8_t>(n / 200), static_cast<uint8_t>(n % 200)};
                if (Put(PAGE_AREA, k, std::string(static_cast<size_t>(size), 'f')) == DB_FULL) break;
                if (size == 1000 && thousand.empty()) thousand = k;
            }
        ASSERT_FALSE(thousand.empty());
        Del(PAGE_AREA, thousand);
    });
    const int n = ImportMarkedPages(1, 1, 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(FindPageByName("Big"), -1);
    EXPECT_EQ(Find(PAGE_AREA, TransferKey(58, 0x10)) & 2, 0) << "no half page";
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(57, 0x10)), "s");
    EXPECT_NE(TraceText().find("import of Big stopped"), std::string::npos);
}

// The list of the pages the ravu zerav leaves out starts with those left out now marked; after
// the user's marks, every newly marked page is left out (its exclusion record and its header's
// flag bit 5) and every page no longer marked taken back. Either mark bit counts.
TEST_F(PageTransfer, RavuExclusionsFollowTheMarksOfThePageList) {
    using vocabfiles::RAVU_PAGE;
    const auto header_flag = [](int p) {
        const Key h = {0x40, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)};
        int mark = -1;
        DbReadRecord(PAGE_AREA, h.data(), 3, {.markA = &mark});
        return mark;
    };
    const auto excluded = [&](int p) { return vocabfiles::RavuIsExcluded(p, RAVU_PAGE) && header_flag(p) == 1; };
    // page, left out before, marked by the user (0 none, else the mark bit), left out after
    struct Case {
        int page;
        bool before;
        uint16_t mark;
        bool after;
    };
    const Case cases[] = {
        {70, false, 0, false},
        {71, true, 0, false},
        {72, true, MARK_BIT_14, true},
        {73, false, MARK_BIT_14, true},
        {74, false, 0x8000, true},
    };
    for (const Case& c : cases) {
        MakePage(c.page, ("P" + std::to_string(c.page)).c_str(), "key");
        if (c.before) vocabfiles::RavuExcludeItem(c.page, RAVU_PAGE);
        ASSERT_EQ(excluded(c.page), c.before) << c.page;
    }
    EXPECT_EQ(Get(PAGE_AREA, TransferKey(71, vocabfiles::RAVU_EXCLUSION_KEY)), std::string(1, '\1'));
    EXPECT_EQ(vocabfiles::RavuIsExcluded(71, 99), 0) << "another kind is never left out";

    BuildMarkedPageList();
    MarkRavuExcludedPages();
    ASSERT_EQ(MarkedPages.count, 5);
    for (int i = 0; i < MarkedPages.count; ++i) {
        uint16_t& e = MarkedPages.entries[i];
        const Case& c = cases[(e & MARK_PAGE_MASK) - 70];
        EXPECT_EQ((e & MARK_BITS) != 0, c.before) << c.page;
        e = static_cast<uint16_t>((e & MARK_PAGE_MASK) | c.mark);
    }
    EXPECT_EQ(ApplyRavuPageMarks(), 3);
    for (const Case& c : cases) {
        EXPECT_EQ(excluded(c.page), c.after) << c.page;
        if (!c.after) {
            EXPECT_EQ(header_flag(c.page), 0) << c.page;
        }
    }
    EXPECT_EQ(ApplyRavuPageMarks(), 0) << "marks that match change nothing";
}

}  // namespace
