// Pages (vocab/page.cpp, vocab/page_nav.cpp): header, key, map and scene records, page numbers
// and names, deletion; making pages current with their fallbacks (a missing page, a missing
// toolbox, the spelling keyboard), temporary pages and page return, the screen state, and
// drawing a page with see-through locations and a scene into the screen, probed at the key
// rectangles of its layout.
#include <fstream>

#include "frame/globals.h"
#include "app/init.h"
#include "language/getnext.h"
#include "platform/screen.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/texts.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab_test_util.h"

#include "support/screen_probe.h"

using namespace vocab;
using namespace vtest;

namespace {

// pageState, the message parser and the text entry flag are globals that outlive a test. Both
// SetUp and TearDown come here, so a test that fails half way with a temporary page or an armed
// return passes nothing on to the next.
void ResetPageState() {
    pageState.page_locations = 0;
    pageState.TempPage = pageState.TempReturn = pageState.TempJustShown = pageState.PrevPage = 0;
    ResetPageReturn();
    pageState.bPageHasScene = 0;
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);
    language::msgParser.bQwertyShown = 0;
    frame::TextEntryActive = 0;
}

// The base SetUp runs first and the base TearDown last, so the page globals are reset while the
// database fixture is up.
struct Pages : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        ResetPageState();
    }
    void TearDown() override {
        ResetPageState();
        DbFixture::TearDown();
    }
    // Reads the trace file from its start on each call and counts the lines equal to the given
    // one. The result is a running total for the file, not the count since the previous call, so
    // later checks in a test expect growing numbers.
    int TraceCount(const std::string& line) const {
        std::ifstream f(trace_path_);
        int n = 0;
        for (std::string l; std::getline(f, l);) n += l == line;
        return n;
    }
    // Key of a page header: 0x40, then the low six bits of the page number, then the rest. Page 70
    // gives 0x40, 6, 1, as 70 = 1 * 64 + 6. The records built by L start with a byte of at most
    // 63, so the two kinds cannot collide.
    static Key H(int p) { return {0x40, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)}; }
    // Key of a record that belongs to a location of a page: page 70, location 0x12 gives 6, 1,
    // 0x12. The high digit of a location is its row and the low digit its column, both from 0.
    static Key L(int p, int l) { return {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l)}; }
    // A fatal assertion inside this helper or PageKey leaves only the helper: the failure is
    // recorded, but the calling test runs on.
    static void Page(int p, int locations, const char* name) { ASSERT_TRUE(CreatePageHeader(p, locations, name, nullptr)); }
    static void PageKey(int p, int l, const std::string& message, uint32_t colour = NO_COLOR, const char* label = "") {
        ASSERT_EQ(WritePageKey(p, l,
                               {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                .label = label, .colour = colour}),
                  DB_OK);
    }
};

// Pages that draw: the fonts of the device image and the display.
struct PageScreen : Pages {
    // Labels are switched on and the fonts are loaded before the display is set up. TearDown
    // releases the display before the fonts, the reverse order.
    void SetUp() override {
        Pages::SetUp();
        root_.add_image_fonts();
        frame::IntSettingSet(frame::status.ShowLabels, 1);
        ui::LoadFonts();
        ui::DisplayInit();
        ui::ClearScreen(1);
    }
    void TearDown() override {
        ui::DisplayFreeAll();
        ui::FreeFonts();
        Pages::TearDown();
    }
    // The rectangle of a key of the page's layout, on the screen (the last row of a layout
    // may reach a pixel below it).
    static plat::ScreenRect Rect(int location, int keytype) {
        plat::ScreenRect r;
        // A negative keytype takes the layout of the page now current, so the same location gives
        // another rectangle after a page change to another layout. Pass a keytype to be
        // independent of that.
        ui::KeyRect(&r, location, 1, 1, keytype < 0 ? pageState.page_locations : keytype);
        r.right = std::min(r.right, ui::SCREEN_WIDTH - 1);
        r.bottom = std::min(r.bottom, ui::SCREEN_HEIGHT - 1);
        return r;
    }
    // Pixels of a colour in the rectangle of a key.
    static int InKey(int location, uint32_t colour, int keytype = -1) {
        const plat::ScreenRect r = Rect(location, keytype);
        // The right and bottom edges belong to the rectangle, hence the + 1 in width and height,
        // here and in KeyArea. The two must agree, because tests compare a colour count with the
        // whole area.
        return screen_probe::Count(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, screen_probe::C(colour));
    }
    static int KeyArea(int location, int keytype = -1) {
        const plat::ScreenRect r = Rect(location, keytype);
        return (r.right - r.left + 1) * (r.bottom - r.top + 1);
    }
};

// ---------------------------------------------------------------- records

