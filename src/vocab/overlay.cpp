// Overlays: expanding a user area or a page to a larger layout and the size menu.
#include "overlay.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "activity_layout.h"
#include "areas.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "keys.h"
#include "page.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

namespace {

int OrderOf(int locations) {
    for (int i = 0; i < 6; ++i)
        if (OverlayOrder[i] == locations) return i;
    return 3;   // any other value is the 45-location overlay
}

int Cells(int locations) {
    int rows = 0, columns = 0;
    GetGridSize(locations, &rows, &columns);
    return rows * columns;
}

bool HasActivityRow(int locations) { return locations == 1 || locations == 5 || locations == 7; }

void ActivityRowKey(KeyRecord& key, int slot) {
    KeyResetAll(key);
    KeyIntSet(key.Icon, slot);
    const char element[3] = {static_cast<char>(ACT_ROW_LEAD), static_cast<char>(ACT_ROW_CODE), 0};
    KeyTextCopy(key.Contents, element);
}

// Moves the category prompt records ("$" and "," with the key place) of a key place to
// another. The new record is written before the old one goes, so a full area loses nothing.
void MovePromptRecords(int from, int to) {
    for (uint8_t lead : {uint8_t('$'), uint8_t(',')}) {
        const uint8_t old_key[2] = {lead, static_cast<uint8_t>(from)};
        DbRecordInfo info;
        if (!DbInspectRecord(SPELL_AREA, old_key, 2, &info)) continue;
        const uint8_t new_key[2] = {lead, static_cast<uint8_t>(to)};
        RecordParts parts;
        parts.message = info.message.data();
        parts.messageLen = static_cast<int>(info.message.size());
        parts.colour = info.colour;
        if (DbReplaceRecord(SPELL_AREA, new_key, 2, parts) < 0) {
            plat::trace("overlay", "prompt %c%02X kept: no room", lead, from);
            continue;
        }
        DbDeleteRecord(SPELL_AREA, old_key, 2);
    }
}

}  // namespace

bool ExpandAreaKeys(int locations) {
    const int old_locations = frame::status.Locations;
    if (OrderOf(locations) <= OrderOf(old_locations)) return false;
    int rows_o = 0, cols_o = 0, rows_n = 0, cols_n = 0;
    GetGridSize(old_locations, &rows_o, &cols_o);
    GetGridSize(locations, &rows_n, &cols_n);
    bool old_key[KEY_SLOTS] = {};
    for (int r = 0; r < rows_o; ++r)
        for (int c = 0; c < cols_o; ++c) old_key[r << 4 | c] = true;
    if (cols_o < 9 && cols_n >= 9) {
        for (int r = rows_o - 1; r >= 0; --r) {
            for (int c = 0; c < cols_o; ++c) {
                const int from = r << 4 | c, to = (r + 1) << 4 | c;
                keysState.KeyGrid[to] = keysState.KeyGrid[from];
                old_key[to] = true;
                old_key[from] = false;
                const int icon = keysState.KeyGrid[to].Icon;
                if (keysState.KeyGrid[to].Contents[0] == '\0' && icon >= 0 && icon < KEY_ICONS) keysState.IconKeyTable[icon] = static_cast<uint8_t>(to);
                MovePromptRecords(from, to);
            }
        }
        for (int c = 0; c < cols_n; ++c) {
            ActivityRowKey(keysState.KeyGrid[c], c);
            old_key[c] = true;
        }
    }
    if (cols_n > cols_o) {
        // The activities' rows grow with the activity row.
        if (HasActivityRow(old_locations) && HasActivityRow(locations)) RearrangeAllForLayout(cols_o, cols_n);
        static const char* const kIconWord[] = {"ICON", "Ikon", "IC\xD4NE", "ICONO", "ICONO"};
        const int language = frame::status.Language;
        const char* word = kIconWord[language >= 0 && language <= 4 ? language : 0];
        const bool activity_row = HasActivityRow(locations);
        for (int r = 0; r < rows_n; ++r) {
            for (int c = 0; c < cols_n; ++c) {
                const int slot = r << 4 | c;
                if (old_key[slot]) continue;
                KeyRecord& key = keysState.KeyGrid[slot];
                KeyResetAll(key);
                if (activity_row && r == 0) {
                    ActivityRowKey(key, slot);
                    continue;
                }
                const int icon = activity_row ? slot - 16 : slot;
                KeyIntSet(key.Icon, icon);
                if (icon >= 0 && icon < KEY_ICONS) keysState.IconKeyTable[icon] = static_cast<uint8_t>(slot);
                if (activity_row) {
                    char name[KEY_ICON_NAME_MAX + 16];
                    snprintf(name, sizeof name, "%s_%d", word, c + (r - 1) * cols_n + 1);
                    KeyTextCopy(key.IconName, name);
                }
                KeyIntSet(key.Color, 0xFFFFFF);
            }
        }
    }
    frame::IntSettingSet(frame::status.Locations, locations);
    DbDirty[DIRTY_KEYS] = true;
    plat::trace("overlay", "expanded area %d from %d to %d", CurrentArea(), old_locations, locations);
    return true;
}

