// The notebook menu (14 items) and the notebook chooser (14 names a page).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "notebook.h"

#include "frame/Settings.h"
#include "device/tones.h"
#include "device/transfer_storage.h"
#include "language/function.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/Editor.h"
#include "ui/colour.h"
#include "ui/display.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"

namespace apps {

// Steps one page on and wraps to the start after the last page. With 30 names first goes 0, 14,
// 28, then 0, as 42 is past the end. With exactly 28 names it goes 0, 14, 0: the strict comparison
// keeps an empty third page from being shown. A list that fits one page stays where it is.
int NotebookChooserNext(int first, int count) {
    if (count <= NOTEBOOK_PAGE) return first;
    return first + NOTEBOOK_PAGE < count ? first + NOTEBOOK_PAGE : 0;
}

// Steps one page back; from the first page it wraps to the last. Taking 1 from count before the
// division makes a full last page come out right: 28 names give 27 / 14 * 14 = 14, not 28, and 30
// names give 28.
int NotebookChooserPrevious(int first, int count) {
    if (count <= NOTEBOOK_PAGE) return first;
    return first >= NOTEBOOK_PAGE ? first - NOTEBOOK_PAGE : (count - 1) / NOTEBOOK_PAGE * NOTEBOOK_PAGE;
}

// How many entries of kNotebookChooserItems the page uses: the three command keys at the head of
// the table plus one per name left. With 30 names and first 28 that is 5, so two name keys are
// used. The limits are 3, the commands alone, and 17, the whole table.
int NotebookChooserItems(int first, int count) {
    const int n = count - first + 3;
    return n < 3 ? 3 : n > 17 ? 17 : n;
}

namespace {

// ---------------------------------------------------------------- the chooser

std::vector<std::string> g_nbc_names;
// Index in g_nbc_names of the page's first name. It starts at 0 and moves by whole pages, so it
// stays a multiple of NOTEBOOK_PAGE.
int g_nbc_first = 0;
// Index of the chosen name in the whole list, not on the page; -1 until a name key is pressed,
// which is how a cancelled chooser is told apart.
int g_nbc_chosen = -1;

// Turns a key position into a list index. The bits above the low four are the row and the low four
// the column; a name is three columns wide, so a row holds three. Row 2, column 3 on the page
// starting at 14 gives 14 + 6 + 1 = 21.
int nbc_index(int key) { return g_nbc_first + (key >> 4) * 3 + (key & 15) / 3; }

// Serves the 14 name keys alike, telling them apart by their position. Drawing shows the name;
// pressing records its index and ends the menu, after which ChooseNotebook reads g_nbc_chosen.
void NbChooserNameOpt(int action, int key, const ui::MenuItem*) {
    const int index = nbc_index(key);
    // A key beyond the end of the list does nothing, which keeps a short last page from reading
    // outside the vector.
    if (index < 0 || index >= static_cast<int>(g_nbc_names.size())) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, 1, g_nbc_names[index].c_str(), 1, ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_nbc_chosen = index;
    ui::MenuEnd();
}

// Declared ahead because the page handlers call it, while it needs the menu table, which in turn
// points to those handlers.
void nbc_show_page();

// Moves g_nbc_first and shows the page in the same running menu, so ChooseNotebook's menu loop
// carries on. With a single page there is nowhere to go and the key does nothing.
void NbChooserMoreOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int count = static_cast<int>(g_nbc_names.size());
    if (count <= NOTEBOOK_PAGE) return;
    g_nbc_first = NotebookChooserNext(g_nbc_first, count);
    nbc_show_page();
}

void NbChooserPreviousOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    const int count = static_cast<int>(g_nbc_names.size());
    if (count <= NOTEBOOK_PAGE) return;
    g_nbc_first = NotebookChooserPrevious(g_nbc_first, count);
    nbc_show_page();
}

