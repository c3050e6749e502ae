// Icon categories and vocabulary start-up: reading the category folders and list files of the
// language, the imported icons, the chosen icon and its display, and the rebuild of the
// vocabulary from the defaults when start-up finds the rebuild marker.
#include "iconcats.h"
#include "sqplist.h"
#include "sqps.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "apps/datalog.h"
#include "apps/reminders.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "icon.h"
#include "imprtico.h"
#include "dbase.h"
#include "erase_all.h"
#include "language/function.h"
#include "language/sequicon.h"
#include "language/wpdbase.h"
#include "platform/files.h"
#include "platform/trace.h"
#include "ui/display_keys.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/wordlists.h"

namespace vocab {

namespace {


// Set while start-up rebuilds the vocabulary from the defaults.
std::atomic<int32_t> VocabRebuilding{0};

// ASCII letters only, whatever the locale: bytes above 0x7F pass through unchanged, so accented
// letters keep their case in comparisons and sort keys.
char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Appends at list->count, which is the number of valid entries; the vector grows only when it has
// no slot there. A full list drops the entry silently. Both texts are cut to their fields, so a
// caller that must not shorten a name has to check its length first.
void AddEntry(CategoryList* list, const std::string& name, const std::string& label) {
    if (list->count >= MAX_CAT_ICONS) return;
    if (list->entries.size() < static_cast<size_t>(list->count) + 1) list->entries.resize(list->count + 1);
    CategoryEntry& e = list->entries[static_cast<size_t>(list->count)];
    std::snprintf(e.name, sizeof e.name, "%s", name.c_str());
    std::snprintf(e.label, sizeof e.label, "%s", label.substr(0, sizeof e.label - 1).c_str());
    ++list->count;
}

// Leaves mode and category alone: LoadIconCategories still needs list->category after this call to
// build its search pattern.
void ClearList(CategoryList* list) {
    list->entries.clear();
    list->count = 0;
    list->first = 0;
}

// A file of one letter, a dot and a number ("B.2"): a letter file of the Alphabet folder.
bool IsLetterFile(const std::string& category) {
    // Only the part after the last backslash counts, so "ALPHABET.0\B.2" is judged as "B.2". The
    // size test comes first and keeps file[1] and file[0] inside the string.
    const size_t slash = category.find_last_of('\\');
    const std::string file = slash == std::string::npos ? category : category.substr(slash + 1);
    return file.size() >= 3 && file[1] == '.' && CategoryPosition(file.c_str()) >= 0 &&
           ((file[0] >= 'A' && file[0] <= 'Z') || (file[0] >= 'a' && file[0] <= 'z'));
}

// A file that cannot be read gives an empty text, from which ParseCategoryText adds nothing;
// callers cannot tell it from an empty file.
std::string ReadText(const std::string& path) {
    std::string text;
    if (!plat::read_file(path, &text)) text.clear();
    return text;
}

}  // namespace

XtraDef Xtra;

int CurrentCatsLanguage() {
    // Read once into a local, so the value tested is the value returned even if the atomic changes
    // meanwhile. A language without a category folder falls back to 0, the English one.
    const int column = ui::CurrentScreenLanguage.load();
    return column >= 0 && column <= 4 ? column : 0;
}

std::string IconCatsPath(int language) {
    // The order is the language number used by CurrentCatsLanguage; a new folder needs both range
    // checks widened as well.
    static const char* const kFolders[] = {"en", "de", "fr", "sp", "es"};
    const char* folder = language >= 0 && language <= 4 ? kFolders[language] : "en";
    return std::string("\\Storage Card\\ICONS\\CATS\\") + folder + "\\";
}

// Counts from the first dot, and everything after it must be digits. That also turns away ".",
// ".." and names such as "FOOD.NAM" when LoadIconCategories walks a folder.
int CategoryPosition(const char* entry_name) {
    const char* dot = std::strchr(entry_name, '.');
    if (!dot || !dot[1]) return -1;
    int n = 0;
    for (const char* p = dot + 1; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        n = n * 10 + (*p - '0');
        // Checked after each digit, so a long row of digits is refused before n can overflow:
        // "A.254" gives 254, "A.255" gives -1.
        if (n > MAX_CAT_POSITION) return -1;
    }
    return n;
}

// Appends to what the list already holds, which lets LoadCategoryIcons join several sources;
// callers wanting a fresh list clear it first. Lines past MAX_CAT_ICONS entries are not read.
void ParseCategoryText(const std::string& text, CategoryList* list, const char* only_category) {
    size_t pos = 0;
    while (pos < text.size() && list->count < MAX_CAT_ICONS) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Only the first 254 characters of a line are looked at, but pos moves past the whole
        // line, so the tail of a long one is never taken for a new entry.
        std::string line = text.substr(pos, std::min<size_t>(end - pos, 254));
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        std::string name, label;
        const size_t tab = line.find('\t');
        if (tab != std::string::npos) {
            // A TAB ends the name; in the import list the category follows it.
            name = line.substr(0, tab);
            // The comparison ignores case and covers the whole rest of the line: "BALL<TAB>FOOD.1"
            // is taken for "food.1" but not for "FOOD.10". The category is never stored, so
            // entries from TAB lines have no label.
            if (only_category && frame::stricmp(line.substr(tab + 1).c_str(), only_category) != 0) continue;
        } else {
            if (only_category) continue;
            const size_t blank = line.find(' ');
            // Without a blank, find gives npos and substr returns the whole line as the name.
            name = line.substr(0, blank);
            if (blank != std::string::npos) label = line.substr(blank + 1);
        }
        // A line that starts with a blank or TAB has an empty name and is dropped. The length test
        // stops AddEntry from shortening a name into that of another icon.
        if (name.empty() || name.size() > sizeof(CategoryEntry::name) - 1) continue;
        AddEntry(list, name, label);
    }
}

