// Closing a notebook whose text cannot be written: every way of closing it (the key functions,
// the notebook menu's new, open, close and lock) keeps it open with the typed text, tells the
// person, and a save that works afterwards writes the text; "don't save" still closes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <string>

#include "apps/notebook.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/function.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "ui/Editor.h"
#include "ui/menu.h"

#include "ui/menu_test_util.h"

namespace {

// The notebook menu's item codes.
constexpr int kNew = 0, kOpen = 1, kClose = 2, kLock = 9 | 0x80;

class NotebookCloseTest : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        saved_area_ = static_cast<int32_t>(frame::Globals.Area);
        frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
        root_.add_folder("Storage Card/Notebooks/1/Info");
        root_.add_folder("Storage Card/VOC");
        ui::EditorsCreate();
    }
    void TearDown() override {
        EndLogic();
        UnblockText();
        apps::NotebookStopAutosave();
        frame::StringSettingSet(frame::status.CrntNotebook, "");
        ui::EditorsFree();
        apps::bNotebookReadOnly = 0;
        frame::GlobalSettingSet(frame::Globals.Area, saved_area_, 0);
        MenuFixture::TearDown();
    }
    std::string Host(const std::string& name) const { return root_.path().string() + "/Storage Card/Notebooks/1/" + name; }
    static std::string File(const std::string& name) {
        std::string s;
        return plat::read_file("\\Storage Card\\Notebooks\\1\\" + name, &s) ? s : "<missing>";
    }
    static std::string Text() { return std::string(ui::edState.notebook->m_pText, static_cast<size_t>(ui::edState.notebook->m_iTextLen)); }
    // The text file's place is taken by a folder: no write can replace it (as a full card).
    void BlockText() {
        ASSERT_EQ(rename(Host("A.txt").c_str(), Host("A.keep").c_str()), 0);
        ASSERT_EQ(mkdir(Host("A.txt").c_str(), 0755), 0);
        blocked_ = true;
    }
    void UnblockText() {
        if (!blocked_) return;
        blocked_ = false;
        ASSERT_EQ(rmdir(Host("A.txt").c_str()), 0);
        ASSERT_EQ(rename(Host("A.keep").c_str(), Host("A.txt").c_str()), 0);
    }

    int32_t saved_area_ = 0;
    bool blocked_ = false;
};

// Each caller with the save failing: asked "save?" the person says Yes (answer queued), the
// write fails, and the notebook must stay open with what was typed.
TEST_F(NotebookCloseTest, FailedSaveKeepsTheNotebookOpenWhoeverCloses) {
    struct Case {
        const char* what;
        std::function<void()> logic;   // what runs on the logic thread
        int item;                      // then the notebook menu item pressed (-1: none)
        bool asks;                     // the close asks whether to save
    } cases[] = {
        {"CLOSE-NOTEBOOK", [] { apps::NotebookClose(); }, -1, true},
        {"OPEN-NOTEBOOK (reopen)", [] { apps::NotebookReopen(); }, -1, true},
        {"menu: close notebook", [] { apps::NotebookMenu(); }, kClose, true},
        {"menu: lock notebook", [] { apps::NotebookMenu(); }, kLock, false},
        {"menu: open notebook", [] { apps::NotebookMenu(); }, kOpen, true},
        {"menu: new notebook", [] { apps::NotebookMenu(); }, kNew, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\Notebooks\\1\\A.txt", std::string("old")));
        ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\Notebooks\\1\\B.txt", std::string("other")));
        ASSERT_EQ(apps::NotebookOpen("A", 0), 1);
        ui::EditorInsertText(ui::edState.notebook, "new ", 1);
        BlockText();
        language::CancelSystemMessage();
        const size_t trace_from = Trace().size();
        if (c.asks) plat::msgbox_script_answer(plat::IDYES);
        StartLogic(c.logic);
        if (c.item >= 0) Post(c.item);

        EXPECT_STREQ(frame::status.CrntNotebook, "A") << "the notebook was closed";
        EXPECT_EQ(Text(), "new old") << "the typed text went";
        EXPECT_EQ(apps::bNotebookReadOnly.load(), 0) << "a locked text is never saved";
        EXPECT_NE(Trace().find("save failed \"A\"", trace_from), std::string::npos);
        const std::string told = c.item >= 0 ? ui::MenuGetMessageBuffer() : language::SystemMessageText();
        EXPECT_NE(told.find("could not be written"), std::string::npos) << "told: " << told;
        int left = 0;
        EXPECT_FALSE(plat::msgbox_take_script_answer(&left)) << "the question was not asked";
        EndLogic();

        // The card takes it again: the text is still there to save.
        UnblockText();
        EXPECT_EQ(apps::NotebookSave(1), 1);
        EXPECT_EQ(File("A.txt"), "new old");
        apps::NotebookClose();
        EXPECT_FALSE(apps::NotebookIsOpen());
    }
}

// "Don't save" is no failure: the notebook closes and its file keeps the text before.
TEST_F(NotebookCloseTest, DeclinedSaveStillCloses) {
    ASSERT_TRUE(plat::write_file_atomic("\\Storage Card\\Notebooks\\1\\A.txt", std::string("old")));
    ASSERT_EQ(apps::NotebookOpen("A", 0), 1);
    ui::EditorInsertText(ui::edState.notebook, "new ", 1);
    plat::msgbox_script_answer(plat::IDNO);
    StartLogic([] { apps::NotebookClose(); });
    ASSERT_TRUE(LogicDone());
    EXPECT_FALSE(apps::NotebookIsOpen());
    EXPECT_EQ(File("A.txt"), "old");
}

}  // namespace
