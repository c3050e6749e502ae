// Abbreviation expansion: the word just typed replaced by its expansion from the user's
// abbreviation dictionary, and the ABBREVIATION EXPANSION MENU that keeps that dictionary.
//
// An abbreviation is a record of the current user area's spelling area: the key is the byte 67
// ('C') and the abbreviation in upper case (1 to MAX_AE_ABBREV_LEN digits and letters of the
// current language's alphabet), the message the expansion (a stored message of at most
// MAX_AE_TEXT_LEN characters), no colour. Everything here runs on the logic thread.
#pragma once
#include <cstdint>
#include <string>

namespace language {

constexpr int MAX_AE_ABBREV_LEN = 30;
constexpr int MAX_AE_TEXT_LEN = 250;
constexpr uint8_t AE_KEY_BYTE = 67;
// The editor text looked at before the caret.
constexpr int AE_WINDOW = 199;
// The serial erase text repeated is never this long or longer.
constexpr int AE_SERIAL_LIMIT = 8192;

// The state of abbreviation expansion and of its list.
struct AbbrevState {
    // The character that ended the word, set by the logic loop before it asks for an
    // expansion (0: the character before the caret, when it is a separator or punctuation).
    uint8_t term_char = 0;
    // The list: mode 0 show, 1 speak, 2 print; auto-advance; the last abbreviation of the page
    // shown (the next page starts after it; empty: from the start); the page's first one.
    int list_mode = 0;
    int list_auto = 1;
    char list_last[MAX_AE_ABBREV_LEN + 1] = {};
    char list_first[MAX_AE_ABBREV_LEN + 1] = {};
};
extern AbbrevState Abbrev;

// Called when a typed word has ended. With AbbrevExpand on and the word before the caret an
// abbreviation: the word (and what follows it up to the caret) is deleted, the computer's copy
// is erased with the SerialDel text, and the expansion with the terminating character becomes
// device::HandedOverText, played through key 223 ("ABX"). Returns that pending text, or null.
// Trace `abbrev "WORD" "TEXT"`.
const char* ExpandAbbreviation();

// The pieces, for tests and the benchmark.
// Whether c may stand in an abbreviation: a digit or a letter of the current language.
bool IsAbbrevChar(uint8_t c);
// The abbreviation candidate that ends at caret of text (trailing separators and punctuation
// skipped; in French a no-break space counts as "_"): its start in *start and the word in upper
// case in word (MAX_AE_ABBREV_LEN + 1 bytes). The length, or 0 when there is no candidate:
// nothing there, longer than MAX_AE_ABBREV_LEN, or a character that is no abbreviation
// character.
int AbbrevCandidate(const char* text, int caret, int* start, char* word);
// The expansion stored for an upper-case abbreviation; false when none.
bool AbbrevLookup(const char* word, std::string* expansion);
// Stores (replacing) an abbreviation: 1, -2 when the area is full (the old record is kept),
// -10 for a bad abbreviation or an expansion longer than MAX_AE_TEXT_LEN.
int AbbrevStore(const char* word, const char* expansion, int length);

// The ABBREVIATION EXPANSION MENU, opened from another menu (the prediction menu's set-up): the
// AbbrevExpand switch, add or change, delete, delete all, copy to another area, and the list
// shown, spoken or printed, page by page (auto-advance after 10 seconds, or step by step with
// its Next Page).
void AbbreviationMenu();
// Copies the current area's abbreviations into another user area the user chooses (refused on
// a low battery and for the current area); an abbreviation the target has already is replaced
// only when the user says so.
void ImportAbbreviations();

}  // namespace language
