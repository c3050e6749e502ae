// Words through an engine instance's LTS task: the homograph choice and its default reading,
// which each instance keeps for itself while the shared main dictionary stays as loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/tasks.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictEntry;
using tts_test::RunProgram;
using tts_test::U;

namespace {

constexpr uint32_t kHomo = 1u << 31, kChar = 1u << 25, kNoun = 1u << 10, kAdj = 1u << 0;

class LtsWordsTest : public ::testing::Test {
protected:
    tts_test::DeviceRoot dir;
    std::vector<TtsHandle*> handles;
    void Begin(const std::vector<DictEntry>& main, int instances = 1) {
        tts_test::WriteFile(dir.file("main.dic"), tts_test::DictionaryBytes(main));
        DictionarySetPaths("\\main.dic", "\\user.dic");
        for (int i = 0; i < instances; ++i) {
            TtsHandle* h = nullptr;
            ASSERT_TRUE(RunProgram([&] { TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO, nullptr, 0); }));
            ASSERT_NE(h, nullptr);
            handles.push_back(h);
        }
    }
    void TearDown() override {
        for (TtsHandle* h : handles) RunProgram([&] { TextToSpeechShutdown(h); });
        DictionaryClearPaths();
    }
    // The phoneme codes written into LTS->PH for a text, blank-separated.
    std::string Codes(TtsHandle* h, const std::string& text) {
        std::string out;
        std::istringstream dump(tts_test::DumpPipe(h, 2, text));
        for (std::string line; std::getline(dump, line);) {
            const unsigned long w = std::strtoul(line.c_str(), nullptr, 10);
            if (line.find(' ') != std::string::npos && w >= 7680 + 1 && w <= 7680 + 56) out += std::to_string(w - 7680) + " ";
        }
        return out;
    }
};

// b ae s (the first reading) and b ey s (the second, marked as the default).
const std::string kFirst = "\x2e\x67\x05\x29", kSecond = "\x2e\x67\x03\x29";

TEST_F(LtsWordsTest, HomographDefaultIsKeptPerInstance) {
    // Five entries: the search lands on the first reading, in the middle.
    Begin({{0, "aaa", "\x05"},
           {0, "abc", "\x05"},
           {kHomo | kNoun, "bass", kFirst},
           {kHomo | kChar | kAdj, "bass", kSecond},
           {0, "zzz", "\x05"}},
          2);
    // No rule decides after an unknown word: the default reading, the second while its mark
    // stands, the first once this instance has used it.
    EXPECT_EQ(Codes(handles[0], "oh bass oh bass oh bass."), "11 46 3 41 11 46 5 41 11 46 5 41 ");
    // The other instance has its own default, and the shared dictionary keeps its mark.
    EXPECT_EQ(Codes(handles[1], "oh bass."), "11 46 3 41 ");
    const TtsDictionary& shared = SharedMainDictionary();
    ASSERT_EQ(shared.count, 5u);
    EXPECT_EQ(DictionaryEntry(shared, 3).form_class, kHomo | kChar | kAdj);
}

TEST_F(LtsWordsTest, HomographWithoutItsPartnerStaysInTheTable) {
    // A reading marked as a homograph at either end of the table, without a partner.
    Begin({{kHomo | kNoun, "abba", "\x05\x2e\x11"}, {kHomo | kNoun, "zzz", "\x2a"}});
    EXPECT_EQ(Codes(handles[0], "abba zzz."), "5 46 17 42 ");
}

// The pronounce command's overrides: "primary" takes the first reading, "alternate" the
// second; each lasts, over words the dictionary holds, until one homograph has taken it.
TEST_F(LtsWordsTest, PronounceCommandsChooseTheNextHomographsReading) {
    constexpr uint32_t kVerb = 1u << 17;
    Begin({{0, "aaa", "\x05"},
           {kHomo | kNoun, "bass", kFirst},
           {kHomo | kVerb, "bass", kSecond},
           {4, "the", "\x28\x11"},
           {0, "zzz", "\x05"}});
    const std::string b_ae_s = "46 5 41 ", b_ey_s = "46 3 41 ", the = "40 17 ";
    // Without a command: the first reading after a word, the verb at a clause's start.
    EXPECT_EQ(Codes(handles[0], "oh bass."), "11 " + b_ae_s);
    EXPECT_EQ(Codes(handles[0], "bass oh."), b_ey_s + "11 ");
    EXPECT_EQ(Codes(handles[0], "[:pronounce alternate]the bass, the bass."), the + b_ey_s + the + b_ae_s);
    EXPECT_EQ(Codes(handles[0], "[:pronounce alternate]oh zzz the bass."), "11 5 " + the + b_ey_s);
    EXPECT_EQ(Codes(handles[0], "[:pronounce primary]the bass oh. bass oh."), the + b_ae_s + "11 " + b_ey_s + "11 ");
    EXPECT_EQ(Codes(handles[0], "[:pronounce primary]bass oh."), b_ae_s + "11 ");
}

