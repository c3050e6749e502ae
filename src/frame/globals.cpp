// The program-wide words of globals.h.
#include "globals.h"

namespace frame {

// Starts at 1, unlike the flags below, so the program counts as halted until LogicMain clears it
// after StartupInit and SynthStart.
std::atomic<int32_t> bHalted{1};
std::atomic<int32_t> bSuspended{0};
std::atomic<int32_t> StopFlag{0};
std::atomic<int32_t> QuitFlag{0};
std::atomic<int32_t> ExitRequested{0};
std::atomic<uint32_t> KeySwitchBits{0};
std::atomic<uint32_t> ContextCommand{0};
std::atomic<int32_t> TextEntryActive{0};
std::atomic<int32_t> bVgxBoard{0};
std::atomic<int32_t> DirectSwitch{0};
int32_t BoardRevision = 0;
int ColorScreen = 0;

plat::RecursiveLock ProgramLock;

std::atomic<uint32_t> LogicThreadId{0};
// Plain pointer, not an atomic: it must be set before another thread that reads it starts.
plat::Event* WakeEvent = nullptr;
plat::HWND hMainWnd = nullptr;
uint32_t UsbMouseDataMessage = 0, TtsErrorMessage = 0, TtsIndexMessage = 0, TtsBufferMessage = 0;

std::atomic<int32_t> StartupFailed{0};

}  // namespace frame
