// The input queue: every input the logic thread acts on. The UI thread, the touch
// handler, the access methods and key functions post 16-bit key codes with PostKey; a
// keyboard's characters and cursor keys arrive through a one-word mailbox. The logic
// thread takes them with ReadInput inside the pump InputWait, which runs the idle work
// between polls and the hidden random-key test; the menus and boxes of the toolkit wait here.
// What a key does beyond the queue (the speak key, the power key, the Tools button, the
// idle work, the key state's hold on a press) is the device services' dispatch, which the
// roof installs in its hooks at start-up (device/io.h).
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {

// Key codes (bit 15 set marks the release of the key).
constexpr int KEY_SPEAK = 127;
constexpr int KEY_MENU = 208;
constexpr int KEY_POWER = 209;
constexpr int KEY_STATUS_FIRST = 216, KEY_STATUS_LAST = 219;
constexpr int KEY_HANDOVER = 223;
constexpr int KEY_UDK1 = 232, KEY_UDK2 = 233, KEY_UDK3 = 234;
constexpr int KEY_PRED_FIRST = 240, KEY_PRED_LAST = 261;
constexpr int KEY_RELEASE = 0x8000;
constexpr int INPUT_RING = 8;

// InputWait flags.
constexpr int IW_SPEAK = 0x01, IW_MENU = 0x02, IW_RAW = 0x04, IW_UDK1 = 0x08, IW_UDK2 = 0x10, IW_UDK3 = 0x20,
              IW_MAIN = 0x40, IW_KEYBOARD = 0x80;
// The callers that accept the soft key pad: those that take 208 and all three user keys (the
// pad's choices); for them 208 opens the pad and the key chosen there is returned.
constexpr int IW_SOFTKEYS = IW_MENU | IW_UDK1 | IW_UDK2 | IW_UDK3;

struct InputQueueState {
    uint16_t ring[INPUT_RING];
    uint8_t index;              // write index bits 0-2, read index bits 3-5
    uint16_t last_key;          // last key press put in (for key repeat)
    int repeat_timer;           // -1 before KeyRepeatInit
    uint8_t key_activity;       // set when a code below 208 is put in or taken
    // Releases that arrived while the ring was full; they are moved into the ring as soon
    // as it has room, so that no release is ever lost.
    uint16_t held_releases[INPUT_RING];
    int held_count;
};

extern InputQueueState InputQueue;
// The pending keyboard word (0 when none) and the word ReadInput last took from it.
extern std::atomic<uint32_t> InputMailbox;
// The keyboard's words go through the mailbox one at a time: a word typed while the mailbox
// still holds one waits behind it (up to 256), so fast typing loses nothing while the logic
// thread is busy. MailboxTake empties the mailbox and moves the next waiting word into it.
void MailboxPut(uint32_t word);
uint32_t MailboxTake();
// Puts a word taken from the mailbox back in front of the words typed after it, for a reader
// that took a keyboard word it does not handle.
void MailboxPutBack(uint32_t word);
extern uint32_t KeyboardWord;
// Set while the logic thread is in the pump's wait for input (the test driver's "idle").
extern std::atomic<int32_t> LogicWaitingForInput;
// The presses and keyboard words ReadInput has taken (releases do not count): the error
// report compares it to tell whether any input came between two of its reports.
extern std::atomic<uint32_t> InputsTaken;
// The hidden random-key test: the input polls between two test codes (shown in the test line).
constexpr int TEST_PACING = 4;

// The auto-repeat delays by the AutoRepeat setting: first delay, then repeat delay,
// in units of 10 ms.
struct RepeatDelays {
    uint16_t first, repeat;
};
extern const RepeatDelays AutoRepeatTable[22];

int PostKey(int code);
void InputQueuePut(int code, int first);
void KeyRepeatTick();
void KeyRepeatInit();
void InputFlush();
void InputUnread(const uint8_t* codes, int n);
int ReadInput(int raw);
int InputWait(int flags);
// The idle work of one round of a wait for input (the IdleWork hook; without it, with wait
// set, a wait of up to 50 ms for the wake event).
void IdleWork(int wait);
// The wait primitive of the logic thread: with on_event, until the wake event is set or the
// time is up (the event's answer); otherwise a plain sleep (kWaitTimeout).
int WaitWake(int milliseconds, int on_event);
void Delay(int milliseconds);

// Number of unread codes in the ring.
int InputPending();
// Whether the ring holds no code (releases waiting beside it not counted). Under ProgramLock.
bool InputRingEmpty();

// What a key does beyond the queue: the device services' dispatch, installed by the roof at
// start-up (InstallHooks, app/init.cpp). A hook not installed does nothing, and its key is
// taken as a plain code.
struct InputHooks {
    // Whether the key state holds a press of a grid key back (a press outside menus, the soft
    // key pad and the prediction list; prompted: the key was just announced by the auditory
    // prompts on touch).
    std::atomic<bool (*)(int key, bool prompted)> KeyHeldBack{nullptr};
    // A press went into the ring (the key click, the system message put away).
    std::atomic<void (*)()> PressPut{nullptr};
    // Whether the on-screen keyboard is shown (a repeat goes on then, whatever the access
    // method allows).
    std::atomic<bool (*)()> KeyboardShown{nullptr};
    // Whether the prediction list is shown (its entries' codes are dropped while it is not).
    std::atomic<bool (*)()> PredictionShown{nullptr};
    // The power key read by a caller that is not raw: waits for its release and takes the
    // device off.
    std::atomic<void (*)()> PowerKey{nullptr};
    // The program was asked to close (frame::ExitRequested) while the pump waits.
    std::atomic<void (*)()> ExitRequest{nullptr};
    // The speak key read by a caller that does not take it: the display's text spoken.
    std::atomic<void (*)()> SpeakKey{nullptr};
    // The Tools button's code for a caller that takes it: 208, the soft key pad's choice, or
    // -1 (device/io_tools.h).
    std::atomic<int (*)(int flags)> ToolsButton{nullptr};
    // One round of the idle work (device::IdleWork).
    std::atomic<void (*)(int wait)> IdleWork{nullptr};
    // The rows and columns of the current key layout, for the random-key test.
    std::atomic<void (*)(int* rows, int* columns)> GridSize{nullptr};
};
// The one table of them, kept in the queue's module.
InputHooks& InputDispatchHooks();

}  // namespace ui
