#include "board.h"

#include "platform/trace.h"

namespace frame {

int32_t BoardRevision = 0;

void BoardBringUp() { plat::trace_stub("BoardBringUp"); }

void BoardStartup() { plat::trace_stub("BoardStartup"); }

void BoardSignal(int signal, int on) { plat::trace_stub("BoardSignal", "%d %d", signal, on); }

void BoardOutputSignal() { plat::trace_stub("BoardOutputSignal"); }

void OsUpdateCheck() { plat::trace_stub("OsUpdateCheck"); }

void ApplyToneControls() { plat::trace_stub("ApplyToneControls"); }

void AudioSetRoute(int route) { plat::trace_stub("AudioSetRoute", "%d", route); }

void AudioTimersInit() { plat::trace_stub("AudioTimersInit"); }

void AudioRoute() { plat::trace_stub("AudioRoute"); }

void SetBrightness() { plat::trace_stub("SetBrightness"); }

}  // namespace frame
