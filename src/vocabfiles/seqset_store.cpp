// Storing sequence sets (seqset_store.h): the item stream of the current masks, its pieces,
// the replacement of a set only when the new one fits, deleting a set's records, the naming
// dialog and the set operations by name.
#include "seqset_store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "VocMask.h"
#include "divevav_pending.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "device/io.h"
#include "device/tones.h"
#include "platform/trace.h"
#include "seqlists.h"
#include "seqsets.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/textentry.h"
#include "wordlists.h"

namespace vocabfiles {

namespace {

constexpr uint8_t kStoreToolLetter = 'L';
constexpr uint8_t kStoreHeaderLetter = 'H';
constexpr uint8_t kStorePageKey = 144;
constexpr uint8_t kStoreActKey = 240;
constexpr int kStoreLastFrame = 15;   // 240 + 15 would be the item terminator
// What one record costs beyond its key and message: the size and flag words, the label with
// its length, and a group head when it opens a new group (an upper bound).
constexpr int kStoreRecordOverhead = 4 + 1 + vocab::DB_MAX_LABEL + 8 + vocab::MAIN_LINK_SIZE;

std::array<uint8_t, 3> DirectoryKey(int number) {
    return {SET_DIRECTORY_KEY, static_cast<uint8_t>(number & 255), static_cast<uint8_t>(number >> 8)};
}

// Whether a record of sections 4 to 6 is stored: a marked record whose word the index does
// not list under this key, whose shown mark disagrees with its being function-only.
bool StoreKeyException(const vocab::DbRecordInfo& r, const uint8_t* path, int pathLen) {
    const int markA = (r.flags & vocab::RF_MARK_A) ? 1 : 0;
    const int markB = (r.flags & vocab::RF_MARK_B) ? 1 : 0;
    const std::string message = r.message.substr(0, vocab::DB_MAX_MESSAGE);
    if (PathInWordList(message.c_str(), path, pathLen, markA, markB)) return false;
    const bool functionOnly = IsFunctionOnlyMessage(message.c_str()) != 0;
    return markB ? !functionOnly : functionOnly;
}

// A record found in a walk, kept until the walk is over (the exception test reads other
// records).
struct StoreKeyRecord {
    int number;   // page or activity, for the order of the sections
    vocab::DbRecordInfo info;
};

// Section 1: the unmasked entries' paths (a path holding the terminator byte cannot be an
// item and is left out).
int AppendSequences(SetStreamBuilder& b) {
    int written = 0;
    for (int i = 0; i < SeqLists.count && SeqLists.all; ++i) {
        const SeqRecord* e = SeqLists.all[i];
        const int len = std::clamp(e->len, 0, SEQ_PATH_MAX);
        if (len <= 0 || e->masked) continue;
        if (std::find(e->path, e->path + len, SET_ITEM_END) != e->path + len) continue;
        if (AppendSetItem(b, e->path, len) < 0) return -1;
        ++written;
    }
    return written;
}

// Section 2: 199, the list's length and its codes. A code 255 cannot stand in an item and a
// length must fit its one byte: such codes are left out.
int AppendFunctionList(SetStreamBuilder& b) {
    std::vector<uint8_t> item = {SET_FUNCTION_LIST, 0};
    vocab::DbRecordInfo info;
    const uint8_t key[1] = {SET_FUNCTION_LIST};
    if (vocab::DbInspectRecord(vocab::SPELL_AREA, key, 1, &info)) {
        for (unsigned char c : info.message) {
            if (c == SET_ITEM_END) continue;
            if (item.size() - 2 >= 255) break;
            item.push_back(c);
        }
        item[1] = static_cast<uint8_t>(item.size() - 2);
    }
    return AppendSetItem(b, item.data(), static_cast<int>(item.size()));
}

// Section 3: the shown grid keys, slot + 1 each.
int AppendGridKeys(SetStreamBuilder& b) {
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::status.Locations, &rows, &columns);
    std::vector<uint8_t> slots;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int slot = r * 16 + c;
            if (slot >= vocab::KEY_SLOTS) continue;
            const bool taken = vocab::bIsActTool(slot) || (!vocab::bIsActRowKey(slot) && vocab::KeyContentsAt(slot)[0] != 0);
            if (taken && vocab::keysState.KeyGrid[slot].bMasked == 0) slots.push_back(static_cast<uint8_t>(slot + 1));
        }
    return AppendSetItem(b, slots.data(), static_cast<int>(slots.size()));
}

