// The activity editors: the key editor over one activity frame by frame (menu 1002, its
// step-by-step form for the store's simple mode, menus 1023), and the tool editor of the
// activity row's positions (menus 1079 and 1087). Logic thread only; one editor at a time.
// EditActivity (a, frame, slot) opens the key editor on that key; a negative frame reopens the
// last edited activity at frame 0. Moves of keys are kept while the editor runs and taken back
// by its Cancel; OK keeps them.
#pragma once
#include <cstdint>
#include <string>

namespace vocab {

// The key being edited: its buffers, as loaded from and saved to its record.
struct ActivityEditKey {
    std::string message;       // at most ACT_EDIT_MESSAGE_MAX bytes
    char label[33] = {};
    char icon[9] = {};
    uint32_t colour = 0xFFFFFF;
    int recorded = 0;          // the key plays its recording
    int locked = 0;            // "Key Position" Locked
    int usage = 0;             // the usage count it was loaded with
    bool hadFile = false;      // the key had a recording file when loaded
    bool newRecording = false; // a recording waits in the recorded-speech service's slot 0
};
inline constexpr int ACT_EDIT_MESSAGE_MAX = 8149;
inline constexpr int ACT_EDIT_MENU = 1002;

// The key of an activity being edited: its activity, frame and slot, and its buffers.
struct ActivityEditState {
    int32_t EditActivityNum = 0;
    int32_t EditFrame = 0;
    int32_t EditSlot = 0;
    ActivityEditKey EditKey{};
};
extern ActivityEditState actEdit;

// Loads key (frame, slot) of the edited activity into the buffers (a missing key: empty
// buffers); redrawAll drops the cached icons of the row.
void EditLoadKey(int frame, int slot, int redrawAll);
// Saves the buffers (usage -1 keeps the stored count). Writes nothing when nothing changed.
// The old record and the waiting recording stay when the new record does not fit: 0 then
// (after "Not enough memory to store this item"), else 1.
int EditSaveKey(int usage);
// Moves the edited key with its recording and hidden bit to (frame, slot), the key there to
// the edited place. Nothing changes when either record does not fit: 0 then, else 1.
int MoveEditKey(int frame, int slot);
// Takes back the moves of keys made since the editor opened, the last first (the editor's
// Cancel): each key with its recording and hidden bit at its place again, the moved key's
// record as it was. The number taken back.
int UndoEditMoves();
// Keeps the moves made so far: UndoEditMoves no longer takes them back (the editor opened or
// closed, a row deleted).
void KeepEditMoves();
// The next (direction 1) or previous (-1) place of the activity whose key is not locked,
// from the edited place; false when there is none.
bool FindUnlockedPlace(int direction, int* frame, int* slot);
// The frame commands of the editor: add a frame (the error buzz and a message at 16), delete
// the shown frame (refused for the only one), step to the next or previous frame (wrapping).
// 1 when done.
int EditAddFrame();
int EditDeleteFrame();
void EditStepFrame(int direction);
// Clear Key Contents, and Undo Clear Key when the key was cleared.
void EditToggleClear();
bool EditKeyCleared();

// The four bars (colour kActivityFrameColour) around row position slot that mark the selected
// key or activity; drawn in the band colour they take the mark away.
inline constexpr uint32_t kActivityFrameColour = 0x0033FF;
void DrawActivitySelectionFrame(int slot, uint32_t colour);

// A new shown activity first in the directory with one frame (filled from the template or with
// the next-frame key); its number, or -1 (after the error buzz and a message) when no number is
// free or the header does not fit.
int NewActivity(const char* name, const char* icon);

// The tool editor of row position (negative: the user picks a position of the row first).
void AssignActivityKeysCmd(int position);

}  // namespace vocab
