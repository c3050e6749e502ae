// The Bluetooth profile links: the base link, the serial and computer-access links (typed text,
// key and mouse reports), the two switch links with their reports, and the speaker and headset
// audio links with the routing of the device's sound.
#include <cstdio>
#include <cstring>

#include "BTModule.h"
#include "bt_devices.h"
#include "bt_phone.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace comm {

namespace {

void refresh_status() {
    if (BtHost.refresh_status) BtHost.refresh_status();
}

constexpr uint8_t kCodecPath = 134, kCodecSecond = 132, kCodecFirst = 130;

// Returns 0 without writing when the host gives no codec hook. The buffer holds eight bytes and
// the loop has no bound check, so a list must stay within eight; the longest one here has four.
int codec(uint8_t address, std::initializer_list<uint8_t> bytes) {
    if (!BtHost.codec_write) return 0;
    uint8_t data[8];
    int n = 0;
    for (uint8_t b : bytes) data[n++] = b;
    return BtHost.codec_write(address, data, n);
}

bool on_module_a(const BTProfile& link) {
    BTModule* m = link.m_module.load();
    return m && m->m_number == 1;
}

}  // namespace

// ------------------------------------------------------------------ the base link

BTProfile::BTProfile(uint16_t profiles, const char* label) : m_profiles(profiles), m_label(label) {}

// Virtual calls in a base destructor stay in the base, so this runs BTProfile::Disconnect, not the
// override of a derived link. A derived link that needs its own closing steps must be disconnected
// before it is destroyed.
BTProfile::~BTProfile() {
    if (m_connected.load()) Disconnect();
}

std::string BTProfile::Address() const {
    std::lock_guard<std::mutex> lk(m_textLock);
    return m_address;
}

// Text beyond BT_ADDR_LEN characters is cut off. The lock is there because readers copy the string
// through Address().
void BTProfile::SetAddress(const std::string& address) {
    std::lock_guard<std::mutex> lk(m_textLock);
    m_address = address.substr(0, BT_ADDR_LEN);
}

std::string BTProfile::Name() const {
    std::lock_guard<std::mutex> lk(m_textLock);
    return m_name;
}

void BTProfile::SetName(const std::string& name) {
    std::lock_guard<std::mutex> lk(m_textLock);
    m_name = name.substr(0, BT_NAME_MAX);
}

// Only a change is traced, so the several paths that report the same state leave one line. A link
// going down is always traced with id 255, whatever m_linkId still holds.
void BTProfile::NoteState(bool up) {
    if (up == traced_up_) return;
    traced_up_ = up;
    plat::trace("bt", "link %s %d %s", m_label, up ? m_linkId.load() : 255, up ? "up" : "down");
}

void BTProfile::SetAudio(int on) {
    // The audio-select line of module A's port on the Bluetooth board.
    plat::trace("bt", "audio select %s", on ? "on" : "off");
}

int BTProfile::Prepare(const uint8_t*) { return 1; }

// Forgets the link locally and sends nothing to the module, unlike Disconnect, which also closes
// an open link there.
void BTProfile::Reset() {
    m_connecting = 0;
    m_connected = 0;
    m_linkId = 255;
    m_module = nullptr;
    SetAddress("");
    SetName("");
    NoteState(false);
}

void BTProfile::OnConnectConfirm(int, const std::string&) { m_connected = 1; }

// The id is stored before m_connected is raised, so code that sees the link as connected also
// finds its id.
int BTProfile::OnConnect(int id) {
    m_linkId = id;
    m_connecting = 1;
    m_connected = 1;
    NoteState(true);
    return id;
}

void BTProfile::Send(const void* bytes, int count, bool command_mode) {
    BTModule* m = m_module.load();
    if (!m) return;
    // The id 255 stands for no link: it marks the bytes as a command to the module itself instead
    // of data for the far end.
    BtModuleSendRaw(*m, bytes, count, command_mode ? 255 : LinkId());
}

