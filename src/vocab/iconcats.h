// Icon categories and vocabulary start-up. The categories are folders and list files under
// "\Storage Card\ICONS\CATS\<language>\": entries named "NAME.n" (n 0 to 254 the position),
// ".NAM" files with the shown names, and the import list "\Storage Card\ICONS\CATS\IMPORTS" of
// the icons the user imported ("NAME<TAB>CATEGORY" lines). A category file holds one icon per
// line: the name, then after a blank the label.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace vocab {

inline constexpr int MAX_CAT_ICONS = 4000;
inline constexpr int MAX_CAT_POSITION = 254;

struct CategoryEntry {
    char name[13];   // up to 12 characters
    char label[33];  // empty when none
};

// The list a chooser shows: mode 0 the root's categories, 1 the files of a category folder,
// 2 the icons of a category file, 3 search results.
struct CategoryList {
    std::vector<CategoryEntry> entries;  // at most MAX_CAT_ICONS
    int count = 0;
    int first = 0;
    int mode = 0;
    std::string category;  // the current category path below the root
};

// The category language of the current screen language (0 to 4).
int CurrentCatsLanguage();
// "\Storage Card\ICONS\CATS\en\" and so on for a language (0 en, 1 de, 2 fr, 3 sp, 4 es).
std::string IconCatsPath(int language);

// The position of a category entry's name ("FOOD.3" gives 3); -1 when it has none in 0 to 254.
int CategoryPosition(const char* entry_name);
// Adds the icons of a category file's text to the list (at most MAX_CAT_ICONS): a line "NAME
// LABEL" or "NAME"; a TAB ends the name. Names of more than 12 characters are skipped, labels
// cut at 32. When category is given, only lines whose text after the TAB equals it are taken
// (the import list's lines of one category).
void ParseCategoryText(const std::string& text, CategoryList* list, const char* only_category = nullptr);

// Fills the list with the categories of the root (mode 0, imports: the import list as a
// category after them when it exists) or the category files of list->category (mode 1).
void LoadIconCategories(CategoryList* list, int language, int mode, bool imports);
// Fills the list with the icons of list->category (mode 2): the imported icons of that
// category first, then the file's own lines; one-letter files are sorted by label.
void LoadCategoryIcons(CategoryList* list, int language);

// Copies a chosen entry into the chooser's result: the name bounded by the result's size
// (an over-long name is refused: 0), the label (or the name in lower case) without trailing
// blanks.
int TakeChosenIcon(const CategoryEntry& entry, char* name, size_t name_size, char* label, size_t label_size);

// "XTRA.def": the marker that ends set 3's names (-1 when absent) and its category name.
struct XtraDef {
    int marker = -1;
    std::string category;
};
extern XtraDef Xtra;
void LoadXtraDef();

// Removes one imported icon: its line in the import list (the list is deleted when no line is
// left) and its icon file.
void RemoveImportedIcon(const char* name);
// Deletes every icon file named in the import list and its companion, then both lists.
void DeleteAllImportedIcons();

// The chosen icon shown below the grid: name, label and the name of its set.
struct ChosenIcon {
    char name[13] = {};
    char label[33] = {};
    char set[128] = {};
};
extern ChosenIcon Chosen;
// Sets the chosen icon (null name: clears it); the set name follows from the name.
void SetChosenIcon(const char* name, const char* label);
// Finds the category file that lists the icon and takes its label and set from there; 0 when
// none lists it (the chosen icon is then the name itself).
int FindIconCategory(const char* name);
// "%s Icon: " with the set name, then the label; cut with an ellipsis to max_chars.
std::string ChosenIconText(size_t max_chars);
// Draws ChosenIconText in the grey box below the grid.
void DrawChosenIcon();

// ---- The icon chooser ----

inline constexpr int CHOOSER_PAGE = 36;  // entry keys: rows 0 to 3, columns 0 to 8

