// The file browser (ui/filebrws.cpp): what the list holds and in which order, the details line,
// the file-name check, the browse menu's keys and pages, the media watch, and the File
// Organizer's copy, move and delete with the files they leave.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu_test_util.h"
#include "device/transfer_storage.h"
#include "ui/filebrws.h"

using namespace menu_test;

namespace {

// The browse menu's items.
constexpr int kUp = 0, kCreate = 1, kSelectAll = 2, kPrevious = 4, kMore = 5, kCancel = 6, kOk = 7;
constexpr int Entry(int k) { return ui::BROWSE_COMMANDS + k; }
// The File Organizer's items.
constexpr int kCopyFile = 0, kMoveFile = 1, kDeleteFile = 2, kOrganizerCancel = 3;

// The list as "d NAME" / "f NAME" lines.
std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (int i = 0; i < ui::Browser.m_iCount; ++i) {
        const ui::BrowseEntry* e = ui::Browser.Entry(i);
        out.push_back(std::string(e->folder() ? "d " : "f ") + e->name);
    }
    return out;
}

// A filter argument: the patterns, each terminated, and the final empty one.
std::string Filter(std::initializer_list<const char*> patterns) {
    std::string f;
    for (const char* p : patterns) f += std::string(p) + '\0';
    return f + '\0';
}

class BrowserTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        device::storageState.StorageChoice = 0;
        ui::Browser.FreeList();
        root_.add_folder("SD Card");
        root_.add_folder("Storage Card");
    }
    void TearDown() override {
        MenuFixture::TearDown();
        ui::Browser.FreeList();
    }
    // Fills the list of a folder as a browse with the filter (null: all files) would.
    void Fill(const char* folder, const char* filter, int folder_mode = 0) {
        ui::Browser.m_bFolder = folder_mode;
        ui::Browser.m_bAllFiles = filter ? 0 : folder_mode ? 0 : 1;
        ui::Browser.SetFilter(filter);
        ui::Browser.Fill(folder);
    }
    // Starts a browse on the logic thread; its result lands in result_.
    void StartBrowse(const std::string& start, const std::string& filter, int several, int folder) {
        static std::string s_start, s_filter;
        static int s_several, s_folder;
        s_start = start;
        s_filter = filter;
        s_several = several;
        s_folder = folder;
        result_ = -1;
        StartLogic([this] {
            result_ = ui::BrowseFiles(s_start.c_str(), s_filter.empty() ? nullptr : s_filter.c_str(), "Pick",
                                      s_several, s_folder, 0);
        });
    }
    std::vector<std::string> ChosenNames() {
        std::vector<std::string> names;
        char name[ui::BROWSE_NAME_MAX + 1];
        while (ui::BrowserNextFile(name, sizeof name)) names.push_back(name);
        return names;
    }
    std::string Path() {
        char path[ui::BROWSE_PATH_SIZE];
        return ui::BrowserGetPath(path, sizeof path) ? path : "?";
    }
    // Types the characters of a text, then Return.
    void TypeLine(const std::string& text) {
        for (unsigned char c : text) Type(c);
        Type(13);
    }
    std::string HostFile(const std::string& relative) const { return root_.read(relative); }
    bool Same(const std::string& a, const std::string& b) const {
        return std::system(("cmp -s '" + a + "' '" + b + "'").c_str()) == 0;
    }
    static std::string Bytes(int n, int seed) {
        std::string s;
        for (int i = 0; i < n; ++i) s += static_cast<char>((i * 7 + seed * 13) & 0xFF);
        return s;
    }
    size_t Count(const std::string& text) const {
        size_t n = 0;
        const std::string t = Trace();
        for (size_t p = t.find(text); p != std::string::npos; p = t.find(text, p + 1)) ++n;
        return n;
    }

    int result_ = -1;
};

// ================================================================ the list

