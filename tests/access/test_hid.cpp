// The USB keyboard and mouse: the reports the translator makes from text and commands, as a
// computer reads them from the gadget's report files, the layouts, and the failures of a
// device that refuses, stays busy or is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "access/hid.h"
#include "access/hid_tables.h"
#include "access/mouse.h"
#include "frame/Settings.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "platform/window.h"
#include "support/device_root.h"

namespace {

using namespace access_methods;
using KeyReport = std::pair<int, int>;   // usage, modifiers

struct MouseReport {
    int buttons, dx, dy;
    bool operator==(const MouseReport&) const = default;
};

class HidTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        for (auto& t : frame::soft_timers) t = frame::SoftTimer{};
        frame::SettingsReset(frame::status);
        frame::IntSettingSet(frame::status.OutMethod, 1);
        frame::IntSettingSet(frame::status.Pacing, 0);
        HidHost = HidServices{};
        plat::hid_sim_status(-1);
        plat::hid_sim_busy(0);
        HidSetFunction(g_HidDevice, true);
        HidSetKeyboardLayout(0);
        HidTranslatorReset();
    }
    void TearDown() override {
        plat::hid_close();
        HidSetFunction(g_HidDevice, false);
        HidHost = HidServices{};
    }

    int Send(const std::string& text) {
        return HidSendText(g_HidDevice, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    }
    // The boot keyboard reports written so far, checked for their fixed bytes.
    std::vector<KeyReport> Keys() {
        const std::string bytes = root_.read("hidkbd.bin");
        EXPECT_EQ(bytes.size() % 8, 0u);
        std::vector<KeyReport> out;
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            EXPECT_EQ(bytes.substr(i + 3, 5), std::string(5, '\0'));
            EXPECT_EQ(bytes[i + 1], 0);
            out.push_back({static_cast<uint8_t>(bytes[i + 2]), static_cast<uint8_t>(bytes[i])});
        }
        return out;
    }
    std::vector<MouseReport> Mouse() {
        const std::string bytes = root_.read("hidmouse.bin");
        EXPECT_EQ(bytes.size() % 3, 0u);
        std::vector<MouseReport> out;
        for (size_t i = 0; i + 3 <= bytes.size(); i += 3)
            out.push_back({static_cast<uint8_t>(bytes[i]), static_cast<int8_t>(bytes[i + 1]), static_cast<int8_t>(bytes[i + 2])});
        return out;
    }

    test_support::DeviceRoot root_{"hid"};
};

TEST_F(HidTest, PlainTextBecomesKeyPressesThroughTheLayout) {
    // Shift is pressed alone before a shifted key and lifted alone after it; the closing
    // release leaves no key down.
    EXPECT_EQ(Send("Ab"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0, 0x02}, {0x04, 0x02}, {0, 0x02}, {0, 0}, {0x05, 0}, {0, 0}}));
}

TEST_F(HidTest, RepeatedCharactersAreSeparatePresses) {
    EXPECT_EQ(Send("aa"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0x04, 0}, {0, 0}, {0x04, 0}, {0, 0}}));
}

TEST_F(HidTest, CharactersWithoutAKeyAreTypedAsAltCodes) {
    // 233 has a repeated digit: each 3 is a press of its own, or the computer reads "023";
    // the last digit is lifted before Alt, which types the character.
    EXPECT_EQ(Send("\xE9"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0, 0x04}, {0x62, 0x04}, {0x5A, 0x04}, {0x5B, 0x04}, {0, 0x04},
                                              {0x5B, 0x04}, {0, 0x04}, {0, 0}, {0, 0}}));
}

TEST_F(HidTest, LayoutsWithDeadKeysPressTheAccentFirst) {
    HidSetKeyboardLayout(2);   // German: é is the acute dead key, then e
    EXPECT_EQ(Send("\xE9"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0x2E, 0}, {0x08, 0}, {0, 0}}));
}

