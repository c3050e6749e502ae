// The icon-sequence engine: the icon sequence being entered in communication mode, its
// classification by the record database (area 1), the theme icons that begin every sequence,
// the dynamic activity a sequence prefix names, the mode and page switches of communication
// mode, the modal sequence and icon pickers, the preview of a key for auditory prompts, and
// the text a stored message produces when played (ResolveMessageText). Logic thread only.
#pragma once
#include <atomic>
#include <cstdint>

namespace language {

// The sequence states.
constexpr int SEQ_EMPTY = -120, SEQ_NO_MATCH = 0, SEQ_PREFIX = 1, SEQ_COMPLETE = 2, SEQ_COMPLETE_PREFIX = 3;
// The special icon codes: the sequence-end icon, the mark of a failed sequence, and the
// marker written after an icon that was added.
constexpr int SEQ_END_ICON = 185, SEQ_FAILED_ICON = 242, SEQ_ADDED_MARK = 255;
constexpr int SEQ_MAX_ICONS = 5;

// The last complete sequence whose record has a recording, for the recorded-speech player:
// its icons, their count and the kind of selection (1 an icon sequence).
struct LastSequenceSelection {
    uint8_t icons[SEQ_MAX_ICONS] = {};
    int count = 0;
    int kind = 0;
};

// The icon-sequence engine's state (logic thread).
struct SequenceState {
    // The current sequence: up to five icons, then one marker byte (255 after an added icon, 185
    // after a sequence closed by the end icon, 242 after a failed press); the length never counts
    // the marker. SeqState is the last classification (SEQ_ constants).
    uint8_t SeqBuffer[SEQ_MAX_ICONS + 1] = {SEQ_ADDED_MARK};
    int SeqLength = 0;
    int SeqState = SEQ_EMPTY;
    // The leading icons that form a category prefix, and the saved copy of the category icons
    // that deleting icons brings back (set by the mid-sequence categories of Store mode).
    int SeqCatCount = 0;
    uint8_t SeqCatIcons[SEQ_MAX_ICONS] = {};
    int SeqCatLength = 0;
    // The length of the message last read for a complete sequence.
    int SeqMessageLength = 0;
    // Set while SeqPreviewKey works: nothing is drawn, no dynamic activity is shown and the
    // temporary activity stays. Set while SeqEnterSequence or SeqSelectIcon runs: the prediction
    // list stays hidden. The sub-screen flag: a sub-screen holds the activity row.
    std::atomic<int32_t> bSeqPreview{0};
    int32_t bSeqEntry = 0;
    int32_t bSeqSubScreen = 0;
    // The one-word flag of the spelling page.
    int32_t bSpellOneWordShown = 0;
    LastSequenceSelection LastRecordedSequence{};
};
extern SequenceState seqState;

// The press of an icon key (key: its grid location, -1 to look it up through the icon-to-key
// table): returns the new state. A completed sequence hands out its stored message in a
// scratch buffer the caller gives back (*message, *length; null and 0 when none; either may
// be null when the message is not wanted). preview: classify only, change nothing shown.
int SeqIconPress(int icon, int key, char** message, int* length, bool preview);
// Appends an icon (185 and 242 write their marker only); the new length, -1 for a sixth icon.
int SeqAddIcon(int icon);
// Draws the sequence bar (redraw: all of it) and in communication mode with classify
// classifies the sequence again.
void SeqUpdateState(int classify, int redraw);
// Empties the sequence; with loadTheme the theme icons become the sequence.
void SeqReset(int loadTheme, int keepRow, int redraw);
// DELETE-ICON: the last icon goes, or an empty sequence is reset. Always 1.
int SeqBackspace(int flag);
void SeqDeleteLast();
// Shows the activity that a record of the spelling area names for the sequence as the
// temporary activity, or drops a temporary activity when none is named.
void SeqDynamicActivity();
// GOTO-HOME: the home page, or back to communication mode.
void GoHome(int force);
void EnterCommMode(int force, int redraw);
void GotoSpellPage();
void GotoSpellPageOneWord();
// The modal entry of a sequence: 0 cancelled or empty, 1 a complete sequence ended the entry
// (no end code), 2 ended with the end code.
int SeqEnterSequence(const char* prompt, int end_code, int load_theme, int mode);
// The modal choice of one icon: the icon, -1 when cancelled.
int SeqSelectIcon(const char* prompt, int keep);
// Picks the icons of a theme (count 1 or 2; below 1 the sequence's first icon) as the letters
// of the element being defined, each icon plus 64 (0 for a second that is not asked); false
// when cancelled or, without a count, no key icon begins the sequence.
bool SeqSelectTheme(int count, uint8_t letters[2]);
// SET-1-ICON-THEME, SET-2-ICON-THEME (the icons are the element's argument bytes, each icon
// plus 64; the second is read only for two icons), SET-THEME-HERE.
void SeqSetTheme(int count, const uint8_t args[2]);
void SeqSetThemeHere();
// The state pressing a key would give (0 outside communication mode or for a key with
// contents); changes nothing.
int SeqPreviewKey(int key);
// The text playing the message would leave in text (its current length *length, capacity
// bytes; nothing is written past capacity - 2 bytes of text); returns the last grammar result
// (1 when none ran).
int ResolveMessageText(char* text, int* length, int capacity, const char* message);

// The icon a grid key adds to the sequence in communication mode: the Icon of a key without
// contents; the end icon for a key whose contents are that icon's byte alone (the icons of
// keys stop at 143); -1 for any other key.
int SeqKeyIcon(int key);

// Whether a sequence is being entered (icons in it and it can go on); removes its last icon.
bool IconSequenceOpen();
void IconSequenceRemoveLast();
// The name shown for the sequence-abort icon (242).
const char* SequenceAbortText();
// What a key stands for in a picker: the icon of a key of the icon-sequence grid (below 255),
// else 255 with *code the function code of a key whose message is one function element (the
// keyboard's Enter and Escape give OK and CANCEL), 0 when it is none.
int GetKeyFunction(int key, uint8_t* code);
// A prompt text that speaks of an icon, in its picture form in the no-icon-sequence mode.
const char* IconToPictureText(const char* text);

}  // namespace language
