// Activities (vocab/activity.cpp): headers and the directory byte by byte, the index table,
// numbering, frames of the layouts, adding and deleting frames with their keys, recordings and
// hidden bits, swapping keys with recordings, the usage reordering, deleting an activity,
// finding one by name without disturbing a prefix search, and the activity row's keys for the
// frame; the activity row (activity_row.cpp): paging the choice past tool positions, resolving
// presses, frame wrap, the temporary activity, the band colours, a press with picture
// prediction; the activity key editor (activity_edit.cpp): saving, moving with recordings and
// hidden bits, frame limits, and what stays when the area is full.
#include <fstream>

#include "device/rsp_files.h"
#include "speech/Digspch.h"
#include "vocab/activity.h"
#include "vocab/activity_edit.h"
#include "vocab/activity_row.h"
#include "vocab/keys.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// Tests of the activity database call the vocab functions directly, and these helpers write and
// read back keys and their recordings. Activity state such as TempActivity is global, so it is
// reset on both sides of a test. The helpers that contain ASSERT_ macros return nothing, because a
// failed assertion in gtest leaves the function it stands in; the calling test then goes on.
struct Activities : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        actState.TempActivity = -1;
        actState.TempActFrame = 0;
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a frame
        // Key4 and the swaps put files under this folder, so it is made together with its
        // subfolder before a test writes a recording.
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP"));
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP\\1"));
    }
    void TearDown() override {
        // Reset before the base class takes the database down, so that the next test does not
        // start with a temporary activity that its own database does not hold.
        actState.TempActivity = -1;
        DbFixture::TearDown();
    }
    // A new shown activity of one frame at the end of the directory.
    static void Make(int a, const char* name, int shown = 1) {
        // The last argument is the directory position. With -1 the activity is appended, so the
        // order of Make calls is the order of the directory.
        ASSERT_EQ(WriteNewActivityHeader("ICN", name, "Say it", shown, 0, a, NO_COLOR, -1), DB_OK);
    }
    // Writes the key record first and then, for a recorded key, a wave file whose text repeats the
    // message. After a swap, move or delete, that text tells which key a recording came from: the
    // file of the key "two" reads "wave two" wherever it ends up.
    static void Key4(int a, int f, int s, const std::string& message, int recorded = 0, const uint8_t* usage = nullptr) {
        ASSERT_EQ(WriteActivityKey(a, f, s,
                                   {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                    .iconName = "ICO", .label = "Lbl", .recorded = recorded, .ppred = usage}),
                  DB_OK);
        if (recorded) {
            ASSERT_TRUE(plat::write_file_atomic(Recording(a, f, s), "wave " + message));
        }
    }
    // Gives "<empty>" when the read returns a negative code or no buffer, so an absent key can be
    // compared like any text. ReadActivityKey hands over a buffer that the caller has to free,
    // which is done after the copy is taken.
    static std::string Message(int a, int f, int s) {
        char* m = nullptr;
        const int n = ReadActivityKey(a, f, s, {.message = &m});
        std::string out = n >= 0 && m ? std::string(m, static_cast<size_t>(n)) : "<empty>";
        if (m) frame::BufFree(&m);
        return out;
    }
    static std::string Recording(int a, int f, int s) {
        // The activity number is split into its low 6 bits and the rest, as in the database keys:
        // 69 gives 5 and 1, while 5 gives 5 and 0. The first byte is therefore at most 63 and
        // cannot collide with the letters 'D', 'H' and 'L' that begin other records of the
        // activity area.
        const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                                static_cast<uint8_t>(s)};
        return device::RspFilePath(key, 4, 'A');
    }
    // Returns the count alone. The second byte of the pair holds the lock, which tests compare
    // with ACT_USAGE_LOCKED.
    static int Usage(int a, int f, int s) {
        uint8_t u[2];
        ActivityKeyUsage(a, f, s, u);
        return u[0];
    }
};

// ---------------------------------------------------------------- headers and directory

TEST_F(Activities, HeadersAndTheDirectoryAreStoredByteByByte) {
    // Activity 5 is appended, 70 is then put in at position 0 and 6 is appended, so directory
    // order differs from both numeric order and the order of creation.
    Make(5, "Meal");
    ASSERT_EQ(WriteNewActivityHeader("GAME", "Game", "", 0, 1, 70, 0x80112233u, 0), DB_OK);
    Make(6, "Park");
    // Directory entries are 16-bit numbers, low byte first, so 70 is 46 00. The length is passed
    // to std::string because the text contains zero bytes and would otherwise end at the first
    // one.
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x46\0\x05\0\x06\0", 6)) << "70 first, then 5 and 6";
    DbRecordInfo info;
    // The header key of 70 is 'H', 6, 1, since 70 = 1 * 64 + 6.
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'H', 6, 1}.data(), 3, &info));
    // The first byte carries the shown flag in bit 0 and "prediction off" in bit 7. Activity 70
    // was written with 0 and 1 for these, which gives 80; activity 5, with 1 and 0, gives 01. The
    // second byte is the number of frames, and the prompt follows with its closing zero.
    EXPECT_EQ(info.message, std::string("\x80\x01\0", 3)) << "not shown, picture prediction off, one frame, no prompt";
    EXPECT_STREQ(info.label, "Game");
    EXPECT_STREQ(info.icon, "GAME");
    EXPECT_EQ(info.colour, 0x80112233u);
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_B);
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'D'}.data(), 1, &info));
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_B);
    // Two leading bytes, the six characters of "Say it" and the closing zero make 9. A new header
    // takes just the room its prompt needs, unlike a rewritten one.
    EXPECT_EQ(Get(ACT_AREA, {'H', 5, 0}), std::string("\x01\x01Say it\0", 9)) << "strlen(prompt) + 3 bytes";

    EXPECT_EQ(NumberOfActivities(), 3);
    EXPECT_EQ(ActivityAtIndex(0), 70);
    EXPECT_EQ(ActivityAtIndex(3), -1);
    EXPECT_EQ(ActivityIndex(6), 2);
    EXPECT_EQ(ActivityIndex(7), -1);
    char name[ACT_NAME_SIZE];
    GetActivityNameAt(1, name);
    EXPECT_STREQ(name, "Meal");

    BuildActivityIndex();
    // An activity that is not shown keeps its place in the table as 0xFFFF. Table positions
    // therefore stay equal to directory positions, and callers have to test for that value before
    // using an entry as an activity number.
    EXPECT_EQ(actState.ActivityIndexTable[0], 0xFFFF) << "activity 70 is not shown";
    EXPECT_EQ(actState.ActivityIndexTable[1], 5);
    EXPECT_EQ(actState.ActivityIndexTable[2], 6);
    EXPECT_FALSE(ActivityShownAt(0));
    EXPECT_TRUE(ActivityShownAt(2));
    EXPECT_FALSE(ActivityShownAt(3));
    CopyActivityIndexToSaved();
    EXPECT_TRUE(SavedActivityShownAt(1));
    // The saved table has one entry beyond the activities, which tells whether a saved copy
    // exists: 1 after the copy, 0 after clearing.
    EXPECT_EQ(actState.SavedActivityIndexTable[MAX_ACTIVITIES], 1);
    ClearSavedActivityIndex();
    EXPECT_FALSE(SavedActivityShownAt(1));
    EXPECT_EQ(actState.SavedActivityIndexTable[MAX_ACTIVITIES], 0);

    // Taking 5 out closes the gap, so 6 moves from position 2 to position 1.
    RemoveActivityFromDir(5);
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x46\0\x06\0", 4));
    // Two activities remain, which is 4 bytes, so the highest position accepted is 2, directly
    // after the last entry. Position 5 would leave a hole and is refused.
    EXPECT_EQ(InsertActivityInDir(9, 5), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("position <= (len / 2)"));
}

