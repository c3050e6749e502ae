// Pointer devices: the head pointer's and the serial mouse's packets, scaling with soft edges,
// smoothing and the dead band, the hit test and dwell selection on the virtual clock, the
// front-key zones, the cursor's colours and parking.
#include <gtest/gtest.h>

#include <vector>

#include "access/headptr.h"
#include "platform/cursor.h"
#include "scan_test_util.h"

namespace {

using namespace access_methods;

// Codes handed to post_key, in order. A dwell selection gives two: the key, then the same key with
// 0x8000 set.
std::vector<int> g_pointer_posted;

// A 5 x 9 grid of 88 x 91 keys below y 141, as the default page.
int pointer_grid_hit(int x, int y, int* kx, int* ky) {
    // Above the keys the function returns before kx and ky are written, so a caller may use them
    // only when the result is not -1.
    if (y < 141) return -1;
    // Points past the last row or column count as the last one. For (396, 296), row is 155 / 91 =
    // 1 and column 396 / 88 = 4, which gives key 0x14 with its corner at (352, 232).
    const int row = std::min((y - 141) / 91, 4), col = std::min(x / 88, 8);
    *kx = col * 88, *ky = 141 + row * 91;
    return row << 4 | col;
}

// Each test starts from reset scanning and pointer state, with default host hooks except the grid
// hit test and the key recorder. Tests then drive the pointer by packet bytes or direct calls and
// read the outcome from PointerStateGet, the switch events or the posted keys.
class PointerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::ResetScanning();
        g_pointer_posted.clear();
        PointerStateReset();
        PointerHost = PointerServices{};
        PointerHost.hit_test = pointer_grid_hit;
        // Dwell selections leave through the scanning host's hook, not the pointer's, so the
        // recorder is placed there.
        ScanHost.post_key = [](int code) {
            g_pointer_posted.push_back(code);
            return 1;
        };
    }
    void TearDown() override {
        PointerStateReset();
        PointerHost = PointerServices{};
        scan_test::StopScanning();
    }
    static void Head(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) HeadPointerReceive(b);
    }
    static void Mouse(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) SerialMouseReceive(b);
    }
};

TEST(PointerPackets, HeadPointerPacketsAndStrayBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<std::pair<int, int>> points;
    };
    // The first byte has its top bit set and carries the high bits: the low four for x, the next
    // three for y. Each value then takes seven bits and six bits from two more bytes. For A2 60 00
    // 34 00, x is 2 << 13 | 0x60 << 6 = 22528 and y is 2 << 13 | 0x34 << 6 = 19712.
    const Case cases[] = {
        {{0x80, 0, 0, 0, 0}, {{0, 0}}},
        {{0xA2, 0x60, 0x00, 0x34, 0x00}, {{22528, 19712}}},           // the centre of view
        {{0xFF, 0x7F, 0x3F, 0x7F, 0x3F}, {{131071, 65535}}},           // the largest values
        {{0x01, 0x02, 0xA2, 0x60, 0x00, 0x34, 0x00, 0x05}, {{22528, 19712}}},   // strays dropped
        {{0x80, 0x01, 0xA2, 0x60, 0x00, 0x34, 0x00}, {{22528, 19712}}},   // a cut packet restarts
        {{0x80, 0x01, 0x02}, {}},
    };
    for (const Case& c : cases) {
        // A fresh packet for each case keeps the bytes of a cut packet from running into the next
        // one.
        HeadPointerPacket p;
        std::vector<std::pair<int, int>> got;
        for (uint8_t b : c.bytes) {
            int x = -1, y = -1;
            // A point is recorded only when the put reports a full packet, so the list checks the
            // number of packets as well as their values.
            if (HeadPointerPacketPut(p, b, &x, &y)) got.emplace_back(x, y);
        }
        EXPECT_EQ(got, c.points) << "first byte " << int(c.bytes[0]);
    }
}

