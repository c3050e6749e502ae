// The phone book: entries in memory, their look-ups, the filtered and sorted list the phone
// menus show, and the UTF-16 file they live in.
#include "phonebook.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "frame/globals.h"
#include "device/power.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

// Contacts live here as UTF-16 fields, each with an 8-bit copy beside it. File bytes pass through
// BookDecode and PhoneBookParse into entries, and PhoneBookFileBytes and PhoneBookSave take them
// back. Functions with a book parameter work on the book given; the overloads without one, at the
// end, act on this one and add message boxes. Two flags steer saving: refused blocks the write,
// changed asks for it. The filtered list holds indices into entries, and adding, setting or
// deleting leaves it as it was, so run PhoneBookFilter again after a change.
PhoneBook g_PhoneBook;
std::atomic<int32_t> bPhoneBookExists{0};

namespace {

// One byte per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
std::string BookToLatin1(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

// The cast to uint8_t matters where char is signed: byte 0xE9 would otherwise widen to 0xFFE9
// instead of 0x00E9. The pointer is read at once, so callers rule out null first.
std::u16string BookFromLatin1(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(static_cast<uint8_t>(*s));
    return out;
}

bool SameFolded(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (PhoneBookFoldCase(a[i]) != PhoneBookFoldCase(b[i])) return false;
    return true;
}

// A field can be written as part of a "name=number" line and read back unchanged.
bool BookFieldsWritable(std::u16string_view name, std::u16string_view number) {
    // Parsing splits at the first '=', so only the name must be free of it: "a=b=c" reads back as
    // the name "a" and the number "b=c".
    for (char16_t c : name)
        if (c == u'=' || c == u'\r' || c == u'\n') return false;
    for (char16_t c : number)
        if (c == u'\r' || c == u'\n') return false;
    return true;
}

// Sets the wide field and its 8-bit copy together, so that the two cannot drift apart. A null
// argument keeps the old pair.
void BookSetEntry(PhoneBookEntry& e, const char16_t* name, const char16_t* number) {
    if (name) {
        e.name = name;
        e.name8 = BookToLatin1(e.name);
    }
    if (number) {
        e.number = number;
        e.number8 = BookToLatin1(e.number);
    }
}

// Compares addresses, so a book held elsewhere, such as a tool's local one, does not touch the
// program-wide flag. Call it after entries has changed, since it reads the new state.
void BookChanged(const PhoneBook& book) {
    if (&book == &g_PhoneBook) bPhoneBookExists = book.entries.empty() ? 0 : 1;
}

// A number read as a decimal integer the way the C library's wcstol reads it: blanks, a sign,
// digits; saturating instead of overflowing.
int64_t BookNumberValue(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    // The increment consumes a plus as well as a minus; only the minus sets the flag.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const int d = s[i] - u'0';
        // The test is made before multiplying. With v = 922337203685477580 a digit 7 gives exactly
        // INT64_MAX, while for 8 the bound drops to ...579 and v saturates. A saturated v exceeds
        // the bound again at each further digit, so it stays there.
        v = v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
    }
    // v is at most INT64_MAX, so the negation cannot overflow.
    return negative ? -v : v;
}

// UTF-8 to UTF-16; false at a byte that is not part of a well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF are not).
bool BookFromUtf8(std::string_view s, std::u16string* out) {
    // No step in the loop header: each branch advances by the length of the sequence it has read.
    for (size_t i = 0; i < s.size();) {
        const uint8_t lead = static_cast<uint8_t>(s[i]);
        if (lead < 0x80) {
            out->push_back(lead);
            ++i;
            continue;
        }
        // The bytes that follow the lead byte.
        const size_t more = lead >= 0xC2 && lead <= 0xDF   ? 1
                            : lead >= 0xE0 && lead <= 0xEF ? 2
                            : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                           : 0;
        // Catches stray continuation bytes 80 to BF, the leads C0 and C1, which could only begin
        // overlong forms, and F5 to FF.
        if (more == 0) return false;
        // Keeps the payload bits of the lead byte: the mask is 0x1F for one following byte, 0x0F
        // for two and 0x07 for three.
        uint32_t cp = lead & (0x7Fu >> (more + 1));
        // The sequence needs more + 1 bytes from i on; a text cut off in the middle of one fails
        // here, before the loop reads past the end.
        if (s.size() - i <= more) return false;
        for (size_t k = 1; k <= more; ++k) {
            const uint8_t b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // E2 82 AC: the lead leaves 0x2, the next byte makes it 0x82, the last 0x20AC, the
            // euro sign.
            cp = cp << 6 | (b & 0x3Fu);
        }
        // E0 80 AF would decode to 0x2F, which fits in one byte, so it is refused as overlong.
        // Two-byte forms need no such test, because a lead from C2 up yields at least 0x80.
        if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits, 0x3D, give D83D and its lower
            // ten, 0x200, give DE00.
            out->push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(cp));
        }
        i += more + 1;
    }
    return true;
}

