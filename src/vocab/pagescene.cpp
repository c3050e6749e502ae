// The page's scene settings: choosing, removing and importing the scene picture, its
// transparency and the keys it covers, with a miniature of the page that shows the result;
// and the scene picture list with thumbnails, from which a picture is chosen or deleted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "page.h"
#include "page_cmds.h"
#include "pageedit.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "speech/synth.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/vscene.h"

namespace vocab {

namespace {

using vocabfiles::CurrentScene;

// The page miniature: the key grid at one third of its size.
constexpr int kMiniX = 455, kMiniY = 166, kMiniW = 266, kMiniH = 151;
// First pixel row of the key grid on the screen. It is subtracted before a y position is scaled
// into the miniature.
constexpr int kGridTop = 146;

// Shared by the Psc handlers while a scene menu runs. present is the choice under edit and can
// differ from pageState.bPageHasScene until PscOkOpt carries it over.
struct PscState {
    bool present = false;          // the page has a scene picture
    plat::Bitmap mini;             // the page's keys, drawn once per menu
    // Taken from EditedKey or the current page when the menu opens; Cancel and the header reloads
    // read this page.
    int page = 0;
};
PscState g_psc;

// Draws the whole page screen into an off-screen bitmap, then shrinks its grid part into
// g_psc.mini. It runs before a menu opens, since PscDrawMiniature just copies the result. When a
// bitmap cannot be created, mini is left invalid and the miniature is drawn without keys.
void PscBuildMiniature() {
    plat::Bitmap full = plat::Bitmap::create(ui::SCREEN_WIDTH, ui::SCREEN_HEIGHT, plat::PixelFormat::Rgb565);
    g_psc.mini = plat::Bitmap::create(kMiniW, kMiniH, plat::PixelFormat::Rgb565);
    if (!full.valid() || !g_psc.mini.valid()) {
        frame::AssertFailed("hMiniBmp", __FILE__, __LINE__);
        g_psc.mini = plat::Bitmap();
        return;
    }
    plat::DC full_dc(full);
    ui::FillRectColor(0, 0, ui::SCREEN_WIDTH - 1, ui::SCREEN_HEIGHT - 1, ui::GRID_COLOR, &full_dc);
    // The keys without the scene: the miniature lays the scene on itself.
    const int had = pageState.bPageHasScene;
    // The flag is the page's real state, so it is changed for this one DrawPageKeys call and put
    // back at once.
    pageState.bPageHasScene = 0;
    DrawPageKeys(1, 1, 0, &full_dc, 0);
    pageState.bPageHasScene = had;
    plat::DC mini_dc(g_psc.mini);
    // The source is 798 by 453 pixels from row 146 down, three times the miniature's 266 by 151 in
    // both directions.
    mini_dc.stretch_blit(0, 0, kMiniW, kMiniH, full, 0, kGridTop, 3 * kMiniW, 3 * kMiniH);
}

// The scene's screen rectangle on the page's grid.
void PscSceneRect(int* x, int* y, int* w, int* h) {
    // The key count indexes the pitch tables, so a count that is zero, negative or past the table
    // falls back to layout 1. The bounds are inclusive key numbers: with a pitch of 88, left 1 and
    // right 2 give x = 93 and w = 3 * 88 + 4 - 93 = 175, two keys less one pixel.
    const int layout = pageState.page_locations > 0 && pageState.page_locations < ui::KEYTYPES ? pageState.page_locations : 1;
    const int kw = ui::KeyPitchWidth[layout], kh = ui::KeyPitchHeight[layout];
    *x = kw * CurrentScene.left + 5;
    *y = kh * CurrentScene.top + kGridTop;
    *w = (CurrentScene.right + 1) * kw + 4 - *x;
    *h = (CurrentScene.bottom + 1) * kh + 145 - *y;
}

// Layers the picture from the back: frame, stored keys, then the scene scaled to a third.
// PscChooseOpt calls it when the menu is drawn, PscTransparencyOpt after a change of value.
void PscDrawMiniature() {
    ui::Draw3DFrame(kMiniX - 4, kMiniY - 4, kMiniW + 8, kMiniH + 8);
    {
        // The inner block ends the screen DC's life before the scene and text calls below do their
        // own drawing.
        ui::ScreenDC sdc;
        if (g_psc.mini.valid()) sdc.dc().blit(kMiniX, kMiniY, kMiniW, kMiniH, g_psc.mini, 0, 0);
        ui::ScreenAreaChanged(sdc, kMiniX, kMiniY, kMiniW, kMiniH);
    }
    bool drawn = false;
    if (g_psc.present) {
        int x = 0, y = 0, w = 0, h = 0;
        PscSceneRect(&x, &y, &w, &h);
        // The reduced picture goes through a scene object of its own with the same transparency,
        // so CurrentScene is not used for the small drawing. It is freed after the draw.
        vocabfiles::VisualScene small;
        vocabfiles::SetSceneTransparency(small, CurrentScene.transparency);
        // The grid's top is taken off before the division: a scene at y 237 lands (237 - 146) / 3
        // = 30 rows down the miniature. Width and height are kept at 1 or more.
        drawn = vocabfiles::SceneDrawEx(small, kMiniX + x / 3, kMiniY + (y - kGridTop) / 3, std::max(1, w / 3),
                                        std::max(1, h / 3), CurrentScene.name, nullptr) != 0;
        vocabfiles::SceneFree(small);
    }
    // Reached both without a scene and when SceneDrawEx returned 0 for the picture, so a scene
    // that fails to draw shows the same text.
    if (!drawn) {
        const plat::Rect box{kMiniX + 53, kMiniY + 55, kMiniX + 213, kMiniY + 96};
        ui::DrawTextInRect(ui::WHITE, 0, 2, ui::PromptText(ui::PROMPT_NO_SCENE_DEFINED), box,
                           plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, 1);
    }
    ui::MenuTracePanel(kMiniX - 4, kMiniY - 4, kMiniX + kMiniW + 3, kMiniY + kMiniH + 3, "page miniature");
}

// Declared ahead because the menu calls find an item by its handler's address, and the helpers
// below name handlers that are defined later.
void PscTransparencyOpt(int, int, const ui::MenuItem*);

void PscShowTransparency() {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", g_psc.present ? CurrentScene.transparency : 0);
    ui::MenuShowValueForOption(PscTransparencyOpt, text);
}

void PscChooseOpt(int, int, const ui::MenuItem*);
void PscRemoveOpt(int, int, const ui::MenuItem*);
void PscSizeOpt(int, int, const ui::MenuItem*);

// Called from the draw action of the Cancel item. The SimpleMode forms hold just some of these
// three items, yet all three are named here.
void PscGreyUnavailable() {
    if (g_psc.present) return;
    ui::GreyMenuItem(PscRemoveOpt);
    ui::GreyMenuItem(PscSizeOpt);
    ui::GreyMenuItem(PscTransparencyOpt);
}

// Its draw action also paints the miniature, so a form without this item, such as the size form,
// does not get one when it is drawn.
void PscChooseOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        PscDrawMiniature();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    char name[vocabfiles::SCENE_NAME_LEN + 1] = {};
    if (ChooseScenePicture(name)) {
        // A first picture covers the whole grid: 5 rows and 9 columns give bottom 4 and right 8. A
        // replacement keeps the old rectangle. Deleting the current picture inside the list clears
        // present, so the next choice counts as a first one.
        if (!g_psc.present) {
            int rows = 0, columns = 0;
            GetGridSize(pageState.page_locations, &rows, &columns);
            CurrentScene.top = CurrentScene.left = 0;
            CurrentScene.bottom = std::max(0, rows - 1);
            CurrentScene.right = std::max(0, columns - 1);
        }
        std::snprintf(CurrentScene.name, sizeof CurrentScene.name, "%s", name);
        // The bitmap held so far belongs to the former picture, so it is dropped once the name has
        // changed.
        vocabfiles::SceneDeleteBitmap(CurrentScene);
        CurrentScene.defined = 1;
        g_psc.present = true;
        plat::trace("scene", "chosen \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
    }
    // Needed after a cancelled choice too, because the picture list has been drawn over this menu.
    ui::MenuRedraw();
}

// Changes the working state alone; the page's record stays until PscOkOpt saves. With present
// cleared, a picture chosen afterwards starts again with the whole grid.
void PscRemoveOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!g_psc.present) {
        device::Rasp();
        return;
    }
    g_psc.present = false;
    CurrentScene.defined = 0;
    vocabfiles::SetSceneTransparency(CurrentScene, 0);
    ui::MenuRedraw();
}

void PscTransparencyOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        PscShowTransparency();
        return;
    }
    if (!g_psc.present) {
        device::Rasp();
        return;
    }
    // Moves in steps of 5 and stops at the ends of 0 to 100: 97 goes up to 100 and 3 goes down to
    // 0.
    int t = CurrentScene.transparency;
    if (action == ui::MENU_INCREASE)
        t = t > 95 ? 100 : t + 5;
    else if (action == ui::MENU_DECREASE)
        t = t < 5 ? 0 : t - 5;
    vocabfiles::SetSceneTransparency(CurrentScene, t);
    PscShowTransparency();
    // The value and the miniature are repainted by themselves; the rest of the menu does not
    // depend on the transparency.
    PscDrawMiniature();
}

// The page shown with the scene made more transparent, and one of its keys picked.
int PscPickCorner(int prompt) {
    ui::ClearScreen(0);
    ui::InputFlush();
    // A picture just chosen is not yet in bPageHasScene, so the flag is forced on for this drawing
    // and then restored. PscOkOpt sets its final value.
    const int had = pageState.bPageHasScene;
    pageState.bPageHasScene = 1;
    DrawPageKeys(1, 1, 0, nullptr, 1);
    pageState.bPageHasScene = had;
    ui::MenuSetMessage(prompt, 0);
    // Lives until PickPageKey has returned its key. The result is -1 when the text area was
    // picked.
    ui::OutsideMenu outside;
    return PickPageKey();
}