void LoadIconCategories(CategoryList* list, int language, int mode, bool imports) {
    ClearList(list);
    list->mode = mode;
    const std::string root = IconCatsPath(language);
    const std::string pattern = mode == 0 ? root + "*.*" : root + list->category + "\\*.*";
    // One slot for each possible position. Entries are placed by their number and not by the order
    // in which the search finds them; if two share a number, the one found last stays.
    std::vector<std::string> slots(MAX_CAT_POSITION + 1);
    int count = 0;
    for (const plat::FindEntry& e : plat::find_files(pattern)) {
        if (!e.exact_name) continue;
        const int n = CategoryPosition(e.name.c_str());
        if (n < 0) continue;
        std::string upper = e.name;
        for (char& c : upper) c = UpperChar(c);
        slots[static_cast<size_t>(n)] = upper;
        count = std::max(count, n + 1);
    }
    // Gaps in the numbering stay as blank entries so that index and position agree: files "A.0"
    // and "B.2" give three entries, the middle one with an empty name.
    list->entries.assign(static_cast<size_t>(count), CategoryEntry{});
    for (int i = 0; i < count; ++i) {
        CategoryEntry& entry = list->entries[static_cast<size_t>(i)];
        const std::string& name = slots[static_cast<size_t>(i)];
        // Entry names are file names: a long one is kept whole only when it fits.
        if (name.size() < sizeof entry.name) std::snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
    }
    list->count = count;
    // The imports entry goes right after the highest position, so positions 0 to 9 put it at index
    // 10. With all 255 places in use it is left out.
    if (mode == 0 && imports && plat::file_exists(kImportList) && list->count <= MAX_CAT_POSITION)
        AddEntry(list, "IMPORTS", "");
}

