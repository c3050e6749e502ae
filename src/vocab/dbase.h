// The record database: the whole vocabulary of the current user area, held in memory as
// numbered areas of packed records and kept on the card as one file per area.
//
// Memory. Two blocks are allocated once: the main block (DB_MAX_MEM bytes) holds areas 1, 2,
// 3, 5, 6 and 7 in this order with no gap between them, the infrared block (IRDB_MAX_MEM
// bytes) holds area 4. Area 10, the import area, lives in a section of its own that exists
// only between AltDbCreate and AltDbRelease. The area boundaries are the pointers
// SeqAreaStart .. ActAreaStart and EndOfDB (one past the last byte of area 7), IrAreaStart
// and EndOfIrDB, AltDbStart and EndOfAltDB.
//
// Area layout. An area is a run of groups followed by a 6-byte end mark FF 00 00 00 00 00.
// A group begins with a 6-byte head: type 0x80, the first key byte of all its records, and
// the group length (u32 little-endian: the head plus all its records). Groups follow in
// ascending order of their key byte; a group holds at least one record.
//
// Record (all numbers little-endian):
//   0  u16  size word: bits 0..14 the record's length, bit 15 set on the last record of its group
//   2  u16  flag word (RF_ bits below; bits 0..4 the stored key length k)
//   4  k    stored key: key bytes 1 .. k (the group head holds byte 0)
//   .  u8   length byte, only with RF_ICON or RF_LABEL: bits 0..2 icon-name length - 1,
//           bits 3..7 label length - 1
//   .  m    message (its one trailing space not stored when RF_TRAILING_SPACE)
//   .  i    icon name (RF_ICON, 1 to 8 bytes)
//   .  l    label (RF_LABEL, 1 to 32 bytes)
//   .  2    icon-prediction data (RF_PPRED)
//   .  3    colour R, G, B (RF_COLOR)
//   .  4    font definition (RF_FONTDEF)
// Records of a group are in ascending order of their stored key (unsigned bytes, a key that
// is a prefix of another first). A key is 1 to 32 bytes (the stored key holds at most 31).
//
// Threads. Every operation runs under DbLock, a re-entrant lock; the logic thread does
// nearly all the work, the display and the timer thread read records too. Search positions
// (DbFindFirst/DbFindNext, DbMatchText, DbMatchIconName) are kept by key, so that records
// written or deleted between two calls never make a search skip or repeat a record.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {
class File;
}

