// The key grid (vocab/keys.cpp): key record properties, the key sections of KEYS.n (writing,
// reading, missing lines and sections, forged headers), the line reader, the default keys of an
// overlay, the icon-to-key table, the frame's view of the grid, and a whole generated vocabulary
// that goes through a fresh process byte for byte.
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "app/init_output.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// Runs each test on the global keysState, which is reset before and after every test so that
// nothing leaks into the next one. A key's slot is row * 16 + column, both counted from 0, and the
// IconKeyTable goes the other way, from an icon number to a slot. Most tests write or save a
// KEYS.1 under the device root, read it into the grid and check the records, the table and the
// lookup functions against each other. The last test saves a generated vocabulary, starts this
// same program again to load and save it, and compares the files.
struct Keys : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        for (KeyRecord& k : keysState.KeyGrid) KeyResetAll(k);
        memset(keysState.IconKeyTable, NO_KEY, sizeof keysState.IconKeyTable);
    }
    // The grid and table are process-wide, so labels or icons left here would show up in a later
    // test. The reset comes before the base class takes its own fixture down.
    void TearDown() override {
        for (KeyRecord& k : keysState.KeyGrid) KeyResetAll(k);
        memset(keysState.IconKeyTable, NO_KEY, sizeof keysState.IconKeyTable);
        DbFixture::TearDown();
    }
    // Writes one key to a scratch file and returns the bytes. CreateAlways empties the file, so a
    // second call does not see the first section, and the file is closed before it is read. Row
    // and column count from 0. The checks are EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    static std::string Section(const KeyRecord& key, int row, int column) {
        frame::SettingsFile f;
        const std::string path = "\\Storage Card\\VOC\\section.tmp";
        EXPECT_TRUE(f.SettingsFileOpen(path, plat::Disposition::CreateAlways));
        WriteKeySection(key, f, row, column);
        EXPECT_TRUE(f.SettingsFileClose());
        return Read(path);
    }
    static std::string Keys1() { return "\\Storage Card\\VOC\\KEYS.1"; }
};

// The complete contents of an activity-row key. bIsActRowKey wants exactly these two bytes; a
// third byte makes it an ordinary key.
const char kActRow[] = "\xA4\x2A";

// ---------------------------------------------------------------- the key record

TEST_F(Keys, AFreshRecordHoldsTheDefaultsAndNumbersAreClamped) {
    KeyRecord k;
    EXPECT_EQ(int32_t(k.Color), 0xFFFFFF);
    EXPECT_EQ(int32_t(k.Transparent), 1);
    // Property indexes follow the order of the lines in a section: 0 is Icon, 3 IsDependent, 11
    // Font, 15 TextColor. Indexes 1 and 2, Color and Transparent, are left out because their
    // defaults are not 0. The casts hold only while 7 to 10 are the text properties.
    for (int i : {0, 3, 4, 5, 6, 11, 12, 13, 14, 15})
        EXPECT_EQ(int32_t(static_cast<KeyIntProperty&>(k.Property(i))), 0) << k.Property(i).Name();
    for (int i : {7, 8, 9, 10}) EXPECT_STREQ(static_cast<KeyStringProperty&>(k.Property(i)), "") << i;
    // The default white 0xFFFFFF comes back with the top bit set: 0x80000000 + 0xFFFFFF =
    // 0x80FFFFFF.
    EXPECT_EQ(k.ColorWord(), 0x80FFFFFFu);

    // Values outside a property's range go to the nearest end and are not refused: icon 144
    // becomes 143 and -1 becomes 0. The last case sets 143 itself, to show that the upper end is a
    // legal value. All cases work on the same record.
    const struct {
        KeyIntProperty* p;
        int32_t set, want;
    } cases[] = {
        {&k.Icon, 144, 143},     {&k.Icon, -1, 0},         {&k.DependsOn, 500, 143}, {&k.Font, 16, 15},
        {&k.FontSize, 73, 72},   {&k.Bold, 3, 2},          {&k.Italic, INT_MAX, 2},  {&k.Color, 0x1000000, 0xFFFFFF},
        {&k.TextColor, -5, 0},   {&k.Transparent, 2, 1},   {&k.Icon, 143, 143},
    };
    // The value returned by KeyIntSet and the value stored must agree, so a caller can go on with
    // the result.
    for (const auto& c : cases) {
        EXPECT_EQ(KeyIntSet(*c.p, c.set), c.want) << c.p->Name() << " " << c.set;
        EXPECT_EQ(int32_t(*c.p), c.want);
    }
}

