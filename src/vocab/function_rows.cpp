// The rows of the vocabulary's key functions: pages, pagelets and user areas, the core and page
// keys, storing on keys, activities, the home, spelling and toolbox pages, saving, and the
// vocabulary files' functions (masking, sequence sets, the ravu zerav, the toolbox's
// vocabulary).
#include <cstdio>

#include "activity.h"
#include "corekeys.h"
#include "dbase.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/tones.h"
#include "function_rows.h"
#include "icon.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "page.h"
#include "page_cmds.h"
#include "seqkeys.h"
#include "store.h"
#include "ui/prompts.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/texts.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/ravu.h"

namespace vocab {

namespace {

using frame::status;
using language::FunctionCall;
using language::FunctionRow;

constexpr int kFirstUserPage = 4, kLastPage = 3999;

// A one-bit setting: 1, 0, or the opposite of its value.
void SetSwitch(frame::IntSetting& member, int how) {
    frame::IntSettingSet(member, how == 2 ? !static_cast<int32_t>(member) : how);
}

// The page a page function names in its parameter, -1 (after the error buzz) when none; a
// page whose keys the vocabulary masks hide entirely counts as none, without the buzz.
int NamedPage(const char* name) {
    const int page = FindPageByName(name);
    if (page < 0) {
        device::Rasp();
        return -1;
    }
    if (status.VocabMasking && !vocabfiles::IsPageUnmasked(page)) return -1;
    return page;
}

// Whether the system lock is on while the ravu zerav runs: the home and toolbox functions are
// refused then.
bool LockedDuringRavu() { return ui::IsSystemLocked() && vocabfiles::bIconRavuRunning.load() != 0; }

void GotoToolbox(const FunctionCall&, int) {
    ResetPageReturn();
    if (LockedDuringRavu()) {
        device::Rasp();
        return;
    }
    if (!frame::IconSequenceMode() && status.CrntPage == TOOLBOX_PAGE)
        GoBackPage();
    else
        GoToPage(TOOLBOX_PAGE, 0);
}

void GotoHome(const FunctionCall&, int) {
    if (LockedDuringRavu()) {
        device::Rasp();
        return;
    }
    ResetPageReturn();
    // The sequence is emptied (without the theme) before the home page is drawn: emptying it
    // clears the sequence bar, which outside communication mode is the page title's place.
    frame::IntSettingSet(status.Theme, 0);
    language::SeqReset(1, 1, 0);
    language::GoHome(0);
}

void GotoSpell(const FunctionCall&, int) {
    ResetPageReturn();
    if (frame::IconSequenceMode() && status.SpellOneWord)
        language::GotoSpellPageOneWord();
    else
        language::GotoSpellPage();
}

void PageFunction(const FunctionCall& call, int) {
    const int page = NamedPage(call.param);
    if (page < 0) return;
    switch (call.code) {
    case FN_SET_PAGE: GoToPage(page, 0); break;
    case FN_SET_PAGE_TEMPORARY:
        // The next activation after the one that jumped goes back: to this page outside
        // communication mode, home in it.
        ResetPageReturn();
        pageState.ReturnArmed = frame::IconSequenceMode() ? 0 : static_cast<int32_t>(status.CrntPage);
        GoToPage(page, 0);
        break;
    case FN_SET_PAGELET: ShowTempPage(page, 0); break;
    case FN_SET_PAGELET_TEMPORARY: ShowTempPage(page, 1); break;
    case FN_RANDOM_CHOICE: language::RandomChoice(page); break;
    default: break;
    }
}

void SetUserSpellPage(const FunctionCall& call, int) {
    const int page = FindPageByName(call.param);
    int locations = 0;
    if (page >= kFirstUserPage && page <= kLastPage && GetPageInfo(page, &locations) > 0) {
        frame::IntSettingSet(status.SpellPage, page);
        frame::IntSettingSet(status.QwertySpell, 0);
    } else {
        frame::IntSettingSet(status.QwertySpell, 1);
    }
}

void SetActivity(const FunctionCall& call, int) {
    const int activity = FindActivityByName(call.param);
    if (activity < 0) {
        device::Rasp();
        return;
    }
    if (status.VocabMasking && !vocabfiles::IsActivityUnmasked(activity)) return;
    SelectActivityFrame(activity, 0);
}

void Toolbox(int simple) {
    frame::GlobalSettingSet(frame::Globals.SimpleMode, simple, 1);
    vocabfiles::MtiLoadToolbox();
    GoToPage(TOOLBOX_PAGE, 0);
}

void SaveChanges(const FunctionCall&, int) {
    if (device::BatteryLowNoCharger()) {
        device::Rasp();
        return;
    }
    SaveAllData(0, 1, 0, 0);
}

void Masking(const FunctionCall& call, int) {
    SetSwitch(status.VocabMasking, call.code == FN_ZIRERURURI_DIVEVAV_ON    ? 1
                                   : call.code == FN_ZIRERURURI_DIVEVAV_OFF ? 0
                                                                            : 2);
    if (status.VocabMasking) vocabfiles::UpdateVocabMasks();
    ClearDynamicActivity();
    RedrawKeys(0);
    ClearKeyCache();
    vocabfiles::ShowVocabMaskState();
}

void DivevavMenu(const FunctionCall&, int) {
    char text[ui::BUF256];
    if (status.NoRavuZerav) {
        char area[64] = "";
        ReadAreaName(frame::Globals.Area, area);
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_NOT_AVAILABLE_FOR], area);
        ui::message_box(ui::MB_OK, text);
        return;
    }
    if (status.RZManualUpd) {
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_RZ_MUST_BE_ON], ui::TXT[ui::PROMPT_RZ_AUTO_UPDATE]);
        if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) return;
        frame::IntSettingSet(status.RZManualUpd, 0);
        frame::IntSettingSet(status.RZNeedsBuilt, 1);
    }
    vocabfiles::DivevavStart();
}

