// Pop-up menus (platform/popup.cpp): where the menu lies, the owner's measuring and drawing of
// its items, the script's answers, the pen and keys while it is tracked, the screen it leaves,
// and the messages that end the tracking and are handed on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/popup.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/window.h"

#include "support/screen_probe.h"

using namespace plat;

namespace {

// Fields are copied because the request behind the message's pointer belongs to the menu code,
// while the tests read them only after tracking has ended.
struct Drawn {
    uint32_t id;
    uint32_t state;
    ScreenRect rect;
};
// These three lists are globals because owner_proc is a plain function with no fixture to write
// to. SetUp clears them for each test.
std::vector<uint32_t> g_measured;
std::vector<Drawn> g_drawn;
std::vector<uint32_t> g_other;

// Answers the menu's two owner-draw requests with 1 and logs them in g_measured and g_drawn. Any
// other message goes into g_other before default handling, so a test can tell what tracking let
// through to the owner.
LRESULT owner_proc(HWND h, uint32_t msg, WPARAM w, LPARAM l) {
    if (msg == WM_MEASUREITEM) {
        auto* mi = reinterpret_cast<PopupMeasureItem*>(l);
        g_measured.push_back(mi->id);
        mi->width = static_cast<int>(mi->data);   // the test's items carry their width
        mi->height = 30;
        return 1;
    }
    if (msg == WM_DRAWITEM) {
        auto* di = reinterpret_cast<const PopupDrawItem*>(l);
        g_drawn.push_back({di->id, di->state, di->rect});
        auto lk = screen().lock();
        // The fill replaces the test pattern under the item, so a menu that failed to put the
        // screen back would show in the snapshot comparison.
        screen().fill_rect(di->rect.left, di->rect.top, di->rect.right, di->rect.bottom,
                           (di->state & ODS_SELECTED) ? 0x001F : 0xFFFF);
        return 1;
    }
    g_other.push_back(msg);
    return def_window_proc(h, msg, w, l);
}

class Popup : public ::testing::Test {
public:
    void SetUp() override {
        clock_init(ClockMode::Virtual);
        register_class("PopupOwner", owner_proc);
        owner_ = create_window("PopupOwner", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600);
        // Cleared only after create_window, so messages the window gets while it is created don't
        // count as messages from a menu.
        g_measured.clear();
        g_drawn.clear();
        g_other.clear();
        char tmpl[] = "/tmp/test_popup_trace_XXXXXX";
        // mkstemp writes the unique name into tmpl. Only the name is needed here, so the
        // descriptor is closed and trace_open gets the path.
        const int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        trace_path_ = tmpl;
        trace_open(trace_path_);
        auto lk = screen().lock();
        // Neighbouring pixels get different values, so a background restored one pixel off would
        // not compare equal. The product reaches 479999 * 7919 = 3801112081, which overflows int
        // but fits a 32-bit unsigned.
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) screen().pixels()[i] = static_cast<uint16_t>(static_cast<unsigned>(i) * 7919u);
    }
    void TearDown() override {
        // No answer a test left may reach the next one.
        PopupMenu none;
        // Tracking needs an owner, so this and the draining of the queue come before
        // destroy_window.
        track_popup_menu(none, 0, 0, owner_);
        Msg m;
        while (peek_message(&m, true)) {
        }
        destroy_window(owner_);
        trace_close();
        unlink(trace_path_.c_str());
    }
    // Three owner-drawn items (the second grayed) and a plain one.
    static PopupMenu Menu() {
        PopupMenu m;
        // Tests address the items by index: 0 is Setup, 1 the grayed Cut, 2 Copy and 3 Paste. The
        // last argument is the item's data, which owner_proc hands back as its width, so Setup at
        // 100 is the widest of the three it measures.
        m.append(0x8019, "Setup", MF_OWNERDRAW, 100);
        m.append(0x801A, "Cut", MF_OWNERDRAW | MF_GRAYED, 60);
        m.append(0x801B, "Copy", MF_OWNERDRAW, 80);
        m.append(0x801C, "Paste");
        return m;
    }
    // Input is posted, not sent: it waits in the queue until track_popup_menu runs its loop. A
    // test therefore queues the whole input first and then starts tracking.
    void Pen(uint32_t message, int x, int y) { post_message(owner_, message, 0, pack_point(x, y)); }
    void Tap(int x, int y) {
        Pen(WM_LBUTTONDOWN, x, y);
        Pen(WM_LBUTTONUP, x, y);
    }
    void Key(uint32_t vk) { post_message(owner_, WM_KEYDOWN, vk, 0); }
    // Reads the trace file while the trace is still open, so lines must have reached the file by
    // then. Only those that start with "popup " are kept, in the order written.
    std::vector<std::string> PopupLines() const {
        std::vector<std::string> lines;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);)
            if (line.rfind("popup ", 0) == 0) lines.push_back(line);
        return lines;
    }
    // The midpoint of the inclusive edges, which lies inside any item that isn't empty.
    static int Cx(const ScreenRect& r) { return (r.left + r.right) / 2; }
    static int Cy(const ScreenRect& r) { return (r.top + r.bottom) / 2; }

    HWND owner_ = nullptr;
    std::string trace_path_;
};

