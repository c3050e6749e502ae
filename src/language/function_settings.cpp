// SETTINGS-1 to SETTINGS-3 and the settings menu: the three saved copies of the settings
// record, saved from and restored into the working settings after a question.
#include <cstdio>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "function.h"
#include "function_internal.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace language {

namespace {

// Both SlotOption and RestoreSettingsSlot check against this bound. A further slot also needs its
// own row in kSettingsItems and room in frame::SavedSettings.
constexpr int kSlots = 3;

// The slot counts from 1 and is not checked here: SlotOption has already refused anything outside
// 1 to kSlots, which keeps the index slot - 1 valid.
void SaveSettingsSlot(int slot) {
    char text[ui::BUF256];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SAVE_SETTINGS], slot);
    if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) return;
    frame::SavedSettings[slot - 1] = frame::status;
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_SAVED_SETTINGS], slot);
    ui::message_box(ui::MB_OK, text);
}

// The menu's keys: one row per slot, the save key in the first column and the use key beside.
constexpr int kUseColumn = 3;
constexpr int kKeyType = 11;

void SlotOption(int action, int key, const ui::MenuItem*) {
    // The bits above the low four give the row, and the low four give the column. Key 0x13 is row
    // 1, column 3: slot 2, and a restore because the column is not 0.
    const int slot = (key >> 4) + 1;
    if (slot < 1 || slot > kSlots) return;
    const bool save = (key & 15) == 0;
    if (action == ui::MENU_DRAW) {
        char label[64];
        snprintf(label, sizeof label, ui::TXT[save ? ui::PROMPT_SAVE_SLOT_KEY : ui::PROMPT_USE_SLOT_KEY], slot);
        ui::MenuKeyText(key, kKeyType, label, 1, ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ui::MenuEnd();
    if (save)
        SaveSettingsSlot(slot);
    else
        RestoreSettingsSlot(slot, 1, 1);
}

constexpr ui::MenuItem kSettingsItems[] = {
    {SlotOption, -1, 1, ui::KeyAt(0, 0), kKeyType},          {SlotOption, -1, 1, ui::KeyAt(0, kUseColumn), kKeyType},
    {SlotOption, -1, 1, ui::KeyAt(1, 0), kKeyType},          {SlotOption, -1, 1, ui::KeyAt(1, kUseColumn), kKeyType},
    {SlotOption, -1, 1, ui::KeyAt(2, 0), kKeyType},          {SlotOption, -1, 1, ui::KeyAt(2, kUseColumn), kKeyType},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kSettingsMenu = {0, kSettingsItems};

}  // namespace

// The question is asked whatever interactive says; that flag governs only the closing message. Any
// answer but yes returns before a setting changes.
void RestoreSettingsSlot(int slot, int keep_language, int interactive) {
    if (slot < 1 || slot > kSlots) return;
    char text[ui::BUF256];
    snprintf(text, sizeof text, ui::TXT[ui::PROMPT_REPLACE_SETTINGS], slot);
    if (ui::message_box(ui::MB_YESNO, text) != ui::MB_ANSWER_YES) return;
    // Read before the hook runs, since the restore can change the language in the working
    // settings.
    const int32_t language = frame::status.Language;
    // One load serves both the test and the call, so the pointer called is the one tested.
    if (auto* restore = frame::roofHooks.RestoreSettings.load()) restore(slot);
    if (keep_language && frame::status.Language != language) {
        frame::IntSettingSet(frame::status.Language, language);
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
    }
    if (interactive) {
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_USING_SETTINGS], slot);
        // SetSystemMessage copies the text into its own buffer, so the local array may go out of
        // scope before the panel is drawn.
        SetSystemMessage(text);
    }
}

void SettingsMenu() { ui::MenuRun(&kSettingsMenu, ui::MenuCount(kSettingsItems), ui::PROMPT_SETTINGS_MENU, 1, 1, 0); }

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditSettings() { SettingsMenu(); }
TOLVERN_MENU_AUDIT(kSettingsMenu, "", AuditSettings);

}  // namespace

}  // namespace language