void BTProfile::Disconnect() {
    BTModule* m = m_module.load();
    if (m_connected.load() && m) {
        m_connecting = 0;
        m_connected = 0;
        // The id is copied and cleared before the close command goes out, so the link no longer
        // carries it while the module works. With id 255 there is nothing to close and no command
        // is sent.
        const int id = m_linkId.load();
        if (id < 255) {
            m_linkId = 255;
            BtModuleCloseLink(*m, id);
        }
    }
    // The module pointer is dropped even when the link was not connected, and only after the close
    // above has used it.
    m_module = nullptr;
    NoteState(false);
    refresh_status();
}

int BTProfile::OnData(const char*, int) { return 0; }

// The link's own flag is not enough: the module must also be present, with its port open and
// ready. A null link counts as not connected.
bool BtProfileIsConnected(const BTProfile* link) {
    if (!link || !g_btModulePresent.load()) return false;
    BTModule* m = link->m_module.load();
    return m && m->m_portIsOpen.load() && m->m_ready.load() && link->m_connected.load();
}

void BtProfileDropped(BTProfile* link) {
    const bool was = link->m_connected.load() != 0;
    // The flags are cleared before Disconnect so that its base part sees no connection and sends
    // no close for a link that is already gone. The virtual call still lets an audio link clean up
    // its own channels.
    link->m_connecting = 0;
    link->m_connected = 0;
    link->m_linkId = 255;
    link->Disconnect();
    if (was) refresh_status();
}

// ------------------------------------------------------------------ the link classes

namespace {

class ComputerLink : public BTProfile {
public:
    ComputerLink() : BTProfile(BT_COMPUTER, "computer") {}
    int OnConnect(int id) override {
        BTProfile::OnConnect(id);
        // A stop left over from an earlier connection would make BtSppSendText wait at its first
        // character.
        m_flowStop = 0;
        refresh_status();
        return id;
    }
};

}  // namespace

class BtSwitchLink : public BTProfile {
public:
    explicit BtSwitchLink(const char* label) : BTProfile(BT_SWITCH, label) {}
    int OnConnect(int id) override {
        BTProfile::OnConnect(id);
        refresh_status();
        return id;
    }
    int OnData(const char* line, int length) override {
        const BtSwitchReport r = BtParseSwitchReport(std::string_view(line, static_cast<size_t>(length)));
        // Returning 0 leaves the line unclaimed and keeps the last good state, battery and text.
        if (!r.valid) return 0;
        const int old_state = m_state.exchange(r.state);
        std::lock_guard<std::mutex> lk(m_textLock);
        m_report = r.text;
        // The battery exchange stands left of the || so that it runs for every report; on the
        // right, a state change would skip it and leave the old level stored. The display is
        // refreshed only when one of the two values differs.
        if (r.battery != m_battery.exchange(r.battery) || old_state != r.state) {
            plat::trace("bt", "switch %s state %d battery %d%%", m_label, r.state, r.battery);
            refresh_status();
        }
        return 1;
    }
    std::atomic<int> m_state{0};
    std::atomic<int> m_battery{-1};
    std::string m_report;   // guarded by m_textLock
};

class BtAudioLink : public BTProfile {
public:
    explicit BtAudioLink(const char* label) : BTProfile(BT_HEADSET, label) {}

