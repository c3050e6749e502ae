// The record format and the record operations (vocab/dbase_records.cpp): find with its
// classification, the insert-only writer, the safe replacement, read, delete and the marks.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

using DbRecords = DbFixture;

// Taking ints lets a list hold values above 127, such as 0x80, which a braced list of signed char
// would reject as narrowing. Bytes are appended one at a time, so a zero byte stays in the string
// instead of ending it.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

// Every part of a record, in the order and widths of the format.
TEST_F(DbRecords, ARecordIsLaidOutBitForBit) {
    // The first key byte, 7, goes into the group head and is shared by the whole group. The record
    // itself stores only 12 and 3, so the low bits of its flags hold 2, the number of stored key
    // bytes.
    const Key key = {7, 12, 3};
    const uint8_t font[4] = {1, 2, 3, 4};
    const uint8_t ppred[2] = {0xAA, 0xBB};
    // The message length counts the trailing space, so 3 is passed while only two bytes are
    // stored. The space survives as a flag bit and the read puts it back.
    ASSERT_EQ(DbWriteRecord(SEQ_AREA, key.data(), 3,
                            {.message = "hi ", .messageLen = 3, .iconName = "APPLE", .label = "Red", .recorded = 1,
                             .colour = 0x80332211u, .fontDef = font, .ppred = ppred, .markA = 1}),
              DB_OK);
    // size = 4 + 2 (stored key) + 1 (length byte) + 2 (message) + 5 + 3 + 2 + 3 + 4 = 26
    const std::string want = Bytes({0x80, 7, 32, 0, 0, 0,           // group head, length 6 + 26
                                    26, 0x80,                      // size word, last in group
                                    0x02 | 0x20, 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80,
                                    12, 3,                         // stored key
                                    (5 - 1) | (3 - 1) << 3,        // length byte
                                    'h', 'i',                      // message without its space
                                    'A', 'P', 'P', 'L', 'E', 'R', 'e', 'd',
                                    0xAA, 0xBB,                    // icon prediction
                                    0x11, 0x22, 0x33,              // colour R, G, B
                                    1, 2, 3, 4});                  // font definition
    EXPECT_EQ(AreaBytes(SEQ_AREA), want);

    // The outputs begin with values the record does not hold. b starts at 1, so the 0 expected
    // below shows that the read wrote mark B rather than skipped it.
    char* message = nullptr;
    char icon[9], label[33];
    int recorded = 0, a = 0, b = 1;
    uint32_t colour = 0;
    uint8_t f[4] = {}, p[2] = {};
    // The return value is the message length with the restored space, 3, and not the 2 bytes held
    // in the record.
    EXPECT_EQ(DbReadRecord(SEQ_AREA, key.data(), 3,
                           {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                            .colour = &colour, .fontDef = f, .ppred = p, .markA = &a, .markB = &b}),
              3);
    EXPECT_STREQ(message, "hi ");
    EXPECT_STREQ(icon, "APPLE");
    EXPECT_STREQ(label, "Red");
    EXPECT_EQ(recorded, 1);
    // The three stored bytes 0x11, 0x22, 0x33 are the low, middle and high byte of the colour. Bit
    // 31 is not among them; it comes back from its own flag bit.
    EXPECT_EQ(colour, 0x80332211u);
    EXPECT_EQ(memcmp(f, font, 4), 0);
    EXPECT_EQ(memcmp(p, ppred, 2), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    frame::BufFree(&message);
}

// A record without optional parts has no length byte; no colour reads FF FF FF and the fill
// bit alone still comes back.
TEST_F(DbRecords, AbsentPartsTakeNoBytes) {
    // The record takes 4 bytes of size and flags plus 3 of message, 7 in all, and the group length
    // adds the 6 bytes of the head to make 13. The key has one byte, which the head holds, so the
    // count of stored key bytes is 0.
    ASSERT_EQ(Put(SEQ_AREA, {9}, "abc", nullptr, nullptr, NO_COLOR), DB_OK);
    EXPECT_EQ(AreaBytes(SEQ_AREA), Bytes({0x80, 9, 13, 0, 0, 0, 7, 0x80, 0, 0, 'a', 'b', 'c'}));
    // Bits 25 to 30 are set beforehand to show that reading an existing record replaces the whole
    // colour word. On an absent record these upper bits are kept instead, as
    // ReadingAnAbsentRecordResetsTheOutputs checks.
    uint32_t colour = 0x7E000000u;
    DbReadRecord(SEQ_AREA, Key{9}.data(), 1, {.colour = &colour});
    EXPECT_EQ(colour, 0x00FFFFFFu);

    const uint8_t zero_font[4] = {};
    // Pointers are given for all four parts here, yet each holds its empty value. The writer has
    // to go by the content, not by whether the pointer is null, or this record would grow beyond
    // its 4 fixed bytes.
    ASSERT_EQ(DbWriteRecord(SEQ_AREA, Key{10}.data(), 1,
                            {.message = "", .iconName = "", .label = "", .colour = 0x80FFFFFFu, .fontDef = zero_font}),
              DB_OK);
    DbRecordInfo info;
    // Inspecting gives the raw size and flags words, so the test sees what was stored and not what
    // a read would fill in for missing parts.
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, Key{10}.data(), 1, &info));
    EXPECT_EQ(info.flags, RF_COLOR_BIT31) << "empty texts, white and a zero font take no part";
    EXPECT_EQ(info.size_word & RS_SIZE, 4);
    EXPECT_EQ(info.colour, 0x80FFFFFFu);
}

