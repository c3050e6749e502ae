// ttsdrv: a small command-line driver of the speech engine, for tests and reviewers.
//
//   ttsdrv --text TEXT [--wav OUT] [--rate 8000|11025] [--marks] [--dict FILE] [--root DIR]
//       Starts an engine instance, speaks TEXT (in-text commands such as [:index mark 5]
//       included), waits until it has been spoken and shuts the instance down. With --wav
//       the samples go to a wave file (16-bit at 11025 Hz, or mu-law at 8000 Hz);
//       without it they play on the sound card.
//   ttsdrv --frames FILE --wav OUT [--rate 8000|11025] [--marks]
//       Feeds a frame script (see frames.h) straight to the synthesiser task and writes
//       the samples to OUT.
//   ttsdrv --rules FILE
//       Reads each word of FILE (one a line) by the letter rules alone and prints the word,
//       a tab and the phoneme names (' primary and ` secondary stress before a vowel).
//   ttsdrv --norm FILE [options of --text]
//       Speaks the text of FILE (without audio unless --wav is given) and prints what the
//       text normaliser writes into CMD->LTS: the characters as text, attributes (index
//       marks) as {W1 W2 W3}, a line break after each flush.
//   --marks prints each index-mark notification as it arrives.
//   --rules-words prints "rules: WORD" on stderr for each word (or part of a compound) that no
//       dictionary holds and the letter rules read.
//   --dict names the main dictionary; otherwise TTS_US.DIC in the folder DIR (--root,
//   default the current folder) is used, or an empty dictionary when there is none; the
//   user dictionary is USER_US.DIC in DIR when it is there.
//
// Paths on the command line are host paths. The engine opens its files as device files;
// this tool makes the host's "/" the device root, so that every host path is a device
// path as it stands, and names the dictionaries itself instead of through the registry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dict.h"
#include "frames.h"
#include "kernel.h"
#include "lts_letters.h"
#include "norm_text.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tasks.h"
#include "tts.h"

