// Scan patterns: the generated pattern of a layout (one block per row, per column or per key
// by the ScanDirection setting, or the quarter blocks of the layout with QuarterRC on), the
// user's stored default, home and page patterns, and the whole element list in the order of
// the ScanOrder setting (K the key blocks, W the word prediction list, T the text area, L the
// user keys); the key-block flags, the ScanOrder moves and the editor's block list.
#include "scan_pattern.h"

#include <algorithm>
#include <cstdio>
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

namespace {

// The bytes of a record's message, -1 when there is none. Up to cap bytes are copied; the
// result is the record's whole length, which may be more.
int record_read(int area, const uint8_t* key, int keyLen, uint8_t* out, int cap) {
    return ScanHost.record_read ? ScanHost.record_read(area, key, keyLen, out, cap) : -1;
}

// A stored block made usable for the grid: the type must be a block or a single-key block,
// the first key on the grid; the span is cut to the grid's edge.
bool take_stored(ScanElement* b, int rows, int cols) {
    if (b->type != EL_BLOCK && b->type != EL_KEY_BLOCK) return false;
    if (b->row >= rows || b->col >= cols || b->rows == 0 || b->cols == 0) return false;
    b->rows = static_cast<uint8_t>(std::min<int>(b->rows, rows - b->row));
    b->cols = static_cast<uint8_t>(std::min<int>(b->cols, cols - b->col));
    return true;
}

// The blocks of the record of key, clipped; 0 when it is missing or holds nothing usable.
int read_pattern_record(int area, const uint8_t* key, int keyLen, int overlay, ScanElement* out) {
    uint8_t bytes[MAX_BLKS * 5];
    const int length = record_read(area, key, keyLen, bytes, static_cast<int>(sizeof bytes));
    if (length <= 0) return 0;
    // A longer record (an imported vocabulary's) gives its first MAX_BLKS blocks.
    const int blocks = std::min(length, static_cast<int>(sizeof bytes)) / 5;
    int rows, cols;
    pattern_grid(overlay, &rows, &cols);
    int n = 0;
    for (int i = 0; i < blocks; ++i) {
        const uint8_t* p = bytes + i * 5;
        ScanElement b{static_cast<uint8_t>(p[0] & 0x7F), static_cast<uint8_t>(p[1] & 0x7F),
                      static_cast<uint8_t>(p[2] & 0x7F), static_cast<uint8_t>(p[3] & 0x7F),
                      static_cast<uint8_t>(p[4] & 0x7F)};
        if (take_stored(&b, rows, cols)) out[n++] = b;
    }
    return n;
}

bool order_known(const char* order) {
    if (std::strchr(order, 'K') == nullptr) return false;
    for (const char* p = order; *p; ++p)
        if (std::strchr("KWTL", *p) == nullptr) return false;
    return true;
}

// ScanOrder, reset to its default when it lacks K or holds a letter it does not know.
const char* scan_order() {
    if (!order_known(status.ScanOrder)) StringSettingSet(status.ScanOrder, "KWT");
    return status.ScanOrder;
}

}  // namespace

int PatternRecordKey(int page, int overlay, uint8_t key[4], int* area) {
    const uint8_t layout = static_cast<uint8_t>(overlay);
    if (page > 0) {
        *area = PATTERN_PAGE_AREA;
        key[0] = static_cast<uint8_t>(page & 0x3F);
        key[1] = static_cast<uint8_t>((page >> 6) & 0xFF);
        key[2] = PATTERN_KEY;
        key[3] = layout;
        return 4;
    }
    *area = PATTERN_SPELL_AREA;
    key[0] = PATTERN_KEY;
    if (page == PATTERN_OF_HOME) {
        key[1] = PATTERN_HOME;
        key[2] = layout;
        return 3;
    }
    key[1] = layout;
    return 2;
}

int ReadStoredPattern(int page, int overlay, ScanElement* out) {
    uint8_t key[4];
    int area = 0;
    const int length = PatternRecordKey(page, overlay, key, &area);
    return read_pattern_record(area, key, length, overlay, out);
}

bool StoreScanPattern(int page, int overlay, const ScanElement* blocks, int count, const ScanElement* reference,
                      int referenceCount) {
    uint8_t key[4];
    int area = 0;
    const int length = PatternRecordKey(page, overlay, key, &area);
    if (ScanHost.record_delete) ScanHost.record_delete(area, key, length);
    count = std::clamp(count, 0, MAX_BLKS);
    const bool same = count == referenceCount && std::equal(blocks, blocks + count, reference);
    if (count == 0 || same) return true;
    uint8_t bytes[MAX_BLKS * 5];
    for (int i = 0; i < count; ++i) {
        const ScanElement& b = blocks[i];
        const uint8_t fields[5] = {b.row, b.col, b.rows, b.cols, b.type};
        for (int f = 0; f < 5; ++f) bytes[i * 5 + f] = static_cast<uint8_t>(fields[f] | 0x80);
    }
    return ScanHost.record_write && ScanHost.record_write(area, key, length, bytes, count * 5) > 0;
}

void DeleteDefaultPattern() {
    uint8_t key[4];
    int area = 0;
    const int length = PatternRecordKey(PATTERN_OF_DEFAULT, status.Locations, key, &area);
    if (ScanHost.record_delete) ScanHost.record_delete(area, key, length);
}

void DeleteHomePattern() {
    uint8_t key[4];
    int area = 0;
    const int length = PatternRecordKey(PATTERN_OF_HOME, status.Locations, key, &area);
    if (ScanHost.record_delete) ScanHost.record_delete(area, key, length);
}

