// Sequence sets by name: the chooser's paging, the order of the names, the set directory
// records, the widening of old set keys, the set stream reader on sound and damaged streams,
// and the loading of a stored set into the masking lists with its report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"
#include "vocabfiles/seqsets.h"

using namespace vocabfiles;

namespace {

TEST(SeqSetChooser, Paging) {
    struct Case {
        int first, count, previous, next, active;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 3},       // no names: the controls only
        {0, 5, 0, 0, 8},       // one page: the page stays
        {0, 36, 0, 0, 39},     // a full single page
        {0, 37, 36, 36, 39},   // two pages of 36 and 1
        {36, 37, 0, 0, 4},
        // A count that is a multiple of 36: previous from the first page shows the last page
        // with names (36, not the empty page at 72).
        {0, 72, 36, 36, 39},
        {36, 72, 0, 0, 39},
        {0, 108, 72, 36, 39},
        {72, 108, 36, 0, 39},
        {0, 4000, 3996, 36, 39},
        {3996, 4000, 3960, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << " of " << c.count);
        EXPECT_EQ(ChooserPreviousFirst(c.first, c.count), c.previous);
        EXPECT_EQ(ChooserNextFirst(c.first, c.count), c.next);
        EXPECT_EQ(ChooserActiveItems(c.first, c.count), c.active);
    }
}

