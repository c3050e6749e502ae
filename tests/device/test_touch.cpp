// Touch input (device/io_touch.cpp): the order of the hit-test layers, the hit test of the key grid, the activation delays on the
// virtual clock, key-release mode, keys touched by their code, and the on-screen keyboard from
// the tap to what the dispatch loop makes of it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "app/init.h"
#include "app/init_logic.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "frame/timers.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/texts.h"

#include "support/screen_probe.h"
#include "support/temp_folder.h"
#include "ui/display_fixture.h"

using namespace frame;
using namespace device;
using namespace app;

namespace {

struct Touch : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        SettingsReset(status);
        IntSettingSet(status.AudPrompts, 0);
        bHalted = 0;
        TimerThreadStart();
        ASSERT_TRUE(plat::clock_settle());
    }
    void TearDown() override {
        TimerThreadStop();
        bHalted = 1;
        codes();
    }
    static std::vector<int> codes() {
        std::vector<int> out;
        while (ui::InputPending() > 0) {
            int c = ui::ReadInput(1);
            if (c >= 0) out.push_back(c);
        }
        return out;
    }
};

TEST_F(Touch, TheLayersAreAskedInTheirFixedOrder) {
    // What is drawn over the grid is asked before it: the pad while it runs, the strip above
    // the grid (prediction list, status keys, the pointer zone, the message window), a touch
    // hook, a menu, the on-screen keyboard, and the grid last.
    const std::vector<std::string> order = {"soft key pad", "prediction list", "status keys",
                                            "pointer zone", "speak key",       "touch hook",
                                            "menu",         "keyboard",        "key grid"};
    EXPECT_EQ(ui::TouchLayerNames(), order);
    // Registering again (a second start-up) replaces each layer at its place.
    InstallHooks();
    EXPECT_EQ(ui::TouchLayerNames(), order);
}

