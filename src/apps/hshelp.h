// The help viewer. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// Allocates and frees the help viewer's buffers.
void HelpAllocBuffers();
void HelpFreeBuffers();

// The help topic of a function code (ONLINE-MANUAL 30, LESSON-PLAN 90, the code chosen after
// HELP, or a function in the function picker's help mode), with a menu topic and its item
// (0, 0 for a function); returns when the viewer is closed.
void ShowHelp(int topic, int menu, int item);

// Shows (1) or removes (0) the help title while HELP waits for the key to explain.
void HelpShowTitle(int show);

}  // namespace apps
