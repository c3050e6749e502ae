// Switch scanning on the virtual clock: the switch inputs' debouncing and ring, the device
// buttons with their lamps, the scan highlight's strips and nesting, the access-method table,
// and one-switch block scanning from press to posted key; the threads that meet in the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "scan_test_util.h"

using namespace access_methods;
using frame::status;

namespace {

std::vector<int> g_posted;
std::vector<std::pair<int, int>> g_signals;
bool g_locked = false;

struct ScanTest : ::testing::Test {
    void SetUp() override {
        scan_test::ResetScanning();
        g_posted.clear();
        g_signals.clear();
        g_locked = false;
        ScanHost.post_key = [](int code) {
            g_posted.push_back(code);
            return 1;
        };
        ScanHost.board_signal = [](int s, int on) { g_signals.emplace_back(s, on); };
        ScanHost.system_locked = [] { return g_locked; };
    }
    void TearDown() override { scan_test::StopScanning(); }
    static void ticks(int n) {
        for (int i = 0; i < n; ++i) frame::TimerTick();
    }
    static std::vector<int> events() {
        std::vector<int> out;
        for (int e; (e = SwitchEventGet()) != -1;) out.push_back(e);
        return out;
    }
};

// ---------------------------------------------------------------- debouncing

TEST_F(ScanTest, APressCountsOnlyWhenItOutlastsTheAcceptanceTime) {
    struct Case {
        int acc_time;     // index into the rate table
        int held_ticks;   // ticks the jack stays down
        bool event;
    } cases[] = {
        {0, 1, true},      // rate 3: accepted in the tick that sees it
        {10, 5, false},    // a bounce shorter than 1 s
        {10, 18, false},
        {10, 21, true},
        {4, 7, false},     // 40: eight ticks to accept
        {4, 9, true},
    };
    for (const Case& c : cases) {
        SetUp();
        IntSettingSet(status.AccTime, c.acc_time);
        SwitchTimersSetDelays();
        plat::board_set_switch(0, true);
        ticks(c.held_ticks);
        plat::board_set_switch(0, false);
        ticks(30);
        const std::vector<int> got = events();
        if (c.event)
            EXPECT_EQ(got, (std::vector<int>{0x10, -32768 | 0x10})) << "AccTime " << c.acc_time << " held " << c.held_ticks;
        else
            EXPECT_TRUE(got.empty()) << "AccTime " << c.acc_time << " held " << c.held_ticks;
    }
}

TEST_F(ScanTest, TwoInputsChangedInOneTickGiveEventsATickApart) {
    plat::board_set_switch(1, true);   // 0x08
    plat::board_set_switch(0, true);   // 0x10
    frame::KeySwitchBits = 0x02;       // the window's left Shift
    std::vector<std::vector<int>> per_tick;
    for (int i = 0; i < 4; ++i) {
        ticks(1);
        per_tick.push_back(events());
    }
    EXPECT_EQ(per_tick, (std::vector<std::vector<int>>{{0x10}, {0x08}, {0x02}, {}}));
}

TEST_F(ScanTest, AChatteringSwitchGivesNoEventAndWritesNothingPastTheRing) {
    IntSettingSet(status.AccTime, 2);
    for (int i = 0; i < 500; ++i) {
        plat::board_set_switch(2, i % 2 == 0);
        frame::KeySwitchBits = (i % 3) ? 0x1Eu : 0u;
        ticks(1);
    }
    frame::KeySwitchBits = 0;
    plat::board_set_switch(2, false);
    ticks(30);
    // Whatever was accepted comes in pairs, a release after each press.
    const std::vector<int> got = events();
    ASSERT_LE(got.size(), 7u);
    for (int e : got) EXPECT_NE(e & 0x7FFF, 0);
    EXPECT_EQ(SwitchesAccepted(), 0u);
}

TEST_F(ScanTest, AFullRingKeepsItsEventsAndNeverLosesARelease) {
    // Three presses held: their releases are owed; the fourth press has no room for its
    // own release beside them and is dropped, and so is its release.
    SwitchEventPut(0x10, 1);
    SwitchEventPut(0x08, 1);
    SwitchEventPut(0x04, 1);
    SwitchEventPut(0x02, 1);
    SwitchEventPut(0x02, 0);
    SwitchEventPut(0x10, 0);
    SwitchEventPut(0x08, 0);
    SwitchEventPut(0x04, 0);
    EXPECT_EQ(events(), (std::vector<int>{0x10, 0x08, 0x04, int16_t(0x8010), int16_t(0x8008), int16_t(0x8004)}));
    EXPECT_EQ(SwitchEventGet(), -1);
    // Pairs that are read as they come never fill it.
    for (int i = 0; i < 20; ++i) {
        SwitchEventPut(0x01, 1);
        SwitchEventPut(0x01, 0);
        EXPECT_EQ(events(), (std::vector<int>{0x01, int16_t(0x8001)}));
    }
}

// Counts the assertion reports made while it is installed.
struct ReportCounter {
    static inline std::atomic<int> reports{0};
    frame::ReportHandler before;
    int32_t reporting_off;
    ReportCounter() : reporting_off(frame::bReportingOff) {
        reports = 0;
        frame::bReportingOff = 0;
        before = frame::SetReportHandler([](const char*, const char*, const char*) {
            ++reports;
            return frame::REPORT_NOT_ASKED;
        });
    }
    ~ReportCounter() {
        frame::SetReportHandler(before);
        frame::bReportingOff = reporting_off;
    }
};

// Whether the events read back pair up per mask: a press first, then its release, and so
// on, ending released. Returns the first fault found, empty when there is none.
std::string UnpairedEvent(const std::vector<int>& events) {
    uint32_t down = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const uint32_t mask = static_cast<uint32_t>(events[i]) & 0x7FFF;
        const bool release = events[i] < 0;
        if (release != ((down & mask) != 0))
            return (release ? "a release without its press at event " : "a second press at event ") + std::to_string(i);
        down ^= mask;
    }
    if (down) return "no release for mask " + std::to_string(down);
    return {};
}

