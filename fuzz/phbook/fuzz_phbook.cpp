// Fuzz target over the phone book's file loader. The input is a phBook.ini (UTF-16 of either
// byte order with the mark, or 8-bit text). A file refused loads nothing and is not saved over.
// Every loaded entry's name must hold no '=' and neither field a line feed (a lone CR is a
// character of its line); the book saved and loaded again gives the same entries; filtering by the first entry's first character lists indices of entries in order.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "comm/phonebook.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "../scratch_root.h"

namespace {

void PhBookSetup() {
    static bool done = false;
    if (done) return;
    done = true;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("phbook", {"\\Storage Card", "\\Storage Card\\Voc"});
}

bool Writable(const std::u16string& s, bool is_name) {
    for (char16_t c : s)
        if (c == u'\n' || (is_name && c == u'=')) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PhBookSetup();
    if (!plat::write_file_atomic(comm::kPhoneBookFile, data, size)) abort();
    comm::PhoneBook& book = comm::g_PhoneBook;
    comm::PhoneBookInit(book);
    if (book.refused) {
        // Not understood: nothing loaded, and no save writes over the file.
        if (!book.entries.empty() || comm::PhoneBookSave(book)) abort();
        std::string kept;
        if (!plat::read_file(comm::kPhoneBookFile, &kept) || kept != std::string(reinterpret_cast<const char*>(data), size)) abort();
        return 0;
    }
    if (book.entries.size() > static_cast<size_t>(comm::kPhoneBookSize)) abort();
    for (const comm::PhoneBookEntry& e : book.entries)
        if (!Writable(e.name, true) || !Writable(e.number, false)) abort();
    const auto loaded = book.entries;
    // Saved as if a contact had changed, so the round trip goes through the writer.
    book.changed = true;
    if (!comm::PhoneBookSave(book)) abort();
    comm::PhoneBookInit(book);
    if (book.entries.size() != loaded.size()) abort();
    for (size_t i = 0; i < loaded.size(); ++i)
        if (book.entries[i].name != loaded[i].name || book.entries[i].number != loaded[i].number) abort();
    if (!loaded.empty() && !loaded[0].name.empty()) {
        const char16_t prefix[2] = {loaded[0].name[0], 0};
        const int n = comm::PhoneBookFilter(book, prefix);
        if (n < 1) abort();
        for (int i = 0; i < n; ++i) {
            const int index = comm::PhoneBookFilteredIndex(book, i);
            if (index < 0 || index >= static_cast<int>(book.entries.size())) abort();
            if (i > 0 && comm::PhoneBookCompare(book.entries[comm::PhoneBookFilteredIndex(book, i - 1)],
                                                book.entries[index]) > 0)
                abort();
        }
    }
    comm::PhoneBookEmpty(book);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
