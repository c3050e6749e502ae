// The database's memory (vocab/dbase.cpp): the empty layout, the area boundaries that move with
// insertions and removals, the room of each block, the import area and the integrity check.
#include <cstring>

#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

using DbMemory = DbFixture;

// Both blocks first get a record, so the sizes checked below come from the reset and not from a
// block that was empty anyway.
TEST_F(DbMemory, EmptyLayoutHasSixEndMarksAndOne) {
    Put(SEQ_AREA, {1}, "x");
    Put(IR_AREA, {1}, "x");
    DbInitMemory(0);
    // Six areas share the main block and each keeps one six-byte end mark, so 6 * 6 = 36. The
    // infrared mark is counted in ir_mem_used instead.
    EXPECT_EQ(dbMem.mem_used, 36);
    EXPECT_EQ(dbMem.ir_mem_used, 6);
    EXPECT_EQ(dbMem.EndOfDB - dbMem.SeqAreaStart, 36);
    uint8_t* const starts[] = {dbMem.SeqAreaStart, dbMem.SpellAreaStart, dbMem.DictAreaStart, dbMem.ToolsAreaStart, dbMem.PageAreaStart, dbMem.ActAreaStart};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(starts[i] - dbMem.SeqAreaStart, i * 6);
        // The mark holds zero bytes, so the compare needs its explicit length of 6; a string
        // compare would stop after the 0xFF.
        EXPECT_EQ(memcmp(starts[i], "\xFF\0\0\0\0\0", 6), 0) << "end mark of area index " << i;
    }
    EXPECT_EQ(memcmp(dbMem.IrAreaStart, "\xFF\0\0\0\0\0", 6), 0);
    for (int area : {1, 2, 3, 4, 5, 6, 7}) EXPECT_EQ(DbAreaSize(area), 6) << area;
    EXPECT_EQ(DbCheck(), 1);
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(DbMemory, DbAreaSizeOfANonAreaReportsAndGivesZero) {
    for (int area : {0, 8, 9, 11}) {
        EXPECT_EQ(DbAreaSize(area), 0);
    }
    EXPECT_TRUE(Asserted("FALSE"));
}

TEST_F(DbMemory, InsertingIntoAnAreaMovesOnlyTheBoundariesBehindIt) {
    // The boundaries are copied before the insertion because the insertion changes the pointers in
    // dbMem themselves.
    uint8_t* const spell = dbMem.SpellAreaStart;
    uint8_t* const before[] = {dbMem.DictAreaStart, dbMem.ToolsAreaStart, dbMem.PageAreaStart, dbMem.ActAreaStart, dbMem.EndOfDB};
    ASSERT_EQ(Put(SPELL_AREA, {'0', 'a', 'b'}, "abc"), DB_OK);
    // Head (6) + record: size word, flags, 2 stored key bytes, 3 message bytes.
    const int grown = 6 + 4 + 2 + 3;
    EXPECT_EQ(dbMem.SpellAreaStart, spell);
    uint8_t* const after[] = {dbMem.DictAreaStart, dbMem.ToolsAreaStart, dbMem.PageAreaStart, dbMem.ActAreaStart, dbMem.EndOfDB};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(after[i] - before[i], grown) << i;
    // The first key byte is held in the group head, which is why only two of the three are stored
    // in the record. That makes grown 15, so the block goes from 36 to 51 bytes and the area from
    // 6 to 21.
    EXPECT_EQ(dbMem.mem_used, 36 + grown);
    EXPECT_EQ(DbAreaSize(SPELL_AREA), 6 + grown);

    // This was the group's only record, so its head must go with it: all 15 bytes are given back,
    // not just the record's 9.
    ASSERT_EQ(Del(SPELL_AREA, {'0', 'a', 'b'}), DB_OK);
    uint8_t* const back[] = {dbMem.DictAreaStart, dbMem.ToolsAreaStart, dbMem.PageAreaStart, dbMem.ActAreaStart, dbMem.EndOfDB};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(back[i], before[i]) << i;
    EXPECT_EQ(dbMem.mem_used, 36);
}