// The size word counts 4 fixed bytes and 5 letters for "hello ". For "two  " one of the two spaces
// stays in the stored text and the other becomes the flag, so the flag stands for exactly one
// space.
TEST_F(DbRecords, OneTrailingSpaceIsAFlag) {
    ASSERT_EQ(Put(SEQ_AREA, {5}, "hello "), DB_OK);
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, Key{5}.data(), 1, &info));
    EXPECT_EQ(info.flags & RF_TRAILING_SPACE, RF_TRAILING_SPACE);
    EXPECT_EQ(info.size_word & RS_SIZE, 4 + 5) << "the space is not stored";
    EXPECT_EQ(Get(SEQ_AREA, {5}), "hello ");
    ASSERT_EQ(Put(SEQ_AREA, {6}, "two  "), DB_OK);
    EXPECT_EQ(Get(SEQ_AREA, {6}), "two  ") << "only the last space is dropped and restored";
}

// Find answers with two bits: 2 when a record has exactly this key, 1 when longer keys begin with
// it. Key 7 has both a record and the longer 7 12 3, giving 3; 7 12 is only a beginning, giving 1;
// 7 12 3 only a record, giving 2.
TEST_F(DbRecords, FindClassifiesAKey) {
    ASSERT_EQ(Put(SEQ_AREA, {7}, "seven"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {7, 12, 3}, "long"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {9, 1}, "nine one"), DB_OK);
    // Besides the hits, the cases probe the neighbours of existing keys: a byte just below and
    // just above, a key one byte longer than a record, and groups before, between and after the
    // stored ones. All of these must give 0.
    const struct {
        Key key;
        int bits;
    } cases[] = {
        {{7}, 3}, {{7, 12}, 1}, {{7, 12, 3}, 2}, {{8}, 0}, {{6}, 0}, {{7, 12, 3, 1}, 0}, {{7, 11}, 0},
        {{7, 13}, 0}, {{9}, 1}, {{9, 1}, 2}, {{9, 0}, 0}, {{9, 2}, 0}, {{10}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Find(SEQ_AREA, c.key), c.bits) << testing::PrintToString(c.key);
    // An empty key and a key of 256 bytes count as not found and give 0. Find has no error result
    // here, unlike the writer and the delete, which answer DB_BAD_KEY to an empty key.
    EXPECT_EQ(DbFindRecord(SEQ_AREA, Key{7}.data(), 0), 0);
    const Key long_key(256, 7);
    EXPECT_EQ(DbFindRecord(SEQ_AREA, long_key.data(), 256), 0);
}

TEST_F(DbRecords, TheWriterOnlyInserts) {
    ASSERT_EQ(Put(SEQ_AREA, {4, 4}, "old", "OLD", "Old"), DB_OK);
    // The bytes are compared, not just the message, so a refused write that touched the icon name,
    // the label or a length would show as well.
    const std::string before = AreaBytes(SEQ_AREA);
    EXPECT_EQ(Put(SEQ_AREA, {4, 4}, "new"), DB_ABSENT) << "the key exists";
    EXPECT_EQ(AreaBytes(SEQ_AREA), before);
    // Changing a record through the plain writer takes a delete first. DB_ABSENT is also what the
    // writer returns for a key that is already there, so callers cannot read that code as "no such
    // record" without knowing which call gave it.
    ASSERT_EQ(Del(SEQ_AREA, {4, 4}), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {4, 4}, "new"), DB_OK);
    EXPECT_EQ(Get(SEQ_AREA, {4, 4}), "new");
    EXPECT_EQ(Del(SEQ_AREA, {4, 5}), DB_ABSENT);
    // An unusable key is told apart from a missing record: length 0 gives DB_BAD_KEY, while the
    // well-formed key 4 5 gives DB_ABSENT.
    EXPECT_EQ(DbDeleteRecord(SEQ_AREA, Key{4}.data(), 0), DB_BAD_KEY);
}

