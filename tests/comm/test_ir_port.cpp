// The infrared port's frames: check bytes, station bytes, building frames and the receiver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/ir_port.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the two check bytes in the order in which they are sent. The second sum depends on
// position, so swapping them would generally break it.
Bytes WithChecks(Bytes b) {
    uint8_t c1, c2;
    comm::IrCheckBytes(b.data(), b.size(), &c1, &c2);
    b.push_back(c1);
    b.push_back(c2);
    return b;
}

// The pinned rows agree with two running sums modulo 255, the second adding up the first after
// every byte. In the first row they reach 210 and 38. The check bytes 7 and 38 take the first to
// 217 and then 255, and the second to 255 and then 510, both zero modulo 255. For a lone zero byte
// the check bytes are 0xFF, which counts as zero too, and not 0x00.
TEST(IrFrames, CheckBytesZeroTheSums) {
    struct Case {
        Bytes body;
        int c1, c2;   // -1: not pinned, only the sums checked
    } cases[] = {
        {{0x00, 0x10, 0x80, 0xFF, 0x00, 0x01, 0x41}, 0x07, 0x26},
        {{0x00}, 0xFF, 0xFF},
        {{0x00, 0x14, 0x88, 0xFF, 0xFF, 0x20}, -1, -1},
        {Bytes(38, 0xFF), -1, -1},
        {Bytes(38, 0xFE), -1, -1},
        {{0x00, 0x80, 0x88, 0xFE, 0x7F}, -1, -1},
    };
    for (const Case& c : cases) {
        uint8_t c1, c2;
        comm::IrCheckBytes(c.body.data(), c.body.size(), &c1, &c2);
        if (c.c1 >= 0) {
            EXPECT_EQ(c1, c.c1);
            EXPECT_EQ(c2, c.c2);
        }
        // The sums are taken over the body and both check bytes together, and this holds for the
        // rows without pinned values as well.
        const Bytes whole = WithChecks(c.body);
        EXPECT_TRUE(comm::IrSumsZero(whole.data(), whole.size())) << c.body.size() << " bytes";
    }
}

// The id is added to a base of 0x10 for a destination and 0x80 for a source. The flag adds 4 to
// the destination but 8 to the source, so id 3 with the flag gives 0x17 and 0x8B.
TEST(IrFrames, StationBytes) {
    struct Case {
        int id, flag;
        uint8_t dest, source;
    } cases[] = {
        {0, 0, 0x10, 0x80},
        {0, 1, 0x14, 0x88},
        {1, 0, 0x11, 0x81},
        {3, 1, 0x17, 0x8B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(comm::IrDestinationByte(c.id, c.flag), c.dest) << c.id << "," << c.flag;
        EXPECT_EQ(comm::IrSourceByte(c.id, c.flag), c.source) << c.id << "," << c.flag;
    }
}

TEST(IrFrames, DataFramesHoldOneToThirtyTwoBytes) {
    const Bytes data(40, 'x');
    uint8_t out[64];
    // A length outside 1 to 32 is refused with a size of 0 and is not shortened to fit.
    for (size_t n : {size_t(0), size_t(33), size_t(40)})
        EXPECT_EQ(comm::IrBuildDataFrame(0x10, 0x88, 1, data.data(), n, out), 0u) << n;
    for (size_t n : {size_t(1), size_t(6), size_t(32)}) {
        // The 8 extra bytes are the start byte, two station bytes, type, sequence number and
        // length ahead of the data, and two check bytes after it.
        ASSERT_EQ(comm::IrBuildDataFrame(0x10, 0x88, 9, data.data(), n, out), n + 8) << n;
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[3], comm::kIrTypeData);
        EXPECT_EQ(out[4], 9);
        EXPECT_EQ(out[5], n);
        EXPECT_TRUE(comm::IrSumsZero(out, n + 8));
    }
    // A control frame has no length byte and no data: five bytes of header and two check bytes
    // make 7.
    ASSERT_EQ(comm::IrBuildControlFrame(0x88, 0x10, comm::kIrTypeAck, 4, out), 7u);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0x00, 0x88, 0x10, 0xFE, 0x04}));
    EXPECT_TRUE(comm::IrSumsZero(out, 7));
}

