// The Zirerururi Divevav sequence lists: made from the ravu zerav index, split by the masked
// flag, ordered by word, first icon or last icon (seqlists.h).
#include "seqlists.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "VocMask.h"
#include "divevav_pending.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "ravu.h"
#include "ravu_build.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"

namespace vocabfiles {

// Shared state for all the list code. block owns the records; all, unmasked and masked hold
// pointers into it, so a change made through one array shows in the others. AllocSequenceLists
// must succeed before BuildSequenceLists can fill them.
SequenceLists SeqLists;
// Read by SetSequenceMarks for records that hold only functions: nonzero gives them mark B, 0
// leaves it clear.
int32_t SeqApplyMode = 1;

// sortByWord wins: with both flags set the order is by word.
SeqOrder SeqCurrentOrder() {
    if (SeqLists.sortByWord) return SEQ_ORDER_WORD;
    return SeqLists.lastIconOrder ? SEQ_ORDER_LAST_ICON : SEQ_ORDER_FIRST_ICON;
}

// Changes only the flags. The arrays keep their old order until a sort or resort call follows.
void SeqSetOrder(SeqOrder order) {
    SeqLists.sortByWord = order == SEQ_ORDER_WORD ? 1 : 0;
    SeqLists.lastIconOrder = order == SEQ_ORDER_LAST_ICON ? 1 : 0;
}

void SeqLoadDisplayOptions() {
    const int32_t options = frame::status.VocMaskDispOptions;
    SeqLists.sortByWord = (options & SEQ_OPT_SORT_BY_WORD) ? 1 : 0;
    SeqLists.wordsOnly = (options & SEQ_OPT_WORDS_ONLY) ? 1 : 0;
    SeqLists.lastIconOrder = (options & SEQ_OPT_LAST_ICON) ? 1 : 0;
}

// The inverse of SeqLoadDisplayOptions. It only returns the bits; storing them is up to the
// caller.
int32_t SeqDisplayOptions() {
    return (SeqLists.sortByWord ? SEQ_OPT_SORT_BY_WORD : 0) | (SeqLists.wordsOnly ? SEQ_OPT_WORDS_ONLY : 0) |
           (SeqLists.lastIconOrder ? SEQ_OPT_LAST_ICON : 0);
}

// ---------------------------------------------------------------- orders

int SeqTextCompareNoCase(const char* a, const char* b) {
    // Adding 32 turns A (0x41) into a (0x61) and, in Latin-1, 0xC9 into 0xE9. 0xD7 is the
    // multiplication sign, not a letter, and must stay out of the range or it would equal 0xF7,
    // the division sign.
    auto fold = [](uint8_t c) -> int {
        if (c >= 'A' && c <= 'Z') return c + 32;
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
        return c;
    };
    for (size_t i = 0;; ++i) {
        const int ca = fold(static_cast<uint8_t>(a[i]));
        const int cb = fold(static_cast<uint8_t>(b[i]));
        // The terminator folds to 0, below any other byte, so a prefix sorts first: "cat" before
        // "cats".
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

namespace {

bool SeqIsAlnumBelow126(uint8_t c) {
    return c < 126 && (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT)) != 0;
}

// The number of leading icon codes of a path (bytes below the page-key marker).
int SeqLeadingIcons(const SeqRecord& r) {
    // A path that begins with a page, tool or activity element gives 0, which SeqCompareLastIcon
    // uses to put it after the icon paths.
    int n = 0;
    while (n < r.len && r.path[n] < RZ_PAGE_KEY) ++n;
    return n;
}

int SeqCompareBytes(const uint8_t* a, const uint8_t* b, int n) {
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1. With n at 0 the
    // paths count as equal.
    const int c = n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

// Two different first bytes that are both plain letters or digits are compared as they are, so
// "Zoo" (0x5A) comes before "apple" (0x61). In other cases the whole texts are compared without
// case.
int SeqCompareWord(const SeqRecord& a, const SeqRecord& b) {
    const uint8_t fa = static_cast<uint8_t>(a.text[0]);
    const uint8_t fb = static_cast<uint8_t>(b.text[0]);
    int c = 0;
    if (SeqIsAlnumBelow126(fa) && SeqIsAlnumBelow126(fb) && fa != fb)
        c = fa < fb ? -1 : 1;
    else
        c = SeqTextCompareNoCase(a.text, b.text);
    if (c != 0) return c;
    // The same word can be listed under several paths: the shorter path comes first, then the
    // lower bytes.
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    return SeqCompareBytes(a.path, b.path, a.len);
}

int SeqCompareFirstIcon(const SeqRecord& a, const SeqRecord& b) {
    if (a.path[0] != b.path[0]) return a.path[0] < b.path[0] ? -1 : 1;
    const int c = SeqCompareBytes(a.path, b.path, std::min(a.len, b.len));
    if (c != 0) return c;
    // One path is a prefix of the other here, and the shorter goes first. Identical paths give 1
    // in both directions; SeqSortArray tests only for a negative result, so it treats them as
    // ties.
    return a.len < b.len ? -1 : 1;
}

// Paths that start with icons come before those that start with a key or tool. Among them the last
// leading icon decides, then the number of leading icons, then their bytes: {3,9} before {5,9},
// and both before {2,4,9}.
int SeqCompareLastIcon(const SeqRecord& a, const SeqRecord& b) {
    const int na = SeqLeadingIcons(a);
    const int nb = SeqLeadingIcons(b);
    if ((na > 0) != (nb > 0)) return na > 0 ? -1 : 1;
    if (na > 0) {
        if (a.path[na - 1] != b.path[nb - 1]) return a.path[na - 1] < b.path[nb - 1] ? -1 : 1;
        // Only the leading icons are compared. Paths that differ in what follows them are ties and
        // keep the order they had.
        if (na == nb) return SeqCompareBytes(a.path, b.path, na);
        return na < nb ? -1 : 1;
    }
    if (a.path[0] != b.path[0]) return a.path[0] < b.path[0] ? -1 : 1;
    if (a.len != b.len) return a.len < b.len ? -1 : 1;
    return SeqCompareBytes(a.path, b.path, a.len);
}

namespace {

void SeqSortArray(SeqRecord** array, int n, SeqOrder order) {
    if (!array || n <= 1) return;
    int (*compare)(const SeqRecord&, const SeqRecord&) = order == SEQ_ORDER_WORD ? SeqCompareWord
                                                         : order == SEQ_ORDER_LAST_ICON ? SeqCompareLastIcon
                                                                                        : SeqCompareFirstIcon;
    // The sort must be stable: the split lists are filled in the order of SeqLists.all, and
    // entries that tie keep that order.
    std::stable_sort(array, array + n, [compare](const SeqRecord* x, const SeqRecord* y) { return compare(*x, *y) < 0; });
}

bool SeqSamePath(const SeqRecord& r, const uint8_t* path, int len) {
    // The length is tested first, so a path never matches a longer one that merely begins with it.
    return r.len == len && memcmp(r.path, path, static_cast<size_t>(len)) == 0;
}

int SeqFindInArray(SeqRecord** array, int n, const uint8_t* path, int len) {
    // A linear search, because the array may be in any of the three orders.
    for (int i = 0; i < n; ++i)
        if (SeqSamePath(*array[i], path, len)) return i;
    return -1;
}

// The selected entries of both lists, kept by path across a re-sort.
struct SeqKeptSelection {
    // Copies of the records, since an index no longer names the same entry once the arrays are
    // sorted or split again.
    SeqRecord unmasked{};
    SeqRecord masked{};
    bool hasUnmasked = false;
    bool hasMasked = false;

    void Remember() {
        const SequenceLists& s = SeqLists;
        // A selection of -1, or one past the end of the list, counts as none.
        hasUnmasked = s.unmaskedSelected >= 0 && s.unmaskedSelected < s.unmaskedCount;
        hasMasked = s.maskedSelected >= 0 && s.maskedSelected < s.maskedCount;
        if (hasUnmasked) unmasked = *s.unmasked[s.unmaskedSelected];
        if (hasMasked) masked = *s.masked[s.maskedSelected];
    }
    void Restore() const {
        SequenceLists& s = SeqLists;
        // An entry that a new split moved to the other list is not found here, and the selection
        // becomes -1. Without a remembered entry the index is left as it was.
        if (hasUnmasked) s.unmaskedSelected = FindUnmaskedByPath(unmasked.path, unmasked.len);
        if (hasMasked) s.maskedSelected = FindMaskedByPath(masked.path, masked.len);
    }
};

}  // namespace

// Moves pointers but does not adjust the selected index; callers that must keep the selection wrap
// the sort in SeqKeptSelection.
void SortUnmaskedList() { SeqSortArray(SeqLists.unmasked, SeqLists.unmaskedCount, SeqCurrentOrder()); }
void SortMaskedList() { SeqSortArray(SeqLists.masked, SeqLists.maskedCount, SeqCurrentOrder()); }

int FindUnmaskedByPath(const uint8_t* path, int len) {
    return SeqFindInArray(SeqLists.unmasked, SeqLists.unmaskedCount, path, len);
}

int FindMaskedByPath(const uint8_t* path, int len) {
    return SeqFindInArray(SeqLists.masked, SeqLists.maskedCount, path, len);
}

// Deals the pointers of all into the two lists without changing their order, so when all is in
// word order both lists are too. For an icon order each list is then sorted by itself.
void SplitSequenceLists(int sortFirst) {
    SequenceLists& s = SeqLists;
    if (!s.all) return;
    // Each array was allocated with limit entries, so a count within it keeps both lists inside
    // their arrays.
    s.count = std::clamp(s.count, 0, s.limit);
    if (sortFirst) SeqSortArray(s.all, s.count, SEQ_ORDER_WORD);
    s.unmaskedCount = 0;
    s.maskedCount = 0;
    for (int i = 0; i < s.count; ++i) {
        if (s.all[i]->masked)
            s.masked[s.maskedCount++] = s.all[i];
        else
            s.unmasked[s.unmaskedCount++] = s.all[i];
    }
    FRAME_CHECK(s.maskedCount <= s.count);
    s.valid = 1;
    // An empty list can have neither a selected nor a first shown entry. For a list with entries
    // the old indexes stay, and restoring the selection is the caller's task.
    if (s.maskedCount == 0) s.maskedSelected = s.maskedFirst = -1;
    if (s.unmaskedCount == 0) s.unmaskedSelected = s.unmaskedFirst = -1;
    if (!s.sortByWord) {
        SortUnmaskedList();
        SortMaskedList();
    }
}

// The selection must be remembered before the split, which rebuilds the lists it is read from. The
// split picks up changed masked flags.
void RefreshSequenceLists() {
    SeqKeptSelection kept;
    kept.Remember();
    SplitSequenceLists(0);
    SortUnmaskedList();
    SortMaskedList();
    kept.Restore();
}

// In word order the full array is sorted again and the selected indexes are not carried over; the
// icon orders go through RefreshSequenceLists, which keeps the selected entries.
void ResortSequenceLists() {
    if (SeqLists.sortByWord)
        SplitSequenceLists(1);
    else
        RefreshSequenceLists();
}

void ResortKeepSelection() {
    SeqKeptSelection kept;
    kept.Remember();
    if (SeqLists.sortByWord) {
        // No sort is needed for word order as long as all is still in the order BuildSequenceLists
        // left it. The other branch only reorders the lists and does not read the masked flags
        // again.
        SplitSequenceLists(0);
    } else {
        SortUnmaskedList();
        SortMaskedList();
    }
    kept.Restore();
}

// delete[] accepts null, so this also serves for lists never allocated and for an allocation that
// failed halfway. The display flags and selected indexes are not reset.
void FreeSequenceLists() {
    SequenceLists& s = SeqLists;
    delete[] s.block;
    delete[] s.all;
    delete[] s.unmasked;
    delete[] s.masked;
    s.block = nullptr;
    s.all = s.unmasked = s.masked = nullptr;
    s.limit = s.count = s.unmaskedCount = s.maskedCount = 0;
    s.valid = 0;
}

int FindSeqByText(int count, int start, const char* text) {
    const SequenceLists& s = SeqLists;
    if (!s.all || !text) return -1;
    count = std::min(count, s.count);
    // start lets a caller go on after a hit: AddSequenceEntry passes i + 1 to visit each entry
    // with the same word.
    for (int i = std::max(start, 0); i < count; ++i)
        if (frame::stricmp(s.all[i]->text, text) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------- paths and records

bool SeqPathRecordKey(const uint8_t* path, int len, int* area, uint8_t* key, int* keyLen) {
    if (!path || len <= 0) return false;
    // The last element of the path, and whether all elements are icon codes.
    int last = -1, lastSize = 0;
    bool allIcons = true;
    for (int i = 0; i < len;) {
        const int size = RavuElementSize(path + i, len - i);
        // An element that cannot be measured makes the whole path unusable; going on would also
        // never advance i.
        if (size <= 0) return false;
        if (path[i] >= RZ_PAGE_KEY) allIcons = false;
        last = i;
        lastSize = size;
        i += size;
    }
    // An icon path is the key itself, each byte stored one higher than in the database: {6,13}
    // gives {5,12}. The callers' key buffers hold 8 bytes, which DB_MAX_ICONS must not exceed.
    if (allIcons) {
        if (len > vocab::DB_MAX_ICONS) return false;
        for (int i = 0; i < len; ++i) key[i] = static_cast<uint8_t>(path[i] - 1);
        *area = vocab::SEQ_AREA;
        *keyLen = len;
        return true;
    }
    // In a mixed path only the last element names the record; the steps before it just lead there.
    const uint8_t* e = path + last;
    if (e[0] >= RZ_TOOL && e[0] < RZ_ACT_KEY) {
        key[0] = vocab::ACT_TOOL_KEY;
        key[1] = static_cast<uint8_t>(e[0] - RZ_TOOL);
        *area = vocab::ACT_AREA;
        *keyLen = 2;
        return true;
    }
    if (lastSize != 4) return false;
    // The first path byte carries the key's third byte as an offset: {RZ_ACT_KEY + 2, 6, 1, 4}
    // gives {5, 0, 2, 3}.
    if (e[0] >= RZ_ACT_KEY) {
        key[0] = static_cast<uint8_t>(e[1] - 1);
        key[1] = static_cast<uint8_t>(e[2] - 1);
        key[2] = static_cast<uint8_t>(e[0] - RZ_ACT_KEY);
        key[3] = static_cast<uint8_t>(e[3] - 1);
        *area = vocab::ACT_AREA;
        *keyLen = 4;
        return true;
    }
    // A page key has no such offset: {RZ_PAGE_KEY, 6, 1, 4} gives the three bytes {5, 0, 3}.
    if (e[0] == RZ_PAGE_KEY) {
        key[0] = static_cast<uint8_t>(e[1] - 1);
        key[1] = static_cast<uint8_t>(e[2] - 1);
        key[2] = static_cast<uint8_t>(e[3] - 1);
        *area = vocab::PAGE_AREA;
        *keyLen = 3;
        return true;
    }
    return false;
}

namespace {

// An item the lists take: it begins with an icon code, an activity tool, or a key of an
// activity whose head record exists and is shown (its first byte, bit 7 aside, not 0).
bool SeqUsableItem(const uint8_t* item, int n) {
    if (n <= 0) return false;
    const uint8_t first = item[0];
    if (first < RZ_PAGE_KEY) return true;
    if (first >= RZ_TOOL && first < RZ_ACT_KEY) return true;
    // Items that begin with a page key are turned away here too, as RZ_PAGE_KEY lies below
    // RZ_ACT_KEY.
    if (first < RZ_ACT_KEY || n < 4) return false;
    // The number is two 6-bit digits, low one first, each stored plus one: bytes 6 and 2 give 5 +
    // 64 = 69, which the key splits into 5 and 1 again.
    const int activity = (item[1] - 1) | (item[2] - 1) << 6;
    const uint8_t key[3] = {vocab::ACT_HEADER_KEY, static_cast<uint8_t>(activity & 63),
                            static_cast<uint8_t>(activity >> 6)};
    char* message = nullptr;
    const int got = vocab::DbReadRecordInto(vocab::ACT_AREA, key, 3, {.message = &message});
    const bool shown = got >= 1 && message && (static_cast<uint8_t>(message[0]) & 127) != 0;
    if (message) frame::BufFree(&message);
    return shown;
}

// Calls fn(item, length) for each item of an index list (items end at 0xFF or the end).
template <class Fn>
bool SeqForEachItem(const uint8_t* list, int n, Fn&& fn) {
    // The loop runs to i == n so that a last item without a separator is delivered too; list[n]
    // itself is not read. Empty items are skipped: 5 6 FF FF 7 gives {5,6} and {7}. A false from
    // fn ends the walk and is returned.
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && list[i] != RZ_ITEM_SEPARATOR) continue;
        if (i > start && !fn(list + start, i - start)) return false;
        start = i + 1;
    }
    return true;
}

// The elements of a path: start offsets of the 4-byte steps (page and activity keys).
int SeqSteps(const uint8_t* path, int len, int* steps, int maxSteps) {
    int count = 0;
    for (int i = 0; i < len;) {
        const int size = RavuElementSize(path + i, len - i);
        // An element without a size ends the walk; the steps found before it still count.
        if (size <= 0) break;
        if (size == 4 && count < maxSteps) steps[count++] = i;
        i += size;
    }
    return count;
}

// The display text of the key record of a 4-byte step.
int SeqStepText(const uint8_t* step, char* out, int maximum) {
    out[0] = 0;
    int area = 0, keyLen = 0;
    uint8_t key[8];
    if (!SeqPathRecordKey(step, 4, &area, key, &keyLen)) return 0;
    char* message = nullptr;
    int n = vocab::DbReadRecord(area, key, keyLen, {.message = &message});
    // n changes here from the record's result to the text's length, so a record that holds no
    // visible text returns 0, like a missing one.
    if (n >= 1 && message) n = VocabMessageText(message, out, maximum);
    if (message) frame::BufFree(&message);
    return n >= 1 ? n : 0;
}

// Returns 0 only when the lists are full. Entries that are skipped or merged return 1, so that the
// walk over the index goes on.
int AddSequenceEntry(const uint8_t* path, int len, const char* word) {
    SequenceLists& s = SeqLists;
    int area = 0, keyLen = 0;
    uint8_t key[8];
    if (!SeqPathRecordKey(path, len, &area, key, &keyLen)) return 1;
    int markA = 0;
    // This read also proves that the record exists: a path to a missing record is not listed.
    if (vocab::DbReadRecord(area, key, keyLen, {.markA = &markA}) < 0) return 1;
    if (!word || !word[0]) return 1;
    // A path that ends in a page key or an activity key names a 3- or 4-byte key.
    const bool endsInStep = area == vocab::PAGE_AREA || (area == vocab::ACT_AREA && keyLen == 4);
    if (endsInStep) {
        // The same word reached through another path to the same key keeps the shorter path.
        for (int i = FindSeqByText(s.count, 0, word); i >= 0; i = FindSeqByText(s.count, i + 1, word)) {
            SeqRecord& e = *s.all[i];
            // The last 4 bytes are the final step, so equal bytes mean the same key.
            if (e.len < 4 || memcmp(e.path + e.len - 4, path + len - 4, 4) != 0) continue;
            // The entry is rewritten in place and keeps its slot. A path of equal or greater
            // length is dropped.
            if (len < e.len) {
                memcpy(e.path, path, static_cast<size_t>(len));
                e.path[len] = 0;
                e.len = len;
                snprintf(e.text, sizeof e.text, "%s", word);
                e.masked = markA;
            }
            return 1;
        }
    }
    // Tested after the search for duplicates, since merging needs no free slot.
    if (s.count >= s.limit) return 0;
    SeqRecord& e = s.block[s.count];
    // The slot may hold an entry from an earlier build, because BuildSequenceLists resets the
    // count but not the block.
    e = SeqRecord{};
    memcpy(e.path, path, static_cast<size_t>(len));
    e.len = len;
    snprintf(e.text, sizeof e.text, "%s", word);
    e.masked = markA;
    s.all[s.count++] = &e;
    return 1;
}

int AddWordSequences(const uint8_t* list, int n, const char* word) {
    return SeqForEachItem(list, n, [word](const uint8_t* item, int len) {
        // True here means skip and go on. A path longer than SEQ_PATH_MAX would not fit the
        // record.
        if (!SeqUsableItem(item, len) || len > SEQ_PATH_MAX) return true;
        int steps[16];
        const int count = SeqSteps(item, len, steps, 16);
        // The step before the last one is examined: in icon, page key, activity key it is the page
        // key. With fewer than two steps there is no such key.
        if (count >= 2) {
            // A word reached through a key that says something itself belongs to that key's
            // list, not here; a word behind an excluded page or activity is not listed.
            const uint8_t* before = item + steps[count - 2];
            const int number = (before[1] - 1) | (before[2] - 1) << 6;
            const int kind = before[0] == RZ_PAGE_KEY ? RAVU_PAGE : RAVU_ACTIVITY;
            if (RavuIsExcluded(number, kind)) return true;
            char text[65];
            if (SeqStepText(before, text, 64) > 0) return true;
        }
        return AddSequenceEntry(item, len, word) != 0;
    }) ? 1 : 0;
}

}  // namespace

// First of two passes over the index: it counts the usable items to size the arrays. Skipped and
// merged items are counted too, so limit is an upper bound as long as the index does not change
// before the build. Returns false, with the lists freed, when there is nothing to list or memory
// runs out.
bool AllocSequenceLists() {
    FreeSequenceLists();
    std::optional<ui::ProgressBox> panel;
    if (ui::menuState.ProgressActive.load() == 0 && !ui::TestModeOn())
        panel.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    int usable = 0;
    if (ravuBlock.RZAreaStart) {
        RavuForEachWord([&usable](const char*, const uint8_t* list, int n) {
            SeqForEachItem(list, n, [&usable](const uint8_t* item, int len) {
                if (SeqUsableItem(item, len)) ++usable;
                return true;
            });
            return true;
        });
    }
    if (usable <= 0) return false;
    SequenceLists& s = SeqLists;
    // The nothrow form returns null on failure, so the four results can be tested together and
    // whatever was obtained is released by FreeSequenceLists.
    s.block = new (std::nothrow) SeqRecord[static_cast<size_t>(usable)]();
    s.all = new (std::nothrow) SeqRecord*[static_cast<size_t>(usable)]();
    s.unmasked = new (std::nothrow) SeqRecord*[static_cast<size_t>(usable)]();
    s.masked = new (std::nothrow) SeqRecord*[static_cast<size_t>(usable)]();
    if (!s.block || !s.all || !s.unmasked || !s.masked) {
        device::Rasp();
        FreeSequenceLists();
        return false;
    }
    s.limit = usable;
    return true;
}

int BuildSequenceLists(int silent) {
    SequenceLists& s = SeqLists;
    if (!s.block) return 0;
    std::optional<ui::ProgressBox> panel;
    if (!silent && ui::menuState.ProgressActive.load() == 0 && !ui::TestModeOn())
        panel.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    // Starting again from 0 lets the same allocation be built more than once.
    s.count = 0;
    int records = 0;
    bool full = false;
    RavuForEachWord([&](const char* word, const uint8_t* list, int n) {
        // Words are counted only while the box is shown, and it is updated at 50, 100 and so on.
        if (panel && ++records % 50 == 0) panel->Update(records);
        if (!AddWordSequences(list, n, word)) {
            full = true;
            return false;
        }
        return true;
    });
    // Leaves before the split, so the two lists and valid keep their former values.
    if (full) return 0;
    // Sorts by word whatever the current order is; later splits that skip the sort rely on it, and
    // so do ties in the icon orders.
    SplitSequenceLists(1);
    s.valid = 1;
    s.focusUnmasked = s.unmaskedCount > 0 ? 1 : 0;
    return 1;
}

// ---------------------------------------------------------------- record marks and texts

int PathInWordList(const char* message, const uint8_t* path, int pathLen, int markA, int markB) {
    // The marks settle most cases without a search: no mark A means yes, both marks mean no. With
    // mark A alone the word's index list decides.
    if (!markA) return 1;
    if (markB) return 0;
    char word[RZ_MAX_WORD + 1];
    const int n = ExtractMessageWord(message, word, nullptr, nullptr);
    if (n <= 0 || !path || pathLen <= 0) return 0;
    char* list = nullptr;
    const int listLen = RavuFindWord(word, n, &list);
    if (listLen < 0 || !list) return 0;
    // SeqForEachItem returns false when the callback stopped it, and the callback stops at a
    // match, hence the negation.
    const bool found = !SeqForEachItem(reinterpret_cast<const uint8_t*>(list), listLen,
                                       [path, pathLen](const uint8_t* item, int len) {
                                           // The path has to match the end of an item: {9} is
                                           // found in {5,9} but not in {9,5}.
                                           return !(len >= pathLen &&
                                                    memcmp(item + len - pathLen, path, static_cast<size_t>(pathLen)) == 0);
                                       });
    frame::BufFree(&list);
    return found ? 1 : 0;
}

// Returns 1 only when marks were written; a missing record, a failed write and marks that were
// already right all give 0.
int SetSequenceMarks(const uint8_t* path, int pathLen) {
    int area = 0, keyLen = 0;
    uint8_t key[8];
    if (!SeqPathRecordKey(path, pathLen, &area, key, &keyLen)) return 0;
    char* message = nullptr;
    int markA = 0, markB = 0;
    const int n = vocab::DbReadRecord(area, key, keyLen, {.message = &message, .markA = &markA, .markB = &markB});
    const bool functionOnly = n >= 1 && message && IsRecordFunctionOnly(message);
    if (message) frame::BufFree(&message);
    if (n < 0) return 0;
    const int newB = functionOnly ? (SeqApplyMode ? 1 : 0) : 1;
    // Skips the database write when nothing would change.
    if (markA == 1 && markB == newB) return 0;
    return vocab::DbSetRecordMasks(area, key, keyLen, 1, newB, 3) == vocab::DB_OK ? 1 : 0;
}

// Extracts the visible text of a message and returns its length. out needs maximum + 1 bytes, as
// the terminator may land at out[maximum]; SeqStepText is given 65 bytes for a maximum of 64.
int VocabMessageText(const char* message, char* out, int maximum) {
    if (!out || maximum <= 0) return 0;
    out[0] = 0;
    if (!message) return 0;
    using language::msgParser;
    // GetNextElement reports through the shared msgParser, so the state is saved and restored for
    // a caller that is itself parsing a message. The loop is left with break, never return, so
    // that the restore is reached.
    const language::ParserState saved = language::SaveParserState();
    enum class Skip { None, ToFunction, ToTextMarker } skip = Skip::None;
    int n = 0;
    for (const char* p = message; *p;) {
        const char* next = language::GetNextElement(p);
        const uint8_t code = msgParser.CurrentCode;
        if (code != 0) {
            // After a speech marker the text is skipped until a text marker; other function codes
            // in between do not end the skip. The other markers skip only up to the next function
            // code.
            if (skip == Skip::ToTextMarker) {
                if (code == FN_TEXT_MARKER || code == FN_TEXT_SPEECH_MARKER) skip = Skip::None;
            } else if (code == FN_KXM_MARKER || code == FN_OUTPUT_MARKER || code == FN_PROMPT_MARKER ||
                       code == FN_IBM_MARKER || code == FN_MAC_MARKER) {
                skip = Skip::ToFunction;
            } else if (code == FN_SPEECH_MARKER) {
                skip = Skip::ToTextMarker;
            } else {
                skip = Skip::None;
            }
        } else if (skip == Skip::None && msgParser.CurrentChar != 0) {
            const uint8_t c = msgParser.CurrentChar;
            const bool starts = c == '\'' || (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT));
            // Nothing is stored before the first letter, digit or apostrophe, so leading blanks
            // and other punctuation are dropped.
            if (n > 0 || starts) {
                // Reached only when one more character arrives than fits: with a maximum of 4,
                // "horses" becomes "hor" and the cut mark, while "hors" stays whole.
                if (n == maximum) {
                    // Longer than the room: the last character marks the cut.
                    out[maximum - 1] = '\x85';
                    break;
                }
                out[n++] = static_cast<char>(c);
            }
        }
        // Ends the loop if the parser did not advance, which would otherwise repeat forever.
        if (next <= p) break;
        p = next;
    }
    // Trailing blanks and control characters are trimmed. 0x85 is named separately so that the cut
    // mark stays whatever its character class.
    auto keeps = [](uint8_t c) {
        return c == 0x85 || (frame::CharClass[c] & (frame::CC_UPPER | frame::CC_LOWER | frame::CC_DIGIT | frame::CC_PUNCT));
    };
    while (n > 0 && !keeps(static_cast<uint8_t>(out[n - 1]))) --n;
    out[n] = 0;
    language::RestoreParserState(saved);
    return n;
}

}  // namespace vocabfiles
