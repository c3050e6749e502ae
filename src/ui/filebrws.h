// The file browser and the file commands. BrowseFiles lets the user pick one file, several files
// or a folder on the removable storage ("\USB Storage" and "\SD Card") through a menu of twelve
// entry keys (pages of twelve) and eight command keys, with a details panel per entry and a
// media watch that follows storage being plugged in or pulled. Callers read the choice with
// BrowserGetPath and BrowserNextFile. The File Organizer menu copies, moves and deletes files
// through it; AskFileName is the program's file-name entry with its character check.
//
// The list: folders first, then files, each in case-insensitive order (Latin-1); at most
// MAX_BROWSE_ENTRIES entries, names of more than 128 characters are not listed. A file is
// listed when all files are shown or its name matches one of the patterns ('*' and '?', any
// case: "*.mp3" matches "B.MP3").
//
// Threads: everything runs on the logic thread. The media poll runs on the software-timer
// thread but only looks: when the list has to change it hands the change to the logic thread
// (the browse menu's input), which refills the list and redraws.
//
// Failures of the file commands (copy, move, delete, creating a folder) are reported to the
// user with the path; a failed copy or move leaves the source and an existing target as they
// were.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "menu.h"

namespace ui {

inline constexpr int MAX_BROWSE_ENTRIES = 8065;
inline constexpr int BROWSE_NAME_MAX = 128;      // longest listed name
inline constexpr int BROWSE_PATH_SIZE = 261;     // a folder path of at most 260 characters
inline constexpr int BROWSE_PAGE = 12;           // entry keys of a page
inline constexpr int BROWSE_COMMANDS = 8;        // command keys, items 0 to 7
inline constexpr int BROWSE_MENU_ITEMS = BROWSE_COMMANDS + BROWSE_PAGE;
inline constexpr int MEDIA_POLL_PERIOD = 100;    // timer units of 10 ms

// One entry: byte 0 the chosen flag (bits 0 to 3) and the kind (bits 4 to 7: 0 file, 1 folder),
// then the zero-terminated name.
struct BrowseEntry {
    uint8_t flags;
    char name[BROWSE_NAME_MAX + 1];
    bool chosen() const { return (flags & 0x0F) != 0; }
    bool folder() const { return (flags >> 4) != 0; }
};
static_assert(sizeof(BrowseEntry) == 130);

class FileBrowser {
public:
    FileBrowser();

    // Sets the patterns: a list of zero-terminated patterns ended by an empty one ("*.mti\0\0"),
    // or null for all files. Patterns that no longer fit the pattern buffers are dropped
    // (reported).
    void SetFilter(const char* filter);
    // Allocates the entry list when missing; false when it cannot be had.
    bool EnsureList();
    // Fills the list from a folder (null, "" or "\" the root list of the removable storage):
    // the number of entries, 0 when there are none or the folder cannot be listed. Does not
    // draw.
    int Fill(const char* folder);
    // The entry at an index of the list (null outside it).
    const BrowseEntry* Entry(int index) const;
    // Frees the entry list.
    void FreeList();

    // The data, in the order of its record.
    char m_szFilePath[BROWSE_PATH_SIZE] = {};
    char m_szFilterText[128] = {};
    char m_szFilterSaved[128] = {};
    char m_szPatterns[128] = {};
    char m_szTitle[259] = {};
    int32_t m_bRoot = 1;
    int32_t m_iPageTop = 0;
    int32_t m_iCount = 0;
    int32_t m_iChosen = 0;
    std::unique_ptr<BrowseEntry[]> m_aNames;
    int32_t m_bAllFiles = 1;
    int32_t m_bSingle = 0;
    int32_t m_bAllSelected = 0;
    int32_t m_bFolder = 0;

    // The browse menu (number 1092): the eight command keys, then the entry keys of the page.
    MenuItem items[BROWSE_MENU_ITEMS] = {};
    MenuTab tab{1092, items};
};

// The one browser of the program.
extern FileBrowser Browser;

// The storage card's presence as the file browser polls it, and the browse's cancel flag.
struct MediaState {
    // The media watch: the timer (-1 when none), which media exist (bit 0 "\USB Storage", bit 1
    // "\SD Card"), the storage of the current folder (1 USB, 2 SD card, 0 other), 1 until the
    // first poll after a start.
    std::atomic<int32_t> media_timer{-1};
    std::atomic<int32_t> media_present{0};
    std::atomic<int32_t> media_current{0};
    std::atomic<int32_t> media_first{1};
    // Set by the browse menu's Cancel (and OK where OK counts as cancelled).
    std::atomic<int32_t> browse_cancelled{0};
};
extern MediaState mediaState;

// Lets the user pick (see the top of this file). start: a folder, or "" for the root list;
// filter: zero-terminated patterns ended by an empty one, or null; title: shown in the message
// line; several: choose several files; folder: choose a folder; fromMenu: called from within a
// menu. 1 when a choice was confirmed, 0 when cancelled or when nothing can be listed.
int BrowseFiles(const char* start, const char* filter, const char* title, int several, int folder, int fromMenu);
// The folder of the last browse (size bytes of buffer; 0 when it does not fit).
int BrowserGetPath(char* buffer, size_t size);
// The next chosen entry's name, from the first entry on: 1 with the name; after the last one
// the list is freed and the result is 0.
int BrowserNextFile(char* buffer, size_t size);
// Fills the list from a folder, sets the message line (title, folder and filter) and gives the
// number of entries.
int BrowserFillList(const char* folder);
// The media watch: starts the timer and polls once; the poll (timer thread) itself.
void BrowserStartMediaPoll();
void BrowserMediaPoll();

// Asks for a file name of at most maxLen characters (buffer: maxLen + 1 bytes) under the
// prompt, with the hint (may be null). Letters, digits, blanks and $ ^ - _ { } ~ ! # ( ) and
// 0x91 are allowed; another character is shown to the user and the name asked again. 1 with
// a valid name; 0 when cancelled or empty.
int AskFileName(FileBrowser* browser, char* buffer, int maxLen, int prompt, const char* hint);
// True for the characters AskFileName accepts.
bool ValidFileNameChar(unsigned char c);

// The "File Organizer" menu: copy, move and delete files on the removable storage.
void FileOrganizerMenu();
// Browses for files (from the transfer storage's root) and deletes each chosen one the user
// confirms.
void DeleteFilesDialog();

// The size of a file as the details panel shows it, in whole kilobytes rounded up ("0K" for
// an empty file).
int FileSizeKilobytes(uint64_t size);
// The details line of a file: the family and content of an MTI file's header (first 64 bytes,
// may be null for other files), the date of the last write and the size.
void FormatFileDetails(const char* name, const uint8_t* header, size_t header_size, int year, int month, int day,
                       uint64_t size, char* out, size_t out_size);

}  // namespace ui
