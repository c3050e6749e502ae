// User areas: switching, names, the area menu, copying an area, applying an area's settings,
// the output link and the language.
#include "areas.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "access/scan.h"
#include "activity.h"
#include "apps/datalog.h"
#include "apps/notebook.h"
#include "comm/ir_port.h"
#include "comm/irda.h"
#include "dbase.h"
#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "device/io.h"
#include "device/serial.h"
#include "device/battery.h"
#include "device/board.h"
#include "device/tones.h"
#include "keys.h"
#include "language/sequicon.h"
#include "language/wordpred.h"
#include "language/wpdbase.h"
#include "page.h"
#include "page_cmds.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "seqkeys.h"
#include "speech/speech.h"
#include "textentry.h"
#include "ui/Editor.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"

namespace vocab {

static OutputLinks OutputLinkState;
int UserAreaMenuFromKey = 0;

namespace {

// Scan, redraw and notebook hooks that belong to parts of the device not built here run
// through their own modules; the switch itself only orders them.
void SwitchLanguageTo(int language, bool load_area_files) {
    const bool was_on = frame::status.WpActive != 0;
    if (was_on) frame::IntSettingSet(frame::status.WpActive, 0);
    // The words learned since the last save are only in the blocks the switch frees.
    if (DbDirty[DIRTY_PREDICTION] || language::wpDict.WpDirty) language::SavePredictionFiles();
    language::StopWordQServer(0);
    frame::IntSettingSet(frame::status.Language, language);
    language::StartWordPrediction(1, 0);
    if (load_area_files) {
        language::LoadPredictionFiles();
        if (was_on) frame::IntSettingSet(frame::status.WpActive, 1);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, language);
}

// The language after an area or a program was loaded: a language without its prediction
// dictionary keeps the one before; another language is switched to.
void SettleLanguage(int old_language) {
    const int now = frame::status.Language;
    if (!language::LanguageAvailable(now) && !device::doing_mti) {
        frame::IntSettingSet(frame::status.Language, old_language);
        return;
    }
    if (now == old_language) return;
    frame::IntSettingSet(frame::status.Language, old_language);
    SwitchLanguageTo(now, !device::doing_mti);
}

}  // namespace

// ---------------------------------------------------------------- switching

void SwitchUserArea(int area, int reopen, int progress) {
    if (!FRAME_CHECK(area > 0 && area <= NUM_USER_AREAS)) return;
    plat::trace("area", "switch %d to %d", CurrentArea(), area);
    std::optional<ui::ProgressBox> panel;
    if (progress) panel.emplace(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    access_methods::ScanStop();
    apps::NotebookFlush(0);
    SaveAllData(0, 0, 0, 0);
    const int old_language = frame::status.Language;
    frame::GlobalSettingSet(frame::Globals.Area, area, 1);
    for (int a : {ACT_AREA, PAGE_AREA, SPELL_AREA, SEQ_AREA}) DbClearArea(a);
    vocabfiles::RavuAreaInit(0);
    if (!LoadVocabularyFolder(nullptr, 0)) {
        // A fresh area: default settings and keys. The dictionary and the infrared codes
        // belong to every user area: they are loaded from the defaults only when none are
        // in memory, so that a fresh area never replaces what the other areas use.
        plat::trace("area", "%d is fresh", area);
        if (auto* reset = frame::roofHooks.ResetSettings.load()) reset(0);
        LoadAreaKeys();
        ResetPages();
        snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, ui::PromptText(ui::PROMPT_AREA_N), area);
        if (DbForEachRecord(IR_AREA, [](const DbRecordInfo&) {}) == 0) LoadDefaultIrArea();
        if (DbForEachRecord(DICT_AREA, [](const DbRecordInfo&) {}) == 0) LoadDefaultDictionary();
        language::LoadDefaultPredictionFiles();
        MarkAllDirty(1);
        BuildActivityIndex();
    }
    ResetActivityRow();
    ClearTempPage();
    RebuildPageNames();
    ui::EditorsInit(0);
    SettleLanguage(old_language);
    ApplyAreaSettings(reopen);
    ui::IconCellsClearAll();
    plat::trace("area", "current %d \"%s\"", CurrentArea(), plat::trace_quoted(dbFolders.CurrentAreaName, {.latin1 = true}).c_str());
}

void GetAreaName(int area, char* out) {
    out[0] = 0;
    if (!FRAME_CHECK(area > 0 && area <= NUM_USER_AREAS)) return;
    if (area == CurrentArea()) {
        snprintf(out, AREA_NAME_LEN + 1, "%s", dbFolders.CurrentAreaName);
    } else {
        const std::string path = std::string("\\Storage Card\\VOC\\AREA.") + static_cast<char>('0' + area);
        std::string bytes;
        if (plat::read_file(path, &bytes)) {
            bytes.resize(std::min<size_t>(bytes.size(), AREA_NAME_LEN));
            bytes.resize(strnlen(bytes.c_str(), bytes.size()));
            snprintf(out, AREA_NAME_LEN + 1, "%s", bytes.c_str());
        }
    }
    if (!out[0]) snprintf(out, AREA_NAME_LEN + 1, ui::PromptText(ui::PROMPT_AREA_N), area);
}

bool SetAreaName(int area, const char* name) {
    if (!FRAME_CHECK(area > 0 && area <= NUM_USER_AREAS)) return false;
    char text[AREA_NAME_LEN + 1];
    if (!name) {
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_AREA_N), area);
    } else {
        if (strlen(name) > AREA_NAME_LEN) {
            frame::AssertFailed("strlen(name) <= AREA_NAME_LEN", __FILE__, __LINE__);
            return false;
        }
        for (const char* p = name; *p; ++p)
            if (static_cast<unsigned char>(*p) < 32) {
                plat::trace("area", "name refused: control byte");
                return false;
            }
        snprintf(text, sizeof text, "%s", name);
    }
    if (area == CurrentArea()) snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, "%s", text);
    return SaveAreaName(area, text) != 0;
}

