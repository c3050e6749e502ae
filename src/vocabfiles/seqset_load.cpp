// Loading a stored sequence set: its pieces read as one stream of items, the stream split into
// its seven sections, and the sections applied to the Zirerururi Divevav lists, the key grid
// and the records' marks; by name from a key function, or as the choice of the sets menu.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "VocMask.h"
#include "divevav_pending.h"
#include "frame/Settings.h"
#include "device/io.h"
#include "device/tones.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ravu.h"
#include "seqset_internal.h"
#include "seqsets.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace vocabfiles {

// ---------------------------------------------------------------- the stream

namespace {

struct SetItem {
    const uint8_t* p;
    size_t n;
};

// Whether an item of sections 4 to 6 is a key the set can name: a page key or an activity
// key of 4 bytes, a tool, or a stored sequence of 1 to 5 icon codes (each code + 1).
bool SetKeyItemFits(const SetItem& item) {
    if (item.n == 0) return false;
    const uint8_t first = item.p[0];
    if ((first == 144 || first >= 240) && item.n == 4) return item.p[1] && item.p[2] && item.p[3];
    if (first >= 208 && first < 240) return item.n == 1;
    if (item.n > 5) return false;
    for (size_t i = 0; i < item.n; ++i)
        if (item.p[i] == 0 || item.p[i] > 144) return false;
    return true;
}

// The items up to the next empty one (taken with it); a section of no items is written as
// two empty items, and the second is taken too.
template <typename Take>
void ReadListSection(const std::vector<SetItem>& items, size_t* k, int* problems, Take take) {
    bool any = false;
    while (*k < items.size() && items[*k].n > 0) {
        any = true;
        take(items[(*k)++]);
    }
    if (*k >= items.size()) {
        ++*problems;
        return;
    }
    ++*k;
    if (!any && *k < items.size() && items[*k].n == 0) ++*k;
}

// The one item of a section and the empty item after it.
const SetItem* ReadSingleSection(const std::vector<SetItem>& items, size_t* k, int* problems, bool closed) {
    if (*k >= items.size()) {
        ++*problems;
        return nullptr;
    }
    const SetItem* item = &items[(*k)++];
    if (!closed) return item;
    if (*k < items.size() && items[*k].n == 0)
        ++*k;
    else
        ++*problems;
    return item;
}

}  // namespace

SeqSetStream ReadSeqSetStream(const std::vector<std::string>& pieces) {
    SeqSetStream out;
    std::vector<SetItem> items;
    for (const std::string& piece : pieces) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(piece.data());
        size_t start = 0;
        for (size_t i = 0; i < piece.size(); ++i)
            if (p[i] == SET_ITEM_END) {
                items.push_back({p + start, i - start});
                start = i + 1;
            }
        // Items never straddle pieces: bytes after the last terminator are a cut item.
        if (start < piece.size()) ++out.problems;
    }
    size_t k = 0;
    ReadListSection(items, &k, &out.problems, [&](const SetItem& item) {
        bool sound = item.n <= static_cast<size_t>(SEQ_PATH_MAX);
        for (size_t i = 0; sound && i < item.n; ++i) sound = item.p[i] != 0;
        if (sound)
            out.sequences.emplace_back(item.p, item.p + item.n);
        else
            ++out.problems;
    });
    if (const SetItem* f = ReadSingleSection(items, &k, &out.problems, true)) {
        if (f->n >= 2 && f->p[0] == SET_FUNCTION_LIST)
            out.functions.assign(f->p, f->p + f->n);
        else
            ++out.problems;
    }
    if (const SetItem* s = ReadSingleSection(items, &k, &out.problems, true)) {
        for (size_t i = 0; i < s->n; ++i)
            if (s->p[i] >= 1 && s->p[i] <= vocab::KEY_SLOTS)
                out.slots.push_back(s->p[i]);
            else
                ++out.problems;
    }
    ReadListSection(items, &k, &out.problems, [&](const SetItem& item) {
        if (SetKeyItemFits(item))
            out.keys.emplace_back(item.p, item.p + item.n);
        else
            ++out.problems;
    });
    if (const SetItem* a = ReadSingleSection(items, &k, &out.problems, false)) {
        out.activities.assign(a->p, a->p + (a->n & ~size_t{1}));
        if (a->n & 1) ++out.problems;
    }
    if (k < items.size()) ++out.problems;
    return out;
}

