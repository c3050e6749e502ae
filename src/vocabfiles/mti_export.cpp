// MTI export: vocabulary records, user areas and carried files, and the export driver.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/rsp_files.h"
#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/power.h"
#include "device/tones.h"
#include "device/io.h"
#include "mti.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/imprtico.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocabfiles/mti_internal.h"
#include "vocabfiles/vscene.h"

namespace vocabfiles {

namespace {

// Names of the icons already written by the running export. MtiWriteIcon reads and extends this
// file, and MtiExportToPath deletes it at the end, so the list covers one export.
constexpr const char* kCarriedIcons = "\\Storage Card\\ICONS\\IMPORTS.TMP";
constexpr const char* kPhoneBook = "\\Storage Card\\Voc\\phBook.ini";
constexpr const char* kReminders = "\\Storage Card\\Voc\\Reminders.ini";

// Writes the bytes as one record, two hex digits' worth per byte through MtiPutHex. It adds no
// length of its own: a caller whose record needs a length byte puts it first in the vector. A
// result below 1 means the export has to stop.
int Put(MtiState& s, char letter, const std::vector<uint8_t>& bytes) {
    MtiBeginRecord(s, letter);
    for (uint8_t b : bytes) MtiPutHex(s, b);
    return MtiEndRecord(s);
}

}  // namespace

// ---------------------------------------------------------------- vocabulary records

int MtiPutDbRecord(MtiState& s, char letter, int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg) {
    device::AutoPowerDownRestart();
    // Other letters have no split form, so for them a message over 255 bytes ends at the check
    // below.
    if (letter == 'm' && msgLen > MTI_MAX_PIECE) return MtiPutLongDbRecord(s, keyLen, key, msgLen, msg);
    // Both lengths go out as a single byte each. A larger value would be cut by the casts below
    // and the reader would lose its place in the record, so it is turned into an error first.
    if (!FRAME_CHECK(msgLen <= 255) || !FRAME_CHECK(keyLen <= 255)) return MTI_IO;
    MtiBeginRecord(s, letter);
    // An 'm' record has a zero byte between its letter and the key length, and the closing 'X' of
    // a long record has the same. Records with other letters start directly with the key length.
    if (letter == 'm') MtiPutHex(s, 0);
    MtiPutHex(s, static_cast<uint8_t>(keyLen));
    for (int i = 0; i < keyLen; ++i) MtiPutHex(s, key[i]);
    MtiPutHex(s, static_cast<uint8_t>(msgLen));
    for (int i = 0; i < msgLen; ++i) MtiPutHex(s, msg[i]);
    return MtiEndRecord(s);
}

// Splits a long message into 'x' records and then names its owner in one closing 'X' record. A
// piece carries its offset, its length and its bytes but no key, so the pieces and their 'X' must
// stay together with no other vocabulary record between them.
int MtiPutLongDbRecord(MtiState& s, int keyLen, const uint8_t* key, int msgLen, const uint8_t* msg) {
    for (int offset = 0; offset < msgLen; offset += MTI_MAX_PIECE) {
        const int n = msgLen - offset < MTI_MAX_PIECE ? msgLen - offset : MTI_MAX_PIECE;
        MtiBeginRecord(s, 'x');
        // The offset takes two bytes, high byte first: offset 300 goes out as 1 and 44. Offsets
        // above 65535 do not fit this form.
        MtiPutHex(s, static_cast<uint8_t>(offset >> 8));
        MtiPutHex(s, static_cast<uint8_t>(offset));
        MtiPutHex(s, static_cast<uint8_t>(n));
        for (int i = 0; i < n; ++i) MtiPutHex(s, msg[offset + i]);
        const int r = MtiEndRecord(s);
        // Stopping here leaves out the 'X' record, so an incomplete message is not given a key.
        if (r < 1) return r;
    }
    MtiBeginRecord(s, 'X');
    MtiPutHex(s, 0);
    MtiPutHex(s, static_cast<uint8_t>(keyLen));
    for (int i = 0; i < keyLen; ++i) MtiPutHex(s, key[i]);
    return MtiEndRecord(s);
}

namespace {

// Turns a stored record into the form MtiEncodeStructured takes. The flag bits are those PartsFrom
// reads on import: 1 recorded, 8 mark A, 16 mark B. A recorded record with mark B gives 17, and
// there 17 >> 3 & 1 is 0 and 17 >> 4 & 1 is 1. Any change to the bits has to be made on both
// sides.
MtiStructured PartsOf(const vocab::DbRecordInfo& r) {
    MtiStructured s;
    s.flags = static_cast<uint8_t>(((r.flags & vocab::RF_RECORDED) ? 1 : 0) | ((r.flags & vocab::RF_MARK_A) ? 8 : 0) |
                                   ((r.flags & vocab::RF_MARK_B) ? 16 : 0));
    s.colour = r.colour;
    if (r.flags & vocab::RF_FONTDEF) {
        memcpy(s.font, r.font, 4);
        s.hasFont = true;
    }
    snprintf(s.label, sizeof s.label, "%s", r.label);
    snprintf(s.icon, sizeof s.icon, "%s", r.icon);
    if (r.flags & vocab::RF_PPRED) memcpy(s.ppred, r.ppred, 2);
    // The text is borrowed, not copied: the result may be used only while the record it came from
    // exists.
    s.text = reinterpret_cast<const uint8_t*>(r.message.data());
    s.textLen = static_cast<int>(r.message.size());
    return s;
}

// Carries the imported icon a record names, in an export of one user area.
int CarryIconOf(MtiState& s, const char* icon) {
    // Answering 1 means there was nothing to carry and the export goes on. A full export of all
    // areas needs no icon here, because MtiWriteAllIcons writes the whole imported list near its
    // end.
    if (s.MtiOneArea == 0 || icon[0] == 0 || !IconIsImported(icon)) return 1;
    return MtiWriteIcon(s, icon, 0);
}

// One record of an area as its MTI record(s).
int WriteOne(MtiState& s, int area, char letter, const vocab::DbRecordInfo& r, int recordings) {
    // Builds the key and message of one record and writes them, with the files it depends on
    // placed in front. For the 'm' letter the area decides the form: activity, page and infrared
    // keys get a marker byte in front, which HandleDbRecord uses to find the area again, while
    // icon sequences travel with their bare key.
    std::vector<uint8_t> msg(MTI_DATA_SIZE + 8);
    std::vector<uint8_t> key;
    int len = 0;
    const uint8_t* k = r.key;
    // Word records (letters 'P' and 'd') have a letter for their area, so key and message go out
    // unchanged.
    if (letter != 'm') {
        len = static_cast<int>(r.message.size());
        memcpy(msg.data(), r.message.data(), static_cast<size_t>(len));
        key.assign(k, k + r.key_len);
    } else if (area == vocab::SEQ_AREA) {
        // The icon file goes out before the record that names it. An error while writing it ends
        // the export before the record is written.
        if (int c = CarryIconOf(s, r.icon); c < 1) return c;
        len = MtiEncodeStructured(PartsOf(r), false, msg.data());
        key.assign(k, k + r.key_len);
    } else if (area == vocab::ACT_AREA) {
        key.push_back(MARK_ACT);
        key.insert(key.end(), k, k + r.key_len);
        // Headers, 'L' records and keys below 64 hold label, icon and text; other activity records
        // are plain bytes. HandleDbRecord makes the same test on the key to choose how to decode,
        // so the two conditions have to stay alike. 'H' is 72 and 'L' is 76, which is why they are
        // named beside the range.
        const bool structured = k[0] == 'H' || k[0] == 'L' || k[0] < 64;
        if (structured) {
            if (int c = CarryIconOf(s, r.icon); c < 1) return c;
            len = MtiEncodeStructured(PartsOf(r), true, msg.data());
            if (recordings && (r.flags & vocab::RF_RECORDED)) {
                // The recording's file is found from the first key bytes, at most four for an
                // activity and at most three for a page.
                const std::string path = device::RspFilePath(k, r.key_len < 4 ? r.key_len : 4, 'A');
                if (int c = MtiWriteRecordingPath(s, path); c < 1) return c;
            }
        } else {
            len = static_cast<int>(r.message.size());
            memcpy(msg.data(), r.message.data(), static_cast<size_t>(len));
        }
    } else if (area == vocab::PAGE_AREA) {
        // Page 3 is left out of the page records. On import, records whose page number is 3 are
        // stored in the tools area instead of the page area.
        if (vocab::DbKeyNumber(k, r.key_len) == 3) return 1;
        // A page's scene reference: its picture goes first in an export of one user area.
        if (k[0] == 208 && s.MtiOneArea != 0 && r.message.size() > 2 && (r.message[0] | r.message[1]) != 0) {
            // The scene name starts after the first two message bytes, is at most 8 characters
            // long and need not end in a zero. With a 7-byte message the limit is min(8, 5), so
            // strnlen looks at 5 bytes and stays inside the message.
            const std::string name(r.message.data() + 2, strnlen(r.message.data() + 2, std::min<size_t>(8, r.message.size() - 2)));
            if (!name.empty() && SceneFileExists(name))
                if (int c = MtiWriteScene(s, name.c_str()); c < 1) return c;
        }
        key.push_back(MARK_PAGE);
        key.insert(key.end(), k, k + r.key_len);
        // The range takes in the page header, whose key starts with 64, and the keys of pages,
        // which start below it. Scene references start with 208 and go out as plain bytes.
        if (k[0] <= 64) {
            if (int c = CarryIconOf(s, r.icon); c < 1) return c;
            len = MtiEncodeStructured(PartsOf(r), false, msg.data());
            if (recordings && (r.flags & vocab::RF_RECORDED)) {
                const std::string path = device::RspFilePath(k, r.key_len < 3 ? r.key_len : 3, 'P');
                if (int c = MtiWriteRecordingPath(s, path); c < 1) return c;
            }
        } else {
            len = static_cast<int>(r.message.size());
            memcpy(msg.data(), r.message.data(), static_cast<size_t>(len));
        }
    } else if (area == vocab::IR_AREA) {
        key.push_back(MARK_IR);
        key.insert(key.end(), k, k + r.key_len);
        len = static_cast<int>(r.message.size());
        memcpy(msg.data(), r.message.data(), static_cast<size_t>(len));
    }
    // A record without a message is passed over, and the 1 lets the walk go on to the next one.
    if (len == 0) return 1;
    return MtiPutDbRecord(s, letter, static_cast<int>(key.size()), key.data(), len, msg.data());
}

}  // namespace

namespace {

// Writes the records of an area that the test takes, in key order.
template <typename Take>
int WriteWhere(MtiState& s, int area, char letter, int recordings, Take take) {
    // The callback has no way to stop DbForEachRecord. After a failure the remaining records are
    // still visited but skipped, so the first failing code is the one returned.
    int result = 1;
    vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& r) {
        if (result < 1 || !take(r)) return;
        result = WriteOne(s, area, letter, r, recordings);
    });
    return result;
}

}  // namespace

