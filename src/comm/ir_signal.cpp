// Infrared signals: capture, the three stored forms and transmission (see ir_signal.h).
#include "ir_signal.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "platform/ir_board.h"
#include "platform/trace.h"
#include "ui/menu.h"

namespace comm {

// Holds one infrared signal as samples, one bit each with the highest bit of a word first and a
// set bit for light. Capture and decoding both fill this one buffer and return a pointer into it,
// so a result lasts only until the next capture, decode or release. Encoding tries carrier bursts
// first, falls back to plain run lengths and then to compressed samples, each step starting again
// from the samples. Decoding reverses this, and transmission sends the words in blocks of eight.
uint32_t* IrSampleBuffer = nullptr;

namespace {

constexpr int kSignalReceiver = 15, kSignalTransmitter = 16;
constexpr int kGpioIr = 83;
constexpr int kToneRequester = 4, kEarphonePath = 2;
constexpr int kWarmUpStrobes = 7'200;
// 576,000 words of 32 samples are 18,432,000 samples, about 5.1 seconds at 3.6 MHz.
constexpr int kWaitWords = 576'000;
// 737,280 samples, about 0.2 seconds at 3.6 MHz; a longer space counts as the end of the signal.
constexpr int64_t kLongestSpace = 0xB4000;
// A burst entry has its tag in the top byte and the number of carrier cycles in the lower 24 bits.
constexpr uint32_t kTagBurst = 0xFF000000u, kTagLast = 0xAA000000u, kCycleMask = 0x00FFFFFFu;
constexpr uint32_t kEndOfSignal = 0xFFFFFFFFu;
constexpr uint64_t kBufferBits = static_cast<uint64_t>(IR_SAMPLE_WORDS) * 32;

uint32_t* EnsureBuffer() {
    // New memory is not cleared here, so each caller zeroes it before use. A failed allocation
    // gives null instead of an exception.
    if (!IrSampleBuffer) IrSampleBuffer = new (std::nothrow) uint32_t[IR_SAMPLE_WORDS];
    return IrSampleBuffer;
}

// Lowest byte first, whatever the host's byte order. The cast on the top byte keeps a value of
// 0x80 or more from being shifted into the sign of an int.
uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void Wr32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// A cursor over a captured signal: the words, the current word and bit, the last word.
struct Runs {
    const uint32_t* words;
    int last;
    int word = 0, bit = 0;

