// Serial ports (platform/serial.cpp): the main port's pseudo-terminal, mapped and unmapped
// ports, writes nobody reads, transmit-empty reports, waits ended by cancels and modem changes,
// a peer that hangs up, and the port settings.
#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/files.h"
#include "platform/trace.h"

#include "support/device_root.h"

namespace fs = std::filesystem;
using namespace plat;

namespace {

// Reads from a peer descriptor until want bytes came or nothing arrives for 5 s.
std::string peer_read(int fd, size_t want) {
    std::string got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// A pseudo-terminal that the test owns, raw on both sides.
struct TestPty {
    int master = -1;
    std::string slave_path;
    TestPty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_path = ptsname(master);
        termios t;
        tcgetattr(master, &t);
        cfmakeraw(&t);
        tcsetattr(master, TCSANOW, &t);
    }
    ~TestPty() {
        if (master >= 0) ::close(master);
    }
};

class SerialTest : public ::testing::Test {
protected:
    void TearDown() override {
        serial_shutdown();
        trace_close();
    }
    std::vector<std::string> trace_lines(const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    test_support::DeviceRoot root_{"serial"};
};

TEST_F(SerialTest, MainPortIsAPseudoTerminalAPeerCanUse) {
    ASSERT_TRUE(serial_startup());
    const std::string file = root_.read("COM3.pty");
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.back(), '\n');
    const std::string slave = file.substr(0, file.size() - 1);
    EXPECT_EQ(slave, serial_pty_path());
    EXPECT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;

    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));
    EXPECT_EQ(port.name(), "COM3:");
    // Nothing has arrived yet: reads return at once.
    char buf[64];
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
    EXPECT_EQ(port.wait_readable(0), SerialWait::Timeout);

    const int peer = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(port.write("hello\r\n", 7));
    EXPECT_EQ(peer_read(peer, 7), "hello\r\n");
    // The write is reported gone once.
    EXPECT_EQ(port.wait_readable(5000), SerialWait::TransmitEmpty);

    ASSERT_EQ(::write(peer, "world", 5), 5);
    std::string got;
    while (got.size() < 5 && port.wait_readable(5000) == SerialWait::Readable) {
        const int64_t n = port.read(buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "world");
    ::close(peer);

    // The peer went away; the port still works and reads nothing.
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
    EXPECT_EQ(port.wait_readable(0), SerialWait::Timeout);
    port.close();

    serial_shutdown();
    EXPECT_FALSE(fs::exists(root_.path() / "COM3.pty"));
    EXPECT_EQ(serial_pty_path(), "");
    EXPECT_FALSE(port.open("COM3:"));
}

TEST_F(SerialTest, OnlyMappedPortsOpenAndNeverTwice) {
    ASSERT_TRUE(serial_startup());
    SerialPortHandle port;
    EXPECT_FALSE(port.open("COM1:"));
    EXPECT_FALSE(port.open("COM"));
    EXPECT_FALSE(port.open("LPT1:"));
    EXPECT_FALSE(port.open("COM0:"));
    EXPECT_FALSE(port.is_open());

    ASSERT_TRUE(port.open("com3"));
    SerialPortHandle second;
    EXPECT_FALSE(second.open("COM3:"));   // the device shares no port
    port.close();
    EXPECT_TRUE(second.open("COM3:"));
}

