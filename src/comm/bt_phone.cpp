// The Bluetooth phone: its links, the AT command engine with the reply dispatcher, the phone's
// indicators, call control, the poll thread and the status icons.
#include "bt_phone.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "bt_devices.h"
#include "frame/Settings.h"
#include "device/board.h"
#include "frame/globals.h"
#include "device/tones.h"
#include "platform/clock.h"
#include "platform/gdi.h"
#include "ui/display.h"
#include "ui/fonts.h"
#include "platform/trace.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace comm {

namespace {

// Runs a mobile phone over a hands-free link and a serial link, of which current_ is the one
// commands go out on. BtPhoneCommand sends AT text and polls two flags; the lines that come back
// pass through BtPhoneLink::OnData into Dispatch, which sets those flags and turns reports into
// call, signal, battery and message state. That state is kept in atomics, because the set-up
// thread, the poll thread and the callers share it, and UpdateStatus draws it as icons. Once the
// hands-free link connects, a set-up thread waits for the service connection, reads the
// indicators, prepares messages and starts the poll thread if something has to be asked for
// regularly. Indicator values mean nothing until the indicator map is known.
constexpr int kBtStepMs = 10;
constexpr int kBtCommandMs = 6000;

// The program-wide nesting counter of the unsolicited-report pause.
std::atomic<int32_t> g_quiet{0};

bool starts_with_nocase(const std::string& line, const char* word) {
    const size_t n = std::strlen(word);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The words whose commands are sent again after an error answer.
constexpr const char* kRepeatWords[] = {
    "ATA", "ATD", "ATE0", "BINP", "BLDN", "BRSF", "BTRH", "BVRA", "CCWA", "CHLD", "CHUP",
    "CIND", "CLCC", "CLIP", "CMEE", "CMER", "CNUM", "COPS", "NREC", "VGM", "VGS", "VTS",
};

// Only a command line is searched: a message body (text or PDU digits after the prompt) is
// never sent twice, whatever words it holds.
bool may_repeat(const char* text) {
    // An empty text fails on its first character, so the second one is never read past the
    // terminator.
    if (!(std::toupper(static_cast<unsigned char>(text[0])) == 'A' &&
          std::toupper(static_cast<unsigned char>(text[1])) == 'T'))
        return false;
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The word may stand anywhere in the command: AT+CHUP is repeated, while AT+CMGR=3 holds none
    // of the words and is sent once.
    for (const char* w : kRepeatWords)
        if (upper.find(w) != std::string::npos) return true;
    return false;
}

// The position in this table is the kind that BtIndicatorKind returns and that is compared with
// the BT_IND_ constants, so the order must stay in step with them.
constexpr const char* kIndicatorNames[] = {"BATTCHG", "CALL",    "CALLHELD", "CALLSETUP", "MESSAGE",
                                           "ROAM",    "SERVICE", "SIGNAL",   "SMSFULL"};

// The number after the first occurrence of c at or after pos; -1 when none.
int number_after(const std::string& s, char c, size_t* pos) {
    // Starting with *pos at 0, +CIEV: 2,1 gives 2 for the colon and then 1 for the comma, because
    // *pos moves behind each number read. When c is not found *pos stays; when no digit follows it
    // moves just past c, so the next search goes on from there.
    const size_t at = s.find(c, *pos);
    if (at == std::string::npos) return -1;
    size_t i = at + 1;
    while (i < s.size() && (s[i] == ' ' || s[i] == '"')) ++i;
    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) {
        *pos = at + 1;
        return -1;
    }
    long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && v < 100000) v = v * 10 + (s[i++] - '0');
    *pos = i;
    return static_cast<int>(v);
}

// Null until TheBtPhone has run for the first time; BtPhoneIdleLink relies on this to look for a
// link without creating the phone.
BTPhone* g_phone = nullptr;

Phone* make_bt_phone(bool* is_static) {
    *is_static = true;
    return &TheBtPhone();
}

}  // namespace

int BtIndicatorKind(const std::string& name) {
    for (int k = 0; k < 9; ++k) {
        const char* n = kIndicatorNames[k];
        // The lengths have to agree, because CALL is also the beginning of CALLHELD and CALLSETUP,
        // which would otherwise be taken for it.
        if (name.size() == std::strlen(n) && starts_with_nocase(name, n)) return k;
    }
    return -1;
}

int BtIndicatorGroups(const std::string& line, std::vector<std::string>* names) {
    int depth = 0, groups = 0;
    bool quoted = false;
    std::string name;
    // Only brackets at the outer level start a group, and brackets inside quotes are ignored. The
    // text ("service",(0,1)),("call",(0,1)) gives 2 groups and the names service and call.
    for (char c : line) {
        if (c == '"') {
            if (quoted && names) names->push_back(name);
            quoted = !quoted;
            name.clear();
        } else if (quoted) {
            if (name.size() < 32) name += c;
        } else if (c == '(') {
            if (depth++ == 0) ++groups;
        } else if (c == ')') {
            if (depth > 0) --depth;
        }
    }
    return groups;
}

// ------------------------------------------------------------------ the links

int BtPhoneLink::OnReady(int value) {
    // The serial link also reports ready, but only the hands-free link stands for the service
    // connection.
    if (this == phone_.hf_link_.get()) phone_.ServiceConnected();
    return value;
}

int BtPhoneLink::OnConnect(int id) {
    // The base class goes first, since the set-up thread that LinkConnected starts gives up as
    // soon as it finds m_connected clear.
    const int r = BTProfile::OnConnect(id);
    phone_.LinkConnected(*this);
    return r;
}

// Also resets the phone's state. Close and SwitchLink call BTProfile::Disconnect by its full name
// to drop a link without that step.
void BtPhoneLink::Disconnect() {
    BTProfile::Disconnect();
    phone_.LinkDisconnected(*this);
}

void BtPhoneLink::Reset() {
    BTProfile::Reset();
    phone_.LinkDisconnected(*this);
}

int BtPhoneLink::OnData(const char* line, int length) {
    phone_.Dispatch(line, length);
    return 1;
}