    Runs(const uint32_t* w, int count) : words(w), last(count - 1) {}
    // To the first non-zero word, bit 0; false when every word is zero.
    bool Rewind() {
        // Skipping dark words whole leaves at most 31 samples of leading space.
        word = 0;
        bit = 0;
        while (word <= last && words[word] == 0) ++word;
        return word <= last;
    }
    int64_t Count(int level) { return IrCountRun(words, &word, &bit, last, level); }
};

// Reads the leading space and the first ten (mark, space) pairs; false when the signal ends
// before them.
bool FirstPairs(Runs& r, int64_t* lead, int64_t marks[10], int64_t spaces[10]) {
    if (!r.Rewind()) return false;
    *lead = r.Count(0);
    if (*lead < 0) return false;
    for (int i = 0; i < 10; ++i) {
        // Mark and space have to be counted in this order, since each count moves the cursor to
        // where the next begins.
        marks[i] = r.Count(1);
        spaces[i] = r.Count(0);
        if (marks[i] < 0 || spaces[i] < 0) return false;
    }
    return true;
}

// An IrCode being written into its fixed buffer.
struct CodeWriter {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(IR_CODE_BUFFER, 0);
    size_t pos = 0;
    void Put(uint32_t v) {
        // A word that no longer fits is dropped without notice, so the encoders compare pos with
        // their own limit and change to another form first.
        if (pos + 4 > bytes.size()) return;
        Wr32(&bytes[pos], v);
        pos += 4;
    }
    std::vector<uint8_t> Finish() {
        // Fills in the length, in words and with the header included, over the zero the encoders
        // put second. The bytes are moved out, so the writer is finished after this.
        Wr32(&bytes[4], static_cast<uint32_t>(pos / 4));
        bytes.resize(pos);
        return std::move(bytes);
    }
};

std::vector<uint8_t> EncodeZlib(const uint32_t* words, int count) {
    // The sample words as bytes in memory order, trailing zero bytes dropped.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(words);
    // The dropped zeros need no record: the decoder clears the buffer before it unpacks.
    size_t n = static_cast<size_t>(count) * 4;
    while (n > 0 && raw[n - 1] == 0) --n;
    std::vector<uint8_t> out(IR_CODE_BUFFER, 0);
    uLongf room = IR_CODE_MAX_BYTES - 12;
    if (compress2(out.data() + 12, &room, raw, n, 9) != Z_OK) return {};
    const uint32_t L = static_cast<uint32_t>(room);
    // Covers the 12 header bytes and the data with a little to spare: L = 101 gives (117 + 1) / 4
    // = 29 words, 116 bytes for the 113 in use. The spare bytes stay zero.
    const uint32_t length = (L + 16 + ((L + 16) % 4)) / 4;
    // The length counts whole words past the data; the code must fit a record whole.
    if (static_cast<size_t>(length) * 4 > IR_CODE_MAX_BYTES) return {};
    Wr32(&out[0], IR_TYPE_ZLIB);
    Wr32(&out[4], length);
    Wr32(&out[8], L);
    out.resize(static_cast<size_t>(length) * 4);
    return out;
}

std::vector<uint8_t> EncodeRuns(const uint32_t* words, int count) {
    Runs r(words, count);
    // With no mark anywhere there are no runs to list, so the compressed form takes over.
    if (!r.Rewind()) return EncodeZlib(words, count);
    // The longest space of the signal.
    int64_t longest = 0;
    if (r.Count(0) >= 0) {
        for (;;) {
            r.Count(1);
            const int64_t s = r.Count(0);
            if (s < 0) break;
            longest = std::max(longest, s);
        }
    }
    CodeWriter w;
    w.Put(IR_TYPE_RUNS);
    w.Put(0);
    r.Rewind();
    // The leading space is counted only to reach the first mark; this form does not store it.
    r.Count(0);
    int long_gaps = 0;
    for (;;) {
        if (w.pos > IR_ENTRY_LIMIT) return EncodeZlib(words, count);
        const int64_t m = r.Count(1), s = r.Count(0);
        w.Put(static_cast<uint32_t>(m));
        // At the end of the signal s is -1, stored as 0xFFFFFFFF, which DecodeRuns takes as the
        // end marker.
        w.Put(static_cast<uint32_t>(s));
        if (s < 0) break;
        // A held button repeats its frame: three long gaps keep three frames.
        if (s >= longest - 1 && ++long_gaps == 3) break;
        if (w.pos >= IR_ENTRY_LIMIT) return EncodeZlib(words, count);
    }
    return w.Finish();
}

std::vector<uint8_t> EncodeCarrier(const uint32_t* words, int count) {
    Runs r(words, count);
    int64_t lead, marks[10], spaces[10];
    if (!FirstPairs(r, &lead, marks, spaces)) return EncodeRuns(words, count);
    int64_t sum = 0, sum_marks = 0;
    // The first four cycles are left out of the averages for period P and mark M.
    for (int i = 4; i <= 9; ++i) {
        sum += marks[i] + spaces[i];
        sum_marks += marks[i];
    }
    const int64_t P = sum / 6, M = sum_marks / 6;
    CodeWriter w;
    w.Put(IR_TYPE_CARRIER);
    w.Put(0);
    w.Put(static_cast<uint32_t>(P));
    w.Put(static_cast<uint32_t>(M));
    r.Rewind();
    // A burst of zero cycles carries the leading space in the same entry form as the other gaps.
    w.Put(kTagBurst);
    w.Put(static_cast<uint32_t>(r.Count(0)));
    int64_t m = r.Count(1), s = r.Count(0);
    uint32_t cycles = 1;
    int warm_up = 0;
    while (s != -1) {
        if (warm_up <= 4) {
            ++warm_up;   // the first five cycles never end a burst
        } else {
            // A space well short of the carrier's: not a clean carrier.
            if (s + 2 <= P - M) return EncodeRuns(words, count);
            // A cycle more than 3 samples off the period ends the burst. Its whole space is stored
            // as the gap, including the part that belongs to the carrier cycle, and DecodeCarrier
            // takes that part off again.
            if (std::abs(P - s - m) > 3) {
                w.Put(kTagBurst | (cycles & kCycleMask));
                w.Put(static_cast<uint32_t>(s));
                cycles = 0;
                if (w.pos >= IR_ENTRY_LIMIT) return EncodeRuns(words, count);
            }
        }
        m = r.Count(1);
        s = r.Count(0);
        ++cycles;
    }
    // The cycle whose space ran off the end is already counted, so the last burst is written
    // without a gap.
    w.Put(kTagLast | (cycles & kCycleMask));
    return w.Finish();
}

// Writes decoded samples into the shared buffer, never past its end.
struct BitWriter {
    // Must be zeroed beforehand: Skip only moves the position and clears nothing.
    uint32_t* words;
    uint64_t pos = 0;

