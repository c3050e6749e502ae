// The window's clipboard bridge (requests of program threads carried out on the window's
// thread, answered in time or refused), the probe's lines and the script's clipboard command.
#include "host/clipboard_bridge.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/script.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "support/temp_folder.h"

using namespace host;

namespace {

// Serves both as the bridge's time limit for an answer and as the step by which an unserved wait
// advances the virtual clock, so one step is enough to time a request out.
constexpr plat::Millis kLimit = 5000;

// The thread that builds the fixture plays the window's thread: its id is stored, and the host
// callbacks check that they run on it. Requests come from a second thread started by the tests.
class Bridge : public ::testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::clipboard_reset();
        plat::clipboard_connect_host(&bridge_);
    }
    void TearDown() override {
        plat::clipboard_reset();
        plat::trace_close();
    }
    // The host's side: what the window's thread does with a request, and on which thread.
    bool HostPut(const std::string& utf8, std::string* error) {
        EXPECT_EQ(std::this_thread::get_id(), window_thread_);
        // Recorded before the refusal is decided, so puts_ lists refused attempts too, while held_
        // changes only on success.
        puts_.push_back(utf8);
        if (refuse_) *error = "refused by the host";
        else held_ = utf8;
        return !refuse_;
    }
    bool HostGet(std::string* utf8, std::string*) {
        EXPECT_EQ(std::this_thread::get_id(), window_thread_);
        *utf8 = held_;
        return true;
    }
    // Runs body on a program thread; this thread serves the bridge whenever that thread waits.
    void OnProgramThread(std::function<void()> body, bool serve = true) {
        plat::Thread t;
        ASSERT_TRUE(t.start("logic", [&] {
            body();
            return 0;
        }));
        while (t.running()) {
            ASSERT_TRUE(plat::clock_settle());
            if (serve) bridge_.serve();
            else plat::clock_advance(kLimit);
        }
        t.join();
    }
    static bool Put(const std::u16string& text, std::string* error) {
        // Stops at the first step that fails. Emptying reaches the host as a put of its own, with
        // an empty text, ahead of the real one.
        const bool ok = plat::clipboard_open() && plat::clipboard_empty() && plat::clipboard_set_text(text);
        *error = plat::clipboard_last_error();
        // Closing comes after the error is read, so that it cannot affect the reported reason.
        plat::clipboard_close();
        return ok;
    }

    std::thread::id window_thread_ = std::this_thread::get_id();
    std::vector<std::string> puts_;
    std::string held_;
    bool refuse_ = false;
    int wakes_ = 0;
    // Declared last, so it is destroyed first, while the members its callbacks use still exist. 16
    // is the longest text in UTF-8 bytes.
    ClipboardBridge bridge_{{[this](const std::string& t, std::string* e) { return HostPut(t, e); },
                             [this](std::string* t, std::string* e) { return HostGet(t, e); }, [this] { ++wakes_; }},
                            16, kLimit};
};

TEST_F(Bridge, ProgramThreadsReachTheHostThroughTheWindowsThread) {
    std::u16string got;
    std::string error;
    OnProgramThread([&] {
        EXPECT_TRUE(Put(u"one\r\ntwo", &error)) << error;
        held_ = "from\nhost";
        ASSERT_TRUE(plat::clipboard_open());
        EXPECT_TRUE(plat::clipboard_get_text(&got));
        plat::clipboard_close();
    });
    // Line ends are converted on the way: CR LF becomes LF for the host, and LF becomes CR LF for
    // the program.
    EXPECT_EQ(puts_, (std::vector<std::string>{"", "one\ntwo"}));
    EXPECT_EQ(got, u"from\r\nhost");
    // Emptying, setting and getting make three requests; opening and closing make none.
    EXPECT_EQ(wakes_, 3) << "each request wakes the window's thread";

    refuse_ = true;
    OnProgramThread([&] { EXPECT_FALSE(Put(u"no", &error)); });
    EXPECT_EQ(error, "refused by the host") << "the host's reason reaches the program";

    refuse_ = false;
    // A request queued from this thread would wait for itself, so it has to run directly.
    EXPECT_TRUE(Put(u"direct", &error)) << "on the window's thread it runs at once, without serving";
    EXPECT_EQ(held_, "direct");
}

