// The clipboard: opening by one thread at a time, the text kept exactly, failing calls,
// the trace of every set, the host's clipboard with its UTF-8 and LF line ends.
#include "platform/clipboard.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/trace.h"

using namespace plat;

namespace {

// Exercises the program's clipboard both on its own and joined to a host clipboard. Most tests go
// through Put and Take, which wrap the open, change or read, close sequence that the clipboard
// demands of its callers. The clipboard is one state for the whole process, so the fixture resets
// it before and after each test. Tests that check the trace call StartTrace first and TraceLines
// last, since reading the lines closes the trace. The conversions between UTF-16 with CR LF and
// UTF-8 with LF are tested directly, without the fixture.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override { clipboard_reset(); }
    void TearDown() override {
        clipboard_reset();
        trace_close();
        // The path is empty unless StartTrace made a file, so tests without a trace delete
        // nothing.
        if (!trace_path_.empty()) unlink(trace_path_.c_str());
    }
    void StartTrace() {
        // A writable array, because mkstemp puts the final name in place of the X's.
        char templ[] = "/tmp/tolvern-clip-trace-XXXXXX";
        const int fd = mkstemp(templ);
        ASSERT_GE(fd, 0);
        // Only the unique name is wanted here; the trace opens the file by its path.
        close(fd);
        // Stored before the trace is opened, so TearDown removes the file even if the opening
        // fails.
        trace_path_ = templ;
        ASSERT_TRUE(trace_open(trace_path_));
    }
    std::vector<std::string> TraceLines() {
        // Closing first makes sure that all lines are in the file. Anything set afterwards is no
        // longer traced.
        trace_close();
        std::ifstream f(trace_path_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(f, l);) lines.push_back(l);
        return lines;
    }
    // Open, empty, set, close, as a program copying text does.
    static bool Put(std::u16string_view text) {
        // Stops at the first step that fails. The close runs in any case, so a failure does not
        // leave the clipboard held, and its own result is not part of the answer.
        const bool ok = clipboard_open() && clipboard_empty() && clipboard_set_text(text);
        clipboard_close();
        return ok;
    }
    static std::u16string Take() {
        std::u16string text;
        // EXPECT and not ASSERT, as ASSERT cannot be used in a function that returns a value. The
        // result of the read is dropped too, so a clipboard without text gives an empty string.
        EXPECT_TRUE(clipboard_open());
        clipboard_get_text(&text);
        clipboard_close();
        return text;
    }
    std::string trace_path_;
};

