// The Bluetooth module driver: port choice, the line reader, the event thread with the reply
// parser, reset and configuration, link selection, calls, closing links, pairing, inquiry,
// gains and the connection worker.
#include "BTModule.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "bt_devices.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/trace.h"

namespace comm {

// Drives two Bluetooth modules over serial ports with text commands. A reader thread cuts incoming
// bytes into lines; an event thread gives each line to the reply parser, then to the attached
// profile, and keeps leftover command-mode lines for reading the configuration. Callers send a
// command, then wait on m_reply or poll fields the parser sets. m_link is the one attached
// profile; m_selected says where bytes go, 255 meaning command mode and lower numbers a link.
// Commands are dropped until BtModuleOpen has opened the port. A worker thread calls the last
// device again after its link drops.
BtServices BtHost;
std::atomic<uint8_t> g_btModulePresent{0};

// Never destroyed by static destructors: the exit path closes them.
BTModule& g_btModuleA = *new BTModule(1, 0x1FF);
// The second argument is the mask BtModuleCall tests a link's profiles against. 0xFD lacks the
// bits 0x02 and 0x100 that module A's 0x1FF has, so a link with only those bits is refused here.
BTModule& g_btModuleB = *new BTModule(2, 0xFD);

// Any number but 2 gives module A.
BTModule& BtModuleByNumber(int number) { return number == 2 ? g_btModuleB : g_btModuleA; }

namespace {

constexpr uint8_t kXon = 17, kXoff = 19;
constexpr size_t kLineMax = 1024;
constexpr plat::Millis kEventStopMs = 3000;

char module_letter(const BTModule& m) { return m.m_number == 2 ? 'B' : 'A'; }

// A callback that is not set in BtHost reads as false here and in suspended(), so a host without
// callbacks runs as having no board and never suspended.
bool bt_board() { return BtHost.bluetooth_board && BtHost.bluetooth_board(); }
bool suspended() { return BtHost.suspended && BtHost.suspended(); }
void idle_step() {
    if (BtHost.idle) BtHost.idle();
}

// Waits in 10 ms steps until done() holds, for at most steps x 10 ms of the clock (a step that
// sleeps longer on a busy host does not stretch the bound); true when it held.
template <typename F>
bool poll_10ms(int steps, F done) {
    // The condition is tested before the first sleep and once more at the deadline, so one that
    // came true during the last sleep still counts. 500 steps make 5 s, 2000 steps 20 s.
    const plat::Millis until = plat::now_ms() + plat::Millis{steps} * 10;
    while (!done()) {
        if (plat::now_ms() >= until) return done();
        plat::sleep_ms(10);
    }
    return true;
}

// The reply event signalled within ms (an event's wait gives kWaitObject0 for that, not true).
bool replied(BTModule& m, plat::Millis ms) { return m.m_reply.wait(ms) == plat::kWaitObject0; }

constexpr std::string_view kMessagePrompt = "> ";

// Called on the reader thread. The line is in the queue before the wake is set, and the event loop
// empties the whole queue after a wake, so several lines may share one signal.
void post_line(BTModule& m, BtLine&& line) {
    BtTraceLine(m.m_port, false, line.text.data(), line.text.size());
    {
        std::lock_guard<std::mutex> lk(m.m_eventLock);
        m.m_events.push_back(std::move(line));
    }
    m.m_eventWake.set();
}

// A clear carrier detect bit means data mode, a set one command mode.
bool read_data_mode(BTModule& m) { return (m.m_hComm.modem_status() & plat::kModemCd) == 0; }

// Body of the reader thread, running until m_shutdown. It signals m_reply once the starting mode
// is known, which open_port waits for. A line is posted at its LF, at a lone CR, at the size
// limit, at a mode change or as a bare message prompt.
void reader_loop(BTModule& m) {
    m.m_readerStopped = 0;
    m.m_hComm.purge();
    m.m_hComm.set_dtr(false);
    m.m_dataMode = read_data_mode(m) ? 1 : 0;
    BTProfile* link = m.m_link.load();
    // A port that starts in data mode takes the attached link's number, or 0 when no link is
    // attached; command mode is 255.
    m.m_selected = m.m_dataMode ? (link ? link->m_linkId.load() : 0) : 255;
    BtLine cur;
    cur.data_mode = m.m_dataMode;
    m.m_reply.set();
    while (!m.m_shutdown.load()) {
        if (suspended()) {
            // Waiting on m_stop instead of sleeping lets stop_event_thread cut the pause short.
            m.m_stop.wait(100);
            continue;
        }
        const plat::SerialWait ev = m.m_hComm.wait_readable(plat::kInfinite);
        if (m.m_shutdown.load()) break;
        if (ev == plat::SerialWait::Error) {
            // The pause keeps a port that goes on failing from spinning this thread.
            m.m_stop.wait(100);
            continue;
        }
        if (ev == plat::SerialWait::ModemChanged) {
            const uint8_t mode = read_data_mode(m) ? 1 : 0;
            if (mode != m.m_dataMode.load()) {
                m.m_dataMode = mode;
                // A partial line of the other mode goes as it stands.
                if (!cur.text.empty() && cur.data_mode != mode) post_line(m, std::move(cur));
                cur = BtLine{};
                cur.data_mode = mode;
            }
            continue;
        }
        if (ev != plat::SerialWait::Readable) continue;
        uint8_t buf[10];
        for (;;) {
            const int64_t n = m.m_hComm.read(buf, sizeof buf);
            if (n <= 0) break;
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t b = buf[i];
                link = m.m_link.load();
                // Only a computer link treats these two bytes as flow control and takes them out
                // of the stream; on other links they stay in the data.
                if (link && (link->m_profiles & BT_COMPUTER) && (b == kXon || b == kXoff)) {
                    link->m_flowStop = b == kXoff ? 1 : 0;
                    plat::trace("bt", "computer flow %s", b == kXoff ? "stop" : "go");
                    continue;
                }
                // The CR can be judged only when the next byte arrives. With "OK", CR, "A" the CR
                // is dropped, "OK" is posted and "A" starts a new line; with "OK", CR, LF the line
                // goes up with both end bytes.
                if (!cur.text.empty() && cur.text.back() == '\r' && b != '\n') {
                    // A lone CR ends its line before the byte after it.
                    cur.text.pop_back();
                    const uint8_t mode = cur.data_mode;
                    post_line(m, std::move(cur));
                    cur = BtLine{};
                    cur.data_mode = mode;
                }
                // A line belongs to the mode that held at its first byte, and that mode later
                // decides whether an unclaimed line is kept.
                if (cur.text.empty()) cur.data_mode = m.m_dataMode.load();
                cur.text += static_cast<char>(b);
                // A line that reaches the buffer's size goes as it stands rather than wrapping
                // over its own beginning.
                if (b == '\n' || cur.text.size() >= kLineMax) {
                    // Saved before the move, since the fresh BtLine would otherwise lose the mode.
                    const uint8_t mode = cur.data_mode;
                    post_line(m, std::move(cur));
                    cur = BtLine{};
                    cur.data_mode = mode;
                }
            }
            m.m_hComm.note_handled(static_cast<size_t>(n));
        }
        // A phone's message prompt ends with no line end: "> " waiting when the port has
        // nothing more goes up as it stands, or the phone and the program would wait on
        // each other until the send times out.
        if (cur.text == kMessagePrompt) {
            const uint8_t mode = cur.data_mode;
            post_line(m, std::move(cur));
            cur = BtLine{};
            cur.data_mode = mode;
        }
    }
    m.m_readerStopped = 1;
}

// A full queue drops its oldest line, so the newest kQueueSlots lines are the ones kept.
void queue_unhandled(BTModule& m, BtLine&& line) {
    std::lock_guard<std::mutex> lk(m.m_queueLock);
    if (m.m_queue.size() >= BTModule::kQueueSlots) m.m_queue.pop_front();
    m.m_queue.push_back(std::move(line));
}

void empty_queue(BTModule& m) {
    std::lock_guard<std::mutex> lk(m.m_queueLock);
    m.m_queue.clear();
}

bool take_queued(BTModule& m, BtLine* out) {
    std::lock_guard<std::mutex> lk(m.m_queueLock);
    if (m.m_queue.empty()) return false;
    *out = std::move(m.m_queue.front());
    m.m_queue.pop_front();
    return true;
}

// Body of the event thread. The first signal on m_reply tells start_event_thread that the loop
// runs. Later signals say only that some reply was parsed, not which one, so a waiter must check
// the field it cares about.
void event_loop(BTModule& m) {
    m.m_reply.set();
    while (!m.m_eventQuit.load()) {
        m.m_eventWake.wait(plat::kInfinite);
        for (;;) {
            BtLine line;
            {
                // The lock covers only the removal. Parsing can wait seconds for a mode change
                // that the reader thread reports, and the reader must be able to post lines
                // meanwhile.
                std::lock_guard<std::mutex> lk(m.m_eventLock);
                if (m.m_events.empty()) break;
                line = std::move(m.m_events.front());
                m.m_events.pop_front();
            }
            if (BtModuleParseReply(m, line.text)) {
                m.m_reply.set();
                continue;
            }
            BTProfile* link = m.m_link.load();
            // The attached profile is offered only what the parser did not claim.
            if (link && link->OnData(line.text.data(), static_cast<int>(line.text.size()))) continue;
            // A data-mode line that nobody took is dropped; command-mode lines stay for
            // BtModuleReadConfig.
            if (!line.data_mode) queue_unhandled(m, std::move(line));
        }
    }
}

void forget_link(BTModule& m) {
    m.m_link = nullptr;
    m.m_selected = 255;
}

// The port of a module: B "COM3:"; A "COM5:" on the Bluetooth board, else a plug-in card named
// by "Drivers\Active\NN" or "COM6:".
std::string choose_port(const BTModule& m) {
    if (m.m_number == 2) return "COM3:";
    if (bt_board()) return "COM5:";
    // Keys 01 to 49 are tried in order and the first fitting card wins. A card without a name does
    // not end the search.
    for (int n = 1; n <= 49; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "Drivers\\Active\\%02d", n);
        plat::RegKey key;
        if (!key.open(plat::RegRoot::LocalMachine, path)) continue;
        std::string pnp, name;
        if (!key.get_string("PnpId", &pnp)) continue;
        // The value is read as the device kept it (at most 100 bytes) and compared over its
        // first 5 characters, whether or not it ends in a NUL.
        pnp = pnp.substr(0, 100);
        if ((pnp.compare(0, 5, "ZYN-B") == 0 || pnp.compare(0, 5, "Elan-") == 0) && key.get_string("Name", &name) &&
            !name.empty())
            return name.substr(0, 16);
    }
    return "COM6:";
}

