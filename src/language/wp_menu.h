// The word-prediction menus: the menu of WORD-PREDICT-MENU with its set-up and WordQ menus,
// and the dictionary operations they offer. Logic thread only.
#pragma once
#include <cstdint>

namespace language {

// The "Highlight Color" menu of the prediction display (the colour chooser on screens
// without the mixer): 1 when a pair of colours was chosen.
int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour);

// The word-prediction menu (WORD-PREDICT-MENU): runs it, then shows or hides the prediction
// strip by WpActive.
void WordPredictionMenu();

// A word typed for a dictionary operation: cut at its first space and lower-cased in place;
// 1 when every character is a letter of the current language's alphabet (which holds the
// apostrophe and the hyphen) or, with allow_brace, '{'.
int WpCheckEntryText(char* text, int allow_brace);

// Adds a word with its header, and records a use of the new word. A refusal gives the error
// buzz and a box that names the reason (already present, too short, too long, not letters,
// no room). Returns WpAddWord's result.
int WpAddWordChecked(const char* word, uint32_t header);

// Reviews the dictionary from the start letters the user types (none: every word):
// destinations 0 (display) and 1 (display and speech) page through the words and their forms,
// 28 a page, on the review screen with "Previous Items", "More Items" and "Cancel" (method 1
// presses "More Items" every second, every 1.5 seconds while speaking); destination 2 sends
// them to the connected computer. Traces `wp review D M "LETTERS" from N`, `wp review page N
// lines L`, `wp review sent N words`.
void WpReview(int destination, int method);

}  // namespace language
