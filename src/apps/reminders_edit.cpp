// The reminder edit screen and adding a reminder, with the rules the sub-screens share: the
// key grids of the three layouts, the time pad's entry, the date picker's months and the
// repeat counts.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "reminders_screens.h"

#include "frame/crt.h"
#include "device/tones.h"
#include "language/function.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/textentry.h"

namespace apps {

// Menu option functions get no record passed, so the edit screen shares its state here: EditIn
// puts the working copy in work, the option functions change it and set ok, and RemLayout notes
// the layout that the drawing reads.
RemScreenState g_rem_screen;

// ---------------------------------------------------------------- layouts

namespace {

//                                 layout  pitch    type rows columns
constexpr RemGrid kRemGrids[] = {{1, 88, 91, 1, 5, 9}, {7, 79, 75, 7, 6, 10}, {5, 66, 65, 5, 7, 12}};

// Matters in layout 1 only; in the other layouts RemKey puts the grid's own key type in its place.
inline constexpr int kMenuExitKeyType = 9;

}  // namespace

// A pure lookup, null for an unknown layout. Unlike RemLayout it leaves g_rem_screen alone, so it
// can be used outside an open screen.
const RemGrid* RemGridOf(int layout) {
    for (const RemGrid& g : kRemGrids)
        if (g.layout == layout) return &g;
    return nullptr;
}

// Also records the layout in g_rem_screen, so a screen must call it before anything is drawn.
const RemGrid& RemLayout(int layout) {
    const RemGrid* g = RemGridOf(layout);
    if (!g) {
        FRAME_CHECK(false);
        // If the check lets the program go on, the layout last recorded is used, and failing that
        // the first grid.
        g = RemGridOf(g_rem_screen.layout);
    }
    if (!g) g = &kRemGrids[0];
    g_rem_screen.layout = g->layout;
    return *g;
}

// Column 2 in layout 7 lies 2 * 79 = 158 pixels right of the grid's left edge.
int RemKeyX(const RemGrid& g, int column) { return ui::KEY_GRID_LEFT + column * g.pitch_x; }
int RemKeyY(const RemGrid& g, int row) { return ui::KEY_GRID_TOP + row * g.pitch_y; }

// In layout 1 the key's place alone is given and the caller's key type counts. The other layouts
// take the grid's key type and get explicit pixel positions from the grid's pitch.
ui::MenuItem RemKey(const RemGrid& g, ui::OptionFn fn, int row, int column, int text, int keytype1) {
    ui::MenuItem item{fn, -1, 1, ui::KeyAt(row, column), static_cast<uint8_t>(g.layout == 1 ? keytype1 : g.keytype), text};
    if (g.layout != 1) {
        item.x = RemKeyX(g, column);
        item.y = RemKeyY(g, row);
    }
    return item;
}

// Cancel and OK take the last two columns of the bottom row: row 4, columns 7 and 8 in layout 1;
// row 6, columns 10 and 11 in layout 5.
ui::MenuItem RemCancelKey(const RemGrid& g, ui::OptionFn fn) {
    return RemKey(g, fn, g.rows - 1, g.columns - 2, ui::PROMPT_CANCEL, kMenuExitKeyType);
}

ui::MenuItem RemOkKey(const RemGrid& g, ui::OptionFn fn) {
    return RemKey(g, fn, g.rows - 1, g.columns - 1, ui::PROMPT_OK, kMenuExitKeyType);
}

// An extra OK at row 0, column 0, independent of the grid; BuildEditItems counts it only when
// SelTechForcesLayout says so.
ui::MenuItem RemForcedOkKey(ui::OptionFn fn) { return {fn, -1, 1, ui::KeyAt(0, 0), 1, ui::PROMPT_OK}; }

// The prompt's text serves as the format, so it may hold one %s for the title and no other
// conversion. A longer result is cut to MAX_MENU_MSG characters.
std::string RemTitle(int prompt, const ReminderRecord& r) {
    char buffer[ui::MAX_MENU_MSG + 1];
    snprintf(buffer, sizeof buffer, ui::PromptText(prompt), r.text.c_str());
    return buffer;
}

ReminderRecord RemAuditRecord() {
    ReminderRecord r;
    r.SetText("Take the tablets");
    ReminderSetDateTime(r, plat::local_time());
    // Hour and minute come after ReminderSetDateTime, which would otherwise put the current time
    // over them.
    r.Set(RP_HOUR, 8);
    r.Set(RP_MINUTE, 30);
    r.Set(RP_REPEAT_TYPE, REPEAT_DAILY);
    r.Set(RP_REPEAT_INTERVAL, 3);
    r.Set(RP_SOUND, 1);
    return r;
}

// ---------------------------------------------------------------- the time pad's entry

bool TimePadKey(TimePadEntry& e, char key) {
    const size_t length = strlen(e.text);
    const bool colon = strchr(e.text, ':') != nullptr;
    if (key >= '0' && key <= '9') {
        // Four digits without a colon ("1230") or five characters with one ("12:30"). Only the
        // length is checked here: "8:300" can be keyed in, and TimePadRead refuses it because 300
        // is no minute.
        if (!(length < 4 || (length == 4 && colon))) return false;
    } else if (key == ':') {
        // At most two characters may stand before the colon.
        if (colon || length >= 3) return false;
    } else if (key == '\b') {
        // Del on an empty entry changes nothing but still counts as accepted.
        if (length) e.text[length - 1] = 0;
        return true;
    } else {
        return false;
    }
    // length is at most 4 here, so the closing zero goes no further than text[5], the last
    // element.
    e.text[length] = key;
    e.text[length + 1] = 0;
    return true;
}

// Expects an entry as TimePadKey builds it. hour and minute are written only on success, so the
// caller's values survive a refused entry.
bool TimePadRead(const char* entry, bool twelve, bool pm, int* hour, int* minute) {
    int h = 0, m = 0;
    const char* colon = strchr(entry, ':');
    if (colon) {
        // Something must precede the colon and at least two digits must follow: "8:5" is refused,
        // not taken for 8:05 or 8:50.
        if (colon == entry || strlen(colon + 1) < 2) return false;
        h = atoi(entry);
        m = atoi(colon + 1);
    } else {
        // Without a colon the last two digits are the minutes: "830" gives 8 and 30, "1230" gives
        // 12 and 30. Two digits such as "45" would leave no hour and are refused.
        if (strlen(entry) < 3) return false;
        const int value = atoi(entry);
        h = value / 100;
        m = value % 100;
    }
    if (m < 0 || m > 59) return false;
    if (twelve) {
        if (h < 1 || h > 12) return false;
        // 12 becomes 0 before pm adds its 12 hours, so 12:15 am is 0:15, 12:15 pm is 12:15 and
        // 1:15 pm is 13:15.
        if (h == 12) h = 0;
        if (pm) h += 12;
    } else if (h < 0 || h > 23) {
        // A time past 23:59 is refused as it is in the 12-hour format, never clamped to
        // another time the user did not enter.
        return false;
    }
    *hour = h;
    *minute = m;
    return true;
}

// ---------------------------------------------------------------- the date picker's months

void CalendarStep(int& month, int& year, int step) {
    // Months are counted in one running number so that the year changes by itself: January 2011 is
    // 24132, one back is 24131, which divides into 2010 and month 12. Only the sign of step
    // counts, and 0 goes forward.
    int index = year * 12 + (month - 1) + (step < 0 ? -1 : 1);
    // At either end the month stays where it is.
    index = std::clamp(index, CALENDAR_FIRST_YEAR * 12, CALENDAR_LAST_YEAR * 12 + 11);
    year = index / 12;
    month = index % 12 + 1;
}

int CalendarWeekday(int year, int month, int day) {
    // Sakamoto's method over the Gregorian calendar.
    static const int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year.
    if (month < 3) year -= 1;
    // 1 January 2010 counts as 2009: 2009 + 502 - 20 + 5 + 0 + 1 = 2497, remainder 5, a Friday.
    return (year + year / 4 - year / 100 + year / 400 + kOffset[(month - 1) % 12] + day) % 7;
}

int CalendarDayPlace(int layout, int year, int month, int day) {
    const RemGrid* g = RemGridOf(layout);
    if (!g) g = &kRemGrids[0];
    const int first_column = g->layout == 5 ? 3 : 2;
    const int first_row = g->layout == 5 ? 1 : 0;
    // Number of rows the weeks may use. Layout 1 has five, so a sixth week goes back to row 0: in
    // May 2010, which begins on a Saturday, the 30th lands at row 0, column 2. That place is free,
    // because a sixth week occurs only when the month begins on a Friday or Saturday, and it holds
    // just a Sunday and perhaps a Monday.
    const int wrap = g->layout == 1 ? 5 : g->layout == 7 ? 6 : 7;
    // The week row: days before this one, counted from the Sunday of the first week.
    const int week = (CalendarWeekday(year, month, 1) + day - 1) / 7;
    const int row = (first_row + week) % wrap;
    const int column = first_column + CalendarWeekday(year, month, day);
    return ui::KeyAt(row, column);
}

// ---------------------------------------------------------------- repeat counts

int RepeatLimit(int type) {
    switch (type) {
        case REPEAT_HOURLY: return 24;
        case REPEAT_DAILY: return 30;
        case REPEAT_WEEKLY: return 8;
        case REPEAT_MONTHLY: return 12;
        case REPEAT_YEARLY: return 1;
        // Once and unknown types have no count. RepeatStoredCount raises this 0 to 1, and
        // RepeatText then shows the plain name.
        default: return 0;
    }
}

// The inner max keeps the upper bound from falling below the lower one, which std::clamp does not
// allow. Daily with 45 gives 30; Once with 7 gives 1.
int RepeatStoredCount(int type, int count) { return std::clamp(count, 1, std::max(1, RepeatLimit(type))); }

std::string RepeatText(int type, int count) {
    // Both tables are indexed by the ReminderRepeat value and must keep its order. A 0 in kEvery
    // marks a type that has no wording with a count.
    static const int kName[6] = {ui::PROMPT_REPEAT_ONCE,    ui::PROMPT_REPEAT_HOURLY,  ui::PROMPT_REPEAT_DAILY,
                                 ui::PROMPT_REPEAT_WEEKLY,  ui::PROMPT_REPEAT_MONTHLY, ui::PROMPT_REPEAT_YEARLY};
    static const int kEvery[6] = {0, ui::PROMPT_REPEAT_EVERY_HOURS, ui::PROMPT_REPEAT_EVERY_DAYS,
                                  ui::PROMPT_REPEAT_EVERY_WEEKS, ui::PROMPT_REPEAT_EVERY_MONTHS, 0};
    type = std::clamp(type, 0, 5);
    count = std::min(count, RepeatLimit(type));
    // Weekly with 12 is first held to 8 and shown with its count; Hourly with 1 gets the plain
    // name.
    if (count < 2 || !kEvery[type]) return ui::PromptText(kName[type]);
    char text[64];
    snprintf(text, sizeof text, ui::PromptText(kEvery[type]), count);
    return text;
}

// ---------------------------------------------------------------- the edit screen

namespace {

// Seven keys and the forced OK. BuildEditItems writes all eight entries even when it reports
// seven, so the array may not be smaller.
inline constexpr int kEditItems = 8;
ui::MenuItem g_edit_items[kEditItems];
const ui::MenuTab kReminderEditMenu = {0, g_edit_items};

// Asks a title: the text entry with the current one given; false when cancelled or empty.
bool AskTitle(std::string& title) {
    char buffer[REMINDER_TEXT_MAX + 1];
    snprintf(buffer, sizeof buffer, "%s", title.c_str());
    int length = 0;
    if (!vocab::EditTextBuffer(REMINDER_TEXT_MAX, buffer, &length, ui::PromptText(ui::PROMPT_REMINDER_TITLE_ENTRY), 0,
                               nullptr, 0))
        return false;
    // The text is ended at the reported length, which is clamped so that the index stays inside
    // the buffer. title is replaced only after this, so a cancelled or empty entry leaves it
    // alone.
    buffer[std::clamp(length, 0, REMINDER_TEXT_MAX)] = 0;
    if (!buffer[0]) return false;
    title = buffer;
    return true;
}

// Relies on the ten sound prompts following each other from PROMPT_SOUND_NONE, in the order of the
// stored sound numbers.
const char* SoundName(int sound) { return ui::PromptText(ui::PROMPT_SOUND_NONE + std::clamp(sound, 0, 9)); }

// The summary right of the keys on grey: title, date, time, repetition and sound, one key
// height a line.
void DrawEditSummary() {
    // Dereferenced without a test: EditIn must have called RemLayout first, so that the recorded
    // layout is a known one.
    const RemGrid& g = *RemGridOf(g_rem_screen.layout);
    const ReminderRecord& r = g_rem_screen.work;
    // Must agree with the first row in BuildEditItems, or the lines no longer stand beside the
    // keys that change them.
    const int first_row = g.layout == 1 ? 0 : 1;
    // From the column after the change keys up to the Cancel column, which in layout 1 shares its
    // row with the last summary line.
    const int left = RemKeyX(g, 2), right = RemKeyX(g, g.columns - 2) - 4;
    const int top = RemKeyY(g, first_row), bottom = RemKeyY(g, first_row + 5) - 4;
    ui::FillRectColor(left, top, right, bottom, 0xDDDDDD);
    ui::MenuTracePanel(left, top, right, bottom, "reminder summary");
    const plat::LocalTime when = ReminderDateFromTime(ReminderTime(r));
    char date[48] = "", time[48] = "";
    language::FormatDateTime(when, language::DT_INSERTED_DATE, date, sizeof date);
    language::FormatDateTime(when, language::DT_INSERTED_TIME, time, sizeof time);
    const std::string repeat = RepeatText(r.Get(RP_REPEAT_TYPE), r.Get(RP_REPEAT_INTERVAL));
    // In the order of the keys in BuildEditItems. The pointers stay valid because the record and
    // repeat outlive the loop.
    const char* lines[5] = {r.text.c_str(), date, time, repeat.c_str(), SoundName(r.Get(RP_SOUND))};
    for (int i = 0; i < 5; ++i) {
        plat::Rect rect{left + 10, top + i * g.pitch_y, right - 6, top + (i + 1) * g.pitch_y - 4};
        ui::DrawTextInRect(0xDDDDDD, ui::BLACK, 7, lines[i], rect,
                           plat::DT_LEFT | plat::DT_VCENTER | plat::DT_SINGLELINE | ui::DT_CUT_ELLIPSIS);
    }
}

void EditTitleOpt(int action, int, const ui::MenuItem*) {
    // The summary is drawn from this key's draw action; the other edit options ignore that action,
    // so it is painted by one key alone.
    if (action == ui::MENU_DRAW) {
        DrawEditSummary();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // The entry works on a copy, so a cancelled one leaves the working record as it was.
    std::string title = g_rem_screen.work.text;
    if (AskTitle(title)) g_rem_screen.work.SetText(title);
    ui::MenuResume();
    ui::MenuRedraw();
}

void EditDateOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The result is not needed: the picker stores a date in the working copy only when a day was
    // chosen, and the menu is redrawn in both cases.
    ReminderPickDate(g_rem_screen.work);
    ui::MenuResume();
    ui::MenuRedraw();
}

void EditTimeOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ReminderPickTime(g_rem_screen.work, 1);
    ui::MenuResume();
    ui::MenuRedraw();
}

void EditRepeatOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ReminderPickRepeat(g_rem_screen.work, 1);
    ui::MenuResume();
    ui::MenuRedraw();
}

void EditSoundOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ReminderPickSound(g_rem_screen.work, 1);
    ui::MenuResume();
    ui::MenuRedraw();
}

void EditOkOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // The flag is how EditIn learns, once MenuRun has returned, that the screen was left with OK.
    g_rem_screen.ok = 1;
    ui::MenuOk(action, key, item);
}

void EditCancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    g_rem_screen.ok = 0;
    ui::MenuCancel(action, key, item);
}

int BuildEditItems(const RemGrid& g) {
    const int row = g.layout == 1 ? 0 : 1;
    int n = 0;
    g_edit_items[n++] = RemKey(g, EditTitleOpt, row, 1, ui::PROMPT_CHANGE_TITLE);
    g_edit_items[n++] = RemKey(g, EditDateOpt, row + 1, 1, ui::PROMPT_CHANGE_DATE);
    g_edit_items[n++] = RemKey(g, EditTimeOpt, row + 2, 1, ui::PROMPT_CHANGE_TIME);
    g_edit_items[n++] = RemKey(g, EditRepeatOpt, row + 3, 1, ui::PROMPT_CHANGE_REPEAT);
    g_edit_items[n++] = RemKey(g, EditSoundOpt, row + 4, 1, ui::PROMPT_CHANGE_SOUND);
    g_edit_items[n++] = RemCancelKey(g, EditCancelOpt);
    g_edit_items[n++] = RemOkKey(g, EditOkOpt);
    g_edit_items[n] = RemForcedOkKey(EditOkOpt);
    // The eighth entry is always filled but reaches the menu only through this count.
    return ui::SelTechForcesLayout() ? n + 1 : n;
}

