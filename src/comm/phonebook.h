// The phone book: the user's contacts as pairs of a name and a number in UTF-16, kept in
// "\Storage Card\Voc\phBook.ini" as one "name=number" line each. The device writes the file as
// UTF-16 little-endian with the byte-order mark, lines ended by CR LF; it reads what a text
// editor writes as well (see PhoneBookParse) and leaves such a file as it is until the person
// changes a contact. One program-wide book exists; the logic thread loads, changes and saves it.
// A file that cannot be read as a phone book is left as it is: the book starts empty and is not
// saved over it.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace comm {

inline constexpr const char* kPhoneBookFile = "\\Storage Card\\Voc\\phBook.ini";
// Entries the book holds; adding refuses a new entry once kPhoneBookAddLimit are there.
inline constexpr int kPhoneBookSize = 1000;
inline constexpr int kPhoneBookAddLimit = 999;

struct PhoneBookEntry {
    std::u16string name;
    std::u16string number;
    // The same in Latin-1 ('?' for characters beyond it), for the callers that work in 8-bit text.
    std::string name8;
    std::string number8;
};

struct PhoneBook {
    std::vector<PhoneBookEntry> entries;  // in the order loaded or added
    std::vector<int32_t> filtered;        // entry indices, sorted by PhoneBookCompare
    int32_t filtered_count = -1;          // -1 before the first filtering
    std::string file = kPhoneBookFile;    // the device path it is loaded from and saved to
    bool refused = false;                 // the file could not be read: no save writes over it
    std::string refused_why;              // what is wrong with it (for the trace and the tools)
    bool changed = false;                 // contacts added, changed or removed since the file was
                                          // read or written: the next save writes it
};

// The program-wide book.
extern PhoneBook g_PhoneBook;

// Empties the book, then loads its file.
void PhoneBookInit(PhoneBook& book);
// Empties the book and reads its file: every "name=number" line (split at the first '=') is an
// entry, up to kPhoneBookSize; lines without '=' (blank ones too) are skipped. A missing file
// leaves the book empty; one that is there but cannot be read, or is not understood (see
// PhoneBookParse), too, and marks the book refused. Returns the number of entries.
int PhoneBookLoad(PhoneBook& book);
// Writes the file anew, when the book changed since it was read or written, through a temporary
// file renamed into place, so a failed save leaves the old file whole and the book changed. An
// empty book writes an empty file. False when it could not be written, and for a refused book,
// whose file stays as it is.
bool PhoneBookSave(PhoneBook& book);
void PhoneBookSaveAndFree(PhoneBook& book);
// Empties the book and its file (a refused book's file stays).
void PhoneBookClear(PhoneBook& book);
// Empties the book in memory; returns -1.
int PhoneBookEmpty(PhoneBook& book);

// The book's file contents as the device writes them, and the reverse. Parse reads the forms a
// text editor writes: a file beginning with the mark FF FE is UTF-16 little-endian, one with FE FF
// big-endian, one with EF BB BF UTF-8; a file without a mark is UTF-8 when its bytes are valid
// UTF-8, else Latin-1. It replaces the entries and returns their number, or -1 for a file that is
// not understood: UTF-16 of an odd number of bytes or with half a surrogate pair, bytes after the
// UTF-8 mark that are not UTF-8, a text with a zero character (UTF-16 without its mark, a zeroed
// file), which no entry can hold; the book is then empty and marked refused, with the reason.
std::string PhoneBookFileBytes(const PhoneBook& book);
int PhoneBookParse(PhoneBook& book, const std::string& bytes);

// 1 when added at the end; 0 when an entry has the same name (without regard to case), the book
// has kPhoneBookAddLimit entries, or the name holds '=' or either field a line break (the line
// would not read back as it was written).
int PhoneBookAdd(PhoneBook& book, const std::u16string& name, const std::u16string& number);
// Replaces the given fields (null: kept) of entry index: 1, or 0 for an index out of range or a
// field that could not be written back (as for PhoneBookAdd).
int PhoneBookSet(PhoneBook& book, int index, const char16_t* name, const char16_t* number);
// Removes entry index, the later ones moving down: 1, or 0 out of range.
int PhoneBookDelete(PhoneBook& book, int index);
// Null when the index is out of range.
const PhoneBookEntry* PhoneBookEntryAt(const PhoneBook& book, int index);
const char16_t* PhoneBookNameAt(const PhoneBook& book, int index);
const char16_t* PhoneBookNumberAt(const PhoneBook& book, int index);
// The first entry whose name equals the given one without regard to case; null when none.
const PhoneBookEntry* PhoneBookFindName(const PhoneBook& book, std::u16string_view name);
// The first entry whose number equals the given one without regard to case; failing that, the
// first whose number is shorter and equals the given one's end (a number stored without the
// country prefix a caller's number carries); null when none.
const PhoneBookEntry* PhoneBookFindNumber(const PhoneBook& book, std::u16string_view number);
// Fills the filtered list with the entries whose name begins with the prefix (without regard to
// case; every entry for null or empty), sorted by PhoneBookCompare. Returns their number.
int PhoneBookFilter(PhoneBook& book, const char16_t* prefix);
// The entry index at position i of the filtered list; -1 out of range.
int PhoneBookFilteredIndex(const PhoneBook& book, int i);
// Names without regard to case (an empty name first), then numbers as decimal values (an empty
// number first). <0, 0, >0.
int PhoneBookCompare(const PhoneBookEntry& a, const PhoneBookEntry& b);
// Simple case folding of one UTF-16 unit (Latin, Greek and Cyrillic letters).
char16_t PhoneBookFoldCase(char16_t c);

// The program-wide book for the rest of the program, in Latin-1.
// Set while the book holds entries.
extern std::atomic<int32_t> bPhoneBookExists;
// These tell the user in a message box when the file was refused (the save only when the book
// holds contacts that are therefore not kept) and when the file could not be written (the
// contacts stay in the book, changed, and the next save writes them). False when not written.
void PhoneBookInit();
bool PhoneBookSave();
void PhoneBookClear();
// Adds an entry (name and number, Latin-1): 1 when added, 0 as PhoneBookAdd refuses.
int PhoneBookAdd(const char* name, const char* number);
// The number of the entry with the name (without regard to case); null when none.
const char* PhoneBookNumberForName(const char* name);
// The name of the entry with the number, as PhoneBookFindNumber finds it; null when none.
const char* PhoneBookNameForNumber(const char* number);

}  // namespace comm
