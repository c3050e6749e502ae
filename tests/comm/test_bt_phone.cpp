// The Bluetooth phone against a scripted phone: the reply dispatcher and the indicators, the
// command engine's waits and repeats, the report pause, dialling with pauses, the message
// capability answers, sending and receiving PDUs and the message store file. The phone's
// replies are dispatched as the link would hand them up; every wait runs on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "comm/bt_phone.h"
#include "comm/sms_pdu.h"
#include "frame/Settings.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/device_root.h"
#include "support/screen_probe.h"
#include "ui/display.h"

namespace {

using comm::BT_AT_ERROR;
using comm::BT_AT_OK;
using comm::BT_AT_TIMEOUT;

// A phone on the other end of the link: each text sent is recorded, and the first rule whose
// prefix begins the text answers with its lines.
class ScriptedBtPhone : public comm::BTPhone {
public:
    struct Rule {
        std::string prefix;
        std::vector<std::string> lines;
    };
    std::vector<Rule> rules;
    std::vector<std::string> sent;
    std::vector<std::string> links;
    bool answer_yes = false;
    int settings_stored = 0;

    void Answer(const std::string& prefix, std::vector<std::string> lines) { rules.insert(rules.begin(), {prefix, std::move(lines)}); }
    void Feed(const std::string& line) { Dispatch(line.c_str(), static_cast<int>(line.size())); }
    int Count(const std::string& prefix) {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        int n = 0;
        for (const std::string& s : sent) n += s.rfind(prefix, 0) == 0;
        return n;
    }

    // The hands-free link up with its service connection, as after pairing.
    void Connect() {
        hf_link_->m_connected = 1;
        ServiceConnected();
    }
    // The message capabilities as the set-up would have found them.
    void Messaging(int mode, uint8_t storages = comm::BT_STORE_ME | comm::BT_STORE_SM) {
        msg_mode_ = mode;
        pdu_mode_ = 1;
        send_works_ = 1;
        sup_read_ = sup_write_ = sup_recv_ = storages;
        sel_read_ = sel_write_ = sel_recv_ = comm::BT_STORE_ME;
    }
    void SetCnmi(std::initializer_list<uint8_t> v) { std::copy(v.begin(), v.end(), cnmi_); }
    int WritePos() const { return write_pos_.load(); }

protected:
    void SendToLink(const char* bytes, int count) override {
        // The poll thread sends too; answers may send again from within (a pending read).
        std::lock_guard<std::recursive_mutex> lock(lock_);
        const std::string text(bytes, static_cast<size_t>(count));
        sent.push_back(text);
        for (const Rule& r : rules) {
            if (text.rfind(r.prefix, 0) != 0) continue;
            for (const std::string& line : r.lines) Feed(line + "\r\n");
            return;
        }
    }
    bool SwitchLink(bool to_serial) override {
        links.push_back(to_serial ? "serial" : "hands-free");
        current_ = to_serial ? serial_link_.get() : hf_link_.get();
        current_.load()->m_connected = 1;
        return true;
    }
    bool LoadPhoneSettings() override { return false; }
    void StorePhoneSettings() override { ++settings_stored; }
    bool AskYesNo(const char*) override { return answer_yes; }

public:
    std::recursive_mutex lock_;
};

class BtPhoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        root_.add_folder("Storage Card/PHONE");
        phone_.Connect();
    }
    test_support::DeviceRoot root_{"btphone"};
    ScriptedBtPhone phone_;
};

// The indicator positions of a typical phone's "+CIND=?" answer.
const char* kCindTest =
    "+CIND: (\"service\",(0,1)),(\"call\",(0,1)),(\"callsetup\",(0-3)),(\"callheld\",(0-2)),"
    "(\"signal\",(0-5)),(\"roam\",(0,1)),(\"battchg\",(0-5))";

