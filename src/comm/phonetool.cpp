// phonetool: the phone's message coding and phone book with the program's own code, for tests
// and reviewers.
//
//   phonetool gsm encode TEXT
//       The GSM 7-bit codes of TEXT (UTF-8, taken as the device's Latin-1) as the phone sends
//       them: two hex digits per code, separated by blanks; a line "septets N".
//   phonetool gsm decode HEX
//       GSM codes (two hex digits each, blanks allowed) as the device shows them: the text in
//       double quotes (UTF-8, CR and LF as \r and \n).
//   phonetool pdu submit NUMBER TEXT
//       The SMS-SUBMIT PDU the phone sends for TEXT to NUMBER (hexadecimal, the service-centre
//       octet 00 first), then "length N", the length AT+CMGS names.
//   phonetool pdu deliver HEX
//       A received SMS-DELIVER PDU (service-centre address first) as the device stores it:
//       "number NUMBER", "stamp DIGITS", "text "TEXT"" (a line "header skipped" when it had a
//       user-data header); or "refused: WHY".
//   phonetool phbook FILE
//       A phBook.ini as the program loads it (UTF-16 with either byte-order mark, UTF-8 with or
//       without its mark, Latin-1): one "NAME=NUMBER" line per entry (UTF-8), then "entries N";
//       or "refused: WHY" for a file the program leaves alone.
//   phonetool registry ROOT
//       The modem card's driver settings as the device root's registry holds them, in the order
//       the installer writes them: "HKLM\KEY NAME dword N" or "HKLM\KEY NAME string "TEXT"" per
//       row ("... missing" when the registry lacks it, "... differs" when it holds another
//       value), then "rows N dword D string S missing M differs X". Exit status 1 unless all
//       rows are there as written.
//   phonetool btdevices FILE
//       A "BTDEVICES" file as the program loads it: "size N (records of R bytes)", then one line
//       per taken record: "INDEX ADDRESS profiles P modules M auto A name "NAME"".
//   phonetool sms FILE
//       The Bluetooth phone's message store "sms" as the program loads it: "size N (records of
//       301 bytes)", one line per message kept, in file order: "INDEX stamp "DIGITS" number
//       "NUMBER" unread U text "TEXT"" (INDEX the message's place in the loaded store), then
//       "messages N".
//
// Exit status: 0 done, 1 refused input or a file that cannot be read, 2 a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "comm/aircard.h"
#include "comm/bt_devices.h"
#include "comm/bt_phone.h"
#include "comm/phonebook.h"
#include "comm/sms_pdu.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/trace.h"

namespace {

int Usage() {
    std::fputs("usage: phonetool gsm encode TEXT | gsm decode HEX | pdu submit NUMBER TEXT | pdu deliver HEX |"
               " phbook FILE | registry ROOT | btdevices FILE | sms FILE\n",
               stderr);
    return 2;
}

std::string Quoted(const std::string& latin1) {
    return "\"" + plat::trace_quoted(latin1, {.latin1 = true, .line_ends = true}) + "\"";
}

int GsmEncode(const char* utf8) {
    const std::string text = plat::utf8_to_latin1(utf8);
    uint8_t codes[comm::kSmsMaxSeptets + 1];
    const int n = comm::SmsTextToGsm(codes, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    for (int i = 0; i < n; ++i) std::printf("%s%02X", i ? " " : "", codes[i]);
    std::printf("\nseptets %d\n", n);
    return 0;
}

int GsmDecode(const char* hex) {
    std::string digits;
    for (const char* p = hex; *p; ++p)
        if (*p != ' ') digits.push_back(*p);
    if (digits.size() % 2) {
        std::fputs("refused: odd number of hexadecimal digits\n", stdout);
        return 1;
    }
    std::string codes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end || v > 127) {
            std::printf("refused: \"%s\" is no GSM code\n", pair.c_str());
            return 1;
        }
        codes.push_back(static_cast<char>(v));
    }
    std::string out(codes.size() * 2 + 2, '\0');
    comm::SmsConvertText(out.data(), static_cast<int>(out.size()), reinterpret_cast<const uint8_t*>(codes.data()),
                         static_cast<int>(codes.size()));
    out.resize(strlen(out.c_str()));
    std::printf("%s\n", Quoted(out).c_str());
    return 0;
}

