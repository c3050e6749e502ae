// The infrared serial port: text for an infrared receiver station goes out of "COM3:" switched
// to the board's infrared transceiver, at 300 or 1200 baud (IrBaudRate), as plain bytes or,
// with IrrProtocol on, in acknowledged frames of at most 32 data bytes:
//
//   data frame:       00  dest  source  FF  seq  n  data[n]  c1 c2      (n 1 to 32)
//   control frame:    00  b1    b2      T   seq  c1 c2                   (T 249 to 254)
//
// The check bytes c1, c2 make the Fletcher sums (modulus 255) over the whole frame 0. An
// acknowledgement (254) swaps the station bytes of the frame it answers; 249 says the station
// is busy, 250 that it takes data again. Frames go out as `irport tx HEX`, frames come in as
// `irport rx HEX` in the trace.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "device/serial.h"
#include "platform/sync.h"

namespace comm {

// ---------------------------------------------------------------- frames

inline constexpr int kIrMaxData = 32;
inline constexpr int kIrDataOverhead = 8;    // start, two station bytes, type, seq, n, two checks
inline constexpr int kIrControlLength = 7;   // start, two station bytes, type, seq, two checks
inline constexpr uint8_t kIrTypeData = 0xFF;
inline constexpr uint8_t kIrTypeAck = 0xFE;
inline constexpr uint8_t kIrTypeBusy = 249;
inline constexpr uint8_t kIrTypeResume = 250;
// Source-byte bit asking the receiver for an acknowledgement.
inline constexpr uint8_t kIrAskAck = 0x08;

// The receive status of the last frame.
inline constexpr int kIrRxOk = 0;
inline constexpr int kIrRxWrongStation = 2;
inline constexpr int kIrRxBadStart = 3;
inline constexpr int kIrRxChecksum = 4;
inline constexpr int kIrRxRepeated = 5;
inline constexpr int kIrRxBadLength = 6;   // a data length of 0 or above 32: the frame is refused

// The two check bytes over n bytes.
void IrCheckBytes(const uint8_t* bytes, size_t n, uint8_t* c1, uint8_t* c2);
// Whether both running sums over the bytes (a whole frame) come to 0.
bool IrSumsZero(const uint8_t* bytes, size_t n);
// The station bytes from the settings: destination IrrIrId | 0x10 (| 0x04 delayed output),
// source OurIrId | 0x80 (| 0x08 asking for acknowledgements).
uint8_t IrDestinationByte(int irr_id, int delayed);
uint8_t IrSourceByte(int our_id, int ask_ack);
// A data frame of n bytes (1 to 32) into out (n + 8 bytes); its length, 0 for a bad n.
size_t IrBuildDataFrame(uint8_t dest, uint8_t source, uint8_t seq, const uint8_t* data, size_t n, uint8_t* out);
// A control frame (7 bytes) into out; its length.
size_t IrBuildControlFrame(uint8_t b1, uint8_t b2, uint8_t type, uint8_t seq, uint8_t* out);

// The receiving side of the frame format, one byte at a time. A frame starts at a 0 byte; a
// data frame ends after its length and two check bytes, a control frame after two check
// bytes. A complete frame is kept (and later bytes ignored) until ClearFrame.
struct IrFrameReceiver {
    explicit IrFrameReceiver(uint8_t own_station = 0x80) : own(own_station) {}

    // Feeds one byte. stale: the gap since the previous byte, or the frame's own time, ran
    // out, so a frame in progress is dropped first. Returns true when the byte completed an
    // accepted frame (complete is then set).
    bool Feed(uint8_t byte, bool stale);
    // Forgets the frame (after it was handled); the last accepted sequence number stays.
    void ClearFrame();
    // Everything, as at the port's open.
    void Reset();

    uint8_t own;
    bool receiving = false;
    bool complete = false;
    int pos = 0;                 // bytes of the frame so far (the buffer index modulo 64)
    uint8_t bytes[64] = {};
    uint8_t s1 = 0, s2 = 0;
    uint8_t first = 0, second = 0, type = 0, seq = 0;
    int remaining = -1;          // bytes still to come; -1 before it is known
    int length = 0;              // data length of a data frame
    int last_seq = -1;           // -1: none accepted yet
    int status = kIrRxOk;
};

// ---------------------------------------------------------------- the port

class IrPort : public device::SerialPort {
public:
    IrPort();
    ~IrPort() override;
    void ReaderLoop() override;

    // Set when the transmitter has emptied after a frame was written.
    plat::Event m_sendDone{true, false};
    // The byte gap, acknowledgement wait, post-send pause, inter-byte, frame and pre-send
    // timers (frame software timers; -1 when not allocated).
    int m_timers[6] = {-1, -1, -1, -1, -1, -1};
    // The reader's frame and the flags it sets, guarded by m_rxLock.
    std::mutex m_rxLock;
    IrFrameReceiver m_rx;
    std::atomic<bool> m_frameComplete{false};
    std::atomic<bool> m_acked{false};
    std::atomic<bool> m_peerBusy{false};
    std::atomic<bool> m_resumed{false};
    std::atomic<uint8_t> m_controlFlags{0};   // bit per control code 251, 252, 253
    std::atomic<bool> m_readingEnabled{false};
    std::atomic<bool> m_transmitting{false};
    std::atomic<bool> m_busy{false};
    uint8_t m_sendSeq = 0;
    uint8_t m_ownStation = 0x80;
};

// The one infrared serial port.
extern IrPort& g_irPort;

// Opens "COM3:" for infrared at the IrBaudRate rate with its reader: 1, or 0 (after the
// message "Unable to open IR port!") when the port cannot be opened. Refused (0, no message)
// on the board that carries the Bluetooth modules instead.
int IrPortOpen(IrPort& port);
// Unless forced, first lets a text being sent finish (bounded). Closes the port and frees
// its timers.
void IrPortClose(IrPort& port, int forced);
// The open port's rate from IrBaudRate (1200 when set, else 300).
void IrPortSetBaud(IrPort& port);
// Sends the text (framed with IrrProtocol, else as it is): count when all went, 0 for an
// empty text or a closed port, -1 when the user cancelled. With release set, bytes is a
// scratch buffer given back in every case.
int IrPortSendText(IrPort& port, char* bytes, int count, int release);
// Sends one data frame of 1 to 32 bytes between the given station bytes (the serial infrared
// devices' packets), tried up to three times while it asks for an acknowledgement: 1 when it
// went (acknowledged when asked), 0 otherwise or for a closed port.
int IrPortSendPacket(IrPort& port, uint8_t dest, uint8_t source, const char* text, int count);
// Waits the given time on the program clock (0 returns at once).
void DelayMs(int milliseconds);

}  // namespace comm

// The irtool command `irtool frame HEX...` (outside the namespace: the tool's dispatcher calls
// it): the arguments after "frame" are the frame's bytes before its check bytes in hexadecimal
// (blanks allowed, over one or more arguments). Prints the two check bytes ("07 26"); 0 done,
// 1 bad hexadecimal, 2 no bytes given.
int IrToolFrame(int argc, char** argv);
