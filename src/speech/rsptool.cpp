// rsptool: records and plays recorded speech of a device root on the virtual clock, for tests
// and reviewers.
//   rsptool record --root DIR --mic FILE --hold MS [--alaw] [--slot N]
//       records slot N (default 0: "\Storage Card\RSP\E00.WAV") from the WAV file FILE as the
//       recording panel's key does, the key let go after MS ms of program time.
//   rsptool play --root DIR FILE --wav OUT
//       plays a recording into the WAV file OUT. FILE is a device path of a recording
//       ("\Storage Card\RSP\1\P060123.WAV", "\Storage Card\RSP\E00.WAV") or a host file, which is
//       first copied to the spare slot "\Storage Card\RSP\RFE.WAV".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Digspch.h"
#include "synth.h"

#include "frame/Settings.h"
#include "device/io.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sync.h"

namespace {

constexpr plat::Millis kLimitMs = 24LL * 3600 * 1000;   // the longest a run may take in program time

int Usage() {
    fputs("usage: rsptool record --root DIR --mic FILE --hold MS [--alaw] [--slot N]\n"
          "       rsptool play --root DIR FILE --wav OUT\n",
          stderr);
    return 2;
}

bool SetRoot(const std::string& root) {
    std::error_code ec;
    if (root.empty() || !std::filesystem::is_directory(root, ec)) {
        fprintf(stderr, "rsptool: --root %s is not a folder\n", root.c_str());
        return false;
    }
    plat::set_device_root(std::filesystem::absolute(root).string());
    plat::create_directory("\\Storage Card\\");
    plat::create_directory("\\Storage Card\\VOC\\");
    plat::create_directory("\\Storage Card\\RSP\\");
    return true;
}

bool ParseNumber(const char* text, long lo, long hi, long* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

int Record(int argc, char** argv) {
    std::string root, mic;
    long hold = -1, slot = 0;
    bool alaw = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--root" && has_value) root = argv[++i];
        else if (a == "--mic" && has_value) mic = argv[++i];
        else if (a == "--hold" && has_value && ParseNumber(argv[i + 1], 0, kLimitMs, &hold)) ++i;
        else if (a == "--slot" && has_value && ParseNumber(argv[i + 1], 0, 255, &slot)) ++i;
        else if (a == "--alaw") alaw = true;
        else return Usage();
    }
    if (mic.empty() || hold < 0) return Usage();
    if (!SetRoot(root)) return 2;
    std::string error;
    if (!plat::audio_set_mic_path(mic, &error)) {
        fprintf(stderr, "rsptool: %s\n", error.c_str());
        return 2;
    }
    speech::bRspAlawRecording = alaw ? 1 : 0;
    // Letting go at once: the release is there before the recording starts.
    if (hold == 0) ui::InputQueuePut(ui::KEY_RELEASE | ui::KEY_SPEAK, 1);
    std::atomic<int> result{-1};
    plat::Thread logic;
    logic.start("logic", [&] {
        result = speech::RspRecord(0, static_cast<int>(slot));
        return 0;
    });
    if (hold > 0) {
        plat::clock_advance(hold);
        ui::InputQueuePut(ui::KEY_RELEASE | ui::KEY_SPEAK, 1);
    }
    plat::clock_run_until([&] { return result.load() >= 0; }, kLimitMs);
    logic.join();
    const uint8_t code = static_cast<uint8_t>(slot);
    const std::string path = device::RspFilePath(&code, 1, 'E');
    if (result.load() != 1) {
        printf("nothing recorded\n");
        return 1;
    }
    printf("%s\n", plat::host_path(path).c_str());
    return 0;
}

// The type letter, codes and area of a recording's device path; false when it names none.
bool ParseRecordingPath(const std::string& path, speech::SpeechBlock* block, int* area) {
    const std::string folder = "\\Storage Card\\RSP\\";
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    std::string name = path.substr(folder.size());
    *area = 0;
    if (name.size() > 2 && name[0] >= '0' && name[0] <= '9' && name[1] == '\\') {
        *area = name[0] - '0';
        name = name.substr(2);
    }
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".WAV") != 0) return false;
    name.resize(name.size() - 4);
    const size_t hex = name.size() % 2;   // a letter before the codes, or none
    const int count = static_cast<int>(name.size() / 2);
    if (count > device::RSP_MAX_CODES) return false;
    block->blk.type = hex ? static_cast<uint8_t>(name[0]) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string digits = name.substr(hex + 2 * static_cast<size_t>(i), 2);
        char* end = nullptr;
        const long v = std::strtol(digits.c_str(), &end, 16);
        if (*end) return false;
        block->blk.ch[i] = static_cast<uint8_t>(v);
    }
    block->length = static_cast<uint8_t>(count);
    return true;
}

int Play(int argc, char** argv) {
    std::string root, file, out;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--root" && i + 1 < argc) root = argv[++i];
        else if (a == "--wav" && i + 1 < argc) out = argv[++i];
        else if (file.empty() && a.compare(0, 2, "--") != 0) file = a;
        else return Usage();
    }
    if (file.empty() || out.empty()) return Usage();
    if (!SetRoot(root)) return 2;
    std::string device = file;
    if (file[0] != '\\') {
        device = "\\Storage Card\\RSP\\RFE.WAV";
        std::error_code ec;
        std::filesystem::copy_file(file, plat::host_path(device), std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            fprintf(stderr, "rsptool: cannot read %s: %s\n", file.c_str(), ec.message().c_str());
            return 2;
        }
    }
    speech::SpeechBlock block;
    int area = 0;
    if (!ParseRecordingPath(device, &block, &area)) {
        fprintf(stderr, "rsptool: %s names no recording\n", device.c_str());
        return 2;
    }
    if (area > 0) frame::GlobalSettingSet(frame::Globals.Area, area, 0);
    if (!plat::audio_set_wav_path(out)) {
        fprintf(stderr, "rsptool: cannot write %s\n", out.c_str());
        return 2;
    }
    if (!speech::RspPlay(block)) {
        fprintf(stderr, "rsptool: the player refused %s\n", device.c_str());
        return 1;
    }
    plat::clock_run_until([] { return speech::RspWaitIdle(0); }, kLimitMs);
    plat::audio_close_wav();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    plat::clock_init(plat::ClockMode::Virtual);
    plat::audio_set_backend(plat::AudioBackend::Simulated);
    if (std::strcmp(argv[1], "record") == 0) return Record(argc - 2, argv + 2);
    if (std::strcmp(argv[1], "play") == 0) return Play(argc - 2, argv + 2);
    return Usage();
}
