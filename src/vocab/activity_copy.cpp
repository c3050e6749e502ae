// Copying activities to another user area through the import area (10).
#include "activity_copy.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "activity.h"
#include "activity_layout.h"
#include "activity_manager.h"
#include "areas.h"
#include "dbase.h"
#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "page_copy.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace vocab {

namespace {

// Moves activities from the loaded user area to another by way of ALT_AREA. CopyActivitiesCmd asks
// for the target and the selection, ExportActivities copies the records and a directory of their
// numbers into ALT_AREA, and after the switch of areas ImportActivities reads them back under
// numbers of the target area. Both sides work from the same list of keys with their sizes and
// recording marks, which lets the import reckon the room before it deletes or writes anything.
// Recordings are files, not records, so they are copied one by one beside their keys.
struct ActCopyKey {
    uint8_t b[DB_MAX_KEY];
    int len;
    int size;   // the record's bytes
    bool recorded;
};

// The keys and sizes of an activity's records in an area: its header first, then every record
// whose key begins with its number.
std::vector<ActCopyKey> ActCopyRecordKeys(int area, int a) {
    // An empty list means that the activity has no header, and the callers skip it on that sign.
    // The header is put first because ImportActivities takes the name from records[0].
    std::vector<ActCopyKey> keys;
    ActCopyKey header = {{ACT_HEADER_KEY, static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}, 3, 0, false};
    DbRecordInfo info;
    if (!DbInspectRecord(area, header.b, 3, &info)) return keys;
    header.size = info.size_word & RS_SIZE;
    keys.push_back(header);
    const uint8_t prefix[2] = {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)};
    // The low number byte is at most 63, below 'D', 'H' and 'L', so this prefix cannot match the
    // directory, a header or a tool key. Activity 200 has the prefix 8, 3 (3 * 64 + 8).
    if (DbFindFirst(prefix, 2, nullptr, area) <= 0) return keys;
    ActCopyKey k = {};
    while (DbFindNext(prefix, 2, k.b, &k.len) > 0) {
        const bool found = DbInspectRecord(area, k.b, k.len, &info);
        k.size = found ? (info.size_word & RS_SIZE) : 0;
        k.recorded = found && (info.flags & RF_RECORDED);
        keys.push_back(k);
    }
    return keys;
}

// Gives the same key under number a, leaving the frame and slot bytes alone. The number stands
// after the 'H' in a header key and at the front otherwise: key 8, 3, 2, 5 of activity 200 becomes
// 40, 15, 2, 5 for activity 1000.
ActCopyKey ActCopyRenumbered(const ActCopyKey& k, int a) {
    ActCopyKey out = k;
    const int at = k.b[0] == ACT_HEADER_KEY ? 1 : 0;
    out.b[at] = static_cast<uint8_t>(a & 63);
    out.b[at + 1] = static_cast<uint8_t>(a >> 6);
    return out;
}

// The bytes an activity's records take in area 7 when copied: the records, and a group head
// for every first key byte that has no group there yet.
int64_t ActCopyBytesNeeded(const std::vector<ActCopyKey>& keys, int target) {
    int64_t need = 0;
    bool head_counted[256] = {};
    for (const ActCopyKey& k : keys) {
        const ActCopyKey to = ActCopyRenumbered(k, target);
        need += k.size;
        // The keys start either with 'H' or with the low byte of the target number, so at most two
        // heads are added, each counted once however many records share it.
        if (!head_counted[to.b[0]] && DbFindRecord(ACT_AREA, to.b, 1) == 0) need += MAIN_LINK_SIZE;
        head_counted[to.b[0]] = true;
    }
    return need;
}
int64_t ActCopyBytesHeld(const std::vector<ActCopyKey>& keys) {
    int64_t held = 0;
    for (const ActCopyKey& k : keys) held += k.size;
    return held;
}

std::vector<uint16_t> ActCopyAltDirectory() {
    std::vector<uint16_t> dir;
    const uint8_t key[1] = {ACT_DIR_KEY};
    DbRecordInfo info;
    if (!DbInspectRecord(ALT_AREA, key, 1, &info)) return dir;
    // Stopping at i + 1 drops an odd last byte. The casts to uint8_t keep bytes above 127 from
    // turning negative: 0x90, 0x01 gives 400.
    for (size_t i = 0; i + 1 < info.message.size(); i += 2)
        dir.push_back(static_cast<uint16_t>(static_cast<uint8_t>(info.message[i]) | static_cast<uint8_t>(info.message[i + 1]) << 8));
    return dir;
}

// A text of a prompt with one name in it, the name cut first so that the text fits its box.
void ActCopyFormatName(char* text, int prompt, const char* name) {
    char shown[ACT_NAME_SIZE];
    snprintf(shown, sizeof shown, "%s", name);
    snprintf(text, ui::MAX_MSGBOX_LEN + 1, ui::PromptText(prompt), shown);
}

