// The board model's infrared side (see ir_board.h).
#include "ir_board.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "clock.h"
#include "files.h"
#include "serial.h"
#include "trace.h"

namespace plat {

namespace fs = std::filesystem;

// The sum is 64 bits wide because many 32-bit durations together could exceed 32 bits.
uint64_t IrSignal::total_us() const {
    uint64_t t = 0;
    for (uint32_t d : durations) t += d;
    return t;
}

// ------------------------------------------------------------------ signal files

namespace {

// Accepts decimal digits only, so a sign, a point or an empty word fails. The cap of 12 digits
// keeps v far below the 64-bit limit, and *out is written only on success.
bool parse_number(const std::string& word, uint64_t* out) {
    if (word.empty() || word.size() > 12) return false;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// A microsecond is 3.6 samples; both conversions work in integers and round to the nearest. 560 us
// give (20160 + 5) / 10 = 2016 samples, and 2016 samples give (20160 + 18) / 36 = 560 us again.
uint64_t us_to_samples(uint64_t us) { return (us * 36 + 5) / 10; }
uint32_t samples_to_us(uint64_t samples) { return static_cast<uint32_t>((samples * 10 + 18) / 36); }

}  // namespace

// The signal is built in a local and moved to *out at the very end, so a failed parse leaves *out
// as it was. *error is written only on failure.
bool ir_signal_parse(const std::string& text, IrSignal* out, std::string* error) {
    IrSignal s;
    bool carrier_seen = false;
    uint64_t total = 0;
    int lineno = 0;
    std::istringstream in(text);
    std::string line;
    // Returns false so that a caller can set the message and leave in one statement; lineno is
    // read at the time of the call.
    auto fail = [&](const std::string& msg) {
        *error = "line " + std::to_string(lineno) + ": " + msg;
        return false;
    };
    // Adds a pulse (odd = false) or space; consecutive ones of a kind join, leading spaces
    // are dropped.
    auto add = [&](bool pulse, uint64_t us) {
        if (us == 0) return fail("a duration of 0");
        if (us > kIrMaxSignalUs) return fail("a duration longer than 10 s");
        // Counted before a leading space is dropped, so that space still uses up part of the 10 s.
        // The limit also guarantees that joined durations fit in 32 bits.
        total += us;
        if (total > kIrMaxSignalUs) return fail("the signal is longer than 10 s");
        // Pulses sit at even indexes, so an odd count means the last entry is a pulse. "+560 +440
        // -1000" becomes 1000, 1000.
        const bool last_is_pulse = s.durations.size() % 2 == 1;
        // Keeps the first entry a pulse, which the even/odd rule depends on, and makes sure back()
        // below is never called on an empty vector.
        if (s.durations.empty() && !pulse) return true;
        if (pulse == last_is_pulse)
            s.durations.back() += static_cast<uint32_t>(us);
        else
            s.durations.push_back(static_cast<uint32_t>(us));
        return true;
    };
    while (std::getline(in, line)) {
        ++lineno;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string w;
        // Skips blank lines and lines that held only a comment. Extraction treats a carriage
        // return as white space, so files with CRLF line ends read the same.
        if (!(words >> w)) continue;
        if (w == "carrier" || w == "pulse" || w == "space" || w == "timeout") {
            std::string v, extra;
            uint64_t n = 0;
            // A second word after the number is an error too; "timeout" goes through the same
            // check although its value is then ignored.
            if (!(words >> v) || !parse_number(v, &n) || (words >> extra)) return fail("\"" + w + "\" needs one number");
            if (w == "carrier") {
                if (n != 0 && (n < 10000 || n > 500000)) return fail("a carrier outside 10 to 500 kHz");
                // Repeating the same carrier is accepted. There is one carrier for the whole
                // signal, so the line may also come after the pulses it applies to.
                if (carrier_seen && n != s.carrier_hz) return fail("a second carrier");
                s.carrier_hz = static_cast<uint32_t>(n);
                carrier_seen = true;
            } else if (w != "timeout" && !add(w == "pulse", n)) {
                // add has already set the message.
                return false;
            }
            continue;
        }
        // The first word was taken from the line above, hence the test at the end. A bare "+"
        // fails because parse_number refuses an empty word.
        do {
            uint64_t n = 0;
            if ((w[0] != '+' && w[0] != '-') || !parse_number(w.substr(1), &n)) return fail("not a signal line: \"" + w + "\"");
            if (!add(w[0] == '+', n)) return false;
        } while (words >> w);
    }
    if (s.durations.empty()) {
        lineno = 0;
        *error = "no pulse in the signal";
        return false;
    }
    *out = std::move(s);
    return true;
}

std::string ir_signal_mode2(const IrSignal& s) {
    std::string out = "carrier " + std::to_string(s.carrier_hz) + "\n";
    for (size_t i = 0; i < s.durations.size(); ++i)
        out += (i % 2 == 0 ? "pulse " : "space ") + std::to_string(s.durations[i]) + "\n";
    return out;
}

// Turns each pulse into carrier marks, or into one solid interval when the carrier is 0. The
// result is in ascending order, which light_of relies on. Only starts are checked against until;
// an interval that starts before it may end after it.
std::vector<IrInterval> ir_signal_intervals(const IrSignal& s, uint64_t offset, uint64_t until) {
    std::vector<IrInterval> out;
    uint64_t t = 0;
    // At 38 kHz a period is 3600000 / 38000 = 94.74 samples and a mark, a third of it, is 32
    // samples. The lower bound of 1 keeps a mark from vanishing.
    const double period = s.carrier_hz ? static_cast<double>(kIrSampleRate) / s.carrier_hz : 0;
    const uint64_t mark = s.carrier_hz ? std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(period / 3))) : 0;
    for (size_t i = 0; i < s.durations.size(); ++i) {
        // Both edges come from the running total in microseconds, so rounding errors do not add up
        // over a long signal and neighbouring durations share the same edge.
        const uint64_t s0 = offset + us_to_samples(t), s1 = offset + us_to_samples(t + s.durations[i]);
        t += s.durations[i];
        if (s0 >= until) break;
        if (i % 2 == 1 || s1 <= s0) continue;
        if (!s.carrier_hz) {
            out.push_back({s0, s1});
            continue;
        }
        for (uint64_t k = 0;; ++k) {
            // Multiplying k by the exact period avoids drift: at 38 kHz the marks start at 0, 95,
            // 189, 284 and so on, not at multiples of 95.
            const uint64_t start = s0 + static_cast<uint64_t>(std::llround(static_cast<double>(k) * period));
            if (start >= s1 || start >= until) break;
            // The last mark is cut off where the pulse ends.
            out.push_back({start, std::min(start + mark, s1)});
        }
    }
    return out;
}

