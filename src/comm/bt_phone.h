// The Bluetooth phone: a mobile phone reached through Bluetooth module A, the device acting as
// its hands-free unit. Two profile links reach the phone: the hands-free link (profile bit 2),
// over which the phone's AT command text goes down and its replies and indicators come up, and
// a serial link (profile bit 0x100) that some phones need for text messages. The reply
// dispatcher runs on the module's event thread and sets the flags the command engine polls in
// 10 ms steps on the logic or poll thread.
//
// bt_phone.cpp holds the links, the command engine, the dispatcher, the indicators, calls, the
// poll thread and the status icons; bt_phone_sms.cpp the text messages (capability probe,
// storages, PDUs and the device's own message store, the file "sms"); bt_phone_config.cpp the
// configuration menu.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BTModule.h"
#include "phone.h"

namespace comm {

// One stored message: 301 bytes in memory and in the file, integers little-endian.
#pragma pack(push, 1)
struct SmsRecord {
    uint16_t index;     // the message's index on the phone
    uint8_t unread;     // 1: not yet read on the device
    uint8_t on_phone;   // 1: the phone holds it at that index
    uint8_t storage;    // the storage mask of the phone memory holding it
    uint8_t length;     // the text's length
    char stamp[15];     // the service centre's time stamp, digit characters, zero-filled
    char number[24];    // the sender's number, zero-filled
    char text[256];     // Latin-1, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(SmsRecord) == 301, "the store file's record size");

inline constexpr int kBtSmsSlots = 1024;
// How long the logic thread waits for a phone's set-up after connecting it.
inline constexpr int kBtSetupLimitMs = 120000;
inline constexpr const char* kBtSmsFile = "\\Storage Card\\PHONE\\sms";

// The records in use of a store file's bytes, packed to the front (at most kBtSmsSlots); the
// phone-side fields are cleared and every text field ends in a NUL.
std::vector<SmsRecord> BtSmsRecordsFromBytes(const std::string& bytes);

// The results of a command and of a wait.
inline constexpr int BT_AT_OK = 0, BT_AT_ERROR = 1, BT_AT_TIMEOUT = 258;

// Storage masks.
inline constexpr uint8_t BT_STORE_ME = 1, BT_STORE_SM = 2, BT_STORE_IM = 4, BT_STORE_MT = 15, BT_STORE_OM = 16;

// The indicator kinds.
enum BtIndicator : int {
    BT_IND_BATTCHG, BT_IND_CALL, BT_IND_CALLHELD, BT_IND_CALLSETUP, BT_IND_MESSAGE,
    BT_IND_ROAM, BT_IND_SERVICE, BT_IND_SIGNAL, BT_IND_SMSFULL,
};
// The kind of an indicator name (compared without case); -1 when unknown.
int BtIndicatorKind(const std::string& name);
// The number of top-level parenthesised groups outside quotes and the quoted names in order,
// of a "+CIND" test answer.
int BtIndicatorGroups(const std::string& line, std::vector<std::string>* names);
// A storage list text ("ME","SM") as a mask.
uint8_t BtStorageMask(const std::string& list);
// The "+CNMI" values chosen from the test answer ("+CNMI: (0-2),(0-3),...").
void BtChooseCnmi(const std::string& line, uint8_t values[5]);

// Status word bits.
inline constexpr uint32_t BT_ST_SERVICE_UP = 2, BT_ST_CALL = 4, BT_ST_RINGING = 8, BT_ST_MESSAGE = 16,
                          BT_ST_NETWORK = 32, BT_ST_SIGNAL = 64, BT_ST_BATTERY = 0x100;

class BTPhone;

// The phone's two links: the hands-free link and the serial link. A line received on either
// goes to the phone's dispatcher.
class BtPhoneLink : public BTProfile {
public:
    BtPhoneLink(BTPhone& phone, uint16_t profiles, const char* label) : BTProfile(profiles, label), phone_(phone) {}
    int OnReady(int value) override;
    int OnConnect(int id) override;
    void Disconnect() override;
    void Reset() override;
    int OnData(const char* line, int length) override;
    int RfcommChannel() const override { return channel_.load(); }
    // The serial link tries channel 1 first, then the serial port service class.
    std::atomic<int> channel_{1};

private:
    BTPhone& phone_;
};

class BTPhone : public Phone {
public:
    BTPhone();
    ~BTPhone() override;

