// The page key editing screen: the 20-item menu over one key of the current page, the working
// copy of that key and its recording, copying the assignment to other keys, and the guided
// SimpleMode sequence.
#include "pageedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device/rsp_files.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "iconcats.h"
#include "page.h"
#include "page_cmds.h"
#include "platform/trace.h"
#include "seqkeys.h"
#include "speech/Digspch.h"
#include "speech/synth.h"
#include "store.h"
#include "textentry.h"
#include "device/access_menus.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/Editor.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace vocab {

using frame::status;

// Edits one page key through a working copy, EditedKey. PageEditScreen sets the page and key,
// LoadEditedKey fills the copy from the stored record, the menu handlers change it, and
// SaveEditedKey writes it back and brings the recording file into line. A new recording waits in
// slot 0 until that save. Handlers that open a screen working on stored data save the key first.
// Depending on SimpleMode, the user gets the full menu or the guided steps of SimpleFlow, both
// sharing the same handlers.
EditedKeyT EditedKey;

namespace {

// PickPageKey takes this input code as the wish to leave. It is 0x7F, so it would read as row 7,
// column 15 if it were treated as a location.
constexpr int kTextAreaCode = 127;
constexpr int kCategoryPromptMax = 250;
// This and the next value are the third byte of a four-byte category prompt key, where a key
// record has its location. Such keys start with the page bytes too, so the page copy in
// page_transfer.cpp finds them by the same prefix.
constexpr uint8_t kRowColumnPromptKey = 0xF0;
constexpr uint8_t kQuadrantPromptKey = 0xF1;

// Page 200, location 0x21 gives {8, 3, 0x21}. The same three bytes name the key's recording file.
void KeyBytes(int page, int location, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(page & 63);
    out[1] = static_cast<uint8_t>(page >> 6);
    out[2] = static_cast<uint8_t>(location);
}

// The undo copy of "Clear Key Contents" (null: the key was not cleared).
std::unique_ptr<EditedKeyT> g_undo;

// True when the stored record holds exactly what the working copy would write.
bool StoredEquals(const EditedKeyT& k, int recorded) {
    char* message = nullptr;
    char icon[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    int stored_recorded = 0;
    uint32_t colour = NO_COLOR;
    // The result is the message length, or negative when there is no record. The message arrives
    // in a buffer that has to be released with BufFree, so its text is copied out first.
    int n = ReadPageKey(k.page, k.location,
                        {.message = &message, .iconName = icon, .label = label, .recorded = &stored_recorded, .colour = &colour});
    const std::string stored = n >= 0 && message ? std::string(message, static_cast<size_t>(n)) : std::string();
    if (message) frame::BufFree(&message);
    if (n < 0) {
        // No record: equal when the working copy writes none either.
        return k.length == 0 && !recorded;
    }
    // The font is not compared. The handlers of this screen do not change it, so it cannot be the
    // only difference.
    return stored == std::string(k.message, static_cast<size_t>(k.length)) && colour == k.colour &&
           stored_recorded == recorded && strcmp(label, k.label) == 0 && strcmp(icon, k.icon) == 0;
}

}  // namespace

void LoadEditedKey() {
    EditedKeyT& k = EditedKey;
    char* message = nullptr;
    k.icon[0] = k.label[0] = 0;
    k.colour = NO_COLOR;
    memset(k.font, 0, sizeof k.font);
    int recorded = 0;
    const int n = ReadPageKey(k.page, k.location,
                              {.message = &message, .iconName = k.icon, .label = k.label, .recorded = &recorded,
                               .colour = &k.colour, .fontDef = k.font});
    // A message longer than EDIT_MESSAGE_MAX is cut in the working copy, which leaves room for the
    // final zero.
    k.length = n > 0 && message ? std::min(n, EDIT_MESSAGE_MAX) : 0;
    if (k.length) memcpy(k.message, message, static_cast<size_t>(k.length));
    k.message[k.length] = '\0';
    if (message) frame::BufFree(&message);
    // A key without a record starts out empty, whatever the read may have left in the fields.
    if (n < 0) {
        k.icon[0] = k.label[0] = 0;
        k.colour = NO_COLOR;
        recorded = 0;
    }
    // These three flags work together: hadRecording says a stored recording exists, recordedType
    // is the user's current choice of speech, and newRecording says slot 0 holds one not yet
    // saved.
    k.hadRecording = recorded;
    k.recordedType = recorded;
    k.newRecording = 0;
    // The undo copy belongs to the key edited before and must not be put back over this one.
    g_undo.reset();
}

// With target -1 the key itself is saved, and with a location the assignment is copied there. The
// result is 0 only when the area is full. The record is written before the recording is touched,
// so a refused write leaves the files as they were.
int SaveEditedKey(int target) {
    EditedKeyT& k = EditedKey;
    // With no key chosen there is nothing to save, and that counts as success. PageEditScreen
    // relies on this by setting location to -1.
    if (k.location < 0 || k.page <= 0) return 1;
    const int location = target >= 0 ? target : k.location;
    // Choosing recorded speech is not enough, because a recording must exist as well. With
    // recordedType 1 and both other flags 0, the record is written as not recorded.
    const int recorded = k.recordedType && (k.hadRecording || k.newRecording) ? 1 : 0;
    // An own key that has not changed is not written again, while a copy to another key is always
    // written.
    if (target >= 0 || !StoredEquals(k, recorded)) {
        // A font of all zero bytes means none is set, and it is passed as null.
        const bool has_font = std::any_of(std::begin(k.font), std::end(k.font), [](uint8_t b) { return b != 0; });
        const int result = WritePageKey(k.page, location,
                                        {.message = k.message, .messageLen = k.length, .iconName = k.icon, .label = k.label,
                                         .recorded = recorded, .colour = k.colour, .fontDef = has_font ? k.font : nullptr});
        if (result == DB_FULL) {
            // The old record stays, and so do its file and the new recording in slot 0.
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            return 0;
        }
        plat::trace("pages", "key %d of %d written", location, k.page);
    }
    // The recordings follow the record that was written.
    uint8_t own[3], to[3];
    KeyBytes(k.page, k.location, own);
    KeyBytes(k.page, location, to);
    // A copy takes the recording from the key's own file, not from slot 0, so the key itself must
    // be saved first. If the key has no recording, the one at the target is deleted so it does not
    // outlive the record that used it.
    if (target >= 0) {
        if (recorded)
            speech::RspCopy(0, own, 3, to, 3, 'P');
        else
            device::RspDelete(0, to, 3, 'P');
    } else if (k.recordedType && k.newRecording) {
        // Slot 0 is emptied into the key's file. The flags change with it, so a second save does
        // not try to move the recording again.
        speech::RspMove(0, 0, own, 3, 'P');
        k.newRecording = 0;
        k.hadRecording = 1;
    } else if (!k.recordedType && k.hadRecording) {
        // The user went back to computer speech, so the stored recording goes as well.
        device::RspDelete(0, own, 3, 'P');
        k.hadRecording = 0;
    }
    return 1;
}

// Returns 1 after clearing and 0 after putting the contents back. Both act on the working copy
// only, and nothing is stored until the next save.
int ToggleClearEditedKey() {
    EditedKeyT& k = EditedKey;
    if (g_undo) {
        // Page and location are kept from the present state, so the old contents return to the key
        // now being edited.
        const int page = k.page, location = k.location;
        k = *g_undo;
        k.page = page;
        k.location = location;
        g_undo.reset();
        return 0;
    }
    g_undo = std::make_unique<EditedKeyT>(k);
    k.message[0] = 0;
    k.length = 0;
    k.icon[0] = k.label[0] = 0;
    k.colour = NO_COLOR;
    // hadRecording is left set on purpose: together with recordedType 0 it tells SaveEditedKey to
    // delete the stored file.
    k.recordedType = 0;
    k.newRecording = 0;
    return 1;
}

// When the page has no scene, a stored scene record is removed only if store_removed asks for it.
// Otherwise it stays.
void SaveSceneRecord(bool store_removed) {
    const int page = EditedKey.page;
    if (page <= 0) return;
    const uint8_t key[3] = {PAGE_SCENE_KEY, static_cast<uint8_t>(page & 63), static_cast<uint8_t>(page >> 6)};
    if (!pageState.bPageHasScene) {
        if (store_removed && (DbFindRecord(PAGE_AREA, key, 3) & 2)) DbDeleteRecord(PAGE_AREA, key, 3);
        return;
    }
    DbReplaceRecord(PAGE_AREA, key, 3, {.message = reinterpret_cast<const char*>(pageState.PageScene), .messageLen = SCENE_HDR_SIZE});
}

namespace {

// The row is in the high four bits and the column in the low four. In a grid of 4 rows and 8
// columns, 0x27 is inside, while 0x28 and 0x40 are not.
bool InPageGrid(int location) {
    int rows = 0, columns = 0;
    GetGridSize(pageState.page_locations, &rows, &columns);
    return location >= 0 && (location >> 4) < rows && (location & 15) < columns;
}

}  // namespace

// Returns only a location inside the grid, or -1 for the text area. Other input beeps and the wait
// goes on. The text area code is tested first because it would fail the grid test.
int PickPageKey() {
    for (;;) {
        const int code = WaitPageInput();
        if (code == kTextAreaCode) return -1;
        if (InPageGrid(code)) return code;
        device::Rasp();
    }
}

namespace {

void DrawEditedPage() {
    ui::ClearScreen(0);
    ui::InputFlush();
    // The edited page's header is loaded before drawing, since the page the command came from may
    // be a different one.
    LoadPageHeader(EditedKey.page);
    DrawPageKeys(1, 1, 0, nullptr, 1);
    ShowPageTitle(EditedKey.page);   // not the title of the page the command came from
}

}  // namespace

// Saves the present key, lets the user pick another and loads it. After false the copy is empty
// but still carries its old location, so a caller must finish without saving again, or the old key
// would be overwritten with nothing.
bool ChooseNextKey() {
    // On the first call from PageEditScreen location is -1, so this writes nothing.
    SaveEditedKey(-1);
    SaveSceneRecord();
    speech::SpeechStop();
    EditedKeyT& k = EditedKey;
    k.message[0] = k.label[0] = k.icon[0] = 0;
    k.length = 0;
    DrawEditedPage();
    // The message line stands where the message window is: the window steps aside while the
    // user picks a key, so "Choose key to define" can be read.
    const bool editor_shown = ui::EditorIsVisible();
    if (editor_shown) ui::EditorHide();
    ui::MenuSetMessage(ui::PROMPT_CHOOSE_KEY_TO_DEFINE, 0);
    const int code = PickPageKey();
    // The window comes back before the result is tested, so a cancelled choice does not leave it
    // hidden.
    if (editor_shown) ui::EditorShow();
    if (code < 0) return false;
    k.location = code;
    LoadEditedKey();
    plat::trace("pages", "editing key %d of %d", code, k.page);
    return true;
}

// ---------------------------------------------------------------- the 20 items

namespace {

bool g_leave = false;   // set when the screen ends (a key choice cancelled)

// Does nothing when no menu is running, so handlers can call it at their end without checking.
void RedrawAll() {
    if (ui::MenuActive()) ui::MenuRedraw();
}

void ImportOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // A sound can only be added while the key is set to recorded speech. RecordOpt and ListenOpt
    // keep the same rule.
    if (!EditedKey.recordedType) {
        device::Rasp();
        return;
    }
    if (speech::RspImportWav(0, 0)) {
        // The sound is in slot 0 now and reaches the key's own file only when SaveEditedKey runs.
        EditedKey.newRecording = 1;
        ui::MenuSetMessage(ui::PROMPT_CREATE_MESSAGE1, ui::PROMPT_CREATE_MESSAGE2);
    }
    RedrawAll();
}

void ClearOpt(int action, int key, const ui::MenuItem*) {
    if (action == ui::MENU_DRAW) {
        // The wording depends on whether an undo copy exists, so the item has no fixed text in the
        // table and is drawn here.
        ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(g_undo ? ui::PROMPT_UNDO_CLEAR_KEY : ui::PROMPT_CLEAR_KEY_CONTENTS), 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    ToggleClearEditedKey();
    RedrawAll();
}

void CategoryPromptOpt(int action, int, const ui::MenuItem*);
void CopyPagesOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The page copy reads stored records, so edits still in the working copy would be missing from
    // it.
    SaveEditedKey(-1);
    CopyPagesCmd(0);
    RedrawAll();
}

void RenamePageOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int page = EditedKey.page;
    for (;;) {
        char name[PAGE_NAME_SIZE];
        // After a name that is already used, the loop comes back here and starts again from the
        // present name.
        snprintf(name, sizeof name, "%s", pageState.PageNames[page]);
        int length = 0;
        if (!EditTextBuffer(PAGE_NAME_SIZE - 1, name, &length, ui::PromptText(ui::PROMPT_SPELL_NEW_PAGE), 0, nullptr, 0)) break;
        name[std::clamp(length, 0, PAGE_NAME_SIZE - 1)] = 0;
        // An empty name ends the command just as a cancel does, and the page keeps its name.
        if (!name[0]) break;
        const int other = FindPageByName(name);
        // Finding the page itself is allowed, so confirming the unchanged name is not an error.
        if (other >= 0 && other != page) {
            device::Rasp();
            ui::PromptBox(ui::MB_OK, ui::PROMPT_NAME_USED);
            continue;
        }
        // The name in memory follows only when the header was written, so the two stay equal.
        if (RewritePageHeader(page, pageState.page_locations, name, nullptr, 0)) snprintf(pageState.PageNames[page], PAGE_NAME_SIZE, "%s", name);
        plat::trace("pages", "renamed %d", page);
        break;
    }
    RedrawAll();
}

void HideShowOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SaveEditedKey(-1);
    EditPageSeeThrough(EditedKey.page);
    RedrawAll();
}

void SpellMessageOpt(int action, int, const ui::MenuItem*) {
    EditedKeyT& k = EditedKey;
    if (action == ui::MENU_DRAW) {
        // The message as it reads, in the panel right of the key: the rest of its row, as
        // high as the key's face.
        const int x = ui::KEY_GRID_LEFT + 2 * ui::KeyPitchWidth[0] + 4, y = ui::KEY_GRID_TOP + ui::KeyPitchHeight[0] + 16;
        // Drawn from the working copy, so it shows text that has not been saved yet.
        DrawMessagePreviewPanel(x, y, ui::SCREEN_WIDTH - 10, y + 55, k.message);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    int length = 0;
    // The length changes only after OK. On cancel the end mark below goes back to the old length.
    if (EditTextBuffer(EDIT_MESSAGE_MAX, k.message, &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK), 1, nullptr, 0))
        k.length = std::clamp(length, 0, EDIT_MESSAGE_MAX);
    k.message[k.length] = 0;
    RedrawAll();
}

void CopyAssignmentOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The copies take their recording from this key's file, so a new one has to be moved there out
    // of slot 0 first. If the area is full no copying starts.
    if (!SaveEditedKey(-1)) return;
    ui::MenuSetMessage(ui::PROMPT_SELECT_KEYS_TO_COPY_TO, ui::PROMPT_TEXT_AREA_EXIT);
    for (;;) {
        DrawEditedPage();
        const int target = PickPageKey();
        if (target < 0) break;
        // Picking the key itself is accepted but writes nothing. A full area ends the loop, and
        // targets already written stay.
        if (target != EditedKey.location && !SaveEditedKey(target)) break;
        MarkAllKeysChanged();
    }
    RedrawAll();
}

void RecordOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!EditedKey.recordedType) {
        device::Rasp();
        return;
    }
    if (speech::RspRecordPrompt()) EditedKey.newRecording = 1;
    RedrawAll();
}

void ListenOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditedKeyT& k = EditedKey;
    if (!k.recordedType) {
        device::Rasp();
        return;
    }
    // A new recording is still in slot 0, while an older one is played from the file named by the
    // key bytes.
    if (k.newRecording) {
        speech::RspSpeakSlot(0);
    } else {
        uint8_t key[3];
        KeyBytes(k.page, k.location, key);
        speech::SpeechQueueRecording(key, 3, 'P');
    }
}

void ScanPatternOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    SaveEditedKey(-1);
    device::ScanPatternEdit(EditedKey.page);
    RedrawAll();
}

void NextKeyOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // ChooseNextKey has already saved the old key and emptied the copy, so on a cancel the menu
    // just ends.
    if (!ChooseNextKey()) {
        g_leave = true;
        ui::MenuEnd();
        return;
    }
    RedrawAll();
}

void SwapKeysOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The copy is read again after the swap, so edits not saved here would be lost.
    SaveEditedKey(-1);
    int followed = EditedKey.location;
    // The screen gets the location by pointer and can change it, so editing goes on at the place
    // the key moved to.
    SwapPageKeysScreen(EditedKey.page, &followed);
    EditedKey.location = followed;
    LoadEditedKey();
    RedrawAll();
}

void SceneOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // Only the key is saved here. The scene is stored by SaveSceneRecord on OK or when the next
    // key is chosen.
    SaveEditedKey(-1);
    ChangePageScene();
    RedrawAll();
}

void IconOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditedKeyT& k = EditedKey;
    char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
    if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) == 1) {
        snprintf(k.icon, sizeof k.icon, "%s", name);
        // An empty message is filled from the icon, with its label if it has one and otherwise its
        // name. The label "dog" gives "dog " with length 4. snprintf returns the length the full
        // text would need, so the value is clamped afterwards.
        if (k.length == 0) {
            k.length = snprintf(k.message, sizeof k.message, "%s ", label[0] ? label : name);
            k.length = std::clamp(k.length, 0, EDIT_MESSAGE_MAX);
        }
    }
    RedrawAll();
}

void LabelOpt(int action, int key, const ui::MenuItem*) {
    EditedKeyT& k = EditedKey;
    if (action == ui::MENU_DRAW) {
        // The key as it will look: its label in its colour.
        if (k.label[0]) ui::MenuShowValue(ui::KeyAt((key >> 4) + 1, key & 15), k.label);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    char buffer[DB_MAX_LABEL + 1];
    // Editing works on a local copy, so a cancel leaves the label as it was.
    memcpy(buffer, k.label, sizeof buffer);
    buffer[DB_MAX_LABEL] = 0;
    int length = 0;
    if (EditTextBuffer(DB_MAX_LABEL, buffer, &length, ui::PromptText(ui::PROMPT_SPELL_LABEL), 0, nullptr, 0))
        snprintf(k.label, sizeof k.label, "%.*s", std::clamp(length, 0, DB_MAX_LABEL), buffer);
    RedrawAll();
}

void ColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The chosen colour goes straight into the working copy through the pointer.
    ui::PickKeyColor(EditedKey.label, EditedKey.icon, &EditedKey.colour);
    RedrawAll();
}

