// The case of every function code: what ExecuteFunction does once the refusal lists let a
// code through. Most cases call the operation of the subsystem the function belongs to; the
// ones the dispatcher carries out itself are in function.cpp and function_settings.cpp.
#include <cstring>

#include "access/headptr.h"
#include "access/mouse.h"
#include "access/scan.h"
#include "apps/calculator.h"
#include "apps/datalog.h"
#include "apps/hshelp.h"
#include "apps/notebook.h"
#include "apps/reminders.h"
#include "comm/ir.h"
#include "comm/phone.h"
#include "frame/Settings.h"
#include "frame/battery.h"
#include "frame/board.h"
#include "frame/init_output.h"
#include "frame/power.h"
#include "frame/serial.h"
#include "frame/tones.h"
#include "function.h"
#include "function_internal.h"
#include "getnext.h"
#include "language/function_codes.h"
#include "platform/trace.h"
#include "sequicon.h"
#include "speech/mp3player.h"
#include "speech/speech.h"
#include "ui/Editor.h"
#include "ui/SoftKeys.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_screens.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "vocab/activity.h"
#include "vocab/icon.h"
#include "vocab/overlay.h"
#include "vocab/page.h"
#include "vocab/page_cmds.h"
#include "vocab/store.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"
#include "wordpred.h"
#include "wp_displ.h"
#include "wp_menu.h"

