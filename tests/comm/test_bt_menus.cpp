// The Bluetooth menus' rules: row counts by board and module, paging through the paired
// devices 14 at a time, the firmware a phone link needs, device row texts and the rows of
// "Connected Devices".
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "comm/BTModule.h"
#include "comm/bt_devices.h"
#include "comm/bt_menus.h"
#include "comm/bt_parse.h"

namespace {

TEST(BtMenuRows, FollowBoardAndModuleB) {
    const struct {
        bool board, module_b;
        int menu, speaker, test, phone_config;
    } cases[] = {
        {true, true, 10, 9, 12, 14},
        {true, false, 8, 9, 9, 14},
        // Without the Bluetooth hardware module B's rows never show, the test menu has one
        // row fewer and the phone configuration no Bluetooth beep row.
        {false, true, 8, 6, 11, 13},
        {false, false, 8, 6, 8, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "board " << c.board << " module B " << c.module_b);
        EXPECT_EQ(comm::BtMenuRows(c.board, c.module_b), c.menu);
        EXPECT_EQ(comm::BtSpeakerMenuRows(c.board), c.speaker);
        EXPECT_EQ(comm::BtTestMenuRows(c.board, c.module_b), c.test);
        EXPECT_EQ(comm::BtPhoneConfigRows(c.board), c.phone_config);
    }
}

// The phone configuration's status panel: the phone's name (when known, cut to the panel's
// width) over "Connected" and the messaging line only when the phone carries messages.
TEST(BtPhoneStatusLines, ConnectionNameAndMessaging) {
    const std::string long_name(40, 'x');
    const struct {
        const char* name;
        bool connected;
        std::string peer;
        int mode;
        std::vector<std::string> lines;
    } cases[] = {
        {"not connected", false, "Phone", 1, {"NC"}},
        {"connected, no name", true, "", 0, {"C"}},
        {"named, no messages", true, "My Phone", 0, {"My Phone", "C"}},
        {"messages on the hands-free link", true, "My Phone", 1, {"My Phone", "C", "TXT"}},
        {"messages on the serial link", true, "", 2, {"C", "TXT"}},
        {"long name", true, long_name, 0, {std::string(30, 'x'), "C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comm::BtPhoneStatusLines(c.connected, c.peer, c.mode, "C", "NC", "TXT"), c.lines);
    }
}

// A paired table of speakers and phones, restored after the test.
class PairedTable : public testing::Test {
protected:
    void SetUp() override {
        std::lock_guard<std::recursive_mutex> lk(comm::BtDevicesLock());
        saved_ = comm::g_BtTables;
        comm::g_BtTables = comm::BtTables{};
    }
    void TearDown() override {
        std::lock_guard<std::recursive_mutex> lk(comm::BtDevicesLock());
        comm::g_BtTables = saved_;
    }
    static void Fill(int speakers, int phones) {
        std::lock_guard<std::recursive_mutex> lk(comm::BtDevicesLock());
        int i = 0;
        auto add = [&i](uint16_t bits) {
            comm::BtDeviceRecord& r = comm::g_BtTables.paired[static_cast<size_t>(i)];
            char address[18];
            std::snprintf(address, sizeof address, "00:07:80:00:00:%02X", i);
            r.address = address;
            r.name = "Device " + std::to_string(i);
            r.profiles = static_cast<uint8_t>(bits);
            r.modules = 1;
            ++i;
        };
        // Interleaved so the visible list has to skip the phones.
        for (int n = 0; n < speakers || n < phones; ++n) {
            if (n < speakers) add(comm::BT_SPEAKER);
            if (n < phones) add(comm::BT_PHONE);
        }
    }
    comm::BtTables saved_;
};

TEST_F(PairedTable, TwentySpeakersPageFourteenThenSixThenBack) {
    Fill(20, 5);
    const int count = comm::BtCountPaired(comm::BT_SPEAKER);
    ASSERT_EQ(count, 20);
    int first = 0;
    EXPECT_EQ(comm::BtDevicePageRows(first, count), 14);
    first = comm::BtNextDevicePage(first, count);
    EXPECT_EQ(first, 14);
    EXPECT_EQ(comm::BtDevicePageRows(first, count), 6);
    // Every row of the second page is a speaker.
    for (int v = first; v < count; ++v) EXPECT_EQ(comm::BtPairedProfiles(v), comm::BT_SPEAKER) << v;
    first = comm::BtNextDevicePage(first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(comm::BtDevicePageRows(first, count), 14);
}

TEST_F(PairedTable, EveryPairedDeviceCountsWithoutProfileBits) {
    Fill(20, 5);
    EXPECT_EQ(comm::BtCountPaired(0), 25);
    EXPECT_EQ(comm::BtCountPaired(comm::BT_PHONE), 5);
    EXPECT_EQ(comm::BtCountPaired(comm::BT_SWITCH), 0);
}

TEST(BtDevicePaging, EdgeCounts) {
    const struct {
        int first, count, rows, next;
    } cases[] = {
        {0, 14, 14, 0},    // exactly one page: More Items stays on it
        {0, 15, 14, 14},
        {14, 15, 1, 0},
        {0, 1, 1, 0},
        {0, 0, 0, 0},
        {28, 32, 4, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(comm::BtDevicePageRows(c.first, c.count), c.rows) << c.first << " of " << c.count;
        EXPECT_EQ(comm::BtNextDevicePage(c.first, c.count), c.next) << c.first << " of " << c.count;
    }
}

TEST(BtPhoneCapable, NeedsVersionThreeAndBuild165) {
    const struct {
        int version[4];
        bool capable;
    } cases[] = {
        {{3, 0, 0, 165}, true},
        {{3, 2, 0, 170}, true},
        {{3, 0, 0, 164}, false},
        {{2, 9, 9, 400}, false},
        {{0, 0, 0, 0}, false},   // not read from the module yet
        {{4, 0, 0, 165}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(comm::BtPhoneCapable(c.version), c.capable) << c.version[0] << " build " << c.version[3];
}

TEST(BtDeviceRowText, NameOrAddressOverProfiles) {
    EXPECT_EQ(comm::BtDeviceRowText("Kitchen", "00:07:80:00:00:01", comm::BT_SPEAKER), "Kitchen\nSpeaker");
    EXPECT_EQ(comm::BtDeviceRowText("", "00:07:80:00:00:01", comm::BT_PHONE), "00:07:80:00:00:01\nPhone");
    EXPECT_EQ(comm::BtDeviceRowText("Desk", "00:07:80:00:00:02", comm::BT_COMPUTER | comm::BT_HID),
              "Desk\nHID | Computer Access");
}

TEST(BtConnectedLinks, ModuleAFirstThenB) {
    comm::BTProfile& a = comm::BtSpeakerProfile();
    comm::BTProfile& b = comm::BtHeadsetProfile();
    const struct {
        comm::BTProfile* a;
        bool a_up;
        comm::BTProfile* b;
        bool b_up;
        int rows;
        comm::BTProfile* first;
        comm::BTProfile* second;
    } cases[] = {
        {&a, true, &b, true, 2, &a, &b},
        {&a, true, &b, false, 1, &a, nullptr},
        {&a, false, &b, true, 1, &b, nullptr},     // B alone when A has no connected link
        {nullptr, false, &b, true, 1, &b, nullptr},
        {&a, false, &b, false, 0, nullptr, nullptr},
        {nullptr, false, nullptr, false, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        comm::BTProfile* out[2] = {nullptr, nullptr};
        const int rows = comm::BtConnectedLinks(c.a, c.a_up, c.b, c.b_up, out);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(out[0], c.first);
        EXPECT_EQ(out[1], c.second);
    }
}

}  // namespace
