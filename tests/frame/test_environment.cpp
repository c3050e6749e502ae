// The frame's tests run with the panel and message box of the error report (frame/crt.cpp)
// off: many tests provoke reports on purpose and check the standard-error line each one still
// writes. The tests of the report itself switch it back on.
#include <gtest/gtest.h>

#include "frame/crt.h"

namespace {

class ReportsOff : public ::testing::Environment {
public:
    void SetUp() override { frame::bReportingOff = 1; }
};

[[maybe_unused]] ::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ReportsOff);

}  // namespace
