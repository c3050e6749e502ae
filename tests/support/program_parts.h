// The whole program's parts of the toolkit's test fixtures (ui/display_fixture.h), for the test
// programs that link the roof: the key-function table's rows registered and the start-up hooks
// installed before each test, the on-screen keyboard put away, and taps through the device's
// touch input, as the program runs them.
#pragma once
#include "app/function_rows.h"
#include "app/init.h"
#include "device/io_touch.h"
#include "language/getnext.h"
#include "ui/display_fixture.h"

namespace test_support {

inline void InstallProgramParts() {
    ui_test::ProgramParts& parts = ui_test::Program();
    parts.register_rows = app::RegisterAllKeyFunctions;
    parts.install_hooks = app::InstallHooks;
    parts.reset_input = [] { language::msgParser.bQwertyShown = 0; };
    parts.touch = device::TouchInput;
}

}  // namespace test_support
