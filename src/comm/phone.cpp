// The phone: the phone book's entries and their look-ups by name (Latin-1 case folded) and by
// number; the phone object, dialling, messages and the book's file are placeholders that leave
// a "stub" line in the trace.
#include "phone.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/trace.h"

namespace comm {

namespace {

// The entries of the phone book; read and changed on the logic thread.
struct PhoneBookEntry {
    std::string name;
    std::string number;
};
std::vector<PhoneBookEntry> phone_book;

// Latin-1 lower case: A-Z and the accented capitals 0xC0 to 0xDE but the multiplication sign.
uint8_t FoldCase(uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<uint8_t>(c + 32);
    return c;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<uint8_t>(a[i])) != FoldCase(static_cast<uint8_t>(b[i]))) return false;
    return true;
}

}  // namespace

void CreatePhone() { plat::trace_stub("CreatePhone"); }

void PhoneMute(int state, int flags) { plat::trace_stub("PhoneMute", "%d %d", state, flags); }

void PhoneUpdateStatus(int) { plat::trace_stub("PhoneUpdateStatus"); }

std::atomic<int32_t> bPhoneBookExists{0};

void PhoneBookInit() { plat::trace_stub("PhoneBookInit"); }

void PhoneBookSave() { plat::trace_stub("PhoneBookSave"); }

void PhoneBookClear() {
    plat::trace_stub("PhoneBookClear");
    phone_book.clear();
}

void PhoneBookAdd(const char* name, const char* number) {
    if (name && number) phone_book.push_back({name, number});
}

const char* PhoneBookNumberForName(const char* name) {
    if (!name) return nullptr;
    for (const PhoneBookEntry& e : phone_book)
        if (SameIgnoringCase(e.name, name)) return e.number.c_str();
    return nullptr;
}

const char* PhoneBookNameForNumber(const char* number) {
    if (!number) return nullptr;
    for (const PhoneBookEntry& e : phone_book)
        if (e.number == number) return e.name.c_str();
    return nullptr;
}

void PhoneMessagesMenu() { plat::trace_stub("PhoneMessagesMenu"); }

void PhoneDialPad() { plat::trace_stub("PhoneDialPad"); }

void PhoneSendEnd() { plat::trace_stub("PhoneSendEnd"); }

void PhoneDialNumber(const char* number) { plat::trace_stub("PhoneDialNumber", "\"%s\"", number); }

void PhoneSendTextMessage(const char* text) { plat::trace_stub("PhoneSendTextMessage", "\"%s\"", text); }

int PhoneBookChoose(int mode, char* out, int size) {
    plat::trace_stub("PhoneBookChoose", "%d", mode);
    if (out && size > 0) out[0] = 0;
    return 0;
}

}  // namespace comm
