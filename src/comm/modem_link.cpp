// The modem card's AT link: reader, event thread and commands (modem_link.h).
#include "modem_link.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>

#include "device/serial.h"
#include "platform/files.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace comm {

namespace {

constexpr plat::Millis kHelloMs = 1000;
constexpr int kHelloTries = 3;
constexpr plat::Millis kShortMs = 3000;      // settings, call control
constexpr plat::Millis kMessageMs = 60000;   // the message storage
constexpr plat::Millis kRssiPeriodMs = 5000;
constexpr plat::Millis kCallPollMs = 500;
constexpr plat::Millis kStepMs = 100;        // the reader's pause while the port fails
constexpr size_t kMaxQueued = 64;            // unsolicited lines waiting for the event thread
constexpr size_t kMaxInfoLines = 4096;       // lines of one answer (a full list is 2 x 1024)
// Each piece goes out as hex text, so 128 bytes make 256 digits inside one command line.
constexpr size_t kFirmwarePiece = 128;
constexpr int kModemBaud = 115200;
constexpr int kDefaultCardType = 9;

// Travels through the same queue as the modem's lines, so the event thread learns of a failed port
// in order. The leading \x01 sets it apart from result text; the escape ends there because g is
// not a hexadecimal digit.
const char* const kGoneLine = "\x01gone";

}  // namespace

// State shared by the port's reader thread, the threads that issue commands and the event thread.
// A command's caller sets up the fields under m, writes to the port and waits on done; the reader
// fills in the answer and sets done. The call fields further down belong to following calls and
// take no part in that exchange.
struct ModemLink::Impl : public device::SerialPort {
    ModemLink* owner = nullptr;
    std::string port_name;   // "COM2"

    // The command in hand (guarded by m).
    std::mutex m;
    // True from the moment a command is set up until its final answer, its timeout or Close. While
    // it is false, answer lines from the modem are dropped.
    bool pending = false;
    // Set for SmsSend's first phase only. It decides whether "> " is taken as a prompt or as the
    // start of an ordinary line.
    bool want_prompt = false;
    // Set for commands beginning with ATD, where NO CARRIER, BUSY and the like are the final
    // answer instead of just news.
    bool dialling = false;
    bool got_prompt = false;
    int result = kModemOk;
    std::vector<std::string> info;
    // Set by the reader for a final answer or a prompt, and by Close for a cancelled command. The
    // waiter tells these apart by result and got_prompt.
    plat::Event done{false, false};
    plat::RecursiveLock command_lock;   // one command at a time

    // Lines for the event thread (guarded by m).
    std::deque<std::string> queue;
    bool overflow_traced = false;
    plat::Event wake{false, false};
    std::unique_ptr<plat::Thread> events;
    std::atomic<bool> stopping{false};

    std::mutex cb_m;
    Callback callback;

    // The event thread's view of the calls.
    int call_id = 0;
    // The stat of the last +CLCC poll: 0 active, 1 held, 2 dialling, 3 alerting, 4 incoming, 5
    // waiting. Notices are raised by comparing it with the new value.
    int call_stat = -1;   // -1 none
    bool call_poll = false;
    // Cleared by the first ERROR answer to AT+CLCC and set again by Open. Once it is false, calls
    // are followed from RING and the NO CARRIER family alone.
    bool clcc_works = true;
    std::string clip_number;
    // Limits the gone notice to one for each Open.
    bool gone_sent = false;

    // The unfinished line. It outlives a single read, because a read can end in the middle of a
    // line.
    std::string line_buf;
    bool line_too_long = false;

    void ReaderLoop() override;
    void Receive(const char* data, size_t n);
    void HandleLine(const std::string& line);
    void Enqueue(const std::string& line);
    int EventLoop();
    void Unsolicited(const std::string& line);
    void PollCalls(bool busy_hint);
    void Notify(const ModemNotice& n);
    void Rssi();
};

// The callback is copied under the lock and run outside it, so it may call SetCallback itself
// without deadlock. A callback that was just replaced can therefore still receive a notice already
// on its way. The event thread's notices arrive here, and so do those of FirmwareDownload, on its
// caller's thread.
void ModemLink::Impl::Notify(const ModemNotice& n) {
    Callback cb;
    {
        std::lock_guard<std::mutex> g(cb_m);
        cb = callback;
    }
    if (cb) cb(n);
}

