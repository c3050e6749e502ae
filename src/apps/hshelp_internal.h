// What the help viewer's files share among themselves: reading a line of a help file and
// looking at marker lines, drawing pages and the contents, the viewer's screens.
#pragma once
#include <cstdint>

#include "hshelp.h"

namespace apps {

// One line read from a help file: its text (a marker line cut to its '{' ... '}'), where it
// starts and where the next line starts.
struct HelpLine {
    char text[HELP_LINE_SIZE + 1] = {};
    int32_t offset = 0;
    int32_t next = 0;
    int length = 0;          // the text's length as read (127: a piece of a longer line)
    bool marker = false;
};
// Reads the line at the position as the program's ReadLine does: at most 127 bytes, up to a
// CR (an LF right after it skipped); false at the end of the file.
bool HelpReadLine(HelpText& file, HelpLine& line);
// The place of the reference in a marker, matched whole (the character after it does not
// continue it: no digit after a trailing digit, no letter after a trailing letter); null when
// absent.
const char* HelpFindRef(const char* marker, const char* ref);
bool HelpMarkerHas(const char* marker, char letter);

// Whether a line at this offset lies inside the table of contents.
bool HelpInContents(int32_t offset);

// The text lines of a page whole (a long line in the large font is one), for speech.
bool HelpPageTextLines(int page, std::vector<HelpScreenLine>& lines);

// Drawing (hshelp_pages.cpp). HelpDrawPage draws the page holding the offset and makes it
// current (negative, after "No Help available", when there is none); HelpDrawContents the
// contents page holding the selected entry (0 when that page starts past the contents).
int HelpDrawPage(int32_t offset);
int HelpDrawContents();
// The match on the screen: the characters inverted.
void HelpShowMatch();
// The contents row of the page shown, inverted (highlight) or put back.
void HelpInvertContentsRow(int row);
// The first entry index of the contents page holding an entry.
int HelpContentsPageStart(int entry);

// Speech (hshelp_speech.cpp): speaks a page or, with contents, the contents page holding the
// selected entry.
void HelpSpeakPage(int page, int contents);

// The search with its progress panel and what it shows (hshelp_pages.cpp).
void HelpFind();

}  // namespace apps
