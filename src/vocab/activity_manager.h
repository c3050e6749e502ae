// The user-level commands on whole activities: the activity manager (menu 1001, and its short
// form in the store's simple mode), the list that chooses one activity (menu 1003), the list
// that selects several (menu 1053), hiding every activity and showing a saved set again, and the
// ravu zerav's list of excluded activities. Logic thread only.
//
// The manager works on one selected activity at a time (EditActivityNum, shared with the key
// editor). Its header fields are edited in ManagerEdit and written back with
// WriteActivityHeader before another activity is selected, before paging, moving, opening the
// key editor, copying, and on OK; Cancel leaves the pending fields unwritten. Showing or hiding
// the selected activity and hiding all activities are written at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "activity.h"

namespace vocab {

inline constexpr int ACT_MANAGER_MENU = 1001;
inline constexpr int ACT_CHOOSE_MENU = 1003;
inline constexpr int ACT_LIST_MENU = 1053;
inline constexpr int ACT_LIST_SCREEN = 36;   // activity keys on one screen of a list: 4 rows of 9
inline constexpr int ACT_NAME_MAX = 20;      // characters of a name as the user types it
inline constexpr int ACT_SELECTION_SIZE = MAX_ACTIVITIES;   // a list's selection: a byte per position

// The header fields of the selected activity held for editing.
struct ManagerFields {
    int shown = 0;
    int ppOff = 0;   // picture prediction off
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char name[ACT_NAME_SIZE] = {};
    char prompt[ACTPROMPTLEN + 1] = {};
    uint32_t colour = NO_COLOR;
};

// The activity manager's state.
struct ManagerState {
    // The manager's selection: its directory position (-1 none) and the page of the row.
    int32_t ManagerPos = -1;
    int32_t ManagerPage = 0;
    ManagerFields ManagerEdit{};
};
extern ManagerState actManager;

// The manager on activity a (negative, or not in the directory: the first activity). The error
// buzz and "No activities defined!" when there is none.
void ActivityManagerCmd(int a);

// The manager's steps, as its keys run them:
// Writes the pending fields of the selected activity when they differ from its header. The
// write's result (DB_OK when nothing needed writing or nothing is selected).
int ManagerWriteFields();
// Writes the pending fields, then selects the activity at directory position p and loads its
// fields; the page follows the position. False (nothing selected anew) past the directory.
bool ManagerSelect(int p);
// Previous Items (direction -1) and More Items (1): the fields are written, the page steps
// (wrapping) and the first activity of the new page is selected.
void ManagerStepPage(int direction);
// Moves the selected activity one place towards the end (1) or the start (-1) of the
// directory; false (after the error buzz) when it is already at that end.
bool ManagerMove(int direction);
// Asks, then deletes the selected activity with all its records; the activity at its position
// (or the one before, when it was the last) is selected next. True when it was deleted.
bool ManagerDelete();
// Renames the selected activity's pending name through the text entry. False when the entry
// was cancelled or left empty.
bool ManagerRename();

// The name entry of a new or renamed activity: at most 20 characters, no CR, LF, '(' or ')',
// not the name (in any case) of an activity other than self (-1: any activity). name holds the
// text to start from and receives the entry. A refused name gives the error buzz and a message
// and the entry starts again; false when it was cancelled or left empty.
bool EnterActivityName(int prompt, char* name, size_t size, int self);

// The one-activity list is ChooseActivity (activity.h).
// The screens of 36 keys a list of count activities takes (at least 1).
int ActivityListScreens(int count);

// The multi-select list over the caller's selection (ACT_SELECTION_SIZE bytes, one per
// directory position; nonzero selected): 1 when the user confirmed with OK, else 0.
int ActivityListMenu(int prompt, uint8_t* selected);
// The ravu zerav's exclusion list: the excluded activities start selected; after OK every
// newly selected activity is excluded and every one no longer selected included again.
void ListActivitiesForRavu();

// Every shown activity becomes not shown. With saveList the activities that the saved index
// table marks as shown are first written, in directory order, to the 'F' record.
void HideAllActivities(int saveList);
// Every activity of the 'F' record is shown again; ActChoiceStart becomes the first of them.
void ShowSavedActivities();
// Flips the shown value of activity a in its header and index table entry.
void ToggleActivityShown(int a);

}  // namespace vocab