TEST_F(Bridge, RefusesATextLongerThanTheHostCarries) {
    // The limit applies after conversion. Each omega takes two bytes, so eight make 16 and an
    // added x makes 17. The last case has 24 characters, but 16 bytes once its eight CR LF pairs
    // become LF.
    struct Case {
        std::u16string text;
        bool fits;
    } cases[] = {
        {u"\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9", true},      // 16 bytes of UTF-8
        {u"\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9\u03A9x", false},    // 17
        {u"a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\n", true},                // CR LF counts as LF
    };
    for (const Case& c : cases) {
        held_ = "before";
        std::string error;
        EXPECT_EQ(Put(c.text, &error), c.fits) << error;
        if (!c.fits) {
            EXPECT_EQ(error, "The text is too large for the host's clipboard (17 bytes, at most 16).");
            // Emptying succeeded before the text was refused, which is why "before" is gone.
            EXPECT_EQ(held_, "") << "emptied, but never given a cut text";
        }
    }
}

TEST_F(Bridge, ARequestNotAnsweredInTimeFailsAndIsNotCarriedOutLater) {
    std::string error;
    bool ok = true;
    OnProgramThread(
        [&] {
            ASSERT_TRUE(plat::clipboard_open());
            // Set without emptying first, so the request that times out is the one carrying the
            // text.
            ok = plat::clipboard_set_text(u"late");
            error = plat::clipboard_last_error();
            plat::clipboard_close();
        },
        false);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "The window did not answer the clipboard request in time.");
    // Serving after the timeout would carry out a request still in the queue; puts_ staying empty
    // shows that it was withdrawn.
    bridge_.serve();
    EXPECT_TRUE(puts_.empty());
}

TEST_F(Bridge, ClosingRefusesWhatWaitsAndWhatComes) {
    std::string waiting_error, later_error;
    plat::Thread t;
    ASSERT_TRUE(t.start("logic", [&] {
        Put(u"waits", &waiting_error);
        Put(u"comes later", &later_error);
        return 0;
    }));
    // The thread must already be waiting in its first request when the bridge closes; otherwise
    // the first Put would also get the message for requests made after closing.
    ASSERT_TRUE(plat::clock_settle());
    bridge_.close();
    ASSERT_TRUE(t.join(kLimit));
    EXPECT_EQ(waiting_error, "The window closed before the host's clipboard could be reached.");
    EXPECT_EQ(later_error, "The window is closed; the host's clipboard cannot be reached.");
    EXPECT_TRUE(puts_.empty());
}

TEST(ClipboardProbe, LinesSetAndGetTheClipboardAndTraceTheOutcome) {
    test_support::TempFolder dir("probe");
    plat::clipboard_reset();
    ASSERT_TRUE(plat::trace_open(dir.file("trace.txt")));
    // The literal is split before the "e" because that letter is a hex digit and would be taken
    // into the \x9F escape.
    ClipboardProbe::handle_line("set Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x");
    ClipboardProbe::handle_line("get");
    // The byte FF cannot occur in UTF-8, so the line is refused and the earlier text stays.
    ClipboardProbe::handle_line("set bad \xFF");
    plat::clipboard_fail_calls(plat::ClipboardCall::Get, true);
    ClipboardProbe::handle_line("get");
    plat::clipboard_fail_calls(plat::ClipboardCall::Open, true);
    ClipboardProbe::handle_line("set x");
    plat::clipboard_reset();
    // The trace is closed before its file is read back, so that the lines written are in it.
    plat::trace_close();
    EXPECT_EQ(dir.read("trace.txt"),
              "clipboard \"Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x\"\n"
              "clipboard get \"Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x\"\n"
              "clipboard set failed: the text is not UTF-8\n"
              "clipboard get failed: The clipboard's text cannot be read.\n"
              "clipboard set failed: The clipboard cannot be opened.\n");
}

TEST(ScriptClipboard, KeepsTheTextInUtf8AndRefusesWhatIsNot) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    ASSERT_TRUE(parse_script("clipboard Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x \"q\"\n", cmds, err)) << err;
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].cmd, Cmd::Clipboard);
    // The text is the rest of the line, with inner spaces and quotes kept as they are.
    EXPECT_EQ(cmds[0].text, "Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9x \"q\"");
    EXPECT_FALSE(parse_script("clipboard\n", cmds, err));
    EXPECT_EQ(err, "line 1: clipboard needs a text");
    // C3 opens a two-byte sequence that the line end cuts short. The valid first line makes sure
    // that the error counts lines.
    EXPECT_FALSE(parse_script("idle\nclipboard \xC3\n", cmds, err));
    EXPECT_EQ(err, "line 2: clipboard text is not UTF-8");
}

}  // namespace
