// The tone generator's programming (levels, attenuations and routes of the click, the buzz and
// the tones), the audio path's requester words, amplifiers and hold timer, the output levels
// and tone controls on the audio chips, the backlight, and the CALL tune, on the board model
// and the program clock.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "support/device_root.h"

using namespace frame;
using namespace device;

namespace {

// Drives the tone, audio path, chip, backlight and tune code through its public calls and checks
// what reached the simulated board: tone registers, the last bytes sent to each chip address, the
// port bit of the speaker amplifier and the requester words. The program keeps its state in
// globals (settings, saved route, timers), so the setup puts a known state in place before a test
// and the teardown silences the sound. Most tests walk a table of settings, make one call and
// compare the result. Time is virtual, so holds of a minute are stepped over and elapsed times can
// be checked closely.
struct TonesAudio : ::testing::Test {
    test_support::DeviceRoot root_{"tones-audio"};
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        SettingsReset(status);
        I2cOpen();
        // Without this flag no tone is written. One test clears it and the backlight test changes
        // bVgxBoard, so both are set again here.
        FpgaConfigured = 1;
        bVgxBoard = 0;
        AudioTimersInit();
        // The saved route is program state that a board reset does not clear.
        AudioSetRoute(4);   // no saved route
    }
    void TearDown() override {
        ToneStop();
        plat::board_reset();
    }
    static void Set(IntSetting& member, int value) { IntSettingSet(member, value); }
    static bool SpeakerAmpOn() { return (Port2Shadow() & 0x80) != 0; }
    // Empty when nothing was sent to that address since the last board reset.
    static std::vector<uint8_t> Chip(uint8_t address) { return plat::board_i2c_last(address); }
};

// For one beep level the result falls as the volume rises: level 1 gives 16 at volume 1 but 2 at
// volume 20. Results lie between 0 and 20, and volume 0 is an exception that gives silence instead
// of the highest value.
TEST_F(TonesAudio, ToneLevelFollowsTheFormulaWithItsBounds) {
    struct Case {
        int level, volume, want;
    } cases[] = {
        {3, 0, 0},     // volume 0 is silent
        {0, 20, 0},    // so is level 0
        {5, 1, 20},    // level 5 and above is the loudest
        {7, 20, 20},
        {1, 20, 2},
        {4, 20, 14},   // 14.3
        {2, 10, 12},   // 11.9
        {3, 5, 17},    // 16.5: a half goes up
        {1, 1, 16},    // 16.06
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " volume " << c.volume);
        EXPECT_EQ(ToneLevel(c.level, c.volume), c.want);
    }
}

TEST_F(TonesAudio, PlayToneAttenuatesEachSideByTheSettingsAndRoute) {
    // Volume 20 and EarVolume 10 at beep level 3: speaker level 10, earphone level 14, so the
    // attenuations are 10 and 6 (low byte speaker, high byte earphone).
    struct Case {
        const char* name;
        // In flags, 1 is the speaker route, 2 the earphone route and 0x08 asks for full level.
        // ear_off silences the earphone side and keeps the speaker sounding even where the
        // earphone route would have silenced it.
        int ext_speaker, use_earphone, aud_prompts, flags, ear_off;
        // Each byte is 20 minus the tone level, so 0x00 is loudest and 0x14 (20) is silent. 0x0A14
        // means earphone side at 10, speaker silent.
        uint16_t level;
    } cases[] = {
        {"plain, earphone route", 0, 0, 0, 2, 0, 0x060A},
        {"full level", 0, 0, 0, 0x08 | 1, 0, 0x0000},
        {"ear off", 0, 0, 0, 2, 1, 0x140A},
        {"earphone in use, earphone route: speaker silent", 0, 1, 1, 2, 0, 0x0614},
        {"earphone in use, earphone route, ear off", 0, 1, 1, 2, 1, 0x140A},
        {"earphone without prompts is not in use", 0, 1, 0, 2, 0, 0x060A},
        {"external speaker, speaker route: the jack takes the speaker's level", 1, 0, 0, 1, 0, 0x0A14},
        {"external speaker, earphone route", 1, 0, 0, 2, 0, 0x0614},
        {"external speaker and earphone in use, speaker route: both silent", 1, 1, 1, 1, 0, 0x1414},
        {"external speaker and earphone in use, earphone route", 1, 1, 1, 2, 0, 0x0614},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(status.Volume, 20);
        Set(status.EarVolume, 10);
        Set(status.BeepVolume, 3);
        Set(status.ExtSpeaker, c.ext_speaker);
        Set(status.UseEarphone, c.use_earphone);
        Set(status.AudPrompts, c.aud_prompts);
        PlayTone(1200, 64, c.flags, 0, c.ear_off);
        const plat::ToneRegisters t = plat::board_tone();
        EXPECT_EQ(t.level, c.level);
        // The division drops its fraction: 83.3 becomes 83.
        EXPECT_EQ(t.period, 83);      // 100000 / 1200
        EXPECT_EQ(t.duration, 640);   // ms x 10
    }
}

