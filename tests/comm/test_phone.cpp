// The phone interface: the factory and the configured type, the audio modes, the speech
// queue's calls and the status bar's signal bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/screen.h"

#include "comm/phone.h"
#include "device/board.h"
#include "fake_phone.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "support/device_root.h"
#include "support/screen_probe.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace {

using test_support::FakePhone;

class PhoneInterface : public ::testing::Test {
protected:
    void TearDown() override {
        comm::PhoneSetForTest(nullptr, 0);
        frame::bVgxBoard = 0;
    }
    test_support::DeviceRoot root_{"phone"};
};

TEST_F(PhoneInterface, AudioModesStepAndName) {
    FakePhone phone;
    const struct {
        int from;
        bool up;
        int to;
    } cases[] = {
        {0, true, 2}, {2, true, 2}, {4, true, 2}, {6, true, 6},
        {0, false, 0}, {2, false, 0}, {4, false, 2}, {6, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.up ? " up" : " down"));
        phone.SetAudioMode(c.from);
        c.up ? phone.AudioModeUp() : phone.AudioModeDown();
        EXPECT_EQ(phone.AudioMode(), c.to);
    }
    const struct {
        int mode, prompt;
    } texts[] = {{0, ui::PROMPT_OFF}, {2, ui::PROMPT_BUILT_IN}, {4, ui::PROMPT_BT_HEADSET},
                 {6, ui::PROMPT_BUILT_IN_BT_HEADSET}, {3, ui::PROMPT_OFF}};
    for (const auto& t : texts) {
        phone.SetAudioMode(t.mode);
        EXPECT_EQ(phone.AudioModeText(), t.prompt) << t.mode;
    }
}

