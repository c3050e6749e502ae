// The infrared serial port (ir_port.h): opening and closing "COM3:" for the infrared
// transceiver, its reader thread feeding the frame receiver, and sending a text as plain
// bytes or as acknowledged frames with the station's busy and resume answers.
#include "ir_port.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/globals.h"
#include "device/io.h"
#include "frame/timers.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {

// The port's timers, by their place in IrPort::m_timers.
enum { kByteGap, kAckWait, kPostSend, kInterByte, kFrameTime, kPreSend };
constexpr uint32_t kByteGapPeriod = 5;       // 50 ms of quiet after a received byte
constexpr uint32_t kInterBytePeriod = 40;    // 400 ms at most between the bytes of a frame
constexpr uint32_t kPostSendPeriod = 27;     // 270 ms after a frame went
constexpr uint32_t kPreSendPeriod = 100;     // 1 s at most waiting for a quiet line
constexpr uint32_t kPanelPeriod = 120;       // 1.2 s before the progress panel shows

// The transceiver's lines on board output port 1: 0x40 routes the port's transmitter past the
// infrared transceiver (cleared while sending infrared), 0x80 switches the transceiver to the
// serial port.
constexpr uint32_t kSerialRouteLine = 0x40;
constexpr uint32_t kTransceiverLine = 0x80;
constexpr int kBoardPort = 1;

constexpr int kTries = 3;
constexpr int kPauses = 12;
constexpr int kPauseMs = 250;
constexpr plat::Millis kCloseWaitMs = 5000;

bool Fast() { return frame::status.IrBaudRate != 0; }
int Baud() { return Fast() ? 1200 : 300; }

std::string Hex(const uint8_t* bytes, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof b, "%02X", bytes[i]);
        out += b;
    }
    return out;
}

bool RunOut(const IrPort& port, int which) {
    const int t = port.m_timers[which];
    return t < 0 || frame::TimerRemaining(t) <= 0;
}

void Start(IrPort& port, int which, uint32_t period) {
    if (port.m_timers[which] >= 0) frame::TimerStart(port.m_timers[which], period);
}

void ClearFrameState(IrPort& port) {
    std::lock_guard<std::mutex> g(port.m_rxLock);
    port.m_rx.ClearFrame();
    port.m_frameComplete = false;
}

// Writes a whole frame (or a piece of plain text): the receive side is purged and stops
// listening to our own light while the bytes go, then the writer waits for the transmitter
// to empty (24 ms a byte at 1200 baud, 80 ms at 300 at most).
bool WriteFrame(IrPort& port, const uint8_t* bytes, size_t n) {
    port.m_sendDone.reset();
    port.m_readingEnabled = false;
    port.m_hComm.purge();
    plat::trace("irport", "tx %s", Hex(bytes, n).c_str());
    port.m_transmitting = true;
    port.m_writeDone = 0;
    const bool ok = port.m_hComm.write(bytes, n);
    const plat::Millis limit = static_cast<plat::Millis>(n) * (Fast() ? 24 : 80);
    const bool emptied = port.m_sendDone.wait(limit) == plat::kWaitObject0;
    port.m_transmitting = false;
    port.m_writeDone = 1;
    port.m_readingEnabled = true;
    if (!emptied) plat::trace("irport", "transmitter did not empty in %lld ms", static_cast<long long>(limit));
    return ok;
}

void Acknowledge(IrPort& port, uint8_t first, uint8_t second) {
    DelayMs(30);
    ++port.m_sendSeq;
    uint8_t frame[kIrControlLength];
    IrBuildControlFrame(second, first, kIrTypeAck, port.m_sendSeq, frame);
    WriteFrame(port, frame, sizeof frame);
    DelayMs(Fast() ? 18 : 34);
    ++port.m_sendSeq;
}

