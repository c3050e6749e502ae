// The songs of SING: the song table and its notation, SING's argument, the song chooser, and
// the generator that makes the table from the songs' notes and the pronouncing dictionary.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "language/getnext.h"
#include "speech/speech.h"
#include "device/SoftKeys.h"
#include "device/song_paths.h"

#include "ui/menu_test_util.h"
#include "support/temp_folder.h"

namespace {

// The speech engine's two-letter phoneme names (its phoneme inventory, codes 0 to 56).
const std::set<std::string> kEngineNames = {
    "_",  "iy", "ih", "ey", "eh", "ae", "aa", "ay", "aw", "ah", "ao", "ow", "oy", "uh", "uw",
    "rr", "yu", "ax", "ix", "ir", "er", "ar", "or", "ur", "w",  "yx", "r",  "l",  "hx", "rx",
    "lx", "m",  "n",  "nx", "el", "dz", "en", "f",  "v",  "th", "dh", "s",  "z",  "sh", "zh",
    "p",  "b",  "t",  "d",  "k",  "g",  "dx", "tx", "q",  "ch", "jh", "df"};

// Reads a song's notes as the engine's phonemic input does: "[", words of name<ms,note>
// separated by single blanks (a rest _<ms>), "]". Returns "" when the string is good, else
// what is wrong; *phonemes and *ms count what was read.
std::string CheckNotation(const std::string& s, int* phonemes, long* ms) {
    *phonemes = 0;
    *ms = 0;
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return "not in brackets";
    size_t i = 1;
    const size_t end = s.size() - 1;
    bool word_start = true;
    while (i < end) {
        if (s[i] == ' ') {
            if (word_start) return "a blank where a phoneme belongs at " + std::to_string(i);
            word_start = true;
            ++i;
            continue;
        }
        word_start = false;
        const size_t open = s.find('<', i);
        if (open == std::string::npos || open > end) return "a phoneme without values at " + std::to_string(i);
        const std::string name = s.substr(i, open - i);
        if (!kEngineNames.count(name)) return "unknown phoneme \"" + name + "\"";
        const size_t close = s.find('>', open);
        if (close == std::string::npos || close > end) return "values without '>' at " + std::to_string(open);
        const std::string values = s.substr(open + 1, close - open - 1);
        int duration = 0, note = 0, used = 0;
        if (name == "_") {
            if (sscanf(values.c_str(), "%d%n", &duration, &used) != 1 || used != static_cast<int>(values.size()))
                return "a rest is _<ms>: " + values;
        } else {
            if (sscanf(values.c_str(), "%d,%d%n", &duration, &note, &used) != 2 || used != static_cast<int>(values.size()))
                return "\"" + name + "\" values are not <ms,note>: " + values;
            // A pitch below 38 is a note number; the notes reach from 1 (64 Hz) to 37 (512 Hz).
            if (note < 1 || note > 37) return "\"" + name + "\" note " + std::to_string(note) + " is outside 1 to 37";
        }
        if (duration < 20 || duration > 5000) return "\"" + name + "\" lasts " + std::to_string(duration) + " ms";
        ++*phonemes;
        *ms += duration;
        i = close + 1;
    }
    if (word_start) return "ends with a blank or is empty";
    return "";
}

TEST(SongTable, FourteenSongsInOrderEachInTheEnginesSingingNotation) {
    const char* const titles[] = {"Amazing Grace",          "Jack and Jill",    "Hickory Dickory Dock",
                                  "Little Tea Pot",         "London Bridge",    "Twinkle Twinkle",
                                  "Humpty Dumpty",          "Mary Had a Little Lamb", "Old McDonald",
                                  "My Country Tis of Thee", "Away in a Manger", "Silent Night",
                                  "O Come Little Children", "Joy to the World"};
    static_assert(std::size(titles) == speech::NUMSONGS);
    for (int i = 0; i < speech::NUMSONGS; ++i) {
        SCOPED_TRACE(titles[i]);
        EXPECT_STREQ(speech::SongTable[i].name, titles[i]);
        int phonemes = 0;
        long ms = 0;
        EXPECT_EQ(CheckNotation(speech::SongTable[i].notes, &phonemes, &ms), "") << speech::SongTable[i].notes;
        // A line or two of a song: some seconds of a few dozen phonemes.
        EXPECT_GE(phonemes, 15);
        EXPECT_GE(ms, 3000);
        EXPECT_LE(ms, 30000);
    }
}

TEST(SongTable, TheNotationCheckRefusesWhatTheEngineWouldNot) {
    const struct {
        const char* text;
        bool good;
    } cases[] = {
        {"[s<70,20>t<70,20>ar<860,20>]", true},
        {"[ay<500,13> _<250> m<80,13>]", true},
        {"s<70,20>", false},              // no brackets
        {"[y<70,20>]", false},            // "y" is written "yx"
        {"[s<70,38>]", false},            // 38 and above is Hz, not a note
        {"[s<70>]", false},               // a sung phoneme without its note
        {"[s<70,20> ]", false},           // a blank before "]"
        {"[s<70,20>  t<70,20>]", false},  // two blanks
        {"[s<70,20]", false},             // no ">"
        {"[s<0,20>]", false},             // no length
    };
    for (const auto& c : cases) {
        int phonemes;
        long ms;
        EXPECT_EQ(CheckNotation(c.text, &phonemes, &ms).empty(), c.good) << c.text;
    }
}

// SING speaks the song its argument byte names while SpeechOn is on; other bytes buzz.
class Sing : public ::testing::Test {
protected:
    void SetUp() override {
        plat::trace_open(folder_.file("trace.txt"));
        frame::SettingsReset(frame::status);
    }
    void TearDown() override {
        plat::trace_close();
        frame::SettingsReset(frame::status);
    }
    std::string TraceOf(int argument, int speech_on) {
        frame::IntSettingSet(frame::status.SpeechOn, speech_on);
        plat::trace_close();
        plat::trace_open(folder_.file("trace.txt"));
        device::PlaySongPhrase(argument);
        plat::trace_close();
        std::ifstream in(folder_.file("trace.txt"));
        std::stringstream text;
        text << in.rdbuf();
        plat::trace_open(folder_.file("trace.txt"));
        return text.str();
    }
    test_support::TempFolder folder_{"sing"};
};

TEST_F(Sing, EachArgumentFrom64To77SpeaksItsSongAndOthersBuzz) {
    for (int song = 0; song < speech::NUMSONGS; ++song) {
        SCOPED_TRACE(song);
        // The song goes to the speech queue whole, in as many blocks as it needs, the last one
        // ending the utterance.
        std::istringstream lines(TraceOf(64 + song, 1));
        std::string spoken, last_flags;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("speech put ", 0) == 0) {
                last_flags = line.substr(11, 4);
                const size_t open = line.find('"');
                spoken += line.substr(open + 1, line.size() - open - 2);
            }
        EXPECT_EQ(spoken, speech::SongTable[song].notes);
        EXPECT_EQ(std::stoi(last_flags, nullptr, 16) & 1, 1);
        EXPECT_EQ(TraceOf(64 + song, 0), "") << "speech off: silence, and no buzz";
    }
    for (int wrong : {0, 63, 78, int('0'), int('a'), 255}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(TraceOf(wrong, 1).rfind("tone rasp\n", 0), 0u);
        EXPECT_EQ(TraceOf(wrong, 0).rfind("tone rasp\n", 0), 0u);
    }
}

