// The modem card phone: the Phone interface over the modem card's AT link (modem_link.h). Its
// modem thread looks for the card every 5 s (while PhoneDetect is on), opens it, updates old
// firmware, and then handles the link's notices; a 20 s watchdog that every notice restarts
// (the link asks the signal every 5 s) ends the thread when the card stops answering, and the
// search starts again.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "aircard.h"
#include "frame/Settings.h"
#include "device/battery.h"
#include "device/board.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "device/tones.h"
#include "modem_link.h"
#include "phone.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "sms_pdu.h"
#include "ui/fonts.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace comm {

namespace {

// Status word bits.
constexpr uint32_t kAcOpening = 1, kAcReady = 2, kAcDisabled = kAirCardStatusDisabled, kAcInCall = 8, kAcSetup = 16, kAcUnread = 32,
                   kAcNetwork = 64, kAcSignal = 128, kAcVoiceMail = 0x100;
// Spaces out both the search for a card and the retry after a failed opening. Each wait is split
// into kAcStepMs slices, 5000 / 100 = 50 at most, so closing_ is looked at between slices.
constexpr plat::Millis kAcPresenceMs = 5000;
constexpr plat::Millis kAcStepMs = 100;
constexpr uint32_t kAcWatchdogPeriod = 2000;   // 20 s in timer units
constexpr uint32_t kAcDebouncePeriod = 100;    // 1 s
// Bounds the version query both when a card is opened and after a firmware download.
constexpr int kAcVersionTries = 30;
constexpr int kAcMaxRecords = 1024;            // the most messages kept when the card names no room
// Limits the characters looked at in a number, not the digits kept: spaces and brackets count too.
// The copies handed out have room for one more, the terminator.
constexpr int kAcNumberMax = 21;

// 1 from a dial or answer press until the timer clears it. DialOrAnswer tests it before anything
// else, so a second press within that second does not hang up the call just begun.
std::atomic<int32_t> g_acDialDebounce{0};
void AcDebounceExpired() { g_acDialDebounce = 0; }

void AcErrorBuzz() { device::PlayTone(200, 300, 0x10 | 3, 0, 0); }

// The same types as ModemFirmwareNeed::known. card_type_ is 0 until OpenCard has read it, and 0
// fails this test.
bool AcCardTypeKnown(int type) { return type == 1 || type == 3 || type == 7 || type == 9 || type == 10; }

// A stored message.
struct AcRecord {
    // The card's own index of the message. It detects a message already held and names the one to
    // delete; it is not the position in the list.
    int id = 0;
    // 1 or 0, so that it can be added to and taken from unread_ directly.
    int unread = 0;
    std::string number;
    std::string stamp;   // 12 digits, year first: the sort key
    std::string text;    // Latin-1
};

class AirCardPhone;
// Lets the plain functions below, a timer callback among them, reach the phone. AcMakePhone
// refuses a second phone while it is set.
AirCardPhone* g_acInstance = nullptr;
// Cleared at the start of each card session; it only tells the trace why the session ended.
std::atomic<int32_t> g_acWatchdogFired{0};
void AcWatchdogExpired();

// Two sides work on this object: callers of the Phone interface, and the modem thread that runs
// ThreadBody. Flags shared between them are atomic, the notice queue is under queue_m_ and the
// messages are under msg_m_.
class AirCardPhone final : public Phone {
public:
    AirCardPhone() { g_acInstance = this; }
    // The thread must have ended before the pointer is cleared and the members go, since
    // ThreadBody uses both queue and messages to its last step.
    ~AirCardPhone() override {
        StopThread();
        g_acInstance = nullptr;
    }

    // Returns 1 even with PhoneDetect off; the phone is then open without a thread, and turning
    // detection on calls Open again.
    int Open() override {
        Phone::Open();
        if (frame::Globals.PhoneDetect) StartThread();
        return 1;
    }
    void Close() override {
        StopThread();
        Phone::Close();
    }