// The board has a reset line of its own; without the board, RTS takes that part.
void reset_line(BTModule& m, bool on) {
    if (bt_board()) plat::serial_board_line(m.m_port, plat::BoardLine::Reset, on);
    else m.m_hComm.set_rts(on);
}

int module_reset(BTModule& m) {
    reset_line(m, false);
    empty_queue(m);
    // The reset ends any link, and commands sent to 255 would be dropped while another number
    // stood here.
    m.m_selected = 255;
    // Cleared before the reset line is released, so the READY that answers this reset cannot be
    // wiped out.
    m.m_ready = 0;
    plat::sleep_ms(50);
    reset_line(m, true);
    // Up to 200 waits of 10 ms: two seconds of the clock.
    for (const plat::Millis until = plat::now_ms() + 2000; !m.m_ready.load() && plat::now_ms() < until;) {
        // Any reply ends this wait; only m_ready, set by the parser, ends the loop early.
        m.m_reply.wait(10);
        idle_step();
    }
    if (m.m_ready.load()) {
        BtModuleSendCommand(m, "SCO ENABLE\r", 1);
        plat::sleep_ms(100);
        BtModuleSendCommand(m, "PIO SETDIR 180 100\r", 1);
        plat::sleep_ms(100);
    }
    plat::trace("bt", "module %c reset: %s", module_letter(m), m.m_ready.load() ? "ready" : "no answer");
    return m.m_ready.load();
}

