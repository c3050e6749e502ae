// Mouse emulation's command strings on a recording text route: relative moves with their signs,
// preset places from the calibrated screen size, the menu steps and menu-bar macros of a PC and
// of a Mac, the nudges, the button actions and their bounds; continuous movement as a string on
// the serial route and as a repeat of posted steps on the USB route (virtual clock).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/mouse.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/window.h"

using namespace access_methods;
using frame::status;

namespace {

// Each entry is one puts call, so the expected lists also fix how a macro is split: a Mac menu
// macro arrives as one string of five commands, a Mac nudge as three strings.
std::vector<std::string> g_mouse_sent;
// Steps posted by the USB repeat. They are kept apart from g_mouse_sent because posting a step
// sends no text; the text comes later, from MouseGoStep.
std::vector<plat::Point> g_mouse_posted;

struct Mouse : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        frame::SettingsReset(status);
        frame::bReportingOff = 1;
        g_mouse_sent.clear();
        g_mouse_posted.clear();
        MouseHost.puts = [](const char* text) {
            std::string s(text);
            for (char& c : s)
                if (c == 0x1B) c = '^';   // ESC shown as "^"
            g_mouse_sent.push_back(s);
            return 1;
        };
        MouseHost.post_main = [](uint32_t message, uint64_t wParam, int64_t lParam) {
            // A failed ASSERT returns from the lambda at once, so a foreign message fails the test
            // and adds no point to the record.
            ASSERT_EQ(message, MSG_MOUSE_MOVE);
            ASSERT_EQ(wParam, 0u);
            // The cast to unsigned keeps the bit pattern, so negative steps such as (-10, -10)
            // come through the packing unchanged.
            g_mouse_posted.push_back(plat::unpack_point(static_cast<uint64_t>(lParam)));
        };
    }
    void TearDown() override {
        // On the serial route MouseStop sends a stop string, on the USB route it ends the repeat
        // silently. A test may leave OutMethod at 0, so route 1 is set before the stop.
        frame::IntSettingSet(status.OutMethod, 1);
        MouseStop();
        // The hooks go back to their defaults only after the stop, so no running repeat is left to
        // call them.
        MouseHost = MouseServices{};
    }
    // Three ticks make the 12 units of one repeat step, so a tick counts as 4 units here.
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) frame::TimerTick();
    }
};

TEST_F(Mouse, MovesAlwaysWriteTheSignAndFollowTheComputerType) {
    MouseMove(-5, 12);
    MouseMove(0, 0);
    // Zero is written with a plus sign, so both numbers carry a sign in every move.
    EXPECT_EQ(g_mouse_sent, (std::vector<std::string>{"^,move,-5,+12.", "^,move,+0,+0."}));

    struct Case {
        int remote, row;
        const char* sent;
    } cases[] = {
        {0, 0, "^,move,+0,-81."},    {1, 0, "^,move,+0,-270."},  {0, 5, "^,move,+74,+31."},
        {1, 13, "^,move,-249,-104."}, {0, 17, "^,move,+8,-8."},  {1, 31, "^,move,-4,-4."},
    };
    for (const Case& c : cases) {
        // The whole vector is compared, so what the previous row sent must be gone first.
        g_mouse_sent.clear();
        frame::IntSettingSet(status.RemoteType, c.remote);
        EXPECT_TRUE(MouseMoveEntry(c.row));
        EXPECT_EQ(g_mouse_sent, std::vector<std::string>{c.sent}) << "row " << c.row << " remote " << c.remote;
    }
    g_mouse_sent.clear();
    // The rows tried are the one below the first, the count itself (one past the last row) and a
    // far larger one.
    for (int row : {-1, MOUSE_MOVES, 255}) EXPECT_FALSE(MouseMoveEntry(row)) << row;
    for (int row : {-1, MOUSE_SETTINGS, 255}) EXPECT_FALSE(MouseSetPosition(row)) << row;
    EXPECT_TRUE(g_mouse_sent.empty()) << "a row out of range sends nothing";
}

