// Core keys and vocabulary-wide edits (vocab/corekeys.cpp, keyedit.cpp, areaedits.cpp): dependent
// icon records, category prompts with clear and undo, hiding keys, swapping keys, recolouring the
// sequences that end in an icon, renaming an icon everywhere, and copying and erasing sequences
// by prefix.
#include <string>

#include "frame/Settings.h"
#include "vocab/areaedits.h"
#include "vocab/corekeys.h"
#include "vocab/keyedit.h"
#include "vocab/keys.h"
#include "vocab/record_parts.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

struct CoreKeys : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        frame::IntSettingSet(frame::status.Locations, 1);
        LoadAreaKeys();
    }
    static int Write(int area, Key key, const std::string& message, const char* icon = nullptr, uint32_t colour = NO_COLOR) {
        return DbWriteRecord(area, key.data(), static_cast<int>(key.size()),
                             {.message = message.data(), .messageLen = static_cast<int>(message.size()), .iconName = icon, .colour = colour});
    }
    static bool Has(int area, Key key) { return (DbFindRecord(area, key.data(), static_cast<int>(key.size())) & 2) != 0; }
    static DbRecordInfo Info(int area, Key key) {
        DbRecordInfo info;
        EXPECT_TRUE(DbInspectRecord(area, key.data(), static_cast<int>(key.size()), &info));
        return info;
    }
    // Fills area 1 with long messages until a write fails for want of room.
    static void FillSeqArea() {
        const std::string big(8000, 'f');
        for (int a = 100; a < 144; ++a)
            for (int b = 0; b < 144; ++b)
                if (Write(SEQ_AREA, {uint8_t(a), uint8_t(b)}, big) == DB_FULL) return;
    }
};

TEST_F(CoreKeys, ADependentIconWritesItsRecordAndKeepsTheOldOneWhenFull) {
    const int slot = 0x11;   // row 1: icon 1
    const int icon = keysState.KeyGrid[slot].Icon;
    ASSERT_EQ(StoreDependentIcon(slot, 1, 7, "s"), DB_OK);
    EXPECT_TRUE(Has(SEQ_AREA, {0xF0, uint8_t(icon), 7}));
    EXPECT_EQ(int(keysState.KeyGrid[slot].IsDependent), 1);
    EXPECT_EQ(int(keysState.KeyGrid[slot].DependsOn), 7);

    // A new target: the new record is written, then the old one goes.
    ASSERT_EQ(StoreDependentIcon(slot, 1, 9, "ed"), DB_OK);
    EXPECT_FALSE(Has(SEQ_AREA, {0xF0, uint8_t(icon), 7}));
    EXPECT_EQ(Info(SEQ_AREA, {0xF0, uint8_t(icon), 9}).message, "ed");

    // A key cannot depend on itself.
    EXPECT_EQ(StoreDependentIcon(slot, 1, icon, "x"), DB_BAD_KEY);
    EXPECT_EQ(int(keysState.KeyGrid[slot].DependsOn), 9);

    // In a full area the new definition does not fit: the old record and the key stay.
    FillSeqArea();
    EXPECT_EQ(StoreDependentIcon(slot, 1, 11, std::string(8000, 'x')), DB_FULL);
    EXPECT_TRUE(Has(SEQ_AREA, {0xF0, uint8_t(icon), 9}));
    EXPECT_EQ(int(keysState.KeyGrid[slot].DependsOn), 9);

    // REGULAR clears both members and the record.
    ASSERT_EQ(StoreDependentIcon(slot, 0, -1, ""), DB_OK);
    EXPECT_EQ(int(keysState.KeyGrid[slot].IsDependent), 0);
    EXPECT_FALSE(Has(SEQ_AREA, {0xF0, uint8_t(icon), 9}));
}

