// The help viewer: tool and menu help, the on-line manual and the lesson plan, read from the
// three help files on the storage card, shown page by page, searched and spoken.
//
// A help file is 8-bit text in CR LF lines. A line holding both '{' and '}' is a marker line
// (only its text from the first '{' to the last '}' counts; it is never shown or spoken):
//   {T022 B} ... {T022 E}      the topic of function code 22 (begin, end)
//   {M1078 B} ... {M1078 E}    the topic of menu 1078; {M1078:2} inside it starts item 2's page
//   {Document B} ... {Document E}, {Lesson B} ... {Lesson E}   the manual and the lesson plan
//   {C B} {C1} entry {C2} entry ... {C E}   the manual's table of contents ('P' in the lesson
//                              plan); {C1} in the body marks the place of entry 1
// The first text line after any marker is a heading.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


namespace apps {

// ---------------------------------------------------------------- the entry points

// Allocates the viewer's three buffers when allocate is nonzero (once, at start-up); in every
// case zero-fills them.
void HelpAllocBuffers(int allocate);
// Frees the buffers (at shutdown).
void HelpFreeBuffers();

// The one entry of the help viewer; returns when the viewer is closed. help_type is a
// function code: ONLINE-MANUAL (30) opens the manual, LESSON-PLAN (90) the lesson plan, any
// other the tool help of that code; with a topic (a menu number) the menu's help instead, at
// its item sub when nonzero (help type 0 is allowed only with a topic).
void ShowHelp(int help_type, int topic, int sub);

// The message line of the viewer running, or, outside the viewer, the question for the key
// to explain (ask 1) and the message line that was there before it (ask 0).
void HelpShowTitle(int ask);

// ---------------------------------------------------------------- sizes

inline constexpr int HELP_PAGE_ENTRIES = 2048;       // page table: file offsets, a 0 ends the list
inline constexpr int HELP_SPEECH_SIZE = 10240;       // the text of a page handed to speech
inline constexpr int HELP_CONTENTS_ENTRIES = 512;    // contents table: number and offset
inline constexpr int HELP_LINE_SIZE = 127;           // a line is read in pieces of this many bytes
inline constexpr int HELP_FIND_SIZE = 256;
inline constexpr int HELP_REF_SIZE = 81;             // a topic reference: 80 characters and the zero
inline constexpr int HELP_SMALL_LINE_HEIGHT = 12;    // the 8 x 12 font
inline constexpr int HELP_LARGE_LINE_HEIGHT = 25;    // the 15 x 25 font
inline constexpr int HELP_LARGE_BREAK_LENGTH = 46;   // large font: a line this long is broken
inline constexpr int HELP_LARGE_BREAK_FROM = 35;     // ... at the first blank from this position

inline constexpr const char* HELP_TOOLS_FILE = "\\Storage Card\\HELP\\TOLVERN.HLP";
inline constexpr const char* HELP_MANUAL_FILE = "\\Storage Card\\HELP\\TOLVERN.MAN";
inline constexpr const char* HELP_LESSON_FILE = "\\Storage Card\\HELP\\LESSON.TXT";

// ---------------------------------------------------------------- the engine

struct HelpContentsEntry {
    int32_t number;   // from the marker before the entry's line; 0 when it had none
    int32_t offset;   // where the body marker of that number was seen; 0 until then
};

// A help file's bytes, read whole when a request opens it, and the reading position.
struct HelpText {
    std::string bytes;
    int64_t pos = 0;
    bool open = false;
    // Moves the position; false (and the position kept) outside the file.
    bool Seek(int64_t offset);
    int64_t Tell() const { return pos; }
};
inline constexpr int64_t HELP_FILE_MAX = 16 * 1024 * 1024;   // a larger file is refused

struct HelpMatch {
    int page = -1;    // page index, or the contents entry index in a contents search
    int line = -1;    // screen line on the page (0 for a contents entry)
    int col = -1;
    bool valid() const { return page >= 0; }
};

// The buffers (null before HelpAllocBuffers(1) and after HelpFreeBuffers).
extern int32_t* HelpPages;
extern char* HelpSpeech;
extern HelpContentsEntry* HelpContents;

// The viewer's state: one request at a time.
struct HelpState {
    HelpText file;
    char kind = 0;                    // 'T', 'M', 'D', 'L'; 'C' and 'P' while the contents show
    char ref[HELP_REF_SIZE] = {};     // the topic reference
    int document = 0;                 // the manual or the lesson plan
    int font = 0;                     // 0 the 8 x 12 font, 1 the 15 x 25 font
    int lines_per_page = 28;
    int page = 0;                     // current page index
    int last_page = -1;               // -1: no page
    int32_t topic_end = 0;            // the offset after the end marker; 0: none seen
    int32_t sub_offset = 0;           // the first line of the sub-topic asked for
    int32_t contents_start = 0, contents_end = 0;
    int contents_count = 0;
    int selected = 0;                 // the selected contents entry
    char find[HELP_FIND_SIZE + 1] = {};
    HelpMatch match, prev_match;
    int scope = 1;                    // 1 "All Text", 0 "Headings"
    int open_manual = 0;              // Go To Manual ended the topic viewer
    // The document viewer's contents navigation.
    int contents_nav = 0;
    int selection_valid = 0;
    int highlight_row = 2, prev_highlight_row = 2;
    int goto_page = 0;
    // What indexing met: the begin and end markers, and the tables' bounds reached.
    int begun = 0, ended = 0, pages_cut = 0, contents_cut = 0, long_lines = 0;
};
extern HelpState Help;

// The file of a kind letter ("" for an unknown kind).
const char* HelpFileOf(char kind);
// The contents marker letter of a document kind: 'C' for the manual, 'P' for the lesson plan.
char HelpContentsLetter(char kind);
// Reads a help file whole: false when it is missing, unreadable or larger than HELP_FILE_MAX.
bool HelpLoad(const char* device_path, HelpText& text);
// Sets up a request: the kind, the reference, the document flag; the file of the kind is
// read (path: the device path, or null for the kind's own). False when it cannot be.
bool HelpOpen(char kind, const char* ref, const char* path = nullptr);
void HelpClose();

// Builds the page table (and with contents, the contents table) of the current topic from
// the file's start: 0, or -1 when a seek fails. Lines per page follow the font and the
// document flag.
int HelpIndexTopic(int with_contents);
int HelpLinesPerPage();
int HelpLineHeight();
int HelpCharWidth();
// The page holding a file offset: the last page starting at or below it (-1 with no pages).
int HelpPageOf(int32_t offset);

// One line of a page as it shows on the screen (a long line in the large font is two).
struct HelpScreenLine {
    std::string text;
    bool heading = false;
};
// The screen lines of a page: marker lines skipped, reading stopping at the topic's end, the
// next page's start or the lines per page. False when the page does not exist or the file
// cannot be read.
bool HelpPageLines(int page, std::vector<HelpScreenLine>& lines);
// The contents entries shown on the contents page that holds entry index first: up to lines
// per page + 1 entry texts; returns the index of the first one (-1 when there are none).
int HelpContentsPage(int entry, std::vector<std::string>& lines);
// The screen pieces of a text line in the current font: in the large font a line of 46
// characters or more is broken at the first blank at or after its 36th character.
std::vector<std::string> HelpSplitLine(const std::string& line);

// The text of a page for speech (in HelpSpeech, at most HELP_SPEECH_SIZE - 1 characters):
// the page at index page, or with contents set the contents page holding entry page.
const char* HelpSpeechTextOf(int page, int contents);
// Rewrites one line in place for speech; size is the buffer's size, the text never grows past
// size - 1 characters.
void SpeakableHelpText(char* line, size_t size);

// Searches for Help.find after the previous match (text pages, or the contents entries with
// contents set), wrapping once: true with Help.match set, false when the text is nowhere.
bool HelpFindNext(int contents);

}  // namespace apps
