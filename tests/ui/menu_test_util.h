// The fixture of the menu tests: the display on a device root with the image's fonts, a trace
// file, the virtual clock with the timer thread, a wake event for the input pump, and a thread
// posing as the logic thread that runs menus while the test answers them through the input queue.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/input.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "ui/touch_layers.h"

#include "display_fixture.h"
#include "support/screen_probe.h"

namespace menu_test {

using ui_test::Program;

namespace fs = std::filesystem;

using screen_probe::C;
using screen_probe::Count;
using screen_probe::Px;
using screen_probe::Snapshot;

// The first differing pixel of two snapshots as "x,y", or "" when equal. The clock field of the
// status strip (537, 74)-(672, 91) is left out: the logic thread's idle work draws the time
// there whenever its text changes.
inline std::string FirstDifference(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int x = static_cast<int>(i % plat::kScreenWidth), y = static_cast<int>(i / plat::kScreenWidth);
        if (x >= 537 && x <= 672 && y >= 74 && y <= 91) continue;
        if (a[i] != b[i]) return std::to_string(x) + "," + std::to_string(y);
    }
    return a.size() == b.size() ? "" : "size";
}

class MenuFixture : public ui_test::DisplayFixture {
protected:
    void BeforeDisplay() override {
        plat::trace_open(root_.file("trace.txt"));
        frame::IntSettingSet(frame::status.SpCom, 0);
        frame::IntSettingSet(frame::status.Locations, 1);
        frame::IntSettingSet(frame::status.AudPrompts, 0);
        frame::IntSettingSet(frame::status.AutoRepeat, 0);
        frame::IntSettingSet(frame::status.AccTime, 0);
        frame::IntSettingSet(frame::status.ReleaseTime, 0);
        frame::IntSettingSet(frame::status.UseKeyRelease, 0);
    }
    void SetUp() override {
        // Taps reach the menus through the hit-test layers the program registers at start-up;
        // the toolkit's program registers the toolkit's own.
        if (Program().install_hooks)
            Program().install_hooks();
        else
            ui::RegisterTouchLayers();
        plat::clock_init(plat::ClockMode::Virtual);
        DisplayFixture::SetUp();
        ui::InputQueue = ui::InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        ui::InputMailbox = 0;
        // A text entry of an earlier test may have left the on-screen keyboard shown.
        if (Program().reset_input) Program().reset_input();
        ui::MenuEnd();
        ui::EditorShow();
        ui::MenuSetCurrent(nullptr, 0);
        // A menu of an earlier test may have left its keys in the cell map.
        memset(ui::menuState.MenuCellMap, 0, sizeof ui::menuState.MenuCellMap);
        ui::menuState.menu_result = 0;
        ui::menuState.MenuMessageSuppressed = 0;
        ui::MenuGetMessageBuffer()[0] = 0;
        ui::menuState.special_menu_fn = nullptr;
        plat::set_msgbox_mode(plat::MsgBoxMode::Scripted);
        int drop;
        while (plat::msgbox_take_script_answer(&drop)) {
        }
        saved_wake_ = frame::WakeEvent;
        wake_ = std::make_unique<plat::Event>(false, false);
        frame::WakeEvent = wake_.get();
        frame::bHalted = 0;
        frame::TimerThreadStart();
        ASSERT_TRUE(plat::clock_settle());
    }

    void TearDown() override {
        EndLogic();
        frame::TimerThreadStop();
        frame::bHalted = 1;
        frame::LogicThreadId = 0;
        ui::MenuEnd();
        frame::WakeEvent = saved_wake_;
        ui::MenuSetCurrent(nullptr, 0);
        ui::menuState.special_menu_fn = nullptr;
        ui::FreeProgressImages();
        // Nor does this test leave the on-screen keyboard shown to a test without the fixture
        // (scanning restarts on another overlay while it is).
        if (Program().reset_input) Program().reset_input();
        DisplayFixture::TearDown();
        plat::trace_close();
    }

    // Runs body on a thread that counts as the logic thread; returns when the program rests
    // (the body waits for input, or ended).
    void StartLogic(std::function<void()> body) {
        EndLogic();
        logic_ = std::make_unique<plat::Thread>();
        logic_->start("logic", [body] {
            frame::LogicThreadId = plat::current_thread_id();
            body();
            return 0;
        });
        ASSERT_TRUE(plat::clock_advance(100));
    }
    bool LogicDone() { return logic_ && logic_->started() && logic_->join(0); }
    // Ends what the logic thread still runs (every menu ends when MenuEnd is called and an
    // input arrives) and joins it.
    void EndLogic() {
        if (!logic_) return;
        for (int i = 0; i < 20 && logic_->running(); ++i) {
            ui::MenuEnd();
            ui::PostKey(ui::KEY_RELEASE | 1);
            plat::clock_advance(100);
        }
        EXPECT_TRUE(logic_->join(1000));
        logic_.reset();
    }

    // Posts a key code (an item code while a menu runs) and lets the program act on it.
    void Post(int code) {
        ui::PostKey(code);
        ASSERT_TRUE(plat::clock_advance(100));
    }
    // A keyboard character through the mailbox.
    void Type(uint32_t word) {
        ui::InputMailbox = word;
        wake_->set();
        ASSERT_TRUE(plat::clock_advance(100));
    }
    // A tap of the pen at a point: through the device's touch input, or, in the toolkit's
    // program, the code the touch layers find there posted with its release.
    void Tap(int x, int y) {
        if (Program().touch) {
            Program().touch(x, y, 1);
            ASSERT_TRUE(plat::clock_advance(100));
            Program().touch(x, y, 0);
            ASSERT_TRUE(plat::clock_advance(100));
            return;
        }
        const int code = ui::TouchHitTest(x, y, nullptr);
        if (code >= 0) ui::PostKey(code);
        ASSERT_TRUE(plat::clock_advance(100));
        if (code >= 0) ui::PostKey(code | ui::KEY_RELEASE);
        ASSERT_TRUE(plat::clock_advance(100));
    }

    std::string Trace() const { return root_.read("trace.txt"); }

    std::unique_ptr<plat::Thread> logic_;
    std::unique_ptr<plat::Event> wake_;
    plat::Event* saved_wake_ = nullptr;
};

// The centre of the face of a menu key at a key place (row, column), for taps.
inline int KeyCentreX(int column) { return column * 88 + 5 + 4 + 37; }
inline int KeyCentreY(int row) { return row * 91 + 146 + 16 + 28; }

}  // namespace menu_test
