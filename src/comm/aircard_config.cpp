// The modem card phone's "Phone Configuration" menu: whether the device looks for the card,
// the card's modem on or off, the ringer menu, the line and headset volumes, the call audio
// options, and the card's radio band. The card's own values (band list, speaker volume) are
// read when the menu opens and whenever the modem thread reports that the card changed; that
// report reaches the logic thread as a pointer-hook input, so all drawing stays there.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "aircard.h"
#include "frame/Settings.h"
#include "device/io.h"
#include "device/tones.h"
#include "modem_link.h"
#include "phone.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {


// The band codes the card reports and their names (prompt ids for the two named ones).
struct BandName {
    int code;
    int prompt;          // 0: the text below
    const char* text;
};
// clang-format off
constexpr BandName kBandNames[] = {
    {0,     ui::PROMPT_NO_BAND,   nullptr},
    {1,     0,                    "900"},
    {2,     0,                    "Ext 900"},
    {3,     0,                    "1800"},
    {4,     0,                    "900\n1800"},
    {5,     0,                    "Ext 900\n1800"},
    {6,     0,                    "1900"},
    {7,     0,                    "900\n1900"},
    {8,     0,                    "Ext 900\n1900"},
    {9,     0,                    "850"},
    {10,    0,                    "850\n1900"},
    {65535, ui::PROMPT_AUTO_BAND, nullptr},
};
// clang-format on

struct AcConfigState {
    std::vector<int> bands;     // the card's band list
    int shown_band = -1;        // index into bands, -1 none
    int current_band = -1;      // the card's band code, -1 unknown
    int headset_level = -1;     // 0 to 9, -1 unknown
};
AcConfigState g_cfg;
// Set by any thread when the card changed; the logic thread re-reads and redraws.
std::atomic<int32_t> g_refresh_pending{0};
// Whether the menu runs (the modem thread asks).
std::atomic<int32_t> g_menu_open{0};

bool Ready() { return pPhone && PhoneTypeCurrent.load() == PHONE_TYPE_MODEM && pPhone->IsReady(); }

// Reads the card's band list and speaker volume (nothing known when the card is not ready).
void ReadCardValues() {
    g_cfg.bands.clear();
    g_cfg.shown_band = -1;
    g_cfg.current_band = -1;
    g_cfg.headset_level = -1;
    if (!Ready()) return;
    int current = -1;
    std::vector<int> bands;
    if (TheModemLink().GetBands(&current, &bands) == kModemOk) {
        g_cfg.bands = bands;
        g_cfg.current_band = current;
        auto it = std::find(bands.begin(), bands.end(), current);
        g_cfg.shown_band = it != bands.end() ? static_cast<int>(it - bands.begin()) : (bands.empty() ? -1 : 0);
    }
    int volume = 0;
    if (TheModemLink().GetSpeakerVolume(&volume) == kModemOk) g_cfg.headset_level = std::clamp(volume / 10 - 1, 0, 9);
}

// The options, in menu order.
void DetectOption(int action, int key, const ui::MenuItem* item);
void ModemOption(int action, int key, const ui::MenuItem* item);
void RingerOption(int action, int key, const ui::MenuItem* item);
void LineVolumeOption(int action, int key, const ui::MenuItem* item);
void HeadsetVolumeOption(int action, int key, const ui::MenuItem* item);
void BandOption(int action, int key, const ui::MenuItem* item);
void SetBandOption(int action, int key, const ui::MenuItem* item);

constexpr int kWideKey = 8;