// The two ways of setting a text differ when it is too long. KeyTextSet takes all or nothing: 33
// characters leave the old 32-character label in place and raise an assertion. KeyTextCopy cuts:
// 300 characters become 240.
TEST_F(Keys, TextsKeepTheirLengthsAndCopiesTakeEveryValue) {
    KeyRecord k;
    const std::string label32(32, 'L');
    KeyTextSet(k.Label, label32.c_str());
    EXPECT_EQ(std::string(k.Label), label32);
    KeyTextSet(k.Label, std::string(33, 'x').c_str());
    EXPECT_EQ(std::string(k.Label), label32) << "a 33-character label is refused";
    EXPECT_TRUE(Asserted("len <= MaxLen()"));
    KeyTextCopy(k.Contents, std::string(300, 'c').c_str());
    EXPECT_EQ(strlen(k.Contents), 240u) << "contents are cut";
    KeyTextSet(k.IconName, "APPLE");
    KeyIntSet(k.Icon, 77);
    KeyIntSet(k.TextColor, 0x123456);
    // These two are plain members, not properties, so the loop over the properties below would not
    // notice if a copy lost them.
    k.lead = 11;
    k.trail = 22;

    const KeyRecord copy(k);
    // Texts and numbers need different casts, and the split at 7 to 10 is written out by hand. If
    // the order of the properties changes, this range must change with it, or the cast would go to
    // the wrong type.
    for (int i = 0; i < KeyRecord::kProperties; ++i) {
        if (i >= 7 && i <= 10)
            EXPECT_STREQ(static_cast<const KeyStringProperty&>(copy.Property(i)),
                         static_cast<const KeyStringProperty&>(k.Property(i)));
        else
            EXPECT_EQ(int32_t(static_cast<const KeyIntProperty&>(copy.Property(i))),
                      int32_t(static_cast<const KeyIntProperty&>(k.Property(i))));
    }
    EXPECT_EQ(copy.lead, 11);
    EXPECT_EQ(copy.trail, 22);
    // Assignment is checked apart from copy construction. The target starts with an empty label,
    // so the 32 characters can only come from the assignment.
    KeyRecord assigned;
    assigned = k;
    EXPECT_EQ(std::string(assigned.Label), label32);
}

// ---------------------------------------------------------------- sections

TEST_F(Keys, ASectionHoldsEveryPropertyInMemberOrder) {
    KeyRecord k;
    KeyIntSet(k.Icon, 5);
    KeyIntSet(k.Color, 0x3399FF);
    KeyIntSet(k.Transparent, 0);
    KeyTextSet(k.Label, "Hi there");
    KeyTextSet(k.IconName, "APPLE");
    // The bytes include a control character, 0x01, and values above 0x7F. In the section each byte
    // becomes two hex digits, so \xA4\x8C( is written as A48C28 and no byte can end the line
    // early.
    const char contents[] = "\xA4\x8C(Food) \x01z";
    KeyTextCopy(k.Contents, contents);
    KeyIntSet(k.FontSize, 12);
    // Row 1 and column 2 count from 0, while the header counts from 1 and says Row2,Col3. Numbers
    // are written in decimal: 0x3399FF is 3381759.
    EXPECT_EQ(Section(k, 1, 2),
              "[Row2,Col3]\r\n"
              "Icon=5\r\nColor=3381759\r\nTransparent=0\r\nIsDependent=0\r\nDependsOn=0\r\nHidden=0\r\nbMasked=0\r\n"
              "Label=Hi there\r\nIconFile=\r\nIconName=APPLE\r\nContents=A48C28466F6F642920017A\r\n"
              "Font=0\r\nFontSize=12\r\nBold=0\r\nItalic=0\r\nTextColor=0\r\n");

    // Every value comes back from the section.
    KeyRecord back;
    const std::string text = Section(k, 1, 2);
    // Comparing the rewritten section with the first one covers every property at once. The read
    // with row and column swapped looks for [Row3,Col2], and returns 0 because that header is not
    // there.
    ASSERT_EQ(ReadKeySection(back, text.c_str(), 1, 2), 1);
    EXPECT_EQ(Section(back, 1, 2), text);
    EXPECT_EQ(ReadKeySection(back, text.c_str(), 2, 1), 0) << "no such section";
}

