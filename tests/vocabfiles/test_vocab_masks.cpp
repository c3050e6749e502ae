// The vocabulary masks: which messages count as function-only, the lookups the drawing asks,
// an entry's mask written along its path, masking everything and nothing, the tool keys'
// index element, the phrases of unmasked words and the icon shading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

// Builds a function as it stands inside a message: the byte 0xA4, the code, then the parameter in
// parentheses. MaskFn(FN_SET_PAGE, "Animals") ends in "(Animals)"; an empty parameter leaves the
// parentheses out altogether.
std::string MaskFn(uint8_t code, const std::string& param = "") {
    std::string s = {static_cast<char>(0xA4), static_cast<char>(code)};
    if (!param.empty()) s += "(" + param + ")";
    return s;
}

// The settings and the sequence lists are globals that outlive a test, so each test starts with
// masking on, no sequence limit and no lists, and leaves masking off. A test that changes other
// global state has to put it back itself.
struct MaskTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
        vocab::RebuildPageNames();
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        frame::IntSettingSet(frame::status.VocabMasking, 1);
        frame::IntSettingSet(frame::status.VocMaskSeqLimit, 0);
        // Lists left from before are dropped and the word order is set before a test builds its
        // own. The positions the tests expect, such as "cat" at 0 ahead of "dog", depend on that
        // order.
        FreeSequenceLists();
        SeqSetOrder(SEQ_ORDER_WORD);
    }
    void TearDown() override {
        FreeSequenceLists();
        frame::IntSettingSet(frame::status.VocabMasking, 0);
        vtest::DbFixture::TearDown();
    }
    // Reads both marks of a record. They start at -1, so a record that could not be read is not
    // mistaken for one with cleared marks. The check is an EXPECT because an ASSERT cannot be used
    // in a function that returns a value.
    static std::pair<int, int> Marks(int area, const vtest::Key& key) {
        int a = -1, b = -1;
        EXPECT_GE(vocab::DbReadRecord(area, key.data(), static_cast<int>(key.size()), {.markA = &a, .markB = &b}), 0);
        return {a, b};
    }
    // Writes the marks straight into the record, past the masking functions, to set up a state for
    // the lookups. A failed ASSERT here leaves only this helper; the test goes on.
    static void SetMarks(int area, const vtest::Key& key, int a, int b) {
        ASSERT_EQ(vocab::DbSetRecordMasks(area, key.data(), static_cast<int>(key.size()), a, b, 3), 1);
    }
    // Rebuilds the index first and then makes the lists, so it has to be called after a test has
    // put its records. If the lists cannot be allocated they are not built, and the result is
    // false.
    static bool Build() {
        RavuRebuild(nullptr);
        return AllocSequenceLists() && BuildSequenceLists(1) == 1;
    }
    // Position of a text in the unmasked list, or -1. This is the number MaskEntry takes.
    static int Unmasked(const char* text) {
        for (int i = 0; i < SeqLists.unmaskedCount; ++i)
            if (std::string(SeqLists.unmasked[i]->text) == text) return i;
        return -1;
    }
    // Position of a text in the masked list, or -1. UnmaskEntry takes this number, and moving an
    // entry shifts those behind it, so look it up again before each call.
    static int Masked(const char* text) {
        for (int i = 0; i < SeqLists.maskedCount; ++i)
            if (std::string(SeqLists.masked[i]->text) == text) return i;
        return -1;
    }
};

