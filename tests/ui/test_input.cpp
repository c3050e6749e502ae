// The input queue (ui/input.cpp): the ring, the keyboard mailbox, the full ring, auto-repeat
// and the keyboard word's flag; the device services' dispatch is tested in tests/app.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "ui/input.h"
#include "ui/input_fixture.h"

using namespace frame;
using namespace ui;
using input_test::Input;

namespace {

constexpr int kSentinel = 0x05;   // a grid key after the code under test: every flag accepts it

TEST_F(Input, CodesComeOutInOrderWithTheRingBeforeTheMailbox) {
    InputMailbox = 'a';
    PostKey(232);
    PostKey(232 + KEY_RELEASE);
    EXPECT_EQ(ReadInput(0), 232);
    EXPECT_EQ(ReadInput(0), 0x80E8);
    EXPECT_EQ(ReadInput(0), 0) << "a keyboard word is reported as 0";
    EXPECT_EQ(KeyboardWord, static_cast<uint32_t>('a'));
    EXPECT_EQ(ReadInput(0), -1);
    EXPECT_EQ(KeyboardWord, 0u) << "every read clears the current keyboard word";
}

// Words typed faster than the logic thread reads them wait behind the mailbox and come out in
// the order typed; the cursor keys' words too.
TEST_F(Input, KeyboardWordsTypedQuicklyAreAllReadInOrder) {
    const std::string typed = "Hello, world";
    for (char c : typed) MailboxPut(static_cast<uint8_t>(c));
    MailboxPut(0x4B00);   // Left
    std::string got;
    for (size_t i = 0; i < typed.size(); ++i) {
        ASSERT_EQ(ReadInput(0), 0);
        got += static_cast<char>(KeyboardWord);
    }
    EXPECT_EQ(got, typed);
    EXPECT_EQ(ReadInput(0), 0);
    EXPECT_EQ(KeyboardWord, 0x4B00u);
    EXPECT_EQ(ReadInput(0), -1);
    EXPECT_EQ(InputMailbox, 0u);
}

TEST_F(Input, IndexByteHoldsWriteAndReadIndexes) {
    InputQueue.index = 0xC0;   // bits 6 and 7 are kept
    PostKey(5);
    PostKey(6);
    EXPECT_EQ(InputQueue.index & 7, 2);
    EXPECT_EQ(ReadInput(0), 5);
    EXPECT_EQ((InputQueue.index >> 3) & 7, 1);
    EXPECT_EQ(InputQueue.index & 0xC0, 0xC0);
}

TEST_F(Input, AFullRingNeverOverwritesAndNeverLosesARelease) {
    // Seven presses fill the ring; the eighth is dropped whole, with its release.
    for (int k = 1; k <= 7; ++k) PostKey(k);
    PostKey(8);
    PostKey(8 + KEY_RELEASE);
    // Releases of keys in the ring wait beside it until there is room.
    PostKey(1 + KEY_RELEASE);
    PostKey(2 + KEY_RELEASE);
    std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 1 + KEY_RELEASE, 2 + KEY_RELEASE};
    EXPECT_EQ(drain(), want);
}

TEST_F(Input, StatusAndPredictionCodesAreDroppedWhenTheirScreensAreHidden) {
    PostKey(217);
    PostKey(241);
    PostKey(3);
    EXPECT_EQ(drain(), std::vector<int>{3});
}

TEST_F(Input, UnreadCodesAreReadNextInTheGivenOrder) {
    PostKey(9);
    const uint8_t back[] = {0x12, 0x13};
    InputUnread(back, 2);
    EXPECT_EQ(drain(), (std::vector<int>{0x12, 0x13, 9}));
}