    void SetAudio(int on) override {
        if (on_module_a(*this) && BtHost.bluetooth_board && BtHost.bluetooth_board()) BTProfile::SetAudio(on);
        else plat::trace("bt", "audio select flag %d", on ? 0 : 1);
    }
    // Blocks the caller, for up to about a minute on a connected link: at most 50 s for OnReady, 1
    // s of settling, at most 7 s for the A2DP call and 2 s after a success. It returns 0 only when
    // OnReady never came. A failed A2DP call still returns 1 with m_a2dpId at -1, and Route then
    // falls back to SCO.
    int Prepare(const uint8_t*) override {
        m_off = false;
        m_sco = false;
        m_first = m_second = true;
        m_muted = BtHost.speaker_muted && BtHost.speaker_muted();
        BTModule* m = m_module.load();
        if (m_connected.load() && m) {
            bool ready = false;
            for (int i = 0; i < 5000 && !(ready = m_hfpReady.load()); ++i) plat::sleep_ms(10);
            if (!ready) {
                Disconnect();
                return 0;
            }
            plat::sleep_ms(1000);
            char cmd[64];
            std::snprintf(cmd, sizeof cmd, "CALL %s 19 A2DP\r", Address().c_str());
            // Set before the command is sent, so a quick answer is not overwritten. The loop below
            // waits while the value is 1; 0 means the call succeeded and m_callId holds its id.
            m->m_callState = 1;
            BtModuleSendCommand(*m, cmd, 1);
            for (int i = 0; i < 700 && m->m_callState.load() == 1; ++i) plat::sleep_ms(10);
            m_a2dpId = m->m_callState.load() == 0 ? m->m_callId.load() : -1;
            m->m_callId = -1;
            if (m_a2dpId.load() >= 0) plat::sleep_ms(2000);
            return 1;
        }
        // Without a connection only the codec is prepared. Disconnect writes 0xE1 to the same
        // address as the counterpart.
        if (m && m->m_number == 1 && BtHost.bluetooth_board && BtHost.bluetooth_board()) codec(kCodecPath, {0xE0});
        return 1;
    }
    // Releases the wait in Prepare, which polls this flag.
    int OnReady(int value) override {
        m_hfpReady = 1;
        return value;
    }
    void OnConnectConfirm(int id, const std::string& rest) override {
        m_connected = 1;
        // rfind with position 0 is a prefix test. The id of the SCO channel is kept because the
        // CLOSE command needs it later.
        if (rest.rfind("SCO", 0) == 0) {
            m_scoId = id;
            m_scoOpen = 1;
        }
    }
    // With 255 here, everything this link passes to Send goes out as a module command, even when
    // command_mode is false.
    int LinkId() const override { return 255; }
    int OnData(const char* line, int length) override;
    void Disconnect() override;
    void Route();

    std::atomic<uint8_t> m_closingAudio{0}, m_hfpReady{0}, m_streaming{0}, m_scoOpen{0};
    std::atomic<int> m_a2dpId{-1}, m_scoId{-1};
    bool m_off = true, m_sco = false, m_first = true, m_second = true, m_muted = false;
};

int BtAudioLink::OnData(const char* text, int length) {
    const std::string line(text, static_cast<size_t>(length));
    if (line.rfind("A2DP STREAMING START", 0) == 0 || line.rfind("A2DP STREAMING STOP", 0) == 0) {
        // While Disconnect closes the channels, the module's streaming reports are swallowed;
        // acting on them would make Route open audio again.
        if (!m_closingAudio.load()) {
            // "A2DP STREAMING " is 15 characters long, so index 15 is the first letter of START or
            // STOP, and index 17 tells them apart: A against O.
            const bool start = line[15] == 'S' && line[16] == 'T' && line[17] == 'A';
            m_streaming = start ? 1 : 0;
            // A STOP report turns the wanted path to SCO, so the Route call that follows can open
            // it. This is the second half of a switch that Route began by sending the stop
            // command.
            m_sco = !start;
            Route();
        }
        return 1;
    }
    if (line.size() >= 5 && line.compare(0, 5, "AVRCP") == 0) {
        const size_t sp = line.find(' ');
        if (sp == std::string::npos) return 0;
        std::string key = line.substr(sp + 1);
        while (!key.empty() && (key.back() == '\r' || key.back() == '\n')) key.pop_back();
        // A press is claimed but does nothing; the action comes from the line without PRESS, so
        // one push of a button acts once.
        if (key.find(" PRESS") != std::string::npos) return 1;
        struct Action {
            const char* key;
            int action;
            bool mp3;
        };
        // Action 0 marks keys that are recognised but have no effect. PLAY and PAUSE share action
        // 3. The mp3 flag marks keys that are ignored while the host reports the player as locked.
        static const Action kActions[] = {{"BACKWARD", 1, true}, {"FORWARD", 2, true}, {"PAUSE", 3, true},
                                          {"PLAY", 3, true},     {"STOP", 4, true},    {"DN", 5, false},
                                          {"UP", 6, false},      {"FAST_FORWARD", 0, false},
                                          {"MUTE", 0, false},    {"REWIND", 0, false}};
        const std::string word = key.substr(0, key.find(' '));
        for (const Action& a : kActions) {
            if (word != a.key) continue;
            if (a.action && BtHost.remote_key && !(a.mp3 && BtHost.mp3_locked && BtHost.mp3_locked()))
                BtHost.remote_key(a.action);
            return 1;
        }
        return 0;
    }
    return 0;
}

