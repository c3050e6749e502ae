// The host's USB mouse (platform/usbmouse.cpp): input event records assembled into reports,
// the paths host.ini may name (only an input event device or a FIFO opens), the registry
// entry of the active driver while the mouse is there, and the reports handed to the window.
#include "platform/usbmouse.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "platform/window.h"

#include "support/device_root.h"

using namespace plat;

namespace {

// Feeds hand-made Linux input records to the USB mouse code at two levels. The table test gives
// records one by one straight to the decoder and compares the reports that come out. The fixture
// tests go through the whole driver: host.ini names the path, usb_mouse_start() opens it, and the
// outcome is read back from the trace file, the registry and the messages a window receives. Both
// levels build their bytes with Record(), so the records have the platform's own input_event
// layout. host.ini has to be written before the driver starts.
std::vector<uint8_t> Record(uint16_t type, uint16_t code, int32_t value) {
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    std::vector<uint8_t> bytes(sizeof e);
    memcpy(bytes.data(), &e, sizeof e);
    return bytes;
}

// One input record without its time stamp, which Record() leaves zero.
struct Rec {
    uint16_t type, code;
    int32_t value;
};

TEST(UsbMouseDecoder, RecordsMakeReports) {
    struct Case {
        const char* what;
        std::vector<Rec> records;
        std::vector<UsbMouseReport> reports;
    };
    // Builds a report in which no button changed; left tells whether the left button is held
    // meanwhile.
    const auto move = [](int dx, int dy, bool left = false) { return UsbMouseReport{dx, dy, left, false, false, false}; };
    // Moves are summed until SYN_REPORT, so 5 and 7 give dx 12. A changed flag is set only in the
    // report where the button's state turns: a move with the left button still held has left true
    // and left_changed false. After SYN_DROPPED both the 5 before it and the 9 after it are lost,
    // and counting starts afresh behind the next SYN_REPORT, which leaves dy 1. Sums are held to
    // 65536 either way, so two moves of INT32_MAX must not wrap around.
    const Case cases[] = {
        {"a move", {{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -3}, {EV_SYN, SYN_REPORT, 0}}, {move(5, -3)}},
        {"moves add up until the report", {{EV_REL, REL_X, 5}, {EV_REL, REL_X, 7}, {EV_SYN, SYN_REPORT, 0}}, {move(12, 0)}},
        {"an empty report sends nothing", {{EV_SYN, SYN_REPORT, 0}, {EV_MSC, MSC_SCAN, 9}, {EV_SYN, SYN_REPORT, 0}}, {}},
        {"the left button down and up",
         {{EV_KEY, BTN_LEFT, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_KEY, BTN_LEFT, 0}, {EV_SYN, SYN_REPORT, 0}},
         {UsbMouseReport{0, 0, true, false, true, false}, UsbMouseReport{0, 0, false, false, true, false}}},
        {"a button held with a move", {{EV_KEY, BTN_LEFT, 1}, {EV_SYN, SYN_REPORT, 0}, {EV_REL, REL_X, 2}, {EV_SYN, SYN_REPORT, 0}},
         {UsbMouseReport{0, 0, true, false, true, false}, move(2, 0, true)}},
        {"the right button", {{EV_KEY, BTN_RIGHT, 1}, {EV_SYN, SYN_REPORT, 0}},
         {UsbMouseReport{0, 0, false, true, false, true}}},
        {"repeats and the wheel are no change", {{EV_KEY, BTN_LEFT, 2}, {EV_REL, REL_WHEEL, 1}, {EV_SYN, SYN_REPORT, 0}}, {}},
        {"after a drop the report is skipped",
         {{EV_REL, REL_X, 5}, {EV_SYN, SYN_DROPPED, 0}, {EV_REL, REL_X, 9}, {EV_SYN, SYN_REPORT, 0}, {EV_REL, REL_Y, 1}, {EV_SYN, SYN_REPORT, 0}},
         {move(0, 1)}},
        {"huge moves stay in range",
         {{EV_REL, REL_X, INT32_MAX}, {EV_REL, REL_X, INT32_MAX}, {EV_REL, REL_Y, INT32_MIN}, {EV_SYN, SYN_REPORT, 0}},
         {move(65536, -65536)}},
    };
    for (const Case& c : cases) {
        // A fresh decoder for each case, because it carries held buttons and unfinished sums from
        // record to record.
        UsbMouseDecoder d;
        std::vector<UsbMouseReport> got;
        for (const Rec& r : c.records) {
            UsbMouseReport out;
            // put() takes the bytes of one record and returns true only when that record completes
            // a report to send; out is read only then.
            if (d.put(Record(r.type, r.code, r.value).data(), &out)) got.push_back(out);
        }
        // A wrong count ends the test here, as the loop below uses one index for both lists.
        ASSERT_EQ(got.size(), c.reports.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].dx, c.reports[i].dx) << c.what;
            EXPECT_EQ(got[i].dy, c.reports[i].dy) << c.what;
            EXPECT_EQ(got[i].left, c.reports[i].left) << c.what;
            EXPECT_EQ(got[i].right, c.reports[i].right) << c.what;
            EXPECT_EQ(got[i].left_changed, c.reports[i].left_changed) << c.what;
            EXPECT_EQ(got[i].right_changed, c.reports[i].right_changed) << c.what;
        }
    }
}

