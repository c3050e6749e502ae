// Tests of the English short forms: the words that are one, the spaced forms normalizing
// rewrites, and the full stops of a text that belong to one.
#include <gtest/gtest.h>

#include <string>

#include "frame/Settings.h"
#include "language/shortforms.h"

namespace {

// Settings are reset on both sides of each test because the tests switch Language to 2, which
// would otherwise carry over into the next one.
class ShortForms : public ::testing::Test {
protected:
    void SetUp() override { frame::SettingsReset(frame::status); }
    void TearDown() override { frame::SettingsReset(frame::status); }
};

TEST_F(ShortForms, WordsThatAreShortForms) {
    struct Form {
        const char* what;
        // The \xA0 literals are split in two because the e of "etc." is a hex digit and would join
        // the escape.
        std::string word;
        int normalize;
        // A 0 does not mean the text was left alone: "i. e.,x y" is rewritten and still gives 0.
        int result;
        // The buffer keeps its length, with blanks filling the freed places: in "i. e.,x y" the
        // characters from e to x move one place left, a second blank follows x, and y stays at
        // index 8.
        std::string after;
    } forms[] = {
        {"listed", "Mr.", 0, 1, "Mr."},
        {"case counts", "MR.", 0, 0, "MR."},
        {"a non-breaking space in front", "\xA0" "etc.", 0, 1, "\xA0" "etc."},
        {"not listed", "Xyz.", 0, 0, "Xyz."},
        {"dotted", "U.S.A.", 0, 1, "U.S.A."},
        {"spaced, without normalizing", "e. g.", 0, 1, "e. g."},
        {"spaced, normalized", "e. g.", 1, 1, "e.g. "},
        {"spaced, with more after it", "i. e.,x y", 1, 0, "i.e.,x  y"},
        {"three spaced stops", "U. S. A.", 1, 1, "U.S.A.  "},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.what);
        // The call may write into the buffer, so each row works on its own copy.
        std::string word = f.word;
        EXPECT_EQ(language::IsShortFormWord(word.data(), static_cast<int>(word.size()), f.normalize), f.result);
        EXPECT_EQ(word, f.after);
    }
    frame::IntSettingSet(frame::status.Language, 2);
    std::string mr = "Mr.";
    EXPECT_EQ(language::IsShortFormWord(mr.data(), 3, 0), 0) << "English only";
}

TEST_F(ShortForms, FullStopsOfAText) {
    struct Stop {
        const char* what;
        std::string text;
        // Zero-based index of the stop asked about: in "One. Mr. Two" 3 ends the sentence and 7
        // belongs to "Mr.".
        int dot;
        bool result;
    } stops[] = {
        {"a form's stop", "One. Mr. Two", 7, true},
        {"a sentence's end", "One. Mr. Two", 3, false},
        {"inside a longer word", "XMr. y", 3, false},
        {"either stop of a spaced form", "the U. S. here", 5, true},
        {"the second stop of a spaced form", "the U. S. here", 8, true},
        {"followed by a word character", "Mr.x", 2, false},
        {"followed by punctuation", "etc.,", 3, true},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(language::IsShortFormStop(s.text.data(), static_cast<int>(s.text.size()), s.dot), s.result);
    }
    frame::IntSettingSet(frame::status.Language, 2);
    EXPECT_FALSE(language::IsShortFormStop("Mr. x", 5, 2)) << "English only";
}

}  // namespace
