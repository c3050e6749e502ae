// The CMD and LTS tasks through an engine instance in wave-file mode: the elements the command
// scanner writes for commands given by unique prefix, in upper case, in argument groups and
// with errors; and the words the LTS task finds in fixture dictionaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/tasks.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::DeviceRoot;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::U;
using tts_test::WriteFile;

namespace {

std::mutex g_errors_mutex;
std::vector<int32_t> g_errors;
void record_error(int32_t code, intptr_t, uintptr_t, uint32_t) {
    std::lock_guard lk(g_errors_mutex);
    g_errors.push_back(code);
}

class CmdTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    TtsHandle* h = nullptr;
    void Begin(const std::vector<tts_test::DictEntry>& main) {
        {
            std::lock_guard lk(g_errors_mutex);
            g_errors.clear();
        }
        WriteFile(dir.file("main.dic"), DictionaryBytes(main));
        DictionarySetPaths("\\main.dic", "\\user.dic");
        ASSERT_TRUE(RunProgram([&] {
            TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO | TTS_OPT_CALLBACK, record_error, 0);
        }));
        ASSERT_NE(h, nullptr);
    }
    void Speak(const std::string& text) {
        ASSERT_TRUE(RunProgram([&] {
            TextToSpeechSpeak(h, U(text).c_str(), TTS_FORCE);
            TextToSpeechSync(h);
        }));
    }
    std::string Text(const char* name) {
        const auto b = ReadFile(dir.file(name));
        return std::string(b.begin(), b.end());
    }
    std::vector<int32_t> Errors() {
        std::lock_guard lk(g_errors_mutex);
        return g_errors;
    }
    void TearDown() override {
        if (h) RunProgram([&] { TextToSpeechShutdown(h); });
        DictionaryClearPaths();
    }
    // The words written into a pipe (1 CMD->LTS, 2 LTS->PH) while text is spoken, one a line.
    std::string Dump(uint32_t pipe, const std::string& text) { return tts_test::DumpPipe(h, pipe, text); }
};

TEST_F(CmdTest, CommandsByPrefixCaseAndGroups) {
    Begin({});
    struct Case {
        const char* text;
        const char* expect;   // a run of dump lines that must appear
        bool present;
    };
    const Case cases[] = {
        {"[:ra 300]", "16128 rate\n300\n", true},
        {"[:RATE 200]", "16128 rate\n200\n", true},
        {"[:np]", "16133 new_speaker\n0\n", true},
        {"[:nv]", "16133 new_speaker\n9\n", true},
        {"[:nx]", "new_speaker", false},
        {"[:n]", "new_speaker", false},
        {"[:dv ap 100 pr 50]", "24326 new_param\n3\n100\n24326 new_param\n4\n50\n", true},
        {"[:dv save]", "7943 save\n", true},
        {"[:np :ra 180]", "16133 new_speaker\n0\n16128 rate\n180\n", true},
        {"[:rate -5]", "16128 rate\n65531\n", true},
        {"[:comma 20]", "16129 cpause\n20\n", true},
        {"[:index mark 7]", "24328 index\n7\n0\n", true},
        {"[:index pause 3]", "24328 index\n3\n2\n", true},
        {"[:name betty]", "16133 new_speaker\n1\n", true},
        {"[:mode spell on]", "24324 lts_sync\n0\n16\n", true},   // carried out by the LTS task
    };
    for (const Case& c : cases) {
        const std::string out = Dump(1, std::string("[:error ignore]") + c.text);
        EXPECT_EQ(out.find(c.expect) != std::string::npos, c.present) << c.text << "\n" << out;
    }
}