TEST_F(ScanTest, TouchAndTheJackOnTheSameSwitchActAsOneSwitch) {
    // The screen used as a switch and jack 2 both give mask 0x04: the switch is down while
    // either holds it, and the ring carries one press and one release for each time it is
    // down. Steps: T/t the touch down/up, J/j jack 2 (0x04) down/up, A/a jack 0 (0x10)
    // down/up. Nothing is read until the end.
    const int R4 = int16_t(0x8004), R10 = int16_t(0x8010);
    struct Case {
        const char* steps;
        std::vector<int> events;
    } cases[] = {
        {"TJtj", {0x04, R4}},   // the jack still holds when the touch ends
        {"JTjt", {0x04, R4}},   // the touch still holds when the jack lets go
        {"TJjt", {0x04, R4}},   // a jack tap inside a touch
        {"JTtj", {0x04, R4}},   // a touch inside a jack press
        {"TtJj", {0x04, R4, 0x04, R4}},
        // A ring nobody reads while jack 0 is held across three overlapping taps: the third
        // tap finds no room for its press and goes with its release; jack 0's release still
        // finds room.
        {"JTAjtJTjtTJjta", {0x04, 0x10, R4, 0x04, R4, R10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        scan_test::ResetScanning();
        ReportCounter counter;
        bool touch = false, jack = false, jack0 = false;
        for (const char* s = c.steps; *s; ++s) {
            const bool down = std::isupper(static_cast<unsigned char>(*s));
            if (std::toupper(*s) == 'T') {
                ScanTouchEvent(touch = down);
            } else {
                const bool a = std::toupper(*s) == 'A';
                (a ? jack0 : jack) = down;
                plat::board_set_switch(a ? 0 : 2, down);
                ticks(8);
            }
            const uint32_t held = ((touch || jack) ? 0x04u : 0u) | (jack0 ? 0x10u : 0u);
            EXPECT_EQ(SwitchesAccepted(), held) << "after step " << (s - c.steps);
        }
        const std::vector<int> got = events();
        EXPECT_EQ(got, c.events);
        EXPECT_EQ(UnpairedEvent(got), "");
        EXPECT_EQ(counter.reports, 0);
    }
}

// ---------------------------------------------------------------- buttons

TEST_F(ScanTest, AUserKeyPostsItsCodeAndLightsItsLamps) {
    plat::board_set_switch(8, true);
    ticks(2);
    EXPECT_EQ(g_posted, (std::vector<int>{233}));
    EXPECT_EQ(g_signals, (std::vector<std::pair<int, int>>{{11, 1}, {12, 1}}));
    EXPECT_EQ(ButtonsDown(), 0x80u);
    plat::board_set_switch(8, false);
    ticks(2);
    EXPECT_EQ(g_posted, (std::vector<int>{233, 0x80E9}));
    EXPECT_EQ(g_signals, (std::vector<std::pair<int, int>>{{11, 1}, {12, 1}, {11, 0}, {12, 0}}));
    EXPECT_EQ(events(), std::vector<int>{});   // buttons are no switch events
}

TEST_F(ScanTest, ThePowerButtonPostsThePowerKey) {
    plat::board_set_switch(5, true);
    ticks(1);
    plat::board_set_switch(5, false);
    ticks(1);
    EXPECT_EQ(g_posted, (std::vector<int>{209, 209 | 0x8000}));
}

TEST_F(ScanTest, AButtonRefusedByTheSystemLockPostsNeitherPressNorRelease) {
    frame::bVgxBoard = 1;
    g_locked = true;
    ScanHost.locked_buttons = [] { return uint32_t{0x20}; };
    IntSettingSet(status.SpCom, 2);
    plat::board_set_switch(6, true);   // the tools key, locked
    ticks(1);
    EXPECT_EQ(ButtonsDown(), 0x20u);
    plat::board_set_switch(6, false);
    ticks(1);
    EXPECT_TRUE(g_posted.empty());
    // A button the lock leaves free posts both.
    plat::board_set_switch(7, true);
    ticks(1);
    plat::board_set_switch(7, false);
    ticks(1);
    EXPECT_EQ(g_posted, (std::vector<int>{232, 232 | 0x8000}));
    frame::bVgxBoard = 0;
}

// ---------------------------------------------------------------- highlight

std::vector<uint16_t> screen_copy() {
    plat::Screen& s = plat::screen();
    auto lock = s.lock();
    return std::vector<uint16_t>(s.pixels(), s.pixels() + plat::kScreenWidth * plat::kScreenHeight);
}

void paint_pattern() {
    plat::Screen& s = plat::screen();
    auto lock = s.lock();
    for (int i = 0; i < plat::kScreenWidth * plat::kScreenHeight; ++i) s.pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 16);
}

TEST_F(ScanTest, TheFrameSitsAtItsRectangleAndLeavesTheScreenAsItWas) {
    paint_pattern();
    const std::vector<uint16_t> before = screen_copy();
    struct Case {
        int type, row, col, rows, cols;
        LedRect rect;
    } cases[] = {
        {1, 0, 0, 1, 9, {1, 141, 794, 93}},
        {1, 1, 0, 1, 9, {1, 232, 794, 93}},
        {8, 4, 8, 1, 1, {705, 505, 90, 93}},
        {1, 0, 0, 5, 1, {1, 141, 90, 457}},
        {24, 0, 0, 0, 0, {0, 0, 800, 68}},
        {8, 5, 3, 1, 1, {0, 0, 800, 68}},   // the row past the grid is the text area
        {32, 200, 300, 40, 50, {300, 200, 50, 40}},
    };
    const uint16_t red = plat::Screen::from_colorword(LED_COLOR);
    for (const Case& c : cases) {
        SetLed(c.type, c.row, c.col, c.rows, c.cols);
        EXPECT_EQ(LedCurrentFrame(), c.rect) << c.type << " " << c.row << " " << c.col;
        const std::vector<uint16_t> now = screen_copy();
        const LedRect& r = c.rect;
        auto px = [&](int x, int y) { return now[y * plat::kScreenWidth + x]; };
        for (int d = 0; d < 8; ++d) {
            EXPECT_EQ(px(r.x + d, r.y + r.height / 2), red);
            EXPECT_EQ(px(r.x + r.width / 2, r.y + d), red);
        }
        if (r.x + 8 < 800) {
            EXPECT_EQ(px(r.x + 9, r.y + r.height / 2), before[(r.y + r.height / 2) * 800 + r.x + 9]);
        }
    }
    SetLed(0, 0, 0, 0, 0);
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    EXPECT_TRUE(screen_copy() == before);
}

// The bottom rows of the layouts that fill the screen reach one pixel past it: their frames are
// cut back to the screen, every bar drawn, and never refused.
TEST_F(ScanTest, TheBottomRowsOfFullLayoutsAreFramedOnTheScreen) {
    ScanHost.key_pitch = [](int overlay, int* kw, int* kh) {
        if (overlay == 5) *kw = 66, *kh = 65;
        else *kw = 88, *kh = 91;
    };
    struct Case {
        int overlay, type, row, col, rows, cols;
        LedRect rect;
    } cases[] = {
        {5, 1, 6, 0, 1, 12, {1, 531, 795, 67}},    // the bottom row of 7 x 12
        {5, 8, 6, 11, 1, 1, {727, 531, 69, 67}},   // its last key
        {5, 8, 5, 11, 1, 1, {727, 466, 69, 68}},   // the row above is whole
        {6, 1, 4, 0, 1, 9, {1, 505, 795, 93}},     // overlay 6's bottom row
        {6, 1, 0, 0, 5, 1, {1, 141, 91, 457}},     // and its first column, all rows
    };
    const uint16_t red = plat::Screen::from_colorword(LED_COLOR);
    const int rows = Scan.rows, cols = Scan.cols, overlay = Scan.overlay;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " row " << c.row << " col " << c.col);
        Scan.overlay = c.overlay;
        Scan.rows = c.overlay == 5 ? 7 : 5;
        Scan.cols = c.overlay == 5 ? 12 : 9;
        SetLed(c.type, c.row, c.col, c.rows, c.cols);
        EXPECT_EQ(LedCurrentFrame(), c.rect);
        const std::vector<uint16_t> now = screen_copy();
        const LedRect& r = c.rect;
        auto px = [&](int x, int y) { return now[y * plat::kScreenWidth + x]; };
        for (int d = 0; d < 8; ++d) {
            EXPECT_EQ(px(r.x + r.width / 2, r.y + d), red) << "top bar";
            EXPECT_EQ(px(r.x + r.width / 2, r.y + r.height + 1 - d), red) << "bottom bar";
            EXPECT_EQ(px(r.x + d, r.y + r.height / 2), red) << "left bar";
        }
    }
    SetLed(0, 0, 0, 0, 0);
    Scan.rows = rows, Scan.cols = cols, Scan.overlay = overlay;
    ScanHost.key_pitch = nullptr;
}

