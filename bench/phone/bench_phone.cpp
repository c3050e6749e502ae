// The phone book, timed: a phBook.ini of 1,000 contacts loaded from a temporary device root and
// filtered (every entry, then by a two-letter prefix), as the phone menus do when they open the
// book and when a letter is typed. Target: under 10 ms for load and filter. Run by hand:
// build/bench/phone/bench_phone.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "comm/phonebook.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "stats.h"

int main() {
    char root[] = "/tmp/tolvern-bench-phone-XXXXXX";
    if (!mkdtemp(root)) return 1;
    plat::clock_init(plat::ClockMode::Virtual);
    plat::set_device_root(root);
    plat::create_directory("\\Storage Card");
    plat::create_directory("\\Storage Card\\Voc");
    // 1,000 contacts with mixed-case names from a fixed pseudo-random sequence, as the file holds
    // them (one more than adding allows).
    std::u16string text;
    unsigned seed = 12345;
    for (int i = 0; i < comm::kPhoneBookSize; ++i) {
        for (int k = 0; k < 12; ++k) {
            seed = seed * 1103515245u + 12345u;
            const char16_t base = k == 0 || (seed >> 20) % 5 == 0 ? u'A' : u'a';
            text.push_back(static_cast<char16_t>(base + (seed >> 16) % 26));
        }
        const std::string number = "=+4930555" + std::to_string(1000 + i) + "\r\n";
        text.append(number.begin(), number.end());
    }
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    plat::write_file_atomic(comm::kPhoneBookFile, bytes);
    bench::Stats stats;
    int loaded = 0, all = 0, some = 0;
    for (int round = 0; round < 20; ++round) {
        const auto t0 = bench::Clock::now();
        loaded = comm::PhoneBookLoad(comm::g_PhoneBook);
        all = comm::PhoneBookFilter(comm::g_PhoneBook, nullptr);
        some = comm::PhoneBookFilter(comm::g_PhoneBook, u"mA");
        stats.add(bench::ms_since(t0));
    }
    std::printf("%d contacts, %d listed, %d with \"mA\"\n", loaded, all, some);
    stats.print("1,000 contacts loaded and filtered (target < 10 ms)");
    std::string cmd = std::string("rm -rf ") + root;
    return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
