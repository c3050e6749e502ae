// The record database on the card: file names and folders, the area files ("DB", a version
// byte, then the area's bytes), loading and saving areas, the dirty flags and the
// save-everything routine, vocabulary folders, the default dictionary and infrared codes,
// and erasing the vocabulary.
//
// Every file is written whole to a temporary file beside it and renamed into place, so a
// save that fails or is cut short leaves the file as it was. An area file is checked before
// its bytes become part of the database: one that does not fit, or whose groups and records
// do not fit together, is refused with a message and the area stays empty.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "activity.h"
#include "dbase.h"
#include "dbase_internal.h"
#include "imprtico.h"
#include "keys.h"
#include "page.h"
#include "apps/notebook.h"
#include "apps/reminders.h"
#include "comm/phone.h"
#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/vscene.h"

namespace vocab {

using namespace detail;

// Turns the selected subfolder and the user area number into paths, and carries areas, names, key
// definitions and settings along them between memory and the card. db_subdir is shared by both
// directions: DbFilePath looks at it on each call, so while a folder is selected saves go there as
// well as loads. LoadDefaultArea and LoadVocabularyFolder therefore clear it before they return. A
// load needs an empty area and ends with its dirty flag cleared; SaveAllData later uses those
// flags to choose what to write.
constinit DbFolders dbFolders;

namespace {

constexpr const char* kVocFolder = "\\Storage Card\\VOC\\";
constexpr size_t kPiece = 8192;

// The name of an area's file; null for an area without one.
const char* AreaFileName(int area) {
    switch (area) {
    case SEQ_AREA: return "SEQUICON.X";
    case SPELL_AREA: return "SPELL.X";
    case DICT_AREA: return "TTSDICT";
    case IR_AREA: return "IR";
    case PAGE_AREA: return "PAGE.X";
    case ACT_AREA: return "ACT.X";
    default: return nullptr;
    }
}

// The file name in the current folder with the slot digit after the first "." of the name.
std::string SlotPath(const char* name, int n) {
    std::string path = DbFilePath(name);
    const size_t sep = path.find_last_of('\\');
    // The search starts behind the last backslash, so a dot in the subfolder's name is not taken
    // for the one before the slot.
    const size_t dot = path.find('.', sep == std::string::npos ? 0 : sep + 1);
    if (dot != std::string::npos && dot + 1 < path.size()) path[dot + 1] = static_cast<char>('0' + n);
    return path;
}

std::string BaseName(const std::string& path) {
    const size_t sep = path.find_last_of('\\');
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

// The prompt text serves as the printf format and receives the bare file name as its one argument,
// so a prompt passed here must have no other conversion than a single %s. A long result is cut to
// fit the buffer.
void ShowFileMessage(int prompt, const std::string& path) {
    char text[300];
    snprintf(text, sizeof text, ui::PromptText(prompt), BaseName(path).c_str());
    ShowDbMessage(text);
}

// Creates each missing folder of a path ending in a backslash.
void EnsureFolder(const std::string& folder) {
    // Starting at 1 skips the leading backslash. For "\Storage Card\RSP\2\" the parts tried are
    // "\Storage Card", "\Storage Card\RSP" and "\Storage Card\RSP\2", parents first because a
    // folder can only be made inside an existing one. Anything behind the last backslash is not
    // created.
    for (size_t at = folder.find('\\', 1); at != std::string::npos; at = folder.find('\\', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (plat::get_attributes(part) == plat::kInvalidAttributes) plat::create_directory(part);
    }
}

}  // namespace

// ---------------------------------------------------------------- names

const char* DbFilePath(const char* name) {
    static char fname[50];
    std::string path = kVocFolder;
    if (dbFolders.db_subdir[0]) {
        path += dbFolders.db_subdir;
        path += '\\';
    }
    path += name ? name : "";
    // At most 48 characters pass. The longest regular case fits: 18 for the base folder, 18 for
    // the subfolder, 1 for the backslash and 10 for "SETTINGS.X" make 47. A longer file name or
    // subfolder limit needs a larger buffer.
    if (!DB_CHECK(path.size() < sizeof(fname) - 1, "strlen(fname) < sizeof(fname) - 1")) {
        fname[0] = '\0';
        return fname;
    }
    memcpy(fname, path.c_str(), path.size() + 1);
    return fname;
}

bool SetDbSubdir(const char* folder) {
    // Clearing comes first, so each refusal below leaves no subfolder selected rather than the
    // previous one.
    dbFolders.db_subdir[0] = '\0';
    if (folder == nullptr || folder[0] == '\0') return true;
    const size_t len = strlen(folder);
    if (!DB_CHECK(len < sizeof(dbFolders.db_subdir) - 1, "strlen(subdir) < sizeof(db_subdir)-1")) return false;
    if (!FRAME_CHECK(plat::valid_data_name(folder))) return false;
    memcpy(dbFolders.db_subdir, folder, len + 1);
    return true;
}

std::string KeysFilePath(int n) { return SlotPath("KEYS.X", n); }
std::string SettingsFilePath(int n) { return SlotPath("SETTINGS.X", n); }

std::string DbAreaFilePath(int area, int n) {
    const char* name = AreaFileName(area);
    return name ? SlotPath(name, n) : std::string();
}

// ---------------------------------------------------------------- whole-file helpers

int64_t ReadFileAll(plat::File& file, void* destination, size_t capacity) {
    char* piece = static_cast<char*>(frame::BufAlloc(22, kPiece));
    int64_t total = 0;
    bool good = piece != nullptr;
    while (good) {
        const int64_t got = file.read(piece, kPiece);
        if (got < 0) {
            good = false;
        } else if (got == 0) {
            break;
        } else if (static_cast<uint64_t>(total + got) > capacity) {
            good = false;
        } else {
            memcpy(static_cast<char*>(destination) + total, piece, static_cast<size_t>(got));
            total += got;
        }
    }
    if (piece) frame::BufFree(&piece);
    file.close();
    return good ? total : -1;
}

// For 20000 bytes the pieces are 8192, 8192 and 3616. With count 0 nothing is written and the
// result is 0, which is not a failure.
int64_t WriteFileAll(plat::File& file, const void* source, size_t count) {
    char* piece = static_cast<char*>(frame::BufAlloc(76, kPiece));
    size_t done = 0;
    bool good = piece != nullptr;
    while (good && done < count) {
        const size_t bytes = count - done < kPiece ? count - done : kPiece;
        if (!FRAME_CHECK(bytes > 0)) break;
        memcpy(piece, static_cast<const char*>(source) + done, bytes);
        good = file.write(piece, bytes);
        if (good) done += bytes;
    }
    if (piece) frame::BufFree(&piece);
    file.close();
    return good ? static_cast<int64_t>(done) : -1;
}

// ---------------------------------------------------------------- area files

int DbSaveArea(int area) {
    if (!AreaFileName(area)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return 0;
    }
    const std::string path = DbAreaFilePath(area, CurrentArea());
    std::vector<uint8_t> bytes{'D', 'B', '1'};
    {
        // The lock covers only the copy into the vector. The slow write to the card works from
        // that copy, so this function does not hold up the display and timer threads while it
        // writes.
        DbLockGuard lock;
        uint8_t* start;
        uint8_t* end;
        if (!AreaRange(area, &start, &end)) return 0;
        const ptrdiff_t length = end - start - MAIN_LINK_SIZE;
        if (!FRAME_CHECK(length >= 0)) return 0;
        bytes.insert(bytes.end(), start, start + length);
    }
    if (!plat::write_file_atomic(path, bytes.data(), bytes.size())) {
        // A full or pulled card: the area stays dirty and SaveAllData tells the user.
        plat::trace("dbase", "save failed %s (%s)", path.c_str(), plat::file_error_name(plat::file_last_error()));
        return 0;
    }
    plat::trace("dbase", "saved %s %zu bytes", path.c_str(), bytes.size());
    return 1;
}

int DbLoadArea(int area, int slot) {
    if (!AreaFileName(area)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return -1;
    }
    return DbLoadAreaFile(area, DbAreaFilePath(area, slot));
}

int DbLoadAreaFile(int area, const std::string& path) {
    // Assertion texts indexed by area number. The null places are 0 and 5, which AreaFileName
    // turns away before the table is used.
    static const char* const kEmptyChecks[8] = {
        nullptr,
        "SpellAreaStart - SeqAreaStart == sizeof(MainLinkSTRUCT)",
        "DictAreaStart - SpellAreaStart == sizeof(MainLinkSTRUCT)",
        "ToolsAreaStart - DictAreaStart == sizeof(MainLinkSTRUCT)",
        "EndOfIrDB - IrAreaStart == sizeof(MainLinkSTRUCT)",
        nullptr,
        "ActAreaStart - PageAreaStart == sizeof(MainLinkSTRUCT)",
        "EndOfDB - ActAreaStart == sizeof(MainLinkSTRUCT)",
    };
    if (!AreaFileName(area)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return -1;
    }
    // Without the memory blocks there is nowhere to load to; this refusal shows no message.
    if (!DbMemoryReady()) return -1;
    // Loading into an area that holds records would break its order: refused.
    if (DbAreaSize(area) != MAIN_LINK_SIZE) {
        frame::AssertFailed(kEmptyChecks[area], __FILE__, __LINE__);
        return -1;
    }
    // AreaFileName has accepted the area, so this is a real flag. For other areas DbAreaDirtyFlag
    // gives DIRTY_FLAGS, which would index one past the end of DbDirty.
    const int flag = DbAreaDirtyFlag(area);
    plat::File file;
    // A missing file is an ordinary case, as for a user area never saved: the result is 0 and the
    // dirty flag stays as it was.
    if (!file.open(path, plat::kFileRead, plat::Disposition::OpenExisting)) return 0;
    const int64_t size = file.size();
    uint8_t head[3] = {};
    const int64_t got = file.read(head, sizeof head);
    if (size < 3 || got != 3) {
        file.close();
        // The area is empty but not marked for writing, so a save without force does not replace
        // the refused file with an empty one until something in the area changes.
        DbDirty[flag] = false;
        plat::trace("dbase", "refused %s: shorter than its header", path.c_str());
        ShowFileMessage(ui::PROMPT_FILE_DAMAGED, path);
        return -1;
    }
    if (head[0] != 'D' && head[1] != 'B') {
        file.close();
        DbDirty[flag] = false;
        plat::trace("dbase", "refused %s: header", path.c_str());
        ShowDbMessage("Old database! Load aborted! Call ZYN Service!");
        return -1;
    }
    const int64_t n = size - 3;
    // A header alone is the file of an empty area and counts as loaded; there is no gap to open.
    if (n == 0) {
        file.close();
        DbDirty[flag] = false;
        return 1;
    }
    int result = 1;
    std::string problem;
    {
        DbLockGuard lock;
        bool fits;
        if (area == IR_AREA) {
            fits = dbMem.ir_mem_used + n <= IRDB_MAX_MEM;
            if (!fits) frame::AssertFailed("ir_mem_used + size <= IRDB_MAX_MEM", __FILE__, __LINE__);
        } else {
            // The used count already includes the end marks of the six areas, so with all of them
            // empty (36 bytes) a file may bring up to 1999964 bytes. The sum is formed in 64 bits,
            // so a huge file size cannot wrap round and pass.
            fits = dbMem.mem_used + n <= DB_MAX_MEM;
            if (!fits) frame::AssertFailed("mem_used + size <= DB_MAX_MEM", __FILE__, __LINE__);
        }
        if (!fits) {
            file.close();
            result = -2;
        } else {
            uint8_t* start;
            uint8_t* end;
            AreaRange(area, &start, &end);
            uint8_t* const block_end = BlockEnd(area);
            // Nothing is lost in the cast, since n has just been found to fit the block.
            const int32_t gap = static_cast<int32_t>(n);
            // The gap opens at the area's start, so the area's own end mark moves up and ends up
            // right behind the loaded bytes. Loading 500 bytes into area 2 shifts areas 3, 5, 6
            // and 7 and their start pointers by 500.
            DbMoveUp(start, start + gap, static_cast<int32_t>(block_end - start));
            RecordsChanged(area);
            // If the block's end did not advance by the gap, nothing was moved. Reading now would
            // overwrite the areas behind, and closing the gap would destroy data, so this branch
            // does neither.
            if (BlockEnd(area) != block_end + gap) {
                file.close();
                problem = "no gap could be opened for it";
                result = -1;
            } else {
                // The read goes on behind the three header bytes, straight into the gap. The
                // capacity is exactly n: a file that has grown since its size was taken gives -1,
                // one that has shrunk gives less than n, and both are refused.
                const int64_t read = ReadFileAll(file, start, static_cast<size_t>(n));
                if (read != n) {
                    problem = "the file could not be read to its end";   // or it changed meanwhile
                } else {
                    // The result shows through problem: it stays empty for a sound area, and any
                    // text in it makes the load back out below.
                    DbVerifyAreaBytes(start, static_cast<size_t>(n), &problem);
                }
                if (!problem.empty()) {
                    // Closing the gap brings the end mark and the areas behind back to where they
                    // were. The used count was not raised yet, so it needs no correction.
                    DbMoveDown(start + gap, start, static_cast<int32_t>(BlockEnd(area) - (start + gap)));
                    result = -1;
                }
            }
            // The count is raised only once the bytes are accepted, which keeps it equal to the
            // distance between the block's boundaries.
            if (result == 1) {
                if (area == IR_AREA) {
                    dbMem.ir_mem_used += gap;
                } else {
                    dbMem.mem_used += gap;
                }
            }
        }
    }
    // After a load the area equals its file, so there is nothing to write back. LoadDefaultArea
    // relies on this order and sets the flag again afterwards.
    DbDirty[flag] = false;
    // The value -2 is used only inside this function; callers get -1 for both kinds of refusal.
    // The messages wait until the guard above has gone out of scope, so this function does not
    // hold the lock while a box is open.
    if (result == -2) {
        plat::trace("dbase", "refused %s: %lld bytes do not fit", path.c_str(), static_cast<long long>(n));
        ShowFileMessage(ui::PROMPT_FILE_TOO_LARGE, path);
        return -1;
    }
    if (result < 0) {
        plat::trace("dbase", "refused %s: %s", path.c_str(), problem.c_str());
        ShowFileMessage(ui::PROMPT_FILE_DAMAGED, path);
        return -1;
    }
    plat::trace("dbase", "loaded %s %lld bytes", path.c_str(), static_cast<long long>(n));
    return 1;
}

// ---------------------------------------------------------------- the other files of an area

int SaveAreaName(int n, const char* name) {
    const std::string path = SlotPath("AREA.X", n);
    // A longer name is cut to 25 bytes, and a null name writes an empty file.
    const size_t len = name ? strnlen(name, AREA_NAME_LEN) : 0;
    if (!plat::write_file_atomic(path, name ? name : "", len)) {
        plat::trace("dbase", "save failed %s", path.c_str());
        return 0;
    }
    return 1;
}

int ReadAreaName(int n, char* buffer) {
    buffer[0] = '\0';
    plat::File file;
    if (!file.open(SlotPath("AREA.X", n), plat::kFileRead, plat::Disposition::OpenExisting)) {
        frame::AssertFailed("hfile != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
        return 0;
    }
    const int64_t got = file.read(buffer, AREA_NAME_LEN);
    // At most 25 bytes were read, so the NUL lands at index 25 at the latest, the last of the 26.
    // An empty file or a failed read gives an empty name, still with result 1.
    buffer[got > 0 ? got : 0] = '\0';
    return 1;
}

int SaveKeyDefs() {
    int rows = 0, columns = 0;
    GetGridSize(frame::status.Locations, &rows, &columns);
    frame::SettingsFile file;
    if (!file.SettingsFileOpen(KeysFilePath(CurrentArea()), plat::Disposition::CreateAlways)) return 0;
    // Sections are numbered row * 16 + column, so row 2, column 5 is section 37.
    // LoadVocabularyFolder numbers the keys the same way, which holds for at most 16 columns.
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) WriteKeySection(row * 16 + column, file, row, column);
    return file.SettingsFileClose() ? 1 : 0;
}

int SaveAreaSettings() { return frame::SettingsSaveAll(DbFilePath("SETTINGS.X")) ? 1 : 0; }

int LoadAreaSettings(int n) { return frame::SettingsLoadAll(SettingsFilePath(n)); }

// ---------------------------------------------------------------- dirty flags and saving

void MarkAllDirty(int keepDictAndIr) {
    for (int f : {DIRTY_RAVU, DIRTY_AREA_NAME, DIRTY_KEYS, DIRTY_ACT, DIRTY_PAGE, DIRTY_SPELL, DIRTY_SEQ})
        DbDirty[f] = true;
    if (!keepDictAndIr)
        for (int f : {DIRTY_PREDICTION, DIRTY_IR, DIRTY_DICT}) DbDirty[f] = true;
}

namespace {
// The depth of SaveAllData calls: the index rebuild a save runs must not start another save.
int g_save_depth = 0;
}  // namespace

// The save itself, below.
int SaveAllDataNow(int force, int withProgress, int noRavuRebuild, int forceRavuRebuild);

bool DbSaving() { return g_save_depth > 0; }

// Counts the calls around the real save, so that each of its ways out lowers the depth again and
// DbSaving stays true until the outermost save has ended.
int SaveAllData(int force, int withProgress, int noRavuRebuild, int forceRavuRebuild) {
    ++g_save_depth;
    const int result = SaveAllDataNow(force, withProgress, noRavuRebuild, forceRavuRebuild);
    --g_save_depth;
    return result;
}

// The order is: check the memory, rebuild the word index if needed, write the area files, the key
// definitions, the area name and the index, then the settings and globals. A failed file does not
// stop the ones after it; it only turns the result to 0.
int SaveAllDataNow(int force, int withProgress, int noRavuRebuild, int forceRavuRebuild) {
    // A changed prediction dictionary is written with the rest.
    if (language::wpDict.WpDirty) DbDirty[DIRTY_PREDICTION] = true;
    // What is to be written, as it stands when the save begins.
    bool was[DIRTY_FLAGS];
    for (int f = 0; f < DIRTY_FLAGS; ++f) was[f] = DbDirty[f];
    bool all_written = true;
    // The progress panel this call opens: only when something is to be written and no panel
    // is open yet; it stays up until everything is written.
    std::optional<ui::ProgressBox> panel;
    bool asked_panel = false;
    auto writing = [&] {
        // The question whether to open a panel is settled at the first file due; asked_panel keeps
        // later files from opening one halfway through.
        if (withProgress && !asked_panel && ui::menuState.ProgressActive.load() == 0)
            panel.emplace(ui::PromptText(ui::PROMPT_SAVING_CHANGES), 0, ui::ProgressBox::MODE_MESSAGE);
        asked_panel = true;
        if (panel) panel->Update(0);
    };
    // Writes one file when one of its flags is set (or force); the flags are cleared only when
    // the file was written.
    auto save = [&](std::initializer_list<int> flags, bool forced, auto&& write) {
        bool due = forced;
        // The flags are read as they stand now, not from the snapshot, so marks that the index
        // rebuild has just changed are written in this same save.
        for (int f : flags) due = due || DbDirty[f];
        if (!due) return;
        writing();
        // Clearing comes before the write. A record changed by another thread while the file is
        // being written sets the flag again, and the next save picks it up; clearing afterwards
        // would lose that change.
        for (int f : flags) DbDirty[f] = false;
        if (!write()) {
            for (int f : flags)
                if (was[f] || forced) DbDirty[f] = true;
            all_written = false;
        }
    };

    bool sound = false;
    if (DbMemoryReady()) sound = DbCheck() == 1;
    // A failed check skips the whole block below, so damaged memory never replaces good area
    // files. When the memory is not allocated at all there are no areas to write, and that alone
    // does not count as a failure.
    if (!sound && DbMemoryReady()) all_written = false;
    if (sound) {
        // The word index is rebuilt before the areas are written: the rebuild refreshes the
        // masking marks of the records it reads, which this save then writes with them.
        const bool changed = was[DIRTY_SEQ] || was[DIRTY_SPELL] || was[DIRTY_KEYS] || was[DIRTY_PAGE] || was[DIRTY_ACT];
        const bool manual = frame::status.RZManualUpd != 0;
        // With automatic updating, a change or RZNeedsBuilt leads to a rebuild unless
        // noRavuRebuild is set. With manual updating only forceRavuRebuild does, and it also
        // overrides noRavuRebuild, but it still needs a change: with nothing changed it starts no
        // rebuild by itself.
        const bool rebuild = ((!manual || forceRavuRebuild) && changed && !(noRavuRebuild && !forceRavuRebuild)) ||
                             (frame::status.RZNeedsBuilt != 0 && !manual && !noRavuRebuild);
        if (rebuild) {
            writing();
            if (panel) panel->SetMessage(ui::PromptText(ui::PROMPT_RAVU_UPDATE));
            vocabfiles::RavuRebuild(panel ? &*panel : nullptr, withProgress != 0);
        }
        save({DIRTY_SEQ, DIRTY_SEQ_MASKS}, force, [] { return DbSaveArea(SEQ_AREA) == 1; });
        save({DIRTY_SPELL}, force, [] { return DbSaveArea(SPELL_AREA) == 1; });
        save({DIRTY_PAGE_MASKS, DIRTY_PAGE}, force, [] { return DbSaveArea(PAGE_AREA) == 1; });
        save({DIRTY_ACT_MASKS, DIRTY_ACT}, force, [] { return DbSaveArea(ACT_AREA) == 1; });
        save({DIRTY_DICT}, force, [] { return DbSaveArea(DICT_AREA) == 1; });
        save({DIRTY_IR}, force, [] { return DbSaveArea(IR_AREA) == 1; });
        save({DIRTY_KEYS_MASKS, DIRTY_KEYS}, force, [] { return SaveKeyDefs() == 1; });
        save({DIRTY_AREA_NAME}, force, [] { return SaveAreaName(CurrentArea(), dbFolders.CurrentAreaName) == 1; });

        // The index file comes after the rebuild, so it holds the new index and not the one from
        // before.
        save({DIRTY_RAVU}, force, [] { return vocabfiles::RavuWriteFile(CurrentArea()) == 1; });
        // Here force does not apply: the prediction files are written only when their own flag is
        // set, which a changed prediction dictionary does at the start of the save.
        save({DIRTY_PREDICTION}, false, [] { return language::SavePredictionFiles() == 1; });
    }

    // Settings and globals have no dirty flag. They are written at every save, even when the
    // memory check failed.
    if (!SaveAreaSettings()) all_written = false;
    if (!frame::SaveGlobals(frame::Globals, 0)) all_written = false;
    comm::PhoneBookSave();
    apps::RemindersSave();
    vocabfiles::VocabMaskOnSave();
    // The panel is taken down before the failure message opens.
    panel.reset();
    // After a failed memory check DbCheck has already told the user, so no second message follows.
    if (!all_written && sound) {
        plat::trace("dbase", "save incomplete");
        ShowDbMessage(ui::PromptText(ui::PROMPT_SAVE_FAILED));
    }
    return all_written ? 1 : 0;
}

int CurrentArea() { return static_cast<int32_t>(frame::Globals.Area); }

// ---------------------------------------------------------------- defaults, copies

namespace {
int LoadDefaultArea(int area, int flag) {
    // DbLoadArea refuses an area that holds records, so the area is emptied first. When the
    // default file is missing or refused, the area therefore stays empty; the earlier contents do
    // not come back.
    DbClearArea(area);
    SetDbSubdir("DEFAULT");
    // The slot has no effect here, because neither the infrared nor the dictionary file name has a
    // dot.
    const int result = DbLoadArea(area, CurrentArea());
    SetDbSubdir(nullptr);
    // The load has just cleared the flag. Setting it makes the next save write the defaults to the
    // normal folder, which by now is selected again.
    DbDirty[flag] = true;
    return result;
}
}  // namespace

int LoadDefaultIrArea() { return LoadDefaultArea(IR_AREA, DIRTY_IR); }
int LoadDefaultDictionary() { return LoadDefaultArea(DICT_AREA, DIRTY_DICT); }

int CopyOneFile(const char* source, const char* destination) {
    if (!plat::copy_file(source, destination, false)) {
        // A full or write-protected card, a read-only target: the target keeps what it held
        // (a full card fails the save that follows too, and that tells the person).
        plat::trace("dbase", "copy to \"%s\" failed (%s)", plat::trace_quoted(destination, {.latin1 = true}).c_str(), plat::file_error_name(plat::file_last_error()));
        return 0;
    }
    plat::set_attributes(destination, plat::kAttrNormal);
    return 1;
}

int CopyFiles(const char* sourceFolder, const char* destinationFolder, const char* pattern) {
    char fsource[frame::MAX_PATH];
    // The texts are joined without a separator, so both folder names must end in a backslash.
    if (strlen(sourceFolder) + strlen(pattern) >= sizeof(fsource) - 1) {
        frame::AssertFailed("strlen(fsource) < sizeof(fsource) - 1", __FILE__, __LINE__);
        return 0;
    }
    memcpy(fsource, sourceFolder, strlen(sourceFolder));
    memcpy(fsource + strlen(sourceFolder), pattern, strlen(pattern) + 1);
    const std::vector<plat::FindEntry> entries = plat::find_files(fsource);
    // The destination folder is made only when something matches, so an absent source leaves no
    // empty folder behind.
    if (entries.empty()) return 0;
    EnsureFolder(destinationFolder);
    int copied = 0;
    for (const plat::FindEntry& e : entries) {
        if (e.is_directory()) continue;
        const std::string from = std::string(sourceFolder) + e.name;
        const std::string to = std::string(destinationFolder) + e.name;
        copied += CopyOneFile(from.c_str(), to.c_str());
    }
    return copied;
}

// ---------------------------------------------------------------- vocabulary folders

int LoadVocabularyFolder(const char* folder, int withDictAndIr) {
    const bool with_folder = folder != nullptr && folder[0] != '\0';
    int slot = CurrentArea();
    if (with_folder) {
        if (!SetDbSubdir(folder)) return 0;
        // Files in a vocabulary folder carry the digit 1 whatever user area is current. What they
        // hold goes into memory, and a later save writes it under the current area's own digit.
        slot = 1;
    }
    // The settings file decides whether there is a vocabulary at all. Testing it before any load
    // is what leaves everything unchanged on result 0.
    if (!plat::file_exists(SettingsFilePath(slot))) {
        SetDbSubdir(nullptr);
        return 0;
    }
    LoadAreaSettings(slot);
    DbLoadArea(SEQ_AREA, slot);
    DbLoadArea(SPELL_AREA, slot);
    if (withDictAndIr) {
        DbLoadArea(DICT_AREA, slot);
        DbLoadArea(IR_AREA, slot);
    }
    DbLoadArea(PAGE_AREA, slot);
    DbLoadArea(ACT_AREA, slot);
    ReadKeyDefFile(slot);
    // ReadAreaName raises an assertion when the file is missing, so its presence is tested first
    // and a name is made up otherwise.
    if (plat::file_exists(SlotPath("AREA.X", slot))) {
        ReadAreaName(slot, dbFolders.CurrentAreaName);
    } else {
        snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, ui::PromptText(ui::PROMPT_AREA_N), slot);
    }
    vocabfiles::RavuReadFile(slot);

    int rows = 0, columns = 0;
    const int locations = frame::status.Locations;
    GetGridSize(locations, &rows, &columns);
    const int first_row = (locations == 1 || locations == 5 || locations == 7) ? 1 : 0;
    for (int row = first_row; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int key = row * 16 + column;
            // A key with contents of its own is passed over. Only an empty key showing an icon
            // from 0 to 143 is entered in the icon table, under the same number as key: row 2,
            // column 3 gives 35.
            if (KeyContentsAt(key)[0] != '\0') continue;
            const int icon = KeyIconAt(key);
            if (icon >= 0 && icon < 144) IconKeyTableSet(icon, row << 4 | column);
        }
    }

