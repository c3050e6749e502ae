// The IrDA link: text for an IrDA device (a phone, a printer, a computer) goes over an IrDA
// stream socket. The link discovers the devices in range, lets the user choose one, connects
// with the service and mode the device accepts and sends the text in pieces of 64 bytes. A
// second link serves as an input port: it connects in 9-wire IrCOMM mode and a receive thread
// feeds what arrives into the IrDA input ring.
//
// Connect modes:  0 "IrLPT" with IrLPT mode,  1 "IrDA:IrCOMM",  2 "IrDA:IrCOMM" 9-wire off,
// 3 "IrDA:IrCOMM" 9-wire on. A device refusing a mode is tried in the next one (0 to 3, 3 to
// 2, 2 to 1); a device whose name holds "Nokia" starts at 3. Traces: `irda connect "NAME" mode
// M ok|refused`, `irda send N`.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/sync.h"

namespace comm {

inline constexpr int kIrdaPiece = 64;        // bytes per send
inline constexpr int kIrdaDeviceNameMax = 22;

struct IrdaLink {
    IrdaLink();
    ~IrdaLink();
    IrdaLink(const IrdaLink&) = delete;
    IrdaLink& operator=(const IrdaLink&) = delete;

    bool started = false;        // the socket layer up and a socket open
    int mode = 0;
    char device_name[kIrdaDeviceNameMax + 1] = {};   // always terminated
    int socket = -1;
    int address_family = 22;
    uint8_t device_id[4] = {};
    char service[26] = {};
    bool connected = false;
    bool was_connected = false;   // connected before: a connect may be retried directly
    // The input port's receive thread.
    plat::Thread* thread = nullptr;
    std::atomic<bool> stop{false};
};

// The output link (OutMethod 3) and the input port.
extern IrdaLink& g_irdaLink;
extern IrdaLink& g_irdaInput;

// Starts the socket layer and opens a socket (a started link is shut down first): 1, or 0.
int IrdaStartup(IrdaLink& link);
// Closes the socket and ends the socket layer; the connected flags clear.
void IrdaShutdown(IrdaLink& link);
// The output link's shutdown (power-off and exit while it is the output).
void IrdaShutdown();
int IrdaIsConnected(const IrdaLink& link);
// Connected already, or reconnected directly, or after discovery and the user's choice.
int IrdaEnsureConnected(IrdaLink& link);
// Sends count bytes in pieces of at most 64: count, or -1 when no connection could be made or
// a send failed ("IrDA device not responding.", the link marked disconnected). With release
// set, bytes is a scratch buffer that is given back in every case.
int IrdaSendText(IrdaLink& link, char* bytes, int count, int release);
// The device menu and the connect: 1 when connected.
int IrdaDiscoverAndConnect(IrdaLink& link);
// Connects to the chosen device, walking down the modes it refuses: 1 or 0.
int IrdaConnect(IrdaLink& link);

// The input port: open (the output link gives way), close (the output link comes back), and
// the connect in mode 3 with the receive thread.
int IrdaInputOpen();
void IrdaInputClose();
int IrdaStartReceive();

// The IrDA input ring: 256 bytes at an 8-bit write index the receive thread advances and a read
// index the reader advances; at most 255 bytes wait.
struct IrdaInputRing {
    uint8_t bytes[256] = {};
    std::atomic<uint8_t> write{0};
    std::atomic<uint8_t> read{0};
};
// Puts a byte in (false when the ring is full: unread bytes are kept); takes the oldest
// byte out (-1 when none waits).
bool IrdaInputPut(uint8_t byte);
int IrdaInputGet();

// The display form of a name from the device list: at most 22 bytes (the entry need not
// hold a terminator), control bytes shown as '?'. out: kIrdaDeviceNameMax + 1 bytes.
void IrdaEntryName(const uint8_t* entry_name, char* out);
// The start mode for a device name: 3 when it holds "Nokia", else 0.
int IrdaStartMode(const char* name);
// The mode after a refusal; -1 when none is left.
int IrdaNextMode(int mode);

}  // namespace comm