void LoadCategoryIcons(CategoryList* list, int language) {
    const std::string category = list->category;
    ClearList(list);
    list->mode = 2;
    // Tests the end of the path, so the entry that LoadIconCategories adds at the root is
    // recognised without regard to case. It shows the whole import list, whatever category each
    // line names.
    const bool imports = category.size() >= 7 && frame::stricmp(category.c_str() + category.size() - 7, "IMPORTS") == 0;
    if (imports) {
        ParseCategoryText(ReadText(kImportList), list);
    } else {
        const std::string imported = ReadText(kImportList);
        ParseCategoryText(imported, list, category.c_str());
        if (IsLetterFile(category)) {
            // Imported icons whose name begins with the file's letter.
            const size_t slash = category.find_last_of('\\');
            // "ALPHABET.0\B.2" and "b.2" both give 'B'; the upper case matches the comparison with
            // the entry names below.
            const char letter = UpperChar(category[slash == std::string::npos ? 0 : slash + 1]);
            CategoryList all;
            ParseCategoryText(imported, &all);
            for (int i = 0; i < all.count; ++i) {
                const CategoryEntry& e = all.entries[static_cast<size_t>(i)];
                if (UpperChar(e.name[0]) != letter) continue;
                bool listed = false;
                // Imports filed under this very category were added above, so a name already in
                // the list is not added a second time. The search is linear for each candidate.
                for (int j = 0; j < list->count && !listed; ++j)
                    listed = frame::stricmp(list->entries[static_cast<size_t>(j)].name, e.name) == 0;
                if (!listed) AddEntry(list, e.name, e.label);
            }
        }
        ParseCategoryText(ReadText(IconCatsPath(language) + category), list);
    }
    if (IsLetterFile(category)) {
        // Sorts by what the user reads: the label, or the name when there is no label, in lower
        // case so that case does not split the order.
        auto key = [](const CategoryEntry& e) {
            std::string k = e.label[0] ? e.label : e.name;
            for (char& c : k) c = LowerChar(c);
            return k;
        };
        // The sort is stable, so entries with equal keys keep their loading order, imported icons
        // ahead of the file's own.
        std::stable_sort(list->entries.begin(), list->entries.begin() + list->count,
                         [&](const CategoryEntry& a, const CategoryEntry& b) { return key(a) < key(b); });
    }
    list->category = category;
}

int TakeChosenIcon(const CategoryEntry& entry, char* name, size_t name_size, char* label, size_t label_size) {
    // The length is bounded by the field, so a name without a terminator is not read past its end.
    // An empty entry, such as a gap in the category list, is refused, and so is a name that leaves
    // no room for the terminator: 9 characters into 9 bytes gives 0. Neither result buffer is
    // touched then.
    const size_t n = strnlen(entry.name, sizeof entry.name);
    if (name_size == 0 || n == 0 || n >= name_size) return 0;
    std::memcpy(name, entry.name, n);
    name[n] = 0;
    if (label && label_size) {
        std::string text = entry.label[0] ? std::string(entry.label) : std::string(entry.name);
        if (!entry.label[0])
            for (char& c : text) c = LowerChar(c);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        // Unlike the name, a label too long for the buffer is cut and not refused.
        std::snprintf(label, label_size, "%s", text.c_str());
    }
    return 1;
}

void LoadXtraDef() {
    // Reset before the file is read, so a missing file or a bad first line leaves the extra set
    // switched off, not with values from an earlier load.
    Xtra = XtraDef{};
    // The icon lookups send names ending in the marker to the extra set; none without the file.
    SetXtraIconMarker(0);
    std::string text;
    if (!plat::read_file("\\Storage Card\\ICONS\\XTRA.def", &text)) return;
    const std::vector<std::string> lines = plat::split_lines(text);
    std::string first = lines.empty() ? "" : lines[0];
    if (!first.empty() && first.back() == '\r') first.pop_back();
    // The marker is exactly one byte. On any other length, an empty file included, the function
    // returns with marker still -1 and the category empty.
    if (first.size() != 1) {
        frame::AssertFailed("strlen(buf) == 1", __FILE__, __LINE__);
        return;
    }
    // The unsigned cast keeps a marker byte above 0x7F from turning negative, which the "marker >=
    // 0" tests would read as no marker.
    Xtra.marker = static_cast<unsigned char>(first[0]);
    SetXtraIconMarker(first[0]);
    if (lines.size() > 1) {
        std::string second = lines[1];
        if (!second.empty() && second.back() == '\r') second.pop_back();
        Xtra.category = second.substr(0, 79);
    }
}

