// The device-wide settings (frame/SettingsGlobals.cpp): defaults, board-dependent defaults,
// marking, resets and the file "\Storage Card\Voc\TL.INI".
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "platform/trace.h"

#include "support/device_root.h"

using namespace frame;

namespace {

// The file as the program writes it with every member at its default (other board).
const char* const kDefaultFile =
    "[Globals]\r\n"
    "Area=1\r\nMicGain=10\r\nBrightness=6\r\nDataLogging=0\r\nBass=6\r\nTreble=6\r\nEarBass=6\r\n"
    "EarTreble=6\r\nSystemLock=0\r\nMp3Volume=7\r\nMp3Bass=8\r\nMp3Treble=8\r\nMp3Earphone=0\r\n"
    "Mp3Source=3\r\nMp3SpchOption=0\r\nPhoneDetect=0\r\nPhoneToneOut=4\r\nPhoneToneIn=4\r\n"
    "PhoneHeadPh=0\r\nPhoneMicPh=7\r\nPhoneSpkMode=0\r\nKbdLayout=0\r\nPhoneRinger=0\r\n"
    "PhoneRingerVol=5\r\nPhoneNotify=0\r\nSimpleMode=0\r\nBTHighPower=0\r\nWWUseAnimation=1\r\n"
    "UseSysLockPW=0\r\nLockedKeys=704\r\nBTAutoConn=1\r\nBTSpeakerTone=17\r\nBTSpeakerBass=6\r\n"
    "BTSpeakerTreble=6\r\nBTSpkBeep=0\r\nBTPhBeep=1\r\nBTInputGainA=16\r\nBTOutputGainA=19\r\n"
    "BTInputGainB=14\r\nBTOutputGainB=6\r\nBTPhoneToneOut=15\r\nBTPhoneToneIn=15\r\n"
    "SysLockPassword=\r\nPCSDisabled=1\r\nXTRADisabled=1\r\nNoSequicon=0\r\nEnhancedKXM=0\r\n";

// Globals, GlobalsDirty and the board variables are shared by the whole process, so the fixture
// puts them back both before and after each test; otherwise a value set in one test would show up
// in the next.
struct GlobalsFile : ::testing::Test {
    void SetUp() override {
        // Only the folder is made here. A test that needs a TL.INI writes its own, and the first
        // test relies on there being none.
        root_.add_folder("Storage Card/Voc");
        defaults();
    }
    void TearDown() override { defaults(); }
    // The order matters: the Bluetooth defaults depend on the board variables, so these go back to
    // 0 before the reset, and the flag is cleared last so that no mark from the reset reaches a
    // test.
    static void defaults() {
        bVgxBoard = 0;
        BoardRevision = 0;
        ResetGlobalMembers(Globals, 1);
        GlobalsDirty = 0;
    }
    // EXPECT is used because ASSERT works only in functions returning void; after a failed read
    // the test runs on and its comparison shows what came back.
    static std::string read() {
        std::string b;
        EXPECT_TRUE(plat::read_file(kGlobalsPath, &b));
        return b;
    }
    static void write(const std::string& bytes) { ASSERT_TRUE(plat::write_file_atomic(kGlobalsPath, bytes)); }
    // Changes the first match only. "Bass=6" therefore hits the Bass line, which comes before
    // EarBass in the default file. A pattern that is not found fails the test instead of quietly
    // handing back unchanged text.
    static std::string replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    test_support::DeviceRoot root_{"globals"};
};

TEST_F(GlobalsFile, AMissingFileGivesDefaultsAndTheNextSaveWritesThem) {
    // Bass is moved off its default without marking, so the 6 and the flag checked below can come
    // only from the load.
    GlobalSettingSet(Globals.Bass, 2, 0);
    EXPECT_FALSE(LoadGlobals(Globals));
    EXPECT_EQ(Globals.Bass, 6);
    EXPECT_EQ(GlobalsDirty, 1);
    // The save is not forced; it writes because the failed load marked the settings.
    ASSERT_TRUE(SaveGlobals(Globals, 0));
    EXPECT_EQ(read(), kDefaultFile);
    EXPECT_EQ(GlobalsDirty, 0);
}

TEST_F(GlobalsFile, BluetoothDefaultsDependOnTheBoard) {
    // The B gains follow the revision alone: 14 and 6 for revision 0, 8 and 12 for revision 1. The
    // A gains take both variables once vgx is 1, and the speaker and phone tones differ only for
    // vgx 1 with revision 0.
    struct Case {
        int vgx, revision;
        int speaker, in_a, out_a, in_b, out_b, tone_out, tone_in;
    } cases[] = {
        {0, 0, 17, 16, 19, 14, 6, 15, 15},
        {0, 1, 17, 16, 19, 8, 12, 15, 15},
        {1, 1, 17, 14, 16, 8, 12, 15, 15},
        {1, 0, 14, 17, 13, 14, 6, 14, 12},
    };
    for (const Case& c : cases) {
        // Both variables must be set before the reset, which is what brings the board's defaults
        // into the members checked below.
        bVgxBoard = c.vgx;
        BoardRevision = c.revision;
        ResetGlobalMembers(Globals, 1);
        SCOPED_TRACE(testing::Message() << "vgx " << c.vgx << " revision " << c.revision);
        EXPECT_EQ(Globals.BTSpeakerTone, c.speaker);
        EXPECT_EQ(Globals.BTInputGainA, c.in_a);
        EXPECT_EQ(Globals.BTOutputGainA, c.out_a);
        EXPECT_EQ(Globals.BTInputGainB, c.in_b);
        EXPECT_EQ(Globals.BTOutputGainB, c.out_b);
        EXPECT_EQ(Globals.BTPhoneToneOut, c.tone_out);
        EXPECT_EQ(Globals.BTPhoneToneIn, c.tone_in);
    }
}

TEST_F(GlobalsFile, SettingClampsAndMarksOnlyARealChange) {
    // Area runs from 1 to 6, so from a held 2 the value 0 becomes 1 and 9 becomes 6. The setter
    // returns the value it stored, not the one it was given.
    struct Case {
        int32_t held, value;
        int mark;
        int32_t want;
        int dirty;
    } cases[] = {
        {1, 0, 1, 1, 0},   // clamped to what it held: no change
        {2, 0, 1, 1, 1},
        {2, 9, 1, 6, 1},
        {2, 5, 0, 5, 0},   // without marking nothing is marked, whatever changes
        {3, 3, 1, 3, 0},
    };
    for (const Case& c : cases) {
        GlobalSettingSet(Globals.Area, c.held, 0);
        // Rows that mark leave the flag at 1, so it is cleared for each row to stand alone.
        GlobalsDirty = 0;
        EXPECT_EQ(GlobalSettingSet(Globals.Area, c.value, c.mark), c.want);
        EXPECT_EQ(Globals.Area, c.want);
        EXPECT_EQ(GlobalsDirty, c.dirty) << c.held << " -> " << c.value;
    }
    GlobalsDirty = 0;
    GlobalStringSettingSet(Globals.SysLockPassword, "abc", 0);
    EXPECT_EQ(GlobalsDirty, 0);
    GlobalStringSettingSet(Globals.SysLockPassword, "abc", 1);
    EXPECT_EQ(GlobalsDirty, 0) << "the same text";
    GlobalStringSettingSet(Globals.SysLockPassword, "abd", 1);
    EXPECT_EQ(GlobalsDirty, 1);
    testing::internal::CaptureStderr();
    // Sixteen characters are one more than the member takes. The setter reports an assertion,
    // keeps the old text and returns it.
    EXPECT_STREQ(GlobalStringSettingSet(Globals.SysLockPassword, "0123456789ABCDEF", 1), "abd");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("len <= MaxLen()"), std::string::npos);
}

