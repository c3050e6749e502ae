// Vocabulary masks: the function list, the lookups the drawing and key handling ask, the
// setters of record marks, the propagation of an entry's mask along its path, the
// whole-vocabulary walks and the update that brings everything up to date (VocMask.h).
#include "VocMask.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ravu_build.h"
#include "seqlists.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace vocabfiles {

// constinit makes the compiler insist on constant initialisation, so the state is ready before any
// dynamic initialiser of the program runs.
constinit MaskingState maskState;

namespace {

// The lists are built and the marks applied.
bool g_masksBuilt = false;

using frame::status;

bool MaskingOn() { return status.VocabMasking != 0; }

// ---------------------------------------------------------------- record keys

struct MaskKey {
    // The key bytes, of which the first n count; longer keys do not fit and are skipped where keys
    // are collected.
    uint8_t b[8] = {};
    int n = 0;
};

// The page number is split into its low 6 bits and the rest: page 130 becomes the bytes 2 and 2.
// The first byte therefore stays below 64 and cannot be mistaken for the 0x40 that begins a page
// header.
MaskKey PageKeyOf(int page, int location) {
    return {{static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>(location)}, 3};
}
MaskKey PageHeaderOf(int page) {
    return {{0x40, static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6)}, 3};
}
// The frame comes before the key, so the keys of one activity share their first two bytes and
// ActivityRowKeys can find them by that prefix.
MaskKey ActKeyOf(int activity, int frame, int key) {
    return {{static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6), static_cast<uint8_t>(frame),
             static_cast<uint8_t>(key)},
            4};
}
MaskKey ActHeaderOf(int activity) {
    return {{vocab::ACT_HEADER_KEY, static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6)}, 3};
}
MaskKey ToolKeyOf(int position) { return {{vocab::ACT_TOOL_KEY, static_cast<uint8_t>(position)}, 2}; }

struct MaskMarks {
    bool exists = false;
    int a = 0;   // bit 5
    int b = 0;   // bit 6
    // Masking needs both conditions: a set and b clear. A missing record, or one with a clear,
    // counts as not masked, so vocabulary that was never marked stays usable.
    bool Masked() const { return exists && a && !b; }
};

MaskMarks ReadMarks(int area, const MaskKey& k) {
    MaskMarks m;
    m.exists = vocab::DbReadRecord(area, k.b, k.n, {.markA = &m.a, .markB = &m.b}) >= 0;
    return m;
}

// The record's message (empty when absent) and marks.
MaskMarks ReadMessageMarks(int area, const uint8_t* key, int keyLen, std::string* message) {
    MaskMarks m;
    char* buffer = nullptr;
    const int n = vocab::DbReadRecord(area, key, keyLen, {.message = &buffer, .markA = &m.a, .markB = &m.b});
    m.exists = n >= 0;
    // The text is taken up to its first NUL, and a record without a message gives an empty string,
    // so callers can pass it on without a null check.
    message->assign(m.exists && buffer ? buffer : "");
    if (buffer) frame::BufFree(&buffer);
    return m;
}

// The last argument chooses which marks are written: 1 for a, 2 for b, 3 for both. The value given
// for a mark that is not chosen is ignored, and callers pass 0 there.
void SetBits(int area, const MaskKey& k, int a, int b, int which) { vocab::DbSetRecordMasks(area, k.b, k.n, a, b, which); }

// Every key of the area that begins with the prefix, in key order.
std::vector<MaskKey> KeysWithPrefix(int area, const uint8_t* prefix, int n) {
    // The keys are gathered first, so the search is over before the caller starts to read or mark
    // the records.
    std::vector<MaskKey> keys;
    if (vocab::DbFindFirst(prefix, n, nullptr, area) <= 0) return keys;
    uint8_t out[vocab::DB_MAX_KEY];
    int len = 0;
    while (vocab::DbFindNext(prefix, n, out, &len) == 1) {
        // A key of more than 8 bytes would overrun MaskKey, so it is left out of the list.
        if (len < 1 || len > 8) continue;
        MaskKey k;
        memcpy(k.b, out, static_cast<size_t>(len));
        k.n = len;
        keys.push_back(k);
    }
    return keys;
}

// The 4-byte keys of an activity's row (key < KeysPerRow) and the 3-byte keys of a page's grid.
std::vector<MaskKey> ActivityRowKeys(int activity) {
    const uint8_t prefix[2] = {static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6)};
    std::vector<MaskKey> keys = KeysWithPrefix(vocab::ACT_AREA, prefix, 2);
    const int kpr = vocab::KeysPerRow();
    // The prefix also matches keys of other lengths; those go, and so do keys in columns beyond
    // the present row width.
    std::erase_if(keys, [kpr](const MaskKey& k) { return k.n != 4 || k.b[3] >= kpr; });
    return keys;
}

std::vector<MaskKey> PageGridKeys(int page) {
    const uint8_t prefix[2] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6)};
    std::vector<MaskKey> keys = KeysWithPrefix(vocab::PAGE_AREA, prefix, 2);
    std::erase_if(keys, [](const MaskKey& k) { return k.n != 3 || k.b[2] >= 144; });
    return keys;
}

// The paths of records in the index's encoding.
int PagePathOf(const uint8_t* key, uint8_t* path) {
    // Each key byte is raised by 1, so a 0 in the key is not a 0 in the path: page 130, location 5
    // becomes RZ_PAGE_KEY, 3, 3, 6. StepKey reverses this and must change together with it.
    path[0] = RZ_PAGE_KEY;
    path[1] = static_cast<uint8_t>(key[0] + 1);
    path[2] = static_cast<uint8_t>(key[1] + 1);
    path[3] = static_cast<uint8_t>(key[2] + 1);
    return 4;
}
int ActPathOf(const uint8_t* key, uint8_t* path) {
    // The frame is folded into the first byte, so frame 2 gives RZ_ACT_KEY + 2 and the path stays
    // 4 bytes long, like that of a page key.
    path[0] = static_cast<uint8_t>(RZ_ACT_KEY + key[2]);
    path[1] = static_cast<uint8_t>(key[0] + 1);
    path[2] = static_cast<uint8_t>(key[1] + 1);
    path[3] = static_cast<uint8_t>(key[3] + 1);
    return 4;
}
int SeqPathOf(const uint8_t* key, int n, uint8_t* path) {
    for (int i = 0; i < n; ++i) path[i] = static_cast<uint8_t>(key[i] + 1);
    return n;
}

