// The phone: one abstract `Phone` object with two back ends, the modem card (AirCardPhone) and
// the Bluetooth phone (BTPhone), exactly one of them current at a time in `pPhone`. The base
// class holds what both share: the audio modes, the call codec set-up, the ringer and message
// notification sounds and the signal bars. The screens (phone_screens.cpp) and the rest of
// the program reach the phone only through `pPhone` and the slots below.
//
// A back end derives from Phone and implements every pure slot; it may override the base
// slots and should call the base Open and Close from its own. It raises its status changes by
// setting bits of `status_` and calling UpdateStatus, which draws through the base helpers
// (DrawStatusIcon, DrawSignalBars, ClearStatusArea) and reports the word drawn with
// TraceStatus ("phone status 0xHHHH").
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "phonebook.h"
#include "platform/sync.h"

namespace ui {
struct MenuItem;
}

namespace comm {

// The phone types: which back end CreatePhone builds. The registry value HKLM\Platform
// "PhoneType" chooses; without it the Bluetooth phone on boards with the Bluetooth hardware,
// else the modem card.
inline constexpr int PHONE_TYPE_MODEM = 0;
inline constexpr int PHONE_TYPE_BLUETOOTH = 1;

// The call audio modes (PhoneAudioMode): off the device, the built-in speaker and microphone,
// a Bluetooth headset, both.
inline constexpr int PHONE_AUDIO_OFF = 0;
inline constexpr int PHONE_AUDIO_BUILT_IN = 2;
inline constexpr int PHONE_AUDIO_HEADSET = 4;
inline constexpr int PHONE_AUDIO_BOTH = 6;

// The notifications a phone layer raises to its back end's worker thread, by type number
// (the modem layer's numbering; the Bluetooth phone reports the same events through its
// indicators).
enum PhoneNoticeType : int32_t {
    PHONE_NOTE_NETWORK = 2,         // network state words changed (values 0 to 2: state, -, roaming)
    PHONE_NOTE_SIGNAL = 3,          // signal strength (value 0: the bars 0 to 5)
    PHONE_NOTE_MESSAGE = 5,         // message store (value 0: messages stored, 1: new ones arrived)
    PHONE_NOTE_RESTART = 7,         // the layer (re)started: register the notifications again
    PHONE_NOTE_MODEM_STATE = 8,     // the modem's settings changed (refresh the configuration menu)
    PHONE_NOTE_RADIO = 17,          // radio state (value 0)
    PHONE_NOTE_CALL = 19,           // call state (value 0: call id, 1: PhoneCallState; text: caller)
    PHONE_NOTE_FW_PROGRESS = 23,    // one step of a firmware download
    PHONE_NOTE_GONE = 24,           // the card or phone is gone, or the call line hung up for good
    PHONE_NOTE_VOICE_MAIL = 27,     // voice mail (value 0: flag)
    PHONE_NOTE_MODEM_DISABLED = 32, // the modem was disabled or enabled (value 0: flag)
    PHONE_NOTE_VOICE_MAIL_2 = 34,   // voice mail waiting on line 1 or 2 (values 0 and 1)
};

// The call states of a PHONE_NOTE_CALL notification.
enum PhoneCallState : int32_t {
    PHONE_CALL_ENDED = 0,
    PHONE_CALL_OUTGOING = 1,
    PHONE_CALL_INCOMING = 4,
    PHONE_CALL_CONNECTED = 5,
    PHONE_CALL_CONNECTED_DIALLED = 6,  // connected; the digits after a ',' follow as tones
    PHONE_CALL_FAILED = 7,
    PHONE_CALL_RELEASED = 8,
};

// One notification: its type, up to four values, and a text (a caller's number).
struct PhoneNotification {
    int32_t type = 0;
    int32_t values[4] = {};
    char text[48] = {};
};

// The most characters of a dialled number and of a post-pause digit string.
inline constexpr int kPhoneNumberMax = 40;
inline constexpr int kPhonePostPauseMax = 255;

class Phone {
public:
    Phone();
    virtual ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // Resets the shared members (no sound, level, hold, pause and mode 0); 1.
    virtual int Open();
    // Stops the notification and ringer sounds and resets the shared members.
    virtual void Close();
    // on: the phone line's codec levels silent; off: from the tone settings.
    virtual void MuteLineAudio(bool on) = 0;
    // Routes the audio codec for a call (on) or back (off).
    virtual void SetCallCodec(bool on);
    // Switches the call's speaker and microphone path.
    virtual void SetCallAudio(bool on, bool keepMicrophone) = 0;
    // The device's own speech into the call while it speaks: (1, 0) when an utterance starts,
    // (0, 0) when speech stops.
    virtual void SpeechToLine(bool on, bool hold) = 0;
    // Stores a changed mode and, during a call, switches the call audio; returns the old mode.
    virtual int SetAudioMode(int mode);
    // 0, 2 and 4 become 2; 6 stays.
    virtual void AudioModeUp();
    // 2 becomes 0, 0 stays, 4 and 6 become 2.
    virtual void AudioModeDown();
    // The prompt id naming the current mode.
    virtual int AudioModeText();
    virtual bool IsCallAudioOn() = 0;
    virtual bool IsCallActive() = 0;
    // An incoming call waits (the dial pad keeps its number while this holds).
    virtual bool IsRinging() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsReady() = 0;
    // Text messages can be sent now.
    virtual bool CanMessage() = 0;
    // 0 none, 1 over the call link, 2 over the serial link.
    virtual int MessagingMode() { return 1; }
    // Redraws the status icons when the status word changed or when forced.
    virtual void UpdateStatus(bool force) = 0;
    // When ready and no call is active: answers a ringing call, else dials the number (null
    // or empty: none); during a call with hangUpIfBusy: hangs up.
    virtual void DialOrAnswer(const char* number, bool hangUpIfBusy) = 0;
    virtual void HangUp() = 0;
    // One DTMF digit; 0 sends the stored post-pause digits.
    virtual void SendDtmf(char digit) = 0;
    // SendDtmf only while a call is active.
    virtual void SendDtmfInCall(char digit) = 0;
    // Message i in sorted order for display: its first line (at most outSize - 1 characters)
    // and its sender; nonzero when it is unread. Out-of-range i gives empty texts and 0.
    virtual int GetMessage(int i, char* out, int outSize, char* number, int numberSize) = 0;
    // The whole text and the sender of message i, marking it read; 1, or 0 out of range.
    virtual int ReadMessage(int i, char* out, int outSize, char* number, int numberSize) = 0;
    // Sends the text to the sender of message i; 1 on success.
    virtual int ReplyToMessage(int i, const char* message) = 0;
    // Sends the text (at most kSmsMaxTextChars characters go) to the number; 1 on success.
    virtual int SendMessage(const char* message, const char* number) = 0;
    virtual int GetMessageCount(bool refresh) = 0;
    virtual void ReadAllMessages(bool newOnly) = 0;
    // Deletes message i (in sorted order); 1 on success.
    virtual int DeleteMessage(int i) = 0;
    // Rebuilds the sorted index, newest first.
    virtual void SortMessages() = 0;
    // The back end's "Phone Configuration" menu.
    virtual void ConfigMenu() = 0;