// Sections 4 to 6: page keys, activity keys and stored sequences that differ from what the
// masks would give them. Returns the number of items, -1 on a failure.
int AppendKeyExceptions(SetStreamBuilder& b) {
    std::vector<StoreKeyRecord> pages, acts, seqs;
    // Page 3's keys live in the toolbox area; the page area's own copies of page 3 are not
    // what the program shows.
    auto takePage = [&](const vocab::DbRecordInfo& r) {
        if (r.key_len != 3 || r.key[0] >= 64 || r.key[2] >= kStorePageKey) return;
        pages.push_back({r.key[0] | r.key[1] << 6, r});
    };
    vocab::DbForEachRecord(vocab::PAGE_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len == 3 && r.key[0] == 3 && r.key[1] == 0) return;
        takePage(r);
    });
    vocab::DbForEachRecord(vocab::TOOLS_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len == 3 && r.key[0] == 3 && r.key[1] == 0) takePage(r);
    });
    const int keysPerRow = vocab::KeysPerRow();
    vocab::DbForEachRecord(vocab::ACT_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len != 4 || r.key[0] >= 64 || r.key[3] >= keysPerRow) return;
        if (r.key[2] >= kStoreLastFrame) return;
        acts.push_back({r.key[0] | r.key[1] << 6, r});
    });
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len < 1 || r.key_len > vocab::DB_MAX_ICONS || r.key[0] >= kStorePageKey - 1) return;
        seqs.push_back({r.key[0], r});
    });
    auto byNumber = [](const StoreKeyRecord& x, const StoreKeyRecord& y) { return x.number < y.number; };
    std::stable_sort(pages.begin(), pages.end(), byNumber);
    std::stable_sort(acts.begin(), acts.end(), byNumber);

    int written = 0;
    auto add = [&](const StoreKeyRecord& k, const uint8_t* path, int len) {
        if (!StoreKeyException(k.info, path, len)) return 0;
        if (AppendSetItem(b, path, len) < 0) return -1;
        ++written;
        return 1;
    };
    for (const StoreKeyRecord& k : pages) {
        const uint8_t path[4] = {kStorePageKey, static_cast<uint8_t>((k.number & 63) + 1), static_cast<uint8_t>((k.number >> 6) + 1),
                                 static_cast<uint8_t>(k.info.key[2] + 1)};
        if (add(k, path, 4) < 0) return -1;
    }
    for (const StoreKeyRecord& k : acts) {
        const uint8_t path[4] = {static_cast<uint8_t>(kStoreActKey + k.info.key[2]), static_cast<uint8_t>((k.number & 63) + 1),
                                 static_cast<uint8_t>((k.number >> 6) + 1), static_cast<uint8_t>(k.info.key[3] + 1)};
        if (add(k, path, 4) < 0) return -1;
    }
    for (const StoreKeyRecord& k : seqs) {
        uint8_t path[vocab::DB_MAX_ICONS];
        for (int i = 0; i < k.info.key_len; ++i) path[i] = static_cast<uint8_t>(k.info.key[i] + 1);
        if (add(k, path, k.info.key_len) < 0) return -1;
    }
    return written;
}

// Section 7: the activities of the directory that stay visible while masking.
int AppendVisibleActivities(SetStreamBuilder& b) {
    std::vector<uint8_t> item;
    const int n = vocab::NumberOfActivities();
    for (int p = 0; p < n && p < vocab::MAX_ACTIVITIES; ++p) {
        const int a = vocab::actState.ActivityIndexTable[p];
        if (a == 0xFFFF) continue;
        vocab::DbRecordInfo info;
        const uint8_t key[3] = {kStoreHeaderLetter, static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)};
        if (!vocab::DbInspectRecord(vocab::ACT_AREA, key, 3, &info) || !(info.flags & vocab::RF_MARK_B)) continue;
        item.push_back(static_cast<uint8_t>(a & 63));
        item.push_back(static_cast<uint8_t>(a >> 6));
    }
    return AppendSetItem(b, item.data(), static_cast<int>(item.size()));
}

// The bytes the set's records take now (0 when it has none).
int64_t StoredSetBytes(int number) {
    int64_t bytes = 0;
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len < 3 || r.key[1] != (number & 255) || r.key[2] != (number >> 8)) return;
        if ((r.key[0] == SET_DIRECTORY_KEY && r.key_len == 3) || r.key[0] == SET_PIECE_KEY) bytes += r.size_word & vocab::RS_SIZE;
    });
    return bytes;
}

