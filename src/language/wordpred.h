// The word-prediction engine: the fragment before the caret, the candidates of the device's own
// dictionary ranked by recency and use, the word forms of a chosen word, and the list of at
// most 11 entries they fill (the WordQ server's words join them, wordq.h). The table of the
// languages that prediction offers is a placeholder that leaves a "stub" line.
#pragma once
#include <cstdint>

#include "wpdbase.h"

namespace language {

constexpr int TOTAL_WP_WORDS = 22;   // list entries, key codes 240 to 261
constexpr int MAX_WP_WORDS = 11;     // forms plus candidates
constexpr int WP_FRAGMENT_MAX = 32;
constexpr int WP_TEXT_SIZE = 42;

// One entry of the list: kind 0 own dictionary or form, 1 WordQ word; the screen columns it
// was drawn at (left 0: not drawn); the word's ordinal (all bytes 255 for forms, stems and
// WordQ words); 1 for the cell that pages on; the word header; the text.
struct PredictionEntry {
    uint8_t kind;
    uint8_t spare;
    int32_t left;
    int32_t right;
    uint32_t ordinal;
    uint32_t more;
    uint32_t header;
    char text[WP_TEXT_SIZE];
};

// A candidate: word ordinal, recency rank, use count.
struct WpCandidate {
    int32_t ordinal;
    int16_t rank;
    int16_t count;
};
// The word forms of the taken word: text and header.
struct WpForm {
    char text[WP_TEXT_SIZE];
    uint32_t header;
};

// The prediction engine's state (logic thread).
struct WordPredState {
    // Prediction state the editor writes (logic thread): text was added or the caret moved (the
    // list-enabled flag); the last text ended a word; the insertion marker; text was typed since
    // the last update (typed-since-refresh: new text then forgets the taken word); the taken word,
    // the ordinal of the word last taken from the list or completed by typing (-1 or 0 none).
    int32_t bTextAdded = 0;
    int32_t bWordEnded = 0;
    int32_t PredMark = 0;
    int32_t bPredReplace = 0;
    int32_t PredWordIndex = -1;
    // Set while the word-prediction menu runs: the words typed into its entries (a word to add,
    // delete or review) are predicted but not learnt.
    int32_t bWpMenuOpen = 0;
    PredictionEntry PredEntries[TOTAL_WP_WORDS]{};
    // The first shown entry (-1: the list starts at its first entry).
    int32_t WpFirstShown = -1;
    WpCandidate WpRecent[MAX_WP_WORDS]{};
    WpCandidate WpByUse[MAX_WP_WORDS]{};
    int32_t WpRecentCount = 0;
    int32_t WpByUseCount = 0;
    WpForm WpForms[MAX_WP_WORDS]{};
    int32_t WpFormCount = 0;
    // WordQ's words of the last request (filled by the server client).
    char WordQWords[MAX_WP_WORDS][WP_TEXT_SIZE]{};
    int32_t WordQCount = 0;
    // The typed fragment's capitals, and the German pending-stem flag.
    uint8_t WpTypedCaps[WP_FRAGMENT_MAX]{};
    int32_t WpPendingStem = 0;
    int32_t WpFragmentLength = 0;
};
extern WordPredState wpState;

// Recomputes the prediction list unless a menu is active (every cycle of the logic loop).
void RefreshPrediction();
// Recomputes and redraws the list (while the strip holds it).
void UpdatePredictionList();
// The word being typed: at most max characters lower-cased into out, its capitals noted; the
// fragment's length, 0 when there is none.
int WpGetFragment(char* out, int max, int* end_of_text, int* fragment_end, int force, int no_space_check);
// 1 for a character that belongs to a word (letters and digits, apostrophe, hyphen, Latin-1
// letters).
int WpIsWordChar(int c);
// The start of the word ending at position (-1: the last character): 1, or 0 when the
// character there is no word character.
int WpFindWordStart(const char* text, int position, int* start);
// Asks the chosen engine for the fragment's candidates: 1 when a list is to be shown.
int WordQRequest(const char* fragment);
// The device dictionary's candidates of a fragment; their number.
int WpPredictOwn(const char* fragment);
// 1 when a candidate's word may join the list (German and French: not the stem of one listed).
int WpStemIsNew(const char* typed, int ordinal);
// Fills the entries from the forms and candidates (and WordQ's words); their number.
int WpFillList(const char* fragment);
// Computes the word forms of an ordinal; their number (at most 11).
int WpWordForms(int ordinal);
// The same for a word text and header that need not be in the dictionary (German and French
// word entry shows the forms of a word before it is added).
int WpFormsOf(const char* text, uint32_t header);
// The English forms of a word text (with its replacement ending) and header, without the
// typed-capital handling: their number.
int WpEnglishForms(const char* text, uint32_t header, char forms[][WP_TEXT_SIZE], int max);
// Removes every '~' in place.
void StripTildes(char* text, int length);
// Turn prediction on or off (the list is cleared).
void WpEnable();
void WpDisable();
// Empties the list (forget: the taken word and the scroll position are forgotten too).
void WpClearList(int forget);

// Starts the WordQ prediction server.
void StartWordQServer();
// Whether the language table marks a language (0 to 4) as available.
bool LanguageAvailable(int language);

}  // namespace language
