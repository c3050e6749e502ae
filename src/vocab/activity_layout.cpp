// Re-laying an activity's keys. The activity's frames are read whole into memory, laid out anew
// there and written back in one go: the header's frame count first, then the key records, then
// the hidden-key bits and the recording files. A write that does not fit puts every record back
// as it was, so that a full area never leaves half a re-laid activity behind.
#include "activity_layout.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "activity.h"
#include "activity_copy.h"
#include "activity_row.h"
#include "dbase.h"
#include "device/battery.h"
#include "device/rsp_files.h"
#include "frame/crt.h"
#include "device/tones.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "free_space.h"
#include "ui/texts.h"

namespace vocab {

namespace {

struct RelayKey {
    bool used = false;
    DbRecordInfo rec;       // the record with every part
    bool hidden = false;
    bool link = false;      // a pure next-frame link
    int fromF = -1;         // where the key stood (its recording file's name)
    int fromS = -1;
    bool copy = false;      // a further copy of frame 0's link key (its recording is copied)
    bool Locked() const { return used && (rec.flags & RF_PPRED) && (rec.ppred[1] & ACT_USAGE_LOCKED); }
};
using RelayFrame = std::array<RelayKey, MAX_KEYS_PER_FRAME>;
using RelayFrames = std::vector<RelayFrame>;

struct RelayKeyBytes {
    uint8_t b[4];
};
RelayKeyBytes RelayKeyOf(int a, int f, int s) {
    return {{static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(s)}};
}
std::string RelayRecordingPath(int a, int f, int s) {
    const RelayKeyBytes k = RelayKeyOf(a, f, s);
    return device::RspFilePath(k.b, 4, 'A');
}

RecordParts RelayParts(const DbRecordInfo& r) {
    return {.message = r.message.data(),
            .messageLen = static_cast<int>(r.message.size()),
            .iconName = r.icon,
            .label = r.label,
            .recorded = (r.flags & RF_RECORDED) ? 1 : 0,
            .colour = r.colour,
            .fontDef = (r.flags & RF_FONTDEF) ? r.font : nullptr,
            .ppred = (r.flags & RF_PPRED) ? r.ppred : nullptr,
            .markA = (r.flags & RF_MARK_A) ? 1 : 0,
            .markB = (r.flags & RF_MARK_B) ? 1 : 0};
}

// The hidden-key words of an activity (all zero without the record); *exists tells whether it has one.
void RelayHiddenWords(int a, uint16_t words[MAX_FRAMES], bool* exists) {
    memset(words, 0, sizeof(uint16_t) * MAX_FRAMES);
    const uint8_t key[3] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), ACT_HIDDEN_BYTE};
    DbRecordInfo r;
    *exists = DbInspectRecord(ACT_AREA, key, 3, &r);
    for (int w = 0; *exists && w < MAX_FRAMES && 2 * w + 1 < static_cast<int>(r.message.size()); ++w)
        words[w] = static_cast<uint16_t>(static_cast<uint8_t>(r.message[2 * w]) | static_cast<uint8_t>(r.message[2 * w + 1]) << 8);
}

// Reads slots 0 to span - 1 of every frame.
RelayFrames RelayLoadFrames(int a, int frames, int span) {
    RelayFrames out(static_cast<size_t>(frames));
    uint16_t words[MAX_FRAMES];
    bool has_hidden = false;
    RelayHiddenWords(a, words, &has_hidden);
    for (int f = 0; f < frames; ++f)
        for (int s = 0; s < span; ++s) {
            RelayKey& k = out[static_cast<size_t>(f)][static_cast<size_t>(s)];
            const RelayKeyBytes key = RelayKeyOf(a, f, s);
            k.used = DbInspectRecord(ACT_AREA, key.b, 4, &k.rec);
            k.hidden = ((words[f] >> s) & 1) != 0;
            k.link = k.used && MessageHasLink(k.rec.message.data(), static_cast<int>(k.rec.message.size()));
            k.fromF = f;
            k.fromS = s;
        }
    return out;
}

