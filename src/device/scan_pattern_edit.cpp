// The scan pattern menu ("Modify Scan Patterns") and the pattern editor: a miniature of the
// edited screen with the selected block framed, the blocks stepped through, retyped, drawn
// anew on the full-size screen, copied from another page or put back to the layout's own
// pattern, the ScanOrder places of the keys, the prediction list, the text area and the user
// keys, and a preview that steps through the blocks. OK stores the pattern (a pattern equal
// to the layout's own is not stored), Cancel leaves the stored one as it was.
#include <algorithm>
#include <cstdio>

#include "access/scan.h"
#include "access/scan_pattern.h"
#include "access_menus.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "tones.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "platform/trace.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/page.h"
#include "vocab/seqkeys.h"

namespace device {

namespace {

using access_methods::PatternList;
using access_methods::ScanElement;
using frame::status;

constexpr int kMiniWidth = 480, kMiniHeight = 276;
// The miniature's place: it ends above the editor's third row of keys.
constexpr int kMiniX = 10, kMiniY = 140;
constexpr int kMiniPanel[4] = {5, 139, 495, 417};
constexpr uint32_t kFrameColour = 0x0033FF;   // red 255, green 51
constexpr uint32_t kGrey = 0xDDDDDD;
// The preview's step, in units of 10 ms, and its rounds.
constexpr uint32_t kPreviewStep = 100;
constexpr int kPreviewRounds = 3;

struct EditorState {
    int page = 0;
    int overlay = 1;
    PatternList work;
    PatternList reference;
    bool cancelled = true;
    plat::Bitmap mini;
    bool previewing = false;
};
EditorState* g_edit = nullptr;

void pitch(int overlay, int* width, int* height) {
    const int type = overlay >= 0 && overlay < ui::KEYTYPES ? overlay : 1;
    *width = ui::KeyPitchWidth[type];
    *height = ui::KeyPitchHeight[type];
}

// The frame of a block on the full-size screen: four 6-pixel bars inside its keys.
void DrawBlockFrame(int row, int col, int rows, int cols, int overlay) {
    if (!FRAME_CHECK(row >= 0 && rows >= 0 && col >= 0 && cols >= 0)) return;
    int kw, kh;
    pitch(overlay, &kw, &kh);
    const int x = kw * col + 3, right = x + kw * cols - 6, y = kh * row + 147, bottom = y + kh * rows - 7;
    access_methods::HighlightLock().lock();
    ui::FillRectColor(x, y, right, y + 5, kFrameColour);
    ui::FillRectColor(x, bottom - 5, right, bottom + 1, kFrameColour);
    ui::FillRectColor(x, y + 6, x + 5, bottom - 6, kFrameColour);
    ui::FillRectColor(right - 6, y + 6, right, bottom - 6, kFrameColour);
    access_methods::HighlightLock().unlock();
}

// The same frame at the miniature's scale, with 5-pixel bars.
void DrawMiniBlockFrame(const ScanElement& b, int overlay) {
    int kw, kh;
    pitch(overlay, &kw, &kh);
    const int x = kMiniX + static_cast<int>(0.6 * kw * b.col);
    const int y = kMiniY + static_cast<int>(0.6 * (kh * b.row + 6));
    const int w = static_cast<int>(0.6 * kw * b.cols), h = static_cast<int>(0.6 * kh * b.rows);
    if (w < 10 || h < 10) return;
    ui::FillRectColor(x, y, x + w - 1, y + 4, kFrameColour);
    ui::FillRectColor(x, y + h - 5, x + w - 1, y + h - 1, kFrameColour);
    ui::FillRectColor(x, y + 5, x + 4, y + h - 6, kFrameColour);
    ui::FillRectColor(x + w - 5, y + 5, x + w - 1, y + h - 6, kFrameColour);
}

void DrawPatternMiniature() {
    EditorState& e = *g_edit;
    ui::MenuTracePanel(kMiniPanel[0], kMiniPanel[1], kMiniPanel[2], kMiniPanel[3], "pattern miniature");
    ui::FillRectColor(kMiniPanel[0], kMiniPanel[1], kMiniPanel[2], kMiniPanel[3], kGrey);
    if (!FRAME_CHECK(e.mini.valid())) return;
    {
        ui::ScreenDC screen;
        screen.dc().blit(kMiniX, kMiniY, kMiniWidth, kMiniHeight, e.mini, 0, 0);
    }
    if (e.work.selected >= 0 && e.work.selected < e.work.count)
        DrawMiniBlockFrame(e.work.blocks[e.work.selected], e.overlay);
}

// The edited screen drawn at full size on target (null: the screen): the page's keys, or the
// communication-mode keys for the home and default patterns.
void draw_edited_screen(int page, plat::DC* target) {
    if (page > 0) vocab::DrawPageKeys(0, 0, 0, target, 1);
    else vocab::DrawSeqKeys(1, 0, 0, -1, target);
}

void refresh() {
    ui::MenuDrawAll(0);
}

// ---------------------------------------------------------------- items

void PatternPrevBlock(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!access_methods::PatternSelectPrevious(g_edit->work)) device::Rasp();
    else refresh();
}

void PatternNextBlock(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!access_methods::PatternSelectNext(g_edit->work)) device::Rasp();
    else refresh();
}

