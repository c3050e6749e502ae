// The soft key pad as the toolkit sees it (the pad itself is the device services', in
// device/SoftKeys.h): whether it shows, closing it before a box or a menu takes the screen, and
// the key under a point for the touch layer of the key grid. The roof installs the pad's two
// routines in the toolkit's hooks at start-up (toolkit_hooks.h); before that the pad counts as
// never open.
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {

// Set while the pad runs. Written by the logic thread (the pad, device/SoftKeys.cpp); read by
// touch input (UI thread), the key repeat (timer thread) and the error report (any thread).
extern std::atomic<int32_t> bSoftKeyPadShown;

// Whether the pad shows.
bool SoftKeyPadShown();
// Closes the pad through the installed routine (nothing without one).
void SoftKeyPadClose();
// The pad's key place under (x, y), or -1 (also without an installed routine).
int SoftKeyAtPoint(int x, int y);

}  // namespace ui