// The text of a phone book file in whichever form a text editor wrote it (see PhoneBookParse);
// null when read, else what is wrong with the file.
const char* BookDecode(const std::string& bytes, std::u16string* text) {
    // substr stops at the end of the text, so a file shorter than the mark simply compares
    // unequal.
    auto starts = [&bytes](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
    const bool little = starts("\xFF\xFE"), big = starts("\xFE\xFF");
    if (little || big) {
        if (bytes.size() % 2) return "UTF-16 of an odd number of bytes";
        text->reserve(bytes.size() / 2);
        // The offset of the low byte within each pair; the high byte sits at 1 - low. Thus 41 00
        // after FF FE and 00 41 after FE FF both give 0x0041.
        const size_t low = little ? 0 : 1;
        for (size_t i = 2; i < bytes.size(); i += 2)
            text->push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i + low]) |
                                                  static_cast<uint8_t>(bytes[i + 1 - low]) << 8));
        // A high half followed by a low one is skipped as a pair, so a low half that the loop
        // itself lands on has no partner.
        for (size_t i = 0; i < text->size(); ++i) {
            const char16_t c = (*text)[i];
            const bool high = c >= 0xD800 && c <= 0xDBFF;
            if (high && i + 1 < text->size() && (*text)[i + 1] >= 0xDC00 && (*text)[i + 1] <= 0xDFFF) ++i;
            else if (high || (c >= 0xDC00 && c <= 0xDFFF)) return "UTF-16 with half a surrogate pair";
        }
    } else if (starts("\xEF\xBB\xBF")) {
        // The mark declares UTF-8, so bad bytes refuse the file here instead of falling back to
        // Latin-1 as they do without a mark.
        if (!BookFromUtf8(std::string_view(bytes).substr(3), text)) return "bytes after the UTF-8 mark that are not UTF-8";
    } else if (!BookFromUtf8(bytes, text)) {
        // 8-bit text of a code page: Latin-1, the program's own.
        text->clear();
        // Each byte value is its own Latin-1 code, so this cannot fail. The clear before it drops
        // what BookFromUtf8 had appended before it met the bad byte.
        for (char c : bytes) text->push_back(static_cast<uint8_t>(c));
    }
    // Names and numbers end at a zero character: a text holding one would not be saved back as
    // it was read.
    if (text->find(u'\0') != std::u16string::npos)
        return "a zero character in the text (UTF-16 without its byte-order mark, or a damaged file)";
    return nullptr;
}

}  // namespace

// Equality in SameFolded and order in PhoneBookCompare both rest on this function, so names that
// match in a look-up also rank as equal when sorted.
char16_t PhoneBookFoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // 0xD7 is the multiplication sign, which lies among the capitals but has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // Latin Extended-A: most capitals are the even code of a pair, from 0x139 to 0x148 and from
    // 0x179 to 0x17E the odd one.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
        const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // True when the parity of c is that of the capitals in its range: 0x100 becomes 0x101 and
        // 0x139 becomes 0x13A, while 0x101 falls through unchanged.
        if ((c % 2 == 1) == odd_capitals) return static_cast<char16_t>(c + 1);
        return c;
    }
    // The lower case of this letter lies back in the Latin-1 block, so the step of one does not
    // apply.
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);  // Greek
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

