// The maintenance menu (MAINT-MENU): error reporting, auto power-down, the system information
// panel with the hardware diagnostics, the erase of all vocabulary and the reset to factory
// defaults, and the system lock menu it leads to.
#include "maintenance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Editor.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "apps/reminders.h"
#include "apps/version.h"
#include "display.h"
#include "display_keys.h"
#include "error_report.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/crt.h"
#include "device/io.h"
#include "device/power.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "language/wpdbase.h"
#include "menu.h"
#include "menu_audit.h"
#include "menu_screens.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "status.h"
#include "texts.h"
#include "ui/prompts.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/erase_all.h"
#include "vocab/page.h"
#include "vocab/sqps.h"
#include "vocab/textentry.h"
#include "vocabfiles/wordlists.h"

namespace ui {

namespace {

using frame::Globals;
using frame::status;

// Set by a reset to factory defaults; MaintenanceMenu goes home afterwards.
bool g_factory_reset = false;
// Set while a reset to factory defaults runs: a second one does not start.
bool g_resetting = false;

int maint_step(int action) { return action == MENU_INCREASE ? 1 : action == MENU_DECREASE ? -1 : 0; }

void maint_on_off(int key, bool on) { MenuShowValue(key, TXT[on ? PROMPT_ON : PROMPT_OFF]); }

// ---------------------------------------------------------------- system information panel

constexpr int kPanelX = 340, kPanelY = 166, kPanelWidth = 400, kPanelHeight = 235;
constexpr int kLineX = 365, kFirstLineY = 189, kLinePitch = 23;
// The characters of the 8-pixel font that fit between the line's start and the frame.
constexpr int kLineChars = (kPanelX + kPanelWidth - 8 - kLineX) / 8;

// Appends to a line of at most SYSTEM_INFO_LINE - 1 characters; what does not fit is cut.
class InfoLine {
public:
    InfoLine& add(const char* text) {
        for (; text && *text && length_ < SYSTEM_INFO_LINE - 1; ++text) buffer_[length_++] = *text;
        buffer_[length_] = '\0';
        return *this;
    }
    template <typename... Args>
    InfoLine& format(const char* format, Args... args) {
        char part[SYSTEM_INFO_LINE];
        std::snprintf(part, sizeof part, format, args...);
        return add(part);
    }
    std::string str() const { return std::string(buffer_, static_cast<size_t>(length_)); }

private:
    char buffer_[SYSTEM_INFO_LINE] = {};
    int length_ = 0;
};

std::string kernel_text(uint32_t code) {
    const std::string text = plat::board_kernel_query(code);
    return text.empty() ? "??" : text;
}

}  // namespace

std::vector<std::string> SystemInfoLines(int full) {
    std::vector<std::string> lines;
    lines.push_back(InfoLine().add(TXT[PROMPT_SOFTWARE_VERSION]).add(apps::CardVersion.c_str()).str());
    lines.push_back(InfoLine().add(TXT[PROMPT_EXE_VERSION]).add(device::BUILD_TEXT).str());
    if (full) {
        const uint32_t speech_version = speech::SpeechEngineVersion();
        lines.push_back(InfoLine()
                            .add(TXT[PROMPT_SPEECH_VERSION])
                            .format("%d.%02d (build %X)", static_cast<int>(speech_version >> 24),
                                    static_cast<int>((speech_version >> 16) & 0xFF),
                                    static_cast<unsigned>(speech_version & 0xFFFF))
                            .str());
        const uint32_t platform = device::PlatformVersion();
        lines.push_back(InfoLine()
                            .add(TXT[PROMPT_OS_VERSION])
                            .format("%d.%02X ", static_cast<int>((platform >> 8) & 0xFF),
                                    static_cast<unsigned>(platform & 0xFF))
                            .add(kernel_text(plat::kKernelQueryOsBuild).c_str())
                            .str());
        lines.push_back(InfoLine()
                            .add(TXT[PROMPT_BOOT_LOADER_VERSION])
                            .add(kernel_text(plat::kKernelQueryBootLoader).c_str())
                            .str());
        lines.push_back(InfoLine().add(TXT[PROMPT_XILINX_VERSION]).add(device::FpgaVersionText().c_str()).str());
    }
    lines.push_back(InfoLine()
                        .add(TXT[PROMPT_DATA_LOGGING])
                        .format(" = %s %li%s      ", TXT[Globals.DataLogging ? PROMPT_ON : PROMPT_OFF],
                                static_cast<long>(apps::DataLog.m_iLength), TXT[PROMPT_BYTES])
                        .str());
    lines.push_back(InfoLine()
                        .format("%s%ld%s", TXT[PROMPT_AVAILABLE_SYNTH_MEMORY],
                                static_cast<long>(vocab::DB_MAX_MEM) - static_cast<long>(vocab::dbMem.mem_used),
                                TXT[PROMPT_BYTES])
                        .str());
    lines.push_back(InfoLine()
                        .format("%s%ld%s", TXT[PROMPT_TOTAL_AVAILABLE_MEMORY], static_cast<long>(VocFreeSpace(0)),
                                TXT[PROMPT_BYTES])
                        .str());
    return lines;
}

void DrawSystemInfo(int full) {
    MenuTracePanel(kPanelX, kPanelY - 4, kPanelX + kPanelWidth - 1, kPanelY + kPanelHeight - 1, "system information");
    Draw3DFrame(kPanelX, kPanelY, kPanelWidth, kPanelHeight);
    FillRectColor(kPanelX + 4, kPanelY + 4, kPanelX + kPanelWidth - 5, kPanelY + kPanelHeight - 5, 0xDDDDDD);
    MenuDrawTextAt(456, 162, BLACK, 0xDDDDDD, TXT[PROMPT_SYSTEM_INFORMATION], 1, 3);
    int y = kFirstLineY;
    for (const std::string& line : SystemInfoLines(full)) {
        MenuDrawTextAt(kLineX, y, BLACK, 0xDDDDDD, line.substr(0, kLineChars).c_str(), 0, 0);
        plat::trace("menu", "info \"%s\"", plat::trace_quoted(line, {.latin1 = true}).c_str());
        y += kLinePitch;
    }
}

namespace {

// ---------------------------------------------------------------- the system lock menu

void SystemLockOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) frame::GlobalSettingSet(Globals.SystemLock, action == MENU_INCREASE ? 1 : 0, 1);
    maint_on_off(key, Globals.SystemLock != 0);
}

void LockPasswordOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) frame::GlobalSettingSet(Globals.UseSysLockPW, action == MENU_INCREASE ? 1 : 0, 1);
    maint_on_off(key, Globals.UseSysLockPW != 0);
}

void ChangePasswordOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    char text[16];
    std::snprintf(text, sizeof text, "%s", static_cast<const char*>(Globals.SysLockPassword));
    int length = static_cast<int>(std::strlen(text));
    if (vocab::EditTextBuffer(15, text, &length, TXT[PROMPT_ENTER_LOCK_PASSWORD], 0, nullptr, 0)) {
        frame::GlobalStringSettingSet(Globals.SysLockPassword, text, 1);
        frame::GlobalSettingSet(Globals.UseSysLockPW, text[0] ? 1 : 0, 1);
    }
    MenuRedraw();
}

void CreateOverrideOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    CreateSystemLockOverride();
}

// A key of the board: increase locks it, decrease unlocks it.
void key_lock(int action, int key, int bit) {
    if (action != MENU_DRAW) {
        const int32_t mask = Globals.LockedKeys;
        frame::GlobalSettingSet(Globals.LockedKeys, action == MENU_INCREASE ? mask | bit : mask & ~bit, 1);
    }
    MenuShowValue(key, TXT[(Globals.LockedKeys & bit) ? PROMPT_LOCKED : PROMPT_UNLOCKED]);
}
void OnOffKeyOption(int action, int key, const MenuItem*) { key_lock(action, key, 256); }
void ToolsKeyOption(int action, int key, const MenuItem*) { key_lock(action, key, 32); }
void UserKey1Option(int action, int key, const MenuItem*) { key_lock(action, key, 64); }
void UserKey2Option(int action, int key, const MenuItem*) { key_lock(action, key, 128); }
void UserKey3Option(int action, int key, const MenuItem*) { key_lock(action, key, 512); }

// OK: a password feature without a password is switched off; TL.INI is written when
// something changed.
void LockOk(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    MenuOk(action, key, item);
    if (Globals.UseSysLockPW && static_cast<const char*>(Globals.SysLockPassword)[0] == '\0')
        frame::GlobalSettingSet(Globals.UseSysLockPW, 0, 1);
    if (frame::GlobalsDirty.load()) frame::SaveGlobals(Globals, 0);
}