TEST_F(Pages, AHeaderHoldsTheLayoutAndTheNameAndLayoutSixReadsAsFive) {
    uint8_t scene[SCENE_HDR_SIZE] = {1, 0, 'B', 'E', 'A', 'C', 'H'};
    scene[28] = 40;
    // Page 70 needs both number bytes of the key (6 and 1), so a mix-up of the two would show.
    // Layout 6 is stored as it is given; the change to 5 happens on reading, as the two checks of
    // the record and of GetPageInfo show.
    ASSERT_TRUE(CreatePageHeader(70, 6, "Food", scene));
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(PAGE_AREA, H(70).data(), 3, &info));
    EXPECT_EQ(info.message, std::string("\x06", 1));
    EXPECT_STREQ(info.label, "Food");
    EXPECT_EQ(info.flags & (RF_MARK_B | RF_MARK_A | RF_RECORDED), RF_MARK_B);
    EXPECT_STREQ(pageState.PageNames[70], "Food");

    int locations = -1, flag = -1;
    char name[PAGE_NAME_SIZE];
    uint8_t back[SCENE_HDR_SIZE];
    ASSERT_EQ(GetPageInfo(70, &locations, name, back, &flag), 1);
    EXPECT_EQ(locations, 5);
    EXPECT_STREQ(name, "Food");
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(memcmp(back, scene, sizeof scene), 0);

    // locations and name still hold 5 and "Food" from the read before, so these checks prove that
    // a failed read overwrites its outputs instead of leaving stale values.
    EXPECT_EQ(GetPageInfo(71, &locations, name, back), 0);
    EXPECT_EQ(locations, 0);
    EXPECT_STREQ(name, "");
    // A number outside the page range is reported as an assertion and still returns 0, unlike the
    // merely absent page 71 above.
    EXPECT_EQ(GetPageInfo(4000, &locations), 0);
    EXPECT_TRUE(Asserted("page >= 0 && page < MAX_PAGES"));

    // Both refusals must come before the name table is touched: page 70 keeps its name there and
    // page 71 gets none.
    EXPECT_FALSE(CreatePageHeader(70, 1, "Other", nullptr)) << "the page exists";
    EXPECT_FALSE(CreatePageHeader(71, 1, std::string(33, 'n').c_str(), nullptr)) << "a name of 33 characters";
    EXPECT_STREQ(pageState.PageNames[70], "Food");
    EXPECT_STREQ(pageState.PageNames[71], "");
}

TEST_F(Pages, RewritingAHeaderRenamesTheLinksAndKeepsTheOldOneWhenFull) {
    Page(70, 1, "Food");
    // The link spells the name in lower case while the page is called "Food": links are matched
    // without regard to case, and the whole name between the brackets is replaced by the new
    // spelling.
    Put(SEQ_AREA, {5, 6}, "\xA4\x8C(food)");
    // With 1 as the last argument the record carries RF_MARK_A besides RF_MARK_B; the header made
    // by CreatePageHeader in the test above has RF_MARK_B alone.
    ASSERT_TRUE(RewritePageHeader(70, 7, "Meals", nullptr, 1));
    EXPECT_EQ(Get(SEQ_AREA, {5, 6}), "\xA4\x8C(Meals)");
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(PAGE_AREA, H(70).data(), 3, &info));
    EXPECT_STREQ(info.label, "Meals");
    EXPECT_EQ(info.message, "\x07");
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_A | RF_MARK_B);
    EXPECT_STREQ(pageState.PageNames[70], "Food") << "callers rebuild the names";

    // The database is filled only now, so that the first rewrite succeeds and the second, with a
    // longer name, finds no room. The failure has to leave the old record whole and show prompt
    // 648.
    FillMainBlock(0);
    EXPECT_FALSE(RewritePageHeader(70, 7, "A much longer page name", nullptr, 0));
    ASSERT_TRUE(DbInspectRecord(PAGE_AREA, H(70).data(), 3, &info));
    EXPECT_STREQ(info.label, "Meals") << "the old header is kept";
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), Prompt(648)), g_messages.end());
}

TEST_F(Pages, KeysAreReplacedOrDeletedAndAFullAreaKeepsTheOldKey) {
    Page(4, 1, "Four");
    PageKey(4, 0x12, "hello", 0x80123456u, "Hi");
    char* message = nullptr;
    char label[33];
    uint32_t colour = 0;
    // The return value is the message length, 5 for "hello". The message comes back in a buffer
    // that the caller has to free with BufFree, while the label goes into the caller's own array.
    ASSERT_EQ(ReadPageKey(4, 0x12, {.message = &message, .label = label, .colour = &colour}), 5);
    EXPECT_STREQ(message, "hello");
    EXPECT_STREQ(label, "Hi");
    EXPECT_EQ(colour, 0x80123456u);
    frame::BufFree(&message);
    EXPECT_EQ(ReadPageKey(4, 0x12, {.message = &message}), 5) << "the message alone, as the logic loop reads it";
    frame::BufFree(&message);

    // A key record lives as long as it has a message or a recording. The next writes take these
    // away in turn: an empty message with a recording keeps the record, and an empty message
    // without one deletes it.
    EXPECT_EQ(WritePageKey(4, 0x12, {.message = "", .recorded = 1}), DB_OK);
    EXPECT_EQ(Find(PAGE_AREA, L(4, 0x12)), 2) << "an empty message with a recording stays";
    EXPECT_EQ(WritePageKey(4, 0x12, {.messageLen = 5, .recorded = 1}), DB_OK);
    EXPECT_EQ(Get(PAGE_AREA, L(4, 0x12)), "") << "a length without a message is no message";
    EXPECT_EQ(WritePageKey(4, 0x12, {.message = ""}), DB_OK);
    EXPECT_EQ(Find(PAGE_AREA, L(4, 0x12)), 0);
    EXPECT_EQ(ReadPageKey(4, 0x12, {.message = &message}), DB_ABSENT);
    EXPECT_EQ(message, nullptr);

    // The old key must be stored before the fill. Replacing 5 bytes by 100 then needs room that is
    // not there, and the write has to return DB_FULL without having dropped "short".
    PageKey(4, 0x13, "short");
    FillMainBlock(0);
    const std::string longer(100, 'x');
    EXPECT_EQ(WritePageKey(4, 0x13, {.message = longer.data(), .messageLen = 100}), DB_FULL);
    EXPECT_EQ(Get(PAGE_AREA, L(4, 0x13)), "short");
}

