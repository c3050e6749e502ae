// The USB HID gadget stand-in: boot keyboard and mouse reports written to the files host.ini
// names (a Linux gadget's /dev/hidg0 and /dev/hidg1, a file, a pty) or to ROOT/hidkbd.bin and
// ROOT/hidmouse.bin.
#include "hid.h"

#include "files.h"
#include "serial.h"
#include "trace.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Reports gathered for one report file during a batch.
struct HidPending {
    bool plain_file = false;   // a regular file: its reports may be gathered
    std::string bytes;
};

struct HidGadgetState {
    std::mutex mutex;
    int keyboard = -1;
    int mouse = -1;
    HidPending keyboard_pending, mouse_pending;
    int batch_depth = 0;
    bool batch_failed = false;   // a gathered piece could not be written
    int64_t sim_status = -1;
    int sim_busy = 0;
};

// A write of 64 KB costs little more than one of 8 bytes: a batch writes in pieces this big.
constexpr size_t kHidBatchPiece = 64 * 1024;

// Never destroyed: the HID device object's destructor closes the files at exit, after the
// function-local statics built later than it are gone.
HidGadgetState& hid_state() {
    static HidGadgetState& state = *new HidGadgetState;
    return state;
}

// A configured path is used as it is (a device, a pty, a file that is appended to); the
// default files live in the device root.
int open_report_file(const char* setting, const char* fallback) {
    std::string path = host_config_value(setting);
    const bool configured = !path.empty();
    if (!configured) path = host_path(fallback);
    int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) flags |= O_CREAT | O_APPEND;
    if (exists && S_ISDIR(st.st_mode)) {
        trace("hid", "open %s failed: a folder", path.c_str());
        return -1;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) trace("hid", "open %s failed", path.c_str());
    return fd;
}

bool is_plain_file(int fd) {
    struct stat st {};
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Writes what a batch gathered for one file; false when the file took less than all of it.
bool flush_pending(int fd, HidPending& p) {
    size_t done = 0;
    bool ok = true;
    while (done < p.bytes.size()) {
        const ssize_t w = ::write(fd, p.bytes.data() + done, p.bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (!ok) trace("hid", "write of %zu gathered report bytes failed", p.bytes.size() - done);
    p.bytes.clear();
    return ok;
}

bool flush_locked(HidGadgetState& s) {
    bool ok = true;
    if (s.keyboard >= 0 && !flush_pending(s.keyboard, s.keyboard_pending)) ok = false;
    if (s.mouse >= 0 && !flush_pending(s.mouse, s.mouse_pending)) ok = false;
    if (!ok) s.batch_failed = true;
    return ok;
}

void close_locked(HidGadgetState& s) {
    flush_locked(s);
    s.keyboard_pending = HidPending{};
    s.mouse_pending = HidPending{};
    if (s.keyboard >= 0) ::close(s.keyboard);
    if (s.mouse >= 0) ::close(s.mouse);
    s.keyboard = s.mouse = -1;
}

// Writes one whole report: done, busy when the device takes nothing now, failed otherwise.
int write_report(HidGadgetState& s, int fd, HidPending& pending, const uint8_t* report, size_t n) {
    if (fd < 0) return kHidFailed;
    if (s.sim_busy > 0) {
        --s.sim_busy;
        return kHidBusy;
    }
    if (s.batch_depth > 0 && pending.plain_file) {
        if (s.batch_failed) return kHidFailed;
        pending.bytes.append(reinterpret_cast<const char*>(report), n);
        if (pending.bytes.size() >= kHidBatchPiece && !flush_pending(fd, pending)) {
            s.batch_failed = true;
            return kHidFailed;
        }
        return kHidDone;
    }
    const ssize_t w = ::write(fd, report, n);
    if (w == static_cast<ssize_t>(n)) return kHidDone;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return kHidBusy;
    return kHidFailed;
}

}  // namespace

bool hid_open() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    close_locked(s);
    s.keyboard = open_report_file("HIDKBD", "\\hidkbd.bin");
    s.mouse = open_report_file("HIDMOUSE", "\\hidmouse.bin");
    if (s.keyboard < 0 || s.mouse < 0) {
        close_locked(s);
        return false;
    }
    s.keyboard_pending.plain_file = is_plain_file(s.keyboard);
    s.mouse_pending.plain_file = is_plain_file(s.mouse);
    return true;
}

void hid_close() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    close_locked(s);
}

bool hid_is_open() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    return s.keyboard >= 0 && s.mouse >= 0;
}

int hid_keyboard_report(uint8_t usage, uint8_t modifiers) {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    const uint8_t report[8] = {modifiers, 0, usage, 0, 0, 0, 0, 0};
    const int result = write_report(s, s.keyboard, s.keyboard_pending, report, sizeof report);
    trace("hid", "key 0x%02X 0x%02X %d", usage, modifiers, result);
    return result;
}

int hid_mouse_report(uint8_t buttons, int8_t dx, int8_t dy) {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    const uint8_t report[3] = {static_cast<uint8_t>(buttons & 0x07), static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)};
    const int result = write_report(s, s.mouse, s.mouse_pending, report, sizeof report);
    trace("hid", "mouse 0x%02X %d %d %d", report[0], dx, dy, result);
    return result;
}

void hid_batch_begin() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    if (s.batch_depth++ == 0) s.batch_failed = false;
}

int hid_batch_end() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    if (s.batch_depth == 0) return kHidDone;
    if (--s.batch_depth > 0) return kHidDone;
    flush_locked(s);
    return s.batch_failed ? kHidFailed : kHidDone;
}

uint32_t hid_status() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    if (s.keyboard < 0 || s.mouse < 0) return 0;
    if (s.sim_status >= 0) return static_cast<uint32_t>(s.sim_status);
    return kHidStatusReady;
}

void hid_abandon() {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    s.sim_busy = 0;
    trace("hid", "abandon");
}

void hid_sim_status(int64_t status) {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    s.sim_status = status < 0 ? -1 : (status & 0xFFFFFFFF);
}

void hid_sim_busy(int n) {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    s.sim_busy = n < 0 ? 0 : n;
}

}  // namespace plat