int EditIn(ReminderRecord& r, int layout) {
    const RemGrid& g = RemLayout(layout);
    // All editing happens on this copy; r is written only after OK, so any other way out leaves it
    // untouched.
    g_rem_screen.work = r;
    g_rem_screen.ok = 0;
    const int count = BuildEditItems(g);
    ui::MenuRun(&kReminderEditMenu, count, ui::PROMPT_EDIT_REMINDER, 0, 1, 0);
    if (!g_rem_screen.ok) return 0;
    ReminderRecord& w = g_rem_screen.work;
    // A reminder already done or snoozed becomes active again only when its time is strictly
    // ahead. With a time now or in the past it keeps its state.
    if (ReminderTime(w) > ReminderTimeNow()) w.Set(RP_STATE, REMINDER_PENDING);
    w.changed = 1;
    // Copies the changed flag too; for a record in the list, that flag makes the next
    // RemindersSave write the file.
    r = w;
    return 1;
}


// The layout is a template argument, so each layout yields a function without parameters that the
// audit entries below can name. The edited record is thrown away.
template <int Layout>
void AuditEdit() {
    ReminderRecord r = RemAuditRecord();
    EditIn(r, Layout);
}
TOLVERN_MENU_AUDIT(kReminderEditMenu, "", AuditEdit<1>);
TOLVERN_MENU_AUDIT(kReminderEditMenu, "6x10", AuditEdit<7>);
TOLVERN_MENU_AUDIT(kReminderEditMenu, "7x12", AuditEdit<5>);

}  // namespace

