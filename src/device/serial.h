// Serial ports and the serial output link: text sent to a connected computer.
//
// SerialPort is a COM port with an optional reader thread. The main port "COM3:" (g_mainPort)
// sends through a 1024-byte output ring that its reader thread drains one byte per
// transmit-empty report of the port, stopping for XOFF from the peer or a low CTS line and,
// with the Pacing setting, waiting 150 ms between bytes. SendToHost converts line ends by the
// AutoLF setting and hands the text to the route of the OutMethod setting.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/serial.h"
#include "platform/sync.h"

namespace ui {
class ProgressBox;
}

namespace device {


class SerialPort {
public:
    SerialPort() = default;   // not open, no reader, m_writeDone set
    virtual ~SerialPort();    // SerialRelease forced
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The body of the reader thread; the default drains the main port's output ring.
    virtual void ReaderLoop();

    plat::SerialPortHandle m_hComm;
    plat::SerialLine m_savedLine;   // as found at the open, put back at the close
    std::atomic<uint8_t> m_portIsOpen{0};
    std::atomic<uint8_t> m_shutdown{0};
    std::atomic<uint8_t> m_writeDone{1};
    plat::Thread* m_hThread = nullptr;
    // Set while the port closes: ends the reader's pauses at once.
    plat::Event m_stop{true, false};
};

// 1 when the port opened (with a reader thread when asked), 0 when the device cannot be
// opened or set up.
int SerialOpen(SerialPort& port, const char* name, int baud, int with_reader);
void SerialClose(SerialPort& port);
// Unless forced, first lets what is still queued leave the port: it waits while bytes go
// out and gives up (dropping the rest) after 2 s without progress, so a peer that holds the
// line or never reads cannot hold it up for good. Then closes the port.
void SerialRelease(SerialPort& port, int forced);
int SerialSetBaud(SerialPort& port, int baud);
// Write one byte or a text (nothing for an empty text); 1 when it went out.
int SerialWriteByte(SerialPort& port, uint8_t byte);
int SerialWriteString(SerialPort& port, const char* text);
uint32_t SerialModemStatus(SerialPort& port);
int SerialCtsOn(SerialPort& port);
void SerialSetDtr(SerialPort& port, int on);
void SerialSetRts(SerialPort& port, int on);
// Opens "COM3:" at the BaudRate setting's rate with the reader thread.
int SerialOpenMain(SerialPort& port);

// The main serial port.
extern SerialPort& g_mainPort;
// The rates of the BaudRate and MtiBaudRate settings.
extern const int baud_tab[10];

// The main port's output ring: 1024 bytes, at most 1023 queued; changed under ProgramLock.
constexpr int SERIAL_RING_SIZE = 1024;
struct SerialOutRingState {
    uint8_t data[SERIAL_RING_SIZE] = {};
    std::atomic<int> read{0};
    std::atomic<int> write{0};
};
// Bytes waiting in the ring.
int SerialRingCount();
// Flow control of the main port: XOFF received from the peer, and sending stopped for XOFF
// or a low CTS line.
extern std::atomic<int32_t> bXoffReceived;
extern std::atomic<int32_t> bWaitingForCts;
// The output-enabled byte the sender's callers test (the Output setting at start-up).
extern std::atomic<int32_t> bOutputEnabled;

// Sets the output rate from the BaudRate index (0 to 9) on the route of OutMethod.
void SetBaudByIndex(int index);
// Start-up of the serial output; the general log's port freed at shutdown.
void SerialOutputInit();
void SerialResetFlow();
void LogPortFree();

// Sends count bytes to the connected computer; with owned set, data is a scratch buffer that
// is given back in every case. 1 when the bytes were handed on, 0 when nothing was sent, -1
// when the user cancelled a blocked send (the queued bytes are dropped).
int SendToHost(char* data, int count, int owned);

// The sends of one text (a key's message, a marker's run): once the user cancels one of them,
// every later send of the text returns -1 at once and sends nothing, so one Cancel ends the
// whole text. Groups nest; the outermost one's end forgets the cancel.
class HostSendGroup {
public:
    HostSendGroup();
    ~HostSendGroup();
    HostSendGroup(const HostSendGroup&) = delete;
    HostSendGroup& operator=(const HostSendGroup&) = delete;
    // Whether a send of the open group was cancelled.
    static bool Cancelled();
};
int HostPutc(int character);
int HostPuts(const char* text);

// The plain text of a message up to its first function element goes to the computer while
// Output is on (an OUTPUT-MARKER there is skipped too); returns the position after it.
const char* HostSendText(const char* text, int length);
// The rest of a stored message for the computer kind (which: 0 after IBM-MARKER, 1 after
// MAC-MARKER): its text bytes are sent and its mouse functions carried out while Output is on
// and the kind matches the route (IBM when RemoteType is 0 or OutInternal is on); stops at any
// other function element and returns its position (past an OUTPUT-MARKER).
const char* HostSendMessage(const char* text, int length, int which);

}  // namespace device
