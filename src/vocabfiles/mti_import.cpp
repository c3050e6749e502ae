// MTI import: the record handler (user areas, vocabulary records, carried files) and the
// import driver.
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/rsp_files.h"
#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/power.h"
#include "device/tones.h"
#include "language/wpdbase.h"
#include "mti.h"
#include "mti_ir.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/iconcats.h"
#include "ui/filebrws.h"
#include "vocab/imprtico.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/wordlists.h"
#include "vocab/areas.h"
#include "vocabfiles/mti_internal.h"
#include "vocabfiles/vscene.h"

namespace vocabfiles {

namespace {

// Size of the renumbering maps. Two key bytes can express numbers up to 16383 and beyond, so a
// number from a file has to be tested against this limit before it is used as an index.
constexpr int MAX_NUMBERS = 4000;

// The readers of the carried files, by file type (a byte).
std::array<std::atomic<CarriedFileReader>, 256> g_carried_readers{};

void Trace(const char* fmt, const char* text) { plat::trace("mti", fmt, text); }

// A file or icon name taken from a file: one name, no path.
bool SafeName(const std::string& name) { return !name.empty() && plat::valid_data_name(name); }

}  // namespace

// ---------------------------------------------------------------- user areas

int MtiCurrentArea() { return static_cast<int32_t>(frame::Globals.Area); }

void MtiSwitchUserArea(int area) {
    // An area out of range and the current area are both ignored, so callers may pass a number
    // without testing it first.
    if (area < 1 || area > vocab::NUM_USER_AREAS || area == MtiCurrentArea()) return;
    vocab::SwitchUserArea(area, 0, 0);
}

// Replaces two character codes in labels from files up to version 360: 130 becomes 252 and 131
// becomes 176. The label keeps its length, so it is changed in place. Newer files must be left
// alone, as their codes already mean what they say.
void ConvertLabelCodes(MtiState& s, char* label) {
    if (s.MtiVersion > 360) return;
    for (char* p = label; *p; ++p) {
        if (static_cast<uint8_t>(*p) == 130) *p = static_cast<char>(252);
        else if (static_cast<uint8_t>(*p) == 131) *p = static_cast<char>(176);
    }
}

namespace {

int HandleArea(MtiState& s) {
    // A carried file still being collected belongs to the area that is now being left. Settings
    // and key files are loaded into the current area when finished, so this has to come before the
    // switch.
    MtiFinishFile(s);
    // A target area chosen by the caller outranks the number in the file, which is 1 for any
    // export of one area.
    const int area = s.MtiTargetArea != 0 ? s.MtiTargetArea : s.MtiRec.value;
    if (area < 1 || area > vocab::NUM_USER_AREAS) return 1;
    if (area != MtiCurrentArea()) {
        // The indexes are rebuilt for the area just loaded, before it is left.
        vocab::BuildActivityIndex();
        vocab::RebuildPageNames();
        if (s.MtiTransferKind == KIND_LOAD && s.MtiVersion <= 350) frame::IntSettingSet(frame::status.bUpdateMasks, 1);
        MtiSwitchUserArea(area);
    }
    // The erase belongs to the first area record of a replacing load. Repeating it for area 2
    // would wipe out what area 1 had just received, so MtiFirstArea is cleared below. Merging
    // loads do not erase.
    if (s.MtiTransferKind == KIND_LOAD && s.MtiFirstArea) {
        if (s.MtiTargetArea != 0) {
            vocab::EraseVocabulary(0, 1);
            vocab::MarkAllDirty(0);
        } else {
            vocab::EraseVocabulary(1, 0);
            // A vocabulary file cannot carry the Word Lists: the teacher's lists stay and only
            // the missing defaults are added.
            RestoreDefaultWordLists(1);
            // The marks for carried infrared and prediction data start at zero with the erase. If
            // they are still zero at the end, the driver loads the defaults.
            s.MtiCarriedIr = s.MtiCarriedPrediction = 0;
            // Tested again in case the erase left another area current.
            if (area != MtiCurrentArea()) MtiSwitchUserArea(area);
        }
    }
    s.MtiFirstArea = 0;
    if (s.MtiRec.length >= 2) {
        // Names longer than the area name's 25 characters are cut.
        snprintf(vocab::dbFolders.CurrentAreaName, sizeof vocab::dbFolders.CurrentAreaName, "%.25s",
                 reinterpret_cast<const char*>(s.MtiRec.data));
        vocab::DbDirty[vocab::DIRTY_AREA_NAME] = true;
    }
    return 1;
}

// A record that was read whole but cannot be stored: traced and counted for the message.
void Drop(MtiState& s, const char* why) {
    Trace("refused record: %s", why);
    // Counted apart from the records the reader refuses; MtiImportPath adds the two numbers for
    // its message.
    ++s.MtiDropped;
}

// Writes a record; an existing one is replaced when replace is set, else kept. 0 when full.
int Store(MtiState& s, int area, const uint8_t* key, int keyLen, const vocab::RecordParts& parts, bool replace) {
    // DB_ABSENT from the plain write is the answer that leads on to replacing. When replace is not
    // set, that answer is passed over and the stored record stays. A bad key is dropped and the
    // load goes on, while a full database gives 0, which ends it.
    int r = vocab::DbWriteRecord(area, key, keyLen, parts);
    if (r == vocab::DB_ABSENT && replace) r = vocab::DbReplaceRecord(area, key, keyLen, parts);
    if (r == vocab::DB_FULL) return 0;
    if (r == vocab::DB_BAD_KEY) Drop(s, "bad key");
    return 1;
}

// Decides the number an incoming activity gets here and notes it in MtiActMap. HandleDbRecord does
// not use the return value; it reads MtiCurrentActivity afterwards, which is negative when the
// activity was declined or no number was free.
int MapImportedActivity(MtiState& s, const char* name) {
    int position = -1;
    if (s.MtiTransferKind == KIND_PAGES) {
        const int existing = vocab::FindActivityByName(name);
        if (existing >= 0) {
            char text[300];
            snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_REPLACE_EXISTING), name);
            if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) {
                // 0xFFFF marks a declined activity. Its keys, recordings and directory entry
                // arrive later, and each is skipped when it meets this value in the map.
                if (s.MtiCurrentActivity >= 0 && s.MtiCurrentActivity < MAX_NUMBERS)
                    s.MtiActMap[s.MtiCurrentActivity] = 0xFFFF;
                s.MtiCurrentActivity = -1;
                return -2;
            }
            // The place in the directory is looked up before the old activity is deleted, so that
            // its replacement can go back to the same place.
            for (int i = 0; i < vocab::NumberOfActivities(); ++i)
                if (vocab::ActivityAtIndex(i) == existing) position = i;
            vocab::DeleteActivity(existing);
            // MtiCurrentActivity still holds the file's number here. The next line overwrites it,
            // so the map has to be written first.
            s.MtiActMap[s.MtiCurrentActivity] = static_cast<uint16_t>(existing);
            s.MtiCurrentActivity = existing;
        } else {
            // New activities take consecutive places from dirInsert on, which keeps them in the
            // file's order.
            position = s.dirInsert++;
        }
    }
    // The file's number is kept when it is free here, and a replaced activity has just freed its
    // own. Otherwise a new number is allocated.
    if (!vocab::ActivityHeaderFree(s.MtiCurrentActivity)) {
        const int a = vocab::AllocActivityNumber();
        if (a < 0) {
            s.MtiCurrentActivity = -1;
            return -1;
        }
        // The record's key is marker, 'H', low part, high part. Low 8 and high 3 give 8 | 3 << 6 =
        // 200, the number the activity has in the file.
        s.MtiActMap[s.MtiRec.key[2] | s.MtiRec.key[3] << 6] = static_cast<uint16_t>(a);
        s.MtiCurrentActivity = a;
    }
    // A merging load of an area gets its directory places from MergeDirectory instead.
    if (s.MtiTransferKind == KIND_PAGES && position >= 0) vocab::InsertActivityInDir(s.MtiCurrentActivity, position);
    return s.MtiCurrentActivity;
}