void RemoveImportedIcon(const char* name) {
    // Both the import list and its temporary companion are rewritten, so the icon does not remain
    // named in either; one that cannot be read is skipped.
    for (const std::string& list : {std::string(kImportList), ImportListTmpPath()}) {
        std::string text;
        if (!plat::read_file(list, &text)) continue;
        std::string kept;
        for (const std::string& raw : plat::split_lines(text)) {
            std::string line = raw;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // The name ends at the TAB; a line without one is compared whole. Each line of that
            // name goes, whatever its category, and duplicates go with it.
            const std::string line_name = line.substr(0, line.find('\t'));
            if (frame::stricmp(line_name.c_str(), name) == 0) continue;
            kept += line + "\r\n";
        }
        // LoadIconCategories offers the imports category when the list file exists, so an empty
        // file would leave an empty category on screen.
        if (kept.empty()) plat::delete_file(list);
        else plat::write_file_atomic(list, kept);
    }
    plat::delete_file(IconFilePath(name));
    ui::KeyPicturesForget();
}

void DeleteAllImportedIcons() {
    ui::KeyPicturesForget();
    for (const std::string& list : {std::string(kImportList), ImportListTmpPath()}) {
        std::string text;
        if (!plat::read_file(list, &text)) continue;
        CategoryList entries;
        ParseCategoryText(text, &entries);
        for (int i = 0; i < entries.count; ++i) {
            const char* name = entries.entries[static_cast<size_t>(i)].name;
            // Only names that can be icon names lead to a file; anything else in a damaged
            // list is passed over.
            if (std::strlen(name) <= 8 && plat::valid_data_name(name)) plat::delete_file(IconFilePath(name));
        }
        // The list goes after its icon files: if the run stops half-way, it still names the files
        // left for another call.
        plat::delete_file(list);
    }
}

// ---------------------------------------------------------------- the chosen icon

ChosenIcon Chosen;

namespace {


// The set an icon name belongs to: "PCS" for names ending in "!", the extra set's category for
// names ending in its marker, else the device's own.
std::string SetNameOf(const std::string& name) {
    // Tested before the marker, so "!" means the PCS set even if XTRA.def names the same
    // character.
    if (!name.empty() && name.back() == '!') return "PCS";
    if (!name.empty() && Xtra.marker >= 0 && static_cast<unsigned char>(name.back()) == Xtra.marker)
        return Xtra.category;
    return ui::PromptText(ui::PROMPT_ZYN);
}

}  // namespace

void SetChosenIcon(const char* name, const char* label) {
    // Cleared before name and label are read, so neither may point into Chosen itself. A null or
    // empty name ends here with nothing chosen.
    Chosen = ChosenIcon{};
    if (!name || !name[0]) return;
    std::snprintf(Chosen.name, sizeof Chosen.name, "%s", name);
    std::snprintf(Chosen.label, sizeof Chosen.label, "%s", label && label[0] ? label : name);
    std::snprintf(Chosen.set, sizeof Chosen.set, "%s", SetNameOf(name).c_str());
}

int FindIconCategory(const char* name_in) {
    std::string name(name_in ? name_in : "");
    if (name.size() > 12) name.resize(12);
    // Done after the cut to 12 characters and before any lookup, so the search, the fallback and
    // the log line all use the name with the tilde.
    for (char& c : name)
        if (c == '\xF1') c = '~';
    const std::string root = IconCatsPath(CurrentCatsLanguage());
    std::string folder, pattern;
    if (!name.empty() && name.back() == '!') folder = "PCS", pattern = "?.0*";
    else if (!name.empty() && Xtra.marker >= 0 && static_cast<unsigned char>(name.back()) == Xtra.marker)
        folder = Xtra.category, pattern = "?.0*";
    else folder = "Alphabet", pattern = "*.0*";
    // Only the first matching directory is searched: the break at the end of the body leaves the
    // loop, while plain files and inexact names are passed over.
    for (const plat::FindEntry& dir : plat::find_files(root + folder + ".0*")) {
        if (!dir.is_directory() || !dir.exact_name) continue;
        for (const plat::FindEntry& file : plat::find_files(root + dir.name + "\\" + pattern)) {
            if (file.is_directory() || !file.exact_name) continue;
            CategoryList list;
            ParseCategoryText(ReadText(root + dir.name + "\\" + file.name), &list);
            for (int i = 0; i < list.count; ++i) {
                const CategoryEntry& e = list.entries[static_cast<size_t>(i)];
                if (frame::stricmp(e.name, name.c_str()) != 0) continue;
                // Takes the spelling and label from the category file; SetChosenIcon derives the
                // set from the name's last character, not from the folder.
                SetChosenIcon(e.name, e.label);
                return 1;
            }
        }
        break;
    }
    // With no label given, the name stands in for it; an empty name clears the chosen icon.
    SetChosenIcon(name.c_str(), nullptr);
    // The log is kept only while this file exists on the card. It is read whole and written back
    // with one more line.
    if (plat::file_exists("\\Storage Card\\WriteDebugLogs.txt")) {
        std::string log;
        plat::read_file("\\Storage Card\\IconCats.log", &log);
        log += name + " not in Alphabet category\r\n";
        plat::write_file_atomic("\\Storage Card\\IconCats.log", log);
    }
    return 0;
}