TEST_F(ScanTest, SavesNestAndTheLastRestoreDrawsWhatWasAskedMeanwhile) {
    paint_pattern();
    const std::vector<uint16_t> before = screen_copy();
    SetLed(1, 0, 0, 1, 9);
    LedStateSave();
    EXPECT_TRUE(screen_copy() == before);
    LedStateSave();
    SetLed(1, 2, 0, 1, 9);             // while saved: nothing is drawn
    EXPECT_TRUE(screen_copy() == before);
    LedStateRestore();
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    LedStateRestore();
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 323, 794, 93}));
    // A clear request while saved: the restore draws nothing.
    LedStateSave();
    SetLed(0, 0, 0, 0, 0);
    LedStateRestore();
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    EXPECT_TRUE(screen_copy() == before);
}

TEST_F(ScanTest, AnUnpairedRestoreAndAFrameOffTheScreenAreRefused) {
    EXPECT_EQ(LedSaveDepth(), 0);
    LedStateRestore();                  // reported, nothing changes
    EXPECT_EQ(LedSaveDepth(), 0);
    SetLed(1, 0, 0, 1, 9);
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 794, 93}));
    LedStateSave();
    LedStateRestore();
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 794, 93}));   // later frames still come back

    // A prediction entry whose edges give a negative width, and a block past the screen.
    ScanHost.pred_entry = [](int, int* left, int* right, int* flags) {
        *left = 300, *right = 290, *flags = 1;
        return true;
    };
    SetLed(10, 0, 0, 0, 0);
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    SetLed(1, 9, 0, 3, 9);
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    SetLed(32, 590, 790, 40, 40);
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
}

