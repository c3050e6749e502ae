// The phone interface and the current phone object; the phone book is in phonebook.h. The
// routines here are placeholders that leave a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

#include "phonebook.h"

namespace comm {

// Creates and opens the phone object of the configured type.
void CreatePhone();
// The current phone object, when one exists, redraws its own status.
void PhoneUpdateStatus(int force);
// The speech queue tells the current phone object, when one exists, that speech starts
// (0, 0) and that it has ended (1, 0).
void PhoneMute(int state, int flags);

// PHONE-TEXT-MESSAGES, PHONE-DIAL-PAD; PHONE-SEND/END and PHONE-DIAL-NUMBER on the current
// phone object (nothing when there is none); PHONE-SEND-TEXT-MESSAGE with its parameter.
void PhoneMessagesMenu();
void PhoneDialPad();
void PhoneSendEnd();
void PhoneDialNumber(const char* number);
void PhoneSendTextMessage(const char* text);

// The phone book's chooser (mode 1: with manual entry; 0: the full book): the chosen number
// in out (at most size - 1 characters) and its length, 0 when nothing was chosen. Not built
// yet: a placeholder that leaves a "stub" line in the trace and is cancelled.
int PhoneBookChoose(int mode, char* out, int size);

}  // namespace comm