// What the writer cannot store is refused before anything changes.
TEST_F(DbRecords, TheWriterRefusesWhatTheFormatCannotHold) {
    const Key key33(33, 'k');
    const Key key32(32, 'k');
    const Key key256(256, 'k');
    // The order of the cases matters. A refused case comes before the accepted one with the same
    // key, so the accepted write also proves that the refusal left nothing behind; a leftover
    // record would turn its DB_OK into DB_ABSENT.
    const struct Case {
        const char* what;
        int area;
        Key key;
        const char* icon;
        const char* label;
        int want;
    } cases[] = {
        {"icon name of 9", SEQ_AREA, {1}, "ABCDEFGHI", nullptr, DB_BAD_KEY},
        {"icon name of 8", SEQ_AREA, {1}, "ABCDEFGH", nullptr, DB_OK},
        {"label of 33", SEQ_AREA, {2}, nullptr, "123456789012345678901234567890123", DB_BAD_KEY},
        {"label of 32", SEQ_AREA, {2}, nullptr, "12345678901234567890123456789012", DB_OK},
        {"key of 33", SPELL_AREA, key33, nullptr, nullptr, DB_BAD_KEY},
        {"key of 32", SPELL_AREA, key32, nullptr, nullptr, DB_OK},
        {"key of 256", SPELL_AREA, key256, nullptr, nullptr, DB_BAD_KEY},
        {"empty key", SEQ_AREA, {}, nullptr, nullptr, DB_BAD_KEY},
        {"not an area", 8, {1}, nullptr, nullptr, DB_BAD_KEY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The used size is taken anew for each case because the accepted cases make it grow. Only
        // the refused ones must leave it where it was.
        const int used = dbMem.mem_used;
        EXPECT_EQ(Put(c.area, c.key, "m", c.icon, c.label), c.want);
        if (c.want != DB_OK) {
            EXPECT_EQ(dbMem.mem_used, used);
        }
    }
    // The longest accepted key, 32 bytes, must also be found again, not just written without an
    // error.
    EXPECT_EQ(Get(SPELL_AREA, key32), "m");
    EXPECT_EQ(DbCheck(), 1);
}

// Each part alone, its boundaries, and all parts together: the bytes the record is stored as
// (through both writers) and what a read gives back part by part.
TEST_F(DbRecords, EachPartIsStoredAndReadBack) {
    // RecordParts holds plain pointers to the font, the prediction and the texts, so these have to
    // live as long as the table that refers to them.
    static const uint8_t font[4] = {1, 2, 3, 4};
    static const uint8_t zero_font[4] = {};
    static const uint8_t ppred[2] = {0xAA, 0xBB};
    static const std::string label32(32, 'L');
    const struct Case {
        const char* what;
        RecordParts parts;
        // The smallest record is 5 bytes: 4 fixed and the stored key byte 12. The length byte
        // appears once an icon name or a label exists and packs both lengths less one, so 8 and 32
        // letters give 7 | 31 << 3 = 0xFF. That record takes 5 + 1 + 8 + 32 = 46 bytes.
        std::string want;   // the record behind its group head
    } cases[] = {
        {"nothing", {}, Bytes({5, 0x80, 0x01, 0x00, 12})},
        {"message", {.message = "hi", .messageLen = 2}, Bytes({7, 0x80, 0x01, 0x00, 12, 'h', 'i'})},
        {"trailing space", {.message = "hi ", .messageLen = 3}, Bytes({7, 0x80, 0x01, 0x04, 12, 'h', 'i'})},
        {"bytes with a zero", {.message = "\0\1", .messageLen = 2}, Bytes({7, 0x80, 0x01, 0x00, 12, 0, 1})},
        {"icon name",
         {.message = "m", .messageLen = 1, .iconName = "ICO"},
         Bytes({10, 0x80, 0x01, 0x08, 12, 2, 'm', 'I', 'C', 'O'})},
        {"label", {.label = "Lbl"}, Bytes({9, 0x80, 0x01, 0x10, 12, 2 << 3, 'L', 'b', 'l'})},
        {"empty icon name and label", {.iconName = "", .label = ""}, Bytes({5, 0x80, 0x01, 0x00, 12})},
        {"longest icon name and label",
         {.iconName = "ABCDEFGH", .label = label32.c_str()},
         Bytes({46, 0x80, 0x01, 0x18, 12, 0xFF, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}) + label32},
        {"recorded", {.recorded = 1}, Bytes({5, 0x80, 0x01, 0x02, 12})},
        {"colour", {.colour = 0x00332211u}, Bytes({8, 0x80, 0x01, 0x40, 12, 0x11, 0x22, 0x33})},
        {"fill without colour", {.colour = 0x80FFFFFFu}, Bytes({5, 0x80, 0x01, 0x01, 12})},
        {"colour with fill", {.colour = 0x80332211u}, Bytes({8, 0x80, 0x01, 0x41, 12, 0x11, 0x22, 0x33})},
        {"font definition", {.fontDef = font}, Bytes({9, 0x80, 0x01, 0x80, 12, 1, 2, 3, 4})},
        {"zero font definition", {.fontDef = zero_font}, Bytes({5, 0x80, 0x01, 0x00, 12})},
        {"icon prediction", {.ppred = ppred}, Bytes({7, 0x80, 0x01, 0x20, 12, 0xAA, 0xBB})},
        {"mark A", {.markA = 1}, Bytes({5, 0x80, 0x21, 0x00, 12})},
        {"mark B", {.markB = 1}, Bytes({5, 0x80, 0x41, 0x00, 12})},
        {"every part",
         {.message = "hi ", .messageLen = 3, .iconName = "APPLE", .label = "Red", .recorded = 1, .colour = 0x80332211u,
          .fontDef = font, .ppred = ppred, .markA = 1, .markB = 1},
         Bytes({25, 0x80, 0x61, 0xFF, 12, 4 | 2 << 3, 'h', 'i', 'A', 'P', 'P', 'L', 'E', 'R', 'e', 'd', 0xAA, 0xBB,
                0x11, 0x22, 0x33, 1, 2, 3, 4})},
    };
    const Key key = {7, 12};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParts& in = c.parts;
        // With the area emptied each record is alone in its group. It therefore carries the
        // last-in-group bit, the 0x80 in the second byte of every expected string.
        DbClearArea(SEQ_AREA);
        ASSERT_EQ(DbWriteRecord(SEQ_AREA, key.data(), 2, in), DB_OK);
        // The group head is cut off because its length field changes with each case; what remains
        // is the record alone.
        EXPECT_EQ(AreaBytes(SEQ_AREA).substr(MAIN_LINK_SIZE), c.want);
        // A different record goes in between, so that the second replacement has to remove parts
        // and change the size instead of writing over identical bytes. The stand-between record
        // has a label and a five-letter message, 12 bytes in all.
        ASSERT_EQ(DbReplaceRecord(SEQ_AREA, key.data(), 2, {.message = "other", .messageLen = 5, .label = "X"}), DB_OK);
        ASSERT_EQ(DbReplaceRecord(SEQ_AREA, key.data(), 2, in), DB_OK);
        EXPECT_EQ(AreaBytes(SEQ_AREA).substr(MAIN_LINK_SIZE), c.want) << "the replacement stores the same bytes";

        // Every output asked for; a part the record lacks leaves its output as it was.
        char* message = nullptr;
        // The starting values tell apart what the read does for a missing part. Texts become
        // empty, recorded and the marks become 0 and the colour becomes white; the font definition
        // and the prediction are the two that keep their 9s.
        char icon[DB_MAX_ICON_NAME + 1] = "stale", label[DB_MAX_LABEL + 1] = "stale";
        int recorded = 7, mark_a = 7, mark_b = 7;
        uint32_t colour = 0x12345678u;
        uint8_t f[4] = {9, 9, 9, 9}, p[2] = {9, 9};
        // The call must hand back a buffer even for an empty message, because the terminator at
        // message[n] is read below with n at 0.
        const int n = DbReadRecord(SEQ_AREA, key.data(), 2,
                                   {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                                    .colour = &colour, .fontDef = f, .ppred = p, .markA = &mark_a, .markB = &mark_b});
        ASSERT_EQ(n, in.messageLen);
        // The comparison goes by length, since one case has a zero byte at the start of its
        // message and a C string comparison would stop there.
        EXPECT_EQ(std::string(message, static_cast<size_t>(n)), std::string(in.message ? in.message : "", n));
        EXPECT_EQ(message[n], '\0');
        EXPECT_STREQ(icon, in.iconName ? in.iconName : "");
        EXPECT_STREQ(label, in.label ? in.label : "");
        EXPECT_EQ(recorded, in.recorded);
        EXPECT_EQ(colour, in.colour);
        // A font definition of four zeros is stored as none at all, so for that case the read is
        // expected to leave the 9s, just as if no font had been given.
        const uint8_t* want_font = in.fontDef && memcmp(in.fontDef, zero_font, 4) != 0 ? in.fontDef : nullptr;
        // Key serves as a plain byte vector here, which lets the whole array be compared and
        // printed at once. Key(4, 9) with round brackets is four bytes of value 9.
        EXPECT_EQ(Key(f, f + 4), want_font ? Key(want_font, want_font + 4) : Key(4, 9));
        EXPECT_EQ(Key(p, p + 2), in.ppred ? Key(in.ppred, in.ppred + 2) : Key(2, 9));
        EXPECT_EQ(mark_a, in.markA);
        EXPECT_EQ(mark_b, in.markB);
        // Each pass starts from a null pointer and receives its own buffer, so it has to be given
        // back before the next pass.
        frame::BufFree(&message);
    }
}

