// tolvern: the device application on Linux. Chooses the device root and the front end
// from the command line, then runs the system's own main routine on its UI thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/globals.h"
#include "device/io.h"
#include "app/winmain.h"
#include "frame/timers.h"
#include "host/frontend.h"
#include "host/root_fill.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/instance.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/serial.h"
#include "platform/sync.h"
#include "platform/trace.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: tolvern [--headless] [--root DIR] [--script FILE] [--realtime] [--trace FILE] [--wav FILE]\n"
    "               [--mic FILE]\n"
    "  --headless      no window (implied by --script and when no display is present)\n"
    "  --root DIR      the device root folder (default: the user's data folder); a missing one is\n"
    "                  made, and a new or empty one is filled from the default device image, later\n"
    "                  only with what a newer image adds; nothing there is replaced\n"
    "  --script FILE   drive the program from a script on the virtual clock (\"-\": the commands\n"
    "                  of standard input as they come, each line acknowledged in the trace)\n"
    "  --realtime      the script's virtual clock follows the wall clock (its waits take real\n"
    "                  time, so peers outside the program answer within them)\n"
    "  --trace FILE    write the trace of platform events to FILE\n"
    "  --wav FILE      the sound output is written to this WAV file too (in the window, what the\n"
    "                  sound card plays; headless, or without a sound card, what the device plays)\n"
    "  --mic FILE      the microphone records this WAV file (PCM) on the program clock, then\n"
    "                  silence; without it the headless microphone records silence\n";

struct Options {
    bool headless = false;
    bool realtime = false;
    std::string root, script, trace, wav, mic;
};

int usage_error(const std::string& msg) {
    fprintf(stderr, "tolvern: %s\n%s", msg.c_str(), kUsage);
    return 2;
}

std::string default_root() {
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/tolvern";
    const char* home = getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/tolvern";
}

std::string image_dir() {
    const char* env = getenv("TOLVERN_IMAGE");
    return env && *env ? env : TOLVERN_IMAGE_DIR;
}

