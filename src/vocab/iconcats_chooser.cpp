// The icon chooser: the category list, category folders and files, pages of 36 entries, the
// search by start letters, the import of pictures and the deleting of imported icons. The
// state changes are plain functions on IconChooser; the menu below only presses them.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "device/transfer_storage.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "image/PicImage.h"
#include "iconcats.h"
#include "imprtico.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "frame/Settings.h"
#include "textentry.h"
#include "ui/filebrws.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "keys.h"

namespace vocab {

namespace {

// Changes only A to Z. Accented Latin-1 letters pass through as they are, so "É" and "é" stay
// different in the search order and in labels made from names.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Latin-1: "émotions" is shown "ÉMOTIONS".
char Upper(char c) { return static_cast<char>(frame::toupper(static_cast<unsigned char>(c))); }

// The folder of the root matched by "NAME.0*" ("Alphabet.0"), empty when there is none.
std::string FindFolder(int language, const std::string& name) {
    // The pattern leaves the digits after ".0" open, so the folder's own name is returned, not the
    // one asked for. Plain files are passed over, and the first match wins.
    for (const plat::FindEntry& e : plat::find_files(IconCatsPath(language) + name + ".0*"))
        if (e.is_directory() && e.exact_name) return e.name;
    return "";
}

// Rereads what is on show after an icon was deleted. Delete mode can only be on in an icon list,
// mode 2, so that is the branch a deletion takes; the other branch rereads a category list in its
// present mode.
void Reload(IconChooser* c) {
    if (c->list.mode == 2) LoadCategoryIcons(&c->list, c->language);
    else LoadIconCategories(&c->list, c->language, c->list.mode, c->list.mode == 0);
}

}  // namespace

// Reads the shown name from the first line of the category's .NAM file. A "|" becomes a space, and
// "-|" vanishes so that the two halves join: "Trans-|port|air" gives "TRANSPORT AIR". Without such
// a file the result is empty, and CategoryEntryText falls back on the file name.
std::string CategoryShownName(int language, const std::string& category) {
    // The first dot counts, even in a path: "Alphabet.0\b.01" is cut to "Alphabet" and so takes
    // the name of its folder. With no dot, substr keeps the whole text.
    const size_t dot = category.find('.');
    std::string text;
    if (!plat::read_file(IconCatsPath(language) + category.substr(0, dot) + ".NAM", &text)) return "";
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The cut comes before the marks are resolved, so each "|" and "-|" still counts towards the
    // 48 characters.
    line = line.substr(0, 48);
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '-' && i + 1 < line.size() && line[i + 1] == '|') {
            // Steps over the "|" as well; the loop's own increment then moves on to the letter
            // after it.
            ++i;
            continue;
        }
        out += line[i] == '|' ? ' ' : Upper(line[i]);
    }
    return out;
}

// Only root entries (mode 0) have a translated text for IMPORTS or a .NAM name. Entries inside a
// folder, and root entries without a name file, show the file name up to its first dot in
// capitals: "Food.01" gives "FOOD".
std::string CategoryEntryText(int language, int mode, const char* entry) {
    std::string text;
    if (mode == 0 && frame::stricmp(entry, "IMPORTS") == 0) {
        text = ui::PromptText(ui::PROMPT_IMPORTED_ICONS);
        for (char& c : text) c = Upper(c);
        return text;
    }
    if (mode == 0) text = CategoryShownName(language, entry);
    if (text.empty()) {
        text = std::string(entry).substr(0, std::string(entry).find('.'));
        for (char& c : text) c = Upper(c);
    }
    return text;
}

// Puts the chooser back to the root category list. The same IconChooser serves one menu run after
// another, so a name, label or delete mode left from the last run has to go here.
void ChooserOpen(IconChooser* c, int language, bool browse) {
    c->language = language;
    c->browse = browse;
    c->delete_mode = false;
    c->name[0] = 0;
    c->label[0] = 0;
    c->shown.clear();
    c->list = CategoryList{};
    LoadIconCategories(&c->list, language, 0, true);
}

// Decides whether the delete key is offered. Only the last seven characters are compared, so a
// path that ends in IMPORTS counts too. A search result is mode 3 and never counts, even when
// imported icons are among its entries.
bool ChooserShowsImports(const IconChooser& c) {
    const std::string& cat = c.list.category;
    return c.list.mode == 2 && cat.size() >= 7 && frame::stricmp(cat.c_str() + cat.size() - 7, "IMPORTS") == 0;
}

