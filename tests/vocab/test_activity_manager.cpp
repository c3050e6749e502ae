// The activity manager (vocab/activity_manager.cpp): the pending header fields written only
// when another activity is selected or the page changes, paging with wrap-around, moving within
// the directory, hiding all activities and showing the saved ones, showing or hiding one; run as
// a menu: deleting the last activity selects the one before, Cancel writes no pending field. The
// activity lists (activity_lists.cpp): a screen per 36 activities and none empty, choosing,
// selecting several, and the ravu zerav's exclusion list.
#include <atomic>
#include <vector>

#include "ui/menu_test_util.h"
#include "vocab/activity.h"
#include "vocab/activity_edit.h"
#include "vocab/activity_manager.h"
#include "vocab/activity_row.h"
#include "vocabfiles/ravu.h"
#include "vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

// Activity numbers 100 + p at directory positions p, shown unless listed in hidden.
void MakeActivities(int count, std::initializer_list<int> hidden = {}) {
    for (int p = 0; p < count; ++p) {
        const bool shown = std::find(hidden.begin(), hidden.end(), p) == hidden.end();
        const std::string name = "A" + std::to_string(p);
        // A fatal assertion in a helper returns from the helper only. If a write fails, the index
        // is not built, and the calling test goes on with the activities written so far.
        ASSERT_EQ(WriteNewActivityHeader("ICN", name.c_str(), "say", shown ? 1 : 0, 0, 100 + p, NO_COLOR, -1), DB_OK);
    }
    // The index table is derived from the headers, so it is built once after the last one is
    // written. A header changed directly needs the same call before ActivityShownAt can be relied
    // on.
    BuildActivityIndex();
}

// Lists the activity numbers in directory order, so that a move or a deletion can be checked
// against the whole order and not only the entry that changed.
std::vector<int> Directory() {
    std::vector<int> out;
    for (int p = 0; p < NumberOfActivities(); ++p) out.push_back(ActivityAtIndex(p));
    return out;
}

// Reads the name from the stored header and not from actManager.ManagerEdit, which is how the
// tests tell a written field from a pending one. The null arguments are the parts not wanted.
std::string NameOf(int a) {
    char name[ACT_NAME_SIZE] = {};
    ReadActivityHeader(a, nullptr, nullptr, nullptr, nullptr, name, nullptr, nullptr, nullptr, nullptr);
    return name;
}

// The manager keeps its selection, page and saved index table in globals that outlive a test, so
// they are reset around each one. Position -1 means that no activity is selected.
struct ManagerStore : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        // The page size follows from this setting: with 9 keys a row, page n begins at directory
        // position 9 * n, which the paging cases below count on.
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a row
        actManager.ManagerPos = -1;
        actManager.ManagerPage = 0;
    }
    void TearDown() override {
        actManager.ManagerPos = -1;
        ClearSavedActivityIndex();
        DbFixture::TearDown();
    }
};