// A part the format cannot hold is refused by both writers before anything changes, with the
// report that names it; a replacement keeps the old record.
TEST_F(DbRecords, APartTooLongIsRefusedByBothWriters) {
    static const std::string label33(33, 'L');
    const struct Case {
        const char* what;
        RecordParts parts;
        const char* report;   // null: refused without a report
    } cases[] = {
        {"icon name of 9", {.iconName = "ABCDEFGHI"}, "icon_len <= DB_MAX_ICON_NAME"},
        {"label of 33", {.label = label33.c_str()}, "label_len <= DB_MAX_LABEL"},
        {"negative message length", {.message = "abc", .messageLen = -1}, nullptr},
        {"message length without a message", {.messageLen = 3}, nullptr},
    };
    // Both keys lie in the same group. The new one has no record, so the writer cannot refuse it
    // as a duplicate and must reach the check of the parts; the old one has a record that the
    // failing replacement could lose.
    const Key old_key = {7, 12};
    const Key new_key = {7, 13};
    ASSERT_EQ(Put(SEQ_AREA, old_key, "old", "OLD", "Old"), DB_OK);
    const std::string before = AreaBytes(SEQ_AREA);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParts& in = c.parts;
        // The two writers run through the same loop body so that result, area bytes and report are
        // held to one standard. The lambdas refer to the current case and are called within its
        // own pass.
        const struct {
            const char* what;
            std::function<int()> write;
        } writers[] = {
            {"write", [&] { return DbWriteRecord(SEQ_AREA, new_key.data(), 2, in); }},
            {"replace", [&] { return DbReplaceRecord(SEQ_AREA, old_key.data(), 2, in); }},
        };
        for (const auto& w : writers) {
            SCOPED_TRACE(w.what);
            // Reports pile up over the cases, so the count before the call is what shows whether
            // this call added one or none.
            const size_t reports = Asserts().size();
            EXPECT_EQ(w.write(), DB_BAD_KEY);
            EXPECT_EQ(AreaBytes(SEQ_AREA), before);
            const std::vector<std::string> now = Asserts();
            // This has to stop the test on failure, because the next step looks at the last report
            // and there might be none.
            ASSERT_EQ(now.size(), reports + (c.report ? 1 : 0));
            if (c.report) {
                // Searching backwards from position 0 can only match at the very start, so this
                // asks whether the report begins with the failed condition followed by a space.
                EXPECT_EQ(now.back().rfind(std::string(c.report) + " ", 0), 0u) << now.back();
            }
        }
    }
}

TEST_F(DbRecords, AnOverlongMessageIsReportedAndCut) {
    // An overlong message is treated differently from an overlong icon name or label: the write
    // succeeds, a report is made and the first DB_MAX_MESSAGE characters are kept. The ten beyond
    // the limit are gone.
    const std::string text(DB_MAX_MESSAGE + 10, 'x');
    ASSERT_EQ(Put(SPELL_AREA, {'w'}, text), DB_OK);
    EXPECT_TRUE(Asserted("dlen <= DB_MAX_MESSAGE"));
    EXPECT_EQ(Get(SPELL_AREA, {'w'}), std::string(DB_MAX_MESSAGE, 'x'));
}

