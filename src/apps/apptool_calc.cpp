// apptool calc KEYS: one key a character: the digits and ".+-*/=%X^!elopsctS" as the keys of
// those characters, '~' the sign key, '<' delete, 'C' clear, 'A' all clear. Every text the
// display shows is printed as a line: show "TEXT" (the register as drawn: a '-' in the
// sign slot, a blank one left out, as in the trace line "calc show"). Speech is off; the
// error text is the English one.
#include <cstdio>
#include <cstring>

#include "apptool.h"
#include "calc_engine.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace apps::tool {

namespace {

class PrintingCalcSink final : public CalcSink {
public:
    void Show(const char* text) override { printf("show \"%s\"\n", text[0] == ' ' ? text + 1 : text); }
    void SpeakPrompt(int) override {}
    void SpeakText(const char*) override {}
    bool SpeechOn() const override { return false; }
    const char* ErrorText() const override { return ui::MasterPrompts[ui::PROMPT_ERROR][ui::LA_ENGLISH]; }
};

// Presses the key of one character; false when no key has it.
bool PressToolKey(CalcState& s, CalcSink& sink, char c) {
    switch (c) {
        case '~': CalcSignKey(s, sink); return true;
        case '<': CalcDeleteKey(s, sink); return true;
        case 'C': CalcClearKey(s, sink); return true;
        case 'A': CalcAllClearKey(s, sink); return true;
        default: break;
    }
    // The sign key's blank is not a key character here: '~' is the sign key.
    if (c == ' ' || c == '\0' || !strchr(CalcKeyChars, c)) return false;
    CalcPress(s, sink, c);
    return true;
}

}  // namespace

int Calc(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: apptool calc KEYS\n");
        return 2;
    }
    CalcState state;
    CalcReset(state);
    PrintingCalcSink sink;
    for (const char* p = argv[1]; *p; ++p) {
        if (!PressToolKey(state, sink, *p)) {
            fprintf(stderr, "apptool calc: no key has the character '%c' (position %d)\n", *p,
                    static_cast<int>(p - argv[1]) + 1);
            return 2;
        }
    }
    return fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace apps::tool