// Runs f on a thread of its own and returns its result.
template <typename F>
auto OnOtherThread(F f) {
    // The result type needs a default value, as the thread assigns to it later. The join comes
    // before the return, so the value is complete when it is read.
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST_F(Clipboard, OneThreadAtATimeHoldsItOpen) {
    std::u16string text;
    EXPECT_FALSE(clipboard_set_text(u"x")) << "not open";
    EXPECT_EQ(clipboard_last_error(), "The clipboard is not open.");
    EXPECT_FALSE(clipboard_get_text(&text));
    EXPECT_FALSE(clipboard_empty());
    EXPECT_FALSE(clipboard_close());

    ASSERT_TRUE(clipboard_open());
    EXPECT_TRUE(clipboard_open()) << "the holder may open it again";
    // The error text is fetched on the thread whose call failed. It is copied into a string, so
    // that both branches have one type.
    EXPECT_EQ(OnOtherThread([] { return clipboard_open() ? std::string("opened") : clipboard_last_error(); }),
              "The clipboard is held open by another thread.");
    EXPECT_FALSE(OnOtherThread([] { return clipboard_set_text(u"stolen"); })) << "only the holder sets";
    EXPECT_TRUE(clipboard_set_text(u"mine"));
    // One close is enough after two opens, as the next line shows by opening from another thread:
    // opens by the holder are not counted.
    ASSERT_TRUE(clipboard_close());
    EXPECT_TRUE(OnOtherThread([] { return clipboard_open() && clipboard_close(); }));
    EXPECT_EQ(Take(), u"mine");
}

TEST_F(Clipboard, KeepsTheTextExactlyUpToItsFirstNul) {
    // The lone surrogate is built from its number because a string literal may not name one. It
    // has to come back unchanged, as the clipboard stores UTF-16 units without checking them.
    const std::u16string cases[] = {
        u"Hello world",
        u"line one\r\nline two\rlone CR\nlone LF",
        u"Gr\u00FC\u00DFe \u03A9x \U0001F600",
        std::u16string(1, char16_t(0xD800)) + u"lone surrogate",
        std::u16string(20000, u'a'),
    };
    for (const std::u16string& text : cases) {
        ASSERT_TRUE(Put(text));
        EXPECT_EQ(Take(), text);
    }
    // The length of 12 is given because the constructor would otherwise stop at the NUL itself:
    // six units, the NUL and five more.
    ASSERT_TRUE(Put(std::u16string(u"before\0after", 12)));
    EXPECT_EQ(Take(), u"before");
}

TEST_F(Clipboard, AnEmptyClipboardHoldsNoText) {
    ASSERT_TRUE(Put(u"something"));
    ASSERT_TRUE(clipboard_open());
    ASSERT_TRUE(clipboard_empty());
    // Filled beforehand to show that a failed read clears the caller's string.
    std::u16string text = u"stale";
    EXPECT_FALSE(clipboard_get_text(&text));
    EXPECT_EQ(text, u"");
    EXPECT_EQ(clipboard_last_error(), "The clipboard holds no text.");
    // Setting an empty text succeeds as a call, yet a read afterwards still reports that there is
    // no text.
    ASSERT_TRUE(clipboard_set_text(u""));
    EXPECT_FALSE(clipboard_get_text(&text)) << "an empty text is no text";
    clipboard_close();
}

TEST_F(Clipboard, AFailingCallChangesNothingAndSaysWhy) {
    struct Case {
        ClipboardCall call;
        const char* error;
    } cases[] = {
        {ClipboardCall::Open, "The clipboard cannot be opened."},
        {ClipboardCall::Empty, "The clipboard cannot be emptied."},
        {ClipboardCall::Set, "The clipboard refused the text."},
        {ClipboardCall::Get, "The clipboard's text cannot be read."},
    };
    StartTrace();
    ASSERT_TRUE(Put(u"kept"));
    for (const Case& c : cases) {
        clipboard_fail_calls(c.call, true);
        bool ok = clipboard_open();
        // Only the call under test is made after the open. The Get case passes through here as
        // true and makes its call below; the Open case has already failed and skips both.
        if (ok) ok = c.call == ClipboardCall::Empty ? clipboard_empty() : c.call == ClipboardCall::Set ? clipboard_set_text(u"new") : true;
        std::u16string got;
        if (ok && c.call == ClipboardCall::Get) ok = clipboard_get_text(&got);
        EXPECT_FALSE(ok) << c.error;
        // Read before the close, which in the Open case is a failing call itself.
        EXPECT_EQ(clipboard_last_error(), c.error);
        clipboard_close();
        // The failure has to be lifted first, since Take needs both the open and the read to work.
        clipboard_fail_calls(c.call, false);
        EXPECT_EQ(Take(), u"kept") << c.error;
    }
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"clipboard \"kept\""}) << "only the set that worked";
}

TEST_F(Clipboard, EverySetIsTracedInUtf8WithEscapes) {
    StartTrace();
    ASSERT_TRUE(Put(u"say \"hi\"\r\nback\\slash"));
    ASSERT_TRUE(Put(u"Gr\u00FC\u00DFe \u03A9x"));
    ASSERT_TRUE(Put(u"lone\rCR and\nLF"));
    ASSERT_TRUE(Put(u""));
    ASSERT_TRUE(clipboard_open() && clipboard_empty() && clipboard_close()) << "emptying is no set";
    // The Greek and German line is split after \x9F because the e that follows is a hex digit and
    // would be read as part of the escape. The last entry comes from setting an empty text; the
    // clipboard_empty calls leave no line.
    const std::vector<std::string> want = {
        "clipboard \"say \\\"hi\\\"\\r\\nback\\\\slash\"",
        "clipboard \"Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x\"",
        "clipboard \"lone\\rCR and\\nLF\"",
        "clipboard \"\"",
    };
    EXPECT_EQ(TraceLines(), want);
}

TEST_F(Clipboard, TakesATextOfManyMegabytes) {
    std::u16string big(12 * 1024 * 1024, u'z');
    // Different characters at both ends, so a text cut or shifted at either end does not compare
    // equal.
    big.front() = u'A';
    big.back() = u'\u03A9';
    ASSERT_TRUE(Put(big));
    const std::u16string got = Take();
    EXPECT_EQ(got.size(), big.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of twelve million
    // characters.
    EXPECT_TRUE(got == big);
}

TEST(ClipboardText, ToTheHostCarriesLfAndUtf8) {
    // Only a CR directly before an LF is dropped, so CR CR LF keeps its first CR. A surrogate
    // without its partner becomes U+FFFD, the bytes EF BF BD, and the character next to it is
    // kept.
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"a\r\nb\r\n", "a\nb\n"},
        {u"lone\rCR", "lone\rCR"},
        {u"lone\nLF", "lone\nLF"},
        {u"\r\r\n", "\r\n"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD83D)) + u"x", "\xEF\xBF\xBDx"},    // high surrogate alone
        {u"x" + std::u16string(1, char16_t(0xDE00)), "x\xEF\xBF\xBD"},    // low surrogate alone
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},            // high surrogate at the end
    };
    for (const Case& c : cases) EXPECT_EQ(clipboard_text_to_host(c.in), c.out) << c.out;
}

