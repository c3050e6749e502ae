// The forms of a word (plural, past tense ...) offered when a word is stored under an icon
// sequence: built from the grammar keys of the grid and the rule records of the icon-sequence
// area, chosen in a paged chooser and written to (or erased from) the icon-sequence area, or
// to the import area during an import. Logic thread only.
//
// Sources of forms for a sequence s of n icons with last icon L:
//   - a grid key without contents whose IsDependent is 1 and DependsOn is L, carrying icon g:
//     the form's sequence is s[0..n-2] + g, its rule the message of the record [240, g, L];
//   - a record of area 1 whose key begins [241, L] (key [241, L, r1 ...]): the form's sequence
//     is s[0..n-2] + r1 ..., at most 5 icons, its rule that record's message.
// A rule's message applied to the word (ResolveMessageText) gives the form's text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "dbase.h"

namespace vocab {

inline constexpr int MAX_FORMS = 35;
inline constexpr int FORMS_PER_PAGE = 8;
inline constexpr int FORM_TEXT_SIZE = 256;

inline constexpr uint8_t GRAMMAR_RULE_KEY = 240;   // [240, g, L]: the rule of grammar key g after L
inline constexpr uint8_t FORM_RULE_KEY = 241;      // [241, L, r1 ...]: a form r1 ... after L

// What storing does with an entry.
inline constexpr uint32_t FORM_NOTHING = 0;
inline constexpr uint32_t FORM_STORE = 1;
inline constexpr uint32_t FORM_ERASE = 2;

// The longest quote of a stored message or a form in the questions of storing.
inline constexpr int FORM_QUOTE_MAX = 60;

// One offered form. An entry whose text begins with a NUL ends the table.
struct FormEntry {
    uint32_t state = FORM_NOTHING;
    uint8_t seq[DB_MAX_ICONS + 1] = {};
    uint32_t seqLen = 0;
    char text[FORM_TEXT_SIZE] = {};
    uint32_t textLen = 0;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;   // ColorWord: the grammar key's colour, or the rule record's
    uint8_t font[4] = {};
    uint32_t markA = 0;
    uint32_t markB = 0;
};

// 1 when forms can be offered for the sequence: a grammar key for its last icon exists in the
// grid (from row 1 when Locations is 1, 5 or 7, else row 0), or a record key begins [241, L].
int HasWordForms(int n, const uint8_t* s);

// Fills table (MAX_FORMS entries, cleared first) with the forms of word for the sequence s of n
// icons; returns the number filled. Each entry's state: with an exact record of its sequence in
// area 1, 0 for the import area, else 1 when that record's message equals the form and 2 when
// not; without one, 1 for the import area, else 2.
int BuildWordForms(const uint8_t* s, int n, const char* word, int wordLength, FormEntry* table, int toImportArea);

// The chooser: the forms in pages of 8 with "Store All", "Erase All", "Previous Items", "More
// Items", "Cancel" and "OK". The number of entries whose state is not 0 afterwards.
int ChooseWordForms(const char* word, FormEntry* table);

// The chooser's state, apart from drawing: the entries with text, the page count and the
// current page (from 1).
struct FormsChooser {
    FormEntry* table = nullptr;
    int count = 0;
    int page = 1;
    int Pages() const { return (count + FORMS_PER_PAGE - 1) / FORMS_PER_PAGE; }
    // The entries shown on the current page.
    int OnPage() const;
    // The entry shown by entry key k (0 to 7) of the current page, -1 when none.
    int EntryOfKey(int k) const;
    // Selecting an entry: 1 becomes 2, anything else 1.
    void Toggle(int entry);
    void SetAll(uint32_t state);
    // The next and previous page: false (nothing changes) at the end.
    bool More();
    bool Previous();
    // The number of entries whose state is not 0.
    int Chosen() const;
};

// The text an entry key shows: a text of 24 characters or more as its first 10, "..." and its
// last 10.
std::string FormKeyText(const char* text);

// How storing talks to the user: a Yes/No question (true for Yes) and a notice.
struct FormsDialog {
    std::function<bool(const std::string&)> ask;
    std::function<void(const std::string&)> tell;
};

// What storing did.
struct FormsStored {
    int stored = 0;     // forms written or rewritten
    int erased = 0;     // records deleted
    int refused = 0;    // forms not stored because longer sequences begin with their sequence
    bool full = false;  // a write found no room: storing stopped there, the old record kept
};

// Stores the chosen forms: state 2 erases the record of the form's sequence (after asking when
// its message differs from the form), state 1 writes the form (after asking before replacing a
// different message; No skips it). A replaced record is kept when the new one does not fit. A
// form whose sequence holds a record and begins longer sequences is not stored, and the user is
// told. With toImportArea the forms go to the import area, without questions.
FormsStored StoreWordForms(FormEntry* table, int toImportArea, const FormsDialog& dialog);
// The same with the program's message boxes; a full area ends with the error buzz and
// "Not enough memory to store this item".
FormsStored StoreWordForms(FormEntry* table, int toImportArea);

// The names of a sequence's icons for the questions: each grid key's icon name cut to 8
// characters, separated by blanks.
std::string SequenceIconNames(const uint8_t* seq, int n);

}  // namespace vocab