namespace vocab {

// ---------------------------------------------------------------- areas and limits

constexpr int SEQ_AREA = 1;     // icon sequences and their messages
constexpr int SPELL_AREA = 2;   // spellings, abbreviations, markers
constexpr int DICT_AREA = 3;    // pronunciation dictionary
constexpr int IR_AREA = 4;      // infrared codes (infrared block)
constexpr int TOOLS_AREA = 5;   // the toolbox page (page 3)
constexpr int PAGE_AREA = 6;    // pages
constexpr int ACT_AREA = 7;     // activities
constexpr int ALT_AREA = 10;    // import area

constexpr int32_t DB_MAX_MEM = 2000000;
constexpr int32_t IRDB_MAX_MEM = 1000000;
// The import section: its size on the variant board and on the other board.
constexpr int32_t ALT_SECTION_VGX = 67108864;
constexpr int32_t ALT_SECTION = 25166336;

constexpr int MAIN_LINK_SIZE = 6;        // a group head or the end mark
constexpr int RECORD_HEADER_SIZE = 36;   // the header copy a record is read through
constexpr uint8_t DB_GROUP_HEAD = 0x80;
constexpr uint8_t DB_END_MARK = 0xFF;

constexpr int DB_MAX_ICONS = 5;
constexpr int DB_MAX_WORD = 255;
constexpr int DB_MAX_MESSAGE = 8150;
constexpr int DB_MAX_ICON_NAME = 8;
constexpr int DB_MAX_LABEL = 32;
constexpr int DB_MAX_STORED_KEY = 31;
constexpr int DB_MAX_KEY = DB_MAX_STORED_KEY + 1;
// The longest record the format can give.
constexpr int DB_MAX_RECORD = 4 + DB_MAX_STORED_KEY + 1 + DB_MAX_MESSAGE + DB_MAX_ICON_NAME + DB_MAX_LABEL + 2 + 3 + 4;

// Results.
constexpr int DB_OK = 1;
constexpr int DB_ABSENT = -1;    // no such record; for the writers: the key exists already
constexpr int DB_FULL = -2;      // no room in the area's memory
constexpr int DB_BAD_KEY = -10;  // bad key or bad arguments

// Size word and flag word.
constexpr uint16_t RS_SIZE = 0x7FFF;
constexpr uint16_t RS_LAST_IN_GROUP = 0x8000;
constexpr uint16_t RF_KEYLEN = 0x001F;
constexpr uint16_t RF_MARK_A = 0x0020;
constexpr uint16_t RF_MARK_B = 0x0040;
constexpr uint16_t RF_RESERVED = 0x0080;
constexpr uint16_t RF_COLOR_BIT31 = 0x0100;
constexpr uint16_t RF_RECORDED = 0x0200;
constexpr uint16_t RF_TRAILING_SPACE = 0x0400;
constexpr uint16_t RF_ICON = 0x0800;
constexpr uint16_t RF_LABEL = 0x1000;
constexpr uint16_t RF_PPRED = 0x2000;
constexpr uint16_t RF_COLOR = 0x4000;
constexpr uint16_t RF_FONTDEF = 0x8000;

// A ColorWord: red in bits 0..7, green 8..15, blue 16..23, bit 31 the fill flag.
constexpr uint32_t NO_COLOR = 0xFFFFFF;

// ---------------------------------------------------------------- memory

// The two memory blocks: where each area starts and ends, and how much is used (DbLock held).
struct DbBlocks {
    uint8_t* SeqAreaStart = nullptr;
    uint8_t* SpellAreaStart = nullptr;
    uint8_t* DictAreaStart = nullptr;
    uint8_t* ToolsAreaStart = nullptr;
    uint8_t* PageAreaStart = nullptr;
    uint8_t* ActAreaStart = nullptr;
    uint8_t* EndOfDB = nullptr;
    uint8_t* IrAreaStart = nullptr;
    uint8_t* EndOfIrDB = nullptr;
    uint8_t* AltDbStart = nullptr;
    uint8_t* EndOfAltDB = nullptr;
    // The capacity of area 10 callers may use (the size asked of AltDbCreate), 0 while unmapped.
    int32_t altDbBufSize = 0;
    // Always EndOfDB - SeqAreaStart (36 when every area is empty) and EndOfIrDB - IrAreaStart
    // (6 when empty); 0 while the blocks are not allocated.
    int32_t mem_used = 0;
    int32_t ir_mem_used = 0;
};
extern DbBlocks dbMem;

// With allocate, allocates the two blocks (once); then lays every area of both out empty,
// clears the dirty flags of areas 1, 2, 3, 4, 6 and 7 and initialises the Ravu Zerav area
// with the same flag. With 0 it empties everything.
void DbInitMemory(int allocate);
// Frees both blocks, area 10 and the Ravu Zerav area (shutdown). Operations afterwards find
// nothing and store nothing.
void DbFreeMemory();
// True while the two blocks exist.
bool DbMemoryReady();

// Creates area 10 with room for size bytes. Asserts "AltDbStart == 0" and keeps the first
// section when it exists already. The section is ALT_SECTION_VGX bytes on the variant board
// and ALT_SECTION otherwise; a size it cannot hold with 52 bytes to spare is refused (the
// area stays absent, capacity 0).
void AltDbCreate(int32_t size);
void AltDbRelease();

// The bytes an area occupies, end mark included; 0 (with the assertion "FALSE") for a value
// that is not an area, 0 for area 10 while it is absent.
int32_t DbAreaSize(int area);
// Empties one area (1 to 7, 10), moving everything behind it down.
void DbClearArea(int area);
// The integrity check of both blocks: 1 when sound. On failure shows prompt 263 and gives 0.
int DbCheck();

// The block moves of the record operations and the loader: open a gap of to - from bytes at
// from (count bytes from from to the end of the block's data move up), or close the gap
// between to and from. The area boundaries behind the place move with the data.
void DbMoveUp(uint8_t* from, uint8_t* to, int32_t count);
void DbMoveDown(uint8_t* from, uint8_t* to, int32_t count);
// A plain copy, source first.
void DbCopyBytes(const void* source, void* destination, size_t count);

// The database lock: entered by every record operation on entry and left on every return.
// Re-entrant for its owner.
void DbLock();
void DbUnlock();
class DbLockGuard {
public:
    DbLockGuard() { DbLock(); }
    ~DbLockGuard() { DbUnlock(); }
    DbLockGuard(const DbLockGuard&) = delete;
    DbLockGuard& operator=(const DbLockGuard&) = delete;
};

// ---------------------------------------------------------------- records

// The page or activity number a key holds: key[1] | key[2] << 6 when key[0] is a letter code
// (64 or more), else key[0] | key[1] << 6. Bytes beyond the key's length count as 0.
int DbKeyNumber(const uint8_t* key, int keyLen);

// Classifies a key: 2 the exact record exists, 1 at least one longer key begins with it,
// 3 both, 0 neither. A key of two bytes or more in area 6 holding page 3 is looked up in
// area 5.
int DbFindRecord(int area, const uint8_t* key, int keyLen);

// The parts of a record besides its key, as the writers take them. A part left at its
// default is absent, so a caller names only the parts its record has:
//   DbReplaceRecord(PAGE_AREA, key, 3, {.message = bytes, .messageLen = 14, .markB = 1});
struct RecordParts {
    const char* message = nullptr;      // messageLen bytes; null only with length 0
    int messageLen = 0;
    const char* iconName = nullptr;     // NUL-terminated, at most 8 bytes; null or empty: none
    const char* label = nullptr;        // NUL-terminated, at most 32 bytes; null or empty: none
    int recorded = 0;                   // flag bit 9
    uint32_t colour = NO_COLOR;         // a ColorWord: RGB FFFFFF no colour part; bit 31 flag bit 8
    const uint8_t* fontDef = nullptr;   // 4 bytes; null or all zero: none
    const uint8_t* ppred = nullptr;     // 2 bytes of icon-prediction data; null: none
    int markA = 0;                      // flag bit 5
    int markB = 0;                      // flag bit 6
};

// Where a read puts the parts of a record: each member points at the caller's storage, and a
// part whose member is null is not asked for.
struct RecordPartsOut {
    char** message = nullptr;     // the caller's scratch-buffer pointer, null or a pool buffer
    char* iconName = nullptr;     // 9 bytes
    char* label = nullptr;        // 33 bytes
    int* recorded = nullptr;      // 0 or 1
    uint32_t* colour = nullptr;   // the ColorWord
    uint8_t* fontDef = nullptr;   // 4 bytes
    uint8_t* ppred = nullptr;     // 2 bytes
    int* markA = nullptr;         // 0 or 1
    int* markB = nullptr;         // 0 or 1
};

// Inserts a new record of the parts. A message over DB_MAX_MESSAGE bytes is reported and cut.
// Returns 1, -1 when the key exists (nothing changes), -2 when the area has no room, -10 for
// a bad key (empty, over 32 bytes), an icon name over 8 or a label over 32 bytes, or a bad
// area.
int DbWriteRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts);

