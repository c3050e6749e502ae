// scantool: switch scanning's tables and geometry for tests and reviewers.
//
//   scantool pattern --locations L [--direction D] [--quarter 0|1] [--order S]
//                    [--root DIR --page N|--home|--default]
//       The element list scanning steps through on layout L, as it is built when a scan begins:
//       one line "TYPE ROW COL ROWS COLS" per element (the order of a "led" trace line). With
//       --root the stored patterns of the device root's first user area are read: --page N
//       those of page N in page mode, --home the home pattern of communication mode, --default
//       the default pattern alone.
//   scantool rect TYPE ROW COL ROWS COLS [--overlay N]
//       The highlight's frame on layout N (default 1) as "frame X Y W H" ("frame none" when
//       none is drawn), then its four strips as "strip X0 Y0 X1 Y1".
//   scantool methods
//       The 36 rows of the access-method table: index, SelTech, ScanType, QuarterRC,
//       ScanDirection, ScanMode1, Tracker and the prompt ids of the description (-1: none).
//   scantool method NAME=VALUE...
//       The table row the access settings describe, for the settings given (SelTech, ScanType,
//       QuarterRC, ScanDirection, ScanMode1, Tracker; the others keep their defaults).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "access/scan.h"
#include "access/scan_pattern.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/display_keys.h"
#include "vocab/dbase.h"
#include "vocab/page.h"

using namespace access_methods;
using frame::status;

namespace {

int Usage() {
    fputs("usage: scantool pattern --locations L [--direction D] [--quarter 0|1] [--order S]\n"
          "                        [--root DIR --page N|--home|--default]\n"
          "       scantool rect TYPE ROW COL ROWS COLS [--overlay N]\n"
          "       scantool methods\n"
          "       scantool method NAME=VALUE...\n",
          stderr);
    return 2;
}

// A whole decimal number within [lower, upper].
bool Number(const char* text, int lower, int upper, int* out) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v < lower || v > upper) return false;
    *out = static_cast<int>(v);
    return true;
}

// The grid and the key pitch of a layout, as the device's key tables give them.
void InstallGeometry() {
    ScanHost.grid_size = [](int overlay, int* rows, int* columns) { vocab::GetGridSize(overlay, rows, columns); };
    ScanHost.key_pitch = [](int overlay, int* width, int* height) {
        if (overlay < 0 || overlay >= ui::KEYTYPES) return;
        *width = ui::KeyPitchWidth[overlay];
        *height = ui::KeyPitchHeight[overlay];
    };
}

// The record reads of the stored patterns from the loaded areas.
void InstallRecords() {
    ScanHost.record_read = [](int area, const uint8_t* key, int keyLen, uint8_t* out, int cap) {
        vocab::DbRecordInfo info;
        if (!vocab::DbInspectRecord(area, key, keyLen, &info)) return -1;
        const int length = static_cast<int>(std::min<size_t>(info.message.size(), INT_MAX));
        std::memcpy(out, info.message.data(), static_cast<size_t>(std::clamp(length, 0, cap)));
        return length;
    };
}

// Opens the device root's first user area: its spelling and page areas (the patterns' areas).
bool OpenRoot(const std::string& root) {
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "scantool: %s is not a folder\n", root.c_str());
        return false;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    frame::LoadGlobals(frame::Globals);
    vocab::DbInitMemory(1);
    for (int area : {PATTERN_SPELL_AREA, PATTERN_PAGE_AREA}) {
        if (vocab::DbLoadArea(area, frame::Globals.Area) < 0) {
            fprintf(stderr, "scantool: %s was refused\n", vocab::DbAreaFilePath(area, frame::Globals.Area).c_str());
            return false;
        }
    }
    InstallRecords();
    return true;
}