const MenuItem kLockItems[] = {
    ValueItem(SystemLockOption, PROMPT_SYSTEM_LOCK, KeyAt(0, 0), PROMPT_OFF, PROMPT_ON),
    ValueItem(LockPasswordOption, PROMPT_SYSTEM_LOCK_PASSWORD, KeyAt(1, 0), PROMPT_OFF, PROMPT_ON),
    KeyItem(ChangePasswordOption, PROMPT_CHANGE_LOCK_PASSWORD, KeyAt(2, 0), 11),
    KeyItem(CreateOverrideOption, PROMPT_CREATE_LOCK_OVERRIDE, KeyAt(3, 0), 11),
    KeyItem(LockOk, PROMPT_OK, KeyAt(4, 8), 9),
    CancelItem(KeyAt(4, 7), 9),
    ValueItem(OnOffKeyOption, PROMPT_ON_OFF_KEY, KeyAt(0, 3), PROMPT_UNLOCKED, PROMPT_LOCKED),
    ValueItem(ToolsKeyOption, PROMPT_TOOLS_KEY, KeyAt(1, 3), PROMPT_UNLOCKED, PROMPT_LOCKED),
    ValueItem(UserKey1Option, PROMPT_USER_KEY_1, KeyAt(2, 3), PROMPT_UNLOCKED, PROMPT_LOCKED),
    ValueItem(UserKey2Option, PROMPT_USER_KEY_2, KeyAt(3, 3), PROMPT_UNLOCKED, PROMPT_LOCKED),
    ValueItem(UserKey3Option, PROMPT_USER_KEY_3, KeyAt(4, 3), PROMPT_UNLOCKED, PROMPT_LOCKED),
};
const MenuTab kLockMenu = {0, kLockItems};

// ---------------------------------------------------------------- the maintenance menu

void SystemLockSettingsOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    SystemLockMenu();
    MenuRedraw();
}

void ErrorReportingOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW && !TestModeOn()) SetReportingOff(action == MENU_DECREASE);
    maint_on_off(key, frame::bReportingOff == 0);
}

void AutoPowerDownOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        if (IsSystemLocked()) {
            ShowSystemLocked();
        } else {
            IntSettingSet(status.AutoPowerDown, std::clamp<int32_t>(status.AutoPowerDown + maint_step(action), 0, 3));
            device::AutoPowerDownRestart();
        }
    }
    static constexpr int kMinutes[4] = {0, 2, 5, 10};
    const int value = std::clamp<int32_t>(status.AutoPowerDown, 0, 3);
    if (value == 0) {
        MenuShowValue(key, TXT[PROMPT_OFF]);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d %s", kMinutes[value], TXT[PROMPT_MINUTES_UNIT]);
    MenuShowValue(key, text);
}

void HardwareDiagnosticsOption(int action, int, const MenuItem*) {
    if (action == MENU_DRAW) {
        DrawSystemInfo(1);
        return;
    }
    if (action != MENU_INCREASE) return;
    if (IsSystemLocked()) ShowSystemLocked();
    else apps::DiagnosticsMenu();
    MenuDrawAll(1);
}

// The default vocabulary after the erase: word lists, infrared codes, pronunciation
// dictionary and prediction files.
void load_defaults() {
    vocabfiles::RestoreDefaultWordLists(0);
    vocab::LoadDefaultIrArea();
    vocab::LoadDefaultDictionary();
    language::LoadDefaultPredictionFiles();
}

void EraseAllOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE || !device::BatteryOkForSave()) return;
    if (IsSystemLocked()) {
        ShowSystemLocked();
        return;
    }
    if (PromptBox(MB_YESNO, PROMPT_ERASE_EVERYTHING_Q) != MB_ANSWER_YES) return;
    plat::trace("maint", "erase all vocabulary");
    MenuSetMessage(PROMPT_SAVING_CHANGES, 0);
    // The erase and the defaults after it; a power loss half-way is finished at the next start.
    if (!vocab::EraseAllVocabulary()) {
        MenuSetMessage(PROMPT_MAINTENANCE_MENU, 0);
        MenuDrawAll(0);
        return;
    }
    frame::SettingsWorkCopy = status;
    IntSettingSet(status.CrntPage, 3);
    vocab::RebuildPageNames();
    vocab::ApplyAreaSettings(0);
    IconCellsClearAll();
    DrawSystemInfo(0);
    MenuSetMessage(PROMPT_MAINTENANCE_MENU, 0);
    MenuDrawAll(0);
    device::InputFlush();
}

void FactoryResetOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE || g_resetting) return;
    if (IsSystemLocked()) {
        ShowSystemLocked();
        return;
    }
    // The random-key test's presses never wipe the device; the line says why nothing happens.
    if (TestModeOn()) {
        plat::trace("maint", "reset refused: random keys test");
        MenuSetMessage(PROMPT_NO_RESET_DURING_RANDOM_KEYS_TEST, 0);
        return;
    }
    if (PromptBox(MB_YESNO, PROMPT_ERASE_EVERYTHING_Q) != MB_ANSWER_YES) return;
    plat::trace("maint", "reset to factory defaults");
    g_resetting = true;
    {
        // One panel for the whole reset: the steps below that would open their own
        // "Please Wait..." show it in this one.
        ProgressBox panel(TXT[PROMPT_PLEASE_WAIT], 0, ProgressBox::MODE_MESSAGE);
        panel.HoldNested(true);
        frame::ResetGlobals(Globals);
        vocab::EraseVocabulary(1, 0);
        load_defaults();
        apps::DataLogClear(1);
        apps::RemindersClear(apps::Reminders);
        apps::RemindersSave(apps::Reminders, 1);
        vocab::LoadStartSqps();
        panel.HoldNested(false);
        panel.Close();
    }
    g_resetting = false;
    MenuEnd();
    g_factory_reset = true;
    device::InputFlush();
}

