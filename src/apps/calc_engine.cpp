// The calculator's engine: registers, key operations, evaluation and result formatting.
#include "calc_engine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/crt.h"
#include "ui/prompts.h"

namespace apps {

namespace {

// The ten-digit value the pi key gives.
constexpr double kCalcPi = 3.141592653;
// Where CalcTrimResult cuts: a mantissa keeps its characters before this position.
constexpr int kCalcCutAt = 15;

int CalcErrorBit(CalcRegister r) { return 1 << static_cast<int>(r); }

bool CalcHoldsError(const CalcState& s, CalcRegister r) { return (s.error_registers & CalcErrorBit(r)) != 0; }

void CalcClear(CalcState& s, CalcRegister r) {
    CalcClearRegister(s.text(r));
    s.error_registers &= ~CalcErrorBit(r);
}

// A register's value: its text read as "%lf" reads it; the error text reads as 0.
double CalcValue(CalcState& s, CalcRegister r) { return CalcHoldsError(s, r) ? 0.0 : frame::atof(s.text(r)); }

// Copies one register into the other; a copy of the error text is a cleared register.
void CalcCopy(CalcState& s, CalcRegister to, CalcRegister from) {
    if (CalcHoldsError(s, from)) {
        CalcClear(s, to);
        return;
    }
    memcpy(s.text(to), s.text(from), CALC_TEXT);
    s.error_registers &= ~CalcErrorBit(to);
}

// The entry starts a new number: cleared, the sign flag's '-' when it is set and no result is
// on show; after a result the accumulator is cleared as well and a new calculation begins.
void CalcRestartEntry(CalcState& s) {
    CalcClear(s, CALC_ENTRY);
    if (s.sign && !s.result) s.entry[0] = '-';
    if (s.result) {
        CalcClear(s, CALC_ACCUMULATOR);
        s.pending = 'n';
    }
    s.result = 0;
}

void CalcSpeakRegister(CalcState& s, CalcSink& sink, CalcRegister r) {
    if (sink.SpeechOn()) sink.SpeakText(s.text(r));
}

void CalcDigit(CalcState& s, CalcSink& sink, char c) {
    if (s.entry_length > CALC_MAX_TYPED) return;
    if (s.entry_length == 1) CalcRestartEntry(s);
    s.entry[s.entry_length++] = c;
    CalcShow(s, sink, CALC_ENTRY);
}

void CalcPoint(CalcState& s, CalcSink& sink) {
    if (s.point) return;
    if (s.entry_length == 1) {
        CalcRestartEntry(s);
        s.entry[1] = '0';
        s.entry_length = 2;
    }
    // A point may follow a full entry as its sixteenth character; the register has room.
    s.entry[s.entry_length++] = '.';
    CalcShow(s, sink, CALC_ENTRY);
    s.point = 1;
}

void CalcTwoOperand(CalcState& s, CalcSink& sink, char c) {
    bool evaluated = false;
    if (!s.result && s.pending != 'n') {
        CalcEvaluate(s, sink, s.pending);
        evaluated = true;
        if (sink.SpeechOn()) sink.SpeakPrompt(ui::PROMPT_EQUALS);
    } else if (s.pending == 'n') {
        CalcCopy(s, CALC_ACCUMULATOR, CALC_ENTRY);
    } else {
        CalcCopy(s, CALC_ENTRY, CALC_ACCUMULATOR);
    }
    s.pending = c;
    CalcShow(s, sink, CALC_ACCUMULATOR);
    if (evaluated) CalcSpeakRegister(s, sink, CALC_ACCUMULATOR);
    s.sign = s.result = s.point = 0;
    s.entry_length = 1;
}

void CalcEquals(CalcState& s, CalcSink& sink) {
    // The entry survives the evaluation, so that "=" again repeats the last operation with
    // the same second operand.
    char saved[CALC_TEXT];
    memcpy(saved, s.entry, CALC_TEXT);
    const bool saved_error = CalcHoldsError(s, CALC_ENTRY);
    CalcEvaluate(s, sink, s.pending);
    memcpy(s.entry, saved, CALC_TEXT);
    s.error_registers = (s.error_registers & ~CalcErrorBit(CALC_ENTRY)) | (saved_error ? CalcErrorBit(CALC_ENTRY) : 0);
    CalcShow(s, sink, CALC_ACCUMULATOR);
    CalcSpeakRegister(s, sink, CALC_ACCUMULATOR);
    s.result = 1;
    s.point = 0;
    s.entry_length = 1;
}

void CalcOneOperand(CalcState& s, CalcSink& sink, char c) {
    if (s.result) CalcCopy(s, CALC_ENTRY, CALC_ACCUMULATOR);
    CalcEvaluate(s, sink, c);
    CalcShow(s, sink, CALC_ENTRY);
    if (sink.SpeechOn()) {
        sink.SpeakPrompt(ui::PROMPT_EQUALS);
        sink.SpeakText(s.entry);
    }
    s.sign = s.point = s.result = 0;
    s.entry_length = 1;
}

bool CalcIsOneOperand(char c) { return c != '\0' && strchr("%X!Selopsct", c) != nullptr; }
bool CalcIsTwoOperand(char c) { return c != '\0' && strchr("+-*/^", c) != nullptr; }

// The position of the exponent's 'e' in a text, or -1.
int CalcExponentAt(const char* text) {
    const char* e = strchr(text, 'e');
    return e ? static_cast<int>(e - text) : -1;
}

}  // namespace

void CalcClearRegister(char* text) {
    memset(text, 0, CALC_TEXT);
    text[0] = ' ';
    text[1] = '0';
}

void CalcReset(CalcState& s) {
    CalcClearRegister(s.accumulator);
    CalcClearRegister(s.entry);
    s.entry_length = 1;
    s.pending = 'n';
    s.sign = s.point = s.result = 0;
    s.last_key = 0;
    s.shown = CALC_ENTRY;
    s.error_registers = 0;
}

void CalcShow(CalcState& s, CalcSink& sink, CalcRegister r) {
    s.shown = r;
    sink.Show(s.text(r));
}

void CalcPress(CalcState& s, CalcSink& sink, char c) {
    if (c >= '0' && c <= '9')
        CalcDigit(s, sink, c);
    else if (c == '.')
        CalcPoint(s, sink);
    else if (CalcIsTwoOperand(c))
        CalcTwoOperand(s, sink, c);
    else if (c == '=')
        CalcEquals(s, sink);
    else if (CalcIsOneOperand(c))
        CalcOneOperand(s, sink, c);
    else
        return;   // 'z': a key that is not the calculator's
    s.last_key = c;
}

void CalcSignKey(CalcState& s, CalcSink& sink) {
    s.sign ^= 1;
    if (sink.SpeechOn()) sink.SpeakPrompt(s.sign ? ui::PROMPT_NEGATIVE : ui::PROMPT_POSITIVE);
    // The error text is no number to give a sign: the register shows 0 with the sign.
    if (CalcHoldsError(s, s.shown)) CalcClear(s, s.shown);
    s.text(s.shown)[0] = s.sign ? '-' : ' ';
    s.last_key = ' ';
    CalcShow(s, sink, s.shown);
}

void CalcDeleteKey(CalcState& s, CalcSink& sink) {
    if (s.entry_length <= 1) return;
    --s.entry_length;
    if (s.entry[s.entry_length] == '.') s.point = 0;
    s.entry[s.entry_length] = '\0';
    if (s.entry_length == 2 && s.entry[1] == '0') s.entry_length = 1;
    // With every typed character gone the entry shows 0 (its sign slot kept), not nothing.
    if (s.entry_length == 1) s.entry[1] = '0';
    CalcShow(s, sink, CALC_ENTRY);
}

void CalcAllClearKey(CalcState& s, CalcSink& sink) {
    CalcClear(s, CALC_ENTRY);
    CalcClear(s, CALC_ACCUMULATOR);
    s.entry_length = 1;
    s.point = s.sign = s.result = 0;
    s.pending = 'n';
    CalcShow(s, sink, CALC_ENTRY);
}

void CalcClearKey(CalcState& s, CalcSink& sink) {
    if (s.result) {
        CalcAllClearKey(s, sink);
        return;
    }
    CalcClear(s, CALC_ENTRY);
    s.entry_length = 1;
    s.point = s.sign = 0;
    CalcShow(s, sink, CALC_ENTRY);
}

int CalcFactorial(int n) {
    int f = 1;
    for (int i = 2; i <= n && i <= 12; ++i) f *= i;
    return f;
}

void CalcEvaluate(CalcState& s, CalcSink& sink, char c) {
    if (c == 'n') return;
    const double a = CalcValue(s, CALC_ACCUMULATOR);
    const double e = CalcValue(s, CALC_ENTRY);
    double r = 0;
    CalcRegister target = CALC_ENTRY;
    bool error = false;
    switch (c) {
        case '+': r = e + a; target = CALC_ACCUMULATOR; break;
        case '-': r = a - e; target = CALC_ACCUMULATOR; break;
        case '*': r = e * a; target = CALC_ACCUMULATOR; break;
        case '/':
            target = CALC_ACCUMULATOR;
            error = e == 0;
            if (!error) r = a / e;
            break;
        case '^':
            target = CALC_ACCUMULATOR;
            error = a == 0 && e < 0;
            if (!error) r = pow(a, e);
            break;
        case '%': r = e * a * 0.01; break;
        case 'X':
            error = e == 0;
            if (!error) r = 1 / e;
            break;
        case 'S':
            error = e < 0;
            if (!error) r = sqrt(e);
            break;
        case '!':
            error = !(e >= 0) || s.point || !(e < 13);
            if (!error) r = CalcFactorial(static_cast<int>(e));
            break;
        case 'e': r = exp(e); break;
        case 'l':
            error = e <= 0;
            if (!error) r = log(e);
            break;
        case 'o':
            error = e <= 0;
            if (!error) r = log10(e);
            break;
        case 'p': r = kCalcPi; break;
        case 's': r = sin(e); break;
        case 'c': r = cos(e); break;
        case 't': r = tan(e); break;
        default: r = a; target = CALC_ACCUMULATOR; break;
    }
    if (error) r = a;
    s.sign = r < 0 ? 1 : 0;
    char text[CALC_TEXT] = {};
    // An infinite result or one that is not a number (an overflow, a negative number raised
    // to a fraction) is an error like division by zero, not a text to calculate on.
    if (!CalcFormatResult(r, text, sizeof text)) error = true;
    if (!error) {
        memcpy(s.text(target), text, CALC_TEXT);
        s.error_registers &= ~CalcErrorBit(target);
        return;
    }
    CalcClear(s, CALC_ACCUMULATOR);
    CalcClear(s, CALC_ENTRY);
    s.entry_length = 1;
    s.sign = 0;
    s.pending = 'n';
    s.result = 0;
    char* t = s.text(target);
    const char* message = sink.ErrorText();
    snprintf(t, CALC_TEXT, "%s", message ? message : "");
    s.error_registers |= CalcErrorBit(target);
}

bool CalcFormatResult(double r, char* text, size_t size) {
    if (size == 0) return false;
    text[0] = '\0';
    if (!std::isfinite(r)) return false;
    if (r == 0) r = 0.0;   // minus zero shows as 0, with a blank sign slot
    char formatted[48];
    snprintf(formatted, sizeof formatted, r < 0 ? "%.*g" : " %.*g", 16, r);
    if (strlen(formatted) >= CALC_TEXT || strlen(formatted) >= size) return false;
    char reg[CALC_TEXT] = {};
    memcpy(reg, formatted, strlen(formatted));
    CalcTrimResult(reg);
    snprintf(text, size, "%s", reg);
    return true;
}

void CalcTrimResult(char* text) {
    const int length = static_cast<int>(strnlen(text, CALC_TEXT));
    if (length < 16 || length >= CALC_TEXT || !memchr(text, '.', static_cast<size_t>(length))) return;
    const int exponent = CalcExponentAt(text);
    const int m = exponent > 0 ? exponent - 1 : length - 1;   // the mantissa's last character
    if (m < 2) return;
    // The cut characters become zeros; the first digit among them decides the rounding.
    const int first_cut = m >= kCalcCutAt ? kCalcCutAt : m;
    char rounding = 0;
    for (int i = first_cut; i <= m; ++i) {
        if (!isdigit(static_cast<unsigned char>(text[i]))) continue;
        if (!rounding) rounding = text[i];
        text[i] = '0';
    }
    bool carry = rounding >= '5';
    for (int i = first_cut - 1; carry && i >= 1; --i) {
        if (text[i] == '.') continue;
        if (!isdigit(static_cast<unsigned char>(text[i]))) break;
        if (text[i] == '9') {
            text[i] = '0';
        } else {
            ++text[i];
            carry = false;
        }
    }
    char tail[CALC_TEXT] = {};   // the exponent, "e" and on
    if (exponent > 0) snprintf(tail, sizeof tail, "%s", text + exponent);
    if (carry) {
        // A '1' goes before the first digit; the mantissa moves one place right and its last
        // character falls away.
        memmove(text + 2, text + 1, static_cast<size_t>(m - 1));
        text[1] = '1';
        if (exponent > 0) {
            // With an exponent the point goes back one place left, and the exponent rises by one
            // (at least two digits, as the C library prints it).
            char* point = static_cast<char*>(memchr(text + 2, '.', static_cast<size_t>(m - 1)));
            if (point) {
                point[0] = point[-1];
                point[-1] = '.';
            }
            const int value = atoi(tail + 1) + 1;
            snprintf(tail, sizeof tail, "e%c%02d", value < 0 ? '-' : '+', value < 0 ? -value : value);
        }
    }
    // Trailing zeros after the point go; the point stays.
    int end = m;
    const char* point = static_cast<const char*>(memchr(text + 1, '.', static_cast<size_t>(m)));
    if (point) {
        const int at = static_cast<int>(point - text);
        while (end > at && text[end] == '0') --end;
    }
    text[end + 1] = '\0';
    const size_t room = static_cast<size_t>(CALC_TEXT - (end + 1));
    if (strlen(tail) < room) memcpy(text + end + 1, tail, strlen(tail) + 1);
}

const char* CalcOutputText(const CalcState& s) {
    if ((s.error_registers & (1 << static_cast<int>(s.shown))) != 0) return "";
    const char* t = s.text(s.shown);
    return t[0] == ' ' ? t + 1 : t;
}

}  // namespace apps