// With a prefix, writes just the records whose key starts with it, in one walk. Without one, walks
// the area twice: headers first, then the rest. Areas that have no headers simply write nothing in
// the first walk.
int MtiWriteArea(MtiState& s, int area, char letter, const uint8_t* prefix, int prefixLen, int recordings) {
    if (prefixLen > 0)
        return WriteWhere(s, area, letter, recordings, [&](const vocab::DbRecordInfo& r) {
            // The length test comes first, because memcmp would otherwise read past a key shorter
            // than the prefix.
            return r.key_len >= prefixLen && memcmp(r.key, prefix, static_cast<size_t>(prefixLen)) == 0;
        });
    // The headers of pages and activities go first, so that a merging load knows the number
    // each page or activity gets before their keys arrive.
    const auto header = [area](const vocab::DbRecordInfo& r) {
        return (area == vocab::PAGE_AREA && (r.key[0] == 64 || r.key[0] == 208)) ||
               (area == vocab::ACT_AREA && r.key[0] == 'H');
    };
    int result = WriteWhere(s, area, letter, recordings, header);
    if (result < 1) return result;
    return WriteWhere(s, area, letter, recordings, [&](const vocab::DbRecordInfo& r) {
        // Leaves out what the first walk wrote, so no header goes out twice. Infrared records
        // whose key starts with 255 are not exported with the whole area.
        return !header(r) && !(area == vocab::IR_AREA && r.key[0] == 255);
    });
}