// Leaves changed and refused alone, so freeing the memory does not by itself count as removing the
// contacts. A caller that means a removal sets changed itself.
int PhoneBookEmpty(PhoneBook& book) {
    book.entries.clear();
    book.entries.shrink_to_fit();
    book.filtered.clear();
    book.filtered.shrink_to_fit();
    book.filtered_count = -1;
    BookChanged(book);
    return -1;
}

int PhoneBookParse(PhoneBook& book, const std::string& bytes) {
    PhoneBookEmpty(book);
    book.refused = false;
    book.refused_why.clear();
    book.changed = false;
    std::u16string text;
    // The whole text is decoded before the first entry is made, so a refused file leaves no
    // partial book.
    if (const char* why = BookDecode(bytes, &text)) {
        book.refused = true;
        book.refused_why = why;
        return -1;
    }
    size_t pos = 0;
    while (pos < text.size() && static_cast<int>(book.entries.size()) < kPhoneBookSize) {
        size_t end = text.find(u'\n', pos);
        // The last line may lack its line feed. pos then becomes one past the size, which ends the
        // loop.
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        // Dropping one CR lets files with CR LF and with bare LF read alike.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        const size_t eq = line.find(u'=');
        // A blank line or one without '=' holds no entry; the lines after it still do.
        if (eq == std::u16string_view::npos) continue;
        PhoneBookEntry e;
        // The copies supply the terminating zero that BookSetEntry relies on; a view into the text
        // has none. BookDecode has refused zero characters, so nothing is cut short. Repeated or
        // empty names are kept as they come, unlike in PhoneBookAdd.
        const std::u16string name(line.substr(0, eq)), number(line.substr(eq + 1));
        BookSetEntry(e, name.c_str(), number.c_str());
        book.entries.push_back(std::move(e));
    }
    BookChanged(book);
    return static_cast<int>(book.entries.size());
}