namespace {

// Sets the bits of [start, end) that fall into the words covering [base, base + 32 n).
void set_interval(std::vector<uint32_t>& words, uint64_t base, uint64_t start, uint64_t end) {
    const uint64_t limit = base + static_cast<uint64_t>(words.size()) * 32;
    // Clamping to the covered range keeps b - base from wrapping below zero and w inside the
    // vector; an interval wholly outside leaves nothing to do.
    start = std::max(start, base);
    end = std::min(end, limit);
    for (uint64_t b = start; b < end;) {
        const uint64_t rel = b - base;
        const uint64_t w = rel / 32, bit = rel % 32;
        // A whole word is filled at once when the interval covers all of it; the ragged ends go
        // bit by bit.
        if (bit == 0 && end - b >= 32) {
            words[w] = 0xFFFFFFFFu;
            b += 32;
            continue;
        }
        words[w] |= 0x80000000u >> bit;
        ++b;
    }
}

}  // namespace

// Works in three steps: find the lit stretches (marks), take the carrier from the distances
// between their starts, then join marks that lie close together into pulses.
IrSignal ir_signal_from_samples(const uint32_t* words, size_t count) {
    std::vector<IrInterval> marks;
    bool in_mark = false;
    uint64_t start = 0;
    for (size_t w = 0; w < count; ++w) {
        const uint32_t v = words[w];
        // A word that is all dark outside a mark, or all lit inside one, holds no edge and needs
        // no look at its bits.
        if ((v == 0 && !in_mark) || (v == 0xFFFFFFFFu && in_mark)) continue;
        for (int bit = 0; bit < 32; ++bit) {
            const bool lit = (v >> (31 - bit)) & 1;
            if (lit == in_mark) continue;
            const uint64_t pos = static_cast<uint64_t>(w) * 32 + static_cast<uint64_t>(bit);
            if (lit)
                start = pos;
            else
                marks.push_back({start, pos});
            in_mark = lit;
        }
    }
    // A mark still lit at the last sample ends with the data.
    if (in_mark) marks.push_back({start, static_cast<uint64_t>(count) * 32});
    IrSignal s;
    // Without light the durations stay empty, which callers test for.
    if (marks.empty()) return s;
    // The carrier: the middle of the distances between mark starts that are short enough to
    // be carrier cycles (10 kHz and up).
    std::vector<uint64_t> cycles;
    for (size_t i = 1; i < marks.size(); ++i) {
        const uint64_t d = marks[i].start - marks[i - 1].start;
        // The limit is 360 samples; longer distances are spaces between pulses and would distort
        // the measurement.
        if (d < kIrSampleRate / 10000) cycles.push_back(d);
    }
    double period = 0;
    if (!cycles.empty()) {
        // The median is not thrown off by a few odd distances. It is a whole number of samples, so
        // the result is approximate: distances of 94 and 95 with a median of 95 give 37895 Hz for
        // a 38000 Hz carrier.
        std::nth_element(cycles.begin(), cycles.begin() + static_cast<long>(cycles.size() / 2), cycles.end());
        period = static_cast<double>(cycles[cycles.size() / 2]);
        s.carrier_hz = static_cast<uint32_t>(std::lround(kIrSampleRate / period));
    } else {
        // With no carrier the period stays 0, so any gap between two marks ends a pulse and each
        // mark becomes a pulse of its own.
        s.carrier_hz = 0;
    }
    uint64_t pulse_start = marks[0].start, pulse_end = marks[0].end;
    // Runs one step past the last mark so that the final pulse is written, with no space after it.
    for (size_t i = 1; i <= marks.size(); ++i) {
        // The gap is measured from the end of one mark to the start of the next: about 63 samples
        // within a 38 kHz pulse, against a threshold of about 142.
        if (i < marks.size() && static_cast<double>(marks[i].start - pulse_end) <= 1.5 * period) {
            pulse_end = marks[i].end;
            continue;
        }
        // At least 1 us, since the parser refuses a duration of 0. A pulse ends with its last
        // mark, so the dark rest of that carrier cycle counts towards the space.
        s.durations.push_back(std::max<uint32_t>(1, samples_to_us(pulse_end - pulse_start)));
        if (i == marks.size()) break;
        s.durations.push_back(std::max<uint32_t>(1, samples_to_us(marks[i].start - pulse_end)));
        pulse_start = marks[i].start;
        pulse_end = marks[i].end;
    }
    return s;
}

