// The roof's routines that the subsystems call through frame/roof_hooks.h, installed for the
// test programs of those subsystems as the program installs them at start-up, so that a
// settings reset, a restore or a stored message played by a key function does its whole work;
// and the program's parts of the toolkit's fixtures (support/program_parts.h).
#include <gtest/gtest.h>

#include "app/init.h"
#include "support/program_parts.h"

namespace {

class RoofHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        app::InstallRoofHooks();
        test_support::InstallProgramParts();
    }
};

[[maybe_unused]] ::testing::Environment* const kRoofHooks = ::testing::AddGlobalTestEnvironment(new RoofHooksEnvironment);

}  // namespace
