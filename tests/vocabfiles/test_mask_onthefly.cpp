// Masking on the fly: the activity row as the masks leave it (normal and masking view), the keys
// of the masking screen in navigate mode, and the phrase a dynamic activity's key makes with the
// icons pressed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "language/function_codes.h"
#include "language/sequicon.h"
#include "ui/menu.h"
#include "vocab/activity.h"
#include "vocab/activity_row.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/VocMask.h"
#include "vocabfiles/ravu.h"
#include "vocabfiles/seqlists.h"

using namespace vocabfiles;

namespace {

// The parameter's brackets appear only when a parameter is given, so FlyFn(FN_SET_ACTIVITY,
// "Park") is the byte A4, the code and "(Park)". Text added after the result becomes the rest of
// the message, as in the tool labelled "home".
std::string FlyFn(uint8_t code, const std::string& param = "") {
    std::string s = {static_cast<char>(0xA4), static_cast<char>(code)};
    if (!param.empty()) s += "(" + param + ")";
    return s;
}

// Goes to MaskingScreenKey in place of a key position. It starts navigate mode, in which the next
// key touched may be followed instead of toggled.
constexpr int kNavigate = ui::STATUS_KEY_CODE + 3;

// The code under test works on global state: the settings, actState, seqState, pageState and the
// sequence lists. The fixture therefore puts the parts it uses into a known state before a test
// and clears them afterwards. A new test that changes further globals has to restore them as well.
struct OnTheFly : vtest::DbFixture {
    void SetUp() override {
        // The base must run first: it resets the settings and empties the database memory, so
        // settings made before it would be lost.
        vtest::DbFixture::SetUp();
        vocab::actState.TempActivity = -1;
        vocab::actState.TempActFrame = 0;
        vocab::ActChoiceStart = -1;
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a row, the row on top
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        frame::IntSettingSet(frame::status.ActTemplate, -1);
        frame::IntSettingSet(frame::status.RZManualUpd, 1);
        // KeysPerRow() depends on the number of locations, so this loop has to come after
        // Locations is set.
        for (int k = 0; k < vocab::KeysPerRow(); ++k) vocab::KeyContentsSet(k, "\xA4*");
        frame::IntSettingSet(frame::status.VocabMasking, 1);
        // The sequence lists and the pressed icons live outside the database, and the base fixture
        // does not touch them. Without these two lines a test could start with entries or icons
        // left by the one before.
        FreeSequenceLists();
        language::seqState.SeqLength = 0;
    }
    // Undoes the fixture's own changes while the database is still set up, then lets the base
    // close down. The base puts back only the Area setting, so masking has to be switched off
    // here.
    void TearDown() override {
        FreeSequenceLists();
        language::seqState.SeqLength = 0;
        vocab::actState.TempActivity = -1;
        vocab::ActChoiceStart = -1;
        for (int k = 0; k < vocab::KeysPerRow(); ++k) vocab::KeyContentsSet(k, "");
        frame::IntSettingSet(frame::status.VocabMasking, 0);
        vtest::DbFixture::TearDown();
    }
    // Writes activity a with its name; the frame count goes in through a second header write,
    // needed only when there is more than one frame. A failed ASSERT leaves just this helper, and
    // the calling test runs on.
    static void Activity(int a, const char* name, int frames = 1) {
        ASSERT_EQ(vocab::WriteNewActivityHeader("", name, "", 1, 0, a, vocab::NO_COLOR, -1), vocab::DB_OK);
        if (frames > 1) {
            ASSERT_EQ(vocab::WriteActivityHeader(a, 1, 0, frames, "", name, "", vocab::NO_COLOR), vocab::DB_OK);
        }
    }
    // The activity number is split over two bytes, the low six bits first. Activity 70, frame 0,
    // key 2 gives 6, 1, 0, 2, since 70 & 63 is 6 and 70 >> 6 is 1.
    static vtest::Key ActKey(int a, int f, int k) {
        return {static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6), static_cast<uint8_t>(f), static_cast<uint8_t>(k)};
    }
    static vtest::Key Header(int a) { return {vocab::ACT_HEADER_KEY, static_cast<uint8_t>(a & 63), static_cast<uint8_t>(a >> 6)}; }
    // The two marks work as a pair: 1, 0 hides the key, while 1, 1 leaves it shown although it is
    // marked. The record must exist already, or the expected result of 1 does not come back.
    static void SetMarks(int area, const vtest::Key& key, int a, int b) {
        ASSERT_EQ(vocab::DbSetRecordMasks(area, key.data(), static_cast<int>(key.size()), a, b, 3), 1);
    }
    // Reads the pair back as first and second mark. A negative read result fails the test at this
    // point, but a pair is still returned, so a missing record can show up as a second failure in
    // the caller.
    static std::pair<int, int> Marks(int area, const vtest::Key& key) {
        int a = -1, b = -1;
        EXPECT_GE(vocab::DbReadRecord(area, key.data(), static_cast<int>(key.size()), {.markA = &a, .markB = &b}), 0);
        return {a, b};
    }
    // Puts the row on one frame of an activity. Call it after the activities and their keys are
    // written, because the index is built here from what the database then holds.
    static void ShowActivity(int a, int frameNo = 0) {
        frame::IntSettingSet(frame::status.CrntActivity, a);
        frame::IntSettingSet(frame::status.CrntActRow, frameNo);
        frame::IntSettingSet(frame::status.GetActivity, 0);
        vocab::BuildActivityIndex();
        vocab::actState.bActRowShown = 0;
    }
    // Puts the row on the choice of activities instead of the keys of one activity; GetActivity is
    // what tells the two apart.
    static void ShowChoice() {
        frame::IntSettingSet(frame::status.GetActivity, 1);
        vocab::BuildActivityIndex();
        vocab::actState.bActRowShown = 0;
    }
    // The flag is cleared before drawing because tests draw the same row several times under
    // different settings. The outcome is read from pageState.KeyMaskedFlags, one flag for each
    // position; maskView 1 is the masking view, 0 the normal one.
    static void Draw(int maskView) {
        vocab::actState.bActRowShown = 0;
        vocab::DrawActivityRow(maskView, 0);
    }
};

