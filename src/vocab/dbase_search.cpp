// Searches over the records: the prefix enumeration into location tables, the first-icon
// locations, the two record searches, and the renaming of page and activity references in
// stored messages and grid keys.
//
// A search position is kept as the key of the record it stands on, with the record's address
// as a shortcut while nothing has moved in the blocks since. When records were written or
// deleted in between, the position is found again by its key, so a caller may delete or
// rewrite the records it is given without the search skipping or repeating any.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbase.h"
#include "dbase_internal.h"
#include "keys.h"
#include "page.h"
#include "activity.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/elements.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"

namespace vocab {

using namespace detail;

namespace {

// The two addresses are good only while generation equals dbSearch.DbGeneration. After that, area
// and key are what the place is found by.
struct Position {
    bool valid = false;
    int area = 0;
    uint8_t key[DB_MAX_KEY] = {};   // the whole key of the record the position stands on
    int len = 0;
    uint8_t* group = nullptr;
    uint8_t* record = nullptr;
    uint64_t generation = 0;

    void Set(int a, uint8_t* g, uint8_t* r) {
        const Rec rec{r};
        valid = true;
        area = a;
        group = g;
        record = r;
        key[0] = g[1];
        memcpy(key + 1, rec.Key(), static_cast<size_t>(rec.K()));
        len = rec.K() + 1;
        generation = dbSearch.DbGeneration;
    }
    void Clear() { valid = false; }
};

// The positions are shared by all callers, one for each kind of search, so a new search takes the
// place of an unfinished one.
Position g_search;       // DbFindFirst / DbFindNext
Position g_match_text;   // DbMatchText
Position g_match_icon;   // DbMatchIconName

// The first group of an area, null when it is empty.
uint8_t* FirstGroup(int area) {
    uint8_t* start;
    uint8_t* end;
    if (!AreaRange(area, &start, &end)) return nullptr;
    // An area without groups begins with its end mark, so the first byte tells the two apart.
    return start[0] == DB_GROUP_HEAD ? start : nullptr;
}

// The group after g, null at the end mark.
uint8_t* NextGroup(uint8_t* g) {
    uint8_t* n = g + Get32(g + 2);
    return n[0] == DB_GROUP_HEAD ? n : nullptr;
}

// The record after r in area order (moving on to the next group), false at the area's end.
bool NextRecord(uint8_t*& g, uint8_t*& r) {
    // At the area's end g becomes null and r keeps its old value, so the result must be tested
    // before either is used.
    const Rec rec{r};
    if (!rec.Last()) {
        r += rec.Size();
        return true;
    }
    g = NextGroup(g);
    if (!g) return false;
    r = g + MAIN_LINK_SIZE;
    return true;
}

// Finds a position again after the blocks moved: the first record of its group whose stored
// key is at least the remembered one.
bool RelocateInGroup(Position& pos) {
    // Serves DbFindNext, whose position stands on the record still to be handed out. While nothing
    // has moved, the stored addresses are used as they are.
    if (pos.generation == dbSearch.DbGeneration) return true;
    for (uint8_t* g = FirstGroup(pos.area); g; g = NextGroup(g)) {
        if (g[1] < pos.key[0]) continue;
        // Groups rise by first byte, so a greater one means the remembered group is gone.
        if (g[1] > pos.key[0]) return false;
        for (uint8_t* r = g + MAIN_LINK_SIZE;; r += Rec{r}.Size()) {
            const Rec rec{r};
            // Equal counts too, because the remembered record itself is wanted if it still exists.
            // If "b" was deleted from "a", "b" and "c", the position moves to "c".
            if (CompareKeys(rec.Key(), rec.K(), pos.key + 1, pos.len - 1) >= 0) {
                pos.Set(pos.area, g, r);
                return true;
            }
            if (rec.Last()) return false;
        }
    }
    return false;
}

// The record after a position in area order: false at the area's end.
bool RecordAfter(Position& pos, uint8_t*& g, uint8_t*& r) {
    // Serves the record searches, whose position stands on the record already handed out, so its
    // successor is wanted.
    if (pos.generation == dbSearch.DbGeneration) {
        g = pos.group;
        r = pos.record;
        return NextRecord(g, r);
    }
    for (g = FirstGroup(pos.area); g; g = NextGroup(g)) {
        if (g[1] < pos.key[0]) continue;
        r = g + MAIN_LINK_SIZE;
        if (g[1] > pos.key[0]) return true;
        for (;; r += Rec{r}.Size()) {
            const Rec rec{r};
            // Strictly greater, so a record rewritten under the same key is not given twice. After
            // "b" comes "c", whether or not "b" still exists.
            if (CompareKeys(rec.Key(), rec.K(), pos.key + 1, pos.len - 1) > 0) return true;
            if (rec.Last()) break;
        }
    }
    return false;
}

// Where a record search of an area goes on: at the area's first record when token is -1,
// else after the record the search's position stands on. A token other than -1 without a
// position in the same area ends the search. False when there is no record to look at.
bool SearchStart(Position& pos, int area, int token, uint8_t*& g, uint8_t*& r) {
    // The token is tested only against -1; the place to go on from is kept in pos, not in the
    // token.
    if (token != -1 && pos.valid && pos.area == area) return RecordAfter(pos, g, r);
    pos.Clear();
    if (token != -1 || (g = FirstGroup(area)) == nullptr) return false;
    r = g + MAIN_LINK_SIZE;
    return true;
}

// A search found record r of group g: the position stands on it, outKey receives its whole
// key and *token the key's length.
void SearchFound(Position& pos, int area, uint8_t* g, uint8_t* r, uint8_t* outKey, int* token) {
    pos.Set(area, g, r);
    memcpy(outKey, pos.key, static_cast<size_t>(pos.len));
    *token = pos.len;
}

void SetColor(DbLocEntry& e, uint32_t c) {
    e.color[0] = static_cast<uint8_t>(c);
    e.color[1] = static_cast<uint8_t>(c >> 8);
    e.color[2] = static_cast<uint8_t>(c >> 16);
    e.color[3] = static_cast<uint8_t>(c >> 24);
}

void CopyText(char* out, const uint8_t* text, int len) {
    if (len) memcpy(out, text, static_cast<size_t>(len));
    out[len] = '\0';
}

// The entry of a record that ends at this byte: flag 2, its icon name (flag 4), its label or
// the start of its message, and its colour.
void FillEnds(DbLocEntry& e, const Rec& rec, bool with_icon) {
    e.flags |= LOC_ENDS_HERE;
    if (with_icon && rec.IconLen()) {
        CopyText(e.icon, rec.Icon(), rec.IconLen());
        e.flags |= LOC_HAS_ICON;
    } else {
        e.icon[0] = '\0';
    }
    if (rec.LabelLen()) {
        CopyText(e.label, rec.Label(), rec.LabelLen());
    } else {
        const int m = rec.MessageLen();
        int n = std::min(m, DB_MAX_LABEL);
        memcpy(e.label, rec.Message(), static_cast<size_t>(n));
        // The flagged space is added only when the whole message was copied and a place is left;
        // after a cut it would not follow its own text.
        if (n == m && n < DB_MAX_LABEL && (rec.Flags() & RF_TRAILING_SPACE)) e.label[n++] = ' ';
        e.label[n] = '\0';
    }
    SetColor(e, rec.ColorWord());
}

bool InSet(const uint8_t* codes, uint8_t code) {
    for (const uint8_t* c = codes; c && *c; ++c)
        if (*c == code) return true;
    return false;
}

bool Contains(const char* hay, int hay_len, const char* needle, int needle_len) {
    // An empty needle matches. The search goes by lengths, so a zero byte inside a message does
    // not end it.
    if (needle_len == 0) return true;
    return std::search(hay, hay + hay_len, needle, needle + needle_len) != hay + hay_len;
}

// Includes the terminator, so DbMatchText takes texts of up to 51 characters.
constexpr int kMatchTextSize = 52;

}  // namespace

// ---------------------------------------------------------------- prefix enumeration

int DbFindFirst(const uint8_t* key, int keyLen, DbLocTable* table, int area) {
    if (keyLen < 1 || key == nullptr || !ValidArea(area)) return DB_BAD_KEY;
    if (area == TOOLS_AREA) area = PAGE_AREA;
    DbLockGuard lock;
    // Dropped before the search, so that finding nothing leaves DbFindNext with nothing to hand
    // out.
    g_search.Clear();
    const int bits = Find(area, key, keyLen);
    if (bits == 0) return 0;
    const int found_area = dbSearch.FoundArea;
    uint8_t* const g = dbSearch.FoundMainLink;
    const uint8_t* rest = key + 1;
    const int r = keyLen - 1;
    // Null when Find has no record for the key itself. The group is then walked for the first
    // stored key that begins with the prefix, such as {10, 20, 30} for {10, 20}.
    uint8_t* first = dbSearch.FoundRecord;
    if (!first) {
        for (uint8_t* p = g + MAIN_LINK_SIZE;; p += Rec{p}.Size()) {
            const Rec rec{p};
            if (rec.K() >= r && memcmp(rec.Key(), rest, static_cast<size_t>(r)) == 0) {
                first = p;
                break;
            }
            if (rec.Last()) break;
        }
    }
    if (!first) return 0;
    // The position stands on the first match itself, which the first DbFindNext hands out.
    g_search.Set(found_area, g, first);
    // Without a table the result is Find's bits, not a count of records.
    if (!table) return bits;

    const bool icons = found_area != SEQ_AREA || frame::status.ShowEmbellished != 0;
    int count = 0;
    for (uint8_t* p = first;; p += Rec{p}.Size()) {
        const Rec rec{p};
        const int k = rec.K();
        if (k >= r) {
            // Matching keys lie together in the sorted group, so the first mismatch ends the walk.
            if (memcmp(rec.Key(), rest, static_cast<size_t>(r)) != 0) break;
            // For {10, 20} with {10, 20}, {10, 20, 30} and {10, 20, 30, 40} stored, the count is
            // 3. The first touches no entry, the second fills entry 30 and the third adds
            // LOC_GOES_ON to it.
            ++count;
            if (k > r) {
                // The key byte that follows the prefix picks the entry. Flags are or-ed in, so the
                // caller's table must start out cleared.
                DbLocEntry& e = table->entry[rec.Key()[r]];
                if (found_area == SPELL_AREA) {
                    e.flags |= LOC_GOES_ON;
                } else if (k == r + 1) {
                    FillEnds(e, rec, icons);
                } else {
                    e.flags |= LOC_GOES_ON;
                    // A location that has a record of its own keeps that record's colour.
                    if (!(e.flags & LOC_ENDS_HERE)) SetColor(e, NO_COLOR);
                }
            }
        }
        if (rec.Last()) break;
    }
    return count;
}

int DbFindNext(const uint8_t* key, int keyLen, uint8_t* outKey, int* outLen) {
    if (keyLen < 1 || key == nullptr) return DB_BAD_KEY;
    DbLockGuard lock;
    // DbFindFirst must have set the position. The area comes from there, and the key given here
    // just tells where to stop.
    if (!g_search.valid) return 0;
    if (!RelocateInGroup(g_search)) {
        g_search.Clear();
        return 0;
    }
    const Rec rec{g_search.record};
    const int k = rec.K();
    if (k >= keyLen - 1 && memcmp(rec.Key(), key + 1, static_cast<size_t>(keyLen - 1)) == 0) {
        outKey[0] = g_search.group[1];
        memcpy(outKey + 1, rec.Key(), static_cast<size_t>(k));
        *outLen = k + 1;
        if (rec.Last()) {
            g_search.Clear();
        } else {
            // The position moves on before the return, so the caller may delete the record it was
            // given.
            g_search.Set(g_search.area, g_search.group, g_search.record + rec.Size());
        }
        return 1;
    }
    g_search.Clear();
    return 0;
}

int DbGatherLocations(DbLocTable* table) {
    if (table == nullptr) return 0;
    DbLockGuard lock;
    int count = 0;
    // Groups rise by first byte, so the walk can stop at the first one above 143.
    for (uint8_t* g = FirstGroup(SEQ_AREA); g && g[1] <= 143; g = NextGroup(g)) {
        ++count;
        DbLocEntry& e = table->entry[g[1]];
        // A one-byte key, if stored, is its group's first record. When the first record has a
        // longer key, the location has no record of its own and gets no colour.
        const Rec rec{g + MAIN_LINK_SIZE};
        if (rec.K() > 0) {
            e.flags |= LOC_GOES_ON;
            SetColor(e, NO_COLOR);
        } else {
            FillEnds(e, rec, true);
            if (!rec.Last()) e.flags |= LOC_GOES_ON;
        }
    }
    return count;
}

// ---------------------------------------------------------------- record searches

namespace {

// A character that can begin or end a word: a letter of the Latin-1 alphabets or a digit.
bool IsWordCharacter(uint8_t c) {
    return (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT)) != 0;
}

}  // namespace

