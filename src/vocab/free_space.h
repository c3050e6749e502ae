// The free space of the vocabulary volume and the check that refuses a change when it is
// too small.
#pragma once
#include <cstdint>

namespace vocab {

// What the vocabulary volume must keep free, in bytes.
inline constexpr uint32_t VOC_SPACE_RESERVE = 2500000;
// The free bytes of the volume of "\Storage Card\VOC\" less the reserve, 0 when that is not
// positive. A volume with more than 4 GB free counts as 4 GB free (the count is 32-bit).
uint32_t VocFreeSpace(int ignored);
// The same from a given count of free bytes (-1: the volume could not be asked).
uint32_t VocFreeSpaceFrom(int64_t free_bytes);
// 1 when VocFreeSpace is above 0; otherwise the error buzz, the prompt "Not enough total
// memory available!" in a box with the OK button, and 0.
int CheckVocSpace();

}  // namespace vocab
