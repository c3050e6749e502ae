// The phone: the phone object, dialling and messages are placeholders that leave a "stub" line
// in the trace (the phone book is phonebook.cpp).
#include "phone.h"

#include "platform/trace.h"

namespace comm {

void CreatePhone() { plat::trace_stub("CreatePhone"); }

void PhoneMute(int state, int flags) { plat::trace_stub("PhoneMute", "%d %d", state, flags); }

void PhoneUpdateStatus(int) { plat::trace_stub("PhoneUpdateStatus"); }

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
