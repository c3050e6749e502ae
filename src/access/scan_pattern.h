// Scan patterns: the stored default, home and page patterns of the record database (read
// through ScanHost's record hooks, every byte with bit 7 set), the key-block flags a page's
// key editor asks for, the ScanOrder setting's places and moves, and the block list the
// pattern editor works on. Logic thread.
#pragma once
#include <cstdint>

#include "scan_state.h"

namespace access_methods {

// The areas the patterns are stored in.
constexpr int PATTERN_SPELL_AREA = 2;
constexpr int PATTERN_PAGE_AREA = 6;
// The key byte of every pattern record, and the home pattern's second byte.
constexpr uint8_t PATTERN_KEY = 0xC5;
constexpr uint8_t PATTERN_HOME = 0x02;
// Which pattern: a page number above 0, the home pattern, the default pattern.
constexpr int PATTERN_OF_HOME = 0;
constexpr int PATTERN_OF_DEFAULT = -1;
// The highest page number a page pattern is looked for under.
constexpr int PATTERN_LAST_PAGE = 3999;

// The record key of a pattern (page > 0: [page & 63, page >> 6, 0xC5, overlay] in the page area;
// home: [0xC5, 0x02, overlay]; default: [0xC5, overlay], both in the spelling area); its length.
int PatternRecordKey(int page, int overlay, uint8_t key[4], int* area);

// The blocks of a stored pattern, clipped to the overlay's grid: at most MAX_BLKS are taken,
// a block whose type is neither a block (1) nor a single-key block (9) or that lies off the grid
// is left out, one that reaches past it is cut to it. The number of blocks; 0 when there is no
// record or nothing of it is usable.
int ReadStoredPattern(int page, int overlay, ScanElement* out);
// Stores an edited pattern: the old record is deleted, and the blocks are written unless they
// are empty or equal to the reference (count and bytes). True when the database took it.
bool StoreScanPattern(int page, int overlay, const ScanElement* blocks, int count, const ScanElement* reference,
                      int referenceCount);

// The stored default and home patterns of the current Locations layout go.
void DeleteDefaultPattern();
void DeleteHomePattern();
// "Use Default Scan Pattern Everywhere": the home patterns of every layout and every stored
// page pattern go (the default patterns stay). The number of records deleted.
int DeleteCustomPatterns();

// For a key place (row << 4 | column) of the pattern built with force 1: KEY_BLOCK_START when a
// block starts there, KEY_BLOCK_FIRST_COLUMN when it lies in the first column of a block more
// than one column wide, KEY_BLOCK_FIRST_ROW when it lies in the first row of a block more than
// one row high.
constexpr int KEY_BLOCK_START = 1, KEY_BLOCK_FIRST_COLUMN = 2, KEY_BLOCK_FIRST_ROW = 4;
int KeyBlockFlags(int mode, int overlay, int key);

// The place of a ScanOrder letter (0 first ... 3 fourth), -1 when absent. A ScanOrder without K
// is reset to its default first.
int ScanOrderPlace(char letter);
// The editor's arrows on a ScanOrder letter: action 2 (up) appends it when absent, else swaps
// it with the letter before; action 3 (down) swaps it with the letter after, and the last
// letter moved on leaves the order. K never leaves.
void ScanOrderMove(int action, char letter);

// The block list of the editor.
struct PatternList {
    ScanElement blocks[MAX_BLKS] = {};
    int count = 0;
    int selected = 0;
    bool operator==(const PatternList& other) const;   // count and blocks
};
// The selection moved by one, wrapping; false when the list is empty.
bool PatternSelectPrevious(PatternList& list);
bool PatternSelectNext(PatternList& list);
// Inserts the block spanned by two key places after the selected block (type 9 for one key,
// else 1); an appended block becomes the selected one. False when the list is full or the
// second place lies above or left of the first.
bool PatternInsertBlock(PatternList& list, int topLeft, int bottomRight);
// The selected block's type: single key (9) or block (1). False when the list is empty.
bool PatternSetBlockType(PatternList& list, bool singleKey);

}  // namespace access_methods