TEST_F(Pages, TheSeeThroughMapIsSevenWordsOfLocationBits) {
    Page(4, 5, "Four");
    ASSERT_EQ(SetPageSeeThrough(4, 0x21, 1), DB_OK);
    ASSERT_EQ(SetPageSeeThrough(4, 0x6B, 1), DB_OK);
    std::string map = Get(PAGE_AREA, L(4, PAGE_MAP_BYTE));
    ASSERT_EQ(map.size(), 14u);
    // The map has one 16-bit word for each row, low byte first, with bit n for column n. Location
    // 0x21 is row 2, column 1: word 2 starts at byte 4, and bit 1 gives 0x02. Location 0x6B is row
    // 6, column 11: bit 11 is 0x0800, so its high byte 0x08 lands in byte 13.
    EXPECT_EQ(map, std::string("\0\0\0\0\x02\0\0\0\0\0\0\0\0\x08", 14));
    EXPECT_TRUE(PageLocSeeThrough(4, 0x21));
    EXPECT_TRUE(PageLocSeeThrough(4, 0x6B));
    EXPECT_FALSE(PageLocSeeThrough(4, 0x22));
    EXPECT_FALSE(PageLocSeeThrough(5, 0x21)) << "no map";
    // Clearing one bit rewrites the map and leaves the record in place; a location of a page that
    // has no map at all reads as not see-through.
    ASSERT_EQ(SetPageSeeThrough(4, 0x21, 0), DB_OK);
    EXPECT_FALSE(PageLocSeeThrough(4, 0x21));
    EXPECT_EQ(SetPageSeeThrough(4, 0x70, 1), DB_BAD_KEY) << "no row 7";
}

TEST_F(Pages, DeletingAPageRemovesItsRecordsOnly) {
    uint8_t scene[SCENE_HDR_SIZE] = {1, 0};
    // The three numbers are 6, 64 + 6 and 128 + 6, so their keys share the byte 6 and differ only
    // in the next one (0, 1, 2). A deletion that compared too little of the key would take the
    // neighbours with it.
    for (int p : {6, 70, 134}) {
        ASSERT_TRUE(CreatePageHeader(p, 1, ("P" + std::to_string(p)).c_str(), scene));
        PageKey(p, 0x00, "a");
        PageKey(p, 0x44, "b");
        ASSERT_EQ(SetPageSeeThrough(p, 0x44, 1), DB_OK);
        Put(PAGE_AREA, {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), 0xF0, 0x44}, "prompt");
    }
    DeletePage(70);
    for (const Key& k : vtest::Keys(PAGE_AREA)) {
        // A record of page 70 has its number either in the first two bytes (keys, map, prompts)
        // or, in a three-byte key, in the last two, behind a leading type byte such as the 0x40 of
        // a header.
        const bool of70 = (k[0] == 6 && k[1] == 1) || (k.size() == 3 && k[1] == 6 && k[2] == 1);
        EXPECT_FALSE(of70) << int(k[0]) << " " << int(k[1]);
    }
    // Six for each page: the header, the scene, two keys, the see-through map and the four-byte
    // prompt record.
    EXPECT_EQ(vtest::Keys(PAGE_AREA).size(), 12u) << "pages 6 and 134 keep their six records each";
    EXPECT_STREQ(pageState.PageNames[70], "");
    EXPECT_STREQ(pageState.PageNames[6], "P6");
}

TEST_F(Pages, NamesAreFoundWithoutRegardToCaseAndNeverAsPageZero) {
    Page(9, 1, "Food");
    Page(5, 1, "food");
    // Entry 0 is filled by hand with an exact match to show that the search skips it. Of the two
    // real pages with this name the lower number, 5, wins, although page 9 was created first.
    strcpy(pageState.PageNames[0], "FOOD");
    EXPECT_EQ(FindPageByName("FOOD"), 5);
    EXPECT_EQ(FindPageByName("Drinks"), -1);
    EXPECT_EQ(FindPageByName(""), -1) << "an empty name names no page";
}