// ---------------------------------------------------------------- the activity row

TEST_F(OnTheFly, TheRowHidesMaskedKeysOnlyOutsideTheMaskingView) {
    Activity(9, "Farm");
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 0), "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 1), "cat"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 2), "cow"), 1);
    SetMarks(vocab::ACT_AREA, ActKey(9, 0, 1), 1, 0);   // masked
    SetMarks(vocab::ACT_AREA, ActKey(9, 0, 2), 1, 1);   // marked but shown
    ShowActivity(9);
    const struct {
        const char* what;
        int masking, maskView;
        uint8_t dog, cat, cow;
    } cases[] = {
        {"normal view", 1, 0, 0, 1, 0},
        {"masking view shows every key", 1, 1, 0, 0, 0},
        {"masking off", 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        frame::IntSettingSet(frame::status.VocabMasking, c.masking);
        // Seven is neither of the expected values, so a flag passes only if the draw really wrote
        // it, not because the case before left the right number.
        memset(vocab::pageState.KeyMaskedFlags, 7, 3);
        Draw(c.maskView);
        EXPECT_EQ(vocab::pageState.KeyMaskedFlags[0], c.dog) << c.what;
        EXPECT_EQ(vocab::pageState.KeyMaskedFlags[1], c.cat) << c.what;
        EXPECT_EQ(vocab::pageState.KeyMaskedFlags[2], c.cow) << c.what;
    }
}

TEST_F(OnTheFly, TheChoiceGreysMaskedToolsAndHiddenActivities) {
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 0}, FlyFn(FN_CHOOSE_ACTIVITY) + "home"), 1);
    Activity(9, "Farm");
    Activity(10, "Zoo");
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 0), "dog"), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(10, 0, 0), "lion"), 1);
    // Tools and activities are hidden in different ways: a tool by the marks on its own record, an
    // activity through SetActivityVisible. Both must end up in the same flags.
    SetMarks(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 0}, 1, 0);
    SetActivityVisible(9, 1);
    SetActivityVisible(10, 0);
    ShowChoice();
    Draw(0);
    // Position 0 the tool, 1 Farm, 2 Zoo.
    ASSERT_EQ(vocab::GetActivityForKey(1), 9);
    // The places are asserted first, since the flags checked next are known only by position.
    ASSERT_EQ(vocab::GetActivityForKey(2), 10);
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[0], 1) << "masked tool";
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[1], 0) << "visible activity";
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[2], 1) << "activity the teacher hid";
    EXPECT_EQ(IsActivityVisible(10), 0);
    // Switching masking off does not change what was stored for Zoo. The queries simply answer as
    // if nothing were hidden, and the next draw clears the flags.
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    EXPECT_EQ(IsActivityVisible(10), 1);
    EXPECT_EQ(IsActToolMasked(0), 0);
    Draw(0);
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[0], 0);
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[2], 0);
}

