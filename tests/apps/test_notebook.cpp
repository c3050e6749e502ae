// Notebooks: the name check and paths, the info file, the change detector, and the open, save and
// autosave of a notebook on a device root (the writer thread included).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "apps/notebook.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "ui/Editor.h"

#include "ui/display_fixture.h"

namespace {

TEST(NotebookNames, WhichNamesMayNameANotebook) {
    const std::string thirty(30, 'a'), thirty_one(31, 'a');
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"TEST", true},
        {"Shopping list 2", true},
        {"a.b", true},
        {thirty, true},
        {thirty_one, false},    // longer names are never listed
        {"", false},
        {"..", false},
        {"...", false},
        {" . ", false},
        {"../up", false},
        {"a\\b", false},
        {"a/b", false},
        {"c:d", false},
        {"what?", false},
        {"all*", false},
        {"x\"y", false},
        {"<a>", false},
        {"a|b", false},
        {std::string("tab\there"), false},
        {std::string("del\x7F"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(apps::NotebookNameValid(c.name.c_str()), c.valid) << '"' << c.name << '"';
        // A name refused gives no path, so nothing outside the area's folder can be named.
        EXPECT_EQ(apps::NotebookPath(c.name.c_str(), 2, false).empty(), !c.valid) << c.name;
        EXPECT_EQ(apps::NotebookInfoPath(c.name.c_str(), 2, true).empty(), !c.valid) << c.name;
    }
    EXPECT_EQ(apps::NotebookPath("TEST", 2, false), "\\Storage Card\\Notebooks\\2\\TEST.txt");
    EXPECT_EQ(apps::NotebookPath("TEST", 2, true), "\\Storage Card\\Notebooks\\2\\TEST.tmp");
    EXPECT_EQ(apps::NotebookInfoPath("TEST", 2, false), "\\Storage Card\\Notebooks\\2\\Info\\TEST.nif");
    EXPECT_EQ(apps::NotebookInfoPath("TEST", 2, true), "\\Storage Card\\Notebooks\\2\\Info\\TEST.tmp");
}

std::string Words(uint32_t a, uint32_t b, uint32_t c) {
    std::string s;
    for (uint32_t v : {a, b, c})
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

TEST(NotebookInfoFile, DecodesOnlyWholeInfoWithinTheText) {
    struct Case {
        const char* what;
        std::string bytes;
        int text_len;
        bool ok;
        apps::NotebookInfo want;
    } cases[] = {
        {"zero", Words(0, 0, 0), 0, true, {0, 0, 0}},
        {"little-endian words", Words(0x102, 5, 0x10000), 0x10000, true, {0x102, 5, 0x10000}},
        {"caret at the end", Words(10, 3, 20), 20, true, {10, 3, 20}},
        {"caret past the text", Words(10, 3, 21), 20, false, {}},
        {"negative anchor", Words(0, 0xFFFFFFFF, 0), 20, false, {}},
        {"short file", Words(1, 2, 3).substr(0, 11), 20, false, {}},
        {"long file", Words(1, 2, 3) + "x", 20, false, {}},
        {"empty file", "", 20, false, {}},
    };
    for (const Case& c : cases) {
        apps::NotebookInfo got{7, 7, 7};
        EXPECT_EQ(apps::NotebookInfoDecode(c.bytes, c.text_len, &got), c.ok) << c.what;
        if (c.ok) {
            EXPECT_EQ(got, c.want) << c.what;
            EXPECT_EQ(apps::NotebookInfoEncode(got), c.bytes) << c.what;
        } else {
            EXPECT_EQ(got, (apps::NotebookInfo{7, 7, 7})) << c.what << ": changed on failure";
        }
    }
}

TEST(NotebookChecksum, SeesReorderedText) {
    const auto sum = [](const std::string& s) { return apps::NotebookChecksum(s.data(), s.size()); };
    EXPECT_EQ(sum("123456789"), 0xCBF43926u);   // the CRC-32 check value
    EXPECT_EQ(sum(""), 0u);
    // Each pair has the same byte sum: a byte sum would call the text unchanged.
    const char* pairs[][2] = {{"ab", "ba"}, {"meet at ten", "meet at net"}, {"\x01\x03", "\x02\x02"}};
    for (auto& p : pairs) EXPECT_NE(sum(p[0]), sum(p[1])) << p[0];
    const std::string big(1000000, 'q');
    EXPECT_EQ(apps::NotebookChecksum(big.data(), big.size()), apps::NotebookChecksum(big.data(), big.size()));
}

// The checksum takes eight bytes a step: every length and start (the tail bytes, any
// alignment) must give the CRC-32 that a bit at a time gives.
TEST(NotebookChecksum, AgreesWithTheBitwiseCrcAtEveryLengthAndStart) {
    const auto bitwise = [](const char* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= static_cast<uint8_t>(p[i]);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(apps::NotebookChecksum(fox.data(), fox.size()), 0x414FA339u);
    std::string text;
    for (int i = 0; i < 64; ++i) text += static_cast<char>(i * 37 + 200);   // bytes above 127 too
    for (size_t start = 0; start < 8; ++start)
        for (size_t n = 0; start + n <= text.size(); ++n)
            ASSERT_EQ(apps::NotebookChecksum(text.data() + start, n), bitwise(text.data() + start, n))
                << "start " << start << " length " << n;
}

// A device root with the editors made and area 1's notebook folder.
class NotebookFiles : public ui_test::DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        saved_area_ = static_cast<int32_t>(frame::Globals.Area);
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        root_.add_folder("Storage Card/Notebooks/1/Info");
        ui::EditorsCreate();
    }
    void TearDown() override {
        apps::NotebookStopAutosave();
        frame::StringSettingSet(frame::status.CrntNotebook, "");
        ui::EditorsFree();
        apps::bNotebookReadOnly = 0;
        frame::GlobalSettingSet(frame::Globals.Area, saved_area_, 0);
        DisplayFixture::TearDown();
    }
    std::string Host(const std::string& name) const { return root_.path().string() + "/Storage Card/Notebooks/1/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\Notebooks\\1\\" + name, bytes));
    }
    static std::string Read(const std::string& device) {
        std::string s;
        return plat::read_file(device, &s) ? s : "<missing>";
    }
    static std::string File(const std::string& name) { return Read("\\Storage Card\\Notebooks\\1\\" + name); }
    static std::string Text() { return std::string(ui::edState.notebook->m_pText, static_cast<size_t>(ui::edState.notebook->m_iTextLen)); }
    static void Type(const char* s) { ui::EditorInsertText(ui::edState.notebook, s, 1); }

    int32_t saved_area_ = 0;
};

