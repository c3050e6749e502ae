// Fuzz target over the media player's opening of sound files. The first byte of an input picks
// the file's name (its value modulo 3: ".mp3", ".wav", ".wma"), the rest is the file. The
// decoder opens it (MP3 and WAV holding MPEG layer 3 through libmpg123, PCM and A-law WAV through
// the checked reader); when it takes the file, its rate and channels must be ones the wave output
// takes, and it is read to its end (bounded), moved to its start and read again; the player
// opens it on the silent device and reads its length.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media.h"
#include "../scratch_root.h"

namespace {

constexpr size_t kOpenBlockFrames = 4096;
constexpr int kOpenMaxBlocks = 64;

void Mp3OpenSetup() {
    static bool done = false;
    if (done) return;
    done = true;
    plat::clock_init(plat::ClockMode::Virtual);
    plat::audio_set_backend(plat::AudioBackend::Silence);
    fuzz_scratch::ScratchRoot("mp3open");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    Mp3OpenSetup();
    static const char* const kNames[3] = {"\\s.mp3", "\\s.wav", "\\s.wma"};
    const std::string path = kNames[data[0] % 3];
    if (!plat::write_file_atomic(path, data + 1, size - 1)) abort();
    plat::MediaDecoder dec;
    if (dec.open(path) != plat::MEDIA_OK) return 0;
    if (path == "\\s.wma") abort();   // never decoded
    if (dec.rate() < 1000 || dec.rate() > 96000 || dec.channels() < 1 || dec.channels() > 2) abort();
    std::vector<int16_t> first(kOpenBlockFrames * dec.channels()), block(first.size());
    const size_t n0 = dec.read(first.data(), kOpenBlockFrames);
    if (n0 > kOpenBlockFrames) abort();
    for (int i = 0; i < kOpenMaxBlocks; ++i) {
        const size_t n = dec.read(block.data(), kOpenBlockFrames);
        if (n > kOpenBlockFrames) abort();
        if (n == 0) break;
    }
    if (dec.seek(0)) {
        const size_t again = dec.read(block.data(), kOpenBlockFrames);
        if (again > kOpenBlockFrames) abort();
    }
    plat::MediaPlayer player;
    if (player.open(path) == plat::MEDIA_OK) {
        if (player.duration() < -1) abort();
        player.close();
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
