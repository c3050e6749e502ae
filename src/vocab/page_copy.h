// Making pages: the new-page command with its layouts, and copying a page whole (every key
// record with all its parts, recordings, category prompts, the see-through map and the scan
// pattern) into a new page of the same user area. Logic thread only.
#pragma once
#include <cstdint>

namespace vocab {

// The layouts a new page can take, in the order offered, and their labels.
inline constexpr int NEW_PAGE_LAYOUTS = 6;
inline constexpr int NewPageLayouts[NEW_PAGE_LAYOUTS] = {4, 2, 3, 1, 7, 5};
inline constexpr const char* NewPageLayoutLabels[NEW_PAGE_LAYOUTS] = {"4", "8", "15", "45", "60", "84"};
// The index of a Locations value in NewPageLayouts (the 45-key entry for one not offered).
int NewPageLayoutIndex(int locations);

// Copies one record with all its parts from one area and key to another; the writer's result
// (DB_ABSENT when the source has none, nothing written then).
int CopyRecordWhole(int fromArea, const uint8_t* fromKey, int fromLen, int toArea, const uint8_t* toKey, int toLen);

// Fills page target (its number already taken) from page source under the name: header with the
// source's layout and scene, then the page's records and recordings. A page that cannot be
// finished (full area, full card) is removed again and named in a message. True when copied.
bool CopyPageInto(int source, int target, const char* name);

// The page the running new-page command makes.
struct PageCopyState {
    // The page made by the running new-page command (0: none) and its name.
    int32_t NewPageNumber = 0;
    char NewPageName[33] = {};
};
// Copies page source into the new page and opens the page editing screen on it; with a new
// header that cannot be written, it stops with the message.
void CopyPage(int source);

}  // namespace vocab