    // The low five bits carry the level and 0xC0 is added to them: a setting of 6 is written as
    // 0xC6. Muting writes 0xD5, level 21, one step past the 20 at which the configuration menu
    // stops. The output side is written only in PHONE_AUDIO_OFF mode; in the other modes it keeps
    // its value.
    void MuteLineAudio(bool on) override {
        frame::ProgramLockGuard guard;
        uint8_t in[2] = {0xA4, static_cast<uint8_t>(on ? 0xD5 : (frame::Globals.PhoneToneIn & 0x1F) | 0xC0)};
        device::CodecBusWrite(132, in, 2);
        if (audio_mode_ == PHONE_AUDIO_OFF) {
            uint8_t out[2] = {0xA0, static_cast<uint8_t>(on ? 0xD5 : (frame::Globals.PhoneToneOut & 0x1F) | 0xC0)};
            device::CodecBusWrite(130, out, 2);
        }
    }
    // The card's microphone is unmuted first and gets its final state last, after the codec is
    // set. It ends muted only on the second branch (call audio off, or PHONE_AUDIO_OFF mode) and
    // when keep is false.
    void SetCallAudio(bool on, bool keep) override {
        // Index 0 to 9 is the microphone setting: 0 gives 19 and is written as 0xD3, 9 gives 0 and
        // is written as 0xC0.
        static constexpr int kMicLevels[10] = {19, 17, 14, 12, 9, 6, 4, 2, 1, 0};
        TheModemLink().SetMicMute(false);
        bool mute = false;
        {
            // The lock covers the output and codec writes alone; the commands to the card stay
            // outside it, so other holders of the lock do not wait for the modem.
            frame::ProgramLockGuard guard;
            if (on && audio_mode_ != PHONE_AUDIO_OFF) {
                device::OutputWrite(1);
                const int mic = std::clamp<int>(frame::Globals.PhoneMicPh, 0, 9);
                uint8_t b[2] = {0xA1, static_cast<uint8_t>(kMicLevels[mic] | 0xC0)};
                device::CodecBusWrite(130, b, 2);
            } else {
                device::OutputWrite(0);
                uint8_t b[2] = {0xA0, static_cast<uint8_t>((frame::Globals.PhoneToneOut & 0x1F) | 0xC0)};
                device::CodecBusWrite(130, b, 2);
                mute = !keep;
            }
        }
        TheModemLink().SetMicMute(mute);
        device::AudioSetRoute(3);
    }
    // While a hold is in force, a request without hold is ignored. The hold is recorded even when
    // there is no call; the card is touched only during a call in PHONE_AUDIO_OFF mode.
    void SpeechToLine(bool on, bool hold) override {
        if (speech_hold_.load() && !hold) return;
        speech_hold_ = hold ? 1 : 0;
        if (!in_call_.load()) return;
        if (audio_mode_ == PHONE_AUDIO_OFF) {
            TheModemLink().SetMicMute(false);
            TheModemLink().SetMicMute(on);
        }
    }
    bool IsCallAudioOn() override { return in_call_.load() && audio_mode_ != PHONE_AUDIO_OFF; }
    bool IsCallActive() override { return in_call_.load() != 0; }
    bool IsRinging() override { return incoming_.load() != 0; }
    bool IsConnected() override { return connected_.load() != 0; }
    // connected_ is set as soon as the card answers AT, but the phone counts as ready only after
    // OpenCard has cleared initialising_.
    bool IsReady() override { return connected_.load() && !initialising_.load(); }
    bool CanMessage() override { return IsReady(); }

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
    void ConfigMenu() override { AirCardConfigMenu(); }

    // Hands a notice to the modem thread, which handles them in order of arrival. With 64 waiting
    // the new one is dropped and the older ones stay.
    void Post(const ModemNotice& n) {
        {
            std::lock_guard<std::mutex> g(queue_m_);
            if (queue_.size() >= 64) return;   // a flood: the modem thread has enough to do
            queue_.push_back(n);
        }
        queue_event_.set();
    }
    // Ends the current card session, not the thread: without closing_ set, ThreadBody shuts the
    // card down and searches again.
    void Quit() {
        quit_ = 1;
        queue_event_.set();
    }

private:
    void StartThread();
    void StopThread();
    int ThreadBody();
    bool OpenCard();
    bool FirmwareUpdate(const ModemFirmwareNeed& need);
    void Shutdown();
    void Handle(const ModemNotice& n);
    void CallState(const ModemNotice& n);
    // Changes the word in one atomic step, as several threads set bits; a failed exchange reloads
    // old and tries again. Clearing comes before setting, so a bit named in both ends up set. From
    // 1, SetStatus(kAcReady, kAcOpening) gives 2.
    void SetStatus(uint32_t set, uint32_t clear) {
        uint32_t old = status_.load();
        while (!status_.compare_exchange_weak(old, (old & ~clear) | set)) {
        }
    }
    // The number as codes for dialling: digits, '*' and '#' of the first 21 characters; at the
    // first ',' the rest is kept as post-pause digits.
    std::string ConvertNumber(const char* number, bool for_dial);
    // i is a position in the sorted list; the record behind it is records_[order_[i]].
    int SmsIndexValid(int i) const { return i >= 0 && i < static_cast<int>(order_.size()); }
    void ResetCallState();

