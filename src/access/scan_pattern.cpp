// The generated scan pattern of a layout: one block per row, per column or per key by the
// ScanDirection setting, or the quarter blocks of the layout with QuarterRC on; then the
// whole element list in the order of the ScanOrder setting (K the key blocks, W the word
// prediction list, T the text area, L the user keys). The user's stored patterns are not read
// yet: every layout scans its generated pattern.
#include <algorithm>
#include <cstring>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "scan.h"
#include "scan_state.h"

namespace access_methods {

namespace {

using frame::status;

constexpr int kQuarterBlocks = 5;
struct QuarterRow {
    int overlay;
    ScanElement other[kQuarterBlocks];        // Row/Column and Linear
    ScanElement column_row[kQuarterBlocks];   // Column/Row
};
// Unused places are all zero.
constexpr QuarterRow kQuarters[] = {
    {1,
     {{0, 0, 1, 9, 1}, {1, 0, 2, 4, 1}, {1, 4, 2, 5, 1}, {3, 4, 2, 5, 1}, {3, 0, 2, 4, 1}},
     {{0, 0, 5, 3, 1}, {0, 3, 5, 3, 1}, {0, 6, 5, 3, 1}}},
    {2,
     {{0, 0, 1, 2, 1}, {0, 2, 1, 2, 1}, {1, 2, 1, 2, 1}, {1, 0, 1, 2, 1}},
     {{0, 0, 1, 2, 1}, {0, 2, 1, 2, 1}, {1, 2, 1, 2, 1}, {1, 0, 1, 2, 1}}},
    {3,
     {{0, 0, 3, 3, 1}, {0, 3, 3, 2, 1}},
     {{0, 0, 3, 3, 1}, {0, 3, 3, 2, 1}}},
    {4,
     {{0, 0, 1, 1, 9}, {0, 1, 1, 1, 9}, {1, 1, 1, 1, 9}, {1, 0, 1, 1, 9}},
     {{0, 0, 1, 1, 9}, {0, 1, 1, 1, 9}, {1, 1, 1, 1, 9}, {1, 0, 1, 1, 9}}},
    {5,
     {{0, 0, 1, 12, 1}, {1, 0, 3, 6, 1}, {1, 6, 3, 6, 1}, {4, 6, 3, 6, 1}, {4, 0, 3, 6, 1}},
     {{0, 0, 4, 6, 1}, {0, 6, 4, 6, 1}, {4, 6, 3, 6, 1}, {4, 0, 3, 6, 1}}},
    {6,
     {{0, 0, 1, 16, 1}, {1, 0, 4, 8, 1}, {1, 8, 4, 8, 1}, {5, 8, 4, 8, 1}, {5, 0, 4, 8, 1}},
     {{0, 0, 5, 8, 1}, {0, 8, 5, 8, 1}, {5, 8, 4, 8, 1}, {5, 0, 4, 8, 1}}},
    {7,
     {{0, 0, 1, 10, 1}, {1, 0, 2, 5, 1}, {1, 5, 2, 5, 1}, {3, 5, 3, 5, 1}, {3, 0, 3, 5, 1}},
     {{0, 0, 6, 4, 1}, {0, 4, 6, 3, 1}, {0, 7, 6, 3, 1}}},
};

void pattern_grid(int overlay, int* rows, int* cols) {
    *rows = 5, *cols = 9;
    if (ScanHost.grid_size) ScanHost.grid_size(overlay, rows, cols);
    *rows = std::clamp(*rows, 1, 16);
    *cols = std::clamp(*cols, 1, 16);
}

// A block cut to the grid; false when nothing of it lies on the grid. A block cut to one key
// becomes a single key.
bool clip(ScanElement* b, int rows, int cols) {
    if (b->row >= rows || b->col >= cols || b->rows == 0 || b->cols == 0) return false;
    b->rows = static_cast<uint8_t>(std::min<int>(b->rows, rows - b->row));
    b->cols = static_cast<uint8_t>(std::min<int>(b->cols, cols - b->col));
    if (b->rows == 1 && b->cols == 1) b->type = EL_KEY_BLOCK;
    return true;
}

}  // namespace

int DefaultScanBlocks(int overlay, ScanElement* out, int /*tryStoredDefault*/) {
    int rows, cols;
    pattern_grid(overlay, &rows, &cols);
    int n = 0;
    auto add = [&](int r, int c, int nr, int nc, int type) {
        if (n < MAX_BLKS)
            out[n++] = {static_cast<uint8_t>(r), static_cast<uint8_t>(c), static_cast<uint8_t>(nr),
                        static_cast<uint8_t>(nc), static_cast<uint8_t>(type)};
    };
    if (!status.QuarterRC) {
        if (status.ScanDirection == 1) {
            for (int c = 0; c < cols; ++c) add(0, c, rows, 1, EL_BLOCK);
        } else if (status.ScanDirection == 0) {
            for (int r = 0; r < rows; ++r) add(r, 0, 1, cols, EL_BLOCK);
        } else {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) add(r, c, 1, 1, EL_KEY_BLOCK);
        }
        return n;
    }
    const QuarterRow* q = nullptr;
    for (const QuarterRow& row : kQuarters)
        if (row.overlay == overlay) q = &row;
    if (!FRAME_CHECK(q != nullptr)) return 0;
    const ScanElement* blocks = status.ScanDirection == 1 ? q->column_row : q->other;
    for (int i = 0; i < kQuarterBlocks; ++i) {
        ScanElement b = blocks[i];
        if (b.type != 0 && clip(&b, rows, cols)) out[n++] = b;
    }
    return n;
}

void LoadScanPattern(int overlay, ScanElement* out, int* outCount, int /*force*/, int /*mode*/) {
    std::memset(out, 0, sizeof(ScanElement) * PATTERN_SLOTS);
    ScanElement keys[MAX_BLKS];
    const int nkeys = DefaultScanBlocks(overlay, keys, 1);
    // An order with a letter it does not know, or without the keys, is reset to "KWT" and
    // walked from its start.
    const char* order = status.ScanOrder;
    const bool known = std::strchr(order, 'K') != nullptr &&
                       std::all_of(order, order + std::strlen(order), [](char c) { return std::strchr("KWTL", c) != nullptr; });
    if (!known) order = StringSettingSet(status.ScanOrder, "KWT");
    int n = 0;
    bool used[128] = {};
    for (const char* p = order; *p; ++p) {
        const unsigned char letter = static_cast<unsigned char>(*p);
        if (used[letter & 127]) continue;   // each part once
        used[letter & 127] = true;
        switch (letter) {
        case 'K':
            for (int i = 0; i < nkeys && n < MAX_BLKS; ++i) out[n++] = keys[i];
            break;
        case 'L': out[n++] = {0, 0, 0, 0, EL_USER_KEYS}; break;
        case 'T': out[n++] = {0, 0, 0, 0, EL_TEXT}; break;
        case 'W': {
            int left = 0, right = 0, flags = 0;
            if (ScanHost.pred_entry && ScanHost.pred_entry(0, &left, &right, &flags) && left != 0)
                out[n++] = {0, 0, 0, 0, EL_PRED_LIST};
            break;
        }
        default: break;
        }
    }
    *outCount = n;
}

void ScanPatternReload() {
    LoadScanPattern(Scan.overlay, Scan.pattern, &Scan.pattern_count, 0, status.SpCom);
    Scan.list = Scan.pattern;
    Scan.count = Scan.pattern_count;
}

}  // namespace access_methods