// ------------------------------------------------------------------ the object

BTPhone::BTPhone()
    : hf_link_(std::make_unique<BtPhoneLink>(*this, BT_PHONE, "phone")),
      serial_link_(std::make_unique<BtPhoneLink>(*this, BT_PHONE_SERIAL, "phone serial")) {
    current_ = hf_link_.get();
}

BTPhone::~BTPhone() {
    // Both threads use this object and its links, so they have to end before the members are
    // destroyed.
    StopPollThread();
    if (setup_thread_) setup_thread_->join(plat::kInfinite);
}

int BTPhone::Open() {
    Phone::Open();
    FullReset(true);
    BtPhoneSmsLoad();
    if (count_.load()) SortMessages();
    return 1;
}

void BTPhone::Close() {
    BtPhoneSmsSave();
    SetCallCodec(false);
    SetCallAudio(false, false);
    MuteLineAudio(true);
    // The poll thread may send commands or switch links, so it has to be gone before the links are
    // dropped and current_ is put back.
    StopPollThread();
    if (serial_link_->m_connected.load()) serial_link_->BTProfile::Disconnect();
    if (hf_link_->m_connected.load()) hf_link_->BTProfile::Disconnect();
    current_ = hf_link_.get();
    FullReset(true);
    Phone::Close();
}

bool BTPhone::IsConnected() {
    // Either link counts here, whereas IsReady asks for the hands-free link and its service
    // connection.
    BtPhoneLink* l = current_.load();
    return l && l->m_connected.load();
}

bool BTPhone::IsReady() { return hf_link_->m_connected.load() && service_connected_.load(); }

bool BTPhone::CanMessage() { return IsConnected() && msg_mode_.load() != 0 && service_connected_.load(); }

void BTPhone::SetStatus(uint32_t set, uint32_t clear) {
    // Several threads change this word, so it is replaced only if nobody altered it meanwhile; a
    // failed exchange reloads old and the loop tries again. A bit given in both set and clear ends
    // up set.
    uint32_t old = status_.load();
    while (!status_.compare_exchange_weak(old, (old & ~clear) | set)) {
    }
}

void BTPhone::Sleep(int ms) {
    // The logic thread keeps the user interface alive between its 10 ms steps.
    if (BtHost.idle && ms <= kBtStepMs && frame::LogicThreadId.load() == plat::current_thread_id()) BtHost.idle();
    plat::sleep_ms(ms);
}

void BTPhone::SendToLink(const char* bytes, int count) {
    BtPhoneLink* l = current_.load();
    if (l) l->Send(bytes, count, false);
}

// ------------------------------------------------------------------ the command engine

int BTPhone::BtPhoneWait(int timeout_ms) {
    // The default of 6000 ms makes 600 steps, and a timeout below 10 ms still gets one.
    const int steps = std::max(timeout_ms / kBtStepMs, 1);
    for (int i = 0; i < steps; ++i) {
        if (ok_flag_.load()) return BT_AT_OK;
        if (final_flag_.load()) return BT_AT_ERROR;
        Sleep(kBtStepMs);
    }
    // Looks once more, since the answer may have arrived during the last sleep.
    if (ok_flag_.load()) return BT_AT_OK;
    if (final_flag_.load()) return BT_AT_ERROR;
    return BT_AT_TIMEOUT;
}

int BTPhone::BtPhoneCommand(const char* text, int timeout_ms) {
    if (!text) return BT_AT_ERROR;
    // Only an error answer to a repeatable command leads to another send, up to ten in all. A
    // timeout is not repeated, and with no timeout the text is sent once and reported as BT_AT_OK
    // without waiting.
    const bool repeat = timeout_ms > 0 && may_repeat(text);
    const int length = static_cast<int>(std::strlen(text));
    int result = BT_AT_OK;
    for (int sends = 0; sends < 10; ++sends) {
        // Cleared before the send: later, a quick answer could be wiped out, and not at all, the
        // answer to the previous command would be taken for this one.
        ok_flag_ = 0;
        final_flag_ = 0;
        SendToLink(text, length);
        if (timeout_ms <= 0) return BT_AT_OK;
        result = BtPhoneWait(timeout_ms);
        if (!(repeat && result == BT_AT_ERROR)) break;
    }
    return result;
}

void BTPhone::BtPhoneQuiet() {
    // Only the outermost call sends anything; nested ones just count. The indicator reports are
    // switched off first, then the message reports by a 0 in the second CNMI field: cnmi_ of
    // 2,1,0,0,0 is sent as 2,0,0,0,0.
    if (++g_quiet != 1) return;
    BtPhoneCommand("AT+CMER=3,0,0,0,0\r", kBtCommandMs);
    if (msg_mode_.load() && cnmi_[1]) {
        char cmd[48];
        std::snprintf(cmd, sizeof cmd, "AT+CNMI=%d,0,%d,%d,%d\r", cnmi_[0], cnmi_[2], cnmi_[3], cnmi_[4]);
        BtPhoneCommand(cmd, kBtCommandMs);
    }
}

void BTPhone::BtPhoneUnquiet() {
    int32_t v = g_quiet.load();
    do {
        // FullReset may set the counter to 0 between a pause and its end, so it must not go below
        // zero here. At -1 the next BtPhoneQuiet would count up to 0 instead of 1 and send
        // nothing.
        if (v <= 0) return;
    } while (!g_quiet.compare_exchange_weak(v, v - 1));
    if (v - 1 != 0) return;
    if (msg_mode_.load() && cnmi_[1]) {
        char cmd[48];
        std::snprintf(cmd, sizeof cmd, "AT+CNMI=%d,%d,%d,%d,%d\r", cnmi_[0], cnmi_[1], cnmi_[2], cnmi_[3], cnmi_[4]);
        BtPhoneCommand(cmd, kBtCommandMs);
    }
    BtPhoneCommand("AT+CMER=3,0,0,1,0\r", kBtCommandMs);
}

int BTPhone::QuietDepth() const { return g_quiet.load(); }