    std::atomic<int32_t> connected_{0}, initialising_{0}, in_call_{0}, incoming_{0}, fw_download_{0};
    // first_fetch_ stays 1 until a full list has been read from the card; fetch_busy_ lets one
    // fetch run at a time.
    std::atomic<int32_t> first_fetch_{1}, fetch_busy_{0};
    int card_type_ = 0;
    // The last network notice. The signal bars need a first value of 0, so the 2 here holds them
    // back until a notice has come.
    int network_[3] = {2, 3, 0};
    // -1 means that no timer is allocated.
    int watchdog_ = -1, debounce_timer_ = -1;
    std::unique_ptr<plat::Thread> thread_;
    // quit_ ends one card session, closing_ ends the thread. StopThread needs both.
    std::atomic<int32_t> quit_{0}, closing_{0};
    std::mutex queue_m_;
    std::deque<ModemNotice> queue_;
    plat::Event queue_event_{false, false};
    // Messages (logic thread and modem thread, under msg_m_).
    std::recursive_mutex msg_m_;
    // Records stand in the order they were fetched, and order_ holds their indexes in display
    // order. SortMessages must follow each insertion or removal before msg_m_ is released, or
    // order_ points at the wrong records.
    std::vector<AcRecord> records_;
    std::vector<int> order_;
    // max_records_ is 0 until the card's room is known; unread_ is the sum of the records' unread
    // fields.
    int max_records_ = 0, unread_ = 0;
    // The firmware download's progress.
    std::atomic<int32_t> fw_steps_{0};
    int fw_divisor_ = 1;
};

// Posted as a notice so that the modem thread, not the menu's thread, changes the status bit.
// Without a phone it is dropped.
void AcNoteModemDisabled(bool disabled) {
    if (!g_acInstance) return;
    ModemNotice n;
    n.type = PHONE_NOTE_MODEM_DISABLED;
    n.v[0] = disabled ? 1 : 0;
    g_acInstance->Post(n);
}

// The flag is set before Quit wakes the thread, so the thread finds it when it leaves its loop.
// The card is closed on the modem thread, not here.
void AcWatchdogExpired() {
    g_acWatchdogFired = 1;
    if (g_acInstance) g_acInstance->Quit();
}

void AirCardPhone::StartThread() {
    if (thread_) return;
    // StopThread leaves both flags set; a new thread would return at once if closing_ were still
    // 1.
    quit_ = 0;
    closing_ = 0;
    thread_ = std::make_unique<plat::Thread>();
    if (!thread_->start("modem", [this] { return ThreadBody(); })) {
        FRAME_CHECK(false && "m_hThreadModem != NULL");
        // An empty thread_ lets a later Open try again.
        thread_.reset();
    }
}

// closing_ goes first, so that the thread woken by Quit does not begin another search.
void AirCardPhone::StopThread() {
    if (!thread_) return;
    closing_ = 1;
    Quit();
    // A thread still in a command ends with its time-out; every wait of the link is bounded.
    for (int i = 0; i < 5 && !thread_->join(1000); ++i) {
    }
    // After five waits of 1000 ms the port is closed under the thread, and the last join has no
    // time limit.
    if (!thread_->join(0)) {
        TheModemLink().Close();
        thread_->join();
    }
    thread_.reset();
}

// Each turn of the outer loop is one card session: find, open, handle notices, shut down.
// PhoneDetect is looked at between sessions only.
int AirCardPhone::ThreadBody() {
    while (!closing_.load() && frame::Globals.PhoneDetect) {
        // The presence check: the card answers AT.
        if (TheModemLink().Open() != kModemOk) {
            for (plat::Millis waited = 0; waited < kAcPresenceMs && !closing_.load(); waited += kAcStepMs)
                queue_event_.wait(kAcStepMs);
            continue;
        }
        // Both flags together keep IsReady false while OpenCard works, so nobody dials or sends
        // before the card is set up.
        connected_ = 1;
        initialising_ = 1;
        // A session ended by the watchdog or by a lost card leaves quit_ at 1, which would end
        // this one before its first notice.
        quit_ = 0;
        g_acWatchdogFired = 0;
        status_ = kAcOpening;
        UpdateStatus(false);
        const bool opened = OpenCard();
        if (opened) {
            while (!quit_.load()) {
                // The time-out of 1000 ms has quit_ checked even when no event comes.
                queue_event_.wait(kAcStepMs * 10);
                // One wake-up can stand for several posted notices, so the queue is emptied before
                // the next wait.
                for (;;) {
                    ModemNotice n;
                    {
                        std::lock_guard<std::mutex> g(queue_m_);
                        // Once quit_ is set the remaining notices are left alone; Shutdown clears
                        // them.
                        if (queue_.empty() || quit_.load()) break;
                        n = queue_.front();
                        queue_.pop_front();
                    }
                    if (watchdog_ >= 0) frame::TimerRestart(watchdog_);
                    // Runs after the queue lock is released, so the link can post further notices
                    // in the meantime.
                    Handle(n);
                    UpdateStatus(false);
                }
            }
        }
        if (g_acWatchdogFired.load()) plat::trace("modem", "watchdog: the card stopped answering");
        Shutdown();
        // A card that answers but cannot be opened is looked at again with the presence
        // check's period, not at once.
        if (!opened)
            for (plat::Millis waited = 0; waited < kAcPresenceMs && !closing_.load(); waited += kAcStepMs)
                queue_event_.wait(kAcStepMs);
    }
    return 0;
}

// Brings an answering card to the ready state; false sends ThreadBody to Shutdown and a later
// retry. The watchdog starts after the firmware step, because that step may wait for the charger
// without limit and no notice is handled meanwhile.
bool AirCardPhone::OpenCard() {
    ModemLink& link = TheModemLink();
    link.SetCallback([this](const ModemNotice& n) {
        // Progress notices are counted on the spot and not queued: the modem thread is itself
        // inside the download and could not empty the queue. With a divisor of 4, steps 4, 8, 12
        // and so on are traced.
        if (n.type == kNoticeFirmware) {
            const int steps = fw_steps_.fetch_add(1) + 1;
            if (steps % fw_divisor_ == 0) plat::trace("modem", "firmware progress %d", steps);
            return;
        }
        Post(n);
    });
    // r starts as a time-out so that the loop below makes its first try.
    int major = 0, minor = 0, build = 0, r = kModemTimeout;
    for (int i = 0; i < kAcVersionTries && r != kModemOk && !closing_.load(); ++i)
        r = link.FirmwareVersion(&major, &minor, &build);
    if (r != kModemOk) {
        if (!closing_.load())
            plat::trace("modem", "card version not read: %s",
                        r == kModemTimeout  ? "no answer to AT+CGMR"
                        : r == kModemClosed ? "the port closed"
                                            : "the card refuses AT+CGMR or answers no version");
        return false;
    }
    card_type_ = ModemLink::CardType();
    plat::trace("modem", "card type %d firmware %d.%d.%d", card_type_, major, minor, build);
    const ModemFirmwareNeed need = ModemFirmwareCheck(card_type_, major, minor, build);
    if (!need.known) {
        plat::trace("modem", "card type %d not driven", card_type_);
        return false;
    }
    if (need.update && !FirmwareUpdate(need)) return false;
    bool disabled = false;
    if (link.GetModemDisable(&disabled) != kModemOk) return false;
    if (disabled) SetStatus(kAcDisabled, 0);
    watchdog_ = frame::TimerAlloc();
    // Without a free timer the card is still used, only with no watchdog; ThreadBody makes the
    // same test before a restart.
    if (watchdog_ >= 0) {
        frame::TimerSet(watchdog_, kAcWatchdogPeriod, AcWatchdogExpired);
        frame::TimerStart(watchdog_, kAcWatchdogPeriod);
    }
    // Must come before AirCardConfigRefresh: an open menu reads the card's values only when
    // IsReady is true.
    initialising_ = 0;
    SetStatus(kAcReady, kAcOpening);
    UpdateStatus(false);
    AirCardConfigRefresh();
    // The messages already stored.
    GetMessageCount(true);
    return true;
}

// The result depends on the card reporting a version afterwards, not on the download's own result.
// A failed download after which the card still answers therefore lets the opening go on.
bool AirCardPhone::FirmwareUpdate(const ModemFirmwareNeed& need) {
    ui::ProgressBox box(ui::PromptText(ui::PROMPT_PLEASE_WAIT_UPDATING_FIRMWARE), 0, ui::ProgressBox::MODE_MESSAGE);
    plat::trace("modem", "firmware update from %s", need.file);
    bool asked = false;
    // Waits for external power as long as it takes; otherwise only closing_ ends the wait, which
    // is checked every 200 ms.
    while (!device::Battery.bExternalPower.load() && !closing_.load()) {
        if (!asked) {
            box.SetMessage(ui::PromptText(ui::PROMPT_PLUG_THE_CHARGER_IN));
            plat::trace("modem", "firmware update waits for the charger");
            asked = true;
        }
        plat::sleep_ms(200);
    }
    if (closing_.load()) return false;
    if (asked) box.SetMessage(ui::PromptText(ui::PROMPT_PLEASE_WAIT_UPDATING_FIRMWARE));
    fw_divisor_ = need.divisor;
    // Reset before the download starts, since the link's callback counts in it.
    fw_steps_ = 0;
    fw_download_ = 1;
    const int r = TheModemLink().FirmwareDownload(plat::host_path(need.file));
    fw_download_ = 0;
    plat::trace("modem", "firmware download %s, %d pieces", r == kModemOk ? "done" : "failed", fw_steps_.load());
    int major = 0, minor = 0, build = 0, v = kModemTimeout;
    for (int i = 0; i < kAcVersionTries && v != kModemOk && !closing_.load(); ++i)
        v = TheModemLink().FirmwareVersion(&major, &minor, &build);
    box.Close();
    if (v != kModemOk) return false;
    plat::trace("modem", "firmware now %d.%d.%d", major, minor, build);
    return true;
}

// Undoes OpenCard, also one that stopped half way. The callback is removed before the link closes
// and the queue is cleared after that, so that notices of this session do not reach the next one.
void AirCardPhone::Shutdown() {
    SetStatus(0, kAcOpening);
    MuteLineAudio(true);
    TheModemLink().SetCallback(nullptr);
    TheModemLink().Close();
    connected_ = 0;
    initialising_ = 0;
    if (watchdog_ >= 0) frame::TimerFree(&watchdog_);
    watchdog_ = -1;
    PhoneNotifyStop();
    PhoneRingerStop();
    ResetCallState();
    {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        // The messages belong to the card just lost; the next session reads them anew.
        records_.clear();
        order_.clear();
        unread_ = 0;
        max_records_ = 0;
    }
    // Makes the next session fetch the full list, not just new messages.
    first_fetch_ = 1;
    {
        std::lock_guard<std::mutex> g(queue_m_);
        queue_.clear();
    }
    // Clears the remaining bits such as ready and unread, so the redraw that follows shows no
    // card.
    status_ = 0;
    UpdateStatus(false);
    AirCardConfigRefresh();
}

void AirCardPhone::ResetCallState() {
    in_call_ = 0;
    incoming_ = 0;
    SetStatus(0, kAcInCall | kAcSetup);
}

// Called from ThreadBody, so notices are handled one after another, and a slow case holds up those
// behind it.
void AirCardPhone::Handle(const ModemNotice& n) {
    switch (n.type) {
    case kNoticeNetwork:
        // A change of the second value alone is stored but asks for no redraw.
        if (n.v[0] != network_[0] || n.v[2] != network_[2]) SetStatus(kAcNetwork, 0);
        network_[0] = n.v[0], network_[1] = n.v[1], network_[2] = n.v[2];
        break;
    case kNoticeRssi: {
        const int old = SignalLevel();
        if (n.v[0] != old) {
            SetSignalLevel(n.v[0]);
            // A level going to or from 0 also swaps the service icon, so it raises kAcNetwork too:
            // 3 to 0 sets both bits, 3 to 2 only kAcSignal.
            SetStatus(kAcSignal | ((old == 0) != (n.v[0] == 0) ? kAcNetwork : 0), 0);
            plat::trace("phone", "signal %d", SignalLevel());
        }
        break;
    }
    case kNoticeSmsStatus:
        if (n.v[1] > 0) {
            {
                std::lock_guard<std::recursive_mutex> g(msg_m_);
                if (max_records_ == 0) max_records_ = std::min(n.v[1], kAcMaxRecords);
            }
            // The lock is released before this call, since the fetch waits for the card and would
            // block others reading messages.
            if (first_fetch_.load() && n.v[0] > 0) ReadAllMessages(false);
            if (n.v[2]) {
                // Provisional: ReadAllMessages sets or clears the bit again from the unread count.
                SetStatus(kAcUnread, 0);
                ReadAllMessages(true);
                PhoneNotifyStart();
            }
        }
        break;
    case kNoticeCallState:
        CallState(n);
        break;
    case PHONE_NOTE_MODEM_DISABLED:
        SetStatus(n.v[0] ? kAcDisabled : 0, n.v[0] ? 0 : kAcDisabled);
        AirCardConfigRefresh();
        break;
    case PHONE_NOTE_MODEM_STATE:
        AirCardConfigRefresh();
        break;
    case kNoticeGone:
        connected_ = 0;
        SetStatus(0, kAcReady);
        // This already runs on the modem thread, so setting the flag is enough and no event is
        // needed to wake it.
        quit_ = 1;
        break;
    default:
        break;
    }
}

// Follows the call as the card reports it. DialOrAnswer sets some of the same flags ahead of these
// notices, so the cases must bear being applied twice.
void AirCardPhone::CallState(const ModemNotice& n) {
    plat::trace("phone", "call %d state %d", n.v[0], n.v[1]);
    switch (n.v[1]) {
    case kCallEnded:
        PhoneRingerStop();
        ResetCallState();
        SetCallCodec(false);
        SetCallAudio(false, false);
        MuteLineAudio(true);
        device::AudioPathOn(3, 4);
        for (int f : {3200, 1200, 600, 300}) device::PlayTone(f, 150, 8, 0, 0);
        break;
    case kCallOutgoing:
        SetStatus(kAcSetup, 0);
        MuteLineAudio(false);
        break;
    case kCallIncoming:
        PhoneShowNumber(n.text.substr(0, 40).c_str());
        SetStatus(kAcSetup, 0);
        // From now on DialOrAnswer answers this call instead of dialling.
        incoming_ = 1;
        PhoneRingerStart();
        break;
    case kCallConnecting:
        SetStatus(kAcInCall, 0);
        in_call_ = 1;
        SetCallCodec(true);
        SetCallAudio(true, false);
        break;
    case kCallConnected:
        SetStatus(kAcInCall, 0);
        in_call_ = 1;
        // The digits after the comma go out one second after the connection. The flag is cleared
        // first, so a repeated connected notice does not send them again; in_call_ must be set
        // already, or SendDtmf returns without sending.
        if (pause_dial_.load()) {
            pause_dial_ = 0;
            plat::sleep_ms(1000);
            SendDtmf(0);
        }
        break;
    default:   // failed or released
        SetStatus(0, kAcInCall | kAcSetup);
        PhoneRingerStop();
        ResetCallState();
        SetCallCodec(false);
        MuteLineAudio(false);
        MuteLineAudio(true);
        break;
    }
}

void AirCardPhone::UpdateStatus(bool force) {
    // The signal and network bits only say that the bars or the service changed: they ask for
    // a redraw and are not part of the copy drawn.
    const uint32_t now = status_.load();
    const uint32_t changed = now & (kAcNetwork | kAcSignal);
    const uint32_t word = now & ~(kAcNetwork | kAcSignal);
    if (!force && !changed && word == status_drawn_.load()) return;
    // Returns before any bit is cleared, so the change stays pending and is drawn by a call made
    // once the bar is free.
    if (StatusBarCovered()) return;
    // Clears only the bits read above; a different one raised since then remains for the next
    // call.
    SetStatus(0, changed);
    status_drawn_ = word;
    TraceStatus(word);
    if (!frame::Globals.PhoneDetect && !(word & (kAcOpening | kAcReady))) {
        ClearStatusArea(520, 98, 684, 129);
        return;
    }
    // The first match wins: a word of 26 (ready, in call, setup) shows 232 for the call, not 235
    // or 231.
    const int main_icon = word & kAcInCall ? 232 : word & kAcSetup ? 235 : word & kAcReady ? 231 : 230;
    DrawStatusIcon(main_icon, 520, 98);
    ClearStatusArea(557, 98, 684, 129);
    // With the modem switched off, neither the initializing text nor the service and signal icons
    // are drawn.
    if (!(word & kAcDisabled)) {
        if (word & kAcOpening) {
            ui::DrawTextInRect(0, 0, 0, ui::PromptText(ui::PROMPT_INITIALIZING), plat::Rect{557, 98, 684, 129},
                               plat::DT_CENTER | ui::DT_TRANSPARENT);
        } else if ((word & kAcReady) && network_[0] == 0 && SignalLevel() > 0) {
            DrawStatusIcon(237, 557, 98);
            DrawSignalBars();
        } else if (word & kAcReady) {
            DrawStatusIcon(233, 557, 98);
        }
    }
    if ((word & kAcUnread) && (word & kAcReady)) DrawStatusIcon(234, 594, 104);
    if ((word & kAcVoiceMail) && (word & kAcReady)) DrawStatusIcon(238, 625, 104);
}

// For dialling, "+1 (2)3,45" returns "+123" and keeps "45" for later. With for_dial false the
// comma is dropped like any other character and the result is "+12345". A '+' counts only before
// the first digit; null gives an empty string.
std::string AirCardPhone::ConvertNumber(const char* number, bool for_dial) {
    std::string digits;
    if (!number) return digits;
    for (int i = 0; number[i] && i < kAcNumberMax; ++i) {
        const char c = number[i];
        if (c == ',' && for_dial) {
            const char* rest = number + i + 1;
            // A comma at the very end leaves nothing to send, so no pause is noted.
            if (*rest) {
                pause_dial_ = 1;
                snprintf(post_pause_digits_, sizeof post_pause_digits_, "%s", rest);
            }
            break;
        }
        if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c == '+' && digits.empty())) digits += c;
    }
    return digits;
}