// The whole-area writers below pass 0 for recordings, because a full export carries the recording
// folder separately through MtiWriteAreaRecordings. They share one signature, which lets WriteBody
// call them from a list of steps.
int MtiWriteSeqArea(MtiState& s) { return MtiWriteArea(s, vocab::SEQ_AREA, 'm', nullptr, 0, 0); }
int MtiWriteSpellArea(MtiState& s) { return MtiWriteArea(s, vocab::SPELL_AREA, 'P', nullptr, 0, 0); }
int MtiWriteDictArea(MtiState& s) { return MtiWriteArea(s, vocab::DICT_AREA, 'd', nullptr, 0, 0); }
int MtiWriteIrArea(MtiState& s) { return MtiWriteArea(s, vocab::IR_AREA, 'm', nullptr, 0, 0); }
int MtiWritePageArea(MtiState& s) { return MtiWriteArea(s, vocab::PAGE_AREA, 'm', nullptr, 0, 0); }
int MtiWriteActArea(MtiState& s) { return MtiWriteArea(s, vocab::ACT_AREA, 'm', nullptr, 0, 0); }

// A device's records lie under two kinds of key: those starting with 254 and the device number,
// and those starting with the number itself. For device 5 the prefixes are {254, 5} and then {5}.
// HandleDbRecord renumbers both forms when it loads a single device.
int MtiWriteIrDevice(MtiState& s, int device) {
    const uint8_t first[2] = {254, static_cast<uint8_t>(device)};
    int r = MtiWriteArea(s, vocab::IR_AREA, 'm', first, 2, 0);
    if (r < 1) return 0;
    const uint8_t second[1] = {static_cast<uint8_t>(device)};
    return MtiWriteArea(s, vocab::IR_AREA, 'm', second, 1, 0);
}

