// The CMD and LTS tasks through an engine instance in wave-file mode: the elements the command
// scanner writes for commands given by unique prefix, in upper case, in argument groups and
// with errors; and the words the LTS task finds in fixture dictionaries.
#include <gtest/gtest.h>

#include <cstdio>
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

class CmdTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    TtsHandle* h = nullptr;
    void Begin(const std::vector<tts_test::DictEntry>& main) {
        WriteFile(dir.file("main.dic"), DictionaryBytes(main));
        DictionarySetPaths("\\main.dic", "\\user.dic");
        ASSERT_TRUE(RunProgram([&] { TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO, nullptr, 0); }));
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        if (h) RunProgram([&] { TextToSpeechShutdown(h); });
        DictionaryClearPaths();
    }
    // The words written into a pipe (1 CMD->LTS, 2 LTS->PH) while text is spoken, one a line.
    std::string Dump(uint32_t pipe, const std::string& text) {
        FILE* f = std::tmpfile();
        h->kernel->dump_out = f;
        h->kernel->dump_pipe = pipe;
        RunProgram([&] {
            TextToSpeechSpeak(h, U(text).c_str(), TTS_FORCE);
            TextToSpeechSync(h);
        });
        h->kernel->dump_pipe = 0;
        h->kernel->dump_out = nullptr;
        std::string out;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) out += static_cast<char>(c);
        std::fclose(f);
        return out;
    }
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
        {"[:np :ra 180]", "16133 new_speaker\n0\n32 char\n16128 rate\n180\n", true},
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
    };
    for (const Case& c : cases) {
        const std::string out = Dump(1, c.text);
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.text << "\n" << out;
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

}  // namespace
