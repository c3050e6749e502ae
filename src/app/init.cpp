// The logic thread's start-up: the hooks the layers above install, the subsystems started in
// their fixed order, then the dispatch loop (init_logic.cpp); and the settings reset and
// restore.
#include "init.h"
#include "init_logic.h"
#include "init_output.h"
#include "init_prompts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/crt.h"
#include "function_rows.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "device/io.h"
#include "device/io_touch.h"
#include "winmain.h"
#include "device/power.h"
#include "device/serial.h"
#include "frame/timers.h"
#include "device/SoftKeys.h"
#include "device/tones.h"
#include "access/headptr.h"
#include "access/hid.h"
#include "access/mouse.h"
#include "access/scan.h"
#include "access/scan_pattern.h"
#include "apps/version.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "apps/reminders.h"
#include "comm/BTModule.h"
#include "comm/bt_menus.h"
#include "comm/ir_port.h"
#include "comm/ir_signal.h"
#include "comm/aircard.h"
#include "comm/phone.h"
#include "language/function.h"
#include "language/getnext.h"
#include "language/sequicon.h"
#include "language/wp_menu.h"
#include "language/wordpred.h"
#include "language/wp_displ.h"
#include "language/wpdbase.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/error_report.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/softkey_pad.h"
#include "ui/status.h"
#include "vocab/free_space.h"
#include "ui/texts.h"
#include "ui/toolkit_hooks.h"
#include "vocab/activity.h"
#include "vocab/areas.h"
#include "vocab/corekeys.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/message_text.h"
#include "vocab/seqkeys.h"
#include "vocab/keys.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/store.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"