// Brings the module and the codec in line with m_off, m_sco, m_first and m_muted. It can be called
// repeatedly, since m_streaming and m_scoOpen keep it from repeating commands that already took
// effect. It does nothing unless the link is fully connected.
void BtAudioLink::Route() {
    BTModule* m = m_module.load();
    if (!BtProfileIsConnected(this) || !m) return;
    char cmd[32];
    const auto close_sco = [&] {
        if (m_scoOpen.load()) {
            std::snprintf(cmd, sizeof cmd, "CLOSE %d\r", m_scoId.load());
            Send(cmd, 0, true);
            m_scoOpen = 0;
            m_scoId = -1;
        }
    };
    if (m_off) {
        close_sco();
        if (m_streaming.load()) {
            Send("A2DP STREAMING STOP\r", 0, true);
            m_streaming = 0;
        }
    } else if (!m_sco && m_a2dpId.load() >= 0) {
        close_sco();
        // m_streaming is not set here; the module's START report sets it in OnData, which then
        // calls Route again.
        if (!m_streaming.load()) Send("A2DP STREAMING START\r", 0, true);
    } else if (m_streaming.load()) {
        // SCO is wanted but A2DP still streams, so only the stop goes out now. The module's STOP
        // report clears m_streaming and calls Route again, and that pass reaches SCO OPEN.
        Send("A2DP STREAMING STOP\r", 0, true);
    } else if (!m_scoOpen.load()) {
        Send("SCO OPEN\r", 0, true);
        // Marked open at once so that another Route call does not ask twice; the channel's id
        // arrives later through OnConnectConfirm.
        m_scoOpen = 1;
    }
    const bool board_audio = BtHost.bluetooth_board && BtHost.bluetooth_board();
    if (board_audio) {
        SetAudio(m_off ? 0 : !m_muted);
        if (m->m_number == 1) {
            if (m_off) {
                codec(kCodecPath, {0x7F, 0x9F, 0xA0, 0xD5});
            } else {
                const int tone = BtHost.speaker_tone ? BtHost.speaker_tone() : 14;
                // The tone fills the low five bits under 0x80: the default 14 gives 0x8E.
                codec(kCodecPath, {static_cast<uint8_t>(0x80 | (tone & 0x1F)), 0x9F, 0xA0, 0xC2});
                const bool variant = BtHost.board_revision && BtHost.board_revision();
                if (!m_sco) codec(kCodecSecond, {0xA4, static_cast<uint8_t>(variant ? 0xC9 : 0xC3)});
                else codec(kCodecSecond, {0xA0, 0xD5});
                // Both arms name the list type because a bare braced list cannot stand in a
                // conditional expression.
                codec(kCodecFirst, m_first ? std::initializer_list<uint8_t>{0xA0, 0xD5} : std::initializer_list<uint8_t>{0xA1, 0xC6});
            }
        }
    } else if (m_off) {
        codec(kCodecFirst, {0xA0, 0xD5});
        codec(kCodecSecond, {0xA0, 0xD5});
    } else {
        const int tone = BtHost.speaker_tone ? BtHost.speaker_tone() : 14;
        // Here the tone counts downwards from 20: the default 14 gives 6, sent as 0xC6.
        codec(kCodecFirst, {static_cast<uint8_t>(m_first ? 0xA0 : 0xA1), static_cast<uint8_t>((20 - tone) | 0xC0)});
        codec(kCodecSecond, {0xA4, 0xC3});
    }
}

