// The reminder sub-screens: the date picker (a month of day keys), the time pad, the repeat
// screen and the sound screen. Each works on the screens' state and stores its values in the
// record only when left with OK.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "reminders_screens.h"

#include "frame/Settings.h"
#include "device/tones.h"
#include "language/function.h"
#include "speech/synth.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps {

namespace {

// Runs four menus that edit one reminder's date, time, repeat and sound. Each Pick function loads
// the record's values or defaults into the shared state S, fills a file-level item table and runs
// the menu loop, during which the option functions change only S. After the loop it tests
// S.chosen_day or S.ok and either returns 0 with the record untouched or writes the values, sets
// r.changed and returns 1. Where a choice changes which keys exist, the option rebuilds the table
// in place and hands the new count to ui::MenuSetCurrent before it redraws.
RemScreenState& S = g_rem_screen;

inline constexpr uint32_t kChosenColour = ui::WHITE;
inline constexpr uint32_t kOtherColour = 0xB4B4B4;

// S.ok is set before ui::MenuOk takes over, since the Pick function reads it as soon as its menu
// loop returns.
void SubOkOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    S.ok = 1;
    ui::MenuOk(action, key, item);
}

void SubCancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    S.ok = 0;
    ui::MenuCancel(action, key, item);
}

// A key whose face the option draws: the text on the colour. The keys an option draws have
// the key type of menu keys in layout 1 and the grid's own key type in the others.
void DrawFace(int key, const char* text, uint32_t colour) {
    const RemGrid& g = *RemGridOf(S.layout);
    ui::MenuKeyText(key, g.layout == 1 ? 1 : g.keytype, text, 1, colour | ui::COLOR_FILL, 0);
}

// ---------------------------------------------------------------- the date picker

inline constexpr int kDateFixedItems = 4;
// The four fixed keys and the 31 days of the longest month fill the table exactly; a fifth fixed
// key needs kDateFixedItems raised.
ui::MenuItem g_date_items[kDateFixedItems + 31];
const ui::MenuTab kReminderDateMenu = {0, g_date_items};
int g_date_count = 0;

void DayOpt(int action, int key, const ui::MenuItem*) {
    // The low byte of a key holds the row in its high four bits and the column in its low four,
    // the same form in which BuildDateItems indexes the table. A place without a day holds 0 and
    // is ignored.
    const int day = S.day_at_key[key & 0xFF];
    if (!day) return;
    if (action == ui::MENU_DRAW) {
        const plat::LocalTime now = plat::local_time();
        // Both dates are packed as year, month, day, so comparing the numbers compares the dates:
        // 9 March 2025 becomes 20250309.
        const int here = S.year * 10000 + S.month * 100 + day, today = now.year * 10000 + now.month * 100 + now.day;
        const uint32_t colour = here > today ? ui::WHITE : here < today ? 0xBEBEBE : 0x0033FF;
        char text[16];
        // The weekday number indexes the prompt text directly, so a translated prompt needs one
        // single-byte letter for each weekday, in the order CalendarWeekday counts them.
        snprintf(text, sizeof text, " %d  %c", day, ui::PromptText(ui::PROMPT_WEEKDAY_LETTERS)[CalendarWeekday(S.year, S.month, day)]);
        DrawFace(key, text, colour);
    } else if (action == ui::MENU_INCREASE) {
        // Pressing a day both chooses it and closes the menu, so this screen has no OK key. Any
        // value other than 0 tells PickDateIn to store the date.
        S.chosen_day = day;
        ui::MenuEnd();
    }
}

void MonthNameOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) return;
    char text[64];
    // The month prompts must follow each other from PROMPT_JANUARY on: month 3 takes the text two
    // after it.
    snprintf(text, sizeof text, "%s\n%d", ui::PromptText(ui::PROMPT_JANUARY + S.month - 1), S.year);
    DrawFace(key, text, ui::WHITE);
}

int BuildDateItems(const RemGrid& g);