TEST_F(CmdTest, BracketPhonemesInBothAlphabets) {
    Begin({});
    struct Case {
        const char* text;
        const char* expect;
    };
    const Case cases[] = {
        {"[:phoneme arpabet speak on][aa<200,20>]", "24070 aa\n200\n20\n"},
        {"[:phoneme arpabet speak on][aa<200>]", "15878 aa\n200\n"},
        {"[:phoneme arpabet speak on][hx eh]", "7708 hx\n7791 word_boundary\n7684 eh\n"},
        {"[:phoneme arpabet speak on][AX]", "7697 ax\n"},
        {"[:phoneme asky speak on][Rr]", "7695 rr\n7706 r\n"},
        // A one-letter name right before "]", after a blank or glued to the word.
        {"[:phoneme arpabet speak on][k'ae t]", "7685 ae\n7791 word_boundary\n7727 t\n"},
        {"[:phoneme arpabet speak on][b'uhk]", "7693 uh\n7729 k\n"},
    };
    for (const Case& c : cases) {
        const std::string out = Dump(1, c.text);
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.text << "\n" << out;
        EXPECT_EQ(out.find("Command error"), std::string::npos) << c.text << "\n" << out;
    }
    // Silent: nothing is sent.
    EXPECT_EQ(Dump(1, "[:phoneme arpabet silent on][aa]").find(" aa\n"), std::string::npos);
}

TEST_F(CmdTest, LookupFindsCasePairsAndAbbreviations) {
    // Codes: 1 iy, 2 ih, 3 ey, 48 d, 49 k.
    // Sorted by spelling folded to upper case.
    Begin({{0, "dr.", "\x30\x31"}, {0, "Polish", std::string("\x03", 1)}, {0, "polish", std::string("\x01", 1)}});
    const std::string upper = Dump(2, "Polish");
    const std::string lower = Dump(2, "polish");
    EXPECT_NE(upper.find("7683 ey"), std::string::npos) << upper;
    EXPECT_EQ(upper.find("7681 iy"), std::string::npos) << upper;
    EXPECT_NE(lower.find("7681 iy"), std::string::npos) << lower;
    EXPECT_EQ(lower.find("7683 ey"), std::string::npos) << lower;
    const std::string dr = Dump(2, "Dr. Smith");
    EXPECT_NE(dr.find("7728 d\n7729 k\n"), std::string::npos) << dr;
    EXPECT_EQ(dr.find("7796 ."), std::string::npos) << "kind 2: the period took part, no clause end\n" << dr;
}

TEST_F(CmdTest, UserDictionarySavedAndLoadedIsByteIdentical) {
    Begin({});
    ASSERT_EQ(TextToSpeechUserDictAdd(h, 4, "zebra", "\x30\x31"), TTS_OK);
    ASSERT_EQ(TextToSpeechUserDictAdd(h, 0, "Apple", "\x01"), TTS_OK);
    ASSERT_EQ(TextToSpeechUserDictSave(h, "\\u1.dic"), TTS_OK);
    ASSERT_EQ(TextToSpeechUnloadUserDictionary(h), TTS_OK);
    ASSERT_EQ(TextToSpeechLoadUserDictionary(h, "\\u1.dic"), TTS_OK);
    ASSERT_EQ(TextToSpeechUserDictSave(h, "\\u2.dic"), TTS_OK);
    EXPECT_EQ(ReadFile(dir.file("u1.dic")), ReadFile(dir.file("u2.dic")));
    // The user dictionary is searched first.
    EXPECT_NE(Dump(2, "zebra").find("7728 d\n7729 k\n"), std::string::npos);
}

