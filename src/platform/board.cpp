// The board model: latches, port 2, GPIO, the chip bus and codec, the tone generator, the
// backlight, the wake alarm, the battery converter, the FPGA's configuration and the flash,
// kept in memory behind one lock and traced as they change.
#include "board.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "audio.h"
#include "clock.h"
#include "files.h"
#include "ir_board.h"
#include "trace.h"

namespace plat {

namespace {

// Latch B bits of the battery converter: select, clock, data input; and the codec reset line.
constexpr uint16_t kAdcSelect = 0x10, kAdcClock = 0x02, kAdcData = 0x04;
constexpr uint16_t kCodecReset = 0x01;
constexpr uint32_t kLineFpgaConfig = 0x80;
constexpr int kAdcCommandBits = 6, kAdcDataBits = 10;
// The two lamp lines of user key 3 (active low).
constexpr int kGpioLampUserKey3a = 72, kGpioLampUserKey3b = 73;

// The mutex m is not recursive, so code that holds it must not call a board function that takes it
// again. The member functions here and the helpers that take a Board& do no locking and rely on
// their caller for it. GPIO levels and directions are packed 32 pins to a word: pin 83 is bit 19
// of word 2.
struct Board {
    std::mutex m;
    uint16_t latch[2] = {0, 0};
    uint16_t port2 = 0;
    uint32_t gpio_level[3] = {0, 0, 0};
    uint32_t gpio_dir[3] = {0, 0, 0};
    uint32_t lines = 0;
    uint16_t backlight = 0;
    std::map<uint8_t, std::vector<uint8_t>> i2c;
    std::map<uint32_t, uint32_t> codec;
    bool i2c_present = true, codec_present = true;
    ToneRegisters tone;
    // Wake alarm: program-clock time it is due, or -1.
    Millis alarm_at = -1;
    int battery_mv = 12500;
    Charger charger = Charger::Full;
    uint16_t switches = 0;
    std::string bootloader_date = "Mar  8 2006";
    unsigned key_flags = kBoardLockableKeys | kBoardUserKeys;
    // Reset leaves this count running, unlike the switch counts, so a watcher that compares it
    // with an earlier value does not see it fall back to zero.
    uint32_t input_changes = 0;
    uint32_t switch_presses[10] = {};
    uint32_t switch_changes = 0;
    // The converter's conversion: clock pulses since select.
    bool adc_selected = false;
    int adc_clocks = 0;
    int adc_raw = 0;
    // The FPGA's configuration.
    bool fpga_loading = false;
    bool fpga_configured = false;
    std::vector<uint8_t> fpga_bits;   // bytes being shifted in
    // Counts bits, not bytes: its remainder by 8 gives the place of the next bit in the last byte
    // of fpga_bits.
    int fpga_bit_count = 0;
    // The size and CRC are set when a load ends, so during a new load they still describe the
    // previous one.
    size_t fpga_bytes = 0;
    uint32_t fpga_crc = 0;

