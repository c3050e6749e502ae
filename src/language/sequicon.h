// The icon-sequence engine: the icon sequence being entered and what it retrieves, the mode
// and page switches of communication mode, and the prompt texts of the no-icon-sequence mode.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <cstdint>

namespace language {

// The sequence states.
constexpr int SEQ_EMPTY = -120, SEQ_NO_MATCH = 0, SEQ_PREFIX = 1, SEQ_COMPLETE = 2, SEQ_COMPLETE_PREFIX = 3;
// The press of an icon key (key: its grid location, -1 when none): returns the new state; a
// completed sequence hands out its stored message in a scratch buffer the caller gives back
// (*message, *length; null and 0 when none). preview: classify only, change nothing shown.
int SeqIconPress(int icon, int key, char** message, int* length, bool preview);
int SeqAddIcon(int icon);
void SeqUpdateState(int classify, int redraw);
int SeqBackspace(int flag);
void SeqDeleteLast();
void SeqDynamicActivity();
void EnterCommMode(int force, int redraw);
void GotoSpellPage();
int SeqEnterSequence(const char* prompt, int end_code, int load_theme, int mode);
int SeqSelectIcon(const char* prompt, int keep);
bool SeqSelectTheme(int count);
void SeqSetTheme(int count);
void SeqSetThemeHere();
int SeqPreviewKey(int key);
// The text playing the message would leave in text (its current length *length, capacity
// bytes); returns the last grammar result (1 when none ran).
int ResolveMessageText(char* text, int* length, int capacity, const char* message);

// Adds an icon press to the current sequence; returns the length of the message it retrieves
// (in a scratch buffer the caller gives back, *message; null when none).
int IconSequenceAdd(uint8_t icon, char** message);
// Whether a sequence is being entered; removes its last icon.
bool IconSequenceOpen();
void IconSequenceRemoveLast();
// The text shown for the sequence-abort icon (242).
const char* SequenceAbortText();
// Clears the current sequence, its highlight and the icon-prediction marks.
void SeqReset(int loadTheme, int keepRow, int redraw);
// Start-up of communication mode: the sequence state is refreshed; the sequence is reset.
void SequenceRefresh();
void IconSequenceReset();
// GOTO-HOME: the home page, or back to communication mode; the spelling page in one-word mode.
void GoHome(int force);
void GotoSpellPageOneWord();
// A prompt text that speaks of an icon, in its picture form in the no-icon-sequence mode.
const char* IconToPictureText(const char* text);

}  // namespace language
