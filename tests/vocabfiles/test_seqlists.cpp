// The masking screens' sequence lists: the three orders, the lists made from the word index
// (shorter paths kept, masked entries split off, hidden activities left out), the display
// text of a message and whether a key stays under a word list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "language/function_codes.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

// Builds a function element as it stands in a message: the byte 0xA4, the function's code and,
// when a parameter is given, that parameter in round brackets. An empty param leaves the brackets
// out altogether.
std::string SeqFn(uint8_t code, const std::string& param = "") {
    std::string s = {static_cast<char>(0xA4), static_cast<char>(code)};
    if (!param.empty()) s += "(" + param + ")";
    return s;
}

// Path shorthand: icon codes as "i17", page keys as "p70@35" (location byte), activity keys
// as "a9f0k2", tools as "t3".
std::string P(const std::string& steps) {
    // Each number is stored one higher than it is written, except in the marker bytes: "i17" gives
    // the byte 18. The steps must be well formed, since a letter without its digits makes
    // std::stoi throw.
    std::string out;
    size_t i = 0;
    while (i < steps.size()) {
        if (steps[i] == ' ') {
            ++i;
            continue;
        }
        const char kind = steps[i++];
        // Reads the digits at i and leaves i on the first character after them, so the calls below
        // have to stand in the order of the numbers in the text.
        auto num = [&] {
            size_t end = i;
            while (end < steps.size() && isdigit(static_cast<unsigned char>(steps[end]))) ++end;
            const int v = std::stoi(steps.substr(i, end - i));
            i = end;
            return v;
        };
        if (kind == 'i') out += static_cast<char>(num() + 1);
        if (kind == 't') out += static_cast<char>(RZ_TOOL + num());
        // Four bytes: the marker, the page's low six bits, its higher bits and the location.
        // "p70@35" gives 70 & 63 = 6, stored as 7, then 70 >> 6 = 1, stored as 2, then 36.
        if (kind == 'p') {
            const int page = num();
            ++i;   // '@'
            const int location = num();
            out += {static_cast<char>(RZ_PAGE_KEY), static_cast<char>((page & 63) + 1), static_cast<char>((page >> 6) + 1),
                    static_cast<char>(location + 1)};
        }
        // Also four bytes, but the frame is added to the marker instead of having a byte of its
        // own. "a9f0k2" gives RZ_ACT_KEY, 10, 1, 3.
        if (kind == 'a') {
            const int act = num();
            ++i;   // 'f'
            const int frameNo = num();
            ++i;   // 'k'
            const int key = num();
            out += {static_cast<char>(RZ_ACT_KEY + frameNo), static_cast<char>((act & 63) + 1),
                    static_cast<char>((act >> 6) + 1), static_cast<char>(key + 1)};
        }
    }
    return out;
}

// Makes a record by hand so that the orders can be tried without a database. A long text is cut to
// its array, but the path is copied whole and must fit r.path; len carries its length because no
// terminator is added.
SeqRecord Entry(const char* text, const std::string& path) {
    SeqRecord r{};
    snprintf(r.text, sizeof r.text, "%s", text);
    memcpy(r.path, path.data(), path.size());
    r.len = static_cast<int32_t>(path.size());
    return r;
}