int MapImportedPage(MtiState& s, const char* name) {
    // MtiCurrentPage changes below, but the map is indexed by the number the file uses, so that
    // number is kept here.
    const int incoming = s.MtiCurrentPage;
    // A page without a name is not compared with the device's pages; it just gets a number.
    if (s.MtiTransferKind == KIND_PAGES && name[0] != 0) {
        const int existing = vocab::FindPageByName(name);
        if (existing > 0) {
            char text[300];
            snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_REPLACE_EXISTING), name);
            if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) {
                s.MtiPageMap[incoming] = 0xFFFF;
                s.MtiCurrentPage = -1;
                return 0;
            }
            vocab::DeletePage(existing);
            s.MtiPageMap[incoming] = static_cast<uint16_t>(existing);
            s.MtiCurrentPage = existing;
        }
    }
    if (!vocab::PageNumberFree(s.MtiCurrentPage)) {
        const int p = vocab::AllocPageNumber(1);
        if (p < 0) {
            s.MtiCurrentPage = -1;
            return 0;
        }
        // If page 12 of the file becomes page 40, map[12] is 40, and a later key {12, 0} is stored
        // as {40, 0}.
        s.MtiPageMap[incoming] = static_cast<uint16_t>(p);
        s.MtiCurrentPage = p;
    }
    return s.MtiCurrentPage;
}

// The activity directory of a merging load: its activity numbers (16-bit, low byte first) are
// those of the file; each is renumbered as its header was, and the activities the device's
// directory lacks are added at its end in the file's order. Declined activities stay out.
int MergeDirectory(MtiState& s, const uint8_t* msg, int len) {
    for (int i = 0; i + 1 < len; i += 2) {
        // Directory entries are plain 16-bit numbers, unlike the 6-bit split in keys: bytes 44 and
        // 1 are activity 300.
        const int incoming = msg[i] | msg[i + 1] << 8;
        if (incoming >= MAX_NUMBERS || s.MtiActMap[incoming] == 0xFFFF) continue;
        const int a = s.MtiActMap[incoming];
        // An activity whose header was not stored is left out, so the headers must arrive before
        // the directory. One that the directory already has keeps its place.
        if (vocab::ActivityHeaderFree(a) || vocab::ActivityIndex(a) >= 0) continue;
        if (vocab::InsertActivityInDir(a, -1) == vocab::DB_FULL) return 0;
    }
    return 1;
}

// The reverse of PartsOf. Message, label, icon and font are pointers into the decoded record, so
// the result may be used only while that record exists. The ppred field is left to the caller, as
// only activity records use it here.
vocab::RecordParts PartsFrom(const MtiStructured& s) {
    vocab::RecordParts p;
    p.message = reinterpret_cast<const char*>(s.text);
    p.messageLen = s.textLen;
    p.iconName = s.icon;
    p.label = s.label;
    p.recorded = s.flags & 1;
    // Without flag 2 the colour byte is ignored and the record has no colour of its own.
    p.colour = (s.flags & 2) ? s.colour : vocab::NO_COLOR;
    p.fontDef = s.hasFont ? s.font : nullptr;
    p.markA = (s.flags >> 3) & 1;
    p.markB = (s.flags >> 4) & 1;
    return p;
}

