// The acoustic tables of the phonetic task, generated at build time from
// data/tts/ph_acoustics.txt (tools/gen_ph_targets).
#include "ph_engine.h"

namespace tts {
#include "ph_acoustics.inc"
}  // namespace tts
