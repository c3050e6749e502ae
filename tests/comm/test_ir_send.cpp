// Sending learned infrared functions from their records through the board model's
// transmitter, the built-in devices' codes, the dialling packets, key names and the remote
// screen's button assignment.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/ir.h"
#include "comm/ir_signal.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/ir_board.h"
#include "support/device_root.h"
#include "vocab/dbase.h"

using namespace std::string_literals;

namespace {

namespace fs = std::filesystem;
using plat::IrSignal;

// An NEC frame from the published timings (9 ms leader, 4.5 ms space, 560 us pulses with
// 560 us or 1690 us spaces, address, its inverse, command, its inverse, lsb first).
IrSignal SentNec(int address, int command) {
    IrSignal s;
    s.carrier_hz = 38000;
    s.durations = {9000, 4500};
    for (int byte : {address, address ^ 0xFF, command, command ^ 0xFF})
        for (int i = 0; i < 8; ++i) s.durations.insert(s.durations.end(), {560, (byte >> i) & 1 ? 1690u : 560u});
    // The closing pulse ends the last bit's space. A frame is then 2 + 32 * 2 + 1 = 67 durations,
    // the least that SentNecDecode accepts.
    s.durations.push_back(560);
    return s;
}

// Reads address and command from the first frame, or gives nullopt when the leader, a bit pulse or
// an inverted byte is wrong. The ranges are wide because the durations come back through the
// transmitter's samples and are not exact.
std::optional<std::pair<int, int>> SentNecDecode(const IrSignal& s) {
    const auto& d = s.durations;
    if (d.size() < 67 || d[0] < 8000 || d[0] > 10000 || d[1] < 4000 || d[1] > 5000) return std::nullopt;
    int bytes[4] = {};
    for (int bit = 0; bit < 32; ++bit) {
        // Bit n has its pulse at 2 + 2n and its space at 3 + 2n, so bit 31 reads up to index 65,
        // inside the 67 checked above.
        if (d[2 + 2 * bit] < 400 || d[2 + 2 * bit] > 700) return std::nullopt;
        // 1120 lies about midway between the 560 and 1690 us spaces. Bits arrive lsb first: 0x0C
        // shows long spaces at bits 2 and 3 of its byte.
        if (d[3 + 2 * bit] > 1120) bytes[bit / 8] |= 1 << (bit % 8);
    }
    if ((bytes[0] ^ bytes[1]) != 0xFF || (bytes[2] ^ bytes[3]) != 0xFF) return std::nullopt;
    return std::make_pair(bytes[0], bytes[2]);
}

// A parse failure is recorded but does not stop the test, so the caller still gets a signal to
// compare.
IrSignal ReadSentSignal(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    IrSignal s;
    std::string error;
    EXPECT_TRUE(plat::ir_signal_parse(ss.str(), &s, &error)) << path << ": " << error;
    return s;
}

// Renders the frame as receiver samples and encodes those, so the tests store a code made the way
// a learned one is. An empty result means the encoder gave no code.
std::vector<uint8_t> LearnedNecCode(int address, int command) {
    const std::vector<uint32_t> words = plat::ir_signal_capture_words(SentNec(address, command));
    return comm::IrEncodeSignal(words.data(), static_cast<int>(words.size()));
}

class IrSend : public testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        vocab::DbInitMemory(1);
        // Key {254, n} holds the name of device n, while key {device, function} holds one
        // function's record.
        Put({254, 0}, "PHONE");
        Put({254, 1}, "SERIAL");
        Put({254, 2}, "TV");
    }
    void TearDown() override {
        // The sample buffer is shared by the whole program. One left behind would fail a later
        // check that IrSampleBuffer is null.
        comm::IrReleaseSamples();
        plat::ir_board_reset();
        vocab::DbInitMemory(0);
    }
    // The length is passed explicitly, so messages may contain zero bytes. A failed ASSERT leaves
    // only Put, not the test that called it.
    static void Put(std::vector<uint8_t> key, const std::string& message) {
        ASSERT_EQ(vocab::DbReplaceRecord(vocab::IR_AREA, key.data(), static_cast<int>(key.size()),
                                         {.message = message.data(), .messageLen = static_cast<int>(message.size())}),
                  1);
    }
    int Sent() const {
        int n = 0;
        // Iterating a missing folder would throw, so a folder that does not exist counts as
        // nothing sent.
        if (fs::exists(root_.path() / "IR/out"))
            for ([[maybe_unused]] const auto& e : fs::directory_iterator(root_.path() / "IR/out")) ++n;
        return n;
    }
    test_support::DeviceRoot root_{"irsend"};
};

