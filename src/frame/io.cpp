#include "io.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "Settings.h"
#include "battery.h"
#include "crt.h"
#include "globals.h"
#include "main.h"
#include "power.h"
#include "tones.h"
#include "access/audp.h"
#include "access/headptr.h"
#include "access/scan.h"
#include "apps/reminders.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/wp_displ.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/script_action.h"
#include "platform/trace.h"
#include "timers.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/SoftKeys.h"
#include "ui/display_keys.h"
#include "ui/error_report.h"
#include "ui/menu_audit.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "ui/status.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/store.h"
#include "vocab/textentry.h"
#include "vocabfiles/vscene.h"

namespace frame {

constexpr int SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600;

InputQueueState InputQueue = {{}, 0, 0, -1, 0, {}, 0};
std::atomic<uint32_t> InputMailbox{0};

namespace {
std::mutex mailbox_lock;
std::deque<uint32_t> mailbox_waiting;   // words typed while the mailbox was full
constexpr size_t kMailboxWaitingMax = 256;
}  // namespace

void MailboxPut(uint32_t word) {
    if (word == 0) return;
    std::lock_guard<std::mutex> guard(mailbox_lock);
    uint32_t empty = 0;
    if (mailbox_waiting.empty() && InputMailbox.compare_exchange_strong(empty, word)) return;
    if (mailbox_waiting.size() < kMailboxWaitingMax)
        mailbox_waiting.push_back(word);
    else
        plat::trace("input", "dropped keyboard word 0x%04X", word);
}

uint32_t MailboxTake() {
    std::lock_guard<std::mutex> guard(mailbox_lock);
    uint32_t word = InputMailbox.exchange(0);
    if (word == 0 && !mailbox_waiting.empty()) {
        word = mailbox_waiting.front();
        mailbox_waiting.pop_front();
    }
    if (!mailbox_waiting.empty()) {
        InputMailbox = mailbox_waiting.front();
        mailbox_waiting.pop_front();
    }
    return word;
}
uint32_t KeyboardWord = 0;
std::atomic<int32_t> LogicWaitingForInput{0};
int32_t bPowerKeyDisabled = 0;
std::atomic<int32_t> ToolsButtonDown{0};
std::atomic<uint32_t> ToolsButtonPresses{0};
std::atomic<int32_t> TestCycleCount{0};
std::atomic<bool (*)(int, int)> TouchHook{nullptr};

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

// The pacing of the hidden random-key test: the polls left before input is read again, and
// whether the last read was a paced one (the pump then makes a test code when it found none).
int test_pacing = 0;
bool test_poll_due = false;

// Whether the pump's caller must hold the Tools button to use it: while the system is
// locked, except in the main loop showing the toolbox page outside the icon-sequence mode,
// where the locked functions are refused one by one instead.
bool menu_button_locked(int flags) {
    if (!ui::IsSystemLocked()) return false;
    return !((flags & IW_MAIN) && status.CrntPage == 3 && !IconSequenceMode());
}

// Follows the Tools button while the hold timer runs, in steps of 50 ms: true when it was
// held to the end; a new press starts the time again.
bool tools_button_held() {
    int timer;
    {
        ProgramLockGuard guard;
        timer = TimerAlloc();
        if (timer >= TIMERS) return false;
        TimerSet(timer, LOCK_HOLD_TIME, nullptr);
        TimerRestart(timer);
    }
    uint32_t presses = ToolsButtonPresses;
    bool held = true;
    for (;;) {
        plat::sleep_ms(50);
        if (!ToolsButtonDown || StopFlag || ExitRequested) {
            held = false;
            break;
        }
        ProgramLockGuard guard;
        if (ToolsButtonPresses != presses) {
            presses = ToolsButtonPresses;
            TimerRestart(timer);
        } else if (TimerExpired(timer) || TimerRemaining(timer) == 0) {
            break;
        }
    }
    ProgramLockGuard guard;
    TimerFree(&timer);
    return held;
}

// The Tools button while the system is locked: the error buzz and the lock panel while it is
// held; held to the end, it acts at once, or, with an unlock password configured, once the
// password was typed. Meanwhile the flag file exists, so that a device that goes down during
// the entry starts unlocked, and the power key is disabled.
bool menu_button_unlocks() {
    plat::trace("lock", "hold");
    Rasp();
    {
        ui::ProgressBox panel(ui::TXT[ui::PROMPT_SYSTEM_LOCKED], 0, ui::ProgressBox::MODE_MESSAGE);
        if (!tools_button_held()) {
            plat::trace("lock", "released");
            return false;
        }
    }
    const char* password = Globals.SysLockPassword;
    if (!Globals.UseSysLockPW || password[0] == 0) return true;
    {
        plat::File flag;
        flag.open(ui::SYSTEM_LOCK_FLAG_FILE, plat::kFileWrite, plat::Disposition::CreateAlways);
    }
    bPowerKeyDisabled = 1;
    char entry[16] = "";
    int length = 0;
    const int ok = vocab::EditTextBuffer(15, entry, &length, ui::TXT[ui::PROMPT_ENTER_LOCK_PASSWORD], 0, nullptr, 0);
    plat::delete_file(ui::SYSTEM_LOCK_FLAG_FILE);
    bPowerKeyDisabled = 0;
    if (ok && strcmp(entry, Globals.SysLockPassword) == 0) {
        plat::trace("lock", "open");
        return true;
    }
    plat::trace("lock", "wrong password");
    ui::PromptBox(ui::MB_OK, ui::PROMPT_WRONG_PASSWORD);
    return false;
}

// The hidden random-key test in the pump: Escape or user key 1 ends it; a paced poll that
// found no input gives a grid key of the current layout at random, shown in the test line
// (the index byte, the count of test codes, the code) at the top-left corner.
int test_input(int code) {
    if (code == KEY_UDK1 || (code == 0 && KeyboardWord == 27)) {
        ui::TestModeWord = 0;
        plat::trace("test", "end");
        return -1;
    }
    if (code >= 0 || !test_poll_due) return code;
    int rows = 0, columns = 0;
    vocab::GetGridSize(status.Locations, &rows, &columns);
    if (rows <= 0 || columns <= 0) return -1;
    const uint32_t r = plat::random_next();
    code = static_cast<int>((r % static_cast<uint32_t>(rows)) << 4 |
                            (r / static_cast<uint32_t>(rows)) % static_cast<uint32_t>(columns));
    const int count = ++TestCycleCount;
    char line[40];
    snprintf(line, sizeof line, " %d %d %02X ", InputQueue.index, count, code);
    ui::MenuDrawTextAt(0, 0, 0x0033FF, 0xDDDDDD, line, 0, 0);
    plat::trace("test", "%d %d %02X", InputQueue.index, count, code);
    if (ui::TestLimit > 0 && count >= ui::TestLimit) {
        ui::TestModeWord = 0;
        plat::trace("test", "end");
    }
    return code;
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
    const bool unfiltered = (key >= KEY_PRED_FIRST && key <= KEY_PRED_LAST && language::bPredListShown) ||
                            ui::bSoftKeyPadShown || key >= 112;
    if (!unfiltered && !in_menu && !vocab::bKeyPicking) {
        if (vocab::VocabHoldsBack(key, key == last_prompted)) return 0;
    }
    if (status.SelTech == 0 && status.AudPrompts) {
        if (release) {
            access_methods::PromptSpeechStop();
            stop_repeat();
            return 0;
        }
        if (key != last_prompted) {
            last_prompted = key;
            access_methods::AuditoryPromptRequest(key >> 4, key & 15);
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
        if (!in_menu && !language::bQwertyShown && !access_methods::KeyInputAllowed(c)) {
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
    language::CancelSystemMessage();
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
    test_poll_due = false;
    if (ui::TestModeOn()) {
        // In the test nothing is read until the pacing count allows it.
        if (test_pacing > 0) {
            --test_pacing;
            return -1;
        }
        test_pacing = TEST_PACING;
        test_poll_due = true;
    }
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
        if (key >= KEY_STATUS_FIRST && key <= KEY_STATUS_LAST && !ui::bStatusKeysShown) return -1;
        if (key >= KEY_PRED_FIRST && key <= KEY_PRED_LAST && !language::bPredListShown) return -1;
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
    uint32_t word = MailboxTake();
    if (word) {
        KeyboardWord = word;
        return 0;
    }
    return -1;
}

int InputWait(int flags) {
    int idle_rounds = 0;
    for (;;) {
        if (ExitRequested.exchange(0) && !StopFlag) PowerOff(1, 0, 1, 0, 0);
        int code = ReadInput(flags & IW_RAW);
        if (ui::TestModeOn()) code = test_input(code);
        if (code == KEY_SPEAK && !(flags & IW_SPEAK)) {
            speech::SpeakDisplayText();
            code = -1;
        } else if ((code == KEY_MENU && !(flags & IW_MENU)) || (code == KEY_UDK1 && !(flags & IW_UDK1)) ||
                   (code == KEY_UDK2 && !(flags & IW_UDK2)) || (code == KEY_UDK3 && !(flags & IW_UDK3)) ||
                   (code == 0 && KeyboardWord != 0 && !(flags & IW_KEYBOARD))) {
            code = -1;
        } else if (code == KEY_MENU && menu_button_locked(flags)) {
            // Held to the end (and the password given), the button goes to the toolbox at once.
            if (!menu_button_unlocks()) code = -1;
        } else if (code == KEY_MENU && (flags & IW_SOFTKEYS) == IW_SOFTKEYS) {
            // A caller that takes the Tools button and all three user keys takes the pad's
            // choice of them: the pad opens, and the key chosen there is the input.
            int chosen = -1;
            code = ui::SoftKeyPad().Run(&chosen) ? chosen : -1;
        }
        if (code >= 0) return code;
        // A request of the test driver's script (the screen audit) runs here, where the
        // program waits for input.
        if (std::string action; plat::take_script_action(&action)) {
            ui::RunScriptAction(action);
            plat::script_action_done();
            idle_rounds = 0;
            continue;
        }
        // The pump counts as idle once a whole round of idle work (the clock and the rest) has
        // run since the last input, so the screen is complete when it waits.
        LogicWaitingForInput = idle_rounds > 0 ? 1 : 0;
        IdleWork(1);
        LogicWaitingForInput = 0;
        ++idle_rounds;
        apps::RemindersCheck();
    }
}

void IdleWork(int wait) {
    if (wait && WakeEvent) WakeEvent->wait(50);

    // The clock of the status strip, redrawn when its text changes. Its timer is ticked by the
    // timer thread, so it is looked at under ProgramLock; the drawing is done outside it.
    bool clock_due = false;
    {
        ProgramLockGuard guard;
        if (clock_timer < 0) {
            clock_timer = TimerAlloc();
            if (clock_timer >= TIMERS) clock_timer = -1;
            if (clock_timer >= 0) TimerSet(clock_timer, 100, nullptr);
        }
        if (clock_timer >= 0 && (TimerExpired(clock_timer) || TimerRemaining(clock_timer) == 0)) {
            clock_due = true;
            TimerRestart(clock_timer);
        }
    }
    if (clock_due) {
        char text[32];
        language::FormatLocalTime(0, text, sizeof text);
        if (strcmp(text, clock_text) != 0 && !language::bPredListShown && !ui::bStatusKeysShown &&
            !access_methods::bPointerCursor)
            ui::DrawClockText(text);
        snprintf(clock_text, sizeof clock_text, "%s", text);
    }

    {
        ProgramLockGuard guard;
        if (InputQueue.key_activity && status.AutoRestart && (status.SelTech == 1 || status.SelTech == 2)) {
            InputQueue.key_activity = 0;
            access_methods::ScanStepRequest();
        }
        if (access_methods::bScanTick && read_index() == write_index()) {
            access_methods::bScanTick = 0;
            access_methods::ScanHandler* strategy = access_methods::ScanStrategy.load();
            if (strategy && strategy[0]) strategy[0]();
        }
    }
    ui::ShowPendingReports();
    access_methods::SwitchEventDispatch();
    BatteryDisplayStep();
    AutoPowerDownCheck();
    access_methods::AuditoryPromptIdle();
}

// ---------------------------------------------------------------- touch

// clang-format off
const uint16_t RateTable[22] = {3, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 170, 200,
                                250, 300, 400, 500};
// clang-format on

namespace {

struct TouchState {
    int x = 0, y = 0;
    uint8_t down = 0;
    bool pen_down = false;   // one press per pen-down (moves with the pen held are no presses)
    int tracked = -1;        // the key under the pen, or (bit 15 set) the release to post
    int activation_timer = -1;
    int wake_guard_timer = -1;
    int feedback_timer = -1;
    KeyHit current, previous;
    bool shown = false;      // a key is shown pressed
    enum class Step { None, Show, Swap, Release } step = Step::None;
};
TouchState touch;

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
    if (touch.feedback_timer >= 0) TimerRestart(touch.feedback_timer);
}

void feedback_timer_tick() { feedback_step(); }

void run_feedback(TouchState::Step step) {
    ProgramLockGuard guard;
    if (touch.feedback_timer < 0) {
        touch.feedback_timer = TimerAlloc();
        if (touch.feedback_timer >= TIMERS) {
            touch.feedback_timer = -1;
        } else {
            TimerSet(touch.feedback_timer, 1, feedback_timer_tick);
        }
    }
    touch.step = step;
    feedback_step();
}

// What lies under the point: the key code to post, or -1; fills hit for the feedback.
int hit_test(int x, int y, KeyHit* hit) {
    // While the pad runs, the pen reaches here only from the pad window, with points relative
    // to it: its keys post their pad positions (0, 16, 32, 48).
    if (ui::bSoftKeyPadShown) {
        const int position = ui::SoftKeyAtPoint(x, y);
        if (position >= 0 && hit) *hit = KeyHit{-1, -1, 1, -1, 0};
        return position;
    }
    if (y < ui::KEY_GRID_TOP) {
        int code = language::WpHitTest(x, y);
        if (code >= 0) return code;
        code = ui::StatusKeysAtPoint(x, y, hit);
        if (code >= 0) return code;
        if (access_methods::PointerMethodActive() && status.HPUserKeys && y < 3)
            return access_methods::PointerZoneKey(x);
        if (!ui::MessageWindowContains(x, y)) return -1;
        if (hit) *hit = KeyHit{ui::SPEAK_KEY_X, ui::SPEAK_KEY_Y, 0, KEY_SPEAK, 0};
        return KEY_SPEAK;
    }
    if (auto* hook = TouchHook.load(); hook && hook(x, y)) return -1;
    if (in_menu) return ui::MenuKeyHitTest(x, y, hit);
    if (language::bQwertyShown) return HitTestKeyTable(x, y, hit);
    int code = PointToKey(x, y, hit);
    if (code >= 0 && status.SelTech == 0 && !access_methods::KeyInputAllowed(code)) return -1;
    return code;
}

// Posts a key and its release the way the pen delivered them.
void post(int code) { PostKey(code); }

void TouchToKey(int x, int y, int down) {
    KeyHit hit;
    if (status.UseKeyRelease) {
        int code = hit_test(x, y, &hit);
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
            post(touch.tracked | KEY_RELEASE);
            touch.tracked = -1;
        }
        return;
    }
    if (down) {
        int code = hit_test(x, y, &hit);
        if (code < 0) {
            touch.tracked = -1;
            return;
        }
        access_methods::ScanStop();
        KeyPressShow(0, &hit);
        post(code);
        touch.tracked = code | KEY_RELEASE;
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

int PointToKey(int x, int y, KeyHit* hit) {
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

int HitTestKeyTable(int x, int y, KeyHit* hit) {
    const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
    for (int i = 0; i < keyboard.count; ++i) {
        const int kx = keyboard.keys[i].x, ky = keyboard.keys[i].y;
        if (x >= kx && x < kx + 70 && y >= ky && y < ky + 62) {
            if (hit) *hit = KeyHit{kx, ky, 10, i, 0};
            return i;
        }
    }
    return -1;
}

void TouchActivate() {
    if (access_methods::ScanOwnsTouch()) {
        access_methods::ScanTouchEvent(touch.down);
        return;
    }
    TouchToKey(touch.x, touch.y, touch.down);
}

void TouchInput(int x, int y, int down) {
    plat::trace("touch", "%d %d %d", x, y, down);
    touch.x = x;
    touch.y = y;
    touch.down = static_cast<uint8_t>(down != 0);
    if (bHalted) return;

    // The first touch after the auto power-down warning only wakes the device; touches in the
    // next 750 ms, and the first one after them, are dropped too.
    bool waking = AutoPowerDownWarning();
    AutoPowerDownRestart();
    if (waking) {
        ProgramLockGuard guard;
        if (touch.wake_guard_timer < 0) {
            touch.wake_guard_timer = TimerAlloc();
            if (touch.wake_guard_timer >= TIMERS) touch.wake_guard_timer = -1;
        }
        if (touch.wake_guard_timer >= 0) TimerStart(touch.wake_guard_timer, 75);
        return;
    }
    if (touch.wake_guard_timer >= 0) {
        ProgramLockGuard guard;
        if (!TimerExpired(touch.wake_guard_timer)) return;
        TimerFree(&touch.wake_guard_timer);
        return;
    }

    if (touch.activation_timer < 0) {
        ProgramLockGuard guard;
        touch.activation_timer = TimerAlloc();
        if (touch.activation_timer >= TIMERS)
            touch.activation_timer = -1;
        else
            TimerSet(touch.activation_timer, 1, TouchActivate);
    }

    if (status.UseKeyRelease && !access_methods::ScanOwnsTouch()) {
        bool later = false;
        {
            ProgramLockGuard guard;
            if (touch.activation_timer >= 0) TimerStop(touch.activation_timer);
            if (!down && touch.activation_timer >= 0) {
                int idx = std::clamp(int32_t(status.ReleaseTime), 0, 21);
                TimerSet(touch.activation_timer, RateTable[idx], TouchActivate);
                TimerRestart(touch.activation_timer);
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
        ProgramLockGuard guard;
        if (touch.activation_timer >= 0 && TimerRemaining(touch.activation_timer) != 0) {
            // A release before the delay ran out cancels the press.
            TimerStop(touch.activation_timer);
            return;
        }
        int idx = std::clamp(int32_t(down ? status.AccTime : status.ReleaseTime), 0, 21);
        if (idx == 0 || status.SelTech != 0 || touch.activation_timer < 0)
            now = true;
        else {
            TimerSet(touch.activation_timer, RateTable[idx], TouchActivate);
            TimerRestart(touch.activation_timer);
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
    if (language::bQwertyShown) return;
    int code = in_menu ? ui::MenuKeyHitTest(x + 20, y + 20, nullptr) : PointToKey(std::min(x, SCREEN_WIDTH - 1),
                                                                           std::min(y, SCREEN_HEIGHT - 1), nullptr);
    if (code < 0 || code > 255) return;
    uint8_t c = static_cast<uint8_t>(code);
    InputUnread(&c, 1);
}

void KeyPressShow(int mode, const KeyHit* hit) {
    if (mode == 0) {
        if (!hit) {
            AssertFailed("pkey3d", __FILE__, __LINE__);
            return;
        }
        // A record without a key (what was hit has no look of its own), prediction entries and
        // keys under the page's scene picture get no feedback.
        if (hit->code < 0 || (hit->code >= KEY_PRED_FIRST && hit->code <= KEY_PRED_LAST) ||
            vocabfiles::SceneCoversKey(hit->code))
            return;
        KeyHit h = *hit;
        h.pressed = 0;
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
    if (!touch.shown) {
        KeyPressCancel();
        return;
    }
    run_feedback(TouchState::Step::Release);
}

void KeyPressCancel() {
    ProgramLockGuard guard;
    if (touch.feedback_timer >= 0) TimerStop(touch.feedback_timer);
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

}  // namespace frame