// A change that throws the user's blocks away is confirmed first.
bool confirm_erase() {
    if (g_edit->work == g_edit->reference) return true;
    return ui::PromptBox(ui::MB_YESNO, ui::PROMPT_ERASE_CUSTOMIZED_SCAN_PATTERN_Q) == ui::MB_ANSWER_YES;
}

// A key of the edited screen: a grid place, or 127 for the text area.
int read_place() {
    for (;;) {
        const int code = ui::InputWait(ui::IW_SPEAK);
        if (code & ui::KEY_RELEASE) continue;
        if (code == ui::KEY_SPEAK || (code >= 0 && code < 112)) return code;
    }
}

void PatternMakeNew() {
    EditorState& e = *g_edit;
    {
        ui::MenuStateSave saver(1);
        ui::OutsideMenu outside;
        access_methods::LedStateSave();
        ui::ClearScreen(0);
        ui::InputFlush();
        draw_edited_screen(e.page, nullptr);
        access_methods::ScanStart(0);
        access_methods::LedStateRestore();
        for (int i = 0; i < e.work.count; ++i) {
            const ScanElement& b = e.work.blocks[i];
            DrawBlockFrame(b.row, b.col, b.rows, b.cols, e.overlay);
        }
        bool done = false;
        while (!done && e.work.count < access_methods::MAX_BLKS) {
            ui::MenuSetMessage(ui::PROMPT_SELECT_TOP_LEFT_OF_BLOCK, 0);
            const int first = read_place();
            if (first == ui::KEY_SPEAK) break;
            ui::MenuSetMessage(ui::PROMPT_SELECT_BOTTOM_RIGHT_OF_BLOCK, 0);
            for (;;) {
                const int second = read_place();
                if (second == ui::KEY_SPEAK) {
                    done = true;
                    break;
                }
                if ((second & 15) < (first & 15)) continue;   // left of the first column: not taken
                if ((second >> 4) < (first >> 4)) {
                    device::Rasp();
                    continue;
                }
                if (access_methods::PatternInsertBlock(e.work, first, second))
                    DrawBlockFrame(first >> 4, first & 15, (second >> 4) - (first >> 4) + 1, (second & 15) - (first & 15) + 1,
                                   e.overlay);
                break;
            }
        }
        plat::trace("scan", "pattern new %d blocks", e.work.count);
        // The key that ended the drawing (the text area) is still shown pressed: its look goes
        // now, on the screen it was put on, not later over the editor's title line.
        device::KeyPressCancel();
        if (ui::KeyShownPressed()) ui::ClearKeyPressed(ui::KeyHit{});
    }
    ui::MenuRedraw();
}

void PatternNewOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !confirm_erase()) return;
    g_edit->work.count = 0;
    g_edit->work.selected = 0;
    PatternMakeNew();
}

void PatternUseDefaultOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !confirm_erase()) return;
    g_edit->work = g_edit->reference;
    g_edit->work.selected = 0;
    refresh();
}

void PatternCopyOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int page = vocab::ChoosePage(ui::PROMPT_SELECT_PAGE_TO_COPY_SCAN_PATTERN, 0);
    if (page > 0) {
        int locations = -1;
        if (vocab::GetPageInfo(page, &locations) < 0 || locations != g_edit->overlay) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_PAGES_MUST_HAVE_SAME_LOCATIONS);
        } else {
            PatternList copied;
            copied.count = access_methods::ReadStoredPattern(page, g_edit->overlay, copied.blocks);
            if (copied.count == 0) device::Rasp();
            else g_edit->work = copied;
        }
    }
    ui::MenuRedraw();
}

void PatternEditBlockType(int action, int key, const ui::MenuItem*) {
    PatternList& list = g_edit->work;
    if (action != ui::MENU_DRAW) {
        access_methods::PatternSetBlockType(list, action == ui::MENU_INCREASE);
        refresh();
        return;
    }
    if (list.selected < 0 || list.selected >= list.count) return;
    ui::MenuShowValue(key, ui::TXT[(list.blocks[list.selected].type & access_methods::ST_KEY) ? ui::PROMPT_SINGLE_KEY : ui::PROMPT_BLOCK_TYPE_BLOCK]);
}

void order_option(char letter, int action, int key) {
    if (action != ui::MENU_DRAW) {
        access_methods::ScanOrderMove(action, letter);
        refresh();
        return;
    }
    static constexpr int kPlaces[4] = {ui::PROMPT_FIRST, ui::PROMPT_SECOND, ui::PROMPT_THIRD, ui::PROMPT_FOURTH};
    const int place = access_methods::ScanOrderPlace(letter);
    ui::MenuShowValue(key, ui::TXT[place >= 0 && place < 4 ? kPlaces[place] : ui::PROMPT_OFF]);
}
void ScanOrderKeysOption(int action, int key, const ui::MenuItem*) { order_option('K', action, key); }
void ScanOrderPredListOption(int action, int key, const ui::MenuItem*) { order_option('W', action, key); }
void ScanOrderTextOption(int action, int key, const ui::MenuItem*) { order_option('T', action, key); }
void ScanOrderUserKeysOption(int action, int key, const ui::MenuItem*) { order_option('L', action, key); }

void PatternEditOk(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    g_edit->cancelled = false;
    ui::MenuOk(action, key, item);
}

void PatternEditCancel(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        DrawPatternMiniature();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_edit->cancelled = true;
    ui::MenuCancel(action, key, item);
}

void mi_animate(int action, int key, const ui::MenuItem* item);

constexpr int kWideMenuKey = 8;   // the key type of a menu key two places wide
const ui::MenuItem kEditorItems[] = {
    KeyItem(PatternPrevBlock, ui::PROMPT_ARROW_UP, ui::KeyAt(3, 0)),
    KeyItem(PatternNextBlock, ui::PROMPT_ARROW_DOWN, ui::KeyAt(4, 0)),
    KeyItem(mi_animate, ui::PROMPT_PREVIEW, ui::KeyAt(3, 1)),
    KeyItem(PatternNewOption, ui::PROMPT_MAKE_NEW_SCAN_PATTERN, ui::KeyAt(3, 2)),
    // Its text needs the width of two keys (the place right of it is free).
    ui::MenuItem{PatternCopyOption, -1, 1, ui::KeyAt(3, 4), kWideMenuKey, ui::PROMPT_COPY_PATTERN_FROM_ANOTHER_PAGE},
    KeyItem(PatternUseDefaultOption, ui::PROMPT_USE_DEFAULT_PATTERN, ui::KeyAt(4, 4)),
    ValueItem(PatternEditBlockType, ui::PROMPT_TREAT_BLOCK_AS, ui::KeyAt(4, 1)),
    ValueItem(ScanOrderKeysOption, ui::PROMPT_SCAN_KEYS, ui::KeyAt(0, 6)),
    ValueItem(ScanOrderPredListOption, ui::PROMPT_SCAN_WORD_PRED_LIST, ui::KeyAt(1, 6)),
    ValueItem(ScanOrderTextOption, ui::PROMPT_SCAN_TEXT_AREA, ui::KeyAt(2, 6)),
    KeyItem(PatternEditOk, ui::PROMPT_OK, ui::KeyAt(4, 8)),
    KeyItem(PatternEditCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7)),
    ValueItem(ScanOrderUserKeysOption, ui::PROMPT_SCAN_USER_KEYS, ui::KeyAt(3, 6)),
};
constexpr int kAnimateKeyIndex = 2;
constexpr int kEditorMenuNumber = 1122;
const ui::MenuTab kEditorMenu = {kEditorMenuNumber, kEditorItems};