// A key holding IR with the argument bytes 3 and 1 sends device 2's function 0: the
// transmitter's file decodes to the NEC frame that was learned.
TEST_F(IrSend, KeyArgumentsSendTheLearnedSignal) {
    const std::vector<uint8_t> code = LearnedNecCode(0x20, 0x0C);
    ASSERT_FALSE(code.empty());
    Put({2, 0}, comm::IrFunctionMessage("POWER", code.data(), code.size()));
    // Both arguments count from one: 3 is device 2 and 1 is function 0. That leaves zero free to
    // mean no device.
    comm::IrSendFunctions(3, 1, 0);
    ASSERT_EQ(Sent(), 1);
    EXPECT_EQ(SentNecDecode(ReadSentSignal(plat::ir_board_last_file())), std::make_pair(0x20, 0x0C));
}

// Functions that are gone, never learned, or hold a code that gives no signal send nothing.
TEST_F(IrSend, NothingToSendSendsNothing) {
    // The fields are little-endian words: type 7, length 4 words, then a mark and a space of zero.
    // Unknown types are read as runs, and these runs hold no samples.
    std::string bad_type = "\x07\0\0\0\x04\0\0\0\0\0\0\0\0\0\0\0"s;
    // Type 1 with a stored length of 0x7FFFFFFF words in a code of 16 bytes. It gives a cycle of
    // 90 samples with 15 lit, but no bursts follow.
    std::string huge_length = "\x01\0\0\0\xFF\xFF\xFF\x7F\x5A\0\0\0\x0F\0\0\0"s;
    // Type 3 claims 0xFFFFFFFF compressed bytes, though only four follow.
    std::string huge_zlib = "\x03\0\0\0\x05\0\0\0\xFF\xFF\xFF\xFF\x78\xDA\0\0"s;
    // A name with no code after it is a function that was never learned.
    Put({2, 1}, "MUTE\0"s);
    Put({2, 2}, comm::IrFunctionMessage("A", reinterpret_cast<const uint8_t*>(bad_type.data()), bad_type.size()));
    Put({2, 3}, comm::IrFunctionMessage("B", reinterpret_cast<const uint8_t*>(huge_length.data()), huge_length.size()));
    Put({2, 4}, comm::IrFunctionMessage("C", reinterpret_cast<const uint8_t*>(huge_zlib.data()), huge_zlib.size()));
    // In order: no such function, no such device, no code, the three bad codes, then two numbers
    // that do not fit a key byte.
    const struct {
        int device, function;
    } cases[] = {{2, 9}, {5, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {-1, 0}, {2, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << "," << c.function);
        EXPECT_EQ(comm::IrSendCommand(c.device, c.function, 1), 0);
        EXPECT_EQ(Sent(), 0);
        EXPECT_EQ(comm::IrSampleBuffer, nullptr);
    }
    comm::IrSendFunctions(0, 1, 0);   // no device named
    EXPECT_EQ(Sent(), 0);
}

// Device 1 sends the code its record holds and then built-in code A (even functions) or B (odd).
TEST_F(IrSend, SerialDeviceAddsItsBuiltinCode) {
    const std::vector<uint8_t> code = LearnedNecCode(0x01, 0x02);
    // The two strings take 3 + 4 = 7 bytes, and padding to 8 starts the code on a multiple of
    // four.
    std::string head = "ON\0CMD\0"s;
    head.resize(8, '\0');
    Put({1, 0}, head + std::string(code.begin(), code.end()));
    Put({1, 1}, "OFF\0CMD\0"s);
    // Sends a built-in code by itself and reads the file back, so the comparison is between two
    // transmitter outputs with the same rounding. The samples are released only after they are
    // sent.
    const auto expected = [](int which) {
        const std::vector<uint8_t> b = comm::IrBuiltinCode(which);
        int count = 0;
        const uint32_t* words = comm::IrDecodeSignal(b.data(), b.size(), &count);
        comm::IrTransmitSignal(words, count);
        comm::IrReleaseSamples();
        return ReadSentSignal(plat::ir_board_last_file());
    };
    const IrSignal a = expected(0), b = expected(1);
    // The two reference sends above have already written files, so the counts below start from
    // here.
    const int before = Sent();
    comm::IrSendCommand(1, 0, 0);
    ASSERT_EQ(Sent(), before + 2);
    const IrSignal out_a = ReadSentSignal(plat::ir_board_last_file());
    EXPECT_EQ(out_a.durations, a.durations);
    comm::IrSendCommand(1, 1, 0);
    // Function 1 holds no code of its own, so only the built-in one adds a file.
    ASSERT_EQ(Sent(), before + 3);
    EXPECT_EQ(ReadSentSignal(plat::ir_board_last_file()).durations, b.durations);
    // If A and B were alike, the checks above could not tell which one was sent.
    EXPECT_NE(a.durations, b.durations);
}

// Brackets, blanks and dashes are dropped, and a packet takes at most 11 characters of the number.
// A period ends the number and counts as consumed (911. gives 4), while the byte A6 ends it
// uncounted (12 gives 2).
TEST(IrDialPackets, NumberFromTheMessage) {
    const struct {
        const char* text;
        std::vector<std::string> packets;
        int consumed;
    } cases[] = {
        {"(555) 123-4567", {"D5551234567."}, 14},
        {"911. and more", {"D911."}, 4},
        {"12\xA6\x41\x03\x01", {"D12."}, 2},
        {"tone 5 wait 6", {"Dtone5wait6."}, 13},   // the words as the message has them
        {"123456789012345", {"D12345678901.", "D2345."}, 15},
        {"*#9 x", {"D*#9."}, 5},
        {"", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1 shows that the count is written even for empty text, where it must be 0.
        int consumed = -1;
        const std::vector<std::string> got = comm::IrDialPackets("D", c.text, &consumed);
        EXPECT_EQ(got, c.packets);
        EXPECT_EQ(consumed, c.consumed);
    }
    // A long prefix fills a packet at 31 characters.
    const std::string prefix(28, 'P');
    // 28 prefix characters and 3 digits make 31, then the period is added; the other two digits go
    // in a second packet. The count pointer may be null.
    EXPECT_EQ(comm::IrDialPackets(prefix.c_str(), "12345", nullptr),
              (std::vector<std::string>{prefix + "123.", prefix + "45."}));
}

// Nine characters fit a line, and longer names get one break. It goes after a space or hyphen if
// the rest then fits: CHANNEL UP breaks after the space, but AB CDEFGHIJKLMNOPQ would leave 15
// characters, so it is cut at nine. The second line is not broken again, even at ten characters.
TEST(IrWrapName, BreaksLongNames) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"POWER", "POWER"},
        {"123456789", "123456789"},
        {"VOLUME UP", "VOLUME UP"},
        {"CHANNEL UP", "CHANNEL \nUP"},
        {"FAST-FORWARD", "FAST-\nFORWARD"},
        {"ABCDEFGHIJKL", "ABCDEFGHI\nJKL"},
        {"AB CDEFGHIJKLMNOPQ", "AB CDEFGH\nIJKLMNOPQ"},
        {"PROG INFO DISPLAYS", "PROG INFO\n DISPLAYS"},
        {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHI\nJKLMNOPQRS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(comm::IrWrapName(c.name), c.shown);
    }
}