// The call audio options of both configuration menus: each steps its setting within its
// range, and only a step (not the drawing of the menu) reaches a call in progress: the
// microphone level through the call audio, the speaker level and the listening path through
// the call codec.
TEST_F(PhoneInterface, CallAudioOptionsStepInRangeAndReachACall) {
    using Option = void (*)(int, int, const ui::MenuItem*);
    frame::GlobalSetting* const mic = &frame::Globals.PhoneMicPh;
    frame::GlobalSetting* const head = &frame::Globals.PhoneHeadPh;
    frame::GlobalSetting* const listen = &frame::Globals.PhoneSpkMode;
    const int saved[3] = {*mic, *head, *listen};
    const struct {
        const char* name;
        Option option;
        frame::GlobalSetting* setting;
        int from, action, to;
        bool in_call;
        int audio, codec;   // switches of the call audio and of the codec
    } cases[] = {
        {"mic up", comm::PhoneMicLevelOption, mic, 3, ui::MENU_INCREASE, 4, true, 1, 0},
        {"mic at top", comm::PhoneMicLevelOption, mic, 9, ui::MENU_INCREASE, 9, false, 0, 0},
        {"mic at bottom", comm::PhoneMicLevelOption, mic, 0, ui::MENU_DECREASE, 0, false, 0, 0},
        {"mic drawn", comm::PhoneMicLevelOption, mic, 5, ui::MENU_DRAW, 5, true, 0, 0},
        {"speaker down", comm::PhoneHeadphoneLevelOption, head, 3, ui::MENU_DECREASE, 2, true, 0, 1},
        {"speaker at top", comm::PhoneHeadphoneLevelOption, head, 10, ui::MENU_INCREASE, 10, false, 0, 0},
        {"speaker no call", comm::PhoneHeadphoneLevelOption, head, 4, ui::MENU_INCREASE, 5, false, 0, 0},
        {"listen up", comm::PhoneListenOption, listen, 0, ui::MENU_INCREASE, 1, true, 0, 1},
        {"listen at top", comm::PhoneListenOption, listen, 2, ui::MENU_INCREASE, 2, false, 0, 0},
        {"listen drawn", comm::PhoneListenOption, listen, 1, ui::MENU_DRAW, 1, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePhone phone;
        phone.call_active = c.in_call;
        comm::PhoneSetForTest(&phone, comm::PHONE_TYPE_MODEM);
        frame::GlobalSettingSet(*c.setting, c.from, 0);
        c.option(c.action, ui::KeyAt(1, 3), nullptr);
        EXPECT_EQ(static_cast<int>(*c.setting), c.to);
        EXPECT_EQ(phone.call_audio_switches, c.audio);
        EXPECT_EQ(phone.codec_switches, c.codec);
        comm::PhoneSetForTest(nullptr, 0);
    }
    frame::GlobalSettingSet(*mic, saved[0], 0);
    frame::GlobalSettingSet(*head, saved[1], 0);
    frame::GlobalSettingSet(*listen, saved[2], 0);
}

// The audio mode option steps the phone's mode and does nothing without a phone.
TEST_F(PhoneInterface, AudioModeOptionStepsThePhone) {
    comm::PhoneAudioModeOption(ui::MENU_INCREASE, ui::KeyAt(4, 3), nullptr);   // no phone: nothing
    FakePhone phone;
    comm::PhoneSetForTest(&phone, comm::PHONE_TYPE_BLUETOOTH);
    comm::PhoneAudioModeOption(ui::MENU_INCREASE, ui::KeyAt(4, 3), nullptr);
    EXPECT_EQ(phone.AudioMode(), comm::PHONE_AUDIO_BUILT_IN);
    comm::PhoneAudioModeOption(ui::MENU_DRAW, ui::KeyAt(4, 3), nullptr);
    EXPECT_EQ(phone.AudioMode(), comm::PHONE_AUDIO_BUILT_IN);
    comm::PhoneAudioModeOption(ui::MENU_DECREASE, ui::KeyAt(4, 3), nullptr);
    EXPECT_EQ(phone.AudioMode(), comm::PHONE_AUDIO_OFF);
}

// During a call a changed mode switches the call audio; the same mode touches nothing.
TEST_F(PhoneInterface, SetAudioModeSwitchesCallAudioOnlyOnChange) {
    FakePhone phone;
    phone.call_active = true;
    EXPECT_EQ(phone.SetAudioMode(2), 0);
    EXPECT_EQ(phone.call_audio_switches, 1);
    EXPECT_EQ(phone.SetAudioMode(2), 2);
    EXPECT_EQ(phone.call_audio_switches, 1);
    phone.AudioModeUp();  // 2 stays 2
    EXPECT_EQ(phone.call_audio_switches, 1);
    phone.AudioModeDown();
    EXPECT_EQ(phone.calls.back(), "audio off");
    phone.call_active = false;
    phone.SetAudioMode(4);
    EXPECT_EQ(phone.call_audio_switches, 2) << "no call, no switch";
}

TEST_F(PhoneInterface, ConfiguredTypeFollowsRegistryThenBoard) {
    const struct {
        int board;
        int64_t value;  // -1: no value
        int type;
    } cases[] = {
        {0, -1, comm::PHONE_TYPE_MODEM},     {1, -1, comm::PHONE_TYPE_BLUETOOTH},
        {1, 0, comm::PHONE_TYPE_MODEM},      {0, 1, comm::PHONE_TYPE_BLUETOOTH},
        {1, 7, comm::PHONE_TYPE_BLUETOOTH},  {0, 7, comm::PHONE_TYPE_MODEM},  // out of range: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " value " << c.value);
        frame::bVgxBoard = c.board;
        plat::RegKey key;
        ASSERT_TRUE(key.create(plat::RegRoot::LocalMachine, "Platform"));
        key.delete_value("PhoneType");
        if (c.value >= 0) {
            ASSERT_TRUE(key.set_dword("PhoneType", static_cast<uint32_t>(c.value)));
        }
        EXPECT_EQ(comm::ConfiguredPhoneType(), c.type);
    }
}

FakePhone* g_static_fake = nullptr;
int g_made = 0;
comm::Phone* MakeStatic(bool* is_static) {
    ++g_made;
    *is_static = true;
    return g_static_fake;
}
comm::Phone* MakeHeap(bool* is_static) {
    ++g_made;
    *is_static = false;
    return new FakePhone;
}

// A static back end is only closed and reopened; a heap one is destroyed on close; a type
// without a back end leaves no phone.
TEST_F(PhoneInterface, CreateAndClosePhone) {
    FakePhone fake;
    g_static_fake = &fake;
    comm::RegisterPhoneFactory(41, MakeStatic);
    comm::RegisterPhoneFactory(42, MakeHeap);
    g_made = 0;
    EXPECT_EQ(comm::CreatePhone(41), 1);
    EXPECT_EQ(comm::pPhone, &fake);
    fake.SetAudioMode(6);
    EXPECT_EQ(comm::CreatePhone(41), 1);
    EXPECT_EQ(comm::pPhone, &fake) << "the same static object again";
    EXPECT_EQ(fake.AudioMode(), 0) << "closed and reopened";
    EXPECT_EQ(comm::CreatePhone(42), 1);
    EXPECT_NE(comm::pPhone, &fake);
    EXPECT_EQ(comm::PhoneTypeCurrent.load(), 42);
    comm::ClosePhone();
    EXPECT_EQ(comm::pPhone, nullptr);
    EXPECT_EQ(comm::CreatePhone(43), 0);
    EXPECT_EQ(comm::pPhone, nullptr);
    EXPECT_EQ(g_made, 3);
    comm::RegisterPhoneFactory(41, nullptr);
    comm::RegisterPhoneFactory(42, nullptr);
}

// The speech queue's calls reach the phone as speech into the call; with no phone they do
// nothing, as do the call keys.
TEST_F(PhoneInterface, SpeechAndCallKeysGoToTheCurrentPhone) {
    device::PhoneMute(0, 0);
    comm::PhoneSendEnd();
    FakePhone phone;
    comm::PhoneSetForTest(&phone, 1);
    device::PhoneMute(0, 0);
    device::PhoneMute(1, 0);
    comm::PhoneDialNumber("5551234");
    comm::PhoneSendEnd();
    phone.call_active = true;
    comm::PhoneSendEnd();
    phone.ready = false;
    comm::PhoneSendEnd();
    EXPECT_EQ(phone.calls, (std::vector<std::string>{"speech 1", "speech 0", "dial 5551234", "dial (none)", "hangup"}));
}

TEST_F(PhoneInterface, SignalBarsGrowLeftToRight) {
    using screen_probe::C;
    using screen_probe::Count;
    FakePhone phone;
    for (int level = 0; level <= 5; ++level) {
        SCOPED_TRACE(level);
        ui::FillRectColor(520, 98, 684, 129, 0xFFFFFF);
        phone.SetSignalLevel(level);
        phone.DrawSignalBars();
        static constexpr int kHeights[5] = {7, 11, 16, 20, 25};
        for (int bar = 0; bar < 5; ++bar) {
            const int expected = bar < level ? 3 * kHeights[bar] : 0;
            EXPECT_EQ(Count(559 + 7 * bar, 98, 3, 28, C(0x00BB00)), expected) << "bar " << bar;
        }
    }
    phone.SetSignalLevel(9);
    EXPECT_EQ(phone.SignalLevel(), 5);
}

}  // namespace