// Gives each driver test its own device root and trace file.
class UsbMouseTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(trace_open(root_.file("trace.txt"))); }
    // Runs after a failed assertion too, so the driver is stopped even when a test ends early, and
    // it is stopped while the trace is still open.
    void TearDown() override {
        usb_mouse_stop();
        trace_close();
    }
    void MapTo(const std::string& path) { root_.write("host.ini", "COM1=/dev/null\nUSBMOUSE=" + path + "\n"); }
    // Reads the file while the trace is still open, so it relies on lines reaching the file as
    // they are written.
    std::string Trace() {
        std::ifstream in(root_.file("trace.txt"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // True only if the key exists and its Name is exactly HID1:, so a missing key and a wrong name
    // both count as not listed.
    static bool Listed() {
        RegKey key;
        std::string name;
        return key.open(RegRoot::LocalMachine, "Drivers\\Active\\UsbMouse") && key.get_string("Name", &name) &&
               name == "HID1:";
    }
    // Waits in real time (at most 5 s) for the reader.
    template <class F>
    static bool Within5s(F done) {
        // The condition is tested before the deadline on each round, so one that comes true during
        // the last sleep still counts.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    test_support::DeviceRoot root_{"usbmouse"};
};

TEST_F(UsbMouseTest, PathsThatAreNoMouseAreRefusedAndNothingIsListed) {
    root_.write("plain.bin", std::string(48, '\0'));
    struct Case {
        std::string path, reason;
    };
    // One path for each way to fail: nothing there, a regular file, a folder, and a character
    // device that does not deliver input events.
    const Case cases[] = {
        {root_.file("missing-event9"), "no such device"},
        {root_.file("plain.bin"), "not a device"},
        {root_.path().string(), "not a device"},   // the root folder itself
        {"/dev/null", "not an input device"},
    };
    for (const Case& c : cases) {
        MapTo(c.path);
        EXPECT_FALSE(usb_mouse_start()) << c.path;
        EXPECT_FALSE(usb_mouse_present());
        EXPECT_FALSE(Listed());
        // The trace grows from case to case, so the path is part of the text searched for; an
        // earlier case's line cannot satisfy a later one.
        EXPECT_NE(Trace().find("usbmouse open " + c.path + " failed: " + c.reason + "\n"), std::string::npos)
            << c.path << "\n" << Trace();
    }
    // Nothing named: no mouse, and no trace of one.
    root_.write("host.ini", "COM1=/dev/null\n");
    EXPECT_FALSE(usb_mouse_start());
}

TEST_F(UsbMouseTest, AFifoMouseIsListedWhilePresentAndItsReportsReachTheWindow) {
    const std::string fifo = root_.file("mouse.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    MapTo(fifo);
    // A stale entry of an earlier run is not taken for a mouse.
    RegKey stale;
    ASSERT_TRUE(stale.create(RegRoot::LocalMachine, "Drivers\\Active\\UsbMouse"));
    ASSERT_TRUE(stale.set_string("Name", "HID1:"));

    // The window the driver sends to, with the bypass event set: the program takes the reports.
    static std::vector<std::pair<uint64_t, int64_t>> seen;
    seen.clear();
    // The window procedure below captures nothing, so the message number and the list it fills are
    // static.
    static const uint32_t message = register_window_message("UsbMouseDataMessage");
    ASSERT_TRUE(register_class("UsbMouseTestClass", [](HWND h, uint32_t msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == message) seen.emplace_back(w, l);
        return def_window_proc(h, msg, w, l);
    }));
    HWND window = create_window("UsbMouseTestClass", "t", WS_POPUP, 0, 0, 800, 600);
    ASSERT_NE(window, nullptr);
    RegKey client;
    ASSERT_TRUE(client.create(RegRoot::LocalMachine, "Drivers\\HID\\ClientDrivers\\Mouse"));
    ASSERT_TRUE(client.set_dword("SendTo", window_id(window)));
    auto bypass = open_named_event("USB_MOUSE_DATA_BYPASS_EVENT", true, false);
    bypass->set();

    // Must succeed although nobody has opened the FIFO for writing yet.
    ASSERT_TRUE(usb_mouse_start());
    EXPECT_TRUE(usb_mouse_present());
    EXPECT_TRUE(Listed());
    // Opening a FIFO for writing blocks until it has a reader, so this comes after the driver's
    // start.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    std::vector<uint8_t> bytes;
    for (const Rec& r : std::vector<Rec>{{EV_REL, REL_X, -5}, {EV_REL, REL_Y, 12}, {EV_KEY, BTN_LEFT, 1}, {EV_SYN, SYN_REPORT, 0},
                                         {EV_KEY, BTN_LEFT, 0}, {EV_SYN, SYN_REPORT, 0}}) {
        const auto one = Record(r.type, r.code, r.value);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // Half a record first: the reader waits for its rest.
    ASSERT_EQ(::write(writer, bytes.data(), 30), 30);
    // On 64-bit Linux a record is 24 bytes: the first 30 bytes held one record and 6 bytes of the
    // second, and the other 114 complete all six.
    ASSERT_EQ(::write(writer, bytes.data() + 30, bytes.size() - 30), static_cast<ssize_t>(bytes.size() - 30));
    // The loop below ends at the first empty queue, so the reader has to be through with all bytes
    // before it runs.
    ASSERT_TRUE(Within5s([&] { return usb_mouse_handled_bytes() >= bytes.size(); }));
    Msg msg;
    while (peek_message(&msg, true)) dispatch_message(msg);
    // Six records with two SYN_REPORTs make two messages. The point's x is the low half, so dx -5
    // and dy 12 read back as {12, -5}.
    ASSERT_EQ(seen.size(), 2u);
    // dx in the high half, dy in the low half; 2 the left button down, 4 up.
    EXPECT_EQ(unpack_point(seen[0].first), (Point{12, -5}));
    EXPECT_EQ(seen[0].second, 2);
    EXPECT_EQ(unpack_point(seen[1].first), (Point{0, 0}));
    EXPECT_EQ(seen[1].second, 4);

    // Unplugged: the writer closes; the entry goes.
    ::close(writer);
    // Closing the only writer gives the reader its end of file. The checks below do not wait
    // again, so they need the entry removed and the trace line written before the mouse counts as
    // absent.
    ASSERT_TRUE(Within5s([] { return !usb_mouse_present(); }));
    EXPECT_FALSE(Listed());
    EXPECT_NE(Trace().find("usbmouse gone\n"), std::string::npos);
    bypass->reset();
    destroy_window(window);
}

}  // namespace