TEST_F(TonesAudio, TheScanBeepLevelAndTheLastRoute) {
    Set(status.Volume, 20);
    Set(status.EarVolume, 20);
    // Differs from the scan level on purpose: level 1 at volume 20 gives 2, an attenuation of 18
    // (0x12), so using the wrong setting would show. The fourth argument of PlayTone picks
    // ScanBeepVolume.
    Set(status.BeepVolume, 1);
    Set(status.ScanBeepVolume, 4);
    PlayTone(1000, 10, 2, 1, 0);
    EXPECT_EQ(plat::board_tone().level, 0x0606) << "the scan beep level 4 gives 14 on each side";
    // Route 0 is the route of the tone before: with the earphone in use only the earphone
    // route silences the speaker.
    Set(status.UseEarphone, 1);
    Set(status.AudPrompts, 1);
    PlayTone(1000, 10, 0, 1, 0);
    EXPECT_EQ(plat::board_tone().level, 0x0614);
    // Played just to make the speaker route the last one; the next call, again with route 0, then
    // leaves the speaker sounding.
    PlayTone(1000, 10, 1, 1, 0);
    PlayTone(1000, 10, 0, 1, 0);
    EXPECT_EQ(plat::board_tone().level, 0x0606);
}

TEST_F(TonesAudio, NothingIsWrittenWithoutTheToneGenerator) {
    FpgaConfigured = 0;
    PlayTone(1200, 64, 2, 0, 0);
    Rasp(1);
    // The board reset in the setup leaves these registers at 0, so 0 here means no write.
    EXPECT_EQ(plat::board_tone().period, 0);
    EXPECT_EQ(plat::board_tone().duration, 0);
}

TEST_F(TonesAudio, TheBuzzSoundsUnlessNoRaspSilencesItUnforced) {
    struct Case {
        int no_rasp, force;
        bool sounds;
    } cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NoRasp " << c.no_rasp << " force " << c.force);
        // Clears the tone of the case before, which would otherwise be read in the silenced case.
        plat::board_reset();
        Set(status.NoRasp, c.no_rasp);
        // The result is 1 even when the buzz is silenced, so it does not tell whether anything
        // sounded.
        EXPECT_EQ(Rasp(c.force), 1);
        const plat::ToneRegisters t = plat::board_tone();
        if (c.sounds) {
            EXPECT_EQ(t.period, 1666);   // 60 Hz
            EXPECT_EQ(t.duration, 2000);
            EXPECT_EQ(t.level, 0x0000) << "full level";
            // Not the click's rule: twice the 200 ms of the buzz would be 20 x 2 = 40 units.
            EXPECT_EQ(TimerRemaining(SoundTimer()), 175);
        } else {
            EXPECT_EQ(t.period, 0);
        }
        ToneStop();
    }
}

TEST_F(TonesAudio, TheClickWaitsForTheAmplifierOnceAndHoldsThePathTwiceItsLength) {
    // The amplifier has to be off here, or the first click would not include the wait.
    ASSERT_FALSE(SpeakerAmpOn());
    ClickBeep(64);
    EXPECT_EQ(plat::board_tone().duration, 890) << "25 ms for the amplifier to come up";
    // 64 + 25 = 89 ms, twice that is 178 ms, or 17 whole units of 10 ms. The second click finds
    // the amplifier on: 2 x 64 = 128 ms gives 12.
    EXPECT_EQ(TimerRemaining(SoundTimer()), 17);
    EXPECT_TRUE(SpeakerAmpOn()) << "the earphone path goes to the speaker without the earphone in use";
    ClickBeep(64);
    EXPECT_EQ(plat::board_tone().duration, 640);
    EXPECT_EQ(TimerRemaining(SoundTimer()), 12);
    ToneStop();
    EXPECT_EQ(plat::board_tone().level, 0x1414) << "silenced while the timer ran";
    EXPECT_EQ(SpeakerRequesters(), 0);
}

