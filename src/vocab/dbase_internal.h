// What the database's source files share: byte access, the record view, the area ranges
// and the key order. Not for use outside the dbase module.
#pragma once
#include <cstdint>
#include <cstring>

#include "dbase.h"
#include "frame/crt.h"

namespace vocab::detail {

inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void Put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A record as it stands in memory (or in a file image): its parts are found from the size
// word, the flag word and the length byte.
struct Rec {
    const uint8_t* p;

    int Size() const { return Get16(p) & RS_SIZE; }
    bool Last() const { return (Get16(p) & RS_LAST_IN_GROUP) != 0; }
    uint16_t Flags() const { return Get16(p + 2); }
    int K() const { return Flags() & RF_KEYLEN; }
    const uint8_t* Key() const { return p + 4; }
    bool HasLengthByte() const { return (Flags() & (RF_ICON | RF_LABEL)) != 0; }
    int IconLen() const { return (Flags() & RF_ICON) ? (p[4 + K()] & 7) + 1 : 0; }
    int LabelLen() const { return (Flags() & RF_LABEL) ? (p[4 + K()] >> 3) + 1 : 0; }
    int MessageStart() const { return 4 + K() + (HasLengthByte() ? 1 : 0); }
    int TailLen() const {
        const uint16_t f = Flags();
        return IconLen() + LabelLen() + ((f & RF_PPRED) ? 2 : 0) + ((f & RF_COLOR) ? 3 : 0) + ((f & RF_FONTDEF) ? 4 : 0);
    }
    int MessageLen() const { return Size() - MessageStart() - TailLen(); }
    const uint8_t* Message() const { return p + MessageStart(); }
    const uint8_t* Icon() const { return Message() + MessageLen(); }
    const uint8_t* Label() const { return Icon() + IconLen(); }
    const uint8_t* Ppred() const { return Label() + LabelLen(); }
    const uint8_t* Color() const { return Ppred() + ((Flags() & RF_PPRED) ? 2 : 0); }
    const uint8_t* FontDef() const { return Color() + ((Flags() & RF_COLOR) ? 3 : 0); }
    // The ColorWord of the record: R, G, B (FF FF FF without a colour part) and 0x80 in byte 3
    // with flag bit 8.
    uint32_t ColorWord() const {
        uint32_t c = NO_COLOR;
        if (Flags() & RF_COLOR) {
            const uint8_t* q = Color();
            c = q[0] | q[1] << 8 | q[2] << 16;
        }
        if (Flags() & RF_COLOR_BIT31) c |= 0x80000000u;
        return c;
    }
};

// Unsigned byte order, a key that is a prefix of another first: < 0, 0 or > 0.
inline int CompareKeys(const uint8_t* a, int la, const uint8_t* b, int lb) {
    const int n = la < lb ? la : lb;
    const int c = n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
    if (c != 0) return c;
    return la - lb;
}

// The range of an area: its first byte and its next boundary (one past its end mark). False
// for a value that is not an area and for an area whose memory does not exist.
bool AreaRange(int area, uint8_t** start, uint8_t** end);
// One past the last byte of data of the block that holds the area.
uint8_t* BlockEnd(int area);
// The area after the page-3 redirection of area 6.
int ResolveArea(int area, const uint8_t* key, int keyLen);

// The find, with DbLock held: the result bits of DbFindRecord. Large groups are searched
// through an index (dbase_find.cpp) that leaves the same outputs as the record walk.
int Find(int area, const uint8_t* key, int keyLen);
// The same find by the record walk alone, for comparing the two.
int FindByWalk(int area, const uint8_t* key, int keyLen);
// Drops what the find knows of an area's groups: called whenever the area's records are
// inserted, replaced, deleted, rewritten, cleared or loaded, or its memory made anew (-1: every
// area). Moves of the blocks keep it, since an index holds places relative to its group.
void RecordsChanged(int area);

// What the finds leave and count (DbLock held).
struct DbSearchState {
    // Raised by every move of the blocks' data; search positions re-locate by key when it moved.
    uint64_t DbGeneration = 0;
    // What the last find left for the operation that called it (DbLock held): the found group,
    // the group before it, the found record and the record before it in its group (null: none),
    // and the area searched after the page-3 redirection.
    uint8_t* FoundMainLink = nullptr;
    uint8_t* PrevMainLink = nullptr;
    uint8_t* FoundRecord = nullptr;
    uint8_t* PrevRecord = nullptr;
    int FoundArea = 0;
    // The smallest group (in bytes) the find indexes; the finds the index answered.
    uint32_t GroupIndexMinBytes = 4096;
    uint64_t GroupIndexAnswers = 0;
};
extern DbSearchState dbSearch;
bool ValidArea(int area);

// Reports a failed check with the system's own condition text; the result is the condition.
inline bool DbAssert(bool condition, const char* text, const char* file, int line) {
    if (!condition) frame::AssertFailed(text, file, line);
    return condition;
}
#define DB_CHECK(cond, text) ::vocab::detail::DbAssert((cond), text, __FILE__, __LINE__)

// Shows a message of the database to the user with an OK button: the program's message box,
// or while that cannot run (before the logic loop runs, and while the program is halted) the
// platform's box titled "Database Error!". DbMessageSink, when set, takes it instead.
void ShowDbMessage(const char* text);

}  // namespace vocab::detail
