// Recorded speech: the recording files of keys, activities and icon sequences on the card.
#pragma once
#include <cstdint>
#include <string>

namespace speech {

// The recording file of a database key: "\Storage Card\RSP\" + area digit + "\" (not for the
// letters T, E, C, U, R), the type letter, two hexadecimal digits a key byte, ".WAV".
std::string RspFilePath(const uint8_t* key, int keyLen, int letter);
// Deletes a key's recording.
void RspDelete(int service, const uint8_t* key, int keyLen, int letter);
// Deletes every recording of an area (letter 0), of a type (number -1) or of one page or
// activity (area digit 0: the current user area).
void RspDeleteAll(int service, int letter, int number, int digit);

}  // namespace speech