// clang-format off
const ui::MenuItem kAcConfigItems[] = {
    {DetectOption,               ui::PROMPT_DETECT_AIRCARD,        2, ui::KeyAt(0, 0), ui::SM_MENU_KEY, ui::PROMPT_OFF, ui::PROMPT_ON},
    {ModemOption,                ui::PROMPT_AIRCARD,               2, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_OFF, ui::PROMPT_ON},
    {RingerOption,               -1,                               1, ui::KeyAt(2, 0), kWideKey,        ui::PROMPT_RINGER_MENU},
    {PhoneAudioModeOption,       ui::PROMPT_MICROPHONE,            2, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {LineVolumeOption,           ui::PROMPT_INPUT_VOLUME,          2, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {LineVolumeOption,           ui::PROMPT_OUTPUT_VOLUME,         2, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {HeadsetVolumeOption,        ui::PROMPT_HEADSET_VOLUME,        2, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneMicLevelOption,        ui::PROMPT_MIC_LEVEL,             2, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneHeadphoneLevelOption,  ui::PROMPT_HEADPHONE_LEVEL,       2, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneListenOption,          ui::PROMPT_LISTEN_TO_CALLS_WITH,  2, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {BandOption,                 ui::PROMPT_BAND,                  2, ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {SetBandOption,              -1,                               1, ui::KeyAt(2, 6), kWideKey,        ui::PROMPT_SET_BAND},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
// clang-format on
const ui::MenuTab kAcConfigMenu = {0, kAcConfigItems};

void ShowText(int key, const char* text) { ui::MenuShowValue(key, text); }
void ShowNumber(int key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

bool InCall() { return pPhone && pPhone->IsCallActive(); }

void DetectOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        const bool on = action == ui::MENU_INCREASE;
        if (on != (frame::Globals.PhoneDetect != 0)) {
            frame::GlobalSettingSet(frame::Globals.PhoneDetect, on ? 1 : 0, 1);
            if (pPhone) {
                if (on) pPhone->Open();
                else pPhone->Close();
            }
            plat::trace("phone", "detect %s", on ? "on" : "off");
        }
        if (pPhone) pPhone->UpdateStatus(true);
    }
    ShowText(key, ui::PromptText(frame::Globals.PhoneDetect ? ui::PROMPT_ON : ui::PROMPT_OFF));
}

bool ModemDisabled() { return pPhone && (pPhone->StatusWord() & kAirCardStatusDisabled) != 0; }

void ModemOption(int action, int key, const ui::MenuItem*) {
    if ((action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) && Ready()) {
        const bool disable = action == ui::MENU_DECREASE;
        if (disable != ModemDisabled()) {
            const int r = TheModemLink().SetModemDisable(disable);
            plat::trace("phone", "modem %s %s", disable ? "off" : "on", r == kModemOk ? "done" : "failed");
            if (r == kModemOk) AirCardNoteModemDisabled(disable);
            // The status word changes on the modem thread; show what was asked for now.
            ShowText(key, ui::PromptText(disable ? ui::PROMPT_OFF : ui::PROMPT_ON));
            return;
        }
    }
    ShowText(key, Ready() ? ui::PromptText(ModemDisabled() ? ui::PROMPT_OFF : ui::PROMPT_ON) : "");
}

void RingerOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    PhoneRingerMenu();
    ui::MenuResume();
    ui::MenuRedraw();
}

// The phone line's input and output volumes: a smaller setting is louder (up steps down).
void LineVolumeOption(int action, int key, const ui::MenuItem*) {
    frame::GlobalSetting& setting = (key >> 4) == 0 ? frame::Globals.PhoneToneIn : frame::Globals.PhoneToneOut;
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        const int value = setting;
        if (action == ui::MENU_INCREASE) frame::GlobalSettingSet(setting, std::max(value - 1, 0), 1);
        else frame::GlobalSettingSet(setting, std::min(value + 1, 20), 1);
        if (InCall()) pPhone->MuteLineAudio(false);
    }
    ShowNumber(key, (6 - setting) * 3);
}

// The card's speaker volume, 10 to 100 in steps of 10, shown as 1 to 10.
void HeadsetVolumeOption(int action, int key, const ui::MenuItem*) {
    if ((action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) && Ready() && g_cfg.headset_level >= 0) {
        const int level = std::clamp(g_cfg.headset_level + (action == ui::MENU_INCREASE ? 1 : -1), 0, 9);
        if (level != g_cfg.headset_level && TheModemLink().SetSpeakerVolume((level + 1) * 10) == kModemOk)
            g_cfg.headset_level = level;
    }
    if (g_cfg.headset_level >= 0 && Ready()) ShowNumber(key, g_cfg.headset_level + 1);
    else ShowText(key, "");
}

std::string BandText(int code, bool one_line) {
    std::string text;
    for (const BandName& b : kBandNames)
        if (b.code == code) text = b.prompt ? ui::PromptText(b.prompt) : b.text;
    if (text.empty()) text = std::to_string(code);
    if (one_line) std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The card's current band in the panel between the Band and Set Band keys.
void DrawBandPanel() {
    const int x = ui::KEY_GRID_LEFT + 6 * 88, y = ui::KEY_GRID_TOP + 91 + 20;
    ui::FillRectColor(x, y, x + 3 * 88 - 10, y + 29, 0xDDDDDD);
    ui::MenuTracePanel(x, y, x + 3 * 88 - 10, y + 29, "current band");
    if (g_cfg.current_band < 0) return;
    ui::MenuDrawTextAt(x, y + 8, 0, 0xDDDDDD, BandText(g_cfg.current_band, true).c_str(), 0, 0);
}

void BandOption(int action, int key, const ui::MenuItem*) {
    const int count = static_cast<int>(g_cfg.bands.size());
    if (count > 0 && g_cfg.shown_band >= 0) {
        if (action == ui::MENU_INCREASE) g_cfg.shown_band = (g_cfg.shown_band + 1) % count;
        else if (action == ui::MENU_DECREASE) g_cfg.shown_band = (g_cfg.shown_band + count - 1) % count;
        ShowText(key, BandText(g_cfg.bands[g_cfg.shown_band], false).c_str());
    } else {
        ShowText(key, "");
    }
    if (action == ui::MENU_DRAW) DrawBandPanel();
}

void SetBandOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !Ready() || g_cfg.shown_band < 0) return;
    const int band = g_cfg.bands[g_cfg.shown_band];
    const int r = TheModemLink().SetBand(band);
    plat::trace("phone", "band %d %s", band, r == kModemOk ? "set" : "refused");
    if (r == kModemOk) {
        ReadCardValues();
        ui::MenuRedraw();
    } else {
        device::Rasp();
    }
}

// The modem thread's report arrives as a pointer input: read the card again and redraw.
int ConfigPointerHook(int, int) {
    if (!g_refresh_pending.exchange(0)) return 0;
    ReadCardValues();
    ui::MenuRedraw();
    return 1;
}

void RunConfigMenu() {
    const ui::MenuPointerHook saved = ui::menuState.special_menu_fn.exchange(ConfigPointerHook);
    g_refresh_pending = 0;
    ReadCardValues();
    g_menu_open = 1;
    ui::MenuRun(&kAcConfigMenu, ui::MenuCount(kAcConfigItems), ui::PROMPT_PHONE_CONFIGURATION, 1, 1, 0);
    g_menu_open = 0;
    ui::menuState.special_menu_fn.store(saved);
}

TOLVERN_MENU_AUDIT(kAcConfigMenu, "", RunConfigMenu);

}  // namespace

void AirCardConfigMenu() { RunConfigMenu(); }

void AirCardConfigRefresh() {
    if (!g_menu_open.load() || g_refresh_pending.exchange(1)) return;
    ui::PostKey(ui::MENU_POINTER_CODE);
}

}  // namespace comm
