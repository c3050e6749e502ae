// Re-laying an activity's keys ("Rearrange Activity Keys"): the next-frame key moved to the start
// or the end of each frame, empty places filled, later keys pulled into earlier frames with room,
// and the keys poured into rows of another length when a user area's row length changes (a
// copy into an area of another layout, an expanded area). An activity keeps its number, its
// place in the list, its name and its hidden keys; every key keeps its record with all parts
// (usage count and lock included) and its recording, up to 16 frames. Logic thread only.
#pragma once
#include <cstdint>

namespace vocab {

// Where the next-frame ("MORE") key goes when the keys are re-laid.
inline constexpr int MORE_KEY_STAYS = 0;
inline constexpr int MORE_KEY_LEFT = 1;
inline constexpr int MORE_KEY_RIGHT = 2;

// 1 when the message is a pure next-frame link: exactly one MORE-ITEMS element and no
// CHOOSE-ACTIVITY or SET-ACTIVITY element.
int MessageHasLink(const char* message, int length);

// Re-lays activity a from rows of oldKeys keys to rows of newKeys (both 1 to 12): moreMode one of
// the MORE_KEY_ values, fillEmpty slides keys into empty places, lockedStay keeps locked keys in
// their places. Rows that grow pull the keys of later frames forward; rows that shrink pour the
// keys into as many frames as they need (16 at most; the rest are dropped after the user was
// told). Nothing changes when the records do not fit the area (after the message). 1 when done,
// 0 when nothing was changed (no such activity, bad lengths, no room).
int RearrangeActivityKeys(int a, int moreMode, int fillEmpty, int lockedStay, int oldKeys, int newKeys);

// Re-lays activity a after its rows changed from oldKeys to newKeys keys: the next-frame key to
// the row's end unless it stood in the middle of frame 0, empty places filled when rows grow,
// locked keys kept. The result of RearrangeActivityKeys (1 also when nothing needed doing).
int RearrangeForLayout(int a, int oldKeys, int newKeys);
// The same for the activity at directory position p, and for every activity of the directory.
int RearrangeForLayoutAt(int p, int oldKeys, int newKeys);
void RearrangeAllForLayout(int oldKeys, int newKeys);

// The rearrange menu (the activity manager's "Rearrange Activity Keys").
void RearrangeActivityKeysCmd();

}  // namespace vocab
