// The word index's rebuild: the word a message speaks and where it links, the walks over
// sequences, pages and activities, and the rebuild and the save calling each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "language/function_codes.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/ravu_build.h"

using namespace vocabfiles;

namespace {

// Builds a function code as it stands in a message: the byte 0xA4, the code byte, then the
// parameter in parentheses. Fn(FN_SET_PAGE, "More") ends in "(More)", while an empty parameter
// leaves the parentheses out altogether.
std::string Fn(uint8_t code, const std::string& param = "") {
    std::string s = {static_cast<char>(0xA4), static_cast<char>(code)};
    if (!param.empty()) s += "(" + param + ")";
    return s;
}

// A list as the tool prints it: "i17 i18 | i19 p70@2,3".
std::string ListOf(const std::string& word) {
    char* list = nullptr;
    const int n = RavuFindWord(word.data(), static_cast<int>(word.size()), &list);
    if (n < 0) return "<absent>";
    std::string out;
    const auto* p = reinterpret_cast<const uint8_t*>(list);
    for (int i = 0; i < n;) {
        // 0xFF separates two paths and is no element. It has to be caught before the size lookup
        // and the range tests below, since the last branch would take it for an activity key.
        if (p[i] == 0xFF) {
            out += " |";
            ++i;
            continue;
        }
        if (!out.empty()) out += ' ';
        const int size = RavuElementSize(p + i, n - i);
        char e[32];
        // The first byte's range tells the kind of element: below 144 an icon, 144 a page key, 208
        // to 239 a tool, 240 and up an activity key with its frame. Numbers are stored one too
        // high, so icon 17 is byte 18. Page 70 is split into 6 and 1 and stored as 7 and 2;
        // location 0x23 is stored as 0x24 and printed as 2,3.
        if (p[i] < 144) snprintf(e, sizeof e, "i%d", p[i] - 1);
        else if (p[i] == 144) snprintf(e, sizeof e, "p%d@%d,%d", (p[i + 1] - 1) | (p[i + 2] - 1) << 6, (p[i + 3] - 1) >> 4, (p[i + 3] - 1) & 15);
        else if (p[i] < 240) snprintf(e, sizeof e, "t%d", p[i] - 208);
        else snprintf(e, sizeof e, "a%df%dk%d", (p[i + 1] - 1) | (p[i + 2] - 1) << 6, p[i] - 240, p[i + 3] - 1);
        out += e;
        i += size;
    }
    frame::BufFree(&list);
    return out;
}

// Manual updating is switched on so that a rebuild in these tests does not save first; the last
// test switches it off again to exercise just that path.
struct RavuRebuildTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
        vocab::RebuildPageNames();
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
    }
    // An ASSERT that fails in this helper or the next ends only the helper; the calling test runs
    // on with the failure recorded.
    static void Page(int page, const char* name) { ASSERT_TRUE(vocab::CreatePageHeader(page, 1, name, nullptr)); }
    // The record key is the page's low six bits, its remaining bits and the location, with the row
    // in the high four bits and the column in the low four. Page 70 at 0x23 gives {6, 1, 0x23}.
    // Unlike the path elements in the index, these bytes are not raised by one.
    static void PageKey(int page, int location, const std::string& message) {
        ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>(location)}, message), 1);
    }
};

