// Infrared signals: capture from the receiver into the shared sample buffer, the stored form
// of a learned signal (IrCode) and back, and transmission.
//
// Samples are bits, 1 = light (mark), 0 = darkness (space); within a 32-bit word the most
// significant bit is the earliest sample. An IrCode is a byte block of little-endian 32-bit
// fields: a type word, the block's length in words, then
//   type 1  carrier bursts: period P, mark M, entries (0xFF000000 | cycles, gap) and a final
//           0xAA000000 | cycles;
//   type 0  run pairs (mark, space); a space of 0xFFFFFFFF ends the signal;
//   type 3  L, then L bytes of the sample words compressed by zlib at level 9.
//
// Trace:
//   ir capture N          a capture ended with N words (0 for none)
//   ir code TYPE WORDS    a signal encoded, the code's type and length in words
//   ir transmit N         N words sent
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace comm {

// The shared sample buffer: 57,600 words (230,400 bytes), allocated on first use and kept
// until the user of a signal releases it.
inline constexpr int IR_SAMPLE_WORDS = 57'600;
extern uint32_t* IrSampleBuffer;
// Frees the shared buffer and clears the pointer.
void IrReleaseSamples();
// The shared buffer, allocated when absent, all zero; null when it cannot be had.
uint32_t* IrZeroedSamples();

// An IrCode is built in an 8192-byte buffer. Types 0 and 1 stop at 8076 bytes of entries.
// The whole code must fit the learned-function record (8162 bytes, that is 2040 whole words):
// a type 3 code that does not is not made.
inline constexpr size_t IR_CODE_BUFFER = 8192;
inline constexpr size_t IR_ENTRY_LIMIT = 8076;
inline constexpr size_t IR_CODE_MAX_BYTES = 8160;
inline constexpr uint32_t IR_TYPE_RUNS = 0, IR_TYPE_CARRIER = 1, IR_TYPE_ZLIB = 3;

// Run counting: from the cursor (word, bit 0 = most significant), the number of samples equal
// to level; the cursor ends on the first sample that differs. -1 when the cursor is past the
// last word or the run runs past it, and for spaces once the count passes 737,280.
int64_t IrCountRun(const uint32_t* words, int* word, int* bit, int last_word, int level);

// 1 when the signal starts with a regular carrier: pairs 5 to 9 lie within 3 samples of the
// average period of pairs 4 to 9.
int IrIsCarrier(const uint32_t* words, int count);

// The stored form of a signal; empty when nothing fits (type 3 too large, or a zlib error:
// the caller reports "Could not compress signal.").
std::vector<uint8_t> IrEncodeSignal(const uint32_t* words, int count);

// Expands a code of `size` bytes into the shared buffer (allocated when absent, zeroed):
// the buffer, with the count of words (a multiple of 8, at most 57,600); null and count 0
// when the buffer cannot be had or a compressed code does not inflate. The stored lengths are
// read no further than the bytes given.
uint32_t* IrDecodeSignal(const uint8_t* code, size_t size, int* count);

// Captures one signal: the shared buffer with the count of words (57,600), or null and 0 when
// no light came within the waiting time or the test mode is on.
uint32_t* IrCaptureSignal(int* count);

// Sends `count` words of samples (cut to 57,600); nothing for null or a count below 1.
void IrTransmitSignal(const uint32_t* words, int count);

// ---- The receiver's steps, shared by the capture and the IR Test

// GPIO pin 83 around a reception: on the variant board it is driven low for the time of the
// reception and put back high afterwards, unless it was low before.
struct IrGpioHold {
    bool drove = false, was_low = false;
    void Take();
    void Give();
};
// The receiver's warm-up: 7,200 strobes whose samples are dropped.
void IrReceiverWarmUp();
// Waits up to 72,000 strobes for a block with light; the 4200 Hz tone sounds at it when
// `tone` is set. With `store` (room for 57,600 words) it then records 57,600 words from that
// block on and returns the count; without, it returns 8 at the first light. 0: no light came.
int IrReceiveBlocks(uint32_t* store, bool tone);

// ---- The IR Test of the hardware diagnostics (ir_test.cpp)

// Loops the serial infrared transmitter of "COM3:" back to the receiver: first it listens for
// light that should not be there, then sends "AT\n" through Bluetooth module B's port and
// captures it. The outcome is shown as a message box; its prompt is returned: 1332
// unexpected light, 1333 nothing received, 1334 received but no clean carrier, 1335 passed;
// 0 when the sample buffer could not be had (no message). The Bluetooth modules are closed
// for the test and started again afterwards.
//
// `screens` replaces the program's panels and message boxes (tools and tests without the
// logic loop); null uses them.
struct IrTestScreens {
    void (*panel)(int prompt) = nullptr;   // a progress panel with the prompt; 0 closes it
    void (*message)(int prompt) = nullptr; // the outcome's message box
};
int IrTest(const IrTestScreens* screens = nullptr);

// The two built-in codes (0 = A, 1 = B) of the serial infrared device, as IrCode bytes.
std::vector<uint8_t> IrBuiltinCode(int which);

}  // namespace comm
