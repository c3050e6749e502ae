// The fixture of the input queue's tests (tests/ui/test_input.cpp, and the device services'
// dispatch of tests/app): the virtual clock, an empty ring and mailbox, the settings reset and
// the repeat timer made, with the timer table put back and the ring drained afterwards.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "frame/Settings.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "ui/input.h"

namespace input_test {

using namespace frame;
using namespace ui;

struct Input : ::testing::Test {
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        // The table is put back afterwards. Timers other modules hold (the sound timer a key
        // click starts) stay theirs meanwhile: emptied, their numbers would go to this test's
        // own timers, and a click would start the repeat.
        std::copy(std::begin(soft_timers), std::end(soft_timers), std::begin(saved_timers_));
        InputQueue = InputQueueState{{}, 0, 0, -1, 0, {}, 0};
        InputMailbox = 0;
        SettingsReset(status);
        KeyRepeatInit();
    }
    void TearDown() override {
        // Drain the ring and forget dropped presses so tests stay independent.
        drain();
        std::copy(std::begin(saved_timers_), std::end(saved_timers_), std::begin(soft_timers));
    }
    SoftTimer saved_timers_[TIMERS];
    static std::vector<int> drain() {
        // A code dropped on reading also reads as -1, so go on while anything is pending.
        std::vector<int> out;
        while (InputPending() > 0 || InputMailbox != 0) {
            int c = ReadInput(1);
            if (c != -1) out.push_back(c);
        }
        return out;
    }
};

}  // namespace input_test