namespace language {

namespace {

using frame::status;

constexpr int kFirstUserPage = 4, kLastPage = 3999;

// A one-bit setting: 1, 0, or the opposite of its value.
void SetSwitch(frame::IntSetting& member, int how) {
    frame::IntSettingSet(member, how == 2 ? !static_cast<int32_t>(member) : how);
}

// The page a page function names in its parameter, -1 (after the error buzz) when none; a
// page whose keys the vocabulary masks hide entirely counts as none, without the buzz.
int NamedPage() {
    const int page = vocab::FindPageByName(ElementParam);
    if (page < 0) {
        frame::Rasp();
        return -1;
    }
    if (status.VocabMasking && !vocabfiles::IsPageUnmasked(page)) return -1;
    return page;
}

// Whether the system lock is on while the ravu zerav runs: the home and toolbox functions are
// refused then.
bool LockedDuringRavu() { return ui::IsSystemLocked() && vocabfiles::bIconRavuRunning.load() != 0; }

// TRANSFER-MEMORY-MENU and MAINT-MENU: nothing while the hidden key test runs; with Shift and
// Ctrl both pending (both taken) the debugging or SQP-mode menu, else the plain one.
void ModifiedMenu(void (*plain)(), void (*both)()) {
    if (ui::TestModeOn()) return;
    if (ui::bShiftOnce && ui::bSecondModifier) {
        ui::bShiftOnce = 0;
        ui::bSecondModifier = 0;
        ui::UpdateShiftLamps();
        both();
        return;
    }
    plain();
}

void OutputSwitch(int code) {
    if (code == FN_OUTPUT_ON_OFF) {
        SetSwitch(status.Output, 2);
    } else if (TakeCtrl()) {
        // With Ctrl only the text that follows is sent or kept back.
        bOutputOn = code == FN_OUTPUT_ON ? 1 : 0;
    } else {
        frame::IntSettingSet(status.Output, code == FN_OUTPUT_ON ? 1 : 0);
    }
    ui::OutputLamp();
}

void ClearDisplay() {
    ui::Editor* ed = ui::crntedit;
    // Text kept back by the delayed output goes to the computer before it is cleared.
    if (ed && ed == ui::workspace && status.Output && status.DelayedOutput && ed->m_iTextLen > 0)
        frame::HostSendText(ed->m_pText, ed->m_iTextLen);
    ui::EditorFunction(FN_CLEAR_DISPLAY);
    if (status.WpActive) WpClearList(1);
    SeqReset(1, 1, 0);
}

void GotoToolbox() {
    vocab::ResetPageReturn();
    if (LockedDuringRavu()) {
        frame::Rasp();
        return;
    }
    if (!frame::IconSequenceMode() && status.CrntPage == TOOLBOX_PAGE)
        vocab::GoBackPage();
    else
        vocab::GoToPage(TOOLBOX_PAGE, 0);
}

void GotoHome() {
    if (LockedDuringRavu()) {
        frame::Rasp();
        return;
    }
    vocab::ResetPageReturn();
    GoHome(0);
    frame::IntSettingSet(status.Theme, 0);
    SeqReset(1, 1, 0);
}

void ExitTheme() {
    if (PreviousCode == FN_EXIT_THEME) {
        frame::IntSettingSet(status.Theme, 0);
        SeqReset(1, 1, 0);
    } else {
        SeqReset(0, 1, 0);
    }
}

void Modifier(int code) {
    switch (code) {
    case FN_SHIFT: ui::bShiftOnce = !ui::bShiftOnce; break;
    case FN_CTRL: ui::bSecondModifier = !ui::bSecondModifier; break;
    case FN_CAPS_LOCK:
        SetSwitch(status.CapsLock, 2);
        ui::bShiftOnce = 0;
        break;
    default:
        frame::IntSettingSet(status.CapsLock, code == FN_CAPS_ON ? 1 : 0);
        ui::bShiftOnce = 0;
        break;
    }
    ui::UpdateShiftLamps();
}

// SPEAK-WORD, SPEAK-TIME, SPEAK-DATE: with a pending Ctrl (taken) they speak only while
// SpeechOn is set.
void SpeakFunction(int code) {
    if (TakeCtrl() && !status.SpeechOn) return;
    if (code == FN_SPEAK_WORD)
        SpeakWord();
    else
        SpeakTimeDate(code == FN_SPEAK_TIME ? DT_SPOKEN_TIME : DT_SPOKEN_DATE);
}

void PageFunction(int code) {
    const int page = NamedPage();
    if (page < 0) return;
    switch (code) {
    case FN_SET_PAGE: vocab::GoToPage(page, 0); break;
    case FN_SET_PAGE_TEMPORARY:
        // The next activation after the one that jumped goes back: to this page outside
        // communication mode, home in it.
        vocab::ResetPageReturn();
        vocab::ReturnArmed = frame::IconSequenceMode() ? 0 : static_cast<int32_t>(status.CrntPage);
        vocab::GoToPage(page, 0);
        ElementParam[0] = 0;
        break;
    case FN_SET_PAGELET: vocab::ShowTempPage(page, 0); break;
    case FN_SET_PAGELET_TEMPORARY: vocab::ShowTempPage(page, 1); break;
    case FN_RANDOM_CHOICE: RandomChoice(page); break;
    default: break;
    }
}

void SetUserSpellPage() {
    const int page = vocab::FindPageByName(ElementParam);
    int locations = 0;
    if (page >= kFirstUserPage && page <= kLastPage && vocab::GetPageInfo(page, &locations) > 0) {
        frame::IntSettingSet(status.SpellPage, page);
        frame::IntSettingSet(status.QwertySpell, 0);
    } else {
        frame::IntSettingSet(status.QwertySpell, 1);
    }
}

void SetActivity() {
    const int activity = vocab::FindActivityByName(ElementParam);
    ElementParam[0] = 0;
    if (activity < 0) {
        frame::Rasp();
        return;
    }
    if (status.VocabMasking && !vocabfiles::IsActivityUnmasked(activity)) return;
    vocab::SelectActivityFrame(activity, 0);
}

void Mp3Control(int code) {
    // A sound file being played to its end keeps the player's controls away.
    if (speech::bSoundPlaying) return;
    switch (code) {
    case FN_MP3_PREVIOUS: speech::Mp3PrevTrack(); break;
    case FN_MP3_NEXT: speech::Mp3NextTrack(); break;
    case FN_MP3_STOP:
        DropCtrl();
        speech::Mp3Stop(1);
        break;
    default: speech::Mp3Play(); break;
    }
}

void Mp3Volume(int step) {
    frame::GlobalSettingSet(frame::Globals.Mp3Volume, frame::Globals.Mp3Volume + step, 1);
    speech::Mp3SetVolume();
}

void Brightness(int step) {
    frame::GlobalSettingSet(frame::Globals.Brightness, frame::Globals.Brightness + step, 1);
    frame::ApplyBrightness();
}

void Toolbox(int simple) {
    frame::GlobalSettingSet(frame::Globals.SimpleMode, simple, 1);
    vocabfiles::MtiLoadToolbox();
    vocab::GoToPage(TOOLBOX_PAGE, 0);
}

void SaveChanges() {
    if (frame::BatteryLowNoCharger()) {
        frame::Rasp();
        return;
    }
    vocab::SaveAllData(0, 1, 0, 0);
}

void PowerOffFunction() {
    if (ui::TestModeOn()) return;
    if (frame::BatteryLowNoCharger() && !frame::ExternalPowerPresent()) return;
    if (apps::NotebookIsOpen() && !apps::NotebookSave()) apps::NotebookClose();
    frame::PowerOff(0, 0, 1, 0, 0);
}

void Masking(int code) {
    SetSwitch(status.VocabMasking, code == FN_ZIRERURURI_DIVEVAV_ON ? 1 : code == FN_ZIRERURURI_DIVEVAV_OFF ? 0 : 2);
    if (status.VocabMasking) vocabfiles::UpdateVocabMasks();
    vocab::ClearDynamicActivity();
    vocab::RedrawKeys(0);
    vocab::ClearKeyCache();
    vocabfiles::ShowVocabMaskState();
}

void DivevavMenu() {
    char text[ui::BUF256];
    if (status.NoRavuZerav) {
        char area[64] = "";
        vocab::ReadAreaName(frame::Globals.Area, area);
        snprintf(text, sizeof text, ui::TXT[PROMPT_NOT_AVAILABLE_FOR], area);
        ui::message_box(ui::MB_OK, text);
        return;
    }
    if (status.RZManualUpd) {
        snprintf(text, sizeof text, ui::TXT[PROMPT_RZ_MUST_BE_ON], ui::TXT[PROMPT_RZ_AUTO_UPDATE]);
        if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) return;
        frame::IntSettingSet(status.RZManualUpd, 0);
        frame::IntSettingSet(status.RZNeedsBuilt, 1);
    }
    vocabfiles::DivevavStart();
}

void RavuSearch() {
    vocabfiles::bIconRavuRunning = 1;
    vocabfiles::RavuZeravSearch();
    vocabfiles::bIconRavuRunning = 0;
}

void MouseSet() {
    // The position table is in the computer's screen units: the computer's screen size must be
    // known unless the device's own pointer is driven.
    const bool known = status.OutInternal ||
                       (status.RemoteType == 0 ? status.IBMwidth > 0 && status.IBMheight > 0
                                               : status.MACwidth > 0 && status.MACheight > 0);
    if (!known) {
        frame::Rasp();
        ui::PromptBox(ui::MB_OK, PROMPT_CALIBRATE_MOUSE);
        return;
    }
    access_methods::MouseSetPosition(ElementArgs[0]);
}

void ScanWordList() {
    if (status.SelTech == 0 || status.SelTech == 3) return;
    RefreshPrediction();
    if (bPredListShown) access_methods::ScanWordList();
}

void StartScan() {
    DropCtrl();
    if (!access_methods::ScanIsTouch()) access_methods::ScanStepRequest();
}

}  // namespace