    // The name is copied before the selection is cleared, because the source paths below still
    // need it.
    const std::string sub = dbFolders.db_subdir;
    SetDbSubdir(nullptr);
    if (with_folder) {
        const std::string from = std::string(kVocFolder) + sub + "\\";
        const std::string digit(1, static_cast<char>('0' + CurrentArea()));
        // With folder "TRAVEL" and user area 3, "\Storage Card\VOC\TRAVEL\RSP\*.*" is copied to
        // "\Storage Card\RSP\3\". The source has no digit; the destination gets that of the
        // current area.
        CopyFiles((from + "RSP\\").c_str(), ("\\Storage Card\\RSP\\" + digit + "\\").c_str(), "*.*");
        CopyFiles((from + "Notebooks\\").c_str(), ("\\Storage Card\\Notebooks\\" + digit + "\\").c_str(), "*.*");
    }
    BuildActivityIndex();
    return 1;
}

void EraseVocabulary(int allAreas, int keepDictAndIr) {
    if (!allAreas) {
        // Areas 3 and 4 stay whatever keepDictAndIr says, since their files belong to all user
        // areas and not just to this one.
        for (int area : {ACT_AREA, PAGE_AREA, SPELL_AREA, SEQ_AREA}) DbClearArea(area);
        vocabfiles::RavuAreaInit(0);
        LoadAreaKeys();
        ResetPages();
        apps::NotebookDeleteAll();
        speech::RspDeleteAll(0, 0, -1, 0);
        // Nothing is written here. The flags make the next save replace this area's files with the
        // emptied state.
        MarkAllDirty(1);
        vocabfiles::VocabMaskReset(CurrentArea());
        BuildActivityIndex();
        return;
    }
    // The conditions are tested from left to right, so the question about the contacts appears
    // only outside doing_mti and when the dictionary and infrared codes are to go as well.
    EraseAllAreas(keepDictAndIr, !device::doing_mti && !keepDictAndIr && EraseContactsToo());
}

bool EraseContactsToo() {
    return comm::bPhoneBookExists && ui::PromptBox(ui::MB_YESNO, ui::PROMPT_ERASE_CONTACTS) == ui::MB_ANSWER_YES;
}

void EraseAllAreas(int keepDictAndIr, bool contacts) {
    if (!device::doing_mti) {
        // This empties area 5 too, unlike the other branch, which clears areas one by one and
        // leaves area 5 alone; the toolbox load follows for that reason.
        DbInitMemory(0);
        vocabfiles::MtiLoadToolbox();
        if (keepDictAndIr) {
            // The two areas come back from their files on the card, so this has to happen before
            // the loop below, whose forced saves write both files again from memory.
            DbLoadArea(DICT_AREA, CurrentArea());
            DbLoadArea(IR_AREA, CurrentArea());
        } else if (contacts) {
            comm::PhoneBookClear();
        }
    } else {
        for (int area : {ACT_AREA, PAGE_AREA, SPELL_AREA, SEQ_AREA}) DbClearArea(area);
        vocabfiles::RavuAreaInit(0);
        DbClearArea(IR_AREA);
        DbClearArea(DICT_AREA);
    }
    frame::SettingsReset(frame::status);
    // SETTINGS files hold the saved copies along with the live settings, so without this the loop
    // would write the old copies back for every user area.
    for (frame::StatusRecord& copy : frame::SavedSettings) frame::SettingsReset(copy);
    // Each pass makes one user area current and saves the emptied vocabulary under its digit.
    // Counting down from 6 leaves area 1 current at the end.
    for (int area = NUM_USER_AREAS; area >= 1; --area) {
        frame::GlobalSettingSet(frame::Globals.Area, area, 1);
        snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, ui::PromptText(ui::PROMPT_AREA_N), area);
        DbDirty[DIRTY_AREA_NAME] = true;
        LoadAreaKeys();
        ResetPages();
        apps::NotebookDeleteAll();
        speech::RspDeleteAll(0, 0, -1, 0);
        // Force is needed: DbInitMemory and each earlier pass clear dirty flags, and a file not
        // written here would keep its old records.
        SaveAllData(1, 0, 0, 0);
        vocabfiles::VocabMaskReset(area);
    }
    if (!keepDictAndIr) {
        DeleteImportedIcons();
        vocabfiles::SceneDeleteFiles("*");
    }
    BuildActivityIndex();
}

}  // namespace vocab
