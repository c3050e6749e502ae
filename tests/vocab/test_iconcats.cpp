// Icon categories and vocabulary start-up (vocab/iconcats.cpp): category entries by position,
// category files and the import list, the chooser's bounded result, "XTRA.def", removing
// imported icons, and the "ffr" rebuild with its marker removed only after the rebuild.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/reminders.h"
#include "device/transfer_storage.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/trace.h"
#include "ui/texts.h"
#include "vocab/dbase.h"
#include "vocab/icon.h"
#include "vocab/iconcats.h"
#include "vocab/icon_pictures.h"
#include "vocab/imprtico.h"
#include "vocab/keys.h"
#include "frame/Settings.h"
#include "ui/filebrws.h"

#include "support/device_root.h"
#include "ui/menu_test_util.h"

namespace {

using namespace vocab;

TEST(IconCategories, EntryPositionsAndRoots) {
    struct Case {
        const char* name;
        int position;
    } cases[] = {{"FOOD.3", 3}, {"Alphabet.0", 0}, {"X.254", 254}, {"X.255", -1}, {"NODOT", -1},
                 {"A.", -1},    {"A.1x", -1},      {"A.b.1", -1},  {"A.99999999999", -1}};
    for (const Case& c : cases) EXPECT_EQ(CategoryPosition(c.name), c.position) << c.name;
    EXPECT_EQ(IconCatsPath(0), "\\Storage Card\\ICONS\\CATS\\en\\");
    EXPECT_EQ(IconCatsPath(3), "\\Storage Card\\ICONS\\CATS\\sp\\");
    EXPECT_EQ(IconCatsPath(4), "\\Storage Card\\ICONS\\CATS\\es\\");
    EXPECT_EQ(IconCatsPath(9), "\\Storage Card\\ICONS\\CATS\\en\\");
}

TEST(IconCategories, CategoryLinesGiveNamesAndLabels) {
    CategoryList list;
    ParseCategoryText("DOG big brown dog\r\nCAT\r\n\r\nTWELVECHARSX ok\r\nTHIRTEENCHARS too long\r\nTAB\tAnimals\r\n"
                      "LABEL " + std::string(40, 'x') + "\r\n",
                      &list);
    ASSERT_EQ(list.count, 5);
    EXPECT_STREQ(list.entries[0].name, "DOG");
    EXPECT_STREQ(list.entries[0].label, "big brown dog");
    EXPECT_STREQ(list.entries[1].name, "CAT");
    EXPECT_STREQ(list.entries[1].label, "");
    EXPECT_STREQ(list.entries[2].name, "TWELVECHARSX");
    EXPECT_STREQ(list.entries[3].name, "TAB");
    EXPECT_EQ(std::string(list.entries[4].label), std::string(32, 'x'));

    // The import list's lines of one category.
    CategoryList animals;
    ParseCategoryText("DOG1\tAnimals\r\nCAR\tThings\r\nDOG2\tanimals\r\nLOOSE\r\n", &animals, "Animals");
    ASSERT_EQ(animals.count, 2);
    EXPECT_STREQ(animals.entries[0].name, "DOG1");
    EXPECT_STREQ(animals.entries[1].name, "DOG2");

    // Never more than MAX_CAT_ICONS entries.
    std::string many;
    for (int i = 0; i < MAX_CAT_ICONS + 50; ++i) many += "N" + std::to_string(i) + "\r\n";
    CategoryList full;
    ParseCategoryText(many, &full);
    EXPECT_EQ(full.count, MAX_CAT_ICONS);
}

TEST(IconCategories, TheChosenNameFitsItsResult) {
    struct Case {
        const char* name;
        const char* label;
        int result;
        const char* out_name;
        const char* out_label;
    } cases[] = {
        {"DOG", "big dog  ", 1, "DOG", "big dog"},
        {"CAT", "", 1, "CAT", "cat"},
        {"EIGHTCHR", "", 1, "EIGHTCHR", "eightchr"},
        {"TWELVECHARSX", "too long", 0, "", ""},   // would overrun the 9-byte result
        {"NINECHARS", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        CategoryEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", c.name);
        std::snprintf(e.label, sizeof e.label, "%s", c.label);
        char guard_before[4] = "GGG";
        char name[9] = {};
        char guard_after[4] = "GGG";
        char label[33] = {};
        EXPECT_EQ(TakeChosenIcon(e, name, sizeof name, label, sizeof label), c.result) << c.name;
        EXPECT_STREQ(name, c.out_name);
        EXPECT_STREQ(label, c.out_label);
        EXPECT_STREQ(guard_before, "GGG");
        EXPECT_STREQ(guard_after, "GGG");
    }
}

class IconCatsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        frame::bReportingOff = 1;
        root_.add_folder("Storage Card/ICONS/CATS/en/Alphabet.0");
        trace_path_ = root_.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path_));
    }
    void TearDown() override {
        plat::trace_close();
        std::filesystem::remove(trace_path_);
    }
    static void Write(const std::string& path, const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(path, text)) << path;
    }
    std::vector<std::string> Trace() {
        std::vector<std::string> out;
        std::ifstream f(trace_path_);
        for (std::string line; std::getline(f, line);) out.push_back(line);
        return out;
    }
    static int IndexOf(const std::vector<std::string>& lines, const std::string& line, int from = 0) {
        for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
            if (lines[i] == line) return static_cast<int>(i);
        return -1;
    }
    const std::string en_ = "\\Storage Card\\ICONS\\CATS\\en\\";
    test_support::DeviceRoot root_;
    std::string trace_path_;
};

