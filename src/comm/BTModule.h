// The Bluetooth radio modules (module A on "COM5:", module B on "COM3:" of the Bluetooth
// board; without that board module A may be a plug-in card) and their profile links. Each
// open module has three threads: the port reader that cuts the module's bytes into lines, the
// event thread that parses replies and hands link data to the current link, and the
// connection worker that reconnects the last device. The logic thread drives the modules
// through the operations below; it waits in 10 ms steps on flags the event thread sets.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "bt_parse.h"
#include "platform/serial.h"
#include "platform/sync.h"

namespace comm {

// What the modules need of the layers above, installed at start-up by the frame. Every hook
// may be missing (tests): the module then does without it.
struct BtServices {
    bool (*bluetooth_board)() = nullptr;   // the board carries the modules (bVgxBoard)
    int (*board_revision)() = nullptr;     // the board variant flag
    bool (*suspended)() = nullptr;         // the device is powered off
    void (*idle)() = nullptr;              // the logic thread's idle work (keeps the window alive)
    int (*read_input)() = nullptr;         // the waiting input without a wait: -1 none, 0 Cancel, else a press
    void (*refresh_status)() = nullptr;    // output lamp and status indicators
    void* (*busy_panel_open)() = nullptr;  // "Busy sending data" panel
    void (*busy_panel_close)(void* panel) = nullptr;
    void (*buzz)() = nullptr;              // the error buzz
    void (*hid_char)(int c) = nullptr;     // the keyboard emulation: one character, 0 ends the text
    void (*hid_reset)() = nullptr;
    bool (*pacing)() = nullptr;            // the Pacing setting
    int (*codec_write)(uint8_t address, const uint8_t* data, int length) = nullptr;
    bool (*speaker_muted)() = nullptr;     // the Bluetooth speaker setting is off
    int (*speaker_tone)() = nullptr;       // the BTSpeakerTone setting
    // Remote-control keys of an audio link: 1 back, 2 forward, 3 play, 4 stop, 5 volume down,
    // 6 volume up.
    void (*remote_key)(int action) = nullptr;
    bool (*mp3_locked)() = nullptr;
    int (*setting)(const char* name) = nullptr;   // a device-wide setting (the gains)
};
extern BtServices BtHost;

class BTModule;

// One profile link: a connection over a module to one device in one role.
class BTProfile {
public:
    explicit BTProfile(uint16_t profiles, const char* label);
    virtual ~BTProfile();
    BTProfile(const BTProfile&) = delete;
    BTProfile& operator=(const BTProfile&) = delete;

    virtual void SetAudio(int on);
    virtual int Prepare(const uint8_t* link_data);
    virtual void Reset();
    virtual int OnReady(int value) { return value; }
    virtual void OnConnectConfirm(int id, const std::string& rest);
    virtual int OnConnect(int id);
    virtual void Send(const void* bytes, int count, bool command_mode);
    virtual int LinkId() const { return m_linkId.load(); }
    virtual void Disconnect();
    virtual int OnData(const char* line, int length);
    virtual int RfcommChannel() const { return 0; }

    std::atomic<uint8_t> m_connecting{0};
    std::atomic<uint8_t> m_connected{0};
    std::atomic<uint8_t> m_flowStop{0};
    uint16_t m_profiles;
    std::atomic<int> m_linkId{255};
    std::string m_address;   // guarded by m_textLock
    std::string m_name;
    std::atomic<BTModule*> m_module{nullptr};
    const char* m_label;     // the trace's name of the link ("computer")
    mutable std::mutex m_textLock;

    std::string Address() const;
    void SetAddress(const std::string& address);
    std::string Name() const;
    void SetName(const std::string& name);
    // Traces "bt link LABEL ID up|down" when the connected state changes.
    void NoteState(bool up);

private:
    bool traced_up_ = false;
};

// A received line: the mode the module was in when it began, and its bytes (CR LF kept).
struct BtLine {
    uint8_t data_mode = 0;
    std::string text;
};

class BTModule {
public:
    BTModule(int number, uint16_t allowed);
    ~BTModule();
    BTModule(const BTModule&) = delete;
    BTModule& operator=(const BTModule&) = delete;

    // The port and its reader.
    plat::SerialPortHandle m_hComm;
    std::atomic<uint8_t> m_portIsOpen{0};
    std::atomic<uint8_t> m_shutdown{0};
    std::atomic<uint8_t> m_readerStopped{1};
    plat::Thread* m_hThread = nullptr;

    std::atomic<BTProfile*> m_link{nullptr};
    std::atomic<uint8_t> m_workerBusy{0}, m_workerHold{0}, m_workerStop{0};
    std::atomic<uint8_t> m_eventStopping{0};
    std::atomic<uint8_t> m_dataMode{0};
    std::atomic<uint8_t> m_ready{0}, m_syntaxError{0};
    std::atomic<int> m_selected{255};
    std::atomic<int> m_callState{0};
    const int m_number;
    const uint16_t m_allowed;
    std::string m_port;
    int m_version[4] = {0, 0, 0, 0};
    std::string m_pendingPair, m_ownAddress, m_name, m_pin;   // guarded by m_textLock
    std::atomic<uint8_t> m_closing{0};
    std::string m_lastAddress;                                // guarded by m_textLock
    std::atomic<int> m_gainIn{1000}, m_gainOut{1000};
    std::atomic<int> m_bConfig{0};
    std::atomic<uint8_t> m_linkClosing{0}, m_pairOk{0}, m_pairFailed{0};
    std::atomic<int> m_foundCount{0}, m_foundIndex{0};
    std::atomic<int> m_callId{-1};
    std::atomic<uint8_t> m_inquiryRunning{0};
    std::atomic<uint8_t> m_keepAutoConnect{0};   // set while the module itself closes
    plat::Thread* m_worker = nullptr;   // started and stopped under m_workerLock
    std::mutex m_workerLock;
    plat::Thread* m_eventThread = nullptr;
    plat::Event m_reply{false, false};
    plat::Event m_stop{true, false};         // ends the reader's pauses at close
    plat::Event m_workerWake{true, false};   // ends the worker's pauses when it is stopped

