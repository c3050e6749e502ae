// The phone book: entries in memory, their look-ups, the filtered and sorted list the phone
// menus show, and the UTF-16 file they live in.
#include "phonebook.h"

#include <algorithm>
#include <cstdio>

#include "frame/globals.h"
#include "device/power.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace comm {

PhoneBook g_PhoneBook;
std::atomic<int32_t> bPhoneBookExists{0};

namespace {

std::string BookToLatin1(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t c : s) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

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
    for (char16_t c : name)
        if (c == u'=' || c == u'\r' || c == u'\n') return false;
    for (char16_t c : number)
        if (c == u'\r' || c == u'\n') return false;
    return true;
}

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

void BookChanged(const PhoneBook& book) {
    if (&book == &g_PhoneBook) bPhoneBookExists = book.entries.empty() ? 0 : 1;
}

// A number read as a decimal integer the way the C library's wcstol reads it: blanks, a sign,
// digits; saturating instead of overflowing.
int64_t BookNumberValue(std::u16string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const int d = s[i] - u'0';
        v = v > (INT64_MAX - d) / 10 ? INT64_MAX : v * 10 + d;
    }
    return negative ? -v : v;
}

}  // namespace

char16_t PhoneBookFoldCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // Latin Extended-A: most capitals are the even code of a pair, from 0x139 to 0x148 and from
    // 0x179 to 0x17E the odd one.
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x178) {
        const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if ((c % 2 == 1) == odd_capitals) return static_cast<char16_t>(c + 1);
        return c;
    }
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);  // Greek
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);                // Cyrillic
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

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
    std::u16string text;
    const bool little = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE;
    const bool big = bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF;
    if (little || big) {
        text.reserve(bytes.size() / 2);
        const size_t low = little ? 0 : 1;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i + low]) | static_cast<uint8_t>(bytes[i + 1 - low]) << 8));
    } else {
        text.reserve(bytes.size());
        for (char c : bytes) text.push_back(static_cast<uint8_t>(c));
    }
    // Names and numbers end at a zero character: a text holding one would not be saved back as
    // it was read.
    if (text.find(u'\0') != std::u16string::npos) {
        book.refused = true;
        return -1;
    }
    size_t pos = 0;
    while (pos < text.size() && static_cast<int>(book.entries.size()) < kPhoneBookSize) {
        size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        const size_t eq = line.find(u'=');
        // A blank line or one without '=' holds no entry; the lines after it still do.
        if (eq == std::u16string_view::npos) continue;
        PhoneBookEntry e;
        const std::u16string name(line.substr(0, eq)), number(line.substr(eq + 1));
        BookSetEntry(e, name.c_str(), number.c_str());
        book.entries.push_back(std::move(e));
    }
    BookChanged(book);
    return static_cast<int>(book.entries.size());
}