    // Derives the pin's level from the charger state. Both On and Full read high; only Off reads
    // low. It has to run after each change of charger, or the pin and the charger disagree.
    void set_external_power_pin() {
        const uint32_t bit = 1u << (kGpioExternalPower % 32);
        if (charger != Charger::Off)
            gpio_level[kGpioExternalPower / 32] |= bit;
        else
            gpio_level[kGpioExternalPower / 32] &= ~bit;
    }
    // Puts the start values back without locking: the constructor runs it before the object is
    // shared, and board_reset holds the lock around it. A new field needs a line here as well as
    // its initializer, or its value survives a reset.
    void reset() {
        latch[0] = latch[1] = 0;
        port2 = 0;
        for (int i = 0; i < 3; ++i) gpio_level[i] = gpio_dir[i] = 0;
        // The lamp lines of user key 3 are pulled up: the lamp is dark until a line is driven low.
        for (int pin : {kGpioLampUserKey3a, kGpioLampUserKey3b}) gpio_level[pin / 32] |= 1u << (pin % 32);
        lines = 0;
        backlight = 0;
        i2c.clear();
        codec.clear();
        i2c_present = codec_present = true;
        tone = ToneRegisters{};
        alarm_at = -1;
        battery_mv = 12500;
        charger = Charger::Full;
        switches = 0;
        for (uint32_t& n : switch_presses) n = 0;
        switch_changes = 0;
        bootloader_date = "Mar  8 2006";
        key_flags = kBoardLockableKeys | kBoardUserKeys;
        adc_selected = false;
        adc_clocks = 0;
        fpga_loading = fpga_configured = false;
        fpga_bits.clear();
        fpga_bit_count = 0;
        fpga_bytes = 0;
        fpga_crc = 0;
        // Must come after the GPIO words are zeroed and the charger is set back to Full, since it
        // computes the pin from the one and writes it into the other.
        set_external_power_pin();
    }
    Board() { reset(); }
};

// Created on first use, which the language makes thread-safe for a local static, and never
// deleted, so board calls still work while other static objects are being destroyed at exit.
Board& B() {
    static auto* b = new Board;
    return *b;
}

bool pin_ok(int pin) { return pin >= 0 && pin < kGpioPins; }

int adc_raw_of(int mv) {
    // Adding 6600, half the divisor, rounds to nearest: 12500 mV gives 12806600 / 13200 = 970. At
    // 13200 mV the quotient is 1024, one more than ten bits hold, so the clamp brings it to 1023;
    // negative voltages end at 0.
    long raw = (static_cast<long>(mv) * 1024 + 6600) / 13200;
    return static_cast<int>(std::clamp<long>(raw, 0, 1023));
}

// The converter follows latch B's select, clock and data lines: a rising select starts a
// conversion; after the six command bits each clock pulse shifts out the next data bit.
void adc_follow(Board& b, uint16_t old_b, uint16_t new_b) {
    const bool sel = new_b & kAdcSelect;
    // Select is handled before the clock, so a write that raises both lines at once starts the
    // conversion and also counts its first pulse.
    if (sel && !(old_b & kAdcSelect)) {
        b.adc_selected = true;
        b.adc_clocks = 0;
        // The voltage is sampled once, at select. A battery change during the conversion shows up
        // in the next one, so the bits read out belong to a single value.
        b.adc_raw = adc_raw_of(b.battery_mv);
    } else if (!sel) {
        b.adc_selected = false;
    }
    // Counts rising edges only; writing latch B again with the clock still high adds nothing.
    // board_status turns this count into the data bit to present.
    if (b.adc_selected && (new_b & kAdcClock) && !(old_b & kAdcClock)) ++b.adc_clocks;
}

// The FPGA takes one data bit on each rising clock edge while the configuration line is set.
void fpga_clock(Board& b) {
    // Samples the data pin's stored level at the clock edge, so the program has to set the data
    // line before it raises the clock.
    const bool bit = (b.gpio_level[kGpioFpgaData / 32] >> (kGpioFpgaData % 32)) & 1;
    // Every eighth bit opens a new zero byte, and bits fill it from the top. With ten bits already
    // taken, the next goes to the second byte under mask 0x80 >> 2 = 0x20. A load that stops
    // mid-byte leaves the remaining low bits zero, and that byte still counts in the size.
    if (b.fpga_bit_count % 8 == 0) b.fpga_bits.push_back(0);
    if (bit) b.fpga_bits.back() |= static_cast<uint8_t>(0x80 >> (b.fpga_bit_count % 8));
    ++b.fpga_bit_count;
}

// Acts on the two edges of the configuration line. The rising edge drops the old configuration and
// empties the buffer; the falling edge records size and CRC and then frees the buffer. Changes to
// other lines during a load do not disturb it.
void fpga_lines(Board& b, uint32_t old_lines, uint32_t new_lines) {
    if ((new_lines & kLineFpgaConfig) && !(old_lines & kLineFpgaConfig)) {
        b.fpga_loading = true;
        b.fpga_configured = false;
        b.fpga_bits.clear();
        b.fpga_bit_count = 0;
    } else if (!(new_lines & kLineFpgaConfig) && (old_lines & kLineFpgaConfig) && b.fpga_loading) {
        b.fpga_loading = false;
        b.fpga_bytes = b.fpga_bits.size();
        b.fpga_crc = crc32_of(b.fpga_bits.data(), b.fpga_bits.size());
        // Raising and dropping the line without clocking in a bit leaves the FPGA unconfigured, so
        // board_fpga_status then reads 0.
        b.fpga_configured = b.fpga_bytes > 0;
        trace("board", "fpga %zu bytes crc32 %08X", b.fpga_bytes, b.fpga_crc);
        b.fpga_bits.clear();
        b.fpga_bits.shrink_to_fit();
    }
}

void gpio_write(int pin, bool high) {
    if (!pin_ok(pin)) return;
    Board& b = B();
    std::lock_guard lk(b.m);
    uint32_t& w = b.gpio_level[pin / 32];
    const uint32_t bit = 1u << (pin % 32);
    const bool was = w & bit;
    if (high)
        w |= bit;
    else
        w &= ~bit;
    // Only real level changes go further. This is what makes fpga_clock edge-triggered: setting a
    // clock pin that is already high shifts in no extra bit.
    if (was == high) return;
    const bool fpga_pin = pin == kGpioFpgaClock || pin == kGpioFpgaData;
    if (b.fpga_loading && pin == kGpioFpgaClock && high) fpga_clock(b);
    // The trace is skipped for the two FPGA pins only while a load is running; outside a load they
    // are traced like other pins.
    if (!(fpga_pin && b.fpga_loading)) trace("board", "gpio %d %s", pin, high ? "high" : "low");
}

}  // namespace

void board_latch_write(int latch, uint16_t value) {
    if (latch != 0 && latch != 1) return;
    Board& b = B();
    {
        std::lock_guard lk(b.m);
        const uint16_t old = b.latch[latch];
        b.latch[latch] = value;
        if (latch == 1) adc_follow(b, old, value);
        // The converter's lines are masked out of the comparison only. The latch keeps the full
        // value, and when another bit changes the trace prints the whole word, converter lines
        // included.
        const uint16_t quiet = latch == 1 ? (kAdcSelect | kAdcClock | kAdcData) : 0;
        if ((old & ~quiet) != (value & ~quiet)) trace("board", "latch %c 0x%04X", latch ? 'B' : 'A', value);
    }
    // The infrared receiver and transmitter enables are latch B bits.
    if (latch == 1) ir_board_latch_b(value);
}

unsigned board_lamps() {
    Board& b = B();
    std::lock_guard lk(b.m);
    const uint16_t a = b.latch[0];
    auto low = [&](int pin) { return !((b.gpio_level[pin / 32] >> (pin % 32)) & 1); };
    unsigned lamps = 0;
    // Either of a lamp's two lines is enough, so the test is for any bit of the pair: 0x10, 0x20
    // or 0x30 in latch A all light user key 1.
    if (a & 0x30) lamps |= kLampUserKey1;
    if (a & 0xC0) lamps |= kLampUserKey2;
    if (low(kGpioLampUserKey3a) || low(kGpioLampUserKey3b)) lamps |= kLampUserKey3;
    if (a & 0x0C) lamps |= kLampTools;
    return lamps;
}

uint16_t board_latch(int latch) {
    if (latch != 0 && latch != 1) return 0;
    std::lock_guard lk(B().m);
    return B().latch[latch];
}

void board_port2_set(uint16_t mask) {
    std::lock_guard lk(B().m);
    const uint16_t old = B().port2;
    B().port2 |= mask;
    if (old != B().port2) trace("board", "port2 0x%04X", B().port2);
}

void board_port2_clear(uint16_t mask) {
    std::lock_guard lk(B().m);
    const uint16_t old = B().port2;
    B().port2 &= static_cast<uint16_t>(~mask);
    if (old != B().port2) trace("board", "port2 0x%04X", B().port2);
}

uint16_t board_port2() {
    std::lock_guard lk(B().m);
    return B().port2;
}

// Goes through gpio_write, so setting the FPGA clock pin during a load also shifts in a bit.
void board_gpio_set(int pin) { gpio_write(pin, true); }
void board_gpio_clear(int pin) {
    // The external-power input follows the charger, whatever the program writes.
    if (pin == kGpioExternalPower) return;
    gpio_write(pin, false);
}

void board_gpio_direction(int pin, bool output) {
    if (!pin_ok(pin)) return;
    Board& b = B();
    std::lock_guard lk(b.m);
    uint32_t& w = b.gpio_dir[pin / 32];
    const uint32_t bit = 1u << (pin % 32);
    const bool was = w & bit;
    if (output)
        w |= bit;
    else
        w &= ~bit;
    if (was != output && !(b.fpga_loading && (pin == kGpioFpgaClock || pin == kGpioFpgaData)))
        trace("board", "gpio %d %s", pin, output ? "output" : "input");
}

bool board_gpio_level(int pin) {
    if (!pin_ok(pin)) return false;
    std::lock_guard lk(B().m);
    return (B().gpio_level[pin / 32] >> (pin % 32)) & 1;
}

bool board_gpio_is_output(int pin) {
    if (!pin_ok(pin)) return false;
    std::lock_guard lk(B().m);
    return (B().gpio_dir[pin / 32] >> (pin % 32)) & 1;
}

void board_lines_write(uint32_t value) {
    Board& b = B();
    std::lock_guard lk(b.m);
    const uint32_t old = b.lines;
    b.lines = value;
    // An unchanged value has no edge for fpga_lines to act on, so it returns before the trace.
    if (old == value) return;
    trace("board", "lines 0x%08X", value);
    fpga_lines(b, old, value);
}

uint32_t board_lines() {
    std::lock_guard lk(B().m);
    return B().lines;
}

uint16_t board_status() {
    Board& b = B();
    std::lock_guard lk(b.m);
    uint16_t s = 0;
    // Data bits are presented after pulses 6 to 15; outside that window, or with the converter
    // deselected, bit 15 reads 0.
    if (b.adc_selected && b.adc_clocks >= kAdcCommandBits && b.adc_clocks < kAdcCommandBits + kAdcDataBits) {
        // Most significant bit first: after 6 pulses this gives bit 9, after 15 pulses bit 0. For
        // the raw value 970 the program reads 1111001010.
        const int bit = kAdcDataBits - 1 - (b.adc_clocks - kAdcCommandBits);
        if ((b.adc_raw >> bit) & 1) s |= 0x8000;
    }
    // Set for On alone; a finished charge (Full) leaves this bit clear although the external-power
    // pin stays high.
    if (b.charger == Charger::On) s |= 0x2000;
    return s;
}

uint8_t board_fpga_status() {
    std::lock_guard lk(B().m);
    return B().fpga_configured ? 16 : 0;
}

size_t board_fpga_bytes() {
    std::lock_guard lk(B().m);
    return B().fpga_bytes;
}

uint32_t board_fpga_crc() {
    std::lock_guard lk(B().m);
    return B().fpga_crc;
}

void board_backlight_write(uint16_t value) {
    std::lock_guard lk(B().m);
    if (B().backlight != value) trace("board", "backlight %u", value);
    B().backlight = value;
}

uint16_t board_backlight() {
    std::lock_guard lk(B().m);
    return B().backlight;
}

double board_backlight_brightness() {
    // Takes no lock of its own, because board_backlight takes it. Levels above 7 count as 7; level
    // 4 gives 0.2 + 0.8 * 4 / 7, about 0.66.
    const int level = std::min<int>(board_backlight(), 7);
    return 0.2 + 0.8 * level / 7.0;
}

bool board_i2c_write(uint8_t address, const uint8_t* data, size_t count) {
    Board& b = B();
    std::lock_guard lk(b.m);
    if (!b.i2c_present || (!data && count)) return false;
    // An empty write succeeds on a present bus but leaves no trace, and the bytes kept for the
    // address stay as they were.
    if (count == 0) return true;
    std::string line;
    // Room for a space, two hex digits and the terminating null.
    char hex[4];
    for (size_t i = 0; i < count; ++i) {
        snprintf(hex, sizeof hex, " %02x", data[i]);
        line += hex;
    }
    trace("board", "i2c %u%s", address, line.c_str());
    // Replaces the earlier bytes for this address rather than adding to them. board_tone_period
    // reads the first byte kept for chip 216 as its volume code.
    b.i2c[address].assign(data, data + count);
    return true;
}

std::vector<uint8_t> board_i2c_last(uint8_t address) {
    std::lock_guard lk(B().m);
    auto it = B().i2c.find(address);
    return it == B().i2c.end() ? std::vector<uint8_t>{} : it->second;
}

bool board_codec_access(uint32_t reg, uint32_t value, uint32_t operation) {
    Board& b = B();
    std::lock_guard lk(b.m);
    if (!b.codec_present) return false;
    trace("board", "codec %u %u %u", reg, value, operation);
    // The operation code goes to the trace only; the value is stored whatever the operation is.
    b.codec[reg] = value;
    return true;
}

bool board_codec_read(uint32_t reg, uint16_t* value) {
    Board& b = B();
    std::lock_guard lk(b.m);
    if (!b.codec_present) return false;
    const auto it = b.codec.find(reg);
    // Stored values are 32 bits wide and a read returns the low 16. board_codec_register gives the
    // full value, without a trace and even when the codec is marked as missing.
    const uint16_t v = it == b.codec.end() ? 0 : static_cast<uint16_t>(it->second);
    trace("board", "codec-read %u 0x%04X", reg, v);
    if (value) *value = v;
    return true;
}

uint32_t board_codec_register(uint32_t reg) {
    std::lock_guard lk(B().m);
    auto it = B().codec.find(reg);
    return it == B().codec.end() ? 0 : it->second;
}

void board_tone_level(uint16_t level) {
    std::lock_guard lk(B().m);
    B().tone.level = level;
}

void board_tone_duration(uint16_t duration) {
    std::lock_guard lk(B().m);
    B().tone.duration = duration;
}

std::vector<int16_t> board_square_wave(double hz, int ms, int attenuation, double volume) {
    std::vector<int16_t> out;
    if (hz <= 0 || ms <= 0) return out;
    // The division drops a partial sample: 64 ms gives 64 * 11025 / 1000 = 705 samples.
    const size_t n = static_cast<size_t>(ms) * kToneSampleRate / 1000;
    // Each step is 2 dB, so attenuation 6 gives 10^-0.6, about 0.25, and an amplitude of 3014 at
    // full volume. Step 20 would still come out at 0.01, an amplitude of 120, hence the explicit
    // zero. A silent tone keeps its full length in zero samples.
    const double gain = attenuation >= 20 ? 0.0 : std::pow(10.0, -2.0 * attenuation / 20.0) * std::clamp(volume, 0.0, 1.0);
    const int16_t amp = static_cast<int16_t>(std::lround(12000.0 * gain));
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The phase is computed from the sample index instead of being summed up, so rounding
        // errors do not build up over a long tone.
        const double phase = std::fmod(static_cast<double>(i) * hz / kToneSampleRate, 1.0);
        out[i] = phase < 0.5 ? amp : static_cast<int16_t>(-amp);
    }
    return out;
}