// A colour, a font or a mark alone does not make a record worth storing. A recording flag does,
// even without any text.
bool Empty(const MtiStructured& s) { return s.textLen == 0 && !s.label[0] && !s.icon[0] && !(s.flags & 1); }

// Stores one 'm' or 'X' record. The first key byte chooses the area: a marker is stripped and the
// rest is the key, while any other byte is the start of an icon-sequence key. In a merge or page
// load, activity and page numbers inside the key are replaced through the maps before storing. It
// gives 0 only when the database is full; records that cannot be used are skipped with 1.
int HandleDbRecord(MtiState& s) {
    uint8_t key[8] = {};
    const int fullLen = s.MtiRec.value;
    if (fullLen < 1 || fullLen > 5) return 1;
    memcpy(key, s.MtiRec.key, static_cast<size_t>(fullLen));
    const uint8_t* msg = s.MtiRec.data;
    const int len = s.MtiRec.length;
    const bool replacing = s.MtiTransferKind == KIND_LOAD;
    const uint8_t marker = key[0];
    uint8_t* k = key + 1;
    const int kLen = fullLen - 1;
    MtiStructured parts;
    if (marker == MARK_IR) {
        if (kLen < 1) return 1;
        if (s.MtiTransferKind == KIND_IR) {
            // Every record of the file goes to the device being loaded, whatever number it had
            // where it was saved: a saved built-in device must not land on the built-in one here.
            if (s.MtiTargetIrDevice < 2) return 1;
            // The device number sits second in keys that start with 254 and first in the others.
            // Loading into device 3 turns {254, 5} into {254, 3} and a leading 5 into 3.
            if (k[0] == 254 && kLen >= 2) k[1] = static_cast<uint8_t>(s.MtiTargetIrDevice);
            else if (k[0] != 254) k[0] = static_cast<uint8_t>(s.MtiTargetIrDevice);
        }
        // Keeps the driver from loading the default infrared data over what the file brought.
        s.MtiCarriedIr = 1;
        return Store(s, vocab::IR_AREA, k, kLen, {.message = reinterpret_cast<const char*>(msg), .messageLen = len},
                     replacing || s.MtiTransferKind == KIND_IR);
    }
    if (marker == MARK_ACT) {
        if (kLen < 1) return 1;
        if (k[0] == 'H' || k[0] == 'L' || k[0] < 64) {
            if (!MtiDecodeStructured(s, msg, len, true, &parts)) {
                Drop(s, s.MtiRefusal);
                return 1;
            }
            ConvertLabelCodes(s, parts.label);
            // MtiImportPath fills the maps only for merge and page loads. In other loads they are
            // empty and the keys keep the file's numbers.
            if (!s.MtiActMap.empty()) {
                // The activity number follows the letter in 'H' and 'L' keys, and stands at the
                // very start of the others.
                const int at = k[0] >= 64 ? 1 : 0;
                if (kLen < at + 2) return 1;
                const int incoming = k[at] | k[at + 1] << 6;
                if (incoming >= MAX_NUMBERS) return 1;
                if (k[0] == 'H') {
                    s.MtiCurrentActivity = incoming;
                    MapImportedActivity(s, parts.label);
                } else if (k[0] < 64) {
                    // A key follows its activity by the number its header was given.
                    s.MtiCurrentActivity = s.MtiActMap[incoming] == 0xFFFF ? -1 : s.MtiActMap[incoming];
                }
                // The activity was declined or got no number, so its record is passed over.
                if (s.MtiCurrentActivity < 0) return 1;
                k[at] = static_cast<uint8_t>(s.MtiCurrentActivity & 63);
                k[at + 1] = static_cast<uint8_t>(s.MtiCurrentActivity >> 6);
                if (!s.MtiImportedActs.empty()) s.MtiImportedActs[s.MtiCurrentActivity] = 1;
            }
            if (Empty(parts)) return 1;
            vocab::RecordParts p = PartsFrom(parts);
            p.ppred = parts.ppred;
            return Store(s, vocab::ACT_AREA, k, kLen, p, !replacing);
        }
        // In a merge the file's directory must not take the place of the device's own, which lists
        // activities the file does not know.
        if (k[0] == vocab::ACT_DIR_KEY && kLen == 1 && !s.MtiActMap.empty()) return MergeDirectory(s, msg, len);
        return Store(s, vocab::ACT_AREA, k, kLen,
                     {.message = reinterpret_cast<const char*>(msg), .messageLen = len, .markB = 1}, replacing);
    }
    if (marker == MARK_PAGE) {
        if (kLen < 1) return 1;
        const int page = vocab::DbKeyNumber(k, kLen);
        if (k[0] <= 64) {
            if (!MtiDecodeStructured(s, msg, len, false, &parts)) {
                Drop(s, s.MtiRefusal);
                return 1;
            }
            ConvertLabelCodes(s, parts.label);
            int target = page;
            if (!s.MtiPageMap.empty()) {
                const int at = k[0] == 64 ? 1 : 0;
                // Keys too short to hold a number, and numbers outside the maps, are left out
                // before the map is read.
                if (kLen < at + 2 || page >= MAX_NUMBERS) return 1;
                if (k[0] == 64) {
                    s.MtiCurrentPage = page;
                    MapImportedPage(s, parts.label);
                } else {
                    // A key follows its page by the number its header was given.
                    s.MtiCurrentPage = s.MtiPageMap[page] == 0xFFFF ? -1 : s.MtiPageMap[page];
                }
                if (s.MtiCurrentPage < 0) return 1;
                k[at] = static_cast<uint8_t>(s.MtiCurrentPage & 63);
                k[at + 1] = static_cast<uint8_t>(s.MtiCurrentPage >> 6);
                target = s.MtiCurrentPage;
            }
            if (Empty(parts)) return 1;
            // The area is chosen by the number the page has after renumbering. Page 3 goes to the
            // tools area.
            return Store(s, target == 3 ? vocab::TOOLS_AREA : vocab::PAGE_AREA, k, kLen, PartsFrom(parts), !replacing);
        }
        if (!s.MtiPageMap.empty()) {
            if (page >= MAX_NUMBERS) return 1;
            s.MtiCurrentPage = s.MtiPageMap[page] == 0xFFFF ? -1 : s.MtiPageMap[page];
            if (s.MtiCurrentPage < 0) return 1;
            // A scene reference has its page number after the 208. With map[12] = 40, {208, 12, 0}
            // becomes {208, 40, 0}.
            const int at = k[0] >= 64 ? 1 : 0;
            if (kLen >= at + 2) {
                k[at] = static_cast<uint8_t>(s.MtiCurrentPage & 63);
                k[at + 1] = static_cast<uint8_t>(s.MtiCurrentPage >> 6);
            }
        }
        // Worked out again, since the key may have been rewritten above.
        const int target = vocab::DbKeyNumber(k, kLen);
        return Store(s, target == 3 ? vocab::TOOLS_AREA : vocab::PAGE_AREA, k, kLen,
                     {.message = reinterpret_cast<const char*>(msg), .messageLen = len}, replacing);
    }
    // Icon sequences: the whole key.
    if (!MtiDecodeStructured(s, msg, len, false, &parts)) {
        Drop(s, s.MtiRefusal);
        return 1;
    }
    ConvertLabelCodes(s, parts.label);
    int keyLen = fullLen;
    // Sequence-set records (directory and pieces) of older files have shorter keys; they
    // carry no colour.
    const bool dropColour = key[0] == SET_DIRECTORY_KEY || key[0] == SET_PIECE_KEY;
    WidenSetKey(key, &keyLen);
    vocab::RecordParts p = PartsFrom(parts);
    if (dropColour) p.colour = vocab::NO_COLOR;
    // In a replacing load the old sequence is removed together with its recording, so that the old
    // sound does not stay attached to the new record. In other loads the sequence on the device
    // wins, as the write below does not replace.
    if (replacing && vocab::DbFindRecord(vocab::SEQ_AREA, key, keyLen) & 2) {
        vocab::DbDeleteRecord(vocab::SEQ_AREA, key, keyLen);
        device::RspDelete(0, key, keyLen, 'M');
    }
    return Store(s, vocab::SEQ_AREA, key, keyLen, p, false);
}

