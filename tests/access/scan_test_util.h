// What the scanning tests share: a scanning world reset to a fresh start on the virtual clock
// (switch inputs released, timers, settings, services and scan state cleared, the switch poll
// on the tick), and its tear-down.
#pragma once
#include "access/scan.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/board.h"
#include "platform/clock.h"

namespace scan_test {

inline void ResetScanning() {
    plat::clock_init(plat::ClockMode::Virtual);
    for (int i = 0; i < access_methods::SWITCH_INPUTS; ++i) plat::board_set_switch(i, false);
    frame::KeySwitchBits = 0;
    frame::bVgxBoard = 0;
    frame::bHalted = 0;
    for (auto& t : frame::soft_timers) t = frame::SoftTimer{};
    frame::SettingsReset(frame::status);
    access_methods::ScanHost = access_methods::ScanServices{};
    access_methods::Scan = access_methods::ScanStateData{};
    access_methods::SwitchInputsClose();
    frame::TickHook = access_methods::SwitchPoll;
    access_methods::SwitchTimersCreate();
}

inline void StopScanning() {
    access_methods::ScanStop();
    frame::TickHook = nullptr;
    access_methods::ScanStrategy = nullptr;
    access_methods::SwitchInputsClose();
    access_methods::ScanHost = access_methods::ScanServices{};
}

}  // namespace scan_test