// One key, three actions: answers a ringing call, dials when idle, or hangs up an active call if
// hangUpIfBusy allows it.
void AirCardPhone::DialOrAnswer(const char* number, bool hangUpIfBusy) {
    if (!IsReady() || g_acDialDebounce.load()) return;
    if (!in_call_.load()) {
        g_acDialDebounce = 1;
        // Allocated on the first press and used again for later ones.
        if (debounce_timer_ < 0) debounce_timer_ = frame::TimerAlloc();
        if (debounce_timer_ >= 0) {
            frame::TimerSet(debounce_timer_, kAcDebouncePeriod, AcDebounceExpired);
            frame::TimerStart(debounce_timer_, kAcDebouncePeriod);
        }
        if (incoming_.load()) {
            if (TheModemLink().Answer() != kModemOk) return;
            PhoneRingerStop();
            MuteLineAudio(false);
            SetCallCodec(true);
            SetCallAudio(true, false);
            // Set at once, without waiting for the card's notice, so that the next press is taken
            // as a hang-up.
            in_call_ = 1;
            incoming_ = 0;
            SetStatus(kAcInCall, 0);
            UpdateStatus(false);
            return;
        }
        // Drops the post-pause digits of an earlier call; ConvertNumber sets them again only when
        // this number has a comma.
        pause_dial_ = 0;
        post_pause_digits_[0] = 0;
        const std::string digits = ConvertNumber(number, true);
        if (digits.empty()) {
            AcErrorBuzz();
            return;
        }
        // Set before the command goes out, so the phone already counts as busy while the card
        // dials; a refused dial takes it back below.
        in_call_ = 1;
        SetStatus(kAcSetup, 0);
        UpdateStatus(false);
        if (TheModemLink().Dial(digits) != kModemOk) {
            in_call_ = 0;
            SetStatus(0, kAcSetup);
            UpdateStatus(false);
        }
        return;
    }
    if (hangUpIfBusy) HangUp();
}