// Drawing prints the bounds beside the item; pressing it asks for two corner keys on the full page
// and sets the rectangle from them.
void PscSizeOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        if (!g_psc.present) return;
        const int layout = pageState.page_locations > 0 && pageState.page_locations < ui::KEYTYPES ? pageState.page_locations : 1;
        // The bounds are inclusive, hence the + 1: left 2 and right 4 are three columns. The text
        // below counts rows and columns from 1, while the scene counts from 0.
        const int columns = CurrentScene.right - CurrentScene.left + 1, rows = CurrentScene.bottom - CurrentScene.top + 1;
        char text[200];
        char line[3][64];
        std::snprintf(line[0], sizeof line[0], ui::PromptText(ui::PROMPT_SCENE_START_ROW_COL), CurrentScene.top + 1,
                      CurrentScene.left + 1);
        std::snprintf(line[1], sizeof line[1], ui::PromptText(ui::PROMPT_SCENE_END_ROW_COL), CurrentScene.bottom + 1,
                      CurrentScene.right + 1);
        std::snprintf(line[2], sizeof line[2], ui::PromptText(ui::PROMPT_SCENE_SIZE_PIXELS),
                      columns * ui::KeyPitchWidth[layout] - 1, rows * ui::KeyPitchHeight[layout]);
        std::snprintf(text, sizeof text, "%s\n%s\n%s", line[0], line[1], line[2]);
        // The panel stands in the cells right of the item.
        const int x = 5 + 88 * ((key & 15) + 1) + 4, y = kGridTop + 91 * (key >> 4) + 4;
        // The low four bits of key are the column, the bits above them the row. For the item at
        // row 3, column 0 the panel starts at x = 5 + 88 + 4 = 97 and y = 146 + 273 + 4 = 423, and
        // is three cells less 8 pixels wide.
        const plat::Rect box{x, y, x + 3 * 88 - 8, y + 83};
        ui::DrawTextInRect(ui::WHITE, 0, 1, text, box, plat::DT_LEFT | plat::DT_VCENTER, 0);
        ui::MenuTracePanel(box.left, box.top, box.right - 1, box.bottom - 1, "scene size");
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (!g_psc.present) {
        device::Rasp();
        return;
    }
    // Kept so that the value can be put back after the picks, whether or not they were completed.
    const int t = CurrentScene.transparency;
    // A scene below 65 is raised by 30 while the keys are picked, so 40 becomes 70; at 65 or above
    // it stays as it is.
    if (t < 65) vocabfiles::SetSceneTransparency(CurrentScene, t + 30);
    // The bitmap is dropped here and again after the picks, since the transparency may differ each
    // time.
    vocabfiles::SceneDeleteBitmap(CurrentScene);
    const int first = PscPickCorner(ui::PROMPT_SELECT_TOP_LEFT_OF_SCENE);
    // The second corner is not asked for when the first pick gave -1, and without both picks the
    // old bounds stay.
    const int second = first < 0 ? -1 : PscPickCorner(ui::PROMPT_SELECT_BOTTOM_RIGHT_OF_SCENE);
    // A key is row * 16 + column. Picking 49 (row 3, column 1) and then 20 (row 1, column 4) gives
    // top 1, bottom 3, left 1 and right 4.
    if (first >= 0 && second >= 0) {
        // Corners picked in any order give the same rectangle.
        CurrentScene.top = std::min(first >> 4, second >> 4);
        CurrentScene.bottom = std::max(first >> 4, second >> 4);
        CurrentScene.left = std::min(first & 15, second & 15);
        CurrentScene.right = std::max(first & 15, second & 15);
        plat::trace("scene", "bounds %d,%d %d,%d", CurrentScene.top, CurrentScene.left, CurrentScene.bottom,
                    CurrentScene.right);
    }
    vocabfiles::SetSceneTransparency(CurrentScene, t);
    vocabfiles::SceneDeleteBitmap(CurrentScene);
    ui::MenuRedraw();
}