// Each bad command in error mode "text" leaves its line in "log.txt"; the string arguments
// that would not fit the 512-byte argument ring, play names outside the device root and
// files that are no playable wave file among them.
TEST_F(CmdTest, CommandErrorsInTheErrorLog) {
    Begin({});
    WriteFile(dir.file("text.wav"), std::vector<uint8_t>{'n', 'o', ' ', 'w', 'a', 'v', 'e'});
    WriteFile(dir.file("float.wav"), tts_test::WavBytes(3, 1, 11025, 32));
    const std::string long_name(600, 'x');
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"[:play " + long_name + "]", "Command error in string value"},
        {"[:play \"" + long_name + "\"]", "Command error in string value"},
        {"[:play <" + long_name + ">]", "Command error in string value"},
        {"[:play \"..\\main.dic\"]", "Error: Unable to open file. "},
        {"[:play sub\\..\\..\\x.wav]", "Error: Unable to open file. "},
        {"[:play missing.wav]", "Error: Unable to open file. "},
        {"[:play text.wav]", "Error: Bad wave file format. "},
        {"[:play float.wav]", "Error: Unsupported wave file format. "},
        {"[:xyz]", "Command error in command"},
        {"[:n]", "Command error in command"},
        {"[:tone 6000 100]", "Command error in numeric value"},
        {"[:dv ap]", "Command error in numeric value"},
        {"[:dv save 3]", "Command error in numeric value"},
        {"[:setv 12]", "Command error in numeric value"},
        {"[:loadv -1]", "Command error in numeric value"},
        {"[:error bogus]", "Command error in string value"},
        {"[:say whisper]", "Command error in string value"},
        {"[:dial 12x]", "Command error in string value"},
        {"[:name nobody]", "Command error in string value"},
        {"[:log bogus on]", "Command error in string value"},
        {"[:log text maybe]", "Command error in parameter"},
        {"[:rate 5,6]", "Command error in parameter"},
        {"[:rate 5x]", "Command error in parameter"},
        {"[:phoneme arpabet speak on][y ]", "Command error in phoneme"},
        {"[:phoneme arpabet speak on][aa<1,2,3>]", "Command error in phoneme"},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        Speak("[:error text]" + c.text);
        const std::string log = Text("log.txt");
        ASSERT_GE(log.size(), seen) << c.text;
        EXPECT_EQ(log.substr(seen), std::string("\n[:error ") + c.error + "]") << c.text;
        seen = log.size();
    }
}

// The error modes: speak (the default) says the error text, tone plays 100 ms at 697 Hz,
// ignore and escape report nothing.
TEST_F(CmdTest, ErrorModes) {
    Begin({});
    std::string spoken;
    for (const char* p = "Command error in command"; *p; ++p)
        spoken += *p == ' ' ? std::string("32 char\n") : std::to_string(*p) + " '" + *p + "'\n";
    spoken += "11 force\n";
    struct Case {
        const char* mode;
        uint32_t pipe;
        std::string expect;
        bool present;
    };
    const Case cases[] = {
        {"", 1, spoken, true},
        {"[:error speak]", 1, spoken, true},
        {"[:error tone]", 3, "2 tone\n100\n697\n32767\n1000\n0\n", true},
        {"[:error ignore]", 1, "'C'", false},
        {"[:error ignore]", 3, "tone", false},
        {"[:error escape]", 1, "'C'", false},
        {"[:error escape]", 3, "tone", false},
    };
    for (const Case& c : cases) {
        const std::string out = Dump(c.pipe, std::string("[:error speak]") + c.mode + "[:xyz]");
        EXPECT_EQ(out.find(c.expect) != std::string::npos, c.present) << c.mode << " pipe " << c.pipe << "\n" << out;
    }
}

// Control sequences: a complete one hands its introducer on, a bad one (more than 20
// parameters, ":" inside, a private marker after a parameter) is dropped, ESC with a byte
// 64..95 is a C1 code, CAN ends a sequence and goes on, other control bytes go on inside it.
TEST_F(CmdTest, ControlSequences) {
    Begin({});
    std::string twenty = "1", twenty_one = "1";
    for (int i = 1; i < 20; ++i) twenty += ";1";
    twenty_one = twenty + ";1";
    struct Case {
        std::string seq;
        const char* between;   // the dump lines between 'a' and 'b'
    };
    const Case cases[] = {
        {"\x1b[1;2m", "155 char\n"},
        {"\x1b[" + twenty + "m", "155 char\n"},
        {"\x1b[" + twenty_one + "m", ""},
        {"\x1b[" + twenty_one + ";99999;1;1m", ""},
        {"\x1b[1:2m", ""},
        {"\x1b[1>m", ""},
        {"\x1b[?25h", "155 char\n"},
        {"\x1b" "D", "132 char\n"},
        {"\x1b" "P1;2x", "144 char\n"},
        {"\x1b[1\x18", "24 char\n"},
        {"\x1b[1\nm", "10 char\n155 char\n"},
    };
    for (const Case& c : cases) {
        const std::string out = Dump(1, "a" + c.seq + "b");
        EXPECT_NE(out.find(std::string("97 'a'\n") + c.between + "98 'b'\n"), std::string::npos) << out;
    }
}