void AirCardPhone::HangUp() {
    if (!IsReady()) return;
    if (!AcCardTypeKnown(card_type_)) {
        AcErrorBuzz();
        return;
    }
    // Only asks the card. The call flags and the audio change when the call state notice arrives.
    TheModemLink().HangUp();
}

void AirCardPhone::SendDtmf(char digit) {
    if (!in_call_.load()) return;
    // The value 0, not the character '0', stands for the kept post-pause digits, which are sent as
    // one string.
    TheModemLink().SendDtmf(digit ? std::string(1, digit) : std::string(post_pause_digits_));
}

// ---------------------------------------------------------------- messages

int AirCardPhone::GetMessageCount(bool refresh) {
    // Without refresh the card is left alone once the full list has been read; before that, even a
    // plain count starts the first fetch.
    if (!refresh && !first_fetch_.load()) {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        return static_cast<int>(records_.size());
    }
    // With a fetch under way or no card, the count of what is held now is returned.
    if (!fetch_busy_.load() && IsConnected()) {
        int used = 0, total = 0;
        if (TheModemLink().SmsStatus(&used, &total) == kModemOk) {
            {
                std::lock_guard<std::recursive_mutex> g(msg_m_);
                // A card that names 20 places gives 20, one that names 3000 gives 1024, and so
                // does one that names 0.
                if (max_records_ == 0) max_records_ = std::min(total > 0 ? total : kAcMaxRecords, kAcMaxRecords);
            }
            if (first_fetch_.load()) ReadAllMessages(false);
            else ReadAllMessages(true);
        }
    }
    std::lock_guard<std::recursive_mutex> g(msg_m_);
    return static_cast<int>(records_.size());
}

