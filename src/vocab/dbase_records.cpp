// The record operations: write (insert only), replace, read, delete, the mark setter and the
// inspection used by the tool.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbase.h"
#include "dbase_internal.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "platform/trace.h"

namespace vocab {

using namespace detail;

namespace {

// A record built for insertion; the size word's end bit is set when it is placed.
struct NewRecord {
    uint8_t bytes[DB_MAX_RECORD];
    int size = 0;
};

// The checks the writers and readers make on a key before they touch anything, each with its
// report; 0 when the key may be used. A reader's key must be there (a writer's missing key is
// refused by Encode); a writer's must fit the stored key.
int CheckKey(int area, const uint8_t* key, int keyLen, bool write) {
    if (keyLen <= 0 || (!write && key == nullptr)) {
        frame::AssertFailed("ilen", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    // This length is reported but not refused. The key goes on to the checks below, which do
    // return DB_BAD_KEY.
    if (keyLen > DB_MAX_ICONS && area != DICT_AREA && area != SPELL_AREA && area != ALT_AREA)
        frame::AssertFailed("ilen <= DB_MAX_ICONS || area == DICT_AREA || area == SPELL_AREA || area == ALT_AREA",
                            __FILE__, __LINE__);
    if (keyLen > DB_MAX_WORD) {
        frame::AssertFailed("ilen <= DB_MAX_WORD", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    // The stored key holds at most 31 bytes after the group's byte.
    if (write && !FRAME_CHECK(keyLen <= DB_MAX_KEY)) return DB_BAD_KEY;
    if (!ValidArea(area)) {
        frame::AssertFailed("FALSE", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    return 0;
}

// Builds the record of the writer's parts. DB_BAD_KEY for parts the format cannot hold.
int Encode(NewRecord& out, const uint8_t* key, int keyLen, const RecordParts& parts) {
    const char* const message = parts.message;
    const char* const iconName = parts.iconName;
    const char* const label = parts.label;
    const uint32_t colour = parts.colour;
    const uint8_t* const fontDef = parts.fontDef;
    const uint8_t* const ppred = parts.ppred;
    const int messageLen = parts.messageLen;
    if (key == nullptr || messageLen < 0 || (message == nullptr && messageLen > 0)) return DB_BAD_KEY;
    // Counting stops one past the limit, so an overlong name measures limit plus one and is
    // refused below. A null or empty string gives 0 and counts as absent.
    const int icon_len = iconName ? static_cast<int>(strnlen(iconName, DB_MAX_ICON_NAME + 1)) : 0;
    const int label_len = label ? static_cast<int>(strnlen(label, DB_MAX_LABEL + 1)) : 0;
    if (!FRAME_CHECK(icon_len <= DB_MAX_ICON_NAME)) return DB_BAD_KEY;
    if (!FRAME_CHECK(label_len <= DB_MAX_LABEL)) return DB_BAD_KEY;
    int dlen = messageLen;
    // An overlong message is cut and still stored, while an overlong icon name or label refuses
    // the record. The cut comes first so that the trailing space test sees the last character
    // kept.
    if (dlen > DB_MAX_MESSAGE) {
        frame::AssertFailed("dlen <= DB_MAX_MESSAGE", __FILE__, __LINE__);
        dlen = DB_MAX_MESSAGE;
    }
    // The low bits of the flags word count the key bytes stored in the record, one less than the
    // key's length because the group head holds the first byte. A three-byte key gives 2.
    uint16_t flags = static_cast<uint16_t>(keyLen - 1);
    // One trailing space becomes a flag instead of a byte: "hi " is stored as two bytes with
    // RF_TRAILING_SPACE. CopyMessage and Describe put the space back.
    if (dlen > 0 && message[dlen - 1] == ' ') {
        --dlen;
        flags |= RF_TRAILING_SPACE;
    }
    // A colour is absent when all the bits of NO_COLOR are set. Bit 31 has its own flag and is
    // kept even when no colour bytes are written.
    const bool has_color = (colour & NO_COLOR) != NO_COLOR;
    const bool has_font = fontDef != nullptr && (fontDef[0] | fontDef[1] | fontDef[2] | fontDef[3]) != 0;
    if (parts.markA) flags |= RF_MARK_A;
    if (parts.markB) flags |= RF_MARK_B;
    if (colour & 0x80000000u) flags |= RF_COLOR_BIT31;
    if (parts.recorded) flags |= RF_RECORDED;
    if (icon_len) flags |= RF_ICON;
    if (label_len) flags |= RF_LABEL;
    if (ppred) flags |= RF_PPRED;
    if (has_color) flags |= RF_COLOR;
    if (has_font) flags |= RF_FONTDEF;
    const bool length_byte = icon_len || label_len;
    // Must agree with the bytes written below. A three-byte key, a five-byte message and a
    // four-byte icon name take 4 + 2 + 1 + 5 + 4 = 16.
    const int size = 4 + (keyLen - 1) + (length_byte ? 1 : 0) + dlen + icon_len + label_len + (ppred ? 2 : 0) +
                     (has_color ? 3 : 0) + (has_font ? 4 : 0);
    uint8_t* p = out.bytes;
    Put16(p, static_cast<uint32_t>(size));
    Put16(p + 2, flags);
    p += 4;
    memcpy(p, key + 1, static_cast<size_t>(keyLen - 1));
    p += keyLen - 1;
    // Both lengths share one byte, each less one, the icon's in the low three bits: an icon name
    // of 5 and a label of 3 give 4 | 2 << 3 = 20. An absent part also writes 0, so RF_ICON and
    // RF_LABEL are needed to tell it from length 1.
    if (length_byte) *p++ = static_cast<uint8_t>((icon_len ? icon_len - 1 : 0) | (label_len ? label_len - 1 : 0) << 3);
    if (dlen) memcpy(p, message, static_cast<size_t>(dlen));
    p += dlen;
    if (icon_len) memcpy(p, iconName, static_cast<size_t>(icon_len));
    p += icon_len;
    if (label_len) memcpy(p, label, static_cast<size_t>(label_len));
    p += label_len;
    if (ppred) {
        memcpy(p, ppred, 2);
        p += 2;
    }
    if (has_color) {
        *p++ = static_cast<uint8_t>(colour);
        *p++ = static_cast<uint8_t>(colour >> 8);
        *p++ = static_cast<uint8_t>(colour >> 16);
    }
    if (has_font) {
        memcpy(p, fontDef, 4);
        p += 4;
    }
    out.size = size;
    if (!FRAME_CHECK(p - out.bytes == size)) return DB_BAD_KEY;
    return 0;
}

// The room an area has for `need` more bytes.
bool HasRoom(int area, int64_t need) {
    // ALT_AREA has a buffer of its own, measured by its pointers; the others go by the counters
    // that CountBytes keeps. The need may be zero or negative when ReplaceFound puts in a record
    // that is no longer than the old one.
    switch (area) {
    case ALT_AREA: return dbMem.AltDbStart != nullptr && (dbMem.EndOfAltDB - dbMem.AltDbStart) + need <= dbMem.altDbBufSize;
    case IR_AREA: return dbMem.ir_mem_used + need <= IRDB_MAX_MEM;
    default: return dbMem.mem_used + need <= DB_MAX_MEM;
    }
}

// Call it after the bytes have moved: the checks compare the new counter with the block's end
// pointer, which must already show the change. ALT_AREA has no counter here.
void CountBytes(int area, int32_t delta) {
    if (area == IR_AREA) {
        dbMem.ir_mem_used += delta;
        FRAME_CHECK(dbMem.ir_mem_used == (int)(dbMem.EndOfIrDB - dbMem.IrAreaStart));
    } else if (area != ALT_AREA) {
        dbMem.mem_used += delta;
        FRAME_CHECK(dbMem.mem_used == (int)(dbMem.EndOfDB - dbMem.SeqAreaStart));
    }
}

// An area's records changed: its dirty flag set and the find's indexes of it dropped.
void MarkEdited(int area) {
    RecordsChanged(area);
    const int flag = DbAreaDirtyFlag(area);
    if (flag < DIRTY_FLAGS) DbDirty[flag] = true;
}

// Inserts a built record after a find that found no exact record (lock held).
int Insert(const uint8_t* key, int keyLen, NewRecord& rec) {
    // The place and the area both come from dbSearch as Find left them, so no other search may run
    // between that Find and this call.
    const int area = dbSearch.FoundArea;
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return DB_FULL;   // area 10 while it is absent
    const int need = rec.size + (dbSearch.FoundMainLink ? 0 : MAIN_LINK_SIZE);
    if (!HasRoom(area, need)) return DB_FULL;
    uint8_t* const block_end = BlockEnd(area);
    if (!dbSearch.FoundMainLink) {
        // The new group goes right behind its predecessor, or at the area's start when there is
        // none, which keeps the groups in rising order of their first key byte.
        uint8_t* pos = dbSearch.PrevMainLink ? dbSearch.PrevMainLink + Get32(dbSearch.PrevMainLink + 2) : start;
        DbMoveUp(pos, pos + need, static_cast<int32_t>(block_end - pos));
        pos[0] = DB_GROUP_HEAD;
        pos[1] = key[0];
        Put32(pos + 2, static_cast<uint32_t>(need));
        // The sole record of a new group is also its last. The walks stop at this bit and would
        // otherwise run on into the next group's head.
        Put16(rec.bytes, static_cast<uint32_t>(rec.size) | RS_LAST_IN_GROUP);
        memcpy(pos + MAIN_LINK_SIZE, rec.bytes, static_cast<size_t>(rec.size));
        DB_CHECK(Rec{pos + MAIN_LINK_SIZE}.Size() == need - MAIN_LINK_SIZE,
                 "recNew.iTotalSize() == size_needed - (int)sizeof(MainLinkSTRUCT)");
    } else {
        uint8_t* const g = dbSearch.FoundMainLink;
        const uint32_t glen = Get32(g + 2);
        uint8_t* pos = g + MAIN_LINK_SIZE;
        uint8_t* former_last = nullptr;
        // A one-byte key stores nothing beyond the group's byte and sorts before the longer keys,
        // so it goes directly behind the head and the end bit stays where it is.
        if (keyLen > 1) {
            for (;;) {
                const Rec r{pos};
                // Stops at the first greater key. With "a" and "c" stored, "b" goes in front of
                // "c", while "d" passes both and becomes the last. An equal key cannot turn up,
                // because Find reported none.
                if (CompareKeys(r.Key(), r.K(), key + 1, keyLen - 1) > 0) break;
                if (r.Last()) {
                    former_last = pos;
                    pos += r.Size();
                    break;
                }
                pos += r.Size();
            }
        }
        // The group head and former_last lie below the insertion point, so their addresses stay
        // good after the move.
        DbMoveUp(pos, pos + rec.size, static_cast<int32_t>(block_end - pos));
        Put32(g + 2, glen + static_cast<uint32_t>(rec.size));
        uint32_t size_word = static_cast<uint32_t>(rec.size);
        if (former_last) {
            // The end bit passes from the former last record to the new one, as a group may have
            // just one.
            Put16(former_last, Get16(former_last) & RS_SIZE);
            size_word |= RS_LAST_IN_GROUP;
        }
        Put16(rec.bytes, size_word);
        memcpy(pos, rec.bytes, static_cast<size_t>(rec.size));
        DB_CHECK(rec.size == Rec{pos}.Size(), "size_needed == recNew.iTotalSize()");
    }
    CountBytes(area, need);
    MarkEdited(area);
    return DB_OK;
}

// Removes the record the last find found (lock held).
void Remove() {
    const int area = dbSearch.FoundArea;
    const Rec rec{dbSearch.FoundRecord};
    const int size = rec.Size();
    uint8_t* start;
    int32_t len;
    // A record that is both first and last is alone in its group, so the head goes with it. The
    // walks read a record behind a head without testing, so no empty group may stay.
    if (dbSearch.PrevRecord == nullptr && rec.Last()) {
        start = dbSearch.FoundMainLink;
        len = size + MAIN_LINK_SIZE;
    } else {
        DB_CHECK(dbSearch.FoundMainLink != nullptr, "FoundMainLink != INVALID");
        Put32(dbSearch.FoundMainLink + 2, Get32(dbSearch.FoundMainLink + 2) - static_cast<uint32_t>(size));
        // The record before takes over the end bit. PrevRecord cannot be null here, since a sole
        // record took the other branch.
        if (rec.Last()) Put16(dbSearch.PrevRecord, Get16(dbSearch.PrevRecord) | RS_LAST_IN_GROUP);
        start = dbSearch.FoundRecord;
        len = size;
    }
    uint8_t* const block_end = BlockEnd(area);
    DbMoveDown(start + len, start, static_cast<int32_t>(block_end - (start + len)));
    CountBytes(area, -len);
    MarkEdited(area);
}

// Puts a built record in the place of the record the last find found, which has the same key
// (lock held). The bytes behind it move once by the difference in size, not at all when the
// sizes are equal; the area ends up as a delete and an insert of the record would leave it.
// The old record is touched only when the new one fits.
int ReplaceFound(NewRecord& rec) {
    const int area = dbSearch.FoundArea;
    uint8_t* const at = dbSearch.FoundRecord;
    const Rec old{at};
    const int old_size = old.Size();
    const int delta = rec.size - old_size;
    // The need is the growth: replacing 20 bytes by 26 asks for 6 more, and a shorter record asks
    // for a negative amount.
    if (!HasRoom(area, delta)) return DB_FULL;
    const bool last = old.Last();
    uint8_t* const behind = at + old_size;
    const int32_t count = static_cast<int32_t>(BlockEnd(area) - behind);
    if (delta > 0) DbMoveUp(behind, behind + delta, count);
    if (delta < 0) DbMoveDown(behind, behind + delta, count);
    // Summed in signed 64 bits so that a negative delta shrinks the length: 60 with -6 gives 54.
    Put32(dbSearch.FoundMainLink + 2, static_cast<uint32_t>(static_cast<int64_t>(Get32(dbSearch.FoundMainLink + 2)) + delta));
    Put16(rec.bytes, static_cast<uint32_t>(rec.size) | (last ? RS_LAST_IN_GROUP : 0u));
    memcpy(at, rec.bytes, static_cast<size_t>(rec.size));
    CountBytes(area, delta);
    MarkEdited(area);
    return DB_OK;
}

// The message of a record copied into the caller's scratch buffer (trailing space restored,
// NUL-terminated when asked). The length, or -1 when no buffer could be had.
int CopyMessage(const Rec& rec, char** message, int caller_id, bool terminate) {
    const int m = rec.MessageLen();
    const bool space = (rec.Flags() & RF_TRAILING_SPACE) != 0;
    // The length returned counts the restored space but not the terminator: a stored "hi" with the
    // flag gives 3.
    const int len = m + (space ? 1 : 0);
    char* buf = frame::BufRealloc(message, static_cast<size_t>(len) + 1, caller_id);
    if (buf == nullptr) return -1;
    if (m) memcpy(buf, rec.Message(), static_cast<size_t>(m));
    if (space) buf[m] = ' ';
    if (terminate) buf[len] = '\0';
    return len;
}

void CopyText(char* out, const uint8_t* text, int len) {
    if (len) memcpy(out, text, static_cast<size_t>(len));
    out[len] = '\0';
}

// Returns the message's length, which may be 0, or 1 when no message was asked for, or an error
// code. Without terminate the caller must go by the length.
int Read(int area, const uint8_t* key, int keyLen, const RecordPartsOut& parts, int caller_base, bool terminate) {
    char** const message = parts.message;
    char* const iconName = parts.iconName;
    char* const label = parts.label;
    int* const recorded = parts.recorded;
    uint32_t* const colour = parts.colour;
    uint8_t* const fontDef = parts.fontDef;
    uint8_t* const ppred = parts.ppred;
    int* const markA = parts.markA;
    int* const markB = parts.markB;
    // Run on a bad key, an absent record or a missing buffer. The marks and ppred are not touched,
    // and bits 24 to 30 of the caller's colour are carried over.
    auto reset = [&] {
        if (message && *message) (*message)[0] = '\0';
        if (iconName) iconName[0] = '\0';
        if (label) label[0] = '\0';
        if (recorded) *recorded = 0;
        if (colour) *colour = (*colour & 0x7F000000u) | NO_COLOR;
        if (fontDef) memset(fontDef, 0, 4);
    };
    // The message buffer must be null or one of the pool's, whose size is known.
    if (message && *message && !FRAME_CHECK(frame::BufCapacity(*message) > 0)) return DB_BAD_KEY;
    if (const int bad = CheckKey(area, key, keyLen, false)) {
        reset();
        return bad;
    }
    // Held to the end, since rec points into the shared block and a writer could move the bytes
    // under it.
    DbLockGuard lock;
    // The value 2 in Find's result means a record with exactly this key; other bits alone count as
    // absent.
    if (!(Find(area, key, keyLen) & 2)) {
        reset();
        return DB_ABSENT;
    }
    const Rec rec{dbSearch.FoundRecord};
    int result = 1;
    if (message) {
        result = CopyMessage(rec, message, caller_base + area, terminate);
        if (result < 0) {
            reset();
            return DB_ABSENT;
        }
    }
    if (iconName) CopyText(iconName, rec.Icon(), rec.IconLen());
    if (label) CopyText(label, rec.Label(), rec.LabelLen());
    const uint16_t flags = rec.Flags();
    if (recorded) *recorded = (flags & RF_RECORDED) ? 1 : 0;
    if (markA) *markA = (flags & RF_MARK_A) ? 1 : 0;
    if (markB) *markB = (flags & RF_MARK_B) ? 1 : 0;
    if (colour) *colour = rec.ColorWord();
    // A record without font or ppred bytes leaves these outputs as the caller set them, so a
    // caller that needs a known value must fill them first.
    if (fontDef && (flags & RF_FONTDEF)) memcpy(fontDef, rec.FontDef(), 4);
    if (ppred && (flags & RF_PPRED)) memcpy(ppred, rec.Ppred(), 2);
    return result;
}

}  // namespace

int DbKeyNumber(const uint8_t* key, int keyLen) {
    if (key == nullptr || keyLen < 1) return 0;
    auto at = [&](int i) { return i < keyLen ? static_cast<int>(key[i]) : 0; };
    // A first byte of 64 or more is passed over: {70, 5, 2} gives 5 | 2 << 6 = 133, the same as
    // {5, 2}. Missing bytes count as 0.
    if (key[0] >= 64) return at(1) | at(2) << 6;
    return at(0) | at(1) << 6;
}

// The value is kept as a two-byte message, low byte first. The result is -1 when the record is
// absent or its message is shorter than that.
int DbReadCounter(uint8_t key) {
    const uint8_t k[1] = {key};
    char* message = nullptr;
    const int n = DbReadRecordInto(SPELL_AREA, k, 1, {.message = &message});
    int value = -1;
    // A high byte of 0x20 is stored as the trailing space flag, but it comes back as a byte, so n
    // is still 2 for such a value.
    if (n >= 2 && message) value = static_cast<uint8_t>(message[0]) | static_cast<uint8_t>(message[1]) << 8;
    if (message) frame::BufFree(&message);
    return value;
}

void DbWriteCounter(uint8_t key, int value) {
    const uint8_t k[1] = {key};
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    DbReplaceRecord(SPELL_AREA, k, 1, {.message = bytes, .messageLen = 2});
}

int DbFindRecord(int area, const uint8_t* key, int keyLen) {
    DbLockGuard lock;
    return Find(area, key, keyLen);
}

namespace {

// Inserts a new record of the parts; an existing record of the key is replaced when replace
// is set and refused (DB_ABSENT) when it is not.
int StoreRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts, bool replace) {
    if (const int bad = CheckKey(area, key, keyLen, true)) return bad;
    NewRecord rec;
    if (const int bad = Encode(rec, key, keyLen, parts)) return bad;
    DbLockGuard lock;
    // Find and the insert or replace must share one lock, because both work from the addresses
    // that Find left in dbSearch.
    if (!(Find(area, key, keyLen) & 2)) return Insert(key, keyLen, rec);
    if (!replace) return DB_ABSENT;
    return ReplaceFound(rec);
}

}  // namespace

int DbWriteRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts) {
    return StoreRecord(area, key, keyLen, parts, false);
}

int DbReplaceRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts) {
    return StoreRecord(area, key, keyLen, parts, true);
}

int DbWriteKeyRecord(int area, const uint8_t* key, int keyLen, const RecordParts& parts) {
    const bool no_message = parts.message == nullptr || parts.messageLen <= 0;
    // With nothing to keep, the record goes. DB_OK is returned whether or not there was one.
    if (no_message && !parts.recorded) {
        DbDeleteRecord(area, key, keyLen);
        return DB_OK;
    }
    // A recorded key without a message keeps an empty one.
    RecordParts stored = parts;
    // Encode refuses a negative length, and a null message with a positive one, so both become 0
    // here.
    if (no_message) stored.messageLen = 0;
    return DbReplaceRecord(area, key, keyLen, stored);
}

int DbReadRecord(int area, const uint8_t* key, int keyLen, const RecordPartsOut& parts) {
    return Read(area, key, keyLen, parts, 910, true);
}

int DbReadRecordInto(int area, const uint8_t* key, int keyLen, const RecordPartsOut& parts) {
    // The message is not terminated here, so callers must go by the returned length.
    return Read(area, key, keyLen, parts, 900, false);
}

int DbDeleteRecord(int area, const uint8_t* key, int keyLen) {
    if (keyLen <= 0 || keyLen >= 256 || key == nullptr) return DB_BAD_KEY;
    DbLockGuard lock;
    if (!(Find(area, key, keyLen) & 2)) return DB_ABSENT;
    Remove();
    return DB_OK;
}

// In which, the value 1 applies markA and 2 applies markB; a mark that is not selected stays. So
// which 2 with markB 0 clears RF_MARK_B alone.
int DbSetRecordMasks(int area, const uint8_t* key, int keyLen, int markA, int markB, int which) {
    if (keyLen <= 0 || key == nullptr) {
        frame::AssertFailed("ilen", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    if (keyLen > DB_MAX_ICONS) {
        frame::AssertFailed("ilen <= DB_MAX_ICONS", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    DbLockGuard lock;
    if (!(Find(area, key, keyLen) & 2)) return DB_BAD_KEY;
    uint16_t flags = Get16(dbSearch.FoundRecord + 2);
    if (which & 1) flags = static_cast<uint16_t>(markA ? flags | RF_MARK_A : flags & ~RF_MARK_A);
    if (which & 2) flags = static_cast<uint16_t>(markB ? flags | RF_MARK_B : flags & ~RF_MARK_B);
    // The flags word is rewritten in place. Size and key stay the same, so no bytes move and just
    // the flags for marks are set below.
    Put16(dbSearch.FoundRecord + 2, flags);
    switch (dbSearch.FoundArea) {
    case SEQ_AREA: DbDirty[DIRTY_SEQ_MASKS] = true; break;
    case PAGE_AREA: DbDirty[DIRTY_PAGE_MASKS] = true; break;
    case ACT_AREA:
        DbDirty[DIRTY_ACT_MASKS] = true;
        if (keyLen == 2) DbDirty[DIRTY_KEYS_MASKS] = true;
        break;
    default: break;
    }
    return DB_OK;
}

namespace {

// Copies the parts out of the block, so info stays good after the lock is released or the records
// move.
void Describe(const uint8_t* group, const uint8_t* record, const uint8_t* area_start, DbRecordInfo* info) {
    const Rec rec{record};
    info->offset = static_cast<int32_t>(record - area_start);
    info->size_word = Get16(record);
    info->flags = rec.Flags();
    info->key_len = rec.K() + 1;
    info->key[0] = group[1];
    memcpy(info->key + 1, rec.Key(), static_cast<size_t>(rec.K()));
    info->message.assign(reinterpret_cast<const char*>(rec.Message()), static_cast<size_t>(rec.MessageLen()));
    if (rec.Flags() & RF_TRAILING_SPACE) info->message += ' ';
    CopyText(info->icon, rec.Icon(), rec.IconLen());
    CopyText(info->label, rec.Label(), rec.LabelLen());
    info->colour = rec.ColorWord();
    memset(info->font, 0, sizeof info->font);
    memset(info->ppred, 0, sizeof info->ppred);
    if (rec.Flags() & RF_FONTDEF) memcpy(info->font, rec.FontDef(), 4);
    if (rec.Flags() & RF_PPRED) memcpy(info->ppred, rec.Ppred(), 2);
}

}  // namespace

bool DbInspectRecord(int area, const uint8_t* key, int keyLen, DbRecordInfo* info) {
    DbLockGuard lock;
    if (!(Find(area, key, keyLen) & 2)) return false;
    uint8_t* start;
    uint8_t* end;
    AreaRange(dbSearch.FoundArea, &start, &end);
    Describe(dbSearch.FoundMainLink, dbSearch.FoundRecord, start, info);
    return true;
}

int DbForEachRecord(int area, const std::function<void(const DbRecordInfo&)>& fn) {
    DbLockGuard lock;
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return 0;
    int count = 0;
    for (uint8_t* g = start; g[0] == DB_GROUP_HEAD; g += Get32(g + 2)) {
        for (uint8_t* r = g + MAIN_LINK_SIZE;; r += Rec{r}.Size()) {
            DbRecordInfo info;
            Describe(g, r, start, &info);
            // fn runs with the lock held and r still pointing into the block, so it must not
            // insert, resize or delete records.
            fn(info);
            ++count;
            if (Rec{r}.Last()) break;
        }
    }
    return count;
}

// fn sees each record and returns true to have it replaced by the parts it filled in; the key
// stays. Pointers in those parts must outlive fn's return, because Encode reads them afterwards.
// The result counts the records replaced.
int DbRewriteRecords(int area, const std::function<bool(const DbRecordInfo&, RecordParts*)>& fn) {
    DbLockGuard lock;
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return 0;
    uint8_t* const mark = end - MAIN_LINK_SIZE;   // the end mark stays where the moves put it
    // The area's groups and records as they will stand, built in one walk.
    std::vector<uint8_t> image;
    image.reserve(static_cast<size_t>(mark - start) + 4096);
    int64_t growth = 0;
    int changed = 0;
    NewRecord rec;
    for (uint8_t* g = start; g < mark && g[0] == DB_GROUP_HEAD; g += Get32(g + 2)) {
        // An offset, not a pointer, because the vector may reallocate as records are appended.
        const size_t head = image.size();
        image.insert(image.end(), g, g + MAIN_LINK_SIZE);
        for (uint8_t* r = g + MAIN_LINK_SIZE;; r += Rec{r}.Size()) {
            const Rec old{r};
            DbRecordInfo info;
            Describe(g, r, start, &info);
            RecordParts parts;
            bool take = fn(info, &parts) && Encode(rec, info.key, info.key_len, parts) == 0;
            // One record at a time: each must find room once the ones before it are in.
            if (take && !HasRoom(area, growth + rec.size - old.Size())) take = false;
            // With 10 bytes free, growths of 6, 6 and 4 take the first and the third: the second
            // would bring the total to 12.
            if (take) {
                Put16(rec.bytes, static_cast<uint32_t>(rec.size) | (old.Last() ? RS_LAST_IN_GROUP : 0u));
                image.insert(image.end(), rec.bytes, rec.bytes + rec.size);
                growth += rec.size - old.Size();
                ++changed;
            } else {
                image.insert(image.end(), r, r + old.Size());
            }
            if (old.Last()) break;
        }
        Put32(image.data() + head + 2, static_cast<uint32_t>(image.size() - head));
    }
    if (!changed) return 0;
    const int32_t count = static_cast<int32_t>(BlockEnd(area) - mark);
    // The tail has to move before the image is copied in, or a grown image would overwrite the end
    // mark and what lies behind it.
    if (growth > 0) DbMoveUp(mark, mark + growth, count);
    if (growth < 0) DbMoveDown(mark, mark + growth, count);
    memcpy(start, image.data(), image.size());
    // Records moved inside the area even when its size stayed: search positions find theirs
    // again by key.
    ++dbSearch.DbGeneration;
    CountBytes(area, static_cast<int32_t>(growth));
    MarkEdited(area);
    return changed;
}

}  // namespace vocab