void MonthStepOpt(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    // One function serves both arrow keys and tells them apart by the item's label, so changing
    // the label in BuildDateItems also changes the direction.
    CalendarStep(S.month, S.year, item->text == ui::PROMPT_ARROW_UP ? -1 : 1);
    // Months differ in length and in where their days fall, so both the table and its count must
    // be renewed before the redraw.
    ui::MenuSetCurrent(&kReminderDateMenu, BuildDateItems(*RemGridOf(S.layout)));
    ui::MenuRedraw();
}

int BuildDateItems(const RemGrid& g) {
    int n = 0;
    g_date_items[n++] = g.layout == 1 ? RemKey(g, SubCancelOpt, 0, 0, ui::PROMPT_CANCEL)
                                      : RemKey(g, SubCancelOpt, g.rows - 1, g.columns - 1, ui::PROMPT_CANCEL);
    g_date_items[n++] = RemKey(g, MonthStepOpt, 1, 0, ui::PROMPT_ARROW_UP);
    g_date_items[n++] = RemKey(g, MonthNameOpt, 2, 0, 0);
    g_date_items[n++] = RemKey(g, MonthStepOpt, 3, 0, ui::PROMPT_ARROW_DOWN);
    // Without clearing, a place used by the month shown before but not by this one would keep its
    // old day number.
    memset(S.day_at_key, 0, sizeof S.day_at_key);
    for (int day = 1; day <= DaysInMonth(S.month, S.year); ++day) {
        // The place packs the row and column as a key does: 0x25 would be row 2, column 5.
        const int place = CalendarDayPlace(g.layout, S.year, S.month, day);
        S.day_at_key[place] = static_cast<uint8_t>(day);
        g_date_items[n++] = RemKey(g, DayOpt, place >> 4, place & 15, 0);
    }
    g_date_count = n;
    return n;
}

// There is no editing argument: the picker always opens on the month held in the record.
int PickDateIn(ReminderRecord& r, int layout) {
    const RemGrid& g = RemLayout(layout);
    S.day = r.Get(RP_DAY);
    S.month = r.Get(RP_MONTH);
    S.year = r.Get(RP_YEAR);
    // A date before the calendar's first year opens at January of that year, whatever month the
    // record holds.
    if (S.year < CALENDAR_FIRST_YEAR) {
        S.year = CALENDAR_FIRST_YEAR;
        S.month = 1;
    }
    // S outlives the screen, so a day chosen on an earlier visit would otherwise be stored when
    // this one is cancelled.
    S.chosen_day = 0;
    const int count = BuildDateItems(g);
    ui::MenuRunLoop(&kReminderDateMenu, count, RemTitle(ui::PROMPT_REMINDER_DATE_TITLE, r).c_str(), 0, 1, 0);
    if (!S.chosen_day) return 0;
    r.Set(RP_DAY, S.chosen_day);
    r.Set(RP_MONTH, S.month);
    r.Set(RP_YEAR, S.year);
    // The weekday is worked out anew from the chosen date so that the record's four date fields
    // agree.
    r.Set(RP_DAY_OF_WEEK, CalendarWeekday(S.year, S.month, S.chosen_day));
    r.changed = 1;
    return 1;
}

// The layout is a template argument so that each registration below can name a function without
// parameters.
template <int Layout>
void AuditDate() {
    ReminderRecord r = RemAuditRecord();
    PickDateIn(r, Layout);
}
TOLVERN_MENU_AUDIT(kReminderDateMenu, "", AuditDate<1>);
TOLVERN_MENU_AUDIT(kReminderDateMenu, "6x10", AuditDate<7>);
TOLVERN_MENU_AUDIT(kReminderDateMenu, "7x12", AuditDate<5>);

// ---------------------------------------------------------------- the time pad

inline constexpr int kTimeItems = 16;
// BuildTimeItems fills 15 of these 16 places.
ui::MenuItem g_time_items[kTimeItems];
const ui::MenuTab kReminderTimeMenu = {0, g_time_items};

