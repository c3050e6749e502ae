// The file browser (ui/filebrws.cpp): what the list holds and in which order, the details line,
// the browse menu's keys and pages, the media watch, and the File Organizer's move and delete
// with the files they leave (what needs the text entry, the key click or the storage choice of
// the program is tested in tests/app).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "ui/filebrws.h"

using namespace menu_test;
using namespace browser_test;

namespace {

// ================================================================ the list

TEST_F(BrowserTest, PatternsMatchTheExtensionInAnyCaseAndFoldersAlwaysShow) {
    // The names try the edges of extension matching: c.Mp3x only begins like mp3 and must not
    // match *.mp3, and noext has no dot at all yet must still show under *.*.
    for (const char* f : {"B.MP3", "a.mp3", "c.Mp3x", "notes.txt", "x.mti", "Y.MTI", "noext"})
        root_.write(std::string("USB Storage/Music/") + f, "");
    root_.add_folder("USB Storage/Music/zz");
    root_.add_folder("USB Storage/Music/Sub");
    const std::vector<std::string> all = {"d Sub",   "d zz",   "f a.mp3", "f B.MP3", "f c.Mp3x",
                                          "f noext", "f notes.txt", "f x.mti", "f Y.MTI"};
    struct Case {
        std::string filter;   // empty: all files
        // With 1 the list keeps folders only, so the last case loses every file although its
        // filter is empty.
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
        // The path is spelled in another case than the folders created above, so each round also
        // checks that folders are found whatever their case. An empty filter string is handed over
        // as a null pointer, meaning no filter.
        Fill("\\usb storage\\MUSIC", c.filter.empty() ? nullptr : c.filter.c_str(), c.folder_mode);
        EXPECT_EQ(Listed(), c.expected);
        EXPECT_EQ(ui::mediaState.media_current.load(), 1);
    }
    // One *.* among several patterns is enough to switch the whole list to all files. The saved
    // text still holds both patterns, each closed by a semicolon.
    Fill("\\USB Storage\\Music", Filter({"*.mp3", "*.*"}).c_str());
    EXPECT_EQ(ui::Browser.m_bAllFiles, 1) << "a *.* pattern shows every file";
    EXPECT_STREQ(ui::Browser.m_szFilterSaved, "*.mp3;*.*;");
}

TEST_F(BrowserTest, TheRootListHoldsOnlyTheRemovableMediaWhateverTheirCase) {
    // The lower-case folder has to be the only SD card present, so the one that is already there
    // goes first. fs::remove deletes a folder only while it is empty.
    fs::remove(root_.file("SD Card"));
    root_.add_folder("sd card");
    root_.add_folder("USB Storage");
    // Two decoys follow: a folder that is no medium, and a plain file whose name starts with a
    // medium's name. Neither may reach the root list.
    root_.add_folder("Other");
    root_.write("USB Storage.txt", "");
    // An empty path and a single backslash both stand for the root, where media_current is 0.
    for (const char* start : {"", "\\"}) {
        Fill(start, nullptr);
        EXPECT_EQ(Listed(), (std::vector<std::string>{"d sd card", "d USB Storage"}));
        EXPECT_EQ(ui::Browser.m_bRoot, 1);
        EXPECT_EQ(ui::mediaState.media_current.load(), 0);
    }
    // The folder on disk is "sd card", so the medium is recognised without regard to case.
    // media_current is 2 for the SD card and 1 for USB storage; the Storage Card path below counts
    // as neither and gives 0.
    Fill("\\SD CARD", nullptr);
    EXPECT_EQ(ui::mediaState.media_current.load(), 2);
    Fill("\\Storage Card", nullptr);
    EXPECT_EQ(ui::mediaState.media_current.load(), 0);
}

TEST_F(BrowserTest, NamesOf128CharactersAreListedAndLongerOnesNot) {
    // The four characters of ".txt" count towards the limit: 124 + 4 = 128 is listed, 125 + 4 =
    // 129 is left out entirely rather than cut.
    const std::string n128 = std::string(124, 'a') + ".txt", n129 = std::string(125, 'b') + ".txt";
    root_.write("SD Card/" + n128, "");
    root_.write("SD Card/" + n129, "");
    Fill("\\SD Card", nullptr);
    ASSERT_EQ(Listed(), (std::vector<std::string>{"f " + n128}));
    // The full 128 characters come back, so the entry's name needs room for 129 bytes with its
    // terminator.
    EXPECT_EQ(strlen(ui::Browser.Entry(0)->name), 128u);
}

TEST_F(BrowserTest, TheOrderIsFoldersFirstThenLatin1CaseInsensitive) {
    // The expected order fits a comparison of lower-case Latin-1 codes: "_" (0x5F) comes before
    // "a" (0x61), though it would follow an upper-case "A" (0x41). 0xC9 folds to 0xE9 and so lands
    // after "z" (0x7A), and of two names with equal beginnings the shorter comes first. Files are
    // written under UTF-8 names but listed in Latin-1.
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
        // Format 0 puts the month first, 1 the day: March 14 reads 3/14 or 14/3.
        frame::IntSettingSet(frame::status.DateFormat, c.date_format);
        char out[160];
        const auto* header = reinterpret_cast<const uint8_t*>(c.header);
        ui::FormatFileDetails(c.name, header, c.header ? strlen(c.header) : 0, 2024, 3, 14, c.size, out, sizeof out);
        EXPECT_STREQ(out, c.expected);
    }
    // A language whose date order text has no '/' gets dots.
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    char out[160];
    // The date format is still 0 from the last table case, so the month stays first and only the
    // separator changes with the language.
    ui::FormatFileDetails("a.txt", nullptr, 0, 2024, 3, 14, 2048, out, sizeof out);
    EXPECT_STREQ(out, "3.14.2024   2K");
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

// The browse menu of a whole-device MTI file in every language: the details that are too wide
// for one line show on two, whole (the date and size on the second); the status line above
// the first row of entries is drawn after their frames, its glyphs whole down to their feet.
TEST_F(BrowserTest, TheStatusLineAndTheDetailsOfAWholeDeviceFileShowWhole) {
    // The header line is 16 bytes, so the file has 3 x 1048576 + 16 = 3145744 bytes. That is just
    // over 3072 kilobytes and rounds up to the 3073K looked for below.
    root_.write("USB Storage/whole.mti", "v360 6 TOLVERN\r\n" + std::string(3 * 1024 * 1024, 'x'));
    for (int language = ui::LA_ENGLISH; language < ui::LA_MAXIMUM; ++language) {
        SCOPED_TRACE(language);
        ui::SetScreenLanguage(ui::ScreenLanguage, language);
        // The trace keeps growing over the languages. Remembering its length here limits the
        // searches below to what this round's menu wrote; otherwise an earlier language's lines
        // could satisfy them.
        const size_t from = Trace().size();
        StartBrowse("\\USB Storage", Filter({"*.mti"}), 0, 0);
        ASSERT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 1);
        // The bitmap font's lower rows of the status line, y 146 to 150, where the entries'
        // frames begin.
        EXPECT_GT(screen_probe::Count(13, 146, 240, 5, C(ui::BLACK)), 20);
        const std::string trace = Trace().substr(from);
        EXPECT_NE(trace.find("menu preview 11 139 "), std::string::npos) << "the status line is traced";
        // Item 8 is the first entry of the list, since the command keys take items 0 to 7.
        const size_t entry = trace.find("menu draw 8 0x00 ");
        ASSERT_NE(entry, std::string::npos);
        const std::string line = trace.substr(entry, trace.find('\n', entry) - entry);
        const std::string kind = ui::TXT[2417] + std::string(ui::TXT[2415]);
        std::string escaped;   // as the trace writes it
        for (const unsigned char c : kind) {
            char hex[8];
            // Control bytes and everything from 0x7F up appear in the trace as a backslash, an x
            // and two hex digits. The same conversion is needed here, or kinds with accented
            // letters would never be found.
            snprintf(hex, sizeof hex, "\\x%02X", c);
            escaped += c < 0x20 || c >= 0x7F ? std::string(hex) : std::string(1, static_cast<char>(c));
        }
        // The escaped line break directly after the kind shows that the first line ends there,
        // uncut. The next check does the same for the size at the end of the second line.
        EXPECT_NE(line.find(escaped + "\\x0A"), std::string::npos) << line;
        EXPECT_NE(line.find("   3073K\\x0A"), std::string::npos) << line;
        EXPECT_EQ(line.find("..."), std::string::npos) << line;
        // The browse has to end before the next language starts one of its own.
        Post(kCancel);
        ASSERT_TRUE(LogicDone());
    }
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

// ================================================================ the browse menu

TEST_F(BrowserTest, ASingleFileIsChosenByItsKeyAndOkAloneChoosesNothing) {
    for (const char* f : {"B.MP3", "a.mp3", "skip.txt"}) root_.write(std::string("USB Storage/Music/") + f, "x");
    StartBrowse("\\USB Storage\\Music", Filter({"*.mp3"}), 0, 0);
    // Two entries beside the command keys: skip.txt is filtered out.
    ASSERT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 2);
    // Case is ignored in sorting, so a.mp3 is entry 0 and B.MP3 entry 1. In single-file mode the
    // entry's key alone ends the browse, without OK.
    Post(Entry(1));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(Path(), "\\USB Storage\\Music");
    // Reading the names has to come before the null check below, because fetching the last one is
    // what releases the list.
    EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"B.MP3"}));
    EXPECT_EQ(ui::Browser.m_aNames, nullptr) << "the list is freed after the last name";

    StartBrowse("\\USB Storage\\Music", Filter({"*.mp3"}), 0, 0);
    Post(kOk);
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 0);
    EXPECT_EQ(ChosenNames(), std::vector<std::string>{});

    // This folder was not created, so the list is empty. The message box then waits for key 13
    // before the browse can finish with result 0.
    StartBrowse("\\USB Storage\\Empty", Filter({"*.mp3"}), 0, 0);
    Type(13);
    ASSERT_TRUE(LogicDone());
    EXPECT_NE(Trace().find("msgbox \"No files available!\" answer 1"), std::string::npos);
    EXPECT_EQ(result_, 0);
}

