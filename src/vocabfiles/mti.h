// MTI vocabulary transfer files: the codec and record reader (mti.cpp), the writers and the
// export driver (mti_export.cpp), the record handler and the import driver (mti_import.cpp),
// the old-format reader (mti_old.cpp), the default vocabularies (mti_default.cpp) and the
// memory-transfer menu (mti_menu.cpp). The storage a transfer uses and the mark of a running
// transfer are the device's (device/transfer_storage.h).
//
// An MTI file is 8-bit text: a header line "v360 N TYPE WORDS", then one record a line: the
// record letter, the record's bytes as upper-case hexadecimal pairs, a checksum pair (255 minus
// the 8-bit sum of the bytes) and CR LF. The codec's state is one MtiState, made by the routine
// that starts a transfer (an import, an export, a check) and passed to every routine below; one
// transfer runs at a time, on the logic thread (or in a tool).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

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

// ---------------------------------------------------------------- program-wide

// ---------------------------------------------------------------- the state of one transfer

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

// What a page export carries: one page, one activity, or the chosen pages and activities
// (the lists belong to the caller and outlive the export).
struct MtiExportChoice {
    int32_t page = -1;
    int32_t activity = -1;
    const uint16_t* pages = nullptr;   // count in pageCount
    int32_t pageCount = 0;
    const uint8_t* acts = nullptr;     // one byte per directory position
    int32_t actCount = 0;
};

// The carried file being received: its bytes are gathered and written, through a temporary
// file renamed into place, only when the whole file has arrived, so that a refused chunk or a
// failed write leaves the file that was there.
struct MtiCarried {
    bool open = false;
    int type = 0;
    std::string path;
    std::string bytes;
    bool readOnly = false;
    std::string icon;   // the icon's name, for the import list
    std::string iconCategory;
};

// The old-format reader (files of versions below 350).
constexpr int MTI_OLD_ENTRY = 21;   // one key of the old key table
struct MtiOldReader {
    // The old key table: 112 slots (row << 4 | column) of 21 bytes, and the column masks of the
    // old settings record (one byte a column, bit r clear hides the key of row r).
    uint8_t old_keys[112][MTI_OLD_ENTRY] = {};
    uint8_t old_masks[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool old_masks_set = false;
    // The rows of the old key table that arrived.
    uint32_t old_rows = 0;
    // The page or activity whose keys the scratch file holds, and the activity template its
    // keys start from.
    int scratch_owner = -1;
    bool scratch_activity = false;
    int scratch_template = 0;
    // The activity the last activity header of the file was stored as (-1 none or skipped).
    int old_activity = -1;
    // The page keys being gathered for the scratch file.
    bool receiving_scratch = false;
    std::string scratch;
};

// Everything one transfer (an import, an export, a check, a tool's run) keeps while it runs.
// The routine that starts the transfer creates it and passes it by reference to every routine
// of the codec; nothing of it outlives the transfer, so one transfer never sees what another
// left behind.
struct MtiState {
    // The file and its buffers.
    plat::File hMtiFile;
    std::vector<uint8_t> out_buf;
    std::vector<uint8_t> in_buf;
    int32_t iMtiBufCount = 0;
    int32_t in_index = 0;
    int32_t in_count = 0;
    uint8_t record_sum = 0;
    // The expected offset of the next 'x' piece (0 after an 'X'); -1 after a piece was refused,
    // so that the 'X' of that message is refused too.
    int32_t long_next = 0;

    int32_t MtiError = 0;
    int32_t MtiTransferKind = 0;
    // The user area a one-area load goes into; 0 for a whole device (and icon, infrared,
    // contacts).
    int32_t MtiTargetArea = 0;
    // The progress count and the panel that shows it (none in tools and tests).
    int32_t MtiProgressCount = 0;
    ui::ProgressBox* MtiProgressPanel = nullptr;
    MtiRecord MtiRec;
    // The version of the last header read (0 before one), the old-format flag (a version below
    // 350), the last accepted chunk of the carried file.
    int32_t MtiVersion = 0;
    int32_t OldFormatFile = 0;
    int32_t MtiPrevChunk = 0;
    // Set when a chunk of the carried file being received was refused: that file is not kept.
    int32_t MtiChunkRefused = 0;
    // The reason of the last refused record (for the checker and the trace).
    const char* MtiRefusal = "";