TEST_F(MaskTest, FunctionOnlyMessages) {
    const std::string ok = MaskFn(FN_OK), choose = MaskFn(FN_CHOOSE_ACTIVITY), home = MaskFn(FN_GOTO_HOME);
    const std::string unlisted = MaskFn(FN_SET_ACTIVITY, "Farm");
    const std::string speak = MaskFn(FN_SPEAK_DISPLAY);
    // A function list is a string of bare code bytes ended by a zero, without the 0xA4 of a
    // message. The string has to live as long as the cases, which keep only its c_str() pointer.
    const std::string given = {static_cast<char>(FN_SET_ACTIVITY), 0};
    // A null list asks for the list stored in the vocabulary; "" is a given list that holds
    // nothing. The two must not be confused: FN_OK alone counts as function-only with the first
    // and not with the second.
    struct Case {
        const char* what;
        std::string message;
        const char* list;
        int want;
    } cases[] = {
        {"one listed function", choose, nullptr, 1},
        {"two listed functions", ok + home, nullptr, 1},
        {"listed with a trailing blank", choose + " ", nullptr, 1},
        {"listed with text", choose + "hello", nullptr, 0},
        {"text only", "hello", nullptr, 0},
        {"empty message", "", nullptr, 0},
        {"an unlisted function", unlisted, nullptr, 0},
        {"listed and unlisted", ok + unlisted, nullptr, 0},
        {"a given list holding the function", unlisted, given.c_str(), 1},
        {"a given list ignores functions it lacks", ok + unlisted, given.c_str(), 1},
        {"an empty given list", ok, "", 0},
        // Speaking the message and the ways home are never masked, whatever the list holds.
        {"SPEAK-DISPLAY, not in the stored list", speak, nullptr, 1},
        {"SPEAK-ALL and GOTO-HOME", MaskFn(FN_SPEAK_ALL) + home, nullptr, 1},
        {"SPEAK-DISPLAY with an empty given list", speak, "", 1},
        {"SPEAK-DISPLAY with a given list lacking it", speak, given.c_str(), 1},
        {"SPEAK-DISPLAY with text", speak + "hello", nullptr, 0},
        {"a prompt marker's text is passed over", ok + MaskFn(FN_PROMPT_MARKER) + "say", nullptr, 1},
        {"an output marker is content", ok + MaskFn(FN_OUTPUT_MARKER) + "x", nullptr, 0},
        {"a speech marker is content", ok + MaskFn(FN_SPEECH_MARKER) + "x" + MaskFn(FN_TEXT_MARKER), nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFunctionOnlyMessage(c.message.c_str(), c.list), c.want) << c.what;
    // The stored list was made with its nine default codes the first time it was needed.
    vocab::DbRecordInfo info;
    // This check has to follow the loop, since the cases with a null list are what called for the
    // stored list. It is a record of the spelling area under a key of one byte.
    const uint8_t key[1] = {MASKED_FUNCTION_LIST_KEY};
    ASSERT_TRUE(vocab::DbInspectRecord(vocab::SPELL_AREA, key, 1, &info));
    EXPECT_EQ(info.message, std::string(reinterpret_cast<const char*>(DefaultMaskedFunctions), 9));
}

TEST_F(MaskTest, LinkTargets) {
    ASSERT_TRUE(vocab::CreatePageHeader(70, 1, "Animals", nullptr));
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Farm", "", 1, 0, 9, vocab::NO_COLOR, -1), 1);
    // Both start at -2, a value the function does not give here, so the -1 expected for the
    // activity below proves that it was written and not just left alone.
    int a = -2, p = -2;
    EXPECT_EQ(MessageLinkTarget(MaskFn(FN_SET_PAGE, "Animals").c_str(), &a, &p), 1);
    EXPECT_EQ(p, 70);
    EXPECT_EQ(a, -1);
    // Text in front of the link does not hide it: "go" followed by the function still leads to
    // activity 9.
    EXPECT_EQ(MessageLinkTarget(("go" + MaskFn(FN_SET_ACTIVITY, "Farm")).c_str(), &a, &p), 1);
    EXPECT_EQ(a, 9);
    // A link whose page name does not exist counts as no link at all.
    EXPECT_EQ(MessageLinkTarget(MaskFn(FN_SET_PAGE, "Nowhere").c_str(), &a, &p), 0);
    // A link behind a KXM marker is its text, not a link.
    EXPECT_EQ(MessageLinkTarget((MaskFn(FN_KXM_MARKER) + MaskFn(FN_KXM_MARKER) + "x").c_str(), &a, &p), 0);
}

TEST_F(MaskTest, LookupsAreUnmaskedWhileMaskingIsOff) {
    ASSERT_TRUE(vocab::CreatePageHeader(70, 1, "Animals", nullptr));
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 35}, "dog"), 1);
    // The first mark says masked, the second says shown all the same. So 1, 0 hides the key, 1, 1
    // is masked but drawn as usual, and 0, 0 is not masked. The record {6, 1, 35} is the one the
    // lookup for page 70, key 35 reads.
    SetMarks(vocab::PAGE_AREA, {6, 1, 35}, 1, 0);
    EXPECT_EQ(IsPageKeyMasked(70, 35), 1);
    EXPECT_FALSE(IsPageUnmasked(70));
    SetMarks(vocab::PAGE_AREA, {6, 1, 35}, 1, 1);
    EXPECT_EQ(IsPageKeyMasked(70, 35), 0) << "shown";
    EXPECT_TRUE(IsPageUnmasked(70));
    SetMarks(vocab::PAGE_AREA, {6, 1, 35}, 1, 0);
    // The record still holds 1, 0 from the line before, so the answers that follow come from the
    // setting alone. Switching masking off does not need the marks to be cleared.
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    EXPECT_EQ(IsPageKeyMasked(70, 35), 0);
    EXPECT_TRUE(IsPageUnmasked(70));
    EXPECT_EQ(IsActivityVisible(-1), 1);
    EXPECT_EQ(IsPageKeyMasked(70, 36), 0) << "no record";
}