void AirCardPhone::ReadAllMessages(bool newOnly) {
    // A second caller returns at once instead of waiting. There is no return between here and the
    // reset at the end, which would otherwise block later fetches.
    if (fetch_busy_.exchange(1)) return;
    std::vector<ModemMessage> list;
    // Asked for without msg_m_, so the stored messages stay readable while the card answers.
    const int r = TheModemLink().SmsList(newOnly, &list);
    {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        if (max_records_ == 0) max_records_ = kAcMaxRecords;
        if (r == kModemOk) {
            // Only a full list that succeeded counts; after a failure the next GetMessageCount
            // tries the full list again.
            if (!newOnly) first_fetch_ = 0;
            for (const ModemMessage& m : list) {
                // A message already held ends the fetch, as the card repeats its store.
                if (std::any_of(records_.begin(), records_.end(), [&](const AcRecord& a) { return a.id == m.index; }))
                    break;
                if (static_cast<int>(records_.size()) >= max_records_) {
                    plat::trace("modem", "messages: store full at %d, the rest stays on the card", max_records_);
                    break;
                }
                SmsDeliver d;
                std::string error;
                if (!SmsDecodeDeliver(m.pdu, m.length, &d, &error)) {
                    plat::trace("modem", "message %d refused: %s", m.index, error.c_str());
                    // One message that cannot be decoded does not stop the ones behind it.
                    continue;
                }
                AcRecord rec;
                rec.id = m.index;
                rec.unread = m.stat == 0 ? 1 : 0;
                rec.number = d.number;
                // With a fixed width and the year first, comparing the stamps as text orders them
                // by time.
                rec.stamp = d.stamp.substr(0, 12);
                rec.text = d.text;
                unread_ += rec.unread;
                records_.push_back(std::move(rec));
            }
        }
        // Still under the lock: records_ may have grown, and order_ must match it before anyone
        // else looks.
        SortMessages();
        plat::trace("phone", "messages %zu unread %d", records_.size(), unread_);
        if (unread_ > 0) SetStatus(kAcUnread, 0);
        else SetStatus(0, kAcUnread);
    }
    fetch_busy_ = 0;
}