// The chooser: fourteen song keys of three columns each, row by row, and Cancel.
class SongChooser : public menu_test::MenuFixture {};

TEST_F(SongChooser, AKeyChoosesItsSongAndCancelChoosesNone) {
    // (a press, a tap at a key place) -> the song.
    struct Case {
        const char* what;
        int item;         // -1: tap at row, column
        int row, column;
        int song;
    } cases[] = {
        {"the first item", 0, 0, 0, 0},
        {"item 4, the middle of row 1", 4, 0, 0, 4},
        {"the last song", 13, 0, 0, 13},
        {"Cancel", 14, 0, 0, -1},
        {"a tap on the right part of the wide key at row 4, column 3", -1, 4, 5, 13},
        {"a tap at row 2, column 7", -1, 2, 7, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int chosen = -2;
        StartLogic([&chosen] { chosen = device::ChooseSongMenu(); });
        ASSERT_EQ(ui::MenuItemCount(), 15);
        if (c.item >= 0)
            Post(c.item);
        else
            Tap(menu_test::KeyCentreX(c.column), menu_test::KeyCentreY(c.row));
        ASSERT_TRUE(LogicDone());
        EXPECT_EQ(chosen, c.song);
    }
}

// ---------------------------------------------------------------- the generator

class SongGenerator : public ::testing::Test {
protected:
    // Runs the generator on songs (the text of a songs file); the exit status, and in *out
    // the table it wrote or the message it gave.
    int Run(const std::string& songs, std::string* out) {
        const std::string in = folder_.file("songs.txt"), table = folder_.file("table.cpp"),
                          err = folder_.file("err.txt");
        std::ofstream(in) << songs;
        std::remove(table.c_str());
        const std::string command = std::string("'") + TOLVERN_GEN_SONGS + "' '" + in + "' '" +
                                    TOLVERN_SONG_DICTIONARY + "' '" + table + "' 2>'" + err + "'";
        const int status = std::system(command.c_str());
        std::ifstream result(status == 0 ? table : err);
        std::stringstream text;
        text << result.rdbuf();
        *out = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Fourteen songs: the first one's notes as given, the others one word each.
    static std::string Songs(const std::string& first) {
        std::string s = "song First\nbeat 500\n" + first + "\n";
        for (int i = 2; i <= 14; ++i) s += "song Song " + std::to_string(i) + "\nbeat 400\nme C3:1\n";
        return s;
    }
    // The first song's notes in the generated table.
    static std::string FirstNotes(const std::string& table) {
        const size_t start = table.find("\"[");
        return start == std::string::npos ? "" : table.substr(start + 1, table.find("\"", start + 1) - start - 1);
    }
    test_support::TempFolder folder_{"gen_songs"};
};

TEST_F(SongGenerator, WordsBecomePhonemesTimedByTheirNotes) {
    const struct {
        const char* what;
        const char* notes;
        const char* want;
    } cases[] = {
        // Consonants 70 ms (sonorants 80) at their note; the vowel the rest; "AA R" is "ar".
        {"one syllable, r-coloured", "star G3:2", "[s<70,20>t<70,20>ar<860,20>]"},
        // "t r" starts the second syllable together; each consonant sings its own syllable's note.
        {"an onset pair", "country F3:1 G3:1", "[k<70,18>ah<350,18>n<80,18>t<70,20>r<80,20>iy<350,20>]"},
        // A vowel held over two notes; the unstressed "AH" is "ax"; a rest; a second word.
        {"a held vowel, a rest", "a B3:.5+G3:.5\nrest 1\nme D4:1",
         "[ax<250,24>ax<250,20> _<500> m<80,27>iy<420,27>]"},
        // Consonants take at most 40% of a short syllable, shortened together.
        {"a short syllable", "stout C3:.2", "[s<13,13>t<13,13>aw<61,13>t<13,13>]"},
        {"a second pronunciation", "a(2) C5:1", "[ey<500,37>]"},
        {"a word spelled here", "pronounce zyx Z IH1 K S\nzyx C2:1", "[z<67,1>ih<299,1>k<67,1>s<67,1>]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        ASSERT_EQ(Run(Songs(c.notes), &out), 0) << out;
        EXPECT_EQ(FirstNotes(out), c.want);
    }
}

TEST_F(SongGenerator, BadSongsAreRefusedWithTheirLine) {
    const struct {
        const char* what;
        std::string songs;
        const char* message;
    } cases[] = {
        {"a word the dictionary lacks", Songs("qzxqzx C3:1"), ":3: \"qzxqzx\" is not in the dictionary"},
        {"too few syllables", Songs("country C3:1"), ":3: \"country\" has 2 syllables, 1 given"},
        {"too many syllables", Songs("me C3:1 C3:1"), ":3: \"me\" has 1 syllables, 2 given"},
        {"a note above C5", Songs("me C#5:1"), ":3: bad note \"C#5\""},
        {"a note below C2", Songs("me B1:1"), ":3: bad note \"B1\""},
        {"no such note", Songs("me H3:1"), ":3: bad note \"H3\""},
        {"no beats", Songs("me C3"), ":3: a syllable is NOTE:BEATS"},
        {"zero beats", Songs("me C3:0"), ":3: bad beats \"0\""},
        {"notes before the beat", "song A\nme C3:1\n", ":2: no beat given"},
        {"notes before any song", "me C3:1\n", ":1: notes before the first song"},
        {"a phoneme without an engine name", Songs("pronounce qq Q IY1\nqq C3:1"), ":4: phoneme \"Q\" has no engine name"},
        {"thirteen songs", Songs("me C3:1").substr(0, Songs("me C3:1").rfind("song")), ": 13 songs, not 14"},
        {"a quote in a title", "song A\"B\n" + Songs("me C3:1"), ":1: a title is plain ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out;
        EXPECT_EQ(Run(c.songs, &out), 1);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_FALSE(std::ifstream(folder_.file("table.cpp")).good()) << "no table is written";
    }
}

}  // namespace
