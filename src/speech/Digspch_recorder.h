// The writer behind a recording: the recording loop puts bytes into a ring of three buffers and
// a thread of its own writes full buffers to the file. The two sides share the ring through the
// buffers' dirty flags and three indices alone: the buffer being filled (current), the free one
// to switch to (next) and the one the writer looks at (prev).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/sync.h"

namespace speech {

constexpr uint32_t SINGLE_BUF_SIZE = 262144;

class RspRecorder {
public:
    // The file must be open for writing; buf_size is for tests (SINGLE_BUF_SIZE otherwise).
    explicit RspRecorder(plat::File* file, uint32_t buf_size = SINGLE_BUF_SIZE);
    ~RspRecorder();
    RspRecorder(const RspRecorder&) = delete;
    RspRecorder& operator=(const RspRecorder&) = delete;

    // Adds one byte (the recording loop). When the current buffer is full it switches to the
    // free one, waiting for the writer if it has not freed one yet.
    void Put(uint8_t byte);
    // Writes everything still held and ends the writer; false when a write failed.
    bool Finish();
    // Bytes put so far.
    uint64_t Count() const { return count_; }

private:
    struct Buf {
        std::atomic<bool> dirty{false};
        std::atomic<uint32_t> size{0};
        std::vector<uint8_t> data;
    };
    int WriterLoop();
    void SwitchToNext();

    plat::File* file_;
    uint32_t buf_size_;
    Buf bufs_[3];
    std::atomic<int> current_{0};
    std::atomic<int> next_{1};
    std::atomic<int> prev_{2};
    std::atomic<bool> running_{true};
    std::atomic<bool> write_failed_{false};
    uint64_t count_ = 0;
    bool finished_ = false;
    plat::Event done_{false, false};
    plat::Thread thread_;
};

// The level meter of the message line: 20 characters "-", the first
// min(20, ((peak + 1300) * 20) >> 15) of them "|".
std::string RspLevelMeter(int peak);

}  // namespace speech