    bool Full() const { return pos >= kBufferBits; }
    void Marks(uint64_t n) {
        // pos never passes kBufferBits, so this subtraction cannot wrap.
        n = std::min<uint64_t>(n, kBufferBits - pos);
        while (n > 0) {
            const uint64_t w = pos / 32, bit = pos % 32;
            if (bit == 0 && n >= 32) {
                const uint64_t whole = n / 32;
                std::fill(words + w, words + w + whole, 0xFFFFFFFFu);
                pos += whole * 32;
                n -= whole * 32;
                continue;
            }
            // Five marks from bit 30 are split in two: two fill the low end of this word, then
            // three go to the top of the next.
            const uint64_t take = std::min<uint64_t>(n, 32 - bit);
            const uint32_t mask = take == 32 ? 0xFFFFFFFFu : ((1u << take) - 1) << (32 - bit - take);
            words[w] |= mask;
            pos += take;
            n -= take;
        }
    }
    void Skip(uint64_t n) { pos = std::min<uint64_t>(kBufferBits, pos + n); }
    void Cycles(uint64_t c, uint64_t M, uint64_t P) {
        if (c == 0 || M == 0 || P == 0) return;
        // Limiting the mark to the period keeps P - mark from wrapping below zero. The test for
        // Full in the loop ends a huge cycle count as soon as the buffer is used up.
        const uint64_t mark = std::min(M, P);
        for (uint64_t i = 0; i < c && !Full(); ++i) {
            Marks(mark);
            Skip(P - mark);
        }
    }
    int Count() const {
        const uint64_t words_used = (pos + 31) / 32;
        // Rounded up to the blocks of eight that are transmitted: 33 samples take 2 words and
        // count as 8.
        return static_cast<int>(std::min<uint64_t>(IR_SAMPLE_WORDS, (words_used + 7) / 8 * 8));
    }
};

int DecodeCarrier(const uint8_t* code, size_t avail, BitWriter& out) {
    // Period and mark end at byte 16; a shorter code has no carrier to decode.
    if (avail < 16) return 0;
    const uint32_t P = Rd32(code + 8), M = Rd32(code + 12);
    const uint32_t cycle_space = P > M ? P - M : 0;
    for (size_t pos = 16; pos + 4 <= avail && !out.Full();) {
        const uint32_t e = Rd32(code + pos);
        pos += 4;
        const uint32_t tag = e & 0xFF000000u, cycles = e & kCycleMask;
        uint32_t gap = 0;
        if (tag == kTagBurst && pos + 4 <= avail) {
            gap = Rd32(code + pos);
            pos += 4;
        }
        const bool wrote = cycles != 0 && M != 0 && P != 0;
        out.Cycles(cycles, M, P);
        if (gap != 0) {
            // The last cycle already left the carrier's space after its mark.
            if (wrote) gap = gap > cycle_space ? gap - cycle_space : 1;
            out.Skip(gap);
        }
        if (tag == kTagLast) break;
    }
    return out.Count();
}

int DecodeRuns(const uint8_t* code, size_t avail, BitWriter& out) {
    // Pairs begin after type and length. An incomplete pair at the end is ignored.
    for (size_t pos = 8; pos + 8 <= avail && !out.Full(); pos += 8) {
        const uint32_t marks = Rd32(code + pos), space = Rd32(code + pos + 4);
        out.Marks(marks);
        if (space == kEndOfSignal) break;
        out.Skip(space);
    }
    return out.Count();
}

}  // namespace

uint32_t* IrZeroedSamples() {
    if (!EnsureBuffer()) return nullptr;
    std::fill(IrSampleBuffer, IrSampleBuffer + IR_SAMPLE_WORDS, 0u);
    return IrSampleBuffer;
}

void IrReleaseSamples() {
    delete[] IrSampleBuffer;
    // Clearing the pointer makes the next use allocate again; pointers handed out earlier are no
    // longer valid.
    IrSampleBuffer = nullptr;
}

// Counts the samples of one level from the cursor and leaves the cursor on the first sample of the
// other. The result is 0 when the cursor already stands on the other level, and -1 when the run
// goes past the last word or a space is too long. From bit 0 of 0xF0000000, level 1 gives 4 marks;
// the space after it takes the remaining 28 samples and goes on into the next word.
int64_t IrCountRun(const uint32_t* words, int* word, int* bit, int last_word, int level) {
    if (!words || !word || !bit || *word < 0 || *word > last_word || *bit < 0 || *bit > 31) return -1;
    int64_t n = 0;
    for (;;) {
        if (*word > last_word) return -1;
        // The samples from the cursor on, the ones of the other level as set bits.
        const uint32_t other = (level ? ~words[*word] : words[*word]) << *bit;
        if (other == 0) {
            n += 32 - *bit;
            ++*word;
            *bit = 0;
            if (!level && n > kLongestSpace) return -1;
            continue;
        }
        const int same = std::countl_zero(other);
        n += same;
        *bit += same;
        if (!level && n > kLongestSpace) return -1;
        return n;
    }
}

int IrIsCarrier(const uint32_t* words, int count) {
    if (!words || count <= 0) return 0;
    Runs r(words, count);
    int64_t lead, marks[10], spaces[10];
    if (!FirstPairs(r, &lead, marks, spaces)) return 0;
    int64_t sum = 0;
    for (int i = 4; i <= 9; ++i) sum += marks[i] + spaces[i];
    const int64_t average = sum / 6;
    // Each of these periods must lie within 3 samples of the average, so an average of 90 admits
    // 87 to 93.
    for (int i = 5; i <= 9; ++i)
        if (std::abs(average - (marks[i] + spaces[i])) > 3) return 0;
    return 1;
}

std::vector<uint8_t> IrEncodeSignal(const uint32_t* words, int count) {
    if (!words || count <= 0) return {};
    count = std::min(count, IR_SAMPLE_WORDS);
    // An empty result means that even the compressed form did not fit a record.
    std::vector<uint8_t> code = IrIsCarrier(words, count) ? EncodeCarrier(words, count) : EncodeRuns(words, count);
    if (code.empty())
        plat::trace("ir", "code none");
    else
        plat::trace("ir", "code %u %u", Rd32(code.data()), Rd32(code.data() + 4));
    return code;
}

// Null means no memory or a compressed stream that could not be read, and the buffer is then
// released. A code that is too short gives the cleared buffer with a count of 0, so callers have
// to test both.
uint32_t* IrDecodeSignal(const uint8_t* code, size_t size, int* count) {
    *count = 0;
    if (!EnsureBuffer()) return nullptr;
    std::fill(IrSampleBuffer, IrSampleBuffer + IR_SAMPLE_WORDS, 0u);
    if (!code || size < 8) return IrSampleBuffer;
    // The stored length is read no further than the bytes there are.
    const size_t avail = std::min<size_t>(size, static_cast<size_t>(Rd32(code + 4)) * 4);
    BitWriter out{IrSampleBuffer};
    switch (Rd32(code)) {
    case IR_TYPE_CARRIER: *count = DecodeCarrier(code, avail, out); break;
    case IR_TYPE_ZLIB: {
        const size_t L = avail >= 12 ? std::min<size_t>(Rd32(code + 8), avail - 12) : 0;
        uLongf got = IR_SAMPLE_WORDS * 4;
        const int rc = avail >= 12 ? uncompress(reinterpret_cast<Bytef*>(IrSampleBuffer), &got, code + 12, L) : Z_DATA_ERROR;
        // A stream that holds more than the buffer is cut to it.
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && got == IR_SAMPLE_WORDS * 4)) {
            IrReleaseSamples();
            return nullptr;
        }
        const size_t words = (got + 3) / 4;
        *count = static_cast<int>(std::min<size_t>(IR_SAMPLE_WORDS, (words + 7) / 8 * 8));
        break;
    }
    // Any type other than the two above is read as run lengths.
    default: *count = DecodeRuns(code, avail, out); break;
    }
    return IrSampleBuffer;
}

