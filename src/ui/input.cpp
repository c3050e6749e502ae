// The input queue (input.h): the ring of key codes, the keyboard mailbox, key repeat, the pump
// InputWait with the hidden random-key test, and the wait primitive. What a key does beyond
// the queue goes through InputDispatchHooks().
#include "input.h"

#include <bitset>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "access/audp.h"
#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "frame/timers.h"
#include "menu.h"
#include "menu_audit.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/script_action.h"
#include "platform/trace.h"

namespace ui {

InputQueueState InputQueue = {{}, 0, 0, -1, 0, {}, 0};
std::atomic<uint32_t> InputMailbox{0};

InputHooks& InputDispatchHooks() {
    static InputHooks hooks;
    return hooks;
}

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
void MailboxPutBack(uint32_t word) {
    if (word == 0) return;
    std::lock_guard<std::mutex> guard(mailbox_lock);
    const uint32_t held = InputMailbox.exchange(word);
    if (held) mailbox_waiting.push_front(held);
    if (mailbox_waiting.size() > kMailboxWaitingMax) {
        plat::trace("input", "dropped keyboard word 0x%04X", mailbox_waiting.back());
        mailbox_waiting.pop_back();
    }
}

uint32_t KeyboardWord = 0;
std::atomic<int32_t> LogicWaitingForInput{0};
std::atomic<uint32_t> InputsTaken{0};
// The count of the random-key test's codes generated since the test began.
static std::atomic<int32_t> TestCycleCount{0};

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
    int idx = frame::status.AutoRepeat;
    if (idx <= 0 || idx > 21 || InputQueue.repeat_timer < 0) return;
    const RepeatDelays& d = AutoRepeatTable[idx];
    frame::TimerStart(InputQueue.repeat_timer, fresh ? d.first : d.repeat);
}

void stop_repeat() {
    if (InputQueue.repeat_timer >= 0) frame::TimerStop(InputQueue.repeat_timer);
}

// The pacing of the hidden random-key test: the polls left before input is read again, and
// whether the last read was a paced one (the pump then makes a test code when it found none).
int test_pacing = 0;
bool test_poll_due = false;

// The hidden random-key test in the pump: Escape or user key 1 ends it; a paced poll that
// found no input gives a grid key of the current layout at random, shown in the test line
// (the index byte, the count of test codes, the code) at the top-left corner.
int test_input(int code) {
    if (code == KEY_UDK1 || (code == 0 && KeyboardWord == 27)) {
        testMode.TestModeWord = 0;
        plat::trace("test", "end");
        return -1;
    }
    if (code >= 0 || !test_poll_due) return code;
    int rows = 0, columns = 0;
    if (auto* grid_size = InputDispatchHooks().GridSize.load()) grid_size(&rows, &columns);
    if (rows <= 0 || columns <= 0) return -1;
    const uint32_t r = plat::random_next();
    code = static_cast<int>((r % static_cast<uint32_t>(rows)) << 4 |
                            (r / static_cast<uint32_t>(rows)) % static_cast<uint32_t>(columns));
    ++InputsTaken;
    const int count = ++TestCycleCount;
    char line[40];
    snprintf(line, sizeof line, " %d %d %02X ", InputQueue.index, count, code);
    MenuDrawTextAt(0, 0, 0x0033FF, 0xDDDDDD, line, 0, 0);
    plat::trace("test", "%d %d %02X", InputQueue.index, count, code);
    if (testMode.TestLimit > 0 && count >= testMode.TestLimit) {
        testMode.TestModeWord = 0;
        plat::trace("test", "end");
    }
    return code;
}

}  // namespace

int InputPending() {
    frame::ProgramLockGuard guard;
    return unread() + InputQueue.held_count;
}

bool InputRingEmpty() { return read_index() == write_index(); }

int PostKey(int code) {
    frame::ProgramLockGuard guard;
    const int key = code & 0x7FFF;
    const bool release = (code & KEY_RELEASE) != 0;
    if (!MenuActive()) {
        if (auto* held_back = InputDispatchHooks().KeyHeldBack.load(); held_back && held_back(key, key == last_prompted)) return 0;
    }
    // Auditory prompts on touch: a key's first press only has it announced. The text an
    // abbreviation hands over is no press of the person's and goes straight in: held back, the
    // abbreviation it replaced would be gone without its expansion.
    if (frame::status.SelTech == 0 && frame::status.AudPrompts && key != KEY_HANDOVER) {
        if (release) {
            access_methods::PromptSpeechStop();
            stop_repeat();
            // The power key acts on its release (WaitPowerKeyRelease waits for it): dropping
            // that one would leave the logic thread waiting for good.
            if (key != KEY_POWER) return 0;
            InputQueuePut(code, 1);
            return 1;
        }
        if (key != last_prompted) {
            last_prompted = key;
            access_methods::AuditoryPromptRequest(key >> 4, key & 15);
            return 0;
        }
        // The second press goes in: a prompt of it not yet spoken would only come after it.
        last_prompted = -1;
        access_methods::AuditoryPromptRequestDrop();
    }
    InputQueuePut(code, 1);
    return 1;
}

