// Message boxes drawn on the screen (platform/msgbox.cpp): answers from the script, the box
// drawn and the screen restored, the reports, and boxes answered by the pen and the keys, with
// callers waiting their turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "platform/screen.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "platform/window.h"

#include "support/screen_probe.h"

using namespace plat;
using screen_probe::Snapshot;

namespace {

// Checks message_box in its two modes. In scripted mode a box answers itself from a queue or with
// its first button, so the tests call it directly and look at the answer, the screen and the
// reports. In interactive mode the call blocks, so BoxCaller makes it on a program thread while
// the test thread waits for the box, sends pen or key input and collects the answer. Both fixtures
// first cover the screen with a pattern, so that comparing snapshots shows pixels a box failed to
// put back. The mode is shared state, which the interactive fixture sets back to scripted.
void fill_msgbox_pattern() {
    Screen& s = screen();
    auto lk = s.lock();
    // The product wraps around in 32 bits and bits 7 to 22 of it are kept, so neighbouring pixels
    // get unrelated values: pixel 0 is 0 and pixel 1 is 28403. On a plain background, a part
    // restored from the wrong place could go unnoticed.
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) s.pixels()[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
    s.mark_dirty();
}

uint16_t pixel(int x, int y) {
    Screen& s = screen();
    auto lk = s.lock();
    return s.pixels()[static_cast<size_t>(y) * kScreenWidth + x];
}

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

// A trace file of its own for one test.
class TraceFile {
public:
    TraceFile() {
        char tmpl[] = "/tmp/test_msgbox_trace_XXXXXX";
        // mkstemp replaces the X's in tmpl with a unique name and creates the file. Its descriptor
        // is closed because the trace opens the file by path.
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        path_ = tmpl;
        trace_open(path_);
    }
    ~TraceFile() {
        trace_close();
        unlink(path_.c_str());
    }
    // Reads the file from its beginning on every call, while the trace is still open.
    std::vector<std::string> lines() const { return read_lines(path_); }

private:
    std::string path_;
};

class MsgBoxScripted : public testing::Test {
protected:
    void SetUp() override {
        set_msgbox_mode(MsgBoxMode::Scripted);
        fill_msgbox_pattern();
    }
};

TEST_F(MsgBoxScripted, AnswersWithTheFirstButtonOrTheQueuedAnswer) {
    struct {
        const char* name;
        uint32_t flags;
        std::vector<int> queued;
        int expected;
    } cases[] = {
        {"OK", MB_OK, {}, IDOK},
        {"OK/Cancel", MB_OKCANCEL, {}, IDOK},
        {"Yes/No/Cancel", MB_YESNOCANCEL, {}, IDYES},
        {"Yes/No", MB_YESNO | MB_ICONQUESTION, {}, IDYES},
        {"Retry/Cancel", MB_RETRYCANCEL, {}, IDRETRY},
        {"unknown set shows OK", 0xF, {}, IDOK},
        {"queued Cancel offered", MB_YESNOCANCEL, {IDCANCEL}, IDCANCEL},
        {"queued No offered", MB_YESNO | MB_ICONHAND, {IDNO}, IDNO},
        {"queued Cancel not offered", MB_YESNO, {IDCANCEL}, IDYES},
        {"queued Yes not offered", MB_OKCANCEL, {IDYES}, IDOK},
        {"queued nonsense", MB_RETRYCANCEL, {12345}, IDRETRY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A box takes one queued answer whether or not it has that button, so no case leaves an
        // answer behind for the next one.
        for (int id : c.queued) msgbox_script_answer(id);
        testing::internal::CaptureStderr();
        EXPECT_EQ(message_box("Question?", "Test", c.flags), c.expected);
        // Ends the capture, whose text is not needed here. gtest allows one capture of standard
        // error at a time, so the next round could not start its own without this.
        testing::internal::GetCapturedStderr();
    }
}

// If box 2 left the refused Cancel in the queue, box 3 would take it and box 4 would get the
// second Cancel instead of Retry.
TEST_F(MsgBoxScripted, QueuedAnswersAreUsedInOrder) {
    msgbox_script_answer(IDNO);
    msgbox_script_answer(IDCANCEL);   // the next box has no Cancel: used up, first button taken
    msgbox_script_answer(IDCANCEL);
    msgbox_script_answer(IDRETRY);
    testing::internal::CaptureStderr();
    EXPECT_EQ(message_box("1", "", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(message_box("2", "", MB_YESNO), IDYES);
    EXPECT_EQ(message_box("3", "", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(message_box("4", "", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(message_box("5", "", MB_YESNO), IDYES);   // nothing left in the queue
    testing::internal::GetCapturedStderr();
}

TEST_F(MsgBoxScripted, DrawsAndRestoresTheScreen) {
    const auto before = Snapshot();
    const uint64_t version = screen().version();
    testing::internal::CaptureStderr();
    // Long enough to need every line the panel has, and a caption wider than the screen.
    std::string text;
    // Breaks the line after words 0, 17, 34 and so on, so the text has both forced line breaks and
    // long stretches that need wrapping.
    for (int i = 0; i < 400; ++i) text += "word" + std::to_string(i) + (i % 17 == 0 ? "\n" : " ");
    message_box(text, std::string(300, 'W'), MB_YESNOCANCEL);
    message_box("", "", MB_OK);
    testing::internal::GetCapturedStderr();
    // The version shows that something was drawn at all; the snapshot alone would also match if
    // the boxes had never touched the screen.
    EXPECT_GE(screen().version(), version + 4);   // drawn, then put back, twice
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(MsgBoxScripted, ReportsToStandardErrorAndTrace) {
    TraceFile trace_file;
    msgbox_script_answer(IDCANCEL);
    testing::internal::CaptureStderr();
    message_box("Line one\nLine two\r\nLine three", "Warn", MB_OKCANCEL | MB_ICONEXCLAMATION);
    message_box("Can't open main comm port", "", MB_OK);
    const std::string err = testing::internal::GetCapturedStderr();
    // Both kinds of line break become " / ", which keeps each report on one line, and an empty
    // caption still leaves its colon.
    EXPECT_EQ(err,
              "message box: Warn: Line one / Line two / Line three\n"
              "message box: : Can't open main comm port\n");
    // Keeps the lines that begin with "msgbox " and passes over whatever else the trace holds.
    std::vector<std::string> boxes;
    for (const auto& line : trace_file.lines())
        if (line.rfind("msgbox ", 0) == 0) boxes.push_back(line);
    // Answer 2 is the queued IDCANCEL, and answer 1 is IDOK, the first button, taken because the
    // queue is empty by then.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "msgbox \"Warn\" \"Line one / Line two / Line three\" answer 2",
                         "msgbox \"\" \"Can't open main comm port\" answer 1",
                     }));
}

// ---------------------------------------------------------------- interactive mode

// A program thread showing one box; the answer lands in shared state so that a failed test
// cannot leave the thread writing into freed memory.
class BoxCaller {
public:
    BoxCaller(std::string text, std::string caption, uint32_t flags) {
        // A local copy of the shared pointer for the lambda to capture. Naming result_ inside the
        // lambda would capture this instead, and the thread would then depend on the BoxCaller
        // staying alive. Text and caption are copied into the lambda for the same reason.
        auto result = result_;
        thread_.start("box caller", [=] {
            *result = message_box(text, caption, flags);
            return 0;
        });
    }
    // Waits for the thread to end and returns its answer (-1 when it did not end).
    int answer() {
        // The answer is read only after the thread has ended, so it is the final one.
        if (!thread_.join(20000)) return -1;
        return *result_;
    }

private:
    // Starts at -1, which is not the id of a button, so a call that never returned cannot pass for
    // an answer.
    std::shared_ptr<std::atomic<int>> result_ = std::make_shared<std::atomic<int>>(-1);
    Thread thread_;
};

class MsgBoxInteractive : public testing::Test {
protected:
    void SetUp() override {
        set_msgbox_mode(MsgBoxMode::Interactive);
        fill_msgbox_pattern();
        // Taken after the pattern is drawn and before a box opens: this is the picture the screen
        // must return to.
        before_ = Snapshot();
    }
    void TearDown() override {
        msgbox_cancel_all();   // no caller stays blocked after a failed test
        set_msgbox_mode(MsgBoxMode::Scripted);
    }
    // The box opens on another thread, so a test has to settle before it looks at the box or sends
    // input. A failed ASSERT in here ends only this helper, not the test that called it.
    static void settle() { ASSERT_TRUE(clock_settle(20000)); }
    // Presses and lifts the pen at the middle of the button, since an answer needs both on the
    // same button. With edges at 100 and 180 the pen lands on 140. An empty rectangle means that
    // there is no such button, and nothing is sent.
    static void click(int button) {
        ScreenRect r = msgbox_button_rect(button);
        ASSERT_FALSE(r.empty());
        const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        msgbox_pen(x, y, true);
        msgbox_pen(x, y, false);
    }
    std::vector<uint16_t> before_;
};

TEST_F(MsgBoxInteractive, ClickOnAButtonAnswersTheWaitingThread) {
    TraceFile trace_file;
    BoxCaller caller("Save the changes?", "Editor", MB_YESNOCANCEL);
    settle();
    ASSERT_TRUE(msgbox_showing());
    ASSERT_EQ(msgbox_button_count(), 3);
    // Buttons are numbered from the left, starting at 0, in the order Yes, No, Cancel. Number 3 is
    // past the end and gives an empty rectangle.
    ScreenRect yes = msgbox_button_rect(0), no = msgbox_button_rect(1), cancel = msgbox_button_rect(2);
    EXPECT_LT(yes.right, no.left);
    EXPECT_LT(no.right, cancel.left);
    EXPECT_TRUE(msgbox_button_rect(3).empty());
    EXPECT_FALSE(Snapshot() == before_);   // the box is on the screen

    click(1);
    // Waits for the thread to end, so message_box has returned before the screen and the trace are
    // checked.
    EXPECT_EQ(caller.answer(), IDNO);
    EXPECT_FALSE(msgbox_showing());
    EXPECT_EQ(msgbox_button_count(), 0);
    EXPECT_TRUE(Snapshot() == before_);
    bool traced = false;
    // One matching line is enough, so other trace lines do not disturb the test. 7 is the value of
    // IDNO.
    for (const auto& line : trace_file.lines()) traced |= line == "msgbox \"Editor\" \"Save the changes?\" answer 7";
    EXPECT_TRUE(traced);
}

TEST_F(MsgBoxInteractive, PressedButtonFollowsThePen) {
    BoxCaller caller("Try again?", "Printer", MB_RETRYCANCEL);
    settle();
    ASSERT_TRUE(msgbox_showing());
    const ScreenRect retry = msgbox_button_rect(0), cancel = msgbox_button_rect(1);
    const int rx = (retry.left + retry.right) / 2, ry = (retry.top + retry.bottom) / 2;
    const int cx = (cancel.left + cancel.right) / 2, cy = (cancel.top + cancel.bottom) / 2;
    const int fx = retry.left + 3, fy = retry.top + 3;   // a pixel of the button's face
    const uint16_t normal = pixel(fx, fy);

    // While the pen is down, a further call with true is a move and not a new press, so the button
    // pressed first stays the one being followed.
    msgbox_pen(rx, ry, true);
    EXPECT_NE(pixel(fx, fy), normal);          // pressed
    msgbox_pen(5, 5, true);
    EXPECT_EQ(pixel(fx, fy), normal);          // the pen slid off
    msgbox_pen(rx, ry, true);
    EXPECT_NE(pixel(fx, fy), normal);          // and back on
    msgbox_pen(5, 5, false);                   // lifted off the button: no answer
    EXPECT_EQ(pixel(fx, fy), normal);
    // Gives the waiting thread time to run. If the lift had counted as an answer, the box would be
    // gone by the next check.
    settle();
    EXPECT_TRUE(msgbox_showing());

    msgbox_pen(cx, cy, true);                  // pressed on Cancel, lifted on Retry: no answer
    msgbox_pen(rx, ry, false);
    msgbox_pen(rx, ry, false);                 // a lift without a press does nothing
    settle();
    EXPECT_TRUE(msgbox_showing());

    click(0);
    EXPECT_EQ(caller.answer(), IDRETRY);
    EXPECT_TRUE(Snapshot() == before_);
}

TEST_F(MsgBoxInteractive, KeysAnswerTheBox) {
    struct {
        // The name labels a failure through SCOPED_TRACE. The cases cover the order in which
        // Escape chooses: Cancel if there is one, otherwise No, and OK when it is the only button.
        const char* name;
        uint32_t flags;
        uint32_t vk;
        int expected;
    } cases[] = {
        {"Return takes the first button", MB_YESNOCANCEL, VK_RETURN, IDYES},
        {"Return on Retry/Cancel", MB_RETRYCANCEL, VK_RETURN, IDRETRY},
        {"Escape takes Cancel", MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
        {"Escape takes Cancel of OK/Cancel", MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {"Escape takes No without Cancel", MB_YESNO, VK_ESCAPE, IDNO},
        {"Escape on a lone OK", MB_OK, VK_ESCAPE, IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCaller caller("Key test", "Keys", c.flags);
        settle();
        ASSERT_TRUE(msgbox_showing());
        msgbox_key(static_cast<int>(VK_LEFT));   // not an answer
        settle();
        ASSERT_TRUE(msgbox_showing());
        msgbox_key(static_cast<int>(c.vk));
        // Joins the thread before the loop goes on, so each case opens its box on a free screen.
        EXPECT_EQ(caller.answer(), c.expected);
    }
    // Checked once after all the boxes: a pixel left behind by one of them would still show,
    // unless a later box happened to mend it.
    EXPECT_TRUE(Snapshot() == before_);
}

TEST_F(MsgBoxInteractive, SecondCallerWaitsItsTurn) {
    BoxCaller first("First", "One", MB_OK);
    settle();
    ASSERT_TRUE(msgbox_showing());
    BoxCaller second("Second", "Two", MB_YESNO);
    settle();
    // The number of buttons tells the boxes apart: the first has only OK, the second has Yes and
    // No.
    EXPECT_EQ(msgbox_button_count(), 1);   // still the first box

    msgbox_key(static_cast<int>(VK_RETURN));
    EXPECT_EQ(first.answer(), IDOK);
    // The second box opens on its own thread once the first is out of the way, so the test has to
    // settle again before looking for it.
    settle();
    ASSERT_TRUE(msgbox_showing());
    EXPECT_EQ(msgbox_button_count(), 2);
    click(1);
    EXPECT_EQ(second.answer(), IDNO);
    EXPECT_TRUE(Snapshot() == before_);
}

TEST_F(MsgBoxInteractive, CancelAllReleasesEveryWaitingCaller) {
    BoxCaller first("First", "One", MB_YESNO);
    settle();
    ASSERT_TRUE(msgbox_showing());
    BoxCaller second("Second", "Two", MB_OKCANCEL);
    settle();

    // Releases the caller whose box is showing and the one still waiting its turn. Each gets the
    // answer that Escape would give: No for Yes/No and Cancel for OK/Cancel.
    msgbox_cancel_all();
    EXPECT_EQ(first.answer(), IDNO);
    EXPECT_EQ(second.answer(), IDCANCEL);
    EXPECT_FALSE(msgbox_showing());
    EXPECT_TRUE(Snapshot() == before_);

    // A box opened afterwards waits for its answer as usual.
    BoxCaller later("Later", "Three", MB_OKCANCEL);
    settle();
    ASSERT_TRUE(msgbox_showing());
    click(0);
    EXPECT_EQ(later.answer(), IDOK);
}

// With no box open, pen, keys and cancelling must change nothing on the screen, and a request for
// a button must give an empty rectangle.
TEST_F(MsgBoxInteractive, InputWithoutABoxIsIgnored) {
    EXPECT_FALSE(msgbox_showing());
    msgbox_pen(400, 300, true);
    msgbox_pen(400, 300, false);
    msgbox_key(static_cast<int>(VK_RETURN));
    msgbox_cancel_all();
    EXPECT_TRUE(msgbox_button_rect(0).empty());
    EXPECT_TRUE(Snapshot() == before_);
}

}  // namespace
