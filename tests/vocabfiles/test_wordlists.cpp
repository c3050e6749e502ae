// Word Lists and sequence-set storage: the line reader on bad input, the import's words and
// file, applying a list (rejected words, cut lines), the stored set's stream read back by the
// set reader, pieces that never split an item, keys the stream cannot hold, and a set kept
// when its replacement does not fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"
#include "vocabfiles/seqset_store.h"
#include "vocabfiles/seqsets.h"
#include "vocabfiles/wordlists.h"

using namespace vocabfiles;

namespace {

std::vector<std::string> Lines(const std::string& text, size_t keep, std::vector<bool>* cuts = nullptr) {
    std::vector<std::string> out;
    WordListLines lines(keep, [&](const std::string& line, bool cut) {
        out.push_back(line);
        if (cuts) cuts->push_back(cut);
        return true;
    });
    // Fed a byte at a time: a line end split between two feeds is one line end.
    for (char c : text) lines.Feed(&c, 1);
    lines.Finish();
    return out;
}

TEST(WordListLines, LineEndsCutsAndNulBytes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF and CR alone", "a\nb\rc", {"a", "b", "c"}},
        {"empty lines stay lines", "a\r\n\r\nb", {"a", "", "b"}},
        {"no line end at all", "abc", {"abc"}},
        {"a NUL ends the line's text", std::string("ab\0cd\r\ne", 8), {"ab", "e"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(c.text, 255), c.lines);
    }
    std::vector<bool> cuts;
    const std::vector<std::string> kept = Lines(std::string(100000, 'x') + "\nshort", 33, &cuts);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], std::string(33, 'x'));
    EXPECT_EQ(cuts, (std::vector<bool>{true, false}));
}

TEST(WordListImport, WordsSortedOnceWithPlainApostrophes) {
    struct Case {
        const char* name;
        std::string source, file;
    };
    const std::vector<Case> cases = {
        {"words are lower-cased and written once", "Dog\r\ndog\r\ncat\r\n", "cat\r\ndog\r\n"},
        {"a curly apostrophe becomes a plain one", "don\x92t\r\n", "don't\r\n"},
        {"lines that speak no word are dropped", "...\r\n\r\n  zebra  \r\n", "zebra\r\n"},
        {"order ignores case, as wide texts", "beta\nAlpha\n\xC9t\xE9\nzed\n", "alpha\r\nbeta\r\nzed\r\n\xE9t\xE9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SortedWordListText(ExtractWordListWords(c.source)), c.file);
    }
    std::string many;
    for (int i = 0; i < WORD_LIST_MAX_WORDS + 3; ++i) many += "w" + std::to_string(i) + "\n";
    bool full = false;
    EXPECT_EQ(ExtractWordListWords(many, &full).size(), static_cast<size_t>(WORD_LIST_MAX_WORDS));
    EXPECT_TRUE(full);
}

TEST(WordListNames, PathsRefuseNamesThatLeaveTheFolder) {
    EXPECT_EQ(WordListPath("Animals"), "\\Storage Card\\WordLists\\Animals.txt");
    // Strings, not pointers: a temporary's pointer would not outlive the list.
    for (const std::string& bad : {std::string(), std::string("a\\b"), std::string("a/b"), std::string(".."),
                                   std::string("a*"), std::string(33, 'n'), std::string("a\x01")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(WordListPath(bad), "");
    }
}

// ---------------------------------------------------------------- with a vocabulary

struct WordListDbTest : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        vocab::LoadAreaKeys();
        vocab::RebuildPageNames();
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        MaskNames = MaskNameList{};
    }
    void TearDown() override {
        FreeSequenceLists();
        vtest::DbFixture::TearDown();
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

TEST_F(WordListDbTest, ApplyUnmasksMatchesAndRejectsTheRest) {
    const std::string longWord = "supercalifragilisticexpialidociousness";   // 38 letters
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, "cat"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {21}, longWord), 1);
    BuildLists();
    for (int i = 0; i < SeqLists.count; ++i) SeqLists.all[i]->masked = 1;
    const SeqRecord* cut = Entry(longWord.substr(0, 31) + "\x85");
    ASSERT_NE(cut, nullptr);
    // Merging: nothing is masked first. A 40-character line matches the word cut to 31
    // characters and the cut mark; case does not count.
    const WordListApply r = ApplyWordListText("CAT\r\nzebra\r\n\r\n" + longWord + "xx\r\n", 1);
    EXPECT_EQ(r.unmasked, 2);
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(r.rejected, (std::vector<std::string>{"zebra"}));
    EXPECT_EQ(Entry("cat")->masked, 0);
    EXPECT_EQ(Entry("dog")->masked, 1);
    EXPECT_EQ(cut->masked, 0);
    // A line of exactly 32 characters is a whole word, not a cut one.
    EXPECT_EQ(ApplyWordListText(std::string(32, 'q') + "\n", 1).rejected, (std::vector<std::string>{std::string(32, 'q')}));
}

