// The board model's infrared side: the sampling hardware behind the infrared data register.
// The line is sampled at 3.6 MHz (kIrSampleRate); each strobe wait moves the model on by one
// block of 256 samples and keeps the program clock in step with it (a block is 71 us: the
// model sleeps on the program clock whenever the samples it has moved past add up to a
// stretch of whole milliseconds, so nothing spins and a virtual clock gets there at once).
//
// Latch B's bits switch it: 0x400 the receiver (board signal 15), 0x200 the transmitter
// (signal 16). While the receiver is on, each 16-bit read of the data register gives the next
// 16 samples of the current block, the earliest in the most significant bit. While the
// transmitter is on, each 16-bit write queues 16 samples; when it goes off, what was sent is
// written to ROOT/IR/out/NNNN.txt (NNNN the first free number from 0001) in mode2 form.
//
// Signals are text files in the forms of the ir-ctl tool: mode2 lines ("carrier 38000",
// "pulse 9000", "space 4500", "timeout ..." ignored, "#" comments) or a list of "+9000 -4500
// +560 ..." durations; durations are microseconds. A pulse is a burst of the carrier (38 kHz
// when the file names none; a third of each period lit); "carrier 0" makes pulses steady light.
//
// When the receiver is switched on, it takes the signal to play: one queued by
// ir_board_queue_file, else the oldest file of ROOT/IR/in/ (by modification time, then name),
// which is moved to ROOT/IR/in/done/. The signal starts 1 s after the receiver went on. With
// steady light chosen (ir_board_set_light) the receiver sees light the whole time instead.
//
// Board signal 33 (latch B 0x40) switches the serial infrared transceiver of "COM3:": while the
// bit is clear, what the program writes to "COM3:" leaves through the transceiver and shines
// into the receiver, each bit for 1/baud of a second (a UART frame: a start bit, the data bits
// least significant first, the parity bit if any, the stop bits), each 0 bit a burst of a
// 38 kHz carrier, each 1 bit darkness. Bytes written back to back follow each other; bytes
// written while the receiver is off reach nobody. The test driver can cut this loop-back
// (ir_board_set_loop(false), the script's "irloop off") as if the receiver were shaded.
//
// Trace:
//   irboard loop N bytes at BAUD              bytes of "COM3:" reached the receiver
//   irboard play "NAME" N us                  the receiver took a signal of N us
//   irboard bad "NAME" MESSAGE                a signal file that could not be read (moved
//                                             to done/ all the same, so it blocks nothing)
//   irboard sent NNNN.txt N us                a transmission written
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kIrSampleRate = 3'600'000;
constexpr int kIrBlockSamples = 256;
constexpr uint16_t kIrReceiverMask = 0x400;     // latch B
constexpr uint16_t kIrTransmitterMask = 0x200;  // latch B
constexpr uint16_t kIrSerialMask = 0x40;        // latch B: clear routes "COM3:" to the transceiver
constexpr uint32_t kIrSerialCarrier = 38000;

// ---- Signal files

// A signal: durations in microseconds, pulse first, then space, pulse, ... and the carrier
// in Hz (0: pulses are steady light).
struct IrSignal {
    uint32_t carrier_hz = 38000;
    std::vector<uint32_t> durations;
    uint64_t total_us() const;
};
// The longest signal a file may describe, and the longest single duration.
constexpr uint64_t kIrMaxSignalUs = 10'000'000;
// Reads a signal file's text; false with a message for anything else (unknown words, a
// duration of 0 or past the limits, a carrier outside 0 or 10 to 500 kHz, pulse and space
// out of turn, no pulse at all).
bool ir_signal_parse(const std::string& text, IrSignal* out, std::string* error);
// The mode2 form: "carrier N" then "pulse N" and "space N" lines.
std::string ir_signal_mode2(const IrSignal& s);

// The light intervals [start, end) in samples of a signal that starts at sample `offset`,
// those that start before sample `until`.
struct IrInterval {
    uint64_t start, end;
};
std::vector<IrInterval> ir_signal_intervals(const IrSignal& s, uint64_t offset, uint64_t until = UINT64_MAX);
// Samples as 32-bit words (earliest sample in the most significant bit) back to a signal:
// the carrier is measured from the distances of the mark starts, a space longer than 1.5
// carrier periods ends a pulse. The leading and trailing darkness is dropped.
IrSignal ir_signal_from_samples(const uint32_t* words, size_t count);
// The words a capture of the signal records: 57,600 words from the block holding its first
// light, the signal starting as it does when played after the receiver went on (128 samples
// into that block). Empty for a signal without light.
std::vector<uint32_t> ir_signal_capture_words(const IrSignal& s);
constexpr size_t kIrCaptureWords = 57'600;

// ---- The data register and the strobe (the program's side)

// Waits for the next block (moves the model 256 samples on).
void ir_board_strobe();
// The data register: the next 16 samples received (0 while the receiver is off); queues 16
// samples to send (dropped while the transmitter is off).
uint16_t ir_board_read();
void ir_board_write(uint16_t samples);
// Called by the board model when latch B changes: the receiver and transmitter enables.
void ir_board_latch_b(uint16_t value);
// Called by the serial port "COM3:" for every write, with the port's line settings.
struct SerialLine;
void ir_board_serial_sent(const void* data, size_t n, const SerialLine& line);

// ---- The test driver's side

// A signal file played at the next time the receiver goes on, before ROOT/IR/in/ (host path;
// empty clears it). Steady light on the receiver while on. Both off: ir_board_clear.
void ir_board_queue_file(const std::string& host_path);
void ir_board_set_light(bool on);
void ir_board_clear();
// The loop-back of "COM3:" to the receiver (on at the start and after ir_board_reset).
void ir_board_set_loop(bool on);
// The samples of the last transmission and where it was written (empty before any).
std::vector<uint32_t> ir_board_last_sent();
std::string ir_board_last_file();
// Back to the start state (tests).
void ir_board_reset();

}  // namespace plat