TEST_F(Keys, AMissingLineTakesTheDefaultNeverTheNextKeysValue) {
    // Key (0, 0) has no Label, Icon or Contents line; key (0, 1) has all three.
    const std::string text =
        "[Row1,Col1]\r\nColor=255\r\nHidden=1\r\n"
        "[Row1,Col2]\r\nIcon=9\r\nLabel=Next\r\nContents=4142\r\nHidden=0\r\n";
    // The record starts with a label and an icon, so the checks show that a missing line puts the
    // default in and does not just leave the old value.
    KeyRecord k;
    KeyTextSet(k.Label, "Old");
    KeyIntSet(k.Icon, 40);
    ASSERT_EQ(ReadKeySection(k, text.c_str(), 0, 0), 1);
    EXPECT_STREQ(k.Label, "") << "not the next section's label";
    EXPECT_EQ(int32_t(k.Icon), 0);
    EXPECT_STREQ(k.Contents, "");
    EXPECT_EQ(int32_t(k.Color), 255);
    EXPECT_EQ(int32_t(k.Hidden), 1);
    EXPECT_EQ(int32_t(k.Transparent), 1) << "default";

    // The same record is used again: Color still holds 255 from the first section and must go back
    // to white, as this section has no Color line.
    ASSERT_EQ(ReadKeySection(k, text.c_str(), 0, 1), 1);
    EXPECT_STREQ(k.Label, "Next");
    EXPECT_EQ(int32_t(k.Icon), 9);
    EXPECT_STREQ(k.Contents, "AB");
    EXPECT_EQ(int32_t(k.Color), 0xFFFFFF) << "the line of the section before is not taken either";
}

TEST_F(Keys, ALabelWithALineBreakCannotForgeASection) {
    KeyRecord k;
    // The carriage return and the line feed each become a space, which gives the two spaces after
    // the a. The text [Row2,Col1] is still in the section, but in the middle of a line, where the
    // reader does not take it for a header.
    KeyTextSet(k.Label, "a\r\n[Row2,Col1]");
    const std::string text = Section(k, 0, 0);
    EXPECT_NE(text.find("Label=a  [Row2,Col1]\r\n"), std::string::npos) << text;
    KeyRecord other;
    EXPECT_EQ(ReadKeySection(other, text.c_str(), 1, 0), 0) << "no header line comes out of a label";
    ASSERT_EQ(ReadKeySection(other, text.c_str(), 0, 0), 1);
    EXPECT_STREQ(other.Label, "a  [Row2,Col1]");
}

TEST_F(Keys, SplitLineGivesLinesAndPiecesOfLongLines) {
    // The 600 characters come out as pieces of 549 and 51. The blank line gives no entry, a lone
    // carriage return ends a line too, and the last line needs no line end.
    const std::string text = std::string(600, 'x') + "\r\n\r\nshort\rlast";
    const char* pos = text.c_str();
    char line[KEY_LINE_MAX + 1];
    std::vector<size_t> lengths;
    std::vector<std::string> lines;
    // SplitLine moves pos past what it has handed out and returns 0 at the end of the text, so the
    // same pointer must be passed each time. The buffer has one byte more than KEY_LINE_MAX for
    // the terminating zero.
    while (SplitLine(line, KEY_LINE_MAX, &pos)) {
        lengths.push_back(strlen(line));
        lines.emplace_back(line);
    }
    EXPECT_EQ(lengths, (std::vector<size_t>{549, 51, 5, 4}));
    EXPECT_EQ(lines[2], "short");
    EXPECT_EQ(lines[3], "last");
    const char* empty = "";
    EXPECT_EQ(SplitLine(line, KEY_LINE_MAX, &empty), 0);
}

// ---------------------------------------------------------------- KEYS.n