TEST_F(TonesAudio, APathRequestIsRedirectedByTheSettings) {
    struct Case {
        const char* name;
        // path is 1 for the speaker, 2 for the earphone and 3 for both. With an external speaker
        // both halves of path 3 end at the jack, so just the earphone word is marked.
        int ext_speaker, use_earphone, aud_prompts, path;
        uint8_t speaker, earphone;   // the requester words afterwards (requester 2)
    } cases[] = {
        {"speaker", 0, 0, 0, 1, 2, 0},
        {"external speaker: the speaker's sound goes to the jack", 1, 0, 0, 1, 0, 2},
        {"earphone not in use: the speaker", 0, 0, 0, 2, 2, 0},
        {"earphone with prompts off: the speaker", 0, 1, 0, 2, 2, 0},
        {"earphone in use", 0, 1, 1, 2, 0, 2},
        {"both, external speaker", 1, 0, 0, 3, 0, 2},
        {"both, earphone in use", 0, 1, 1, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(status.ExtSpeaker, c.ext_speaker);
        Set(status.UseEarphone, c.use_earphone);
        Set(status.AudPrompts, c.aud_prompts);
        AudioPathInit();
        AudioPathOn(c.path, 2);
        EXPECT_EQ(SpeakerRequesters(), c.speaker);
        EXPECT_EQ(EarphoneRequesters(), c.earphone);
        // The release names the path as it was asked for, not as it was redirected: path 1 with an
        // external speaker must clear the earphone word.
        AudioPathOff(c.path, 2);
        EXPECT_EQ(SpeakerRequesters(), 0);
        EXPECT_EQ(EarphoneRequesters(), 0);
    }
}

TEST_F(TonesAudio, TheAmplifierStaysOnUntilTheHoldTimerRunsOut) {
    // The hold runs down on the timer thread. The fixture does not start or stop that thread, so
    // this test does both.
    TimerThreadStart();
    AudioPathOn(1, 1);
    AudioPathOn(1, 4);
    ASSERT_TRUE(SpeakerAmpOn());
    AudioPathOff(1, 4);
    // 400 s is far beyond the 60 s hold, so a hold wrongly started by the first release would have
    // run out by now.
    plat::sleep_ms(400000);
    EXPECT_TRUE(SpeakerAmpOn()) << "another requester still uses the speaker";
    AudioPathOff(1, 1);
    plat::sleep_ms(59000);
    EXPECT_TRUE(SpeakerAmpOn()) << "the hold is 6000 units of 10 ms after start-up";
    // 59000 + 1100 ms passes the 60000 ms of the hold by 100 ms.
    plat::sleep_ms(1100);
    EXPECT_FALSE(SpeakerAmpOn());
    // After a reroute the hold is 200 units.
    AudioPathOn(1, 1);
    AudioPathReroute();
    AudioPathOff(1, 1);
    // 200 units are 2000 ms; the checks at 1900 and 2100 ms lie on either side.
    plat::sleep_ms(1900);
    EXPECT_TRUE(SpeakerAmpOn());
    plat::sleep_ms(200);
    EXPECT_FALSE(SpeakerAmpOn());
    TimerThreadStop();
}

TEST_F(TonesAudio, TheRouteProgramsTheChipsFromTheVolumes) {
    // The marks are combined with an attenuation from 0 (loudest) to 31 (silent), which fits in
    // the low five bits and leaves the mark intact: 12 gives 0x6C and 0x8C.
    const uint8_t A = 0x60, B = 0x80;   // the marks of chip 130's two bytes
    struct Case {
        const char* name;
        // Routes are 1 speaker, 2 earphone, 3 both, 4 re-apply and 32 alarm. With UseEarphone on
        // and AudPrompts off, route 2 mutes the speaker here, whereas AudioPathOn with those
        // settings sends the sound to the speaker.
        int ext_speaker, use_earphone, aud_prompts, volume, ear_volume, route;
        std::vector<uint8_t> chip130;   // empty: not written
        // The first two bytes carry the speaker's attenuation: 0 at volume 20, 11 at volume 10,
        // 0xFF muted.
        std::vector<uint8_t> chip216;
    } cases[] = {
        {"speaker at the top volume", 0, 0, 0, 20, 10, 1, {}, {0, 0, 0, 0, 0xFE, 0}},
        {"speaker at volume 0 is muted", 0, 0, 0, 0, 10, 1, {}, {0xFF, 0xFF, 0, 0, 0xFE, 0}},
        {"speaker at volume 10", 0, 0, 0, 10, 10, 1, {}, {11, 11, 0, 0, 0xFE, 0}},
        {"both: the earphone at EarVolume", 0, 0, 0, 20, 10, 3, {12 | A, 12 | B}, {0, 0, 0, 0, 0xFE, 0}},
        {"earphone alone with UseEarphone: the speaker muted", 0, 1, 0, 20, 20, 2, {0 | A, 0 | B},
         {0xFF, 0xFF, 0, 0, 0xFE, 0}},
        {"external speaker, speaker route: the jack at Volume", 1, 0, 0, 10, 0, 1, {12 | A, 12 | B},
         {11, 11, 0, 0, 0xFE, 0}},
        {"external speaker with the earphone in use, speaker route", 1, 1, 1, 10, 0, 1, {12 | A, 31 | B},
         {11, 11, 0, 0, 0xFE, 0}},
        {"external speaker with the earphone in use, earphone route", 1, 1, 1, 10, 0, 2, {31 | A, 31 | B},
         {11, 11, 0, 0, 0xFE, 0}},
        {"the alarm route: the earphone silent", 0, 0, 0, 20, 20, 32, {31 | A, 31 | B}, {0, 0, 0, 0, 0xFE, 0}},
        {"re-apply is both", 0, 0, 0, 20, 10, 4, {12 | A, 12 | B}, {0, 0, 0, 0, 0xFE, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setup has already set a route, so without this reset an empty chip130 could not show
        // that the call left the chip alone.
        plat::board_reset();
        Set(status.ExtSpeaker, c.ext_speaker);
        Set(status.UseEarphone, c.use_earphone);
        Set(status.AudPrompts, c.aud_prompts);
        Set(status.Volume, c.volume);
        Set(status.EarVolume, c.ear_volume);
        AudioSetRoute(c.route);
        EXPECT_EQ(Chip(130), c.chip130);
        EXPECT_EQ(Chip(216), c.chip216);
        // The same two bytes are expected whatever the route and volumes.
        EXPECT_EQ(Chip(132), (std::vector<uint8_t>{0x68, 0x88}));
    }
}

TEST_F(TonesAudio, RouteZeroIsTheSavedRouteOrBoth) {
    AudioSetRoute(0);
    EXPECT_FALSE(Chip(130).empty()) << "no saved route: both, the earphone chip written";
    AudioSetRoute(1);
    // Forgets what the chips received but not the saved route, so what is read next comes from the
    // call with route 0.
    plat::board_reset();
    AudioSetRoute(0);
    EXPECT_TRUE(Chip(130).empty()) << "the saved speaker route";
    // Shows that the call did write, so the empty earphone chip above is the effect of the route.
    EXPECT_FALSE(Chip(216).empty());
}

TEST_F(TonesAudio, TheToneControlsAndTheBacklightComeFromTheDeviceSettings) {
    GlobalSettingSet(Globals.EarBass, 3, 0);
    GlobalSettingSet(Globals.EarTreble, 9, 0);
    ApplyToneControls();
    // The tone bytes go to the same chip as the volumes but carry other marks, 0x20 for bass and
    // 0x40 for treble.
    EXPECT_EQ(Chip(130), (std::vector<uint8_t>{6 | 0x20, 12 | 0x40}));
    EXPECT_EQ(Chip(132), (std::vector<uint8_t>{0x68, 0x88}));

    struct Case {
        // With vgx 0 the value is brightness + 1 but at least 2, so 0 and 1 look alike. With vgx 1
        // the scale is wider, from 1 up to 9.
        int vgx, brightness, value;
    } cases[] = {
        {0, 0, 2}, {0, 1, 2}, {0, 2, 3}, {0, 5, 6}, {0, 6, 7},
        {1, 0, 1}, {1, 1, 2}, {1, 5, 7}, {1, 6, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "vgx " << c.vgx << " brightness " << c.brightness);
        bVgxBoard = c.vgx;
        GlobalSettingSet(Globals.Brightness, c.brightness, 0);
        ApplyBrightness();
        EXPECT_EQ(plat::board_backlight(), c.value);
    }
}

TEST_F(TonesAudio, CallPlaysSixNotesAtFullLevelEachStartedAGapAfterTheOneBefore) {
    const std::string trace = root_.file("trace.txt");
    plat::trace_open(trace);
    // Set to 1 so that a tune which changed the setting without restoring it would be noticed.
    Set(status.UseEarphone, 1);
    const plat::Millis start = plat::now_ms();
    PlayFanfare();
    const plat::Millis took = plat::now_ms() - start;
    plat::trace_close();
    // 168, 168, 168, 250 and 168 ms between the starts, 418 ms after the last.
    EXPECT_GE(took, 1340);
    // The gaps add up to 4 x 168 + 250 + 418 = 1340 ms; 20 ms are allowed on top.
    EXPECT_LE(took, 1360);
    EXPECT_EQ(static_cast<int>(status.UseEarphone), 1) << "UseEarphone is put back";
    std::vector<std::string> tones;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("board tone ", 0) == 0) tones.push_back(line);
    // Each line holds period, duration and level. A duration of 5000 is 500 ms, longer than any
    // gap, so each note is cut short by the next and the last one by the closing silent line, 418
    // ms after its start.
    const std::vector<std::string> want = {
        "board tone 381 5000 0x0000", "board tone 341 5000 0x0000", "board tone 303 5000 0x0000",
        "board tone 255 5000 0x0000", "board tone 303 5000 0x0000", "board tone 255 5000 0x0000",
        "board tone 0 0 0x1414",
    };
    EXPECT_EQ(tones, want);
}

}  // namespace