namespace app {

namespace {

bool vocab_defaults_ok = true;
std::shared_ptr<plat::Event> card_detect_event;

// The display's start-up; the screen is then cleared to its background (the white top strip
// over the key area) until the pages draw themselves.
void DisplayInit() {
    ui::DisplayInit();
    ui::ClearScreen(1);
}

// The board line scanning sets for every strategy but the joystick's, which reads the jacks
// as a joystick (a line of its own: 0x40 and 0x80 program the logic chip, 0x10 recovers the
// chip bus).
constexpr uint32_t kSwitchJackLine = 0x01;
// The Tools key's bit in the buttons' masks (and in LockedKeys).
constexpr int32_t kToolsKeyMask = 0x20;

// A key the pointer chooses shown pressed (down) or released: a key of the on-screen keyboard
// while it is shown (key: its index in the keyboard's table), else a key of the grid on the
// screen. The pressed look is touch state, kept under ProgramLock.
void show_key_pressed(int key, int down) {
    frame::ProgramLockGuard guard;
    if (!down) {
        device::KeyPressShow(1, nullptr);
        return;
    }
    ui::KeyHit hit;
    if (language::msgParser.bQwertyShown) {
        const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
        if (!keyboard.keys || key < 0 || key >= keyboard.count) return;
        hit = ui::KeyHit{keyboard.keys[key].x, keyboard.keys[key].y, 10, key, 0};
    } else {
        const int layout = ui::GridKeyType();
        if (key < 0 || key > 0x7F || layout < 0 || layout >= ui::KEYTYPES || ui::KeyPitchWidth[layout] == 0) return;
        plat::ScreenRect rect;
        ui::KeyRect(&rect, key, 1, 1, layout);
        hit = ui::KeyHit{rect.left, rect.top, layout, key, 0};
    }
    device::KeyPressShow(0, &hit);
}

// Icon prediction in communication mode: a grid key is offered when it was drawn with a mark
// (the sequence can go on with its icon, or a stored sequence ends with it). A place the
// icon-sequence keys have not drawn, and every key outside communication mode, is offered.
bool key_predicted(int key) {
    if (frame::status.SpCom != frame::SPCOM_ICON_SEQUENCE) return true;
    const ui::KeyDef* drawn = vocab::SeqKeyCached(key >> 4, key & 15);
    return !drawn || drawn->keytype == 0 || drawn->defined != 0;
}

}  // namespace

void CheckFontFile() {
    plat::File f;
    if (!f.open("\\Storage Card\\System\\FONT_SM.TRG", plat::kFileRead, plat::Disposition::OpenExisting))
        frame::AssertFailed("fp != INVALID_HANDLE_VALUE", __FILE__, __LINE__);
}

void RecalibrateTouchScreen() {
    uint8_t state[9];
    vocab::SaveScreenState(state);
    device::CalibrateTouch(0, 0);
    DisplayInit();
    ui::RedrawStatusArea();
    vocab::RestoreScreenState(state);
}

void ResetSettings(int redraw) {
    frame::SettingsReset(frame::status);
    for (auto& copy : frame::SavedSettings) copy = frame::status;
    if (redraw) ui::RedrawStatusArea();
}

void RestoreSettings(int copy) {
    if (copy < 1 || copy > 3) return;
    const frame::StatusRecord& saved = frame::SavedSettings[copy - 1];
    // What the user is doing now stays as it is.
    const int32_t locations = frame::status.Locations, page = frame::status.CrntPage, which_edit = frame::status.WhichEdit,
                  spcom = frame::status.SpCom, language = frame::status.Language;
    std::string notebook = static_cast<const char*>(frame::status.CrntNotebook);
    frame::status = saved;
    frame::IntSettingSet(frame::status.Locations, locations);
    frame::IntSettingSet(frame::status.CrntPage, page);
    frame::IntSettingSet(frame::status.WhichEdit, which_edit);
    frame::IntSettingSet(frame::status.SpCom, spcom);
    frame::StringSettingSet(frame::status.CrntNotebook, notebook.c_str());
    if (!language::LanguageAvailable(saved.Language)) frame::IntSettingSet(frame::status.Language, language);
    // The restored settings take effect: scanning with the access method's settings, the
    // synthesizer and its voices, and the status strip.
    access_methods::ScanStop();
    access_methods::ScanStart(0);
    speech::SynthSwitch();
    ui::RedrawStatusArea();
    if (!ui::MenuActive()) {
        uint8_t state[9];
        vocab::SaveScreenState(state);
        vocab::RestoreScreenState(state);
    }
}

// What switch scanning asks of the device services, the toolkit and the vocabulary store.
void InstallScanHost() {
    access_methods::ScanServices& h = access_methods::ScanHost;
    h.post_key = ui::PostKey;
    h.board_signal = device::BoardSignal;
    h.click_beep = [](int ms, int scan) { device::ClickBeep(ms, scan); };
    h.tone_stop = device::ToneStop;
    // A recognised head-pointer gesture: a 3000 Hz tone at the prompt level.
    access_methods::GestureTone = [](int frequency, int ms) { device::PlayTone(frequency, ms, 0x10, 0, 0); };
    h.auto_power_down_restart = device::AutoPowerDownRestart;
    h.menu_active = ui::MenuActive;
    h.qwerty_shown = [] { return language::msgParser.bQwertyShown.load() != 0; };
    h.menu_item_at_point = [](int x, int y) { return ui::MenuItemAtPoint(x, y, nullptr); };
    h.grid_size = [](int overlay, int* rows, int* columns) { vocab::GetGridSize(overlay, rows, columns); };
    h.key_pitch = [](int overlay, int* width, int* height) {
        if (overlay < 0 || overlay >= ui::KEYTYPES) return;
        *width = ui::KeyPitchWidth[overlay];
        *height = ui::KeyPitchHeight[overlay];
    };
    h.page_layout = [] {
        int locations = frame::status.Locations;
        if (vocab::GetPageInfo(frame::status.CrntPage, &locations) < 0) return static_cast<int>(frame::status.Locations);
        return locations;
    };
    h.pred_list_shown = [] { return language::wpDisplay.bPredListShown.load() != 0; };
    h.system_locked = ui::IsSystemLocked;
    // Under the system lock the buttons of LockedKeys are refused; a menu open frees them
    // unless the Tools key (the key that opens the menus) is locked too.
    h.menu_locked = [] { return (frame::Globals.LockedKeys & kToolsKeyMask) != 0; };
    h.locked_buttons = [] { return static_cast<uint32_t>(frame::Globals.LockedKeys); };
    // The function running is the logic thread's (its message parser): a touch that stops the
    // scan on the window's thread runs none.
    h.current_function = [] {
        const uint32_t logic = frame::LogicThreadId.load();
        if (logic != 0 && logic != plat::current_thread_id()) return 0;
        return static_cast<int>(language::msgParser.CurrentCode);
    };
    h.bus_lines = [](int set) {
        if (set)
            device::BusLinesSet(kSwitchJackLine, 0);
        else
            device::BusLinesClear(kSwitchJackLine, 0);
    };
    h.key_press_show = show_key_pressed;
    // The on-screen keyboard's function key of a code (a switch press takes its GOTO HOME key,
    // function 133); a character key whose byte is the same number (the accent panel's 0x85)
    // is not it.
    h.qwerty_key_with_code = [](int code) {
        const ui::KeyboardTable keyboard = ui::CurrentKeyboard();
        for (int i = 0; keyboard.keys && i < keyboard.count; ++i)
            if (keyboard.keys[i].code == ui::OSK_FUNCTION && keyboard.keys[i].second == code) return i;
        return -1;
    };
    // The board carries the three user keys (inputs 7 to 9); a key without a definition is
    // empty.
    h.has_user_keys = [] { return true; };
    h.user_key_empty = [](int index) {
        const char* udk = index == 0 ? static_cast<const char*>(frame::status.Udk1)
                        : index == 1 ? static_cast<const char*>(frame::status.Udk2)
                        : index == 2 ? static_cast<const char*>(frame::status.Udk3)
                                     : "";
        return udk[0] == 0;
    };
    h.key_predicted = key_predicted;
    h.screen_draw = [](void (*fn)(void*), void* context) {
        ui::ScreenDC guard;
        fn(context);
    };
    h.record_read = [](int area, const uint8_t* key, int keyLen, uint8_t* out, int cap) {
        vocab::DbRecordInfo info;
        if (!vocab::DbInspectRecord(area, key, keyLen, &info)) return -1;
        const int length = static_cast<int>(std::min<size_t>(info.message.size(), INT_MAX));
        std::memcpy(out, info.message.data(), static_cast<size_t>(std::clamp(length, 0, cap)));
        return length;
    };
    h.record_write = [](int area, const uint8_t* key, int keyLen, const uint8_t* data, int length) {
        return vocab::DbReplaceRecord(area, key, keyLen,
                                      {.message = reinterpret_cast<const char*>(data), .messageLen = length});
    };
    h.record_delete = vocab::DbDeleteRecord;
    h.record_delete_matching = [](int area, const uint8_t* prefix, int prefixLen, int keyLen) {
        std::vector<std::vector<uint8_t>> keys;
        vocab::DbForEachRecord(area, [&](const vocab::DbRecordInfo& info) {
            if (info.key_len == keyLen && std::equal(prefix, prefix + prefixLen, info.key))
                keys.emplace_back(info.key, info.key + info.key_len);
        });
        int deleted = 0;
        for (const auto& key : keys)
            if (vocab::DbDeleteRecord(area, key.data(), static_cast<int>(key.size())) == 1) ++deleted;
        return deleted;
    };
    // The key editor's block flags come from the pattern of the page on the screen.
    vocab::KeyBlockFlags = [](int place) {
        const access_methods::ScanServices& host = access_methods::ScanHost;
        const int overlay = frame::IconSequenceMode() || !host.page_layout ? static_cast<int>(frame::status.Locations) : host.page_layout();
        return access_methods::KeyBlockFlags(frame::status.SpCom, overlay, place);
    };
}

// What the Bluetooth modules and links use of the device services and the floor: the board, the
// power state, the logic thread's idle work and input, the busy panel of a stopped computer, the
// keyboard emulation, the codec bus and the settings of their gains and tones.
void InstallBluetoothHost() {
    comm::BtServices& h = comm::BtHost;
    h.bluetooth_board = [] { return frame::bVgxBoard.load() != 0; };
    h.board_revision = [] { return static_cast<int>(frame::BoardRevision); };
    h.suspended = [] { return frame::bSuspended.load() != 0; };
    h.idle = [] { device::IdleWork(1); };
    h.read_input = [] {
        const int code = ui::ReadInput(0);
        if (code < 0 || (code & 0x8000)) return -1;
        return code;
    };
    h.busy_panel_open = []() -> void* {
        return new ui::ProgressBox(ui::TXT[ui::PROMPT_BUSY_SENDING_DATA], 1, ui::ProgressBox::MODE_MESSAGE);
    };
    h.busy_panel_close = [](void* panel) { delete static_cast<ui::ProgressBox*>(panel); };
    h.hid_char = [](int c) { access_methods::HidSendChar(c); };
    h.hid_reset = [] { access_methods::HidTranslatorReset(); };
    h.pacing = [] { return frame::status.Pacing != 0; };
    h.codec_write = [](uint8_t address, const uint8_t* data, int length) {
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        return device::CodecBusWrite(address, data, length);
    };
    h.speaker_tone = [] { return static_cast<int>(frame::Globals.BTSpeakerTone); };
    h.remote_key = [](int action) { plat::trace("bt", "remote key %d", action); };
    h.setting = [](const char* name) {
        const std::string n = name;
        if (n == "BTInputGainA") return static_cast<int>(frame::Globals.BTInputGainA);
        if (n == "BTOutputGainA") return static_cast<int>(frame::Globals.BTOutputGainA);
        if (n == "BTInputGainB") return static_cast<int>(frame::Globals.BTInputGainB);
        return static_cast<int>(frame::Globals.BTOutputGainB);
    };
    access_methods::HidHost.bt_key = [](uint8_t key, uint8_t mods) { comm::BtHidSendKey(comm::BtComputerLink(), key, mods); };
    access_methods::HidHost.bt_mouse = [](int dx, int dy, uint8_t buttons) {
        comm::BtHidSendMouse(comm::BtComputerLink(), dx, dy, buttons);
    };
    access_methods::BluetoothSwitchBits = comm::BtSwitchBits;
}

// The radio links the hardware diagnostics reach: Bluetooth, the phone and infrared.
void InstallDiagHost() {
    apps::DiagServices& h = apps::DiagHost;
    h.bluetooth_present = [] { return frame::bVgxBoard.load() != 0 || comm::g_btModulePresent.load() != 0; };
    h.bt_menu = comm::BtMenu;
    h.bt_test_menu = comm::BtTestMenu;
    h.phone_config = [] {
        if (!comm::pPhone) return false;
        comm::pPhone->ConfigMenu();
        return true;
    };
    h.ir_test = [] { comm::IrTest(); };
    h.switch_pair = comm::BtDevicePairMenu;
    // The switch link model carries the switch data but no firmware version: it reads 0.0.
    h.bt_switch = [](uint8_t* version, uint32_t* data) {
        for (int i = 0; i < 2; ++i) {
            if (!comm::BtProfileIsConnected(&comm::BtSwitchProfile(i))) continue;
            *version = 0;
            *data = static_cast<uint32_t>(comm::BtSwitchStates(comm::BtSwitchLinkN(i)));
            return true;
        }
        return false;
    };
    h.ir_port_close = [] {
        if (comm::g_irPort.m_portIsOpen) comm::IrPortClose(comm::g_irPort, 1);
    };
}

namespace {

// What the status strip shows of the subsystems above the toolkit.
constexpr ui::StatusSources kStatusSources = {
    .hide_prediction_area = language::WpHideArea,
    .phone_status = [] { comm::PhoneUpdateStatus(1); },
    .bluetooth_output_connected = comm::BtOutputLinkConnected,
    .battery_percent = device::BatteryPercent,
    .external_power = [] { return device::ExternalPowerPresent() != 0; },
    .diagnostics_running = [] { return apps::bDiagRunning != 0; },
    .log_recording = [] { return apps::bDataLogRecording != 0; },
    .local_time = [](char* text, size_t size) { language::FormatLocalTime(0, text, size); },
    .draw_calibration_mark = device::DrawNoCalMark,
};

}  // namespace

void InstallRoofHooks() {
    frame::roofHooks.ShutdownSaveAll = [] { ShutdownSaveAll(); };
    frame::roofHooks.EndProgramAtStartup = [] { EndProgramAtStartup(); };
    frame::roofHooks.ResetSettings = ResetSettings;
    frame::roofHooks.RestoreSettings = RestoreSettings;
    frame::roofHooks.OutputKeyMessage = OutputKeyMessage;
    frame::roofHooks.IdleTasks = [] {
        apps::RemindersFire();
        apps::NotebookAutosaveIdle();
    };
    frame::roofHooks.PowerOffTasks = [](int save_data) {
        apps::NotebookPowerOff();
        if (save_data) apps::DataLogSave(1);
    };
    frame::roofHooks.ReminderDue = [] { return apps::RemindersDue() != 0; };
    frame::roofHooks.ArmReminderWake = apps::RemindersArmAlarm;
    frame::roofHooks.SoftKeyPadIdle = [] { apps::RemindersCheck(); };
    // What a key does beyond the toolkit's input queue: the device services' dispatch.
    device::InstallToolkitHooks();
    // What the toolkit shows of the others: the card's version, the prediction list's area, the
    // page's kept key pictures.
    ui::ToolkitHooks& toolkit = ui::ToolkitUpHooks();
    toolkit.CardVersion = [] { return apps::CardVersion.c_str(); };
    toolkit.StartupVersion = [] { return apps::CardVersion.empty() ? device::BUILD_TEXT : apps::CardVersion.c_str(); };
    toolkit.PredictionAreaRedraw = [] {
        language::WpHideArea();
        if (language::wpDisplay.bPredListShown) language::WpShowArea();
    };
    toolkit.KeyCacheClear = vocab::ClearKeyCache;
    toolkit.PictureText = language::IconToPictureText;
    toolkit.SetKeyboardShown = [](int shown) { language::msgParser.bQwertyShown = shown; };
    toolkit.SoundPlaying = [] { return speech::playerFlags.bSoundPlaying.load() != 0; };
    toolkit.DecodePicture = vocab::DecodeZyPicture;
    toolkit.HighlightColorMenu = language::HighlightColorMenu;
    toolkit.ExpandMessage = vocab::ExpandMessageText;
    toolkit.NotebookOpen = apps::NotebookOpen;
    toolkit.NotebookIsOpen = apps::NotebookIsOpen;
    toolkit.NotebookReadOnly = [] { return apps::bNotebookReadOnly.load() != 0; };
    // What the key drawing and the menu engine show of the vocabulary and the message parser.
    toolkit.PageKeyType = vocab::PageKeySize;
    toolkit.PageLayoutOf = [](int page) {
        int locations = 0;
        return vocab::GetPageInfo(page, &locations) ? locations : 0;
    };
    toolkit.KeyIcon = vocab::FindKeyIcon;
    toolkit.FunctionLabelText = [](const char* text, int max_length, char* out) {
        return vocab::FunctionParamText(text, max_length, out, 0);
    };
    static_assert(ui::MENU_SCREEN_STATE_SIZE == vocab::SCREEN_STATE_SIZE);
    toolkit.ScreenStateSave = vocab::SaveScreenState;
    toolkit.ScreenStateRestore = [](const uint8_t* state, int under_menu) {
        if (under_menu)
            vocab::RestoreScreenStateUnderMenu(state);
        else
            vocab::RestoreScreenState(state);
    };
    toolkit.MenuClosed = [] { vocab::actState.bActRowShown = 0; };
    toolkit.MenuPlaybackInput = language::MenuPlaybackInput;
    // A phone book or reminders file carried in a vocabulary file is read again once written.
    vocabfiles::RegisterCarriedFileReader(vocabfiles::FT_PHONEBOOK, [] { comm::PhoneBookInit(); });
    vocabfiles::RegisterCarriedFileReader(vocabfiles::FT_REMINDERS, [] { apps::RemindersLoad(); });
}

void InstallHooks() {
    ui::InstallErrorReport();
    // The toolkit closes the soft key pad before a box or a menu and asks it for the key under
    // a point; the pad is the device services'.
    ui::ToolkitUpHooks().SoftKeyPadClose = device::SoftKeyPadClose;
    ui::ToolkitUpHooks().SoftKeyAtPoint = device::SoftKeyAtPoint;
    ui::InstallStatusSources(&kStatusSources);
    InstallDiagHost();
    // A reset of the global settings takes effect at once: the tone controls and the gains of
    // the two Bluetooth modules.
    frame::GlobalsResetHook = [](frame::GlobalSettings& globals) {
        device::ApplyToneControls();
        comm::BtModuleSetGain(0, globals.BTInputGainA, globals.BTOutputGainA);
        comm::BtModuleSetGain(1, globals.BTInputGainB, globals.BTOutputGainB);
    };
    frame::TickHook = access_methods::SwitchPoll;
    InstallRoofHooks();
    InstallBluetoothHost();
    InstallScanHost();
    InstallPromptHost();
    // Mouse commands leave by the text route to the computer; continuous movement's repeat
    // posts its steps to the main window, whose procedure sends them from the UI thread.
    access_methods::MouseHost.puts = device::HostPuts;
    access_methods::MouseHost.post_main = [](uint32_t message, uint64_t wParam, int64_t lParam) {
        plat::post_message(frame::hMainWnd, message, static_cast<plat::WPARAM>(wParam), static_cast<plat::LPARAM>(lParam));
    };
    ui::RegisterTouchLayers();
    language::RegisterTouchLayers();
    // The head pointer's hardware key zone at the top edge (above the grid), while a pointer
    // method is in force and the HPUserKeys setting is on. The access methods stay free of
    // the device services' types: the layer is made here from their two answers.
    ui::RegisterTouchLayer({"pointer zone", ui::TOUCH_POINTER_ZONE, [](int x, int y, int* code, ui::KeyHit*) {
                            if (y >= ui::KEY_GRID_TOP) return false;
                            if (!(access_methods::PointerMethodActive() && frame::status.HPUserKeys && y < 3)) return false;
                            *code = access_methods::PointerZoneKey(x);
                            return true;
                        }});
}

namespace {

void StartupInit() {
    RegisterAllKeyFunctions();
    access_methods::HidSetFunction(access_methods::g_HidDevice, true);
    vocab::VocFreeSpace(0);   // the free space of the vocabulary volume is read
    device::BoardStartup();
    card_detect_event = plat::open_named_event("zyn_pcmcia0_card_detect_enable_event", true, true);
    device::BoardSignal(0, 0);
    plat::sleep_ms(100);
    device::BoardSignal(0, 1);
    frame::LoadGlobals(frame::Globals);
    frame::ReportingInit();
    vocab::OverlayStartup();
    apps::RemindersInit();
    // The handheld paused 3 s here for its Bluetooth modules to power up; the module's reset
    // below waits for its "READY" anyway, so the pause only kept the screen dark.
    comm::BtModulesStart(1);
    access_methods::HidSetKeyboardLayout(frame::Globals.KbdLayout);
    // The flag file outlives an unlock password entry only when the device went down during
    // it: the lock is cleared, so a forgotten password does not lock the device for good.
    if (plat::file_exists(ui::SYSTEM_LOCK_FLAG_FILE)) {
        plat::delete_file(ui::SYSTEM_LOCK_FLAG_FILE);
        ui::ClearSystemLockSettings();
        frame::SaveGlobals(frame::Globals, 0);
    }
    device::SetBrightness();
    access_methods::ScanStartup();
    apps::DiagTimerInit();
    device::ApplyToneControls();
    device::AudioTimersInit();
    device::BatteryMonitorStart();
    DisplayInit();
    if (vocab::LoadVocabularyFolder(nullptr, 1) != 0) {
        if (frame::status.Language != 0) language::StartWordPrediction(1, 0);
        language::LoadPredictionFiles();
    } else {
        ResetSettings(1);
        vocab::LoadAreaKeys();
        // A default file that is missing leaves its area empty; one that is refused means
        // the defaults did not load.
        const bool ir = vocab::LoadDefaultIrArea() >= 0;
        const bool dictionary = vocab::LoadDefaultDictionary() >= 0;
        vocab_defaults_ok = ir && dictionary;
        language::LoadDefaultPredictionFiles();
        vocab::MarkAllDirty(0);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, frame::status.Language);
    vocab::SetActivityBackground();
    CheckFontFile();
    DisplayInit();
    language::ReloadTools();
    vocabfiles::MtiLoadToolbox();
    vocab::RebuildPageNames();
    ui::KeyRepeatInit();
    device::AutoPowerDownRestart();
    device::SerialOutputInit();
    device::BoardOutputSignal();
    access_methods::ScanReset();
    access_methods::SwitchTimersCreate();
    access_methods::PointerInit();
    ui::UpdateSpeechLamp();
    ui::EditorsCreate();
    if (!frame::IconSequenceMode()) {
        frame::IntSettingSet(frame::status.SpCom, 0);
        // The start page is made current and drawn (a missing spelling page shows the
        // keyboard); there is no page change to log.
        vocab::GoToPage(frame::status.CrntPage == 0 ? 3 : frame::status.CrntPage, 0);
    } else {
        language::SeqUpdateState(1, 0);
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        language::SeqReset(1, 0, 0);
        // The strip shows the prediction list when prediction works in this mode too.
        language::WpSetVisible(frame::status.WpActive && frame::status.SequiconPred);
    }
    access_methods::ScanStart(0);
    access_methods::GestureInit();
    device::AudioRoute();
    ui::RedrawStatusArea();
    device::BoardSignal(0, 1);
}

}  // namespace

int LogicMain() {
    vocab::DbInitMemory(1);
    language::StartWordPrediction(1, 0);
    apps::HelpAllocBuffers(1);
    comm::ModemInstallDrivers();
    comm::PhoneBookInit();
    StartupInit();
    device::OsUpdateCheck();
    speech::SynthStart();
    RegisterSpeechMessages();
    ui::EditorClear();
    const int32_t masking = frame::status.VocabMasking;
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    if (frame::IconSequenceMode() && frame::Globals.NoSequicon) {
        vocab::GoToPage(3, 1);
        vocab::RedrawKeys(0);
    }
    frame::bHalted = 0;
    vocab::OpenOutputPort();
    vocab::ResetPageReturn();
    speech::SpeechInit();
    vocab::VocabStartup();
    apps::NotebookStartAutosave();
    EmptyMainHook();
    comm::CreatePhone();
    comm::BtAutoConnect();
    ui::IconCellsClearAll();
    vocab::ClearKeyCache();
    frame::IntSettingSet(frame::status.VocabMasking, masking);
    vocabfiles::UpdateVocabMasks();
    vocab::RedrawKeys(0);
    if (!vocab_defaults_ok) frame::AssertFailed("bVOCdefaultsOK", __FILE__, __LINE__);
    plat::trace("logic", "ready");
    if (frame::StopFlag) return 0;
    return RunLogicLoop();
}

}  // namespace app
