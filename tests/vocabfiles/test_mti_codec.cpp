// The MTI codec and record reader: the format's worked values, the writers' splits, and the
// reader's answers to sound, refused and broken records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mti_checker.h"
#include "mti_records.h"
#include "platform/files.h"
#include "vocab/vocab_test_util.h"
#include "vocabfiles/mti.h"

using namespace vocabfiles;

namespace {

// Gives each test its own transfer state and helpers for round trips: Written turns writer calls
// into file text, Feed makes a text the reader's input, and ReadAll collects the reader's answers.
// The first two use separate files, so a test can write a record and then read back that same
// text.
struct MtiCodec : vtest::DbFixture {
    // The state of the transfer each test runs.
    std::unique_ptr<MtiState> state = std::make_unique<MtiState>();
    // Bound to the object that state owns, so it must stay declared after state: members are
    // initialised in declaration order.
    MtiState& s = *state;
    void SetUp() override {
        vtest::DbFixture::SetUp();
        s.MtiTransferKind = KIND_LOAD;
    }
    // Runs the writer into a file and gives the file's text.
    template <typename F>
    std::string Written(F write) {
        // The file is opened before write() runs and closed before it is read back, since bytes
        // still in the output buffer reach the file only at the close. The error is cleared in
        // between, so the state starts the writer without one.
        EXPECT_TRUE(MtiOpenWrite(s, "\\out.mti"));
        s.MtiError = 0;
        write();
        EXPECT_EQ(MtiClose(s), 1);
        return Read("\\out.mti");
    }
    // Opens a text for reading.
    void Feed(const std::string& text) {
        Write("\\in.mti", text);
        // A failed ASSERT returns from Feed only, not from the test that called it.
        ASSERT_TRUE(MtiOpenRead(s, "\\in.mti"));
        MtiResetInput(s);
    }
    // Every reader result up to the first negative one.
    std::vector<int> ReadAll() {
        std::vector<int> out;
        // The limit of 100 ends the loop even if the reader never gives a negative result. A 0
        // does not stop it, so the list also shows whether reading goes on after a refused record.
        for (int i = 0; i < 100; ++i) {
            const int r = MtiReadRecord(s);
            out.push_back(r);
            if (r < 0) break;
        }
        MtiClose(s);
        return out;
    }
};

TEST_F(MtiCodec, WorkedValuesOfTheFormat) {
    // The two hexadecimal digits before the line end are the checksum, which brings the data bytes
    // to 255 without counting the letter: 0x01 + 0x55 + 0xA9 = 1 + 85 + 169 = 255, and 1 + 75 +
    // 179 = 255 for the second record.
    EXPECT_EQ(Written([&] {
                  MtiBeginRecord(s, 'N');
                  MtiPutHex(s, 1);
                  MtiPutHex(s, FT_SETTINGS);
                  MtiEndRecord(s);
                  MtiBeginRecord(s, 'N');
                  MtiPutHex(s, 1);
                  MtiPutHex(s, FT_KEYS);
                  MtiEndRecord(s);
              }),
              "N0155A9\r\nN014BB3\r\n");

    // Area 3 named HOME: its 26 data bytes and the checksum add up to 255.
    snprintf(vocab::dbFolders.CurrentAreaName, sizeof vocab::dbFolders.CurrentAreaName, "HOME");
    frame::GlobalSettingSet(frame::Globals.Area, 3, 0);
    s.MtiOneArea = 0;
    // The expected start reads as the letter a, the count 1A (26), the area 03, then 48 4F 4D 45
    // for HOME.
    const std::string area = Written([&] { MtiWriteAreaRecord(s); });
    EXPECT_EQ(area.substr(0, 13), "a1A03484F4D45");
    EXPECT_EQ(mticheck::Check("v360 6 TOLVERN\r\n" + area), "");

    // An icon sequence without colour, font, label or icon, text "Hi".
    MtiStructured s;
    // From here s is the local message, which hides the fixture's transfer state. The encoder
    // gives three zero bytes for the absent parts and then the two text bytes, 5 in all.
    s.text = reinterpret_cast<const uint8_t*>("Hi");
    s.textLen = 2;
    uint8_t msg[MTI_DATA_SIZE];
    ASSERT_EQ(MtiEncodeStructured(s, false, msg), 5);
    EXPECT_EQ(std::vector<uint8_t>(msg, msg + 5), (std::vector<uint8_t>{0, 0, 0, 'H', 'i'}));
}

TEST_F(MtiCodec, LongMessagesGoOutInPiecesAndComeBackWhole) {
    struct Case {
        int length;
        std::vector<int> pieces;   // empty: written inline
    };
    // 128 bytes is the longest message tried that still fits one 'm' record. One byte more
    // switches to 'x' pieces closed by an 'X' record that carries the key: 300 gives 128 + 128 +
    // 44.
    for (const Case& c : {Case{128, {}}, Case{129, {128, 1}}, Case{300, {128, 128, 44}}}) {
        SCOPED_TRACE(c.length);
        std::vector<uint8_t> message(static_cast<size_t>(c.length));
        // The alphabet does not divide 128, so the pieces start at different letters (a, y, w) and
        // a swapped or repeated piece would show in the comparison.
        for (int i = 0; i < c.length; ++i) message[static_cast<size_t>(i)] = static_cast<uint8_t>('a' + i % 26);
        const uint8_t key[2] = {7, 9};
        const std::string text = Written([&] { MtiPutDbRecord(s, 'm', 2, key, c.length, message.data()); });
        EXPECT_EQ(mticheck::Check("v360 1 TOLVERN\r\n" + text), "");
        Feed("v360 1 TOLVERN\r\n" + text);
        std::vector<int> got_pieces;
        int r;
        // Passes over the header and the pieces and stops at the record that completes the
        // message. After an 'x', value is where the piece starts and length is where the message
        // now ends, so the third piece of 300 gives 300 - 256 = 44.
        while ((r = MtiReadRecord(s)) == 1 && s.MtiRec.letter != 'X' && s.MtiRec.letter != 'm')
            if (s.MtiRec.letter == 'x') got_pieces.push_back(s.MtiRec.length - s.MtiRec.value);
        ASSERT_EQ(r, 1);
        EXPECT_EQ(got_pieces, c.pieces);
        EXPECT_EQ(s.MtiRec.letter, c.pieces.empty() ? 'm' : 'X');
        EXPECT_EQ(s.MtiRec.value, 2);
        EXPECT_EQ(s.MtiRec.key[0], 7);
        EXPECT_EQ(s.MtiRec.key[1], 9);
        // Fatal on a mismatch, because the next check reads c.length bytes from the record's data.
        ASSERT_EQ(s.MtiRec.length, c.length);
        EXPECT_EQ(std::vector<uint8_t>(s.MtiRec.data, s.MtiRec.data + c.length), message);
        MtiClose(s);
    }
}

TEST_F(MtiCodec, CarriedFilesAreSplitIn32ByteChunks) {
    struct Case {
        size_t size;
        std::vector<int> counts;   // the 'n' counts; none: no 'N' either
    };
    // Each count covers two chunk number bytes plus up to 32 bytes of the file: 65 bytes give 32 +
    // 2, 32 + 2 and 1 + 2. An empty file leaves no record at all.
    for (const Case& c : {Case{0, {}}, Case{64, {34, 34}}, Case{65, {34, 34, 3}}, Case{100, {34, 34, 34, 6}}}) {
        SCOPED_TRACE(c.size);
        Write("\\carried.bin", std::string(c.size, 'z'));
        const std::string text = Written([&] { MtiCarryFile(s, "\\carried.bin", FT_SETTINGS, nullptr, 0, false); });
        std::vector<int> counts;
        int files = 0;
        for (const std::string& line : plat::split_lines(text)) {
            if (line.empty()) continue;
            if (line[0] == 'N') ++files;
            if (line[0] == 'n') counts.push_back(std::stoi(line.substr(1, 2), nullptr, 16));
        }
        EXPECT_EQ(files, c.counts.empty() ? 0 : 1);
        EXPECT_EQ(counts, c.counts);
        if (!c.counts.empty()) {
            EXPECT_EQ(text.substr(0, 9), "N0155A9\r\n");
        }
    }
    // A missing source writes nothing, and the close inside Written must still succeed.
    EXPECT_EQ(Written([&] { MtiCarryFile(s, "\\missing.bin", FT_SETTINGS, nullptr, 0, false); }), "");
}

TEST_F(MtiCodec, TheOutputBufferFlushesWhenFull) {
    Written([&] {
        // The byte that fills the buffer flushes it at once, not the one after it. The C left in
        // the buffer goes out at the close, which gives the size MTI_BUF_SIZE + 1.
        for (int i = 0; i < MTI_BUF_SIZE - 1; ++i) MtiPutByte(s, 'A');
        EXPECT_EQ(MtiBufferedCount(s), MTI_BUF_SIZE - 1);
        MtiPutByte(s, 'B');
        EXPECT_EQ(MtiBufferedCount(s), 0);
        MtiPutByte(s, 'C');
        EXPECT_EQ(MtiBufferedCount(s), 1);
    });
    EXPECT_EQ(Read("\\out.mti").size(), static_cast<size_t>(MTI_BUF_SIZE + 1));
}

TEST_F(MtiCodec, HeaderChecks) {
    struct Case {
        const char* header;
        int kind;
        int area;
        int result;
    };
    const Case cases[] = {
        {"v360 6 TOLVERN\r\n", KIND_LOAD, 0, 1},
        {"v369 1 TOLVERN\r\n", KIND_LOAD, 0, 1},
        {"v370 1 TOLVERN\r\n", KIND_LOAD, 0, MTI_NEWER},
        {"v360 1 GREENHOLLOW\r\n", KIND_LOAD, 0, 1},
        {"v360 1 OTHERWORD\r\n", KIND_LOAD, 0, MTI_NOT_MTI},
        {"v360 1 TOLVERN PAGES\r\n", KIND_IR, 0, MTI_WRONG_CONTENT},
        {"v360 1 TOLVERN PAGES\r\n", KIND_PAGES, 2, 1},
        {"v360 1 TOLVERN\r\n", KIND_PAGES, 2, MTI_WRONG_CONTENT},
        {"v360 1 IXO IR\r\n", KIND_IR, 0, 1},
        {"v360 6 TOLVERN\r\n", KIND_LOAD, 4, MTI_WHOLE_DEVICE},
        {"v360 7 TOLVERN\r\n", KIND_LOAD, 0, 0},
        {"V360", KIND_LOAD, 3, MTI_WHOLE_DEVICE},
        // The old header form is checked for its version too.
        {"V380", KIND_LOAD, 0, MTI_NEWER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Both are set for every case because the state is shared by the loop and the same header
        // can pass or fail by them: PAGES is accepted for KIND_PAGES and refused for KIND_IR.
        s.MtiTransferKind = c.kind;
        s.MtiTargetArea = c.area;
        Feed(c.header);
        EXPECT_EQ(MtiReadRecord(s), c.result);
        MtiClose(s);
    }
}

TEST_F(MtiCodec, RefusedRecordsAndTheEnd) {
    const std::string h = "v360 1 TOLVERN\r\n";
    const std::string n0 = Rec('N', {1, FT_SETTINGS});
    // The count 3 covers the chunk number, high byte first, and one data byte.
    auto chunk = [](int number) { return Rec('n', {3, number >> 8, number & 255, 'q'}); };
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> results;
    };
    std::string wrong = Rec('P', {1, 'k', 1, 'v'});
    // The last two characters are the line end, so size - 3 is the checksum's last digit. The swap
    // always yields a different digit.
    wrong[wrong.size() - 3] = wrong[wrong.size() - 3] == '0' ? '1' : '0';
    std::string lower = Rec('P', {1, 'k', 1, 0xAB});
    for (char& ch : lower)
        if (ch == 'A' || ch == 'B') ch = static_cast<char>(ch + 32);
    // The leading 1 is the header's result, 0 is a refused record and -5 the regular end, while
    // MTI_CUT marks text that stops midway. A repeated chunk is accepted, but 3 after 1 is not.
    // The out-of-order piece claims start 5 when one byte has arrived, and the 'X' after it is
    // refused as well.
    const Case cases[] = {
        {"chunks in order, one repeated", h + n0 + chunk(0) + chunk(1) + chunk(1) + chunk(2), {1, 1, 1, 1, 1, 1, -5}},
        {"a chunk that skips", h + n0 + chunk(0) + chunk(1) + chunk(3), {1, 1, 1, 1, 0, -5}},
        {"a wrong checksum", h + wrong + Rec('P', {1, 'k', 1, 'w'}), {1, 0, 1, -5}},
        {"lower-case hexadecimal", h + lower, {1, 0, -5}},
        {"END between records", h + Rec('P', {1, 'k', 1, 'v'}) + "END" + Rec('P', {1, 'j', 1, 'v'}), {1, 1, -5}},
        {"a broken end mark", h + "ENX" + Rec('P', {1, 'k', 1, 'v'}), {1, 0, 1, -5}},
        {"cut inside a record", h + Rec('P', {1, 'k', 1, 'v'}).substr(0, 6), {1, MTI_CUT}},
        {"cut inside the header", "v360 1 TOLV", {MTI_CUT}},
        {"a user area 0", h + Rec('a', {26, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {1, 0, -5}},
        {"a user area count of 0", h + Rec('a', {0, 1}), {1, 0, -5}},
        {"a chunk count below 3", h + n0 + Rec('n', {2, 0, 0}), {1, 1, 0, -5}},
        {"an icon record shorter than its name", h + Rec('N', {3, FT_ICON, 'a', 'b', 0, 0, 0, 0, 0, 0}), {1, 0, -5}},
        {"a piece past the message buffer", h + Rec('x', {0x20, 0x00, 2, 'a', 'b'}), {1, 0, -5}},
        {"a long record without its pieces", h + Rec('X', {0, 1, 7}), {1, 0, -5}},
        {"a piece out of order", h + Rec('x', {0, 0, 1, 'a'}) + Rec('x', {0, 5, 1, 'b'}) + Rec('X', {0, 1, 7}), {1, 1, 0, 0, -5}},
        {"a key of 6 bytes", h + Rec('m', {0, 6, 1, 2, 3, 4, 5, 6, 0}), {1, 0, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Feed(c.text);
        EXPECT_EQ(ReadAll(), c.results);
    }
}

TEST_F(MtiCodec, OlderLettersOnlyInOlderFiles) {
    // Before any header the version is 0: 'A' and 'b' are records; from version 300 on they are
    // skipped like stray characters.
    const std::string body = Rec('b', {1, 9}) + Rec('P', {1, 'k', 1, 'v'});
    Feed(body);
    EXPECT_EQ(ReadAll(), (std::vector<int>{1, 1, -5}));
    Feed("v360 1 TOLVERN\r\n" + body);
    std::vector<int> results = ReadAll();
    // Only the ends are checked: the header is accepted and the reader reaches the end, however
    // many results the skipped characters give.
    EXPECT_EQ(results.front(), 1);
    EXPECT_EQ(results.back(), -5);
}

TEST_F(MtiCodec, StructuredMessagesRefuseWhatTheDatabaseCannotHold) {
    struct Case {
        std::vector<uint8_t> message;
        bool ppred;
        bool ok;
    };
    // The second byte is the label's length and the one after the label is the icon name's. The
    // nine-letter icon name is complete, so its length alone refuses it, and the label with the
    // NUL is likewise complete. With ppred set, prediction bytes are expected after the icon, so a
    // lone 1 there is too short.
    const Case cases[] = {
        {{0, 0, 0}, false, true},
        {{0, 33, 'a'}, false, false},                       // a label of 33 bytes
        {{0, 0, 9, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, false, false},   // an icon name of 9
        {{0, 3, 'a'}, false, false},                        // a label past the end
        {{2, 1, 2}, false, false},                          // a colour past the end
        {{0, 0, 0, 1}, true, false},                        // icon prediction past the end
        {{0, 0, 0, 1, 2, 'x'}, true, true},
        {{0, 2, 'a', 0, 0}, false, false},                  // a NUL inside the label
    };
    for (const Case& c : cases) {
        MtiStructured parts;
        EXPECT_EQ(MtiDecodeStructured(s, c.message.data(), static_cast<int>(c.message.size()), c.ppred, &parts), c.ok)
            << ::testing::PrintToString(c.message);
    }
}

}  // namespace