TEST(PointerPackets, SerialMousePackets) {
    struct Case {
        std::vector<uint8_t> bytes;
        int result, dx, dy, button;
    };
    // Bit 0x40 marks the start byte and 0x20 the button; its low two bits are the top of dx and
    // the next two the top of dy. In 43 3F 00, dx is 3 << 6 | 0x3F = 255, read as a signed byte:
    // -1. In 4C 00 01, dy is 0xC1 = 193, which is -63.
    const Case cases[] = {
        {{0x43, 0x3F, 0x00}, MOUSE_REPORT, -1, 0, 0},
        {{0x60, 0x05, 0x3F}, MOUSE_REPORT, 5, 63, 0x20},
        {{0x4C, 0x00, 0x01}, MOUSE_REPORT, 0, -63, 0},
        {{0x12, 0x43, 0x3F, 0x00}, MOUSE_REPORT, -1, 0, 0},     // a byte before the start dropped
        {{0x43, 0x3F, 0x40, 0x01, 0x02}, MOUSE_REPORT, 1, 2, 0},  // a new start byte cuts the packet
        {{0xC3, 0xBF, 0x80}, MOUSE_REPORT, -1, 0, 0},             // seven data bits on the line
    };
    for (const Case& c : cases) {
        SerialMousePacket p;
        int result = MOUSE_PARTIAL, dx = 99, dy = 99, button = 99;
        // Only the last byte's result is kept, so each case must complete its packet exactly on
        // its final byte. The 99s show up if an output was never written.
        for (uint8_t b : c.bytes) result = SerialMousePacketPut(p, b, &dx, &dy, &button);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(button, c.button);
    }
}

TEST_F(PointerTest, TheCentreOfViewLandsOnTheMiddleKeyAfterTheDeadBand) {
    Head({0xA2, 0x60, 0x00, 0x34, 0x00});
    const PointerStateView s = PointerStateGet();
    // The centre of view scales to 400 across; the dead band leaves the point 3 short of it.
    EXPECT_EQ(s.prev_x, 397);
    EXPECT_EQ(s.prev_y, 297);
    EXPECT_EQ(s.current_key, 0x14);
    // A head packet sets the idle count to 0, while after a mouse packet it reads -1.
    EXPECT_EQ(s.idle, 0);
    // Small tremors inside the dead band leave the point where it is.
    Head({0xA2, 0x60, 0x01, 0x34, 0x01});
    EXPECT_EQ(PointerStateGet().prev_x, 397);
    EXPECT_EQ(PointerStateGet().prev_y, 297);
}

TEST_F(PointerTest, SoftEdgesDragTheOffsets) {
    IntSettingSet(frame::status.HorizAdjust, 4);
    // Raw (0, 0): x 22528 / 12.8 + 400 = 2160, beyond the right edge by 1210.
    Head({0x80, 0, 0, 0, 0});
    EXPECT_EQ(PointerStateGet().offset_x, -1210);
    // The raw point lies beyond the top edge at -100, so the offset becomes whatever brings the
    // scaled y back to exactly -100.
    EXPECT_EQ(PointerStateGet().offset_y, -100 - PointerScaleY(0));
    // Far down: the bottom edge holds the point at 750, packet after packet.
    PointerStateReset();
    Head({0xF2, 0x60, 0x00, 0x7F, 0x3F});
    // The raw y of the packet above, put together by hand: 7 from the first byte, then the seven
    // and six bits, 65535 in all.
    const int sy = PointerScaleY(7 << 13 | 0x7F << 6 | 0x3F);
    EXPECT_EQ(PointerStateGet().offset_y, 750 - sy);
    Head({0xF2, 0x60, 0x00, 0x7F, 0x3F});
    EXPECT_EQ(PointerStateGet().offset_y, 750 - sy) << "a point at the edge does not drag again";
}

