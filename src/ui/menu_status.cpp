// The status keys: up to four extra keys in the status strip that modal sub-screens of other
// subsystems use for their own commands, and their hit test for touch input.
#include <atomic>

#include "access/scan.h"
#include "display.h"
#include "display_keys.h"
#include "frame/crt.h"
#include "status.h"
#include "toolkit_hooks.h"
#include "touch_layers.h"
#include "menu.h"
#include "texts.h"

namespace ui {

std::atomic<int32_t> bStatusKeysShown{0};

namespace {

// The table in use and its count; the count is read by the touch handler on the UI thread.
std::atomic<const StatusKeyDef*> s_table{nullptr};
std::atomic<int> s_count{0};

constexpr int kRight = 795, kPitch = 88, kTop = 73, kHeight = 62;

int KeyLeft(int index, int count) { return kRight - (count - index) * kPitch; }

}  // namespace

void StatusKeysSet(const StatusKeyDef* table, int count) {
    if (s_count.load() != 0) frame::AssertFailed("m_iMenuItems == 0", __FILE__, __LINE__);
    if (!table || count < 0) count = 0;
    if (count > MAX_STATUS_KEYS) {
        frame::AssertFailed("iMenuItems <= MAX_STATUS_KEYS", __FILE__, __LINE__);
        count = MAX_STATUS_KEYS;
    }
    for (int i = 0; i < count; ++i)
        if (table[i].key < STATUS_KEY_CODE || table[i].key >= STATUS_KEY_CODE + MAX_STATUS_KEYS)
            frame::AssertFailed(
                "m_pMenuTab[i].key >= STATUS_KEY_CODE && m_pMenuTab[i].key < STATUS_KEY_CODE + MAX_STATUS_KEYS",
                __FILE__, __LINE__);
    s_table = table;
    s_count = count;
    bStatusKeysShown = count > 0 ? 1 : 0;
    StatusKeysDraw();
}

void StatusKeysClear() {
    s_count = 0;
    s_table = nullptr;
    bStatusKeysShown = 0;
    KeyPressCancel();
    if (KeyShownPressed()) ClearKeyPressed(KeyHit{});
    // The keys covered the status panel (its labels and the clock among them): the panel is
    // drawn again where they stood, unless the prediction list holds the strip.
    if (!PredictionListShown()) DrawStatusPanel();
    RedrawStatusArea();
}

void StatusKeysDraw() {
    const StatusKeyDef* table = s_table.load();
    const int count = s_count.load();
    if (!table || count == 0) return;
    FillRectColor(count == MAX_STATUS_KEYS ? 393 : 520, kTop, kRight, kTop + kHeight - 1, GRID_COLOR);
    for (int i = 0; i < count; ++i) StatusKeysDrawKey(i, table[i].prompt);
}

void StatusKeysDrawKey(int index, int prompt) {
    const int count = s_count.load();
    if (!FRAME_CHECK(index < count) || index < 0) return;
    const int x = KeyLeft(index, count);
    // The menu key picture without its caption strip: its face starts at y 73, where the
    // key's touch record (origin y 57, the face 16 rows below it) puts the face a press moves.
    DrawFixedBitmap(x, kTop, 86, kHeight, 10, 16);
    if (prompt >= 0 && prompt < MAX_PROMPTS) DrawKeyLabel(x, kTop - 15, SM_MENU_KEY, TXT[prompt], 1, WHITE | COLOR_FILL, 0);
}

void StatusKeysHighlight(int index) {
    const int count = s_count.load();
    if (index >= count) {
        frame::AssertFailed("iMenuItemIndex < m_iMenuItems", __FILE__, __LINE__);
        return;
    }
    if (index < 0) return;
    // The key's touch record puts its corner 16 rows above the face; the frame goes round the
    // face of a menu key there.
    const KeyTypeRect& face = KeyTypeRects[SM_MENU_KEY];
    access_methods::SetLed(access_methods::LED_PIXELS, kTop - 16 + face.dy, KeyLeft(index, count) + face.dx, face.height,
                           face.width);
}

int StatusKeysAtPoint(int x, int y, KeyHit* hit) {
    const int count = s_count.load();
    if (count == 0 || menuState.MenuMessageSuppressed.load()) return -1;
    if (!(kRight - count * kPitch < x && x < kRight && 69 < y && y < 139)) return -1;
    const int code = STATUS_KEY_CODE - 1 + count - (kRight - x) / kPitch;
    if (hit) {
        hit->x = KeyLeft(code - STATUS_KEY_CODE, count);
        hit->y = 57;
        hit->layout = SM_MENU_KEY;
        hit->code = code;
    }
    return code;
}

}  // namespace ui
