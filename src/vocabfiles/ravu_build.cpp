// The ravu zerav's rebuild: the word a stored message speaks, and the walks over the places
// where a key can speak a word (activity tools, icon sequences, activities, pages reached
// through links, spelled activity links), each path found merged into the index.
//
// The walks nest (a page inside an activity inside a sequence). Each level first gathers the
// keys of its records and then reads them one by one, so that the nested levels' database
// searches never disturb the level above.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "platform/trace.h"
#include "ravu.h"
#include "ravu_build.h"
#include "mti.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "VocMask.h"

namespace vocabfiles {

int ExtractMessageWord(const char* message, char* word, int* activityLink, int* pageLink) {
    vocab::MessageLinks links;
    const int n = vocab::MessageWordAndLinks(message, word, &links);
    if (links.choosesActivity) frame::IntSettingSet(frame::status.RZShowActKey, 1);
    if (activityLink) *activityLink = links.activity;
    if (pageLink) *pageLink = links.page;
    return n;
}

int RavuMaxDepth(int kind) {
    const int locations = frame::status.Locations;
    const bool mid = locations >= 2 && locations <= 4;
    if (kind == RAVU_PAGE) return locations == 1 ? 3 : mid ? 5 : 2;
    return locations == 1 ? 4 : mid ? 6 : 3;
}

bool RavuItemFromSequence(const uint8_t* icons, int n, RavuPath* item) {
    item->clear();
    for (int i = 0; i < n; ++i) {
        if (icons[i] >= RZ_ICON_LIMIT) return false;
        *item += static_cast<char>(icons[i] + 1);
    }
    return n > 0;
}

bool RavuAppendPageStep(const RavuPath& path, int page, int location, RavuPath* item) {
    if (RavuItemCost(reinterpret_cast<const uint8_t*>(path.data()), static_cast<int>(path.size())) >= 6) return false;
    *item = path;
    *item += static_cast<char>(RZ_PAGE_KEY);
    *item += static_cast<char>((page & 63) + 1);
    *item += static_cast<char>((page >> 6) + 1);
    *item += static_cast<char>(location + 1);
    return true;
}

bool RavuAppendActivityStep(const RavuPath& path, int activity, int frameNo, int key, RavuPath* item) {
    if (RavuItemCost(reinterpret_cast<const uint8_t*>(path.data()), static_cast<int>(path.size())) >= 6) return false;
    if (!FRAME_CHECK(frameNo < 0xf)) return false;
    *item = path;
    *item += static_cast<char>(RZ_ACT_KEY + frameNo);
    *item += static_cast<char>((activity & 63) + 1);
    *item += static_cast<char>((activity >> 6) + 1);
    *item += static_cast<char>(key + 1);
    return true;
}

bool RavuPathHolds(const RavuPath& path, int kind, int number) {
    const auto* p = reinterpret_cast<const uint8_t*>(path.data());
    const int n = static_cast<int>(path.size());
    for (int i = 0; i < n;) {
        const int size = RavuElementSize(p + i, n - i);
        const bool is_kind = kind == RAVU_PAGE ? p[i] == RZ_PAGE_KEY : p[i] >= RZ_ACT_KEY;
        if (is_kind && size == 4 && ((p[i + 1] - 1) | (p[i + 2] - 1) << 6) == number) return true;
        i += size;
    }
    return false;
}

namespace {

using Key = std::vector<uint8_t>;

constexpr int kVisitLimit = 4000;

// The panel the rebuild shows, and its count of records read.
ui::ProgressBox* g_build_panel = nullptr;
int g_build_records = 0;
int g_build_words = 0;

// Every key of the area that begins with the prefix, in key order.
std::vector<Key> GatherKeys(int area, const uint8_t* prefix, int n) {
    std::vector<Key> keys;
    if (vocab::DbFindFirst(prefix, n, nullptr, area) <= 0) return keys;
    uint8_t out[vocab::DB_MAX_KEY];
    int len = 0;
    while (vocab::DbFindNext(prefix, n, out, &len) == 1) keys.emplace_back(out, out + len);
    return keys;
}

// One key record read by a walk: its word or links, and its marks refreshed.
struct KeyRead {
    int length = 0;   // the word's length, 0 none; -1 the record was skipped
    char word[vocab::WORD_SIZE] = {};
    int activity = -1;
    int page = -1;
    int markA = 0;
};

KeyRead ReadKey(int area, const Key& key) {
    KeyRead r;
    if (++g_build_records % 50 == 0 && g_build_panel) g_build_panel->Update(g_build_records);
    char* message = nullptr;
    int mark_a = 0, mark_b = 0;
    const int n = vocab::DbReadRecord(area, key.data(), static_cast<int>(key.size()),
                                      {.message = &message, .markA = &mark_a, .markB = &mark_b});
    if (n < 1 || n > vocab::DB_MAX_MESSAGE || !message) {
        if (message) frame::BufFree(&message);
        r.length = -1;
        return r;
    }
    r.length = ExtractMessageWord(message, r.word, &r.activity, &r.page);
    frame::BufFree(&message);
    r.markA = mark_a;
    const int key_len = static_cast<int>(key.size());
    if (key_len <= 5) {
        if (r.length > 0 && mark_b) vocab::DbSetRecordMasks(area, key.data(), key_len, 0, 0, 2);
        // Only a link gets the first mark: a key holding nothing but functions (the next-frame
        // key, a function-only tool) stays unmarked, so masking never hides it.
        const bool link = r.activity >= 0 || r.page >= 0;
        if (r.length == 0 && link && !mark_a) vocab::DbSetRecordMasks(area, key.data(), key_len, 1, 0, 1);
    }
    return r;
}

int Add(const KeyRead& r, const RavuPath& item) {
    ++g_build_words;
    return RavuAddSequence(r.word, r.length, reinterpret_cast<const uint8_t*>(item.data()), static_cast<int>(item.size()));
}

// The visit rule shared by pages and activities: false when the walk is not to go on.
bool Visit(uint32_t& visits, const RavuPath& path, int depth, int kind) {
    if (visits == 0) {
        visits = 1;
        return true;
    }
    const uint8_t first = path.empty() ? 0 : static_cast<uint8_t>(path[0]);
    if (first == RZ_PAGE_KEY) return false;
    if (first >= RZ_ACT_KEY) {
        if (path.size() < 3) return false;
        const int activity = (static_cast<uint8_t>(path[1]) - 1) | (static_cast<uint8_t>(path[2]) - 1) << 6;
        if (!RavuActivityExists(activity) || depth > RavuMaxDepth(kind)) return false;
    } else if (first != 0) {
        ++visits;
    }
    return true;
}

int WalkActivity(int activity, int depth, const RavuPath& path);

int WalkPage(int page, int depth, const RavuPath& path) {
    if (RavuBuild.cancel) return 0;
    if (page <= 3 || page >= kVisitLimit) return 1;
    if (RavuIsExcluded(page, RAVU_PAGE) || RavuPathHolds(path, RAVU_PAGE, page)) return 1;
    if (!Visit(RavuBuild.pageVisits[page], path, depth, RAVU_PAGE)) return 1;
    const uint8_t prefix[2] = {static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6)};
    for (const Key& key : GatherKeys(vocab::PAGE_AREA, prefix, 2)) {
        if (RavuBuild.cancel) return 0;
        if (key.size() != 3 || key[2] > 127) continue;
        RavuPath item;
        if (!RavuAppendPageStep(path, page, key[2], &item)) continue;
        const KeyRead r = ReadKey(vocab::PAGE_AREA, key);
        if (r.length > 0) {
            Add(r, item);
        } else if (r.length == 0 && r.page >= 0) {
            if (depth < RavuMaxDepth(RAVU_PAGE) && r.page != page && !RavuPathHolds(item, RAVU_PAGE, r.page) &&
                !WalkPage(r.page, depth + 1, item))
                return 0;
        } else if (r.length == 0 && r.activity >= 0) {
            if (!RavuPathHolds(item, RAVU_ACTIVITY, r.activity) && !WalkActivity(r.activity, 0, item)) return 0;
        }
    }
    return RavuBuild.cancel ? 0 : 1;
}

int WalkActivity(int activity, int depth, const RavuPath& path) {
    if (RavuBuild.cancel) return 0;
    if (activity < 0 || activity >= kVisitLimit) return 1;
    if (RavuIsExcluded(activity, RAVU_ACTIVITY) || RavuPathHolds(path, RAVU_ACTIVITY, activity)) return 1;
    if (!Visit(RavuBuild.activityVisits[activity], path, depth, RAVU_ACTIVITY)) return 1;
    const int per_row = vocab::KeysPerRow();
    const uint8_t prefix[2] = {static_cast<uint8_t>(activity & 63), static_cast<uint8_t>(activity >> 6)};
    for (const Key& key : GatherKeys(vocab::ACT_AREA, prefix, 2)) {
        if (RavuBuild.cancel) return 0;
        if (key.size() != 4 || key[0] >= 64 || key[3] >= per_row || key[2] >= 15) continue;
        RavuPath item;
        if (!RavuAppendActivityStep(path, activity, key[2], key[3], &item)) continue;
        const KeyRead r = ReadKey(vocab::ACT_AREA, key);
        if (r.length > 0) {
            Add(r, item);
        } else if (r.length == 0 && r.page >= 0) {
            if (!RavuPathHolds(item, RAVU_PAGE, r.page) && !WalkPage(r.page, 0, item)) return 0;
        } else if (r.length == 0 && r.activity >= 0) {
            if (depth < RavuMaxDepth(RAVU_ACTIVITY) && r.activity != activity &&
                !RavuPathHolds(item, RAVU_ACTIVITY, r.activity) && !WalkActivity(r.activity, depth + 1, item))
                return 0;
        }
    }
    return RavuBuild.cancel ? 0 : 1;
}

bool HasActivityRow() { return vocab::bIsActRowKey(0) && vocab::KeysPerRow() > 0; }

int WalkTools() {
    if (!HasActivityRow()) return 1;
    for (int k = 0; k < vocab::KeysPerRow(); ++k) {
        if (RavuBuild.cancel) return 0;
        if (!vocab::bIsActTool(k)) continue;
        const Key key = {vocab::ACT_TOOL_KEY, static_cast<uint8_t>(k)};
        const RavuPath item(1, static_cast<char>(RZ_TOOL + k));
        const KeyRead r = ReadKey(vocab::ACT_AREA, key);
        if (r.length < 0) continue;
        int mark_b = 0;
        vocab::DbReadRecord(vocab::ACT_AREA, key.data(), 2, {.markB = &mark_b});
        if (r.length > 0) {
            vocab::KeyIntSet(vocab::keysState.KeyGrid[k].bMasked, r.markA);
            Add(r, item);
        } else {
            vocab::KeyIntSet(vocab::keysState.KeyGrid[k].bMasked, mark_b ? 0 : 1);
            if (r.activity >= 0) {
                if (!WalkActivity(r.activity, 0, item)) return 0;
            } else if (r.page >= 0) {
                if (!WalkPage(r.page, 0, item)) return 0;
            }
        }
    }
    return RavuBuild.cancel ? 0 : 1;
}

int WalkAllActivities() {
    if (!HasActivityRow()) return 1;
    for (int p = 0; p < vocab::MAX_ACTIVITIES; ++p) {
        const int activity = vocab::ActivityAtIndex(p);
        if (activity < 0) break;
        if (!RavuActivityExists(activity)) continue;
        if (!WalkActivity(activity, 0, RavuPath())) return 0;
    }
    return 1;
}

int WalkSequences() {
    for (int icon = 0; icon < RZ_ICON_LIMIT; ++icon) {
        const uint8_t prefix[1] = {static_cast<uint8_t>(icon)};
        for (const Key& key : GatherKeys(vocab::SEQ_AREA, prefix, 1)) {
            if (RavuBuild.cancel) return 0;
            if (frame::status.VocMaskSeqLimit && key.size() >= 3) continue;
            RavuPath item;
            if (!RavuItemFromSequence(key.data(), static_cast<int>(key.size()), &item)) continue;
            const KeyRead r = ReadKey(vocab::SEQ_AREA, key);
            if (r.length > 0) {
                Add(r, item);
            } else if (r.length == 0 && r.activity >= 0) {
                if (!WalkActivity(r.activity, 0, item)) return 0;
            } else if (r.length == 0 && r.page >= 0) {
                if (!WalkPage(r.page, 0, item)) return 0;
            }
        }
    }
    return WalkAllActivities();
}

int WalkSpellLinks() {
    if (!HasActivityRow()) return 1;
    const uint8_t prefix[1] = {'0'};
    for (const Key& key : GatherKeys(vocab::SPELL_AREA, prefix, 1)) {
        if (RavuBuild.cancel) return 0;
        if (key.size() < 2) continue;
        char* message = nullptr;
        const int n = vocab::DbReadRecordInto(vocab::SPELL_AREA, key.data(), static_cast<int>(key.size()), {.message = &message});
        int activity = -1;
        if (n == 1) activity = static_cast<uint8_t>(message[0]);
        if (n > 1) activity = (static_cast<uint8_t>(message[1]) * 64 - 64) | (static_cast<uint8_t>(message[0]) - 1);
        if (message) frame::BufFree(&message);
        // A link whose bytes give no activity number (0 bytes) or one past the directory is skipped.
        if (activity < 0 || activity >= kVisitLimit) continue;
        RavuPath item;
        if (!RavuItemFromSequence(key.data() + 1, static_cast<int>(key.size()) - 1, &item)) continue;
        const bool seq_has = (vocab::DbFindRecord(vocab::SEQ_AREA, key.data() + 1, static_cast<int>(key.size()) - 1) & 2) != 0;
        if (frame::status.CoreDynamicPhrases || !seq_has)
            if (!WalkActivity(activity, 0, item)) return 0;
    }
    return 1;
}

bool VocabularyUnsaved() {
    using vocab::DbDirty;
    return DbDirty[vocab::DIRTY_SEQ] || DbDirty[vocab::DIRTY_SPELL] || DbDirty[vocab::DIRTY_PAGE] ||
           DbDirty[vocab::DIRTY_ACT] || DbDirty[vocab::DIRTY_KEYS];
}

bool UserKeyChoosesActivity(const char* udk) { return udk && udk[0] && udk[1] == '+'; }

}  // namespace