void IrGpioHold::Take() {
    if (!frame::bVgxBoard) return;
    // The pin's earlier level is noted before it is driven, so that Give raises it only if it was
    // high. A second Give does nothing.
    was_low = device::GpioPinRead(kGpioIr) == 0;
    device::GpioPinLow(kGpioIr);
    drove = true;
}

void IrGpioHold::Give() {
    if (drove && !was_low) device::GpioPinHigh(kGpioIr);
    drove = false;
}

void IrReceiverWarmUp() {
    for (int i = 0; i < kWarmUpStrobes; ++i) {
        plat::ir_board_strobe();
        // One strobe covers sixteen half-words, or 256 samples. All 7,200 rounds are thrown away,
        // about half a second at 3.6 MHz.
        for (int j = 0; j < 16; ++j) plat::ir_board_read();
    }
}

// Waits for the first block with light in it, then records until the buffer is full, silence
// included. With a null store it returns 8 at that first block, which tells only that light was
// seen. Otherwise store must hold IR_SAMPLE_WORDS words, a multiple of eight since whole blocks
// are copied. The result is 0 when the wait runs out.
int IrReceiveBlocks(uint32_t* store, bool tone) {
    int limit = kWaitWords, counter = 0;
    bool started = false;
    uint32_t block[8];
    while (counter < limit) {
        plat::ir_board_strobe();
        for (uint32_t& w : block) {
            // The upper half is read in a statement of its own because C++ does not fix the order
            // in which the two sides of | are evaluated.
            const uint32_t high = plat::ir_board_read();
            w = high << 16 | plat::ir_board_read();
        }
        if (started) {
            std::copy(block, block + 8, store + counter);
        } else if (std::any_of(block, block + 8, [](uint32_t w) { return w != 0; })) {
            started = true;
            if (tone) device::PlayTone(4200, 75, 0, 0, 0);
            if (!store) return 8;
            std::copy(block, block + 8, store);
            // The count starts afresh, so the time spent waiting takes nothing from the room for
            // the signal.
            counter = 0;
            limit = IR_SAMPLE_WORDS;
        }
        counter += 8;
    }
    return started ? counter : 0;
}