// A word in capitals takes the entry in capitals of a pair that differs only in case (an
// acronym beside a word); a word in small letters or capitalised takes the other.
TEST_F(LtsWordsTest, WordInCapitalsTakesTheAcronym) {
    Begin({{0, "aaa", "\x05"}, {0x400, "CIA", "\x29\x01\x6f\x07\x6f\x03"}, {0, "cia", "\x29\x01\x11"},
           {0, "zzz", "\x05"}});
    EXPECT_EQ(Codes(handles[0], "CIA."), "41 1 7 3 ");
    EXPECT_EQ(Codes(handles[0], "cia."), "41 1 17 ");
    EXPECT_EQ(Codes(handles[0], "Cia."), "41 1 17 ");
}

// A word the dictionary lacks whose stem it holds: the stem's reading, then the suffix's sound
// after the stem's last phoneme ("-ed" after t or d is ix d). A stem with an added e is taken
// only when that e would be silent: a dictionary word ending in a sounded e ("wante", a name
// read w 'aa n - t ax) is not the stem of "wanted", which is want + ed; "continue" and
// "massacre" end in a silent e, though their readings end in a vowel.
TEST_F(LtsWordsTest, SuffixSoundFollowsTheStemNotAWordWithASoundedE) {
    // Readings as two-letter names, "'" before a stressed vowel, "-" between syllables.
    auto reading = [](const std::string& names) {
        std::string codes;
        std::istringstream in(names);
        for (std::string n; in >> n;) {
            int code = 0;
            if (n == "'") code = SYM_PRIMARY;
            else if (n == "-") code = 108;
            else EXPECT_GT(SymbolFromPair(n[0], n.size() > 1 ? n[1] : ' ', &code), 0) << n;
            codes += static_cast<char>(code);
        }
        return codes;
    };
    // Sorted by spelling.
    Begin({{0, "ant", reading("' ae n t")},
           {0, "ante", reading("' ae n - t iy")},
           {0, "bake", reading("b ' ey k")},
           {0, "canoe", reading("k ax - n ' uw")},
           {0, "continue", reading("k ax n - t ' ih n - yx uw")},
           {0, "free", reading("f r ' iy")},
           {0, "land", reading("l ' ae n d")},
           {0, "lande", reading("l ' ae n - d ax")},
           {0, "massacre", reading("m ' ae - s ax - k rr")},
           {0, "need", reading("n ' iy d")},
           {0, "stop", reading("s t ' aa p")},
           {0, "want", reading("w ' aa n t")},
           {0, "wante", reading("w ' aa n - t ax")}});
    const struct {
        const char* word;
        const char* phonemes;
    } cases[] = {
        {"wanted", "w aa n t ix d"}, {"landed", "l ae n d ix d"},   {"anted", "ae n t ix d"},
        {"needed", "n iy d ix d"},   {"wanting", "w aa n t ix nx"}, {"stopped", "s t aa p t"},
        {"baked", "b ey k t"},       {"freed", "f r iy d"},          {"canoed", "k ax n uw d"},
        {"continued", "k ax n t ih n yx uw d"}, {"continuing", "k ax n t ih n yx uw ix nx"},
        {"massacred", "m ae s ax k rr d"},
    };
    for (const auto& c : cases) {
        std::string names;
        std::istringstream codes(Codes(handles[0], std::string(c.word) + "."));
        for (std::string code; codes >> code;) {
            const char* n = SymbolName2(std::stoi(code));
            names += std::string(1, n[0]) + (n[1] != ' ' ? std::string(1, n[1]) : "") + " ";
        }
        EXPECT_EQ(names, std::string(c.phonemes) + " ") << c.word;
    }
}

// The forms log holds each sentence once (a comma ends none).
TEST_F(LtsWordsTest, FormsLogHoldsEachClauseOnce) {
    Begin({{4, "the", "\x28\x11"}, {0x400, "cat", "\x31\x05\x2f"}});
    Codes(handles[0], "[:log forms on]the cat. the cat, the cat![:log forms off]");
    const auto b = tts_test::ReadFile(dir.file("log.txt"));
    const std::string log(b.begin(), b.end());
    size_t blocks = 0;
    for (size_t at = log.find("[:form"); at != std::string::npos; at = log.find("[:form", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 2u) << log;
}

}  // namespace
