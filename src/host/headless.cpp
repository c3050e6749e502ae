// The headless driver: runs a script's commands on the virtual clock (pen, keys, waits, idle,
// answers, screenshots, board inputs), or runs on the real clock until a signal asks to close.
#include <signal.h>

#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

#include "clipboard_bridge.h"
#include "frontend.h"
#include "lamp_strip.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "platform/ir_board.h"
#include "platform/script_action.h"
#include "platform/usbmouse.h"
#include "platform/serial.h"
#include "platform/msgbox.h"
#include "platform/popup.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "platform/trace.h"
#include "platform/window.h"

namespace host {

namespace {

constexpr plat::Millis kWindowWait = 600000;   // virtual time allowed for start-up
constexpr plat::Millis kIdleLimit = 3600000;   // virtual time allowed for one "idle"

int settle_failed(const ScriptCommand& c) {
    fprintf(stderr, "tolvern: script line %d: the program did not come to rest (a thread is busy or stuck)\n",
            c.line);
    return 3;
}

// What the reader the script's `rx` names has handled: a serial port's bytes, or the USB
// mouse's bytes of input event records.
uint64_t rx_handled(const std::string& name) {
    return name == "USBMOUSE" ? plat::usb_mouse_handled_bytes() : plat::serial_handled_bytes(name);
}

}  // namespace

namespace {
std::chrono::steady_clock::time_point g_bench_start;
bool g_bench = false;
}  // namespace

void bench_start() {
    const char* env = getenv("TOLVERN_BENCH");
    g_bench = env != nullptr;
    g_bench_start = std::chrono::steady_clock::now();
    // A launcher may give the moment it started the process (nanoseconds of the real-time
    // clock), so that the marks include loading the program; the marks then count from there.
    char* end = nullptr;
    const long long launched = env ? strtoll(env, &end, 10) : 0;
    if (env && end != env && *end == '\0' && launched > 1000000000LL) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const long long since = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec - launched;
        if (since >= 0) g_bench_start -= std::chrono::nanoseconds(since);
    }
}

bool bench_enabled() { return g_bench; }

void bench_mark(const char* what) {
    if (!g_bench) return;
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - g_bench_start);
    fprintf(stderr, "bench %s %.2f\n", what, static_cast<double>(us.count()) / 1000.0);
}