bool RelayUsed(const RelayFrame& fr, int s) { return fr[static_cast<size_t>(s)].used; }

// The last slot below keys holding a link key, -1 when none.
int RelayLinkSlot(const RelayFrame& fr, int keys) {
    for (int s = keys - 1; s >= 0; --s)
        if (fr[static_cast<size_t>(s)].used && fr[static_cast<size_t>(s)].link) return s;
    return -1;
}
int RelayLastFilled(const RelayFrame& fr, int keys) {
    for (int s = keys - 1; s >= 0; --s)
        if (RelayUsed(fr, s)) return s;
    return -1;
}

// Moves the keys of the places in order one place on (forward: each to the next place, the
// last one's key to the first place), or one place back.
void RelayRotate(RelayFrame& fr, const std::vector<int>& places, bool forward) {
    if (places.size() < 2) return;
    std::vector<RelayKey> keys;
    for (int p : places) keys.push_back(fr[static_cast<size_t>(p)]);
    if (forward)
        std::rotate(keys.rbegin(), keys.rbegin() + 1, keys.rend());
    else
        std::rotate(keys.begin(), keys.begin() + 1, keys.end());
    for (size_t i = 0; i < places.size(); ++i) fr[static_cast<size_t>(places[i])] = keys[i];
}

// Slides the keys of a frame into its empty places, in order; pinned places and (with
// lockedStay) locked keys keep theirs.
void RelayFillGaps(RelayFrame& fr, int keys, int lockedStay, const bool* pinned) {
    std::vector<int> places;
    for (int s = 0; s < keys; ++s)
        if (!(pinned && pinned[s]) && !(lockedStay && fr[static_cast<size_t>(s)].Locked())) places.push_back(s);
    std::vector<RelayKey> moving;
    for (int p : places)
        if (RelayUsed(fr, p)) moving.push_back(fr[static_cast<size_t>(p)]);
    for (size_t i = 0; i < places.size(); ++i) fr[static_cast<size_t>(places[i])] = i < moving.size() ? moving[i] : RelayKey{};
}

bool RelayHoldsMessage(const RelayFrame& fr, int keys, const std::string& message) {
    for (int s = 0; s < keys; ++s)
        if (RelayUsed(fr, s) && fr[static_cast<size_t>(s)].rec.message == message) return true;
    return false;
}
int RelayFirstEmpty(const RelayFrame& fr, int keys) {
    for (int s = 0; s < keys; ++s)
        if (!RelayUsed(fr, s)) return s;
    return -1;
}

// Frames holding nothing but their link key go (from the last one back) while more than one
// frame is left; an activity that shrank to one frame loses its link key.
void RelayDropLinkOnly(RelayFrames& frames, int keys, int fillEmpty, int lockedStay, size_t framesBefore) {
    for (size_t f = frames.size(); f-- > 0 && frames.size() > 1;) {
        const RelayFrame& fr = frames[f];
        int used = 0;
        for (int s = 0; s < keys; ++s) used += RelayUsed(fr, s);
        if (used == 1 && RelayLinkSlot(fr, keys) >= 0) frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(f));
    }
    if (frames.size() != 1 || framesBefore < 2) return;
    const int link = RelayLinkSlot(frames[0], keys);
    if (link < 0) return;
    frames[0][static_cast<size_t>(link)] = RelayKey{};
    if (fillEmpty) RelayFillGaps(frames[0], keys, lockedStay, nullptr);
}