TEST_F(Activities, AMissingHeaderClearsEveryOutput) {
    // The outputs start with values that a header read would not leave by chance, so the checks
    // below prove that the call itself cleared them.
    int shown = 7, pp = 7, frames = 7;
    char icon[9] = "x", name[33] = "x", prompt[33] = "x";
    uint32_t colour = 0xFF123456u;
    // The return value 0 reports that there is no header. The last two outputs are passed as null,
    // which the reader accepts for values the caller does not want.
    EXPECT_EQ(ReadActivityHeader(9, &shown, &pp, &frames, icon, name, prompt, &colour, nullptr, nullptr), 0);
    EXPECT_EQ(shown + pp + frames, 0);
    EXPECT_STREQ(icon, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(prompt, "");
    // The colour is also an input: bit 31 of 0xFF123456 survives, the other high bits are dropped
    // and the low 24 bits become white.
    EXPECT_EQ(colour, 0x80FFFFFFu) << "white, keeping bit 31 only";
    EXPECT_EQ(GetActivityNumFrames(9), 0);
    EXPECT_EQ(NumberOfActivities(), 0);
    EXPECT_EQ(ActivityAtIndex(0), -1);
}

TEST_F(Activities, RewritingAHeaderKeepsItsMarksAndRenamesTheLinks) {
    Make(5, "Meal");
    // A sequence elsewhere links to the activity by name and not by number. A rename therefore has
    // to rewrite such links, or they would lead nowhere. The link is spelled "meal" in lower case
    // to show that the match ignores case.
    Put(SEQ_AREA, {1, 2}, "\xA4\x8B(meal)");
    // The arguments after the key are mark A, mark B and the mask of marks to change. With mask 3
    // both are set: A on and B off, the opposite of what a new header gets, so a rewrite that fell
    // back to the defaults would be noticed.
    ASSERT_EQ(DbSetRecordMasks(ACT_AREA, Key{'H', 5, 0}.data(), 3, 1, 0, 3), DB_OK);
    ASSERT_EQ(WriteActivityHeader(5, 1, 0, 3, "NEW", "Dinner", "Eat up", 0x00FF00), DB_OK);
    EXPECT_EQ(Get(SEQ_AREA, {1, 2}), "\xA4\x8B(Dinner)");
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'H', 5, 0}.data(), 3, &info));
    // A rewrite stores the prompt as a full 33-byte field behind the two leading bytes, whatever
    // the length of the text. Readers have to accept both this size and the shorter one of a new
    // header.
    EXPECT_EQ(info.message.size(), 35u);
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_A) << "the marks it read";
    int frames = 0;
    char prompt[33];
    ReadActivityHeader(5, nullptr, nullptr, &frames, nullptr, nullptr, prompt, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, 3);
    EXPECT_STREQ(prompt, "Eat up");
    EXPECT_EQ(FindActivityByName("DINNER"), 5);
    EXPECT_EQ(FindActivityByName("Meal"), -1);

    // An activity has at least one frame, so a count of 0 is refused before anything is written.
    EXPECT_EQ(WriteActivityHeader(5, 1, 0, 0, "NEW", "Dinner", "", NO_COLOR), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("num_frames"));
    // A prompt may have 32 characters, since the 33-byte field also holds the closing zero. One
    // more is refused and not cut off.
    EXPECT_EQ(WriteActivityHeader(5, 1, 0, 1, "NEW", "Dinner", std::string(33, 'p').c_str(), NO_COLOR), DB_BAD_KEY);
    EXPECT_EQ(GetActivityNumFrames(5), 3) << "refused writes change nothing";
}

// The position of a prefix search is kept between DbFindFirst and DbFindNext. A name lookup made
// in the middle has to leave it alone, or a loop over a page's keys would skip entries or end
// early as soon as its body looked up an activity.
TEST_F(Activities, FindingByNameLeavesAPrefixSearchWhereItWas) {
    Make(5, "Meal");
    Make(6, "Park");
    for (int l : {1, 2, 3}) Put(PAGE_AREA, {4, 0, static_cast<uint8_t>(l)}, "k");
    const uint8_t prefix[2] = {4, 0};
    ASSERT_GT(DbFindFirst(prefix, 2, nullptr, PAGE_AREA), 0);
    uint8_t key[32];
    int len = 0;
    // The search is left after its first hit, with keys 2 and 3 still to come; the lookup then
    // runs between two steps.
    ASSERT_EQ(DbFindNext(prefix, 2, key, &len), 1);
    EXPECT_EQ(key[2], 1);
    EXPECT_EQ(FindActivityByName("park"), 6);
    ASSERT_EQ(DbFindNext(prefix, 2, key, &len), 1);
    EXPECT_EQ(key[2], 2) << "the search goes on";
}

TEST_F(Activities, NumbersWrapOnceAndStopAt3949) {
    // Handing out a number stores it as the last one used but writes no header. Number 0 stays
    // free until Make creates the activity.
    EXPECT_EQ(AllocActivityNumber(), 0);
    EXPECT_EQ(Get(SPELL_AREA, {'A'}), std::string("\0\0", 2));
    Make(0, "Zero");
    // The last number handed out was 3949.
    Del(SPELL_AREA, {'A'});
    // The stored number has its low byte first: 6D 0F is 0x0F6D, or 3949. The old record is
    // deleted before this one is put in its place.
    Put(SPELL_AREA, {'A'}, std::string("\x6D\x0F", 2));
    // The count has nowhere to go after 3949 and starts again from the bottom. Number 0 has a
    // header by now, so 1 is the first free one.
    EXPECT_EQ(AllocActivityNumber(), 1) << "after 3949 the lowest free number";
    for (int a = 1; a < ACT_ALLOC_LIMIT; ++a) {
        if (ActivityHeaderFree(a)) {
            // A header of two bytes, shown with one frame and no prompt, is enough to mark a
            // number as taken. The directory is not touched.
            ASSERT_EQ(Put(ACT_AREA, {'H', static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}, "\x01\x01"), DB_OK);
        }
    }
    // With each number below the limit taken, the search ends after one round with -1. Callers
    // have to check for this before building a key from the result.
    EXPECT_EQ(AllocActivityNumber(), -1);
    // A free number above the range does not help, as numbers from ACT_ALLOC_LIMIT on are not
    // handed out.
    EXPECT_TRUE(ActivityHeaderFree(3950));
}

