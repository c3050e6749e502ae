// The registry kept in a text file of the device root (platform/registry.cpp): values that
// survive the file, names in any case, damaged lines, the trace, failed saves, and one registry
// for each device root.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/trace.h"

#include "support/device_root.h"

using namespace plat;

namespace {

// The fixture is built anew for each test, and root_ is constructed before SetUp runs, so
// registry_load reads from a device root of the test's own.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_load()); }
    // Runs before root_ is destroyed, so a trace file inside the root is closed by then, even when
    // an assertion ended the test early.
    void TearDown() override { trace_close(); }
    test_support::DeviceRoot root_{"reg"};
};

TEST_F(RegistryTest, ValuesSurviveTheFile) {
    RegKey key;
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "Drivers\\HID\\ClientDrivers\\Mouse"));
    ASSERT_TRUE(key.set_dword("SendTo", 0x12345678));
    // The literal is split before the "e" because a hex escape takes every hex digit that follows,
    // and \xDFe would be one escape too large for a char. Quotes, a backslash and a line break are
    // characters the text format has to escape.
    ASSERT_TRUE(key.set_string("Name", "Gr\xFC\xDF" "e \"quoted\" back\\slash\nline"));
    const uint8_t bytes[] = {0x00, 0x7F, 0xFF, 0x10};
    ASSERT_TRUE(key.set_binary("CalibrationData", bytes, sizeof bytes));
    // A null pointer is accepted with length 0; the value exists and is empty, which differs from
    // a missing one.
    ASSERT_TRUE(key.set_binary("Empty", nullptr, 0));
    RegKey user;
    ASSERT_TRUE(user.create(RegRoot::CurrentUser, "Software\\Tolvern"));
    ASSERT_TRUE(user.set_dword("Volume", 7));

    // The file is readable text, strings in UTF-8.
    const std::string text = root_.read("registry.txt");
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Drivers\\HID\\ClientDrivers\\Mouse]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"SendTo\"=dword:0x12345678\n"), std::string::npos) << text;
    // The Latin-1 bytes FC and DF become the UTF-8 pairs C3 BC and C3 9F in the file, and reading
    // turns them back.
    EXPECT_NE(text.find("Gr\xC3\xBC\xC3\x9F" "e"), std::string::npos) << text;
    EXPECT_NE(text.find("\"CalibrationData\"=binary:00 7F FF 10\n"), std::string::npos) << text;

    // Read back from the file alone.
    ASSERT_TRUE(registry_load());
    // A new key object is opened after the reload, so what it returns comes from the parsed text
    // and not from the values set above.
    RegKey again;
    ASSERT_TRUE(again.open(RegRoot::LocalMachine, "Drivers\\HID\\ClientDrivers\\Mouse"));
    uint32_t d = 0;
    ASSERT_TRUE(again.get_dword("SendTo", &d));
    EXPECT_EQ(d, 0x12345678u);
    std::string s;
    ASSERT_TRUE(again.get_string("Name", &s));
    EXPECT_EQ(s, "Gr\xFC\xDF" "e \"quoted\" back\\slash\nline");
    std::vector<uint8_t> b;
    ASSERT_TRUE(again.get_binary("CalibrationData", &b));
    EXPECT_EQ(b, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
    // b still holds the four calibration bytes, so this also shows that reading an empty value
    // clears the vector.
    ASSERT_TRUE(again.get_binary("Empty", &b));
    EXPECT_TRUE(b.empty());
    // Values keep the order they were set in; a wrong type reads as missing.
    const std::vector<RegValue> values = again.values();
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].name, "SendTo");
    EXPECT_EQ(values[3].name, "Empty");
    EXPECT_FALSE(again.get_string("SendTo", &s));
    EXPECT_FALSE(again.get_dword("Missing", &d));
    ASSERT_TRUE(user.open(RegRoot::CurrentUser, "software\\tolvern"));
    EXPECT_TRUE(user.get_dword("volume", &d));
    EXPECT_EQ(d, 7u);
    // Drivers was created under LocalMachine only; the two roots don't share keys.
    EXPECT_FALSE(reg_key_exists(RegRoot::CurrentUser, "Drivers"));
}