TEST_F(CoreKeys, ClearingAKeyAndUndoRestoreItAndItsPrompt) {
    const int slot = 0x23;
    KeyTextCopy(keysState.KeyGrid[slot].Label, "lbl");
    KeyTextCopy(keysState.KeyGrid[slot].Contents, "hello");
    KeyTextCopy(keysState.KeyGrid[slot].IconFile, "DOG");
    KeyIntSet(keysState.KeyGrid[slot].Color, 0x00FF00);
    ASSERT_EQ(StoreCategoryPrompt(',', slot, "animals"), DB_OK);
    KeyEditState.slot = slot;
    KeyEditLoad(0);
    EXPECT_EQ(KeyEditState.iconKey, 0);

    ClearKeyContents();
    EXPECT_TRUE(ClearKeyCanUndo());
    EXPECT_FALSE(Has(SPELL_AREA, {',', uint8_t(slot)}));
    EXPECT_STREQ(KeyEditState.contents, "");
    EXPECT_EQ(KeyEditState.colour & 0xFFFFFF, 0xFFFFFFu);

    UndoClearKey();
    EXPECT_FALSE(ClearKeyCanUndo());
    std::string prompt;
    EXPECT_TRUE(ReadCategoryPrompt(',', slot, &prompt));
    EXPECT_EQ(prompt, "animals");
    KeyEditSave();
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[slot].Contents), "hello");
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[slot].Label), "lbl");
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[slot].IconFile), "DOG");
    EXPECT_EQ(int(keysState.KeyGrid[slot].Color), 0x00FF00);

    // A prompt is cut to 250 characters; an empty one deletes the record.
    ASSERT_EQ(StoreCategoryPrompt('$', slot, std::string(400, 'p')), DB_OK);
    ASSERT_TRUE(ReadCategoryPrompt('$', slot, &prompt));
    EXPECT_EQ(prompt.size(), 250u);
    StoreCategoryPrompt('$', slot, "");
    EXPECT_FALSE(ReadCategoryPrompt('$', slot, &prompt));
}

TEST_F(CoreKeys, KeyEditingKeepsTheKindAndThePreview) {
    struct Case {
        const char* contents;
        const char* icon_file;
        const char* name_or_label;
        const char* preview;
    } cases[] = {
        {"", "DOG", "dog", ""},                 // an icon key shows no text
        {"", "textICON", "hi", "hi"},           // beside TEXTICON its label
        {"abc", "", "", "abc"},                 // a tool key without a label shows its contents
        {"abc", "", "Tool", "Tool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_or_label);
        const int slot = 0x31;
        KeyResetAll(keysState.KeyGrid[slot]);
        KeyTextCopy(keysState.KeyGrid[slot].Contents, c.contents);
        KeyTextCopy(keysState.KeyGrid[slot].IconFile, c.icon_file);
        KeyTextCopy(c.contents[0] ? keysState.KeyGrid[slot].Label : keysState.KeyGrid[slot].IconName, c.name_or_label);
        KeyIntSet(keysState.KeyGrid[slot].Hidden, 1);
        KeyEditState.slot = slot;
        EXPECT_STREQ(KeyEditLoad(0), c.name_or_label);
        EXPECT_EQ(KeyEditState.shown, 0);
        EXPECT_STREQ(KeyEditPreviewText(), c.preview);
        KeyEditState.shown = 1;
        KeyEditSave();
        EXPECT_EQ(int(keysState.KeyGrid[slot].Hidden), 0);
        EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[slot].Contents), c.contents);
    }
}

TEST_F(CoreKeys, HideShowSetsHiddenOnTheTouchedKeyAndOnAll) {
    HideShowInput(0x23);
    EXPECT_EQ(int(keysState.KeyGrid[0x23].Hidden), 1);
    EXPECT_TRUE(DbDirty[DIRTY_KEYS]);
    HideShowInput(0x23);
    EXPECT_EQ(int(keysState.KeyGrid[0x23].Hidden), 0);
    HideShowInput(HIDE_ALL_KEY);
    EXPECT_EQ(int(keysState.KeyGrid[0x10].Hidden), 1);
    EXPECT_EQ(int(keysState.KeyGrid[0x48].Hidden), 1);
    EXPECT_EQ(int(keysState.KeyGrid[0x04].Hidden), 0);   // the activity row is not a grid key here
    HideShowInput(SHOW_ALL_KEY);
    EXPECT_EQ(int(keysState.KeyGrid[0x48].Hidden), 0);
}

TEST_F(CoreKeys, SwappingKeysMovesThemWithTheirIcons) {
    const int a = 0x12, b = 0x34;
    const int icon_a = keysState.KeyGrid[a].Icon, icon_b = keysState.KeyGrid[b].Icon;
    KeyTextCopy(keysState.KeyGrid[a].Label, "A");
    ASSERT_TRUE(SwapGridKeys(a, b));
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[b].Label), "A");
    EXPECT_EQ(int(keysState.KeyGrid[b].Icon), icon_a);
    EXPECT_EQ(IconKeyLocation(icon_a), b);
    EXPECT_EQ(IconKeyLocation(icon_b), a);
    EXPECT_TRUE(SwapGridKeys(a, a));
    EXPECT_FALSE(SwapGridKeys(0x02, a));   // an activity-row key
}

