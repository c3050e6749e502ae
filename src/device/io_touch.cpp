// Touch input (io_touch.h): the pen's points turned into key codes after the activation
// delays, in press or release mode, through the ordered hit-test layers; the pressed look of
// the key under the pen; the grid's and the on-screen keyboard's own hit tests.
#include "io_touch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "io.h"
#include "power.h"
#include "frame/timers.h"
#include "access/scan.h"
#include "language/getnext.h"
#include "platform/files.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "vocab/page.h"

namespace device {

constexpr int SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600;

std::atomic<bool (*)(int, int)> TouchHook{nullptr};

// ---------------------------------------------------------------- touch

namespace {

struct TouchState {
    int x = 0, y = 0;
    uint8_t down = 0;
    bool pen_down = false;   // one press per pen-down (moves with the pen held are no presses)
    int tracked = -1;        // the key under the pen, or (bit 15 set) the release to post
    int activation_timer = -1;
    int wake_guard_timer = -1;
    int feedback_timer = -1;
    ui::KeyHit current, previous;
    bool shown = false;      // a key is shown pressed
    bool switch_down = false;   // the touch pressed the scanning switch and has not let go
    // A wait that a tap ends (TouchWaitOpen): open, and whether a tap came. Under ProgramLock.
    bool wait_open = false;
    bool wait_tapped = false;
    enum class Step { None, Show, Swap, Release } step = Step::None;
};
TouchState touch;
// The pen's last point and whether it is down, packed (x, y << 12, down << 24) for readers on
// other threads.
std::atomic<uint32_t> pen_state{0};

bool valid_layout(int layout) { return layout >= 0 && layout < ui::KEYTYPES; }

// The key feedback step: shows, swaps or releases the pressed look once the display is free;
// runs now and then on a 1-unit timer until done.
void feedback_step() {
    switch (touch.step) {
    case TouchState::Step::None: return;
    case TouchState::Step::Show:
        if (ui::DisplayBusyWith(touch.current)) break;
        ui::ShowKeyPressed(touch.current);
        touch.shown = true;
        touch.step = TouchState::Step::None;
        return;
    case TouchState::Step::Swap:
        if (ui::DisplayBusyWith(touch.current) || ui::DisplayBusyWith(touch.previous)) break;
        ui::ClearKeyPressed(touch.previous);
        ui::ShowKeyPressed(touch.current);
        touch.shown = true;
        touch.step = TouchState::Step::None;
        return;
    case TouchState::Step::Release:
        if (ui::DisplayBusyWith(touch.current)) break;
        ui::ClearKeyPressed(touch.current);
        touch.shown = false;
        touch.step = TouchState::Step::None;
        return;
    }
    if (touch.feedback_timer >= 0) frame::TimerRestart(touch.feedback_timer);
}

void feedback_timer_tick() { feedback_step(); }

void run_feedback(TouchState::Step step) {
    frame::ProgramLockGuard guard;
    if (touch.feedback_timer < 0) {
        touch.feedback_timer = frame::TimerAlloc();
        if (touch.feedback_timer >= frame::TIMERS) {
            touch.feedback_timer = -1;
        } else {
            frame::TimerSet(touch.feedback_timer, 1, feedback_timer_tick);
        }
    }
    touch.step = step;
    feedback_step();
}

// Posts a key and its release the way the pen delivered them.
void post(int code) { ui::PostKey(code); }

// While a wait takes taps, the pen's press (its lift with key release, where the lift acts) is
// the wait's: the layers are not asked, nothing is posted and no key shows pressed. The lift of
// a press the wait took posts nothing; the lift of a press posted before the wait posts its
// release as ever.
bool taken_by_wait(int down) {
    bool let_go = false;
    {
        frame::ProgramLockGuard guard;
        if (!touch.wait_open) return false;
        if (!down && !frame::status.UseKeyRelease) return false;
        if (!down || !frame::status.UseKeyRelease) {
            touch.wait_tapped = true;
            plat::trace("touch", "wait tapped");
            if (frame::WakeEvent) frame::WakeEvent->set();
        }
        let_go = frame::status.UseKeyRelease && touch.tracked >= 0;
        touch.tracked = -1;
    }
    if (let_go) KeyPressShow(1, nullptr);
    return true;
}

void TouchToKey(int x, int y, int down) {
    if (taken_by_wait(down)) return;
    ui::KeyHit hit;
    if (frame::status.UseKeyRelease) {
        int code = ui::TouchHitTest(x, y, &hit);
        if (down) {
            if (code != touch.tracked) {
                if (code >= 0)
                    KeyPressShow(0, &hit);
                else
                    KeyPressShow(1, nullptr);
            }
            touch.tracked = code;
        } else if (touch.tracked >= 0) {
            KeyPressShow(1, nullptr);
            access_methods::ScanStop();
            post(touch.tracked);
            post(touch.tracked | ui::KEY_RELEASE);
            touch.tracked = -1;
        }
        return;
    }
    if (down) {
        int code = ui::TouchHitTest(x, y, &hit);
        if (code < 0) {
            touch.tracked = -1;
            return;
        }
        access_methods::ScanStop();
        KeyPressShow(0, &hit);
        post(code);
        touch.tracked = code | ui::KEY_RELEASE;
    } else {
        if (touch.tracked >= 0) {
            access_methods::ScanStop();
            KeyPressShow(1, nullptr);
            post(touch.tracked);
        }
        touch.tracked = -1;
    }
}

}  // namespace

// ---------------------------------------------------------------- hit-test layers

namespace {

// A touch hook's claim takes the point; nothing is posted.
bool touch_hook_layer(int x, int y, int* code, ui::KeyHit*) {
    auto* hook = TouchHook.load();
    if (!hook || !hook(x, y)) return false;
    *code = -1;
    return true;
}

// The key grid takes every point that reaches it; with the Touch access method a key the
// access methods hold back gives nothing.
bool key_grid_layer(int x, int y, int* code, ui::KeyHit* hit) {
    *code = PointToKey(x, y, hit);
    if (*code >= 0 && frame::status.SelTech == 0 && !access_methods::KeyInputAllowed(*code)) *code = -1;
    return true;
}

}  // namespace

void RegisterDeviceTouchLayers() {
    ui::RegisterTouchLayer({"touch hook", ui::TOUCH_HOOK, touch_hook_layer});
    ui::RegisterTouchLayer({"key grid", ui::TOUCH_KEY_GRID, key_grid_layer});
}

// ---------------------------------------------------------------- grid and keyboard

int PointToKey(int x, int y, ui::KeyHit* hit) {
    FRAME_CHECK(y >= 0 && y < SCREEN_HEIGHT);
    FRAME_CHECK(x >= 0 && x < SCREEN_WIDTH);
    if (x < ui::KEY_GRID_LEFT || x > 797 || y < ui::KEY_GRID_TOP || y > 601) return -1;
    int layout = ui::GridKeyType();
    if (!valid_layout(layout)) return -1;
    const int width = ui::KeyPitchWidth[layout], height = ui::KeyPitchHeight[layout];
    if (width == 0 || height == 0) return -1;   // a layout without a grid
    int rows, columns;
    vocab::GetGridSize(layout, &rows, &columns);
    int column = std::min((x - ui::KEY_GRID_LEFT) / width, columns - 1);
    int row = std::min((y - ui::KEY_GRID_TOP) / height, rows - 1);
    int code = row << 4 | column;
    if (hit) {
        plat::ScreenRect key;
        ui::KeyRect(&key, code, 1, 1, layout);
        hit->x = key.left;
        hit->y = key.top;
        hit->layout = layout;
        hit->code = code;
    }
    return code;
}

int HitTestKeyTable(int x, int y, ui::KeyHit* hit) {
    const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
    for (int i = 0; i < keyboard.count; ++i) {
        const int kx = keyboard.keys[i].x, ky = keyboard.keys[i].y;
        if (x >= kx && x < kx + 70 && y >= ky && y < ky + 62) {
            if (hit) *hit = ui::KeyHit{kx, ky, 10, i, 0};
            return i;
        }
    }
    return -1;
}

void TouchActivate() {
    // The lift of a touch that pressed the switch lets go of the switch, even when what the
    // press selected opened a menu meanwhile (a menu takes touches as keys).
    const int down = touch.down;
    bool to_switch;
    {
        frame::ProgramLockGuard guard;
        to_switch = down ? access_methods::ScanOwnsTouch() : touch.switch_down;
        if (to_switch) touch.switch_down = down != 0;
    }
    if (to_switch) {
        access_methods::ScanTouchEvent(down);
        return;
    }
    TouchToKey(touch.x, touch.y, down);
}

void TouchWaitOpen() {
    frame::ProgramLockGuard guard;
    touch.wait_open = true;
    touch.wait_tapped = false;
}

bool TouchWaitTapped() {
    frame::ProgramLockGuard guard;
    return touch.wait_tapped;
}

bool TouchWaitClose() {
    frame::ProgramLockGuard guard;
    const bool tapped = touch.wait_tapped;
    touch.wait_open = false;
    touch.wait_tapped = false;
    return tapped;
}

bool TouchUseActivationTimer(int timer) {
    frame::ProgramLockGuard guard;
    if (touch.activation_timer >= 0 || timer < 0 || timer >= frame::TIMERS) return false;
    touch.activation_timer = timer;
    return true;
}

bool TouchPenState(int* x, int* y) {
    const uint32_t state = pen_state;
    if (x) *x = static_cast<int>(state & 0xFFF);
    if (y) *y = static_cast<int>((state >> 12) & 0xFFF);
    return (state >> 24) != 0;
}

void TouchInput(int x, int y, int down) {
    plat::trace("touch", "%d %d %d", x, y, down);
    touch.x = x;
    touch.y = y;
    touch.down = static_cast<uint8_t>(down != 0);
    pen_state = (static_cast<uint32_t>(x) & 0xFFF) | (static_cast<uint32_t>(y) & 0xFFF) << 12 |
                static_cast<uint32_t>(down != 0) << 24;
    if (frame::bHalted) return;

    // The first touch after the auto power-down warning only wakes the device; touches in the
    // next 750 ms, and the first one after them, are dropped too.
    bool waking = AutoPowerDownWarning();
    AutoPowerDownRestart();
    if (waking) {
        frame::ProgramLockGuard guard;
        if (touch.wake_guard_timer < 0) {
            touch.wake_guard_timer = frame::TimerAlloc();
            if (touch.wake_guard_timer >= frame::TIMERS) touch.wake_guard_timer = -1;
        }
        if (touch.wake_guard_timer >= 0) frame::TimerStart(touch.wake_guard_timer, 75);
        return;
    }
    if (touch.wake_guard_timer >= 0) {
        frame::ProgramLockGuard guard;
        if (!frame::TimerExpired(touch.wake_guard_timer)) return;
        frame::TimerFree(&touch.wake_guard_timer);
        return;
    }

    if (touch.activation_timer < 0) {
        frame::ProgramLockGuard guard;
        touch.activation_timer = frame::TimerAlloc();
        if (touch.activation_timer >= frame::TIMERS)
            touch.activation_timer = -1;
        else
            frame::TimerSet(touch.activation_timer, 1, TouchActivate);
    }

    if (frame::status.UseKeyRelease && !access_methods::ScanOwnsTouch()) {
        bool later = false;
        {
            frame::ProgramLockGuard guard;
            if (touch.activation_timer >= 0) frame::TimerStop(touch.activation_timer);
            if (!down && touch.activation_timer >= 0) {
                int idx = std::clamp(int32_t(frame::status.ReleaseTime), 0, 21);
                frame::TimerSet(touch.activation_timer, frame::RateTable[idx], TouchActivate);
                frame::TimerRestart(touch.activation_timer);
                later = true;
            }
        }
        if (down) TouchToKey(x, y, 1);
        (void)later;
        return;
    }

    if (down && touch.pen_down) return;   // a move with the pen held
    touch.pen_down = down != 0;
    bool now = false;
    {
        frame::ProgramLockGuard guard;
        if (touch.activation_timer >= 0 && frame::TimerRemaining(touch.activation_timer) != 0) {
            // A release before the delay ran out cancels the press.
            frame::TimerStop(touch.activation_timer);
            return;
        }
        int idx = std::clamp(int32_t(down ? frame::status.AccTime : frame::status.ReleaseTime), 0, 21);
        if (idx == 0 || frame::status.SelTech != 0 || touch.activation_timer < 0)
            now = true;
        else {
            frame::TimerSet(touch.activation_timer, frame::RateTable[idx], TouchActivate);
            frame::TimerRestart(touch.activation_timer);
        }
    }
    if (now) TouchActivate();
}

void TouchKeyByCode(int key) {
    // The key's top-left corner in the layout on screen (in a menu the menu's grid), or in
    // layout 5 when that layout has no key there on the screen.
    int layout = ui::CrntKeyType();
    if (!valid_layout(layout)) layout = 5;
    plat::ScreenRect corner;
    ui::KeyRect(&corner, key, 1, 1, layout);
    if (corner.left >= SCREEN_WIDTH || corner.top >= SCREEN_HEIGHT || ui::KeyPitchWidth[layout] == 0)
        ui::KeyRect(&corner, key, 1, 1, 5);
    const int x = corner.left, y = corner.top;
    if (language::msgParser.bQwertyShown) return;
    int code = ui::MenuActive()
                   ? ui::MenuKeyHitTest(x + 20, y + 20, nullptr)
                   : PointToKey(std::min(x, SCREEN_WIDTH - 1), std::min(y, SCREEN_HEIGHT - 1), nullptr);
    if (code < 0 || code > 255) return;
    uint8_t c = static_cast<uint8_t>(code);
    ui::InputUnread(&c, 1);
}

void KeyPressShow(int mode, const ui::KeyHit* hit) {
    if (mode == 0) {
        if (!hit) {
            frame::AssertFailed("pkey3d", __FILE__, __LINE__);
            return;
        }
        // A record without a key (what was hit has no look of its own), prediction entries and
        // keys under the page's scene picture get no feedback.
        if (hit->code < 0 || (hit->code >= ui::KEY_PRED_FIRST && hit->code <= ui::KEY_PRED_LAST) ||
            vocab::PageSceneCoversKey(hit->code))
            return;
        ui::KeyHit h = *hit;
        h.pressed = 0;
        frame::ProgramLockGuard guard;   // the touch state: the logic thread cancels the feedback
        if (touch.shown) {
            touch.previous = touch.current;
            touch.current = h;
            run_feedback(TouchState::Step::Swap);
        } else {
            touch.current = h;
            run_feedback(TouchState::Step::Show);
        }
        return;
    }
    frame::ProgramLockGuard guard;
    if (!touch.shown) {
        KeyPressCancel();
        return;
    }
    run_feedback(TouchState::Step::Release);
}

void KeyPressCancel() {
    frame::ProgramLockGuard guard;
    if (touch.feedback_timer >= 0) frame::TimerStop(touch.feedback_timer);
    touch.step = TouchState::Step::None;
    touch.shown = false;
}

int HasTouchCalibration() { return plat::file_exists("\\cal.fil") ? 1 : 0; }

void CalibrateTouch(int, int) {
    plat::trace("touch", "calibrate");
    plat::File f;
    f.open("\\cal.fil", plat::kFileWrite, plat::Disposition::CreateAlways);
    f.close();
    AutoPowerDownRestart();
}

void DrawNoCalMark() {
    if (HasTouchCalibration()) return;
    auto& scr = plat::screen();
    uint16_t c = plat::Screen::from_colorword(0x0033FF);
    scr.fill_rect(691, 106, 691, 118, c);
    scr.fill_rect(685, 112, 697, 112, c);
}

}  // namespace device