// Opens the category file linked to the key that holds this icon. On false the list has not been
// touched, so ChooseIcon goes on with the root list that ChooserOpen loaded.
bool ChooserOpenKeyList(IconChooser* c, int icon) {
    // The location indexes KeyGrid below, so one outside 0 to KEY_SLOTS - 1 has to be turned away
    // first.
    const int location = IconKeyLocation(icon);
    if (location < 0 || location >= KEY_SLOTS) return false;
    const char* file = keysState.KeyGrid[location].IconFile;
    // The name comes from the key file: only a plain file name may lead to a file.
    if (!file || !file[0] || !plat::valid_data_name(file)) return false;
    const std::string category = std::string(file) + ".MPH";
    std::string text;
    // The text itself is not used. The read shows that the file is there before the category in
    // the list is replaced.
    if (!plat::read_file(IconCatsPath(c->language) + category, &text)) return false;
    c->list.category = category;
    LoadCategoryIcons(&c->list, c->language);
    c->delete_mode = false;
    return true;
}

// The category picker's counterpart of ChooserSelect: a folder is entered and the menu stays,
// while anything else ends the choice with its path in *picked. A path whose attributes cannot be
// read counts as a file here. *picked is written only together with CHOOSER_CHOSE.
int ChooserPickCategory(IconChooser* c, int place, std::string* picked) {
    if (place < 0 || place >= CHOOSER_PAGE || c->list.mode > 1) return CHOOSER_STAYS;
    // Places count from the start of the page: with first at 36, place 2 is entry 38. The last
    // page can be short, hence the check against count.
    const int index = c->list.first + place;
    if (index >= c->list.count) return CHOOSER_STAYS;
    const CategoryEntry& entry = c->list.entries[static_cast<size_t>(index)];
    if (!entry.name[0]) return CHOOSER_STAYS;
    // The path is relative to the category folder: the bare name at the root, "folder\name" one
    // level down. It is built before the load below is handed the list that the entry belongs to.
    const std::string path = c->list.mode == 0 ? std::string(entry.name) : c->list.category + "\\" + entry.name;
    const uint32_t attributes = plat::get_attributes(IconCatsPath(c->language) + path);
    if (attributes != plat::kInvalidAttributes && (attributes & plat::kAttrDirectory)) {
        c->list.category = path;
        LoadIconCategories(&c->list, c->language, 1, false);
        return CHOOSER_STAYS;
    }
    *picked = path;
    return CHOOSER_CHOSE;
}

// Handles a press on an entry, depending on the state. A category is opened and the menu stays; an
// icon in delete mode is returned for the caller to confirm; an icon in browse mode is only shown;
// otherwise the icon is the choice. Nothing is deleted and no menu is ended here.
int ChooserSelect(IconChooser* c, int place) {
    if (place < 0 || place >= CHOOSER_PAGE) return CHOOSER_STAYS;
    const int index = c->list.first + place;
    if (index >= c->list.count) return CHOOSER_STAYS;
    // A copy, not a reference: the loads below are given the list this entry lives in.
    const CategoryEntry entry = c->list.entries[static_cast<size_t>(index)];
    if (!entry.name[0]) return CHOOSER_STAYS;
    if (c->list.mode == 0 || c->list.mode == 1) {
        const std::string category =
            c->list.mode == 0 ? std::string(entry.name) : c->list.category + "\\" + entry.name;
        c->list.category = category;
        const uint32_t attributes = plat::get_attributes(IconCatsPath(c->language) + category);
        // IMPORTS is taken as an icon list by its name alone, whatever its attributes say. Other
        // entries need to be a readable plain file; a folder, or a path without attributes, goes
        // to the folder listing.
        if (frame::stricmp(entry.name, "IMPORTS") == 0 ||
            (attributes != plat::kInvalidAttributes && !(attributes & plat::kAttrDirectory)))
            LoadCategoryIcons(&c->list, c->language);
        else
            LoadIconCategories(&c->list, c->language, 1, false);
        c->delete_mode = false;
        if (c->browse) c->shown = CategoryShownName(c->language, category);
        return CHOOSER_STAYS;
    }
    if (c->delete_mode) {
        // The name is kept in the chooser because the caller needs it twice, for the question and
        // for the deletion.
        if (!TakeChosenIcon(entry, c->name, sizeof c->name, c->label, sizeof c->label)) return CHOOSER_STAYS;
        return CHOOSER_ASK_DELETE;
    }
    if (!TakeChosenIcon(entry, c->name, sizeof c->name, c->label, sizeof c->label)) {
        // A name too long for an icon name cannot be chosen.
        plat::trace("icons", "chooser refuses the name %s", entry.name);
        return CHOOSER_STAYS;
    }
    if (c->browse) {
        c->shown = c->label;
        return CHOOSER_STAYS;
    }
    return CHOOSER_CHOSE;
}