TEST_F(BtPhoneTest, SignalAndBatteryAnswers) {
    const struct {
        const char* line;
        int signal, battery;
        bool service;
    } cases[] = {
        {"+CSQ: 14,0", 4, -1, true},
        {"+CSQ: 99,99", 4, -1, false},   // no signal: the level stays, the service goes
        {"+CSQ: 3,0", 1, -1, true},
        {"+CSQ: 31,0", 5, -1, true},
        {"+CBC: 0,100", -1, 5, true},
        {"+CBC: 0,10", -1, 0, true},   // almost empty shows empty, not full
        {"+CBC: 0,50", -1, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        phone_.Feed(c.line);
        if (c.signal >= 0) {
            EXPECT_EQ(phone_.SignalLevel(), c.signal);
            EXPECT_EQ(phone_.NetworkService(), c.service);
        }
        if (c.battery >= 0) {
            EXPECT_EQ(phone_.BatteryLevel(), c.battery);
        }
    }
}

TEST_F(BtPhoneTest, IndicatorMapAndValues) {
    phone_.Feed(kCindTest);
    EXPECT_EQ(phone_.IndicatorCount(), 7);
    phone_.Feed("+CIND: 1,0,0,0,4,1,3");
    EXPECT_TRUE(phone_.NetworkService());
    EXPECT_TRUE(phone_.Roaming());
    EXPECT_EQ(phone_.SignalLevel(), 4);
    EXPECT_EQ(phone_.BatteryLevel(), 3);

    phone_.Feed("+CIEV: 9,1");   // beyond the map: nothing
    phone_.Feed("+CIEV: 3,1");
    EXPECT_TRUE(phone_.IsRinging());
    EXPECT_TRUE(phone_.StatusWord() & comm::BT_ST_RINGING);
    phone_.Feed("NO CARRIER");
    EXPECT_FALSE(phone_.IsRinging());
    phone_.Feed("RING");
    EXPECT_TRUE(phone_.IsRinging());
    phone_.Feed("+CIEV: 2,1");   // answered: the call is up and the ringing over
    EXPECT_TRUE(phone_.IsCallActive());
    EXPECT_FALSE(phone_.IsRinging());
    phone_.Feed("+CIEV: 2,0");
    EXPECT_FALSE(phone_.IsCallActive());
    phone_.PhoneRingerStop();
}

// Without a map (no answer and no status lines yet) indicator values are ignored; the module's
// status lines build the map one position at a time.
TEST_F(BtPhoneTest, StatusLinesBuildTheMap) {
    phone_.Feed("+CIEV: 1,1");
    EXPECT_FALSE(phone_.NetworkService());
    phone_.Feed("HFP 0 STATUS \"service\" (0,1)");
    phone_.Feed("HFP 0 STATUS \"message\" (0,1)");
    phone_.Feed("+CIEV: 1,1");
    EXPECT_TRUE(phone_.NetworkService());
    EXPECT_EQ(phone_.MessageIndication(), 1);
}

TEST_F(BtPhoneTest, CommandResultsAndRepeats) {
    phone_.Answer("AT+CMER", {"OK"});
    EXPECT_EQ(phone_.BtPhoneCommand("AT+CMER=3,0,0,1,0\r", 6000), BT_AT_OK);
    phone_.Answer("AT+CPMS", {"+CMS ERROR: 302"});
    EXPECT_EQ(phone_.BtPhoneCommand("AT+CPMS?\r", 6000), BT_AT_ERROR);
    EXPECT_EQ(phone_.Count("AT+CPMS"), 1) << "not a word that repeats";

    // A command holding one of the repeat words goes again after an error, ten sends at most.
    phone_.Answer("AT+CHUP", {"ERROR"});
    EXPECT_EQ(phone_.BtPhoneCommand("AT+CHUP\r", 6000), BT_AT_ERROR);
    EXPECT_EQ(phone_.Count("AT+CHUP"), 10);

    // A message body is sent once whatever it holds.
    phone_.Answer("CALL ATD", {"ERROR"});
    EXPECT_EQ(phone_.BtPhoneCommand("CALL ATD VTS CHUP\x1A\r", 6000), BT_AT_ERROR);
    EXPECT_EQ(phone_.Count("CALL ATD"), 1);

    // No answer: the whole timeout on the program clock; a zero timeout returns at once.
    plat::Millis t0 = plat::now_ms();
    EXPECT_EQ(phone_.BtPhoneCommand("AT+CSQ\r", 6000), BT_AT_TIMEOUT);
    EXPECT_GE(plat::now_ms() - t0, 6000);
    t0 = plat::now_ms();
    EXPECT_EQ(phone_.BtPhoneCommand("AT+CSQ\r", 0), BT_AT_OK);
    EXPECT_EQ(plat::now_ms() - t0, 0);
}

TEST_F(BtPhoneTest, ReportPauseNests) {
    phone_.Answer("AT", {"OK"});
    phone_.Messaging(1);
    phone_.SetCnmi({2, 1, 0, 0, 0});
    phone_.BtPhoneQuiet();
    phone_.BtPhoneQuiet();
    EXPECT_EQ(phone_.sent, (std::vector<std::string>{"AT+CMER=3,0,0,0,0\r", "AT+CNMI=2,0,0,0,0\r"}));
    phone_.sent.clear();
    phone_.BtPhoneUnquiet();
    EXPECT_TRUE(phone_.sent.empty());
    phone_.BtPhoneUnquiet();
    EXPECT_EQ(phone_.sent, (std::vector<std::string>{"AT+CNMI=2,1,0,0,0\r", "AT+CMER=3,0,0,1,0\r"}));
    phone_.sent.clear();
    phone_.BtPhoneUnquiet();   // never below 0
    EXPECT_TRUE(phone_.sent.empty());
    EXPECT_EQ(phone_.QuietDepth(), 0);
}

// Seven digits, two pauses, two tones: the call is dialled; once it is up the first pause
// is a 3 s wait and the second 5 s before the tones go.
TEST_F(BtPhoneTest, DialWithPausesSendsTonesAfterTheCallIsUp) {
    phone_.Feed(kCindTest);
    phone_.Answer("ATD", {"OK", "+CIEV: 3,2", "+CIEV: 2,1", "+CIEV: 3,0"});
    phone_.Answer("AT+VTS", {"OK"});
    const plat::Millis t0 = plat::now_ms();
    phone_.DialOrAnswer("5551234,,12", false);
    EXPECT_EQ(phone_.sent, (std::vector<std::string>{"ATD5551234;\r", "AT+VTS=1\r", "AT+VTS=2\r"}));
    EXPECT_GE(plat::now_ms() - t0, 3000 + 5000);
    EXPECT_TRUE(phone_.IsCallActive());

    // During the call the same key hangs up; without a number nothing is dialled.
    phone_.sent.clear();
    phone_.Answer("AT+CHUP", {"OK", "+CIEV: 2,0"});
    phone_.DialOrAnswer(nullptr, true);
    EXPECT_EQ(phone_.sent, (std::vector<std::string>{"AT+CHUP\r"}));
    EXPECT_FALSE(phone_.IsCallActive());
    phone_.sent.clear();
    phone_.DialOrAnswer("", false);
    EXPECT_TRUE(phone_.sent.empty());

    // Ringing: the key answers.
    phone_.Answer("ATA", {"OK"});
    phone_.Feed("RING");
    phone_.DialOrAnswer("123", false);
    EXPECT_EQ(phone_.sent, (std::vector<std::string>{"ATA\r"}));
}

// The status area: the battery gauge has one green bar per level over the main icon; a
// phone whose link is down leaves the area clear.
TEST_F(BtPhoneTest, StatusIconsShowBatteryAndClearWhenDown) {
    using screen_probe::C;
    using screen_probe::Count;
    using screen_probe::Px;
    ui::FillRectColor(500, 90, 700, 140, 0x123456);
    phone_.Feed(kCindTest);
    phone_.Feed("+CIND: 1,0,0,0,4,0,3");
    phone_.UpdateStatus(true);
    for (int bar = 0; bar < 5; ++bar) {
        SCOPED_TRACE(bar);
        EXPECT_EQ(Px(522 + 3 * bar, 101) == C(0x00BB00), bar < 3);
    }
    EXPECT_EQ(Px(520, 98), C(0x777777)) << "the gauge's outline";

    comm::BTPhone down;
    down.UpdateStatus(true);
    EXPECT_EQ(Count(520, 98, 165, 32, C(ui::GRID_COLOR)), 165 * 32);
}

// The connection's set-up: indicators read, the new-message reports chosen and confirmed;
// a phone that reports battery and signal as indicators and has no messaging needs no polling,
// one without them is polled for both.
TEST_F(BtPhoneTest, ConnectionSetupConfiguresReports) {
    for (const char* status : {"service", "call", "callsetup", "signal", "message", "battchg"})
        phone_.Feed(std::string("HFP 0 STATUS \"") + status + "\" (0,1)");
    phone_.Answer("AT", {"OK"});
    phone_.Answer("AT+CIND?", {"+CIND: 1,0,0,3,0,4", "OK"});
    phone_.Answer("AT+CNMI=?", {"+CNMI: (0-2),(0-3),(0),(0),(0)", "OK"});
    phone_.Answer("AT+CNMI?", {"+CNMI: 1,1,0,0,0", "OK"});
    phone_.Answer("AT+CSMS?", {"+CSMS: 0,0,0,0", "OK"});
    phone_.ConnectionSetup();
    EXPECT_EQ(phone_.MessageIndication(), 2);
    EXPECT_EQ(phone_.Count("AT+CNMI=1,1,0,0,0\r"), 1);
    EXPECT_EQ(phone_.SignalLevel(), 3);
    EXPECT_EQ(phone_.BatteryLevel(), 4);
    EXPECT_EQ(phone_.MessagingMode(), 0);
    EXPECT_EQ(phone_.Count("AT+COPS?"), 1);
    EXPECT_EQ(phone_.QuietDepth(), 0);
    EXPECT_TRUE(plat::clock_run_until([&] { return phone_.Count("AT+CBC") > 0; }, 40000) == false) << "no polling";

    ScriptedBtPhone plain;
    plain.Connect();
    plain.Feed("HFP 0 STATUS \"service\" (0,1)");
    plain.Answer("AT", {"OK"});
    plain.Answer("AT+CBC", {"+CBC: 0,80", "OK"});
    plain.Answer("AT+CSQ", {"+CSQ: 20,0", "OK"});
    plain.ConnectionSetup();
    EXPECT_TRUE(plat::clock_run_until([&] { return plain.Count("AT+CSQ") > 0; }, 40000));
    plain.StopPollThread();
    EXPECT_EQ(plain.BatteryLevel(), 5);
    EXPECT_EQ(plain.SignalLevel(), 5);

    // A phone without indicators is disconnected.
    ScriptedBtPhone bare;
    bare.Connect();
    bare.Answer("AT", {"OK"});
    bare.ConnectionSetup();
    EXPECT_FALSE(bare.IsReady());
    EXPECT_EQ(bare.Count("AT+CSMS"), 0);
}

// ---------------------------------------------------------------- message capabilities

TEST(BtPhoneParse, StoragesAndReportValues) {
    const struct {
        const char* list;
        uint8_t mask;
    } storages[] = {
        {"\"ME\"", 1}, {"\"SM\",\"ME\"", 3}, {"\"mt\",\"sm\"", 15}, {"\"SM\",\"IM\"", 6}, {"\"OM\"", 16}, {"", 0},
    };
    for (const auto& s : storages) EXPECT_EQ(comm::BtStorageMask(s.list), s.mask) << s.list;

    const struct {
        const char* answer;
        uint8_t values[5];
    } cnmi[] = {
        {"+CNMI: (0-2),(0-3),(0,2),(0,1),(0,1)", {1, 1, 0, 0, 0}},
        {"+CNMI: (2),(1),(0),(0),(1)", {2, 1, 0, 0, 0}},
        {"+CNMI: (0,1,2),(0,1),(0),(0),(0)", {1, 1, 0, 0, 0}},
        {"+CNMI: (3-3),(0),(0),(0),(0)", {3, 0, 0, 0, 0}},
        {"+CNMI: garbage", {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cnmi) {
        uint8_t v[5];
        comm::BtChooseCnmi(c.answer, v);
        EXPECT_EQ(std::memcmp(v, c.values, 5), 0) << c.answer;
    }

    std::vector<std::string> names;
    EXPECT_EQ(comm::BtIndicatorGroups(kCindTest, &names), 7);
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(comm::BtIndicatorKind(names[6]), comm::BT_IND_BATTCHG);
    EXPECT_EQ(comm::BtIndicatorKind("unknown"), -1);
    EXPECT_EQ(comm::BtIndicatorGroups("+CIND: (\"a(b\",(0,1))", nullptr), 1) << "brackets in quotes";

    const struct {
        const char* line;
        bool list;
        bool ok;
        int index, status, length;
    } headers[] = {
        {"+CMGL: 3,1,,24", true, true, 3, 1, 24},
        {"+CMGL: 12,0,\"Anne, B\",40", true, true, 12, 0, 40},
        {"+CMGR: 0,,31", false, true, -1, 0, 31},
        {"+CMGL: 3,1,,0", true, false, 0, 0, 0},
        {"+CMGL: 3,1,,999", true, false, 0, 0, 0},
        {"+CMGL: x,1,,20", true, false, 0, 0, 0},
        {"+CMGL:", true, false, 0, 0, 0},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.line);
        int index = 0, status = 0, length = 0;
        EXPECT_EQ(comm::BtParseMessageHeader(h.line, h.list, &index, &status, &length), h.ok);
        if (!h.ok) continue;
        EXPECT_EQ(index, h.index);
        EXPECT_EQ(status, h.status);
        EXPECT_EQ(length, h.length);
    }
}

TEST_F(BtPhoneTest, MessageServiceNeedsBothDirections) {
    const struct {
        const char* line;
        bool service;
    } cases[] = {{"+CSMS: 0,0,0,0", false}, {"+CSMS: 0,1,1,1", true}, {"+CSMS: 1,1,0,1", false}, {"+CSMS: 0", false}};
    for (const auto& c : cases) {
        comm::BTPhone fresh;
        fresh.Dispatch(c.line, static_cast<int>(std::strlen(c.line)));
        EXPECT_EQ(fresh.ServiceFlag(), c.service) << c.line;
    }
}

// The whole probe against a phone that supports PDU mode and sending.
TEST_F(BtPhoneTest, MessageSetupFindsPduMode) {
    phone_.Answer("AT", {"OK"});
    phone_.Answer("AT+CSMS?", {"+CSMS: 0,1,1,1", "OK"});
    phone_.Answer("AT+CPMS=?", {"+CPMS: (\"ME\",\"SM\"),(\"ME\",\"SM\"),(\"ME\",\"SM\")", "OK"});
    phone_.Answer("AT+CMGF=?", {"+CMGF: (0,1)", "OK"});
    phone_.Answer("AT+CMGS=12", {"> "});
    phone_.Answer("\x1A", {"OK"});
    phone_.Answer("AT+CPMS?", {"+CPMS: \"ME\",0,100,\"ME\",0,100,\"ME\",0,100", "OK"});
    phone_.answer_yes = true;
    phone_.BtPhoneSmsSetup();
    EXPECT_EQ(phone_.MessagingMode(), 1);
    EXPECT_TRUE(phone_.CanMessage());
    EXPECT_TRUE(phone_.AutoDelete());
    EXPECT_EQ(phone_.SupportedRead(), comm::BT_STORE_ME | comm::BT_STORE_SM);
    EXPECT_EQ(phone_.settings_stored, 1);
    EXPECT_GE(phone_.Count("AT+CPMS=\"ME\",\"ME\",\"ME\"\r"), 1);
    EXPECT_EQ(phone_.Count("AT+CMGF=0\r"), 1);
    EXPECT_EQ(phone_.Count("\x1A\r"), 1);
    EXPECT_EQ(phone_.Count("AT+COPS?"), 0);

    // A phone that answers 0,0,0 has no messaging and is only asked for its operator.
    ScriptedBtPhone none;
    none.Connect();
    none.Answer("AT", {"OK"});
    none.Answer("AT+CSMS?", {"+CSMS: 0,0,0,0", "OK"});
    none.BtPhoneSmsSetup();
    EXPECT_EQ(none.MessagingMode(), 0);
    EXPECT_EQ(none.Count("AT+CPMS"), 0);
    EXPECT_EQ(none.Count("AT+COPS?"), 1);
}

// ---------------------------------------------------------------- messages

TEST_F(BtPhoneTest, SendingBuildsASubmitPdu) {
    phone_.Messaging(1);
    phone_.Answer("AT+CMGS=", {"> "});
    const struct {
        const char* number;
        const char* text;
        const char* address;
    } cases[] = {
        {"12345", "Hi", "05812143F5"},
        {"+4917612345678", "[x]", "0D91947116325476F8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        phone_.sent.clear();
        phone_.rules.clear();
        std::string pdu, why;
        int octets = 0;
        ASSERT_TRUE(comm::SmsBuildSubmit(c.number, c.text, &pdu, &octets, &why));
        phone_.Answer("AT", {"OK"});
        phone_.Answer("AT+CMGS=", {"> "});
        phone_.Answer(pdu, {"+CMGS: 7", "OK"});
        EXPECT_EQ(phone_.SendMessage(c.text, c.number), 1);
        EXPECT_EQ(phone_.Count("AT+CMGS=" + std::to_string(octets) + "\r"), 1);
        EXPECT_EQ(phone_.Count(pdu + "\x1A\r"), 1);
        EXPECT_NE(pdu.find(std::string("001100") + c.address), std::string::npos) << pdu;
    }

    // No prompt within 6 s: failure, and the body is not sent.
    ScriptedBtPhone mute;
    mute.Connect();
    mute.Messaging(1);
    mute.Answer("AT+CM", {});
    EXPECT_EQ(mute.SendMessage("Hello", "12345"), 0);
    for (const std::string& s : mute.sent) EXPECT_EQ(s.find('\x1A'), std::string::npos) << "no body";
}

// A DELIVER from a TS 23.040 example: "hellohello" from 27838890001.
const char* kHello = "07917283010010F5040BC87238880900F10000993092516195800AE8329BFD4697D9EC37";
int TpduOctets(const std::string& hex) { return static_cast<int>(hex.size() / 2) - 8; }

TEST_F(BtPhoneTest, ListedMessagesAreDecodedOnce) {
    phone_.Messaging(1);
    const std::string header = "+CMGL: 3,1,," + std::to_string(TpduOctets(kHello));
    phone_.Feed(header);
    phone_.Feed(kHello);
    ASSERT_EQ(phone_.MessageCount(), 1);
    char text[200], number[40];
    EXPECT_EQ(phone_.GetMessage(0, text, sizeof text, number, sizeof number), 1);
    EXPECT_STREQ(text, "hellohello");
    EXPECT_STREQ(number, "27838890001");
    EXPECT_EQ(std::string(phone_.Record(0).stamp, 12), "990329151659");

    // Listed again at another index: the same message, its index updated.
    phone_.Feed("+CMGL: 9,1,," + std::to_string(TpduOctets(kHello)));
    phone_.Feed(kHello);
    EXPECT_EQ(phone_.MessageCount(), 1);
    EXPECT_EQ(phone_.Record(0).index, 9);

    // Refused: UCS2 text, a length that does not match, a header of a sent message, and a
    // PDU that is not a DELIVER.
    std::string ucs2 = kHello;
    ucs2.replace(36, 2, "08");
    std::string submit = kHello;
    submit.replace(16, 2, "01");
    const struct {
        std::string header, pdu;
    } refused[] = {
        {"+CMGL: 4,1,," + std::to_string(TpduOctets(kHello)), ucs2},
        {"+CMGL: 5,1,," + std::to_string(TpduOctets(kHello) + 1), kHello},
        {"+CMGL: 6,2,," + std::to_string(TpduOctets(kHello)), kHello},
        {"+CMGL: 7,1,," + std::to_string(TpduOctets(kHello)), submit},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.header);
        phone_.Feed(r.header);
        phone_.Feed(r.pdu);
        EXPECT_EQ(phone_.MessageCount(), 1);
        EXPECT_EQ(phone_.Record(0).index, 9);
    }
    EXPECT_EQ(phone_.ReadMessage(0, text, sizeof text, number, sizeof number), 1);
    EXPECT_EQ(phone_.GetMessage(0, text, sizeof text, number, sizeof number), 0) << "read now";
    EXPECT_EQ(phone_.GetMessage(1, text, sizeof text, number, sizeof number), 0);
    EXPECT_STREQ(text, "");
}

// Builds a DELIVER of 7-bit text from a sender at a time stamp.
std::string Deliver(const std::string& sender, const std::string& stamp, const std::string& text) {
    std::string hex = "00";   // no service centre
    hex += "04";
    std::string addr, why;
    comm::SmsEncodeAddress(sender, &addr, &why);
    hex += addr;
    hex += "0000";
    for (size_t i = 0; i < 14; i += 2) {
        hex += stamp[i + 1];
        hex += stamp[i];
    }
    uint8_t codes[comm::kSmsMaxSeptets + 1];
    const int n = comm::SmsTextToGsm(codes, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    char len[3];
    std::snprintf(len, sizeof len, "%02X", n);
    hex += len;
    for (uint8_t b : comm::SmsPackSeptets(codes, n)) {
        char o[3];
        std::snprintf(o, sizeof o, "%02X", b);
        hex += o;
    }
    return hex;
}

void FeedDeliver(ScriptedBtPhone& p, int index, const std::string& pdu) {
    p.Feed("+CMGL: " + std::to_string(index) + ",0,," + std::to_string(pdu.size() / 2 - 1));
    p.Feed(pdu);
}

TEST_F(BtPhoneTest, StoreSortsDeletesAndWraps) {
    phone_.Messaging(1);
    FeedDeliver(phone_, 1, Deliver("111", "24010112000000", "old"));
    FeedDeliver(phone_, 2, Deliver("222", "24060112000000", "newest"));
    FeedDeliver(phone_, 3, Deliver("333", "24030112000000", "middle"));
    phone_.SortMessages();
    char text[200], number[40];
    const char* order[] = {"newest", "middle", "old"};
    for (int i = 0; i < 3; ++i) {
        phone_.GetMessage(i, text, sizeof text, number, sizeof number);
        EXPECT_STREQ(text, order[i]);
    }

    // Deleting the newest (slot 1): the phone deletes it, the last slot moves into its place.
    phone_.Answer("AT", {"OK"});
    EXPECT_EQ(phone_.DeleteMessage(0), 1);
    EXPECT_EQ(phone_.Count("AT+CMGD=2\r"), 1);
    ASSERT_EQ(phone_.MessageCount(), 2);
    for (int i = 0; i < 2; ++i) {
        phone_.GetMessage(i, text, sizeof text, number, sizeof number);
        EXPECT_STREQ(text, order[i + 1]);
    }
    EXPECT_EQ(phone_.WritePos(), 2);

    // A phone that refuses the delete keeps the message here too.
    phone_.Answer("AT+CMGD", {"+CMS ERROR: 321"});
    EXPECT_EQ(phone_.DeleteMessage(0), 0);
    EXPECT_EQ(phone_.MessageCount(), 2);

    // 1025 messages: the last overwrites slot 0 and the count stays 1024.
    ScriptedBtPhone full;
    full.Messaging(1);
    for (int i = 0; i < 1025; ++i) {
        char stamp[15];
        std::snprintf(stamp, sizeof stamp, "2401%02d%02d%02d%02d00", 1 + i / 1000, (i / 60) % 24, i % 60, i % 60);
        FeedDeliver(full, i + 1, Deliver("5550" + std::to_string(i), stamp, "m" + std::to_string(i)));
    }
    EXPECT_EQ(full.MessageCount(), 1024);
    EXPECT_STREQ(full.Record(0).text, "m1024");
    EXPECT_EQ(full.WritePos(), 1);
}

TEST_F(BtPhoneTest, StoreFileRoundTripAndDamage) {
    phone_.Messaging(1);
    FeedDeliver(phone_, 1, Deliver("111", "24010112000000", "first"));
    FeedDeliver(phone_, 2, Deliver("222", "24020112000000", "second"));
    ASSERT_TRUE(phone_.BtPhoneSmsSave());
    std::string bytes;
    ASSERT_TRUE(plat::read_file(comm::kBtSmsFile, &bytes));
    EXPECT_EQ(bytes.size(), 308224u);

    comm::BTPhone loaded;
    loaded.BtPhoneSmsLoad();
    ASSERT_EQ(loaded.MessageCount(), 2);
    EXPECT_STREQ(loaded.Record(1).text, "second");
    EXPECT_EQ(loaded.Record(1).on_phone, 0) << "the phone's copy is not known after a load";

    // Holes between records and records past the 1024th: the used ones are packed, at most
    // 1024 kept.
    std::string holes(sizeof(comm::SmsRecord) * 1100, '\0');
    auto put = [&](int slot, const char* text) {
        comm::SmsRecord r{};
        r.length = static_cast<uint8_t>(std::strlen(text));
        std::strcpy(r.number, "123");
        std::strcpy(r.text, text);
        std::memcpy(&holes[static_cast<size_t>(slot) * sizeof r], &r, sizeof r);
    };
    put(0, "a");
    put(5, "b");
    put(1023, "c");
    put(1050, "beyond");
    ASSERT_TRUE(plat::write_file_atomic(comm::kBtSmsFile, holes));
    loaded.BtPhoneSmsLoad();
    ASSERT_EQ(loaded.MessageCount(), 3);
    EXPECT_STREQ(loaded.Record(1).text, "b");
    EXPECT_STREQ(loaded.Record(2).text, "c");

    // A damaged record without a NUL in any of its text fields: each field ends inside the
    // record, the length no longer than the text; a piece of a record at the end is no record.
    std::string damaged(sizeof(comm::SmsRecord), 'x');
    damaged += std::string(100, 'y');
    const std::vector<comm::SmsRecord> got = comm::BtSmsRecordsFromBytes(damaged);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::strlen(got[0].stamp), sizeof got[0].stamp - 1);
    EXPECT_EQ(std::strlen(got[0].number), sizeof got[0].number - 1);
    EXPECT_EQ(std::strlen(got[0].text), sizeof got[0].text - 1);
    EXPECT_EQ(got[0].length, 'x');
    EXPECT_EQ(got[0].on_phone, 0);
    // A length with no text behind it is an unused record, as it would be after a save.
    comm::SmsRecord blank{};
    blank.length = 9;
    std::strcpy(blank.number, "123");
    EXPECT_TRUE(comm::BtSmsRecordsFromBytes(std::string(reinterpret_cast<const char*>(&blank), sizeof blank)).empty());

    // An empty or a missing file is an empty store; an empty store writes an empty file.
    for (bool exists : {true, false}) {
        if (exists) ASSERT_TRUE(plat::write_file_atomic(comm::kBtSmsFile, std::string()));
        else plat::delete_file(comm::kBtSmsFile);
        loaded.BtPhoneSmsLoad();
        EXPECT_EQ(loaded.MessageCount(), 0);
    }
    ASSERT_TRUE(loaded.BtPhoneSmsSave());
    ASSERT_TRUE(plat::read_file(comm::kBtSmsFile, &bytes));
    EXPECT_TRUE(bytes.empty());
}

// Reading all messages selects each readable storage, lists it, and with automatic deletion
// removes what was stored from the phone.
TEST_F(BtPhoneTest, ReadAllListsAndDeletes) {
    phone_.Messaging(1, comm::BT_STORE_ME);
    phone_.SetAutoDelete(true);
    const std::string a = Deliver("111", "24010112000000", "one"), b = Deliver("222", "24010212000000", "two");
    phone_.Answer("AT", {"OK"});
    phone_.Answer("AT+CPMS?", {"+CPMS: \"ME\",2,100,\"ME\",2,100,\"ME\",2,100", "OK"});
    phone_.Answer("AT+CMGL=4", {"+CMGL: 4,0,," + std::to_string(a.size() / 2 - 1), a,
                                "+CMGL: 6,1,," + std::to_string(b.size() / 2 - 1), b, "OK"});
    EXPECT_EQ(phone_.GetMessageCount(true), 2);
    char text[200], number[40];
    phone_.GetMessage(0, text, sizeof text, number, sizeof number);
    EXPECT_STREQ(text, "two");
    EXPECT_GE(phone_.Count("AT+CMGL=4\r"), 1);
    EXPECT_EQ(phone_.Count("AT+CMGD=4\r"), 1);
    EXPECT_EQ(phone_.Count("AT+CMGD=6\r"), 1);
    EXPECT_EQ(phone_.Record(0).on_phone, 0);
    std::string bytes;
    EXPECT_TRUE(plat::read_file(comm::kBtSmsFile, &bytes));
    EXPECT_EQ(bytes.size(), 308224u);
}

// A new-message report in mode 1 reads the message at once.
TEST_F(BtPhoneTest, NewMessageReportReads) {
    // The new-message tune is not part of this check; silent, it starts no thread.
    const int32_t volume = frame::Globals.PhoneRingerVol;
    frame::GlobalSettingSet(frame::Globals.PhoneRingerVol, 0, 0);
    phone_.Messaging(1);
    phone_.Feed("+CMTI: \"ME\",5");
    EXPECT_EQ(phone_.Count("AT+CMGR=5\r"), 1);
    EXPECT_TRUE(phone_.StatusWord() & comm::BT_ST_MESSAGE);
    phone_.Feed("+CMTI: \"XX\",6");   // a storage the phone does not read from
    EXPECT_EQ(phone_.Count("AT+CMGR=6\r"), 0);
    phone_.PhoneNotifyStop();
    frame::GlobalSettingSet(frame::Globals.PhoneRingerVol, volume, 0);
}

TEST(BtPhoneFactory, TypeOneIsTheBluetoothPhone) {
    test_support::DeviceRoot root{"btphone-factory"};
    EXPECT_EQ(comm::CreatePhone(comm::PHONE_TYPE_BLUETOOTH), 1);
    EXPECT_EQ(comm::pPhone, &comm::TheBtPhone());
    EXPECT_EQ(comm::PhoneTypeCurrent.load(), comm::PHONE_TYPE_BLUETOOTH);
    EXPECT_NE(comm::BtPhoneIdleLink(comm::BT_PHONE), nullptr);
    EXPECT_EQ(comm::BtPhoneIdleLink(comm::BT_SPEAKER), nullptr);
    // The module's look-up of a link for a paired device reaches the phone's two links, so
    // automatic connection and a chosen device can call the phone; a connected link is not idle.
    comm::BTPhone& phone = comm::TheBtPhone();
    EXPECT_EQ(comm::BtFindIdleProfile(comm::BT_PHONE), &phone.HandsFreeLink());
    EXPECT_EQ(comm::BtFindIdleProfile(comm::BT_PHONE_SERIAL), &phone.SerialLink());
    phone.HandsFreeLink().m_connected = 1;
    EXPECT_EQ(comm::BtFindIdleProfile(comm::BT_PHONE), nullptr);
    phone.HandsFreeLink().m_connected = 0;
    comm::ClosePhone();
    EXPECT_EQ(comm::pPhone, nullptr);
}

}  // namespace
