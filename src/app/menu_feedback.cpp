// The feedback menu (FEEDBACK-MENU): sound, picture and text feedback settings on two pages of
// one item array, paged in place by "More Items", or a single page of 15 items on a device
// without icon sequences; the nested text settings menu (text size and the three text colour
// pairs). Its Cancel puts back every setting and re-applies the audio route, the backlight and
// the volume gauges.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access/scan.h"
#include "colour.h"
#include "comm/bt_menus.h"
#include "display_keys.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "menu.h"
#include "menu_audit.h"
#include "menu_screens.h"
#include "menu_settings.h"
#include "platform/trace.h"
#include "status.h"
#include "texts.h"
#include "ui/prompts.h"
#include "vocab/textentry.h"

namespace ui {

// ---------------------------------------------------------------- value texts and step rules

std::string ValueTableText(int prompt, int index) {
    const std::string all = PromptText(prompt);
    const int last = std::max(0, static_cast<int>(std::count(all.begin(), all.end(), '|')));
    index = std::clamp(index, 0, last);
    size_t start = 0;
    for (int i = 0; i < index; ++i) start = all.find('|', start) + 1;
    const size_t end = all.find('|', start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

int ValueTableSize(int prompt) {
    const std::string all = PromptText(prompt);
    return static_cast<int>(std::count(all.begin(), all.end(), '|')) + 1;
}

BeepState ActivationBeepStep(BeepState s, int action) {
    if (action == MENU_INCREASE) {
        if (s.volume == 0 || (s.beeps && s.volume < 5)) ++s.volume;
    } else if (action == MENU_DECREASE) {
        if (s.beeps && s.volume >= 1) --s.volume;
    } else {
        // Drawn: off, or a volume of 0, shows OFF and turns the beep off.
        if (!s.beeps || s.volume == 0) s.beeps = 0;
        return s;
    }
    s.beeps = s.volume != 0 ? 1 : 0;
    return s;
}

LabelState LabelsStep(LabelState s, int action) {
    if (action == MENU_INCREASE) {
        if (s.show == 1) s.top = 1;
        else s.show = 1;
    } else if (action == MENU_DECREASE) {
        if (s.top == 1) s.top = 0;
        else s.show = 0;
    }
    return s;
}

int LabelsPrompt(LabelState s) {
    if (s.top == 1) return PROMPT_TOP;
    return s.show ? PROMPT_BOTTOM : PROMPT_OFF;
}

namespace {

using frame::status;

void ShowNumber(int key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    MenuShowValue(key, text);
}

void ShowOnOff(int key, int on) { MenuShowValue(key, TXT[on ? PROMPT_ON : PROMPT_OFF]); }

void ShowTable(int key, int prompt, int index) { MenuShowValue(key, ValueTableText(prompt, index).c_str()); }

// A setting that the right cell sets to one value and the left cell to another.
void TwoValues(frame::IntSetting& setting, int action, int up, int down) {
    if (action == MENU_INCREASE) IntSettingSet(setting, up);
    else if (action == MENU_DECREASE) IntSettingSet(setting, down);
}

// A number stepped by one between low and high.
void Step(frame::IntSetting& setting, int action, int low, int high) {
    if (action == MENU_INCREASE && setting < high) IntSettingSet(setting, setting + 1);
    else if (action == MENU_DECREASE && setting > low) IntSettingSet(setting, setting - 1);
}

// ---------------------------------------------------------------- page 1

void PictPredOption(int action, int key, const MenuItem*) {
    TwoValues(status.PictPred, action, 1, 0);
    ShowOnOff(key, status.PictPred);
}

void EarVolumeOption(int action, int key, const MenuItem*) {
    const int before = status.EarVolume;
    Step(status.EarVolume, action, 0, 20);
    if (status.EarVolume != before) device::AudioSetRoute(0);
    DrawEarVolumeGauge();
    ShowNumber(key, status.EarVolume);
}

void BrightnessOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) {
        GlobalSettingSet(frame::Globals.Brightness, frame::Globals.Brightness + (action == MENU_INCREASE ? 1 : -1), 1);
        device::ApplyBrightness();
    }
    ShowNumber(key, frame::Globals.Brightness);
}

void ActivationBeepOption(int action, int key, const MenuItem*) {
    const BeepState s = ActivationBeepStep({status.Beeps, status.BeepVolume}, action);
    IntSettingSet(status.BeepVolume, s.volume);
    IntSettingSet(status.Beeps, s.beeps);
    if (status.Beeps && status.BeepVolume) ShowNumber(key, status.BeepVolume);
    else MenuShowValue(key, TXT[PROMPT_OFF]);
}

void ScanBeepOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.ScanBeepVolume, status.ScanBeepVolume + (action == MENU_INCREASE ? 1 : -1));
    if (status.ScanBeepVolume == 0) MenuShowValue(key, TXT[PROMPT_OFF]);
    else ShowNumber(key, status.ScanBeepVolume);
}

