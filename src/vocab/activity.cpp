// Activities: the records of area 7, the directory and the index table, numbering, frames,
// keys with their recordings, hidden keys, deletion and the usage reordering.
#include "activity.h"

#include "activity_layout.h"
#include "activity_manager.h"
#include "activity_row.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbase.h"
#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "keys.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/ravu.h"

namespace vocab {

// Stores an activity in the database as a header record, a record for each key place in use and a
// hidden-key record, while one directory record lists the activity numbers in order. Changes to a
// header or key load the record into a local struct and write it back whole. Recordings are files
// named by the key's place, so moving a key means moving its file too. A new activity takes its
// number from AllocActivityNumber, then WriteNewActivityHeader stores it and enters it in the
// directory. The directory writers leave the index table alone; BuildActivityIndex has to run
// again after them.
constinit ActivityState actState;

namespace {

using frame::status;

constexpr int kRavuActivity = 240;     // the Ravu Zerav's kind of an activity
constexpr const char* kSwapFile = "\\Storage Card\\RSP\\swap.wav";

// Runs during static initialisation, because the tables start as zeros and 0 is a valid activity
// number: without the fill, each position would read as showing activity 0. 0xFFFF marks an empty
// position.
[[maybe_unused]] const bool kTablesCleared = [] {
    std::fill(std::begin(actState.ActivityIndexTable), std::end(actState.ActivityIndexTable), 0xFFFF);
    std::fill(std::begin(actState.SavedActivityIndexTable), std::end(actState.SavedActivityIndexTable), 0xFFFF);
    actState.SavedActivityIndexTable[MAX_ACTIVITIES] = 0;
    return true;
}();

bool ActivityOk(int a) {
    if (a >= 0 && a < MAX_ACTIVITIES) return true;
    frame::AssertFailed("activity >= 0 && activity < MAX_ACTIVITIES", __FILE__, __LINE__);
    return false;
}
bool FrameOk(int f) {
    if (f >= 0 && f < MAX_FRAMES) return true;
    frame::AssertFailed("frameid >= 0 && frameid < MAX_FRAMES", __FILE__, __LINE__);
    return false;
}
bool SlotOk(int s) {
    if (s >= 0 && s < MAX_KEYS_PER_FRAME) return true;
    frame::AssertFailed("key >= 0 && key < MAX_KEYS_PER_FRAME", __FILE__, __LINE__);
    return false;
}
bool KeyOk(int a, int f, int s) { return ActivityOk(a) && FrameOk(f) && SlotOk(s); }

// A database key with its used length. The activity number is split into its low six bits and the
// rest, so number 130 becomes the bytes 2 and 2; FindActivityByName joins them again as 2 | 2 <<
// 6.
struct ActKey {
    uint8_t b[4];
    int len;
};
ActKey HeaderKey(int a) { return {{ACT_HEADER_KEY, static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), 0}, 3}; }
ActKey KeyKey(int a, int f, int s) {
    return {{static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(s)},
            4};
}
// Puts ACT_HIDDEN_BYTE where KeyKey has the frame and stops at three bytes, so the record belongs
// to the activity as a whole and not to one place.
ActKey HiddenKey(int a) {
    return {{static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), ACT_HIDDEN_BYTE, 0}, 3};
}
const uint8_t kDirKey[1] = {ACT_DIR_KEY};

// Copies at most size - 1 characters and always ends the text; a null text gives an empty one. The
// size must be at least 1.
void CopyText(char* out, size_t size, const char* text) {
    const size_t n = text ? strnlen(text, size - 1) : 0;
    if (n) memcpy(out, text, n);
    out[n] = '\0';
}

// ---------------------------------------------------------------- directory

// The directory's entries; false when there is no directory.
bool ReadDirectory(std::vector<uint16_t>* entries) {
    // Cleared before the read, so callers that ignore the result see a missing directory as an
    // empty one.
    entries->clear();
    char* message = nullptr;
    const int n = DbReadRecordInto(ACT_AREA, kDirKey, 1, {.message = &message});
    if (n < 0) {
        if (message) frame::BufFree(&message);
        return false;
    }
    // Two bytes an entry, low byte first: 0x02 0x01 is activity 258. A single byte left over at
    // the end is ignored.
    for (int i = 0; i + 1 < n; i += 2)
        entries->push_back(static_cast<uint16_t>(static_cast<uint8_t>(message[i]) | static_cast<uint8_t>(message[i + 1]) << 8));
    if (message) frame::BufFree(&message);
    return true;
}

// Replaces the whole record, so entries must hold the complete list and not just the change. A
// full database is reported to the user here, and callers need not do it again.
int WriteDirectory(const std::vector<uint16_t>& entries) {
    std::string bytes;
    for (uint16_t a : entries) {
        bytes += static_cast<char>(a & 0xFF);
        bytes += static_cast<char>(a >> 8);
    }
    const int result = DbReplaceRecord(
        ACT_AREA, kDirKey, 1, {.message = bytes.data(), .messageLen = static_cast<int>(bytes.size()), .markB = 1});
    if (result == DB_FULL) ShowDatabaseFull();
    return result;
}