// Removes an activity the import could not finish and says which one.
void ActCopyDropHalf(int a, const char* name) {
    // The records go before the message is shown, so the area holds no partly copied activity
    // while the user reads it.
    DeleteActivity(a);
    char text[ui::MAX_MSGBOX_LEN + 1];
    ActCopyFormatName(text, ui::PROMPT_ACTIVITY_NOT_COPIED, name);
    ui::message_box(ui::MB_OK, text);
    plat::trace("activity", "import of %s stopped", name);
}

// Copies the recording of a key from the source area's file; false when the card has no room.
bool ActCopyRecording(int fromArea, const ActCopyKey& from, const ActCopyKey& to) {
    const std::string from_file = device::RspFilePath(from.b, from.len, 'A', fromArea);
    const std::string to_file = device::RspFilePath(to.b, to.len, 'A');
    std::string bytes;
    // A recording that is missing or can't be read counts as success: the key is then copied
    // without its sound and the import goes on.
    if (from_file.empty() || to_file.empty() || !plat::file_exists(from_file) || !plat::read_file(from_file, &bytes))
        return true;
    const std::string folder = to_file.substr(0, to_file.rfind('\\'));
    // The parent folder is made before the folder itself. A negative free space skips the room
    // test below, and a failed write returns false just as a full card does.
    plat::create_directory(folder.substr(0, folder.rfind('\\')));
    plat::create_directory(folder);
    const int64_t free_bytes = plat::free_space(folder);
    if (free_bytes >= 0 && free_bytes < static_cast<int64_t>(bytes.size())) return false;
    return plat::write_file_atomic(to_file, bytes);
}

}  // namespace

int ChooseActivitiesFromList(int prompt, uint8_t* marked) {
    // marked holds a byte per directory position, as the manager's multi-select list takes it.
    static_assert(ACT_SELECTION_SIZE == MAX_ACTIVITIES);
    return ActivityListMenu(prompt, marked);
}

bool ExportActivities(const uint8_t* marked) {
    const int count = NumberOfActivities();
    std::string dir;
    for (int p = 0; p < count && p < MAX_ACTIVITIES; ++p) {
        const int a = ActivityAtIndex(p);
        // A null marked takes every position. The number is checked as well, since ActivityAtIndex
        // gives -1 where it finds none.
        if ((marked && !marked[p]) || a < 0 || a >= MAX_ACTIVITIES) continue;
        const std::vector<ActCopyKey> keys = ActCopyRecordKeys(ACT_AREA, a);
        if (keys.empty()) continue;
        for (const ActCopyKey& k : keys) {
            if (CopyRecordWhole(ACT_AREA, k.b, k.len, ALT_AREA, k.b, k.len) == DB_OK) continue;
            ShowDatabaseFull();
            plat::trace("activity", "export of %d stopped", a);
            return false;
        }
        // Grows in list order along with the copied records, so an activity skipped for want of a
        // header is missing here too. Activity 300 adds 0x2C, 0x01.
        dir += static_cast<char>(a & 0xFF);
        dir += static_cast<char>(a >> 8);
    }
    const uint8_t key[1] = {ACT_DIR_KEY};
    if (DbReplaceRecord(ALT_AREA, key, 1, {.message = dir.data(), .messageLen = static_cast<int>(dir.size()), .markB = 1}) !=
        DB_OK) {
        ShowDatabaseFull();
        return false;
    }
    return true;
}