void ModemLink::Impl::ReaderLoop() {
    bool failed = false;
    while (!m_shutdown.load()) {
        const plat::SerialWait event = m_hComm.wait_readable(plat::kInfinite);
        if (m_shutdown.load()) break;
        // A read that fails is the port failing too: the card is gone, not merely quiet.
        bool broken = event == plat::SerialWait::Error;
        if (event == plat::SerialWait::Readable) {
            char buf[256];
            // Reads until nothing is left, so one wake-up handles a whole burst.
            for (;;) {
                const int64_t n = m_hComm.read(buf, sizeof buf);
                if (n < 0) broken = true;
                if (n <= 0) break;
                Receive(buf, static_cast<size_t>(n));
                m_hComm.note_handled(static_cast<size_t>(n));
            }
        }
        if (!broken) continue;
        // Only the first failure is traced and queued; the loop itself goes on until shutdown.
        if (!failed) {
            failed = true;
            plat::trace("modem", "%s: the port failed", port_name.c_str());
            Enqueue(kGoneLine);
        }
        // A failing wait can return at once, so this pause keeps the loop from spinning.
        m_stop.wait(kStepMs);
    }
}

// Cuts bytes into lines at either CR or LF. The second half of a CR LF pair finds line_buf empty
// and yields no line, and neither do the blank lines around an answer.
void ModemLink::Impl::Receive(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\r' || c == '\n') {
            if (line_too_long) {
                plat::trace("modem", "%s: a line over %zu bytes dropped", port_name.c_str(), kModemMaxLine);
                line_too_long = false;
            } else if (!line_buf.empty()) {
                HandleLine(line_buf);
            }
            line_buf.clear();
            continue;
        }
        if (line_too_long) continue;
        // A line of exactly kModemMaxLine bytes still passes. One more byte discards what was
        // collected, and the rest is skipped up to the line end, so the tail is not mistaken for a
        // line of its own.
        if (line_buf.size() >= kModemMaxLine) {
            line_too_long = true;
            line_buf.clear();
            continue;
        }
        line_buf += c;
        // The message prompt comes without a line end.
        if (line_buf == "> ") {
            bool wanted;
            {
                std::lock_guard<std::mutex> g(m);
                // The lock is released before HandleLine, which takes m itself. When no prompt is
                // wanted, "> " stays in line_buf as the start of a normal line.
                wanted = pending && want_prompt;
            }
            if (wanted) {
                HandleLine(line_buf);
                line_buf.clear();
            }
        }
    }
}

// Routes one line, either to the command in hand or to the event thread's queue. It runs on the
// reader thread and must not issue a command: the answer could only be read by the thread that
// would be waiting for it.
void ModemLink::Impl::HandleLine(const std::string& line) {
    owner->lines_read_.fetch_add(1);
    plat::trace("line", "%s rx \"%s\"", port_name.c_str(), ModemLineForTrace(line).c_str());
    const ModemLine kind = ModemClassify(line);
    std::unique_lock<std::mutex> g(m);
    switch (kind) {
    case ModemLine::Empty:
        return;
    case ModemLine::Ring:
    case ModemLine::Clip:
    case ModemLine::Cmti:
        // These are news even in the middle of a command: a RING between AT+CSQ and its OK goes to
        // the queue and stays out of that command's info. The unlock comes first because Enqueue
        // locks m, which is not recursive.
        g.unlock();
        Enqueue(line);
        return;
    case ModemLine::NoCarrier:
    case ModemLine::Busy:
    case ModemLine::NoAnswer:
    case ModemLine::NoDialtone:
        // The final answer of a dial, and news for the calls either way.
        if (pending && dialling) {
            // Only a dial ends here. With another command in hand, such as AT+CSQ, the line is
            // just queued and the command keeps waiting for its own OK or ERROR.
            pending = false;
            result = kModemError;
            done.set();
        }
        g.unlock();
        Enqueue(line);
        return;
    case ModemLine::Ok:
    case ModemLine::Error:
        // A final answer with no command in hand is ignored.
        if (pending) {
            pending = false;
            result = kind == ModemLine::Ok ? kModemOk : kModemError;
            done.set();
        }
        return;
    case ModemLine::Prompt:
        if (pending && want_prompt) {
            // pending stays true, since the prompt is only the halfway mark: the OK or ERROR after
            // the message body ends the command.
            got_prompt = true;
            done.set();
        }
        return;
    case ModemLine::Info:
        // Lines past the limit are dropped, but the command still completes with its final answer.
        if (pending && info.size() < kMaxInfoLines) info.push_back(line);
        return;
    }
}