TEST_F(Popup, OpensAtThePointAndMovesToStayOnTheScreen) {
    const PopupMenu menu = Menu();
    const struct {
        int x, y;
        // Tells whether the panel has to leave the point in that direction. At (790, 200) a panel
        // over 100 wide would pass column 799, so it moves left but keeps its top at 200.
        bool left_of_point, above_point;
    } cases[] = {{100, 200, false, false}, {790, 200, true, false}, {100, 590, false, true}, {799, 599, true, true}};
    for (const auto& c : cases) {
        const PopupLayout L = layout_popup_menu(menu, c.x, c.y, owner_);
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_GE(L.panel.left, 0);
        EXPECT_GE(L.panel.top, 0);
        EXPECT_LE(L.panel.right, kScreenWidth - 1);
        EXPECT_LE(L.panel.bottom, kScreenHeight - 1);
        // Compares two truth values: the edge lies on the point exactly when no move is expected.
        EXPECT_EQ(L.panel.left == c.x, !c.left_of_point);
        EXPECT_EQ(L.panel.top == c.y, !c.above_point);
        ASSERT_EQ(L.items.size(), 4u);
        // The items stack without gaps or overlaps, each as wide as the widest, inside the panel.
        for (size_t i = 0; i < L.items.size(); ++i) {
            EXPECT_EQ(L.items[i].right - L.items[i].left, L.items[0].right - L.items[0].left);
            EXPECT_GE(L.items[i].left, L.panel.left);
            EXPECT_LE(L.items[i].bottom, L.panel.bottom);
            if (i > 0) {
                // Edges are inclusive, so the next item starts one row below the last row of the
                // one before.
                EXPECT_EQ(L.items[i].top, L.items[i - 1].bottom + 1);
            }
        }
    }
    // The owner measured its own items (the widest, 100, plus the margins); the plain item was
    // measured by its text.
    EXPECT_EQ((std::vector<uint32_t>{0x8019, 0x801A, 0x801B}), std::vector<uint32_t>(g_measured.begin(), g_measured.begin() + 3));
    const PopupLayout L = layout_popup_menu(menu, 100, 100, owner_);
    // The 1 is added for the inclusive right edge. 100 is Setup's data and 30 the height
    // owner_proc gives each item it measures.
    EXPECT_GE(L.items[0].right - L.items[0].left + 1, 100);
    EXPECT_GE(L.items[0].bottom - L.items[0].top + 1, 30);
}

TEST_F(Popup, TheScriptsAnswerChoosesAnEnabledItemOnly) {
    const struct {
        // 0x801A is the grayed item, 0x9999 is not in the menu and 0 is no choice at all. Each of
        // them makes tracking return 0.
        uint32_t answer, expected;
    } cases[] = {{0x801B, 0x801B}, {0x801C, 0x801C}, {0x801A, 0}, {0x9999, 0}, {0, 0}};
    for (const auto& c : cases) {
        // The answer has to be in place before tracking starts, because no pen or key input is
        // queued that could end the menu.
        popup_script_answer(c.answer);
        EXPECT_EQ(track_popup_menu(Menu(), 200, 200, owner_), c.expected) << std::hex << c.answer;
        EXPECT_FALSE(popup_showing());
    }
    const std::vector<std::string> lines = PopupLines();
    // One tracking writes four item lines and then its choice, so lines[4] belongs to the first
    // case and the last line to the final answer, 0.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "popup item 0x8019 \"Setup\"");
    EXPECT_EQ(lines[3], "popup item 0x801C \"Paste\"");
    EXPECT_EQ(lines[4], "popup choose 0x801B");
    EXPECT_EQ(lines.back(), "popup choose 0x0000");
}

