// The Bluetooth phone's "Phone Configuration" menu, reached from the dial pad: the phones paired
// with module A, pairing a new phone, disconnecting it, the ringer menu, the call audio
// options both phones share, the phone line's volumes, the automatic deletion of downloaded
// text messages and the beeps over the hands-free link. A status panel beside the keys tells
// whether a phone is connected and whether it carries text messages.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BTModule.h"
#include "bt_menus.h"
#include "bt_phone.h"
#include "frame/Settings.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {

// The phone whose menu runs (the options are plain functions of the menu engine).
BTPhone* g_config_phone = nullptr;

BTPhone& BtCfgPhone() { return g_config_phone ? *g_config_phone : TheBtPhone(); }

bool BtCfgBoard() { return BtHost.bluetooth_board && BtHost.bluetooth_board(); }

void BtCfgPairedOption(int action, int key, const ui::MenuItem* item);
void BtCfgPairOption(int action, int key, const ui::MenuItem* item);
void BtCfgDisconnectOption(int action, int key, const ui::MenuItem* item);
void BtCfgRingerOption(int action, int key, const ui::MenuItem* item);
void BtCfgToneOption(int action, int key, const ui::MenuItem* item);
void BtCfgAutoDeleteOption(int action, int key, const ui::MenuItem* item);
void BtCfgBeepOption(int action, int key, const ui::MenuItem* item);

constexpr int kBtCfgWide = 8;   // a wide key

// The Bluetooth beep row comes last: without the Bluetooth hardware the menu runs one item
// shorter and leaves it out.
// clang-format off
const ui::MenuItem kBtPhoneConfigItems[] = {
    {BtCfgPairedOption,              -1,                               1, ui::KeyAt(0, 0), kBtCfgWide,           ui::PROMPT_PAIRED_DEVICES},
    {BtCfgPairOption,                -1,                               1, ui::KeyAt(1, 0), kBtCfgWide,           ui::PROMPT_PAIR_TO_PHONE},
    {BtCfgDisconnectOption,          -1,                               1, ui::KeyAt(2, 0), kBtCfgWide,           ui::PROMPT_DISCONNECT},
    {BtCfgRingerOption,          -1,                               1, ui::KeyAt(3, 0), kBtCfgWide,           ui::PROMPT_RINGER_MENU},
    {PhoneMicLevelOption,       ui::PROMPT_MIC_LEVEL,             2, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneHeadphoneLevelOption, ui::PROMPT_HEADPHONE_LEVEL,       2, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneListenOption,         ui::PROMPT_LISTEN_TO_CALLS_WITH,  2, ui::KeyAt(2, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {PhoneAudioModeOption,      ui::PROMPT_MICROPHONE,            2, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_OFF,        ui::PROMPT_ON},
    {BtCfgToneOption,            ui::PROMPT_INPUT_VOLUME,          2, ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {BtCfgToneOption,            ui::PROMPT_OUTPUT_VOLUME,         2, ui::KeyAt(1, 6), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {BtCfgAutoDeleteOption,          ui::PROMPT_AUTO_DELETE_MESSAGES,  2, ui::KeyAt(2, 6), ui::SM_MENU_KEY, ui::PROMPT_OFF,        ui::PROMPT_ON},
    ui::CancelItem(ui::KeyAt(4, 7)),
    ui::OkItem(ui::KeyAt(4, 8)),
    {BtCfgBeepOption,           ui::PROMPT_BLUETOOTH_BEEP_OUTPUT, 2, ui::KeyAt(3, 6), ui::SM_MENU_KEY, ui::PROMPT_OFF,        ui::PROMPT_ON},
};
// clang-format on
const ui::MenuTab kBtPhoneConfigMenu = {0, kBtPhoneConfigItems};

int BtCfgRows() { return BtPhoneConfigRows(BtCfgBoard()); }

// ---------------------------------------------------------------- the status panel

constexpr int kBtCfgLeft = 272, kBtCfgTop = 150, kBtCfgWidth = 252, kBtCfgHeight = 78;
constexpr uint32_t kBtCfgGrey = 0xDDDDDD;

void BtCfgDrawStatus() {
    if (ui::MenuCurrentTable() != &kBtPhoneConfigMenu) return;
    BTPhone& phone = BtCfgPhone();
    BTProfile& hands_free = phone.HandsFreeLink();
    const bool connected = BtProfileIsConnected(&hands_free) || BtProfileIsConnected(&phone.SerialLink());
    const std::vector<std::string> lines =
        BtPhoneStatusLines(connected, hands_free.Name(), phone.MessagingMode(), ui::PromptText(ui::PROMPT_CONNECTED),
                           ui::PromptText(ui::PROMPT_NOT_CONNECTED), ui::PromptText(ui::PROMPT_TEXT_MESSAGING_SUPPORTED));
    const int right = kBtCfgLeft + kBtCfgWidth - 1, bottom = kBtCfgTop + kBtCfgHeight - 1;
    ui::FillRectColor(kBtCfgLeft, kBtCfgTop, right, bottom, kBtCfgGrey);
    ui::Draw3DFrame(kBtCfgLeft, kBtCfgTop, kBtCfgWidth, kBtCfgHeight);
    ui::MenuTracePanel(kBtCfgLeft, kBtCfgTop, right, bottom, "phone status");
    char title[96];
    std::snprintf(title, sizeof title, " %s ", ui::PromptText(ui::PROMPT_BLUETOOTH_STATUS));
    ui::MenuDrawTextAt(kBtCfgLeft + 10, kBtCfgTop - 6, 0x000000, kBtCfgGrey, title, 1, 1);
    int y = kBtCfgTop + 14;
    for (const std::string& line : lines) {
        ui::MenuDrawTextAt(kBtCfgLeft + 10, y, 0x000000, kBtCfgGrey, line.c_str(), 0, 0);
        y += 18;
    }
}

// Puts this menu back after a screen of its own and draws it with its panel.
void BtCfgBack() {
    ui::MenuSetCurrent(&kBtPhoneConfigMenu, BtCfgRows());
    ui::MenuResume();
    ui::MenuRedraw();
    BtCfgDrawStatus();
}

// ---------------------------------------------------------------- the options

void BtCfgPairedOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        BtCfgDrawStatus();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    BtPairedDevicesMenu(BT_PHONE);
    BtCfgBack();
}

// Looks for phones (until some are found or the user cancels), lets the user choose one, pairs
// module A with it and connects the hands-free link; the link's set-up then runs on its own.
void BtCfgPairToPhone() {
    if (!g_btModuleA.m_portIsOpen.load() || ui::TestModeOn()) return;
    BtModuleReadConfig(g_btModuleA);
    if (!BtPhoneCapable(g_btModuleA.m_version)) {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_BT_FIRMWARE_TOO_OLD_FOR_PHONE);
        return;
    }
    const int chosen = BtChooseFoundDevice(BtDiscoverUntilFound(BT_PHONE, 1));
    if (chosen < 0) return;
    BTProfile& link = BtCfgPhone().HandsFreeLink();
    int ok;
    {
        ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
        ok = BtPairDevice(&link, chosen, 1);
        // The phone's set-up follows the connection; its question about automatic deletion
        // is asked here.
        if (ok && BtProfileIsConnected(&link)) BtCfgPhone().ServeSetup(kBtSetupLimitMs);
    }
    plat::trace("phone", "bt: pair to phone %s", ok && BtProfileIsConnected(&link) ? "connected" : "failed");
    if (!BtProfileIsConnected(&link)) ui::PromptBox(ui::MB_OK, ui::PROMPT_DEVICE_FAILED_TO_CONNECT);
}

void BtCfgPairOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    BtCfgPairToPhone();
    BtCfgBack();
}

void BtCfgDisconnectOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    BTPhone& phone = BtCfgPhone();
    for (BTProfile* link : {static_cast<BTProfile*>(&phone.HandsFreeLink()), static_cast<BTProfile*>(&phone.SerialLink())}) {
        if (BtProfileIsConnected(link)) {
            link->Disconnect();
            break;
        }
    }
    BtCfgDrawStatus();
}

void BtCfgRingerOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    PhoneRingerMenu();
    BtCfgBack();
}

void BtCfgShowOnOff(int key, bool on) { ui::MenuShowValue(key, ui::PromptText(on ? ui::PROMPT_ON : ui::PROMPT_OFF)); }

// The phone line's input (row 0) and output (row 1) volumes, 0 to 20; a larger value is louder.
void BtCfgToneOption(int action, int key, const ui::MenuItem*) {
    frame::GlobalSetting& setting = (key >> 4) == 0 ? frame::Globals.BTPhoneToneIn : frame::Globals.BTPhoneToneOut;
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        const int value = std::clamp(setting + (action == ui::MENU_INCREASE ? 1 : -1), 0, 20);
        frame::GlobalSettingSet(setting, value, 1);
        if (BtCfgPhone().IsCallActive()) BtCfgPhone().MuteLineAudio(false);
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(setting));
    ui::MenuShowValue(key, text);
}

// Automatic deletion belongs to the connected phone: it changes only while one is ready and
// is stored with that phone's pairing.
void BtCfgAutoDeleteOption(int action, int key, const ui::MenuItem*) {
    BTPhone& phone = BtCfgPhone();
    if ((action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) && phone.IsReady()) {
        const bool on = action == ui::MENU_INCREASE;
        if (on != phone.AutoDelete()) phone.SetAutoDeleteStored(on);
    }
    BtCfgShowOnOff(key, phone.AutoDelete());
}

void BtCfgBeepOption(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) {
        frame::GlobalSettingSet(frame::Globals.BTPhBeep, action == ui::MENU_INCREASE ? 1 : 0, 1);
        BtCfgPhone().HandsFreeLink().SetAudio(frame::Globals.BTPhBeep != 0);
    }
    BtCfgShowOnOff(key, frame::Globals.BTPhBeep != 0);
}

void BtCfgRun(BTPhone& phone) {
    BTPhone* const saved = g_config_phone;
    g_config_phone = &phone;
    ui::MenuRun(&kBtPhoneConfigMenu, BtCfgRows(), ui::PROMPT_PHONE_CONFIGURATION, 1, 1, 0);
    g_config_phone = saved;
}

void BtCfgAudit() { BtCfgRun(TheBtPhone()); }

TOLVERN_MENU_AUDIT(kBtPhoneConfigMenu, "", BtCfgAudit);

}  // namespace

int BtPhoneConfigRows(bool bluetooth_board) {
    const int all = ui::MenuCount(kBtPhoneConfigItems);
    return bluetooth_board ? all : all - 1;
}

std::vector<std::string> BtPhoneStatusLines(bool connected, const std::string& peer_name, int message_mode,
                                            const std::string& connected_text, const std::string& not_connected_text,
                                            const std::string& messaging_text) {
    std::vector<std::string> lines;
    if (!connected) {
        lines.push_back(not_connected_text);
        return lines;
    }
    // The panel is 30 characters wide; a longer name is cut there.
    if (!peer_name.empty()) lines.push_back(peer_name.substr(0, 30));
    lines.push_back(connected_text);
    if (message_mode != 0) lines.push_back(messaging_text);
    return lines;
}

void BTPhone::SetAutoDeleteStored(bool on) {
    auto_delete_ = on ? 1 : 0;
    StorePhoneSettings();
}

void BTPhone::ConfigMenu() { BtCfgRun(*this); }

}  // namespace comm
