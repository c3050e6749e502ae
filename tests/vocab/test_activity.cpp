// Activities (vocab/activity.cpp): headers and the directory byte by byte, the index table,
// numbering, frames of the layouts, adding and deleting frames with their keys, recordings and
// hidden bits, swapping keys with recordings, the usage reordering, deleting an activity,
// finding one by name without disturbing a prefix search, and the activity row's keys for the
// frame.
#include <fstream>

#include "speech/Digspch.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

struct Activities : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        TempActivity = -1;
        TempActFrame = 0;
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a frame
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP"));
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP\\1"));
    }
    void TearDown() override {
        TempActivity = -1;
        DbFixture::TearDown();
    }
    // A new shown activity of one frame at the end of the directory.
    static void Make(int a, const char* name, int shown = 1) {
        ASSERT_EQ(WriteNewActivityHeader("ICN", name, "Say it", shown, 0, a, NO_COLOR, -1), DB_OK);
    }
    static void Key4(int a, int f, int s, const std::string& message, int recorded = 0, const uint8_t* usage = nullptr) {
        ASSERT_EQ(WriteActivityKey(a, f, s,
                                   {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                    .iconName = "ICO", .label = "Lbl", .recorded = recorded, .ppred = usage}),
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
        return speech::RspFilePath(key, 4, 'A');
    }
    static int Usage(int a, int f, int s) {
        uint8_t u[2];
        ActivityKeyUsage(a, f, s, u);
        return u[0];
    }
};

// ---------------------------------------------------------------- headers and directory

TEST_F(Activities, HeadersAndTheDirectoryAreStoredByteByByte) {
    Make(5, "Meal");
    ASSERT_EQ(WriteNewActivityHeader("GAME", "Game", "", 0, 1, 70, 0x80112233u, 0), DB_OK);
    Make(6, "Park");
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x46\0\x05\0\x06\0", 6)) << "70 first, then 5 and 6";
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'H', 6, 1}.data(), 3, &info));
    EXPECT_EQ(info.message, std::string("\x80\x01\0", 3)) << "not shown, picture prediction off, one frame, no prompt";
    EXPECT_STREQ(info.label, "Game");
    EXPECT_STREQ(info.icon, "GAME");
    EXPECT_EQ(info.colour, 0x80112233u);
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_B);
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'D'}.data(), 1, &info));
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_B);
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
    EXPECT_EQ(ActivityIndexTable[0], 0xFFFF) << "activity 70 is not shown";
    EXPECT_EQ(ActivityIndexTable[1], 5);
    EXPECT_EQ(ActivityIndexTable[2], 6);
    EXPECT_FALSE(ActivityShownAt(0));
    EXPECT_TRUE(ActivityShownAt(2));
    EXPECT_FALSE(ActivityShownAt(3));
    CopyActivityIndexToSaved();
    EXPECT_TRUE(SavedActivityShownAt(1));
    EXPECT_EQ(SavedActivityIndexTable[MAX_ACTIVITIES], 1);
    ClearSavedActivityIndex();
    EXPECT_FALSE(SavedActivityShownAt(1));
    EXPECT_EQ(SavedActivityIndexTable[MAX_ACTIVITIES], 0);

    RemoveActivityFromDir(5);
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x46\0\x06\0", 4));
    EXPECT_EQ(InsertActivityInDir(9, 5), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("position <= (len / 2)"));
}

TEST_F(Activities, AMissingHeaderClearsEveryOutput) {
    int shown = 7, pp = 7, frames = 7;
    char icon[9] = "x", name[33] = "x", prompt[33] = "x";
    uint32_t colour = 0xFF123456u;
    EXPECT_EQ(ReadActivityHeader(9, &shown, &pp, &frames, icon, name, prompt, &colour, nullptr, nullptr), 0);
    EXPECT_EQ(shown + pp + frames, 0);
    EXPECT_STREQ(icon, "");
    EXPECT_STREQ(name, "");
    EXPECT_STREQ(prompt, "");
    EXPECT_EQ(colour, 0x80FFFFFFu) << "white, keeping bit 31 only";
    EXPECT_EQ(GetActivityNumFrames(9), 0);
    EXPECT_EQ(NumberOfActivities(), 0);
    EXPECT_EQ(ActivityAtIndex(0), -1);
}

