// The voice menu ("SPEECH MENU").
#include "speech.h"

#include "platform/trace.h"

namespace speech {

void VoiceMenu() { plat::trace_stub("VoiceMenu"); }

}  // namespace speech
