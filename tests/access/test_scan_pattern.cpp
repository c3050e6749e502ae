// Stored scan patterns over a fake record store: records of any length and blocks off the grid
// give what fits, clipped; the editor's store writes only a pattern that differs from the
// layout's own; the pattern deletions; the key-block flags; the ScanOrder moves; the editor's
// block list.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "access/scan.h"
#include "access/scan_pattern.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/globals.h"

using namespace access_methods;
using frame::status;

namespace {

using Key = std::pair<int, std::vector<uint8_t>>;
// Keyed by area and key bytes together, since the same bytes in two areas are different records.
// It is a global because the ScanHost services below are lambdas without captures, and SetUp
// empties it so that no record reaches the next test.
std::map<Key, std::vector<uint8_t>> g_records;

// Puts a pattern in its record form: five bytes a block (row, column, rows, columns, type), each
// with its high bit set. {1, 2, 1, 1, 9} becomes 81 82 81 81 89, the same bytes StoreScanPattern
// is expected to write.
std::vector<uint8_t> stored(std::initializer_list<int> bytes) {
    std::vector<uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b | 0x80));
    return out;
}

struct PatternTest : ::testing::Test {
    void SetUp() override {
        SettingsReset(status);
        g_records.clear();
        ScanHost = ScanServices{};
        // Overlay 2 is a grid of 2 x 4 and every other number, 6 included, one of 5 x 9; the
        // clipping expected below follows from these sizes.
        ScanHost.grid_size = [](int overlay, int* rows, int* cols) {
            *rows = overlay == 2 ? 2 : 5;
            *cols = overlay == 2 ? 4 : 9;
        };
        // Copies at most cap bytes but returns the record's full length, or -1 without a record.
        // The count can therefore exceed what was copied, and the caller has to bound it by its
        // own buffer.
        ScanHost.record_read = [](int area, const uint8_t* key, int len, uint8_t* out, int cap) {
            auto it = g_records.find({area, std::vector<uint8_t>(key, key + len)});
            if (it == g_records.end()) return -1;
            const int n = static_cast<int>(it->second.size());
            std::copy(it->second.begin(), it->second.begin() + std::min(n, cap), out);
            return n;
        };
        ScanHost.record_write = [](int area, const uint8_t* key, int len, const uint8_t* data, int n) {
            g_records[{area, std::vector<uint8_t>(key, key + len)}] = std::vector<uint8_t>(data, data + n);
            return 1;
        };
        ScanHost.record_delete = [](int area, const uint8_t* key, int len) {
            return g_records.erase({area, std::vector<uint8_t>(key, key + len)}) ? 1 : -1;
        };
        // Deletes by area, prefix and exact key length. The length counts: the default pattern of
        // layout 2 has the key {C5, 2}, which is also how every home pattern's key {C5, 2, layout}
        // begins.
        ScanHost.record_delete_matching = [](int area, const uint8_t* prefix, int plen, int klen) {
            int n = 0;
            for (auto it = g_records.begin(); it != g_records.end();) {
                const auto& k = it->first.second;
                // The length is compared before the bytes, so std::equal does not run past a key
                // shorter than the prefix, as long as klen is at least plen.
                if (it->first.first == area && static_cast<int>(k.size()) == klen && std::equal(prefix, prefix + plen, k.begin())) {
                    // erase returns the entry after the deleted one, so the iterator is advanced
                    // only in the other branch; advancing it here too would skip an entry.
                    it = g_records.erase(it);
                    ++n;
                } else {
                    ++it;
                }
            }
            return n;
        };
    }
    void TearDown() override { ScanHost = ScanServices{}; }
    // Returns the loaded elements as a vector to compare whole. The buffer has PATTERN_SLOTS
    // places, more than MAX_BLKS, because the text area and user keys elements follow the blocks.
    // In mode 0 a page's pattern is looked for, in mode 2 the home pattern.
    static std::vector<ScanElement> load(int overlay, int mode) {
        ScanElement out[PATTERN_SLOTS];
        int n = -1;
        LoadScanPattern(overlay, out, &n, 1, mode);
        return std::vector<ScanElement>(out, out + n);
    }
};