TEST_F(GlobalsFile, TheMenusResetSparesTheDeviceMembers) {
    const std::set<std::string> spared = {"Area",       "Brightness",  "PhoneDetect",  "KbdLayout", "SimpleMode",
                                          "BTHighPower", "PCSDisabled", "XTRADisabled", "NoSequicon"};
    // Every member away from its default.
    for (int i = 0; i < GlobalSettings::kMembers; ++i) {
        // The cast gives null for the password, which is no GlobalSetting and is set after the
        // loop. A number goes to its lower bound, or to the upper one where the lower is the
        // default: Area goes from 1 to 6, Brightness from 6 to 0.
        if (auto* m = dynamic_cast<GlobalSetting*>(&Globals.Member(i))) {
            GlobalSettingSet(*m, m->Default() == m->LowerBound() ? m->UpperBound() : m->LowerBound(), 0);
        }
    }
    GlobalStringSettingSet(Globals.SysLockPassword, "pw", 0);
    // The layer above makes the reset take effect through the hook, once, after the members
    // were reset.
    static int applied;
    static int at_default_when_applied;
    // Statics let the lambda reach the counters without a capture, but they outlive the test body,
    // so they are zeroed for repeated runs.
    applied = 0;
    at_default_when_applied = 0;
    auto* const saved_hook = GlobalsResetHook.exchange([](GlobalSettings& globals) {
        ++applied;
        // BTInputGainA is among the members this reset restores and was moved away above, so
        // finding it at its default shows that the hook runs after the reset.
        at_default_when_applied = globals.BTInputGainA == globals.BTInputGainA.Default();
    });
    ResetGlobals(Globals);
    // The earlier hook goes back before the checks, so later tests do not call this lambda.
    GlobalsResetHook = saved_hook;
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(at_default_when_applied, 1);

    int reset = 0;
    for (int i = 0; i < GlobalSettings::kMembers; ++i) {
        auto* m = dynamic_cast<GlobalSetting*>(&Globals.Member(i));
        if (m == nullptr) continue;
        const bool at_default = *m == m->Default();
        // This checks both ways: a spared member must still be off its default, and each other one
        // must be back at it.
        EXPECT_EQ(at_default, spared.count(m->Name()) == 0) << m->Name();
        reset += at_default;
    }
    EXPECT_STREQ(Globals.SysLockPassword, "");
    // Of the 46 numeric members 9 are spared, which leaves 37; the one added is the password.
    EXPECT_EQ(reset + 1, 38);
    EXPECT_EQ(GlobalsDirty, 1);
}