void ModemLink::Impl::Enqueue(const std::string& line) {
    {
        std::lock_guard<std::mutex> g(m);
        // Bounds the memory a flooding modem can take. The newest line is the one dropped, and the
        // trace is written once per flood: the flag clears when a line fits again.
        if (queue.size() >= kMaxQueued) {
            if (!overflow_traced) plat::trace("modem", "%s: reports dropped: the modem floods", port_name.c_str());
            overflow_traced = true;
            return;
        }
        overflow_traced = false;
        queue.push_back(line);
    }
    // Set after the push, so an event thread that wakes finds the line.
    wake.set();
}

// Polls signal and registration. The two are independent: without a bars value the registration is
// still asked for.
void ModemLink::Impl::Rssi() {
    int bars = 0;
    if (owner->RssiBars(&bars) == kModemOk) {
        ModemNotice n;
        n.type = kNoticeRssi;
        n.v[0] = bars;
        Notify(n);
    }
    // The registration: 1 home, 5 roaming; anything else is out of service.
    std::vector<std::string> info;
    if (owner->Command("AT+CREG?", kShortMs, &info) != kModemOk) return;
    for (const std::string& l : info) {
        std::vector<std::string> f;
        long stat = 0;
        if (l.rfind("+CREG:", 0) != 0 || !ModemSplitFields(l, &f) || f.size() < 2 || !ModemFieldInt(f[1], 0, 9, &stat))
            continue;
        ModemNotice n;
        n.type = kNoticeNetwork;
        // The second field of +CREG is the registration. For example 1 gives v = {0, 1, 0}, 5
        // gives {0, 5, 1} and 2, searching, gives {1, 2, 0}.
        n.v[0] = stat == 1 || stat == 5 ? 0 : 1;
        n.v[1] = static_cast<int>(stat);
        n.v[2] = stat == 5 ? 1 : 0;
        Notify(n);
    }
}

// Asks AT+CLCC and reports what changed for the first voice call. busy_hint: the modem said
// BUSY or NO ANSWER, so a call that is gone failed rather than ended.
void ModemLink::Impl::PollCalls(bool busy_hint) {
    std::vector<std::string> info;
    const int r = clcc_works ? owner->Command("AT+CLCC", kShortMs, &info) : kModemError;
    // An ERROR is taken to mean the modem lacks the command, so it is not sent again until the
    // next Open.
    if (r == kModemError && clcc_works) {
        clcc_works = false;
        plat::trace("modem", "%s: no call list, following RING and NO CARRIER", port_name.c_str());
    }
    // Silence says nothing about the call, so the known state is kept and a later poll decides.
    if (r == kModemTimeout) return;
    ModemCall call;
    bool found = false;
    for (const std::string& l : info) {
        ModemCall c;
        // Mode 0 is a voice call; data and fax entries in the list are passed over.
        if (ModemParseClcc(l, &c) && c.mode == 0) {
            call = c;
            found = true;
            break;
        }
    }
    const auto state = [&](int id, int st, const std::string& number) {
        ModemNotice n;
        n.type = kNoticeCallState;
        n.v[0] = id;
        n.v[1] = st;
        n.text = number;
        Notify(n);
    };
    if (!clcc_works) return;
    if (!found) {
        // Reported only if an earlier poll or ring had seen a call, so polling an idle modem
        // raises no notices.
        if (call_stat >= 0) state(call_id, busy_hint ? kCallFailed : kCallEnded, "");
        call_stat = -1;
        call_poll = false;
        clip_number.clear();
        return;
    }
    // The old state is kept so that each branch reports a change and not every poll. A dialled
    // call that goes through stat 2, 3, 0 gives Outgoing at 2, nothing at 3, then Connecting and
    // Connected at 0; once it leaves the list, Ended follows, or Failed with the hint.
    const int old = call_stat;
    call_id = call.id;
    call_stat = call.stat;
    call_poll = true;
    if (call.stat == 4 || call.stat == 5) {
        // The list may omit the number, in which case the one from the last +CLIP line serves.
        if (old != 4 && old != 5) state(call.id, kCallIncoming, call.number.empty() ? clip_number : call.number);
    } else if (call.stat == 2 || call.stat == 3) {
        if (old < 0) state(call.id, kCallOutgoing, "");
    } else if (call.stat == 0 && old != 0) {
        state(call.id, kCallConnecting, "");
        state(call.id, kCallConnected, "");
    }
}

