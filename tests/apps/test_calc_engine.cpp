// The calculator's engine: result formatting and trimming, key sequences as a person presses
// them, errors, and the text OK hands to the message window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "apps/calc_engine.h"
#include "ui/prompts.h"

namespace {

using apps::CalcState;

// Records what the engine shows and says.
class RecordingSink final : public apps::CalcSink {
public:
    std::vector<std::string> shown, spoken;
    bool speech = false;
    void Show(const char* text) override { shown.emplace_back(text); }
    void SpeakPrompt(int prompt) override { spoken.push_back("#" + std::to_string(prompt)); }
    void SpeakText(const char* text) override { spoken.emplace_back(text); }
    bool SpeechOn() const override { return speech; }
    const char* ErrorText() const override { return "-ERROR-"; }
};

// Presses keys as build/apptool names them: '~' sign, '<' delete, 'C' clear, 'A' all clear.
void Press(CalcState& s, RecordingSink& sink, const std::string& keys) {
    for (char c : keys) {
        switch (c) {
            case '~': apps::CalcSignKey(s, sink); break;
            case '<': apps::CalcDeleteKey(s, sink); break;
            case 'C': apps::CalcClearKey(s, sink); break;
            case 'A': apps::CalcAllClearKey(s, sink); break;
            default: apps::CalcPress(s, sink, c); break;
        }
    }
}

struct CalcRun {
    CalcState state;
    RecordingSink sink;
    explicit CalcRun(const std::string& keys) {
        apps::CalcReset(state);
        Press(state, sink, keys);
    }
    std::string last() const { return sink.shown.empty() ? "" : sink.shown.back(); }
};

TEST(CalcKeys, TheTableFromDataGivesTheKeyCharacters) {
    EXPECT_STREQ(apps::CalcKeyChars, " 0123456789.+-*/=%X^!elopsctS");
    EXPECT_STREQ(apps::CalcKeyFaces[0].label, "\xA4");
    EXPECT_STREQ(apps::CalcKeyFaces[14].label, "\xD7");
    EXPECT_STREQ(apps::CalcKeyFaces[15].label, "\xF7");
    EXPECT_EQ(apps::CalcKeyFaces[28].label_prompt, ui::PROMPT_SQUARE_ROOT);
    EXPECT_EQ(apps::CalcKeyFaces[31].label_prompt, ui::PROMPT_ALL_CLEAR);
    EXPECT_EQ(apps::CalcKeyFaces[5].spoken, apps::CALC_SPEAK_LABEL);
    EXPECT_EQ(apps::CalcKeyFaces[16].spoken, ui::PROMPT_EQUALS);
    EXPECT_EQ(apps::CalcKeyFaces[29].spoken, 0);
}

TEST(CalcTrimResult, CutsTheMantissaAndRoundsHalfUp) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {" 0.3333333333333333", " 0.333333333333"},
        {" 0.6666666666666666", " 0.666666666667"},
        {" 1.414213562373095", " 1.414213562373"},
        // A carry through every digit puts a 1 in front and keeps the sign slot.
        {" 99.99999999999999", " 100."},
        {"-99.99999999999999", "-100."},
        // With an exponent the point stays behind the first digit and the exponent rises.
        {" 9.999999999999999e-05", " 1.e-04"},
        {" 9.999999999999999e+09", " 1.e+10"},
        {" 9.999999999999999e+99", " 1.e+100"},
        {"-9.999999999999999e-100", "-1.e-99"},
        // A cut before the point keeps the magnitude.
        {" 123456789012345.6", " 123456789012350."},
        {" 12345678901234.56", " 12345678901235."},
        {" 999999999999999.6", " 1000000000000000."},
        // Short texts and whole numbers stay as they are.
        {" 0.3", " 0.3"},
        {" 1234567890123456", " 1234567890123456"},
        {" 1.5e-300", " 1.5e-300"},
        // A short mantissa before a long exponent loses its last digit.
        {" 1.234567890123e-05", " 1.23456789012e-05"},
    };
    for (const Case& c : cases) {
        char text[apps::CALC_TEXT] = {};
        strncpy(text, c.in, sizeof text - 1);
        apps::CalcTrimResult(text);
        EXPECT_STREQ(text, c.out) << c.in;
    }
}

