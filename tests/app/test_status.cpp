// The status strip (ui/status.cpp): lamps and their blinking, the gauges, the status panel's
// labels and marks, probed on the screen's pixels; the strip's sources as the roof installs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comm/fake_phone.h"
#include "access/headptr.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "platform/board.h"
#include "frame/Settings.h"
#include "ui/menu_test_util.h"
#include "device/battery.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "language/wp_displ.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

#include "ui/display_fixture.h"
#include "ui/status_fixture.h"
#include "support/screen_probe.h"

namespace fs = std::filesystem;

namespace {

using namespace screen_probe;
using status_test::StatusTest;

// The colour of every pixel of the inclusive rectangle is the colour; no pixel just outside it
// on its right and bottom is.
void ExpectRect(int left, int top, int right, int bottom, uint32_t colour, const std::string& what) {
    const uint16_t c = C(colour);
    EXPECT_EQ(Px(left, top), c) << what;
    EXPECT_EQ(Px(right, bottom), c) << what;
    EXPECT_EQ(Px(right, top), c) << what;
    EXPECT_EQ(Px(left, bottom), c) << what;
}

void ExpectLamp(int top, uint32_t colour, const std::string& what) {
    ExpectRect(ui::LAMP_LEFT, top, ui::LAMP_RIGHT, top + ui::LAMP_HEIGHT, colour, what);
}

// ================================================================ lamps

TEST_F(StatusTest, LampsLieAtTheirRectanglesInTheColoursOfTheirStates) {
    struct Case {
        int caps, second, output, out_method, speech;
        uint32_t shift_lamp, second_lamp, output_lamp, speech_lamp;
    };
    const Case cases[] = {
        {1, 1, 1, 0, 1, ui::LAMP_ON, ui::LAMP_ON, ui::LAMP_ON, ui::LAMP_ON},
        {0, 0, 0, 0, 0, ui::LAMP_OFF, ui::LAMP_OFF, ui::LAMP_OFF, ui::LAMP_OFF},
        {1, 0, 0, 2, 1, ui::LAMP_ON, ui::LAMP_OFF, ui::LAMP_OFF, ui::LAMP_ON},
        // Bluetooth output whose link is not connected shows green.
        {0, 1, 1, 2, 0, ui::LAMP_OFF, ui::LAMP_ON, ui::LAMP_ON, ui::LAMP_OFF},
    };
    for (const Case& c : cases) {
        const std::string what = "caps " + std::to_string(c.caps) + " second " + std::to_string(c.second) +
                                 " output " + std::to_string(c.output) + " speech " + std::to_string(c.speech);
        // Paint the strip so that every lamp must be drawn to show its colour.
        ui::FillRectColor(760, 70, 799, 139, 0x123456);
        frame::IntSettingSet(frame::status.CapsLock, c.caps);
        frame::IntSettingSet(frame::status.Output, c.output);
        frame::IntSettingSet(frame::status.OutMethod, c.out_method);
        frame::IntSettingSet(frame::status.SpeechOn, c.speech);
        ui::statusStrip.bSecondModifier = c.second;
        ui::RedrawStatusArea();
        ExpectLamp(ui::SHIFT_LAMP_TOP, c.shift_lamp, "shift, " + what);
        ExpectLamp(ui::SECOND_LAMP_TOP, c.second_lamp, "second, " + what);
        ExpectLamp(ui::OUTPUT_LAMP_TOP, c.output_lamp, "output, " + what);
        ExpectLamp(ui::SPEECH_LAMP_TOP, c.speech_lamp, "speech, " + what);
        // Nothing beyond the lamps' right and bottom edges.
        for (int top : {ui::SHIFT_LAMP_TOP, ui::SECOND_LAMP_TOP, ui::OUTPUT_LAMP_TOP, ui::SPEECH_LAMP_TOP}) {
            EXPECT_EQ(Px(ui::LAMP_RIGHT + 1, top), C(0x123456)) << what;
            EXPECT_EQ(Px(ui::LAMP_LEFT, top + ui::LAMP_HEIGHT + 1), C(0x123456)) << what;
            EXPECT_EQ(Px(ui::LAMP_LEFT - 1, top), C(0x123456)) << what;
        }
    }
}

TEST_F(StatusTest, AOneShotShiftBlinksTheShiftLampOnTheTimerTick) {
    struct Case {
        int caps;
        int ticks_per_phase;   // 50 ms ticks
    };
    for (const Case c : {Case{1, 5}, Case{0, 10}}) {
        frame::IntSettingSet(frame::status.CapsLock, c.caps);
        ui::statusStrip.bShiftOnce = 1;
        ui::UpdateShiftLamps();
        ExpectLamp(ui::SHIFT_LAMP_TOP, ui::LAMP_ON, "at once, caps " + std::to_string(c.caps));
        for (int phase = 0; phase < 4; ++phase) {
            const uint32_t now = phase % 2 ? ui::LAMP_OFF : ui::LAMP_ON;
            for (int t = 0; t < c.ticks_per_phase - 1; ++t) frame::TimerTick();
            ExpectLamp(ui::SHIFT_LAMP_TOP, now, "before the change, phase " + std::to_string(phase));
            frame::TimerTick();
            ExpectLamp(ui::SHIFT_LAMP_TOP, phase % 2 ? ui::LAMP_ON : ui::LAMP_OFF,
                       "after the change, phase " + std::to_string(phase));
        }
    }

    // The shift taken: the lamp shows CapsLock and stays so.
    ui::statusStrip.bShiftOnce = 0;
    frame::IntSettingSet(frame::status.CapsLock, 1);
    ui::UpdateShiftLamps();
    for (int t = 0; t < 25; ++t) frame::TimerTick();
    ExpectLamp(ui::SHIFT_LAMP_TOP, ui::LAMP_ON, "CapsLock after the shift");
}

TEST_F(StatusTest, TheBlinkLeavesTheLampAloneWhileStatusKeysAreShown) {
    frame::IntSettingSet(frame::status.CapsLock, 1);
    ui::statusStrip.bShiftOnce = 1;
    ui::UpdateShiftLamps();
    ui::bStatusKeysShown = 1;
    ui::FillRectColor(ui::LAMP_LEFT, ui::SHIFT_LAMP_TOP, ui::LAMP_RIGHT, ui::SHIFT_LAMP_TOP + 5, 0x123456);
    for (int t = 0; t < 20; ++t) frame::TimerTick();
    ExpectLamp(ui::SHIFT_LAMP_TOP, 0x123456, "status keys up");
    ui::bStatusKeysShown = 0;
    for (int t = 0; t < 5; ++t) frame::TimerTick();
    EXPECT_NE(Px(ui::LAMP_LEFT, ui::SHIFT_LAMP_TOP), C(0x123456));   // blinking again
}

TEST_F(StatusTest, TheStripIsNotDrawnUnderStatusKeysOrAPointerCursor) {
    frame::IntSettingSet(frame::status.SpeechOn, 1);
    for (int which = 0; which < 2; ++which) {
        ui::bStatusKeysShown = which == 0;
        access_methods::bPointerCursor = which == 1;
        const std::vector<uint16_t> before = Snapshot();
        ui::RedrawStatusArea();
        EXPECT_EQ(Snapshot(), before) << which;
        EXPECT_EQ(ui::statusStrip.bStatusAreaDrawn.load(), 0);
    }
}

TEST_F(StatusTest, WhileThePredictionListIsShownTheLampsAreDrawnButNotTheGauges) {
    test_support::FakePhone phone;
    comm::PhoneSetForTest(&phone, comm::PHONE_TYPE_MODEM);
    language::wpDisplay.bPredListShown = 1;
    frame::IntSettingSet(frame::status.Volume, 20);
    frame::IntSettingSet(frame::status.SpeechOn, 1);
    ui::FillRectColor(400, 70, 799, 139, 0x123456);
    ui::RedrawStatusArea();
    EXPECT_EQ(Px(431, ui::VOLUME_GAUGE_TOP), C(0x123456));
    EXPECT_EQ(Px(431, ui::BATTERY_GAUGE_TOP), C(0x123456));
    ExpectLamp(ui::SPEECH_LAMP_TOP, ui::LAMP_ON, "speech lamp");
    ExpectLamp(ui::SHIFT_LAMP_TOP, ui::LAMP_OFF, "shift lamp");
    EXPECT_EQ(ui::statusStrip.bStatusAreaDrawn.load(), 0);
    EXPECT_EQ(TraceCount("phone status 0x0000"), 0);

    language::wpDisplay.bPredListShown = 0;
    ui::RedrawStatusArea();
    EXPECT_EQ(Px(431, ui::VOLUME_GAUGE_TOP), C(ui::GAUGE_BAR_COLOR));
    EXPECT_EQ(TraceCount("phone status 0x0000"), 1) << "the phone's icons are redrawn";
    comm::PhoneSetForTest(nullptr, 0);
}

// ================================================================ gauges

// The colour of bar i of the gauge at top (its first column), and of the gap after it.
uint16_t Bar(int i, int top) { return Px(ui::GAUGE_FIRST_BAR + 4 * i, top); }

TEST_F(StatusTest, VolumeGaugesDrawOneBarPerStep) {
    for (int volume : {0, 1, 10, 19, 20}) {
        frame::IntSettingSet(frame::status.Volume, volume);
        frame::IntSettingSet(frame::status.EarVolume, 20 - volume);
        ui::DrawVolumeGauge();
        ui::DrawEarVolumeGauge();
        for (int i = 0; i < ui::GAUGE_BARS; ++i) {
            EXPECT_EQ(Bar(i, ui::VOLUME_GAUGE_TOP), C(i < volume ? ui::GAUGE_BAR_COLOR : ui::GRID_COLOR))
                << "volume " << volume << " bar " << i;
            EXPECT_EQ(Bar(i, ui::EAR_VOLUME_GAUGE_TOP), C(i < 20 - volume ? ui::GAUGE_BAR_COLOR : ui::GRID_COLOR))
                << "earphone " << 20 - volume << " bar " << i;
            // A bar is 3 pixels wide and 6 high; the fourth column is the field.
            const int x = ui::GAUGE_FIRST_BAR + 4 * i;
            EXPECT_EQ(Px(x + 3, ui::VOLUME_GAUGE_TOP + 5), C(ui::GRID_COLOR));
            if (i < volume) {
                EXPECT_EQ(Px(x + 2, ui::VOLUME_GAUGE_TOP + 5), C(ui::GAUGE_BAR_COLOR));
            }
        }
        EXPECT_EQ(Px(ui::GAUGE_FIELD_LEFT, ui::VOLUME_GAUGE_TOP), C(ui::GRID_COLOR));
        EXPECT_EQ(Px(ui::GAUGE_FIELD_RIGHT, ui::VOLUME_GAUGE_TOP + 5), C(ui::GRID_COLOR));
    }
}

TEST_F(StatusTest, BatteryGaugeBarsFollowTheChargeAndThePower) {
    constexpr uint32_t R = ui::BATTERY_RED, O = ui::BATTERY_ORANGE, G = ui::BATTERY_GREEN, K = ui::BLACK,
                       P = ui::GAUGE_BAR_COLOR;
    struct Case {
        int percent, valid, external;
        std::vector<uint32_t> bars;   // the colours of the bars drawn, from the left
    };
    const Case cases[] = {
        {0, 1, 0, {R}},
        {12, 1, 0, {R, R, R}},
        {37, 1, 0, {R, R, R, O, O, O, O, G}},
        {100, 1, 0, {R, R, R, O, O, O, O, G, G, G, G, G, G, G, G, G, G, G, G, G}},
        {130, 1, 0, {R, R, R, O, O, O, O, G, G, G, G, G, G, G, G, G, G, G, G, G}},
        {37, 0, 0, {K, K, K, K, K, K, K, K}},
        {12, 1, 1, {P, P, P}},
        {-10, 1, 0, {}},   // below the empty battery: no bar
    };
    ui::statusStrip.bStatusAreaDrawn = 1;
    for (const Case& c : cases) {
        device::Battery.percent = c.percent;
        device::Battery.valid = c.valid;
        plat::board_set_charger((c.external) ? plat::Charger::Full : plat::Charger::Off);
        ui::DrawBatteryGauge();
        for (int i = 0; i < ui::GAUGE_BARS; ++i) {
            const uint32_t want = i < static_cast<int>(c.bars.size()) ? c.bars[i] : ui::GRID_COLOR;
            EXPECT_EQ(Bar(i, ui::BATTERY_GAUGE_TOP), C(want)) << c.percent << "% bar " << i;
            EXPECT_EQ(Px(ui::GAUGE_FIRST_BAR + 4 * i + 2, ui::BATTERY_GAUGE_TOP + 5), C(want));
        }
    }
}

TEST_F(StatusTest, TheBatteryGaugeWaitsForTheStripAndStaysAwayFromCoveredScreens) {
    device::Battery.percent = 50;
    auto drawn = [] {
        ui::FillRectColor(430, 81, 510, 86, 0x123456);
        ui::DrawBatteryGauge();
        return Px(431, 81) != C(0x123456);
    };
    EXPECT_FALSE(drawn());   // the strip was never drawn
    ui::RedrawStatusArea();
    EXPECT_TRUE(drawn());
    apps::bDiagRunning = 1;
    EXPECT_FALSE(drawn());
    apps::bDiagRunning = 0;
    ui::bSoftKeyPadShown = 1;
    EXPECT_FALSE(drawn());
    ui::bSoftKeyPadShown = 0;
    language::wpDisplay.bPredListShown = 1;
    EXPECT_FALSE(drawn());
}

// ================================================================ status panel

// The leftmost and rightmost columns with a black pixel in the band, -1 when none.
std::pair<int, int> InkColumns(int left, int top, int right, int bottom) {
    int first = -1, last = -1;
    for (int x = left; x <= right; ++x)
        for (int y = top; y <= bottom; ++y)
            if (Px(x, y) == C(ui::BLACK)) {
                if (first < 0) first = x;
                last = x;
            }
    return {first, last};
}

TEST_F(StatusTest, ThePanelRightAlignsItsLabelsBeforeTheLampsAndDrawsItsMarks) {
    // The English labels (a state of the test's own: the program's stays as it is).
    ui::ScreenLanguageState english;
    ui::SetScreenLanguage(english, ui::LA_ENGLISH);
    apps::bDataLogRecording = 1;
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    ui::DrawStatusPanel();
    // "Caps Lock" (9 characters) starts at 674 + 2 * 8, "Ctrl" at 674 + 7 * 8; both end by 762.
    struct Label {
        int y, length;
    };
    // The band right of the clock's field, which ends at x 672 (the time's width varies).
    for (const Label l : {Label{76, 9}, Label{91, 4}, Label{106, 6}, Label{121, 6}}) {
        const auto [first, last] = InkColumns(673, l.y, 768, l.y + 11);
        const int start = 674 + (11 - l.length) * 8;
        EXPECT_GE(first, start) << l.y;
        EXPECT_LT(first, start + 8) << l.y;
        EXPECT_LE(last, 762) << l.y;
        EXPECT_GT(last, 762 - 8) << l.y;
    }
    // The recording mark, green while the log records.
    EXPECT_EQ(Px(691, 121), C(ui::BATTERY_GREEN));
    EXPECT_EQ(Px(692, 129), C(ui::BATTERY_GREEN));
    EXPECT_EQ(Px(697, 130), C(ui::BATTERY_GREEN));
    EXPECT_EQ(Px(693, 128), C(ui::GRID_COLOR));   // inside the L
    // "DV" in its dark green while masking is on.
    bool green = false;
    for (int x = 685; x < 701; ++x)
        for (int y = 91; y < 103; ++y) green = green || Px(x, y) == C(ui::DV_GREEN);
    EXPECT_TRUE(green);
    // The clock: the time in black on its grey field, from x 542.
    const auto [clock_first, clock_last] = InkColumns(537, 74, 672, 91);
    EXPECT_GE(clock_first, 542);
    EXPECT_GT(clock_last, clock_first);
    EXPECT_EQ(Px(537, 74), C(ui::GRID_COLOR));
    // While the prediction list covers the strip the clock is not drawn.
    ui::FillRectColor(537, 74, 672, 91, 0x123456);
    language::wpDisplay.bPredListShown = 1;
    ui::DrawClock();
    language::wpDisplay.bPredListShown = 0;
    EXPECT_EQ(InkColumns(537, 74, 672, 91).first, -1);
    EXPECT_EQ(Px(600, 80), C(0x123456));

    apps::bDataLogRecording = 0;
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    ui::DrawRecordMark();
    ui::DrawDvIndicator();
    EXPECT_EQ(Px(691, 121), C(ui::GRID_COLOR));
    EXPECT_EQ(Px(697, 130), C(ui::GRID_COLOR));
    for (int x = 685; x < 701; ++x)
        for (int y = 91; y < 103; ++y) ASSERT_EQ(Px(x, y), C(ui::GRID_COLOR)) << x << "," << y;
}

}  // namespace
