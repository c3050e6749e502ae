// Masking on the fly: the teacher masks and unmasks keys directly on the pages, the activity
// row and the icon page; "Navigate" follows a key's link instead. Also the moves between the
// two lists of the Zirerururi Divevav screen (VocMask.h).
#include <algorithm>
#include <cstring>
#include <string>

#include "VocMask.h"
#include "divevav_menu.h"
#include "divevav_pending.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "device/io.h"
#include "device/tones.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ravu_build.h"
#include "seqlists.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/activity_layout.h"
#include "vocab/activity_row.h"
#include "vocab/corekeys.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/seqkeys.h"

namespace vocabfiles {

// ---------------------------------------------------------------- list moves

namespace {

// Repairs a list's selection and first shown row after an entry has left it; count is the number
// still there. The selection keeps its row number, so it lands on the entry that followed, or on
// the new last one. An emptied list gets -1 for both.
void FollowAfterMove(int32_t* selected, int32_t* first, int count, int rows) {
    if (count <= 0) {
        *selected = *first = -1;
        return;
    }
    if (*selected >= count) *selected = count - 1;
    // When the selection has dropped above the shown page, the view goes back to the start of the
    // page holding it. With 10 rows, first 10 and selection 10 of 11 entries, a move leaves 10
    // entries: the selection becomes 9 and first becomes 9 - 9 = 0.
    if (*selected >= 0 && *first > *selected) *first = *selected - *selected % rows;
}

// The other list's selection when an entry arrived at position pos: it moves down with its
// entry when the new one came before it on the shown page, and is cleared when pushed off it.
void ShiftForArrival(int32_t* selected, int32_t first, int pos, int rows) {
    if (pos < 0 || *selected < 0) return;
    // An empty list has first at -1, which counts as a page starting at row 0.
    const int top = std::max(first, 0);
    if (pos < top || pos >= top + rows) return;
    if (pos <= *selected) ++*selected;
    // With 10 rows, first 0 and selection 9, an arrival at 3 raises the selection to 10, which is
    // past the page, so it becomes -1.
    if (*selected >= top + rows) *selected = -1;
}

void MarkListModified() { frame::IntSettingSet(frame::status.bVocMaskListModified, 1); }

}  // namespace

// Moves the selected unmasked entry to the masked list and then repairs both lists' selections,
// scroll positions and the focus. Without a valid selection it gives the error tone and changes
// nothing. MoveSelectedToUnmasked is the mirror image, so a change to one usually belongs in the
// other as well.
void MoveSelectedToMasked() {
    SequenceLists& s = SeqLists;
    const int selected = s.unmaskedSelected;
    if (selected < 0 || selected >= s.unmaskedCount) {
        device::Rasp();
        return;
    }
    const int rows = DivevavPageRows();
    // MaskEntry has to run before the repairs below, which work with the counts left after the
    // move and with the position the entry got in the other list.
    const int pos = MaskEntry(selected);
    FollowAfterMove(&s.unmaskedSelected, &s.unmaskedFirst, s.unmaskedCount, rows);
    // The focus leaves a list that has become empty, since no row is left there to select.
    if (s.unmaskedCount == 0) s.focusUnmasked = 0;
    ShiftForArrival(&s.maskedSelected, s.maskedFirst, pos, rows);
    // A list that was empty still has first at -1; with its first entry in place it starts to show
    // from row 0.
    if (s.maskedFirst < 0 && s.maskedCount > 0) s.maskedFirst = 0;
    MarkListModified();
    plat::trace("masks", "moved to masked %d unmasked %d masked %d", pos, int(s.unmaskedCount), int(s.maskedCount));
}

void MoveSelectedToUnmasked() {
    SequenceLists& s = SeqLists;
    const int selected = s.maskedSelected;
    if (selected < 0 || selected >= s.maskedCount) {
        device::Rasp();
        return;
    }
    const int rows = DivevavPageRows();
    const int pos = UnmaskEntry(selected);
    // The roles are swapped here: the masked list lost the entry and is followed, while the
    // unmasked list received it and is shifted.
    FollowAfterMove(&s.maskedSelected, &s.maskedFirst, s.maskedCount, rows);
    if (s.maskedCount == 0) s.focusUnmasked = 1;
    ShiftForArrival(&s.unmaskedSelected, s.unmaskedFirst, pos, rows);
    if (s.unmaskedFirst < 0 && s.unmaskedCount > 0) s.unmaskedFirst = 0;
    MarkListModified();
    plat::trace("masks", "moved to unmasked %d unmasked %d masked %d", pos, int(s.unmaskedCount), int(s.maskedCount));
}

// ---------------------------------------------------------------- entry updates

namespace {

// Sets the masked flag of the first entry (all-entries order) the rule takes.
template <class Rule>
bool SetFirstEntryMasked(int masked, Rule&& take) {
    SequenceLists& s = SeqLists;
    // The test of s.all sits in the loop condition, so lists that are not loaded simply give
    // false. The search stops at the first match; later entries that would also fit keep their
    // flag.
    for (int i = 0; s.all && i < s.count; ++i) {
        if (!take(*s.all[i])) continue;
        s.all[i]->masked = masked;
        // The unmasked and masked lists are derived from the entries' flags, so they are split
        // again as soon as a flag changes, and s.valid is cleared with it.
        SplitSequenceLists(0);
        s.valid = 0;
        return true;
    }
    return false;
}

// Compares the last four path bytes, the form in which page keys and activity keys are written.
// The length test comes first because a shorter path would be read from before its start.
bool EndsWithStep(const SeqRecord& e, const uint8_t* step) {
    return e.len >= 4 && memcmp(e.path + e.len - 4, step, 4) == 0;
}

void SetPageKeyEntryMasked(int page, int location, const char* word, int masked) {
    // Page and location are stored with one added to each part, the page split into its low six
    // bits and the rest. Page 130 is 2 * 64 + 2, so it gives the bytes 3 and 3. TogglePageKey and
    // ToggleAllPageKeys build their paths in the same way, and the forms must stay alike for
    // entries to be found.
    const uint8_t step[4] = {RZ_PAGE_KEY, static_cast<uint8_t>((page & 63) + 1), static_cast<uint8_t>((page >> 6) + 1),
                             static_cast<uint8_t>(location + 1)};
    // Length over 4 asks for at least one byte before the page key's own step, so an entry made of
    // the page step alone is passed over. The word is compared too, as the step by itself does not
    // say what the entry speaks.
    SetFirstEntryMasked(masked, [&](const SeqRecord& e) { return e.len > 4 && strcmp(e.text, word) == 0 && EndsWithStep(e, step); });
}

void SetActKeyEntryMasked(int activity, int frameNo, int key, const char* word, int masked) {
    // The frame is folded into the first byte, and the activity is split and raised by one like a
    // page number: activity 70 gives 7 and 2.
    const uint8_t step[4] = {static_cast<uint8_t>(RZ_ACT_KEY + frameNo), static_cast<uint8_t>((activity & 63) + 1),
                             static_cast<uint8_t>((activity >> 6) + 1), static_cast<uint8_t>(key + 1)};
    SetFirstEntryMasked(masked, [&](const SeqRecord& e) {
        return (e.path[0] >= RZ_ACT_KEY || e.len >= 5) && strcmp(e.text, word) == 0 && EndsWithStep(e, step);
    });
    // While a temporary activity opened by icons is shown, its keys belong to the icons pressed,
    // so the shading of that sequence follows the change.
    if (vocab::actState.TempActivity >= 0 && language::seqState.SeqLength > 0) UpdateIconShading(language::seqState.SeqBuffer, language::seqState.SeqLength, masked);
}

void SetSeqEntryMaskedByPath(const uint8_t* path, int length, const char* text, int masked) {
    SetFirstEntryMasked(masked, [&](const SeqRecord& e) {
        // Equal lengths are required before memcmp runs, so the comparison stays inside the
        // entry's path.
        return e.len == length && strcmp(e.text, text) == 0 && memcmp(e.path, path, static_cast<size_t>(length)) == 0;
    });
}

void SetIconEntryMasked(const uint8_t* icons, int count, const char* word, int masked) {
    // The icons need to match only the start of the entry's path, so an entry with further steps
    // after them fits as well if it speaks the same word. Path bytes are the icon numbers plus
    // one, hence the comparison with icons[i] + 1.
    SetFirstEntryMasked(masked, [&](const SeqRecord& e) {
        if (strcmp(e.text, word) != 0 || e.len < count) return false;
        for (int i = 0; i < count; ++i)
            if (e.path[i] != icons[i] + 1) return false;
        return true;
    });
    // The shading is updated even when no entry matched, so callers need not do it again after
    // this call.
    UpdateIconShading(icons, count, masked);
}

}  // namespace

// Builds the phrase that the pressed icons and an activity key speak together, and sets the masked
// flag of the entry with that text and path. Returns 0 when no phrase can be formed: no icons,
// dynamic phrases switched off, no activity, or a key or sequence without a word. The key's own
// record is left to the caller.
int ToggleDynamicPhraseEntry(const char* message, int activity, int frameNo, int key, int masked) {
    const int n = language::seqState.SeqLength;
    // The upper limit on n also protects the path array below, which has room for SEQ_MAX_ICONS
    // icons and the four bytes of the key.
    if (n <= 0 || n > language::SEQ_MAX_ICONS || !frame::status.CoreDynamicPhrases || activity < 0) return 0;
    char keyWord[RZ_MAX_WORD + 1] = {};
    if (!ExtractMessageWord(message ? message : "", keyWord, nullptr, nullptr) || !keyWord[0]) return 0;
    char* seqMessage = nullptr;
    const int r = vocab::DbReadRecord(vocab::SEQ_AREA, language::seqState.SeqBuffer, n, {.message = &seqMessage});
    char seqWord[RZ_MAX_WORD + 1] = {};
    const bool spoken = r >= 0 && ExtractMessageWord(seqMessage ? seqMessage : "", seqWord, nullptr, nullptr) && seqWord[0];
    // The record's message belongs to this function and is released before the early return;
    // seqWord is a separate buffer and stays usable.
    if (seqMessage) frame::BufFree(&seqMessage);
    if (!spoken) return 0;
    // The phrase entry: the sequence's word and the key's word, reached through the icons and
    // then the key of the activity they open.
    char text[2 * RZ_MAX_WORD + 2];
    snprintf(text, sizeof text, "%s %s", seqWord, keyWord);
    uint8_t path[language::SEQ_MAX_ICONS + 4];
    // Icons 4 and 9 followed by key 3 in frame 1 of activity 70 give the path 5, 10, RZ_ACT_KEY +
    // 1, 7, 2, 4.
    for (int i = 0; i < n; ++i) path[i] = static_cast<uint8_t>(language::seqState.SeqBuffer[i] + 1);
    path[n] = static_cast<uint8_t>(RZ_ACT_KEY + frameNo);
    path[n + 1] = static_cast<uint8_t>((activity & 63) + 1);
    path[n + 2] = static_cast<uint8_t>((activity >> 6) + 1);
    path[n + 3] = static_cast<uint8_t>(key + 1);
    SetSeqEntryMaskedByPath(path, n + 4, text, masked);
    plat::trace("mask", "dynamic phrase \"%s\" %s", plat::trace_quoted(text, {.latin1 = true}).c_str(), masked ? "masked" : "unmasked");
    return 1;
}

namespace {

// ---------------------------------------------------------------- the screen

// The status keys of the screen.
constexpr int kMaskMenuKey = ui::STATUS_KEY_CODE;
constexpr int kMaskRowKey = ui::STATUS_KEY_CODE + 1;
constexpr int kMaskAllKey = ui::STATUS_KEY_CODE + 2;
constexpr int kMaskNavigateKey = ui::STATUS_KEY_CODE + 3;

// What the masking screen remembers between key presses. MaskingScreen puts it back to these
// defaults each time it opens, so nothing carries over from an earlier visit.
struct OnTheFlyState {
    // Set by the Navigate status key and used up by the next grid key, whether or not that key
    // leads anywhere.
    bool navigate = false;
    // Direction of the mask-all key in the icon view: true means the next press unmasks.
    // MaskingScreenLoop sets it from the real masks at the start, and after that it is just
    // flipped.
    bool allMasked = false;
    // The last activity reached by navigating, or -1 when there was none; MaskingScreen uses it on
    // closing to settle which activity stays.
    int navigatedActivity = -1;
    uint8_t pageMarks[112] = {};
};
OnTheFlyState g_fly;

bool IconMode() { return frame::status.SpCom == frame::SPCOM_ICON_SEQUENCE; }
bool LayoutHasRow() {
    const int l = frame::status.Locations;
    return l == 1 || l == 5 || l == 7;
}

std::string KeyHex(const uint8_t* key, int n) {
    std::string hex;
    char b[3];
    for (int i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X", key[i]);
        hex += b;
    }
    return hex;
}

// The toggle shared by the key actions: the mark way for a record the word lists may name
// (not marked yet, or masked and known to the index under this path), else the shown way.
// Returns the new masked state; *word receives the word the record speaks.
// An activity key's place, for the phrase a dynamic activity makes with the icons pressed.
struct ActKeyPlace {
    int activity, frame, key;
};

// Returns -1 when the record cannot be read, and then *markWay is left as the caller set it, so
// callers test the result first. place is passed just for activity keys, the ones that can form a
// phrase with the icons.
int ToggleRecord(int area, const uint8_t* key, int keyLen, const uint8_t* path, int pathLen, bool sequence, char* word,
                 bool* markWay, const ActKeyPlace* place = nullptr) {
    char* message = nullptr;
    int a = 0, b = 0;
    // Both marks are read before anything is written, since the new state is worked out from the
    // old ones: a is the masked mark, b the shown mark.
    const int n = vocab::DbReadRecord(area, key, keyLen, {.message = &message, .markA = &a, .markB = &b});
    word[0] = 0;
    if (n < 0) {
        // The buffer is released on this path too, in case the failed read still handed one back.
        if (message) frame::BufFree(&message);
        return -1;
    }
    ExtractMessageWord(message ? message : "", word, nullptr, nullptr);
    *markWay = PathInWordList(message ? message : "", path, pathLen, a, b) != 0;
    // A key of a dynamic activity whose phrase with the icons is listed toggles its mark.
    if (!*markWay && place &&
        ToggleDynamicPhraseEntry(message ? message : "", place->activity, place->frame, place->key, a ? 0 : 1)) {
        *markWay = true;
        // The phrase entry has been updated already. An empty word keeps the caller from looking
        // for an entry with the key's own word and changing that one as well.
        word[0] = 0;
    }
    if (message) frame::BufFree(&message);
    int masked = 0;
    // The two ways run in opposite directions. In the mark way a = 0 becomes 1 and the key is
    // masked. In the shown way b = 1 becomes 0 and the key is masked, while b = 0 becomes 1 and it
    // is shown, so the result is taken from the old b.
    if (*markWay) {
        masked = a ? 0 : 1;
        vocab::DbSetRecordMasks(area, key, keyLen, masked, 0, sequence ? 3 : 1);
    } else {
        vocab::DbSetRecordMasks(area, key, keyLen, 0, b ? 0 : 1, 2);
        masked = b ? 1 : 0;
    }
    MarkListModified();
    plat::trace("mask", "toggle %d %s %s", area, KeyHex(key, keyLen).c_str(), *markWay ? "mark" : "shown");
    return masked;
}

void UpdateCurrentShading(int masked) {
    if (language::seqState.SeqLength > 0) UpdateIconShading(language::seqState.SeqBuffer, language::seqState.SeqLength, masked);
}

// Toggles the page key at a location. The page is asked for per location rather than taken from
// the current page, because PageForLocation decides which page supplies that key. Redrawing is
// left to MaskingGridKey.
void TogglePageKey(int location) {
    const int page = vocab::PageForLocation(location);
    const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>(location)};
    const uint8_t path[4] = {RZ_PAGE_KEY, static_cast<uint8_t>(key[0] + 1), static_cast<uint8_t>(key[1] + 1),
                             static_cast<uint8_t>(location + 1)};
    char word[RZ_MAX_WORD + 1];
    bool markWay = false;
    const int masked = ToggleRecord(vocab::PAGE_AREA, key, 3, path, 4, false, word, &markWay);
    if (masked < 0) return;
    // Without the mark way, or without a word, no list entry is looked up; the change then stays
    // in the key's record.
    if (markWay && word[0]) SetPageKeyEntryMasked(page, location, word, masked);
    if (location < 112) g_fly.pageMarks[location] = static_cast<uint8_t>(masked);
}

void ToggleActivityRowKey(int position) {
    // The row is offering activities here rather than the keys of one: an activity is to be chosen
    // and no temporary one is open. A tool key has a record of its own to toggle, while any other
    // key stands for a whole activity whose visibility is flipped.
    if (frame::status.GetActivity && vocab::actState.TempActivity < 0) {
        if (vocab::bIsActTool(position)) {
            const uint8_t key[2] = {vocab::ACT_TOOL_KEY, static_cast<uint8_t>(position)};
            const uint8_t path[1] = {static_cast<uint8_t>(RZ_TOOL + position)};
            char word[RZ_MAX_WORD + 1];
            bool markWay = false;
            const int masked = ToggleRecord(vocab::ACT_AREA, key, 2, path, 1, false, word, &markWay);
            // The grid holds its own copy of a tool key's masked state, so it is changed together
            // with the record.
            if (masked >= 0) vocab::KeyIntSet(vocab::keysState.KeyGrid[position].bMasked, masked);
            vocab::DbDirty[vocab::DIRTY_KEYS] = true;
        } else {
            const int a = vocab::GetActivityForKey(position);
            if (a >= 0) SetActivityVisible(a, IsActivityVisible(a) ? 0 : 1);
        }
        return;
    }
    int a = 0, f = 0;
    // The position comes from the row as shown, so a temporary activity opened by icons is handled
    // like a chosen one. A negative activity means there is nothing to toggle.
    vocab::GetActivityRowPos(&a, &f);
    if (a < 0) return;
    const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f),
                            static_cast<uint8_t>(position)};
    const uint8_t path[4] = {static_cast<uint8_t>(RZ_ACT_KEY + f), static_cast<uint8_t>((a & 63) + 1),
                             static_cast<uint8_t>((a >> 6) + 1), static_cast<uint8_t>(position + 1)};
    char word[RZ_MAX_WORD + 1];
    bool markWay = false;
    const ActKeyPlace place{a, f, position};
    const int masked = ToggleRecord(vocab::ACT_AREA, key, 4, path, 4, false, word, &markWay, &place);
    if (masked < 0) return;
    if (markWay && word[0]) SetActKeyEntryMasked(a, f, position, word, masked);
    UpdateCurrentShading(masked);
}