TEST_F(DbMemory, ClearAreaEmptiesOneAreaAndKeepsTheOthers) {
    Put(SEQ_AREA, {1, 2}, "one");
    Put(PAGE_AREA, {5, 0, 7}, "page");
    Put(ACT_AREA, {'H', 1, 0}, "act");
    const std::string pages = AreaBytes(PAGE_AREA);
    const std::string acts = AreaBytes(ACT_AREA);
    DbClearArea(SEQ_AREA);
    EXPECT_EQ(DbAreaSize(SEQ_AREA), 6);
    // The later areas slide down when the first one shrinks, so their contents are compared, not
    // their addresses.
    EXPECT_EQ(AreaBytes(PAGE_AREA), pages);
    EXPECT_EQ(AreaBytes(ACT_AREA), acts);
    EXPECT_EQ(dbMem.mem_used, dbMem.EndOfDB - dbMem.SeqAreaStart);
    EXPECT_EQ(Get(PAGE_AREA, {5, 0, 7}), "page");
    DbClearArea(SEQ_AREA);   // already empty: nothing happens
    EXPECT_EQ(DbAreaSize(SEQ_AREA), 6);
    DbClearArea(9);
    EXPECT_TRUE(Asserted("FALSE"));
    EXPECT_EQ(DbCheck(), 1);
}

TEST_F(DbMemory, TheInfraredAreaHasABlockOfItsOwn) {
    ASSERT_EQ(Put(IR_AREA, {1, 2}, std::string(100, 'i')), DB_OK);
    EXPECT_EQ(dbMem.mem_used, 36);
    // End mark 6, group head 6, record header 4, one stored key byte and 100 message bytes: 117 in
    // all.
    EXPECT_EQ(dbMem.ir_mem_used, 6 + 6 + 4 + 1 + 100);
    EXPECT_EQ(dbMem.ir_mem_used, dbMem.EndOfIrDB - dbMem.IrAreaStart);
    EXPECT_EQ(Get(IR_AREA, {1, 2}), std::string(100, 'i'));
}

// A block that is full refuses the record that does not fit, and nothing changes.
TEST_F(DbMemory, AFullBlockRefusesWithoutChangingAnything) {
    // Group 200 must exist before the block is filled, so that a record for an existing group can
    // be tried as well as one that needs a new head.
    ASSERT_EQ(Put(SEQ_AREA, {200}, "f"), DB_OK);
    FillMainBlock(3);
    ASSERT_EQ(DB_MAX_MEM - dbMem.mem_used, 3);
    const std::string before = AreaBytes(SEQ_AREA);
    const int used = dbMem.mem_used;
    // An empty message still costs a head of 6 and a record header of 4. In the existing group it
    // costs the header and one key byte, 5 in all, so both exceed the 3 bytes left.
    EXPECT_EQ(Put(SEQ_AREA, {201}, ""), DB_FULL) << "a new group needs 10 bytes";
    EXPECT_EQ(Put(SEQ_AREA, {200, 1}, ""), DB_FULL) << "a record in the group needs 5 bytes";
    EXPECT_EQ(Put(SEQ_AREA, {200, 1}, std::string(20, 'x')), DB_FULL);
    EXPECT_EQ(dbMem.mem_used, used);
    EXPECT_EQ(AreaBytes(SEQ_AREA), before);
    EXPECT_EQ(DbCheck(), 1);
    // The infrared block is separate and still has room.
    EXPECT_EQ(Put(IR_AREA, {1}, "ir"), DB_OK);
}

