// The help viewer. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// Allocates and frees the help viewer's buffers.
void HelpAllocBuffers();
void HelpFreeBuffers();

// Opens the help on a function code (help type), a menu topic and its item; returns when the
// viewer is closed. Not built yet: a placeholder that leaves a "stub" line in the trace.
void ShowHelp(int help_type, int topic, int sub);

}  // namespace apps