TEST_F(IconCatsFiles, RootEntriesSitAtTheirPositions) {
    Write(en_ + "Food.1", "APPLE apple\r\n");
    ASSERT_TRUE(plat::create_directory(en_ + "Animals.3"));
    Write(en_ + "Big.255", "X\r\n");
    Write(en_ + "Food.NAM", "Food and drink\r\n");
    Write(en_ + "loose", "Y\r\n");
    CategoryList list;
    LoadIconCategories(&list, 0, 0, false);
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.entries[0].name, "ALPHABET.0");
    EXPECT_STREQ(list.entries[1].name, "FOOD.1");
    EXPECT_STREQ(list.entries[2].name, "");
    EXPECT_STREQ(list.entries[3].name, "ANIMALS.3");

    // With the import list the imports come after them.
    Write(kImportList, "DOG1\tFood.1\r\n");
    LoadIconCategories(&list, 0, 0, true);
    ASSERT_EQ(list.count, 5);
    EXPECT_STREQ(list.entries[4].name, "IMPORTS");

    // The files of a category folder.
    Write(en_ + "Alphabet.0\\B.2", "BED bed\r\n");
    Write(en_ + "Alphabet.0\\A.1", "APPLE apple\r\n");
    list.category = "Alphabet.0";
    LoadIconCategories(&list, 0, 1, false);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[1].name, "A.1");
    EXPECT_STREQ(list.entries[2].name, "B.2");

    // A missing root leaves the list empty.
    LoadIconCategories(&list, 2, 0, false);
    EXPECT_EQ(list.count, 0);
}

TEST_F(IconCatsFiles, CategoryIconsListImportsFirstAndLetterFilesSorted) {
    Write(en_ + "Food.1", "APPLE apple\r\nBREAD\r\n");
    Write(en_ + "Alphabet.0\\B.2", "BED a bed\r\nBALL Zebra ball\r\nBUS\r\n");
    Write(kImportList, "MYCAKE\tFood.1\r\nBIKE\tSport.4\r\nCAR\tThings\r\n");
    CategoryList list;
    list.category = "Food.1";
    LoadCategoryIcons(&list, 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[0].name, "MYCAKE");
    EXPECT_STREQ(list.entries[1].name, "APPLE");
    EXPECT_STREQ(list.entries[2].name, "BREAD");
    EXPECT_EQ(list.mode, 2);

    // A letter file: the imported icons of its letter join, sorted by label or name.
    list.category = "Alphabet.0\\B.2";
    LoadCategoryIcons(&list, 0);
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.entries[0].name, "BED");   // "a bed"
    EXPECT_STREQ(list.entries[1].name, "BIKE");  // "bike"
    EXPECT_STREQ(list.entries[2].name, "BUS");   // "bus"
    EXPECT_STREQ(list.entries[3].name, "BALL");  // "Zebra ball"

    // The IMPORTS category reads the list itself.
    list.category = "IMPORTS";
    LoadCategoryIcons(&list, 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[2].name, "CAR");
}