TEST_F(BrowserTest, SeveralFilesAreChosenOneByOneOrAllAtOnce) {
    for (const char* f : {"c", "a", "b"}) root_.write(std::string("SD Card/") + f, "x");
    root_.add_folder("SD Card/dir");
    // Several files may be chosen here, so an entry's key toggles its file and only OK ends the
    // browse. The folder comes first in the list: dir is entry 0, then a, b and c are 1 to 3.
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
    // The key alternates between choosing all and none, so the three presses give 3, 0 and 3
    // chosen files. The folder is the fourth entry and is not counted.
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
    // A page holds 12 entries and the menu has 8 command keys, so a full page counts 20 items and
    // a page with one entry 9. Turning wraps at both ends: with 13 files More goes 0, 12, 0, and
    // with 25 files Previous goes from 0 to the last page at 24, then to 12. With exactly 12 files
    // both keys leave the page at 0.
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
        // Files of the previous case would otherwise add to this one's count.
        fs::remove_all(root_.file("USB Storage"));
        // Counting from 100 gives every name three digits, so the sorted order is also the numeric
        // one.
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

TEST_F(BrowserTest, AFolderIsChosenByItsKeyInFolderMode) {
    root_.add_folder("USB Storage/Target");
    root_.write("USB Storage/file.txt", "");
    // The last argument turns on folder mode: file.txt is not listed, and pressing a folder's key
    // chooses it instead of opening it. The chosen folder is then part of the returned path.
    StartBrowse("\\USB Storage", "", 0, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d Target"}));
    Post(Entry(0));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result_, 1);
    EXPECT_EQ(Path(), "\\USB Storage\\Target");
}

// ================================================================ the media watch

TEST_F(BrowserTest, PulledStorageShowsTheRootListWithinOnePollOnTheLogicThread) {
    root_.write("USB Storage/Music/a.mp3", "");
    StartBrowse("\\USB Storage\\Music", "", 1, 0);
    ASSERT_EQ(ui::Browser.m_bRoot, 0);
    fs::remove_all(root_.file("USB Storage"));
    // The poll only looks: the list changes when the logic thread takes the poll's input.
    {
        // The lock is held over both the poll and the check after it, and is given back at the
        // closing brace, before the clock moves on and the list is expected to change.
        frame::ProgramLockGuard lock;
        ui::BrowserMediaPoll();
        EXPECT_EQ(ui::Browser.m_bRoot, 0);
    }
    ASSERT_TRUE(plat::clock_advance(10));
    EXPECT_EQ(ui::Browser.m_bRoot, 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card"}));

    // The timer alone, in the root list: a medium plugged in shows within one period.
    root_.add_folder("USB Storage");
    // Advancing by ten times the period plus 50 goes safely past the moment the timer is due, so
    // this step does not depend on a poll called by hand.
    ASSERT_TRUE(plat::clock_advance(ui::MEDIA_POLL_PERIOD * 10 + 50));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card", "d USB Storage"}));
    EXPECT_EQ(ui::MenuItemCount(), ui::BROWSE_COMMANDS + 2);
    // A folder on the SD card is left when the card goes.
    Post(Entry(0));
    // Outside folder mode a folder's key opens it and the browse goes on, which is why the path
    // has changed while the menu is still running.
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
    // The medium lies outside the device root and is reached through the link alone, so it can be
    // "pulled" without deleting its contents.
    fs::create_directory_symlink(medium.path(), root_.file("USB Storage"));
    StartBrowse("", "", 1, 0);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card", "d USB Storage"}));
    Post(Entry(1));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"f song.mp3"}));
    // fs::remove on a symbolic link deletes the link and not what it points to.
    fs::remove(root_.file("USB Storage"));
    ASSERT_TRUE(plat::clock_advance(ui::MEDIA_POLL_PERIOD * 10 + 50));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"d SD Card"}));
    Post(kCancel);
    ASSERT_TRUE(LogicDone());
    std::ifstream song(medium.file("song.mp3"));
    EXPECT_TRUE(song.good()) << "the medium's files are untouched";
}