// Writing the period is what sounds the tone, so level and duration must be written first. Samples
// are rendered under the lock from one consistent set of registers and appended to the WAV file
// after it is released.
void board_tone_period(uint16_t period) {
    Board& b = B();
    std::vector<int16_t> samples;
    {
        std::lock_guard lk(b.m);
        b.tone.period = period;
        trace("board", "tone %u %u 0x%04X", period, b.tone.duration, b.tone.level);
        // Such a write is stored and traced but makes no sound; it also keeps a zero period out of
        // the division below.
        if (period == 0 || b.tone.duration == 0) return;
        // The louder side sounds; chip 216's speaker code (0 loudest, 31 or 255 muted) sets
        // the volume; the asserted codec reset line mutes everything.
        const int speaker = b.tone.level & 0xFF, ear = b.tone.level >> 8;
        // The smaller attenuation is the louder side: level 0x0614 has speaker 20 (silent) and
        // earphone 6, so the tone is rendered at 6.
        const int attenuation = std::min(speaker, ear);
        double volume = 1.0;
        auto it = b.i2c.find(216);
        if (it != b.i2c.end() && !it->second.empty()) {
            const int code = it->second[0];
            // Each code step takes off 1.5 dB: code 10 gives 10^-0.75, about 0.18. If nothing was
            // written to the chip, the volume stays at 1.
            volume = code >= 31 ? 0.0 : std::pow(10.0, -1.5 * code / 20.0);
        }
        if (b.latch[1] & kCodecReset) volume = 0.0;
        // Period 83 gives 100000 / 83, about 1205 Hz, and duration 640 gives 64 ms. A duration
        // below 10 comes to 0 ms and yields no samples.
        samples = board_square_wave(100000.0 / period, b.tone.duration / 10, attenuation, volume);
    }
    audio_wav_append_pcm16(kToneSampleRate, samples.data(), samples.size());
}

