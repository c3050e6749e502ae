// The chooser of the forms of a word: up to 8 entry keys a page (four in column 0, four in
// column 5) with a tick box, the form's text and its icons drawn small, and the buttons of the
// fifth row.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbase.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "icon.h"
#include "platform/trace.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "wordforms.h"

namespace vocab {

// ---------------------------------------------------------------- the chooser's state

int FormsChooser::OnPage() const {
    // Pages count from 1. With 9 entries page 1 starts at entry 0 and holds 8, and page 2 starts
    // at 8 and holds 1; the clamp gives 0 for a page past the end.
    const int first = (page - 1) * FORMS_PER_PAGE;
    return std::clamp(count - first, 0, FORMS_PER_PAGE);
}

// Key 0 of page 2 is entry 8. A key beyond the entries of the page gives -1, which EntryOpt uses
// to leave the key blank and dead.
int FormsChooser::EntryOfKey(int k) const {
    if (k < 0 || k >= OnPage()) return -1;
    return (page - 1) * FORMS_PER_PAGE + k;
}

// Toggling never goes back to FORM_NOTHING: an untouched import entry becomes FORM_STORE first and
// then changes between storing and erasing.
void FormsChooser::Toggle(int entry) {
    if (entry < 0 || entry >= count) return;
    table[entry].state = table[entry].state == FORM_STORE ? FORM_ERASE : FORM_STORE;
}

// This covers the entries of every page, not just those on the screen.
void FormsChooser::SetAll(uint32_t state) {
    for (int i = 0; i < count; ++i) table[i].state = state;
}

bool FormsChooser::More() {
    if (page >= Pages()) return false;
    ++page;
    return true;
}

bool FormsChooser::Previous() {
    if (page <= 1) return false;
    --page;
    return true;
}

// Entries marked for erasing count as chosen too, so a result above 0 does not mean that something
// will be stored.
int FormsChooser::Chosen() const {
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (table[i].state != FORM_NOTHING) ++n;
    return n;
}

// The shortened text has 10 + 3 + 10 = 23 characters, so even a text of 24 gets shorter, and one
// of 23 is shown whole.
std::string FormKeyText(const char* text) {
    const std::string t(text ? text : "");
    if (t.size() < 24) return t;
    return t.substr(0, 10) + "..." + t.substr(t.size() - 10);
}

// ---------------------------------------------------------------- the screen

namespace {

constexpr int ENTRY_KEY_TYPE = 11;
// The entry's state is the index, so the order must follow FORM_NOTHING, FORM_STORE and
// FORM_ERASE.
constexpr int TICK_BOX[3] = {228, 227, 273};   // picture resources: empty, ticked, crossed box
constexpr int TICK_WIDTH = 20, TICK_HEIGHT = 16;
constexpr uint8_t CATEGORY_KEY = 0xC4;

// The menu callbacks receive no context of their own and share this state. Its table belongs to
// the caller of ChooseWordForms and is set only while the menu runs.
FormsChooser g_chooser;

// The entry key index (0 to 7) of a key place: column 0 rows 0 to 3, then column 5.
int KeyIndex(int key) {
    // A key place holds the row in its high four bits and the column in the low four: 0x25 is row
    // 2, column 5, which gives index 6.
    const int row = key >> 4, column = key & 15;
    return column == 0 ? row : 4 + row;
}

// The icon a form's i-th icon is drawn with: the grid key carrying it, or the category record
// of the sequence so far when category pictures are on.
void FormIconLook(const FormEntry& e, int i, char* icon, size_t size, uint32_t* colour) {
    IconKeyLookInfo look{};
    IconKeyLook(e.seq[i], &look);
    // The precision bounds the read to the field, so the name need not end with a NUL there.
    snprintf(icon, size, "%.*s", static_cast<int>(sizeof look.icon), look.icon);
    *colour = look.color;
    const int last = static_cast<int>(e.seqLen) - 1;
    // The last icon keeps the look of its own key. For the first one DoFirstCats must be on as
    // well as DoMidSeqCats.
    if (i < last && frame::status.DoMidSeqCats && (i > 0 || frame::status.DoFirstCats)) {
        uint8_t key[DB_MAX_ICONS + 1] = {CATEGORY_KEY};
        // For i = 1 the key is [0xC4, first icon, second icon], hence the length i + 2. Without a
        // record, or with one that names no icon, the look of the grid key stays.
        memcpy(key + 1, e.seq, static_cast<size_t>(i + 1));
        char name[DB_MAX_ICON_NAME + 1] = {};
        uint32_t c = *colour;
        if (DbReadRecordInto(SEQ_AREA, key, i + 2, {.iconName = name, .colour = &c}) >= 0 && name[0]) {
            snprintf(icon, size, "%s", name);
            *colour = c;
        }
    }
}

void DrawEntry(int key, const FormEntry& e) {
    const int x = (key & 15) * ui::KeyPitchWidth[ENTRY_KEY_TYPE] + ui::KEY_GRID_LEFT;
    const int y = (key >> 4) * ui::KeyPitchHeight[ENTRY_KEY_TYPE] + ui::KEY_GRID_TOP;
    // The face of a widest menu key lies 4 pixels right and 16 down from its corner, 250 x 56.
    const int face_x = x + 4, face_y = y + 16;
    // A state above FORM_ERASE is drawn as an empty box, which keeps the index within the three
    // pictures.
    const int state = e.state <= FORM_ERASE ? static_cast<int>(e.state) : 0;
    ui::DrawResourceBitmap(face_x + 6, face_y + 4, TICK_WIDTH, TICK_HEIGHT, TICK_BOX[state], 0, 0);
    const std::string text = FormKeyText(e.text);
    ui::MenuDrawTextAt(face_x + 32, face_y + 2, ui::BLACK, ui::WHITE, text.c_str(), 0, 0);
    const int n = static_cast<int>(e.seqLen);
    if (n < 1) return;
    // The icons share 214 pixels: five of them get at most 42 each and overlap when an icon is
    // wider than that. The return above keeps n from being 0 in the division.
    const int pitch = std::min(ui::IconSizes[0].width, 214 / n);
    for (int i = 0; i < n; ++i) {
        char icon[16];
        uint32_t colour = 0;
        FormIconLook(e, i, icon, sizeof icon, &colour);
        ui::DrawKeyIcon(face_x + 32 + i * pitch, face_y + 14, icon, (colour & 0x80000000u) ? 1 : 0, 5, -1, nullptr,
                        colour);
    }
}

void EntryOpt(int action, int key, const ui::MenuItem*) {
    const int entry = g_chooser.EntryOfKey(KeyIndex(key));
    if (entry < 0) return;
    if (action == ui::MENU_DRAW) {
        DrawEntry(key, g_chooser.table[entry]);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_chooser.Toggle(entry);
    // Only the pressed key is redrawn, as no other tick has changed; the buttons for all entries
    // redraw the whole menu.
    ui::MenuDrawItem(ui::menuState.current_item);
}

void StoreAllOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_chooser.SetAll(FORM_STORE);
    ui::MenuDrawAll(0);
}

void EraseAllOpt(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_chooser.SetAll(FORM_ERASE);
    ui::MenuDrawAll(0);
}

// Declared early because the functions depend on each other in a ring: the page buttons call it,
// it needs the menu, and the menu's items name the page buttons' functions.
void ShowPage();

// Both page buttons work through this, differing in the move they pass. With a single page the
// label is drawn grey. With several pages it keeps its normal look even at the end, where a press
// just buzzes.
void PageOpt(int action, int key, int prompt, bool (FormsChooser::*move)()) {
    if (action == ui::MENU_DRAW) {
        if (g_chooser.Pages() <= 1) ui::MenuKeyText(key, ui::SM_MENU_KEY, ui::PromptText(prompt), 0, 0x808080, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (g_chooser.Pages() <= 1 || !(g_chooser.*move)()) {
        device::Rasp();
        return;
    }
    ShowPage();
}

void PreviousOpt(int action, int key, const ui::MenuItem*) {
    PageOpt(action, key, ui::PROMPT_PREVIOUS_FORMS, &FormsChooser::Previous);
}
void MoreOpt(int action, int key, const ui::MenuItem*) { PageOpt(action, key, ui::PROMPT_MORE_ITEMS, &FormsChooser::More); }

void CancelOpt(int action, int key, const ui::MenuItem* item) {
    if (action != ui::MENU_INCREASE) return;
    // Clearing the states must come before the menu closes: ChooseWordForms then returns 0, and a
    // later StoreWordForms finds nothing to do.
    g_chooser.SetAll(FORM_NOTHING);
    ui::MenuCancel(action, key, item);
}

// The buttons must come first and the entry keys last, in the order of KeyIndex, because a short
// page is made by passing a smaller item count. A page with one entry uses the first 7 items.
const ui::MenuItem kFormItems[] = {
    {StoreAllOpt, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY, ui::PROMPT_STORE_ALL},
    {EraseAllOpt, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_ERASE_ALL},
    {PreviousOpt, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_FORMS},
    {MoreOpt, -1, 1, ui::KeyAt(4, 4), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS},
    {CancelOpt, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_CANCEL},
    ui::OkItem(ui::KeyAt(4, 8)),
    {EntryOpt, -1, 1, ui::KeyAt(0, 0), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(1, 0), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(2, 0), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(3, 0), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(0, 5), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(1, 5), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(2, 5), ENTRY_KEY_TYPE},
    {EntryOpt, -1, 1, ui::KeyAt(3, 5), ENTRY_KEY_TYPE},
};
const ui::MenuTab kFormMenu = {0, kFormItems};
constexpr int BUTTONS = 6;
static_assert(ui::MenuCount(kFormItems) == BUTTONS + FORMS_PER_PAGE, "six buttons and a page of entries");

void ShowPage() {
    ui::MenuSetCurrent(&kFormMenu, BUTTONS + g_chooser.OnPage());
    ui::MenuDrawAll(1);
    plat::trace("forms", "page %d of %d", g_chooser.page, g_chooser.Pages());
}

}  // namespace

int ChooseWordForms(const char* word, FormEntry* table) {
    int count = 0;
    while (count < MAX_FORMS && table[count].text[0]) ++count;
    if (count == 0) return 0;
    // The state must be ready before the loop starts, since the first drawing already reads it.
    // The callbacks change the states directly in the caller's table.
    g_chooser = FormsChooser{table, count, 1};
    // A long stored message is cut, with "...", so that the prompt's second line still shows.
    std::string shown = word ? word : "";
    char message[ui::MAX_MENU_MSG + 1];
    // If the message is 4 characters over the limit, over is 5: 8 characters are dropped and 3
    // dots added, so the text shrinks by 5 and fits. Each pass formats again to check, and once
    // just "..." is left the loop ends in any case.
    for (;;) {
        const int n = snprintf(message, sizeof message, ui::PromptText(ui::PROMPT_SELECT_FORMS), shown.c_str());
        if (n < ui::MAX_MENU_MSG || shown.size() <= 3) break;
        const size_t over = static_cast<size_t>(n - ui::MAX_MENU_MSG + 1);
        const size_t keep = shown.size() > over + 3 ? shown.size() - over - 3 : 0;
        shown = shown.substr(0, keep) + "...";
    }
    ui::MenuRunLoop(&kFormMenu, BUTTONS + g_chooser.OnPage(), message, 1, 1, 0);
    const int chosen = g_chooser.Chosen();
    // The pointer to the caller's table is dropped here, as the table may not outlive this call.
    g_chooser = FormsChooser{};
    plat::trace("forms", "chosen %d", chosen);
    return chosen;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

// Nine forms of "walk", so that the chooser has a second page.
void AuditWordForms() {
    static FormEntry table[MAX_FORMS];
    static constexpr const char* kForms[] = {"walks", "walked", "walking", "walker", "walkers",
                                             "walkway", "walkways", "walkable", "walkout"};
    // The table is static and still holds the states of an earlier run, so it is cleared each
    // time.
    for (FormEntry& e : table) e = FormEntry{};
    int i = 0;
    for (const char* form : kForms) {
        FormEntry& e = table[i++];
        e.state = FORM_STORE;
        e.textLen = static_cast<uint32_t>(snprintf(e.text, sizeof e.text, "%s", form));
    }
    // These entries have no sequence, so DrawEntry stops after the tick box and the text and draws
    // no icons.
    ChooseWordForms("walk", table);
}
TOLVERN_MENU_AUDIT(kFormMenu, "", AuditWordForms);

}  // namespace

}  // namespace vocab
