// Icon shading under masking: which icons of the icon page lead to no unmasked word, held for
// every first icon and every pair so that the icon page need not walk the database while it
// draws (VocMask.h).
#include <cstring>
#include <optional>
#include <string>

#include "VocMask.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "device/io.h"
#include "language/sequicon.h"
#include "platform/trace.h"
#include "ravu.h"
#include "seqlists.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace vocabfiles {

// Answers whether picking a further icon can still reach a word that is not masked, and keeps the
// answers as tables, 1 for masked and 0 for not. IconSequenceMasked does the work for one icon
// added to the current sequence in language::seqState, asking the unmasked list first and the
// database after it. BuildMaskedIconTable fills the tables by swapping a made-up sequence into
// that shared state for each question and putting the real one back. UpdateIconShading then
// corrects only the entries of one sequence, and AllIconsMasked reads the tables without asking
// again.
IconShadingBlock IconShading{};
// Both names are references into IconShading, so a write through either shows at once in the
// other. The first index of a pair is the slot of the first icon, the second that of the icon
// after it.
uint8_t (&MaskedIconTable)[144][144] = IconShading.pair;
uint8_t (&FirstIconMask)[144] = IconShading.single;

// Path bytes hold an icon number plus 1, which leaves 0 free as the end mark; a path of 6, 13 and
// then a value from RZ_PAGE_KEY up gives 5, 12 and a count of 2. The closing 0 in out can also be
// a real icon number, so the count must be used to find the end, and out needs room for
// SEQ_PATH_MAX + 1 bytes.
int SeqCoreIcons(const uint8_t* path, int length, uint8_t* out, int* count) {
    int n = 0;
    while (n < length && n < SEQ_PATH_MAX && path[n] != 0 && path[n] < RZ_PAGE_KEY) {
        out[n] = static_cast<uint8_t>(path[n] - 1);
        ++n;
    }
    out[n] = 0;
    if (count) *count = n;
    return n > 0 ? 1 : 0;
}

// Only entries longer than n count as extensions; an entry equal to the icons themselves is passed
// over. The + 1 turns an icon number into its path byte before comparing.
int HasUnmaskedExtension(const uint8_t* icons, int n) {
    const SequenceLists& s = SeqLists;
    if (!s.unmasked || n <= 0) return 0;
    for (int i = 0; i < s.unmaskedCount; ++i) {
        const SeqRecord& e = *s.unmasked[i];
        if (e.len == n || e.len < n) continue;
        bool match = true;
        for (int j = 0; j < n && match; ++j) match = e.path[j] < RZ_PAGE_KEY && e.path[j] == icons[j] + 1;
        if (match) return 1;
    }
    return 0;
}

namespace {

// The current icon sequence, set for a question and put back afterwards.
class SequenceSwap {
public:
    // The whole buffer is saved, not just the used part, so the destructor restores it byte for
    // byte on every way out of the scope. A count outside 0 to SEQ_MAX_ICONS is clamped, and with
    // a count of 0 icons may be null.
    SequenceSwap(const uint8_t* icons, int count) : length_(language::seqState.SeqLength) {
        memcpy(saved_, language::seqState.SeqBuffer, sizeof saved_);
        if (count < 0) count = 0;
        if (count > language::SEQ_MAX_ICONS) count = language::SEQ_MAX_ICONS;
        if (count > 0) memcpy(language::seqState.SeqBuffer, icons, static_cast<size_t>(count));
        language::seqState.SeqLength = count;
    }
    ~SequenceSwap() {
        memcpy(language::seqState.SeqBuffer, saved_, sizeof saved_);
        language::seqState.SeqLength = length_;
    }
    SequenceSwap(const SequenceSwap&) = delete;
    SequenceSwap& operator=(const SequenceSwap&) = delete;

private:
    uint8_t saved_[sizeof language::seqState.SeqBuffer];
    int length_;
};

struct ShadeRecord {
    std::string message;
    int a = 0, b = 0;
    bool exists = false;
};

ShadeRecord ReadSeqRecord(const uint8_t* key, int n) {
    ShadeRecord r;
    char* buffer = nullptr;
    // The database hands the message out through buffer, which is copied into the string and then
    // released with BufFree, so the caller owns nothing.
    r.exists = vocab::DbReadRecord(vocab::SEQ_AREA, key, n, {.message = &buffer, .markA = &r.a, .markB = &r.b}) >= 0;
    if (r.exists && buffer) r.message = buffer;
    if (buffer) frame::BufFree(&buffer);
    return r;
}

int IconSlot(int icon) { return vocab::IconKeyLocation(icon); }

}  // namespace

