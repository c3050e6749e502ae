// The program's seedable pseudo-random numbers, one generator behind a lock.
#include "random.h"

#include <mutex>
#include <random>

namespace plat {

namespace {
std::mutex mutex;
std::minstd_rand engine;
}  // namespace

void random_seed(uint32_t seed) {
    std::lock_guard<std::mutex> lock(mutex);
    engine.seed(seed);
}

uint32_t random_next() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<uint32_t>(engine() - 1);
}

}  // namespace plat
