// The Zirerururi Divevav sequence lists: every word the vocabulary can say with the key path
// that says it, made from the ravu zerav index (ravu.h), split into the unmasked and the
// masked list and ordered by word, by first icon or by last icon. The masking screens, the
// sequence sets and the mask application work on these lists.
//
// Storage: one block of `limit` entries (the number of usable index items, counted first)
// and three pointer arrays of `limit` each (all entries, unmasked, masked). Sorting moves
// pointers only; entries never move while the lists exist.
//
// Logic thread only.
#pragma once
#include <cstdint>

namespace vocabfiles {

inline constexpr int SEQ_PATH_MAX = 54;   // the longest listed path, in bytes
inline constexpr int SEQ_TEXT_MAX = 32;   // the longest word

// One entry, 100 bytes. path: the key path in the index's element encoding (ravu.h), then
// a 0 byte; text: the word, zero-terminated; masked: the record's first mark (flag bit 5)
// when the entry was made.
struct SeqRecord {
    uint8_t path[56];
    int32_t len;
    char text[36];
    int32_t masked;
};
static_assert(sizeof(SeqRecord) == 100, "an entry is 100 bytes");

// The orders of the lists.
enum SeqOrder : int32_t { SEQ_ORDER_WORD = 0, SEQ_ORDER_FIRST_ICON = 1, SEQ_ORDER_LAST_ICON = 2 };

// The bits of the setting VocMaskDispOptions.
inline constexpr int32_t SEQ_OPT_SORT_BY_WORD = 1;
inline constexpr int32_t SEQ_OPT_WORDS_ONLY = 2;
inline constexpr int32_t SEQ_OPT_LAST_ICON = 4;

// The lists and their display state. Rows are indexes into the unmasked or masked array,
// -1 when none.
struct SequenceLists {
    SeqRecord* block = nullptr;       // limit entries
    SeqRecord** all = nullptr;        // limit pointers, count used
    SeqRecord** unmasked = nullptr;   // limit pointers, unmaskedCount used
    SeqRecord** masked = nullptr;     // limit pointers, maskedCount used
    int32_t limit = 0;
    int32_t count = 0;
    int32_t unmaskedCount = 0;
    int32_t maskedCount = 0;
    int32_t valid = 0;                // the arrays were split from the entries
    int32_t unmaskedSelected = -1;
    int32_t unmaskedFirst = -1;       // the first row shown
    int32_t maskedSelected = -1;
    int32_t maskedFirst = -1;
    int32_t focusUnmasked = 1;        // 1 the unmasked list has the focus, 0 the masked list
    // The order: sortByWord, else lastIconOrder (last icons) or first icons; the list style.
    int32_t sortByWord = 1;
    int32_t lastIconOrder = 0;
    int32_t wordsOnly = 1;
};
extern SequenceLists SeqLists;

// The order chosen (SeqOrder) from the sort flags, and the flags from an order.
SeqOrder SeqCurrentOrder();
void SeqSetOrder(SeqOrder order);
// The sort flags and list style from VocMaskDispOptions, and back.
void SeqLoadDisplayOptions();
int32_t SeqDisplayOptions();

// Frees the lists, counts the usable items of the index, allocates the block and arrays for
// that many. An allocation failure sounds the error buzz and leaves everything freed. Shows
// "Please Wait..." unless a progress panel is open. Whether there is at least one entry.
bool AllocSequenceLists();
// Fills the entries from the index, splits and sorts them. With silent 0 a progress panel
// (the open one or a new one) is advanced every 50 index records. 0 when the block filled up
// (the lists stay unsplit), else 1.
int BuildSequenceLists(int silent);
// Distributes the entries to the unmasked and masked arrays (with sortFirst after sorting
// all entries by word), then orders both by the current order.
void SplitSequenceLists(int sortFirst);
void SortUnmaskedList();
void SortMaskedList();
// Splits again without the word sort and re-sorts, keeping each list's selection by path.
void RefreshSequenceLists();
// In word order: split with the word sort (selections not kept); otherwise
// RefreshSequenceLists.
void ResortSequenceLists();
// Re-sorts keeping both selections by path: in an icon order both arrays in place, in word
// order a split without the word sort.
void ResortKeepSelection();
// Frees everything and zeroes limit and the counts (declared in VocMask.h too).
void FreeSequenceLists();

// The index of the first entry of the all-entries array at or after start (below count)
// whose text equals text without regard to case; -1 when none.
int FindSeqByText(int count, int start, const char* text);
// The index in the unmasked or masked array of the entry with that path; -1 when none.
int FindUnmaskedByPath(const uint8_t* path, int len);
int FindMaskedByPath(const uint8_t* path, int len);

// Whether a key record stays as it is under a word list: 1 when the first mark is clear; 0
// when both are set; otherwise whether the word its message speaks has, in its index list,
// an item that ends with the path.
int PathInWordList(const char* message, const uint8_t* path, int pathLen, int markA, int markB);
// Sets both marks of the record a path names (activity key, tool, icon sequence of at most
// 5 icons, page key) to 1, or for a record whose message holds only listed functions the
// second mark to the apply mode of the sequence set being applied. Whether the record
// changed.
int SetSequenceMarks(const uint8_t* path, int pathLen);
// The mode the sequence set being applied uses for function-only records (the sequence-set
// loading sets it).
extern int32_t SeqApplyMode;

// The display text of a stored message into out (at most maximum characters and a 0; the
// last one becomes 0x85 when the text is longer): the plain text from its first letter,
// digit or apostrophe on, without the texts of the marker functions. Returns its length.
int VocabMessageText(const char* message, char* out, int maximum);

// The orders, negative when a sorts before b.
//   word:       letters or digits below 126 as first characters decide by byte value when
//               they differ; else the texts compared by SeqTextCompareNoCase; then the
//               shorter path; then the paths bytewise.
//   first icon: the first path byte; the paths bytewise over the shorter length; the
//               shorter path first (of equal paths the first compares greater).
//   last icon:  entries with leading icon codes first, by their last leading icon code,
//               then by the run of icon codes; the others by first byte, length, bytes.
int SeqCompareWord(const SeqRecord& a, const SeqRecord& b);
int SeqCompareFirstIcon(const SeqRecord& a, const SeqRecord& b);
int SeqCompareLastIcon(const SeqRecord& a, const SeqRecord& b);
// Texts compared without regard to case as UTF-16 strings: each byte is a Latin-1 character
// (the same number as a UTF-16 code unit), the capitals A to Z and 0xC0 to 0xDE (but the
// multiplication sign 0xD7) are folded to small letters, and the code units compared by
// number. Stands for the platform's case-insensitive wide-string comparison in an ordinal form.
int SeqTextCompareNoCase(const char* a, const char* b);

// The database record a path names: area, key and key length (at most 5 bytes); false when
// the path names none (empty, malformed or a key that cannot exist).
bool SeqPathRecordKey(const uint8_t* path, int len, int* area, uint8_t* key, int* keyLen);

}  // namespace vocabfiles