TEST_F(HidTest, ModifierCommands) {
    struct Case {
        const char* text;
        std::vector<KeyReport> reports;
    };
    const Case cases[] = {
        // lock shift, then a: the a key with Shift; the lock lasts past the send
        {"\x1b,lock,shift.a", {{0, 0x02}, {0x04, 0x02}, {0, 0x02}}},
        // a release with no names lets go of every modifier
        {"\x1b,lock,ctrl,alt.\x1b,rel.", {{0, 0x01}, {0, 0x05}, {0, 0}, {0, 0}}},
        // an unknown name ends the names: ctrl is locked, the rest is ignored
        {"\x1b,lock,ctrl,bogus,shift.", {{0, 0x01}, {0, 0x01}}},
        // combine: the rest of the command pressed with the named modifiers, once
        {"\x1b,combine,ctrl,c.x", {{0, 0x01}, {0x06, 0x01}, {0, 0x01}, {0, 0}, {0x1B, 0}, {0, 0}}},
        // a named key; a name the table lacks is typed by its first character's Alt code
        {"\x1b" "esc.", {{0x29, 0}, {0, 0}}},
        {"\x1b" "f12.", {{0x45, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HidTranslatorReset();
        root_.write("hidkbd.bin", "");
        EXPECT_EQ(Send(c.text), 1);
        EXPECT_EQ(Keys(), c.reports);
    }
}

TEST_F(HidTest, OverlongCommandsAreDroppedToTheirEnd) {
    // 70 characters after ESC: nothing of it reaches the computer; "b" after the "." does.
    const std::string text = "\x1b" + std::string(70, 'x') + ".b";
    EXPECT_EQ(Send(text), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0x05, 0}, {0, 0}}));
}