    // The ringer and the message notification sound, each on a thread of its own.
    void PhoneRingerStart();
    void PhoneRingerStop();
    void PhoneNotifyStart();
    void PhoneNotifyStop();
    // Asks both sound threads to end without waiting for them (the software-timer thread's
    // test timers); the next start or stop on the logic thread collects the threads.
    void RequestSoundStop();
    bool RingerRunning() const { return ringer_stopped_.load() == 0; }
    bool NotifyRunning() const { return notify_finished_.load() == 0; }

    // The signal bars of the current level on the status bar (nothing for level 0); traced as
    // "phone bars N" once drawn.
    void DrawSignalBars();
    int SignalLevel() const { return signal_level_.load(); }
    void SetSignalLevel(int level) { signal_level_ = level < 0 ? 0 : level > 5 ? 5 : level; }
    int AudioMode() const { return audio_mode_.load(); }
    uint32_t StatusWord() const { return status_.load(); }

protected:
    // A status picture resource (35 x 31) at x, y of the status bar.
    static void DrawStatusIcon(int resource, int x, int y);
    // Clears a part of the status bar's phone area (edges inclusive).
    static void ClearStatusArea(int left, int top, int right, int bottom);
    // Whether the status bar is covered (prediction list, full-screen diagnostics): nothing is drawn.
    static bool StatusBarCovered();
    // Reports the status word drawn: "phone status 0xHHHH".
    static void TraceStatus(uint32_t word);
    // Resets members 1 to 9 of the shared state.
    void ResetShared();

