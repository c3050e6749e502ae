// The status strip (ui/status.cpp): lamps and their blinking, the gauges, the volume key
// functions, the status panel's labels and marks, the free space of the vocabulary volume and
// the icon-sequence bar, probed on the screen's pixels.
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
#include "menu_test_util.h"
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
#include "device/volume_keys.h"
#include "vocab/free_space.h"
#include "vocab/seq_bar.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

#include "display_fixture.h"
#include "support/screen_probe.h"

namespace fs = std::filesystem;

namespace {

using namespace screen_probe;

// The display started on a device root with the image's fonts and "\Storage Card\VOC", an
// empty record database, a trace file (stub calls and reports) and the strip's flags clear.
class StatusTest : public ui_test::DisplayFixture {
protected:
    void BeforeDisplay() override {
        root_.add_folder("Storage Card/VOC");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        vocab::DbInitMemory(1);
    }
    void SetUp() override {
        DisplayFixture::SetUp();
        ResetFlags();
    }
    void TearDown() override {
        ResetFlags();
        // A blinking lamp must not go on blinking into the next test.
        ui::statusStrip.bShiftOnce = 0;
        ui::UpdateShiftLamps();
        DisplayFixture::TearDown();
        plat::trace_close();
        fs::remove(trace_path_);
    }
    static void ResetFlags() {
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
        ui::statusStrip.bStatusAreaDrawn = 0;
        ui::bTopStripCovered = 0;
        ui::statusStrip.SeqBarRedrawRequest = 0;
        ui::statusStrip.SeqBarSuppress = 0;
        ui::bStatusKeysShown = 0;
        access_methods::bPointerCursor = 0;
        language::wpDisplay.bPredListShown = 0;
        ui::bSoftKeyPadShown = 0;
        apps::bDiagRunning = 0;
        apps::bDataLogRecording = 0;
        device::Battery.percent = 100;
        device::Battery.valid = 1;
        plat::board_set_charger((0) ? plat::Charger::Full : plat::Charger::Off);
    }

    // The trace lines written since the test began.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
    int TraceCount(const std::string& line) const {
        int n = 0;
        for (const std::string& l : Trace()) n += l == line;
        return n;
    }

    std::string trace_path_;
};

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

TEST_F(StatusTest, VolumeKeysStepWithinTheirRangeRedrawAndApplyTheLevel) {
    struct Case {
        void (*fn)();
        frame::IntSetting* setting;
        int top;
        int from, to;
    };
    const Case cases[] = {
        {device::VolumeUp, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 10, 11},
        {device::VolumeUp, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 20, 20},
        {device::VolumeDown, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 1, 0},
        {device::VolumeDown, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 0, 0},
        {device::EarVolumeUp, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 19, 20},
        {device::EarVolumeUp, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 20, 20},
        {device::EarVolumeDown, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 5, 4},
        {device::EarVolumeDown, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 0, 0},
    };
    int applied = 0;
    for (const Case& c : cases) {
        frame::IntSettingSet(*c.setting, c.from);
        ui::FillRectColor(430, c.top, 510, c.top + 5, 0x123456);
        c.fn();
        EXPECT_EQ(int32_t(*c.setting), c.to) << "from " << c.from;
        // Redrawn even at the limit.
        for (int i = 0; i < ui::GAUGE_BARS; ++i)
            EXPECT_EQ(Bar(i, c.top), C(i < c.to ? ui::GAUGE_BAR_COLOR : ui::GRID_COLOR)) << "from " << c.from;
        EXPECT_EQ(TraceCount("audio route 0"), ++applied);
    }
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

// ================================================================ free space

TEST(VocFreeSpace, KeepsTheReserveAndHoldsLargeVolumesAtTheLargestCount) {
    struct Case {
        int64_t free_bytes;
        uint32_t want;
    };
    const Case cases[] = {
        {-1, 0},                          // the volume could not be asked
        {0, 0},
        {2500000, 0},                     // exactly the reserve counts as full
        {2500001, 1},
        {100000000, 97500000},
        {int64_t{1} << 32, 0xFFFFFFFFu - 2500000},              // not its low 32 bits (0)
        {(int64_t{1} << 32) + 1000000, 0xFFFFFFFFu - 2500000},  // not 1,000,000
    };
    for (const Case& c : cases) EXPECT_EQ(vocab::VocFreeSpaceFrom(c.free_bytes), c.want) << c.free_bytes;
}

TEST_F(StatusTest, AVolumeWithRoomPassesTheCheckWithoutABuzz) {
    // The test's device root lies on a host volume with far more than the reserve free.
    EXPECT_GT(vocab::VocFreeSpace(0), 0u);
    EXPECT_EQ(vocab::CheckVocSpace(), 1);
    EXPECT_EQ(TraceCount("tone rasp"), 0);
}

// Without the vocabulary folder the volume cannot be asked: it counts as full, as does one
// with no more than the reserve free.
class VocSpaceBoxTest : public menu_test::MenuFixture {};

TEST_F(VocSpaceBoxTest, AFullVolumeBuzzesAndSaysSoInABox) {
    ASSERT_FALSE(plat::file_exists("\\Storage Card\\VOC"));
    EXPECT_EQ(vocab::VocFreeSpace(0), 0u);
    static int result;
    result = -1;
    StartLogic([] { result = vocab::CheckVocSpace(); });
    EXPECT_FALSE(LogicDone());   // the box waits for its OK
    Post(0);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
    const std::string trace = Trace();
    const size_t buzz = trace.find("tone rasp"), box = trace.find("msgbox \"" + std::string(ui::TXT[658]) + "\" answer 1");
    EXPECT_NE(buzz, std::string::npos) << trace;
    EXPECT_NE(box, std::string::npos) << trace;
    EXPECT_LT(buzz, box);
}

// ================================================================ sequence bar

// A spot inside slot i's icon area, away from any centred text.
int SlotSpotX(int i) { return 74 * i + 9 + 2; }
constexpr int SLOT_SPOT_Y = 75;
// The field of an icon that is not found: red F0, green and blue FF.
constexpr uint32_t kMissingIconWord = 0xFFFFF0;
const uint16_t kMissingIcon = C(kMissingIconWord);

TEST_F(StatusTest, SequenceBarDrawsAtMostFiveSlots) {
    const uint8_t icons[6] = {1, 2, 3, 4, 5, 6};
    const uint16_t beside = Px(390, SLOT_SPOT_Y);
    vocab::DrawSequenceBar(icons, 6, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), kMissingIcon) << i;
    // A sixth slot would start at x 379; the bar ends at 384 and nothing is drawn past it.
    EXPECT_EQ(Px(390, SLOT_SPOT_Y), beside);
    EXPECT_EQ(Px(383, SLOT_SPOT_Y), C(ui::WHITE));
    EXPECT_EQ(TraceCount("stub IconKeyLook 6"), 0);
}

TEST_F(StatusTest, SequenceBarSkipsUnchangedSlotsAndClearsThoseBeyondAShorterSequence) {
    const uint8_t three[3] = {7, 8, 9};
    vocab::DrawSequenceBar(three, 3, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), kMissingIcon);