// Goes up one level from an icon list inside a folder, and to the root from everywhere else. From
// "Alphabet.0\b.01" the first press lists "Alphabet.0" in mode 1, and the second press lists the
// root.
void ChooserCategories(IconChooser* c) {
    c->delete_mode = false;
    const size_t slash = c->list.category.find_last_of('\\');
    // The mode has to be tested too. A search stores "?" and the typed letters as its category,
    // which is no path to go up from.
    if (c->list.mode == 2 && slash != std::string::npos) {
        c->list.category = c->list.category.substr(0, slash);
        LoadIconCategories(&c->list, c->language, 1, false);
    } else {
        c->list.category.clear();
        LoadIconCategories(&c->list, c->language, 0, true);
    }
}

// Moves a page on or back and wraps at both ends. Keeps first at a multiple of CHOOSER_PAGE, which
// the place arithmetic of the menus builds on.
void ChooserPage(IconChooser* c, int direction) {
    const int count = c->list.count;
    if (count <= CHOOSER_PAGE) {
        c->list.first = 0;
        return;
    }
    // Start of the last page that holds an entry. For 80 entries it is 79 / 36 * 36 = 72; for
    // exactly 72 it is 36, so a full last page is not followed by an empty one.
    const int last = (count - 1) / CHOOSER_PAGE * CHOOSER_PAGE;
    // With 80 entries, going on from 72 would give 108, past the last start, so it wraps to 0.
    // Going back from 0 lands on 72.
    if (direction > 0) c->list.first = c->list.first + CHOOSER_PAGE > last ? 0 : c->list.first + CHOOSER_PAGE;
    else c->list.first = c->list.first == 0 ? last : c->list.first - CHOOSER_PAGE;
}

// Collects the entries that start with the given letters from the Alphabet, the PCS and the extra
// set. Returns how many were found. With 0 the chooser is left as it was, so the user can try
// other letters or cancel back to the same list.
int ChooserSearch(IconChooser* c, const char* letters_in) {
    std::string letters(letters_in ? letters_in : "");
    if (letters.size() > 32) letters.resize(32);
    if (letters.empty()) return 0;
    CategoryList found;
    found.mode = 3;
    int folders = 0;
    // Read once, before the loop; the entries are parsed together with the Alphabet's file below,
    // so imported icons turn up in the same search.
    const std::string imports_text = [] {
        std::string t;
        if (!plat::read_file(kImportList, &t)) t.clear();
        return t;
    }();
    std::vector<std::string> sets = {"Alphabet", "PCS"};
    // The extra set takes part only when it has both a marker and a category.
    if (Xtra.marker >= 0 && !Xtra.category.empty()) sets.push_back(Xtra.category);
    for (const std::string& set : sets) {
        const std::string folder = FindFolder(c->language, set);
        if (folder.empty()) continue;
        const bool digit = letters[0] >= '0' && letters[0] <= '9';
        // Each set keeps one file per first letter, and the digits share one: "bear" looks for
        // "b.0*", "7up" for "other.0*".
        const std::string pattern = IconCatsPath(c->language) + folder + "\\" +
                                    (digit ? std::string("other") : std::string(1, letters[0])) + ".0*";
        const std::vector<plat::FindEntry> files = plat::find_files(pattern);
        if (files.empty()) continue;
        // Counts the sets that have a file for this letter, whether or not an entry matches; the
        // sort below depends on it.
        ++folders;
        CategoryList file;
        if (set == "Alphabet") ParseCategoryText(imports_text, &file);
        std::string text;
        if (plat::read_file(IconCatsPath(c->language) + folder + "\\" + files[0].name, &text))
            ParseCategoryText(text, &file);
        // The limit is for all sets together, so a full result from the earlier sets leaves no
        // room for the later ones.
        for (int i = 0; i < file.count && found.count < MAX_CAT_ICONS; ++i) {
            const CategoryEntry& e = file.entries[static_cast<size_t>(i)];
            // The label decides where there is one; the icon name is compared only for entries
            // without a label.
            if (frame::StartsWithNoCase(e.label[0] ? e.label : e.name, letters)) {
                found.entries.push_back(e);
                ++found.count;
            }
        }
    }
    // The entries of a single set keep the order of their file. Those of several sets are merged
    // by label, ignoring case; the sort is stable, so equal labels stay in the order of the sets,
    // Alphabet first.
    if (folders > 1) {
        auto key = [](const CategoryEntry& e) {
            std::string k = e.label[0] ? e.label : e.name;
            for (char& ch : k) ch = Lower(ch);
            return k;
        };
        std::stable_sort(found.entries.begin(), found.entries.end(),
                         [&](const CategoryEntry& a, const CategoryEntry& b) { return key(a) < key(b); });
    }
    if (found.count == 0) return 0;
    // The "?" marks the list as a search result and not a category on disk.
    found.category = "?" + letters;
    c->list = found;
    c->delete_mode = false;
    return found.count;
}