// A progress panel for the walks: the open one, or "Please Wait..." opened here.
class WalkProgress {
public:
    explicit WalkProgress(int wanted) {
        // No second panel is opened over one already showing, and none in test mode; Step then
        // does nothing.
        if (wanted && ui::menuState.ProgressActive.load() == 0 && !ui::TestModeOn())
            own_.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    }
    void Step() {
        // The panel is redrawn on every 20th step, so a walk over many records is not slowed by
        // drawing.
        if (own_ && ++count_ % 20 == 0) own_->Update(count_);
    }

private:
    std::optional<ui::ProgressBox> own_;
    int count_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- function-only keys

const uint8_t DefaultMaskedFunctions[9] = {FN_CHOOSE_ACTIVITY, FN_MORE_ITEMS, FN_OK,           FN_DELETE_CHARACTER,
                                           FN_DELETE_WORD,     FN_CLEAR_DISPLAY, FN_GOTO_HOME, FN_DELETE_ICON,
                                           FN_CLOSE_ACTIVITY};

namespace {

const uint8_t kFunctionListKey[1] = {MASKED_FUNCTION_LIST_KEY};

// The keys masking never hides, whatever the list holds: the ways to speak the message and the
// ways home (a person who built a message can always say it and get back).
bool IsSparedFunction(uint8_t code) {
    switch (code) {
    case FN_SPEAK_DISPLAY:
    case FN_SPEAK_ALL:
    case FN_SPEAK_SENTENCE:
    case FN_GOTO_HOME:
    case FN_CHOOSE_ACTIVITY:
    case FN_CLOSE_ACTIVITY: return true;
    default: return false;
    }
}

// The stored list (created when absent).
std::string StoredFunctionList() {
    // The first call may write the default list, so even a plain test of a message can change the
    // database.
    EnsureMaskedFunctionList();
    std::string list;
    ReadMessageMarks(vocab::SPELL_AREA, kFunctionListKey, 1, &list);
    return list;
}

// The skip rules shared by the function-only test and the link search: after codes 16, 120,
// 123, 168 and 169 the following text and repeats of the code are passed over; after 117
// everything up to and including the next 116 or 118.
bool IsSkipTextCode(uint8_t c) {
    return c == FN_KXM_MARKER || c == FN_OUTPUT_MARKER || c == FN_PROMPT_MARKER || c == FN_IBM_MARKER ||
           c == FN_MAC_MARKER;
}

// Walks a message's elements calling fn(code, char) for each element that is not skipped.
template <class Fn>
void WalkMessageElements(const char* message, Fn&& fn) {
    using language::msgParser;
    // The parser keeps its position in shared state, and callers may themselves be in the middle
    // of a message. The state is put back at the end, so every way out of the loop must reach that
    // line.
    const language::ParserState saved = language::SaveParserState();
    enum class Skip { None, TextAndSame, ToTextMarker } skip = Skip::None;
    uint8_t skipCode = 0;
    for (const char* p = message; p && *p;) {
        const char* next = language::GetNextElement(p);
        const uint8_t code = msgParser.CurrentCode;
        const uint8_t ch = msgParser.CurrentChar;
        bool examine = true;
        if (skip == Skip::ToTextMarker) {
            examine = false;
            // The marker that ends this stretch belongs to it and is not reported; examination
            // resumes with the element after it.
            if (code == FN_TEXT_MARKER || code == FN_TEXT_SPEECH_MARKER) skip = Skip::None;
        } else if (skip == Skip::TextAndSame) {
            // Here the ending element is reported. With X as one of the skip codes, the elements
            // X, 'a', 'b', X, Y reach fn as X and Y.
            if (code == 0 || code == skipCode)
                examine = false;
            else
                skip = Skip::None;
        }
        if (examine && (code != 0 || ch != 0)) {
            fn(code, ch);
            if (IsSkipTextCode(code)) {
                skip = Skip::TextAndSame;
                skipCode = code;
            } else if (code == FN_SPEECH_MARKER) {
                skip = Skip::ToTextMarker;
            }
        }
        // An element that does not advance the position would keep the loop running forever.
        if (next <= p) break;
        p = next;
    }
    language::RestoreParserState(saved);
}

bool IsBlankChar(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

void EnsureMaskedFunctionList() {
    // A stored list is left as it is, even an empty one, so a user's own choice is not
    // overwritten.
    if (vocab::DbFindRecord(vocab::SPELL_AREA, kFunctionListKey, 1) & 2) return;
    // The length has to be given, because the array of codes has no terminating NUL.
    const int r = vocab::DbWriteRecord(vocab::SPELL_AREA, kFunctionListKey, 1,
                                       {.message = reinterpret_cast<const char*>(DefaultMaskedFunctions),
                                        .messageLen = static_cast<int>(sizeof DefaultMaskedFunctions),
                                        .colour = 0xFFFFFF});
    plat::trace("masks", "function list created %d", r);
    // The new list is saved at once, unless a save is already under way.
    if (r == vocab::DB_OK && !vocab::DbSaving()) vocab::SaveAllData(0, 0, 1, 0);
}

int IsFunctionOnlyMessage(const char* message, const char* givenList) {
    // A message without elements is not function-only: the answer needs at least one listed or
    // spared function and nothing that counts as content.
    if (!message || !message[0]) return 0;
    std::string stored;
    const char* list = givenList;
    if (!list) {
        stored = StoredFunctionList();
        list = stored.c_str();
    }
    bool listed = false, content = false;
    WalkMessageElements(message, [&](uint8_t code, uint8_t ch) {
        if (code == 0) {
            // Blanks around the functions (a stored trailing space) are no text.
            if (!IsBlankChar(ch)) content = true;
        } else if (IsSkipTextCode(code) && code != FN_PROMPT_MARKER) {
            // These markers introduce output of their own, so they make the message more than its
            // functions; the prompt marker counts neither way.
            content = true;
        } else if (code == FN_PROMPT_MARKER) {
            // its prompt text is passed over
        } else if (code == FN_SPEECH_MARKER) {
            content = true;
        } else if (IsSparedFunction(code) || strchr(list, static_cast<char>(code))) {
            listed = true;
        } else if (!givenList) {
            content = true;
        }
    });
    // A clear-display function and a trailing space give 1, the same function after the word "hi"
    // gives 0, and blanks alone give 0 as nothing was listed.
    return listed && !content ? 1 : 0;
}

int IsRecordFunctionOnly(const char* message) { return IsFunctionOnlyMessage(message, nullptr); }

int IsRecordKeyFunctionOnly(int area, const uint8_t* key, int keyLen) {
    // Other areas hold no keys that masking covers, so the answer there is 0 without a read.
    if (area != vocab::SEQ_AREA && area != vocab::PAGE_AREA && area != vocab::ACT_AREA) return 0;
    std::string message;
    const MaskMarks m = ReadMessageMarks(area, key, keyLen, &message);
    if (!m.exists || message.empty() || message.size() > static_cast<size_t>(vocab::DB_MAX_MESSAGE)) return 0;
    return IsFunctionOnlyMessage(message.c_str(), nullptr);
}

int MessageLinkTarget(const char* message, int* activity, int* page) {
    int a = -1, p = -1;
    // The first link of each kind whose name is found wins; after a name that gives a negative
    // number, a later link still gets its chance. The name must be read inside the callback, while
    // the parser still stands on that element.
    WalkMessageElements(message, [&](uint8_t code, uint8_t) {
        if (code == FN_SET_ACTIVITY && a < 0) {
            a = vocab::FindActivityByName(language::msgParser.ElementParam);
        } else if ((code == FN_SET_PAGE || code == FN_SET_PAGE_TEMPORARY || code == FN_SET_PAGELET ||
                    code == FN_SET_PAGELET_TEMPORARY) &&
                   p < 0) {
            p = vocab::FindPageByName(language::msgParser.ElementParam);
        }
    });
    if (activity) *activity = a;
    if (page) *page = p;
    return a >= 0 || p >= 0 ? 1 : 0;
}

// Functions inside stretches that the walk passes over, such as those after a speech marker, are
// not found.
int MessageHasFunction(const char* message, uint8_t code) {
    bool found = false;
    WalkMessageElements(message, [&](uint8_t c, uint8_t) {
        if (c == code) found = true;
    });
    return found ? 1 : 0;
}

int MessageHasBackFunction(const char* message) {
    return MessageHasFunction(message, FN_CLOSE_ACTIVITY) || MessageHasFunction(message, FN_DELETE_ICON) ? 1 : 0;
}
int MessageHasActivityChoice(const char* message) { return MessageHasFunction(message, FN_CHOOSE_ACTIVITY); }
int MessageHasSpellPageFunction(const char* message) { return MessageHasFunction(message, FN_GOTO_SPELL); }

// ---------------------------------------------------------------- lookups

int IsPageKeyMasked(int page, int location) {
    // With masking off nothing is masked, whatever marks the records carry, so switching it off
    // needs no rewriting of records.
    if (!MaskingOn() || page < 0 || location < 0 || location >= 144) return 0;
    return ReadMarks(vocab::PAGE_AREA, PageKeyOf(page, location)).Masked() ? 1 : 0;
}

int IsActKeyMasked(int activity, int frame, int key) {
    if (!MaskingOn() || activity < 0 || frame < 0 || key < 0) return 0;
    return ReadMarks(vocab::ACT_AREA, ActKeyOf(activity, frame, key)).Masked() ? 1 : 0;
}

int IsActToolMasked(int position) {
    // The position becomes one byte of the key, so a value above 255 would wrap round to another
    // tool.
    if (!MaskingOn() || position < 0 || position > 255) return 0;
    return ReadMarks(vocab::ACT_AREA, ToolKeyOf(position)).Masked() ? 1 : 0;
}

int IsActivityVisible(int activity) {
    // Without an activity row at key 0 the visibility marks have no effect and every activity
    // counts as visible.
    if (!MaskingOn() || !vocab::bIsActRowKey(0)) return 1;
    if (activity < 0) return 0;
    const MaskMarks m = ReadMarks(vocab::ACT_AREA, ActHeaderOf(activity));
    // The default is the opposite of that for keys: an activity without a header record is not
    // visible, whereas a key without a record is not masked.
    return m.exists && m.b ? 1 : 0;
}

int ActivityHasUnmarkedKey(int activity) {
    // A clear mark a means that masking does not cover the key, so one such key is enough to keep
    // the activity usable.
    for (const MaskKey& k : ActivityRowKeys(activity))
        if (!ReadMarks(vocab::ACT_AREA, k).a) return 1;
    return 0;
}

int ActivityHasShownKey(int activity, int countFunctionKeys) {
    for (const MaskKey& k : ActivityRowKeys(activity)) {
        std::string message;
        const MaskMarks m = ReadMessageMarks(vocab::ACT_AREA, k.b, k.n, &message);
        // A shown key that holds nothing but functions such as going home does not make the
        // activity worth opening, unless the caller asks to count it.
        if (m.b && (countFunctionKeys || !IsFunctionOnlyMessage(message.c_str()))) return 1;
    }
    return 0;
}

int PageHasUnmarkedKey(int page) {
    for (const MaskKey& k : PageGridKeys(page))
        if (!ReadMarks(vocab::PAGE_AREA, k).a) return 1;
    return 0;
}

int PageHasShownKey(int page) {
    for (const MaskKey& k : PageGridKeys(page)) {
        std::string message;
        const MaskMarks m = ReadMessageMarks(vocab::PAGE_AREA, k.b, k.n, &message);
        if (m.b && !IsFunctionOnlyMessage(message.c_str())) return 1;
    }
    return 0;
}

bool IsActivityUnmasked(int activity) {
    if (!MaskingOn()) return true;
    return ActivityHasUnmarkedKey(activity) || ActivityHasShownKey(activity, 0);
}

bool IsPageUnmasked(int page) {
    if (!MaskingOn()) return true;
    return PageHasUnmarkedKey(page) || PageHasShownKey(page);
}

int ActivityAllMasked(int activity, int countFunctionKeys) {
    // An activity without any row keys also counts as all masked, because neither test finds a
    // key.
    return !ActivityHasUnmarkedKey(activity) && !ActivityHasShownKey(activity, countFunctionKeys) ? 1 : 0;
}

int PageKeysAllMasked() {
    int rows = 0, columns = 0;
    vocab::GetGridSize(status.Locations, &rows, &columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int location = r << 4 | c;
            // The page is asked for each location, since parts of the grid may show different
            // pages.
            const int page = vocab::PageForLocation(location);
            const MaskKey k = PageKeyOf(page, location);
            // Locations without a record are passed over, so a grid with no records at all gives
            // 1.
            if (!(vocab::DbFindRecord(vocab::PAGE_AREA, k.b, k.n) & 2)) continue;
            if (!ReadMarks(vocab::PAGE_AREA, k).Masked()) return 0;
        }
    }
    return 1;
}

int NoActivityVisible() {
    const int count = vocab::NumberOfActivities();
    for (int p = 0; p < count; ++p) {
        // The loop runs over positions, which have to be turned into activity numbers before a
        // header can be read.
        const int a = vocab::ActivityAtIndex(p);
        if (a < 0) continue;
        const MaskMarks m = ReadMarks(vocab::ACT_AREA, ActHeaderOf(a));
        if (m.exists && m.b) return 0;
    }
    return 1;
}

int TargetHasUsableKey(int number, int kind, int ignoreMarks) {
    if (number < 0) return 0;
    int area = 0;
    std::vector<MaskKey> keys;
    if (kind == RAVU_ACTIVITY) {
        area = vocab::ACT_AREA;
        keys = ActivityRowKeys(number);
    } else if (kind == RAVU_PAGE) {
        area = vocab::PAGE_AREA;
        keys = PageGridKeys(number);
    } else {
        return 0;
    }
    for (const MaskKey& k : keys) {
        std::string message;
        const MaskMarks m = ReadMessageMarks(area, k.b, k.n, &message);
        // Normally a key that masking does not cover is enough. With ignoreMarks set, only a key
        // with b set and more than functions in it counts.
        if (!ignoreMarks && !m.a) return 1;
        if (m.b && !IsFunctionOnlyMessage(message.c_str())) return 1;
    }
    return 0;
}

int LinkTargetAllMasked(const char* message) {
    int activity = -1, page = -1;
    // A message that links nowhere gives 0, so a key is never hidden on account of a target it
    // does not have.
    if (!MessageLinkTarget(message, &activity, &page)) return 0;
    // When a message sets both an activity and a page, the activity alone decides.
    if (activity >= 0) return ActivityAllMasked(activity, 0);
    return !PageHasUnmarkedKey(page) && !PageHasShownKey(page) ? 1 : 0;
}

namespace {

// The activity a dynamic-activity record (area 2, '0' + icons) names, -1 when absent.
int DynamicActivityOf(const uint8_t* icons, int count) {
    if (count < 1 || count > vocab::DB_MAX_ICONS) return -1;
    uint8_t key[vocab::DB_MAX_ICONS + 1];
    key[0] = '0';
    memcpy(key + 1, icons, static_cast<size_t>(count));
    std::string message;
    if (!ReadMessageMarks(vocab::SPELL_AREA, key, count + 1, &message).exists || message.size() < 2) return -1;
    // Both bytes are stored 1 higher than their value, so the bytes 3 and 3 give 2 | 2 << 6 = 130.
    return (static_cast<uint8_t>(message[0]) - 1) | (static_cast<uint8_t>(message[1]) - 1) << 6;
}

}  // namespace

int DynamicActivityMasked(const uint8_t* icons, int count, int ignoreMarks) {
    // The default answer is 1, masked: it holds when dynamic activities are off, for fewer than
    // two icons and when no activity is found.
    if (!status.DynAct || count < 2) return 1;
    const int activity = DynamicActivityOf(icons, count);
    if (activity < 0) return 1;
    const int before = DynamicActivityOf(icons, count - 1);
    // If the sequence without its last icon names the same activity or none, the last icon opens
    // no new activity, and the key is treated as masked.
    if (before < 0 || before == activity) return 1;
    return TargetHasUsableKey(activity, RAVU_ACTIVITY, ignoreMarks) ? 0 : 1;
}

// ---------------------------------------------------------------- setters

void SetPageKeyShown(int page, int location, int v) { SetBits(vocab::PAGE_AREA, PageKeyOf(page, location), 0, v, 2); }
void SetPageKeyMark(int page, int location, int v) { SetBits(vocab::PAGE_AREA, PageKeyOf(page, location), v, 0, 1); }
// Both marks are written here, so b of the page header is cleared as well. SetActivityRavuFlag
// writes a alone, because b of an activity header holds its visibility.
void SetPageRavuFlag(int page, int v) { SetBits(vocab::PAGE_AREA, PageHeaderOf(page), v, 0, 3); }
void SetToolKeyShown(int position, int v) { SetBits(vocab::ACT_AREA, ToolKeyOf(position), 0, v, 2); }
void SetToolKeyMark(int position, int v) { SetBits(vocab::ACT_AREA, ToolKeyOf(position), v, 0, 1); }
void SetActKeyShown(int activity, int frame, int key, int v) {
    SetBits(vocab::ACT_AREA, ActKeyOf(activity, frame, key), 0, v, 2);
}
void SetActKeyMark(int activity, int frame, int key, int v) {
    SetBits(vocab::ACT_AREA, ActKeyOf(activity, frame, key), v, 0, 1);
}
void SetActivityRavuFlag(int activity, int excluded) { SetBits(vocab::ACT_AREA, ActHeaderOf(activity), excluded, 0, 1); }
void SetActivityVisible(int activity, int visible) { SetBits(vocab::ACT_AREA, ActHeaderOf(activity), 0, visible, 2); }

namespace {

void SetGridSlotMasked(int slot, int masked) {
    if (slot < 0 || slot >= vocab::KEY_SLOTS) return;
    // An unchanged key must not raise the dirty flags: UpdateVocabMasks takes them for unsaved
    // changes and would save and rebuild the lists.
    if (vocab::keysState.KeyGrid[slot].bMasked == masked) return;
    vocab::KeyIntSet(vocab::keysState.KeyGrid[slot].bMasked, masked);
    vocab::DbDirty[vocab::DIRTY_KEYS] = true;
    vocab::DbDirty[vocab::DIRTY_KEYS_MASKS] = true;
}

// A 4-byte step's key record (page or activity key).
MaskKey StepKey(const uint8_t* step, int* area) {
    // This undoes PagePathOf and ActPathOf: RZ_PAGE_KEY, 3, 3, 6 becomes the key 2, 2, 5. For an
    // activity the frame comes back out of the first byte and takes its place before the key.
    if (step[0] == RZ_PAGE_KEY) {
        *area = vocab::PAGE_AREA;
        return {{static_cast<uint8_t>(step[1] - 1), static_cast<uint8_t>(step[2] - 1), static_cast<uint8_t>(step[3] - 1)},
                3};
    }
    *area = vocab::ACT_AREA;
    return {{static_cast<uint8_t>(step[1] - 1), static_cast<uint8_t>(step[2] - 1), static_cast<uint8_t>(step[0] - RZ_ACT_KEY),
             static_cast<uint8_t>(step[3] - 1)},
            4};
}

// The elements of a path: offset and size of each.
struct PathElement {
    int at = 0;
    int size = 0;
};
std::vector<PathElement> PathElements(const uint8_t* path, int len) {
    std::vector<PathElement> elements;
    for (int i = 0; i < len;) {
        const int size = RavuElementSize(path + i, len - i);
        // An element of unknown size ends the split, and the caller gets the elements before it.
        if (size <= 0) break;
        elements.push_back({i, size});
        i += size;
    }
    return elements;
}

// While this is false, ApplyEntryMask marks the shading table stale instead of patching it;
// SetAllEntriesMasked clears it for the length of its loop.
bool g_shadingPatchAllowed = true;

}  // namespace

// Opening and hiding are not symmetrical. With shown 1 every step towards the entry is opened,
// while with shown 0 a step is hidden only when nothing usable is left behind it. The entry's own
// key must therefore be marked before this runs, as ApplyEntryMask does, or the tests would read
// its old marks.
void ApplyPathMask(const SeqRecord* entry, int shown) {
    if (!entry || entry->len <= 0 || entry->len > SEQ_PATH_MAX) return;
    const uint8_t* path = entry->path;
    const int len = entry->len;
    uint8_t icons[SEQ_PATH_MAX + 2];
    int iconCount = 0;
    SeqCoreIcons(path, len, icons, &iconCount);
    // 1. The icon sequence leading to a longer path: a record that speaks no word of its own.
    if (iconCount > 0 && len > iconCount && iconCount <= vocab::DB_MAX_ICONS) {
        std::string message;
        const MaskMarks m = ReadMessageMarks(vocab::SEQ_AREA, icons, iconCount, &message);
        char word[RZ_MAX_WORD + 1];
        // A record that yields a word is an entry in its own right and keeps its marks; one
        // without a word gets both, so it follows the path it leads to.
        if (m.exists && ExtractMessageWord(message.c_str(), word, nullptr, nullptr) <= 0)
            vocab::DbSetRecordMasks(vocab::SEQ_AREA, icons, iconCount, 1, shown, 3);
    }
    // 2. An activity reached from the activity row: its header's visibility.
    if (path[0] >= RZ_ACT_KEY && len >= 4) {
        const int activity = (path[1] - 1) | (path[2] - 1) << 6;
        int show = shown;
        // One usable key left in the activity keeps it visible, even though this entry has just
        // been masked.
        if (!show && !ActivityAllMasked(activity, 0)) show = 1;
        SetActivityVisible(activity, show);
    }
    // 3. A tool of the activity row leading further.
    if (path[0] >= RZ_TOOL && path[0] < RZ_ACT_KEY && len >= 2) {
        const int k = path[0] - RZ_TOOL;
        int show = shown;
        if (!show) {
            std::string message;
            ReadMessageMarks(vocab::ACT_AREA, ToolKeyOf(k).b, 2, &message);
            // A tool whose message has no link is kept shown too, as LinkTargetAllMasked returns 0
            // for it.
            if (!LinkTargetAllMasked(message.c_str())) show = 1;
        }
        SetToolKeyShown(k, show);
        // Tool k lies in slot k of the grid's first row, and the grid's own flag has to follow the
        // record. The flag has the opposite sense, hence 0 for shown.
        if (k < vocab::KeysPerRow()) SetGridSlotMasked(k, show ? 0 : 1);
    }
    // 4. Every page or activity step before the entry's own key.
    const std::vector<PathElement> elements = PathElements(path, len);
    // The last element is the entry's own key and is left out. Writing the test as i + 1 keeps it
    // right for an empty list, where size() - 1 would wrap round.
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
        const PathElement& e = elements[i];
        FRAME_CHECK(e.at + e.size <= len);
        if (e.size != 4) continue;
        int area = 0;
        const MaskKey k = StepKey(path + e.at, &area);
        std::string message;
        const MaskMarks m = ReadMessageMarks(area, k.b, k.n, &message);
        // A step whose mark b already has the wanted value needs no search of its target, which
        // saves reading all the keys behind it.
        if (!m.exists || m.b == shown) continue;
        int show = shown;
        if (!show && !LinkTargetAllMasked(message.c_str())) show = 1;
        if (show != m.b) SetBits(area, k, 0, show, 2);
    }
}

// Carries entry->masked into the records, so the flag has to be set first. The entry's own key
// gets a = masked and b = 0: masked entries then satisfy Masked(), and unmasked ones have a clear
// and are not covered at all.
void ApplyEntryMask(SeqRecord* entry, int updateShading) {
    if (!entry || entry->len <= 0 || entry->len > SEQ_PATH_MAX) return;
    const uint8_t* path = entry->path;
    const int len = entry->len;
    const int masked = entry->masked ? 1 : 0;
    uint8_t icons[SEQ_PATH_MAX + 2];
    int iconCount = 0;
    SeqCoreIcons(path, len, icons, &iconCount);
    // The path consists of icons alone, so the entry is a plain sequence record and there are no
    // steps to adjust before it.
    if (iconCount == len) {
        if (len <= vocab::DB_MAX_ICONS) vocab::DbSetRecordMasks(vocab::SEQ_AREA, icons, len, masked, 0, 3);
    } else if (path[0] >= RZ_TOOL && path[0] < RZ_ACT_KEY && len == 1) {
        SetBits(vocab::ACT_AREA, ToolKeyOf(path[0] - RZ_TOOL), masked, 0, 3);
    } else {
        const std::vector<PathElement> elements = PathElements(path, len);
        if (!elements.empty() && elements.back().size == 4) {
            int area = 0;
            const MaskKey k = StepKey(path + elements.back().at, &area);
            SetBits(area, k, masked, 0, 3);
        }
        // This comes after the key's own marks, because the path is judged by the marks now
        // stored.
        ApplyPathMask(entry, masked ? 0 : 1);
    }
    if (iconCount > 0) {
        // One changed entry can be patched into the shading table; otherwise the table is marked
        // stale, to be built again as a whole later.
        if (updateShading && g_shadingPatchAllowed)
            UpdateIconShading(icons, iconCount, masked);
        else
            maskState.bMaskedIconTableStale = 1;
    }
    // The masked and unmasked lists no longer match the flags, so the caller has to split or sort
    // them again.
    SeqLists.valid = 0;
}

namespace {

// The position of an entry in the list of its state, counted in the all-entries order.
int PositionInState(const SeqRecord* entry) {
    const SequenceLists& s = SeqLists;
    int position = 0;
    for (int i = 0; i < s.count; ++i) {
        if (s.all[i] == entry) return position;
        // Entries of the same state before this one are counted: in the order unmasked, masked,
        // unmasked, masked, the last entry has position 1 among the masked.
        if ((s.all[i]->masked != 0) == (entry->masked != 0)) ++position;
    }
    return -1;
}

int MoveEntry(SeqRecord** list, int count, int index, int masked) {
    if (!list || count <= 0 || index < 0 || index >= count) return -1;
    // The pointer must be taken before the lists are split again, because the same index may then
    // hold another entry.
    SeqRecord* entry = list[index];
    entry->masked = masked;
    ApplyEntryMask(entry, 1);
    SplitSequenceLists(0);
    // The result is the entry's place in the list it has moved to, so a screen can follow it
    // there; an invalid index gives -1.
    return PositionInState(entry);
}

}  // namespace

int MaskEntry(int unmaskedIndex) { return MoveEntry(SeqLists.unmasked, SeqLists.unmaskedCount, unmaskedIndex, 1); }
int UnmaskEntry(int maskedIndex) { return MoveEntry(SeqLists.masked, SeqLists.maskedCount, maskedIndex, 0); }

void UnmaskPhrasesOfUnmaskedWords() {
    SequenceLists& s = SeqLists;
    if (!s.all) return;
    // The unmasked one-word texts.
    std::vector<const char*> words;
    for (int i = 0; i < s.count; ++i)
        if (!s.all[i]->masked && !strchr(s.all[i]->text, ' ')) words.push_back(s.all[i]->text);
    auto known = [&words](const std::string& w) {
        for (const char* t : words)
            if (w == t) return true;
        return false;
    };
    int unmasked = 0;
    for (int i = 0; i < s.count; ++i) {
        SeqRecord* e = s.all[i];
        if (!e->masked || !strchr(e->text, ' ')) continue;
        // Split a copy at blanks: the entry's text is never changed.
        std::vector<std::string> parts;
        std::string current;
        for (const char* p = e->text;; ++p) {
            // The terminating NUL is treated like a blank, so the last word is added too, and
            // several blanks in a row produce no empty words.
            if (*p == ' ' || *p == 0) {
                if (!current.empty()) parts.push_back(current);
                current.clear();
                if (*p == 0) break;
            } else {
                current += *p;
            }
        }
        // A phrase of 1 to 6 words is considered; one of 7 stays masked even when all its words
        // are known.
        if (parts.empty() || parts.size() > 6) continue;
        bool all = true;
        for (const std::string& w : parts) all = all && known(w);
        if (!all) continue;
        // The flag has to be cleared before the call, which reads it to decide what to write.
        e->masked = 0;
        ApplyEntryMask(e, 0);
        ++unmasked;
    }
    // A loaded mask list no longer agrees with the entries, so it is flagged as changed.
    if (status.VocMaskListLoaded) frame::IntSettingSet(status.bVocMaskListModified, 1);
    // The lists are sorted once after the loop, as the loop itself runs over them.
    ResortSequenceLists();
    plat::trace("masks", "phrases unmasked %d", unmasked);
}

// ---------------------------------------------------------------- walks

namespace {

// A record copied out of the area, so that its marks can be written after the enumeration has
// ended.
struct WalkRecord {
    MaskKey key;
    std::string message;
    int a = 0, b = 0;
};

// The records of an area the filter takes, with their messages and marks.
template <class Filter>
std::vector<WalkRecord> CollectRecords(int area, Filter&& take) {
    std::vector<WalkRecord> records;
    vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& info) {
        // Keys of 1 to 5 bytes are enough for the records the filters take, and they fit into
        // MaskKey.
        if (info.key_len < 1 || info.key_len > 5 || !take(info.key, info.key_len)) return;
        WalkRecord r;
        memcpy(r.key.b, info.key, static_cast<size_t>(info.key_len));
        r.key.n = info.key_len;
        r.message = info.message;
        r.a = (info.flags & vocab::RF_MARK_A) ? 1 : 0;
        r.b = (info.flags & vocab::RF_MARK_B) ? 1 : 0;
        records.push_back(std::move(r));
    });
    return records;
}

