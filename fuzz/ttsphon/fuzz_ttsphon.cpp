// Fuzz target over the speech engine's phonetic clause driver: each input is read as records
// of four bytes {kind, code, value low, value high} that become phonemic input: phonemes with
// durations and pitches (any 16-bit values), stress, pitch and boundary marks, speaking
// rates and speaker parameters at and past their limits. The text is spoken by an instance
// without audio and synced; the sanitizers catch reads past a table and divisions by zero.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <string>

#include "../tts_harness.h"

namespace {

const char* const kPhonemes[57] = {"_",  "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow",
                                   "oy", "uh", "uw", "rr", "yu", "ax", "ix", "ir", "er", "ar", "or", "ur",
                                   "w",  "yx", "r",  "l",  "hx", "rx", "lx", "m",  "n",  "nx", "el", "dz",
                                   "en", "f",  "v",  "th", "dh", "s",  "z",  "sh", "zh", "p",  "b",  "t",
                                   "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};
const char* const kMarks[] = {"'", "`", "\"", "/", "\\", "/\\", "-", "*", "#", " ", "(", ")", ",", ".", "?", "!", "+", "^", "~", "="};
const char* const kParams[] = {"sx", "sm", "as", "ap", "pr", "br", "ri", "nf", "la", "hs", "f4",
                               "b4", "f5", "b5", "f7", "f8", "gf", "gh", "gv", "gn", "g1", "g2",
                               "g3", "g4", "g5", "ft", "bf", "lx", "qu", "hr", "sr", "gs"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    tts::TtsHandle* h = fuzz_tts::Engine();
    std::string text = "[:phoneme arpabet speak on]";
    bool open = false;
    auto bracket = [&](bool want) {
        if (want != open) text += want ? "[" : "]";
        open = want;
    };
    for (size_t i = 0; i + 4 <= size; i += 4) {
        const uint8_t kind = data[i] % 6, code = data[i + 1];
        const uint16_t value = static_cast<uint16_t>(data[i + 2] | data[i + 3] << 8);
        switch (kind) {
        case 0:
        case 1:
            bracket(true);
            text += kPhonemes[code % 57];
            break;
        case 2:
            bracket(true);
            text += kPhonemes[code % 57];
            text += "<" + std::to_string(value) + (code & 1 ? "," + std::to_string(value ^ 0x5a5a) : "") + ">";
            break;
        case 3:
            bracket(true);
            text += kMarks[code % (sizeof kMarks / sizeof *kMarks)];
            break;
        case 4:
            bracket(false);
            text += "[:ra " + std::to_string(static_cast<int16_t>(value)) + "]";
            break;
        default:
            bracket(false);
            text += std::string("[:dv ") + kParams[code % 32] + " " + std::to_string(static_cast<int16_t>(value)) + "]";
            break;
        }
    }
    bracket(false);
    fuzz_tts::RunOrReset(h, [&] {
        tts::TextToSpeechSpeakA(h, text.c_str(), tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
    });
    // The next input starts from the same voice and rate.
    fuzz_tts::RunOrReset(h, [&] {
        tts::TextToSpeechSpeakA(h, "[:np][:ra 180]", tts::TTS_FORCE);
        tts::TextToSpeechSync(h);
        tts::TextToSpeechReset(h, 1);
    });
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
