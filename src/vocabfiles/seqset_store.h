// Storing sequence sets: the item stream of the current masks (the layout seqsets.h's
// SeqSetStream reads back), cut into pieces of at most DB_MAX_MESSAGE bytes, written as the
// set's piece records with its directory record; deleting a set's records; the naming dialog
// that saves, overwrites or renames a set; the set operations by name.
//
// A set is replaced only when its new stream fits: the stream is built in memory first and
// the old records are deleted only when the new ones have room, so a full vocabulary keeps
// the set as it was stored (and the user is told).
//
// Logic thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vocabfiles {

inline constexpr int SET_PIECE_MAX = 8150;   // bytes of items in one piece (DB_MAX_MESSAGE)
inline constexpr int SET_PIECES_MAX = 256;   // the piece number is one byte

// The stream being built: the pieces closed so far, the one being filled and the number of
// items that are not empty.
struct SetStreamBuilder {
    std::vector<std::string> pieces;
    std::string current;
    int items = 0;
};
// Adds one item (its bytes and the terminator 0xFF); an item that does not fit in the current
// piece closes it and starts the next. The current piece's new length, or -1 for an item that
// can never fit a piece or that holds the terminator byte itself.
int AppendSetItem(SetStreamBuilder& builder, const uint8_t* bytes, int length);
inline int AppendEmptySetItem(SetStreamBuilder& builder) { return AppendSetItem(builder, nullptr, 0); }

// The whole item stream of the current masks in its seven sections, in pieces (the last one
// included). *items, when given, receives the number of items that are not empty.
std::vector<std::string> BuildSeqSetPieces(int* items = nullptr);

// Writes one piece record (area 1, key [0xE4, n & 255, n >> 8, piece]) and advances the piece
// counter and the key's piece byte. A write that fails is reported ("DB out of memory!" when
// the area is full, "Error saving Sequence Set" otherwise); 0 then, else 1.
int StoreSetPiece(const char* name, uint8_t* pieceKey, const char* buffer, int length, int* pieceCounter, int items);

// Saves the current masks as set number (whose directory record names it): the stream is
// built, and only when it fits in place of the set's old records are those deleted and the
// new pieces and directory record written. 1 when stored; 0 when the directory record is
// missing, the set does not fit (the old set stays, the user is told unless dialog is -1) or
// a write failed.
int SaveSequenceSet(int number, int dialog);
// Deletes the directory record and every piece of a set; the database's search positions are
// not touched. 1, or 0 when a piece could not be deleted (the rest stay).
int DeleteSequenceSetRecords(int number);
// The lowest set number without a directory record, -1 when all 4000 are taken.
int FindFreeSetNumber();

// Asks for a name (the old name when renaming, else the list in use) and saves a new set,
// overwrites the set of that name after asking, or renames the set named oldName. 1 when
// something was stored.
int SaveSequenceSetDialog(int dialog, int rename, const char* oldName);
// Saving without dialogs (rztool, tests): the set of that name is overwritten or a new one
// made; the list in use becomes that set. 1 when stored.
int SaveSequenceSetNamed(const char* name);
// Renaming without dialogs: 1 when renamed, 0 when the old name is unknown or the new one
// taken (both sets stay as they were).
int RenameSequenceSet(const char* oldName, const char* newName);

// Deletes the set of that name (case-insensitive); when it was the list in use, no list is
// loaded any more and the masks count as changed. 1 when a set was deleted.
int DeleteSequenceSetByName(const char* name);
// The sets menu's choice (MaskNames.chosen) deleted or renamed after asking.
int ConfirmDeleteSelectedSet();
int ConfirmRenameSelectedSet();
// Loads or merges the set named MaskNames.name[index]; a negative index does nothing.
int LoadSequenceSetByIndex(int merge, int index);

}  // namespace vocabfiles
