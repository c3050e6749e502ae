// The host's USB mouse as the device's HID mouse client driver (usbmouse.h): the input event
// device or FIFO host.ini names, its reader thread, the registry entry of the active driver
// and the two ways a report reaches the program.
#include "usbmouse.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "cursor.h"
#include "files.h"
#include "registry.h"
#include "screen.h"
#include "serial.h"
#include "sync.h"
#include "trace.h"
#include "window.h"

namespace plat {

namespace {

constexpr const char* kActiveKey = "Drivers\\Active\\UsbMouse";
constexpr const char* kClientKey = "Drivers\\HID\\ClientDrivers\\Mouse";
constexpr const char* kBypassEvent = "USB_MOUSE_DATA_BYPASS_EVENT";
constexpr uint32_t kFlagLeftDown = 2, kFlagLeftUp = 4;
constexpr uint32_t kRightButtonUp = 0x0205;

struct UsbMouseState {
    std::mutex m;   // guards the members below but the reader's own
    int fd = -1;
    int wake_fd = -1;
    std::atomic<bool> stop{false};
    std::unique_ptr<Thread> reader;
    std::shared_ptr<Event> bypass;
    std::atomic<bool> present{false};
    std::atomic<uint64_t> handled{0};
    // The system mouse's point while the program does not take the reports itself.
    int x = kScreenWidth / 2, y = kScreenHeight / 2;
};

UsbMouseState& usb_state() {
    static auto* s = new UsbMouseState;   // the reader may still end during exit
    return *s;
}

void usb_registry_list(bool on) {
    if (!on) {
        if (reg_key_exists(RegRoot::LocalMachine, kActiveKey)) reg_delete_key(RegRoot::LocalMachine, kActiveKey);
        return;
    }
    RegKey key;
    if (key.create(RegRoot::LocalMachine, kActiveKey)) {
        key.set_string("Name", "HID1:");
        key.set_string("Key", kClientKey);
    }
}

// The window the driver sends to: the one whose id the registry's SendTo holds.
HWND usb_send_to() {
    RegKey key;
    uint32_t id = 0;
    if (!key.open(RegRoot::LocalMachine, kClientKey) || !key.get_dword("SendTo", &id)) return nullptr;
    return window_from_id(id);
}

int16_t usb_clamp16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void usb_deliver(UsbMouseState& s, const UsbMouseReport& r) {
    HWND target = usb_send_to();
    if (s.bypass && s.bypass->is_set()) {
        // Handed over: the program moves its own cursor from the raw movement.
        if (!target) return;
        static const uint32_t message = register_window_message("UsbMouseDataMessage");
        const uint32_t flags = r.left_changed ? (r.left ? kFlagLeftDown : kFlagLeftUp) : 0;
        post_message(target, message, static_cast<WPARAM>(static_cast<uint32_t>(pack_point(usb_clamp16(r.dy), usb_clamp16(r.dx)))),
                     static_cast<LPARAM>(flags));
        return;
    }
    // The system's mouse: the cursor moves and the window under it takes the mouse's messages.
    int x, y;
    {
        std::lock_guard lk(s.m);
        s.x = std::clamp(s.x + r.dx, 0, kScreenWidth - 1);
        s.y = std::clamp(s.y + r.dy, 0, kScreenHeight - 1);
        x = s.x, y = s.y;
    }
    cursor_move(x, y);
    if (r.dx || r.dy) post_pen_message(target, WM_MOUSEMOVE, r.left ? MK_LBUTTON : 0, x, y);
    if (r.left_changed) post_pen_message(target, r.left ? WM_LBUTTONDOWN : WM_LBUTTONUP, r.left ? MK_LBUTTON : 0, x, y);
    if (r.right_changed && !r.right) post_pen_message(target, kRightButtonUp, 0, x, y);
}

int usb_reader(UsbMouseState& s, int fd, int wake_fd) {
    const size_t size = usb_mouse_record_size();
    uint8_t buf[64 * sizeof(input_event)];
    size_t have = 0;
    UsbMouseDecoder decoder;
    bool gone = false;
    while (!s.stop.load() && !gone) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        int r;
        {
            ExternalBlock guard;
            r = ::poll(p, 2, -1);
        }
        if (r < 0) {
            if (errno == EINTR) continue;
            gone = true;
            break;
        }
        if (s.stop.load()) break;
        if (p[0].revents & POLLIN) {
            const ssize_t n = ::read(fd, buf + have, sizeof buf - have);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {
                gone = true;   // unplugged (ENODEV), or the FIFO's writer closed it
                break;
            }
            have += static_cast<size_t>(n);
            size_t used = 0;
            for (; have - used >= size; used += size) {
                UsbMouseReport report;
                if (decoder.put(buf + used, &report)) usb_deliver(s, report);
            }
            // A record cut by the read waits for its rest.
            memmove(buf, buf + used, have - used);
            have -= used;
            s.handled += used;
            continue;
        }
        if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) gone = true;
    }
    if (gone) {
        // The entry and the trace first: whoever sees the mouse gone finds both done.
        usb_registry_list(false);
        trace("usbmouse", "gone");
        s.present = false;
    }
    return 0;
}