// Whether the pieces and a directory record fit in the room left once the old set is gone.
bool SetFits(int number, const std::vector<std::string>& pieces) {
    if (pieces.size() >= static_cast<size_t>(SET_PIECES_MAX)) return false;
    int64_t need = 3 + 1 + kStoreRecordOverhead;
    for (const std::string& p : pieces) need += static_cast<int64_t>(p.size()) + 4 + kStoreRecordOverhead;
    const int64_t room = static_cast<int64_t>(vocab::DB_MAX_MEM) - vocab::dbMem.mem_used + StoredSetBytes(number);
    return need <= room;
}

int WriteDirectory(int number, const char* name, int pieces) {
    const auto key = DirectoryKey(number);
    const char count = static_cast<char>(pieces);
    return vocab::DbReplaceRecord(vocab::SEQ_AREA, key.data(), 3, {.message = &count, .messageLen = 1, .label = name});
}

void SayNoRoomForSet(const char* name) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SEQUENCE_SET_NO_ROOM], name);
    ui::message_box(ui::MB_OK, text);
}

void ReportSetWrite(int result) {
    frame::AssertFailed(result == vocab::DB_FULL ? "DB out of memory!" : "Error saving Sequence Set", __FILE__, __LINE__);
}

}  // namespace

int AppendSetItem(SetStreamBuilder& b, const uint8_t* bytes, int length) {
    if (length < 0 || length + 1 > SET_PIECE_MAX) return -1;
    if (length > 0 && std::find(bytes, bytes + length, SET_ITEM_END) != bytes + length) return -1;
    if (static_cast<int>(b.current.size()) + length + 1 > SET_PIECE_MAX) {
        b.pieces.push_back(std::move(b.current));
        b.current.clear();
    }
    if (length > 0) {
        b.current.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        ++b.items;
    }
    b.current += static_cast<char>(SET_ITEM_END);
    return static_cast<int>(b.current.size());
}

std::vector<std::string> BuildSeqSetPieces(int* items) {
    SetStreamBuilder b;
    // Sections 1 and 4 to 6 end with an empty item, and with two when they wrote none.
    auto closeList = [&](int written) {
        if (written == 0) AppendEmptySetItem(b);
        AppendEmptySetItem(b);
    };
    int written = AppendSequences(b);
    if (written >= 0) {
        closeList(written);
        written = AppendFunctionList(b);
    }
    if (written >= 0) {
        AppendEmptySetItem(b);
        written = AppendGridKeys(b);
    }
    if (written >= 0) {
        AppendEmptySetItem(b);
        written = AppendKeyExceptions(b);
    }
    if (written >= 0) {
        closeList(written);
        AppendVisibleActivities(b);
    }
    b.pieces.push_back(std::move(b.current));
    if (items) *items = b.items;
    return b.pieces;
}

int StoreSetPiece(const char* name, uint8_t* pieceKey, const char* buffer, int length, int* pieceCounter, int items) {
    const int result = vocab::DbWriteRecord(vocab::SEQ_AREA, pieceKey, 4, {.message = buffer, .messageLen = length});
    ++*pieceCounter;
    pieceKey[3] = static_cast<uint8_t>(*pieceCounter & 255);
    if (result != vocab::DB_OK) ReportSetWrite(result);
    if (*pieceCounter > SEQ_SET_MAX) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SEQUENCE_SET_FULL], name, items);
        ui::message_box(ui::MB_OK, text);
        return 0;
    }
    return result == vocab::DB_OK ? 1 : 0;
}