int ConvertPageGrid(int page, int locations) {
    int own = 0;
    char name[33] = {};
    uint8_t scene[32] = {};
    int flag = 0;
    if (!GetPageInfo(page, &own, name, scene, &flag)) return 0;
    // Keys keep their row and column: a key outside a smaller grid stays stored and comes
    // back when the page is shown on a larger grid again.
    if (!RewritePageHeader(page, locations, name, scene, flag)) return 0;
    plat::trace("overlay", "page %d from %d to %d", page, own, locations);
    return 1;
}

void PageForGridSize(int page, int locations) {
    if (page < 4) return;
    int own = 0;
    if (!GetPageInfo(page, &own)) return;
    if (Cells(locations) < Cells(own) && own != locations) ConvertPageGrid(page, locations);
}

void PageForGridSize2(int page, int locations) {
    if (page < 4) return;
    int own = 0;
    if (!GetPageInfo(page, &own)) return;
    if (Cells(locations) > Cells(own) && own != locations) ConvertPageGrid(page, locations);
}

// ---------------------------------------------------------------- the size menu

namespace {

int g_size_current = 0;
int g_size_choice = 0;
const char* const kSizeNames[6] = {"4", "8", "15", "45", "60", "84"};

void SizeOption(int action, int key, const ui::MenuItem*) {
    const int first = OrderOf(g_size_current) + 1;
    int at = OrderOf(g_size_choice);
    if (action == ui::MENU_INCREASE && at < 5) ++at;
    if (action == ui::MENU_DECREASE && at > first) --at;
    g_size_choice = OverlayOrder[at];
    if (action != ui::MENU_DRAW) ui::MenuRedrawOption(SizeOption);
    ui::MenuShowValue(key, kSizeNames[at]);
}

void SizeCancel(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_size_choice = 0;
    ui::MenuEnd();
}

const ui::MenuItem kSizeItems[] = {
    {SizeOption, ui::PROMPT_OVERLAY_SIZE, 2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {SizeCancel, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    ui::OkItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kSizeMenu = {0, kSizeItems};

void ExpandUserAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int area = ChooseUserArea(ui::PROMPT_AREA_TO_EXPAND);
    if (area) {
        const int original = CurrentArea();
        SwitchUserArea(area, 1, 0);
        if (frame::status.Locations == 5) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_AREA_CANNOT_EXPAND);
        } else if (const int size = ChooseOverlaySize(frame::status.Locations)) {
            ExpandAreaKeys(size);
            int rows = 0, columns = 0;
            GetGridSize(size, &rows, &columns);
            char question[ui::MAX_MSGBOX_LEN + 1];
            snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_EXPAND_ALL_PAGES), rows * columns);
            if (ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES)
                for (int p = 4; p < 4000; ++p)
                    if (pageState.PageNames[p][0]) PageForGridSize2(p, size);
            SaveAllData(0, 0, 0, 0);
            if (original != area) SwitchUserArea(original, 1, 0);
            ui::PromptBox(ui::MB_OK, ui::PROMPT_EXPANSION_COMPLETE);
            ui::MenuRedraw();
            return;
        }
        if (original != area) SwitchUserArea(original, 1, 0);
    }
    ui::MenuRedraw();
}

void ExpandPageOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int page = ChoosePage(ui::PROMPT_PAGE_TO_EXPAND, 0);
    if (page > 0) {
        int own = 0;
        GetPageInfo(page, &own);
        if (own == 5) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_PAGE_CANNOT_EXPAND);
        } else if (const int size = ChooseOverlaySize(own)) {
            PageForGridSize2(page, size);
        }
    }
    ui::MenuRedraw();
}

const ui::MenuItem kExpandItems[] = {
    {ExpandUserAreaOption, -1, 1, ui::KeyAt(0, 0), 11, ui::PROMPT_EXPAND_USER_AREA},
    {ExpandPageOption, -1, 1, ui::KeyAt(1, 0), 11, ui::PROMPT_EXPAND_A_PAGE},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kExpandMenu = {0, kExpandItems};

}  // namespace

int ChooseOverlaySize(int current) {
    if (OrderOf(current) >= 5) return 0;
    g_size_current = current;
    g_size_choice = OverlayOrder[OrderOf(current) + 1];
    ui::MenuRun(&kSizeMenu, ui::MenuCount(kSizeItems), ui::PROMPT_SIZE_TO_EXPAND_TO, 1, 1, 0);
    plat::trace("overlay", "size chosen %d", g_size_choice);
    return g_size_choice;
}

void ExpandOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuRun(&kExpandMenu, ui::MenuCount(kExpandItems), ui::PROMPT_EXPAND_AREA_OR_PAGE, 1, 1, 0);
    ui::MenuResume();
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditOverlaySize() { ChooseOverlaySize(1); }
void AuditExpand() { ExpandOption(ui::MENU_INCREASE, 0, nullptr); }
TOLVERN_MENU_AUDIT(kSizeMenu, "", AuditOverlaySize);
TOLVERN_MENU_AUDIT(kExpandMenu, "", AuditExpand);

}  // namespace

}  // namespace vocab
