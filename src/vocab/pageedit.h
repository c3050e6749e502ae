// The page key editing screen: one key of the current page is edited in a working copy and
// written back to its record when the user moves to another key or leaves with OK. In
// SimpleMode the screen is a guided sequence of small menus instead. Logic thread only.
#pragma once
#include <cstdint>

#include "dbase.h"

namespace vocab {

inline constexpr int EDIT_MESSAGE_MAX = 8149;

// The working copy of the key being edited.
struct EditedKeyT {
    int page = 0;
    int location = -1;            // -1: no key chosen
    char message[EDIT_MESSAGE_MAX + 1] = {};
    int length = 0;
    char icon[DB_MAX_ICON_NAME + 1] = {};
    char label[DB_MAX_LABEL + 1] = {};
    uint32_t colour = NO_COLOR;
    uint8_t font[4] = {};
    int recordedType = 0;         // 1 recorded speech, 0 computer speech
    int hadRecording = 0;         // the stored record's flag bit 9
    int newRecording = 0;         // a recording or import made in this visit, held in slot 0
};
extern EditedKeyT EditedKey;

// Reads the record of EditedKey.page / location into the working copy (an absent record gives
// an empty key).
void LoadEditedKey();
// Writes the working copy back: target -1 the current key, a location a copy to that key with
// its recording. Nothing is written when nothing changed. The record is replaced only when the
// new one fits; recordings are moved, copied or deleted only after the record was written.
// Returns 1 written (or nothing to write), 0 when the area was full (the message was shown and
// the stored key, its file and the new recording stay as they were).
int SaveEditedKey(int target);
// "Clear Key Contents" and its undo: the first call keeps a copy and empties the working copy,
// the second puts the copy back. Returns 1 when the key is now cleared.
int ToggleClearEditedKey();
// Saves the current key, then lets the user pick the next key and loads it. False when the
// text area was chosen instead.
bool ChooseNextKey();
// Writes the current scene definition (PageScene) as the edited page's scene record. Without a
// scene (bPageHasScene 0) nothing is written, or, with store_removed, the page's record is
// deleted (the user removed its scene).
void SaveSceneRecord(bool store_removed = false);
// Reads a key of the shown page (after drawing it); -1 for the text area.
int PickPageKey();
// "Change Scene": the scene settings of the edited page (pagescene.cpp).
void ChangePageScene();
// The scene settings menu of the edited page, in its SimpleMode forms when SimpleMode is on.
void SceneSettingsMenu();
// Lets the user choose a scene picture; true with its name in name (9 bytes).
bool ChooseScenePicture(char* name);

}  // namespace vocab