// ---------------------------------------------------------------- frames and keys

TEST_F(Activities, ANewFrameGetsTheNextFrameKeyOrTheTemplateOrNothing) {
    Make(5, "Meal");
    // The second argument is the highest frame index the activity may reach and the third tells
    // whether the frame is filled. With limit 0 the activity stays at one frame, yet frame 0 still
    // gets its next-frame key.
    EXPECT_EQ(AddActivityFrame(5, 0, 1, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 1) << "limited to frame 0";
    EXPECT_EQ(Message(5, 0, 8), "\xA4\x2C") << "the next-frame key in the last slot of 9";
    char icon[9], label[33];
    uint8_t usage[2] = {9, 9};
    ReadActivityKey(5, 0, 8, {.iconName = icon, .label = label, .ppred = usage});
    EXPECT_STREQ(icon, "fastfwrd");
    EXPECT_EQ(std::string(label), Prompt(1050));
    EXPECT_EQ(usage[0], 0);
    // The next-frame key is written locked. The usage reordering would otherwise carry it away
    // from its fixed place.
    EXPECT_EQ(usage[1], ACT_USAGE_LOCKED);

    EXPECT_EQ(AddActivityFrame(5, 1, 0, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 2) << "limit equal to the count adds one";
    EXPECT_EQ(Message(5, 1, 8), "<empty>") << "fill 0: the caller fills it";
    // The same call again finds index 1 in use already, so the count stays at 2. Callers can ask
    // for a frame up to a limit without checking the count first.
    EXPECT_EQ(AddActivityFrame(5, 1, 0, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 2);

    // With a template activity its frame 0 fills the new frame.
    Make(7, "Template");
    Key4(7, 0, 2, "from the template", 1);
    frame::IntSettingSet(frame::status.ActTemplate, 7);
    // The activity has two frames at this point, so the copy of the template goes into frame 2.
    EXPECT_EQ(AddActivityFrame(5, 15, 1, -1), DB_OK);
    EXPECT_EQ(Message(5, 2, 2), "from the template");
    EXPECT_EQ(Read(Recording(5, 2, 2)), "wave from the template") << "the recording goes with the copy";
    // An activity without a header cannot be given a frame.
    EXPECT_EQ(AddActivityFrame(99, 15, 1, -1), DB_ABSENT);
}

// Every frame filled from a template can be left by its next-frame key: one is put in the
// template copy's last empty place, or in its last place, unless the template has its own.
TEST_F(Activities, AFrameFromATemplateAlwaysHasItsNextFrameKey) {
    Make(5, "Meal");
    Make(7, "Template");
    frame::IntSettingSet(frame::status.ActTemplate, 7);
    const std::string more = "\xA4\x2C";
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> keys;   // the template's frame 0
        int moreAt;                                      // -1: no key added
    };
    // In the first case slots 2 and 8 are taken, so the last empty one is 7. In the second no slot
    // is empty, and the key in slot 8 has to give way. In the third the template brings the key
    // itself in slot 0, and a second one would waste a place.
    const Case cases[] = {
        {"a gap", {{2, "two"}, {8, "eight"}}, 7},
        {"full", {{0, "k0"}, {1, "k1"}, {2, "k2"}, {3, "k3"}, {4, "k4"}, {5, "k5"}, {6, "k6"}, {7, "k7"}, {8, "k8"}}, 8},
        {"its own", {{0, more}, {4, "four"}}, -1},
    };
    int frame = 0;
    for (const Case& c : cases) {
        // Writing an empty key deletes the record, so a case does not see the template keys of the
        // one before it.
        for (int s = 0; s < 9; ++s) ASSERT_EQ(WriteActivityKey(7, 0, s, {}), DB_OK);
        // The key in slot 8 is recorded. In the full case this shows that replacing a key also
        // removes its copied sound, which would otherwise play for the next-frame key.
        for (const auto& [s, m] : c.keys) Key4(7, 0, s, m, s == 8 ? 1 : 0);
        ASSERT_EQ(AddActivityFrame(5, 15, 1, -1), DB_OK);
        // The activity starts with frame 0 alone and each case adds one frame, so the three cases
        // are checked in frames 1, 2 and 3.
        ++frame;
        for (int s = 0; s < 9; ++s) {
            std::string expected = "<empty>";
            for (const auto& [t, m] : c.keys)
                if (t == s) expected = m;
            if (s == c.moreAt) expected = more;
            EXPECT_EQ(Message(5, frame, s), expected) << c.what << ", slot " << s;
        }
        if (c.moreAt == 8) {
            EXPECT_FALSE(Exists(Recording(5, frame, 8))) << c.what << ": the replaced key's recording goes";
        }
    }
}

TEST_F(Activities, LayoutSevenUsesTenSlotsAndKeepsTheOthers) {
    // Layout 5 has 12 keys a frame, so slots 10 and 11 can be filled before the change to a layout
    // of 10.
    frame::IntSettingSet(frame::status.Locations, 5);
    EXPECT_EQ(KeysPerRow(), 12);
    Make(5, "Meal");
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    Key4(5, 1, 10, "ten");
    Key4(5, 1, 11, "eleven");
    frame::IntSettingSet(frame::status.Locations, 7);
    EXPECT_EQ(KeysPerRow(), 10);
    // Frame 1 moves down into frame 0, but for slots 0 to 9 only. The keys in slots 10 and 11 stay
    // under frame 1, where they were written, and so are still there if the user returns to a
    // layout of 12.
    ASSERT_EQ(DeleteActivityFrame(5, 0), DB_OK);
    EXPECT_EQ(Message(5, 1, 10), "ten") << "slots past the layout are not touched";
    EXPECT_EQ(Message(5, 0, 10), "<empty>");
    frame::IntSettingSet(frame::status.Locations, 2);
    EXPECT_EQ(KeysPerRow(), 9);
}

TEST_F(Activities, DeletingAFrameMovesTheLaterFramesDown) {
    Make(5, "Meal");
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    Key4(5, 0, 0, "zero", 1);
    Key4(5, 1, 1, "one", 1);
    Key4(5, 2, 2, "two", 1);
    const uint8_t usage[2] = {7, 1};
    // This key has a colour, a usage count and both marks, because a move that copied just
    // message, label and icon would lose them unnoticed.
    ASSERT_EQ(WriteActivityKey(5, 2, 3,
                               {.message = "kept", .messageLen = 4, .label = "L", .colour = 0x123456, .ppred = usage,
                                .markA = 1, .markB = 1}),
              DB_OK);
    // One hidden bit is set in the frame that moves and one in the frame that is deleted. The
    // first has to follow its key from frame 2 to frame 1, the second has to disappear.
    ASSERT_EQ(SetActivityKeyHidden(5, 2, 4, 1), DB_OK);
    ASSERT_EQ(SetActivityKeyHidden(5, 1, 0, 1), DB_OK);

    // Frame 2 moves into frame 1. What frame 2 held must then be removed, both keys and
    // recordings, or a frame added later would begin with old contents.
    ASSERT_EQ(DeleteActivityFrame(5, 1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 2);
    EXPECT_EQ(Message(5, 0, 0), "zero");
    EXPECT_EQ(Message(5, 1, 1), "<empty>");
    EXPECT_EQ(Message(5, 1, 2), "two");
    EXPECT_EQ(Message(5, 2, 2), "<empty>");
    EXPECT_FALSE(Exists(Recording(5, 2, 2)));
    EXPECT_EQ(Read(Recording(5, 1, 2)), "wave two");
    EXPECT_FALSE(Exists(Recording(5, 1, 1))) << "the deleted frame's recording goes";
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{5, 0, 1, 3}.data(), 4, &info));
    EXPECT_EQ(info.colour, 0x123456u);
    EXPECT_EQ(info.ppred[0], 7);
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_A | RF_MARK_B) << "every part moves";
    EXPECT_TRUE(ReadActivityKeyFlags(5, 1, 4)) << "the hidden bits move with their frame";
    EXPECT_FALSE(ReadActivityKeyFlags(5, 1, 0));
    EXPECT_FALSE(ReadActivityKeyFlags(5, 2, 4));

    // The former frame 2 moves down once more, which is why "two" is found in frame 0 below.
    ASSERT_EQ(DeleteActivityFrame(5, 0), DB_OK);
    EXPECT_EQ(DeleteActivityFrame(5, 0), DB_BAD_KEY) << "the only frame stays";
    EXPECT_EQ(GetActivityNumFrames(5), 1);
    EXPECT_EQ(Message(5, 0, 2), "two");
    // Frames run from 0 to 15, so 16 is the first index out of range.
    EXPECT_EQ(DeleteActivityFrame(5, 16), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("framenum >= 0 && framenum < MAX_FRAMES"));
}

