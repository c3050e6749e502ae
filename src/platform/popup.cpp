// Pop-up menus: the items' layout, their drawing (plain items here, owner-drawn ones through
// the owner window), the modal tracking loop on the owner's thread and the script's answers.
#include "popup.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

#include "textdraw.h"
#include "trace.h"

namespace plat {
namespace {

// Shows a pop-up menu and returns the chosen item's id, or 0 when nothing was chosen.
// track_popup_menu measures the items into rectangles, saves the pixels beneath, draws, takes a
// queued script answer or else runs its own message loop, and then restores the screen.
// Owner-drawn items are measured and painted by messages sent to the owner window. Layout
// rectangles and menu items share one index, which hit testing, highlighting and choosing depend
// on. The mutex guards the script queue alone; the showing flag is atomic.
constexpr int kTextPx = 20;
constexpr int kBorder = 2;
constexpr int kPadX = 14;
constexpr int kPadY = 8;
constexpr int kMinItemW = 120;
constexpr int kMinItemH = 36;   // a finger's height

uint16_t border_colour() { return Screen::rgb565(0x30, 0x30, 0x30); }
uint16_t menu_colour() { return Screen::rgb565(0xFF, 0xFF, 0xFF); }
uint16_t text_colour() { return Screen::rgb565(0, 0, 0); }
uint16_t grey_colour() { return Screen::rgb565(0x80, 0x80, 0x80); }
uint16_t highlight_colour() { return Screen::rgb565(0x00, 0x30, 0x80); }

struct State {
    std::mutex m;
    std::deque<uint32_t> script;
    std::atomic<bool> showing{false};
};

State& S() {
    static State* s = new State;   // never destroyed: the UI thread may track a menu during exit
    return *s;
}

bool take_script_answer(uint32_t* id) {
    auto& st = S();
    std::lock_guard lk(st.m);
    if (st.script.empty()) return false;
    *id = st.script.front();
    st.script.pop_front();
    return true;
}

// The text for the trace: control bytes become blanks, a double quote a single one.
std::string trace_text(const std::string& s) {
    std::string out;
    // The trace puts the text between double quotes, so a quote inside it would look like the end.
    for (unsigned char c : s) out += c < 0x20 ? ' ' : c == '"' ? '\'' : static_cast<char>(c);
    return out;
}

bool enabled(const PopupItem& item) { return !(item.flags & MF_GRAYED); }

// Draws one item: a plain one here, an owner-drawn one through its owner.
void draw_item(const PopupItem& item, const ScreenRect& r, bool selected, HWND owner) {
    // Without an owner window there is nobody to ask, so such an item is drawn as plain text.
    if ((item.flags & MF_OWNERDRAW) && owner) {
        PopupDrawItem di;
        di.id = item.id;
        di.data = item.data;
        di.state = (selected ? ODS_SELECTED : 0) | (enabled(item) ? 0 : ODS_GRAYED);
        di.rect = r;
        // Sent rather than posted, because di lives on this stack frame. The screen lock is not
        // taken on this path, leaving the owner's handler to do its own drawing.
        send_message(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
        return;
    }
    Screen& s = screen();
    auto lk = s.lock();
    s.fill_rect(r.left, r.top, r.right, r.bottom, selected ? highlight_colour() : menu_colour());
    // Selection goes before greying: a selected item has light ink whatever its flags.
    const uint16_t ink = selected ? menu_colour() : enabled(item) ? text_colour() : grey_colour();
    const int y = r.top + (r.bottom - r.top + 1 - text_line_height(kTextPx)) / 2;
    draw_text(r.left + kPadX, y, item.text, kTextPx, ink, r);
    s.mark_dirty();
}

void draw_menu(const PopupMenu& menu, const PopupLayout& L, int selected, HWND owner) {
    {
        Screen& s = screen();
        // Held for the background only and released before the items, since draw_item takes the
        // lock itself or sends a message to the owner.
        auto lk = s.lock();
        s.fill_rect(L.panel.left, L.panel.top, L.panel.right, L.panel.bottom, border_colour());
        s.mark_dirty();
    }
    for (size_t i = 0; i < L.items.size(); ++i)
        draw_item(menu.items()[i], L.items[i], static_cast<int>(i) == selected, owner);
}

int hit(const PopupLayout& L, int x, int y) {
    for (size_t i = 0; i < L.items.size(); ++i)
        if (L.items[i].contains(x, y)) return static_cast<int>(i);
    // The border belongs to no item, so a point on it counts as outside. Greyed items are hits;
    // callers check the flag.
    return -1;
}

// The screen point of a pen message (the window's client point moved by the window's place).
Point screen_point(const Msg& msg) {
    Point p = unpack_point_unsigned(static_cast<uint64_t>(msg.lParam));
    WindowRect wr;
    // Without a window, or when its place cannot be read, the point is used as it is. Otherwise
    // client (10, 20) in a window at (100, 50) becomes (110, 70).
    if (msg.hwnd && window_rect(msg.hwnd, &wr)) {
        p.x += wr.x;
        p.y += wr.y;
    }
    return p;
}

// The next enabled item from `from` in the direction (wrapping), -1 when none is enabled.
int step(const PopupMenu& menu, int from, int direction) {
    const int n = static_cast<int>(menu.items().size());
    // With nothing selected the start is one step before the wanted end: down from n - 1 lands on
    // 0, up from 0 lands on n - 1.
    int i = from >= 0 ? from : (direction > 0 ? n - 1 : 0);
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative when moving up from 0. An empty menu
        // never gets here, so there is no division by zero.
        i = (i + direction + n) % n;
        if (enabled(menu.items()[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

}  // namespace

void PopupMenu::append(uint32_t id, const std::string& text, uint32_t flags, uintptr_t data) {
    // Ids are not checked for duplicates; remove and modify act on the first match.
    items_.push_back(PopupItem{id, flags, data, text});
}

bool PopupMenu::remove(uint32_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const PopupItem& i) { return i.id == id; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

bool PopupMenu::modify(uint32_t id, const std::string& text, uint32_t flags, uintptr_t data) {
    for (PopupItem& i : items_) {
        if (i.id != id) continue;
        i.text = text;
        // The flags are replaced, not merged: passing a value without MF_GRAYED enables the item
        // again.
        i.flags = flags;
        i.data = data;
        return true;
    }
    return false;
}

bool PopupMenu::has(uint32_t id) const {
    return std::any_of(items_.begin(), items_.end(), [&](const PopupItem& i) { return i.id == id; });
}

PopupLayout layout_popup_menu(const PopupMenu& menu, int x, int y, HWND owner) {
    PopupLayout L;
    int width = kMinItemW;
    std::vector<int> heights;
    for (const PopupItem& item : menu.items()) {
        PopupMeasureItem mi;
        mi.id = item.id;
        mi.data = item.data;
        if ((item.flags & MF_OWNERDRAW) && owner) {
            // The owner fills in mi before the call returns; its size then goes through the same
            // padding and minimums as a plain item's.
            send_message(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
        } else {
            mi.width = text_width(item.text, kTextPx);
            mi.height = text_line_height(kTextPx);
        }
        // Negative sizes count as 0. A text 150 wide asks for 150 + 28 = 178, while one 10 wide
        // asks for 38 and leaves the minimum of 120.
        width = std::max(width, std::max(0, mi.width) + 2 * kPadX);
        // Heights are kept per item: 24 becomes 40 with padding, 16 would be 32 and is raised to
        // 36.
        heights.push_back(std::max(kMinItemH, std::max(0, mi.height) + 2 * kPadY));
    }
    int total = 0;
    for (int h : heights) total += h;
    // This cap, like the one on panel_h, keeps the upper bounds of the clamps below from going
    // negative, which std::clamp requires.
    width = std::min(width, kScreenWidth - 2 * kBorder);
    const int panel_w = width + 2 * kBorder;
    const int panel_h = std::min(total + 2 * kBorder, kScreenHeight);
    // As on the device: a menu that would leave the screen opens to the left of or above the
    // point instead, and never off the screen.
    int left = x + panel_w > kScreenWidth ? x - panel_w : x;
    // A menu 300 high opened 100 above the screen's bottom edge does not fit, so its top goes 300
    // above the point. If that passes the top edge, the clamp brings it to 0.
    int top = y + panel_h > kScreenHeight ? y - panel_h : y;
    left = std::clamp(left, 0, kScreenWidth - panel_w);
    top = std::clamp(top, 0, kScreenHeight - panel_h);
    L.panel = {left, top, left + panel_w - 1, top + panel_h - 1};
    int item_top = top + kBorder;
    for (int h : heights) {
        const int bottom = std::min(item_top + h - 1, L.panel.bottom - kBorder);
        // One rectangle is added for each item, in menu order, so an index into L.items is also an
        // index into the menu.
        L.items.push_back({left + kBorder, item_top, left + kBorder + width - 1, bottom});
        item_top += h;
    }
    return L;
}

uint32_t track_popup_menu(const PopupMenu& menu, int x, int y, HWND owner) {
    const std::vector<PopupItem>& items = menu.items();
    for (const PopupItem& item : items) trace("popup", "item 0x%04X \"%s\"", item.id, trace_text(item.text).c_str());
    if (items.empty()) {
        trace("popup", "choose 0x0000");
        return 0;
    }
    auto& st = S();
    const PopupLayout L = layout_popup_menu(menu, x, y, owner);
    Screen& s = screen();
    SavedRegion under;
    {
        auto lk = s.lock();
        // Must come before draw_menu, or the menu's own pixels would be put back at the end.
        under = s.save_region(L.panel.left, L.panel.top, L.panel.right, L.panel.bottom);
    }
    st.showing = true;
    int selected = -1;
    draw_menu(menu, L, selected, owner);

    uint32_t chosen = 0;
    uint32_t answer = 0;
    // A queued answer replaces the whole message loop, after the menu has been drawn. An id that
    // is absent or greyed leaves chosen at 0, as if the menu had been dismissed.
    if (take_script_answer(&answer)) {
        for (const PopupItem& item : items)
            if (item.id == answer && enabled(item)) chosen = answer;
    } else {
        bool pen_down = false;
        int pressed = -1;   // the item the pen went down on, -1 outside the menu
        auto select = [&](int i) {
            if (i == selected) return;
            const int was = selected;
            selected = i;
            // The old item is redrawn plain before the new one is highlighted, so a change costs
            // two items and not the whole menu.
            if (was >= 0) draw_item(items[static_cast<size_t>(was)], L.items[static_cast<size_t>(was)], false, owner);
            if (i >= 0) draw_item(items[static_cast<size_t>(i)], L.items[static_cast<size_t>(i)], true, owner);
        };
        for (bool open = true; open;) {
            Msg msg;
            if (get_message(&msg) == 0) {
                // The quit message was taken by this loop, so it is posted again for the loop
                // outside to end as well. The menu closes with nothing chosen.
                post_quit_message(static_cast<int>(msg.wParam));
                break;
            }
            switch (msg.message) {
            case WM_LBUTTONDOWN: {
                const Point p = screen_point(msg);
                pen_down = true;
                // A greyed item is remembered as pressed too, so releasing on it is not taken for
                // a tap elsewhere and the menu stays open.
                pressed = hit(L, p.x, p.y);
                select(pressed >= 0 && enabled(items[static_cast<size_t>(pressed)]) ? pressed : -1);
                break;
            }
            case WM_MOUSEMOVE:
                if (pen_down && pressed >= 0) {
                    const Point p = screen_point(msg);
                    const int i = hit(L, p.x, p.y);
                    select(i == pressed ? pressed : -1);
                }
                break;
            case WM_LBUTTONUP: {
                const Point p = screen_point(msg);
                const int i = hit(L, p.x, p.y);
                const bool was_down = pen_down;
                pen_down = false;
                if (!was_down) break;   // a release whose press came before the menu
                // Closing needs both press and release outside. A press inside that is lifted
                // outside or on another item just clears the highlight, and so does a press
                // outside lifted on an item.
                if (pressed < 0 && i < 0) {
                    open = false;       // a tap elsewhere
                } else if (i >= 0 && i == pressed && enabled(items[static_cast<size_t>(i)])) {
                    chosen = items[static_cast<size_t>(i)].id;
                    open = false;
                } else {
                    select(-1);
                }
                pressed = -1;
                break;
            }
            case WM_RBUTTONUP: open = false; break;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE) {
                    open = false;
                } else if (msg.wParam == VK_UP || msg.wParam == VK_DOWN) {
                    // Greyed items are skipped and the ends wrap round. If no item is enabled,
                    // step gives -1 and the highlight is cleared.
                    select(step(menu, selected, msg.wParam == VK_DOWN ? 1 : -1));
                } else if (msg.wParam == VK_RETURN && selected >= 0) {
                    chosen = items[static_cast<size_t>(selected)].id;
                    open = false;
                }
                break;
            case WM_KEYUP:
            case WM_CHAR: break;   // the menu has the keyboard while it is up
            case WM_CLOSE:
                // Put back in the queue so that the window closes after this loop has ended, not
                // while the menu is still up.
                post_message(msg.hwnd, msg.message, msg.wParam, msg.lParam);
                open = false;
                break;
            // Other messages still reach their windows, so the program keeps handling them while
            // the menu is open.
            default: dispatch_message(msg); break;
            }
        }
    }
    {
        auto lk = s.lock();
        s.restore_region(under);
        s.mark_dirty();
    }
    // Cleared after the restore, so once popup_showing turns false the pixels beneath are back.
    st.showing = false;
    trace("popup", "choose 0x%04X", chosen);
    return chosen;
}

void popup_script_answer(uint32_t id) {
    auto& st = S();
    std::lock_guard lk(st.m);
    // Answers are used first in, first out, one for each tracked menu that has items; an empty
    // menu returns before taking one.
    st.script.push_back(id);
}

bool popup_showing() { return S().showing.load(); }

}  // namespace plat
