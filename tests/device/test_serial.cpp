// The serial output link (device/serial.cpp) on the main port's pseudo-terminal, with the test
// as the peer: line ends by AutoLF, long sends cut in two without parting a CR LF, XOFF/XON
// and CTS holding and resuming the output, pacing on the program clock, many small sends
// losing nothing, a gentle release that ends while the peer holds the line, a reader slow to
// end at the close, the rate table, and the text and message senders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "device/serial.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/trace.h"
#include "support/device_root.h"

using namespace frame;
using namespace device;

namespace {

class SerialLink : public ::testing::Test {
protected:
    test_support::DeviceRoot root_{"serial-link"};
    int peer_ = -1;
    std::string trace_file_;

    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        trace_file_ = (root_.path() / "trace.txt").string();
        ASSERT_TRUE(plat::trace_open(trace_file_));
        SettingsReset(status);
        IntSettingSet(status.OutMethod, 0);
        IntSettingSet(status.Output, 1);
        IntSettingSet(status.BaudRate, 8);
        ASSERT_TRUE(plat::serial_startup());
        peer_ = ::open(plat::serial_pty_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(peer_, 0);
        ASSERT_EQ(SerialOpenMain(g_mainPort), 1);
        SerialOutputInit();
        ASSERT_TRUE(plat::clock_settle());
    }
    void TearDown() override {
        SerialRelease(g_mainPort, 1);
        if (peer_ >= 0) ::close(peer_);
        plat::serial_shutdown();
        plat::trace_close();
    }

