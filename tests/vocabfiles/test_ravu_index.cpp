// The word index's block: records in order, groups made and removed, the merge of found paths
// (cost order, ten items, equivalents), the file and what the reader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "platform/files.h"
#include "vocab/activity.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/ravu.h"

using namespace vocabfiles;

namespace {

using Bytes = std::string;

// Path elements.
Bytes Icons(std::initializer_list<int> codes) {
    Bytes b;
    for (int c : codes) b += static_cast<char>(c + 1);
    return b;
}
Bytes PageKey(int page, int row, int column) {
    return Bytes{static_cast<char>(144), static_cast<char>((page & 63) + 1), static_cast<char>((page >> 6) + 1),
                 static_cast<char>((row << 4 | column) + 1)};
}
Bytes ActKey(int activity, int frame, int key) {
    return Bytes{static_cast<char>(240 + frame), static_cast<char>((activity & 63) + 1),
                 static_cast<char>((activity >> 6) + 1), static_cast<char>(key + 1)};
}
Bytes Tool(int k) { return Bytes(1, static_cast<char>(208 + k)); }

struct RavuIndex : vtest::DbFixture {
    void SetUp() override {
        vtest::DbFixture::SetUp();
        RavuBuild = RavuBuildState{};
    }
    static Bytes Used() { return Bytes(reinterpret_cast<const char*>(ravuBlock.RZAreaStart), static_cast<size_t>(ravuBlock.rz_mem_used)); }
    static std::vector<Bytes> Items(const std::string& word) {
        char* list = nullptr;
        const int n = RavuFindWord(word.data(), static_cast<int>(word.size()), &list);
        std::vector<Bytes> items;
        if (n < 0) return items;
        Bytes cur;
        for (int i = 0; i <= n; ++i) {
            if (i == n || static_cast<uint8_t>(list[i]) == 0xFF) {
                items.push_back(cur);
                cur.clear();
            } else {
                cur += list[i];
            }
        }
        frame::BufFree(&list);
        return items;
    }
    static int Add(const std::string& word, const Bytes& item) {
        return RavuAddSequence(word.data(), static_cast<int>(word.size()), reinterpret_cast<const uint8_t*>(item.data()),
                               static_cast<int>(item.size()));
    }
    static int Insert(const std::string& word, const Bytes& list) {
        return RavuInsert(word.data(), static_cast<int>(word.size()), reinterpret_cast<const uint8_t*>(list.data()),
                          static_cast<int>(list.size()));
    }
    static std::vector<std::string> Words() {
        std::vector<std::string> words;
        RavuForEachWord([&](const char* w, const uint8_t*, int) {
            words.emplace_back(w);
            return true;
        });
        return words;
    }
};

TEST_F(RavuIndex, EmptyIndexIsTheEndMarkerAndWritesOneByte) {
    EXPECT_EQ(ravuBlock.rz_mem_used, 6);
    EXPECT_EQ(Used(), Bytes("\xFF\0\0\0\0\0", 6));
    ASSERT_EQ(RavuWriteFile(1), 1);
    EXPECT_EQ(Read("\\Storage Card\\VOC\\RAVU.1"), "\xFF");
    vocab::DbDirty[vocab::DIRTY_RAVU] = true;
    RavuAreaInit(0);
    ASSERT_EQ(RavuReadFile(1), 1);
    EXPECT_EQ(ravuBlock.rz_mem_used, 6);
    EXPECT_FALSE(vocab::DbDirty[vocab::DIRTY_RAVU]);
    EXPECT_EQ(frame::status.RZNeedsBuilt, 0);
}

TEST_F(RavuIndex, RecordsStandInGroupsInOrder) {
    ASSERT_EQ(Insert("ab", Icons({1})), 1);
    ASSERT_EQ(Insert("b", Icons({2})), 1);
    ASSERT_EQ(Insert("a", Icons({3})), 1);
    ASSERT_EQ(Insert("abc", Icons({4})), 1);
    ASSERT_EQ(Insert("aa", Icons({5})), 1);
    EXPECT_EQ(Words(), (std::vector<std::string>{"a", "aa", "ab", "abc", "b"}));
    EXPECT_TRUE(vocab::DbDirty[vocab::DIRTY_RAVU]);
    // The layout: a's group holds "a" (empty stored word) first, b's group follows.
    const Bytes used = Used();
    ASSERT_EQ(static_cast<uint8_t>(used[0]), 0x80);
    EXPECT_EQ(used[1], 'a');
    const Bytes a_record = used.substr(6, 5);
    EXPECT_EQ(a_record, Bytes("\x05\x00\x00\x00\x04", 5));
    EXPECT_EQ(RavuCheckBytes(reinterpret_cast<const uint8_t*>(used.data()), used.size() - 6), "");

    // A word that exists is refused and the block stays as it was.
    EXPECT_EQ(Insert("ab", Icons({9})), -1);
    EXPECT_EQ(Used(), used);
    // Bad lengths.
    EXPECT_EQ(RavuInsert("x", 0, nullptr, 0), -10);
    EXPECT_EQ(RavuInsert(std::string(33, 'x').c_str(), 33, nullptr, 0), -10);
    EXPECT_EQ(RavuFindWord("q", 1, nullptr), -1);
}

TEST_F(RavuIndex, DeletingTheOnlyWordOfAGroupRemovesItsHead) {
    ASSERT_EQ(Insert("apple", Icons({1})), 1);
    ASSERT_EQ(Insert("bee", Icons({2})), 1);
    ASSERT_EQ(Insert("cat", Icons({3})), 1);
    ASSERT_EQ(Insert("bat", Icons({4})), 1);
    const int before = ravuBlock.rz_mem_used;
    ASSERT_EQ(RavuDelete("bee", 3), 1);   // the last record of b's group: "bat" becomes last
    EXPECT_EQ(ravuBlock.rz_mem_used, before - 7);
    ASSERT_EQ(RavuDelete("bat", 3), 1);   // the group goes with its head
    EXPECT_EQ(ravuBlock.rz_mem_used, before - 14 - 6);
    EXPECT_EQ(Words(), (std::vector<std::string>{"apple", "cat"}));
    const Bytes used = Used();
    EXPECT_EQ(RavuCheckBytes(reinterpret_cast<const uint8_t*>(used.data()), used.size() - 6), "");
    EXPECT_EQ(RavuDelete("bat", 3), -1);
}

// The merge, one table of steps: each row adds an item to "dog" and states the list after it.
TEST_F(RavuIndex, MergeKeepsCostOrderAndTenItems) {
    ASSERT_EQ(vocab::WriteNewActivityHeader("", "Farm", "", 1, 0, 5, vocab::NO_COLOR, -1), 1);
    // An activity key in frame 3 costs 4; three icons cost 3 and go first.
    EXPECT_EQ(RavuItemCost(reinterpret_cast<const uint8_t*>(ActKey(5, 3, 0).data()), 4), 4);
    EXPECT_EQ(Add("dog", ActKey(5, 3, 0)), 1);
    EXPECT_EQ(Add("dog", Icons({1, 2, 3})), 1);
    EXPECT_EQ(Items("dog"), (std::vector<Bytes>{Icons({1, 2, 3}), ActKey(5, 3, 0)}));
    // The same item again changes nothing.
    EXPECT_EQ(Add("dog", Icons({1, 2, 3})), 1);
    EXPECT_EQ(Items("dog").size(), 2u);
    // An equivalent, longer path (same root, same last key) is not added.
    EXPECT_EQ(Add("dog", Icons({1}) + PageKey(70, 2, 3)), 1);
    EXPECT_EQ(Add("dog", Icons({1}) + PageKey(71, 0, 0) + PageKey(70, 2, 3)), 1);
    EXPECT_EQ(Items("dog").size(), 3u);

    // Fill to ten with items of cost 2 (icon pairs).
    for (int i = 10; Items("dog").size() < 10; ++i) ASSERT_EQ(Add("dog", Icons({i, i})), 1);
    const std::vector<Bytes> ten = Items("dog");
    ASSERT_EQ(ten.back(), ActKey(5, 3, 0));
    // Costlier than all ten: refused.
    EXPECT_EQ(Add("dog", ActKey(5, 4, 1)), 0);
    EXPECT_EQ(Items("dog"), ten);
    // Cheaper: the costliest item is dropped.
    EXPECT_EQ(Add("dog", Icons({40})), 1);
    const std::vector<Bytes> now = Items("dog");
    ASSERT_EQ(now.size(), 10u);
    EXPECT_EQ(now[0], Icons({40}));
    EXPECT_EQ(std::find(now.begin(), now.end(), ActKey(5, 3, 0)), now.end());
}

TEST_F(RavuIndex, TenUsableItemsGiveWayToAShorterPathOfTheSameRoot) {
    // Ten items of root [1], each through a different page to its own key.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(Add("sun", Icons({1}) + PageKey(10 + i, 0, i)), 1);
    ASSERT_EQ(Items("sun").size(), 10u);
    // A shorter path of the same root replaces one of them instead of being refused.
    ASSERT_EQ(Add("sun", Icons({1})), 1);
    const std::vector<Bytes> items = Items("sun");
    EXPECT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], Icons({1}));
}