TEST_F(Mouse, SettingsGoToPlacesStepMenusAndNudge) {
    frame::IntSettingSet(status.IBMwidth, 1024);
    frame::IntSettingSet(status.IBMheight, 768);
    frame::IntSettingSet(status.MACwidth, 1200);
    frame::IntSettingSet(status.MACheight, 800);
    // The sizes set above show in the results: row 4 on the PC is half of 1024 x 768, giving 512,
    // 384. Row 10 is three steps of row 9 on the PC and 3 x 45 = 135 on the Mac. PC row 14 opens
    // the menu bar and row 21, seven further, adds seven rights. Mac row 22 goes up 70, left 40
    // and down 70, so the net move is 40 to the left.
    struct Case {
        int remote, row;
        std::vector<std::string> sent;
    } cases[] = {
        {0, 0, {"^,goto,+25,+76."}},
        {0, 4, {"^,goto,+512,+384."}},
        {0, 8, {"^,goto,+988,+744."}},
        {1, 2, {"^,goto,+1158,+80."}},
        {0, 9, {"^down."}},
        {0, 10, {"^down.^down.^down."}},
        {0, 11, {"^left."}},
        {1, 10, {"^,move,+0,+135."}},
        {1, 11, {"^,move,-90,+0."}},
        {1, 13, {"^,move,+0,-45."}},
        {0, 14, {"^esc.^esc.^alt.^up."}},
        {0, 21, {"^esc.^esc.^alt.^up.^right.^right.^right.^right.^right.^right.^right."}},
        {1, 16, {"^,goto,+0,+0.^,moureset.^,goto,+280,+25.^,moulock.^,move,+0,+45."}},
        {1, 21, {"^,goto,+0,+0.^,moureset.^,goto,+1715,+25.^,moulock.^,move,+0,+45."}},
        {0, 22, {}},
        {1, 22, {"^,move,+0,-70.", "^,move,-40,+0.", "^,move,+0,+70."}},
        {1, 23, {"^,move,+0,-70.", "^,move,+40,+0.", "^,move,+0,+70."}},
    };
    for (const Case& c : cases) {
        g_mouse_sent.clear();
        frame::IntSettingSet(status.RemoteType, c.remote);
        // The result is true even for PC row 22, which sends nothing: it tells that the row is in
        // range, not that text went out.
        EXPECT_TRUE(MouseSetPosition(c.row));
        EXPECT_EQ(g_mouse_sent, c.sent) << "row " << c.row << " remote " << c.remote;
    }
}

TEST_F(Mouse, ButtonActionsAndTheirBounds) {
    // Actions 0 to 3 are lock, release, click and double click of the left button, 4 to 7 the same
    // for the right, so action 6 is a right click.
    for (int action = 0; action < MOUSE_BUTTON_CMDS; ++action) MouseButton(action);
    EXPECT_EQ(g_mouse_sent, (std::vector<std::string>{"^,moulock,left.", "^,mourel,left.", "^,click,left.",
                                                 "^,dblclick,left.", "^,moulock,right.", "^,mourel,right.",
                                                 "^,click,right.", "^,dblclick,right."}));
    g_mouse_sent.clear();
    MouseButton(-1);
    MouseButton(MOUSE_BUTTON_CMDS);
    EXPECT_TRUE(g_mouse_sent.empty());
}

TEST_F(Mouse, ContinuousMovementIsAStringOnTheSerialRouteAndARepeatOnUsb) {
    frame::IntSettingSet(status.OutMethod, 0);
    MouseGo(3, 4);
    MouseGo(9, 2);   // out of range: the second direction
    MouseStop();
    EXPECT_EQ(g_mouse_sent, (std::vector<std::string>{"^,mougo,downright,4.", "^,mougo,upright,2.", "^,moustop."}));
    EXPECT_FALSE(MouseGoRunning());

    g_mouse_sent.clear();
    frame::IntSettingSet(status.OutMethod, 1);
    MouseGo(3, 4);
    EXPECT_TRUE(MouseGoRunning());
    // Two ticks are 8 units, still short of the 12 that a step takes.
    Ticks(2);
    EXPECT_TRUE(g_mouse_posted.empty()) << "the first step after 12 units";
    Ticks(1);
    ASSERT_EQ(g_mouse_posted.size(), 1u);
    EXPECT_EQ(g_mouse_posted[0], (plat::Point{4, 4}));
    // Nine ticks are 36 units, three more steps on top of the first.
    Ticks(3 * 3);
    EXPECT_EQ(g_mouse_posted.size(), 4u) << "one step every 12 units";
    MouseGo(7, 10);   // a new direction takes over the running repeat
    Ticks(3);
    EXPECT_EQ(g_mouse_posted.back(), (plat::Point{-10, -10}));
    MouseStop();
    EXPECT_FALSE(MouseGoRunning());
    // This count is used again at the end of the test. It stays valid because the later MouseGo
    // calls get no ticks until the route has changed.
    const size_t steps = g_mouse_posted.size();
    Ticks(12);
    EXPECT_EQ(g_mouse_posted.size(), steps) << "stopped";
    EXPECT_TRUE(g_mouse_sent.empty()) << "the repeat only posts; the window sends";
    // A posted step can still be waiting when the repeat stops, so MouseGoStep sends text only
    // while movement is running.
    MouseGoStep(plat::pack_point(4, 4));
    EXPECT_TRUE(g_mouse_sent.empty()) << "a step posted before the stop is dropped";
    MouseGo(3, 4);
    MouseGoStep(plat::pack_point(4, 4));
    EXPECT_EQ(g_mouse_sent, std::vector<std::string>{"^,move,+4,+4."}) << "the window's step while moving";
    MouseStop();
    g_mouse_sent.clear();

    // A goto stops the repeat; a change of route ends it at its next step.
    MouseGo(0, 1);
    MouseGoto(10, 20);
    EXPECT_FALSE(MouseGoRunning());
    EXPECT_EQ(g_mouse_sent, std::vector<std::string>{"^,goto,+10,+20."});
    MouseGo(0, 1);
    // Changing the setting does not stop the repeat by itself. After three ticks the step falls
    // due, finds the other route, and ends the repeat without posting.
    frame::IntSettingSet(status.OutMethod, 0);
    Ticks(3);
    EXPECT_FALSE(MouseGoRunning());
    EXPECT_EQ(g_mouse_posted.size(), steps);
}

}  // namespace