// The chooser's state between presses: the list shown, the delete mode of the imports
// category, browse mode (choosing shows an icon instead of ending), and the result.
struct IconChooser {
    CategoryList list;
    int language = 0;
    bool browse = false;
    bool delete_mode = false;
    char name[9] = {};
    char label[33] = {};
    std::string shown;  // what browse mode last showed (a label or a category name)
};

// The chooser's answers to an entry press.
inline constexpr int CHOOSER_STAYS = 0, CHOOSER_CHOSE = 1, CHOOSER_ASK_DELETE = 2;

// Opens on the category list (the imports category included).
void ChooserOpen(IconChooser* c, int language, bool browse);
// The entry key of the page at that place (0 to 35) was pressed: a category opens (a file as
// its icons, a folder as its files), an icon is chosen (CHOOSER_CHOSE with name and label; in
// browse mode it is shown and the chooser stays), in delete mode CHOOSER_ASK_DELETE with the
// icon's name in c->name.
int ChooserSelect(IconChooser* c, int place);
// Back to the category list, or from a file of a folder up to the folder.
void ChooserCategories(IconChooser* c);
// The next (+1) or previous (-1) page of 36 entries, wrapping.
void ChooserPage(IconChooser* c, int direction);
// Fills the list with the icons whose label, or name, begins with the letters (no case): the
// letter file of the first letter ("other" for a digit) of the Alphabet, PCS and extra set
// folders that exist, with the imported icons for the Alphabet. The count found.
int ChooserSearch(IconChooser* c, const char* letters);
// True while the imports category is shown (the delete key is offered then).
bool ChooserShowsImports(const IconChooser& c);
// The shown name of a category from its ".NAM" file: the first line, upper-cased, "|" as a
// blank and "-|" removed; empty when there is none.
std::string CategoryShownName(int language, const std::string& category);
// The text of a category entry of the list in that mode (0 the root, 1 a folder): the root's
// imports category by its screen text, another root entry by its ".NAM" name, else the entry's
// name without its number; upper-cased.
std::string CategoryEntryText(int language, int mode, const char* entry);

// Opens the chooser on the icon list of a key: the category file named by the IconFile of the
// grid key that carries the icon (0 to 143) with ".MPH" added. False, with the list unchanged,
// when no key carries the icon or the file cannot be read.
bool ChooserOpenKeyList(IconChooser* c, int icon);
// An entry pressed while a category is being picked (ChooseIconFromCats): a folder opens as its
// files; a file is picked (CHOOSER_CHOSE with its path below the root, "FOOD.1" or
// "ANIMALS.2\PETS.0", in *picked).
int ChooserPickCategory(IconChooser* c, int place, std::string* picked);

// The chooser screen: 1 with the icon's name (at most 8 characters in name_size bytes) and
// label, 0 when cancelled or "NO Icon" was chosen. where: an icon number opens the key's
// ".MPH" list (the category list when it has none), -1 the category list, -2 the list last
// shown. The message line is the prompt title, with title2 (when not 0) on its second line.
int ChooseIcon(int where, char* name, size_t name_size, char* label, size_t label_size, int title, int title2 = 0);
// The category menu of the import merge: 1 and the path of the category file picked (as
// ChooserPickCategory gives it), 0 when cancelled or the path does not fit.
int ChooseIconFromCats(char* category, size_t size, const char* title);
// The file browser's patterns for pictures to import (NUL-separated, ended by an empty one).
extern const char kImportPictureFilter[];
// Imports the pictures the user picks on the removable storage chosen for the transfer
// (vocabfiles::StorageChoice); the count imported, and the name of the last one in *last when
// given. Nothing while the hidden test runs.
int ImportIconFolder(std::string* last = nullptr);

// The marker file that asks for a rebuild of the whole vocabulary at start-up.
inline constexpr const char* kRebuildMarker = "\\Storage Card\\ffr";

}  // namespace vocab