// The receiver's timeline: on at sample 0, the signal from 1 s on.
constexpr uint64_t kPlayOffset = kIrSampleRate;

std::vector<uint32_t> ir_signal_capture_words(const IrSignal& s) {
    // The first light is the first pulse, at the start of the signal.
    const uint64_t base = kPlayOffset / kIrBlockSamples * kIrBlockSamples;
    // The window is 57,600 x 32 = 1,843,200 samples, or 512 ms; marks that start after it are not
    // generated.
    const std::vector<IrInterval> iv = ir_signal_intervals(s, kPlayOffset, base + kIrCaptureWords * 32);
    if (iv.empty()) return {};
    std::vector<uint32_t> words(kIrCaptureWords, 0);
    for (const IrInterval& i : iv) {
        if (i.start >= base + kIrCaptureWords * 32) break;
        set_interval(words, base, i.start, i.end);
    }
    return words;
}

// ------------------------------------------------------------------ the model

namespace {

// The state behind the public functions, guarded by m. Positions in play, serial, samples and
// read_pos all count from the same sample 0, the moment base_ms was taken.
struct IrModel {
    std::mutex m;
    bool rx = false, tx = false;
    Millis base_ms = 0;
    uint64_t samples = 0;     // samples moved past since base_ms
    uint64_t read_pos = 0;    // the next sample a read gives
    bool light = false;       // steady light chosen by the driver
    std::string queued;       // a file for the next reception
    std::vector<IrInterval> play;
    // The first interval the reads have not passed yet; serial_index does the same for serial.
    size_t play_index = 0;
    std::vector<uint32_t> sent;
    // A 16-bit write is waiting in half for the one that completes its 32-bit word.
    bool half_pending = false;
    uint16_t half = 0;
    std::vector<uint32_t> last_sent;
    std::string last_file;
    // The loop-back of "COM3:": the driver's switch, board signal 33 (the latch bit set cuts
    // it), the bursts on their way and where the last byte's frame ends.
    bool loop = true;
    bool serial_routed = true;
    std::vector<IrInterval> serial;
    size_t serial_index = 0;
    uint64_t serial_end = 0;

