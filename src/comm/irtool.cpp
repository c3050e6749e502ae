// build/irtool: infrared signals as the program stores and sends them, on the board model.
//   irtool encode FILE               a signal file sampled as a capture records it: the code in
//                                    hex, its type, P and M (type 1), its entries
//   irtool decode HEX --out FILE     a code decoded and sent by the model's transmitter; what
//                                    went out, in mode2 form
//   irtool builtin A|B --out FILE    a built-in code sent the same way
//   irtool carrier FILE              whether the captured signal starts with a regular carrier
//   irtool frame HEX                 the two check bytes of an infrared port frame given
//                                    without them (blanks allowed): "07 26" for 00 10 80 FF 00 01 41
//   irtool irtest ROOT [--light|--no-loop]
//                                    the IR Test on the board model with the device root ROOT
//                                    (its ROOT/IR/in signals shine as they do in the program):
//                                    its message; --light shines steady light on the receiver,
//                                    --no-loop cuts the loop-back of "COM3:" to the receiver
// Exit status 0, 1 for bad input (with a message), 2 for a wrong command line.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/ir_port.h"
#include "comm/ir_signal.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ir_board.h"
#include "platform/serial.h"
#include "ui/texts.h"

namespace {

namespace fs = std::filesystem;

uint32_t Rd32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

int Fail(const std::string& msg) {
    fprintf(stderr, "irtool: %s\n", msg.c_str());
    return 1;
}

bool ReadSignal(const char* path, plat::IrSignal* s, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        *error = std::string(path) + ": cannot be read";
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    if (!plat::ir_signal_parse(ss.str(), s, error)) {
        *error = std::string(path) + ": " + *error;
        return false;
    }
    return true;
}

// The words a capture of the file records; empty with a message when it cannot.
std::vector<uint32_t> Captured(const char* path, std::string* error) {
    plat::IrSignal s;
    if (!ReadSignal(path, &s, error)) return {};
    std::vector<uint32_t> words = plat::ir_signal_capture_words(s);
    if (words.empty()) *error = std::string(path) + ": no light in the signal";
    return words;
}

int Encode(int argc, char** argv) {
    if (argc != 1) return 2;
    std::string error;
    const std::vector<uint32_t> words = Captured(argv[0], &error);
    if (words.empty()) return Fail(error);
    const std::vector<uint8_t> code = comm::IrEncodeSignal(words.data(), static_cast<int>(words.size()));
    if (code.empty()) return Fail("Could not compress signal.");
    std::string hex;
    for (uint8_t b : code) {
        char h[3];
        snprintf(h, sizeof h, "%02X", b);
        hex += h;
    }
    const uint32_t type = Rd32(code.data()), length = Rd32(code.data() + 4);
    printf("code %s\ntype %u\nwords %u\n", hex.c_str(), type, length);
    if (type == comm::IR_TYPE_CARRIER) {
        printf("P %u\nM %u\n", Rd32(code.data() + 8), Rd32(code.data() + 12));
        printf("entries");
        for (size_t pos = 16; pos + 4 <= code.size();) {
            const uint32_t e = Rd32(code.data() + pos);
            pos += 4;
            if ((e >> 24) == 0xAA) {
                printf(" final %u", e & 0xFFFFFF);
                break;
            }
            printf(" (%u, %u)", e & 0xFFFFFF, pos + 4 <= code.size() ? Rd32(code.data() + pos) : 0);
            pos += 4;
        }
        printf("\n");
    } else if (type == comm::IR_TYPE_RUNS) {
        printf("entries");
        for (size_t pos = 8; pos + 8 <= code.size(); pos += 8)
            printf(" (%d, %d)", static_cast<int32_t>(Rd32(code.data() + pos)), static_cast<int32_t>(Rd32(code.data() + pos + 4)));
        printf("\n");
    } else {
        printf("L %u\n", Rd32(code.data() + 8));
    }
    return 0;
}

// Decodes a code and sends it through the model's transmitter on a scratch device root; the
// file the transmitter wrote is copied to `out` (through a temporary file).
int Send(const std::vector<uint8_t>& code, const std::string& out) {
    char dir[] = "/tmp/irtool.XXXXXX";
    if (!mkdtemp(dir)) return Fail("no scratch folder");
    plat::clock_init(plat::ClockMode::Virtual);
    plat::set_device_root(dir);
    int count = 0;
    const uint32_t* words = comm::IrDecodeSignal(code.data(), code.size(), &count);
    int rc = 0;
    if (!words) {
        rc = Fail("the code does not decode");
    } else if (count == 0) {
        rc = Fail("the code holds no signal");
    } else {
        comm::IrTransmitSignal(words, count);
        const std::string sent = plat::ir_board_last_file();
        std::error_code ec;
        const std::string tmp = out + ".tmp";
        if (sent.empty()) {
            rc = Fail("nothing was sent");
        } else if (!fs::copy_file(sent, tmp, fs::copy_options::overwrite_existing, ec) || (fs::rename(tmp, out, ec), ec)) {
            fs::remove(tmp, ec);
            rc = Fail(out + ": cannot be written");
        }
    }
    comm::IrReleaseSamples();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}

bool OutArg(int argc, char** argv, std::string* out) {
    if (argc != 3 || strcmp(argv[1], "--out") != 0) return false;
    *out = argv[2];
    return true;
}

int Decode(int argc, char** argv) {
    std::string out;
    if (!OutArg(argc, argv, &out)) return 2;
    const std::string hex = argv[0];
    if (hex.size() % 2 != 0 || hex.size() > 2 * comm::IR_CODE_BUFFER) return Fail("the code is not whole bytes of hex (at most 8192)");
    std::vector<uint8_t> code;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long v = strtol(pair.c_str(), &end, 16);
        if (*end != 0 || !isxdigit(static_cast<unsigned char>(pair[0]))) return Fail("not hex: \"" + pair + "\"");
        code.push_back(static_cast<uint8_t>(v));
    }
    return Send(code, out);
}