TEST_F(IconCatsFiles, XtraDefNamesTheExtraSet) {
    LoadXtraDef();
    EXPECT_EQ(Xtra.marker, -1);
    Write("\\Storage Card\\ICONS\\XTRA.def", "#\r\nSymbols\r\n");
    LoadXtraDef();
    EXPECT_EQ(Xtra.marker, '#');
    EXPECT_EQ(Xtra.category, "Symbols");
    Write("\\Storage Card\\ICONS\\XTRA.def", "##\r\nSymbols\r\n");
    LoadXtraDef();
    EXPECT_EQ(Xtra.marker, -1);
    bool reported = false;
    for (const std::string& line : Trace()) reported |= line.rfind("assert strlen(buf) == 1 ", 0) == 0;
    EXPECT_TRUE(reported);
}

TEST_F(IconCatsFiles, ImportedIconsAreRemovedOneByOneOrAll) {
    const std::string dog = IconFilePath("DOG1"), cat = IconFilePath("CAT");
    root_.add_folder("Storage Card/ICONS/D/OS");
    root_.add_folder("Storage Card/ICONS/C/AD");
    Write(dog, "png");
    Write(cat, "png");
    Write(kImportList, "DOG1\tAnimals\r\nCAT\tAnimals\r\n");
    RemoveImportedIcon("DOG1");
    EXPECT_FALSE(plat::file_exists(dog));
    std::string list;
    ASSERT_TRUE(plat::read_file(kImportList, &list));
    EXPECT_EQ(list, "CAT\tAnimals\r\n");
    RemoveImportedIcon("CAT");
    EXPECT_FALSE(plat::file_exists(cat));
    EXPECT_FALSE(plat::file_exists(kImportList));

    // Everything: the list, its companion and their icon files; a hostile line touches nothing.
    Write(dog, "png");
    Write(cat, "png");
    Write("\\Storage Card\\keep.txt", "keep");
    Write(kImportList, "DOG1\tAnimals\r\n..\\..\\keep.txt\r\n");
    Write(ImportListTmpPath(), "CAT\r\n");
    DeleteImportedIcons();
    EXPECT_FALSE(plat::file_exists(dog));
    EXPECT_FALSE(plat::file_exists(cat));
    EXPECT_FALSE(plat::file_exists(kImportList));
    EXPECT_FALSE(plat::file_exists(ImportListTmpPath()));
    EXPECT_TRUE(plat::file_exists("\\Storage Card\\keep.txt"));
}

TEST_F(IconCatsFiles, StartUpRebuildsBeforeRemovingTheMarker) {
    // Without the marker: no rebuild, only the extra set's definition.
    Write("\\Storage Card\\ICONS\\XTRA.def", "^\r\nExtra\r\n");
    VocabStartup();
    EXPECT_EQ(IndexOf(Trace(), "stub MtiLoadToolbox"), -1);
    EXPECT_EQ(Xtra.marker, '^');

    Write(kRebuildMarker, "");
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\VOC"));
    // A reminder set before the rebuild is gone afterwards, from the list and from its file.
    apps::RemindersParse(apps::Reminders, "[Reminder 1]\r\nId=1\r\nText=old\r\n");
    apps::RemindersSave(apps::Reminders, 1);
    ASSERT_EQ(apps::Reminders.m_iReminders, 1);
    DbInitMemory(1);
    VocabStartup();
    DbInitMemory(0);
    const std::vector<std::string> lines = Trace();
    const char* order[] = {"vocab rebuild from the defaults",
                           "vocab rebuild toolbox",
                           "mti load \"\\\\Storage Card\\\\Voc\\\\Default\\\\Toolbox.mti\" kind 1 records 0 status -11",
                           "vocab rebuild programs",
                           "vocab rebuild tools lock",
                           "vocab rebuild erase",
                           "wordlist restore defaults all copied 0",
                           "vocab rebuild defaults",
                           "wp not started: no files read",
                           "datalog clear",
                           "vocab rebuild start programs",
                           "vocab rebuild home",
                           "vocab rebuild marker removed"};
    int previous = -1;
    for (const char* step : order) {
        const int at = IndexOf(lines, step, previous + 1);
        EXPECT_GT(at, previous) << step;
        previous = at;
    }
    EXPECT_EQ(apps::Reminders.m_iReminders, 0);
    apps::ReminderList saved;
    apps::RemindersLoad(saved);
    EXPECT_EQ(saved.m_iReminders, 0);
    // Every user area was written out empty.
    EXPECT_TRUE(plat::file_exists("\\Storage Card\\VOC\\SEQUICON.6"));
    EXPECT_FALSE(plat::file_exists(kRebuildMarker));
    EXPECT_EQ(Xtra.category, "Extra");

    // The next start does not rebuild again.
    const size_t before = Trace().size();
    VocabStartup();
    const std::vector<std::string> after = Trace();
    for (size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i], "stub MtiLoadToolbox");
}


