// The scan highlight: an 8-pixel frame around what scanning offers (a block of keys, one key,
// the text area, the prediction list or one of its entries, a pixel rectangle), drawn over
// four saved strips of the screen that are put back exactly when it goes, and the user keys'
// lamps. Redraws of the key grid bracket themselves with LedStateSave and LedStateRestore: the
// first save hides the frame, the last restore draws what was asked for meanwhile.
#include <algorithm>
#include <mutex>

#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

namespace {

// ProgramLock, then the highlight lock (the caret's order).
struct LedLock {
    frame::ProgramLockGuard program;
    std::lock_guard<plat::RecursiveLock> highlight{HighlightLock()};
};

// Each lamp with its companion signal: user keys 1, 2, 3 and the tools key.
struct LampPair {
    int signal, companion;
};
constexpr LampPair kLamps[NUM_UD_LEDS] = {{7, 6}, {12, 11}, {14, 13}, {10, 9}};
// The code a user-key element posts: the key whose lamp it lights.
constexpr int kUserKeyCodes[NUM_UD_LEDS] = {232, 233, 234, 208};

struct HighlightState {
    LedRect current;
    LedRect saved;
    LedRect traced;
    int depth = 0;
    plat::SavedRegion strips[4];
};
HighlightState led;

void trace_frame() {
    if (led.current == led.traced) return;
    led.traced = led.current;
    plat::trace("led", "frame %d %d %d %d", led.current.x, led.current.y, led.current.width, led.current.height);
}

void draw(void (*fn)(void*), void* context) {
    if (ScanHost.screen_draw) ScanHost.screen_draw(fn, context);
    else fn(context);
}

void signal(int s, int on) {
    if (ScanHost.board_signal) ScanHost.board_signal(s, on);
}

void erase_locked() {
    if (led.current.width != 0 || led.current.height != 0) {
        draw(
            [](void*) {
                plat::Screen& screen = plat::screen();
                auto lock = screen.lock();
                for (const plat::SavedRegion& strip : led.strips)
                    if (!strip.empty()) screen.restore_region(strip);
                screen.mark_dirty();
            },
            nullptr);
    }
    // The strips keep their buffers for the next frame; only their size says they are empty.
    for (plat::SavedRegion& strip : led.strips) strip.width = strip.height = 0;
    led.current = {};
}

// The frame of a rectangle: four strips saved, four bars filled.
void draw_frame(const LedRect& r) {
    LedRect copy = r;
    draw(
        [](void* context) {
            const LedRect& f = *static_cast<const LedRect*>(context);
            plat::Screen& screen = plat::screen();
            auto lock = screen.lock();
            const int x = f.x, y = f.y, w = f.width, h = f.height;
            LedStrip strips[4];
            LedFrameStrips(f, strips);
            for (int i = 0; i < 4; ++i)
                screen.save_region_into(led.strips[i], strips[i].x0, strips[i].y0, strips[i].x1, strips[i].y1);
            const uint16_t c = plat::Screen::from_colorword(LED_COLOR);
            screen.fill_rect(x, y, x + w, y + 7, c);
            screen.fill_rect(x, y + h - 7, x + w, y + h + 1, c);
            screen.fill_rect(x, y + 8, x + 7, y + h - 8, c);
            screen.fill_rect(x + w - 8, y + 8, x + w, y + h - 8, c);
            screen.mark_dirty();
        },
        &copy);
    led.current = r;
}

void key_pitch(int overlay, int* kw, int* kh) {
    *kw = 88, *kh = 91;
    if (ScanHost.key_pitch) ScanHost.key_pitch(overlay, kw, kh);
    if (*kw <= 0 || *kh <= 0) *kw = 88, *kh = 91;
}

// The rectangle of a highlight; false when there is none to draw.
bool rectangle(int type, int row, int col, int rows, int cols, LedRect* r) {
    if (type == LED_PIXELS) {
        *r = {col, row, cols, rows};
    } else if (type == LED_PRED_LIST) {
        *r = {0, 69, 670, 60};
    } else if (type == LED_PRED_ENTRY) {
        int left = 0, right = 0, flags = 0;
        if (!ScanHost.pred_entry || !ScanHost.pred_entry(col, &left, &right, &flags)) return false;
        *r = flags ? LedRect{left + 7, 83, right - left - 29, 40} : LedRect{left - 8, 83, right - left + 16, 40};
    } else if (type == LED_TEXT_AREA || row == Scan.rows || col == Scan.cols) {
        *r = {0, 0, 800, 68};
    } else {
        int kw, kh;
        key_pitch(Scan.overlay, &kw, &kh);
        const int o = Scan.overlay;
        const int a = (o == 5 || o == 6 || o == 7) ? 3 : o == 3 ? -1 : (o == 2 || o == 4) ? -2 : 2;
        *r = {kw * col + 1, kh * row + 141, a + kw * cols, a + kh * rows};
    }
    return true;
}

// The frame kept on the screen: a rectangle that runs past the right or bottom edge (the
// bottom row of the 7 x 12 layout reaches one pixel below it) is cut back so that its bars
// fall on the screen. False when nothing of it is on the screen or its bars would not fit.
bool clip_to_screen(LedRect& r) {
    if (r.x < 0 || r.y < 0 || r.x >= plat::kScreenWidth || r.y >= plat::kScreenHeight) return false;
    r.width = std::min(r.width, plat::kScreenWidth - r.x);
    r.height = std::min(r.height, plat::kScreenHeight - 2 - r.y);
    return r.width >= 16 && r.height >= 16;
}

}  // namespace

