// The fixture of the toolkit's screen tests: a device root with the fonts of the default device
// image, reports kept off the screen, the settings reset (BeforeDisplay changes some, or sets up
// more, before the display starts), the key-function table's rows registered as start-up
// registers them, and the display started on a cleared screen with no key pressed and no icon
// cells; all of it undone afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "app/function_rows.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"

#include "support/device_root.h"

namespace ui_test {

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;
        root_.add_image_fonts();
        frame::SettingsReset(frame::status);
        app::RegisterAllKeyFunctions();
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