TEST_F(Pages, NumbersComeAfterTheLastOneAndWrapOnceToFour) {
    Page(5, 1, "Five");
    // With 0 the number is only looked up: it is neither stored as the last one nor reserved, so a
    // second call would give 4 again.
    EXPECT_EQ(AllocPageNumber(0), 4) << "no last number: from 4";
    EXPECT_EQ(Get(SPELL_AREA, {'B'}), "<absent>") << "nothing stored without record";
    SaveLastPageNumber(3948);
    EXPECT_EQ(AllocPageNumber(1), 3949);
    // The last number is stored low byte first: 3949 is 0x0F6D, hence 6D 0F.
    EXPECT_EQ(Get(SPELL_AREA, {'B'}), std::string("\x6D\x0F", 2));
    Page(3949, 1, "Last");
    EXPECT_EQ(AllocPageNumber(1), 4) << "after 3949 the lowest free number from 4";
    // Every number still free below the limit gets a bare one-byte header, written straight into
    // the area. With none left, the search must end with -1 after one wrap instead of going round
    // for ever.
    for (int p = 4; p < PAGE_ALLOC_LIMIT; ++p) {
        if (PageNumberFree(p)) {
            ASSERT_EQ(Put(PAGE_AREA, H(p), "\x01"), DB_OK);
        }
    }
    EXPECT_EQ(AllocPageNumber(1), -1);
    EXPECT_TRUE(PageNumberFree(3950)) << "3950 to 3999 are never handed out";
}

TEST_F(Pages, RebuildingTheNamesReadsEveryHeaderAndFallsBackToTheToolbox) {
    Page(TOOLBOX_PAGE, 5, "Toolbox");
    Page(4, 1, "Four");
    Page(1000, 1, "Thousand");
    EXPECT_EQ(DbAreaSize(TOOLS_AREA) > 6, true) << "the toolbox page lives in area 5";
    // The table is wiped first, so the names found afterwards can only come from the header
    // records.
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);
    frame::IntSettingSet(frame::status.CrntPage, 50);
    pageState.PrevPage = 4;
    RebuildPageNames();
    EXPECT_STREQ(pageState.PageNames[3], "Toolbox");
    EXPECT_STREQ(pageState.PageNames[4], "Four");
    EXPECT_STREQ(pageState.PageNames[1000], "Thousand");
    EXPECT_EQ(pageState.PrevPage, 0);
    EXPECT_EQ(int32_t(frame::status.CrntPage), TOOLBOX_PAGE) << "page 50 does not exist";
    // The layout has to follow the page: 5 is the layout of the toolbox header, read during the
    // fallback.
    EXPECT_EQ(pageState.page_locations, 5);
}

TEST_F(Pages, RebuildingTheNamesKeepsACurrentPageThatStillShows) {
    Page(TOOLBOX_PAGE, 5, "Toolbox");
    Page(4, 1, "Four");
    // The spelling page (1) has no header of its own: it is the page SpellPage names or the
    // keyboard, and must survive a rebuild.
    const struct {
        int crnt, after;
    } cases[] = {{SPELL_PAGE, SPELL_PAGE}, {4, 4}, {0, 0}, {50, TOOLBOX_PAGE}, {5000, TOOLBOX_PAGE}};
    // Page 0 is communication mode and stays. 50 is in range but has no header, and 5000 lies past
    // MAX_PAGES, so it must be caught before it is used to look up a page.
    for (const auto& c : cases) {
        frame::IntSettingSet(frame::status.CrntPage, c.crnt);
        RebuildPageNames();
        EXPECT_EQ(int32_t(frame::status.CrntPage), c.after) << "current page " << c.crnt;
    }
}

// ---------------------------------------------------------------- navigation

TEST_F(PageScreen, GoingToAPageMakesItCurrent) {
    Page(4, 7, "Four");
    frame::IntSettingSet(frame::status.SpCom, 0);
    // Page 9 has no header. It only stands for the page being left, whose number must turn up in
    // PrevPage.
    frame::IntSettingSet(frame::status.CrntPage, 9);
    GoToPage(4, 1);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
    EXPECT_EQ(pageState.page_locations, 7);
    EXPECT_EQ(pageState.PrevPage, 9);
    EXPECT_EQ(PageKeySize(), 7);

    frame::IntSettingSet(frame::status.SpCom, 2);
    Page(5, 1, "Five");
    GoToPage(5, 0);
    EXPECT_EQ(int32_t(frame::status.SpCom), 0) << "page mode";
    EXPECT_EQ(pageState.PrevPage, 0) << "coming from communication mode, there is no page to go back to";
    EXPECT_EQ(TraceCount("tone rasp"), 0);
}

TEST_F(PageScreen, AMissingPageBuzzesAndShowsTheToolbox) {
    Page(TOOLBOX_PAGE, 1, "Toolbox");
    Page(4, 1, "Four");
    GoToPage(4, 1);
    GoToPage(77, 0);
    // One buzz for the missing page and none for the toolbox shown in its place. PrevPage is the
    // page really left, 4, not the missing 77, and a missing page is no assertion as long as the
    // toolbox exists.
    EXPECT_EQ(TraceCount("tone rasp"), 1);
    EXPECT_EQ(int32_t(frame::status.CrntPage), TOOLBOX_PAGE);
    EXPECT_EQ(pageState.PrevPage, 4);
    EXPECT_TRUE(Asserts().empty());
}