// Toggles a grid key that carries contents of its own. Its state lives in the key grid and the
// shading tables, not in a sequence record, so ToggleRecord is not involved.
void ToggleContentKey(int slot) {
    const int masked = vocab::keysState.KeyGrid[slot].bMasked ? 0 : 1;
    vocab::KeyIntSet(vocab::keysState.KeyGrid[slot].bMasked, masked);
    IconShading.single[slot] = static_cast<uint8_t>(masked);
    // The key is shaded alike as the first and as the second icon of a pair, so both its row and
    // its column in the pair table are filled.
    for (int i = 0; i < 144; ++i) IconShading.pair[i][slot] = IconShading.pair[slot][i] = static_cast<uint8_t>(masked);
    maskState.bMaskedIconTableValid = 1;
    vocab::DbDirty[vocab::DIRTY_KEYS] = true;
    MarkListModified();
    plat::trace("mask", "toggle grid %02X %s", slot, masked ? "mark" : "shown");
}

}  // namespace

// Brings the activity row in line with the icons pressed so far: it opens the activity they name
// at its first frame, or returns to the choice of activities when they name none. Call it after
// each change of the sequence, as ToggleIconKey and NavigateKey do.
void FollowDynamicActivity() {
    // The spelling-area record keyed '0' and the icons names the activity they open.
    const int n = language::seqState.SeqLength;
    int activity = -1;
    if (n > 0 && n <= language::SEQ_MAX_ICONS) {
        uint8_t key[language::SEQ_MAX_ICONS + 1];
        key[0] = '0';
        memcpy(key + 1, language::seqState.SeqBuffer, static_cast<size_t>(n));
        char* message = nullptr;
        const int r = vocab::DbReadRecord(vocab::SPELL_AREA, key, n + 1, {.message = &message});
        // The activity takes two bytes, so a shorter record is ignored. Each byte holds its part
        // plus one: 7 and 2 give 6 + 1 * 64 = 70, the reverse of how the paths are written.
        if (r >= 2 && message)
            activity = (static_cast<uint8_t>(message[0]) - 1) | (static_cast<uint8_t>(message[1]) - 1) << 6;
        if (message) frame::BufFree(&message);
    }
    if (activity >= 0) {
        vocab::actState.TempActivity = activity;
        vocab::actState.TempActFrame = 0;
        frame::IntSettingSet(frame::status.CrntActRow, 0);
        frame::IntSettingSet(frame::status.GetActivity, 0);
    } else {
        vocab::actState.TempActivity = -1;
        frame::IntSettingSet(frame::status.GetActivity, 1);
    }
    vocab::actState.bActRowShown = 0;
    vocab::DrawActivityRow(1, 0);
}

