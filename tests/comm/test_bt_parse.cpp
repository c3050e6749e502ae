// The Bluetooth module protocol's text: reply keywords, the configuration dump's count, class
// of device, inquiry lines, the banner and switch reports; and the paired-device file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/bt_devices.h"
#include "comm/bt_parse.h"
#include "platform/files.h"
#include "support/device_root.h"

namespace {

using comm::BtReply;

// Several keywords begin with another one: INQUIRY_PARTIAL with INQUIRY, NAME ERROR with NAME,
// HFP-AG with HFP. The table holds both of each pair, so a classifier that tried the shorter word
// first would fail here. A keyword further along does not count: "HFP 3 READY" is Hfp, and "SET BT
// NAME x" is None.
TEST(BtReplyKeywords, FirstMatchingKeywordWinsWithoutCase) {
    const struct {
        const char* line;
        BtReply reply;
    } cases[] = {
        {"READY.\r\n", BtReply::Ready},
        {"ready.\r\n", BtReply::Ready},
        {"INQUIRY_PARTIAL 00:07:80:00:00:01 21fba\r\n", BtReply::InquiryPartial},
        {"INQUIRY 3\r\n", BtReply::Inquiry},
        {"NAME ERROR 0x1 00:07:80:00:00:01\r\n", BtReply::NameError},
        {"NAME 00:07:80:00:00:01 \"x\"\r\n", BtReply::Name},
        {"HFP-AG 1 READY\r\n", BtReply::HfpAg},
        {"HFP 3 READY\r\n", BtReply::Hfp},
        {"NO CARRIER 0 ERROR 0\r\n", BtReply::NoCarrier},
        {"SYNTAX ERROR\r\n", BtReply::SyntaxError},
        {"WRAP THOR AI (3.1.0 build 170)\r\n", BtReply::Wrap},
        {"SET BT NAME x\r\n", BtReply::None},
        {"", BtReply::None},
    };
    for (const auto& c : cases) EXPECT_EQ(comm::BtClassifyReply(c.line), c.reply) << c.line;
}

TEST(BtReplyWords, QuotedNameKeepsItsBlanks) {
    // The keyword is not counted as a word, so word 0 is the address. The quotes are dropped, but
    // the blank between them does not split the name.
    const comm::BtWords w = comm::BtSplitReply("NAME 00:07:80:00:00:01 \"Test Switch\"\r\n", BtReply::Name);
    ASSERT_EQ(w.count, 2);
    EXPECT_EQ(w.word[0], "00:07:80:00:00:01");
    EXPECT_EQ(w.word[1], "Test Switch");
    // rest_after_first keeps what follows the link number as one text, without the line ending.
    const comm::BtWords c = comm::BtSplitReply("CONNECT 2 SCO 0\r\n", BtReply::Connect);
    EXPECT_EQ(comm::BtLinkId(c.word[0]), 2);
    EXPECT_EQ(c.rest_after_first, "SCO 0");
    // A number outside the range of link ids gives -1, the same as text that is not a number, so
    // callers have one value to check before using the id.
    EXPECT_EQ(comm::BtLinkId("255"), -1);
    EXPECT_EQ(comm::BtLinkId("x1"), -1);
}

TEST(BtClassOfDevice, ProfileBits) {
    // Bits 8 to 12 are all ones in both 0x21FBA and 0x21FB5, so the major class is 31 for each and
    // only the low byte tells a computer from a switch.
    EXPECT_EQ(comm::BtClassProfiles(0x21FBA), comm::BT_COMPUTER);
    EXPECT_EQ(comm::BtClassProfiles(0x21FB5), comm::BT_SWITCH);
    // The major class is (0x5A020C >> 8) & 0x1F = 2; the service bits above it must not change the
    // result.
    EXPECT_EQ(comm::BtClassProfiles(0x5A020C), comm::BT_PHONE);   // major class 2
    EXPECT_EQ(comm::BtClassProfiles(0x200404), comm::BT_SPEAKER); // major class 4
    EXPECT_EQ(comm::BtClassProfiles(0x00010C), comm::BT_SERIAL);  // major class 1
}

TEST(BtInquiry, CountAndDeviceLines) {
    comm::BtInquiryLine q = comm::BtParseInquiry("INQUIRY 3\r\n");
    EXPECT_EQ(q.kind, comm::BtInquiryLine::Count);
    EXPECT_EQ(q.count, 3);
    // The same keyword carries either a count or a device. The class is hexadecimal without a
    // prefix, so 21fba reads as 0x21FBA.
    q = comm::BtParseInquiry("INQUIRY 00:07:80:00:00:01 21fba\r\n");
    EXPECT_EQ(q.kind, comm::BtInquiryLine::Device);
    EXPECT_EQ(q.address, "00:07:80:00:00:01");
    EXPECT_EQ(q.class_of_device, 0x21FBAu);
    // Two digits are no count, and "INQUIRY_PARTIAL" is not an inquiry line.
    EXPECT_EQ(comm::BtParseInquiry("INQUIRY 12\r\n").kind, comm::BtInquiryLine::Invalid);
    EXPECT_EQ(comm::BtParseInquiry("INQUIRY_PARTIAL 00:07:80:00:00:01 21fba\r\n").kind, comm::BtInquiryLine::Invalid);
    EXPECT_EQ(comm::BtParseInquiry("INQUIRY 00:07:80 21fba\r\n").kind, comm::BtInquiryLine::Invalid);
}

TEST(BtBanner, VersionFromTheBrackets) {
    int v[4];
    EXPECT_TRUE(comm::BtParseBanner("WRAP THOR AI (3.1.0 build 170)\r\n", v));
    EXPECT_EQ(v[0], 3);
    EXPECT_EQ(v[3], 170);
    // The array still holds 3 from the banner before, so the 0 below shows that a failed parse
    // clears the version instead of leaving the old one.
    EXPECT_FALSE(comm::BtParseBanner("WRAP THOR AI (3.1\r\n", v));
    EXPECT_EQ(v[0], 0);
}

// A full dump as the module prints it once configured.
const std::vector<std::string> kFullDump = {
    "SET BT BDADDR 00:07:80:aa:bb:cc\r\n", "SET BT NAME ZYN Tolvern\r\n",    "SET BT AUTH * 8395\r\n",
    "SET BT CLASS 200408\r\n",             "SET BT PAGEMODE 0 2800 0\r\n",  "SET BT ROLE 0 0 2800\r\n",
    "SET BT SNIFF 0 20 1 8\r\n",           "SET CONTROL CD 100 1\r\n",      "SET CONTROL CONFIG 11B0\r\n",
    "SET CONTROL ECHO 5\r\n",              "SET CONTROL ESCAPE 43 80 1\r\n", "SET CONTROL GAIN 10 1f\r\n",
    "SET PROFILE HFP ON\r\n",              "SET PROFILE HFP-AG ON\r\n",     "SET PROFILE A2DP SOURCE\r\n",
    "SET PROFILE SPP ON\r\n",              "SET BT PAIR 00:07:80:00:00:02 0011\r\n",
};

// Adds up the points of a dump's lines, leaving out those that begin with skip. The match is at
// position 0 only, so skipping "SET PROFILE HFP ON" still counts the HFP-AG line.
int Count(const std::vector<std::string>& dump, const char* skip = nullptr) {
    int n = 0;
    for (const std::string& l : dump)
        if (!skip || l.rfind(skip, 0) != 0) n += comm::BtParseConfigLine(l, "ZYN Tolvern").points;
    return n;
}

TEST(BtConfigDump, CountsTheValuesTheProgramSets) {
    EXPECT_EQ(Count(kFullDump), comm::BT_MOD_NUM_CONFIG);
    // Without its name the module counts 21 and is configured again.
    EXPECT_EQ(Count(kFullDump, "SET BT NAME"), 21);
    // Module B has no hands-free line; the reader adds it.
    EXPECT_EQ(Count(kFullDump, "SET PROFILE HFP ON"), 21);
    EXPECT_EQ(comm::BtParseConfigLine("SET BT NAME Other\r\n", "ZYN Tolvern").points, 0);
    // Points go to values, not to whole lines: the last value differs from the 0 in the full dump,
    // yet the line still earns 2. Lower case is accepted too.
    EXPECT_EQ(comm::BtParseConfigLine("set bt pagemode 0 2800 1\r\n", "ZYN Tolvern").points, 2);
}

TEST(BtConfigDump, WhatTheModuleTellsAboutItself) {
    const auto pin = comm::BtParseConfigLine("SET BT AUTH * 8395\r\n", "");
    EXPECT_EQ(pin.pin, "8395");
    EXPECT_EQ(comm::BtParseConfigLine("SET BT BDADDR 00:07:80:aa:bb:cc\r\n", "").address, "00:07:80:aa:bb:cc");
    EXPECT_EQ(comm::BtParseConfigLine("SET BT PAIR 00:07:80:00:00:02 0011\r\n", "").paired, "00:07:80:00:00:02");
    // A cut-off address leaves the field empty, so no partial address is reported as a paired
    // device.
    EXPECT_EQ(comm::BtParseConfigLine("SET BT PAIR 00:07:80\r\n", "").paired, "");
    // Both gains are hexadecimal: 10 is 16 and 1f is 31.
    const auto gain = comm::BtParseConfigLine("SET CONTROL GAIN 10 1f\r\n", "");
    EXPECT_TRUE(gain.has_gain);
    EXPECT_EQ(gain.gain_in, 16);
    EXPECT_EQ(gain.gain_out, 31);
    // A bare SET or a blank line ends the dump; a SET with anything after it is still part of it.
    EXPECT_TRUE(comm::BtConfigDumpEnd("SET\r\n"));
    EXPECT_TRUE(comm::BtConfigDumpEnd("\r\n"));
    EXPECT_FALSE(comm::BtConfigDumpEnd("SET BT NAME x\r\n"));
}

// The digit after A is the state and the two after it, past the xx, are the battery in
// hexadecimal. C2 (194) gives 0 and EB (235) gives 100; D7 (215) is 21 of those 41 steps, which
// makes 51. Digits that are not hexadecimal give 0, but the report stays valid.
TEST(BtSwitchReport, StateAndBattery) {
    const struct {
        const char* digits;
        int state;
        int battery;
    } cases[] = {{"A1xxC2xx", 1, 0}, {"A2xxEBxx", 2, 100}, {"A4xxFFxx", 4, 100}, {"A7xxD7xx", 7, 51}, {"Agxxzzxx", 0, 0}};
    for (const auto& c : cases) {
        const comm::BtSwitchReport r = comm::BtParseSwitchReport(std::string("\xFF") + c.digits + "\r\n");
        ASSERT_TRUE(r.valid) << c.digits;
        EXPECT_EQ(r.state, c.state) << c.digits;
        EXPECT_EQ(r.battery, c.battery) << c.digits;
        EXPECT_EQ(r.text, c.digits);
    }
    // The literal is split because a hex escape takes in every hex digit that follows, and
    // "\xFFA1" would be read as one number.
    EXPECT_FALSE(comm::BtParseSwitchReport("\xFF" "A1xx").valid);
    EXPECT_FALSE(comm::BtParseSwitchReport("A1xxC2xx\r\n").valid);
}

TEST(BtProfileNames, JoinedInBitOrder) {
    EXPECT_EQ(comm::BtProfileText(0), "None");
    EXPECT_EQ(comm::BtProfileText(comm::BT_SERIAL | comm::BT_COMPUTER), "Serial | Computer Access");
}

TEST(BtLineTrace, EscapesAndCuts) {
    EXPECT_EQ(comm::BtLineForTrace("SET \"x\"\r\n"), "SET \\\"x\\\"\\r\\n");
    // The explicit length of 3 is needed: without it the string would end before the zero byte.
    EXPECT_EQ(comm::BtLineForTrace(std::string("\xF2\x04\x00", 3)), "\\xF2\\x04\\x00");
    EXPECT_EQ(comm::BtLineForTrace(std::string(200, 'a')), std::string(120, 'a') + "...");
}

// The name ends in the last two digits of the address, so Address(31) gives "dev 1F". The address
// needs at least 15 characters, or substr throws.
comm::BtDeviceRecord Record(const std::string& address, uint8_t modules, uint8_t autoc = 0) {
    comm::BtDeviceRecord r;
    r.address = address;
    r.name = "dev " + address.substr(15);
    r.profiles = comm::BT_SWITCH;
    r.modules = modules;
    r.auto_connect = autoc;
    return r;
}

std::string Address(int i) {
    // Seventeen characters and the NUL; i must stay below 256 to fit the two hex digits.
    char a[18];
    std::snprintf(a, sizeof a, "00:07:80:00:00:%02X", i);
    return a;
}

TEST(BtDevicesFile, RoundTripAndOlderForm) {
    std::vector<comm::BtDeviceRecord> t(comm::BT_PAIRED_MAX);
    t[0] = Record(Address(1), 1, 1);
    // The slots between stay empty, and each record must come back at its own index.
    t[31] = Record(Address(31), 2);
    t[0].link_data[13] = 7;
    const std::string bytes = comm::BtDevicesToBytes(t);
    // 32 records of 292 bytes, written whether used or not.
    ASSERT_EQ(bytes.size(), 9344u);
    const auto back = comm::BtDevicesFromBytes(bytes);
    EXPECT_EQ(back[0].address, Address(1));
    EXPECT_EQ(back[0].auto_connect, 1);
    EXPECT_EQ(back[0].link_data[13], 7);
    EXPECT_EQ(back[31].name, "dev 1F");
    // 32 records of 277 bytes: no auto-connect byte or link data.
    std::string old;
    // Steps by the full 292 bytes but copies 277, dropping the last 15 bytes of each record.
    for (int i = 0; i < 32; ++i) old += bytes.substr(static_cast<size_t>(i) * 292, 277);
    const auto older = comm::BtDevicesFromBytes(old);
    EXPECT_EQ(older[0].address, Address(1));
    EXPECT_EQ(older[0].auto_connect, 0);
    EXPECT_EQ(older[0].link_data[13], 0);
    EXPECT_EQ(older[31].address, Address(31));
    // Short and odd files: whole records only; an address of the wrong form is an empty record.
    EXPECT_TRUE(comm::BtDevicesFromBytes(bytes.substr(0, 300))[1].empty());
    std::string bad = bytes;
    // Byte 257 lies in the address of record 0, and Z is no hex digit.
    bad[257] = 'Z';
    EXPECT_TRUE(comm::BtDevicesFromBytes(bad)[0].empty());
    // The five stray bytes must not change the record size chosen, or record 31 would be read from
    // the wrong place.
    EXPECT_EQ(comm::BtDevicesFromBytes(bytes + "extra")[31].address, Address(31));
}

TEST(BtDevicesTable, AllThirtyTwoRecordsCountAndAFullTableRefuses) {
    test_support::DeviceRoot root{"bt_devices"};
    root.add_folder("Storage Card");
    comm::BtDevicesLoad(false);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(comm::BtDeviceAdd(Address(i), "n", comm::BT_SWITCH, 1, 0, nullptr), i);
    // A new address needs a free slot, while the merge below succeeds in the full table because it
    // reuses slot 20.
    EXPECT_EQ(comm::BtDeviceAdd(Address(40), "n", comm::BT_SWITCH, 1, 0, nullptr), -1);
    // Merging adds the module bit only.
    EXPECT_EQ(comm::BtDeviceAdd(Address(20), "other", comm::BT_SERIAL, 2, 0, nullptr), 20);
    EXPECT_EQ(comm::BtDeviceModules(Address(20)), 3);
    EXPECT_EQ(comm::BtCountPaired(comm::BT_SWITCH), 32);
    EXPECT_EQ(comm::BtDeviceFind(Address(31), 1), 31);
    // The second argument is a module bit, and only module 1 knows this address.
    EXPECT_EQ(comm::BtDeviceFind(Address(31), 2), -1);
    // The phone's serial link is stored as the phone bit.
    comm::BtDeviceUpdate(Address(5), nullptr, comm::BT_PHONE_SERIAL, 0, 255, nullptr);
    // The 5 is a table index, which equals the address number because the loop filled the slots in
    // order.
    EXPECT_EQ(comm::BtPairedProfiles(5), comm::BT_PHONE);
    EXPECT_EQ(comm::BtDevicesSave(false), 1);
    std::string file;
    ASSERT_TRUE(plat::read_file(comm::BT_DEVICES_FILE, &file));
    EXPECT_EQ(file.size(), 9344u);
    // A reconfiguring start forgets the module bits; what no module reports is compacted away.
    comm::BtDevicesLoad(true);
    // Address 7 is reported before address 3, yet 3 ends up first: compaction keeps the table's
    // order, not the order of the reports.
    comm::BtDeviceAddModule(Address(7), 1);
    comm::BtDeviceAddModule(Address(3), 2);
    comm::BtDevicesCompact();
    EXPECT_EQ(comm::g_BtTables.paired[0].address, Address(3));
    EXPECT_EQ(comm::g_BtTables.paired[1].address, Address(7));
    EXPECT_TRUE(comm::g_BtTables.paired[2].empty());
}

}  // namespace
