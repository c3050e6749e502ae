// Assertion reports. A failed consistency check is reported and the program carries on;
// the code that checked never goes on into the step the check guards.
#pragma once

namespace frame {

// Reports a failed check: the condition text, the source file name and the line.
void AssertFailed(const char* expression, const char* file, int line);

}  // namespace frame

// Evaluates to the condition; reports it when it does not hold.
#define FRAME_CHECK(cond) ((cond) ? true : (::frame::AssertFailed(#cond, __FILE__, __LINE__), false))