    int Open() override;
    void Close() override;
    void MuteLineAudio(bool on) override;
    void SetCallAudio(bool on, bool keep) override;
    void SpeechToLine(bool on, bool hold) override;
    bool IsCallAudioOn() override { return false; }
    bool IsCallActive() override { return call_active_.load() != 0; }
    bool IsRinging() override { return call_setup_.load() == 1; }
    bool IsConnected() override;
    bool IsReady() override;
    bool CanMessage() override;
    int MessagingMode() override { return msg_mode_.load(); }
    void UpdateStatus(bool force) override;
    void DialOrAnswer(const char* number, bool hangUpIfBusy) override;
    void HangUp() override;
    void SendDtmf(char digit) override;
    void SendDtmfInCall(char digit) override {
        if (IsCallActive()) SendDtmf(digit);
    }
    int GetMessage(int i, char* out, int outSize, char* number, int numberSize) override;
    int ReadMessage(int i, char* out, int outSize, char* number, int numberSize) override;
    int ReplyToMessage(int i, const char* message) override;
    int SendMessage(const char* message, const char* number) override;
    int GetMessageCount(bool refresh) override;
    void ReadAllMessages(bool newOnly) override;
    int DeleteMessage(int i) override;
    void SortMessages() override;
    void ConfigMenu() override;

    // The command engine.
    int BtPhoneCommand(const char* text, int timeout_ms);
    int BtPhoneWait(int timeout_ms);
    void BtPhoneQuiet();
    void BtPhoneUnquiet();
    bool BtPhoneUseSerialLink();
    bool BtPhoneUseHandsFreeLink();
    // One line from the phone (or the module's indicator status lines).
    void Dispatch(const char* line, int length);

    // The link notifications.
    void LinkConnected(BtPhoneLink& link);
    void LinkDisconnected(BtPhoneLink& link);
    void ServiceConnected();
    // The connection's set-up (run on a thread of its own after the link came up).
    void ConnectionSetup();
    void ServiceSetup();
    void BtPhoneSmsSetup();
    void BtPhoneSmsLoad();
    bool BtPhoneSmsSave();
    void FullReset(bool full);
    // Run by the logic thread after it connected the phone: waits (at most limit_ms) for the
    // connection's set-up to end, asking the questions the set-up puts to the user.
    void ServeSetup(int limit_ms);
    bool SetupRunning() const { return setup_running_.load() != 0; }
    // Stops the poll thread (waits up to 3 s).
    void StopPollThread();
    void StartPollThread();
    // One round of the poll loop's work (battery, signal, messages).
    void PollOnce();

    BtPhoneLink& HandsFreeLink() { return *hf_link_; }
    BtPhoneLink& SerialLink() { return *serial_link_; }
    bool OnSerialLink() const { return current_.load() == serial_link_.get(); }

    // Read-outs for the screens and tests.
    int BatteryLevel() const { return battery_.load(); }
    bool Roaming() const { return roaming_.load() != 0; }
    bool NetworkService() const { return service_.load() != 0; }
    int IndicatorCount() const;
    int MessageCount() const { return count_.load(); }
    const SmsRecord& Record(int slot) const { return store_[static_cast<size_t>(slot)]; }
    int SortedSlot(int i) const { return sorted_[static_cast<size_t>(i)]; }
    int QuietDepth() const;
    int MessageIndication() const { return msg_indication_.load(); }
    const uint8_t* Cnmi() const { return cnmi_; }
    uint8_t SupportedRead() const { return sup_read_.load(); }
    bool ServiceFlag() const { return sms_service_.load() != 0; }
    bool AutoDelete() const { return auto_delete_.load() != 0; }
    void SetAutoDelete(bool on) { auto_delete_ = on ? 1 : 0; }
    // Sets automatic deletion and stores it with the paired phone's settings.
    void SetAutoDeleteStored(bool on);
    bool CheckRequested() const { return check_request_.load() != 0; }
    int PendingRead() const { return pending_read_.load(); }

protected:
    // Sends bytes over the current link (tests replace it with a fake peer).
    virtual void SendToLink(const char* bytes, int count);
    // Makes a link connected for message work and back; true when connected.
    virtual bool SwitchLink(bool to_serial);
    // The message settings of the paired phone: read into the members (false when none are
    // stored) and written back.
    virtual bool LoadPhoneSettings();
    virtual void StorePhoneSettings();
    // A yes/no question to the user (the automatic-deletion question).
    virtual bool AskYesNo(const char* text);
    // Waits ms on the program clock (10 ms steps keep the user interface alive on its thread).
    virtual void Sleep(int ms);

