// The word-form chooser run as a menu: its pages, selecting an entry, Store All, OK and Cancel.
#include <atomic>
#include <cstdio>
#include <string>

#include "ui/menu_test_util.h"
#include "vocab/wordforms.h"

namespace {

using namespace vocab;

// Item numbers: the six buttons, then the entry keys of the page.
constexpr int STORE_ALL = 0, PREVIOUS = 2, MORE = 3, CANCEL = 4, OK = 5, FIRST_ENTRY = 6;

class FormsChooserMenu : public menu_test::MenuFixture {
protected:
    FormEntry table[MAX_FORMS];
    std::atomic<int> result_{-1};
    void SetUp() override {
        menu_test::MenuFixture::SetUp();
        frame::IntSettingSet(frame::status.DoMidSeqCats, 0);
    }
    void Open(int forms) {
        for (int i = 0; i < forms; ++i) {
            snprintf(table[i].text, sizeof table[i].text, "form %d", i);
            table[i].state = FORM_ERASE;
        }
        StartLogic([this] { result_ = ChooseWordForms("dog", table); });
    }
    int Result() {
        EXPECT_TRUE(plat::clock_run_until([this] { return result_.load() >= 0; }, 10000));
        return result_.load();
    }
};

TEST_F(FormsChooserMenu, ElevenFormsGiveTwoPagesAndOkKeepsTheChoices) {
    Open(11);
    EXPECT_EQ(ui::MenuItemCount(), 6 + 8);
    EXPECT_NE(std::string(ui::MenuGetMessageBuffer()).find("\"dog\""), std::string::npos);
    Post(FIRST_ENTRY + 1);   // entry 1: 2 becomes 1
    EXPECT_EQ(table[1].state, FORM_STORE);
    Post(PREVIOUS);          // on page 1: a buzz, nothing else
    EXPECT_EQ(ui::MenuItemCount(), 6 + 8);
    Post(MORE);
    EXPECT_EQ(ui::MenuItemCount(), 6 + 3);
    Post(FIRST_ENTRY + 2);   // entry 10
    EXPECT_EQ(table[10].state, FORM_STORE);
    Post(FIRST_ENTRY + 2);
    EXPECT_EQ(table[10].state, FORM_ERASE);
    Post(MORE);              // on the last page
    EXPECT_EQ(ui::MenuItemCount(), 6 + 3);
    Post(PREVIOUS);
    EXPECT_EQ(ui::MenuItemCount(), 6 + 8);
    Post(OK);
    EXPECT_EQ(Result(), 11);
    EXPECT_EQ(table[1].state, FORM_STORE);
    EXPECT_EQ(table[0].state, FORM_ERASE);
    EXPECT_EQ(Trace().find("assert "), std::string::npos) << Trace();   // every picture was found
}

TEST_F(FormsChooserMenu, CancelChoosesNothing) {
    Open(3);
    EXPECT_EQ(ui::MenuItemCount(), 6 + 3);
    Post(STORE_ALL);
    EXPECT_EQ(table[2].state, FORM_STORE);
    Post(CANCEL);
    EXPECT_EQ(Result(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(table[i].state, FORM_NOTHING);
}

// A stored message longer than the menu's title holds: the word is cut with "...", the prompt's
// second line still shows, and no check fails.
TEST_F(FormsChooserMenu, ALongStoredMessageIsCutInTheTitle) {
    const std::string word(400, 'w');
    for (int i = 0; i < 2; ++i) {
        snprintf(table[i].text, sizeof table[i].text, "form %d", i);
        table[i].state = FORM_ERASE;
    }
    StartLogic([this, word] { result_ = ChooseWordForms(word.c_str(), table); });
    const std::string title = ui::MenuGetMessageBuffer();
    EXPECT_LT(title.size(), static_cast<size_t>(ui::MAX_MENU_MSG));
    EXPECT_NE(title.find("www...\""), std::string::npos) << title;
    EXPECT_NE(title.find("Cancel to quit."), std::string::npos) << title;
    Post(CANCEL);
    EXPECT_EQ(Result(), 0);
    EXPECT_EQ(Trace().find("assert "), std::string::npos) << Trace();
}

TEST_F(FormsChooserMenu, NoFormsNoChooser) {
    EXPECT_EQ(ChooseWordForms("dog", table), 0);
}

}  // namespace