bool TwelveHour() { return frame::status.TimeFormat != 0; }

// The display box above the digits: the working time until the first key, then the entry.
void DrawTimeDisplay() {
    const RemGrid& g = *RemGridOf(S.layout);
    // Layout 5 sets the pad one row lower and one column further right. BuildTimeItems uses the
    // same shift, and the two must change together or the box leaves its place above the digits.
    const int shift = g.layout == 5 ? 1 : 0;
    // The box spans the three digit columns; the 4 taken off leaves a gap before the next key.
    const int left = RemKeyX(g, 3 + shift), right = RemKeyX(g, 6 + shift) - 4;
    const int top = RemKeyY(g, shift), bottom = RemKeyY(g, shift + 1) - 4;
    char text[48] = "";
    if (S.show_working) {
        plat::LocalTime t{};
        // The formatter takes a whole date and time, so a fixed date fills the fields that S does
        // not supply.
        t.year = 2024;
        t.month = t.day = 1;
        t.hour = S.hour;
        t.minute = S.minute;
        language::FormatDateTime(t, language::DT_INSERTED_TIME, text, sizeof text);
        // Only the digits: what follows the last one (the half of the day, a space) is cut.
        size_t end = strlen(text);
        while (end && (text[end - 1] < '0' || text[end - 1] > '9')) --end;
        // A text such as "2:30 PM" is left as "2:30"; the half of the day has its own key. A text
        // without digits becomes empty.
        text[end] = 0;
    } else {
        snprintf(text, sizeof text, "%s", S.entry.text);
    }
    // The whole box is filled first, so nothing of a longer earlier text stays beside a shorter
    // one.
    ui::FillRectColor(left, top, right, bottom, ui::WHITE);
    ui::Draw3DFrame(left, top, right - left + 1, bottom - top + 1);
    ui::MenuTracePanel(left, top, right, bottom, "time entry");
    plat::Rect rect{left + 4, top + 4, right - 3, bottom - 3};
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 6, text, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

// The character each key of the pad types, by key place.
char g_time_char_at_key[256];

void TimeKeyOpt(int action, int key, const ui::MenuItem* item) {
    const char c = g_time_char_at_key[key & 0xFF];
    if (action == ui::MENU_DRAW) {
        if (c != '\b') {
            const char text[2] = {c, 0};
            DrawFace(key, text, ui::WHITE);
        }
        return;
    }
    if (action != ui::MENU_INCREASE || !item || !c) return;
    // A refused key returns before show_working changes, so if nothing has been accepted yet the
    // working time stays on show and OK still keeps it.
    if (!TimePadKey(S.entry, c)) {
        device::Rasp();
        return;
    }
    // From the first accepted key on, the box shows the entry and TimeOkOpt reads the entry
    // instead of S.hour and S.minute.
    S.show_working = false;
    DrawTimeDisplay();
}

// Del: its draw action draws the display box.
void TimeDisplayOpt(int action, int key, const ui::MenuItem* item) {
    // The box is not a menu item, so it is drawn along with the Del key whenever the menu draws
    // its keys. Presses go on to TimeKeyOpt, which finds the backspace character for this key.
    if (action == ui::MENU_DRAW) DrawTimeDisplay();
    else TimeKeyOpt(action, key, item);
}

void HalfDayOpt(int action, int key, const ui::MenuItem*) {
    // A press flips the half and falls through to draw the new face; a draw action only draws it.
    if (action == ui::MENU_INCREASE) S.pm = !S.pm;
    else if (action != ui::MENU_DRAW) return;
    DrawFace(key, ui::PromptText(S.pm ? ui::PROMPT_PM : ui::PROMPT_AM), ui::WHITE);
}

void TimeOkOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    int hour = 0, minute = 0;
    bool valid = false;
    if (S.show_working) {
        // Nothing typed: the time shown is the one kept.
        hour = S.hour;
        minute = S.minute;
        valid = true;
    } else {
        // S.pm is passed along with the clock setting because the typed digits alone do not tell
        // the half of the day.
        valid = TimePadRead(S.entry.text, TwelveHour(), S.pm, &hour, &minute);
    }
    if (!valid) {
        device::Rasp();
        // A rejected entry is emptied, but show_working stays false, so the box then shows the
        // empty entry and not the earlier time. SubOkOpt is not reached, so the menu is not left.
        S.entry = TimePadEntry();
        ui::PromptBox(ui::MB_OK, ui::PROMPT_ENTER_VALID_TIME);
        DrawTimeDisplay();
        return;
    }
    // S takes the time only after the check, so a rejected entry cannot disturb the hour and
    // minute loaded from the record.
    S.hour = hour;
    S.minute = minute;
    SubOkOpt(action, key, item);
}