int Pattern(const std::vector<std::string>& args) {
    int locations = -1, direction = 0, quarter = 0, page = -1;
    enum { NONE, PAGE, HOME, DEFAULT } which = NONE;
    std::string order = "KWT", root;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool value = i + 1 < args.size();
        if (a == "--locations" && value && Number(args[++i].c_str(), 1, 7, &locations)) continue;
        if (a == "--direction" && value && Number(args[++i].c_str(), 0, 3, &direction)) continue;
        if (a == "--quarter" && value && Number(args[++i].c_str(), 0, 1, &quarter)) continue;
        if (a == "--order" && value) {
            order = args[++i];
            continue;
        }
        if (a == "--root" && value) {
            root = args[++i];
            continue;
        }
        if (a == "--page" && value && Number(args[++i].c_str(), 1, PATTERN_LAST_PAGE, &page)) {
            which = PAGE;
            continue;
        }
        if (a == "--home") which = HOME;
        else if (a == "--default") which = DEFAULT;
        else return Usage();
    }
    if (locations < 0 || (which != NONE) != !root.empty()) return Usage();
    if (!root.empty() && !OpenRoot(root)) return 1;
    InstallGeometry();
    IntSettingSet(status.Locations, locations);
    IntSettingSet(status.ScanDirection, direction);
    IntSettingSet(status.QuarterRC, quarter);
    StringSettingSet(status.ScanOrder, order.c_str());
    IntSettingSet(status.CrntPage, which == PAGE ? page : 0);
    const int mode = which == HOME ? frame::SPCOM_ICON_SEQUENCE : 0;
    ScanElement list[PATTERN_SLOTS];
    int count = 0;
    LoadScanPattern(locations, list, &count, 1, mode);
    for (int i = 0; i < count; ++i)
        printf("%d %d %d %d %d\n", list[i].type, list[i].row, list[i].col, list[i].rows, list[i].cols);
    return 0;
}

int Rect(const std::vector<std::string>& args) {
    int v[5];
    int overlay = 1;
    size_t i = 0;
    for (; i < 5; ++i)
        if (i >= args.size() || !Number(args[i].c_str(), 0, 4095, &v[i])) return Usage();
    for (; i < args.size(); ++i) {
        if (args[i] == "--overlay" && i + 1 < args.size() && Number(args[i + 1].c_str(), 0, 7, &overlay)) ++i;
        else return Usage();
    }
    InstallGeometry();
    Scan.overlay = overlay;
    vocab::GetGridSize(overlay, &Scan.rows, &Scan.cols);
    LedRect frame;
    if (!LedFrameRect(v[0], v[1], v[2], v[3], v[4], &frame)) {
        puts("frame none");
        return 0;
    }
    printf("frame %d %d %d %d\n", frame.x, frame.y, frame.width, frame.height);
    LedStrip strips[4];
    LedFrameStrips(frame, strips);
    for (const LedStrip& s : strips) printf("strip %d %d %d %d\n", s.x0, s.y0, s.x1, s.y1);
    return 0;
}

int Methods() {
    for (int i = 0; i < ACCESS_METHODS; ++i) {
        const AccessMethodRow& m = AccessMethods[i];
        printf("%d %d %d %d %d %d %d %d %d %d %d %d\n", i, m.sel_tech, m.scan_type, m.quarter, m.direction, m.mode1,
               m.tracker, m.text_method, m.text_mode, m.text_third, m.text_pattern, m.text_extra);
    }
    return 0;
}

int Method(const std::vector<std::string>& args) {
    struct Named {
        const char* name;
        frame::IntSetting* setting;
    };
    const Named settings[] = {{"SelTech", &status.SelTech},           {"ScanType", &status.ScanType},
                              {"QuarterRC", &status.QuarterRC},       {"ScanDirection", &status.ScanDirection},
                              {"ScanMode1", &status.ScanMode1},       {"Tracker", &status.Tracker}};
    if (args.empty()) return Usage();
    for (const std::string& a : args) {
        const size_t eq = a.find('=');
        if (eq == std::string::npos) return Usage();
        const std::string name = a.substr(0, eq);
        int value = 0;
        if (!Number(a.c_str() + eq + 1, -1000000, 1000000, &value)) return Usage();
        bool known = false;
        for (const Named& n : settings) {
            if (name != n.name) continue;
            IntSettingSet(*n.setting, value);
            known = true;
        }
        if (!known) {
            fprintf(stderr, "scantool: %s is not one of the access settings\n", name.c_str());
            return 2;
        }
    }
    printf("%d\n", AccessMethodIndex());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    SettingsReset(status);
    if (command == "pattern") return Pattern(args);
    if (command == "rect") return Rect(args);
    if (command == "methods" && args.empty()) return Methods();
    if (command == "method") return Method(args);
    return Usage();
}