TEST_F(Keys, AFileWithOneSectionFillsThatKeyAndGivesTheOthersLocationIcons) {
    frame::IntSettingSet(frame::status.Locations, 5);   // 7 x 12
    Write(Keys1(), "[Row2,Col3]\r\nLabel=Eighteen\r\nIcon=140\r\n");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    // Row2,Col3 is row 1, column 2 counted from 0, and 1 * 16 + 2 = 18 = 0x12. The table entry of
    // icon 140 holds the same slot.
    EXPECT_STREQ(keysState.KeyGrid[18].Label, "Eighteen");
    EXPECT_EQ(KeyIconAt(18), 140);
    EXPECT_EQ(keysState.IconKeyTable[140], 0x12);
    // (0, 5): icon 0 and the activity-row element; (2, 3): icon 35 - 16.
    EXPECT_EQ(KeyIconAt(0x05), 0);
    EXPECT_STREQ(KeyContentsAt(0x05), kActRow);
    EXPECT_TRUE(bIsActRowKey(0x05));
    EXPECT_EQ(KeyIconAt(0x23), 19);
    EXPECT_STREQ(KeyContentsAt(0x23), "");
    EXPECT_EQ(keysState.IconKeyTable[19], 0x23);
    EXPECT_EQ(KeyIconAt(0x6B), 0x6B - 16);
    // The key right after the one in the file gets its location icon but none of its neighbour's
    // text.
    EXPECT_STREQ(keysState.KeyGrid[0x12 + 1].Label, "");
    // Row 0 keys all carry icon 0; (1, 0) carries it too and comes later.
    EXPECT_EQ(keysState.IconKeyTable[0], 0x10);
}

TEST_F(Keys, WithoutAFileEveryKeyKeepsItsDefaults) {
    frame::IntSettingSet(frame::status.Locations, 5);
    KeyTextSet(keysState.KeyGrid[3].Label, "stale");
    keysState.IconKeyTable[7] = 3;
    // No file is different from a file with missing sections: nothing gets a location icon or the
    // activity-row element. The grid and the table are still cleared, so the stale label and the
    // entry for icon 7 must go.
    EXPECT_EQ(ReadKeyDefFile(1), 0);
    EXPECT_STREQ(keysState.KeyGrid[3].Label, "");
    for (int slot = 0; slot < KEY_SLOTS; ++slot) EXPECT_EQ(KeyIconAt(slot), 0) << slot;
    for (uint8_t b : keysState.IconKeyTable) EXPECT_EQ(b, NO_KEY);
}

// A damaged file whose texts run over their lengths: one report for the file, not one per
// key, and every key that could be read is there; the report comes again at the next read.
TEST_F(Keys, ADamagedFileIsReportedOnceAndTheKeysItHoldsAreRead) {
    frame::IntSettingSet(frame::status.Locations, 3);   // 3 x 5
    const std::string over(KEY_LABEL_MAX + 1, 'x');
    Write(Keys1(), "[Row1,Col1]\r\nLabel=" + over + "\r\nIcon=20\r\n[Row1,Col2]\r\nLabel=Fine\r\n"
                   "[Row2,Col1]\r\nLabel=" + over + "\r\nIconFile=" + std::string(KEY_ICON_NAME_MAX + 1, 'y') +
                   "\r\n[Row3,Col5]\r\nLabel=Last\r\n");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    // Three texts in two keys are too long, two labels and an icon file name, yet only one report
    // is made.
    EXPECT_EQ(Asserts().size(), 1u);
    EXPECT_STREQ(keysState.KeyGrid[0x00].Label, "") << "the over-long label keeps its default";
    EXPECT_EQ(KeyIconAt(0x00), 20) << "the rest of the damaged key is read";
    EXPECT_STREQ(keysState.KeyGrid[0x01].Label, "Fine");
    EXPECT_STREQ(keysState.KeyGrid[0x10].IconFile, "");
    EXPECT_STREQ(keysState.KeyGrid[0x24].Label, "Last");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    EXPECT_EQ(Asserts().size(), 2u);
    // Outside a file read every over-long text is reported.
    KeyTextSet(keysState.KeyGrid[0x01].Label, over.c_str());
    KeyTextSet(keysState.KeyGrid[0x02].Label, over.c_str());
    // Asserts() keeps counting through the test: one from each file read, then one for each of the
    // two direct calls, 4 in all.
    EXPECT_EQ(Asserts().size(), 4u);
    EXPECT_STREQ(keysState.KeyGrid[0x01].Label, "Fine");
}

