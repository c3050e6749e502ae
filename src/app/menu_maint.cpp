// The maintenance menu (MAINT-MENU): error reporting, auto power-down, the system information
// panel with the hardware diagnostics, the erase of all vocabulary and the reset to factory
// defaults, and the system lock menu it leads to.
#include "maintenance.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ui/Editor.h"
#include "apps/datalog.h"
#include "apps/diag.h"
#include "apps/reminders.h"
#include "apps/version.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/error_report.h"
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
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/system_lock.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/status.h"
#include "vocab/free_space.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/erase_all.h"
#include "vocab/page.h"
#include "vocab/sqps.h"
#include "vocab/textentry.h"
#include "vocabfiles/wordlists.h"

namespace app {

namespace {

using frame::Globals;
using frame::status;

// Set by a reset to factory defaults; MaintenanceMenu goes home afterwards.
bool g_factory_reset = false;
// Set while a reset to factory defaults runs: a second one does not start.
bool g_resetting = false;

// A draw gives 0, so the result can be added to a value without asking for the action first.
int maint_step(int action) { return action == ui::MENU_INCREASE ? 1 : action == ui::MENU_DECREASE ? -1 : 0; }

void maint_on_off(int key, bool on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// ---------------------------------------------------------------- system information panel

constexpr int kPanelX = 340, kPanelY = 166, kPanelWidth = 400, kPanelHeight = 235;
// Lines start at y = 189 and follow every 23 pixels. The full panel has nine, the last at 189 + 8
// * 23 = 373. A tenth would start at 396, on the lower edge of the panel's filled area, so a new
// line needs a taller panel or a smaller pitch.
constexpr int kLineX = 365, kFirstLineY = 189, kLinePitch = 23;
// The characters of the 8-pixel font that fit between the line's start and the frame.
constexpr int kLineChars = (kPanelX + kPanelWidth - 8 - kLineX) / 8;

// Appends to a line of at most SYSTEM_INFO_LINE - 1 characters; what does not fit is cut.
class InfoLine {
public:
    // A null text adds nothing. Copying stops at 59 characters, so the terminator written after
    // the loop still falls inside the 60 bytes, and further calls on a full line have no effect.
    InfoLine& add(const char* text) {
        for (; text && *text && length_ < SYSTEM_INFO_LINE - 1; ++text) buffer_[length_++] = *text;
        buffer_[length_] = '\0';
        return *this;
    }
    // The format is an ordinary parameter here, so the compiler cannot check the arguments against
    // it. Each call has to pass the types its format names, which is why the callers cast their
    // numbers.
    template <typename... Args>
    InfoLine& format(const char* format, Args... args) {
        // The piece is cut to 59 characters by snprintf first, and add then cuts it again to what
        // is left of the line.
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
    // Each line is built in a temporary InfoLine and copied out by str(). The strings whose
    // c_str() is passed live until the end of the statement, which is long enough because add
    // copies the characters.
    lines.push_back(InfoLine().add(ui::TXT[ui::PROMPT_SOFTWARE_VERSION]).add(apps::CardVersion.c_str()).str());
    lines.push_back(InfoLine().add(ui::TXT[ui::PROMPT_EXE_VERSION]).add(device::BUILD_TEXT).str());
    if (full) {
        // One word holds three parts: the top byte and the next one in decimal, the low 16 bits in
        // hexadecimal. 0x04010A2B is shown as "4.01 (build A2B)".
        const uint32_t speech_version = speech::SpeechEngineVersion();
        lines.push_back(InfoLine()
                            .add(ui::TXT[ui::PROMPT_SPEECH_VERSION])
                            .format("%d.%02d (build %X)", static_cast<int>(speech_version >> 24),
                                    static_cast<int>((speech_version >> 16) & 0xFF),
                                    static_cast<unsigned>(speech_version & 0xFFFF))
                            .str());
        // The major number is printed in decimal but the minor one in hexadecimal with two digits,
        // so 0x0515 reads "5.15". The build text from the kernel follows after the space.
        const uint32_t platform = device::PlatformVersion();
        lines.push_back(InfoLine()
                            .add(ui::TXT[ui::PROMPT_OS_VERSION])
                            .format("%d.%02X ", static_cast<int>((platform >> 8) & 0xFF),
                                    static_cast<unsigned>(platform & 0xFF))
                            .add(kernel_text(plat::kKernelQueryOsBuild).c_str())
                            .str());
        lines.push_back(InfoLine()
                            .add(ui::TXT[ui::PROMPT_BOOT_LOADER_VERSION])
                            .add(kernel_text(plat::kKernelQueryBootLoader).c_str())
                            .str());
        lines.push_back(InfoLine().add(ui::TXT[ui::PROMPT_XILINX_VERSION]).add(device::FpgaVersionText().c_str()).str());
    }
    lines.push_back(InfoLine()
                        .add(ui::TXT[ui::PROMPT_DATA_LOGGING])
                        .format(" = %s %li%s      ", ui::TXT[Globals.DataLogging ? ui::PROMPT_ON : ui::PROMPT_OFF],
                                static_cast<long>(apps::DataLog.m_iLength), ui::TXT[ui::PROMPT_BYTES])
                        .str());
    // Both figures are turned into signed numbers before the subtraction, so a use above the
    // maximum would show as a negative number and not wrap to a huge one.
    lines.push_back(InfoLine()
                        .format("%s%ld%s", ui::TXT[ui::PROMPT_AVAILABLE_SYNTH_MEMORY],
                                static_cast<long>(vocab::DB_MAX_MEM) - static_cast<long>(vocab::dbMem.mem_used),
                                ui::TXT[ui::PROMPT_BYTES])
                        .str());
    lines.push_back(InfoLine()
                        .format("%s%ld%s", ui::TXT[ui::PROMPT_TOTAL_AVAILABLE_MEMORY], static_cast<long>(vocab::VocFreeSpace(0)),
                                ui::TXT[ui::PROMPT_BYTES])
                        .str());
    return lines;
}

void DrawSystemInfo(int full) {
    // The traced area begins 4 pixels above the frame because the title is drawn at y = 162,
    // across the frame's upper edge. The right and lower limits are inclusive, hence the - 1.
    ui::MenuTracePanel(kPanelX, kPanelY - 4, kPanelX + kPanelWidth - 1, kPanelY + kPanelHeight - 1, "system information");
    ui::Draw3DFrame(kPanelX, kPanelY, kPanelWidth, kPanelHeight);
    // Fills from (344, 170) to (735, 396), which leaves a border of 4 pixels for the frame. The
    // title and the lines are drawn after it, or the fill would cover them.
    ui::FillRectColor(kPanelX + 4, kPanelY + 4, kPanelX + kPanelWidth - 5, kPanelY + kPanelHeight - 5, 0xDDDDDD);
    ui::MenuDrawTextAt(456, 162, ui::BLACK, 0xDDDDDD, ui::TXT[ui::PROMPT_SYSTEM_INFORMATION], 1, 3);
    int y = kFirstLineY;
    for (const std::string& line : SystemInfoLines(full)) {
        // From x = 365 to 8 pixels before the frame's right edge there are 367 pixels, room for 45
        // characters of 8. A line may hold up to 59, so the rest is cut here, on the screen only.
        ui::MenuDrawTextAt(kLineX, y, ui::BLACK, 0xDDDDDD, line.substr(0, kLineChars).c_str(), 0, 0);
        // The trace gets the whole line, including what the panel had no room for.
        plat::trace("menu", "info \"%s\"", plat::trace_quoted(line, {.latin1 = true}).c_str());
        y += kLinePitch;
    }
}

namespace {

// ---------------------------------------------------------------- the system lock menu

void SystemLockOption(int action, int key, const ui::MenuItem*) {
    // A press sets the value of its side and does not toggle, so pressing the same cell twice is
    // harmless. The change is made in Globals at once; writing the file is left to LockOk.
    if (action != ui::MENU_DRAW) frame::GlobalSettingSet(Globals.SystemLock, action == ui::MENU_INCREASE ? 1 : 0, 1);
    maint_on_off(key, Globals.SystemLock != 0);
}

void LockPasswordOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) frame::GlobalSettingSet(Globals.UseSysLockPW, action == ui::MENU_INCREASE ? 1 : 0, 1);
    maint_on_off(key, Globals.UseSysLockPW != 0);
}

void ChangePasswordOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    char text[16];
    // The editor works on a copy. The buffer takes 15 characters and the terminator, and a longer
    // stored password would be cut to that.
    std::snprintf(text, sizeof text, "%s", static_cast<const char*>(Globals.SysLockPassword));
    int length = static_cast<int>(std::strlen(text));
    // The limit of 15 belongs to the 16 bytes of the buffer; the two must change together.
    if (vocab::EditTextBuffer(15, text, &length, ui::TXT[ui::PROMPT_ENTER_LOCK_PASSWORD], 0, nullptr, 0)) {
        frame::GlobalStringSettingSet(Globals.SysLockPassword, text, 1);
        // Setting a password also switches its use on, and confirming an empty one switches it
        // off. Leaving the editor without confirming changes neither setting.
        frame::GlobalSettingSet(Globals.UseSysLockPW, text[0] ? 1 : 0, 1);
    }
    // The password switch is another item of this menu and may just have changed, so the menu is
    // drawn again.
    ui::MenuRedraw();
}

void CreateOverrideOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    ui::CreateSystemLockOverride();
}

// A key of the board: increase locks it, decrease unlocks it.
void key_lock(int action, int key, int bit) {
    if (action != ui::MENU_DRAW) {
        // All locks share one mask, so only the bit of this key may change. With 288 stored (256 +
        // 32), unlocking 256 leaves 32 and the other key stays locked.
        const int32_t mask = Globals.LockedKeys;
        frame::GlobalSettingSet(Globals.LockedKeys, action == ui::MENU_INCREASE ? mask | bit : mask & ~bit, 1);
    }
    // The text is read from the stored mask, so it shows the state in force after the press.
    ui::MenuShowValue(key, ui::TXT[(Globals.LockedKeys & bit) ? ui::PROMPT_LOCKED : ui::PROMPT_UNLOCKED]);
}
void OnOffKeyOption(int action, int key, const ui::MenuItem*) { key_lock(action, key, 256); }
void ToolsKeyOption(int action, int key, const ui::MenuItem*) { key_lock(action, key, 32); }
void UserKey1Option(int action, int key, const ui::MenuItem*) { key_lock(action, key, 64); }
void UserKey2Option(int action, int key, const ui::MenuItem*) { key_lock(action, key, 128); }
// Each key needs a bit of its own. The third user key has 512 and not the number after 128,
// because 256 is already the On/Off key.
void UserKey3Option(int action, int key, const ui::MenuItem*) { key_lock(action, key, 512); }

// OK: a password feature without a password is switched off; TL.INI is written when
// something changed.
void LockOk(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuOk(action, key, item);
    if (Globals.UseSysLockPW && static_cast<const char*>(Globals.SysLockPassword)[0] == '\0')
        frame::GlobalSettingSet(Globals.UseSysLockPW, 0, 1);
    // The save comes after the password correction above, so the file gets the corrected switch.
    // With nothing changed it is not written at all.
    if (frame::GlobalsDirty.load()) frame::SaveGlobals(Globals, 0);
}

// The order carries meaning: SystemLockMenuCount shortens the menu from the end. The first six
// items are there on each board, the next two need the lockable keys and the last three the user
// keys. An item for all boards must go among the first six, and the count there has to follow.
const ui::MenuItem kLockItems[] = {
    ValueItem(SystemLockOption, ui::PROMPT_SYSTEM_LOCK, ui::KeyAt(0, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(LockPasswordOption, ui::PROMPT_SYSTEM_LOCK_PASSWORD, ui::KeyAt(1, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    KeyItem(ChangePasswordOption, ui::PROMPT_CHANGE_LOCK_PASSWORD, ui::KeyAt(2, 0), 11),
    KeyItem(CreateOverrideOption, ui::PROMPT_CREATE_LOCK_OVERRIDE, ui::KeyAt(3, 0), 11),
    KeyItem(LockOk, ui::PROMPT_OK, ui::KeyAt(4, 8), 9),
    ui::CancelItem(ui::KeyAt(4, 7), 9),
    ValueItem(OnOffKeyOption, ui::PROMPT_ON_OFF_KEY, ui::KeyAt(0, 3), ui::PROMPT_UNLOCKED, ui::PROMPT_LOCKED),
    ValueItem(ToolsKeyOption, ui::PROMPT_TOOLS_KEY, ui::KeyAt(1, 3), ui::PROMPT_UNLOCKED, ui::PROMPT_LOCKED),
    ValueItem(UserKey1Option, ui::PROMPT_USER_KEY_1, ui::KeyAt(2, 3), ui::PROMPT_UNLOCKED, ui::PROMPT_LOCKED),
    ValueItem(UserKey2Option, ui::PROMPT_USER_KEY_2, ui::KeyAt(3, 3), ui::PROMPT_UNLOCKED, ui::PROMPT_LOCKED),
    ValueItem(UserKey3Option, ui::PROMPT_USER_KEY_3, ui::KeyAt(4, 3), ui::PROMPT_UNLOCKED, ui::PROMPT_LOCKED),
};
const ui::MenuTab kLockMenu = {0, kLockItems};

// ---------------------------------------------------------------- the maintenance menu

void SystemLockSettingsOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SystemLockMenu();
    // The lock menu was drawn over this one, so this one is drawn again when it closes.
    ui::MenuRedraw();
}

void ErrorReportingOption(int action, int key, const ui::MenuItem*) {
    // The setting is negative: the left cell, OFF, passes true, and the item shows ON while the
    // flag is 0. In test mode a press changes nothing, but the value is still shown.
    if (action != ui::MENU_DRAW && !ui::TestModeOn()) ui::SetReportingOff(action == ui::MENU_DECREASE);
    maint_on_off(key, frame::bReportingOff == 0);
}

void AutoPowerDownOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // A locked system refuses the press with a message, and the function still goes on to show
        // the unchanged value.
        if (ui::IsSystemLocked()) {
            ui::ShowSystemLocked();
        } else {
            // The setting is an index from 0 to 3, not a number of minutes. At either end the
            // clamp keeps it where it is, but the timer is restarted all the same.
            IntSettingSet(status.AutoPowerDown, std::clamp<int32_t>(status.AutoPowerDown + maint_step(action), 0, 3));
            device::AutoPowerDownRestart();
        }
    }
    static constexpr int kMinutes[4] = {0, 2, 5, 10};
    // A draw can meet a stored value that no press has clamped yet, so the index is limited again
    // before it is used on the table. Index 0 is OFF, and index 2 gives 5 minutes.
    const int value = std::clamp<int32_t>(status.AutoPowerDown, 0, 3);
    if (value == 0) {
        ui::MenuShowValue(key, ui::TXT[ui::PROMPT_OFF]);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%d %s", kMinutes[value], ui::TXT[ui::PROMPT_MINUTES_UNIT]);
    ui::MenuShowValue(key, text);
}

void HardwareDiagnosticsOption(int action, int, const ui::MenuItem*) {
    // The information panel hangs on the drawing of this item: whenever the item is drawn, the
    // full panel is drawn with it.
    if (action == ui::MENU_DRAW) {
        DrawSystemInfo(1);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (ui::IsSystemLocked()) ui::ShowSystemLocked();
    else apps::DiagnosticsMenu();
    // Both the diagnostics and the lock message may have covered the screen; the full draw also
    // brings the panel back through the draw branch above.
    ui::MenuDrawAll(1);
}

// The default vocabulary after the erase: word lists, infrared codes, pronunciation
// dictionary and prediction files.
void load_defaults() {
    // Meant to run on a vocabulary that has just been emptied; the factory reset calls it right
    // after its erase.
    vocabfiles::RestoreDefaultWordLists(0);
    vocab::LoadDefaultIrArea();
    vocab::LoadDefaultDictionary();
    language::LoadDefaultPredictionFiles();
}

void EraseAllOption(int action, int, const ui::MenuItem*) {
    // The checks run from battery to lock to question, and nothing is changed until the answer is
    // yes.
    if (action != ui::MENU_INCREASE || !device::BatteryOkForSave()) return;
    if (ui::IsSystemLocked()) {
        ui::ShowSystemLocked();
        return;
    }
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_ERASE_EVERYTHING_Q) != ui::MB_ANSWER_YES) return;
    plat::trace("maint", "erase all vocabulary");
    ui::MenuSetMessage(ui::PROMPT_SAVING_CHANGES, 0);
    // The erase and the defaults after it; a power loss half-way is finished at the next start.
    if (!vocab::EraseAllVocabulary()) {
        // After a failed erase the title and the menu come back and the function leaves before it
        // touches the page or the settings copy.
        ui::MenuSetMessage(ui::PROMPT_MAINTENANCE_MENU, 0);
        ui::MenuDrawAll(0);
        return;
    }
    // MaintCancel restores the settings from this copy. Renewing it here keeps a later Cancel from
    // bringing back settings from before the erase.
    frame::SettingsWorkCopy = status;
    // The page is changed after the copy was taken, yet a later Cancel does not undo it, because
    // MaintCancel carries the present page over.
    IntSettingSet(status.CrntPage, 3);
    vocab::RebuildPageNames();
    vocab::ApplyAreaSettings(0);
    ui::IconCellsClearAll();
    // The short form has five lines. The memory figures are worked out on each call, so they show
    // the state after the erase.
    DrawSystemInfo(0);
    ui::MenuSetMessage(ui::PROMPT_MAINTENANCE_MENU, 0);
    ui::MenuDrawAll(0);
    // Presses made during the long erase are dropped, so that they do not act on the menu now
    // shown.
    ui::InputFlush();
}

void FactoryResetOption(int action, int, const ui::MenuItem*) {
    // The flag stays set from the confirmed question to the end of the last step, so a call that
    // arrives during those steps returns at once.
    if (action != ui::MENU_INCREASE || g_resetting) return;
    if (ui::IsSystemLocked()) {
        ui::ShowSystemLocked();
        return;
    }
    // The random-key test's presses never wipe the device; the line says why nothing happens.
    if (ui::TestModeOn()) {
        plat::trace("maint", "reset refused: random keys test");
        ui::MenuSetMessage(ui::PROMPT_NO_RESET_DURING_RANDOM_KEYS_TEST, 0);
        return;
    }
    if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_ERASE_EVERYTHING_Q) != ui::MB_ANSWER_YES) return;
    plat::trace("maint", "reset to factory defaults");
    g_resetting = true;
    {
        // One panel for the whole reset: the steps below that would open their own
        // "Please Wait..." show it in this one.
        ui::ProgressBox panel(ui::TXT[ui::PROMPT_PLEASE_WAIT], 0, ui::ProgressBox::MODE_MESSAGE);
        panel.HoldNested(true);
        // The order matters: the globals and the vocabulary are cleared before the defaults are
        // loaded, or the erase would take the defaults away again. The log, the reminders and the
        // start sequences follow.
        frame::ResetGlobals(Globals);
        vocab::EraseVocabulary(1, 0);
        load_defaults();
        apps::DataLogClear(1);
        apps::RemindersClear(apps::Reminders);
        // The reminders are emptied in memory first and then saved, so the saved list is the empty
        // one.
        apps::RemindersSave(apps::Reminders, 1);
        vocab::LoadStartSqps();
        panel.HoldNested(false);
        panel.Close();
    }
    g_resetting = false;
    ui::MenuEnd();
    // Only a note for MaintenanceMenu. Going home has to wait until the menu has ended and its
    // loop has returned.
    g_factory_reset = true;
    ui::InputFlush();
}

