// The toolkit's tests run with the toolkit alone: its own error report panel and its own touch
// layers (the soft key pad, the status keys, the message window and the menus) are installed as
// start-up installs them, and no hook of the subsystems above it is. A test that needs one fakes
// it; the toolkit together with the subsystems is tested in tests/app.
#include <gtest/gtest.h>

#include "ui/display_keys.h"
#include "ui/error_report.h"

namespace {

class ToolkitAlone : public ::testing::Environment {
public:
    void SetUp() override {
        ui::InstallErrorReport();
        ui::RegisterTouchLayers();
    }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ToolkitAlone);

}  // namespace