TEST_F(DbMemory, ImportAreaExistsOnlyWhileCreated) {
    EXPECT_EQ(Put(ALT_AREA, {1}, "x"), DB_FULL) << "absent: no room";
    EXPECT_EQ(Find(ALT_AREA, {1}), 0);
    // An absent area has size 0, while an empty one that exists has 6 for its end mark.
    EXPECT_EQ(DbAreaSize(ALT_AREA), 0);

    AltDbCreate(1000);
    ASSERT_NE(dbMem.AltDbStart, nullptr);
    uint8_t* const first = dbMem.AltDbStart;
    EXPECT_EQ(dbMem.altDbBufSize, 1000);
    EXPECT_EQ(DbAreaSize(ALT_AREA), 6);
    AltDbCreate(5000);   // a second creation keeps the first section
    EXPECT_TRUE(Asserted("dbMem.AltDbStart == 0"));
    EXPECT_EQ(dbMem.AltDbStart, first);
    EXPECT_EQ(dbMem.altDbBufSize, 1000);

    // Long keys are allowed in the import area; its capacity is the size asked for.
    const Key word = {'0', 'h', 'e', 'l', 'l', 'o', 'w', 'o', 'r', 'l', 'd'};
    ASSERT_EQ(Put(ALT_AREA, word, "greeting"), DB_OK);
    EXPECT_EQ(Get(ALT_AREA, word), "greeting");
    EXPECT_EQ(dbMem.mem_used, 36) << "the import area has no counter";
    // The area already holds 34 bytes: end mark 6, head 6, header 4, ten key bytes and "greeting".
    // A new group with 990 message bytes needs 1000 more and cannot fit; with 900 it needs 910,
    // giving 944 of 1000.
    EXPECT_EQ(Put(ALT_AREA, {2}, std::string(990, 'x')), DB_FULL);
    EXPECT_EQ(Put(ALT_AREA, {2}, std::string(900, 'x')), DB_OK);

    AltDbRelease();
    EXPECT_EQ(dbMem.AltDbStart, nullptr);
    EXPECT_EQ(dbMem.altDbBufSize, 0);
    EXPECT_EQ(Find(ALT_AREA, word), 0);
    EXPECT_EQ(Get(ALT_AREA, word), "<absent>");
}

TEST_F(DbMemory, AnImportAreaTheSectionCannotHoldIsRefused) {
    AltDbCreate(ALT_SECTION);
    EXPECT_TRUE(Asserted("altDbBufSize >= size + sizeof(MainLinkSTRUCT) + 10 + sizeof(RecordHeaderSTRUCT)"));
    EXPECT_EQ(dbMem.AltDbStart, nullptr);
    EXPECT_EQ(dbMem.altDbBufSize, 0);
    EXPECT_EQ(Put(ALT_AREA, {1}, "x"), DB_FULL);
    // The section must hold some bytes beyond the size asked for, so asking for all of it fails
    // while 52 less succeeds. The refused call left no area behind that would block this one.
    AltDbCreate(ALT_SECTION - 52);
    EXPECT_NE(dbMem.AltDbStart, nullptr);
}

// The check walks every group; each kind of damage makes it fail with prompt 263.
TEST_F(DbMemory, CheckFindsDamagedGroups) {
    // Two records of 8 bytes in one group of area 2: the first at +6, the last at +14.
    struct Case {
        const char* what;
        // Counted from the start of the area: the head is at 0 with its length at 2, and each
        // record opens with a size word, low byte first, whose high byte carries the end bit.
        int offset;
        // Added to the one byte at that offset; -0x80 takes away the end bit, and 40 turns a
        // record size of 8 into 48 in a group of 22 bytes.
        int add;
    } cases[] = {
        {"group longer than its records", 2, 1},
        {"group shorter than its records", 2, -1},
        {"last record without its end bit", 15, -0x80},
        {"first record marked last", 7, 0x80},
        {"record size past the group", 6, 40},
        {"head type overwritten", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh block and an empty message list, so earlier damage cannot
        // cause this failure or add to the message count.
        DbInitMemory(0);
        g_messages.clear();
        ASSERT_EQ(Put(SPELL_AREA, {'a', 'b'}, "one"), DB_OK);
        ASSERT_EQ(Put(SPELL_AREA, {'a', 'c'}, "two"), DB_OK);
        ASSERT_EQ(DbCheck(), 1);
        // These two bytes pin the layout the offsets rely on: a record is 4 + 1 + 3 = 8 bytes, and
        // the second one's high size byte holds nothing but the end bit.
        ASSERT_EQ(dbMem.SpellAreaStart[6], 8);
        ASSERT_EQ(dbMem.SpellAreaStart[15], 0x80);
        dbMem.SpellAreaStart[c.offset] = static_cast<uint8_t>(dbMem.SpellAreaStart[c.offset] + c.add);
        EXPECT_EQ(DbCheck(), 0);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0], Prompt(263));
    }
    // The last case leaves a damaged block, which is reset before the fixture is torn down.
    DbInitMemory(0);
}

}  // namespace
