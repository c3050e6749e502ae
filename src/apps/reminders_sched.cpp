// Reminder scheduling: ss2k arithmetic, the due test, firing with the yellow alert, moving
// repeating reminders on, deleting old one-time ones and the wake alarm.
#include <algorithm>
#include <cstdio>
#include <string>

#include "reminders.h"

#include "access/scan.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "device/power.h"
#include "language/function.h"
#include "platform/trace.h"
#include "speech/synth.h"
#include "ui/Editor.h"
#include "device/SoftKeys.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/page.h"

namespace apps {

namespace {

bool reminder_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 2000-01-01 to the first of January of year y (y >= 2000).
int64_t reminder_year_days(int y) {
    const int n = y - 2000;
    // Leap years in [2000, y): multiples of 4, less centuries, plus multiples of 400.
    auto count = [](int upto, int m) { return upto <= 0 ? 0 : (upto - 1) / m + 1; };
    return static_cast<int64_t>(n) * 365 + count(n, 4) - count(n, 100) + count(n, 400);
}

uint32_t g_reminder_gate_tick = 0;
bool g_reminder_firing = false;

}  // namespace

int DaysInMonth(int month, int year) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 31;
    return month == 2 && reminder_leap(year) ? 29 : kDays[month - 1];
}

int32_t ReminderTimeFromDate(const plat::LocalTime& t) {
    if (t.year < 2000) return 0;
    int64_t days = reminder_year_days(t.year);
    for (int m = 1; m < t.month && m <= 12; ++m) days += DaysInMonth(m, t.year);
    const int64_t s = (days + t.day - 1) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return static_cast<int32_t>(std::clamp<int64_t>(s, 0, INT32_MAX));
}

plat::LocalTime ReminderDateFromTime(int32_t ss2k) {
    plat::LocalTime t{};
    if (ss2k < 0) ss2k = 0;
    int64_t days = ss2k / 86400;
    int32_t rest = ss2k % 86400;
    t.weekday = static_cast<int>((days + 6) % 7);   // 1 January 2000 was a Saturday
    t.year = 2000;
    while (days >= (reminder_leap(t.year) ? 366 : 365)) days -= reminder_leap(t.year++) ? 366 : 365;
    t.month = 1;
    while (days >= DaysInMonth(t.month, t.year)) days -= DaysInMonth(t.month++, t.year);
    t.day = static_cast<int>(days) + 1;
    t.hour = rest / 3600;
    t.minute = rest / 60 % 60;
    t.second = rest % 60;
    return t;
}

int32_t ReminderTimeNow() { return ReminderTimeFromDate(plat::local_time()); }

int32_t ReminderTime(const ReminderRecord& r) {
    plat::LocalTime t{};
    t.year = r.Get(RP_YEAR);
    t.month = r.Get(RP_MONTH);
    // A day past the month's end (30 February, as a file may hold it) runs on into the next
    // month; cut to the month's last day, a reminder moved on from it would go back in time.
    t.day = r.Get(RP_DAY);
    t.hour = r.Get(RP_HOUR);
    t.minute = r.Get(RP_MINUTE);
    return ReminderTimeFromDate(t);
}

int32_t ReminderDueTime(const ReminderRecord& r) {
    return r.Get(RP_STATE) == REMINDER_SNOOZED ? r.Get(RP_NEXT_ALARM_TIME) : ReminderTime(r);
}

void ReminderSetTime(ReminderRecord& r, int32_t ss2k) { ReminderSetDateTime(r, ReminderDateFromTime(ss2k)); }

namespace {

// The step to a repeating record's next occurrence and the grace before it moves on, in
// seconds; false for a one-time record.
bool reminder_step(const ReminderRecord& r, int64_t* step, int64_t* grace) {
    const int64_t t = ReminderTime(r);
    const int h = r.Get(RP_HOUR), n = std::max(1, r.Get(RP_REPEAT_INTERVAL));
    auto moved_date = [&](int months, int years) {
        int y = r.Get(RP_YEAR) + years, m = r.Get(RP_MONTH) + months;
        while (m > 12) {
            m -= 12;
            ++y;
        }
        plat::LocalTime d{};
        d.year = y;
        d.month = m;
        d.day = std::min(r.Get(RP_DAY), DaysInMonth(m, y));
        d.hour = h;
        d.minute = r.Get(RP_MINUTE);
        return static_cast<int64_t>(ReminderTimeFromDate(d)) - t;
    };
    switch (r.Get(RP_REPEAT_TYPE)) {
    case REPEAT_HOURLY: *step = n * 3600LL; *grace = *step / 4; break;
    case REPEAT_DAILY: *step = n * 86400LL; *grace = (n <= 2 ? 26 - h : 50 - h) * 3600LL; break;
    case REPEAT_WEEKLY: *step = n * 604800LL; *grace = (50 - h) * 3600LL; break;
    case REPEAT_MONTHLY: *step = moved_date(n, 0); *grace = (50 - h) * 3600LL; break;
    case REPEAT_YEARLY: *step = moved_date(0, 1); *grace = (50 - h) * 3600LL; break;
    default: return false;
    }
    // The grace keeps a done reminder from coming back the same day, but it must end before the
    // next occurrence: a daily reminder at 01:00 with 25 hours of grace would move to a time
    // already past and stay done for ever. So it is at most one step less an hour.
    if (*step > 3600) *grace = std::min(*grace, *step - 3600);
    return true;
}

}  // namespace