void start_event_thread(BTModule& m) {
    m.m_eventQuit = 0;
    auto* t = new plat::Thread;
    BTModule* self = &m;
    // A signal left from earlier would end the wait below before the new loop runs.
    m.m_reply.reset();
    if (!t->start(std::string("bt events ") + module_letter(m), [self] {
            event_loop(*self);
            return 0;
        })) {
        // Returns without waiting, because no loop exists to signal m_reply.
        delete t;
        return;
    }
    m.m_eventThread = t;
    while (!replied(m, 10)) idle_step();
}

// Ends the event thread, then the reader, then closes the port and readies the flags for the next
// open. It joins both threads, so neither of them may call it.
void stop_event_thread(BTModule& m) {
    if (m.m_eventThread) {
        // The flag comes before the wake: the loop looks at it only after a wake and an emptied
        // queue.
        m.m_eventQuit = 1;
        m.m_eventWake.set();
        // The second join has no time limit, so the thread object is not deleted while its thread
        // still runs.
        if (!m.m_eventThread->join(kEventStopMs)) m.m_eventThread->join();
        delete m.m_eventThread;
        m.m_eventThread = nullptr;
    }
    if (m.m_hThread) {
        // The reader may be pausing on m_stop or blocked in an endless port wait, so it needs the
        // flag, the event and the cancelled wait together.
        m.m_shutdown = 1;
        m.m_stop.set();
        m.m_hComm.cancel_wait();
        m.m_hThread->join();
        delete m.m_hThread;
        m.m_hThread = nullptr;
    }
    // The reader uses this port, so closing waits until it has been joined.
    if (m.m_hComm.is_open()) m.m_hComm.close();
    m.m_portIsOpen = 0;
    m.m_shutdown = 0;
    m.m_stop.reset();
    m.m_readerStopped = 1;
    std::lock_guard<std::mutex> lk(m.m_eventLock);
    m.m_events.clear();
}

// Opens the port at 115200 baud and starts the reader, then the event thread. Each failure closes
// the port again, so false leaves no open port behind.
bool open_port(BTModule& m) {
    if (!m.m_hComm.open(m.m_port)) {
        plat::trace("bt", "module %c: %s cannot be opened", module_letter(m), m.m_port.c_str());
        return false;
    }
    plat::SerialLine line;
    line.baud = 115200;
    if (!m.m_hComm.set_line(line)) {
        m.m_hComm.close();
        return false;
    }
    m.m_shutdown = 0;
    // Must come before the thread starts, or the reader's first signal could be lost and the wait
    // below would not end.
    m.m_reply.reset();
    auto* t = new plat::Thread;
    BTModule* self = &m;
    if (!t->start(std::string("bt reader ") + module_letter(m), [self] {
            reader_loop(*self);
            return 0;
        })) {
        delete t;
        m.m_hComm.close();
        return false;
    }
    m.m_hThread = t;
    m.m_portIsOpen = 1;
    while (!replied(m, 10)) idle_step();
    start_event_thread(m);
    return true;
}

// Writes the settings with 200 ms after each command and looks at no reply. BtModuleOpen finds out
// whether they took effect by resetting the module and counting its settings again.
void send_config(BTModule& m) {
    char name[300];
    std::snprintf(name, sizeof name, "SET BT NAME %s\r", BtModelName());
    const char* const before[] = {"SET BT PAGEMODE 0 2800 0\r", "SET BT POWER 20 20 20\r", "SET BT AUTH * 8395\r"};
    for (const char* c : before) {
        BtModuleSendCommand(m, c, 1);
        plat::sleep_ms(200);
    }
    // One command sent in three pieces: only the last carries the CR that ends it, so there is no
    // pause between them.
    BtModuleSendCommand(m, "SET BT CLASS ", 1);
    BtModuleSendCommand(m, "200408", 1);
    BtModuleSendCommand(m, "\r", 1);
    plat::sleep_ms(200);
    const char* const after[] = {"SET BT LAP 1r2p86\r", name, "SET BT ROLE 0 0 2800\r", "SET BT SNIFF 0 20 1 8\r",
                                 "SET CONTROL CD 100 1\r", "SET CONTROL ESCAPE 43 80 1\r", "SET CONTROL CONFIG 11B0\r",
                                 "SET CONTROL ECHO 5\r", "SET PROFILE SPP ON\r"};
    for (const char* c : after) {
        BtModuleSendCommand(m, c, 1);
        plat::sleep_ms(200);
    }
    // Only module A gets this setting; BtModuleReadConfig makes up for it by adding one to module
    // B's count.
    if (m.m_number == 1) {
        BtModuleSendCommand(m, "SET PROFILE HFP ON\r", 1);
        plat::sleep_ms(200);
    }
    for (const char* c : {"SET PROFILE HFP-AG ON\r", "SET PROFILE A2DP SOURCE\r", "SET BT SNIFF\r"}) {
        BtModuleSendCommand(m, c, 1);
        plat::sleep_ms(200);
    }
}

}  // namespace

// ------------------------------------------------------------------ the module object

BTModule::BTModule(int number, uint16_t allowed) : m_number(number), m_allowed(allowed) {}

BTModule::~BTModule() { BtModuleClose(*this, 1); }

// Handed out as a copy made under the lock, because the worker thread reads this text while other
// threads may set it.
std::string BTModule::LastAddress() const {
    std::lock_guard<std::mutex> lk(m_textLock);
    return m_lastAddress;
}

void BTModule::SetLastAddress(const std::string& address) {
    std::lock_guard<std::mutex> lk(m_textLock);
    m_lastAddress = address.substr(0, BT_ADDR_LEN);
}

std::string BTModule::PendingPair() const {
    std::lock_guard<std::mutex> lk(m_textLock);
    return m_pendingPair;
}

bool BtHardwareAbsent() { return !bt_board(); }

