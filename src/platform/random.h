// The program's one source of pseudo-random numbers: seedable, so that a run (the hidden
// random-key test, for one) repeats exactly from the same seed.
#pragma once
#include <cstdint>

namespace plat {

// Starts the sequence again from a seed.
void random_seed(uint32_t seed);
// The next number of the sequence, 0 to 0x7FFFFFFE.
uint32_t random_next();

}  // namespace plat