// ---------------------------------------------------------------- headers

struct Header {
    uint8_t bytes[ACT_HEADER_SIZE] = {};
    int len = 0;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char name[ACT_NAME_SIZE] = {};
    uint32_t colour = NO_COLOR;
    int mark5 = 0, mark6 = 0;
};

// Fills h straight from the record. A record shorter than the header leaves the rest of h->bytes
// zero, and len keeps the stored size so that ReadActivityHeader can tell how far the prompt may
// reach. The message buffer is released on each path out.
bool ReadHeader(int a, Header* h) {
    const ActKey k = HeaderKey(a);
    char* message = nullptr;
    int n = DbReadRecordInto(ACT_AREA, k.b, k.len,
                             {.message = &message, .iconName = h->icon, .label = h->name, .colour = &h->colour,
                              .markA = &h->mark5, .markB = &h->mark6});
    if (n < 0) {
        if (message) frame::BufFree(&message);
        return false;
    }
    if (n > ACT_HEADER_SIZE) {
        frame::AssertFailed("size <= sizeof(ac)", __FILE__, __LINE__);
        // A record that is too long is cut after the assertion, since the copy below would
        // otherwise run past h->bytes.
        n = ACT_HEADER_SIZE;
    }
    if (n > 0 && message) memcpy(h->bytes, message, static_cast<size_t>(n));
    h->len = n;
    if (message) frame::BufFree(&message);
    return true;
}

// A header's message: shown (1 or 0) and the picture-prediction bit, frames, the prompt.
void BuildHeader(uint8_t bytes[ACT_HEADER_SIZE], int shown, int ppOff, int frames, const char* prompt) {
    memset(bytes, 0, ACT_HEADER_SIZE);
    // Bit 0 holds shown and bit 7 holds ppOff, so a shown activity with ppOff set gives 0x81.
    // ReadActivityHeader takes the two apart again with 0x7F and a shift by 7.
    bytes[0] = static_cast<uint8_t>((shown ? 1 : 0) | (ppOff ? 0x80 : 0));
    bytes[1] = static_cast<uint8_t>(frames);
    const size_t n = prompt ? strnlen(prompt, ACTPROMPTLEN) : 0;
    if (n) memcpy(bytes + 2, prompt, n);
}

int WriteHeader(int a, const uint8_t* bytes, int len, const char* icon, const char* name, uint32_t colour, int mark5,
                int mark6) {
    const ActKey k = HeaderKey(a);
    const int result = DbReplaceRecord(ACT_AREA, k.b, k.len,
                                       {.message = reinterpret_cast<const char*>(bytes), .messageLen = len,
                                        .iconName = icon, .label = name, .colour = colour, .markA = mark5,
                                        .markB = mark6});
    if (result == DB_FULL) ShowDatabaseFull();
    return result;
}

// The header with a new frame count, written whole.
int WriteFrameCount(int a, Header& h, int frames) {
    // Changes the caller's h as well as the record, so the old count has to be taken from h before
    // this call if it is still needed.
    h.bytes[1] = static_cast<uint8_t>(frames);
    return WriteHeader(a, h.bytes, ACT_HEADER_SIZE, h.icon, h.name, h.colour, 0, 1);
}

// ---------------------------------------------------------------- keys with all their parts

struct KeyParts {
    bool exists = false;
    std::string message;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    int recorded = 0;
    uint32_t colour = NO_COLOR;
    bool has_font = false;
    uint8_t font[4] = {};
    bool has_usage = false;
    uint8_t usage[2] = {};
    int mark5 = 0, mark6 = 0;
};

// Returns a KeyParts with exists false when there is no such record. The place is not
// range-checked here; callers have done that or loop within the limits.
KeyParts ReadParts(int a, int f, int s) {
    KeyParts k;
    const ActKey key = KeyKey(a, f, s);
    DbRecordInfo info;
    if (!DbInspectRecord(ACT_AREA, key.b, key.len, &info)) return k;
    k.exists = true;
    k.message = info.message;
    CopyText(k.icon, sizeof k.icon, info.icon);
    CopyText(k.label, sizeof k.label, info.label);
    k.recorded = (info.flags & RF_RECORDED) ? 1 : 0;
    k.colour = info.colour;
    k.has_font = (info.flags & RF_FONTDEF) != 0;
    memcpy(k.font, info.font, sizeof k.font);
    k.has_usage = (info.flags & RF_PPRED) != 0;
    memcpy(k.usage, info.ppred, sizeof k.usage);
    k.mark5 = (info.flags & RF_MARK_A) ? 1 : 0;
    k.mark6 = (info.flags & RF_MARK_B) ? 1 : 0;
    return k;
}