// The limit on the first byte keeps out the other records of the area, such as the word form rules
// that begin with 240 or 241.
bool TakeSequence(const uint8_t* key, int n) { return n >= 1 && n <= vocab::DB_MAX_ICONS && key[0] < 144; }
// A page header also has 3 bytes, but it begins with 0x40 = 64 and so fails the first test.
bool TakePageKey(const uint8_t* key, int n) { return n == 3 && key[0] < 64 && key[2] < 144; }
bool TakeActivityKey(const uint8_t* key, int n) { return n == 4 && key[0] < 64 && key[3] < vocab::KeysPerRow(); }

// The shared rule of the sequence, page and activity walks.
void MarkByRule(int area, std::vector<WalkRecord> records, int (*pathOf)(const WalkRecord&, uint8_t*), int progress,
                int shown, int ignoreList, int functionKeysOnly) {
    WalkProgress panel(progress);
    std::string list = ignoreList ? std::string() : StoredFunctionList();
    for (const WalkRecord& r : records) {
        panel.Step();
        uint8_t path[8];
        const int pathLen = pathOf(r, path);
        // A record that belongs to the word list is marked through its entry by ApplyEntryMask;
        // marking it here as well would override the user's choice for that word.
        if (PathInWordList(r.message.c_str(), path, pathLen, r.a, r.b)) continue;
        int value = shown;
        const bool functionOnly = !ignoreList && IsFunctionOnlyMessage(r.message.c_str(), nullptr);
        // A key with nothing but listed functions stays shown even when the walk is hiding keys,
        // unless the list is to be ignored.
        if (functionOnly) value = 1;
        // In this mode other records keep the marks they have.
        if (!functionOnly && functionKeysOnly) continue;
        // Only a real difference is written, so a repeated walk leaves the records untouched.
        if (r.a != 1 || r.b != value) vocab::DbSetRecordMasks(area, r.key.b, r.key.n, 1, value, 3);
    }
}