int BTPhone::IndicatorCount() const {
    std::lock_guard<std::mutex> lk(const_cast<std::mutex&>(map_m_));
    return static_cast<int>(map_.size());
}

// ------------------------------------------------------------------ the dispatcher

void BTPhone::Dispatch(const char* data, int length) {
    if (!data || length <= 0) return;
    // Cuts the line to 4096 bytes and strips line ends on both sides, so the keyword tests below
    // can look at position 0.
    std::string line(data, static_cast<size_t>(std::min(length, 4096)));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == 0)) line.pop_back();
    size_t lead = 0;
    while (lead < line.size() && (line[lead] == '\r' || line[lead] == '\n')) ++lead;
    line.erase(0, lead);
    if (line.empty()) return;

    if (starts_with_nocase(line, "ERROR") || starts_with_nocase(line, "+CME ERROR")) {
        final_flag_ = 1;
    } else if (starts_with_nocase(line, "OK")) {
        expect_pdu_ = 0;
        const int read = pending_read_.load();
        if (read >= 0) {
            char cmd[32];
            std::snprintf(cmd, sizeof cmd, "AT+CMGR=%d\r", read);
            // Sent without waiting: BtPhoneCommand waits for flags that Dispatch sets, so calling
            // it from inside Dispatch would hold up the answer it needs.
            SendToLink(cmd, static_cast<int>(std::strlen(cmd)));
        }
        // The exchange takes the request away, so one OK deletes at most one message.
        const int del = pending_delete_.exchange(-1);
        if (del >= 0 && auto_delete_.load()) {
            char cmd[32];
            std::snprintf(cmd, sizeof cmd, "AT+CMGD=%d\r", del);
            SendToLink(cmd, static_cast<int>(std::strlen(cmd)));
            for (int s = 0; s < count_.load(); ++s) {
                SmsRecord& r = store_[static_cast<size_t>(s)];
                if (r.on_phone && r.index == del) {
                    // The stored message stays; it only loses its tie to the phone's memory, whose
                    // index may be used again.
                    r.index = 0;
                    r.storage = 0;
                    r.on_phone = 0;
                }
            }
        }
        // Set last, so a thread waiting in BtPhoneWait goes on only after the follow-up commands
        // are out and the store is updated.
        ok_flag_ = 1;
    } else if (starts_with_nocase(line, "NO CARRIER") || starts_with_nocase(line, "BUSY") ||
               starts_with_nocase(line, "NO ANSWER") || starts_with_nocase(line, "DELAYED") ||
               starts_with_nocase(line, "BLACKLISTED")) {
        call_active_ = 0;
        call_setup_ = 0;
        SetStatus(0, BT_ST_CALL | BT_ST_RINGING);
        final_flag_ = 1;
    } else if (starts_with_nocase(line, "RING")) {
        call_setup_ = 1;
        SetStatus(BT_ST_RINGING, 0);
    } else if (starts_with_nocase(line, "+CIND")) {
        // A bracket marks the description of the indicators; without one the line carries their
        // current values.
        if (line.find('(') != std::string::npos) {
            BuildIndicatorMap(line);
        } else {
            // The values in position order: the first after ':', each next after a ','.
            size_t pos = 0;
            int v = number_after(line, ':', &pos);
            for (int position = 1; position <= 64; ++position) {
                // A missing value is skipped, but its position still counts. The line +CIND: 1,0,4
                // sets positions 1, 2 and 3, and the limit of 64 is the one BuildIndicatorMap
                // uses.
                if (v >= 0) HandleIndicator(position, v);
                if (line.find(',', pos) == std::string::npos) break;
                v = number_after(line, ',', &pos);
            }
        }
    } else if (starts_with_nocase(line, "+CLIP")) {
        const size_t q = line.find('"');
        if (q != std::string::npos) {
            const size_t e = line.find('"', q + 1);
            std::string number = line.substr(q + 1, e == std::string::npos ? std::string::npos : e - q - 1);
            // The number is kept without its leading plus sign, and one longer than
            // kPhoneNumberMax is not shown.
            if (!number.empty() && number[0] == '+') number.erase(0, 1);
            if (number.size() <= static_cast<size_t>(kPhoneNumberMax)) PhoneShowNumber(number.c_str());
        }
    } else if (starts_with_nocase(line, "+CIEV")) {
        size_t pos = 0;
        const int position = number_after(line, ':', &pos);
        const int value = number_after(line, ',', &pos);
        if (position >= 0 && value >= 0) HandleIndicator(position, value);
    } else if (starts_with_nocase(line, "+BRSF")) {
    } else if (starts_with_nocase(line, "+CBC")) {
        size_t pos = 0;
        number_after(line, ':', &pos);
        // The first number only moves pos on; the charge is the second. A charge of 75 gives 75 /
        // 16 = 4 bars, and from 80 on the gauge is at its limit of 5.
        const int charge = number_after(line, ',', &pos);
        if (charge >= 0) {
            // The charge in per cent as bars: an almost empty battery shows an empty gauge,
            // never a full one.
            battery_ = std::min(charge / 16, 5);
            battery_known_ = 1;
            SetStatus(BT_ST_BATTERY, 0);
        }
    } else if (starts_with_nocase(line, "+CSQ")) {
        size_t pos = 0;
        const int r = number_after(line, ':', &pos);
        // 0 and 99 count as no signal: the level keeps its old value, but service_ goes to 0 and
        // UpdateStatus then draws another icon in place of the bars. A reading of 12 gives level
        // 3.
        const bool valid = r > 0 && r != 99;
        if (valid) SetSignalLevel(r <= 5 ? 1 : r <= 10 ? 2 : r <= 13 ? 3 : r <= 17 ? 4 : 5);
        service_ = valid ? 1 : 0;
        SetStatus(BT_ST_SIGNAL | (valid ? BT_ST_NETWORK : 0), valid ? 0 : BT_ST_NETWORK);
    } else if (starts_with_nocase(line, "+CCWA") || starts_with_nocase(line, "+CLCC") ||
               starts_with_nocase(line, "+COPS") || starts_with_nocase(line, "+CNUM") ||
               starts_with_nocase(line, "+BINP") || starts_with_nocase(line, "+BVRA") ||
               starts_with_nocase(line, "+VGM") || starts_with_nocase(line, "+VGS") ||
               starts_with_nocase(line, "+BSIR") || starts_with_nocase(line, "+BTRH")) {
        // These answers are caught here so that they are not taken for message data or a prompt
        // further down.
        return;
    } else if (DispatchMessageWord(line)) {
    } else if (expect_pdu_.load()) {
        DecodePduLine(line);
        // Cleared once the message has arrived, or the next OK would ask for it again.
        pending_read_ = -1;
    } else if (expect_prompt_.load()) {
        prompt_received_ = 1;
        return;
    } else if (starts_with_nocase(line, "HFP ")) {
        const size_t q = line.find('"');
        if (line.find("STATUS") == std::string::npos || q == std::string::npos) return;
        const size_t e = line.find('"', q + 1);
        if (e == std::string::npos) return;
        const int kind = BtIndicatorKind(line.substr(q + 1, e - q - 1));
        {
            std::lock_guard<std::mutex> lk(map_m_);
            // These lines carry no position, so their order of arrival gives it: the first one
            // fills entry 0, which is indicator position 1. FullReset sets the counter back for
            // the next connection.
            const int pos = status_lines_++;
            if (pos >= 64) return;
            if (static_cast<int>(map_.size()) <= pos) map_.resize(static_cast<size_t>(pos) + 1, -1);
            map_[static_cast<size_t>(pos)] = kind;
        }
        map_known_ = 1;
        if (kind == BT_IND_MESSAGE && msg_indication_.load() < 2) msg_indication_ = 1;
        return;
    } else {
        return;
    }
    UpdateStatus(true);
}