TEST_F(MaskTest, AnEntryIsMaskedAlongItsPath) {
    // Icon 19 opens page 70, whose key says dog: unmasking dog shows the page key and the
    // link on icon 19, which speaks no word of its own.
    ASSERT_TRUE(vocab::CreatePageHeader(70, 1, "Animals", nullptr));
    ASSERT_EQ(vtest::Put(vocab::PAGE_AREA, {6, 1, 35}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {19}, MaskFn(FN_SET_PAGE, "Animals")), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "cat"), 1);
    ASSERT_TRUE(Build());
    SetAllMasks(1);
    EXPECT_EQ(SeqLists.unmaskedCount, 0);
    EXPECT_EQ(Marks(vocab::PAGE_AREA, {6, 1, 35}), std::make_pair(1, 0));
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {19}), std::make_pair(1, 0));

    // In word order the masked list is "cat" at 0 and "dog" at 1. The position is checked before
    // use because -1 would be passed on as an entry number.
    const int dog = Masked("dog");
    ASSERT_GE(dog, 0);
    // The result is the entry's position in the list it moved to. The unmasked list was empty, so
    // "dog" lands at 0.
    EXPECT_EQ(UnmaskEntry(dog), 0);
    EXPECT_EQ(Marks(vocab::PAGE_AREA, {6, 1, 35}), std::make_pair(0, 0));
    // The icon keeps its masked mark and only gains the shown mark, because it merely leads to the
    // word. The page key, which says the word itself, has its mark cleared instead.
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {19}), std::make_pair(1, 1));
    EXPECT_EQ(Unmasked("dog"), 0);
    EXPECT_EQ(Masked("cat"), 0);
    // Back again: the position in the masked list counts in word order.
    EXPECT_EQ(MaskEntry(0), 1);
    EXPECT_EQ(Marks(vocab::PAGE_AREA, {6, 1, 35}), std::make_pair(1, 0));
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {19}), std::make_pair(1, 0));
    EXPECT_EQ(MaskEntry(0), -1) << "the unmasked list is empty";
    // Only two entries exist, so position 5 is out of range and is refused with -1.
    EXPECT_EQ(UnmaskEntry(5), -1);
}

TEST_F(MaskTest, MaskAllKeepsFunctionOnlyKeysShown) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {6}, MaskFn(FN_CHOOSE_ACTIVITY)), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {7}, MaskFn(FN_CHOOSE_ACTIVITY) + "farm"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {8}, "pear"), 1);
    ASSERT_TRUE(Build());
    SetAllMasks(1);
    // Icon 6 holds nothing but a listed function, so it is masked yet shown. Icon 7 has the same
    // function with "farm" behind it, which makes it vocabulary, and it is hidden like "pear".
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {6}), std::make_pair(1, 1));
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {7}), std::make_pair(1, 0));
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {8}), std::make_pair(1, 0));
    SetAllMasks(1, 1);
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {6}), std::make_pair(1, 0)) << "function list ignored";
    SetAllMasks(0);
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {8}), std::make_pair(0, 0));
    // Unmasking everything does not clear a function-only key to 0, 0: it goes from 1, 0 back to
    // 1, 1, which is drawn as unmasked too.
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {6}), std::make_pair(1, 1));
    EXPECT_EQ(SeqLists.maskedCount, 0);
}