int SeqRecordPath(const WalkRecord& r, uint8_t* path) { return SeqPathOf(r.key.b, r.key.n, path); }
int PageRecordPath(const WalkRecord& r, uint8_t* path) { return PagePathOf(r.key.b, path); }
int ActRecordPath(const WalkRecord& r, uint8_t* path) { return ActPathOf(r.key.b, path); }

// The rows of the grid whose keys with contents the masks cover: below the activity row when
// the layout has one.
int FirstContentRow() {
    const int l = status.Locations;
    return l == 1 || l == 5 || l == 7 ? 1 : 0;
}

template <class Fn>
void ForEachContentKey(Fn&& fn) {
    int rows = 0, columns = 0;
    vocab::GetGridSize(status.Locations, &rows, &columns);
    for (int r = FirstContentRow(); r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int slot = r * 16 + c;
            // A grid larger than the key table must not read behind it.
            if (slot >= vocab::KEY_SLOTS) continue;
            const char* contents = vocab::keysState.KeyGrid[slot].Contents;
            if (contents && contents[0]) fn(slot, contents);
        }
}

// Every byte of the table becomes 0 or 1, single icons and pairs alike.
void FillShading(int value) {
    memset(&IconShading, value ? 1 : 0, sizeof IconShading);
}

}  // namespace