TEST_F(CoreKeys, RecolouringChangesOnlySequencesEndingInTheIcon) {
    Write(SEQ_AREA, {1, 5}, "a", "X");
    Write(SEQ_AREA, {2, 3, 5}, "b");
    Write(SEQ_AREA, {5, 2}, "c");
    Write(SEQ_AREA, {4, 5}, "d", nullptr, 0x0000FF);
    Write(SEQ_AREA, {0xF0, 1, 5}, "rule");
    EXPECT_EQ(RecolourLastHits(5, 0x0000FF), 2);
    EXPECT_EQ(Info(SEQ_AREA, {1, 5}).colour & 0xFFFFFF, 0x0000FFu);
    EXPECT_STREQ(Info(SEQ_AREA, {1, 5}).icon, "X");
    EXPECT_EQ(Info(SEQ_AREA, {5, 2}).colour & 0xFFFFFF, NO_COLOR);
    EXPECT_EQ(Info(SEQ_AREA, {0xF0, 1, 5}).colour & 0xFFFFFF, NO_COLOR);
    EXPECT_EQ(RecolourLastHits(5, 0x0000FF), 0);   // the colour they have already
}

// Recolouring rewrites area 1 in one walk. Its file must hold what rewriting the hits one at a
// time (delete, then insert, the old record put back when the new one does not fit) leaves,
// with room to spare and in a block so full that only some of the growing records fit.
TEST_F(CoreKeys, RecolouringInOneWalkSavesTheFileOfOneRecordAtATime) {
    const uint8_t font[4] = {1, 2, 3, 4}, ppred[2] = {9, 8};
    auto build = [&](int leave) {
        DbInitMemory(0);
        ASSERT_EQ(Write(SEQ_AREA, {5}, "only record of its group"), DB_OK);
        for (uint8_t a : {1, 2, 7})
            for (uint8_t b : {0, 3, 5, 9}) {
                ASSERT_EQ(Write(SEQ_AREA, {a, b}, "two ", a == 2 ? "PIC" : nullptr, b == 9 ? 0x00FF00 : NO_COLOR), DB_OK);
                ASSERT_EQ(Write(SEQ_AREA, {a, b, 5}, "three", nullptr, b == 3 ? 0x8000FF00u : NO_COLOR), DB_OK);
            }
        ASSERT_EQ(DbWriteRecord(SEQ_AREA, Key{3, 5}.data(), 2,
                                {.message = "all parts", .messageLen = 9, .iconName = "ICO", .label = "Lab", .recorded = 1,
                                 .fontDef = font, .ppred = ppred, .markA = 1, .markB = 1}),
                  DB_OK);
        ASSERT_EQ(Write(SEQ_AREA, {4, 5}, "blue already", nullptr, 0x0000FF), DB_OK);
        ASSERT_EQ(Write(SEQ_AREA, {0xF0, 1, 5}, "rule"), DB_OK);
        ASSERT_EQ(Write(SPELL_AREA, {'0', 1, 5}, "behind area 1"), DB_OK);
        if (leave >= 0) FillMainBlock(leave);
    };
    auto one_by_one = [](int icon, uint32_t colour) {
        std::vector<DbRecordInfo> hits;
        DbForEachRecord(SEQ_AREA, [&](const DbRecordInfo& info) {
            if (info.key[info.key_len - 1] != icon || info.key[0] >= KEY_ICONS) return;
            if ((info.colour & 0x80FFFFFFu) != (colour & 0x80FFFFFFu)) hits.push_back(info);
        });
        int changed = 0;
        for (const DbRecordInfo& info : hits) {
            RecordParts parts = PartsOfRecord(info);
            EXPECT_EQ(DbDeleteRecord(SEQ_AREA, info.key, info.key_len), DB_OK);
            parts.colour = colour;
            if (DbWriteRecord(SEQ_AREA, info.key, info.key_len, parts) == DB_OK) {
                ++changed;
            } else {
                EXPECT_EQ(DbWriteRecord(SEQ_AREA, info.key, info.key_len, PartsOfRecord(info)), DB_OK);
            }
        }
        return changed;
    };
    auto saved = [&] {
        EXPECT_EQ(DbSaveArea(SEQ_AREA), 1);
        return Read(DbAreaFilePath(SEQ_AREA, 1)) + "|" + AreaBytes(SPELL_AREA) + "|" + std::to_string(dbMem.mem_used);
    };
    struct Case {
        const char* what;
        int leave;   // bytes left free in the main block, -1 plenty
        int changed;
    };
    const Case cases[] = {{"room to spare", -1, 17}, {"room for two more colours", 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.leave);
        const int expected_changed = one_by_one(5, 0x0000FF);
        const std::string expected = saved();
        build(c.leave);
        EXPECT_EQ(RecolourLastHits(5, 0x0000FF), expected_changed);
        EXPECT_EQ(expected_changed, c.changed);
        EXPECT_EQ(saved(), expected);
        EXPECT_EQ(DbCheck(), 1);
    }
}