void BTPhone::BuildIndicatorMap(const std::string& line) {
    std::vector<std::string> names;
    const int groups = std::min(BtIndicatorGroups(line, &names), 64);
    {
        std::lock_guard<std::mutex> lk(map_m_);
        // Each entry starts as unknown, so groups without a recognised name keep their place and
        // the later ones do not shift.
        map_.assign(static_cast<size_t>(groups), -1);
        for (size_t i = 0; i < names.size() && i < map_.size(); ++i) map_[i] = BtIndicatorKind(names[i]);
    }
    map_known_ = 1;
    for (const std::string& n : names)
        if (BtIndicatorKind(n) == BT_IND_MESSAGE && msg_indication_.load() < 2) msg_indication_ = 1;
}

void BTPhone::HandleIndicator(int position, int value) {
    if (!map_known_.load()) return;
    int kind;
    {
        std::lock_guard<std::mutex> lk(map_m_);
        // Positions count from 1 and map_ from 0. The lock ends with this block, so it is not held
        // while ApplyIndicator changes audio, ringer and status.
        if (position < 1 || position > static_cast<int>(map_.size())) return;
        kind = map_[static_cast<size_t>(position - 1)];
    }
    if (kind >= 0) ApplyIndicator(kind, value);
}

void BTPhone::ApplyIndicator(int kind, int v) {
    switch (kind) {
    case BT_IND_BATTCHG:
        battery_ = std::clamp(v, 0, 5);
        // Tells PollOnce that the phone reports its battery by itself, so AT+CBC is no longer
        // sent.
        battery_ind_ = 1;
        battery_known_ = 1;
        SetStatus(BT_ST_BATTERY, 0);
        break;
    case BT_IND_CALL:
        if (v == 0) {
            call_active_ = 0;
            SetCallCodec(false);
            SetCallAudio(false, false);
            MuteLineAudio(true);
            SetStatus(0, BT_ST_CALL);
        } else {
            SetCallCodec(true);
            SetCallAudio(true, false);
            MuteLineAudio(false);
            PhoneRingerStop();
            // Set before call_setup_ is cleared: DialOrAnswer waits while a call is being set up
            // and not yet active, and in the other order it could see neither and drop the digits
            // after the pause.
            call_active_ = 1;
            call_setup_ = 0;
            SetStatus(BT_ST_CALL, BT_ST_RINGING);
        }
        break;
    case BT_IND_CALLHELD:
        call_held_ = v;
        v ? SetStatus(BT_ST_CALL, 0) : SetStatus(0, BT_ST_CALL);
        break;
    case BT_IND_CALLSETUP:
        call_setup_ = v;
        // Only 1 means an incoming call, so the ringer stays silent for the values of an outgoing
        // one. DialOrAnswer uses the same 1 to decide that there is a call to answer.
        if (v == 1) PhoneRingerStart();
        else PhoneRingerStop();
        v ? SetStatus(BT_ST_RINGING, 0) : SetStatus(0, BT_ST_RINGING);
        break;
    case BT_IND_MESSAGE:
        // With msg_indication_ at 1 the phone only tells that a message exists, so the poll thread
        // is woken to fetch it.
        if (msg_indication_.load() == 1 && v >= 1) {
            check_request_ = 1;
            poll_wake_.set();
        }
        break;
    case BT_IND_ROAM:
        roaming_ = v != 0;
        v ? SetStatus(BT_ST_NETWORK, 0) : SetStatus(0, BT_ST_NETWORK);
        break;
    case BT_IND_SERVICE:
        service_ = v != 0;
        v ? SetStatus(BT_ST_NETWORK, 0) : SetStatus(0, BT_ST_NETWORK);
        break;
    case BT_IND_SIGNAL:
        SetSignalLevel(v);
        signal_ind_ = 1;
        SetStatus(BT_ST_SIGNAL, 0);
        break;
    default: break;
    }
}

// ------------------------------------------------------------------ connection

void BTPhone::ServiceConnected() {
    service_connected_ = 1;
    SetStatus(BT_ST_SERVICE_UP | BT_ST_NETWORK | BT_ST_SIGNAL | BT_ST_BATTERY, 0);
}