// Also called by methods that hold msg_m_ already, which is why the mutex is recursive. Stamps
// starting 24 and 25 at indexes 0 and 1 give order_ = {1, 0}.
void AirCardPhone::SortMessages() {
    std::lock_guard<std::recursive_mutex> g(msg_m_);
    order_.resize(records_.size());
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
    // Newest first; equal stamps keep their order.
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int a, int b) { return records_[a].stamp > records_[b].stamp; });
}

namespace {
// Copies at most size - 1 characters and always ends the string: "hello" into 5 bytes gives
// "hell". A null buffer or a size below 1 is left untouched.
void AcCopy(char* out, int size, const std::string& text) {
    if (!out || size < 1) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    memcpy(out, text.data(), n);
    out[n] = 0;
}
}  // namespace

// Gives the line for a message list: the text up to the first line break, or all of it if there is
// none. The message stays unread. The result is its unread flag, so 0 can mean either read or a
// bad index.
int AirCardPhone::GetMessage(int i, char* out, int outSize, char* number, int numberSize) {
    std::lock_guard<std::recursive_mutex> g(msg_m_);
    if (!SmsIndexValid(i)) {
        AcCopy(out, outSize, "");
        AcCopy(number, numberSize, "");
        return 0;
    }
    const AcRecord& r = records_[order_[i]];
    std::string line = r.text.substr(0, r.text.find_first_of("\r\n"));
    for (char& c : line) {
        // 0xA4 and 0xA5 are the currency and yen signs in Latin-1. Only this list line replaces
        // them; ReadMessage returns the text as stored.
        if (static_cast<uint8_t>(c) == 0xA4) c = '$';
        else if (static_cast<uint8_t>(c) == 0xA5) c = 'Y';
    }
    AcCopy(out, outSize, line);
    AcCopy(number, std::min(numberSize, kAcNumberMax + 1), r.number);
    return r.unread;
}