// send_config writes this name and BtModuleReadConfig hands it to the line parser, so both must
// see the same text.
const char* BtModelName() { return bt_board() ? "ZYN Tolvern" : "ZYN Tolvern Lite"; }

// ------------------------------------------------------------------ sending and selecting

void BtModuleSendRaw(BTModule& m, const void* bytes, int count, int link_id) {
    // Bytes are dropped without notice when the port is closed or link_id is not the selected
    // number, so callers select first. A count of 0 or less means zero-terminated text.
    if (!m.m_portIsOpen.load()) return;
    m.m_syntaxError = 0;
    if (m.m_selected.load() != link_id) return;
    const size_t n = count > 0 ? static_cast<size_t>(count) : std::strlen(static_cast<const char*>(bytes));
    if (n == 0) return;
    // Waits up to 20 s for the module to allow sending; the port closing ends the wait too.
    poll_10ms(2000, [&] { return (m.m_hComm.modem_status() & plat::kModemCts) != 0 || !m.m_portIsOpen.load(); });
    BtTraceLine(m.m_port, true, static_cast<const char*>(bytes), n);
    m.m_hComm.write(bytes, n);
}

void BtModuleSendCommand(BTModule& m, const char* text, int command_mode) {
    if (!m.m_portIsOpen.load()) return;
    BTProfile* link = m.m_link.load();
    // Without an attached link, link data would have no number, so it goes out as a command.
    BtModuleSendRaw(m, text, 0, command_mode ? 255 : (link ? link->LinkId() : 255));
}

// Passes through command mode on the way from one link to another: going from 1 to 2 escapes to
// 255, then sends SELECT 2. Success is not returned; m_selected tells where it ended.
void BtModuleSelectLink(BTModule& m, int id) {
    if (m.m_selected.load() == id) return;
    if (m.m_selected.load() < 255) {
        // The module's escape to command mode: DTR raised for 50 ms.
        m.m_hComm.set_dtr(true);
        plat::sleep_ms(50);
        m.m_hComm.set_dtr(false);
        // Relies on the reader thread, which updates m_dataMode when the modem line changes.
        // Command mode counts as reached only then.
        if (poll_10ms(500, [&] { return !m.m_dataMode.load(); })) m.m_selected = 255;
    }
    if (id < 255) {
        char cmd[32];
        std::snprintf(cmd, sizeof cmd, "SELECT %d\r", id);
        BtModuleSendRaw(m, cmd, 0, 255);
        // Set after the send, because BtModuleSendRaw lets the command pass only while 255 is
        // selected.
        m.m_selected = id;
        // No data mode within 5 s means the link was not selected, so the module counts as being
        // in command mode again.
        if (!m.m_dataMode.load() && !poll_10ms(500, [&] { return m.m_dataMode.load() != 0; })) m.m_selected = 255;
    }
}

// ------------------------------------------------------------------ the reply parser