TEST(ClipboardText, FromTheHostCarriesCrLfAndReplacesBadBytes) {
    const std::u16string R = u"\uFFFD";
    // A sequence that begins correctly but is cut short gives one replacement for all its bytes:
    // E2 82 before z gives one. Where the second byte already rules the sequence out, as in E0 80
    // or ED A0, each byte is replaced by itself, which makes three. F4 8F BF BF is the highest
    // code point and still valid.
    struct Case {
        std::string in;
        std::u16string out;
        bool valid;
    } cases[] = {
        {"a\nb\n", u"a\r\nb\r\n", true},
        {"a\r\nb", u"a\r\nb", true},
        {"\n\n", u"\r\n\r\n", true},
        {"lone\rCR", u"lone\rCR", true},
        {"Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x", u"Gr\u00FC\u00DFe \u03A9x", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"a\xC3", u"a" + R, false},                                 // cut short at the end
        {"\xE2\x82z", R + u"z", false},                              // cut short before a character
        {"\xC0\xAF", R + R, false},                                  // overlong
        {"\xE0\x80\xAF", R + R + R, false},                          // overlong, three bytes
        {"\xED\xA0\x80", R + R + R, false},                          // an encoded surrogate
        {"\xF4\x90\x80\x80", R + R + R + R, false},                  // above U+10FFFF
        {"\xFF\xFE", R + R, false},
        {"\x80x", R + u"x", false},                                  // a lone continuation byte
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so a conversion that never sets the flag
        // fails the case.
        bool valid = !c.valid;
        EXPECT_EQ(clipboard_text_from_host(c.in, &valid), c.out) << c.in;
        EXPECT_EQ(valid, c.valid) << c.in;
    }
}

// A host clipboard answering at once, as the window's is seen from its own thread.
class FakeHost : public ClipboardHost {
public:
    bool put(const std::string& utf8, std::string* error) override {
        // Recorded before the refusal is looked at, so puts counts attempts while held changes
        // only when a text is accepted.
        puts.push_back(utf8);
        if (refuse) *error = "the host said no";
        else held = utf8;
        return !refuse;
    }
    bool get(std::string* utf8, std::string* error) override {
        if (refuse) *error = "the host said no";
        else *utf8 = held;
        return !refuse;
    }
    std::vector<std::string> puts;
    std::string held;
    bool refuse = false;
};

TEST_F(Clipboard, WithAHostTheTextLivesThere) {
    FakeHost host;
    StartTrace();
    // The clipboard is given a pointer to a local object, which is disconnected below while it is
    // still alive.
    clipboard_connect_host(&host);
    ASSERT_TRUE(Put(u"one\r\ntwo \u03A9"));
    EXPECT_EQ(host.puts, (std::vector<std::string>{"", "one\ntwo \xCE\xA9"})) << "empty, then the text";
    // Changed behind the clipboard's back: Take must ask the host and not return a copy kept from
    // the Put.
    host.held = "from\nthe host \xE2\x82\xAC";
    EXPECT_EQ(Take(), u"from\r\nthe host \u20AC");

    host.held = "";
    // Stays open through the refused calls that follow, so their errors come from the host and not
    // from a clipboard that is not open.
    ASSERT_TRUE(clipboard_open());
    std::u16string text;
    EXPECT_FALSE(clipboard_get_text(&text));
    EXPECT_EQ(clipboard_last_error(), "The clipboard holds no text.");

    host.refuse = true;
    EXPECT_FALSE(clipboard_set_text(u"refused"));
    EXPECT_EQ(clipboard_last_error(), "the host said no");
    EXPECT_FALSE(clipboard_empty());
    EXPECT_FALSE(clipboard_get_text(&text));
    EXPECT_EQ(clipboard_last_error(), "the host said no");
    clipboard_close();

    clipboard_connect_host(nullptr);
    ASSERT_TRUE(Put(u"in process"));
    // Two from the first Put, then the refused set and the refused empty; reads do not count.
    EXPECT_EQ(host.puts.size(), 4u) << "a disconnected host hears nothing";
    EXPECT_EQ(Take(), u"in process");
    // The trace keeps the program's CR LF although the host was given LF, and the refused set
    // leaves no line.
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{"clipboard \"one\\r\\ntwo \xCE\xA9\"", "clipboard \"in process\""}));
}

}  // namespace
