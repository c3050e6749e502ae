// The feedback menu (FEEDBACK-MENU): sound, picture and text feedback settings on two pages of
// one item array, paged in place by "More Items", or a single page of 15 items on a device
// without icon sequences; the nested text settings menu (text size and the three text colour
// pairs). Its Cancel puts back every setting and re-applies the audio route, the backlight and
// the volume gauges.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "access/scan.h"
#include "ui/colour.h"
#include "comm/bt_menus.h"
#include "ui/display_keys.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "menu_settings.h"
#include "platform/trace.h"
#include "ui/status.h"
#include "ui/texts.h"
#include "ui/prompts.h"
#include "vocab/textentry.h"

namespace app {

// ---------------------------------------------------------------- value texts and step rules

std::string ValueTableText(int prompt, int index) {
    // The prompt keeps its values in one string with '|' between them, so "A|B|C" is a table of
    // three. An empty prompt is a table of one empty value.
    const std::string all = ui::PromptText(prompt);
    // The number of bars is also the last valid index: "A|B|C" has two bars, so an index of 5
    // becomes 2 and a negative one becomes 0.
    const int last = std::max(0, static_cast<int>(std::count(all.begin(), all.end(), '|')));
    index = std::clamp(index, 0, last);
    size_t start = 0;
    // Each round steps to the character after the next bar. The clamp above ensures that there is
    // a bar to find; without it npos + 1 would wrap to 0 and the search would start over at the
    // first value.
    for (int i = 0; i < index; ++i) start = all.find('|', start) + 1;
    // The last value has no bar behind it, so npos here means that the text runs to the end of the
    // string.
    const size_t end = all.find('|', start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One more than the number of bars, so an empty prompt still counts as one value, in agreement
// with ValueTableText.
int ValueTableSize(int prompt) {
    const std::string all = ui::PromptText(prompt);
    return static_cast<int>(std::count(all.begin(), all.end(), '|')) + 1;
}

// A pure step on a copy of the pair, so it can be checked without a menu. Increase takes the
// volume up to 5 at most. A beep that is off but has kept volume 3 comes back at 3 on the first
// increase and goes to 4 only on the second; one that is off at volume 0 goes to 1 and on.
BeepState ActivationBeepStep(BeepState s, int action) {
    if (action == ui::MENU_INCREASE) {
        if (s.volume == 0 || (s.beeps && s.volume < 5)) ++s.volume;
    } else if (action == ui::MENU_DECREASE) {
        if (s.beeps && s.volume >= 1) --s.volume;
    } else {
        // Drawn: off, or a volume of 0, shows OFF and turns the beep off.
        if (!s.beeps || s.volume == 0) s.beeps = 0;
        return s;
    }
    // After a press the switch follows the volume: stepping down from 1 gives volume 0 and with it
    // beeps 0, so on with no volume cannot be stored.
    s.beeps = s.volume != 0 ? 1 : 0;
    return s;
}

// Two flags make three positions in a row: off {0,0}, bottom {1,0} and top {1,1}. From off, two
// increases lead through bottom to top, and two decreases lead back the same way. A press at
// either end changes nothing, and a draw returns the state as it came.
LabelState LabelsStep(LabelState s, int action) {
    if (action == ui::MENU_INCREASE) {
        if (s.show == 1) s.top = 1;
        else s.show = 1;
    } else if (action == ui::MENU_DECREASE) {
        if (s.top == 1) s.top = 0;
        else s.show = 0;
    }
    return s;
}

// The top flag is tested first, so the show flag only decides between bottom and off.
int LabelsPrompt(LabelState s) {
    if (s.top == 1) return ui::PROMPT_TOP;
    return s.show ? ui::PROMPT_BOTTOM : ui::PROMPT_OFF;
}

namespace {

using frame::status;

// Sixteen bytes hold any 32-bit number: at most ten digits, a sign and the terminator.
void ShowNumber(int key, int value) {
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    ui::MenuShowValue(key, text);
}

void ShowOnOff(int key, int on) { ui::MenuShowValue(key, ui::TXT[on ? ui::PROMPT_ON : ui::PROMPT_OFF]); }

// The string from ValueTableText is a temporary that lives until the call has returned, so its
// c_str() must not be kept beyond this statement.
void ShowTable(int key, int prompt, int index) { ui::MenuShowValue(key, ValueTableText(prompt, index).c_str()); }

// A setting that the right cell sets to one value and the left cell to another.
void TwoValues(frame::IntSetting& setting, int action, int up, int down) {
    // Any other action, above all a draw, leaves the setting alone. The options can therefore call
    // this first and show the value afterwards without asking which action came. Settings stored
    // the other way round pass up as 0 and down as 1.
    if (action == ui::MENU_INCREASE) IntSettingSet(setting, up);
    else if (action == ui::MENU_DECREASE) IntSettingSet(setting, down);
}

// A number stepped by one between low and high.
void Step(frame::IntSetting& setting, int action, int low, int high) {
    // At a limit nothing is written. The test is made before the step, so a value of high - 1 can
    // still reach high, while high itself stays.
    if (action == ui::MENU_INCREASE && setting < high) IntSettingSet(setting, setting + 1);
    else if (action == ui::MENU_DECREASE && setting > low) IntSettingSet(setting, setting - 1);
}

// ---------------------------------------------------------------- page 1

void PictPredOption(int action, int key, const ui::MenuItem*) {
    // The pattern of the value options: the same function is called to draw the item and for a
    // press on its right or left cell. It changes the setting first and then shows what is stored,
    // so the text follows the setting in each case.
    TwoValues(status.PictPred, action, 1, 0);
    ShowOnOff(key, status.PictPred);
}

void EarVolumeOption(int action, int key, const ui::MenuItem*) {
    // The old volume is kept to tell a real change from a draw or a press at 0 or 20. Only a real
    // change sets the audio route again; the gauge and the number are drawn on each call.
    const int before = status.EarVolume;
    Step(status.EarVolume, action, 0, 20);
    if (status.EarVolume != before) device::AudioSetRoute(0);
    ui::DrawEarVolumeGauge();
    ShowNumber(key, status.EarVolume);
}

void BrightnessOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) {
        // Any action but a draw gets here, and everything that is not an increase counts as a step
        // down. The new value is stored before the backlight is applied, and the number shown
        // below is read back from the setting.
        GlobalSettingSet(frame::Globals.Brightness, frame::Globals.Brightness + (action == ui::MENU_INCREASE ? 1 : -1), 1);
        device::ApplyBrightness();
    }
    ShowNumber(key, frame::Globals.Brightness);
}

void ActivationBeepOption(int action, int key, const ui::MenuItem*) {
    // A draw takes this way too, and it can write: with the beep on and the volume at 0, drawing
    // the item stores the beep as off. That keeps the stored pair in line with the OFF on the
    // screen.
    const BeepState s = ActivationBeepStep({status.Beeps, status.BeepVolume}, action);
    IntSettingSet(status.BeepVolume, s.volume);
    IntSettingSet(status.Beeps, s.beeps);
    if (status.Beeps && status.BeepVolume) ShowNumber(key, status.BeepVolume);
    else ui::MenuShowValue(key, ui::TXT[ui::PROMPT_OFF]);
}

void ScanBeepOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) IntSettingSet(status.ScanBeepVolume, status.ScanBeepVolume + (action == ui::MENU_INCREASE ? 1 : -1));
    // Zero has no number on the screen; it is shown as OFF, and the steps above it by their
    // volume.
    if (status.ScanBeepVolume == 0) ui::MenuShowValue(key, ui::TXT[ui::PROMPT_OFF]);
    else ShowNumber(key, status.ScanBeepVolume);
}

void EmbellishedOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.ShowEmbellished, action, 1, 0);
    ShowOnOff(key, status.ShowEmbellished);
}

void LabelsOption(int action, int key, const ui::MenuItem*) {
    // Both flags go through LabelsStep together and both are written back, since one press may
    // change either of them. The text comes from the same result.
    const LabelState s = LabelsStep({status.ShowLabels, status.LabelsOnTop}, action);
    IntSettingSet(status.ShowLabels, s.show);
    IntSettingSet(status.LabelsOnTop, s.top);
    ui::MenuShowValue(key, ui::TXT[LabelsPrompt(s)]);
}

void IconNamesOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.ShowIconNames, action, 1, 0);
    // Both positions are active choices here, so the cell names what is shown instead of saying ON
    // or OFF.
    ui::MenuShowValue(key, ui::TXT[status.ShowIconNames ? ui::PROMPT_ICON_NAME : ui::PROMPT_ICON_SELECTION]);
}

void SpellOneWordOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.SpellOneWord, action, 1, 0);
    ShowOnOff(key, status.SpellOneWord);
}

void IconPredOption(int action, int key, const ui::MenuItem*) {
    // A value past the table (a file written elsewhere) starts again from GREY.
    if (status.IconPred > 3 || status.IconPred < 0) IntSettingSet(status.IconPred, 1);
    // The repair above and this step happen in the same call: a stored 7 first becomes 1, and if
    // the call was an increase it ends at 2. The limits 0 and 3 must match the entries of the
    // value table in the prompt.
    Step(status.IconPred, action, 0, 3);
    ShowTable(key, ui::PROMPT_ICON_PREDICTION_VALUES, status.IconPred);
}