void RecordingItemsGrey();

void TypeOpt(int action, int key, const ui::MenuItem*) {
    EditedKeyT& k = EditedKey;
    // There are only two kinds, so both arrows do the same. The recording flags are not touched,
    // so switching there and back before a save loses no recording.
    if (action == ui::MENU_INCREASE || action == ui::MENU_DECREASE) k.recordedType = !k.recordedType;
    ui::MenuShowValue(key, ui::PromptText(k.recordedType ? ui::PROMPT_RECORDED_SPEECH : ui::PROMPT_COMPUTER_SPEECH));
    // A change redraws the whole menu, and the draw pass then greys the recording items if
    // computer speech is chosen.
    if (action != ui::MENU_DRAW) ui::MenuRedraw();
    else if (!k.recordedType) RecordingItemsGrey();
}

void EditOkOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    if (!SaveEditedKey(-1)) return;   // the area is full: the screen stays
    SaveSceneRecord();
    ui::MenuEnd();
    ui::menuState.menu_result = ui::MENU_RESULT_OK;
}

// Drops what is in the working copy only. Items that saved the key before opening another screen
// have already stored their changes.
void EditCancelOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    speech::SpeechStop();
    ui::MenuEnd();
    ui::menuState.menu_result = ui::MENU_RESULT_CANCEL;
}