// The category tree the chooser tests browse.
void MakeTree(const std::string& en) {
    auto write = [](const std::string& path, const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(path, text)) << path;
    };
    ASSERT_TRUE(plat::create_directory(en + "Animals.2"));
    ASSERT_TRUE(plat::create_directory(en + "PCS.03"));
    write(en + "Alphabet.0\\B.01", "BED a bed\r\nBALL ball\r\nBUS\r\nTWELVECHARSX long one\r\n");
    write(en + "Alphabet.0\\A.0", "APPLE apple\r\n");
    write(en + "Alphabet.0\\other.09", "1ST\r\n");
    write(en + "PCS.03\\B.0", "BOOK! book\r\n");
    std::string food;
    for (int i = 0; i < 40; ++i) food += "F" + std::to_string(i) + " food " + std::to_string(i) + "\r\n";
    write(en + "Food.1", food);
    write(en + "Food.NAM", "Food and|drink-|s\r\nsecond line\r\n");
    write(en + "Animals.2\\Pets.0", "DOG dog\r\n");
    write(kImportList, "BIKE\tFood.1\r\n");
}

TEST_F(IconCatsFiles, ChooserOpensCategoriesFoldersAndPages) {
    MakeTree(en_);
    IconChooser c;
    ChooserOpen(&c, 0, false);
    ASSERT_EQ(c.list.count, 5);
    EXPECT_STREQ(c.list.entries[1].name, "FOOD.1");
    EXPECT_STREQ(c.list.entries[4].name, "IMPORTS");

    // A file: its icons, the imported one first; pages of 36 wrap both ways.
    EXPECT_EQ(ChooserSelect(&c, 1), CHOOSER_STAYS);
    EXPECT_EQ(c.list.mode, 2);
    ASSERT_EQ(c.list.count, 41);
    EXPECT_STREQ(c.list.entries[0].name, "BIKE");
    const int pages[][2] = {{+1, 36}, {+1, 0}, {-1, 36}, {-1, 0}};
    for (const auto& p : pages) {
        ChooserPage(&c, p[0]);
        EXPECT_EQ(c.list.first, p[1]);
    }
    ASSERT_EQ(ChooserSelect(&c, 0), CHOOSER_CHOSE);
    EXPECT_STREQ(c.name, "BIKE");
    EXPECT_STREQ(c.label, "bike");
    EXPECT_EQ(ChooserSelect(&c, 36), CHOOSER_STAYS);   // no such key

    // A folder: its files, then a file of it; Categories steps back up.
    ChooserCategories(&c);
    EXPECT_EQ(c.list.mode, 0);
    EXPECT_EQ(ChooserSelect(&c, 2), CHOOSER_STAYS);
    EXPECT_EQ(c.list.mode, 1);
    ASSERT_EQ(c.list.count, 1);
    EXPECT_EQ(ChooserSelect(&c, 0), CHOOSER_STAYS);
    EXPECT_EQ(c.list.mode, 2);
    EXPECT_EQ(c.list.category, "ANIMALS.2\\PETS.0");
    ASSERT_EQ(c.list.count, 1);
    EXPECT_STREQ(c.list.entries[0].name, "DOG");
    ChooserCategories(&c);
    EXPECT_EQ(c.list.mode, 1);
    ChooserCategories(&c);
    EXPECT_EQ(c.list.mode, 0);

    // A name too long for the 9-byte result is not chosen.
    c.list.category = "Alphabet.0\\B.01";
    LoadCategoryIcons(&c.list, 0);
    int twelve = -1;
    for (int i = 0; i < c.list.count; ++i)
        if (std::strcmp(c.list.entries[static_cast<size_t>(i)].name, "TWELVECHARSX") == 0) twelve = i;
    ASSERT_GE(twelve, 0);
    c.name[0] = 0;
    EXPECT_EQ(ChooserSelect(&c, twelve), CHOOSER_STAYS);
    EXPECT_STREQ(c.name, "");
}