namespace {

void ToggleIconKey(int slot) {
    const int icon = vocab::keysState.KeyGrid[slot].Icon;
    // A full sequence takes no further icon; the press then just refreshes the activity row.
    if (language::seqState.SeqLength >= language::SEQ_MAX_ICONS) {
        FollowDynamicActivity();
        return;
    }
    // The first icon of a sequence goes where the mask status line is shown.
    if (language::seqState.SeqLength == 0) ClearMaskStatus();
    const char* contents = vocab::keysState.KeyGrid[slot].Contents;
    // Keys with contents are toggled at once and do not join the icon sequence.
    if (contents && contents[0]) {
        ToggleContentKey(slot);
        return;
    }
    if (icon < 0 || icon >= 144) return;
    char* message = nullptr;
    int length = 0;
    const int state = language::SeqIconPress(icon, slot, &message, &length, false);
    if (message) frame::BufFree(&message);
    // The length is read after SeqIconPress because the press can change the sequence.
    const int n = language::seqState.SeqLength;
    // Incomplete sequences are left alone so the teacher can go on to the next icon. A complete
    // one for which HasUnmaskedExtension answers yes is left alone too, and toggling waits for a
    // further icon.
    if ((state == language::SEQ_COMPLETE || state == language::SEQ_COMPLETE_PREFIX) &&
        !HasUnmaskedExtension(language::seqState.SeqBuffer, n)) {
        uint8_t path[language::SEQ_MAX_ICONS];
        for (int i = 0; i < n; ++i) path[i] = static_cast<uint8_t>(language::seqState.SeqBuffer[i] + 1);
        char word[RZ_MAX_WORD + 1];
        bool markWay = false;
        const int masked = ToggleRecord(vocab::SEQ_AREA, language::seqState.SeqBuffer, n, path, n, true, word, &markWay);
        if (masked >= 0) {
            // SetIconEntryMasked updates the shading itself; the other branch has no entry to set
            // and updates the shading alone.
            if (markWay && word[0])
                SetIconEntryMasked(language::seqState.SeqBuffer, n, word, masked);
            else
                UpdateIconShading(language::seqState.SeqBuffer, n, masked);
        }
    }
    vocab::DrawSeqKeys(1);
    FollowDynamicActivity();
}

// Sets every page key record of the current page masked or unmasked.
void ToggleAllPageKeys() {
    // The direction is fixed once, before any key changes. Asked again inside the loop, the answer
    // could turn as keys are masked, and the page would end up mixed.
    const int m = PageKeysAllMasked();
    const int page = frame::status.CrntPage;
    for (int location = 0; location < 144; ++location) {
        // Locations from 112 up are read from the current page itself, the lower ones from the
        // page PageForLocation gives.
        const int p = location < 112 ? vocab::PageForLocation(location) : page;
        const uint8_t key[3] = {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(location)};
        char* message = nullptr;
        int a = 0, b = 0;
        const int n = vocab::DbReadRecord(vocab::PAGE_AREA, key, 3, {.message = &message, .markA = &a, .markB = &b});
        if (n < 0) {
            if (message) frame::BufFree(&message);
            continue;
        }
        const uint8_t path[4] = {RZ_PAGE_KEY, static_cast<uint8_t>(key[0] + 1), static_cast<uint8_t>(key[1] + 1),
                                 static_cast<uint8_t>(location + 1)};
        char word[RZ_MAX_WORD + 1] = {};
        ExtractMessageWord(message ? message : "", word, nullptr, nullptr);
        if (PathInWordList(message ? message : "", path, 4, a, b)) {
            vocab::DbSetRecordMasks(vocab::PAGE_AREA, key, 3, m ? 0 : 1, 0, 3);
            if (word[0]) SetPageKeyEntryMasked(p, location, word, m ? 0 : 1);
        } else {
            // For a key outside the word lists the second mark carries the state: m = 0 writes 0
            // and masks it, m = 1 writes 1 and shows it. This agrees with the shown way of
            // ToggleRecord.
            vocab::DbSetRecordMasks(vocab::PAGE_AREA, key, 3, 1, m, 3);
        }
        if (message) frame::BufFree(&message);
    }
}

void ToggleAllShownKeys() {
    if (!IconMode()) {
        ToggleAllPageKeys();
    } else {
        g_fly.allMasked = !g_fly.allMasked;
        SetAllMasks(g_fly.allMasked ? 1 : 0);
        SplitSequenceLists(0);
        // After every mask has been set in one go the masks no longer stand for a loaded list, so
        // its name and the modified flag are cleared with it.
        frame::IntSettingSet(frame::status.VocMaskListLoaded, 0);
        frame::StringSettingSet(frame::status.VocMaskListName, "");
        frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
    }
    memset(g_fly.pageMarks, 0, sizeof g_fly.pageMarks);
    plat::trace("mask", "toggle all %s", IconMode() ? "icons" : "page");
}

// The labels name what a press will do next, so this has to run after each change of masks, view
// or activity. A page that is fully masked offers to unmask, otherwise to mask.
void DrawMaskStatusKeys() {
    ui::StatusKeysClear();
    int key1 = ui::PROMPT_MASK_BLANK_KEY, key2 = 0;
    if (!IconMode()) {
        key2 = PageKeysAllMasked() ? ui::PROMPT_UNMASK_PAGE_KEYS : ui::PROMPT_MASK_PAGE_KEYS;
    } else {
        key2 = g_fly.allMasked ? ui::PROMPT_UNMASK_ALL : ui::PROMPT_MASK_ALL;
        // The row key stays blank in the page view and in layouts without an activity row;
        // MaskingScreenKey answers it with the error tone in those cases.
        if (LayoutHasRow()) {
            if (frame::status.GetActivity && vocab::actState.TempActivity < 0) {
                key1 = NoActivityVisible() ? ui::PROMPT_UNMASK_MAIN_ACTIVITY_ROW : ui::PROMPT_MASK_MAIN_ACTIVITY_ROW;
            } else {
                int a = 0, f = 0;
                vocab::GetActivityRowPos(&a, &f);
                key1 = a >= 0 && ActivityAllMasked(a, 1) ? ui::PROMPT_UNMASK_ACTIVITY_KEYS : ui::PROMPT_MASK_ACTIVITY_KEYS;
            }
        }
    }
    const ui::StatusKeyDef keys[4] = {
        {kMaskMenuKey, ui::PROMPT_GO_TO_MASK_MENU}, {kMaskRowKey, key1}, {kMaskAllKey, key2}, {kMaskNavigateKey, ui::PROMPT_MASK_NAVIGATE}};
    ui::StatusKeysSet(keys, 4);
}

// Redraws the keys of the current view and then the mask status. The key cache is cleared first so
// that the keys are not drawn from what was cached before the masks changed.
void RefreshMaskingView() {
    if (!IconMode()) {
        if (frame::status.CrntPage == 3) {
            device::Rasp();
        } else {
            vocab::ClearKeyCache();
            vocab::RedrawKeys(0);
        }
    } else {
        vocab::ClearKeyCache();
        vocab::DrawSeqKeys(1);
        vocab::actState.bActRowShown = 0;
        vocab::DrawActivityRow(1, 0);
    }
    DrawMaskStatus();
}

// The hint about leaving through the text area is added just to the normal select-keys prompt.
void ShowMaskMessage(int prompt) { ui::MenuSetMessage(prompt, prompt == ui::PROMPT_MASK_SELECT_KEYS ? ui::PROMPT_TEXT_AREA_EXIT : 0); }

void ShowIconView() {
    // The mode is set before the refresh, because RefreshMaskingView asks IconMode which view to
    // draw; ShowPageView depends on the same order.
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    RefreshMaskingView();
}

void ShowPageView() {
    frame::IntSettingSet(frame::status.SpCom, 0);
    RefreshMaskingView();
}

void ShowActivityRow() {
    vocab::actState.bActRowShown = 0;
    vocab::DrawActivityRow(1, 0);
}

// The message of the key at a grid slot in the current view ("" when none).
std::string KeyMessageAt(int slot) {
    std::string text;
    char* message = nullptr;
    if (!IconMode()) {
        const int page = vocab::PageForLocation(slot);
        const uint8_t key[3] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6), static_cast<uint8_t>(slot)};
        if (vocab::DbReadRecord(vocab::PAGE_AREA, key, 3, {.message = &message}) >= 0 && message) text = message;
    } else if (LayoutHasRow() && slot < 16) {
        if (vocab::ReadActivityRowKey(slot, &message) >= 0 && message) text = message;
    } else {
        const char* contents = vocab::keysState.KeyGrid[slot].Contents;
        if (contents) text = contents;
    }
    if (message) frame::BufFree(&message);
    return text;
}