ToneRegisters board_tone() {
    std::lock_guard lk(B().m);
    return B().tone;
}

void board_wake_alarm(uint32_t seconds, bool enable) {
    std::lock_guard lk(B().m);
    if (enable) {
        // Arming again replaces the earlier alarm, and 0 seconds is due at once. Switching off an
        // alarm that is not armed leaves no trace.
        B().alarm_at = now_ms() + static_cast<Millis>(seconds) * 1000;
        trace("board", "wake-alarm %u", seconds);
    } else if (B().alarm_at >= 0) {
        B().alarm_at = -1;
        trace("board", "wake-alarm off");
    }
}

bool board_wake_alarm_due() {
    std::lock_guard lk(B().m);
    // Asking does not disarm the alarm: it stays due until it is switched off, armed anew or
    // reset.
    return B().alarm_at >= 0 && now_ms() >= B().alarm_at;
}

void board_set_battery_mv(int mv) {
    std::lock_guard lk(B().m);
    B().battery_mv = mv;
}

int board_battery_mv() {
    std::lock_guard lk(B().m);
    return B().battery_mv;
}

void board_set_charger(Charger c) {
    std::lock_guard lk(B().m);
    B().charger = c;
    B().set_external_power_pin();
    // Counts every call, even one that sets the same charger state again.
    ++B().input_changes;
}

