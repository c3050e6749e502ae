// The help viewer. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace apps {

// Allocates and frees the help viewer's buffers.
void HelpAllocBuffers();
void HelpFreeBuffers();

}  // namespace apps