// Declared early because the item tables name it, while its body needs the text settings menu,
// which is defined further down.
void TextSettingsOption(int action, int key, const ui::MenuItem*);

void RaspberriesOption(int action, int key, const ui::MenuItem*) {
    // The setting says that the feature is off, so the right cell stores 0 and the text is the
    // negated value: NoRasp 0 shows ON.
    TwoValues(status.NoRasp, action, 0, 1);
    ShowOnOff(key, !status.NoRasp);
}

void ScanTextAreaOption(int action, int key, const ui::MenuItem*) {
    // Stored the other way round like NoRasp: the right cell clears the skip flag and the item
    // shows ON.
    TwoValues(status.SkipTextArea, action, 0, 1);
    // The scan is started again after each press, also one that leaves the value as it was, but
    // not when the item is merely drawn.
    if (action != ui::MENU_DRAW) access_methods::ScanStart(0);
    ShowOnOff(key, !status.SkipTextArea);
}

void ExtSpeakerOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.ExtSpeaker, action, 1, 0);
    if (action != ui::MENU_DRAW) {
        // The setting is already stored at this point. Route and path follow on each press, in
        // this order; a draw leaves the audio alone.
        device::AudioSetRoute(4);
        device::AudioPathReroute();
    }
    ShowOnOff(key, status.ExtSpeaker);
}

// ---------------------------------------------------------------- page 2

void RavuZeravOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.RavuZerav, action, 1, 0);
    ShowOnOff(key, status.RavuZerav);
}

void RavuDelayOption(int action, int key, const ui::MenuItem*) {
    // The lower limit is 1, not 0: the menu offers no position without a delay.
    Step(status.RavuOnFlyDelay, action, 1, 10);
    ShowNumber(key, status.RavuOnFlyDelay);
}

void RavuCountOption(int action, int key, const ui::MenuItem*) {
    // From 1 to 5; turning the function off is the job of the On/Off item, not of a count of 0.
    Step(status.NumRavuOnFlySeqs, action, 1, 5);
    ShowNumber(key, status.NumRavuOnFlySeqs);
}

void SpeakSpellOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) IntSettingSet(status.SpeakSpell, status.SpeakSpell + (action == ui::MENU_INCREASE ? 1 : -1));
    // ValueTableText clamps the index, so a stored value past the end of the table shows the last
    // text and does not read outside the string.
    ShowTable(key, ui::PROMPT_SPEAK_SPELL_VALUES, status.SpeakSpell);
}

// Declared early for the item table; its body needs the running menu and the page helpers, which
// are built on that table.
void MidSeqCatsOption(int action, int key, const ui::MenuItem*);

void BtSpeakerOption(int action, int, const ui::MenuItem*) {
    // Key items have no value to show, so a draw and the left cell do nothing.
    if (action != ui::MENU_INCREASE) return;
    // Table and count are noted before the other menu runs and set again after it, so the loop of
    // this menu goes on with the right items whatever became current meanwhile. The count has to
    // be noted too, because page 2 does not have a fixed number of items.
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    comm::BtSpeakerMenu();
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuRedraw();
}

// The Text Area key's function: a stored message of at most 265 bytes, edited in a buffer
// that holds it and its terminator.
constexpr int kTextAreaMax = 265;

void TextAreaOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The array starts as 266 zero bytes and strncpy fills at most 265 of them. A stored message
    // of full length gets no terminator from strncpy, but the last zero byte is still there to end
    // it.
    char buffer[kTextAreaMax + 1] = {};
    strncpy(buffer, status.TextArea, kTextAreaMax);
    int length = 0;
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    int confirmed;
    {
        // The object covers just the editor call; the block ends its life before the menu is made
        // current again below.
        ui::OutsideMenu outside;
        confirmed = vocab::EditTextBuffer(kTextAreaMax, buffer, &length, ui::TXT[ui::PROMPT_ENTER_TEXT_AREA_FUNCTION], 1, nullptr, 0);
    }
    // The editor works on the local buffer, so leaving it without confirming keeps the stored
    // message. The menu is put back in both cases.
    if (confirmed) StringSettingCopy(status.TextArea, buffer);
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuRedraw();
}

void HQIconsOption(int action, int key, const ui::MenuItem*) {
    TwoValues(status.UseHQIcons, action, 1, 0);
    // The cells are cleared after the new setting is stored, so icons drawn from here on are made
    // with it.
    if (action != ui::MENU_DRAW) ui::IconCellsClearAll();
    ShowOnOff(key, status.UseHQIcons);
}

void FirstCatsOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) IntSettingSet(status.DoFirstCats, status.DoFirstCats + (action == ui::MENU_INCREASE ? 1 : -1));
    ShowOnOff(key, status.DoFirstCats);
}

// These two are declared early because the shared items below point to them, while their bodies
// need the running menu.
void MoreItemsOption(int action, int, const ui::MenuItem*);
void FeedbackCancel(int action, int key, const ui::MenuItem* item);

// More Items, OK and Cancel are used on both pages, so they keep their keys when the page changes.
constexpr ui::MenuItem kFeedbackMore = KeyItem(MoreItemsOption, ui::PROMPT_MORE_ITEMS, ui::KeyAt(4, 6));
constexpr ui::MenuItem kFeedbackOk = ui::OkItem(ui::KeyAt(4, 8));
constexpr ui::MenuItem kFeedbackCancel = KeyItem(FeedbackCancel, ui::PROMPT_CANCEL, ui::KeyAt(4, 7));