TEST_F(Touch, TheFirstLayerThatTakesThePointDecidesAndIsNamedInTheTrace) {
    test_support::TempFolder folder("touch_layers");
    ASSERT_TRUE(plat::trace_open(folder.file("trace.txt")));
    // At the touch hook's place, over the grid: a layer that takes every point with code 77.
    const ui::TouchLayer hook = ui::RegisterTouchLayer({"test layer", ui::TOUCH_HOOK, [](int, int, int* code, ui::KeyHit*) {
                                                    *code = 77;
                                                    return true;
                                                }});
    ui::KeyHit hit;
    const int taken = ui::TouchHitTest(100, 300, &hit);
    EXPECT_STREQ(ui::RegisterTouchLayer(hook).name, "test layer");
    const int grid = TouchHitTest(100, 300, &hit);
    plat::trace_close();
    EXPECT_EQ(taken, 77);
    EXPECT_EQ(grid, PointToKey(100, 300, nullptr));
    EXPECT_EQ(hit.code, grid) << "the grid's answer carries its pressed look";
    const std::string trace = folder.read("trace.txt");
    EXPECT_NE(trace.find("touch layer test layer 77\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("touch layer key grid " + std::to_string(grid) + "\n"), std::string::npos) << trace;
}

TEST_F(Touch, PointToKeyFollowsTheLayout) {
    struct Case {
        int locations, x, y, code;
    } cases[] = {
        {1, 5, 146, 0x00},  {1, 92, 146, 0x00},  {1, 93, 146, 0x01}, {1, 797, 599, 0x48},
        {1, 3, 300, -1},    {1, 400, 140, -1},   {1, 798, 300, -1},  {5, 797, 300, 0x2B},
        {5, 797, 599, 0x6B}, {2, 797, 599, 0x13}, {4, 797, 599, 0x11}, {6, 400, 300, -1},
    };
    IntSettingSet(status.SpCom, 2);
    for (const Case& c : cases) {
        IntSettingSet(status.Locations, c.locations);
        ui::KeyHit hit;
        EXPECT_EQ(PointToKey(c.x, c.y, &hit), c.code) << "Locations " << c.locations << " at " << c.x << "," << c.y;
    }
    IntSettingSet(status.Locations, 1);
    ui::KeyHit hit;
    PointToKey(200, 300, &hit);
    EXPECT_EQ(hit.x, 181);
    EXPECT_EQ(hit.y, 237);
}

TEST_F(Touch, APressWaitsForItsActivationDelay) {
    IntSettingSet(status.AccTime, 4);   // 40 units: 400 ms
    TouchInput(50, 200, 1);
    ASSERT_TRUE(plat::clock_advance(350));
    EXPECT_TRUE(codes().empty());
    ASSERT_TRUE(plat::clock_advance(50));
    EXPECT_EQ(codes(), std::vector<int>{0x00});
    TouchInput(50, 200, 0);
    EXPECT_EQ(codes(), std::vector<int>{0x8000}) << "a release without a ReleaseTime delay is posted at once";
}

TEST_F(Touch, ALiftBeforeTheDelayPostsNothing) {
    IntSettingSet(status.AccTime, 4);
    TouchInput(50, 200, 1);
    ASSERT_TRUE(plat::clock_advance(200));
    TouchInput(50, 200, 0);
    ASSERT_TRUE(plat::clock_advance(2000));
    EXPECT_TRUE(codes().empty());
}

TEST_F(Touch, AnAccessMethodOtherThanTouchSkipsTheDelays) {
    IntSettingSet(status.AccTime, 10);
    IntSettingSet(status.SelTech, 1);
    TouchInput(50, 200, 1);
    TouchInput(50, 200, 0);
    EXPECT_EQ(codes(), (std::vector<int>{0x00, 0x8000}));
}

TEST_F(Touch, TheScreenAsSwitchLetsGoOfTheSwitchWhereItPressedIt) {
    // With one switch and Use Screen as Switch, a touch outside menus is switch 0x04 and in a
    // menu a key; a touch lifted after a menu opened or closed under it ends where it began.
    static bool menu = false;
    const access_methods::ScanServices saved = access_methods::ScanHost;
    access_methods::ScanHost.menu_active = [] { return menu; };
    IntSettingSet(status.SelTech, 1);
    IntSettingSet(status.ScreenAsSwitch, 1);
    const int R4 = int16_t(0x8004);
    struct Case {
        bool menu_down, menu_up;
        std::vector<int> switch_events, keys;
    } cases[] = {
        {false, false, {0x04, R4}, {}},
        {false, true, {0x04, R4}, {}},   // the press opened a menu
        {true, false, {}, {0x00, 0x8000}},   // the key closed the menu
        {true, true, {}, {0x00, 0x8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "menu at the press " << c.menu_down << ", at the lift " << c.menu_up);
        while (access_methods::SwitchEventGet() != -1) {
        }
        menu = c.menu_down;
        TouchInput(50, 200, 1);
        menu = c.menu_up;
        TouchInput(50, 200, 0);
        std::vector<int> events;
        for (int e; (e = access_methods::SwitchEventGet()) != -1;) events.push_back(e);
        EXPECT_EQ(events, c.switch_events);
        EXPECT_EQ(access_methods::SwitchesAccepted(), 0u);
        EXPECT_EQ(codes(), c.keys);
    }
    menu = false;
    access_methods::ScanHost = saved;
}

TEST_F(Touch, KeyReleaseModePostsTheKeyUnderThePenWhenLifted) {
    IntSettingSet(status.UseKeyRelease, 1);
    IntSettingSet(status.ReleaseTime, 0);
    TouchInput(50, 200, 1);     // key A
    TouchInput(140, 200, 1);    // slide to key B
    EXPECT_TRUE(codes().empty());
    TouchInput(140, 200, 0);
    ASSERT_TRUE(plat::clock_advance(50));
    EXPECT_EQ(codes(), (std::vector<int>{0x01, 0x8001}));
}

TEST_F(Touch, MovesWithThePenHeldAreNoNewPresses) {
    TouchInput(50, 200, 1);
    TouchInput(140, 200, 1);
    TouchInput(140, 200, 0);
    EXPECT_EQ(codes(), (std::vector<int>{0x00, 0x8000}));
}

TEST_F(Touch, ALayoutWithoutAGridTakesNoKeys) {
    IntSettingSet(status.SpCom, 2);
    IntSettingSet(status.Locations, 6);
    TouchInput(400, 300, 1);
    TouchInput(400, 300, 0);
    TouchKeyByCode(0x12);
    EXPECT_TRUE(codes().empty());
}

// A stored key press names a key by its place; the point touched comes from the grid on the
// screen: the page's layout, or in a menu the menu's own grid whatever layout lies below it.
TEST_F(Touch, AKeyTouchedByItsCodeHitsTheKeyAtThatPlaceOnTheScreen) {
    static const ui::MenuItem kItems[] = {
        {nullptr, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, 0},
        {nullptr, -1, 1, ui::KeyAt(2, 3), ui::SM_MENU_KEY, 0},
    };
    static const ui::MenuTab kTab{0, kItems};
    struct Case {
        int locations;
        int page;   // the code read back on a page, -1 for none
    } cases[] = {
        {1, 0x23}, {3, 0x23}, {5, 0x23}, {7, 0x23},
        // Without a key at that place the point is taken from the 7 x 12 layout; it lies on the
        // first row of the big keys.
        {2, 0x01}, {4, 0x00},
        {6, -1},
    };
    for (int spcom : {0, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "Locations " << c.locations << " SpCom " << spcom);
            IntSettingSet(status.SpCom, spcom);
            IntSettingSet(status.Locations, c.locations);
            TouchKeyByCode(0x23);
            EXPECT_EQ(codes(), c.page < 0 ? std::vector<int>{} : std::vector<int>{c.page});
            ui::MenuSetCurrent(&kTab, 2);
            ui::MenuResume();
            TouchKeyByCode(0x23);
            EXPECT_EQ(codes(), std::vector<int>{1}) << "the menu item at row 2, column 3";
            ui::MenuEnd();
            ui::MenuSetCurrent(nullptr, 0);
        }
    }
}

// ================================================================ the on-screen keyboard

// The two keyboards as their description gives them, row by row: "y: x key x key ...", a key
// being a character, F and a function code, "space", "Enter", or # and a character code.
const char* const kLetterRows[] = {
    "146: 5 F58 77 ' 149 \\ 221 ` 293 \xBF 365 - 437 = 509 F157 581 F3 653 F51 725 F50",
    "211: 5 \xE1 77 \xE9 149 \xED 221 \xF3 293 \xFA 365 [ 437 ] 509 F155 581 F52 653 F54 725 F53",
    "276: 5 1 77 2 149 3 221 4 293 5 365 6 437 7 509 8 581 9 653 0 725 F55",
    "341: 29 q 101 w 173 e 245 r 317 t 389 y 461 u 533 i 605 o 677 p",
    "406: 53 a 125 s 197 d 269 f 341 g 413 h 485 j 557 k 629 l 701 ;",
    "471: 5 F137 77 z 149 x 221 c 293 v 365 b 437 n 509 m 581 , 653 . 725 /",
    "536: 5 F130 77 F131 149 F115 221 F208 293 F209 365 space 437 \xF1 509 Enter 581 F133 653 F112 725 F45",
};
const char* const kAccentRows[] = {
    "146: 581 F4 653 F51 725 F50",
    "211: 5 \xE0 77 \xE1 149 \xE2 221 \xE3 293 \xE4 365 \xE5 437 \xE6 509 \xAA 581 F52 653 F54 725 F53",
    "276: 5 \xE8 77 \xE9 149 \xEA 221 \xEB 293 \xEC 365 \xED 437 \xEE 509 \xEF 581 \xF1 653 \xF2 725 F55",
    "341: 5 \xF3 77 \xF4 149 \xF5 221 \xF6 293 \xF8 365 \xF9 437 \xFA 509 \xFB 581 \xFC 653 #156 725 \xDF",
    "406: 5 \xE7 77 #135 149 #154 221 #137 293 \xB3 365 \xB1 437 \xB0 509 #133 581 \xA1 653 \xBF 725 \xA2",
    "471: 5 F137 77 \xA3 149 #128 221 \xB7 293 \xBC 365 \xBD 437 \xB5 509 \xA7",
    "536: 5 F130 77 F131 293 space 365 space 581 F133 653 F112 725 F45",
};

struct KeyboardKey {
    int x, y;
    int character;   // 0 for a function key
    int function;
};

template <size_t N>
std::vector<KeyboardKey> ParseRows(const char* const (&rows)[N]) {
    std::vector<KeyboardKey> keys;
    for (const char* row : rows) {
        std::istringstream in(row);
        int y = 0;
        char colon = 0;
        in >> y >> colon;
        int x;
        std::string key;
        while (in >> x >> key) {
            KeyboardKey k{x, y, 0, 0};
            if (key == "space")
                k.character = ' ';
            else if (key == "Enter")
                k.character = 13;
            else if (key.size() > 1 && key[0] == 'F')
                k.function = std::stoi(key.substr(1));
            else if (key.size() > 1 && key[0] == '#')
                k.character = std::stoi(key.substr(1));
            else
                k.character = static_cast<uint8_t>(key[0]);
            keys.push_back(k);
        }
    }
    return keys;
}

struct OnScreenKeyboard : ui_test::DisplayFixture {
    void BeforeDisplay() override {
        plat::trace_open(root_.file("trace.txt"));
        IntSettingSet(status.AudPrompts, 0);
        IntSettingSet(status.AccTime, 0);
        IntSettingSet(status.ReleaseTime, 0);
        IntSettingSet(status.AutoRepeat, 0);
        IntSettingSet(status.SpCom, 0);
    }
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        DisplayFixture::SetUp();
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        BufInit();
        // The input pump waits on the wake event (the EDIT MENU key opens a menu that waits).
        saved_wake_ = WakeEvent;
        wake_ = std::make_unique<plat::Event>(false, false);
        WakeEvent = wake_.get();
        bHalted = 0;
        TimerThreadStart();
        ASSERT_TRUE(plat::clock_settle());
        ui::EditorsCreate();
        language::msgParser.bQwertyShown = 1;
        ShowLetterLayout(true);
    }
    void TearDown() override {
        ShowLetterLayout(true);
        language::msgParser.bQwertyShown = 0;
        ui::EditorsFree();
        TimerThreadStop();
        WakeEvent = saved_wake_;
        bHalted = 1;
        Touch::codes();
        plat::trace_close();
        DisplayFixture::TearDown();
    }
    plat::Event* saved_wake_ = nullptr;
    std::unique_ptr<plat::Event> wake_;
    static void ShowLetterLayout(bool letters) {
        if (ui::KeyboardLetterLayoutShown() != letters) ui::SwitchKeyboardPanel();
    }
    // A character as the editor's trace line writes it: UTF-8, with \" \\ \r \n escaped.
    static std::string TraceText(uint8_t c) {
        if (c == '"' || c == '\\') return std::string("\\") + static_cast<char>(c);
        if (c == '\r') return "\\r";
        if (c == '\n') return "\\n";
        if (c < 0x80) return std::string(1, static_cast<char>(c));
        return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    // The lines the dispatch loop's work on one input adds to the trace.
    std::string Dispatch(int code) {
        const size_t before = root_.read("trace.txt").size();
        Cycle = LogicCycle{};
        DispatchInput(code);
        std::istringstream added(root_.read("trace.txt").substr(before));
        std::string line, out;
        while (std::getline(added, line))
            if (line.rfind("dispatch ", 0) == 0 || line.rfind("editor ", 0) == 0) out += line + "\n";
        return out;
    }
};

TEST_F(OnScreenKeyboard, ATapOnEveryKeyGivesItsCharacterOrFunction) {
    struct Layout {
        const char* name;
        bool letters;
        std::vector<KeyboardKey> keys;
    } layouts[] = {{"letter layout", true, ParseRows(kLetterRows)}, {"accented panel", false, ParseRows(kAccentRows)}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ShowLetterLayout(layout.letters);
        EXPECT_EQ(ui::CurrentKeyboardCount(), static_cast<int>(layout.keys.size()));
        for (const KeyboardKey& k : layout.keys) {
            SCOPED_TRACE(testing::Message() << "key at " << k.x << "," << k.y);
            const int x = k.x + 35, y = k.y + 31;
            TouchInput(x, y, 1);
            int shown = -1;
            EXPECT_TRUE(ui::KeyShownPressed(&shown)) << "the key cap looks pressed while the pen is on it";
            TouchInput(x, y, 0);
            EXPECT_FALSE(ui::KeyShownPressed());
            const std::vector<int> got = Touch::codes();
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[0], shown);
            EXPECT_EQ(got[1], got[0] | ui::KEY_RELEASE);
            std::string want;
            ui::EditorClear();
            if (k.function)
                want = "dispatch function " + std::to_string(k.function) + " \"" +
                       ui::MasterFunctionNames[k.function][ui::LA_ENGLISH] + "\"\n";
            else if (k.character == '\r')   // output text: a CR gets its LF
                want = "dispatch message 1 bytes\neditor workspace caret 2 text \"\\r\\n\"\n";
            else
                want = "dispatch message 1 bytes\neditor workspace caret 1 text \"" + TraceText(k.character) + "\"\n";
            if (k.function == FN_EDIT_MENU) {
                // The EDIT MENU key opens its menu, on a thread of the program's clock so that
                // the clock knows when it waits for input; then its Cancel item (the last) ends
                // it, and the keyboard is shown again.
                std::string dispatched;
                plat::Thread logic;
                logic.start("logic", [&] {
                    dispatched = Dispatch(got[0]);
                    return 0;
                });
                ASSERT_TRUE(plat::clock_advance(100));
                ui::PostKey(6);
                ASSERT_TRUE(plat::clock_advance(100));
                ASSERT_TRUE(logic.join(0)) << "the EDIT MENU did not end on Cancel";
                EXPECT_EQ(dispatched, want);
                language::msgParser.bQwertyShown = 1;
                ShowLetterLayout(layout.letters);
            } else {
                EXPECT_EQ(Dispatch(got[0]), want);
                // The panel switch and the modifier keys act, and OK and Cancel go back from
                // the keyboard's page: the next key is tapped on the same panel, shown again,
                // with no modifier pending.
                if (k.function) {
                    language::msgParser.bQwertyShown = 1;
                    ui::statusStrip.bShiftOnce = 0;
                    ui::statusStrip.bSecondModifier = 0;
                    frame::IntSettingSet(frame::status.CapsLock, 0);
                    ShowLetterLayout(layout.letters);
                }
            }
        }
    }
}

// Each key takes the 70 x 62 cell of its cap and nothing of the gaps between caps; beyond the
// keys of the panel shown a key gives nothing and is reported.
TEST_F(OnScreenKeyboard, KeysTakeTheirCapsOnlyAndNoKeyBeyondThePanelShown) {
    for (bool letters : {true, false}) {
        ShowLetterLayout(letters);
        const ui::KeyboardTable shown = ui::CurrentKeyboard();
        for (int i = 0; i < shown.count; ++i) {
            const int kx = shown.keys[i].x, ky = shown.keys[i].y;
            for (auto [x, y] : {std::pair{kx, ky}, std::pair{kx + 69, ky}, std::pair{kx, ky + 61},
                                std::pair{kx + 69, ky + 61}}) {
                ui::KeyHit hit;
                EXPECT_EQ(HitTestKeyTable(x, y, &hit), i) << x << "," << y;
                EXPECT_EQ(hit.x, kx);
                EXPECT_EQ(hit.y, ky);
                EXPECT_EQ(hit.layout, 10);
                EXPECT_EQ(hit.code, i);
            }
            EXPECT_EQ(HitTestKeyTable(kx + 70, ky + 30, nullptr), -1) << i;
            EXPECT_EQ(HitTestKeyTable(kx + 35, ky + 62, nullptr), -1) << i;
        }
    }
    // The accented panel is shown: the letter layout's last keys are not there.
    std::string dispatched;
    const std::string reports = screen_probe::Reports([&] { dispatched = Dispatch(ui::OSK_ACCENT_KEYS); });
    EXPECT_NE(reports.find("key < N_QWRTY_KEYS"), std::string::npos);
    EXPECT_EQ(dispatched, "");
}

}  // namespace