TEST_F(NotebookFiles, OpenTakesTheInfoOnlyWhenItFits) {
    Write("N.txt", "hello world");
    ASSERT_EQ(apps::NotebookOpen("N", 1), 1);
    EXPECT_EQ(Text(), "hello world");
    int beg = -1, end = -1;
    ui::EditorGetSelection(ui::edState.notebook, &beg, &end, false);
    EXPECT_EQ(beg * 100 + end, 0) << "no info file: no selection";

    Write("Info/N.nif", Words(0, 2, 5));
    ASSERT_EQ(apps::NotebookOpen("N", 1), 1);
    ui::EditorGetSelection(ui::edState.notebook, &beg, &end, false);
    EXPECT_EQ(beg * 100 + end, 205);

    Write("Info/N.nif", Words(0, 2, 5).substr(0, 8));   // short: ignored
    ASSERT_EQ(apps::NotebookOpen("N", 1), 1);
    ui::EditorGetSelection(ui::edState.notebook, &beg, &end, false);
    EXPECT_EQ(beg * 100 + end, 0);

    EXPECT_EQ(apps::NotebookOpen("missing", 1), 0);
    EXPECT_EQ(apps::NotebookOpen("../N", 1), 0);
}

// Opening a notebook while another is open, with either editor current: the editor holds the
// new notebook's bytes and nothing of the one before, not its selection, select mode or undo
// steps, and a save writes only the new text into the new file.
TEST_F(NotebookFiles, OpenTakesTheWholeTextOfTheNewNotebookOnly) {
    const std::string too_long = std::string(apps::NOTEBOOK_TEXT_MAX, 'q') + "!";
    const std::string with_nul("be\0ta\r\n\xE9", 8);
    struct Case {
        const char* what;
        int keep_view;                 // 0: the notebook editor is current
        std::string before;            // the text of the notebook open first
        bool select_mode;              // select mode on in the first one
        std::string after;             // the text of the one opened next
    } cases[] = {
        {"notebook editor current", 0, "alpha text", false, "beta text"},
        {"workspace current", 1, "alpha text", false, "beta text"},
        {"empty after text", 0, "alpha text", false, ""},
        {"text after empty", 0, "", false, "beta text"},
        {"bytes of every kind", 0, "alpha text", false, with_nul},
        {"select mode in the first", 0, "alpha text", true, "beta text"},
        {"too long first", 0, too_long, false, "short"},
    };
    for (const Case& c : cases) {
        Write("First.txt", c.before);
        Write("Second.txt", c.after);
        for (const char* info : {"First.nif", "Second.nif"})
            plat::delete_file(std::string("\\Storage Card\\Notebooks\\1\\Info\\") + info);
        ASSERT_EQ(apps::NotebookOpen("First", c.keep_view), 1) << c.what;
        ui::EditorSetSelection(ui::edState.notebook, 2, 4);
        if (c.select_mode) ui::EditorToggleSelectMode(ui::edState.notebook);
        Type("typed");
        ASSERT_EQ(apps::NotebookOpen("Second", c.keep_view), 1) << c.what;
        EXPECT_EQ(Text(), c.after) << c.what;
        EXPECT_EQ(apps::bNotebookReadOnly.load(), 0) << c.what << ": the lock of the first stays";
        EXPECT_EQ(ui::EditorSelectionLength(ui::edState.notebook), -1) << c.what;
        EXPECT_EQ(ui::edState.notebook->m_bSelectMode, 0) << c.what;
        EXPECT_EQ(ui::edState.notebook->m_iCaretLoc, 0) << c.what;
        ui::EditorUndo(ui::edState.notebook);
        EXPECT_EQ(Text(), c.after) << c.what << ": undo brought back the first";
        Type("X");
        EXPECT_EQ(apps::NotebookSave(1), 1) << c.what;
        EXPECT_EQ(File("Second.txt"), "X" + c.after) << c.what;
        EXPECT_EQ(File("First.txt"), c.before) << c.what;
        apps::NotebookClose();
        apps::bNotebookReadOnly = 0;
    }
}