TEST_F(PointerTest, CentringOnCommandUsesTheLastRawPoint) {
    IntSettingSet(frame::status.CCHPMode, 1);
    // Centring works from the last raw point received, so a packet has to come before CCHPModeOn.
    // The offsets are then chosen to bring that point to (400, 300).
    Head({0x80, 0, 0, 0, 0});
    CCHPModeOn();
    EXPECT_EQ(frame::status.CCHPMode, 1);
    EXPECT_EQ(PointerStateGet().offset_x, 400 - PointerScaleX(0));
    EXPECT_EQ(PointerStateGet().offset_y, 300 - PointerScaleY(0));
    CCHPModeOff();
    EXPECT_EQ(frame::status.CCHPMode, 0);
}

TEST_F(PointerTest, MouseMovesScaleAndStopAtTheEdges) {
    // HorizAdjust and VertAdjust 5: factor 1.4.
    Mouse({0x40, 0x1E, 0x1E});   // +30, +30
    // The pointer starts from 0 after the reset, and 30 x 1.4 = 42.
    EXPECT_EQ(PointerStateGet().prev_x, 42);
    EXPECT_EQ(PointerStateGet().prev_y, 42);
    EXPECT_EQ(PointerStateGet().idle, -1);
    // One move is 127 x 1.4, about 178 pixels, so twenty are far more than the width from -150 to
    // 950 and the pointer must end on the edge.
    for (int i = 0; i < 20; ++i) Mouse({0x41, 0x3F, 0x00});   // +127 across
    EXPECT_EQ(PointerStateGet().prev_x, 950);
    for (int i = 0; i < 20; ++i) Mouse({0x42, 0x01, 0x00});   // -127 back
    EXPECT_EQ(PointerStateGet().prev_x, -150);
    for (int i = 0; i < 20; ++i) Mouse({0x44, 0x00, 0x3F});   // +127 down
    // The mouse stops at 700 downwards, while the head pointer's bottom edge is 750.
    EXPECT_EQ(PointerStateGet().prev_y, 700);
}

TEST_F(PointerTest, TheButtonIsSwitchFourAndHoldsTheCursor) {
    Mouse({0x60, 0x00, 0x00});
    EXPECT_EQ(SwitchEventGet(), 4);
    EXPECT_TRUE(PointerStateGet().held);
    Mouse({0x60, 0x1E, 0x1E});   // held: the cursor stays
    EXPECT_EQ(PointerStateGet().current_key, -1);
    // A packet without the button bit is what lets the switch go, even when it carries no
    // movement.
    Mouse({0x40, 0x00, 0x00});
    EXPECT_EQ(SwitchEventGet(), static_cast<int16_t>(4 | SWITCH_RELEASE));
    // With no event waiting the result is -1, so the press and the release were the only two.
    EXPECT_EQ(SwitchEventGet(), -1);
}

TEST_F(PointerTest, AJackTapWhileTheButtonIsHeldLeavesSwitchFourDown) {
    // Jack 2 gives switch 4 as well: its tap inside the button's press is no event of its own,
    // and the switch is let go only with the button.
    auto ticks = [](int n) {
        for (int i = 0; i < n; ++i) frame::TimerTick();
    };
    Mouse({0x60, 0x00, 0x00});
    plat::board_set_switch(2, true);
    ticks(8);
    plat::board_set_switch(2, false);
    ticks(8);
    EXPECT_EQ(SwitchesAccepted(), 4u);
    Mouse({0x40, 0x00, 0x00});
    EXPECT_EQ(SwitchesAccepted(), 0u);
    // The events are read only now, after both the tap and the release. One press, one release and
    // then -1 show that the jack added nothing between them.
    EXPECT_EQ(SwitchEventGet(), 4);
    EXPECT_EQ(SwitchEventGet(), static_cast<int16_t>(4 | SWITCH_RELEASE));
    EXPECT_EQ(SwitchEventGet(), -1);
}

