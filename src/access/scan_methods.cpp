// The table of the 36 access methods: the settings each sets and the prompt ids of its
// description; the row the access settings describe, and the settings a chosen row writes.
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "scan.h"
#include "scan_pattern.h"

namespace access_methods {

namespace {
constexpr int N = -1;   // not applicable
}  // namespace

// Columns: SelTech, ScanType, QuarterRC, ScanDirection, ScanMode1, Tracker; then the
// description's prompt ids: method, mode, third part, pattern, extra.
// Prompts: 884 "Touch", 885 "1 Switch", 886 "2 Switch", 888 "Joystick", 1121 "Mouse/Trackball/
// USB Joystick", 1052 "Internal Tracker"; 1165 "Auto Scan", 890 "Hold Scan", 891 "Step Scan";
// 71 "Quarter", 1164 "Directed"; 914 "Row/Column", 915 "Column/Row", 918 "Linear";
// 1183 "Extra Hit".
const AccessMethodRow AccessMethods[ACCESS_METHODS] = {
    /*  0 */ {0, N, N, N, 0, 0, 884, N, N, N, N},
    /*  1 */ {1, 0, 0, 0, 1, 0, 885, 1165, N, 914, N},
    /*  2 */ {1, 0, 0, 0, 0, 0, 885, 1165, N, 914, 1183},
    /*  3 */ {1, 1, 0, 0, 1, 0, 885, 890, N, 914, N},
    /*  4 */ {1, 2, 0, 0, 1, 0, 885, 891, N, 914, N},
    /*  5 */ {1, 0, 0, 1, 1, 0, 885, 1165, N, 915, N},
    /*  6 */ {1, 0, 0, 1, 0, 0, 885, 1165, N, 915, 1183},
    /*  7 */ {1, 1, 0, 1, 1, 0, 885, 890, N, 915, N},
    /*  8 */ {1, 2, 0, 1, 1, 0, 885, 891, N, 915, N},
    /*  9 */ {1, 0, 1, 0, 1, 0, 885, 1165, 71, 914, N},
    /* 10 */ {1, 0, 1, 0, 0, 0, 885, 1165, 71, 914, 1183},
    /* 11 */ {1, 1, 1, 0, 1, 0, 885, 890, 71, 914, N},
    /* 12 */ {1, 2, 1, 0, 1, 0, 885, 891, 71, 914, N},
    /* 13 */ {1, 0, 1, 1, 1, 0, 885, 1165, 71, 915, N},
    /* 14 */ {1, 0, 1, 1, 0, 0, 885, 1165, 71, 915, 1183},
    /* 15 */ {1, 1, 1, 1, 1, 0, 885, 890, 71, 915, N},
    /* 16 */ {1, 2, 1, 1, 1, 0, 885, 891, 71, 915, N},
    /* 17 */ {1, 0, 0, 2, 1, 0, 885, 1165, N, 918, N},
    /* 18 */ {1, 1, 0, 2, 1, 0, 885, 890, N, 918, N},
    /* 19 */ {1, 2, 0, 2, 1, 0, 885, 891, N, 918, N},
    /* 20 */ {2, 2, 0, 0, 0, 0, 886, 891, N, 914, N},
    /* 21 */ {2, 2, 0, 1, 0, 0, 886, 891, N, 915, N},
    /* 22 */ {2, 2, 1, 0, 0, 0, 886, 891, 71, 914, N},
    /* 23 */ {2, 2, 1, 1, 0, 0, 886, 891, 71, 915, N},
    /* 24 */ {2, 2, 0, 2, 0, 0, 886, 891, N, 918, N},
    /* 25 */ {2, 1, 0, 0, 0, 0, 886, 890, N, 914, N},
    /* 26 */ {2, 1, 0, 1, 0, 0, 886, 890, N, 915, N},
    /* 27 */ {2, 1, 1, 0, 0, 0, 886, 890, 71, 914, N},
    /* 28 */ {2, 1, 1, 1, 0, 0, 886, 890, 71, 915, N},
    /* 29 */ {2, 1, 0, 2, 0, 0, 886, 890, N, 918, N},
    /* 30 */ {2, 0, 0, N, 1, 0, 886, 1165, 1164, N, N},
    /* 31 */ {2, 1, 0, N, 1, 0, 886, 890, 1164, N, N},
    /* 32 */ {4, 0, N, N, 0, 0, 888, N, 1165, N, N},
    /* 33 */ {4, 1, N, N, 0, 0, 888, N, 890, N, N},
    /* 34 */ {3, N, N, N, 0, 0, 1121, N, N, N, N},
    /* 35 */ {3, N, N, N, 0, 1, 1052, N, N, N, N},
};

int iAccessMethods() { return frame::bVgxBoard ? ACCESS_METHODS - 1 : ACCESS_METHODS; }

int AccessMethodIndex() {
    using frame::status;
    int found = 0;
    for (int i = 0; i < iAccessMethods(); ++i) {
        const AccessMethodRow& m = AccessMethods[i];
        if (status.SelTech != m.sel_tech) continue;
        bool match;
        switch (m.sel_tech) {
        case 0: match = true; break;
        case 3: match = status.Tracker == m.tracker; break;
        default:
            match = status.ScanType == m.scan_type;
            if (m.sel_tech == 1)
                match = match && status.ScanDirection == m.direction && status.QuarterRC == m.quarter &&
                        status.ScanMode1 == m.mode1;
            else if (m.sel_tech == 2)
                match = match && (status.ScanMode1 ? status.ScanMode1 == m.mode1
                                                   : status.ScanDirection == m.direction && status.QuarterRC == m.quarter);
            break;
        }
        if (match) found = i;
    }
    return found;
}

void AccessMethodApply(int row) {
    using frame::status;
    if (!FRAME_CHECK(row >= 0 && row < iAccessMethods())) return;
    const AccessMethodRow& m = AccessMethods[row];
    // A changed pattern kind makes the stored default and home patterns of the layout void.
    if ((m.direction != N && m.direction != status.ScanDirection) || (m.quarter != N && m.quarter != status.QuarterRC)) {
        DeleteDefaultPattern();
        DeleteHomePattern();
    }
    IntSettingSet(status.SelTech, m.sel_tech);
    if (m.direction != N) IntSettingSet(status.ScanDirection, m.direction);
    if (m.scan_type != N) IntSettingSet(status.ScanType, m.scan_type);
    IntSettingSet(status.ScanMode1, m.mode1);
    IntSettingSet(status.Tracker, m.tracker);
    if (m.quarter != N) IntSettingSet(status.QuarterRC, m.quarter);
    // The joystick is not offered on the 2 x 4 and 2 x 2 grids.
    if ((status.Locations == 2 || status.Locations == 4) && status.SelTech == 4) IntSettingSet(status.SelTech, 0);
    ScanStart(0);
}

}  // namespace access_methods
