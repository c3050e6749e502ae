// The board model of the platform stand-in: the handheld's board as the program sees it
// through its registers, kept in memory. The program writes its outputs (latches, port 2,
// GPIO, the chip-bus line register, the chip bus, the tone generator, the backlight, the
// wake alarm, the FPGA's configuration pins, the flash) and reads its inputs (the status
// register with the battery converter's data bit, GPIO levels, the switch inputs); the test
// driver and the window set the inputs (battery voltage, charger, switches) and read what
// was written, from the functions here and from the trace:
//
//   board latch A 0x0130                   a write-only latch changed (A or B)
//   board port2 0x0080                     the port-2 state after a set or clear
//   board gpio 68 high|low|output|input    a GPIO pin's level or direction changed
//   board lines 0x00000080                 the chip-bus line register changed
//   board backlight 4                      the backlight register
//   board wake-alarm 30|off                the real-time clock's wake alarm
//   board i2c 216 00 00 00 00 fe 00        a chip-bus write (address in decimal, bytes)
//   board codec 132 225 1                  a codec register access (register, value, op)
//   board codec-read 38 0x0100             a codec register read (register, value)
//   board tone 83 640 0x0606               a period-register write: period, duration, level
//   board fpga 4096 bytes crc32 1A2B3C4D   the FPGA took its configuration
//
// The lines of the battery converter (select, clock and data on latch B) and the FPGA's
// clock and data pins while it is being configured are not traced: they toggle thousands of
// times.
//
// It starts as the main board (no VGX display controller) at 12,500 mV on external power,
// charging finished. All calls are thread-safe (a private lock held inside one call).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// ---- Registers the program writes and reads

// The two 16-bit write-only latches (0 = A, 1 = B).
void board_latch_write(int latch, uint16_t value);
uint16_t board_latch(int latch);
// Port 2: the set and clear registers; the state the port holds.
void board_port2_set(uint16_t mask);
void board_port2_clear(uint16_t mask);
uint16_t board_port2();

// GPIO pins 0 to 84 (others are ignored, and read low).
constexpr int kGpioPins = 85;
void board_gpio_set(int pin);      // level high
void board_gpio_clear(int pin);    // level low
void board_gpio_direction(int pin, bool output);
bool board_gpio_level(int pin);
bool board_gpio_is_output(int pin);
// GPIO pins with a meaning on the board.
constexpr int kGpioExternalPower = 8;   // input: high while the charger is plugged in
constexpr int kGpioFpgaData = 78;
constexpr int kGpioFpgaClock = 83;

// The 32-bit chip-bus line register (0x80 holds the FPGA in configuration mode, 0x40 is its
// program line).
void board_lines_write(uint32_t value);
uint32_t board_lines();

// The board status register: bit 15 the battery converter's data output, bit 13 while the
// battery charges.
uint16_t board_status();
// The FPGA's status byte: 16 once configured.
uint8_t board_fpga_status();
// What the FPGA took: its byte count and CRC-32 (0 and 0 before any load).
size_t board_fpga_bytes();
uint32_t board_fpga_crc();

// The backlight register.
void board_backlight_write(uint16_t value);
uint16_t board_backlight();
// How bright the screen shows at the register's level, 0.2 (level 0) to 1 (level 7 and up):
// the window dims its picture by it.
double board_backlight_brightness();

// The chip bus "I2C1:": a write of bytes to a chip address. False when the bus is not
// present (board_set_i2c_present(false), for tests).
bool board_i2c_write(uint8_t address, const uint8_t* data, size_t count);
// The last bytes written to a chip address (empty when none).
std::vector<uint8_t> board_i2c_last(uint8_t address);
// The codec register access of the wave driver: false when the driver is missing.
bool board_codec_access(uint32_t reg, uint32_t value, uint32_t operation);
// The codec's register values as written.
uint32_t board_codec_register(uint32_t reg);
// A register read of the wave driver's codec access (16 bits; a register never written reads
// 0): false when the driver is missing.
bool board_codec_read(uint32_t reg, uint16_t* value);