    // Paint over the slots: a redraw of the same icons without full leaves them alone.
    for (int i = 0; i < 3; ++i) ui::FillRectColor(SlotSpotX(i), SLOT_SPOT_Y, SlotSpotX(i) + 3, SLOT_SPOT_Y + 3, 0x123456);
    vocab::DrawSequenceBar(three, 3, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), C(0x123456)) << i;

    // A changed icon is drawn again, the others not.
    const uint8_t changed[3] = {7, 10, 9};
    vocab::DrawSequenceBar(changed, 3, 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(0x123456));
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), kMissingIcon);
    EXPECT_EQ(Px(SlotSpotX(2), SLOT_SPOT_Y), C(0x123456));

    // A shorter sequence: the slots beyond it are cleared white, the first one stays.
    vocab::DrawSequenceBar(changed, 1, 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(0x123456));
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(ui::WHITE));
    EXPECT_EQ(Px(74 * 2 + 82, 134), C(ui::WHITE));
    EXPECT_EQ(Px(SlotSpotX(2), SLOT_SPOT_Y), C(ui::WHITE));

    // The full redraw a vocabulary masking requests clears the bar; the slots keep their memory.
    ui::statusStrip.SeqBarRedrawRequest = 1;
    vocab::DrawSequenceBar(changed, 1, 0);
    EXPECT_EQ(ui::statusStrip.SeqBarRedrawRequest.load(), 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(ui::WHITE));
}