// Returns the word's length, 0 when there is none. word needs room for WORD_MAX + 1 bytes, and
// links may be null. Plain text such as "  Ice cream! " gives "ice cream", provided it fits.
int MessageWordAndLinks(const char* message, char* word, MessageLinks* links) {
    word[0] = '\0';
    if (links) *links = MessageLinks{};
    if (message == nullptr) return 0;
    // The message is read for its word without disturbing the element being played.
    const language::ParserState saved = language::SaveParserState();
    // Skipped speech lasts until one of two text markers. Skipped text lasts until a function that
    // is not itself a skipping marker; the function that ends it need not be a marker at all.
    enum class Reading { Word, SkipText, SkipSpeech } reading = Reading::Word;
    int n = 0;
    bool too_long = false;
    for (const uint8_t* p = reinterpret_cast<const uint8_t*>(message); *p;) {
        const uint8_t* next =
            reinterpret_cast<const uint8_t*>(language::GetNextElement(reinterpret_cast<const char*>(p)));
        const uint8_t code = language::msgParser.CurrentCode;
        if (code != 0) {
            // Taken before the state changes, so that functions met inside speech set no links.
            const bool in_speech = reading == Reading::SkipSpeech;
            if (reading == Reading::SkipSpeech) {
                if (code == FN_TEXT_MARKER || code == FN_TEXT_SPEECH_MARKER) reading = Reading::Word;
            } else if (code == FN_SPEECH_MARKER) {
                reading = Reading::SkipSpeech;
            } else if (code == FN_KXM_MARKER || code == FN_OUTPUT_MARKER || code == FN_PROMPT_MARKER) {
                reading = Reading::SkipText;
            } else {
                reading = Reading::Word;
            }
            if (links && !in_speech) {
                if (code == FN_SET_ACTIVITY) {
                    links->activity = FindActivityByName(language::msgParser.ElementParam);
                } else if (code == FN_SET_PAGE || code == FN_SET_PAGE_TEMPORARY || code == FN_SET_PAGELET ||
                           code == FN_SET_PAGELET_TEMPORARY) {
                    links->page = FindPageByName(language::msgParser.ElementParam);
                } else if (code == FN_CHOOSE_ACTIVITY) {
                    links->choosesActivity = true;
                }
            }
        } else if (reading == Reading::Word && language::msgParser.CurrentChar != 0) {
            const uint8_t c = language::msgParser.CurrentChar;
            // A bracket met while reading the word ends the whole loop, so functions behind it are
            // not looked at for links either.
            if (c == '[') break;
            const bool letter = IsWordCharacter(c);
            if (n < WORD_MAX) {
                // Characters before the first letter or digit are dropped. Later ones are kept,
                // inner spaces included, and those left at the end are trimmed below.
                if (n > 0 || letter) word[n++] = static_cast<char>(frame::tolower(c));
            } else if (letter) {
                // Only a letter or digit past the limit makes the word too long; punctuation there
                // is ignored.
                too_long = true;
            }
        }
        // An element that does not advance would otherwise keep this loop going forever.
        if (next <= p) break;
        p = next;
    }
    if (too_long) {
        word[WORD_MAX - 1] = '\x85';
    } else {
        while (n > 0 && !IsWordCharacter(static_cast<uint8_t>(word[n - 1]))) --n;
    }
    word[n] = '\0';
    // Both breaks lead here too, so the saved parser state is put back however the loop ends.
    language::RestoreParserState(saved);
    return n;
}

