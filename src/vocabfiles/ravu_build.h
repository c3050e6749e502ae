// The ravu zerav's rebuild: the word of a stored message with its links, and the paths the
// walks build (element encoding in ravu.h).
#pragma once
#include <cstdint>
#include <string>

namespace vocabfiles {

// A key path in the element encoding, as bytes.
using RavuPath = std::string;

// The word the message speaks (lower case, at most 32 characters, into 33 bytes), with the
// activity and page it links to (-1 when none); CHOOSE-ACTIVITY sets RZShowActKey. The word's
// length, 0 when it speaks none. The message parser's state is kept.
int ExtractMessageWord(const char* message, char* word, int* activityLink, int* pageLink);
// How deep links are followed: pages (kind 144) and activities (240) by Locations.
int RavuMaxDepth(int kind);
// The item of an icon sequence (each code + 1); false for an empty sequence or one holding
// an icon code of 143 or more, which the encoding cannot hold.
bool RavuItemFromSequence(const uint8_t* icons, int n, RavuPath* item);
// The path with one more page-key or activity-key element; false when the path costs 6 or
// more already (or the frame is 15 or more).
bool RavuAppendPageStep(const RavuPath& path, int page, int location, RavuPath* item);
bool RavuAppendActivityStep(const RavuPath& path, int activity, int frameNo, int key, RavuPath* item);
// Whether the path holds a page-key (kind 144) or activity-key (240) element of the number.
bool RavuPathHolds(const RavuPath& path, int kind, int number);

}  // namespace vocabfiles