Charger board_charger() {
    std::lock_guard lk(B().m);
    return B().charger;
}

uint16_t board_switch_mask(int input) {
    static constexpr uint16_t kMasks[10] = {0x10, 0x08, 0x04, 0x02, 0x01, 0x100, 0x20, 0x40, 0x80, 0x200};
    return input >= 0 && input < 10 ? kMasks[input] : 0;
}

bool board_set_switch(int input, bool down) {
    const uint16_t mask = board_switch_mask(input);
    // No valid input has a zero mask, so zero means the number is outside 0 to 9. It also guards
    // the switch_presses index below.
    if (!mask) return false;
    std::lock_guard lk(B().m);
    const uint16_t old = B().switches;
    if (down)
        B().switches |= mask;
    else
        B().switches &= static_cast<uint16_t>(~mask);
    // Setting a switch to the state it already has still returns true but counts nothing. One
    // press and its release add 1 to the presses and 2 to the changes.
    if (old != B().switches) {
        ++B().input_changes;
        ++B().switch_changes;
        if (down) ++B().switch_presses[input];
    }
    return true;
}

uint16_t board_switch_word() {
    std::lock_guard lk(B().m);
    return B().switches;
}

uint32_t board_switch_presses(int input) {
    std::lock_guard lk(B().m);
    return input >= 0 && input < 10 ? B().switch_presses[input] : 0;
}

