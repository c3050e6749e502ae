// Services of the neighbouring modules that the record database and its area files call:
// the key grid, pages, user areas and activities of the vocabulary store, the vocabulary
// tools (Ravu Zerav, masks, toolbox, scenes), prediction files, recorded speech, the phone
// book, reminders, notebooks and the toolkit's panels. Those that are not built yet do the
// least the database needs of them and leave a "stub" line in the trace; their modules
// replace them as they are built.
#pragma once
#include <atomic>
#include <cstdint>

namespace frame {
class SettingsFile;
}

namespace vocab {

// ---- vocabulary store: key grid (slot = row * 16 + column), pages, areas, activities

// Rows and columns of the key grid of a Locations value: 2 gives 2 x 4, 3 gives 3 x 5, 4
// gives 2 x 2, 5 gives 7 x 12, 7 gives 6 x 10, any other value 5 x 9. Returns the rows.
int GetGridSize(int locations, int* rows, int* columns);
// Writes the section of the grid key at slot into the open key-definition file.
void WriteKeySection(int slot, frame::SettingsFile& file, int row, int column);
// Reads KEYS.n of the current folder into the grid; 1 read, 0 no file.
int ReadKeyDefFile(int n);
// A grid key's contents (its stored message; "" for an icon key) and its icon number.
const char* KeyContentsAt(int slot);
int KeyIconAt(int slot);
// Gives a grid key new contents.
void KeyContentsSet(int slot, const char* contents);
// Enters a key location (row << 4 | column) in the icon-to-key table under an icon (0..143).
void IconKeyTableSet(int icon, int location);
// Resets the grid to the default keys of the overlay size.
void LoadAreaKeys();
// Empties the pages (area 6) and the page-name table.
void ResetPages();
// Rebuilds the activity index table from the activity headers.
void BuildActivityIndex();
// Deletes the icons the user imported.
void DeleteImportedIcons();
// "Not enough memory to store this item" in a one-button box.
void ShowDatabaseFull();

// ---- vocabulary files and tools

// Non-zero while a vocabulary transfer or file load runs.
extern std::atomic<int32_t> doing_mti;
void RavuAreaInit(int allocate);
void RavuAreaFree();
int RavuReadFile(int slot);
int RavuWriteFile(int slot);
// Rebuilds the Ravu Zerav index, showing its message in the given progress panel (0: none).
void RavuRebuild(int panel);
// Non-zero when the message speaks a non-empty word, which is left in word (33 bytes).
int MessageHasWord(const char* message, char* word);
void VocabMaskReset(int area);
void VocabMaskOnSave();
void MtiLoadToolbox();
void SceneDeleteFiles(int scene, const char* name);

// ---- language engine, speech, communication, user applications

int SavePredictionFiles();
void RspDeleteAll(int service, int letter, int number, int digit);
extern std::atomic<int32_t> bPhoneBookExists;
void PhoneBookSave();
void PhoneBookClear();
void RemindersSave();
void NotebookDeleteAll();

// ---- toolkit: the progress panel

// Opens a panel with the text of a prompt; its handle (> 0), or 0 when none could be shown.
int ProgressOpen(int prompt);
void ProgressMessage(int panel, int prompt);
void ProgressStep(int panel);
void ProgressClose(int panel);
// True while any progress panel is open.
bool ProgressIsOpen();

}  // namespace vocab