TEST_F(Popup, PenAndKeysWhileTracked) {
    // Laid out with the same items and point as the menus tracked below, so these rectangles tell
    // where to tap.
    const PopupLayout L = layout_popup_menu(Menu(), 200, 200, owner_);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture and get the fixture and the
        // layout as arguments.
        void (*input)(Popup&, const PopupLayout&);
        uint32_t expected;
    };
    const Case cases[] = {
        {"tap on an item", [](Popup& t, const PopupLayout& l) { t.Tap(Cx(l.items[2]), Cy(l.items[2])); }, 0x801B},
        {"tap on a plain item", [](Popup& t, const PopupLayout& l) { t.Tap(Cx(l.items[3]), Cy(l.items[3])); }, 0x801C},
        {"tap on a grayed item, then elsewhere",
         [](Popup& t, const PopupLayout& l) {
             // The tap on the grayed item must leave the menu open. If it closed it, the second
             // tap would stay in the queue and fail the peek_message check below.
             t.Tap(Cx(l.items[1]), Cy(l.items[1]));
             t.Tap(10, 10);
         },
         0},
        {"pen down on one item, up on another, then Escape",
         [](Popup& t, const PopupLayout& l) {
             // An item is chosen only when pen down and pen up hit the same one. The menu stays
             // open after this pair, so Escape has to end it.
             t.Pen(WM_LBUTTONDOWN, Cx(l.items[0]), Cy(l.items[0]));
             t.Pen(WM_LBUTTONUP, Cx(l.items[2]), Cy(l.items[2]));
             t.Key(VK_ESCAPE);
         },
         0},
        {"a release from before the menu is no tap",
         [](Popup& t, const PopupLayout& l) {
             t.Pen(WM_LBUTTONUP, Cx(l.items[0]), Cy(l.items[0]));
             t.Key(VK_ESCAPE);
         },
         0},
        {"Down twice skips the grayed item; Return chooses",
         [](Popup& t, const PopupLayout&) {
             // The first Down selects 0x8019, the second passes over 0x801A to 0x801B.
             t.Key(VK_DOWN);
             t.Key(VK_DOWN);
             t.Key(VK_RETURN);
         },
         0x801B},
        {"Up from nothing wraps to the last", [](Popup& t, const PopupLayout&) {
             t.Key(VK_UP);
             t.Key(VK_RETURN);
         },
         0x801C},
        {"the right button closes", [](Popup& t, const PopupLayout&) { t.Pen(WM_RBUTTONUP, 10, 10); }, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint16_t> before = screen_probe::Snapshot();
        c.input(*this, L);
        EXPECT_EQ(track_popup_menu(Menu(), 200, 200, owner_), c.expected) << c.name;
        // The screen is as it was, and nothing of the input reached the owner.
        EXPECT_TRUE(screen_probe::Snapshot() == before) << c.name;
        Msg m;
        // Peeks without removing: any input left over here means tracking ended earlier than the
        // case intends.
        EXPECT_FALSE(peek_message(&m, false)) << c.name;
        EXPECT_TRUE(g_other.empty()) << c.name;
    }
    // The items were drawn through the owner, the one under the pen selected, the grayed one
    // with its state.
    bool selected = false, grayed = false;
    // g_drawn has gathered the draws of all the cases above, so one matching entry from any of
    // them is enough.
    for (const Drawn& d : g_drawn) {
        selected = selected || (d.state & ODS_SELECTED);
        grayed = grayed || (d.id == 0x801A && (d.state & ODS_GRAYED));
    }
    EXPECT_TRUE(selected);
    EXPECT_TRUE(grayed);
}

TEST_F(Popup, OtherMessagesAreDispatchedAndACloseRequestEndsTheMenu) {
    post_message(owner_, WM_USER + 7, 0, 0);
    post_message(owner_, WM_CLOSE, 0, 0);
    EXPECT_EQ(track_popup_menu(Menu(), 200, 200, owner_), 0u);
    // WM_CLOSE is missing from the list because tracking ends on it without dispatching it to the
    // owner.
    EXPECT_EQ(g_other, std::vector<uint32_t>{WM_USER + 7});
    // The close request waits for the loop outside the menu.
    Msg m;
    ASSERT_TRUE(peek_message(&m, true));
    EXPECT_EQ(m.message, WM_CLOSE);
}

}  // namespace
