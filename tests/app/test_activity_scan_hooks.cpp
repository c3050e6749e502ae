// What scanning and the auditory prompts read of the activity row (app/init_prompts.cpp):
// whether a first-row key keeps the scan on the row (its message holds MORE-ITEMS as an
// element, not merely as a byte inside another element), and what a row key offers for its
// prompt (a key of the shown frame, a tool or an activity of the choice; hidden keys offer
// nothing) - read without the side effects of a press.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "access/audp.h"
#include "access/scan.h"
#include "vocab/activity.h"
#include "vocab/activity_row.h"
#include "vocab/keys.h"
#include "vocab/vocab_test_util.h"

using namespace vocab;
using namespace vtest;

namespace {

struct ActivityScanHooks : DbFixture {
    void SetUp() override {
        DbFixture::SetUp();
        actState.TempActivity = -1;
        actState.TempActFrame = 0;
        ActChoiceStart = -1;
        frame::IntSettingSet(frame::status.Locations, 1);   // 9 keys a row
        frame::IntSettingSet(frame::status.SpCom, frame::SPCOM_ICON_SEQUENCE);
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "\xA4*");
        ASSERT_EQ(WriteNewActivityHeader("", "Play", "", 1, 0, 5, NO_COLOR, -1), DB_OK);
        frame::IntSettingSet(frame::status.GetActivity, 0);
        frame::IntSettingSet(frame::status.CrntActivity, 5);
    }
    void TearDown() override {
        actState.TempActivity = -1;
        ActChoiceStart = -1;
        for (int k = 0; k < MAX_KEYS_PER_FRAME; ++k) KeyContentsSet(k, "");
        DbFixture::TearDown();
    }
    static void Key(int s, const std::string& message, const char* label = "Lbl") {
        ASSERT_EQ(WriteActivityKey(5, 0, s,
                                   {.message = message.data(), .messageLen = static_cast<int>(message.size()),
                                    .label = label}),
                  DB_OK);
    }
    static bool Keeps(int code) { return access_methods::ScanHost.activity_scan_key(code); }

    // What the prompt reads of the row key at place.
    struct RowKey {
        int length = -1;
        std::string label, message;
        bool tool = false, activity = false;
        std::string name;
    };
    static RowKey Read(int place) {
        RowKey r;
        char label[33] = {}, message[300] = {};
        access_methods::ActivityInfo info;
        r.length = access_methods::PromptHost.activity_key(place, label, message, sizeof message, &r.tool,
                                                            &r.activity, &info);
        r.label = label;
        r.message = message;
        r.name = info.name;
        return r;
    }
};

TEST_F(ActivityScanHooks, OnlyAMoreItemsElementOnTheRowKeepsTheScan) {
    ASSERT_NE(access_methods::ScanHost.activity_scan_key, nullptr);
    struct Case {
        const char* what;
        std::string message;
        bool keeps;
    } cases[] = {
        {"MORE-ITEMS alone", "\xA4\x2C", true},
        {"MORE-ITEMS after text", "more \xA4\x2C", true},
        {"plain text", "I want the ball. ", false},
        {"another function", "\xA4\x2B", false},
        {"0xA4 0x2C inside an argument element", "\xA5\x05\xA4,", false},
    };
    for (const Case& c : cases) {
        Key(1, c.message);
        EXPECT_EQ(Keeps(0x01), c.keeps) << c.what;
    }
    Key(1, "\xA4\x2C");
    EXPECT_FALSE(Keeps(0x11)) << "a key below the row";
    EXPECT_FALSE(Keeps(0x02)) << "an empty position";
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 1), DB_OK);
    EXPECT_FALSE(Keeps(0x01)) << "a hidden key";
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 0), DB_OK);
    KeyContentsSet(1, "");
    EXPECT_FALSE(Keeps(0x01)) << "a grid without the activity row there";
    KeyContentsSet(1, "\xA4*");
    EXPECT_TRUE(Keeps(0x01));

    // While the row lists the activities, a tool holding MORE-ITEMS pages the choice on.
    ASSERT_EQ(Put(ACT_AREA, {'L', 8}, "\xA4\x2C", nullptr, "MORE"), DB_OK);
    frame::IntSettingSet(frame::status.GetActivity, 1);
    BuildActivityIndex();
    ActChoiceStart = 0;
    EXPECT_TRUE(Keeps(0x08)) << "the tool";
    EXPECT_FALSE(Keeps(0x01)) << "the frame's key is not shown now";
}

TEST_F(ActivityScanHooks, ARowKeyIsReadForItsPromptWithoutBeingPressed) {
    Key(0, "I want the ball. ", "Ball");
    Key(1, "hidden");
    ASSERT_EQ(SetActivityKeyHidden(5, 0, 1, 1), DB_OK);
    ASSERT_EQ(WriteActivityKeyUsage(5, 0, 0, std::array<uint8_t, 2>{3, 0}.data()), DB_OK);

    RowKey k = Read(0x00);
    EXPECT_EQ(k.length, 17);
    EXPECT_EQ(k.label, "Ball");
    EXPECT_EQ(k.message, "I want the ball. ");
    EXPECT_FALSE(k.tool || k.activity);
    uint8_t usage[2] = {};
    ActivityKeyUsage(5, 0, 0, usage);
    EXPECT_EQ(usage[0], 3) << "reading the key does not count a use";
    EXPECT_LT(Read(0x01).length, 0) << "a hidden key";
    EXPECT_LT(Read(0x02).length, 0) << "no key";

    // The choice: a tool, the activity at the first activity place.
    ASSERT_EQ(Put(ACT_AREA, {'L', 8}, "\xA4\x2C", nullptr, "MORE"), DB_OK);
    frame::IntSettingSet(frame::status.GetActivity, 1);
    BuildActivityIndex();
    ActChoiceStart = 0;
    k = Read(0x08);
    EXPECT_TRUE(k.tool);
    EXPECT_EQ(k.length, 2);
    EXPECT_EQ(k.label, "MORE");
    k = Read(0x00);
    EXPECT_TRUE(k.activity);
    EXPECT_EQ(k.name, "Play");
    EXPECT_EQ(frame::status.CrntActivity, 5);
    EXPECT_EQ(frame::status.GetActivity, 1) << "reading the activity key does not open it";
    EXPECT_LT(Read(0x01).length, 0) << "no second activity";
}

}  // namespace