TEST_F(DbRecords, LongIconSequencesAreReportedButStored) {
    // Six icons trip the reported condition, which exempts the dictionary, spelling and ALT_AREA
    // areas from the DB_MAX_ICONS limit. The report does not stop the write, so the record must be
    // readable under its full key.
    ASSERT_EQ(Put(SEQ_AREA, {1, 2, 3, 4, 5, 6}, "six"), DB_OK);
    EXPECT_TRUE(Asserted("ilen <= DB_MAX_ICONS || area == DICT_AREA || area == SPELL_AREA || area == ALT_AREA"));
    EXPECT_EQ(Get(SEQ_AREA, {1, 2, 3, 4, 5, 6}), "six");
}

TEST_F(DbRecords, DeletingTheOnlyRecordOfAGroupRemovesItsHead) {
    ASSERT_EQ(Put(SEQ_AREA, {3}, "three"), DB_OK);
    ASSERT_EQ(Put(SEQ_AREA, {5, 1}, "five"), DB_OK);
    // The deleted record takes 4 fixed bytes, 1 stored key byte and 4 letters, 9 in all. Being the
    // only one of its group it takes the 6-byte head with it, so the area shrinks by 15.
    const int size = DbAreaSize(SEQ_AREA);
    ASSERT_EQ(Del(SEQ_AREA, {5, 1}), DB_OK);
    EXPECT_EQ(DbAreaSize(SEQ_AREA), size - (4 + 1 + 4) - 6);
    // The group that stays is byte for byte what a lone write of it would give: 4 + 5 = 9 for the
    // record and 9 + 6 = 15 in the head.
    EXPECT_EQ(AreaBytes(SEQ_AREA), Bytes({0x80, 3, 15, 0, 0, 0, 9, 0x80, 0, 0, 't', 'h', 'r', 'e', 'e'}));
}

TEST_F(DbRecords, DeletingTheLastRecordOfAGroupMovesTheEndBit) {
    // All three records share group 2, and only the last of them, 2 9, carries the end bit.
    // Removing it means the delete has to set the bit on 2 1, the record before it, or a walk
    // would run past the group's end.
    for (const Key& k : {Key{2}, Key{2, 1}, Key{2, 9}}) ASSERT_EQ(Put(SEQ_AREA, k, "x"), DB_OK);
    ASSERT_EQ(Del(SEQ_AREA, {2, 9}), DB_OK);
    EXPECT_EQ(DbCheck(), 1);
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(SEQ_AREA, Key{2, 1}.data(), 2, &info));
    EXPECT_TRUE(info.size_word & RS_LAST_IN_GROUP);
    // Removing the first record is the other direction: 2 1 is then the only one left and must
    // still be marked as the last, with the head's length reduced.
    ASSERT_EQ(Del(SEQ_AREA, {2}), DB_OK);
    EXPECT_EQ(DbCheck(), 1);
    EXPECT_EQ(Keys(SEQ_AREA), std::vector<Key>{Key({2, 1})});
}

// Random writes and deletes against a model: the records stay in key order, every find
// agrees with the model, and the check passes throughout.
TEST_F(DbRecords, RandomChangesKeepTheAreaOrderedAndSound) {
    // A fixed seed makes every run take the same steps, so a failure can be repeated.
    std::mt19937 rng(7);
    std::map<Key, std::string> model;
    for (int step = 0; step < 3000; ++step) {
        // Keys have one to four bytes with values 0 to 5, which allows 6 + 36 + 216 + 1296 = 1554
        // different keys. With 3000 steps that is few enough for duplicates, deletes that hit and
        // keys that begin other keys to come up.
        Key k(1 + rng() % 4);
        for (auto& b : k) b = static_cast<uint8_t>(rng() % 6);
        if (rng() % 3 == 0) {
            // Erasing from the model gives the number of entries removed, 0 or 1. The one
            // expression therefore updates the model and supplies the expected result.
            EXPECT_EQ(Del(SPELL_AREA, k), model.erase(k) ? DB_OK : DB_ABSENT);
        } else {
            // The step number is the message, so no two writes carry the same text and a record
            // left over from an earlier write under the same key would be noticed.
            const std::string m = std::to_string(step);
            const int r = Put(SPELL_AREA, k, m);
            // A key already in the model must be refused, and the model keeps its old text,
            // because the writer does not overwrite.
            if (model.count(k)) {
                EXPECT_EQ(r, DB_ABSENT);
            } else {
                EXPECT_EQ(r, DB_OK);
                model[k] = m;
            }
        }
    }
    ASSERT_EQ(DbCheck(), 1);
    // The map sorts its byte vectors value by value with a shorter key ahead of the longer ones
    // that begin with it. That is the order the area has to keep, so the two lists can be compared
    // directly.
    std::vector<Key> want;
    for (const auto& [k, m] : model) want.push_back(k);
    EXPECT_EQ(Keys(SPELL_AREA), want);
    for (const auto& [k, m] : model) EXPECT_EQ(Get(SPELL_AREA, k), m);
    // The classification of every short key agrees with the model.
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            // All 36 two-byte keys are asked for. Bit 2 comes from an exact entry in the model and
            // bit 1 from any longer entry with the same first two bytes, which works out the
            // answer of find without using the area.
            const Key k = {static_cast<uint8_t>(a), static_cast<uint8_t>(b)};
            int bits = model.count(k) ? 2 : 0;
            for (const auto& [mk, m] : model)
                if (mk.size() > 2 && mk[0] == k[0] && mk[1] == k[1]) bits |= 1;
            EXPECT_EQ(Find(SPELL_AREA, k), bits);
        }
    // After all the inserts and deletes the counter of used bytes must still equal the distance
    // between the start of the first area and the end of the data.
    EXPECT_EQ(dbMem.mem_used, dbMem.EndOfDB - dbMem.SeqAreaStart);
}