TEST_F(OnTheFly, PagingTheChoiceForwardDropsTheMarksOfThePageBefore) {
    // One tool and eight places: activities 20 to 27 fill the first page, 28 the second.
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, {vocab::ACT_TOOL_KEY, 0}, FlyFn(FN_CHOOSE_ACTIVITY) + "home"), 1);
    for (int a = 20; a <= 28; ++a) {
        Activity(a, ("Act" + std::to_string(a)).c_str());
        ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(a, 0, 0), "dog"), 1);
        // With the tool at position 0, activity a stands at position a - 19, so the hidden ones,
        // 22 and 27, are at positions 3 and 8.
        SetActivityVisible(a, a != 22 && a != 27);
    }
    ShowChoice();
    Draw(0);
    ASSERT_EQ(vocab::GetActivityForKey(3), 22);
    ASSERT_EQ(vocab::pageState.KeyMaskedFlags[3], 1);
    ASSERT_EQ(vocab::pageState.KeyMaskedFlags[8], 1);
    // No Draw follows, so the flags checked are those that paging itself leaves. Only position 1
    // is filled on the second page, yet positions 3 and 8 must lose their marks too.
    vocab::NextActivityFrame();
    ASSERT_EQ(vocab::GetActivityForKey(1), 28);
    for (int k = 1; k < vocab::KeysPerRow(); ++k)
        EXPECT_EQ(vocab::pageState.KeyMaskedFlags[k], 0) << "position " << k << " of the second page";
    // Back on the first page the teacher's hidden activities are marked again.
    vocab::NextActivityFrame();
    // There are just two pages, so the second step wraps round to the first.
    ASSERT_EQ(vocab::GetActivityForKey(1), 20);
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[3], 1);
    EXPECT_EQ(vocab::pageState.KeyMaskedFlags[8], 1);
}

TEST_F(OnTheFly, TouchingAChoiceKeyTogglesItsActivitysVisibility) {
    Activity(9, "Farm");
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 0), "dog"), 1);
    SetActivityVisible(9, 1);
    ShowChoice();
    Draw(1);
    // No tool is stored in this test, so the activities begin at position 0.
    ASSERT_EQ(vocab::GetActivityForKey(0), 9);
    EXPECT_EQ(MaskingScreenKey(0), 1);
    EXPECT_EQ(IsActivityVisible(9), 0);
    EXPECT_EQ(MaskingScreenKey(0), 1);
    EXPECT_EQ(IsActivityVisible(9), 1);
    // Navigating opens it instead.
    MaskingScreenKey(kNavigate);
    // This is the same touch as before, but after the navigate key it leaves the visibility alone
    // and opens Farm.
    MaskingScreenKey(0);
    EXPECT_EQ(IsActivityVisible(9), 1);
    EXPECT_EQ(int(frame::status.GetActivity), 0);
    EXPECT_EQ(int(frame::status.CrntActivity), 9);
}

// ---------------------------------------------------------------- navigate

TEST_F(OnTheFly, NavigateFollowsTheKeysFunctionsOfTheRow) {
    Activity(9, "Farm", 3);
    Activity(11, "Park");
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(11, 0, 0), "swing"), 1);
    const std::string more = FlyFn(FN_MORE_ITEMS), choose = FlyFn(FN_CHOOSE_ACTIVITY), link = FlyFn(FN_SET_ACTIVITY, "Park");
    // MORE is needed on all three frames because one case starts on the last of them, frame 2.
    for (int f = 0; f < 3; ++f) ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, f, 0), more), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 1), choose), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 2), link), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 3), "dog"), 1);
    const struct {
        const char* what;
        int frameBefore, key;
        int getActivity, activity, frameAfter;
    } cases[] = {
        {"MORE steps to the next frame", 0, 0, 0, 9, 1, },
        {"MORE on the last frame wraps to the first", 2, 0, 0, 9, 0},
        {"CHOOSE-ACTIVITY shows the choice", 0, 1, 1, 9, 0},
        {"a link opens its activity", 0, 2, 0, 11, 0},
    };
    for (const auto& c : cases) {
        // The case before may have left the choice, another frame or Park on show, so the row is
        // put back and navigate mode entered afresh.
        ShowActivity(9, c.frameBefore);
        MaskingScreenKey(kNavigate);
        EXPECT_EQ(MaskingScreenKey(c.key), 1) << c.what;
        EXPECT_EQ(int(frame::status.GetActivity), c.getActivity) << c.what;
        EXPECT_EQ(int(frame::status.CrntActivity), c.activity) << c.what;
        EXPECT_EQ(int(frame::status.CrntActRow), c.frameAfter) << c.what;
        // None of them was toggled.
        EXPECT_EQ(Marks(vocab::ACT_AREA, ActKey(9, 0, c.key)), std::make_pair(0, 0)) << c.what;
    }
    // A key without navigation leaves navigate mode and is toggled; the next touch toggles again.
    ShowActivity(9);
    MaskingScreenKey(kNavigate);
    MaskingScreenKey(3);
    EXPECT_EQ(Marks(vocab::ACT_AREA, ActKey(9, 0, 3)).first, 1);
    MaskingScreenKey(3);
    // Either way of showing the key is accepted: the first mark cleared, or the second one set
    // beside it.
    EXPECT_NE(Marks(vocab::ACT_AREA, ActKey(9, 0, 3)), std::make_pair(1, 0)) << "the second touch unmasks it again";
    EXPECT_EQ(int(frame::status.CrntActivity), 9);
}

