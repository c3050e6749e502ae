// Services of the neighbouring modules that the record database and its area files call:
// the key grid, pages, user areas and activities of the vocabulary store, the vocabulary
// tools (Ravu Zerav, masks, toolbox, scenes), prediction files, recorded speech, the phone
// book, reminders and notebooks. Those that are not built yet do the
// least the database needs of them and leave a "stub" line in the trace; their modules
// replace them as they are built.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "activity.h"
#include "keys.h"
#include "page.h"

namespace frame {
class SettingsFile;
}
namespace plat {
class DC;
}
namespace ui {
class ProgressBox;
}

namespace vocab {

// ---- vocabulary store: the key grid (keys.h), pages (page.h) and activities (activity.h)
// give the database GetGridSize, WriteKeySection, ReadKeyDefFile, KeyContentsAt, KeyIconAt,
// KeyContentsSet, IconKeyTableSet, LoadAreaKeys, ResetPages and BuildActivityIndex.

// Deletes the icons the user imported.
void DeleteImportedIcons();
// "Not enough memory to store this item" in a one-button box.
void ShowDatabaseFull();
// The SQP mode switch of the maintenance menu's "SQPs Menu".
extern std::atomic<int32_t> bSqpMode;
// Communication mode's grid: the icon-sequence keys and the activity row.
void DrawSeqKeys();
void DrawActivityRow(int maskView, int drawMode);

// ---- vocabulary files and tools

// Non-zero while a vocabulary transfer or file load runs.
extern std::atomic<int32_t> doing_mti;
void RavuAreaInit(int allocate);
void RavuAreaFree();
int RavuReadFile(int slot);
int RavuWriteFile(int slot);
// Rebuilds the Ravu Zerav index, showing its message in the given progress panel (null: none).
void RavuRebuild(ui::ProgressBox* panel);
// Non-zero when the message speaks a non-empty word, which is left in word (33 bytes).
int MessageHasWord(const char* message, char* word);
void VocabMaskReset(int area);
void VocabMaskOnSave();
void MtiLoadToolbox();
void SceneDeleteFiles(int scene, const char* name);
// Frees the vocabulary masks' sequence lists.
void FreeSequenceLists();
// Takes a page (kind 144) or an activity (kind 240) back into the Ravu Zerav.
void RavuIncludeItem(int number, int kind);
// Whether vocabulary masking hides a page key; set while the masking screen is open.
int IsPageKeyMasked(int page, int location);
extern std::atomic<int32_t> bMaskingScreen;
// The scene of the page made current (its 32-byte definition); places the scene picture over
// the grid (0 when the picture is not available); tells the user that it is not.
void ReadSceneDefHeader(const uint8_t* scene);
int SceneComputeRect(plat::DC* target);
void ScenePictureMissing();

// ---- language engine, speech, communication, user applications

int SavePredictionFiles();
// The page communication mode returns to; the home page, the spelling page in one-word mode,
// the icon sequence's reset and the prediction list's visibility.
extern int32_t CommReturnPage;
void GoHome(int force);
void GotoSpellPageOneWord();
void SeqReset(int loadTheme, int keepRow, int redraw);
void WpSetVisible(int visible);
// Access methods: scanning starts on what is drawn now.
void ScanStart(int flag);
// The usage data log: a page change.
void DataLogPageChange(int page);
// Recorded messages: the file of a key ("\Storage Card\RSP\" + area digit + "\" (not for
// the letters T, E, C, U, R), the type letter, two hexadecimal digits a key byte, ".WAV"),
// deleting it, and deleting every recording of an area (letter 0), of a type (number -1) or
// of one page or activity (area digit 0: the current user area).
std::string RspFilePath(const uint8_t* key, int keyLen, int letter);
void RspDelete(int service, const uint8_t* key, int keyLen, int letter);
void RspDeleteAll(int service, int letter, int number, int digit);
extern std::atomic<int32_t> bPhoneBookExists;
void PhoneBookSave();
void PhoneBookClear();
void RemindersSave();
void NotebookDeleteAll();

}  // namespace vocab