bool LedFrameRect(int type, int row, int col, int rows, int cols, LedRect* out) {
    LedRect r;
    if (row < 0 || rows < 0 || cols < 0 || !rectangle(type, row, col, rows, cols, &r) || !clip_to_screen(r)) return false;
    *out = r;
    return true;
}

void LedFrameStrips(const LedRect& f, LedStrip strips[4]) {
    const int x = f.x, y = f.y, w = f.width, h = f.height;
    strips[0] = {x, y, x + w, y + 7};
    strips[1] = {x, y + h - 7, x + w, y + h + 1};
    strips[2] = {x, y + 8, x + 8, y + h - 2};
    strips[3] = {x + w - 8, y + 8, x + w, y + h - 2};
}

plat::RecursiveLock& HighlightLock() {
    static plat::RecursiveLock* lock = new plat::RecursiveLock;   // the timer thread may blink during exit
    return *lock;
}

void SetLed(int type, int row, int col, int rows, int cols) {
    LedLock lock;
    plat::trace("led", "%d %d %d %d %d", type, row, col, rows, cols);
    FRAME_CHECK(row >= 0);
    FRAME_CHECK(rows >= 0);
    FRAME_CHECK(cols >= 0);
    erase_locked();
    if ((type == 0 || type == LED_PIXELS) && row == 0 && col == 0 && rows == 0 && cols == 0) {
        if (type == 0) UserKeyLedsAll(0);
        if (led.depth) led.saved = {};
        trace_frame();
        return;
    }
    UserKeyLedsAll(0);
    if (type & 4) {
        if (type == LED_USER_KEYS) UserKeyLedsAll(1);
        else if (type == LED_USER_KEY) UserKeyLedOne(col);
        led.saved = {};
        trace_frame();
        return;
    }
    LedRect r;
    if (row < 0 || rows < 0 || cols < 0 || !rectangle(type, row, col, rows, cols, &r) || !clip_to_screen(r)) {
        if (led.depth) led.saved = {};
        trace_frame();
        return;
    }
    if (led.depth) {
        led.saved = r;
        return;
    }
    draw_frame(r);
    trace_frame();
}

void LedErase() {
    LedLock lock;
    erase_locked();
    trace_frame();
}

void LedStateSave() {
    LedLock lock;
    if (led.depth == 0) {
        led.saved = led.current;
        erase_locked();
        trace_frame();
    }
    ++led.depth;
}

void LedStateRestore() {
    LedLock lock;
    // An unpaired restore is reported and changes nothing: the next save and restore pair
    // still hides and redraws the frame.
    if (!FRAME_CHECK(led.depth > 0)) return;
    if (--led.depth == 0) {
        LedRect r = led.saved;
        led.saved = {};
        if (r.width || r.height) {
            erase_locked();
            if (clip_to_screen(r)) draw_frame(r);
            trace_frame();
        }
    }
}

LedRect LedCurrentFrame() {
    LedLock lock;
    return led.current;
}

LedRect LedSavedFrame() {
    LedLock lock;
    return led.saved;
}

int LedSaveDepth() {
    LedLock lock;
    return led.depth;
}

bool LedIsWholeRow() {
    LedLock lock;
    return led.current.x == 0 && led.current.y == 0 && led.current.width == 800;
}

void UserKeyLedsAll(int on) {
    for (const LampPair& lamp : kLamps) {
        signal(lamp.signal, on);
        signal(lamp.companion, on);
    }
}

void UserKeyLedOne(int n) {
    UserKeyLedsAll(0);
    if (!FRAME_CHECK(n >= 0 && n < NUM_UD_LEDS)) return;
    signal(kLamps[n].signal, 1);
    signal(kLamps[n].companion, 1);
}

int UserKeyCode(int n) { return n >= 0 && n < NUM_UD_LEDS ? kUserKeyCodes[n] : -1; }

}  // namespace access_methods
