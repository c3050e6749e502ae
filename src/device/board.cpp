// The board services (board.h): bring-up, signals and outputs, GPIO and the chip bus, the FPGA
// load, the OS image update and the directory listing, on the platform's board model.
#include "board.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace device {

// ---------------------------------------------------------------- signals and outputs

// Set by the signal-map probe of the bring-up (only on the VGX board).
static std::atomic<uint8_t> bAltSignalMap{0};
std::atomic<int32_t> FpgaConfigured{0};

namespace {
// The bitstream's header field, kept for the system information panel (logic thread).
std::string g_fpga_version;
}  // namespace

std::string FpgaVersionText() { return g_fpga_version; }

namespace {

// The shadows of the write-only outputs. The callers that must not be interrupted hold
// InterruptLock; the shadows themselves are guarded here so that threads never lose each
// other's bits.
std::mutex shadow_lock;
// Indexed by port number, 0 or 1. Each latch is written as a whole word, so the shadow supplies
// the bits that a call does not touch.
uint16_t latch_shadow[2] = {0, 0};
// Port 2 takes set and clear masks, so these words are not needed for writing it. The driven word
// gains bits on a set and on a clear, which tells a bit driven low from one never touched.
uint16_t port2_state = 0, port2_driven = 0;
uint32_t line_shadow = 0;
std::atomic<bool> i2c_open{false};
std::atomic<bool> wave_driver_open{false};

struct SignalEntry {
    int port;
    // For port 3 this is a GPIO pin number, not a bit mask: signals 13 and 14 are pins 72 and 73.
    uint32_t mask;
};
// Board signals 0 to 33: port and mask (port -1: no hardware).
constexpr SignalEntry kSignals[34] = {
    {-1, 0},     {-1, 0},     {-1, 0},     {-1, 0},     {-1, 0},     {1, 0x40},   {0, 0x10},
    {0, 0x20},   {0, 0x2},    {0, 0x4},    {0, 0x8},    {0, 0x40},   {0, 0x80},   {3, 72},
    {3, 73},     {1, 0x400},  {1, 0x200},  {2, 0x80},   {1, 0x10},   {0, 0x200},  {1, 0x2},
    {-1, 0},     {1, 0x4},    {0, 0x80},   {0, 0x1},    {0, 0x100},  {2, 0x100},  {1, 0x1},
    {2, 0x40},   {1, 0x100},  {1, 0x80},   {2, 0x10},   {1, 0x8},    {1, 0x40},
};

// The table entries a signal acts on while the alternative map is in force.
int alt_entries(int signal, int out[2]) {
    // The values put in out are indices into kSignals, not masks. The return value is how many of
    // them signal_switch walks; 0 means that the signal switches nothing under this map.
    switch (signal) {
    case 8: out[0] = 6, out[1] = 7; return 2;
    case 9: out[0] = 9, out[1] = 10; return 2;
    case 10: out[0] = 11, out[1] = 12; return 2;
    case 24: out[0] = 24, out[1] = 8; return 2;
    default: return 0;
    }
}

// Signal 9 normally acts on its own entry, port 0 mask 0x4. With the alternative map it acts on
// entries 9 and 10, so masks 0x4 and 0x8 are both switched. The range check comes first because
// the number indexes the table.
void signal_switch(int signal, bool on) {
    if (signal < 0 || signal >= 34) return;
    int entries[2] = {signal, -1};
    int n = 1;
    if (bAltSignalMap) n = alt_entries(signal, entries);
    for (int i = 0; i < n; ++i) {
        const SignalEntry& e = kSignals[entries[i]];
        if (e.port < 0) continue;
        if (on)
            OutputSet(e.mask, e.port);
        else
            OutputClear(e.mask, e.port);
    }
}

}  // namespace

void SignalOn(int signal) { signal_switch(signal, true); }
void SignalOff(int signal) { signal_switch(signal, false); }