// The key is the word itself, with no marker. A full load replaces a word already stored; a merge
// keeps the device's own entry.
int HandleWordRecord(MtiState& s, int area) {
    const int keyLen = s.MtiRec.value;
    if (keyLen < 1 || keyLen > vocab::DB_MAX_WORD) return 1;
    return Store(s, area, s.MtiRec.key, keyLen,
                 {.message = reinterpret_cast<const char*>(s.MtiRec.data), .messageLen = s.MtiRec.length},
                 s.MtiTransferKind == KIND_LOAD);
}

// ---------------------------------------------------------------- carried files

std::string AreaFolder(const char* base) {
    return std::string(base) + static_cast<char>('0' + MtiCurrentArea()) + "\\";
}

// Nothing on the card is opened here. The chunks gather in memory, and MtiFinishFile writes them
// when the file is complete. An empty path leaves the file closed, and its chunks are then
// ignored.
void OpenCarried(MtiState& s, int type, const std::string& path) {
    s.carried = MtiCarried{};
    s.carried.type = type;
    if (path.empty()) return;
    s.carried.open = true;
    s.carried.path = path;
}

// Ends the previous carried file and decides where the next one goes. Each case that breaks
// without calling OpenCarried leaves the file closed: HandleChunk then skips its data and the load
// goes on.
int HandleFileStart(MtiState& s) {
    MtiFinishFile(s);
    s.carried = MtiCarried{};
    s.carried.type = s.MtiRec.fileType;
    const bool iconLoad = s.MtiTransferKind == KIND_ICON_FOLDER || s.MtiTransferKind == KIND_ICON_MTI;
    if (iconLoad && s.MtiRec.fileType != FT_ICON && s.MtiRec.fileType != FT_SCENE) return 1;
    // In files before version 310 the carried files belong to area 1. The switch comes first,
    // because the paths below are built from the current area.
    if (s.MtiVersion < 310 && MtiCurrentArea() != 1) MtiSwitchUserArea(1);
    const char* data = reinterpret_cast<const char*>(s.MtiRec.data);
    switch (s.MtiRec.fileType) {
    // The prediction files are read again at the end of a whole-device load (the import driver).
    case FT_WP_DICT:
        // Tells the driver to read the carried prediction files at the end instead of loading the
        // defaults.
        s.MtiCarriedPrediction = 1;
        OpenCarried(s, FT_WP_DICT, WpFilePath("WP_DICT"));
        break;
    case FT_WP_REC: OpenCarried(s, FT_WP_REC, WpFilePath("WP_REC")); break;
    case FT_PHONEBOOK: OpenCarried(s, FT_PHONEBOOK, "\\Storage Card\\Voc\\phBook.ini"); break;
    case FT_REMINDERS: OpenCarried(s, FT_REMINDERS, "\\Storage Card\\Voc\\Reminders.ini"); break;
    case FT_SETTINGS: OpenCarried(s, FT_SETTINGS, vocab::SettingsFilePath(MtiCurrentArea())); break;
    case FT_KEYS: OpenCarried(s, FT_KEYS, vocab::KeysFilePath(MtiCurrentArea())); break;
    case FT_NOTEBOOK: {
        const std::string name(data, strnlen(data, 31));
        if (!SafeName(name)) {
            Trace("refused notebook name \"%s\"", plat::latin1_to_utf8(name).c_str());
            ++s.MtiDropped;
            break;
        }
        const std::string path = AreaFolder("\\Storage Card\\Notebooks\\") + name + ".txt";
        if (plat::file_exists(path)) {
            // Only a full load replaces a notebook that is already on the device. Its attributes
            // are reset first, because a read-only file would resist being overwritten.
            if (s.MtiTransferKind != KIND_LOAD) break;
            plat::set_attributes(path, plat::kAttrNormal);
        }
        OpenCarried(s, FT_NOTEBOOK, path);
        s.carried.readOnly = s.MtiRec.key[1] != 0;
        break;
    }
    case FT_RECORDING: {
        uint8_t codes[5];
        memcpy(codes, s.MtiRec.codes, 5);
        const int letter = s.MtiRec.rspLetter;
        // A recording's file name holds the page or activity number in its first two codes, so it
        // has to follow the same renumbering as the keys. With map[12] = 40, the codes 12 and 0
        // become 40 and 0.
        if ((letter == 'A' && !s.MtiActMap.empty()) || (letter == 'P' && !s.MtiPageMap.empty())) {
            const int n = codes[0] | codes[1] << 6;
            const uint16_t* map = letter == 'A' ? s.MtiActMap.data() : s.MtiPageMap.data();
            // The recording of a declined page or activity is left out with it.
            if (n >= MAX_NUMBERS || map[n] == 0xFFFF) break;
            codes[0] = static_cast<uint8_t>(map[n] & 63);
            codes[1] = static_cast<uint8_t>(map[n] >> 6);
        }
        const std::string path = device::RspFilePath(codes, s.MtiRec.codeCount, letter);
        OpenCarried(s, FT_RECORDING, path);
        break;
    }
    case FT_SCENE: {
        // A scene whose picture is on the device keeps it.
        const std::string name(data, strnlen(data, 8));
        // The export sends just the part of a scene file's name before its first dot, so a name
        // with a dot in it is refused.
        if (!SafeName(name) || name.find('.') != std::string::npos) {
            Trace("refused scene name \"%s\"", plat::latin1_to_utf8(name).c_str());
            ++s.MtiDropped;
            break;
        }
        const std::string path = ScenePicturePath(name);
        if (plat::file_exists(path)) break;
        OpenCarried(s, FT_SCENE, path);
        break;
    }
    case FT_ICON: {
        const std::string name(data, strnlen(data, 8));
        if (!SafeName(name) || name.find('.') != std::string::npos) {
            Trace("refused icon name \"%s\"", plat::latin1_to_utf8(name).c_str());
            ++s.MtiDropped;
            break;
        }
        // An icon the device already has is kept, and the carried one is ignored.
        if (vocab::FindIcon(name.c_str())) break;
        OpenCarried(s, FT_ICON, vocab::IconFilePath(name.c_str()));
        s.carried.icon = name;
        if (data[8] == '\t') s.carried.iconCategory = data + 9;
        break;
    }
    // An unknown file type is reported, but its chunks are skipped and the load goes on.
    default: frame::AssertFailed("FALSE", __FILE__, __LINE__); break;
    }
    return 1;
}

