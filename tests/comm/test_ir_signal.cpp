// Infrared signals: capture on the board model, the stored forms, transmission, and the signal
// files. Test signals are made here from the published NEC timings (9 ms leader pulse, 4.5 ms
// space, 560 us bit pulses with 560 us or 1690 us spaces, address, its inverse, command, its
// inverse, least significant bit first, a closing pulse).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/ir_signal.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/ir_board.h"
#include "support/device_root.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;
using plat::IrSignal;

IrSignal NecSignal(int address, int command, uint32_t carrier, int frames = 1) {
    IrSignal s;
    s.carrier_hz = carrier;
    for (int f = 0; f < frames; ++f) {
        if (f > 0) s.durations.push_back(40000);
        s.durations.insert(s.durations.end(), {9000, 4500});
        for (int byte : {address, address ^ 0xFF, command, command ^ 0xFF})
            for (int i = 0; i < 8; ++i) s.durations.insert(s.durations.end(), {560, (byte >> i) & 1 ? 1690u : 560u});
        s.durations.push_back(560);
    }
    return s;
}

// The test's own NEC reader: address and command of the first frame, when the leader and the
// inverted bytes are right.
std::optional<std::pair<int, int>> NecDecode(const IrSignal& s) {
    const auto& d = s.durations;
    if (d.size() < 67 || d[0] < 8000 || d[0] > 10000 || d[1] < 4000 || d[1] > 5000) return std::nullopt;
    int bytes[4] = {0, 0, 0, 0};
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t pulse = d[2 + 2 * bit], space = d[3 + 2 * bit];
        if (pulse < 400 || pulse > 700) return std::nullopt;
        if (space > 1120) bytes[bit / 8] |= 1 << (bit % 8);
    }
    if ((bytes[0] ^ bytes[1]) != 0xFF || (bytes[2] ^ bytes[3]) != 0xFF) return std::nullopt;
    return std::make_pair(bytes[0], bytes[2]);
}

uint32_t Rd32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

void Wr32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

std::string ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

IrSignal ReadSignal(const fs::path& p) {
    IrSignal s;
    std::string error;
    EXPECT_TRUE(plat::ir_signal_parse(ReadAll(p), &s, &error)) << p << ": " << error;
    return s;
}

class IrSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::board_reset();
        root_.add_folder("IR/in");
    }
    void TearDown() override {
        comm::IrReleaseSamples();
        plat::ir_board_reset();
    }
    void Drop(const std::string& name, const IrSignal& s) {
        std::ofstream(root_.path() / "IR/in" / name) << plat::ir_signal_mode2(s);
    }
    // Decodes a code and sends it; the signal the model's transmitter wrote.
    IrSignal SendCode(const std::vector<uint8_t>& code) {
        int count = 0;
        const uint32_t* words = comm::IrDecodeSignal(code.data(), code.size(), &count);
        EXPECT_NE(words, nullptr);
        EXPECT_GT(count, 0);
        comm::IrTransmitSignal(words, count);
        EXPECT_FALSE(plat::ir_board_last_file().empty());
        return ReadSignal(plat::ir_board_last_file());
    }
    test_support::DeviceRoot root_{"irsignal"};
};