namespace {

// What a script's run keeps from one command to the next.
class ScriptRunner {
public:
    explicit ScriptRunner(const Program& program) : program(program) {}
    static constexpr int kGoOn = -1;   // step: the next command may follow
    static constexpr int kEnded = -2;  // step: the program ended; no more commands
    // Runs one command; kGoOn, kEnded, or the run's exit status after printing what failed.
    int step(const ScriptCommand& c);
    // After the last command: closes the program when it has not been closed yet.
    int finish();

private:
    const Program& program;
    bool pen_down = false;
    bool first_idle = true;
    // The bytes each port's reader had handled at the last "rx" of the port.
    std::map<std::string, uint64_t> rx_seen;
};

int ScriptRunner::step(const ScriptCommand& c) {
    {
        if (!program.running()) return kEnded;
        plat::trace("script", "line %d", c.line);
        // Input needs the main window; start-up may still be creating it.
        plat::HWND target = nullptr;
        if (c.cmd <= Cmd::Type || c.cmd == Cmd::Quit) {
            plat::clock_run_until([&] { return plat::foreground_window() != nullptr || !program.running(); },
                                  kWindowWait);
            if (!program.running()) return kEnded;
            target = plat::foreground_window();
            if (!target) {
                fprintf(stderr, "tolvern: script line %d: the program has no window\n", c.line);
                return 3;
            }
        }
        auto key_stroke = [&](const KeySpec& k, bool down, bool up) {
            if (down) {
                plat::post_message(target, plat::WM_KEYDOWN, k.vk, key_lparam(k, false));
                if (k.ch) plat::post_message(target, plat::WM_CHAR, k.ch, key_lparam(k, false));
            }
            if (up) plat::post_message(target, plat::WM_KEYUP, k.vk, key_lparam(k, true));
        };
        auto pen = [&](uint32_t message, plat::WPARAM flags, int x, int y) {
            plat::post_pen_message(target, message, flags, x, y);
        };
        bool ok = true;
        switch (c.cmd) {
        case Cmd::Down:
            pen_down = true;
            pen(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, c.x, c.y);
            break;
        case Cmd::Move: pen(plat::WM_MOUSEMOVE, pen_down ? plat::MK_LBUTTON : 0, c.x, c.y); break;
        case Cmd::Up:
            pen_down = false;
            pen(plat::WM_LBUTTONUP, 0, c.x, c.y);
            break;
        case Cmd::Tap:
            pen(plat::WM_LBUTTONDOWN, plat::MK_LBUTTON, c.x, c.y);
            ok = plat::clock_settle();
            pen(plat::WM_LBUTTONUP, 0, c.x, c.y);
            break;
        case Cmd::RTap:
            // The right button's release is what the window acts on, as with the mouse.
            pen(plat::WM_RBUTTONUP, 0, c.x, c.y);
            break;
        case Cmd::Key:
        case Cmd::KeyDown:
        case Cmd::KeyUp: {
            KeySpec k;
            key_by_name(c.text, k);
            key_stroke(k, c.cmd != Cmd::KeyUp, c.cmd != Cmd::KeyDown);
            break;
        }
        case Cmd::Type:
            // One key stroke a character, each taken by the program before the next: the
            // keyboard mailbox holds one word.
            for (unsigned char ch : c.text) {
                key_stroke(key_of_character(ch), true, true);
                if (!plat::clock_settle()) return settle_failed(c);
            }
            break;
        case Cmd::Wait: ok = plat::clock_advance(c.x); break;
        case Cmd::Until: {
            plat::trace_watch(c.text);
            const bool seen = plat::clock_run_until([&] { return plat::trace_watch_seen() || !program.running(); }, c.x) &&
                              plat::trace_watch_seen();
            plat::trace_watch("");
            if (!seen) {
                fprintf(stderr, "tolvern: script line %d: no trace line \"%s\" within %d ms\n", c.line, c.text.c_str(), c.x);
                return 3;
            }
            break;
        }
        case Cmd::Idle:
            // A device that is off waits for a wake source, which the script gives next.
            if (!plat::clock_run_until(
                    [&] { return program.input_idle() || plat::device_off() || !program.running(); },
                    c.x > 0 ? c.x : kIdleLimit)) {
                if (!program.running()) break;
                fprintf(stderr, "tolvern: script line %d: the program did not become idle\n", c.line);
                return 3;
            }
            if (first_idle) bench_mark("first-screen");
            first_idle = false;
            break;
        case Cmd::Audit: {
            // The program's logic thread runs the request where it waits for input.
            const uint64_t target_done = plat::script_actions_posted() + 1;
            plat::post_script_action(c.text);
            if (!plat::clock_run_until(
                    [&] { return (plat::script_actions_done() >= target_done && program.input_idle()) || !program.running(); },
                    kIdleLimit)) {
                fprintf(stderr, "tolvern: script line %d: the audit did not end\n", c.line);
                return 3;
            }
            break;
        }
        case Cmd::Hid:
            if (c.x == 0)
                plat::hid_sim_status(c.value);
            else
                plat::hid_sim_busy(c.y);
            break;
        case Cmd::Rx: {
            // Bytes come from a peer outside the program: the wait is in real time, while the
            // program's clock stands.
            uint64_t& seen = rx_seen[c.text];
            const uint64_t target_count = seen + static_cast<uint64_t>(c.x);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (rx_handled(c.text) < target_count) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    fprintf(stderr, "tolvern: script line %d: %s handled %llu of %d bytes in 10 s\n", c.line,
                            c.text.c_str(), static_cast<unsigned long long>(rx_handled(c.text) - seen), c.x);
                    return 3;
                }
                struct timespec pause{0, 1000000};
                nanosleep(&pause, nullptr);
            }
            seen = target_count;
            break;
        }
        case Cmd::IrSignal:
            plat::ir_board_clear();
            if (c.text == "light")
                plat::ir_board_set_light(true);
            else if (c.text != "none") {
                std::error_code ec;
                if (!std::filesystem::is_regular_file(c.text, ec)) {
                    fprintf(stderr, "tolvern: script line %d: no signal file %s\n", c.line, c.text.c_str());
                    return 3;
                }
                plat::ir_board_queue_file(c.text);
            }
            plat::trace("irboard", "signal %s", c.text.c_str());
            break;
        case Cmd::IrLoop:
            plat::ir_board_set_loop(c.x != 0);
            plat::trace("irboard", "loop %s", c.x ? "on" : "off");
            break;
        case Cmd::Realtime:
            plat::clock_set_realtime(c.x != 0);
            plat::trace("clock", "realtime %s", c.x ? "on" : "off");
            break;
        case Cmd::Popup: plat::popup_script_answer(static_cast<uint32_t>(c.x)); break;
        case Cmd::Answer: plat::msgbox_script_answer(c.x == 0 ? plat::IDNO : c.x); break;
        case Cmd::Screenshot:
            if (!plat::clock_settle()) return settle_failed(c);
            if (!(c.x ? save_window_png(c.text) : plat::screen().save_png(c.text))) {
                fprintf(stderr, "tolvern: script line %d: cannot write screenshot %s\n", c.line, c.text.c_str());
                return 2;
            }
            break;
        case Cmd::Clipboard: {
            std::string error;
            if (!put_clipboard_text(c.text, &error)) {
                fprintf(stderr, "tolvern: script line %d: the clipboard refused the text: %s\n", c.line, error.c_str());
                return 3;
            }
            break;
        }
        case Cmd::Clock: plat::set_local_time(c.time); break;
        case Cmd::Battery: plat::board_set_battery_mv(c.x); break;
        case Cmd::Charger:
            plat::board_set_charger(c.x == 0 ? plat::Charger::Off : c.x == 1 ? plat::Charger::On : plat::Charger::Full);
            break;
        case Cmd::Switch: plat::board_set_switch(c.x, c.y != 0); break;
        case Cmd::Modem: {
            plat::SerialSimState st;
            if (!plat::serial_sim_state(c.text, &st)) {
                fprintf(stderr, "tolvern: script line %d: %s is not open as a pseudo-terminal\n", c.line, c.text.c_str());
                return 3;
            }
            const uint32_t bits = c.y ? (st.modem_status | static_cast<uint32_t>(c.x)) : (st.modem_status & ~static_cast<uint32_t>(c.x));
            plat::serial_sim_set_modem_status(c.text, bits);
            break;
        }
        case Cmd::Quit:
            bench_mark("close-request");
            plat::post_message(target, plat::WM_CLOSE, 0, 0);
            break;
        }
        if (!ok || !plat::clock_settle()) return settle_failed(c);
    }
    return kGoOn;
}

