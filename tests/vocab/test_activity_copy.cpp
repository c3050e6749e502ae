// Copying activities to another user area (vocab/activity_copy.cpp): export into the import area
// and import into an area of another row length under a free number, first in the list, re-laid,
// with the recordings; a same-named activity asked about and kept on No; an area without room,
// without free numbers or with 4000 activities keeps everything it had.
#include <fstream>
#include <string>
#include <vector>

#include "device/rsp_files.h"
#include "speech/Digspch.h"
#include "ui/prompts.h"
#include "vocab/activity.h"
#include "vocab/activity_copy.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// The message of a MORE key. KeyAt sets the second usage byte for it and Row prints it as '>'.
const std::string kMore("\xA4\x2C", 2);

// Sets up the database first, then the recording folders of areas 1 and 2. Both must exist because
// Wav only builds a path: the tests write a real file under area 1 and look for its copy under
// area 2.
struct ActivityCopy : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        frame::IntSettingSet(frame::status.Locations, 1);
        for (const char* f : {"\\Storage Card\\RSP", "\\Storage Card\\RSP\\1", "\\Storage Card\\RSP\\2"})
            ASSERT_TRUE(plat::create_directory(f));
    }
    // The activity number is split into its low six bits and the rest: 5 gives {5, 0}, and 70
    // would give {6, 1}. Frame and slot follow as one byte each.
    static Key KeyOf(int a, int f, int s) {
        return {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(s)};
    }
    // The area is a parameter so that a test can look at the source's file and the copy's file
    // after area 2 has become current.
    static std::string Wav(int a, int f, int s, int area) {
        const Key k = KeyOf(a, f, s);
        return device::RspFilePath(k.data(), 4, 'A', area);
    }
    // ASSERT_EQ needs a function returning void, and a failure leaves only this helper; the
    // calling test goes on.
    static void Make(int a, const char* name) { ASSERT_EQ(WriteNewActivityHeader("ICN", name, "", 1, 0, a, NO_COLOR, -1), DB_OK); }
    static void KeyAt(int a, int f, int s, const std::string& message, int recorded = 0) {
        const uint8_t usage[2] = {0, static_cast<uint8_t>(message == kMore)};
        ASSERT_EQ(WriteActivityKey(a, f, s,
                                   {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                    .recorded = recorded, .ppred = usage}),
                  DB_OK);
    }
    // "Meal" in area 1: keys a to h and the MORE key, then i to k and the MORE key; 'c' recorded.
    void MakeMealInAreaOne(int a) {
        Make(a, "Meal");
        // The keys below use frames 0 and 1, so a frame is added before any key of frame 1 is
        // written.
        AddActivityFrame(a, 15, 0, -1);
        // Only 'c' (s == 2) gets the recorded flag. KeyAt stores no sound file, so the last line
        // writes one under the same key to match the flag.
        for (int s = 0; s < 8; ++s) KeyAt(a, 0, s, std::string(1, static_cast<char>('a' + s)), s == 2);
        for (int s = 0; s < 3; ++s) KeyAt(a, 1, s, std::string(1, static_cast<char>('i' + s)));
        KeyAt(a, 0, 8, kMore);
        KeyAt(a, 1, 8, kMore);
        Write(Wav(a, 0, 2, 1), "wave c");
    }
    // Exports everything of area 1, then makes area 2 (12 keys a row) current with its own
    // activities.
    void ExportThenSwitch(const std::function<void()>& target) {
        // The import area must exist before the export writes into it, and its size is taken while
        // the activities of area 1 are still in place.
        AltDbCreate(DbAreaSize(ACT_AREA));
        ASSERT_GT(dbMem.altDbBufSize, 0);
        ASSERT_TRUE(ExportActivities(nullptr));
        // With the source records cleared, whatever an import brings back comes from the import
        // area, and target starts from an empty activity area.
        DbClearArea(ACT_AREA);
        frame::GlobalSettingSet(frame::Globals.Area, 2, 0);
        frame::IntSettingSet(frame::status.Locations, 5);
        target();
    }
    // Reads every slot up to MAX_KEYS_PER_FRAME, not just the row length in use, so a key left
    // behind past the end of a row shows up too.
    static std::string Row(int a, int f) {
        std::string row;
        for (int s = 0; s < MAX_KEYS_PER_FRAME; ++s) {
            DbRecordInfo r;
            row += !DbInspectRecord(ACT_AREA, KeyOf(a, f, s).data(), 4, &r) ? '.' : r.message == kMore ? '>' : r.message[0];
        }
        return row;
    }
    static std::vector<int> Directory() {
        std::vector<int> out;
        for (int p = 0; p < NumberOfActivities(); ++p) out.push_back(ActivityAtIndex(p));
        return out;
    }
    // Returns the whole trace from its start. Tests that run several cases note its length first
    // and search only the text added after that.
    std::string TraceText() const {
        std::ifstream f(trace_path_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(ActivityCopy, AnActivityComesFirstUnderAFreeNumberReLaidWithItsRecording) {
    MakeMealInAreaOne(5);
    ExportThenSwitch([] {
        Make(5, "Other");   // the source's number is taken there
        Make(6, "Park");
    });
    EXPECT_EQ(ImportActivities(1, 9), 1);
    const std::vector<int> dir = Directory();
    ASSERT_EQ(dir.size(), 3u);
    const int a = dir[0];
    EXPECT_NE(a, 5);
    EXPECT_EQ(dir[1], 5);
    EXPECT_EQ(dir[2], 6);
    char name[ACT_NAME_SIZE];
    GetActivityNameAt(0, name);
    EXPECT_STREQ(name, "Meal");
    EXPECT_EQ(GetActivityNumFrames(a), 1);
    // Eight keys a to h and three keys i to k make eleven, which fit a row of twelve. With one
    // frame left, neither MORE key is needed and the last slot stays empty.
    EXPECT_EQ(Row(a, 0), "abcdefghijk.") << "one row of twelve, no MORE key";
    EXPECT_EQ(Read(Wav(a, 0, 2, 2)), "wave c");
    EXPECT_EQ(Read(Wav(5, 0, 2, 1)), "wave c") << "the source keeps its recording";
    EXPECT_TRUE(ActivityShownAt(0)) << "the index is rebuilt";
}

TEST_F(ActivityCopy, ASameNamedActivityIsAskedAboutAndNoKeepsIt) {
    MakeMealInAreaOne(5);
    ExportThenSwitch([] {
        // Differs from the imported "Meal" only in case, so the question can appear only if names
        // are compared without regard to case.
        Make(9, "MEAL");
        KeyAt(9, 0, 0, "soup");
    });
    const std::string before = AreaBytes(ACT_AREA);
    EXPECT_EQ(ImportActivities(1, 9), 0) << "the box is answered No";
    EXPECT_NE(TraceText().find("msgbox \"Meal already exists. Replace it?\""), std::string::npos);
    EXPECT_EQ(AreaBytes(ACT_AREA), before);
}

TEST_F(ActivityCopy, AnAreaThatCannotTakeItKeepsWhatItHad) {
    struct Case {
        const char* what;
        std::function<void()> fill;
        int message;
    } cases[] = {
        {"no room",
         [] {
             // Puts records of 4000 bytes until one fails, then 2000, 1000 and so on down to 1, so
             // that not even a one-byte record fits. n grows only on success, which keeps the keys
             // unique. The filler goes into SPELL_AREA, so the activity area compared below is not
             // touched.
             for (int size = 4000, n = 0; size > 0; size /= 2)
                 while (Put(SPELL_AREA, {0x7E, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)},
                            std::string(static_cast<size_t>(size), 'x')) == DB_OK)
                     ++n;
         },
         ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM},
        {"no free number",
         [] {
             // Takes every number with a header but adds nothing to the directory, so the import
             // runs out of numbers while the list is still empty. The header's length is given
             // because it ends in a zero byte.
             for (int a = 0; a < ACT_ALLOC_LIMIT; ++a)
                 ASSERT_EQ(Put(ACT_AREA, {'H', static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}, std::string("\1\1\0", 3), nullptr, "x"), DB_OK);
         },
         ui::PROMPT_NO_FREE_ACTIVITY_NUMBER},
        {"4000 activities",
         [] {
             // The reverse case: a full directory without headers. Each entry is two bytes, low
             // byte first, so activity 300 is stored as 0x2C 0x01.
             std::string dir;
             for (int a = 0; a < MAX_ACTIVITIES; ++a) dir += {static_cast<char>(a & 0xFF), static_cast<char>(a >> 8)};
             ASSERT_EQ(Put(ACT_AREA, {'D'}, dir), DB_OK);
         },
         ui::PROMPT_ONLY_4000_ACTIVITIES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over with empty memory, no import area and area 1 current, since the
        // case before left area 2 filled up.
        DbInitMemory(1);
        AltDbRelease();
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        frame::IntSettingSet(frame::status.Locations, 1);
        MakeMealInAreaOne(5);
        ExportThenSwitch(c.fill);
        const std::string before = AreaBytes(ACT_AREA);
        g_messages.clear();
        const size_t trace_before = TraceText().size();
        EXPECT_EQ(ImportActivities(1, 9), 0);
        EXPECT_EQ(AreaBytes(ACT_AREA), before);
        // The message may arrive through g_messages or as text in the trace, so the trace added by
        // this import is used when g_messages is empty.
        const std::string said = g_messages.empty() ? TraceText().substr(trace_before) : g_messages[0];
        EXPECT_NE(said.find(Prompt(c.message)), std::string::npos) << said;
        EXPECT_FALSE(Exists(Wav(5, 0, 2, 2)));
    }
}

// An activity whose records fit but whose entry in the directory does not is removed again and
// named: the room left after filling the memory steps byte by byte across that point.
TEST_F(ActivityCopy, AnActivityThatCannotBeFinishedIsRemovedAndNamed) {
    bool dropped = false, copied = false;
    // Each round leaves one byte more free. Early rounds may fail before Meal's records fit and
    // match neither branch below; the loop ends at the first full copy, or after 1000 rounds.
    for (int extra = 0; extra < 1000 && !copied; ++extra) {
        DbInitMemory(1);
        AltDbRelease();
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        frame::IntSettingSet(frame::status.Locations, 1);
        MakeMealInAreaOne(5);
        ExportThenSwitch([extra] {
            Make(6, "Park");
            int n = 0;
            for (int size = 4000; size > 0; size /= 2)
                while (Put(SPELL_AREA, {0x7E, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)},
                           std::string(static_cast<size_t>(size), 'x')) == DB_OK)
                    ++n;
            // Room for the activity's records and a few bytes more or less.
            ASSERT_EQ(Del(SPELL_AREA, {0x7E, 0, 0}), 1);
            // The first filler record is put back shorter by extra bytes: extra 0 restores the
            // full memory, extra 120 leaves 120 bytes free.
            ASSERT_EQ(Put(SPELL_AREA, {0x7E, 0, 0}, std::string(static_cast<size_t>(4000 - extra), 'x')), DB_OK);
        });
        const std::string before = AreaBytes(ACT_AREA);
        const size_t trace_before = TraceText().size();
        const int n = ImportActivities(1, 9);
        const std::string trace = TraceText().substr(trace_before);
        if (n == 1) {
            copied = true;
        } else if (trace.find("activity import of Meal stopped\n") != std::string::npos) {
            dropped = true;
            EXPECT_EQ(AreaBytes(ACT_AREA), before) << "nothing of Meal stays";
            EXPECT_NE(trace.find("msgbox \"Not enough memory to copy the activity Meal. It was not copied.\""), std::string::npos);
            EXPECT_FALSE(Exists(Wav(5, 0, 2, 2)));
        }
    }
    // Without this check the test would pass even if no round had ever reached the removal.
    EXPECT_TRUE(dropped) << "no room was found where the records fit and the directory did not";
    EXPECT_TRUE(copied);
}

TEST_F(ActivityCopy, AnImportAreaTooSmallStopsTheExport) {
    MakeMealInAreaOne(5);
    AltDbCreate(64);
    ASSERT_GT(dbMem.altDbBufSize, 0);
    EXPECT_FALSE(ExportActivities(nullptr));
    EXPECT_EQ(g_messages, std::vector<std::string>{Prompt(ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM)});
}

TEST_F(ActivityCopy, OnlyTheMarkedActivitiesAreExported) {
    MakeMealInAreaOne(5);
    Make(6, "Park");
    KeyAt(6, 0, 0, "swing");
    AltDbCreate(DbAreaSize(ACT_AREA));
    // The marks go by place in the list, not by activity number: place 0 is activity 5 and place 1
    // is activity 6, so marked[1] selects "Park".
    std::vector<uint8_t> marked(MAX_ACTIVITIES, 0);
    marked[1] = 1;
    ASSERT_TRUE(ExportActivities(marked.data()));
    // The exported directory holds one two-byte entry, 6 with the low byte first. The length is
    // given because the second byte is zero.
    EXPECT_EQ(Get(ALT_AREA, {'D'}), std::string("\x06\0", 2));
    EXPECT_EQ(Get(ALT_AREA, {6, 0, 0, 0}), "swing");
    EXPECT_EQ(Find(ALT_AREA, {'H', 5, 0}), 0);
}

}  // namespace