// The order matters, since a page uses the first NotebookChooserItems entries. The three commands
// come first so that they stay on a short page, and the names follow row by row in the order
// nbc_index counts them. The bottom row has two names, as its last three columns hold the
// commands: 4 * 3 + 2 = 14.
const ui::MenuItem kNotebookChooserItems[] = {
    {NbChooserPreviousOpt, -1, 1, ui::KeyAt(4, 6), 1, ui::PROMPT_PREVIOUS_ITEMS},
    {NbChooserMoreOpt, -1, 1, ui::KeyAt(4, 7), 1, ui::PROMPT_MORE_ITEMS},
    ui::CancelItem(ui::KeyAt(4, 8), 1),
    {NbChooserNameOpt, -1, 1, ui::KeyAt(0, 0), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(0, 3), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(0, 6), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(1, 0), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(1, 3), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(1, 6), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(2, 0), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(2, 3), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(2, 6), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(3, 0), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(3, 3), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(3, 6), 1},
    {NbChooserNameOpt, -1, 1, ui::KeyAt(4, 0), 1}, {NbChooserNameOpt, -1, 1, ui::KeyAt(4, 3), 1},
};
const ui::MenuTab kNotebookChooserMenu = {0, kNotebookChooserItems};

// Sets the same table again with the item count of the new page, then draws it. The count must be
// worked out afresh because the last page may have fewer names: going from page 0 to page 28 of 30
// names takes it from 17 to 5.
void nbc_show_page() {
    plat::trace("chooser", "first %d of %zu", g_nbc_first, g_nbc_names.size());
    ui::MenuSetCurrent(&kNotebookChooserMenu, NotebookChooserItems(g_nbc_first, static_cast<int>(g_nbc_names.size())));
    ui::MenuDrawAll(1);
}

// The audit needs names to show: a notebook made for it when the area has none, deleted after.
void NotebookChooserAudit() {
    // Taken before the file is written, since the count would no longer be 0 afterwards. It also
    // guards the deletion at the end: in an area that already has notebooks nothing is made or
    // deleted.
    const bool made = NotebookCount(-1) == 0;
    const std::string path = NotebookPath("Shopping list", -1, false);
    if (made) {
        plat::create_directory("\\Storage Card\\Notebooks");
        plat::create_directory(NotebookFolder(-1));
        plat::write_file_atomic(path, "", 0);
    }
    char name[NOTEBOOK_NAME_MAX + 1];
    ChooseNotebook(name, sizeof name, ui::PROMPT_NOTEBOOK_TO_OPEN, 0);
    if (made) plat::delete_file(path);
}
TOLVERN_MENU_AUDIT(kNotebookChooserMenu, "", NotebookChooserAudit);

}  // namespace

// Runs the chooser over a list read once at the start, so the indexes stay valid while the pages
// turn. The name is emptied first, so a caller with a buffer gets an empty string when the person
// cancels or there are no notebooks.
int ChooseNotebook(char* name, int size, int prompt, int prompt2) {
    if (name && size > 0) name[0] = 0;
    g_nbc_names = NotebookList(-1);
    if (g_nbc_names.empty()) {
        device::Rasp();
        language::SetSystemMessage(ui::TXT[ui::PROMPT_NO_NOTEBOOKS_AVAILABLE]);
        return 0;
    }
    // The page and the choice are shared by successive runs. Without this reset a cancelled
    // chooser would return the choice of the run before, as an index into a different list.
    g_nbc_first = 0;
    g_nbc_chosen = -1;
    const int count = static_cast<int>(g_nbc_names.size());
    plat::trace("chooser", "first 0 of %d", count);
    ui::MenuRunLoop(&kNotebookChooserMenu, NotebookChooserItems(0, count),
                    ui::MenuTitle(prompt, prompt2), 1, 1, 1);
    if (g_nbc_chosen < 0 || !name || size <= 0) return 0;
    // A longer name would be cut to size - 1 characters. The callers here pass NOTEBOOK_NAME_MAX +
    // 1 bytes, which holds any listed name, as the list leaves out names of 31 characters or more.
    snprintf(name, static_cast<size_t>(size), "%s", g_nbc_names[g_nbc_chosen].c_str());
    return 1;
}

