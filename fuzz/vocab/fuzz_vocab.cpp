// Fuzz target over the area-file loader. The first byte of an input chooses the area (1, 2,
// 3, 4, 6 or 7), the rest is the area file. The file is loaded; when the loader takes it, the
// records are read, searched, enumerated, changed and the area written back, and the memory
// check must still pass. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a
// main() replays the files named on the command line (or every file of the folders named),
// which the corpus test uses. An activity area (7) also gets its index built, the activity row
// drawn (the choice and every frame of the first activities, with 12 keys a row), every row
// press resolved, with picture prediction on, and the first activities re-laid. Every record is
// rendered as the vocabulary review shows it and, in areas 1, 6 and 7, as a search match: no
// text may pass 48 characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "frame/buffer.h"
#include "vocab/menu_review.h"
#include "vocab/activity.h"
#include "vocab/activity_layout.h"
#include "vocab/activity_row.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "../vocab_root.h"

using namespace vocab;

namespace {

constexpr int kAreas[] = {SEQ_AREA, SPELL_AREA, DICT_AREA, IR_AREA, PAGE_AREA, ACT_AREA};

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("vocab");
    DbInitMemory(1);
}

// The activity row over whatever the area holds: nothing may be read or written past a buffer.
void ExerciseActivityRow() {
    frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
    frame::IntSettingSet(frame::status.Locations, 5);
    frame::IntSettingSet(frame::status.PictPred, 1);
    frame::IntSettingSet(frame::status.ActTemplate, -1);
    for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "\xA4*");
    actState.TempActivity = -1;
    ActChoiceStart = -1;
    BuildActivityIndex();
    auto press_all = [] {
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) {
            char* message = nullptr;
            ReadActivityRowKey(k, &message);
            if (message) frame::BufFree(&message);
        }
    };
    frame::IntSettingSet(frame::status.GetActivity, 1);
    actState.bActRowShown = 0;
    DrawActivityRow(0, 0);
    for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) GetActivityForKey(k);
    NextActivityFrame();
    const int count = NumberOfActivities();
    for (int p = 0; p < count && p < 4; ++p) {
        const int a = ActivityAtIndex(p);
        if (a < 0 || a >= MAX_ACTIVITIES) continue;
        frame::IntSettingSet(frame::status.GetActivity, 0);
        frame::IntSettingSet(frame::status.CrntActivity, a);
        const int frames = GetActivityNumFrames(a);
        for (int f = 0; f < frames && f < MAX_FRAMES; ++f) {
            frame::IntSettingSet(frame::status.CrntActRow, f);
            actState.bActRowShown = 0;
            DrawActivityRow(0, 0);
            if (f < 2) press_all();
        }
    }
    frame::IntSettingSet(frame::status.GetActivity, 1);
    ActChoiceStart = count > 0 ? 0 : -1;
    press_all();
    for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "");
    // Re-laying: narrower rows, wider rows, and the MORE key moved left and right.
    for (int p = 0; p < NumberOfActivities() && p < 4; ++p) {
        const int a = ActivityAtIndex(p);
        if (a < 0 || a >= MAX_ACTIVITIES) continue;
        RearrangeForLayout(a, 12, 9);
        RearrangeForLayout(a, 9, 10);
        RearrangeActivityKeys(a, MORE_KEY_LEFT, 1, 0, 10, 10);
        RearrangeActivityKeys(a, MORE_KEY_RIGHT, 1, 1, 10, 12);
    }
}

// The review's entries of every kind from this area, and every record as a search match.
void ExerciseReview(int area) {
    const auto check = [](const std::string& text) {
        if (text.size() > static_cast<size_t>(vocab::REVIEW_TEXT_MAX)) abort();
    };
    for (int kind = vocab::REVIEW_ACTIVITIES; kind <= vocab::REVIEW_DYNAMIC; ++kind)
        for (const auto& key : vocab::ReviewKeys(kind)) {
            vocab::ReviewEntry entry;
            if (!vocab::ReviewEntryOf(kind, key, &entry)) abort();
            for (const std::string& line : entry.lines) check(line);
        }
    DbForEachRecord(area, [&](const DbRecordInfo& r) {
        vocab::SearchMatch match;
        if (vocab::SearchMatchOf(area, r.key, r.key_len, &match)) {
            check(match.description);
            check(match.message);
        }
    });
}

void Exercise(int area) {
    int records = 0;
    std::vector<DbRecordInfo> all;
    DbForEachRecord(area, [&](const DbRecordInfo& r) {
        if (all.size() < 64) all.push_back(r);
        ++records;
    });
    DbLocTable table{};
    for (const DbRecordInfo& r : all) {
        char* message = nullptr;
        char icon[9], label[33];
        uint32_t colour = 0;
        uint8_t font[4], ppred[2];
        int recorded, a, b;
        DbReadRecord(area, r.key, r.key_len,
                     {.message = &message, .iconName = icon, .label = label, .recorded = &recorded, .colour = &colour,
                      .fontDef = font, .ppred = ppred, .markA = &a, .markB = &b});
        if (message) frame::BufFree(&message);
        DbFindFirst(r.key, 1, &table, area);
        uint8_t out[DB_MAX_KEY];
        int out_len = 0;
        for (int i = 0; i < 8 && DbFindNext(r.key, 1, out, &out_len) == 1; ++i) {
        }
        DbFindRecord(area, r.key, r.key_len);
    }
    DbGatherLocations(&table);
    if (area == SEQ_AREA || area == PAGE_AREA || area == ACT_AREA) {
        uint8_t out[DB_MAX_KEY];
        int token = -1;
        for (int i = 0; i < 16 && DbMatchText(area, out, &token, "a", 1) == 1; ++i) {
        }
        token = -1;
        DbMatchIconName(area, out, &token, "ICON");
    }
    // Changes: one record replaced, one deleted, one written.
    if (!all.empty()) {
        const DbRecordInfo& r = all.front();
        DbReplaceRecord(area, r.key, r.key_len,
                        {.message = "changed ", .messageLen = 8, .iconName = "ICN", .label = "L", .recorded = 1,
                         .colour = 0x123456, .markB = 1});
        DbDeleteRecord(area, all.back().key, all.back().key_len);
    }
    const uint8_t key[] = {7, 12, 3};
    DbWriteRecord(area, key, 3, {.message = "seven", .messageLen = 5});
    if (DbCheck() != 1) abort();
    DbSaveArea(area);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 21)) return 0;
    Setup();
    const int area = kAreas[data[0] % 6];
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    if (!plat::write_file_atomic(DbAreaFilePath(area, 1), data + 1, size - 1)) abort();
    DbInitMemory(0);
    const int loaded = DbLoadArea(area, 1);
    // A refused file leaves the area empty; a taken one leaves a sound database.
    if (loaded < 0 && DbAreaSize(area) != 6) abort();
    if (DbCheck() != 1) abort();
    if (loaded == 1 && area == ACT_AREA) {
        ExerciseActivityRow();
        if (DbCheck() != 1) abort();
    }
    if (loaded == 1) {
        ExerciseReview(area);
        Exercise(area);
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
