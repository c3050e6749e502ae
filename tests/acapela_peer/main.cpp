// The speech server stand-in as a program: started with the device root's host folder as its
// argument, it serves the program on ROOT/.AcapelaSrv.sock until asked to shut down.
#include <cstdio>
#include <string>

#include "acapela_peer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: acapela_peer ROOT\n");
        return 2;
    }
    acapela_peer::Peer peer(std::string(argv[1]) + "/.AcapelaSrv.sock", acapela_peer::Behaviour{});
    if (!peer.listening()) {
        fprintf(stderr, "acapela_peer: cannot listen in %s\n", argv[1]);
        return 1;
    }
    peer.Run();
    return 0;
}
