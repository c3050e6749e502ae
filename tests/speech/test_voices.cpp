// The voices: the built-in engine's prefixes from the settings (tables held to their ten
// entries), the user voice file and its fall-back to PAUL, the definition check, and the
// SAPI thread's voice and rate.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "frame/buffer.h"
#include "platform/msgbox.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "support/device_root.h"
#include "ui/menu_test_util.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace {

class Voices : public testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::trace_open(root_.file("trace.txt"));
        root_.add_folder("Storage Card");
        speech::synthState.ActiveSynth = 0;
        frame::IntSettingSet(frame::status.Synth, 0);
        Set(frame::status.BuiltinMainVoice, 0);
        Set(frame::status.BuiltinMainSpeed, 2);
        Set(frame::status.BuiltinMainPitch, 2);
        Set(frame::status.BuiltinMainRange, 4);
        Set(frame::status.BuiltinPromptVoice, 1);
        Set(frame::status.BuiltinPromptSpeed, 2);
        Set(frame::status.BuiltinPromptPitch, 1);
        Set(frame::status.BuiltinPromptRange, 3);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        speech::synthState.UserVoicePending = 1;
    }
    void TearDown() override {
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        speech::synthState.ActiveSynth = -1;
        plat::trace_close();
    }
    static void Set(frame::IntSetting& s, int v) { frame::IntSettingSet(s, v); }
    std::string UserVoiceFile() const {
        return "Storage Card/VoiceDef" + std::to_string(static_cast<int32_t>(frame::Globals.Area)) + ".txt";
    }
    std::string Trace() const { return root_.read("trace.txt"); }

    test_support::DeviceRoot root_{"voices"};
};