void EmbellishedOption(int action, int key, const MenuItem*) {
    TwoValues(status.ShowEmbellished, action, 1, 0);
    ShowOnOff(key, status.ShowEmbellished);
}

void LabelsOption(int action, int key, const MenuItem*) {
    const LabelState s = LabelsStep({status.ShowLabels, status.LabelsOnTop}, action);
    IntSettingSet(status.ShowLabels, s.show);
    IntSettingSet(status.LabelsOnTop, s.top);
    MenuShowValue(key, TXT[LabelsPrompt(s)]);
}

void IconNamesOption(int action, int key, const MenuItem*) {
    TwoValues(status.ShowIconNames, action, 1, 0);
    MenuShowValue(key, TXT[status.ShowIconNames ? PROMPT_ICON_NAME : PROMPT_ICON_SELECTION]);
}

void SpellOneWordOption(int action, int key, const MenuItem*) {
    TwoValues(status.SpellOneWord, action, 1, 0);
    ShowOnOff(key, status.SpellOneWord);
}

void IconPredOption(int action, int key, const MenuItem*) {
    // A value past the table (a file written elsewhere) starts again from GREY.
    if (status.IconPred > 3 || status.IconPred < 0) IntSettingSet(status.IconPred, 1);
    Step(status.IconPred, action, 0, 3);
    ShowTable(key, PROMPT_ICON_PREDICTION_VALUES, status.IconPred);
}

void TextSettingsOption(int action, int key, const MenuItem*);

void RaspberriesOption(int action, int key, const MenuItem*) {
    TwoValues(status.NoRasp, action, 0, 1);
    ShowOnOff(key, !status.NoRasp);
}

void ScanTextAreaOption(int action, int key, const MenuItem*) {
    TwoValues(status.SkipTextArea, action, 0, 1);
    if (action != MENU_DRAW) access_methods::ScanStart(0);
    ShowOnOff(key, !status.SkipTextArea);
}

void ExtSpeakerOption(int action, int key, const MenuItem*) {
    TwoValues(status.ExtSpeaker, action, 1, 0);
    if (action != MENU_DRAW) {
        device::AudioSetRoute(4);
        device::AudioPathReroute();
    }
    ShowOnOff(key, status.ExtSpeaker);
}

// ---------------------------------------------------------------- page 2

void RavuZeravOption(int action, int key, const MenuItem*) {
    TwoValues(status.RavuZerav, action, 1, 0);
    ShowOnOff(key, status.RavuZerav);
}

void RavuDelayOption(int action, int key, const MenuItem*) {
    Step(status.RavuOnFlyDelay, action, 1, 10);
    ShowNumber(key, status.RavuOnFlyDelay);
}

void RavuCountOption(int action, int key, const MenuItem*) {
    Step(status.NumRavuOnFlySeqs, action, 1, 5);
    ShowNumber(key, status.NumRavuOnFlySeqs);
}

void SpeakSpellOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.SpeakSpell, status.SpeakSpell + (action == MENU_INCREASE ? 1 : -1));
    ShowTable(key, PROMPT_SPEAK_SPELL_VALUES, status.SpeakSpell);
}

void MidSeqCatsOption(int action, int key, const MenuItem*);

void BtSpeakerOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    const MenuTab* table = MenuCurrentTable();
    const int count = MenuItemCount();
    comm::BtSpeakerMenu();
    MenuSetCurrent(table, count);
    MenuResume();
    MenuRedraw();
}

// The Text Area key's function: a stored message of at most 265 bytes, edited in a buffer
// that holds it and its terminator.
constexpr int kTextAreaMax = 265;

void TextAreaOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    char buffer[kTextAreaMax + 1] = {};
    strncpy(buffer, status.TextArea, kTextAreaMax);
    int length = 0;
    const MenuTab* table = MenuCurrentTable();
    const int count = MenuItemCount();
    int confirmed;
    {
        OutsideMenu outside;
        confirmed = vocab::EditTextBuffer(kTextAreaMax, buffer, &length, TXT[PROMPT_ENTER_TEXT_AREA_FUNCTION], 1, nullptr, 0);
    }
    if (confirmed) StringSettingCopy(status.TextArea, buffer);
    MenuSetCurrent(table, count);
    MenuResume();
    MenuRedraw();
}