int32_t ReminderAdvance(ReminderRecord& r, int32_t now) {
    const int64_t t = ReminderTime(r);
    int64_t step = 0, grace = 0;
    if (!reminder_step(r, &step, &grace) || step <= 0) return static_cast<int32_t>(t);
    if (t + grace >= now) return static_cast<int32_t>(std::min<int64_t>(t + grace, INT32_MAX));
    ReminderSetTime(r, static_cast<int32_t>(std::min<int64_t>(t + step, INT32_MAX)));
    if (ReminderTime(r) > now) r.Set(RP_STATE, REMINDER_PENDING);
    r.changed = 1;
    plat::trace("reminder", "advance %d", r.Get(RP_ID));
    return 1;
}

int RemindersExamine(ReminderList& list, int32_t now, ReminderAlertFn alert) {
    int shown = 0;
    for (int i = 0; i < list.m_iReminders; ++i) {
        ReminderRecord& r = *list.item[i];
        if (ReminderDueTime(r) > now) continue;
        if (r.Get(RP_STATE) != REMINDER_DONE) {
            plat::trace("reminder", "fire %d", r.Get(RP_ID));
            if (alert) alert(r);
            ++shown;
        }
        if (r.Get(RP_STATE) != REMINDER_DONE) continue;
        if (r.Get(RP_REPEAT_TYPE) != REPEAT_ONCE) {
            ReminderAdvance(r, now);
        } else if (static_cast<int64_t>(ReminderTime(r)) + 604800 < now && !list.screen_open) {
            plat::trace("reminder", "delete %d", r.Get(RP_ID));
            RemindersDelete(list, r.Get(RP_ID));
            break;
        }
    }
    return shown;
}

int RemindersDueAt(const ReminderList& list, int32_t now) {
    for (int i = 0; i < list.m_iReminders; ++i) {
        const ReminderRecord& r = *list.item[i];
        if (r.Get(RP_STATE) != REMINDER_DONE && ReminderDueTime(r) <= now) return 1;
    }
    return 0;
}

namespace {

// When a reminder next wants the device awake. A dismissed repeating reminder keeps the time it
// was dismissed at until an examination moves it on, so its due time lies in the past; taken as
// it is, a suspended device would never wake for it and would sleep through every later
// occurrence. Its next occurrence after now is taken instead (moved on a copy, step by step).
int64_t reminder_wake_time(const ReminderRecord& r, int32_t now) {
    if (r.Get(RP_STATE) != REMINDER_DONE || r.Get(RP_REPEAT_TYPE) == REPEAT_ONCE) return ReminderDueTime(r);
    ReminderRecord next = r;
    int32_t t = ReminderTime(next);
    int64_t step = 0, grace = 0;
    for (int steps = 0; t <= now && steps < 100000; ++steps) {
        if (!reminder_step(next, &step, &grace) || step <= 0) break;
        ReminderSetTime(next, static_cast<int32_t>(std::min<int64_t>(t + step, INT32_MAX)));
        const int32_t moved = ReminderTime(next);
        if (moved <= t) break;   // no later time a record can hold (December 2064)
        t = moved;
    }
    return t;
}

}  // namespace

int32_t RemindersAlarmSeconds(const ReminderList& list, int32_t now) {
    int64_t best = -1;
    for (int i = 0; i < list.m_iReminders; ++i) {
        const int64_t due = reminder_wake_time(*list.item[i], now);
        if (due > now && (best < 0 || due < best)) best = due;
    }
    if (best < 0) return 0;
    return static_cast<int32_t>(std::max<int64_t>(best - now, 20) - 8);
}

int ReminderCheckGate(uint32_t tick) {
    if (tick - g_reminder_gate_tick > 1000 || tick < g_reminder_gate_tick) {
        g_reminder_gate_tick = tick;
        return 1;
    }
    return 0;
}

void RemindersFire() {
    if (g_reminder_firing || !ReminderCheckGate(plat::tick_count())) return;
    g_reminder_firing = true;
    RemindersExamine(Reminders, ReminderTimeNow(), ReminderAlert);
    g_reminder_firing = false;
}

int RemindersDue() {
    if (!ReminderCheckGate(plat::tick_count())) return 0;
    return RemindersDueAt(Reminders, ReminderTimeNow());
}

void RemindersArmAlarm() {
    const int32_t seconds = RemindersAlarmSeconds(Reminders, ReminderTimeNow());
    if (seconds <= 0) {
        device::SetWakeAlarm(0, 0);
        plat::trace("reminder", "alarm off");
        return;
    }
    device::SetWakeAlarm(static_cast<uint32_t>(seconds), 1);
    plat::trace("reminder", "alarm %d", seconds);
}

