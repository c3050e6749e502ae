// The reminder list screen: a list box of the reminders sorted by time, with paging, selection,
// adding, editing (reminders_edit.cpp), deleting and saving.
#include <cstdio>
#include <cstdint>
#include <memory>

#include "reminders.h"

#include "frame/Settings.h"
#include "device/tones.h"
#include "language/function.h"
#include "platform/trace.h"
#include "ui/ListBox.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

namespace {

// Shows the reminders in a sorted list box and runs its key menu until the user leaves.
// RemindersScreen fills the box with reminder ids, publishes it through the pointer below and runs
// the menu; the key handlers reach the box through that pointer and do nothing to it while it is
// null. Rows hold no reminder data: drawing and comparing look each id up in Reminders. A handler
// that changes the store makes the matching change to the box, and the OK handler saves the store.
ui::ListBox* g_rem_list = nullptr;

// The list holds ids (stored in the item pointer); a row looks its reminder up.
intptr_t rem_id_of(const void* item) { return reinterpret_cast<intptr_t>(item); }

// An id that finds no record compares equal to whatever it is measured against, so a missing
// reminder never reaches the dereference in ReminderCompare.
int RemListCompare(const void* a, const void* b) {
    const ReminderRecord* ra = RemindersGet(Reminders, static_cast<int>(rem_id_of(a)));
    const ReminderRecord* rb = RemindersGet(Reminders, static_cast<int>(rem_id_of(b)));
    if (!ra || !rb) return 0;
    return ReminderCompare(*ra, *rb);
}

void RemListDraw(const ui::ListBoxRow* row) {
    const ReminderRecord* r = RemindersGet(Reminders, static_cast<int>(rem_id_of(row->item)));
    const plat::ScreenRect& rc = row->rect;
    ui::FillRectColor(rc.left, rc.top, rc.right, rc.bottom, row->selected ? 0xF5D2BE : ui::WHITE);
    // The background is painted before this test, so a row whose id finds no record comes out
    // blank instead of keeping old pixels.
    if (!r) return;
    const plat::LocalTime when = ReminderDateFromTime(ReminderTime(*r));
    const plat::LocalTime now = plat::local_time();
    // Red for today and grey for the past, dark enough to read at 3:1 or better on the
    // selected row's light blue as well as on white.
    uint32_t colour = ui::BLACK;
    // Today is tested before the past. A reminder for 9:00 today is therefore still red at 15:00,
    // and grey is left for reminders of earlier days.
    if (when.year == now.year && when.month == now.month && when.day == now.day) colour = 0x0000C0;
    else if (ReminderTime(*r) < ReminderTimeNow()) colour = 0x666666;
    char date[48] = "", time[48] = "";
    language::FormatDateTime(when, language::DT_INSERTED_DATE, date, sizeof date);
    language::FormatDateTime(when, language::DT_INSERTED_TIME, time, sizeof time);
    const uint32_t back = row->selected ? 0xF5D2BE : ui::WHITE;
    plat::Rect text_rect;
    text_rect.top = rc.top;
    text_rect.bottom = rc.bottom;
    // Three columns at fixed offsets from the row's left edge: the date at 10 to 119, the time at
    // 120 to 209, the text from 210 to 4 short of the right edge. One rectangle serves all three,
    // so both its sides must be set before each draw.
    text_rect.left = rc.left + 10;
    text_rect.right = rc.left + 119;
    ui::DrawTextInRect(back, colour, 2, date, text_rect, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    text_rect.left = rc.left + 120;
    text_rect.right = rc.left + 209;
    ui::DrawTextInRect(back, colour, 2, time, text_rect, plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE);
    text_rect.left = rc.left + 210;
    text_rect.right = rc.right - 4;
    ui::DrawTextInRect(back, colour, 2, r->text.c_str(), text_rect,
                       plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
}

void RemPageUpOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE && g_rem_list) g_rem_list->PageUp(1);
}
void RemPageDownOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE && g_rem_list) g_rem_list->PageDown(1);
}
void RemUpOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE && g_rem_list && g_rem_list->m_iSelected > 0)
        g_rem_list->Select(g_rem_list->m_iSelected - 1, 1);
}
void RemDownOpt(int action, int, const ui::MenuItem*) {
    // The selection stops at the last row: with 5 items and row 4 selected, 4 + 1 < 5 fails and
    // nothing moves.
    if (action == ui::MENU_INCREASE && g_rem_list && g_rem_list->m_iSelected + 1 < g_rem_list->m_iItems)
        g_rem_list->Select(g_rem_list->m_iSelected + 1, 1);
}

void RemDeleteOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_rem_list || g_rem_list->m_iItems == 0) return;
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_DELETE_REMINDER_SURE_Q) != ui::MB_ANSWER_YES) return;
    const int index = g_rem_list->m_iSelected;
    // The id is read from the row while the row still exists; the row itself goes afterwards, by
    // the index taken before either deletion.
    RemindersDelete(Reminders, static_cast<int>(rem_id_of(g_rem_list->GetItem(index))));
    g_rem_list->Delete(index, 1);
}

void RemNewOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_rem_list) return;
    int id = 0;
    const bool added = ReminderAddNew(Reminders, &id) != 0;
    // The menu is resumed before the box is touched and redrawn after it, also when nothing was
    // added.
    ui::MenuResume();
    if (added) {
        // The id is widened to pointer size before it becomes an item pointer. A negative result
        // means there is no row to select, and the selection then stays where it was.
        const int index = g_rem_list->Insert(reinterpret_cast<void*>(static_cast<intptr_t>(id)), 0, 0);
        if (index >= 0) g_rem_list->Select(index, 0);
    }
    ui::MenuRedraw();
}

void RemEditOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_rem_list || g_rem_list->m_iItems == 0) return;
    const int index = g_rem_list->m_iSelected;
    // The item carries the id, not an address, so the same value can be inserted again after its
    // row has been deleted.
    void* item = g_rem_list->GetItem(index);
    const bool changed = ReminderEditById(Reminders, static_cast<int>(rem_id_of(item))) != 0;
    ui::MenuResume();
    if (changed) {
        // The time may have changed: the entry goes to its sorted place again.
        g_rem_list->Delete(index, 0);
        const int at = g_rem_list->Insert(item, 0, 0);
        if (at >= 0) g_rem_list->Select(at, 0);
    }
    ui::MenuRedraw();
}

// The OK key's draw action also paints the list box, so a key table of this screen needs an item
// with this handler.
void RemOkOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        if (g_rem_list) g_rem_list->Draw();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // A failed save sounds the tone, and MenuOk is called all the same.
    if (!RemindersSave(Reminders, 0)) device::Rasp();
    ui::MenuOk(action, key, item);
}

const ui::MenuItem kReminderListItems[] = {
    {RemPageUpOpt, -1, 1, ui::KeyAt(0, 0), 1, ui::PROMPT_PAGE_UP},
    {RemUpOpt, -1, 1, ui::KeyAt(1, 0), 1, ui::PROMPT_ARROW_UP},
    {RemDownOpt, -1, 1, ui::KeyAt(2, 0), 1, ui::PROMPT_ARROW_DOWN},
    {RemPageDownOpt, -1, 1, ui::KeyAt(3, 0), 1, ui::PROMPT_PAGE_DOWN},
    {RemNewOpt, -1, 1, ui::KeyAt(4, 2), 1, ui::PROMPT_NEW_REMINDER},
    {RemEditOpt, -1, 1, ui::KeyAt(4, 3), 1, ui::PROMPT_EDIT_REMINDER},
    {RemDeleteOpt, -1, 1, ui::KeyAt(4, 4), 1, ui::PROMPT_DELETE_REMINDER},
    ui::CancelItem(ui::KeyAt(4, 7), 9),
    {RemOkOpt, -1, 1, ui::KeyAt(4, 8), 9, ui::PROMPT_OK},
};
const ui::MenuTab kReminderListMenu = {0, kReminderListItems};
TOLVERN_MENU_AUDIT(kReminderListMenu, "", RemindersScreen);

