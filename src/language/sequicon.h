// The icon-sequence engine: the icon sequence being entered and what it retrieves, the mode
// and page switches of communication mode, and the prompt texts of the no-icon-sequence mode.
// Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <cstdint>

namespace language {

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