int HandleChunk(MtiState& s) {
    if (!s.carried.open) return 1;
    const size_t at = static_cast<size_t>(s.MtiRec.chunk) * MTI_CHUNK;
    // A chunk that would start beyond the bytes held means that one before it is missing or short.
    // The file is given up as a whole instead of being stored with a gap.
    if (at > s.carried.bytes.size()) {
        // Only a chunk that follows the last one, or repeats it, is accepted by the reader.
        s.carried.open = false;
        ++s.MtiCarriedFailures;
        return 1;
    }
    // Cutting back to the chunk's start lets a repeated chunk overwrite itself. With two chunks
    // held, a repeat of chunk 1 first shortens the data to one chunk and then adds it again.
    s.carried.bytes.resize(at);
    s.carried.bytes.append(reinterpret_cast<const char*>(s.MtiRec.data), static_cast<size_t>(s.MtiRec.length));
    return 1;
}

void AddToImportList(const std::string& name, const std::string& category) {
    std::string list;
    plat::read_file(vocab::kImportList, &list);
    // A name already listed keeps its line and its category.
    for (const std::string& line : plat::split_lines(list))
        if (line.substr(0, line.find_first_of("\t\r")) == name) return;
    // If the last line has no line end, the new name would run on into it.
    if (!list.empty() && list.back() != '\n') list += "\r\n";
    list += category.empty() ? name + "\r\n" : name + "\t" + category + "\r\n";
    plat::write_file_atomic(vocab::kImportList, list);
}

}  // namespace