// Say modes: word and line turn a blank or a line end into a forced clause end with a sync;
// letter spells every character, filtered letter all but control characters.
TEST_F(CmdTest, SayModes) {
    Begin({});
    auto count = [](const std::string& s, const std::string& what) {
        int n = 0;
        for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
        return n;
    };
    struct Case {
        const char* text;
        uint32_t pipe;
        const char* what;
        int times;
    };
    const Case cases[] = {
        {"[:say word]a b", 1, "97 'a'\n32 char\n11 force\n7946 sync\n32 char\n98 'b'\n", 1},
        {"[:say line]a b", 1, "11 force\n7946 sync\n", 0},
        {"[:say line]a\nb", 1, "97 'a'\n32 char\n11 force\n7946 sync\n32 char\n98 'b'\n", 1},
        {"[:say clause]a b", 1, "97 'a'\n32 char\n98 'b'\n", 1},
        {"[:say letter]a\tb", 2, "7939 last_voice\n", 3},
        {"[:say filtered_letter]a\tb", 2, "7939 last_voice\n", 2},
        {"[:say letter]a", 2, "7795 ,\n", 1},
    };
    for (const Case& c : cases) {
        const std::string out = Dump(c.pipe, std::string(c.text) + "[:say clause]");
        EXPECT_EQ(count(out, c.what), c.times) << c.text << "\n" << out;
    }
    // 41 white-space characters in a row end the clause by force; 40 do not. The force that
    // counts stands between the two letters: the speak call adds one after the text anyway.
    auto forced_between = [](const std::string& out) {
        const size_t b = out.find("98 'b'\n");
        const size_t force = out.find("11 force\n", out.find("97 'a'\n"));
        return b != std::string::npos && force < b;
    };
    const std::string forced = Dump(1, "a" + std::string(41, ' ') + "b");
    EXPECT_TRUE(forced_between(forced)) << forced;
    const std::string not_forced = Dump(1, "a" + std::string(40, ' ') + "b");
    EXPECT_FALSE(forced_between(not_forced)) << not_forced;
}

// "loadv" keeps the text up to "]" for "setv" to replay; a text that does not fit the slot's
// 59 bytes is refused and the slot keeps what it held.
TEST_F(CmdTest, VoiceDefinitionSlots) {
    Begin({});
    Speak("[:error ignore][:loadv 1][:ra 222]");
    EXPECT_NE(Dump(1, "[:setv 1]").find("16128 rate\n222\n"), std::string::npos);
    std::string too_long = "[:ra 333";
    while (too_long.size() < 60) too_long += " :ra 333";
    Speak("[:error text][:loadv 1]" + too_long + "]");
    EXPECT_NE(Text("log.txt").find("[:error Command error in string value]"), std::string::npos);
    std::string replay = Dump(1, "[:setv 1]");
    EXPECT_NE(replay.find("16128 rate\n222\n"), std::string::npos) << replay;
    EXPECT_EQ(replay.find("333"), std::string::npos) << replay;
    // An unclosed definition ends with the text; the next text is read as text again.
    ASSERT_TRUE(RunProgram([&] { TextToSpeechSpeak(h, U("[:loadv 1][:ra 444").c_str(), TTS_FORCE); }));
    replay = Dump(1, "[:setv 1] x");
    EXPECT_NE(replay.find("16128 rate\n222\n"), std::string::npos) << replay;
    EXPECT_NE(replay.find("120 'x'\n"), std::string::npos) << replay;
}