int IconSequenceMasked(int icon) {
    using frame::status;
    const int slot = IconSlot(icon);
    // A slot past the first row whose key has contents is answered from that key's own mask flag,
    // and the database is not asked.
    if (slot > vocab::KeysPerRow() && slot < vocab::KEY_SLOTS) {
        const char* contents = vocab::keysState.KeyGrid[slot].Contents;
        if (contents && contents[0]) return vocab::keysState.KeyGrid[slot].bMasked ? 1 : 0;
    }
    const int current = language::seqState.SeqLength < 0 ? 0 : language::seqState.SeqLength;
    // A full sequence has no room for another icon, so the question ends here as not masked; this
    // also keeps the write to candidate in bounds.
    if (current >= language::SEQ_MAX_ICONS) return 0;
    uint8_t candidate[language::SEQ_MAX_ICONS + 1];
    memcpy(candidate, language::seqState.SeqBuffer, static_cast<size_t>(current));
    candidate[current] = static_cast<uint8_t>(icon);
    const int n = current + 1;
    // With the limit on, the third icon and later ones are masked whatever they lead to.
    if (status.VocMaskSeqLimit && n >= 3) return 1;
    if (HasUnmaskedExtension(candidate, n)) return 0;
    const ShadeRecord own = ReadSeqRecord(candidate, n);
    if (own.exists) {
        // A clear markA means unmasked at once. With markA set, a clear markB means masked without
        // a look at longer sequences; with both set, only a function-only message goes on to them.
        if (!own.a) return 0;
        if (!own.b) return 1;
        if (!IsFunctionOnlyMessage(own.message.c_str())) return 0;
    } else if (n > 1 && DynamicActivityMasked(candidate, n, 1) == 0) {
        return 0;
    }
    // The longer sequences that begin with the candidate.
    if (vocab::DbFindFirst(candidate, n, nullptr, vocab::SEQ_AREA) <= 0) return 1;
    uint8_t key[vocab::DB_MAX_KEY];
    int len = 0;
    bool lastShown = false;
    while (vocab::DbFindNext(candidate, n, key, &len) == 1) {
        if (len <= n || len > vocab::DB_MAX_ICONS) continue;
        if (HasUnmaskedExtension(key, len)) return 0;
        const ShadeRecord r = ReadSeqRecord(key, len);
        if (!r.exists) {
            // A longer key without a record of its own counts as unmasked when the last record
            // read before it had markB set, so this answer depends on the order of the walk.
            if (lastShown) return 0;
            continue;
        }
        lastShown = r.b != 0;
        uint8_t path[vocab::DB_MAX_ICONS];
        // Database keys hold plain icon numbers while word list paths hold them plus 1, so icon 5
        // becomes 6 before the lookup.
        for (int i = 0; i < len; ++i) path[i] = static_cast<uint8_t>(key[i] + 1);
        if (!PathInWordList(r.message.c_str(), path, len, r.a, r.b)) {
            int activity = -1, page = -1;
            // A message outside the word list may still lead to an activity or page, which counts
            // if it has a usable key. Without such a target markB alone decides.
            if (!MessageLinkTarget(r.message.c_str(), &activity, &page)) {
                if (r.b) return 0;
                continue;
            }
            const bool usable = activity >= 0 ? TargetHasUsableKey(activity, RAVU_ACTIVITY, 1)
                                              : TargetHasUsableKey(page, RAVU_PAGE, 1);
            if (usable) return 0;
        } else {
            if (!r.a) return 0;
            if (status.CoreDynamicPhrases && DynamicActivityMasked(key, len, 1) == 0) return 0;
        }
    }
    return 1;
}