TEST_F(Keys, AGridOfFewRowsGivesEachKeyItsLocationAndTheLaterKeyWinsAnIcon) {
    frame::IntSettingSet(frame::status.Locations, 3);   // 3 x 5
    Write(Keys1(), "[Row1,Col1]\r\nIcon=50\r\n[Row3,Col5]\r\nIcon=50\r\n");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    // With three rows there is no activity row, so the icon is the location itself. The 7 x 12
    // grid above takes 16 off, which leaves row 0 out of the numbering.
    EXPECT_EQ(KeyIconAt(0x11), 0x11);
    EXPECT_EQ(KeyIconAt(0x24), 50);
    EXPECT_EQ(keysState.IconKeyTable[50], 0x24) << "the later key in row-major order";
    EXPECT_STREQ(KeyContentsAt(0x01), "") << "no activity row below four rows";
    // 112 is 0x70, row 7 counted from 0, and -1 lies before the first key. Both must give false.
    EXPECT_FALSE(bIsActRowKey(112));
    EXPECT_FALSE(bIsActRowKey(-1));
    KeyContentsSet(0x01, "\xA4\x2A\x41");
    EXPECT_FALSE(bIsActRowKey(0x01)) << "exactly the two bytes";
}

// The table's empty entry is 0, which is also the location of the key in row 0, column 0:
// an entry of 0 names that key only while it carries the icon.
TEST_F(Keys, AnEmptyIconToKeyEntryIsZeroAndTheKeyAtLocationZeroIsStillFound) {
    frame::IntSettingSet(frame::status.Locations, 4);   // 2 x 2: every key is an icon key
    Write(Keys1(),
          "[Row1,Col1]\r\nIcon=0\r\nIconName=ZERO\r\n[Row1,Col2]\r\nIcon=7\r\nIconName=SEVEN\r\n"
          "[Row2,Col1]\r\nIcon=140\r\nIconName=FIRST\r\n[Row2,Col2]\r\nIcon=140\r\nIconName=LATER\r\n");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    const struct {
        int icon, entry, location;
        const char* label;
    } cases[] = {
        {0, 0, 0, "ZERO"},  {7, 0x01, 0x01, "SEVEN"}, {140, 0x11, 0x11, "LATER"},
        {5, 0, -1, ""},     {143, 0, -1, ""},
    };
    // Icons 0, 5 and 143 all have entry 0, but only icon 0 leads to a key, because only that one
    // is what key (0, 0) carries. Code that needs the key must therefore ask IconKeyLocation and
    // not trust the raw entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.icon);
        EXPECT_EQ(keysState.IconKeyTable[c.icon], c.entry);
        EXPECT_EQ(IconKeyLocation(c.icon), c.location);
        EXPECT_STREQ(IconLabel(c.icon), c.label);
    }
    // 143 is the highest icon, so 144 is the first number past the range. Such numbers give -1 and
    // an empty label.
    for (int icon : {-1, 144, 255}) {
        EXPECT_EQ(IconKeyLocation(icon), -1) << icon;
        EXPECT_STREQ(IconLabel(icon), "") << icon;
    }
    char line[16];
    vocab::AppendIconName(line, line, sizeof line, 5);
    EXPECT_STREQ(line, " ") << "an icon no key carries has no name";

    // Key (0, 0) takes another icon: entry 0 of icon 0 is empty now.
    KeyIntSet(keysState.KeyGrid[0].Icon, 9);
    // The entry is 0 both before and after the change. The answer differs because the key at
    // location 0 now carries 9, so it no longer matches icon 0.
    EXPECT_EQ(IconKeyLocation(0), -1);
    EXPECT_STREQ(IconLabel(0), "");

    // Reading again clears every entry to 0 first.
    Write(Keys1(), "[Row1,Col2]\r\nIcon=8\r\n");
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    EXPECT_EQ(keysState.IconKeyTable[7], 0) << "icon 7 is no longer carried";
    EXPECT_EQ(IconKeyLocation(7), -1);
    EXPECT_EQ(IconKeyLocation(8), 0x01);
    EXPECT_EQ(IconKeyLocation(0), 0) << "the key of (0, 0) has its location icon 0 again";
}