TEST_F(WordListDbTest, ApplyReadsAtMost5000Lines) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, "cat"), 1);
    BuildLists();
    std::string text;
    for (int i = 0; i < WORD_LIST_MAX_WORDS; ++i) text += "\n";
    text += "cat\n";
    Entry("cat")->masked = 1;
    const WordListApply r = ApplyWordListText(text, 1);
    EXPECT_TRUE(r.tooLong);
    EXPECT_EQ(r.lines, WORD_LIST_MAX_WORDS);
    EXPECT_EQ(Entry("cat")->masked, 1);
}

TEST_F(WordListDbTest, SaveWritesUnmaskedWordsOnce) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {21}, "cat"), 1);
    BuildLists();
    ASSERT_EQ(SaveWordListNamed("Pets"), 1);
    EXPECT_EQ(Read("\\Storage Card\\WordLists\\Pets.txt"), "cat\r\ndog\r\n");
    EXPECT_STREQ(static_cast<const char*>(frame::status.VocMaskListName), "Pets");
    EXPECT_EQ(frame::status.VocMaskListLoaded, 1);
    // Nothing unmasked: no file.
    for (int i = 0; i < SeqLists.count; ++i) SeqLists.all[i]->masked = 1;
    SplitSequenceLists(0);
    EXPECT_EQ(SaveWordListNamed("Empty"), 0);
    EXPECT_FALSE(Exists("\\Storage Card\\WordLists\\Empty.txt"));
}

TEST_F(WordListDbTest, StatusTextNamesTheListInUse) {
    struct Case {
        int loaded, modified;
        const char* text;
    };
    const std::vector<Case> cases = {
        {2, 1, "Using <Animals> Sequence Set with changes"},
        {2, 0, "Using <Animals> Sequence Set with NO changes"},
        {1, 1, "Using <Animals> Word List with changes"},
        {1, 0, "Using <Animals> Word List with NO changes"},
        {0, 0, "NO Mask Set loaded"},
        {0, 1, "NO Mask Set loaded Some words/keys are masked."},
    };
    frame::StringSettingSet(frame::status.VocMaskListName, "Animals");
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.VocMaskListLoaded, c.loaded);
        frame::IntSettingSet(frame::status.bVocMaskListModified, c.modified);
        EXPECT_EQ(MaskStatusText(true), c.text);
    }
    EXPECT_EQ(MaskStatusText(false), "NO Mask Set loaded\nSome words/keys are masked.");
}

