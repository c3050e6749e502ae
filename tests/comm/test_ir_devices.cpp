// The learned infrared devices and functions as records: names read from the messages, free
// numbers with placeholders, the name checks, deletion and the sorted lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "comm/ir.h"
#include "vocab/dbase.h"

using namespace std::string_literals;

namespace {

using comm::IR_DEVICE_KEY;

// Each test gets an in-memory database and blank lists, writes raw records into IR_AREA through
// the helpers, and then calls the comm functions on them. A device's record has the key
// {IR_DEVICE_KEY, device}, a function's has {device, function}, and a placeholder has either of
// these with a 0 byte appended. The current device is global state, so a test that depends on it
// must store its devices first and then call MakeCurrent.
class IrRecords : public testing::Test {
protected:
    void SetUp() override {
        vocab::DbInitMemory(1);
        // The lists and the current indexes are globals, so without this a test would see the
        // devices of the one before it.
        comm::g_irDevices = {};
        comm::g_irFunctions = {};
        comm::g_irCurrentDevice = comm::g_irCurrentFunction = 0;
    }
    void TearDown() override {
        vocab::DbInitMemory(0);
        comm::g_irDevices = {};
        comm::g_irFunctions = {};
    }
    static void Put(std::vector<uint8_t> key, const std::string& message) {
        // The length is passed explicitly because messages contain zero bytes between name,
        // command and code. A failed ASSERT here leaves only Put, and the calling test goes on.
        ASSERT_EQ(vocab::DbReplaceRecord(vocab::IR_AREA, key.data(), static_cast<int>(key.size()),
                                         {.message = message.data(), .messageLen = static_cast<int>(message.size())}),
                  1);
    }
    static bool Has(std::vector<uint8_t> key) {
        // Only the bit of value 2 counts as present. It has to stay clear when just a longer key
        // with the same beginning is stored, since the deletion test looks for {2, 0} while {2, 0,
        // 0} exists.
        return vocab::DbFindRecord(vocab::IR_AREA, key.data(), static_cast<int>(key.size())) & 2;
    }
    // The name is stored without a terminating zero, so the reader has to end the string from the
    // message's length.
    static void Device(int d, const std::string& name) { Put({IR_DEVICE_KEY, static_cast<uint8_t>(d)}, name); }
    // Without code the message is just the name and its zero byte. With code IrFunctionMessage
    // lays it out, padding the name first: "POWER" and its zero take 6 bytes, padded to 8, and the
    // code follows.
    static void Function(int d, int f, const std::string& name, const std::string& code = "") {
        std::string m = name + '\0';
        if (!code.empty()) m = comm::IrFunctionMessage(name.c_str(), reinterpret_cast<const uint8_t*>(code.data()), code.size());
        Put({static_cast<uint8_t>(d), static_cast<uint8_t>(f)}, m);
    }
    static void Placeholder(int first, int second) { Put({static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0}, " "); }
    // Makes device d the current one of the rebuilt lists.
    static void MakeCurrent(int d) {
        // The first refresh makes the list that is searched for d. The current device is held as
        // an index into that sorted list, not as a number: with TV as 2 and RADIO as 3, RADIO
        // sorts first and making 2 current stores index 1. The second refresh rebuilds the lists
        // with that index in place.
        comm::IrRefreshLists();
        for (int i = 0; i < comm::g_irDevices.count; ++i)
            if (comm::g_irDevices.entry[i].number == d) comm::g_irCurrentDevice = static_cast<uint8_t>(i);
        comm::IrRefreshLists();
        ASSERT_EQ(comm::IrCurrentDeviceNumber(), d);
    }
};

TEST_F(IrRecords, NamesComeFromTheMessages) {
    Device(2, "TV");
    Device(3, "A VERY LONG DEVICE NAME");
    // The code bytes directly behind the padded name must not show up in the name that is read
    // back.
    Function(2, 0, "POWER", std::string(12, '\x7f'));
    Function(2, 1, "VOLUME UP");
    char name[comm::IR_NAME_MAX + 1];
    EXPECT_EQ(comm::IrGetDeviceName(2, name), 1);
    EXPECT_STREQ(name, "TV");
    EXPECT_EQ(comm::IrGetDeviceName(3, name), 1);
    // The stored name is longer than the buffer, so it comes back cut to 15 characters and still
    // terminated.
    EXPECT_STREQ(name, "A VERY LONG DEV");
    // The function number comes first here and the device second, the reverse of
    // IrDeleteFunctionRecord and IrReadFunction.
    EXPECT_EQ(comm::IrGetFunctionName(0, 2, name), 1);
    EXPECT_STREQ(name, "POWER");
    EXPECT_EQ(comm::IrGetFunctionName(1, 2, name), 1);
    EXPECT_STREQ(name, "VOLUME UP");
    // An absent record, or a number that is no byte, leaves the buffer as it was.
    strcpy(name, "KEPT");
    EXPECT_EQ(comm::IrGetDeviceName(4, name), 0);
    EXPECT_EQ(comm::IrGetFunctionName(7, 2, name), 0);
    EXPECT_EQ(comm::IrGetDeviceName(256, name), 0);
    EXPECT_EQ(comm::IrGetFunctionName(-1, 2, name), 0);
    EXPECT_STREQ(name, "KEPT");
}

// IrFindFreeNumber prefers a number that has neither a record nor a placeholder, and falls back on
// placeholders only when all of 0 to 249 have been used.
TEST_F(IrRecords, FreeDeviceNumbers) {
    struct Case {
        const char* what;
        std::vector<int> names, placeholders;
        int expected;
        bool placeholder_taken;
    };
    std::vector<int> first16, all250, first10, rest;
    for (int i = 0; i < 16; ++i) first16.push_back(i);
    for (int i = 0; i < 250; ++i) all250.push_back(i);
    for (int i = 0; i < 10; ++i) first10.push_back(i);
    for (int i = 10; i < 250; ++i) rest.push_back(i);
    // In the third case 4 is only a placeholder and 5 is taken, so the answer is 6. With names on
    // 0 to 9 and placeholders on the rest, the lowest placeholder, 10, is given out. With nothing
    // but placeholders the answer is 2, because 0 and 1 are passed over. The last case expects -1
    // although far more than sixteen devices are stored.
    const Case cases[] = {
        {"empty area", {}, {}, 0, false},
        {"built-ins only", {0, 1}, {}, 2, false},
        {"a deleted number is not reused at once", {0, 1, 2, 3, 5}, {4}, 6, false},
        {"a 17th device", first16, {}, comm::IR_FULL, false},
        {"all used once: a placeholder is reused", first10, rest, 10, true},
        {"a reused device number skips the built-ins", {}, all250, 2, true},
        {"no number left", all250, {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs an empty area: the sixteen devices of the fourth would otherwise still
        // count in the fifth.
        vocab::DbInitMemory(0);
        for (int d : c.names) Device(d, "D" + std::to_string(d));
        for (int d : c.placeholders) Placeholder(IR_DEVICE_KEY, d);
        const int got = comm::IrFindFreeNumber(comm::IR_KIND_DEVICE);
        EXPECT_EQ(got, c.expected);
        if (c.placeholder_taken) {
            // Reusing a number also removes its placeholder, so the search can change the database
            // and is not a mere query.
            EXPECT_FALSE(Has({IR_DEVICE_KEY, static_cast<uint8_t>(got), 0}));
        }
    }
}

TEST_F(IrRecords, FreeFunctionNumbersOfTheCurrentDevice) {
    Device(2, "TV");
    Device(3, "RADIO");
    // For functions the search takes its device from the current one, which therefore has to be
    // set first.
    MakeCurrent(2);
    EXPECT_EQ(comm::IrFindFreeNumber(comm::IR_KIND_FUNCTION), 0);
    // These records are written after the lists were rebuilt, so the count of 48 has to come from
    // the database and not from an old g_irFunctions.
    for (int f = 0; f < 48; ++f) Function(2, f, "F" + std::to_string(f));
    Function(3, 0, "OTHER");
    // A 49th function is refused; the other device's functions do not count.
    EXPECT_EQ(comm::IrFindFreeNumber(comm::IR_KIND_FUNCTION), comm::IR_FULL);
    // Deleting function 5 brings the count down to 47 but leaves a placeholder, so the next number
    // is the unused 48 rather than 5.
    comm::IrDeleteFunctionRecord(2, 5);
    EXPECT_EQ(comm::IrFindFreeNumber(comm::IR_KIND_FUNCTION), 48);
    MakeCurrent(3);
    EXPECT_EQ(comm::IrFindFreeNumber(comm::IR_KIND_FUNCTION), 1);
    // Without a current device there is no number.
    comm::g_irDevices = {};
    EXPECT_EQ(comm::IrFindFreeNumber(comm::IR_KIND_FUNCTION), -1);
}

// The last argument is the number of an entry to pass over, with -1 for none. Functions are looked
// up in the current device only. A null name or an unknown kind is answered with 1, as if the name
// were taken.
TEST_F(IrRecords, NameInUse) {
    EXPECT_EQ(comm::IrNameInUse(comm::IR_KIND_DEVICE, "TV", -1), 0);   // nothing stored
    Device(2, "TV");
    Device(3, "RADIO");
    Function(2, 0, "POWER");
    Function(3, 4, "MUTE");
    MakeCurrent(2);
    const struct {
        int kind;
        const char* name;
        int except;
        int expected;
    } cases[] = {
        {comm::IR_KIND_DEVICE, "TV", -1, 1},
        {comm::IR_KIND_DEVICE, "TV", 2, 0},        // the device being renamed
        {comm::IR_KIND_DEVICE, "TV", 3, 1},
        {comm::IR_KIND_DEVICE, "tv", -1, 0},       // names are compared exactly
        {comm::IR_KIND_DEVICE, "POWER", -1, 0},    // a function is no device
        {comm::IR_KIND_FUNCTION, "POWER", -1, 1},
        {comm::IR_KIND_FUNCTION, "POWER", 0, 0},
        {comm::IR_KIND_FUNCTION, "MUTE", -1, 0},   // another device's function
        {comm::IR_KIND_FUNCTION, nullptr, -1, 1},
        {2, "NEW", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << (c.name ? c.name : "(null)") << " " << c.except);
        EXPECT_EQ(comm::IrNameInUse(c.kind, c.name, c.except), c.expected);
    }
}

TEST_F(IrRecords, DeletionLeavesPlaceholders) {
    Device(2, "TV");
    Function(2, 0, "POWER", "CODE");
    Function(2, 1, "MUTE");
    Function(3, 0, "KEEP");
    // Deleting a function that was never stored returns 0 and must not leave a placeholder behind,
    // which would use up a number.
    EXPECT_EQ(comm::IrDeleteFunctionRecord(2, 9), 0);
    EXPECT_FALSE(Has({2, 9, 0}));
    comm::IrDeleteDevice(2);
    // Each key is tried as it is and then with a 0 appended, so the device and both its functions
    // must have turned into placeholders. The loop variable is a copy, which is why it can be
    // extended.
    for (std::vector<uint8_t> gone : {std::vector<uint8_t>{IR_DEVICE_KEY, 2}, {2, 0}, {2, 1}}) {
        EXPECT_FALSE(Has(gone));
        gone.push_back(0);
        EXPECT_TRUE(Has(gone));
    }
    // Only functions whose key starts with the deleted device number go.
    EXPECT_TRUE(Has({3, 0}));
}

TEST_F(IrRecords, ListsAreSortedAndMarkLearnedSignals) {
    Device(0, "SERIAL");
    Device(2, "TV");
    Device(3, "AMP");
    Placeholder(IR_DEVICE_KEY, 4);
    Function(2, 0, "POWER", "CODE");
    Function(2, 1, "MUTE");
    Function(2, 2, "CH UP");
    Function(3, 0, "VOLUME");
    comm::IrDeviceList devices;
    comm::IrBuildDeviceList(&devices);
    // Device 4 exists only as a placeholder and is not listed.
    ASSERT_EQ(devices.count, 3);
    EXPECT_STREQ(devices.entry[0].name, "AMP");
    EXPECT_EQ(devices.entry[0].has_signal, 0);
    EXPECT_STREQ(devices.entry[1].name, "SERIAL");
    EXPECT_STREQ(devices.entry[2].name, "TV");
    // A device is marked as soon as one of its functions has code; here only POWER does.
    EXPECT_EQ(devices.entry[2].has_signal, 1);
    comm::IrFunctionList functions;
    comm::IrBuildFunctionList(2, &functions);
    ASSERT_EQ(functions.count, 3);
    const char* order[] = {"CH UP", "MUTE", "POWER"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(functions.entry[i].name, order[i]);
    // The number moves with its name when the list is sorted: POWER comes last but is still
    // function 0.
    EXPECT_EQ(functions.entry[2].number, 0);
    EXPECT_EQ(functions.entry[2].has_signal, 1);
    EXPECT_EQ(functions.entry[0].has_signal, 0);
}

TEST(IrSortList, OrdersLikeStrcmp) {
    // The seed is fixed, so each run sorts the same names. One to six letters out of A to D make
    // equal names and shared beginnings likely, hence the comparison allows equality.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 16, 48}) {
        std::vector<comm::IrListEntry> entries(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int len = 1 + static_cast<int>(rng() % 6);
            for (int k = 0; k < len; ++k) entries[static_cast<size_t>(i)].name[k] = static_cast<char>('A' + rng() % 4);
            entries[static_cast<size_t>(i)].number = i;
        }
        comm::IrSortList(entries.data(), n);
        for (int i = 1; i < n; ++i)
            EXPECT_LE(strcmp(entries[static_cast<size_t>(i - 1)].name, entries[static_cast<size_t>(i)].name), 0);
    }
}

TEST_F(IrRecords, FunctionPartsOfEachKindOfDevice) {
    // The s suffix keeps the zero bytes; a plain literal would end at the first one.
    const std::string code = "\x01\0\0\0\x02\0\0\0"s;
    Function(2, 0, "POWER", code);
    Put({1, 3}, std::string("ON\0CMD\0\0"s) + code);   // padded to 8
    // For device 0 the message is a name and a command with no code after them.
    Put({0, 0}, "DIAL\0ATD\0"s);
    comm::IrFunctionParts p;
    ASSERT_TRUE(comm::IrReadFunction(2, 0, &p));
    EXPECT_EQ(p.name, "POWER");
    ASSERT_EQ(p.code_size, code.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.code), p.code_size), code);
    ASSERT_TRUE(comm::IrReadFunction(1, 3, &p));
    EXPECT_EQ(p.name, "ON");
    EXPECT_EQ(p.command, "CMD");
    ASSERT_EQ(p.code_size, code.size());
    ASSERT_TRUE(comm::IrReadFunction(0, 0, &p));
    EXPECT_EQ(p.command, "ATD");
    // The same p held the code of the previous read, so a null pointer here also shows that each
    // read sets the field afresh.
    EXPECT_EQ(p.code, nullptr);
    EXPECT_FALSE(comm::IrReadFunction(2, 9, &p));
}

// A learned function keeps its code whole or not at all: the padded name and the code must fit
// the database's message, and a message is never made with more than 8162 bytes of code.
TEST(IrFunctionRecord, CodeFitsBesideTheName) {
    // The name with its zero is padded to a multiple of 4, and together with the code it may take
    // 8150 bytes. "A VERY LONG NAME" needs 17, padded to 20, which leaves 8130. A code of no bytes
    // does not count as fitting.
    const struct {
        const char* name;
        size_t code;
        bool fits;
    } cases[] = {
        {"POWER", 16, true},
        {"POWER", 8142, true},                  // 8 bytes of padded name: 8150 in all
        {"POWER", 8143, false},
        {"A VERY LONG NAME", 8130, true},       // 20 bytes of padded name
        {"A VERY LONG NAME", 8131, false},
        {"X", 8162, false},                     // the record's own limit is beyond the database's
        {"X", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.code);
        EXPECT_EQ(comm::IrCodeFitsRecord(c.name, c.code), c.fits);
    }
    const std::vector<uint8_t> code(9000, 0x55);
    // IrFunctionMessage cuts 9000 bytes down to IR_RECORD_CODE_MAX without reporting it, so
    // whether a code can be stored whole has to be asked of IrCodeFitsRecord.
    const std::string m = comm::IrFunctionMessage("POWER", code.data(), code.size());
    EXPECT_EQ(m.size(), 8u + comm::IR_RECORD_CODE_MAX);
    EXPECT_EQ(m.substr(0, 8), "POWER\0\0\0"s);
}

}  // namespace
