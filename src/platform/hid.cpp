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

struct HidGadgetState {
    std::mutex mutex;
    int keyboard = -1;
    int mouse = -1;
    int64_t sim_status = -1;
    int sim_busy = 0;
};

HidGadgetState& hid_state() {
    static HidGadgetState state;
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

void close_locked(HidGadgetState& s) {
    if (s.keyboard >= 0) ::close(s.keyboard);
    if (s.mouse >= 0) ::close(s.mouse);
    s.keyboard = s.mouse = -1;
}

// Writes one whole report: done, busy when the device takes nothing now, failed otherwise.
int write_report(HidGadgetState& s, int fd, const uint8_t* report, size_t n) {
    if (fd < 0) return kHidFailed;
    if (s.sim_busy > 0) {
        --s.sim_busy;
        return kHidBusy;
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
    const int result = write_report(s, s.keyboard, report, sizeof report);
    trace("hid", "key 0x%02X 0x%02X %d", usage, modifiers, result);
    return result;
}

int hid_mouse_report(uint8_t buttons, int8_t dx, int8_t dy) {
    HidGadgetState& s = hid_state();
    std::lock_guard lock(s.mutex);
    const uint8_t report[3] = {static_cast<uint8_t>(buttons & 0x07), static_cast<uint8_t>(dx), static_cast<uint8_t>(dy)};
    const int result = write_report(s, s.mouse, report, sizeof report);
    trace("hid", "mouse 0x%02X %d %d %d", report[0], dx, dy, result);
    return result;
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
