// hidtool: the USB keyboard and mouse as a computer sees them, for tests and reviewers.
//
//   hidtool send [--layout N] [--boot] TEXT
//       The reports the translator makes of TEXT (a send on the USB route), in order: one line
//       "key UU MM" (usage, modifier byte) or "mouse BB DX DY" (buttons, then the signed
//       movement in decimal) each; with --boot the report's bytes as the gadget writes them
//       ("kbd" and 8 hex bytes, "mouse" and 3). TEXT is UTF-8 and typed as the device's
//       Latin-1; \e or \x1B is ESC, \xHH any byte, \n \r \t \\ as usual.
//   hidtool layout N
//       The 256 entries of layout N (0 to 11): "CODE USAGE MODS DEAD DEADMODS", two hex digits
//       each (all zero: the layout has no key for the code; it is typed as an Alt code).
//   hidtool decode kbd|mouse FILE
//       A file of boot reports read as a computer reads it: per report the keys and modifiers
//       ("- LShift" when no key is down), or the buttons and the movement.
//   hidtool mouse CODE ARG... [--remote 0|1] [--size W H]
//       The string a mouse function sends on the serial route (ESC shown as \x1B): 170 ROW
//       MOUSE-MOVE, 171 ROW MOUSE-SET, 172 ACTION MOUSE-BUTTON, 189 DIRECTION SPEED MOUSE-GO,
//       190 MOUSE-STOP; the arguments as a key stores them (from 1). --remote the computer
//       type (0 PC, 1 Mac), --size its calibrated screen.
//   hidtool packet headptr|mouse HEX...
//       Bytes from a pointer device, as its reader assembles and scales them: per whole packet
//       "point X Y raw RX RY" (head pointer) or "move DX DY button B" (serial mouse; "malformed"
//       for a packet the reader drops).
//
// Exit status: 0 done, 1 a file that cannot be read or is no whole number of reports, a
// function argument out of its table, 2 a usage error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "access/headptr.h"
#include "access/hid.h"
#include "access/hid_tables.h"
#include "access/mouse.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/trace.h"

using namespace access_methods;
using frame::status;

namespace {

int Usage() {
    fputs("usage: hidtool send [--layout N] [--boot] TEXT\n"
          "       hidtool layout N\n"
          "       hidtool decode kbd|mouse FILE\n"
          "       hidtool mouse CODE ARG... [--remote 0|1] [--size W H]\n"
          "       hidtool packet headptr|mouse HEX...\n",
          stderr);
    return 2;
}

// A whole decimal number within [lower, upper].
bool Number(const char* text, long lower, long upper, int* out) {
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || errno || v < lower || v > upper) return false;
    *out = static_cast<int>(v);
    return true;
}

std::string ReadFile(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    *ok = static_cast<bool>(in) || in.eof();
    if (!in.is_open()) *ok = false;
    return s.str();
}

// A scratch device root for the reports; removed at exit.
struct ScratchRoot {
    std::string path;
    ScratchRoot() {
        char templ[] = "/tmp/hidtool-XXXXXX";
        if (mkdtemp(templ)) path = templ;
    }
    ~ScratchRoot() {
        if (path.empty()) return;
        unlink((path + "/hidkbd.bin").c_str());
        unlink((path + "/hidmouse.bin").c_str());
        unlink((path + "/trace.txt").c_str());
        rmdir(path.c_str());
    }
};