TEST_F(Keys, SaveKeyDefsWritesTheGridOfTheLayoutAndReadsItBack) {
    frame::IntSettingSet(frame::status.Locations, 4);   // 2 x 2
    KeyTextSet(keysState.KeyGrid[0x11].Label, "Last");
    KeyTextCopy(keysState.KeyGrid[0x01].Contents, "\xA4\x05");
    // Slot 0x02 is row 0, column 2, one column past a 2 x 2 grid. Saving must skip it although the
    // record holds a label.
    KeyTextSet(keysState.KeyGrid[0x02].Label, "outside the grid");
    ASSERT_EQ(SaveKeyDefs(), 1);
    const std::string text = Read(Keys1());
    std::vector<std::string> headers;
    // Collects every header from its opening to its closing bracket, in file order, which also
    // checks that keys are written row by row. This works because no text in the grid has a
    // bracket.
    for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1))
        headers.push_back(text.substr(at, text.find(']', at) - at + 1));
    EXPECT_EQ(headers, (std::vector<std::string>{"[Row1,Col1]", "[Row1,Col2]", "[Row2,Col1]", "[Row2,Col2]"}));
    EXPECT_EQ(text.find("outside"), std::string::npos);
    ASSERT_EQ(ReadKeyDefFile(1), 1);
    EXPECT_STREQ(keysState.KeyGrid[0x11].Label, "Last");
    EXPECT_STREQ(KeyContentsAt(0x01), "\xA4\x05");
    EXPECT_STREQ(keysState.KeyGrid[0x02].Label, "") << "reset: not in the file";
}

TEST_F(Keys, TheDefaultKeysOfAnOverlayAreNumberedInTheAreasLanguage) {
    // The number in a name is row * columns + column + 1. Slot 0x48 with 9 columns gives 4 * 9 + 8
    // + 1 = 45, and slot 0x6B with 12 columns gives 6 * 12 + 11 + 1 = 84. The icon is the slot
    // less 16 in layouts with an activity row, so 0x6B becomes 0x5B, while layout 2 keeps 0x13.
    const struct {
        int locations, language;
        int slot, icon;
        const char* name;
        bool act_row;
    } cases[] = {
        {1, 0, 0x00, 0, "ICON_1", true},      {1, 0, 0x08, 8, "ICON_9", true},
        {1, 0, 0x10, 0, "ICON_10", false},    {1, 1, 0x48, 0x38, "Ikon_45", false},
        {5, 2, 0x6B, 0x5B, "IC\xD4NE_84", false}, {2, 3, 0x13, 0x13, "ICONO_8", false},
        {7, 4, 0x59, 0x49, "ICONO_60", false},
    };
    for (const auto& c : cases) {
        frame::IntSettingSet(frame::status.Locations, c.locations);
        frame::IntSettingSet(frame::status.Language, c.language);
        // Cleared for each case, so that the check at the end of the loop proves that LoadAreaKeys
        // marked the keys as changed.
        DbDirty[DIRTY_KEYS] = false;
        LoadAreaKeys();
        EXPECT_EQ(KeyIconAt(c.slot), c.icon) << c.locations << " " << c.slot;
        EXPECT_STREQ(keysState.KeyGrid[c.slot].IconName, c.name);
        EXPECT_EQ(bIsActRowKey(c.slot), c.act_row);
        // Activity-row keys share their icons with the row below: 0x08 and 0x18 both carry icon 8.
        // The later key wins the table entry, so looking up the icon would not lead back to the
        // activity-row key.
        if (!c.act_row) {
            EXPECT_EQ(keysState.IconKeyTable[c.icon], c.slot);
            EXPECT_STREQ(IconLabel(c.icon), c.name);
        }
        EXPECT_TRUE(DbDirty[DIRTY_KEYS]);
    }
    frame::IntSettingSet(frame::status.Locations, 1);
    LoadAreaKeys();
    // Icon 0x50 belonged to key 0x60 of the 7 x 12 layout loaded in the loop, as 0x60 - 16 = 0x50.
    EXPECT_EQ(keysState.IconKeyTable[0x50], NO_KEY) << "icons of the old layout are forgotten";
    EXPECT_STREQ(IconLabel(0x50), "");
}