void HQIconsOption(int action, int key, const MenuItem*) {
    TwoValues(status.UseHQIcons, action, 1, 0);
    if (action != MENU_DRAW) IconCellsClearAll();
    ShowOnOff(key, status.UseHQIcons);
}

void FirstCatsOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.DoFirstCats, status.DoFirstCats + (action == MENU_INCREASE ? 1 : -1));
    ShowOnOff(key, status.DoFirstCats);
}

void MoreItemsOption(int action, int, const MenuItem*);
void FeedbackCancel(int action, int key, const MenuItem* item);

constexpr MenuItem kFeedbackMore = KeyItem(MoreItemsOption, PROMPT_MORE_ITEMS, KeyAt(4, 6));
constexpr MenuItem kFeedbackOk = OkItem(KeyAt(4, 8));
constexpr MenuItem kFeedbackCancel = KeyItem(FeedbackCancel, PROMPT_CANCEL, KeyAt(4, 7));

// Both pages in one array: page 1 is items 0 to 16, page 2 items 17 to 28; the last item of
// page 2 is shown only while Mid-Sequence Categories is on.
constexpr int kPage1Count = 17;
constexpr int kPage2Count = 12;
// clang-format off
const MenuItem kFeedbackItems[kPage1Count + kPage2Count] = {
    ValueItem(PictPredOption, PROMPT_PICTURE_PREDICTION, KeyAt(0, 0), PROMPT_OFF, PROMPT_ON),
    ValueItem(EarVolumeOption, PROMPT_EARPHONE_VOLUME, KeyAt(1, 0)),
    ValueItem(BrightnessOption, PROMPT_BACKLIGHT_INTENSITY, KeyAt(2, 0)),
    ValueItem(ActivationBeepOption, PROMPT_ACTIVATION_BEEP, KeyAt(3, 0)),
    ValueItem(ScanBeepOption, PROMPT_SCAN_BEEP, KeyAt(4, 0)),
    ValueItem(EmbellishedOption, PROMPT_EMBELLISHED_ICONS, KeyAt(0, 3), PROMPT_OFF, PROMPT_ON),
    ValueItem(LabelsOption, PROMPT_ICON_MESSAGE_LABELS, KeyAt(1, 3)),
    ValueItem(IconNamesOption, PROMPT_SHOW_SELECTIONS_BY, KeyAt(2, 3), PROMPT_ICON_SELECTION, PROMPT_ICON_NAME),
    ValueItem(SpellOneWordOption, PROMPT_SPELL_ONE_WORD, KeyAt(3, 3), PROMPT_OFF, PROMPT_ON),
    ValueItem(IconPredOption, PROMPT_ICON_PREDICTION, KeyAt(4, 3)),
    KeyItem(TextSettingsOption, PROMPT_TEXT_SETTINGS, KeyAt(0, 6), 11),
    ValueItem(RaspberriesOption, PROMPT_RASPBERRIES, KeyAt(1, 6), PROMPT_OFF, PROMPT_ON),
    ValueItem(ScanTextAreaOption, PROMPT_SCAN_TEXT_AREA, KeyAt(2, 6), PROMPT_OFF, PROMPT_ON),
    ValueItem(ExtSpeakerOption, PROMPT_EXTERNAL_SPEAKER, KeyAt(3, 6), PROMPT_OFF, PROMPT_ON),
    kFeedbackMore, kFeedbackOk, kFeedbackCancel,

    ValueItem(RavuZeravOption, PROMPT_RAVU_ZERAV_ON_THE_FLY, KeyAt(0, 0), PROMPT_OFF, PROMPT_ON),
    ValueItem(RavuDelayOption, PROMPT_RAVU_ZERAV_VIEW_DELAY, KeyAt(1, 0)),
    ValueItem(RavuCountOption, PROMPT_RAVU_ZERAV_VIEW_COUNT, KeyAt(2, 0)),
    ValueItem(SpeakSpellOption, PROMPT_SPEAK_WHEN_SPELLING, KeyAt(3, 0)),
    ValueItem(MidSeqCatsOption, PROMPT_MID_SEQUENCE_CATEGORIES, KeyAt(4, 0), PROMPT_OFF, PROMPT_ON),
    KeyItem(BtSpeakerOption, PROMPT_BLUETOOTH_SPEAKER_MENU, KeyAt(0, 3), 11),
    KeyItem(TextAreaOption, PROMPT_CHANGE_TEXT_AREA_FUNCTION, KeyAt(1, 3), 11),
    ValueItem(HQIconsOption, PROMPT_ENHANCED_ICONS, KeyAt(2, 3), PROMPT_OFF, PROMPT_ON),
    kFeedbackMore, kFeedbackOk, kFeedbackCancel,
    ValueItem(FirstCatsOption, PROMPT_FIRST_CATEGORIES, KeyAt(4, 3), PROMPT_OFF, PROMPT_ON),
};