TEST_F(IconCatsFiles, ChooserSearchesByStartLetters) {
    MakeTree(en_);
    IconChooser c;
    ChooserOpen(&c, 0, false);
    struct Case {
        const char* letters;
        std::vector<std::string> names;
    } cases[] = {
        // Alphabet's B file with the imports, and PCS's, sorted by label (or name); BED's
        // label "a bed" does not begin with b.
        {"b", {"BALL", "BIKE", "BOOK!", "BUS"}},
        {"BU", {"BUS"}},
        {"1", {"1ST"}},
        {"Ap", {"APPLE"}},  // the A file alone, without case
    };
    for (const Case& k : cases) {
        ASSERT_EQ(ChooserSearch(&c, k.letters), static_cast<int>(k.names.size())) << k.letters;
        std::vector<std::string> got;
        for (int i = 0; i < c.list.count; ++i) got.push_back(c.list.entries[static_cast<size_t>(i)].name);
        EXPECT_EQ(got, k.names) << k.letters;
        EXPECT_EQ(c.list.mode, 3);
    }
    // Nothing found leaves the list as it was.
    EXPECT_EQ(ChooserSearch(&c, "zz"), 0);
    EXPECT_EQ(c.list.count, 1);
    EXPECT_EQ(ChooserSearch(&c, ""), 0);
}

TEST_F(IconCatsFiles, ChooserDeletesImportsAndBrowsesLabels) {
    MakeTree(en_);
    IconChooser c;
    ChooserOpen(&c, 0, true);
    EXPECT_EQ(ChooserSelect(&c, 1), CHOOSER_STAYS);
    EXPECT_EQ(c.shown, "FOOD AND DRINKS");
    EXPECT_EQ(ChooserSelect(&c, 1), CHOOSER_STAYS);   // browse shows the icon and stays
    EXPECT_EQ(c.shown, "food 0");
    EXPECT_FALSE(ChooserShowsImports(c));

    ChooserCategories(&c);
    EXPECT_EQ(ChooserSelect(&c, 4), CHOOSER_STAYS);
    EXPECT_TRUE(ChooserShowsImports(c));
    c.delete_mode = true;
    ASSERT_EQ(ChooserSelect(&c, 0), CHOOSER_ASK_DELETE);
    EXPECT_STREQ(c.name, "BIKE");
}

