// What the dispatcher's files share: the screen texts and the functions the language engine's
// rows carry out.
#pragma once
#include <cstdint>

namespace language {

// Screen texts of the dispatcher.
inline constexpr int PROMPT_NOT_AVAILABLE_FOR = 1169;   // "Not available for %s"
inline constexpr int PROMPT_RZ_MUST_BE_ON = 2660;
inline constexpr int PROMPT_RZ_AUTO_UPDATE = 2661;
inline constexpr int PROMPT_CALIBRATE_MOUSE = 2662;
inline constexpr int PROMPT_REPLACE_SETTINGS = 2663;
inline constexpr int PROMPT_USING_SETTINGS = 2664;
inline constexpr int PROMPT_SAVE_SETTINGS = 2665;
inline constexpr int PROMPT_SAVED_SETTINGS = 2666;
inline constexpr int PROMPT_SAVE_SLOT_KEY = 2667;
inline constexpr int PROMPT_USE_SLOT_KEY = 2668;
inline constexpr int PROMPT_SETTINGS_MENU = 2669;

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
