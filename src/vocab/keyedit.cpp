// Editing one key of the icon-sequence keyboard.
#include "keyedit.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "dbase.h"
#include "iconcats.h"
#include "platform/trace.h"
#include "seqkeys.h"
#include "textentry.h"
#include "ui/colour.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

// Edits one grid key through a single working copy, KeyEditState. The slot must be set before
// KeyEditLoad copies that key in; the option handlers then change just the copy and redraw the
// menu, and the grid keeps its old key until KeyEditSave writes the copy back to the same slot.
// The iconKey flag decides what the label buffer means, so loading, saving, the preview and the
// options branch on it.
KeyEditStateT KeyEditState;

namespace {

// Null counts as empty text, and longer text is cut to size - 1 bytes so the NUL fits. The size
// must be at least 1, and the two buffers must not overlap.
void Copy(char* out, size_t size, const char* text) {
    if (!text) text = "";
    const size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

bool IsTextIcon(const char* name) { return strcasecmp(name, "TEXTICON") == 0; }

}  // namespace

char* KeyEditLoad(int keepMode) {
    KeyEditStateT& s = KeyEditState;
    const KeyRecord& key = keysState.KeyGrid[s.slot];
    // With keepMode set, iconKey and shown stay as the screen left them, so a key can be reloaded
    // under the other kind.
    if (!keepMode) {
        s.iconKey = static_cast<const char*>(key.Contents)[0] == 0 ? 1 : 0;
        s.shown = key.Hidden ? 0 : 1;
    }
    // Bits 24 to 30 of the working colour survive; the rest comes from the key. An old 0x05123456
    // with a ColorWord of 0x800000FF gives 0x850000FF.
    s.colour = (s.colour & 0x7F000000u) | key.ColorWord();
    Copy(s.iconName, sizeof s.iconName, key.IconFile);
    if (s.iconKey) {
        Copy(s.label, sizeof s.label, key.IconName);
    } else {
        Copy(s.contents, sizeof s.contents, key.Contents);
        Copy(s.label, sizeof s.label, key.Label);
    }
    return s.label;
}

void KeyEditSave() {
    KeyEditStateT& s = KeyEditState;
    KeyRecord& key = keysState.KeyGrid[s.slot];
    if (s.iconKey) {
        KeyTextCopy(key.IconName, s.label);
        // Empty Contents is what makes KeyEditLoad see an icon key next time, so contents left
        // from an earlier load must not be saved here.
        s.contents[0] = 0;
    } else {
        KeyTextCopy(key.Label, s.label);
    }
    KeyTextCopy(key.IconFile, s.iconName);
    KeyTextCopy(key.Contents, s.contents);
    KeyIntSet(key.Color, static_cast<int32_t>(s.colour & 0xFFFFFF));
    // Bit 31 of the working colour is the transparent flag, the reverse of how ColorWord packs it.
    KeyIntSet(key.Transparent, (s.colour >> 31) & 1);
    KeyIntSet(key.Hidden, s.shown ? 0 : 1);
    ClearKeyCache();
    DbDirty[DIRTY_KEYS] = true;
    plat::trace("keys", "key %d saved: icon \"%s\" label \"%s\" hidden %d", s.slot, plat::trace_quoted(s.iconName, {.latin1 = true}).c_str(), plat::trace_quoted(s.label, {.latin1 = true}).c_str(), s.shown ? 0 : 1);
}

const char* KeyEditPreviewText() {
    // The buffer is shared by all calls, so the returned text holds until the next call.
    static char text[KEY_LABEL_MAX + 1];
    const KeyEditStateT& s = KeyEditState;
    if (s.iconKey) {
        Copy(text, sizeof text, IsTextIcon(s.iconName) && s.label[0] ? s.label : "");
    } else if (s.label[0]) {
        Copy(text, sizeof text, s.label);
    } else {
        snprintf(text, sizeof text, "%.32s", s.contents);
    }
    return text;
}

void KeyEditDraw() {
    // The preview stands at one free place of the screens that edit keys, not at the key's own
    // place: there it would cover the item of that place (OK for the bottom-right key) or lie
    // off the screen (the lower rows of the larger grids).
    const int row = (KEY_EDIT_PREVIEW_PLACE >> 4) & 15, column = KEY_EDIT_PREVIEW_PLACE & 15;
    // Place 0x41 is row 4, column 1, which gives x = 1 * 88 + 5 = 93 and y = 4 * 91 + 146 = 510.
    const int x = column * 88 + 5, y = row * 91 + 146;
    ui::MenuTracePanel(x, y, x + 85, y + 87, "key preview");
    // The key as the grid will show it: its picture, its colour and the text it shows. Its
    // picture stays out of the icon cache, whose slot of this place belongs to the grid's key.
    ui::KeyDef key;
    ui::KeyDefInit(&key);
    key.defined = 2;
    key.row = row;
    key.column = column;
    key.keytype = 1;
    key.no_cache = 1;
    key.color = KeyEditState.colour;
    Copy(key.icon, sizeof key.icon, KeyEditState.iconName);
    Copy(key.label, sizeof key.label, KeyEditPreviewText());
    ui::DrawKey(&key, 0);
}

void KeyEditIconOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        KeyEditDraw();
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    KeyEditStateT& s = KeyEditState;
    char name[KEY_LABEL_MAX + 1] = {}, label[KEY_LABEL_MAX + 1] = {};
    // An icon key's label ends up in IconName, so the chooser gets the smaller limit for it.
    const size_t label_size = (s.iconKey ? KEY_ICON_NAME_MAX : KEY_LABEL_MAX) + 1;
    if (ChooseIcon(-1, name, sizeof name, label, label_size, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) == 1) {
        Copy(s.iconName, sizeof s.iconName, name);
        // A tool key takes over the picture alone and keeps its own label.
        if (s.iconKey) Copy(s.label, KEY_ICON_NAME_MAX + 1, label);
    }
    ui::MenuRedraw();
}

void KeyEditLabelOpt(int action, int key, const ui::MenuItem*) {
    KeyEditStateT& s = KeyEditState;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(s.iconKey ? ui::PROMPT_RENAME_ICON : ui::PROMPT_CHANGE_LABEL), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    const int limit = s.iconKey ? KEY_ICON_NAME_MAX : KEY_LABEL_MAX;
    char buffer[KEY_LABEL_MAX + 1];
    snprintf(buffer, sizeof buffer, "%.*s", limit, s.label);
    int length = 0;
    // The edit runs on a local buffer, so a cancelled edit leaves the working label unchanged.
    if (EditTextBuffer(limit, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0))
        Copy(s.label, sizeof s.label, buffer);
    ui::MenuRedraw();
}

void KeyEditColorOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    KeyEditStateT& s = KeyEditState;
    const char* sample = s.iconKey ? KeyEditPreviewText() : (s.label[0] ? s.label : s.contents);
    uint32_t colour = s.colour;
    // The picker works on a local colour, which is taken over only when it reports a choice.
    if (ui::PickKeyColor(sample, s.iconName, &colour)) s.colour = colour;
    ui::MenuRedraw();
}

}  // namespace vocab