int BtModuleParseReply(BTModule& m, const std::string& line) {
    // Runs on the event thread. Returning 1 claims the line and makes the event loop signal
    // m_reply; returning 0 passes it on to the profile or the queue.
    const BtReply reply = BtClassifyReply(line);
    if (reply == BtReply::None) return 0;
    const BtWords w = BtSplitReply(line, reply);
    const uint8_t module_bit = static_cast<uint8_t>(m.m_number == 2 ? 2 : 1);
    BTProfile* link = m.m_link.load();
    switch (reply) {
    // These need no action, but claiming them keeps them away from the profile and still wakes
    // waiters on m_reply.
    case BtReply::Auth:
    case BtReply::InquiryPartial:
    case BtReply::NameError:
    case BtReply::Ring: return 1;
    case BtReply::Call: {
        const int id = w.count > 0 ? BtLinkId(w.word[0]) : -1;
        if (id >= 0) m.m_callId = id;
        return 1;
    }
    case BtReply::Connect: {
        const int id = w.count > 0 ? BtLinkId(w.word[0]) : -1;
        if (id >= 0 && link) {
            // A link number below 255 means the profile already has a connection, so this CONNECT
            // confirms a further one; otherwise it is the first.
            if (link->m_linkId.load() < 255) {
                link->OnConnectConfirm(id, w.rest_after_first);
            } else {
                link->OnConnect(id);
                if (link->LinkId() == id) {
                    // The module shows data mode on its carrier line; a module that never
                    // does leaves the link unselected after 5 s rather than hanging the parser.
                    if (poll_10ms(500, [&] { return m.m_dataMode.load() != 0; })) m.m_selected = id;
                    else plat::trace("bt", "module %c: no data mode for link %d", module_letter(m), id);
                }
            }
        }
        // Comes last because BtModuleCall goes on as soon as this leaves 1: 1 is calling, 0
        // connected, -1 carrier lost.
        m.m_callState = 0;
        return 1;
    }
    case BtReply::HfpAg:
    case BtReply::Hfp: {
        const int id = w.count > 0 ? BtLinkId(w.word[0]) : -1;
        // READY counts only for the attached link's own number; other hands-free lines go on to
        // the profile's OnData.
        if (link && id >= 0 && id == link->m_linkId.load() && w.count > 1 && w.word[1].rfind("READY", 0) == 0) {
            link->OnReady(1);
            return 1;
        }
        return 0;
    }
    case BtReply::Inquiry: {
        // Lines that arrive after an inquiry ended or was cancelled are claimed but change
        // nothing.
        if (!m.m_inquiryRunning.load()) return 1;
        const BtInquiryLine q = BtParseInquiry(line);
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        // The count line comes first and sizes the table; each device line then fills the next
        // slot. After a count of 3, a fourth device line is ignored.
        if (q.kind == BtInquiryLine::Count) {
            m.m_foundIndex = 0;
            m.m_foundCount = q.count;
            g_BtTables.found.assign(static_cast<size_t>(q.count), BtDeviceRecord{});
        } else if (q.kind == BtInquiryLine::Device && m.m_foundIndex.load() < m.m_foundCount.load()) {
            BtDeviceRecord& r = g_BtTables.found[static_cast<size_t>(m.m_foundIndex.load())];
            r.address = q.address;
            r.profiles = static_cast<uint8_t>(BtClassProfiles(q.class_of_device));
            // Raised only after the record is filled, since BtModuleInquiry stops waiting once the
            // index reaches the count.
            ++m.m_foundIndex;
        }
        return 1;
    }
    case BtReply::Name: {
        if (w.count < 2 || !BtIsAddress(w.word[0])) return 1;
        const std::string& address = w.word[0];
        const std::string name = w.word[1].substr(0, BT_NAME_MAX);
        if (link && link->m_connected.load() && BtSameAddress(link->Address(), address)) {
            link->SetName(name);
            BtDeviceUpdate(address, name.c_str(), link->m_profiles, module_bit, 255, nullptr);
        } else {
            BtDeviceUpdate(address, name.c_str(), 0, 0, 255, nullptr);
        }
        if (m.m_inquiryRunning.load()) {
            std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
            // The loop does not stop at the first match, so a device found twice gets its name in
            // both records.
            for (BtDeviceRecord& r : g_BtTables.found) {
                if (BtSameAddress(r.address, address)) {
                    r.name = name;
                    BtDeviceUpdate(address, nullptr, r.profiles, 0, 255, nullptr);
                }
            }
        }
        return 1;
    }
    case BtReply::NoCarrier: {
        const int id = w.count > 0 ? BtLinkId(w.word[0]) : -1;
        if (link && id >= 0 && id == link->m_linkId.load()) {
            // Remembered before the fields are cleared: the status display is refreshed only if
            // the link had been connected.
            const bool was = link->m_connected.load() != 0;
            link->m_connected = 0;
            link->m_connecting = 0;
            link->m_linkId = 255;
            link->Disconnect();
            link->NoteState(false);
            if (was && BtHost.refresh_status) BtHost.refresh_status();
            forget_link(m);
            m.m_closing = 0;
            // A busy worker is making this very call and will try again by itself, so only an idle
            // or ended one is started.
            if (!m.m_workerBusy.load()) BtModuleWorkerCtl(m, true);
        }
        // Ends the wait in BtModuleCall at once instead of letting it run its full 7 s.
        if (id >= 0 && id == m.m_callId.load()) m.m_callState = -1;
        m.m_linkClosing = 0;
        return 1;
    }
    case BtReply::Pair: {
        // Answers for any address but the one BtModulePair stored are ignored.
        if (w.count >= 2 && BtSameAddress(w.word[0], m.PendingPair())) {
            if (w.word[1] == "OK") m.m_pairOk = 1;
            else if (w.word[1] == "FAIL") m.m_pairFailed = 1;
        }
        return 1;
    }
    case BtReply::Ready: m.m_ready = 1; return 1;
    case BtReply::SyntaxError:
        m.m_syntaxError = 1;
        // This also holds while a call is being set up: link number and m_selected are both 255
        // then, so a refused CALL detaches the profile.
        if (link && link->m_linkId.load() == m.m_selected.load()) {
            link->Reset();
            forget_link(m);
        }
        return 1;
    case BtReply::Wrap: {
        int v[4];
        BtParseBanner(line, v);
        for (int i = 0; i < 4; ++i) m.m_version[i] = v[i];
        return 1;
    }
    case BtReply::None: break;
    }
    return 0;
}

// ------------------------------------------------------------------ configuration

int BtModuleReadConfig(BTModule& m) {
    BTProfile* link = m.m_link.load();
    if (!m.m_ready.load() || !m.m_portIsOpen.load() || (link && link->m_connected.load())) return 0;
    // Old lines must go before SET is sent, or they would be counted as part of this dump.
    empty_queue(m);
    m.m_bConfig = 0;
    BtModuleSelectLink(m, 255);
    BtModuleSendCommand(m, "SET\r", 1);
    const uint8_t module_bit = static_cast<uint8_t>(m.m_number == 2 ? 2 : 1);
    int count = 0;
    bool answered = false;
    for (;;) {
        BtLine line;
        bool got = false;
        // Up to 500 tries of 10 ms for each line: five seconds of the clock.
        for (const plat::Millis until = plat::now_ms() + 5000;;) {
            // The event thread fills this queue. Lines that do not begin with SET are taken out
            // and dropped.
            while (take_queued(m, &line)) {
                if (line.text.compare(0, 3, "SET") == 0) {
                    got = true;
                    break;
                }
            }
            if (got || plat::now_ms() >= until) break;
            plat::sleep_ms(10);
        }
        // Silence before the end mark also ends the dump, and the lines read so far still count.
        if (!got) break;
        answered = true;
        if (BtConfigDumpEnd(line.text)) break;
        const BtConfigLine c = BtParseConfigLine(line.text, BtModelName());
        count += c.points;
        std::lock_guard<std::mutex> lk(m.m_textLock);
        if (!c.pin.empty()) m.m_pin = c.pin;
        if (!c.address.empty()) m.m_ownAddress = c.address;
        if (!c.name.empty()) m.m_name = c.name;
        if (c.has_gain) {
            m.m_gainIn = c.gain_in;
            m.m_gainOut = c.gain_out;
        }
        if (!c.paired.empty()) BtDeviceAddModule(c.paired, module_bit);
    }
    // Module B has no hands-free line to count.
    if (m.m_number == 2) ++count;
    m.m_bConfig = count;
    plat::trace("bt", "module %c configuration count %d", module_letter(m), count);
    if (!answered) plat::trace("bt", "module %c: no answer to SET", module_letter(m));
    return answered ? 1 : 0;
}

// ------------------------------------------------------------------ open and close