TEST_F(SerialTest, MappedPortOpensTheConfiguredDevice) {
    TestPty peer;
    ASSERT_FALSE(peer.slave_path.empty());
    root_.write("host.ini",
               "# ports of this host\n"
               "COM5 = " + peer.slave_path + "   # the test's own pty\n"
               "COM6=\n"
               "Display=sdl\n");
    testing::internal::CaptureStderr();
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM5:"));
    SerialPortHandle unmapped;
    EXPECT_FALSE(unmapped.open("COM6:"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("COM6"), std::string::npos);

    ASSERT_TRUE(port.write("\x13\x11 data", 7));
    EXPECT_EQ(peer_read(peer.master, 7), "\x13\x11 data");
    ASSERT_EQ(::write(peer.master, "\r\nreply", 7), 7);
    std::string got;
    char buf[16];
    while (got.size() < 7 && port.wait_readable(5000) == SerialWait::Readable) {
        got.append(buf, static_cast<size_t>(port.read(buf, sizeof buf)));
    }
    EXPECT_EQ(got, "\r\nreply");   // raw: no line-end translation, no echo

    // Line settings reach the device.
    SerialLine line;
    line.baud = 57600;
    ASSERT_TRUE(port.set_line(line));
    termios t;
    const int slave = ::open(peer.slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    ::close(slave);
    // A pty has no modem lines, so they are simulated here too.
    EXPECT_TRUE(serial_sim_set_modem_status("COM5:", kModemCd));
    EXPECT_EQ(port.modem_status(), kModemCd);
}

TEST_F(SerialTest, PathsThatAreNoDeviceDoNotOpen) {
    // A regular file would read as its bytes and then as nothing for ever; a folder not at all.
    root_.write("plain.bin", "\x80\x01\x02");
    root_.write("host.ini", "COM1=" + root_.file("plain.bin") + "\nCOM2=" + root_.path().string() + "\nCOM4=/dev/null\n");
    testing::internal::CaptureStderr();
    SerialPortHandle port;
    EXPECT_FALSE(port.open("COM1:"));
    EXPECT_FALSE(port.open("COM2:"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("COM1: maps to " + root_.file("plain.bin") + ", which is no device"),
              std::string::npos);
    // A character device opens.
    EXPECT_TRUE(port.open("COM4:"));
}

TEST_F(SerialTest, LoopbackPlugEchoesBytesAndWiresTheControlLines) {
    for (const char* word : {"loopback", "LoopBack"}) {
        SCOPED_TRACE(word);
        root_.write("host.ini", std::string("COM3=") + word + "  # the plug\n");
        ASSERT_TRUE(serial_startup());
        EXPECT_EQ(serial_pty_path(), "");   // mapped: no pseudo-terminal
        SerialPortHandle port;
        ASSERT_TRUE(port.open("COM3:"));
        // Nothing waits before a write; what is written comes back byte for byte.
        char got[16] = {};
        EXPECT_EQ(port.read(got, sizeof got), 0);
        ASSERT_TRUE(port.write("howdy\r\n", 7));
        EXPECT_EQ(port.wait_readable(1000), SerialWait::Readable);
        ASSERT_EQ(port.read(got, sizeof got), 7);
        EXPECT_EQ(std::string(got, 7), "howdy\r\n");
        EXPECT_EQ(port.read(got, sizeof got), 0);
        // Then the write's transmit-empty report, once.
        EXPECT_EQ(port.wait_readable(1000), SerialWait::TransmitEmpty);
        EXPECT_EQ(port.wait_readable(0), SerialWait::Timeout);
        // DTR drives CTS, RTS drives DSR, each on its own.
        struct Case {
            bool dtr, rts;
            uint32_t status;
        };
        for (const Case& c : {Case{false, false, 0}, Case{true, false, kModemCts}, Case{false, true, kModemDsr},
                              Case{true, true, kModemCts | kModemDsr}}) {
            ASSERT_TRUE(port.set_dtr(c.dtr));
            ASSERT_TRUE(port.set_rts(c.rts));
            EXPECT_EQ(port.modem_status(), c.status) << c.dtr << c.rts;
        }
        EXPECT_EQ(port.wait_readable(0), SerialWait::ModemChanged);
        // Line settings are taken and kept.
        SerialLine line;
        line.baud = 57600;
        EXPECT_TRUE(port.set_line(line));
        EXPECT_EQ(port.line().baud, 57600u);
        port.close();
        serial_shutdown();
    }
}

TEST_F(SerialTest, MappedMainPortNeedsNoPseudoTerminal) {
    TestPty peer;
    root_.write("host.ini", "COM3=" + peer.slave_path + "\n");
    root_.write("COM3.pty", "/dev/pts/999\n");   // left over from an earlier run
    ASSERT_TRUE(serial_startup());
    EXPECT_EQ(serial_pty_path(), "");
    EXPECT_FALSE(fs::exists(root_.path() / "COM3.pty"));
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));
    ASSERT_TRUE(port.write("x", 1));
    EXPECT_EQ(peer_read(peer.master, 1), "x");
}

TEST_F(SerialTest, WritingToAPtyNobodyReadsGivesUp) {
    ASSERT_TRUE(serial_startup());
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));
    const std::string block(1 << 20, 'x');
    size_t written = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(port.write(block.data(), block.size(), &written));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(written, block.size());
    EXPECT_LT(took, std::chrono::seconds(5));
    // Purging drops what is queued; the port is usable afterwards.
    EXPECT_TRUE(port.purge());
    char buf[8];
    EXPECT_EQ(port.read(buf, sizeof buf), 0);
}