TEST(CalcFormatResult, FormatsTheDoubleAndRefusesWhatIsNoNumber) {
    char text[apps::CALC_TEXT];
    ASSERT_TRUE(apps::CalcFormatResult(1.0 / 3.0, text, sizeof text));
    EXPECT_STREQ(text, " 0.333333333333");
    ASSERT_TRUE(apps::CalcFormatResult(-2.5, text, sizeof text));
    EXPECT_STREQ(text, "-2.5");
    ASSERT_TRUE(apps::CalcFormatResult(-0.0, text, sizeof text));
    EXPECT_STREQ(text, " 0");
    ASSERT_TRUE(apps::CalcFormatResult(9.999999999999999e-5, text, sizeof text));
    EXPECT_STREQ(text, " 1.e-04");
    ASSERT_TRUE(apps::CalcFormatResult(-4.940656458412465e-324, text, sizeof text));
    EXPECT_STREQ(text, "-4.940656458412e-324");
    ASSERT_TRUE(apps::CalcFormatResult(1.7976931348623157e308, text, sizeof text));
    EXPECT_STREQ(text, " 1.797693134862e+308");
    EXPECT_FALSE(apps::CalcFormatResult(HUGE_VAL, text, sizeof text));
    EXPECT_FALSE(apps::CalcFormatResult(-HUGE_VAL, text, sizeof text));
    EXPECT_FALSE(apps::CalcFormatResult(std::numeric_limits<double>::quiet_NaN(), text, sizeof text));
}

TEST(CalcPress, KeySequencesShowWhatAPocketCalculatorShows) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"=", " 0"},
        {"7=", " 0"},                     // nothing pending: "=" shows the accumulator
        {"2+3*4=", " 20"},                // strictly left to right
        {"2+3=", " 5"},
        {"2+3==", " 8"},                  // "=" again repeats the last operation
        {"200+10%=", " 220"},
        {"9S", " 3"},
        {"1/3=", " 0.333333333333"},
        {"2S", " 1.414213562373"},
        {"2/3=", " 0.666666666667"},
        {".1+.2=", " 0.3"},
        {"05", " 05"},                    // a typed leading zero stays
        {"7/2=!", " 6"},                  // a fractional result is truncated for n!
        {"12!", " 479001600"},
        {"2*3=.5+1=", " 1.5"},            // a point after a result starts a new calculation
        {"~5", "-5"},                     // the sign before the first digit
        {"5-8=", "-3"},
        {"5-8=~", " 3"},                  // the sign after "=" negates the result
        {"p", " 3.141592653"},
        {"1/100000000000000~+100=", " 100."},
        {"123456789012345+.6=", " 123456789012350."},
        {"12345678901234+.56=", " 12345678901235."},
        {"0~*5=", " 0"},                  // minus zero shows as 0
        {"2^10=", " 1024"},
        {"100o", " 2"},
        {"1e", " 2.718281828459"},
        {"0c", " 1"},
        {"4X", " 0.25"},
        // Typing stops after 15 characters; a point may still follow as the 16th.
        {"1234567890123456789", " 123456789012345"},
        {"123456789012345.", " 123456789012345."},
        {"123456789012345.6", " 123456789012345."},
        // Delete: back to 0 when every typed character is gone.
        {"12<", " 1"},
        {"12<<", " 0"},
        {"12<<<", " 0"},
        {"0.<5", " 5"},
        {"1.<.5", " 1.5"},
        // Clear keeps the pending operation; after a result it clears everything.
        {"5+3C4=", " 9"},
        {"5+3=C", " 0"},
        {"5+3=C2=", " 0"},
        {"5+3A2=", " 0"},
    };
    for (const Case& c : cases) {
        CalcRun r(c.keys);
        EXPECT_EQ(r.last(), c.shown) << c.keys;
    }
}