// A key pressed in navigate mode: follows its link or its navigation function; false when it
// has none (the key is then toggled).
bool NavigateKey(int slot) {
    const bool rowKey = IconMode() && LayoutHasRow() && slot < 16;
    // Tool keys are left out here because they open no activity; their message is examined below
    // like that of other keys.
    if (rowKey && frame::status.GetActivity && vocab::actState.TempActivity < 0 && !vocab::bIsActTool(slot)) {
        // The activity choice: the key opens its activity.
        const int a = vocab::GetActivityForKey(slot);
        if (a < 0) return false;
        g_fly.navigatedActivity = a;
        vocab::OpenActivityKey(slot);
        plat::trace("mask", "navigate activity %d", a);
        return true;
    }
    const std::string text = KeyMessageAt(slot);
    const char* message = text.c_str();
    int activity = -1, page = -1;
    MessageLinkTarget(message, &activity, &page);
    if (activity >= 0) {
        g_fly.navigatedActivity = activity;
        // With a temporary activity open, the link replaces that one and leaves the current
        // activity setting untouched; otherwise the setting itself is changed.
        if (vocab::actState.TempActivity >= 0) {
            vocab::actState.TempActivity = activity;
            vocab::actState.TempActFrame = 0;
        } else {
            frame::IntSettingSet(frame::status.CrntActivity, activity);
            frame::IntSettingSet(frame::status.CrntActRow, 0);
            frame::IntSettingSet(frame::status.GetActivity, 0);
        }
        plat::trace("mask", "navigate activity %d", activity);
        if (IconMode()) ShowActivityRow();
        return true;
    }
    if (page >= 0) {
        vocab::GoToPage(page, 0);
        plat::trace("mask", "navigate page %d", page);
        ShowPageView();
        return true;
    }
    // With three frames the row goes 0, 1, 2 and back to 0. An activity with a single frame has
    // nothing to turn to, yet the key still counts as followed and is not toggled.
    if (rowKey && vocab::MessageHasLink(message, static_cast<int>(text.size()))) {
        // MORE: the next frame of the activity shown, back to the first after the last.
        int a = 0, f = 0;
        vocab::GetActivityRowPos(&a, &f);
        const int frames = a >= 0 ? vocab::GetActivityNumFrames(a) : 0;
        if (frames > 1) {
            const int next = f + 1 >= frames ? 0 : f + 1;
            if (vocab::actState.TempActivity >= 0)
                vocab::actState.TempActFrame = next;
            else
                frame::IntSettingSet(frame::status.CrntActRow, next);
            plat::trace("mask", "navigate frame %d", next);
            ShowActivityRow();
        }
        return true;
    }
    // Deleting an icon can change the activity the remaining icons name, so the row is worked out
    // again after the last icon is removed.
    if (MessageHasBackFunction(message) && IconMode() && language::seqState.SeqLength > 0) {
        language::SeqDeleteLast();
        plat::trace("mask", "navigate delete icon");
        vocab::DrawSeqKeys(1);
        FollowDynamicActivity();
        return true;
    }
    if (MessageHasActivityChoice(message)) {
        frame::IntSettingSet(frame::status.GetActivity, 1);
        vocab::actState.TempActivity = -1;
        plat::trace("mask", "navigate activity choice");
        if (IconMode()) ShowActivityRow();
        return true;
    }
    if (MessageHasSpellPageFunction(message)) {
        // With QwertySpell set there is no spelling page to go to, and false lets the key be
        // toggled instead.
        if (frame::status.QwertySpell) return false;
        vocab::GoToPage(frame::status.SpellPage, 0);
        plat::trace("mask", "navigate spelling page %d", int(frame::status.SpellPage));
        ShowPageView();
        return true;
    }
    // Home and OK lead back from a page. In the icon view they have no target, so such keys fall
    // through and are toggled.
    if (!IconMode()) {
        if (MessageHasFunction(message, FN_GOTO_HOME)) {
            plat::trace("mask", "navigate home");
            ShowIconView();
            return true;
        }
        if (MessageHasFunction(message, FN_OK)) {
            // Back to the page before, or to the icons when there is none to go back to.
            const int previous = vocab::pageState.PrevPage;
            if (previous > 0 && previous != frame::status.CrntPage) {
                vocab::GoToPage(previous, 0);
                plat::trace("mask", "navigate back page %d", previous);
                ShowPageView();
            } else {
                plat::trace("mask", "navigate back home");
                ShowIconView();
            }
            return true;
        }
    }
    return false;
}

