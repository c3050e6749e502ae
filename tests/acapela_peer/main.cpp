// The speech server stand-in as a program: started with the device root's host folder as its
// argument, it serves the program on ROOT/.AcapelaSrv.sock until asked to shut down. With
// ACAPELA_PEER_SILENT set to a request code (hex, 0xACA9 for speak) it never answers that
// request, as a server that hangs would.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acapela_peer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: acapela_peer ROOT\n");
        return 2;
    }
    acapela_peer::Behaviour behaviour;
    if (const char* silent = std::getenv("ACAPELA_PEER_SILENT"))
        behaviour.silent_code = static_cast<uint32_t>(std::strtoul(silent, nullptr, 16));
    acapela_peer::Peer peer(std::string(argv[1]) + "/.AcapelaSrv.sock", behaviour);
    if (!peer.listening()) {
        fprintf(stderr, "acapela_peer: cannot listen in %s\n", argv[1]);
        return 1;
    }
    peer.Run();
    return 0;
}
