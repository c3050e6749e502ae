// Tests of the WordQ server client: its two layouts (the 312-byte request built from the
// message text, the checks the answer file passes before any of its words is used) and the
// client against the stand-in server build/wqpeer started from the device root as the device
// starts its server: a good answer, another version, a server that never answers and one
// that is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "language/wordq.h"
#include "language/wq_paths.h"
#include "platform/clock.h"
#include "platform/companion.h"
#include "platform/trace.h"
#include "support/device_root.h"

namespace language {
namespace {

uint32_t Word32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

std::string Field(const uint8_t* p, size_t size) {
    // The field's text up to its NUL, which must lie inside the field.
    const size_t n = strnlen(reinterpret_cast<const char*>(p), size);
    EXPECT_LT(n, size) << "no NUL in the field";
    return std::string(reinterpret_cast<const char*>(p), n);
}

TEST(WordQRequest, WordsAndFlags) {
    const std::string long_current(50, 'c'), long_previous(300, 'p');
    struct Case {
        std::string text;
        int use_previous, suggest;
        std::string current, previous;
        uint32_t flags;
    } cases[] = {
        {"", 0, 0, "", "", 6},
        {"", 1, 0, "", "", 7},
        {"", 0, 1, "", "", 30},
        {"he", 1, 1, "he", "", 31},
        {"I said he", 1, 1, "he", "said", 31},
        // A text ending in a blank: no current word, the word before the blank is the previous.
        {"good morning ", 1, 1, "", "morning", 31},
        // Two blanks, or punctuation before the blank: no previous word.
        {"morning  he", 1, 1, "he", "", 31},
        {"morning, he", 1, 1, "he", "", 31},
        {"the dog's tail-end", 1, 1, "tail-end", "dog's", 31},
        {long_previous + " " + long_current, 1, 1, std::string(45, 'c'), std::string(254, 'p'), 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 40) + "\"");
        uint8_t r[WQ_REQUEST_SIZE];
        memset(r, 0xEE, sizeof r);
        WqBuildRequest(c.text.c_str(), c.use_previous, c.suggest, r);
        EXPECT_EQ(Word32(r), 102u);
        EXPECT_EQ(Field(r + WQ_CURRENT_AT, WQ_CURRENT_SIZE), c.current);
        EXPECT_EQ(Field(r + WQ_PREVIOUS_AT, WQ_PREVIOUS_SIZE), c.previous);
        EXPECT_EQ(Word32(r + WQ_FLAGS_AT), c.flags);
        // Nothing of an earlier buffer survives in the fields' unused bytes.
        for (size_t i = WQ_CURRENT_AT + c.current.size(); i < WQ_CURRENT_AT + WQ_CURRENT_SIZE; ++i) ASSERT_EQ(r[i], 0);
    }
}

// An answer file: version, count (the words' number unless given) and the words as UTF-16.
std::vector<uint8_t> Answer(uint32_t version, const std::vector<std::u16string>& words, long long count = -1) {
    std::vector<uint8_t> a(WQ_ANSWER_SIZE, 0);
    const uint32_t n = count < 0 ? static_cast<uint32_t>(words.size()) : static_cast<uint32_t>(count);
    for (int i = 0; i < 4; ++i) {
        a[static_cast<size_t>(i)] = static_cast<uint8_t>(version >> (8 * i));
        a[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(n >> (8 * i));
    }
    for (size_t w = 0; w < words.size(); ++w)
        for (size_t k = 0; k < words[w].size(); ++k) {
            const size_t at = WQ_WORDS_AT + w * WQ_WORD_SLOT + 2 * k;
            if (at + 1 >= a.size()) break;
            a[at] = static_cast<uint8_t>(words[w][k]);
            a[at + 1] = static_cast<uint8_t>(words[w][k] >> 8);
        }
    return a;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t n) {
    bytes.resize(n);
    return bytes;
}

TEST(WordQAnswer, GoodAnswersAreRead) {
    WqAnswer out;
    auto a = Answer(102, {u"hello", u"help", u"h\u00e9las"});
    ASSERT_EQ(WqReadAnswer(a.data(), a.size(), &out), "");
    ASSERT_EQ(out.count, 3);
    EXPECT_STREQ(out.words[0], "hello");
    EXPECT_STREQ(out.words[2], "h\xe9las");
    // Eleven words, the last of 41 characters (its room is 66 units, cut by the file's end).
    std::vector<std::u16string> eleven(10, u"word");
    eleven.push_back(std::u16string(41, u'z'));
    a = Answer(102, eleven);
    ASSERT_EQ(WqReadAnswer(a.data(), a.size(), &out), "");
    EXPECT_EQ(out.count, 11);
    EXPECT_EQ(std::string(out.words[10]), std::string(41, 'z'));
    // No words at all, and bytes past the 1,548 the program reads, are fine.
    a = Answer(102, {});
    a.resize(4000, 0xFF);
    ASSERT_EQ(WqReadAnswer(a.data(), a.size(), &out), "");
    EXPECT_EQ(out.count, 0);
}

TEST(WordQAnswer, BadAnswersGiveNoWord) {
    std::vector<std::u16string> eleven(10, u"word");
    eleven.push_back(std::u16string(66, u'z'));   // fills its room: no NUL before the end
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty file", {}, "0 bytes, too short"},
        {"cut header", Cut(Answer(102, {u"a"}), 15), "15 bytes, too short"},
        {"all-zero answer", std::vector<uint8_t>(WQ_ANSWER_SIZE, 0), "version 0, 102 expected"},
        {"other version", Answer(101, {u"he"}), "version 101, 102 expected"},
        {"twelve words", Answer(102, {u"a"}, 12), "12 words, at most 11"},
        {"huge count", Answer(102, {u"a"}, 4294967294LL), "4294967294 words, at most 11"},
        {"counted word empty", Answer(102, {u"a"}, 2), "word 2 is empty"},
        {"word past its slot", Answer(102, {std::u16string(70, u'x')}), "word 1 longer than 41 characters"},
        {"last word unterminated", Answer(102, eleven), "word 11 longer than 41 characters"},
        {"beyond Latin-1", Answer(102, {u"ok", u"\u20acuro"}), "word 2 holds the character U+20AC"},
        {"control character", Answer(102, {u"a\tb"}), "word 1 holds the character U+0009"},
        {"file cut in a word", Cut(Answer(102, {u"hello"}), 22), "word 1 runs past its place"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WqAnswer out;
        out.count = 5;
        std::vector<uint8_t> bytes = c.bytes;   // exactly its size, so a read past it is caught under ASan
        EXPECT_EQ(WqReadAnswer(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &out), c.reason);
        EXPECT_EQ(out.count, 0);
    }
}

TEST(WordQAnswer, DictionaryByLanguage) {
    EXPECT_STREQ(WqDictionaryPath(0), "\\Storage Card\\WordQ\\en_us_adv.wqv");
    EXPECT_STREQ(WqDictionaryPath(2), "\\Storage Card\\WordQ\\fr_eur_adv.wqv");
    EXPECT_STREQ(WqDictionaryPath(4), "\\Storage Card\\WordQ\\es_adv.wqv");
    EXPECT_STREQ(WqDictionaryPath(9), WQ_FALLBACK_DICT);
}

// A text as the hexadecimal of its UTF-16 units and the terminator, as the server logs it.
std::string Utf16Hex(const std::string& text) {
    std::string out;
    char b[8];
    for (unsigned char c : text + std::string(1, '\0')) {
        snprintf(b, sizeof b, "%02X00", c);
        out += b;
    }
    return out;
}

class WordQServer : public testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::trace_open(root_.file("trace.txt"));
        frame::IntSettingSet(frame::status.Language, 0);
        frame::IntSettingSet(frame::status.WpUsePrevious, 1);
        frame::IntSettingSet(frame::status.WpSuggestSpell, 1);
        WordQServerStart(0);
        std::ofstream(root_.file("words.txt")) << "hello\nhelp\nthe\nher\nhead\n";
    }
    void TearDown() override {
        WordQServerStop(1);
        plat::trace_close();
    }
    // Puts the stand-in at the server's path, with its options after the root.
    void InstallPeer(const std::string& options) {
        root_.add_folder("Storage Card/WordQ");
        const std::string exe = root_.file("Storage Card/WordQ/WordQSrv.exe");
        std::ofstream(exe) << "#!/bin/sh\nexec timeout 10 '" << TOLVERN_WQPEER << "' --root \"$1\" --words '"
                           << root_.file("words.txt") << "' --log '" << root_.file("log.txt") << "' " << options
                           << " </dev/null >/dev/null 2>&1\n";
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    }
    // The commands the server logged, in order.
    std::vector<std::string> Commands() const {
        std::vector<std::string> out;
        std::istringstream in(root_.read("log.txt"));
        std::string line;
        while (std::getline(in, line)) out.push_back(line.substr(0, line.find(' ')));
        return out;
    }
    std::string Trace() const { return root_.read("trace.txt"); }
    size_t Count(const std::string& needle) const {
        const std::string t = Trace();
        size_t n = 0;
        for (size_t at = t.find(needle); at != std::string::npos; at = t.find(needle, at + 1)) ++n;
        return n;
    }
    std::vector<std::string> Words() const {
        std::vector<std::string> out;
        for (int i = 0; i < wpState.WordQCount; ++i) out.push_back(wpState.WordQWords[i]);
        return out;
    }