// Cancel puts the settings back as they were when the menu opened, but the page shown and the
// mask update flag keep their present values.
void MaintCancel(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    ui::MenuCancel(action, key, item);
    // The assignment below replaces the whole record, so the two values to keep are set aside
    // first and written back after it. If everything was erased meanwhile, the page stays at 3 and
    // does not return to the one shown before.
    const int32_t page = status.CrntPage, masks = status.bUpdateMasks;
    status = frame::SettingsWorkCopy;
    IntSettingSet(status.CrntPage, page);
    IntSettingSet(status.bUpdateMasks, masks);
    // The power-down time may just have gone back to an older value, so its timer is started again
    // with that one.
    device::AutoPowerDownRestart();
}

const ui::MenuItem kMaintItems[] = {
    KeyItem(SystemLockSettingsOption, ui::PROMPT_SYSTEM_LOCK_SETTINGS, ui::KeyAt(0, 0), 11),
    ValueItem(ErrorReportingOption, ui::PROMPT_ERROR_REPORTING, ui::KeyAt(1, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(AutoPowerDownOption, ui::PROMPT_AUTO_POWER_DOWN, ui::KeyAt(2, 0)),
    KeyItem(HardwareDiagnosticsOption, ui::PROMPT_HARDWARE_DIAGNOSTICS, ui::KeyAt(3, 0), 11),
    KeyItem(EraseAllOption, ui::PROMPT_ERASE_ALL_VOCABULARY, ui::KeyAt(4, 0), 11),
    KeyItem(FactoryResetOption, ui::PROMPT_RESET_FACTORY_DEFAULTS, ui::KeyAt(3, 3), 11),
    ui::OkItem(ui::KeyAt(4, 8), 9),
    KeyItem(MaintCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7), 9),
};
// Both forms of the maintenance menu carry this number.
constexpr int kMaintMenuNumber = 1041;
const ui::MenuTab kMaintMenu = {kMaintMenuNumber, kMaintItems};

// SimpleMode: the System Lock switch alone; its OK writes TL.INI as the lock menu's does.
const ui::MenuItem kSimpleMaintItems[] = {
    ValueItem(SystemLockOption, ui::PROMPT_SYSTEM_LOCK, ui::KeyAt(0, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    KeyItem(LockOk, ui::PROMPT_OK, ui::KeyAt(4, 8), 9),
    KeyItem(MaintCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7), 9),
};
const ui::MenuTab kSimpleMaintMenu = {kMaintMenuNumber, kSimpleMaintItems};

}  // namespace

int SystemLockMenuCount() {
    const unsigned flags = plat::board_key_flags();
    // The user keys count only together with the lockable keys: a board that reports user keys
    // alone still gets the six basic items.
    if (!(flags & plat::kBoardLockableKeys)) return 6;
    return (flags & plat::kBoardUserKeys) ? ui::MenuCount(kLockItems) : 8;
}

void SystemLockMenu() { ui::MenuRun(&kLockMenu, SystemLockMenuCount(), ui::PROMPT_SYSTEM_LOCK_MENU, 0, 1, 0); }

void MaintenanceMenu() {
    // Cleared before the menu runs, so that only a reset made in this run leads home afterwards.
    g_factory_reset = false;
    if (Globals.SimpleMode)
        ui::MenuRun(&kSimpleMaintMenu, ui::MenuCount(kSimpleMaintItems), ui::PROMPT_MAINTENANCE_MENU, 1, 1, 1);
    else
        ui::MenuRun(&kMaintMenu, ui::MenuCount(kMaintItems), ui::PROMPT_MAINTENANCE_MENU, 1, 1, 1);
    ui::EditorShowCurrent(ui::edState.crntedit, status.WpActive);
    // The message window coming back leaves the strip below it white: the page's title returns.
    if (!ui::MenuActive()) vocab::RedrawTitleStrip();
    // Reached after the menu loop has returned. The flag is cleared first, then the display is
    // cleared, and going home comes last.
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

// Opens the full form whatever the device is set to: SimpleMode is switched to 0 for the run and
// gets its old value back once the menu has closed.
void AuditMaint() {
    const int32_t simple = Globals.SimpleMode;
    frame::GlobalSettingSet(Globals.SimpleMode, 0, 0);
    MaintenanceMenu();
    frame::GlobalSettingSet(Globals.SimpleMode, simple, 0);
}
void AuditSimpleMaint() {
    const int32_t simple = Globals.SimpleMode;
    // The opposite of AuditMaint: the setting is forced to 1, so MaintenanceMenu picks the short
    // table.
    frame::GlobalSettingSet(Globals.SimpleMode, 1, 0);
    MaintenanceMenu();
    frame::GlobalSettingSet(Globals.SimpleMode, simple, 0);
}
// The number of items seen here depends on the board, since SystemLockMenu asks for its flags on
// each run.
void AuditLock() { SystemLockMenu(); }
TOLVERN_MENU_AUDIT(kMaintMenu, "", AuditMaint);
TOLVERN_MENU_AUDIT(kSimpleMaintMenu, "", AuditSimpleMaint);
TOLVERN_MENU_AUDIT(kLockMenu, "", AuditLock);

}  // namespace

}  // namespace app