// A carrier signal goes through the receiver, is stored as carrier bursts, and comes back out
// of the transmitter with every duration within a carrier period and 1.5 % of the input.
TEST_F(IrSignalTest, NecFrameAtCarrierRoundTrips) {
    const IrSignal nec = NecSignal(0x04, 0x08, 38000);
    Drop("nec.txt", nec);
    const plat::Millis start = plat::now_ms();
    int count = 0;
    const uint32_t* words = comm::IrCaptureSignal(&count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count, comm::IR_SAMPLE_WORDS);
    // Warm-up (0.512 s), light from 1 s after the receiver went on, then 0.512 s of recording.
    EXPECT_NEAR(plat::now_ms() - start, 1512, 12);
    EXPECT_TRUE(fs::exists(root_.path() / "IR/in/done/nec.txt"));
    EXPECT_FALSE(fs::exists(root_.path() / "IR/in/nec.txt"));
    // The model's own rendering of a capture is what the receiver gave.
    const std::vector<uint32_t> expected = plat::ir_signal_capture_words(nec);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), words));

    const std::vector<uint8_t> code = comm::IrEncodeSignal(words, count);
    ASSERT_GE(code.size(), 16u);
    EXPECT_EQ(Rd32(code, 0), comm::IR_TYPE_CARRIER);
    EXPECT_EQ(Rd32(code, 4) * 4, code.size());
    comm::IrReleaseSamples();

    const IrSignal out = SendCode(code);
    EXPECT_NEAR(out.carrier_hz, 38000, 400);
    ASSERT_EQ(out.durations.size(), nec.durations.size());
    const double period_us = 1e6 / 38000;
    for (size_t i = 0; i < nec.durations.size(); ++i)
        EXPECT_NEAR(out.durations[i], nec.durations[i], period_us + 0.015 * nec.durations[i]) << "duration " << i;
    EXPECT_EQ(NecDecode(out), std::make_pair(0x04, 0x08));
    EXPECT_TRUE(fs::exists(root_.path() / "IR/out/0001.txt"));
}

// Without a carrier the runs are stored as they are: decoding gives the captured samples back
// from the first light on, and the transmitter says so with "carrier 0".
TEST_F(IrSignalTest, UnmodulatedSignalIsStoredAsRuns) {
    const IrSignal nec = NecSignal(0x5A, 0xC3, 0);
    const std::vector<uint32_t> captured = plat::ir_signal_capture_words(nec);
    const std::vector<uint8_t> code = comm::IrEncodeSignal(captured.data(), static_cast<int>(captured.size()));
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(Rd32(code, 0), comm::IR_TYPE_RUNS);
    EXPECT_EQ(Rd32(code, code.size() - 4), 0xFFFFFFFFu);   // ended inside the capture

    int count = 0;
    const uint32_t* words = comm::IrDecodeSignal(code.data(), code.size(), &count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count % 8, 0);
    size_t first = 0;
    while (captured[first] == 0) ++first;
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        ASSERT_EQ(words[i], first + i < captured.size() ? captured[first + i] : 0u) << "word " << i;

    comm::IrTransmitSignal(words, count);
    const IrSignal out = ReadSignal(plat::ir_board_last_file());
    EXPECT_EQ(out.carrier_hz, 0u);
    EXPECT_EQ(NecDecode(out), std::make_pair(0x5A, 0xC3));
}

// A held button repeats the frame: the runs stop after the third gap as long as the longest.
TEST_F(IrSignalTest, HeldRemoteKeepsThreeFrames) {
    const IrSignal held = NecSignal(0x10, 0x20, 0, 6);
    const std::vector<uint32_t> captured = plat::ir_signal_capture_words(held);
    const std::vector<uint8_t> code = comm::IrEncodeSignal(captured.data(), static_cast<int>(captured.size()));
    ASSERT_EQ(Rd32(code, 0), comm::IR_TYPE_RUNS);
    const size_t pairs = (code.size() - 8) / 8;
    EXPECT_EQ(pairs, 3u * 34);   // 34 pulses a frame, the last one's space the third gap
    EXPECT_NEAR(Rd32(code, code.size() - 4), 40000 * 3.6, 1);
    int count = 0;
    const uint32_t* words = comm::IrDecodeSignal(code.data(), code.size(), &count);
    const IrSignal out = plat::ir_signal_from_samples(words, static_cast<size_t>(count));
    EXPECT_EQ(out.durations.size(), 3u * 67 + 2);
    EXPECT_EQ(NecDecode(out), std::make_pair(0x10, 0x20));
}