// Writes the header and then the keys of one activity, with their recordings. The number is split
// into its low 6 bits and the rest: activity 200 has the header key {'H', 8, 3}, since 3 * 64 + 8
// is 200, and its other records start with {8, 3}. The low part stays below 64, so it cannot be
// mistaken for 'H'.
int MtiWriteActivity(MtiState& s, int a) {
    const uint8_t header[3] = {'H', static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)};
    const int r = MtiWriteArea(s, vocab::ACT_AREA, 'm', header, 3, 1);
    if (r < 1) return r;
    return MtiWriteArea(s, vocab::ACT_AREA, 'm', header + 1, 2, 1);
}

// Writes a page as header, scene reference and keys, in that order. Page 70 splits into 6 and 1,
// which gives the prefixes {64, 6, 1}, {208, 6, 1} and {6, 1}. The header has to come first,
// because an import that renumbers pages settles the new number there and applies it to what
// follows.
int MtiWritePage(MtiState& s, int p) {
    const uint8_t header[3] = {64, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)};
    int r = MtiWriteArea(s, vocab::PAGE_AREA, 'm', header, 3, 1);
    if (r < 1) return r;
    const uint8_t scene[3] = {208, header[1], header[2]};
    r = MtiWriteArea(s, vocab::PAGE_AREA, 'm', scene, 3, 1);
    if (r < 1) return r;
    return MtiWriteArea(s, vocab::PAGE_AREA, 'm', header + 1, 2, 1);
}

int MtiWriteChosenActivities(MtiState& s) {
    if (s.MtiChosen.acts == nullptr) return 1;
    const int n = vocab::NumberOfActivities();
    // The choice array is indexed by place in the activity directory, not by activity number;
    // ActivityAtIndex makes the change. Both limits are needed, since the directory and the array
    // can differ in length.
    for (int i = 0; i < n && i < s.MtiChosen.actCount; ++i) {
        if (!s.MtiChosen.acts[i]) continue;
        const int r = MtiWriteActivity(s, vocab::ActivityAtIndex(i));
        if (r < 1) return r;
    }
    return 1;
}

int MtiWriteChosenPages(MtiState& s) {
    if (s.MtiChosen.pages == nullptr) return 1;
    for (int i = 0; i < s.MtiChosen.pageCount; ++i) {
        const uint16_t e = s.MtiChosen.pages[i];
        // The top two bits of an entry say whether the page is chosen and the low 14 bits are its
        // number. 0x4005 writes page 5, while 0x0005 is passed over.
        if ((e >> 14) == 0) continue;
        const int r = MtiWritePage(s, e & 0x3FFF);
        if (r < 1) return r;
    }
    return 1;
}

// ---------------------------------------------------------------- user areas and carried files

int MtiWriteAreaRecord(MtiState& s) {
    // One length byte, the area number and 25 name bytes padded with zeros. The length counts what
    // follows it, 1 + 25 = 26.
    std::vector<uint8_t> b(27, 0);
    b[0] = 26;
    // An export of one area is always numbered 1, whichever area it came from. On import a target
    // area given by the caller takes the place of this number.
    b[1] = static_cast<uint8_t>(s.MtiOneArea != 0 ? 1 : MtiCurrentArea());
    const size_t n = strnlen(vocab::dbFolders.CurrentAreaName, 25);
    memcpy(b.data() + 2, vocab::dbFolders.CurrentAreaName, n);
    return Put(s, 'a', b);
}