TEST_F(NotebookFiles, SaveWritesOnlyChangesAndClearsTheBackups) {
    Write("N.txt", "abc");
    ASSERT_EQ(apps::NotebookOpen("N", 1), 1);
    // Unchanged and not forced: nothing asked, nothing written.
    Write("N.txt", "changed behind");
    EXPECT_EQ(apps::NotebookSave(0), 1);
    EXPECT_EQ(File("N.txt"), "changed behind");
    // Reordered text is a change.
    ui::EditorClear(ui::edState.notebook);
    Type("cba");
    ASSERT_EQ(apps::NotebookAutosaveNow(), 1);
    apps::NotebookAutosaveDrain();
    EXPECT_EQ(File("N.tmp"), "cba");
    EXPECT_EQ(apps::NotebookSave(1), 1);
    EXPECT_EQ(File("N.txt"), "cba");
    EXPECT_EQ(File("N.tmp"), "<missing>");
    EXPECT_EQ(File("Info/N.tmp"), "<missing>");
    EXPECT_EQ(apps::NotebookAutosaveNow(), 0) << "saved text needs no backup";
}

// The view and selection of the last save or autosave survive: an autosave's backup info does
// not stand in for the info file, so the save after it still writes the info, and a restore
// puts back the selection of the autosave.
TEST_F(NotebookFiles, SelectionOfTheLastSaveOrAutosaveSurvives) {
    struct Case {
        const char* what;
        void (*after)();       // what follows the autosave with the selection 3..7
        bool restore;          // the backup is left to be restored at the next open
        int anchor, caret;     // the selection the next open shows
    } cases[] = {
        {"power-off", [] { apps::NotebookPowerOff(); }, false, 3, 7},
        {"save", [] { apps::NotebookSave(1); }, false, 3, 7},
        {"caret moved, save", [] { ui::EditorSetSelection(ui::edState.notebook, 9, 9); apps::NotebookSave(1); }, false, 9, 9},
        {"save, typing, autosave again",
         [] {
             apps::NotebookSave(1);
             ui::EditorSetSelection(ui::edState.notebook, 8, 8);
             Type("!");
             ASSERT_EQ(apps::NotebookAutosaveNow(), 1);
             apps::NotebookAutosaveDrain();
         },
         true, 9, 9},
        {"nothing (a crash)", [] {}, true, 3, 7},
    };
    for (const Case& c : cases) {
        Write("V.txt", "hello world");
        plat::delete_file("\\Storage Card\\Notebooks\\1\\Info\\V.nif");
        ASSERT_EQ(apps::NotebookOpen("V", 1), 1) << c.what;
        ui::EditorSetSelection(ui::edState.notebook, 0, 0);
        Type("new ");
        ui::EditorSetSelection(ui::edState.notebook, 3, 7);
        ASSERT_EQ(apps::NotebookAutosaveNow(), 1) << c.what;
        apps::NotebookAutosaveDrain();
        c.after();
        // What a kill leaves: no close, the next start opens the notebook again.
        EXPECT_EQ(File("V.tmp") != "<missing>", c.restore) << c.what;
        ASSERT_EQ(apps::NotebookOpen("V", 1), 1) << c.what;
        int beg = -1, end = -1;
        ui::EditorGetSelection(ui::edState.notebook, &beg, &end, false);
        EXPECT_EQ(beg * 100 + end, c.anchor * 100 + c.caret) << c.what;
        EXPECT_EQ(Text(), c.caret == 9 && c.restore ? "new hell!o world" : "new hello world") << c.what;
        EXPECT_EQ(File("V.tmp") + File("Info/V.tmp"), "<missing><missing>") << c.what;
        apps::NotebookClose();
    }
}