// Turns one queued line into notices. It runs on the event thread, so it may issue commands and
// wait: the reader stays free to deliver their answers.
void ModemLink::Impl::Unsolicited(const std::string& line) {
    if (line == kGoneLine) {
        if (!gone_sent) {
            gone_sent = true;
            ModemNotice n;
            n.type = kNoticeGone;
            Notify(n);
        }
        return;
    }
    const ModemLine kind = ModemClassify(line);
    if (kind == ModemLine::Cmti) {
        int index = 0, used = 0, total = 0;
        // The index only proves that the line is well formed. The notice carries the storage
        // counts, which have to be asked for.
        if (!ModemParseCmti(line, &index)) return;
        if (owner->SmsStatus(&used, &total) != kModemOk) return;
        ModemNotice n;
        n.type = kNoticeSmsStatus;
        n.v[0] = used;
        n.v[1] = total;
        n.v[2] = 1;
        Notify(n);
        return;
    }
    if (kind == ModemLine::Clip) {
        std::string number;
        if (ModemParseClip(line, &number)) clip_number = number;
    }
    if (kind == ModemLine::Ring || kind == ModemLine::Clip) {
        if (clcc_works) {
            PollCalls(false);
            // Checked again because PollCalls may just have found that the modem has no call list.
            // The same line is then handled by the fallback below, so the first ring is not lost.
            if (clcc_works) return;
        }
        // A modem without a call list: the ring is the incoming call.
        if (call_stat < 0 && kind == ModemLine::Ring) {
            call_stat = 4;
            call_id = 1;
            ModemNotice n;
            n.type = kNoticeCallState;
            n.v[0] = 1;
            n.v[1] = kCallIncoming;
            n.text = clip_number;
            Notify(n);
        }
        return;
    }
    if (kind == ModemLine::NoCarrier || kind == ModemLine::Busy || kind == ModemLine::NoAnswer ||
        kind == ModemLine::NoDialtone) {
        const bool failed = kind != ModemLine::NoCarrier;
        if (clcc_works) {
            PollCalls(failed);
            if (clcc_works) return;
        }
        // BUSY, NO ANSWER and NO DIALTONE are reported even with no call on record, as after a
        // dial that never got through. A bare NO CARRIER is reported only if a call was known.
        if (call_stat >= 0 || failed) {
            ModemNotice n;
            n.type = kNoticeCallState;
            n.v[0] = call_id;
            n.v[1] = failed ? kCallFailed : kCallEnded;
            Notify(n);
        }
        call_stat = -1;
        clip_number.clear();
    }
}

// The event thread: polls the signal every 5 s and a live call every 500 ms, empties the queue,
// then sleeps until the next poll is due or wake is set. The first pass polls the signal at once.
int ModemLink::Impl::EventLoop() {
    plat::Millis next_rssi = plat::now_ms();
    plat::Millis next_call = plat::now_ms() + kCallPollMs;
    while (!stopping.load()) {
        const plat::Millis now = plat::now_ms();
        if (now >= next_rssi) {
            Rssi();
            next_rssi = plat::now_ms() + kRssiPeriodMs;
        }
        // The clock is read afresh because Rssi may have waited seconds for the modem. While no
        // call is followed next_call is not advanced, so it lies in the past and the first poll
        // after Dial comes without delay.
        if (call_poll && clcc_works && plat::now_ms() >= next_call) {
            PollCalls(false);
            next_call = plat::now_ms() + kCallPollMs;
        }
        for (;;) {
            std::string line;
            {
                std::lock_guard<std::mutex> g(m);
                // The lock covers only the removal; Unsolicited runs without it, because its
                // commands need m.
                if (queue.empty() || stopping.load()) break;
                line = std::move(queue.front());
                queue.pop_front();
            }
            Unsolicited(line);
        }
        if (stopping.load()) break;
        plat::Millis until = next_rssi;
        // With the signal due in 4000 ms and the call in 300 ms, the wait is 300 ms.
        if (call_poll && clcc_works && next_call < until) until = next_call;
        const plat::Millis left = until > plat::now_ms() ? until - plat::now_ms() : 0;
        wake.wait(left);
    }
    return 0;
}

ModemLink::ModemLink() : impl_(new Impl) { impl_->owner = this; }

ModemLink::~ModemLink() {
    Close();
    delete impl_;
}

ModemLink& TheModemLink() {
    // Never destroyed by a static destructor: the program's exit closes it.
    static ModemLink& link = *new ModemLink;
    return link;
}

void ModemLink::SetCallback(Callback cb) {
    std::lock_guard<std::mutex> g(impl_->cb_m);
    impl_->callback = std::move(cb);
}

// A missing value, or one that is not a number from 0 to 999, gives the default 9.
int ModemLink::CardType() {
    const std::string v = plat::host_config_value("ModemCardType");
    long type = 0;
    if (!v.empty() && ModemFieldInt(v, 0, 999, &type)) return static_cast<int>(type);
    return kDefaultCardType;
}

