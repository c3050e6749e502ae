// The modem card's link: in place of the card maker's library, our own layer that drives the
// card's modem with AT commands (3GPP TS 27.007 and 27.005, PDU mode; our AT^TVCARD for bands
// and firmware, modem_at.h) on the port "COM2:", which host.ini maps to the card (a pty or
// /dev/ttyUSBn). The card's type comes from host.ini: ModemCardType=N (default 9).
//
// Three threads carry it: the port's reader cuts the modem's bytes into lines (each traced
// `line COM2 rx "TEXT"`; each command `line COM2 tx "TEXT"`) and completes the command in hand;
// lines the modem sends by itself go to the link's event thread, which turns them into
// notices for the owner's callback, asks AT+CSQ every 5 s (notice 3) and follows the calls
// with AT+CLCC. The owner (the modem card phone) passes notices on to its own thread.
//
// Every operation returns 0 on success, kModemError for an error answer and kModemTimeout
// when the modem does not answer in time; no wait is without a limit.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modem_at.h"
#include "platform/clock.h"

namespace comm {

inline constexpr int kModemOk = 0;
inline constexpr int kModemError = 1;
inline constexpr int kModemClosed = 2;
inline constexpr int kModemTimeout = 258;

// Notices of the link, numbered as the card's notifications.
inline constexpr int kNoticeNetwork = 2;     // v[0] 0 in service, 1 not; v[1] the registration;
                                             // v[2] 1 roaming
inline constexpr int kNoticeRssi = 3;        // v[0] the bars (0 to 5)
inline constexpr int kNoticeSmsStatus = 5;   // v[0] stored, v[1] room, v[2] 1 a new message came
inline constexpr int kNoticeCallState = 19;  // v[0] call id, v[1] state; text the caller's number
inline constexpr int kNoticeFirmware = 23;   // one piece of a firmware download went to the card
inline constexpr int kNoticeGone = 24;       // the card no longer answers or the port failed

// The call states of notice 19.
inline constexpr int kCallEnded = 0, kCallOutgoing = 1, kCallIncoming = 4, kCallConnecting = 5,
                     kCallConnected = 6, kCallFailed = 7;

struct ModemNotice {
    int type = 0;
    int v[3] = {0, 0, 0};
    std::string text;
};

// One message as the modem lists it.
struct ModemMessage {
    int index = 0;   // the modem's storage index (the message id)
    int stat = 0;    // 0 unread, 1 read (+CMGL)
    int length = 0;  // TPDU octets
    std::string pdu; // hexadecimal, the service centre first
};

class ModemLink {
public:
    using Callback = std::function<void(const ModemNotice&)>;

    ModemLink();
    ~ModemLink();
    ModemLink(const ModemLink&) = delete;
    ModemLink& operator=(const ModemLink&) = delete;

    // Opens the port and asks AT (three tries, 1 s each): 0 when the modem answers OK; the
    // link then sets echo off, PDU mode, caller numbers and new-message reports, and its
    // event thread runs. Nothing is open after a failure.
    int Open(const char* port = "COM2:");
    // Ends the event thread and closes the port (a command in hand ends with kModemClosed).
    void Close();
    bool IsOpen() const { return open_.load(); }
    // The owner's callback, run on the event thread; it must not wait for the link.
    void SetCallback(Callback cb);

    // One command: the answer's lines before the final result in *info (may be null).
    int Command(const std::string& cmd, plat::Millis timeout, std::vector<std::string>* info = nullptr);

    int FirmwareVersion(int* major, int* minor, int* build);   // AT+CGMR
    static int CardType();                                     // host.ini ModemCardType
    int RssiBars(int* bars);                                   // AT+CSQ
    int Dial(const std::string& digits);                       // ATD...;
    int Answer();                                              // ATA
    int HangUp();                                              // AT+CHUP
    int SendDtmf(const std::string& digits);                   // AT+VTS, one a digit
    int SetMicMute(bool on);                                   // AT+CMUT
    int GetSpeakerVolume(int* volume);                         // AT+CLVL? as 10 to 100 (AT+CLVL=? the range)
    int SetSpeakerVolume(int volume);
    int GetModemDisable(bool* disabled);                       // AT+CFUN? (4: disabled)
    int SetModemDisable(bool disabled);
    int GetBands(int* current, std::vector<int>* bands);       // AT^TVCARD="BAND", else AT+WMBS
    int SetBand(int band);
    // Sends the file to the card in pieces (a notice 23 each) and restarts it; kModemError
    // when the file cannot be read or the modem refuses.
    int FirmwareDownload(const std::string& host_path);

    // Messages: the storage's counts, the list (unread only or all), one delete, the service
    // centre, and a SUBMIT PDU sent (its reference in *reference).
    int SmsStatus(int* used, int* total);
    int SmsList(bool unread_only, std::vector<ModemMessage>* out);
    int SmsDelete(int index);
    int SmsCentre(std::string* number);
    int SmsSend(const std::string& pdu_hex, int tpdu_octets, int* reference);

    // For tests and benchmarks: lines the reader handled, and a line fed as if read.
    uint64_t LinesRead() const { return lines_read_.load(); }
    void FeedLine(const std::string& line);

private:
    struct Impl;
    Impl* impl_;
    std::atomic<bool> open_{false};
    std::atomic<uint64_t> lines_read_{0};
    friend struct ModemLinkAccess;
};

// The one link of the modem card.
ModemLink& TheModemLink();

}  // namespace comm