TEST_F(Voices, TablesHaveTenEntriesAndLargerSettingsCountAsTheLast) {
    struct Case {
        int setting, speed, pitch, range;
    } cases[] = {
        {0, 125, 60, 0}, {3, 200, 150, 70}, {8, 350, 300, 220}, {9, 375, 330, 250},
        {10, 375, 330, 250}, {100, 375, 330, 250}, {-1, 125, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        EXPECT_EQ(speech::BuiltinSpeedValue(c.setting), c.speed);
        EXPECT_EQ(speech::BuiltinPitchValue(c.setting), c.pitch);
        EXPECT_EQ(speech::BuiltinRangeValue(c.setting), c.range);
    }
}

TEST_F(Voices, BuiltinPrefixesFromTheSettings) {
    struct Case {
        int which, voice, speed, pitch, range, language;
        const char* prefix;
    } cases[] = {
        {0, 0, 3, 3, 3, ui::LA_ENGLISH, "[:np :rate 200 :dv ap 150 pr 70]"},
        {0, 0, 2, 2, 4, ui::LA_ENGLISH, "[:np :rate 175 :dv ap 120 pr 100]"},
        {0, 4, 0, 9, 0, ui::LA_ENGLISH, "[:nb :rate 125 :dv ap 330 pr 0]"},
        {1, 8, 9, 0, 9, ui::LA_ENGLISH, "[:nk :rate 375 :dv ap 60 pr 250]"},
        {1, 1, 2, 1, 3, ui::LA_GERMAN, "[:nh :rate 175 :dv ap 90 pr 70 g3 055]"},
        {0, 2, 3, 3, 3, ui::LA_FRENCH, "[:nf :rate 200 :dv ap 150 pr 70]"},
        // Settings beyond the tables' ten entries (a settings file may hold up to 100).
        {0, 3, 50, 100, 12, ui::LA_ENGLISH, "[:nd :rate 375 :dv ap 330 pr 250]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        ui::SetScreenLanguage(ui::ScreenLanguage, c.language);
        Set(c.which ? frame::status.BuiltinPromptVoice : frame::status.BuiltinMainVoice, c.voice);
        Set(c.which ? frame::status.BuiltinPromptSpeed : frame::status.BuiltinMainSpeed, c.speed);
        Set(c.which ? frame::status.BuiltinPromptPitch : frame::status.BuiltinMainPitch, c.pitch);
        Set(c.which ? frame::status.BuiltinPromptRange : frame::status.BuiltinMainRange, c.range);
        speech::VoiceApply(c.which, 0);
        EXPECT_STREQ(speech::synthState.VoicePrefix[c.which], c.prefix);
    }
}

TEST_F(Voices, OtherSynthesizersLeaveThePrefixAlone) {
    strcpy(speech::synthState.VoicePrefix[0], "unchanged");
    speech::synthState.ActiveSynth = -1;
    speech::VoiceApply(0, 1);
    EXPECT_STREQ(speech::synthState.VoicePrefix[0], "unchanged");
}

TEST_F(Voices, DefinitionCheck) {
    struct Case {
        const char* text;
        int valid;
        const char* rewritten;   // when valid
    } cases[] = {
        {"[:np]", 1, "[:np]"},
        {"[:nk :rate 250]", 1, "[:nk :rate 250]"},
        {"[:name BETTY]", 1, "[:name BETTY]"},
        {"[:name bob]", 0, nullptr},
        {"[:dv ap 120 pr 100 save ]", 1, "[:dv ap 120 pr 100 save ]"},
        {"[:dv sx 1 br 10 save]", 1, "[:dv sx 1 br 10 save ]"},
        {"[:DV AP 200]", 1, "[:dv AP 200]"},
        {"[:np :dv gs -5 f4 2000]", 1, "[:np :dv gs -5 f4 2000]"},
        // A short rate command is written out; a rate without a value takes the speed table's.
        {"[:ra 200]", 1, "[:rate 200]"},
        {"[:np :ra 80 :dv ap 100]", 1, "[:np :rate 80 :dv ap 100]"},
        {"[:rate]", 1, "[:rate 175]"},
        {"[:ra 700]", 0, nullptr},
        {"[:rate 74]", 0, nullptr},
        {"[:rate 600]", 1, "[:rate 600]"},
        {"[:rate 7]", 0, nullptr},
        {"[:rate 0200]", 0, nullptr},
        // Parameters: known names within the engine's limits, each with a number.
        {"[:dv zz 10]", 0, nullptr},
        {"[:dv ap 10]", 0, nullptr},
        {"[:dv ap 351]", 0, nullptr},
        {"[:dv sx 2]", 0, nullptr},
        {"[:dv ap]", 0, nullptr},
        {"[:dv ap 12x]", 0, nullptr},
        {"[:dv ap 120 savex]", 0, nullptr},
        // Voice selections are followed by another command or the bracket's end.
        {"[:np hello]", 0, nullptr},
        {"[:nv]", 0, nullptr},
        {"[:xy]", 0, nullptr},
        // Brackets pair, and nothing stands outside them.
        {"[:np", 0, nullptr},
        {":np]", 0, nullptr},
        {"[[:np]]", 0, nullptr},
        {"]:np[", 0, nullptr},
        {"hello [:np]", 0, nullptr},
        {"[:np] [:rate 300]", 1, "[:np] [:rate 300]"},
        // Something must be defined.
        {"", 0, nullptr},
        {"   ", 0, nullptr},
        {"[ ]", 0, nullptr},
        {"  [:np]", 1, "  [:np]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[speech::VOICE_DEF_MAX + 1];
        snprintf(buf, sizeof buf, "%s", c.text);
        EXPECT_EQ(speech::VoiceDefCheck(buf, 0), c.valid);
        // A refused text stays as it was.
        EXPECT_STREQ(buf, c.valid ? c.rewritten : c.text);
    }
}

TEST_F(Voices, DefinitionCheckKeepsToTheBuffer) {
    char buf[speech::VOICE_DEF_MAX + 1];
    // 151 characters are the most.
    std::string ok = "[:np" + std::string(146, ' ') + "]";
    ASSERT_EQ(ok.size(), 151u);
    snprintf(buf, sizeof buf, "%s", ok.c_str());
    EXPECT_EQ(speech::VoiceDefCheck(buf, 0), 1);
    // A rewrite that would pass them is refused.
    std::string grows = "[:ra 200" + std::string(142, ' ') + "]";
    ASSERT_EQ(grows.size(), 151u);
    snprintf(buf, sizeof buf, "%s", grows.c_str());
    EXPECT_EQ(speech::VoiceDefCheck(buf, 0), 0);
    // A text without its NUL within the buffer is refused without reading past it.
    memset(buf, ' ', sizeof buf);
    EXPECT_EQ(speech::VoiceDefCheck(buf, 0), 0);
    EXPECT_EQ(speech::VoiceDefCheck(nullptr, 0), 0);
}

// The user voice (VAL): read from the user area's file, checked first, and PAUL whenever it
// cannot be used, with the voice setting back on PAUL.
TEST_F(Voices, UserVoiceFromItsFileOrPaul) {
    const std::string paul = "[:np :rate 175 :dv ap 120 pr 100]";
    const std::string full = "[:dv br 10" + std::string(140, ' ') + "]";
    struct Case {
        const char* what;
        const char* file;   // null: no file
        const char* prefix;
        int voice_after;
    } cases[] = {
        {"a command text", "[:nk :rate 250]", "[:nk :rate 250]", 9},
        {"text after the last bracket", "[:nw] spoken words\r\nsecond line", "[:nw]", 9},
        {"a design without save", "[:dv br 10]", "[:dv ap 120 pr 100 br 10]", 9},
        {"a design with its own pitch", "[:dv ap 200 pr 50 br 10]", "[:dv ap 200 pr 50 br 10]", 9},
        // Stored by the engine, which does not run here: it refuses the text.
        {"a design to save", "[:dv ap 200 save ]", paul.c_str(), 0},
        {"no file", nullptr, paul.c_str(), 0},
        {"an empty file", "", paul.c_str(), 0},
        {"blanks only", "   ", paul.c_str(), 0},
        {"blanks before the command", "  [:nd]", "[:nd]", 9},
        {"an invalid text", "[:dv zz 1]", paul.c_str(), 0},
        // Valid at 151 bytes, but the pitch and range it lacks would not fit the prefix.
        {"a text that would overflow the prefix", full.c_str(), paul.c_str(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(root_.file(UserVoiceFile()).c_str());
        if (c.file) root_.write(UserVoiceFile(), c.file);
        Set(frame::status.BuiltinMainVoice, 9);
        speech::synthState.UserVoicePending = 1;
        speech::VoiceApply(0, 0);
        EXPECT_STREQ(speech::synthState.VoicePrefix[0], c.prefix);
        EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainVoice), c.voice_after);
        EXPECT_EQ(speech::synthState.UserVoicePending, 0);
    }
}

TEST_F(Voices, UserVoiceIsReadOnlyWhilePendingAndUnderTheBuiltinSetting) {
    root_.write(UserVoiceFile(), "[:nr]");
    Set(frame::status.BuiltinMainVoice, 9);
    strcpy(speech::synthState.VoicePrefix[0], "before");
    // The Synth setting names another synthesizer (a switch is on its way): nothing is read.
    frame::IntSettingSet(frame::status.Synth, 1);
    speech::VoiceApply(0, 0);
    EXPECT_STREQ(speech::synthState.VoicePrefix[0], "before");
    EXPECT_EQ(speech::synthState.UserVoicePending, 1);
    frame::IntSettingSet(frame::status.Synth, 0);
    speech::VoiceApply(0, 0);
    EXPECT_STREQ(speech::synthState.VoicePrefix[0], "[:nr]");
    // Not pending: the file is not read again.
    root_.write(UserVoiceFile(), "[:nw]");
    speech::VoiceApply(0, 1);
    EXPECT_STREQ(speech::synthState.VoicePrefix[0], "[:nr]");
}

TEST_F(Voices, UserVoiceFileIsReadUpToItsLimit) {
    root_.write(UserVoiceFile(), std::string(400, 'x'));
    char buf[speech::VOICE_DEF_MAX + 1];
    EXPECT_EQ(speech::ReadUserVoiceFile(buf), speech::VOICE_DEF_MAX);
    EXPECT_EQ(strlen(buf), static_cast<size_t>(speech::VOICE_DEF_MAX));
    ASSERT_TRUE(speech::WriteUserVoiceFile("[:np]"));
    EXPECT_EQ(root_.read(UserVoiceFile()), "[:np]");
    EXPECT_EQ(speech::ReadUserVoiceFile(buf), 5);
}

// The SAPI thread gets the voice when it changed (or when forced) after a pause, and the rate
// and volume every time.
TEST_F(Voices, SapiVoiceAndRate) {
    speech::synthState.ActiveSynth = 1;
    Set(frame::status.SapiMainVoice, 3);
    Set(frame::status.SapiMainSpeed, 5);
    Set(frame::status.SapiMainVolume, 6);
    auto run = [&](int voice, int force) {
        plat::Thread t;
        t.start("logic", [=] {
            speech::VoiceApply(voice, force);
            return 0;
        });
        EXPECT_TRUE(plat::clock_advance(300));
        EXPECT_TRUE(t.join(1000));
    };
    auto lines = [&](const std::function<void()>& f) {
        const size_t before = Trace().size();
        f();
        return Trace().substr(before);
    };
    EXPECT_EQ(lines([&] { run(0, 1); }), "sapi select voice 3\nsapi rate 5 volume 7\n");
    EXPECT_EQ(lines([&] { run(0, 0); }), "sapi rate 5 volume 7\n");
    Set(frame::status.SapiMainVoice, 4);
    Set(frame::status.SapiMainSpeed, 40);
    EXPECT_EQ(lines([&] { run(0, 0); }), "sapi select voice 4\nsapi rate 9 volume 7\n");
    // SAPI has a main voice only.
    EXPECT_EQ(lines([&] { run(1, 1); }), "");
}

}  // namespace

// ================================================================ the voice menu


namespace {

// The built-in engine's items: 0 voice to modify, 1 voice, 2 average pitch, 3 speech rate,
// 4 pitch range, 5 test speech, 6 OK, 7 Cancel, 8 synthesizer. A code with 0x80 is the right
// (increasing) cell of a two-cell item.
class SpeechMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        speech::synthState.ActiveSynth = 0;
        frame::IntSettingSet(frame::status.Synth, 0);
        for (auto* s : {&frame::status.BuiltinMainVoice, &frame::status.BuiltinPromptVoice}) frame::IntSettingSet(*s, 0);
        for (auto* s : {&frame::status.BuiltinMainSpeed, &frame::status.BuiltinMainPitch, &frame::status.BuiltinMainRange,
                        &frame::status.BuiltinPromptSpeed, &frame::status.BuiltinPromptPitch,
                        &frame::status.BuiltinPromptRange})
            frame::IntSettingSet(*s, 2);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
    }
    void TearDown() override {
        MenuFixture::TearDown();
        speech::synthState.ActiveSynth = -1;
        frame::IntSettingSet(frame::status.Synth, 0);
    }
    void Open() { StartLogic([] { speech::VoiceMenu(); }); }
    std::string Added(const std::function<void()>& f) {
        const size_t before = Trace().size();
        f();
        return Trace().substr(before);
    }
};

TEST_F(SpeechMenu, StepsAreHeldToEachItemsRangeAndAppliedAtOnce) {
    frame::IntSettingSet(frame::status.BuiltinMainSpeed, 8);
    Open();
    EXPECT_NE(Trace().find("voice menu synth 0\n"), std::string::npos);
    struct Case {
        const char* what;
        int code;
        const char* prefix;   // the main voice's prefix afterwards
    } cases[] = {
        {"voice up", 0x81, "[:nh :rate 350 :dv ap 120 pr 40]"},
        {"rate up", 0x83, "[:nh :rate 375 :dv ap 120 pr 40]"},
        {"rate up at the top", 0x83, "[:nh :rate 375 :dv ap 120 pr 40]"},
        {"pitch down", 0x02, "[:nh :rate 375 :dv ap 90 pr 40]"},
        {"range down", 0x04, "[:nh :rate 375 :dv ap 90 pr 20]"},
        {"range down", 0x04, "[:nh :rate 375 :dv ap 90 pr 0]"},
        {"range down at the bottom", 0x04, "[:nh :rate 375 :dv ap 90 pr 0]"},
        {"voice down", 0x01, "[:np :rate 375 :dv ap 90 pr 0]"},
        {"voice down at PAUL", 0x01, "[:np :rate 375 :dv ap 90 pr 0]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string added = Added([&] { Post(c.code); });
        EXPECT_NE(added.find("speech stop\n"), std::string::npos) << added;
        EXPECT_STREQ(speech::synthState.VoicePrefix[0], c.prefix);
    }
    Post(6);   // OK
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainSpeed), 9);
}