// Replaces the record of the key with a new one of the parts, or inserts it when there is
// none (the results of DbWriteRecord). The room is checked before the old record is touched:
// when the new record does not fit, -2 is returned and the old record is kept as it was.
int DbReplaceRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts);

// The writer of a key's record (a page key, an activity key): a key with neither a message
// nor a recording has no record, so its record is deleted and the result is 1; a recorded key
// without a message keeps an empty one. Otherwise the record is replaced as by DbReplaceRecord.
int DbWriteKeyRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts);

// Reads the parts of a record that parts asks for. *message is made large enough (caller id
// 910 + area) and receives the NUL-terminated message with its trailing space restored; the
// caller gives the buffer back. iconName and label receive NUL-terminated texts, colour the
// ColorWord (RGB FFFFFF when the record has none), fontDef and ppred their bytes only when
// the record has them. Returns the message length, or 1 when no message was asked for; -1
// absent, -10 bad key. When the record is absent or the key is bad the message becomes
// empty, the icon name and label empty, recorded 0, the colour FFFFFF with bit 31 cleared
// (bits 24..30 kept) and the font definition zero; the prediction data and marks are left
// alone.
int DbReadRecord(int area, const uint8_t* key, int keyLen, const RecordPartsOut& parts);
// The same; the buffer is taken with caller id 900 + area and the message is not
// NUL-terminated.
int DbReadRecordInto(int area, const uint8_t* key, int keyLen, const RecordPartsOut& parts);

// A number kept as a 16-bit little-endian value in the record of a one-byte key of the
// spelling area (the last page and activity numbers handed out): -1 when there is none.
int DbReadCounter(uint8_t key);
void DbWriteCounter(uint8_t key, int value);

// 1 deleted, -1 absent, -10 when keyLen is 0 or 256 or more.
int DbDeleteRecord(int area, const uint8_t* key, int keyLen);