TEST_F(GlobalsFile, ReadingFollowsTheDevicesLineReader) {
    struct Case {
        const char* what;
        std::string file;
        bool found;
        int dirty;
        int area, bass, brightness;
    };
    const std::string full = kDefaultFile;
    // In the last case substr(11) drops "[Globals]" and its line end, so Bass=3 stands ahead of
    // the file's own Bass=6; the first of two equal names wins. In the case before it, [Next]
    // follows [Globals] directly, so the section is found but empty and its members fall back to
    // defaults.
    const Case cases[] = {
        {"a full file", replace(full, "Area=1", "Area=4"), true, 0, 4, 6, 6},
        {"out of range clamps without marking", replace(replace(full, "Area=1", "Area=9"), "Brightness=6", "Brightness=-1"),
         true, 0, 6, 6, 0},
        {"LF-only line ends: no [Globals] line", "[Globals]\nArea=3\nBass=2\n", false, 1, 1, 6, 6},
        {"a missing line resets its member and marks", replace(replace(full, "Bass=6\r\n", ""), "Area=1", "Area=2"),
         true, 1, 2, 6, 6},
        {"lines stop at the next section", replace(full, "Area=1\r\n", "[Next]\r\nArea=5\r\n"), true, 1, 1, 6, 6},
        {"the order of lines does not matter", "[Globals]\r\nBass=3\r\n" + full.substr(11), true, 0, 1, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The held values differ from the expected ones, so a load that left the members alone
        // would fail.
        GlobalSettingSet(Globals.Area, 3, 0);
        GlobalSettingSet(Globals.Bass, 1, 0);
        write(c.file);
        EXPECT_EQ(LoadGlobals(Globals), c.found);
        // The flag is not cleared between cases. The fifth leaves it at 1 and the last expects 0,
        // so the load itself must also lower it.
        EXPECT_EQ(GlobalsDirty, c.dirty);
        EXPECT_EQ(Globals.Area, c.area);
        EXPECT_EQ(Globals.Bass, c.bass);
        EXPECT_EQ(Globals.Brightness, c.brightness);
    }

    // An over-long password (a hand-edited file) is refused with a trace line, not an assertion
    // report; the member keeps its text, the rest is read and the file is to be written again.
    write(replace(replace(full, "SysLockPassword=", "SysLockPassword=0123456789ABCDEF"), "Bass=6", "Bass=2"));
    const std::string trace = root_.path().string() + ".trace";
    ASSERT_TRUE(plat::trace_open(trace));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadGlobals(Globals));
    const std::string err = testing::internal::GetCapturedStderr();
    plat::trace_close();
    std::ifstream in(trace);
    std::stringstream lines;
    lines << in.rdbuf();
    std::remove(trace.c_str());
    EXPECT_EQ(err.find("assertion failed"), std::string::npos) << err;
    // The whole trace is compared, so a second refused line or any other message would fail here.
    EXPECT_EQ(lines.str(), "settings refused SysLockPassword: 16 characters, at most 15\n");
    EXPECT_STREQ(Globals.SysLockPassword, "");
    EXPECT_EQ(Globals.Bass, 2);
    EXPECT_EQ(GlobalsDirty, 1);
}