TEST_F(DbRecords, ReplacingKeepsTheOldRecordWhenTheNewOneDoesNotFit) {
    ASSERT_EQ(Put(SEQ_AREA, {1, 1}, "old message", "OLD", "Old"), DB_OK);
    // The bytes are recorded only after the filling, so anything the filling itself writes is part
    // of what has to stay the same.
    FillMainBlock(2);
    const std::string before = AreaBytes(SEQ_AREA);

    const Key k = {1, 1};
    // The old record takes 4 + 1 + 1 + 11 + 3 + 3 = 23 bytes and the new one 28. The 5 extra bytes
    // are not available, and the replacement has to find that out before it gives up the old
    // record.
    EXPECT_EQ(DbReplaceRecord(SEQ_AREA, k.data(), 2,
                              {.message = "a longer message", .messageLen = 16, .iconName = "NEW", .label = "New"}),
              DB_FULL);
    EXPECT_EQ(AreaBytes(SEQ_AREA), before) << "the old record is kept as it was";
    EXPECT_EQ(Get(SEQ_AREA, k), "old message");
    // A replacement that fits in the old one's room goes through even in a full block.
    EXPECT_EQ(DbReplaceRecord(SEQ_AREA, k.data(), 2,
                              {.message = "old messag!", .messageLen = 11, .iconName = "OLD", .label = "Old"}),
              DB_OK);
    EXPECT_EQ(Get(SEQ_AREA, k), "old messag!");
    // Without icon name and label the record shrinks from 23 bytes to 4 + 1 + 8 = 13. The 10 bytes
    // this frees are what lets the insert below succeed: it needs 4 + 1 = 5, and no head, since
    // group 1 exists.
    EXPECT_EQ(DbReplaceRecord(SEQ_AREA, k.data(), 2, {.message = "old mess", .messageLen = 8}), DB_OK);
    EXPECT_EQ(DbCheck(), 1);
    // Without an old record it inserts.
    EXPECT_EQ(DbReplaceRecord(SEQ_AREA, Key{1, 2}.data(), 2, {.message = ""}), DB_OK);
}

// A replacement is made in the old record's place; whatever its size, the areas must end up
// byte for byte as a delete followed by an insert leaves them, with the areas behind moved.
TEST_F(DbRecords, ReplacingLeavesTheBytesADeleteAndAnInsertLeave) {
    struct Case {
        const char* what;
        int area;
        Key key;
        std::string message;   // the new record's message
        const char* icon;
        uint32_t colour;
    };
    // The cases vary the place in the group, the growth or shrinkage and the area. A change of
    // size moves everything behind the record and alters the head's length, and groups with a
    // single record have no neighbour to hide a wrong length.
    const Case cases[] = {
        {"same size", SEQ_AREA, {3, 4}, "four", nullptr, NO_COLOR},
        {"larger, first of its group", SEQ_AREA, {3, 1}, "a much longer message", "PIC", 0x112233},
        {"smaller, last of its group", SEQ_AREA, {3, 9, 9}, "s", nullptr, NO_COLOR},
        {"larger, only record of its group", SEQ_AREA, {7}, "a group of its own grows", nullptr, 0x80000000u | 0x445566},
        {"smaller, only record of its group", SEQ_AREA, {7}, "", nullptr, NO_COLOR},
        {"spelling area between others", SPELL_AREA, {'a', 'b'}, "spelt at length", "X", NO_COLOR},
        {"infrared block", IR_AREA, {3, 4}, "a longer infrared code", nullptr, NO_COLOR},
        {"activities at the block's end", ACT_AREA, {9, 1}, "", nullptr, 0x0000FF},
    };
    // Both ways start from the same freshly built memory. An ASSERT inside a lambda leaves only
    // the lambda, so a failed build is recorded but the test goes on with what was built.
    auto build = [] {
        DbInitMemory(0);
        for (int area : {SEQ_AREA, SPELL_AREA, IR_AREA, PAGE_AREA, ACT_AREA}) {
            ASSERT_EQ(Put(area, {3, 1}, "one"), DB_OK);
            ASSERT_EQ(Put(area, {3, 4}, "four", "ICN", "Label"), DB_OK);
            ASSERT_EQ(Put(area, {3, 9, 9}, "nine nine"), DB_OK);
            ASSERT_EQ(Put(area, {7}, "seven"), DB_OK);
            ASSERT_EQ(Put(area, {9, 1}, "nine one", nullptr, nullptr, 0x00FF00), DB_OK);
        }
        ASSERT_EQ(Put(SPELL_AREA, {'a', 'b'}, "ab"), DB_OK);
        ASSERT_EQ(Put(SPELL_AREA, {'a', 'c'}, "ac"), DB_OK);
    };
    // All the listed areas and both counters of used bytes are joined into one string, so a
    // neighbouring area that was moved wrongly shows too. The toolbox area is included because
    // keys of page 3 written to the page area can land there.
    auto all_bytes = [] {
        std::string out;
        for (int area : {SEQ_AREA, SPELL_AREA, DICT_AREA, IR_AREA, TOOLS_AREA, PAGE_AREA, ACT_AREA})
            out += AreaBytes(area) + "|";
        return out + std::to_string(dbMem.mem_used) + "|" + std::to_string(dbMem.ir_mem_used);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordParts parts = {.message = c.message.data(), .messageLen = static_cast<int>(c.message.size()),
                                   .iconName = c.icon, .colour = c.colour};
        const int n = static_cast<int>(c.key.size());
        // The first pass deletes and inserts to produce the expected bytes, the second replaces in
        // one call. The areas are rebuilt in between, otherwise the replacement would meet the new
        // record instead of the old one.
        build();
        ASSERT_EQ(Del(c.area, c.key), DB_OK);
        ASSERT_EQ(DbWriteRecord(c.area, c.key.data(), n, parts), DB_OK);
        const std::string expected = all_bytes();
        build();
        ASSERT_EQ(DbReplaceRecord(c.area, c.key.data(), n, parts), DB_OK);
        EXPECT_EQ(all_bytes(), expected);
        EXPECT_EQ(Get(c.area, c.key), c.message);
        EXPECT_EQ(DbCheck(), 1);
    }
}