// Opening and closing a notebook store its name at once (a crash must not lose which notebook
// was open), and nothing else of the settings in force: the page a menu or an entry shows at
// that moment is not the page to start on.
TEST_F(NotebookFiles, OpenAndCloseStoreTheNameOnly) {
    const std::string settings = "\\Storage Card\\VOC\\SETTINGS.1";
    const auto stored = [&](const char* what) {
        const std::string bytes = Read(settings);
        const size_t at = bytes.find(std::string("\n") + what + "=");
        if (at == std::string::npos) return std::string("<none>");
        const size_t from = at + strlen(what) + 2;
        return bytes.substr(from, bytes.find('\r', from) - from);
    };
    root_.add_folder("Storage Card/VOC");
    const int32_t page = frame::status.CrntPage;
    frame::IntSettingSet(frame::status.CrntPage, 5);
    ASSERT_TRUE(frame::SettingsSaveAll("\\Storage Card\\VOC\\SETTINGS.X"));
    frame::IntSettingSet(frame::status.CrntPage, 1);   // the page of a name entry, say
    Write("S.txt", "text");
    ASSERT_EQ(apps::NotebookOpen("S", 0), 1);
    EXPECT_EQ(stored("CrntNotebook"), "S");
    EXPECT_EQ(stored("WhichEdit"), "1");
    EXPECT_EQ(stored("CrntPage"), "5");
    apps::NotebookClose();
    EXPECT_EQ(stored("CrntNotebook"), "");
    EXPECT_EQ(stored("WhichEdit"), "0");
    EXPECT_EQ(stored("CrntPage"), "5");
    frame::IntSettingSet(frame::status.CrntPage, page);
}

