// Serial ports and the serial output link to a connected computer (serial.h).
#include "serial.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "io.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "language/getnext.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "power.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"
#include "access/hid.h"
#include "comm/BTModule.h"
#include "comm/ir_port.h"
#include "comm/irda.h"

namespace device {

// A progress panel that a long operation has open (null when none): a blocked send shows its
// state there instead of opening a panel of its own.
static ui::ProgressBox* g_pWaitBox = nullptr;
static SerialOutRingState SerialOutRing;

namespace {

constexpr bool FALSE = false;

// Scratch-buffer caller ids of the sender.
namespace caller {
constexpr int kHostText = 43, kConvertedAutoLf = 44, kConverted = 49;
}

constexpr uint8_t XON = 17, XOFF = 19;
constexpr uint8_t CR = 13, LF = 10;
// The largest converted run sent in one piece (a scratch buffer of the largest size).
constexpr int kSendLimit = 8192;
constexpr plat::Millis kPacingMs = 150;
constexpr plat::Millis kReaderEndMs = 3000;
// A gentle release gives up when no byte left the port for this long.
constexpr plat::Millis kReleaseStallMs = 2000;

bool RingEmpty() { return SerialOutRing.read.load() == SerialOutRing.write.load(); }
bool RingFull() { return (SerialOutRing.write.load() + 1) % SERIAL_RING_SIZE == SerialOutRing.read.load(); }

void WakeSender() {
    if (frame::WakeEvent) frame::WakeEvent->set();
}

// Whether the peer lets the main port send: no XOFF and CTS on.
bool FlowOpen(SerialPort& port) { return !bXoffReceived.load() && SerialCtsOn(port); }

// Under ProgramLock: writes the next ring byte when the port is idle and the peer lets it,
// else notes that sending waits for the peer. The reader thread's transmit-empty report then
// carries on with the rest of the ring.
void KickLocked(SerialPort& port) {
    if (!port.m_writeDone.load() || RingEmpty() || bWaitingForCts.load()) return;
    if (!FlowOpen(port)) {
        bWaitingForCts = 1;
        return;
    }
    const int r = SerialOutRing.read.load();
    const uint8_t byte = SerialOutRing.data[r];
    SerialOutRing.read = (r + 1) % SERIAL_RING_SIZE;
    SerialWriteByte(port, byte);
}

// The reader's send step: the next ring byte, or m_writeDone when the ring is empty. Both
// happen under ProgramLock, as the sender's check of m_writeDone does, so a byte the sender
// queues is either taken here or kicked off by the sender: never left in the ring.
void SendStep(SerialPort& port) {
    bool pace;
    {
        frame::ProgramLockGuard lock;
        if (!FlowOpen(port)) {
            bWaitingForCts = 1;
            return;
        }
        pace = frame::status.Pacing && !device::doing_mti.load();
    }
    if (pace) port.m_stop.wait(kPacingMs);
    frame::ProgramLockGuard lock;
    if (!FlowOpen(port)) {
        bWaitingForCts = 1;
        return;
    }
    if (RingEmpty()) {
        port.m_writeDone = 1;
        WakeSender();
        return;
    }
    const bool was_full = RingFull();
    const int r = SerialOutRing.read.load();
    const uint8_t byte = SerialOutRing.data[r];
    SerialOutRing.read = (r + 1) % SERIAL_RING_SIZE;
    SerialWriteByte(port, byte);
    if (was_full) WakeSender();
}

// Line-end conversion of count bytes into out (nullptr: only counted); returns the length of
// the result. With AutoLF every CR gets an LF after it unless one follows; without it the LF
// of each CR LF is dropped.
int Convert(const char* data, int count, bool auto_lf, char* out) {
    int n = 0;
    const auto put = [&](char c) {
        if (out) out[n] = c;
        ++n;
    };
    for (int i = 0; i < count; ++i) {
        const bool cr = static_cast<uint8_t>(data[i]) == CR;
        const bool lf_next = i + 1 < count && static_cast<uint8_t>(data[i + 1]) == LF;
        const bool lf_after_cr = static_cast<uint8_t>(data[i]) == LF && i > 0 && static_cast<uint8_t>(data[i - 1]) == CR;
        if (!auto_lf && lf_after_cr) continue;
        put(data[i]);
        if (auto_lf && cr && !lf_next) put(static_cast<char>(LF));
    }
    return n;
}

void GiveBack(char* data, int owned) {
    if (owned && data) frame::BufFree(&data);
}

// The main port's part of the send: the converted bytes into the ring, waiting with a
// progress panel while the ring is full.
int SendToMainPort(const char* bytes, int count) {
    SerialPort& port = g_mainPort;
    ui::ProgressBox* own = nullptr;
    int shown = -1;
    // The rounds of idle work run in a row while the peer held the line.
    int held_rounds = 0;
    for (int i = 0; i < count; ++i) {
        while (RingFull()) {
            {
                frame::ProgramLockGuard lock;
                KickLocked(port);
            }
            if (!RingFull()) break;
            ui::ProgressBox* box = g_pWaitBox;
            if (!box) {
                if (!own) own = new ui::ProgressBox("", 1, ui::ProgressBox::MODE_MESSAGE);
                box = own;
            }
            const int prompt = bXoffReceived.load() ? ui::PROMPT_SENDING_PAUSED_XOFF
                               : !SerialCtsOn(port) ? ui::PROMPT_RECEIVER_NOT_ACCEPTING
                                                    : ui::PROMPT_BUSY_SENDING_DATA;
            if (prompt != shown) {
                box->SetMessage(ui::TXT[prompt]);
                shown = prompt;
                plat::trace("serial", "send waits: prompt %d", prompt);
            }
            // A close request ends the wait as Cancel does: the device is going down.
            if (box->CheckCancel() || frame::ExitRequested.load() || frame::StopFlag.load()) {
                int dropped;
                {
                    frame::ProgramLockGuard lock;
                    dropped = SerialRingCount();
                    SerialOutRing.read = SerialOutRing.write.load();
                }
                if (own) {
                    delete own;
                } else {
                    FRAME_CHECK(own != nullptr || g_pWaitBox != nullptr);
                }
                plat::trace("serial", "send cancelled, %d queued bytes dropped", dropped);
                AutoPowerDownRestart();
                return -1;
            }
            // While the peer holds the line (XOFF, CTS off) nothing moves until it lets go or
            // Cancel is pressed: the program waits as a menu waits for input, and once a round
            // of idle work has run the wait counts as a rest. A ring that drains is no rest.
            const bool held = prompt != ui::PROMPT_BUSY_SENDING_DATA;
            if (!held) held_rounds = 0;
            ui::LogicWaitingForInput = held && held_rounds > 0 ? 1 : 0;
            IdleWork(1);
            ui::LogicWaitingForInput = 0;
            if (held) ++held_rounds;
            AutoPowerDownRestart();
        }
        frame::ProgramLockGuard lock;
        const int w = SerialOutRing.write.load();
        SerialOutRing.data[w] = static_cast<uint8_t>(bytes[i]);
        SerialOutRing.write = (w + 1) % SERIAL_RING_SIZE;
    }
    delete own;
    frame::ProgramLockGuard lock;
    KickLocked(port);
    return 1;
}

// The USB keyboard's wait while the computer takes no data: the progress panel (of the
// operation that has one open, else its own) with the busy or not-accepting message.
ui::ProgressBox* hid_wait_box = nullptr;
int hid_wait_kind = 0;
// The rounds of idle work this wait has run.
int hid_wait_rounds = 0;

bool HidWaitStep(int kind, bool waiting) {
    if (kind == 0) {
        delete hid_wait_box;
        hid_wait_box = nullptr;
        hid_wait_kind = 0;
        hid_wait_rounds = 0;
        return false;
    }
    ui::ProgressBox* box = g_pWaitBox;
    if (!box) {
        if (!hid_wait_box) hid_wait_box = new ui::ProgressBox("", 1, ui::ProgressBox::MODE_MESSAGE);
        box = hid_wait_box;
    }
    if (kind != hid_wait_kind) {
        const int prompt = kind == 1 ? ui::PROMPT_BUSY_SENDING_DATA : ui::PROMPT_RECEIVER_NOT_ACCEPTING;
        box->SetMessage(ui::TXT[prompt]);
        hid_wait_kind = kind;
        hid_wait_rounds = 0;
        plat::trace("hid", "send waits: prompt %d", prompt);
    }
    // A close request ends the wait as Cancel does: the device is going down.
    if (box->CheckCancel() || frame::ExitRequested.load() || frame::StopFlag.load()) {
        plat::trace("hid", "send abandoned");
        return true;
    }
    // While the computer takes nothing, the program waits for the computer or for Cancel as a
    // menu waits for input: once a round of idle work has run the wait counts as a rest. The
    // step between paced characters is no wait: the send goes on right after it.
    ui::LogicWaitingForInput = waiting && hid_wait_rounds > 0 ? 1 : 0;
    IdleWork(1);
    ui::LogicWaitingForInput = 0;
    if (waiting) ++hid_wait_rounds;
    AutoPowerDownRestart();
    return false;
}

// The route flag of HostSendMessage: 1 (IBM) when RemoteType is 0 or OutInternal is on.
int RouteFlag() { return (frame::status.RemoteType == 0 || frame::status.OutInternal) ? 1 : 0; }

}  // namespace

// ---------------------------------------------------------------- globals

// Never destroyed by a static destructor: the exit hook closes it.
SerialPort& g_mainPort = *new SerialPort;
const int baud_tab[10] = {110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
std::atomic<int32_t> bXoffReceived{0};
std::atomic<int32_t> bWaitingForCts{0};
std::atomic<int32_t> bOutputEnabled{0};

namespace {
// The open send groups and whether a send of them was cancelled.
std::atomic<int> send_groups{0};
std::atomic<bool> send_group_cancelled{false};
}  // namespace

HostSendGroup::HostSendGroup() {
    if (send_groups.fetch_add(1) == 0) send_group_cancelled = false;
}

HostSendGroup::~HostSendGroup() {
    if (send_groups.fetch_sub(1) == 1) send_group_cancelled = false;
}

bool HostSendGroup::Cancelled() { return send_groups.load() > 0 && send_group_cancelled.load(); }

int SerialRingCount() {
    return (SerialOutRing.write.load() - SerialOutRing.read.load() + SERIAL_RING_SIZE) % SERIAL_RING_SIZE;
}

// ---------------------------------------------------------------- the port

SerialPort::~SerialPort() { SerialRelease(*this, 1); }

int SerialOpen(SerialPort& port, const char* name, int baud, int with_reader) {
    if (!FRAME_CHECK(!port.m_portIsOpen) || !FRAME_CHECK(!port.m_hComm.is_open()) ||
        !FRAME_CHECK(port.m_hThread == nullptr))
        return 0;
    if (!port.m_hComm.open(name)) {
        plat::trace("serial", "%s cannot be opened", name);
        return 0;
    }
    port.m_savedLine = port.m_hComm.line();
    plat::SerialLine line;
    line.baud = static_cast<uint32_t>(baud);
    line.data_bits = 8;
    line.parity = plat::Parity::None;
    line.stop_bits = 1;
    if (!port.m_hComm.set_line(line) || !port.m_hComm.set_dtr(true) || !port.m_hComm.set_rts(true)) {
        port.m_hComm.close();
        return 0;
    }
    port.m_shutdown = 0;
    if (with_reader) {
        auto* thread = new plat::Thread;
        SerialPort* self = &port;
        if (!thread->start(std::string("serial ") + name, [self] {
                self->ReaderLoop();
                return 0;
            })) {
            delete thread;
            port.m_hComm.close();
            return 0;
        }
        port.m_hThread = thread;
    }
    port.m_portIsOpen = 1;
    port.m_writeDone = 1;
    return 1;
}

void SerialClose(SerialPort& port) {
    if (!FRAME_CHECK(port.m_portIsOpen) || !FRAME_CHECK(port.m_hComm.is_open())) return;
    if (port.m_hThread) {
        port.m_shutdown = 1;
        port.m_stop.set();
        port.m_hComm.cancel_wait();
        if (!port.m_hThread->join(kReaderEndMs)) {
            // Threads stop only cooperatively: the reader is left to end on its own. It wakes
            // from the host's wait in host time, which a busy host may make longer than the
            // program's wait: slow, but no fault of the program's.
            plat::trace("serial", "%s reader slow to end", port.m_hComm.name().c_str());
            port.m_hThread->join();
        }
        delete port.m_hThread;
        port.m_hThread = nullptr;
        port.m_shutdown = 0;
        port.m_stop.reset();
    }
    port.m_hComm.purge();
    port.m_hComm.set_line(port.m_savedLine);
    port.m_hComm.close();
    port.m_portIsOpen = 0;
}

void SerialRelease(SerialPort& port, int forced) {
    if (!forced && port.m_portIsOpen) {
        // What is queued leaves first, as long as it leaves: a peer that holds the line
        // (XOFF, CTS low) or never reads does not hold the shutdown up for good.
        plat::Millis last = plat::now_ms();
        int left = SerialRingCount();
        while (!port.m_writeDone.load() || left > 0) {
            plat::sleep_ms(10);
            const int now_left = SerialRingCount();
            if (now_left != left) {
                left = now_left;
                last = plat::now_ms();
            } else if (plat::now_ms() - last >= kReleaseStallMs) {
                plat::trace("serial", "%s released with %d bytes unsent", port.m_hComm.name().c_str(), left);
                break;
            }
        }
    }
    if (port.m_portIsOpen) SerialClose(port);
    port.m_shutdown = 0;
    port.m_portIsOpen = 0;
    port.m_writeDone = 1;
}

int SerialSetBaud(SerialPort& port, int baud) {
    if (!port.m_portIsOpen) return 0;
    plat::SerialLine line = port.m_hComm.line();
    line.baud = static_cast<uint32_t>(baud);
    return port.m_hComm.set_line(line) ? 1 : 0;
}

int SerialWriteByte(SerialPort& port, uint8_t byte) {
    if (!FRAME_CHECK(port.m_portIsOpen)) return 0;
    port.m_writeDone = 0;
    return port.m_hComm.write(&byte, 1) ? 1 : 0;
}

int SerialWriteString(SerialPort& port, const char* text) {
    if (!FRAME_CHECK(port.m_portIsOpen)) return 0;
    const size_t n = text ? strlen(text) : 0;
    if (n == 0) return 1;
    port.m_writeDone = 0;
    return port.m_hComm.write(text, n) ? 1 : 0;
}

uint32_t SerialModemStatus(SerialPort& port) { return port.m_hComm.modem_status(); }

int SerialCtsOn(SerialPort& port) { return (SerialModemStatus(port) & plat::kModemCts) ? 1 : 0; }

void SerialSetDtr(SerialPort& port, int on) { port.m_hComm.set_dtr(on != 0); }

void SerialSetRts(SerialPort& port, int on) { port.m_hComm.set_rts(on != 0); }

int SerialOpenMain(SerialPort& port) {
    if (!FRAME_CHECK(!port.m_portIsOpen)) return 1;
    port.m_shutdown = 0;
    port.m_writeDone = 1;
    const int index = frame::status.BaudRate;
    return SerialOpen(port, "COM3:", baud_tab[index >= 0 && index < 10 ? index : 8], 1);
}

void SerialPort::ReaderLoop() {
    // A port closed again before its reader got going has nothing for it to do.
    if (m_shutdown.load() || !FRAME_CHECK(m_hComm.is_open())) return;
    m_hComm.purge();
    while (!m_shutdown.load()) {
        const plat::SerialWait event = m_hComm.wait_readable(plat::kInfinite);
        if (m_shutdown.load()) break;
        if (event == plat::SerialWait::Error) {
            // A failing device: look again later rather than spin.
            m_stop.wait(100);
            continue;
        }
        while (frame::bSuspended.load() && !m_shutdown.load()) m_stop.wait(100);
        switch (event) {
        case plat::SerialWait::Readable: {
            bool resume = false;
            uint8_t buf[10];
            for (;;) {
                const int64_t n = m_hComm.read(buf, sizeof buf);
                if (n <= 0) break;
                for (int64_t i = 0; i < n; ++i) {
                    if (buf[i] == XOFF) {
                        bXoffReceived = 1;
                    } else if (buf[i] == XON) {
                        bXoffReceived = 0;
                        frame::ProgramLockGuard lock;
                        if (bWaitingForCts.load()) {
                            bWaitingForCts = 0;
                            resume = true;
                        }
                    }
                }
            }
            if (resume) SendStep(*this);
            break;
        }
        case plat::SerialWait::TransmitEmpty: SendStep(*this); break;
        case plat::SerialWait::ModemChanged: {
            bool resume = false;
            {
                frame::ProgramLockGuard lock;
                if (SerialCtsOn(*this) && bWaitingForCts.load()) {
                    bWaitingForCts = 0;
                    resume = true;
                }
            }
            if (resume) SendStep(*this);
            break;
        }
        default: break;
        }
    }
}

// ---------------------------------------------------------------- the output link

void SetBaudByIndex(int index) {
    if (!FRAME_CHECK(index >= 0 && index < static_cast<int>(sizeof(baud_tab) / sizeof(int)))) return;
    switch (frame::status.OutMethod) {
    case 0:
        if (g_mainPort.m_portIsOpen) {
            SerialSetBaud(g_mainPort, baud_tab[index]);
        } else {
            if (comm::g_irPort.m_portIsOpen) comm::IrPortClose(comm::g_irPort, 1);
            SerialOpenMain(g_mainPort);
        }
        break;
    case 4:
        // The infrared port has its own rate (IrBaudRate) on the same device as the main port.
        if (comm::g_irPort.m_portIsOpen) {
            comm::IrPortSetBaud(comm::g_irPort);
        } else {
            if (g_mainPort.m_portIsOpen) SerialRelease(g_mainPort, 1);
            comm::IrPortOpen(comm::g_irPort);
        }
        break;
    default: break;
    }
}

void SerialOutputInit() {
    access_methods::HidHost.wait_step = HidWaitStep;
    access_methods::HidHost.panel_open = [] { return g_pWaitBox != nullptr; };
    SetBaudByIndex(frame::status.BaudRate);
    {
        frame::ProgramLockGuard lock;
        SerialOutRing.read = SerialOutRing.write.load();
    }
    SerialResetFlow();
    bOutputEnabled = frame::status.Output ? 1 : 0;
}

void SerialResetFlow() {
    bXoffReceived = 0;
    bWaitingForCts = 0;
}

void LogPortFree() {
    // The general log sends nothing of its own; its port is the main port, whose queued
    // output leaves before the port is closed.
    SerialRelease(g_mainPort, 0);
}

int SendToHost(char* data, int count, int owned) {
    if (!FRAME_CHECK(data != nullptr)) return 0;
    if (!FRAME_CHECK(count > 0)) {
        GiveBack(data, owned);
        return 0;
    }
    if (language::IsToolsLocked(FN_OUTPUT_MENU)) {
        GiveBack(data, owned);
        return 0;
    }
    if (HostSendGroup::Cancelled()) {
        GiveBack(data, owned);
        return -1;
    }
    const bool auto_lf = frame::status.AutoLF != 0;
    const int converted = Convert(data, count, auto_lf, nullptr);
    if (converted > kSendLimit) {
        // Two calls of half each; a CR LF pair stays in one half.
        int half = count / 2;
        if (static_cast<uint8_t>(data[half - 1]) == CR && static_cast<uint8_t>(data[half]) == LF) ++half;
        int result = SendToHost(data, half, 0);
        if (result > 0) result = SendToHost(data + half, count - half, 0);
        GiveBack(data, owned);
        return result;
    }
    char* out = static_cast<char*>(frame::BufAlloc(auto_lf ? caller::kConvertedAutoLf : caller::kConverted,
                                            static_cast<size_t>(converted)));
    if (!FRAME_CHECK(out != nullptr)) {
        GiveBack(data, owned);
        return 0;
    }
    Convert(data, count, auto_lf, out);
    GiveBack(data, owned);

    int result = 0;
    switch (frame::status.OutMethod) {
    case 2: {
        // The Bluetooth computer-access link types the text on the computer.
        std::string text(out, static_cast<size_t>(converted));
        result = comm::BtSppSendText(comm::BtComputerLink(), text.c_str());
        if (result < 0 && send_groups.load() > 0) send_group_cancelled = true;
        break;
    }
    case 3: {
        // The IrDA link connects (discovering the device when it must) and sends.
        const int sent = comm::IrdaSendText(comm::g_irdaLink, out, converted, 0);
        result = sent > 0 ? 1 : sent;
        if (result < 0 && send_groups.load() > 0) send_group_cancelled = true;
        break;
    }
    case 4: {
        // The infrared port takes the device of the main port.
        if (!comm::g_irPort.m_portIsOpen) {
            if (g_mainPort.m_portIsOpen) SerialRelease(g_mainPort, 1);
            if (!comm::IrPortOpen(comm::g_irPort)) break;
        }
        const int sent = comm::IrPortSendText(comm::g_irPort, out, converted, 0);
        result = sent > 0 ? 1 : sent;
        if (result < 0 && send_groups.load() > 0) send_group_cancelled = true;
        break;
    }
    case 1:
        // The USB keyboard and mouse: the translator types the text into the computer.
        result = access_methods::HidSendText(access_methods::g_HidDevice, reinterpret_cast<const uint8_t*>(out), converted);
        if (result < 0 && send_groups.load() > 0) send_group_cancelled = true;
        break;
    default:   // 0: the main serial port
        if (!g_mainPort.m_portIsOpen) {
            if (comm::g_irPort.m_portIsOpen) comm::IrPortClose(comm::g_irPort, 1);
            if (!SerialOpenMain(g_mainPort)) break;
        }
        result = SendToMainPort(out, converted);
        if (result < 0 && send_groups.load() > 0) send_group_cancelled = true;
        break;
    }
    frame::BufFree(&out);
    plat::trace("serial", "send %d bytes result %d", converted, result);
    return result;
}

int HostPutc(int character) {
    char c = static_cast<char>(character);
    return SendToHost(&c, 1, 0);
}

int HostPuts(const char* text) {
    const size_t n = text ? strlen(text) : 0;
    if (n == 0) return 0;
    return SendToHost(const_cast<char*>(text), static_cast<int>(n), 0);
}

const char* HostSendText(const char* text, int length) {
    if (!text || length <= 0) return text;
    const char* end = text + length;
    const char* p = text;
    while (p < end) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b == 0 || (b >= 164 && b <= 166)) break;
        ++p;
    }
    if (frame::status.Output) {
        HostSendGroup group;
        char* piece = static_cast<char*>(frame::BufAlloc(caller::kHostText, 256));
        if (piece) {
            for (const char* at = text; at < p;) {
                const int n = static_cast<int>(std::min<ptrdiff_t>(255, p - at));
                memcpy(piece, at, static_cast<size_t>(n));
                piece[n] = 0;
                if (HostPuts(piece) < 0) break;
                at += n;
            }
            frame::BufFree(&piece);
        }
    }
    if (p + 1 < end && static_cast<uint8_t>(p[0]) == 164 && static_cast<uint8_t>(p[1]) == FN_OUTPUT_MARKER) p += 2;
    return p;
}

const char* HostSendMessage(const char* text, int length, int which) {
    if (!text) return nullptr;
    const int internal = which == 0 ? 1 : 0;
    const bool active = frame::status.Output && internal == RouteFlag();
    // A copy with its terminator, so the element parser never reads past the run.
    std::string message(text, static_cast<size_t>(length < 0 ? 0 : length));
    const char* base = message.c_str();
    const char* p = base;
    HostSendGroup group;
    while (*p) {
        const uint8_t b = static_cast<uint8_t>(*p);
        if (b >= 164 && b <= 166) {
            const uint8_t code = static_cast<uint8_t>(p[1]);
            if (code == FN_MOUSE_MOVE || code == FN_MOUSE_SET) {
                const char* next = language::GetNextElement(p);
                if (active && language::msgParser.CurrentCode == code) language::ExecuteFunction(language::ParsedCall(), 0);
                p = next > p ? next : p + 1;
                continue;
            }
            if (code == FN_OUTPUT_MARKER) p += 2;
            break;
        }
        if (active) HostPutc(b);
        ++p;
    }
    return text + (p - base);
}

}  // namespace device