// Closes an earlier link first, so it can be called again to reconnect.
int ModemLink::Open(const char* port) {
    Close();
    Impl& d = *impl_;
    d.port_name = port;
    // The colon is removed for the traces only; SerialOpen gets the name as passed.
    if (!d.port_name.empty() && d.port_name.back() == ':') d.port_name.pop_back();
    if (!device::SerialOpen(d, port, kModemBaud, 1)) return kModemClosed;
    d.line_buf.clear();
    d.line_too_long = false;
    d.gone_sent = false;
    d.call_stat = -1;
    d.call_poll = false;
    d.clcc_works = true;
    d.clip_number.clear();
    {
        std::lock_guard<std::mutex> g(d.m);
        d.queue.clear();
    }
    // Must precede the first Command, which returns kModemClosed while this is false.
    open_ = true;
    int r = kModemTimeout;
    // Only silence is retried, for 3 s in all at most; an ERROR answer ends the loop at once and
    // fails the open.
    for (int i = 0; i < kHelloTries && r == kModemTimeout; ++i) r = Command("AT", kHelloMs);
    if (r != kModemOk) {
        plat::trace("modem", "%s: no modem answers", d.port_name.c_str());
        Close();
        return r;
    }
    // Echo off, errors as numbers, PDU mode, the caller's number, new messages reported.
    Command("ATE0", kShortMs);
    Command("AT+CMEE=1", kShortMs);
    Command("AT+CMGF=0", kShortMs);
    Command("AT+CLIP=1", kShortMs);
    Command("AT+CNMI=2,1,0,0,0", kShortMs);
    d.stopping = false;
    // Lines queued during the set-up are not lost by this reset: EventLoop empties the queue
    // before its first wait.
    d.wake.reset();
    d.events = std::make_unique<plat::Thread>();
    if (!d.events->start("modem events", [&d] { return d.EventLoop(); })) {
        Close();
        return kModemClosed;
    }
    return kModemOk;
}

void ModemLink::Close() {
    Impl& d = *impl_;
    // The exchange lets just one caller do the closing. open_ turns false before m is taken below,
    // which is what makes the second check in Command reliable.
    if (!open_.exchange(false)) return;
    d.stopping = true;
    {
        std::lock_guard<std::mutex> g(d.m);
        if (d.pending) {
            d.pending = false;
            d.result = kModemClosed;
            d.done.set();
        }
    }
    d.wake.set();
    // The join comes before command_lock is taken, because the event thread may need that lock to
    // finish. It also means that Close must not be called from the event thread, and so not from a
    // callback running there.
    if (d.events && d.events->started()) d.events->join();
    d.events.reset();
    // A command that began before the close saw it: it ends before the port goes.
    std::lock_guard<plat::RecursiveLock> serial(d.command_lock);
    if (d.m_portIsOpen) device::SerialClose(d);
}

// Sends one command and waits for its final answer. command_lock is held throughout, so time spent
// waiting for another thread's command is not part of timeout.
int ModemLink::Command(const std::string& cmd, plat::Millis timeout, std::vector<std::string>* info) {
    Impl& d = *impl_;
    if (!open_.load()) return kModemClosed;
    std::lock_guard<plat::RecursiveLock> serial(d.command_lock);
    {
        std::lock_guard<std::mutex> g(d.m);
        // All of this is set before the write, as the answer can arrive before write returns.
        d.pending = true;
        d.want_prompt = false;
        d.dialling = cmd.rfind("ATD", 0) == 0;
        d.got_prompt = false;
        d.info.clear();
        d.result = kModemTimeout;
        d.done.reset();
        // Closes the gap since the first check. Either Close cleared open_ already and it is seen
        // here, or Close takes m later, finds pending set and cancels the command.
        if (!open_.load()) {
            d.pending = false;
            return kModemClosed;
        }
    }
    plat::trace("line", "%s tx \"%s\"", d.port_name.c_str(), ModemLineForTrace(cmd).c_str());
    const std::string out = cmd + "\r";
    if (!d.m_hComm.write(out.data(), out.size())) {
        std::lock_guard<std::mutex> g(d.m);
        d.pending = false;
        // A failed write is reported like a modem that does not answer.
        return kModemTimeout;
    }
    const bool answered = d.done.wait(timeout) == plat::kWaitObject0;
    std::lock_guard<std::mutex> g(d.m);
    if (!answered) {
        // Stops the reader from collecting further lines for a command nobody waits for.
        d.pending = false;
        plat::trace("modem", "%s: no answer to %s", d.port_name.c_str(), ModemLineForTrace(cmd).c_str());
        return kModemTimeout;
    }
    // Filled for an ERROR answer too; after a timeout or a close the caller's vector is left as it
    // was.
    if (info) *info = std::move(d.info);
    d.info.clear();
    return d.result;
}