TEST_F(WordListDbTest, RestoringDefaultsReplacesOrOnlyAdds) {
    root_.add_folder("Storage Card/VOC/DEFAULT/WordLists");
    root_.add_folder("Storage Card/WordLists");
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\DEFAULT\\WordLists\\core.txt", std::string("go\r\n")));
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\VOC\\DEFAULT\\WordLists\\food.txt", std::string("pear\r\n")));
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\WordLists\\core.txt", std::string("mine\r\n")));
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\WordLists\\Teacher.txt", std::string("dog\r\n")));
    // A vocabulary loaded from a file: the teacher's lists stay, missing defaults come.
    RestoreDefaultWordLists(1);
    EXPECT_EQ(Read("\\Storage Card\\WordLists\\core.txt"), "mine\r\n");
    EXPECT_EQ(Read("\\Storage Card\\WordLists\\food.txt"), "pear\r\n");
    EXPECT_TRUE(Exists("\\Storage Card\\WordLists\\Teacher.txt"));
    // An erase or the default rebuild: the defaults only.
    RestoreDefaultWordLists(0);
    EXPECT_EQ(Read("\\Storage Card\\WordLists\\core.txt"), "go\r\n");
    EXPECT_FALSE(Exists("\\Storage Card\\WordLists\\Teacher.txt"));
    ASSERT_EQ(ListWordListFiles(nullptr), 1);
    SortMaskNames();
    EXPECT_EQ(std::vector<std::string>(MaskNames.name, MaskNames.name + MaskNames.count),
              (std::vector<std::string>{"core", "food"}));
}

// ---------------------------------------------------------------- sets

TEST(SeqSetStore, ItemsNeverStraddlePieces) {
    SetStreamBuilder b;
    const std::vector<uint8_t> item(100, 7);
    for (int i = 0; i < 200; ++i) ASSERT_GT(AppendSetItem(b, item.data(), 100), 0);
    b.pieces.push_back(b.current);
    ASSERT_EQ(b.pieces.size(), 3u);
    for (const std::string& p : b.pieces) {
        EXPECT_LE(p.size(), static_cast<size_t>(SET_PIECE_MAX));
        EXPECT_EQ(p.back(), '\xFF');
    }
    // 80 items of 101 bytes fill a piece to 8080; the 81st would pass 8150.
    EXPECT_EQ(b.pieces[0].size(), 80u * 101u);
    EXPECT_EQ(b.items, 200);
    // An item holding the terminator, or one no piece can hold, is refused.
    const uint8_t withEnd[2] = {5, 0xFF};
    EXPECT_EQ(AppendSetItem(b, withEnd, 2), -1);
    const std::vector<uint8_t> huge(SET_PIECE_MAX, 1);
    EXPECT_EQ(AppendSetItem(b, huge.data(), SET_PIECE_MAX), -1);
}

struct SeqSetStoreTest : WordListDbTest {};

TEST_F(SeqSetStoreTest, SavedSetReadsBackSectionBySection) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 19}, "cat"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {20, 21}, "pear"), 1);
    BuildLists();
    Entry("pear")->masked = 1;
    ASSERT_EQ(SaveSequenceSetNamed("Animals"), 1);
    int number = -1, pieces = 0;
    ASSERT_EQ(FindSequenceSet("animals", &number, &pieces), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(frame::status.VocMaskListLoaded, 2);
    const SeqSetStream s = ReadSeqSetStream(ReadSetPieces(number, pieces));
    EXPECT_EQ(s.problems, 0);
    std::vector<std::vector<uint8_t>> sequences = s.sequences;
    std::sort(sequences.begin(), sequences.end());
    EXPECT_EQ(sequences, (std::vector<std::vector<uint8_t>>{{18, 19}, {18, 20}}));
    ASSERT_GE(s.functions.size(), 2u);
    EXPECT_EQ(s.functions[0], SET_FUNCTION_LIST);
    EXPECT_EQ(s.functions[1], s.functions.size() - 2);

    // Saving again under the same name keeps the number; a second set takes the next.
    ASSERT_EQ(SaveSequenceSetNamed("ANIMALS"), 1);
    ASSERT_EQ(SaveSequenceSetNamed("Fruit"), 1);
    EXPECT_EQ(FindSequenceSet("Animals", &number, &pieces), 1);
    EXPECT_EQ(number, 0);
    EXPECT_EQ(FindSequenceSet("Fruit", &number, &pieces), 1);
    EXPECT_EQ(number, 1);
    // Renaming onto another set's name changes nothing; deleting takes every record.
    EXPECT_EQ(RenameSequenceSet("Fruit", "animals"), 0);
    EXPECT_EQ(FindSequenceSet("Fruit", &number, &pieces), 1);
    EXPECT_EQ(DeleteSequenceSetByName("fruit"), 1);
    EXPECT_EQ(vtest::Get(vocab::SEQ_AREA, {0xE4, 1, 0, 0}), "<absent>");
    EXPECT_EQ(FindFreeSetNumber(), 1);
}