uint32_t board_switch_changes() {
    std::lock_guard lk(B().m);
    return B().switch_changes;
}

uint32_t board_input_changes() {
    std::lock_guard lk(B().m);
    return B().input_changes;
}

std::string board_bootloader_date() {
    std::lock_guard lk(B().m);
    return B().bootloader_date;
}

void board_set_bootloader_date(const std::string& date) {
    std::lock_guard lk(B().m);
    B().bootloader_date = date;
}

std::string board_kernel_query(uint32_t code) {
    std::lock_guard lk(B().m);
    if (code == kKernelQueryBootLoader) return B().bootloader_date;
    return {};
}

unsigned board_key_flags() {
    std::lock_guard lk(B().m);
    return B().key_flags;
}

void board_set_key_flags(unsigned flags) {
    std::lock_guard lk(B().m);
    // The user keys sit beside the lockable keys: a board has none of them without those.
    B().key_flags = (flags & kBoardLockableKeys) ? flags & (kBoardLockableKeys | kBoardUserKeys) : 0;
}

void board_set_i2c_present(bool present) {
    std::lock_guard lk(B().m);
    B().i2c_present = present;
}

void board_set_codec_present(bool present) {
    std::lock_guard lk(B().m);
    B().codec_present = present;
}

void board_reset() {
    {
        std::lock_guard lk(B().m);
        B().reset();
    }
    // Runs after the board's lock is released, as in board_latch_write.
    ir_board_reset();
}