namespace {

// ---------------------------------------------------------------- the menu

// The chooser, the name entry and the other screens an item opens cover the menu, and the
// chooser puts the page back when it ends: an item that opened one and returns with the menu
// still running draws the menu again.
class MenuShownAgain {
public:
    // Has to be spelled out: declaring the copy constructor below, even as deleted, stops the
    // language from supplying a default one.
    MenuShownAgain() = default;
    // Runs on whichever return the handler takes, so the early returns need no redraw of their
    // own. After an item has ended the menu, the MenuActive test in Now leaves the screen alone.
    ~MenuShownAgain() { Now(); }
    // Draws the menu at once (a message set after it stays) and not again at the end.
    void Now() {
        if (!done_ && ui::MenuActive()) ui::MenuRedraw();
        done_ = true;
    }
    // A copy would have its own done_ flag and draw the menu a second time, over a message set
    // after Now.
    MenuShownAgain(const MenuShownAgain&) = delete;
    MenuShownAgain& operator=(const MenuShownAgain&) = delete;

private:
    bool done_ = false;
};

// Returns nothing, so a menu handler can refuse and leave in one statement, as in "return
// nb_refuse(...)".
void nb_refuse(int prompt) {
    device::Rasp();
    language::SetSystemMessage(ui::TXT[prompt]);
}

// The system message line is hidden under the menu: a save that failed shows in the menu's
// message.
void nb_not_saved() {
    ui::MenuSetMessageText(ui::TXT[ui::PROMPT_NOTEBOOK_MENU_TITLE], ui::TXT[ui::PROMPT_NOTEBOOK_NOT_SAVED]);
}

// Closes the open notebook before another takes its place; false (the person told) when its
// text could not be saved and it stays open.
bool nb_close_for_another(MenuShownAgain& redraw) {
    // Also true when no notebook was open, as NotebookClose then returns 1.
    if (NotebookClose()) return true;
    // Drawn before the message is set: drawing the OK item writes the menu message (see NbEndOpt)
    // and would replace the failure text. Now also stops the destructor from drawing once more.
    redraw.Now();
    nb_not_saved();
    return false;
}

// Asks the file itself, so it works for a notebook that is not open, where bNotebookReadOnly says
// nothing. The failure value is ruled out before the bit is tested, so a missing file counts as
// unlocked.
bool nb_locked(const char* name) {
    const uint32_t a = plat::get_attributes(NotebookPath(name, -1, false));
    return a != plat::kInvalidAttributes && (a & plat::kAttrReadOnly);
}

// Removes the text, the info and both autosave backups. A path is empty when the name is not valid
// or the path too long, and is passed over. Results are ignored because the backups and the info
// may well not exist.
void nb_delete_files(const char* name) {
    for (const std::string& p : {NotebookPath(name, -1, false), NotebookPath(name, -1, true),
                                 NotebookInfoPath(name, -1, false), NotebookInfoPath(name, -1, true)}) {
        if (p.empty()) continue;
        // A read-only file would resist deletion; this matters when a new notebook replaces a
        // locked one, which NbNewOpt does not check for.
        plat::set_attributes(p, plat::kAttrNormal);
        plat::delete_file(p);
    }
}

// Asks a notebook name (start: the text the entry starts from); false when cancelled or empty.
bool nb_ask_name(char* buffer, const char* start) {
    for (;;) {
        snprintf(buffer, NOTEBOOK_NAME_MAX + 1, "%s", start ? start : "");
        if (!ui::AskFileName(nullptr, buffer, NOTEBOOK_NAME_MAX, ui::PROMPT_SPELL_NOTEBOOK_NAME, buffer)) return false;
        if (NotebookNameValid(buffer)) return true;
        nb_refuse(ui::PROMPT_NOTEBOOK_NAME_INVALID);
    }
}

// The open notebook is closed before anything is asked, so cancelling at the name or at the
// replace question leaves no notebook open.
void NbNewOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    if (!nb_close_for_another(redraw)) return;
    if (NotebookCount(-1) >= NOTEBOOKS_MAX) return nb_refuse(ui::PROMPT_NOTEBOOKS_MAXIMUM);
    char name[NOTEBOOK_NAME_MAX + 1];
    if (!nb_ask_name(name, "")) return;
    const std::string path = NotebookPath(name, -1, false);
    if (plat::file_exists(path)) {
        if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_NOTEBOOK_EXISTS_REPLACE) != ui::MB_ANSWER_YES) return;
        // Its backups go too: they would be offered as a restore of the new notebook.
        nb_delete_files(name);
    }
    plat::create_directory("\\Storage Card\\Notebooks");
    plat::create_directory(NotebookFolder(-1));
    // The empty file has to exist before NotebookOpen loads it. On failure the menu stays up, with
    // nothing opened.
    if (!plat::write_file_atomic(path, "", 0)) return nb_refuse(ui::PROMPT_NOTEBOOK_NOT_SAVED);
    NotebookOpen(name, 0);
    ui::MenuEnd();
}

