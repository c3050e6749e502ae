// The pointer port "COM1:" and what the pointer devices need of the device services: the head
// pointer's and the serial mouse's reader threads (each a SerialPort whose reader hands every
// received byte to the access methods' packet reader), the port's lines and power, the hit test of
// touch, messages to the main window and the DISABLE-HEADPTR box.
#include "pointer_ports.h"

#include "device/transfer_storage.h"
#include "frame/Settings.h"
#include "access/headptr.h"
#include "access/scan.h"
#include "board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "io.h"
#include "io_touch.h"
#include "platform/trace.h"
#include "serial.h"
#include "frame/timers.h"
#include "access_menus.h"
#include "ui/menu.h"
#include "ui/prompts.h"

namespace device {

namespace {

// The port's line bit on the chip bus (the head pointer's supply switch) and the board signal
// that powers it.
constexpr uint32_t kPointerPortLine = 0x20;
constexpr int kHeadPointerSignal = 21;
constexpr int kHeadPointerBaud = 57600, kSerialMouseBaud = 1200;
// The head pointer needs its time after power-up before it takes commands.
constexpr int kHelloSteps = 12;
constexpr plat::Millis kHelloStepMs = 500;
constexpr plat::Millis kPowerOffStepMs = 100;
constexpr plat::Millis kReaderStartMs = 1000;

// What both readers do: wait for bytes (not while the device is off) and hand each one on.
class PointerPortBase : public SerialPort {
protected:
    virtual void Receive(uint8_t byte) = 0;
    // The head pointer's start-up pause and command; nothing for the mouse.
    virtual void Hello() {}

public:
    // Set once the reader has purged the port; the opener waits for it before it writes.
    plat::Event m_started{true, false};

    void ReaderLoop() override {
        if (!FRAME_CHECK(!m_shutdown.load()) || !FRAME_CHECK(m_hComm.is_open())) {
            m_started.set();
            return;
        }
        m_hComm.purge();
        // What the opener sends from now on is not purged away.
        m_started.set();
        Hello();
        while (!m_shutdown.load()) {
            const plat::SerialWait event = m_hComm.wait_readable(plat::kInfinite);
            if (m_shutdown.load()) break;
            if (event == plat::SerialWait::Error) {
                m_stop.wait(kPowerOffStepMs);   // a failing device: look again later
                continue;
            }
            while (frame::bSuspended.load() && !m_shutdown.load()) m_stop.wait(kPowerOffStepMs);
            if (event != plat::SerialWait::Readable) continue;
            uint8_t buf[64];
            for (;;) {
                const int64_t n = m_hComm.read(buf, sizeof buf);
                if (n <= 0) break;
                for (int64_t i = 0; i < n; ++i) Receive(buf[i]);
                m_hComm.note_handled(static_cast<size_t>(n));
            }
        }
    }
};

class HeadPointerPort final : public PointerPortBase {
    void Receive(uint8_t byte) override { access_methods::HeadPointerReceive(byte); }
    void Hello() override {
        for (int i = 0; i < kHelloSteps && !m_shutdown.load(); ++i) m_stop.wait(kHelloStepMs);
        if (m_shutdown.load()) return;
        access_methods::HeadPointerHello();
    }
};

class SerialMousePort final : public PointerPortBase {
    void Receive(uint8_t byte) override { access_methods::SerialMouseReceive(byte); }
};

// Built at program start, never destroyed by a static destructor: the exit closes them.
HeadPointerPort& g_headPointerPort = *new HeadPointerPort;
SerialMousePort& g_serialMousePort = *new SerialMousePort;
std::atomic<SerialPort*> g_pointerPort{nullptr};

bool pointer_port_open(int kind) {
    PointerPortBase& port = kind == access_methods::POINTER_HEAD ? static_cast<PointerPortBase&>(g_headPointerPort)
                                                                 : static_cast<PointerPortBase&>(g_serialMousePort);
    if (port.m_portIsOpen) SerialClose(port);
    port.m_started.reset();
    if (!SerialOpen(port, "COM1:", kind == access_methods::POINTER_HEAD ? kHeadPointerBaud : kSerialMouseBaud, 1))
        return false;
    port.m_started.wait(kReaderStartMs);
    if (kind == access_methods::POINTER_MOUSE) {
        // The serial mouse talks with 7 data bits. A device that cannot (a pseudo-terminal)
        // stays at 8: the packet reader ignores the eighth bit.
        plat::SerialLine line = port.m_hComm.line();
        line.data_bits = 7;
        port.m_hComm.set_line(line);
    }
    g_pointerPort = &port;
    return true;
}

void pointer_port_close() {
    SerialPort* port = g_pointerPort.exchange(nullptr);
    if (port && port->m_portIsOpen) SerialClose(*port);
}

int pointer_port_write(uint8_t byte) {
    SerialPort* port = g_pointerPort.load();
    return port && port->m_portIsOpen ? SerialWriteByte(*port, byte) : 0;
}

int pointer_hit_test(int x, int y, int* key_x, int* key_y) {
    ui::KeyHit hit;
    const int code = ui::TouchHitTest(x, y, &hit, false);
    *key_x = hit.x;
    *key_y = hit.y;
    return code;
}

bool pointer_menu_current() {
    if (!ui::MenuActive()) return false;
    const ui::MenuTab* table = nullptr;
    int count = 0;
    if (frame::status.SelTech != 3) return false;
    device::AccessSettingsMenuSelect(&table, &count);
    return table != nullptr && ui::MenuCurrentTable() == table;
}

}  // namespace

void InstallPointerHost(void (*post_main)(uint32_t message, uintptr_t wParam), void (*usb_bypass)(int set)) {
    access_methods::PointerServices& h = access_methods::PointerHost;
    h.port_open = pointer_port_open;
    h.port_close = pointer_port_close;
    h.port_write = pointer_port_write;
    h.port_lines = [](int set) {
        if (set) BusLinesSet(kPointerPortLine, 0);
        else BusLinesClear(kPointerPortLine, 0);
    };
    h.port_power = [](int on) {
        if (on) SignalOn(kHeadPointerSignal);
        else SignalOff(kHeadPointerSignal);
    };
    h.hit_test = pointer_hit_test;
    h.post_main = post_main;
    h.usb_bypass = usb_bypass;
    h.disable_box = [] { return ui::PromptBox(ui::MB_OK, ui::PROMPT_DISABLE_HEADPTR_SELECT_OK); };
    h.serial_transfer = [] { return device::doing_mti.load() != 0; };
    h.key_repeat_stop = [] {
        frame::ProgramLockGuard guard;
        if (ui::InputQueue.repeat_timer >= 0) frame::TimerStop(ui::InputQueue.repeat_timer);
    };
    h.pointer_menu_current = pointer_menu_current;
    h.platform_type = PlatformType;
    h.variant_board = [] { return frame::bVgxBoard.load() != 0; };
    h.variant_byte = [] { return static_cast<int>(frame::BoardRevision); };
    h.direct_switch = [] { return frame::DirectSwitch.load() != 0; };
    access_methods::ScanHost.pointer_key = access_methods::PointerCurrentKey;
}

void PointerPortsClose() { pointer_port_close(); }

}  // namespace device
