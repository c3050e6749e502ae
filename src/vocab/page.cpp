// Page records: headers, keys, see-through maps and scene records in area 6, page numbers
// and the page-name table.
#include "page.h"

#include <cstdio>
#include <cstring>

#include "dbase.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "language/sequicon.h"
#include "language/wp_displ.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "speech/Digspch.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace vocab {

constinit PageState pageState;

namespace {

bool PageInRange(int p) {
    if (p >= 0 && p < MAX_PAGES) return true;
    frame::AssertFailed("page >= 0 && page < MAX_PAGES", __FILE__, __LINE__);
    return false;
}

struct PageKey {
    uint8_t b[4];
    int len;
};
PageKey HeaderKey(int p) { return {{PAGE_HEADER_KEY, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), 0}, 3}; }
PageKey SceneKey(int p) { return {{PAGE_SCENE_KEY, static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), 0}, 3}; }
PageKey LocationKey(int p, int l) {
    return {{static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6), static_cast<uint8_t>(l), 0}, 3};
}

void CopyName(char* out, const char* name) {
    const size_t n = name ? strnlen(name, PAGE_NAME_SIZE - 1) : 0;
    if (n) memcpy(out, name, n);
    out[n] = '\0';
}

int ReadLastPageNumber() { return DbReadCounter(PAGE_LAST_NUMBER_KEY); }

}  // namespace

int GetGridSize(int locations, int* rows, int* columns) {
    int r = 5, c = 9;
    switch (locations) {
    case 2: r = 2; c = 4; break;
    case 3: r = 3; c = 5; break;
    case 4: r = 2; c = 2; break;
    case 5: r = 7; c = 12; break;
    case 7: r = 6; c = 10; break;
    default: break;
    }
    if (rows) *rows = r;
    if (columns) *columns = c;
    return r;
}

// ---------------------------------------------------------------- numbers

bool PageNumberFree(int p) {
    if (!PageInRange(p)) return false;
    const PageKey k = HeaderKey(p);
    return DbFindRecord(PAGE_AREA, k.b, k.len) == 0;
}

int AllocPageNumber(int record) {
    const int last = ReadLastPageNumber();
    int found = -1;
    if (last >= 0)
        for (int p = last + 1; p < PAGE_ALLOC_LIMIT && found < 0; ++p)
            if (p >= FIRST_USER_PAGE && PageNumberFree(p)) found = p;
    for (int p = FIRST_USER_PAGE; p < PAGE_ALLOC_LIMIT && found < 0; ++p)
        if (PageNumberFree(p)) found = p;
    if (found >= 0 && record) SaveLastPageNumber(found);
    return found;
}

void SaveLastPageNumber(int p) { DbWriteCounter(PAGE_LAST_NUMBER_KEY, p); }

// ---------------------------------------------------------------- headers

namespace {
// A page's scene header, written when the header given holds a scene (its first word is 1).
void WriteSceneHeader(int p, const uint8_t* scene) {
    if (!scene || (scene[0] | scene[1] << 8) != 1) return;
    const PageKey s = SceneKey(p);
    const RecordParts parts = {
        .message = reinterpret_cast<const char*>(scene), .messageLen = SCENE_HDR_SIZE, .markB = 1};
    if (DbReplaceRecord(PAGE_AREA, s.b, s.len, parts) == DB_FULL) ShowDatabaseFull();
}
}  // namespace

bool CreatePageHeader(int p, int locations, const char* name, const uint8_t* scene) {
    if (!PageInRange(p)) return false;
    const PageKey k = HeaderKey(p);
    const char message[1] = {static_cast<char>(locations & 0xFF)};
    const int result =
        DbWriteRecord(PAGE_AREA, k.b, k.len, {.message = message, .messageLen = 1, .label = name, .markB = 1});
    if (result == DB_FULL) {
        ShowDatabaseFull();
        return false;
    }
    if (result != DB_OK) return false;
    CopyName(pageState.PageNames[p], name);
    WriteSceneHeader(p, scene);
    return true;
}

bool RewritePageHeader(int p, int locations, const char* name, const uint8_t* scene, int flag) {
    if (!PageInRange(p)) return false;
    int old_locations = 0;
    char old_name[PAGE_NAME_SIZE];
    if (GetPageInfo(p, &old_locations, old_name) && frame::stricmp(old_name, name ? name : "") != 0)
        RenamePageReferences(old_name, name ? name : "");
    const PageKey k = HeaderKey(p);
    const char message[1] = {static_cast<char>(locations & 0xFF)};
    const int result = DbReplaceRecord(
        PAGE_AREA, k.b, k.len, {.message = message, .messageLen = 1, .label = name, .markA = flag ? 1 : 0, .markB = 1});
    if (result == DB_FULL) ShowDatabaseFull();
    if (result != DB_OK) return false;
    WriteSceneHeader(p, scene);
    return true;
}

