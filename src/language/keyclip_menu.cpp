// The key context menu: opened over a key with the right button on the UI thread, its items
// drawn through the main window in the screen language, the red frame around the key, and the
// menu's entry in the screen audit. The chosen command reaches KeyContextCommand on the logic
// thread through the main window's WM_COMMAND.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "access/scan.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "keyclip.h"
#include "platform/popup.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/keys.h"
#include "vocab/page.h"

namespace language {

using frame::status;

namespace {

// The items' font and colours (the menu colours of the device's window system).
constexpr int kItemFont = 5;
constexpr int kItemPadX = 14;
constexpr uint32_t kMenuColour = 0xFFFFFF, kMenuText = 0x000000, kGrayText = 0x808080;
constexpr uint32_t kHighlight = 0x6A240A, kHighlightText = 0xFFFFFF;
// The frame around the key: bars this thick in this colour (a ColorWord of RGB FF3300).
constexpr int kFrameBar = 8;
constexpr uint32_t kFrameColour = 0x0033FF;
// The screen area the menu and the frame may cover.
constexpr int kSavedTop = 141, kSavedHeight = 459;

// An owner-drawn item's data: the font and the text.
struct OwnerItem {
    int font = kItemFont;
    std::string text;
};

// What the menu shows, by what applies: the item ids in order with their prompts.
struct ContextItem {
    uint32_t id;
    int prompt;
};
std::vector<ContextItem> ContextItems(bool undo_applies, bool last_paste, bool activity_row_list) {
    std::vector<ContextItem> items = {{ID_KEY_SETUP, ui::PROMPT_CONTEXT_SETUP}};
    // The row that lists the activities lends nothing but its tool keys.
    if (!activity_row_list) {
        items.push_back({ID_KEY_CUT, ui::PROMPT_CONTEXT_CUT});
        items.push_back({ID_KEY_COPY, ui::PROMPT_CONTEXT_COPY});
        items.push_back({ID_KEY_PASTE, ui::PROMPT_CONTEXT_PASTE});
        if (undo_applies) items.push_back({ID_KEY_UNDO, last_paste ? ui::PROMPT_UNDO_PASTE : ui::PROMPT_UNDO_CUT});
    }
    return items;
}

// Fills the menu with owner-drawn items whose data lives in storage.
void FillContextMenu(plat::PopupMenu& menu, std::vector<OwnerItem>& storage, const std::vector<ContextItem>& items) {
    storage.clear();
    storage.reserve(items.size());
    for (const ContextItem& item : items) storage.push_back(OwnerItem{kItemFont, ui::PromptText(item.prompt)});
    for (size_t i = 0; i < items.size(); ++i)
        menu.append(items[i].id, storage[i].text, plat::MF_OWNERDRAW, reinterpret_cast<uintptr_t>(&storage[i]));
}

// Whether the key is one of the activity row while the row lists the activities (only its tool
// keys can be cut, copied or pasted).
bool ActivityRowListKey(int key) {
    return frame::IconSequenceMode() && vocab::bIsActRowKey(key) && vocab::actState.TempActivity < 0 && status.GetActivity &&
           !vocab::bIsActTool(key & 15);
}

// The text an item shows in its rectangle: cut with "..." when it is wider.
std::string ShownText(const OwnerItem& item, const plat::ScreenRect& r) {
    char text[ui::BUF256];
    snprintf(text, sizeof text, "%s", item.text.c_str());
    ui::FitTextWithEllipsis(item.font, text, r.right - r.left + 1 - 2 * kItemPadX, nullptr, 1, sizeof text);
    return text;
}

// The layout the screen audit checks: each item's rectangle, caption and what it shows.
void AuditContextMenu(bool last_paste) {
    plat::PopupMenu menu;
    std::vector<OwnerItem> storage;
    FillContextMenu(menu, storage, ContextItems(true, last_paste, false));
    // Opened near the bottom right corner, where the menu has to move to stay on the screen.
    const plat::PopupLayout L = plat::layout_popup_menu(menu, 760, 560, frame::hMainWnd);
    plat::trace("menu", "open 0 \"context menu\" items %d", static_cast<int>(storage.size()));
    for (size_t i = 0; i < storage.size(); ++i) {
        const plat::ScreenRect& r = L.items[i];
        const std::string shown = ShownText(storage[i], r);
        plat::trace("menu", "draw %d 0x%02X %d %d %dx%d face %d %d %d %d \"%s\" \"%s\"", static_cast<int>(i),
                    static_cast<int>(i), r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, r.left, r.top,
                    r.right, r.bottom, plat::trace_quoted(storage[i].text, {.latin1 = true}).c_str(), plat::trace_quoted(shown, {.latin1 = true}).c_str());
    }
    plat::trace("menu", "close 0 result 0");
}
void AuditContextMenuPaste() { AuditContextMenu(true); }
void AuditContextMenuCut() { AuditContextMenu(false); }
[[maybe_unused]] const bool kAudited =
    ui::MenuAuditRegister(__FILE__, "context menu/undo paste", nullptr, AuditContextMenuPaste, 0) &&
    ui::MenuAuditRegister(__FILE__, "context menu/undo cut", nullptr, AuditContextMenuCut, 0);

}  // namespace

void DrawKeyFrame(int key) {
    if (key < 0 || key >= vocab::KEY_SLOTS) return;
    const int layout = frame::IconSequenceMode() ? int(status.Locations) : vocab::PageKeySize();
    if (layout < 0 || layout >= ui::KEYTYPES) return;
    const int width = ui::KeyPitchWidth[layout], height = ui::KeyPitchHeight[layout];
    if (width == 0 || height == 0) return;
    int adjust = 0;
    switch (layout) {
    case 5:
    case 7: adjust = 3; break;
    case 3: adjust = -1; break;
    case 2:
    case 4: adjust = -2; break;
    default: break;
    }
    const int x1 = width * (key & 15) + 1, y1 = height * (key >> 4) + kSavedTop;
    const int x2 = x1 + width + adjust, y2 = y1 + height + adjust;
    ui::FillRectColor(x1, y1, x2, y1 + kFrameBar - 1, kFrameColour);
    ui::FillRectColor(x1, y2 - kFrameBar + 1, x2, y2, kFrameColour);
    ui::FillRectColor(x1, y1, x1 + kFrameBar - 1, y2, kFrameColour);
    ui::FillRectColor(x2 - kFrameBar + 1, y1, x2, y2, kFrameColour);
}

void ShowKeyContextMenu(int x, int y) {
    // Only over the key grid while the program waits for a key, with no box, menu or text
    // entry of its own up, and never on the toolbox page.
    if (!ui::LogicWaitingForInput.load() || ui::keyDraw.ModalPanelCount.load() > 0 || ui::MenuActive() ||
        frame::TextEntryActive.load() || plat::popup_showing() || ctxMenu.bTrackingContextMenu.load())
        return;
    if (!frame::IconSequenceMode() && status.CrntPage == vocab::TOOLBOX_PAGE) return;
    if (x < 0 || x >= ui::SCREEN_WIDTH || y < 0 || y >= ui::SCREEN_HEIGHT) return;
    const int key = device::PointToKey(x, y, nullptr);
    if (key < 0) return;
    ctxMenu.ContextKey = key;
    const bool undo = UndoApplies();
    plat::PopupMenu menu;
    std::vector<OwnerItem> storage;
    FillContextMenu(menu, storage, ContextItems(undo, KeyClipboard.lastPaste != 0, ActivityRowListKey(key)));
    access_methods::ScanStop();
    ui::SavedArea under;
    ui::ScreenAreaSave(under, 0, kSavedTop, ui::SCREEN_WIDTH, kSavedHeight);
    DrawKeyFrame(key);
    ctxMenu.bTrackingContextMenu = 1;
    // The window fills the screen without a frame: the point is the screen point.
    const uint32_t id = plat::track_popup_menu(menu, x, y, frame::hMainWnd);
    ctxMenu.bTrackingContextMenu = 0;
    ui::ScreenAreaRestore(under, 0, kSavedTop);
    if (id != 0) {
        plat::post_message(frame::hMainWnd, plat::WM_COMMAND, id, 0);
    } else {
        ctxMenu.ContextKey = -1;
    }
}

plat::LRESULT MeasureOwnerDrawItem(plat::PopupMeasureItem* item) {
    if (!item || !item->data) return 0;
    const auto* owner = reinterpret_cast<const OwnerItem*>(item->data);
    plat::Size size{};
    ui::MeasureText(owner->text.c_str(), owner->font, 0, &size);
    item->width = size.width;
    item->height = size.height;
    return 1;
}

plat::LRESULT DrawOwnerDrawItem(const plat::PopupDrawItem* item) {
    if (!item || !item->data) return 0;
    const auto* owner = reinterpret_cast<const OwnerItem*>(item->data);
    const bool selected = item->state & plat::ODS_SELECTED;
    const uint32_t back = selected ? kHighlight : kMenuColour;
    const uint32_t ink = selected ? kHighlightText : (item->state & plat::ODS_GRAYED) ? kGrayText : kMenuText;
    const plat::ScreenRect& r = item->rect;
    ui::FillRectColor(r.left, r.top, r.right, r.bottom, back);
    const std::string shown = ShownText(*owner, r);
    const plat::Rect text{r.left + kItemPadX, r.top, r.right + 1 - kItemPadX, r.bottom + 1};
    ui::DrawTextInRect(back, ink, owner->font, shown.c_str(), text,
                       plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_TRANSPARENT);
    return 1;
}

}  // namespace language