    // What the peer has received once want bytes came, the program's threads having come to
    // rest (a real-time bound guards against a hang only; nothing is measured in real time).
    // Drained() is what has come so far.
    std::string Received(size_t want) {
        std::string got;
        for (int round = 0; round < 200 && got.size() < want; ++round) {
            plat::clock_settle();
            pollfd p{peer_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(peer_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    std::string Drained() {
        plat::clock_settle();
        std::string got;
        char buf[4096];
        for (ssize_t n; (n = ::read(peer_, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
        return got;
    }
    // Nothing more arrives once everything is at rest.
    bool Quiet() {
        plat::clock_settle();
        char c;
        return ::read(peer_, &c, 1) <= 0;
    }
    void PeerSends(uint8_t byte, std::atomic<int32_t>& flag, int want) {
        ASSERT_EQ(::write(peer_, &byte, 1), 1);
        for (int round = 0; round < 500 && flag.load() != want; ++round) {
            plat::clock_settle();
            pollfd p{peer_, 0, 0};
            poll(&p, 1, 2);
        }
        ASSERT_EQ(flag.load(), want);
    }
    int Send(const std::string& text) { return SendToHost(const_cast<char*>(text.data()), static_cast<int>(text.size()), 0); }
    std::vector<std::string> SendTraces() {
        plat::trace_close();
        std::ifstream in(trace_file_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("serial send ", 0) == 0 && isdigit(static_cast<unsigned char>(line[12]))) lines.push_back(line);
        plat::trace_open(trace_file_);
        return lines;
    }
};

TEST_F(SerialLink, LineEndsFollowAutoLf) {
    struct Case {
        int auto_lf;
        std::string in, out;
    } cases[] = {
        {1, "A\rB", "A\r\nB"},   {0, "A\r\nB", "A\rB"},  {1, "A\r\nB", "A\r\nB"},
        {0, "A\rB", "A\rB"},     {1, "\r\r", "\r\n\r\n"}, {0, "\n\r\n\n", "\n\r\n"},
        {1, "x\n", "x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        IntSettingSet(status.AutoLF, c.auto_lf);
        EXPECT_EQ(Send(c.in), 1);
        EXPECT_EQ(Received(c.out.size()), c.out);
        EXPECT_TRUE(Quiet());
    }
}

TEST_F(SerialLink, LongSendsGoInTwoHalvesAndArriveWhole) {
    IntSettingSet(status.AutoLF, 1);
    std::string text;
    for (int i = 0; i < 9000; ++i) text += static_cast<char>('a' + i % 26);
    EXPECT_EQ(Send(text), 1);
    EXPECT_EQ(Received(text.size()), text);
    const std::vector<std::string> halves = {"serial send 4500 bytes result 1", "serial send 4500 bytes result 1"};
    EXPECT_EQ(SendTraces(), halves);

    // A CR LF pair where the halves meet stays one line end (not CR LF LF).
    std::string pair(8194, 'y');
    pair[4096] = '\r';
    pair[4097] = '\n';
    EXPECT_EQ(Send(pair), 1);
    EXPECT_EQ(Received(pair.size()), pair);
    EXPECT_TRUE(Quiet());
}

TEST_F(SerialLink, XoffAndLowCtsHoldTheOutputUntilThePeerLetsItGo) {
    // XOFF before the send: nothing leaves; XON alone resumes, without any key.
    PeerSends(19, bXoffReceived, 1);
    EXPECT_EQ(Send("0123456789"), 1);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(bWaitingForCts.load(), 1);
    EXPECT_EQ(SerialRingCount(), 10);
    PeerSends(17, bXoffReceived, 0);
    EXPECT_EQ(Received(10), "0123456789");
    EXPECT_EQ(bWaitingForCts.load(), 0);

    // CTS low: the same, resumed by CTS coming back.
    ASSERT_TRUE(plat::serial_sim_set_modem_status("COM3:", plat::kModemDsr));
    EXPECT_EQ(Send("abcde"), 1);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(bWaitingForCts.load(), 1);
    ASSERT_TRUE(plat::serial_sim_set_modem_status("COM3:", plat::kModemDsr | plat::kModemCts));
    EXPECT_EQ(Received(5), "abcde");
    EXPECT_EQ(SerialRingCount(), 0);
    EXPECT_EQ(g_mainPort.m_writeDone.load(), 1);
}

TEST_F(SerialLink, PacingSpacesTheBytesOnTheProgramClock) {
    // Without pacing the bytes leave with the clock standing still.
    const plat::Millis before = plat::now_ms();
    ASSERT_EQ(Send("0123456789"), 1);
    EXPECT_EQ(Received(10), "0123456789");
    EXPECT_EQ(plat::now_ms(), before);

    // With it, each byte after the first waits 150 ms: the tenth leaves after 1350 ms at the
    // earliest, and the port is done 150 ms later.
    IntSettingSet(status.Pacing, 1);
    {
        const plat::Millis start = plat::now_ms();
        ASSERT_EQ(Send("0123456789"), 1);
        std::string got = Drained();
        while (got.size() < 10 && plat::now_ms() - start < 5000) {
            plat::clock_advance(10);
            got += Drained();
        }
        EXPECT_EQ(got, "0123456789");
        EXPECT_GE(plat::now_ms() - start, 9 * 150);
        while (!g_mainPort.m_writeDone.load() && plat::now_ms() - start < 5000) plat::clock_advance(10);
        EXPECT_GE(plat::now_ms() - start, 10 * 150);
    }
}

TEST_F(SerialLink, ManySmallSendsLoseNothing) {
    // The sender queues while the reader thread drains: a byte queued just as the reader finds
    // the ring empty must still leave.
    std::string all;
    for (int i = 0; i < 300; ++i) {
        const std::string piece = std::to_string(i) + ",";
        all += piece;
        ASSERT_EQ(Send(piece), 1);
    }
    EXPECT_EQ(Received(all.size()), all);
}

TEST_F(SerialLink, AGentleReleaseLetsTheOutputGoButNotForever) {
    // The peer takes everything: all of it leaves before the port closes.
    IntSettingSet(status.Pacing, 1);
    ASSERT_EQ(Send("paced text"), 1);
    const plat::Millis paced = plat::now_ms();
    SerialRelease(g_mainPort, 0);
    EXPECT_GE(plat::now_ms() - paced, 9 * 150);
    EXPECT_EQ(g_mainPort.m_portIsOpen.load(), 0);
    EXPECT_EQ(Received(10), "paced text");

    // The peer holds CTS low: the release gives up after 2 s without progress.
    IntSettingSet(status.Pacing, 0);
    ASSERT_EQ(SerialOpenMain(g_mainPort), 1);
    ASSERT_TRUE(plat::serial_sim_set_modem_status("COM3:", plat::kModemDsr));
    ASSERT_EQ(Send("held"), 1);
    EXPECT_TRUE(Quiet());
    const plat::Millis start = plat::now_ms();
    SerialRelease(g_mainPort, 0);
    EXPECT_EQ(g_mainPort.m_portIsOpen.load(), 0);
    EXPECT_GE(plat::now_ms() - start, 2000);
    EXPECT_LE(plat::now_ms() - start, 2100);
    EXPECT_EQ(g_mainPort.m_writeDone.load(), 1);
}

// The reader wakes from the host's wait in host time: a reader that takes longer than the
// close's wait on the program clock (here held up on the program lock while handling XON) is
// waited for to the end, with a trace line and no report.
TEST_F(SerialLink, AReaderSlowToEndIsWaitedForWithoutAReport) {
    PeerSends(19, bXoffReceived, 1);
    plat::Event release{true, false};
    plat::Thread holder;
    ASSERT_TRUE(holder.start("lock holder", [&release] {
        ProgramLockGuard lock;
        release.wait(plat::kInfinite);
        return 0;
    }));
    ASSERT_TRUE(plat::clock_settle());
    PeerSends(17, bXoffReceived, 0);   // the reader takes XON, then waits for the lock
    testing::internal::CaptureStderr();
    const plat::Millis start = plat::now_ms();
    plat::Thread closer;
    ASSERT_TRUE(closer.start("closer", [] {
        SerialRelease(g_mainPort, 1);
        return 0;
    }));
    ASSERT_TRUE(plat::clock_settle());   // the close waits for the reader
    plat::trace_watch("serial COM3: reader slow to end");
    plat::clock_run_until([] { return plat::trace_watch_seen(); }, 10000);
    plat::trace_watch("");
    EXPECT_GE(plat::now_ms() - start, 3000);
    release.set();
    EXPECT_TRUE(closer.join(plat::kInfinite));
    EXPECT_TRUE(holder.join(plat::kInfinite));
    const std::string reports = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_mainPort.m_portIsOpen.load(), 0);
    EXPECT_EQ(reports.find("assertion failed"), std::string::npos) << reports;
    plat::trace_close();
    std::ifstream in(trace_file_);
    const std::string trace((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    plat::trace_open(trace_file_);
    EXPECT_NE(trace.find("serial COM3: reader slow to end"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("assert "), std::string::npos) << trace;
}

TEST_F(SerialLink, APortThatCannotOpenSendsNothing) {
    SerialRelease(g_mainPort, 1);
    root_.write("host.ini", "COM3=/nonexistent/tty\n");
    EXPECT_EQ(SerialOpenMain(g_mainPort), 0);
    EXPECT_EQ(g_mainPort.m_portIsOpen.load(), 0);
    EXPECT_EQ(Send("lost"), 0);
    EXPECT_TRUE(Quiet());
    EXPECT_EQ(SendTraces(), std::vector<std::string>{"serial send 4 bytes result 0"});
}

TEST_F(SerialLink, RatesComeFromTheTable) {
    SetBaudByIndex(2);
    EXPECT_EQ(g_mainPort.m_hComm.line().baud, 1200u);
    SetBaudByIndex(8);
    EXPECT_EQ(g_mainPort.m_hComm.line().baud, 57600u);
    SetBaudByIndex(10);   // reported and refused
    EXPECT_EQ(g_mainPort.m_hComm.line().baud, 57600u);
    // A closed main port is opened at the BaudRate setting's rate.
    SerialRelease(g_mainPort, 1);
    IntSettingSet(status.BaudRate, 5);
    SetBaudByIndex(5);
    EXPECT_EQ(g_mainPort.m_portIsOpen.load(), 1);
    EXPECT_EQ(g_mainPort.m_hComm.line().baud, 9600u);
    // Other routes leave the main port alone.
    IntSettingSet(status.OutMethod, 2);
    SetBaudByIndex(9);
    EXPECT_EQ(g_mainPort.m_hComm.line().baud, 9600u);
}

TEST_F(SerialLink, HostSendTextSendsPlainTextInPiecesUpToAnElement) {
    const std::string text(600, 'p');
    const char* end = HostSendText(text.c_str(), 600);
    EXPECT_EQ(end, text.c_str() + 600);
    EXPECT_EQ(Received(600), text);
    const std::vector<std::string> pieces = {"serial send 255 bytes result 1", "serial send 255 bytes result 1",
                                             "serial send 90 bytes result 1"};
    EXPECT_EQ(SendTraces(), pieces);

    // The text stops at a function element; an OUTPUT-MARKER there is passed over.
    const std::string marked = "ab\xA4\x78" "cd";
    EXPECT_EQ(HostSendText(marked.c_str(), 6), marked.c_str() + 4);
    const std::string other = "ab\xA4\x10" "cd";
    EXPECT_EQ(HostSendText(other.c_str(), 6), other.c_str() + 2);
    EXPECT_EQ(Received(4), "abab");

    // With Output off nothing is sent, and the position still moves on.
    IntSettingSet(status.Output, 0);
    EXPECT_EQ(HostSendText(marked.c_str(), 6), marked.c_str() + 4);
    EXPECT_TRUE(Quiet());
}

TEST_F(SerialLink, HostSendMessageSendsForTheMatchingComputerKind) {
    struct Case {
        int which, remote_type, out_internal;
        bool sent;
    } cases[] = {
        {0, 0, 0, true},  {1, 0, 0, false}, {0, 1, 0, false},
        {1, 1, 0, true},  {0, 1, 1, true},  {1, 1, 1, false},
    };
    const std::string message = "hi\xA4\x78rest";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.which << c.remote_type << c.out_internal);
        IntSettingSet(status.RemoteType, c.remote_type);
        IntSettingSet(status.OutInternal, c.out_internal);
        // The walk stops past the OUTPUT-MARKER either way.
        EXPECT_EQ(HostSendMessage(message.c_str(), static_cast<int>(message.size()), c.which), message.c_str() + 4);
        if (c.sent) {
            EXPECT_EQ(Received(2), "hi");
        }
        EXPECT_TRUE(Quiet());
    }
    // Another element ends the walk at its own position.
    IntSettingSet(status.RemoteType, 0);
    const std::string stop = "ok\xA4\x10more";
    EXPECT_EQ(HostSendMessage(stop.c_str(), static_cast<int>(stop.size()), 0), stop.c_str() + 2);
    EXPECT_EQ(Received(2), "ok");
}

}  // namespace