int DeleteCustomPatterns() {
    if (!ScanHost.record_delete_matching) return 0;
    const uint8_t home[2] = {PATTERN_KEY, PATTERN_HOME};
    int deleted = ScanHost.record_delete_matching(PATTERN_SPELL_AREA, home, 2, 3);
    for (int page = 4; page <= PATTERN_LAST_PAGE; ++page) {
        const uint8_t prefix[3] = {static_cast<uint8_t>(page & 0x3F), static_cast<uint8_t>((page >> 6) & 0xFF),
                                   PATTERN_KEY};
        deleted += ScanHost.record_delete_matching(PATTERN_PAGE_AREA, prefix, 3, 4);
    }
    return deleted;
}

int DefaultScanBlocks(int overlay, ScanElement* out, int tryStoredDefault) {
    if (tryStoredDefault) {
        const int n = ReadStoredPattern(PATTERN_OF_DEFAULT, overlay, out);
        if (n > 0) return n;
    }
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

void LoadScanPattern(int overlay, ScanElement* out, int* outCount, int force, int mode) {
    std::memset(out, 0, sizeof(ScanElement) * PATTERN_SLOTS);
    ScanElement keys[MAX_BLKS];
    int nkeys = 0;
    const bool menu = (ScanHost.menu_active && ScanHost.menu_active()) || (ScanHost.qwerty_shown && ScanHost.qwerty_shown());
    if (force || !menu) {
        if (mode == frame::SPCOM_ICON_SEQUENCE) nkeys = ReadStoredPattern(PATTERN_OF_HOME, overlay, keys);
        else if (status.CrntPage > 0) nkeys = ReadStoredPattern(status.CrntPage, overlay, keys);
    }
    if (nkeys == 0) nkeys = DefaultScanBlocks(overlay, keys, 1);
    // An order with a letter it does not know, or without the keys, is reset to "KWT" and
    // walked from its start.
    const char* order = scan_order();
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

int KeyBlockFlags(int mode, int overlay, int key) {
    ScanElement list[PATTERN_SLOTS];
    int count = 0;
    LoadScanPattern(overlay, list, &count, 1, mode);
    const int row = key >> 4, col = key & 15;
    int flags = 0;
    for (int i = 0; i < count; ++i) {
        const ScanElement& b = list[i];
        if (b.type != EL_BLOCK && b.type != EL_KEY_BLOCK) continue;   // the extras are no key blocks
        const bool in_rows = row >= b.row && row < b.row + b.rows;
        const bool in_cols = col >= b.col && col < b.col + b.cols;
        if (row == b.row && col == b.col) flags |= KEY_BLOCK_START;
        if (b.cols > 1 && col == b.col && in_rows) flags |= KEY_BLOCK_FIRST_COLUMN;
        if (b.rows > 1 && row == b.row && in_cols) flags |= KEY_BLOCK_FIRST_ROW;
    }
    return flags;
}

// ---------------------------------------------------------------- ScanOrder

int ScanOrderPlace(char letter) {
    const char* order = scan_order();
    const char* at = std::strchr(order, letter);
    return at && letter ? static_cast<int>(at - order) : -1;
}

void ScanOrderMove(int action, char letter) {
    char order[16] = {};
    std::snprintf(order, sizeof order, "%s", scan_order());
    const int length = static_cast<int>(std::strlen(order));
    char* at = std::strchr(order, letter);
    if (action == 2) {
        if (!at) {
            if (length >= 10) return;
            order[length] = letter;
            order[length + 1] = '\0';
        } else if (at > order) {
            std::swap(at[0], at[-1]);
        }
    } else if (action == 3 && at) {
        if (at[1]) {
            std::swap(at[0], at[1]);
        } else if (letter != 'K') {
            *at = '\0';   // moved on from the last place: the part is no longer scanned
        }
    }
    StringSettingSet(status.ScanOrder, order);
}

// ---------------------------------------------------------------- the editor's list

bool PatternList::operator==(const PatternList& other) const {
    return count == other.count && std::equal(blocks, blocks + count, other.blocks);
}

bool PatternSelectPrevious(PatternList& list) {
    if (list.count <= 0) return false;
    list.selected = list.selected <= 0 || list.selected >= list.count ? list.count - 1 : list.selected - 1;
    return true;
}

bool PatternSelectNext(PatternList& list) {
    if (list.count <= 0) return false;
    list.selected = list.selected + 1 >= list.count || list.selected < 0 ? 0 : list.selected + 1;
    return true;
}

bool PatternInsertBlock(PatternList& list, int topLeft, int bottomRight) {
    if (list.count >= MAX_BLKS) return false;
    const int row = topLeft >> 4, col = topLeft & 15, row2 = bottomRight >> 4, col2 = bottomRight & 15;
    if (row2 < row || col2 < col) return false;
    const ScanElement b{static_cast<uint8_t>(row), static_cast<uint8_t>(col), static_cast<uint8_t>(row2 - row + 1),
                        static_cast<uint8_t>(col2 - col + 1),
                        static_cast<uint8_t>(row2 == row && col2 == col ? EL_KEY_BLOCK : EL_BLOCK)};
    const int at = list.count == 0 ? 0 : std::clamp(list.selected + 1, 0, list.count);
    std::copy_backward(list.blocks + at, list.blocks + list.count, list.blocks + list.count + 1);
    list.blocks[at] = b;
    ++list.count;
    if (at == list.count - 1) list.selected = at;
    return true;
}

bool PatternSetBlockType(PatternList& list, bool singleKey) {
    if (list.selected < 0 || list.selected >= list.count) return false;
    list.blocks[list.selected].type = singleKey ? EL_KEY_BLOCK : EL_BLOCK;
    return true;
}

}  // namespace access_methods