// A comparison promises just the sign of its result, not its size, so the table is checked against
// -1, 0 and 1.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST(SeqListOrders, ComparisonTable) {
    struct Case {
        const char* name;
        int (*compare)(const SeqRecord&, const SeqRecord&);
        const char* textA;
        const char* pathA;
        const char* textB;
        const char* pathB;
        int expected;
    };
    // An expected -1 puts entry A before entry B. In word order "doG" stands after "DOGS" although
    // it is shorter: the first characters are compared unfolded, and 'd' (0x64) is above 'D'
    // (0x44). Where a text decides nothing, the path does.
    const std::vector<Case> cases = {
        // Word order.
        {"capital Z before small a", SeqCompareWord, "Zoo", "i1", "apple", "i2", -1},
        {"capital first letter first", SeqCompareWord, "Dog", "i5", "dog", "i1", -1},
        {"digit before letters", SeqCompareWord, "7up", "i1", "Apple", "i1", -1},
        {"equal first letters fold case", SeqCompareWord, "doG", "i1", "DOGS", "i1", 1},
        {"equal first letters fold case 2", SeqCompareWord, "dOg", "i1", "doe", "i1", 1},
        {"Latin-1 capitals fold", SeqCompareWord, "\xC9t\xC9", "i1", "\xE9t\xE9s", "i1", -1},
        {"non-letter first characters fold", SeqCompareWord, "'Tis", "i1", "'tis", "i1", 0},
        {"same text: shorter path", SeqCompareWord, "dog", "i19 p70@35", "dog", "i17 i18", 1},
        {"same text and length: path bytes", SeqCompareWord, "dog", "i17 i18", "dog", "i17 i19", -1},
        // First-icon order.
        {"first byte decides", SeqCompareFirstIcon, "z", "i3 i9", "a", "i4", -1},
        {"then bytes", SeqCompareFirstIcon, "z", "i3 i9", "a", "i3 i10", -1},
        {"then the shorter", SeqCompareFirstIcon, "z", "i3", "a", "i3 i10", -1},
        {"equal paths compare greater", SeqCompareFirstIcon, "a", "i3", "a", "i3", 1},
        {"page after icons", SeqCompareFirstIcon, "a", "p70@1", "b", "i100", 1},
        // Last-icon order.
        {"by last leading icon", SeqCompareLastIcon, "a", "i1 i9", "b", "i5 i7", 1},
        {"icons before pages", SeqCompareLastIcon, "a", "p70@1", "b", "i140", 1},
        {"icons then page: its icons count", SeqCompareLastIcon, "a", "i19 p70@35", "b", "i20", -1},
        {"same last icon, equal runs by bytes", SeqCompareLastIcon, "a", "i2 i9", "b", "i1 i9", 1},
        {"same last icon, shorter run first", SeqCompareLastIcon, "a", "i1 i2 i9", "b", "i1 i9", 1},
        {"equal runs compare equal", SeqCompareLastIcon, "a", "i9 p70@1", "b", "i9 p71@1", 0},
        {"no icons: first byte", SeqCompareLastIcon, "a", "t3", "b", "p70@1", 1},
        {"no icons: shorter", SeqCompareLastIcon, "a", "p70@1 p71@2", "b", "p75@1", 1},
        {"no icons: bytes", SeqCompareLastIcon, "a", "p70@1", "b", "p70@2", -1},
    };
    for (const Case& c : cases) {
        // Puts the row's name into a failure message, which would otherwise show the two signs
        // alone.
        SCOPED_TRACE(c.name);
        const SeqRecord a = Entry(c.textA, P(c.pathA));
        const SeqRecord b = Entry(c.textB, P(c.pathB));
        EXPECT_EQ(Sign(c.compare(a, b)), c.expected);
    }
}

// A capital and its small letter lie 0x20 apart, as 0xC0 and 0xE0 do. 0xD7 and 0xF7 are the same
// distance apart but are no such pair, so folding the whole range without an exception would
// wrongly make them equal.
TEST(SeqListOrders, TextComparisonFoldsLatin1Capitals) {
    EXPECT_EQ(SeqTextCompareNoCase("\xC0GE", "\xE0ge"), 0);
    EXPECT_EQ(SeqTextCompareNoCase("\xDE", "\xFE"), 0);
    // The multiplication sign is no capital: it stays below the small letters.
    EXPECT_LT(SeqTextCompareNoCase("\xD7", "\xF7"), 0);
    // Code units compare by number once folded: 'z' before 0xE0.
    EXPECT_LT(SeqTextCompareNoCase("Z", "\xC0"), 0);
    // A text that is the beginning of another one comes before it.
    EXPECT_LT(SeqTextCompareNoCase("ab", "abc"), 0);
}