int BtModuleOpen(BTModule& m, int reconfigure) {
    // The worker is stopped first, because it could be placing a call while the fields below are
    // reset.
    BtModuleWorkerCtl(m, false);
    m.m_selected = 255;
    m.m_callId = -1;
    m.m_callState = 0;
    m.m_linkClosing = 0;
    m.m_pairOk = m.m_pairFailed = 0;
    m.m_closing = 0;
    m.m_dataMode = 0;
    m.m_ready = 0;
    m.m_syntaxError = 0;
    m.m_workerBusy = m.m_workerHold = m.m_workerStop = 0;
    m.m_link = nullptr;
    m.m_port = choose_port(m);
    // A port that is still open keeps its threads, and the module is only reset.
    if (!m.m_portIsOpen.load() && !open_port(m)) return 0;
    g_btModulePresent = 1;
    plat::sleep_ms(100);
    if (!module_reset(m)) {
        BtModuleClose(m, 0);
        return 0;
    }
    if (reconfigure) {
        // A module that says "READY" but gives no dump at all takes no command (one caught in
        // a boot loop, printing its banner again and again): rewriting its settings cannot
        // verify, and four rounds of it would hold the device's start-up for most of a minute.
        bool answers = BtModuleReadConfig(m) != 0;
        // A count above the full number means module B reports one setting too many. The command
        // without ON takes back the hands-free profile that send_config gives only to module A.
        if (answers && m.m_number == 2 && m.m_bConfig.load() > BT_MOD_NUM_CONFIG) {
            BtModuleSendCommand(m, "SET PROFILE HFP\r", 1);
            plat::sleep_ms(200);
            module_reset(m);
            answers = BtModuleReadConfig(m) != 0;
        }
        // Each round writes the settings, resets the module and counts again. It ends at the full
        // count, after four rounds, or as soon as the module stops answering.
        for (int round = 0; answers && m.m_bConfig.load() < BT_MOD_NUM_CONFIG && round < 4 && m.m_ready.load(); ++round) {
            plat::trace("bt", "module %c configuration round %d", module_letter(m), round + 1);
            send_config(m);
            module_reset(m);
            plat::sleep_ms(200);
            answers = BtModuleReadConfig(m) != 0;
        }
        if (!answers) {
            plat::trace("bt", "module %c does not work: it answers no command", module_letter(m));
            m.m_ready = 0;
        } else if (m.m_bConfig.load() < BT_MOD_NUM_CONFIG) {
            plat::trace("bt", "module %c configuration does not verify (count %d)", module_letter(m), m.m_bConfig.load());
            m.m_ready = 0;
        }
    }
    // The checks above fail the open by clearing m_ready. Without reconfigure, the READY after the
    // reset decides alone.
    if (!m.m_ready.load()) BtModuleClose(m, 0);
    return m.m_ready.load();
}

void BtModuleClose(BTModule& m, int forced) {
    // Stopped before the link goes, so the worker cannot place a new call during the close.
    BtModuleWorkerCtl(m, false);
    // A link closed because the module closes (exit, a failed open) keeps its device's
    // auto-connection: the device is connected again at the next start.
    m.m_keepAutoConnect = 1;
    if (BTProfile* link = m.m_link.load()) link->Disconnect();
    m.m_keepAutoConnect = 0;
    m.m_link = nullptr;
    // Any one of the three is enough, since an open that failed midway may leave only some of
    // them.
    if (m.m_portIsOpen.load() || m.m_eventThread || m.m_hThread) stop_event_thread(m);
    (void)forced;
}

// Here 0 is module A and any other value module B, while BtModuleByNumber gives B only for 2: 1
// means B here and A there.
void BtModuleClose(int module, int forced) { BtModuleClose(module == 0 ? g_btModuleA : g_btModuleB, forced); }

// ------------------------------------------------------------------ calls and links

int BtModuleCall(BTModule& m, BTProfile* link, const uint8_t* extra) {
    // Blocks until the call succeeds or fails and returns 1 only for a connected link. It refuses
    // when another link is connected or the module does not allow any of the profile's bits.
    BTProfile* cur = m.m_link.load();
    if (!link || (cur && cur->m_connected.load()) || !(link->m_profiles & m.m_allowed)) return 0;
    const std::string address = link->Address();
    char cmd[96];
    const uint16_t p = link->m_profiles;
    // The order decides when several bits are set: a profile with both the phone serial and the
    // phone bit is called over RFCOMM. What no test matches is called as HFP-AG.
    if (p & (BT_SERIAL | BT_COMPUTER | BT_SWITCH)) std::snprintf(cmd, sizeof cmd, "CALL %s 1101 RFCOMM\r", address.c_str());
    else if (p & BT_REMOTE) std::snprintf(cmd, sizeof cmd, "CALL %s 17 A2DP\r", address.c_str());
    else if (p & BT_SPEAKER) std::snprintf(cmd, sizeof cmd, "CALL %s 19 A2DP\r", address.c_str());
    else if (p & BT_PHONE_SERIAL) {
        const int ch = link->RfcommChannel();
        // The channel is written in hexadecimal, so 12 goes out as c.
        if (ch) std::snprintf(cmd, sizeof cmd, "CALL %s %x RFCOMM\r", address.c_str(), ch);
        else std::snprintf(cmd, sizeof cmd, "CALL %s 1 RFCOMM\r", address.c_str());
    } else if (p & BT_PHONE) std::snprintf(cmd, sizeof cmd, "CALL %s 111F HFP\r", address.c_str());
    else std::snprintf(cmd, sizeof cmd, "CALL %s 111E HFP-AG\r", address.c_str());
    link->m_module = &m;
    // Attached before the command goes out, because the parser hands the CONNECT reply to m_link.
    m.m_link = link;
    link->Prepare(extra);
    BtModuleSelectLink(m, 255);
    // Set before sending: the event thread may write the answer here as soon as the command is
    // out.
    m.m_callState = 1;
    BtModuleSendCommand(m, cmd, 1);
    m.m_reply.wait(500);
    poll_10ms(700, [&] { return m.m_callState.load() != 1; });
    // Success needs both the CONNECT state and a number from the CALL reply; a timeout leaves the
    // state at 1 and gives -1.
    const int id = m.m_callState.load() == 0 ? m.m_callId.load() : -1;
    m.m_callId = -1;
    if (id != -1) {
        // The line stands, but the profile may still be doing its own setup; it gets up to 10 s.
        poll_10ms(1000, [&] { return !link->m_connecting.load() || link->m_connected.load(); });
        if (link->m_connected.load() && BtProfileIsConnected(link)) {
            plat::sleep_ms(100);
            if (p & (BT_PHONE | BT_PHONE_SERIAL | BT_HEADSET)) link->Prepare(extra);
            // A device with the phone bit alone clears the address, so the worker does not call it
            // again; any other is remembered.
            m.SetLastAddress(p == BT_PHONE ? std::string() : address);
            if (BtDeviceSetAutoConnect(address, 1)) BtDevicesSave(false);
            return 1;
        }
    }
    link->Disconnect();
    forget_link(m);
    plat::trace("bt", "module %c: call of %s failed", module_letter(m), address.c_str());
    return 0;
}

