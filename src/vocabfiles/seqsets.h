// Sequence sets and word lists by name: the list of saved names with its chooser, the "Use
// Sequence Sets..." and "Use Word Lists..." menus, loading a stored set into the Zirerururi
// Divevav lists (and applying one by name from a key), and the report SeqSetInfo.txt of what a
// loaded set unmasks, with the screen that shows it.
//
// A set is stored in the icon-sequence area: a directory record [0xE0, n & 255, n >> 8] whose
// label is the set's name and whose first message byte is its number of pieces, and pieces
// [0xE4, n & 255, n >> 8, piece] whose messages, read in order, are one stream of items, each
// ended by 0xFF. The stream holds seven sections (see SeqSetStream).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "seqlists.h"

namespace vocabfiles {

inline constexpr int MASK_NAMES_MAX = 4000;
inline constexpr int MASK_NAME_SIZE = 33;   // 32 characters and the terminator
inline constexpr int SEQ_SET_MAX = 4000;    // set numbers 0 to 3999
inline constexpr uint8_t SET_DIRECTORY_KEY = 0xE0;
inline constexpr uint8_t SET_PIECE_KEY = 0xE4;
inline constexpr uint8_t SET_ITEM_END = 0xFF;
inline constexpr uint8_t SET_FUNCTION_LIST = 199;

// What the chooser lists.
enum MaskListMode { MASK_MODE_SEQUENCE_SETS = 0, MASK_MODE_WORD_LISTS = 1 };

// The names of the current mode, the first one the chooser shows and the one chosen (-1
// none). Rebuilt each time a menu opens and after a delete or a rename.
struct MaskNameList {
    int count = 0;
    int first = 0;
    int chosen = -1;
    int mode = MASK_MODE_SEQUENCE_SETS;
    char name[MASK_NAMES_MAX][MASK_NAME_SIZE] = {};
};
extern MaskNameList MaskNames;

// The sets menu's choices.
struct SeqSetFlags {
    // The choice of the sets menu: 0 load, 1 merge.
    int MaskLoadMode = 0;
    // The details item of the sets menu is offered while this is set: the Zirerururi Divevav
    // screen sets it when it opens with both modifier lamps on (CapsLock and the second
    // modifier; both are then switched off and the lamps redrawn), or with the hidden SQP mode on.
    bool SeqSetDetailsOffered = false;
    // Set by the details choice: the next load writes the report.
    bool SeqSetReportWanted = false;
};
extern SeqSetFlags seqSetFlags;

// ---------------------------------------------------------------- names

// Fills the list with the labels of the set directory records (at most 4000); the database's
// search positions are kept. Whether any directory record was found.
bool ListSequenceSets();
// The names of the current mode, sorted.
void ListMaskNames();
// Sorts the names in place: a selection sort comparing case-insensitively as UTF-16 texts.
void SortMaskNames();
// The set of that name (case-insensitive): 1 with its number and its piece count, 0 when none
// has it; an empty name sounds the error buzz.
int FindSequenceSet(const char* name, int* number, int* pieces);

// ---------------------------------------------------------------- the chooser

inline constexpr int CHOOSER_PAGE = 36;   // name cells: rows 0 to 3, columns 0 to 8
inline constexpr int CHOOSER_COLUMNS = 9;
inline constexpr int CHOOSER_CONTROLS = 3;   // previous page, next page, cancel
// The first name of the page before or after the one that begins at first, of count names.
// Previous from the first page goes to the last page that holds names; with 36 names or
// fewer the page stays. Next past the last page comes back to the first.
int ChooserPreviousFirst(int first, int count);
int ChooserNextFirst(int first, int count);
// The active items of a page: the three controls and the cells that hold names.
int ChooserActiveItems(int first, int count);

// Lists the names of the current mode and lets the user choose one, the menu titled by the
// mode (or by title, a prompt id, when it is not 0). 1 with the chosen name in name (at most
// size - 1 characters); 0 when cancelled or there are none (prompt 842 or 855 said so).
int ChooseMaskList(char* name, int size, int title = 0);
// The chooser over the names already listed; the chosen index or -1.
int RunMaskChooser(int title, const char* titleText = nullptr);

// ---------------------------------------------------------------- the menus

// "Use Sequence Sets...": load, merge, delete, rename and (when unlocked) review a set, then
// load or merge the choice or show its details. Nothing opens when there are no sets.
void SequenceSetsMenu();
// "Use Word Lists...": load, merge, delete, rename and back up a word list.
void WordListsMenu();
void SeqSetDetailsCheckLamps();

// ---------------------------------------------------------------- loading

// The key function's entry (LOAD-SEQUENCE-SET mode 0, MERGE-SEQUENCE-SET mode 1): masking on,
// the masks brought up to date, the set loaded, the keys redrawn. 1 when loaded.
int ApplySequenceSet(const char* name, int mode);
// Finds the set by name and loads (mode 0: everything masked first) or merges it; a set some
// of whose sequences are gone is stored again from the lists and loaded again when loading,
// and named in a message when merging. 1 when loaded.
int LoadSequenceSetByName(const char* name, int mode);
// The choice of a sets or word-lists menu (MaskNames.chosen) loaded or merged: masking on,
// the masks and lists brought up to date, then the set or the word list applied. 0 when the
// masks could not be brought up to date.
int LoadChosenMaskList(int merge);
// Reads the set's pieces and applies the seven sections to the lists and the records; writes
// the report when it is asked for. 1 when every sequence of the set was found, 0 when some
// were not (*missing, when given, receives their number), -1 when the set could not be read.
int LoadSequenceSet(int number, int pieces, int* missing = nullptr);

// The set's item stream split into its sections, as SaveSequenceSet writes it:
//   1 unmasked sequences (one path an item; none: an empty item), an empty item;
//   2 the masked-function list (199, length, bytes), an empty item;
//   3 the shown grid keys (slot + 1 each, one item, empty when none), an empty item;
//   4 to 6 page keys (144, page, location), activity keys (240 + frame, activity, key) and
//     stored sequences (key bytes + 1) (none: an empty item), an empty item;
//   7 the visible activities (a & 63, a >> 6 per activity, one item).
// Whatever does not fit the layout (an item longer than a path, a key of the wrong length,
// an unterminated item, a missing section) is left out and counted in problems.
struct SeqSetStream {
    std::vector<std::vector<uint8_t>> sequences;
    std::vector<uint8_t> functions;
    std::vector<uint8_t> slots;
    std::vector<std::vector<uint8_t>> keys;
    std::vector<uint8_t> activities;
    int problems = 0;
};
SeqSetStream ReadSeqSetStream(const std::vector<std::string>& pieces);

// The pieces' messages of a stored set, in order; stops at the first piece that is missing
// (counted in *missing when given).
std::vector<std::string> ReadSetPieces(int number, int pieces, int* missing = nullptr);

// A SEQ-area key read from an MTI file: a 2-byte set directory key gets a third byte 0, a
// 3-byte piece key a fourth byte 0 (*length grows; key holds at least length + 1 bytes).
void WidenSetKey(uint8_t* key, int* length);

// ---------------------------------------------------------------- the report

inline constexpr const char* SEQ_SET_REPORT = "\\Storage Card\\SeqSetInfo.txt";
// Loads the chosen set with its report and shows the report two columns at a time; the
// report is deleted afterwards.
void SequenceSetDetails();

}  // namespace vocabfiles