void BTPhone::LinkConnected(BtPhoneLink& link) {
    if (&link != hf_link_.get()) return;
    if (BtHost.bluetooth_board && BtHost.bluetooth_board() && !bBtAudioLinkUp.load() && BtHost.codec_write) {
        frame::ProgramLockGuard guard;
        const uint8_t b = 0xE0;
        BtHost.codec_write(134, &b, 1);
    }
    // The set-up waits for the service connection, which the module's event thread reports:
    // it runs on a thread of its own so the event thread goes on reading.
    if (setup_thread_) setup_thread_->join(plat::kInfinite);
    setup_thread_ = std::make_unique<plat::Thread>();
    // Set before the thread starts, because ServeSetup waits only while this is 1 and could
    // otherwise return before the set-up has begun.
    setup_running_ = 1;
    if (!setup_thread_->start("bt phone setup", [this] {
            ConnectionSetup();
            setup_running_ = 0;
            return 0;
        })) {
        setup_thread_.reset();
        setup_running_ = 0;
    }
}

void BTPhone::ServeSetup(int limit_ms) {
    // The set-up's questions need the logic thread, which waits here for the set-up to end
    // and asks them as they come.
    serving_ = 1;
    // Each pass counts as 10 ms, also one that shows a question, so the time the user takes to
    // answer hardly uses up limit_ms.
    for (int waited = 0; setup_running_.load() && waited < limit_ms; waited += kBtStepMs) {
        if (question_state_.load() == kQuestionPosted) {
            std::string text;
            {
                std::lock_guard<std::mutex> lk(question_m_);
                text = question_;
            }
            // The text was copied under the lock, which is free again while the box is open; the
            // set-up thread finds the answer in question_state_.
            question_state_ = ui::message_box(ui::MB_YESNO, text.c_str()) == ui::MB_ANSWER_YES ? kQuestionYes : kQuestionNo;
            continue;
        }
        Sleep(kBtStepMs);   // on the logic thread a step also runs its idle work
    }
    serving_ = 0;
}

void BTPhone::ConnectionSetup() {
    BtPhoneLink& link = *hf_link_;
    int i = 0;
    // Waits up to 1000 steps of 10 ms, about 10 seconds, and ends early when the link drops.
    while (i < 1000 && !IsReady() && link.m_connected.load()) {
        Sleep(kBtStepMs);
        ++i;
    }
    if (!IsReady()) {
        plat::trace("phone", "bt: no service connection");
        link.Disconnect();
        return;
    }
    Sleep(1000);
    if (BTModule* m = link.m_module.load()) BtModuleSelectLink(*m, link.LinkId());
    ServiceSetup();
    if (!switching_.load() && IsReady()) {
        BtPhoneSmsSetup();
        // SwitchLink sets this flag on the way back to the hands-free link. The poll thread may be
        // the one that switched, so this set-up leaves it alone; StartPollThread would stop it and
        // wait for its end.
        if (!reconnect_after_messages_.exchange(0)) StartPollThread();
    }
    // The link's beep output follows the user's setting once the phone is set up.
    if (link.m_connected.load()) link.SetAudio(frame::Globals.BTPhBeep != 0);
}

void BTPhone::LinkDisconnected(BtPhoneLink& link) {
    if (&link != hf_link_.get()) return;
    if (BtHost.bluetooth_board && BtHost.bluetooth_board() && BtHost.codec_write) {
        frame::ProgramLockGuard guard;
        const uint8_t b = 0xE1;
        BtHost.codec_write(134, &b, 1);
    }
    // A planned change of link clears only the connection's state; the message settings, the pause
    // counter and the poll thread carry on.
    if (switching_.load()) {
        FullReset(false);
        return;
    }
    // Only asks the poll thread to end; StopPollThread does the waiting.
    poll_stop_ = 1;
    poll_wake_.set();
    FullReset(true);
}

void BTPhone::ServiceSetup() {
    {
        const std::string address = hf_link_->Address();
        if (!address.empty()) paired_index_ = BtDeviceFind(address, 3);
    }
    BtPhoneQuiet();
    // Both are set again when the phone reports these indicators, and StartPollThread then knows
    // which values still have to be polled.
    battery_ind_ = 0;
    signal_ind_ = 0;
    BtPhoneCommand("AT+CIND?\r", kBtCommandMs);
    // Without a map HandleIndicator drops each value, so the connection is given up. The pause is
    // ended first, while the link can still carry the commands.
    if (!map_known_.load()) {
        plat::trace("phone", "bt: the phone has no indicators");
        BtPhoneUnquiet();
        hf_link_->Disconnect();
        return;
    }
    char cmd[48];
    if (settings_known_.load() || LoadPhoneSettings()) {
        settings_known_ = 1;
        if (msg_indication_.load() == 2) {
            std::snprintf(cmd, sizeof cmd, "AT+CNMI=%d,%d,%d,%d,%d\r", cnmi_[0], cnmi_[1], cnmi_[2], cnmi_[3], cnmi_[4]);
            BtPhoneCommand(cmd, kBtCommandMs);
        }
    } else {
        msg_indication_ = 0;
        // Three steps that each need the one before: ask what the phone supports, set the values
        // in cnmi_, and read them back.
        if (BtPhoneCommand("AT+CNMI=?\r", kBtCommandMs) == BT_AT_OK && cnmi_[1]) {
            std::snprintf(cmd, sizeof cmd, "AT+CNMI=%d,%d,%d,%d,%d\r", cnmi_[0], cnmi_[1], cnmi_[2], cnmi_[3], cnmi_[4]);
            if (BtPhoneCommand(cmd, kBtCommandMs) == BT_AT_OK) BtPhoneCommand("AT+CNMI?\r", kBtCommandMs);
        }
    }
    BtPhoneUnquiet();
}