// Sets flag bit 5 to markA (which bit 0) and flag bit 6 to markB (which bit 1) in place and
// marks the masks-changed flag of area 1, 6 or 7 (and of the key definitions for a 2-byte key
// in area 7). 1, or -10 for a key of 0 or more than 5 bytes or an absent record.
int DbSetRecordMasks(int area, const uint8_t* key, int keyLen, int markA, int markB, int which);

// A location table entry, 51 bytes, indexed by the next key byte.
struct DbLocEntry {
    uint8_t flags;       // LOC_GOES_ON, LOC_ENDS_HERE, LOC_HAS_ICON
    uint8_t color[4];    // ColorWord of the record ending here, little-endian
    uint8_t user[4];     // the caller's
    char icon[9];        // icon name, NUL-terminated
    char label[33];      // label, or the message cut to 32 bytes, NUL-terminated
    uint32_t ColorWord() const {
        return color[0] | color[1] << 8 | color[2] << 16 | static_cast<uint32_t>(color[3]) << 24;
    }
};
static_assert(sizeof(DbLocEntry) == 51, "a location entry is 51 bytes");
constexpr uint8_t LOC_GOES_ON = 1;
constexpr uint8_t LOC_ENDS_HERE = 2;
constexpr uint8_t LOC_HAS_ICON = 4;
// One entry for every value a key byte can take, so that no record can write past the table
// (page maps, prompts, scan patterns and exclusion records use key bytes above 143).
struct DbLocTable {
    DbLocEntry entry[256];
};

// Starts a prefix search: -10 for keyLen below 1 or an area outside 1 to 7 and 10 (area 5 is
// searched as area 6). Without a table returns the find's bits; with a table fills entry
// [next byte] for every record that extends the key (flag 2 with icon name, label and
// colour for a record one byte longer, flag 1 for longer ones) and returns the number of
// records that begin with the key. The table is not cleared first.
int DbFindFirst(const uint8_t* key, int keyLen, DbLocTable* table, int area);
// The next key of the search (outKey holds at least 32 bytes): 1 with the key in outKey and
// its length in *outLen, 0 at the end, -10 for keyLen below 1. Walks one group in ascending
// key order.
int DbFindNext(const uint8_t* key, int keyLen, uint8_t* outKey, int* outLen);
// The first-icon view: entry b for every group of area 1 with key byte b at most 143.
// Returns the number of groups visited.
int DbGatherLocations(DbLocTable* table);

// Record searches over areas 1, 6 and 7 (else -10). *token -1 starts at the area's first
// record, any other value continues after the record returned last. On a match outKey (32
// bytes) receives the key, *token its length, and the result is 1; the end gives -1.
// DbMatchText: text shorter than 52 bytes, compared without regard to case; with wholeWord 0
// a record matches when the word its message speaks equals the text, otherwise when the text
// occurs anywhere in its message.
int DbMatchText(int area, uint8_t* outKey, int* token, const char* text, int wholeWord);
// A record matches when its icon name equals the name without regard to case.
int DbMatchIconName(int area, uint8_t* outKey, int* token, const char* iconName);

// The word a stored message speaks, as the whole-word search compares it: the plain text from
// its first letter or digit (a letter of any of the screen languages) up to a '[' or the end,
// lower-cased, without trailing characters that are neither letters nor digits. Function
// elements give nothing and end nothing; the plain text behind a KXM, OUTPUT or PROMPT marker
// is skipped up to the next element, and everything behind a SPEECH marker up to the next
// TEXT or TEXT-SPEECH marker. A word of more than 32 characters keeps 31 and the character
// 0x85. word (WORD_SIZE bytes) receives it; the result is its length, 0 when the message
// speaks none. The message parser's state is the same afterwards.
constexpr int WORD_MAX = 32;
constexpr int WORD_SIZE = WORD_MAX + 1;
int MessageHasWord(const char* message, char* word);
// The same, also telling where the message links to: the activity of its SET-ACTIVITY and the
// page of its SET-PAGE(-TEMPORARY) or SET-PAGELET(-TEMPORARY) element (-1 when none, or when
// the name is unknown), and whether it holds CHOOSE-ACTIVITY.
struct MessageLinks {
    int activity = -1;
    int page = -1;
    bool choosesActivity = false;
};
int MessageWordAndLinks(const char* message, char* word, MessageLinks* links);