TEST_F(SerialTest, TransmitEmptyComesOncePerWriteAndOnlyWhenThePeerHasRoom) {
    ASSERT_TRUE(serial_startup());
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));
    const int peer = ::open(serial_pty_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(peer, 0);

    // A wait on another thread, begun before or after the write, ends with the report.
    SerialWait result = SerialWait::Error;
    std::thread waiter([&] { result = port.wait_readable(5000); });
    ASSERT_TRUE(port.write("a", 1));
    waiter.join();
    EXPECT_EQ(result, SerialWait::TransmitEmpty);
    EXPECT_EQ(port.wait_readable(0), SerialWait::Timeout);

    // Bytes that arrived come first; the report stays for the next wait.
    ASSERT_TRUE(port.write("b", 1));
    ASSERT_EQ(::write(peer, "z", 1), 1);
    EXPECT_EQ(port.wait_readable(5000), SerialWait::Readable);
    char buf[8];
    EXPECT_EQ(port.read(buf, sizeof buf), 1);
    EXPECT_EQ(port.wait_readable(5000), SerialWait::TransmitEmpty);

    // A peer that does not read: once its input is full there is no report until it reads.
    const std::string block(1 << 20, 'x');
    EXPECT_FALSE(port.write(block.data(), block.size()));
    EXPECT_EQ(port.wait_readable(50), SerialWait::Timeout);
    const std::string got = peer_read(peer, 2 + 4096);
    EXPECT_GE(got.size(), 2u + 4096u);
    EXPECT_EQ(port.wait_readable(5000), SerialWait::TransmitEmpty);
    ::close(peer);
}

TEST_F(SerialTest, WaitsEndOnCancelAndOnModemChanges) {
    ASSERT_TRUE(serial_startup());
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));

    // A cancel from another thread ends a wait without limit, whether it comes before
    // or during the wait.
    SerialWait result = SerialWait::Error;
    std::thread waiter([&] { result = port.wait_readable(-1); });
    port.cancel_wait();
    waiter.join();
    EXPECT_EQ(result, SerialWait::Cancelled);
    EXPECT_EQ(port.wait_readable(0), SerialWait::Timeout);   // the cancel was used up

    EXPECT_EQ(port.modem_status(), kModemCts | kModemDsr);   // as with a peer attached
    std::thread changer([] { serial_sim_set_modem_status("COM3:", kModemCts | kModemRing | 0x01); });
    changer.join();
    EXPECT_EQ(port.wait_readable(-1), SerialWait::ModemChanged);
    EXPECT_EQ(port.modem_status(), kModemCts | kModemRing);
    EXPECT_FALSE(serial_sim_set_modem_status("COM4:", kModemCts));

    port.close();
    EXPECT_EQ(port.wait_readable(0), SerialWait::Error);
    EXPECT_FALSE(serial_sim_set_modem_status("COM3:", kModemCts));
}