// Rows that shrink: the keys are poured in order into frames of newKeys places, frame 0's link
// key (when it has one) in the last place of every frame, or in the first when it stood first.
// Keys past the 16th frame go to *dropped.
RelayFrames RelayPourNarrower(const RelayFrames& in, int oldKeys, int newKeys, std::vector<RelayKey>* dropped) {
    const int link_slot = RelayLinkSlot(in[0], oldKeys);
    const bool has_link = link_slot >= 0 && newKeys > 1;
    const int link_place = link_slot == 0 ? 0 : newKeys - 1;
    RelayFrames out;
    auto new_frame = [&] {
        out.emplace_back();
        if (!has_link) return;
        RelayKey link = in[0][static_cast<size_t>(link_slot)];
        link.copy = out.size() > 1;
        out.back()[static_cast<size_t>(link_place)] = link;
    };
    new_frame();
    int next = 0;
    for (size_t f = 0; f < in.size(); ++f) {
        const int own_link = RelayLinkSlot(in[f], oldKeys);
        for (int s = 0; s < oldKeys; ++s) {
            if (!RelayUsed(in[f], s) || s == own_link) {
                if (s == own_link && f > 0) dropped->push_back(in[f][static_cast<size_t>(s)]);
                continue;
            }
            if (has_link && next == link_place) ++next;
            if (next >= newKeys) {
                if (out.size() >= static_cast<size_t>(MAX_FRAMES)) {
                    dropped->push_back(in[f][static_cast<size_t>(s)]);
                    continue;
                }
                new_frame();
                next = has_link && link_place == 0 ? 1 : 0;
            }
            out.back()[static_cast<size_t>(next++)] = in[f][static_cast<size_t>(s)];
        }
    }
    return out;
}

// Rows of the same length or longer: the link key of each frame to its start or end, the gaps
// filled, the keys of later frames pulled into earlier frames with room.
void RelayWider(RelayFrames& frames, int moreMode, int fillEmpty, int lockedStay, int oldKeys, int newKeys) {
    const bool several = frames.size() >= 2;
    for (RelayFrame& fr : frames) {
        bool pinned[MAX_KEYS_PER_FRAME] = {};
        const int link = several ? RelayLinkSlot(fr, oldKeys) : -1;
        if (link >= 0) {
            const int mode = moreMode != MORE_KEY_LEFT && link == RelayLastFilled(fr, oldKeys) ? MORE_KEY_RIGHT : moreMode;
            // The link key itself is placed whatever its lock; a locked key between keeps its place.
            auto movable = [&](int s) { return s == link || !(lockedStay && fr[static_cast<size_t>(s)].Locked()); };
            std::vector<int> places;
            if (mode == MORE_KEY_LEFT) {
                for (int s = 0; s <= link; ++s)
                    if (movable(s)) places.push_back(s);
                RelayRotate(fr, places, true);
                pinned[places.front()] = true;
            } else if (mode == MORE_KEY_RIGHT) {
                for (int s = link; s < newKeys; ++s)
                    if (movable(s)) places.push_back(s);
                RelayRotate(fr, places, false);
                pinned[places.back()] = true;
            } else {
                pinned[link] = true;
            }
        }
        if (fillEmpty) RelayFillGaps(fr, newKeys, lockedStay, pinned);
    }
    if (!several || RelayLinkSlot(frames[0], newKeys) < 0) return;
    size_t room = 0;
    for (size_t g = 1; g < frames.size(); ++g) {
        for (int s = 0; s < newKeys; ++s) {
            RelayKey& k = frames[g][static_cast<size_t>(s)];
            if (!k.used || k.link || (lockedStay && k.Locked())) continue;
            while (room < g && RelayFirstEmpty(frames[room], newKeys) < 0) ++room;
            if (room >= g || RelayHoldsMessage(frames[room], newKeys, k.rec.message)) continue;
            frames[room][static_cast<size_t>(RelayFirstEmpty(frames[room], newKeys))] = k;
            k = RelayKey{};
        }
        // The frame closes the gaps its keys left before the next frame pours into it.
        if (fillEmpty) {
            bool pinned[MAX_KEYS_PER_FRAME] = {};
            const int link = RelayLinkSlot(frames[g], newKeys);
            if (link >= 0) pinned[link] = true;
            RelayFillGaps(frames[g], newKeys, lockedStay, pinned);
        }
    }
}