// Function codes of the renamings (zero-terminated sets).
extern const uint8_t ActivityFunctionCodes[];   // SET-ACTIVITY
extern const uint8_t PageFunctionCodes[];       // SET-PAGE(-TEMPORARY), SET-PAGELET(-TEMPORARY), RANDOM-CHOICE
// Rewrites "(oldName)" to "(newName)" in the parameters of page or activity functions in
// every record of areas 1, 7 and 6 and in the contents of the grid keys. A record whose new
// message does not fit is kept as it was, and the user is told.
void RenamePageReferences(const char* oldName, const char* newName);
void RenameActivityReferences(const char* oldName, const char* newName);
void RenameReferences(const uint8_t* codes, const char* oldName, const char* newName);
// The offset of the first EL_FUNCTION element of the message whose code is in the set and whose
// following text begins with text (without regard to case); -1 when there is none.
int FindFunctionArg(const char* message, int length, const uint8_t* codes, const char* text);
// Replaces oldText by newText after every such element, moving the rest of the message.
// *buffer is a scratch buffer holding *length bytes (and a NUL); when it is too small a new
// one is taken (caller id 169) and the old one given back. 1 when anything was replaced; 0
// when nothing was, or when the result would not fit a scratch buffer (buffer unchanged).
int ReplaceFunctionArg(char** buffer, int* length, const uint8_t* codes, const char* oldText, const char* newText);

// ---------------------------------------------------------------- inspection (tools, tests)

// What a record holds, as stored.
struct DbRecordInfo {
    int32_t offset = 0;   // from the area's start
    uint16_t size_word = 0;
    uint16_t flags = 0;
    int key_len = 0;
    uint8_t key[DB_MAX_KEY] = {};
    std::string message;  // with its trailing space restored
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;   // ColorWord
    uint8_t font[4] = {};         // when flags has RF_FONTDEF
    uint8_t ppred[2] = {};        // when flags has RF_PPRED
};
// Fills info for the record of the key; false when absent.
bool DbInspectRecord(int area, const uint8_t* key, int keyLen, DbRecordInfo* info);
// Calls fn for every record of the area in key order (without the page-3 redirection);
// returns the number of records.
int DbForEachRecord(int area, const std::function<void(const DbRecordInfo&)>& fn);

// Rewrites records of an area in one walk: fn sees every record in key order and, to replace
// it, fills the parts of its new record (same key) and returns true. Each replacement is made
// as DbReplaceRecord would make it one record after the other, in key order: one that does
// not fit in the room left, or whose parts cannot be stored, keeps the old record. The area's
// bytes move once, however many records change. The number of records replaced.
int DbRewriteRecords(int area, const std::function<bool(const DbRecordInfo&, RecordParts*)>& fn);

// Checks the bytes of an area as they stand in an area file after its header (groups and
// records, no end mark): every group head, group length, record size, key length and part
// length must fit, groups and records must be in order. True when sound; otherwise *problem
// (when given) tells what is wrong and where. *records receives the number of records.
bool DbVerifyAreaBytes(const uint8_t* data, size_t n, std::string* problem, int* records = nullptr);

// Where the database's messages to the user go (a refused file, a failed save, a corrupt
// memory image): null, the normal case, shows them in a message box; tools and tests may
// take them instead.
extern void (*DbMessageSink)(const char* text);

// ---------------------------------------------------------------- dirty flags (area files)

enum DbDirtyFlag {
    DIRTY_SEQ,          // area 1 written or deleted in
    DIRTY_SEQ_MASKS,    // area 1 marks changed
    DIRTY_SPELL,        // area 2
    DIRTY_PAGE,         // area 6
    DIRTY_PAGE_MASKS,
    DIRTY_ACT,          // area 7
    DIRTY_ACT_MASKS,
    DIRTY_DICT,         // area 3
    DIRTY_IR,           // area 4
    DIRTY_KEYS,         // key definitions
    DIRTY_KEYS_MASKS,
    DIRTY_AREA_NAME,
    DIRTY_RAVU,         // the Ravu Zerav file
    DIRTY_PREDICTION,   // the word-prediction files
    DIRTY_FLAGS
};
extern std::atomic<bool> DbDirty[DIRTY_FLAGS];
// The write-or-delete flag of an area (areas 1, 2, 3, 4, 6, 7), DIRTY_FLAGS for the others.
int DbAreaDirtyFlag(int area);

// ---------------------------------------------------------------- area files and folders

constexpr int AREA_NAME_LEN = 25;
constexpr int NUM_USER_AREAS = 6;
// The current user area (the device-wide Area setting).
int CurrentArea();