// The preview: the blocks selected in turn, one step a second, three rounds. A press ends it:
// OK and Cancel then act, any other key only stops it.
void mi_animate(int action, int key, const ui::MenuItem*) {
    if (!FRAME_CHECK(ui::MenuCurrentTable() && ui::MenuCurrentTable()->menu_ptr[kAnimateKeyIndex].opt_fn == &mi_animate)) return;
    if (action != ui::MENU_INCREASE || ui::TestModeOn()) return;
    EditorState& e = *g_edit;
    if (e.work.count < 2) {
        device::Rasp();
        return;
    }
    ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::TXT[ui::PROMPT_STOP], 1, 0, 0);
    int pressed = -1;
    for (int round = 0; round < kPreviewRounds && pressed < 0; ++round) {
        for (int i = 0; i < e.work.count && pressed < 0; ++i) {
            e.work.selected = i;
            DrawPatternMiniature();
            const uint32_t start = plat::tick_count();
            while (pressed < 0 && plat::tick_count() - start < kPreviewStep * 10) {
                const int code = ui::ReadInput(0);
                if (code >= 0 && !(code & ui::KEY_RELEASE)) pressed = code;
                else device::IdleWork(1);
            }
        }
    }
    e.work.selected = 0;
    ui::MenuRedraw();
    // OK and Cancel pressed during the preview act as if pressed after it.
    if (pressed >= 0) {
        const int ok = ui::MenuFindOption(&PatternEditOk), cancel = MenuFindOption(&PatternEditCancel);
        if (pressed == ok) PatternEditOk(ui::MENU_INCREASE, ui::KeyAt(4, 8), nullptr);
        else if (pressed == cancel) PatternEditCancel(ui::MENU_INCREASE, ui::KeyAt(4, 7), nullptr);
    }
}

// ---------------------------------------------------------------- the scan pattern menu

// The pattern editor shows the page whose pattern it edits; the menu comes back as it was,
// with its message and the box of the status strip (the page left names itself there).
// SHOWN is the page shown under the editor (none when not above 0), PATTERN the pattern edited.
void edit_and_return(int shown, int pattern) {
    uint8_t state[vocab::SCREEN_STATE_SIZE];
    vocab::SaveScreenState(state);
    ui::SavedArea box;
    ui::StatusBoxSave(box);
    if (shown > 0) vocab::GoToPage(shown, 1);
    ScanPatternEdit(pattern);
    vocab::RestoreScreenState(state);
    ui::MenuRedraw();
    ui::MenuDrawMessage();
    ui::StatusBoxRestore(box);
}
void edit_and_return(int page) { edit_and_return(page, page); }

void ModifyHomeOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    edit_and_return(status.HomePage > 0 ? static_cast<int>(status.HomePage) : access_methods::PATTERN_OF_HOME);
}

void ModifyPageOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int page = vocab::ChoosePage(ui::PROMPT_SELECT_PAGE_TO_MODIFY_SCAN_PATTERN, 0);
    if (page > 0) edit_and_return(page);
    else ui::MenuRedraw();
}

void ModifyDefaultOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) edit_and_return(static_cast<int>(status.HomePage), access_methods::PATTERN_OF_DEFAULT);
}

void DefaultEverywhereOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    device::Rasp();
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_ALL_CUSTOM_SCAN_PATTERNS_Q) == ui::MB_ANSWER_YES) {
        const int deleted = access_methods::DeleteCustomPatterns();
        plat::trace("scan", "patterns deleted %d", deleted);
        access_methods::ScanStart(0);
    }
}