struct SeqListTest : vtest::DbFixture {
    // The base fixture goes first because the calls after it work on its database. The lists and
    // the chosen order are global, so both are reset here and no test starts with what an earlier
    // one left.
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
        vocab::RebuildPageNames();
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        FreeSequenceLists();
        SeqSetOrder(SEQ_ORDER_WORD);
    }
    // The lists go before the database, the reverse of the order in which they were set up.
    void TearDown() override {
        FreeSequenceLists();
        vtest::DbFixture::TearDown();
    }
    // The record key splits the page number like a path does but without adding one: page 70 at
    // 0x23 is {6, 1, 0x23}. ASSERT_EQ leaves just this helper when it fails, not the test that
    // called it.
    static void PageKey(int page, int location, const std::string& message) {
        ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>(location)}, message), 1);
    }
    static void Mark(int area, const vtest::Key& key) {
        ASSERT_EQ(vocab::DbSetRecordMasks(area, key.data(), static_cast<int>(key.size()), 1, 0, 1), 1);
    }
    static std::vector<std::string> Texts(SeqRecord** array, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.push_back(array[i]->text);
        return out;
    }
    // The order matters: the lists are made from the word index, so that is rebuilt from the
    // records first, then room is allocated and then filled. If the allocation reports failure,
    // the build is not tried and the result is false.
    static bool Build() {
        RavuRebuild(nullptr);
        return AllocSequenceLists() && BuildSequenceLists(1) == 1;
    }
    // Takes len bytes from each path, so that the results compare byte for byte with what P makes.
    static std::vector<std::string> Paths(SeqRecord** array, int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) out.emplace_back(reinterpret_cast<const char*>(array[i]->path), array[i]->len);
        return out;
    }
};

TEST_F(SeqListTest, ListsFromTheIndex) {
    ASSERT_TRUE(vocab::CreatePageHeader(70, 1, "Animals", nullptr));
    PageKey(70, 0x23, "dog");
    PageKey(70, 0x24, "Cat");
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, SeqFn(FN_SET_PAGE, "Animals")), 1);
    // A longer way to the same page keys: each word is listed once through it, with the
    // shorter path.
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {30, 31}, SeqFn(FN_SET_PAGE, "Animals")), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {40}, "zebra"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {41}, "Apple"), 1);
    // The mark has to be on the record before Build runs, as that is when entries are divided
    // between the two lists.
    Mark(vocab::SEQ_AREA, {40});
    ASSERT_TRUE(Build());
    const SequenceLists& s = SeqLists;
    // Seven items: dog by its icons, dog and cat through icon 19, the same two through icons 30
    // and 31, zebra and apple. The two longer ways are then dropped, which leaves five entries.
    EXPECT_EQ(s.limit, 7);   // every usable index item counts, the longer ways too
    EXPECT_EQ(s.count, 5);
    // The texts are in small letters although the messages were "Cat" and "Apple". Both dogs stay
    // because they end in different keys, the two-byte path ahead of the five-byte one.
    EXPECT_EQ(Texts(s.unmasked, s.unmaskedCount), (std::vector<std::string>{"apple", "cat", "dog", "dog"}));
    EXPECT_EQ(Paths(s.unmasked, s.unmaskedCount),
              (std::vector<std::string>{P("i41"), P("i19 p70@36"), P("i17 i18"), P("i19 p70@35")}));
    EXPECT_EQ(Texts(s.masked, s.maskedCount), (std::vector<std::string>{"zebra"}));
    EXPECT_EQ(s.focusUnmasked, 1);
    // The search ignores case and begins at the given index, so a repeated word is found by
    // starting again one further on. In word order the dogs are at 2 and 3, and from 4 there is
    // none left.
    EXPECT_EQ(FindSeqByText(s.count, 0, "DOG"), 2);
    EXPECT_EQ(FindSeqByText(s.count, 3, "dog"), 3);
    EXPECT_EQ(FindSeqByText(s.count, 4, "dog"), -1);

    // Last-icon order: by the last of the leading icons; entries whose icon runs are equal
    // keep their word order (cat before dog). The selection follows its entry.
    SeqLists.unmaskedSelected = 2;   // dog i17 i18
    SeqSetOrder(SEQ_ORDER_LAST_ICON);
    ResortKeepSelection();
    // The last leading icons are 18, 19, 19 and 41. Apple moves from the first place to the end.
    EXPECT_EQ(Paths(s.unmasked, s.unmaskedCount),
              (std::vector<std::string>{P("i17 i18"), P("i19 p70@36"), P("i19 p70@35"), P("i41")}));
    EXPECT_EQ(s.unmaskedSelected, 0);
    SeqSetOrder(SEQ_ORDER_FIRST_ICON);
    ResortSequenceLists();
    // Both entries that begin with icon 19 now differ at the location byte, 35 before 36, so dog
    // comes ahead of cat, the opposite of the last-icon order.
    EXPECT_EQ(Paths(s.unmasked, s.unmaskedCount),
              (std::vector<std::string>{P("i17 i18"), P("i19 p70@35"), P("i19 p70@36"), P("i41")}));
    EXPECT_EQ(s.unmaskedSelected, 0);

    // The reference s stays valid here, since it names the global SeqLists itself and not the
    // memory that is released.
    FreeSequenceLists();
    EXPECT_EQ(s.limit, 0);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.block, nullptr);
}