// Writes the collected file and puts it into use. It is called when another file starts, when an
// area record arrives and after the last record, and a second call does nothing, since the first
// one closes the file.
void MtiFinishFile(MtiState& s) {
    if (s.MtiChunkRefused && s.carried.open) {
        s.carried.open = false;
        ++s.MtiCarriedFailures;
        Trace("carried file \"%s\" not kept: a chunk was refused", s.carried.path.c_str());
    }
    // Reset even when no file is open, so that a chunk refused for an ignored file does not count
    // against the next one.
    s.MtiChunkRefused = 0;
    if (!s.carried.open) return;
    s.carried.open = false;
    const std::string& path = s.carried.path;
    // The folders on the way (a user area's notebook or recording folder) are made first.
    for (size_t at = path.find('\\', 1); at != std::string::npos; at = path.find('\\', at + 1)) {
        // Each backslash after the first ends one folder. "\\Storage Card\\Notebooks\\2\\A.txt"
        // tries "\\Storage Card", then "\\Storage Card\\Notebooks", then the folder "2" inside it,
        // so a parent exists before its child is made.
        const std::string folder = path.substr(0, at);
        if (plat::get_attributes(folder) == plat::kInvalidAttributes) plat::create_directory(folder);
    }
    if (!plat::write_file_atomic(path, s.carried.bytes)) {
        ++s.MtiCarriedFailures;
        Trace("carried file \"%s\" not written", path.c_str());
        return;
    }
    switch (s.carried.type) {
    case FT_NOTEBOOK:
        // Set after the writing, since the attribute would stop the write itself.
        if (s.carried.readOnly) plat::set_attributes(path, plat::kAttrReadOnly);
        break;
    case FT_ICON:
        // The list is extended only after the icon file is on the card, so that a failed write
        // leaves no entry without a picture.
        AddToImportList(s.carried.icon, s.carried.iconCategory);
        // Files older than version 350 carry icons in the device's own format: the icon file
        // becomes a picture that key drawing reads.
        if (s.MtiVersion < 350 && !vocab::ZyIconToBmp(s.carried.icon.c_str()))
            Trace("icon \"%s\" not converted", plat::latin1_to_utf8(s.carried.icon).c_str());
        break;
    // The new settings take effect at once, in the area current now. This relies on HandleArea
    // finishing the file before it switches.
    case FT_SETTINGS: vocab::LoadAreaSettings(MtiCurrentArea()); break;
    case FT_KEYS:
        vocab::LoadAreaKeys();
        vocab::ReadKeyDefFile(MtiCurrentArea());
        break;
    default:
        // Other file types are read again by whatever function was registered for them; without
        // one, writing the file is all that happens.
        if (s.carried.type >= 0 && s.carried.type < static_cast<int>(g_carried_readers.size()))
            if (CarriedFileReader read = g_carried_readers[static_cast<size_t>(s.carried.type)].load()) read();
        break;
    }
}

// One reader is kept per file type, and a later registration replaces the earlier one. The slots
// are atomic, so registering does not need a lock against a load that is reading them.
void RegisterCarriedFileReader(int file_type, CarriedFileReader reader) {
    if (!FRAME_CHECK(file_type >= 0 && file_type < static_cast<int>(g_carried_readers.size()))) return;
    g_carried_readers[static_cast<size_t>(file_type)] = reader;
}

// Sends an accepted record to its handler. The result 0 means the database is full and ends the
// load; unknown letters give 1 and are passed over.
int MtiHandleRecord(MtiState& s) {
    const int kind = s.MtiTransferKind;
    const bool iconLoad = kind == KIND_ICON_FOLDER || kind == KIND_ICON_MTI;
    switch (s.MtiRec.letter) {
    case 'N': return HandleFileStart(s);
    case 'n': return HandleChunk(s);
    default: break;
    }
    // Icon loads take carried files and nothing else, so they cannot change vocabulary records or
    // switch areas through an area record.
    if (iconLoad) return 1;
    switch (s.MtiRec.letter) {
    case 'a':
    case 'A': return HandleArea(s);
    case 'd':
    case 'D': return HandleWordRecord(s, vocab::DICT_AREA);
    case 'P': return HandleWordRecord(s, vocab::SPELL_AREA);
    case 'm':
    // Handled like an 'm' record, so the record's data must be the complete message by now. The
    // 'x' pieces have no handler here and fall through to the default.
    case 'X': return HandleDbRecord(s);
    case 'I':
    case 'K':
    case 'k':
    case 'U':
        frame::AssertFailed("'" "obsolete" "' && FALSE", __FILE__, __LINE__);
        return 1;
    default: return 1;
    }
}

void MergeIconImports() {
    vocab::MergeIconImports();
    ui::MenuRedraw();
}

int IsZeroKey4(const uint8_t* key) { return (key[0] | key[1] | key[2] | key[3]) == 0 ? 1 : 0; }

// ---------------------------------------------------------------- checking and the driver

namespace {

// The import screening: the first 1024 bytes are letters, digits, white space, "/" or 5.
int Screen(const std::string& path) {
    // Tests just the start of the file and gives 0 when it passes. An empty file passes too and is
    // left to MtiCheckFile to judge.
    plat::File f;
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return MTI_IO;
    uint8_t b[1024];
    const int64_t n = f.read(b, sizeof b);
    if (n < 0) return MTI_IO;
    for (int64_t i = 0; i < n; ++i) {
        const uint8_t c = b[i];
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                        c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '/' || c == 5;
        if (!ok) return MTI_SCREENED;
    }
    return 0;
}

}  // namespace

