// The IrDA link against a device played by the test over a pseudo-terminal that host.ini names
// as the IrDA port: the modes a device is tried in, sending in 64-byte pieces, a dropped
// connection, and the line framing and device list of the platform's sockets.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comm/irda.h"
#include "platform/clock.h"
#include "platform/irda.h"
#include "support/device_root.h"

namespace {

// An IrDA device on the master side of a pseudo-terminal, speaking the line framing.
class PeerDevice {
public:
    PeerDevice() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slave_path = ptsname(master_);
        termios t;
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        thread_ = std::thread([this] { Run(); });
    }
    ~PeerDevice() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
    }

    std::string slave_path;

    // The options of the CONNECT lines refused (REFUSED) and answered with an error. Set while
    // the peer's thread runs, so under its lock.
    void Rules(std::set<std::string> refuse, std::set<std::string> fail) {
        std::lock_guard lk(m_);
        refuse_ = std::move(refuse);
        fail_ = std::move(fail);
    }
    // The DEVICE lines' rest ("01020304 Nokia 6310") the discovery answers with.
    void Devices(std::vector<std::string> devices) {
        std::lock_guard lk(m_);
        devices_ = std::move(devices);
    }

    std::vector<std::string> Connects() {
        std::lock_guard lk(m_);
        return connects_;
    }
    std::vector<std::string> Sends() {
        std::lock_guard lk(m_);
        return sends_;
    }
    void Say(const std::string& line) {
        const std::string l = line + "\n";
        [[maybe_unused]] const ssize_t n = ::write(master_, l.data(), l.size());
    }

private:
    void Handle(const std::string& line) {
        if (line == "DISCOVER") {
            std::vector<std::string> devices;
            {
                std::lock_guard lk(m_);
                devices = devices_;
            }
            for (const std::string& d : devices) Say("DEVICE " + d);
            Say("END");
            return;
        }
        char word[16] = {}, id[16] = {}, service[32] = {}, option[16] = {};
        int socket = 0;
        if (sscanf(line.c_str(), "%15s %d %15s %31s %15s", word, &socket, id, service, option) >= 2 &&
            std::string(word) == "CONNECT") {
            bool refused, failed;
            {
                std::lock_guard lk(m_);
                connects_.push_back(std::string(service) + " " + option);
                refused = refuse_.count(option) != 0;
                failed = fail_.count(option) != 0;
            }
            if (refused) Say("REFUSED " + std::to_string(socket));
            else if (failed) Say("ERROR " + std::to_string(socket) + " 10060");
            else Say("OK " + std::to_string(socket));
        } else if (line.rfind("SEND ", 0) == 0) {
            std::lock_guard lk(m_);
            sends_.push_back(line.substr(line.find(' ', 5) + 1));
        }
    }
    void Run() {
        std::string pending;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] != '\n') {
                    pending.push_back(buf[i]);
                    continue;
                }
                Handle(pending);
                pending.clear();
            }
        }
    }

    int master_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> connects_, sends_;
    std::set<std::string> refuse_, fail_;
    std::vector<std::string> devices_;
};

std::string HexOf(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

class IrdaTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        ASSERT_FALSE(peer_.slave_path.empty());
        root_.write("host.ini", "COM7=" + peer_.slave_path + "\nIrDA=COM7\n");
    }
    void TearDown() override { comm::IrdaShutdown(link_); }
    // The link started, its device chosen as discovery chooses it.
    void Choose(const char* name) {
        ASSERT_EQ(comm::IrdaStartup(link_), 1);
        snprintf(link_.device_name, sizeof link_.device_name, "%s", name);
        const uint8_t id[4] = {1, 2, 3, 4};
        memcpy(link_.device_id, id, 4);
    }
    test_support::DeviceRoot root_{"irda"};
    PeerDevice peer_;
    comm::IrdaLink link_;
};