void MarkSequenceRecords(int progress, int shown, int ignoreList, int functionKeysOnly) {
    MarkByRule(vocab::SEQ_AREA, CollectRecords(vocab::SEQ_AREA, TakeSequence), SeqRecordPath, progress, shown, ignoreList,
               functionKeysOnly);
}

void MarkPageKeys(int progress, int shown, int ignoreList, int functionKeysOnly) {
    MarkByRule(vocab::PAGE_AREA, CollectRecords(vocab::PAGE_AREA, TakePageKey), PageRecordPath, progress, shown, ignoreList,
               functionKeysOnly);
}

void MarkActivityKeys(int progress, int shown, int ignoreList, int functionKeysOnly) {
    MarkByRule(vocab::ACT_AREA, CollectRecords(vocab::ACT_AREA, TakeActivityKey), ActRecordPath, progress, shown, ignoreList,
               functionKeysOnly);
}

void MarkToolKeys(int progress, int shown, int ignoreList, int functionKeysOnly) {
    WalkProgress panel(progress);
    const int kpr = vocab::KeysPerRow();
    for (int k = 0; k < kpr; ++k) {
        const MaskKey key = ToolKeyOf(k);
        std::string message;
        const MaskMarks m = ReadMessageMarks(vocab::ACT_AREA, key.b, key.n, &message);
        // A position without a record is passed over, and the flag of its grid slot stays as it
        // was.
        if (!m.exists) continue;
        panel.Step();
        // The tool's element is the one the word index writes (208 + k).
        const uint8_t path[1] = {static_cast<uint8_t>(RZ_TOOL + k)};
        if (PathInWordList(message.c_str(), path, 1, m.a, m.b)) {
            // Unlike the other walks this one does mark word list tools: with shown 1 both marks
            // are cleared, and with shown 0 a is set and b clear, which masks the tool.
            const int a = shown ? 0 : 1;
            SetBits(vocab::ACT_AREA, key, a, 0, 3);
            SetGridSlotMasked(k, a);
            continue;
        }
        int value = shown;
        const bool functionOnly = !ignoreList && IsFunctionOnlyMessage(message.c_str(), nullptr);
        if (functionOnly) value = 1;
        if (!functionOnly && functionKeysOnly) continue;
        SetBits(vocab::ACT_AREA, key, 1, value, 3);
        // The grid flag is set together with the record, because drawing and key handling can look
        // at either.
        SetGridSlotMasked(k, value ? 0 : 1);
    }
}

