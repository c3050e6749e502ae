// Activities: named sets of key rows ("frames") that the user brings into the activity row,
// kept as records of area 7 (ACT_AREA). For activity a (0 to 3999), lo = a & 63, hi = a >> 6:
//
//   'D'                      directory: 16-bit little-endian activity numbers in list order
//   'H', lo, hi              header: label the name, icon name the icon, colour the key's
//                            colour; message: shown value (bits 0 to 6) and picture
//                            prediction off (bit 7), frame count (1 to 16), prompt and NUL
//   lo, hi, frame, slot      a key: an ordinary record whose 2-byte icon-prediction part is
//                            the usage count and the locked bit
//   lo, hi, 0xC0             hidden keys: 16 16-bit words, word f bit s set when slot s of
//                            frame f is hidden
//   'L', position            a tool key of the activity row
//   'A' in area 2            the last activity number handed out
//
// Every record operation takes the database lock itself; these operations run on the logic
// thread. Recordings of activity keys are files named after their 4-byte keys (letter 'A')
// and follow their keys when keys move, swap or go.
#pragma once
#include <cstdint>

#include "dbase.h"

namespace vocab {

constexpr int MAX_ACTIVITIES = 4000;
constexpr int MAX_FRAMES = 16;
constexpr int MAX_KEYS_PER_FRAME = 12;
constexpr int ACTPROMPTLEN = 32;
constexpr int ACT_ALLOC_LIMIT = 3950;   // AllocActivityNumber hands out 0 to 3949
constexpr int INVALID = -1;
constexpr int ACT_HEADER_SIZE = 35;     // shown byte, frame count, prompt of 32 and its NUL
constexpr int ACT_NAME_SIZE = 33;
constexpr uint8_t ACT_DIR_KEY = 'D';
constexpr uint8_t ACT_HEADER_KEY = 'H';
constexpr uint8_t ACT_TOOL_KEY = 'L';
constexpr uint8_t ACT_HIDDEN_BYTE = 0xC0;
constexpr uint8_t ACT_LAST_NUMBER_KEY = 'A';
constexpr uint8_t ACT_USAGE_LOCKED = 1;   // bit 0 of the usage field's second byte

// Key slots of a frame in use: 12 for Locations 5, 10 for 7, 9 otherwise.
int KeysPerRow();

bool ActivityShownAt(int p);
bool SavedActivityShownAt(int p);
void CopyActivityIndexToSaved();
void ClearSavedActivityIndex();
// Rebuilds the index table from the directory and the headers' shown values.
void BuildActivityIndex();

// ---------------------------------------------------------------- directory and headers

int NumberOfActivities();
// The activity at a directory position, -1 past the end or without a directory.
int ActivityAtIndex(int p);
// The directory position of an activity (first match), -1 when absent.
int ActivityIndex(int a);
// The name of the activity at a directory position into name (33 bytes); "" when none.
void GetActivityNameAt(int p, char* name);
// Reads a header; every output may be null. 1 when it exists; 0 with every output cleared
// (numbers 0, texts empty, colour white keeping only its bit 31).
int ReadActivityHeader(int a, int* shown, int* ppOff, int* frames, char* icon, char* name, char* prompt,
                       uint32_t* colour, int* mark5, int* mark6);
// The frame count of an activity; 0 when its header is missing.
int GetActivityNumFrames(int a);
// The activity whose name equals name without regard to case; -1 when none. Leaves the
// database's prefix search where it was.
int FindActivityByName(const char* name);

// Rewrites the 35-byte header keeping its marks; renames the activity's references in every
// stored message when the name changes. The old header stays when the new one does not fit.
int WriteActivityHeader(int a, int shown, int ppOff, int frames, const char* icon, const char* name,
                        const char* prompt, uint32_t colour);
// Writes the header of a new one-frame activity, then enters it in the directory at position
// (-1: at the end) when the header was written. The write's result.
int WriteNewActivityHeader(const char* icon, const char* name, const char* prompt, int shown, int ppOff, int a,
                           uint32_t colour, int position);
int InsertActivityInDir(int a, int position);
void RemoveActivityFromDir(int a);

// True when no record of area 7 has a key beginning with the header bytes of a.
bool ActivityHeaderFree(int a);
// A free activity number (after the last one handed out, then from 0; never 3950 to 3999),
// stored as the last one handed out; -1 when all are taken.
int AllocActivityNumber();

// ---------------------------------------------------------------- keys

// Reads key (frame f, slot s) of activity a into the outputs parts names, as DbReadRecord
// gives them (ppred: the 2-byte usage field; markA and markB: marks 5 and 6). The message
// length, -1 when the key is empty.
int ReadActivityKey(int a, int f, int s, const RecordPartsOut& parts);
// The usage field (2 bytes, zero when the key has none); the key's result.
int ActivityKeyUsage(int a, int f, int s, uint8_t usage[2]);
int ActivityKeyHasRecording(int a, int f, int s);
// Non-zero when slot s of frame f is hidden.
int ReadActivityKeyFlags(int a, int f, int s);
// Replaces the key with the parts (ppred: the usage field); an empty message without a
// recording deletes it. The old key stays when the new one does not fit (-2).
int WriteActivityKey(int a, int f, int s, const RecordParts& parts);
int WriteActivityKeyUsage(int a, int f, int s, const uint8_t usage[2]);
int SetActivityKeyHidden(int a, int f, int s, int hidden);

// ---------------------------------------------------------------- frames and whole activities

// Adds a frame (at most limitFrame + 1 frames); with fill, fills it from sourceFrame (asking
// first), else from the template activity's frame 0, else with the next-frame key. The header
// write's result (negative when the activity has no header).
int AddActivityFrame(int a, int limitFrame, int fill, int sourceFrame);
// Deletes frame f, moving the later frames (keys, recordings, hidden bits) down by one. The
// only frame of an activity is not deleted.
int DeleteActivityFrame(int a, int f);
// Exchanges two keys with all their parts and their recordings.
int SwapActivityKeys(int a, int f1, int s1, int f2, int s2);
// Deletes the header, every key, the hidden-key record, the directory entry and the
// recordings of an activity. The caller rebuilds the index table.
void DeleteActivity(int a);
// The usage reordering after key (f, s) of activity a was used ("Picture Prediction").
void PromoteActivityKey(int a, int f, int s);

// ---------------------------------------------------------------- the activity row

// The activity and frame the row shows: the temporary ones while there is a temporary
// activity, else the current ones.
void GetActivityRowPos(int* a, int* f);
// True when position k of the activity row hosts a tool key.
bool bIsActTool(int k);
// The press of the key at an activity-row location (row 0), as key input resolves it: while
// the row lists the activities a tool gives its message and any other position opens the
// activity it shows; else the shown activity's key gives its message (queueing its recording
// when it plays one, and counting its use with picture prediction on). The message's length
// (*message a scratch buffer the caller gives back); -1 when the press outputs nothing.
int ReadActivityRowKey(int location, char** message);
// A key of the row that lists the activities: opens the activity it shows (the error buzz
// when it shows none).
void OpenActivityKey(int location);

// The activities' run-time state beside the settings (logic thread).
struct ActivityState {
    // The temporary activity and its frame (-1 none); run-time state beside the settings.
    int32_t TempActivity = -1;
    int32_t TempActFrame = 0;
    // The index table: per directory position the activity number when that activity is shown,
    // 0xFFFF otherwise. The saved table serves the Hide/Show Keys screen (entry 4000: active).
    uint16_t ActivityIndexTable[MAX_ACTIVITIES + 1]{};
    uint16_t SavedActivityIndexTable[MAX_ACTIVITIES + 1]{};
    // Set while the activity row is drawn; cleared so that the next redraw of the key grid covers
    // the whole grid (logic thread).
    int32_t bActRowShown = 0;
};
extern ActivityState actState;
// Draws the activity row (maskView: the masking view of the vocabulary masks; drawMode goes to
// the key drawing); recolours the row's key pictures with the ActBgColor setting.
void DrawActivityRow(int maskView, int drawMode);
void SetActivityBackground();
// Shows an activity at its first frame in the activity row, as the temporary activity when
// temporary is set and DynActTemp is on; the error buzz when it is not in the directory.
void SelectActivityFrame(int a, int temporary);

// The activity functions: CHOOSE-ACTIVITY, MORE-ITEMS, MODIFY-ACTIVITY, CREATE-ACTIVITY,
// ASSIGN-ACTIVITY-KEYS, CLOSE-ACTIVITY, a frame of an activity shown (SET-ACTIVITY), and the
// dynamic activity cleared when masking changes (SET-ACTIVITY shows its activity through
// SelectActivityFrame, not temporary). MODIFY-ACTIVITY opens the activity manager on the first
// activity (activity_manager.h).
void ResetActivityRow();
void NextActivityFrame();
// The key editor of activity a at frame f, on the key of row position slot (key set-up of an
// activity-row key opens it on the key chosen); a negative frame reopens the last edited
// activity at frame 0, slot 0 (activity_edit.h).
void EditActivity(int a, int f, int slot = 0);
void SetActivityCmd();
// Creates an activity (name, icon) and opens the key editor on it.
void CreateActivityCmd();
void ModifyActivityCmd();
void NextActivityOrFrame();
void ClearDynamicActivity();

// The activity list as a menu under the title prompt (36 activities to a screen): the chosen
// activity, -1 when cancelled; with no activity the error buzz, "No activities defined!" and -1.
int ChooseActivity(int prompt);

}  // namespace vocab
