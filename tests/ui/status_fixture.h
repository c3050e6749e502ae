// The fixture of the status strip's tests (tests/app, tests/vocab, tests/device): the display
// started on a device root with the image's fonts and "\Storage Card\VOC", an empty record
// database, a trace file and the strip's flags clear.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "access/headptr.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "device/battery.h"
#include "device/SoftKeys.h"
#include "frame/Settings.h"
#include "language/wp_displ.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_fixture.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/dbase.h"

namespace status_test {

// The display started on a device root with the image's fonts and "\Storage Card\VOC", an
// empty record database, a trace file (stub calls and reports) and the strip's flags clear.
class StatusTest : public ui_test::DisplayFixture {
protected:
    void BeforeDisplay() override {
        root_.add_folder("Storage Card/VOC");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
        vocab::DbInitMemory(1);
    }
    void SetUp() override {
        DisplayFixture::SetUp();
        ResetFlags();
    }
    void TearDown() override {
        ResetFlags();
        // A blinking lamp must not go on blinking into the next test.
        ui::statusStrip.bShiftOnce = 0;
        ui::UpdateShiftLamps();
        DisplayFixture::TearDown();
        plat::trace_close();
        std::filesystem::remove(trace_path_);
    }
    static void ResetFlags() {
        ui::statusStrip.bShiftOnce = 0;
        ui::statusStrip.bSecondModifier = 0;
        ui::statusStrip.bStatusAreaDrawn = 0;
        ui::bTopStripCovered = 0;
        ui::statusStrip.SeqBarRedrawRequest = 0;
        ui::statusStrip.SeqBarSuppress = 0;
        ui::bStatusKeysShown = 0;
        access_methods::bPointerCursor = 0;
        language::wpDisplay.bPredListShown = 0;
        ui::bSoftKeyPadShown = 0;
        apps::bDiagRunning = 0;
        apps::bDataLogRecording = 0;
        device::Battery.percent = 100;
        device::Battery.valid = 1;
        plat::board_set_charger((0) ? plat::Charger::Full : plat::Charger::Off);
    }

    // The trace lines written since the test began.
    std::vector<std::string> Trace() const {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
    int TraceCount(const std::string& line) const {
        int n = 0;
        for (const std::string& l : Trace()) n += l == line;
        return n;
    }

    std::string trace_path_;
};

}  // namespace status_test