    // Export: the one-area number (0 whole device) and the page and activity choice.
    int32_t MtiOneArea = 0;
    MtiExportChoice MtiChosen;

    // Import: carried files whose bytes were not kept (refused chunks, write errors); the
    // renumbering tables of kinds 3 and 7 (empty otherwise); the page and activity the records
    // go to; the first area record still to come; whether the infrared and prediction files
    // came with the file; the carried file being received; the next activity directory place.
    int32_t MtiCarriedFailures = 0;
    // Import: records read whole that could not be stored (a damaged structure, a bad key, a
    // refused name of a carried file).
    int32_t MtiDropped = 0;
    std::vector<uint16_t> MtiPageMap;
    std::vector<uint16_t> MtiActMap;
    std::vector<uint8_t> MtiImportedActs;
    int32_t MtiCurrentPage = 0;
    int32_t MtiCurrentActivity = 0;
    int32_t MtiFirstArea = 1;
    int32_t MtiCarriedIr = 1;
    int32_t MtiCarriedPrediction = 1;
    int32_t MtiTargetIrDevice = 0;
    MtiCarried carried;
    int32_t dirInsert = 0;

    // The old-format reader, and the old key table waiting to be converted.
    MtiOldReader old;
    int32_t MtiOldKeyTablePending = 0;
};

// ---------------------------------------------------------------- the file

// Opens the MTI file for reading (false when it cannot be opened) or a new file for writing
// (created anew). Both reset the buffers and counts.
bool MtiOpenRead(MtiState& s, const std::string& device_path);
bool MtiOpenWrite(MtiState& s, const std::string& device_path);
bool MtiFileOpen(const MtiState& s);
// Flushes (when writing) and closes; 1, or 0 when the flush or the close failed.
int MtiClose(MtiState& s);

// ---------------------------------------------------------------- write side

void MtiPutByte(MtiState& s, uint8_t c);
void MtiPutString(MtiState& s, const char* text);
void MtiPutHex(MtiState& s, uint8_t b);
void MtiFlush(MtiState& s);
// Begins a record (sum 0 and the letter) and ends it (checksum and CR LF): 1 or MtiError.
void MtiBeginRecord(MtiState& s, char letter);
int MtiEndRecord(MtiState& s);
// The characters waiting in the output buffer (tests).
int32_t MtiBufferedCount(const MtiState& s);

// ---------------------------------------------------------------- read side

void MtiResetInput(MtiState& s);
// Starts reading a file for a transfer of the kind into the area: the version, the old-format
// mark and the refused-chunk count start afresh, and the input is reset.
void MtiBeginRead(MtiState& s, int kind, int area);
int MtiGetRaw(MtiState& s, uint8_t* c);
uint8_t MtiGetHex(MtiState& s);
int MtiGetChar(MtiState& s);
int HexNibble(int c);
void MtiProgress(MtiState& s, int n);
// Reads the next record into MtiRec: 1 accepted, 0 refused (go on), or a negative code.
int MtiReadRecord(MtiState& s);
// Whether the letter starts a record at this point of the file.
bool MtiLetterAccepted(MtiState& s, int c);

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
bool MtiDecodeStructured(MtiState& s, const uint8_t* msg, int len, bool withPpred, MtiStructured* out);
// Builds one into out (8192 bytes); its length.
int MtiEncodeStructured(const MtiStructured& in, bool withPpred, uint8_t* out);

// ---------------------------------------------------------------- export (mti_export.cpp)

int MtiPutDbRecord(MtiState& s, char letter, int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg);
int MtiPutLongDbRecord(MtiState& s, int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg);
int MtiWriteArea(MtiState& s, int area, char letter, const uint8_t* prefix, int prefixLen, int recordings);
int MtiWriteSeqArea(MtiState& s);
int MtiWriteSpellArea(MtiState& s);
int MtiWriteDictArea(MtiState& s);
int MtiWriteIrArea(MtiState& s);
int MtiWritePageArea(MtiState& s);
int MtiWriteActArea(MtiState& s);
int MtiWritePage(MtiState& s, int page);
int MtiWriteActivity(MtiState& s, int activity);
int MtiWriteIrDevice(MtiState& s, int device);
int MtiWriteChosenPages(MtiState& s);
int MtiWriteChosenActivities(MtiState& s);
int MtiWriteAreaRecord(MtiState& s);
int MtiWriteSettingsFile(MtiState& s);
int MtiWriteKeysFile(MtiState& s);
int MtiWritePhoneBook(MtiState& s);
int MtiWriteReminders(MtiState& s);
int MtiWriteAllIcons(MtiState& s);
int MtiWriteAllScenes(MtiState& s);
int MtiWriteScene(MtiState& s, const char* name);
int MtiWritePredictionFiles(MtiState& s);
int MtiWriteAreaRecordings(MtiState& s);
int MtiWriteAreaNotebooks(MtiState& s);
int MtiWriteIcon(MtiState& s, const char* nameOrLine, int wholeList);
int IconIsImported(const char* name);
// Carries one file as type with the fields after the type byte; 1 or the first result below 1.
int MtiCarryFile(MtiState& s, const std::string& path, uint8_t type, const uint8_t* fields, int fieldCount,
                 bool announceEmpty);
int MtiWriteHeader(MtiState& s, int pagesFlag);
int MtiWriteIrHeader(MtiState& s);

// The whole export into a path (the driver without its dialogs): 1 written (the file is renamed
// into place), else the first result below 1 (the old file at the path stays as it was). A page
// export (pagesFlag) writes what the choice names; a panel, when given, shows the progress.
int MtiExportToPath(const std::string& path, int oneArea, int pagesFlag, const MtiExportChoice& choice = {},
                    ui::ProgressBox* panel = nullptr);
// MTI export through the dialogs: storage, name, progress, message.
int MtiExport(int oneArea, int pagesFlag, const MtiExportChoice& choice = {});

// ---------------------------------------------------------------- import (mti_import.cpp)

// The routine that takes a carried file of a kind (FT_PHONEBOOK, FT_REMINDERS) into use once
// the import has written it in place: the program registers the owners' readers at start-up
// (app/init.cpp); a kind without one is only written.
using CarriedFileReader = void (*)();
void RegisterCarriedFileReader(int file_type, CarriedFileReader reader);

int MtiHandleRecord(MtiState& s);
void MtiFinishFile(MtiState& s);
// After a load: the icons awaiting a category join the imported-icons list (the icon import's
// merge, which asks for their categories), then the menu is drawn again.
void MergeIconImports();
void ConvertLabelCodes(MtiState& s, char* label);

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

// The load of a file without its dialogs: the message prompt id it ends with (281 success). A
// panel, when given, shows the progress; refused, when given, gets the number of records that
// were refused or could not be stored (the count the refused-records message names).
int MtiImportPath(const std::string& device_path, int kind, int area, ui::ProgressBox* panel = nullptr,
                  int* refused = nullptr);
// MTI import of a kind (KIND_LOAD ...) into an area (0: as the file says) through the dialogs.
void MtiImport(int kind, int area);
int IsZeroKey4(const uint8_t* key);

// ---------------------------------------------------------------- old format (mti_old.cpp)

int MtiReadOldRecord(MtiState& s);
int MtiHandleOldRecord(MtiState& s);
void ConvertOldText(MtiState& s, char* text);
int ConvertLinksToNames(char** message, int* length);
void ConvertAllLinksToNames();
void ConvertOldKeyTable(MtiState& s);

// ---------------------------------------------------------------- default vocabularies

// Loads the default toolbox vocabulary into the toolbox area; non-zero on success.
int MtiLoadToolbox();
// Loads a vocabulary program; 1 when read to its end.
int MtiLoadSqp(const char* path, int wholeDevice);
// The toolbox file the settings choose.
const char* MtiToolboxPath();

// ---------------------------------------------------------------- menu (mti_menu.cpp)

// The memory-transfer menu (TRANSFER-MEMORY-MENU).
void MemoryTransferMenu();

}  // namespace vocabfiles