TEST_F(RegistryTest, KeysAndNamesAreFoundInAnyCase) {
    RegKey key;
    // The leading and trailing backslashes are dropped: the key is found below as
    // DRIVERS\ACTIVE\01.
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "\\Drivers\\Active\\01\\"));
    ASSERT_TRUE(key.set_string("Name", "COM6:"));
    EXPECT_TRUE(reg_key_exists(RegRoot::LocalMachine, "drivers"));   // parents were made
    EXPECT_TRUE(reg_key_exists(RegRoot::LocalMachine, "DRIVERS\\ACTIVE\\01"));
    EXPECT_FALSE(reg_key_exists(RegRoot::LocalMachine, "Drivers\\Active\\02"));

    RegKey other;
    ASSERT_TRUE(other.open(RegRoot::LocalMachine, "drivers\\ACTIVE\\01"));
    std::string s;
    ASSERT_TRUE(other.get_string("NAME", &s));
    EXPECT_EQ(s, "COM6:");
    // Setting through another case replaces the value and keeps its first spelling.
    ASSERT_TRUE(other.set_dword("name", 3));
    ASSERT_EQ(other.values().size(), 1u);
    EXPECT_EQ(other.values()[0].name, "Name");
    // The value was a string before, so setting replaces its type together with its data.
    EXPECT_EQ(other.values()[0].type, RegType::Dword);

    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "Drivers\\Active\\02"));
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "Drivers\\Active\\02\\Deeper"));
    RegKey active;
    ASSERT_TRUE(active.open(RegRoot::LocalMachine, "Drivers\\Active"));
    // Deeper lies below 02 and is not listed: subkeys gives the direct children only.
    EXPECT_EQ(active.subkeys(), (std::vector<std::string>{"01", "02"}));

    EXPECT_TRUE(other.delete_value("NAME"));
    // The first call removed the value, so a second one finds nothing and reports false.
    EXPECT_FALSE(other.delete_value("NAME"));
    // Deleting a key takes everything below it along, here Deeper.
    EXPECT_TRUE(reg_delete_key(RegRoot::LocalMachine, "drivers\\active\\02"));
    EXPECT_FALSE(reg_key_exists(RegRoot::LocalMachine, "Drivers\\Active\\02\\Deeper"));
    EXPECT_TRUE(reg_key_exists(RegRoot::LocalMachine, "Drivers\\Active\\01"));
    EXPECT_FALSE(reg_delete_key(RegRoot::LocalMachine, ""));   // a root key stays
    // An open key that was deleted refuses further work.
    ASSERT_TRUE(reg_delete_key(RegRoot::LocalMachine, "Drivers"));
    // other still refers to 01, which went away with its ancestor Drivers, so the write must fail
    // rather than bring the key back.
    EXPECT_FALSE(other.set_dword("x", 1));
    EXPECT_FALSE(other.open(RegRoot::LocalMachine, "Drivers\\Active\\01"));
    // A control byte in a key name is refused. The hex escape ends at the N, which is no hex
    // digit.
    EXPECT_FALSE(key.create(RegRoot::LocalMachine, "Bad\x01Name"));

    // The reload shows that the deletion was saved to the file as well.
    ASSERT_TRUE(registry_load());
    EXPECT_FALSE(reg_key_exists(RegRoot::LocalMachine, "Drivers"));
}

TEST_F(RegistryTest, DamagedLinesAreSkippedAndTheOriginalIsKept) {
    const std::string damaged =
        "\"Orphan\"=dword:0x1\n"                    // 1: before any key
        "[HKEY_LOCAL_MACHINE\\Drivers\\Display\\SMIVGX]\n"
        "\"Good\"=dword:0x00000005\n"
        "\"BadNumber\"=dword:0xZZ\n"                // 4
        "\"TooBig\"=dword:0x100000000\n"            // 5
        "\"Open\"=string:\"no end\n"                // 6
        "\"Odd\"=binary:0 1\n"                      // 7
        "\"Kind\"=float:1.5\n"                      // 8
        "no equals sign\n"                          // 9
        "[HKEY_NOWHERE\\X]\n"                       // 10
        "\"Lost\"=dword:1\n"                        // 11: under a bad key
        "[HKCU\\Software]\n"
        "Plain = string:\"unquoted name\"\n"
        "\"Bin\"=binary:0A0b\n"
        "[HKLM\\Unterminated\n";                    // 15
    // Written straight into the root, past the registry, so the next load meets the damage as it
    // stands.
    root_.write("registry.txt", damaged);
    testing::internal::CaptureStderr();
    // Damaged lines don't make the load fail; they are reported on stderr, which is why that is
    // captured.
    ASSERT_TRUE(registry_load());
    const std::string err = testing::internal::GetCapturedStderr();
    for (int line : {1, 4, 5, 6, 7, 8, 9, 10, 11, 15}) {
        EXPECT_NE(err.find("registry.txt:" + std::to_string(line) + ":"), std::string::npos) << line << err;
    }
    EXPECT_EQ(err.find("registry.txt:3:"), std::string::npos) << err;

    EXPECT_TRUE(reg_key_exists(RegRoot::LocalMachine, "Drivers\\Display\\SMIVGX"));
    RegKey k;
    ASSERT_TRUE(k.open(RegRoot::LocalMachine, "Drivers\\Display\\SMIVGX"));
    // Of the entries under this heading only Good parses, so neither a damaged value nor the one
    // below the unknown root ends up here.
    ASSERT_EQ(k.values().size(), 1u);
    uint32_t d = 0;
    EXPECT_TRUE(k.get_dword("good", &d));
    EXPECT_EQ(d, 5u);
    // The short heading [HKCU\Software] opens as a CurrentUser key.
    ASSERT_TRUE(k.open(RegRoot::CurrentUser, "Software"));
    std::string s;
    EXPECT_TRUE(k.get_string("Plain", &s));
    EXPECT_EQ(s, "unquoted name");
    std::vector<uint8_t> b;
    EXPECT_TRUE(k.get_binary("Bin", &b));
    EXPECT_EQ(b, (std::vector<uint8_t>{0x0A, 0x0B}));

    // The first save keeps the damaged file for a person to look at.
    ASSERT_TRUE(k.set_dword("After", 1));
    // The copy is compared byte for byte with what was loaded, while the new registry.txt holds
    // only what was understood.
    EXPECT_EQ(root_.read("registry.txt.bad"), damaged);
    EXPECT_EQ(root_.read("registry.txt").find("Orphan"), std::string::npos);
}