int ScriptRunner::finish() {
    if (program.running()) {
        if (plat::HWND w = plat::foreground_window()) plat::post_message(w, plat::WM_CLOSE, 0, 0);
        if (!plat::clock_run_until([&] { return !program.running(); }, kIdleLimit)) {
            fprintf(stderr, "tolvern: the program did not end after the close request\n");
            return 3;
        }
    }
    return 0;
}

}  // namespace

int run_script(const std::vector<ScriptCommand>& script, const Program& program) {
    ScriptRunner runner(program);
    for (const ScriptCommand& c : script) {
        const int status = runner.step(c);
        if (status == ScriptRunner::kEnded) break;
        if (status >= 0) return status;
    }
    // The end of the script closes the program when it has not been closed yet.
    return runner.finish();
}

int run_script_stream(FILE* in, const Program& program) {
    ScriptRunner runner(program);
    std::string raw;
    int lineno = 0;
    for (int ch = 0; ch != EOF;) {
        raw.clear();
        while ((ch = fgetc(in)) != EOF && ch != '\n') raw.push_back(static_cast<char>(ch));
        if (ch == EOF && raw.empty()) break;
        ++lineno;
        std::vector<ScriptCommand> commands;
        std::string error;
        if (!parse_script(raw, commands, error)) {
            // The parser counts this one line as line 1.
            const size_t colon = error.find(": ");
            fprintf(stderr, "tolvern: script line %d: %s\n", lineno,
                    colon == std::string::npos ? error.c_str() : error.c_str() + colon + 2);
            return 2;
        }
        for (ScriptCommand& c : commands) {
            c.line = lineno;
            const int status = runner.step(c);
            if (status >= 0) return status;
            if (status == ScriptRunner::kEnded) return runner.finish();
        }
        plat::trace("script", "done %d", lineno);
    }
    return runner.finish();
}

int run_until_signal(const Program& program) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    bool close_wanted = false, close_posted = false;
    // For the start-up benchmark the first wait for input is watched closely.
    bool first_screen = !bench_enabled();
    while (program.running()) {
        if (!first_screen && program.input_idle()) {
            first_screen = true;
            bench_mark("first-screen");
        }
        // Until a close request the thread only waits for the signal (a program that ends on
        // its own is noticed within half a second); then it watches the program end closely.
        timespec ts{0, (close_wanted || !first_screen ? 5 : 500) * 1000 * 1000};
        int sig = sigtimedwait(&set, nullptr, &ts);
        if ((sig == SIGINT || sig == SIGTERM) && !close_wanted) {
            close_wanted = true;
            bench_mark("close-request");
            plat::trace("host", "signal %d: close request", sig);
        }
        // A signal during start-up closes the window as soon as there is one.
        if (close_wanted && !close_posted) {
            plat::msgbox_cancel_all();
            if (plat::HWND w = plat::foreground_window()) close_posted = plat::post_message(w, plat::WM_CLOSE, 0, 0);
        }
    }
    return 0;
}

}  // namespace host
