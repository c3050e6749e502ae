/*
 * Builds the file names of recorded speech and deletes recordings one at a time or by pattern; the
 * other functions mostly leave a trace line and return a fixed value. RspFilePath is the one place
 * a recording's full name is put together, and RspDelete goes through it. RspDeleteAll builds a
 * wildcard from the same hexadecimal digits, so the two must keep the same byte order and digit
 * case. The area folder is worked out anew at each call from the current user area, so the same
 * key names another file after the area changes.
 */
#include "dbase_services.h"

#include <cstdio>

#include "dbase_internal.h"
#include "frame/Stubs.h"
#include "frame/Settings.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trace.h"
#include "ui/texts.h"

namespace vocab {

// ---------------------------------------------------------------- vocabulary store

void DeleteImportedIcons() { frame::StubCalled("DeleteImportedIcons"); }

// A text entry that is null is shown as an empty message, so the message function gets a valid
// pointer either way.
void ShowDatabaseFull() { detail::ShowDbMessage(ui::TXT[648] ? ui::TXT[648] : ""); }

std::atomic<int32_t> bSqpMode{0};
void DrawSeqKeys() { frame::StubCalled("DrawSeqKeys"); }
void DrawActivityRow(int, int) { frame::StubCalled("DrawActivityRow"); }

// ---------------------------------------------------------------- vocabulary files and tools

std::atomic<int32_t> doing_mti{0};
void RavuAreaInit(int allocate) { plat::trace("stub", "RavuAreaInit %d", allocate); }
void RavuAreaFree() { frame::StubCalled("RavuAreaFree"); }
int RavuReadFile(int slot) {
    plat::trace("stub", "RavuReadFile %d", slot);
    return 0;
}
// Nothing to write until the index exists; the flag is kept clear.
int RavuWriteFile(int slot) {
    plat::trace("stub", "RavuWriteFile %d", slot);
    return 1;
}
void RavuRebuild(ui::ProgressBox*) { frame::StubCalled("RavuRebuild"); }
// The word is emptied before returning, so the caller's buffer holds a terminated string even
// though the result is 0.
int MessageHasWord(const char*, char* word) {
    word[0] = '\0';
    return 0;
}
void VocabMaskReset(int area) { plat::trace("stub", "VocabMaskReset %d", area); }
void VocabMaskOnSave() {}
void MtiLoadToolbox() { frame::StubCalled("MtiLoadToolbox"); }
void SceneDeleteFiles(int, const char* name) { plat::trace("stub", "SceneDeleteFiles %s", name); }
void FreeSequenceLists() {}
void RavuIncludeItem(int number, int kind) { plat::trace("stub", "RavuIncludeItem %d %d", number, kind); }
int IsPageKeyMasked(int, int) { return 0; }
std::atomic<int32_t> bMaskingScreen{0};
void ReadSceneDefHeader(const uint8_t*) { frame::StubCalled("ReadSceneDefHeader"); }
// Until scene pictures can be drawn, the keys under a scene are drawn as they are.
int SceneComputeRect(plat::DC*) {
    frame::StubCalled("SceneComputeRect");
    return 1;
}
void ScenePictureMissing() { frame::StubCalled("ScenePictureMissing"); }

// ---------------------------------------------------------------- other subsystems

int SavePredictionFiles() {
    frame::StubCalled("SavePredictionFiles");
    return 1;
}
int32_t CommReturnPage = 0;
void GoHome(int force) { plat::trace("stub", "GoHome %d", force); }
void GotoSpellPageOneWord() { frame::StubCalled("GotoSpellPageOneWord"); }
void SeqReset(int, int, int) { frame::StubCalled("SeqReset"); }
void WpSetVisible(int visible) { plat::trace("stub", "WpSetVisible %d", visible); }
void ScanStart(int) { frame::StubCalled("ScanStart"); }
void DataLogPageChange(int page) { plat::trace("stub", "DataLogPageChange %d", page); }

namespace {

const char* const kRspFolder = "\\Storage Card\\RSP\\";

// The folder of a user area's recordings ("\Storage Card\RSP\n\"); digit 0 is the current area.
std::string RspAreaFolder(int digit) {
    // Zero and negative digits both select the current area.
    const int area = digit > 0 ? digit : int32_t(frame::Globals.Area);
    // The remainder keeps the folder name to one character: area 3 gives "3", area 12 would give
    // "2".
    return std::string(kRspFolder) + static_cast<char>('0' + area % 10) + "\\";
}

// The high half comes first and both digits are written, so 0x05 becomes "05" and names keep a
// fixed width per key byte.
void AppendHex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 15];
}

}  // namespace

std::string RspFilePath(const uint8_t* key, int keyLen, int letter) {
    // Recordings of these letters lie directly in the root folder, so they do not change with the
    // user area.
    const bool shared = letter == 'T' || letter == 'E' || letter == 'C' || letter == 'U' || letter == 'R';
    std::string path = shared ? std::string(kRspFolder) : RspAreaFolder(0);
    path += static_cast<char>(letter);
    // Key bytes 05 90 with letter 'A' in area 2 give "\Storage Card\RSP\2\A0590.WAV". A null key
    // adds no digits, whatever its length.
    for (int i = 0; i < keyLen && key; ++i) AppendHex(path, key[i]);
    return path + ".WAV";
}

void RspDelete(int, const uint8_t* key, int keyLen, int letter) { plat::delete_file(RspFilePath(key, keyLen, letter)); }

void RspDeleteAll(int, int letter, int number, int digit) {
    const std::string folder = RspAreaFolder(digit);
    std::string pattern;
    if (letter != 0) {
        pattern += static_cast<char>(letter);
        if (number >= 0) {
            // The number is split as low six bits, then the next eight: 200 gives 8 and 3, so the
            // pattern for 'A' starts "A0803". Numbers from 16384 up repeat the patterns of smaller
            // ones.
            AppendHex(pattern, static_cast<uint8_t>(number & 63));
            AppendHex(pattern, static_cast<uint8_t>((number >> 6) & 0xFF));
        }
    }
    // The wildcard stands for the remaining key digits and the extension; with letter 0 it is the
    // whole pattern and matches every file in the folder.
    pattern += "*.*";
    int deleted = 0;
    for (const plat::FindEntry& e : plat::find_files(folder + pattern)) {
        if (e.is_directory()) continue;
        // The folder is put in front again because the pattern's matches are deleted by full path.
        // A file that cannot be deleted is left out of the count and the loop goes on.
        if (plat::delete_file(folder + e.name)) ++deleted;
    }
    plat::trace("rsp", "deleted %d %s", deleted, pattern.c_str());
}
std::atomic<int32_t> bPhoneBookExists{0};
void PhoneBookSave() { frame::StubCalled("PhoneBookSave"); }
void PhoneBookClear() { frame::StubCalled("PhoneBookClear"); }
void RemindersSave() { frame::StubCalled("RemindersSave"); }
void NotebookDeleteAll() { frame::StubCalled("NotebookDeleteAll"); }

}  // namespace vocab