int BuildTimeItems(const RemGrid& g) {
    const int shift = g.layout == 5 ? 1 : 0;
    int n = 0;
    g_time_items[n++] = ui::SelTechForcesLayout() ? RemForcedOkKey(TimeOkOpt) : RemOkKey(g, TimeOkOpt);
    // The same key place may type another character, or none, in another layout, so old entries
    // must go first.
    memset(g_time_char_at_key, 0, sizeof g_time_char_at_key);
    // Builds the key and records its character under the key's own number, which is all TimeKeyOpt
    // has to look it up by. The number must be below 256, the size of the table.
    auto pad_key = [&](ui::OptionFn fn, char c, int row, int column, int text) {
        const ui::MenuItem item = RemKey(g, fn, row + shift, column + shift, text);
        g_time_char_at_key[item.key] = c;
        return item;
    };
    static const char kDigits[] = "789456123";
    // Three digits to a row with 7, 8 and 9 on top: i = 4 gives '5' at row 2, column 4, before the
    // shift.
    for (int i = 0; i < 9; ++i) g_time_items[n++] = pad_key(TimeKeyOpt, kDigits[i], 1 + i / 3, 3 + i % 3, 0);
    g_time_items[n++] = pad_key(TimeKeyOpt, ':', 4, 3, 0);
    g_time_items[n++] = pad_key(TimeKeyOpt, '0', 4, 4, 0);
    g_time_items[n++] = pad_key(TimeDisplayOpt, '\b', 4, 5, ui::PROMPT_TIME_PAD_DEL);
    g_time_items[n++] = RemCancelKey(g, SubCancelOpt);
    // This key must stay last, because a 24-hour clock leaves it out by returning a count one
    // smaller.
    g_time_items[n++] = RemKey(g, HalfDayOpt, shift, 6 + shift, 0);
    return TwelveHour() ? n : n - 1;
}

int PickTimeIn(ReminderRecord& r, int editing, int layout) {
    const RemGrid& g = RemLayout(layout);
    S.hour = editing ? r.Get(RP_HOUR) : 0;
    S.minute = editing ? r.Get(RP_MINUTE) : 0;
    // Hour 12 counts as PM and hour 0 as AM.
    S.pm = S.hour >= 12;
    S.show_working = true;
    S.entry = TimePadEntry();
    // The screens share S.ok, so an OK given on another one must not count here.
    S.ok = 0;
    const int count = BuildTimeItems(g);
    ui::MenuRunLoop(&kReminderTimeMenu, count, RemTitle(ui::PROMPT_REMINDER_TIME_TITLE, r).c_str(), 0, 1, 0);
    if (!S.ok) return 0;
    r.Set(RP_HOUR, S.hour);
    r.Set(RP_MINUTE, S.minute);
    r.changed = 1;
    return 1;
}

template <int Layout>
void AuditTime() {
    ReminderRecord r = RemAuditRecord();
    PickTimeIn(r, 1, Layout);
}
TOLVERN_MENU_AUDIT(kReminderTimeMenu, "", AuditTime<1>);
TOLVERN_MENU_AUDIT(kReminderTimeMenu, "6x10", AuditTime<7>);
TOLVERN_MENU_AUDIT(kReminderTimeMenu, "7x12", AuditTime<5>);

