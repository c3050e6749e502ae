// The formant synthesiser's constant tables (see vtm_tables.cpp).
#pragma once
#include <cstdint>

namespace tts {

constexpr int kAmpSteps = 88;
constexpr int kTwoCosSize = 628;
constexpr int kRadiusSize = 628;
constexpr int kOpenPhaseMin = 10;
constexpr int kOpenPhaseMax = 65;
constexpr int kNasalZeroSize = 35;

// A namespace-scope const array is private to its source file by default; extern lets one
// definition serve all users.
extern const int16_t kAmp[kAmpSteps];
extern const int16_t kTwoCos[kTwoCosSize];
extern const int16_t kRadius[kRadiusSize];
// Both bounds are included, so the array has 65 - 10 + 1 = 56 entries.
extern const int16_t kOpenPhase[kOpenPhaseMax - kOpenPhaseMin + 1];
extern const int16_t kNasalZeroFirst[kNasalZeroSize];
extern const int16_t kNasalZeroSecond[kNasalZeroSize];
extern const int16_t kNasalZeroThird[kNasalZeroSize];

}  // namespace tts