TEST_F(PointerTest, DwellSelectsOnTheFifteenthPoll) {
    PointerUpdate(397, 297, 0, POINTER_MOUSE, 0);
    PointerClick(396, 296);
    ASSERT_EQ(PointerCurrentKey(), 0x14);
    // A poll on the key adds 7 and the count must pass 100: fourteen polls add 98, the fifteenth
    // brings that to 105.
    for (int i = 0; i < 14; ++i) PointerPoll();
    EXPECT_TRUE(g_pointer_posted.empty());
    PointerPoll();
    EXPECT_EQ(g_pointer_posted, (std::vector<int>{0x14, 0x8014}));
    // The key stays pressed until the cursor leaves it: no second selection.
    for (int i = 0; i < 30; ++i) PointerPoll();
    EXPECT_EQ(g_pointer_posted.size(), 2u);
}

TEST_F(PointerTest, AKeyLeftForAMomentKeepsMostOfItsCount) {
    PointerClick(396, 296);
    for (int i = 0; i < 10; ++i) PointerPoll();
    // This point is on key 0x21. Each poll away takes only 1 from the first key's count, against
    // the 7 a poll on it adds.
    PointerClick(100, 400);   // another key for two polls
    PointerPoll();
    PointerPoll();
    PointerClick(396, 296);
    // Four polls bring the count to 70 - 2 + 28 + 1 = 97, still below the limit.
    for (int i = 0; i < 4; ++i) PointerPoll();
    EXPECT_TRUE(g_pointer_posted.empty());
    PointerPoll();   // 10 x 7 - 2 + 5 x 7 + 1 = 104 > 100
    EXPECT_EQ(g_pointer_posted, (std::vector<int>{0x14, 0x8014}));
}

TEST_F(PointerTest, ManualModeMovesButNeverSelects) {
    IntSettingSet(frame::status.Manual, 1);
    PointerClick(396, 296);
    EXPECT_EQ(PointerCurrentKey(), 0x14);
    // More than three times the fifteen polls that select a key in the other mode.
    for (int i = 0; i < 50; ++i) PointerPoll();
    EXPECT_TRUE(g_pointer_posted.empty());
}

TEST_F(PointerTest, WithoutPacketsDwellPausesAndTheCursorIsParked) {
    PointerShowCursor(1);
    Head({0xA2, 0x60, 0x00, 0x34, 0x00});
    EXPECT_EQ(plat::cursor_state().x, 397);
    // Dwell runs only for the first polls after the packet, too few to reach the limit, so thirty
    // polls on a key select nothing.
    for (int i = 0; i < 30; ++i) PointerPoll();
    EXPECT_TRUE(g_pointer_posted.empty()) << "no dwell after three polls without packets";
    EXPECT_EQ(plat::cursor_state().x, 397);
    PointerPoll();   // the 31st poll sees 30 polls without a packet
    EXPECT_EQ(plat::cursor_state().x, -32);
    EXPECT_EQ(plat::cursor_state().y, -32);
}

TEST_F(PointerTest, FrontKeyZonesByBoard) {
    struct Case {
        bool variant;
        int byte, platform, x, key;
    };
    // The x values sit on both sides of the borders: 174 still gives 208 and 175 gives no key. On
    // the variant board the byte decides which side answers: with 0, x 150 gives 208, with 1 it
    // gives none and 600 gives 208.
    const Case cases[] = {
        {false, 0, 0, 75, 208},  {false, 0, 0, 174, 208}, {false, 0, 0, 175, -1},  {false, 0, 0, 700, 232},
        {false, 0, 0, 799, 233}, {false, 0, 1, 300, 208}, {false, 0, 1, 549, 232},  {false, 0, 1, 675, -1},
        {true, 0, 0, 150, 208},  {true, 0, 0, 600, 234},  {true, 0, 0, 650, -1},    {true, 1, 0, 600, 208},
        {true, 1, 0, 150, -1},
    };
    // Static, so that the lambdas can read it without a capture; it must be filled before
    // PointerZoneKey asks the hooks.
    static Case current;
    PointerHost.variant_board = [] { return current.variant; };
    PointerHost.variant_byte = [] { return current.byte; };
    PointerHost.platform_type = [] { return current.platform; };
    for (const Case& c : cases) {
        current = c;
        EXPECT_EQ(PointerZoneKey(c.x), c.key) << c.variant << c.byte << c.platform << " x " << c.x;
    }
}