// Why the path is no mouse ("" when it is one).
std::string usb_refusal(int fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return "cannot read it";
    if (S_ISFIFO(st.st_mode)) return {};
    if (!S_ISCHR(st.st_mode)) return "not a device";
    int version = 0;
    if (ioctl(fd, EVIOCGVERSION, &version) != 0) return "not an input device";
    return {};
}

}  // namespace

size_t usb_mouse_record_size() { return sizeof(input_event); }

bool UsbMouseDecoder::put(const uint8_t* record, UsbMouseReport* out) {
    uint16_t type, code;
    int32_t value;
    memcpy(&type, record + offsetof(input_event, type), sizeof type);
    memcpy(&code, record + offsetof(input_event, code), sizeof code);
    memcpy(&value, record + offsetof(input_event, value), sizeof value);
    if (type == EV_SYN && code == SYN_DROPPED) {
        // The kernel's buffer ran over: what came since the last report is incomplete.
        dropping_ = true;
        dx_ = dy_ = 0;
        left_changed_ = right_changed_ = false;
        return false;
    }
    if (type == EV_SYN && code == SYN_REPORT) {
        const bool was_dropping = dropping_;
        dropping_ = false;
        if (was_dropping) return false;
        const bool worth = dx_ || dy_ || left_changed_ || right_changed_;
        if (worth && out) *out = UsbMouseReport{dx_, dy_, left_, right_, left_changed_, right_changed_};
        dx_ = dy_ = 0;
        left_changed_ = right_changed_ = false;
        return worth;
    }
    if (dropping_) return false;
    if (type == EV_REL) {
        // Sums stay within int: a report's moves are clamped as they add up.
        const auto add = [value](int& sum) {
            sum = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(sum) + value, -65536, 65536));
        };
        if (code == REL_X) add(dx_);
        if (code == REL_Y) add(dy_);
    } else if (type == EV_KEY && (value == 0 || value == 1)) {
        // Value 2 is a key's auto-repeat, which a button does not have.
        if (code == BTN_LEFT && left_ != (value == 1)) left_ = value == 1, left_changed_ = true;
        if (code == BTN_RIGHT && right_ != (value == 1)) right_ = value == 1, right_changed_ = true;
    }
    return false;
}

bool usb_mouse_start() {
    usb_mouse_stop();
    UsbMouseState& s = usb_state();
    // A key a program that did not end in order left behind lists no mouse.
    usb_registry_list(false);
    const std::string path = host_config_value("USBMOUSE");
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        trace("usbmouse", "open %s failed: %s", path.c_str(), errno == ENOENT ? "no such device" : strerror(errno));
        return false;
    }
    const std::string refusal = usb_refusal(fd);
    if (!refusal.empty()) {
        ::close(fd);
        trace("usbmouse", "open %s failed: %s", path.c_str(), refusal.c_str());
        return false;
    }
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) {
        ::close(fd);
        trace("usbmouse", "open %s failed: %s", path.c_str(), strerror(errno));
        return false;
    }
    const CursorState c = cursor_state();
    {
        std::lock_guard lk(s.m);
        s.fd = fd;
        s.wake_fd = wake_fd;
        s.stop = false;
        s.bypass = open_named_event(kBypassEvent, true, false);
        s.x = std::clamp(c.x, 0, kScreenWidth - 1);
        s.y = std::clamp(c.y, 0, kScreenHeight - 1);
    }
    usb_registry_list(true);
    s.present = true;
    trace("usbmouse", "open %s", path.c_str());
    s.reader = std::make_unique<Thread>();
    s.reader->start("usbmouse", [&s, fd, wake_fd] { return usb_reader(s, fd, wake_fd); });
    return true;
}

void usb_mouse_stop() {
    UsbMouseState& s = usb_state();
    if (!s.reader) return;
    s.stop = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(s.wake_fd, &one, sizeof one);
    s.reader->join();
    s.reader.reset();
    std::lock_guard lk(s.m);
    ::close(s.fd);
    ::close(s.wake_fd);
    s.fd = s.wake_fd = -1;
    s.bypass.reset();
    if (s.present.exchange(false)) usb_registry_list(false);
}

bool usb_mouse_present() { return usb_state().present.load(); }

uint64_t usb_mouse_handled_bytes() { return usb_state().handled.load(); }

}  // namespace plat