TEST_F(SeqSetStoreTest, EmptyStreamAndKeysTheStreamCannotHold) {
    // An activity key of frame 15 would begin its item with the terminator: left out, as the
    // index leaves it out. A marked, shown page key stays out; a marked hidden one with text
    // is an exception only when shown disagrees with function-only (never, here).
    const vocab::RecordParts marked{.message = "hi", .messageLen = 2, .markA = 1, .markB = 1};
    const uint8_t act15[4] = {2, 0, 15, 1};
    ASSERT_EQ(vocab::DbWriteRecord(vocab::ACT_AREA, act15, 4, marked), 1);
    const uint8_t act1[4] = {2, 0, 1, 1};
    ASSERT_EQ(vocab::DbWriteRecord(vocab::ACT_AREA, act1, 4, marked), 1);
    int items = -1;
    const std::vector<std::string> pieces = BuildSeqSetPieces(&items);
    ASSERT_EQ(pieces.size(), 1u);
    // A set with no unmasked sequences starts with two empty items.
    EXPECT_EQ(pieces[0].substr(0, 2), "\xFF\xFF");
    const SeqSetStream s = ReadSeqSetStream(pieces);
    EXPECT_EQ(s.problems, 0);
    for (const auto& k : s.keys) EXPECT_NE(k[0], 0xFF);
}

TEST_F(SeqSetStoreTest, ASetThatDoesNotFitKeepsTheOldOne) {
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {17, 18}, "dog"), 1);
    BuildLists();
    ASSERT_EQ(SaveSequenceSetNamed("Pets"), 1);
    const std::string before = vtest::AreaBytes(vocab::SEQ_AREA);
    // Fill the database until a set needs more room than is left.
    for (int i = 0; vocab::DB_MAX_MEM - vocab::dbMem.mem_used > 200; ++i) {
        const uint8_t key[3] = {0x50, static_cast<uint8_t>(i & 255), static_cast<uint8_t>(i >> 8)};
        const int size = std::min(8000, vocab::DB_MAX_MEM - vocab::dbMem.mem_used - 120);
        if (vocab::DbWriteRecord(vocab::SPELL_AREA, key, 3, {.message = std::string(static_cast<size_t>(size), 'z').c_str(), .messageLen = size}) != 1)
            break;
    }
    // Many unmasked entries: the new stream is larger than the old set.
    for (int i = 0; i < SeqLists.count; ++i) SeqLists.all[i]->masked = 0;
    std::vector<SeqRecord> extra(400);
    std::vector<SeqRecord*> all(SeqLists.all, SeqLists.all + SeqLists.count);
    for (SeqRecord& e : extra) {
        e = *SeqLists.all[0];
        e.len = 40;
        std::fill(e.path, e.path + 40, 17);
        all.push_back(&e);
    }
    SeqRecord** savedAll = SeqLists.all;
    const int savedCount = SeqLists.count;
    SeqLists.all = all.data();
    SeqLists.count = static_cast<int>(all.size());
    EXPECT_EQ(SaveSequenceSet(0, -1), 0);
    SeqLists.all = savedAll;
    SeqLists.count = savedCount;
    EXPECT_EQ(vtest::AreaBytes(vocab::SEQ_AREA), before);
    EXPECT_TRUE(Asserts().empty());
}

}  // namespace