// ------------------------------------------------------------------ flash

namespace {

// Separate from the board's mutex, so register calls do not wait for file access. The read,
// program and erase functions hold it from opening the file to closing it.
std::mutex& flash_lock() {
    static std::mutex m;
    return m;
}

// Opens the flash file, creating it erased at its full size when missing.
FILE* flash_open() {
    const std::string path = board_flash_path();
    if (path.empty()) return nullptr;
    FILE* f = std::fopen(path.c_str(), "r+b");
    if (f) return f;
    f = std::fopen(path.c_str(), "w+b");
    if (!f) return nullptr;
    std::vector<uint8_t> erased(kFlashBlock, 0xFF);
    for (uint32_t off = 0; off < kFlashSize; off += kFlashBlock) {
        if (std::fwrite(erased.data(), 1, erased.size(), f) != erased.size()) {
            // A partly written file is removed; otherwise the next call would open it as a
            // complete flash and fail on reads past its end.
            std::fclose(f);
            std::remove(path.c_str());
            return nullptr;
        }
    }
    // C requires a flush or a seek between writing and reading on an update stream. The caller
    // owns the returned file and has to close it.
    std::fflush(f);
    return f;
}

// Subtracting after the first test avoids the wrap that offset + n could have with a huge n. Zero
// bytes at exactly kFlashSize are accepted.
bool in_flash(uint32_t offset, size_t n) { return offset <= kFlashSize && n <= kFlashSize - offset; }

}  // namespace

std::string board_flash_path() {
    const std::string& root = device_root();
    return root.empty() ? std::string() : root + "/flash.img";
}

bool board_flash_read(uint32_t offset, void* out, size_t n) {
    if (!in_flash(offset, n) || (!out && n)) return false;
    std::lock_guard lk(flash_lock());
    FILE* f = flash_open();
    if (!f) return false;
    const bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

bool board_flash_program(uint32_t offset, const void* data, size_t n) {
    if (!in_flash(offset, n) || (!data && n)) return false;
    std::lock_guard lk(flash_lock());
    FILE* f = flash_open();
    if (!f) return false;
    // Programming reads the old bytes, ANDs the new ones in and writes the result back: 0xF0
    // programmed with 0x3C becomes 0x30. Bits return to 1 only through board_flash_erase_block.
    std::vector<uint8_t> cur(n);
    bool ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(cur.data(), 1, n, f) == n;
    if (ok) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) cur[i] &= p[i];
        // The seek back is needed twice over: the read has moved the position past the range, and
        // C wants a seek between reading and writing.
        ok = std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fwrite(cur.data(), 1, n, f) == n;
    }
    // fclose stands first so that it runs even after a failure. Its result counts because buffered
    // bytes may reach the file only here.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool board_flash_erase_block(uint32_t offset) {
    if (offset >= kFlashSize) return false;
    // Rounds down to the block start: offset 0x41234 lies in the 0x40000-byte block that begins at
    // 0x40000.
    const uint32_t start = offset - offset % kFlashBlock;
    std::lock_guard lk(flash_lock());
    FILE* f = flash_open();
    if (!f) return false;
    std::vector<uint8_t> erased(kFlashBlock, 0xFF);
    bool ok = std::fseek(f, static_cast<long>(start), SEEK_SET) == 0 &&
              std::fwrite(erased.data(), 1, erased.size(), f) == erased.size();
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Zero bytes give 0. zlib takes its length as a uInt, which can be narrower than size_t, so the
// data is fed in pieces of at most 1 GB, each continuing from the CRC so far.
uint32_t crc32_of(const void* data, size_t n) {
    uLong c = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (n > 0) {
        const uInt chunk = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
        c = crc32(c, p, chunk);
        p += chunk;
        n -= chunk;
    }
    return static_cast<uint32_t>(c);
}

}  // namespace plat