// A device named with "Nokia" starts in 9-wire mode; others start with IrLPT. Each refusal
// moves on to the next mode; after mode 1 the link gives up. An error that is no refusal ends
// the attempt at once.
TEST_F(IrdaTest, ModesWalkDownOnRefusal) {
    const std::string kLpt = "IrLPT IRLPT", k9on = "IrDA:IrCOMM 9WIRE=1", k9off = "IrDA:IrCOMM 9WIRE=0",
                      kPlain = "IrDA:IrCOMM -";
    struct Case {
        const char* name;
        std::set<std::string> refuse, fail;
        int result;
        std::vector<std::string> tried;
    } cases[] = {
        {"Nokia 6310i", {"9WIRE=1"}, {}, 1, {k9on, k9off}},
        {"Nokia", {"9WIRE=1", "9WIRE=0", "-"}, {}, 0, {k9on, k9off, kPlain}},
        {"Printer", {}, {}, 1, {kLpt}},
        {"Printer", {"IRLPT", "9WIRE=1", "9WIRE=0", "-"}, {}, 0, {kLpt, k9on, k9off, kPlain}},
        {"Laptop", {"IRLPT"}, {"9WIRE=1"}, 0, {kLpt, k9on}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PeerDevice peer;
        root_.write("host.ini", "COM7=" + peer.slave_path + "\nIrDA=COM7\n");
        peer.Rules(c.refuse, c.fail);
        Choose(c.name);
        EXPECT_EQ(comm::IrdaConnect(link_), c.result);
        EXPECT_EQ(comm::IrdaIsConnected(link_), c.result);
        EXPECT_EQ(peer.Connects(), c.tried);
        comm::IrdaShutdown(link_);
    }
}

// A 130-byte text goes as 64, 64 and 2 bytes, in order and unchanged.
TEST_F(IrdaTest, TextGoesInPiecesOf64) {
    peer_.Rules({"9WIRE=1"}, {});
    Choose("Nokia 6310i");
    ASSERT_EQ(comm::IrdaConnect(link_), 1);
    std::string text;
    for (int i = 0; i < 130; ++i) text.push_back(static_cast<char>('A' + i % 26));
    EXPECT_EQ(comm::IrdaSendText(link_, text.data(), 130, 0), 130);
    for (int i = 0; i < 200 && peer_.Sends().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<std::string> sends = peer_.Sends();
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[0], HexOf(text.substr(0, 64)));
    EXPECT_EQ(sends[1], HexOf(text.substr(64, 64)));
    EXPECT_EQ(sends[2], HexOf(text.substr(128, 2)));
}

// A device that dropped the connection fails the next send, which marks the link
// disconnected; the one after reconnects directly, as it was connected before.
TEST_F(IrdaTest, DroppedConnectionFailsTheSendAndReconnects) {
    Choose("Printer");
    ASSERT_EQ(comm::IrdaConnect(link_), 1);
    const int socket = link_.socket;
    peer_.Say("CLOSE " + std::to_string(socket));
    char text[] = "hello";
    int result = 0;
    for (int i = 0; i < 100; ++i) {
        result = comm::IrdaSendText(link_, text, 5, 0);
        if (result < 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(comm::IrdaIsConnected(link_), 0);
    EXPECT_TRUE(link_.was_connected);
    EXPECT_EQ(comm::IrdaSendText(link_, text, 5, 0), 5);
    EXPECT_EQ(comm::IrdaIsConnected(link_), 1);
}

// Without an IrDA port in host.ini the link does not start.
TEST_F(IrdaTest, NoPortNoLink) {
    root_.write("host.ini", "COM7=" + peer_.slave_path + "\n");
    EXPECT_EQ(comm::IrdaStartup(link_), 0);
    EXPECT_FALSE(link_.started);
    char text[] = "x";
    EXPECT_EQ(comm::IrdaSendText(link_, text, 1, 0), -1);
}

// The device list holds at most eight devices, their names cut to 22 bytes.
TEST_F(IrdaTest, EnumerationKeepsToTheList) {
    std::vector<std::string> devices;
    for (int i = 0; i < 11; ++i) devices.push_back("0000000" + std::to_string(i % 10) + " Device " + std::to_string(i));
    devices[0] = "0A0B0C0D A name far longer than twenty-two bytes";
    peer_.Devices(devices);
    ASSERT_EQ(comm::IrdaStartup(link_), 1);
    uint8_t list[plat::kIrdaListSize + 8];
    memset(list, 0xEE, sizeof list);
    ASSERT_EQ(plat::irda_enumerate(link_.socket, list, plat::kIrdaListSize), 0);
    EXPECT_EQ(list[0], 8);
    EXPECT_EQ(list[1] | list[2] | list[3], 0);
    EXPECT_EQ(list[plat::kIrdaListSize], 0xEE) << "wrote past the list";
    EXPECT_EQ(memcmp(list + 4, "\x0A\x0B\x0C\x0D", 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(list + 8), 22), "A name far longer than");
    char name[comm::kIrdaDeviceNameMax + 1];
    comm::IrdaEntryName(list + 8, name);
    EXPECT_STREQ(name, "A name far longer than");
}

// The input port connects in 9-wire mode and its receive thread puts what the device sends into
// the input ring; closing the port stops the thread.
TEST_F(IrdaTest, InputPortFeedsTheRing) {
    while (comm::IrdaInputGet() >= 0) {
    }
    ASSERT_EQ(comm::IrdaInputOpen(), 1);
    const uint8_t id[4] = {1, 2, 3, 4};
    memcpy(comm::g_irdaInput.device_id, id, 4);
    ASSERT_EQ(comm::IrdaStartReceive(), 1);
    EXPECT_EQ(peer_.Connects(), (std::vector<std::string>{"IrDA:IrCOMM 9WIRE=1"}));
    peer_.Say("DATA " + std::to_string(comm::g_irdaInput.socket) + " 48690D");
    std::string got;
    for (int i = 0; i < 300 && got.size() < 3; ++i) {
        const int c = comm::IrdaInputGet();
        if (c >= 0) got.push_back(static_cast<char>(c));
        else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "Hi\r");
    comm::IrdaInputClose();
    EXPECT_EQ(comm::g_irdaInput.thread, nullptr);
    EXPECT_FALSE(comm::g_irdaInput.started);
}

TEST(IrdaFraming, PeerLines) {
    using K = plat::IrdaPeerLine;
    struct Case {
        const char* line;
        K::Kind kind;
        int socket;
    } cases[] = {
        {"OK 3", K::Ok, 3},
        {"REFUSED 12", K::Refused, 12},
        {"CLOSE 1", K::Close, 1},
        {"ERROR 2 10060", K::Error, 2},
        {"DATA 4 41420D", K::Data, 4},
        {"END", K::End, -1},
        {"DEVICE 01020304 Nokia", K::Device, -1},
        // malformed
        {"OK", K::Unknown, -1},
        {"OK x", K::Unknown, -1},
        {"OK 3 extra", K::Unknown, -1},
        {"OK 99999999999", K::Unknown, -1},
        {"DATA 4 414", K::Unknown, -1},
        {"DATA 4 ZZ", K::Unknown, -1},
        {"DEVICE 0102 short id", K::Unknown, -1},
        {"ERROR 2", K::Unknown, -1},
        {"END now", K::Unknown, -1},
        {"", K::Unknown, -1},
        {"hello", K::Unknown, -1},
    };
    for (const Case& c : cases) {
        const K p = plat::irda_parse_line(c.line);
        EXPECT_EQ(p.kind, c.kind) << c.line;
        if (c.kind != K::Unknown && c.socket >= 0) {
            EXPECT_EQ(p.socket, c.socket) << c.line;
        }
    }
    const K data = plat::irda_parse_line("DATA 4 41420D");
    EXPECT_EQ(data.bytes, (std::vector<uint8_t>{0x41, 0x42, 0x0D}));
    const K dev = plat::irda_parse_line("DEVICE 01020304 Nokia 6310i");
    EXPECT_EQ(dev.name, "Nokia 6310i");
}

// Lines split at LF (a CR before it dropped), across reads; an overlong line goes whole.
TEST(IrdaFraming, LinesAreBounded) {
    std::string pending;
    bool overlong = false;
    std::vector<std::string> lines;
    plat::irda_split_lines(pending, overlong, "OK 1\r\nEN", 8, lines);
    plat::irda_split_lines(pending, overlong, "D\n", 2, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"OK 1", "END"}));
    lines.clear();
    const std::string flood(plat::kIrdaMaxLine + 100, 'x');
    plat::irda_split_lines(pending, overlong, flood.data(), flood.size(), lines);
    EXPECT_LE(pending.size(), plat::kIrdaMaxLine);
    plat::irda_split_lines(pending, overlong, "tail\nOK 2\n", 10, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"OK 2"}));
}