    std::atomic<BtPhoneLink*> current_{nullptr};
    std::unique_ptr<BtPhoneLink> hf_link_, serial_link_;
    std::atomic<int32_t> service_connected_{0}, ok_flag_{0}, final_flag_{0};
    std::unique_ptr<plat::Thread> poll_thread_;
    std::unique_ptr<plat::Thread> setup_thread_;
    std::atomic<int32_t> busy_{0}, poll_stop_{0};
    plat::Event poll_wake_{false, false};
    std::atomic<int32_t> map_known_{0}, battery_ind_{0}, signal_ind_{0};
    std::mutex map_m_;
    std::vector<int> map_ = std::vector<int>(9, -1);
    std::atomic<int32_t> prompt_received_{0}, stored_index_{-1};
    uint8_t cnmi_[5] = {};
    std::atomic<int32_t> status_lines_{0};
    std::atomic<int32_t> paired_index_{-1};
    std::atomic<int32_t> call_active_{0}, roaming_{0}, service_{0}, battery_{0}, call_held_{0}, call_setup_{0};
    std::atomic<int32_t> battery_known_{0};
    std::atomic<int32_t> switching_{0}, reconnect_after_messages_{0};

    // Messages.
    std::vector<int> sorted_ = std::vector<int>(kBtSmsSlots, 0);
    SmsRecord work_{};
    std::vector<SmsRecord> store_ = std::vector<SmsRecord>(kBtSmsSlots, SmsRecord{});
    std::atomic<int32_t> pending_read_{-1}, pending_delete_{-1}, used_count_{0};
    std::atomic<int32_t> count_{0}, write_pos_{0};
    std::atomic<int32_t> new_message_{0};
    std::atomic<uint8_t> formats_{0};
    std::atomic<uint8_t> sup_read_{0}, sup_write_{0}, sup_recv_{0};
    std::atomic<uint8_t> sel_read_{0}, sel_write_{0}, sel_recv_{0};
    std::atomic<int32_t> msg_indication_{0};
    std::atomic<int32_t> pdu_mode_{0}, expect_pdu_{0}, expect_prompt_{0};
    std::atomic<int32_t> write_works_{0}, send_works_{0}, sms_service_{0};
    std::atomic<int32_t> msg_mode_{0};
    std::atomic<int32_t> auto_delete_{0};
    std::atomic<int32_t> settings_known_{0};
    std::atomic<int32_t> capacity_me_{0}, capacity_sm_{0};
    std::atomic<int32_t> header_length_{-1};
    std::atomic<int32_t> check_request_{0};
    // The connection's set-up thread runs; the logic thread serves its questions.
    std::atomic<int32_t> setup_running_{0}, serving_{0};
    // A question of the set-up thread to the logic thread, and its answer.
    static constexpr int32_t kQuestionNone = 0, kQuestionPosted = 1, kQuestionYes = 2, kQuestionNo = 3;
    std::mutex question_m_;
    std::string question_;
    std::atomic<int32_t> question_state_{kQuestionNone};

private:
    friend class BtPhoneLink;
    int PollThread();
    void HandleIndicator(int position, int value);
    void ApplyIndicator(int kind, int value);
    void BuildIndicatorMap(const std::string& line);
    // The message result words (bt_phone_sms.cpp): true when the line was one of them.
    bool DispatchMessageWord(const std::string& line);
    void TakeHeader(const std::string& line, bool list_form);
    void DecodePduLine(const std::string& line);
    bool SelectStorage(uint8_t read_mask);
    bool SendProbe();
    int WaitPrompt();
    void RemoveSlot(int slot);
    void SetStatus(uint32_t set, uint32_t clear);
    std::atomic<int32_t> drawing_{0};
};

// Applies a list-header line ("+CMGL: 3,1,,24") as the message store reads it: the index
// (or -1 for the read form), status and length; false when malformed.
bool BtParseMessageHeader(const std::string& line, bool list_form, int* index, int* status, int* length);

// The program's Bluetooth phone (created on first use); registers the factory of phone type 1.
BTPhone& TheBtPhone();
void RegisterBtPhone();
// The phone's link for a profile bit (2 the hands-free link, 0x100 the serial link) when the
// phone object exists and the link is idle; null otherwise.
BTProfile* BtPhoneIdleLink(uint16_t profiles);

}  // namespace comm