// The command line's text with its escapes, as the device's 8-bit characters: the UTF-8
// between escapes becomes Latin-1; an escaped byte is itself.
bool Unescape(const std::string& arg, std::string* out) {
    out->clear();
    std::string run;
    auto put = [&](char c) {
        *out += plat::utf8_to_latin1(run);
        run.clear();
        *out += c;
    };
    for (size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '\\' || i + 1 >= arg.size()) {
            run += arg[i];
            continue;
        }
        switch (arg[++i]) {
        case 'e': put('\x1b'); break;
        case 'n': put('\n'); break;
        case 'r': put('\r'); break;
        case 't': put('\t'); break;
        case '\\': put('\\'); break;
        case 'x':
            if (i + 2 >= arg.size() || !isxdigit(static_cast<unsigned char>(arg[i + 1])) ||
                !isxdigit(static_cast<unsigned char>(arg[i + 2])))
                return false;
            put(static_cast<char>(strtol(arg.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
            break;
        default: return false;
        }
    }
    *out += plat::utf8_to_latin1(run);
    return true;
}

int Send(int argc, char** argv) {
    int layout = 0;
    bool boot = false;
    const char* text = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--layout") && i + 1 < argc) {
            if (!Number(argv[++i], 0, NUM_KBD_LAYOUTS - 1, &layout)) return Usage();
        } else if (!strcmp(argv[i], "--boot")) {
            boot = true;
        } else if (!text) {
            text = argv[i];
        } else {
            return Usage();
        }
    }
    std::string bytes;
    if (!text || !Unescape(text, &bytes)) return Usage();

    ScratchRoot root;
    if (root.path.empty()) {
        fputs("hidtool: cannot make a scratch folder\n", stderr);
        return 1;
    }
    plat::clock_init(plat::ClockMode::Virtual);
    plat::set_device_root(root.path);
    frame::SettingsReset(status);
    frame::IntSettingSet(status.OutMethod, 1);
    frame::IntSettingSet(status.Pacing, 0);
    frame::bReportingOff = 1;
    // The order of keyboard and mouse reports comes from the trace; their bytes from the files.
    if (!plat::trace_open(root.path + "/trace.txt")) {
        fputs("hidtool: cannot write the trace\n", stderr);
        return 1;
    }
    HidSetFunction(g_HidDevice, true);
    HidSetKeyboardLayout(layout);
    HidTranslatorReset();
    const int result = HidSendText(g_HidDevice, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    HidSetFunction(g_HidDevice, false);
    plat::trace_close();

    bool ok = true;
    const std::string kbd = ReadFile(root.path + "/hidkbd.bin", &ok);
    const std::string mouse = ReadFile(root.path + "/hidmouse.bin", &ok);
    std::istringstream trace(ReadFile(root.path + "/trace.txt", &ok));
    size_t k = 0, m = 0;
    for (std::string line; std::getline(trace, line);) {
        unsigned a = 0, b = 0;
        int dx = 0, dy = 0, r = 0;
        if (sscanf(line.c_str(), "hid key 0x%x 0x%x %d", &a, &b, &r) == 3 && r == 0) {
            if (boot && k + 8 <= kbd.size()) {
                printf("kbd");
                for (int j = 0; j < 8; ++j) printf(" %02X", static_cast<uint8_t>(kbd[k + j]));
                printf("\n");
            } else if (!boot) {
                printf("key %02X %02X\n", a, b);
            }
            k += 8;
        } else if (sscanf(line.c_str(), "hid mouse 0x%x %d %d %d", &a, &dx, &dy, &r) == 4 && r == 0) {
            if (boot && m + 3 <= mouse.size()) {
                printf("mouse %02X %02X %02X\n", static_cast<uint8_t>(mouse[m]), static_cast<uint8_t>(mouse[m + 1]),
                       static_cast<uint8_t>(mouse[m + 2]));
            } else if (!boot) {
                printf("mouse %02X %d %d\n", a, dx, dy);
            }
            m += 3;
        }
    }
    if (k != kbd.size() || m != mouse.size()) {
        fputs("hidtool: the report files and the trace disagree\n", stderr);
        return 1;
    }
    return result == 1 ? 0 : 1;
}

int Layout(int argc, char** argv) {
    int layout = 0;
    if (argc != 3 || !Number(argv[2], 0, NUM_KBD_LAYOUTS - 1, &layout)) return Usage();
    for (int code = 0; code < 256; ++code) {
        const uint32_t e = HidLayoutEntry(layout, static_cast<uint8_t>(code));
        printf("%02X %02X %02X %02X %02X\n", code, e & 0xFF, (e >> 8) & 0xFF, (e >> 16) & 0xFF, e >> 24);
    }
    return 0;
}

// A readable name of a keyboard usage (page 0x07).
std::string UsageName(uint8_t usage) {
    if (usage >= 0x04 && usage <= 0x1D) return std::string(1, static_cast<char>('a' + usage - 0x04));
    if (usage >= 0x1E && usage <= 0x26) return std::string(1, static_cast<char>('1' + usage - 0x1E));
    if (usage == 0x27) return "0";
    static const struct {
        uint8_t usage;
        const char* name;
    } kPunctuation[] = {
        {0x2D, "minus"}, {0x2E, "equal"}, {0x2F, "lbracket"}, {0x30, "rbracket"}, {0x31, "backslash"},
        {0x32, "nonus-hash"}, {0x33, "semicolon"}, {0x35, "grave"}, {0x37, "period"}, {0x64, "nonus-backslash"},
    };
    for (const auto& p : kPunctuation)
        if (p.usage == usage) return p.name;
    for (const HidName& n : HidKeyName)
        if (n.usage == usage) return n.name;
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", usage);
    return hex;
}

int Decode(int argc, char** argv) {
    if (argc != 4) return Usage();
    const bool kbd = !strcmp(argv[2], "kbd");
    if (!kbd && strcmp(argv[2], "mouse")) return Usage();
    bool ok = true;
    const std::string data = ReadFile(argv[3], &ok);
    if (!ok) {
        fprintf(stderr, "hidtool: cannot read %s\n", argv[3]);
        return 1;
    }
    const size_t size = kbd ? 8 : 3;
    if (data.size() % size) {
        fprintf(stderr, "hidtool: %s: %zu bytes, not a whole number of %zu-byte reports\n", argv[3], data.size(), size);
        return 1;
    }
    static const char* const kModifiers[8] = {"LCtrl", "LShift", "LAlt", "LGUI", "RCtrl", "RShift", "RAlt", "RGUI"};
    for (size_t i = 0; i < data.size(); i += size) {
        const auto* r = reinterpret_cast<const uint8_t*>(data.data() + i);
        std::string line;
        if (kbd) {
            for (int slot = 2; slot < 8; ++slot)
                if (r[slot]) line += (line.empty() ? "" : "+") + UsageName(r[slot]);
            if (line.empty()) line = "-";
            for (int bit = 0; bit < 8; ++bit)
                if (r[0] & (1 << bit)) line += std::string(" ") + kModifiers[bit];
            if (r[1]) line += " (reserved byte set)";
        } else {
            char text[64];
            snprintf(text, sizeof text, "buttons %d%d%d dx %d dy %d", (r[0] >> 2) & 1, (r[0] >> 1) & 1, r[0] & 1,
                     static_cast<int8_t>(r[1]), static_cast<int8_t>(r[2]));
            line = text;
        }
        printf("%s\n", line.c_str());
    }
    return 0;
}

std::string Captured;
int CaptureSend(const char* text) {
    Captured += text;
    return 1;
}

int Mouse(int argc, char** argv) {
    std::vector<int> args;
    int remote = 0, width = 0, height = 0;
    for (int i = 2; i < argc; ++i) {
        int v = 0;
        if (!strcmp(argv[i], "--remote") && i + 1 < argc) {
            if (!Number(argv[++i], 0, 1, &remote)) return Usage();
        } else if (!strcmp(argv[i], "--size") && i + 2 < argc) {
            if (!Number(argv[i + 1], 1, 99999, &width) || !Number(argv[i + 2], 1, 99999, &height)) return Usage();
            i += 2;
        } else if (Number(argv[i], -1000000, 1000000, &v)) {
            args.push_back(v);
        } else {
            return Usage();
        }
    }
    if (args.empty()) return Usage();
    plat::clock_init(plat::ClockMode::Virtual);
    frame::SettingsReset(status);
    frame::bReportingOff = 1;
    frame::IntSettingSet(status.OutMethod, 0);   // the serial route: the strings themselves
    frame::IntSettingSet(status.RemoteType, remote);
    if (width > 0) {
        frame::IntSettingSet(remote == 0 ? status.IBMwidth : status.MACwidth, width);
        frame::IntSettingSet(remote == 0 ? status.IBMheight : status.MACheight, height);
    }
    MouseHost.puts = CaptureSend;
    const int code = args[0];
    const auto arg = [&](size_t i) { return i < args.size() ? args[i] : 0; };
    bool ok = true;
    switch (code) {
    case 170: ok = args.size() == 2 && MouseMoveEntry(arg(1) - 1); break;
    case 171: ok = args.size() == 2 && MouseSetPosition(arg(1) - 1); break;
    case 172:
        ok = args.size() == 2 && arg(1) >= 1 && arg(1) <= MOUSE_BUTTON_CMDS;
        if (ok) MouseButton(arg(1) - 1);
        break;
    case 189:
        ok = args.size() == 3 && arg(1) >= 1 && arg(1) <= MOUSEGO_DIRS;
        if (ok) MouseGo(arg(1) - 1, arg(2));
        break;
    case 190:
        ok = args.size() == 1;
        if (ok) MouseStop();
        break;
    default: return Usage();
    }
    MouseHost = MouseServices{};
    if (!ok) {
        fprintf(stderr, "hidtool: function %d: argument out of its table\n", code);
        return 1;
    }
    std::string shown;
    for (char c : Captured) shown += c == 0x1B ? std::string("\\x1B") : std::string(1, c);
    printf("%s\n", shown.c_str());
    return 0;
}

int Packet(int argc, char** argv) {
    if (argc < 4) return Usage();
    const bool head = !strcmp(argv[2], "headptr");
    if (!head && strcmp(argv[2], "mouse")) return Usage();
    std::vector<uint8_t> bytes;
    for (int i = 3; i < argc; ++i) {
        char* end = nullptr;
        const long v = strtol(argv[i], &end, 16);
        if (!*argv[i] || *end || v < 0 || v > 255) return Usage();
        bytes.push_back(static_cast<uint8_t>(v));
    }
    frame::SettingsReset(status);
    HeadPointerPacket hp;
    SerialMousePacket sm;
    for (uint8_t b : bytes) {
        if (head) {
            int rx = 0, ry = 0;
            if (HeadPointerPacketPut(hp, b, &rx, &ry)) printf("point %d %d raw %d %d\n", PointerScaleX(rx), PointerScaleY(ry), rx, ry);
        } else {
            int dx = 0, dy = 0, button = 0;
            const int r = SerialMousePacketPut(sm, b, &dx, &dy, &button);
            if (r == MOUSE_REPORT) printf("move %d %d button %d\n", dx, dy, button);
            if (r == MOUSE_MALFORMED) printf("malformed\n");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string verb = argv[1];
    if (verb == "send") return Send(argc, argv);
    if (verb == "layout") return Layout(argc, argv);
    if (verb == "decode") return Decode(argc, argv);
    if (verb == "mouse") return Mouse(argc, argv);
    if (verb == "packet") return Packet(argc, argv);
    return Usage();
}
