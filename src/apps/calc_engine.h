// The calculator's engine: an immediate-execution pocket calculator over two number
// registers held as text. A two-operand operator is carried out when the next operator or "="
// arrives, strictly left to right (2 + 3 x 4 = gives 20); one-operand functions act on the
// entry at once. Results are computed in double precision, formatted with 16 significant
// digits and cut to the display with CalcTrimResult.
//
// The engine draws and speaks nothing itself: what it shows and says goes to a CalcSink, which
// the calculator screen (calculator.cpp) draws and speaks, and build/apptool prints. Everything
// runs on the logic thread.
#pragma once
#include <cstddef>

namespace apps {

// ---------------------------------------------------------------- key characters

// The key characters by key index (0 the sign key's blank, 1 to 10 the digits, then
// ".+-*/=%X^!elopsctS"), generated from data/calculator_keys.txt.
inline constexpr int CALC_KEY_CHARS = 29;
extern const char CalcKeyChars[CALC_KEY_CHARS + 1];

// What a key index shows and says: a label text drawn in the bitmap fonts, or (label_prompt
// nonzero) a prompt drawn wrapped; spoken: a prompt id, CALC_SPEAK_LABEL for the label text
// itself, 0 for nothing. Indexes 29 to 31 are delete, clear and all clear.
inline constexpr int CALC_KEY_FACES = 32;
inline constexpr int CALC_SPEAK_LABEL = -1;
struct CalcKeyFace {
    const char* label;
    int label_prompt;
    int spoken;
};
extern const CalcKeyFace CalcKeyFaces[CALC_KEY_FACES];

// The key index of the delete, clear and all-clear keys.
inline constexpr int CALC_DELETE_INDEX = 29;
inline constexpr int CALC_CLEAR_INDEX = 30;
inline constexpr int CALC_ALL_CLEAR_INDEX = 31;

// ---------------------------------------------------------------- state

// A register: position 0 the sign slot (' ' or '-'), then digits, point and exponent.
inline constexpr int CALC_TEXT = 24;
// Typed characters go to positions 1 to 15 (a point typed into a full entry makes a 16th).
inline constexpr int CALC_MAX_TYPED = 15;
// The display shows this many characters of the 30 x 50 font; a longer text is drawn in the
// 15 x 25 font so that it stays inside the display.
inline constexpr int CALC_DISPLAY_CHARS = 19;

enum CalcRegister { CALC_ACCUMULATOR = 0, CALC_ENTRY = 1 };

struct CalcState {
    char accumulator[CALC_TEXT] = {};
    char entry[CALC_TEXT] = {};
    int entry_length = 1;   // 1 + the characters typed since the entry restarted
    char pending = 'n';     // '+', '-', '*', '/', '^', or 'n' for none
    int sign = 0;           // the sign given to the next number
    int point = 0;          // a point was typed into the current entry
    int result = 0;         // the last key was "=" and the accumulator holds its result
    char last_key = 0;
    int layout = 1;         // the key layout chosen when the calculator opened
    CalcRegister shown = CALC_ENTRY;
    // The registers that hold the error text (bit 1 << CalcRegister): such a register reads
    // as 0, a copy of it is a cleared register, and OK inserts nothing from it.
    int error_registers = 0;

    char* text(CalcRegister r) { return r == CALC_ACCUMULATOR ? accumulator : entry; }
    const char* text(CalcRegister r) const { return r == CALC_ACCUMULATOR ? accumulator : entry; }
};

// Where the engine's output goes.
class CalcSink {
public:
    virtual ~CalcSink() = default;
    // A register's text is drawn in the display.
    virtual void Show(const char* text) = 0;
    // A prompt (PROMPT_EQUALS ...) or a register's text is spoken (only while speech is on).
    virtual void SpeakPrompt(int prompt) = 0;
    virtual void SpeakText(const char* text) = 0;
    virtual bool SpeechOn() const = 0;
    // The error text in the current language.
    virtual const char* ErrorText() const = 0;
};

// ---------------------------------------------------------------- operations

// Both registers cleared, nothing pending, the flags 0, the entry shown (not drawn).
void CalcReset(CalcState& s);
// A cleared register: ' ', '0', the rest of the buffer zero.
void CalcClearRegister(char* text);
// Draws a register (through the sink) and makes it the shown register.
void CalcShow(CalcState& s, CalcSink& sink, CalcRegister r);

// Presses the key of a key character ('0' to '9', '.', '+', '-', '*', '/', '^', '=', and the
// one-operand keys "%X!Selopsct"); other characters ('z', a key not found) do nothing.
void CalcPress(CalcState& s, CalcSink& sink, char c);
// The keys with operations of their own.
void CalcSignKey(CalcState& s, CalcSink& sink);
void CalcDeleteKey(CalcState& s, CalcSink& sink);
void CalcClearKey(CalcState& s, CalcSink& sink);
void CalcAllClearKey(CalcState& s, CalcSink& sink);
// Carries out operation c on the registers (CalcPress's evaluation step).
void CalcEvaluate(CalcState& s, CalcSink& sink, char c);

// n! for 0 to 12; 1 below 2.
int CalcFactorial(int n);
// Formats a result into a register's text: " %.16g" (or "%.16g" for a negative value), cut by
// CalcTrimResult. Returns false when the value cannot be shown (infinite or not a number).
bool CalcFormatResult(double r, char* text, size_t size);
// Cuts a formatted result to the display: the first 15 characters of its mantissa, sign slot
// included, rounded half up on the first digit cut away; trailing zeros after the point go.
void CalcTrimResult(char* text);

// The text OK hands to the message window: the shown register without a blank sign slot;
// empty when the shown register holds the error text.
const char* CalcOutputText(const CalcState& s);

}  // namespace apps