TEST_F(ScanTest, UserKeyElementsLightTheLampOfTheKeyTheyPost) {
    struct Case {
        int element, code, signal, companion;
    } cases[] = {{0, 232, 7, 6}, {1, 233, 12, 11}, {2, 234, 14, 13}, {3, 208, 10, 9}};
    for (const Case& c : cases) {
        g_signals.clear();
        SetLed(12, 0, c.element, 0, 0);
        std::vector<std::pair<int, int>> on;
        for (auto s : g_signals)
            if (s.second) on.push_back(s);
        EXPECT_EQ(on, (std::vector<std::pair<int, int>>{{c.signal, 1}, {c.companion, 1}}));
        EXPECT_EQ(UserKeyCode(c.element), c.code);
        EXPECT_EQ(LedCurrentFrame(), LedRect{});
    }
}

// ---------------------------------------------------------------- access methods

TEST_F(ScanTest, TheSettingsNameTheirAccessMethodRow) {
    struct Case {
        int sel_tech, scan_type, direction, quarter, mode1, tracker, row;
    } cases[] = {
        {0, 2, 1, 1, 0, 1, 0},  {1, 0, 0, 0, 1, 0, 1},  {1, 0, 0, 1, 0, 0, 10}, {1, 2, 2, 0, 1, 0, 19},
        {2, 1, 1, 1, 0, 0, 28}, {2, 0, 1, 1, 1, 0, 30}, {4, 1, 0, 0, 0, 0, 33}, {3, 0, 0, 0, 0, 1, 35},
        {3, 0, 0, 0, 0, 0, 34}, {1, 1, 1, 1, 0, 0, 0},   // Hold with Extra Hit: no row
    };
    for (const Case& c : cases) {
        IntSettingSet(status.SelTech, c.sel_tech);
        IntSettingSet(status.ScanType, c.scan_type);
        IntSettingSet(status.ScanDirection, c.direction);
        IntSettingSet(status.QuarterRC, c.quarter);
        IntSettingSet(status.ScanMode1, c.mode1);
        IntSettingSet(status.Tracker, c.tracker);
        EXPECT_EQ(AccessMethodIndex(), c.row);
    }
    // Every row reads back as itself.
    for (int row = 0; row < ACCESS_METHODS; ++row) {
        SettingsReset(status);
        AccessMethodApply(row);
        EXPECT_EQ(AccessMethodIndex(), row);
    }
}

