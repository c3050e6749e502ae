// Screen texts and the screen language.
//
// No user-visible sentence is written where it is used: every screen text has a prompt id and
// is found through TXT, the run-time table of the current language; the names of the key
// functions are found through CurrentFunctionNames. Both are copied from constant master
// tables with one column per language (built from data/prompts.txt and data/functions.txt),
// so that switching the language copies pointers and loads nothing.
//
// Texts are 8-bit Latin-1 and zero-terminated; "\n" inside a text is a line break; a text may
// hold printf conversions that its user fills into the user's own buffer. Prompt ids the
// program uses by name are in ui/prompts.h.
//
// Threads: the tables are written only by the logic thread (and by the static initialiser
// before other threads run) and read by every thread; a language change happens while no
// other thread draws text. Pointers taken from TXT must not be kept across a language change.
#pragma once
#include <atomic>
#include <cstdint>

namespace ui {

inline constexpr int MAX_PROMPTS = 3300;    // prompt ids 0 to 3299
inline constexpr int FUNCTION_CODES = 251;  // function codes 0 to 250
inline constexpr int TEXT_COLUMNS = 6;      // five languages and an always-null sixth column

// The language values of the Language setting, in the column order of the master tables.
inline constexpr int LA_ENGLISH = 0;
inline constexpr int LA_GERMAN = 1;
inline constexpr int LA_FRENCH = 2;
inline constexpr int LA_SPANISH = 3;
inline constexpr int LA_SPANISH_2 = 4;  // the second Spanish variant
inline constexpr int LA_MAXIMUM = 4;

// The master tables: [id][column], column 5 null. Ids without a text hold the empty text in
// every column (row 0 among them); function codes that name no function hold "UNKNOWN";
// the cursor-move codes 51 to 54 hold empty names (their keys show arrows). A "-" in a
// function name marks where the name may break onto a new line on a key.
extern const char* const MasterPrompts[MAX_PROMPTS][TEXT_COLUMNS];
extern const char* const MasterFunctionNames[FUNCTION_CODES][TEXT_COLUMNS];
// The system's name for the master function-name table.
inline constexpr const auto& FunctionNames = MasterFunctionNames;

// The current language's column of each master table.
extern const char* TXT[MAX_PROMPTS];
// The text of a prompt id in the current language; the empty text for an id out of range or
// without a text.
inline const char* PromptText(int prompt) {
    const char* t = prompt > 0 && prompt < MAX_PROMPTS ? TXT[prompt] : nullptr;
    return t ? t : "";
}
extern const char* CurrentFunctionNames[FUNCTION_CODES];
// The name a function shows on keys, in pickers and in message texts: its name in the current
// language, except for the caret moves 51 to 54, whose names are empty: their arrows of the
// device font (up, back, on, down: the texts of PROMPT_ARROW_UP, PROMPT_ARROWS_BACK,
// PROMPT_ARROWS_ON and PROMPT_ARROW_DOWN). The empty text for a code out of range.
const char* FunctionDisplayName(int code);

// The current language state: the column now copied into the run-time tables, -1 before the
// first copy.
struct ScreenLanguageState {
    int column = -1;
};
// The program's state. A static initialiser sets it with language LA_ENGLISH, so that texts
// exist before the settings are read; start-up then sets the language of the settings.
extern ScreenLanguageState ScreenLanguage;
// A second copy of the current language, for code that needs the language without the
// setting (the on-screen keyboard's per-language function-name overrides).
extern std::atomic<int> CurrentScreenLanguage;

// Sets the icon category folder of the language (always); when the language differs from the
// state's column, copies that column of both master tables into TXT and CurrentFunctionNames,
// updates the state and the second copy, and marks the top strip as covered so that the
// next status drawing repaints the status line, clock and gauges in the new language.
// A language outside LA_ENGLISH to LA_MAXIMUM is reported and copies nothing.
void SetScreenLanguage(ScreenLanguageState& state, int language);

// ---- Services of neighbouring subsystems used here, until those subsystems exist.

// The icon store's category root for a language: "\Storage Card\ICONS\CATS\" followed by the
// language's folder ("en", "de", "fr", "sp", "es"; "en" for any other value) and a backslash.
extern char IconCatsRoot[64];
void IconCatsPath(int language);

// Set while the word-prediction list covers the top strip, and by a language change; the
// status drawing gives the strip back to the status line, clock and gauges first.
extern std::atomic<int32_t> bTopStripCovered;

}  // namespace ui
