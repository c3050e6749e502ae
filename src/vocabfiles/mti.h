// MTI vocabulary transfer and the default toolbox vocabulary. Placeholders: each routine
// leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace vocabfiles {

// Non-zero while a vocabulary transfer or file load runs (the serial reader thread reads it).
extern std::atomic<int32_t> doing_mti;
// Loads the default toolbox vocabulary into the toolbox area.
void MtiLoadToolbox();

}  // namespace vocabfiles
