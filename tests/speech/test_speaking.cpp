// The speaking functions on the current editor (which range each one hands to the speech text,
// the one-shot shift and the SpeechOn setting) and the switching of speech with its lamp.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>

#include "frame/Settings.h"
#include "language/function.h"
#include "platform/trace.h"
#include "speech/speech.h"
#include "speech/synth.h"
#include "support/screen_probe.h"
#include "ui/Editor.h"
#include "ui/display_fixture.h"
#include "ui/status.h"

namespace {

using screen_probe::C;
using screen_probe::Px;

// Gives every one of the 256 byte codes a width of 5, so line layout in these tests does not
// depend on a real font. The table is static because Put stores the pointer in the editor, which
// goes on using it after this call has returned.
const int* Narrow() {
    static std::array<int, 256> widths = [] {
        std::array<int, 256> w{};
        w.fill(5);
        return w;
    }();
    return widths.data();
}

class Speaking : public ui_test::DisplayFixture {
protected:
    // Spoken and Traced work by reading this trace file back, so it has to be open before any
    // speaking function runs.
    void BeforeDisplay() override { plat::trace_open(root_.file("trace.txt")); }
    void SetUp() override {
        DisplayFixture::SetUp();
        ui::EditorsCreate();
        ui::statusStrip.bShiftOnce = 0;
        frame::IntSettingSet(frame::status.SpeechOn, 1);
    }
    // The shift, the current editor and SpeechOn are global state that outlives the fixture, so
    // each goes back to its default here. The current editor is pointed at the workspace again
    // before the editors are freed.
    void TearDown() override {
        ui::statusStrip.bShiftOnce = 0;
        ui::edState.crntedit = ui::edState.workspace;
        ui::EditorsFree();
        frame::IntSettingSet(frame::status.SpeechOn, 1);
        plat::trace_close();
        DisplayFixture::TearDown();
    }
    // Puts text into the current editor with the caret at caret.
    void Put(const std::string& text, int caret) {
        ui::Editor* ed = ui::edState.crntedit;
        ui::EditorBeginUpdate();
        ed->m_piCharWidth = Narrow();
        // The cases of a test share one editor, so a selection or mark left by the previous case
        // has to go; otherwise the "no mark" case would find one.
        ed->m_bSelectMode = 0;
        ed->m_iSelAnchor = -1;
        ed->m_iMark = -1;
        // The range 0 to -1 stands for the whole text, so the deletion that follows empties the
        // editor before the new text goes in.
        ui::EditorSetSelection(ed, 0, -1);
        ui::EditorDeleteSelection(ed);
        ui::EditorInsertTextN(ed, text.data(), static_cast<int>(text.size()), 1);
        ui::EditorFreeUndo(ed);
        ui::EditorSetSelection(ed, caret, caret);
        ui::EditorEndUpdate();
    }
    // What a call hands to the speech queue: its "speech put" lines, the queue emptied first.
    std::string Spoken(const std::function<void()>& f) {
        // Stopping comes before the trace is measured, so whatever the stop itself logs stays out
        // of the result.
        speech::SpeechStop();
        const std::string before = root_.read("trace.txt");
        f();
        // The trace only grows while it is open, so cutting off the old length leaves just what f
        // added.
        std::istringstream added(root_.read("trace.txt").substr(before.size()));
        std::string out;
        for (std::string line; std::getline(added, line);)
            if (line.rfind("speech put ", 0) == 0) out += line + "\n";
        return out;
    }
    // What speaking a range of text hands to the queue (nothing for an empty range).
    std::string SpokenRange(const std::string& range) {
        // Returns without a call, so the expectation for an empty range does not depend on how the
        // speech text treats one.
        if (range.empty()) return "";
        // The expected text takes the same path through the speech text as the real call. A
        // comparison therefore tests which range was chosen and not how punctuation or blocks come
        // out.
        return Spoken([&] { speech::SpeakRangeSkipIcons(range.data(), range.data() + range.size()); });
    }
    // Unlike Spoken, this neither stops speech first nor filters the lines, so a "speech stop" in
    // the result comes from f itself.
    std::string Traced(const std::function<void()>& f) {
        const std::string before = root_.read("trace.txt");
        f();
        return root_.read("trace.txt").substr(before.size());
    }
};

// With speech off the speaking functions still speak; a pending one-shot shift is consumed and
// then lets them speak only while speech is on.
TEST_F(Speaking, TheShiftAndTheSpeechOnSetting) {
    struct Case {
        int speech_on, shift;
        // Equals speech_on || !shift: only a pending shift with speech off keeps the functions
        // silent.
        bool spoken;
    } cases[] = {{1, 0, true}, {0, 0, true}, {1, 1, true}, {0, 1, false}};
    const std::function<void()> functions[] = {
        [] { speech::SpeakAllText(); },
        [] { speech::SpeakSentence(83); },
        [] { speech::SpeakDisplayText(); },
        [] { speech::SpeakSelection(); },
    };
    for (const Case& c : cases) {
        for (size_t f = 0; f < std::size(functions); ++f) {
            SCOPED_TRACE(testing::Message() << "SpeechOn " << c.speech_on << " shift " << c.shift << " function " << f);
            Put("Hello there. How are you?\r\nFine.", 3);
            // The mark is set at the caret, 3, and the caret then moves to 8, which gives
            // SpeakSelection the five characters "lo th" to speak.
            ui::EditorSetMark(ui::edState.crntedit);
            ui::EditorSetSelection(ui::edState.crntedit, 8, 8);
            frame::IntSettingSet(frame::status.SpeechOn, c.speech_on);
            ui::statusStrip.bShiftOnce = c.shift;
            EXPECT_EQ(!Spoken(functions[f]).empty(), c.spoken);
            // Also holds for the silent case: the shift is used up even when nothing is spoken.
            EXPECT_EQ(ui::statusStrip.bShiftOnce, 0);
        }
    }
}

TEST_F(Speaking, EachFunctionSpeaksItsRange) {
    struct Case {
        const char* what;
        std::string text;
        int mark;    // -1: none
        int caret;
        std::function<void()> call;
        // Ranges exclude their end: mark 5 and caret 12 in "Good morning all" give "morning", in
        // either order. In the sentence cases "Second one." starts at offset 11, so caret 14 lies
        // inside it and caret 2 in the sentence before.
        std::string spoken;
    } cases[] = {
        {"all", "One. Two.", -1, 0, [] { speech::SpeakAllText(); }, "One. Two."},
        {"all of an empty editor", "", -1, 0, [] { speech::SpeakAllText(); }, ""},
        {"the selection from the mark", "Good morning all", 5, 12, [] { speech::SpeakSelection(); }, "morning"},
        {"the selection back to the mark", "Good morning all", 12, 5, [] { speech::SpeakSelection(); }, "morning"},
        {"a selection of length zero", "Good morning", 4, 4, [] { speech::SpeakSelection(); }, ""},
        {"no mark", "Good morning", -1, 4, [] { speech::SpeakSelection(); }, ""},
        {"the sentence around the caret", "First one. Second one. Third.", -1, 14,
         [] { speech::SpeakSentence(83); }, "Second one."},
        {"the next sentence", "First one. Second one. Third.", -1, 2, [] { speech::SpeakSentence(129); },
         "Second one."},
        // Function elements in the text go along to the speech text, which skips them.
        {"a text holding a function element", std::string("Hi \xA4\x52 you"), -1, 0,
         [] { speech::SpeakAllText(); }, std::string("Hi \xA4\x52 you")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // EditorSetMark takes the caret's position, so a case with a mark starts with the caret
        // there and moves it afterwards.
        Put(c.text, c.mark >= 0 ? c.mark : c.caret);
        if (c.mark >= 0) {
            ui::EditorSetMark(ui::edState.crntedit);
            ui::EditorSetSelection(ui::edState.crntedit, c.caret, c.caret);
        }
        const std::string got = Spoken(c.call);
        EXPECT_EQ(got, SpokenRange(c.spoken));
        // The comparison above would also pass if both sides were empty; this makes sure that
        // something was spoken exactly when text is expected.
        EXPECT_EQ(got.empty(), c.spoken.empty()) << got;
    }
}

// The visible text: from the start of the top visible line to the start of the last line.
TEST_F(Speaking, DisplayTextIsTheVisibleLines) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "Line " + std::to_string(i) + "\r\n";
    Put(text, static_cast<int>(text.size()));
    ui::Editor* ed = ui::edState.crntedit;
    const int top = ui::EditorCharAtTop(ed), last = ui::EditorLastLineStart(ed);
    // A negative last - top would turn into a huge length in substr and take all the remaining
    // text, so the test ends here if the order is wrong.
    ASSERT_LT(top, last);
    const std::string got = Spoken([] { speech::SpeakDisplayText(); });
    EXPECT_EQ(got, SpokenRange(text.substr(top, last - top)));
    EXPECT_NE(got.find("Line"), std::string::npos) << got;
}

TEST_F(Speaking, SwitchingSpeechAndItsLamp) {
    const int lamp_x = ui::LAMP_LEFT + 1, lamp_y = ui::SPEECH_LAMP_TOP + 1;
    struct Case {
        const char* what;
        int speech_on, shift;
        std::function<void()> call;
        int setting_after, mark_after;
        // Only switching the setting off stops the speech; the shifted off case clears the flag
        // and lets the speech run on.
        bool stopped;
    } cases[] = {
        {"on", 0, 0, [] { speech::SpeechOn(); }, 1, 1, false},
        {"off", 1, 0, [] { speech::SpeechOff(); }, 0, 0, true},
        {"toggle from on", 1, 0, [] { speech::SpeechToggle(); }, 0, 0, true},
        {"toggle from off", 0, 0, [] { speech::SpeechToggle(); }, 1, 1, false},
        // With a one-shot shift only the output path's flag changes.
        {"shifted on", 0, 1, [] { speech::SpeechOn(); }, 0, 1, false},
        {"shifted off", 1, 1, [] { speech::SpeechOff(); }, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame::IntSettingSet(frame::status.SpeechOn, c.speech_on);
        // Brings the lamp in line with the starting setting, so the shifted cases can show that it
        // stays as it was.
        ui::UpdateSpeechLamp();
        // Neither 0 nor 1, so a match with mark_after proves that the call wrote the flag.
        language::outMarkers.MarkSpeech = -1;
        ui::statusStrip.bShiftOnce = c.shift;
        const std::string trace = Traced(c.call);
        EXPECT_EQ(static_cast<int>(frame::status.SpeechOn), c.setting_after);
        EXPECT_EQ(language::outMarkers.MarkSpeech, c.mark_after);
        EXPECT_EQ(ui::statusStrip.bShiftOnce, 0);
        EXPECT_EQ(trace.find("speech stop") != std::string::npos, c.stopped) << trace;
        // The lamp follows the setting and not the flag: after "shifted on" the flag is 1 while
        // the lamp is still off.
        EXPECT_EQ(Px(lamp_x, lamp_y), C(c.setting_after ? ui::LAMP_ON : ui::LAMP_OFF));
    }
}

}  // namespace