void BtAudioLink::Disconnect() {
    // Raised first and cleared last, so streaming reports caused by the closing below do not start
    // Route.
    m_closingAudio = 1;
    BTModule* m = m_module.load();
    char cmd[32];
    if (m && m_scoOpen.load()) {
        std::snprintf(cmd, sizeof cmd, "CLOSE %d\r", m_scoId.load());
        Send(cmd, 0, true);
        // The wait gives the module time to close one channel before the next command. With both
        // channels open, this call blocks for at least 4 s.
        plat::sleep_ms(2000);
    }
    if (m && m_a2dpId.load() >= 0) {
        std::snprintf(cmd, sizeof cmd, "CLOSE %d\r", m_a2dpId.load());
        Send(cmd, 0, true);
        plat::sleep_ms(2000);
    }
    // Must be read before the base Disconnect, which clears m_module.
    const bool on_a = m && m->m_number == 1;
    BTProfile::Disconnect();
    m_off = true;
    if (on_a && BtHost.bluetooth_board && BtHost.bluetooth_board()) codec(kCodecPath, {0xE1});
    m_hfpReady = m_streaming = m_scoOpen = 0;
    m_a2dpId = m_scoId = -1;
    m_closingAudio = 0;
}

// ------------------------------------------------------------------ the program's links

namespace {

struct Links {
    BTProfile serial{BT_SERIAL, "serial"};
    ComputerLink computer;
    BtSwitchLink switch1{"switch1"}, switch2{"switch2"};
    BtAudioLink speaker{"speaker"}, headset{"headset"};
};

// Built on first use and never deleted, so the links' destructors do not run at exit.
Links& links() {
    static Links* l = new Links;   // lives to the end: the exit path closes the modules first
    return *l;
}

}  // namespace

BTProfile& BtSerialLink() { return links().serial; }
BTProfile& BtComputerLink() { return links().computer; }
// Every n other than 0 selects the second switch.
BtSwitchLink& BtSwitchLinkN(int n) { return n == 0 ? links().switch1 : links().switch2; }
BtAudioLink& BtSpeakerLink() { return links().speaker; }
BtAudioLink& BtHeadsetLink() { return links().headset; }
BTProfile& BtSpeakerProfile() { return links().speaker; }
BTProfile& BtHeadsetProfile() { return links().headset; }
BTProfile& BtSwitchProfile(int n) { return BtSwitchLinkN(n); }

// Only the first matching bit in this order counts: a mask with both BT_SPEAKER and BT_SERIAL
// gives the speaker or null, never the serial link. For switches, the second is offered when the
// first is taken, and null comes back when both are.
BTProfile* BtFindIdleProfile(uint16_t profiles) {
    BTProfile* l = nullptr;
    if (profiles & BT_SPEAKER) l = &links().speaker;
    else if (profiles & BT_SERIAL) l = &links().serial;
    else if (profiles & BT_COMPUTER) l = &links().computer;
    else if (profiles & BT_SWITCH) l = links().switch1.m_connected.load() ? &links().switch2 : &links().switch1;
    else if (profiles & BT_HEADSET) l = &links().headset;
    else if (profiles & (BT_PHONE_SERIAL | BT_PHONE)) return BtPhoneIdleLink(profiles);   // the phone's own links
    return l && !l->m_connected.load() ? l : nullptr;
}

bool BtOutputLinkConnected() { return BtProfileIsConnected(&links().computer); }

// ------------------------------------------------------------------ sending