    // Bursts from the serial line are dropped as well, because their positions belong to the old
    // sample count.
    void restart_clock() {
        base_ms = now_ms();
        samples = 0;
        read_pos = 0;
        drop_serial();
    }
    void drop_serial() {
        serial.clear();
        serial_index = 0;
        serial_end = 0;
    }
};

// ORs the light of sorted intervals that falls into the 16 samples from pos into v; index
// moves past the intervals that ended before pos.
void light_of(const std::vector<IrInterval>& iv, size_t& index, uint64_t pos, uint16_t& v) {
    while (index < iv.size() && iv[index].end <= pos) ++index;
    // Scans with its own counter, so an interval that reaches beyond these 16 samples stays
    // current for the next read.
    for (size_t i = index; i < iv.size() && iv[i].start < pos + 16; ++i) {
        const uint64_t a = std::max(iv[i].start, pos), b = std::min(iv[i].end, pos + 16);
        for (uint64_t p = a; p < b; ++p) v = static_cast<uint16_t>(v | (0x8000u >> (p - pos)));
    }
}

IrModel& M() {
    static IrModel m;
    return m;
}

// The signal the receiver plays: the queued file, else the oldest of ROOT/IR/in/ (moved to
// done/).
void take_signal(IrModel& m) {
    // Cleared first, so that each early return below leaves the receiver in the dark and not with
    // the previous signal. The caller holds the lock.
    m.play.clear();
    m.play_index = 0;
    std::string path, name;
    if (!m.queued.empty()) {
        path = m.queued;
        name = fs::path(path).filename().string();
        // A queued file is played once, and it stays where it is.
        m.queued.clear();
    } else {
        std::error_code ec;
        const fs::path in = host_path("\\IR\\in");
        if (!fs::is_directory(in, ec)) return;
        std::vector<std::pair<fs::file_time_type, std::string>> files;
        for (const auto& e : fs::directory_iterator(in, ec)) {
            if (!e.is_regular_file(ec)) continue;
            files.push_back({e.last_write_time(ec), e.path().filename().string()});
        }
        if (files.empty()) return;
        // Pairs compare by time first and by name second, which settles files with equal times.
        std::sort(files.begin(), files.end());
        name = files.front().second;
        path = (in / name).string();
        fs::create_directories(in / "done", ec);
        const fs::path done = in / "done" / name;
        // Moved before it is read, so a file that turns out bad does not come up again. If the
        // move fails, path still points to the original place and the file is played from there.
        fs::rename(in / name, done, ec);
        if (!ec) path = done.string();
    }
    std::string text, error;
    {
        std::ifstream f(path, std::ios::binary);
        std::ostringstream ss;
        if (f) ss << f.rdbuf();
        // Anything above 4 MiB is refused before parsing.
        if (!f || ss.str().size() > (1u << 22)) {
            trace("irboard", "bad \"%s\" cannot be read", name.c_str());
            return;
        }
        text = ss.str();
    }
    IrSignal s;
    if (!ir_signal_parse(text, &s, &error)) {
        trace("irboard", "bad \"%s\" %s", name.c_str(), error.c_str());
        return;
    }
    // A capture is over 5.6 s after the receiver went on: later light is not rendered.
    m.play = ir_signal_intervals(s, m.samples + kPlayOffset, m.samples + 6 * static_cast<uint64_t>(kIrSampleRate));
    trace("irboard", "play \"%s\" %llu us", name.c_str(), static_cast<unsigned long long>(s.total_us()));
}

// Writes a finished transmission to ROOT/IR/out/.
void write_sent(IrModel& m) {
    // An odd number of 16-bit writes leaves half a word; it goes into the upper half, with 16 dark
    // samples after it.
    if (m.half_pending) m.sent.push_back(static_cast<uint32_t>(m.half) << 16);
    m.half_pending = false;
    m.last_sent = std::move(m.sent);
    m.sent.clear();
    // Cleared up front, so last_file stays empty when the transmission was dark or could not be
    // written. last_sent keeps the samples in either case.
    m.last_file.clear();
    const IrSignal s = ir_signal_from_samples(m.last_sent.data(), m.last_sent.size());
    if (s.durations.empty()) {
        trace("irboard", "sent nothing");
        return;
    }
    if (get_attributes("\\IR") == kInvalidAttributes) create_directory("\\IR");
    if (get_attributes("\\IR\\out") == kInvalidAttributes) create_directory("\\IR\\out");
    for (int n = 1; n <= 9999; ++n) {
        char name[16];
        snprintf(name, sizeof name, "%04d.txt", n);
        const std::string path = std::string("\\IR\\out\\") + name;
        // The number is taken, so the next one is tried. With all 9999 in use nothing is written.
        if (get_attributes(path) != kInvalidAttributes) continue;
        if (write_file_atomic(path, ir_signal_mode2(s))) {
            m.last_file = host_path(path);
            trace("irboard", "sent %s %llu us", name, static_cast<unsigned long long>(s.total_us()));
        }
        // Reached after a failed write too: a failure does not move on to the next number.
        return;
    }
}

}  // namespace