void BTPhone::FullReset(bool full) {
    // The full reset also forgets what was learned about the phone's messages and ends polling;
    // the short one serves a change of link.
    if (full) {
        poll_stop_ = 1;
        poll_wake_.set();
        g_quiet = 0;
        busy_ = 0;
        battery_ind_ = 0;
        signal_ind_ = 0;
        formats_ = 0;
        sup_read_ = sup_write_ = sup_recv_ = 0;
        sel_read_ = sel_write_ = sel_recv_ = 0;
        msg_indication_ = 0;
        pdu_mode_ = 0;
        write_works_ = send_works_ = sms_service_ = 0;
        msg_mode_ = 0;
        settings_known_ = 0;
        auto_delete_ = 0;
        std::memset(cnmi_, 0, sizeof cnmi_);
        new_message_ = 0;
    }
    service_connected_ = 0;
    expect_pdu_ = 0;
    expect_prompt_ = 0;
    call_active_ = 0;
    roaming_ = 0;
    service_ = 0;
    SetSignalLevel(0);
    status_lines_ = 0;
    battery_ = 0;
    battery_known_ = 0;
    call_held_ = 0;
    call_setup_ = 0;
    used_count_ = 0;
    check_request_ = 0;
    map_known_ = 0;
    {
        std::lock_guard<std::mutex> lk(map_m_);
        // Nine unknown entries, which HandleIndicator ignores because map_known_ is 0 until a
        // description or status line arrives.
        map_.assign(9, -1);
    }
    status_ = 0;
    UpdateStatus(true);
}

bool BTPhone::SwitchLink(bool to_serial) {
    BtPhoneLink* want = to_serial ? serial_link_.get() : hf_link_.get();
    if (current_.load() == want && want->m_connected.load()) return true;
    BTModule* m = current_.load()->m_module.load();
    if (!m) m = &g_btModuleA;
    // Read before the old link is dropped; whichever link knows the address supplies it to the
    // other.
    const std::string address = hf_link_->Address().empty() ? serial_link_->Address() : hf_link_->Address();
    // Stays 1 until the change is over, which keeps LinkDisconnected from a full reset and
    // ConnectionSetup from setting up messages again.
    switching_ = 1;
    BtPhoneLink* from = current_.load();
    if (from->m_connected.load()) from->BTProfile::Disconnect();
    want->SetAddress(address);
    int ok = 0;
    if (to_serial) {
        // Channel 1 is tried first, and 0x1101 only when that call fails.
        want->channel_ = 1;
        ok = BtModuleCall(*m, want, nullptr);
        if (!ok) {
            want->channel_ = 0x1101;
            ok = BtModuleCall(*m, want, nullptr);
        }
    } else {
        reconnect_after_messages_ = 1;
        ok = BtModuleCall(*m, want, nullptr);
    }
    // Moves even when the call failed; IsConnected then reports false for the new link, and the
    // caller has to switch back.
    current_ = want;
    switching_ = 0;
    return ok && want->m_connected.load();
}

bool BTPhone::BtPhoneUseSerialLink() { return SwitchLink(true); }
bool BTPhone::BtPhoneUseHandsFreeLink() { return SwitchLink(false); }

// ------------------------------------------------------------------ calls

void BTPhone::DialOrAnswer(const char* number, bool hangUpIfBusy) {
    if (!IsReady()) return;
    if (call_active_.load()) {
        if (hangUpIfBusy) HangUp();
        return;
    }
    // While this is set PollOnce sends no battery or signal queries between the call commands.
    busy_ = 1;
    if (call_setup_.load() == 1) {
        BtPhoneCommand("ATA\r", kBtCommandMs);
        busy_ = 0;
        return;
    }
    if (!number || !*number) {
        device::PlayTone(200, 300, 0x10 | 3, 0, 0);
        busy_ = 0;
        return;
    }
    std::string dial(number);
    // Only the part before the first comma is dialled; the rest is kept as tones. 5551,22,3 dials
    // 5551 and stores 22,3.
    const size_t comma = dial.find(',');
    bool pause = false;
    if (comma != std::string::npos) {
        pause = true;
        pause_dial_ = 1;
        const std::string rest = dial.substr(comma + 1, kPhonePostPauseMax);
        std::memcpy(post_pause_digits_, rest.c_str(), rest.size() + 1);
        dial.resize(comma);
    }
    if (dial.size() > static_cast<size_t>(kPhoneNumberMax)) dial.resize(kPhoneNumberMax);
    char cmd[kPhoneNumberMax + 8];
    // With the number cut to kPhoneNumberMax, ATD, the semicolon, CR and the terminator take 6 of
    // the 8 extra bytes.
    std::snprintf(cmd, sizeof cmd, "ATD%s;\r", dial.c_str());
    BtPhoneCommand(cmd, kBtCommandMs);
    if (pause) {
        // Allows 5 seconds for the call to start and then 90 seconds for an answer. If the call
        // never becomes active, the stored tones are not sent.
        for (int i = 0; i < 500 && !call_setup_.load() && !call_active_.load(); ++i) Sleep(kBtStepMs);
        for (int i = 0; i < 9000 && !call_active_.load() && call_setup_.load(); ++i) Sleep(kBtStepMs);
        if (call_active_.load()) {
            Sleep(3000);
            busy_ = 0;
            SendDtmf(0);
        }
    }
    busy_ = 0;
}

void BTPhone::HangUp() {
    if (!IsReady()) return;
    busy_ = 1;
    // Only sends the request; call_active_ changes when the phone reports the end of the call.
    BtPhoneCommand("AT+CHUP\r", kBtCommandMs);
    busy_ = 0;
}

// 0 sends the digits stored by DialOrAnswer, where each comma is a pause of 5 seconds. A single
// comma passed as digit does nothing.
void BTPhone::SendDtmf(char digit) {
    busy_ = 1;
    char cmd[16];
    if (digit == 0) {
        for (const char* p = post_pause_digits_; *p; ++p) {
            if (*p == ',') {
                Sleep(5000);
                continue;
            }
            std::snprintf(cmd, sizeof cmd, "AT+VTS=%c\r", *p);
            const plat::Millis t0 = plat::now_ms();
            BtPhoneCommand(cmd, kBtCommandMs);
            const plat::Millis took = plat::now_ms() - t0;
            // Keeps at least 70 ms from one tone command to the next: an answer after 30 ms leaves
            // 40 ms to sleep.
            if (took < 70) Sleep(static_cast<int>(70 - took));
        }
    } else if (digit != ',') {
        std::snprintf(cmd, sizeof cmd, "AT+VTS=%c\r", digit);
        BtPhoneCommand(cmd, kBtCommandMs);
    }
    busy_ = 0;
}