TEST_F(RavuRebuildTest, WordsAndLinksOfMessages) {
    Page(70, "Animals");
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Farm", "", 1, 0, 9, vocab::NO_COLOR, -1), 1);
    struct Case {
        const char* name;
        std::string message;
        std::string word;
        // The numbers the message links to; -1 stands for no link.
        int activity, page;
    };
    // A word over the limit is cut to 31 letters plus the byte 0x85, 32 bytes in all. Page names
    // match without regard to case, as "animals" finds "Animals". In the last row both the word
    // and the page link of the speech-only part must be ignored.
    const std::vector<Case> cases = {
        {"plain", "Dog ", "dog", -1, -1},
        {"opening parenthesis", "(hello", "hello", -1, -1},
        {"bracket first", "[x] dog", "", -1, -1},
        {"too long", std::string(40, 'a'), std::string(31, 'a') + "\x85", -1, -1},
        {"page link", Fn(FN_SET_PAGE, "Animals"), "", -1, 70},
        {"pagelet link", Fn(FN_SET_PAGELET_TEMPORARY, "animals"), "", -1, 70},
        {"unknown page", Fn(FN_SET_PAGE, "Nowhere"), "", -1, -1},
        {"activity link", Fn(FN_SET_ACTIVITY, "Farm"), "", 9, -1},
        {"text after a KXM marker", Fn(FN_KXM_MARKER) + "abc" + Fn(FN_MORE_ITEMS) + "cow", "cow", -1, -1},
        {"speech-only part", Fn(FN_SPEECH_MARKER) + "moo" + Fn(FN_SET_PAGE, "Animals") +
                                 Fn(FN_TEXT_MARKER) + "cat",
         "cat", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char word[vocab::WORD_SIZE];
        // Both start at 0, so the -1 expected for a message without a link must have been written
        // by the call itself.
        int activity = 0, page = 0;
        const int n = ExtractMessageWord(c.message.c_str(), word, &activity, &page);
        EXPECT_EQ(std::string(word), c.word);
        EXPECT_EQ(n, static_cast<int>(c.word.size()));
        EXPECT_EQ(activity, c.activity);
        EXPECT_EQ(page, c.page);
    }
    // Extracting a word also has a side effect: a message with FN_CHOOSE_ACTIVITY sets this
    // setting. It is cleared first so the change shows, and both link outputs are passed as null
    // because they are not wanted here.
    frame::IntSettingSet(frame::status.RZShowActKey, 0);
    char word[vocab::WORD_SIZE];
    ExtractMessageWord(Fn(FN_CHOOSE_ACTIVITY).c_str(), word, nullptr, nullptr);
    EXPECT_EQ(frame::status.RZShowActKey, 1);
}

TEST_F(RavuRebuildTest, DepthByLocations) {
    // Each row holds the Locations setting, the page depth and the activity depth. The values 5
    // and 0 check that a setting with no depth of its own gets 2 and 3.
    const int table[][3] = {{1, 3, 4}, {2, 5, 6}, {4, 5, 6}, {5, 2, 3}, {0, 2, 3}};
    for (const auto& row : table) {
        frame::IntSettingSet(frame::status.Locations, row[0]);
        EXPECT_EQ(RavuMaxDepth(RAVU_PAGE), row[1]) << row[0];
        EXPECT_EQ(RavuMaxDepth(RAVU_ACTIVITY), row[2]) << row[0];
    }
}

TEST_F(RavuRebuildTest, SequencesAndPagesReachedThroughThem) {
    // Pages 70 and 71 link to each other and 70 also links to itself, so the walk ends only if it
    // does not re-enter a page already on its path.
    Page(70, "Animals");
    Page(71, "More");
    PageKey(70, 0x23, "dog");
    PageKey(70, 0x24, Fn(FN_SET_PAGE, "More"));
    PageKey(70, 0x25, Fn(FN_SET_PAGE, "Animals"));   // a link to its own page
    PageKey(71, 0x00, "horse");
    PageKey(71, 0x01, Fn(FN_SET_PAGE, "Animals"));   // back up: not walked again
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, Fn(FN_SET_PAGE, "Animals")), 1);
    // A second way into page 70. The page must be walked again for this root, which is why "dog"
    // and "horse" are each expected with a path from i19 and one from i30 i31.
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {30, 31}, Fn(FN_SET_PAGE, "Animals")), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, std::string(40, 'w')), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {21}, "(hello"), 1);
    // Icon 143 cannot be encoded below the page-key marker: it is not indexed.
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {143}, "unseen"), 1);
    RavuRebuild(nullptr);
    EXPECT_EQ(ListOf("dog"), "i17 i18 | i19 p70@2,3 | i30 i31 p70@2,3");
    EXPECT_EQ(ListOf("horse"), "i19 p70@2,4 p71@0,0 | i30 i31 p70@2,4 p71@0,0");
    EXPECT_EQ(ListOf(std::string(31, 'w') + "\x85"), "i20");
    EXPECT_EQ(ListOf("hello"), "i21");
    EXPECT_EQ(ListOf("unseen"), "<absent>");
    EXPECT_EQ(ListOf("cat"), "<absent>");
    EXPECT_EQ(frame::status.RZNeedsBuilt, 0);
    EXPECT_TRUE(vocab::DbDirty[vocab::DIRTY_RAVU]);
    // The link keys got their first mark, the word keys keep their second mark clear.
    int mark_a = 0;
    const uint8_t link_key[1] = {19};
    vocab::DbReadRecord(vocab::SEQ_AREA, link_key, 1, {.markA = &mark_a});
    EXPECT_EQ(mark_a, 1);
}

