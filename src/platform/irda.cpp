// IrDA sockets over the line framing of irda.h, on the serial port host.ini names.
#include "irda.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "serial.h"
#include "trace.h"

namespace plat {

namespace {

// How long a device may take to answer a DISCOVER or CONNECT (host time).
constexpr int64_t kIrdaReplyMs = 2000;
// Bytes of a SEND line's data at most (hex doubles them).
constexpr size_t kIrdaSendChunk = 1024;
// Bytes waiting for a socket's recv at most; more is dropped rather than held without bound.
constexpr size_t kIrdaRxLimit = 64 * 1024;

// What is kept for one open socket. IrdaDispatch writes reply, rx and the loss of connected from
// the device's lines; irda_set_option, irda_connect and irda_shutdown set the rest.
struct IrdaSock {
    std::string option = "-";
    // Set by irda_connect once the reply is 0; cleared by the device's CLOSE or by irda_shutdown.
    bool connected = false;
    bool shut = false;
    // Numbers from 0 up are outcomes, so irda_connect sets -1 before it sends CONNECT and waits
    // until the value is no longer negative.
    int reply = -1;   // -1 none yet; 0 OK; an error number otherwise
    std::deque<uint8_t> rx;
};

// The state all sockets share: one port, one buffer of unfinished input and one device list.
// Everything here is read and changed under m; only a wait on the port runs with m released, and
// waiting counts the threads doing that.
struct IrdaState {
    std::mutex m;
    int started = 0;
    SerialPortHandle port;
    // The start of a line whose LF has not arrived yet; it is kept between reads, since a read can
    // end in the middle of a line.
    std::string pending;
    bool overlong = false;
    std::map<int, IrdaSock> sockets;
    int next_socket = 1;
    int waiting = 0;   // threads inside a wait on the port (it stays open for them)
    // DEVICE and END lines count only while this is set, so late answers to an enumeration that
    // has run out of time do not change the list.
    bool discovering = false;
    bool discovery_done = false;
    uint8_t list[kIrdaListSize] = {};
};

IrdaState& IrdaS() {
    // Never destroyed: a link object may still close its socket while the program exits.
    static IrdaState* s = new IrdaState;
    return *s;
}

int IrdaHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two digits make one byte, high half first: "1F" gives 0x1F. Empty text is accepted and gives no
// bytes; an odd length or a foreign character fails, and out may then hold the bytes before it.
bool IrdaParseHex(const std::string& text, std::vector<uint8_t>& out) {
    if (text.size() % 2) return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = IrdaHexValue(text[i]), lo = IrdaHexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// Accepts decimal digits only, so a sign or a blank fails. Nine digits give at most 999,999,999,
// which fits an int, so v cannot overflow before it is compared with max. *out changes only on
// success.
bool IrdaParseNumber(const std::string& text, int max, int* out) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

// The next blank-separated field from pos; pos moves past it and one blank.
std::string IrdaField(const std::string& line, size_t& pos) {
    // Without a further blank the field runs to the end of the line and pos becomes line.size(),
    // which callers use to tell that nothing follows. Two blanks in a row give an empty field.
    const size_t end = line.find(' ', pos);
    std::string f = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? line.size() : end + 1;
    return f;
}

// The caller holds s.m, so lines of different threads do not mix on the port.
void IrdaWriteLine(IrdaState& s, const std::string& line) {
    const std::string l = line + "\n";
    s.port.write(l.data(), l.size());
}

// Applies one parsed line to the shared state, with s.m held. DEVICE and END carry no socket
// number and are handled first; the other kinds need a socket that is still open, so a late line
// for a closed one is ignored.
void IrdaDispatch(IrdaState& s, const IrdaPeerLine& p) {
    switch (p.kind) {
    case IrdaPeerLine::Device:
        if (s.discovering) irda_list_add(s.list, p.id, p.name);
        return;
    case IrdaPeerLine::End:
        if (s.discovering) s.discovery_done = true;
        return;
    default:
        break;
    }
    auto it = s.sockets.find(p.socket);
    if (it == s.sockets.end()) return;
    IrdaSock& k = it->second;
    switch (p.kind) {
    case IrdaPeerLine::Ok: k.reply = 0; break;
    case IrdaPeerLine::Refused: k.reply = kWsaConnRefused; break;
    // An error number of 0 would read as OK in reply, so it is turned into a connection reset.
    case IrdaPeerLine::Error: k.reply = p.error ? p.error : kWsaConnReset; break;
    case IrdaPeerLine::Data:
        if (k.connected && !k.shut)
            for (uint8_t b : p.bytes)
                if (k.rx.size() < kIrdaRxLimit) k.rx.push_back(b);
        break;
    // Bytes already in rx stay, so irda_recv hands them out before it reports the end with 0.
    case IrdaPeerLine::Close: k.connected = false; break;
    default: break;
    }
}

// Takes what the device has sent so far (no wait). False when the port failed.
bool IrdaPump(IrdaState& s) {
    if (!s.port.is_open()) return false;
    char buf[1024];
    // There is no reading thread: whichever call looks at the port takes the lines for every
    // socket and files them through IrdaDispatch. Reading goes on until the port has nothing more
    // to give.
    for (;;) {
        const int64_t n = s.port.read(buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        std::vector<std::string> lines;
        irda_split_lines(s.pending, s.overlong, buf, static_cast<size_t>(n), lines);
        for (const std::string& l : lines) IrdaDispatch(s, irda_parse_line(l));
    }
}

using IrdaClock = std::chrono::steady_clock;

// The port closes with its last socket, once no thread waits on it.
void ClosePortWhenUnused(IrdaState& s) {
    if (s.sockets.empty() && s.waiting == 0 && s.port.is_open()) s.port.close();
}

// Waits, lock held between looks, until done() holds or the reply time runs out.
template <typename Pred>
bool IrdaAwaitReply(IrdaState& s, std::unique_lock<std::mutex>& lk, Pred done) {
    // The deadline is fixed once, so lines for other sockets cannot stretch the wait. Running out
    // of time and a failed port both return false.
    const auto deadline = IrdaClock::now() + std::chrono::milliseconds(kIrdaReplyMs);
    for (;;) {
        if (!IrdaPump(s)) return false;
        if (done()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - IrdaClock::now()).count();
        if (left <= 0) return false;
        // Counted before the lock is released, so that ClosePortWhenUnused does not close the port
        // under this wait when another thread closes the last socket.
        ++s.waiting;
        lk.unlock();
        // Waits in slices of at most 50 ms, because another thread may read the awaited reply from
        // the port; this thread then finds it through done() at its next look, not through new
        // input.
        const SerialWait w = s.port.wait_readable(left < 50 ? left : 50);
        lk.lock();
        --s.waiting;
        if (w == SerialWait::Error) return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- framing

void irda_split_lines(std::string& pending, bool& overlong, const char* data, size_t n, std::vector<std::string>& out) {
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        // The LF ends a line in either mode: a normal one is handed out, a dropped one only ends
        // the dropping. An empty line is handed out too and parses as Unknown.
        if (c == '\n') {
            if (!overlong) {
                if (!pending.empty() && pending.back() == '\r') pending.pop_back();
                out.push_back(pending);
            }
            pending.clear();
            overlong = false;
            continue;
        }
        if (overlong) continue;
        // A line of exactly 8192 bytes, a CR included, still passes; the next byte before the LF
        // discards it all. From then on bytes are skipped, so pending cannot grow without bound.
        if (pending.size() >= kIrdaMaxLine) {
            pending.clear();
            overlong = true;
            continue;
        }
        pending.push_back(c);
    }
}

// The first word picks the form of the rest. A field that fails to parse, or text left over,
// returns a fresh Unknown line, so no half-filled result gets out. "ERROR 3 10061" gives socket 3
// and error 10061; "OK 3 x" is Unknown.
IrdaPeerLine irda_parse_line(const std::string& line) {
    IrdaPeerLine p;
    size_t pos = 0;
    const std::string word = IrdaField(line, pos);
    // The limit 1 << 20 is 1,048,576, above the highest number irda_socket gives out (1,000,000).
    auto socket_field = [&]() { return IrdaParseNumber(IrdaField(line, pos), 1 << 20, &p.socket); };
    if (word == "END" && pos >= line.size()) {
        p.kind = IrdaPeerLine::End;
    } else if (word == "DEVICE") {
        std::vector<uint8_t> id;
        if (!IrdaParseHex(IrdaField(line, pos), id) || id.size() != 4) return {};
        memcpy(p.id, id.data(), 4);
        // The name is the rest of the line, blanks included, and may be empty. It is not read with
        // IrdaField, which would stop at the first blank.
        p.name = line.substr(pos < line.size() ? pos : line.size());
        if (p.name.size() > static_cast<size_t>(kIrdaNameLen)) p.name.resize(kIrdaNameLen);
        p.kind = IrdaPeerLine::Device;
    } else if (word == "OK" || word == "REFUSED" || word == "CLOSE") {
        if (!socket_field() || pos < line.size()) return {};
        p.kind = word == "OK" ? IrdaPeerLine::Ok : word == "REFUSED" ? IrdaPeerLine::Refused : IrdaPeerLine::Close;
    } else if (word == "ERROR") {
        if (!socket_field() || !IrdaParseNumber(IrdaField(line, pos), 99999, &p.error) || pos < line.size()) return {};
        p.kind = IrdaPeerLine::Error;
    } else if (word == "DATA") {
        if (!socket_field() || !IrdaParseHex(IrdaField(line, pos), p.bytes) || pos < line.size()) return {};
        p.kind = IrdaPeerLine::Data;
    }
    if (p.kind == IrdaPeerLine::Unknown) return {};
    return p;
}

bool irda_list_add(uint8_t* list, const uint8_t id[4], const std::string& name) {
    // The count is stored low byte first, and is put together and written back byte by byte, so
    // the host's byte order does not matter.
    uint32_t count = static_cast<uint32_t>(list[0]) | static_cast<uint32_t>(list[1]) << 8 |
                     static_cast<uint32_t>(list[2]) << 16 | static_cast<uint32_t>(list[3]) << 24;
    if (count >= static_cast<uint32_t>(kIrdaMaxDevices)) return false;
    // Entries follow the 4 count bytes: with a count of 2 the new one starts at 4 + 2 * 28 = 60.
    // The entry is zeroed first, which pads a short name and leaves the hints and character set 0.
    uint8_t* e = list + 4 + count * kIrdaEntrySize;
    memset(e, 0, kIrdaEntrySize);
    memcpy(e, id, 4);
    memcpy(e + 4, name.data(), name.size() < static_cast<size_t>(kIrdaNameLen) ? name.size() : kIrdaNameLen);
    ++count;
    for (int i = 0; i < 4; ++i) list[i] = static_cast<uint8_t>(count >> (8 * i));
    return true;
}

// ---------------------------------------------------------------- sockets

int irda_startup() {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    ++s.started;
    return 0;
}

void irda_cleanup() {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    // A cleanup without a matching start-up leaves the count at 0 instead of making it negative.
    if (s.started > 0) --s.started;
    if (s.started == 0) {
        // Sockets go first and waits are cancelled next; a thread still waiting keeps the port
        // open for now, and irda_recv closes it after its wait.
        s.sockets.clear();
        s.port.cancel_wait();
        ClosePortWhenUnused(s);
    }
}

int irda_socket() {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    if (s.started == 0) return -1;
    // The first socket opens the port and later ones share it.
    if (!s.port.is_open()) {
        const std::string name = host_config_value("IrDA");
        if (name.empty() || !s.port.open(name)) return -1;
        // What was left of a line from an earlier opening must not be joined to the first bytes of
        // this one.
        s.pending.clear();
        s.overlong = false;
        trace("irda", "port %s", s.port.name().c_str());
    }
    const int n = s.next_socket++;
    // Numbers run from 1 to 1,000,000 and then start again, which keeps them within what
    // irda_parse_line accepts.
    if (s.next_socket > 1000000) s.next_socket = 1;
    s.sockets[n] = IrdaSock{};
    return n;
}

int irda_enumerate(int socket, uint8_t* list, size_t size) {
    IrdaState& s = IrdaS();
    std::unique_lock lk(s.m);
    if (!s.sockets.count(socket)) return kWsaNotSocket;
    // The whole list of 228 bytes is copied out whatever the number of devices, so a smaller
    // buffer is refused.
    if (size < static_cast<size_t>(kIrdaListSize)) return kWsaNotSocket;
    memset(s.list, 0, sizeof s.list);
    s.discovering = true;
    s.discovery_done = false;
    IrdaWriteLine(s, "DISCOVER");
    const bool ok = IrdaAwaitReply(s, lk, [&] { return s.discovery_done; });
    s.discovering = false;
    if (!ok) return kWsaTimedOut;
    // Devices are gathered in s.list and copied only after END, so the caller's buffer stays
    // untouched when the reply time runs out.
    memcpy(list, s.list, kIrdaListSize);
    return 0;
}

int irda_set_option(int socket, int option, int value) {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return kWsaNotSocket;
    // Only the text for the next CONNECT is stored and nothing is sent. Both options share the one
    // text, so the later call replaces the earlier.
    if (option == kIrdaOptIrLpt && value == 1) it->second.option = "IRLPT";
    else if (option == kIrdaOpt9Wire && (value == 0 || value == 1)) it->second.option = value ? "9WIRE=1" : "9WIRE=0";
    else return kWsaNotSocket;
    return 0;
}

int irda_connect(int socket, const uint8_t device_id[4], const char* service) {
    IrdaState& s = IrdaS();
    std::unique_lock lk(s.m);
    auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return kWsaNotSocket;
    char line[128];
    // A missing or empty service is sent as "-", so the field is not empty. A socket 3 without
    // option gives, for example, "CONNECT 3 0A0B0C0D IrDA:IrCOMM -".
    snprintf(line, sizeof line, "CONNECT %d %02X%02X%02X%02X %s %s", socket, device_id[0], device_id[1], device_id[2],
             device_id[3], service && *service ? service : "-", it->second.option.c_str());
    it->second.reply = -1;
    it->second.shut = false;
    IrdaWriteLine(s, line);
    const bool ok = IrdaAwaitReply(s, lk, [&] {
        // Looked up anew each time, because the lock is free during the waits and another thread
        // may close the socket. A vanished socket also ends the wait.
        auto i = s.sockets.find(socket);
        return i == s.sockets.end() || i->second.reply >= 0;
    });
    it = s.sockets.find(socket);
    if (it == s.sockets.end()) return kWsaNotSocket;
    if (!ok) return kWsaTimedOut;
    if (it->second.reply == 0) it->second.connected = true;
    return it->second.reply;
}

int irda_send(int socket, const void* data, size_t n, int* error) {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    int e = 0;
    // The port is read before connected is tested, so a CLOSE that has already arrived makes the
    // send fail instead of writing to a dropped connection.
    auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) e = kWsaNotSocket;
    else if (!IrdaPump(s)) e = kWsaNetDown;
    else if (!it->second.connected || it->second.shut) e = kWsaNotConnected;
    if (e) {
        if (error) *error = e;
        return -1;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < n;) {
        // 2,500 bytes go out as lines of 1,024, 1,024 and 452 bytes; n of 0 writes nothing and
        // returns 0.
        const size_t k = n - done < kIrdaSendChunk ? n - done : kIrdaSendChunk;
        std::string line = "SEND " + std::to_string(socket) + " ";
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < k; ++i) {
            line.push_back(kHex[p[done + i] >> 4]);
            line.push_back(kHex[p[done + i] & 15]);
        }
        line.push_back('\n');
        if (!s.port.write(line.data(), line.size())) {
            if (error) *error = kWsaConnReset;
            return -1;
        }
        done += k;
    }
    return static_cast<int>(n);
}

int irda_recv(int socket, void* buffer, size_t max, int* error) {
    IrdaState& s = IrdaS();
    std::unique_lock lk(s.m);
    for (;;) {
        // Found again on each round, since irda_close or irda_cleanup may have removed the socket
        // while the lock was free.
        auto it = s.sockets.find(socket);
        if (it == s.sockets.end()) {
            if (error) *error = kWsaNotSocket;
            return -1;
        }
        if (!IrdaPump(s)) {
            if (error) *error = kWsaNetDown;
            return -1;
        }
        IrdaSock& k = it->second;
        // Waiting bytes are handed out before the connection is looked at, so data that came ahead
        // of a CLOSE is not lost. The call returns what is there and does not wait to fill max.
        if (!k.rx.empty()) {
            size_t n = 0;
            uint8_t* out = static_cast<uint8_t*>(buffer);
            while (n < max && !k.rx.empty()) {
                out[n++] = k.rx.front();
                k.rx.pop_front();
            }
            return static_cast<int>(n);
        }
        if (k.shut || !k.connected) return 0;
        ++s.waiting;
        lk.unlock();
        // Looks again after at most 100 ms even without new input, as another thread may have read
        // this socket's bytes into rx.
        const SerialWait w = s.port.wait_readable(100);
        lk.lock();
        --s.waiting;
        // The last socket may have been closed during this wait, when waiting kept the port open;
        // the closing is then made up for here.
        ClosePortWhenUnused(s);
        if (w == SerialWait::Error) {
            if (error) *error = kWsaNetDown;
            return -1;
        }
    }
}

void irda_shutdown(int socket) {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return;
    if (it->second.connected) IrdaWriteLine(s, "CLOSE " + std::to_string(socket));
    it->second.connected = false;
    it->second.shut = true;
    s.port.cancel_wait();
}

void irda_close(int socket) {
    IrdaState& s = IrdaS();
    std::lock_guard lk(s.m);
    auto it = s.sockets.find(socket);
    if (it == s.sockets.end()) return;
    // After irda_shutdown connected is already false, so the device gets one CLOSE, not two.
    if (it->second.connected && !it->second.shut) IrdaWriteLine(s, "CLOSE " + std::to_string(socket));
    s.sockets.erase(it);
    // Wakes the waiting threads so that they notice the missing socket; the port itself closes
    // here only if none of them is still counted in waiting.
    s.port.cancel_wait();
    ClosePortWhenUnused(s);
}

}  // namespace plat
