// The icon-sequence bar of the status strip (vocab/seq_bar.cpp): its five slots, the slots left
// alone and cleared, the records of the whole sequence and of its categories, function labels
// between text labels, and the bar held while suppressed or masked; probed on the screen's pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_probe.h"
#include "ui/menu_test_util.h"
#include "ui/status_fixture.h"
#include "frame/Settings.h"
#include "vocab/dbase.h"
#include "vocab/seq_bar.h"

namespace {

using namespace screen_probe;
using SequenceBar = status_test::StatusTest;

// ================================================================ sequence bar

// A spot inside slot i's icon area, away from any centred text.
int SlotSpotX(int i) { return 74 * i + 9 + 2; }
constexpr int SLOT_SPOT_Y = 75;
// The field of an icon that is not found: red F0, green and blue FF.
constexpr uint32_t kMissingIconWord = 0xFFFFF0;
const uint16_t kMissingIcon = C(kMissingIconWord);

TEST_F(SequenceBar, DrawsAtMostFiveSlots) {
    const uint8_t icons[6] = {1, 2, 3, 4, 5, 6};
    const uint16_t beside = Px(390, SLOT_SPOT_Y);
    vocab::DrawSequenceBar(icons, 6, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), kMissingIcon) << i;
    // A sixth slot would start at x 379; the bar ends at 384 and nothing is drawn past it.
    EXPECT_EQ(Px(390, SLOT_SPOT_Y), beside);
    EXPECT_EQ(Px(383, SLOT_SPOT_Y), C(ui::WHITE));
    EXPECT_EQ(TraceCount("stub IconKeyLook 6"), 0);
}

TEST_F(SequenceBar, SkipsUnchangedSlotsAndClearsThoseBeyondAShorterSequence) {
    const uint8_t three[3] = {7, 8, 9};
    vocab::DrawSequenceBar(three, 3, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), kMissingIcon);

    // Paint over the slots: a redraw of the same icons without full leaves them alone.
    for (int i = 0; i < 3; ++i) ui::FillRectColor(SlotSpotX(i), SLOT_SPOT_Y, SlotSpotX(i) + 3, SLOT_SPOT_Y + 3, 0x123456);
    vocab::DrawSequenceBar(three, 3, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Px(SlotSpotX(i), SLOT_SPOT_Y), C(0x123456)) << i;

    // A changed icon is drawn again, the others not.
    const uint8_t changed[3] = {7, 10, 9};
    vocab::DrawSequenceBar(changed, 3, 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(0x123456));
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), kMissingIcon);
    EXPECT_EQ(Px(SlotSpotX(2), SLOT_SPOT_Y), C(0x123456));

    // A shorter sequence: the slots beyond it are cleared white, the first one stays.
    vocab::DrawSequenceBar(changed, 1, 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(0x123456));
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(ui::WHITE));
    EXPECT_EQ(Px(74 * 2 + 82, 134), C(ui::WHITE));
    EXPECT_EQ(Px(SlotSpotX(2), SLOT_SPOT_Y), C(ui::WHITE));

    // The full redraw a vocabulary masking requests clears the bar; the slots keep their memory.
    ui::statusStrip.SeqBarRedrawRequest = 1;
    vocab::DrawSequenceBar(changed, 1, 0);
    EXPECT_EQ(ui::statusStrip.SeqBarRedrawRequest.load(), 0);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(ui::WHITE));
}

TEST_F(SequenceBar, ShowsTheRecordsOfTheWholeSequenceAndOfItsCategories) {
    // A text record of the whole sequence {3, 4}, and a category record over {3, 4} and {3}.
    const uint8_t seq[2] = {3, 4};
    ASSERT_GE(vocab::DbWriteRecord(
                  vocab::SEQ_AREA, seq, 2,
                  {.message = "hello", .messageLen = 5, .iconName = "TEXTICON", .label = "Hi", .colour = 0x0000FF}),
              0);
    vocab::DrawSequenceBar(seq, 2, 1);
    EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), kMissingIcon);   // no record: the key's icon
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(0x0000FF));    // the record's colour behind its text

    // A record that gives an icon name is drawn again even when the slot shows the icon.
    ui::FillRectColor(SlotSpotX(1), SLOT_SPOT_Y, SlotSpotX(1) + 3, SLOT_SPOT_Y + 3, 0x123456);
    vocab::DrawSequenceBar(seq, 2, 0);
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(0x0000FF));

    // Categories: key 196 and the first icons; the first icon's only with DoFirstCats.
    const uint8_t cat1[2] = {196, 3};
    const uint8_t cat2[3] = {196, 3, 4};
    ASSERT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, cat1, 2,
                                   {.iconName = "TEXTICON", .label = "Cat", .colour = 0x00FF00}),
              0);
    ASSERT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, cat2, 3,
                                   {.iconName = "TEXTICON", .label = "Cat", .colour = 0xFF0000}),
              0);
    struct Case {
        int mid, first;
        uint32_t slot0, slot1;
    };
    const Case cases[] = {
        {1, 0, kMissingIconWord, 0xFF0000},   // the category of both icons wins over the sequence's record
        {1, 1, 0x00FF00, 0xFF0000},
        {0, 1, kMissingIconWord, 0x0000FF},   // no categories at all
    };
    for (const Case& c : cases) {
        frame::IntSettingSet(frame::status.DoMidSeqCats, c.mid);
        frame::IntSettingSet(frame::status.DoFirstCats, c.first);
        vocab::DrawSequenceBar(seq, 2, 1);
        EXPECT_EQ(Px(SlotSpotX(0), SLOT_SPOT_Y), C(c.slot0)) << c.mid << c.first;
        EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), C(c.slot1)) << c.mid << c.first;
    }
}