// Carries a file as one 'N' record, holding its type and describing fields, and then numbered 'n'
// records with its bytes. The first block is read before anything is written, so an absent or
// unreadable file leaves no trace in the export and still counts as success. An empty file is also
// left out unless announceEmpty is set.
int MtiCarryFile(MtiState& s, const std::string& path, uint8_t type, const uint8_t* fields, int fieldCount,
                 bool announceEmpty) {
    plat::File f;
    if (!f.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return 1;
    uint8_t block[MTI_CHUNK];
    int64_t n = f.read(block, sizeof block);
    if (n < 0 || (n == 0 && !announceEmpty)) return 1;
    std::vector<uint8_t> head;
    // The length byte counts the type byte along with the fields, except for a scene, where it
    // counts the fields alone. A recording with its 7 fields gives 8; a scene with a five-letter
    // name gives 5.
    head.push_back(static_cast<uint8_t>(type == FT_SCENE ? fieldCount : fieldCount + 1));
    head.push_back(type);
    head.insert(head.end(), fields, fields + fieldCount);
    int r = Put(s, 'N', head);
    device::AutoPowerDownRestart();
    for (int chunk = 0; r >= 1 && n > 0; ++chunk) {
        std::vector<uint8_t> b;
        // The length covers the two bytes of the chunk number as well as the data.
        b.push_back(static_cast<uint8_t>(n + 2));
        // The chunk number goes out high byte first, so chunk 258 is 1 and 2. HandleChunk places a
        // chunk at its number times MTI_CHUNK, so each chunk before the last has to be full.
        b.push_back(static_cast<uint8_t>(chunk >> 8));
        b.push_back(static_cast<uint8_t>(chunk));
        b.insert(b.end(), block, block + n);
        r = Put(s, 'n', b);
        device::AutoPowerDownRestart();
        n = f.read(block, sizeof block);
        // A file that cannot be read to its end is not carried whole: the export fails.
        if (n < 0) return MTI_IO;
    }
    return r;
}

int MtiWriteSettingsFile(MtiState& s) {
    // What travels is the file on the card, so the settings in memory are saved to it first.
    vocab::SaveAreaSettings();
    return MtiCarryFile(s, vocab::SettingsFilePath(MtiCurrentArea()), FT_SETTINGS, nullptr, 0, false);
}

// Saves and carries the key definitions. In an export of one area the imported pictures shown on
// the keys follow; in an export of all areas they go with the complete icon list.
int MtiWriteKeysFile(MtiState& s) {
    vocab::SaveKeyDefs();
    int r = MtiCarryFile(s, vocab::KeysFilePath(MtiCurrentArea()), FT_KEYS, nullptr, 0, false);
    if (r < 1 || s.MtiOneArea == 0) return r;
    for (int icon = 0; icon < vocab::KEY_ICONS; ++icon) {
        const int slot = vocab::keysState.IconKeyTable[icon];
        // A value of KEY_SLOTS or more means the icon has no slot, and it would index past the key
        // grid.
        if (slot >= vocab::KEY_SLOTS) continue;
        // The key's picture; its IconName is the word an icon key shows.
        const char* name = vocab::keysState.KeyGrid[slot].IconFile;
        if (name == nullptr || name[0] == 0 || !IconIsImported(name)) continue;
        r = MtiWriteIcon(s, name, 0);
        if (r < 1) return r;
    }
    return 1;
}

int MtiWritePhoneBook(MtiState& s) { return MtiCarryFile(s, kPhoneBook, FT_PHONEBOOK, nullptr, 0, false); }
int MtiWriteReminders(MtiState& s) { return MtiCarryFile(s, kReminders, FT_REMINDERS, nullptr, 0, false); }

namespace {

// The name part of an imported-icons list line.
std::string NamePart(const std::string& line) {
    // Without a tab, find gives npos and substr keeps the whole line. "HOUSE\tHome" gives "HOUSE".
    std::string name = line.substr(0, line.find('\t'));
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.pop_back();
    return name;
}

// Reads the imported-icons list as separate lines without line ends, dropping empty ones and
// cutting each at 255 characters. A list that cannot be read gives no lines, so no icon then
// counts as imported.
std::vector<std::string> ImportListLines() {
    std::string text;
    if (!plat::read_file(vocab::kImportList, &text)) return {};
    std::vector<std::string> lines;
    size_t p = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        while (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line.substr(0, 255));
        // A last line without a newline has e at the text's end, so this step moves past it and
        // ends the loop.
        p = e + 1;
    }
    return lines;
}

// Compares without regard to case. The casts keep characters above 127 from reaching tolower as
// negative numbers.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (frame::tolower(static_cast<unsigned char>(a[i])) != frame::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// An icon counts as imported when its file exists and the list names it in exactly the same case.
// The file is tested first, which saves reading the list for icons that have none.
int IconIsImported(const char* name) {
    if (!plat::file_exists(vocab::IconFilePath(name))) return 0;
    for (const std::string& line : ImportListLines())
        if (NamePart(line) == name) return 1;
    return 0;
}

// Takes either a bare icon name (wholeList 0) or a complete list line (wholeList 1). A bare name
// is looked up without regard to case to get its full line, and is written once per export however
// many records name it. A complete line skips both steps, as MtiWriteAllIcons goes through the
// list itself.
int MtiWriteIcon(MtiState& s, const char* nameOrLine, int wholeList) {
    std::string line = nameOrLine;
    if (!wholeList) {
        for (const std::string& l : ImportListLines())
            if (SameName(NamePart(l), line)) {
                line = l;
                break;
            }
        const std::string name = NamePart(line);
        std::string carried;
        plat::read_file(kCarriedIcons, &carried);
        for (const std::string& c : plat::split_lines(carried))
            if (c.substr(0, c.find('\r')) == name) return 1;
        // The name is noted before the file is written. If the writing then fails, the whole
        // export fails, and the list is deleted with it.
        carried += name + "\r\n";
        plat::write_file_atomic(kCarriedIcons, carried);
    }
    // The name field has exactly 8 bytes, so a longer name has to be cut before the memcpy below.
    // Shorter names are padded with zeros.
    const std::string name = NamePart(line).substr(0, 8);
    const size_t tab = line.find('\t');
    const std::string category = tab == std::string::npos ? "" : line.substr(tab + 1);
    std::vector<uint8_t> fields(8, 0);
    memcpy(fields.data(), name.data(), name.size());
    fields.insert(fields.end(), category.begin(), category.end());
    // MtiCarryFile puts the field count plus one in a single byte; 250 fields give 251, which
    // still fits.
    if (fields.size() > 250) fields.resize(250);
    return MtiCarryFile(s, vocab::IconFilePath(name.c_str()), FT_ICON, fields.data(), static_cast<int>(fields.size()),
                        false);
}

int MtiWriteAllIcons(MtiState& s) {
    for (const std::string& line : ImportListLines()) {
        device::AutoPowerDownRestart();
        const int r = MtiWriteIcon(s, line.c_str(), 1);
        if (r < 1) return r;
    }
    return 1;
}

int MtiWriteScene(MtiState& s, const char* name) {
    const size_t n = strnlen(name, 250);
    return MtiCarryFile(s, ScenePicturePath(std::string(name, n)), FT_SCENE, reinterpret_cast<const uint8_t*>(name),
                        static_cast<int>(n), false);
}

int MtiWriteAllScenes(MtiState& s) {
    // A picture and its thumbnail share the scene's name: each scene is carried once.
    std::vector<std::string> carried;
    for (const plat::FindEntry& e : plat::find_files(std::string(kSceneFolder) + "*.*")) {
        if (e.is_directory()) continue;
        const std::string name = e.name.substr(0, e.name.find('.'));
        // A file name that starts with a dot gives an empty scene name and is skipped, as is a
        // name for which no scene file is found.
        if (name.empty() || !SceneFileExists(name)) continue;
        bool seen = false;
        for (const std::string& c : carried) seen = seen || c == name;
        if (seen) continue;
        carried.push_back(name);
        device::AutoPowerDownRestart();
        const int r = MtiWriteScene(s, name.c_str());
        if (r < 1) return r;
    }
    return 1;
}

// Builds a prediction file's path for the language in use. Language 2 gives ".FRE"; a number
// outside 0 to 4, such as 7, falls back to the first suffix. The import builds its target with
// this same function, so the file lands under the language set on the loading device at that
// moment.
std::string WpFilePath(const char* base) {
    static const char* const kSuffix[5] = {".ENG", ".GER", ".FRE", ".ASP", ".SPA"};
    const int language = static_cast<int32_t>(frame::status.Language);
    return std::string("\\Storage Card\\VOC\\") + base + kSuffix[language >= 0 && language < 5 ? language : 0];
}

int MtiWritePredictionFiles(MtiState& s) {
    // Without a dictionary neither file travels, even when the record file holds data.
    const std::string dict = WpFilePath("WP_DICT");
    {
        plat::File f;
        uint8_t first;
        // Reading one byte tells an empty dictionary from one with data. The file object ends with
        // this block, before MtiCarryFile opens the same path.
        if (!f.open(dict, plat::kFileRead, plat::Disposition::OpenExisting) || f.read(&first, 1) != 1) return 1;
    }
    int r = MtiCarryFile(s, dict, FT_WP_DICT, nullptr, 0, false);
    if (r < 1) return r;
    const std::string rec = WpFilePath("WP_REC");
    // The dictionary is already in the export at this point. A missing record file is reported
    // through the assertion but does not fail the export.
    if (!plat::file_exists(rec)) {
        frame::AssertFailed("fp != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        return 1;
    }
    return MtiCarryFile(s, rec, FT_WP_REC, nullptr, 0, false);
}

// Recovers the recording's key from its file name. A name starting "P0601." gives the letter 'P',
// a count of 2 and the codes 6 and 1; the unused code places stay zero. The field block has 7
// bytes whatever the count is.
int MtiWriteRecordingPath(MtiState& s, const std::string& path) {
    // The file name is the type letter and up to 5 codes as hexadecimal pairs.
    const size_t slash = path.rfind('\\');
    const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // A path that ends in a backslash names no file, so there is nothing to carry.
    if (file.empty()) return 1;
    uint8_t fields[7] = {};
    fields[0] = static_cast<uint8_t>(file[0]);
    int count = 0;
    for (size_t i = 1; i + 1 < file.size() && file[i] != '.' && count < 5; i += 2)
        fields[2 + count++] = static_cast<uint8_t>(HexNibble(file[i]) * 16 + HexNibble(file[i + 1]));
    fields[1] = static_cast<uint8_t>(count);
    return MtiCarryFile(s, path, FT_RECORDING, fields, 7, false);
}

int MtiWriteAreaRecordings(MtiState& s) {
    // The folder name is the area number as one character, which works for areas 1 to 9.
    const std::string folder = std::string("\\Storage Card\\RSP\\") + static_cast<char>('0' + MtiCurrentArea()) + "\\";
    for (const plat::FindEntry& e : plat::find_files(folder + "*.*")) {
        if (e.is_directory()) continue;
        const int r = MtiWriteRecordingPath(s, folder + e.name);
        if (r < 1) return r;
    }
    return 1;
}

int MtiWriteAreaNotebooks(MtiState& s) {
    const std::string folder =
        std::string("\\Storage Card\\Notebooks\\") + static_cast<char>('0' + MtiCurrentArea()) + "\\";
    for (const plat::FindEntry& e : plat::find_files(folder + "*.txt")) {
        if (e.is_directory()) continue;
        const std::string path = folder + e.name;
        // The fields are a leading 1, the read-only mark and 31 name bytes. A name of the full 31
        // characters has no zero after it, so the import limits its search for the end to 31 as
        // well.
        uint8_t fields[33] = {};
        fields[0] = 1;
        fields[1] = (plat::get_attributes(path) & plat::kAttrReadOnly) ? 1 : 0;
        const std::string name = e.name.substr(0, e.name.find('.')).substr(0, 31);
        memcpy(fields + 2, name.data(), name.size());
        // An empty notebook is announced too. It travels as an 'N' record with no chunks, and the
        // import then creates an empty file.
        const int r = MtiCarryFile(s, path, FT_NOTEBOOK, fields, 33, true);
        if (r < 1) return r;
    }
    return 1;
}

// ---------------------------------------------------------------- header and driver

int MtiWriteHeader(MtiState& s, int pagesFlag) {
    const char* words = " TOLVERN";
    if (pagesFlag) {
        if (s.MtiChosen.page >= 1) words = " TOLVERN PAGE";
        else if (s.MtiChosen.activity >= 0) words = " TOLVERN ACTIVITY";
        else if (s.MtiChosen.acts != nullptr && s.MtiChosen.pages != nullptr) words = " TOLVERN PAGES/ACTIVITIES";
        else if (s.MtiChosen.acts != nullptr) words = " TOLVERN ACTIVITIES";
        else words = " TOLVERN PAGES";
    }
    char line[64];
    snprintf(line, sizeof line, "v%s %c%s\r\n", MTI_VERSION, s.MtiOneArea != 0 ? '1' : '6', words);
    MtiPutString(s, line);
    // MtiPutString's result is not used here; a failed write shows up in MtiError.
    return s.MtiError != 0 ? s.MtiError : 1;
}

// Sets the transfer kind itself, so it can open an export that does not come through
// MtiExportToPath. The area digit is fixed at 1.
int MtiWriteIrHeader(MtiState& s) {
    s.MtiTransferKind = KIND_WRITE;
    char line[64];
    snprintf(line, sizeof line, "v%s 1 TOLVERN IR\r\n", MTI_VERSION);
    MtiPutString(s, line);
    return s.MtiError != 0 ? s.MtiError : 1;
}

namespace {

// The records of the export, in their order.
int WriteBody(MtiState& s, int pagesFlag) {
    int r = MtiWriteHeader(s, pagesFlag);
    if (r < 1) return r;
    // An export of pages or activities ends within this block: it has no area record, settings or
    // dictionary.
    if (pagesFlag) {
        if (s.MtiChosen.page >= 1) return MtiWritePage(s, s.MtiChosen.page);
        if (s.MtiChosen.activity >= 0) return MtiWriteActivity(s, s.MtiChosen.activity);
        r = MtiWriteChosenActivities(s);
        if (r < 1) return r;
        return MtiWriteChosenPages(s);
    }
    uint32_t languages = 0;
    for (int area = 1; area <= vocab::NUM_USER_AREAS; ++area) {
        if (s.MtiOneArea != 0 && area != s.MtiOneArea) continue;
        if (area != MtiCurrentArea()) MtiSwitchUserArea(area);
        // The area record has to lead its group. On import it is what switches areas and, in a
        // full load, erases the old vocabulary, so records placed before it would land in the
        // wrong area or be lost.
        for (int (*step)(MtiState&) : {MtiWriteAreaRecord, MtiWriteSettingsFile, MtiWriteKeysFile, MtiWriteSpellArea,
                              MtiWriteSeqArea, MtiWriteAreaNotebooks, MtiWritePageArea, MtiWriteActArea,
                              MtiWriteAreaRecordings}) {
            r = step(s);
            if (r < 1) return r;
        }
        const int language = static_cast<int32_t>(frame::status.Language) & 31;
        // One bit per language makes the prediction files travel once for each language in use.
        // With areas 1 and 2 in language 0 and area 3 in language 2, they go out after areas 1 and
        // 3, and the mask ends as 5.
        if (s.MtiOneArea == 0 && !(languages & (1u << language))) {
            r = MtiWritePredictionFiles(s);
            if (r < 1) return r;
            languages |= 1u << language;
        }
    }
    // The dictionary follows the area groups once, also for one area. What comes after it is
    // written only in an export of all areas.
    r = MtiWriteDictArea(s);
    if (r < 1 || s.MtiOneArea != 0) return r;
    for (int (*step)(MtiState&) :
         {MtiWritePhoneBook, MtiWriteIrArea, MtiWriteAllIcons, MtiWriteAllScenes, MtiWriteReminders}) {
        r = step(s);
        if (r < 1) return r;
    }
    return 1;
}

}  // namespace

// Writes the export to a temporary file beside the target and copies it over only when body and
// close both succeeded. A failure before the copy leaves an older file at the path as it was. The
// temporary file is deleted whether the export worked or not.
int MtiWriteThroughTemp(MtiState& s, const std::string& path, const std::function<int(MtiState&)>& body) {
    const std::string temp = path + ".tmp";
    if (!MtiOpenWrite(s, temp)) return MTI_IO;
    // The earlier value is kept and put back instead of setting 0, so a caller that had already
    // raised the flag still finds it raised.
    const int32_t saved = device::doing_mti.exchange(1);
    int result = body(s);
    const int closed = MtiClose(s);
    device::doing_mti = saved;
    // An error from the body is kept as it is. After a good body, a failed close or a late write
    // error still turns the export into a failure.
    if (result >= 1 && (!closed || s.MtiError != 0)) result = s.MtiError != 0 ? s.MtiError : MTI_IO;
    if (result >= 1 && !plat::copy_file(temp, path, false)) result = MTI_IO;
    plat::delete_file(temp);
    return result;
}

int MtiExportToPath(const std::string& path, int oneArea, int pagesFlag, const MtiExportChoice& choice,
                    ui::ProgressBox* panel) {
    MtiState s;
    s.MtiTransferKind = KIND_WRITE;
    s.MtiOneArea = oneArea;
    // Without pagesFlag the caller's choice is ignored.
    if (pagesFlag) s.MtiChosen = choice;
    s.MtiProgressPanel = panel;
    const int startArea = MtiCurrentArea();
    const int result = MtiWriteThroughTemp(s, path, [pagesFlag](MtiState& st) { return WriteBody(st, pagesFlag); });
    // WriteBody leaves the last exported area current, so the user's own area is restored even
    // after a failure.
    if (MtiCurrentArea() != startArea) MtiSwitchUserArea(startArea);
    // A list left behind would make the next export treat these icons as already carried and leave
    // them out.
    plat::delete_file(kCarriedIcons);
    plat::trace("mti", "export \"%s\" area %d pages %d status %d", plat::trace_quoted(path, {.latin1 = true}).c_str(), oneArea, pagesFlag, result);
    return result;
}

// Runs the export from the menu: storage, file name, transfer and closing message. Cancelling at
// the storage or name step returns 1, because result starts at 1; test mode returns 0 without
// touching the storage.
int MtiExport(int oneArea, int pagesFlag, const MtiExportChoice& choice) {
    if (ui::TestModeOn()) return 0;
    char path[300] = "";
    int result = 1;
    device::StorageUseBegin();
    if (device::ChooseTransferStorage(0, 0) != 0) {
        if (pagesFlag && choice.page >= 1) {
            char name[vocab::PAGE_NAME_SIZE] = "";
            int locations = 0;
            vocab::GetPageInfo(choice.page, &locations, name);
            // For a single page its name becomes the proposed file name. In other exports the
            // proposal is empty.
            snprintf(path, sizeof path, "%s", name);
        }
        if (device::AskStorageFileName(path, sizeof path, ".mti", ui::PROMPT_SPELL_MTI_NAME)) {
            ui::ProgressBox box(ui::PromptText(ui::PROMPT_TRANSFER_IN_PROGRESS), 0, ui::ProgressBox::MODE_COUNTER, "%dK");
            result = MtiExportToPath(path, oneArea, pagesFlag, choice, &box);
            box.Close();
            int message = ui::PROMPT_TRANSFER_COMPLETE;
            if (result < 1) {
                for (int i = 0; i < 3; ++i) {
                    device::ClickBeep(500);
                    // Three beeps need just two pauses between them.
                    if (i < 2) ui::Delay(700);
                }
                message = result == MTI_DISK_FULL ? ui::PROMPT_DISK_FULL : result == MTI_IO ? ui::PROMPT_DISK_ERROR
                                                                                        : ui::PROMPT_TRANSFER_ERROR;
            }
            ui::MenuSetMessage(ui::PROMPT_TRANSFER_MENU, 0);
            ui::PromptBox(ui::MB_OK, message);
        }
    }
    device::StorageUseEnd();
    return result >= 1 ? 1 : 0;
}

}  // namespace vocabfiles