TEST_F(Activities, RewritingAHeaderKeepsItsMarksAndRenamesTheLinks) {
    Make(5, "Meal");
    Put(SEQ_AREA, {1, 2}, "\xA4\x8B(meal)");
    ASSERT_EQ(DbSetRecordMasks(ACT_AREA, Key{'H', 5, 0}.data(), 3, 1, 0, 3), DB_OK);
    ASSERT_EQ(WriteActivityHeader(5, 1, 0, 3, "NEW", "Dinner", "Eat up", 0x00FF00), DB_OK);
    EXPECT_EQ(Get(SEQ_AREA, {1, 2}), "\xA4\x8B(Dinner)");
    DbRecordInfo info;
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, Key{'H', 5, 0}.data(), 3, &info));
    EXPECT_EQ(info.message.size(), 35u);
    EXPECT_EQ(info.flags & (RF_MARK_A | RF_MARK_B), RF_MARK_A) << "the marks it read";
    int frames = 0;
    char prompt[33];
    ReadActivityHeader(5, nullptr, nullptr, &frames, nullptr, nullptr, prompt, nullptr, nullptr, nullptr);
    EXPECT_EQ(frames, 3);
    EXPECT_STREQ(prompt, "Eat up");
    EXPECT_EQ(FindActivityByName("DINNER"), 5);
    EXPECT_EQ(FindActivityByName("Meal"), -1);

    EXPECT_EQ(WriteActivityHeader(5, 1, 0, 0, "NEW", "Dinner", "", NO_COLOR), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("num_frames"));
    EXPECT_EQ(WriteActivityHeader(5, 1, 0, 1, "NEW", "Dinner", std::string(33, 'p').c_str(), NO_COLOR), DB_BAD_KEY);
    EXPECT_EQ(GetActivityNumFrames(5), 3) << "refused writes change nothing";
}

TEST_F(Activities, FindingByNameLeavesAPrefixSearchWhereItWas) {
    Make(5, "Meal");
    Make(6, "Park");
    for (int l : {1, 2, 3}) Put(PAGE_AREA, {4, 0, static_cast<uint8_t>(l)}, "k");
    const uint8_t prefix[2] = {4, 0};
    ASSERT_GT(DbFindFirst(prefix, 2, nullptr, PAGE_AREA), 0);
    uint8_t key[32];
    int len = 0;
    ASSERT_EQ(DbFindNext(prefix, 2, key, &len), 1);
    EXPECT_EQ(key[2], 1);
    EXPECT_EQ(FindActivityByName("park"), 6);
    ASSERT_EQ(DbFindNext(prefix, 2, key, &len), 1);
    EXPECT_EQ(key[2], 2) << "the search goes on";
}

TEST_F(Activities, NumbersWrapOnceAndStopAt3949) {
    EXPECT_EQ(AllocActivityNumber(), 0);
    EXPECT_EQ(Get(SPELL_AREA, {'A'}), std::string("\0\0", 2));
    Make(0, "Zero");
    // The last number handed out was 3949.
    Del(SPELL_AREA, {'A'});
    Put(SPELL_AREA, {'A'}, std::string("\x6D\x0F", 2));
    EXPECT_EQ(AllocActivityNumber(), 1) << "after 3949 the lowest free number";
    for (int a = 1; a < ACT_ALLOC_LIMIT; ++a) {
        if (ActivityHeaderFree(a)) {
            ASSERT_EQ(Put(ACT_AREA, {'H', static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}, "\x01\x01"), DB_OK);
        }
    }
    EXPECT_EQ(AllocActivityNumber(), -1);
    EXPECT_TRUE(ActivityHeaderFree(3950));
}

// ---------------------------------------------------------------- frames and keys