uint32_t* IrCaptureSignal(int* count) {
    *count = 0;
    if (ui::testMode.TestModeWord.load() != 0 || !EnsureBuffer()) {
        plat::trace("ir", "capture 0");
        return nullptr;
    }
    IrGpioHold gpio;
    gpio.Take();
    std::fill(IrSampleBuffer, IrSampleBuffer + IR_SAMPLE_WORDS, 0u);
    device::AudioPathOn(kEarphonePath, kToneRequester);
    // Real-time priority, kernel mode and the interrupt mask are the board model's business:
    // it keeps the time of every block itself.
    device::SignalOn(kSignalReceiver);
    // The receiver has to be switched on before the warm-up, whose reads come from it.
    IrReceiverWarmUp();
    const int words = IrReceiveBlocks(IrSampleBuffer, frame::status.Beeps != 0);
    device::SignalOff(kSignalReceiver);
    gpio.Give();
    device::AudioPathOff(kEarphonePath, kToneRequester);
    if (words == 0) {
        IrReleaseSamples();
        plat::trace("ir", "capture 0");
        return nullptr;
    }
    *count = words;
    plat::trace("ir", "capture %d", words);
    return IrSampleBuffer;
}

void IrTransmitSignal(const uint32_t* words, int count) {
    if (!words || count < 1) return;
    count = std::min(count, IR_SAMPLE_WORDS);
    device::AudioPathOn(kEarphonePath, kToneRequester);
    if (frame::status.Beeps) device::PlayTone(4200, 75, 0, 0, 0);
    device::SignalOn(kSignalTransmitter);
    // Sixteen dark words go out ahead of the first strobe.
    for (int i = 0; i < 32; ++i) plat::ir_board_write(0);
    // Rounds up to whole blocks: 9 words make 2 blocks, 8 make 1.
    const int blocks = (count - 1) / 8 + 1;
    for (int b = 0; b < blocks; ++b) {
        plat::ir_board_strobe();
        for (int i = b * 8; i < b * 8 + 8; ++i) {
            // The last block's words past the count are sent dark, not read past the signal.
            const uint32_t w = i < count ? words[i] : 0;
            plat::ir_board_write(static_cast<uint16_t>(w >> 16));
            plat::ir_board_write(static_cast<uint16_t>(w));
        }
    }
    plat::ir_board_strobe();
    device::SignalOff(kSignalTransmitter);
    device::AudioPathOff(kEarphonePath, kToneRequester);
    plat::trace("ir", "transmit %d", count);
}