bool RelaySameLayout(const RelayFrames& before, const RelayFrames& after, int span) {
    if (before.size() != after.size()) return false;
    for (size_t f = 0; f < after.size(); ++f)
        for (int s = 0; s < span; ++s) {
            const RelayKey& b = before[f][static_cast<size_t>(s)];
            const RelayKey& k = after[f][static_cast<size_t>(s)];
            if (b.used != k.used || (k.used && (k.fromF != static_cast<int>(f) || k.fromS != s || k.copy))) return false;
        }
    return true;
}

// Writes the key records of the frames; false (with what was written removed again) when one
// does not fit.
bool WriteRelayKeys(int a, const RelayFrames& frames, int span) {
    std::vector<RelayKeyBytes> written;
    for (size_t f = 0; f < frames.size(); ++f)
        for (int s = 0; s < span; ++s) {
            const RelayKey& k = frames[f][static_cast<size_t>(s)];
            if (!k.used) continue;
            const RelayKeyBytes key = RelayKeyOf(a, static_cast<int>(f), s);
            if (DbWriteRecord(ACT_AREA, key.b, 4, RelayParts(k.rec)) == DB_OK) {
                written.push_back(key);
                continue;
            }
            for (const RelayKeyBytes& w : written) DbDeleteRecord(ACT_AREA, w.b, 4);
            return false;
        }
    return true;
}
void DeleteRelayKeys(int a, const RelayFrames& frames, int span) {
    for (size_t f = 0; f < frames.size(); ++f)
        for (int s = 0; s < span; ++s)
            if (frames[f][static_cast<size_t>(s)].used) {
                const RelayKeyBytes key = RelayKeyOf(a, static_cast<int>(f), s);
                DbDeleteRecord(ACT_AREA, key.b, 4);
            }
}

void WriteRelayHidden(int a, const RelayFrames& frames, int span) {
    uint16_t words[MAX_FRAMES];
    bool exists = false;
    RelayHiddenWords(a, words, &exists);
    const uint16_t mask = static_cast<uint16_t>((1u << span) - 1);
    bool any = false;
    for (int f = 0; f < MAX_FRAMES; ++f) {
        words[f] = static_cast<uint16_t>(words[f] & ~mask);
        for (int s = 0; f < static_cast<int>(frames.size()) && s < span; ++s)
            if (frames[static_cast<size_t>(f)][static_cast<size_t>(s)].used && frames[static_cast<size_t>(f)][static_cast<size_t>(s)].hidden)
                words[f] = static_cast<uint16_t>(words[f] | 1u << s);
        any = any || words[f];
    }
    if (!exists && !any) return;
    char bytes[2 * MAX_FRAMES];
    for (int w = 0; w < MAX_FRAMES; ++w) {
        bytes[2 * w] = static_cast<char>(words[w] & 0xFF);
        bytes[2 * w + 1] = static_cast<char>(words[w] >> 8);
    }
    const uint8_t key[3] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), ACT_HIDDEN_BYTE};
    if (DbReplaceRecord(ACT_AREA, key, 3, {.message = bytes, .messageLen = sizeof bytes, .markB = 1}) == DB_FULL)
        plat::trace("activity", "%d hidden keys kept: no room", a);
}