// Takes the same path as a line from the port, so it can complete a waiting command or raise a
// notice.
void ModemLink::FeedLine(const std::string& line) { impl_->HandleLine(line); }

namespace {
// The first info line that begins with name, or the first line at all when name is empty.
const std::string* ModemAnswerLine(const std::vector<std::string>& info, const char* name) {
    for (const std::string& l : info)
        if (!*name || l.rfind(name, 0) == 0) return &l;
    return nullptr;
}
}  // namespace

int ModemLink::FirmwareVersion(int* major, int* minor, int* build) {
    std::vector<std::string> info;
    const int r = Command("AT+CGMR", kShortMs, &info);
    if (r != kModemOk) return r;
    // The version line carries no prefix to search for, so the first line is taken.
    const std::string* l = ModemAnswerLine(info, "");
    if (!l || !ModemParseVersion(*l, major, minor, build)) return kModemError;
    return kModemOk;
}

int ModemLink::RssiBars(int* bars) {
    std::vector<std::string> info;
    const int r = Command("AT+CSQ", kShortMs, &info);
    if (r != kModemOk) return r;
    int rssi = 0;
    const std::string* l = ModemAnswerLine(info, "+CSQ:");
    if (!l || !ModemParseCsq(*l, &rssi)) return kModemError;
    *bars = ModemRssiBars(rssi);
    return kModemOk;
}

int ModemLink::Dial(const std::string& digits) {
    // Anything but dialling characters is refused before sending, so a space or a ';' cannot alter
    // the command line.
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+')) return kModemError;
    if (digits.empty()) return kModemError;
    // The semicolon makes it a voice call. Dialling gets the 60 s limit because the final answer
    // may wait on the network.
    const int r = Command("ATD" + digits + ";", kMessageMs);
    if (r == kModemOk) {
        // The modem does not announce an outgoing call by itself, so polling is switched on here
        // and the event thread woken to begin.
        impl_->call_poll = true;
        impl_->wake.set();
    }
    return r;
}

int ModemLink::Answer() {
    const int r = Command("ATA", kShortMs * 10);
    if (r == kModemOk) impl_->wake.set();
    return r;
}

int ModemLink::HangUp() { return Command("AT+CHUP", kShortMs); }

int ModemLink::SendDtmf(const std::string& digits) {
    for (char c : digits) {
        // Characters without a tone, such as spaces, are skipped. The first failure ends the
        // sending, with the earlier tones already gone out.
        if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D'))) continue;
        const int r = Command(std::string("AT+VTS=") + c, kShortMs);
        if (r != kModemOk) return r;
    }
    return kModemOk;
}

int ModemLink::SetMicMute(bool on) { return Command(on ? "AT+CMUT=1" : "AT+CMUT=0", kShortMs); }

// The speaker levels the modem takes (AT+CLVL=?); a modem that does not tell them is taken to
// have the levels 0 to 9.
static void SpeakerRange(ModemLink& link, long* lo, long* hi) {
    *lo = 0;
    *hi = 9;
    std::vector<std::string> info;
    if (link.Command("AT+CLVL=?", kShortMs, &info) != kModemOk) return;
    const std::string* l = ModemAnswerLine(info, "+CLVL:");
    long a = 0, b = 0;
    // A range needs at least two levels to be used; otherwise 0 to 9 stands.
    if (l && ModemParseRange(*l, "+CLVL", &a, &b) && b > a) *lo = a, *hi = b;
}

int ModemLink::GetSpeakerVolume(int* volume) {
    long lo = 0, hi = 9;
    SpeakerRange(*this, &lo, &hi);
    std::vector<std::string> info;
    const int r = Command("AT+CLVL?", kShortMs, &info);
    if (r != kModemOk) return r;
    long v = 0;
    const std::string* l = ModemAnswerLine(info, "+CLVL:");
    if (!l || !ModemParseValue(*l, "+CLVL", lo, hi, &v)) return kModemError;
    *volume = ModemLevelToVolume(v, lo, hi);
    return kModemOk;
}

int ModemLink::SetSpeakerVolume(int volume) {
    if (volume < 10 || volume > 100) return kModemError;
    long lo = 0, hi = 9;
    SpeakerRange(*this, &lo, &hi);
    return Command("AT+CLVL=" + std::to_string(ModemVolumeToLevel(volume, lo, hi)), kShortMs);
}

