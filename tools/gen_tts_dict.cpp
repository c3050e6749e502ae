// Writes the speech engine's main dictionary for the default device image. Until the engine's
// authored dictionary exists, it is an empty dictionary in the engine's file format: the
// entry count 0 (the engine reads nothing more) and a data size of 0, both 32-bit
// little-endian. Usage: gen_tts_dict OUT
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gen_tts_dict OUT\n");
        return 2;
    }
    const unsigned char empty[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(empty, 1, sizeof empty, f) != sizeof empty || fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