TEST_F(PatternTest, TheStoredPatternOfTheScreenIsScannedElseTheDefaultElseTheGenerated) {
    // 70 is 1 * 64 + 6, and the low part comes first in the key.
    IntSettingSet(status.CrntPage, 70);   // page bytes 6, 1
    // With "K" alone no extra elements are added, so the sizes and lists below are the key blocks
    // only.
    StringSettingSet(status.ScanOrder, "K");
    // Nothing stored: one block per row.
    EXPECT_EQ(load(1, 0).size(), 5u);
    // The default pattern's key is {C5, layout}. With no page or home record yet, both modes fall
    // back to it.
    g_records[{2, {0xC5, 1}}] = stored({1, 2, 1, 1, 9});
    EXPECT_EQ(load(1, 0), (std::vector<ScanElement>{{1, 2, 1, 1, 9}}));
    EXPECT_EQ(load(1, 2), (std::vector<ScanElement>{{1, 2, 1, 1, 9}}));
    // The page's key puts the page bytes before C5 and the layout, in area 6; the home's is {C5,
    // 2, layout} in area 2. The default record stays stored, so the results show that both take
    // precedence over it.
    g_records[{6, {6, 1, 0xC5, 1}}] = stored({0, 0, 2, 9, 1});
    g_records[{2, {0xC5, 2, 1}}] = stored({4, 0, 1, 9, 1});
    EXPECT_EQ(load(1, 0), (std::vector<ScanElement>{{0, 0, 2, 9, 1}}));   // page mode: the page's
    EXPECT_EQ(load(1, 2), (std::vector<ScanElement>{{4, 0, 1, 9, 1}}));   // communication mode: the home
}

TEST_F(PatternTest, BadStoredPatternsGiveWhatFitsTheGridAndTheBuffer) {
    // T and L each add one element after the blocks, the text area and the user keys, while W adds
    // none here: hence the two extras in every expectation below.
    StringSettingSet(status.ScanOrder, "KWTL");
    struct Case {
        const char* what;
        std::vector<uint8_t> record;
        std::vector<ScanElement> keys;
    };
    std::vector<uint8_t> many;
    // 400 single-key blocks make a record of 2000 bytes, all of them on the grid, so that only the
    // limit on the number of blocks can drop any. Block 149, the last one kept, is at row 4,
    // column 5.
    for (int i = 0; i < 400; ++i)
        for (int b : {i % 5, i % 9, 1, 1, 9}) many.push_back(static_cast<uint8_t>(b | 0x80));
    // Spans are cut to what is left of the 5 x 9 grid: the block at row 3, column 7 asking for 9 x
    // 9 keeps 5 - 3 = 2 rows and 9 - 7 = 2 columns. A start at row 5 or column 9 is already
    // outside, so the whole block goes while later ones are still read.
    const Case cases[] = {
        {"a block past the edge is cut", stored({3, 7, 9, 9, 1}), {{3, 7, 2, 2, 1}}},
        {"a block off the grid goes", stored({5, 0, 1, 1, 9, 0, 9, 1, 1, 9, 0, 0, 1, 1, 9}), {{0, 0, 1, 1, 9}}},
        {"other type bytes go", stored({0, 0, 1, 1, 2, 1, 0, 1, 1, 24, 2, 0, 1, 9, 1}), {{2, 0, 1, 9, 1}}},
        {"empty spans go", stored({0, 0, 0, 3, 1, 1, 1, 2, 0, 1}), {}},
        {"a tail shorter than a block is not read", stored({1, 1, 1, 1, 9, 2, 2}), {{1, 1, 1, 1, 9}}},
    };
    for (const Case& c : cases) {
        g_records[{2, {0xC5, 1}}] = c.record;
        std::vector<ScanElement> got = load(1, 2);
        // An empty result falls back to the generated rows.
        if (c.keys.empty()) {
            EXPECT_EQ(got.size(), 5u + 2) << c.what;
            continue;
        }
        std::vector<ScanElement> want = c.keys;
        want.push_back({0, 0, 0, 0, EL_TEXT});
        want.push_back({0, 0, 0, 0, EL_USER_KEYS});
        EXPECT_EQ(got, want) << c.what;
    }
    // 400 blocks: the first 150, then the extras, within the 153 slots.
    g_records[{2, {0xC5, 1}}] = many;
    const std::vector<ScanElement> got = load(1, 2);
    ASSERT_EQ(got.size(), static_cast<size_t>(MAX_BLKS + 2));
    EXPECT_EQ(got[149], (ScanElement{149 % 5, 149 % 9, 1, 1, 9}));
    EXPECT_EQ(got[150].type, EL_TEXT);
}

TEST_F(PatternTest, QuarterBlocksAreClippedToTheGrid) {
    IntSettingSet(status.QuarterRC, 1);
    // Overlay 6's blocks are made for 9 x 16: on a 5 x 9 grid what lies on it is cut to it.
    ScanElement out[MAX_BLKS];
    // The three clipped blocks still cover the grid exactly once: 9 + 32 + 4 = 45 places.
    const int n = DefaultScanBlocks(6, out, 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0], (ScanElement{0, 0, 1, 9, 1}));
    EXPECT_EQ(out[1], (ScanElement{1, 0, 4, 8, 1}));
    EXPECT_EQ(out[2], (ScanElement{1, 8, 4, 1, 1}));
}