TEST(SeqSetChooser, NamesSortCaseInsensitivelyAsWideTexts) {
    struct Case {
        std::vector<std::string> names, sorted;
    };
    const std::vector<Case> cases = {
        {{"beta", "Alpha", "alpha2", "Zed", "\xE9" "clair", "Eve"},
         {"Alpha", "alpha2", "beta", "Eve", "Zed", "\xE9" "clair"}},
        // Capitals of Latin-1 fold to their small letters; texts that compare equal stand
        // where the selection sort's swaps leave them.
        {{"\xC9t\xE9", "\xE9t\xE9", "Ete"}, {"Ete", "\xE9t\xE9", "\xC9t\xE9"}},
        {{"b", "a"}, {"a", "b"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        MaskNames.count = static_cast<int>(c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) snprintf(MaskNames.name[i], MASK_NAME_SIZE, "%s", c.names[i].c_str());
        SortMaskNames();
        std::vector<std::string> got(MaskNames.name, MaskNames.name + MaskNames.count);
        EXPECT_EQ(got, c.sorted);
    }
}

TEST(SeqSetKeys, WidenSetKey) {
    struct Case {
        std::vector<uint8_t> key;
        std::vector<uint8_t> widened;
    };
    const std::vector<Case> cases = {
        {{0xE0, 5}, {0xE0, 5, 0}},
        {{0xE4, 5, 1}, {0xE4, 5, 1, 0}},
        {{0xE0, 5, 1}, {0xE0, 5, 1}},         // already 3 bytes
        {{0xE4, 5, 1, 2}, {0xE4, 5, 1, 2}},   // already 4 bytes
        {{0xE0}, {0xE0}},
        {{0xE4, 5}, {0xE4, 5}},
        {{17, 18}, {17, 18}},                 // an icon sequence
        {{0xE1, 5}, {0xE1, 5}},
    };
    for (const Case& c : cases) {
        uint8_t key[8] = {};
        std::copy(c.key.begin(), c.key.end(), key);
        int length = static_cast<int>(c.key.size());
        WidenSetKey(key, &length);
        EXPECT_EQ(std::vector<uint8_t>(key, key + length), c.widened);
    }
}

// ---------------------------------------------------------------- the stream

std::string Item(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += static_cast<char>(b);
    return s + '\xFF';
}
const std::string E = "\xFF";

// A set of two sequences, a function list, two grid slots, a page key, an activity key, a
// stored sequence and one visible activity.
std::string SoundStream() {
    return Item({18, 19}) + Item({20}) + E + Item({199, 2, 30, 31}) + E + Item({1, 18}) + E +
           Item({144, 7, 2, 0x24}) + Item({241, 10, 1, 3}) + Item({18, 19}) + E + Item({9, 0});
}

TEST(SeqSetStreamReader, SoundStreams) {
    SeqSetStream s = ReadSeqSetStream({SoundStream()});
    EXPECT_EQ(s.problems, 0);
    EXPECT_EQ(s.sequences, (std::vector<std::vector<uint8_t>>{{18, 19}, {20}}));
    EXPECT_EQ(s.functions, (std::vector<uint8_t>{199, 2, 30, 31}));
    EXPECT_EQ(s.slots, (std::vector<uint8_t>{1, 18}));
    EXPECT_EQ(s.keys, (std::vector<std::vector<uint8_t>>{{144, 7, 2, 0x24}, {241, 10, 1, 3}, {18, 19}}));
    EXPECT_EQ(s.activities, (std::vector<uint8_t>{9, 0}));

    // Every section empty: each written as two empty items; no function list is 199, 0.
    const std::string empty = E + E + Item({199, 0}) + E + E + E + E + E + E;
    s = ReadSeqSetStream({empty});
    EXPECT_EQ(s.problems, 0);
    EXPECT_TRUE(s.sequences.empty() && s.slots.empty() && s.keys.empty() && s.activities.empty());
    EXPECT_EQ(s.functions, (std::vector<uint8_t>{199, 0}));

    // Items never straddle pieces: the same stream cut between items reads the same.
    const std::string whole = SoundStream();
    const size_t cut = whole.find('\xFF', 4) + 1;
    s = ReadSeqSetStream({whole.substr(0, cut), whole.substr(cut)});
    EXPECT_EQ(s.problems, 0);
    EXPECT_EQ(s.keys.size(), 3u);
}

TEST(SeqSetStreamReader, DamagedStreamsLoseOnlyWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        size_t sequences, keys;
    };
    const std::string longPath = std::string(55, '\x05') + E;
    const std::vector<Case> cases = {
        {"path over 54 bytes", {longPath + Item({20}) + E + Item({199, 0}) + E + E + E + E + E + E}, 1, 0},
        {"path with a zero byte", {Item({3, 0, 4}) + E + Item({199, 0}) + E + E + E + E + E + E}, 0, 0},
        {"no function list where it belongs", {Item({20}) + E + Item({7, 7}) + E + E + E + E + E + E}, 1, 0},
        {"keys of the wrong length", {E + E + Item({199, 0}) + E + E + E + Item({144, 1, 1}) + Item({241, 1, 1, 1, 1}) + Item({1, 2, 3, 4, 5, 6}) + Item({250, 1, 2, 3}) + E + E}, 0, 2},
        {"grid slot outside the grid", {E + E + Item({199, 0}) + E + Item({0, 200, 3}) + E + E + E + E}, 0, 0},
        {"odd activity row", {E + E + Item({199, 0}) + E + E + E + E + E + Item({9, 0, 4})}, 0, 0},
        {"unterminated last item", {SoundStream() + "\x01\x02"}, 2, 3},
        {"items after the last section", {SoundStream() + Item({1}) + Item({2})}, 2, 3},
        {"no pieces", {}, 0, 0},
        {"one lone terminator", {E}, 0, 0},
        {"pieces of nothing", {"", "", ""}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeqSetStream s = ReadSeqSetStream(c.pieces);
        EXPECT_GT(s.problems, 0);
        EXPECT_EQ(s.sequences.size(), c.sequences);
        EXPECT_EQ(s.keys.size(), c.keys);
        for (const auto& p : s.sequences) EXPECT_LE(p.size(), static_cast<size_t>(SEQ_PATH_MAX));
        for (uint8_t b : s.slots) EXPECT_TRUE(b >= 1 && b <= vocab::KEY_SLOTS);
        EXPECT_EQ(s.activities.size() % 2, 0u);
    }
}

TEST(SeqSetStreamReader, EveryCutOfASoundStreamIsReadSafely) {
    const std::string whole = SoundStream();
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const SeqSetStream s = ReadSeqSetStream({whole.substr(0, n)});
        EXPECT_GT(s.problems, 0);
        // What was read before the cut is what the whole stream holds there.
        const SeqSetStream full = ReadSeqSetStream({whole});
        ASSERT_LE(s.sequences.size(), full.sequences.size());
        for (size_t i = 0; i < s.sequences.size(); ++i) EXPECT_EQ(s.sequences[i], full.sequences[i]);
    }
}

// ---------------------------------------------------------------- the database

struct SeqSetDbTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
        vocab::RebuildPageNames();
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        MaskNames = MaskNameList{};
        seqSetFlags.SeqSetReportWanted = false;
    }
    void TearDown() override {
        FreeSequenceLists();
        seqSetFlags.SeqSetReportWanted = false;
        vtest::DbFixture::TearDown();
    }
    static void Directory(int n, const char* name, int pieces) {
        ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {0xE0, static_cast<uint8_t>(n & 255), static_cast<uint8_t>(n >> 8)},
                             std::string(1, static_cast<char>(pieces)), nullptr, name),
                  1);
    }
    static void Piece(int n, int piece, const std::string& bytes) {
        ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {0xE4, static_cast<uint8_t>(n & 255), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(piece)}, bytes), 1);
    }
    static void BuildLists() {
        RavuRebuild(nullptr);
        ASSERT_TRUE(AllocSequenceLists());
        ASSERT_EQ(BuildSequenceLists(1), 1);
    }
    static SeqRecord* Entry(const std::string& word) {
        const int i = FindSeqByText(SeqLists.count, 0, word.c_str());
        return i < 0 ? nullptr : SeqLists.all[i];
    }
};