TEST_F(HidTest, MouseCommands) {
    struct Case {
        const char* command;
        std::vector<MouseReport> reports;
    };
    const Case cases[] = {
        {",move,300,0", {{0, 127, 0}, {0, 127, 0}, {0, 46, 0}}},
        {",move,+4,+4", {{0, 4, 4}}},
        {",move,0,0", {{0, 0, 0}}},
        {",click,right", {{2, 0, 0}, {0, 0, 0}}},
        {",dblclick", {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        {",moulock", {{1, 0, 0}}},
        {",bogus", {}},
        // beyond any screen: held at 9999 a direction, no flood
        {",move,99999999999999999999,-5", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        HidTranslatorReset();
        root_.write("hidmouse.bin", "");
        EXPECT_EQ(Send(std::string("\x1b") + c.command + "."), 1);
        if (std::string(c.command).find("9999999") != std::string::npos) {
            const auto m = Mouse();
            ASSERT_EQ(m.size(), 79u);   // ceil(9999 / 127)
            int sum = 0;
            for (const auto& r : m) sum += r.dx;
            EXPECT_EQ(sum, 9999);
            EXPECT_EQ(m.front().dy, -5);
        } else {
            EXPECT_EQ(Mouse(), c.reports);
        }
    }
    // A pressed button is held through moves until released.
    HidTranslatorReset();
    root_.write("hidmouse.bin", "");
    EXPECT_EQ(Send("\x1b,moulock,left.\x1b,move,1,2.\x1b,mourel."), 1);
    EXPECT_EQ(Mouse(), (std::vector<MouseReport>{{1, 0, 0}, {1, 1, 2}, {0, 0, 0}}));
}

TEST_F(HidTest, ClosedOrRefusingDeviceFails) {
    // Without the device nothing counts as sent.
    plat::hid_close();
    HidSetFunction(g_HidDevice, false);
    EXPECT_EQ(Send("a"), 0);
    EXPECT_EQ(HidMouseMove(5, 5), 0);

    // A device that answers busy is retried; a short busy spell only delays the report.
    HidSetFunction(g_HidDevice, true);
    plat::hid_sim_busy(3);
    EXPECT_EQ(Send("a"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0x04, 0}, {0, 0}}));

    // Busy for good: after a second the busy panel opens and the user's Cancel ends the send.
    HidHost.wait_step = [](int kind, bool) {
        static int n = 0;
        if (kind == 0) return false;
        return ++n >= 3;
    };
    plat::hid_sim_busy(1 << 30);
    const plat::Millis start = plat::now_ms();
    EXPECT_EQ(Send("b"), -1);
    EXPECT_GE(plat::now_ms() - start, 1000);
}

TEST_F(HidTest, AReportFileThatTakesNoMoreFailsTheSend) {
    // The reports of a send are written together at its end; a file that cannot grow (here
    // held to 4 KB) fails the send instead of counting its reports as sent.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto old_handler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = Send(std::string(2000, 'a'));
    const int after = Send("b");   // the file is full: the next send fails too
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(after, 0);
    EXPECT_LE(root_.read("hidkbd.bin").size(), 4096u);
}

TEST_F(HidTest, MovementStepsNeverCutIntoText) {
    // The window's steps of continuous movement (another thread) and text typed into the
    // computer share the translator: each send passes it whole. A step that meets text being
    // typed is dropped (the next step follows); the text is typed as if no step were made.
    MouseHost.puts = [](const char* t) {
        return HidSendText(g_HidDevice, reinterpret_cast<const uint8_t*>(t), static_cast<int>(strlen(t)));
    };
    std::string text;
    while (text.size() < 8000) text += "\x1b,lock,shift.hello\x1b,rel. World ";
    ASSERT_EQ(Send(text), 1);
    const std::string alone = root_.read("hidkbd.bin");
    root_.write("hidkbd.bin", "");

    constexpr int kRounds = 20;
    MouseGo(3, 4);   // down and right, 4 a step
    std::atomic<bool> typing{true};
    std::thread window([&] {
        while (typing) MouseGoStep(plat::pack_point(4, 4));
    });
    for (int round = 0; round < kRounds; ++round) EXPECT_EQ(Send(text), 1);
    typing = false;
    window.join();
    MouseGoStep(plat::pack_point(4, 4));   // with no text going, a step goes out
    MouseStop();
    MouseHost = MouseServices{};

    // Between the texts only the steps' closing key releases (all-zero reports) may stand.
    const std::string kbd = root_.read("hidkbd.bin");
    const std::string empty(8, '\0');
    size_t at = 0;
    for (int round = 0; round < kRounds; ++round) {
        while (kbd.compare(at, 8, empty) == 0) at += 8;
        ASSERT_EQ(kbd.compare(at, alone.size(), alone), 0) << "text " << round << " was cut into at byte " << at;
        at += alone.size();
    }
    while (at < kbd.size() && kbd.compare(at, 8, empty) == 0) at += 8;
    EXPECT_EQ(at, kbd.size());
    const auto mouse = Mouse();
    ASSERT_FALSE(mouse.empty());
    for (const MouseReport& m : mouse) EXPECT_EQ(m, (MouseReport{0, 4, 4}));
}

TEST_F(HidTest, HostIniPathsThatAreNoUsableDevice) {
    // host.ini naming a folder, a path that does not exist, a device that refuses every write,
    // or a terminal whose other end is gone: the send ends at once with 0, nothing hangs.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    root_.add_folder("afolder");
    struct Case {
        std::string keyboard;
        bool opens;
    };
    const Case cases[] = {
        {root_.path().string() + "/afolder", false},
        {root_.path().string() + "/no/such/folder/hidg0", false},
        {"/dev/full", true},
        {slave, true},   // its master is closed below, once the device is open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyboard);
        plat::hid_close();
        HidSetFunction(g_HidDevice, false);
        root_.write("host.ini", "HIDKBD=" + c.keyboard + "\nHIDMOUSE=/dev/full\n");
        HidSetFunction(g_HidDevice, true);
        EXPECT_EQ(plat::hid_is_open(), c.opens);
        if (c.keyboard == slave) close(master);
        const plat::Millis start = plat::now_ms();
        EXPECT_EQ(Send("ab"), 0);
        EXPECT_EQ(HidMouseMove(300, 0), 0);
        EXPECT_LT(plat::now_ms() - start, 1000);
    }
    root_.write("host.ini", "");
}

TEST_F(HidTest, StoppedComputerHoldsTheSendUntilAbandoned) {
    static std::vector<int> kinds;
    kinds.clear();
    HidHost.wait_step = [](int kind, bool) {
        kinds.push_back(kind);
        return kind != 0 && kinds.size() >= 4;
    };
    plat::hid_sim_status(0x0B);   // ready, but the computer takes no data
    EXPECT_EQ(Send("ab"), -1);
    EXPECT_EQ(Keys(), std::vector<KeyReport>{});
    EXPECT_EQ(kinds, (std::vector<int>{2, 2, 2, 2, 0}));
    // The busy kind of the wait.
    kinds.clear();
    plat::hid_sim_status(0x0F);
    EXPECT_EQ(Send("a"), -1);
    EXPECT_EQ(kinds.front(), 1);
    // A send that may not wait (a movement step) opens no panel: it is dropped.
    kinds.clear();
    plat::hid_sim_status(0x0B);
    {
        HidNoWaitScope no_wait;
        EXPECT_EQ(Send("\x1b,move,4,4."), 0);
    }
    EXPECT_TRUE(kinds.empty());
    EXPECT_TRUE(Mouse().empty());
    // A device that stops being ready ends the send with 0.
    plat::hid_sim_status(0x01);
    EXPECT_EQ(Send("a"), 0);
}

// The wait for a stopped or busy computer is a rest of the program (its steps say they wait);
// the step between paced characters once the panel is up is none: the send goes on after it.
TEST_F(HidTest, OnlyTheWaitsForTheComputerAreRests) {
    static std::vector<std::pair<int, bool>> steps;
    steps.clear();
    HidHost.wait_step = [](int kind, bool waiting) {
        steps.push_back({kind, waiting});
        if (steps.size() == 3) plat::hid_sim_status(0x03);   // the computer takes data again
        return false;
    };
    frame::IntSettingSet(frame::status.Pacing, 1);
    plat::hid_sim_status(0x0B);
    EXPECT_EQ(Send("ab"), 1);
    EXPECT_EQ(Keys(), (std::vector<KeyReport>{{0x04, 0}, {0x05, 0}, {0, 0}}));
    using Steps = std::vector<std::pair<int, bool>>;
    EXPECT_EQ(steps, (Steps{{2, true}, {2, true}, {2, true}, {2, false}, {2, false}, {0, false}}));

    // A report answered busy for over a second: the busy wait's steps wait.
    steps.clear();
    frame::IntSettingSet(frame::status.Pacing, 0);
    plat::hid_sim_busy(300);
    EXPECT_EQ(Send("c"), 1);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), (std::pair<int, bool>{0, false}));
    steps.pop_back();
    ASSERT_FALSE(steps.empty());
    for (const auto& step : steps) EXPECT_EQ(step, (std::pair<int, bool>{1, true}));
}