// Only types the picture decoder reads: no "*.ico".
const char kImportPictureFilter[] = "*.bmp\0*.gif\0*.jpg\0*.png\0*.tif\0*.tiff\0";

// Lets the user pick pictures in the file browser and imports them one after the other. Returns
// how many were saved, with the name of the last saved one in *last; last may be null. Test mode
// and a cancelled browser give 0.
int ImportIconFolder(std::string* last) {
    if (ui::TestModeOn()) return 0;
    iconImport.ImportedIconCount = 0;
    const int choice = device::storageState.StorageChoice.load();
    // Only choices 0 to 4 index StorageRoot; any other value starts the browser without a path.
    const char* start = choice >= 0 && choice <= 4 ? device::StorageRoot[choice] : "";
    if (!ui::BrowseFiles(start, kImportPictureFilter, ui::PromptText(ui::PROMPT_SELECT_IMPORT_FILE), 1, 0, 1)) return 0;
    char folder[ui::BROWSE_PATH_SIZE];
    if (!ui::BrowserGetPath(folder, sizeof folder)) return 0;
    // The names are taken from the browser before the first import, because the question for each
    // file has to know whether there are several.
    std::vector<std::string> files;
    char file[ui::BROWSE_NAME_MAX + 1];
    while (ui::BrowserNextFile(file, sizeof file)) files.push_back(std::string(folder) + "\\" + file);
    // This state is shared with the import question, where the user can switch the asking off for
    // the rest. It is reset here and again after the loop, so the answer holds for one batch only.
    iconImport.ImportDontAsk = false;
    iconImport.ImportRotation = IMG_ROTATE_0;
    int imported = 0;
    // Once "import all" was chosen one panel stays up for the remaining files.
    std::unique_ptr<ui::ProgressBox> panel;
    for (const std::string& path : files) {
        std::string bytes;
        if (!plat::read_file(path, &bytes)) {
            std::string made;
            IconImportFile(path.c_str(), nullptr, IMG_ROTATE_0, true, &made);   // tells the user
            continue;
        }
        // Eight characters and the end mark, the longest icon name.
        char name[9];
        MakeIconName(path.c_str(), name);
        PicMemImage picture;
        int accepted;
        if (iconImport.ImportDontAsk) {
            // Made at the first file that goes through without a question, then kept for the
            // others and closed after the loop.
            if (!panel) panel = std::make_unique<ui::ProgressBox>(ui::PromptText(ui::PROMPT_PLEASE_WAIT), 0, ui::ProgressBox::MODE_MESSAGE);
            accepted = PrepareImportImage(bytes, path.c_str(), true, 2, iconImport.ImportRotation, &picture);
        } else {
            accepted = AskImportIcon(bytes, path.c_str(), name, files.size() > 1, 0, &picture);
        }
        // A refused or unsaved picture is not counted and leaves *last at the one before it.
        if (accepted && SaveImportedIcon(picture, name, path.c_str())) {
            ++imported;
            if (last) *last = name;
        }
    }
    if (panel) panel->Close();
    iconImport.ImportDontAsk = false;
    return imported;
}

// ---------------------------------------------------------------- the chooser menu