int Builtin(int argc, char** argv) {
    std::string out;
    if (!OutArg(argc, argv, &out)) return 2;
    if (strcmp(argv[0], "A") != 0 && strcmp(argv[0], "B") != 0) return 2;
    return Send(comm::IrBuiltinCode(argv[0][0] == 'A' ? 0 : 1), out);
}

int Carrier(int argc, char** argv) {
    if (argc != 1) return 2;
    std::string error;
    const std::vector<uint32_t> words = Captured(argv[0], &error);
    if (words.empty()) return Fail(error);
    printf("carrier %d\n", comm::IrIsCarrier(words.data(), static_cast<int>(words.size())));
    return 0;
}

int IrTestCommand(int argc, char** argv) {
    if (argc < 1 || argc > 2) return 2;
    bool light = false, loop = true;
    if (argc == 2) {
        if (strcmp(argv[1], "--light") == 0)
            light = true;
        else if (strcmp(argv[1], "--no-loop") == 0)
            loop = false;
        else
            return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(argv[0], ec)) return Fail(std::string(argv[0]) + ": not a folder");
    plat::clock_init(plat::ClockMode::Virtual);
    plat::set_device_root(argv[0]);
    if (!plat::serial_startup()) return Fail("the port COM3: cannot be made");
    plat::ir_board_set_light(light);
    plat::ir_board_set_loop(loop);
    const comm::IrTestScreens quiet;
    const int prompt = comm::IrTest(&quiet);
    plat::serial_shutdown();
    if (prompt == 0) return Fail("no memory for the samples");
    printf("%s\n", ui::PromptText(prompt));
    return 0;
}

struct Command {
    const char* name;
    const char* usage;
    int (*run)(int argc, char** argv);   // 2 for a wrong command line
};

constexpr Command kCommands[] = {
    {"encode", "encode FILE", Encode},
    {"decode", "decode HEX --out FILE", Decode},
    {"builtin", "builtin A|B --out FILE", Builtin},
    {"carrier", "carrier FILE", Carrier},
    {"frame", "frame HEX", IrToolFrame},
    {"irtest", "irtest ROOT [--light|--no-loop]", IrTestCommand},
};

int Usage() {
    fprintf(stderr, "usage:\n");
    for (const Command& c : kCommands) fprintf(stderr, "  irtool %s\n", c.usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const Command& c : kCommands) {
        if (strcmp(argv[1], c.name) != 0) continue;
        const int rc = c.run(argc - 2, argv + 2);
        if (rc == 2) fprintf(stderr, "usage: irtool %s\n", c.usage);
        return rc;
    }
    return Usage();
}