TEST_F(Input, AutoRepeatFollowsTheTableOnTheVirtualClock) {
    struct Case {
        int setting;
        int first_ms, repeat_ms;
    } cases[] = {{1, 800, 100}, {4, 1250, 400}, {21, 10000, 5000}};
    TimerThreadStart();
    ASSERT_TRUE(plat::clock_settle());
    for (const Case& c : cases) {
        IntSettingSet(status.AutoRepeat, c.setting);
        PostKey(0x21);
        EXPECT_EQ(ReadInput(0), 0x21);
        ASSERT_TRUE(plat::clock_advance(c.first_ms - 50));
        EXPECT_EQ(ReadInput(0), -1) << "setting " << c.setting;
        ASSERT_TRUE(plat::clock_advance(50));
        EXPECT_EQ(ReadInput(0), 0x21) << "first repeat, setting " << c.setting;
        ASSERT_TRUE(plat::clock_advance(c.repeat_ms));
        EXPECT_EQ(ReadInput(0), 0x21) << "second repeat, setting " << c.setting;
        PostKey(0x21 + KEY_RELEASE);
        EXPECT_EQ(ReadInput(0), 0x21 + KEY_RELEASE);
        ASSERT_TRUE(plat::clock_advance(c.first_ms + c.repeat_ms));
        EXPECT_EQ(ReadInput(0), -1) << "the release stops the repeat";
    }
    IntSettingSet(status.AutoRepeat, 0);
    PostKey(0x22);
    ASSERT_TRUE(plat::clock_advance(20000));
    EXPECT_EQ(drain(), std::vector<int>{0x22}) << "no repeat with AutoRepeat 0";
    TimerThreadStop();
}

TEST_F(Input, ADroppedReleaseStillStopsTheRepeat) {
    IntSettingSet(status.AutoRepeat, 1);
    TimerThreadStart();
    ASSERT_TRUE(plat::clock_settle());
    for (int k = 1; k <= 6; ++k) PostKey(k);
    PostKey(0x30);                  // the seventh code: still fits, starts the repeat
    PostKey(0x31);                  // dropped, ring full
    PostKey(0x31 + KEY_RELEASE);    // dropped with it, and stops the repeat timer
    ASSERT_TRUE(plat::clock_advance(3000));
    std::vector<int> got = drain();
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5, 6, 0x30}));
    TimerThreadStop();
}

TEST_F(Input, AuditoryPromptsOnTouchNeedASecondPress) {
    IntSettingSet(status.AudPrompts, 1);
    EXPECT_EQ(PostKey(0x11), 0);
    EXPECT_EQ(PostKey(0x11 + KEY_RELEASE), 0);
    EXPECT_EQ(PostKey(0x12), 0) << "another key is only prompted";
    EXPECT_EQ(PostKey(0x12), 1) << "the same key again is posted";
    EXPECT_EQ(drain(), std::vector<int>{0x12});

    // What must still go in whole: the power key's release after its posted press (the power-off
    // waits for it) and the abbreviation's hand-over, which no person pressed.
    struct Case {
        const char* what;
        std::vector<int> posted;
        std::vector<int> read;
    };
    const Case cases[] = {
        {"power key", {KEY_POWER, KEY_POWER, KEY_POWER | KEY_RELEASE}, {KEY_POWER, KEY_POWER | KEY_RELEASE}},
        {"hand-over", {KEY_HANDOVER, KEY_HANDOVER | KEY_RELEASE}, {KEY_HANDOVER, KEY_HANDOVER | KEY_RELEASE}},
        {"grid key release", {0x13, 0x13, 0x13 | KEY_RELEASE}, {0x13}},
    };
    for (const Case& c : cases) {
        for (int code : c.posted) PostKey(code);
        EXPECT_EQ(drain(), c.read) << c.what;
    }
}

TEST_F(Input, AKeyboardWordNeedsItsFlagAndComesAfterTheRing) {
    InputMailbox = 'q';
    PostKey(kSentinel);
    EXPECT_EQ(InputWait(IW_KEYBOARD), kSentinel) << "the ring first";
    EXPECT_EQ(InputWait(IW_KEYBOARD), 0);
    EXPECT_EQ(KeyboardWord, static_cast<uint32_t>('q'));

    // Without the flag the word is dropped: the pump waits on until the ring has a code.
    InputMailbox = 'q';
    int got = -2;
    plat::Thread pump;
    pump.start("pump", [&got] {
        got = InputWait(IW_MENU);
        return 0;
    });
    while (InputMailbox != 0) std::this_thread::yield();
    PostKey(kSentinel);
    ASSERT_TRUE(pump.join(10000));
    EXPECT_EQ(got, kSentinel);
}

}  // namespace
