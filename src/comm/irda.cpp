// The IrDA link: discovery and the device menu, the connect through the modes, sending in
// 64-byte pieces, and the input port with its receive thread.
#include "irda.h"

#include <cstdio>
#include <cstring>

#include "frame/buffer.h"
#include "frame/globals.h"
#include "frame/Settings.h"
#include "device/tones.h"
#include "ir_port.h"
#include "platform/irda.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/menu_audit.h"
#include "ui/prompts.h"
#include "ui/status.h"
#include "ui/texts.h"

namespace comm {

namespace {

// The output and input links are separate objects with their own socket, mode and thread; code
// outside this namespace reaches them through the references g_irdaLink and g_irdaInput.
IrdaLink g_output_link;
IrdaLink g_input_link;

constexpr int kIrdaAf = 22;
// The rounds are not cut short when a device answers, so a search without an error pauses for 5 x
// 500 ms = 2.5 seconds in total.
constexpr int kSearchRounds = 5;
constexpr int kSearchPauseMs = 500;
constexpr int kReconnectPauseMs = 500;

struct ModeRow {
    const char* service;
    int option;   // 0: none
    int value;
};
// The row index is the mode number kept in IrdaLink::mode. Rows are not tried from top to bottom:
// IrdaStartMode picks the first and IrdaNextMode the order after it.
constexpr ModeRow kModes[4] = {
    {"IrLPT", plat::kIrdaOptIrLpt, 1},
    {"IrDA:IrCOMM", 0, 0},
    {"IrDA:IrCOMM", plat::kIrdaOpt9Wire, 0},
    {"IrDA:IrCOMM", plat::kIrdaOpt9Wire, 1},
};

// Opens a new socket for the link: true when it has one.
bool NewSocket(IrdaLink& link) {
    // Overwrites the handle without closing the old one, so a link that may still hold a socket
    // goes through CloseSocket first.
    link.socket = plat::irda_socket();
    return link.socket >= 0;
}

void CloseSocket(IrdaLink& link) {
    if (link.socket >= 0) plat::irda_close(link.socket);
    // The -1 marks the link as having no socket, which makes a second call harmless.
    link.socket = -1;
}

// Sets the mode's service and option on the link's socket: false (after the error buzz) when
// the option cannot be set.
bool ApplyMode(IrdaLink& link, int mode) {
    const ModeRow& row = kModes[mode];
    // The service name is stored in the link because the connect that follows reads it from there.
    snprintf(link.service, sizeof link.service, "%s", row.service);
    if (row.option && plat::irda_set_option(link.socket, row.option, row.value) != 0) {
        device::Rasp();
        return false;
    }
    return true;
}

void TraceConnect(const IrdaLink& link, int mode, bool ok) {
    // "refused" stands for any failed connect here, not just the error that lets IrdaConnect go on
    // to the next mode.
    plat::trace("irda", "connect \"%s\" mode %d %s", plat::trace_quoted(link.device_name, {.latin1 = true}).c_str(), mode, ok ? "ok" : "refused");
}

// The flag goes up before the socket is shut down: a receive blocked on the socket then returns,
// and the thread finds the flag set. The socket stays open, so closing it is left to the caller;
// the flag is cleared at the end for the next thread.
void StopReceiver(IrdaLink& link) {
    link.stop = true;
    if (link.socket >= 0) plat::irda_shutdown(link.socket);
    if (link.thread) {
        link.thread->join(2000);
        delete link.thread;
        link.thread = nullptr;
    }
    link.stop = false;
}

// ---------------------------------------------------------------- the device menu

// Device rows: the first two columns of rows 0 to 3 as wide keys.
constexpr uint8_t kDeviceKeys[plat::kIrdaMaxDevices] = {
    ui::KeyAt(0, 0), ui::KeyAt(1, 0), ui::KeyAt(2, 0), ui::KeyAt(3, 0),
    ui::KeyAt(0, 4), ui::KeyAt(1, 4), ui::KeyAt(2, 4), ui::KeyAt(3, 4),
};
constexpr int kDeviceKeyType = 8;
constexpr int kChoiceCancel = -1;
constexpr int kChoiceSearch = -2;

// Carries the search result into the menu callbacks and the user's choice back out: a slot from 0
// to count - 1, or one of the negative kChoice values.
struct DeviceMenu {
    int count = 0;
    char names[plat::kIrdaMaxDevices][kIrdaDeviceNameMax + 1] = {};
    int choice = kChoiceCancel;
};
DeviceMenu g_menu;

// All device rows share this callback, so the key alone tells which device is meant: the key at
// (1, 0) is slot 1, the one at (0, 4) is slot 4.
void DeviceRow(int action, int key, const ui::MenuItem*) {
    int slot = -1;
    for (int i = 0; i < g_menu.count; ++i)
        if (kDeviceKeys[i] == key) slot = i;
    if (slot < 0) return;
    if (action == ui::MENU_DRAW) {
        ui::MenuKeyText(key, kDeviceKeyType, g_menu.names[slot], 0, 0, 0);
        return;
    }
    if (action != ui::MENU_INCREASE) return;
    g_menu.choice = slot;
    ui::MenuEnd();
}

void SearchAgain(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_menu.choice = kChoiceSearch;
    ui::MenuEnd();
}

void CancelRow(int action, int, const ui::MenuItem*) {
    if (action != ui::MENU_INCREASE) return;
    g_menu.choice = kChoiceCancel;
    ui::MenuEnd();
}

// Room for the two fixed rows and the largest device list; RunDeviceMenu refills it at each
// opening, and just the first n items are passed on.
ui::MenuItem g_items[2 + plat::kIrdaMaxDevices];
const ui::MenuTab kIrdaConnectMenu = {0, g_items};

int RunDeviceMenu() {
    int n = 0;
    g_items[n++] = ui::MenuItem{SearchAgain, -1, 1, ui::KeyAt(4, 7), ui::SM_MENU_KEY, ui::PROMPT_SEARCH_AGAIN};
    g_items[n++] = ui::MenuItem{CancelRow, -1, 1, ui::KeyAt(4, 8), ui::SM_MENU_KEY, ui::PROMPT_CANCEL};
    for (int i = 0; i < g_menu.count; ++i) g_items[n++] = ui::MenuItem{DeviceRow, -1, 1, kDeviceKeys[i], kDeviceKeyType};
    // Preset so that a menu left without a pick counts as a cancel rather than repeating the
    // previous choice.
    g_menu.choice = kChoiceCancel;
    ui::MenuRunLoop(&kIrdaConnectMenu, n, ui::MenuTitle(ui::PROMPT_IRDA_CONNECT_MENU, ui::PROMPT_CHOOSE_IRDA_DEVICE), 1, 1, 0);
    return g_menu.choice;
}

// The screen audit's device menu: two devices in range.
void AuditIrdaConnect() {
    g_menu.count = 2;
    snprintf(g_menu.names[0], sizeof g_menu.names[0], "%s", "Nokia 6310i");
    snprintf(g_menu.names[1], sizeof g_menu.names[1], "%s", "Office Printer");
    RunDeviceMenu();
}

TOLVERN_MENU_AUDIT(kIrdaConnectMenu, "", AuditIrdaConnect);

// The discovery of IrdaDiscoverAndConnect: 1 with a device chosen, 0 when none was found, -1
// after Cancel.
int Discover(IrdaLink& link) {
    uint8_t list[plat::kIrdaListSize];
    for (;;) {
        memset(list, 0, sizeof list);
        int error = 0;
        {
            ui::ProgressBox panel(ui::PromptText(ui::PROMPT_SEARCHING_FOR_IRDA), 0, ui::ProgressBox::MODE_MESSAGE);
            for (int round = 0; round < kSearchRounds; ++round) {
                DelayMs(kSearchPauseMs);
                // The rounds share one list, and what it holds after the last round is used. A
                // link without a socket takes the same error path as a failed enumeration.
                error = link.socket >= 0 ? plat::irda_enumerate(link.socket, list, sizeof list) : plat::kWsaNotSocket;
                if (error) break;
            }
        }
        if (error) {
            plat::trace("irda", "discovery error %d", error);
            device::Rasp();
            // An error gives the same result as an empty search, so the caller's "no device"
            // message follows the buzz.
            return 0;
        }
        // The list opens with a little-endian device count: bytes 02 00 00 00 give 2. The limit
        // below keeps a larger count from running past the name table and the device keys.
        uint32_t count = static_cast<uint32_t>(list[0]) | static_cast<uint32_t>(list[1]) << 8 |
                         static_cast<uint32_t>(list[2]) << 16 | static_cast<uint32_t>(list[3]) << 24;
        if (count > static_cast<uint32_t>(plat::kIrdaMaxDevices)) count = plat::kIrdaMaxDevices;
        plat::trace("irda", "found %u", count);
        if (count == 0) return 0;
        g_menu.count = static_cast<int>(count);
        // Entries start after the 4 count bytes, and the name follows the entry's 4-byte device
        // id: for device 0 the id is at offset 4 and the name at offset 8.
        for (uint32_t i = 0; i < count; ++i) IrdaEntryName(list + 4 + i * plat::kIrdaEntrySize + 4, g_menu.names[i]);
        const int choice = RunDeviceMenu();
        if (choice == kChoiceSearch) continue;
        if (choice < 0) return -1;
        const uint8_t* entry = list + 4 + choice * plat::kIrdaEntrySize;
        link.address_family = kIrdaAf;
        memcpy(link.device_id, entry, 4);
        snprintf(link.device_name, sizeof link.device_name, "%s", g_menu.names[choice]);
        return 1;
    }
}

}  // namespace

IrdaLink& g_irdaLink = g_output_link;
IrdaLink& g_irdaInput = g_input_link;
static IrdaInputRing g_irdaInputRing;

IrdaLink::IrdaLink() = default;

// The receive thread works through a pointer to this object, so it is told to stop and its receive
// is unblocked before the object goes away.
IrdaLink::~IrdaLink() {
    if (thread) {
        stop = true;
        if (socket >= 0) plat::irda_shutdown(socket);
        thread->join(2000);
        delete thread;
    }
}

// ---------------------------------------------------------------- helpers

void IrdaEntryName(const uint8_t* entry_name, char* out) {
    // The source name needs no terminator if it fills the whole field; out must have room for
    // kIrdaDeviceNameMax + 1 bytes. Control characters become '?', while bytes from 128 up pass
    // unchanged.
    int n = 0;
    while (n < kIrdaDeviceNameMax && entry_name[n]) {
        const uint8_t c = entry_name[n];
        out[n] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
        ++n;
    }
    out[n] = 0;
}

int IrdaStartMode(const char* name) { return name && strstr(name, "Nokia") ? 3 : 0; }

// From mode 0 the order is 0, 3, 2, 1; a device that starts at 3 tries 3, 2, 1 and never reaches
// 0. The -1 ends the sequence.
int IrdaNextMode(int mode) {
    switch (mode) {
    case 0: return 3;
    case 3: return 2;
    case 2: return 1;
    default: return -1;
    }
}

// ---------------------------------------------------------------- the link

int IrdaStartup(IrdaLink& link) {
    if (link.started) IrdaShutdown(link);
    link.connected = false;
    link.was_connected = false;
    plat::irda_startup();
    if (!NewSocket(link)) {
        // IrdaShutdown does nothing for a link that is not started, so the failed start has to
        // undo irda_startup itself.
        plat::irda_cleanup();
        plat::trace("irda", "startup failed");
        return 0;
    }
    link.started = true;
    return 1;
}

void IrdaShutdown(IrdaLink& link) {
    if (!link.started) return;
    // The receiver goes first, since its thread is still reading from the socket that is closed
    // below.
    StopReceiver(link);
    if (link.socket >= 0) plat::irda_shutdown(link.socket);
    CloseSocket(link);
    plat::irda_cleanup();
    link.connected = false;
    link.was_connected = false;
    link.started = false;
}

void IrdaShutdown() { IrdaShutdown(g_irdaLink); }

int IrdaIsConnected(const IrdaLink& link) { return link.connected ? 1 : 0; }

// Needs device_id and device_name from an earlier discovery. A link that was connected before
// first retries its last mode on the socket it has; otherwise, or after a refusal, modes are tried
// in turn. A failure other than a refusal ends the attempt at once, as another mode would not
// help.
int IrdaConnect(IrdaLink& link) {
    // One attempt on the open socket: 1 connected, 0 failed, -1 refused (the next mode may do).
    auto attempt = [&link](int mode) {
        const int error = plat::irda_connect(link.socket, link.device_id, link.service);
        TraceConnect(link, mode, error == 0);
        if (error == 0) {
            link.connected = link.was_connected = true;
            return 1;
        }
        return error == plat::kWsaConnRefused ? -1 : 0;
    };
    int mode = IrdaStartMode(link.device_name);
    if (link.was_connected && link.socket >= 0) {
        if (const int r = attempt(link.mode); r >= 0) return r;
        mode = IrdaNextMode(mode);
        if (mode < 0) return 0;
    }
    for (;;) {
        // Every mode gets a new socket, so an option set for the refused mode does not carry over.
        // For "Nokia 6310i" the loop tries IrDA:IrCOMM with the 9-wire option at 1, then at 0,
        // then without it.
        CloseSocket(link);
        DelayMs(kReconnectPauseMs);
        if (!NewSocket(link)) return 0;
        if (!ApplyMode(link, mode)) return 0;
        link.mode = mode;
        link.connected = false;
        if (const int r = attempt(mode); r >= 0) return r;
        mode = IrdaNextMode(mode);
        if (mode < 0) return 0;
    }
}

int IrdaDiscoverAndConnect(IrdaLink& link) {
    const int found = Discover(link);
    if (found > 0) {
        char text[ui::MAX_MENU_MSG + 1];
        snprintf(text, sizeof text, ui::PromptText(ui::PROMPT_CONNECTING_TO), link.device_name);
        ui::ProgressBox panel(text, 0, ui::ProgressBox::MODE_MESSAGE);
        return IrdaConnect(link);
    }
    if (found < 0) return 0;   // cancelled: no message
    // On the output link, any answer but OK also switches the Output setting off and updates its
    // lamp. The result is 0 either way; OK does not start another search here.
    if (&link == &g_irdaLink) {
        if (ui::PromptBox(ui::MB_OKCANCEL, ui::PROMPT_NO_IRDA_OUTPUT) != ui::MB_ANSWER_OK) {
            frame::IntSettingSet(frame::status.Output, 0);
            ui::OutputLamp();
        }
    } else {
        ui::PromptBox(ui::MB_OK, ui::PROMPT_NO_IRDA_DEVICES);
    }
    return 0;
}

// Goes from cheapest to most costly: an open connection, then a reconnect to the known device
// without a menu, then a full restart with discovery. The restart comes before discovery because
// enumeration needs an open socket.
int IrdaEnsureConnected(IrdaLink& link) {
    if (link.connected) return 1;
    if (link.was_connected && IrdaConnect(link)) return 1;
    link.was_connected = false;
    IrdaShutdown(link);
    if (!IrdaStartup(link)) return 0;
    return IrdaDiscoverAndConnect(link);
}

// Returns count, or -1 on failure. With release set, the buffer is freed on all three ways out, so
// the caller must not touch it afterwards, whatever the result.
int IrdaSendText(IrdaLink& link, char* bytes, int count, int release) {
    auto give_back = [&] {
        if (release) frame::BufFree(&bytes);
    };
    if (!IrdaEnsureConnected(link)) {
        give_back();
        return -1;
    }
    for (int done = 0; done < count;) {
        // The last piece takes the remainder: 150 bytes go out as 64, 64 and 22.
        const int n = count - done < kIrdaPiece ? count - done : kIrdaPiece;
        int error = 0;
        if (plat::irda_send(link.socket, bytes + done, static_cast<size_t>(n), &error) < 0) {
            plat::trace("irda", "send error %d", error);
            ui::PromptBox(ui::MB_OK, ui::PROMPT_IRDA_NOT_RESPONDING);
            // was_connected stays set, so the next send first tries to reconnect to the same
            // device before it falls back to discovery.
            link.connected = false;
            give_back();
            return -1;
        }
        plat::trace("irda", "send %d", n);
        done += n;
    }
    give_back();
    return count;
}

// ---------------------------------------------------------------- the input port

bool IrdaInputPut(uint8_t byte) {
    IrdaInputRing& r = g_irdaInputRing;
    const uint8_t at = r.write.load();
    // The 8-bit indexes wrap from 255 to 0 by themselves. One slot stays empty, because equal
    // indexes mean an empty ring; it is therefore full at 255 bytes, for example with write at 255
    // and read at 0.
    if (static_cast<uint8_t>(at + 1) == r.read.load()) return false;
    r.bytes[at] = byte;
    // The index moves after the byte is in place, so the reader cannot see a slot that is not
    // filled yet.
    r.write.store(static_cast<uint8_t>(at + 1));
    return true;
}

// Returns the byte as 0 to 255, which keeps the -1 of an empty ring distinct from a received 0xFF.
int IrdaInputGet() {
    IrdaInputRing& r = g_irdaInputRing;
    const uint8_t at = r.read.load();
    if (at == r.write.load()) return -1;
    const int byte = r.bytes[at];
    r.read.store(static_cast<uint8_t>(at + 1));
    return byte;
}

int IrdaInputOpen() {
    // With OutMethod 3 the output link gives way while the input port is open; IrdaInputClose
    // starts it again. Opening just obtains a socket: discovery and IrdaStartReceive are separate
    // steps.
    if (frame::status.OutMethod == 3) IrdaShutdown(g_irdaLink);
    StopReceiver(g_irdaInput);
    return IrdaStartup(g_irdaInput);
}

void IrdaInputClose() {
    IrdaShutdown(g_irdaInput);
    if (frame::status.OutMethod == 3 && !g_irdaLink.started) IrdaStartup(g_irdaLink);
}

// Uses mode 3 alone, without falling back to others, and connects to the device_id already in the
// link. A link not connected before gets a new socket with the mode applied; otherwise the present
// socket is used.
int IrdaStartReceive() {
    IrdaLink& link = g_irdaInput;
    if (!link.started) return 0;
    link.mode = 3;
    if (!link.was_connected) {
        StopReceiver(link);
        CloseSocket(link);
        DelayMs(kReconnectPauseMs);
        if (!NewSocket(link) || !ApplyMode(link, 3)) return 0;
    }
    const int error = plat::irda_connect(link.socket, link.device_id, link.service);
    TraceConnect(link, 3, error == 0);
    if (error) return 0;
    link.stop = false;
    link.thread = new plat::Thread;
    // The thread gets its own copy of the handle, so CloseSocket setting the link's field to -1
    // does not change what it reads from.
    const int socket = link.socket;
    link.thread->start("irda receive", [in = &link, socket]() {
        IrdaLink& link = *in;
        uint8_t buf[256];
        while (!link.stop) {
            while (frame::bSuspended && !link.stop) DelayMs(100);
            int error = 0;
            const int n = plat::irda_recv(socket, buf, sizeof buf, &error);
            if (n <= 0) break;
            // Bytes not read yet are never overwritten: a full ring holds the thread until
            // the reader makes room.
            for (int i = 0; i < n && !link.stop;) {
                // The index advances only when the byte was stored, so a full ring retries the
                // same byte every 10 ms. The stop test in the loop lets StopReceiver end that wait
                // even if nobody reads; bytes still in buf are then dropped.
                if (IrdaInputPut(buf[i])) ++i;
                else DelayMs(10);
            }
        }
        return 0;
    });
    link.connected = link.was_connected = true;
    return 1;
}

}  // namespace comm