    test_support::DeviceRoot root_{"wordq"};
};

TEST_F(WordQServer, StartedAtFirstNeedGreetedGivenItsDictionaryAndAsked) {
    InstallPeer("");
    WordQServerStart(0);   // word prediction starts: no server looked for yet
    EXPECT_EQ(Count("process start"), 0u);
    WordQServerAsk("I said he");
    EXPECT_EQ(Words(), (std::vector<std::string>{"hello", "help", "her", "head"}));
    EXPECT_EQ(Commands(), (std::vector<std::string>{"0", "2", "2", "3"}));
    EXPECT_EQ(Count("wordq answer 4 words\n"), 1u);
    // The fallback dictionary first, then the language's, as UTF-16 with the terminator.
    const std::string log = root_.read("log.txt");
    EXPECT_NE(log.find("2 " + Utf16Hex(WQ_FALLBACK_DICT) + "\n2 " + Utf16Hex(WqDictionaryPath(0)) + "\n3 "),
              std::string::npos)
        << log;
    // Another text, and the stop at the end of prediction.
    WordQServerAsk("good morning ");
    EXPECT_EQ(wpState.WordQCount, 5);   // an empty current word begins every word
    WordQServerStop(1);
    EXPECT_EQ(Commands().back(), "1");
    EXPECT_FALSE(WordQConnected());
}