// A read of an absent record resets the outputs the way callers rely on.
TEST_F(DbRecords, ReadingAnAbsentRecordResetsTheOutputs) {
    // The message buffer comes from the frame's pool because a read refuses a buffer from
    // elsewhere. It holds old text, which the read of an absent record has to empty.
    char* message = static_cast<char*>(frame::BufAlloc(1, 64));
    strcpy(message, "stale");
    char icon[9] = "STALE", label[33] = "stale";
    int recorded = 1, a = 1, b = 1;
    uint32_t colour = 0xFF123456u;
    uint8_t font[4] = {9, 9, 9, 9}, ppred[2] = {7, 7};
    const Key k = {4};
    // The structure only points at the variables above, so the same one serves both reads and each
    // read shows up in those variables.
    const RecordPartsOut all = {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                                .colour = &colour, .fontDef = font, .ppred = ppred, .markA = &a, .markB = &b};
    EXPECT_EQ(DbReadRecord(SEQ_AREA, k.data(), 1, all), DB_ABSENT);
    EXPECT_EQ(message[0], '\0');
    EXPECT_STREQ(icon, "");
    EXPECT_STREQ(label, "");
    EXPECT_EQ(recorded, 0);
    // The low 24 bits become white and bit 31 is cleared, so 0xFF123456 turns into 0x7FFFFFFF.
    EXPECT_EQ(colour, 0x7FFFFFFFu) << "bit 31 cleared, bits 24 to 30 kept";
    EXPECT_EQ(font[0] | font[1] | font[2] | font[3], 0);
    EXPECT_EQ(ppred[0], 7) << "prediction data and marks are left alone";
    EXPECT_EQ(a, 1);
    // A record without a font or prediction part leaves those outputs as they were.
    Put(SEQ_AREA, k, "four");
    // The first read set the font to zeros, so it is given a recognisable value again. If the 5 is
    // still there after reading a record without a font, that read did not write to it.
    font[0] = 5;
    EXPECT_EQ(DbReadRecord(SEQ_AREA, k.data(), 1, all), 4);
    EXPECT_EQ(font[0], 5);
    EXPECT_EQ(ppred[0], 7);
    // Marks behave differently in the two reads: an absent record leaves them alone, while an
    // existing one writes its own state, here 0.
    EXPECT_EQ(a, 0);
    frame::BufFree(&message);
}

TEST_F(DbRecords, ReadIntoGivesTheBytesWithoutATerminator) {
    Put(SEQ_AREA, {8}, "eight ");
    char* message = nullptr;
    // The result of 6 counts the trailing space that was stored only as a flag. The caller must go
    // by this length, which is why the text is compared with an explicit size.
    EXPECT_EQ(DbReadRecordInto(SEQ_AREA, Key{8}.data(), 1, {.message = &message}), 6);
    EXPECT_EQ(std::string(message, 6), "eight ");
    frame::BufFree(&message);
    // With no message output the return value only says that the record exists, so 1 here is not a
    // length.
    EXPECT_EQ(DbReadRecord(SEQ_AREA, Key{8}.data(), 1, {}), 1) << "no message asked for";
}

TEST_F(DbRecords, AMessageBufferOutsideThePoolIsRefused) {
    // The message is far longer than the 8 bytes of the local array. The read must refuse the
    // pointer before writing a single byte, so the "x" has to survive.
    Put(SEQ_AREA, {8}, std::string(300, 'l'));
    char small[8] = "x";
    char* message = small;
    EXPECT_EQ(DbReadRecord(SEQ_AREA, Key{8}.data(), 1, {.message = &message}), DB_BAD_KEY);
    EXPECT_STREQ(small, "x");
}

TEST_F(DbRecords, PageThreeLivesInTheToolboxArea) {
    const Key page3 = {3, 0, 17};   // page 3, location 17
    const Key header3 = {0x40, 3, 0};
    const Key page4 = {4, 0, 17};
    // All these calls name the page area. Keys of page 3, and its header key with 0x40 in front,
    // are stored in the toolbox area instead; find, read and delete follow the same redirection,
    // so a caller need not know about it.
    ASSERT_EQ(Put(PAGE_AREA, page3, "tool"), DB_OK);
    ASSERT_EQ(Put(PAGE_AREA, header3, "Toolbox"), DB_OK);
    ASSERT_EQ(Put(PAGE_AREA, page4, "page four"), DB_OK);
    ASSERT_EQ(Put(PAGE_AREA, {3}, "one byte"), DB_OK);
    EXPECT_EQ(Keys(TOOLS_AREA), (std::vector<Key>{page3, header3}));
    EXPECT_EQ(Keys(PAGE_AREA), (std::vector<Key>{Key{3}, page4})) << "a one-byte key is never redirected";
    EXPECT_EQ(Find(PAGE_AREA, page3), 2);
    EXPECT_EQ(Get(PAGE_AREA, page3), "tool");
    EXPECT_EQ(Del(PAGE_AREA, page3), DB_OK);
    EXPECT_EQ(Keys(TOOLS_AREA), std::vector<Key>{header3});
}

