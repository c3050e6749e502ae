// The control-line side channel of a serial port played on a pseudo-terminal. A pseudo-terminal
// carries bytes only; the lines a real port has beside them travel over the local stream socket
// ROOT/COMn.lines, one text line per event ending in "\n" (a "\r" before it is allowed):
//
//   the program writes   dtr 0|1, rts 0|1, break 0|1   its control lines
//                        baud N                        the line's rate, at every setting
//                        reset 0|1, power 0|1          the board lines of a module on the port
//   the peer writes      cts 0|1, dsr 0|1, cd 0|1, ri 0|1   the modem status lines
//
// One peer at a time: a new connection replaces the old one. A peer that connects is first sent
// the last value of each program line written so far (baud, dtr, rts, break, reset, power), so
// that one connecting late or again knows the state. With no peer the program's lines are
// dropped; a peer that does not read loses lines rather than holding the program up (one whose
// socket buffer fills is disconnected and may connect again). The status lines a peer wrote stay
// as they are when it goes.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace plat {

// ---- The peer's lines (tests call these directly)

enum class PeerLineResult {
    Ok,
    Unknown,    // no such line name, or not "NAME VALUE"
    BadValue,   // a value other than 0 or 1
};
// Parses one line of the peer, without its "\n" (a trailing "\r" is allowed): the modem
// status bit (kModemCts ...) it names and whether it goes on.
PeerLineResult parse_peer_line(std::string_view line, uint32_t* bit, bool* on);

// Cuts the peer's byte stream into lines. A line longer than kMaxLine bytes is reported once,
// as too long, and its bytes are dropped up to its end.
class PeerLineSplitter {
public:
    static constexpr size_t kMaxLine = 64;
    using Each = std::function<void(const std::string& line, bool too_long)>;
    void feed(const char* data, size_t n, const Each& each);

private:
    std::string buf_;
    bool overflow_ = false;
};

// A line for the trace: at most 40 bytes, quotes, backslashes and control bytes escaped.
std::string peer_line_for_trace(std::string_view line);

namespace detail {

// The socket of one port ("COM3:") and the thread that serves its peer.
class LinesChannel {
public:
    using OnPeer = std::function<void(uint32_t bit, bool on)>;
    // Listens on host_path (an old socket file there is replaced); on_peer gets each status line
    // the peer sets, on the channel's thread. Null when the socket cannot be made.
    static std::shared_ptr<LinesChannel> create(const std::string& port, const std::string& host_path,
                                                OnPeer on_peer);
    ~LinesChannel();
    LinesChannel(const LinesChannel&) = delete;
    LinesChannel& operator=(const LinesChannel&) = delete;

    // Ends the thread, closes the sockets and removes the socket file; must not be called from
    // on_peer.
    void stop();
    // Writes "key value\n" to the peer (dropped without one) and remembers it for later peers.
    void send(const std::string& key, const std::string& value);
    // The modem status bits the peer has set (CTS and DSR on until it says otherwise).
    uint32_t peer_bits() const { return bits_.load(); }

private:
    LinesChannel() = default;
    void run();
    void drop_peer_locked(const char* why);
    bool write_locked(const std::string& text);

    std::string port_, path_;
    OnPeer on_peer_;
    int listen_fd_ = -1, wake_fd_ = -1;
    std::atomic<uint32_t> bits_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex m_;                              // guards what follows
    int peer_fd_ = -1;
    bool peer_stalled_ = false;                 // a write did not fit: the thread drops the peer
    std::map<std::string, std::string> last_;   // the last value of each program line
    int ignored_ = 0;                           // lines of this peer ignored so far
};

}  // namespace detail

}  // namespace plat
