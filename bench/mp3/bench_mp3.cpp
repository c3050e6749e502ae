// Music benchmark (run by hand), on a device root in a temporary folder on this machine's disk
// (BENCH_DIR, default /var/tmp). The sound files are made here with sox, lame and id3v2:
// - decoding a 3-minute 128 kb/s stereo MP3 through the player's reader, without waiting for
//   the device, beside `mpg123 -t` on the same file (target within 1.5 times);
// - MP3-PLAY-FILE to the first samples at the wave output, on the real clock with the simulated
//   device writing a WAV file: the moment its first block appears in the file less that block's
//   length (target under 50 ms);
// - building the drive's playlist over 2,000 tagged files in 50 folders (target under 1 s);
// - the program's processor time while the player plays on the real clock, over PLAY_SECONDS
//   (target under 2 % of a core).
//   bench_mp3 [ROUNDS] [PLAY_SECONDS]     (default 5 and 10)
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/media.h"
#include "root.h"
#include "speech/mp3list.h"
#include "speech/mp3player.h"
#include "stats.h"
#include "support/mp3_files.h"

namespace {

double ProcessCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

off_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The length of the samples in a WAV file written by the simulated device, by its header.
double WavPlayedMs(const std::string& path) {
    uint8_t h[44] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    const size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n < sizeof h) return 0;
    const uint32_t rate = h[24] | h[25] << 8 | h[26] << 16 | static_cast<uint32_t>(h[27]) << 24;
    const uint32_t channels = h[22] | h[23] << 8;
    const uint32_t bytes = h[40] | h[41] << 8 | h[42] << 16 | static_cast<uint32_t>(h[43]) << 24;
    return rate && channels ? 1000.0 * bytes / (2.0 * channels * rate) : 0;
}

// Decodes the whole file as the player's decoding thread does, with the volume's gain applied.
size_t DecodeAll(const char* device_path) {
    plat::MediaDecoder d;
    if (d.open(device_path) != plat::MEDIA_OK) return 0;
    const double gain = plat::media_volume_gain(speech::Mp3VolumeLevel(9));
    std::vector<int16_t> block(4096 * 2);
    size_t frames = 0;
    volatile int sink = 0;
    for (size_t n; (n = d.read(block.data(), 4096)) > 0;) {
        frames += n;
        for (size_t i = 0; i < n * d.channels(); ++i) block[i] = static_cast<int16_t>(block[i] * gain);
        sink = sink + block[0];
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int play_seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    if (!test_support::HaveMp3Tools()) {
        fprintf(stderr, "sox, lame or id3v2 missing (scripts/setup.sh installs them)\n");
        return 1;
    }
    const std::string root = bench::fresh_device_root("mp3");
    if (root.empty()) return 1;
    const std::string long_mp3 = root + "/long.mp3";
    printf("making a 3-minute 128 kb/s stereo MP3 ...\n");
    if (!test_support::MakeToneMp3(long_mp3, 180, 440, 44100, 2)) {
        fprintf(stderr, "cannot make %s\n", long_mp3.c_str());
        return 1;
    }
    plat::clock_init(plat::ClockMode::Real);
    frame::GlobalSettingSet(frame::Globals.Mp3Volume, 9, 0);

    // Decoding beside mpg123.
    bench::Stats ours, theirs;
    size_t frames = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = bench::Clock::now();
        frames = DecodeAll("\\long.mp3");
        ours.add(bench::ms_since(t0));
        t0 = bench::Clock::now();
        if (std::system(("mpg123 -q -t " + test_support::ShellQuote(long_mp3)).c_str()) != 0) {
            fprintf(stderr, "mpg123 -t failed\n");
            return 1;
        }
        theirs.add(bench::ms_since(t0));
    }
    printf("decoded %zu frames (%.1f s)\n", frames, static_cast<double>(frames) / 44100.0);
    ours.print("3-minute MP3 through the player's reader");
    theirs.print("the same file by mpg123 -t");
    std::sort(ours.v.begin(), ours.v.end());
    std::sort(theirs.v.begin(), theirs.v.end());
    printf("median ratio %.2f (target within 1.5)\n", ours.v[ours.v.size() / 2] / theirs.v[theirs.v.size() / 2]);

    // MP3-PLAY-FILE to the first samples written by the simulated device.
    plat::audio_set_backend(plat::AudioBackend::Simulated);
    bench::Stats first;
    const std::string wav = root + "/out.wav";
    for (int r = 0; r < rounds; ++r) {
        std::filesystem::remove(wav);
        plat::audio_set_wav_path(wav);
        // The call itself waits a little after starting the player: the samples are watched
        // from another thread from the moment of the call.
        const auto t0 = bench::Clock::now();
        double seen = -1;
        std::thread watch([&] {
            while (FileSize(wav) <= 44 && bench::ms_since(t0) < 5000) std::this_thread::yield();
            seen = bench::ms_since(t0);
        });
        speech::Mp3PlayFileFn("\\long.mp3");
        watch.join();
        // The simulated device writes a block to the file when it has played it, and starts
        // playing a block the moment it is handed over: the first samples reached the device
        // that block's length before they appeared in the file.
        first.add(seen - WavPlayedMs(wav));
        speech::Mp3Stop(1);
        plat::audio_close_wav();
    }
    first.print("MP3-PLAY-FILE to the first samples");

    // The program's processor time while the music plays (no WAV file written).
    plat::audio_set_wav_path("");
    speech::Mp3PlayFileFn("\\long.mp3");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu0 = ProcessCpuMs();
    const auto t0 = bench::Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(play_seconds));
    const double cpu = ProcessCpuMs() - cpu0, wall = bench::ms_since(t0);
    const bool still_playing = speech::Mp3Playing();
    speech::Mp3Stop(1);
    printf("processor while playing %d s: %.1f ms, %.2f %% of a core%s\n", play_seconds, cpu, 100.0 * cpu / wall,
           still_playing ? "" : " (the player had stopped: not a valid figure)");

    // The drive's playlist over 2,000 tagged files in 50 folders: copies of one tagged file.
    const std::string one = root + "/one.mp3";
    if (!test_support::MakeToneMp3(one, 1, 440) || !test_support::TagMp3(one, "Title", "Artist", "Album")) {
        fprintf(stderr, "cannot make %s\n", one.c_str());
        return 1;
    }
    for (int f = 0; f < 50; ++f) {
        const std::string folder = root + "/USB Storage/folder" + std::to_string(f);
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 40; ++i)
            std::filesystem::copy_file(one, folder + "/song" + std::to_string(i) + ".mp3",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    bench::Stats build;
    int count = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto b0 = bench::Clock::now();
        speech::Mp3BuildFromDrive("\\USB Storage");
        build.add(bench::ms_since(b0));
        count = speech::g_Mp3Playlist.Count();
        speech::g_Mp3Playlist.Clear(1);
    }
    printf("playlist of the drive: %d items\n", count);
    build.print("building the drive's playlist (2,000 files)");

    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return 0;
}
