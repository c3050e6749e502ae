// The ravu zerav: the index from words to the key paths that say them (icon sequences, page
// keys, activity keys and tools), its file RAVU.<slot>, its rebuild from the vocabulary, the
// user's search, and the pop-up that shows the paths of a word just entered.
//
// The index is one block of RZ_MAX_MEM bytes with relative links, read and written as one
// piece. The used part is a run of groups, one per first character of the words (ascending,
// unsigned), and a 6-byte end marker (0xFF, 0, 0 0 0 0):
//   group head: 0x80, the first character, u32 LE distance to the next head (6 + its records)
//   record:     u16 LE size (bits 0-14; bit 15 on the group's last record), 0, the stored
//               word length (word length - 1, bits 0-4), the word without its first
//               character, then the word's path list (no terminator)
// Records of a group stand in bytewise order of their stored word (a prefix first).
//
// A path list holds at most 10 items separated by 0xFF, cheapest first. An item is a path of
// elements, root first, the last being the key that speaks the word:
//   icon code + 1 (1..143)                       one byte; a run is an icon sequence
//   144, (page & 63) + 1, (page >> 6) + 1, location + 1                     a page key
//   208 + k (k 0..31)                            an activity tool (first element only)
//   240 + frame, (act & 63) + 1, (act >> 6) + 1, key + 1                    an activity key
// No element byte is 0. An item costs 1 per element plus the frame of each activity key.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ui {
class ProgressBox;
}