TEST_F(WordQServer, AnotherVersionIsRefusedWithoutABox) {
    InstallPeer("--version 101");
    WordQServerAsk("he");
    EXPECT_EQ(wpState.WordQCount, 0);
    EXPECT_EQ(Count("wordq answer refused: version 101, 102 expected\n"), 1u);
    EXPECT_EQ(Count("msgbox"), 0u);
    EXPECT_TRUE(WordQConnected());   // the server answers: it is asked again next time
}

TEST_F(WordQServer, AServerThatNeverAnswersIsGivenUpOnce) {
    InstallPeer("--hang");
    WordQServerAsk("he");
    EXPECT_EQ(wpState.WordQCount, 0);
    EXPECT_FALSE(WordQConnected());
    EXPECT_EQ(Count("wordq send 3 size 312 unanswered: server given up\n"), 1u);
    // Later updates neither wait for it nor start another.
    WordQServerAsk("hel");
    WordQServerAsk("help");
    EXPECT_EQ(Count("process start"), 1u);
    EXPECT_EQ(Count("wordq send 3"), 1u);
    // A new start of word prediction looks for it once more.
    WordQServerStart(0);
    WordQServerAsk("h");
    EXPECT_EQ(Count("wordq send 3"), 2u);
}

TEST_F(WordQServer, AMissingServerIsNotedOnceAndNeverWaitedFor) {
    for (int i = 0; i < 3; ++i) WordQServerAsk("he");
    EXPECT_EQ(wpState.WordQCount, 0);
    EXPECT_EQ(Count("wordq no server \"\\\\Storage Card\\\\WordQ\\\\WordQSrv.exe\"\n"), 1u);
    EXPECT_EQ(Count("msgbox"), 0u);
    EXPECT_EQ(Count("assert"), 0u);
}

}  // namespace
}  // namespace language
