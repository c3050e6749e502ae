// The fixture of the toolkit's screen tests: a device root with the fonts of the default device
// image, reports kept off the screen, the settings reset (BeforeDisplay changes some, or sets up
// more, before the display starts), what the test program adds of the whole program (ProgramParts),
// and the display started on a cleared screen with no key pressed and no icon cells; all of it
// undone afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"

#include "support/device_root.h"

namespace ui_test {

// What a test program built on the whole program adds to the toolkit's fixtures, set by its
// environment (support/program_parts.h): the key-function table's rows and the start-up hooks
// before each test, the on-screen keyboard put away, and a tap through the device's touch input.
// The toolkit's own program leaves them unset: its fixtures then register the toolkit's touch
// layers and tap through them.
struct ProgramParts {
    void (*register_rows)() = nullptr;
    void (*install_hooks)() = nullptr;
    void (*reset_input)() = nullptr;
    void (*touch)(int x, int y, int down) = nullptr;
};
inline ProgramParts& Program() {
    static ProgramParts parts;
    return parts;
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;
        root_.add_image_fonts();
        frame::SettingsReset(frame::status);
        if (Program().register_rows) Program().register_rows();
        BeforeDisplay();
        ui::LoadFonts();
        ui::DisplayInit();
        ui::ClearScreen(1);
        ui::ForgetKeyPressed();
        ui::IconCellsClearAll();
    }
    void TearDown() override {
        ui::keyDraw.ModalPanelCount = 0;
        ui::DisplayFreeAll();
        ui::FreeFonts();
        frame::SettingsReset(frame::status);
        frame::bReportingOff = saved_reporting_;
    }
    virtual void BeforeDisplay() {}

    test_support::DeviceRoot root_{"display"};
    int32_t saved_reporting_ = 0;
};

}  // namespace ui_test
