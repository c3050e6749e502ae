// The status strip: lamps, gauges and the status panel, drawn from what the subsystems report
// through the sources the roof installs (status.h).
#include "status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "softkey_pad.h"
#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "access/headptr.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "menu.h"
#include "platform/gdi.h"
#include "ui/prompts.h"
#include "texts.h"
#include "toolkit_hooks.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"

namespace ui {

constinit StatusStripState statusStrip;

namespace {

void DrawLamp(int top, uint32_t colour) { FillRectColor(LAMP_LEFT, top, LAMP_RIGHT, top + LAMP_HEIGHT, colour); }

// The blink timer of the shift lamp (-1 until first used) and the blink state; both are
// changed under ProgramLock (the callback runs holding it).
int blink_timer = -1;
std::atomic<uint32_t> blink_state{0};

// What the strip shows of the subsystems (InstallStatusSources); none until the roof installs them.
std::atomic<const StatusSources*> g_sources{nullptr};

// Gives back the top strip when the prediction display covers it.
void UncoverTopStrip() {
    if (!bTopStripCovered) return;
    const StatusSources* src = g_sources.load();
    if (src && src->hide_prediction_area) src->hide_prediction_area();
}

bool Reported(bool (*source)()) { return source && source(); }

bool BluetoothOutputConnected() {
    const StatusSources* src = g_sources.load();
    return src && Reported(src->bluetooth_output_connected);
}

}  // namespace

// ---------------------------------------------------------------- lamps

void InstallStatusSources(const StatusSources* sources) { g_sources = sources; }

void RedrawStatusArea() {
    if (bStatusKeysShown || access_methods::bPointerCursor) return;
    if (!PredictionListShown()) {
        statusStrip.bStatusAreaDrawn = 1;
        UncoverTopStrip();
        DrawVolumeGauge();
        DrawEarVolumeGauge();
        DrawBatteryGauge();
        if (const StatusSources* src = g_sources.load(); src && src->phone_status) src->phone_status();
    }
    UpdateShiftLamps();
    UpdateSpeechLamp();
    OutputLamp();
}

bool TakeSecondModifier() {
    if (!statusStrip.bSecondModifier) return false;
    statusStrip.bSecondModifier = 0;
    UpdateShiftLamps();
    return true;
}

void UpdateShiftLamps() {
    frame::ProgramLockGuard lock;
    if (blink_timer < 0) {
        const int timer = frame::TimerAlloc();
        if (timer >= 0 && timer < frame::TIMERS) blink_timer = timer;
    }
    if (statusStrip.bShiftOnce && blink_timer >= 0) {
        frame::TimerSet(blink_timer, frame::status.CapsLock ? SHIFT_BLINK_CAPS : SHIFT_BLINK_PLAIN, ShiftLampBlink);
        blink_state = 0;
        ShiftLampBlink();
    } else {
        if (blink_timer >= 0) frame::TimerStop(blink_timer);
        // Without a timer a pending shift shows steadily.
        DrawLamp(SHIFT_LAMP_TOP, frame::status.CapsLock || statusStrip.bShiftOnce ? LAMP_ON : LAMP_OFF);
    }
    DrawLamp(SECOND_LAMP_TOP, statusStrip.bSecondModifier ? LAMP_ON : LAMP_OFF);
}

void ShiftLampBlink() {
    frame::ProgramLockGuard lock;
    blink_state ^= 1;
    if (!bStatusKeysShown) DrawLamp(SHIFT_LAMP_TOP, blink_state ? LAMP_ON : LAMP_OFF);
    if (blink_timer >= 0) frame::TimerRestart(blink_timer);
}

void OutputLamp() {
    uint32_t colour = LAMP_OFF;
    if (frame::status.Output)
        colour = frame::status.OutMethod == 2 && BluetoothOutputConnected() ? LAMP_BLUETOOTH : LAMP_ON;
    DrawLamp(OUTPUT_LAMP_TOP, colour);
}

void UpdateSpeechLamp() { DrawLamp(SPEECH_LAMP_TOP, frame::status.SpeechOn ? LAMP_ON : LAMP_OFF); }

// ---------------------------------------------------------------- gauges

namespace {

int BarLeft(int bar) { return GAUGE_FIRST_BAR + 4 * bar; }

void ClearGauge(int top) { FillRectColor(GAUGE_FIELD_LEFT, top, GAUGE_FIELD_RIGHT, top + 5, GRID_COLOR); }

void DrawBar(int bar, int top, uint32_t colour) { FillRectColor(BarLeft(bar), top, BarLeft(bar) + 2, top + 5, colour); }

void DrawLevelGauge(int top, int value, bool in_range, const char* check) {
    if (PredictionListShown()) return;
    UncoverTopStrip();
    ClearGauge(top);
    if (!in_range) frame::AssertFailed(check, __FILE__, __LINE__);
    const int bars = std::clamp(value, 0, GAUGE_BARS);
    for (int i = 0; i < bars; ++i) DrawBar(i, top, GAUGE_BAR_COLOR);
}

}  // namespace

void DrawVolumeGauge() {
    const int32_t v = frame::status.Volume;
    DrawLevelGauge(VOLUME_GAUGE_TOP, v, v >= 0 && v < 21, "(status.Volume >= 0) && (status.Volume < 21)");
}

void DrawEarVolumeGauge() {
    const int32_t v = frame::status.EarVolume;
    DrawLevelGauge(EAR_VOLUME_GAUGE_TOP, v, v >= 0 && v < 21, "(status.EarVolume >= 0) && (status.EarVolume < 21)");
}

void DrawBatteryGauge() {
    const StatusSources* src = g_sources.load();
    if (PredictionListShown() || bSoftKeyPadShown || !statusStrip.bStatusAreaDrawn ||
        (src && Reported(src->diagnostics_running)))
        return;
    int valid = 0;
    const int percent = src && src->battery_percent ? src->battery_percent(&valid) : 0;
    const bool external = src && Reported(src->external_power);
    ClearGauge(BATTERY_GAUGE_TOP);
    // The percentage has no lower limit: a reading below -5 % shows no bar at all.
    const int bars = std::min(percent / 5 + 1, GAUGE_BARS);
    for (int i = 0; i < bars; ++i) {
        uint32_t colour;
        if (!valid)
            colour = BLACK;
        else if (external)
            colour = GAUGE_BAR_COLOR;
        else if (BarLeft(i) < 443)
            colour = BATTERY_RED;
        else if (BarLeft(i) < 459)
            colour = BATTERY_ORANGE;
        else
            colour = BATTERY_GREEN;
        DrawBar(i, BATTERY_GAUGE_TOP, colour);
    }
}

// ---------------------------------------------------------------- status panel

namespace {

constexpr int PANEL_X = 389, PANEL_Y = 69, PANEL_WIDTH = 410, PANEL_HEIGHT = 70;
constexpr uint32_t PANEL_INK = 0x444444;

// The panel picture: the grey strip in a bevelled frame, a sunken well around each gauge's
// field, and before each gauge its symbol (a battery, a loudspeaker, an earphone). Made once.
const plat::Bitmap& PanelPicture() {
    static plat::Bitmap picture = [] {
        plat::Bitmap bmp = plat::Bitmap::create(PANEL_WIDTH, PANEL_HEIGHT, plat::PixelFormat::Bgr24);
        if (!bmp.valid()) return bmp;
        plat::DC dc(bmp);
        auto fill = [&](int l, int t, int r, int b, uint32_t c) {
            dc.fill_rect_inclusive(l - PANEL_X, t - PANEL_Y, r - PANEL_X, b - PANEL_Y, c);
        };
        fill(PANEL_X, PANEL_Y, PANEL_X + PANEL_WIDTH - 1, PANEL_Y + PANEL_HEIGHT - 1, GRID_COLOR);
        Draw3DFrame(0, 0, PANEL_WIDTH, PANEL_HEIGHT, &dc);
        for (int top : {BATTERY_GAUGE_TOP, VOLUME_GAUGE_TOP, EAR_VOLUME_GAUGE_TOP}) {
            // The well: dark above and left, white below and right.
            fill(GAUGE_FIELD_LEFT - 2, top - 2, GAUGE_FIELD_RIGHT + 1, top - 2, 0x777777);
            fill(GAUGE_FIELD_LEFT - 2, top - 2, GAUGE_FIELD_LEFT - 2, top + 6, 0x777777);
            fill(GAUGE_FIELD_LEFT - 1, top + 7, GAUGE_FIELD_RIGHT + 2, top + 7, WHITE);
            fill(GAUGE_FIELD_RIGHT + 2, top - 1, GAUGE_FIELD_RIGHT + 2, top + 7, WHITE);
        }
        // Battery: a body with a contact on its right.
        const int bt = BATTERY_GAUGE_TOP - 3;
        fill(402, bt, 421, bt + 11, PANEL_INK);
        fill(404, bt + 2, 419, bt + 9, GRID_COLOR);
        fill(422, bt + 3, 424, bt + 8, PANEL_INK);
        // Loudspeaker: a box and a cone opening to the right, with two sound arcs.
        const int st = VOLUME_GAUGE_TOP - 3;
        fill(403, st + 3, 406, st + 8, PANEL_INK);
        for (int i = 0; i < 6; ++i) fill(407 + i, st + 3 - i / 2, 407 + i, st + 8 + i / 2, PANEL_INK);
        fill(415, st + 3, 416, st + 8, PANEL_INK);
        fill(419, st + 1, 420, st + 10, PANEL_INK);
        // Earphone: a headband over two ear pieces.
        const int et = EAR_VOLUME_GAUGE_TOP - 4;
        fill(405, et, 419, et + 1, PANEL_INK);
        fill(403, et + 2, 404, et + 7, PANEL_INK);
        fill(420, et + 2, 421, et + 7, PANEL_INK);
        fill(401, et + 7, 406, et + 12, PANEL_INK);
        fill(418, et + 7, 423, et + 12, PANEL_INK);
        dc.select(nullptr);
        return bmp;
    }();
    return picture;
}

}  // namespace

void StatusLabelRight(int y, const char* text) {
    if (!text) return;
    const int length = static_cast<int>(strlen(text));
    DrawBitmapText(674 + (11 - length) * 8, y, GRID_COLOR, BLACK, FONT_SM, text, plat::SRCCOPY);
}

void DrawRecordMark() {
    const StatusSources* src = g_sources.load();
    const uint32_t colour = src && Reported(src->log_recording) ? BATTERY_GREEN : GRID_COLOR;
    FillRectColor(691, 121, 692, 129, colour);
    FillRectColor(691, 129, 697, 130, colour);
}

void DrawDvIndicator() {
    const uint32_t ink = frame::status.VocabMasking ? DV_GREEN : GRID_COLOR;
    DrawBitmapText(685, 91, GRID_COLOR, ink, FONT_SM, TXT[PROMPT_DV_INDICATOR], plat::SRCCOPY);
}

void DrawClockText(const char* text) {
    // Padded with blanks to 16 characters, so that a shorter text covers a longer one's end.
    char padded[40];
    snprintf(padded, sizeof padded, "%-16s", text);
    plat::trace("clock", "\"%s\"", plat::trace_quoted(text, {.latin1 = true}).c_str());
    FillRectColor(537, 74, 672, 91, GRID_COLOR);
    ScreenDC guard;
    plat::draw_text(542, 76, padded, 14, plat::Screen::from_colorword(BLACK), plat::ScreenRect{537, 74, 672, 91});
}

void DrawClock() {
    if (PredictionListShown()) return;
    char text[32] = "";
    if (const StatusSources* src = g_sources.load(); src && src->local_time) src->local_time(text, sizeof text);
    DrawClockText(text);
}

void DrawStatusPanel() {
    {
        const plat::Bitmap& picture = PanelPicture();
        ScreenDC guard;
        guard.dc().blit(PANEL_X, PANEL_Y, PANEL_WIDTH, PANEL_HEIGHT, picture, 0, 0);
        ScreenAreaChanged(guard, PANEL_X, PANEL_Y, PANEL_WIDTH, PANEL_HEIGHT);
    }
    StatusLabelRight(76, TXT[PROMPT_CAPS_LOCK]);
    StatusLabelRight(91, TXT[PROMPT_CTRL]);
    StatusLabelRight(106, TXT[PROMPT_OUTPUT]);
    StatusLabelRight(121, TXT[PROMPT_SPEECH]);
    DrawClock();
    if (const StatusSources* src = g_sources.load(); src && src->draw_calibration_mark) src->draw_calibration_mark();
    DrawRecordMark();
    DrawDvIndicator();
}

}  // namespace ui