void InputQueuePut(int code, int first) {
    frame::ProgramLockGuard guard;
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
        if (frame::WakeEvent) frame::WakeEvent->set();
        return;
    }
    if (!first) {
        c = InputQueue.last_key;
        auto* keyboard_shown = InputDispatchHooks().KeyboardShown.load();
        if (!MenuActive() && !(keyboard_shown && keyboard_shown()) && !access_methods::KeyInputAllowed(c)) {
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
    if (c < KEY_MENU) InputQueue.key_activity = 1;
    if (frame::status.AutoRepeat != 0) start_repeat(first != 0);
    if (auto* press_put = InputDispatchHooks().PressPut.load()) press_put();
    store(c);
    if (frame::WakeEvent) frame::WakeEvent->set();
}

void KeyRepeatTick() { InputQueuePut(0, 0); }

void KeyRepeatInit() {
    frame::ProgramLockGuard guard;
    InputQueue.repeat_timer = frame::TimerAlloc();
    if (InputQueue.repeat_timer >= frame::TIMERS) {
        InputQueue.repeat_timer = -1;
        return;
    }
    frame::TimerSet(InputQueue.repeat_timer, 0, KeyRepeatTick);
}

void InputFlush() {
    frame::ProgramLockGuard guard;
    set_read_index(write_index());
    InputQueue.held_count = 0;
    stop_repeat();
}

void InputUnread(const uint8_t* codes, int n) {
    frame::ProgramLockGuard guard;
    for (int i = n - 1; i >= 0; --i) {
        if (ring_full()) {
            plat::trace("input", "dropped 0x%04X", codes[i]);
            continue;
        }
        set_read_index(read_index() - 1 + INPUT_RING);
        InputQueue.ring[read_index()] = codes[i];
    }
    if (frame::WakeEvent) frame::WakeEvent->set();
}

int ReadInput(int raw) {
    KeyboardWord = 0;
    test_poll_due = false;
    if (TestModeOn()) {
        // In the test nothing is read until the pacing count allows it.
        if (test_pacing > 0) {
            --test_pacing;
            return -1;
        }
        test_pacing = TEST_PACING;
        test_poll_due = true;
    } else {
        // A test started later reads its first code at once, whatever count an earlier one left.
        test_pacing = 0;
    }
    int code = -1;
    {
        frame::ProgramLockGuard guard;
        if (read_index() != write_index()) {
            code = InputQueue.ring[read_index()];
            set_read_index(read_index() + 1);
            move_held_releases();
        }
    }
    if (code >= 0 && !(code & KEY_RELEASE)) ++InputsTaken;
    if (code >= 0) {
        const int key = code & 0x7FFF;
        if (key >= KEY_STATUS_FIRST && key <= KEY_STATUS_LAST && !bStatusKeysShown) return -1;
        if (key >= KEY_PRED_FIRST && key <= KEY_PRED_LAST) {
            auto* prediction_shown = InputDispatchHooks().PredictionShown.load();
            if (!(prediction_shown && prediction_shown())) return -1;
        }
        if (code < KEY_MENU) InputQueue.key_activity = 1;
        if (code == KEY_POWER && !raw) {
            if (auto* power_key = InputDispatchHooks().PowerKey.load()) power_key();
            return -1;
        }
        return code;
    }
    uint32_t word = MailboxTake();
    if (word) {
        ++InputsTaken;
        KeyboardWord = word;
        return 0;
    }
    return -1;
}

int InputWait(int flags) {
    int idle_rounds = 0;
    for (;;) {
        if (auto* exit_request = InputDispatchHooks().ExitRequest.load();
            exit_request && frame::ExitRequested.exchange(0) && !frame::StopFlag)
            exit_request();
        int code = ReadInput(flags & IW_RAW);
        if (TestModeOn()) code = test_input(code);
        if (code == KEY_SPEAK && !(flags & IW_SPEAK)) {
            if (auto* speak_key = InputDispatchHooks().SpeakKey.load()) speak_key();
            code = -1;
        } else if ((code == KEY_MENU && !(flags & IW_MENU)) || (code == KEY_UDK1 && !(flags & IW_UDK1)) ||
                   (code == KEY_UDK2 && !(flags & IW_UDK2)) || (code == KEY_UDK3 && !(flags & IW_UDK3)) ||
                   (code == 0 && KeyboardWord != 0 && !(flags & IW_KEYBOARD))) {
            code = -1;
        } else if (code == KEY_MENU) {
            if (auto* tools_button = InputDispatchHooks().ToolsButton.load()) code = tools_button(flags);
        }
        if (code >= 0) return code;
        // A request of the test driver's script (the screen audit) runs here, where the
        // program waits for input.
        if (std::string action; plat::take_script_action(&action)) {
            RunScriptAction(action);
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
        if (auto* tasks = frame::roofHooks.IdleTasks.load()) tasks();
    }
}

void IdleWork(int wait) {
    if (auto* idle = InputDispatchHooks().IdleWork.load()) {
        idle(wait);
    } else if (wait && frame::WakeEvent) {
        frame::WakeEvent->wait(50);
    }
}

int WaitWake(int milliseconds, int on_event) {
    if (on_event && frame::WakeEvent) return frame::WakeEvent->wait(milliseconds);
    plat::sleep_ms(milliseconds);
    return plat::kWaitTimeout;
}

void Delay(int milliseconds) { WaitWake(milliseconds, 0); }

}  // namespace ui