TEST_F(PageScreen, ACardWithoutAToolboxBuzzesReportsAndKeepsRunning) {
    Page(4, 1, "Four");
    GoToPage(4, 1);
    GoToPage(77, 0);   // missing, and so is its fallback
    // One buzz for page 77 and one for the toolbox tried next. The assertion marks the end of the
    // chain: the toolbox has no fallback of its own, and without that stop it would be sent to
    // itself again and again.
    EXPECT_EQ(TraceCount("tone rasp"), 2);
    EXPECT_TRUE(Asserted("page != TOOLBOX_PAGE"));
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4) << "the page stays where it was";
    GoToPage(TOOLBOX_PAGE, 1);
    EXPECT_EQ(TraceCount("tone rasp"), 3);
    GoToPage(4, 0);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
    EXPECT_EQ(TraceCount("tone rasp"), 3);
}

TEST_F(PageScreen, TheSpellingPageIsTheKeyboardWhenAskedOrMissing) {
    Page(4, 1, "Four");
    Page(12, 1, "Spell");
    GoToPage(4, 1);
    // QwertySpell decides before SpellPage is looked at. The keyboard keeps the number 1 as
    // current page, whereas a spelling page that exists becomes current under its own number, 12
    // below.
    frame::IntSettingSet(frame::status.QwertySpell, 1);
    GoToPage(SPELL_PAGE, 0);
    EXPECT_EQ(language::msgParser.bQwertyShown, 1);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 1);
    EXPECT_EQ(pageState.page_locations, 1) << "no page record read";
    EXPECT_EQ(pageState.PrevPage, 4);

    frame::IntSettingSet(frame::status.QwertySpell, 0);
    frame::IntSettingSet(frame::status.SpellPage, 12);
    GoToPage(SPELL_PAGE, 0);
    EXPECT_EQ(language::msgParser.bQwertyShown, 0);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 12);

    // A missing spelling page differs from other missing pages: no buzz and no toolbox, but the
    // keyboard, and QwertySpell is switched on so that the setting agrees with what is shown.
    frame::IntSettingSet(frame::status.SpellPage, 13);   // missing
    GoToPage(SPELL_PAGE, 0);
    EXPECT_EQ(int32_t(frame::status.QwertySpell), 1);
    EXPECT_EQ(language::msgParser.bQwertyShown, 1);
    EXPECT_EQ(TraceCount("tone rasp"), 0);

    // The ordinary settings still say keyboard and missing page 13, so arriving at page 4 can only
    // come from the Store pair.
    frame::TextEntryActive = 1;   // text entry takes the "Store" settings
    frame::IntSettingSet(frame::status.StoreQwertySpell, 0);
    frame::IntSettingSet(frame::status.StoreSpellPage, 4);
    GoToPage(SPELL_PAGE, 0);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
}

TEST_F(PageScreen, ATemporaryPageOwnsItsLocationsButTheSeeThroughOnes) {
    Page(4, 1, "Four");
    Page(5, 1, "Five");
    ASSERT_EQ(SetPageSeeThrough(5, 0x21, 1), DB_OK);
    ShowTempPage(5, 1);
    EXPECT_EQ(pageState.TempPage, 0) << "refused in communication mode";
    EXPECT_EQ(TraceCount("tone rasp"), 1);

    GoToPage(4, 0);
    ShowTempPage(99, 0);
    EXPECT_EQ(pageState.TempPage, 0) << "a missing page changes nothing";
    ShowTempPage(5, 1);
    EXPECT_EQ(pageState.TempPage, 5);
    // Page 5 has no key records at all, yet it owns 0x22 and 0x00: ownership depends on the
    // see-through bit alone, not on whether a key is there.
    EXPECT_EQ(PageForLocation(0x21), 4);
    EXPECT_EQ(PageForLocation(0x22), 5);
    EXPECT_EQ(PageForLocation(0x00), 5);
    // The activation that showed it, then one served from it; after that it is gone.
    PageReturnToggle();
    EXPECT_EQ(pageState.TempPage, 5);
    PageReturnToggle();
    EXPECT_EQ(pageState.TempPage, 0);
    EXPECT_EQ(PageForLocation(0x22), 4);

    // Shown with 0, the temporary page is not counted down by PageReturnToggle; two calls, which
    // removed it above, now change nothing.
    ShowTempPage(5, 0);
    PageReturnToggle();
    PageReturnToggle();
    EXPECT_EQ(pageState.TempPage, 5) << "a pagelet without return stays";
    GoToPage(4, 0);
    EXPECT_EQ(pageState.TempPage, 0) << "until the next page change";
}

