// The tests of the device services and of the roof (test_device, test_app) run with the hooks
// the program installs at start-up (the error report's panel, the effect of a settings reset,
// the touch layers), with the program's parts in the toolkit's fixtures, and with the panel and
// message box of the error report (ui/error_report.cpp) off: many tests provoke reports on
// purpose and check the standard-error line each one still writes. The tests of the report
// itself switch it back on.
#include <gtest/gtest.h>

#include "frame/crt.h"
#include "app/init.h"
#include "support/program_parts.h"

namespace {

class ReportsOff : public ::testing::Environment {
public:
    void SetUp() override {
        app::InstallHooks();
        test_support::InstallProgramParts();
        frame::bReportingOff = 1;
    }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ReportsOff);

}  // namespace