// Voice 9 is the user voice: voice 0's definition until "save" keeps another one.
TEST_F(CmdTest, VoiceNineIsTheUserVoice) {
    Begin({});
    auto params = [&] {
        std::unique_ptr<TtsSpeakerParams> p;
        EXPECT_EQ(TextToSpeechGetSpeakerParams(h, &p), TTS_OK);
        return p;
    };
    Speak("[:nb][:nv]");
    uint32_t voice = 0;
    EXPECT_EQ(TextToSpeechGetSpeaker(h, &voice), TTS_OK);
    EXPECT_EQ(voice, 9u);
    auto p = params();
    ASSERT_TRUE(p);
    EXPECT_EQ(std::memcmp(p->current, PhDefaultSpeaker(0), sizeof p->current), 0);
    EXPECT_EQ(std::memcmp(p->defaults, PhDefaultSpeaker(0), sizeof p->defaults), 0);
    Speak("[:nb][:dv ap 150][:dv save][:np][:nv]");
    p = params();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->current[3], 150);
    EXPECT_EQ(p->current[4], PhDefaultSpeaker(1)[4]) << "betty's pr came along";
}

// The text log takes the text while a kind is on; the debug log the console traces; a log
// that cannot be opened reports error 5.
TEST_F(CmdTest, LogKinds) {
    Begin({});
    Speak("[:log text on]hello[:log text off] not this");
    EXPECT_NE(Text("log.txt").find("hello"), std::string::npos);
    EXPECT_EQ(Text("log.txt").find("not this"), std::string::npos);
    Speak("[:log text set]again[:log text off]");
    EXPECT_NE(Text("log.txt").find("again"), std::string::npos);
    EXPECT_EQ(h->output_mode.load(), TTS_MODE_NONE) << "back to the output mode before the log";
    std::filesystem::remove(dir.file("log.txt"));
    std::filesystem::create_directory(dir.file("log.txt"));
    Speak("[:log text on]x");
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], 5);
}

// The trace switches, read back from the debug log.
TEST_F(CmdTest, TraceSwitches) {
    Begin({{4, "cat", "\x31"}, {0, "dog", "\x30"}});
    struct Case {
        const char* text;
        const char* file;
        const char* expect;
    };
    const Case cases[] = {
        {"[:debug 8001]ab", "dbglog.txt", "\nCMD input:a(61)"},
        {"[:debug 8fff]", "dbglog.txt", "CMD debug switch description:\n8001 -- Incoming data string"},
        {"[:debug 4fff]ab", "dbglog.txt", "LTS debug switch description:\n4001 -- Incoming data string"},
        {"[:debug 2fff]", "dbglog.txt", "PH debug switch description:\n2001 -- Incoming PH code"},
        {"[:debug 4001]ab", "dbglog.txt", "\nLTS input:a(61)"},
        {"[:debug 4001]ab", "output.log", "LTS Input: -- a(61)b(62)\n"},
        {"[:debug 4002]cat", "dbglog.txt", "\n(1)"},
        {"[:debug 4002]ab", "dbglog.txt", "\n(0)"},
        {"[:debug 4008]ab", "dbglog.txt", "\nWord Miss-hit:a(61)b(62)"},
        {"[:debug 4008]ab", "output.log", "Word Miss-hit -- a(61)b(62)\n"},
        {"[:debug 4010]zz", "dbglog.txt", "ls_dict_find_word:  miss \n"},
        {"[:debug 4010]cat", "dbglog.txt", "ls_dict_find_word:  HIT complete.\n"},
        {"[:debug 4040]cat", "dbglog.txt", "\nFC(1)(00000004)"},
        {"[:debug 4200][:ra 300]", "dbglog.txt", "[rate]"},
        {"[:debug 2001][:phoneme arpabet speak on][aa]", "dbglog.txt", "\n(0-30--6-aa)"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("output.log"));
        Speak(std::string("[:log dbglog on]") + c.text + " [:debug 0][:log dbglog off]");
        EXPECT_NE(Text(c.file).find(c.expect), std::string::npos) << c.text << "\n" << Text(c.file);
    }
    // The drain switches let only syncs through; 2800 writes no frames to the VTM.
    struct Drain {
        const char* text;
        uint32_t pipe;
        const char* after;
        const char* absent;
    };
    const Drain drains[] = {
        {"[:debug 8800][:ra 300][:debug 0]", 1, "", "16128 rate"},
        {"[:debug 4800][:ra 300][:debug 0]", 2, "", "16128 rate"},
        {"[:debug 2800][:phoneme arpabet speak on][aa]", 3, "", "0 frame\n"},
    };
    for (const Drain& d : drains) {
        const std::string out = Dump(d.pipe, d.text);
        const size_t from = out.find(d.after);
        ASSERT_NE(from, std::string::npos) << d.text << "\n" << out;
        EXPECT_EQ(out.find(d.absent, from), std::string::npos) << d.text << "\n" << out;
        Speak("[:debug 0]");
    }
}