TEST_F(SpeechMenu, ThePromptVoiceAndCancel) {
    Open();
    Post(0x80);   // the prompt voice
    Post(0x81);   // its voice up: HARRY
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinPromptVoice), 1);
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainVoice), 0);
    EXPECT_STREQ(speech::synthState.VoicePrefix[1], "[:nh :rate 175 :dv ap 120 pr 40]");
    Post(7);   // Cancel puts the settings and the voices back
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinPromptVoice), 0);
    EXPECT_STREQ(speech::synthState.VoicePrefix[1], "[:np :rate 175 :dv ap 120 pr 40]");
    EXPECT_NE(Trace().find("voice menu cancel\n"), std::string::npos);
}

// Outside the definition mode the user voice is neither reached nor left.
TEST_F(SpeechMenu, TheUserVoiceOnlyInTheDefinitionMode) {
    frame::IntSettingSet(frame::status.BuiltinMainVoice, 8);
    Open();
    Post(0x81);
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainVoice), 8);
    Post(6);
    ASSERT_TRUE(LogicDone());
    frame::IntSettingSet(frame::status.BuiltinMainVoice, 9);
    Open();
    Post(0x01);
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainVoice), 9);
    Post(6);
    ASSERT_TRUE(LogicDone());
    // A one-shot shift with the second modifier opens it in the definition mode, using both up.
    ui::statusStrip.bShiftOnce = 1;
    ui::statusStrip.bSecondModifier = 1;
    Open();
    EXPECT_NE(Trace().find("voice menu synth 0 definition\n"), std::string::npos);
    EXPECT_EQ(ui::statusStrip.bShiftOnce, 0);
    EXPECT_EQ(ui::statusStrip.bSecondModifier, 0);
    Post(0x01);   // leaving VAL is allowed here
    EXPECT_EQ(static_cast<int>(frame::status.BuiltinMainVoice), 8);
    Post(6);
    EXPECT_TRUE(LogicDone());
}