TEST_F(OnTheFly, TheDynamicActivityOfTheIconsBecomesTheTemporaryOne) {
    Activity(70, "Snacks");
    // Area-2 record '0' + icon 5: the activity, low six bits and the rest, each plus one.
    const std::string code = {static_cast<char>((70 & 63) + 1), static_cast<char>((70 >> 6) + 1)};
    // For activity 70 the code is the bytes 7 and 2: 6 plus one and 1 plus one.
    ASSERT_EQ(vtest::Put(vocab::SPELL_AREA, {'0', 5}, code), 1);
    language::seqState.SeqBuffer[0] = 5;
    language::seqState.SeqLength = 1;
    FollowDynamicActivity();
    EXPECT_EQ(vocab::actState.TempActivity, 70);
    EXPECT_EQ(int(frame::status.GetActivity), 0);
    // No record exists for icon 6, so the temporary activity must be dropped and the choice shown,
    // not Snacks kept from the icon before.
    language::seqState.SeqBuffer[0] = 6;
    FollowDynamicActivity();
    EXPECT_EQ(vocab::actState.TempActivity, -1);
    EXPECT_EQ(int(frame::status.GetActivity), 1);
}

// ---------------------------------------------------------------- dynamic phrases

TEST_F(OnTheFly, APhraseOfTheIconsAndADynamicKeyIsMaskedThroughItsEntry) {
    Activity(9, "Farm");
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {3}, "big"), 1);
    ASSERT_EQ(vtest::Put(vocab::SEQ_AREA, {4}, FlyFn(FN_CHOOSE_ACTIVITY)), 1);
    ASSERT_EQ(vtest::Put(vocab::ACT_AREA, ActKey(9, 0, 2), "dog"), 1);
    // The lists are built from the stored records, so this must follow the writes above, with the
    // allocation before the build.
    RavuRebuild(nullptr);
    ASSERT_TRUE(AllocSequenceLists());
    ASSERT_EQ(BuildSequenceLists(1), 1);
    // The phrase entry the lists would hold for icon 3 and the activity's key 2.
    SeqRecord* phrase = nullptr;
    for (int i = 0; i < SeqLists.count; ++i)
        if (std::string(SeqLists.all[i]->text) == "big") phrase = SeqLists.all[i];
    ASSERT_NE(phrase, nullptr);
    // The numbers in the path are stored plus one: icon 3 as 4, then after RZ_ACT_KEY activity 9
    // as 10, frame 0 as 1 and key 2 as 3. They have to match the 9, 0, 2 passed to
    // ToggleDynamicPhraseEntry below, or the entry is not found.
    const uint8_t path[5] = {4, RZ_ACT_KEY, 10, 1, 3};
    memcpy(phrase->path, path, 5);
    phrase->len = 5;
    // The text is the icons' word, a space and the key's word. The entry for "big" is turned into
    // the phrase in place, so no list has to grow.
    snprintf(phrase->text, sizeof phrase->text, "big dog");
    phrase->masked = 0;
    frame::IntSettingSet(frame::status.CoreDynamicPhrases, 1);
    language::seqState.SeqBuffer[0] = 3;
    const struct {
        const char* what;
        int icons, dynamicPhrases;
        const char* message;
        uint8_t icon;
        int want;
    } cases[] = {
        {"no icon pressed", 0, 1, "dog", 3, 0},
        {"dynamic phrases off", 1, 0, "dog", 3, 0},
        {"the key speaks no word", 1, 1, "\xA4\x2B", 3, 0},
        {"the icons speak no word", 1, 1, "dog", 4, 0},
        {"the phrase", 1, 1, "dog", 3, 1},
    };
    // The cases that must find nothing come first and the matching one last, so the phrase is
    // masked when the loop ends. A result of 1 means an entry was set, 0 that none was.
    for (const auto& c : cases) {
        language::seqState.SeqLength = c.icons;
        language::seqState.SeqBuffer[0] = c.icon;
        frame::IntSettingSet(frame::status.CoreDynamicPhrases, c.dynamicPhrases);
        EXPECT_EQ(ToggleDynamicPhraseEntry(c.message, 9, 0, 2, 1), c.want) << c.what;
    }
    EXPECT_EQ(phrase->masked, 1);
    language::seqState.SeqBuffer[0] = 3;
    // The last argument is the new state, not a flip: 1 masked the phrase in the loop, 0 unmasks
    // it here.
    EXPECT_EQ(ToggleDynamicPhraseEntry("dog", 9, 0, 2, 0), 1);
    EXPECT_EQ(phrase->masked, 0);
}

}  // namespace