void MaskingGridKey(int slot) {
    if (g_fly.navigate) {
        // Navigate holds for one key press. It is cleared before the key is followed, so a key
        // without a target is toggled and the following press is an ordinary one again.
        g_fly.navigate = false;
        if (NavigateKey(slot)) return;
    }
    if (!IconMode()) {
        TogglePageKey(slot);
        vocab::ClearKeyCache();
        // The page and row branches redraw here because their toggles do not; ToggleIconKey
        // redraws the keys and the row itself where needed.
        vocab::RedrawKeys(0);
    } else if (LayoutHasRow() && slot < 16) {
        ToggleActivityRowKey(slot);
        ShowActivityRow();
    } else {
        ToggleIconKey(slot);
    }
    DrawMaskStatus();
}

// Masks every key of the activity shown in the row, or unmasks them when all are masked.
void ToggleActivityAllKeys() {
    int a = 0, f = 0;
    vocab::GetActivityRowPos(&a, &f);
    if (a < 0) return;
    // As with the page keys, the direction is read once so that all frames go the same way.
    const int m = ActivityAllMasked(a, 1);
    const int kpr = vocab::KeysPerRow();
    // Frames are tried up to the maximum rather than up to the number in use; positions without a
    // record are skipped.
    for (int fr = 0; fr < vocab::MAX_FRAMES; ++fr) {
        for (int k = 0; k < kpr; ++k) {
            const uint8_t key[4] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(fr),
                                    static_cast<uint8_t>(k)};
            char* message = nullptr;
            int markA = 0, markB = 0;
            if (vocab::DbReadRecord(vocab::ACT_AREA, key, 4, {.message = &message, .markA = &markA, .markB = &markB}) < 0) {
                if (message) frame::BufFree(&message);
                continue;
            }
            // The message is copied so its buffer can be released at once, before the calls below
            // and on every way through the loop.
            const std::string text = message ? message : "";
            if (message) frame::BufFree(&message);
            const uint8_t path[4] = {static_cast<uint8_t>(RZ_ACT_KEY + fr), static_cast<uint8_t>((a & 63) + 1),
                                     static_cast<uint8_t>((a >> 6) + 1), static_cast<uint8_t>(k + 1)};
            if (!ToggleDynamicPhraseEntry(text.c_str(), a, fr, k, m ? 0 : 1) &&
                PathInWordList(text.c_str(), path, 4, markA, markB)) {
                char word[RZ_MAX_WORD + 1] = {};
                if (ExtractMessageWord(text.c_str(), word, nullptr, nullptr) && word[0])
                    SetActKeyEntryMasked(a, fr, k, word, m ? 0 : 1);
                vocab::DbSetRecordMasks(vocab::ACT_AREA, key, 4, m ? 0 : 1, 0, 3);
            } else {
                vocab::DbSetRecordMasks(vocab::ACT_AREA, key, 4, 1, m, 3);
            }
        }
    }
    // m tells the state before the change, so the icons get the opposite: 0 when the keys were all
    // masked, 1 otherwise.
    UpdateCurrentShading(m ? 0 : 1);
    MarkListModified();
    plat::trace("mask", "toggle activity %d %s", a, m ? "shown" : "masked");
}

}  // namespace

