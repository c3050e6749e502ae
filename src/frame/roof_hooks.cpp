// The roof's routines that the layers below it call (roof_hooks.h), installed at start-up.
#include "roof_hooks.h"

namespace frame {

std::atomic<void (*)()> ShutdownSaveAllHook{nullptr};
std::atomic<void (*)()> EndProgramAtStartupHook{nullptr};
std::atomic<void (*)(int)> ResetSettingsHook{nullptr};
std::atomic<void (*)(int)> RestoreSettingsHook{nullptr};
std::atomic<void (*)(const char*, int, int)> OutputKeyMessageHook{nullptr};

}  // namespace frame
