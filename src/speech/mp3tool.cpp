// mp3tool: the music player's readers and its sound-file playing, for tests and reviewers.
//   mp3tool tags FILE                  title, artist and album as the tag reader gives them, or
//                                      "none" when the file holds no tag it reads
//   mp3tool m3u FILE                   the items of a playlist as the player loads it: path TAB title
//   mp3tool copy FROM TO               copies a sound file without its leading ID3v2 tag
//   mp3tool play FILE --wav OUT [--volume 0..9]
//                                      plays a sound file as recorded speech does, on the simulated
//                                      device in program time, into the WAV file OUT, at a level of
//                                      the player's volume table (default 9, full); prints the
//                                      duration the player reads
//   mp3tool list --root DIR [--source 0|1|3]
//                                      the playlist the player builds from the device's removable
//                                      storage (Mp3Source as given, default 3): path TAB title
// FILE, FROM and TO are host files: the tool's device root is the host's "/", so an absolute
// item of a playlist ("\tmp\song.mp3") names a host file too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "mp3list.h"
#include "mp3player.h"

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"

namespace {

constexpr plat::Millis kMp3ToolLimitMs = 24LL * 3600 * 1000;   // the longest a play may take in program time

int Usage() {
    fputs("usage: mp3tool tags FILE\n"
          "       mp3tool m3u FILE\n"
          "       mp3tool copy FROM TO\n"
          "       mp3tool play FILE --wav OUT [--volume 0..9]\n"
          "       mp3tool list --root DIR [--source 0|1|3]\n",
          stderr);
    return 2;
}

// A host file as a path of the tool's device root ("/").
std::string DevicePath(const std::string& host) {
    std::error_code ec;
    std::string p = std::filesystem::absolute(host, ec).lexically_normal().string();
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

bool ParseSmall(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int Tags(const std::string& file) {
    const std::string path = DevicePath(file);
    if (!plat::file_exists(path)) {
        fprintf(stderr, "mp3tool: cannot read %s\n", file.c_str());
        return 1;
    }
    speech::Mp3Tags tags;
    if (!tags.Read(path)) {
        printf("none\n");
        return 0;
    }
    printf("title %s\nartist %s\nalbum %s\n", tags.title, tags.artist, tags.album);
    return 0;
}

void PrintItems() {
    speech::Mp3Item item;
    for (int i = 0; speech::g_Mp3Playlist.Item(i, &item); ++i) printf("%s\t%s\n", item.path.c_str(), item.title.c_str());
}

int M3u(const std::string& file) {
    if (!speech::g_Mp3Playlist.Load(DevicePath(file))) {
        fprintf(stderr, "mp3tool: cannot read %s\n", file.c_str());
        return 1;
    }
    PrintItems();
    return 0;
}

int Copy(const std::string& from, const std::string& to) {
    if (!speech::CopyAudioFile(DevicePath(from), DevicePath(to))) {
        fprintf(stderr, "mp3tool: %s was not copied\n", from.c_str());
        return 1;
    }
    return 0;
}

int Play(int argc, char** argv) {
    std::string file, out;
    long volume = 9;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--wav" && i + 1 < argc) out = argv[++i];
        else if (a == "--volume" && i + 1 < argc && ParseSmall(argv[i + 1], 0, 9, &volume)) ++i;
        else if (file.empty() && a.compare(0, 2, "--") != 0) file = a;
        else return Usage();
    }
    if (file.empty() || out.empty()) return Usage();
    const std::string path = DevicePath(file);
    const int64_t duration = speech::Mp3ProbeDuration(path);
    if (duration < 0) {
        fprintf(stderr, "mp3tool: the player cannot play %s\n", file.c_str());
        return 1;
    }
    if (!plat::audio_set_wav_path(out)) {
        fprintf(stderr, "mp3tool: cannot write %s\n", out.c_str());
        return 2;
    }
    std::atomic<bool> done{false};
    plat::Thread player;
    player.start("sound file", [&] {
        speech::PlaySoundFile(path, speech::Mp3VolumeLevel(static_cast<int>(volume)));
        done = true;
        return 0;
    });
    plat::clock_run_until([&] { return done.load(); }, kMp3ToolLimitMs);
    player.join();
    plat::audio_close_wav();
    printf("duration %.3f s\n", static_cast<double>(duration) / 1e7);
    return 0;
}

int List(int argc, char** argv) {
    std::string root;
    long source = 3;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) root = argv[++i];
        else if (a == "--source" && i + 1 < argc && ParseSmall(argv[i + 1], 0, 3, &source) && source != 2) ++i;
        else return Usage();
    }
    std::error_code ec;
    if (root.empty() || !std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "mp3tool: --root %s is not a folder\n", root.c_str());
        return 2;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    frame::GlobalSettingSet(frame::Globals.Mp3Source, static_cast<int32_t>(source), 0);
    speech::Mp3BuildFromDrive(nullptr);
    PrintItems();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    frame::bReportingOff = 1;
    plat::clock_init(plat::ClockMode::Virtual);
    plat::audio_set_backend(plat::AudioBackend::Simulated);
    plat::set_device_root("/");
    const std::string cmd = argv[1];
    if (cmd == "tags" && argc == 3) return Tags(argv[2]);
    if (cmd == "m3u" && argc == 3) return M3u(argv[2]);
    if (cmd == "copy" && argc == 4) return Copy(argv[2], argv[3]);
    if (cmd == "play") return Play(argc - 2, argv + 2);
    if (cmd == "list") return List(argc - 2, argv + 2);
    return Usage();
}