TEST_F(SpeechMenu, TestSpeechUsesTheVoiceBeingModified) {
    Open();
    const std::string main = Added([&] { Post(5); });
    EXPECT_NE(main.find("\"This is how the current voice sounds.\"\n"), std::string::npos) << main;
    EXPECT_NE(main.find("speech put 0xA3 "), std::string::npos) << main;
    Post(0x80);
    const std::string prompt = Added([&] { Post(5); });
    EXPECT_NE(prompt.find("speech put 0xAF "), std::string::npos) << prompt;
    Post(6);
    EXPECT_TRUE(LogicDone());
}

TEST_F(SpeechMenu, AChangedSynthesizerIsSwitchedToWhenTheMenuEnds) {
    speech::synthState.ActiveSynth = -1;   // the switch is asked for; no synthesizer runs to be replaced
    Open();
    Post(0x88);
    EXPECT_EQ(static_cast<int>(frame::status.Synth), 1);
    Post(0x88);
    Post(0x88);   // held at the last synthesizer
    EXPECT_EQ(static_cast<int>(frame::status.Synth), 2);
    const std::string added = Added([&] { Post(6); });
    EXPECT_TRUE(LogicDone());
    EXPECT_NE(added.find("voice menu synth 0 to 2\n"), std::string::npos) << added;
    EXPECT_NE(added.find("speech switch -1 to 2\n"), std::string::npos) << added;
    // The same setting at the end switches nothing.
    frame::IntSettingSet(frame::status.Synth, 0);
    Open();
    Post(0x88);
    Post(0x08);
    const std::string same = Added([&] { Post(6); });
    EXPECT_TRUE(LogicDone());
    EXPECT_EQ(same.find("speech switch"), std::string::npos) << same;
}