TEST_F(BrowserTest, PatternsMatchTheExtensionInAnyCaseAndFoldersAlwaysShow) {
    for (const char* f : {"B.MP3", "a.mp3", "c.Mp3x", "notes.txt", "x.mti", "Y.MTI", "noext"})
        root_.write(std::string("USB Storage/Music/") + f, "");
    root_.add_folder("USB Storage/Music/zz");
    root_.add_folder("USB Storage/Music/Sub");
    const std::vector<std::string> all = {"d Sub",   "d zz",   "f a.mp3", "f B.MP3", "f c.Mp3x",
                                          "f noext", "f notes.txt", "f x.mti", "f Y.MTI"};
    struct Case {
        std::string filter;   // empty: all files
        int folder_mode;
        std::vector<std::string> expected;
    } cases[] = {
        {Filter({"*.mp3"}), 0, {"d Sub", "d zz", "f a.mp3", "f B.MP3"}},
        {Filter({"*.MTI"}), 0, {"d Sub", "d zz", "f x.mti", "f Y.MTI"}},
        {Filter({"*.mp3", "*.txt"}), 0, {"d Sub", "d zz", "f a.mp3", "f B.MP3", "f notes.txt"}},
        {Filter({"*.p3"}), 0, {"d Sub", "d zz"}},
        {Filter({"*.*"}), 0, all},
        {"", 0, all},
        {"", 1, {"d Sub", "d zz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter " + c.filter + " folder mode " + std::to_string(c.folder_mode));
        Fill("\\usb storage\\MUSIC", c.filter.empty() ? nullptr : c.filter.c_str(), c.folder_mode);
        EXPECT_EQ(Listed(), c.expected);
        EXPECT_EQ(ui::mediaState.media_current.load(), 1);
    }
    Fill("\\USB Storage\\Music", Filter({"*.mp3", "*.*"}).c_str());
    EXPECT_EQ(ui::Browser.m_bAllFiles, 1) << "a *.* pattern shows every file";
    EXPECT_STREQ(ui::Browser.m_szFilterSaved, "*.mp3;*.*;");
}

TEST_F(BrowserTest, TheRootListHoldsOnlyTheRemovableMediaWhateverTheirCase) {
    fs::remove(root_.file("SD Card"));
    root_.add_folder("sd card");
    root_.add_folder("USB Storage");
    root_.add_folder("Other");
    root_.write("USB Storage.txt", "");
    for (const char* start : {"", "\\"}) {
        Fill(start, nullptr);
        EXPECT_EQ(Listed(), (std::vector<std::string>{"d sd card", "d USB Storage"}));
        EXPECT_EQ(ui::Browser.m_bRoot, 1);
        EXPECT_EQ(ui::mediaState.media_current.load(), 0);
    }
    Fill("\\SD CARD", nullptr);
    EXPECT_EQ(ui::mediaState.media_current.load(), 2);
    Fill("\\Storage Card", nullptr);
    EXPECT_EQ(ui::mediaState.media_current.load(), 0);
}

TEST_F(BrowserTest, NamesOf128CharactersAreListedAndLongerOnesNot) {
    const std::string n128 = std::string(124, 'a') + ".txt", n129 = std::string(125, 'b') + ".txt";
    root_.write("SD Card/" + n128, "");
    root_.write("SD Card/" + n129, "");
    Fill("\\SD Card", nullptr);
    ASSERT_EQ(Listed(), (std::vector<std::string>{"f " + n128}));
    EXPECT_EQ(strlen(ui::Browser.Entry(0)->name), 128u);
}

TEST_F(BrowserTest, TheOrderIsFoldersFirstThenLatin1CaseInsensitive) {
    for (const char* f : {"b", "\xC9t\xE9", "A", "_x", "a1", "Zed", "\xE9t\xE9 2"})
        root_.write(plat::latin1_to_utf8(std::string("SD Card/") + f), "");
    root_.add_folder("SD Card/zDir");
    root_.add_folder("SD Card/ADir");
    Fill("\\SD Card", nullptr);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d ADir", "d zDir", "f _x", "f A", "f a1", "f b", "f Zed",
                                                 "f \xC9t\xE9", "f \xE9t\xE9 2"}));
}

// ================================================================ details and names