TEST_F(Activities, SwappingKeysExchangesTheirRecordings) {
    Make(5, "Meal");
    // One key is recorded and the other is not, so the swap has to move a single file and leave no
    // recording at the old place. A file left there would be spoken for the wrong key.
    Key4(5, 0, 1, "with", 1);
    Key4(5, 0, 2, "without");
    ASSERT_EQ(SwapActivityKeys(5, 0, 1, 0, 2), DB_OK);
    EXPECT_EQ(Message(5, 0, 1), "without");
    EXPECT_EQ(Message(5, 0, 2), "with");
    EXPECT_FALSE(Exists(Recording(5, 0, 1)));
    EXPECT_EQ(Read(Recording(5, 0, 2)), "wave with");
    // swap.wav is the temporary name of an exchange. If it were left behind, it would hold a sound
    // that belongs to no key.
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));
    EXPECT_TRUE(ActivityKeyHasRecording(5, 0, 2));

    Key4(5, 0, 3, "other", 1);
    // Now both keys have a recording. Neither file may overwrite the other, so the contents are
    // compared and not just their presence.
    ASSERT_EQ(SwapActivityKeys(5, 0, 2, 0, 3), DB_OK);
    EXPECT_EQ(Read(Recording(5, 0, 2)), "wave other");
    EXPECT_EQ(Read(Recording(5, 0, 3)), "wave with");
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));

    // Swapping with an empty place is allowed and amounts to a move: slot 3 ends up without a
    // record.
    ASSERT_EQ(SwapActivityKeys(5, 0, 3, 0, 7), DB_OK);
    EXPECT_EQ(Message(5, 0, 3), "<empty>") << "with an empty key";
    EXPECT_EQ(Message(5, 0, 7), "with");
}

TEST_F(Activities, AWriteThatDoesNotFitKeepsTheOldKey) {
    Make(5, "Meal");
    Key4(5, 0, 1, "short");
    // The area is filled after the short key is written, so there is no room left for the 200
    // bytes. A write that deleted the old record first would lose the key here.
    FillMainBlock(0);
    const std::string longer(200, 'x');
    EXPECT_EQ(WriteActivityKey(5, 0, 1, {.message = longer.data(), .messageLen = 200}), DB_FULL);
    EXPECT_EQ(Message(5, 0, 1), "short");
    EXPECT_EQ(WriteActivityKey(5, 0, 1, {.message = ""}), DB_OK);
    EXPECT_EQ(Message(5, 0, 1), "<empty>") << "an empty key is a missing record";
    // Writing outside the range gives DB_BAD_KEY, while the read below gives DB_ABSENT. A caller
    // that only looks for a negative read result treats a bad slot like an empty one.
    EXPECT_EQ(WriteActivityKey(4000, 0, 1, {.message = "x", .messageLen = 1}), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("activity >= 0 && activity < MAX_ACTIVITIES"));
    EXPECT_EQ(ReadActivityKey(5, 0, 12, {}), DB_ABSENT);
    EXPECT_TRUE(Asserted("key >= 0 && key < MAX_KEYS_PER_FRAME"));
}

TEST_F(Activities, AUsedKeyMovesAheadOfLessUsedUnlockedKeys) {
    frame::IntSettingSet(frame::status.PictPred, 1);
    Make(5, "Meal");
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    // The pairs are usage count and lock. In reading order across the frames the keys are "nine",
    // "one", "locked" and "used", with counts 9, 1, 0 and 2.
    const uint8_t u9[2] = {9, 0}, u1[2] = {1, 0}, locked[2] = {0, ACT_USAGE_LOCKED}, u2[2] = {2, 0};
    Key4(5, 0, 7, "nine", 0, u9);
    Key4(5, 0, 8, "one", 0, u1);
    Key4(5, 1, 0, "locked", 0, locked);
    Key4(5, 1, 1, "used", 1, u2);
    // The use raises the count from 2 to 3 before the comparison. The frames are treated as one
    // run of places, so the key can pass from frame 1 into frame 0. It changes places with "one",
    // which lands in slot 1 of frame 1, while the locked key between them stays where it is.
    PromoteActivityKey(5, 1, 1);
    // "used" (now 3) passes the locked key and "one", and stops behind "nine".
    EXPECT_EQ(Message(5, 1, 0), "locked");
    EXPECT_EQ(Message(5, 0, 8), "used");
    EXPECT_EQ(Usage(5, 0, 8), 3);
    EXPECT_EQ(Message(5, 1, 1), "one");
    EXPECT_EQ(Message(5, 0, 7), "nine");
    EXPECT_EQ(Read(Recording(5, 0, 8)), "wave used") << "the recording moves with the key";

    // At 254 a use makes 170 and every other count shrinks to two thirds.
    const uint8_t u254[2] = {254, 0};
    // The count is one byte, so it has to be scaled down before it overflows. Counting the use
    // first gives 255, and two thirds of that is 170. The others shrink by the same factor,
    // rounded down: 9 to 6, 3 to 2 and 1 to 0, so their order is kept as far as whole numbers
    // allow.
    Key4(5, 0, 0, "busy", 0, u254);
    PromoteActivityKey(5, 0, 0);
    EXPECT_EQ(Usage(5, 0, 0), 170);
    EXPECT_EQ(Usage(5, 0, 7), 6);
    EXPECT_EQ(Usage(5, 1, 1), 0) << "1 becomes 0";
    EXPECT_EQ(Usage(5, 0, 8), 2);

    // A locked key and an activity with prediction off never move.
    PromoteActivityKey(5, 1, 0);
    EXPECT_EQ(Message(5, 1, 0), "locked");
    // The third argument turns prediction off for this one activity, although the global PictPred
    // setting is still on.
    ASSERT_EQ(WriteActivityHeader(5, 1, 1, 2, "ICN", "Meal", "", NO_COLOR), DB_OK);
    PromoteActivityKey(5, 1, 1);
    EXPECT_EQ(Message(5, 1, 1), "one");
    // This is the check that counts: a raised count of 1 would not have passed the 2 in slot 8 of
    // frame 0 either, so the message alone would not show that the use was ignored.
    EXPECT_EQ(Usage(5, 1, 1), 0);
}