std::string ChosenIconText(size_t max_chars) {
    if (!Chosen.name[0]) return "";
    char head[200];
    // The prompt text serves as the format, so each translation must take exactly one string
    // argument. The result is bounded by head.
    std::snprintf(head, sizeof head, ui::PromptText(ui::PROMPT_ICON_CAPTION), Chosen.set);
    std::string text = std::string(head) + Chosen.label;
    if (max_chars > 0 && text.size() > max_chars) {
        // One character is given up for the ellipsis byte: with a limit of 31, 30 characters stay
        // and the total is 31 again. A limit of 0 means no cut.
        text.resize(max_chars - 1);
        text += '\x85';
    }
    return text;
}

void DrawChosenIcon() {
    // The grey box from x 15 to 265 below the grid: 31 characters of the 8-pixel font.
    const std::string text = ChosenIconText(31);
    if (text.empty()) return;
    // The text starts at x 17, and 31 characters of 8 pixels take 248, which ends at 265, the edge
    // of the box.
    ui::MenuDrawTextAt(17, 584, 0, 0xDDDDDD, text.c_str(), 1, 2);
}

void VocabStartup() {
    if (plat::file_exists(kRebuildMarker)) {
        plat::trace("vocab", "rebuild from the defaults");
        {
            // A missing screen text becomes an empty string here. The enclosing block limits the
            // panel's life, so it is gone before the marker file is deleted.
            ui::ProgressBox panel(ui::TXT[ui::PROMPT_PLEASE_WAIT] ? ui::TXT[ui::PROMPT_PLEASE_WAIT] : "", 0,
                                  ui::ProgressBox::MODE_MESSAGE);
            VocabRebuilding = 1;
            // Each step names itself in the trace.
            auto step = [](const char* what) { plat::trace("vocab", "rebuild %s", what); };
            step("toolbox");
            vocabfiles::MtiLoadToolbox();
            step("programs");
            ReloadSqpList();
            step("tools lock");
            language::LoadTools();
            // Every user area is emptied; the dictionary, infrared codes and imported icons
            // stay (the defaults replace the first two next), and start-up asks nothing.
            step("erase");
            EraseVocabulary(1, 1);
            vocabfiles::RestoreDefaultWordLists(0);
            step("defaults");
            LoadDefaultIrArea();
            LoadDefaultDictionary();
            language::LoadDefaultPredictionFiles();
            apps::DataLogClear(1);
            apps::RemindersClear(apps::Reminders);
            apps::RemindersSave(apps::Reminders, 1);
            step("start programs");
            LoadStartSqps();
            VocabRebuilding = 0;
            panel.Close();
            step("home");
            language::GoHome(1);
        }
        // The marker goes only once the rebuild has run: a power loss half-way rebuilds again
        // at the next start.
        if (!plat::delete_file(kRebuildMarker))
            plat::trace("vocab", "the rebuild marker cannot be deleted (%s)", plat::file_error_name(plat::file_last_error()));
        else
            plat::trace("vocab", "rebuild marker removed");
    }
    // These two run at each start, with or without a rebuild. Until LoadXtraDef has run,
    // Xtra.marker is -1 and SetNameOf does not recognise names of the extra set.
    FinishEraseAll();
    LoadXtraDef();
}

}  // namespace vocab
