// Sound files for the music tests, made at test time: tones from sox, encoded by lame, tagged by
// id3v2 (Debian's tools, installed by scripts/setup.sh). Nothing of this kind is kept in the
// repository.
#pragma once
#include <cstdlib>
#include <string>

namespace test_support {

inline bool HaveMp3Tools() {
    return std::system("command -v sox >/dev/null 2>&1 && command -v lame >/dev/null 2>&1 && "
                       "command -v id3v2 >/dev/null 2>&1") == 0;
}

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A sine tone of freq Hz for seconds at rate and channels, as a 16-bit WAV file.
inline bool MakeToneWav(const std::string& path, double seconds, int freq, int rate = 44100, int channels = 1) {
    const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
                            ShellQuote(path) + " synth " + std::to_string(seconds) + " sine " + std::to_string(freq) +
                            " vol 0.5 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

// The same tone encoded by lame at 128 kb/s, without tags.
inline bool MakeToneMp3(const std::string& path, double seconds, int freq, int rate = 44100, int channels = 1) {
    const std::string wav = path + ".src.wav";
    const bool ok = MakeToneWav(wav, seconds, freq, rate, channels) &&
                    std::system(("lame --quiet -b 128 " + ShellQuote(wav) + " " + ShellQuote(path)).c_str()) == 0;
    std::remove(wav.c_str());
    return ok;
}

// Tags a file with id3v2: version "1" (ID3v1 only), "2" (ID3v2 only) or "" (both).
inline bool TagMp3(const std::string& path, const std::string& title, const std::string& artist,
                   const std::string& album, const std::string& version = "2") {
    std::string cmd = "id3v2 ";
    if (!version.empty()) cmd += "-" + version + " ";
    cmd += "-t " + ShellQuote(title) + " -a " + ShellQuote(artist) + " -A " + ShellQuote(album) + " " + ShellQuote(path) +
           " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace test_support