TEST_F(ScanTest, ChoosingDirectedKeepsThePatternSettings) {
    IntSettingSet(status.ScanDirection, 1);
    AccessMethodApply(30);
    EXPECT_EQ(status.SelTech, 2);
    EXPECT_EQ(status.ScanDirection, 1);
    EXPECT_EQ(status.QuarterRC, 0);
    IntSettingSet(status.Locations, 2);
    AccessMethodApply(32);   // no joystick on a 2 x 4 grid
    EXPECT_EQ(status.SelTech, 0);
    EXPECT_TRUE(ScanIsTouch());
}

// ---------------------------------------------------------------- block scanning

struct BlockScan : ScanTest {
    void SetUp() override {
        ScanTest::SetUp();
        IntSettingSet(status.SelTech, 1);
        IntSettingSet(status.SpCom, 2);
        IntSettingSet(status.Locations, 1);
        IntSettingSet(status.ScanSpeed, 10);        // a step every second
        IntSettingSet(status.ActivationDelay, 4);   // selected 0.4 s after the press
        ScanStart(0);
    }
    // One idle round of the logic thread.
    static void idle() {
        {
            frame::ProgramLockGuard lock;
            ScanIdle(true);
        }
        SwitchEventDispatch();
    }
    static void run(int n) {
        for (int i = 0; i < n; ++i) {
            frame::TimerTick();
            idle();
            idle();
        }
    }
    static void press(int input = 0) {
        plat::board_set_switch(input, true);
        run(2);
        plat::board_set_switch(input, false);
        run(2);
    }
};

TEST_F(BlockScan, APressStartsTheRowsAndTheKeyHighlightedAtThePressIsPosted) {
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
    press();
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 794, 93}));
    run(20);
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 232, 794, 93}));
    press();                                      // row 1: its keys
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 232, 90, 93}));
    run(20);
    EXPECT_EQ(LedCurrentFrame(), (LedRect{89, 232, 90, 93}));
    plat::board_set_switch(0, true);              // held past the selection
    run(12);
    EXPECT_EQ(g_posted, (std::vector<int>{0x11}));
    plat::board_set_switch(0, false);
    run(2);
    EXPECT_EQ(g_posted, (std::vector<int>{0x11, 0x11 | 0x8000}));
    // Scan Auto Restart (on by default) begins the next scan once the key is handled.
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 794, 93}));
    IntSettingSet(status.AutoRestart, 0);
    press();                                      // row 0's keys
    plat::board_set_switch(0, true);
    run(12);
    plat::board_set_switch(0, false);
    run(2);
    EXPECT_EQ(g_posted, (std::vector<int>{0x11, 0x11 | 0x8000, 0x00, 0x8000}));
    EXPECT_EQ(LedCurrentFrame(), LedRect{});
}