// The pixels of the bar, (4, 73) to (384, 134).
std::vector<uint16_t> BarPixels() {
    std::vector<uint16_t> out;
    for (int y = 73; y <= 134; ++y)
        for (int x = 4; x <= 384; ++x) out.push_back(Px(x, y));
    return out;
}

TEST_F(SequenceBar, ShowsTheNameOfAFunctionLabelBetweenTextLabels) {
    // Three text slots from the category records of {3}, {3, 4} and {3, 4, 5}; the middle
    // label is a function element, the others plain text.
    frame::IntSettingSet(frame::status.DoMidSeqCats, 1);
    frame::IntSettingSet(frame::status.DoFirstCats, 1);
    const uint8_t seq[3] = {3, 4, 5};
    auto draw_with_middle_label = [&](const std::string& middle) {
        const char* labels[3] = {"Hi", middle.c_str(), "Yo"};
        for (int i = 0; i < 3; ++i) {
            uint8_t key[4] = {196, 3, 4, 5};
            vocab::DbDeleteRecord(vocab::SEQ_AREA, key, i + 2);
            EXPECT_GE(vocab::DbWriteRecord(vocab::SEQ_AREA, key, i + 2,
                                           {.iconName = "TEXTICON", .label = labels[i], .colour = 0xCCFFCC}),
                      0);
        }
        vocab::DrawSequenceBar(seq, 3, 1);
        return BarPixels();
    };

    // DIC-TIONARY-MENU (code 2) shows its name broken into lines at its hyphens, exactly as a
    // text label holding those lines would.
    std::string name = ui::CurrentFunctionNames[2];
    ASSERT_NE(name.find('-'), std::string::npos);
    std::string lines = name;
    std::replace(lines.begin(), lines.end(), '-', '\n');
    std::vector<uint16_t> function_bar;
    const std::string reports = Reports([&] { function_bar = draw_with_middle_label("\xA4\x02"); });
    EXPECT_EQ(reports, "");
    EXPECT_EQ(function_bar, draw_with_middle_label(lines));
    EXPECT_NE(function_bar, draw_with_middle_label(name)) << "the hyphens become line breaks";
    EXPECT_NE(function_bar, draw_with_middle_label("")) << "the slot is not left empty";

    // A lead byte before a code that names no function (a record from a vocabulary file): the
    // slot shows only its colour while its neighbours keep their texts, and nothing is reported.
    std::vector<uint16_t> bad_bar;
    EXPECT_EQ(Reports([&] { bad_bar = draw_with_middle_label("\xA4\xFA"); }), "");
    EXPECT_EQ(bad_bar, draw_with_middle_label(""));
    EXPECT_EQ(Count(SlotSpotX(1) - 2, 73, 73, 61, C(0xCCFFCC)), 73 * 61) << "only the colour";
}

TEST_F(SequenceBar, StaysAsItIsWhileSuppressedOrMasked) {
    const uint8_t icons[2] = {1, 2};
    for (int which = 0; which < 2; ++which) {
        ui::statusStrip.SeqBarSuppress = which == 0;
        frame::IntSettingSet(frame::status.VocabMasking, which == 1);
        const std::vector<uint16_t> before = Snapshot();
        vocab::DrawSequenceBar(icons, 2, 1);
        EXPECT_EQ(Snapshot(), before) << which;
    }
    ui::statusStrip.SeqBarSuppress = 0;
    frame::IntSettingSet(frame::status.VocabMasking, 0);
    vocab::DrawSequenceBar(icons, 2, 1);
    EXPECT_EQ(Px(SlotSpotX(1), SLOT_SPOT_Y), kMissingIcon);
}

}  // namespace