void RavuSearch(const FunctionCall&, int) {
    vocabfiles::bIconRavuRunning = 1;
    vocabfiles::RavuZeravSearch();
    vocabfiles::bIconRavuRunning = 0;
}

constexpr FunctionRow kRows[] = {
    // ---- menus and screens
    {FN_PAGE_MENU, [](const FunctionCall&, int) { GoToChosenPage(); }},
    {FN_USER_AREA_MENU, [](const FunctionCall&, int) { UserAreaMenu(); }},
    {FN_VOCABULARY_MASKING_ON_THE_FLY, [](const FunctionCall&, int) { vocabfiles::MaskingScreen(); }},
    {FN_ZIRERURURI_DIVEVAV_MENU, DivevavMenu},

    // ---- vocabulary and pages
    {FN_SWAP_CORE_KEYS, [](const FunctionCall&, int) { SwapOverlayKeysCmd(); }},
    // With a pending CTRL the key asks for an icon's dependence instead of a key's assignment.
    {FN_ASSIGN_CORE_KEYS,
     [](const FunctionCall&, int) {
         if (language::TakeCtrl()) DependentIconRequested = 1;
         OverlayMenuCmd();
     }},
    {FN_BROWSE_ICONS, [](const FunctionCall&, int) { IconBrowseCmd(); }},
    {FN_SWITCH_USER_AREA, [](const FunctionCall& call, int) { GoToUserArea(call.args[0]); }},
    {FN_SWITCH_USER_AREA_BY_NAME, [](const FunctionCall& call, int) { GoToUserAreaByName(call.param); }},
    {FN_LOAD_SQP,
     [](const FunctionCall& call, int) {
         const int with_ctrl = language::TakeCtrl() ? 1 : 0;
         LoadSqpByName(call.param, with_ctrl);
     }},
    {FN_SWAP_PAGE_KEYS, [](const FunctionCall&, int) { SwapPageKeysCmd(); }},
    {FN_CREATE_PAGE, [](const FunctionCall&, int) { NewPageCmd(); }},
    {FN_MODIFY_PAGE,
     [](const FunctionCall&, int) {
         if (frame::Globals.SimpleMode)
             device::Rasp();
         else
             EditPageCmd();
     }},
    {FN_DELETE_PAGE, [](const FunctionCall&, int) { DeletePageCmd(); }},
    {FN_OK,
     [](const FunctionCall&, int) {
         ResetPageReturn();
         GoBackPage();
     }},
    {FN_CLOSE_PAGELET, [](const FunctionCall&, int) { ClearTempPage(); }},
    {FN_SET_PAGE, PageFunction},
    {FN_SET_PAGE_TEMPORARY, PageFunction},
    {FN_SET_PAGELET, PageFunction},
    {FN_SET_PAGELET_TEMPORARY, PageFunction},
    {FN_RANDOM_CHOICE, PageFunction},
    {FN_SET_USER_SPELL_PAGE, SetUserSpellPage},
    {FN_SIMPLE_TOOLBOX, [](const FunctionCall&, int) { Toolbox(1); }},
    {FN_FULL_TOOLBOX, [](const FunctionCall&, int) { Toolbox(0); }},
    {FN_EDIT_CORE, [](const FunctionCall&, int) { StoreCmd(1); }},
    {FN_STORE_CORE, [](const FunctionCall&, int) { StoreCmd(0); }},
    {FN_ERASE_CORE, [](const FunctionCall&, int) { EraseStoredKey(); }},
    {FN_MID_SEQ_CATEGORY, [](const FunctionCall&, int) { StoreMidSeqCategory(); }},
    {FN_SAVE_CHANGES, SaveChanges},
    {FN_LOAD_SEQUENCE_SET, [](const FunctionCall& call, int) { vocabfiles::ApplySequenceSet(call.param, 0); }},
    {FN_MERGE_SEQUENCE_SET, [](const FunctionCall& call, int) { vocabfiles::ApplySequenceSet(call.param, 1); }},
    {FN_ZIRERURURI_DIVEVAV_ON, Masking},
    {FN_ZIRERURURI_DIVEVAV_OFF, Masking},
    {FN_ZIRERURURI_DIVEVAV_ON_OFF, Masking},
    {FN_RAVU_ZERAV, RavuSearch},

    // ---- activities
    {FN_CHOOSE_ACTIVITY, [](const FunctionCall&, int) { ResetActivityRow(); }},
    {FN_MORE_ITEMS, [](const FunctionCall&, int) { NextActivityFrame(); }},
    {FN_MODIFY_ACTIVITY, [](const FunctionCall&, int) { SetActivityCmd(); }},
    {FN_CREATE_ACTIVITY, [](const FunctionCall&, int) { CreateActivityCmd(); }},
    {FN_ASSIGN_ACTIVITY_KEYS, [](const FunctionCall&, int) { ModifyActivityCmd(); }},
    {FN_CLOSE_ACTIVITY, [](const FunctionCall&, int) { NextActivityOrFrame(); }},
    {FN_SET_ACTIVITY, SetActivity},

    // ---- the home, spelling and toolbox pages
    {FN_GOTO_SPELL, GotoSpell},
    {FN_GOTO_HOME, GotoHome},
    {FN_GOTO_TOOLBOX, GotoToolbox},
};

}  // namespace

void RegisterKeyFunctions() { language::RegisterFunctionRows(kRows); }

}  // namespace vocab