// The file is rewritten when the rebuilt index differs from it, also when the index came out
// empty, and not when it came out the same; an index still unsaved stays so.
TEST_F(RavuRebuildTest, TheRebuiltIndexIsWrittenWhenItDiffersAndOnlyThen) {
    const uint8_t dog[1] = {17};
    struct Case {
        const char* name;
        // The "before" values describe the state between the two rebuilds, the "after" values what
        // the second one must leave.
        bool dog_before, dog_after, dirty_before, dirty_after;
    };
    const Case cases[] = {
        {"the same words again", true, true, false, false},
        {"every word gone", true, false, false, true},
        {"a word new", false, true, false, true},
        {"empty before and after, unsaved (a fresh area)", false, false, true, true},
        {"empty before and after", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so a record left by the previous case is removed first.
        vocab::DbDeleteRecord(vocab::SEQ_AREA, dog, 1);
        if (c.dog_before) {
            ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17}, "dog"), 1);
        }
        RavuRebuild(nullptr);
        // Set by hand after the first rebuild, which may have changed the flag itself; what is
        // checked below is then the work of the second rebuild alone. For "every word gone" the
        // index holds i17, the flag is cleared, the record is deleted, and the now empty index
        // must raise the flag.
        vocab::DbDirty[vocab::DIRTY_RAVU] = c.dirty_before;
        if (c.dog_after && !c.dog_before) {
            ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17}, "dog"), 1);
        }
        if (!c.dog_after) vocab::DbDeleteRecord(vocab::SEQ_AREA, dog, 1);
        RavuRebuild(nullptr);
        EXPECT_EQ(ListOf("dog"), c.dog_after ? "i17" : "<absent>");
        EXPECT_EQ(vocab::DbDirty[vocab::DIRTY_RAVU], c.dirty_after);
    }
}

TEST_F(RavuRebuildTest, OnlyLinkKeysGetTheFirstMark) {
    // A marked key without its second mark is masked: a key that holds only functions (the
    // next-frame key of an activity's row) must stay unmarked, or masking hides the way on.
    Page(70, "Animals");
    PageKey(70, 0x23, Fn(FN_MORE_ITEMS));
    PageKey(70, 0x24, Fn(FN_SET_PAGE, "Animals"));
    PageKey(70, 0x25, "dog");
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, Fn(FN_SET_PAGE, "Animals")), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, Fn(FN_MORE_ITEMS)), 1);
    RavuRebuild(nullptr);
    struct Case {
        const char* what;
        int area;
        std::vector<uint8_t> key;
        int mark_a;
    } const cases[] = {
        {"sequence linking a page", vocab::SEQ_AREA, {19}, 1},
        {"sequence holding only MORE", vocab::SEQ_AREA, {20}, 0},
        {"page key linking a page", vocab::PAGE_AREA, {70 & 63, 70 >> 6, 0x24}, 1},
        {"page key holding only MORE", vocab::PAGE_AREA, {70 & 63, 70 >> 6, 0x23}, 0},
        {"page key speaking a word", vocab::PAGE_AREA, {70 & 63, 70 >> 6, 0x25}, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1, which matches neither expected mark, so a read that leaves it untouched
        // fails the check.
        int mark_a = -1;
        ASSERT_GE(vocab::DbReadRecord(c.area, c.key.data(), static_cast<int>(c.key.size()), {.markA = &mark_a}), 1) << c.what;
        EXPECT_EQ(mark_a, c.mark_a) << c.what;
    }
}

TEST_F(RavuRebuildTest, ExcludedPagesAreLeftOut) {
    Page(70, "Animals");
    PageKey(70, 0x23, "dog");
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, Fn(FN_SET_PAGE, "Animals")), 1);
    // The sequence still links to page 70, but the only path to "dog" runs through that page, so
    // the word disappears from the index entirely until the page is included again.
    RavuExcludeItem(70, RAVU_PAGE);
    RavuRebuild(nullptr);
    EXPECT_EQ(ListOf("dog"), "<absent>");
    RavuIncludeItem(70, RAVU_PAGE);
    RavuRebuild(nullptr);
    EXPECT_EQ(ListOf("dog"), "i19 p70@2,3");
}

// With automatic updates the rebuild saves unsaved changes first and the save rebuilds; a
// save whose writes fail must not make them call each other for ever.
TEST_F(RavuRebuildTest, RebuildAndSaveEndWhenTheSaveFails) {
    frame::IntSettingSet(frame::status.RZManualUpd, 0);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    // A folder that is not empty takes the name of the sequence file, so the save cannot put a
    // file there and its write fails.
    std::filesystem::create_directories(root_.path() / "Storage Card" / "VOC" / "SEQUICON.1" / "x");
    // Without an unsaved change the rebuild would have nothing to save and the failing path would
    // not be reached.
    ASSERT_TRUE(vocab::DbDirty[vocab::DIRTY_SEQ]);
    RavuRebuild(nullptr);
    // The change stays marked as unsaved after the failed write, and the index is built all the
    // same.
    EXPECT_TRUE(vocab::DbDirty[vocab::DIRTY_SEQ]);
    EXPECT_EQ(ListOf("dog"), "i17 i18");
    // The same from the save's side.
    EXPECT_EQ(vocab::SaveAllData(0, 0, 0, 0), 0);
    EXPECT_EQ(ListOf("dog"), "i17 i18");
}

}  // namespace