// Imports scene pictures from the removable storage; the last one imported becomes the scene.
bool PscImport() {
    device::StorageUseBegin();
    // Emptied before the import, so a name found afterwards must come from this call and not from
    // an earlier one. No path leaves between StorageUseBegin and StorageUseEnd.
    vocabfiles::LastImportedScene[0] = 0;
    if (device::ChooseTransferStorage(0, 0) != 0) vocabfiles::VSImportAll();
    device::StorageUseEnd();
    return vocabfiles::LastImportedScene[0] != 0;
}

// Takes the imported name the way PscChooseOpt takes a chosen one: a page without a scene gets the
// whole grid, otherwise the rectangle and transparency are kept. When nothing was imported the
// scene stays and the menu is just redrawn.
void PscImportOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (PscImport()) {
        if (!g_psc.present) {
            int rows = 0, columns = 0;
            GetGridSize(pageState.page_locations, &rows, &columns);
            CurrentScene.top = CurrentScene.left = 0;
            CurrentScene.bottom = std::max(0, rows - 1);
            CurrentScene.right = std::max(0, columns - 1);
        }
        std::snprintf(CurrentScene.name, sizeof CurrentScene.name, "%s", vocabfiles::LastImportedScene);
        vocabfiles::SceneDeleteBitmap(CurrentScene);
        CurrentScene.defined = 1;
        g_psc.present = true;
    }
    ui::MenuRedraw();
}

// A global that outlives the menu, so each place that opens a form with an OK item sets it first.
bool g_psc_full_ok = true;   // OK also saves the edited key (the full form)

// Turns the working state into the page's scene: the header bytes and the flag are set first
// because SaveSceneRecord works from them, then the record is written or deleted.
void PscOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    if (g_psc_full_ok) SaveEditedKey(-1);
    if (g_psc.present) {
        vocabfiles::WriteSceneDefHeader(CurrentScene, pageState.PageScene);
        pageState.bPageHasScene = 1;
    } else {
        std::memset(pageState.PageScene, 0, sizeof pageState.PageScene);
        pageState.bPageHasScene = 0;
    }
    // With true, a page whose scene was removed also loses its stored record instead of keeping
    // the old one.
    SaveSceneRecord(true);
    plat::trace("scene", "page %d scene %s", g_psc.page,
                g_psc.present ? plat::latin1_to_utf8(CurrentScene.name).c_str() : "none");
    // Comes after the trace, which still reads CurrentScene.name. The scene now lives in PageScene
    // and the record, and SceneSettingsMenu calls LoadPageHeader before going on.
    vocabfiles::SceneReset();
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
    ui::MenuEnd();
}

