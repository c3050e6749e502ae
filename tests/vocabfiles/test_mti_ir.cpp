// One infrared device and the phone book through their own small MTI files: a device saved and
// loaded under another number, a load that brings nothing leaving the device as it was, the
// built-in devices kept out of a load, and the contacts coming back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "comm/ir.h"
#include "platform/files.h"
#include "ui/prompts.h"
#include "vocab/dbase.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/mti.h"
#include "vocabfiles/mti_ir.h"

using namespace vocabfiles;

namespace {

// Every record of the infrared area: "KEY=MESSAGE" lines, the key in decimal.
std::string IrDump() {
    std::string out;
    vocab::DbForEachRecord(vocab::IR_AREA, [&](const vocab::DbRecordInfo& r) {
        for (int i = 0; i < r.key_len; ++i) out += (i ? "," : "") + std::to_string(r.key[i]);
        out += "=" + r.message + "\n";
    });
    return out;
}

struct MtiIr : vtest::DbFixture {
    static void Put(std::initializer_list<uint8_t> key, const std::string& message) {
        const std::vector<uint8_t> k(key);
        ASSERT_EQ(vocab::DbWriteRecord(vocab::IR_AREA, k.data(), static_cast<int>(k.size()),
                                       {.message = message.data(), .messageLen = static_cast<int>(message.size())}),
                  1);
    }
    // The built-in devices, a TV with two functions (one with a code) and a radio.
    static void Devices() {
        Put({254, 0}, "SERIAL A");
        Put({254, 1}, "SERIAL B");
        Put({0, 0}, std::string("SEND\0CMD", 8));
        Put({254, 2}, "TV");
        Put({2, 0}, std::string("POWER\0\0\0\x01\x02\x03\x04", 12));
        Put({2, 5}, std::string("VOLUME UP\0\0\0\xAA\xBB", 14));
        Put({254, 3}, "RADIO");
    }
    static std::string DeviceRecords(int device) {
        std::string out;
        for (const std::string& line : Split(IrDump()))
            if (line.rfind(std::to_string(device) + ",", 0) == 0 || line.rfind("254," + std::to_string(device) + "=", 0) == 0)
                out += line + "\n";
        return out;
    }
    static std::vector<std::string> Split(const std::string& text) {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
};

TEST_F(MtiIr, ADeviceLoadsUnderItsNewNumber) {
    Devices();
    ASSERT_EQ(MtiExportIrDeviceToPath("\\tv.mti", 2), 1);
    const std::string file = Read("\\tv.mti");
    EXPECT_EQ(file.substr(0, 19), "v360 1 TOLVERN IR\r\n");
    EXPECT_FALSE(Exists("\\tv.mti.tmp"));

    const int slot = comm::IrFindFreeNumber(comm::IR_KIND_DEVICE);
    ASSERT_EQ(slot, 4);
    const std::string others = IrDump();
    EXPECT_EQ(MtiLoadIrDevicePath("\\tv.mti", slot), ui::PROMPT_TRANSFER_COMPLETE);
    const std::string want = std::string("4,0=POWER\0\0\0\x01\x02\x03\x04\n", 17) +
                             std::string("4,5=VOLUME UP\0\0\0\xAA\xBB\n", 19) + "254,4=TV\n";
    EXPECT_EQ(DeviceRecords(4), want);
    // Nothing else changed; the name clashes with the TV's, which the menu then has renamed.
    EXPECT_EQ(IrDump().size(), others.size() + want.size());
    EXPECT_EQ(comm::IrNameInUse(comm::IR_KIND_DEVICE, "TV", 4), 1);
    EXPECT_EQ(MtiRenameIrDevice(4, "TV2"), 1);
    char name[comm::IR_NAME_MAX + 1];
    ASSERT_EQ(comm::IrGetDeviceName(4, name), 1);
    EXPECT_STREQ(name, "TV2");
    EXPECT_EQ(comm::IrNameInUse(comm::IR_KIND_DEVICE, "TV2", 4), 0);
}

// Replacing a device erases every one of its functions, past the 32nd too, before the file's
// come in; a file that brings no device (another kind, damaged, missing) leaves the device
// exactly as it was.
TEST_F(MtiIr, AFailedLoadLeavesTheDeviceAsItWas) {
    Devices();
    for (int f = 10; f < 48; ++f) Put({3, static_cast<uint8_t>(f)}, "F" + std::to_string(f));
    ASSERT_EQ(MtiExportIrDeviceToPath("\\tv.mti", 2), 1);
    const std::string before = IrDump();
    Write("\\other.mti", "v360 1 TOLVERN CONTACTS\r\n");
    Write("\\junk.mti", "not an MTI file at all");
    Write("\\empty.mti", "v360 1 TOLVERN IR\r\n");
    std::string cut = Read("\\tv.mti");
    cut.resize(cut.size() - 9);
    Write("\\cut.mti", cut);
    for (const char* path : {"\\other.mti", "\\junk.mti", "\\empty.mti", "\\cut.mti", "\\absent.mti"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(MtiLoadIrDevicePath(path, 3), ui::PROMPT_TRANSFER_COMPLETE);
        EXPECT_EQ(IrDump(), before);
    }
    EXPECT_EQ(MtiLoadIrDevicePath("\\tv.mti", 3), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(DeviceRecords(3).find("F47"), std::string::npos) << DeviceRecords(3);
    EXPECT_NE(DeviceRecords(3).find("VOLUME UP"), std::string::npos);
}

// A saved built-in device loads into a user slot, never over the built-in one; built-in
// devices cannot be loaded into; a device that does not exist is not saved.
TEST_F(MtiIr, BuiltInDevicesStayPut) {
    Devices();
    ASSERT_EQ(MtiExportIrDeviceToPath("\\serial.mti", 0), 1);
    const std::string builtin = DeviceRecords(0);
    EXPECT_EQ(MtiLoadIrDevicePath("\\serial.mti", 5), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(DeviceRecords(0), builtin);
    EXPECT_NE(DeviceRecords(5).find("SERIAL A"), std::string::npos);
    const std::string before = IrDump();
    EXPECT_NE(MtiLoadIrDevicePath("\\serial.mti", 1), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(IrDump(), before);
    EXPECT_EQ(MtiExportIrDeviceToPath("\\none.mti", 9), 0);
    EXPECT_FALSE(Exists("\\none.mti"));
}

TEST_F(MtiIr, ContactsComeBackEqual) {
    const std::string book = "[Contacts]\r\nAnna=555 0101\r\nBen=555 0202\r\n";
    Write("\\Storage Card\\Voc\\phBook.ini", book);
    ASSERT_EQ(MtiExportContactsToPath("\\contacts.mti"), 1);
    EXPECT_EQ(Read("\\contacts.mti").substr(0, 25), "v360 1 TOLVERN CONTACTS\r\n");
    Write("\\Storage Card\\Voc\\phBook.ini", "[Contacts]\r\nSomeone else=1\r\n");
    EXPECT_EQ(MtiImportPath("\\contacts.mti", KIND_CONTACTS, 0), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\phBook.ini"), book);
    // An infrared device's file is not contacts: refused, the book kept.
    Devices();
    ASSERT_EQ(MtiExportIrDeviceToPath("\\tv.mti", 2), 1);
    EXPECT_NE(MtiImportPath("\\tv.mti", KIND_CONTACTS, 0), ui::PROMPT_TRANSFER_COMPLETE);
    EXPECT_EQ(Read("\\Storage Card\\Voc\\phBook.ini"), book);
}

}  // namespace
