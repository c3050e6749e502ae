// IrDA sockets of the platform stand-in. Linux has no IrDA stack, so the sockets talk to the
// IrDA device (a phone, a printer, a computer, or a test's peer) in a line framing of our own
// over a serial port that the host configuration names:
//
//   IrDA=COM5            (in ROOT/host.ini, with the port's own line such as COM5=/dev/pts/7)
//
// Every line is plain ASCII ended by LF (a CR before it is dropped); fields are separated by
// one blank. The program sends:
//
//   DISCOVER                              enumerate the devices in range
//   CONNECT S ID SERVICE OPTION           socket S (a number) to device ID (8 hex digits) on the
//                                         service ("IrLPT", "IrDA:IrCOMM"); OPTION is "-",
//                                         "IRLPT" (IrLPT mode), "9WIRE=0" or "9WIRE=1"
//   SEND S HEX                            bytes on a connected socket, in hexadecimal
//   CLOSE S                               the program closed the connection
//
// and the device answers:
//
//   DEVICE ID NAME                        one per device in range (NAME: the rest of the line)
//   END                                   after the DEVICE lines of a DISCOVER
//   OK S | REFUSED S | ERROR S N          the outcome of a CONNECT (REFUSED: error 10061)
//   DATA S HEX                            bytes for socket S (any time while connected)
//   CLOSE S                               the device dropped the connection
//
// Replies are awaited for a bounded host time; a silent device fails the call with 10060.
// Lines longer than kIrdaMaxLine are dropped whole, unknown lines are ignored, names are cut
// to 22 bytes and more than 8 devices are not listed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Socket errors, numbered as the device's socket layer numbers them.
inline constexpr int kWsaNotSocket = 10038;
inline constexpr int kWsaNetDown = 10050;
inline constexpr int kWsaConnReset = 10054;
inline constexpr int kWsaNotConnected = 10057;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaConnRefused = 10061;

// The device list of an enumeration: a 32-bit count, then up to 8 entries of 28 bytes (device
// id 4, name 22 (zero-padded, not terminated when 22 long), hints 2, character set 1).
inline constexpr int kIrdaMaxDevices = 8;
inline constexpr int kIrdaNameLen = 22;
inline constexpr int kIrdaEntrySize = 28;
inline constexpr int kIrdaListSize = 4 + kIrdaMaxDevices * kIrdaEntrySize;   // 228
inline constexpr size_t kIrdaMaxLine = 8192;

// Socket options (level 255).
inline constexpr int kIrdaOptIrLpt = 21;
inline constexpr int kIrdaOpt9Wire = 22;

// ---- the socket layer

// The layer's start-up and its end (counted, as on the device).
int irda_startup();
void irda_cleanup();
// A new stream socket: its number, or -1 when no IrDA port is configured or it cannot be opened.
int irda_socket();
// Fills list (size bytes, at least kIrdaListSize) with the devices in range: 0, or an error.
int irda_enumerate(int socket, uint8_t* list, size_t size);
// Sets option 21 or 22 for the next connect: 0, or an error.
int irda_set_option(int socket, int option, int value);
// Connects to the device on the service: 0, or an error (kWsaConnRefused when it refuses).
int irda_connect(int socket, const uint8_t device_id[4], const char* service);
// Sends n bytes: n, or -1 with *error set.
int irda_send(int socket, const void* data, size_t n, int* error);
// Waits for bytes (up to max): their count, 0 when the connection ended or the socket was shut
// down, -1 with *error set.
int irda_recv(int socket, void* buffer, size_t max, int* error);
// Ends both directions (a blocked recv returns 0); the socket stays until closed.
void irda_shutdown(int socket);
void irda_close(int socket);

// ---- the line framing (exposed for tests and the fuzz target)

struct IrdaPeerLine {
    enum Kind { Unknown, Device, End, Ok, Refused, Error, Data, Close } kind = Unknown;
    int socket = -1;
    int error = 0;
    uint8_t id[4] = {};
    std::string name;              // at most kIrdaNameLen bytes
    std::vector<uint8_t> bytes;    // DATA
};
// Parses one line from the device (without its LF). Anything malformed is Unknown.
IrdaPeerLine irda_parse_line(const std::string& line);
// Splits a byte stream into lines: complete lines are appended to out, the rest stays in
// pending. A line longer than kIrdaMaxLine is dropped up to its end.
void irda_split_lines(std::string& pending, bool& overlong, const char* data, size_t n, std::vector<std::string>& out);
// Adds one device to a device list (count and entry); false when the list is full.
bool irda_list_add(uint8_t* list, const uint8_t id[4], const std::string& name);

}  // namespace plat