std::vector<std::string> ReadSetPieces(int number, int pieces, int* missing) {
    std::vector<std::string> out;
    if (missing) *missing = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const uint8_t key[4] = {SET_PIECE_KEY, static_cast<uint8_t>(number & 255), static_cast<uint8_t>(number >> 8),
                                static_cast<uint8_t>(piece)};
        vocab::DbRecordInfo info;
        if (!vocab::DbInspectRecord(vocab::SEQ_AREA, key, 4, &info)) {
            if (missing) *missing = pieces - piece;
            break;
        }
        out.push_back(std::move(info.message));
    }
    return out;
}

// ---------------------------------------------------------------- loading

namespace {

constexpr uint8_t kToolKeyLetter = 'L';

// The panel a load opened, which the set's reading advances.
ui::ProgressBox* g_seqset_panel = nullptr;

// The shared panel of a load: the open one, or one opened here and closed with the scope.
class LoadPanel {
public:
    explicit LoadPanel(const char* text = nullptr) {
        if (ui::menuState.ProgressActive && !text) return;
        own_ = std::make_unique<ui::ProgressBox>(text ? text : ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, 0);
        previous_ = g_seqset_panel;
        g_seqset_panel = own_.get();
        ui::WaitWake(0, 0);
    }
    ~LoadPanel() { Close(); }
    LoadPanel(const LoadPanel&) = delete;
    LoadPanel& operator=(const LoadPanel&) = delete;
    void Close() {
        if (!own_) return;
        g_seqset_panel = previous_;
        own_.reset();
    }

private:
    std::unique_ptr<ui::ProgressBox> own_;
    ui::ProgressBox* previous_ = nullptr;
};

// The masks and lists brought up to date (masking is on): whether they are.
bool MasksReady() { return UpdateVocabMasks() != 0; }

// Section 3: the shown grid slots: each reported; one that holds contents is shown, and a
// tool position gets both marks of its tool record.
void ApplySlots(const std::vector<uint8_t>& slots, SeqSetReport& report) {
    for (uint8_t b : slots) {
        const int slot = b - 1;
        const bool tool = vocab::bIsActTool(slot);
        const bool contents = vocab::KeyContentsAt(slot)[0] != 0;
        if (!tool && !contents) continue;
        report.CoreKey(slot);
        if (contents) vocab::KeyIntSet(vocab::keysState.KeyGrid[slot].bMasked, 0);
        if (tool) {
            const uint8_t key[2] = {kToolKeyLetter, static_cast<uint8_t>(slot)};
            vocab::DbSetRecordMasks(vocab::ACT_AREA, key, 2, 1, 1, 3);
        }
    }
}

}  // namespace

int LoadSequenceSet(int number, int pieces, int* missing) {
    if (missing) *missing = 0;
    int missingPieces = 0;
    const SeqSetStream stream = ReadSeqSetStream(ReadSetPieces(number, pieces, &missingPieces));
    if (stream.problems || missingPieces)
        plat::trace("seqset", "set %d damaged: %d problems, %d pieces missing", number, stream.problems, missingPieces);
    SeqSetReport report(seqSetFlags.SeqSetReportWanted);
    int items = 0;
    auto step = [&] {
        if (++items % 20 == 0 && g_seqset_panel) g_seqset_panel->Update(items);
    };

    // Section 1: the entries of the set's paths are unmasked (every entry of a path: one key
    // may speak more than one word).
    std::unordered_multimap<std::string, SeqRecord*> byPath;
    for (int i = 0; i < SeqLists.count && SeqLists.all; ++i) {
        SeqRecord* e = SeqLists.all[i];
        byPath.emplace(std::string(reinterpret_cast<const char*>(e->path), static_cast<size_t>(std::clamp(e->len, 0, SEQ_PATH_MAX))), e);
    }
    int notFound = 0;
    for (const std::vector<uint8_t>& path : stream.sequences) {
        step();
        const auto range = byPath.equal_range(std::string(path.begin(), path.end()));
        if (range.first == range.second) {
            ++notFound;
            continue;
        }
        for (auto it = range.first; it != range.second; ++it) {
            it->second->masked = 0;
            ApplyEntryMask(it->second, 0);
            report.Entry(*it->second);
        }
    }
    ApplySlots(stream.slots, report);
    for (const std::vector<uint8_t>& key : stream.keys) {
        step();
        report.Key(key.data(), static_cast<int>(key.size()));
        SetSequenceMarks(key.data(), static_cast<int>(key.size()));
    }
    report.Row(stream.activities);
    for (size_t i = 0; i + 1 < stream.activities.size(); i += 2) {
        const int a = stream.activities[i] | stream.activities[i + 1] << 6;
        SetActivityVisible(a, 1);
        SetActivityRavuFlag(a, RavuIsExcluded(a, RAVU_ACTIVITY) ? 1 : 0);
    }
    if (report.Active()) report.Write();
    if (missing) *missing = notFound;
    plat::trace("seqset", "load set %d sequences %zu missing %d keys %zu slots %zu activities %zu", number,
                stream.sequences.size(), notFound, stream.keys.size(), stream.slots.size(), stream.activities.size() / 2);
    return notFound ? 0 : 1;
}