int SaveSequenceSet(int number, int dialog) {
    if (number < 0 || number >= SEQ_SET_MAX) return 0;
    std::unique_ptr<ui::ProgressBox> panel;
    if (!ui::menuState.ProgressActive) panel = std::make_unique<ui::ProgressBox>(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
    ui::WaitWake(0, 0);
    const auto dirKey = DirectoryKey(number);
    vocab::DbRecordInfo dir;
    if (!vocab::DbInspectRecord(vocab::SEQ_AREA, dirKey.data(), 3, &dir)) return 0;
    const std::string name = dir.label;
    int items = 0;
    const std::vector<std::string> pieces = BuildSeqSetPieces(&items);
    const std::string traceName = plat::latin1_to_utf8(name);
    if (!SetFits(number, pieces)) {
        // The old set stays as it was stored.
        plat::trace("seqset", "save \"%s\" number %d does not fit: pieces %zu items %d", plat::trace_quoted(traceName, {.latin1 = true}).c_str(), number, pieces.size(), items);
        if (panel) panel->Close();
        if (dialog >= 0) SayNoRoomForSet(name.c_str());
        return 0;
    }
    if (!DeleteSequenceSetRecords(number)) return 0;
    uint8_t pieceKey[4] = {SET_PIECE_KEY, static_cast<uint8_t>(number & 255), static_cast<uint8_t>(number >> 8), 0};
    int counter = 0;
    for (const std::string& piece : pieces)
        if (!StoreSetPiece(name.c_str(), pieceKey, piece.data(), static_cast<int>(piece.size()), &counter, items)) break;
    const int result = WriteDirectory(number, name.c_str(), counter);
    if (result != vocab::DB_OK) ReportSetWrite(result);
    // Set records hold no words: the word index needs no rebuild for them.
    vocab::SaveAllData(0, 0, 1, 0);
    plat::trace("seqset", "save \"%s\" number %d pieces %d items %d", plat::trace_quoted(traceName, {.latin1 = true}).c_str(), number, counter, items);
    return result == vocab::DB_OK && counter == static_cast<int>(pieces.size()) ? 1 : 0;
}

int DeleteSequenceSetRecords(int number) {
    // A walk of the area in key order: the database's search positions and its changed
    // marker are not touched by it.
    const auto dirKey = DirectoryKey(number);
    if (vocab::DbFindRecord(vocab::SEQ_AREA, dirKey.data(), 3) & 2) {
        if (vocab::DbDeleteRecord(vocab::SEQ_AREA, dirKey.data(), 3) != vocab::DB_OK)
            frame::AssertFailed("retval == DB_OK", __FILE__, __LINE__);
    }
    std::vector<std::vector<uint8_t>> keys;
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len >= 3 && r.key[0] == SET_PIECE_KEY && r.key[1] == dirKey[1] && r.key[2] == dirKey[2])
            keys.emplace_back(r.key, r.key + r.key_len);
    });
    for (const std::vector<uint8_t>& key : keys)
        if (vocab::DbDeleteRecord(vocab::SEQ_AREA, key.data(), static_cast<int>(key.size())) != vocab::DB_OK) return 0;
    return 1;
}

int FindFreeSetNumber() {
    std::vector<bool> taken(SEQ_SET_MAX, false);
    vocab::DbForEachRecord(vocab::SEQ_AREA, [&](const vocab::DbRecordInfo& r) {
        if (r.key_len == 3 && r.key[0] == SET_DIRECTORY_KEY) {
            const int n = r.key[1] | r.key[2] << 8;
            if (n < SEQ_SET_MAX) taken[n] = true;
        }
    });
    for (int n = 0; n < SEQ_SET_MAX; ++n)
        if (!taken[n]) return n;
    return -1;
}

// ---------------------------------------------------------------- by name

namespace {

void SetListInUse(const char* name, int loaded, int modified) {
    frame::StringSettingCopy(frame::status.VocMaskListName, name);
    frame::IntSettingSet(frame::status.VocMaskListLoaded, loaded);
    frame::IntSettingSet(frame::status.bVocMaskListModified, modified);
}

// Saves as the named set: its own number when the name is taken, else a new one. created
// tells whether a new directory record was made (and is taken away again on failure).
int SaveUnderName(const char* name, int number, bool created, int dialog) {
    const int saved = SaveSequenceSet(number, dialog);
    if (!saved && created) {
        const auto key = DirectoryKey(number);
        vocab::DbDeleteRecord(vocab::SEQ_AREA, key.data(), 3);
    }
    if (saved) SetListInUse(name, 2, 0);
    return saved;
}

int SaveNewSet(const char* name, int dialog) {
    const int number = FindFreeSetNumber();
    if (number < 0 || WriteDirectory(number, name, 0) != vocab::DB_OK) return 0;
    return SaveUnderName(name, number, true, dialog);
}

void RedrawMenuUnless(int dialog) {
    if (!dialog) ui::MenuRedraw();
}

}  // namespace

int SaveSequenceSetNamed(const char* name) {
    if (!name || !name[0] || strlen(name) > static_cast<size_t>(vocab::DB_MAX_LABEL)) return 0;
    int number = -1, pieces = 0;
    if (FindSequenceSet(name, &number, &pieces)) return SaveUnderName(name, number, false, -1);
    return SaveNewSet(name, -1);
}