int ModemLink::GetModemDisable(bool* disabled) {
    std::vector<std::string> info;
    const int r = Command("AT+CFUN?", kShortMs, &info);
    if (r != kModemOk) return r;
    long v = 0;
    const std::string* l = ModemAnswerLine(info, "+CFUN:");
    if (!l || !ModemParseValue(*l, "+CFUN", 0, 127, &v)) return kModemError;
    *disabled = v == 4 || v == 0;
    return kModemOk;
}

// Switching the radio can take longer than a plain setting, hence 15 s.
int ModemLink::SetModemDisable(bool disabled) { return Command(disabled ? "AT+CFUN=4" : "AT+CFUN=1", kShortMs * 5); }

int ModemLink::GetBands(int* current, std::vector<int>* bands) {
    std::vector<std::string> info;
    int r = Command("AT^TVCARD=\"BAND\"", kShortMs, &info);
    if (r == kModemOk) {
        const std::string* l = ModemAnswerLine(info, "^TVCARD:");
        if (!l || !ModemParseBands(*l, current, bands)) return kModemError;
        return kModemOk;
    }
    // Only an ERROR leads to the fallback; a timeout or a closed link would just fail again. On
    // the fallback path the outputs are written after both queries have succeeded.
    if (r != kModemError) return r;
    // A modem without our command: the GSM band selection of its module.
    std::vector<int> list;
    r = Command("AT+WMBS=?", kShortMs, &info);
    if (r != kModemOk) return r;
    const std::string* l = ModemAnswerLine(info, "+WMBS:");
    if (!l || !ModemParseWmbsList(*l, &list)) return kModemError;
    int cur = 0;
    r = Command("AT+WMBS?", kShortMs, &info);
    if (r != kModemOk) return r;
    l = ModemAnswerLine(info, "+WMBS:");
    if (!l || !ModemParseWmbs(*l, &cur)) return kModemError;
    *current = cur;
    *bands = std::move(list);
    return kModemOk;
}

int ModemLink::SetBand(int band) {
    const int r = Command("AT^TVCARD=\"BAND\"," + std::to_string(band), kShortMs);
    const int wmbs = ModemBandToWmbs(band);
    // The module's own command is tried only if ours was refused and the band has a WMBS number;
    // otherwise the first result stands.
    if (r != kModemError || wmbs < 0) return r;
    return Command("AT+WMBS=" + std::to_string(wmbs) + ",1", kShortMs);
}

// Sends the file as hex pieces, each with its byte offset and each acknowledged before the next. A
// 300-byte file goes out at offsets 0, 128 and 256, the last with 44 bytes, and then END with 300.
// A refused piece stops the download before END is sent.
int ModemLink::FirmwareDownload(const std::string& host_path) {
    std::ifstream in(host_path, std::ios::binary);
    if (!in) {
        plat::trace("modem", "%s: no firmware file", impl_->port_name.c_str());
        return kModemError;
    }
    static const char kHex[] = "0123456789ABCDEF";
    size_t offset = 0;
    char piece[kFirmwarePiece];
    for (;;) {
        in.read(piece, sizeof piece);
        // The last piece is usually short, so the count actually read is used, not the buffer
        // size.
        const size_t n = static_cast<size_t>(in.gcount());
        if (n == 0) break;
        std::string cmd = "AT^TVCARD=\"FW\"," + std::to_string(offset) + ",\"";
        for (size_t i = 0; i < n; ++i) {
            // The cast matters where char is signed: a byte such as 0xA7 would otherwise give a
            // negative index. It is written as "A7".
            cmd += kHex[static_cast<uint8_t>(piece[i]) >> 4];
            cmd += kHex[static_cast<uint8_t>(piece[i]) & 15];
        }
        cmd += '"';
        const int r = Command(cmd, kShortMs);
        if (r != kModemOk) return r;
        offset += n;
        ModemNotice notice;
        notice.type = kNoticeFirmware;
        impl_->Notify(notice);
    }
    return Command("AT^TVCARD=\"FW\",\"END\"," + std::to_string(offset), kMessageMs);
}

int ModemLink::SmsStatus(int* used, int* total) {
    std::vector<std::string> info;
    const int r = Command("AT+CPMS?", kMessageMs, &info);
    if (r != kModemOk) return r;
    const std::string* l = ModemAnswerLine(info, "+CPMS:");
    if (!l || !ModemParseCpms(*l, used, total)) return kModemError;
    return kModemOk;
}

