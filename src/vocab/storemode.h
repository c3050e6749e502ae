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

// Screen texts.
inline constexpr int PROMPT_ERASE_SEQUENCE = 3229;
inline constexpr int PROMPT_REALLY_ERASE = 3230;
inline constexpr int PROMPT_TARGET_ICON = 3231;
inline constexpr int PROMPT_PARTIAL_SEQUENCE = 3232;
inline constexpr int PROMPT_NOT_A_BEGINNING = 3233;
inline constexpr int PROMPT_MID_SEQ_TITLE = 3234;
inline constexpr int PROMPT_PARTIAL_ICON1 = 3235;
inline constexpr int PROMPT_PARTIAL_ICON2 = 3236;
inline constexpr int PROMPT_SEQUENCE_TO_EDIT = 3237;
inline constexpr int PROMPT_SEQUENCE_TO_STORE = 639;
inline constexpr int PROMPT_HIDE_OR_HIDDEN = 3238;
inline constexpr int PROMPT_HAS_BEEN_ERASED = 3239;
inline constexpr int PROMPT_STORE_WORD_FORMS = 3240;
inline constexpr int PROMPT_WORD_NOT_DEFINED = 3241;

}  // namespace vocab