// The tone generator: level (speaker attenuation low byte, earphone high byte, 0 loudest and
// 20 silent) and duration (ms x 10) are held; a write of the period register (100000 / Hz)
// sounds the tone. The stand-in writes it as a square wave to the simulated wave output's
// WAV file, 2 dB quieter a level step, at the volume chip 216 holds, muted while the codec
// reset line (latch B 0x1) is asserted.
void board_tone_level(uint16_t level);
void board_tone_duration(uint16_t duration);
void board_tone_period(uint16_t period);
// The registers as last written.
struct ToneRegisters {
    uint16_t period = 0, duration = 0, level = 0x1414;
};
ToneRegisters board_tone();
// Renders a square wave of the given frequency and length (rate 11025, 16-bit mono) at an
// attenuation in 2 dB steps (20 silent) and a volume factor 0..1. For the stand-in and the
// board tool.
std::vector<int16_t> board_square_wave(double hz, int ms, int attenuation, double volume);
constexpr uint32_t kToneSampleRate = 11025;

// The real-time clock's wake alarm: armed seconds from now, or off.
void board_wake_alarm(uint32_t seconds, bool enable);
// True while an armed alarm is due at the program clock's time.
bool board_wake_alarm_due();

// ---- Inputs the test driver and the window set

// Battery voltage in mV (the converter gives mV x 1024 / 13200, rounded).
void board_set_battery_mv(int mv);
int board_battery_mv();
enum class Charger { Off, On, Full };   // unplugged, charging, charging finished
void board_set_charger(Charger c);
Charger board_charger();
// The ten switch inputs (0-4 jacks, 5 power, 6 tools, 7-9 user keys) and their word of
// masks (input 0 0x10, 1 0x08, 2 0x04, 3 0x02, 4 0x01, 5 0x100, 6 0x20, 7 0x40, 8 0x80,
// 9 0x200).
bool board_set_switch(int input, bool down);
uint16_t board_switch_word();
uint16_t board_switch_mask(int input);
// A count that moves on every input change (switch, charger), for wake watchers.
uint32_t board_input_changes();
// Counts of one switch input's presses and of every switch change since the start: a watcher
// that looks now and then still sees a press and release that came between two looks.
uint32_t board_switch_presses(int input);
uint32_t board_switch_changes();

// The front lamps: the lamps beside the three user keys and the Tools key, each driven by two
// lines (user key 1: latch A 0x10 and 0x20; user key 2: latch A 0x40 and 0x80; user key 3: GPIO
// 72 and 73, lit while low, high at reset; Tools: latch A 0x04 and 0x08). A lamp shows lit while
// either of its lines drives it. The window draws them beside the screen.
constexpr unsigned kLampUserKey1 = 1, kLampUserKey2 = 2, kLampUserKey3 = 4, kLampTools = 8;
unsigned board_lamps();

// The boot loader's build date as the platform reports it, "Mmm dd yyyy" (the model's boot
// loader: "Mar  8 2006"); tests set others.
std::string board_bootloader_date();
void board_set_bootloader_date(const std::string& date);

// The platform's version queries of the kernel (the OEM's codes): the text the board model holds
// for a query, empty when it holds none (the caller shows "??"). The boot loader query answers
// with the boot loader's build date; the model keeps no text for the system image's build.
constexpr uint32_t kKernelQueryOsBuild = 0x01012000;
constexpr uint32_t kKernelQueryBootLoader = 0x01012004;
std::string board_kernel_query(uint32_t code);

// The board's hardware keys: the lockable On/Off and Tools keys, and the three user keys
// (which come only with the first two). The model's board has them all; tests take them away.
constexpr unsigned kBoardLockableKeys = 1, kBoardUserKeys = 2;
unsigned board_key_flags();
void board_set_key_flags(unsigned flags);

// The chip bus and the wave driver's codec access can be taken away (tests).
void board_set_i2c_present(bool present);
void board_set_codec_present(bool present);

// Back to the start state (tests); the flash file is left as it is.
void board_reset();

// ---- Flash: 32 MB in ROOT/flash.img (created erased, 0xFF, on first use)

constexpr uint32_t kFlashSize = 32u << 20;
constexpr uint32_t kFlashBlock = 256u << 10;
// Reads flash bytes at an offset into the flash; false past the end or when the file fails.
bool board_flash_read(uint32_t offset, void* out, size_t n);
// Programs bytes (flash programming can only clear bits: the result is old AND new); false
// past the end.
bool board_flash_program(uint32_t offset, const void* data, size_t n);
// Erases the 256 KB block holding the offset to 0xFF.
bool board_flash_erase_block(uint32_t offset);
// The host path of the flash file of the current device root.
std::string board_flash_path();

// CRC-32 (the zlib polynomial) of bytes.
uint32_t crc32_of(const void* data, size_t n);

}  // namespace plat