int GetPageInfo(int p, int* locations, char* name, uint8_t* scene, int* flag) {
    if (scene) memset(scene, 0, SCENE_HDR_SIZE);
    if (name) name[0] = '\0';
    if (!PageInRange(p)) {
        if (locations) *locations = 0;
        return 0;
    }
    if (!locations) {
        frame::AssertFailed("pLocs", __FILE__, __LINE__);
        return 0;
    }
    *locations = 0;
    const PageKey k = HeaderKey(p);
    char* message = nullptr;
    char label[DB_MAX_LABEL + 1];
    int recorded = 0;
    const int n = DbReadRecordInto(PAGE_AREA, k.b, k.len, {.message = &message, .label = label, .recorded = &recorded});
    if (n < 0) {
        if (message) frame::BufFree(&message);
        return 0;
    }
    // The layout byte names one of the six grids. 6 is the 84-key grid stored the old way; any
    // other value (an empty header, an imported or damaged one) reads as the 45-key grid, so a
    // page is always drawn on a grid that exists.
    const int layout = n >= 1 && message ? static_cast<uint8_t>(message[0]) : 0;
    *locations = layout == 6 ? 5 : (layout >= 1 && layout <= 5) || layout == 7 ? layout : 1;
    if (message) frame::BufFree(&message);
    if (name) CopyName(name, label);
    if (flag) *flag = recorded;
    if (scene) {
        const PageKey s = SceneKey(p);
        char* bytes = nullptr;
        const int m = DbReadRecordInto(PAGE_AREA, s.b, s.len, {.message = &bytes});
        if (m > 0 && bytes) memcpy(scene, bytes, static_cast<size_t>(m < SCENE_HDR_SIZE ? m : SCENE_HDR_SIZE));
        if (bytes) frame::BufFree(&bytes);
    }
    return 1;
}

// ---------------------------------------------------------------- keys and maps

int ReadPageKey(int p, int l, const RecordPartsOut& parts) {
    if (!PageInRange(p)) {
        if (parts.message && *parts.message) (*parts.message)[0] = '\0';
        return DB_ABSENT;
    }
    const PageKey k = LocationKey(p, l);
    return DbReadRecord(PAGE_AREA, k.b, k.len, parts);
}

int WritePageKey(int p, int l, const RecordParts& parts) {
    if (!PageInRange(p)) return DB_BAD_KEY;
    const PageKey k = LocationKey(p, l);
    return DbWriteKeyRecord(PAGE_AREA, k.b, k.len, parts);
}

namespace {

// The see-through map of a page: seven words, all zero when the page has none.
void ReadPageMap(int p, uint16_t words[PAGE_MAP_WORDS]) {
    memset(words, 0, sizeof(uint16_t) * PAGE_MAP_WORDS);
    const PageKey k = LocationKey(p, PAGE_MAP_BYTE);
    char* bytes = nullptr;
    const int n = DbReadRecordInto(PAGE_AREA, k.b, k.len, {.message = &bytes});
    for (int w = 0; w < PAGE_MAP_WORDS && bytes && 2 * w + 1 < n; ++w)
        words[w] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * w]) | static_cast<uint8_t>(bytes[2 * w + 1]) << 8);
    if (bytes) frame::BufFree(&bytes);
}

}  // namespace

int PageLocSeeThrough(int p, int l) {
    if (p < 0 || p >= MAX_PAGES || l < 0 || (l >> 4) >= PAGE_MAP_WORDS) return 0;
    uint16_t words[PAGE_MAP_WORDS];
    ReadPageMap(p, words);
    return (words[l >> 4] >> (l & 15)) & 1;
}

// Reads the map of a page for the drawing code (page_nav.cpp).
void PageMapWords(int p, uint16_t words[PAGE_MAP_WORDS]) {
    if (p < 0 || p >= MAX_PAGES) {
        memset(words, 0, sizeof(uint16_t) * PAGE_MAP_WORDS);
        return;
    }
    ReadPageMap(p, words);
}

int SetPageSeeThrough(int p, int l, int on) {
    if (!PageInRange(p)) return DB_BAD_KEY;
    if (!FRAME_CHECK(l >= 0 && (l >> 4) < PAGE_MAP_WORDS)) return DB_BAD_KEY;
    uint16_t words[PAGE_MAP_WORDS];
    ReadPageMap(p, words);
    if (on)
        words[l >> 4] = static_cast<uint16_t>(words[l >> 4] | 1u << (l & 15));
    else
        words[l >> 4] = static_cast<uint16_t>(words[l >> 4] & ~(1u << (l & 15)));
    char bytes[2 * PAGE_MAP_WORDS];
    for (int w = 0; w < PAGE_MAP_WORDS; ++w) {
        bytes[2 * w] = static_cast<char>(words[w] & 0xFF);
        bytes[2 * w + 1] = static_cast<char>(words[w] >> 8);
    }
    const PageKey k = LocationKey(p, PAGE_MAP_BYTE);
    const int result = DbReplaceRecord(PAGE_AREA, k.b, k.len, {.message = bytes, .messageLen = sizeof bytes});
    if (result == DB_FULL) ShowDatabaseFull();
    return result;
}