TEST_F(PointerTest, TheDisableBoxHoldsTheZonesBack) {
    static int zone_during_box = 0;
    PointerHost.disable_box = [] {
        // The zone is asked for from inside the hook, while the box is up. The start value 0 is no
        // valid outcome here, so the -1 also shows that the hook ran.
        zone_during_box = PointerZoneKey(100);
        return 1;
    };
    EXPECT_EQ(HeadPointerDisableMessage(), 1);
    EXPECT_EQ(zone_during_box, -1);
    // The same x gives its key again once the box has returned, so the hold ends with the message.
    EXPECT_EQ(PointerZoneKey(100), 208);
}

TEST_F(PointerTest, CursorColoursFollowHpColor) {
    struct Case {
        int32_t setting;
        uint32_t colour, outline;
    };
    // Black is the one listed colour with a grey outline, since a black outline would not show
    // against it; the others have outline 0.
    const Case cases[] = {
        {0xFFFFFF, 0x0000FF, 0},   // off the list: red with a black outline
        {0x000000, 0x000000, 0xC0C0C0},
        {0x00FFFF, 0x00FFFF, 0},
        {0xFF0000, 0xFF0000, 0},
    };
    for (const Case& c : cases) {
        IntSettingSet(frame::status.HpColor, c.setting);
        PointerSetCursorColor();
        EXPECT_EQ(plat::cursor_state().colour, c.colour);
        EXPECT_EQ(plat::cursor_state().outline, c.outline);
    }
    // The flag overrides HpColor, which still holds the last case's 0xFF0000.
    PointerTestFlag = 1;
    PointerSetCursorColor();
    EXPECT_EQ(plat::cursor_state().colour, 0xDDDDDDu);
}

TEST_F(PointerTest, DeviceStartOpensTheTrackerKindAndSwitchesKinds) {
    static std::vector<int> opened;
    static int closes = 0;
    static std::vector<uint8_t> written;
    // The statics outlive a run of the test, so they are cleared for the case where it is repeated
    // in one process.
    opened.clear(), closes = 0, written.clear();
    PointerHost.port_open = [](int kind) {
        opened.push_back(kind);
        return true;
    };
    PointerHost.port_close = [] { ++closes; };
    PointerHost.port_write = [](uint8_t b) {
        written.push_back(b);
        return 1;
    };
    PointerInit();
    IntSettingSet(frame::status.FieldOfView, 2);
    PointerDeviceStart();
    EXPECT_EQ(opened, std::vector<int>{POINTER_HEAD});
    // With FieldOfView at 2 the start writes a single byte to the newly opened port, so the
    // setting has to be made before PointerDeviceStart.
    EXPECT_EQ(written, std::vector<uint8_t>{'H'});
    EXPECT_TRUE(PointerStateGet().open);
    PointerDeviceStart();   // the same kind: left open
    EXPECT_EQ(opened.size(), 1u);
    // Tracker 0 selects the serial mouse. The kind now differs from the open one, so the next
    // start closes the head pointer's port once and opens the port for the other kind.
    IntSettingSet(frame::status.Tracker, 0);
    PointerDeviceStart();
    EXPECT_EQ(opened, (std::vector<int>{POINTER_HEAD, POINTER_MOUSE}));
    EXPECT_EQ(closes, 1);
    PointerDeviceStop(0);
    EXPECT_EQ(closes, 2);
    EXPECT_FALSE(PointerStateGet().open);
}

}  // namespace