// What the receiver made of a stream: how many frames it accepted, and its state at the end.
struct Outcome {
    // The cases below fill these fields by position, so their order matters. Type and length keep
    // their defaults unless a complete frame is waiting at the end.
    int accepted = 0;
    int status = 0;
    bool complete = false;
    int type = -1;
    int length = 0;
};

// Feeds the stream byte by byte. The byte at index stale_at is fed as one that follows a gap, and
// the default matches no index. The receiver belongs to the caller and keeps its state, so a
// finished frame must be cleared before another stream can be received.
Outcome Receive(comm::IrFrameReceiver& rx, const Bytes& stream, size_t stale_at = SIZE_MAX) {
    Outcome o;
    for (size_t i = 0; i < stream.size(); ++i)
        if (rx.Feed(stream[i], i == stale_at)) ++o.accepted;
    o.status = rx.status;
    o.complete = rx.complete;
    if (rx.complete) {
        o.type = rx.type;
        o.length = rx.length;
    }
    return o;
}

// The default destination is the station number the tests give their receivers. The text must have
// 1 to 32 characters; otherwise the builder returns 0 and the frame is empty.
Bytes DataFrame(uint8_t seq, const std::string& text, uint8_t dest = 0x80) {
    uint8_t out[64];
    const size_t n = comm::IrBuildDataFrame(dest, 0x18, seq, reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    return Bytes(out, out + n);
}

// The default first station byte, 0x88, differs from the receivers' 0x80 by the bit of value 8,
// and the receiver is still expected to take such frames.
Bytes Control(uint8_t type, uint8_t seq, uint8_t b1 = 0x88) {
    uint8_t out[8];
    comm::IrBuildControlFrame(b1, 0x10, type, seq, out);
    return Bytes(out, out + 7);
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(IrFrames, ReceiverAcceptsAndRefuses) {
    Bytes long_length = DataFrame(3, std::string(32, 'a'));
    // Byte 5 is the length. The check bytes are left as they were, but the frame is refused before
    // they are reached.
    long_length[5] = 33;
    Bytes zero_length = DataFrame(3, "a");
    zero_length[5] = 0;
    Bytes bad_check = DataFrame(3, "hello");
    // Byte 7 is the second data byte, so the frame has a proper form and only the sums can give it
    // away.
    bad_check[7] ^= 0x01;
    Bytes unended_control = Control(comm::kIrTypeBusy, 2);
    // Only the last check byte is missing. The receiver is then still waiting, so the status stays
    // kIrRxOk while complete is false.
    unended_control.resize(6);
    struct Case {
        const char* what;
        Bytes stream;
        Outcome want;
        // In the half-frame case index 3 is the start byte of the second frame. Without the gap it
        // would be taken for the type byte of the first.
        size_t stale_at = SIZE_MAX;
    } cases[] = {
        {"data frame", DataFrame(1, "hello"), {1, comm::kIrRxOk, true, 0xFF, 5}},
        {"32 data bytes", DataFrame(1, std::string(32, 'z')), {1, comm::kIrRxOk, true, 0xFF, 32}},
        {"acknowledgement ends after its two check bytes", Control(comm::kIrTypeAck, 7), {1, comm::kIrRxOk, true, 0xFE, 0}},
        {"busy", Control(comm::kIrTypeBusy, 7), {1, comm::kIrRxOk, true, 249, 0}},
        {"control frame cut short", unended_control, {0, comm::kIrRxOk, false}},
        {"checksum", bad_check, {0, comm::kIrRxChecksum, false}},
        {"another station", DataFrame(1, "hi", 0x10), {0, comm::kIrRxWrongStation, false}},
        {"noise before a start", {0x41}, {0, comm::kIrRxBadStart, false}},
        // Refused at the length byte (what follows is noise to the receiver).
        {"length above 32", Bytes(long_length.begin(), long_length.begin() + 6), {0, comm::kIrRxBadLength, false}},
        {"length 0", Bytes(zero_length.begin(), zero_length.begin() + 6), {0, comm::kIrRxBadLength, false}},
        // The refused frame's remaining bytes are noise; the next start byte is heard.
        {"frame after a refused length", Join({long_length, Control(comm::kIrTypeAck, 5)}), {1, comm::kIrRxOk, true, 0xFE, 0}},
        {"frame after noise", Join({Bytes{0x13, 0x11}, DataFrame(2, "ok")}), {1, comm::kIrRxOk, true, 0xFF, 2}},
        // A gap in the middle drops the half frame; the byte after the gap starts anew.
        {"half frame dropped at a gap", Join({Bytes{0x00, 0x80, 0x18}, DataFrame(4, "x")}), {1, comm::kIrRxOk, true, 0xFF, 1}, 3},
        // While a frame waits to be handled, what follows is not taken.
        {"complete frame holds", Join({Control(comm::kIrTypeAck, 1), DataFrame(2, "later")}), {1, comm::kIrRxOk, true, 0xFE, 0}},
    };
    for (const Case& c : cases) {
        // Several cases use the same sequence number, so a receiver kept from one to the next
        // would refuse their frames as repeated.
        comm::IrFrameReceiver rx(0x80);
        const Outcome got = Receive(rx, c.stream, c.stale_at);
        EXPECT_EQ(got.accepted, c.want.accepted) << c.what;
        EXPECT_EQ(got.status, c.want.status) << c.what;
        EXPECT_EQ(got.complete, c.want.complete) << c.what;
        EXPECT_EQ(got.type, c.want.complete ? c.want.type : -1) << c.what;
        EXPECT_EQ(got.length, c.want.length) << c.what;
    }
}

// A data frame is compared only with the last number accepted, so a fresh receiver can start at
// 255 and 0 is new after it.
TEST(IrFrames, RepeatedSequenceIsNotNewData) {
    comm::IrFrameReceiver rx(0x80);
    struct Step {
        uint8_t seq;
        bool accepted;
        int status;
    } steps[] = {
        {255, true, comm::kIrRxOk},
        {255, false, comm::kIrRxRepeated},
        {0, true, comm::kIrRxOk},   // the 8-bit number wraps
        {0, false, comm::kIrRxRepeated},
        {1, true, comm::kIrRxOk},
    };
    for (const Step& s : steps) {
        const Outcome got = Receive(rx, DataFrame(s.seq, "abc"));
        EXPECT_EQ(got.accepted == 1, s.accepted) << int(s.seq);
        EXPECT_EQ(got.status, s.status) << int(s.seq);
        // Until the frame is cleared the receiver takes nothing more. Clearing keeps the last
        // sequence number, otherwise the repeated frames would be accepted.
        rx.ClearFrame();
    }
    // Only a reset (the port opened again) forgets the last number.
    rx.Reset();
    // Number 1 was the last one accepted, so it passes only because of the reset. The station
    // number survives the reset, since the frame is still recognised as addressed to this
    // receiver.
    EXPECT_EQ(Receive(rx, DataFrame(1, "abc")).accepted, 1);
}

// One flipped bit changes a byte by a power of two from 1 to 128, which is never a multiple of
// 255, so the first sum cannot stay zero while the frame keeps its extent. The start byte is not
// among the bytes changed.
TEST(IrFrames, NoSingleBitErrorIsAccepted) {
    const Bytes frame = DataFrame(6, "The quick brown fox");
    for (size_t i = 1; i < frame.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            Bytes bad = frame;
            // Some flips move the frame's end. The length 19 can become 27, which draws 8 bytes
            // from the padding. The type 0xFF can become 0xFE, an acknowledgement, and then the
            // length byte and the first letter are read as check bytes and must fail the sums.
            bad[i] ^= static_cast<uint8_t>(1 << bit);
            // Padded so that a length made larger still comes to its end.
            bad.resize(bad.size() + 40, 0x55);
            comm::IrFrameReceiver rx(0x80);
            EXPECT_EQ(Receive(rx, bad).accepted, 0) << "byte " << i << " bit " << bit;
        }
    }
}

}  // namespace