TEST_F(Activities, ANewFrameGetsTheNextFrameKeyOrTheTemplateOrNothing) {
    Make(5, "Meal");
    EXPECT_EQ(AddActivityFrame(5, 0, 1, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 1) << "limited to frame 0";
    EXPECT_EQ(Message(5, 0, 8), "\xA4\x2C") << "the next-frame key in the last slot of 9";
    char icon[9], label[33];
    uint8_t usage[2] = {9, 9};
    ReadActivityKey(5, 0, 8, {.iconName = icon, .label = label, .ppred = usage});
    EXPECT_STREQ(icon, "fastfwrd");
    EXPECT_EQ(std::string(label), Prompt(1050));
    EXPECT_EQ(usage[0], 0);
    EXPECT_EQ(usage[1], ACT_USAGE_LOCKED);

    EXPECT_EQ(AddActivityFrame(5, 1, 0, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 2) << "limit equal to the count adds one";
    EXPECT_EQ(Message(5, 1, 8), "<empty>") << "fill 0: the caller fills it";
    EXPECT_EQ(AddActivityFrame(5, 1, 0, -1), DB_OK);
    EXPECT_EQ(GetActivityNumFrames(5), 2);

    // With a template activity its frame 0 fills the new frame.
    Make(7, "Template");
    Key4(7, 0, 2, "from the template", 1);
    frame::IntSettingSet(frame::status.ActTemplate, 7);
    EXPECT_EQ(AddActivityFrame(5, 15, 1, -1), DB_OK);
    EXPECT_EQ(Message(5, 2, 2), "from the template");
    EXPECT_EQ(Read(Recording(5, 2, 2)), "wave from the template") << "the recording goes with the copy";
    EXPECT_EQ(AddActivityFrame(99, 15, 1, -1), DB_ABSENT);
}

TEST_F(Activities, LayoutSevenUsesTenSlotsAndKeepsTheOthers) {
    frame::IntSettingSet(frame::status.Locations, 5);
    EXPECT_EQ(KeysPerRow(), 12);
    Make(5, "Meal");
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    Key4(5, 1, 10, "ten");
    Key4(5, 1, 11, "eleven");
    frame::IntSettingSet(frame::status.Locations, 7);
    EXPECT_EQ(KeysPerRow(), 10);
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
    ASSERT_EQ(WriteActivityKey(5, 2, 3,
                               {.message = "kept", .messageLen = 4, .label = "L", .colour = 0x123456, .ppred = usage,
                                .markA = 1, .markB = 1}),
              DB_OK);
    ASSERT_EQ(SetActivityKeyHidden(5, 2, 4, 1), DB_OK);
    ASSERT_EQ(SetActivityKeyHidden(5, 1, 0, 1), DB_OK);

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

    ASSERT_EQ(DeleteActivityFrame(5, 0), DB_OK);
    EXPECT_EQ(DeleteActivityFrame(5, 0), DB_BAD_KEY) << "the only frame stays";
    EXPECT_EQ(GetActivityNumFrames(5), 1);
    EXPECT_EQ(Message(5, 0, 2), "two");
    EXPECT_EQ(DeleteActivityFrame(5, 16), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("framenum >= 0 && framenum < MAX_FRAMES"));
}

TEST_F(Activities, SwappingKeysExchangesTheirRecordings) {
    Make(5, "Meal");
    Key4(5, 0, 1, "with", 1);
    Key4(5, 0, 2, "without");
    ASSERT_EQ(SwapActivityKeys(5, 0, 1, 0, 2), DB_OK);
    EXPECT_EQ(Message(5, 0, 1), "without");
    EXPECT_EQ(Message(5, 0, 2), "with");
    EXPECT_FALSE(Exists(Recording(5, 0, 1)));
    EXPECT_EQ(Read(Recording(5, 0, 2)), "wave with");
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));
    EXPECT_TRUE(ActivityKeyHasRecording(5, 0, 2));

    Key4(5, 0, 3, "other", 1);
    ASSERT_EQ(SwapActivityKeys(5, 0, 2, 0, 3), DB_OK);
    EXPECT_EQ(Read(Recording(5, 0, 2)), "wave other");
    EXPECT_EQ(Read(Recording(5, 0, 3)), "wave with");
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));

    ASSERT_EQ(SwapActivityKeys(5, 0, 3, 0, 7), DB_OK);
    EXPECT_EQ(Message(5, 0, 3), "<empty>") << "with an empty key";
    EXPECT_EQ(Message(5, 0, 7), "with");
}