// The second argument has the opposite sense to that of the other walks: 1 hides the keys.
// Function-only keys get 0 regardless, and each slot's shading, alone and in pairs, is set to the
// same value as its flag.
void MarkGridKeys(int progress, int masked, int ignoreList, int functionKeysOnly) {
    WalkProgress panel(progress);
    ForEachContentKey([&](int slot, const char* contents) {
        panel.Step();
        const bool functionOnly = !ignoreList && IsFunctionOnlyMessage(contents, nullptr);
        if (functionKeysOnly && !functionOnly) return;
        const int value = functionOnly ? 0 : masked;
        SetGridSlotMasked(slot, value);
        IconShading.single[slot] = static_cast<uint8_t>(value);
        memset(IconShading.pair[slot], value, sizeof IconShading.pair[slot]);
    });
}

void MarkActivityHeaders(int progress, int visible) {
    WalkProgress panel(progress);
    const std::vector<WalkRecord> headers =
        CollectRecords(vocab::ACT_AREA, [](const uint8_t* key, int n) { return n == 3 && key[0] == vocab::ACT_HEADER_KEY; });
    for (const WalkRecord& r : headers) {
        panel.Step();
        // This reverses ActHeaderOf: the bytes 2 and 2 after the header byte are activity 130.
        const int a = r.key.b[1] | r.key.b[2] << 6;
        const int excluded = RavuIsExcluded(a, RAVU_ACTIVITY) ? 1 : 0;
        // An activity that is not in the current order has only its exclusion mark updated, and
        // its visibility is left alone.
        if (vocab::ActivityIndex(a) >= 0)
            SetBits(vocab::ACT_AREA, r.key, excluded, visible, 3);
        else
            SetBits(vocab::ACT_AREA, r.key, excluded, 0, 1);
    }
}