// Handles one key code of the screen. Returns 0 when the screen is to close, which happens on the
// text area or when the masks menu asks for it, and 1 to go on waiting.
int MaskingScreenKey(int code) {
    if (code == vocab::TEXT_AREA_CODE) return 0;
    int message = ui::PROMPT_MASK_SELECT_KEYS;
    if (code == kMaskNavigateKey) {
        g_fly.navigate = true;
        message = ui::PROMPT_MASK_NAVIGATE_SELECT;
    } else if (code == kMaskAllKey) {
        ToggleAllShownKeys();
        // The labels are drawn after the toggle because they depend on the new masks. This branch
        // returns early since it has already refreshed everything but the message.
        DrawMaskStatusKeys();
        RefreshMaskingView();
        return 1;
    } else if (code == kMaskRowKey) {
        if (!IconMode() || !LayoutHasRow()) {
            device::Rasp();
        } else if (frame::status.GetActivity && vocab::actState.TempActivity < 0) {
            // This is the question DrawMaskStatusKeys asks for the label, so the press does what
            // the key says: with no activity visible the row is unmasked, otherwise masked.
            const int x = NoActivityVisible();
            MarkActivityHeaders(0, x);
            MarkToolKeys(0, x, 1, 0);
        } else {
            ToggleActivityAllKeys();
        }
        vocab::actState.bActRowShown = 0;
        vocab::DrawActivityRow(1, 0);
    } else if (code == kMaskMenuKey) {
        ui::StatusKeysClear();
        uint8_t screen[vocab::SCREEN_STATE_SIZE];
        // The menu draws over the masking screen, so the screen state is saved before it and
        // restored before the view is refreshed from masks the menu may have changed.
        vocab::SaveScreenState(screen);
        DivevavOnTheFlyMenu();
        vocab::RestoreScreenState(screen);
        RefreshMaskingView();
        if (maskState.MaskingScreenExit) return 0;
    } else if (code >= 0 && code < vocab::KEY_SLOTS) {
        MaskingGridKey(code);
    } else {
        device::Rasp();
        return 1;
    }
    DrawMaskStatusKeys();
    ShowMaskMessage(message);
    return 1;
}