TEST_F(RegistryTest, ChangesAreTraced) {
    const std::string trace_file = root_.file("trace.txt");
    ASSERT_TRUE(trace_open(trace_file));
    RegKey key;
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "Drivers\\HID\\ClientDrivers\\Mouse"));
    ASSERT_TRUE(key.set_dword("SendTo", 1));
    ASSERT_TRUE(key.set_string("Text", "a \"b\""));
    const uint8_t bytes[] = {1, 0xAB};
    ASSERT_TRUE(key.set_binary("Bin", bytes, 2));
    // A value with an empty name is accepted, and the trace writes it as @.
    ASSERT_TRUE(key.set_dword("", 2));
    ASSERT_TRUE(key.delete_value("Text"));
    // This takes Mouse with it, but the trace shows a single line, for the key that was named.
    ASSERT_TRUE(reg_delete_key(RegRoot::LocalMachine, "Drivers\\HID"));
    RegKey user;
    ASSERT_TRUE(user.create(RegRoot::CurrentUser, "Control"));
    // Closed before reading, so that the file is complete.
    trace_close();

    std::ifstream in(trace_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The whole list is compared, so extra lines fail too: creating Mouse gives one line and none
    // for the parents made on the way.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "registry create HKLM\\Drivers\\HID\\ClientDrivers\\Mouse",
                         "registry set HKLM\\Drivers\\HID\\ClientDrivers\\Mouse SendTo dword 0x00000001",
                         "registry set HKLM\\Drivers\\HID\\ClientDrivers\\Mouse Text string \"a \\\"b\\\"\"",
                         "registry set HKLM\\Drivers\\HID\\ClientDrivers\\Mouse Bin binary 01 AB",
                         "registry set HKLM\\Drivers\\HID\\ClientDrivers\\Mouse @ dword 0x00000002",
                         "registry delete HKLM\\Drivers\\HID\\ClientDrivers\\Mouse Text",
                         "registry delete HKLM\\Drivers\\HID",
                         "registry create HKCU\\Control",
                     }));
}

TEST_F(RegistryTest, AChangeThatCannotBeSavedIsUndone) {
    RegKey key;
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Power"));
    ASSERT_TRUE(key.set_dword("WakeOnTouch", 1));
    // With the file read-only, saving fails, which forces the undo path in the calls below.
    ASSERT_TRUE(set_attributes("\\registry.txt", kAttrReadOnly));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(key.set_dword("WakeOnTouch", 0));
    RegKey other;
    EXPECT_FALSE(other.create(RegRoot::LocalMachine, "New"));
    // The captured text is dropped; capturing only keeps the expected complaints out of the test's
    // output.
    testing::internal::GetCapturedStderr();
    // 9 is neither the old nor the refused value, so the 1 checked below must have been read from
    // the registry.
    uint32_t d = 9;
    ASSERT_TRUE(key.get_dword("WakeOnTouch", &d));
    EXPECT_EQ(d, 1u);
    EXPECT_FALSE(reg_key_exists(RegRoot::LocalMachine, "New"));
}

TEST_F(RegistryTest, EachDeviceRootHasItsOwnRegistry) {
    RegKey key;
    ASSERT_TRUE(key.create(RegRoot::LocalMachine, "OnlyHere"));
    {
        // Constructing this makes reg2 the current device root, and leaving the block switches
        // back to the first one.
        const test_support::DeviceRoot other("reg2");
        EXPECT_FALSE(reg_key_exists(RegRoot::LocalMachine, "OnlyHere"));   // loaded anew, lazily
    }   // the first root again
    EXPECT_TRUE(reg_key_exists(RegRoot::LocalMachine, "OnlyHere"));
}

}  // namespace