void SetAllEntriesMasked(int progress, int masked) {
    WalkProgress panel(progress);
    SequenceLists& s = SeqLists;
    // Patching the shading for each entry would be wasted work, as the whole table is filled with
    // one value after the loop.
    g_shadingPatchAllowed = false;
    for (int i = 0; s.all && i < s.count; ++i) {
        panel.Step();
        s.all[i]->masked = masked;
        ApplyEntryMask(s.all[i], 0);
    }
    g_shadingPatchAllowed = true;
    // The lists are split once at the end, since the loop runs over s.all and each entry has left
    // them invalid.
    SplitSequenceLists(0);
    FillShading(masked);
    // Away from the masking screen the table is marked stale, so the next update builds it again;
    // on that screen the flag keeps its value.
    maskState.bMaskedIconTableStale = maskState.bMaskingScreen ? maskState.bMaskedIconTableStale.load() : 1;
}

void SetAllMasks(int masked, int ignoreList, int progress) {
    if (!masked) {
        // The word list entries are cleared first. The walks that follow leave sequence, page and
        // activity records of that list alone and open the rest.
        SetAllEntriesMasked(progress, 0);
        MarkSequenceRecords(progress, 1, ignoreList, 0);
        MarkPageKeys(progress, 1, ignoreList, 0);
        MarkActivityKeys(progress, 1, ignoreList, 0);
        MarkToolKeys(progress, 1, ignoreList, 0);
        MarkGridKeys(progress, 0, ignoreList, 0);
        MarkActivityHeaders(progress, 1);
    } else {
        WalkProgress panel(progress);
        auto functionOnly = [ignoreList](const std::string& message) {
            // The lambda gives the value for mark b directly: 1 keeps a function-only record
            // shown.
            return !ignoreList && IsFunctionOnlyMessage(message.c_str(), nullptr) ? 1 : 0;
        };
        ForEachContentKey([&](int slot, const char* contents) {
            SetGridSlotMasked(slot, !ignoreList && IsFunctionOnlyMessage(contents, nullptr) ? 0 : 1);
        });
        const int count = vocab::NumberOfActivities();
        for (int p = 0; p < count; ++p) {
            const int a = vocab::ActivityAtIndex(p);
            // With a set and b clear in its header, every activity in the order becomes invisible
            // to IsActivityVisible.
            if (a >= 0) SetBits(vocab::ACT_AREA, ActHeaderOf(a), 1, 0, 3);
        }
        const int kpr = vocab::KeysPerRow();
        for (int k = 0; k < kpr; ++k) {
            std::string message;
            if (!ReadMessageMarks(vocab::ACT_AREA, ToolKeyOf(k).b, 2, &message).exists) continue;
            const int shown = functionOnly(message);
            SetBits(vocab::ACT_AREA, ToolKeyOf(k), 1, shown, 3);
            SetGridSlotMasked(k, shown ? 0 : 1);
        }
        for (int area : {vocab::ACT_AREA, vocab::PAGE_AREA, vocab::SEQ_AREA}) {
            const auto take = area == vocab::ACT_AREA ? TakeActivityKey : area == vocab::PAGE_AREA ? TakePageKey : TakeSequence;
            for (const WalkRecord& r : CollectRecords(area, take)) {
                panel.Step();
                const int shown = functionOnly(r.message);
                // Word list records are not left out here as they are in MarkByRule, because
                // everything is to be masked.
                if (r.a != 1 || r.b != shown) vocab::DbSetRecordMasks(area, r.key.b, r.key.n, 1, shown, 3);
            }
        }
        SequenceLists& s = SeqLists;
        // Setting the flags is enough, as the records behind the entries were marked by the loops
        // above; ApplyEntryMask would write them a second time.
        for (int i = 0; s.all && i < s.count; ++i) s.all[i]->masked = 1;
        if (s.all) SplitSequenceLists(0);
    }
    FillShading(masked);
    // This has to come after the entries were handled, because ApplyEntryMask may have marked the
    // table stale and the fill has just made it current.
    maskState.bMaskedIconTableStale = 0;
    maskState.bMaskedIconTableValid = 1;
    if (masked && !ignoreList) {
        // Keys with contents of the icon page stay usable when they hold only listed
        // functions, and so do the sequences that begin with them and do nothing else.
        const std::vector<WalkRecord> sequences = CollectRecords(vocab::SEQ_AREA, TakeSequence);
        ForEachContentKey([&](int slot, const char*) {
            // The slot starts as masked, and the sequences found below open it again.
            IconShading.single[slot] = 1;
            memset(IconShading.pair[slot], 1, sizeof IconShading.pair[slot]);
            const int icon = vocab::keysState.KeyGrid[slot].Icon;
            if (icon < 0 || icon >= 144) return;
            for (const WalkRecord& r : sequences) {
                // Sequences of more than two icons are passed over, as the table describes single
                // icons and pairs.
                if (r.key.b[0] != icon || r.key.n > 2 || !IsFunctionOnlyMessage(r.message.c_str(), nullptr)) continue;
                IconShading.single[slot] = 0;
                // For the record [12, 40] the slot of icon 12 is opened, and within its pairs the
                // location of the key that carries icon 40. An icon without a location on the grid
                // opens no pair.
                if (r.key.n == 2) {
                    const int second = vocab::IconKeyLocation(r.key.b[1]);
                    if (second >= 0 && second < 144) IconShading.pair[slot][second] = 0;
                }
            }
        });
    }
    plat::trace("masks", "all %s", masked ? "masked" : "unmasked");
}