// An absent key is passed on as empty parts instead of being skipped, so copying or swapping an
// empty place still acts on the destination.
int WriteParts(int a, int f, int s, const KeyParts& k) {
    if (!k.exists) return WriteActivityKey(a, f, s, {});
    return WriteActivityKey(a, f, s,
                            {.message = k.message.data(), .messageLen = static_cast<int>(k.message.size()),
                             .iconName = k.icon, .label = k.label, .recorded = k.recorded, .colour = k.colour,
                             .fontDef = k.has_font ? k.font : nullptr, .ppred = k.has_usage ? k.usage : nullptr,
                             .markA = k.mark5, .markB = k.mark6});
}

// The path is made from the same bytes as the record's key. A recording therefore belongs to a
// place, and is lost to its key if only the record moves.
std::string RecordingPath(int a, int f, int s) {
    const ActKey k = KeyKey(a, f, s);
    return device::RspFilePath(k.b, k.len, 'A');
}

// Copies key (fromA, fromF, s) to (toA, toF, s) with all its parts and its recording.
void CopyKey(int fromA, int fromF, int toA, int toF, int s) {
    const KeyParts k = ReadParts(fromA, fromF, s);
    if (WriteParts(toA, toF, s, k) == DB_FULL) {
        ShowDatabaseFull();
        return;
    }
    // The file is copied only after the record is written, and only when the record says there is
    // a recording and the file is really there.
    if (k.exists && k.recorded && plat::file_exists(RecordingPath(fromA, fromF, s)))
        plat::copy_file(RecordingPath(fromA, fromF, s), RecordingPath(toA, toF, s), false);
}

}  // namespace

int KeysPerRow() {
    switch (int32_t(status.Locations)) {
    case 5: return 12;
    case 7: return 10;
    default: return 9;
    }
}

// ---------------------------------------------------------------- index tables

bool ActivityShownAt(int p) { return p >= 0 && p <= MAX_ACTIVITIES && actState.ActivityIndexTable[p] < 0xFFFF; }
bool SavedActivityShownAt(int p) { return p >= 0 && p <= MAX_ACTIVITIES && actState.SavedActivityIndexTable[p] < 0xFFFF; }

void CopyActivityIndexToSaved() {
    memcpy(actState.SavedActivityIndexTable, actState.ActivityIndexTable, sizeof actState.SavedActivityIndexTable);
    // The last entry is no activity in the saved table but a flag: 1 after a copy, 0 after
    // ClearSavedActivityIndex and at start-up. It must be set after the memcpy, which overwrites
    // it.
    actState.SavedActivityIndexTable[MAX_ACTIVITIES] = 1;
}

void ClearSavedActivityIndex() {
    // Filling with 0xFF bytes makes each 16-bit entry 0xFFFF, the empty mark.
    memset(actState.SavedActivityIndexTable, 0xFF, sizeof actState.SavedActivityIndexTable);
    actState.SavedActivityIndexTable[MAX_ACTIVITIES] = 0;
}

// Table positions are directory positions. An activity that is not shown leaves a gap instead of
// closing up: a directory of 4, 9, 2 with 9 not shown gives 4, 0xFFFF, 2.
void BuildActivityIndex() {
    std::fill(std::begin(actState.ActivityIndexTable), std::end(actState.ActivityIndexTable), 0xFFFF);
    std::vector<uint16_t> dir;
    ReadDirectory(&dir);
    for (size_t p = 0; p < dir.size() && p < MAX_ACTIVITIES; ++p) {
        int shown = 0;
        // The range test comes first, because ReadActivityHeader raises an assertion for a number
        // out of range.
        if (dir[p] < MAX_ACTIVITIES &&
            ReadActivityHeader(dir[p], &shown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) &&
            shown)
            actState.ActivityIndexTable[p] = dir[p];
    }
}

// ---------------------------------------------------------------- directory and headers

int NumberOfActivities() {
    std::vector<uint16_t> dir;
    ReadDirectory(&dir);
    return static_cast<int>(dir.size());
}

int ActivityAtIndex(int p) {
    std::vector<uint16_t> dir;
    if (!ReadDirectory(&dir) || p < 0 || p >= static_cast<int>(dir.size())) return INVALID;
    return dir[static_cast<size_t>(p)];
}

// The reverse of ActivityAtIndex: searches the directory from the start and gives the first
// position holding the number, or INVALID.
int ActivityIndex(int a) {
    std::vector<uint16_t> dir;
    ReadDirectory(&dir);
    for (size_t p = 0; p < dir.size(); ++p)
        if (dir[p] == a) return static_cast<int>(p);
    return INVALID;
}