// Handles the frame the reader completed: the station's busy and resume answers and data are
// acknowledged, the other control codes noted.
void HandleFrame(IrPort& port) {
    if (!port.m_frameComplete.load()) return;
    uint8_t type, first, second;
    {
        std::lock_guard<std::mutex> g(port.m_rxLock);
        type = port.m_rx.type;
        first = port.m_rx.first;
        second = port.m_rx.second;
    }
    switch (type) {
    case kIrTypeBusy:
        port.m_peerBusy = true;
        Acknowledge(port, first, second);
        break;
    case kIrTypeResume:
        port.m_peerBusy = false;
        port.m_resumed = true;
        Acknowledge(port, first, second);
        break;
    case kIrTypeAck: port.m_acked = true; break;
    case 251: port.m_controlFlags |= 1; break;
    case 252: port.m_controlFlags |= 2; break;
    case 253: port.m_controlFlags |= 4; break;
    case kIrTypeData: Acknowledge(port, first, second); break;
    default: break;
    }
    ClearFrameState(port);
}

// One piece of at most 32 bytes: 1 sent, -2 the station is busy, -1 no acknowledgement after
// three tries.
int SendFrame(IrPort& port, const uint8_t* data, size_t n, uint8_t dest, uint8_t source);

int SendPiece(IrPort& port, const uint8_t* data, size_t n) {
    if (!frame::status.IrrProtocol) {
        WriteFrame(port, data, n);
        return 1;
    }
    return SendFrame(port, data, n, IrDestinationByte(frame::status.IrrIrId, frame::status.DelayedOutput),
                     IrSourceByte(frame::status.OurIrId, 1));
}

// One data frame between the given stations, up to three tries while it asks for an
// acknowledgement: 1 sent, -2 the station is busy, -1 no acknowledgement.
int SendFrame(IrPort& port, const uint8_t* data, size_t n, uint8_t dest, uint8_t source) {
    for (int attempt = 0; attempt < kTries; ++attempt) {
        HandleFrame(port);
        if (port.m_peerBusy.load()) return -2;
        port.m_readingEnabled = true;
        // The line first goes quiet: nothing heard for a moment and the pause after our last
        // frame over, for at most a second.
        Start(port, kPreSend, kPreSendPeriod);
        while (!RunOut(port, kPreSend) && (!RunOut(port, kByteGap) || !RunOut(port, kPostSend))) {
            HandleFrame(port);
            DelayMs(10);
        }
        HandleFrame(port);
        if (port.m_peerBusy.load()) return -2;
        uint8_t frame[kIrMaxData + kIrDataOverhead];
        const size_t length = IrBuildDataFrame(dest, source, port.m_sendSeq, data, n, frame);
        port.m_acked = false;
        WriteFrame(port, frame, length);
        Start(port, kPostSend, kPostSendPeriod);
        if (!(source & kIrAskAck)) {
            ++port.m_sendSeq;
            return 1;
        }
        Start(port, kAckWait, Fast() ? 60 : 180);
        while (!RunOut(port, kAckWait)) {
            HandleFrame(port);
            if (port.m_acked.load()) {
                port.m_acked = false;
                ++port.m_sendSeq;
                return 1;
            }
            if (port.m_peerBusy.load()) return -2;
            DelayMs(10);
        }
        HandleFrame(port);
        if (port.m_acked.exchange(false)) {
            ++port.m_sendSeq;
            return 1;
        }
        if (port.m_peerBusy.load()) return -2;
        plat::trace("irport", "no acknowledgement, try %d", attempt + 1);
    }
    return -1;
}

void TransceiverToSerial(bool on) {
    if (on) {
        device::OutputClear(kSerialRouteLine, kBoardPort);
        device::OutputSet(kTransceiverLine, kBoardPort);
    } else {
        device::OutputClear(kTransceiverLine, kBoardPort);
        device::OutputSet(kSerialRouteLine, kBoardPort);
    }
}

void ShowPanel(ui::ProgressBox*& panel, int prompt) {
    if (!panel) panel = new ui::ProgressBox("", 1, ui::ProgressBox::MODE_MESSAGE);
    panel->SetMessage(ui::TXT[prompt]);
    plat::trace("irport", "shows \"%s\"", plat::trace_quoted(ui::TXT[prompt], {.latin1 = true}).c_str());
}

