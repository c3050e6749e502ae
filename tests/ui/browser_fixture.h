// The fixture of the file browser's tests (tests/ui/test_filebrws.cpp, and the browser with the
// text entry, the key click and the storage choice of tests/app): the browse menu's and the File
// Organizer's items, the list as lines, a device root with its media, a browse started on the
// logic thread, and the File Organizer opened on two files of "\USB Storage".
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "ui/filebrws.h"
#include "ui/menu_test_util.h"

namespace browser_test {

using namespace menu_test;

// The browse menu's items.
inline constexpr int kUp = 0, kCreate = 1, kSelectAll = 2, kPrevious = 4, kMore = 5, kCancel = 6, kOk = 7;
inline constexpr int Entry(int k) { return ui::BROWSE_COMMANDS + k; }
// The File Organizer's items.
inline constexpr int kCopyFile = 0, kMoveFile = 1, kDeleteFile = 2, kOrganizerCancel = 3;

// The list as "d NAME" / "f NAME" lines.
inline std::vector<std::string> Listed() {
    std::vector<std::string> out;
    for (int i = 0; i < ui::Browser.m_iCount; ++i) {
        const ui::BrowseEntry* e = ui::Browser.Entry(i);
        out.push_back(std::string(e->folder() ? "d " : "f ") + e->name);
    }
    return out;
}

// A filter argument: the patterns, each terminated, and the final empty one.
inline std::string Filter(std::initializer_list<const char*> patterns) {
    std::string f;
    for (const char* p : patterns) f += std::string(p) + '\0';
    return f + '\0';
}

class BrowserTest : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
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

}  // namespace browser_test
