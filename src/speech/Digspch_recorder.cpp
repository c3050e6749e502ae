// The three-buffer writer of recordings (see Digspch_recorder.h). No locks: each side polls
// the other's flags every 10 ms of program time.
#include "Digspch_recorder.h"

#include "platform/clock.h"
#include "platform/trace.h"

namespace speech {

RspRecorder::RspRecorder(plat::File* file, uint32_t buf_size) : file_(file), buf_size_(buf_size ? buf_size : 1) {
    for (Buf& b : bufs_) b.data.resize(buf_size_);
    if (!thread_.start("rsp writer", [this] { return WriterLoop(); })) {
        running_ = false;
        write_failed_ = true;
        done_.set();
    }
}

RspRecorder::~RspRecorder() { Finish(); }

int RspRecorder::WriterLoop() {
    while (running_) {
        const int p = prev_.load();
        Buf& b = bufs_[p];
        if (b.dirty.load()) {
            const uint32_t n = b.size.load();
            if (n > buf_size_ || !file_->write(b.data.data(), n)) write_failed_ = true;
            b.size = 0;
            b.dirty = false;
            continue;
        }
        if ((p + 1) % 3 != current_.load()) {
            // The buffer after prev is full: the clean one becomes the free buffer.
            next_ = p;
            prev_ = (p + 1) % 3;
            continue;
        }
        plat::sleep_ms(10);
    }
    done_.set();
    return 0;
}

void RspRecorder::SwitchToNext() {
    // The writer frees a buffer within a few of its 10 ms steps; wait for it rather than
    // overwrite a buffer it has not written yet.
    while (next_.load() == current_.load()) {
        if (!running_ || write_failed_) return;
        plat::sleep_ms(10);
    }
    const int n = next_.load();
    current_ = n;
}

void RspRecorder::Put(uint8_t byte) {
    if (finished_) return;
    Buf& b = bufs_[current_.load()];
    uint32_t size = b.size.load(std::memory_order_relaxed);
    if (size >= buf_size_) {
        // The writer was not ready when this buffer filled: the byte waits for the switch.
        SwitchToNext();
        Buf& nb = bufs_[current_.load()];
        size = nb.size.load(std::memory_order_relaxed);
        if (size >= buf_size_) {
            write_failed_ = true;
            return;
        }
        return Put(byte);
    }
    if (!b.dirty.load(std::memory_order_relaxed)) b.dirty = true;
    b.data[size] = byte;
    b.size.store(size + 1, std::memory_order_release);
    ++count_;
    if (size + 1 == buf_size_) SwitchToNext();
}

bool RspRecorder::Finish() {
    if (finished_) return !write_failed_;
    finished_ = true;
    if (bufs_[current_.load()].size.load() > 0) SwitchToNext();
    for (;;) {
        bool dirty = false;
        for (const Buf& b : bufs_) dirty = dirty || b.dirty.load();
        if (!dirty || !running_ || write_failed_) break;
        plat::sleep_ms(10);
    }
    running_ = false;
    while (done_.wait(70) != plat::kWaitObject0) {
    }
    thread_.join();
    for (Buf& b : bufs_) std::vector<uint8_t>().swap(b.data);
    return !write_failed_;
}

}  // namespace speech