    std::atomic<int32_t> ringer_stopped_{1};
    std::atomic<int32_t> notify_finished_{1};
    std::atomic<int32_t> signal_level_{0};
    std::atomic<int32_t> speech_hold_{0};
    std::atomic<int32_t> pause_dial_{0};
    std::atomic<int32_t> audio_mode_{PHONE_AUDIO_OFF};
    char post_pause_digits_[kPhonePostPauseMax + 1] = {};
    // The status word (the back end's bits) and the copy last drawn.
    std::atomic<uint32_t> status_{0};
    std::atomic<uint32_t> status_drawn_{0};

private:
    int RingerThread();
    int NotifyThread();
    std::unique_ptr<plat::Thread> ringer_thread_;
    std::unique_ptr<plat::Thread> notify_thread_;
    std::unique_ptr<plat::Event> ringer_event_;
    std::atomic<int32_t> notify_used_file_{0};
    std::atomic<int32_t> ringer_used_file_{0};
};

// Set by the Bluetooth module while a Bluetooth audio link is connected: the call codec then
// routes through the board's audio path rather than the Bluetooth chip.
extern std::atomic<int32_t> bBtAudioLinkUp;

// The current phone object (null when none) and its type.
extern Phone* pPhone;
extern std::atomic<int32_t> PhoneTypeCurrent;

// The back ends register their constructors here (the modem card and the Bluetooth phone
// files do it at start-up); a type without a factory gets no phone object. The Bluetooth
// phone's factory returns its static object and sets *is_static.
using PhoneFactory = Phone* (*)(bool* is_static);
void RegisterPhoneFactory(int type, PhoneFactory factory);

// The phone type the device is configured for (HKLM\Platform "PhoneType").
int ConfiguredPhoneType();
// Closes the current phone, creates the one of the type and opens it: Open's result, 0 when
// no object of that type exists (reported).
int CreatePhone(int type);
// Creates the phone of the configured type.
void CreatePhone();
// Closes the current phone object (destroying it unless it is static) and clears pPhone.
void ClosePhone();
// Power-off closes the phone and the wake brings it back: what the wake needs to know is the
// phone's type (-1: there was none) and the device the Bluetooth phone's hands-free link was
// connected to (empty when it was not).
struct PhoneSleep {
    int type = -1;
    std::string address;
};
PhoneSleep PhonePowerDown();
// Creates the phone of the type again, reconnects the hands-free link, and redraws the status.
void PhonePowerUp(const PhoneSleep& sleep);
// Tests install a phone object of their own (null: none) without the factory.
void PhoneSetForTest(Phone* phone, int type);

// The current phone object, when one exists, redraws its own status.
void PhoneUpdateStatus(int force);

// PHONE-TEXT-MESSAGES, PHONE-DIAL-PAD; PHONE-SEND/END and PHONE-DIAL-NUMBER on the current
// phone object (nothing when there is none); PHONE-SEND-TEXT-MESSAGE with its parameter.
void PhoneMessagesMenu();
void PhoneDialPad();
void PhoneSendEnd();
void PhoneDialNumber(const char* number);
void PhoneSendTextMessage(const char* number);

// Puts a number (at most kPhoneNumberMax characters; longer ones are ignored) into the dial
// pad's number and, while the dial pad is shown, into its message line (an incoming caller).
void PhoneShowNumber(const char* number);
// The dial pad's number.
const char* PhoneDialledNumber();

// The phone book's chooser (mode 1: with manual entry; 0: the full book, with editing): the
// chosen number in out (at most size - 1 characters) and its length, 0 when nothing was chosen.
int PhoneBookChoose(int mode, char* out, int size);
// The contact edit dialog over name and number (each at most max_length characters): 1 when
// left with OK after a change.
int PhoneContactEdit(char* name, char* number, int max_length);
// The ringer and notification sound menu (the back ends' configuration menus call it).
void PhoneRingerMenu();

// The call audio options both back ends' configuration menus show (menu option functions:
// select steps up, decrease steps down, then the value is shown): the microphone level of a
// call (PhoneMicPh, shown 1 to 10), its speaker level (PhoneHeadPh), where a call is heard
// ("Listen to calls with", PhoneSpkMode) and the phone's audio mode ("OFF" without a phone).
// A call in progress takes a changed level or path at once.
void PhoneMicLevelOption(int action, int key, const ui::MenuItem* item);
void PhoneHeadphoneLevelOption(int action, int key, const ui::MenuItem* item);
void PhoneListenOption(int action, int key, const ui::MenuItem* item);
void PhoneAudioModeOption(int action, int key, const ui::MenuItem* item);

}  // namespace comm
