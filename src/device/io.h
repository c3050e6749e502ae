// What a key does beyond the input queue (ui/input.h): the dispatch the roof installs in the
// queue's hooks at start-up (InstallToolkitHooks): the speak key, the power key with its
// release, the Tools button (io_tools.h), a close request, the key state's hold on a press,
// and the idle work the pump runs between polls. Touch input is in io_touch.h.
#pragma once
#include "ui/input.h"

namespace device {

// The text handed over by the serial input for key 223 (taken and freed by the loop).
extern const char* HandedOverText;

// After a press of the power key: waits for its release (true), resting meanwhile; false when
// the program ends first (a close request is acted on here) or the device went off and woke
// again meanwhile (a dead battery or auto power-down in the idle work).
bool WaitPowerKeyRelease();
// One round of the idle work of a wait for input: with wait, a wait of up to 50 ms for the
// wake event first; then the status strip's clock, scanning's idle step and one switch event,
// the pending error reports, the battery's display, auto power-down and the auditory prompts.
void IdleWork(int wait);
// Puts the dispatch above into the input queue's hooks (ui::InputDispatchHooks), and the device
// services' share of the toolkit's other hooks (ui/toolkit_hooks.h: the buzz, the end of a
// tone, power-off, the pressed look) with touch input's own hit-test layers; the roof calls
// it at start-up.
void InstallToolkitHooks();
// Part of it: what the toolkit's editors and file browser ask of the language engine, the
// vocabulary and the device services (ui/editor_hooks.h; io_editor.cpp).
void InstallEditorHooks();
// A wait of the logic thread that a person ends with a tap or a switch press (the speech
// queue's wait for room, "Busy speaking!"): from PressWaitOpen to PressWaitClose a tap, and a
// press of a switch the access method acts on, go to the wait instead of becoming a key or a
// scan step, and the lift or release that follows goes nowhere either; the logic thread is
// woken. The switch presses reach the wait through the idle work (IdleWork). PressWaitTaken
// tells whether a tap or press came; PressWaitClose too, as it ends the wait.
void PressWaitOpen();
bool PressWaitTaken();
bool PressWaitClose();

}  // namespace device