void ir_board_strobe() {
    IrModel& m = M();
    Millis wait = 0;
    {
        std::lock_guard lk(m.m);
        // Reads now start at the block this strobe waits for; samples of the previous block that
        // were not read are skipped.
        m.read_pos = m.samples;
        m.samples += kIrBlockSamples;
        // Computed from the total, not added up per block, so the fraction of a millisecond in
        // each block is not lost. If the clock stood still, 140 blocks would give 9 ms and the
        // 141st the first wait, of 10 ms.
        const Millis target = m.base_ms + static_cast<Millis>(m.samples * 1000 / kIrSampleRate);
        const Millis now = now_ms();
        // Whole stretches of 10 ms at a time: the clock keeps pace without a wait per block.
        if (target - now >= 10) wait = target - now;
    }
    // Sleeps after the lock is released, so the serial port and the test driver can get at the
    // model meanwhile.
    if (wait > 0) sleep_ms(wait);
}

uint16_t ir_board_read() {
    IrModel& m = M();
    std::lock_guard lk(m.m);
    const uint64_t pos = m.read_pos;
    // The position moves on even when the receiver is off or sees steady light, so the reads keep
    // their place in time.
    m.read_pos += 16;
    if (!m.rx) return 0;
    if (m.light) return 0xFFFF;
    uint16_t v = 0;
    light_of(m.play, m.play_index, pos, v);
    light_of(m.serial, m.serial_index, pos, v);
    return v;
}

void ir_board_write(uint16_t samples) {
    IrModel& m = M();
    std::lock_guard lk(m.m);
    if (!m.tx) return;
    // The first write of a pair is the earlier one and ends up in the upper 16 bits.
    if (!m.half_pending) {
        m.half = samples;
        m.half_pending = true;
        return;
    }
    m.sent.push_back(static_cast<uint32_t>(m.half) << 16 | samples);
    m.half_pending = false;
}

void ir_board_latch_b(uint16_t value) {
    IrModel& m = M();
    std::lock_guard lk(m.m);
    const bool rx = (value & kIrReceiverMask) != 0, tx = (value & kIrTransmitterMask) != 0;
    // Must come before take_signal, which places the signal relative to samples: with samples back
    // at 0, it starts at sample 3,600,000. Only a switch from off to on restarts the clock, so
    // writing the same bits again changes nothing.
    if ((rx && !m.rx) || (tx && !m.tx)) m.restart_clock();
    if (rx && !m.rx) take_signal(m);
    if (!rx && m.rx) {
        m.play.clear();
        m.play_index = 0;
        m.drop_serial();
    }
    m.serial_routed = (value & kIrSerialMask) == 0;
    if (tx && !m.tx) {
        m.sent.clear();
        m.half_pending = false;
    }
    // Noted before m.tx is overwritten; the file is written once the new state is in place, still
    // under the lock.
    const bool tx_ended = !tx && m.tx;
    m.rx = rx;
    m.tx = tx;
    if (tx_ended) write_sent(m);
}

void ir_board_queue_file(const std::string& host_path_name) {
    std::lock_guard lk(M().m);
    // Only the name is kept; the file is opened when the receiver next goes on, and a later call
    // replaces it.
    M().queued = host_path_name;
}