// ---------------------------------------------------------------- settings and links

void ApplyAreaSettings(int reopen) {
    ResetActivityRow();
    access_methods::ScanStop();
    access_methods::ScanStart(0);
    ui::EditorHide();
    ui::EditorShow();
    SetActivityBackground();
    ui::IconCellsClearAll();
    if (reopen) OpenOutputPort();
    language::SeqReset(1, 0, 0);
    device::AudioRoute();
    ui::RedrawStatusArea();
    speech::SynthSwitch();
}

void OpenOutputPort() {
    const int method = frame::status.OutMethod;
    OutputLinks& s = OutputLinkState;
    auto ir_link = [&](bool open) {
        if (open) {
            if (!comm::g_irdaLink.started) comm::IrdaStartup(comm::g_irdaLink);
        } else {
            comm::IrdaShutdown(comm::g_irdaLink);
        }
        s.ir_link = comm::g_irdaLink.started;
        if (s.ir_link == open) plat::trace("outport", "ir link %s", open ? "open" : "closed");
        else plat::trace("outport", "ir link unavailable");
    };
    auto ir_serial_close = [&] {
        if (comm::g_irPort.m_portIsOpen) comm::IrPortClose(comm::g_irPort, 1);
        s.ir_serial = false;
        plat::trace("outport", "ir serial closed");
    };
    auto com3_release = [&] {
        device::SerialRelease(device::g_mainPort, 1);
        s.com3 = false;
        plat::trace("outport", "COM3: released");
    };
    switch (method) {
    case 0:
        ir_link(false);
        ir_serial_close();
        plat::trace("outport", "COM3: %s rate %d", device::g_mainPort.m_portIsOpen ? "set" : "opened",
                    int32_t(frame::status.BaudRate));
        // Sets the open port to the area's rate, or opens it at that rate.
        device::SetBaudByIndex(frame::status.BaudRate);
        s.com3 = device::g_mainPort.m_portIsOpen != 0;
        break;
    case 1:
    case 2:
        ir_link(false);
        ir_serial_close();
        com3_release();
        break;
    case 3:
        ir_link(true);
        ir_serial_close();
        com3_release();
        break;
    case 4:
        ir_link(false);
        // The infrared port uses the main port's device: that is given up first.
        com3_release();
        plat::trace("outport", "ir serial %s rate %d", comm::g_irPort.m_portIsOpen ? "set" : "opened",
                    int32_t(frame::status.IrBaudRate));
        if (comm::g_irPort.m_portIsOpen)
            comm::IrPortSetBaud(comm::g_irPort);
        else
            comm::IrPortOpen(comm::g_irPort);
        s.ir_serial = comm::g_irPort.m_portIsOpen != 0;
        break;
    default:
        break;
    }
}