void OutputSet(uint32_t mask, int port) {
    switch (port) {
    case 0:
    case 1: {
        // The lock covers the shadow update and the hardware write together. Otherwise two threads
        // could write in the opposite order to their updates, and the latch would keep a value
        // that lacks the later bit.
        std::lock_guard lk(shadow_lock);
        latch_shadow[port] = static_cast<uint16_t>(latch_shadow[port] | mask);
        plat::board_latch_write(port, latch_shadow[port]);
        break;
    }
    case 2: {
        std::lock_guard lk(shadow_lock);
        plat::board_port2_set(static_cast<uint16_t>(mask));
        port2_state = static_cast<uint16_t>(port2_state | mask);
        port2_driven = static_cast<uint16_t>(port2_driven | mask);
        break;
    }
    // On means a low level here, so SignalOn(13) through the normal map pulls pin 72 low, and
    // OutputClear drives it high.
    case 3: GpioPinLow(static_cast<int>(mask)); break;
    default: break;
    }
}

void OutputClear(uint32_t mask, int port) {
    switch (port) {
    case 0:
    case 1: {
        std::lock_guard lk(shadow_lock);
        // Only the masked bits drop: a shadow of 0x50 cleared with 0x10 is written back as 0x40.
        latch_shadow[port] = static_cast<uint16_t>(latch_shadow[port] & ~mask);
        plat::board_latch_write(port, latch_shadow[port]);
        break;
    }
    case 2: {
        std::lock_guard lk(shadow_lock);
        plat::board_port2_clear(static_cast<uint16_t>(mask));
        port2_state = static_cast<uint16_t>(port2_state & ~mask);
        port2_driven = static_cast<uint16_t>(port2_driven | mask);
        break;
    }
    case 3: GpioPinHigh(static_cast<int>(mask)); break;
    default: break;
    }
}

void OutputWrite(int on) {
    if (on)
        SignalOn(26);
    else
        SignalOff(26);
}

uint16_t LatchShadow(int latch) {
    std::lock_guard lk(shadow_lock);
    // Any other latch number reads as 0, the same as a latch with no bits on.
    return latch == 0 || latch == 1 ? latch_shadow[latch] : 0;
}
uint16_t Port2Shadow() {
    std::lock_guard lk(shadow_lock);
    return port2_state;
}
uint16_t Port2Driven() {
    std::lock_guard lk(shadow_lock);
    return port2_driven;
}
uint32_t LineShadow() {
    std::lock_guard lk(shadow_lock);
    return line_shadow;
}

void GpioPinHigh(int pin) {
    if (pin >= 0 && pin < plat::kGpioPins) plat::board_gpio_set(pin);
}
void GpioPinLow(int pin) {
    if (pin >= 0 && pin < plat::kGpioPins) plat::board_gpio_clear(pin);
}
// A pin number out of range reads as 0, so the result alone does not tell a low pin from an
// invalid one.
int GpioPinRead(int pin) { return pin >= 0 && pin < plat::kGpioPins && plat::board_gpio_level(pin) ? 1 : 0; }
void GpioPinInput(int pin) {
    if (pin >= 0 && pin < plat::kGpioPins) plat::board_gpio_direction(pin, false);
}
void GpioPinOutput(int pin) {
    if (pin >= 0 && pin < plat::kGpioPins) plat::board_gpio_direction(pin, true);
}

uint32_t OsTimerCount() {
    // 3.6864 MHz: 3686.4 ticks a millisecond of the program clock, wrapping at 32 bits.
    const uint64_t ms = static_cast<uint64_t>(plat::now_ms());
    // Multiplying before dividing, in 64 bits, keeps the fraction of 3686.4: 1000 ms give 3686400
    // ticks. The cast then drops the high bits, so the count wraps about every 19.4 minutes.
    return static_cast<uint32_t>(ms * 36864 / 10);
}

uint32_t UDelayTicks(uint32_t microseconds) {
    // Long waits are computed in floating point, because the 32-bit product below would overflow
    // from about 11.7 seconds on.
    if (microseconds > 1000000) return static_cast<uint32_t>(std::llround(microseconds * 3.68));
    // Rounds down: 10 microseconds give 36 ticks, 10000 give 36800.
    return microseconds * 368 / 100;
}