// Names of the device list: a 22-byte name has no terminator; control bytes do not show.
TEST(IrdaNames, EntryNamesAreTerminatedAndPrintable) {
    uint8_t entry[26] = {};
    memset(entry, 'N', 22);
    entry[22] = 'X';   // the hint bytes that follow in the entry
    char out[comm::kIrdaDeviceNameMax + 1];
    comm::IrdaEntryName(entry, out);
    EXPECT_EQ(std::string(out), std::string(22, 'N'));
    const uint8_t odd[22] = {'P', 0x07, 'r', 0x1B, 0x7F, 't', 0};
    comm::IrdaEntryName(odd, out);
    EXPECT_STREQ(out, "P?r??t");
    EXPECT_EQ(comm::IrdaStartMode("My Nokia 6310"), 3);
    EXPECT_EQ(comm::IrdaStartMode("NOKIA"), 0);
    EXPECT_EQ(comm::IrdaStartMode("HP"), 0);
}

// The input ring keeps unread bytes: a full ring refuses more instead of overwriting.
TEST(IrdaInput, RingKeepsUnreadBytes) {
    while (comm::IrdaInputGet() >= 0) {
    }
    int put = 0;
    while (comm::IrdaInputPut(static_cast<uint8_t>(put)) && put < 1000) ++put;
    EXPECT_EQ(put, 255);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(comm::IrdaInputGet(), i & 0xFF);
    EXPECT_EQ(comm::IrdaInputGet(), -1);
    EXPECT_TRUE(comm::IrdaInputPut(7));
    EXPECT_EQ(comm::IrdaInputGet(), 7);
}

}  // namespace