// The recording files follow their keys: every file that moves is first taken aside under a
// name of its own, so that two keys that change places never overwrite each other's file.
void MoveRelayRecordings(int a, const RelayFrames& after, const std::vector<RelayKey>& dropped, int span) {
    struct Move {
        std::string aside, to;
    };
    std::vector<Move> moves;
    std::vector<std::pair<std::string, std::string>> copies;
    for (const RelayKey& k : dropped)
        if (k.used && (k.rec.flags & RF_RECORDED)) plat::delete_file(RelayRecordingPath(a, k.fromF, k.fromS));
    for (size_t f = 0; f < after.size(); ++f)
        for (int s = 0; s < span; ++s) {
            const RelayKey& k = after[f][static_cast<size_t>(s)];
            if (!k.used || !(k.rec.flags & RF_RECORDED)) continue;
            const std::string from = RelayRecordingPath(a, k.fromF, k.fromS);
            const std::string to = RelayRecordingPath(a, static_cast<int>(f), s);
            if (k.copy) {
                copies.emplace_back(from, to);
            } else if (from != to && plat::file_exists(from)) {
                moves.push_back({from + ".mv", to});
                plat::delete_file(moves.back().aside);
                plat::move_file(from, moves.back().aside);
            }
        }
    // A copy of the link key takes its recording from where the original's file is now.
    for (const auto& [from, to] : copies) {
        std::string source = from;
        for (const Move& m : moves)
            if (m.aside == from + ".mv") source = m.aside;
        if (plat::file_exists(source)) plat::copy_file(source, to, false);
    }
    for (const Move& m : moves) {
        plat::delete_file(m.to);
        plat::move_file(m.aside, m.to);
    }
}

// "Not enough space to copy all keys for activity "%s"..." with the name cut so that the text
// fits its box.
void RelayTellDropped(const char* name) {
    const char* format = ui::PromptText(ui::PROMPT_NOT_ENOUGH_SPACE_FOR_ACTIVITY_KEYS);
    const size_t fixed = strlen(format) - 2;
    char shown[ACT_NAME_SIZE];
    snprintf(shown, sizeof shown, "%s", name);
    if (fixed + strlen(shown) > static_cast<size_t>(ui::MAX_MSGBOX_LEN)) {
        frame::AssertFailed("\"Too many frames required\" && FALSE", __FILE__, __LINE__);
        shown[ui::MAX_MSGBOX_LEN > static_cast<int>(fixed) ? ui::MAX_MSGBOX_LEN - fixed : 0] = '\0';
    }
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, format, shown);
    ui::message_box(ui::MB_OK, text);
}

}  // namespace

int MessageHasLink(const char* message, int length) {
    if (!message || length <= 0) return 0;
    int links = 0;
    for (int i = 0; i < length;) {
        const uint8_t c = static_cast<uint8_t>(message[i]);
        const int size = language::ElementSize(c);
        if (size == 0) {
            ++i;
            continue;
        }
        if (i + 1 >= length) break;
        const uint8_t code = static_cast<uint8_t>(message[i + 1]);
        if (code == FN_CHOOSE_ACTIVITY || code == FN_SET_ACTIVITY) return 0;
        if (code == FN_MORE_ITEMS) ++links;
        i += size;
        if (c == language::EL_FUNCTION && i < length && message[i] == language::EL_PARAM_OPEN) {
            const int end = std::min(length, i + language::EL_PARAM_MAX + 2);
            while (i < end && message[i] != language::EL_PARAM_CLOSE) ++i;
            ++i;
        }
    }
    return links == 1;
}