    // The unhandled-line queue: the newest 1024 lines nobody took.
    static constexpr size_t kQueueSlots = 1024;
    std::mutex m_queueLock;
    std::deque<BtLine> m_queue;
    // The reader hands lines to the event thread through this queue.
    std::mutex m_eventLock;
    std::deque<BtLine> m_events;
    plat::Event m_eventWake{false, false};
    std::atomic<uint8_t> m_eventQuit{0};
    mutable std::mutex m_textLock;

    std::string LastAddress() const;
    void SetLastAddress(const std::string& address);
    std::string PendingPair() const;
};

extern BTModule& g_btModuleA;
extern BTModule& g_btModuleB;
BTModule& BtModuleByNumber(int number);   // 0 or 1 A, 2 B

// ---- The module driver
bool BtHardwareAbsent();
int BtModuleOpen(BTModule& m, int reconfigure);
void BtModuleClose(BTModule& m, int forced);
// The same by module number: 0 A, 1 B.
void BtModuleClose(int module, int forced);
void BtModuleSendCommand(BTModule& m, const char* text, int command_mode);
void BtModuleSendRaw(BTModule& m, const void* bytes, int count, int link_id);
void BtModuleSelectLink(BTModule& m, int link_id);
int BtModuleCall(BTModule& m, BTProfile* link, const uint8_t* extra);
void BtModuleCloseLink(BTModule& m, int link_id);
int BtModulePair(BTModule& m, const std::string& address, const std::string& name, uint16_t profiles);
int BtModuleInquiry(BTModule& m, uint16_t wanted, bool with_panel);
void BtModuleSetGain(BTModule& m, int input, int output);
void BtModuleSetGain(int module, int input, int output);
void BtModuleUnpair(BTModule& m, const std::string& address);
void BtModuleSetLastAddress(BTModule& m, const char* address);
void BtModuleWorkerCtl(BTModule& m, bool start);
bool BtModuleBusy(BTModule& m);
uint16_t BtModuleConnectedProfile(BTModule& m);
void BtModuleHoldWorker(BTModule& m);
void BtModuleReleaseWorker(BTModule& m);
void BtModuleSetBreak(BTModule& m, bool on);
void BtModulesPower(bool on);
// The reply parser: 1 when the line was a reply the driver consumed.
int BtModuleParseReply(BTModule& m, const std::string& line);
// Reading the configuration dump into m_bConfig (and the module's PIN, address, name, gains,
// pairings); 1 when the module answered with its dump, 0 when it was not asked (not ready, a
// link connected) or gave no line of it in time.
int BtModuleReadConfig(BTModule& m);
// The device's model name, which the module's name begins with.
const char* BtModelName();

// ---- Profile links (bt_profile.cpp)
class BtSwitchLink;
class BtAudioLink;
BTProfile& BtSerialLink();
BTProfile& BtComputerLink();
BtSwitchLink& BtSwitchLinkN(int n);   // 0 or 1
BtAudioLink& BtSpeakerLink();
BtAudioLink& BtHeadsetLink();
// The same links seen as profile links (the menus' rows and panels).
BTProfile& BtSpeakerProfile();
BTProfile& BtHeadsetProfile();
BTProfile& BtSwitchProfile(int n);
bool BtProfileIsConnected(const BTProfile* link);
void BtProfileDropped(BTProfile* link);
int BtSppSendText(BTProfile& link, const char* text);
int BtHidSendKey(BTProfile& link, uint8_t key, uint8_t modifier);
int BtHidSendMouse(BTProfile& link, int dx, int dy, int buttons);
int BtSwitchStates(BtSwitchLink& link);
int BtSwitchBattery(BtSwitchLink& link);
std::string BtProfileKeyText(BtSwitchLink& link);
void BtSpeakerRoute(BtAudioLink& link, bool off, bool sco_wanted, bool first_path, bool second_path, bool muted);
void BtSpeakerDisconnect(BtAudioLink& link);
// The idle link for a profile bit (none when it is connected or unknown).
BTProfile* BtFindIdleProfile(uint16_t profiles);
// A module was opened since start (boards without the Bluetooth hardware count links only then).
extern std::atomic<uint8_t> g_btModulePresent;
// The switch bits of both switch links for the scanning code.
uint32_t BtSwitchBits();
// Whether the profile link of the text output (the computer-access link) is connected.
bool BtOutputLinkConnected();

// ---- Paired devices and connections (bt_connect.cpp)
void BtModulesStart(int reconfigure);
void BtModulesStart();
void BtAutoConnect();
int BtConnectProfile(BTProfile* link, int index, bool from_found);
int BtDiscoverDevices(uint16_t profiles, bool with_panel, uint8_t module_bits);
int BtPairDevice(BTProfile* link, int visible, uint8_t module_bits);
int BtConnectByAddress(BTProfile** link_out, const std::string& address, bool from_found);
void BtUnpairByAddress(const std::string& address, uint8_t module_bits);
void BtUnpairIndex(int index, uint8_t module_bits);
// Power-off: the workers paused, the paired list saved, the audio and computer links
// disconnected, and the modules powered down when neither is busy; the wake powers them up
// and starts them again, then resumes the workers.
void BtPowerDown();
void BtPowerUp();

}  // namespace comm