void UDelay(uint32_t microseconds) {
    const uint32_t ticks = UDelayTicks(microseconds);
    // 1000 microseconds are 3680 ticks and return at once; 1002 are 3687 and wait. A wait must
    // also stay below 2^31 ticks, about 583 seconds, since the remaining time is read as a signed
    // number.
    if (ticks < 3687) return;   // below the program clock's millisecond
    const uint32_t end = OsTimerCount() + ticks;
    // The difference is read as signed, so a counter that wraps past 2^32 still ends the wait.
    while (static_cast<int32_t>(end - OsTimerCount()) > 0) {
        const int64_t left = static_cast<int32_t>(end - OsTimerCount());
        // Converts the ticks left to whole milliseconds: 36800 ticks sleep 9 ms. The remainder
        // would then round down to 0, and the minimum of 1 keeps the loop from spinning through
        // it.
        plat::sleep_ms(std::max<int64_t>(1, left * 10 / 36864));
    }
}

void BusLinesSet(uint32_t mask, int port) {
    if (port != 0) return;
    std::lock_guard lk(shadow_lock);
    // The line register is written whole from the shadow, so the lines raised by earlier calls
    // stay up.
    line_shadow |= mask;
    plat::board_lines_write(line_shadow);
}

void BusLinesClear(uint32_t mask, int port) {
    if (port != 0) return;
    std::lock_guard lk(shadow_lock);
    line_shadow &= ~mask;
    plat::board_lines_write(line_shadow);
}

bool I2cOpen() {
    // The stand-in's bus driver is there whenever the board model has a chip bus: an empty
    // write asks it.
    i2c_open = plat::board_i2c_write(0, nullptr, 0);
    return i2c_open;
}

int CodecBusWrite(uint8_t address, const uint8_t* data, int length) {
    // The length is checked while still signed; a negative one would turn into a huge size_t in
    // the call below.
    if (!i2c_open || !data || length <= 0) return 0;
    return plat::board_i2c_write(address, data, static_cast<size_t>(length)) ? 1 : 0;
}

int CodecWriteBytes(uint8_t address, uint8_t byte) { return CodecBusWrite(address, &byte, 1); }

int CodecRegAccess(uint32_t reg, uint32_t value, uint32_t operation) {
    // The flag is set by IoInit, so register accesses before the bring-up return 0.
    if (!wave_driver_open) return 0;
    return plat::board_codec_access(reg, value, operation) ? 1 : 0;
}

void IrqLock() { frame::IrqDisable(); }
void IrqUnlock() { frame::IrqEnable(); }

bool WaitHwStrobe() {
    // One deadline serves both loops: if bit 0 takes 60 ms to clear, 40 ms are left for the
    // register to become non-zero.
    const plat::Millis limit = plat::now_ms() + 100;
    while (plat::board_status() & 1) {
        if (plat::now_ms() >= limit) return false;
        plat::sleep_ms(1);
    }
    while (plat::board_status() == 0) {
        if (plat::now_ms() >= limit) return false;
        plat::sleep_ms(1);
    }
    return true;
}

void EmptyIoHook() {}

void BoardSignal(int signal, int on) {
    if (on)
        SignalOn(signal);
    else
        SignalOff(signal);
}

void BoardOutputSignal() { OutputWrite(1); }

// ---------------------------------------------------------------- bring-up and the FPGA

