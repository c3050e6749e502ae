// MTI vocabulary transfer files: the codec and record reader (mti.cpp), the writers and the
// export driver (mti_export.cpp), the record handler and the import driver (mti_import.cpp),
// the old-format reader (mti_old.cpp), the default vocabularies (mti_default.cpp), the storage
// of a transfer (mti_storage.cpp) and the memory-transfer menu (mti_menu.cpp).
//
// An MTI file is 8-bit text: a header line "v360 N TYPE WORDS", then one record a line: the
// record letter, the record's bytes as upper-case hexadecimal pairs, a checksum pair (255 minus
// the 8-bit sum of the bytes) and CR LF. All codec state is global: one transfer runs at a time,
// on the logic thread (or in a tool).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace ui {
class ProgressBox;
}

namespace vocabfiles {

// ---------------------------------------------------------------- constants

constexpr int MTI_BUF_SIZE = 262144;
constexpr const char* MTI_VERSION = "360";
constexpr int MTI_VERSION_NUMBER = 360;
constexpr int MTI_DATA_SIZE = 8192;   // the current record's data buffer
constexpr int MTI_KEY_SIZE = 256;     // the current record's key buffer
constexpr int MTI_MAX_PIECE = 128;    // the longest inline 'm' message and 'x' piece
constexpr int MTI_CHUNK = 32;         // file bytes of one 'n' record
constexpr int MTI_TYPE_WORDS_MAX = 100;

// Reader and writer results (MtiError).
constexpr int MTI_OK = 1;
constexpr int MTI_REFUSED = 0;
constexpr int END_OF_TX = -5;
constexpr int MTI_NEWER = -6;          // the file's version is newer than ours
constexpr int MTI_WHOLE_DEVICE = -7;   // six areas (or a "V" header) into one user area
constexpr int MTI_NOT_MTI = -8;        // not of this family
constexpr int MTI_WRONG_CONTENT = -9;  // type words that do not fit the transfer
constexpr int MTI_DISK_FULL = -10;
constexpr int MTI_IO = -11;
constexpr int MTI_SCREENED = -12;      // fails the import screening (not MTI text)
constexpr int MTI_CUT = -13;           // the data ends inside a record

// MtiTransferKind.
constexpr int KIND_LOAD = 1;
constexpr int KIND_MERGE_AREA = 3;
constexpr int KIND_ICON_FOLDER = 5;
constexpr int KIND_ICON_MTI = 6;
constexpr int KIND_PAGES = 7;
constexpr int KIND_IR = 8;
constexpr int KIND_CONTACTS = 10;
constexpr int KIND_WRITE = 16;

// Carried file types ('N').
constexpr int FT_SETTINGS = 85;
constexpr int FT_KEYS = 75;
constexpr int FT_NOTEBOOK = 176;
constexpr int FT_RECORDING = 221;
constexpr int FT_WP_DICT = 171;
constexpr int FT_WP_REC = 192;
constexpr int FT_PHONEBOOK = 205;
constexpr int FT_ICON = 28;
constexpr int FT_SCENE = 92;
constexpr int FT_REMINDERS = 161;
constexpr int FT_OLD_ACT_HEADER = 170;
constexpr int FT_OLD_ACT_KEYS = 175;
constexpr int FT_OLD_PAGE_KEYS = 238;

// Key markers of 'm' and 'X' records.
constexpr uint8_t MARK_IR = 255;
constexpr uint8_t MARK_ACT = 254;
constexpr uint8_t MARK_PAGE = 253;

// ---------------------------------------------------------------- shared state

// Non-zero while a vocabulary transfer (1) or a notebook copy (4) runs.
extern std::atomic<int32_t> doing_mti;
extern int32_t MtiError;
extern int32_t MtiTransferKind;
// The user area a one-area load goes into; 0 for a whole device (and icon, infrared, contacts).
extern int32_t MtiTargetArea;
// The progress count and the panel that shows it (none in tools).
extern int32_t MtiProgressCount;
extern ui::ProgressBox* MtiProgressPanel;

// The current record, filled by MtiReadRecord.
struct MtiRecord {
    uint8_t letter = 0;
    int32_t length = 0;
    int32_t value = 0;
    uint8_t key[MTI_KEY_SIZE] = {};
    uint8_t data[MTI_DATA_SIZE + 1] = {};
    uint8_t fileType = 0;
    uint8_t rspLetter = 0;
    int32_t codeCount = 0;
    uint8_t codes[6] = {};
    int32_t chunk = 0;
};
extern MtiRecord MtiRec;
// The version of the last header read (0 before one), the old-format flag (a version below
// 350), the last accepted chunk of the carried file.
extern int32_t MtiVersion;
extern int32_t OldFormatFile;
extern int32_t MtiPrevChunk;
// Set when a chunk of the carried file being received was refused: that file is not kept.
extern int32_t MtiChunkRefused;
// The reason of the last refused record (for the checker and the trace).
extern const char* MtiRefusal;

// ---------------------------------------------------------------- the file

// Opens the MTI file for reading (false when it cannot be opened) or a new file for writing
// (created anew). Both reset the buffers and counts.
bool MtiOpenRead(const std::string& device_path);
bool MtiOpenWrite(const std::string& device_path);
bool MtiFileOpen();
// Flushes (when writing) and closes; 1, or 0 when the flush or the close failed.
int MtiClose();

// ---------------------------------------------------------------- write side

void MtiPutByte(uint8_t c);
void MtiPutString(const char* s);
void MtiPutHex(uint8_t b);
void MtiFlush();
// Begins a record (sum 0 and the letter) and ends it (checksum and CR LF): 1 or MtiError.
void MtiBeginRecord(char letter);
int MtiEndRecord();
// The characters waiting in the output buffer (tests).
int32_t MtiBufferedCount();

// ---------------------------------------------------------------- read side

void MtiResetInput();
int MtiGetRaw(uint8_t* c);
uint8_t MtiGetHex();
int MtiGetChar();
int HexNibble(int c);
void MtiProgress(int n);
// Reads the next record into MtiRec: 1 accepted, 0 refused (go on), or a negative code.
int MtiReadRecord();
// Whether the letter starts a record at this point of the file.
bool MtiLetterAccepted(int c);

// ---------------------------------------------------------------- structured messages

// The parts of an 'm' record's structured message.
struct MtiStructured {
    uint8_t flags = 0;
    uint32_t colour = 0xFFFFFF;
    uint8_t font[4] = {};
    bool hasFont = false;
    char label[33] = {};
    char icon[9] = {};
    uint8_t ppred[2] = {};
    const uint8_t* text = nullptr;
    int textLen = 0;
};
// Splits a structured message; false (with MtiRefusal) when a length runs past the message or
// a label or icon name is longer than the record database takes.
bool MtiDecodeStructured(const uint8_t* msg, int len, bool withPpred, MtiStructured* out);
// Builds one into out (8192 bytes); its length.
int MtiEncodeStructured(const MtiStructured& in, bool withPpred, uint8_t* out);

// ---------------------------------------------------------------- export (mti_export.cpp)

int MtiPutDbRecord(char letter, int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg);
int MtiPutLongDbRecord(int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg);
int MtiWriteArea(int area, char letter, const uint8_t* prefix, int prefixLen, int recordings);
int MtiWriteSeqArea();
int MtiWriteSpellArea();
int MtiWriteDictArea();
int MtiWriteIrArea();
int MtiWritePageArea();
int MtiWriteActArea();
int MtiWritePage(int page);
int MtiWriteActivity(int activity);
int MtiWriteIrDevice(int device);
int MtiWriteChosenPages();
int MtiWriteChosenActivities();
int MtiWriteAreaRecord();
int MtiWriteSettingsFile();
int MtiWriteKeysFile();
int MtiWritePhoneBook();
int MtiWriteReminders();
int MtiWriteAllIcons();
int MtiWriteAllScenes();
int MtiWriteScene(const char* name);
int MtiWritePredictionFiles();
int MtiWriteAreaRecordings();
int MtiWriteAreaNotebooks();
int MtiWriteIcon(const char* nameOrLine, int wholeList);
int IconIsImported(const char* name);
// Carries one file as type with the fields after the type byte; 1 or the first result below 1.
int MtiCarryFile(const std::string& path, uint8_t type, const uint8_t* fields, int fieldCount, bool announceEmpty);
int MtiWriteHeader(int pagesFlag);
int MtiWriteIrHeader();

// The export's one-area number (0 whole device) and the page and activity choice.
extern int32_t MtiOneArea;
extern int32_t MtiChosenPage;
extern int32_t MtiChosenActivity;
extern const uint16_t* MtiChosenPages;   // count in MtiChosenPageCount
extern int32_t MtiChosenPageCount;
extern const uint8_t* MtiChosenActs;     // one byte per directory position
extern int32_t MtiChosenActCount;

// The whole export into a path (the driver without its dialogs): 1 written (the file is renamed
// into place), else the first result below 1 (the old file at the path stays as it was).
int MtiExportToPath(const std::string& path, int oneArea, int pagesFlag);
// MTI export through the dialogs: storage, name, progress, message.
int MtiExport(int oneArea, int pagesFlag);
void NotebookExportToStorage(const char* name);

// ---------------------------------------------------------------- import (mti_import.cpp)

int MtiHandleRecord();
void MtiFinishFile();
// After a load: the icons awaiting a category join the imported-icons list (the icon import's
// merge, which asks for their categories), then the menu is drawn again.
void MergeIconImports();
void ConvertLabelCodes(char* label);
// Carried files whose bytes were not kept in this load (refused chunks, write errors).
extern int32_t MtiCarriedFailures;
// The renumbering tables of kinds 3 and 7 (null otherwise).
extern uint16_t* MtiPageMap;
extern uint16_t* MtiActMap;
extern uint8_t* MtiImportedActs;
extern int32_t MtiCurrentPage;
extern int32_t MtiCurrentActivity;
extern int32_t MtiFirstArea;
extern int32_t MtiCarriedIr;
extern int32_t MtiCarriedPrediction;
extern int32_t MtiTargetIrDevice;

// Checks a whole file as the importer reads it, without applying it: the reader's final result
// (END_OF_TX for a sound file), with the counts of accepted and refused records.
struct MtiCheckResult {
    int result = 0;
    int accepted = 0;
    int refused = 0;
    int version = 0;
    int areas = 0;
    std::string firstProblem;
};
MtiCheckResult MtiCheckFile(const std::string& device_path, int kind, int targetArea);

// The load of a file without its dialogs: the message prompt id it ends with (281 success).
int MtiImportPath(const std::string& device_path, int kind, int area);
// MTI import through the dialogs.
void MtiImport(int area);
void NotebookImportFromStorage();
int IsZeroKey4(const uint8_t* key);

// ---------------------------------------------------------------- old format (mti_old.cpp)

int MtiReadOldRecord();
int MtiHandleOldRecord();
void ConvertOldText(char* text);
int ConvertLinksToNames(char** message, int* length);
void ConvertAllLinksToNames();
void ConvertOldKeyTable();
extern int32_t MtiOldKeyTablePending;

// ---------------------------------------------------------------- default vocabularies

// Loads the default toolbox vocabulary into the toolbox area; non-zero on success.
int MtiLoadToolbox();
// Loads a vocabulary program; 1 when read to its end.
int MtiLoadSqp(const char* path, int wholeDevice);
// The toolbox file the settings choose.
const char* MtiToolboxPath();

// ---------------------------------------------------------------- storage (mti_storage.cpp)

// The removable storage of a transfer: StorageUseBegin and StorageUseEnd bracket a transfer
// (they nest); ChooseTransferStorage picks the storage (StorageChoice: 0 none, 1 "\USB Storage",
// 2 "\SD Card", 4 both present) and returns it.
extern std::atomic<int32_t> StorageChoice;
extern std::atomic<int32_t> StoragePresent;
extern const char* const StorageRoot[5];
void StorageUseBegin();
void StorageUseEnd();
int StorageNesting();
int ChooseTransferStorage(int parent, int prompt);
int WaitForTransferStorage(int parent, int prompt);
int PickStorageFile(char* pathOut, size_t size, const char* filter, int titlePrompt);
int AskStorageFileName(char* path, size_t size, const char* extension, int prompt);
void SelectSaveDirectory();
extern char TransferSaveDir[260];
extern int32_t TransferSaveDirSet;
extern int32_t TransferSaveDirStorage;

// ---------------------------------------------------------------- menu (mti_menu.cpp)

// The memory-transfer menu (TRANSFER-MEMORY-MENU).
void MemoryTransferMenu();
extern int32_t MtiMethod;

}  // namespace vocabfiles