// Sets the kind and target and clears what an earlier reading left in the state. It has to be
// called after opening the file and before its first record is read.
void MtiBeginRead(MtiState& s, int kind, int area) {
    s.MtiTransferKind = kind;
    s.MtiTargetArea = area;
    s.OldFormatFile = 0;
    s.MtiVersion = 0;
    s.MtiChunkRefused = 0;
    MtiResetInput(s);
}

// Reads the whole file with a state of its own and without calling a record handler, so nothing on
// the device changes. The normal end is the result END_OF_TX; any other negative code is the
// reason the file cannot be loaded. Refused records are counted but do not end the reading.
MtiCheckResult MtiCheckFile(const std::string& device_path, int kind, int targetArea) {
    MtiCheckResult out;
    const auto state = std::make_unique<MtiState>();
    MtiState& s = *state;
    if (!MtiOpenRead(s, device_path)) {
        out.result = MTI_IO;
        out.firstProblem = "cannot be opened";
        return out;
    }
    MtiBeginRead(s, kind, targetArea);
    for (;;) {
        const int r = MtiReadRecord(s);
        if (r < 0) {
            out.result = r;
            break;
        }
        if (r == 0) {
            ++out.refused;
            if (out.firstProblem.empty())
                out.firstProblem = std::string(1, static_cast<char>(s.MtiRec.letter)) + ": " + s.MtiRefusal;
            continue;
        }
        ++out.accepted;
        if (s.MtiRec.letter == 'v') out.areas = s.MtiRec.value;
        // Records the handler would refuse for what they hold.
        if ((s.MtiRec.letter == 'm' || s.MtiRec.letter == 'X') && !s.OldFormatFile) {
            const uint8_t m = s.MtiRec.key[0];
            const uint8_t k1 = s.MtiRec.value > 1 ? s.MtiRec.key[1] : 0;
            // These tests repeat the choice HandleDbRecord makes, so that a record it would drop
            // is found here already. Such a record has passed the reader, so it counts as both
            // accepted and refused.
            bool structured = false, ppred = false;
            if (m == MARK_ACT) structured = ppred = k1 == 'H' || k1 == 'L' || k1 < 64;
            else if (m == MARK_PAGE) structured = k1 <= 64;
            else if (m != MARK_IR) structured = true;
            MtiStructured parts;
            if (structured && !MtiDecodeStructured(s, s.MtiRec.data, s.MtiRec.length, ppred, &parts)) {
                ++out.refused;
                if (out.firstProblem.empty())
                out.firstProblem = std::string(1, static_cast<char>(s.MtiRec.letter)) + ": " + s.MtiRefusal;
            }
        }
    }
    out.version = s.MtiVersion;
    MtiClose(s);
    return out;
}

namespace {

int MessageFor(int result) {
    switch (result) {
    case MTI_WHOLE_DEVICE: return ui::PROMPT_WHOLE_DEVICE;
    case MTI_NOT_MTI: return ui::PROMPT_NOT_COMPATIBLE;
    case MTI_WRONG_CONTENT: return ui::PROMPT_NOT_PAGE_FILE;
    case MTI_NEWER: return ui::PROMPT_NEWER_VERSION;
    case MTI_IO: return ui::PROMPT_DISK_ERROR;
    case MTI_SCREENED: return ui::PROMPT_NOT_VALID_MTI;
    // Codes without a message of their own get the general transfer error.
    default: return ui::PROMPT_TRANSFER_ERROR;
    }
}

void FailureBeeps() {
    device::ClickBeep(500);
    ui::Delay(700);
    device::ClickBeep(500);
}

}  // namespace