int MessageHasWord(const char* message, char* word) { return MessageWordAndLinks(message, word, nullptr); }

// Pass -1 in *token to start at the area's first record, then leave it as the last match set it to
// go on. A match returns 1 with the key in outKey, which needs room for DB_MAX_KEY bytes.
int DbMatchText(int area, uint8_t* outKey, int* token, const char* text, int wholeWord) {
    if (area != SEQ_AREA && area != PAGE_AREA && area != ACT_AREA) {
        frame::AssertFailed("FALSE && \"bogus match area\"", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    char tstr[kMatchTextSize];
    // Counting stops at the array's size, so a longer text fails the next check instead of being
    // cut.
    const size_t ilen = text ? strnlen(text, sizeof tstr) : 0;
    if (!FRAME_CHECK(sizeof(tstr) > ilen)) return DB_BAD_KEY;
    memcpy(tstr, text ? text : "", ilen);
    tstr[ilen] = '\0';
    frame::strlwr(tstr);
    // Both cases of the first character serve a cheap test in the loop, which passes over most
    // unsuitable messages without copying them.
    const char lower = tstr[0];
    const char upper = static_cast<char>(frame::toupper(static_cast<unsigned char>(lower)));

    char* buf = static_cast<char*>(frame::BufAlloc(168, frame::BUF8K));
    if (!buf) return DB_ABSENT;
    DbLockGuard lock;
    uint8_t* g = nullptr;
    uint8_t* r = nullptr;
    int result = DB_ABSENT;
    for (bool more = SearchStart(g_match_text, area, *token, g, r); more; more = NextRecord(g, r)) {
        const Rec rec{r};
        const int m = rec.MessageLen();
        const char* msg = reinterpret_cast<const char*>(rec.Message());
        if (!memchr(msg, lower, static_cast<size_t>(m)) && !memchr(msg, upper, static_cast<size_t>(m))) continue;
        int len = m;
        memcpy(buf, msg, static_cast<size_t>(m));
        if (rec.Flags() & RF_TRAILING_SPACE) buf[len++] = ' ';
        buf[len] = '\0';
        bool match;
        // Zero compares the word that MessageHasWord reads from the message with the whole text.
        // Another value looks for the text anywhere in the message, ignoring case.
        if (wholeWord == 0) {
            // The word is read from the message as stored: lower-casing it first would turn
            // function codes that are letter values into other functions. The word comes
            // back lower-cased.
            char word[WORD_SIZE];
            match = MessageHasWord(buf, word) > 0 && strcmp(word, tstr) == 0;
        } else {
            for (int i = 0; i < len; ++i) buf[i] = static_cast<char>(frame::tolower(static_cast<unsigned char>(buf[i])));
            match = Contains(buf, len, tstr, static_cast<int>(ilen));
        }
        if (match) {
            SearchFound(g_match_text, area, g, r, outKey, token);
            result = 1;
            break;
        }
    }
    // The position is dropped when the search ends, so calling again with the old token finds
    // nothing.
    if (result != 1) g_match_text.Clear();
    frame::BufFree(&buf);
    return result;
}

int DbMatchIconName(int area, uint8_t* outKey, int* token, const char* iconName) {
    if (area != SEQ_AREA && area != PAGE_AREA && area != ACT_AREA) {
        frame::AssertFailed("FALSE && \"bogus match area\"", __FILE__, __LINE__);
        return DB_BAD_KEY;
    }
    const size_t ilen = iconName ? strnlen(iconName, DB_MAX_ICON_NAME + 1) : 0;
    DbLockGuard lock;
    uint8_t* g = nullptr;
    uint8_t* r = nullptr;
    for (bool more = SearchStart(g_match_icon, area, *token, g, r); more; more = NextRecord(g, r)) {
        const Rec rec{r};
        // An empty name matches nothing, so records without an icon are not reported for it.
        if (rec.IconLen() != static_cast<int>(ilen) || ilen == 0) continue;
        char name[DB_MAX_ICON_NAME + 1];
        CopyText(name, rec.Icon(), rec.IconLen());
        if (frame::stricmp(name, iconName) != 0) continue;
        SearchFound(g_match_icon, area, g, r, outKey, token);
        return 1;
    }
    g_match_icon.Clear();
    return DB_ABSENT;
}

// ---------------------------------------------------------------- renaming references

const uint8_t ActivityFunctionCodes[] = {FN_SET_ACTIVITY, 0};
const uint8_t PageFunctionCodes[] = {FN_SET_PAGE, FN_SET_PAGE_TEMPORARY, FN_SET_PAGELET, FN_SET_PAGELET_TEMPORARY,
                                     FN_RANDOM_CHOICE, 0};

// Returns the offset of the function byte, or -1. Give the text with its parentheses: "(home)" is
// not found in "(homework)", while "(home" would be.
int FindFunctionArg(const char* message, int length, const uint8_t* codes, const char* text) {
    const int tl = static_cast<int>(strlen(text));
    for (int i = 0; i < length;) {
        const uint8_t b = static_cast<uint8_t>(message[i]);
        // The walk steps over whole elements, so that bytes inside one are not taken for the start
        // of a function.
        if (!(language::FunctionAttr[b] & language::FA_LEAD)) {
            ++i;
            continue;
        }
        if (b == language::EL_FUNCTION && i + 1 < length && InSet(codes, static_cast<uint8_t>(message[i + 1])) &&
            i + 2 + tl <= length) {
            int j = 0;
            while (j < tl && frame::tolower(static_cast<unsigned char>(message[i + 2 + j])) ==
                                 frame::tolower(static_cast<unsigned char>(text[j])))
                ++j;
            if (j == tl) return i;
        }
        i += language::ElementSize(b);
    }
    return -1;
}

// Replaces each matching argument. On 1, *buffer may be a different buffer, and that is the one
// the caller frees; on 0 the buffer and the length are as they were.
int ReplaceFunctionArg(char** buffer, int* length, const uint8_t* codes, const char* oldText, const char* newText) {
    if (buffer == nullptr || *buffer == nullptr || length == nullptr) return 0;
    const size_t capacity = frame::BufCapacity(*buffer);
    if (!FRAME_CHECK(capacity > 0)) return 0;
    const int ol = static_cast<int>(strlen(oldText));
    std::string out;
    int pos = 0;
    bool replaced = false;
    for (;;) {
        const int off = FindFunctionArg(*buffer + pos, *length - pos, codes, oldText);
        if (off < 0) break;
        // Past the function byte and its code: a hit at offset 4 puts the argument at 6.
        const int at = pos + off + 2;
        out.append(*buffer + pos, static_cast<size_t>(at - pos));
        out.append(newText);
        // The search goes on behind the old argument, so a new name that contains the old one is
        // not replaced again.
        pos = at + ol;
        replaced = true;
    }
    if (!replaced) return 0;
    out.append(*buffer + pos, static_cast<size_t>(*length - pos));
    if (out.size() + 1 > frame::BUF8K) return 0;
    if (out.size() + 1 > capacity) {
        char* bigger = static_cast<char*>(frame::BufAlloc(169, out.size() + 1));
        if (!bigger) return 0;
        frame::BufFree(buffer);
        *buffer = bigger;
    }
    memcpy(*buffer, out.data(), out.size());
    (*buffer)[out.size()] = '\0';
    *length = static_cast<int>(out.size());
    return 1;
}

void RenameReferences(const uint8_t* codes, const char* oldName, const char* newName) {
    char oldname[42];
    char newname[42];
    // The 3 covers two parentheses and the terminator, so names of up to 38 characters pass.
    if (!(sizeof(oldname) > strlen(oldName) + 3)) {
        frame::AssertFailed("sizeof(oldname) > strlen(OldName) + 3", __FILE__, __LINE__);
        return;
    }
    if (!(sizeof(newname) > strlen(newName) + 3)) {
        frame::AssertFailed("sizeof(newname) > strlen(NewName) + 3", __FILE__, __LINE__);
        return;
    }
    snprintf(oldname, sizeof oldname, "(%s)", oldName);
    snprintf(newname, sizeof newname, "(%s)", newName);
    bool kept = false;
    for (int area : {SEQ_AREA, ACT_AREA, PAGE_AREA}) {
        int token = -1;
        uint8_t key[DB_MAX_KEY];
        // This finds the text in plain words too; ReplaceFunctionArg then decides whether it is a
        // reference. The lock is not held between the calls, and after a rewrite the next call
        // finds its place by key.
        while (DbMatchText(area, key, &token, oldname, 1) == 1) {
            const int key_len = token;
            DbRecordInfo info;
            // info is needed for its flags, since the bytes read into ppred do not show whether
            // the record has any.
            if (!DbInspectRecord(area, key, key_len, &info)) continue;
            char* message = nullptr;
            char icon[DB_MAX_ICON_NAME + 1];
            char label[DB_MAX_LABEL + 1];
            int recorded = 0, mark_a = 0, mark_b = 0;
            uint32_t colour = 0;
            uint8_t font[4] = {};
            uint8_t ppred[2] = {};
            int len = DbReadRecord(area, key, key_len,
                                   {.message = &message, .iconName = icon, .label = label, .recorded = &recorded,
                                    .colour = &colour, .fontDef = font, .ppred = ppred, .markA = &mark_a,
                                    .markB = &mark_b});
            if (!FRAME_CHECK(len >= 0)) {
                if (message) frame::BufFree(&message);
                continue;
            }
            const int changed = ReplaceFunctionArg(&message, &len, codes, oldname, newname);
            if (changed == 1) {
                // Every other part of the record is written back as it was.
                const RecordParts parts = {.message = message, .messageLen = len, .iconName = icon, .label = label,
                                           .recorded = recorded, .colour = colour, .fontDef = font,
                                           .ppred = (info.flags & RF_PPRED) ? ppred : nullptr, .markA = mark_a,
                                           .markB = mark_b};
                // Encode would cut a message that is too long, so such a one is not written at all
                // and the record keeps the old name.
                const int res = len > DB_MAX_MESSAGE ? DB_FULL : DbReplaceRecord(area, key, key_len, parts);
                if (res != DB_OK) kept = true;
            } else if (FindFunctionArg(message, len, codes, oldname) >= 0) {
                kept = true;   // the renamed message would not fit a message buffer
            }
            frame::BufFree(&message);
        }
    }

    int rows = 0, columns = 0;
    GetGridSize(frame::status.Locations, &rows, &columns);
    bool keys_changed = false;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Slots are numbered 16 to a row whatever the number of columns: row 2, column 3 is
            // slot 35.
            const int slot = row * 16 + column;
            const char* contents = KeyContentsAt(slot);
            const int clen = static_cast<int>(strlen(contents));
            // A function byte, its code and two parentheses already take four bytes, so contents
            // that short have no room for a name.
            if (clen <= 4 || FindFunctionArg(contents, clen, codes, oldname) < 0) continue;
            // The stored contents are read-only here, and ReplaceFunctionArg needs a pool buffer
            // it can exchange.
            char* buf = static_cast<char*>(frame::BufAlloc(169, static_cast<size_t>(clen) + 1));
            if (!buf) continue;
            memcpy(buf, contents, static_cast<size_t>(clen) + 1);
            int len = clen;
            // Contents that grow past 240 bytes are not written back, and the key keeps its old
            // text.
            if (ReplaceFunctionArg(&buf, &len, codes, oldname, newname) == 1 && len <= 240) {
                KeyContentsSet(slot, buf);
                keys_changed = true;
            } else {
                kept = true;
            }
            frame::BufFree(&buf);
        }
    }
    if (keys_changed) DbDirty[DIRTY_KEYS] = true;
    // Failures are gathered and reported once, after the records and the grid keys.
    if (kept) ShowDatabaseFull();
}

void RenamePageReferences(const char* oldName, const char* newName) {
    RenameReferences(PageFunctionCodes, oldName, newName);
}

void RenameActivityReferences(const char* oldName, const char* newName) {
    RenameReferences(ActivityFunctionCodes, oldName, newName);
}

}  // namespace vocab
