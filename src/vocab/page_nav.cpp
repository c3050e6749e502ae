// Page navigation and drawing: the current page, the temporary page laid over it, the return
// to pages, the page that owns a grid location, drawing the shown page(s) through the key
// drawing of the toolkit, and the screen state kept around sub-screens.
#include <cstring>
#include <memory>

#include "activity.h"
#include "dbase.h"
#include "icon.h"
#include "keys.h"
#include "access/scan.h"
#include "apps/datalog.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "language/elements.h"
#include "language/function_codes.h"
#include "page.h"
#include "device/tones.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wp_displ.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/vscene.h"

namespace vocab {

namespace {

using frame::status;

// Text entry picks the "Store" variants of the spelling settings.
bool TextEntrySpelling() { return frame::TextEntryActive != 0; }

int SpellingPage() { return TextEntrySpelling() ? int32_t(status.StoreSpellPage) : int32_t(status.SpellPage); }

// The on-screen keyboard in place of the spelling page.
void QwertyPath(int quiet) {
    actState.bActRowShown = 0;
    pageState.PrevPage = frame::IconSequenceMode() ? 0 : int32_t(status.CrntPage);
    frame::IntSettingSet(frame::status.SpCom, 0);
    frame::IntSettingSet(frame::status.CrntPage, SPELL_PAGE);
    language::msgParser.bQwertyShown = 1;
    if (!quiet)
        ui::DrawKeyboardPanel();
    else
        frame::AssertFailed("\"Dirty QWERTY\" && FALSE", __FILE__, __LINE__);
    ui::InputFlush();
    access_methods::ScanStart(0);
    if (!quiet) access_methods::LedStateRestore();
    language::WpSetVisible(status.WpActive);
}

// The scene record's transparency (its last 32-bit word).
int32_t SceneTransparency() {
    return static_cast<int32_t>(pageState.PageScene[28] | pageState.PageScene[29] << 8 | pageState.PageScene[30] << 16 |
                                static_cast<uint32_t>(pageState.PageScene[31]) << 24);
}

// The function codes whose keys the toolbox page draws as menu keys.
bool IsMenuFunction(uint8_t code) {
    switch (code) {
    case FN_SETTINGS_MENU:
    case FN_AUDITORY_PROMPT_MENU:
    case FN_FEEDBACK_MENU:
    case FN_OUTPUT_MENU:
    case FN_ACCESS_METHOD_MENU:
    case FN_SPEECH_MENU:
    case FN_WORD_PREDICT_MENU:
        return true;
    default: return false;
    }
}

bool ToolboxMenuKey(int location) {
    char* message = nullptr;
    const int n = ReadPageKey(TOOLBOX_PAGE, location, {.message = &message});
    const bool menu = n == 2 && message && static_cast<uint8_t>(message[0]) == language::EL_FUNCTION &&
                      IsMenuFunction(static_cast<uint8_t>(message[1]));
    if (message) frame::BufFree(&message);
    return menu;
}

// Fills a location table with the keys of a page: one entry per next key byte.
void FillPageTable(int p, DbLocTable* table, int area) {
    const uint8_t prefix[2] = {static_cast<uint8_t>(p & 63), static_cast<uint8_t>(p >> 6)};
    DbFindFirst(prefix, 2, table, area);
}

bool MapBit(const uint16_t words[PAGE_MAP_WORDS], int location) {
    return ((location >> 4) < PAGE_MAP_WORDS) && ((words[location >> 4] >> (location & 15)) & 1);
}

void CopyText(char* out, size_t size, const char* text) {
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

// Shows the key of a location table entry at slot: its label, icon and colour, the key marked
// changed. False, with the key empty and not marked, when the location holds no key.
bool ShowEntryKey(ui::KeyDef& key, int slot, const DbLocEntry& e) {
    if (!e.flags) {
        pageState.KeyChangedFlags[slot] = 0;
        key.defined = 0;
        return false;
    }
    pageState.KeyChangedFlags[slot] = 16;
    key.defined = 2;
    CopyText(key.label, sizeof key.label, e.label);
    CopyText(key.icon, sizeof key.icon, e.icon);
    key.color = e.ColorWord();
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the current page

int LoadPageHeader(int p) {
    int locations = 0;
    uint8_t scene[SCENE_HDR_SIZE];
    if (!GetPageInfo(p, &locations, nullptr, scene)) return 0;
    pageState.page_locations = locations;
    frame::IntSettingSet(frame::status.CrntPage, p);
    if ((scene[0] | scene[1] << 8) != 0) {
        memcpy(pageState.PageScene, scene, sizeof pageState.PageScene);
        vocabfiles::ReadSceneDefHeader(pageState.PageScene);
        pageState.bPageHasScene = 1;
    } else {
        memset(pageState.PageScene, 0, sizeof pageState.PageScene);
        pageState.bPageHasScene = 0;
        // The scene of the page shown before must not keep its keys covered.
        vocabfiles::SceneReset();
    }
    return 1;
}

bool PageSceneCoversKey(int slot) { return pageState.bPageHasScene && vocabfiles::SceneCoversKey(slot); }

int SetCurrentPage(int p) { return LoadPageHeader(p); }

void GoToPage(int page, int quiet) {
    plat::trace("page", "go %d quiet %d", page, quiet);
    if (!quiet) {
        apps::DataLogPageChange(page);
        access_methods::LedStateSave();
    }
    pageState.TempPage = 0;
    pageState.TempReturn = 0;
    const int qwerty = TextEntrySpelling() ? int32_t(status.StoreQwertySpell) : int32_t(status.QwertySpell);
    if (qwerty && page == SPELL_PAGE && !quiet) {
        QwertyPath(quiet);
        return;
    }
    language::msgParser.bQwertyShown = 0;
    if (page == SPELL_PAGE) page = SpellingPage();
    if (page != status.CrntPage) pageState.PrevPage = status.CrntPage;

    if (LoadPageHeader(page)) {
        if (frame::IconSequenceMode()) pageState.PrevPage = 0;
        actState.bActRowShown = 0;
        frame::IntSettingSet(frame::status.SpCom, 0);
        if (quiet) return;
        ui::ClearScreen(0);
        ui::InputFlush();
        RedrawKeys(0);
        access_methods::ScanRestart();
        access_methods::LedStateRestore();
        language::WpSetVisible(page == TOOLBOX_PAGE ? 0 : int32_t(status.WpActive));
        // The toolbox has a title too, so the title of the page before does not stay over it.
        if (page >= TOOLBOX_PAGE) ShowPageTitle(page);
        return;
    }

    if (page == TOOLBOX_PAGE) {
        // The fallback itself is missing (a card without a toolbox): the user hears the error
        // buzz and sees the report, and the program stays where it was.
        frame::AssertFailed("page != TOOLBOX_PAGE", __FILE__, __LINE__);
        if (!quiet) access_methods::LedStateRestore();
        device::Rasp();
        return;
    }
    if (page == SpellingPage()) {
        if (TextEntrySpelling())
            frame::IntSettingSet(frame::status.StoreQwertySpell, 1);
        else
            frame::IntSettingSet(frame::status.QwertySpell, 1);
        QwertyPath(quiet);
        return;
    }
    if (!quiet) access_methods::LedStateRestore();
    device::Rasp();
    GoToPage(TOOLBOX_PAGE, 0);
}

// ---------------------------------------------------------------- temporary pages and return

void ShowTempPage(int page, int returnAfterUse) {
    ResetPageReturn();
    if (page == -1 || language::msgParser.bQwertyShown || frame::IconSequenceMode()) {
        device::Rasp();
        return;
    }
    int locations = 0;
    if (page < 0 || page >= MAX_PAGES || !GetPageInfo(page, &locations)) return;
    access_methods::LedStateSave();
    pageState.TempReturn = returnAfterUse;
    pageState.TempPage = page;
    pageState.TempJustShown = 1;
    ui::InputFlush();
    RedrawKeys(0);
    access_methods::LedStateRestore();
}

void ClearTempPage() {
    pageState.TempPage = 0;
    pageState.TempReturn = 0;
    if (!frame::IconSequenceMode()) RedrawKeys(0);
}

void ResetPageReturn() {
    pageState.ReturnSeen = -1;
    pageState.ReturnPage = -1;
    pageState.ReturnArmed = -1;
}

void PageReturnToggle() {
    if (pageState.ReturnArmed >= 0) {
        if (pageState.ReturnSeen != pageState.ReturnArmed) {
            // The activation that jumped is done; the next one goes back.
            pageState.ReturnSeen = pageState.ReturnArmed;
            if (pageState.ReturnPage < 0) pageState.ReturnPage = pageState.ReturnArmed;
        } else {
            const int back = pageState.ReturnPage;
            ResetPageReturn();
            if (back == 0)
                language::GoHome(0);
            else
                GoToPage(back, 0);
        }
    }
    if (pageState.TempPage != 0 && pageState.TempReturn) {
        if (pageState.TempJustShown)
            pageState.TempJustShown = 0;
        else
            ClearTempPage();
    }
}

void GoBackPage() {
    if (pageState.PrevPage != 0 && pageState.PrevPage != status.CrntPage) {
        if ((pageState.PrevPage == SPELL_PAGE || pageState.PrevPage == status.SpellPage) && status.SpellOneWord &&
            !frame::Globals.NoSequicon)
            language::GotoSpellPageOneWord();
        else
            GoToPage(pageState.PrevPage, 0);
    } else {
        language::GoHome(0);
    }
}

int PageForLocation(int location) {
    if (pageState.TempPage == 0 || PageLocSeeThrough(pageState.TempPage, location)) return status.CrntPage;
    return pageState.TempPage;
}

bool PageLoggedEmptyKey() {
    plat::trace_stub("PageLoggedEmptyKey");
    return false;
}

int ReadPressedPageKey(int location, const RecordPartsOut& parts) {
    if (bIsLocMasked(location, 0, 0, 0)) return DB_ABSENT;
    return ReadPageKey(PageForLocation(location), location, parts);
}

bool bIsLocMasked(int location, int editing, int showSeeThrough, int seeThroughEdit) {
    if (!vocabfiles::maskState.bMaskingScreen) {
        if (editing || showSeeThrough || seeThroughEdit || !status.VocabMasking || status.CrntPage == TOOLBOX_PAGE)
            return false;
    }
    return vocabfiles::IsPageKeyMasked(PageForLocation(location), location) != 0;
}

// ---------------------------------------------------------------- drawing

void DrawPageKeys(int editing, int showSeeThrough, int seeThroughEdit, plat::DC* target, int withScene) {
    if (pageState.page_locations == 0) {
        frame::AssertFailed("page_locations", __FILE__, __LINE__);
        return;
    }
    int rows = 0, columns = 0;
    GetGridSize(pageState.page_locations, &rows, &columns);
    const int crnt = status.CrntPage;
    const int temp = pageState.TempPage;
    const bool masking_screen = vocabfiles::maskState.bMaskingScreen != 0;

    // Location tables hold an entry for every value a key byte can take, more than a scratch
    // buffer holds: they have memory of their own.
    auto tables = std::make_unique<DbLocTable[]>(2);
    DbLocTable& page_table = tables[0];
    DbLocTable& temp_table = tables[1];
    uint16_t page_map[PAGE_MAP_WORDS];
    uint16_t temp_map[PAGE_MAP_WORDS] = {};
    PageMapWords(crnt, page_map);
    FillPageTable(crnt, &page_table, crnt == TOOLBOX_PAGE ? TOOLS_AREA : PAGE_AREA);
    if (temp) {
        PageMapWords(temp, temp_map);
        FillPageTable(temp, &temp_table, PAGE_AREA);
    }
    memset(pageState.KeyMaskedFlags, 0, sizeof pageState.KeyMaskedFlags);
    const bool cover = !masking_screen && pageState.bPageHasScene && SceneTransparency() <= 0;
    if (withScene && pageState.bPageHasScene) vocabfiles::SceneClearUnder(target);

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int slot = row * 16 + column;
            ui::KeyDef key;
            ui::KeyDefInit(&key);
            bool s = MapBit(page_map, slot);
            const bool t = temp && MapBit(temp_map, slot);
            if (temp && s && !t) s = false;

            if (s && !showSeeThrough) {
                // A see-through location shows nothing of its own: the grid colour.
                int pressed = -1;
                if (!target && ui::KeyShownPressed(&pressed) && pressed == slot) ui::ClearKeyPressed(ui::KeyHit{});
                pageState.KeyChangedFlags[slot] = 0;
                plat::ScreenRect rect;
                ui::KeyRect(&rect, slot, 1, 1, pageState.page_locations);
                ui::FillRectColor(rect.left, rect.top, rect.right, rect.bottom, ui::GRID_COLOR, target);
                continue;
            }
            int label_style = 0;
            if (temp && !t) {
                ShowEntryKey(key, slot, temp_table.entry[slot]);
            } else if (cover && vocabfiles::SceneCoversKey(slot)) {
                // The scene picture shows here.
                pageState.KeyChangedFlags[slot] = page_table.entry[slot].flags ? 16 : 0;
                continue;
            } else if (ShowEntryKey(key, slot, page_table.entry[slot])) {
                if (s && showSeeThrough && seeThroughEdit) {
                    key.defined = 0;
                    key.empty_style = ui::EMPTY_GREYED;
                }
                if (crnt == TOOLBOX_PAGE && ToolboxMenuKey(slot)) label_style = 1;
            } else {
                if (showSeeThrough && seeThroughEdit)
                    key.empty_style = s ? ui::EMPTY_GREYED : ui::EMPTY_WHITE;
                else if (showSeeThrough && frame::IconPredMode() == 3)
                    key.empty_style = ui::EMPTY_GREYED;
                if (masking_screen) key.empty_style = ui::EMPTY_GREYED;
            }
            key.row = row;
            key.column = column;
            key.keytype = pageState.page_locations;
            key.reserved = editing && (pageState.page_locations == 1 || pageState.page_locations == 5 || pageState.page_locations == 7) ? 0 : 1;

            if (bIsLocMasked(slot, editing, showSeeThrough, seeThroughEdit)) {
                key.defined = 0;
                if (masking_screen) {
                    char* message = nullptr;
                    const int n = ReadPageKey(PageForLocation(slot), slot, {.message = &message});
                    if (message) frame::BufFree(&message);
                    if (n != 0)
                        key.empty_style = ui::EMPTY_GREYED;
                    else
                        key.defined = 2;
                } else {
                    // Hidden from the learner: an empty key, without the picture and label
                    // the page's entry gave it.
                    pageState.KeyMaskedFlags[slot] = 1;
                    key.empty_style = frame::IconPredMode() == 3 ? ui::EMPTY_GREYED : ui::EMPTY_WHITE;
                    key.label[0] = '\0';
                    key.icon[0] = '\0';
                }
            }
            ui::DrawKeyKept(&key, label_style, target);
        }
    }
    tables.reset();

    if (withScene && pageState.bPageHasScene && !vocabfiles::SceneComputeRect(target)) {
        vocabfiles::ScenePictureMissing();
        DrawPageKeys(editing, showSeeThrough, seeThroughEdit, target, 0);
    }
}

void RedrawKeys(int force) {
    const bool seq_mode = frame::IconSequenceMode();
    const int locations = status.Locations;
    // The activity row keeps its states while it shows at the top of the icon-sequence grid.
    const size_t keep = seq_mode && (locations == 1 || locations == 5 || locations == 7) && bIsActRowKey(0) &&
                                actState.bActRowShown
                            ? static_cast<size_t>(KeysPerRow())
                            : 0;
    memset(pageState.KeyChangedFlags + keep, 0, sizeof pageState.KeyChangedFlags - keep);
    memset(pageState.KeyMaskedFlags + keep, 0, sizeof pageState.KeyMaskedFlags - keep);
    // Under a message box only the cache goes: the box puts the screen back when it closes.
    if (ui::menuState.MenuMessageSuppressed.load() && !ui::menuState.ProgressActive.load()) {
        ClearKeyCache();
        return;
    }
    if (seq_mode) {
        access_methods::LedStateSave();
        DrawActivityRow(0, 0);
        DrawSeqKeys(force, 0, force, force ? 1 : -1, nullptr, nullptr);
        access_methods::LedStateRestore();
        return;
    }
    if (language::msgParser.bQwertyShown) {
        ui::DrawKeyboardPanel();
        return;
    }
    access_methods::LedStateSave();
    // Nothing is drawn while no page has been made current.
    if (pageState.page_locations != 0) DrawPageKeys(0, 0, 0, nullptr, 1);
    access_methods::LedStateRestore();
    // The icon-sequence places no longer show what the cache remembers.
    ClearKeyCache();
}

int PageKeySize() { return pageState.page_locations != 0 ? pageState.page_locations : int32_t(status.Locations); }

// ---------------------------------------------------------------- screen state

void SaveScreenState(uint8_t state[SCREEN_STATE_SIZE]) {
    const uint32_t page = static_cast<uint32_t>(int32_t(status.CrntPage));
    const uint32_t back = static_cast<uint32_t>(pageState.CommReturnPage);
    for (int i = 0; i < 4; ++i) {
        state[i] = static_cast<uint8_t>(page >> (8 * i));
        state[4 + i] = static_cast<uint8_t>(back >> (8 * i));
    }
    state[8] = static_cast<uint8_t>(int32_t(status.SpCom));
}

namespace {
int32_t StateWord(const uint8_t state[SCREEN_STATE_SIZE], int at) {
    return static_cast<int32_t>(state[at] | state[at + 1] << 8 | state[at + 2] << 16 |
                                static_cast<uint32_t>(state[at + 3]) << 24);
}
}  // namespace

void RestoreScreenStateUnderMenu(const uint8_t state[SCREEN_STATE_SIZE]) {
    const int32_t page = StateWord(state, 0);
    const int mode = state[8];
    if (mode != status.SpCom) {
        RestoreScreenState(state);
        return;
    }
    if (mode != frame::SPCOM_ICON_SEQUENCE && page != status.CrntPage)
        GoToPage(page >= TOOLBOX_PAGE && page < MAX_PAGES ? page : TOOLBOX_PAGE, 1);
    pageState.CommReturnPage = StateWord(state, 4);
}

void RestoreScreenState(const uint8_t state[SCREEN_STATE_SIZE]) {
    const int32_t page = StateWord(state, 0);
    const int32_t back = StateWord(state, 4);
    const int mode = state[8];
    const bool qwerty_spelling =
        (frame::TextEntryActive && status.StoreQwertySpell) || status.QwertySpell;
    if (mode == status.SpCom && (!(mode == 0 || mode == 1) || !qwerty_spelling)) {
        if (mode != frame::SPCOM_ICON_SEQUENCE && page != status.CrntPage) {
            GoToPage(page >= TOOLBOX_PAGE && page < MAX_PAGES ? page : TOOLBOX_PAGE, 0);
            pageState.CommReturnPage = back;
            return;
        }
        actState.bActRowShown = 0;
        access_methods::LedStateSave();
        ui::ClearScreen(0);
        ui::InputFlush();
        language::SeqReset(1, 1, 0);
        // In communication mode too: the screen was just cleared and the icon sequence reset
        // draws nothing, so without this the icon keyboard would stay an empty grid.
        RedrawKeys(0);
        access_methods::ScanRestart();
        access_methods::LedStateRestore();
        pageState.CommReturnPage = back;
        return;
    }
    switch (mode) {
    case 0: GoToPage(page >= 1 && page < MAX_PAGES ? page : TOOLBOX_PAGE, 0); break;
    case 1: language::GotoSpellPageOneWord(); break;
    default: language::GoHome(1); break;
    }
    pageState.CommReturnPage = back;
}

}  // namespace vocab