// Too many runs for a record: compressed samples, which zlib of another implementation
// (Python's) inflates to the sample words, trailing zero bytes dropped.
TEST_F(IrSignalTest, LongSignalIsCompressed) {
    IrSignal s;
    s.carrier_hz = 0;
    uint32_t x = 12345;
    // Short random runs, with one long gap only (three would end the runs early).
    for (int i = 0; i < 2400; ++i) {
        x = x * 1103515245u + 12345u;
        s.durations.push_back(i == 11 ? 5000 : 120 + (x >> 16) % 200);
    }
    const std::vector<uint32_t> captured = plat::ir_signal_capture_words(s);
    const std::vector<uint8_t> code = comm::IrEncodeSignal(captured.data(), static_cast<int>(captured.size()));
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(Rd32(code, 0), comm::IR_TYPE_ZLIB);
    const uint32_t L = Rd32(code, 8);
    EXPECT_LE(code.size(), comm::IR_CODE_MAX_BYTES);
    EXPECT_GE(Rd32(code, 4) * 4, L + 12);

    const fs::path payload = root_.path() / "payload.z", inflated = root_.path() / "inflated.bin";
    std::ofstream(payload, std::ios::binary).write(reinterpret_cast<const char*>(code.data() + 12), L);
    const auto run = test_support::RunTool(
        "python3", "-c \"import sys, zlib; open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read()))\" " +
                       payload.string() + " " + inflated.string());
    ASSERT_EQ(run.status, 0) << run.out;
    std::string want(reinterpret_cast<const char*>(captured.data()), captured.size() * 4);
    while (!want.empty() && want.back() == 0) want.pop_back();
    EXPECT_EQ(ReadAll(inflated), want);

    int count = 0;
    const uint32_t* words = comm::IrDecodeSignal(code.data(), code.size(), &count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count % 8, 0);
    EXPECT_TRUE(std::equal(words, words + count, captured.begin()));
}

// Noise that does not compress into a record gives no code at all, rather than one cut short.
TEST_F(IrSignalTest, NoiseThatDoesNotFitGivesNoCode) {
    std::vector<uint32_t> noise(comm::IR_SAMPLE_WORDS);
    uint32_t x = 7;
    for (uint32_t& w : noise) w = x = x * 1664525u + 1013904223u;
    EXPECT_TRUE(comm::IrEncodeSignal(noise.data(), static_cast<int>(noise.size())).empty());
}

// The receiver plays the oldest file first, one a capture; a file it cannot read is moved out
// of the way and leaves the capture without light.
TEST_F(IrSignalTest, ReceiverTakesTheOldestFileFirst) {
    Drop("b-newer.txt", NecSignal(2, 20, 38000));
    Drop("a-older.txt", NecSignal(1, 10, 38000));
    std::ofstream(root_.path() / "IR/in/c-bad.txt") << "pulse ten\n";
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(root_.path() / "IR/in/b-newer.txt", now - std::chrono::hours(2));
    fs::last_write_time(root_.path() / "IR/in/a-older.txt", now - std::chrono::hours(1));
    fs::last_write_time(root_.path() / "IR/in/c-bad.txt", now);
    for (int want : {2, 1}) {
        int count = 0;
        const uint32_t* words = comm::IrCaptureSignal(&count);
        ASSERT_NE(words, nullptr);
        const auto got = NecDecode(plat::ir_signal_from_samples(words, static_cast<size_t>(count)));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->first, want);
        comm::IrReleaseSamples();
    }
    int count = -1;
    EXPECT_EQ(comm::IrCaptureSignal(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(fs::exists(root_.path() / "IR/in/done/c-bad.txt"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_.path() / "IR/in"), fs::directory_iterator()), 1);   // done/ alone
}