TEST_F(BrowserTest, TheDetailsLineShowsFamilyKindDateAndSizeInKilobytes) {
    struct Case {
        const char* name;
        const char* header;
        int date_format;
        uint64_t size;
        const char* expected;
    } cases[] = {
        {"a.txt", nullptr, 0, 0, "3/14/2024   0K"},
        {"a.txt", nullptr, 0, 1, "3/14/2024   1K"},
        {"a.txt", nullptr, 1, 1024, "14/3/2024   1K"},
        {"a.txt", nullptr, 0, 1025, "3/14/2024   2K"},
        {"a.txt", "v360 1 TOLVERN PAGES\r\n", 0, 10, "3/14/2024   1K"},
        {"v.MTI", "v360 1 TOLVERN PAGES\r\n", 0, 10, "Tolvern   Pages   3/14/2024   1K"},
        {"v.mti", "v360 1 TOLVERN PAGES/ACTIVITIES\r\n", 0, 0, "Tolvern   Pages/Activities   3/14/2024   0K"},
        {"v.mti", "v360 1 GREENHOLLOW PAGE\r\n", 0, 0, "Greenhollow   PAGE   3/14/2024   0K"},
        {"v.mti", "v360 1 TOLVERN ACTIVITY\r\n", 0, 0, "Tolvern   Activity   3/14/2024   0K"},
        {"v.mti", "v360 1 IXO CONTACTS\r\n", 0, 0, "IXO   Contacts   3/14/2024   0K"},
        {"v.mti", "v360 1 IXO IR\r\n", 0, 0, "IXO   IR   3/14/2024   0K"},
        {"v.mti", "v360 6 TOLVERN\r\n", 0, 0, "Tolvern   Entire Device   3/14/2024   0K"},
        {"v.mti", "v360 1 TOLVERN\r\n", 0, 0, "Tolvern   One Area   3/14/2024   0K"},
        {"v.mti", "v360 1 ACME PAGE\r\n", 0, 0, "???   PAGE   3/14/2024   0K"},
        {"v.mti", "V300\r\n", 0, 0, "3/14/2024   0K"},
        {"v.mti", "v3", 0, 0, "???   3/14/2024   0K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.header ? c.header : "-"));
        frame::IntSettingSet(frame::status.DateFormat, c.date_format);
        char out[160];
        const auto* header = reinterpret_cast<const uint8_t*>(c.header);
        ui::FormatFileDetails(c.name, header, c.header ? strlen(c.header) : 0, 2024, 3, 14, c.size, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }
    // A language whose date order text has no '/' gets dots.
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    char out[160];
    ui::FormatFileDetails("a.txt", nullptr, 0, 2024, 3, 14, 2048, out, sizeof out);
    EXPECT_STREQ(out, "3.14.2024   2K");
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

// The browse menu of a whole-device MTI file in every language: the details that are too wide
// for one line show on two, whole (the date and size on the second); the status line above
// the first row of entries is drawn after their frames, its glyphs whole down to their feet.
TEST_F(BrowserTest, TheStatusLineAndTheDetailsOfAWholeDeviceFileShowWhole) {
    root_.write("USB Storage/whole.mti", "v360 6 TOLVERN\r\n" + std::string(3 * 1024 * 1024, 'x'));
    for (int language = ui::LA_ENGLISH; language < ui::LA_MAXIMUM; ++language) {
        SCOPED_TRACE(language);
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
        const size_t from = Trace().size();
        StartBrowse("\\USB Storage", Filter({"*.mti"}), 0, 0);
        ASSERT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 1);
        // The bitmap font's lower rows of the status line, y 146 to 150, where the entries'
        // frames begin.
        EXPECT_GT(screen_probe::Count(13, 146, 240, 5, C(ui::BLACK)), 20);
        const std::string trace = Trace().substr(from);
        EXPECT_NE(trace.find("menu preview 11 139 "), std::string::npos) << "the status line is traced";
        const size_t entry = trace.find("menu draw 8 0x00 ");
        ASSERT_NE(entry, std::string::npos);
        const std::string line = trace.substr(entry, trace.find('\n', entry) - entry);
        const std::string kind = ui::TXT[2417] + std::string(ui::TXT[2415]);
        std::string escaped;   // as the trace writes it
        for (const unsigned char c : kind) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += c < 0x20 || c >= 0x7F ? std::string(hex) : std::string(1, static_cast<char>(c));
        }
        EXPECT_NE(line.find(escaped + "\\x0A"), std::string::npos) << line;
        EXPECT_NE(line.find("   3073K\\x0A"), std::string::npos) << line;
        EXPECT_EQ(line.find("..."), std::string::npos) << line;
        Post(kCancel);
        ASSERT_TRUE(LogicDone());
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

TEST_F(BrowserTest, FileNameCharactersAreCheckedAndAWrongOneIsAskedAgain) {
    for (unsigned char c : std::string("azAZ09 $^-_{}~!#()\x91\xE9\xC0"))
        EXPECT_TRUE(ui::ValidFileNameChar(c)) << int(c);
    for (unsigned char c : std::string("./\\:*?\"<>|;,\x01\x7F\xD7\xF7"))
        EXPECT_FALSE(ui::ValidFileNameChar(c)) << int(c);

    static char name[21];
    static int result;
    memset(name, 0, sizeof name);
    StartLogic([] { result = ui::AskFileName(&ui::Browser, name, 20, 331, "\\SD Card\\"); });
    TypeLine("a.");
    Type(13);   // the box
    EXPECT_NE(Trace().find("msgbox \". is not a valid character. / Valid characters are $ ^ - _ { } ~ ! # ( )"),
              std::string::npos);
    ASSERT_FALSE(LogicDone()) << "the name is asked again";
    TypeLine("\bb");
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(name, "ab");

    StartLogic([] { result = ui::AskFileName(&ui::Browser, name, 20, 331, nullptr); });
    Type(27);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result, 0);
}

// ================================================================ the browse menu

TEST_F(BrowserTest, ASingleFileIsChosenByItsKeyAndOkAloneChoosesNothing) {
    for (const char* f : {"B.MP3", "a.mp3", "skip.txt"}) root_.write(std::string("USB Storage/Music/") + f, "x");
    StartBrowse("\\USB Storage\\Music", Filter({"*.mp3"}), 0, 0);
    ASSERT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 2);
    Post(Entry(1));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(Path(), "\\USB Storage\\Music");
    EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"B.MP3"}));
    EXPECT_EQ(ui::Browser.m_aNames, nullptr) << "the list is freed after the last name";

    StartBrowse("\\USB Storage\\Music", Filter({"*.mp3"}), 0, 0);
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(ChosenNames(), std::vector<std::string>{});

    StartBrowse("\\USB Storage\\Empty", Filter({"*.mp3"}), 0, 0);
    Type(13);
    ASSERT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("msgbox \"No files available!\" answer 1"), std::string::npos);
    EXPECT_EQ(result_, 0);
}