// Whether the user cancelled from the panel (the random-key test never cancels).
bool Cancelled(ui::ProgressBox* panel) {
    if (!panel || ui::TestModeOn()) return false;
    return panel->CheckCancel() || frame::ExitRequested.load() || frame::StopFlag.load();
}

}  // namespace

IrPort& g_irPort = *new IrPort;

IrPort::IrPort() = default;

IrPort::~IrPort() { IrPortClose(*this, 1); }

void DelayMs(int milliseconds) {
    if (milliseconds > 0) plat::sleep_ms(milliseconds);
}

void IrPort::ReaderLoop() {
    if (m_shutdown.load() || !m_hComm.is_open()) return;
    m_hComm.purge();
    while (!m_shutdown.load()) {
        const plat::SerialWait event = m_hComm.wait_readable(plat::kInfinite);
        if (m_shutdown.load()) break;
        if (event == plat::SerialWait::Error) {
            m_stop.wait(100);
            continue;
        }
        while (frame::bSuspended.load() && !m_shutdown.load()) m_stop.wait(100);
        if (event == plat::SerialWait::TransmitEmpty) {
            // Our light is out: the station's answer may come at once, so the reader listens
            // again itself rather than waiting for the writer to wake.
            if (m_transmitting.load()) {
                ClearFrameState(*this);
                m_transmitting = false;
                m_readingEnabled = true;
                m_sendDone.set();
            }
            continue;
        }
        if (event != plat::SerialWait::Readable) continue;
        uint8_t buf[8];
        for (;;) {
            const int64_t n = m_hComm.read(buf, sizeof buf);
            if (n <= 0) break;
            if (!m_readingEnabled.load()) {
                m_hComm.purge();
                m_hComm.note_handled(static_cast<size_t>(n));
                break;
            }
            for (int64_t i = 0; i < n; ++i) {
                Start(*this, kByteGap, kByteGapPeriod);
                std::lock_guard<std::mutex> g(m_rxLock);
                if (m_rx.complete) continue;
                const bool stale = RunOut(*this, kInterByte) || RunOut(*this, kFrameTime);
                const bool was_receiving = m_rx.receiving;
                const int before = m_rx.status;
                const bool done = m_rx.Feed(buf[i], stale);
                if (m_rx.receiving) {
                    Start(*this, kInterByte, kInterBytePeriod);
                    if (!was_receiving || m_rx.pos == 1) Start(*this, kFrameTime, Fast() ? 200 : 800);
                }
                if (done) {
                    plat::trace("irport", "rx %s", Hex(m_rx.bytes, static_cast<size_t>(m_rx.pos)).c_str());
                    m_frameComplete = true;
                } else if (!m_rx.receiving && was_receiving && m_rx.status != kIrRxOk) {
                    plat::trace("irport", "rx refused status %d", m_rx.status);
                } else if (m_rx.status == kIrRxBadStart && before != kIrRxBadStart) {
                    plat::trace("irport", "rx noise");
                }
            }
            m_hComm.note_handled(static_cast<size_t>(n));
        }
    }
}

int IrPortOpen(IrPort& port) {
    if (port.m_portIsOpen) return 1;
    if (frame::bVgxBoard.load()) return 0;
    port.m_sendDone.reset();
    {
        std::lock_guard<std::mutex> g(port.m_rxLock);
        port.m_rx.Reset();
        port.m_ownStation = static_cast<uint8_t>((frame::status.OurIrId & 0x0F) | 0x80);
        port.m_rx.own = port.m_ownStation;
    }
    port.m_frameComplete = false;
    port.m_acked = false;
    port.m_peerBusy = false;
    port.m_resumed = false;
    port.m_controlFlags = 0;
    port.m_readingEnabled = false;
    port.m_transmitting = false;
    if (!device::SerialOpen(port, "COM3:", Baud(), 1)) {
        plat::trace("irport", "COM3: cannot be opened");
        ui::message_box(ui::MB_OK, ui::TXT[ui::PROMPT_UNABLE_TO_OPEN_IR_PORT]);
        return 0;
    }
    for (int& t : port.m_timers) {
        t = frame::TimerAlloc();
        if (t >= frame::TIMERS) t = -1;
    }
    plat::trace("irport", "open rate %d", Baud());
    return 1;
}