int IconLeadsToUnmasked(int icon) { return IconSequenceMasked(icon) ? 0 : 1; }

void BuildMaskedIconTable(int showProgress) {
    if (!SeqLists.all || SeqLists.count <= 0) return;
    std::optional<ui::ProgressBox> panel;
    if (showProgress && ui::menuState.ProgressActive.load() == 0 && !ui::TestModeOn())
        panel.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::status.Locations, &rows, &columns);
    // The high four bits of an icon are its row and the low four its column: 0x23 is row 2, column
    // 3.
    auto inside = [rows, columns](int icon) { return (icon >> 4) < rows && (icon & 15) < columns; };
    int steps = 0;
    for (int a = 0; a < 112; ++a) {
        if (!inside(a)) continue;
        const int slotA = IconSlot(a);
        if (slotA < 0 || slotA >= 144) continue;
        const uint8_t first[1] = {static_cast<uint8_t>(a)};
        for (int b = 0; b < 112; ++b) {
            if (!inside(b)) continue;
            const int slotB = IconSlot(b);
            if (slotB < 0 || slotB >= 144) continue;
            {
                // The inner scope ends the swap before WaitWake is called, so the real sequence is
                // back in place by then.
                SequenceSwap swap(first, 1);
                IconShading.pair[slotA][slotB] = static_cast<uint8_t>(IconSequenceMasked(b));
            }
            ui::WaitWake(0, 0);
            // Steps are counted only while the panel exists, and it is updated on every tenth
            // pair.
            if (panel && ++steps % 10 == 0) panel->Update(steps);
        }
        if (!vocab::bIsActRowKey(slotA)) {
            SequenceSwap swap(nullptr, 0);
            IconShading.single[slotA] = static_cast<uint8_t>(IconSequenceMasked(a));
        }
    }
    maskState.bMaskedIconTableStale = 0;
    maskState.bMaskedIconTableValid = 1;
    plat::trace("masks", "shading built");
}

void UpdateIconShading(const uint8_t* icons, int count, int masked) {
    if (!icons || count <= 0) return;
    const int slot0 = IconSlot(icons[0]);
    if (slot0 < 0 || slot0 >= 144) return;
    // One unmasked word is enough to clear both entries without asking. Masking a word proves
    // less, since another word may still keep the icon reachable, so that branch asks again.
    if (!masked) {
        if (count >= 2) {
            const int slot1 = IconSlot(icons[1]);
            if (slot1 >= 0 && slot1 < 144) IconShading.pair[slot0][slot1] = 0;
        }
        IconShading.single[slot0] = 0;
    } else {
        int pairAnswer = 1;
        if (count >= 2) {
            const int slot1 = IconSlot(icons[1]);
            if (slot1 >= 0 && slot1 < 144) {
                SequenceSwap swap(icons, 1);
                pairAnswer = IconSequenceMasked(icons[1]);
                IconShading.pair[slot0][slot1] = static_cast<uint8_t>(pairAnswer);
            }
        }
        // If the pair is still unmasked, its first icon leads somewhere too, and the second
        // question is saved. A sequence of one icon keeps the starting 1 and so is always asked.
        if (pairAnswer) {
            SequenceSwap swap(nullptr, 0);
            IconShading.single[slot0] = static_cast<uint8_t>(IconSequenceMasked(icons[0]));
        } else {
            IconShading.single[slot0] = 0;
        }
    }
    maskState.bMaskedIconTableValid = 1;
}

int AllIconsMasked() {
    int rows = 0, columns = 0;
    vocab::GetGridSize(frame::status.Locations, &rows, &columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int slot = r * 16 + c;
            if (slot >= 144) continue;
            for (int r2 = 0; r2 < rows; ++r2)
                for (int c2 = 0; c2 < columns; ++c2)
                    if (!IconShading.pair[slot][r2 * 16 + c2]) return 0;
            // Activity row keys are left out of the single check because BuildMaskedIconTable does
            // not fill their entries.
            if (!vocab::bIsActRowKey(slot) && !IconShading.single[slot]) return 0;
        }
    return 1;
}

}  // namespace vocabfiles
