// The names of the recorded-speech files on the card: where the recording of a key, an
// activity, a page, an icon sequence or a slot lies, and its deletion. The recordings
// themselves (recording, playing, moving, copying) belong to speech (speech/Digspch.h); the
// vocabulary, its files and the language engine name the same files through this rule.
#pragma once
#include <cstdint>
#include <string>

namespace device {

// The folder of the recordings on the card.
inline constexpr const char* kRspFolder = "\\Storage Card\\RSP\\";
// The most codes a recording file's name takes (the icons of a sequence).
constexpr int RSP_MAX_CODES = 5;

// The folder of a user area's recordings ("\Storage Card\RSP\n\"); 0 or less is the current area.
std::string RspAreaFolder(int digit);
// The recording file of a key: "\Storage Card\RSP\" + area digit + "\" (not for the letters
// T, E, C, U, R), the type letter (none for 0), two hexadecimal digits a code, ".WAV". Area 0 or
// less is the current user area. More than RSP_MAX_CODES codes name no file (empty result).
std::string RspFilePath(const uint8_t* key, int keyLen, int letter, int area = 0);
// Deletes a key's recording.
void RspDelete(int service, const uint8_t* key, int keyLen, int letter);

}  // namespace device
