// The speech text composition: words replaced from the pronunciation dictionary, punctuation
// and spacing tidied, texts cut into blocks; the auditory prompts' composition; the Euro
// rewrite.
#include <cstring>
#include <string>

#include "speech_test_util.h"

namespace {

using speech_test::SpeechFixture;

class SpeechText : public SpeechFixture {
protected:
    // What the queue was given for a text spoken and ended (the texts of the blocks put, one
    // per line), starting from an empty queue.
    std::string Spoken(const std::string& text, int synth = 0) {
        speech::SpeechQueueReset();
        speech::SpeechInit();
        speech::synthState.ActiveSynth = synth;
        Lines();
        speech::SpeakString(text.c_str());
        speech::SpeechFlush(1);
        return Texts();
    }
    // The texts of the blocks put since the last look, "FLAGS TEXT" a line.
    std::string Texts() {
        std::string out, lines = Lines({"speech put "});
        for (size_t at = 0; at < lines.size();) {
            const size_t end = lines.find('\n', at);
            const std::string line = lines.substr(at, end - at);
            out += line.substr(11, 4) + " " + line.substr(16) + "\n";
            at = end + 1;
        }
        return out;
    }
};

TEST_F(SpeechText, PunctuationAndSpacingAreTidied) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"item.5", "0xA3 \"item .5\""},          // a decimal point after a word is spoken apart
        {"3.5", "0xA1 \"3.5\""},                 // ... not after a digit
        {"a,b", "0xA1 \"a, b\""},                // a blank after a comma
        {"1,000", "0xA1 \"1,000\""},             // ... not between digits
        {"say \"a,\"", "0xA3 \"say \\x22a,\\x22\""},
        {"hello .", "0xA3 \"hello.\""},          // blanks before a full stop are removed
        {"yes  ?", "0xA1 \"yes?\""},
        {"Hi!there", "0xA3 \"Hi! there\""},      // a blank after a sentence end
        {"end.", "0xA1 \"end.\""},
        {"\xABx\xBB", "0xA1 \", x,\""},          // guillemets are spoken as commas
        {"\xA3" "5 \xBD\xB0\xA2", "0xA3 \"\\xA35 \\xBD\\xB0\\xA2\""},   // signs go to the synthesizer
        {"a\x81" "b\xAD" "c", "0xA1 \"a b c\""},   // undefined codes and the soft hyphen become blanks
        {"a\x01" "b", "0xA1 \"a b\""},           // control characters become blanks
        {"a\x1B" "b", "0xA1 \"ab\""},            // ESC is dropped under the built-in engine
        {"Mr.", "0xA1 \"Mr. \""},                // a short form keeps its full stop apart
        {"I met Mr.", "0xA3 \"I met Mr. \""},
        {"the end.", "0xA3 \"the end.\""},
        {"abcde", "0xA1 \"abcde\""},             // 5 bytes inline, 6 by pointer
        {"abcdef", "0xA3 \"abcdef\""},
    };
    for (const auto& c : cases) EXPECT_EQ(Spoken(c.text), std::string(c.want) + "\n") << c.text;
}

TEST_F(SpeechText, WordsAreReplacedFromTheDictionary) {
    Dict("HELLO", "hullo");
    Dict("UM", "");
    Dict("SAPI", "sappy");
    struct Case {
        const char* text;
        int synth;
        const char* want;
    } cases[] = {
        {"hello world", 0, "0xA3 \"hullo world\""},
        {"Hello, world", 0, "0xA3 \"hullo, world\""},   // looked up in capitals
        {"um yes", 0, "0xA1 \" yes\""},                  // an empty entry makes the word silent
        {"say hello", 0, "0xA3 \"say hullo\""},
        {"a\xA0hello hello", 0, "0xA3 \"a hello hello\""},   // none after a no-break space
        {"[:sapi hello] hello", 0, "0xA3 \"[:sapi hello] hullo\""},   // an in-text command is left alone
        {"[:sapi hello] hello", 1, "0xA3 \"[:sappy hullo] hullo\""},  // ... other synthesizers have none
        {"[:sapi hello] hello", 2, "0xA3 \"[:sappy hullo] hullo\""},
    };
    for (const auto& c : cases) {
        speech::SpeechNoLookup = 0;
        EXPECT_EQ(Spoken(c.text, c.synth), std::string(c.want) + "\n") << c.text << " synth " << c.synth;
    }
    speech::SpeechNoLookup = 1;
    EXPECT_EQ(Spoken("hello"), "0xA1 \"hello\"\n") << "no lookup while the message output says so";
    speech::SpeechNoLookup = 0;
}

TEST_F(SpeechText, LongTextsAreCutIntoBlocksOfOneUtterance) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "word" + std::to_string(i) + " ";
    const std::string got = Spoken(text);
    // First block first, the last one last, every one by pointer; together the whole text.
    std::string joined;
    int blocks = 0;
    std::string flags;
    for (size_t at = 0; at < got.size();) {
        const size_t end = got.find('\n', at);
        const std::string line = got.substr(at, end - at);
        flags += line.substr(0, 4) + " ";
        joined += line.substr(6, line.size() - 7);
        ++blocks;
        at = end + 1;
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(flags, "0xA2 0x22 0x23 ");
}

TEST_F(SpeechText, AVerticalTabEndsTheUtteranceAtOnce) {
    EXPECT_EQ(Spoken("first\x0Bsecond"), "0xA3 \"first\\x0B\"\n0xA3 \"second\"\n");
}