namespace {

void MaskingScreenLoop() {
    // Without this the first press of the mask-all key could repeat the present state, as the flag
    // is flipped before it is used.
    g_fly.allMasked = AllIconsMasked() != 0;
    ui::InputFlush();
    RefreshMaskingView();
    DrawMaskStatusKeys();
    ShowMaskMessage(ui::PROMPT_MASK_SELECT_KEYS);
    ui::OutsideMenu outside;
    for (;;) {
        const int code = ui::InputWait(ui::IW_SPEAK);
        // Releases are skipped so that one press of a key toggles it once, not once down and once
        // up.
        if (code & ui::KEY_RELEASE) continue;
        if (!MaskingScreenKey(code)) break;
    }
    vocab::MarkAllKeysChanged();
}

}  // namespace

// Opens masking on the fly, runs it until the teacher leaves, and restores the modes it changed.
// The order matters: the view and g_fly are prepared first, the mask flags set next, then the
// masks updated and the lists sorted again before the loop reads them.
void MaskingScreen() {
    using frame::status;
    if (!status.VocabMasking) {
        plat::trace("mask", "screen refused: masking off");
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_MASK_TURN_DIVEVAV_ON), 0, ui::ProgressBox::MODE_MESSAGE);
        device::Rasp();
        plat::sleep_ms(5000);
        panel.Close();
        return;
    }
    maskState.MaskingScreenExit = 0;
    // RefreshMaskingView does not draw page 3 but gives the error tone, so the screen leaves that
    // page before it starts.
    if (!IconMode() && status.CrntPage == 3) language::EnterCommMode(0, 1);
    g_fly = OnTheFlyState{};
    maskState.bMaskingScreen = 1;
    // The teacher sees masked icon keys shaded, not blank, and can press them to unmask them.
    const int32_t shadedBefore = maskState.bMaskShaded.exchange(1);
    plat::trace("mask", "screen open view %s", IconMode() ? "icons" : "page");
    const bool editor = ui::EditorIsVisible();
    // If the masks cannot be brought up to date the loop is skipped, but the clean-up below still
    // runs and puts the flags back.
    if (UpdateVocabMasks(1)) {
        if (editor) ui::EditorHide();
        ResortSequenceLists();
        MaskingScreenLoop();
        ui::StatusKeysClear();
    }
    maskState.bMaskingScreen = 0;
    maskState.bMaskShaded = shadedBefore;
    if (editor) ui::EditorShow();
    // Settles a temporary activity left open by the icons. With DynActTemp set the row returns to
    // the activity choice unless the teacher navigated to an activity; without it, an activity
    // reached by navigating is kept as the static one.
    if (vocab::actState.TempActivity >= 0) {
        if (status.DynActTemp) {
            if (g_fly.navigatedActivity < 0) frame::IntSettingSet(status.GetActivity, 1);
        } else if (g_fly.navigatedActivity >= 0) {
            frame::IntSettingSet(status.StaticActivity, g_fly.navigatedActivity);
        }
    }
    if (IconMode()) {
        language::SeqUpdateState(0, 1);
    } else if (!TargetHasUsableKey(status.CrntPage, RAVU_PAGE, 0)) {
        language::EnterCommMode(0, 1);
    }
    vocab::ClearKeyCache();
    vocab::RedrawKeys(0);
    plat::trace("mask", "screen closed");
}

}  // namespace vocabfiles