TEST_F(Activities, DeletingAnActivityRemovesEverythingOfItOnly) {
    frame::IntSettingSet(frame::status.Locations, 5);
    Make(5, "Meal");
    // Number 69 is stored as 5 and 1, so its keys start with the same byte as those of activity 5.
    // A delete that compared the first byte alone would take both.
    Make(69, "Other");   // the same low byte
    Key4(5, 0, 0, "a", 1);
    // The header says one frame, yet this key lies in the last slot of the last frame. Deleting
    // has to cover the whole range of frames, because a key left here would turn up in a later
    // activity 5.
    Key4(5, 15, 11, "b");
    Key4(69, 0, 0, "c", 1);
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 1), DB_OK);
    DeleteActivity(5);
    // The whole area is searched for keys that start with 5, 0 and for the header 'H', 5, 0, so
    // leftovers are found in any frame or slot.
    for (const Key& k : Keys(ACT_AREA)) {
        const bool of5 = (k[0] == 5 && k[1] == 0) || (k[0] == 'H' && k.size() == 3 && k[1] == 5 && k[2] == 0);
        EXPECT_FALSE(of5) << int(k[0]) << " " << int(k[1]);
    }
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x45\0", 2));
    EXPECT_FALSE(Exists(Recording(5, 0, 0)));
    EXPECT_TRUE(Exists(Recording(69, 0, 0)));
    EXPECT_EQ(Message(69, 0, 0), "c");
    // Hidden bits are checked separately because numbers are handed out again. A bit left behind
    // would hide a key of an unrelated activity.
    EXPECT_FALSE(ReadActivityKeyFlags(5, 0, 1)) << "a new activity 5 starts without hidden keys";
}

// ---------------------------------------------------------------- the activity row

TEST_F(Activities, TheActivityRowKeyComesFromTheShownActivityOrTheTools) {
    Make(5, "Meal");
    Make(6, "Park");
    Key4(5, 0, 2, "meal key");
    Key4(6, 0, 2, "park key");
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 3, 1), DB_OK);
    Key4(5, 0, 3, "hidden key");
    // Records 'L' plus a position are the tools of the row, which take that position on the choice
    // away from the activities.
    Put(ACT_AREA, {'L', 4}, "\xA4\x05");

    // The same row has two meanings. While GetActivity is 1 it offers activities and tools, and
    // with 0 it shows the keys of the current activity.
    frame::IntSettingSet(frame::status.GetActivity, 1);   // the row lists the activities
    char* message = nullptr;
    EXPECT_EQ(ReadActivityRowKey(0x04, &message), 2) << "a tool key";
    EXPECT_EQ(std::string(message, 2), "\xA4\x05");
    frame::BufFree(&message);
    EXPECT_LT(ReadActivityRowKey(0x02, &message), 0);
    EXPECT_TRUE(bIsActTool(4));
    EXPECT_FALSE(bIsActTool(2));

    frame::IntSettingSet(frame::status.GetActivity, 0);
    frame::IntSettingSet(frame::status.CrntActivity, 5);
    EXPECT_EQ(ReadActivityRowKey(0x02, &message), 8);
    EXPECT_EQ(std::string(message, 8), "meal key");
    frame::BufFree(&message);
    EXPECT_LT(ReadActivityRowKey(0x03, &message), 0) << "a hidden key gives nothing";
    EXPECT_EQ(message, nullptr);
    // The position carries the row in its high digit and the column in its low digit, so 0x12 is
    // column 2 of row 1.
    EXPECT_LT(ReadActivityRowKey(0x12, &message), 0) << "row 0 only";

    // The vocabulary masks: a key marked and not shown gives nothing while masking is on, as
    // it is drawn empty; a marked key that is shown, or masking off, gives its message.
    struct MaskCase {
        int masking, markA, markB, length;
    };
    // Mark A masks a key and mark B shows it again. "meal key" has 8 characters, so a length of 8
    // means the key was read, and -1 stands for any negative result.
    for (const MaskCase c : {MaskCase{1, 1, 0, -1}, MaskCase{1, 1, 1, 8}, MaskCase{1, 0, 0, 8}, MaskCase{0, 1, 0, 8}}) {
        frame::IntSettingSet(frame::status.VocabMasking, c.masking);
        ASSERT_EQ(DbSetRecordMasks(ACT_AREA, Key{5, 0, 0, 2}.data(), 4, c.markA, c.markB, 3), DB_OK);
        const int n = ReadActivityRowKey(0x02, &message);
        EXPECT_EQ(n < 0 ? -1 : n, c.length) << "masking " << c.masking << " marks " << c.markA << c.markB;
        if (message) frame::BufFree(&message);
    }
    frame::IntSettingSet(frame::status.VocabMasking, 0);

    // The current activity remains 5 in the settings. TempActivity takes precedence for both the
    // key contents and the reported position.
    actState.TempActivity = 6;   // the temporary activity is shown instead
    EXPECT_EQ(ReadActivityRowKey(0x02, &message), 8);
    EXPECT_EQ(std::string(message, 8), "park key");
    frame::BufFree(&message);
    int a = 0, f = 0;
    GetActivityRowPos(&a, &f);
    EXPECT_EQ(a, 6);
}

// ================================================================ the activity row and its editor