TEST_F(SpeechText, TheEngineCommandForAUserVoiceIsKeptOnlyWhenTheMainVoiceIsOne) {
    EXPECT_EQ(Spoken("[:nv]hi"), "0xA3 \"[:np]hi\"\n");
    strcpy(speech::synthState.VoicePrefix[0], "[:nv :rate 180]");
    EXPECT_EQ(Spoken("[:nv]hi"), "0xA3 \"[:nv]hi\"\n");
}

// Function elements in a stored message are not spoken, their parameter texts included.
TEST_F(SpeechText, FunctionElementsAndTheirParametersAreSkipped) {
    struct Case {
        const char* what;
        std::string message;
        const char* want;
    } cases[] = {
        {"a page set by name", std::string("Go \xA4\x8C(Food)now"), "0xA3 \"Go now\""},
        {"a code alone", std::string("a\xA4\x34" "b"), "0xA1 \"ab\""},
        {"one argument byte", std::string("a\xA5\x50\x41" "b"), "0xA1 \"ab\""},
        {"two argument bytes", std::string("a\xA6\x50\x41\x42" "b"), "0xA1 \"ab\""},
        {"a parameter without its end", std::string("a \xA4\x8C(Food"), "0xA3 \"a (Food\""},   // read as text
        {"an element cut by the end", std::string("ab\xA6\x50"), "0xA1 \"ab\""},
    };
    for (const auto& c : cases) {
        speech::SpeechQueueReset();
        speech::SpeechInit();
        Lines();
        speech::SpeakRangeSkipIcons(c.message.data(), c.message.data() + c.message.size());
        EXPECT_EQ(Texts(), std::string(c.want) + "\n") << c.what;
    }
}

TEST_F(SpeechText, GuillemetsBecomeCommas) {
    speech::SpeechAddChar('x');
    speech::SpeechAddChar(0xAB);
    speech::SpeechAddChar('y');
    speech::SpeechAddChar(0xBB);
    speech::SpeechFlush(1);
    EXPECT_EQ(Texts(), "0xA1 \"x, y,\"\n");
}

TEST_F(SpeechText, SpeakRangeAddsABlankAndEndsTheUtterance) {
    const char text[] = "abcXYZ";
    speech::SpeakRange(text, text + 2);
    EXPECT_EQ(Texts(), "0xA1 \"abc \"\n");
}

TEST_F(SpeechText, PromptsAreComposedWithTheirOwnWordRules) {
    Dict("hello", "hullo");   // looked up as written
    Dict("HELLO", "HULLO");
    struct Case {
        std::string text;
        int synth;
        const char* want;
    } cases[] = {
        {"hello world", 0, "0xAF \"hullo world\""},
        {"Hello", 0, "0xAF \"Hello\""},                           // no case conversion
        {"say [hello] hello", 0, "0xAF \"say [hello] hullo\""},   // a command is copied
        {"say [hello hello", 1, "0xAF \"say [hullo hullo\""},     // ... only under the built-in engine
        {"x\xA0hello hello", 0, "0xAF \"x [:pr al]hello [:pr al]hello\""},   // pronounced as written
        {"x\xA0hello", 1, "0xAF \"x hullo\""},
        {std::string(200, 'a') + " end", 0, nullptr},
    };
    for (const auto& c : cases) {
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = c.synth;
        Lines();
        speech::SpeakPrompt(Scratch(c.text));
        const std::string got = Texts();
        if (c.want) {
            EXPECT_EQ(got, std::string(c.want) + "\n") << c.text;
        } else {
            EXPECT_EQ(got, "0xAF \"" + std::string(175, 'a') + "\"\n") << "cut at 175";
        }
        EXPECT_EQ(access_methods::PromptSpeaking.load(), 1);
    }
}

TEST(EuroSign, TheAmountComesBeforeTheWord) {
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"\x80" "12", "12 Euros"},
        {"5\x80", "5 Euros"},
        {"\x80" "12.50.", "12.50 Euros."},
        {"pay \x80" "3, now", "pay 3 Euros, now"},
        {"a \x80 sign", "a  Euro sign"},
        {"\x80" "1 and \x80" "2", "1 Euros and 2 Euros"},
        {"no sign", "no sign"},
    };
    for (const auto& c : cases) {
        char buf[64];
        strcpy(buf, c.text);
        speech::ExpandEuroSign(buf, sizeof buf);
        EXPECT_STREQ(buf, c.want) << c.text;
    }
}

// The rewrite is checked against the buffer it writes: a text that would not fit stays as
// it was, and nothing is written past the buffer.
TEST(EuroSign, ARewriteThatDoesNotFitLeavesTheTextAlone) {
    frame::bReportingOff = 1;
    char buf[20];
    memset(buf, 'X', sizeof buf);
    strcpy(buf, "\x80" "1234567890");
    char guard[8];
    memset(guard, 'G', sizeof guard);
    speech::ExpandEuroSign(buf, 16);   // "1234567890 Euros" needs 17 bytes
    EXPECT_STREQ(buf, "\x80" "1234567890");
    EXPECT_EQ(buf[16], 'X');
    EXPECT_EQ(std::string(guard, 8), "GGGGGGGG");
    frame::bReportingOff = 0;
}

TEST(IntToDigits, WritesTheDigitsWithoutAnEnd) {
    struct Case {
        int n;
        const char* want;
    } cases[] = {{0, "0"}, {7, "7"}, {175, "175"}, {2147483647, "2147483647"}, {-5, "0"}};
    for (const auto& c : cases) {
        char out[16];
        memset(out, '#', sizeof out);
        const int n = speech::IntToDigits(c.n, out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.want);
        EXPECT_EQ(out[n], '#');
    }
}

}  // namespace