TEST_F(Keys, TheFrameReadsTheGrid) {
    frame::IntSettingSet(frame::status.Locations, 1);
    LoadAreaKeys();
    KeyTextCopy(keysState.KeyGrid[0x23].Contents, "Hello");
    EXPECT_EQ(KeyIconAt(0x11), 1);
    EXPECT_STREQ(IconLabel(1), "ICON_11");
    EXPECT_STREQ(KeyContentsAt(0x23), "Hello");
    EXPECT_STREQ(KeyContentsAt(0x11), "");
    EXPECT_TRUE(bIsActRowKey(0x03));
    EXPECT_FALSE(bIsActRowKey(0x13));
    char line[64];
    char* end = vocab::AppendIconName(line, line, sizeof line, 1);
    EXPECT_STREQ(line, "ICON_11 ");
    // The returned pointer stands on the terminating zero, after seven letters and a space, so the
    // next name can be appended there.
    EXPECT_EQ(end, line + 8);
}

// ---------------------------------------------------------------- a whole vocabulary

// Builds a vocabulary through the program's own writers: key grid, pages with keys, maps and
// scenes, activities with keys and hidden keys, sequences and spellings.
void GenerateVocabulary() {
    // The layout must be set before LoadAreaKeys, which numbers the default keys by it. The loop
    // then overwrites three of them, the last being the bottom right key, 0x6B.
    frame::IntSettingSet(frame::status.Locations, 5);
    LoadAreaKeys();
    for (int slot : {0x13, 0x27, 0x6B}) {
        KeyRecord& k = keysState.KeyGrid[slot];
        KeyTextSet(k.Label, "Label\xE9 of key");
        KeyTextSet(k.IconFile, "ZYN");
        KeyTextCopy(k.Contents, "\xA4\x8C(Food)say \x01\xFF");
        KeyIntSet(k.Color, 0x102030 + slot);
        KeyIntSet(k.Transparent, slot & 1);
        KeyIntSet(k.Font, 3);
        KeyIntSet(k.TextColor, 0xABCDEF);
    }
    // Bytes not listed are zero, so the header is the same in every run. Only page 70 gets it; the
    // other pages pass a null pointer.
    uint8_t scene[SCENE_HDR_SIZE] = {1, 0, 'S', 'E', 'A'};
    scene[28] = 30;
    for (int p : {4, 70, 1000}) {
        ASSERT_TRUE(CreatePageHeader(p, p == 70 ? 7 : 5, ("Page " + std::to_string(p)).c_str(),
                                     p == 70 ? scene : nullptr));
        for (int l : {0x00, 0x15, 0x6B}) {
            // Key 0 has no trailing space and the others do, so a trailing space lost on the way
            // would show up in the byte comparison. Key 0 also goes without icon name and font, to
            // cover absent fields.
            const std::string m = "key " + std::to_string(l) + (l ? " " : "");
            const uint8_t font[4] = {1, 2, 3, 4};
            ASSERT_EQ(WritePageKey(p, l,
                                   {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                    .iconName = l ? "ICO" : nullptr, .label = "Lbl", .recorded = l == 0x15,
                                    .colour = l == 0x6B ? 0x80112233u : NO_COLOR, .fontDef = l ? font : nullptr,
                                    .markB = l == 0}),
                      DB_OK);
        }
        ASSERT_EQ(SetPageSeeThrough(p, 0x15, 1), DB_OK);
    }
    for (int a : {0, 1, 65}) {
        ASSERT_EQ(WriteNewActivityHeader("ICN", ("Act " + std::to_string(a)).c_str(), "Prompt", a != 1, 0, a, NO_COLOR,
                                         -1),
                  DB_OK);
        ASSERT_EQ(AddActivityFrame(a, 2, 0, -1), DB_OK);
        const uint8_t usage[2] = {5, 1};
        ASSERT_EQ(WriteActivityKey(a, 1, 3,
                                   {.message = "act key", .messageLen = 7, .iconName = "ICO", .label = "L",
                                    .colour = 0x445566, .ppred = usage, .markA = 1}),
                  DB_OK);
        ASSERT_EQ(SetActivityKeyHidden(a, 1, 4, 1), DB_OK);
    }
    ASSERT_GE(AllocActivityNumber(), 0);
    ASSERT_GE(AllocPageNumber(1), 0);
    for (int i = 0; i < 30; ++i) {
        // Key lengths go round 1, 2 and 3. The first byte is i * 4, at most 116, and differs for
        // each record, so even the one-byte keys do not collide.
        const uint8_t key[3] = {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(i), 7};
        const std::string m = "sequence " + std::to_string(i);
        ASSERT_EQ(DbWriteRecord(SEQ_AREA, key, 1 + i % 3,
                                {.message = m.data(), .messageLen = static_cast<int>(m.size()),
                                 .iconName = i % 2 ? "ICO" : nullptr, .markA = i % 2}),
                  DB_OK);
    }
    frame::IntSettingSet(frame::status.CrntPage, 70);
    strcpy(dbFolders.CurrentAreaName, "Home");
}