struct ActivityRow : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        actState.TempActivity = -1;
        actState.TempActFrame = 0;
        ActChoiceStart = -1;
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a row
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        // No template, so that frames added by a test are not filled from one by accident.
        frame::IntSettingSet(frame::status.ActTemplate, -1);
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "\xA4*");
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP"));
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP\\1"));
    }
    void TearDown() override {
        actState.TempActivity = -1;
        ActChoiceStart = -1;
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "");
        DbFixture::TearDown();
    }
    // A shown (or hidden) activity of the given frames at the end of the directory.
    static void Make(int a, int frames = 1, int shown = 1) {
        const std::string name = "Act" + std::to_string(a);
        ASSERT_EQ(WriteNewActivityHeader("", name.c_str(), "", shown, 0, a, NO_COLOR, -1), DB_OK);
        if (frames > 1) {
            // A new header always starts with one frame, so a larger count is set by a rewrite. No
            // keys are written for the added frames, which start empty.
            ASSERT_EQ(WriteActivityHeader(a, shown, 0, frames, "", name.c_str(), "", NO_COLOR), DB_OK);
        }
    }
    // Takes count and lock as plain numbers and always stores them, which suits the tests that
    // depend on usage.
    static void Key4(int a, int f, int s, const std::string& message, int count = 0, int locked = 0, int recorded = 0) {
        const uint8_t usage[2] = {static_cast<uint8_t>(count), static_cast<uint8_t>(locked)};
        ASSERT_EQ(WriteActivityKey(a, f, s,
                                   {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                    .label = "L", .recorded = recorded, .ppred = usage}),
                  DB_OK);
        if (recorded) {
            ASSERT_TRUE(plat::write_file_atomic(Recording(a, f, s), "wave " + message));
        }
    }
    static std::string Message(int a, int f, int s) {
        char* m = nullptr;
        const int n = ReadActivityKey(a, f, s, {.message = &m});
        std::string out = n >= 0 && m ? std::string(m, static_cast<size_t>(n)) : "<empty>";
        if (m) frame::BufFree(&m);
        return out;
    }
    static std::string Recording(int a, int f, int s) {
        const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                                static_cast<uint8_t>(s)};
        return device::RspFilePath(key, 4, 'A');
    }
    static std::string Press(int k) {
        char* m = nullptr;
        const int n = ReadActivityRowKey(k, &m);
        std::string out = n >= 0 && m ? std::string(m, static_cast<size_t>(n)) : "<none>";
        if (m) frame::BufFree(&m);
        return out;
    }
    static void Tool(int k) { ASSERT_EQ(Put(ACT_AREA, {'L', static_cast<uint8_t>(k)}, "\xA4\x2B"), DB_OK); }
    // The index table is rebuilt before the row is drawn, because it does not follow the directory
    // by itself and would lack activities made since the last build.
    void ShowChoice() {
        frame::IntSettingSet(frame::status.GetActivity, 1);
        BuildActivityIndex();
        actState.bActRowShown = 0;
        DrawActivityRow(0, 0);
    }
    std::string Trace() const {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

// ---------------------------------------------------------------- the choice

TEST_F(ActivityRow, TheChoicePagesPastToolsAndSkipsActivitiesNotShown) {
    // Directory positions 0 to 15; the activity at position 3 is not shown.
    for (int p = 0; p < 16; ++p) Make(100 + p, 1, p == 3 ? 0 : 1);
    // Tools at 0, 4 and 8 leave 6 of the 9 positions for activities.
    Tool(0);
    Tool(4);
    Tool(8);
    ShowChoice();
    EXPECT_EQ(ActChoiceStart, 0);
    // row position -> the activity it offers (tools offer none)
    const struct {
        int k, activity;
    } first_page[] = {{1, 100}, {2, 101}, {3, 102}, {5, 104}, {6, 105}, {7, 106}};
    // Positions 1, 2 and 3 offer 100 to 102. Position 4 is a tool and 103 is not shown, so 5 goes
    // on with 104. Neither tools nor hidden activities use up a place.
    for (const auto& c : first_page) EXPECT_EQ(GetActivityForKey(c.k), c.activity) << "position " << c.k;

    // Six places: a page forward passes six shown activities (and the hidden one between them).
    NextActivityFrame();
    // The start is a directory position and not a count of shown activities: six shown ones and
    // the hidden one are passed, which makes 7.
    EXPECT_EQ(ActChoiceStart, 7);
    EXPECT_EQ(GetActivityForKey(1), 107);
    NextActivityFrame();
    // The second page holds 107 to 112, directory positions 7 to 12, so the third starts at 13. It
    // has 113, 114 and 115 at positions 1, 2 and 3, and nothing for position 5.
    EXPECT_EQ(ActChoiceStart, 13);
    EXPECT_EQ(GetActivityForKey(3), 115);
    EXPECT_EQ(GetActivityForKey(5), INVALID) << "past the directory's end";
    NextActivityFrame();
    EXPECT_EQ(ActChoiceStart, 0) << "past the last shown activity the choice starts again";

    EXPECT_EQ(Press(0), "\xA4\x2B") << "a tool of the choice gives its own message";
    // The choice starts at 0 again, so position 2 is the second place and offers 101. Opening an
    // activity yields no message to output; the effect is in the settings checked next.
    EXPECT_EQ(Press(2), "<none>");
    EXPECT_EQ(frame::status.CrntActivity, 101) << "a place of the choice opens its activity";
    EXPECT_EQ(frame::status.GetActivity, 0);
    EXPECT_EQ(frame::status.StaticActivity, 101);
}

TEST_F(ActivityRow, APressPastTheDirectoryFindsNothing) {
    Make(7);
    Make(8);
    ShowChoice();
    // Without tools a row position equals the offset from the start, so 0 offers 7, 1 offers 8,
    // and 2 is already past the end.
    EXPECT_EQ(GetActivityForKey(1), 8);
    EXPECT_EQ(GetActivityForKey(2), INVALID);
    EXPECT_EQ(Press(2), "<none>");
    EXPECT_EQ(frame::status.GetActivity, 1) << "nothing opens";
    // The directory shrank under the choice: reported, and no activity read past its end.
    ActChoiceStart = 5;
    EXPECT_EQ(GetActivityForKey(0), INVALID);
    EXPECT_TRUE(Asserted("(ap != INVALID) && (ap < NumActivities)"));
}

// ---------------------------------------------------------------- frames and the temporary activity

TEST_F(ActivityRow, TheNextFrameWrapsForTheCurrentAndTheTemporaryActivity) {
    Make(3, 3);
    Make(4, 2);
    SelectActivityFrame(3, 0);
    // steps of MORE-ITEMS -> frame shown
    for (int expected : {1, 2, 0, 1}) {
        NextActivityFrame();
        EXPECT_EQ(frame::status.CrntActRow, expected);
    }
    frame::IntSettingSet(frame::status.DynActTemp, 1);
    // The second argument asks for a temporary activity, which DynActTemp now permits. Its frame
    // is counted in TempActFrame, so stepping through activity 4 leaves CrntActRow alone.
    SelectActivityFrame(4, 1);
    for (int expected : {1, 0}) {
        NextActivityFrame();
        EXPECT_EQ(actState.TempActFrame, expected);
    }
    EXPECT_EQ(frame::status.CrntActRow, 1) << "the current activity keeps its frame";
}

TEST_F(ActivityRow, DynamicActivitiesAreTemporaryOnlyWithDynActTemp) {
    Make(3);
    Make(4);
    const struct {
        int dyn_act_temp, temporary, crnt, temp;
    } cases[] = {
        {1, 1, 3, 4},    // shown as the temporary activity; the current one stays
        {1, 0, 4, -1},   // SET-ACTIVITY is not temporary
        {0, 1, 4, -1},   // without DynActTemp it becomes the current activity
    };
    // Each round starts from activity 3 as the current one with no temporary activity, so a result
    // cannot come from the round before.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "DynActTemp " << c.dyn_act_temp << " temporary " << c.temporary);
        actState.TempActivity = -1;
        SelectActivityFrame(3, 0);
        frame::IntSettingSet(frame::status.DynActTemp, c.dyn_act_temp);
        SelectActivityFrame(4, c.temporary);
        EXPECT_EQ(frame::status.CrntActivity, c.crnt);
        EXPECT_EQ(actState.TempActivity, c.temp);
        ResetActivityRow();
        EXPECT_EQ(actState.TempActivity, -1);
        EXPECT_EQ(frame::status.GetActivity, 1) << "the choice comes back";
        EXPECT_EQ(frame::status.StaticActivity, -1);
    }
    // The reset in the last round left the choice showing. A number without a directory entry must
    // not replace it with an empty row.
    SelectActivityFrame(77, 0);
    EXPECT_EQ(frame::status.GetActivity, 1) << "an activity outside the directory is not shown";
}