std::atomic<int32_t> RavuRebuilding{0};

namespace {
struct RebuildingMark {
    RebuildingMark() { ++RavuRebuilding; }
    ~RebuildingMark() { --RavuRebuilding; }
    RebuildingMark(const RebuildingMark&) = delete;
    RebuildingMark& operator=(const RebuildingMark&) = delete;
};
}  // namespace

void RavuRebuild(ui::ProgressBox* panel, bool ownPanel) {
    FreeSequenceLists();
    if (!ravuBlock.RZAreaStart) return;
    const RebuildingMark rebuilding;
    // Unsaved changes are saved first; the save rebuilds the index itself. Inside a save (its
    // writes may have failed) the rebuild goes on, so that the two never call each other again.
    if (frame::status.RZManualUpd == 0 && VocabularyUnsaved() && !vocab::DbSaving()) {
        vocab::SaveAllData(0, 1, 0, 0);
        return;
    }
    std::optional<ui::ProgressBox> own;
    if (panel) {
        panel->SetMessage(ui::PromptText(ui::PROMPT_RAVU_UPDATE));
    } else if (ownPanel && !device::doing_mti && !ui::TestModeOn() && ui::menuState.ProgressActive.load() == 0) {
        own.emplace(ui::PromptText(ui::PROMPT_RAVU_UPDATE), 0, ui::ProgressBox::MODE_MESSAGE);
        panel = &*own;
    }
    const bool needed = frame::status.RZNeedsBuilt != 0;
    const bool choose = UserKeyChoosesActivity(frame::status.Udk1) || UserKeyChoosesActivity(frame::status.Udk2) ||
                        UserKeyChoosesActivity(frame::status.Udk3);
    frame::IntSettingSet(frame::status.RZShowActKey, choose ? 1 : 0);
    // What the file holds unless the index was dirty: the rebuilt index is written when it
    // differs, also when it came out empty (every message that named a word was deleted, or a
    // fresh area that has no file yet), and not when it came out the same.
    const auto index_bytes = [] {
        return std::string(reinterpret_cast<const char*>(ravuBlock.RZAreaStart),
                           static_cast<size_t>(std::max(0, ravuBlock.rz_mem_used - RZ_HEAD_SIZE)));
    };
    const bool was_dirty = vocab::DbDirty[vocab::DIRTY_RAVU];
    const std::string before = index_bytes();
    RavuAreaInit(0);
    RavuBuild = RavuBuildState{};
    g_build_panel = panel;
    g_build_records = 0;
    g_build_words = 0;
    if (WalkTools() && WalkSequences()) WalkSpellLinks();
    g_build_panel = nullptr;
    // An index rebuilt because its file was missing or refused replaces the file even when
    // nothing was indexed.
    if (!RavuBuild.cancel) vocab::DbDirty[vocab::DIRTY_RAVU] = needed || was_dirty || index_bytes() != before;
    frame::IntSettingSet(frame::status.RZNeedsBuilt, RavuBuild.cancel);
    own.reset();
    int items = 0;
    RavuForEachWord([&](const char*, const uint8_t* list, int n) {
        items += n > 0 ? 1 : 0;
        for (int i = 0; i < n; ++i) items += list[i] == RZ_ITEM_SEPARATOR ? 1 : 0;
        return true;
    });
    int words = 0;
    RavuForEachWord([&](const char*, const uint8_t*, int) {
        ++words;
        return true;
    });
    plat::trace("ravu", "rebuild words %d items %d cancelled %d", words, items, RavuBuild.cancel);
    if (RavuBuild.full) ui::PromptBox(ui::MB_OK, ui::PROMPT_RAVU_INDEX_FULL);
}

}  // namespace vocabfiles