// ------------------------------------------------------------------ built-in codes

namespace {

// The serial infrared device's two codes: carrier period 90 and mark 15 samples (40 kHz at
// the board's 3.6 MHz), as (cycles, following gap) pairs and the final burst's cycles.
struct BuiltinCode {
    uint32_t pairs[24][2];
    uint32_t final_cycles;
};
constexpr uint32_t kBuiltinPeriod = 90, kBuiltinMark = 15;
constexpr BuiltinCode kBuiltinCodes[2] = {
    // A
    {{{0, 31},      {48, 25183},  {48, 25183},  {160, 14881}, {48, 25218},  {160, 14880},
      {48, 25183},  {160, 14882}, {160, 14880}, {48, 25207},  {256, 165},   {223, 14210},
      {160, 14882}, {48, 25181},  {48, 25182},  {160, 14881}, {48, 25183},  {160, 14916},
      {160, 14881}, {160, 14880}, {48, 25181},  {160, 14881}, {48, 25207},  {256, 165}},
     223},
    // B
    {{{0, 13},      {48, 25184},  {48, 25186},  {160, 14882}, {160, 14918}, {160, 14882},
      {48, 25185},  {48, 25185},  {160, 14882}, {160, 14907}, {256, 165},   {223, 14211},
      {160, 14882}, {48, 25185},  {48, 25185},  {160, 14883}, {160, 14882}, {160, 14918},
      {160, 14883}, {160, 14882}, {48, 25184},  {48, 25186},  {48, 25210},  {256, 165}},
     223},
};

}  // namespace

// Writes the layout EncodeCarrier produces, so IrDecodeSignal reads it like a learned code. Four
// header words, 24 pairs and the final burst make 53 words, or 212 bytes. Any other number gives
// an empty code, which TransmitCode refuses.
std::vector<uint8_t> IrBuiltinCode(int which) {
    if (which != 0 && which != 1) return {};
    const BuiltinCode& b = kBuiltinCodes[which];
    CodeWriter w;
    w.Put(IR_TYPE_CARRIER);
    w.Put(0);
    w.Put(kBuiltinPeriod);
    w.Put(kBuiltinMark);
    for (const auto& p : b.pairs) {
        w.Put(kTagBurst | p[0]);
        w.Put(p[1]);
    }
    w.Put(kTagLast | b.final_cycles);
    return w.Finish();
}

}  // namespace comm