// ---------------------------------------------------------------- the repeat screen

inline constexpr int kRepeatItems = 11;
ui::MenuItem g_repeat_items[kRepeatItems];
const ui::MenuTab kReminderRepeatMenu = {0, g_repeat_items};

int BuildRepeatItems(const RemGrid& g);

// The count box and its caption above it, between the lower and raise keys.
void DrawRepeatCount(const RemGrid& g) {
    const int shift = g.layout == 5 ? 1 : 0;
    // Indexed by repeat type, so the order must follow the type values. A 0 marks a type without a
    // count, for which neither caption nor box is drawn.
    static const int kCaption[6] = {0, ui::PROMPT_NUMBER_OF_HOURS, ui::PROMPT_NUMBER_OF_DAYS, ui::PROMPT_NUMBER_OF_WEEKS,
                                    ui::PROMPT_NUMBER_OF_MONTHS, 0};
    const int limit = RepeatLimit(S.repeat_type);
    if (!kCaption[S.repeat_type]) return;
    const int left = RemKeyX(g, 3 + shift), right = RemKeyX(g, 6 + shift) - 4;
    const int top = RemKeyY(g, 2 + shift), bottom = RemKeyY(g, 3 + shift) - 4;
    ui::MenuTracePanel(left, top, right, bottom, "repeat caption");
    plat::Rect caption{left, top, right + 1, bottom + 1};
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 2, ui::PromptText(kCaption[S.repeat_type]), caption,
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK);
    const int box_left = RemKeyX(g, 4 + shift), box_right = RemKeyX(g, 5 + shift) - 4;
    const int box_top = RemKeyY(g, 3 + shift), box_bottom = RemKeyY(g, 4 + shift) - 4;
    ui::FillRectColor(box_left, box_top, box_right, box_bottom, ui::WHITE);
    ui::Draw3DFrame(box_left, box_top, box_right - box_left + 1, box_bottom - box_top + 1);
    ui::MenuTracePanel(box_left, box_top, box_right, box_bottom, "repeat count");
    char text[16];
    // S.repeat_count keeps its value when the type changes and is only cut for display. With a
    // limit of 12, a count of 20 shows as 12, and 20 returns with a type that allows it.
    snprintf(text, sizeof text, "%d", std::min(S.repeat_count, limit));
    plat::Rect rect{box_left + 4, box_top + 4, box_right - 3, box_bottom - 3};
    ui::DrawTextInRect(ui::WHITE, ui::BLACK, 6, text, rect, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void RepeatChoiceOpt(int action, int key, const ui::MenuItem*) {
    const RemGrid& g = *RemGridOf(S.layout);
    // Reverses the column set in BuildRepeatItems, 1 + type + shift: in layout 5 type 3 stands in
    // column 5, and 5 - 2 gives 3 again.
    const int type = (key & 15) - (g.layout == 5 ? 2 : 1);
    if (type < 0 || type > 5) return;
    if (action == ui::MENU_DRAW) {
        const bool chosen = type == S.repeat_type;
        const std::string text = chosen ? RepeatText(type, S.repeat_count) : RepeatText(type, 1);
        DrawFace(key, text.c_str(), chosen ? kChosenColour : kOtherColour);
        // The caption and count box are not menu items, so they are drawn with the chosen type's
        // key.
        if (chosen) DrawRepeatCount(g);
    } else if (action == ui::MENU_INCREASE) {
        S.repeat_type = type;
        // The arrow keys come and go with the type, so the item count may change here.
        ui::MenuSetCurrent(&kReminderRepeatMenu, BuildRepeatItems(g));
        ui::MenuRedraw();
    }
}

void RepeatCountOpt(int action, int, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE || !item) return;
    const int limit = RepeatLimit(S.repeat_type);
    // Stepping starts from the count as shown, not as kept: with 20 kept and a limit of 12, the
    // down key gives 11 at once.
    const int count = std::min(S.repeat_count, limit);
    const int next = item->text == ui::PROMPT_ARROW_DOWN ? count - 1 : count + 1;
    if (next < 1 || next > limit) {
        device::Rasp();
        return;
    }
    S.repeat_count = next;
    // The set of keys is unchanged, so drawing them again is enough; the chosen type's key brings
    // the new count with it.
    ui::MenuDrawAll(0);
}