TEST_F(ActivityRow, TheBandStepsThroughItsNineColours) {
    const struct {
        uint32_t from, to;
    } steps[] = {{0x00FFFF, 0x6699FF}, {0x0000EE, 0xFF99CC}, {0xDDDDDD, 0x00FFFF}, {0x123456, 0x6699FF}};
    for (const auto& s : steps) EXPECT_EQ(NextActivityBandColour(s.from), s.to) << std::hex << s.from;
}

// ---------------------------------------------------------------- presses with picture prediction

TEST_F(ActivityRow, AUsedKeyMovesAheadOfUnlockedKeysAndTheLockedOneStays) {
    Make(5);
    Key4(5, 0, 0, "first", 0);
    Key4(5, 0, 1, "locked", 0, ACT_USAGE_LOCKED);
    Key4(5, 0, 2, "third", 0);
    SelectActivityFrame(5, 0);
    frame::IntSettingSet(frame::status.PictPred, 1);
    // The message is that of the key as it was pressed, although the press also reorders the row.
    // "third" goes from 0 to 1, passes the locked key and changes places with "first", which is in
    // slot 2 afterwards.
    EXPECT_EQ(Press(2), "third") << "the press outputs the key's message";
    EXPECT_EQ(Message(5, 0, 0), "third");
    EXPECT_EQ(Message(5, 0, 1), "locked");
    EXPECT_EQ(Message(5, 0, 2), "first");
    uint8_t usage[2];
    ActivityKeyUsage(5, 0, 0, usage);
    EXPECT_EQ(usage[0], 1);
    frame::IntSettingSet(frame::status.PictPred, 0);
    // "first" now sits where "third" was, so the same position gives the other message. With the
    // setting off, the press leaves the order as it is.
    EXPECT_EQ(Press(2), "first");
    EXPECT_EQ(Message(5, 0, 2), "first") << "without picture prediction nothing moves";
}

// ---------------------------------------------------------------- the key editor

struct ActivityEditor : ActivityRow {
    void SetUp() override {
        ActivityRow::SetUp();
        actEdit.EditActivityNum = 5;
    }
};

TEST_F(ActivityEditor, SavingAnUnchangedKeyWritesNothing) {
    Make(5);
    const uint8_t usage[2] = {7, 0};
    ASSERT_EQ(WriteActivityKey(5, 0, 1, {.message = "hi", .messageLen = 2, .label = "L", .ppred = usage, .markA = 1}),
              DB_OK);
    EditLoadKey(0, 1, 0);
    // The argument 0 would reset the usage count if the record were written. A count that is still
    // 7 afterwards therefore proves that an unchanged key is skipped.
    EXPECT_EQ(EditSaveKey(0), 1);
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{5, 0, 0, 1}.data(), 4, &info));
    EXPECT_EQ(info.ppred[0], 7) << "the usage count stays";
    EXPECT_TRUE(info.flags & RF_MARK_A) << "the marks stay";

    actEdit.EditKey.message = "hello";
    EXPECT_EQ(EditSaveKey(-1), 1);
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{5, 0, 0, 1}.data(), 4, &info));
    EXPECT_EQ(info.message, "hello");
    EXPECT_EQ(info.ppred[0], 7) << "-1 keeps the stored count";
    EXPECT_TRUE(info.flags & RF_MARK_A);

    // The first call empties the buffers and remembers them, the second brings them back and the
    // third empties them again. Nothing reaches the database until the save.
    EditToggleClear();
    EXPECT_TRUE(actEdit.EditKey.message.empty());
    EditToggleClear();
    EXPECT_EQ(actEdit.EditKey.message, "hello") << "Undo Clear Key";
    EditToggleClear();
    EXPECT_EQ(EditSaveKey(-1), 1);
    EXPECT_EQ(Message(5, 0, 1), "<empty>") << "a cleared key is deleted";
}

TEST_F(ActivityEditor, AFullAreaKeepsTheOldKeyAndTheWaitingRecording) {
    Make(5);
    Key4(5, 0, 1, "short");
    EditLoadKey(0, 1, 0);
    actEdit.EditKey.message.assign(300, 'x');
    actEdit.EditKey.recorded = 1;
    actEdit.EditKey.newRecording = true;
    // A new recording waits in a file of its own, of kind 'E', until its key has been saved.
    const std::string slot = device::RspFilePath(reinterpret_cast<const uint8_t*>("\0"), 1, 'E');
    Write(slot, "new wave");
    // Filled last, because the key itself still had to be written. The 300 characters then find no
    // room.
    FillMainBlock(0);
    // The record has to be written before the recording is moved. In the other order a failed save
    // would leave the new sound on the old key, and the user could not try again.
    EXPECT_EQ(EditSaveKey(-1), 0);
    EXPECT_EQ(Message(5, 0, 1), "short");
    EXPECT_TRUE(Exists(slot)) << "the new recording still waits";
    EXPECT_FALSE(Exists(Recording(5, 0, 1)));
    EXPECT_TRUE(actEdit.EditKey.newRecording);
}

TEST_F(ActivityEditor, MovingAKeyTakesItsRecordingAndHiddenBitPastLockedKeys) {
    Make(5, 2);
    Key4(5, 0, 7, "moved", 3, 0, 1);
    Key4(5, 0, 8, "locked", 0, ACT_USAGE_LOCKED);
    Key4(5, 1, 0, "other", 0, 0, 1);
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 7, 1), DB_OK);
    EditLoadKey(0, 7, 0);
    int f = -1, s = -1;
    // The search starts from the key being edited, in slot 7 of frame 0, and goes forward. Slot 8
    // is locked and is the last of the 9, so the next candidate is slot 0 of frame 1.
    ASSERT_TRUE(FindUnlockedPlace(1, &f, &s));
    EXPECT_EQ(f, 1);
    EXPECT_EQ(s, 0) << "the locked key is skipped, into the next frame";
    ASSERT_EQ(MoveEditKey(f, s), 1);
    EXPECT_EQ(Message(5, 1, 0), "moved");
    EXPECT_EQ(Message(5, 0, 7), "other");
    EXPECT_EQ(Read(Recording(5, 1, 0)), "wave moved");
    EXPECT_EQ(Read(Recording(5, 0, 7)), "wave other");
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));
    EXPECT_EQ(ReadActivityKeyFlags(5, 1, 0), 1) << "the hidden bit goes along";
    EXPECT_EQ(ReadActivityKeyFlags(5, 0, 7), 0);
    uint8_t usage[2];
    ActivityKeyUsage(5, 1, 0, usage);
    EXPECT_EQ(usage[0], 3) << "with the usage count it had";
    // The editor follows the moved key, so the next step or save applies to the same key at its
    // new place.
    EXPECT_EQ(actEdit.EditFrame, 1);
    EXPECT_EQ(actEdit.EditSlot, 0);
    // Going back from slot 0 of frame 1, the locked slot 8 is passed again and the old place is
    // found.
    ASSERT_TRUE(FindUnlockedPlace(-1, &f, &s));
    EXPECT_EQ(f, 0);
    EXPECT_EQ(s, 7);
    EditLoadKey(0, 0, 0);
    EXPECT_FALSE(FindUnlockedPlace(-1, &f, &s)) << "nothing before the first place";
}