// A root that does not exist yet is made, with the folders above it that are missing; it is
// then filled as an empty one is.
bool root_usable(const std::string& root) {
    std::error_code ec;
    if (!fs::exists(root, ec) && !fs::is_symlink(root, ec)) {
        fs::create_directories(root, ec);
        if (ec) {
            fprintf(stderr, "tolvern: the device root %s cannot be made: %s\n", root.c_str(), ec.message().c_str());
            return false;
        }
    }
    if (!fs::is_directory(root, ec)) {
        fprintf(stderr, "tolvern: the device root %s is not a folder\n", root.c_str());
        return false;
    }
    // Writing is tried for real: permission bits do not tell for every user and file system.
    std::string probe = root + "/.tolvern-probe";
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        fprintf(stderr, "tolvern: the device root %s cannot be written: %s\n", root.c_str(), strerror(errno));
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    host::bench_start();
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return !into.empty();
        };
        if (a == "--headless") {
            opt.headless = true;
        } else if (a == "--realtime") {
            opt.realtime = true;
        } else if (a == "--root" || a == "--script" || a == "--trace" || a == "--wav" || a == "--mic") {
            std::string& into = a == "--root"     ? opt.root
                                : a == "--script" ? opt.script
                                : a == "--trace"  ? opt.trace
                                : a == "--wav"    ? opt.wav
                                                  : opt.mic;
            if (!value(into)) return usage_error(a + " needs a value");
        } else if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return 0;
        } else {
            return usage_error("unknown option " + a);
        }
    }

    if (!opt.mic.empty()) {
        std::string error;
        if (!plat::audio_set_mic_path(opt.mic, &error)) {
            fprintf(stderr, "tolvern: %s\n", error.c_str());
            return 2;
        }
    }

    std::vector<host::ScriptCommand> script;
    // "--script -" takes the commands from standard input as they arrive.
    const bool streamed = opt.script == "-";
    if (streamed) {
        opt.headless = true;
    } else if (!opt.script.empty()) {
        std::ifstream in(opt.script, std::ios::binary);
        if (!in) {
            fprintf(stderr, "tolvern: cannot read the script %s: %s\n", opt.script.c_str(), strerror(errno));
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!host::parse_script(ss.str(), script, error)) {
            fprintf(stderr, "tolvern: %s: %s\n", opt.script.c_str(), error.c_str());
            return 2;
        }
        opt.headless = true;
    }
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland)) opt.headless = true;

    if (opt.root.empty()) opt.root = default_root();
    if (!root_usable(opt.root)) return 2;
    opt.root = fs::canonical(opt.root).string();

    if (!opt.trace.empty() && !plat::trace_open(opt.trace)) {
        fprintf(stderr, "tolvern: cannot write the trace file %s: %s\n", opt.trace.c_str(), strerror(errno));
        return 2;
    }

    // The window opens before any thread starts (see open_window).
    if (!opt.headless && !host::open_window()) return 2;
    if (!opt.headless) host::bench_mark("window");

    // SIGINT and SIGTERM are taken by the front end as the close request; every thread
    // inherits the mask, so only the front end sees them.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    const bool scripted = streamed || !script.empty();
    if (opt.headless && !scripted) pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
    signal(SIGPIPE, SIG_IGN);

    plat::clock_init(scripted ? plat::ClockMode::Virtual : plat::ClockMode::Real);
    if (opt.realtime) plat::clock_set_realtime(true);
    plat::set_device_root(opt.root);
    host::fill_root(image_dir());
    plat::registry_load();
    plat::set_msgbox_mode(opt.headless ? plat::MsgBoxMode::Scripted : plat::MsgBoxMode::Interactive);
    // Headless sound plays on the program clock; people hear the sound card. Either goes into
    // the WAV file when one is named.
    plat::audio_set_backend(opt.headless ? plat::AudioBackend::Simulated : plat::AudioBackend::Sdl);
    if (!opt.wav.empty() && !plat::audio_set_wav_path(opt.wav)) {
        fprintf(stderr, "tolvern: cannot write the WAV file %s: %s\n", opt.wav.c_str(), strerror(errno));
        return 2;
    }
    if (!plat::serial_startup()) fprintf(stderr, "tolvern: no pseudo-terminal for COM3:\n");
    plat::trace("host", "start root=%s clock=%s", opt.root.c_str(), scripted ? "virtual" : "real");
    if (plat::clock_is_realtime()) plat::trace("clock", "realtime on");

    frame::TimerThreadStart();
    plat::Thread ui;
    ui.start("ui", [] { return app::WinMain(nullptr, nullptr, "", plat::SW_SHOW); });

    // After the front end: the program's threads joined, the devices and the trace closed.
    bool clean = false;
    auto finish = [&ui, &clean](int front) {
        // A front end that failed leaves a running program behind: close it.
        if (ui.running()) {
            if (plat::HWND w = plat::foreground_window()) plat::post_message(w, plat::WM_CLOSE, 0, 0);
            if (plat::clock_is_virtual()) plat::clock_run_until([&ui] { return !ui.running(); }, 600000);
        }
        clean = ui.join(plat::clock_is_virtual() ? 0 : 20000);
        clean = app::LogicThreadJoin(5000) && clean;
        frame::TimerThreadStop();
        app::FrameAtExit();
        plat::instance_release();
        plat::serial_shutdown();
        plat::audio_close_wav();
        plat::trace("host", "exit");
        plat::trace_close();
        const int status = front != 0 ? front : (frame::StartupFailed ? 1 : 0);
        host::bench_mark("exit");
        fflush(stdout);
        fflush(stderr);
        return status;
    };
    host::Program program{[&ui] { return ui.running(); },
                          [] { return ui::LogicWaitingForInput.load() != 0 && ui::InputPending() == 0; },
                          finish};
    int front = 0;
    if (streamed)
        front = host::run_script_stream(stdin, program);
    else if (!script.empty())
        front = host::run_script(script, program);
    else if (opt.headless)
        front = host::run_until_signal(program);
    else
        front = host::run_window(program);

    const int status = finish(front);
    // Threads that did not end cannot be joined; leave without running destructors under them.
    if (!clean) _exit(status);
    return status;
}