// ------------------------------------------------------------------ audio

void BTPhone::MuteLineAudio(bool on) {
    const bool bt_board = frame::bVgxBoard.load() != 0;
    const int tone_in = std::clamp<int>(frame::Globals.BTPhoneToneIn, 0, 20);
    const int tone_out = std::clamp<int>(frame::Globals.BTPhoneToneOut, 0, 20);
    frame::ProgramLockGuard guard;
    if (bt_board && !bBtAudioLinkUp.load()) {
        const uint8_t t = static_cast<uint8_t>(tone_out & 0x1F);
        const uint8_t a[4] = {0x26, 0x46, static_cast<uint8_t>(on ? 0x7F : (t | 0x60)),
                              static_cast<uint8_t>(on ? 0x9F : (t | 0x80))};
        device::CodecBusWrite(134, a, 4);
        // The input setting is reversed: 20 gives 0xC0 and 0 gives 0xD4, one below the 0xD5
        // written for mute. The clamp above keeps the value in that range.
        const uint8_t b[2] = {static_cast<uint8_t>(on ? 0xA0 : 0xA4),
                              static_cast<uint8_t>(on ? 0xD5 : ((20 - tone_in) | 0xC0))};
        device::CodecBusWrite(132, b, 2);
        return;
    }
    if (!bt_board) {
        const uint8_t b[2] = {0xA4, static_cast<uint8_t>(on ? 0xD5 : ((20 - tone_in) | 0xC0))};
        device::CodecBusWrite(132, b, 2);
    } else {
        const uint8_t b[2] = {0xA0, static_cast<uint8_t>(on ? 0xD5 : ((frame::Globals.PhoneToneIn & 0x1F) | 0xC0))};
        device::CodecBusWrite(132, b, 2);
    }
    if (audio_mode_.load() == PHONE_AUDIO_OFF) {
        const uint8_t c[2] = {0xA0, static_cast<uint8_t>(on ? 0xD5 : ((20 - tone_out) | 0xC0))};
        device::CodecBusWrite(130, c, 2);
    }
}

void BTPhone::SetCallAudio(bool on, bool) {
    static constexpr int kMicLevels[10] = {19, 17, 14, 12, 9, 6, 4, 2, 1, 0};
    const int tone_out = std::clamp<int>(frame::Globals.BTPhoneToneOut, 0, 20);
    {
        frame::ProgramLockGuard guard;
        const int mode = audio_mode_.load();
        if (on && (mode & 2)) {
            device::OutputWrite(1);
            // The clamp keeps the index inside the ten entries. A higher setting picks a lower
            // value: 5 gives 6 and is written as 0xC6, and 9 gives 0xC0.
            const int mic = std::clamp<int>(frame::Globals.PhoneMicPh, 0, 9);
            const uint8_t b[2] = {0xA1, static_cast<uint8_t>(kMicLevels[mic] | 0xC0)};
            device::CodecBusWrite(130, b, 2);
        } else {
            device::OutputWrite(on && mode == PHONE_AUDIO_HEADSET ? 1 : 0);
            const uint8_t b[2] = {0xA0, static_cast<uint8_t>((20 - tone_out) | 0xC0)};
            device::CodecBusWrite(130, b, 2);
        }
    }
    device::AudioSetRoute(3);
}

void BTPhone::SpeechToLine(bool on, bool hold) {
    // Switching off with hold freezes the audio as it is, and further calls return below until one
    // switches off without hold. That call clears the hold and changes the audio itself.
    if (!on) speech_hold_ = hold ? 1 : 0;
    if (speech_hold_.load()) return;
    if (audio_mode_.load() != PHONE_AUDIO_OFF && call_active_.load()) SetCallAudio(on, true);
    if (frame::Globals.PhoneSpkMode >= 1 && call_active_.load()) SetCallCodec(on);
}

// ------------------------------------------------------------------ the poll thread

void BTPhone::StartPollThread() {
    // Polling is needed for a battery or signal the phone does not report, for messages in mode 2,
    // and in mode 1 unless msg_indication_ is 2. If none applies, no thread is started.
    const bool need_power = !(battery_ind_.load() && signal_ind_.load());
    const int mode = msg_mode_.load();
    const bool need_messages = (mode == 1 && msg_indication_.load() != 2) || mode == 2;
    if (!need_power && !need_messages) return;
    StopPollThread();
    // Cleared after StopPollThread, which leaves it at 1 and would make the new thread end at
    // once.
    poll_stop_ = 0;
    poll_thread_ = std::make_unique<plat::Thread>();
    if (!poll_thread_->start("bt phone poll", [this] { return PollThread(); })) poll_thread_.reset();
}

void BTPhone::StopPollThread() {
    poll_stop_ = 1;
    poll_wake_.set();
    if (!poll_thread_) return;
    // After 3 seconds the delay is only traced; the wait then goes on, since the thread object
    // must not be freed while its thread runs. For the same reason the poll thread itself must not
    // call this.
    if (!poll_thread_->join(3000)) {
        plat::trace("phone", "bt: the poll thread did not stop");
        poll_thread_->join(plat::kInfinite);
    }
    poll_thread_.reset();
}

