// irtool: the infrared code of the program, for tests and reviewers.
//
//   irtool frame HEX
//       The two check bytes of an infrared port frame given without them (hexadecimal,
//       blanks allowed): "07 26" for 00 10 80 FF 00 01 41.
//
// Exit status: 0 done, 1 refused input, 2 a usage error.
#include <cstdio>
#include <cstring>

#include "comm/ir_port.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "frame") == 0) return IrToolFrame(argc - 1, argv + 1);
    std::fputs("usage: irtool frame HEX\n", stderr);
    return 2;
}