std::string PhoneBookFileBytes(const PhoneBook& book) {
    if (book.entries.empty()) return {};
    std::string out = "\xFF\xFE";
    auto put = [&out](std::u16string_view s) {
        for (char16_t c : s) {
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
        // A file that is there but could not be read still holds the contacts.
        book.refused = plat::get_attributes(book.file) != plat::kInvalidAttributes;
        if (book.refused) plat::trace("phone", "phone book not read: %s", book.file.c_str());
        return 0;
    }
    const int n = PhoneBookParse(book, bytes);
    if (n >= 0) return n;
    plat::trace("phone", "phone book not understood: %s", book.file.c_str());
    return 0;
}

void PhoneBookInit(PhoneBook& book) {
    PhoneBookEmpty(book);
    PhoneBookLoad(book);
}

bool PhoneBookSave(const PhoneBook& book) {
    if (book.refused) {
        plat::trace("phone", "phone book not saved over the file not read: %s", book.file.c_str());
        return false;
    }
    if (plat::write_file_atomic(book.file, PhoneBookFileBytes(book))) return true;
    plat::trace("phone", "phone book not saved: %s", book.file.c_str());
    return false;
}

void PhoneBookSaveAndFree(PhoneBook& book) {
    PhoneBookSave(book);
    PhoneBookEmpty(book);
}

void PhoneBookClear(PhoneBook& book) {
    PhoneBookEmpty(book);
    PhoneBookSave(book);
}

int PhoneBookAdd(PhoneBook& book, const std::u16string& name, const std::u16string& number) {
    if (static_cast<int>(book.entries.size()) >= kPhoneBookAddLimit) return 0;
    if (!BookFieldsWritable(name, number) || PhoneBookFindName(book, name)) return 0;
    PhoneBookEntry e;
    BookSetEntry(e, name.c_str(), number.c_str());
    book.entries.push_back(std::move(e));
    BookChanged(book);
    return 1;
}

int PhoneBookSet(PhoneBook& book, int index, const char16_t* name, const char16_t* number) {
    if (index < 0 || index >= static_cast<int>(book.entries.size())) return 0;
    PhoneBookEntry& e = book.entries[static_cast<size_t>(index)];
    if (!BookFieldsWritable(name ? name : u"", number ? number : u"")) return 0;
    BookSetEntry(e, name, number);
    return 1;
}

int PhoneBookDelete(PhoneBook& book, int index) {
    if (index < 0 || index >= static_cast<int>(book.entries.size())) return 0;
    book.entries.erase(book.entries.begin() + index);
    BookChanged(book);
    return 1;
}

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

const PhoneBookEntry* PhoneBookFindNumber(const PhoneBook& book, std::u16string_view number) {
    for (const PhoneBookEntry& e : book.entries)
        if (SameFolded(e.number, number)) return &e;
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
    if (a.number.empty() || b.number.empty()) return b.number.empty() - a.number.empty();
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
    std::stable_sort(book.filtered.begin(), book.filtered.end(), [&book](int32_t x, int32_t y) {
        return PhoneBookCompare(book.entries[static_cast<size_t>(x)], book.entries[static_cast<size_t>(y)]) < 0;
    });
    book.filtered_count = static_cast<int32_t>(book.filtered.size());
    return book.filtered_count;
}

int PhoneBookFilteredIndex(const PhoneBook& book, int i) {
    if (i < 0 || i >= book.filtered_count || i >= static_cast<int>(book.filtered.size())) return -1;
    return book.filtered[static_cast<size_t>(i)];
}

namespace {

// Tells the user that the book's file was not read and is not saved over. At start-up, before
// the program's own box can run, the platform's box does it.
void BookRefusedMessage() {
    const std::string& file = g_PhoneBook.file;
    const size_t slash = file.find_last_of('\\');
    char text[ui::MAX_MSGBOX_LEN + 1];
    snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_PHONE_BOOK_NOT_READ),
             file.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
    if (frame::bHalted.load() || frame::bExiting.load()) plat::message_box(text, "Phone Book", plat::MB_OK);
    else ui::message_box(ui::MB_OK, text);
}

}  // namespace

void PhoneBookInit() {
    PhoneBookInit(g_PhoneBook);
    if (g_PhoneBook.refused) BookRefusedMessage();
}

void PhoneBookSave() {
    if (!PhoneBookSave(g_PhoneBook) && g_PhoneBook.refused && !g_PhoneBook.entries.empty()) BookRefusedMessage();
}

void PhoneBookClear() {
    plat::trace("phone", "phone book cleared");
    PhoneBookClear(g_PhoneBook);
}

int PhoneBookAdd(const char* name, const char* number) {
    if (!name || !number) return 0;
    return PhoneBookAdd(g_PhoneBook, BookFromLatin1(name), BookFromLatin1(number));
}

const char* PhoneBookNumberForName(const char* name) {
    if (!name) return nullptr;
    const PhoneBookEntry* e = PhoneBookFindName(g_PhoneBook, BookFromLatin1(name));
    return e ? e->number8.c_str() : nullptr;
}

const char* PhoneBookNameForNumber(const char* number) {
    if (!number) return nullptr;
    const PhoneBookEntry* e = PhoneBookFindNumber(g_PhoneBook, BookFromLatin1(number));
    return e ? e->name8.c_str() : nullptr;
}

}  // namespace comm