// ---------------------------------------------------------------- the alert

namespace {

ReminderRecord* g_alert_record = nullptr;

// Takes the pressed look off the key shown pressed and ends the touch feedback.
void LiftPressedKey() {
    device::KeyPressCancel();
    if (ui::KeyShownPressed()) ui::ClearKeyPressed(ui::KeyHit{});
}

void ReminderSnoozeOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_alert_record) return;
    g_alert_record->Set(RP_STATE, REMINDER_SNOOZED);
    g_alert_record->Set(RP_NEXT_ALARM_TIME, static_cast<int64_t>(ReminderTimeNow()) + 600);
    plat::trace("reminder", "snooze %d", g_alert_record->Get(RP_ID));
    ui::MenuEnd();
}

void ReminderDismissOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !g_alert_record) return;
    g_alert_record->Set(RP_STATE, REMINDER_DONE);
    plat::trace("reminder", "dismiss %d", g_alert_record->Get(RP_ID));
    ui::MenuEnd();
}

const ui::MenuItem kReminderAlertItems[] = {
    {ReminderSnoozeOpt, -1, 1, ui::KeyAt(2, 3), 9, ui::PROMPT_SNOOZE},
    {ReminderDismissOpt, -1, 1, ui::KeyAt(2, 5), 9, ui::PROMPT_DISMISS},
};
const ui::MenuTab kReminderAlertMenu = {0, kReminderAlertItems};

void ReminderAlertAudit() {
    ReminderRecord r;
    r.SetText("Take the tablets");
    ReminderSetDateTime(r, plat::local_time());
    ReminderAlert(r);
}
TOLVERN_MENU_AUDIT(kReminderAlertMenu, "", ReminderAlertAudit);

}  // namespace

void ReminderAlert(ReminderRecord& r) {
    ui::MenuStateSave saver(1);
    if (ui::TestModeOn()) return;
    if (ui::bSoftKeyPadShown) device::SoftKeyPadClose();
    device::AutoPowerDownRestart();
    if (r.Get(RP_SOUND) != 0) {
        speech::SpeechStop();
        const uint8_t code = static_cast<uint8_t>(r.Get(RP_SOUND));
        speech::SpeechQueueRecording(&code, 1, 'R');
    }
    // Over a page the message window steps aside for the panel, which takes the strip below it
    // back to white: the page's title stays there, and the panel has no message line (the line
    // of a menu closed before stays away). Over a menu, that menu's line stays.
    const bool over_page = !ui::MenuActive();
    std::string outer_message;
    if (over_page) {
        ui::EditorHide();
        vocab::RedrawTitleStrip();
        outer_message = ui::MenuGetMessageBuffer();
        ui::MenuGetMessageBuffer()[0] = 0;
    }
    constexpr int kX = 190, kY = 140, kW = 420, kH = 300;
    ui::SavedArea under;
    LiftPressedKey();   // a key held when the reminder came is not saved with the page
    access_methods::LedStateSave();
    ui::ScreenAreaSave(under, kX, kY, kW, kH);
    ui::FillRectColor(kX, kY, kX + kW - 1, kY + kH - 1, ui::YELLOW);
    ui::Draw3DFrame(kX, kY, kW, kH);
    plat::LocalTime when = ReminderDateFromTime(ReminderTime(r));
    char date[64] = "", time[64] = "", text[512];
    language::FormatDateTime(when, language::DT_INSERTED_DATE, date, sizeof date);
    language::FormatDateTime(when, language::DT_INSERTED_TIME, time, sizeof time);
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_REMINDER_ALERT], r.text.c_str(), date, time);
    plat::Rect rect;
    rect.left = 210;
    rect.top = 150;
    rect.right = 590;
    rect.bottom = 340;
    ui::DrawTextInRect(ui::YELLOW, ui::BLACK, 5, text, rect, plat::DT_CENTER | plat::DT_WORDBREAK);
    access_methods::LedStateRestore();

    g_alert_record = &r;
    ui::MenuRun(&kReminderAlertMenu, ui::MenuCount(kReminderAlertItems), 0, 0, 0, 0);
    g_alert_record = nullptr;
    r.changed = 1;

    // The Snooze or Dismiss key is still shown pressed (the pen is on it): its look goes with
    // the panel, or its release would later move the face of the key under it.
    LiftPressedKey();
    access_methods::LedStateSave();
    ui::ScreenAreaRestore(under, kX, kY);
    if (over_page) {
        snprintf(ui::MenuGetMessageBuffer(), ui::MAX_MENU_MSG + 1, "%s", outer_message.c_str());
        ui::EditorShow();
        vocab::RedrawTitleStrip();
    }
    access_methods::ScanRestart();
    ui::InputFlush();
    access_methods::LedStateRestore();
}

}  // namespace apps