// The current user area's name and the vocabulary subfolder.
struct DbFolders {
    // The current user area's name (at most 25 characters).
    char CurrentAreaName[AREA_NAME_LEN + 1] = "";
    // The vocabulary subfolder selected while a folder or the defaults load (empty normally).
    char db_subdir[20] = "";
};
extern DbFolders dbFolders;
// "\Storage Card\VOC\" + name, or with db_subdir between them; a shared buffer the next call
// overwrites. An over-long result is reported and gives "".
const char* DbFilePath(const char* name);
// Selects a subfolder (at most 18 characters, one folder name: no separators, no "..");
// null or "" clears it. False, with the report, for a name that cannot be used (the
// selection is cleared then).
bool SetDbSubdir(const char* folder);
// KEYS.n and SETTINGS.n in the current folder.
std::string KeysFilePath(int n);
std::string SettingsFilePath(int n);
// The file of an area (1, 2, 3, 4, 6, 7) in the current folder, with slot n for ".X"; "" for
// an area without a file.
std::string DbAreaFilePath(int area, int n);

// Writes area 1, 2, 3, 4, 6 or 7 to its file (slot of the current user area for ".X" names)
// through a temporary file renamed into place. 1 written; 0 when it failed (reported; the
// old file is untouched) or for another area (assertion "FALSE").
int DbSaveArea(int area);
// Reads the file of area 1, 2, 3, 4, 6 or 7 (slot for ".X" names) into the area, which must
// be empty. 1 loaded, 0 no file (the area stays empty), -1 refused: the user is told why,
// and the area stays empty.
int DbLoadArea(int area, int slot);
// The same from any device path (the tool and the fuzzer load files by name).
int DbLoadAreaFile(int area, const std::string& path);

// Reads an open file from its position to its end in 8192-byte pieces through a scratch
// buffer (caller id 22) into destination, at most capacity bytes, and closes it. The bytes
// read; -1 when the file holds more than capacity or a read failed.
int64_t ReadFileAll(plat::File& file, void* destination, size_t capacity);
// Writes count bytes in pieces of at most 8192 bytes through a scratch buffer (caller id 76)
// and closes the file. The bytes written, -1 on failure.
int64_t WriteFileAll(plat::File& file, const void* source, size_t count);

// AREA.n: the name's bytes, at most 25, no terminator. SaveAreaName: 1 written, 0 failed.
// ReadAreaName: up to 25 bytes and a NUL into buffer (26 bytes), 1; 0 with the assertion when
// the file is missing.
int SaveAreaName(int n, const char* name);
int ReadAreaName(int n, char* buffer);
// KEYS.n of the current user area: the key sections of the current grid. 1 written, 0 failed.
int SaveKeyDefs();
// SETTINGS.n of the current user area: the settings and their three saved copies.
int SaveAreaSettings();
int LoadAreaSettings(int n);

// Writes every file whose flag is set (every file with force). Returns 1 when everything
// that was to be written was written; 0 when the memory check failed or a file could not be
// written (those files keep their flags and the user is told).
int SaveAllData(int force, int withProgress, int noRavuRebuild, int forceRavuRebuild);
// True while SaveAllData runs (the index rebuild it calls does not ask for another save).
bool DbSaving();
void MarkAllDirty(int keepDictAndIr);
// The infrared area and the dictionary from the default folder "\Storage Card\VOC\DEFAULT\",
// marked for saving: DbLoadArea's result (1 loaded, 0 no default file, -1 refused).
int LoadDefaultIrArea();
int LoadDefaultDictionary();
// Copies, replacing an existing file, and gives the copy normal attributes. 1 copied.
int CopyOneFile(const char* source, const char* destination);
// Copies every file of the source folder that matches the pattern; the number copied.
int CopyFiles(const char* sourceFolder, const char* destinationFolder, const char* pattern);
// 1 loaded, 0 no settings file (nothing changed).
int LoadVocabularyFolder(const char* folder, int withDictAndIr);
// Erases the current area (allAreas 0), or every user area with the settings reset; the
// dictionary and infrared codes of the current area stay with keepDictAndIr, and without it
// the person is asked whether the contacts go too (when there is a phone book).
void EraseVocabulary(int allAreas, int keepDictAndIr);
// The question of the erase of every area: true when there is a phone book and the person
// answers Yes to erasing the contacts as well.
bool EraseContactsToo();
// The erase of every area without the question; contacts: the phone book is cleared too.
void EraseAllAreas(int keepDictAndIr, bool contacts);
// "Not enough memory to store this item" in a one-button box (after a write that found no room).
void ShowDatabaseFull();

}  // namespace vocab