namespace {

// The option functions are not handed a chooser, so the state they work on has to live at file
// level. ChooseIcon and IconBrowseCmd both set it up anew before their menu runs.
IconChooser g_chooser;
int g_result = 0;  // 1 chosen, 0 cancelled or no icon

void EntryOption(int action, int key, const ui::MenuItem*);
void CommandOption(int action, int key, const ui::MenuItem*);

// The commands come first in the table and the entries after them, so a short page is made simply
// by passing a smaller item count.
constexpr int kCommands = 7;
ui::MenuItem g_items[kCommands + CHOOSER_PAGE];
const ui::MenuTab kChooserMenu = {0, g_items};

// With 80 entries and first at 72, 8 places are in use and the count is 7 + 8 = 15. An empty list
// leaves the seven commands.
int ItemCount() {
    const int shown = std::min(CHOOSER_PAGE, std::max(0, g_chooser.list.count - g_chooser.list.first));
    return kCommands + shown;
}

// Fills the table anew before each draw, because the key at (4, 0) changes its meaning: it deletes
// icons while the imports are shown and means "no icon" otherwise.
void BuildItems() {
    const bool imports = ChooserShowsImports(g_chooser);
    g_items[0] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CATEGORIES};
    g_items[1] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 5), ui::SM_MENU_KEY, ui::PROMPT_IMPORT_ICON};
    g_items[2] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_items[3] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_items[4] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 1), ui::SM_MENU_KEY, ui::PROMPT_SPELL_ICON};
    g_items[5] = ui::MenuItem{CommandOption, -1, 1, ui::KeyAt(4, 0), ui::SM_MENU_KEY,
                              imports ? ui::PROMPT_DELETE_ICON_KEY : ui::PROMPT_NO_ICON};
    g_items[6] = ui::CancelItem(ui::KeyAt(4, 8));
    // Rows 0 to 3 with 9 columns hold the 36 entries: k = 20 lands on row 2, column 2. Row 4 is
    // left to the commands.
    for (int k = 0; k < CHOOSER_PAGE; ++k)
        g_items[kCommands + k] = ui::MenuItem{EntryOption, -1, 1, ui::KeyAt(k / 9, k % 9), 1, 0};
}

// Browse mode shows what was chosen in the sequence-bar area (x 4 to 384, y 73 to 134, white)
// and speaks an icon's label when speech is on.
void ShowBrowsed(bool speak) {
    if (g_chooser.shown.empty()) return;
    plat::trace("icons", "browse shows \"%s\"", plat::trace_quoted(g_chooser.shown, {.latin1 = true}).c_str());
    {
        // The braces give the screen back before the text is drawn.
        ui::ScreenDC screen;
        screen.dc().fill_rect_inclusive(4, 73, 384, 134, 0xFFFFFF);
    }
    // The cut to 46 characters is for the display only; the speech below gets the full text.
    ui::MenuDrawTextAt(10, 97, 0, 0xFFFFFF, g_chooser.shown.substr(0, 46).c_str(), 1, 0);
    if (speak && frame::status.SpeechOn) {
        speech::SpeakString(g_chooser.shown.c_str());
        speech::SpeechFlush(1);
    }
}

// The count has to be set again before the drawing, since a press may have opened a list of
// another length.
void Redraw() {
    BuildItems();
    ui::MenuSetCurrent(&kChooserMenu, ItemCount());
    ui::MenuRedraw();
}