TEST_F(SeqSetDbTest, DirectoryNamesAndLookup) {
    EXPECT_FALSE(ListSequenceSets());
    Directory(0, "Animals", 1);
    Directory(300, "colours", 2);
    Directory(3999, "Last", 4);
    // Not directory records: a piece, and a 2-byte key an old file left.
    Piece(0, 0, E);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {0xE0, 9}, "x", nullptr, "Stray"), 1);
    EXPECT_TRUE(ListSequenceSets());
    SortMaskNames();
    std::vector<std::string> names(MaskNames.name, MaskNames.name + MaskNames.count);
    EXPECT_EQ(names, (std::vector<std::string>{"Animals", "colours", "Last"}));

    int number = -1, pieces = -1;
    EXPECT_EQ(FindSequenceSet("COLOURS", &number, &pieces), 1);
    EXPECT_EQ(number, 300);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(FindSequenceSet("last", &number, &pieces), 1);
    EXPECT_EQ(number, 3999);
    EXPECT_EQ(FindSequenceSet("Stray", &number, &pieces), 0);
    EXPECT_EQ(FindSequenceSet("", &number, &pieces), 0);
    EXPECT_EQ(FindSequenceSet("none", &number, &pieces), 0);
}

TEST_F(SeqSetDbTest, LoadUnmasksTheSetsEntriesAndReportsThem) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, "cat"), 1);
    BuildLists();
    SeqRecord* dog = Entry("dog");
    SeqRecord* cat = Entry("cat");
    ASSERT_TRUE(dog && cat);
    dog->masked = cat->masked = 1;
    // The set unmasks dog; its stream is split over two pieces.
    const std::string first = Item({18, 19}) + E;
    const std::string rest = Item({199, 0}) + E + E + E + E + E + E;
    Directory(4, "Pets", 2);
    Piece(4, 0, first);
    Piece(4, 1, rest);
    // The report names the icons by the labels the keys that carry them show: their own, or
    // else their icons' names.
    vocab::IconKeyTableSet(17, 0x01);
    vocab::IconKeyTableSet(18, 0x02);
    vocab::KeyTextSet(vocab::keysState.KeyGrid[0x01].Label, "big");
    vocab::KeyTextSet(vocab::keysState.KeyGrid[0x02].Label, "");
    vocab::KeyTextSet(vocab::keysState.KeyGrid[0x02].IconName, "brown");
    seqSetFlags.SeqSetReportWanted = true;
    int missing = -1;
    EXPECT_EQ(LoadSequenceSet(4, 2, &missing), 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(dog->masked, 0);
    EXPECT_EQ(cat->masked, 1);
    const std::string report = Read(SEQ_SET_REPORT);
    EXPECT_NE(report.find("CORE Sequence:\r\nbig brown \r\ndog\r\n\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("cat"), std::string::npos) << report;
    EXPECT_NE(report.find("Main Activity Row:\r\n\r\n"), std::string::npos) << report;
}

TEST_F(SeqSetDbTest, ASetWithSequencesThatAreGoneIsIncomplete) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    BuildLists();
    Directory(1, "Old", 1);
    Piece(1, 0, Item({18, 19}) + Item({50, 51}) + Item({60}) + E + Item({199, 0}) + E + E + E + E + E + E);
    int missing = -1;
    EXPECT_EQ(LoadSequenceSet(1, 1, &missing), 0);
    EXPECT_EQ(missing, 2);
    EXPECT_EQ(Entry("dog")->masked, 0);
    // A report is written only when asked for.
    EXPECT_FALSE(Exists(SEQ_SET_REPORT));
}

TEST_F(SeqSetDbTest, MergeOfAnIncompleteSetKeepsItAsStoredAndSaysWhatIsMissing) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    BuildLists();
    Directory(2, "Old", 1);
    const std::string stored = Item({18, 19}) + Item({50}) + E + Item({199, 0}) + E + E + E + E + E + E;
    Piece(2, 0, stored);
    frame::IntSettingSet(frame::status.VocMaskListLoaded, 2);
    frame::StringSettingSet(frame::status.VocMaskListName, "Other");
    EXPECT_EQ(LoadSequenceSetByName("old", 1), 1);
    // The pieces are as they were, the list in use keeps its name and is marked changed.
    EXPECT_EQ(vtest::Get(vocab::SEQ_AREA, {0xE4, 2, 0, 0}), stored);
    EXPECT_STREQ(static_cast<const char*>(frame::status.VocMaskListName), "Other");
    EXPECT_EQ(frame::status.bVocMaskListModified, 1);
}

TEST_F(SeqSetDbTest, DamagedPiecesChangeNothingSaved) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    BuildLists();
    const std::string before = vtest::AreaBytes(vocab::SEQ_AREA);
    // The directory says 5 pieces, only one exists and it is cut inside an item.
    Directory(3, "Cut", 5);
    Piece(3, 0, Item({18, 19}) + std::string(60, '\x07'));
    const std::string stored = vtest::AreaBytes(vocab::SEQ_AREA);
    int missing = -1;
    EXPECT_EQ(LoadSequenceSet(3, 5, &missing), 1);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(Entry("dog")->masked, 0);
    EXPECT_NE(before, stored);
    EXPECT_EQ(vtest::AreaBytes(vocab::SEQ_AREA), stored);
}

}  // namespace
