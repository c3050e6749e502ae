// What the dispatcher's files share: the case of each function code and the functions the
// dispatcher carries out itself.
#pragma once
#include <cstdint>

namespace language {

// Carries out one function code (2 to 249) after the refusal lists let it through; codes
// without a case do nothing.
void RunFunctionCase(int code, int interactive);

// The toolbox page (the system lock applies to it) and the spelling page number range.
inline constexpr int TOOLBOX_PAGE = 3;

// Takes the one-shot Ctrl (the second modifier): true when it was pending; the lamps follow.
bool TakeCtrl();
// Drops a pending Ctrl without using it.
void DropCtrl();

// The markers and the playing-message functions (function.cpp).
void MarkerFunction(int code);
void PromptMarker();
void HelpFunction();
void WaitAnyKey();
void ActivateKey();
// The settings slots: SETTINGS-1 to SETTINGS-3 and the settings menu (function_settings.cpp).
void RestoreSettingsSlot(int slot, int keep_language, int interactive);
void SettingsMenu();

}  // namespace language
