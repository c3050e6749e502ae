#include "io.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "Settings.h"
#include "Stubs.h"
#include "crt.h"
#include "globals.h"
#include "main.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"
#include "timers.h"

namespace frame {

constexpr int SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600;

InputQueueState InputQueue = {{}, 0, 0, -1, 0, {}, 0};
std::atomic<uint32_t> InputMailbox{0};
uint32_t KeyboardWord = 0;
std::atomic<int32_t> LogicWaitingForInput{0};
int32_t bPowerKeyDisabled = 0;

// clang-format off
const RepeatDelays AutoRepeatTable[22] = {
    {   0,   0},  //  0 no repeat
    {  80,  10},  //  1
    { 100,  20},  //  2
    { 100,  30},  //  3
    { 125,  40},  //  4
    { 150,  50},  //  5
    { 150,  60},  //  6
    { 150,  70},  //  7
    { 200,  80},  //  8
    { 200,  90},  //  9
    { 200, 100},  // 10
    { 275, 110},  // 11
    { 300, 120},  // 12
    { 325, 130},  // 13
    { 350, 140},  // 14
    { 400, 150},  // 15
    { 450, 170},  // 16
    { 500, 200},  // 17
    { 600, 250},  // 18
    { 700, 300},  // 19
    { 800, 400},  // 20
    {1000, 500},  // 21
};
// clang-format on

namespace {

int write_index() { return InputQueue.index & 7; }
int read_index() { return (InputQueue.index >> 3) & 7; }
void set_write_index(int w) { InputQueue.index = static_cast<uint8_t>((InputQueue.index & ~7) | (w & 7)); }
void set_read_index(int r) {
    InputQueue.index = static_cast<uint8_t>((InputQueue.index & ~(7 << 3)) | ((r & 7) << 3));
}
int unread() { return (write_index() - read_index() + INPUT_RING) % INPUT_RING; }
bool ring_full() { return unread() == INPUT_RING - 1; }

// Keys whose press was dropped because the ring was full: their release is dropped too,
// so the logic thread never sees half of a key stroke.
std::bitset<0x8000> dropped_presses;

// Last key prompted by the auditory prompts on touch (-1 none).
int last_prompted = -1;

// The clock of the status strip.
int clock_timer = -1;
char clock_text[32] = "";

void store(uint16_t code) {
    InputQueue.ring[write_index()] = code;
    set_write_index(write_index() + 1);
}

// Moves releases that waited for room into the ring. Called with ProgramLock held.
void move_held_releases() {
    while (InputQueue.held_count > 0 && !ring_full()) {
        store(InputQueue.held_releases[0]);
        --InputQueue.held_count;
        memmove(InputQueue.held_releases, InputQueue.held_releases + 1,
                sizeof(uint16_t) * static_cast<size_t>(InputQueue.held_count));
    }
}

void start_repeat(bool fresh) {
    int idx = status.AutoRepeat;
    if (idx <= 0 || idx > 21 || InputQueue.repeat_timer < 0) return;
    const RepeatDelays& d = AutoRepeatTable[idx];
    TimerStart(InputQueue.repeat_timer, fresh ? d.first : d.repeat);
}

void stop_repeat() {
    if (InputQueue.repeat_timer >= 0) TimerStop(InputQueue.repeat_timer);
}

}  // namespace

int InputPending() {
    ProgramLockGuard guard;
    return unread() + InputQueue.held_count;
}

int PostKey(int code) {
    ProgramLockGuard guard;
    const int key = code & 0x7FFF;
    const bool release = (code & KEY_RELEASE) != 0;
    const bool unfiltered = (key >= KEY_PRED_FIRST && key <= KEY_PRED_LAST && bPredListShown) || bSoftKeyPadShown ||
                            key >= 112;
    if (!unfiltered && !in_menu && !bKeyPicking) {
        if (VocabHoldsBack(key, key == last_prompted)) return 0;
    }
    if (status.SelTech == 0 && status.AudPrompts) {
        if (release) {
            PromptSpeechStop();
            stop_repeat();
            return 0;
        }
        if (key != last_prompted) {
            last_prompted = key;
            AuditoryPromptRequest(key >> 4, key & 15);
            return 0;
        }
        last_prompted = -1;
    }
    InputQueuePut(code, 1);
    return 1;
}

void InputQueuePut(int code, int first) {
    ProgramLockGuard guard;
    uint16_t c = static_cast<uint16_t>(code);
    if (c & KEY_RELEASE) {
        stop_repeat();
        const int key = c & 0x7FFF;
        if (dropped_presses.test(key)) {
            dropped_presses.reset(key);
            plat::trace("input", "dropped 0x%04X", c);
            return;
        }
        if (ring_full()) {
            // The ring is full: the release waits beside it instead of overwriting a code.
            if (InputQueue.held_count < INPUT_RING) {
                InputQueue.held_releases[InputQueue.held_count++] = c;
            } else {
                plat::trace("input", "dropped 0x%04X", c);
            }
        } else {
            store(c);
        }
        if (WakeEvent) WakeEvent->set();
        return;
    }
    if (!first) {
        c = InputQueue.last_key;
        if (!in_menu && !bQwertyShown && !KeyInputAllowed(c)) {
            stop_repeat();
            return;
        }
    } else {
        InputQueue.last_key = c;
    }
    if (ring_full()) {
        // No room: the press is dropped whole (its release will be dropped too) and no
        // repeat starts for it; a repeat just waits for the next tick.
        if (first) {
            dropped_presses.set(c & 0x7FFF);
            plat::trace("input", "dropped 0x%04X", c);
        } else {
            start_repeat(false);
        }
        return;
    }
    if (status.Beeps) ClickBeep(64);
    if (c < KEY_MENU) InputQueue.key_activity = 1;
    if (status.AutoRepeat != 0) start_repeat(first != 0);
    CancelSystemMessage();
    store(c);
    if (WakeEvent) WakeEvent->set();
}

void KeyRepeatTick() { InputQueuePut(0, 0); }

void KeyRepeatInit() {
    ProgramLockGuard guard;
    InputQueue.repeat_timer = TimerAlloc();
    if (InputQueue.repeat_timer >= TIMERS) {
        InputQueue.repeat_timer = -1;
        return;
    }
    TimerSet(InputQueue.repeat_timer, 0, KeyRepeatTick);
}

void InputFlush() {
    ProgramLockGuard guard;
    set_read_index(write_index());
    InputQueue.held_count = 0;
    stop_repeat();
}

void InputUnread(const uint8_t* codes, int n) {
    ProgramLockGuard guard;
    for (int i = n - 1; i >= 0; --i) {
        if (ring_full()) {
            plat::trace("input", "dropped 0x%04X", codes[i]);
            continue;
        }
        set_read_index(read_index() - 1 + INPUT_RING);
        InputQueue.ring[read_index()] = codes[i];
    }
    if (WakeEvent) WakeEvent->set();
}

int ReadInput(int raw) {
    KeyboardWord = 0;
    int code = -1;
    {
        ProgramLockGuard guard;
        if (read_index() != write_index()) {
            code = InputQueue.ring[read_index()];
            set_read_index(read_index() + 1);
            move_held_releases();
        }
    }
    if (code >= 0) {
        const int key = code & 0x7FFF;
        if (key >= KEY_STATUS_FIRST && key <= KEY_STATUS_LAST && !bStatusKeysShown) return -1;
        if (key >= KEY_PRED_FIRST && key <= KEY_PRED_LAST && !bPredListShown) return -1;
        if (code < KEY_MENU) InputQueue.key_activity = 1;
        if (code == KEY_POWER && !raw) {
            if (bPowerKeyDisabled) return -1;
            // The power key acts when it is released.
            for (;;) {
                int c = ReadInput(0);
                if (c == (KEY_POWER | KEY_RELEASE)) break;
                if (StopFlag) return -1;
                IdleWork(1);
            }
            PowerOff(0, 1, BatteryLowNoCharger() ? 0 : 1, 1, 0);
            return -1;
        }
        return code;
    }
    uint32_t word = InputMailbox.exchange(0);
    if (word) {
        KeyboardWord = word;
        return 0;
    }
    return -1;
}

int InputWait(int flags) {
    for (;;) {
        if (ExitRequested.exchange(0) && !StopFlag) PowerOff(1, 0, 1, 0, 0);
        int code = ReadInput(flags & IW_RAW);
        if (code == KEY_SPEAK && !(flags & IW_SPEAK)) {
            SpeakDisplayText();
            code = -1;
        } else if ((code == KEY_MENU && !(flags & IW_MENU)) || (code == KEY_UDK1 && !(flags & IW_UDK1)) ||
                   (code == KEY_UDK2 && !(flags & IW_UDK2)) || (code == KEY_UDK3 && !(flags & IW_UDK3)) ||
                   (code == 0 && KeyboardWord != 0 && !(flags & IW_KEYBOARD))) {
            code = -1;
        }
        if (code >= 0) return code;
        LogicWaitingForInput = 1;
        IdleWork(1);
        LogicWaitingForInput = 0;
        RemindersCheck();
    }
}

void IdleWork(int wait) {
    if (wait && WakeEvent) WakeEvent->wait(50);

    // The clock of the status strip, redrawn when its text changes.
    if (clock_timer < 0) {
        clock_timer = TimerAlloc();
        if (clock_timer >= TIMERS) clock_timer = -1;
        if (clock_timer >= 0) TimerSet(clock_timer, 100, nullptr);
    }
    if (clock_timer >= 0 && (TimerExpired(clock_timer) || TimerRemaining(clock_timer) == 0)) {
        char text[32];
        FormatLocalTime(0, text, sizeof text);
        if (strcmp(text, clock_text) != 0 && !bPredListShown && !bStatusKeysShown && !bPointerCursor) {
            auto& scr = plat::screen();
            scr.fill_rect(537, 74, 672, 91, plat::Screen::from_colorword(0xDDDDDD));
            plat::draw_text(542, 76, text, 14, plat::Screen::from_colorword(0x000000), plat::ScreenRect{537, 74, 672, 91});
        }
        snprintf(clock_text, sizeof clock_text, "%s", text);
        TimerRestart(clock_timer);
    }

    {
        ProgramLockGuard guard;
        if (InputQueue.key_activity && status.AutoRestart && (status.SelTech == 1 || status.SelTech == 2)) {
            InputQueue.key_activity = 0;
            ScanStepRequest();
        }
        if (bScanTick && read_index() == write_index()) {
            bScanTick = 0;
            if (ScanStrategy && ScanStrategy[0]) ScanStrategy[0]();
        }
    }
    SwitchEventDispatch();
    BatteryDisplayStep();
    AutoPowerDownCheck();
    AuditoryPromptIdle();
}

// ---------------------------------------------------------------- touch

namespace {

// Key cell size by layout index, in pixels.
struct CellSize {
    int width, height;
};
// clang-format off
const CellSize kCellSize[12] = {
    { 88,  91},  //  0
    { 88,  91},  //  1
    {198, 228},  //  2
    {159, 149},  //  3
    {396, 228},  //  4
    { 66,  65},  //  5
    {  0,   0},  //  6 no grid
    { 79,  75},  //  7
    { 88,  91},  //  8
    { 88,  91},  //  9
    { 88,  91},  // 10
    { 88,  91},  // 11
};
// clang-format on

constexpr int kGridLeft = 5, kGridTop = 146;

struct TouchState {
    int x = 0, y = 0;
    bool down = false;
    bool pen_down = false;
    int tracked = -1;   // with bit 15 set: the release code to post
};
TouchState touch;

void TouchToKey(int x, int y, int down) {
    if (down) {
        if (touch.pen_down) return;   // a drag with the pen held
        touch.pen_down = true;
        KeyHit hit;
        int code = -1;
        if (y >= kGridTop) {
            code = PointToKey(x, y, &hit);
        } else if (y < 69) {
            code = KEY_SPEAK;   // the message window
        }
        if (code >= 0 && code < 112 && !KeyInputAllowed(code)) code = -1;
        if (code < 0) {
            touch.tracked = -1;
            return;
        }
        PostKey(code);
        touch.tracked = code | KEY_RELEASE;
    } else {
        touch.pen_down = false;
        if (touch.tracked >= 0) PostKey(touch.tracked);
        touch.tracked = -1;
    }
}

}  // namespace

int GetGridSize(int locations, int* rows, int* columns) {
    int r = 5, c = 9;
    switch (locations) {
    case 2: r = 2; c = 4; break;
    case 3: r = 3; c = 5; break;
    case 4: r = 2; c = 2; break;
    case 5: r = 7; c = 12; break;
    case 7: r = 6; c = 10; break;
    default: break;
    }
    if (rows) *rows = r;
    if (columns) *columns = c;
    return r;
}

int PointToKey(int x, int y, KeyHit* hit) {
    FRAME_CHECK(y >= 0 && y < SCREEN_HEIGHT);
    FRAME_CHECK(x >= 0 && x < SCREEN_WIDTH);
    if (x < 5 || x > 797 || y < kGridTop || y > 601) return -1;
    int layout = status.Locations;
    if (layout < 0 || layout > 11) layout = 1;
    const CellSize& cell = kCellSize[layout];
    if (cell.width == 0 || cell.height == 0) return -1;
    int rows, columns;
    GetGridSize(status.Locations, &rows, &columns);
    int column = std::min((x - kGridLeft) / cell.width, columns - 1);
    int row = std::min((y - kGridTop) / cell.height, rows - 1);
    int code = row << 4 | column;
    if (hit) {
        hit->x = cell.width * column + kGridLeft;
        hit->y = cell.height * row + kGridTop;
        hit->layout = layout;
        hit->code = code;
    }
    return code;
}

void TouchInput(int x, int y, int down) {
    plat::trace("touch", "%d %d %d", x, y, down);
    touch.x = x;
    touch.y = y;
    touch.down = down != 0;
    if (bHalted) return;
    AutoPowerDownRestart();
    TouchToKey(x, y, down);
}

}  // namespace frame