// The editor's Cancel takes every move back, the last first: keys, recordings, hidden bits,
// usage counts and the moved key's record as it was before the move saved its buffers.
TEST_F(ActivityEditor, UndoingMovesPutsEveryKeyBackAsItWas) {
    // The list of moves is global and outlives a test. Emptying it here keeps the count returned
    // by the undo down to the two moves made below.
    KeepEditMoves();
    Make(5, 2);
    Key4(5, 0, 1, "one", 3, 0, 1);
    Key4(5, 0, 2, "two", 0, 0, 1);
    Key4(5, 1, 0, "three");
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 1), DB_OK);
    EditLoadKey(0, 1, 0);
    actEdit.EditKey.message = "one, changed";
    // The move first saves the changed buffers, then swaps. Slot 1 now holds "two" and slot 2
    // "one, changed"; after the next move slot 2 holds "three" and slot 0 of frame 1 the changed
    // key.
    ASSERT_EQ(MoveEditKey(0, 2), 1);
    ASSERT_EQ(MoveEditKey(1, 0), 1);
    EXPECT_EQ(Message(5, 1, 0), "one, changed");
    // The order matters. Undoing the first move first would swap "two" and "three" and leave "two"
    // in frame 1 at the end. Taking back the last move first returns "three" to frame 1, and then
    // the other two can change places.
    EXPECT_EQ(UndoEditMoves(), 2);
    const char* expected[][3] = {{"one", "wave one", "1"}, {"two", "wave two", "0"}};
    for (int s = 1; s <= 2; ++s) {
        // The message has to be "one" and not "one, changed": swapping back is not enough, the
        // record from before the first move must be restored as well.
        EXPECT_EQ(Message(5, 0, s), expected[s - 1][0]) << "slot " << s;
        EXPECT_EQ(Read(Recording(5, 0, s)), expected[s - 1][1]) << "slot " << s;
        EXPECT_EQ(ReadActivityKeyFlags(5, 0, s), std::stoi(expected[s - 1][2])) << "slot " << s;
    }
    EXPECT_EQ(Message(5, 1, 0), "three");
    EXPECT_FALSE(Exists(Recording(5, 1, 0)));
    EXPECT_EQ(ReadActivityKeyFlags(5, 1, 0), 0);
    uint8_t usage[2];
    ActivityKeyUsage(5, 0, 1, usage);
    EXPECT_EQ(usage[0], 3);
    EXPECT_EQ(UndoEditMoves(), 0) << "nothing twice";

    // Moves kept (a row deleted, the editor closed) are not taken back.
    EditLoadKey(0, 1, 0);
    ASSERT_EQ(MoveEditKey(0, 2), 1);
    // Forgets the moves without changing a key. From here on a Cancel can no longer take them
    // back.
    KeepEditMoves();
    EXPECT_EQ(UndoEditMoves(), 0);
    EXPECT_EQ(Message(5, 0, 2), "one");
}

TEST_F(ActivityEditor, AMoveThatDoesNotFitChangesNothing) {
    Make(5);
    Key4(5, 0, 1, "a", 0, 0, 1);
    Key4(5, 0, 2, "b");
    EditLoadKey(0, 1, 0);
    actEdit.EditKey.message.assign(400, 'y');
    FillMainBlock(0);
    // The move has to save the 400 characters before it can swap. As the save fails, neither the
    // records nor the recording may have moved.
    EXPECT_EQ(MoveEditKey(0, 2), 0);
    EXPECT_EQ(Message(5, 0, 1), "a");
    EXPECT_EQ(Message(5, 0, 2), "b");
    EXPECT_EQ(Read(Recording(5, 0, 1)), "wave a") << "the recording stays with its key";
    EXPECT_FALSE(Exists(Recording(5, 0, 2)));
}

TEST_F(ActivityEditor, FramesAreLimitedTo16AndTheFirstIsKept) {
    Make(5, 16);
    // The editor stands on frame 15, the last one allowed, so adding a frame has to be refused
    // without changing the count.
    EditLoadKey(15, 0, 0);
    EXPECT_EQ(EditAddFrame(), 0) << "a 17th frame is refused";
    EXPECT_EQ(GetActivityNumFrames(5), 16);
    EditStepFrame(1);
    EXPECT_EQ(actEdit.EditFrame, 0) << "More Items on the last frame shows the first";
    EditStepFrame(-1);
    EXPECT_EQ(actEdit.EditFrame, 15) << "Previous Items on the first frame shows the last";

    Make(6);
    actEdit.EditActivityNum = 6;
    EditLoadKey(0, 0, 0);
    EXPECT_EQ(EditDeleteFrame(), 0) << "the only frame stays";
    EXPECT_EQ(GetActivityNumFrames(6), 1);
}

TEST_F(ActivityEditor, NoNumberLeftCreatesNothing) {
    // Takes the numbers through headers alone, without directory entries. NumberOfActivities
    // counts the directory and is therefore not affected by these records.
    for (int a = 0; a < ACT_ALLOC_LIMIT; ++a) ASSERT_EQ(Put(ACT_AREA, {'H', static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}, "\x01\x01"), DB_OK);
    const int before = NumberOfActivities();
    // Without a number the creation stops before the directory or a header is written, which the
    // count and the name lookup confirm.
    EXPECT_EQ(NewActivity("Meal", ""), INVALID);
    EXPECT_EQ(NumberOfActivities(), before);
    EXPECT_EQ(Find(ACT_AREA, {'H', 0, 0}), Find(ACT_AREA, {'H', 1, 0}));
    EXPECT_EQ(FindActivityByName("Meal"), INVALID);

    // Removing one header frees a single number, so the next activity can only become 9.
    Del(ACT_AREA, {'H', 9, 0});
    const int a = NewActivity("Meal", "");
    EXPECT_EQ(a, 9);
    EXPECT_EQ(ActivityAtIndex(0), 9) << "a new activity comes first";
    EXPECT_EQ(GetActivityNumFrames(9), 1);
}

}  // namespace