void BtModuleCloseLink(BTModule& m, int id) {
    BTProfile* link = m.m_link.load();
    // Copied now, because the NO CARRIER reply makes the parser detach the link before the end of
    // this function.
    const std::string kept = link ? link->Address() : std::string();
    m.m_linkClosing = 1;
    BtModuleSelectLink(m, 255);
    m.m_closing = 1;
    // The parser starts the worker when the carrier goes. With no address left the worker ends at
    // once, so a link closed on purpose is not called again.
    m.SetLastAddress(std::string());
    char cmd[32];
    std::snprintf(cmd, sizeof cmd, "CLOSE %d\r", id);
    // Only a reply to the CLOSE counts, not one the event still held from before.
    m.m_reply.reset();
    BtModuleSendCommand(m, cmd, 1);
    // After 20 s without a reply the link is given up and the module reset, without rewriting its
    // settings.
    if (!replied(m, 20000)) {
        if (link) link->Disconnect();
        forget_link(m);
        BtModuleOpen(m, 0);
    }
    // Read again, since the parser or the reopening may have detached it. Auto-connection is
    // switched off only if the link is really down and the module itself is not closing.
    link = m.m_link.load();
    if ((!link || !link->m_connected.load()) && !kept.empty() && !m.m_keepAutoConnect.load() &&
        BtDeviceSetAutoConnect(kept, 0))
        BtDevicesSave(false);
}

int BtModulePair(BTModule& m, const std::string& address, const std::string& name, uint16_t profiles) {
    BTProfile* link = m.m_link.load();
    if (link && link->m_connected.load()) return -1;
    m.m_pairOk = m.m_pairFailed = 0;
    {
        std::lock_guard<std::mutex> lk(m.m_textLock);
        // Stored before the command is sent, because the parser compares the answer's address with
        // it.
        m.m_pendingPair = address.substr(0, BT_ADDR_LEN);
    }
    BtModuleSelectLink(m, 255);
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "PAIR %s\r", address.substr(0, BT_ADDR_LEN).c_str());
    BtModuleSendCommand(m, cmd, 1);
    // At most 100 waits of 500 ms, so 50 s; an unrelated reply uses up one of them.
    for (int i = 0; i < 100 && !m.m_pairOk.load() && !m.m_pairFailed.load(); ++i) m.m_reply.wait(500);
    if (!m.m_pairOk.load()) return -1;
    return BtDeviceAdd(address, name, profiles, static_cast<uint8_t>(m.m_number == 2 ? 2 : 1), 255, nullptr);
}

int BtModuleInquiry(BTModule& m, uint16_t wanted, bool with_panel) {
    BTProfile* link = m.m_link.load();
    if (!m.m_portIsOpen.load() || (link && link->m_connected.load())) return -1;
    // Only a caller with a panel can cancel, by an input of 0.
    const auto cancelled = [&] { return with_panel && BtHost.read_input && BtHost.read_input() == 0; };
    if (cancelled()) return -1;
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        g_BtTables.found.clear();
    }
    m.m_foundCount = 0;
    m.m_foundIndex = 0;
    // Set after the table and counters are cleared, because from here on the parser fills them.
    m.m_inquiryRunning = 1;
    BtModuleSelectLink(m, 255);
    BtModuleSendCommand(m, "INQUIRY 8\r", 1);
    int result = -1;
    for (int i = 0; i < 2000; ++i) {
        m.m_reply.wait(100);
        if (m.m_foundCount.load() != 0 && m.m_foundIndex.load() >= m.m_foundCount.load()) break;
        idle_step();
        if (cancelled()) {
            m.m_inquiryRunning = 0;
            return -1;
        }
    }
    // Fewer devices than announced means the wait ran out: with 5 announced and 3 received the
    // result is 3, and no names are asked.
    if (m.m_foundIndex.load() < m.m_foundCount.load()) {
        result = m.m_foundIndex.load();
    } else {
        // The addresses are copied so the device lock is free during the waits below; the parser
        // needs that lock on its own thread to store each name.
        std::vector<std::string> ask;
        {
            std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
            for (const BtDeviceRecord& r : g_BtTables.found)
                if (!wanted || (r.profiles & wanted)) ask.push_back(r.address);
        }
        for (const std::string& a : ask) {
            char cmd[64];
            std::snprintf(cmd, sizeof cmd, "NAME %s\r", a.c_str());
            // An earlier reply must not pass for the answer to this NAME.
            m.m_reply.reset();
            BtModuleSendCommand(m, cmd, 1);
            // One name answer a device; a module that never answers gives up after 20 s.
            for (int k = 0; k < 200 && !replied(m, 100); ++k) {
                if (cancelled()) {
                    m.m_inquiryRunning = 0;
                    return -1;
                }
            }
        }
        result = m.m_foundCount.load();
    }
    m.m_inquiryRunning = 0;
    plat::trace("bt", "module %c inquiry found %d", module_letter(m), result);
    return result;
}