// Cancel puts the settings back as they were when the menu opened, but the page shown and the
// mask update flag keep their present values.
void MaintCancel(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    MenuCancel(action, key, item);
    const int32_t page = status.CrntPage, masks = status.bUpdateMasks;
    status = frame::SettingsWorkCopy;
    IntSettingSet(status.CrntPage, page);
    IntSettingSet(status.bUpdateMasks, masks);
    device::AutoPowerDownRestart();
}

const MenuItem kMaintItems[] = {
    KeyItem(SystemLockSettingsOption, PROMPT_SYSTEM_LOCK_SETTINGS, KeyAt(0, 0), 11),
    ValueItem(ErrorReportingOption, PROMPT_ERROR_REPORTING, KeyAt(1, 0), PROMPT_OFF, PROMPT_ON),
    ValueItem(AutoPowerDownOption, PROMPT_AUTO_POWER_DOWN, KeyAt(2, 0)),
    KeyItem(HardwareDiagnosticsOption, PROMPT_HARDWARE_DIAGNOSTICS, KeyAt(3, 0), 11),
    KeyItem(EraseAllOption, PROMPT_ERASE_ALL_VOCABULARY, KeyAt(4, 0), 11),
    KeyItem(FactoryResetOption, PROMPT_RESET_FACTORY_DEFAULTS, KeyAt(3, 3), 11),
    OkItem(KeyAt(4, 8), 9),
    KeyItem(MaintCancel, PROMPT_CANCEL, KeyAt(4, 7), 9),
};
constexpr int kMaintMenuNumber = 1041;
const MenuTab kMaintMenu = {kMaintMenuNumber, kMaintItems};

// SimpleMode: the System Lock switch alone; its OK writes TL.INI as the lock menu's does.
const MenuItem kSimpleMaintItems[] = {
    ValueItem(SystemLockOption, PROMPT_SYSTEM_LOCK, KeyAt(0, 0), PROMPT_OFF, PROMPT_ON),
    KeyItem(LockOk, PROMPT_OK, KeyAt(4, 8), 9),
    KeyItem(MaintCancel, PROMPT_CANCEL, KeyAt(4, 7), 9),
};
const MenuTab kSimpleMaintMenu = {kMaintMenuNumber, kSimpleMaintItems};

}  // namespace

int SystemLockMenuCount() {
    const unsigned flags = plat::board_key_flags();
    if (!(flags & plat::kBoardLockableKeys)) return 6;
    return (flags & plat::kBoardUserKeys) ? MenuCount(kLockItems) : 8;
}

void SystemLockMenu() { MenuRun(&kLockMenu, SystemLockMenuCount(), PROMPT_SYSTEM_LOCK_MENU, 0, 1, 0); }

void MaintenanceMenu() {
    g_factory_reset = false;
    if (Globals.SimpleMode)
        MenuRun(&kSimpleMaintMenu, MenuCount(kSimpleMaintItems), PROMPT_MAINTENANCE_MENU, 1, 1, 1);
    else
        MenuRun(&kMaintMenu, MenuCount(kMaintItems), PROMPT_MAINTENANCE_MENU, 1, 1, 1);
    EditorShowCurrent(edState.crntedit, status.WpActive);
    // The message window coming back leaves the strip below it white: the page's title returns.
    if (!MenuActive()) vocab::RedrawTitleStrip();
    if (g_factory_reset) {
        g_factory_reset = false;
        language::FunctionCall clear;
        clear.code = FN_CLEAR_DISPLAY;
        language::ExecuteFunction(clear, 0);
        language::GoHome(1);
    }
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

void AuditMaint() {
    const int32_t simple = Globals.SimpleMode;
    frame::GlobalSettingSet(Globals.SimpleMode, 0, 0);
    MaintenanceMenu();
    frame::GlobalSettingSet(Globals.SimpleMode, simple, 0);
}
void AuditSimpleMaint() {
    const int32_t simple = Globals.SimpleMode;
    frame::GlobalSettingSet(Globals.SimpleMode, 1, 0);
    MaintenanceMenu();
    frame::GlobalSettingSet(Globals.SimpleMode, simple, 0);
}
void AuditLock() { SystemLockMenu(); }
TOLVERN_MENU_AUDIT(kMaintMenu, "", AuditMaint);
TOLVERN_MENU_AUDIT(kSimpleMaintMenu, "", AuditSimpleMaint);
TOLVERN_MENU_AUDIT(kLockMenu, "", AuditLock);

}  // namespace

}  // namespace ui