// A modem pulled from the host (here: the far end of its pty closed) leaves its device ready for
// poll for good. The wait says so as a failure of the port, whether the peer goes while a reader
// waits or before the wait begins, and keeps saying it rather than "readable": a reader told
// "readable" reads nothing and asks again at once, spinning a core.
TEST_F(SerialTest, APeerThatHangsUpIsReportedAsAFailureNotAsBytes) {
    const std::string trace_file = root_.file("trace.txt");
    ASSERT_TRUE(trace_open(trace_file));
    for (const bool while_waiting : {true, false}) {
        SCOPED_TRACE(while_waiting ? "hang-up during a wait" : "hang-up before the wait");
        TestPty peer;
        ASSERT_FALSE(peer.slave_path.empty());
        root_.write("host.ini", "COM5=" + peer.slave_path + "\n");
        SerialPortHandle port;
        ASSERT_TRUE(port.open("COM5:"));
        // What the modem said while it was there is read as ever.
        ASSERT_EQ(::write(peer.master, "OK\r\n", 4), 4);
        ASSERT_EQ(port.wait_readable(5000), SerialWait::Readable);
        char buf[16];
        EXPECT_EQ(port.read(buf, sizeof buf), 4);

        if (while_waiting) {
            SerialWait seen = SerialWait::Timeout;
            std::thread reader([&] { seen = port.wait_readable(10000); });
            ::close(peer.master);
            reader.join();
            EXPECT_EQ(seen, SerialWait::Error);
        } else {
            ::close(peer.master);
        }
        peer.master = -1;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(port.wait_readable(10000), SerialWait::Error) << "wait " << i;
        port.close();
    }
    trace_close();
    int traced = 0;
    for (const std::string& l : trace_lines(trace_file)) traced += l == "serial COM5: hung up";
    EXPECT_EQ(traced, 2);   // once for each port that hung up, not once a wait
}

TEST_F(SerialTest, SettingsAreCheckedRecordedAndTraced) {
    const std::string trace_file = root_.file("trace.txt");
    ASSERT_TRUE(trace_open(trace_file));
    ASSERT_TRUE(serial_startup());
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM3:"));

    struct Case {
        uint32_t baud;
        int data_bits;
        int stop_bits;
        bool ok;
    };
    const Case cases[] = {
        {57600, 8, 1, true},   {110, 7, 1, true},    {115200, 8, 1, true}, {1234, 8, 1, false},
        {230400, 8, 1, false}, {9600, 6, 1, false},  {9600, 8, 3, false},
    };
    for (const Case& c : cases) {
        SerialLine line;
        line.baud = c.baud;
        line.data_bits = c.data_bits;
        line.stop_bits = c.stop_bits;
        EXPECT_EQ(port.set_line(line), c.ok) << c.baud << " " << c.data_bits << " " << c.stop_bits;
    }
    EXPECT_EQ(port.line().baud, 115200u);

    ASSERT_TRUE(port.set_dtr(false));
    ASSERT_TRUE(port.set_rts(true));
    ASSERT_TRUE(port.set_break(true));
    SerialSimState st;
    ASSERT_TRUE(serial_sim_state("COM3:", &st));
    EXPECT_FALSE(st.dtr);
    EXPECT_TRUE(st.rts);
    EXPECT_TRUE(st.brk);
    EXPECT_EQ(st.line.baud, 115200u);
    trace_close();

    EXPECT_EQ(trace_lines(trace_file), (std::vector<std::string>{
                                           "serial COM3: baud 57600 data 8 parity none stop 1",
                                           "serial COM3: baud 110 data 7 parity none stop 1",
                                           "serial COM3: baud 115200 data 8 parity none stop 1",
                                           "serial COM3: dtr off",
                                           "serial COM3: rts on",
                                           "serial COM3: break on",
                                       }));
}

}  // namespace
