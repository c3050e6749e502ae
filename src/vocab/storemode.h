// Store mode's shared state and helpers, and the routines of its family that erase sequences
// and give partial sequences a key look of their own. Logic thread only.
#pragma once
#include <cstdint>

#include "dbase.h"
#include "page.h"

namespace vocab {

// The icon-sequence record a mid-sequence category lives under: this byte, then the partial
// sequence (at most 4 icons).
inline constexpr uint8_t MID_SEQ_CATEGORY_KEY = 0xC4;
// The first key byte of the spelling-area record that links a sequence to a dynamic activity.
inline constexpr uint8_t DYNAMIC_ACTIVITY_LINK_KEY = '0';
// The end code of the sequence entries of Store mode.
inline constexpr int STORE_SEQUENCE_END = 45;
// The theme icon that begins a themed store.
inline constexpr int STORE_THEME_ICON = 241;

// What Store mode and its family share while one of them runs.
struct StoreSharedT {
    int32_t theme = 0;                        // started with the second latched modifier on
    uint8_t screen[SCREEN_STATE_SIZE] = {};   // the screen to go back to
};
extern StoreSharedT StoreShared;

// The colour word of the icon key that carries an icon: its Color, bit 31 from its Transparent
// property, bits 24 to 30 from keep. NO_COLOR with keep's bits when no key carries it.
uint32_t IconKeyColour(int icon, uint32_t keep);
// The icon names of a sequence, each followed by a blank, into out (size bytes with the NUL).
void SequenceIconNames(const uint8_t* icons, int count, char* out, int size);

// The themed selection of a sequence: with the second latched modifier on, the user picks the
// target icon first. Returns 0 when that was cancelled (Theme and ThemeIcon1 back as they were).
// Otherwise the settings are themed until StoreThemeEnd; *themed tells whether they are.
int StoreThemeBegin(int* themed);
void StoreThemeEnd(int themed);

// ERASE-CORE: preset 0 asks for the sequence and for confirmation; preset 1 erases the global
// sequence at once. Removes the record, its recording and its dynamic-activity link.
void EraseStoredKeyPreset(int preset);
// MID-SEQ-CATEGORY with a given partial sequence (null: the user enters one).
void StoreMidSeqCategoryOf(const uint8_t* sequence, int length);
// Writes a mid-sequence category: the old record goes only when the new one was written. An
// empty look (no icon, no label, the last icon key's plain colour) removes it. The database's
// result (1 also for a removal).
int MidSeqSave(const uint8_t* partial, int length, const char* icon, const char* label, uint32_t colour);

// ---------------------------------------------------------------- Store mode

inline constexpr int STORE_MESSAGE_MAX = 8149;

// The sequence being stored and the working copy of its record.
struct StoreStateT {
    int32_t theme = 0;
    char label[DB_MAX_LABEL + 1] = {};
    char icon[DB_MAX_ICON_NAME + 1] = {};
    uint8_t key[DB_MAX_ICONS] = {};
    int length = 0;
    char message[STORE_MESSAGE_MAX + 1] = {};
    int messageLen = 0;
    int lookup = 0;                 // DbFindRecord's bits for the sequence
    int nextKey = 0;
    int markA = 0, markB = 0;       // record flag bits 5 and 6, kept
    int slot = 0;                   // the recording slot of a new recording
    int hadRecording = 0, recordingPresent = 0, newRecording = 0, recordedType = 0;
    uint32_t colour = NO_COLOR;
    int wordForms = 0;
};
extern StoreStateT StoreState;

// Store mode on a given sequence (null: the user enters one); mode 1 edits a stored sequence.
void StoreCmdWith(int mode, const uint8_t* sequence, int length);
int StoreBegin(int mode, const uint8_t* sequence, int length);
void StoreEnd();
// Chooses the sequence (preset: the global sequence as it is) and loads its record: 1 when one
// is ready; 0 when cancelled, when EDIT finds nothing stored, or when the sequence would hide or
// be hidden by another.
int StoreSelectSequence(int mode, int preset);
// Writes the record: 1 done (or nothing to write), 0 when the area is full or the battery
// refuses. The old record stays until the new one is written; a recording is moved or deleted
// only after the write.
int StoreSave();
// The word forms of a sequence (the word-form generator of the user areas): whether the
// sequence offers any, and storing them (confirm: the user accepts the list first; when the
// user takes back stored forms and leaves none, Yes to "Delete Original Sequence?" deletes the
// sequence and ends the store menu without saving).
int StoreWordFormsPossible(const uint8_t* key, int length);
int StoreWordForms(const uint8_t* key, int length, const char* message, int confirm);

}  // namespace vocab