// Returns the whole text and marks the held record as read; no command goes to the card here.
int AirCardPhone::ReadMessage(int i, char* out, int outSize, char* number, int numberSize) {
    {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        if (!SmsIndexValid(i)) return 0;
        AcRecord& r = records_[order_[i]];
        AcCopy(out, outSize, r.text);
        AcCopy(number, std::min(numberSize, kAcNumberMax + 1), r.number);
        // Subtracted before the flag is cleared, so reading the same message again subtracts 0.
        unread_ -= r.unread;
        r.unread = 0;
        if (unread_ > 0) SetStatus(kAcUnread, 0);
        else SetStatus(0, kAcUnread);
    }
    UpdateStatus(false);
    return 1;
}

int AirCardPhone::DeleteMessage(int i) {
    int id = 0;
    {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        if (!SmsIndexValid(i)) return 0;
        // The id is kept because the position i may name another message once the lock is released
        // for the card's command.
        id = records_[order_[i]].id;
    }
    // The local copy goes only when the card has deleted its own.
    if (TheModemLink().SmsDelete(id) != kModemOk) {
        plat::trace("modem", "message %d not deleted on the card: kept", id);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(msg_m_);
    auto it = std::find_if(records_.begin(), records_.end(), [id](const AcRecord& r) { return r.id == id; });
    // Already gone from the local list, for instance through a shutdown in the meantime; the card
    // has deleted it, so this is a success.
    if (it == records_.end()) return 1;
    unread_ -= it->unread;
    records_.erase(it);
    SortMessages();
    return 1;
}

int AirCardPhone::ReplyToMessage(int i, const char* message) {
    std::string number;
    {
        std::lock_guard<std::recursive_mutex> g(msg_m_);
        if (!SmsIndexValid(i)) return 0;
        // Copied under the lock, because sending talks to the card and must not hold up the
        // message list.
        number = records_[order_[i]].number;
    }
    return SendMessage(message, number.c_str());
}

int AirCardPhone::SendMessage(const char* message, const char* number) {
    if (!IsReady() || !message) return 0;
    if (!AcCardTypeKnown(card_type_)) {
        AcErrorBuzz();
        return 0;
    }
    std::string centre;
    // The centre's number is not used further on; a card that cannot report it ends the attempt
    // before anything is built.
    if (TheModemLink().SmsCentre(&centre) != kModemOk) return 0;
    // With for_dial false, the post-pause digits of a call are not disturbed.
    const std::string to = ConvertNumber(number, false);
    std::string text(message);
    // A longer text is cut, not split into several messages.
    if (text.size() > static_cast<size_t>(kSmsMaxTextChars)) text.resize(kSmsMaxTextChars);
    std::string pdu, error;
    int octets = 0;
    if (!SmsBuildSubmit(to, text, &pdu, &octets, &error)) {
        plat::trace("modem", "message not sent: %s", error.c_str());
        return 0;
    }
    int ref = 0;
    const bool ok = TheModemLink().SmsSend(pdu, octets, &ref) == kModemOk;
    plat::trace("phone", "message to %s %s", to.c_str(), ok ? "sent" : "not sent");
    return ok ? 1 : 0;
}

// Makes the phone on the heap, and tells the caller so through is_static. The constructor sets
// g_acInstance, so a second request returns null until the first phone is destroyed.
Phone* AcMakePhone(bool* is_static) {
    *is_static = false;
    if (g_acInstance) {
        FRAME_CHECK(false && "!s_GlobalObj");
        return nullptr;
    }
    return new AirCardPhone;
}

}  // namespace

// Called from the driver installation, which start-up runs before it creates the phone: a
// static registrar here would be dropped by the linker, since nothing else names this file.
void RegisterModemPhone() { RegisterPhoneFactory(PHONE_TYPE_MODEM, AcMakePhone); }

void AirCardNoteModemDisabled(bool disabled) { AcNoteModemDisabled(disabled); }

}  // namespace comm