// The form without icon sequences.
const MenuItem kFeedbackSimpleItems[] = {
    ValueItem(EarVolumeOption, PROMPT_EARPHONE_VOLUME, KeyAt(1, 0)),
    ValueItem(BrightnessOption, PROMPT_BACKLIGHT_INTENSITY, KeyAt(2, 0)),
    ValueItem(ActivationBeepOption, PROMPT_ACTIVATION_BEEP, KeyAt(3, 0)),
    ValueItem(ScanBeepOption, PROMPT_SCAN_BEEP, KeyAt(4, 0)),
    ValueItem(HQIconsOption, PROMPT_ENHANCED_ICONS, KeyAt(0, 3), PROMPT_OFF, PROMPT_ON),
    ValueItem(LabelsOption, PROMPT_ICON_MESSAGE_LABELS, KeyAt(1, 3)),
    ValueItem(SpeakSpellOption, PROMPT_SPEAK_WHEN_SPELLING, KeyAt(2, 3)),
    KeyItem(BtSpeakerOption, PROMPT_BLUETOOTH_SPEAKER_MENU, KeyAt(3, 3), 11),
    KeyItem(TextAreaOption, PROMPT_CHANGE_TEXT_AREA_FUNCTION, KeyAt(4, 3), 11),
    KeyItem(TextSettingsOption, PROMPT_TEXT_SETTINGS, KeyAt(0, 6), 11),
    ValueItem(RaspberriesOption, PROMPT_RASPBERRIES, KeyAt(1, 6), PROMPT_OFF, PROMPT_ON),
    ValueItem(ScanTextAreaOption, PROMPT_SCAN_TEXT_AREA, KeyAt(2, 6), PROMPT_OFF, PROMPT_ON),
    ValueItem(ExtSpeakerOption, PROMPT_EXTERNAL_SPEAKER, KeyAt(3, 6), PROMPT_OFF, PROMPT_ON),
    kFeedbackOk, kFeedbackCancel,
};
// clang-format on

// The running page: the menu pointer and count change in place while the menu runs.
MenuTab kFeedbackMenu = {0, kFeedbackItems};
const MenuTab kFeedbackSimpleMenu = {0, kFeedbackSimpleItems};

int Page2Count() { return status.DoMidSeqCats ? kPage2Count : kPage2Count - 1; }
bool OnPage2() { return kFeedbackMenu.menu_ptr != kFeedbackItems; }

void MoreItemsOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    if (OnPage2()) {
        kFeedbackMenu.menu_ptr = kFeedbackItems;
        MenuSetCurrent(&kFeedbackMenu, kPage1Count);
    } else {
        kFeedbackMenu.menu_ptr = kFeedbackItems + kPage1Count;
        MenuSetCurrent(&kFeedbackMenu, Page2Count());
    }
    MenuDrawAll(1);
}

void MidSeqCatsOption(int action, int key, const MenuItem*) {
    if (action == MENU_INCREASE && status.DoMidSeqCats == 0) {
        IntSettingSet(status.DoMidSeqCats, 1);
    } else if (action == MENU_DECREASE && status.DoMidSeqCats == 1) {
        IntSettingSet(status.DoMidSeqCats, 0);
    } else {
        ShowOnOff(key, status.DoMidSeqCats);
        return;
    }
    // First Categories comes and goes with it.
    if (MenuCurrentTable() == &kFeedbackMenu && OnPage2()) MenuSetCurrent(&kFeedbackMenu, Page2Count());
    MenuDrawAll(1);
}

void FeedbackCancel(int action, int key, const MenuItem* item) {
    if (action != MENU_INCREASE) return;
    status = frame::SettingsWorkCopy;
    device::ReapplyAudioAndBacklight();
    device::AudioPathReroute();
    DrawVolumeGauge();
    DrawEarVolumeGauge();
    MenuCancel(action, key, item);
}

// ---------------------------------------------------------------- text settings

void TextSizeOption(int action, int key, const MenuItem*) {
    if (action != MENU_DRAW) IntSettingSet(status.TextSize, status.TextSize + (action == MENU_INCREASE ? 1 : -1));
    ShowTable(key, PROMPT_TEXT_SIZE_VALUES, status.TextSize);
}

