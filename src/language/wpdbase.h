// The word-prediction dictionary: one memory block holding every word of the current language
// in a three-level letter index (first, second and third letter groups, then the word records),
// a block of per-letter recency lists, the files WP_DICT and WP_REC that hold both blocks byte
// for byte, and the operations that find, count, rank, add and delete words. Logic thread only.
//
// Block layout (all little-endian): one first-letter group per alphabet letter, then a
// terminator record ('{', zeros). A first- or second-letter group is a 6-byte header (letter,
// number of child groups, number of words, byte size including the header) and its children;
// a third-letter group is a 4-byte packed header (letter, word count, byte size) and its word
// records: a 4-byte word header, then the word's characters from the fourth on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace language {

constexpr int WP_MAX_MEM = 614400;               // the dictionary block
constexpr int TOTAL_RECENCY_LIST_SIZE = 16384;   // the recency block: 8,192 16-bit slots
constexpr int WP_RECENCY_SLOTS = TOTAL_RECENCY_LIST_SIZE / 2;
constexpr int WP_MIN_WORD = 3;
constexpr int WP_MAX_WORD = 34;                  // 3 letters of index and a 5-bit suffix length
constexpr int WP_MAX_WORDS = 65535;              // ordinals are 16 bits in the recency lists
constexpr int WP_LANGUAGES = 6;
constexpr uint8_t WP_END_LETTER = '{';           // the terminator record; also starts an English
                                                 // word's replacement ending

// Results of WpAddWord besides a new ordinal.
constexpr int WP_ADD_PRESENT = -1;
constexpr int WP_ADD_NO_ROOM = -2;
constexpr int WP_ADD_TOO_LONG = -3;
constexpr int WP_ADD_TOO_SHORT = -4;
constexpr int WP_ADD_NOT_LETTER = -5;

// One language's alphabet, dictionary file extension and recency capacities.
struct LangDef {
    int32_t num_chars;
    char extension[8];
    const uint8_t* alphabet;          // num_chars letters in ascending character code
    const int32_t* recency_sizes;     // num_chars capacities, in alphabet order
    int32_t dict_present;             // the language's WP_DICT was in the VOC folder at start
};

// Builds lang_def (the dict_present flags from the files in the VOC folder).
void WpInitLanguages();
// The place of a character in a language's alphabet (not lower-cased), -1 when none.
int WpLetterPlace(int language, int c);

// The dictionary blocks of word prediction and the table of its languages.
struct WpDictState {
    LangDef lang_def[WP_LANGUAGES]{};
    // The dictionary and recency blocks (null before StartWordPrediction allocates them) and the
    // used part of the dictionary block.
    uint8_t* wp_user_entries = nullptr;
    uint8_t* wp_pointer = nullptr;
    int32_t wp_mem_used = 0;
    uint16_t* recency_base = nullptr;
    uint16_t* recency_lists[64] = {};
    // Set by every change that must be saved; the save-everything operation writes the files.
    int32_t WpDirty = 0;
};
extern WpDictState wpDict;

// The word header's two managed fields, at the place the current Language gives, and the use
// count (byte 2).
int WpHdrLength(uint32_t header);
uint32_t WpHdrSetLength(uint32_t header, int length);
int WpHdrInRecency(uint32_t header);
uint32_t WpHdrSetInRecency(uint32_t header, int on);
inline int WpHdrUseCount(uint32_t header) { return static_cast<int>((header >> 16) & 0xFF); }
inline uint32_t WpHdrSetUseCount(uint32_t header, int count) {
    return (header & ~0x00FF0000u) | (static_cast<uint32_t>(count & 0xFF) << 16);
}
// A third-letter group header: stored form (as in the block) to memory form and back.
uint32_t WpG3FromStored(uint32_t stored, int language);
uint32_t WpG3ToStored(uint32_t memory, int language);

// The search state the look-ups leave: copies of the current group and word headers, their
// places in the block (byte offsets, -1 none), the ordinals of the first word of each group,
// and whether the second- and third-letter groups were found.
struct WpSearchState {
    int32_t g1_at, g2_at, g3_at, word_at;
    int32_t g1_first, g2_first, g3_first;
    int32_t found_g2, found_g3;
    uint8_t g1[6], g2[6];
    uint32_t g3;        // memory form
    uint32_t word;      // word header
};
extern WpSearchState wp_search;
void WpSaveSearch(WpSearchState* out);
void WpRestoreSearch(const WpSearchState& in);