// A TL.INI too large to be one is refused with a trace line and no assertion report; the
// device goes on with the defaults, and the save that writes them keeps the refused file
// beside its place first.
TEST_F(GlobalsFile, AnUnreadableFileGivesDefaultsAndIsKeptAsideBeforeTheSave) {
    // The text starts as a valid file with Bass=2, so the 6 expected after the load shows that
    // nothing was taken from it. The padding alone is 2097152 bytes.
    const std::string big = replace(kDefaultFile, "Bass=6", "Bass=2") + std::string(2 << 20, ';');
    write(big);
    GlobalSettingSet(Globals.Bass, 1, 0);
    const std::string trace = root_.path().string() + ".trace";
    ASSERT_TRUE(plat::trace_open(trace));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadGlobals(Globals));
    EXPECT_EQ(Globals.Bass, 6);
    EXPECT_TRUE(SaveGlobals(Globals, 0));
    const std::string err = testing::internal::GetCapturedStderr();
    plat::trace_close();
    std::ifstream in(trace);
    std::stringstream lines;
    lines << in.rdbuf();
    in.close();
    std::remove(trace.c_str());
    EXPECT_EQ(err.find("assertion failed"), std::string::npos) << err;
    EXPECT_EQ(lines.str().find("assert "), std::string::npos) << lines.str();
    // The match stops after four digits of the size, because the rest depends on the length of the
    // default text.
    EXPECT_NE(lines.str().find("settings read failed \\Storage Card\\Voc\\TL.INI (size 2097"), std::string::npos)
        << lines.str();
    EXPECT_NE(lines.str().find("settings kept \\Storage Card\\Voc\\TL.INI as \\Storage Card\\Voc\\TL.INI.bad\n"),
              std::string::npos)
        << lines.str();
    std::string kept;
    EXPECT_TRUE(plat::read_file(std::string(kGlobalsPath) + ".bad", &kept));
    // A plain comparison keeps a failure from printing two megabytes of text.
    EXPECT_TRUE(kept == big) << "the refused file is kept as it was";
    EXPECT_EQ(read(), kDefaultFile);
    EXPECT_EQ(GlobalsDirty, 0);
}

TEST_F(GlobalsFile, SavingWritesOnlyWhenChangedOrForced) {
    // The extra line is ignored by the load and never written by a save, so its presence tells
    // whether the file was rewritten.
    const std::string hand = std::string(kDefaultFile) + "; kept until the file is rewritten\r\n";
    write(hand);
    ASSERT_TRUE(LoadGlobals(Globals));
    EXPECT_EQ(GlobalsDirty, 0);
    ASSERT_TRUE(SaveGlobals(Globals, 0));
    EXPECT_EQ(read(), hand) << "nothing changed: the file is not touched";

    GlobalSettingSet(Globals.Treble, 2, 1);
    GlobalStringSettingSet(Globals.SysLockPassword, "1234", 1);
    ASSERT_TRUE(SaveGlobals(Globals, 0));
    // The leading line end ties the match to the Treble line itself, not to a longer name ending
    // in Treble.
    EXPECT_EQ(read(), replace(replace(kDefaultFile, "\r\nTreble=6", "\r\nTreble=2"), "SysLockPassword=",
                              "SysLockPassword=1234"));
    EXPECT_EQ(GlobalsDirty, 0);

    write(hand);
    // Nothing is marked here, so only the force argument causes the write. The members in memory
    // are written, so Treble=2 and the password replace the values in the hand-made text.
    ASSERT_TRUE(SaveGlobals(Globals, 1));
    EXPECT_EQ(read().find(';'), std::string::npos) << "a forced save rewrites";

    // With the members back at their defaults, the values checked next must come from the file.
    ResetGlobalMembers(Globals, 1);
    ASSERT_TRUE(LoadGlobals(Globals));
    EXPECT_EQ(Globals.Treble, 2);
    EXPECT_STREQ(Globals.SysLockPassword, "1234");
}

TEST_F(GlobalsFile, AFailedSaveLeavesTheOldFileAndStaysDirty) {
    write(kDefaultFile);
    // The read-only attribute is what makes the save fail.
    ASSERT_TRUE(plat::set_attributes(kGlobalsPath, plat::kAttrReadOnly));
    GlobalSettingSet(Globals.Mp3Volume, 1, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveGlobals(Globals, 0));
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("assertion failed"), std::string::npos)
        << "a refused file is no programming error";
    EXPECT_EQ(read(), kDefaultFile);
    EXPECT_EQ(GlobalsDirty, 1);
    ASSERT_TRUE(plat::set_attributes(kGlobalsPath, 0));
    // No setting has changed since the failed save; the flag it left standing is enough for this
    // unforced one to write.
    ASSERT_TRUE(SaveGlobals(Globals, 0));
    EXPECT_NE(read().find("\r\nMp3Volume=1\r\n"), std::string::npos);
    EXPECT_EQ(GlobalsDirty, 0);
}

}  // namespace
