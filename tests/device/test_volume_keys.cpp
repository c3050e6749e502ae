// The volume key functions (device/volume_keys.cpp): each steps its level within 0 to 20,
// redraws the status strip's gauge, also at the limit, and applies the level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_probe.h"
#include "ui/menu_test_util.h"
#include "ui/status_fixture.h"
#include "device/volume_keys.h"
#include "frame/Settings.h"

namespace {

using namespace screen_probe;
using VolumeKeys = status_test::StatusTest;

// The colour of gauge bar i of the gauge at top.
uint16_t Bar(int i, int top) { return Px(ui::GAUGE_FIRST_BAR + 4 * i, top); }

TEST_F(VolumeKeys, StepWithinTheirRangeRedrawAndApplyTheLevel) {
    struct Case {
        void (*fn)();
        frame::IntSetting* setting;
        int top;
        int from, to;
    };
    const Case cases[] = {
        {device::VolumeUp, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 10, 11},
        {device::VolumeUp, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 20, 20},
        {device::VolumeDown, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 1, 0},
        {device::VolumeDown, &frame::status.Volume, ui::VOLUME_GAUGE_TOP, 0, 0},
        {device::EarVolumeUp, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 19, 20},
        {device::EarVolumeUp, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 20, 20},
        {device::EarVolumeDown, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 5, 4},
        {device::EarVolumeDown, &frame::status.EarVolume, ui::EAR_VOLUME_GAUGE_TOP, 0, 0},
    };
    int applied = 0;
    for (const Case& c : cases) {
        frame::IntSettingSet(*c.setting, c.from);
        ui::FillRectColor(430, c.top, 510, c.top + 5, 0x123456);
        c.fn();
        EXPECT_EQ(int32_t(*c.setting), c.to) << "from " << c.from;
        // Redrawn even at the limit.
        for (int i = 0; i < ui::GAUGE_BARS; ++i)
            EXPECT_EQ(Bar(i, c.top), C(i < c.to ? ui::GAUGE_BAR_COLOR : ui::GRID_COLOR)) << "from " << c.from;
        EXPECT_EQ(TraceCount("audio route 0"), ++applied);
    }
}

}  // namespace
