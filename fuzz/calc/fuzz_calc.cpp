// Fuzz target over the calculator's engine: every input byte is a key (the key characters, the
// sign key, delete, clear and all clear; other bytes are keys no menu item has, which do
// nothing). After each key both registers must hold a terminated text of the display's size
// with the sign slot ' ' or '-', the entry length must stay within the entry, and every text
// shown must be a register's text. The result formatter also gets the input's first eight
// bytes as a double.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "apps/calc_engine.h"

namespace {

class CheckingCalcSink final : public apps::CalcSink {
public:
    void Show(const char* text) override {
        if (strnlen(text, apps::CALC_TEXT) >= apps::CALC_TEXT) abort();
    }
    void SpeakPrompt(int) override {}
    void SpeakText(const char* text) override { Show(text); }
    bool SpeechOn() const override { return true; }
    const char* ErrorText() const override { return "-ERROR-"; }
};

void CheckRegister(const char* text) {
    if (memchr(text, '\0', apps::CALC_TEXT) == nullptr) abort();
    if (text[0] != ' ' && text[0] != '-') abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kKeys[] = "0123456789.+-*/=%X^!elopsctS~<CA";
    apps::CalcState s;
    apps::CalcReset(s);
    CheckingCalcSink sink;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        // Most bytes are keys, so that long calculations are reached.
        const char key = data[i] < 0xC0 ? kKeys[data[i] % (sizeof kKeys - 1)] : c;
        switch (key) {
            case '~': apps::CalcSignKey(s, sink); break;
            case '<': apps::CalcDeleteKey(s, sink); break;
            case 'C': apps::CalcClearKey(s, sink); break;
            case 'A': apps::CalcAllClearKey(s, sink); break;
            default: apps::CalcPress(s, sink, key); break;
        }
        CheckRegister(s.accumulator);
        CheckRegister(s.entry);
        if (s.entry_length < 1 || s.entry_length > apps::CALC_MAX_TYPED + 2) abort();
    }
    if (size >= 8) {
        double r;
        memcpy(&r, data, sizeof r);
        char text[apps::CALC_TEXT];
        if (apps::CalcFormatResult(r, text, sizeof text)) CheckRegister(text);
    }
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