// Positions depend on each other: LabelOpt draws its value in the cell below its own, and the
// message preview takes the rest of row 1, so those places must stay free.
const ui::MenuItem kEditItems[] = {
    {ImportOpt, -1, 1, ui::KeyAt(2, 0), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_SOUND_FILE},
    {ClearOpt, -1, 1, ui::KeyAt(0, 0), ui::SM_MENU_KEY, 0},
    {CategoryPromptOpt, -1, 1, ui::KeyAt(0, 1), ui::SM_MENU_KEY, ui::PROMPT_STORE_CATEGORY_PROMPT},
    {CopyPagesOpt, -1, 1, ui::KeyAt(0, 2), ui::SM_MENU_KEY, ui::PROMPT_COPY_PAGES},
    {RenamePageOpt, -1, 1, ui::KeyAt(0, 3), ui::SM_MENU_KEY, ui::PROMPT_RENAME_PAGE},
    {HideShowOpt, -1, 1, ui::KeyAt(0, 4), ui::SM_MENU_KEY, ui::PROMPT_HIDE_SHOW_KEYS},
    // Two cells wide, for its long name; the message's preview fills the rest of the row.
    {SpellMessageOpt, -1, 1, ui::KeyAt(1, 0), 8, ui::PROMPT_SPELL_MESSAGE_OR_FUNCTION},
    {CopyAssignmentOpt, -1, 1, ui::KeyAt(0, 5), ui::SM_MENU_KEY, ui::PROMPT_COPY_ASSIGNMENT_TO},
    {RecordOpt, -1, 1, ui::KeyAt(2, 1), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},
    {ListenOpt, -1, 1, ui::KeyAt(2, 2), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},
    {ScanPatternOpt, -1, 1, ui::KeyAt(0, 6), ui::SM_MENU_KEY, ui::PROMPT_MODIFY_SCAN_PATTERN},
    {NextKeyOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_NEXT_KEY},
    {SwapKeysOpt, -1, 1, ui::KeyAt(0, 7), ui::SM_MENU_KEY, ui::PROMPT_SWAP_KEYS},
    {SceneOpt, -1, 1, ui::KeyAt(0, 8), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_SCENE},
    {IconOpt, -1, 1, ui::KeyAt(3, 0), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {LabelOpt, -1, 1, ui::KeyAt(3, 1), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {ColourOpt, -1, 1, ui::KeyAt(3, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    {TypeOpt, ui::PROMPT_TYPE_OF_MESSAGE, 2, ui::KeyAt(2, 4), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {EditOkOpt, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_OK},
    {EditCancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
};
const ui::MenuTab kEditMenu = {0, kEditItems};

// Items are found by their handler, so a handler should stand for one item only. Greying is for
// the eye, and the three handlers refuse by themselves when the key is not set to recorded speech.
void RecordingItemsGrey() {
    ui::GreyMenuItem(ImportOpt);
    ui::GreyMenuItem(RecordOpt);
    ui::GreyMenuItem(ListenOpt);
}

// ---------------------------------------------------------------- category prompts

int g_promptKind = 0;

void PromptKindOpt(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    // The column tells the two kinds apart and must match the positions in the table below.
    g_promptKind = (key & 15) == 0 ? kQuadrantPromptKey : kRowColumnPromptKey;
    ui::MenuEnd();
}

const ui::MenuItem kCategoryPromptKindItems[] = {
    {PromptKindOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_QUADRANT_PROMPT},
    {PromptKindOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_ROW_COLUMN_PROMPT},
    ui::CancelItem(ui::KeyAt(4, 8)),
};
const ui::MenuTab kCategoryPromptKindMenu = {0, kCategoryPromptKindItems};

void CategoryPromptOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    EditedKeyT& k = EditedKey;
    // Stays 0 when the menu is cancelled, and then no prompt is edited.
    g_promptKind = 0;
    ui::MenuRun(&kCategoryPromptKindMenu, ui::MenuCount(kCategoryPromptKindItems), ui::PROMPT_CATEGORY_PROMPT_TYPE, 0, 1, 0);
    if (g_promptKind) {
        // The prompt has its own record, written at once. It is not part of the working copy, so
        // cancelling the edit screen does not take it back.
        const uint8_t key[4] = {static_cast<uint8_t>(k.page & 63), static_cast<uint8_t>(k.page >> 6),
                                static_cast<uint8_t>(g_promptKind), static_cast<uint8_t>(k.location)};
        char text[kCategoryPromptMax + 1] = {};
        char* old = nullptr;
        const int n = DbReadRecord(PAGE_AREA, key, 4, {.message = &old});
        if (n > 0 && old) snprintf(text, sizeof text, "%.*s", std::min(n, kCategoryPromptMax), old);
        if (old) frame::BufFree(&old);
        char prompt[ui::MAX_MENU_MSG + 1];
        // Rows and columns are shown counted from 1, so location 0x21 reads as row 3, column 2.
        snprintf(prompt, sizeof prompt, ui::PromptText(ui::PROMPT_SPELL_PROMPT_FOR), (k.location >> 4) + 1, (k.location & 15) + 1);
        int length = 0;
        if (EditTextBuffer(kCategoryPromptMax, text, &length, prompt, 0, nullptr, 0)) {
            length = std::clamp(length, 0, kCategoryPromptMax);
            // Emptying the text removes the prompt's record instead of storing an empty one.
            if (length == 0) {
                DbDeleteRecord(PAGE_AREA, key, 4);
            } else if (DbReplaceRecord(PAGE_AREA, key, 4, {.message = text, .messageLen = length}) == DB_FULL) {
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NOT_ENOUGH_MEMORY_FOR_ITEM);
            }
        }
    }
    RedrawAll();
}

// ---------------------------------------------------------------- SimpleMode

const ui::MenuItem kSimpleTypeItems[] = {
    {TypeOpt, ui::PROMPT_TYPE_OF_MESSAGE, 2, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};
const ui::MenuItem kSimpleRecordItems[] = {
    {RecordOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_RECORD_MESSAGE},
    {ListenOpt, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_LISTEN_TO_RECORDING},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};

// Tells "choose next key" apart from Cancel, since neither gives an OK result in RunSimple.
bool g_nextKey = false;
void SimpleNextOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_nextKey = true;
    ui::MenuEnd();
}

const ui::MenuItem kSimpleModifyItems[] = {
    {SimpleNextOpt, -1, 1, ui::KeyAt(1, 0), ui::SM_MENU_KEY, ui::PROMPT_CHOOSE_NEXT_KEY},
    {SceneOpt, -1, 1, ui::KeyAt(1, 1), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_SCENE},
    {IconOpt, -1, 1, ui::KeyAt(1, 2), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_ICON},
    {LabelOpt, -1, 1, ui::KeyAt(1, 3), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_LABEL},
    {ColourOpt, -1, 1, ui::KeyAt(1, 4), ui::SM_MENU_KEY, ui::PROMPT_CHANGE_KEY_COLOR},
    ui::OkItem(ui::KeyAt(4, 8)),
    ui::CancelItem(ui::KeyAt(4, 7)),
};

// True only when the menu ended with OK. The result is reset first, so an OK left by an earlier
// menu is not taken for this one.
bool RunSimple(const ui::MenuItem* items, int count, int title) {
    const ui::MenuTab tab = {0, items};
    ui::menuState.menu_result = 0;
    ui::MenuRun(&tab, count, title, 0, 1, 0);
    return ui::menuState.menu_result == ui::MENU_RESULT_OK;
}

// Runs type, recording, icon, message and final changes in that order for one key, and starts over
// for the next. A cancel at a step returns without saving the key. It is stored only by OK at the
// last menu or by ChooseNextKey.
void SimpleFlow() {
    EditedKeyT& k = EditedKey;
    for (;;) {
        if (!RunSimple(kSimpleTypeItems, ui::MenuCount(kSimpleTypeItems), ui::PROMPT_CHOOSE_MESSAGE_TYPE_THEN_OK)) return;
        if (k.recordedType && !RunSimple(kSimpleRecordItems, ui::MenuCount(kSimpleRecordItems), ui::PROMPT_RECORD_THEN_LISTEN)) return;
        // The icon is asked for only when the key has none. One that is already there can be
        // changed in the last menu.
        if (!k.icon[0]) {
            char name[DB_MAX_ICON_NAME + 1] = {}, label[DB_MAX_LABEL + 1] = {};
            if (ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON) != 1) return;
            snprintf(k.icon, sizeof k.icon, "%s", name);
            if (k.length == 0) k.length = std::clamp(snprintf(k.message, sizeof k.message, "%s ", label[0] ? label : name), 0, EDIT_MESSAGE_MAX);
        }
        // The text entry shows the keyboard: no page is current meanwhile.
        frame::IntSettingSet(status.CrntPage, 0);
        int length = 0;
        const int ok = EditTextBuffer(EDIT_MESSAGE_MAX, k.message, &length, ui::PromptText(ui::PROMPT_SPELL_MESSAGE_THEN_OK), 1, nullptr, 0);
        // Comes before the result is tested, so that a cancelled text entry also gets the edited
        // page's header back.
        LoadPageHeader(k.page);
        if (!ok) return;
        k.length = std::clamp(length, 0, EDIT_MESSAGE_MAX);
        k.message[k.length] = 0;
        g_nextKey = false;
        const bool done = RunSimple(kSimpleModifyItems, ui::MenuCount(kSimpleModifyItems), ui::PROMPT_SIMPLE_MODIFY_KEY);
        // Tested before done, because choosing the next key saves through ChooseNextKey and not
        // through the lines below.
        if (g_nextKey) {
            if (!ChooseNextKey()) return;
            continue;
        }
        if (done) {
            speech::SpeechStop();
            SaveEditedKey(-1);
            SaveSceneRecord();
        }
        return;
    }
}

}  // namespace

// A location from 0 up opens that key directly, and a negative one lets the user pick first.
// Without a current page nothing happens.
void PageEditScreen(int location) {
    EditedKeyT& k = EditedKey;
    k.page = status.CrntPage;
    // Marks that no key is loaded, so the save inside ChooseNextKey does not write what an earlier
    // session left in the copy.
    k.location = -1;
    g_undo.reset();
    if (k.page <= 0) return;
    if (location >= 0) {
        k.location = location;
        LoadEditedKey();
    } else if (!ChooseNextKey()) {
        return;
    }
    plat::trace("pages", "edit screen %d key %d", k.page, k.location);
    if (frame::Globals.SimpleMode) {
        SimpleFlow();
    } else {
        g_leave = false;
        ui::MenuRun(&kEditMenu, ui::MenuCount(kEditItems), 0, 0, 1, 0);
    }
    g_undo.reset();
    // With no location a later SaveEditedKey does nothing, so leftovers of this session cannot be
    // written.
    k.location = -1;
    plat::trace("pages", "edit screen closed");
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// On the current page, or on page 1 when the screens audited before left none current.
void AuditPageEdit() {
    const int current = status.CrntPage;
    if (current <= 0) frame::IntSettingSet(status.CrntPage, 1);
    // Location 0x48 is row 4, column 8. Passing one avoids the wait for a key choice.
    PageEditScreen(0x48);
    if (current <= 0) frame::IntSettingSet(status.CrntPage, current);
}
void AuditPagePromptKind() { ui::MenuRun(&kCategoryPromptKindMenu, ui::MenuCount(kCategoryPromptKindItems), ui::PROMPT_CATEGORY_PROMPT_TYPE, 0, 1, 0); }
void AuditSimpleType() { RunSimple(kSimpleTypeItems, ui::MenuCount(kSimpleTypeItems), ui::PROMPT_TYPE_OF_MESSAGE); }
void AuditSimpleRecord() { RunSimple(kSimpleRecordItems, ui::MenuCount(kSimpleRecordItems), ui::PROMPT_RECORD_MESSAGE); }
void AuditSimpleModify() { RunSimple(kSimpleModifyItems, ui::MenuCount(kSimpleModifyItems), ui::PROMPT_CHOOSE_NEXT_KEY); }
TOLVERN_MENU_AUDIT(kEditMenu, "", AuditPageEdit);
TOLVERN_MENU_AUDIT(kCategoryPromptKindMenu, "", AuditPagePromptKind);
// Registration happens as this constant is initialised, and its value is not otherwise needed. The
// three tables get their MenuTab only inside RunSimple, so they are registered by item table.
// Because of the &&, each call runs only if the one before returned true.
[[maybe_unused]] const bool kAuditSimple =
    ui::MenuAuditRegister(__FILE__, "kSimpleTypeItems", kSimpleTypeItems, AuditSimpleType) &&
    ui::MenuAuditRegister(__FILE__, "kSimpleRecordItems", kSimpleRecordItems, AuditSimpleRecord) &&
    ui::MenuAuditRegister(__FILE__, "kSimpleModifyItems", kSimpleModifyItems, AuditSimpleModify);

}  // namespace

}  // namespace vocab