namespace vocabfiles {

inline constexpr int32_t RZ_MAX_MEM = 2000000;
inline constexpr int RZ_MAX_WORD = 32;
inline constexpr int RZ_MAX_LIST = 8150;
inline constexpr int RZ_MAX_ITEMS = 10;
inline constexpr int RZ_HEAD_SIZE = 6;
inline constexpr uint8_t RZ_GROUP_HEAD = 0x80;
inline constexpr uint8_t RZ_END_MARK = 0xFF;
inline constexpr uint8_t RZ_ITEM_SEPARATOR = 0xFF;
// Element markers.
inline constexpr uint8_t RZ_PAGE_KEY = 144;
inline constexpr uint8_t RZ_TOOL = 208;
inline constexpr uint8_t RZ_ACT_KEY = 240;
// Icon codes 0..142 can be indexed: code + 1 must stay below the page-key marker.
inline constexpr int RZ_ICON_LIMIT = 143;

// The index block.
struct RavuBlock {
    // The block and its use: RZAreaStart its start (null while not allocated), EndOfIT one past
    // the end marker, rz_mem_used always EndOfIT - RZAreaStart. The dirty flag of the index is
    // the database's DIRTY_RAVU flag.
    uint8_t* RZAreaStart = nullptr;
    uint8_t* EndOfIT = nullptr;
    int32_t rz_mem_used = 0;
};
extern RavuBlock ravuBlock;

// Allocates the block (with allocate, once) and empties the index (dirty flag cleared).
void RavuAreaInit(int allocate);
void RavuAreaFree();

// Looks a word up (length 1 to 32, else -10): -1 absent; otherwise *list receives a scratch
// buffer (caller id 149) with the list and a 0 byte, which the caller gives back, and the
// list length is returned.
int RavuFindWord(const char* word, int length, char** list);
// 1 inserted; -10 bad length; -1 present; -2 no room. A list over 8150 bytes is cut.
int RavuInsert(const char* word, int length, const uint8_t* list, int listLength);
// 1 removed; -10 bad length; -1 absent.
int RavuDelete(const char* word, int length);
// Whether a record of the word with the list and a new group head fits in the block.
bool RavuHasRoom(int length, int listLength);
// Merges one found path into the word's list (cheapest first, at most 10 items). 0 when the
// rebuild is cancelled or a full list refuses the item, else 1. An index that runs full
// turns masking and the automatic index off and cancels the rebuild.
int RavuAddSequence(const char* word, int length, const uint8_t* item, int itemLength);

// Whether the activity's head record exists.
bool RavuActivityExists(int activity);
// The cost of a path and the number of bytes of its first element (1 or 4, bounded by n).
int RavuItemCost(const uint8_t* item, int n);
int RavuElementSize(const uint8_t* p, int n);

// The rebuild's walk state (set up by RavuRebuild, read by RavuAddSequence).
struct RavuBuildState {
    int cancel = 0;           // set by key 0 during the input poll or by a full index
    int calls = 1;            // RavuAddSequence calls since the rebuild began
    int full = 0;             // the index ran full during this rebuild
    uint32_t pageVisits[4000] = {};
    uint32_t activityVisits[4000] = {};
};
extern RavuBuildState RavuBuild;

// The file RAVU.<slot> of the current folder.
std::string RavuFilePath(int slot);
// Writes the index of the current user area (temporary file renamed into place): 1 written,
// 0 failed (the dirty flag is kept by the save).
int RavuWriteFile(int slot);
// Reads the slot's file into the empty index. A missing file, or one whose size or structure
// is wrong (heads, distances, record sizes, order, list bytes), leaves the index empty,
// keeps the file and sets RZNeedsBuilt so that the next save or search rebuilds. 1 read,
// 0 otherwise.
int RavuReadFile(int slot);
// Checks index bytes as they stand in a file after its first byte: "" when sound, else why not.
std::string RavuCheckBytes(const uint8_t* data, size_t n);
// Replaces the index with checked bytes (as RavuReadFile reads them); false when refused.
bool RavuLoadBytes(const uint8_t* data, size_t n, std::string* reason);

// A walk over the words of the index in index order: RavuNextWord gives the next word (NUL-
// terminated, 33 bytes) with its list and list length; false at the end. The index must not
// change during the walk. RavuForEachWord calls fn(word, list, length) until it returns false.
struct RavuCursor {
    const uint8_t* head = ravuBlock.RZAreaStart;
    const uint8_t* record = nullptr;
};
bool RavuNextWord(RavuCursor& cursor, char* word, const uint8_t** list, int* listLength);
template <class Fn>
void RavuForEachWord(Fn&& fn);

// Rebuilds the whole index, showing its message in the given progress panel (null: one of
// its own when ownPanel is set, unless a transfer or the hidden test runs). Outside a save,
// unsaved vocabulary changes are saved instead (with automatic updates), and the save
// rebuilds.
void RavuRebuild(ui::ProgressBox* panel, bool ownPanel = true);
// Non-zero while a rebuild of the index runs (it can reach the menus through its progress
// panel); the search is not offered then.
extern std::atomic<int32_t> RavuRebuilding;

// Pages (kind 144) and activities (kind 240) left out of the index: each has the exclusion
// record [number & 63, number >> 6, 198] in its area (6 or 7) and flag bit 5 set in its header
// record. Whether the item is left out (0 for another kind); leaving it out; taking it back.
inline constexpr int RAVU_PAGE = 144;
inline constexpr int RAVU_ACTIVITY = 240;
inline constexpr uint8_t RAVU_EXCLUSION_KEY = 198;
int RavuIsExcluded(int number, int kind);
void RavuExcludeItem(int number, int kind);
void RavuIncludeItem(int number, int kind);
// ---------------------------------------------------------------- showing paths

// One key picture of a path: an icon (drawn with the fill flag, bit 31 of the colour) or, when
// icon is empty, a text on the colour.
struct RavuCell {
    char icon[16] = "";
    char text[256] = "";
    uint32_t colour = 0;
};
// The cells of a path (an item of a list): one per icon of a sequence (the grid key carrying
// the icon, coloured by the record of the sequence so far or its category record), per page
// key, per tool; an activity key gives the activity itself when it begins the path (with
// RZShowActKey), the keys that page on to its frame (with DynAct or the activity's flag) and
// the key. At most limit cells; false when the path had more.
bool RavuPathCells(const uint8_t* item, int n, std::vector<RavuCell>* cells, size_t limit);
// The text of a key without a label: a message beginning with a function element gives the
// function's name with its "-" as line breaks; one holding a function element further on its
// display text; any other its first 32 characters. text takes 33 bytes; returns its length.
int RavuKeyLabelText(const char* message, char* text);

// The search result rows: at most 5 rows of at most 6 cells, cell c of row r with its corner
// at (150 + 89 c, 156 + 88 r) in a bevelled frame of 82 x 70.
inline constexpr int RAVU_CELL_X = 150, RAVU_CELL_DX = 89;
inline constexpr int RAVU_CELL_Y = 156, RAVU_CELL_DY = 88;
inline constexpr int RAVU_MATCH_ROWS = 5;
inline constexpr int RAVU_MATCH_CELLS = 6;
// Draws the word's paths, one row each (a row cut after 6 cells ends in three 0x95
// characters); the number of rows drawn. Traced as `ravu match row R cells C "TEXT"`.
int RavuShowMatches(const char* word);

// RAVU-ZERAV: the search of the index; the flag is set while it runs (read by the home and
// toolbox functions, which the system lock refuses meanwhile). A vocabulary with unsaved
// changes (with automatic updates) or an index that needs building is saved and rebuilt
// first; the word is asked for, and the result menu shows its paths.
extern std::atomic<int32_t> bIconRavuRunning;
void RavuZeravSearch();

// ---------------------------------------------------------------- the word echo's pop-up

// The pop-up of the paths of a word just finished, in the top strip: with RavuZerav on, for a
// word (leading characters that are no letters or digits skipped, trailing blanks removed) of
// 1 to 32 characters that the index holds. Shows the first path at once and the next one
// every RavuOnFlyDelay seconds, NumRavuOnFlySeqs paths at most, then closes. 1 when shown.
int RavuShowWord(const char* word);
// The pop-up's timer step: the next path, or the end of the pop-up.
void RavuStep();
// Puts the screen under the pop-up back and stops its timer (nothing when none is shown).
void RavuHide();
// Draws a key's icon cell of 52 x 43 at x, y: the named icon on the colour (white when its
// RGB is 0; transparent with bit 31), or, for an empty name or "TEXTICON" in any case, the
// label as text in font 7 on the colour.
void DrawLabelIcon(const char* iconName, const char* label, int x, int y, uint32_t colour);

// ---------------------------------------------------------------- inline

template <class Fn>
void RavuForEachWord(Fn&& fn) {
    RavuCursor cursor;
    char word[RZ_MAX_WORD + 1];
    const uint8_t* list = nullptr;
    int n = 0;
    while (RavuNextWord(cursor, word, &list, &n))
        if (!fn(static_cast<const char*>(word), list, n)) return;
}

}  // namespace vocabfiles