TEST_F(BrowserTest, SeveralFilesAreChosenOneByOneOrAllAtOnce) {
    for (const char* f : {"c", "a", "b"}) root_.write(std::string("SD Card/") + f, "x");
    root_.add_folder("SD Card/dir");
    StartBrowse("\\SD Card", "", 1, 0);
    Post(Entry(3));   // c
    Post(Entry(1));   // a
    EXPECT_EQ(ui::Browser.m_iChosen, 2);
    Post(Entry(3));   // c again: not chosen
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"a"}));

    StartBrowse("\\SD Card", "", 1, 0);
    Post(kSelectAll);
    EXPECT_EQ(ui::Browser.m_iChosen, 3) << "files only";
    EXPECT_EQ(ui::Browser.items[kSelectAll].text, 2403) << "the key now unselects";
    Post(kSelectAll);
    EXPECT_EQ(ui::Browser.m_iChosen, 0);
    Post(kSelectAll);
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(BrowserTest, PagesTurnOnlyWithMoreThanTwelveEntries) {
    struct Case {
        int files;
        std::vector<int> presses;
        std::vector<int> tops;   // after each press
        std::vector<int> items;
    } cases[] = {
        {12, {kMore, kPrevious}, {0, 0}, {20, 20}},
        {13, {kMore, kMore, kPrevious, kPrevious}, {12, 0, 12, 0}, {9, 20, 9, 20}},
        {25, {kPrevious, kPrevious, kMore}, {24, 12, 24}, {9, 20, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files");
        fs::remove_all(root_.file("USB Storage"));
        for (int i = 0; i < c.files; ++i) root_.write("USB Storage/f" + std::to_string(100 + i), "");
        StartBrowse("\\USB Storage", "", 1, 0);
        for (size_t i = 0; i < c.presses.size(); ++i) {
            Post(c.presses[i]);
            EXPECT_EQ(ui::Browser.m_iPageTop, c.tops[i]) << i;
            EXPECT_EQ(ui::MenuItemCount(), c.items[i]) << i;
        }
        Post(kCancel);
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(result_, 0);
    }
}

TEST_F(BrowserTest, FoldersOpenAndUpDirectoryGoesBackToTheRootList) {
    root_.write("USB Storage/Sub/inner.txt", "");
    StartBrowse("\\USB Storage", "", 1, 0);
    Post(Entry(0));
    EXPECT_EQ(std::string(ui::Browser.m_szFilePath), "\\USB Storage\\Sub");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"f inner.txt"}));
    Post(kUp);
    EXPECT_EQ(std::string(ui::Browser.m_szFilePath), "\\USB Storage");
    Post(kUp);
    EXPECT_EQ(ui::Browser.m_bRoot, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card", "d USB Storage"}));
    const size_t rasps = Count("tone rasp");
    for (int refused : {kUp, kCreate, kSelectAll}) Post(refused);
    EXPECT_EQ(Count("tone rasp"), rasps + 3) << "not in the root list";
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0) << "OK in the root list counts as cancelled";
}