void BTPhone::PollOnce() {
    // Paired with BtPhoneUnquiet at the end, so a return added in between would leave the phone's
    // reports switched off.
    BtPhoneQuiet();
    if (!busy_.load()) {
        if (!battery_ind_.load()) BtPhoneCommand("AT+CBC\r", kBtCommandMs);
        if (!signal_ind_.load()) BtPhoneCommand("AT+CSQ\r", kBtCommandMs);
    }
    const int mode = msg_mode_.load();
    bool found = false;
    if (mode == 1) {
        const int ind = msg_indication_.load();
        if (ind == 0 || (ind == 1 && check_request_.load())) {
            // Cleared before reading, so a request that comes in during the reading is kept for
            // the next round.
            check_request_ = 0;
            new_message_ = 0;
            ReadAllMessages(false);
            found = new_message_.load() != 0;
        }
        if (found) {
            SetStatus(BT_ST_MESSAGE, 0);
            PhoneNotifyStart();
        }
    } else if (mode == 2) {
        new_message_ = 0;
        const int read = pending_read_.load();
        if (check_request_.load() && read >= 0) {
            check_request_ = 0;
            if (BtPhoneUseSerialLink()) {
                char cmd[32];
                std::snprintf(cmd, sizeof cmd, "AT+CMGR=%d\r", read);
                if (BtPhoneCommand(cmd, 10000) == BT_AT_OK) {
                    BtPhoneSmsSave();
                    SortMessages();
                }
            }
            // Runs also when the serial link could not be reached, because SwitchLink has moved
            // current_ to it by then.
            BtPhoneUseHandsFreeLink();
        } else {
            check_request_ = 0;
            ReadAllMessages(false);
        }
        if (new_message_.load() && msg_indication_.load() != 2) {
            SetStatus(BT_ST_MESSAGE, 0);
            PhoneNotifyStart();
        }
    }
    BtPhoneUnquiet();
    UpdateStatus(false);
}

int BTPhone::PollThread() {
    while (!poll_stop_.load()) {
        if (frame::bSuspended.load()) {
            plat::sleep_ms(100);
            continue;
        }
        PollOnce();
        // Up to 300 waits of 100 ms, about 30 seconds between rounds, cut short by a stop or a
        // message request.
        for (int i = 0; i < 300 && !poll_stop_.load() && !check_request_.load(); ++i) poll_wake_.wait(100);
    }
    return 0;
}

// ------------------------------------------------------------------ status icons

void BTPhone::UpdateStatus(bool force) {
    const uint32_t word = status_.load();
    if (!force && word == status_drawn_.load()) return;
    if (StatusBarCovered()) return;
    int32_t expected = 0;
    // One thread draws at a time; a second caller returns at once instead of waiting.
    if (!drawing_.compare_exchange_strong(expected, 1)) return;
    const uint32_t before = status_drawn_.load();
    if (!IsConnected()) {
        ClearStatusArea(520, 98, 684, 129);
        status_drawn_ = word;
        TraceStatus(word);
        drawing_ = 0;
        return;
    }
    // The signal and battery bits only ask for a redraw. They are taken out of both words, so
    // setting one again makes the words differ and brings on the next drawing even if nothing else
    // changed.
    status_drawn_ = word & ~(BT_ST_SIGNAL | BT_ST_BATTERY);
    SetStatus(0, BT_ST_SIGNAL | BT_ST_BATTERY);
    const bool up = service_connected_.load() != 0;
    int main_icon = 266;
    if (word & BT_ST_CALL) main_icon = 268;
    else if (word & BT_ST_RINGING) main_icon = 269;
    else if (up) main_icon = 267;
    DrawStatusIcon(main_icon, 520, 98);
    if (main_icon == 266) ClearStatusArea(557, 98, 684, 129);
    if (up) {
        if (service_.load()) {
            DrawStatusIcon(237, 557, 98);
            if (SignalLevel()) DrawSignalBars();
            else ClearStatusArea(557, 98, 591, 128);
            if (roaming_.load()) {
                const plat::Rect r{557, 98, 570, 111};
                ui::DrawTextInRect(ui::GRID_COLOR, 0x33FF, 0, "R", r, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
            }
        } else {
            DrawStatusIcon(233, 557, 98);
        }
        // The gauge lies over the main icon and is left out while it shows ringing.
        if (main_icon != 269 && battery_known_.load()) {
            ui::FillRectColor(520, 98, 536, 105, 0x777777);
            ui::FillRectColor(537, 100, 538, 103, 0x777777);
            ui::FillRectColor(521, 99, 535, 104, 0x000000);
            // Each bar is 3 pixels further right: a level of 3 draws bars at 522, 525 and 528, and
            // the fifth starts at 534, inside the black field.
            for (int i = 0; i < std::min(battery_.load(), 5); ++i)
                ui::FillRectColor(522 + 3 * i, 100, 523 + 3 * i, 103, 0x00BB00);
        }
    }
    if (word & BT_ST_MESSAGE) DrawStatusIcon(234, 594, 104);
    else if (before & BT_ST_MESSAGE) ClearStatusArea(594, 104, 628, 134);
    // The area is cleared only if the bit was set at the last drawing, which is why before is read
    // ahead of the change to status_drawn_.
    if (word & 128) DrawStatusIcon(238, 625, 104);
    else if (before & 128) ClearStatusArea(625, 104, 659, 134);
    TraceStatus(status_drawn_.load());
    drawing_ = 0;
}

// ------------------------------------------------------------------ the program's phone

BTPhone& TheBtPhone() {
    static BTPhone* phone = new BTPhone;   // lives to the end: the modules may still hold its links
    g_phone = phone;
    return *phone;
}

void RegisterBtPhone() { RegisterPhoneFactory(PHONE_TYPE_BLUETOOTH, make_bt_phone); }

BTProfile* BtPhoneIdleLink(uint16_t profiles) {
    if (!g_phone) return nullptr;
    // The serial bit is tested first, so a request with both bits gets the serial link. A link
    // already connected is not offered, and the other one is not tried in its place.
    BTProfile* l = (profiles & BT_PHONE_SERIAL) ? static_cast<BTProfile*>(&g_phone->SerialLink())
                   : (profiles & BT_PHONE)      ? static_cast<BTProfile*>(&g_phone->HandsFreeLink())
                                                : nullptr;
    return l && !l->m_connected.load() ? l : nullptr;
}

}  // namespace comm