TEST_F(PatternTest, AnEditedPatternIsStoredOnlyWhenItDiffersFromTheLayoutsOwn) {
    ScanElement reference[MAX_BLKS];
    const int nref = DefaultScanBlocks(1, reference, 0);
    // A record has to be there first, or the deletion expected next would not show.
    g_records[{2, {0xC5, 1}}] = stored({0, 0, 1, 1, 9});
    EXPECT_TRUE(StoreScanPattern(PATTERN_OF_DEFAULT, 1, reference, nref, reference, nref));
    EXPECT_TRUE(g_records.empty()) << "a pattern equal to the generated one deletes the record";
    const ScanElement one[] = {{1, 2, 1, 1, 9}};
    EXPECT_TRUE(StoreScanPattern(PATTERN_OF_DEFAULT, 1, one, 1, reference, nref));
    // The extra parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((g_records[{2, {0xC5, 1}}]), (std::vector<uint8_t>{0x81, 0x82, 0x81, 0x81, 0x89}));
    // A page number in place of PATTERN_OF_DEFAULT or PATTERN_OF_HOME stores under that page's
    // key, here with the page bytes 6 and 1.
    EXPECT_TRUE(StoreScanPattern(70, 1, one, 1, reference, nref));
    EXPECT_EQ(g_records.count({6, {6, 1, 0xC5, 1}}), 1u);
    // The count of 0 differs from the reference, yet nothing is written.
    EXPECT_TRUE(StoreScanPattern(PATTERN_OF_HOME, 2, one, 0, reference, nref));
    EXPECT_EQ(g_records.count({2, {0xC5, 2, 2}}), 0u) << "an empty pattern is not stored";
}

TEST_F(PatternTest, DefaultEverywhereDeletesHomeAndPagePatternsOfEveryLayoutButNotTheDefaults) {
    // Three layouts with a home pattern and two page patterns each make the 9 deletions expected.
    // The pages lie far apart, 4 and 62 * 64 + 31 = 3999, so the deletion cannot depend on the
    // current page.
    for (int layout : {1, 2, 5}) {
        g_records[{2, {0xC5, 2, static_cast<uint8_t>(layout)}}] = stored({0, 0, 1, 1, 9});
        g_records[{6, {4, 0, 0xC5, static_cast<uint8_t>(layout)}}] = stored({0, 0, 1, 1, 9});
        g_records[{6, {31, 62, 0xC5, static_cast<uint8_t>(layout)}}] = stored({0, 0, 1, 1, 9});
    }
    g_records[{2, {0xC5, 2}}] = stored({0, 0, 1, 1, 9});   // the default pattern of layout 2
    g_records[{6, {4, 0, 0x12}}] = {'k'};                   // a page key
    EXPECT_EQ(DeleteCustomPatterns(), 9);
    EXPECT_EQ(g_records.size(), 2u);
    EXPECT_EQ(g_records.count({2, {0xC5, 2}}), 1u);

    // Both deletions below take the layout from Locations, so only layout 2's records may go.
    IntSettingSet(status.Locations, 2);
    g_records[{2, {0xC5, 2, 2}}] = stored({0, 0, 1, 1, 9});
    g_records[{2, {0xC5, 2, 1}}] = stored({0, 0, 1, 1, 9});
    DeleteDefaultPattern();
    DeleteHomePattern();
    EXPECT_EQ(g_records.count({2, {0xC5, 2}}), 0u);
    EXPECT_EQ(g_records.count({2, {0xC5, 2, 2}}), 0u);
    EXPECT_EQ(g_records.count({2, {0xC5, 2, 1}}), 1u) << "another layout's home pattern stays";
}

// The same two records go through all three calls, so the order matters: the calls that must keep
// them come before the one that deletes them.
TEST_F(PatternTest, AMethodWithAnotherPatternKindDeletesTheLayoutsDefaultAndHome) {
    g_records[{2, {0xC5, 1}}] = stored({0, 0, 1, 1, 9});
    g_records[{2, {0xC5, 2, 1}}] = stored({0, 0, 1, 1, 9});
    AccessMethodApply(1);   // Row/Column, as the settings are: nothing goes
    EXPECT_EQ(g_records.size(), 2u);
    AccessMethodApply(30);  // Directed keeps the pattern settings
    EXPECT_EQ(g_records.size(), 2u);
    AccessMethodApply(5);   // Column/Row
    EXPECT_TRUE(g_records.empty());
    // The scan and its strategy are global and TearDown resets only ScanHost, so they are cleared
    // here for the tests that follow.
    ScanStop();
    ScanStrategy = nullptr;
}