std::string PhoneBookFileBytes(const PhoneBook& book) {
    // An empty book yields no bytes, not even the mark; PhoneBookParse reads that back as zero
    // entries.
    if (book.entries.empty()) return {};
    std::string out = "\xFF\xFE";
    auto put = [&out](std::u16string_view s) {
        for (char16_t c : s) {
            // Low byte first, to agree with the FF FE mark whatever the byte order of the machine.
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
    };
    for (const PhoneBookEntry& e : book.entries) {
        put(e.name);
        put(u"=");
        put(e.number);
        put(u"\r\n");
    }
    return out;
}

int PhoneBookLoad(PhoneBook& book) {
    std::string bytes;
    if (!plat::read_file(book.file, &bytes)) {
        PhoneBookEmpty(book);
        book.changed = false;
        // A file that is there but could not be read still holds the contacts.
        book.refused = plat::get_attributes(book.file) != plat::kInvalidAttributes;
        book.refused_why = book.refused ? plat::file_error_name(plat::file_last_error()) : "";
        if (book.refused) plat::trace("phone", "phone book not read: %s", book.file.c_str());
        return 0;
    }
    // PhoneBookParse has already emptied and marked a refused book, so its -1 only needs tracing
    // and turning into a count of 0.
    const int n = PhoneBookParse(book, bytes);
    if (n >= 0) return n;
    plat::trace("phone", "phone book not understood: %s: %s", book.file.c_str(), book.refused_why.c_str());
    return 0;
}

void PhoneBookInit(PhoneBook& book) {
    PhoneBookEmpty(book);
    PhoneBookLoad(book);
}

bool PhoneBookSave(PhoneBook& book) {
    // Tested before changed, so a refused book reports false even when there is nothing to write.
    if (book.refused) {
        plat::trace("phone", "phone book not saved over the file not read: %s", book.file.c_str());
        return false;
    }
    // The file holds the book as it is, in whatever form it was written.
    if (!book.changed) return true;
    if (plat::write_file_atomic(book.file, PhoneBookFileBytes(book))) {
        book.changed = false;
        return true;
    }
    plat::trace("phone", "phone book not saved: %s: %s", book.file.c_str(),
                plat::file_error_name(plat::file_last_error()));
    return false;
}

void PhoneBookSaveAndFree(PhoneBook& book) {
    // The save has to come first, as it writes what entries holds at that moment.
    PhoneBookSave(book);
    PhoneBookEmpty(book);
}

void PhoneBookClear(PhoneBook& book) {
    PhoneBookEmpty(book);
    // Without this the save would take the emptied book for an unchanged one and leave the old
    // contacts in the file.
    book.changed = true;
    PhoneBookSave(book);
}

int PhoneBookAdd(PhoneBook& book, const std::u16string& name, const std::u16string& number) {
    // Loading accepts one entry more than this limit, so a full file still loads whole but takes
    // no additions.
    if (static_cast<int>(book.entries.size()) >= kPhoneBookAddLimit) return 0;
    if (!BookFieldsWritable(name, number) || PhoneBookFindName(book, name)) return 0;
    PhoneBookEntry e;
    BookSetEntry(e, name.c_str(), number.c_str());
    book.entries.push_back(std::move(e));
    book.changed = true;
    BookChanged(book);
    return 1;
}

// Unlike PhoneBookAdd, this does not look for the name elsewhere in the book. The number of
// entries stays the same, so bPhoneBookExists needs no update.
int PhoneBookSet(PhoneBook& book, int index, const char16_t* name, const char16_t* number) {
    if (index < 0 || index >= static_cast<int>(book.entries.size())) return 0;
    PhoneBookEntry& e = book.entries[static_cast<size_t>(index)];
    if (!BookFieldsWritable(name ? name : u"", number ? number : u"")) return 0;
    BookSetEntry(e, name, number);
    book.changed = true;
    return 1;
}

int PhoneBookDelete(PhoneBook& book, int index) {
    if (index < 0 || index >= static_cast<int>(book.entries.size())) return 0;
    book.entries.erase(book.entries.begin() + index);
    book.changed = true;
    BookChanged(book);
    return 1;
}

// The pointer leads into the vector: adding, deleting, emptying or loading can invalidate it, so
// use it before the next change.
const PhoneBookEntry* PhoneBookEntryAt(const PhoneBook& book, int index) {
    if (index < 0 || index >= static_cast<int>(book.entries.size())) return nullptr;
    return &book.entries[static_cast<size_t>(index)];
}

const char16_t* PhoneBookNameAt(const PhoneBook& book, int index) {
    const PhoneBookEntry* e = PhoneBookEntryAt(book, index);
    return e ? e->name.c_str() : nullptr;
}

const char16_t* PhoneBookNumberAt(const PhoneBook& book, int index) {
    const PhoneBookEntry* e = PhoneBookEntryAt(book, index);
    return e ? e->number.c_str() : nullptr;
}

const PhoneBookEntry* PhoneBookFindName(const PhoneBook& book, std::u16string_view name) {
    for (const PhoneBookEntry& e : book.entries)
        if (SameFolded(e.name, name)) return &e;
    return nullptr;
}

// Two passes, so that an exact match late in the book beats a matching ending early in it.
const PhoneBookEntry* PhoneBookFindNumber(const PhoneBook& book, std::u16string_view number) {
    for (const PhoneBookEntry& e : book.entries)
        if (SameFolded(e.number, number)) return &e;
    // For "+495551234" a stored "5551234" is compared with the last seven characters and matches.
    // Empty numbers are left out because they would match the end of anything. Among several
    // endings the first in book order wins, not the longest.
    for (const PhoneBookEntry& e : book.entries)
        if (!e.number.empty() && e.number.size() < number.size() &&
            SameFolded(e.number, number.substr(number.size() - e.number.size())))
            return &e;
    return nullptr;
}

int PhoneBookCompare(const PhoneBookEntry& a, const PhoneBookEntry& b) {
    const size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = PhoneBookFoldCase(a.name[i]), y = PhoneBookFoldCase(b.name[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size() ? -1 : 1;
    // The difference of the two tests gives -1 when only a is empty, 1 when only b is and 0 when
    // both are.
    if (a.number.empty() || b.number.empty()) return b.number.empty() - a.number.empty();
    // Equality here is by value, so "007" and "7" tie, and reading stops at the first non-digit:
    // "12 34" counts as 12.
    const int64_t x = BookNumberValue(a.number), y = BookNumberValue(b.number);
    return x < y ? -1 : x > y ? 1 : 0;
}

int PhoneBookFilter(PhoneBook& book, const char16_t* prefix) {
    const std::u16string_view p = prefix ? std::u16string_view(prefix) : std::u16string_view();
    book.filtered.clear();
    for (size_t i = 0; i < book.entries.size(); ++i) {
        const std::u16string& name = book.entries[i].name;
        if (name.size() >= p.size() && SameFolded(std::u16string_view(name).substr(0, p.size()), p))
            book.filtered.push_back(static_cast<int32_t>(i));
    }
    // Sorts indices, so entries keeps the order in which it is saved; entries that tie stay in
    // that order too.
    std::stable_sort(book.filtered.begin(), book.filtered.end(), [&book](int32_t x, int32_t y) {
        return PhoneBookCompare(book.entries[static_cast<size_t>(x)], book.entries[static_cast<size_t>(y)]) < 0;
    });
    book.filtered_count = static_cast<int32_t>(book.filtered.size());
    return book.filtered_count;
}

int PhoneBookFilteredIndex(const PhoneBook& book, int i) {
    // Before the first filtering the count is -1, so every i is refused.
    if (i < 0 || i >= book.filtered_count || i >= static_cast<int>(book.filtered.size())) return -1;
    return book.filtered[static_cast<size_t>(i)];
}

namespace {

// A message box about the book's file. At start-up, before the program's own box can run, and
// at the stop the platform's box shows it.
void BookMessage(const char* text) {
    if (frame::bHalted.load() || device::bExiting.load()) plat::message_box(text, "Phone Book", plat::MB_OK);
    else ui::message_box(ui::MB_OK, text);
}

// Tells the user that the book's file was not read and is not saved over.
void BookRefusedMessage() {
    const std::string& file = g_PhoneBook.file;
    // Shows just the file name: "phBook.ini" for the default path, or the whole string when it has
    // no backslash.
    const size_t slash = file.find_last_of('\\');
    char text[ui::MAX_MSGBOX_LEN + 1];
    // The prompt serves as the format string, so its text must take exactly one string argument. A
    // long result is cut to fit the buffer.
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PHONE_BOOK_NOT_READ),
             file.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    BookMessage(text);
}

}  // namespace

void PhoneBookInit() {
    PhoneBookInit(g_PhoneBook);
    if (g_PhoneBook.refused) BookRefusedMessage();
}

bool PhoneBookSave() {
    if (PhoneBookSave(g_PhoneBook)) return true;
    // A failed write is reported each time. A refused book is reported only when it has changed
    // and holds contacts, so clearing it stays silent.
    if (!g_PhoneBook.refused) BookMessage(ui::PromptText(ui::PROMPT_SAVE_FAILED));
    else if (g_PhoneBook.changed && !g_PhoneBook.entries.empty()) BookRefusedMessage();
    return false;
}

void PhoneBookClear() {
    plat::trace("phone", "phone book cleared");
    PhoneBookEmpty(g_PhoneBook);
    g_PhoneBook.changed = true;
    // Saves through the overload that reports to the user; PhoneBookClear(book) would fail without
    // a message.
    PhoneBookSave();
}

int PhoneBookAdd(const char* name, const char* number) {
    if (!name || !number) return 0;
    return PhoneBookAdd(g_PhoneBook, BookFromLatin1(name), BookFromLatin1(number));
}

// The result points into the entry and holds until that entry or the list changes. Copy it to keep
// it longer.
const char* PhoneBookNumberForName(const char* name) {
    if (!name) return nullptr;
    const PhoneBookEntry* e = PhoneBookFindName(g_PhoneBook, BookFromLatin1(name));
    return e ? e->number8.c_str() : nullptr;
}

// Characters beyond Latin-1 come back as '?', so a name returned here need not find its entry
// again through PhoneBookNumberForName.
const char* PhoneBookNameForNumber(const char* number) {
    if (!number) return nullptr;
    const PhoneBookEntry* e = PhoneBookFindNumber(g_PhoneBook, BookFromLatin1(number));
    return e ? e->name8.c_str() : nullptr;
}

}  // namespace comm