TEST_F(BrowserTest, AFolderIsChosenByItsKeyInFolderMode) {
    root_.add_folder("USB Storage/Target");
    root_.write("USB Storage/file.txt", "");
    StartBrowse("\\USB Storage", "", 0, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d Target"}));
    Post(Entry(0));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(Path(), "\\USB Storage\\Target");
}

TEST_F(BrowserTest, CreateDirectoryOpensTheNewFolderAndRefusesPathsPast260) {
    root_.write("USB Storage/x", "");
    StartBrowse("\\USB Storage", "", 1, 0);
    Post(kCreate);
    TypeLine("New");
    EXPECT_TRUE(fs::is_directory(root_.file("USB Storage/New")));
    EXPECT_EQ(std::string(ui::Browser.m_szFilePath), "\\USB Storage\\New");
    Post(kCancel);
    ASSERT_TRUE(LogicDone());

    // A folder whose path leaves room for a name of one character, and one that leaves none.
    const std::string deep = "USB Storage/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
    for (int room : {1, 0}) {
        SCOPED_TRACE(room);
        const std::string leaf = std::string(258 - room - int(deep.size()), 'f');
        root_.add_folder(deep + leaf);
        root_.write(deep + leaf + "/x", "");
        std::string device = "\\" + deep + leaf;
        std::replace(device.begin(), device.end(), '/', '\\');
        ASSERT_EQ(device.size(), size_t(259 - room));
        StartBrowse(device, "", 1, 0);
        const size_t rasps = Count("tone rasp"), prompts = Count("entry prompt");
        Post(kCreate);
        if (room == 0) {
            EXPECT_EQ(Count("tone rasp"), rasps + 1);
            EXPECT_EQ(Count("entry prompt"), prompts) << "no name is asked";
        } else {
            TypeLine("gh");
            EXPECT_EQ(std::string(ui::Browser.m_szFilePath), device + "\\g") << "the entry takes one character";
            EXPECT_EQ(strlen(ui::Browser.m_szFilePath), 260u);
        }
        Post(kCancel);
        ASSERT_TRUE(LogicDone());
    }
}

// ================================================================ the media watch

TEST_F(BrowserTest, PulledStorageShowsTheRootListWithinOnePollOnTheLogicThread) {
    root_.write("USB Storage/Music/a.mp3", "");
    StartBrowse("\\USB Storage\\Music", "", 1, 0);
    ASSERT_EQ(ui::Browser.m_bRoot, 0);
    fs::remove_all(root_.file("USB Storage"));
    // The poll only looks: the list changes when the logic thread takes the poll's input.
    {
        frame::ProgramLockGuard lock;
        ui::BrowserMediaPoll();
        EXPECT_EQ(ui::Browser.m_bRoot, 0);
    }
    ASSERT_TRUE(plat::clock_advance(10));
    EXPECT_EQ(ui::Browser.m_bRoot, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card"}));

    // The timer alone, in the root list: a medium plugged in shows within one period.
    root_.add_folder("USB Storage");
    ASSERT_TRUE(plat::clock_advance(ui::MEDIA_POLL_PERIOD * 10 + 50));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card", "d USB Storage"}));
    EXPECT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 2);
    // A folder on the SD card is left when the card goes.
    Post(Entry(0));
    EXPECT_EQ(std::string(ui::Browser.m_szFilePath), "\\SD Card");
    fs::remove_all(root_.file("SD Card"));
    ASSERT_TRUE(plat::clock_advance(ui::MEDIA_POLL_PERIOD * 10 + 50));
    EXPECT_EQ(ui::Browser.m_bRoot, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d USB Storage"}));
    Post(kCancel);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(ui::mediaState.media_timer.load(), -1) << "the timer exists only during a browse";
}

TEST_F(BrowserTest, MediaThroughALinkListAndGoWhenTheLinkIsRemoved) {
    test_support::TempFolder medium("medium");
    medium.write("song.mp3", "x");
    fs::create_directory_symlink(medium.path(), root_.file("USB Storage"));
    StartBrowse("", "", 1, 0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card", "d USB Storage"}));
    Post(Entry(1));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"f song.mp3"}));
    fs::remove(root_.file("USB Storage"));
    ASSERT_TRUE(plat::clock_advance(ui::MEDIA_POLL_PERIOD * 10 + 50));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card"}));
    Post(kCancel);
    ASSERT_TRUE(LogicDone());
    std::ifstream song(medium.file("song.mp3"));
    EXPECT_TRUE(song.good()) << "the medium's files are untouched";
}

