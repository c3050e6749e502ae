// The run-time tables of screen texts and function names, switched by copying pointers from
// the master tables when the screen language changes, and the icon-category folder per language.
#include "ui/texts.h"

#include <cstdio>

#include "frame/crt.h"
#include "ui/display_keys.h"
#include "ui/prompts.h"

namespace ui {

const char* TXT[MAX_PROMPTS];
const char* CurrentFunctionNames[FUNCTION_CODES];
ScreenLanguageState ScreenLanguage;
std::atomic<int> CurrentScreenLanguage{-1};

char IconCatsRoot[64];
std::atomic<int32_t> bTopStripCovered{0};

void IconCatsPath(int language) {
    static constexpr const char* kFolders[] = {"en", "de", "fr", "sp", "es"};
    const char* folder = language >= LA_ENGLISH && language <= LA_MAXIMUM ? kFolders[language] : "en";
    snprintf(IconCatsRoot, sizeof IconCatsRoot, "\\Storage Card\\ICONS\\CATS\\%s\\", folder);
}

void SetScreenLanguage(ScreenLanguageState& state, int language) {
    IconCatsPath(language);
    if (language == state.column) return;
    if (language < LA_ENGLISH || language > LA_MAXIMUM) {
        // Column 5 and beyond hold no texts: copying them would leave null or foreign pointers
        // in the run-time tables.
        frame::AssertFailed("language >= LA_ENGLISH && language <= LA_MAXIMUM", __FILE__, __LINE__);
        return;
    }
    // The keys' pictures show the texts and icons of the language they were drawn in (none
    // are kept before the first language is set, at process start).
    if (state.column >= 0) KeyPicturesForget();
    state.column = language;
    CurrentScreenLanguage.store(language);
    for (int id = 0; id < MAX_PROMPTS; ++id) TXT[id] = MasterPrompts[id][language];
    for (int code = 0; code < FUNCTION_CODES; ++code) CurrentFunctionNames[code] = MasterFunctionNames[code][language];
    bTopStripCovered.store(1);
}

namespace {
// Texts exist from process start, before the settings are read: English until start-up sets
// the language of the settings (a report raised while they are read is in English, not in a
// language the device does not use).
struct InitialScreenLanguage {
    InitialScreenLanguage() {
        ScreenLanguage.column = -1;
        SetScreenLanguage(ScreenLanguage, LA_ENGLISH);
    }
} initial_screen_language;
}  // namespace

const char* FunctionDisplayName(int code) {
    if (code < 0 || code >= FUNCTION_CODES) return "";
    const char* name = CurrentFunctionNames[code];
    if (name && name[0]) return name;
    switch (code) {
    case 51: return PromptText(PROMPT_ARROW_UP);
    case 52: return PromptText(PROMPT_ARROWS_BACK);
    case 53: return PromptText(PROMPT_ARROWS_ON);
    case 54: return PromptText(PROMPT_ARROW_DOWN);
    default: return name ? name : "";
    }
}

}  // namespace ui
