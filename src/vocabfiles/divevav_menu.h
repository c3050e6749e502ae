// The Zirerururi Divevav menu: the teacher's masking screen with the unmasked words on the
// left and the masked words on the right (the sequence lists of seqlists.h), its advanced
// options, and the variant opened from the masking-on-the-fly screen. DivevavStart,
// VocabMaskReset and ShowVocabMaskState are declared in VocMask.h.
//
// Logic thread only.
#pragma once
#include <string>
#include <vector>

namespace vocabfiles {

// Panel geometry (pixels).
inline constexpr int DV_PANEL_TOP = 146;
inline constexpr int DV_PANEL_BOTTOM = 505;
inline constexpr int DV_LEFT_PANEL_X = 5;
inline constexpr int DV_RIGHT_PANEL_X = 444;
inline constexpr int DV_PANEL_WIDTH = 351;
inline constexpr int DV_PANEL_HEIGHT = 360;
inline constexpr int DV_FIRST_ROW_TOP = 151;
inline constexpr int DV_TRACK_TOP = 150;
inline constexpr int DV_TRACK_HEIGHT = 352;
inline constexpr int DV_THUMB_TOP = 151;
inline constexpr int DV_THUMB_BOTTOM = 481;
// Colour words (red in the low byte): the panel with the focus, the other, a selected row.
inline constexpr uint32_t DV_FOCUS_COLOUR = 0x9BE3EB;
inline constexpr uint32_t DV_PANEL_COLOUR = 0xDDDDDD;
inline constexpr uint32_t DV_SELECTED_COLOUR = 0xFF3300;

// Rows per page, their pitch and height in the current list style.
int DivevavPageRows();
int DivevavRowPitch();
int DivevavRowHeight();

// The top of the scroll thumb for a list of count entries showing a page from row first; -1
// when the list needs no scroll bar.
int DivevavThumbTop(int count, int first, int page);
// The first row a touch at y on the scroll bar shows: by the touch's place on the track, or,
// when that is the row shown already, one page towards the touch (up when y is at most 10
// below the thumb's top). Never below 0; -1 when nothing is to change.
int DivevavScrollTarget(int count, int page, int first, int y, int thumbTop);
// The phrases of a spelled text: blanks collapsed, other characters dropped, lower case,
// split at punctuation other than the apostrophe, the hyphen and 0xB3, blanks at both ends
// of a phrase removed; phrases over 32 characters and empty ones left out.
std::vector<std::string> DivevavSpellPhrases(const char* text);
// The touch hook of the menu while the lists are shown: 1 when the touch was taken.
int ListPenHandler(int x, int y);

// The lists' menu opened from the masking-on-the-fly screen.
void DivevavOnTheFlyMenu();

}  // namespace vocabfiles