int RenameSequenceSet(const char* oldName, const char* newName) {
    if (!oldName || !newName || !newName[0] || strlen(newName) > static_cast<size_t>(vocab::DB_MAX_LABEL)) return 0;
    int number = -1, pieces = 0;
    // The same set under another spelling of its name may be renamed; another set's name not.
    if (FindSequenceSet(newName, &number, &pieces) && frame::stricmp(oldName, newName) != 0) return 0;
    if (!FindSequenceSet(oldName, &number, &pieces)) return 0;
    const int result = WriteDirectory(number, newName, pieces);
    if (result != vocab::DB_OK) return 0;
    if (strcmp(frame::status.VocMaskListName, oldName) == 0) frame::StringSettingCopy(frame::status.VocMaskListName, newName);
    vocab::SaveAllData(0, 0, 1, 0);
    return 1;
}

int SaveSequenceSetDialog(int dialog, int rename, const char* oldName) {
    char name[MASK_NAME_SIZE] = {};
    if (rename && oldName)
        snprintf(name, sizeof name, "%s", oldName);
    else if (frame::status.VocMaskListLoaded)
        snprintf(name, sizeof name, "%s", static_cast<const char*>(frame::status.VocMaskListName));
    int length = 0;
    int entered = 0;
    {
        KeepPageUnderMenu keep;
        entered = vocab::EditTextBuffer(MASK_NAME_SIZE - 1, name, &length, ui::TXT[ui::PROMPT_ENTER_SEQUENCE_SET_NAME], 0, nullptr, 0);
    }
    // The menu and its status line come back whatever the answer.
    if (!entered) {
        ui::MenuRedraw();
        DrawMaskStatus();
        return 0;
    }
    name[std::clamp(length, 0, MASK_NAME_SIZE - 1)] = 0;
    if (!name[0]) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_MUST_ENTER_LIST_NAME);
        ui::MenuRedraw();
        DrawMaskStatus();
        return 0;
    }
    int number = -1, pieces = 0;
    const bool taken = FindSequenceSet(name, &number, &pieces) != 0;
    char text[ui::MAX_MSGBOX_LEN + 1];
    int result = 0;
    if (rename) {
        if (taken && frame::stricmp(name, oldName ? oldName : "") != 0) {
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SEQUENCE_SET_EXISTS], name);
            ui::message_box(ui::MB_OK, text);
        } else {
            result = RenameSequenceSet(oldName ? oldName : "", name);
        }
    } else if (taken) {
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SEQUENCE_SET_REPLACE_Q], name);
        if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) {
            RedrawMenuUnless(dialog);
            DrawMaskStatus();
            return 0;
        }
        result = SaveUnderName(name, number, false, dialog);
    } else {
        result = SaveNewSet(name, dialog);
    }
    plat::trace("seqset", "dialog \"%s\" rename %d result %d", plat::trace_quoted(name, {.latin1 = true}).c_str(), rename, result);
    RedrawMenuUnless(dialog);
    DrawMaskStatus();
    return result;
}

int DeleteSequenceSetByName(const char* name) {
    if (!name || !name[0]) return 0;
    for (int n = 0; n < SEQ_SET_MAX; ++n) {
        const auto key = DirectoryKey(n);
        vocab::DbRecordInfo info;
        if (!vocab::DbInspectRecord(vocab::SEQ_AREA, key.data(), 3, &info)) continue;
        if (frame::stricmp(info.label, name) != 0) continue;
        const int deleted = DeleteSequenceSetRecords(n);
        if (strcmp(frame::status.VocMaskListName, info.label) == 0) {
            SetListInUse("", 0, 1);
            DrawMaskStatus();
        }
        vocab::SaveAllData(0, 0, 1, 0);
        return deleted;
    }
    return 0;
}

namespace {

// The chosen name when the choice is in range, else null.
const char* ChosenMaskName() {
    const int i = MaskNames.chosen;
    return i >= 0 && i < MaskNames.count ? MaskNames.name[i] : nullptr;
}

// Asks the question of a prompt about a name: whether the answer was Yes.
bool AskAboutName(int prompt, const char* name) {
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::TXT[prompt], name);
    return ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES;
}

}  // namespace

int ConfirmDeleteSelectedSet() {
    const char* name = ChosenMaskName();
    if (!name || !AskAboutName(ui::PROMPT_DELETE_PERMANENTLY_Q, name)) return 0;
    return DeleteSequenceSetByName(name);
}

int ConfirmRenameSelectedSet() {
    const char* name = ChosenMaskName();
    if (!name || !AskAboutName(ui::PROMPT_RENAME_Q, name)) return 0;
    const std::string old = name;
    return SaveSequenceSetDialog(1, 1, old.c_str());
}

int LoadSequenceSetByIndex(int merge, int index) {
    if (index < 0 || index >= MaskNames.count) return 0;
    return LoadSequenceSetByName(MaskNames.name[index], merge);
}

}  // namespace vocabfiles