TEST_F(MaskTest, ToolKeysAreFoundUnderTheIndexElement) {
    // A tool of the activity row that says a word is indexed as element 208 + k; showing the
    // tools again finds it there and takes it out of the masks (mark cleared), where a path
    // the index never writes would leave it marked and merely shown.
    const int k = 2;
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, k}, "hello"), 1);
    ASSERT_TRUE(Build());
    char* list = nullptr;
    ASSERT_GT(RavuFindWord("hello", 5, &list), 0);
    // The cast is needed where char is signed: RZ_TOOL + k is 208 + 2 = 210, which would otherwise
    // be read as -46.
    EXPECT_EQ(static_cast<uint8_t>(list[0]), RZ_TOOL + k);
    // RavuFindWord hands over a buffer that the caller has to release.
    frame::BufFree(&list);
    SetMarks(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, k}, 1, 0);
    // The masked state is held twice, in the record's marks and in the key grid. Both are set
    // here, and both have to be cleared by MarkToolKeys for the tool to show.
    vocab::KeyIntSet(vocab::keysState.KeyGrid[k].bMasked, 1);
    EXPECT_EQ(IsActToolMasked(k), 1);
    MarkToolKeys(0, 1, 0, 0);
    EXPECT_EQ(Marks(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, k}), std::make_pair(0, 0));
    EXPECT_EQ(int(vocab::keysState.KeyGrid[k].bMasked), 0);
    EXPECT_EQ(IsActToolMasked(k), 0);
}

TEST_F(MaskTest, PhrasesOfUnmaskedWords) {
    const char* words[] = {"i", "want", "more", "a", "b", "c", "d", "e", "f", "g"};
    uint8_t icon = 1;
    for (const char* w : words) ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {icon++}, w), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, "i want more"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {21}, "a b c d e f g"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {22}, "i want cake"), 1);
    ASSERT_TRUE(Build());
    SetAllMasks(1);
    // Counts down because UnmaskEntry takes the entry out of this list. The entries still to be
    // visited lie in front of it and keep their positions; counting up would skip the one that
    // moves into the gap.
    for (int i = SeqLists.maskedCount - 1; i >= 0; --i)
        if (!strchr(SeqLists.masked[i]->text, ' ')) UnmaskEntry(i);
    UnmaskPhrasesOfUnmaskedWords();
    EXPECT_GE(Unmasked("i want more"), 0);
    EXPECT_GE(Masked("a b c d e f g"), 0) << "seven words are never unmasked";
    EXPECT_GE(Masked("i want cake"), 0) << "cake is no unmasked word";
    EXPECT_EQ(Marks(vocab::SEQ_AREA, {20}), std::make_pair(0, 0));
}

TEST_F(MaskTest, IconShading) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {1, 2}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {1, 3}, "cat"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {4, 5}, "pear"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {4, 5, 6, 7}, "pears"), 1);
    ASSERT_TRUE(Build());
    SetAllMasks(1);
    UnmaskEntry(Masked("dog"));
    BuildMaskedIconTable(0);
    // Both tables are indexed by the icon's key location and not by its number, so each lookup
    // converts first.
    auto single = [](int icon) { return int(FirstIconMask[vocab::IconKeyLocation(icon)]); };
    auto pair = [](int a, int b) { return int(MaskedIconTable[vocab::IconKeyLocation(a)][vocab::IconKeyLocation(b)]); };
    // One unmasked sequence is enough to keep its first icon clear: "dog" on 1, 2 does so for icon
    // 1 though "cat" on 1, 3 is still masked. Only the pair 1, 3 stays shaded.
    EXPECT_EQ(single(1), 0);
    EXPECT_EQ(single(4), 1);
    EXPECT_EQ(pair(1, 2), 0);
    EXPECT_EQ(pair(1, 3), 1);
    EXPECT_EQ(AllIconsMasked(), 0);
    // Unmasking an entry clears its first icon and first pair at once.
    UnmaskEntry(Masked("pears"));
    EXPECT_EQ(single(4), 0);
    EXPECT_EQ(pair(4, 5), 0);
    // With the sequence limit every third icon is shaded.
    frame::IntSettingSet(frame::status.VocMaskSeqLimit, 1);
    // Puts icons 4 and 5 in as already pressed. Icon 6 would go on to "pears", which was just
    // unmasked, so only the limit can shade it; with the limit off it is clear again.
    const uint8_t two[2] = {4, 5};
    memcpy(language::seqState.SeqBuffer, two, 2);
    language::seqState.SeqLength = 2;
    EXPECT_EQ(IconSequenceMasked(6), 1);
    frame::IntSettingSet(frame::status.VocMaskSeqLimit, 0);
    EXPECT_EQ(IconSequenceMasked(6), 0);
    // Five icons pressed: nothing is shaded.
    language::seqState.SeqLength = 5;
    EXPECT_EQ(IconSequenceMasked(9), 0);
    // The pressed sequence is global and TearDown does not reset it, so a length left here would
    // reach the next test.
    language::seqState.SeqLength = 0;
}

}  // namespace