// Loads a file and returns the number of the prompt to show, 0 not being used for success. The
// file is screened, then read once as a trial, and only then read again with the records being
// stored. A stop in the second reading still runs the closing steps, so that indexes, flag and
// current area end in order with whatever was loaded.
int MtiImportPath(const std::string& path, int kind, int area, ui::ProgressBox* panel, int* refusedOut) {
    const auto state = std::make_unique<MtiState>();
    MtiState& s = *state;
    s.MtiProgressPanel = panel;
    const int startArea = MtiCurrentArea();
    int message = 0;
    int records = 0;
    int refused = 0;
    int result = Screen(path);
    // Screen gives the same code for a file that is missing and one that cannot be read. Only the
    // missing one gets the opening message here; the other becomes a disk error below.
    if (result == MTI_IO && !plat::file_exists(path)) message = ui::PROMPT_ERROR_OPENING_FILE;
    // The whole file is read once before anything is changed: a file that is cut off, cannot be
    // read, or whose header does not fit the transfer is refused with the device as it was.
    if (result == 0) {
        const MtiCheckResult check = MtiCheckFile(path, kind, area);
        // Only the result code counts. A file with some refused records is still loaded.
        if (check.result != END_OF_TX) result = check.result;
    }
    if (result == 0 && MtiOpenRead(s, path)) {
        if (kind == KIND_MERGE_AREA || kind == KIND_PAGES) {
            s.MtiPageMap.resize(MAX_NUMBERS);
            s.MtiActMap.resize(MAX_NUMBERS);
            // Each number starts out mapped to itself, so one that needs no change passes through
            // unaltered. That the maps are not empty is also what tells the handlers to renumber.
            for (int i = 0; i < MAX_NUMBERS; ++i) s.MtiPageMap[i] = s.MtiActMap[i] = static_cast<uint16_t>(i);
            if (kind == KIND_PAGES) s.MtiImportedActs.assign(MAX_NUMBERS, 0);
        }
        const int32_t saved = device::doing_mti.exchange(1);
        MtiBeginRead(s, kind, area);
        if (kind == KIND_IR) s.MtiTargetIrDevice = MtiIrImportDevice;
        for (;;) {
            // MtiBeginRead has cleared OldFormatFile, so it can only become set while the file is
            // being read. It is therefore tested again for each record.
            const int r = s.OldFormatFile ? MtiReadOldRecord(s) : MtiReadRecord(s);
            if (r < 0) {
                result = r;
                break;
            }
            if (r == 0) {
                ++refused;
                // A refused record does not end the load; it is counted and shows in the closing
                // message.
                continue;
            }
            ++records;
            const int h = s.OldFormatFile ? MtiHandleOldRecord(s) : MtiHandleRecord(s);
            if (h == 0) {
                // The message is set here, so the choice by result code further down is skipped.
                message = ui::PROMPT_NO_MEMORY;
                result = 0;
                break;
            }
            device::AutoPowerDownRestart();
        }
        MtiClose(s);
        // The last carried file has no record after it that would finish it.
        MtiFinishFile(s);
        if (s.OldFormatFile) MtiFinishOldFile(s);
        if (s.MtiOldKeyTablePending) ConvertOldKeyTable(s);
        if (s.OldFormatFile) ConvertAllLinksToNames();
        // A whole-device load has erased all areas, so infrared and prediction data the file did
        // not bring are filled from the defaults.
        if (area == 0 && kind == KIND_LOAD) {
            if (!s.MtiCarriedIr) vocab::LoadDefaultIrArea();
            if (!s.MtiCarriedPrediction) language::LoadDefaultPredictionFiles();
            else language::LoadPredictionFiles();
        }
        vocab::RebuildPageNames();
        vocab::BuildActivityIndex();
        // HandleArea sets this for the areas it leaves. The last area is not left through it, so
        // it is handled here, before the user's own area comes back.
        if (kind == KIND_LOAD && s.MtiVersion < 351) frame::IntSettingSet(frame::status.bUpdateMasks, 1);
        device::doing_mti = saved;
        if (MtiCurrentArea() != startArea) MtiSwitchUserArea(startArea);
    } else if (result == 0) {
        result = MTI_IO;
        message = ui::PROMPT_ERROR_OPENING_FILE;
    }
    if (message == 0) {
        // Records refused on the way (a wrong checksum) and carried files not kept make the
        // load a failure, though what was sound is loaded.
        if (result != END_OF_TX) message = MessageFor(result);
        else if (s.MtiCarriedFailures) message = ui::PROMPT_TRANSFER_ERROR;
        else if (refused + s.MtiDropped > 0) message = ui::PROMPT_TRANSFER_REFUSED_RECORDS;
        else message = ui::PROMPT_TRANSFER_COMPLETE;
    }
    if (refusedOut) *refusedOut = refused + s.MtiDropped;
    // The vocabulary may have changed under the masking lists: they are built again when next needed.
    if (kind != KIND_ICON_FOLDER && kind != KIND_ICON_MTI && kind != KIND_IR) FreeSequenceLists();
    plat::trace("mti", "load \"%s\" kind %d records %d status %d", plat::trace_quoted(path, {.latin1 = true}).c_str(), kind, records,
                result);
    if (refused || s.MtiDropped || s.MtiCarriedFailures)
        plat::trace("mti", "load refused %d records, %d carried files not kept", refused + s.MtiDropped,
                    s.MtiCarriedFailures);
    return message;
}

// Runs the import from the menu: storage, file choice, transfer and closing message. Cancelling
// leaves message at 0, and nothing is shown.
void MtiImport(int kind, int area) {
    if (ui::TestModeOn()) return;
    device::StorageUseBegin();
    int message = 0;
    if (device::ChooseTransferStorage(0, 0) != 0) {
        if (kind == KIND_ICON_FOLDER) {
            vocab::ImportIconFolder();
        } else {
            char path[300];
            // The explicit zero and the one that ends the literal give the two zeros that close
            // the filter list.
            static const char kFilter[] = "*.mti\0";
            if (device::PickStorageFile(path, sizeof path, kFilter, ui::PROMPT_SELECT_MTI)) {
                ui::ProgressBox box(ui::PromptText(ui::PROMPT_TRANSFER_IN_PROGRESS), 0, ui::ProgressBox::MODE_COUNTER, "%dK");
                int refused = 0;
                message = MtiImportPath(path, kind, area, &box, &refused);
                box.Close();
                if (message != ui::PROMPT_TRANSFER_COMPLETE) FailureBeeps();
                // This text has a place for the number of refused records, so it is formatted and
                // shown here. Setting message to 0 keeps the plain prompt below from appearing as
                // well.
                if (message == ui::PROMPT_TRANSFER_REFUSED_RECORDS) {
                    char text[400];
                    snprintf(text, sizeof text, ui::PromptText(message), refused);
                    ui::message_box(ui::MB_OK, text);
                    message = 0;
                }
                // This prompt needs the path filled in and is handled the same way.
                if (message == ui::PROMPT_ERROR_OPENING_FILE) {
                    char text[400];
                    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_ERROR_OPENING_FILE), path);
                    ui::message_box(ui::MB_OK, text);
                    message = 0;
                }
            }
        }
    }
    if (message != 0) ui::PromptBox(ui::MB_OK, message);
    device::StorageUseEnd();
}

}  // namespace vocabfiles