int BtSppSendText(BTProfile& link, const char* text) {
    // Returns -1 when not connected or when the user cancels, 0 when the link is lost during a
    // wait, and 1 when all characters were handed over. The characters leave through
    // BtHost.hid_char; the link itself only supplies the connection and flow state.
    if (!BtProfileIsConnected(&link)) return -1;
    void* panel = nullptr;
    int result = 1;
    for (const char* p = text; p && *p && result > 0; ++p) {
        // Line feeds are dropped, so "a\r\n" sends only "a" and the carriage return.
        if (*p == '\n') continue;
        if (BtHost.idle) BtHost.idle();
        plat::sleep_ms(1);
        const plat::Millis stopped_at = plat::now_ms();
        while (link.m_flowStop.load()) {
            // The panel appears only after 1.2 s of waiting on one character, so short stops do
            // not flash it. Once open it stays until the whole text ends.
            if (!panel && plat::now_ms() - stopped_at >= 1200 && BtHost.busy_panel_open) {
                panel = BtHost.busy_panel_open();
                plat::trace("bt", "send waits: computer busy");
            }
            // Input 0 cancels the sending, a positive value only sounds the buzzer, and a negative
            // one means no input. The break leaves just the wait; result at or below 0 then skips
            // the current character and ends the outer loop.
            const int input = BtHost.read_input ? BtHost.read_input() : -1;
            if (input == 0) {
                if (BtHost.hid_reset) BtHost.hid_reset();
                result = -1;
                break;
            }
            if (input > 0 && BtHost.buzz) BtHost.buzz();
            if (BtHost.idle) BtHost.idle();
            plat::sleep_ms(10);
            if (!BtProfileIsConnected(&link)) {
                result = 0;
                break;
            }
        }
        if (result > 0 && BtHost.hid_char) BtHost.hid_char(static_cast<uint8_t>(*p));
    }
    // A zero follows the last character only after a complete send, including one of empty or null
    // text.
    if (result > 0 && BtHost.hid_char) BtHost.hid_char(0);
    if (panel && BtHost.busy_panel_close) BtHost.busy_panel_close(panel);
    return result;
}

// Returns 1 even when nothing was sent, so the result does not tell whether the key went out.
int BtHidSendKey(BTProfile& link, uint8_t key, uint8_t modifier) {
    if (!link.m_connected.load()) return 1;
    const uint8_t report[3] = {0xF2, key, modifier};
    link.Send(report, 3, false);
    if (BtHost.pacing && BtHost.pacing()) plat::sleep_ms(50);
    return 1;
}

int BtHidSendMouse(BTProfile& link, int dx, int dy, int buttons) {
    if (!link.m_connected.load()) return 1;
    // Movements are cut to one byte: -1 becomes 0xFF, and values outside -128 to 127 wrap, so
    // callers must split larger moves.
    const uint8_t report[4] = {0xF3, static_cast<uint8_t>(buttons & 7), static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)};
    link.Send(report, 4, false);
    return 1;
}

int BtSwitchStates(BtSwitchLink& link) {
    if (!BtProfileIsConnected(&link)) return 0;
    const int s = link.m_state.load();
    // Moves the reported bits to the caller's positions: bit 0 becomes 16, bit 1 becomes 4 and bit
    // 2 becomes 2, so state 5 gives 18. The connection test comes first because m_state keeps its
    // last value after a disconnect.
    return ((s & 1) ? 16 : 0) + ((s & 2) ? 4 : 0) + ((s & 4) ? 2 : 0);
}

// Gives -1 until the first valid report, and the last known level after a disconnect.
int BtSwitchBattery(BtSwitchLink& link) { return link.m_battery.load(); }

std::string BtProfileKeyText(BtSwitchLink& link) {
    std::lock_guard<std::mutex> lk(link.m_textLock);
    // Old text is cleared here, on the first read after the link is lost, not at the moment of
    // disconnecting.
    if (!BtProfileIsConnected(&link)) link.m_report.clear();
    return link.m_report;
}

uint32_t BtSwitchBits() {
    return static_cast<uint32_t>(BtSwitchStates(links().switch1) | BtSwitchStates(links().switch2));
}

void BtSpeakerRoute(BtAudioLink& link, bool off, bool sco_wanted, bool first_path, bool second_path, bool muted) {
    link.m_off = off;
    // Without the second path, SCO is forced whatever the caller asked for. All fields must be set
    // before Route, which reads them together.
    link.m_sco = second_path ? sco_wanted : true;
    link.m_first = first_path;
    link.m_second = second_path;
    link.m_muted = muted;
    link.Route();
}

void BtSpeakerDisconnect(BtAudioLink& link) { link.Disconnect(); }

}  // namespace comm