TEST_F(SeqListTest, HiddenActivitiesAndEmptyVocabularies) {
    EXPECT_FALSE(Build());   // nothing indexed: no lists
    EXPECT_EQ(SeqLists.limit, 0);
    // An activity whose head is shown lists its keys; one whose head is hidden does not.
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Farm", "", 1, 0, 9, vocab::NO_COLOR, -1), 1);
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Shed", "", 0, 0, 10, vocab::NO_COLOR, -1), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {9, 0, 0, 2}, "cow"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {10, 0, 0, 3}, "rake"), 1);
    ASSERT_TRUE(Build());
    EXPECT_EQ(Texts(SeqLists.all, SeqLists.count), (std::vector<std::string>{"cow"}));
    EXPECT_EQ(Paths(SeqLists.all, SeqLists.count), (std::vector<std::string>{P("a9f0k2")}));
}

TEST_F(SeqListTest, PathRecordKeys) {
    struct Case {
        const char* path;
        int area;
        vtest::Key key;
    };
    // The last element of a path decides the record, and what leads to it is passed over: "t2
    // a9f1k4" names the key in activity 9 alone. A run of icons is one key as a whole. Activity
    // 130 splits into 130 & 63 = 2 and 130 >> 6 = 2.
    const std::vector<Case> cases = {
        {"i17 i18", vocab::SEQ_AREA, {17, 18}},
        {"t3", vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 3}},
        {"i19 p70@35", vocab::PAGE_AREA, {6, 1, 35}},
        {"t2 a9f1k4", vocab::ACT_AREA, {9, 0, 1, 4}},
        {"i1 p70@1 a130f0k2", vocab::ACT_AREA, {2, 2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = P(c.path);
        int area = 0, n = 0;
        uint8_t key[8] = {};
        // The call fills in the area, the key bytes and their number. The key has one subtracted
        // from each stored value again, so the path bytes 18, 19 give {17, 18}.
        ASSERT_TRUE(SeqPathRecordKey(reinterpret_cast<const uint8_t*>(path.data()), static_cast<int>(path.size()), &area, key, &n));
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(vtest::Key(key, key + n), c.key);
    }
    // Six icons name no record; a page marker cut short names none.
    int area = 0, n = 0;
    uint8_t key[8];
    const std::string six = P("i1 i2 i3 i4 i5 i6");
    EXPECT_FALSE(SeqPathRecordKey(reinterpret_cast<const uint8_t*>(six.data()), 6, &area, key, &n));
    // A page element takes four bytes, and here the marker is followed by just one.
    const uint8_t cut[2] = {RZ_PAGE_KEY, 3};
    EXPECT_FALSE(SeqPathRecordKey(cut, 2, &area, key, &n));
}

TEST_F(SeqListTest, MessageDisplayText) {
    struct Case {
        const char* name;
        std::string message;
        int maximum;
        std::string text;
    };
    // The maximum counts the cut mark but not the terminator: with 5, "abcdefgh" keeps four
    // letters and 0x85. Text after FN_KXM_MARKER is left out up to the next function, whereas
    // after FN_SPEECH_MARKER the function FN_MORE_ITEMS does not end the gap, and "x" is dropped
    // as well.
    const std::vector<Case> cases = {
        {"from the first letter, case and blanks kept", "  (Hello  World) ", 64, "Hello  World)"},
        {"apostrophe starts", "'tis", 64, "'tis"},
        {"marker text left out", "big " + SeqFn(FN_KXM_MARKER) + "abc" + SeqFn(FN_MORE_ITEMS) + "dog", 64, "big dog"},
        {"speech-only text left out", SeqFn(FN_SPEECH_MARKER) + "moo" + SeqFn(FN_MORE_ITEMS) + "x" + SeqFn(FN_TEXT_MARKER) + "cat", 64, "cat"},
        {"cut with the mark", "abcdefgh", 5, "abcd\x85"},
        {"exactly the room: no mark", "abcde", 5, "abcde"},
        {"links only", SeqFn(FN_SET_PAGE, "Animals"), 64, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has room for the largest maximum in the table, 64, and the terminator.
        char out[80];
        const int n = VocabMessageText(c.message.c_str(), out, c.maximum);
        EXPECT_EQ(std::string(out), c.text);
        EXPECT_EQ(n, static_cast<int>(c.text.size()));
    }
}

TEST_F(SeqListTest, PathsUnderAWordList) {
    ASSERT_TRUE(vocab::CreatePageHeader(70, 1, "Animals", nullptr));
    PageKey(70, 0x23, "dog");
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, SeqFn(FN_SET_PAGE, "Animals")), 1);
    // The words are looked up in the index, so it must be rebuilt after the records are stored.
    RavuRebuild(nullptr);
    const std::string page_key = P("p70@35");
    const std::string seq = P("i17 i18");
    const auto* pk = reinterpret_cast<const uint8_t*>(page_key.data());
    const auto* sq = reinterpret_cast<const uint8_t*>(seq.data());
    // The last two arguments are the key's marks. With the first clear the answer is 1, and with
    // both set it is 0; with the first one alone, the word's indexed paths decide. Dog's path "i19
    // p70@35" ends in this page key, which is enough for a match.
    EXPECT_EQ(PathInWordList("dog", pk, 4, 0, 0), 1);      // first mark clear
    EXPECT_EQ(PathInWordList("dog", pk, 4, 1, 1), 0);      // both marks
    EXPECT_EQ(PathInWordList("Dog", pk, 4, 1, 0), 1);      // the word's list ends in this key
    EXPECT_EQ(PathInWordList("dog", sq, 2, 1, 0), 1);
    EXPECT_EQ(PathInWordList("cat", pk, 4, 1, 0), 0);      // a word not indexed
    EXPECT_EQ(PathInWordList(SeqFn(FN_SET_PAGE, "Animals").c_str(), pk, 4, 1, 0), 0);   // no word

    // Both marks set on the named record, once.
    EXPECT_EQ(SetSequenceMarks(sq, 2), 1);
    EXPECT_EQ(SetSequenceMarks(sq, 2), 0);
    int a = 0, b = 0;
    // The record's own key, one lower in each byte than the path in seq.
    const uint8_t key[2] = {17, 18};
    vocab::DbReadRecord(vocab::SEQ_AREA, key, 2, {.markA = &a, .markB = &b});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // A path whose record does not exist also gives 0, so that result alone does not tell an
    // absent record from one already marked.
    const std::string absent = P("i60");
    EXPECT_EQ(SetSequenceMarks(reinterpret_cast<const uint8_t*>(absent.data()), 1), 0);
}

}  // namespace
