// The user area menu run as a menu: its short, second and full forms through "More Items", and
// the area language of the second form, which Cancel puts back and OK keeps.
#include <atomic>

#include "language/wpdbase.h"
#include "ui/menu_test_util.h"
#include "ui/prompts.h"
#include "vocab/areas.h"
#include "vocab/dbase.h"
#include "vocab/page_cmds.h"

namespace {

// Item numbers of the short and full forms (More Items is item 1 of both) and of the second form.
constexpr int AREA_MORE = 1;
constexpr int SECOND_LANGUAGE_DOWN = 1, SECOND_LANGUAGE_UP = 0x81, SECOND_MORE = 2, SECOND_CANCEL = 3, SECOND_OK = 4;

class AreaMenu : public menu_test::MenuFixture {
protected:
    std::atomic<bool> done_{false};
    void SetUp() override {
        menu_test::MenuFixture::SetUp();
        root_.add_folder("Storage Card/VOC");
        vocab::DbInitMemory(1);
        frame::IntSettingSet(frame::status.Language, 0);
    }
    void TearDown() override {
        EndLogic();
        frame::GlobalSettingSet(frame::Globals.SimpleMode, 0, 0);
        vocab::SetLanguage(0);
        menu_test::MenuFixture::TearDown();
    }
    void Open(int simple) {
        frame::GlobalSettingSet(frame::Globals.SimpleMode, simple, 0);
        StartLogic([this] {
            vocab::UserAreaMenu();
            done_ = true;
        });
    }
    void WaitClosed() { EXPECT_TRUE(plat::clock_run_until([this] { return done_.load(); }, 10000)); }
};

TEST_F(AreaMenu, MoreItemsGoesFromEitherFormToTheSecondAndFromThatToTheFullForm) {
    Open(1);
    EXPECT_EQ(ui::MenuItemCount(), 4);
    Post(AREA_MORE);
    EXPECT_EQ(ui::MenuItemCount(), 5);
    EXPECT_EQ(ui::MenuCurrentTable()->menu_ptr[0].text, ui::PROMPT_MODIFY_USER_KEYS);
    Post(SECOND_MORE);
    EXPECT_EQ(ui::MenuItemCount(), 17);
    Post(AREA_MORE);
    EXPECT_EQ(ui::MenuItemCount(), 5);
    Post(SECOND_OK);
    WaitClosed();
}

TEST_F(AreaMenu, TheAreaLanguageStepsAndCancelPutsItBack) {
    struct Case {
        int close;
        int language_after;
    } cases[] = {{SECOND_CANCEL, 0}, {SECOND_OK, 1}};
    for (const Case& c : cases) {
        done_ = false;
        Open(0);
        EXPECT_EQ(ui::MenuItemCount(), 17);
        Post(AREA_MORE);
        Post(SECOND_LANGUAGE_DOWN);   // at the first language: stays
        EXPECT_EQ(int(frame::status.Language), 0);
        Post(SECOND_LANGUAGE_UP);
        Post(SECOND_LANGUAGE_UP);
        EXPECT_EQ(int(frame::status.Language), 2);
        Post(SECOND_LANGUAGE_DOWN);
        EXPECT_EQ(int(frame::status.Language), 1);
        Post(c.close);
        WaitClosed();
        EXPECT_EQ(int(frame::status.Language), c.language_after) << c.close;
        EndLogic();
        vocab::SetLanguage(0);
    }
}

// The words learned since the last save live only in the prediction blocks, which a change of
// language frees: the change writes them first, and they are there when the language comes back.
TEST_F(AreaMenu, ALanguageChangeKeepsTheWordsLearnedSinceTheLastSave) {
    vocab::SetLanguage(0);
    language::StartWordPrediction(1, 0);
    ASSERT_GT(language::WpAddWord("zzquux", 0), 0);
    ASSERT_TRUE(language::wpDict.WpDirty);
    vocab::DbDirty[vocab::DIRTY_PREDICTION] = false;   // no save has run since the word was learned
    vocab::SetLanguage(1);
    vocab::SetLanguage(0);
    EXPECT_GT(language::WpFindWord("zzquux"), 0) << "the learned word was lost";
}

}  // namespace