void SetLanguage(int language) {
    if (language < 0 || language > 4) {
        frame::AssertFailed("NewLang >= LA_ENGLISH && NewLang <= LA_MAXIMUM", __FILE__, __LINE__);
        language = 3;
    }
    if (language == frame::status.Language) return;
    ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
    SwitchLanguageTo(language, true);
    speech::SynthSwitch();
    plat::trace("area", "language %d", language);
}

std::string UserAreaMenuText() {
    char ar[ui::MAX_MENU_MSG + 1];
    // The name is at most 25 characters, the format a screen text: the line is cut to fit.
    snprintf(ar, sizeof ar, ui::PromptText(ui::PROMPT_USER_AREA_MENU), CurrentArea(), dbFolders.CurrentAreaName);
    return ar;
}

void UserAreaMenuMessage() { ui::MenuSetMessageText(UserAreaMenuText().c_str()); }

// ---------------------------------------------------------------- the area menu

namespace {

int g_chosen_area = 0;

void AreaKeyOption(int action, int key, const ui::MenuItem*) {
    const int area = (key & 3) + (key >> 4) + 1;
    if (action == ui::MENU_DRAW) {
        char name[AREA_NAME_LEN + 1];
        GetAreaName(area, name);
        std::string text = name;
        if (area == CurrentArea()) text += ui::PromptText(ui::PROMPT_CURRENT_AREA);
        ui::MenuKeyText(key, 11, text.c_str(), 0, 0, 0);
        char number[40];
        snprintf(number, sizeof number, ui::PromptText(ui::PROMPT_AREA_N), area);
        plat::ScreenRect rect{};
        ui::KeyRect(&rect, key, 1, 1, 11);
        // The number in the top left corner of the key's face, black on the face itself: white
        // paper ANDed over the face leaves it as it is.
        const ui::KeyTypeRect& face = ui::KeyTypeRects[11];
        ui::DrawBitmapText(rect.left + face.dx + 4, rect.top + face.dy + 2, ui::WHITE, ui::BLACK, ui::FONT_SM, number,
                           plat::SRCAND, nullptr);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_chosen_area = area;
    ui::MenuEnd();
}

void AreaCancelOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_chosen_area = 0;
    ui::MenuEnd();
}

const ui::MenuItem kAreaItems[] = {
    {AreaKeyOption, -1, 1, ui::KeyAt(0, 0), 11},
    {AreaKeyOption, -1, 1, ui::KeyAt(1, 0), 11},
    {AreaKeyOption, -1, 1, ui::KeyAt(2, 0), 11},
    {AreaKeyOption, -1, 1, ui::KeyAt(0, 3), 11},
    {AreaKeyOption, -1, 1, ui::KeyAt(1, 3), 11},
    {AreaKeyOption, -1, 1, ui::KeyAt(2, 3), 11},
    {AreaCancelOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kAreaMenu = {0, kAreaItems};

}  // namespace

int ChooseUserAreaText(const char* title) {
    g_chosen_area = 0;
    ui::MenuRunLoop(&kAreaMenu, ui::MenuCount(kAreaItems), title, 1, 1, 0);
    plat::trace("area", "chosen %d", g_chosen_area);
    return g_chosen_area;
}

int ChooseUserArea(int prompt) { return ChooseUserAreaText(ui::PromptText(prompt)); }

// ---------------------------------------------------------------- key functions

namespace {
void FinishAreaChange(bool home) {
    access_methods::LedStateSave();
    ui::InputFlush();
    language::SeqReset(1, 0, 0);
    if (home)
        language::GoHome(1);
    else if (frame::status.SpCom != 2)
        RedrawKeys(0);
    access_methods::ScanStart(0);
    access_methods::LedStateRestore();
    frame::SaveGlobals(frame::Globals, 0);
    vocabfiles::FreeSequenceLists();
    vocabfiles::UpdateVocabMasks();
}
}  // namespace

void GoToUserArea(int area) {
    if (area < 1 || area > NUM_USER_AREAS) {
        device::Rasp();
        return;
    }
    // The open notebook goes with its area: a text that cannot be written keeps the person here.
    if (!apps::NotebookFlush(0)) return;
    SwitchUserArea(area, 1, 1);
    FinishAreaChange(false);
}

void GoToUserAreaByName(const char* name) {
    if (!name || !name[0]) {
        device::Rasp();
        return;
    }
    for (int area = 1; area <= NUM_USER_AREAS; ++area) {
        char area_name[AREA_NAME_LEN + 1];
        GetAreaName(area, area_name);
        if (frame::stricmp(area_name, name) != 0) continue;
        if (!apps::NotebookFlush(0)) return;
        SwitchUserArea(area, 1, 1);
        FinishAreaChange(frame::status.SpCom != 2);
        return;
    }
    plat::trace("area", "no area named \"%s\"", plat::trace_quoted(name, {.latin1 = true}).c_str());
    device::Rasp();
}

// ---------------------------------------------------------------- menu options

// A change that is saved at once needs a battery that can take the save: with a low battery and no
// charger the user is told and nothing is changed.
bool BatteryAllowsSave() {
    if (!device::BatteryLowNoCharger()) return true;
    device::Rasp();
    ui::PromptBox(ui::MB_OK, ui::PROMPT_BATTERIES_TOO_LOW_TO_SAVE);
    return false;
}

namespace {
// Before a menu option leaves the current area: the open notebook is saved, since the area's
// change closes it. False, with the menu shown again and the person told on its message line,
// when it cannot be written: the notebook stays open with its text and nothing is changed.
bool NotebookSavedForAreaChange() {
    if (apps::NotebookFlush(0)) return true;
    // The system message line is hidden under the menu.
    ui::MenuRedraw();
    ui::MenuSetMessage(ui::PROMPT_NOTEBOOK_NOT_SAVED, 0);
    return false;
}
}  // namespace

void SwitchUserAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int area = ChooseUserArea(ui::PROMPT_USER_AREA_TO_SWITCH_TO);
    if (area == 0) {
        ui::MenuRedraw();
        return;
    }
    if (!NotebookSavedForAreaChange()) return;
    apps::DataLogAreaChange(area);
    SwitchUserArea(area, 1, 1);
    frame::SaveGlobals(frame::Globals, 0);
    vocabfiles::FreeSequenceLists();
    vocabfiles::UpdateVocabMasks();
    if (UserAreaMenuFromKey) {
        ui::MenuEnd();
        return;
    }
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

void RenameUserAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int area = ChooseUserArea(ui::PROMPT_AREA_TO_RENAME);
    if (area != 0) {
        char name[AREA_NAME_LEN + 1];
        GetAreaName(area, name);
        int length = 0;
        if (EditTextBuffer(AREA_NAME_LEN, name, &length, ui::PromptText(ui::PROMPT_ENTER_AREA_NAME), 0, nullptr, 0)) {
            name[AREA_NAME_LEN] = 0;
            if (!SetAreaName(area, name)) device::Rasp();
        }
    }
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

void CopyUserAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE || !BatteryAllowsSave()) return;
    const int source = ChooseUserArea(ui::PROMPT_AREA_TO_COPY_FROM);
    const int target = source ? ChooseUserArea(ui::PROMPT_AREA_TO_COPY_TO) : 0;
    if (source && target && source == target) device::Rasp();
    if (source && target && source != target) {
        char target_name[AREA_NAME_LEN + 1], source_name[AREA_NAME_LEN + 1];
        GetAreaName(target, target_name);
        GetAreaName(source, source_name);
        char question[ui::MAX_MSGBOX_LEN + 1];
        snprintf(question, sizeof question, ui::PromptText(ui::PROMPT_ERASE_EVERYTHING_IN), target_name);
        if (ui::message_box(ui::MB_YESNO, question) == ui::MB_ANSWER_YES) {
            // The copy goes through other areas, which closes the open notebook: its text is
            // saved first (a copy of its own area then takes the text as typed).
            if (!NotebookSavedForAreaChange()) return;
            const int original = CurrentArea();
            // While the copy is made, TL.INI names an area that stays whole: the person's own,
            // or the source when the copy replaces the person's own area. A power loss then
            // never starts the device in the half-made target.
            frame::SetAreaOnCard(target != original ? original : source);
            if (!frame::SaveGlobals(frame::Globals, 0)) {
                frame::SetAreaOnCard(0);
                plat::trace("area", "copy refused: TL.INI cannot be written");
                device::Rasp();
                UserAreaMenuMessage();
                ui::MenuRedraw();
                return;
            }
            if (target != original) SwitchUserArea(target, 0, 0);
            {
                ui::ProgressBox panel(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
                EraseVocabulary(0, 1);
                SwitchUserArea(source, 0, 0);
                // The notebooks and recordings of the source go with its vocabulary.
                const std::string s(1, static_cast<char>('0' + source)), t(1, static_cast<char>('0' + target));
                apps::NotebookCopyFolder(source, target);
                CopyFiles(("\\Storage Card\\RSP\\" + s + "\\").c_str(), ("\\Storage Card\\RSP\\" + t + "\\").c_str(), "*.*");
                // What is in memory is written under the number in Area: the source's
                // vocabulary becomes the target's.
                frame::GlobalSettingSet(frame::Globals.Area, target, 1);
                char copy_name[AREA_NAME_LEN + 1];
                std::string copy = std::string(ui::PromptText(ui::PROMPT_COPY_OF));
                snprintf(copy_name, sizeof copy_name, "%s", "");
                std::string formatted(AREA_NAME_LEN * 4 + copy.size(), '\0');
                snprintf(formatted.data(), formatted.size(), copy.c_str(), source_name);
                snprintf(copy_name, sizeof copy_name, "%s", formatted.c_str());
                snprintf(dbFolders.CurrentAreaName, sizeof dbFolders.CurrentAreaName, "%s", copy_name);
                MarkAllDirty(1);
                SaveAllData(0, 0, 0, 0);
            }
            plat::trace("area", "copied %d to %d", source, target);
            if (target != original) SwitchUserArea(original, 0, 0);
            // The copy is whole: TL.INI names the area in memory again.
            frame::SetAreaOnCard(0);
            frame::SaveGlobals(frame::Globals, 0);
        }
    }
    UserAreaMenuMessage();
    ui::MenuRedraw();
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditAreas() { ChooseUserAreaText(ui::PromptText(ui::PROMPT_SWITCH_USER_AREA)); }
TOLVERN_MENU_AUDIT(kAreaMenu, "", AuditAreas);

}  // namespace

}  // namespace vocab