int PduSubmit(const char* number, const char* utf8) {
    std::string pdu, error;
    int length = 0;
    if (!comm::SmsBuildSubmit(number, plat::utf8_to_latin1(utf8), &pdu, &length, &error)) {
        std::printf("refused: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\nlength %d\n", pdu.c_str(), length);
    return 0;
}

int PduDeliver(const char* hex) {
    comm::SmsDeliver msg;
    std::string error;
    if (!comm::SmsDecodeDeliver(hex, -1, &msg, &error)) {
        std::printf("refused: %s\n", error.c_str());
        return 1;
    }
    std::printf("number %s\nstamp %s\ntext %s\n", plat::latin1_to_utf8(msg.number).c_str(), msg.stamp.c_str(),
                Quoted(msg.text).c_str());
    if (msg.has_header) std::puts("header skipped");
    return 0;
}

int PhBook(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "phonetool: cannot read %s\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    comm::PhoneBook book;
    const int n = comm::PhoneBookParse(book, bytes);
    if (n < 0) {
        std::printf("refused: %s\n", book.refused_why.c_str());
        return 1;
    }
    for (const comm::PhoneBookEntry& e : book.entries) {
        std::printf("%s=%s\n", plat::clipboard_text_to_host(e.name).c_str(), plat::clipboard_text_to_host(e.number).c_str());
    }
    std::printf("entries %d\n", n);
    return 0;
}

int Registry(const char* root) {
    plat::set_device_root(root);
    if (!plat::registry_load()) {
        std::fprintf(stderr, "phonetool: cannot read the registry of %s\n", root);
        return 1;
    }
    int count = 0, dwords = 0, strings = 0, missing = 0, differs = 0;
    const comm::ModemRegistryRow* rows = comm::ModemRegistryRows(&count);
    for (int i = 0; i < count; ++i) {
        const comm::ModemRegistryRow& r = rows[i];
        plat::RegKey key;
        std::printf("HKLM%s %s ", r.key, r.name);
        bool there = key.open(plat::RegRoot::LocalMachine, r.key);
        if (r.type == 4) {
            ++dwords;
            uint32_t v = 0;
            there = there && key.get_dword(r.name, &v);
            std::printf("dword %u", there ? v : r.dword);
            if (!there) ++missing;
            else if (v != r.dword) ++differs;
            std::puts(!there ? " missing" : v != r.dword ? " differs" : "");
        } else {
            ++strings;
            std::string v;
            there = there && key.get_string(r.name, &v);
            std::printf("string %s", Quoted(there ? v : r.text).c_str());
            if (!there) ++missing;
            else if (v != r.text) ++differs;
            std::puts(!there ? " missing" : v != r.text ? " differs" : "");
        }
    }
    std::printf("rows %d dword %d string %d missing %d differs %d\n", count, dwords, strings, missing, differs);
    return missing || differs ? 1 : 0;
}

int BtDevices(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "phonetool: cannot read %s\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::printf("size %zu (records of %zu bytes)\n", bytes.size(),
                bytes.size() >= comm::BT_DEVICES_FILE_SIZE ? comm::BT_RECORD_SIZE : comm::BT_OLD_RECORD_SIZE);
    const std::vector<comm::BtDeviceRecord> table = comm::BtDevicesFromBytes(bytes);
    for (size_t i = 0; i < table.size(); ++i) {
        const comm::BtDeviceRecord& r = table[i];
        if (r.empty()) continue;
        std::printf("%zu %s profiles %d modules %d auto %d name %s\n", i, r.address.c_str(), r.profiles, r.modules,
                    r.auto_connect, Quoted(r.name).c_str());
    }
    return 0;
}

int Sms(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "phonetool: cannot read %s\n", path);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::printf("size %zu (records of %zu bytes)\n", bytes.size(), sizeof(comm::SmsRecord));
    const std::vector<comm::SmsRecord> records = comm::BtSmsRecordsFromBytes(bytes);
    for (size_t i = 0; i < records.size(); ++i) {
        const comm::SmsRecord& r = records[i];
        std::printf("%zu stamp %s number %s unread %d text %s\n", i, Quoted(r.stamp).c_str(), Quoted(r.number).c_str(),
                    r.unread ? 1 : 0, Quoted(r.text).c_str());
    }
    std::printf("messages %zu\n", records.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && !strcmp(argv[1], "gsm") && !strcmp(argv[2], "encode")) return GsmEncode(argv[3]);
    if (argc == 4 && !strcmp(argv[1], "gsm") && !strcmp(argv[2], "decode")) return GsmDecode(argv[3]);
    if (argc == 5 && !strcmp(argv[1], "pdu") && !strcmp(argv[2], "submit")) return PduSubmit(argv[3], argv[4]);
    if (argc == 4 && !strcmp(argv[1], "pdu") && !strcmp(argv[2], "deliver")) return PduDeliver(argv[3]);
    if (argc == 3 && !strcmp(argv[1], "phbook")) return PhBook(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "registry")) return Registry(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "btdevices")) return BtDevices(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "sms")) return Sms(argv[2]);
    return Usage();
}