TEST_F(Activities, AWriteThatDoesNotFitKeepsTheOldKey) {
    Make(5, "Meal");
    Key4(5, 0, 1, "short");
    FillMainBlock(0);
    const std::string longer(200, 'x');
    EXPECT_EQ(WriteActivityKey(5, 0, 1, {.message = longer.data(), .messageLen = 200}), DB_FULL);
    EXPECT_EQ(Message(5, 0, 1), "short");
    EXPECT_EQ(WriteActivityKey(5, 0, 1, {.message = ""}), DB_OK);
    EXPECT_EQ(Message(5, 0, 1), "<empty>") << "an empty key is a missing record";
    EXPECT_EQ(WriteActivityKey(4000, 0, 1, {.message = "x", .messageLen = 1}), DB_BAD_KEY);
    EXPECT_TRUE(Asserted("activity >= 0 && activity < MAX_ACTIVITIES"));
    EXPECT_EQ(ReadActivityKey(5, 0, 12, {}), DB_ABSENT);
    EXPECT_TRUE(Asserted("key >= 0 && key < MAX_KEYS_PER_FRAME"));
}

TEST_F(Activities, AUsedKeyMovesAheadOfLessUsedUnlockedKeys) {
    frame::IntSettingSet(frame::status.PictPred, 1);
    Make(5, "Meal");
    ASSERT_EQ(AddActivityFrame(5, 15, 0, -1), DB_OK);
    const uint8_t u9[2] = {9, 0}, u1[2] = {1, 0}, locked[2] = {0, ACT_USAGE_LOCKED}, u2[2] = {2, 0};
    Key4(5, 0, 7, "nine", 0, u9);
    Key4(5, 0, 8, "one", 0, u1);
    Key4(5, 1, 0, "locked", 0, locked);
    Key4(5, 1, 1, "used", 1, u2);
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
    Key4(5, 0, 0, "busy", 0, u254);
    PromoteActivityKey(5, 0, 0);
    EXPECT_EQ(Usage(5, 0, 0), 170);
    EXPECT_EQ(Usage(5, 0, 7), 6);
    EXPECT_EQ(Usage(5, 1, 1), 0) << "1 becomes 0";
    EXPECT_EQ(Usage(5, 0, 8), 2);

    // A locked key and an activity with prediction off never move.
    PromoteActivityKey(5, 1, 0);
    EXPECT_EQ(Message(5, 1, 0), "locked");
    ASSERT_EQ(WriteActivityHeader(5, 1, 1, 2, "ICN", "Meal", "", NO_COLOR), DB_OK);
    PromoteActivityKey(5, 1, 1);
    EXPECT_EQ(Message(5, 1, 1), "one");
    EXPECT_EQ(Usage(5, 1, 1), 0);
}

TEST_F(Activities, DeletingAnActivityRemovesEverythingOfItOnly) {
    frame::IntSettingSet(frame::status.Locations, 5);
    Make(5, "Meal");
    Make(69, "Other");   // the same low byte
    Key4(5, 0, 0, "a", 1);
    Key4(5, 15, 11, "b");
    Key4(69, 0, 0, "c", 1);
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 1), DB_OK);
    DeleteActivity(5);
    for (const Key& k : Keys(ACT_AREA)) {
        const bool of5 = (k[0] == 5 && k[1] == 0) || (k[0] == 'H' && k.size() == 3 && k[1] == 5 && k[2] == 0);
        EXPECT_FALSE(of5) << int(k[0]) << " " << int(k[1]);
    }
    EXPECT_EQ(Get(ACT_AREA, {'D'}), std::string("\x45\0", 2));
    EXPECT_FALSE(Exists(Recording(5, 0, 0)));
    EXPECT_TRUE(Exists(Recording(69, 0, 0)));
    EXPECT_EQ(Message(69, 0, 0), "c");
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
    Put(ACT_AREA, {'L', 4}, "\xA4\x05");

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
    EXPECT_LT(ReadActivityRowKey(0x12, &message), 0) << "row 0 only";

    TempActivity = 6;   // the temporary activity is shown instead
    EXPECT_EQ(ReadActivityRowKey(0x02, &message), 8);
    EXPECT_EQ(std::string(message, 8), "park key");
    frame::BufFree(&message);
    int a = 0, f = 0;
    GetActivityRowPos(&a, &f);
    EXPECT_EQ(a, 6);
}

}  // namespace