// ---------------------------------------------------------------- the update

void VocabMaskOnSave() {}

namespace {

bool VocabularyHasUnsavedChanges() {
    for (int i = 0; i < vocab::DIRTY_FLAGS; ++i)
        if (i != vocab::DIRTY_PREDICTION && vocab::DbDirty[i].load()) return true;
    return false;
}

int FinishUpdate(int result) {
    ui::DrawDvIndicator();
    plat::trace("masks", "update result %d", result);
    return result;
}

// Without drawShading the table stays marked stale, so a later call that wants the shading still
// builds it.
void RebuildShadingIfStale(int drawShading) {
    if (maskState.bMaskedIconTableStale && drawShading) BuildMaskedIconTable(1);
}

}  // namespace

// Returns 1 when the lists stand and 0 when they do not. The order matters: pending marks are
// applied first, then changes are saved, then the index and the lists are built, and the shading
// comes last because it depends on them.
int UpdateVocabMasks(int drawShading) {
    if (frame::Globals.NoSequicon || frame::bHalted.load()) return 0;
    // With masking off nothing is built, and the result only reports whether an earlier call had
    // built the lists.
    if (!MaskingOn()) return FinishUpdate(g_masksBuilt ? 1 : 0);
    // Selections are dropped because an index into the old lists could mean another entry
    // afterwards.
    SeqLists.unmaskedSelected = SeqLists.unmaskedFirst = -1;
    SeqLists.maskedSelected = SeqLists.maskedFirst = -1;
    EnsureMaskedFunctionList();
    // This pass runs once on request. Activity and page keys change here only where they hold
    // listed functions, while grid keys that hold more than those are masked.
    if (status.bUpdateMasks) {
        RavuRebuild(nullptr);
        MarkActivityHeaders(1, 1);
        MarkToolKeys(1, 1, 0, 0);
        MarkActivityKeys(1, 1, 0, 1);
        MarkPageKeys(1, 1, 0, 1);
        MarkGridKeys(1, 1, 0, 0);
        // The request is cleared last, so it remains set until every walk is done.
        frame::IntSettingSet(status.bUpdateMasks, 0);
    }
    // This has to follow the pass above, which may itself have changed grid keys and raised their
    // dirty flags.
    const bool unsaved = VocabularyHasUnsavedChanges();
    // Nothing has changed and the lists are still there, so only a stale shading table needs work.
    if (!unsaved && g_masksBuilt && SeqLists.block) {
        RebuildShadingIfStale(drawShading);
        return FinishUpdate(1);
    }
    if (unsaved) {
        // The lists were made from the vocabulary before the change, so they are released and
        // built anew after the save.
        if (SeqLists.block) FreeSequenceLists();
        g_masksBuilt = false;
        vocab::SaveAllData(0, 1, 0, 0);
    }
    // The index must be current before the lists are made from it.
    if (status.RZNeedsBuilt) RavuRebuild(nullptr);
    if (!AllocSequenceLists()) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_ZIRERURURI_DIVEVAV_NOT_AVAILABLE);
        // Without room for the lists masking is switched off in the settings, so the lookups treat
        // every key as usable and the next call does not try again.
        frame::IntSettingSet(status.VocabMasking, 0);
        g_masksBuilt = false;
        return FinishUpdate(0);
    }
    if (!BuildSequenceLists(0)) {
        // Half-built lists are not kept, so the next call finds no block and builds again.
        FreeSequenceLists();
        return FinishUpdate(g_masksBuilt ? 1 : 0);
    }
    plat::trace("divevav", "lists unmasked %d masked %d", int(SeqLists.unmaskedCount), int(SeqLists.maskedCount));
    g_masksBuilt = true;
    // New lists make the old shading invalid even when nothing was patched, so the flag is set
    // before the rebuild is asked for.
    maskState.bMaskedIconTableStale = 1;
    RebuildShadingIfStale(drawShading);
    return FinishUpdate(1);
}

}  // namespace vocabfiles
