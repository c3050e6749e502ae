// The phone interface, the current phone object and the phone book. Placeholders: each
// routine leaves a "stub" line in the trace.
#pragma once
#include <atomic>
#include <cstdint>

namespace comm {

// Creates and opens the phone object of the configured type.
void CreatePhone();
// The current phone object, when one exists, redraws its own status.
void PhoneUpdateStatus(int force);

// Set when a phone book exists.
extern std::atomic<int32_t> bPhoneBookExists;
// Loads the phone book; writes it; empties it and its file.
void PhoneBookInit();
void PhoneBookSave();
void PhoneBookClear();

}  // namespace comm