// A clause holds 300 positions: a comma ends it before it overflows, and from position 275 on
// a word boundary becomes a comma. No phoneme is lost.
TEST_F(CmdTest, LongClausesAreCutWithACommaAt300Positions) {
    Begin({});
    auto frames = [](const std::string& out, bool before_first_flush) {
        int n = 0;
        for (size_t at = 0; (at = out.find('\n', at)) != std::string::npos; ++at) {
            if (out.compare(at + 1, 8, "0 frame\n") == 0) ++n;
            if (before_first_flush && out.compare(at + 1, 9, "11 flush\n") == 0) break;
        }
        return n;
    };
    std::string joined = "[:phoneme arpabet speak on][", spaced = joined;
    for (int i = 0; i < 320; ++i) joined += "aa<64>";
    for (int i = 0; i < 200; ++i) spaced += i ? " aa<64>" : "aa<64>";
    joined += "]";
    spaced += "]";
    // Each phoneme is ten frames (two positions with its duration); a clause also has one
    // frame of its initial pause and the pause after its end: 13 frames after the comma of a
    // cut, 72 after a period. The last frame of a clause is sent with the next clause (after
    // the end word), so b also begins with the frame a held back.
    const std::string a = "\n" + Dump(3, joined);
    EXPECT_EQ(frames(a, true), 1 + 297 * 10 + 13 - 1);
    EXPECT_EQ(frames(a, false), (1 + 297 * 10 + 13) + (1 + 23 * 10 + 72) - 1);
    const std::string b = "\n" + Dump(3, spaced);
    EXPECT_EQ(frames(b, true), 1 + (1 + 138 * 10 + 13) - 1);
    EXPECT_EQ(frames(b, false), 1 + (1 + 138 * 10 + 13) + (1 + 62 * 10 + 72) - 1);
}

// The neighbour of a capitalisation pair is looked for only inside the dictionary: a hit on
// the first or the last entry stays that entry.
TEST_F(CmdTest, CapitalisationNeighbourStaysInsideTheDictionary) {
    Begin({{0, "kiwi", "\x31"}, {0, "Polish", std::string("\x03", 1)}});
    EXPECT_NE(Dump(2, "Kiwi").find("7729 k\n"), std::string::npos);
    EXPECT_NE(Dump(2, "POLISH").find("7683 ey\n"), std::string::npos);
}

// The query wrapper's dictionary operations: an entry's text, the main dictionary's index of
// a spelling, the user dictionary's listing.
TEST_F(CmdTest, DictionaryQueries) {
    Begin({{0, "cat", "\x31"}, {0, "dog", "\x30"}});
    ASSERT_EQ(TextToSpeechUserDictAdd(h, 0, "zebra", "\x30\x31"), TTS_OK);
    ASSERT_EQ(TextToSpeechUserDictAdd(h, 0, "apple", "\x01"), TTS_OK);
    uint8_t b[64] = {1, 0, 0, 0};
    const std::string zebra("zebra\0d k\0", 10);
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 5, b, 9), -10) << "too small";
    ASSERT_EQ(TextToSpeechUserDictQuery(h, 5, b, sizeof b), 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 10), zebra);
    const uint8_t past[4] = {2, 0, 0, 0};
    std::memcpy(b, past, 4);
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 5, b, sizeof b), -1);
    struct Find {
        const char* spelling;
        int32_t index;
    };
    for (const Find& f : {Find{"cat", 0}, Find{"dog", 1}, Find{"Dog", -1}, Find{"cow", -1}}) {
        std::strcpy(reinterpret_cast<char*>(b), f.spelling);
        EXPECT_EQ(TextToSpeechUserDictQuery(h, 6, b, sizeof b), f.index) << f.spelling;
    }
    std::strcpy(reinterpret_cast<char*>(b), "\\list.txt");
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 7, b, sizeof b), 0);
    EXPECT_EQ(Text("list.txt"), "Total user dictionary entries: 2\n\napple, iy, i\nzebra, d k, dk\n");
    std::memset(b, 'x', sizeof b);
    EXPECT_EQ(TextToSpeechUserDictQuery(h, 6, b, sizeof b), -1) << "no NUL";
}

