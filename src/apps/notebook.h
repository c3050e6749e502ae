// Notebooks: named texts of up to 1,000,000 characters written in the notebook editor, one
// folder of them per user area:
//   "\Storage Card\Notebooks\A\NAME.txt"       the text, 8-bit, no header
//   "\Storage Card\Notebooks\A\NAME.tmp"       the autosave backup of the text
//   "\Storage Card\Notebooks\A\Info\NAME.nif"  the view top, selection anchor and caret (three
//                                              32-bit little-endian words)
//   "\Storage Card\Notebooks\A\Info\NAME.tmp"  the autosave backup of the info
// A notebook whose text file is read-only is locked. One notebook at a time is open; its name is
// the CrntNotebook setting, stored as soon as it changes. The autosave timer (every 600 s) notes
// that a copy is due; the logic thread's next idle round copies the changed text into the
// autosave buffer and a writer thread writes it to the backup, which the next open offers to
// restore.
//
// Threads: everything runs on the logic thread except the timer's tick (software-timer thread:
// it only raises a flag) and the writer thread (it reads the buffer only after the logic thread
// handed it over, and hands it back when written).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace apps {

inline constexpr int NOTEBOOK_NAME_MAX = 30;
inline constexpr int NOTEBOOKS_MAX = 1000;
inline constexpr int NOTEBOOK_TEXT_MAX = 1000000;

// The view top, selection anchor and caret saved beside a notebook.
struct NotebookInfo {
    int32_t top = 0, anchor = 0, caret = 0;
    bool operator==(const NotebookInfo&) const = default;
};
// Decodes an info file's bytes (false unless exactly 12 bytes, each value within 0 to the
// text length); encodes them.
bool NotebookInfoDecode(const std::string& bytes, int text_len, NotebookInfo* info);
std::string NotebookInfoEncode(const NotebookInfo& info);

// Whether a name may name a notebook: 1 to 30 characters, no path separators, no "..", no
// wildcards or control bytes, and not only dots and blanks.
bool NotebookNameValid(const char* name);
// The text path (backup: ".tmp") and the info path; area -1 for the current area. Empty when
// the name is not valid or the path would be 261 characters or more.
std::string NotebookPath(const char* name, int area, bool backup);
std::string NotebookInfoPath(const char* name, int area, bool backup);
// The folder of an area's notebooks with its trailing backslash.
std::string NotebookFolder(int area);

// The change detector of the open text: CRC-32 (a byte sum misses reordered text).
uint32_t NotebookChecksum(const char* text, size_t length);

// The names of an area's notebooks (area below 1: the current one), sorted without regard to
// case; names of 31 characters or more are left out; at most 1000.
std::vector<std::string> NotebookList(int area);
int NotebookCount(int area);

// Start-up and shutdown of the autosave; the logic thread's idle call that makes the copy the
// timer asked for.
void NotebookStartAutosave();
void NotebookStopAutosave();
void NotebookAutosaveIdle();
// The autosave copy itself (the logic thread): 1 when a copy was handed to the writer, 0 when
// nothing had changed or the writer was still busy with the last one (the tick is skipped).
int NotebookAutosaveNow();
// Waits until the writer has written the last copy (tests and shutdown).
void NotebookAutosaveDrain();

// Closes the open notebook and deletes every notebook of the current user area.
void NotebookDeleteAll();
// Opens a notebook by name into the notebook editor (keep_view: the current editor stays as
// it is); 1 when its text was loaded.
int NotebookOpen(const char* name, int keep_view);
// Whether a notebook is open: the CrntNotebook setting names one.
bool NotebookIsOpen();
// Stores the open notebook's name and the current editor (CrntNotebook, WhichEdit) in the user
// area's settings file at once, the file's other settings as they are. Opening, making,
// renaming, deleting and closing a notebook store them, so that after a crash the next start
// opens the notebook that was open and offers its backup.
void NotebookStoreSettings();
// Set while the open notebook is locked (read-only); the editor refuses changes.
extern std::atomic<int32_t> bNotebookReadOnly;
// Saves the open notebook: 1 when nothing was to be done or it was saved, 0 when the user
// declined, -1 when it could not be written (the person is told; the text stays unsaved and
// the backups stay).
int NotebookSave(int force);
// Before a change of user area or a transfer: saves the open notebook (forced unless ask); 0
// when it could not be written or the user declined.
int NotebookFlush(int ask);
// Copies every notebook file of area a into the folder of area b.
void NotebookCopyFolder(int a, int b);
// Saves the open notebook as the device goes down (never asks).
void NotebookPowerOff();

// NOTEBOOK-MENU, PRINT-NOTEBOOK, OPEN-NOTEBOOK, CLOSE-NOTEBOOK, SPEAK-NOTEBOOK, SAVE-NOTEBOOK
// (1 when saved) and HIDE/SHOW-NOTEBOOK (1 when switched). Closing asks whether a changed text
// is to be saved: 1 when closed (or none was open), 0 when the text could not be written and
// the notebook stays open with it.
void NotebookMenu();
void NotebookSendText();
int NotebookReopen();
int NotebookClose();
void NotebookSpeakFile(const char* name);
inline int NotebookSave() { return NotebookSave(1); }
int NotebookToggleView();

// The current area's notebooks under the title prompt (and the second one, or 0): 1 with the
// chosen name in name (at most size - 1 characters), 0 when cancelled or there are none.
int ChooseNotebook(char* name, int size, int prompt, int prompt2);

// The chooser's page arithmetic (14 names a page).
inline constexpr int NOTEBOOK_PAGE = 14;
int NotebookChooserNext(int first, int count);
int NotebookChooserPrevious(int first, int count);
int NotebookChooserItems(int first, int count);

}  // namespace apps