// As with a new notebook, the open one is closed first; cancelling the chooser then leaves none
// open and the menu running.
void NbOpenOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    if (!nb_close_for_another(redraw)) return;
    char name[NOTEBOOK_NAME_MAX + 1];
    if (!ChooseNotebook(name, sizeof name, ui::PROMPT_NOTEBOOK_TO_OPEN, 0)) return;
    NotebookOpen(name, 0);
    ui::MenuEnd();
}

void NbCloseOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!NotebookIsOpen()) return nb_refuse(ui::PROMPT_NO_NOTEBOOK_OPEN);
    const bool closed = NotebookClose();
    // Drawn before the failure message for the same reason as in nb_close_for_another: the draw
    // writes the open notebook's name into that message.
    ui::MenuDrawAll(0);
    if (!closed) nb_not_saved();
}

void NbRenameOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    char old_name[NOTEBOOK_NAME_MAX + 1], name[NOTEBOOK_NAME_MAX + 1];
    if (!ChooseNotebook(old_name, sizeof old_name, ui::PROMPT_NOTEBOOK_TO_RENAME, 0)) return;
    if (nb_locked(old_name)) return nb_refuse(ui::PROMPT_NOTEBOOK_IS_LOCKED);
    for (;;) {
        // Cancelling and confirming the old name both end the rename with nothing touched. A name
        // already taken is refused and asked for again, starting from the old name.
        if (!nb_ask_name(name, old_name) || strcmp(name, old_name) == 0) return;
        if (!plat::file_exists(NotebookPath(name, -1, false))) break;
        nb_refuse(ui::PROMPT_NOTEBOOK_ALREADY_EXISTS);
    }
    const bool open = strcmp(frame::status.CrntNotebook, old_name) == 0;
    // Saved while the setting still holds the old name, so the edits go into the file that is
    // about to be moved.
    if (open) NotebookSave(1);
    // The text moves first, and its failure stops the rename before the other files or the setting
    // change. The three moves after it are not checked, since a notebook may have no backups or
    // info.
    if (!plat::move_file(NotebookPath(old_name, -1, false), NotebookPath(name, -1, false)))
        return nb_refuse(ui::PROMPT_NOTEBOOK_NOT_SAVED);
    plat::move_file(NotebookPath(old_name, -1, true), NotebookPath(name, -1, true));
    plat::move_file(NotebookInfoPath(old_name, -1, false), NotebookInfoPath(name, -1, false));
    plat::move_file(NotebookInfoPath(old_name, -1, true), NotebookInfoPath(name, -1, true));
    if (open) {
        // Changed after the text file has moved, then stored at once, so that a restart looks for
        // the notebook under its new name.
        frame::StringSettingSet(frame::status.CrntNotebook, name);
        NotebookStoreSettings();
    }
}

void NbDeleteOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    char name[NOTEBOOK_NAME_MAX + 1];
    if (!ChooseNotebook(name, sizeof name, ui::PROMPT_NOTEBOOK_TO_DELETE, 0)) return;
    if (nb_locked(name)) return nb_refuse(ui::PROMPT_NOTEBOOK_IS_LOCKED);
    char question[ui::MAX_MSGBOX_LEN + 1];
    snprintf(question, sizeof question, ui::TXT[ui::PROMPT_NOTEBOOK_DELETE_Q], name);
    if (ui::message_box(ui::MB_YESNO, question) != ui::MB_ANSWER_YES) return;
    if (strcmp(frame::status.CrntNotebook, name) == 0) {
        // Marked saved: closing asks nothing about a text about to go.
        frame::StringSettingSet(frame::status.CrntNotebook, "");
        bNotebookReadOnly = 0;
        NotebookFlush(0);
        // Has to come before NotebookStoreSettings, which stores the current editor along with the
        // name; otherwise the next start would be sent to the notebook editor with no notebook.
        ui::EditorMakeCurrent(ui::edState.workspace);
        NotebookStoreSettings();
    }
    // Comes last, when the stored settings no longer name the notebook.
    nb_delete_files(name);
}

void NbSaveOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    if (!NotebookIsOpen()) return nb_refuse(ui::PROMPT_NO_NOTEBOOK_OPEN);
    if (NotebookSave(1) < 0) nb_not_saved();
}

void NbPrintOpt(int action, int, const ui::MenuItem*) {
    if (action == ui::MENU_INCREASE) NotebookSendText();
}

// The notebooks' folder of the current user area ("\Storage Card\Notebooks\n\").
std::string AreaNotebookFolder() {
    return std::string("\\Storage Card\\Notebooks\\") + static_cast<char>('0' + int32_t(frame::Globals.Area)) +
           "\\";
}

// A notebook copied in from the transfer storage (USB disk or SD card), under a name the person
// gives, and one copied out to it.
void NotebookImportFromStorage() {
    if (ui::TestModeOn()) return;
    device::StorageUseBegin();
    char path[300];
    // The literal ends in two zero bytes, the written one and the one the language adds, which
    // closes a list of zero-terminated patterns.
    static const char kFilter[] = "*.txt\0";
    if (device::ChooseTransferStorage(0, 0) != 0 &&
        device::PickStorageFile(path, sizeof path, kFilter, ui::PROMPT_SELECT_NOTEBOOK_TO_TRANSFER)) {
        std::string name = path;
        const size_t slash = name.rfind('\\');
        if (slash != std::string::npos) name = name.substr(slash + 1);
        // Drops the last extension and keeps at most 30 characters as the suggested name:
        // "Report.v2.txt" becomes "Report.v2". Without a dot, rfind gives npos and the whole name
        // is kept.
        name = name.substr(0, name.rfind('.')).substr(0, 30);
        char buffer[31];
        snprintf(buffer, sizeof buffer, "%s", name.c_str());
        if (ui::AskFileName(nullptr, buffer, 30, ui::PROMPT_SPELL_NOTEBOOK_NAME, buffer)) {
            const std::string target = AreaNotebookFolder() + buffer + ".txt";
            bool go = true;
            if (plat::file_exists(target)) {
                go = ui::PromptBox(ui::MB_YESNO, ui::PROMPT_NOTEBOOK_EXISTS_REPLACE) == ui::MB_ANSWER_YES;
                // Clears a read-only mark so that the old file can be replaced.
                if (go) plat::set_attributes(target, plat::kAttrNormal);
            }
            if (go) {
                // The copy replaces the old notebook only once it is complete.
                device::doing_mti = 4;
                const bool ok = plat::copy_file(path, target, false);
                device::doing_mti = 0;
                if (!ok) ui::PromptBox(ui::MB_OK, ui::PROMPT_TRANSFER_ERROR);
            }
        }
    }
    device::StorageUseEnd();
}

void NotebookExportToStorage(const char* name) {
    if (ui::TestModeOn()) return;
    device::StorageUseBegin();
    char path[300];
    // The notebook's name is the suggestion the entry starts from; the same buffer then holds the
    // destination path. The source below is therefore built from name, not from path.
    snprintf(path, sizeof path, "%s", name);
    if (device::ChooseTransferStorage(0, 0) != 0 &&
        device::AskStorageFileName(path, sizeof path, ".txt", ui::PROMPT_SPELL_MTI_NAME)) {
        const std::string source = AreaNotebookFolder() + name + ".txt";
        device::doing_mti = 4;
        const bool ok = plat::copy_file(source, path, false);
        device::doing_mti = 0;
        ui::MenuSetMessage(ui::PROMPT_TRANSFER_MENU, 0);
        ui::PromptBox(ui::MB_OK, ok ? ui::PROMPT_TRANSFER_COMPLETE : ui::PROMPT_TRANSFER_ERROR);
    }
    device::StorageUseEnd();
}

void NbLoadOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    if (NotebookCount(-1) >= NOTEBOOKS_MAX) return nb_refuse(ui::PROMPT_NOTEBOOKS_MAXIMUM);
    NotebookImportFromStorage();
}

void NbTransferOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    char name[NOTEBOOK_NAME_MAX + 1];
    if (!ChooseNotebook(name, sizeof name, ui::PROMPT_SELECT_NOTEBOOK_TO_TRANSFER, 0)) return;
    // The export copies the file on the card, so changes still in the editor have to be written
    // first.
    if (strcmp(frame::status.CrntNotebook, name) == 0) NotebookSave(1);
    NotebookExportToStorage(name);
}

// Up locks and down unlocks; any other case, drawing included, falls through to showing the state.
// A press that changes nothing, such as up on a locked notebook, just shows the state again.
void NbLockOpt(int action, int key, const ui::MenuItem*) {
    const char* name = frame::status.CrntNotebook;
    if (NotebookIsOpen() && action != ui::MENU_DRAW) {
        const std::string path = NotebookPath(name, -1, false);
        if (action == ui::MENU_INCREASE && !bNotebookReadOnly) {
            // A locked notebook is never written: a text that could not be saved stays
            // unlocked, or it could never be saved.
            if (NotebookSave(1) < 0) return nb_not_saved();
            plat::set_attributes(path, plat::kAttrReadOnly);
            bNotebookReadOnly = 1;
        } else if (action == ui::MENU_DECREASE && bNotebookReadOnly) {
            plat::set_attributes(path, plat::kAttrNormal);
            // Read back from the file instead of assumed: if the attribute could not be cleared,
            // the notebook goes on counting as locked and the editor goes on refusing changes.
            bNotebookReadOnly = nb_locked(name) ? 1 : 0;
        }
    }
    const bool locked = NotebookIsOpen() && bNotebookReadOnly;
    ui::MenuShowValue(key, ui::TXT[locked ? ui::PROMPT_LOCKED : ui::PROMPT_UNLOCKED]);
}

void NbColourOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    // Local copies, so a cancelled picker leaves both settings as they were. When stored, the
    // values are cut to their low 24 bits: 0x01FF8040 is kept as 0xFF8040.
    uint32_t bg = static_cast<uint32_t>(frame::status.NoteBgColor), fg = static_cast<uint32_t>(frame::status.NoteFgColor);
    if (ui::PickBackgroundColor(3, &bg, &fg)) {
        frame::IntSettingSet(frame::status.NoteBgColor, static_cast<int32_t>(bg & 0xFFFFFF));
        frame::IntSettingSet(frame::status.NoteFgColor, static_cast<int32_t>(fg & 0xFFFFFF));
    }
}

void NbCopyOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    MenuShownAgain redraw;
    char name[NOTEBOOK_NAME_MAX + 1], target[NOTEBOOK_NAME_MAX + 1];
    if (!ChooseNotebook(name, sizeof name, ui::PROMPT_NOTEBOOK_TO_COPY, 0)) return;
    const int area = vocab::ChooseUserArea(ui::PROMPT_NOTEBOOK_COPY_AREA);
    if (area < 1) return;
    // The copy is made from the file, so an open source is saved first.
    if (strcmp(frame::status.CrntNotebook, name) == 0) NotebookSave(1);
    if (NotebookCount(area) >= NOTEBOOKS_MAX) return nb_refuse(ui::PROMPT_NOTEBOOKS_MAXIMUM);
    snprintf(target, sizeof target, "%s", name);
    const bool same = area == vocab::CurrentArea();
    for (;;) {
        // Within one area the copy needs a name of its own, so it is asked for before the first
        // try. For another area the source's name is tried as it is.
        if (same && !nb_ask_name(target, name)) return;
        const std::string path = NotebookPath(target, area, false);
        // The very same name would make source and target one file, and the replace branch below
        // would delete the source before it was copied. The name is asked for again.
        if (same && strcmp(target, name) == 0) continue;
        if (plat::file_exists(path)) {
            if (ui::PromptBox(ui::MB_YESNO, ui::PROMPT_NOTEBOOK_EXISTS_REPLACE) == ui::MB_ANSWER_YES) {
                plat::set_attributes(path, plat::kAttrNormal);
                plat::delete_file(path);
            } else {
                if (!nb_ask_name(target, target)) return;
                continue;
            }
        }
        const std::string folder = NotebookFolder(area);
        if (plat::get_attributes(folder) == plat::kInvalidAttributes) plat::create_directory(folder);
        if (!plat::copy_file(NotebookPath(name, -1, false), path, true)) nb_refuse(ui::PROMPT_NOTEBOOK_NOT_SAVED);
        return;
    }
}