TEST_F(PageScreen, APageReturnComesAfterTheNextActivation) {
    Page(4, 1, "Four");
    Page(5, 1, "Five");
    GoToPage(4, 0);
    // The armed value is the page to come back to, so it has to be taken before GoToPage changes
    // CrntPage. PageReturnToggle runs once for each activation: the first call lets the jump
    // itself pass, the second goes back.
    pageState.ReturnArmed = int32_t(frame::status.CrntPage);   // SET-PAGE-TEMPORARY
    GoToPage(5, 0);
    PageReturnToggle();   // the activation that jumped
    EXPECT_EQ(int32_t(frame::status.CrntPage), 5);
    PageReturnToggle();   // the next one
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
    // Unarmed is -1 and not 0, because 0 is a real target, as the next step shows.
    EXPECT_EQ(pageState.ReturnArmed, -1);
    EXPECT_EQ(pageState.ReturnSeen, -1);
    EXPECT_EQ(pageState.ReturnPage, -1);

    pageState.ReturnArmed = 0;   // armed in communication mode: home
    PageReturnToggle();
    PageReturnToggle();
    EXPECT_EQ(int32_t(frame::status.SpCom), frame::SPCOM_ICON_SEQUENCE) << "no home page: communication mode";
    EXPECT_EQ(int32_t(frame::status.CrntPage), 0);
    EXPECT_EQ(pageState.CommReturnPage, 4);

    // The return home left communication mode on. It is switched off by hand, as a jump out of
    // that mode would record no previous page.
    frame::IntSettingSet(frame::status.SpCom, 0);
    GoToPage(4, 0);
    GoToPage(5, 0);
    EXPECT_EQ(pageState.PrevPage, 4);
    GoBackPage();
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
}

TEST_F(PageScreen, TheScreenStateBringsThePageAndModeBack) {
    Page(TOOLBOX_PAGE, 1, "Toolbox");
    Page(4, 1, "Four");
    Page(5, 1, "Five");
    frame::IntSettingSet(frame::status.QwertySpell, 0);
    GoToPage(4, 0);
    pageState.CommReturnPage = 77;
    uint8_t state[SCREEN_STATE_SIZE];
    SaveScreenState(state);
    // Layout of the state: four bytes for the current page, four for CommReturnPage (77 is 0x4D),
    // both low byte first, then the mode in byte 8.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state), 9), std::string("\x04\0\0\0\x4D\0\0\0\0", 9));
    GoToPage(5, 0);
    pageState.CommReturnPage = 0;
    RestoreScreenState(state);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 4);
    EXPECT_EQ(pageState.CommReturnPage, 77);

    const struct {
        int page, mode, spcom_now, want;
    } cases[] = {
        {2, 0, 0, TOOLBOX_PAGE},    // same mode, outside 3..3999
        {4000, 0, 0, TOOLBOX_PAGE},
        {5, 0, 0, 5},
        {0, 0, 2, TOOLBOX_PAGE},    // changed mode, outside 1..3999
        {5, 0, 2, 5},
    };
    // Each case starts again from page 4, so that the page wanted can only come from the restore.
    // The mode is then set by hand to make the saved one equal or different. Page 4000 is packed
    // as A0 0F.
    for (const auto& c : cases) {
        GoToPage(4, 0);
        frame::IntSettingSet(frame::status.SpCom, c.spcom_now);
        uint8_t s[SCREEN_STATE_SIZE] = {static_cast<uint8_t>(c.page & 0xFF), static_cast<uint8_t>(c.page >> 8), 0, 0,
                                        0, 0, 0, 0, static_cast<uint8_t>(c.mode)};
        RestoreScreenState(s);
        EXPECT_EQ(int32_t(frame::status.CrntPage), c.want) << c.page << " " << c.spcom_now;
    }
    // Back to communication mode: home.
    GoToPage(4, 0);
    uint8_t comm[SCREEN_STATE_SIZE] = {0, 0, 0, 0, 0, 0, 0, 0, 2};
    RestoreScreenState(comm);
    EXPECT_EQ(int32_t(frame::status.SpCom), frame::SPCOM_ICON_SEQUENCE);
    EXPECT_EQ(int32_t(frame::status.CrntPage), 0) << "no home page: communication mode";
    // Back from a sub-screen of communication mode (Store mode ends so): the screen is cleared
    // and the icon keyboard drawn again, not left an empty grid.
    auto grid_draws = [&] {
        std::ifstream f(trace_path_);
        int n = 0;
        // Counts the lines that report a drawn icon keyboard, leaving out those with 0 keys, since
        // an empty grid is just what must not pass here.
        for (std::string l; std::getline(f, l);) n += l.rfind("seqkeys drawn ", 0) == 0 && l != "seqkeys drawn 0";
        return n;
    };
    // The screen is already in communication mode at this point. The restore must draw the
    // keyboard once more all the same, and only once.
    const int before = grid_draws();
    RestoreScreenState(comm);
    EXPECT_EQ(grid_draws(), before + 1);
}

// ---------------------------------------------------------------- drawing

constexpr uint32_t kRed = 0x800000FF, kBlue = 0x80FF0000, kGreen = 0x8000CC00, kMagenta = 0x80FF00FF,
                   kYellow = 0x8000FFFF;