TEST_F(CoreKeys, ChangeAllOccurrencesTakesWholeNamesOnTheIconFile) {
    KeyTextCopy(keysState.KeyGrid[0x11].IconFile, "cat");
    KeyTextCopy(keysState.KeyGrid[0x12].IconFile, "CATS");
    KeyTextCopy(keysState.KeyGrid[0x13].IconName, "CAT");   // a label, not a picture
    Write(SEQ_AREA, {1, 2}, "m", "CAT");
    Write(SEQ_AREA, {1, 3}, "n", "CATS");
    EXPECT_EQ(ChangeAllOccurrences("CAT", "DOG"), 2);
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[0x11].IconFile), "DOG");
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[0x12].IconFile), "CATS");
    EXPECT_STREQ(static_cast<const char*>(keysState.KeyGrid[0x13].IconName), "CAT");
    EXPECT_STREQ(Info(SEQ_AREA, {1, 2}).icon, "DOG");
    EXPECT_EQ(Info(SEQ_AREA, {1, 2}).message, "m");
    EXPECT_STREQ(Info(SEQ_AREA, {1, 3}).icon, "CATS");
}

TEST_F(CoreKeys, CopyingSequencesByPrefix) {
    const Key from = {1, 2, 3}, to = {7, 8, 9, 10};
    Write(SEQ_AREA, {1, 2, 3}, "three");
    Write(SEQ_AREA, {1, 2, 3, 4}, "four");
    Write(SEQ_AREA, {1, 2, 3, 4, 5}, "five");    // would become 6 icons
    Write(SPELL_AREA, {'0', 1, 2, 3}, "act");
    int asked = 0;
    SequenceCopy r = CopySequences(from.data(), 3, to.data(), 4, [&] { ++asked; return true; });
    EXPECT_EQ(r.considered, 3);
    EXPECT_EQ(r.copied, 2);
    EXPECT_EQ(r.too_long, 1);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Info(SEQ_AREA, {7, 8, 9, 10}).message, "three");
    EXPECT_EQ(Info(SEQ_AREA, {7, 8, 9, 10, 4}).message, "four");
    EXPECT_EQ(Info(SPELL_AREA, {'0', 7, 8, 9, 10}).message, "act");

    // Copying again asks once; No keeps what is there.
    Write(SEQ_AREA, {1, 2, 3}, "x");
    r = CopySequences(from.data(), 3, to.data(), 4, [&] { ++asked; return false; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.kept, 2);
    EXPECT_EQ(r.copied, 0);

    // A target that a longer stored sequence begins with would be hidden: not copied, counted.
    const Key short_to = {20};
    Write(SEQ_AREA, {20, 4, 9}, "long");
    r = CopySequences(from.data(), 3, short_to.data(), 1, [] { return true; });
    EXPECT_EQ(r.hidden, 2);          // [20] and [20, 4] begin [20, 4, 9]
    EXPECT_FALSE(Has(SEQ_AREA, {20, 4}));
    EXPECT_EQ(Info(SEQ_AREA, {20, 4, 5}).message, "five");

    // Erasing by prefix takes the sequences and their spelling-area entries.
    EXPECT_EQ(EraseSequences(to.data(), 4), 2);
    EXPECT_FALSE(Has(SPELL_AREA, {'0', 7, 8, 9, 10}));
    EXPECT_TRUE(Has(SEQ_AREA, {1, 2, 3}));
}

}  // namespace
