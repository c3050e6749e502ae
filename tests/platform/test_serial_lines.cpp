// The control-line socket of a pseudo-terminal port (platform/serial_lines.cpp): the peer's line
// parser and its bounds, and a peer on ROOT/COMn.lines that sees the program's lines, sets the
// modem status, reconnects, and cannot hold the program up by not reading.
#include "platform/serial_lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/serial.h"
#include "platform/trace.h"

#include "support/device_root.h"

using namespace plat;

namespace {

TEST(PeerLines, ParsesTheFourStatusLinesAndRefusesTheRest) {
    struct Case {
        const char* line;
        PeerLineResult result;
        uint32_t bit;
        bool on;
    } cases[] = {
        {"cts 1", PeerLineResult::Ok, kModemCts, true},
        {"dsr 0", PeerLineResult::Ok, kModemDsr, false},
        {"cd 1\r", PeerLineResult::Ok, kModemCd, true},
        {"ri 1", PeerLineResult::Ok, kModemRing, true},
        {"ri 0", PeerLineResult::Ok, kModemRing, false},
        // Junk and the program's own lines.
        {"", PeerLineResult::Unknown, 0, false},
        {"cts", PeerLineResult::Unknown, 0, false},
        {"CTS 1", PeerLineResult::Unknown, 0, false},
        {"dtr 1", PeerLineResult::Unknown, 0, false},
        {"baud 9600", PeerLineResult::Unknown, 0, false},
        {" cts 1", PeerLineResult::Unknown, 0, false},
        {"\xFF\x01 1", PeerLineResult::Unknown, 0, false},
        // Values out of range or malformed.
        {"cts 2", PeerLineResult::BadValue, 0, false},
        {"cts -1", PeerLineResult::BadValue, 0, false},
        {"cts 01", PeerLineResult::BadValue, 0, false},
        {"cts 99999999999999999999999", PeerLineResult::BadValue, 0, false},
        {"cts  1", PeerLineResult::BadValue, 0, false},
        {"cts 1 1", PeerLineResult::BadValue, 0, false},
        {"cts on", PeerLineResult::BadValue, 0, false},
        {"cts ", PeerLineResult::BadValue, 0, false},
    };
    for (const Case& c : cases) {
        uint32_t bit = 0;
        bool on = false;
        EXPECT_EQ(parse_peer_line(c.line, &bit, &on), c.result) << '"' << c.line << '"';
        if (c.result != PeerLineResult::Ok) continue;
        EXPECT_EQ(bit, c.bit) << c.line;
        EXPECT_EQ(on, c.on) << c.line;
    }
}

TEST(PeerLines, SplitterCutsPiecesIntoLinesAndBoundsEndlessOnes) {
    std::vector<std::pair<std::string, bool>> got;
    const auto each = [&](const std::string& line, bool too_long) { got.emplace_back(line, too_long); };
    PeerLineSplitter sp;
    // A line in pieces, two in one piece, an empty one.
    sp.feed("ct", 2, each);
    sp.feed("s 1\nri 0\n\n", 10, each);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(std::string("cts 1"), false));
    EXPECT_EQ(got[1], std::make_pair(std::string("ri 0"), false));
    EXPECT_EQ(got[2], std::make_pair(std::string(), false));

    // Exactly the limit is a line; one byte more is reported once, as soon as it is too long,
    // and the rest up to its end is dropped, however long.
    got.clear();
    const std::string full(PeerLineSplitter::kMaxLine, 'x');
    sp.feed((full + "\n").data(), full.size() + 1, each);
    const std::string endless(100000, 'y');
    sp.feed(endless.data(), endless.size(), each);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::make_pair(full, false));
    EXPECT_TRUE(got[1].second);
    EXPECT_EQ(got[1].first.size(), PeerLineSplitter::kMaxLine);
    sp.feed(endless.data(), endless.size(), each);
    sp.feed("yy\ndsr 1\n", 9, each);
    ASSERT_EQ(got.size(), 3u) << "the dropped line's end and the next line";
    EXPECT_EQ(got[2], std::make_pair(std::string("dsr 1"), false));
}

TEST(PeerLines, TraceTextIsShortAndEscaped) {
    EXPECT_EQ(peer_line_for_trace("say \"hi\"\\\x01"), "say \\\"hi\\\"\\\\\\x01");
    EXPECT_EQ(peer_line_for_trace(std::string(50, 'a')), std::string(40, 'a') + "...");
}

// ---------------------------------------------------------------- a peer on the socket

// A pseudo-terminal that the test owns, its peer side mapped as COM5.
struct LinesPty {
    int master = -1;
    std::string slave_path;
    LinesPty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        slave_path = ptsname(master);
    }
    ~LinesPty() {
        if (master >= 0) ::close(master);
    }
};