namespace {

// A number shown for an incoming caller replaces the dialled number; one longer than the
// pad holds is ignored.
TEST(PhoneScreens, ShowNumberKeepsAtMostFortyCharacters) {
    comm::PhoneShowNumber("5551234");
    EXPECT_STREQ(comm::PhoneDialledNumber(), "5551234");
    const std::string forty(40, '7');
    comm::PhoneShowNumber(forty.c_str());
    EXPECT_EQ(std::string(comm::PhoneDialledNumber()), forty);
    comm::PhoneShowNumber((forty + "1").c_str());
    EXPECT_EQ(std::string(comm::PhoneDialledNumber()), forty) << "too long: ignored";
    comm::PhoneShowNumber(nullptr);
    EXPECT_EQ(std::string(comm::PhoneDialledNumber()), forty);
}

// The ringer test's timer runs on the software-timer thread: asking the ringer to stop there
// returns at once, and the ringer thread is collected later.
TEST(PhoneScreens, RingerStopRequestDoesNotWait) {
    test_support::DeviceRoot root{"ringer"};
    test_support::FakePhone phone;
    phone.PhoneRingerStart();
    EXPECT_TRUE(phone.RingerRunning());
    const plat::Millis before = plat::now_ms();
    phone.RequestSoundStop();
    // The ringer thread moves the program clock too while it plays, so the clock may step a
    // little; a wait for the thread (up to 6 s) would show as seconds.
    EXPECT_LT(plat::now_ms() - before, 1000) << "no wait on the caller's thread";
    EXPECT_FALSE(phone.RingerRunning());
    phone.PhoneRingerStop();
    EXPECT_FALSE(phone.RingerRunning());
    // Without a ringer the requests do nothing.
    phone.RequestSoundStop();
    phone.PhoneRingerStop();
    phone.PhoneNotifyStop();
}

}  // namespace

namespace {

// Every status picture a back end draws exists in the status bar's size and has ink on it;
// the pictures differ from each other.
TEST(PhoneScreens, StatusPicturesExistAndDiffer) {
    using screen_probe::C;
    using screen_probe::Count;
    const int ids[] = {230, 231, 232, 233, 234, 235, 236, 237, 238, 266, 267, 268, 269};
    std::vector<std::vector<uint16_t>> seen;
    ui::FillRectColor(0, 0, 799, 599, ui::GRID_COLOR);
    for (size_t i = 0; i < std::size(ids); ++i) {
        SCOPED_TRACE(ids[i]);
        const plat::Bitmap bmp = ui::LoadPictureResource(ids[i]);
        ASSERT_TRUE(bmp.valid());
        EXPECT_EQ(bmp.width(), 35);
        EXPECT_EQ(bmp.height(), 31);
        const int x = 10 + 40 * static_cast<int>(i), y = 200;
        ui::DrawResourceBitmap(x, y, 35, 31, ids[i], 0, 0);
        EXPECT_GT(35 * 31 - Count(x, y, 35, 31, C(ui::GRID_COLOR)), 40) << "ink on it";
        std::vector<uint16_t> pixels;
        for (int yy = y; yy < y + 31; ++yy)
            for (int xx = x; xx < x + 35; ++xx) pixels.push_back(screen_probe::Px(xx, yy));
        for (const auto& other : seen) EXPECT_NE(pixels, other);
        seen.push_back(pixels);
    }
    if (const char* out = std::getenv("PHONE_PICTURES_PNG")) plat::screen().save_png(out);
}

}  // namespace