// Starts word prediction: allocates both blocks when asked (once), starts the WordQ server
// when asked, and resets the dictionary to empty for the current Language.
void StartWordPrediction(int allocate, int start_server);
// Frees both blocks; tells the WordQ server to stop when asked.
void StopWordQServer(int stop_server);
// Empties the dictionary and the recency lists for the current Language.
void WpResetDictionary();

// "\Storage Card\VOC\" [folder "\"] "WP_DICT" or "WP_REC" and the language's extension; empty
// when the path would not fit the device's 260 characters.
std::string WpDictPath(int language, const char* folder);
std::string WpRecPath(int language, const char* folder);
// Reads WP_DICT and WP_REC of the current language from a folder of VOC (null: VOC itself).
// A file that fails the checks (an empty or unreadable one too) is not used. A refused user
// dictionary is kept as ".bad" (or ".bad2" and on, when an earlier one is kept) and the
// default files are read instead; a refused recency file alone is kept so and the dictionary
// is read without it. Either leaves a message for the person (WpShowFileNotices). 1 when a
// dictionary was read.
int LoadPredictionFiles(const char* folder = nullptr);
// The messages about refused user files that the person has not seen, in the screen language;
// they are then taken as told.
std::vector<std::string> WpTakeFileNotices();
// Shows those messages, each once (logic thread, outside menus, once start-up is over): the
// number shown.
int WpShowFileNotices();
// The default files (folder DEFAULT); WpDirty is set so that the next save copies them.
void LoadDefaultPredictionFiles();
// Writes both files of the current language to VOC (temporary file, renamed into place);
// 1 when both were written, or when no dictionary is held (prediction not started): then
// nothing is written and nothing is lost.
int SavePredictionFiles();

// Checks a dictionary image for a language: "" when it can be used, else the reason. With
// recency data (may be null), checks the recency image against it too.
std::string WpCheckDictionary(int language, const uint8_t* dict, size_t dict_size);
std::string WpCheckRecency(int language, const uint8_t* dict, size_t dict_size, const uint8_t* rec,
                           size_t rec_size);
// Puts checked images into the blocks (the recency image may be shorter than the block; the
// rest is 0). The images must have passed the checks above.
void WpInstall(const uint8_t* dict, size_t dict_size, const uint8_t* rec, size_t rec_size);

// Finds the place of a word's first three letters; 1 when they are letters.
int WpLocateFirst3(const char* word);
// Exact look-up: the word's ordinal, 0 when absent.
int WpFindWord(const char* text);
// The ordinal of the first word that begins with the fragment, 0 when none.
int WpFirstMatch(const char* fragment);
// The record of an ordinal (its byte offset in the block), -1 when none; leaves the search
// state on it.
int WpWordByOrdinal(int ordinal);
// The header and NUL-terminated text (at least WP_MAX_WORD + 1 bytes) of an ordinal: 1, or 0.
int WpGetWordText(int ordinal, uint32_t* header, char* text);
// The same for the record the search state stands on (left there by WpWordByOrdinal,
// WpGetWordText or WpNextWordRecord).
int WpSearchWordText(uint32_t* header, char* text);
// With the search state on the record of ordinal: moves it to the record of ordinal + 1, as
// WpWordByOrdinal(ordinal + 1) would, without walking from the block's start inside a
// third-letter group. The record's offset, -1 past the last word.
int WpNextWordRecord(int ordinal);
int WpGetWordTextOnly(int ordinal, char* text);
// Writes a word's header back (keeping its suffix length).
void WpSetWordHeader(int ordinal, uint32_t header);
// The number of words in the dictionary.
int WpWordCount();

// Records a use of a word: moves it to the front of its letter's recency list and raises its
// use count (not in German).
void WpUseWord(int ordinal);
// Gives a word the highest use count of its first letter plus one: 1, or 0 when absent.
int WpPromoteWord(const char* text);
// Adds a word with a header (the suffix length and recency flag are set here): the new
// ordinal, or WP_ADD_PRESENT, WP_ADD_NO_ROOM, WP_ADD_TOO_LONG, WP_ADD_TOO_SHORT,
// WP_ADD_NOT_LETTER.
int WpAddWord(const char* text, uint32_t header);
// Deletes a word: 1, or 0 when absent.
int WpDeleteWord(const char* text);

// A recency list: its capacity and the place of an ordinal in it (-1 when absent).
int WpRecencyCapacity(int letter_place);
int WpRecencyPlace(int letter_place, int ordinal);

}  // namespace language
