// Vocabulary-wide edits: renaming an icon everywhere, copying and erasing sequences by prefix.
#include "areaedits.h"

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "dbase.h"
#include "keys.h"
#include "device/rsp_files.h"
#include "platform/trace.h"
#include "record_parts.h"
#include "seqkeys.h"
#include "speech/Digspch.h"

namespace vocab {

namespace {

// The length is tested first, so memcmp never reads past the end of a short key. With skip 1 the
// leading "0" of a spelling entry is passed over: a key of 4 bytes can match a prefix of at most
// 3.
bool BeginsWith(const DbRecordInfo& info, const uint8_t* prefix, int len, int skip) {
    if (info.key_len < skip + len) return false;
    return memcmp(info.key + skip, prefix, len) == 0;
}

// Gathers the matches before the caller changes the area, so no record is added or deleted during
// the walk. It also keeps a copy from feeding itself: copying A to A B makes new records that
// begin with A too.
std::vector<DbRecordInfo> RecordsBeginning(int area, const uint8_t* prefix, int len, int skip) {
    std::vector<DbRecordInfo> out;
    DbForEachRecord(area, [&](const DbRecordInfo& info) {
        if (skip && info.key[0] != '0') return;
        if (BeginsWith(info, prefix, len, skip)) out.push_back(info);
    });
    return out;
}

}  // namespace

int ChangeAllOccurrences(const char* from, const char* to) {
    int count = 0;
    for (int slot = 0; slot < KEY_SLOTS; ++slot) {
        KeyRecord& key = keysState.KeyGrid[slot];
        if (strcasecmp(key.IconFile, from) != 0) continue;
        KeyTextCopy(key.IconFile, to);
        DbDirty[DIRTY_KEYS] = true;
        ++count;
    }
    std::vector<DbRecordInfo> hits;
    DbForEachRecord(SEQ_AREA, [&](const DbRecordInfo& info) {
        if ((info.flags & RF_ICON) && strcasecmp(info.icon, from) == 0) hits.push_back(info);
    });
    for (const DbRecordInfo& info : hits) {
        // The other parts are taken over from the record, so the rewrite changes nothing but the
        // icon name. One that fails is not counted.
        RecordParts parts = PartsOfRecord(info);
        parts.iconName = to;
        if (DbReplaceRecord(SEQ_AREA, info.key, info.key_len, parts) == DB_OK) ++count;
    }
    if (count) ClearKeyCache();
    plat::trace("area", "icon %s renamed %s: %d", from, to, count);
    return count;
}

SequenceCopy CopySequences(const uint8_t* from, int fromLen, const uint8_t* to, int toLen,
                           const std::function<bool()>& overwrite) {
    SequenceCopy result;
    int asked = -1;   // -1 not asked, 0 keep, 1 overwrite
    // The sequences go first, then their spelling entries. The counters follow the sequences
    // alone, except full, which counts both.
    for (int pass = 0; pass < 2; ++pass) {
        const int area = pass == 0 ? SEQ_AREA : SPELL_AREA;
        const int skip = pass;   // the spelling area's entries begin with "0"
        for (const DbRecordInfo& info : RecordsBeginning(area, from, fromLen, skip)) {
            if (pass == 0) ++result.considered;
            const int rest = info.key_len - skip - fromLen;
            // The leading "0" is not counted as an icon. Replacing 2 icons by 4 in a sequence of 5
            // leaves rest 3 and needs 7.
            if (toLen + rest > DB_MAX_ICONS) {
                if (pass == 0) ++result.too_long;
                continue;
            }
            uint8_t key[DB_MAX_KEY];
            int n = 0;
            if (skip) key[n++] = '0';
            memcpy(key + n, to, toLen);
            n += toLen;
            memcpy(key + n, info.key + skip + fromLen, rest);
            n += rest;
            const int found = DbFindRecord(area, key, n);
            // A result of exactly 1 is the hidden case. With bit 2 set the key itself is stored,
            // so 3 goes on to the overwrite question.
            if (pass == 0 && found == 1) {
                ++result.hidden;
                continue;
            }
            if (found & 2) {
                // Asked at the first clash and remembered for both passes; without a clash the
                // question never appears.
                if (asked < 0) asked = overwrite() ? 1 : 0;
                if (!asked) {
                    if (pass == 0) ++result.kept;
                    continue;
                }
            }
            const int written = DbReplaceRecord(area, key, n, PartsOfRecord(info));
            if (written == DB_OK) {
                if (pass == 0) ++result.copied;
            } else if (written == DB_FULL) {
                ++result.full;
            }
        }
    }
    ClearKeyCache();
    plat::trace("area", "sequences copied %d of %d (long %d, hidden %d, kept %d, full %d)", result.copied,
                result.considered, result.too_long, result.hidden, result.kept, result.full);
    return result;
}

int EraseSequences(const uint8_t* prefix, int len) {
    // An empty prefix would match every record and erase the whole area.
    if (len < 1) return 0;
    int erased = 0;
    // Each sequence goes with its recording, as ERASE-CORE erases one.
    for (const DbRecordInfo& info : RecordsBeginning(SEQ_AREA, prefix, len, 0)) {
        // A sequence that cannot be deleted keeps its recording.
        if (DbDeleteRecord(SEQ_AREA, info.key, info.key_len) != DB_OK) continue;
        device::RspDelete(0, info.key, info.key_len, 'M');
        ++erased;
    }
    for (const DbRecordInfo& info : RecordsBeginning(SPELL_AREA, prefix, len, 1))
        DbDeleteRecord(SPELL_AREA, info.key, info.key_len);
    ClearKeyCache();
    plat::trace("area", "sequences erased %d", erased);
    return erased;
}

}  // namespace vocab