// Draws an entry and takes the press on it. Only a press can change the state.
void EntryOption(int action, int key, const ui::MenuItem*) {
    // The key holds the row in its high bits and the column in the low four: 0x13 is row 1, column
    // 3, so place 12. This undoes the layout made in BuildItems.
    const int place = (key >> 4) * 9 + (key & 15);
    const int index = g_chooser.list.first + place;
    if (index < 0 || index >= g_chooser.list.count) return;
    if (action == ui::MENU_DRAW) {
        const CategoryEntry& e = g_chooser.list.entries[static_cast<size_t>(index)];
        // Modes 0 and 1 list categories, drawn as text. Modes 2 and 3, a category's icons and a
        // search result, are drawn as keys.
        if (g_chooser.list.mode < 2) {
            ui::MenuKeyText(key, 1, CategoryEntryText(g_chooser.language, g_chooser.list.mode, e.name).c_str(), 1,
                            ui::WHITE | ui::COLOR_FILL, 0);
            return;
        }
        // An icon entry is a key as a page shows it: the icon with its label (or its name in
        // lower case) in the label band.
        ui::KeyDef def;
        ui::KeyDefInit(&def);
        def.defined = 1;
        def.keytype = 1;
        def.row = key >> 4;
        def.column = key & 15;
        def.no_cache = 1;   // the grid's places hold other icons once the chooser is gone
        std::snprintf(def.icon, sizeof def.icon, "%s", e.name);
        std::string label = e.label;
        if (label.empty())
            for (const char* p = e.name; *p; ++p) label += Lower(*p);
        std::snprintf(def.label, sizeof def.label, "%s", label.c_str());
        ui::DrawKey(&def, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    // Has to be noted before ChooserSelect, which may turn a category list into an icon list. Read
    // afterwards, the mode would make a category just opened look like an icon, and its name would
    // be spoken.
    const bool icon = g_chooser.list.mode >= 2;
    const int answer = ChooserSelect(&g_chooser, place);
    if (answer == CHOOSER_CHOSE) {
        g_result = 1;
        ui::MenuEnd();
        return;
    }
    if (answer == CHOOSER_ASK_DELETE) {
        char text[ui::MAX_MSGBOX_LEN + 1];
        std::snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_SURE_DELETE), g_chooser.name);
        // The list is reread only after a yes, so that the deleted icon leaves the page.
        if (ui::message_box(ui::MB_YESNO, text) == ui::MB_ANSWER_YES) {
            RemoveImportedIcon(g_chooser.name);
            Reload(&g_chooser);
        }
        // The name was only borrowed for the question and must not remain as if it were a choice.
        g_chooser.name[0] = 0;
    }
    Redraw();
    if (g_chooser.browse) ShowBrowsed(icon && answer == CHOOSER_STAYS);
}

// Takes the presses on the command row. A case that breaks goes on to the redraw at the end; one
// that returns has either ended the menu or changed nothing.
void CommandOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    switch (key) {
        case ui::KeyAt(4, 3): ChooserCategories(&g_chooser); break;
        case ui::KeyAt(4, 5): {
            // The pictures of the removable storage chosen for the transfer; the new icons
            // then join the import list with their categories.
            device::StorageUseBegin();
            std::string last;
            const int imported = device::ChooseTransferStorage(0, 0) ? ImportIconFolder(&last) : 0;
            // The use of the storage ends before the merge, which may open the category menu.
            device::StorageUseEnd();
            MergeIconImports();
            // A single new icon is most likely...
            if (imported == 1) {
                // The list holds the one new icon, labelled with its name.
                CategoryList one;
                one.mode = 2;
                one.category = "IMPORTS";
                one.entries.resize(1);
                std::snprintf(one.entries[0].name, sizeof one.entries[0].name, "%s", last.c_str());
                std::snprintf(one.entries[0].label, sizeof one.entries[0].label, "%s", last.c_str());
                one.count = 1;
                g_chooser.list = std::move(one);
                g_chooser.delete_mode = false;
                // Outside browse mode the one new icon is also the choice, and the menu ends
                // without another press.
                if (!g_chooser.browse) {
                    std::snprintf(g_chooser.name, sizeof g_chooser.name, "%s", last.c_str());
                    std::snprintf(g_chooser.label, sizeof g_chooser.label, "%s", last.c_str());
                    g_result = 1;
                    ui::MenuEnd();
                    return;
                }
                break;
            }
            // Reached after no import or several: the categories are loaded again, so the list is
            // not left as it was before the merge.
            ChooserCategories(&g_chooser);
            break;
        }
        case ui::KeyAt(4, 6): ChooserPage(&g_chooser, -1); break;
        case ui::KeyAt(4, 7): ChooserPage(&g_chooser, +1); break;
        case ui::KeyAt(4, 1): {
            // Asks again until something is found or the entry is cancelled. In both cases the
            // redraw below shows the list the chooser then holds.
            for (;;) {
                // Room for 32 letters and the end mark; cleared on each round, so a failed search
                // does not come back as a suggestion.
                char letters[33] = {};
                int length = 0;
                if (!EditTextBuffer(32, letters, &length, ui::PromptText(ui::PROMPT_START_LETTERS), 0, nullptr, 0)) break;
                if (ChooserSearch(&g_chooser, letters) > 0) break;
                device::Rasp();
                ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_ICONS_FOUND);
            }
            break;
        }
        case ui::KeyAt(4, 0):
            // While the imports are shown this key switches delete mode on and off. Elsewhere it
            // ends the menu without an icon, except in browse mode, where there is nothing to
            // choose and the press is ignored.
            if (ChooserShowsImports(g_chooser)) {
                g_chooser.delete_mode = !g_chooser.delete_mode;
                if (g_chooser.delete_mode) ui::MenuSetMessage(ui::PROMPT_SELECT_DELETE, 0);
                break;
            }
            if (g_chooser.browse) return;
            g_result = 0;
            ui::MenuEnd();
            return;
        default: return;
    }
    Redraw();
}

}  // namespace

