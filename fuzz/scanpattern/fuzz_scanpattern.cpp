// Fuzz target over the scan pattern reader. The input stands for the stored pattern records an
// imported vocabulary brings: its first bytes choose the layout, the mode, the settings that
// shape the generated pattern and ScanOrder; the rest is split between the default, home and
// page records. LoadScanPattern must keep to its buffer (at most 153 elements) and give only
// key blocks that lie whole on the layout's grid. Built with libFuzzer under clang
// (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the command line (or every
// file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "access/scan.h"
#include "access/scan_pattern.h"
#include "access/scan_state.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"

using namespace access_methods;

namespace {

std::vector<uint8_t> g_default, g_home, g_page;

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_scanpattern: %s\n", what);
    abort();
}

void Grid(int overlay, int* rows, int* cols) {
    switch (overlay) {
    case 2: *rows = 2, *cols = 4; break;
    case 3: *rows = 3, *cols = 5; break;
    case 4: *rows = 2, *cols = 2; break;
    case 5: *rows = 7, *cols = 12; break;
    case 7: *rows = 6, *cols = 10; break;
    default: *rows = 5, *cols = 9; break;
    }
}

int Read(int area, const uint8_t* key, int keyLen, uint8_t* out, int cap) {
    const std::vector<uint8_t>* record = nullptr;
    if (area == PATTERN_PAGE_AREA && keyLen == 4) record = &g_page;
    else if (area == PATTERN_SPELL_AREA && keyLen == 3 && key[1] == PATTERN_HOME) record = &g_home;
    else if (area == PATTERN_SPELL_AREA && keyLen == 2) record = &g_default;
    if (!record || record->empty()) return -1;
    const int n = static_cast<int>(record->size());
    memcpy(out, record->data(), static_cast<size_t>(n < cap ? n : cap));
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    if (size < 8) return 0;
    using frame::status;
    SettingsReset(status);
    const int overlay = data[0] % 9;
    const int mode = data[1] & 3;
    IntSettingSet(status.QuarterRC, data[2] & 1);
    IntSettingSet(status.ScanDirection, data[3] % 4);
    IntSettingSet(status.CrntPage, data[4]);
    const std::string order(reinterpret_cast<const char*>(data + 5), 3);
    StringSettingSet(status.ScanOrder, order.c_str());
    const uint8_t* rest = data + 8;
    const size_t n = size - 8;
    g_default.assign(rest, rest + n / 3);
    g_home.assign(rest + n / 3, rest + 2 * n / 3);
    g_page.assign(rest + 2 * n / 3, rest + n);

    ScanHost = ScanServices{};
    ScanHost.grid_size = Grid;
    ScanHost.record_read = Read;
    ScanElement out[PATTERN_SLOTS + 1];
    memset(out, 0xEE, sizeof out);
    int count = -1;
    LoadScanPattern(overlay, out, &count, 1, mode);
    Check(count >= 0 && count <= PATTERN_SLOTS, "an element count outside the buffer");
    Check(out[PATTERN_SLOTS].row == 0xEE && out[PATTERN_SLOTS].type == 0xEE, "a write past the buffer");
    int rows, cols;
    Grid(overlay, &rows, &cols);
    int keys = 0;
    for (int i = 0; i < count; ++i) {
        const ScanElement& e = out[i];
        if (e.type != EL_BLOCK && e.type != EL_KEY_BLOCK) {
            Check(e.type == EL_PRED_LIST || e.type == EL_USER_KEYS || e.type == EL_TEXT, "an element of another type");
            continue;
        }
        ++keys;
        Check(e.rows > 0 && e.cols > 0, "an empty block");
        Check(e.row + e.rows <= rows && e.col + e.cols <= cols, "a block off the grid");
    }
    Check(keys <= MAX_BLKS, "more key blocks than a pattern holds");
    const char* o = status.ScanOrder;
    Check(strchr(o, 'K') != nullptr, "ScanOrder without the keys after a load");
    for (int key = 0; key < 112; ++key) KeyBlockFlags(mode, overlay, key);
    ScanHost = ScanServices{};
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