TEST_F(IrSignalTest, NothingArrivingGivesNoSignalAfterTheWait) {
    const plat::Millis start = plat::now_ms();
    int count = -1;
    EXPECT_EQ(comm::IrCaptureSignal(&count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(comm::IrSampleBuffer, nullptr);
    EXPECT_NEAR(plat::now_ms() - start, (7200 + 72000) * 256 / 3600, 12);
    EXPECT_EQ(plat::board_latch(1) & plat::kIrReceiverMask, 0);
}

TEST_F(IrSignalTest, SteadyLightRecordsTheWholeCapture) {
    plat::ir_board_set_light(true);
    int count = 0;
    const uint32_t* words = comm::IrCaptureSignal(&count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count, comm::IR_SAMPLE_WORDS);
    EXPECT_EQ(words[0], 0xFFFFFFFFu);
    EXPECT_EQ(words[count - 1], 0xFFFFFFFFu);
    EXPECT_EQ(comm::IrIsCarrier(words, count), 0);
}

// Nine words go out as two blocks of eight, behind the 32 dark half-words of the start.
TEST_F(IrSignalTest, TransmissionSendsWholeBlocks) {
    const std::vector<uint32_t> words(9, 0xF0F0F0F0u);
    comm::IrTransmitSignal(words.data(), 9);
    const std::vector<uint32_t> sent = plat::ir_board_last_sent();
    ASSERT_EQ(sent.size(), 16u + 16u);
    EXPECT_EQ(sent[15], 0u);
    EXPECT_EQ(sent[16], 0xF0F0F0F0u);
    EXPECT_EQ(sent[24], 0xF0F0F0F0u);
    EXPECT_EQ(sent[25], 0u);   // past the count: dark
    comm::IrTransmitSignal(words.data(), 0);
    EXPECT_EQ(plat::ir_board_last_sent().size(), 32u);   // nothing sent for an empty signal
}

TEST_F(IrSignalTest, BuiltinCodesSendTheirBursts) {
    for (int which : {0, 1}) {
        const std::vector<uint8_t> code = comm::IrBuiltinCode(which);
        ASSERT_EQ(code.size(), 53u * 4);
        EXPECT_EQ(Rd32(code, 4), 53u);
        const IrSignal out = SendCode(code);
        EXPECT_EQ(out.carrier_hz, 40000u);
        EXPECT_EQ(out.durations.size(), 2u * 23 + 1);   // 23 bursts after the leading gap, and the final one
        // 48 cycles of 25 us, the last one's mark only (15 samples).
        EXPECT_NEAR(out.durations[0], (47 * 90 + 15) / 3.6, 1);
        EXPECT_NEAR(out.durations.back(), (222 * 90 + 15) / 3.6, 1);
    }
}

// ---- The carrier test on hand-made cycles

std::vector<uint32_t> Cycles(const std::vector<std::pair<int, int>>& cycles) {
    std::vector<uint32_t> words(64, 0);
    size_t pos = 40;
    for (auto [mark, space] : cycles) {
        for (int i = 0; i < mark; ++i, ++pos) words[pos / 32] |= 0x80000000u >> (pos % 32);
        pos += static_cast<size_t>(space);
    }
    return words;
}

TEST(IrCarrierTest, PairsFiveToNineMustMatchTheAverage) {
    const std::pair<int, int> c{10, 20};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cycles;
        int want;
    };
    const Case cases[] = {
        {"regular", {c, c, c, c, c, c, c, c, c, c, c}, 1},
        {"first five vary", {{3, 5}, {20, 40}, {1, 2}, {12, 9}, c, c, c, c, c, c, c}, 1},
        {"pair 9 off by 3", {c, c, c, c, c, c, c, c, c, {10, 23}, c}, 1},
        {"pair 7 off by 4", {c, c, c, c, c, c, c, {10, 15}, c, c, c}, 0},
        {"too few pairs", {c, c, c, c, c}, 0},
        {"no light", {}, 0},
    };
    for (const Case& k : cases) {
        const std::vector<uint32_t> w = Cycles(k.cycles);
        EXPECT_EQ(comm::IrIsCarrier(w.data(), static_cast<int>(w.size())), k.want) << k.name;
    }
}

TEST(IrCountRunTest, CountsAcrossWordsAndStopsAtTheEnd) {
    const uint32_t words[3] = {0x0000FFFFu, 0xFFFFFFFFu, 0xF0000000u};
    struct Case {
        int word, bit, level;
        int64_t want;
        int end_word, end_bit;
    };
    const Case cases[] = {
        {0, 0, 0, 16, 0, 16},    // the leading space
        {0, 16, 1, 52, 2, 4},    // a mark over a whole word
        {0, 16, 0, 0, 0, 16},    // the first sample already differs
        {2, 4, 0, -1, 3, 0},     // a space that runs past the last word
        {3, 0, 1, -1, 3, 0},     // a cursor past the last word
    };
    for (const Case& k : cases) {
        int w = k.word, b = k.bit;
        EXPECT_EQ(comm::IrCountRun(words, &w, &b, 2, k.level), k.want) << k.word << "/" << k.bit;
        if (k.want >= 0) {
            EXPECT_EQ(std::make_pair(w, b), std::make_pair(k.end_word, k.end_bit));
        }
    }
    // Spaces longer than 737,280 samples count as no end.
    std::vector<uint32_t> dark(30000, 0);
    int w = 0, b = 0;
    EXPECT_EQ(comm::IrCountRun(dark.data(), &w, &b, 29999, 0), -1);
}

// ---- Decoding codes that lie about themselves

TEST_F(IrSignalTest, DecodingStaysWithinTheCodeAndTheBuffer) {
    auto code = [](std::initializer_list<uint32_t> fields) {
        std::vector<uint8_t> v;
        for (uint32_t f : fields) Wr32(v, f);
        return v;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> code;
        int want_count;   // -1: no buffer
        uint32_t first_word;
    };
    const Case cases[] = {
        {"runs", code({0, 4, 40, 0xFFFFFFFF}), 8, 0xFFFFFFFF},
        {"unknown type read as runs", code({7, 4, 8, 0xFFFFFFFF}), 8, 0xFF000000},
        {"stored length past the bytes", code({0, 4000, 8, 8, 8, 0xFFFFFFFF}), 8, 0xFF00FF00},
        {"stored length shorter than the bytes", code({0, 4, 8, 8, 8, 0xFFFFFFFF}), 8, 0xFF000000},
        {"length below two words", code({0, 1, 8, 0xFFFFFFFF}), 0, 0},
        {"huge runs cut to the buffer", code({0, 6, 0xFFFFFF00, 0xFFFFFF00, 5, 5}), comm::IR_SAMPLE_WORDS, 0xFFFFFFFF},
        // Cycles of 4 samples, 2 lit; the gap of 2 is no longer than the cycle's space: 1 sample.
        {"carrier gap within the cycle", code({1, 7, 4, 2, 0xFF000002, 2, 0xAA000001}), 8, 0xCC600000},
        {"carrier without terminator", code({1, 6, 4, 2, 0xFF000003, 0}), 8, 0xCCC00000},
        {"carrier of 16 million cycles", code({1, 6, 4, 2, 0xFFFFFFFF, 0}), comm::IR_SAMPLE_WORDS, 0xCCCCCCCC},
        {"carrier with mark over period", code({1, 5, 2, 9, 0xAA000003}), 8, 0xFC000000},
        {"compressed length past the bytes", code({3, 4, 1000, 0}), -1, 0},
        {"compressed garbage", code({3, 5, 8, 0x12345678, 0x9ABCDEF0}), -1, 0},
    };
    for (const Case& k : cases) {
        int count = -5;
        const uint32_t* words = comm::IrDecodeSignal(k.code.data(), k.code.size(), &count);
        if (k.want_count < 0) {
            EXPECT_EQ(words, nullptr) << k.name;
            EXPECT_EQ(comm::IrSampleBuffer, nullptr) << k.name;
            EXPECT_EQ(count, 0) << k.name;
            continue;
        }
        ASSERT_NE(words, nullptr) << k.name;
        EXPECT_EQ(count, k.want_count) << k.name;
        EXPECT_EQ(words[0], k.first_word) << k.name;
    }
}

// ---- Signal files

TEST(IrSignalFileTest, ReadsBothFormsAndRefusesTheRest) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t carrier;          // 0 with no durations: refused
        std::vector<uint32_t> durations;
    };
    const Case cases[] = {
        {"mode2", "carrier 36000\npulse 900\nspace 450\npulse 560\ntimeout 12000\n", 36000, {900, 450, 560}},
        {"list", "+9000 -4500 +560\n-560 +560 # the end\n", 38000, {9000, 4500, 560, 560, 560}},
        {"steady light", "carrier 0\npulse 100\n", 0, {100}},
        {"leading space dropped, pulses joined", "space 50\npulse 10\npulse 20\nspace 5\n", 38000, {30, 5}},
        {"unknown word", "frequency 38000\npulse 10\n", 0, {}},
        {"garbage", "\x01\x02 hello\n", 0, {}},
        {"no pulse", "carrier 38000\nspace 100\n", 0, {}},
        {"zero duration", "pulse 0\n", 0, {}},
        {"huge duration", "pulse 99999999999\n", 0, {}},
        {"too long in total", "+9000000 -9000000 +9000000\n", 0, {}},
        {"carrier out of range", "carrier 900\npulse 10\n", 0, {}},
        {"number with junk", "pulse 10x\n", 0, {}},
    };
    for (const Case& k : cases) {
        IrSignal s;
        std::string error;
        const bool ok = plat::ir_signal_parse(k.text, &s, &error);
        EXPECT_EQ(ok, !k.durations.empty()) << k.name << ": " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << k.name;
            continue;
        }
        EXPECT_EQ(s.carrier_hz, k.carrier) << k.name;
        EXPECT_EQ(s.durations, k.durations) << k.name;
        IrSignal again;
        EXPECT_TRUE(plat::ir_signal_parse(plat::ir_signal_mode2(s), &again, &error)) << k.name;
        EXPECT_EQ(again.durations, s.durations) << k.name;
    }
}

