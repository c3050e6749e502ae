// The icon-sequence keys of communication mode (vocab/seqkeys.cpp): the three views (the
// sequence entered, the theme, the first icons), category records, hidden and masked keys,
// the cache that keeps a redraw to the keys that changed, and the grid drawn by RedrawKeys.
// Looks are read from the record cached at each place (what was handed to key drawing) and
// from the screen.
#include <cstring>

#include "frame/globals.h"
#include "language/sequicon.h"
#include "platform/screen.h"
#include "ui/display.h"
#include "ui/display_keys.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "vocab/keys.h"
#include "vocab/page.h"
#include "vocab/seqkeys.h"
#include "vocab_test_util.h"
#include "vocabfiles/VocMask.h"

#include "support/screen_probe.h"

using namespace vocab;
using namespace vtest;

namespace {

constexpr uint32_t kSeqRed = 0x0000FF, kSeqBlue = 0xFF0000;

struct SeqKeys : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        root_.add_image_fonts();
        frame::IntSettingSet(frame::status.ShowLabels, 1);
        frame::IntSettingSet(frame::status.Locations, 1);
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        frame::IntSettingSet(frame::status.DoMidSeqCats, 1);
        frame::IntSettingSet(frame::status.DoFirstCats, 0);
        frame::IntSettingSet(frame::status.IconPred, 2);
        ui::LoadFonts();
        ui::DisplayInit();
        ui::ClearScreen(1);
        // A 5 x 9 grid of icon keys: icon row * 9 + column, named after it.
        memset(keysState.IconKeyTable, 0, sizeof keysState.IconKeyTable);
        for (int slot = 0; slot < KEY_SLOTS; ++slot) KeyResetAll(keysState.KeyGrid[slot]);
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 9; ++column) {
                const int slot = row * 16 + column, icon = row * 9 + column;
                KeyIntSet(keysState.KeyGrid[slot].Icon, icon);
                const std::string name = "K" + std::to_string(icon);
                KeyTextSet(keysState.KeyGrid[slot].IconFile, name.c_str());
                IconKeyTableSet(icon, slot);
            }
        Sequence({});
        ClearKeyCache();
    }
    void TearDown() override {
        Sequence({});
        memset(vocabfiles::FirstIconMask, 0, sizeof vocabfiles::FirstIconMask);
        memset(vocabfiles::MaskedIconTable, 0, sizeof vocabfiles::MaskedIconTable);
        vocabfiles::maskState.bMaskShaded = 0;
        frame::bHalted = 1;
        for (int slot = 0; slot < KEY_SLOTS; ++slot) KeyResetAll(keysState.KeyGrid[slot]);
        ui::DisplayFreeAll();
        ui::FreeFonts();
        DbFixture::TearDown();
    }
    static void Sequence(std::vector<uint8_t> icons, int state = language::SEQ_PREFIX) {
        memset(language::seqState.SeqBuffer, 0, sizeof language::seqState.SeqBuffer);
        if (!icons.empty()) memcpy(language::seqState.SeqBuffer, icons.data(), icons.size());
        language::seqState.SeqLength = static_cast<int>(icons.size());
        language::seqState.SeqState = icons.empty() ? language::SEQ_EMPTY : state;
    }
    static int Slot(int icon) { return icon / 9 * 16 + icon % 9; }
    // The record last drawn on the key carrying the icon.
    static const ui::KeyDef& Look(int icon) { return *SeqKeyCached(icon / 9, icon % 9); }
    static int InKey(int icon, uint32_t colour) {
        plat::ScreenRect r;
        ui::KeyRect(&r, static_cast<ui::KeyLocation>(Slot(icon)), 1, 1, 1);
        return screen_probe::Count(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1, screen_probe::C(colour));
    }
    static int KeyArea() { return 88 * 91; }
};

// ---------------------------------------------------------------- views

