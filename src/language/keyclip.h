// The key clipboard and the key context menu: a key of the grid is copied, cut or pasted onto
// another key with everything it holds (stored message, label, icon name, colour, font, marks
// and recorded message), and the last cut or paste can be undone. The menu opens over a key
// with the right button (the UI thread tracks it); the command chosen runs on the logic thread.
//
// What a key is depends on the mode and the key (KeySource): in communication mode a key with
// contents of its own (its key record), an icon key (the icon sequence the key would complete),
// an activity-row key, an activity-row tool key; outside it a page key. Recordings travel as
// files: the clipboard keeps its copy in the recording file of slot 1 with the type letter 'C',
// the undo record its copy with the letter 'U'.
//
// Writes go first and the key's old contents stay when the new ones cannot be stored (a full
// database, a message too long for a key record, a recording that cannot be copied).
//
// Trace: `keyclip copy|cut|paste|undo KIND KEYHEX` for each change made, KIND the source kind
// (1 to 5) and KEYHEX its key bytes.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/popup.h"
#include "platform/window.h"

namespace language {

// The kinds of KeySource.
enum KeySourceKind : uint8_t {
    KS_NONE = 0,
    KS_KEY = 1,        // grid key with contents of its own: key byte the slot
    KS_SEQUENCE = 2,   // icon sequence: the length, then the icons (area 1, recordings 'M')
    KS_ACTIVITY = 3,   // activity-row key: activity & 63, activity >> 6, frame, key (area 7, 'A')
    KS_PAGE = 4,       // page key: page & 63, page >> 6, location (area 6, 'P')
    KS_TOOL = 5,       // activity-row tool key: 'L', position (area 7)
};

// Where a key's contents live, 8 bytes: the kind and the record's key.
struct KeySource {
    uint8_t kind = KS_NONE;
    uint8_t key[7] = {};
    bool operator==(const KeySource&) const = default;
};

// The record key of a source (the sequence without its length byte) and its length; 0 for none
// and for kind 1.
int KeySourceRecordKey(const KeySource& source, const uint8_t** key);

// The content of one key.
struct KeyClip {
    int length = -1;               // of the message; -1: the key held nothing
    std::string message;           // at most DB_MAX_MESSAGE bytes
    char iconName[9] = {};
    char label[33] = {};
    int recorded = 0;
    uint32_t colour = 0xFFFFFF;    // a ColorWord
    uint8_t font[4] = {};
    int markA = 0, markB = 0;
    std::string rspFile;           // the saved copy of the recording, "" for none
    int area = 0;                  // the user area it was taken from
    int pageLink = 0;              // the message links a page (functions 140, 141, 179, 180)
    std::string pageName;
    int activityLink = 0;          // the message links an activity (function 139)
    std::string activityName;
    bool holds() const { return length >= 0 || !rspFile.empty(); }
};

// The clipboard and the undo record with their sources, the last change (1 paste, 0 cut), and
// the key the context menu was opened over (-1 none). The context key is written by the UI
// thread and read by the logic thread; the rest is the logic thread's.
struct KeyClipState {
    KeyClip clip;
    KeySource clipSource;
    KeyClip undo;
    KeySource undoSource;
    int lastPaste = 0;
    uint32_t lastCommand = 0;
};
extern KeyClipState KeyClipboard;

// The key context menu's state.
struct ContextMenuState {
    // The key the open context menu belongs to (-1 none).
    std::atomic<int32_t> ContextKey{-1};
    // Set while the context menu is tracked (UI thread).
    std::atomic<int32_t> bTrackingContextMenu{0};
};
extern ContextMenuState ctxMenu;

// The context menu's command ids.
constexpr uint32_t ID_KEY_SETUP = 0x8019, ID_KEY_CUT = 0x801A, ID_KEY_COPY = 0x801B, ID_KEY_PASTE = 0x801C,
                   ID_KEY_UNDO = 0x8031;

// Copies a key onto the clipboard (key -1 asks the user to select it): the key code used, -1
// when nothing was copied.
int KeyCopy(int key);
// Copies and then empties the key (the clipboard also becomes the undo record).
void KeyCut(int key);
// Writes the clipboard onto a key; what the key held becomes the undo record.
void KeyPaste(int key);
// Puts back what the last cut or paste changed.
void KeyUndoLast();
// Offers to unlink the dynamic activity an icon sequence of 1 to 4 icons opens.
void UnlinkDynamicActivity(const uint8_t* sequence, int length);
// Whether the Undo item applies to what the screen shows now.
bool UndoApplies();
// Empties the clipboard and the undo record and deletes their recording copies.
void ResetKeyClipboard();

// The main window's WM_MEASUREITEM and WM_DRAWITEM handling of the menu's owner-drawn items.
plat::LRESULT MeasureOwnerDrawItem(plat::PopupMeasureItem* item);
plat::LRESULT DrawOwnerDrawItem(const plat::PopupDrawItem* item);

// The frame drawn around the key the menu belongs to (UI thread).
void DrawKeyFrame(int key);

}  // namespace language
