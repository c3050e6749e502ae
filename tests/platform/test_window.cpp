// Message queues and windows (platform/window.cpp): post, cross-thread send, registered
// messages, quit.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"

using namespace plat;

namespace {

std::vector<uint32_t> g_window_messages;
uint32_t g_thread_of_last = 0;

LRESULT test_proc(HWND h, uint32_t msg, WPARAM w, LPARAM l) {
    g_window_messages.push_back(msg);
    g_thread_of_last = current_thread_id();
    if (msg == WM_USER + 1) return static_cast<LRESULT>(w + static_cast<WPARAM>(l));
    return def_window_proc(h, msg, w, l);
}

struct Windowed : ::testing::Test {
    void SetUp() override {
        clock_init(ClockMode::Virtual);
        register_class("TestWndClass", test_proc);
        g_window_messages.clear();
    }
};

TEST_F(Windowed, RegisteredMessagesAreStableFromC000) {
    uint32_t a = register_window_message("TestMessageA");
    uint32_t b = register_window_message("TestMessageB");
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(register_window_message("TestMessageA"), a);
}

TEST_F(Windowed, SendFromAnotherThreadRunsOnTheOwnersThread) {
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<uint32_t> owner{0};
    Thread ui;
    ui.start("ui", [&] {
        owner = current_thread_id();
        hwnd = create_window("TestWndClass", "Test", WS_POPUP, 0, 0, 10, 10);
        Msg m;
        while (get_message(&m)) dispatch_message(m);
        destroy_window(hwnd);
        return static_cast<int>(m.wParam);
    });
    ASSERT_TRUE(clock_run_until([&] { return hwnd.load() != nullptr; }, 1000));
    EXPECT_EQ(find_window("TestWndClass"), hwnd.load());
    EXPECT_EQ(find_window("NoSuchClass"), nullptr);

    // A sender that is itself a program thread: the owner answers while it waits.
    std::atomic<LRESULT> result{0};
    Thread sender;
    sender.start("sender", [&] {
        result = send_message(hwnd, WM_USER + 1, 40, 2);
        return 0;
    });
    ASSERT_TRUE(clock_settle());
    ASSERT_TRUE(sender.join(0));
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(g_thread_of_last, owner.load());

    EXPECT_TRUE(post_message(hwnd, WM_USER + 2, 0, 0));
    EXPECT_TRUE(post_thread_message(owner, WM_QUIT, 5, 0));
    ASSERT_TRUE(clock_settle());
    ASSERT_TRUE(ui.join(0));
    EXPECT_EQ(ui.exit_code(), 5);
    EXPECT_EQ(g_window_messages.back(), WM_DESTROY);
    EXPECT_NE(std::find(g_window_messages.begin(), g_window_messages.end(), WM_USER + 2), g_window_messages.end());
    EXPECT_FALSE(is_window(hwnd));
    EXPECT_FALSE(post_message(hwnd, WM_USER, 0, 0)) << "posting to a destroyed window fails";
}

// A window outlives the thread that made it (the UI thread ends before the program's other
// threads): a send to it, or one waiting when the thread ends, returns 0 without the call instead
// of waiting for ever, and a post to it fails.
TEST_F(Windowed, ASendToTheWindowOfAnEndedThreadReturns) {
    std::atomic<HWND> hwnd{nullptr};
    Event made(true, false), end(true, false);
    Thread owner;
    owner.start("owner", [&] {
        hwnd = create_window("TestWndClass", "Orphan", WS_POPUP, 0, 0, 10, 10);
        made.set();
        end.wait(kInfinite);   // takes no message
        return 0;
    });
    ASSERT_EQ(made.wait(10000), kWaitObject0);
    // One send waits while the owner still runs; the owner ends without answering it.
    std::atomic<LRESULT> waiting_result{-1};
    Thread waiting;
    waiting.start("sender", [&] {
        waiting_result = send_message(hwnd, WM_USER + 1, 40, 2);
        return 0;
    });
    ASSERT_TRUE(clock_settle());
    EXPECT_TRUE(waiting.running());
    g_window_messages.clear();
    end.set();
    ASSERT_TRUE(owner.join(10000));
    ASSERT_TRUE(clock_run_until([&] { return !waiting.running(); }, 1000)) << "the send waits for an ended thread";
    ASSERT_TRUE(waiting.join(1000));
    EXPECT_EQ(waiting_result.load(), 0);
    // Later sends return at once, posts fail; the window is still there for the others.
    std::atomic<LRESULT> later_result{-1};
    Thread later;
    later.start("later", [&] {
        later_result = send_message(hwnd, WM_USER + 1, 40, 2);
        return 0;
    });
    ASSERT_TRUE(clock_run_until([&] { return !later.running(); }, 1000)) << "the send waits for an ended thread";
    ASSERT_TRUE(later.join(1000));
    EXPECT_EQ(later_result.load(), 0);
    EXPECT_TRUE(g_window_messages.empty()) << "the procedure ran without its thread";
    EXPECT_TRUE(is_window(hwnd));
    EXPECT_FALSE(post_message(hwnd, WM_USER, 0, 0));
    destroy_window(hwnd);
}

TEST_F(Windowed, ShowAndForeground) {
    HWND h = create_window("TestWndClass", "Shown", WS_POPUP, 0, 0, 1, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(window_visible(h));
    show_window(h, SW_SHOW);
    EXPECT_TRUE(window_visible(h));
    set_foreground_window(h);
    EXPECT_EQ(foreground_window(), h);
    EXPECT_NE(window_id(h), 0u);
    EXPECT_EQ(window_title(h), "Shown");
    destroy_window(h);
    EXPECT_EQ(foreground_window(), nullptr);
    EXPECT_EQ(create_window("UnknownClass", "", 0, 0, 0, 1, 1), nullptr);
}

// Three windows as the program stacks them: a full-screen main window, a shade over all of it
// and a narrow pad on the shade (created last, so on top).
struct Stacked : Windowed {
    HWND main = nullptr, shade = nullptr, pad = nullptr;
    void SetUp() override {
        Windowed::SetUp();
        main = create_window("TestWndClass", "main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
        shade = create_window("TestWndClass", "shade", WS_POPUP, 0, 0, 800, 600);
        pad = create_window("TestWndClass", "pad", WS_POPUP, 0, 130, 109, 396);
    }
    void TearDown() override {
        for (HWND h : {pad, shade, main}) destroy_window(h);
    }
};

TEST_F(Stacked, APointBelongsToTheTopmostVisibleWindowHoldingIt) {
    const struct {
        int x, y;
        bool shade_shown, pad_shown;
        const char* expected;   // title, or null for no window
    } cases[] = {
        {50, 200, false, false, "main"},    // hidden windows take nothing
        {50, 200, true, false, "shade"},
        {50, 200, true, true, "pad"},
        {0, 130, true, true, "pad"},        // the pad's first pixel
        {108, 525, true, true, "pad"},      // and its last
        {109, 525, true, true, "shade"},    // one past its right edge
        {108, 526, true, true, "shade"},    // one below it
        {0, 129, true, true, "shade"},      // one above it
        {50, 200, false, true, "pad"},
        {500, 300, false, true, "main"},
        {799, 599, true, true, "shade"},
        {800, 300, true, true, nullptr},    // off every window
        {-1, 300, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " shade " << c.shade_shown << " pad " << c.pad_shown);
        show_window(shade, c.shade_shown ? SW_SHOW : SW_HIDE);
        show_window(pad, c.pad_shown ? SW_SHOW : SW_HIDE);
        HWND h = window_from_point(c.x, c.y);
        if (!c.expected)
            EXPECT_EQ(h, nullptr);
        else
            EXPECT_EQ(window_title(h), c.expected);
    }
}

TEST_F(Stacked, MovingAWindowKeepsItsPlaceAndDestroyingOneUncoversTheOneBelow) {
    show_window(shade, SW_SHOW);
    show_window(pad, SW_SHOW);
    // The pad as it slides in: one pixel wide, then its full width.
    ASSERT_TRUE(move_window(pad, 0, 130, 1, 396));
    EXPECT_EQ(window_from_point(0, 200), pad);
    EXPECT_EQ(window_from_point(1, 200), shade);
    ASSERT_TRUE(move_window(pad, 0, 130, 109, 396));
    WindowRect r;
    ASSERT_TRUE(window_rect(pad, &r));
    EXPECT_EQ(r, (WindowRect{0, 130, 109, 396}));
    EXPECT_EQ(window_from_point(108, 200), pad);
    // Moving the shade does not lift it over the pad.
    ASSERT_TRUE(move_window(shade, 0, 0, 800, 600));
    EXPECT_EQ(window_from_point(50, 200), pad);
    destroy_window(pad);
    EXPECT_EQ(window_from_point(50, 200), shade);
    destroy_window(shade);
    EXPECT_EQ(window_from_point(50, 200), main);
    EXPECT_FALSE(move_window(pad, 0, 0, 1, 1));
    EXPECT_FALSE(window_rect(pad, &r));
}

TEST_F(Stacked, ThePenStaysWithTheWindowThatTookThePress) {
    show_window(shade, SW_SHOW);
    show_window(pad, SW_SHOW);
    Point client;
    // Down on the pad, slide onto the shade, lift there: the pad sees all three, in its own
    // coordinates.
    EXPECT_EQ(pen_window(WM_LBUTTONDOWN, 50, 200, &client), pad);
    EXPECT_EQ(client, (Point{50, 70}));
    EXPECT_EQ(pen_window(WM_MOUSEMOVE, 300, 200, &client), pad);
    EXPECT_EQ(client, (Point{300, 70}));
    EXPECT_EQ(pen_window(WM_LBUTTONUP, 300, 200, &client), pad);
    // Released: the next event goes by the point again.
    EXPECT_EQ(pen_window(WM_LBUTTONUP, 300, 200, &client), shade);
    EXPECT_EQ(client, (Point{300, 200}));
    // A window that goes away while it holds the pen gives it up.
    EXPECT_EQ(pen_window(WM_LBUTTONDOWN, 50, 200, nullptr), pad);
    destroy_window(pad);
    EXPECT_EQ(pen_window(WM_LBUTTONUP, 50, 200, &client), shade);
    EXPECT_EQ(pen_window(WM_LBUTTONDOWN, 900, 900, &client), nullptr);
    EXPECT_EQ(pen_window(WM_LBUTTONUP, 50, 200, nullptr), shade);
}

TEST(PointParam, PacksAndUnpacksWithAndWithoutSign) {
    const struct {
        int x, y;
        LPARAM packed;
        Point with_sign, without_sign;
    } cases[] = {
        {0, 0, 0, {0, 0}, {0, 0}},
        {799, 599, 0x0257031F, {799, 599}, {799, 599}},
        {-1, 5, 0x0005FFFF, {-1, 5}, {0xFFFF, 5}},
        {5, -1, -65531, {5, -1}, {5, 0xFFFF}},   // 0xFFFF0005 widened with its sign
        {-32768, -32768, static_cast<int32_t>(0x80008000u), {-32768, -32768}, {0x8000, 0x8000}},
        {32767, 32767, 0x7FFF7FFF, {32767, 32767}, {32767, 32767}},
        {0xFFFF, 0xFFFF, -1, {-1, -1}, {0xFFFF, 0xFFFF}},
        {0x12345, 0x10002, 0x00022345, {0x2345, 2}, {0x2345, 2}},   // only the low 16 bits of each travel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const LPARAM packed = pack_point(c.x, c.y);
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(unpack_point(packed), c.with_sign);
        EXPECT_EQ(unpack_point_unsigned(packed), c.without_sign);
        // The same word in an unsigned parameter, and with other bits above the low 32.
        EXPECT_EQ(unpack_point(static_cast<uint32_t>(packed)), c.with_sign);
        EXPECT_EQ(unpack_point(static_cast<WPARAM>(packed) | (WPARAM{0x5A} << 40)), c.with_sign);
        EXPECT_EQ(unpack_point_unsigned(static_cast<uint32_t>(packed)), c.without_sign);
    }
}

}  // namespace