// The SAPI and server menus hold the voice to the voices there are (none here).
TEST_F(SpeechMenu, OtherSynthesizersHoldTheVoiceToTheirVoices) {
    struct Case {
        int synth;
        frame::IntSetting* voice;
        int voice_item;
    } cases[] = {{1, &frame::status.SapiMainVoice, 0}, {2, &frame::status.AcaMainVoice, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.synth);
        frame::IntSettingSet(frame::status.Synth, c.synth);
        frame::IntSettingSet(*c.voice, 3);
        Open();
        EXPECT_NE(Trace().find("voice menu synth " + std::to_string(c.synth) + "\n"), std::string::npos);
        // One step up from 3, held to the voices the synthesizer has (a SAPI thread an earlier
        // test left running may still list its voices; without voices the value is 0).
        const int count = c.synth == 1 ? speech::SapiVoiceCount() : speech::AcapelaVoiceCount();
        Post(0x80 | c.voice_item);
        EXPECT_EQ(static_cast<int>(*c.voice), std::clamp(4, 0, std::max(0, count - 1)));
        Post(c.synth == 1 ? 4 : 6);   // OK
        EXPECT_TRUE(LogicDone());
    }
}

}  // namespace

// ================================================================ editing the user voice

namespace {

// Keys of the letter layout of the on-screen keyboard of the text entry.
constexpr int kKeyOk = 74, kKeyCancel = 73;

class UserVoiceEdit : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::BufInit();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_folder("Storage Card");
        speech::synthState.UserVoicePending = 0;
    }
    std::string File() const {
        return "Storage Card/VoiceDef" + std::to_string(static_cast<int32_t>(frame::Globals.Area)) + ".txt";
    }
    void Edit() {
        result_ = -2;
        StartLogic([this] { result_ = speech::VoiceDefEdit(0); });
    }
    int result_ = -2;
};

// The file's text is edited; an invalid text is refused with its message and edited again,
// a valid one is saved and makes the user voice pending.
TEST_F(UserVoiceEdit, InvalidTextsAreEditedAgainAndValidOnesSaved) {
    root_.write(File(), "[:dv zz 1]");
    Edit();
    EXPECT_NE(Trace().find("entry prompt \"Enter a valid speech :dv command.\"\n"), std::string::npos);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    Post(kKeyOk);
    EXPECT_NE(Trace().find("\"Invalid voice definition command.\""), std::string::npos) << Trace();
    EXPECT_FALSE(LogicDone());   // the entry is open again
    EXPECT_EQ(root_.read(File()), "[:dv zz 1]");
    Post(kKeyCancel);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(speech::synthState.UserVoicePending, 0);

    root_.write(File(), "[:ra 200]");
    Edit();
    Post(kKeyOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(root_.read(File()), "[:rate 200]");   // saved as the check wrote it
    EXPECT_EQ(speech::synthState.UserVoicePending, 1);
}

TEST_F(UserVoiceEdit, AnEmptyTextSavesNothing) {
    Edit();
    Post(kKeyOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(root_.read(File()), "");
}

}  // namespace