// A long mixed text: letters, digits, punctuation, every byte above 127 (dead keys and Alt
// codes), control characters, line ends, modifier and mouse commands, a cut-off command.
std::string LongMixedText() {
    static const char* const kPieces[] = {
        "The quick brown fox ", "JUMPS over 13 lazy dogs", "0123456789", " (x+y)/2 = 50%! ", "aa", "\r\n", "\t",
        "\x1b,lock,shift.abc\x1b,rel.", "\x1b,combine,ctrl,c.", "\x1b,hold,alt.x", "\x1b,move,300,-20.",
        "\x1b,click,right.", "\x1b,moulock.\x1b,move,-5,5.\x1b,mourel.", "\x1b" "f5.", "\x1b,goto,+100,+50.",
        "\x1b" "bogusname.", "@#~`^{}[]|\\<>", "\x01\x02\x1f", "\x1b,dblclick.", "\x1b,lock,ralt,ctrl.q\x1b,rel,ctrl.",
    };
    std::string text;
    uint32_t seed = 12345;
    int high = 128;
    while (text.size() < 65536) {
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = (seed >> 16) % 24;
        if (pick < 20) {
            text += kPieces[pick];
        } else {
            text += static_cast<char>(high);   // the upper half in turn
            high = high == 255 ? 128 : high + 1;
        }
    }
    return text;
}