void IrPortClose(IrPort& port, int forced) {
    if (!forced) {
        const plat::Millis start = plat::now_ms();
        while (port.m_busy.load() && plat::now_ms() - start < kCloseWaitMs) plat::sleep_ms(10);
    }
    if (port.m_portIsOpen) {
        device::SerialClose(port);
        for (int& t : port.m_timers)
            if (t >= 0) frame::TimerFree(&t);
        plat::trace("irport", "closed");
    }
    for (int& t : port.m_timers) t = -1;
    port.m_portIsOpen = 0;
    port.m_busy = false;
    port.m_shutdown = 0;
}

void IrPortSetBaud(IrPort& port) {
    if (!port.m_portIsOpen) return;
    device::SerialSetBaud(port, Baud());
    plat::trace("irport", "rate %d", Baud());
}

int IrPortSendText(IrPort& port, char* bytes, int count, int release) {
    auto give_back = [&] {
        if (release && bytes) frame::BufFree(&bytes);
    };
    if (!bytes || count <= 0 || !port.m_portIsOpen) {
        give_back();
        return 0;
    }
    IrPortSetBaud(port);
    port.m_busy = true;
    TransceiverToSerial(true);
    int panel_timer = frame::TimerAlloc();
    if (panel_timer < frame::TIMERS) frame::TimerStart(panel_timer, kPanelPeriod);
    ui::ProgressBox* panel = nullptr;
    const auto finish = [&](int result) {
        port.m_hComm.purge();
        port.m_busy = false;
        TransceiverToSerial(false);
        if (panel_timer < frame::TIMERS) frame::TimerFree(&panel_timer);
        delete panel;
        give_back();
        plat::trace("irport", "send %d bytes result %d", count, result);
        return result;
    };
    const int piece = frame::status.Pacing ? 1 : kIrMaxData;
    for (int at = 0; at < count;) {
        const int n = std::min(piece, count - at);
        for (;;) {
            if (!panel && (panel_timer >= frame::TIMERS || frame::TimerRemaining(panel_timer) <= 0))
                ShowPanel(panel, ui::PROMPT_BUSY_SENDING_IR_DATA);
            if (Cancelled(panel)) {
                ++port.m_sendSeq;
                return finish(-1);
            }
            device::IdleWork(0);
            const int r = SendPiece(port, reinterpret_cast<const uint8_t*>(bytes + at), static_cast<size_t>(n));
            if (r == 1) break;
            ShowPanel(panel, r == -2 ? ui::PROMPT_XOFF_IR_DATA_PAUSED : ui::PROMPT_REMOTE_IR_NOT_RESPONDING);
            for (int i = 0; i < kPauses; ++i) {
                if (Cancelled(panel)) {
                    ++port.m_sendSeq;
                    return finish(-1);
                }
                DelayMs(kPauseMs);
            }
            // Tried again under the busy text.
            panel->SetMessage(ui::TXT[ui::PROMPT_BUSY_SENDING_IR_DATA]);
        }
        at += n;
    }
    return finish(count);
}

int IrPortSendPacket(IrPort& port, uint8_t dest, uint8_t source, const char* text, int count) {
    if (!text || count <= 0 || count > kIrMaxData || !port.m_portIsOpen) return 0;
    port.m_busy = true;
    TransceiverToSerial(true);
    const int r = SendFrame(port, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(count), dest, source);
    port.m_hComm.purge();
    port.m_busy = false;
    TransceiverToSerial(false);
    plat::trace("irport", "packet %d bytes result %d", count, r);
    return r == 1 ? 1 : 0;
}

}  // namespace comm