TEST_F(PatternTest, KeyBlockFlagsMarkStartsAndFirstColumnsAndRows) {
    // The first block covers rows 1 and 2, columns 1 to 3. Key codes are row * 16 + column, so
    // 0x22 lies inside it but on neither its first row nor its first column and gets no flag. The
    // single-key block at 0x44 gets only the start flag, and 0x00 is in no block.
    g_records[{2, {0xC5, 1}}] = stored({1, 1, 2, 3, 1, 4, 4, 1, 1, 9});
    IntSettingSet(status.CrntPage, 0);
    StringSettingSet(status.ScanOrder, "LKT");   // the extra elements are no blocks
    struct Case {
        int key, flags;
    } cases[] = {
        {0x11, KEY_BLOCK_START | KEY_BLOCK_FIRST_COLUMN | KEY_BLOCK_FIRST_ROW},
        {0x12, KEY_BLOCK_FIRST_ROW}, {0x21, KEY_BLOCK_FIRST_COLUMN}, {0x22, 0}, {0x44, KEY_BLOCK_START}, {0x00, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyBlockFlags(0, 1, c.key), c.flags) << std::hex << c.key;
}

// Action 3 moves a letter one place later and takes it out when it is last, except K, which stays.
// Action 2 moves it one place earlier, or appends it when absent. An order with an unknown letter
// or without K is put right before the move: "XK" becomes "KWT", then L is appended; "WT" becomes
// "KWT", then W passes T.
TEST_F(PatternTest, ScanOrderMoves) {
    struct Case {
        const char* before;
        int action;
        char letter;
        const char* after;
    } cases[] = {
        {"KWT", 3, 'T', "KW"},   {"KWT", 3, 'K', "WKT"}, {"WTK", 3, 'K', "WTK"}, {"KW", 2, 'T', "KWT"},
        {"KWT", 2, 'T', "KTW"}, {"KWT", 2, 'K', "KWT"}, {"XK", 2, 'L', "KWTL"}, {"WT", 3, 'W', "KTW"},
    };
    for (const Case& c : cases) {
        StringSettingSet(status.ScanOrder, c.before);
        ScanOrderMove(c.action, c.letter);
        EXPECT_STREQ(status.ScanOrder, c.after) << c.before << " " << c.action << " " << c.letter;
    }
    StringSettingSet(status.ScanOrder, "TKL");
    EXPECT_EQ(ScanOrderPlace('K'), 1);
    EXPECT_EQ(ScanOrderPlace('W'), -1);
    // An unknown letter resets the order, which is then walked from its start.
    StringSettingSet(status.ScanOrder, "XK");
    // Loading rewrites the setting itself, so the order is compared after this call. The size is
    // the five generated rows and the text area.
    const std::vector<ScanElement> got = load(1, 0);
    EXPECT_STREQ(status.ScanOrder, "KWT");
    EXPECT_EQ(got.size(), 5u + 1);
}

TEST_F(PatternTest, TheEditorsBlockList) {
    PatternList list;
    // On an empty list there is nothing to select or change, and both calls report it by returning
    // false.
    EXPECT_FALSE(PatternSelectNext(list));
    EXPECT_FALSE(PatternSetBlockType(list, true));
    EXPECT_TRUE(PatternInsertBlock(list, 0x12, 0x12));
    EXPECT_EQ(list.blocks[0], (ScanElement{1, 2, 1, 1, 9})) << "one key is a single-key block";
    // The two keys are opposite corners, both included: 0x00 to 0x23 is 2 - 0 + 1 = 3 rows and 3 -
    // 0 + 1 = 4 columns.
    EXPECT_TRUE(PatternInsertBlock(list, 0x00, 0x23));
    EXPECT_EQ(list.blocks[1], (ScanElement{0, 0, 3, 4, 1}));
    EXPECT_EQ(list.selected, 1) << "an appended block is selected";
    // The second corner may not lie above or left of the first; the corners are not swapped, and
    // the list stays as it was.
    EXPECT_FALSE(PatternInsertBlock(list, 0x23, 0x11));
    list.selected = 0;
    EXPECT_TRUE(PatternInsertBlock(list, 0x30, 0x30));   // after the selected one, not selected
    EXPECT_EQ(list.blocks[1], (ScanElement{3, 0, 1, 1, 9}));
    EXPECT_EQ(list.selected, 0);
    // Selection wraps both ways: with three blocks, the one before 0 is 2, and the one after 2 is
    // 0.
    EXPECT_TRUE(PatternSelectPrevious(list));
    EXPECT_EQ(list.selected, 2);
    EXPECT_TRUE(PatternSelectNext(list));
    EXPECT_EQ(list.selected, 0);
    // The type can be set apart from the size: this block of one key becomes an ordinary block.
    EXPECT_TRUE(PatternSetBlockType(list, false));
    EXPECT_EQ(list.blocks[0].type, EL_BLOCK);
    while (list.count < MAX_BLKS) ASSERT_TRUE(PatternInsertBlock(list, 0x00, 0x00));
    EXPECT_FALSE(PatternInsertBlock(list, 0x00, 0x00)) << "the list is full at 150";
}

}  // namespace