void ir_board_serial_sent(const void* data, size_t n, const SerialLine& line) {
    IrModel& m = M();
    std::lock_guard lk(m.m);
    // A baud rate of 0 would divide by zero below.
    if (!m.loop || !m.serial_routed || !m.rx || n == 0 || line.baud == 0) return;
    // The bits of one UART frame, earliest first: start (0), data, parity, stop (1).
    const auto* bytes = static_cast<const uint8_t*>(data);
    // 9600 baud gives 375 samples per bit, 115200 gives 31.25, hence the floating point.
    const double bit = static_cast<double>(kIrSampleRate) / line.baud;
    const double period = static_cast<double>(kIrSampleRate) / kIrSerialCarrier;
    const uint64_t mark = static_cast<uint64_t>(std::llround(period / 3));
    // Nothing is rendered later than a capture could still see it.
    const uint64_t limit = m.samples + 6 * static_cast<uint64_t>(kIrSampleRate);
    // A frame starts after the block now being read and not before the previous frame has ended.
    // This also keeps serial in ascending order, as light_of needs it.
    uint64_t start = std::max(m.samples, m.serial_end);
    // The intervals the reads have passed are let go before new ones are added.
    if (m.serial_index > 0) {
        m.serial.erase(m.serial.begin(), m.serial.begin() + static_cast<long>(m.serial_index));
        m.serial_index = 0;
    }
    size_t taken = 0;
    // Bytes whose frame would start past the limit are dropped, and the trace counts only those
    // taken.
    for (; taken < n && start < limit; ++taken) {
        std::vector<int> bits{0};
        int ones = 0;
        for (int i = 0; i < line.data_bits; ++i) {
            const int b = (bytes[taken] >> i) & 1;
            ones += b;
            bits.push_back(b);
        }
        // Even parity makes the total number of ones even. 0x41 has two ones, so its parity bit is
        // 0 for even and 1 for odd.
        if (line.parity != Parity::None) bits.push_back(line.parity == Parity::Odd ? (ones + 1) % 2 : ones % 2);
        for (int i = 0; i < line.stop_bits; ++i) bits.push_back(1);
        // Each run of 0 bits is one burst, the carrier going on through it.
        for (size_t i = 0; i < bits.size();) {
            // Finds the end of the run of equal bits. With 8 data bits and no parity, 0x00 gives
            // one burst of 9 bits (start bit included) and 0x55 gives five bursts of one bit each.
            size_t j = i;
            while (j < bits.size() && bits[j] == bits[i]) ++j;
            if (bits[i] == 0) {
                // Edges are measured from the start of the frame, so fractional bit lengths do not
                // add up within it.
                const uint64_t s0 = start + static_cast<uint64_t>(std::llround(static_cast<double>(i) * bit));
                const uint64_t s1 = start + static_cast<uint64_t>(std::llround(static_cast<double>(j) * bit));
                for (uint64_t k = 0;; ++k) {
                    const uint64_t c = s0 + static_cast<uint64_t>(std::llround(static_cast<double>(k) * period));
                    if (c >= s1) break;
                    m.serial.push_back({c, std::min(c + mark, s1)});
                }
            }
            i = j;
        }
        // The next frame follows directly: 10 bits at 9600 baud move start on by 3750 samples.
        start += static_cast<uint64_t>(std::llround(static_cast<double>(bits.size()) * bit));
    }
    m.serial_end = start;
    trace("irboard", "loop %zu bytes at %u", taken, line.baud);
}

void ir_board_set_loop(bool on) {
    std::lock_guard lk(M().m);
    M().loop = on;
    // Bursts already on their way are cut off too, not just later writes.
    if (!on) M().drop_serial();
}

void ir_board_set_light(bool on) {
    std::lock_guard lk(M().m);
    M().light = on;
}

void ir_board_clear() {
    std::lock_guard lk(M().m);
    M().queued.clear();
    // A signal that is already playing goes on; only the queued name and the steady light are
    // undone.
    M().light = false;
}

std::vector<uint32_t> ir_board_last_sent() {
    // The lock covers the copy, since a transmission that ends on another thread replaces the
    // vector.
    std::lock_guard lk(M().m);
    return M().last_sent;
}

std::string ir_board_last_file() {
    std::lock_guard lk(M().m);
    return M().last_file;
}

void ir_board_reset() {
    IrModel& m = M();
    std::lock_guard lk(m.m);
    // A transmission under way is dropped without a file. base_ms is left alone; it is taken anew
    // when the receiver or transmitter next goes on.
    m.rx = m.tx = m.light = m.half_pending = false;
    m.queued.clear();
    m.play.clear();
    m.play_index = 0;
    m.sent.clear();
    m.last_sent.clear();
    m.last_file.clear();
    m.samples = m.read_pos = 0;
    m.loop = m.serial_routed = true;
    m.drop_serial();
}

}  // namespace plat
