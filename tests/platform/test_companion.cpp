// Companion processes: copy-data messages over the local socket in the device root, their
// replies, messages the companion sends to a window, and companions that send damaged frames
// or do not answer. The companion here is a raw socket of the test, written against the
// documented framing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/companion.h"
#include "platform/window.h"
#include "support/device_root.h"

namespace {

std::vector<uint8_t> Frame(uint32_t kind, uint32_t code, const std::vector<uint8_t>& data, uint32_t size = ~0u) {
    std::vector<uint8_t> out;
    const uint32_t n = size == ~0u ? static_cast<uint32_t>(data.size()) : size;
    for (uint32_t v : {kind, code, n})
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A companion's end of the link.
class RawCompanion {
public:
    explicit RawCompanion(const std::string& path) {
        listen_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, path.c_str(), path.size());
        EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listen_, 1), 0);
    }
    ~RawCompanion() {
        if (conn_ >= 0) close(conn_);
        close(listen_);
    }
    void Accept() { conn_ = accept(listen_, nullptr, nullptr); }
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(conn_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads n bytes (empty when they do not come within a second).
    std::vector<uint8_t> Read(size_t n) {
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{conn_, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) return {};
            ssize_t r = read(conn_, out.data() + got, n - got);
            if (r <= 0) return {};
            got += static_cast<size_t>(r);
        }
        return out;
    }

private:
    int listen_ = -1;
    int conn_ = -1;
};

std::vector<uint8_t> g_seen;

plat::LRESULT ReplyProc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message != plat::WM_COPYDATA) return plat::def_window_proc(hwnd, message, wParam, lParam);
    auto* cd = reinterpret_cast<const plat::CopyData*>(lParam);
    const auto* p = static_cast<const uint8_t*>(cd->lpData);
    g_seen.assign(p, p + cd->cbData);
    // The data is followed by a NUL, so a text without its own is still ended.
    EXPECT_EQ(p[cd->cbData], 0);
    return static_cast<plat::LRESULT>(cd->dwData & 0xFF);
}

class Companion : public testing::Test {
protected:
    test_support::DeviceRoot root_{"companion"};
};

TEST_F(Companion, NobodyListening) {
    EXPECT_EQ(plat::companion_connect("Nobody", nullptr), nullptr);
    EXPECT_FALSE(plat::companion_alive(nullptr));
    EXPECT_FALSE(plat::companion_send(nullptr, 1, nullptr, 0, 100, nullptr));
    EXPECT_FALSE(plat::process_start("\\Storage Card\\missing.exe"));
}

// A copy-data message goes out as one frame; the companion's reply gives its result. While the
// sender waits, a message the companion sends to a window of the sending thread is answered.
TEST_F(Companion, MessagesRepliesAndMessagesBack) {
    RawCompanion peer(plat::companion_socket_path("Peer"));
    plat::register_class("CompanionReply", ReplyProc);
    plat::HWND wnd = plat::create_window("CompanionReply", "", 0, 0, 0, 1, 1);
    auto link = plat::companion_connect("Peer", wnd);
    ASSERT_NE(link, nullptr);
    peer.Accept();
    std::thread companion([&] {
        EXPECT_EQ(peer.Read(15), Frame(1, 0x1ACA9, {'a', 'b', 'c'}));
        // A message to the program first, then the reply.
        peer.Write(Frame(1, 0xAC07, {'x', 'y'}));
        EXPECT_EQ(peer.Read(12), Frame(2, 7, {}));
        peer.Write(Frame(2, 42, {}));
    });
    const uint8_t abc[3] = {'a', 'b', 'c'};
    plat::LRESULT result = 0;
    EXPECT_TRUE(plat::companion_send(link.get(), 0x1ACA9, abc, 3, 2000, &result));
    companion.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{'x', 'y'}));
    // Data over the limit is refused before anything is sent.
    std::vector<uint8_t> big(plat::kCompanionMaxData + 1);
    EXPECT_FALSE(plat::companion_send(link.get(), 1, big.data(), static_cast<uint32_t>(big.size()), 100, nullptr));
    EXPECT_TRUE(plat::companion_alive(link.get()));
    link.reset();
    plat::destroy_window(wnd);
}

TEST_F(Companion, DamagedFramesEndTheLink) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
    } cases[] = {
        {"an unknown kind", Frame(3, 1, {})},
        {"data over the limit", Frame(1, 1, {}, plat::kCompanionMaxData + 1)},
        {"a reply with data", Frame(2, 1, {1, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("Damaged") + std::to_string(&c - cases);
        RawCompanion peer(plat::companion_socket_path(name));
        auto link = plat::companion_connect(name, nullptr);
        ASSERT_NE(link, nullptr);
        peer.Accept();
        peer.Write(c.frame);
        for (int i = 0; i < 200 && plat::companion_alive(link.get()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(plat::companion_alive(link.get()));
        EXPECT_FALSE(plat::companion_send(link.get(), 1, nullptr, 0, 100, nullptr));
    }
}

TEST_F(Companion, ACompanionThatDoesNotAnswerIsGivenUp) {
    RawCompanion peer(plat::companion_socket_path("Silent"));
    auto link = plat::companion_connect("Silent", nullptr);
    ASSERT_NE(link, nullptr);
    peer.Accept();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(plat::companion_send(link.get(), 1, nullptr, 0, 200, nullptr));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(plat::companion_alive(link.get()));
}

}  // namespace