TEST_F(PageScreen, APageDrawsItsKeysAtTheRectanglesOfItsLayout) {
    uint8_t scene[SCENE_HDR_SIZE] = {1, 0, 'S', 'E', 'A'};
    scene[28] = 30;   // a picture keys show through
    ASSERT_TRUE(CreatePageHeader(4, 1, "Four", scene));
    PageKey(4, 0x00, "red", kRed, "Red");
    PageKey(4, 0x12, "blue", kBlue, "Blue");
    PageKey(4, 0x21, "green", kGreen, "Green");
    PageKey(4, 0x48, "last", kRed, "Last");
    PageKey(4, 0x33, "hidden", kMagenta, "Hidden");
    // The hidden key has a record and a colour of its own. If its see-through bit were ignored,
    // magenta would show in the rectangle instead of the plain grid colour.
    ASSERT_EQ(SetPageSeeThrough(4, 0x33, 1), DB_OK);
    // Records of the page whose third key byte is no location: they fill location-table
    // entries past the grid and draw nothing.
    Put(PAGE_AREA, {4, 0, 0xF0, 0x12}, "category prompt");
    Put(PAGE_AREA, {4, 0, 0xF1, 0x13}, "quadrant prompt");
    Put(PAGE_AREA, {4, 0, 0xC5, 1}, "scan pattern");
    Put(PAGE_AREA, {4, 0, 0xC6}, "\x01");
    Page(5, 1, "Five");
    PageKey(5, 0x00, "yellow", kYellow, "Yellow");
    ASSERT_EQ(SetPageSeeThrough(5, 0x21, 1), DB_OK);
    ASSERT_EQ(SetPageSeeThrough(5, 0x33, 1), DB_OK);

    GoToPage(4, 0);
    EXPECT_EQ(pageState.bPageHasScene, 1);
    // The card holds no picture "SEA": the keys under the scene are drawn as usual.
    EXPECT_EQ(TraceCount("scene not shown \"SEA\""), 1) << "the scene picture is asked for";
    const int area = KeyArea(0x00);
    EXPECT_EQ(area, 88 * 91);
    // A third of the 88 * 91 = 8008 pixels is enough, because label and border take their share of
    // the key. The see-through location is held to the exact area, since nothing at all may be
    // drawn there.
    EXPECT_GT(InKey(0x00, kRed), area / 3);
    EXPECT_GT(InKey(0x12, kBlue), area / 3);
    EXPECT_GT(InKey(0x21, kGreen), area / 3);
    EXPECT_GT(InKey(0x48, kRed), area / 3) << "the last key of the 5 x 9 grid";
    EXPECT_EQ(InKey(0x33, ui::GRID_COLOR), area) << "a see-through location shows the grid colour only";
    EXPECT_EQ(InKey(0x01, kRed) + InKey(0x01, kBlue), 0);
    EXPECT_GT(InKey(0x01, ui::WHITE), area / 3) << "an empty key of the white style";
    // A location with a drawn key is flagged 16; an empty key and a see-through location stay at
    // 0.
    EXPECT_EQ(pageState.KeyChangedFlags[0x12], 16);
    EXPECT_EQ(pageState.KeyChangedFlags[0x01], 0);
    EXPECT_EQ(pageState.KeyChangedFlags[0x33], 0);
    // Saves the screen as a picture only if the environment variable is set; the checks do not
    // depend on it.
    if (const char* png = getenv("TOLVERN_PAGE_PNG")) plat::screen().save_png(std::string(png) + "-page.png");

    ShowTempPage(5, 0);
    EXPECT_GT(InKey(0x00, kYellow), area / 3) << "the temporary page's own key";
    EXPECT_EQ(InKey(0x00, kRed), 0);
    EXPECT_GT(InKey(0x21, kGreen), area / 3) << "see-through on the temporary page: the page below";
    EXPECT_EQ(InKey(0x12, kBlue), 0) << "the temporary page's empty key covers the page below";
    EXPECT_EQ(InKey(0x33, ui::GRID_COLOR), area) << "see-through on both";
    if (const char* png = getenv("TOLVERN_PAGE_PNG")) plat::screen().save_png(std::string(png) + "-pagelet.png");
}

TEST_F(PageScreen, APageOfLayoutSixIsDrawnOnTheSevenByTwelveGrid) {
    Page(4, 6, "Six");
    PageKey(4, 0x6B, "corner", kBlue, "Corner");
    PageKey(4, 0x00, "first", kRed, "First");
    GoToPage(4, 0);
    EXPECT_EQ(pageState.page_locations, 5);
    EXPECT_EQ(KeyArea(0x00), 66 * 65);
    // One pixel row less than the first key: Rect cuts the rectangle at the bottom of the screen.
    // Location 0x6B, row 6 and column 11, is the far corner of this grid.
    EXPECT_EQ(KeyArea(0x6B), 66 * 64) << "the last row ends at the screen's edge";
    EXPECT_GT(InKey(0x6B, kBlue), KeyArea(0x6B) / 3);
    EXPECT_GT(InKey(0x00, kRed), KeyArea(0x00) / 3);
    EXPECT_TRUE(Asserts().empty());
}

