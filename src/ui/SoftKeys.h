// The soft key pad: four keys that slide in at the left edge over a dimmed copy of the screen.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {

// Set while the soft key pad is shown. Written by the logic thread; read by touch input (UI
// thread), the key repeat (timer thread) and the error report (any thread).
extern std::atomic<int32_t> bSoftKeyPadShown;
// Opens the pad; closes it when it is open.
void SoftKeyPadShow();
void SoftKeyPadClose();
// Whether a screen point belongs to the pad (touch input, UI thread).
bool SoftKeyPadHitTest(int x, int y);

}  // namespace ui