int ReminderEdit(ReminderRecord& r) { return EditIn(r, ui::MenuPageLayout()); }

// An unknown id gives 0, the same as leaving the screen without OK.
int ReminderEditById(ReminderList& list, int id) {
    ReminderRecord* r = RemindersGet(list, id);
    return r ? ReminderEdit(*r) : 0;
}

int ReminderAddNew(ReminderList& list, int* id) {
    ReminderRecord r;
    // The pickers start from a record that already holds the current date and time.
    ReminderSetDateTime(r, plat::local_time());
    r.Set(RP_ID, NewReminderId(list));
    std::string title;
    if (!AskTitle(title)) return 0;
    r.SetText(title);
    // Without a title, date or time there is no reminder, so cancelling any of them drops it with
    // the list unchanged. The time is asked only after a date was chosen.
    if (!ReminderPickDate(r) || !ReminderPickTime(r, 0)) return 0;
    // Cancelling the repeat or sound screen does not end the adding; it falls back to Once and to
    // sound 0.
    if (!ReminderPickRepeat(r, 0)) r.Set(RP_REPEAT_TYPE, REPEAT_ONCE);
    if (!ReminderPickSound(r, 0)) r.Set(RP_SOUND, 0);
    // RemindersAdd stores its own copy, so the local record may go out of scope. When the list
    // takes no more, the tone sounds and *id stays unwritten.
    if (!RemindersAdd(list, r)) {
        device::Rasp();
        return 0;
    }
    list.list_changed = 1;
    if (id) *id = r.Get(RP_ID);
    return 1;
}

}  // namespace apps