// ================================================================ the File Organizer

class OrganizerTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        root_.write("USB Storage/a.bin", Bytes(70000, 1));
        root_.write("USB Storage/b.bin", Bytes(3000, 2));
        original_a_ = root_.file("a.orig");
        original_b_ = root_.file("b.orig");
        root_.write("a.orig", Bytes(70000, 1));
        root_.write("b.orig", Bytes(3000, 2));
        StartLogic([] { ui::FileOrganizerMenu(); });
        ASSERT_EQ(ui::CurrentMenuNumber(), 1094);
    }
    // Chooses both files of "\USB Storage" from the root list, then the destination folder
    // (an entry of the root list).
    void ChooseFilesAndDestination(int destination_entry) {
        Post(Entry(1));   // USB Storage
        Post(kSelectAll);
        Post(kOk);
        ASSERT_EQ(ui::Browser.m_bFolder, 1);
        Post(Entry(destination_entry));
    }
    void CloseOrganizer() {
        ASSERT_EQ(ui::CurrentMenuNumber(), 1094);
        Post(kOrganizerCancel);
        ASSERT_TRUE(LogicDone());
    }
    std::vector<std::string> Folder(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.file(relative))) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string original_a_, original_b_;
};

TEST_F(OrganizerTest, CopyGivesTheSameBytesAndKeepsTheSources) {
    Post(kCopyFile);
    ChooseFilesAndDestination(0);   // SD Card
    CloseOrganizer();
    EXPECT_TRUE(Same(root_.file("SD Card/a.bin"), original_a_));
    EXPECT_TRUE(Same(root_.file("SD Card/b.bin"), original_b_));
    EXPECT_TRUE(Same(root_.file("USB Storage/a.bin"), original_a_));
    EXPECT_EQ(Folder("SD Card"), (std::vector<std::string>{"a.bin", "b.bin"}));
    // Both media are present: the organizer browses from the removable roots.
    EXPECT_NE(Trace().find("storage choice 4 present 3"), std::string::npos);
}