int LoadSequenceSetByName(const char* name, int mode) {
    int number = 0, pieces = 0;
    if (!FindSequenceSet(name, &number, &pieces)) {
        device::Rasp();
        return 0;
    }
    if (mode == 0) SetAllMasks(1);
    int missing = 0;
    if (!LoadSequenceSet(number, pieces, &missing)) {
        if (mode == 0) {
            // Loading: the set is stored again without the sequences that are gone (the lists
            // now hold exactly what it unmasks) and loaded again.
            char text[ui::MAX_MENU_MSG + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_PLEASE_WAIT_UPDATING], name);
            LoadPanel panel(text);
            const bool stored = SaveSequenceSet(number, 0) == 1;
            const bool reloaded = stored && FindSequenceSet(name, &number, &pieces) &&
                                  LoadSequenceSet(number, pieces, &missing) == 1;
            panel.Close();
            if (!reloaded) {
                device::Rasp();
                SetAllMasks(1);
                frame::StringSettingSet(frame::status.VocMaskListName, "");
                frame::IntSettingSet(frame::status.VocMaskListLoaded, 0);
                frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
                return 0;
            }
        } else {
            // Merging: the set is left as it is stored (storing it again from the lists would
            // take in the words of the list it was merged into); the user is told what is
            // missing.
            char text[ui::MAX_MSGBOX_LEN + 1];
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SET_SEQUENCES_MISSING], missing, name);
            ui::message_box(ui::MB_OK, text);
        }
    }
    if (mode == 0) {
        frame::StringSettingCopy(frame::status.VocMaskListName, name);
        frame::IntSettingSet(frame::status.VocMaskListLoaded, 2);
        frame::IntSettingSet(frame::status.bVocMaskListModified, 0);
    } else if (frame::status.VocMaskListLoaded) {
        frame::IntSettingSet(frame::status.bVocMaskListModified, 1);
    } else if (frame::status.bVocMaskListModified) {
        frame::StringSettingCopy(frame::status.VocMaskListName, name);
        frame::IntSettingSet(frame::status.VocMaskListLoaded, 2);
    }
    ResortSequenceLists();
    return 1;
}

int ApplySequenceSet(const char* name, int mode) {
    SeqApplyMode = mode;
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    LoadPanel panel;
    int loaded = 0;
    if (!MasksReady()) {
        device::Rasp();
    } else {
        loaded = LoadSequenceSetByName(name ? name : "", mode);
        panel.Close();
        ui::IconCellsClearAll();
        vocab::RedrawKeys(0);
        DrawMaskStatus();
    }
    plat::trace("seqset", "apply \"%s\" mode %d result %d", plat::trace_quoted(name ? name : "", {.latin1 = true}).c_str(), mode, loaded);
    return loaded;
}

int LoadChosenMaskList(int merge) {
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    if (!MasksReady()) return 0;
    LoadPanel panel;
    const int index = MaskNames.chosen;
    if (index >= 0 && index < MaskNames.count) {
        SeqLists.unmaskedSelected = SeqLists.unmaskedFirst = -1;
        SeqLists.maskedSelected = SeqLists.maskedFirst = -1;
        if (MaskNames.mode == MASK_MODE_WORD_LISTS)
            ApplyWordList(1, merge, index);
        else
            LoadSequenceSetByName(MaskNames.name[index], merge);
    }
    MaskNames.chosen = -1;
    return 1;
}

}  // namespace vocabfiles