int ModemLink::SmsList(bool unread_only, std::vector<ModemMessage>* out) {
    std::vector<std::string> info;
    // In PDU mode 0 lists the unread messages and 4 lists them all.
    const int r = Command(unread_only ? "AT+CMGL=0" : "AT+CMGL=4", kMessageMs, &info);
    if (r != kModemOk) return r;
    out->clear();
    for (size_t i = 0; i < info.size(); ++i) {
        ModemListEntry e;
        if (!ModemParseCmgl(info[i], &e)) continue;
        // A header without its PDU line, or with another header after it, is skipped.
        if (i + 1 >= info.size() || info[i + 1].rfind("+CMGL:", 0) == 0) {
            plat::trace("modem", "%s: message %d listed without its PDU", impl_->port_name.c_str(), e.index);
            continue;
        }
        ModemMessage msg;
        msg.index = e.index;
        msg.stat = e.stat;
        msg.length = e.length;
        // Takes the PDU line and steps past it, so the loop goes on at the next header.
        msg.pdu = info[++i];
        out->push_back(std::move(msg));
    }
    return kModemOk;
}

int ModemLink::SmsDelete(int index) { return Command("AT+CMGD=" + std::to_string(index), kMessageMs); }

int ModemLink::SmsCentre(std::string* number) {
    std::vector<std::string> info;
    const int r = Command("AT+CSCA?", kShortMs, &info);
    if (r != kModemOk) return r;
    const std::string* l = ModemAnswerLine(info, "+CSCA:");
    if (!l || !ModemParseCsca(*l, number)) return kModemError;
    return kModemOk;
}

// Sends in two phases, the length and then the PDU after the prompt, under one hold of
// command_lock so that no other command slips in between. tpdu_octets leaves out the service
// centre octets at the front of pdu_hex: "00" and a 14-octet TPDU make 30 digits with a length of
// 14.
int ModemLink::SmsSend(const std::string& pdu_hex, int tpdu_octets, int* reference) {
    Impl& d = *impl_;
    if (!open_.load()) return kModemClosed;
    std::lock_guard<plat::RecursiveLock> serial(d.command_lock);
    const std::string cmd = "AT+CMGS=" + std::to_string(tpdu_octets);
    {
        std::lock_guard<std::mutex> g(d.m);
        d.pending = true;
        d.want_prompt = true;
        d.dialling = false;
        d.got_prompt = false;
        d.info.clear();
        d.result = kModemTimeout;
        d.done.reset();
        if (!open_.load()) {
            d.pending = false;
            return kModemClosed;
        }
    }
    plat::trace("line", "%s tx \"%s\"", d.port_name.c_str(), plat::trace_quoted(cmd, {.latin1 = true}).c_str());
    const std::string out = cmd + "\r";
    // Takes m itself, so it must be called without that lock held.
    const auto give_up = [&d](int r) {
        std::lock_guard<std::mutex> g(d.m);
        d.pending = false;
        return r;
    };
    if (!d.m_hComm.write(out.data(), out.size())) return give_up(kModemTimeout);
    if (d.done.wait(kShortMs) != plat::kWaitObject0) return give_up(kModemTimeout);
    {
        std::lock_guard<std::mutex> g(d.m);
        if (!d.got_prompt) {   // refused before the prompt
            const int r = d.result;
            d.pending = false;
            // An OK without a prompt means that no message was sent, so it counts as an error. An
            // ERROR or a close keeps its own code.
            return r == kModemOk ? kModemError : r;
        }
        d.want_prompt = false;
        d.done.reset();
    }
    plat::trace("line", "%s tx \"%s\\x1A\"", d.port_name.c_str(), ModemLineForTrace(pdu_hex).c_str());
    // The byte 0x1A, Ctrl-Z, ends the message body; no carriage return follows.
    const std::string body = pdu_hex + "\x1A";
    if (!d.m_hComm.write(body.data(), body.size())) return give_up(kModemTimeout);
    if (d.done.wait(kMessageMs) != plat::kWaitObject0) return give_up(kModemTimeout);
    std::lock_guard<std::mutex> g(d.m);
    if (d.result != kModemOk) return d.result;
    const std::string* l = ModemAnswerLine(d.info, "+CMGS:");
    int ref = 0;
    // reference may be null. If the modem gives no readable +CMGS line, the send still counts as
    // done and *reference stays unchanged.
    if (l && ModemParseCmgs(*l, &ref) && reference) *reference = ref;
    return kModemOk;
}

}  // namespace comm