// The selection techniques that force the 5 x 9 layout: the page keys move down to rows 3
// and 4 and an OK key takes the top left.
const ui::MenuItem kReminderListForcedItems[] = {
    {RemOkOpt, -1, 1, ui::KeyAt(0, 0), 1, ui::PROMPT_OK},
    {RemUpOpt, -1, 1, ui::KeyAt(1, 0), 1, ui::PROMPT_ARROW_UP},
    {RemDownOpt, -1, 1, ui::KeyAt(2, 0), 1, ui::PROMPT_ARROW_DOWN},
    {RemPageUpOpt, -1, 1, ui::KeyAt(3, 0), 1, ui::PROMPT_PAGE_UP},
    {RemPageDownOpt, -1, 1, ui::KeyAt(4, 0), 1, ui::PROMPT_PAGE_DOWN},
    {RemNewOpt, -1, 1, ui::KeyAt(4, 2), 1, ui::PROMPT_NEW_REMINDER},
    {RemEditOpt, -1, 1, ui::KeyAt(4, 3), 1, ui::PROMPT_EDIT_REMINDER},
    {RemDeleteOpt, -1, 1, ui::KeyAt(4, 4), 1, ui::PROMPT_DELETE_REMINDER},
    ui::CancelItem(ui::KeyAt(4, 7), 9),
    {RemOkOpt, -1, 1, ui::KeyAt(4, 8), 9, ui::PROMPT_OK},
};
const ui::MenuTab kReminderListForcedMenu = {0, kReminderListForcedItems};

// The screen audit opens the forced form under selection technique 1.
void AuditForcedList() {
    // RemindersScreen picks its layout when it opens, so the setting has to change before the call
    // and is put back after it.
    const int saved = frame::status.SelTech;
    frame::IntSettingSet(frame::status.SelTech, 1);
    RemindersScreen();
    frame::IntSettingSet(frame::status.SelTech, saved);
}
TOLVERN_MENU_AUDIT(kReminderListForcedMenu, "", AuditForcedList);

}  // namespace

void RemindersScreen() {
    Reminders.screen_open = 1;
    // Right of the first key column, from the top of the grid to the bottom key row.
    plat::ScreenRect rect{};
    rect.left = 94;
    rect.top = 146;
    rect.right = 794;
    // 146 + 4 * 88 - 1 = 497, the last pixel line above the key row that starts at 498.
    rect.bottom = 146 + 4 * 88 - 1;
    // Asked once, so that the table and its count come from the same answer: the forced table has
    // 10 items, the other 9.
    const bool forced = ui::SelTechForcesLayout();
    const ui::MenuTab* menu = forced ? &kReminderListForcedMenu : &kReminderListMenu;
    const int count = forced ? ui::MenuCount(kReminderListForcedItems) : ui::MenuCount(kReminderListItems);
    auto list = std::make_unique<ui::ListBox>(rect, 44, REMINDERS_MAX, RemListDraw, menu);
    // Set before the first insert, because the comparison decides where each inserted row goes.
    list->m_pfnCompare = RemListCompare;
    for (int i = 0; i < Reminders.m_iReminders; ++i)
        list->Insert(reinterpret_cast<void*>(static_cast<intptr_t>(Reminders.item[i]->Get(RP_ID))), 0, 0);
    // Published once the box is filled and cleared before the box is destroyed, so no handler
    // finds a box that is gone.
    g_rem_list = list.get();
    ui::MenuRun(menu, count, ui::PROMPT_REMINDERS_MENU, 1, 1, 0);
    g_rem_list = nullptr;
    list.reset();
    Reminders.screen_open = 0;
}

}  // namespace apps