// Runs the chooser and copies the chosen name and label to the caller. A where of 0 or more starts
// in the category of the key with that icon, -2 starts with the list shown last, and other values
// start at the root. Returns 0 when nothing was chosen.
int ChooseIcon(int where, char* name, size_t name_size, char* label, size_t label_size, int title, int title2) {
    // The list last shown, for reopening it (-2).
    static CategoryList last;
    ChooserOpen(&g_chooser, CurrentCatsLanguage(), false);
    // When there is no earlier list, or the key has no category file, the root list loaded by
    // ChooserOpen stays.
    if (where == -2 && last.count > 0) g_chooser.list = last;
    else if (where >= 0) ChooserOpenKeyList(&g_chooser, where);
    g_result = 0;
    BuildItems();
    if (title2)
        ui::MenuRunLoop(&kChooserMenu, ItemCount(), ui::MenuTitle(title, title2), 1, 1, 0);
    else
        ui::MenuRun(&kChooserMenu, ItemCount(), title, 1, 1, 0);
    int result = g_result;
    if (result) {
        // The choice goes through TakeChosenIcon once more, this time with the caller's buffer
        // sizes; if it is refused there, the call counts as cancelled.
        CategoryEntry chosen{};
        std::snprintf(chosen.name, sizeof chosen.name, "%s", g_chooser.name);
        std::snprintf(chosen.label, sizeof chosen.label, "%s", g_chooser.label);
        result = TakeChosenIcon(chosen, name, name_size, label, label_size);
    }
    plat::trace("icons", "chooser %s", result ? name : "cancelled");
    // Kept after a cancel as well, so -2 reopens whatever was on show. The moved list is then
    // replaced by an empty one.
    last = std::move(g_chooser.list);
    g_chooser.list = CategoryList{};
    return result;
}

// Runs the same menu only for looking and listening, so g_result is not read afterwards. The list
// is dropped and not kept, which leaves the one that -2 reopens untouched.
void IconBrowseCmd() {
    plat::trace("icons", "browse");
    ChooserOpen(&g_chooser, CurrentCatsLanguage(), true);
    g_result = 0;
    BuildItems();
    ui::MenuRun(&kChooserMenu, ItemCount(), ui::PROMPT_CATEGORIES, 1, 1, 0);
    g_chooser.list = CategoryList{};
}

// ---------------------------------------------------------------- picking a category

