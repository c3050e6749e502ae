// Re-laying activities (vocab/activity_layout.cpp): the next-frame key moved left or right,
// empty places filled around locked keys, later keys pulled into earlier frames, rows poured
// into shorter rows up to the 16th frame, and what every key takes along: its usage count and
// lock, its hidden bit and its recording; a re-lay that does not fit changes nothing.
#include <string>
#include <vector>

#include "device/rsp_files.h"
#include "speech/Digspch.h"
#include "vocab/activity.h"
#include "ui/prompts.h"
#include "vocab/activity_layout.h"
#include "vocab/keys.h"
#include "vocab/overlay.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// A frame as text, one character a slot: '.' empty, '>' the next-frame key (locked, as new
// frames get it), a lower-case letter a key saying that letter, an upper-case letter a locked
// key saying that letter.
using Frames = std::vector<std::string>;

// The message of a next-frame key. Build writes it for '>' and Dump turns it back into '>', so the
// expected frames can be compared as plain text.
const std::string kLink("\xA4\x2C", 2);

// Fixture that writes an activity from rows of text with Build, lets a test re-lay it, and reads
// it back as text with Dump.
struct Relay : DbFixture {
    static constexpr int A = 70;   // an activity number past the first group of 64

    void SetUp() override {
        DbFixture::SetUp();
        frame::IntSettingSet(frame::status.Locations, 1);
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP"));
        ASSERT_TRUE(plat::create_directory("\\Storage Card\\RSP\\1"));
    }
    // For activity 70 the first two bytes are 6 and 1 (70 = 64 + 6), so a mistake in the high part
    // of the number would show up in these tests.
    static Key KeyOf(int a, int f, int s) {
        return {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(s)};
    }
    static std::string Wav(int a, int f, int s) {
        const Key k = KeyOf(a, f, s);
        return device::RspFilePath(k.data(), 4, 'A');
    }
    // Writes the header before the keys. The letter itself is the message, so 'B' is both a locked
    // key and a key that says "B".
    static void Build(int a, const Frames& frames, const char* name = "Meal") {
        ASSERT_EQ(WriteNewActivityHeader("ICN", name, "", 1, 0, a, NO_COLOR, -1), DB_OK);
        // The second header call sets the frame count to the number of rows; Dump relies on that
        // count to know how many frames to read.
        ASSERT_EQ(WriteActivityHeader(a, 1, 0, static_cast<int>(frames.size()), "ICN", name, "", NO_COLOR), DB_OK);
        for (size_t f = 0; f < frames.size(); ++f)
            for (size_t s = 0; s < frames[f].size(); ++s) {
                const char c = frames[f][s];
                // An empty place gets no record at all, which is how Dump recognises it later.
                if (c == '.') continue;
                const std::string message = c == '>' ? kLink : std::string(1, c);
                // The second usage byte is the lock: 1 for the next-frame key and for upper-case
                // letters, 0 for the others.
                const uint8_t usage[2] = {0, static_cast<uint8_t>(c == '>' || isupper(static_cast<unsigned char>(c)))};
                ASSERT_EQ(WriteActivityKey(a, static_cast<int>(f), static_cast<int>(s),
                                           {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                            .iconName = "ICO", .ppred = usage}),
                          DB_OK);
            }
    }
    // The frames as text, keys slots each.
    static Frames Dump(int a, int keys) {
        // Takes the number of rows from the header, so a frame that was merged away must also be
        // gone from the count. Locks are not read back: an upper-case letter shows only that the
        // message is unchanged.
        Frames out;
        const int frames = GetActivityNumFrames(a);
        for (int f = 0; f < frames; ++f) {
            std::string row;
            for (int s = 0; s < keys; ++s) {
                DbRecordInfo r;
                if (!DbInspectRecord(ACT_AREA, KeyOf(a, f, s).data(), 4, &r))
                    row += '.';
                else
                    row += r.message == kLink ? '>' : r.message[0];
            }
            out.push_back(row);
        }
        return out;
    }
    std::string TraceText() const {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST(ActivityLinks, OnlyAPureNextFrameLinkCounts) {
    // The message has to be read command by command. A link's bytes inside the parentheses of
    // another command are part of a name and do not count, and a second link or another command
    // beside the link gives 0, while ordinary text in front of it is allowed.
    struct Case {
        std::string message;
        int link;
    } cases[] = {
        {kLink, 1},
        {"more" + kLink, 1},                            // a spoken word and one link
        {kLink + kLink, 0},                             // two links
        {kLink + std::string("\xA4\x2B", 2), 0},        // and CHOOSE-ACTIVITY
        {std::string("\xA4\x8B(Food)", 8) + kLink, 0},  // and SET-ACTIVITY
        {std::string("\xA4\x8B(a\xA4\x2C)", 8), 0},     // a link's bytes inside a name
        {"", 0},
        {std::string("\xA4", 1), 0},                    // cut short
    };
    for (const Case& c : cases)
        EXPECT_EQ(MessageHasLink(c.message.data(), static_cast<int>(c.message.size())), c.link) << c.message;
}

// ---------------------------------------------------------------- rows of the same length or longer

TEST_F(Relay, TheNextFrameKeyMovesAndLaterKeysComeForward) {
    struct Case {
        const char* what;
        // Rows have old_keys characters before the call and new_keys characters after it; the two
        // differ only in the last case but one.
        Frames before;
        // more says where the link key goes, fill closes gaps inside a frame, and locked_stay
        // holds locked keys in their slots. For "a.B.c...>" and "de......>" with fill on, a held B
        // keeps slot 2 while a, c, d and e take slots 0, 1, 3 and 4, giving "acBde"; with
        // locked_stay 0 it becomes "aBcde".
        int more, fill, locked_stay, old_keys, new_keys;
        // Fewer rows than before means the later frames were emptied and removed. When that leaves
        // one frame its link key goes too, yet an activity that had a single frame from the start
        // keeps its link. In the case "ab.....c>" and "a.d.....>", d moves to the free slot 2 but
        // the second a stays behind, because the first frame already has that message.
        Frames after;
    } cases[] = {
        {"Right puts every frame's link key in the last place", {"abc>defgh", "ijklmnop>", "q>......."},
         MORE_KEY_RIGHT, 0, 1, 9, 9, {"abcdefgh>", "ijklmnop>", "q.......>"}},
        {"a link key that is the last key goes right even with NO", {"abcdefgh>", "ijklmnop>", "q>......."},
         MORE_KEY_STAYS, 0, 1, 9, 9, {"abcdefgh>", "ijklmnop>", "q.......>"}},
        {"NO keeps a link key between keys", {"abc>defgh", "ijklmnop>", "q>......."},
         MORE_KEY_STAYS, 0, 1, 9, 9, {"abc>defgh", "ijklmnop>", "q.......>"}},
        {"Left, then the second frame's keys fit the first, which loses its link key", {"abc>d....", "ef>......"},
         MORE_KEY_LEFT, 1, 1, 9, 9, {"abcdef..."}},
        {"Left without filling keeps the first place empty", {"abc>d....", "ef>......"},
         MORE_KEY_LEFT, 0, 1, 9, 9, {".abcdef.."}},
        {"a locked key stays while the others fill around it", {"a.B.c...>", "de......>"},
         MORE_KEY_STAYS, 1, 1, 9, 9, {"acBde...."}},
        {"with locked keys moving it fills like any other", {"a.B.c...>", "de......>"},
         MORE_KEY_STAYS, 1, 0, 9, 9, {"aBcde...."}},
        {"a key whose message the earlier frame has stays", {"ab.....c>", "a.d.....>"},
         MORE_KEY_STAYS, 0, 1, 9, 9, {"abd....c>", "a.......>"}},
        {"later keys take the first empty places of the frames before", {"abcdefg.>", "hijklmno>", "qr......>"},
         MORE_KEY_STAYS, 0, 1, 9, 9, {"abcdefgh>", "qijklmno>", ".r......>"}},
        {"with filling, a frame closes its gaps before the next one pours in", {"abcdefg.>", "hijklmno>", "qr......>"},
         MORE_KEY_STAYS, 1, 1, 9, 9, {"abcdefgh>", "ijklmnoq>", "r.......>"}},
        {"nine keys in two frames become one row of twelve", {"abcdefgh>", "ijk.....>"},
         MORE_KEY_RIGHT, 1, 1, 9, 12, {"abcdefghijk."}},
        {"a single frame keeps its link key", {"abcd>...."},
         MORE_KEY_RIGHT, 1, 1, 9, 9, {"abcd>...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case builds the same activity number, so the memory is emptied first to keep keys
        // of the last case out of this one.
        DbInitMemory(1);
        Build(A, c.before);
        EXPECT_EQ(RearrangeActivityKeys(A, c.more, c.fill, c.locked_stay, c.old_keys, c.new_keys), 1);
        EXPECT_EQ(Dump(A, c.new_keys), c.after);
    }
}

TEST_F(Relay, ReLayingForAnotherLayoutChoosesTheModeFromTheFirstFrame) {
    // No mode is passed here, only the two row lengths; the place of the link key in the first
    // frame decides. From 9 to 10, the seventeen keys a to q fill rows of nine plus the link, so
    // the second row holds j to q and one gap before '>'. Twelve keys without a link split into
    // nine and three, and no link key is added.
    struct Case {
        const char* what;
        Frames before;
        int old_keys, new_keys;
        Frames after;
    } cases[] = {
        {"9 to 12: one row, no link", {"abcdefgh>", "ijk.....>"}, 9, 12, {"abcdefghijk."}},
        {"9 to 10: the link key at the end of each full row", {"abcdefgh>", "ijklmnop>", "q.......>"}, 9, 10,
         {"abcdefghi>", "jklmnopq.>"}},
        {"a link key in the middle of one frame that fits stays", {"ab>c....."}, 9, 12, {"ab>c........"}},
        {"12 to 9: the keys poured into rows of eight and the link key", {"abcdefghijk>"}, 12, 9,
         {"abcdefgh>", "ijk.....>"}},
        {"12 to 9: a link key in the first place stays first", {">abcdefghij.", ">k.........."}, 12, 9,
         {">abcdefgh", ">ijk....."}},
        {"12 to 9 without a link key", {"abcdefghijkl"}, 12, 9, {"abcdefghi", "jkl......"}},
        {"10 to 9: keys of later frames keep their order", {"abcdefghi>", "jk.......>"}, 10, 9,
         {"abcdefgh>", "ijk.....>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbInitMemory(1);
        Build(A, c.before);
        EXPECT_EQ(RearrangeForLayout(A, c.old_keys, c.new_keys), 1);
        EXPECT_EQ(Dump(A, c.new_keys), c.after);
        // Looks at all slots up to the longest row. Dump with new_keys cannot see a record left in
        // slots 9 to 11 after going from 12 to 9, so the rest of each row must be dots.
        for (const std::string& row : Dump(A, MAX_KEYS_PER_FRAME))
            EXPECT_EQ(row.substr(static_cast<size_t>(c.new_keys)), std::string(MAX_KEYS_PER_FRAME - c.new_keys, '.'));
    }
}

// Runs the re-lay through the area's own change of row length. Both activities have to be widened:
// the first loses its second frame and link, the second keeps its link between keys and only gains
// empty places.
TEST_F(Relay, ExpandingTheAreaWidensItsActivities) {
    LoadAreaKeys();
    Build(A, {"abcdefgh>", "ijk.....>"});
    Build(A + 1, {"ab>c....."}, "Park");
    ASSERT_TRUE(ExpandAreaKeys(5));
    EXPECT_EQ(Dump(A, 12), (Frames{"abcdefghijk."}));
    EXPECT_EQ(Dump(A + 1, 12), (Frames{"ab>c........"}));
}

TEST_F(Relay, NarrowerRowsStopAtTheSixteenthFrameAndSaySo) {
    Frames full(MAX_FRAMES, "abcdefghijk>");   // 16 frames of 11 keys and the link key
    Build(A, full);
    // A recording on a key that fits and on one that does not.
    for (const auto& [f, s] : {std::pair{0, 1}, std::pair{15, 10}}) {
        DbRecordInfo r;
        ASSERT_TRUE(DbInspectRecord(ACT_AREA, KeyOf(A, f, s).data(), 4, &r));
        // The record is rewritten with the recorded flag, and the sound file is stored next to it,
        // since the flag alone creates no file. Slot 10 of frame 15 is key 15 * 11 + 10 = 175, the
        // last of the 176.
        ASSERT_EQ(DbReplaceRecord(ACT_AREA, KeyOf(A, f, s).data(), 4,
                                  {.message = r.message.data(), .messageLen = 1, .iconName = "ICO", .recorded = 1}),
                  DB_OK);
        Write(Wav(A, f, s), "wave " + std::to_string(f));
    }
    // Rows of nine hold eight keys and the link, so 16 frames take 16 * 8 = 128 keys and the other
    // 48 are dropped. The call still returns 1; the loss is reported only by the message box.
    EXPECT_EQ(RearrangeActivityKeys(A, MORE_KEY_STAYS, 0, 1, 12, 9), 1);
    const Frames after = Dump(A, 12);
    ASSERT_EQ(after.size(), 16u) << "no 17th frame";
    for (const std::string& row : after) EXPECT_EQ(row.substr(8), ">...") << "eight keys and the link key a row";
    EXPECT_EQ(after[0], "abcdefgh>...");
    // Key 120 is in old frame 10 at slot 10 (10 * 11 + 10), which is 'k'; keys 121 to 127 are a to
    // g of the next frame.
    EXPECT_EQ(after[15].substr(0, 8), "kabcdefg") << "keys 120 to 127 of the 176";
    EXPECT_NE(TraceText().find("msgbox \"Not enough space to copy all keys for activity \\\"Meal\\\"."), std::string::npos);
    EXPECT_EQ(Read(Wav(A, 0, 1)), "wave 0");
    EXPECT_FALSE(Exists(Wav(A, 15, 10))) << "the recording of a key that was dropped goes with it";
}

TEST_F(Relay, KeysTakeTheirUsageLockHiddenBitAndRecordingAlong) {
    Build(A, {"abcdefghijk>"});
    // Key 'j' (slot 9) is used 7 times, locked, hidden and recorded; 'c' (slot 2) is recorded too.
    const uint8_t usage[2] = {7, ACT_USAGE_LOCKED};
    // Overwrites the plain key Build wrote with one that has every property set, so that losing
    // any of them in the move is noticed below.
    ASSERT_EQ(WriteActivityKey(A, 0, 9, {.message = "j", .messageLen = 1, .iconName = "JAY", .label = "Jay", .recorded = 1,
                                         .colour = 0x00FF00, .ppred = usage, .markA = 1}),
              DB_OK);
    ASSERT_EQ(WriteActivityKey(A, 0, 2, {.message = "c", .messageLen = 1, .recorded = 1}), DB_OK);
    // The hidden bit is set by a call of its own and is not among the fields written with the key,
    // so the re-lay has to carry it separately.
    ASSERT_EQ(SetActivityKeyHidden(A, 0, 9, 1), DB_OK);
    // The MORE key speaks a recording too: each row's copy of it gets the file.
    const uint8_t more_usage[2] = {0, ACT_USAGE_LOCKED};
    ASSERT_EQ(WriteActivityKey(A, 0, 11, {.message = kLink.data(), .messageLen = 2, .recorded = 1, .ppred = more_usage}), DB_OK);
    Write(Wav(A, 0, 11), "more");
    Write(Wav(A, 0, 9), "jay");
    Write(Wav(A, 0, 2), "cee");
    // The index is built before the place is read, so that the value compared at the end is a real
    // position in the list.
    BuildActivityIndex();
    frame::IntSettingSet(frame::status.CrntActivity, A);
    const int place = ActivityIndex(A);

    ASSERT_EQ(RearrangeForLayout(A, 12, 9), 1);
    EXPECT_EQ(Dump(A, 9), (Frames{"abcdefgh>", "ijk.....>"}));
    DbRecordInfo r;
    // 'j' is the tenth key, index 9. With eight keys a row it lands in frame 1 at slot 9 - 8 = 1.
    ASSERT_TRUE(DbInspectRecord(ACT_AREA, KeyOf(A, 1, 1).data(), 4, &r));
    EXPECT_EQ(r.ppred[0], 7);
    EXPECT_EQ(r.ppred[1], ACT_USAGE_LOCKED);
    EXPECT_STREQ(r.icon, "JAY");
    EXPECT_STREQ(r.label, "Jay");
    // Only the low 24 bits are compared, as those hold the colour value that was written.
    EXPECT_EQ(r.colour & 0xFFFFFF, 0x00FF00u);
    EXPECT_TRUE(r.flags & RF_MARK_A);
    EXPECT_EQ(ReadActivityKeyFlags(A, 1, 1), 1) << "the hidden bit moved with the key";
    // The old slot must not keep the bit, or a key placed there later would start out hidden.
    EXPECT_EQ(ReadActivityKeyFlags(A, 0, 9), 0);
    EXPECT_EQ(Read(Wav(A, 1, 1)), "jay");
    EXPECT_EQ(Read(Wav(A, 0, 2)), "cee") << "a key that stays keeps its recording";
    EXPECT_FALSE(Exists(Wav(A, 0, 9)));
    // The single link key at slot 11 has become one link in slot 8 of each row, so its sound file
    // has to exist twice while the old one is gone.
    EXPECT_EQ(Read(Wav(A, 0, 8)), "more");
    EXPECT_EQ(Read(Wav(A, 1, 8)), "more");
    EXPECT_FALSE(Exists(Wav(A, 0, 11)));
    // No file with ".mv" in its name may remain in the recording folder once the files have
    // reached their new names.
    for (const auto& e : plat::find_files("\\Storage Card\\RSP\\1\\*.*")) EXPECT_EQ(e.name.find(".mv"), std::string::npos) << e.name;
    EXPECT_EQ(ActivityIndex(A), place) << "same number, same place in the list";
    EXPECT_EQ(static_cast<int>(frame::status.CrntActivity), A);
    EXPECT_FALSE(Exists("\\Storage Card\\RSP\\swap.wav"));
}

TEST_F(Relay, ReLayingThatDoesNotFitChangesNothing) {
    // Twelve records become thirteen when the row is split, because both new rows need a link key.
    // That one extra record is what the filled memory refuses.
    Build(A, {"abcdefghijk>"});
    ASSERT_EQ(WriteActivityKey(A, 0, 3, {.message = "d", .messageLen = 1, .recorded = 1}), DB_OK);
    Write(Wav(A, 0, 3), "dee");
    // Fill the memory to the last few bytes: the second frame's copy of the link key cannot fit.
    for (int size = 4000, n = 0; size > 0; size /= 2)
        while (Put(SPELL_AREA, {0x7E, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)}, std::string(static_cast<size_t>(size), 'x')) == DB_OK) ++n;
    // Taken after the filler is in place, so any difference afterwards comes from the re-lay
    // itself.
    const std::string before = AreaBytes(ACT_AREA);
    EXPECT_EQ(RearrangeActivityKeys(A, MORE_KEY_STAYS, 0, 1, 12, 9), 0);
    EXPECT_EQ(AreaBytes(ACT_AREA), before);
    EXPECT_EQ(Read(Wav(A, 0, 3)), "dee");
    EXPECT_EQ(g_messages, std::vector<std::string>{Prompt(ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM)});
}

TEST_F(Relay, BadArgumentsChangeNothing) {
    Build(A, {"abcd>...."});
    const std::string before = AreaBytes(ACT_AREA);
    EXPECT_EQ(RearrangeActivityKeys(A, MORE_KEY_RIGHT, 1, 1, 0, 9), 0);
    // 13 is one more than the longest row, 12; the call before it tries the lower end with a row
    // length of 0.
    EXPECT_EQ(RearrangeActivityKeys(A, MORE_KEY_RIGHT, 1, 1, 9, 13), 0);
    EXPECT_EQ(RearrangeActivityKeys(MAX_ACTIVITIES, MORE_KEY_RIGHT, 1, 1, 9, 9), 0);
    // 71 is a number within range, but only activity 70 was built, so there is nothing stored
    // under it to re-lay.
    EXPECT_EQ(RearrangeActivityKeys(71, MORE_KEY_RIGHT, 1, 1, 9, 9), 0);
    EXPECT_TRUE(Asserted("id != INVALID"));
    EXPECT_EQ(AreaBytes(ACT_AREA), before);
}

}  // namespace