TEST_F(NotebookFiles, LockedNotebookIsNeverWritten) {
    Write("L.txt", "fixed");
    ASSERT_EQ(chmod(Host("L.txt").c_str(), 0444), 0);
    ASSERT_EQ(apps::NotebookOpen("L", 1), 1);
    EXPECT_EQ(apps::bNotebookReadOnly.load(), 1);
    Type("more ");
    EXPECT_EQ(apps::NotebookAutosaveNow(), 0);
    EXPECT_EQ(apps::NotebookSave(1), 1);
    apps::NotebookPowerOff();
    EXPECT_EQ(File("L.txt"), "fixed");
    EXPECT_EQ(File("L.tmp"), "<missing>");
    EXPECT_EQ(File("Info/L.nif"), "<missing>");
}

TEST_F(NotebookFiles, FailedSaveKeepsTheTextUnsavedAndTheBackup) {
    Write("F.txt", "old");
    ASSERT_EQ(apps::NotebookOpen("F", 1), 1);
    Type("new ");
    ASSERT_EQ(apps::NotebookAutosaveNow(), 1);
    apps::NotebookAutosaveDrain();
    // The text file's place is taken by a folder: the write cannot replace it.
    ASSERT_EQ(rename(Host("F.txt").c_str(), Host("F.keep").c_str()), 0);
    ASSERT_EQ(mkdir(Host("F.txt").c_str(), 0755), 0);
    EXPECT_EQ(apps::NotebookSave(1), -1) << "a failed write is no refusal";
    EXPECT_EQ(File("F.tmp"), "new old") << "the backup stays";
    ASSERT_EQ(rmdir(Host("F.txt").c_str()), 0);
    ASSERT_EQ(rename(Host("F.keep").c_str(), Host("F.txt").c_str()), 0);
    // Still unsaved: the next autosave copies again and a save without force would ask.
    EXPECT_EQ(apps::NotebookAutosaveNow(), 1);
    apps::NotebookAutosaveDrain();
    EXPECT_EQ(apps::NotebookSave(1), 1);
    EXPECT_EQ(File("F.txt"), "new old");
}

// The logic thread hands copies to the writer while it writes the last one: a tick that finds it
// busy is skipped, never waited for, and the backup always holds one whole copy.
TEST_F(NotebookFiles, AutosaveWriterTakesWholeCopies) {
    Write("A.txt", "");
    ASSERT_EQ(apps::NotebookOpen("A", 1), 1);
    std::string last;
    int handed = 0;
    for (int i = 0; i < 200; ++i) {
        Type(i % 2 ? "x" : "yz");
        if (apps::NotebookAutosaveNow()) {
            ++handed;
            last = Text();
        }
        if (i % 50 == 49) {
            apps::NotebookAutosaveDrain();
            EXPECT_EQ(File("A.tmp"), last) << "round " << i;
        }
    }
    apps::NotebookAutosaveDrain();
    EXPECT_GE(handed, 4);
    EXPECT_EQ(File("A.tmp"), last);
    apps::NotebookStopAutosave();
    EXPECT_EQ(apps::NotebookAutosaveNow(), 1) << "a stopped writer starts again";
    apps::NotebookAutosaveDrain();
    EXPECT_EQ(File("A.tmp"), Text());
}

}  // namespace