// An imported or damaged header may hold any layout byte: every one that names no grid is read
// as the 5 x 9 grid, and the page draws its keys without an assertion report.
TEST_F(PageScreen, ALayoutByteThatNamesNoGridReadsAsTheFortyFiveKeyGrid) {
    const struct {
        std::string header;
        int layout;
    } cases[] = {{std::string(1, '\0'), 1}, {"", 1}, {"\x08", 1}, {"\x63", 1}, {"\xFF", 1}, {"\x07", 7}, {"\x02", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.header.empty() ? -1 : static_cast<uint8_t>(c.header[0])));
        // CreatePageHeader refuses a page that exists, so the header is deleted and written
        // directly, which also lets any byte in.
        DbDeleteRecord(PAGE_AREA, H(4).data(), 3);
        ASSERT_EQ(DbWriteRecord(PAGE_AREA, H(4).data(), 3,
                                {.message = c.header.data(), .messageLen = static_cast<int>(c.header.size()), .label = "Any"}),
                  DB_OK);
        PageKey(4, 0x00, "first", kRed, "First");
        int locations = -1;
        ASSERT_EQ(GetPageInfo(4, &locations), 1);
        EXPECT_EQ(locations, c.layout);
        GoToPage(4, 0);
        EXPECT_EQ(pageState.page_locations, c.layout);
        EXPECT_GT(InKey(0x00, kRed), KeyArea(0x00) / 3);
        EXPECT_TRUE(Asserts().empty()) << Asserts().front();
    }
}

TEST_F(PageScreen, EditingShowsSeeThroughLocationsGreyed) {
    Page(4, 1, "Four");
    PageKey(4, 0x10, "key", kRed, "Key");
    ASSERT_EQ(SetPageSeeThrough(4, 0x10, 1), DB_OK);
    GoToPage(4, 1);
    DrawPageKeys(1, 1, 0, nullptr, 0);
    const int area = KeyArea(0x10);
    const int shown = InKey(0x10, kRed);
    EXPECT_GT(shown, area / 2) << "page editing shows the key under its see-through bit";
    DrawPageKeys(1, 1, 1, nullptr, 0);
    // The bounds leave room on both sides of one half: under three quarters proves that the key
    // was greyed, over one quarter that it was not painted out.
    EXPECT_LT(InKey(0x10, kRed), shown * 3 / 4) << "see-through editing greys it: the checker darkens half of it";
    EXPECT_GT(InKey(0x10, kRed), shown / 4);
    EXPECT_EQ(pageState.KeyChangedFlags[0x10], 16);
    // With the editing arguments off the same key disappears again; editing changes the drawing,
    // not the stored bit.
    DrawPageKeys(0, 0, 0, nullptr, 0);
    EXPECT_EQ(InKey(0x10, ui::GRID_COLOR), area);
}

// The title strip (4, 73)-(384, 134) as it stands.
std::vector<uint16_t> TitleStrip() {
    std::vector<uint16_t> out;
    for (int y = 73; y <= 134; ++y)
        for (int x = 4; x <= 384; ++x) out.push_back(screen_probe::Px(x, y));
    return out;
}

// The strip with a text drawn into it the way titles are drawn.
std::vector<uint16_t> StripWith(const char* text) {
    ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 6, text, plat::Rect{4, 73, 385, 135},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, 1);
    return TitleStrip();
}

// The title is the "%s PAGE" text of the screen language with the page name in it.
TEST_F(PageScreen, ThePageTitleIsThePagePromptOfTheScreenLanguage) {
    // The screen language is global, so the column in use is kept and put back at the end unless
    // it is negative.
    const int column = ui::ScreenLanguage.column;
    Page(4, 1, "Kitchen");
    Page(5, 1, "ZZ!Hidden");
    const struct {
        int language;
        const char* title;
    } cases[] = {
        {ui::LA_ENGLISH, "Kitchen PAGE"},
        {ui::LA_GERMAN, "Kitchen"},
        {ui::LA_FRENCH, "PAGE Kitchen"},
        {ui::LA_SPANISH, "P\xC1GINA Kitchen"},
        {ui::LA_SPANISH_2, "P\xC1GINA Kitchen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ui::SetScreenLanguage(ui::ScreenLanguage, c.language);
        const std::vector<uint16_t> want = StripWith(c.title);
        ui::ClearScreen(1);
        GoToPage(4, 0);
        EXPECT_TRUE(TitleStrip() == want) << "going to the page draws its title";
        ui::ClearScreen(1);
        ShowPageTitle(4);
        EXPECT_TRUE(TitleStrip() == want);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    ShowPageTitle(4);
    const std::vector<uint16_t> english = TitleStrip();
    // Guards the comparison itself: if the strips came out alike whatever the text, all the checks
    // above would pass for nothing.
    EXPECT_FALSE(english == StripWith("Kitchen")) << "not the bare name";

    // A name beginning with "ZZ!" shows only in SQP Mode.
    const std::vector<uint16_t> blank = StripWith("");
    ShowPageTitle(5);
    EXPECT_TRUE(TitleStrip() == blank);
    ui::testMode.bSqpMode = 1;
    const std::vector<uint16_t> sqp = StripWith("ZZ!Hidden PAGE");
    // Black beforehand, so the title has to paint its own white background to match.
    ui::FillRectColor(4, 73, 384, 134, ui::BLACK);
    ShowPageTitle(5);
    // The mode is switched off before the check, so the flag is back whatever the result.
    ui::testMode.bSqpMode = 0;
    EXPECT_TRUE(TitleStrip() == sqp);
    if (column >= 0) ui::SetScreenLanguage(ui::ScreenLanguage, column);
}

}  // namespace
