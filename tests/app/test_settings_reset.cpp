// A reset of the device-wide settings takes effect through the hook installed at start-up
// (app::InstallHooks): the tone controls are applied and the two Bluetooth modules get
// their gain pairs, in that order.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "comm/BTModule.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/trace.h"

#include "support/device_root.h"

using namespace frame;

namespace {

TEST(SettingsReset, AppliesTheToneControlsAndTheBluetoothGains) {
    test_support::DeviceRoot root{"settings_reset"};
    root.add_folder("Storage Card/Voc");
    bVgxBoard = 0;
    BoardRevision = 0;
    ResetGlobalMembers(Globals, 1);
    GlobalSettingSet(Globals.BTInputGainA, 1, 0);
    GlobalSettingSet(Globals.BTOutputGainB, 1, 0);
    const std::string trace_path = root.file("trace.txt");
    ASSERT_TRUE(plat::trace_open(trace_path));
    ResetGlobals(Globals);
    plat::trace_close();
    ResetGlobalMembers(Globals, 1);
    GlobalsDirty = 0;

    std::ifstream in(trace_path);
    std::stringstream trace;
    trace << in.rdbuf();
    EXPECT_NE(trace.str().find("audio tone controls\n"), std::string::npos) << trace.str();
    // The modules keep the reset gains (sent to a module whose port is open).
    EXPECT_EQ(comm::g_btModuleA.m_gainIn.load(), 16);
    EXPECT_EQ(comm::g_btModuleA.m_gainOut.load(), 19);
    EXPECT_EQ(comm::g_btModuleB.m_gainIn.load(), 14);
    EXPECT_EQ(comm::g_btModuleB.m_gainOut.load(), 6);
}

}  // namespace