// ---- build/irtool

TEST_F(IrSignalTest, ToolEncodesAndSendsBack) {
    const fs::path in = root_.path() / "nec.txt", out = root_.path() / "sent.txt";
    std::ofstream(in) << plat::ir_signal_mode2(NecSignal(0x22, 0x44, 38000));
    const auto enc = test_support::RunTool(TOLVERN_IRTOOL, "encode " + in.string());
    ASSERT_EQ(enc.status, 0) << enc.out;
    EXPECT_NE(enc.out.find("type 1\n"), std::string::npos) << enc.out;
    const size_t at = enc.out.find("code ");
    ASSERT_NE(at, std::string::npos);
    const std::string hex = enc.out.substr(at + 5, enc.out.find('\n', at) - at - 5);
    const auto dec = test_support::RunTool(TOLVERN_IRTOOL, "decode " + hex + " --out " + out.string());
    ASSERT_EQ(dec.status, 0) << dec.out;
    EXPECT_EQ(NecDecode(ReadSignal(out)), std::make_pair(0x22, 0x44));

    struct Case {
        std::string args;
        int status;
    };
    const Case bad[] = {
        {"", 2},
        {"encode", 2},
        {"encode /nonexistent/file", 1},
        {"decode 0G --out " + out.string(), 1},
        {"decode 030000000400000010000000FFFF --out " + out.string(), 1},
        {"builtin C --out " + out.string(), 2},
        {"carrier " + in.string() + " extra", 2},
    };
    for (const Case& k : bad)
        EXPECT_EQ(test_support::RunTool(TOLVERN_IRTOOL, k.args).status, k.status) << k.args;
    const auto carrier = test_support::RunTool(TOLVERN_IRTOOL, "carrier " + in.string());
    EXPECT_EQ(carrier.out, "carrier 1\n");
}

}  // namespace