TEST_F(RavuIndex, ToolItemsAreNeverEquivalent) {
    // The second path has the first's root and last key and is longer: it would be left out
    // if tool paths could be equivalent.
    EXPECT_EQ(Add("go", Tool(2) + ActKey(8, 0, 1)), 1);
    EXPECT_EQ(Add("go", Tool(2) + PageKey(9, 0, 0) + ActKey(8, 0, 1)), 1);
    EXPECT_EQ(Items("go").size(), 2u);
}

TEST_F(RavuIndex, AFullIndexSwitchesTheIndexOffAndCancels) {
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    // Fill the block with long lists until one more word does not fit.
    const Bytes list(8000, '\x01');
    char word[16];
    int i = 0;
    for (;; ++i) {
        snprintf(word, sizeof word, "w%05d", i % 100000);
        if (!RavuHasRoom(6, static_cast<int>(list.size()))) break;
        ASSERT_EQ(Insert(word, list), 1);
    }
    EXPECT_EQ(Insert("zzzzzz", list), -2);
    snprintf(word, sizeof word, "w%05d", (i + 1) % 100000);
    EXPECT_EQ(Add(word, list), 1);
    EXPECT_EQ(RavuBuild.cancel, 1);
    EXPECT_EQ(RavuBuild.full, 1);
    EXPECT_EQ(frame::status.VocabMasking, 0);
    EXPECT_EQ(frame::status.RZManualUpd, 1);
    EXPECT_EQ(frame::status.NoRavuZerav, 1);
    // The cancelled build takes nothing more.
    EXPECT_EQ(Add("a", Icons({1})), 0);
}