// The stored record read again into the current scene.
void PscReadStored() {
    int locations = 0;
    uint8_t scene[SCENE_HDR_SIZE] = {};
    // A failed read counts as a page without a scene, whatever the call may have put into the
    // buffer.
    if (!GetPageInfo(g_psc.page, &locations, nullptr, scene)) std::memset(scene, 0, sizeof scene);
    // The first two header bytes form a word, low byte first; zero means that no scene is stored.
    if ((scene[0] | scene[1] << 8) != 0) {
        vocabfiles::ReadSceneDefHeader(scene);
    } else {
        vocabfiles::SceneReset();
    }
    g_psc.present = CurrentScene.defined != 0;
}

// Undoes edits by reading the stored scene over CurrentScene. Pictures deleted or imported in the
// meantime stay so, because those actions work on the files at once.
void PscCancelOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        PscGreyUnavailable();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    PscReadStored();
    speech::SpeechStop();
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
    ui::MenuEnd();
}

// The places: the scene items down the left, the miniature top right, the size panel beside
// its item.
const ui::MenuItem kSceneSettingsItems[] = {
    {PscChooseOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_SCENE},
    {PscRemoveOpt, -1, 1, ui::KeyAt(0, 1), ui::SM_MENU_KEY, ui::PROMPT_REMOVE_SCENE},
    {PscTransparencyOpt, ui::PROMPT_TRANSPARENCY, 2, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN,
     ui::PROMPT_ARROW_UP},
    {PscSizeOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_SCENE_SIZE},
    {PscImportOpt, -1, 1, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_SCENES},
    {PscOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {PscCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kSceneSettingsMenu = {0, kSceneSettingsItems};

// The first SimpleMode step: choosing or removing the picture, without transparency, size or
// import.
const ui::MenuItem kScenePictureFormItems[] = {
    {PscChooseOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_SCENE},
    {PscRemoveOpt, -1, 1, ui::KeyAt(0, 1), ui::SM_MENU_KEY, ui::PROMPT_REMOVE_SCENE},
    {PscOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {PscCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kScenePictureForm = {0, kScenePictureFormItems};

// The second SimpleMode step, run after an OK on the picture form that left the page with a scene.
const ui::MenuItem kSceneSizeFormItems[] = {
    {PscSizeOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_SCENE_SIZE},
    {PscOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {PscCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kSceneSizeForm = {0, kSceneSizeFormItems};

// The result is cleared first, because SceneSettingsMenu tests it afterwards and must not see the
// OK of an earlier menu.
void PscRun(const ui::MenuTab& table, int count, int prompt) {
    ui::menuState.menu_result = 0;
    ui::MenuRun(&table, count, prompt, 1, 1, 0);
}

}  // namespace

// Prepares g_psc and the miniature before a form runs, because the handlers read both, and
// releases the bitmap at the end. Outside SimpleMode one form holds all the settings; in
// SimpleMode up to two forms follow each other.
void SceneSettingsMenu() {
    g_psc.page = EditedKey.page > 0 ? EditedKey.page : static_cast<int>(frame::status.CrntPage);
    // The flag alone is not enough: a scene without a picture name counts as none.
    g_psc.present = pageState.bPageHasScene && CurrentScene.name[0];
    PscBuildMiniature();
    if (frame::Globals.SimpleMode) {
        g_psc_full_ok = false;
        PscRun(kScenePictureForm, ui::MenuCount(kScenePictureFormItems), ui::PROMPT_CHOOSE_OR_REMOVE_SCENE);
        // A picture kept or chosen: then its size.
        if (ui::menuState.menu_result == ui::MENU_RESULT_OK && pageState.bPageHasScene) {
            // PscOkOpt has reset CurrentScene, so the header it saved is loaded again before the
            // size form reads the bounds.
            LoadPageHeader(g_psc.page);
            g_psc.present = true;
            PscRun(kSceneSizeForm, ui::MenuCount(kSceneSizeFormItems), ui::PROMPT_CHANGE_SCENE_SIZE_THEN_OK);
        }
    } else {
        g_psc_full_ok = true;
        PscRun(kSceneSettingsMenu, ui::MenuCount(kSceneSettingsItems), ui::PROMPT_MODIFY_SCENE_SETTINGS);
    }
    g_psc.mini = plat::Bitmap();
    // The page is read again from its record when it is drawn next.
    LoadPageHeader(g_psc.page);
}

void ChangePageScene() {
    plat::trace("scene", "settings of page %d", EditedKey.page);
    SceneSettingsMenu();
}

// ---------------------------------------------------------------- the picture list

namespace {

constexpr int kMaxScenePics = 2000;
// Three full rows of nine and seven names in the fourth row. The two cells left over there hold
// the preview.
constexpr int kPicsPerScreen = 34;
// The control items stand before the names in g_pic_items, so a shorter item count cuts off name
// keys and never a control.
constexpr int kPicControls = 6;
constexpr int kPicColumns = 9;
// The preview: one fifth of the key grid, in the cells after the last name.
constexpr int kPicPreviewX = 629, kPicPreviewY = 419, kPicPreviewW = 158, kPicPreviewH = 91;

// State of one run of the picture list. screen counts from 1. selected is an index into names, not
// a place on the screen, and -1 means none, so it is cleared whenever the names or the screen
// change.
struct PicListState {
    std::vector<std::string> names;
    int screen = 1;
    int selected = -1;
    bool chosen = false;
};
PicListState g_pics;

// Rounds up: 34 names fit one screen, 35 need two. An empty list still counts as one screen, which
// keeps screen at 1 or more.
int PicScreens() { return g_pics.names.empty() ? 1 : (static_cast<int>(g_pics.names.size()) - 1) / kPicsPerScreen + 1; }

// The number of menu items for this screen: with 40 names, screen 2 has 40 - 34 = 6 names and so
// 12 items.
int PicItemsOnScreen() {
    const int first = (g_pics.screen - 1) * kPicsPerScreen;
    return std::clamp(static_cast<int>(g_pics.names.size()) - first, 0, kPicsPerScreen) + kPicControls;
}

// Rebuilds the list from the files in the scene folder. The indexes of an earlier list do not
// carry over, as the sort can move names.
void PicListNames() {
    g_pics.names.clear();
    const std::string pattern = std::string(vocabfiles::kSceneFolder) + "*.ZYN";
    for (const plat::FindEntry& e : plat::find_files(pattern)) {
        if (e.is_directory()) continue;
        const std::string name = e.name.substr(0, e.name.find('.'));
        // Names longer than a scene name cannot be stored in a page's record.
        if (name.empty() || name.size() > vocabfiles::SCENE_NAME_LEN) continue;
        if (frame::Globals.NoSequicon && vocabfiles::SceneOnNoSequenceList(name.c_str())) continue;
        g_pics.names.push_back(name);
        // The limit is applied in the order the files are found, before the sort.
        if (static_cast<int>(g_pics.names.size()) >= kMaxScenePics) break;
    }
    std::sort(g_pics.names.begin(), g_pics.names.end(),
              [](const std::string& a, const std::string& b) { return ComparePageNames(a.c_str(), b.c_str()) < 0; });
}

void PicDeleteOpt(int, int, const ui::MenuItem*);
// PicShowScreen needs the table, but the table's items name handlers defined further down; this
// function breaks the circle.
const ui::MenuTab& PicMenu();

// Decides whether Delete can be used. It checks the index first, so it can be called with nothing
// selected.
bool PicSelectedHasFiles() {
    return g_pics.selected >= 0 && g_pics.selected < static_cast<int>(g_pics.names.size()) &&
           vocabfiles::SceneFileExists(g_pics.names[static_cast<size_t>(g_pics.selected)]);
}

void PicClearPreview() {
    ui::FillRectColor(kPicPreviewX, kPicPreviewY, kPicPreviewX + kPicPreviewW - 1, kPicPreviewY + kPicPreviewH - 1,
                      ui::GRID_COLOR);
}

void PicNameOpt(int action, int key, const ui::MenuItem*) {
    // Turns the key's place into an index: on screen 2, row 1, column 3 is 34 + 9 + 3 = 46.
    const int index = (g_pics.screen - 1) * kPicsPerScreen + (key >> 4) * kPicColumns + (key & 15);
    if (index < 0 || index >= static_cast<int>(g_pics.names.size()) || index >= kMaxScenePics) return;
    const std::string& name = g_pics.names[static_cast<size_t>(index)];
    if (action == ui::MENU_DRAW) {
        const int x = 5 + 88 * (key & 15), y = kGridTop + 91 * (key >> 4);
        ui::FillRectColor(x + 1, y + 1, x + 86, y + 89, ui::WHITE);
        vocabfiles::VisualScene thumb;
        vocabfiles::SceneLoadPicture(thumb, x + 7, y + 4, name.c_str());
        const plat::Rect box{x + 2, y + 68, x + 86, y + 89};
        ui::DrawTextInRect(ui::WHITE, 0, 1, name.c_str(), box, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // Selecting does not close the list; the name is taken over when PicOkOpt ends the menu.
    g_pics.selected = index;
    PicClearPreview();
    vocabfiles::VisualScene preview;
    vocabfiles::SceneDrawEx(preview, kPicPreviewX, kPicPreviewY, kPicPreviewW, kPicPreviewH, name.c_str(), nullptr);
    vocabfiles::SceneFree(preview);
    ui::MenuTracePanel(kPicPreviewX, kPicPreviewY, kPicPreviewX + kPicPreviewW - 1, kPicPreviewY + kPicPreviewH - 1,
                       "scene preview");
    // Delete follows the selection: it is drawn afresh for a picture that has files and greyed for
    // one that has none.
    if (PicSelectedHasFiles())
        ui::MenuRedrawOption(PicDeleteOpt);
    else
        ui::GreyMenuItem(PicDeleteOpt);
    plat::trace("scene", "list selected \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
}

void PicShowScreen() {
    plat::trace("scene", "list screen %d of %d", g_pics.screen, PicScreens());
    // Screens differ in their number of names, so the table is set again with the new item count
    // before the redraw.
    ui::MenuSetCurrent(&PicMenu(), PicItemsOnScreen());
    ui::MenuRedraw();
}

void PicDeleteOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!PicSelectedHasFiles()) {
        device::Rasp();
        return;
    }
    const std::string name = g_pics.names[static_cast<size_t>(g_pics.selected)];
    vocabfiles::SceneDeleteFiles(name.c_str());
    // The deleted picture was the one under edit, compared without regard to case. The settings
    // menu then returns to the state without a scene.
    if (frame::stricmp(CurrentScene.name, name.c_str()) == 0) {
        vocabfiles::SceneReset();
        g_psc.present = false;
    }
    g_pics.names.erase(g_pics.names.begin() + g_pics.selected);
    g_pics.selected = -1;
    // Nothing is left to choose. chosen is still false, so ChooseScenePicture reports no choice.
    if (g_pics.names.empty()) {
        ui::MenuEnd();
        return;
    }
    // The last name of the last screen gone: the screen before it is shown.
    g_pics.screen = std::min(g_pics.screen, PicScreens());
    PicShowScreen();
}

void PicImportOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The result is not needed: the list is read again either way, and an import made here does
    // not select a picture.
    PscImport();
    PicListNames();
    g_pics.selected = -1;
    g_pics.screen = std::min(g_pics.screen, PicScreens());
    PicShowScreen();
}

// Serves both paging keys and tells them apart by column: 5 goes back, the other goes on. Paging
// wraps, so going back from screen 1 of 3 shows screen 3.
void PicPageOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int screens = PicScreens();
    if ((key & 15) == 5)
        g_pics.screen = g_pics.screen <= 1 ? screens : g_pics.screen - 1;
    else
        g_pics.screen = g_pics.screen >= screens ? 1 : g_pics.screen + 1;
    g_pics.selected = -1;
    PicShowScreen();
}

void PicCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_pics.selected = -1;
    ui::MenuEnd();
}

void PicOkOpt(int action, int, const ui::MenuItem*) {
    // Each drawing of the menu empties the preview, and Delete is greyed unless a selected picture
    // has files.
    if (action == ui::MENU_DRAW) {
        PicClearPreview();
        if (!PicSelectedHasFiles()) ui::GreyMenuItem(PicDeleteOpt);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // OK without a selection closes the list like Cancel, with nothing chosen.
    g_pics.chosen = g_pics.selected >= 0;
    ui::MenuEnd();
}

// Filled by PicBuildMenu before the menu runs. The table below refers to this array, so the items
// can be set later while the table stays constant.
ui::MenuItem g_pic_items[kPicControls + kPicsPerScreen];
const ui::MenuTab kScenePictureMenu = {0, g_pic_items};

const ui::MenuTab& PicMenu() { return kScenePictureMenu; }

void PicBuildMenu() {
    g_pic_items[0] = {PicDeleteOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_DELETE_SCENE_PICTURE};
    g_pic_items[1] = {PicImportOpt, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_NEW_PICTURE};
    g_pic_items[2] = {PicPageOpt, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_pic_items[3] = {PicPageOpt, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_pic_items[4] = {PicCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    g_pic_items[5] = {PicOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK};
    // Lays the names out row by row: k = 27 is row 3, column 0 and the last, k = 33, is row 3,
    // column 6.
    for (int k = 0; k < kPicsPerScreen; ++k)
        g_pic_items[kPicControls + k] = ui::MenuItem{PicNameOpt, -1, 1, ui::KeyAt(k / kPicColumns, k % kPicColumns), 1, 0};
}

}  // namespace

// Runs the list as a menu of its own above the caller's. name needs room for SCENE_NAME_LEN
// characters and the end mark, and is left untouched when the result is false.
bool ChooseScenePicture(char* name) {
    PicListNames();
    if (g_pics.names.empty()) {
        device::Rasp();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_SCENE_PICTURES);
        return false;
    }
    PicBuildMenu();
    g_pics.screen = 1;
    g_pics.selected = -1;
    g_pics.chosen = false;
    plat::trace("scene", "list %zu names", g_pics.names.size());
    ui::MenuRun(&kScenePictureMenu, PicItemsOnScreen(), ui::PROMPT_CHOOSE_SCENE_PICTURE, 0, 1, 0);
    const bool chosen = g_pics.chosen && g_pics.selected >= 0 && g_pics.selected < static_cast<int>(g_pics.names.size());
    if (chosen) std::snprintf(name, vocabfiles::SCENE_NAME_LEN + 1, "%s", g_pics.names[static_cast<size_t>(g_pics.selected)].c_str());
    // Empties the list after the name has been copied out, so no names or selection remain for the
    // next call.
    g_pics = PicListState{};
    return chosen;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// Sets the page itself, as no key editing screen has run before it to fill EditedKey.
void PscAuditSettings() {
    EditedKey.page = static_cast<int>(frame::status.CrntPage);
    SceneSettingsMenu();
}
void PscAuditPictures() {
    char name[vocabfiles::SCENE_NAME_LEN + 1];
    ChooseScenePicture(name);
}
// The SimpleMode forms: the picture form as SceneSettingsMenu opens it, the size form as it
// follows an OK on a page with a scene.
void PscAuditSimplePicture() {
    // The user's setting is remembered and put back after the menu has closed.
    const int simple = frame::Globals.SimpleMode;
    frame::GlobalSettingSet(frame::Globals.SimpleMode, 1, 0);
    PscAuditSettings();
    frame::GlobalSettingSet(frame::Globals.SimpleMode, simple, 0);
}
// Opens the second form without the first, so it repeats the setup and cleanup of
// SceneSettingsMenu. present is forced on, because otherwise the size item would draw no text and
// refuse the press.
void PscAuditSimpleSize() {
    EditedKey.page = static_cast<int>(frame::status.CrntPage);
    g_psc.page = EditedKey.page;
    g_psc.present = true;
    PscBuildMiniature();
    g_psc_full_ok = false;
    PscRun(kSceneSizeForm, ui::MenuCount(kSceneSizeFormItems), ui::PROMPT_CHANGE_SCENE_SIZE_THEN_OK);
    g_psc.mini = plat::Bitmap();
    LoadPageHeader(g_psc.page);
}
// Pairs each menu table with the function that brings it to the screen.
TOLVERN_MENU_AUDIT(kSceneSettingsMenu, "", PscAuditSettings);
TOLVERN_MENU_AUDIT(kScenePictureForm, "", PscAuditSimplePicture);
TOLVERN_MENU_AUDIT(kSceneSizeForm, "", PscAuditSimpleSize);
TOLVERN_MENU_AUDIT(kScenePictureMenu, "", PscAuditPictures);

}  // namespace

}  // namespace vocab
