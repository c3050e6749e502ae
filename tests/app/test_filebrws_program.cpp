// The file browser with the program's services (ui/filebrws.cpp with vocab's text entry, the
// device's key click and its storage choice): a file name typed and checked, the rasp of a
// refused key outside the root list, a folder made by its typed name, and the storage the
// File Organizer's copy chooses.
#include <filesystem>
#include <string>
#include <vector>

#include "ui/browser_fixture.h"

using namespace menu_test;
using namespace browser_test;

namespace {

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

}  // namespace
