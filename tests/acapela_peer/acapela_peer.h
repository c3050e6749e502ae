// A stand-in for the speech server, playing its side of the copy-data protocol over the
// companion socket (see docs/board-model.md, "The speech server"). It is written against the documented
// framing only, as an outside program would be: tests run it in process on a thread of its
// own, and the acapela_peer program runs it as the server process a device root can hold.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace acapela_peer {

// One message as it travelled: the code (dwData) and its data.
struct Message {
    uint32_t code = 0;
    std::vector<uint8_t> data;
    // The data read as UTF-16 text up to its NUL, narrowed to 8 bits.
    std::string text() const;
    // The data read as one little-endian 32-bit word (0 when it is not 4 bytes).
    uint32_t word() const;
};

// What the server does.
struct Behaviour {
    std::vector<std::string> voices{"Heather", "Ryan"};
    uint32_t main_voice = 0, prompt_voice = 1;
    // Sends the voice list before answering the initialise request (else right after it).
    bool voices_before_reply = true;
    // Answers every speak request with the "started" and "finished" notifications.
    bool report_speaking = true;
    // Never answers a request of this code (0: answers all).
    uint32_t silent_code = 0;
    // Extra messages sent after the voice list (tests of damaged replies): raw frames as bytes.
    std::vector<std::vector<uint8_t>> extra_frames;
};

// A frame of the companion socket: kind, code, size, data.
std::vector<uint8_t> Frame(uint32_t kind, uint32_t code, const std::vector<uint8_t>& data);
std::vector<uint8_t> Word(uint32_t v);

class Peer {
public:
    // Listens on socket_path (a stale socket file there is removed first).
    Peer(const std::string& socket_path, Behaviour behaviour);
    ~Peer();
    bool listening() const { return listen_fd_ >= 0; }
    // Serves connections on a thread of its own until stopped.
    void Start();
    void Stop();
    // Serves connections on the calling thread until the program asks it to shut down.
    void Run();

    // The requests received so far.
    std::vector<Message> Received();
    // Sends a message to the program on the open connection (false without one); the
    // program's answer is not waited for.
    bool Send(uint32_t code, const std::vector<uint8_t>& data);

private:
    void Serve(int fd);
    bool SendFrame(int fd, uint32_t code, const std::vector<uint8_t>& data);
    bool Reply(int fd, uint32_t result);

    std::string path_;
    Behaviour behaviour_;
    int listen_fd_ = -1;
    std::atomic<int> conn_fd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> shut_down_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<Message> received_;
    std::mutex write_m_;
};

}  // namespace acapela_peer