// ---------------------------------------------------------------- names

int FindPageByName(const char* name) {
    if (!name || !name[0]) return -1;
    for (int p = 1; p < MAX_PAGES; ++p)
        if (pageState.PageNames[p][0] && frame::stricmp(pageState.PageNames[p], name) == 0) return p;
    return -1;
}

void RebuildPageNames() {
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);
    int locations = 0;
    GetPageInfo(TOOLBOX_PAGE, &locations, pageState.PageNames[TOOLBOX_PAGE]);
    const uint8_t prefix[1] = {PAGE_HEADER_KEY};
    if (DbFindFirst(prefix, 1, nullptr, PAGE_AREA) > 0) {
        uint8_t key[DB_MAX_KEY];
        int len = 0;
        while (DbFindNext(prefix, 1, key, &len) > 0) {
            if (len != 3) continue;
            const int p = key[1] | key[2] << 6;
            if (p >= MAX_PAGES) continue;
            char label[DB_MAX_LABEL + 1];
            DbReadRecord(PAGE_AREA, key, len, {.label = label});
            CopyName(pageState.PageNames[p], label);
        }
    }
    pageState.PrevPage = 0;
    // Page 1 is the spelling page: it stands for the page SpellPage names, or the keyboard,
    // and has no header of its own.
    const int crnt = frame::status.CrntPage;
    if (crnt != 0 && crnt != SPELL_PAGE && !(crnt > 0 && crnt < MAX_PAGES && GetPageInfo(crnt, &locations))) {
        frame::IntSettingSet(frame::status.CrntPage, TOOLBOX_PAGE);
        LoadPageHeader(TOOLBOX_PAGE);
    }
}

void DeletePage(int p) {
    if (!PageInRange(p)) return;
    const PageKey h = HeaderKey(p);
    const PageKey s = SceneKey(p);
    DbDeleteRecord(PAGE_AREA, h.b, h.len);
    DbDeleteRecord(PAGE_AREA, s.b, s.len);
    const uint8_t prefix[2] = {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)};
    // Every record that begins with the page's two bytes, one at a time; a record that
    // cannot be deleted ends the walk.
    while (DbFindFirst(prefix, 2, nullptr, PAGE_AREA) > 0) {
        uint8_t key[DB_MAX_KEY];
        int len = 0;
        if (DbFindNext(prefix, 2, key, &len) <= 0) break;
        const int result = DbDeleteRecord(PAGE_AREA, key, len);
        if (result <= 0) {
            frame::AssertFailed("result > 0", __FILE__, __LINE__);
            break;
        }
    }
    pageState.PageNames[p][0] = '\0';
    speech::RspDeleteAll(0, 'P', p, 0);
}

void ErasePages() {
    frame::IntSettingSet(frame::status.CrntPage, 0);
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);
    DbClearArea(PAGE_AREA);
}

void ResetPages() {
    frame::IntSettingSet(frame::status.CrntActivity, 0);
    memset(pageState.PageNames, 0, sizeof pageState.PageNames);
    DbClearArea(PAGE_AREA);
}

// ---------------------------------------------------------------- title

namespace {
}  // namespace

void ShowPageTitle(int p) {
    if (!language::wpDisplay.bPredListShown) {
        ui::FillRectColor(4, 73, 384, 134, ui::WHITE);
        const char* name = p >= 0 && p < MAX_PAGES ? pageState.PageNames[p] : "";
        if (strncmp(name, "ZZ!", 3) != 0 || ui::testMode.bSqpMode) {
            // The title of the screen language: "%s PAGE" in English, the name alone in German.
            const char* format = ui::TXT[ui::PROMPT_PAGE_TITLE] ? ui::TXT[ui::PROMPT_PAGE_TITLE] : "%s";
            char title[160];
            snprintf(title, sizeof title, format, name);
            const plat::Rect rect{4, 73, 385, 135};
            ui::DrawTextInRect(ui::WHITE, ui::BLACK, 6, title, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE,
                               1);
        }
    }
    ui::RedrawStatusArea();
}

void RedrawTitleStrip() {
    if (frame::IconSequenceMode())
        language::SeqUpdateState(0, 1);
    else if (frame::status.CrntPage >= TOOLBOX_PAGE)
        ShowPageTitle(frame::status.CrntPage);
}

}  // namespace vocab
