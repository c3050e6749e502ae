// Helpers shared by the engine's tests: the virtual clock, running engine calls on a
// program thread while the test moves time on, dictionary files.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sync.h"

#include "support/device_root.h"
#include "tts/dict.h"

namespace tts {
struct TtsHandle;
}

namespace tts_test {

// The engine's device files ("\\main.dic", "\\out.wav") are found in a DeviceRoot.
using test_support::DeviceRoot;
using test_support::ReadFile;
using test_support::WriteFile;

// Runs fn on a program thread and moves the virtual clock until it has returned.
// Returns false when it did not finish within max_virtual_ms.
inline bool RunProgram(const std::function<void()>& fn, plat::Millis max_virtual_ms = 120000) {
    std::atomic<bool> done{false};
    plat::Thread t;
    t.start("test client", [&] {
        fn();
        done = true;
        return 0;
    });
    const bool ok = plat::clock_run_until([&] { return done.load(); }, max_virtual_ms);
    if (ok) t.join();
    return ok;
}

inline std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Text whose letters each become one phoneme of 64 ms (10 frames, "aa<64>"): phonemic input
// is switched on and each run of letters becomes bracket phonemes; commands, blanks and other
// characters stay as they are. A clause of n such phonemes makes 10 n + 73 frames: one
// frame of the clause-initial pause, the phonemes, and the 72-frame pause after its period at
// the default rate; the last frame of the last clause stays with the clause driver until
// more speech follows (each frame is sent one emission late).
inline std::string LettersAsPhonemes(const std::string& s) {
    std::string out = "[:phoneme on]";
    bool in_command = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '[') in_command = true;
        if (c == ']') in_command = false;
        const bool letter = !in_command && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (!letter) {
            out += c;
            continue;
        }
        out += '[';
        while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) {
            out += "aa<64>";
            ++i;
        }
        out += ']';
        --i;
    }
    return out;
}
inline std::u16string L(const std::string& s) { return U(LettersAsPhonemes(s)); }
// The frames sent for clauses of the given letter counts (see LettersAsPhonemes).
inline uint32_t LetterFrames(std::initializer_list<int> clauses) {
    uint32_t n = 0;
    for (int letters : clauses) n += 10u * static_cast<uint32_t>(letters) + 73u;
    return n - 1;
}

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A dictionary file with the given (form class, spelling, pronunciation) entries.
struct DictEntry {
    uint32_t form;
    std::string spelling, pronunciation;
};
inline std::vector<uint8_t> DictionaryBytes(const std::vector<DictEntry>& entries) {
    std::vector<uint8_t> data, out;
    std::vector<uint32_t> offsets;
    for (const auto& e : entries) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        Put32(data, e.form);
        data.insert(data.end(), e.spelling.begin(), e.spelling.end());
        data.push_back(0);
        data.insert(data.end(), e.pronunciation.begin(), e.pronunciation.end());
        data.push_back(0);
    }
    Put32(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(data.size()));
    for (uint32_t o : offsets) Put32(out, o);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A wave file: format tag, channels, rate, bits, and data bytes of silence.
inline std::vector<uint8_t> WavBytes(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                                     uint32_t data = 64) {
    std::vector<uint8_t> v;
    auto put = [&](const char* s) { v.insert(v.end(), s, s + 4); };
    auto put16 = [&](uint16_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(x >> 8));
    };
    put("RIFF");
    Put32(v, 36 + data);
    put("WAVE");
    put("fmt ");
    Put32(v, 16);
    put16(tag);
    put16(channels);
    Put32(v, rate);
    Put32(v, rate * channels * bits / 8);
    put16(static_cast<uint16_t>(channels * bits / 8));
    put16(bits);
    put("data");
    Put32(v, data);
    v.resize(v.size() + data);
    return v;
}

inline uint64_t Fnv1a(const std::vector<int16_t>& s) {
    uint64_t h = 1469598103934665603ull;
    for (int16_t v : s) {
        for (int b = 0; b < 2; ++b) {
            h ^= static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * b));
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Magnitude of one frequency in a stretch of samples (Goertzel).
double Magnitude(const std::vector<int16_t>& s, size_t from, size_t n, double freq, double rate);

// What the engine writes into one of its pipes (1 CMD->LTS, 2 LTS->PH, 3 PH->VTM) while it
// speaks the text on a program thread, as the dump prints it: a word a line.
std::string DumpPipe(tts::TtsHandle* h, uint32_t pipe, const std::string& text);

// A device root with a one-word main dictionary and the simulated wave device, whose samples
// also go to "played.wav" in the root; PlayedBytes counts what has played.
class SimulatedAudioTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    void SetUp() override {
        WriteFile(dir.file("main.dic"), DictionaryBytes({{1, "a", "a"}}));
        tts::DictionarySetPaths("\\main.dic", "\\user.dic");
        plat::audio_set_backend(plat::AudioBackend::Simulated);
        plat::audio_sim_configure({});
        ASSERT_TRUE(plat::audio_set_wav_path(dir.file("played.wav")));
    }
    void TearDown() override {
        plat::audio_set_wav_path("");
        tts::DictionaryClearPaths();
    }
    size_t PlayedBytes() {
        const auto b = ReadFile(dir.file("played.wav"));
        return b.size() > 44 ? b.size() - 44 : 0;
    }
};

}  // namespace tts_test
