// What the dispatcher's files share: the screen texts and the functions the language engine's
// rows carry out.
#pragma once
#include <cstdint>

namespace language {

// The toolbox page (the system lock applies to it) and the spelling page number range.
inline constexpr int TOOLBOX_PAGE = 3;

// The markers and the playing-message functions (function.cpp).
void MarkerFunction(int code);
void PromptMarker();
void WaitAnyKey();
// The settings slots: SETTINGS-1 to SETTINGS-3 and the settings menu (function_settings.cpp).
void RestoreSettingsSlot(int slot, int keep_language, int interactive);
void SettingsMenu();

}  // namespace language