int RearrangeActivityKeys(int a, int moreMode, int fillEmpty, int lockedStay, int oldKeys, int newKeys) {
    if (a < 0 || a >= MAX_ACTIVITIES || oldKeys < 1 || oldKeys > MAX_KEYS_PER_FRAME || newKeys < 1 ||
        newKeys > MAX_KEYS_PER_FRAME)
        return 0;
    int shown = 0, pp_off = 0, frames = 0;
    char icon[DB_MAX_ICON_NAME + 1], name[ACT_NAME_SIZE], prompt[ACTPROMPTLEN + 1];
    uint32_t colour = NO_COLOR;
    if (!ReadActivityHeader(a, &shown, &pp_off, &frames, icon, name, prompt, &colour, nullptr, nullptr)) {
        frame::AssertFailed("id != INVALID", __FILE__, __LINE__);
        return 0;
    }
    // A bad frame count is read as what the records can hold.
    frames = std::clamp(frames, 1, MAX_FRAMES);
    const int span = std::max(oldKeys, newKeys);
    const RelayFrames before = RelayLoadFrames(a, frames, span);
    RelayFrames work = before;
    // Records past the old row length are not part of the rows being re-laid.
    for (RelayFrame& fr : work)
        for (int s = oldKeys; s < span; ++s) fr[static_cast<size_t>(s)] = RelayKey{};
    std::vector<RelayKey> dropped;
    if (newKeys < oldKeys) {
        int keys = 0;
        const bool link = RelayLinkSlot(work[0], oldKeys) >= 0 && newKeys > 1;
        for (const RelayFrame& fr : work)
            for (int s = 0; s < oldKeys; ++s) keys += RelayUsed(fr, s) && s != RelayLinkSlot(fr, oldKeys);
        if (keys > MAX_FRAMES * (newKeys - (link ? 1 : 0))) RelayTellDropped(name);
        work = RelayPourNarrower(work, oldKeys, newKeys, &dropped);
    } else {
        RelayWider(work, moreMode, fillEmpty, lockedStay, oldKeys, newKeys);
    }
    RelayDropLinkOnly(work, newKeys, fillEmpty, lockedStay, before.size());
    if (RelaySameLayout(before, work, span)) return 1;

    // The header first: when even that does not fit, nothing has changed.
    if (WriteActivityHeader(a, shown, pp_off, static_cast<int>(work.size()), icon, name, prompt, colour) != DB_OK) return 0;
    DeleteRelayKeys(a, before, span);
    if (!WriteRelayKeys(a, work, span)) {
        WriteRelayKeys(a, before, span);
        WriteActivityHeader(a, shown, pp_off, frames, icon, name, prompt, colour);
        ShowDatabaseFull();
        plat::trace("activity", "%d not re-laid: no room", a);
        return 0;
    }
    WriteRelayHidden(a, work, span);
    MoveRelayRecordings(a, work, dropped, span);
    actState.bActRowShown = 0;
    plat::trace("activity", "%d re-laid from %d to %d keys: %zu frames", a, oldKeys, newKeys, work.size());
    return 1;
}

int RearrangeForLayout(int a, int oldKeys, int newKeys) {
    int frames = 0;
    if (!ReadActivityHeader(a, nullptr, nullptr, &frames, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return 0;
    const RelayFrames first = RelayLoadFrames(a, 1, oldKeys);
    const int link = RelayLinkSlot(first[0], oldKeys);
    const int last = RelayLastFilled(first[0], oldKeys);
    const bool link_inside = link >= 0 && link != oldKeys - 1 && link != last;
    if (frames == 1 && last < newKeys && link_inside) return 1;
    return RearrangeActivityKeys(a, link_inside ? MORE_KEY_STAYS : MORE_KEY_RIGHT, newKeys > oldKeys, 1, oldKeys, newKeys);
}

int RearrangeForLayoutAt(int p, int oldKeys, int newKeys) {
    const int a = ActivityAtIndex(p);
    return a < 0 ? 0 : RearrangeForLayout(a, oldKeys, newKeys);
}

void RearrangeAllForLayout(int oldKeys, int newKeys) {
    const int count = NumberOfActivities();
    for (int p = 0; p < count; ++p) RearrangeForLayoutAt(p, oldKeys, newKeys);
}

// ---------------------------------------------------------------- the rearrange menu

namespace {

int g_relayMore = MORE_KEY_STAYS;
int g_relayFill = 0;
int g_relayLocked = 1;

void RelayMoreOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) g_relayMore = std::min(g_relayMore + 1, static_cast<int>(MORE_KEY_RIGHT));
    if (action == ui::MENU_DECREASE) g_relayMore = std::max(g_relayMore - 1, static_cast<int>(MORE_KEY_STAYS));
    static const int kText[3] = {ui::PROMPT_NO, ui::PROMPT_LEFT, ui::PROMPT_RIGHT};
    ui::MenuShowValue(key, ui::PromptText(kText[g_relayMore]));
}
void RelayYesNo(int action, int key, int* value) {
    if (action == ui::MENU_INCREASE) *value = 1;
    if (action == ui::MENU_DECREASE) *value = 0;
    ui::MenuShowValue(key, ui::PromptText(*value ? ui::PROMPT_YES : ui::PROMPT_NO));
}
void RelayFillOpt(int action, int key, const ui::MenuItem*) { RelayYesNo(action, key, &g_relayFill); }
void RelayLockedOpt(int action, int key, const ui::MenuItem*) { RelayYesNo(action, key, &g_relayLocked); }

// Re-lays the activities at the marked directory positions (null: every one) in the current rows.
void RelayActivities(const uint8_t* marked) {
    if (!device::BatteryOkForSave()) return;
    const int keys = KeysPerRow();
    const int count = NumberOfActivities();
    int done = 0;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        for (int p = 0; p < count && p < MAX_ACTIVITIES; ++p) {
            const int a = ActivityAtIndex(p);
            if ((marked && !marked[p]) || a < 0) continue;
            done += RearrangeActivityKeys(a, g_relayMore, g_relayFill, g_relayLocked, keys, keys);
        }
    }
    BuildActivityIndex();
    plat::trace("activity", "rearranged %d activities: more %d fill %d locked %d", done, g_relayMore, g_relayFill,
                g_relayLocked);
}

void RelayAllOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (NumberOfActivities() == 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
    } else if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REARRANGE_ALL_ACTIVITIES_Q) == ui::MB_ANSWER_YES) {
        RelayActivities(nullptr);
    }
    ui::MenuRedraw();
}

void RelaySelectedOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    std::vector<uint8_t> marked(MAX_ACTIVITIES, 0);
    if (ChooseActivitiesFromList(ui::PROMPT_SELECT_ACTIVITIES_TO_REARRANGE, marked.data()) &&
        ui::PromptBox(ui::MB_YESNO, ui::PROMPT_REARRANGE_SELECTED_ACTIVITIES_Q) == ui::MB_ANSWER_YES)
        RelayActivities(marked.data());
    ui::MenuRedraw();
}

void RelayCancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        // The strip under the message line that the menu keeps white.
        ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
        return;
    }
    ui::MenuCancel(action, key, item);
}

const ui::MenuItem kRelayItems[] = {
    {RelayMoreOpt, ui::PROMPT_MOVE_MORE_ITEMS_KEY, 2, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    {RelayFillOpt, ui::PROMPT_FILL_IN_EMPTY_KEYS, 2, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    {RelayLockedOpt, ui::PROMPT_LOCKED_KEYS_STAY_LOCKED, 2, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    {RelayAllOpt, -1, 1, ui::KeyAt(0, 3), 11, ui::PROMPT_MAKE_CHANGES_TO_ALL_ACTIVITIES},
    {RelaySelectedOpt, -1, 1, ui::KeyAt(1, 3), 11, ui::PROMPT_MAKE_CHANGES_TO_SELECTED_ACTIVITIES},
    {RelayCancelOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kRelayMenu = {0, kRelayItems};

}  // namespace

void RearrangeActivityKeysCmd() {
    if (!device::BatteryOkForSave() || !vocab::CheckVocSpace()) return;
    g_relayMore = MORE_KEY_STAYS;
    g_relayFill = 0;
    g_relayLocked = 1;
    ui::MenuRun(&kRelayMenu, ui::MenuCount(kRelayItems), ui::PROMPT_REARRANGE_ACTIVITY_KEYS, 1, 1, 0);
}

namespace {
TOLVERN_MENU_AUDIT(kRelayMenu, "", RearrangeActivityKeysCmd);
}  // namespace

}  // namespace vocab