// Connects to a socket file; -1 when it is not there.
int connect_lines(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return -1;
    memcpy(addr.sun_path, path.c_str(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what the program writes until the text holds want, or nothing comes for 5 s.
std::string read_lines_until(int fd, const std::string& want) {
    std::string got;
    while (got.find(want) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

void write_text(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

class SerialLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(pty_.slave_path.empty());
        root_.write("host.ini", "COM5=" + pty_.slave_path + "\n");
        trace_file_ = root_.file("trace.txt");
        ASSERT_TRUE(trace_open(trace_file_));
        ASSERT_TRUE(serial_startup());
        socket_ = host_path("\\COM5.lines");
    }
    void TearDown() override {
        serial_shutdown();
        trace_close();
    }
    bool traced(const std::string& line) {
        std::ifstream in(trace_file_);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    }
    // Waits for the next modem status report of the port (5 s at most).
    void expect_modem_change(SerialPortHandle& port) {
        SerialWait w;
        do w = port.wait_readable(5000);
        while (w == SerialWait::TransmitEmpty);
        EXPECT_EQ(w, SerialWait::ModemChanged);
    }
    test_support::DeviceRoot root_{"serial_lines"};
    LinesPty pty_;
    std::string trace_file_, socket_;
};

TEST_F(SerialLinesTest, APeerSeesTheProgramsLinesAndSetsTheModemStatus) {
    // The socket is there from start-up, before the port opens.
    const int peer = connect_lines(socket_);
    ASSERT_GE(peer, 0) << socket_;
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM5:"));
    EXPECT_EQ(port.modem_status(), kModemCts | kModemDsr) << "a peer starts with CTS and DSR on";
    SerialLine line;
    line.baud = 115200;
    ASSERT_TRUE(port.set_line(line));
    ASSERT_TRUE(port.set_dtr(false));
    ASSERT_TRUE(port.set_rts(true));
    ASSERT_TRUE(port.set_break(true));
    ASSERT_TRUE(serial_board_line("COM5", BoardLine::Reset, true));
    ASSERT_TRUE(serial_board_line("com5:", BoardLine::Power, false));
    EXPECT_EQ(read_lines_until(peer, "power 0\n"), "baud 115200\ndtr 0\nrts 1\nbreak 1\nreset 1\npower 0\n");
    EXPECT_TRUE(traced("serial COM5: board reset on"));

    // Status lines, junk among them: the status changes line by line; junk changes nothing.
    write_text(peer, "cts 0\nbogus\ncts 7\n" + std::string(300, 'z') + "\nri 1\r\n");
    for (int i = 0; i < 20 && port.modem_status() != (kModemDsr | kModemRing); ++i) expect_modem_change(port);
    EXPECT_EQ(port.modem_status(), kModemDsr | kModemRing);
    EXPECT_TRUE(traced("serial COM5: peer cts off"));
    EXPECT_TRUE(traced("serial COM5: peer ri on"));
    EXPECT_TRUE(traced("serial COM5: lines ignored: unknown line \"bogus\""));
    EXPECT_TRUE(traced("serial COM5: lines ignored: value not 0 or 1 \"cts 7\""));
    EXPECT_TRUE(traced("serial COM5: lines ignored: line over 64 bytes \"" + std::string(40, 'z') + "...\""));

    // Gone and back: the new connection is told the program's lines, and its status lines count.
    ::close(peer);
    const int again = connect_lines(socket_);
    ASSERT_GE(again, 0);
    EXPECT_EQ(read_lines_until(again, "power 0\n"), "baud 115200\ndtr 0\nrts 1\nbreak 1\nreset 1\npower 0\n");
    write_text(again, "cd 1\n");
    for (int i = 0; i < 20 && !(port.modem_status() & kModemCd); ++i) expect_modem_change(port);
    EXPECT_EQ(port.modem_status(), kModemDsr | kModemRing | kModemCd);
    EXPECT_TRUE(traced("serial COM5: lines peer gone") || traced("serial COM5: lines peer replaced"));

    // The status stays with the port's socket across a close: a new open starts from it.
    port.close();
    ASSERT_TRUE(port.open("COM5:"));
    EXPECT_EQ(port.modem_status(), kModemDsr | kModemRing | kModemCd);
    ::close(again);
}

TEST_F(SerialLinesTest, NoPeerOrOneThatDoesNotReadNeverHoldsTheProgramUp) {
    SerialPortHandle port;
    ASSERT_TRUE(port.open("COM5"));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(port.set_dtr(i % 2 == 0));   // nobody listens

    const int peer = connect_lines(socket_);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(read_lines_until(peer, "dtr 0\n"), "dtr 0\n") << "the last value only";
    // A peer that stops reading: its socket buffer fills, the program goes on, and the peer is
    // let go.
    bool dropped = false;
    for (int i = 0; i < 400000 && !dropped; ++i) {
        ASSERT_TRUE(port.set_rts(i % 2 == 0));
        if (i % 10000 == 9999) dropped = traced("serial COM5: lines peer stalled, dropped");
    }
    EXPECT_TRUE(dropped);
    ::close(peer);
    // A board line of a port that is not open goes nowhere.
    EXPECT_FALSE(serial_board_line("COM6", BoardLine::Reset, true));
}

}  // namespace