void IoInit() {
    // The platform's name and version, supplied when the registry lacks them (a fresh root).
    {
        plat::RegKey key;
        uint32_t v;
        std::string name;
        if (key.create(plat::RegRoot::LocalMachine, "Platform")) {
            // Only a missing value is written, so a name or version already in the registry
            // survives each start.
            if (!key.get_string("Name", &name)) key.set_string("Name", PLATFORM_DEFAULT_NAME);
            if (!key.get_dword("Version", &v)) key.set_dword("Version", PLATFORM_DEFAULT_VERSION);
        }
    }
    // Set before the revision, the signal map and the FPGA load, which all branch on it.
    frame::bVgxBoard = plat::reg_key_exists(plat::RegRoot::LocalMachine, "Drivers\\Display\\SMIVGX") ? 1 : 0;
    frame::BoardRevision = frame::bVgxBoard ? GpioPinRead(44) : 0;
    // The wave driver: the stand-in's codec access is present unless the board model lost it.
    wave_driver_open = plat::board_codec_access(0, 0, 0);
    if (!wave_driver_open) plat::message_box("Can't open wav driver!", "", plat::MB_OK);
    GpioPinHigh(68);
    plat::open_named_event("TouchActivity", true, false);
    plat::open_named_event("TSWatchEndEvent", true, false);
    if (!frame::bVgxBoard) {
        bAltSignalMap = 0;
    } else {
        bAltSignalMap = 1;
        SignalOn(14);
        SignalOn(13);
        plat::sleep_ms(15);
        if (!GpioPinRead(61)) bAltSignalMap = 0;
        SignalOff(14);
        SignalOff(13);
    }
}

void BoardBringUp() { IoInit(); }