namespace {

// The category menu runs inside the icon chooser (the merge after an import), so it keeps a
// state and a table of its own.
IconChooser g_cats;
// Counts only while g_cats_chosen is set; both are cleared before each run.
std::string g_picked;
bool g_cats_chosen = false;

void CatsEntryOption(int action, int key, const ui::MenuItem*);
void CatsCommandOption(int action, int key, const ui::MenuItem*);

constexpr int kCatsCommands = 4;
ui::MenuItem g_cats_items[kCatsCommands + CHOOSER_PAGE];
const ui::MenuTab kCatsMenu = {0, g_cats_items};

// The same sum as in ItemCount, for the four commands and the page of this menu.
int CatsItemCount() {
    return kCatsCommands + std::min(CHOOSER_PAGE, std::max(0, g_cats.list.count - g_cats.list.first));
}

void CatsBuildItems() {
    g_cats_items[0] = ui::MenuItem{CatsCommandOption, -1, 1, ui::KeyAt(4, 3), ui::SM_MENU_KEY, ui::PROMPT_CATEGORIES};
    g_cats_items[1] = ui::MenuItem{CatsCommandOption, -1, 1, ui::KeyAt(4, 6), ui::SM_MENU_KEY, ui::PROMPT_PREVIOUS_ITEMS};
    g_cats_items[2] = ui::MenuItem{CatsCommandOption, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_MORE_ITEMS};
    g_cats_items[3] = ui::CancelItem(ui::KeyAt(4, 8));
    for (int k = 0; k < CHOOSER_PAGE; ++k)
        g_cats_items[kCatsCommands + k] = ui::MenuItem{CatsEntryOption, -1, 1, ui::KeyAt(k / 9, k % 9), 1, 0};
}

void CatsRedraw() {
    CatsBuildItems();
    ui::MenuSetCurrent(&kCatsMenu, CatsItemCount());
    ui::MenuRedraw();
}

// Draws with text alone: neither ChooserPickCategory nor ChooserCategories brings g_cats into an
// icon list, as it starts at the root and moves only between modes 0 and 1.
void CatsEntryOption(int action, int key, const ui::MenuItem*) {
    const int place = (key >> 4) * 9 + (key & 15);
    const int index = g_cats.list.first + place;
    if (index < 0 || index >= g_cats.list.count) return;
    if (action == ui::MENU_DRAW) {
        const CategoryEntry& e = g_cats.list.entries[static_cast<size_t>(index)];
        ui::MenuKeyText(key, 1, CategoryEntryText(g_cats.language, g_cats.list.mode, e.name).c_str(), 1,
                        ui::WHITE | ui::COLOR_FILL, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    if (ChooserPickCategory(&g_cats, place, &g_picked) == CHOOSER_CHOSE) {
        g_cats_chosen = true;
        ui::MenuEnd();
        return;
    }
    // Reached also when a folder was entered, so the new list and its count have to be set.
    CatsRedraw();
}

void CatsCommandOption(int action, int key, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    switch (key) {
        case ui::KeyAt(4, 3): ChooserCategories(&g_cats); break;
        case ui::KeyAt(4, 6): ChooserPage(&g_cats, -1); break;
        case ui::KeyAt(4, 7): ChooserPage(&g_cats, +1); break;
        default: return;
    }
    CatsRedraw();
}

}  // namespace

// Lets the user pick a category file and writes its path, relative to the category folder. Unless
// 1 is returned, category holds an empty string, provided the buffer exists.
int ChooseIconFromCats(char* category, size_t size, const char* title) {
    if (!category || size == 0) return 0;
    category[0] = 0;
    g_cats = IconChooser{};
    g_cats.language = CurrentCatsLanguage();
    LoadIconCategories(&g_cats.list, g_cats.language, 0, false);
    g_picked.clear();
    g_cats_chosen = false;
    CatsBuildItems();
    ui::MenuRunLoop(&kCatsMenu, CatsItemCount(), title, 1, 1, 0);
    int result = 0;
    if (g_cats_chosen) {
        // One byte more than the end mark is kept spare: with a size of 260, 258 characters fit
        // and 259 are refused. A refused path is reported and counts as no choice; it is not cut,
        // since a shortened path would name another file.
        if (g_picked.size() + 1 >= size) {
            frame::AssertFailed("strlen(category_name) < sizeof(category_name)-1", __FILE__, __LINE__);
        } else {
            std::snprintf(category, size, "%s", g_picked.c_str());
            result = 1;
        }
    }
    plat::trace("icons", "category %s", result ? category : "none");
    g_cats.list = CategoryList{};
    return result;
}

// ---- the screen audit's openers (ui/menu_audit.h)
namespace {

void AuditIconChooser() {
    char name[64] = {}, label[64] = {};
    ChooseIcon(-1, name, sizeof name, label, sizeof label, ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON);   // "Choose Category, then select Icon"
}
void AuditIconCategories() {
    char category[260] = {};
    ChooseIconFromCats(category, sizeof category, ui::PromptText(ui::PROMPT_CHOOSE_CATEGORY_THEN_ICON));
}
// The icons of the first category after the Alphabet.
void AuditIconChooserCategory() {
    // The press is given before the menu starts, because ChooseIcon returns only when the menu has
    // ended. Entries begin at item 7, so kCommands + 1 is the second entry of the page.
    ui::MenuAuditPress({kCommands + 1});
    AuditIconChooser();
}
TOLVERN_MENU_AUDIT(kChooserMenu, "", AuditIconChooser);
TOLVERN_MENU_AUDIT(kChooserMenu, "category", AuditIconChooserCategory);
TOLVERN_MENU_AUDIT(kCatsMenu, "", AuditIconCategories);

}  // namespace

}  // namespace vocab