// FNV-1a over the bytes of a report file.
uint64_t Fnv(const std::string& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

TEST_F(HidTest, LongTextsGiveTheSameReportsSentWholeOrByCharacter) {
    // The reports of 64 KB of mixed text in every layout: the same whether the text goes as one
    // send or character by character (each report written on its own), and the same as the
    // translator wrote before its writes were gathered (the sizes and digests below; they changed
    // since when backslash and "]" got their keys instead of Alt codes, and when the US, French
    // and Spanish layouts got the national keyboard's keys for "<", "@", "~" and the brackets).
    const std::string text = LongMixedText();
    struct Expected {
        size_t kbd_size, mouse_size;
        uint64_t kbd_hash, mouse_hash;
    };
    const Expected kExpected[NUM_KBD_LAYOUTS] = {
        {364240, 20559, 0x7D54E0E69804C94Full, 0xF1F24B0364846F17ull},
        {348792, 20559, 0x603903873B49F359ull, 0xF1F24B0364846F17ull},
        {343312, 20559, 0xF128A7B31729476Full, 0xF1F24B0364846F17ull},
        {354008, 20559, 0x75B657E6C43C0A67ull, 0xF1F24B0364846F17ull},
        {327752, 20559, 0xE73D3D26814C9796ull, 0xF1F24B0364846F17ull},
        {358136, 20559, 0x197D4D7437ECE370ull, 0xF1F24B0364846F17ull},
        {356496, 20559, 0xE794844A54D4D10Aull, 0xF1F24B0364846F17ull},
        {344192, 20559, 0x370F16AB38AA1667ull, 0xF1F24B0364846F17ull},
        {354408, 20559, 0xE3CA201A4AAE676Full, 0xF1F24B0364846F17ull},
        {337584, 20559, 0xC595FDF3AA954014ull, 0xF1F24B0364846F17ull},
        {354680, 20559, 0x786356B4A2D1702Cull, 0xF1F24B0364846F17ull},
        {335944, 20559, 0xF6B402342F32895Eull, 0xF1F24B0364846F17ull},
    };
    for (int layout = 0; layout < NUM_KBD_LAYOUTS; ++layout) {
        SCOPED_TRACE(testing::Message() << "layout " << layout);
        HidSetKeyboardLayout(layout);
        HidTranslatorReset();
        root_.write("hidkbd.bin", "");
        root_.write("hidmouse.bin", "");
        EXPECT_EQ(Send(text), 1);
        const std::string kbd = root_.read("hidkbd.bin"), mouse = root_.read("hidmouse.bin");

        HidTranslatorReset();
        root_.write("hidkbd.bin", "");
        root_.write("hidmouse.bin", "");
        for (char c : text) {
            if (c != '\n') HidSendChar(static_cast<uint8_t>(c));
        }
        HidSendChar(0);
        EXPECT_TRUE(root_.read("hidkbd.bin") == kbd);
        EXPECT_TRUE(root_.read("hidmouse.bin") == mouse);
        EXPECT_EQ(kbd.size(), kExpected[layout].kbd_size);
        EXPECT_EQ(mouse.size(), kExpected[layout].mouse_size);
        EXPECT_EQ(Fnv(kbd), kExpected[layout].kbd_hash);
        EXPECT_EQ(Fnv(mouse), kExpected[layout].mouse_hash);
    }
    HidSetKeyboardLayout(0);
}

TEST(HidLayouts, TellingEntries) {
    struct Case {
        int layout;
        uint8_t code;
        uint32_t entry;   // usage | mods << 8 | dead << 16 | dead mods << 24
    };
    const Case cases[] = {
        {0, 'a', 0x04},          {0, 'A', 0x0204},        {0, '@', 0x021F},        {0, 8, 0x2A},
        {0, 9, 0x2B},            {0, 13, 0x28},           {0, 27, 0x29},           {1, '@', 0x0234},
        {1, 0xA3, 0x0220},       {1, 0x80, 0x4021},       {1, 0xE9, 0x4008},       {2, 'y', 0x1D},
        {2, 'z', 0x1C},          {2, '@', 0x4014},        {2, 0xFC, 0x2F},         {2, 0xE9, 0x2E0008},
        {2, 0xE8, 0x022E0008},   {2, 0xEA, 0x350008},     {3, 'y', 0x1D},          {3, 'z', 0x1C},
        {3, 0xE9, 0x402D0008},   {3, 0xE7, 0x0221},       {4, 'a', 0x14},          {4, 'q', 0x04},
        {4, 'z', 0x1A},          {4, 0xE9, 0x1F},         {4, 0xE7, 0x26},         {5, 0xE9, 0x38},
        {5, 0xE7, 0x300006},     {6, '@', 0x401F},        {6, 0xE9, 0x2E0008},     {7, 0xF1, 0x33},
        {7, 0xE7, 0x32},         {7, 0xFC, 0x02340018},   {8, '@', 0x35},          {8, 0xF1, 0x022E0011},
        {9, 0xE9, 0x022F},       {9, 0xE7, 0x0233},       {9, '@', 0x4033},        {10, 0xE9, 0x2E0008},
        {10, 0xF1, 0x40300011},  {11, 'y', 0x1D},         {11, 'z', 0x1C},         {11, '@', 0x4019},
        {11, 0x80, 0x4008},
        // rows whose comment characters once upset the table generator
        {0, '[', 0x2F},          {0, '\\', 0x31},         {0, ']', 0x30},          {2, '\\', 0x402D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " code 0x" << std::hex << int(c.code));
        EXPECT_EQ(HidLayoutEntry(c.layout, c.code), c.entry);
    }
    for (int code = 128; code < 256; ++code) EXPECT_EQ(HidLayoutEntry(0, static_cast<uint8_t>(code)), 0u);
    EXPECT_EQ(HidLayoutEntry(12, 'a'), 0u);
}

// A layout entry as its presses: "dead UU/MM then UU/MM" (usage/modifier byte).
std::string Keystroke(uint32_t entry) {
    char text[40];
    if (entry >> 16)
        snprintf(text, sizeof text, "dead %02X/%02X then %02X/%02X", entry >> 16 & 0xFF, entry >> 24,
                 entry & 0xFF, entry >> 8 & 0xFF);
    else
        snprintf(text, sizeof text, "%02X/%02X", entry & 0xFF, entry >> 8 & 0xFF);
    return text;
}

// Every printable ASCII character of a layout is typed with the key and level the national
// keyboard marks it on, and no other: a key the host's keyboard lacks, or an AltGr level only
// one operating system's variant of the layout has, makes the host type another character.
TEST(HidLayouts, PrintableAsciiAsTheNationalKeyboardMarksIt) {
    struct Key {
        uint8_t usage;
        const char* levels;   // plain, Shift, right Alt; a blank for none or a non-ASCII character
    };
    struct Keyboard {
        int layout;
        const char* name;
        std::vector<Key> keys;
        const char* dead;   // the characters whose key is a dead key: typed with the space bar after it
    };
    const Keyboard keyboards[] = {
        {0, "US", {
            {0x35, "`~"}, {0x1E, "1!"}, {0x1F, "2@"}, {0x20, "3#"}, {0x21, "4$"}, {0x22, "5%"}, {0x23, "6^"},
            {0x24, "7&"}, {0x25, "8*"}, {0x26, "9("}, {0x27, "0)"}, {0x2D, "-_"}, {0x2E, "=+"},
            {0x14, "qQ"}, {0x1A, "wW"}, {0x08, "eE"}, {0x15, "rR"}, {0x17, "tT"}, {0x1C, "yY"}, {0x18, "uU"},
            {0x0C, "iI"}, {0x12, "oO"}, {0x13, "pP"}, {0x2F, "[{"}, {0x30, "]}"}, {0x31, "\\|"},
            {0x04, "aA"}, {0x16, "sS"}, {0x07, "dD"}, {0x09, "fF"}, {0x0A, "gG"}, {0x0B, "hH"}, {0x0D, "jJ"},
            {0x0E, "kK"}, {0x0F, "lL"}, {0x33, ";:"}, {0x34, "'\""},
            {0x1D, "zZ"}, {0x1B, "xX"}, {0x06, "cC"}, {0x19, "vV"}, {0x05, "bB"}, {0x11, "nN"}, {0x10, "mM"},
            {0x36, ",<"}, {0x37, ".>"}, {0x38, "/?"},
        }, ""},
        {1, "UK", {
            {0x35, "`"}, {0x1E, "1!"}, {0x1F, "2\""}, {0x20, "3"}, {0x21, "4$"}, {0x22, "5%"}, {0x23, "6^"},
            {0x24, "7&"}, {0x25, "8*"}, {0x26, "9("}, {0x27, "0)"}, {0x2D, "-_"}, {0x2E, "=+"},
            {0x14, "qQ"}, {0x1A, "wW"}, {0x08, "eE"}, {0x15, "rR"}, {0x17, "tT"}, {0x1C, "yY"}, {0x18, "uU"},
            {0x0C, "iI"}, {0x12, "oO"}, {0x13, "pP"}, {0x2F, "[{"}, {0x30, "]}"},
            {0x04, "aA"}, {0x16, "sS"}, {0x07, "dD"}, {0x09, "fF"}, {0x0A, "gG"}, {0x0B, "hH"}, {0x0D, "jJ"},
            {0x0E, "kK"}, {0x0F, "lL"}, {0x33, ";:"}, {0x34, "'@"}, {0x32, "#~"},
            {0x64, "\\|"}, {0x1D, "zZ"}, {0x1B, "xX"}, {0x06, "cC"}, {0x19, "vV"}, {0x05, "bB"}, {0x11, "nN"},
            {0x10, "mM"}, {0x36, ",<"}, {0x37, ".>"}, {0x38, "/?"},
        }, ""},
        {2, "German", {
            {0x35, "^"}, {0x1E, "1!"}, {0x1F, "2\""}, {0x20, "3"}, {0x21, "4$"}, {0x22, "5%"}, {0x23, "6&"},
            {0x24, "7/{"}, {0x25, "8(["}, {0x26, "9)]"}, {0x27, "0=}"}, {0x2D, " ?\\"}, {0x2E, " `"},
            {0x14, "qQ@"}, {0x1A, "wW"}, {0x08, "eE"}, {0x15, "rR"}, {0x17, "tT"}, {0x1C, "zZ"}, {0x18, "uU"},
            {0x0C, "iI"}, {0x12, "oO"}, {0x13, "pP"}, {0x30, "+*~"},
            {0x04, "aA"}, {0x16, "sS"}, {0x07, "dD"}, {0x09, "fF"}, {0x0A, "gG"}, {0x0B, "hH"}, {0x0D, "jJ"},
            {0x0E, "kK"}, {0x0F, "lL"}, {0x32, "#'"},
            {0x64, "<>|"}, {0x1D, "yY"}, {0x1B, "xX"}, {0x06, "cC"}, {0x19, "vV"}, {0x05, "bB"}, {0x11, "nN"},
            {0x10, "mM"}, {0x36, ",;"}, {0x37, ".:"}, {0x38, "-_"},
        }, "^`"},
        {4, "French", {
            {0x1E, "&1"}, {0x1F, " 2~"}, {0x20, "\"3#"}, {0x21, "'4{"}, {0x22, "(5["}, {0x23, "-6|"},
            {0x24, " 7`"}, {0x25, "_8\\"}, {0x26, " 9^"}, {0x27, " 0@"}, {0x2D, ") ]"}, {0x2E, "=+}"},
            {0x14, "aA"}, {0x1A, "zZ"}, {0x08, "eE"}, {0x15, "rR"}, {0x17, "tT"}, {0x1C, "yY"}, {0x18, "uU"},
            {0x0C, "iI"}, {0x12, "oO"}, {0x13, "pP"}, {0x30, "$"},
            {0x04, "qQ"}, {0x16, "sS"}, {0x07, "dD"}, {0x09, "fF"}, {0x0A, "gG"}, {0x0B, "hH"}, {0x0D, "jJ"},
            {0x0E, "kK"}, {0x0F, "lL"}, {0x33, "mM"}, {0x34, " %"}, {0x32, "*"},
            {0x64, "<>"}, {0x1D, "wW"}, {0x1B, "xX"}, {0x06, "cC"}, {0x19, "vV"}, {0x05, "bB"}, {0x11, "nN"},
            {0x10, ",?"}, {0x36, ";."}, {0x37, ":/"}, {0x38, "!"},
        }, ""},
        {7, "Spanish", {
            {0x35, "  \\"}, {0x1E, "1!|"}, {0x1F, "2\"@"}, {0x20, "3 #"}, {0x21, "4$~"}, {0x22, "5%"},
            {0x23, "6&"}, {0x24, "7/"}, {0x25, "8("}, {0x26, "9)"}, {0x27, "0="}, {0x2D, "'?"},
            {0x14, "qQ"}, {0x1A, "wW"}, {0x08, "eE"}, {0x15, "rR"}, {0x17, "tT"}, {0x1C, "yY"}, {0x18, "uU"},
            {0x0C, "iI"}, {0x12, "oO"}, {0x13, "pP"}, {0x2F, "`^["}, {0x30, "+*]"},
            {0x04, "aA"}, {0x16, "sS"}, {0x07, "dD"}, {0x09, "fF"}, {0x0A, "gG"}, {0x0B, "hH"}, {0x0D, "jJ"},
            {0x0E, "kK"}, {0x0F, "lL"}, {0x34, "  {"}, {0x32, "  }"},
            {0x64, "<>"}, {0x1D, "zZ"}, {0x1B, "xX"}, {0x06, "cC"}, {0x19, "vV"}, {0x05, "bB"}, {0x11, "nN"},
            {0x10, "mM"}, {0x36, ",;"}, {0x37, ".:"}, {0x38, "-_"},
        }, "`^"},
    };
    const uint8_t kLevelMods[] = {0x00, 0x02, 0x40};
    const uint32_t kSpace = 0x2C;
    for (const Keyboard& k : keyboards) {
        SCOPED_TRACE(k.name);
        uint32_t want[128] = {};
        want[static_cast<uint8_t>(' ')] = kSpace;
        for (const Key& key : k.keys) {
            for (int level = 0; key.levels[level]; ++level) {
                const uint8_t c = static_cast<uint8_t>(key.levels[level]);
                if (c == ' ') continue;
                ASSERT_EQ(want[c], 0u) << "'" << char(c) << "' on two keys of the table";
                want[c] = strchr(k.dead, c) ? kSpace | uint32_t(key.usage) << 16 | uint32_t(kLevelMods[level]) << 24
                                            : key.usage | uint32_t(kLevelMods[level]) << 8;
            }
        }
        for (uint8_t c = 0x20; c < 0x7F; ++c) {
            SCOPED_TRACE(testing::Message() << "'" << char(c) << "'");
            ASSERT_NE(want[c], 0u) << "missing from the table";
            EXPECT_EQ(Keystroke(HidLayoutEntry(k.layout, c)), Keystroke(want[c]));
        }
    }
}

TEST(HidLayouts, LayoutIndexOutOfRangeKeepsTheCurrentOne) {
    HidSetKeyboardLayout(4);
    HidSetKeyboardLayout(12);
    HidSetKeyboardLayout(-1);
    EXPECT_EQ(HidKeyboardLayout(), 4);
    HidSetKeyboardLayout(0);
}

TEST(HidNames, LookupIsCaseInsensitiveAndWhole) {
    uint8_t usage = 0, mods = 0;
    EXPECT_TRUE(HidKeyByName("-PgDn", &usage, &mods));
    EXPECT_EQ(usage, 0x4E);
    EXPECT_TRUE(HidKeyByName("rightwinkey", &usage, &mods));
    EXPECT_EQ(usage, 0);
    EXPECT_EQ(mods, 0x80);
    EXPECT_FALSE(HidKeyByName("pgd", &usage, &mods));
    uint8_t bit = 0;
    EXPECT_EQ(HidModifierPrefix("RShift,x", &bit), 6);
    EXPECT_EQ(bit, 0x20);
    EXPECT_EQ(HidModifierPrefix("lalt", &bit), 4);   // "alt" does not begin it: "lalt" does
    EXPECT_EQ(HidModifierPrefix("xyz", &bit), 0);
}

}  // namespace