TEST_F(StatusTest, SequenceBarShowsTheRecordsOfTheWholeSequenceAndOfItsCategories) {
    // A text record of the whole sequence {3, 4}, and a category record over {3, 4} and {3}.
    const uint8_t seq[2] = {3, 4};
    ASSERT_GE(vocab::DbWriteRecord(
                  vocab::SEQ_AREA, seq, 2,
                  {.message = "hello", .messageLen = 5, .iconName = "TEXTICON", .label = "Hi", .colour = 0x0000FF}),
              0);
    vocab::DrawSequenceBar(seq, 2, 1);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), kMissingIcon);   // no record: the key's icon
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(0x0000FF));    // the record's colour behind its text

    // A record that gives an icon name is drawn again even when the slot shows the icon.
    ui::FillRectColor(SlotSpotX(1), SLOT_SPOT_Y, SlotSpotX(1) + 3, SLOT_SPOT_Y + 3, 0x123456);
    vocab::DrawSequenceBar(seq, 2, 0);
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(0x0000FF));

    // Categories: key 196 and the first icons; the first icon's only with DoFirstCats.
    const uint8_t cat1[2] = {196, 3};
    const uint8_t cat2[3] = {196, 3, 4};
    ASSERT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, cat1, 2,
                                   {.iconName = "TEXTICON", .label = "Cat", .colour = 0x00FF00}),
              0);
    ASSERT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, cat2, 3,
                                   {.iconName = "TEXTICON", .label = "Cat", .colour = 0xFF0000}),
              0);
    struct Case {
        int mid, first;
        uint32_t slot0, slot1;
    };
    const Case cases[] = {
        {1, 0, kMissingIconWord, 0xFF0000},   // the category of both icons wins over the sequence's record
        {1, 1, 0x00FF00, 0xFF0000},
        {0, 1, kMissingIconWord, 0x0000FF},   // no categories at all
    };
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.DoMidSeqCats, c.mid);
        frame::IntSettingSet(frame::status.DoFirstCats, c.first);
        vocab::DrawSequenceBar(seq, 2, 1);
        EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(c.slot0)) << c.mid << c.first;
        EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(c.slot1)) << c.mid << c.first;
    }
}

// The pixels of the bar, (4, 73) to (384, 134).
std::vector<uint16_t> BarPixels() {
    std::vector<uint16_t> out;
    for (int y = 73; y <= 134; ++y)
        for (int x = 4; x <= 384; ++x) out.push_back(Px(x, y));
    return out;
}

TEST_F(StatusTest, SequenceBarShowsTheNameOfAFunctionLabelBetweenTextLabels) {
    // Three text slots from the category records of {3}, {3, 4} and {3, 4, 5}; the middle
    // label is a function element, the others plain text.
    frame::IntSettingSet(frame::status.DoMidSeqCats, 1);
    frame::IntSettingSet(frame::status.DoFirstCats, 1);
    const uint8_t seq[3] = {3, 4, 5};
    auto draw_with_middle_label = [&](const std::string& middle) {
        const char* labels[3] = {"Hi", middle.c_str(), "Yo"};
        for (int i = 0; i < 3; ++i) {
            uint8_t key[4] = {196, 3, 4, 5};
            vocab::DbDeleteRecord(vocab::SEQ_AREA, key, i + 2);
            EXPECT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, key, i + 2,
                                           {.iconName = "TEXTICON", .label = labels[i], .colour = 0xCCFFCC}),
                      0);
        }
        vocab::DrawSequenceBar(seq, 3, 1);
        return BarPixels();
    };

    // DIC-TIONARY-MENU (code 2) shows its name broken into lines at its hyphens, exactly as a
    // text label holding those lines would.
    std::string name = ui::CurrentFunctionNames[2];
    ASSERT_NE(name.find('-'), std::string::npos);
    std::string lines = name;
    std::replace(lines.begin(), lines.end(), '-', '\n');
    std::vector<uint16_t> function_bar;
    const std::string reports = Reports([&] { function_bar = draw_with_middle_label("\xA4\x02"); });
    EXPECT_EQ(reports, "");
    EXPECT_EQ(function_bar, draw_with_middle_label(lines));
    EXPECT_NE(function_bar, draw_with_middle_label(name)) << "the hyphens become line breaks";
    EXPECT_NE(function_bar, draw_with_middle_label("")) << "the slot is not left empty";

    // A lead byte before a code that names no function (a record from a vocabulary file): the
    // slot shows only its colour while its neighbours keep their texts, and nothing is reported.
    std::vector<uint16_t> bad_bar;
    EXPECT_EQ(Reports([&] { bad_bar = draw_with_middle_label("\xA4\xFA"); }), "");
    EXPECT_EQ(bad_bar, draw_with_middle_label(""));
    EXPECT_EQ(Count(SlotSpotX(1) - 2, 73, 73, 61, C(0xCCFFCC)), 73 * 61) << "only the colour";
}

TEST_F(StatusTest, SequenceBarStaysAsItIsWhileSuppressedOrMasked) {
    const uint8_t icons[2] = {1, 2};
    for (int which = 0; which < 2; ++which) {
        ui::statusStrip.SeqBarSuppress = which == 0;
        frame::IntSettingSet(frame::status.VocabMasking, which == 1);
        const std::vector<uint16_t> before = Snapshot();
        vocab::DrawSequenceBar(icons, 2, 1);
        EXPECT_EQ(Snapshot(), before) << which;
    }
    ui::statusStrip.SeqBarSuppress = 0;
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    vocab::DrawSequenceBar(icons, 2, 1);
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), kMissingIcon);
}

}  // namespace