int BuildRepeatItems(const RemGrid& g) {
    const int shift = g.layout == 5 ? 1 : 0;
    int n = 0;
    g_repeat_items[n++] = ui::SelTechForcesLayout() ? RemForcedOkKey(SubOkOpt) : RemOkKey(g, SubOkOpt);
    g_repeat_items[n++] = RemCancelKey(g, SubCancelOpt);
    for (int type = 0; type < 6; ++type) g_repeat_items[n++] = RemKey(g, RepeatChoiceOpt, 1 + shift, 1 + type + shift, 0);
    // The two arrow keys must stay last, since types without a count drop them by returning a
    // count two smaller.
    g_repeat_items[n++] = RemKey(g, RepeatCountOpt, 3 + shift, 3 + shift, ui::PROMPT_ARROW_DOWN);
    g_repeat_items[n++] = RemKey(g, RepeatCountOpt, 3 + shift, 5 + shift, ui::PROMPT_ARROW_UP);
    // The count keys are there while the type has a count to choose.
    return S.repeat_type >= REPEAT_HOURLY && S.repeat_type <= REPEAT_MONTHLY ? n + 0 : n - 2;
}

int PickRepeatIn(ReminderRecord& r, int editing, int layout) {
    const RemGrid& g = RemLayout(layout);
    S.repeat_type = editing ? r.Get(RP_REPEAT_TYPE) : REPEAT_ONCE;
    S.repeat_count = editing ? r.Get(RP_REPEAT_INTERVAL) : 1;
    S.ok = 0;
    const int count = BuildRepeatItems(g);
    ui::MenuRunLoop(&kReminderRepeatMenu, count, RemTitle(ui::PROMPT_REMINDER_REPEAT_TITLE, r).c_str(), 0, 1, 0);
    if (!S.ok) return 0;
    r.Set(RP_REPEAT_TYPE, S.repeat_type);
    // The stored interval is worked out from type and count together, because S.repeat_count may
    // still exceed the chosen type's limit.
    r.Set(RP_REPEAT_INTERVAL, RepeatStoredCount(S.repeat_type, S.repeat_count));
    r.changed = 1;
    return 1;
}

template <int Layout>
void AuditRepeat() {
    ReminderRecord r = RemAuditRecord();
    PickRepeatIn(r, 1, Layout);
}
TOLVERN_MENU_AUDIT(kReminderRepeatMenu, "", AuditRepeat<1>);
TOLVERN_MENU_AUDIT(kReminderRepeatMenu, "6x10", AuditRepeat<7>);
TOLVERN_MENU_AUDIT(kReminderRepeatMenu, "7x12", AuditRepeat<5>);

// ---------------------------------------------------------------- the sound screen

inline constexpr int kSoundItems = 14;
ui::MenuItem g_sound_items[kSoundItems];
const ui::MenuTab kReminderSoundMenu = {0, g_sound_items};

int BuildSoundItems(const RemGrid& g);

void SoundChoiceOpt(int action, int key, const ui::MenuItem*) {
    const RemGrid& g = *RemGridOf(S.layout);
    const int shift = g.layout == 5 ? 1 : 0;
    // Reverses the placing in BuildSoundItems, five sounds to a row. In layout 5 sound 7 stands at
    // row 3, column 5: (3 - 1 - 1) * 5 + 5 - 2 - 1 = 7.
    const int sound = ((key >> 4) - 1 - shift) * 5 + (key & 15) - 2 - shift;
    if (sound < 0 || sound > 9) return;
    if (action == ui::MENU_DRAW) {
        // The sound names must follow PROMPT_SOUND_NONE in order, with 0 meaning no sound.
        DrawFace(key, ui::PromptText(ui::PROMPT_SOUND_NONE + sound), sound == S.sound ? kChosenColour : kOtherColour);
    } else if (action == ui::MENU_INCREASE) {
        // Stops a preview still playing, so the sound heard is not that of the previous choice.
        speech::SpeechStop();
        S.sound = sound;
        ui::MenuSetCurrent(&kReminderSoundMenu, BuildSoundItems(g));
        ui::MenuRedraw();
    }
}

void SoundPreviewOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || S.sound == 0) return;
    speech::SpeechStop();
    // The number is sent as a one-byte code with 'R', just as ReminderAlert does, so the preview
    // queues the same recording as the alert.
    const uint8_t code = static_cast<uint8_t>(S.sound);
    speech::SpeechQueueRecording(&code, 1, 'R');
}

void SoundOkOpt(int action, int key, const ui::MenuItem* item) {
    // Only a press stops the preview; SubOkOpt makes its own check of the action.
    if (action == ui::MENU_INCREASE) speech::SpeechStop();
    SubOkOpt(action, key, item);
}

void SoundCancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_INCREASE) speech::SpeechStop();
    SubCancelOpt(action, key, item);
}

int BuildSoundItems(const RemGrid& g) {
    const int shift = g.layout == 5 ? 1 : 0;
    int n = 0;
    g_sound_items[n++] = ui::SelTechForcesLayout() ? RemForcedOkKey(SoundOkOpt) : RemOkKey(g, SoundOkOpt);
    g_sound_items[n++] = RemCancelKey(g, SoundCancelOpt);
    for (int sound = 0; sound < 10; ++sound)
        g_sound_items[n++] = RemKey(g, SoundChoiceOpt, 1 + sound / 5 + shift, 2 + sound % 5 + shift, 0);
    // The preview key must stay last, because with no sound chosen the returned count leaves it
    // out.
    g_sound_items[n++] = RemKey(g, SoundPreviewOpt, 3 + shift, 4 + shift, ui::PROMPT_PREVIEW);
    return S.sound != 0 ? n : n - 1;
}

int PickSoundIn(ReminderRecord& r, int editing, int layout) {
    const RemGrid& g = RemLayout(layout);
    // A new reminder starts with sound 1, not silent.
    S.sound = editing ? r.Get(RP_SOUND) : 1;
    S.ok = 0;
    const int count = BuildSoundItems(g);
    ui::MenuRunLoop(&kReminderSoundMenu, count, RemTitle(ui::PROMPT_REMINDER_SOUND_TITLE, r).c_str(), 0, 1, 0);
    if (!S.ok) return 0;
    r.Set(RP_SOUND, S.sound);
    r.changed = 1;
    return 1;
}

template <int Layout>
void AuditSound() {
    ReminderRecord r = RemAuditRecord();
    PickSoundIn(r, 1, Layout);
}
TOLVERN_MENU_AUDIT(kReminderSoundMenu, "", AuditSound<1>);
TOLVERN_MENU_AUDIT(kReminderSoundMenu, "6x10", AuditSound<7>);
TOLVERN_MENU_AUDIT(kReminderSoundMenu, "7x12", AuditSound<5>);

}  // namespace

// The public entries use the layout of the current page, while the audits above pass fixed ones to
// the same functions.
int ReminderPickDate(ReminderRecord& r) { return PickDateIn(r, ui::MenuPageLayout()); }
int ReminderPickTime(ReminderRecord& r, int editing) { return PickTimeIn(r, editing, ui::MenuPageLayout()); }
int ReminderPickRepeat(ReminderRecord& r, int editing) { return PickRepeatIn(r, editing, ui::MenuPageLayout()); }
int ReminderPickSound(ReminderRecord& r, int editing) { return PickSoundIn(r, editing, ui::MenuPageLayout()); }

}  // namespace apps