TEST_F(OrganizerTest, MoveAsksForEachFileAndReplacesOnlyWhenAllowed) {
    root_.write("SD Card/b.bin", "old b");
    root_.write("SD Card/keep", "");
    Post(kMoveFile);
    ChooseFilesAndDestination(0);
    Type('y');
    Type('y');   // move b.bin
    Type('y');
    EXPECT_NE(Trace().find("msgbox \"Are you sure you want to move \\\\USB Storage\\\\a.bin?\" answer 6"),
              std::string::npos);
    EXPECT_NE(Trace().find("msgbox \"\\\\SD Card\\\\b.bin already exists do you want to replace it?\" answer 6"),
              std::string::npos);
    CloseOrganizer();
    EXPECT_TRUE(Same(root_.file("SD Card/a.bin"), original_a_));
    EXPECT_TRUE(Same(root_.file("SD Card/b.bin"), original_b_));
    EXPECT_EQ(Folder("USB Storage"), std::vector<std::string>{});
    EXPECT_EQ(Folder("SD Card"), (std::vector<std::string>{"a.bin", "b.bin", "keep"}));

    // Answered No, the target stays.
    root_.write("USB Storage/b.bin", Bytes(10, 3));
    root_.write("USB Storage/a.bin", Bytes(10, 4));
    StartLogic([] { ui::FileOrganizerMenu(); });
    Post(kMoveFile);
    ChooseFilesAndDestination(0);
    Type('n');   // a.bin not moved
    Type('y');   // b.bin: move it
    Type('n');   // but do not replace
    CloseOrganizer();
    EXPECT_TRUE(Same(root_.file("SD Card/b.bin"), original_b_));
    EXPECT_EQ(Folder("USB Storage"), (std::vector<std::string>{"a.bin", "b.bin"}));
}

TEST_F(OrganizerTest, AMoveOrCopyOntoItselfKeepsTheFile) {
    for (int command : {kMoveFile, kCopyFile}) {
        SCOPED_TRACE(command);
        if (command == kCopyFile) StartLogic([] { ui::FileOrganizerMenu(); });
        Post(command);
        ChooseFilesAndDestination(1);   // USB Storage itself
        if (command == kMoveFile) {
            Type('y');
            Type('y');
        }
        CloseOrganizer();
        EXPECT_TRUE(Same(root_.file("USB Storage/a.bin"), original_a_));
        EXPECT_TRUE(Same(root_.file("USB Storage/b.bin"), original_b_));
        EXPECT_EQ(Count("A Disk Error"), 0u);
    }
}

TEST_F(OrganizerTest, StoragePulledDuringACopyIsReportedAndLosesNothing) {
    root_.write("SD Card/b.bin", "old b");
    Post(kCopyFile);
    ChooseFilesAndDestination(0);
    // a.bin is copied; the box about b.bin is up when the stick is pulled.
    ASSERT_EQ(ui::CurrentMenuNumber(), 1047) << "the Yes/No box";
    fs::remove_all(root_.file("USB Storage"));
    Type('y');
    Type(13);
    EXPECT_NE(Trace().find("already exists do you want to replace it?\" answer 6"), std::string::npos);
    EXPECT_NE(Trace().find("msgbox \"A Disk Error has occurred! / \\\\USB Storage\\\\b.bin\" answer 1"),
              std::string::npos);
    CloseOrganizer();
    EXPECT_TRUE(Same(root_.file("SD Card/a.bin"), original_a_));
    EXPECT_EQ(HostFile("SD Card/b.bin"), "old b");
    EXPECT_EQ(Folder("SD Card"), (std::vector<std::string>{"a.bin", "b.bin"})) << "no half-written file";
}

TEST_F(OrganizerTest, DeleteAsksForEachFileAndReportsAFileItCannotDelete) {
    plat::set_attributes("\\USB Storage\\b.bin", plat::kAttrReadOnly);
    Post(kDeleteFile);
    Post(Entry(1));
    Post(kSelectAll);
    Post(kOk);
    Type('y');
    Type('y');
    Type(13);
    EXPECT_NE(Trace().find("msgbox \"Are you sure you want to delete \\\\USB Storage\\\\a.bin?\" answer 6"),
              std::string::npos);
    EXPECT_NE(Trace().find("msgbox \"A Disk Error has occurred! / \\\\USB Storage\\\\b.bin\" answer 1"),
              std::string::npos);
    CloseOrganizer();
    EXPECT_EQ(Folder("USB Storage"), (std::vector<std::string>{"b.bin"}));
}

}  // namespace