TEST_F(BlockScan, RescansRunOutAndTheGridIsAsBefore) {
    struct Case {
        int rescans, steps;   // five rows and the text area per round
    } cases[] = {{0, 6}, {2, 18}};
    for (const Case& c : cases) {
        SetUp();
        IntSettingSet(status.Rescans, c.rescans);
        paint_pattern();
        const std::vector<uint16_t> before = screen_copy();
        press();
        int shown = 0;
        for (int i = 0; i < 200 && Scan.rescans != -1; ++i) {
            const LedRect r = LedCurrentFrame();
            run(20);
            if (!(LedCurrentFrame() == r)) ++shown;
        }
        EXPECT_EQ(shown, c.steps) << "Rescans " << c.rescans;
        EXPECT_EQ(Scan.phase, 0);
        EXPECT_TRUE(screen_copy() == before);
        EXPECT_TRUE(g_posted.empty());
    }
}

TEST_F(BlockScan, APressWhileAKeyWaitsStartsAgainFromTheTop) {
    IntSettingSet(status.ActivationDelay, 10);
    ScanStart(0);
    press();
    press();                   // row 0's keys
    press();                   // key (0, 0) waits for the second timer
    EXPECT_EQ(Scan.phase, 3);
    press();                   // cancelled: back to the rows
    EXPECT_EQ(Scan.phase, 9);
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 794, 93}));
    run(40);
    EXPECT_TRUE(g_posted.empty());
}

TEST_F(BlockScan, ExtraHitHighlightsTheFirstKeyBeforeEnteringTheRow) {
    IntSettingSet(status.ScanMode1, 0);
    ScanStart(0);
    press();
    press();
    EXPECT_EQ(Scan.phase, 7);
    EXPECT_EQ(LedCurrentFrame(), (LedRect{1, 141, 90, 93}));
    press();
    EXPECT_EQ(Scan.phase, 10);
}

TEST_F(BlockScan, TheFireInputIsIgnoredAndTwoSwitchesNeverCountRescans) {
    press(4);   // mask 0x01
    EXPECT_EQ(Scan.rescans, -1);
    IntSettingSet(status.SelTech, 2);
    IntSettingSet(status.ScanMode1, 0);
    IntSettingSet(status.Rescans, 0);
    ScanStart(0);
    press(3);   // 0x02 steps
    for (int i = 0; i < 14; ++i) press(3);
    EXPECT_NE(Scan.rescans, -1);
    press(1);   // 0x08 selects: the current element is a row, whose keys follow
    EXPECT_EQ(Scan.phase, 10);
    press(1);
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(g_posted[1], g_posted[0] | 0x8000);
}

// ---------------------------------------------------------------- threads

TEST_F(ScanTest, TheRingTakesTouchesTicksAndReadsFromThreeThreads) {
    // The UI thread taps the screen as switch 0x04 while the timer thread works the five
    // jacks (jack 2 is 0x04 too) and the logic thread reads: whatever the interleaving, what
    // is read pairs up, and once everything is let go the switches read released.
    ReportCounter counter;
    std::atomic<int> ready{0};
    std::atomic<bool> ui_done{false}, stop{false};
    auto start_together = [&ready] {
        ++ready;
        while (ready < 3) std::this_thread::yield();
    };
    std::thread ui([&] {
        start_together();
        for (int i = 0; i < 2000; ++i) {
            ScanTouchEvent(1);
            std::this_thread::yield();
            ScanTouchEvent(0);
            std::this_thread::yield();
        }
        ui_done = true;
    });
    std::thread timer([&] {
        start_together();
        for (int i = 0; i < 2000 || !ui_done; ++i) {
            plat::board_set_switch(i % 5, (i / 5) % 2 == 0);
            frame::TimerTick();
            std::this_thread::yield();
        }
    });
    std::vector<int> read;
    std::thread logic([&] {
        start_together();
        while (!stop) {
            const int e = SwitchEventGet();
            if (e != -1) read.push_back(e);
            else std::this_thread::yield();
        }
    });
    timer.join();
    ui.join();
    stop = true;
    logic.join();
    for (int i = 0; i < 5; ++i) plat::board_set_switch(i, false);
    for (int i = 0; i < 40; ++i) {
        frame::TimerTick();
        for (int e; (e = SwitchEventGet()) != -1;) read.push_back(e);
    }
    EXPECT_GT(std::count_if(read.begin(), read.end(), [](int e) { return e > 0; }), 0);
    EXPECT_EQ(UnpairedEvent(read), "");
    EXPECT_EQ(SwitchesAccepted(), 0u);
    EXPECT_EQ(counter.reports, 0);
}

}  // namespace
