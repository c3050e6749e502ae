// The phone interface, the current phone object and the phone book. The phone book's entries
// and their look-ups are in place (the book's file is not read yet); the other routines are
// placeholders that leave a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace comm {

// Creates and opens the phone object of the configured type.
void CreatePhone();
// The current phone object, when one exists, redraws its own status.
void PhoneUpdateStatus(int force);
// The speech queue tells the current phone object, when one exists, that speech starts
// (0, 0) and that it has ended (1, 0).
void PhoneMute(int state, int flags);

// Set when a phone book exists.
extern std::atomic<int32_t> bPhoneBookExists;
// Loads the phone book; writes it; empties it and its file.
void PhoneBookInit();
void PhoneBookSave();
void PhoneBookClear();

// Adds an entry (name and number, Latin-1) to the phone book in memory.
void PhoneBookAdd(const char* name, const char* number);
// The number of the entry with the name, compared without regard to case; null when none.
const char* PhoneBookNumberForName(const char* name);
// The name of the first entry with exactly the number; null when none.
const char* PhoneBookNameForNumber(const char* number);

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