TEST_F(ManagerStore, PendingFieldsAreWrittenWhenAnotherActivityIsSelectedAndOnlyWhenChanged) {
    MakeActivities(3);
    ASSERT_TRUE(ManagerSelect(0));
    EXPECT_EQ(actEdit.EditActivityNum, 100);
    EXPECT_STREQ(actManager.ManagerEdit.name, "A0");
    snprintf(actManager.ManagerEdit.name, sizeof actManager.ManagerEdit.name, "Lunch");
    snprintf(actManager.ManagerEdit.prompt, sizeof actManager.ManagerEdit.prompt, "Time to eat");
    actManager.ManagerEdit.colour = 0x33FF00;
    actManager.ManagerEdit.ppOff = 1;
    EXPECT_EQ(NameOf(100), "A0") << "nothing is written while the activity stays selected";

    ASSERT_TRUE(ManagerSelect(2));
    // These start at 0 so that the values of 1 expected below can only come from the stored
    // header.
    int shown = 0, pp = 0, frames = 0;
    char prompt[ACTPROMPTLEN + 1] = {};
    uint32_t colour = 0;
    ReadActivityHeader(100, &shown, &pp, &frames, nullptr, nullptr, prompt, &colour, nullptr, nullptr);
    EXPECT_EQ(NameOf(100), "Lunch");
    EXPECT_STREQ(prompt, "Time to eat");
    // Only the low 24 bits hold the colour value, so the rest is masked off before comparing.
    EXPECT_EQ(colour & 0xFFFFFF, 0x33FF00u);
    EXPECT_EQ(pp, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(actEdit.EditActivityNum, 102);

    // Unchanged fields write nothing; a press past the directory selects nothing.
    const std::string before = AreaBytes(ACT_AREA);
    EXPECT_EQ(ManagerWriteFields(), DB_OK);
    EXPECT_FALSE(ManagerSelect(3));
    EXPECT_EQ(AreaBytes(ACT_AREA), before);
    EXPECT_EQ(actManager.ManagerPos, 2);
}

TEST_F(ManagerStore, PagesWrapBothWaysAndTheFirstActivityOfAPageIsSelected) {
    // count of activities, page before, direction -> page after, position selected
    const struct Case {
        // With 20 activities the pages begin at positions 0, 9 and 18, so stepping back from page
        // 0 lands on page 2 and selects 18. Exactly 18 activities make two pages and no empty
        // third, and 9 make a single page that steps to itself in either direction.
        int count, page, direction, page_after, selected;
    } cases[] = {
        {20, 0, 1, 1, 9},   {20, 2, 1, 0, 0},  {20, 0, -1, 2, 18}, {20, 2, -1, 1, 9},
        {18, 1, 1, 0, 0},   {18, 0, -1, 1, 9}, {9, 0, 1, 0, 0},    {9, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        vocab::DbInitMemory(1);
        MakeActivities(c.count);
        // The store has just been replaced, so the selection left by the previous case must not
        // carry over into it.
        actManager.ManagerPos = -1;
        // Selecting the first position of a page also makes that page current; ManagerPage is not
        // set here, yet ManagerStepPage starts from it.
        ASSERT_TRUE(ManagerSelect(c.page * 9));
        ManagerStepPage(c.direction);
        EXPECT_EQ(actManager.ManagerPage, c.page_after) << c.count << " " << c.page << " " << c.direction;
        EXPECT_EQ(actManager.ManagerPos, c.selected) << c.count << " " << c.page << " " << c.direction;
        EXPECT_EQ(actEdit.EditActivityNum, 100 + c.selected);
    }
}

TEST_F(ManagerStore, MovingStopsAtEitherEndAndWritesThePendingFieldsFirst) {
    // Activity 101 at position 1 is hidden, so the moves also show how a hidden entry travels
    // through the index table.
    MakeActivities(3, {1});
    ASSERT_TRUE(ManagerSelect(2));
    EXPECT_FALSE(ManagerMove(1)) << "the last activity cannot move towards the end";
    ASSERT_TRUE(ManagerSelect(0));
    EXPECT_FALSE(ManagerMove(-1)) << "the first cannot move towards the start";
    // The name is still pending when the move is asked for. The check of NameOf(100) below shows
    // that the move stored it without another activity being selected.
    snprintf(actManager.ManagerEdit.name, sizeof actManager.ManagerEdit.name, "Moved");
    ASSERT_TRUE(ManagerMove(1));
    EXPECT_EQ(Directory(), (std::vector<int>{101, 100, 102}));
    // The selection follows the activity and not the position: 100 went from position 0 to 1, so a
    // second move carries the same activity on to the end.
    EXPECT_EQ(actManager.ManagerPos, 1);
    EXPECT_EQ(NameOf(100), "Moved");
    // A hidden activity has 0xFFFF in the table in place of its number. Hidden 101 is now at
    // position 0, so the mark is there and 100 stands at position 1.
    EXPECT_EQ(actState.ActivityIndexTable[0], 0xFFFF) << "the index table follows the directory";
    EXPECT_EQ(actState.ActivityIndexTable[1], 100);
    ASSERT_TRUE(ManagerMove(1));
    EXPECT_EQ(Directory(), (std::vector<int>{101, 102, 100}));
    EXPECT_EQ(actManager.ManagerPos, 2);
}

TEST_F(ManagerStore, HidingAllSavesTheShownOnesAndShowingBringsBackOnlyThose) {
    MakeActivities(5, {1, 3});
    CopyActivityIndexToSaved();
    HideAllActivities(1);
    for (int p = 0; p < 5; ++p) {
        // Set to 1 before each read, so that the 0 expected can only come from the header.
        int shown = 1;
        ReadActivityHeader(100 + p, &shown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(shown, 0) << p;
        EXPECT_FALSE(ActivityShownAt(p)) << p;
    }
    // The saved list is a run of 16-bit numbers, low byte first, closed by 0xFFFF. 0x64, 0x66 and
    // 0x68 are 100, 102 and 104, the three that were shown; 101 and 103 were hidden already and
    // are not in it.
    EXPECT_EQ(Get(ACT_AREA, {'F'}), std::string("\x64\x00\x66\x00\x68\x00\xFF\xFF", 8));

    // With the table in memory cleared, the saved state can only come back from the stored list.
    // The start of the choice is set to -1 so that its return to 0 is visible.
    ClearSavedActivityIndex();
    ActChoiceStart = -1;
    ShowSavedActivities();
    const bool expected[5] = {true, false, true, false, true};
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(ActivityShownAt(p), expected[p]) << p;
        EXPECT_EQ(SavedActivityShownAt(p), expected[p]) << p;
    }
    EXPECT_EQ(ActChoiceStart, 0);
    // The table is built again from the headers, because the checks above would also pass if
    // showing had changed only the table.
    BuildActivityIndex();
    EXPECT_TRUE(ActivityShownAt(2)) << "the headers say the same as the table";
    EXPECT_FALSE(ActivityShownAt(3));
}

TEST_F(ManagerStore, ASavedListFromAFileIsReadOnlyAsFarAsItGoes) {
    MakeActivities(3);
    HideAllActivities(0);
    // saved list bytes -> directory positions shown afterwards
    const struct Case {
        // The strings are given with their lengths because they hold zero bytes, which would end a
        // plain C string early. In the third case 0xA0 0x0F is 4000, which no activity here has:
        // it is passed over, 100 is shown, and the 102 behind the end mark is not read.
        std::string list;
        std::vector<bool> shown;
    } cases[] = {
        {std::string("\x66\x00", 2), {false, false, true}},                  // no end mark
        {std::string("\x65\x00\x66", 3), {false, true, false}},              // an odd byte at the end
        {std::string("\xA0\x0F\x64\x00\xFF\xFF\x66\x00", 8), {true, false, false}},   // 4000 and past the end
        {std::string(), {false, false, false}},
    };
    for (const Case& c : cases) {
        // The case before may have shown some activities, so all are hidden again. What is shown
        // afterwards then comes from this case's list alone.
        HideAllActivities(0);
        ASSERT_EQ(Put(ACT_AREA, {'F'}, c.list), DB_OK);
        ShowSavedActivities();
        for (int p = 0; p < 3; ++p) EXPECT_EQ(ActivityShownAt(p), c.shown[static_cast<size_t>(p)]) << p;
        Del(ACT_AREA, {'F'});
    }
}

TEST_F(ManagerStore, ToggleFlipsTheHeaderAndTheTableEntry) {
    MakeActivities(2);
    ToggleActivityShown(101);
    EXPECT_FALSE(ActivityShownAt(1));
    int shown = 1;
    ReadActivityHeader(101, &shown, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(shown, 0);
    ToggleActivityShown(101);
    EXPECT_EQ(actState.ActivityIndexTable[1], 101);
    // Checked before the wrong entry is planted, so that the report expected at the end can only
    // come from that entry.
    EXPECT_FALSE(Asserted("FALSE"));
    actState.ActivityIndexTable[0] = 101;   // an entry holding another activity is reported
    ToggleActivityShown(100);
    EXPECT_TRUE(Asserted("FALSE"));
}

// The count is divided by 36 and rounded up, with at least one screen even for an empty directory.
// 36 activities fill one screen and open no empty second; 4000 are 111 full screens and 4 more,
// hence 112.
TEST(ActivityListScreens, EveryScreenHoldsAtLeastOneActivity) {
    const struct {
        int count, screens;
    } cases[] = {{0, 1}, {1, 1}, {35, 1}, {36, 1}, {37, 2}, {72, 2}, {73, 3}, {4000, 112}};
    for (const auto& c : cases) EXPECT_EQ(ActivityListScreens(c.count), c.screens) << c.count;
}

// ---------------------------------------------------------------- run as menus

class ActivityMenus : public menu_test::MenuFixture {
protected:
    // The function given to StartLogic sets these while the test polls them, hence atomics.
    std::atomic<bool> done_{false};
    std::atomic<int> result_{-2};
    void SetUp() override {
        menu_test::MenuFixture::SetUp();
        root_.add_folder("Storage Card/VOC");
        vocab::DbInitMemory(1);
        actManager.ManagerPos = -1;
    }
    void TearDown() override {
        // The menu function writes to members of this fixture and works on the manager's globals,
        // so it is ended before either is reset.
        EndLogic();
        actManager.ManagerPos = -1;
        menu_test::MenuFixture::TearDown();
    }
    // done_ is set after the menu call returns, so this also waits for the menu to close. A
    // timeout fails the check but does not stop the test.
    void WaitDone() { EXPECT_TRUE(plat::clock_run_until([this] { return done_.load(); }, 10000)); }
};

// Items of the manager's full table (9-key layout) and of the lists.
constexpr int MGR_DELETE = 10, MGR_SHOWN = 11, MGR_CANCEL = 16, MGR_ROW = 18;
// The key of directory position p on screen s is item CHOOSE_KEYS + p - 36 * s, so position 36 is
// the first key of the second screen.
constexpr int CHOOSE_PREVIOUS = 0, CHOOSE_MORE = 1, CHOOSE_CANCEL = 2, CHOOSE_KEYS = 3;
constexpr int LIST_SELECT_ALL = 0, LIST_MORE = 3, LIST_CANCEL = 4, LIST_OK = 5, LIST_KEYS = 6;

TEST_F(ActivityMenus, DeletingTheLastActivitySelectsTheOneBeforeAndCancelWritesNoPendingField) {
    MakeActivities(3);
    // The activity about to be deleted is made the current one with GetActivity at 0, so that the
    // 1 expected after the deletion is a real change.
    frame::IntSettingSet(frame::status.CrntActivity, 102);
    frame::IntSettingSet(frame::status.GetActivity, 0);
    StartLogic([this] {
        ActivityManagerCmd(-1);
        done_ = true;
    });
    EXPECT_EQ(ui::CurrentMenuNumber(), ACT_MANAGER_MENU);
    // 18 items come before the activity row, and the row has 9 keys.
    EXPECT_EQ(ui::MenuItemCount(), 27);
    Post(MGR_ROW + 2);
    EXPECT_EQ(actEdit.EditActivityNum, 102);
    // The answer is queued before the press because deleting asks for confirmation while the press
    // is being handled.
    plat::msgbox_script_answer(ui::MB_ANSWER_YES);
    Post(MGR_DELETE);
    EXPECT_EQ(Directory(), (std::vector<int>{100, 101}));
    EXPECT_EQ(actManager.ManagerPos, 1);
    EXPECT_EQ(actEdit.EditActivityNum, 101);
    // A header key holds the activity number in two parts, the low six bits first: 102 is 1 * 64 +
    // 38, so the key is 'H', 38, 1.
    EXPECT_EQ(Find(ACT_AREA, {'H', 102 & 63, 102 >> 6}), 0) << "the header is gone";
    EXPECT_EQ(int(frame::status.GetActivity), 1) << "the row no longer shows the deleted activity";

    // Hiding is written at once; the renamed name waits and Cancel drops it.
    snprintf(actManager.ManagerEdit.name, sizeof actManager.ManagerEdit.name, "Pending");
    actManager.ManagerEdit.colour = 0x0000EE;
    Post(MGR_SHOWN);
    Post(MGR_CANCEL);
    WaitDone();
    EXPECT_EQ(NameOf(101), "A1");
    uint32_t colour = 0;
    int shown = 1;
    ReadActivityHeader(101, &shown, nullptr, nullptr, nullptr, nullptr, nullptr, &colour, nullptr, nullptr);
    EXPECT_EQ(colour & 0xFFFFFF, NO_COLOR);
    EXPECT_EQ(shown, 0);
    EXPECT_NE(Trace().find("activity manager closed cancel"), std::string::npos);
}

TEST_F(ActivityMenus, NoActivitiesGiveTheMessageEverywhere) {
    // One answer for each of the three commands below, as each shows the message once.
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);
    StartLogic([this] {
        ActivityManagerCmd(-1);
        result_ = ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY);
        std::vector<uint8_t> selected(ACT_SELECTION_SIZE, 0);
        // Both results are packed into one number: choosing gives -1 and the list gives 0, so -1 *
        // 10 + 0 is the -10 expected.
        result_ = result_ * 10 + ActivityListMenu(ui::PROMPT_SELECT_ACTIVITIES_TO_SAVE, selected.data());
        done_ = true;
    });
    WaitDone();
    EXPECT_EQ(result_, -10);
    const std::string trace = Trace();
    size_t n = 0;
    for (size_t at = trace.find("No activities defined!"); at != std::string::npos; at = trace.find("No activities defined!", at + 1)) ++n;
    EXPECT_EQ(n, 3u);
}

TEST_F(ActivityMenus, ChoosingPagesOnlyToScreensThatHoldActivities) {
    // activities, presses -> the activity chosen
    const struct Case {
        // With 37 activities the second screen holds only position 36, activity 136. Previous from
        // the first screen wraps to it, and a second More wraps back to the first, where key 1 is
        // activity 101.
        int count;
        std::vector<int> presses;
        int chosen;
    } cases[] = {
        {36, {CHOOSE_MORE, CHOOSE_KEYS + 35}, 135},   // one full screen: More stays on it
        {37, {CHOOSE_MORE, CHOOSE_KEYS}, 136},
        {37, {CHOOSE_PREVIOUS, CHOOSE_KEYS}, 136},
        {37, {CHOOSE_MORE, CHOOSE_MORE, CHOOSE_KEYS + 1}, 101},
        {5, {CHOOSE_CANCEL}, INVALID},
    };
    for (const Case& c : cases) {
        vocab::DbInitMemory(1);
        MakeActivities(c.count);
        // Left true from the case before, it would make WaitDone return at once.
        done_ = false;
        StartLogic([this] {
            result_ = ChooseActivity(ui::PROMPT_CHOOSE_ACTIVITY);
            done_ = true;
        });
        EXPECT_EQ(ui::MenuItemCount(), std::min(c.count, 36) + 3);
        for (int press : c.presses) {
            Post(press);
            // The press that chooses or cancels closes the menu, so the items are counted only
            // while it is still open.
            if (!done_) {
                EXPECT_GT(ui::MenuItemCount(), 3) << "a screen without activities";
            }
        }
        WaitDone();
        EXPECT_EQ(result_, c.chosen) << c.count;
        EndLogic();
    }
}

TEST_F(ActivityMenus, TheListSelectsAndOnlyOkConfirms) {
    MakeActivities(40);
    std::vector<uint8_t> selected(ACT_SELECTION_SIZE, 0);
    StartLogic([this, &selected] {
        result_ = ActivityListMenu(ui::PROMPT_SELECT_ACTIVITIES_TO_SAVE, selected.data());
        done_ = true;
    });
    // 6 fixed items and a full screen of 36 keys; the second screen has the 4 activities left,
    // hence 10.
    EXPECT_EQ(ui::MenuItemCount(), 42);
    // Select All covers the whole directory and not only the screen in view: positions 36 to 38
    // end up selected though no key of theirs is pressed.
    Post(LIST_SELECT_ALL);
    Post(LIST_KEYS + 1);   // position 1 unselected again
    Post(LIST_MORE);
    EXPECT_EQ(ui::MenuItemCount(), 10);
    // On the second screen key 3 is position 36 + 3 = 39, the last activity.
    Post(LIST_KEYS + 3);   // position 39 unselected
    Post(LIST_OK);
    WaitDone();
    EXPECT_EQ(result_, 1);
    for (int p = 0; p < 40; ++p) EXPECT_EQ(selected[static_cast<size_t>(p)], p == 1 || p == 39 ? 0 : 1) << p;
    EXPECT_EQ(selected[40], 0) << "nothing past the directory";

    EndLogic();
    done_ = false;
    // The buffer still holds the earlier selection, so a return of 0 tells that the list was
    // cancelled, not that nothing was selected.
    StartLogic([this, &selected] {
        result_ = ActivityListMenu(ui::PROMPT_SELECT_ACTIVITIES_TO_SAVE, selected.data());
        done_ = true;
    });
    Post(LIST_CANCEL);
    WaitDone();
    EXPECT_EQ(result_, 0);
}

TEST_F(ActivityMenus, TheRavuListExcludesAndIncludesWhatChanged) {
    MakeActivities(3);
    // One exclusion exists beforehand, so a single run covers both directions: 100 is taken back,
    // 102 is added, and 101, which is not pressed, stays included.
    vocabfiles::RavuExcludeItem(100, vocabfiles::RAVU_ACTIVITY);
    StartLogic([this] {
        ListActivitiesForRavu();
        done_ = true;
    });
    Post(LIST_KEYS + 0);   // excluded: shown selected, now taken back
    Post(LIST_KEYS + 2);
    Post(LIST_OK);
    WaitDone();
    EXPECT_FALSE(vocabfiles::RavuIsExcluded(100, vocabfiles::RAVU_ACTIVITY));
    EXPECT_FALSE(vocabfiles::RavuIsExcluded(101, vocabfiles::RAVU_ACTIVITY));
    EXPECT_TRUE(vocabfiles::RavuIsExcluded(102, vocabfiles::RAVU_ACTIVITY));
}

}  // namespace