void FpgaLoad() {
    // Stops at the first status other than 16, or after 20 reads.
    for (int i = 0; i < 20 && plat::board_fpga_status() == 16; ++i) {
    }
    // On this board a status of 16 counts as already configured: the signals are switched on and
    // the file is not read, so the version text stays as it was.
    if (frame::bVgxBoard && plat::board_fpga_status() == 16) {
        FpgaConfigured = 1;
        SignalOn(24);
        SignalOn(29);
        SignalOn(31);
        return;
    }
    static const char* kName = "\\Storage Card\\SB2.BIT";
    std::string file;
    if (!plat::read_file(kName, &file)) {
        plat::message_box(kName, "", plat::MB_OK);
        FpgaConfigured = 0;
        return;
    }
    const Bitstream bits = BitstreamSplit(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    // Emptied first so that a second load does not append to the old text. The bytes 'A', 7, 'B'
    // become "A?B". The text is taken before the data check, so it is kept even when the file has
    // no configuration data.
    g_fpga_version.clear();
    for (size_t i = 0; i < bits.header_field_len && bits.header_field[i] != 0; ++i)
        g_fpga_version += (bits.header_field[i] >= 32 && bits.header_field[i] < 127) ? static_cast<char>(bits.header_field[i]) : '?';
    if (!bits.has_data || bits.size == 0) {
        plat::trace("board", "fpga no configuration data in %s", kName);
        FpgaConfigured = 0;
        return;
    }
    for (int attempt = 1;; ++attempt) {
        {
            // Held for one whole attempt, so that other holders of the lock cannot get between the
            // clock and data steps; it is released before the status is checked.
            std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
            BusLinesSet(0x80, 0);
            GpioPinOutput(plat::kGpioFpgaData);
            BusLinesSet(0x40, 0);
            UDelay(10);
            BusLinesClear(0x40, 0);
            UDelay(10000);
            for (size_t i = 0; i < bits.size; ++i) {
                // The highest bit goes first: 0xA0 is sent as 1, 0, 1 and then five zeros. The
                // data pin changes while the clock is low and is settled when the clock rises.
                for (int bit = 7; bit >= 0; --bit) {
                    GpioPinLow(plat::kGpioFpgaClock);
                    if ((bits.data[i] >> bit) & 1)
                        GpioPinHigh(plat::kGpioFpgaData);
                    else
                        GpioPinLow(plat::kGpioFpgaData);
                    GpioPinHigh(plat::kGpioFpgaClock);
                }
            }
            if (frame::bVgxBoard)
                GpioPinLow(81);
            else
                GpioPinHigh(plat::kGpioFpgaClock);
            GpioPinLow(plat::kGpioFpgaData);
            GpioPinInput(plat::kGpioFpgaData);
            BusLinesClear(0x80, 0);
            SignalOn(24);
            SignalOn(29);
            SignalOn(31);
            // Goes to port 2 directly: no table entry has this bit, and the signal map does not
            // affect it.
            OutputSet(8, 2);
        }
        SignalOn(29);
        // Only the VGX board checks the status afterwards; the other one accepts its first
        // attempt. Six failed attempts are repeated, the seventh raises the assertion and ends the
        // load.
        if (!frame::bVgxBoard || plat::board_fpga_status() == 16) break;
        if (attempt >= 7) {
            frame::AssertFailed("\"Xilinx program fail!\" && FALSE", __FILE__, __LINE__);
            return;
        }
    }
    FpgaConfigured = 1;
}

// Needs the bring-up to have run, since FpgaLoad reads the board variant. The bus result is not
// needed here: the load uses the line register and GPIO pins, not the chip bus.
void BoardStartup() {
    I2cOpen();
    FpgaLoad();
}

uint32_t PlatformVersion() {
    plat::RegKey key;
    uint32_t v = 0;
    // A missing key and a missing value both give 0.
    if (!key.open(plat::RegRoot::LocalMachine, "Platform") || !key.get_dword("Version", &v)) return 0;
    return v;
}

int PlatformType() {
    static std::atomic<int> cached{-1};
    // -1 means not determined yet. A failure to open the key is not cached, so the next call tries
    // again.
    if (cached >= 0) return cached;
    plat::RegKey key;
    if (!key.open(plat::RegRoot::LocalMachine, "Platform")) {
        frame::AssertFailed("\"Error opening Platform\" && FALSE", __FILE__, __LINE__);
        return 1;
    }
    std::string name;
    key.get_string("Name", &name);
    // The fourth character decides, in lower case only: "abct" gives 1, "abcT" and "abc" give 0.
    cached = name.size() >= 4 && name[3] == 't' ? 1 : 0;
    return cached;
}

// ---------------------------------------------------------------- the directory listing

namespace {

// The one open listing: its entries and the next one to give.
struct Listing {
    std::mutex lock;
    std::vector<plat::FindEntry> entries;
    size_t next = 0;
    // Kept from FindFirst, because FindNext has no mask of its own.
    uint32_t mask = 0;
};
Listing& TheListing() {
    static Listing listing;
    return listing;
}

// Gives the next entry of the listing that the mask and the name rules let through.
int NextEntry(Listing& l, FileFindRecord* fil) {
    while (l.next < l.entries.size()) {
        // The position moves on before the filters run, so a skipped entry is not looked at again.
        const plat::FindEntry& e = l.entries[l.next++];
        if (e.is_directory() && !(l.mask & FIND_DIRECTORY)) continue;
        if (!e.exact_name) continue;
        // The longest name that fits is 255 characters plus the zero. A longer one is reported and
        // skipped rather than cut, since a cut name would not open the file.
        if (e.name.size() >= sizeof fil->name) {
            frame::AssertFailed("_tcslen(wfd.cFileName) < sizeof(fil->name)", __FILE__, __LINE__);
            continue;
        }
        memcpy(fil->name, e.name.c_str(), e.name.size() + 1);
        // The 64-bit size is split in two: 5 GiB gives high 1 and low 0x40000000.
        fil->size_high = static_cast<uint32_t>(e.size >> 32);
        fil->size_low = static_cast<uint32_t>(e.size);
        fil->directory = e.is_directory() ? 1 : 0;
        return 0;
    }
    return 1;
}

}  // namespace

int FindFirst(const char* pattern, uint32_t mask, FileFindRecord* fil) {
    Listing& l = TheListing();
    std::lock_guard lk(l.lock);
    // The old listing is dropped before the arguments are checked, so after a call with a null
    // pattern FindNext returns 1.
    l.entries.clear();
    l.next = 0;
    l.mask = mask;
    if (!pattern || !fil) return 1;
    l.entries = plat::find_files(pattern);
    return NextEntry(l, fil);
}

int FindNext(FileFindRecord* fil) {
    Listing& l = TheListing();
    std::lock_guard lk(l.lock);
    // A null record returns before the position moves, so no entry is lost.
    if (!fil) return 1;
    return NextEntry(l, fil);
}

}  // namespace device