// A voice chosen through the interface is applied by the PH task before its next element.
TEST_F(CmdTest, InterfaceVoiceChangeReachesThePhTask) {
    Begin({});
    ASSERT_EQ(TextToSpeechSetSpeaker(h, 2), TTS_OK);
    Speak("[:phoneme on][aa]");
    std::unique_ptr<TtsSpeakerParams> p;
    ASSERT_EQ(TextToSpeechGetSpeakerParams(h, &p), TTS_OK);
    EXPECT_EQ(std::memcmp(p->current, PhDefaultSpeaker(2), sizeof p->current), 0);
    EXPECT_EQ(h->kernel->pending_change.load(), 0u);
}

// The phoneme and symbol codes of an LTS->PH dump, each followed by a blank.
std::string Codes(const std::string& dump) {
    std::string out;
    for (size_t at = 0; at < dump.size();) {
        const size_t eol = dump.find('\n', at);
        const unsigned long w = std::strtoul(dump.c_str() + at, nullptr, 10);
        if (dump.find(' ', at) < eol && w >= 7680 && w < 7680 + 121) out += std::to_string(w - 7680) + " ";
        at = eol == std::string::npos ? dump.size() : eol + 1;
    }
    return out;
}

// "st" and "dr" become a title or a street by the word after them; amounts of money read
// the amount, the currency word and the cents (the number reader's own codes are not
// written yet).
TEST_F(CmdTest, StreetsTitlesAndMoney) {
    Begin({{0, "million", "\x1f"}});
    const std::string saint = "41 3 32 47 ", street = "41 47 26 102 1 47 ", doctor = "48 6 49 47 15 ",
                      drive = "48 26 103 7 38 ", dollar = "48 103 6 27 15 ", pound = "45 103 8 32 48 ",
                      and_ = "111 113 4 32 48 111 ", cent = "41 103 4 32 47 ", pence = "45 103 4 32 41 ";
    struct Case {
        const char* text;
        std::string expect;
        std::string absent;
    };
    const Case cases[] = {
        {"St Paul", saint, street},
        {"Main St", street, saint},
        {"Elm St Dr", street, saint},
        {"dr smith", doctor, drive},
        {"the dr is", drive, doctor},
        {"Dr. Smith", doctor, "116 "},
        {"$3.50", "39 26 103 1 " + dollar + "42 " + and_ + "37 103 2 37 47 1 " + cent + "41 ", "116 "},
        {"$1", dollar, dollar + "42 "},
        {"$3.00", dollar + "42 ", and_},
        {"$3.5", dollar + "42 ", cent},
        {"$5 million.", "31 " + dollar + "42 116 ", "x"},
        {"\xa3" "2.05", pound + "42 " + and_ + "42 103 1 26 11 111 37 103 7 38 " + pence, "x"},
        {"-$5", dollar + "42 ", "116 "},
        {"$-5", dollar + "42 ", "116 "},
        // Spelled, sign by sign: "dash dollar dash five", "dollar one e five".
        {"-$-5", "48 103 5 43 111 48 103 6 27 15 111 48 103 5 43 111 ", dollar + "42 "},
        {"$1e5", "24 103 9 32 111 103 1 111 ", dollar + "42 "},
        {"$", "", dollar + "42 "},   // spelled: the sign's name, never an amount
    };
    for (const Case& c : cases) {
        const std::string codes = " " + Codes(Dump(2, c.text));
        EXPECT_NE(codes.find(" " + c.expect), std::string::npos) << c.text << ":" << codes;
        EXPECT_EQ(codes.find(" " + c.absent), std::string::npos) << c.text << ":" << codes;
    }
}

}  // namespace