TEST_F(SeqKeys, EachViewShowsWhatTheNextIconLeadsTo) {
    ASSERT_EQ(Put(1, {3}, "three", "THREE", "Three"), 1);
    ASSERT_EQ(Put(1, {3, 4}, "cat", "CAT", "Cat", kSeqRed), 1);
    ASSERT_EQ(Put(1, {3, 5, 6}, "longer"), 1);
    ASSERT_EQ(Put(1, {7, 8}, "sun", "SUN", "Sun", kSeqBlue), 1);
    ASSERT_EQ(Put(2, {'0', 3, 9, 1}, "spelled"), 1);
    struct Case {
        const char* view;
        std::vector<uint8_t> sequence;
        int state, theme;
        int icon;
        int defined;
        const char* icon_name;
        const char* label;
        uint32_t colour;
    } cases[] = {
        // No sequence, no theme: the first icons; a group with a one-icon record shows it.
        {"first icons", {}, 0, 0, 3, 3, "THREE", "Three", 0xFFFFFF},
        {"first icons", {}, 0, 0, 7, 1, "K7", "", 0xFFFFFF},
        {"first icons", {}, 0, 0, 4, 0, "K4", "", 0xFFFFFF},
        // After icon 3: 4 ends a sequence with its picture and colour, 5 goes on, 9 goes on
        // in the spelling area only, 6 leads nowhere.
        {"sequence", {3}, language::SEQ_PREFIX, 0, 4, 2, "CAT", "Cat", kSeqRed},
        {"sequence", {3}, language::SEQ_COMPLETE_PREFIX, 0, 5, 1, "K5", "", 0xFFFFFF},
        {"sequence", {3}, language::SEQ_PREFIX, 0, 9, 1, "K9", "", 0xFFFFFF},
        {"sequence", {3}, language::SEQ_PREFIX, 0, 6, 0, "K6", "", 0xFFFFFF},
        // A sequence that cannot go on shows the first icons again.
        {"dead end", {3, 6}, language::SEQ_NO_MATCH, 0, 3, 3, "THREE", "Three", 0xFFFFFF},
        // A theme of icon 7 begins every sequence.
        {"theme", {}, 0, 1, 8, 2, "SUN", "Sun", kSeqBlue},
        {"theme", {}, 0, 1, 3, 0, "K3", "", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        Sequence(c.sequence, c.state);
        frame::IntSettingSet(frame::status.Theme, c.theme);
        frame::IntSettingSet(frame::status.ThemeIcon1, 7);
        DrawSeqKeys();
        const ui::KeyDef& k = Look(c.icon);
        const std::string what = std::string(c.view) + " icon " + std::to_string(c.icon);
        EXPECT_EQ(k.defined, c.defined) << what;
        EXPECT_STREQ(k.icon, c.icon_name) << what;
        EXPECT_STREQ(k.label, c.label) << what;
        EXPECT_EQ(k.color & 0xFFFFFF, c.colour) << what;
        EXPECT_EQ(k.empty_style, 2) << what << ": the prediction setting";
        EXPECT_EQ(k.keytype, 1) << what;
    }
    EXPECT_TRUE(Asserts().empty());
}

TEST_F(SeqKeys, ACategoryRecordGivesTheKeyItsPictureLabelAndColour) {
    ASSERT_EQ(Put(1, {3, 4, 5}, "deep"), 1);
    ASSERT_EQ(Put(1, {3, 4, 6}, "deeper"), 1);
    ASSERT_EQ(Put(1, {0xC4, 3, 4}, "", "PETS", "Pets", kSeqBlue), 1);
    ASSERT_EQ(Put(1, {0xC4, 3, 4, 5}, "", "DOGS", "Dogs", kSeqRed), 1);
    struct Case {
        std::vector<uint8_t> sequence;
        int first_cats, mid_cats, icon;
        const char* icon_name;
        const char* label;
        int label_mode;
    } cases[] = {
        {{3}, 1, 1, 4, "PETS", "Pets", 1},
        {{3}, 0, 1, 4, "K4", "", 0},   // two icons need the first-category setting
        {{3, 4}, 0, 1, 5, "DOGS", "Dogs", 1},
        {{3, 4}, 0, 0, 5, "K5", "deep", 0},   // categories off
    };
    for (const Case& c : cases) {
        Sequence(c.sequence);
        frame::IntSettingSet(frame::status.DoFirstCats, c.first_cats);
        frame::IntSettingSet(frame::status.DoMidSeqCats, c.mid_cats);
        DrawSeqKeys();
        const ui::KeyDef& k = Look(c.icon);
        EXPECT_STREQ(k.icon, c.icon_name) << c.icon << " after " << c.sequence.size();
        EXPECT_STREQ(k.label, c.label) << c.icon;
        EXPECT_EQ(k.reserved, c.label_mode) << c.icon;
    }
    // The record's colour fills the key on the screen.
    Sequence({3, 4});
    frame::IntSettingSet(frame::status.DoMidSeqCats, 1);
    ClearKeyCache();
    DrawSeqKeys();
    EXPECT_EQ(Look(5).color & 0xFFFFFF, kSeqRed);
    EXPECT_GT(InKey(5, kSeqRed), 0);
}

TEST_F(SeqKeys, ATextIconKeyThatGoesOnShowsItsIconName) {
    ASSERT_EQ(Put(1, {3, 4, 5}, "deep"), 1);
    KeyTextSet(keysState.KeyGrid[Slot(4)].IconFile, "textIcon");
    KeyTextSet(keysState.KeyGrid[Slot(4)].IconName, "Animals");
    Sequence({3});
    DrawSeqKeys();
    EXPECT_EQ(Look(4).defined, 1);
    EXPECT_STREQ(Look(4).label, "Animals");
}

TEST_F(SeqKeys, ToolKeysShowTheirLabelOrContentsAndTheStateTableMark) {
    KeyContentsSet(Slot(10), "hello there");
    KeyContentsSet(Slot(11), "go");
    KeyTextSet(keysState.KeyGrid[Slot(11)].Label, "Go!");
    DrawSeqKeys();
    EXPECT_STREQ(Look(10).label, "hello there");
    EXPECT_STREQ(Look(11).label, "Go!");
    EXPECT_EQ(Look(11).defined, 2);
    EXPECT_EQ(pageState.KeyChangedFlags[Slot(11)], 1);
    uint8_t states[KEY_SLOTS] = {};
    states[Slot(11)] = 0x11;
    states[Slot(4)] = 0x0A;   // ends here, label mode 2
    DrawSeqKeys(0, 0, 0, -1, nullptr, states);
    EXPECT_EQ(Look(11).defined, 1);
    EXPECT_EQ(pageState.KeyChangedFlags[Slot(11)], 16);
    EXPECT_EQ(Look(4).defined, 2);
    EXPECT_EQ(Look(4).reserved, 2);
}

// ---------------------------------------------------------------- blank and masked keys

TEST_F(SeqKeys, AHiddenKeyIsBlankEvenWhenItsIconGoesOn) {
    ASSERT_EQ(Put(1, {3, 13}, "cat", "CAT", "Cat", kSeqRed), 1);
    KeyIntSet(keysState.KeyGrid[Slot(13)].Hidden, 1);
    Sequence({3});
    DrawSeqKeys();
    // Row 1: the grid colour (row 0 is the activity row with its own colour).
    const ui::KeyDef& k = Look(13);
    EXPECT_EQ(k.defined, 0);
    EXPECT_EQ(k.empty_style, ui::EMPTY_BLANK);
    EXPECT_STREQ(k.icon, "");
    EXPECT_STREQ(k.label, "");
    EXPECT_EQ(pageState.KeyMaskedFlags[Slot(13)], 1);
    EXPECT_EQ(InKey(13, ui::GRID_COLOR), KeyArea()) << "nothing but the grid colour";
    // Without blanking the hidden key shows what its icon leads to.
    DrawSeqKeys(0, 1);
    EXPECT_STREQ(Look(13).icon, "CAT");
    EXPECT_GT(InKey(13, kSeqRed), 0);
}

TEST_F(SeqKeys, TheMasksHideKeysInEachView) {
    ASSERT_EQ(Put(1, {3, 4}, "cat"), 1);
    ASSERT_EQ(Put(1, {3, 5}, "dog"), 1);
    ASSERT_EQ(Put(1, {6}, "six"), 1);
    KeyContentsSet(Slot(20), "tool");
    KeyIntSet(keysState.KeyGrid[Slot(20)].bMasked, 1);
    vocabfiles::FirstIconMask[Slot(6)] = 1;
    vocabfiles::MaskedIconTable[Slot(3)][Slot(4)] = 1;
    frame::IntSettingSet(frame::status.VocabMasking, 1);
    frame::bHalted = 0;

    struct Case {
        const char* what;
        std::vector<uint8_t> sequence;
        int icon;
        bool masked;
    } cases[] = {
        {"first-icon mask", {}, 6, true},
        {"first-icon mask, other key", {}, 3, false},
        {"tool key", {}, 20, true},
        {"icon pair", {3}, 4, true},
        {"icon pair, other key", {3}, 5, false},
    };
    for (const Case& c : cases) {
        Sequence(c.sequence);
        DrawSeqKeys();
        EXPECT_EQ(pageState.KeyMaskedFlags[Slot(c.icon)], c.masked ? 1 : 0) << c.what;
        if (c.masked) {
            EXPECT_EQ(Look(c.icon).defined, 0) << c.what;
            EXPECT_EQ(Look(c.icon).empty_style, ui::EMPTY_WHITE) << c.what;
            EXPECT_STREQ(Look(c.icon).icon, "") << c.what;
        }
        // noMasking and masking off leave every key.
        DrawSeqKeys(0, 0, 1);
        EXPECT_EQ(pageState.KeyMaskedFlags[Slot(c.icon)], 0) << c.what << " noMasking";
    }
    // Before start-up has finished (no message boxes) the masks are not asked.
    frame::bHalted = 1;
    Sequence({3});
    DrawSeqKeys();
    EXPECT_EQ(pageState.KeyMaskedFlags[Slot(4)], 0);
    frame::bHalted = 0;
    // The blank style follows the BLANK prediction setting.
    frame::IntSettingSet(frame::status.IconPred, 3);
    DrawSeqKeys();
    EXPECT_EQ(Look(4).empty_style, ui::EMPTY_BLANK);
    // The shaded display shows a masked key white without its mark instead of blank.
    frame::IntSettingSet(frame::status.IconPred, 2);
    vocabfiles::maskState.bMaskShaded = 1;
    DrawSeqKeys();
    EXPECT_EQ(pageState.KeyMaskedFlags[Slot(4)], 0);
    EXPECT_EQ(Look(4).defined, 0);
    EXPECT_EQ(Look(4).color & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_STREQ(Look(4).icon, "K4");
}

// ---------------------------------------------------------------- cache

TEST_F(SeqKeys, ARedrawDrawsOnlyTheKeysThatChanged) {
    ASSERT_EQ(Put(1, {3, 4}, "cat", "CAT", "Cat", kSeqRed), 1);
    ASSERT_EQ(Put(1, {3, 5}, "dog"), 1);
    DrawSeqKeys();
    EXPECT_EQ(SeqKeysDrawnLast(), 45) << "a cleared cache draws every key";
    DrawSeqKeys();
    EXPECT_EQ(SeqKeysDrawnLast(), 0) << "nothing changed";
    Sequence({3});
    DrawSeqKeys();
    // Icon 3 loses its first-icon mark, 4 and 5 gain theirs.
    EXPECT_EQ(SeqKeysDrawnLast(), 3);
    DrawSeqKeys();
    EXPECT_EQ(SeqKeysDrawnLast(), 0);
    ClearKeyCache();
    DrawSeqKeys();
    EXPECT_EQ(SeqKeysDrawnLast(), 45);
    // A changed picture name redraws its key only.
    KeyTextSet(keysState.KeyGrid[Slot(8)].IconFile, "OTHER");
    DrawSeqKeys();
    EXPECT_EQ(SeqKeysDrawnLast(), 1);
}

TEST_F(SeqKeys, RedrawKeysDrawsTheGridInCommunicationMode) {
    ASSERT_EQ(Put(1, {3, 4}, "cat", "CAT", "Cat", kSeqRed), 1);
    ASSERT_EQ(Put(1, {3, 5}, "dog", "DOG", "Dog", kSeqBlue), 1);
    Sequence({3});
    ui::ClearScreen(1);
    ClearKeyCache();
    RedrawKeys(0);
    EXPECT_GT(InKey(4, kSeqRed), KeyArea() / 10);
    EXPECT_GT(InKey(5, kSeqBlue), KeyArea() / 10);
    EXPECT_EQ(SeqKeysDrawnLast(), 45);
    RedrawKeys(0);
    EXPECT_EQ(SeqKeysDrawnLast(), 0);
    MarkAllKeysChanged();
    for (int slot = 0; slot < KEY_SLOTS; ++slot) ASSERT_EQ(pageState.KeyChangedFlags[slot], 1) << slot;
    // Under a message box nothing is drawn (the box puts the screen back); the cache is
    // forgotten, so the next redraw draws every key.
    ui::menuState.MenuMessageSuppressed = 1;
    Sequence({});
    RedrawKeys(0);
    ui::menuState.MenuMessageSuppressed = 0;
    EXPECT_GT(InKey(4, kSeqRed), KeyArea() / 10) << "the screen is left alone";
    EXPECT_EQ(SeqKeyCached(0, 4)->keytype, 0) << "the cache is empty";
    RedrawKeys(0);
    EXPECT_EQ(SeqKeysDrawnLast(), 45);
    EXPECT_EQ(InKey(4, kSeqRed), 0);
    if (const char* png = getenv("TOLVERN_SEQKEYS_PNG")) plat::screen().save_png(png);
}

}  // namespace
