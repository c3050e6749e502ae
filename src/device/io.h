// The input queue: every input the logic thread acts on. The UI thread, the touch
// handler, the access methods and key functions post 16-bit key codes with PostKey; a
// keyboard's characters and cursor keys arrive through a one-word mailbox. The logic
// thread takes them with ReadInput inside the pump InputWait, which runs the idle work
// between polls and the hidden random-key test. Touch input is in io_touch.h, the Tools
// button in io_tools.h.
#pragma once
#include <atomic>
#include <cstdint>

namespace device {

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
// The text handed over by the serial input for key 223 (taken and freed by the loop).
extern const char* HandedOverText;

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
// The hidden random-key test: the input polls between two test codes, and the count of the
// test codes generated since the test began (both shown in the test line).
constexpr int TEST_PACING = 4;
extern std::atomic<int32_t> TestCycleCount;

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
// After a press of the power key: waits for its release (true), resting meanwhile; false when
// the program ends first (a close request is acted on here) or the device went off and woke
// again meanwhile (a dead battery or auto power-down in the idle work).
bool WaitPowerKeyRelease();
void IdleWork(int wait);
// A wait of the logic thread that a person ends with a tap or a switch press (the speech
// queue's wait for room, "Busy speaking!"): from PressWaitOpen to PressWaitClose a tap, and a
// press of a switch the access method acts on, go to the wait instead of becoming a key or a
// scan step, and the lift or release that follows goes nowhere either; the logic thread is
// woken. The switch presses reach the wait through the idle work (IdleWork). PressWaitTaken
// tells whether a tap or press came; PressWaitClose too, as it ends the wait.
void PressWaitOpen();
bool PressWaitTaken();
bool PressWaitClose();
// The wait primitive of the logic thread: with on_event, until the wake event is set or the
// time is up (the event's answer); otherwise a plain sleep (kWaitTimeout).
int WaitWake(int milliseconds, int on_event);
void Delay(int milliseconds);

// Number of unread codes in the ring.
int InputPending();

}  // namespace device