void BtModuleSetGain(BTModule& m, int input, int output) {
    if (input == m.m_gainIn.load() && output == m.m_gainOut.load()) return;
    BTProfile* link = m.m_link.load();
    // Leaving data mode would interrupt the link. The new gain is not remembered either, so a
    // later call with the same values tries again.
    if (link && link->m_connected.load() && m.m_selected.load() == link->LinkId()) return;
    if (m.m_portIsOpen.load()) BtModuleSelectLink(m, 255);
    char cmd[64];
    // Both gains go out in hexadecimal: 10 is sent as a.
    std::snprintf(cmd, sizeof cmd, "SET CONTROL GAIN %x %x DEFAULT\r", static_cast<unsigned>(input), static_cast<unsigned>(output));
    BtModuleSendCommand(m, cmd, 1);
    m.m_gainIn = input;
    m.m_gainOut = output;
}

void BtModuleSetGain(int module, int input, int output) {
    BtModuleSetGain(module == 0 ? g_btModuleA : g_btModuleB, input, output);
}

void BtModuleUnpair(BTModule& m, const std::string& address) {
    BTProfile* link = m.m_link.load();
    if (address.empty() || (link && link->m_connected.load() && m.m_selected.load() == link->LinkId())) return;
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "SET BT PAIR %s\r", address.substr(0, BT_ADDR_LEN).c_str());
    BtModuleSelectLink(m, 255);
    BtModuleSendCommand(m, cmd, 1);
}

void BtModuleSetLastAddress(BTModule& m, const char* address) { m.SetLastAddress(address ? address : ""); }

bool BtModuleBusy(BTModule& m) {
    BTProfile* link = m.m_link.load();
    return link && BtProfileIsConnected(link);
}

uint16_t BtModuleConnectedProfile(BTModule& m) {
    BTProfile* link = m.m_link.load();
    return link && BtProfileIsConnected(link) ? link->m_profiles : 0;
}

// The hold is set before the wait, so the worker pauses at its next round. A call in progress is
// waited out, and the pause lasts until BtModuleReleaseWorker.
void BtModuleHoldWorker(BTModule& m) {
    m.m_workerHold = 1;
    while (m.m_workerBusy.load()) plat::sleep_ms(10);
}

void BtModuleReleaseWorker(BTModule& m) { m.m_workerHold = 0; }

void BtModuleSetBreak(BTModule& m, bool on) {
    if (m.m_portIsOpen.load()) {
        if (on) {
            m.m_hComm.set_dtr(true);
            m.m_hComm.set_rts(true);
        } else {
            m.m_hComm.set_dtr(false);
        }
        m.m_hComm.set_break(on);
    }
}

// The two directions mirror each other: break is lifted before power comes on and set after power
// goes off, with 100 ms to settle. Without the board nothing happens.
void BtModulesPower(bool on) {
    if (BtHardwareAbsent()) return;
    if (on) {
        BtModuleSetBreak(g_btModuleA, false);
        BtModuleSetBreak(g_btModuleB, false);
        plat::serial_board_line("COM5:", plat::BoardLine::Power, true);
        plat::sleep_ms(100);
    } else {
        plat::serial_board_line("COM5:", plat::BoardLine::Power, false);
        BtModuleSetBreak(g_btModuleA, true);
        BtModuleSetBreak(g_btModuleB, true);
        plat::sleep_ms(100);
    }
}

// ------------------------------------------------------------------ the connection worker

void BtModuleWorkerCtl(BTModule& m, bool start) {
    // Starting does nothing when the port is closed, a link is connected or a worker runs.
    // Stopping blocks until the worker has ended, so the worker must not ask for it.
    std::lock_guard<std::mutex> guard(m.m_workerLock);
    if (!start) {
        if (!m.m_worker) return;
        m.m_workerStop = 1;
        m.m_workerWake.set();
        if (!m.m_worker->join(5000)) m.m_worker->join();
        delete m.m_worker;
        m.m_worker = nullptr;
        m.m_workerStop = 0;
        m.m_workerBusy = 0;
        m.m_workerWake.reset();
        return;
    }
    BTProfile* link = m.m_link.load();
    if (!m.m_portIsOpen.load() || (link && link->m_connected.load())) return;
    if (m.m_worker) {
        if (m.m_worker->running()) return;
        // A worker that ended by itself leaves its thread object behind; it is joined and freed
        // before a new one takes its place.
        m.m_worker->join();
        delete m.m_worker;
        m.m_worker = nullptr;
    }
    m.m_workerStop = 0;
    auto* t = new plat::Thread;
    BTModule* self = &m;
    if (!t->start(std::string("bt worker ") + module_letter(m), [self] {
            BTModule& w = *self;
            const uint8_t bit = static_cast<uint8_t>(w.m_number == 2 ? 2 : 1);
            while (!w.m_workerStop.load()) {
                if (suspended() || w.m_workerHold.load()) {
                    w.m_workerWake.wait(10);
                    continue;
                }
                w.m_workerBusy = 1;
                BTProfile* cur = w.m_link.load();
                const std::string last = w.LastAddress();
                // Nothing is left to do once a link is connected or no address is remembered.
                if ((cur && cur->m_connected.load()) || last.empty()) break;
                BtDeviceRecord r;
                if (BtDeviceFind(last, bit, &r) >= 0) {
                    // Without an idle profile object for the device this round makes no call, and
                    // the next one looks again.
                    if (BTProfile* l = BtFindIdleProfile(r.profiles)) {
                        l->SetAddress(r.address);
                        if (BtModuleCall(w, l, r.link_data)) {
                            plat::sleep_ms(100);
                            // A link can drop right after connecting, so it must still stand after
                            // 100 ms before the worker ends.
                            if (l->m_connected.load()) {
                                l->SetName(r.name);
                                break;
                            }
                        }
                    }
                }
                // Cleared during the pause of up to 1 s between tries, so BtModuleHoldWorker can
                // return meanwhile.
                w.m_workerBusy = 0;
                for (int i = 0; i < 10 && !w.m_workerStop.load() && !suspended(); ++i) w.m_workerWake.wait(100);
            }
            // The breaks above leave the loop with the flag still set, and BtModuleHoldWorker
            // would wait on it without end.
            w.m_workerBusy = 0;
            return 0;
        })) {
        delete t;
        return;
    }
    m.m_worker = t;
}

}  // namespace comm