// A text colour pair: the chooser's preview kind and the two settings.
void PickColours(int kind, frame::IntSetting& foreground, frame::IntSetting& background) {
    uint32_t fg = static_cast<uint32_t>(static_cast<int32_t>(foreground)) & 0xFFFFFF;
    uint32_t bg = static_cast<uint32_t>(static_cast<int32_t>(background)) & 0xFFFFFF;
    const MenuTab* table = MenuCurrentTable();
    const int count = MenuItemCount();
    if (PickBackgroundColor(kind, &bg, &fg)) {
        IntSettingSet(foreground, static_cast<int32_t>(fg & 0xFFFFFF));
        IntSettingSet(background, static_cast<int32_t>(bg & 0xFFFFFF));
    }
    MenuSetCurrent(table, count);
    MenuResume();
    MenuRedraw();
}

void WorkspaceColourOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) PickColours(1, status.WkspFgColor, status.WkspBgColor);
}
void NotebookColourOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) PickColours(3, status.NoteFgColor, status.NoteBgColor);
}
void MarkedColourOption(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) PickColours(2, status.MarkFgColor, status.MarkBgColor);
}

// Both exits only end this menu: the feedback menu's Cancel undoes what changed here.
void TextSettingsExit(int action, int, const MenuItem*) {
    if (action == MENU_INCREASE) MenuEnd();
}

// clang-format off
const MenuItem kTextSettingsItems[] = {
    ValueItem(TextSizeOption, PROMPT_TEXT_SIZE, KeyAt(0, 0)),
    KeyItem(WorkspaceColourOption, PROMPT_WORKSPACE_TEXT_COLOR, KeyAt(1, 0), 11),
    KeyItem(NotebookColourOption, PROMPT_NOTEBOOK_TEXT_COLOR, KeyAt(2, 0), 11),
    KeyItem(MarkedColourOption, PROMPT_MARKED_TEXT_COLOR, KeyAt(3, 0), 11),
    KeyItem(TextSettingsExit, PROMPT_OK, KeyAt(4, 8)),
    KeyItem(TextSettingsExit, PROMPT_CANCEL, KeyAt(4, 7)),
};
// clang-format on
const MenuTab kTextSettingsMenu = {0, kTextSettingsItems};

void RunTextSettings() {
    MenuRunLoop(&kTextSettingsMenu, MenuCount(kTextSettingsItems),
                MenuTitle(PROMPT_FEEDBACK_MENU, PROMPT_MODIFY_SETTINGS_AS_NEEDED), 0, 1, 0);
}

void TextSettingsOption(int action, int, const MenuItem*) {
    if (action != MENU_INCREASE) return;
    RunTextSettings();
    MenuDrawAll(1);
}

}  // namespace

void FeedbackMenu() {
    menuState.menu_result = 0;
    const char* title = MenuTitle(PROMPT_FEEDBACK_MENU, PROMPT_MODIFY_SETTINGS_AS_NEEDED);
    if (frame::Globals.NoSequicon) {
        MenuRunLoop(&kFeedbackSimpleMenu, MenuCount(kFeedbackSimpleItems), title, 1, 1, 0);
    } else {
        kFeedbackMenu.menu_ptr = kFeedbackItems;
        MenuRunLoop(&kFeedbackMenu, kPage1Count, title, 1, 1, 0);
        kFeedbackMenu.menu_ptr = kFeedbackItems;
    }
    plat::trace("menu", "feedback %s", menuState.menu_result == MENU_RESULT_CANCEL ? "cancel" : "ok");
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

void AuditFeedback() { FeedbackMenu(); }
void AuditFeedbackPage2() {
    MenuAuditPress({14});
    FeedbackMenu();
}
void AuditFeedbackSimple() {
    const int saved = frame::Globals.NoSequicon;
    GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    FeedbackMenu();
    GlobalSettingSet(frame::Globals.NoSequicon, saved, 0);
}
void AuditTextSettings() { RunTextSettings(); }
TOLVERN_MENU_AUDIT(kFeedbackMenu, "", AuditFeedback);
[[maybe_unused]] const bool kFeedbackPage2Audit =
    MenuAuditRegister(__FILE__, "kFeedbackMenu/page 2", kFeedbackItems + kPage1Count, AuditFeedbackPage2);
TOLVERN_MENU_AUDIT(kFeedbackSimpleMenu, "", AuditFeedbackSimple);
TOLVERN_MENU_AUDIT(kTextSettingsMenu, "", AuditTextSettings);

}  // namespace

}  // namespace ui
