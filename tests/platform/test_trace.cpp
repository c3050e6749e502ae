// The trace lines of placeholders: the name with its arguments, and the form written once; the
// watch for a line, which counts whole lines only, whether written before or after it began;
// the quoting of texts in trace lines with each of its options.
#include "platform/trace.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class TraceStub : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/tolvern-trace-XXXXXX";
        const int fd = mkstemp(templ);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = templ;
    }
    void TearDown() override {
        plat::trace_close();
        unlink(path_.c_str());
    }
    std::vector<std::string> Lines() {
        plat::trace_close();
        std::ifstream f(path_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    std::string path_;
};

TEST_F(TraceStub, WritesTheNameWithItsArgumentsAndTheOnceFormOnlyOnce) {
    ASSERT_TRUE(plat::trace_open(path_));
    plat::trace_stub("Alpha");
    plat::trace_stub("Beta", "%d %c %s", 5, 'A', "x y");
    for (int i = 0; i < 3; ++i) plat::trace_stub_once("OnceGamma");
    plat::trace_stub_once("OnceDelta");
    plat::trace_stub_once("OnceGamma");
    plat::trace_stub("Alpha");
    const std::vector<std::string> want = {"stub Alpha", "stub Beta 5 A x y", "stub OnceGamma", "stub OnceDelta",
                                           "stub Alpha"};
    EXPECT_EQ(Lines(), want);
}

TEST_F(TraceStub, TheOnceFormCountsOnlyCallsWhileATraceIsOpen) {
    plat::trace_stub_once("OnceEpsilon");   // no trace file: nothing written, nothing counted
    plat::trace_stub("Zeta");
    ASSERT_TRUE(plat::trace_open(path_));
    plat::trace_stub_once("OnceEpsilon");
    plat::trace_stub_once("OnceEpsilon");
    const std::vector<std::string> want = {"stub OnceEpsilon"};
    EXPECT_EQ(Lines(), want);
}

TEST_F(TraceStub, TheWatchSeesWholeLinesBeforeAndAfterItBegins) {
    ASSERT_TRUE(plat::trace_open(path_));
    plat::trace_line("first line");
    plat::trace_line("bt link phone 0 up");
    plat::trace_line("last 1");
    const struct {
        const char* watched;
        bool seen;
    } before[] = {
        {"first line", true},            // the file's first line
        {"bt link phone 0 up", true},    // a middle line
        {"last 1", true},
        {"bt link phone 0", false},      // a part of a line is no line
        {"link phone 0 up", false},
        {"last", false},
    };
    for (const auto& c : before) {
        plat::trace_watch(c.watched);
        EXPECT_EQ(plat::trace_watch_seen(), c.seen) << c.watched;
    }
    plat::trace_watch("phone status 0x0002");
    EXPECT_FALSE(plat::trace_watch_seen());
    plat::trace_line("phone status 0x00021");
    EXPECT_FALSE(plat::trace_watch_seen());
    plat::trace("phone", "status 0x%04X", 2);
    EXPECT_TRUE(plat::trace_watch_seen());
    // A new watch starts unseen; an empty one ends watching.
    plat::trace_watch("");
    EXPECT_FALSE(plat::trace_watch_seen());
    plat::trace_line("");
    EXPECT_FALSE(plat::trace_watch_seen());
}

// Every byte class under each option: the plain form, the cut, Latin-1 letters, spelled line
// ends and quotes as hex.
TEST(TraceQuoted, EveryByteClassUnderEachOption) {
    const std::string all("a\x00\x22\x5C\x7F\x80\xFF\r\n~", 10);
    struct Case {
        const char* what;
        std::string text;
        plat::TraceQuoting how;
        std::string want;
    } cases[] = {
        {"plain", all, {}, R"(a\x00\"\\\x7F\x80\xFF\x0D\x0A~)"},
        {"latin-1", all, {.latin1 = true}, "a\\x00\\\"\\\\\\x7F\xC2\x80\xC3\xBF\\x0D\\x0A~"},
        {"line ends", all, {.line_ends = true}, R"(a\x00\"\\\x7F\x80\xFF\r\n~)"},
        {"quotes as hex", all, {.hex_quotes = true}, R"(a\x00\x22\x5C\x7F\x80\xFF\x0D\x0A~)"},
        {"cut", "abcdef", {.cut = 4}, "abcd..."},
        {"cut at the length", "abcd", {.cut = 4}, "abcd"},
        {"cut counts bytes, not escapes", "\"\x01xy", {.cut = 3}, R"(\"\x01x...)"},
        {"cut nothing", "ab", {.cut = 0}, "..."},
        {"empty", "", {}, ""},
        {"all together", "\xE9\"\n\xF0z", {.cut = 4, .latin1 = true, .line_ends = true, .hex_quotes = true},
         "\xC3\xA9\\x22\\n\xC3\xB0..."},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::trace_quoted(c.text, c.how), c.want) << c.what;
}

}  // namespace
