// The Tools button (the menu key, F9) as the input pump meets it: while the system is locked
// it must be held (and the unlock password typed, when one is set) before it acts; for the
// callers that take the soft key pad's choice it opens the pad.
#pragma once
#include <atomic>
#include <cstdint>

namespace device {

// Set while the power key is disabled (the unlock password entry).
extern int32_t bPowerKeyDisabled;
// The level of the Tools button (the menu key, F9): 1 while it is held down, written by the
// window procedure; and the count of its presses (a press of a held button is no press). The
// system lock's hold-to-unlock follows them, not the codes in the ring, which a key stroke
// posts as press and release at once.
extern std::atomic<int32_t> ToolsButtonDown;
extern std::atomic<uint32_t> ToolsButtonPresses;
// How long the Tools button must be held while the system is locked, in units of 10 ms.
constexpr uint32_t LOCK_HOLD_TIME = 500;

// The pump's answer to the Tools button's code (208) for a caller that takes it (InputWait
// flags): 208, the key chosen on the soft key pad, or -1 when the button gives nothing (held
// too briefly while locked, a wrong password, the pad closed without a choice).
int ToolsButtonInput(int flags);

}  // namespace device
