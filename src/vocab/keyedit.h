// Editing one key of the icon-sequence keyboard: the key's definition is copied into
// KeyEditState, changed there by the icon, label and colour options of the screens that edit
// keys, and copied back by KeyEditSave. Logic thread only.
#pragma once
#include <cstdint>

#include "keys.h"

namespace ui {
struct MenuItem;
}

namespace vocab {

struct KeyEditStateT {
    int slot = 0;
    char iconName[KEY_LABEL_MAX + 1] = {};   // IconFile
    char label[KEY_LABEL_MAX + 1] = {};      // Label of a tool key, IconName of an icon key
    char contents[KEY_CONTENTS_MAX + 1] = {};
    int shown = 1;                           // not Hidden
    int iconKey = 1;                         // 1 icon key, 0 tool key
    uint32_t colour = 0xFFFFFF;              // ColorWord
};
extern KeyEditStateT KeyEditState;

// Fills KeyEditState from the key at KeyEditState.slot. Unless keepMode, the kind follows the
// key (an empty Contents makes an icon key). Returns the label buffer.
char* KeyEditLoad(int keepMode);
// Writes KeyEditState back into the key, forgets its cached picture and marks the key file changed.
void KeyEditSave();
// The preview key of the key being edited, at its own place.
// The place of the key preview on the screens that edit keys (row 4, column 1, between
// "Change Icon" and "Change Label"): it is kept free of items there.
inline constexpr int KEY_EDIT_PREVIEW_PLACE = 0x41;
void KeyEditDraw();
// The text the preview shows: an icon key's label only beside TEXTICON, a tool key's label or
// the first 32 bytes of its contents.
const char* KeyEditPreviewText();
// The icon, label and colour items of the key editing screens.
void KeyEditIconOpt(int action, int key, const ui::MenuItem* item);
void KeyEditLabelOpt(int action, int key, const ui::MenuItem* item);
void KeyEditColorOpt(int action, int key, const ui::MenuItem* item);

}  // namespace vocab
