// The phone screens: the dial pad, the message list and view, the phone book screens, the
// contact edit dialog and the ringer menu.
#include "phone.h"

#include "platform/trace.h"

namespace comm {

void PhoneMessagesMenu() { plat::trace_stub("PhoneMessagesMenu"); }

void PhoneDialPad() { plat::trace_stub("PhoneDialPad"); }

void PhoneSendTextMessage(const char* number) { plat::trace_stub("PhoneSendTextMessage", "\"%s\"", number ? number : ""); }

void PhoneShowNumber(const char*) {}

const char* PhoneDialledNumber() { return ""; }

int PhoneBookChoose(int mode, char* out, int size) {
    plat::trace_stub("PhoneBookChoose", "%d", mode);
    if (out && size > 0) out[0] = 0;
    return 0;
}

int PhoneContactEdit(char*, char*, int) { return 0; }

void PhoneRingerMenu() {}

}  // namespace comm