const ui::MenuItem kPatternMenuItems[] = {
    KeyItem(ModifyHomeOption, ui::PROMPT_MODIFY_HOME_SCAN_PATTERN, ui::KeyAt(0, 2)),
    KeyItem(ModifyPageOption, ui::PROMPT_MODIFY_PAGE_SCAN_PATTERN, ui::KeyAt(1, 2)),
    KeyItem(ModifyDefaultOption, ui::PROMPT_MODIFY_DEFAULT_SCAN_PATTERN, ui::KeyAt(2, 2)),
    KeyItem(DefaultEverywhereOption, ui::PROMPT_USE_DEFAULT_SCAN_PATTERN_EVERYWHERE, ui::KeyAt(2, 5)),
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
constexpr int kPatternMenuNumber = 1123;
const ui::MenuTab kPatternMenu = {kPatternMenuNumber, kPatternMenuItems};

}  // namespace

void DrawPageMiniature(int width, int height, int page, plat::Bitmap* out) {
    plat::Bitmap full = plat::Bitmap::create(800, 600, plat::PixelFormat::Rgb565);
    if (!full.valid()) return;
    {
        plat::DC dc(full);
        dc.fill_rect_inclusive(0, 0, 799, 599, kGrey);
        access_methods::LedStateSave();
        {
            ui::MenuStateScope outside(false);
            draw_edited_screen(page, &dc);
        }
        access_methods::LedStateRestore();
    }
    *out = plat::Bitmap::create(width, height, plat::PixelFormat::Rgb565);
    if (!out->valid()) return;
    plat::DC small(*out);
    small.stretch_blit(0, 0, width, height, full, 0, 139, 800, 461);
}

void ScanPatternEdit(int page) {
    EditorState state;
    state.page = page;
    state.overlay = status.Locations;
    if (page > 0) {
        int locations = status.Locations;
        if (!FRAME_CHECK(vocab::GetPageInfo(page, &locations) >= 0)) locations = status.Locations;
        state.overlay = locations;
    } else if (page == access_methods::PATTERN_OF_DEFAULT && status.HomePage > 0) {
        state.page = status.HomePage;
    }
    // What "Use Default Pattern" returns to: the layout's default pattern (stored or generated),
    // for the default pattern itself the generated one.
    state.reference.count = access_methods::DefaultScanBlocks(state.overlay, state.reference.blocks,
                                                             page == access_methods::PATTERN_OF_DEFAULT ? 0 : 1);
    state.work.count = access_methods::ReadStoredPattern(page, state.overlay, state.work.blocks);
    if (state.work.count == 0) state.work = state.reference;
    state.work.selected = 0;
    DrawPageMiniature(kMiniWidth, kMiniHeight, state.page, &state.mini);

    EditorState* outer = g_edit;
    g_edit = &state;
    const int title = page > 0 ? ui::PROMPT_MODIFY_PAGE_SCAN_PATTERN
                      : page == 0 ? ui::PROMPT_MODIFY_HOME_SCAN_PATTERN
                                  : ui::PROMPT_MODIFY_DEFAULT_SCAN_PATTERN;
    const int count = ui::MenuCount(kEditorItems) - (frame::bVgxBoard ? 1 : 0);
    ui::MenuRun(&kEditorMenu, count, title, 0, 1, 0);
    g_edit = outer;

    if (!state.cancelled) {
        const bool stored = access_methods::StoreScanPattern(page, state.overlay, state.work.blocks, state.work.count,
                                                             state.reference.blocks, state.reference.count);
        // A database without room keeps the pattern it had: the user hears the buzz.
        if (!stored) device::Rasp();
        plat::trace("scan", "pattern %d overlay %d %s %d blocks", page, state.overlay, stored ? "stored" : "refused",
                    state.work.count);
    }
    access_methods::ScanStart(0);
}

void ScanPatternMenu() {
    ui::MenuRun(&kPatternMenu, ui::MenuCount(kPatternMenuItems), ui::PROMPT_MODIFY_SCAN_PATTERNS, 0, 1, 0);
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

void AuditPatternMenu() { ScanPatternMenu(); }
void AuditEditor() { ScanPatternEdit(access_methods::PATTERN_OF_DEFAULT); }
TOLVERN_MENU_AUDIT(kPatternMenu, "", AuditPatternMenu);
TOLVERN_MENU_AUDIT(kEditorMenu, "", AuditEditor);

}  // namespace

}  // namespace device