// The OK item doubles as the menu's status line: when drawn it writes which notebook is open into
// the message. A full redraw thus renews the message and wipes any earlier one, which is why
// failure messages are set after drawing.
void NbEndOpt(int action, int key, const ui::MenuItem* item) {
    if (action == ui::MENU_DRAW) {
        char text[ui::MAX_MENU_MSG + 1];
        if (NotebookIsOpen())
            snprintf(text, sizeof text, ui::TXT[ui::PROMPT_NOTEBOOK_IS_OPEN], static_cast<const char*>(frame::status.CrntNotebook));
        else
            snprintf(text, sizeof text, "%s", ui::TXT[ui::PROMPT_NO_NOTEBOOK_OPEN]);
        ui::MenuSetMessageText(ui::TXT[ui::PROMPT_NOTEBOOK_MENU_TITLE], text);
        return;
    }
    ui::MenuOk(action, key, item);
}

// MenuCount takes the length from this array, so an item can be added without changing a count
// elsewhere, unlike the chooser's table.
const ui::MenuItem kNotebookMenuItems[] = {
    {NbNewOpt, -1, 1, ui::KeyAt(0, 0), 1, ui::PROMPT_NEW_NOTEBOOK},
    {NbOpenOpt, -1, 1, ui::KeyAt(1, 0), 1, ui::PROMPT_OPEN_NOTEBOOK},
    {NbCloseOpt, -1, 1, ui::KeyAt(2, 0), 1, ui::PROMPT_CLOSE_NOTEBOOK},
    {NbRenameOpt, -1, 1, ui::KeyAt(3, 0), 1, ui::PROMPT_RENAME_NOTEBOOK},
    {NbDeleteOpt, -1, 1, ui::KeyAt(4, 0), 1, ui::PROMPT_DELETE_NOTEBOOK},
    {NbSaveOpt, -1, 1, ui::KeyAt(0, 3), 1, ui::PROMPT_SAVE_NOTEBOOK},
    {NbPrintOpt, -1, 1, ui::KeyAt(1, 3), 1, ui::PROMPT_PRINT_NOTEBOOK},
    {NbLoadOpt, -1, 1, ui::KeyAt(2, 3), 1, ui::PROMPT_LOAD_NOTEBOOK_FROM_DISK},
    {NbTransferOpt, -1, 1, ui::KeyAt(3, 3), 1, ui::PROMPT_SAVE_NOTEBOOK_TO_DISK},
    {NbLockOpt, ui::PROMPT_LOCK_NOTEBOOK, 2, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_ARROW_DOWN, ui::PROMPT_ARROW_UP},
    {NbColourOpt, -1, 1, ui::KeyAt(0, 6), 1, ui::PROMPT_NOTEBOOK_TEXT_COLOR},
    {NbCopyOpt, -1, 1, ui::KeyAt(1, 6), 1, ui::PROMPT_COPY_NOTEBOOK},
    {NbEndOpt, -1, 1, ui::KeyAt(4, 8), 9, ui::PROMPT_OK},
    ui::CancelItem(ui::KeyAt(4, 7), 9),
};
const ui::MenuTab kNotebookMenu = {0, kNotebookMenuItems};

}  // namespace

void NotebookMenu() {
    // Noted before the menu runs, as its items can change the editor. If the person came from the
    // notebook editor and left no notebook open, the workspace is shown, so they don't return to
    // an editor with no notebook behind it.
    const bool was_notebook = ui::EditorIsNotebook();
    ui::MenuRun(&kNotebookMenu, ui::MenuCount(kNotebookMenuItems), 0, 1, 1, 0);
    if (was_notebook && !NotebookIsOpen()) ui::EditorShowWorkspace();
}

TOLVERN_MENU_AUDIT(kNotebookMenu, "", NotebookMenu);

}  // namespace apps
