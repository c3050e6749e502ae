// The phone book and the message list, timed. A phBook.ini of 1,000 contacts loaded from a
// temporary device root and filtered (every entry, then by a two-letter prefix), as the phone
// menus do when they open the book and when a letter is typed: target under 10 ms. A phone's
// listing of 1,024 DELIVER PDUs ("+CMGL" header and PDU line each) through the Bluetooth phone's
// reply dispatcher into the message store, sorted newest first and read in list order as the
// message list shows it: target under 300 ms. Run by hand: build/bench/phone/bench_phone.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "comm/bt_phone.h"
#include "comm/phonebook.h"
#include "comm/sms_pdu.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "stats.h"

namespace {

// A Bluetooth phone whose commands go nowhere, with PDU messaging found.
class ListingPhone : public comm::BTPhone {
public:
    ListingPhone() {
        hf_link_->m_connected = 1;
        ServiceConnected();
        msg_mode_ = 1;
        pdu_mode_ = 1;
        sup_read_ = sup_write_ = sup_recv_ = comm::BT_STORE_ME;
        sel_read_ = sel_write_ = sel_recv_ = comm::BT_STORE_ME;
    }
    void Feed(const std::string& line) { Dispatch(line.c_str(), static_cast<int>(line.size())); }

protected:
    void SendToLink(const char*, int) override {}
    bool SwitchLink(bool) override { return true; }
};

// A DELIVER PDU (no service centre) from an international number with a 7-bit text.
std::string Deliver(const std::string& sender, const char* stamp, const std::string& text) {
    std::string hex = "0004", addr, why;
    comm::SmsEncodeAddress(sender, &addr, &why);
    hex += addr + "0000";
    for (int i = 0; i < 14; i += 2) {
        hex += stamp[i + 1];
        hex += stamp[i];
    }
    uint8_t codes[comm::kSmsMaxSeptets + 1];
    const int n = comm::SmsTextToGsm(codes, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    char octet[3];
    std::snprintf(octet, sizeof octet, "%02X", n);
    hex += octet;
    unsigned bits = 0;
    int have = 0;
    for (int i = 0; i < n; ++i) {
        bits |= static_cast<unsigned>(codes[i]) << have;
        have += 7;
        while (have >= 8) {
            std::snprintf(octet, sizeof octet, "%02X", bits & 0xFF);
            hex += octet;
            bits >>= 8;
            have -= 8;
        }
    }
    if (have) {
        std::snprintf(octet, sizeof octet, "%02X", bits & 0xFF);
        hex += octet;
    }
    return hex;
}

int BenchMessageList() {
    // 1,024 messages of 120 characters with stamps in no order, as a full phone lists them.
    std::vector<std::string> lines;
    unsigned seed = 777;
    for (int i = 0; i < comm::kBtSmsSlots; ++i) {
        seed = seed * 1103515245u + 12345u;
        char stamp[15];
        std::snprintf(stamp, sizeof stamp, "24%02u%02u%02u%02u%02u00", 1 + (seed >> 8) % 12, 1 + (seed >> 12) % 28,
                      (seed >> 16) % 24, (seed >> 20) % 60, i % 60);
        std::string text = "Message " + std::to_string(i) + " ";
        while (text.size() < 120) text += static_cast<char>('a' + text.size() % 26);
        const std::string pdu = Deliver("+4930555" + std::to_string(10000 + i), stamp, text);
        lines.push_back("+CMGL: " + std::to_string(i + 1) + ",0,," + std::to_string(pdu.size() / 2 - 1));
        lines.push_back(pdu);
    }
    bench::Stats stats;
    int count = 0;
    bool ordered = true;
    for (int round = 0; round < 10; ++round) {
        ListingPhone phone;
        const auto t0 = bench::Clock::now();
        for (const std::string& l : lines) phone.Feed(l);
        phone.SortMessages();
        count = phone.MessageCount();
        char text[256], number[40], previous[16] = "99999999999999";
        for (int i = 0; i < count; ++i) {
            phone.GetMessage(i, text, sizeof text, number, sizeof number);
            const char* stamp = phone.Record(phone.SortedSlot(i)).stamp;
            ordered = ordered && std::strncmp(stamp, previous, 12) <= 0;
            std::snprintf(previous, sizeof previous, "%s", stamp);
        }
        stats.add(bench::ms_since(t0));
    }
    std::printf("%d messages listed, %s\n", count, ordered ? "newest first" : "NOT in order");
    stats.print("1,024 PDUs listed and sorted (target < 300 ms)");
    return count == comm::kBtSmsSlots && ordered ? 0 : 1;
}

}  // namespace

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
    const int listed = BenchMessageList();
    std::string cmd = std::string("rm -rf ") + root;
    return std::system(cmd.c_str()) == 0 && listed == 0 ? 0 : 1;
}
