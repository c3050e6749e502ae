// Fuzz target over the speech engine's dictionary loader and its lookups: a user dictionary
// file is untrusted. Each input is loaded as the user dictionary of an instance without audio
// and as a main dictionary; what loads is searched by speaking its spellings (as they are,
// capitalised, in upper case and with a period), edited (add, replace, delete), saved, listed
// and queried. A damaged file must be refused, never read past. Built with libFuzzer under
// clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the command line,
// which the corpus test uses.
#include <cctype>
#include <cstring>
#include <cstdint>
#include <string>
#include <utility>

#include "../tts_harness.h"
#include "tts/lts.h"

namespace {

// Up to eight spellings of a loaded dictionary, with their variants, as text to speak.
std::string WordsOf(const tts::TtsDictionary& d) {
    std::string text = "[:phoneme arpabet speak on][:error ignore] ";
    for (uint32_t i = 0; i < d.count && i < 8; ++i) {
        std::string w = tts::DictionaryEntry(d, i).spelling;
        if (w.size() > 40) w.resize(40);
        for (char& c : w)
            if (c == '[' || static_cast<uint8_t>(c) == 11) c = 'x';
        std::string cap = w, up = w;
        if (!cap.empty()) cap[0] = static_cast<char>(std::toupper(static_cast<uint8_t>(cap[0])));
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<uint8_t>(c)));
        text += w + " " + cap + " " + up + " " + w + ". ";
    }
    return text + "zzz Dr. Smith Polish polish";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    tts::TtsHandle* h = fuzz_tts::Engine();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!plat::write_file_atomic("\\fuzz.dic", bytes)) return 0;
    fuzz_tts::RunOrReset(h, [&] {
        // As the user dictionary, searched by binary search and edited.
        if (tts::TextToSpeechLoadUserDictionary(h, "\\fuzz.dic") == tts::TTS_OK) {
            tts::TtsDictionary& user = h->kernel->slots[0].user;
            tts::TextToSpeechSpeakA(h, WordsOf(user).c_str(), tts::TTS_FORCE);
            tts::TextToSpeechSync(h);
            uint8_t b[600] = {0, 0, 0, 0};
            tts::TextToSpeechUserDictQuery(h, 5, b, sizeof b);
            if (user.count) {
                const std::string first = tts::DictionaryEntry(user, 0).spelling;
                if (!first.empty() && first.size() <= tts::kTtsUserEntryMax) {
                    tts::TextToSpeechUserDictFind(h, first.c_str());
                    tts::TextToSpeechUserDictReplace(h, first.c_str(), "\x01\x02");
                    tts::TextToSpeechUserDictDelete(h, first.c_str());
                }
            }
            tts::TextToSpeechUserDictAdd(h, 4, "fuzzword", "\x05\x06");
            tts::TextToSpeechUserDictSave(h, "\\saved.dic");
            std::strcpy(reinterpret_cast<char*>(b), "\\list.txt");
            tts::TextToSpeechUserDictQuery(h, 7, b, sizeof b);
            tts::TextToSpeechUnloadUserDictionary(h);
        }
        // As the main dictionary: the stepped search and its capitalisation neighbours.
        tts::TtsDictionary main;
        if (tts::DictionaryLoad(h, main, "\\fuzz.dic", true, false) == tts::TTS_OK) {
            tts::DictionaryListText(main, false);
            if (main.count) tts::MainDictFind(main, tts::DictionaryEntry(main, 0).spelling);
            std::swap(h->kernel->slots[0].main, main);
            tts::TextToSpeechSpeakA(h, WordsOf(h->kernel->slots[0].main).c_str(), tts::TTS_FORCE);
            tts::TextToSpeechSync(h);
            std::swap(h->kernel->slots[0].main, main);
            tts::DictionaryFree(main);
        }
    });
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