namespace {

bool g_print_marks = false;

void on_notify(int32_t code, intptr_t detail, uintptr_t, uint32_t message_id) {
    if (!g_print_marks) return;
    const uint32_t index_msg = plat::register_window_message("TtsIndexMessage");
    if (message_id == index_msg)
        std::printf("index mark %ld (code %d)\n", static_cast<long>(detail), code);
    std::fflush(stdout);
}

std::u16string widen(const std::string& s) {
    std::u16string w;
    for (unsigned char c : s) w += static_cast<char16_t>(c);
    return w;
}

int usage() {
    std::fprintf(stderr,
                 "usage: ttsdrv --text TEXT [--wav OUT] [--rate 8000|11025] [--marks] [--dict FILE] [--root DIR]\n"
                 "              [--user-dict FILE] [--no-audio] [--dump cmd|lts|vtm] [--rules-words]\n"
                 "       ttsdrv --norm FILE [same options as --text]\n"
                 "       ttsdrv --frames FILE --wav OUT [--rate 8000|11025] [--marks]\n"
                 "       ttsdrv --rules FILE\n");
    return 2;
}

// The device path of a host path under the device root "/": the absolute path in
// Latin-1. False when the path holds characters outside Latin-1.
bool device_path(const std::string& host, std::string& out) {
    const std::string abs = std::filesystem::absolute(host).lexically_normal().string();
    bool lossless = true;
    out = plat::utf8_to_latin1(abs, &lossless);
    if (!lossless) std::fprintf(stderr, "ttsdrv: %s: the engine cannot name this path\n", host.c_str());
    return lossless;
}

const char* result_text(tts::TtsResult r) {
    switch (r) {
    case 1: return "error";
    case 2: return "bad device";
    case 5: return "invalid handle";
    case 6: return "no wave device";
    case 7: return "out of memory";
    case 8: return "format not supported";
    case 11: return "invalid parameter (missing dictionary?)";
    case 32: return "no device takes the format";
    default: return "failure";
    }
}

// --rules: each word of the file through the letter rules alone.
int read_by_rules(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "ttsdrv: cannot read %s\n", path);
        return 1;
    }
    auto work = std::make_unique<tts::LtsRuleWork>();
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::u16string w;
        for (unsigned char c : line) w += static_cast<char16_t>(c);
        std::vector<uint8_t> codes;
        tts::LtsConvertWord(*work, reinterpret_cast<const uint16_t*>(w.data()), static_cast<int>(w.size()), &codes);
        std::printf("%s\t%s\n", line.c_str(), tts::LtsCodesText(codes).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string text, frames_path, wav, dict, root = ".", dump, user_dict_arg;
    bool no_audio = false;
    bool norm = false;
    bool rules_words = false;
    long rate = 0;
    bool have_text = false;
    if (argc == 3 && std::string(argv[1]) == "--rules") return read_by_rules(argv[2]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--text" && (v = next())) text = v, have_text = true;
        else if (a == "--frames" && (v = next())) frames_path = v;
        else if (a == "--wav" && (v = next())) wav = v;
        else if (a == "--rate" && (v = next())) rate = std::strtol(v, nullptr, 10);
        else if (a == "--dict" && (v = next())) dict = v;
        else if (a == "--root" && (v = next())) root = v;
        else if (a == "--marks") g_print_marks = true;
        else if (a == "--dump" && (v = next())) dump = v;
        else if (a == "--user-dict" && (v = next())) user_dict_arg = v;
        else if (a == "--no-audio") no_audio = true;
        else if (a == "--rules-words") rules_words = true;
        else if (a == "--norm" && (v = next())) {
            std::ifstream in(v, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "ttsdrv: cannot read %s\n", v);
                return 1;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            have_text = true;
            norm = true;
        }
        else return usage();
    }
    if (have_text == !frames_path.empty()) return usage();
    if (!dump.empty() && dump != "cmd" && dump != "lts" && dump != "vtm") return usage();
    if (rate != 0 && rate != 8000 && rate != 11025) return usage();
    if (!frames_path.empty() && wav.empty()) return usage();

    tts::FrameScript script;
    if (!frames_path.empty()) {
        std::ifstream in(frames_path);
        if (!in) {
            std::fprintf(stderr, "ttsdrv: cannot read %s\n", frames_path.c_str());
            return 1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!tts::ParseFrameScript(ss.str(), script, error)) {
            std::fprintf(stderr, "ttsdrv: %s: %s\n", frames_path.c_str(), error.c_str());
            return 1;
        }
        if (rate == 0) rate = script.rate;
    }
    if (rate == 0) rate = 11025;

    plat::clock_init(plat::ClockMode::Real);
    plat::set_device_root("/");
    std::string main_dict, user_dict, dict_folder;
    if (!device_path(root, dict_folder)) return 1;
    std::filesystem::path temp_dict;
    if (!dict.empty()) {
        if (!device_path(dict, main_dict)) return 1;
    } else if (plat::file_exists(dict_folder + "/TTS_US.DIC")) {
        main_dict = dict_folder + "/TTS_US.DIC";
    } else {
        // No dictionary yet: an empty one serves the first form of the engine.
        temp_dict = std::filesystem::temp_directory_path() / ("ttsdrv-" + std::to_string(::getpid()) + ".dic");
        std::ofstream(temp_dict, std::ios::binary).write("\0\0\0\0", 4);
        if (!device_path(temp_dict.string(), main_dict)) return 1;
    }
    user_dict = dict_folder + "/USER_US.DIC";
    if (!user_dict_arg.empty() && !device_path(user_dict_arg, user_dict)) return 1;
    // The engine's logs ("log.txt", "dbglog.txt", "output.log") go into the root folder.
    tts::TtsSetLogFolder(dict_folder);
    tts::DictionarySetPaths(main_dict, user_dict);
    std::string wav_device;
    if (!wav.empty() && !device_path(wav, wav_device)) return 1;

    const bool to_file = !wav.empty();
    if (norm) {
        if (!to_file) no_audio = true;
        tts::NormSetListing(
            [](const char* t, size_t n, void*) {
                std::fwrite(t, 1, n, stdout);
                std::fflush(stdout);
            },
            nullptr);
    }
    if (!to_file && !no_audio) plat::audio_set_backend(plat::AudioBackend::Sdl);
    tts::TtsHandle* h = nullptr;
    uint32_t options = 2 | (to_file || no_audio ? tts::TTS_OPT_NO_AUDIO : 0);
    tts::TtsResult r = tts::TextToSpeechStartupEx(&h, -1, options | tts::TTS_OPT_CALLBACK, on_notify, 0);
    if (!temp_dict.empty()) std::filesystem::remove(temp_dict);
    if (r != tts::TTS_OK) {
        std::fprintf(stderr, "ttsdrv: the engine did not start: %u (%s)\n", r, result_text(r));
        return 1;
    }
    int status = 0;
    if (rules_words) h->kernel->rules_words_out = stderr;
    if (!dump.empty()) {
        h->kernel->dump_out = stdout;
        h->kernel->dump_pipe = dump == "cmd" ? 1 : dump == "lts" ? 2 : 3;
    }
    if (to_file) {
        r = tts::TextToSpeechOpenWaveOutFile(h, widen(wav_device).c_str(),
                                             rate == 8000 ? tts::TTS_FORMAT_MULAW : tts::TTS_FORMAT_16BIT);
        if (r != tts::TTS_OK) {
            std::fprintf(stderr, "ttsdrv: cannot write %s: %u\n", wav.c_str(), r);
            tts::TextToSpeechShutdown(h);
            return 1;
        }
    }
    if (have_text) {
        r = tts::TextToSpeechSpeak(h, widen(text).c_str(), tts::TTS_FORCE);
    } else {
        const auto& w = script.words;
        for (size_t i = 0; i < w.size();) {
            size_t n = 1;
            switch (w[i] & 0xFF) {
            case tts::VTM_FRAME: n += tts::kVtmFrameWords; break;
            case tts::VTM_VOICE: n += tts::kVtmVoiceWords; break;
            case tts::VTM_TONE: n += 5; break;
            case tts::VTM_MARK: n += 2; break;
            default: break;
            }
            n = std::min(n, w.size() - i);
            tts::PipeWrite(h->kernel->ph_to_vtm, &w[i], static_cast<uint32_t>(n));
            i += n;
        }
    }
    if (r == tts::TTS_OK) r = tts::TextToSpeechSync(h);
    if (r != tts::TTS_OK) status = 1;
    if (to_file && tts::TextToSpeechCloseWaveOutFile(h) != tts::TTS_OK) {
        std::fprintf(stderr, "ttsdrv: writing %s failed\n", wav.c_str());
        status = 1;
    }
    tts::TextToSpeechShutdown(h);
    return status;
}