// Runs with the target area already loaded, so KeysPerRow gives the length of its rows, while
// fromKeys brings that of the source area.
int ImportActivities(int fromArea, int fromKeys) {
    const int keys_per_row = KeysPerRow();
    int imported = 0;
    // The place for the next new activity: new ones go to the front of the list as 0, 1, 2 and so
    // on, in their exported order. A replaced activity takes its old place and does not advance
    // this.
    int position = 0;
    for (const uint16_t source : ActCopyAltDirectory()) {
        if (source >= MAX_ACTIVITIES) continue;
        if (NumberOfActivities() >= MAX_ACTIVITIES) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_ONLY_4000_ACTIVITIES);
            break;
        }
        const std::vector<ActCopyKey> records = ActCopyRecordKeys(ALT_AREA, source);
        if (records.empty()) continue;
        DbRecordInfo header;
        DbInspectRecord(ALT_AREA, records[0].b, records[0].len, &header);
        const char* name = header.label;

        // A same-named activity is replaced only when the user says so.
        const int existing = FindActivityByName(name);
        if (existing >= 0) {
            char question[ui::MAX_MSGBOX_LEN + 1];
            ActCopyFormatName(question, ui::PROMPT_REPLACE_EXISTING, name);
            if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) continue;
        }
        int target = existing;
        if (target < 0) {
            // The source number is kept when the target area has no header under it; otherwise a
            // new one is handed out and the keys are renumbered to it.
            target = ActivityHeaderFree(source) ? source : AllocActivityNumber();
            if (target < 0) {
                device::Rasp();
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_FREE_ACTIVITY_NUMBER);
                break;
            }
        }
        // Room first: the activity it replaces goes only when the new one fits.
        const std::vector<ActCopyKey> held = ActCopyRecordKeys(ACT_AREA, target);
        // The bytes of an activity to be replaced count as room. With 1000 bytes unused and 400
        // held by the old one, the new one may need up to 1400.
        const int64_t room = DB_MAX_MEM - dbMem.mem_used + (existing >= 0 ? ActCopyBytesHeld(held) : 0);
        if (ActCopyBytesNeeded(records, target) > room) {
            ShowDatabaseFull();
            plat::trace("activity", "import of %s stopped: no room", name);
            break;
        }
        // The place must be read before DeleteActivity takes the old activity out of the
        // directory.
        const int place = existing >= 0 ? ActivityIndex(existing) : position++;
        if (existing >= 0) {
            DeleteActivity(existing);
        } else {
            // Records of the number that belong to no activity are left-overs.
            for (const ActCopyKey& k : held) DbDeleteRecord(ACT_AREA, k.b, k.len);
        }
        bool stopped = false, card_full = false;
        for (const ActCopyKey& k : records) {
            const ActCopyKey to = ActCopyRenumbered(k, target);
            if (CopyRecordWhole(ALT_AREA, k.b, k.len, ACT_AREA, to.b, to.len) != DB_OK) {
                stopped = true;
                break;
            }
            // Records with 4-byte keys are the keys that can have a recording; the header and the
            // hidden-key record have 3-byte keys.
            if (k.len == 4 && k.recorded && !ActCopyRecording(fromArea, k, to)) {
                stopped = card_full = true;
                break;
            }
        }
        // The directory entry comes last, after the records and recordings are in place. The clamp
        // keeps the place within the list as it stands after a deletion.
        if (!stopped && InsertActivityInDir(target, std::clamp(place, 0, NumberOfActivities())) != DB_OK) stopped = true;
        if (stopped) {
            if (card_full) {
                device::Rasp();
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            }
            ActCopyDropHalf(target, name);
            break;
        }
        // Slots were copied unchanged, so an activity from rows of 12 must be laid out anew for
        // rows of 9 or 10.
        if (fromKeys != keys_per_row) RearrangeForLayout(target, fromKeys, keys_per_row);
        ++imported;
        plat::trace("activity", "imported %d as %d", source, target);
    }
    // Also reached when the loop breaks off, because DeleteActivity and the directory changes
    // leave the index table to the caller.
    BuildActivityIndex();
    return imported;
}

void CopyActivitiesCmd(int all) {
    if (!device::BatteryOkForSave()) return;
    const int source = frame::Globals.Area;
    const int target = ChooseUserArea(ui::PROMPT_SELECT_AREA_TO_COPY_ACTIVITIES);
    if (target <= 0) return;
    if (target == source) {
        device::Rasp();
        return;
    }
    std::vector<uint8_t> marked(MAX_ACTIVITIES, 1);
    if (NumberOfActivities() == 0) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ACTIVITIES_DEFINED);
        return;
    }
    if (!all) {
        std::fill(marked.begin(), marked.end(), 0);
        if (!ChooseActivitiesFromList(ui::PROMPT_SELECT_ACTIVITIES_TO_COPY, marked.data())) return;
    }
    char source_name[AREA_NAME_LEN + 1], target_name[AREA_NAME_LEN + 1];
    GetAreaName(source, source_name);
    GetAreaName(target, target_name);
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question,
             ui::PromptText(all ? ui::PROMPT_COPY_ALL_ACTIVITIES_Q : ui::PROMPT_COPY_SELECTED_ACTIVITIES_Q), source_name,
             target_name);
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return;
    // Must be read before SwitchUserArea, after which KeysPerRow answers for the target area.
    const int source_keys = KeysPerRow();
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    AltDbCreate(DbAreaSize(ACT_AREA));
    // A size of zero or less means that the import area could not be made; nothing has been
    // exported or switched at this point.
    if (dbMem.altDbBufSize <= 0) {
        ShowDatabaseFull();
        return;
    }
    // A failed export has shown its message and leaves the source area loaded, so the areas are
    // switched only on success. The import area must last until the import is done and is released
    // on both ways out.
    if (ExportActivities(all ? nullptr : marked.data())) {
        SwitchUserArea(target, 0, 0);
        const int n = ImportActivities(source, source_keys);
        plat::trace("activity", "copied %d activities to area %d", n, target);
        SwitchUserArea(source, 0, 0);
    }
    AltDbRelease();
}

}  // namespace vocab