TEST_F(RavuIndex, FileRoundTripsAndAFailedWriteKeepsTheOldFile) {
    ASSERT_EQ(Insert("dog", Icons({16, 17}) + "\xFF" + Icons({18}) + PageKey(70, 2, 3)), 1);
    ASSERT_EQ(Insert("cat", Icons({5})), 1);
    ASSERT_EQ(RavuWriteFile(1), 1);
    const Bytes used = Used();
    const Bytes file = Read("\\Storage Card\\VOC\\RAVU.1");
    EXPECT_EQ(file, "\xFF" + used.substr(0, used.size() - 6));
    RavuAreaInit(0);
    ASSERT_EQ(RavuReadFile(1), 1);
    EXPECT_EQ(Used(), used);

    // A file that cannot be written (its folder is a file): 0, and the old one is kept.
    vocab::SetDbSubdir("GONE");
    plat::write_file_atomic("\\Storage Card\\VOC\\GONE", Bytes("x"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(RavuWriteFile(1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("assertion failed"), std::string::npos)
        << "a refused file is no programming error";
    vocab::SetDbSubdir(nullptr);
    EXPECT_EQ(Read("\\Storage Card\\VOC\\RAVU.1"), file);
}

// Files the reader refuses: each leaves the index empty, sets RZNeedsBuilt and keeps the file.
TEST_F(RavuIndex, ReaderRefusesDamagedFiles) {
    ASSERT_EQ(Insert("ant", Icons({1})), 1);
    ASSERT_EQ(Insert("art", Icons({2})), 1);
    ASSERT_EQ(Insert("bee", Icons({3})), 1);
    const Bytes good = "\xFF" + Used().substr(0, static_cast<size_t>(ravuBlock.rz_mem_used - 6));
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    Bytes bad_head = good;
    bad_head[1] = 0x81;
    Bytes past_end = good;
    past_end[3] = 0x70;   // the first group's distance runs past the end
    Bytes record_past = good;
    record_past[7] = 0x40;   // the first record's size runs past its group
    Bytes unsorted = good;
    std::swap(unsorted[1 + 6 + 4], unsorted[1 + 6 + 7 + 4]);   // "nt" and "rt" swap first letters
    Bytes zero_in_list = good;
    zero_in_list[1 + 6 + 6] = 0;
    Bytes zero_in_word = good;
    zero_in_word[1 + 6 + 4] = 0;   // "a\0t": read as a text, the word would be "a"
    Bytes zero_group = good;
    zero_group[2] = 0;
    const std::vector<Case> cases = {
        {"cut", good.substr(0, good.size() - 3), "bad distance"},
        {"head not 0x80", bad_head, "bad head"},
        {"distance past the end", past_end, "bad distance"},
        {"record past its group", record_past, "bad record size"},
        {"unsorted", unsorted, "out of order"},
        {"zero in a list", zero_in_list, "zero byte in list"},
        {"zero in a word", zero_in_word, "zero byte in word"},
        {"group of the zero letter", zero_group, "zero letter group"},
        {"oversized", Bytes(3 * 1000 * 1000, '\x80'), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("\\Storage Card\\VOC\\RAVU.1", c.file);
        RavuAreaInit(0);
        frame::IntSettingSet(frame::status.RZNeedsBuilt, 0);
        EXPECT_EQ(RavuReadFile(1), 0);
        EXPECT_EQ(ravuBlock.rz_mem_used, 6);
        EXPECT_EQ(frame::status.RZNeedsBuilt, 1);
        EXPECT_EQ(Read("\\Storage Card\\VOC\\RAVU.1").size(), c.file.size());
        EXPECT_NE(RavuCheckBytes(reinterpret_cast<const uint8_t*>(c.file.data()) + 1, c.file.size() - 1).find(c.reason),
                  std::string::npos)
            << RavuCheckBytes(reinterpret_cast<const uint8_t*>(c.file.data()) + 1, c.file.size() - 1);
    }
    // A missing file: the same, with nothing to keep.
    plat::delete_file("\\Storage Card\\VOC\\RAVU.1");
    RavuAreaInit(0);
    frame::IntSettingSet(frame::status.RZNeedsBuilt, 0);
    EXPECT_EQ(RavuReadFile(1), 0);
    EXPECT_EQ(frame::status.RZNeedsBuilt, 1);
}

}  // namespace