// The name is emptied first, so a position without an activity gives an empty name. The buffer
// must hold ACT_NAME_SIZE characters.
void GetActivityNameAt(int p, char* name) {
    name[0] = '\0';
    const int a = ActivityAtIndex(p);
    if (a >= 0 && a < MAX_ACTIVITIES)
        ReadActivityHeader(a, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
}

// Each output may be null. A missing header or a number out of range returns 0 and still sets the
// outputs to defaults, so callers may use them without testing the result. The buffers must hold
// DB_MAX_ICON_NAME + 1 characters for icon, ACT_NAME_SIZE for name and ACTPROMPTLEN + 1 for
// prompt.
int ReadActivityHeader(int a, int* shown, int* ppOff, int* frames, char* icon, char* name, char* prompt,
                       uint32_t* colour, int* mark5, int* mark6) {
    Header h;
    const bool exists = ActivityOk(a) && ReadHeader(a, &h);
    if (!exists) {
        if (shown) *shown = 0;
        if (ppOff) *ppOff = 0;
        if (frames) *frames = 0;
        if (icon) icon[0] = '\0';
        if (name) name[0] = '\0';
        if (prompt) prompt[0] = '\0';
        // The top bit of the caller's colour survives here, so colour is read as well as written
        // and must be set before the call.
        if (colour) *colour = (*colour & 0x80000000u) | NO_COLOR;
        if (mark5) *mark5 = 0;
        if (mark6) *mark6 = 0;
        return 0;
    }
    if (shown) *shown = h.bytes[0] & 0x7F;
    if (ppOff) *ppOff = h.bytes[0] >> 7;
    if (frames) *frames = h.bytes[1];
    if (icon) CopyText(icon, DB_MAX_ICON_NAME + 1, h.icon);
    if (name) CopyText(name, ACT_NAME_SIZE, h.name);
    if (prompt) {
        prompt[0] = '\0';
        // The prompt starts after the two leading bytes and may lack an ending zero, so the search
        // is bounded by the bytes really stored; a record of two bytes or fewer gives an empty
        // prompt.
        const int room = h.len > 2 ? h.len - 2 : 0;
        const size_t n = strnlen(reinterpret_cast<const char*>(h.bytes + 2), static_cast<size_t>(room));
        if (n > ACTPROMPTLEN) {
            frame::AssertFailed("strlen(ac.prompt) <= ACTPROMPTLEN", __FILE__, __LINE__);
        } else {
            memcpy(prompt, h.bytes + 2, n);
            prompt[n] = '\0';
        }
    }
    if (colour) *colour = h.colour;
    if (mark5) *mark5 = h.mark5;
    if (mark6) *mark6 = h.mark6;
    return 1;
}

// A missing activity has 0 frames. A count of 0 or 0xCC in an existing header raises an assertion
// but is still returned, so loops over frames also need the MAX_FRAMES limit.
int GetActivityNumFrames(int a) {
    int frames = 0;
    if (!ReadActivityHeader(a, nullptr, nullptr, &frames, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr))
        return 0;
    if (frames == 0 || frames == 0xCC)
        frame::AssertFailed("ac.num_frames != 0xcc && ac.num_frames != 0", __FILE__, __LINE__);
    return frames;
}

int FindActivityByName(const char* name) {
    if (!name) return INVALID;
    // A walk of its own, so that a prefix search of the caller goes on where it was.
    int found = INVALID;
    DbForEachRecord(ACT_AREA, [&](const DbRecordInfo& r) {
        // The length and the first byte together pick out header records. Once a match is found
        // the walk runs on without effect, so the first match in record order wins, whatever the
        // directory order.
        if (found >= 0 || r.key_len != 3 || r.key[0] != ACT_HEADER_KEY) return;
        if (frame::stricmp(r.label, name) == 0) found = r.key[1] | r.key[2] << 6;
    });
    return found;
}

// Overwrites the header of an activity, keeping the two marks it had. A frame count of 0 and an
// overlong prompt are refused before anything is changed.
int WriteActivityHeader(int a, int shown, int ppOff, int frames, const char* icon, const char* name,
                        const char* prompt, uint32_t colour) {
    if (!ActivityOk(a)) return DB_BAD_KEY;
    if (frames == 0) {
        frame::AssertFailed("num_frames", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    if (prompt && strlen(prompt) > ACTPROMPTLEN) {
        frame::AssertFailed("strlen(aprompt) <= ACTPROMPTLEN", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    Header h;
    // The old header must be read before the write, as it supplies the marks and the old name
    // under which other places refer to the activity. ReadHeader stands first in the condition so
    // that the marks are loaded even when name is null or unchanged.
    if (ReadHeader(a, &h) && name && frame::stricmp(h.name, name) != 0) RenameActivityReferences(h.name, name);
    uint8_t bytes[ACT_HEADER_SIZE];
    BuildHeader(bytes, shown, ppOff, frames, prompt);
    return WriteHeader(a, bytes, ACT_HEADER_SIZE, icon, name, colour, h.mark5, h.mark6);
}

// Creates the header with a single frame, and enters the activity in the directory only once the
// header is stored, so a failed write leaves no directory entry behind.
int WriteNewActivityHeader(const char* icon, const char* name, const char* prompt, int shown, int ppOff, int a,
                           uint32_t colour, int position) {
    if (!ActivityOk(a)) return DB_BAD_KEY;
    if (prompt && strlen(prompt) > ACTPROMPTLEN) {
        frame::AssertFailed("strlen(aprompt) <= ACTPROMPTLEN", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    uint8_t bytes[ACT_HEADER_SIZE];
    BuildHeader(bytes, shown, ppOff, 1, prompt);
    // Two leading bytes, the text and its ending zero: the prompt "Eat" gives a length of 6.
    // WriteHeader's other callers store the full ACT_HEADER_SIZE instead, and ReadActivityHeader
    // copes with both.
    const int len = static_cast<int>(prompt ? strlen(prompt) : 0) + 3;
    const ActKey k = HeaderKey(a);
    const int result = DbWriteRecord(ACT_AREA, k.b, k.len,
                                     {.message = reinterpret_cast<const char*>(bytes), .messageLen = len,
                                      .iconName = icon, .label = name, .colour = colour, .markB = 1});
    if (result == DB_FULL) ShowDatabaseFull();
    if (result < 1) return result;
    InsertActivityInDir(a, position);
    return result;
}

// Entries from position on move up by one: 7 put at position 1 of 4, 9 gives 4, 7, 9. A negative
// position appends; one beyond the end or a full directory is refused with nothing written.
int InsertActivityInDir(int a, int position) {
    std::vector<uint16_t> dir;
    ReadDirectory(&dir);
    const int count = static_cast<int>(dir.size());
    if (position < 0) position = count;
    if (position > count) {
        frame::AssertFailed("position <= (len / 2)", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    if (count >= MAX_ACTIVITIES) {
        frame::AssertFailed("NumberOfActivities() < MAX_ACTIVITIES", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    dir.insert(dir.begin() + position, static_cast<uint16_t>(a));
    return WriteDirectory(dir);
}

// The later activities each drop one position, so positions remembered from before this call no
// longer fit.
void RemoveActivityFromDir(int a) {
    std::vector<uint16_t> dir;
    if (!ReadDirectory(&dir)) return;
    const auto it = std::find(dir.begin(), dir.end(), static_cast<uint16_t>(a));
    if (it == dir.end()) return;
    dir.erase(it);
    WriteDirectory(dir);
}

// ---------------------------------------------------------------- numbering

bool ActivityHeaderFree(int a) {
    const ActKey k = HeaderKey(a);
    return DbFindRecord(ACT_AREA, k.b, k.len) == 0;
}

// Searches upward from the number given out last and only then from 0, so that the number of a
// deleted activity is not reused at once. With 7 given last, 8 in use and 9 free, it returns 9 and
// stores it as the last. The number is taken only when its header is written.
int AllocActivityNumber() {
    const int last = DbReadCounter(ACT_LAST_NUMBER_KEY);
    int found = INVALID;
    if (last >= 0)
        for (int a = last + 1; a < ACT_ALLOC_LIMIT && found < 0; ++a)
            if (ActivityHeaderFree(a)) found = a;
    for (int a = 0; a < ACT_ALLOC_LIMIT && found < 0; ++a)
        if (ActivityHeaderFree(a)) found = a;
    if (found < 0) return INVALID;
    DbWriteCounter(ACT_LAST_NUMBER_KEY, found);
    return found;
}

// ---------------------------------------------------------------- keys

int ReadActivityKey(int a, int f, int s, const RecordPartsOut& parts) {
    if (!KeyOk(a, f, s)) {
        if (parts.message && *parts.message) (*parts.message)[0] = '\0';
        return DB_ABSENT;
    }
    const ActKey k = KeyKey(a, f, s);
    const int n = DbReadRecord(ACT_AREA, k.b, k.len, parts);
    return n < 0 ? DB_ABSENT : n;
}

// Byte 0 is the use count and byte 1 holds flags such as ACT_USAGE_LOCKED. Both are zeroed first,
// so an empty place reads as unused and unlocked, which PromoteActivityKey relies on when it moves
// a key into one.
int ActivityKeyUsage(int a, int f, int s, uint8_t usage[2]) {
    usage[0] = usage[1] = 0;
    if (!KeyOk(a, f, s)) return DB_ABSENT;
    const ActKey k = KeyKey(a, f, s);
    return DbReadRecord(ACT_AREA, k.b, k.len, {.ppred = usage});
}

int ActivityKeyHasRecording(int a, int f, int s) {
    if (!KeyOk(a, f, s)) return 0;
    const ActKey k = KeyKey(a, f, s);
    int recorded = 0;
    DbReadRecord(ACT_AREA, k.b, k.len, {.recorded = &recorded});
    return recorded;
}

namespace {

// The hidden-key words of an activity, all zero when it has none.
void ReadHiddenWords(int a, uint16_t words[MAX_FRAMES], bool* exists = nullptr) {
    memset(words, 0, sizeof(uint16_t) * MAX_FRAMES);
    const ActKey k = HiddenKey(a);
    char* bytes = nullptr;
    const int n = DbReadRecordInto(ACT_AREA, k.b, k.len, {.message = &bytes});
    if (exists) *exists = n >= 0;
    for (int w = 0; w < MAX_FRAMES && bytes && 2 * w + 1 < n; ++w)
        words[w] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * w]) | static_cast<uint8_t>(bytes[2 * w + 1]) << 8);
    if (bytes) frame::BufFree(&bytes);
}

// Always stores all MAX_FRAMES words, so the array must have been loaded with ReadHiddenWords
// first or the other frames lose their bits.
int WriteHiddenWords(int a, const uint16_t words[MAX_FRAMES]) {
    char bytes[2 * MAX_FRAMES];
    for (int w = 0; w < MAX_FRAMES; ++w) {
        bytes[2 * w] = static_cast<char>(words[w] & 0xFF);
        bytes[2 * w + 1] = static_cast<char>(words[w] >> 8);
    }
    const ActKey k = HiddenKey(a);
    const int result =
        DbReplaceRecord(ACT_AREA, k.b, k.len, {.message = bytes, .messageLen = sizeof bytes, .markB = 1});
    if (result == DB_FULL) ShowDatabaseFull();
    return result;
}

}  // namespace

int ReadActivityKeyFlags(int a, int f, int s) {
    if (!KeyOk(a, f, s)) return 0;
    uint16_t words[MAX_FRAMES];
    ReadHiddenWords(a, words);
    return (words[f] >> s) & 1;
}

// Returns DB_FULL without a prompt of its own, unlike the header and directory writers, which
// leaves a caller such as SwapActivityKeys free to undo its work first.
int WriteActivityKey(int a, int f, int s, const RecordParts& parts) {
    if (!KeyOk(a, f, s)) return DB_BAD_KEY;
    const ActKey k = KeyKey(a, f, s);
    return DbWriteKeyRecord(ACT_AREA, k.b, k.len, parts);
}

// Reads the key and writes it back with all its parts, so that only the usage changes. A missing
// key is not created.
int WriteActivityKeyUsage(int a, int f, int s, const uint8_t usage[2]) {
    if (!KeyOk(a, f, s)) return DB_BAD_KEY;
    KeyParts k = ReadParts(a, f, s);
    if (!k.exists) return DB_ABSENT;
    k.has_usage = true;
    memcpy(k.usage, usage, sizeof k.usage);
    return WriteParts(a, f, s, k);
}

int SetActivityKeyHidden(int a, int f, int s, int hidden) {
    if (!KeyOk(a, f, s)) return DB_BAD_KEY;
    uint16_t words[MAX_FRAMES];
    ReadHiddenWords(a, words);
    if (hidden)
        words[f] = static_cast<uint16_t>(words[f] | 1u << s);
    else
        words[f] = static_cast<uint16_t>(words[f] & ~(1u << s));
    return WriteHiddenWords(a, words);
}

// ---------------------------------------------------------------- frames and whole activities

int AddActivityFrame(int a, int limitFrame, int fill, int sourceFrame) {
    if (!ActivityOk(a)) return DB_BAD_KEY;
    Header h;
    if (!ReadHeader(a, &h)) return DB_ABSENT;
    // limitFrame is the highest frame index allowed, not a count: 3 frames with a limit of 9 give
    // a count of 4, and the new frame has index 3.
    const int count = std::min<int>(h.bytes[1] + 1, limitFrame + 1);
    const int result = WriteFrameCount(a, h, count);
    if (result != DB_OK || !fill) return result;
    const int frame_no = count - 1;
    const int kpr = KeysPerRow();

    if (sourceFrame != -1 && FrameOk(sourceFrame) &&
        ui::PromptBox(ui::MB_YESNO, ui::PROMPT_COPY_ROW) == ui::MB_ANSWER_YES) {
        for (int s = 0; s < kpr; ++s) CopyKey(a, sourceFrame, a, frame_no, s);
        return result;
    }
    // An activity is not its own template: its new frame would copy its own empty first frame.
    const int templ = status.ActTemplate;
    int more_slot = kpr - 1;
    if (templ >= 0 && templ < MAX_ACTIVITIES && templ != a && !ActivityHeaderFree(templ) &&
        ReadActivityHeader(templ, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        for (int s = 0; s < kpr; ++s) CopyKey(templ, 0, a, frame_no, s);
        // Every frame has its way to the next one: a template without a next-frame key (a row
        // of tools) gets one in its last empty place, or else in its last place.
        more_slot = -1;
        // Goes from the last place down, so the first empty place met is the rightmost; with 9
        // keys a row and places 6 to 8 empty, it is 8. The scan runs through the whole row, since
        // a link in any key makes the extra key unnecessary.
        for (int s = kpr - 1; s >= 0; --s) {
            const KeyParts k = ReadParts(a, frame_no, s);
            if (k.exists && MessageHasLink(k.message.data(), static_cast<int>(k.message.size()))) return result;
            if (!k.exists && more_slot < 0) more_slot = s;
        }
        if (more_slot < 0) more_slot = kpr - 1;
        // The template's last key may have brought a recording along. It must go before the key is
        // overwritten, because the record is what tells that there is one.
        if (ActivityKeyHasRecording(a, frame_no, more_slot)) {
            const ActKey k = KeyKey(a, frame_no, more_slot);
            device::RspDelete(0, k.b, k.len, 'A');
        }
    }
    const char next[2] = {static_cast<char>(language::EL_FUNCTION), static_cast<char>(FN_MORE_ITEMS)};
    // Locked, so PromoteActivityKey neither counts its use nor moves it.
    const uint8_t usage[2] = {0, ACT_USAGE_LOCKED};
    const char* label = ui::TXT[ui::PROMPT_MORE] ? ui::TXT[ui::PROMPT_MORE] : "";
    const RecordParts key = {.message = next, .messageLen = 2, .iconName = "fastfwrd", .label = label, .ppred = usage};
    if (WriteActivityKey(a, frame_no, more_slot, key) == DB_FULL) ShowDatabaseFull();
    return result;
}

// Lowers the count, clears the frame's keys and recordings, then moves each later frame down by
// one. Deleting frame 1 of 4 moves 2 to 1 and 3 to 2, so frame numbers above f held by a caller
// are out of date afterwards.
int DeleteActivityFrame(int a, int f) {
    if (!ActivityOk(a)) return DB_BAD_KEY;
    if (!(f >= 0 && f < MAX_FRAMES)) {
        frame::AssertFailed("framenum >= 0 && framenum < MAX_FRAMES", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    Header h;
    if (!ReadHeader(a, &h)) return DB_ABSENT;
    // The count from before the deletion; the loop over the later frames needs it to reach the
    // last one.
    const int n = h.bytes[1];
    // An activity keeps at least one frame, and only frames it has are deleted.
    if (n <= 1 || f >= n) {
        frame::AssertFailed("framenum < num_frames && num_frames > 1", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    const int result = WriteFrameCount(a, h, n - 1);
    if (result != DB_OK) return result;
    const int kpr = KeysPerRow();
    for (int s = 0; s < kpr; ++s) {
        const ActKey k = KeyKey(a, f, s);
        // The recording is looked up before the record is deleted, since the flag for it is part
        // of the record.
        if (ActivityKeyHasRecording(a, f, s)) device::RspDelete(0, k.b, k.len, 'A');
        DbDeleteRecord(ACT_AREA, k.b, k.len);
    }
    // Ascending order matters: each frame moves into the one just emptied, and going the other way
    // would overwrite keys not yet moved.
    for (int g = f + 1; g < n; ++g) {
        for (int s = 0; s < kpr; ++s) {
            if (ActivityKeyHasRecording(a, g, s)) plat::move_file(RecordingPath(a, g, s), RecordingPath(a, g - 1, s));
            const KeyParts k = ReadParts(a, g, s);
            // Nothing to write for an empty place, as the place below has already been cleared.
            if (!k.exists) continue;
            const ActKey from = KeyKey(a, g, s);
            DbDeleteRecord(ACT_AREA, from.b, from.len);
            WriteParts(a, g - 1, s, k);
        }
    }
    // The hidden bits move down with their frames.
    bool hidden_exists = false;
    uint16_t words[MAX_FRAMES];
    ReadHiddenWords(a, words, &hidden_exists);
    if (hidden_exists) {
        // Words 1, 2, 4 become 1, 4, 0 when frame 1 goes. Without an existing record the step is
        // left out, so none is created just to hold zeros.
        for (int g = f; g + 1 < MAX_FRAMES; ++g) words[g] = words[g + 1];
        words[MAX_FRAMES - 1] = 0;
        WriteHiddenWords(a, words);
    }
    return result;
}

// Exchanges the two records, then their recordings. Both keys are read before either is written,
// because the first write overwrites one of them. Hidden bits are not exchanged; they stay with
// the place.
int SwapActivityKeys(int a, int f1, int s1, int f2, int s2) {
    if (!KeyOk(a, f1, s1) || !KeyOk(a, f2, s2)) return DB_BAD_KEY;
    if (f1 == f2 && s1 == s2) return DB_OK;
    const KeyParts k1 = ReadParts(a, f1, s1);
    const KeyParts k2 = ReadParts(a, f2, s2);
    int result = WriteParts(a, f1, s1, k2);
    if (result == DB_FULL) {
        ShowDatabaseFull();
        return result;
    }
    result = WriteParts(a, f2, s2, k1);
    if (result == DB_FULL) {
        // Put the first key back as it was, so that neither key is lost.
        WriteParts(a, f1, s1, k1);
        ShowDatabaseFull();
        return result;
    }
    if (!k1.recorded && !k2.recorded) return result;
    const std::string p1 = RecordingPath(a, f1, s1);
    const std::string p2 = RecordingPath(a, f2, s2);
    // The flag alone is not enough: a recording counts only when its file exists, so a missing
    // file does not start a move.
    const bool has1 = k1.recorded && plat::file_exists(p1);
    const bool has2 = k2.recorded && plat::file_exists(p2);
    if (has1 && has2) {
        // Two recordings need a third name, as moving one straight onto the other would lose it. A
        // swap file left from before is removed first to free that name.
        plat::delete_file(kSwapFile);
        plat::move_file(p1, kSwapFile);
        plat::move_file(p2, p1);
        plat::move_file(kSwapFile, p2);
    } else if (has1) {
        plat::move_file(p1, p2);
    } else if (has2) {
        plat::move_file(p2, p1);
    }
    return result;
}

void DeleteActivity(int a) {
    if (!ActivityOk(a)) return;
    vocabfiles::RavuIncludeItem(a, kRavuActivity);
    const ActKey h = HeaderKey(a);
    DbDeleteRecord(ACT_AREA, h.b, h.len);
    // Goes through all possible places instead of the frame count and KeysPerRow, since the row
    // width depends on status.Locations and keys may lie beyond the present one. The header with
    // the count is already gone by now.
    for (int f = 0; f < MAX_FRAMES; ++f)
        for (int s = 0; s < MAX_KEYS_PER_FRAME; ++s) {
            const ActKey k = KeyKey(a, f, s);
            DbDeleteRecord(ACT_AREA, k.b, k.len);
        }
    // A later activity of the same number starts without hidden keys.
    const ActKey hidden = HiddenKey(a);
    DbDeleteRecord(ACT_AREA, hidden.b, hidden.len);
    RemoveActivityFromDir(a);
    speech::RspDeleteAll(0, 'A', a, 0);
}

// Counts one use of a key and moves it toward the start past keys used less. With counts 5, 3, 3,
// 3 and the last key used, its count becomes 4, it passes two keys and stops behind the 5: 5, 4,
// 3, 3. Locked keys, missing keys and activities with ppOff set are left as they are.
void PromoteActivityKey(int a, int f, int s) {
    if (!KeyOk(a, f, s)) return;
    if (!status.PictPred) frame::AssertFailed("status.PictPred", __FILE__, __LINE__);
    int pp_off = 0;
    if (!ReadActivityHeader(a, nullptr, &pp_off, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ||
        pp_off)
        return;
    uint8_t usage[2];
    if (ActivityKeyUsage(a, f, s, usage) < 0 || (usage[1] & ACT_USAGE_LOCKED)) return;
    const int kpr = KeysPerRow();
    int count = (usage[0] + 1) & 0xFF;
    if (count == 255) {
        // Keeps the count within its byte: 255 * 2 / 3 is 170, and the other keys are scaled
        // alike, 90 to 60 for example, so their order by use stays nearly the same.
        count = 170;
        const int frames = GetActivityNumFrames(a);
        for (int g = 0; g < frames && g < MAX_FRAMES; ++g)
            for (int t = 0; t < kpr; ++t) {
                // The used key is left out because its new count is written at the end, after it
                // has found its place.
                if (g == f && t == s) continue;
                KeyParts k = ReadParts(a, g, t);
                if (!k.exists || !k.has_usage) continue;
                k.usage[0] = static_cast<uint8_t>(k.usage[0] * 2 / 3);
                WriteParts(a, g, t, k);
            }
    }
    // Walk back from the slot before the used key, frame by frame to the start.
    int cf = f, cs = s;
    bool moved = false;
    for (int g = f; g >= 0; --g) {
        bool stop = false;
        // In the key's own frame the walk starts just before it, in earlier frames at the last
        // place. A key in slot 0 goes straight on to the frame before.
        for (int t = (g == f ? s - 1 : kpr - 1); t >= 0; --t) {
            uint8_t other[2];
            ActivityKeyUsage(a, g, t, other);
            // An equal count stops the walk too, so a key must be used more often than another to
            // pass it. A locked key with a high enough count also stops it.
            if (other[0] >= count) {
                stop = true;
                break;
            }
            // A locked key is stepped over: it keeps its place while the used key may still move
            // past it.
            if (other[1] & ACT_USAGE_LOCKED) continue;
            if (SwapActivityKeys(a, cf, cs, g, t) != DB_OK) {
                stop = true;
                break;
            }
            cf = g;
            cs = t;
            moved = true;
        }
        if (stop) break;
    }
    usage[0] = static_cast<uint8_t>(count);
    WriteActivityKeyUsage(a, cf, cs, usage);
    // The row on screen is out of date only if a key changed places; a new count alone leaves it
    // as shown.
    if (moved) actState.bActRowShown = 0;
}

// ---------------------------------------------------------------- the activity row

void GetActivityRowPos(int* a, int* f) {
    if (actState.TempActivity >= 0) {
        *a = actState.TempActivity;
        *f = actState.TempActFrame;
    } else {
        *a = status.CrntActivity;
        *f = status.CrntActRow;
    }
}

bool bIsActTool(int k) {
    const uint8_t key[2] = {ACT_TOOL_KEY, static_cast<uint8_t>(k)};
    // ActivityHeaderFree asks only whether the result is zero; here the bit of value 2 has to be
    // set, so another nonzero result does not count as a tool.
    return (DbFindRecord(ACT_AREA, key, 2) & 2) != 0;
}

int ReadActivityRowKey(int location, char** message) { return ActivityRowPress(location, message); }

// MODIFY-ACTIVITY: the activity manager on the first activity.
void SetActivityCmd() { ActivityManagerCmd(-1); }

}  // namespace vocab
