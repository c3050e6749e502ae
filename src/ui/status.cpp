// The status strip: lamps, gauges, the status panel, the volume key functions, the free-space
// check of the vocabulary volume, and the icon-sequence bar.
#include "status.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "softkey_pad.h"
#include "display.h"
#include "display_keys.h"
#include "fonts.h"
#include "access/headptr.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "comm/BTModule.h"
#include "comm/phone.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io_touch.h"
#include "frame/timers.h"
#include "menu.h"
#include "device/tones.h"
#include "language/function.h"
#include "language/wp_displ.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "ui/prompts.h"
#include "texts.h"
#include "platform/screen.h"
#include "platform/textdraw.h"
#include "platform/trace.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/store.h"

namespace ui {

constinit StatusStripState statusStrip;

namespace {

void DrawLamp(int top, uint32_t colour) { FillRectColor(LAMP_LEFT, top, LAMP_RIGHT, top + LAMP_HEIGHT, colour); }

// The blink timer of the shift lamp (-1 until first used) and the blink state; both are
// changed under ProgramLock (the callback runs holding it).
int blink_timer = -1;
std::atomic<uint32_t> blink_state{0};

}  // namespace

// ---------------------------------------------------------------- lamps

void RedrawStatusArea() {
    if (bStatusKeysShown || access_methods::bPointerCursor) return;
    if (!language::wpDisplay.bPredListShown) {
        statusStrip.bStatusAreaDrawn = 1;
        if (bTopStripCovered) language::WpHideArea();
        DrawVolumeGauge();
        DrawEarVolumeGauge();
        DrawBatteryGauge();
        comm::PhoneUpdateStatus(1);
    }
    UpdateShiftLamps();
    UpdateSpeechLamp();
    OutputLamp();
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
        colour = frame::status.OutMethod == 2 && comm::BtOutputLinkConnected() ? LAMP_BLUETOOTH : LAMP_ON;
    DrawLamp(OUTPUT_LAMP_TOP, colour);
}

void UpdateSpeechLamp() { DrawLamp(SPEECH_LAMP_TOP, frame::status.SpeechOn ? LAMP_ON : LAMP_OFF); }

// ---------------------------------------------------------------- free space

uint32_t VocFreeSpaceFrom(int64_t free_bytes) {
    // A count beyond 32 bits is held at the largest one rather than cut to its low bits, which
    // would make a large volume look nearly full.
    const int64_t bytes = std::clamp<int64_t>(free_bytes, 0, UINT32_MAX);
    const int64_t left = bytes - VOC_SPACE_RESERVE;
    return left > 0 ? static_cast<uint32_t>(left) : 0;
}

uint32_t VocFreeSpace(int) { return VocFreeSpaceFrom(plat::free_space("\\Storage Card\\VOC\\")); }

int CheckVocSpace() {
    if (VocFreeSpace(0) > 0) return 1;
    device::Rasp();
    PromptBox(1, PROMPT_NOT_ENOUGH_TOTAL_MEMORY);
    return 0;
}

// ---------------------------------------------------------------- gauges

namespace {

int BarLeft(int bar) { return GAUGE_FIRST_BAR + 4 * bar; }

void ClearGauge(int top) { FillRectColor(GAUGE_FIELD_LEFT, top, GAUGE_FIELD_RIGHT, top + 5, GRID_COLOR); }

void DrawBar(int bar, int top, uint32_t colour) { FillRectColor(BarLeft(bar), top, BarLeft(bar) + 2, top + 5, colour); }

void DrawLevelGauge(int top, int value, bool in_range, const char* check) {
    if (language::wpDisplay.bPredListShown) return;
    if (bTopStripCovered) language::WpHideArea();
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
    if (language::wpDisplay.bPredListShown || bSoftKeyPadShown || !statusStrip.bStatusAreaDrawn || apps::bDiagRunning) return;
    int valid = 0;
    const int percent = device::BatteryPercent(&valid);
    const bool external = device::ExternalPowerPresent() != 0;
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

namespace {

void StepVolume(frame::IntSetting& setting, int step, void (*redraw)()) {
    frame::IntSettingSet(setting, setting + step);
    redraw();
    device::AudioSetRoute(0);
}

}  // namespace

void VolumeUp() { StepVolume(frame::status.Volume, 1, DrawVolumeGauge); }
void VolumeDown() { StepVolume(frame::status.Volume, -1, DrawVolumeGauge); }
void EarVolumeUp() { StepVolume(frame::status.EarVolume, 1, DrawEarVolumeGauge); }
void EarVolumeDown() { StepVolume(frame::status.EarVolume, -1, DrawEarVolumeGauge); }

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
    const uint32_t colour = apps::bDataLogRecording ? BATTERY_GREEN : GRID_COLOR;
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
    if (language::wpDisplay.bPredListShown) return;
    char text[32];
    language::FormatLocalTime(0, text, sizeof text);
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
    device::DrawNoCalMark();
    DrawRecordMark();
    DrawDvIndicator();
}

// ---------------------------------------------------------------- sequence bar

namespace {

constexpr int SEQ_TOP = 73;
constexpr int SEQ_BOTTOM = 134;
constexpr int SLOT_WIDTH = 74;
constexpr int SLOT_LIMIT = 374;   // a slot must start left of this

// The icon code each slot shows; logic thread only.
uint8_t slot_icon[SEQ_SLOTS] = {SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY, SEQ_SLOT_EMPTY};

int SlotX(int i) { return 4 + SLOT_WIDTH * i; }

// Removes trailing blanks in place.
void TrimRight(char* text) {
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
}

bool IsLead(uint8_t c) { return (language::FunctionAttr[c] & language::FA_LEAD) != 0; }
bool isfunc(uint8_t c) { return (language::FunctionAttr[c] & language::FA_FUNCTION) != 0; }

// The name box under a slot's icon: the key's label in the small bitmap font on yellow.
void DrawNameBox(int icon_x, const char* label) {
    int n = static_cast<int>(strlen(label));
    if (!FRAME_CHECK(n <= vocab::DB_MAX_LABEL)) n = vocab::DB_MAX_LABEL;
    char text[vocab::DB_MAX_LABEL + 1];
    memcpy(text, label, static_cast<size_t>(n));
    text[n] = 0;
    const int x0 = icon_x + (SLOT_WIDTH - 8 * n) / 2;
    FillRectColor(x0 - 1, 97, x0 + 8 * n + 1, 111, YELLOW);
    Draw3DFrame(x0 - 5, 93, 8 * n + 10, 22);
    DrawBitmapText(x0, 98, YELLOW, BLACK, FONT_SM, text, plat::SRCCOPY);
}

// One slot of a key icon (code 0 to 143).
void DrawIconSlot(int i, const uint8_t* icons, int count) {
    const uint8_t code = icons[i];
    const int slot_x = SlotX(i), x = slot_x + 5;

    vocab::IconKeyLookInfo key{};
    vocab::IconKeyLook(code, &key);
    key.label[sizeof key.label - 1] = 0;
    key.icon[sizeof key.icon - 1] = 0;
    uint32_t colour = key.color;

    // What a record gives: the record of the whole sequence (last icon) or of a category.
    char rec_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
    char rec_label[vocab::DB_MAX_LABEL + 1] = "";
    char rec_message[vocab::DB_MAX_LABEL + 1] = "";
    bool whole_found = false, category_found = false;
    if (i == count - 1) {
        char* message = nullptr;
        uint32_t c = colour;
        if (vocab::DbReadRecord(vocab::SEQ_AREA, icons, count,
                                {.message = &message, .iconName = rec_icon, .label = rec_label, .colour = &c}) >= 0) {
            whole_found = true;
            colour = c;
            if (message) snprintf(rec_message, sizeof rec_message, "%s", message);
        }
        if (message) frame::BufFree(&message);
    }
    if (frame::status.DoMidSeqCats && i < 4 && (i > 0 || frame::status.DoFirstCats)) {
        uint8_t key_bytes[SEQ_SLOTS + 1];
        key_bytes[0] = 196;
        memcpy(key_bytes + 1, icons, static_cast<size_t>(i + 1));
        char cat_icon[vocab::DB_MAX_ICON_NAME + 1] = "";
        char cat_label[vocab::DB_MAX_LABEL + 1] = "";
        uint32_t c = colour;
        if (vocab::DbReadRecordInto(vocab::SEQ_AREA, key_bytes, i + 2,
                                    {.iconName = cat_icon, .label = cat_label, .colour = &c}) >= 0) {
            category_found = true;
            colour = c;
            memcpy(rec_icon, cat_icon, sizeof rec_icon);
            memcpy(rec_label, cat_label, sizeof rec_label);
        }
    }

    const bool record_icon = (whole_found || category_found) && rec_icon[0];
    if (!record_icon && slot_icon[i] == code) return;

    const char* icon = key.icon;
    if (record_icon && (frame::status.ShowEmbellished || category_found)) icon = rec_icon;

    if (strcmp(icon, "TEXTICON") != 0) {
        if (colour & RGB_MASK) FillRectColor(x, SEQ_TOP, slot_x + 77, 133, colour);
        DrawKeyIcon(x, SEQ_TOP, icon, (colour & COLOR_FILL) ? 1 : 0, 1, -1, nullptr, colour);
    } else {
        char label[vocab::DB_MAX_LABEL + 1];
        if ((whole_found || category_found) && rec_label[0])
            snprintf(label, sizeof label, "%s", rec_label);
        else if (whole_found && i == count - 1)
            snprintf(label, sizeof label, "%s", rec_message);
        else
            snprintf(label, sizeof label, "%s", key.label);
        TrimRight(label);
        char text[BUF256];
        KeyLabelShownText(label, text, sizeof text);
        FillRectColor(x, SEQ_TOP, slot_x + 77, 133, colour);
        DrawTextInRect(colour, ContrastTextColor(colour), 7, text, plat::Rect{x, SEQ_TOP, slot_x + 78, 134},
                       plat::DT_CENTER | plat::DT_VCENTER | plat::DT_WORDBREAK, 2);
    }
    if (frame::status.ShowIconNames) DrawNameBox(x, key.label);
    slot_icon[i] = code;
}

}  // namespace

// The text a text cell shows for a label: a label naming a function shows the function's
// name with its "-" as line breaks; a label holding function elements elsewhere shows their
// display text.
void KeyLabelShownText(const char* label, char* out, size_t size) {
    out[0] = 0;
    const uint8_t first = static_cast<uint8_t>(label[0]);
    if (IsLead(first)) {
        const uint8_t code = static_cast<uint8_t>(label[1]);
        if (!isfunc(code) || code >= FUNCTION_CODES) {
            // A record's label that names no function: the slot shows no text.
            plat::trace("keys", "label names no function: 0x%02X", code);
            return;
        }
        const char* name = CurrentFunctionNames[code] ? CurrentFunctionNames[code] : "";
        snprintf(out, size, "%s", name);
        for (char* p = out; *p; ++p)
            if (*p == '-') *p = '\n';
        return;
    }
    for (const char* p = label; *p; ++p) {
        if (IsLead(static_cast<uint8_t>(*p))) {
            char shown[vocab::DB_MAX_LABEL + 1];
            vocab::FunctionParamText(label, vocab::DB_MAX_LABEL, shown, 0);
            snprintf(out, size, "%s", shown);
            return;
        }
    }
    snprintf(out, size, "%s", label);
}

void DrawSequenceBar(const uint8_t* icons, int count, int full) {
    if (statusStrip.SeqBarSuppress || frame::status.VocabMasking) return;
    if (!icons) count = 0;
    if (full || statusStrip.SeqBarRedrawRequest) {
        statusStrip.SeqBarRedrawRequest = 0;
        if (full) std::fill(std::begin(slot_icon), std::end(slot_icon), SEQ_SLOT_EMPTY);
        if (language::wpDisplay.bPredListShown)
            FillRectColor(13, SEQ_TOP, 665, SEQ_BOTTOM, WHITE);
        else
            FillRectColor(4, SEQ_TOP, 384, SEQ_BOTTOM, WHITE);
    }
    for (int i = 0; i < count && SlotX(i) < SLOT_LIMIT; ++i) {
        const uint8_t code = icons[i];
        if (code == SEQ_DEPENDENT) {
            DrawKeyIcon(SlotX(i) + 5, SEQ_TOP, "DEPSEQ", 0, 1, -1, nullptr, WHITE);
            slot_icon[i] = code;
        } else if (code < SEQ_KEY_ICONS) {
            DrawIconSlot(i, icons, count);
        }
    }
    for (int i = std::max(count, 0); i < SEQ_SLOTS; ++i) {
        if (slot_icon[i] == SEQ_SLOT_EMPTY) continue;
        FillRectColor(SLOT_WIDTH * i + 9, SEQ_TOP, SLOT_WIDTH * i + 82, SEQ_BOTTOM, WHITE);
        slot_icon[i] = SEQ_SLOT_EMPTY;
    }
}

}  // namespace ui
