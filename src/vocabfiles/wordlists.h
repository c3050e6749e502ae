// Word Lists: plain text files of words ("\Storage Card\WordLists\<name>.txt", 8-bit text,
// one word or phrase a line, CR LF) that unmask every masking-list entry whose word they hold.
// Their import from removable storage (the words extracted, sorted, written once each), saving
// the unmasked words as a list, renaming, deleting, backing up, the default lists, applying a
// list with the words it could not find, and the mask status line that names the list in use.
//
// Every reader of a list file reads it a line at a time, keeps a bounded part of each line and
// stops after WORD_LIST_MAX_WORDS words or lines, so a file of any size or content is safe.
//
// Logic thread only.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vocabfiles {

inline constexpr const char* WORD_LIST_FOLDER = "\\Storage Card\\WordLists\\";
// Where the device keeps its own lists, which RestoreDefaultWordLists copies.
inline constexpr const char* DEFAULT_WORD_LIST_FOLDER = "\\Storage Card\\VOC\\DEFAULT\\WordLists\\";
inline constexpr const char* REJECTED_WORDS_FOLDER = "\\USB Storage\\";
inline constexpr int WORD_LIST_MAX_WORDS = 5000;
inline constexpr int WORD_LIST_NAME_MAX = 32;
inline constexpr size_t WORD_LIST_IMPORT_LINE = 255;   // longest line an import reads

// Cuts a text into lines as the list readers take them: a line ends at LF, at CR or at CR LF;
// at most keep bytes of a line are kept (with *cut telling that the line was longer) and the
// line ends at its first NUL byte. Fed in pieces of any size; Finish gives the last line
// when the text did not end with a line end. fn returns false to stop.
class WordListLines {
public:
    using Fn = std::function<bool(const std::string& line, bool cut)>;
    WordListLines(size_t keep, Fn fn) : keep_(keep), fn_(std::move(fn)) {}
    // False once fn asked to stop.
    bool Feed(const char* data, size_t n);
    void Finish();

private:
    bool Emit();
    size_t keep_;
    Fn fn_;
    std::string line_;
    bool cut_ = false, nul_ = false, afterCr_ = false, pending_ = false, stopped_ = false;
};
// Reads a device file through WordListLines in pieces; false when it cannot be opened.
bool ReadWordListFile(const std::string& path, size_t keep, const WordListLines::Fn& fn);

// The words of a text as an import takes them: every byte 146 becomes an apostrophe, each line
// (at most 255 bytes) gives the word it speaks (the index's word rules; a line that speaks
// none is dropped); reading stops at WORD_LIST_MAX_WORDS words (*full set when a further word
// was left out).
std::vector<std::string> ExtractWordListWords(const std::string& text, bool* full = nullptr);
// The file a Word List import writes of words: sorted without regard to case (as wide
// texts), each one once, each followed by CR LF.
std::string SortedWordListText(std::vector<std::string> words);
// Builds a Word List file from any text file: 1 when written; 0 when the source cannot be
// opened (message 2301 says so) or the destination cannot be written. More than 5000 words
// are refused after the first 5000 (message 831).
int SortWordListFile(const char* source, const char* destination);

// Fills MaskNames with the names of the list files matching the pattern (null: every file of
// the Word List folder): each name without its extension, names over 32 characters (or with
// an empty or over-long part before the first '.') skipped, at most 4000. 0 when the folder
// cannot be listed.
int ListWordListFiles(const char* pattern);
// The file of a list name; empty for a name that cannot be a list's (empty, over 32
// characters, separators, wildcards, control bytes, "..").
std::string WordListPath(const std::string& name);

// Lets the user pick text files on removable storage and imports each under a name asked for.
void ImportWordListFiles();
// The name entries show the spelling page and make it current: this keeps the page and mode
// that were current when it was made and makes them current again, without drawing, when it
// goes, so that a menu's later redraw of the screen under it does not bring back the keyboard.
class KeepPageUnderMenu {
public:
    KeepPageUnderMenu();
    ~KeepPageUnderMenu();
    KeepPageUnderMenu(const KeepPageUnderMenu&) = delete;
    KeepPageUnderMenu& operator=(const KeepPageUnderMenu&) = delete;

private:
    const int page_;
    const int mode_;
};

// Saves the unmasked words as a Word List under a name asked for, or renames the list oldName
// (rename 1). 1 when saved or renamed.
int SaveWordList(int dialog, int rename, const char* oldName);
// Saving without dialogs: the unmasked words in list order, each once, at most 5000; the list
// in use becomes this one. 1 when written.
int SaveWordListNamed(const char* name);
// The chooser's choice (MaskNames.chosen) deleted, renamed or copied to removable storage.
int ConfirmDeleteSelectedWordList();
int ConfirmRenameSelectedWordList();
void BackupSelectedWordList();
// addMissingOnly 0: every list file is deleted and the device's defaults copied in (an erase
// or the default rebuild); 1: only the defaults that are missing are copied (a vocabulary
// loaded from a file, which cannot carry the teacher's lists).
void RestoreDefaultWordLists(int addMissingOnly = 0);

// What applying a list did.
struct WordListApply {
    int unmasked = 0;                     // entries unmasked
    int lines = 0;                        // lines read
    bool tooLong = false;                 // a 5001st line was left unread
    std::vector<std::string> rejected;    // words no entry has (at most 5000)
};
// Applies the list file to the masking lists (which must be built): unless merging, the whole
// vocabulary is masked first; every entry whose word equals a line without regard to case is
// unmasked with its records' marks. False when the file cannot be opened.
bool ApplyWordListPath(const std::string& path, int merge, WordListApply* result);
// The same over a list's text.
WordListApply ApplyWordListText(const std::string& text, int merge);
// Applies the list MaskNames.name[index] (the sets menus and the list chooser) with the
// messages (the rejected words offered to be saved), sets the list in use. 1 when applied.
int ApplyWordList(int dialog, int merge, int index);
// Applies the named list as ApplyWordList does, without dialogs.
int ApplyWordListNamed(const std::string& name, int merge, WordListApply* result);
// Writes the rejected words to the file (path on removable storage), then says how many were
// saved or that the file could not be written. 1 when written.
int SaveRejectedWords(const std::string& path, const std::vector<std::string>& words);
// The rejected-words file of a list: "\USB Storage\Rejected words <user area> <list>.txt".
std::string RejectedWordsPath(const char* listName);

// The mask status text: which list is in use and whether it changed, or that none is loaded
// (and, on a second line, that some words are masked). oneLine turns line feeds into blanks.
std::string MaskStatusText(bool oneLine);
// Draws the status text in its rectangle (4, 73) to (384, 134); with onlyWhileMasking it is
// drawn only while masking is on.
void DrawMaskStatus(int onlyWhileMasking = 0);
void ClearMaskStatus();

}  // namespace vocabfiles