// Both pages in one array: page 1 is items 0 to 16, page 2 items 17 to 28; the last item of
// page 2 is shown only while Mid-Sequence Categories is on.
constexpr int kPage1Count = 17;
// Eight settings, the three shared keys and First Categories make 12. The conditional item has to
// stay last, since it is hidden by making the count one smaller. Both constants also size the
// array and mark where page 2 starts, so an item added to a page needs its count raised with it.
constexpr int kPage2Count = 12;
// clang-format off
const ui::MenuItem kFeedbackItems[kPage1Count + kPage2Count] = {
    ValueItem(PictPredOption, ui::PROMPT_PICTURE_PREDICTION, ui::KeyAt(0, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(EarVolumeOption, ui::PROMPT_EARPHONE_VOLUME, ui::KeyAt(1, 0)),
    ValueItem(BrightnessOption, ui::PROMPT_BACKLIGHT_INTENSITY, ui::KeyAt(2, 0)),
    ValueItem(ActivationBeepOption, ui::PROMPT_ACTIVATION_BEEP, ui::KeyAt(3, 0)),
    ValueItem(ScanBeepOption, ui::PROMPT_SCAN_BEEP, ui::KeyAt(4, 0)),
    ValueItem(EmbellishedOption, ui::PROMPT_EMBELLISHED_ICONS, ui::KeyAt(0, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(LabelsOption, ui::PROMPT_ICON_MESSAGE_LABELS, ui::KeyAt(1, 3)),
    ValueItem(IconNamesOption, ui::PROMPT_SHOW_SELECTIONS_BY, ui::KeyAt(2, 3), ui::PROMPT_ICON_SELECTION, ui::PROMPT_ICON_NAME),
    ValueItem(SpellOneWordOption, ui::PROMPT_SPELL_ONE_WORD, ui::KeyAt(3, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(IconPredOption, ui::PROMPT_ICON_PREDICTION, ui::KeyAt(4, 3)),
    KeyItem(TextSettingsOption, ui::PROMPT_TEXT_SETTINGS, ui::KeyAt(0, 6), 11),
    ValueItem(RaspberriesOption, ui::PROMPT_RASPBERRIES, ui::KeyAt(1, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(ScanTextAreaOption, ui::PROMPT_SCAN_TEXT_AREA, ui::KeyAt(2, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(ExtSpeakerOption, ui::PROMPT_EXTERNAL_SPEAKER, ui::KeyAt(3, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    kFeedbackMore, kFeedbackOk, kFeedbackCancel,

    ValueItem(RavuZeravOption, ui::PROMPT_RAVU_ZERAV_ON_THE_FLY, ui::KeyAt(0, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(RavuDelayOption, ui::PROMPT_RAVU_ZERAV_VIEW_DELAY, ui::KeyAt(1, 0)),
    ValueItem(RavuCountOption, ui::PROMPT_RAVU_ZERAV_VIEW_COUNT, ui::KeyAt(2, 0)),
    ValueItem(SpeakSpellOption, ui::PROMPT_SPEAK_WHEN_SPELLING, ui::KeyAt(3, 0)),
    ValueItem(MidSeqCatsOption, ui::PROMPT_MID_SEQUENCE_CATEGORIES, ui::KeyAt(4, 0), ui::PROMPT_OFF, ui::PROMPT_ON),
    KeyItem(BtSpeakerOption, ui::PROMPT_BLUETOOTH_SPEAKER_MENU, ui::KeyAt(0, 3), 11),
    KeyItem(TextAreaOption, ui::PROMPT_CHANGE_TEXT_AREA_FUNCTION, ui::KeyAt(1, 3), 11),
    ValueItem(HQIconsOption, ui::PROMPT_ENHANCED_ICONS, ui::KeyAt(2, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
    kFeedbackMore, kFeedbackOk, kFeedbackCancel,
    ValueItem(FirstCatsOption, ui::PROMPT_FIRST_CATEGORIES, ui::KeyAt(4, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
};

// The form without icon sequences.
const ui::MenuItem kFeedbackSimpleItems[] = {
    ValueItem(EarVolumeOption, ui::PROMPT_EARPHONE_VOLUME, ui::KeyAt(1, 0)),
    ValueItem(BrightnessOption, ui::PROMPT_BACKLIGHT_INTENSITY, ui::KeyAt(2, 0)),
    ValueItem(ActivationBeepOption, ui::PROMPT_ACTIVATION_BEEP, ui::KeyAt(3, 0)),
    ValueItem(ScanBeepOption, ui::PROMPT_SCAN_BEEP, ui::KeyAt(4, 0)),
    ValueItem(HQIconsOption, ui::PROMPT_ENHANCED_ICONS, ui::KeyAt(0, 3), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(LabelsOption, ui::PROMPT_ICON_MESSAGE_LABELS, ui::KeyAt(1, 3)),
    ValueItem(SpeakSpellOption, ui::PROMPT_SPEAK_WHEN_SPELLING, ui::KeyAt(2, 3)),
    KeyItem(BtSpeakerOption, ui::PROMPT_BLUETOOTH_SPEAKER_MENU, ui::KeyAt(3, 3), 11),
    KeyItem(TextAreaOption, ui::PROMPT_CHANGE_TEXT_AREA_FUNCTION, ui::KeyAt(4, 3), 11),
    KeyItem(TextSettingsOption, ui::PROMPT_TEXT_SETTINGS, ui::KeyAt(0, 6), 11),
    ValueItem(RaspberriesOption, ui::PROMPT_RASPBERRIES, ui::KeyAt(1, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(ScanTextAreaOption, ui::PROMPT_SCAN_TEXT_AREA, ui::KeyAt(2, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    ValueItem(ExtSpeakerOption, ui::PROMPT_EXTERNAL_SPEAKER, ui::KeyAt(3, 6), ui::PROMPT_OFF, ui::PROMPT_ON),
    kFeedbackOk, kFeedbackCancel,
};
// clang-format on

// The running page: the menu pointer and count change in place while the menu runs.
ui::MenuTab kFeedbackMenu = {0, kFeedbackItems};
// This form has a single page, so its menu pointer does not change and the table can be const.
const ui::MenuTab kFeedbackSimpleMenu = {0, kFeedbackSimpleItems};

// With Mid-Sequence Categories off the count is 11, which leaves out the last item of the array
// without touching the array.
int Page2Count() { return status.DoMidSeqCats ? kPage2Count : kPage2Count - 1; }
// The page is not stored anywhere else: the menu pointer stands either at the start of the array
// or at item 17.
bool OnPage2() { return kFeedbackMenu.menu_ptr != kFeedbackItems; }

void MoreItemsOption(int action, int, const ui::MenuItem*) {
    // Turning the page moves the pointer, makes the count match it and draws again. Pointer and
    // count must change together, or the menu would run with items of the other page. No second
    // menu loop is started, so OK and Cancel end the same menu from either page.
    if (action != ui::MENU_INCREASE) return;
    if (OnPage2()) {
        kFeedbackMenu.menu_ptr = kFeedbackItems;
        ui::MenuSetCurrent(&kFeedbackMenu, kPage1Count);
    } else {
        kFeedbackMenu.menu_ptr = kFeedbackItems + kPage1Count;
        ui::MenuSetCurrent(&kFeedbackMenu, Page2Count());
    }
    ui::MenuDrawAll(1);
}

void MidSeqCatsOption(int action, int key, const ui::MenuItem*) {
    // Only a press that really changes the setting goes on to the full redraw. A draw, or a press
    // towards the value already set, just shows the value and returns.
    if (action == ui::MENU_INCREASE && status.DoMidSeqCats == 0) {
        IntSettingSet(status.DoMidSeqCats, 1);
    } else if (action == ui::MENU_DECREASE && status.DoMidSeqCats == 1) {
        IntSettingSet(status.DoMidSeqCats, 0);
    } else {
        ShowOnOff(key, status.DoMidSeqCats);
        return;
    }
    // First Categories comes and goes with it.
    if (ui::MenuCurrentTable() == &kFeedbackMenu && OnPage2()) ui::MenuSetCurrent(&kFeedbackMenu, Page2Count());
    // The whole menu is drawn again, because the press may have added or removed an item other
    // than this one.
    ui::MenuDrawAll(1);
}

void FeedbackCancel(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // The whole settings record goes back in one assignment, including what the text settings menu
    // changed. It has to come before the calls below, which bring the audio, the backlight and the
    // gauges in line with the restored values.
    status = frame::SettingsWorkCopy;
    device::ReapplyAudioAndBacklight();
    device::AudioPathReroute();
    ui::DrawVolumeGauge();
    ui::DrawEarVolumeGauge();
    ui::MenuCancel(action, key, item);
}

// ---------------------------------------------------------------- text settings

void TextSizeOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_DRAW) IntSettingSet(status.TextSize, status.TextSize + (action == ui::MENU_INCREASE ? 1 : -1));
    ShowTable(key, ui::PROMPT_TEXT_SIZE_VALUES, status.TextSize);
}

// A text colour pair: the chooser's preview kind and the two settings.
void PickColours(int kind, frame::IntSetting& foreground, frame::IntSetting& background) {
    // The setting is a signed number and the colour uses its low 24 bits. The cast goes through
    // int32_t, so a stored -1 becomes 0xFFFFFFFF and, with the mask, 0xFFFFFF.
    uint32_t fg = static_cast<uint32_t>(static_cast<int32_t>(foreground)) & 0xFFFFFF;
    uint32_t bg = static_cast<uint32_t>(static_cast<int32_t>(background)) & 0xFFFFFF;
    const ui::MenuTab* table = ui::MenuCurrentTable();
    const int count = ui::MenuItemCount();
    // The picker takes the background first, the other way round from this function's own
    // parameters. It works on the two local copies, so refusing it leaves both settings as they
    // were.
    if (ui::PickBackgroundColor(kind, &bg, &fg)) {
        IntSettingSet(foreground, static_cast<int32_t>(fg & 0xFFFFFF));
        IntSettingSet(background, static_cast<int32_t>(bg & 0xFFFFFF));
    }
    // The menu is made current again whether or not a colour was picked.
    ui::MenuSetCurrent(table, count);
    ui::MenuResume();
    ui::MenuRedraw();
}

void WorkspaceColourOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) PickColours(1, status.WkspFgColor, status.WkspBgColor);
}
void NotebookColourOption(int action, int, const ui::MenuItem*) {
    // The kinds do not follow the order of the items: the notebook pair uses 3 and the marked pair
    // below uses 2.
    if (action == ui::MENU_INCREASE) PickColours(3, status.NoteFgColor, status.NoteBgColor);
}
void MarkedColourOption(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) PickColours(2, status.MarkFgColor, status.MarkBgColor);
}

// Both exits only end this menu: the feedback menu's Cancel undoes what changed here.
void TextSettingsExit(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) ui::MenuEnd();
}

// clang-format off
const ui::MenuItem kTextSettingsItems[] = {
    ValueItem(TextSizeOption, ui::PROMPT_TEXT_SIZE, ui::KeyAt(0, 0)),
    KeyItem(WorkspaceColourOption, ui::PROMPT_WORKSPACE_TEXT_COLOR, ui::KeyAt(1, 0), 11),
    KeyItem(NotebookColourOption, ui::PROMPT_NOTEBOOK_TEXT_COLOR, ui::KeyAt(2, 0), 11),
    KeyItem(MarkedColourOption, ui::PROMPT_MARKED_TEXT_COLOR, ui::KeyAt(3, 0), 11),
    KeyItem(TextSettingsExit, ui::PROMPT_OK, ui::KeyAt(4, 8)),
    KeyItem(TextSettingsExit, ui::PROMPT_CANCEL, ui::KeyAt(4, 7)),
};
// clang-format on
const ui::MenuTab kTextSettingsMenu = {0, kTextSettingsItems};

// Runs the nested menu in a loop of its own, under the title of the feedback menu. The option and
// the screen audit share it.
void RunTextSettings() {
    ui::MenuRunLoop(&kTextSettingsMenu, ui::MenuCount(kTextSettingsItems),
                ui::MenuTitle(ui::PROMPT_FEEDBACK_MENU, ui::PROMPT_MODIFY_SETTINGS_AS_NEEDED), 0, 1, 0);
}

void TextSettingsOption(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    RunTextSettings();
    // Unlike the Bluetooth and Text Area options, this one sets no table again after the nested
    // loop; it only asks for a full draw.
    ui::MenuDrawAll(1);
}

}  // namespace

void FeedbackMenu() {
    // Cleared first, so that the trace at the end cannot report a cancel left over from an earlier
    // menu.
    ui::menuState.menu_result = 0;
    const char* title = ui::MenuTitle(ui::PROMPT_FEEDBACK_MENU, ui::PROMPT_MODIFY_SETTINGS_AS_NEEDED);
    // The device decides the form each time the menu opens: without icon sequences the single page
    // runs, otherwise the two-page array.
    if (frame::Globals.NoSequicon) {
        ui::MenuRunLoop(&kFeedbackSimpleMenu, ui::MenuCount(kFeedbackSimpleItems), title, 1, 1, 0);
    } else {
        // The table outlives the menu, so its pointer is set to page 1 before the run, and once
        // more after it because the menu may have been closed on page 2.
        kFeedbackMenu.menu_ptr = kFeedbackItems;
        ui::MenuRunLoop(&kFeedbackMenu, kPage1Count, title, 1, 1, 0);
        kFeedbackMenu.menu_ptr = kFeedbackItems;
    }
    plat::trace("menu", "feedback %s", ui::menuState.menu_result == ui::MENU_RESULT_CANCEL ? "cancel" : "ok");
}

// ---- the screen audit's openers (menu_audit.h)
namespace {

void AuditFeedback() { FeedbackMenu(); }
void AuditFeedbackPage2() {
    // Item 14 of page 1 is More Items, after the fourteen settings 0 to 13. The press has to be
    // prepared before the menu opens, since FeedbackMenu returns only when the menu is closed.
    ui::MenuAuditPress({14});
    FeedbackMenu();
}
void AuditFeedbackSimple() {
    // The device's own value is kept and put back after the menu, so the audit can open this form
    // on any device.
    const int saved = frame::Globals.NoSequicon;
    GlobalSettingSet(frame::Globals.NoSequicon, 1, 0);
    FeedbackMenu();
    GlobalSettingSet(frame::Globals.NoSequicon, saved, 0);
}
void AuditTextSettings() { RunTextSettings(); }
TOLVERN_MENU_AUDIT(kFeedbackMenu, "", AuditFeedback);
// Page 2 has no table of its own to register, so the call is written out with a pointer to its
// first item. The constant is there only to make the call run at program start; nothing reads it.
[[maybe_unused]] const bool kFeedbackPage2Audit =
    ui::MenuAuditRegister(__FILE__, "kFeedbackMenu/page 2", kFeedbackItems + kPage1Count, AuditFeedbackPage2);
TOLVERN_MENU_AUDIT(kFeedbackSimpleMenu, "", AuditFeedbackSimple);
TOLVERN_MENU_AUDIT(kTextSettingsMenu, "", AuditTextSettings);

}  // namespace

}  // namespace app
