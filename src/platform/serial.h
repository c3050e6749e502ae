// Serial ports of the platform stand-in. The device's port "COMn:" opens the host device
// that the host configuration maps it to. The configuration is the text file ROOT/host.ini
// of the device root, one setting a line:
//
//   # comment (also after a setting)
//   COM1=/dev/ttyUSB0
//   COM5=/dev/pts/7
//
// A mapped path must be a device (a character device, a FIFO or a socket): a regular file or a
// folder does not open. Port names are case-insensitive, "COMn" with or without the colon. Lines that are not
// "COMn=path" are ignored (with a message on stderr when they look like a port setting).
// The file is read at every open, so a mapping can be added while the program runs.
//
// "COMn=loopback" plugs the port's loop-back plug in: the bytes written come back to be read,
// DTR drives CTS and RTS drives DSR (the serial test of the hardware diagnostics).
//
// The main port "COM3:", when host.ini does not map it, is a pseudo-terminal that
// serial_startup() creates: the program keeps its master side, and the slave's path
// (such as /dev/pts/5) followed by a newline is written to ROOT/COM3.pty so that a person
// can attach a terminal program and tests can play the peer. The program keeps the slave
// side open too, so the port works whether a peer is attached or not. Any other port that
// is not mapped fails to open, as on a device without it.
//
// A port is opened without sharing: a second open of the same name fails until the first
// is closed. A port on a pseudo-terminal (the main port's own, or one host.ini maps to a
// /dev/pts device) carries its control lines over the local socket ROOT/COMn.lines
// (serial_lines.h), made at start-up or at the port's first open. Line settings, DTR, RTS and break are traced ("serial COM3: baud 57600 data 8
// parity none stop 1", "serial COM3: dtr on"). A pseudo-terminal has no modem lines: its
// settings are recorded, and its modem status (CTS, DSR, RI, CD) is simulated: set by the
// peer over the socket or through serial_sim_set_modem_status(). A wait that reports a
// change traces the status ("serial COM3: modem status 0x30"); the first wait that finds the
// device hung up traces that ("serial COM2: hung up").
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Modem status bits.
constexpr uint32_t kModemCts = 0x10;
constexpr uint32_t kModemDsr = 0x20;
constexpr uint32_t kModemRing = 0x40;
constexpr uint32_t kModemCd = 0x80;

enum class Parity { None, Odd, Even };

struct SerialLine {
    uint32_t baud = 9600;   // 110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200
    int data_bits = 8;      // 7 or 8
    Parity parity = Parity::None;
    int stop_bits = 1;      // 1 or 2
};

// Another setting of host.ini ("HIDKBD", "USBMOUSE" ...; the name case-insensitive): its
// value, "" when the file has no such line.
std::string host_config_value(const std::string& name);

// Creates the pseudo-terminal of "COM3:" (unless host.ini maps COM3) and writes its path
// to ROOT/COM3.pty. Called after set_device_root(). False when the pseudo-terminal cannot
// be made; calling it again replaces the previous one.
bool serial_startup();
// Closes the pseudo-terminal and removes ROOT/COM3.pty.
void serial_shutdown();
// The slave path of the main port's pseudo-terminal ("" when there is none).
std::string serial_pty_path();

enum class SerialWait {
    Readable,       // bytes have arrived
    TransmitEmpty,  // what was written has left: the device takes more
    ModemChanged,   // the simulated modem status changed
    Cancelled,     // cancel_wait() was called
    Timeout,
    Error,         // the port is closed, the device failed or it hung up (once the bytes it
                   // sent before are read): a USB device pulled, the far end of a pty closed
};

struct SerialPortState;

class SerialPortHandle {
public:
    SerialPortHandle() = default;
    ~SerialPortHandle();
    SerialPortHandle(const SerialPortHandle&) = delete;
    SerialPortHandle& operator=(const SerialPortHandle&) = delete;

    // Opens "COMn:" in raw 8-bit mode; reads never block. False when the port is not
    // mapped, the device cannot be opened, or the port is already open.
    bool open(const std::string& name);
    // Closes the port; no other thread may be inside wait_readable(), read() or write()
    // (stop a reader thread with cancel_wait() first).
    void close();
    bool is_open() const { return state_ != nullptr; }
    // The canonical name ("COM3:"), "" when closed.
    std::string name() const;

    // Writes all bytes. When the peer takes nothing (a full pseudo-terminal buffer that
    // nobody reads), gives up after a short bounded retry and returns false; *written
    // (when given) is the number of bytes that went out.
    bool write(const void* data, size_t n, size_t* written = nullptr);
    // Returns at once with what has arrived, at most max bytes (0 when nothing); -1 on
    // failure.
    int64_t read(void* buffer, size_t max);
    // Blocks until bytes arrive, the bytes written last have left (once per write: the
    // device can take more, for a pseudo-terminal room in the peer's input), the simulated
    // modem status changes, cancel_wait() is called or timeout_ms of host time pass (-1: no
    // limit). Bytes that arrived are reported before a transmit-empty. The wait runs
    // in the host's poll() and is marked as an external block, so the virtual clock does
    // not wait for it. A cancel_wait() that comes before the wait ends the next wait.
    SerialWait wait_readable(int64_t timeout_ms);
    // A reader notes the bytes it has acted on (the script's "rx" waits for them).
    void note_handled(size_t n);
    // Wakes a wait_readable() running on another thread; safe from any thread.
    void cancel_wait();

    // Line settings; false for values outside the supported set.
    bool set_line(const SerialLine& line);
    SerialLine line() const;
    // Discards what is waiting to be read or sent.
    bool purge();
    bool set_dtr(bool on);
    bool set_rts(bool on);
    bool set_break(bool on);
    // CTS, DSR, RI and CD bits: the device's lines, or the simulated status.
    uint32_t modem_status() const;

private:
    std::shared_ptr<SerialPortState> state_;
};

// ---- Side channel for tests ----

// Sets the simulated modem status of an open port whose device has no modem lines (a
// pseudo-terminal); a running wait_readable() returns ModemChanged. False when no such
// port is open. A port starts with CTS and DSR on, as with a peer attached.
bool serial_sim_set_modem_status(const std::string& name, uint32_t bits);

// What the program last set on an open port.
struct SerialSimState {
    SerialLine line;
    bool dtr = false;
    bool rts = false;
    bool brk = false;
    uint32_t modem_status = 0;
};
bool serial_sim_state(const std::string& name, SerialSimState* out);
// The bytes the readers of a port ("COM1", with or without the colon) have noted as handled
// since the program started.
uint64_t serial_handled_bytes(const std::string& name);

// ---- Board lines of a module on a port

// A radio module on a port has a reset line and a power-down line from the board. The
// program drives them here; on a pseudo-terminal port they go to the peer as "reset 0|1" and
// "power 0|1" over the port's control-line socket (serial_lines.h), and they are traced
// ("serial COM5: board reset on"). False when the port is not open.
enum class BoardLine { Reset, Power };
bool serial_board_line(const std::string& name, BoardLine line, bool on);

}  // namespace plat