void RunFunctionCase(int code, int interactive) {
    switch (code) {
    // ---- menus and screens
    case FN_DICTIONARY_MENU: ui::DictionaryMenu(); break;
    case FN_ACCESS_METHOD_MENU: access_methods::AccessMethodMenu(); break;
    case FN_FILE_ORGANIZER: ui::FileOrganizerMenu(); break;
    case FN_SPEECH_MENU: speech::VoiceMenu(); break;
    case FN_FEEDBACK_MENU: ui::FeedbackMenu(); break;
    case FN_REVIEW_VOCAB_MENU: ui::ReviewVocabularyMenu(); break;
    case FN_AUDITORY_PROMPT_MENU: ui::AuditoryPromptsMenu(); break;
    case FN_WORD_PREDICT_MENU:
        DropCtrl();
        WordPredictionMenu();
        break;
    case FN_PAGE_MENU: vocab::GoToChosenPage(); break;
    case FN_IR_SETUP_MENU: comm::IrSetupMenu(); break;
    case FN_DYNAMIC_ACTIVITY_MENU: ui::DynamicActivityMenu(); break;
    case FN_CLOCK_MENU: ui::ClockMenu(); break;
    case FN_NOTEBOOK_MENU: apps::NotebookMenu(); break;
    case FN_PHONE_TEXT_MESSAGES: comm::PhoneMessagesMenu(); break;
    case FN_PHONE_DIAL_PAD: comm::PhoneDialPad(); break;
    case FN_MP3_PLAYER_MENU: speech::Mp3Screen(); break;
    case FN_CALCULATOR: apps::CalculatorOpen(); break;
    case FN_EDIT_MENU:
    case FN_FIND_AND_REPLACE: ui::EditorFunction(code); break;
    case FN_IR_REMOTE: comm::IrRemoteControlMenu(); break;
    case FN_REMINDERS_MENU: apps::RemindersScreen(); break;
    case FN_VOCABULARY_MASKING_ON_THE_FLY: vocabfiles::MaskingScreen(); break;
    case FN_USER_AREA_MENU: vocab::UserAreaMenu(); break;
    case FN_OUTPUT_MENU:
        if (TakeCtrl()) {
            frame::IntSettingSet(status.Output, 0);
            ui::OutputLamp();
        } else {
            ui::OutputMenu();
        }
        break;
    case FN_TRANSFER_MEMORY_MENU: ModifiedMenu(vocabfiles::MemoryTransferMenu, ui::DebuggingMenu); break;
    case FN_MAINT_MENU: ModifiedMenu(ui::MaintenanceMenu, ui::SqpsMenu); break;
    case FN_SETTINGS_MENU: SettingsMenu(); break;
    case FN_SETTINGS_1:
    case FN_SETTINGS_2:
    case FN_SETTINGS_3: RestoreSettingsSlot(code - FN_SETTINGS_1 + 1, 0, interactive); break;
    case FN_ZIRERURURI_DIVEVAV_MENU: DivevavMenu(); break;
    case FN_HELP: HelpFunction(); break;
    case FN_ONLINE_MANUAL:
    case FN_LESSON_PLAN: apps::ShowHelp(code, 0, 0); break;

    // ---- vocabulary and pages
    case FN_SWAP_CORE_KEYS: vocab::SwapOverlayKeysCmd(); break;
    case FN_ASSIGN_CORE_KEYS: vocab::OverlayMenuCmd(); break;
    case FN_BROWSE_ICONS: vocab::IconBrowseCmd(); break;
    case FN_SWITCH_USER_AREA: vocab::GoToUserArea(ElementArgs[0]); break;
    case FN_SWITCH_USER_AREA_BY_NAME: vocab::GoToUserAreaByName(ElementParam); break;
    case FN_LOAD_SQP: {
        const int with_ctrl = TakeCtrl() ? 1 : 0;
        vocab::LoadSqpByName(ElementParam, with_ctrl);
        break;
    }
    case FN_SWAP_PAGE_KEYS: vocab::SwapPageKeysCmd(); break;
    case FN_CREATE_PAGE: vocab::NewPageCmd(); break;
    case FN_MODIFY_PAGE:
        if (frame::Globals.SimpleMode)
            frame::Rasp();
        else
            vocab::EditPageCmd();
        break;
    case FN_DELETE_PAGE: vocab::DeletePageCmd(); break;
    case FN_OK:
        vocab::ResetPageReturn();
        vocab::GoBackPage();
        break;
    case FN_CLOSE_PAGELET: vocab::ClearTempPage(); break;
    case FN_SET_PAGE:
    case FN_SET_PAGE_TEMPORARY:
    case FN_SET_PAGELET:
    case FN_SET_PAGELET_TEMPORARY:
    case FN_RANDOM_CHOICE: PageFunction(code); break;
    case FN_SET_USER_SPELL_PAGE: SetUserSpellPage(); break;
    case FN_SIMPLE_TOOLBOX: Toolbox(1); break;
    case FN_FULL_TOOLBOX: Toolbox(0); break;
    case FN_EDIT_CORE: vocab::StoreCmd(1); break;
    case FN_STORE_CORE: vocab::StoreCmd(0); break;
    case FN_ERASE_CORE: vocab::EraseStoredKey(); break;
    case FN_MID_SEQ_CATEGORY: vocab::StoreMidSeqCategory(); break;
    case FN_SETUP_KEY:
        if (interactive) KeySetup(-1);
        break;
    case FN_STORE_TEXT_AREA: StoreTextToKey(); break;
    case FN_ROLL_DICE: RollDice(ElementArgs[0]); break;
    case FN_SAVE_CHANGES: SaveChanges(); break;
    case FN_LOAD_SEQUENCE_SET: vocabfiles::ApplySequenceSet(ElementParam, 0); break;
    case FN_MERGE_SEQUENCE_SET: vocabfiles::ApplySequenceSet(ElementParam, 1); break;
    case FN_ZIRERURURI_DIVEVAV_ON:
    case FN_ZIRERURURI_DIVEVAV_OFF:
    case FN_ZIRERURURI_DIVEVAV_ON_OFF: Masking(code); break;
    case FN_RAVU_ZERAV: RavuSearch(); break;

    // ---- activities
    case FN_CHOOSE_ACTIVITY: vocab::ResetActivityRow(); break;
    case FN_MORE_ITEMS: vocab::NextActivityFrame(); break;
    case FN_MODIFY_ACTIVITY: vocab::SetActivityCmd(); break;
    case FN_CREATE_ACTIVITY: vocab::CreateActivityCmd(); break;
    case FN_ASSIGN_ACTIVITY_KEYS: vocab::ModifyActivityCmd(); break;
    case FN_CLOSE_ACTIVITY: vocab::NextActivityOrFrame(); break;
    case FN_SET_ACTIVITY: SetActivity(); break;

    // ---- icon sequence and themes
    case FN_DELETE_ICON: SeqBackspace(0); break;
    case FN_GOTO_SPELL:
        vocab::ResetPageReturn();
        if (frame::IconSequenceMode() && status.SpellOneWord)
            GotoSpellPageOneWord();
        else
            GotoSpellPage();
        break;
    case FN_GOTO_HOME: GotoHome(); break;
    case FN_GOTO_TOOLBOX: GotoToolbox(); break;
    case FN_EXIT_THEME: ExitTheme(); break;
    case FN_SET_1_ICON_THEME: SeqSetTheme(1); break;
    case FN_SET_2_ICON_THEME: SeqSetTheme(2); break;
    case FN_SET_THEME_HERE: SeqSetThemeHere(); break;

    // ---- text and editing
    case FN_EXT_CHARS:
    case FN_QWERTY: ui::SwitchKeyboardPanel(); break;
    case FN_EDIT_MODE:
    case FN_CURSOR_UP:
    case FN_CURSOR_LEFT:
    case FN_CURSOR_RIGHT:
    case FN_CURSOR_DOWN:
    case FN_DELETE_CHARACTER:
    case FN_DELETE_WORD:
    case FN_CUT_BLOCK:
    case FN_COPY_BLOCK:
    case FN_PASTE_BLOCK:
    case FN_BLOCK_MARK:
    case FN_PAGE_UP:
    case FN_PAGE_DOWN:
    case FN_HOME:
    case FN_END:
    case FN_UNDO: ui::EditorFunction(code); break;
    case FN_DELETE_LAST_SELECTION: frame::DeleteLast(); break;
    case FN_CLEAR_DISPLAY: ClearDisplay(); break;
    case FN_PLURAL:
        if (status.Language == ui::LA_ENGLISH || status.Language == ui::LA_FRENCH)
            Plural();
        else
            frame::Rasp();
        break;
    case FN_INSERT_TIME:
    case FN_INSERT_DATE:
        TakeCtrl();
        InsertTimeDate(code == FN_INSERT_TIME ? DT_INSERTED_TIME : DT_INSERTED_DATE);
        break;
    case FN_SHIFT:
    case FN_CTRL:
    case FN_CAPS_LOCK:
    case FN_CAPS_ON:
    case FN_CAPS_OFF: Modifier(code); break;

    // ---- speech and sound
    case FN_SPEECH_ON: speech::SpeechOn(); break;
    case FN_SPEECH_OFF: speech::SpeechOff(); break;
    case FN_SPEECH_ON_OFF: speech::SpeechToggle(); break;
    case FN_SPEAK_LAST_SELECTION: speech::SpeakSelection(); break;
    case FN_SPEAK_DISPLAY: speech::SpeakDisplayText(); break;
    case FN_SPEAK_SENTENCE:
    case FN_SPEAK_NEXT_SENTENCE: speech::SpeakSentence(code); break;
    case FN_SPEAK_ALL: speech::SpeakAllText(); break;
    case FN_SPEAK_WORD:
    case FN_SPEAK_TIME:
    case FN_SPEAK_DATE: SpeakFunction(code); break;
    case FN_KXM_MARKER: apps::DataLogSpokenText(); break;
    case FN_SING: ui::PlaySongPhrase(); break;
    case FN_CALL: frame::PlayFanfare(); break;
    case FN_ALARM: frame::PlayAlarm(); break;
    case FN_EAR_VOLUME_DOWN: ui::EarVolumeDown(); break;
    case FN_EAR_VOLUME_UP: ui::EarVolumeUp(); break;
    case FN_SPEAKER_VOLUME_DOWN: ui::VolumeDown(); break;
    case FN_SPEAKER_VOLUME_UP: ui::VolumeUp(); break;
    case FN_AUDITORY_PROMPTS_ON: SetSwitch(status.AudPrompts, 1); break;
    case FN_AUDITORY_PROMPTS_OFF: SetSwitch(status.AudPrompts, 0); break;
    case FN_AUDITORY_PROMPTS_ON_OFF: SetSwitch(status.AudPrompts, 2); break;
    case FN_BEEP_ON: SetSwitch(status.Beeps, 1); break;
    case FN_BEEP_OFF: SetSwitch(status.Beeps, 0); break;
    case FN_BEEP_ON_OFF: SetSwitch(status.Beeps, 2); break;
    case FN_ABBREVIATION_EXPANSION_ON: SetSwitch(status.AbbrevExpand, 1); break;
    case FN_ABBREVIATION_EXPANSION_OFF: SetSwitch(status.AbbrevExpand, 0); break;
    case FN_ABBREVIATION_EXPANSION_ON_OFF: SetSwitch(status.AbbrevExpand, 2); break;
    case FN_MP3_PREVIOUS:
    case FN_MP3_NEXT:
    case FN_MP3_STOP:
    case FN_MP3_PLAY_PAUSE: Mp3Control(code); break;
    case FN_MP3_PLAY_FILE: speech::Mp3PlayFileFn(); break;
    case FN_MP3_PLAY_PLAYLIST: speech::Mp3PlayM3uFn(); break;
    case FN_MP3_PLAY_DRIVE: speech::Mp3PlayFolderFn(); break;
    case FN_MP3_EQ_VOLUME_UP: Mp3Volume(1); break;
    case FN_MP3_EQ_VOLUME_DOWN: Mp3Volume(-1); break;

    // ---- output to a computer and markers
    case FN_OUTPUT_ON:
    case FN_OUTPUT_OFF:
    case FN_OUTPUT_ON_OFF: OutputSwitch(code); break;
    case FN_TEXT_MARKER:
    case FN_SPEECH_MARKER:
    case FN_TEXT_SPEECH_MARKER:
    case FN_OUTPUT_MARKER:
    case FN_IBM_MARKER:
    case FN_MAC_MARKER: MarkerFunction(code); break;
    case FN_PROMPT_MARKER: PromptMarker(); break;

    // ---- access and mouse
    case FN_SCAN_WORD_LIST: ScanWordList(); break;
    case FN_START_SCAN: StartScan(); break;
    case FN_DISABLE_HEADPTR: access_methods::HeadPointerDisableMessage(); break;
    case FN_CC_HP_MODE_ON: access_methods::CCHPModeOn(); break;
    case FN_CC_HP_MODE_OFF: access_methods::CCHPModeOff(); break;
    case FN_MOUSE_MOVE:
        access_methods::MouseStop();
        access_methods::MouseMoveEntry(ElementArgs[0]);
        break;
    case FN_MOUSE_SET: MouseSet(); break;
    case FN_MOUSE_BUTTON: access_methods::MouseButton(ElementArgs[0]); break;
    case FN_MOUSE_GO: access_methods::MouseGo(ElementArgs[0]); break;
    case FN_MOUSE_STOP: access_methods::MouseStop(); break;

    // ---- device
    case FN_BACKLIGHT_INTENSITY_UP: Brightness(1); break;
    case FN_BACKLIGHT_INTENSITY_DOWN: Brightness(-1); break;
    case FN_POWER_OFF: PowerOffFunction(); break;
    case FN_ACTIVATE_KEY: ActivateKey(); break;

    // ---- communication
    case FN_IR: comm::IrSendFunctions(); break;
    case FN_PHONE_SEND_END: comm::PhoneSendEnd(); break;
    case FN_PHONE_DIAL_NUMBER: comm::PhoneDialNumber(ElementParam); break;
    case FN_PHONE_SEND_TEXT_MESSAGE: comm::PhoneSendTextMessage(ElementParam); break;

    // ---- notebooks
    case FN_PRINT_NOTEBOOK: apps::NotebookSendText(); break;
    case FN_OPEN_NOTEBOOK: apps::NotebookReopen(); break;
    case FN_CLOSE_NOTEBOOK: apps::NotebookClose(); break;
    case FN_SPEAK_NOTEBOOK: apps::NotebookSpeakFile(ElementParam); break;
    case FN_SAVE_NOTEBOOK: apps::NotebookSave(); break;
    case FN_HIDE_SHOW_NOTEBOOK: apps::NotebookToggleView(); break;

    // ---- word prediction
    case FN_WORD_PREDICTION_ON: WpShowPredList(1); break;
    case FN_WORD_PREDICTION_OFF: WpShowPredList(0); break;
    case FN_WORD_PREDICTION_ON_OFF: WpShowPredList(!status.WpActive); break;

    // ---- message playback
    case FN_WAIT_ANY_KEY: WaitAnyKey(); break;

    // Defined codes whose effect lies elsewhere (in the message they sit in, in pickers or in
    // the key grid), and every undefined code: nothing.
    default: break;
    }
}

}  // namespace language