// The order counts: the round-trip test looks into KEYS.1 as entry 6 of what it has read.
const char* const kAreaFiles[] = {"SEQUICON.1", "SPELL.1", "TTSDICT", "IR",        "PAGE.1",
                                  "ACT.1",      "KEYS.1",  "AREA.1",  "SETTINGS.1"};

std::string SelfExe() {
    char path[4096];
    // readlink does not end the path with a zero, so one byte is kept free for it. On failure the
    // result is empty, and the command built from it cannot start.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

TEST_F(Keys, AGeneratedVocabularyGoesThroughAFreshProcessByteForByte) {
    // A failed ASSERT in there only leaves that function. The test is then marked as failed, but
    // it carries on from here.
    GenerateVocabulary();
    ASSERT_EQ(SaveAllData(1, 0, 0, 0), 1);
    std::vector<std::string> first;
    for (const char* name : kAreaFiles) first.push_back(Read(std::string("\\Storage Card\\VOC\\") + name));
    EXPECT_NE(first[6].find("[Row7,Col12]"), std::string::npos);
    // The hex of the contents set on the three keys, up to the first digit of the 01 byte.
    EXPECT_NE(first[6].find("Contents=A48C28466F6F6429736179200"), std::string::npos);

    // Another process loads the folder and saves everything again.
    const std::string cmd = "TOLVERN_RESAVE_ROOT='" + root_.path().string() + "' '" + SelfExe() +
                            "' --gtest_filter=Keys.SplitLineGivesLinesAndPiecesOfLongLines >/dev/null 2>&1";
    // The filter must match an existing test, since googletest sets up no environments when
    // nothing is selected; renaming that test means changing the filter. The variable is set for
    // the child alone, so this process does not resave. The result is 0 only if the child ran and
    // exited with 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // An exit code of 0 is not enough: had the child missed the variable, it would have run the
    // one selected test and also ended with 0. The marker file is written only after a successful
    // save.
    ASSERT_TRUE(Exists("\\Storage Card\\resaved")) << "the other process ran";
    for (size_t i = 0; i < std::size(kAreaFiles); ++i)
        EXPECT_EQ(Read(std::string("\\Storage Card\\VOC\\") + kAreaFiles[i]), first[i]) << kAreaFiles[i];
}

// The other process of the test above: started with TOLVERN_RESAVE_ROOT, it loads the
// vocabulary of that device root, saves everything again and ends before any test runs.
class ResaveEnvironment : public ::testing::Environment {
public:
    // Without the variable this does nothing and the tests run as usual. Otherwise the device root
    // is set first, because the load and save below work on paths under it.
    void SetUp() override {
        const char* root = getenv("TOLVERN_RESAVE_ROOT");
        if (!root) return;
        frame::bReportingOff = 1;
        plat::set_device_root(root);
        DbInitMemory(1);
        bool ok = LoadVocabularyFolder(nullptr, 1) == 1;
        RebuildPageNames();
        // Checks one page name and one key label before saving, so that files nobody loaded cannot
        // pass as unchanged. The name list has to be rebuilt first. After any failure the later
        // steps are skipped, so no save and no marker follow.
        ok = ok && strcmp(pageState.PageNames[70], "Page 70") == 0 && strcmp(keysState.KeyGrid[0x27].Label, "Label\xE9 of key") == 0;
        ok = ok && SaveAllData(1, 0, 0, 0) == 1;
        ok = ok && plat::write_file_atomic("\\Storage Card\\resaved", "1");
        // Ending the process here keeps the child from running tests, whose fixtures would work on
        // their own data.
        std::exit(ok ? 0 : 1);
    }
};
// Registered while the program starts, before main picks the tests. Googletest owns the object and
// deletes it; the pointer exists only so that the call has somewhere to run.
[[maybe_unused]] ::testing::Environment* const kResave = ::testing::AddGlobalTestEnvironment(new ResaveEnvironment);

}  // namespace
