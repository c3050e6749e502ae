/*
 * Makes no sound: each routine only calls the trace, and ClickBeep ignores the length it is given.
 */
#include "tones.h"

#include "platform/trace.h"

namespace frame {

void ClickBeep(int) { plat::trace_stub_once("ClickBeep"); }

void Rasp() { plat::trace_stub("Rasp"); }

void ToneStop() { plat::trace_stub("ToneStop"); }

void PlayFanfare() { plat::trace_stub("PlayFanfare"); }

void PlayAlarm() { plat::trace_stub("PlayAlarm"); }

}  // namespace frame
