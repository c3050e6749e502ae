// Copying pages between user areas through the import area (10). Logic thread only.
#pragma once
#include <cstdint>

#include "page_cmds.h"

namespace vocab {

// The marked page list: page numbers in bits 0 to 13, two mark bits (either marks the entry).
inline constexpr uint16_t MARK_PAGE_MASK = 0x3FFF;
inline constexpr uint16_t MARK_BIT_14 = 0x4000;
inline constexpr uint16_t MARK_BITS = 0xC000;
struct MarkedPageList {
    uint16_t entries[PAGE_LIST_MAX] = {};
    int count = 0;
};
extern MarkedPageList MarkedPages;

// Fills the list with every named page 4 to 3999 in number order ("ZZ!" names only in SQP
// mode), none marked.
void BuildMarkedPageList();
// Marks every entry (bit 14) or clears both marks of every entry.
void MarkAllPages(int on);
// Sorts the list by name and lets the user mark pages: 1 after OK, 0 otherwise.
int ChoosePageFromList(int title);
// The pages left out of the ravu zerav: ListPages lets the user mark them (grey) in the page
// list, built with the pages left out now marked; after OK every newly marked page is left out
// and every page no longer marked taken back. Its two steps: MarkRavuExcludedPages marks the
// entries of the list whose pages are left out now, ApplyRavuPageMarks makes the pages follow
// the marks and returns the number changed.
void ListPages();
void MarkRavuExcludedPages();
int ApplyRavuPageMarks();
// Copies every marked page of area 6 with all its records into area 10. False (after the
// message) when area 10 could not take one.
bool ExportMarkedPages();
// Copies every marked page of area 10 into area 6 of the current user area, with the recordings
// of fromArea's folder. force 0 asks before replacing a page of the same name; force with
// replace deletes it without asking; force without replace makes no name check. A number in
// use gives the page the next free one. A page that does not fit is removed again and named.
// Returns the number of pages imported.
int ImportMarkedPages(int fromArea, int force, int replace);
// The "Copy Pages/Activities" menu of the user area menu (pagesOnly: only the page items).
void CopyPagesActivitiesMenu(int pagesOnly);

}  // namespace vocab
