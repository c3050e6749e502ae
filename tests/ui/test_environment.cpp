// The toolkit's tests run with the hooks the program installs at start-up: the error report's
// panel and the hit-test layers through which touch input reaches the soft key pad, the
// status keys, the message window and the menus.
#include <gtest/gtest.h>

#include "app/init.h"

namespace {

class StartupHooks : public ::testing::Environment {
public:
    void SetUp() override { app::InstallHooks(); }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new StartupHooks);

}  // namespace