TEST(CalcPress, ClearingAfterALongResultLeavesNoOldDigits) {
    CalcRun r("1/3=A");
    Press(r.state, r.sink, "123456789012345");
    EXPECT_EQ(r.last(), " 123456789012345");
    CalcRun r2("1/3=");
    Press(r2.state, r2.sink, "12");
    EXPECT_EQ(r2.last(), " 12");
}

TEST(CalcEvaluate, ErrorsClearBothRegistersAndShowTheErrorText) {
    const char* errors[] = {
        "1/0=",             // division by zero
        "0X",               // reciprocal of zero
        "~4S",              // square root of a negative number
        "0l", "~2o",        // logarithms of zero and of a negative number
        "0^1~=",            // 0 raised to a negative power
        "5.!", "13!", "~1!",// factorials of a typed point, of 13, of a negative number
        "1000e",            // exp overflows to infinity
        "10^308=*10=",      // an overflow to plus infinity
        "10^308=~*10=",     // and to minus infinity
        "2~^.5=",           // not a number: a negative number raised to a fraction
    };
    for (const char* keys : errors) {
        CalcRun r(keys);
        EXPECT_EQ(r.last(), "-ERROR-") << keys;
        EXPECT_EQ(r.state.pending, 'n') << keys;
        EXPECT_STREQ(apps::CalcOutputText(r.state), "") << keys;
    }
}

TEST(CalcEvaluate, TheErrorReadsAsZeroAndTheNextKeysGiveAClearResult) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"1/0=+", " 0"},
        {"1/0+5=", " 5"},
        {"1/0=5", " 5"},
        {"0X+", " 0"},       // a copy of the error text is a cleared register
        {"0X+3=", " 3"},
        {"0X~", "-0"},       // the sign key gives 0 its sign, not the error text
        {"0X~~", " 0"},
        {"1/0=<", "-ERROR-"},// delete has nothing typed to delete
        {"0XS", " 0"},
        {"1/0=C", " 0"},
    };
    for (const Case& c : cases) {
        CalcRun r(c.keys);
        EXPECT_EQ(r.last(), c.shown) << c.keys;
    }
}

TEST(CalcOutputText, HandsOverTheShownNumberWithoutABlankSignSlot) {
    EXPECT_STREQ(apps::CalcOutputText(CalcRun("2+3*4=").state), "20");
    EXPECT_STREQ(apps::CalcOutputText(CalcRun("5-8=").state), "-3");
    EXPECT_STREQ(apps::CalcOutputText(CalcRun("").state), "0");
    EXPECT_STREQ(apps::CalcOutputText(CalcRun("1.5").state), "1.5");
}

TEST(CalcPress, SpeaksEqualsAndTheResultWhenSpeechIsOn) {
    CalcState s;
    apps::CalcReset(s);
    RecordingSink sink;
    sink.speech = true;
    Press(s, sink, "2+3*");
    EXPECT_EQ(sink.spoken, (std::vector<std::string>{"#" + std::to_string(ui::PROMPT_EQUALS), " 5"}));
    sink.spoken.clear();
    Press(s, sink, "~");
    EXPECT_EQ(sink.spoken, (std::vector<std::string>{"#" + std::to_string(ui::PROMPT_NEGATIVE)}));
    sink.speech = false;
    sink.spoken.clear();
    Press(s, sink, "4=S~");
    EXPECT_TRUE(sink.spoken.empty());
}

TEST(CalcFactorial, IsExactUpToTwelve) {
    EXPECT_EQ(apps::CalcFactorial(0), 1);
    EXPECT_EQ(apps::CalcFactorial(1), 1);
    EXPECT_EQ(apps::CalcFactorial(5), 120);
    EXPECT_EQ(apps::CalcFactorial(12), 479001600);
}

}  // namespace