// The text of a category entry: the root's by its ".NAM" name upper-cased in Latin-1, the
// imports category by its screen text, others by their names without the number.
TEST_F(IconCatsFiles, CategoryEntriesShowTheirNamesInTheScreenLanguage) {
    const std::string de = "\\Storage Card\\ICONS\\CATS\\de\\";
    ASSERT_TRUE(plat::create_directory(de));
    Write(de + "ACTIVITY.NAM", "Aktivit\xE4ten\r\n");
    const struct {
        int language, mode;
        const char* entry;
        std::string text;
    } cases[] = {
        {1, 0, "ACTIVITY.6", "AKTIVIT\xC4TEN"},
        {1, 0, "FLAGS.9", "FLAGS"},   // no ".NAM": the name
        {1, 1, "A.001", "A"},
        {1, 0, "IMPORTS", "IMPORTIERTE SYMBOLE"},
        {0, 0, "IMPORTS", "IMPORTED ICONS"},
        {2, 0, "imports", "IC\xD4NES IMPORT\xC9" "ES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ui::SetScreenLanguage(ui::ScreenLanguage, c.language);
        EXPECT_EQ(CategoryEntryText(c.language, c.mode, c.entry), c.text);
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

TEST_F(IconCatsFiles, FindIconCategoryGivesLabelAndSet) {
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    MakeTree(en_);
    struct Case {
        const char* name;
        int found;
        const char* label;
        const char* set;
    } cases[] = {
        {"BED", 1, "a bed", "ZYN"},
        {"bus", 1, "BUS", "ZYN"},
        {"BOOK!", 1, "book", "PCS"},
        {"GONE", 0, "GONE", "ZYN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindIconCategory(c.name), c.found) << c.name;
        EXPECT_STREQ(Chosen.label, c.label) << c.name;
        EXPECT_STREQ(Chosen.set, c.set) << c.name;
    }
    // Without "WriteDebugLogs.txt" nothing is logged; with it the missing icon is.
    EXPECT_FALSE(plat::file_exists("\\Storage Card\\IconCats.log"));
    Write("\\Storage Card\\WriteDebugLogs.txt", "");
    FindIconCategory("GONE");
    std::string log;
    ASSERT_TRUE(plat::read_file("\\Storage Card\\IconCats.log", &log));
    EXPECT_EQ(log, "GONE not in Alphabet category\r\n");

    SetChosenIcon("BED", "a bed");
    EXPECT_EQ(ChosenIconText(40), "ZYN Icon: a bed");
    EXPECT_EQ(ChosenIconText(12), "ZYN Icon: a\x85");
    SetChosenIcon(nullptr, nullptr);
    EXPECT_EQ(ChosenIconText(40), "");
}

class IconChooserMenu : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        root_.add_folder("Storage Card/ICONS/CATS/en/Alphabet.0");
        MakeTree("\\Storage Card\\ICONS\\CATS\\en\\");
    }
};

TEST_F(IconChooserMenu, ChoosingAnIconEndsTheChooser) {
    int result = -1;
    char name[9] = {}, label[33] = {};
    StartLogic([&] { result = ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    EXPECT_EQ(ui::MenuItemCount(), 7 + 5);
    Post(7 + 1);   // FOOD.1
    EXPECT_EQ(ui::MenuItemCount(), 7 + 36);
    Post(7 + 3);   // its third icon after the import
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "F2");
    EXPECT_STREQ(label, "food 2");

    // -2 reopens the list last shown: Food's icons.
    StartLogic([&] { result = ChooseIcon(-2, name, sizeof name, label, sizeof label, 0); });
    EXPECT_EQ(ui::MenuItemCount(), 7 + 36);
    Post(7 + 0);
    ASSERT_TRUE(LogicDone());
    EXPECT_STREQ(name, "BIKE");

    StartLogic([&] { result = ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    Post(5);   // NO Icon
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);

    // In the imports category the key is Delete Icon: choosing then asks, Yes removes it.
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\B"));
    ASSERT_TRUE(plat::create_directory("\\Storage Card\\ICONS\\B\\IN"));
    ASSERT_TRUE(plat::write_file_atomic(IconFilePath("BIKE"), std::string("png")));
    StartLogic([&] { result = ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    Post(7 + 4);   // IMPORTS
    Post(5);       // Delete Icon
    plat::msgbox_script_answer(ui::MB_ANSWER_YES);
    Post(7 + 0);   // BIKE
    EXPECT_FALSE(plat::file_exists(IconFilePath("BIKE")));
    EXPECT_FALSE(plat::file_exists(kImportList));
    Post(6);       // Cancel
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
}

// The root's entries show the categories' names, the imports category its screen text; a
// category's entries are keys with the icon (here not in any set: the field of a missing icon)
// and the label, or the name in lower case, in the label band.
TEST_F(IconChooserMenu, CategoriesShowTheirNamesAndIconsTheirPictures) {
    char name[9] = {}, label[33] = {};
    StartLogic([&] { ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    std::string trace = Trace();
    const struct {
        int item;
        const char* shown;
    } roots[] = {{7 + 0, "ALPHABET"}, {7 + 1, "FOOD AND\\x0ADRINKS"}, {7 + 2, "ANIMALS"}, {7 + 4, "IMPORTED\\x0AICONS"}};
    for (const auto& r : roots) {
        const std::string line = "menu draw " + std::to_string(r.item) + " ";
        const size_t at = trace.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_NE(trace.substr(at, trace.find('\n', at) - at).find(std::string("\"") + r.shown + "\""),
                  std::string::npos)
            << trace.substr(at, trace.find('\n', at) - at);
    }
    const size_t from = trace.size();
    Post(7 + 1);   // FOOD.1: BIKE (imported, no label), then F0 "food 0" ...
    trace = Trace().substr(from);
    EXPECT_NE(trace.find("menu draw 7 0x00 5 146 86x88 face 5 146 84 227 \"\" \"bike\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("menu draw 8 0x01 93 146 86x88 face 93 146 172 227 \"\" \"food 0\""), std::string::npos);
    // The icon's place of the key at row 0, column 1 (74 x 62 at 3, 4 or 3, 16 from the corner).
    const int top = 146 + (frame::status.LabelsOnTop ? 16 : 4);
    EXPECT_EQ(menu_test::Px(93 + 3 + 37, top + 31), menu_test::C(0xFFFFF0));
    Post(6);   // Cancel
    ASSERT_TRUE(LogicDone());
}

TEST_F(IconChooserMenu, BrowseShowsCategoriesAndIconsUntilCancel) {
    StartLogic([] { IconBrowseCmd(); });
    Post(7 + 1);   // FOOD.1: its shown name
    EXPECT_NE(Trace().find("icons browse shows \"FOOD AND DRINKS\"\n"), std::string::npos);
    Post(7 + 1);   // an icon: its label, and the chooser stays
    EXPECT_NE(Trace().find("icons browse shows \"food 0\"\n"), std::string::npos);
    EXPECT_FALSE(LogicDone());
    Post(5);       // NO Icon does nothing while browsing
    EXPECT_FALSE(LogicDone());
    Post(6);       // Cancel
    ASSERT_TRUE(LogicDone());
}

// The category menu's items: Categories, Previous, More, Cancel, then the entries. The root of
// MakeTree lists ALPHABET.0, FOOD.1, ANIMALS.2 (a folder) and PCS.03.
constexpr int kCatsCancel = 3;
constexpr int CatsEntry(int k) { return 4 + k; }

// Icons waiting in the companion list get their categories: one for all, one each, none.
TEST_F(IconChooserMenu, MergingAsksACategoryForAllOrForEachIcon) {
    const std::string waiting = "A1\r\nB1\r\nC1\r\n";
    struct Case {
        const char* what;
        int no_sequicon;
        int answer;                 // to "3 Icons loaded. Assign all to the same Category?"
        std::vector<int> presses;   // in the category menus
        const char* list;
    } cases[] = {
        {"one for all", 0, ui::MB_ANSWER_YES, {CatsEntry(1)}, "BIKE\tFood.1\r\nA1\tFOOD.1\r\nB1\tFOOD.1\r\nC1\tFOOD.1\r\n"},
        {"one each", 0, ui::MB_ANSWER_NO, {CatsEntry(1), kCatsCancel, CatsEntry(2), CatsEntry(0)},
         "BIKE\tFood.1\r\nA1\tFOOD.1\r\nB1\t\r\nC1\tANIMALS.2\\PETS.0\r\n"},
        {"no icon sequences", 1, -1, {}, "BIKE\tFood.1\r\nA1\t\r\nB1\t\r\nC1\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::write_file_atomic(kImportList, std::string("BIKE\tFood.1")));   // no line end
        ASSERT_TRUE(plat::write_file_atomic(ImportListTmpPath(), waiting));
        frame::GlobalSettingSet(frame::Globals.NoSequicon, c.no_sequicon, 0);
        if (c.answer >= 0) plat::msgbox_script_answer(c.answer);
        int merged = -1;
        StartLogic([&] { merged = MergeIconImports(); });
        for (int press : c.presses) Post(press);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(merged, 3);
        std::string list;
        ASSERT_TRUE(plat::read_file(kImportList, &list));
        EXPECT_EQ(list, c.list);
        EXPECT_FALSE(plat::file_exists(ImportListTmpPath()));
    }
    frame::GlobalSettingSet(frame::Globals.NoSequicon, 0, 0);

    // A list that cannot be written keeps the waiting names for the next merge.
    ASSERT_TRUE(plat::delete_file(kImportList));
    ASSERT_TRUE(plat::create_directory(kImportList));
    ASSERT_TRUE(plat::write_file_atomic(ImportListTmpPath(), std::string("D1\r\n")));
    int merged = -1;
    StartLogic([&] { merged = MergeIconImports(); });
    Post(kCatsCancel);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(merged, 0);
    std::string tmp;
    ASSERT_TRUE(plat::read_file(ImportListTmpPath(), &tmp));
    EXPECT_EQ(tmp, "D1\r\n");
}

// "Import Icon": the pictures of the storage present, the import menu for the one file chosen,
// its category, and the chooser ends with the new icon.
TEST_F(IconChooserMenu, ImportingOnePictureEndsTheChooserWithIt) {
    root_.add_folder("USB Storage/pics");
    IconPicture red;
    red.width = 30, red.height = 20;
    red.argb.assign(600, 0xFFFF0000u);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePng(red, &png, &error)) << error;
    ASSERT_TRUE(plat::write_file_atomic("\\USB Storage\\pics\\dog1.png", png.data(), png.size()));

    int result = -1;
    char name[9] = {}, label[33] = {};
    StartLogic([&] { result = ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    Post(1);                               // Import Icon: browses "\USB Storage"
    EXPECT_EQ(device::storageState.StorageChoice.load(), 1);
    Post(ui::BROWSE_COMMANDS + 0);         // pics
    Post(ui::BROWSE_COMMANDS + 0);         // dog1.png
    Post(7);                               // the browser's OK
    EXPECT_EQ(ui::MenuItemCount(), 7) << "the import menu of one chosen file";
    Post(5);                               // its OK
    Post(CatsEntry(2));                    // "Select Category for DOG1": ANIMALS.2
    Post(CatsEntry(0));                    // PETS.0
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "DOG1");
    EXPECT_STREQ(label, "DOG1");
    EXPECT_TRUE(plat::file_exists(IconFilePath("DOG1")));
    std::string list;
    ASSERT_TRUE(plat::read_file(kImportList, &list));
    EXPECT_EQ(list, "BIKE\tFood.1\r\nDOG1\tANIMALS.2\\PETS.0\r\n");
    EXPECT_FALSE(plat::file_exists(ImportListTmpPath()));
    // The pets list now shows the imported icon first.
    CategoryList pets;
    pets.category = "ANIMALS.2\\PETS.0";
    LoadCategoryIcons(&pets, 0);
    ASSERT_EQ(pets.count, 2);
    EXPECT_STREQ(pets.entries[0].name, "DOG1");

    // Without removable storage the import waits for a medium; its Cancel (row 1, column 4)
    // ends the wait, nothing is browsed and the chooser shows its categories.
    std::filesystem::remove_all(root_.file("USB Storage"));
    StartLogic([&] { result = ChooseIcon(-1, name, sizeof name, label, sizeof label, 0); });
    Post(1);
    Tap(5 + 4 * 88 + 40, 146 + 91 + 40);
    EXPECT_EQ(device::storageState.StorageChoice.load(), 0);
    EXPECT_EQ(ui::MenuItemCount(), 7 + 5);
    Post(6);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
}

// A key's icon opens the list named after its IconFile with ".MPH"; without one the categories.
TEST_F(IconChooserMenu, AKeysIconOpensItsMphList) {
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\ICONS\\CATS\\en\\FRUIT.MPH", std::string("PEAR a pear\r\nPLUM\r\n")));
    IconKeyTableSet(5, 0x12);
    KeyTextSet(keysState.KeyGrid[0x12].IconFile, "FRUIT");
    IconKeyTableSet(6, 0x13);
    KeyTextSet(keysState.KeyGrid[0x13].IconFile, "NOLIST");
    int result = -1;
    char name[9] = {}, label[33] = {};
    StartLogic([&] { result = ChooseIcon(5, name, sizeof name, label, sizeof label, 0); });
    EXPECT_EQ(ui::MenuItemCount(), 7 + 2);
    Post(7 + 1);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "PLUM");
    EXPECT_STREQ(label, "plum");

    for (int icon : {6, 7}) {   // a key without a list, an icon no key carries
        StartLogic([&] { result = ChooseIcon(icon, name, sizeof name, label, sizeof label, 0); });
        EXPECT_EQ(ui::MenuItemCount(), 7 + 5) << icon;
        Post(6);
        ASSERT_TRUE(LogicDone());
    }
    KeyTextSet(keysState.KeyGrid[0x12].IconFile, "");
    KeyTextSet(keysState.KeyGrid[0x13].IconFile, "");
}

// The sequence bar draws an icon as the grid key that carries it looks.
TEST(IconKeys, AnIconLooksLikeTheKeyThatCarriesIt) {
    KeyRecord& key = keysState.KeyGrid[0x21];
    KeyIntSet(key.Color, 0x112233);
    KeyIntSet(key.Transparent, 1);
    KeyTextSet(key.Label, "dog");
    KeyTextSet(key.IconFile, "DOG");
    IconKeyTableSet(9, 0x21);
    IconKeyLookInfo look{};
    EXPECT_EQ(IconKeyLook(9, &look), 1);
    EXPECT_EQ(look.color, 0x80112233u);
    EXPECT_STREQ(look.label, "dog");
    EXPECT_STREQ(look.icon, "DOG");
    for (int icon : {10, -1, 144}) {   // no key carries it; outside the icons
        EXPECT_EQ(IconKeyLook(icon, &look), 0) << icon;
        EXPECT_EQ(look.color, 0xFFFFFFu);
        EXPECT_STREQ(look.label, "");
    }
    KeyResetAll(key);
    IconKeyTableSet(9, 0);
}

}  // namespace