comm::IrFunctionList List(std::vector<std::string> names) {
    comm::IrFunctionList l;
    for (const std::string& n : names) {
        comm::IrListEntry& e = l.entry[l.count];
        // The number keeps the position before sorting, and the increment comes after e is bound
        // to its slot.
        e.number = l.count++;
        snprintf(e.name, sizeof e.name, "%s", n.c_str());
    }
    comm::IrSortList(l.entry, l.count);
    return l;
}

// The assigned array maps a button to an index in the sorted list, negative for a free button.
// This searches it backwards, from name to button, and gives -1 when the name has none.
int ButtonOf(const comm::IrFunctionList& l, const int assigned[comm::IR_REMOTE_BUTTONS], const char* name) {
    for (int b = 0; b < comm::IR_REMOTE_BUTTONS; ++b)
        if (assigned[b] >= 0 && strcmp(l.entry[assigned[b]].name, name) == 0) return b;
    return -1;
}

// GUIDE and POWER both want button 4. When both are present GUIDE sorts first and takes it, and
// POWER falls to the first free button, 0.
TEST(IrRemoteButtons, NamedButtonsFirstThenTheRest) {
    const struct {
        std::vector<std::string> functions;
        std::vector<std::pair<const char*, int>> placed;
    } cases[] = {
        // POWER and 1 go to their buttons whatever their list order; the others fill the
        // free buttons in name order.
        {{"POWER", "1", "AAA", "ZZZ"}, {{"POWER", 4}, {"1", 0}, {"AAA", 1}, {"ZZZ", 2}}},
        {{"GUIDE", "POWER"}, {{"GUIDE", 4}, {"POWER", 0}}},
        {{"->I", "MUTE", "SKIP BACK"}, {{"->I", 26}, {"MUTE", 31}, {"SKIP BACK", 7}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const comm::IrFunctionList l = List(c.functions);
        int assigned[comm::IR_REMOTE_BUTTONS];
        comm::IrAssignButtons(l, assigned);
        for (const auto& [name, button] : c.placed) {
            SCOPED_TRACE(name);
            EXPECT_EQ(ButtonOf(l, assigned, name), button);
        }
        int used = 0;
        for (int b : assigned) used += b >= 0;
        // Together with the placements, this shows that no function was dropped and no unused
        // button was filled.
        EXPECT_EQ(used, l.count);
    }
    // More functions than buttons: every button gets one, the unnamed ones included.
    std::vector<std::string> many;
    // F100 to F147 have equal length, so name order is number order and button b must get list
    // entry b.
    for (int i = 0; i < 48; ++i) many.push_back("F" + std::to_string(100 + i));
    const comm::IrFunctionList l = List(many);
    int assigned[comm::IR_REMOTE_BUTTONS];
    comm::IrAssignButtons(l, assigned);
    for (int b = 0; b < comm::IR_REMOTE_BUTTONS; ++b) EXPECT_EQ(assigned[b], b);
}

}  // namespace