TEST_F(DbRecords, KeyNumbers) {
    // The number is built from two key bytes of 6 bits each, the lower one first: 5 and 1 give 5 +
    // 64 = 69. A leading 0x40, 'H' or 'L' is skipped, later bytes do not count and missing ones
    // are 0.
    const struct {
        Key key;
        int number;
    } cases[] = {
        {{5, 1, 9}, 5 | 1 << 6},      {{0x40, 5, 1}, 5 | 1 << 6}, {{'H', 63, 62}, 63 | 62 << 6},
        {{'L', 7}, 7},                {{0x40}, 0},                {{3}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DbKeyNumber(c.key.data(), static_cast<int>(c.key.size())), c.number) << testing::PrintToString(c.key);
}

TEST_F(DbRecords, WritesAndDeletesMarkTheirAreaDirty) {
    const struct {
        int area;
        int flag;
    } cases[] = {{SEQ_AREA, DIRTY_SEQ},   {SPELL_AREA, DIRTY_SPELL}, {DICT_AREA, DIRTY_DICT},
                 {IR_AREA, DIRTY_IR},     {PAGE_AREA, DIRTY_PAGE},   {ACT_AREA, DIRTY_ACT}};
    for (const auto& c : cases) {
        // The flags are shared by the whole program, so they are cleared before each area; a flag
        // left from the previous one would otherwise count against this area.
        for (auto& f : DbDirty) f = false;
        ASSERT_EQ(Put(c.area, {1, 2}, "x"), DB_OK);
        // Every flag is looked at, not only the expected one, because a write that also marked
        // another area would be a failure. The flag is then cleared by hand so that the delete has
        // to set it again.
        for (int f = 0; f < DIRTY_FLAGS; ++f) EXPECT_EQ(DbDirty[f].load(), f == c.flag) << c.area << " flag " << f;
        DbDirty[c.flag] = false;
        ASSERT_EQ(Del(c.area, {1, 2}), DB_OK);
        EXPECT_TRUE(DbDirty[c.flag]);
    }
    for (auto& f : DbDirty) f = false;
    Put(TOOLS_AREA, {1}, "x");
    for (int f = 0; f < DIRTY_FLAGS; ++f) EXPECT_FALSE(DbDirty[f]) << "the toolbox has no file";
}

TEST_F(DbRecords, MarksAreSetInPlace) {
    // One key has two bytes and the other four, because in this area the length of the key decides
    // whether the keys' mark flag is set as well.
    ASSERT_EQ(Put(ACT_AREA, {'L', 4}, "tool"), DB_OK);
    ASSERT_EQ(Put(ACT_AREA, {'K', 1, 0, 3}, "key"), DB_OK);
    for (auto& f : DbDirty) f = false;
    const std::string size_before = std::to_string(DbAreaSize(ACT_AREA));
    // The last three arguments are the value for mark A, the value for mark B and which of them to
    // apply. Both values are 1 here, but only bit 0 of the last one is set, so mark A alone
    // changes.
    EXPECT_EQ(DbSetRecordMasks(ACT_AREA, Key{'L', 4}.data(), 2, 1, 1, 1), DB_OK);
    int a = 0, b = 0;
    DbReadRecord(ACT_AREA, Key{'L', 4}.data(), 2, {.markA = &a, .markB = &b});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0) << "which bit 1 not set: mark B untouched";
    EXPECT_TRUE(DbDirty[DIRTY_ACT_MASKS]);
    EXPECT_TRUE(DbDirty[DIRTY_KEYS_MASKS]) << "a two-byte key in area 7";
    EXPECT_FALSE(DbDirty[DIRTY_ACT]);
    DbDirty[DIRTY_KEYS_MASKS] = false;
    // With 3 as the last argument both marks are applied. The four-byte key must leave the flag
    // for two-byte keys alone, which is why that flag was cleared just before.
    EXPECT_EQ(DbSetRecordMasks(ACT_AREA, Key{'K', 1, 0, 3}.data(), 4, 0, 1, 3), DB_OK);
    EXPECT_FALSE(DbDirty[DIRTY_KEYS_MASKS]);
    // The marks are bits of the flags word that every record has, so setting them neither moves
    // nor resizes anything.
    EXPECT_EQ(std::to_string(DbAreaSize(ACT_AREA)), size_before);
    EXPECT_EQ(DbSetRecordMasks(ACT_AREA, Key{'K', 9}.data(), 2, 1, 1, 3), DB_BAD_KEY) << "absent";
    // Too many icons are an error here, with a report, whereas the writer reports them and stores
    // the record anyway.
    EXPECT_EQ(DbSetRecordMasks(SEQ_AREA, Key{1, 2, 3, 4, 5, 6}.data(), 6, 1, 1, 3), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("ilen <= DB_MAX_ICONS"));
    EXPECT_EQ(DbSetRecordMasks(SEQ_AREA, Key{1}.data(), 0, 1, 1, 3), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("ilen"));
}

}  // namespace