// ================================================================ the File Organizer


TEST_F(OrganizerTest, MoveAsksForEachFileAndReplacesOnlyWhenAllowed) {
    // An older b.bin at the destination brings up the replace question for that file only; a.bin
    // has no namesake there and needs a single answer.
    root_.write("SD Card/b.bin", "old b");
    root_.write("SD Card/keep", "");
    Post(kMoveFile);
    // The argument picks the destination from the root list: 0 is the SD card, 1 is USB storage.
    ChooseFilesAndDestination(0);
    Type('y');
    Type('y');   // move b.bin
    Type('y');
    // The trace doubles each backslash, hence four in the source for one in the path. Answer 6 is
    // Yes; the message boxes with a single answer record 1.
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
    // The new files differ in content from the originals, so finding the original b.bin on the
    // card afterwards proves that it was not replaced.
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
        // The first round uses the organizer that is already running. Closing it ends that menu,
        // so the copy round has to start another.
        if (command == kCopyFile) StartLogic([] { ui::FileOrganizerMenu(); });
        Post(command);
        ChooseFilesAndDestination(1);   // USB Storage itself
        if (command == kMoveFile) {
            // Moving asks once for each of the two files. Copying asks nothing here, and neither
            // command raises the replace question when source and destination are the same folder.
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
    // The existing b.bin makes the copy stop at the replace question after a.bin is done, which
    // gives a fixed moment at which to pull the stick.
    root_.write("SD Card/b.bin", "old b");
    Post(kCopyFile);
    ChooseFilesAndDestination(0);
    // a.bin is copied; the box about b.bin is up when the stick is pulled.
    ASSERT_EQ(ui::CurrentMenuNumber(), 1047) << "the Yes/No box";
    fs::remove_all(root_.file("USB Storage"));
    Type('y');
    // Yes to replacing leads to a read from storage that is gone; this key closes the resulting
    // error box.
    Type(13);
    EXPECT_NE(Trace().find("already exists do you want to replace it?\" answer 6"), std::string::npos);
    EXPECT_NE(Trace().find("msgbox \"A Disk Error has occurred! / \\\\USB Storage\\\\b.bin\" answer 1"),
              std::string::npos);
    CloseOrganizer();
    EXPECT_TRUE(Same(root_.file("SD Card/a.bin"), original_a_));
    // The old content survives although replacing was allowed, so a source that cannot be read
    // must not cost the user the file at the destination.
    EXPECT_EQ(HostFile("SD Card/b.bin"), "old b");
    EXPECT_EQ(Folder("SD Card"), (std::vector<std::string>{"a.bin", "b.bin"})) << "no half-written file";
}

TEST_F(OrganizerTest, DeleteAsksForEachFileAndReportsAFileItCannotDelete) {
    // The read-only attribute is what makes deleting b.bin fail, while a.bin can go.
    plat::set_attributes("\\USB Storage\\b.bin", plat::kAttrReadOnly);
    Post(kDeleteFile);
    // In the root list entry 0 is the SD card and entry 1 USB storage, so this opens the folder
    // whose files are then all selected.
    Post(Entry(1));
    Post(kSelectAll);
    Post(kOk);
    // One Yes for each file, then key 13 for the error box about b.bin.
    Type('y');
    Type('y');
    Type(13);
    EXPECT_NE(Trace().find("msgbox \"Are you sure you want to delete \\\\USB Storage\\\\a.bin?\" answer 6"),
              std::string::npos);
    EXPECT_NE(Trace().find("msgbox \"A Disk Error has occurred! / \\\\USB Storage\\\\b.bin\" answer 1"),
              std::string::npos);
    CloseOrganizer();
    // A failure on one file does not bring back those already deleted: a.bin is gone and only
    // b.bin remains.
    EXPECT_EQ(Folder("USB Storage"), (std::vector<std::string>{"b.bin"}));
}

}  // namespace
