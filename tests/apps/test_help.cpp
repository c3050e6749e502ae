// The help files: finding a topic by its markers (whole references), cutting it into pages in
// both fonts, the table of contents, the lines of a page as drawn, the text of a page for
// speech, the search with its wrap, and the bounds of the tables against bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/hshelp.h"
#include "platform/files.h"

#include "support/device_root.h"

namespace help_test {

// A help file from its lines, each ended by CR LF.
std::string File(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

// n numbered text lines "LABEL 1" ...
std::vector<std::string> Numbered(const std::string& label, int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(label + " " + std::to_string(i));
    return lines;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Help : public ::testing::Test {
protected:
    void SetUp() override {
        root_.add_folder("Storage Card/HELP");
        apps::HelpAllocBuffers(1);
        apps::Help.font = 0;
        apps::Help.scope = 1;
        apps::Help.find[0] = 0;
    }
    void TearDown() override {
        apps::HelpClose();
        apps::HelpFreeBuffers();
    }

    void Write(const char* device_path, const std::string& text) {
        ASSERT_TRUE(plat::write_file_atomic(device_path, text));
    }
    // Opens and indexes a topic of the file the kind names.
    int Index(char kind, const char* ref, int font = 0) {
        EXPECT_TRUE(apps::HelpOpen(kind, ref));
        apps::Help.font = font;
        return apps::HelpIndexTopic(apps::Help.document);
    }
    std::vector<std::string> PageTexts(int page) {
        std::vector<apps::HelpScreenLine> lines;
        EXPECT_TRUE(apps::HelpPageLines(page, lines));
        std::vector<std::string> texts;
        for (const auto& l : lines) texts.push_back((l.heading ? "H " : "") + l.text);
        return texts;
    }

    test_support::DeviceRoot root_{"help"};
};

// ---------------------------------------------------------------- topics and markers

TEST_F(Help, ATopicIsFoundByItsWholeReference) {
    Write(apps::HELP_TOOLS_FILE, File({"{M1078 B}", "Calculator menu", "{M1078 E}",        //
                                       "{M10 B}", "Menu ten", "more", "{M10 E}",             //
                                       "{T022 B}", "{T022 keys}", "Help", "{T022 E}",        //
                                       "{T0221 B}", "wrong", "{T0221 E}"}));
    struct Case {
        char kind;
        const char* ref;
        std::vector<std::string> page;
    } cases[] = {
        // "{M10" must not stop at the calculator's "{M1078 B}".
        {'M', "{M10", {"H Menu ten", "more"}},
        {'M', "{M1078", {"H Calculator menu"}},
        // Markers right after a tool topic's begin belong to it.
        {'T', "{T022", {"H Help"}},
        {'T', "{T0221", {"H wrong"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        ASSERT_EQ(Index(c.kind, c.ref), 0);
        ASSERT_EQ(apps::Help.last_page, 0);
        EXPECT_EQ(PageTexts(0), c.page);
        EXPECT_TRUE(apps::Help.ended);
    }
}

TEST_F(Help, AMissingTopicOrFileHasNoPages) {
    Write(apps::HELP_TOOLS_FILE, File({"{T022 B}", "Help", "{T022 E}", "{T023 B}", "{T023 E}"}));
    ASSERT_EQ(Index('T', "{T151"), 0);
    EXPECT_EQ(apps::Help.last_page, -1);
    EXPECT_FALSE(apps::Help.begun);
    // A topic without a text line has no page either; its end marker, right after the begin
    // marker, still ends it.
    ASSERT_EQ(Index('T', "{T023"), 0);
    EXPECT_EQ(apps::Help.last_page, -1);
    EXPECT_TRUE(apps::Help.ended);
    std::vector<apps::HelpScreenLine> lines;
    EXPECT_FALSE(apps::HelpPageLines(0, lines));
    EXPECT_FALSE(apps::HelpOpen('D', "{Document"));
}

TEST_F(Help, PagesFollowTheFontAndDropAnEmptyLastPage) {
    // 56 lines of tool help: two full pages of 28 in the small font, the empty third dropped.
    Write(apps::HELP_TOOLS_FILE, File(Join({{"{T040 B}"}, Numbered("line", 56), {"{T040 E}"}})));
    ASSERT_EQ(Index('T', "{T040"), 0);
    EXPECT_EQ(apps::Help.last_page, 1);
    EXPECT_EQ(PageTexts(1).front(), "line 29");
    EXPECT_EQ(PageTexts(1).size(), 28u);
    // 13 lines a page in the large font: 5 pages, the last with 4 lines.
    ASSERT_EQ(Index('T', "{T040", 1), 0);
    EXPECT_EQ(apps::Help.last_page, 4);
    EXPECT_EQ(PageTexts(4).size(), 4u);
}

TEST_F(Help, ALongLineTakesTwoLinesInTheLargeFont) {
    const std::string sixty = "The quick brown fox jumps over the lazy dog and runs far off";   // 60
    const std::string forty_five(45, 'x');
    ASSERT_EQ(sixty.size(), 60u);
    Write(apps::HELP_TOOLS_FILE,
          File(Join({{"{T041 B}", sixty}, Numbered("n", 11), {forty_five, "after", "{T041 E}"}})));
    ASSERT_EQ(Index('T', "{T041", 1), 0);
    // 2 + 11 lines fill the 13 of a page; the 45-character line counts one on the next.
    EXPECT_EQ(apps::Help.last_page, 1);
    const std::vector<std::string> first = PageTexts(0);
    ASSERT_EQ(first.size(), 13u);
    // Broken at the first blank from the 36th character on.
    EXPECT_EQ(first[0], "H The quick brown fox jumps over the lazy");
    EXPECT_EQ(first[1], "H dog and runs far off");
    EXPECT_EQ(PageTexts(1), (std::vector<std::string>{forty_five, "after"}));
    // In the small font it is one line.
    ASSERT_EQ(Index('T', "{T041", 0), 0);
    EXPECT_EQ(PageTexts(0)[0], "H " + sixty);
}

TEST_F(Help, ABrokenLineIsNeverCutBetweenTwoPages) {
    // Twelve lines, then one that takes two of the large font's 13: it begins the next page
    // whole instead of losing its second half below the first page.
    const std::string sixty = "The quick brown fox jumps over the lazy dog and runs far off";
    Write(apps::HELP_TOOLS_FILE, File(Join({{"{T042 B}"}, Numbered("s", 12), {sixty, "end", "{T042 E}"}})));
    ASSERT_EQ(Index('T', "{T042", 1), 0);
    ASSERT_EQ(apps::Help.last_page, 1);
    EXPECT_EQ(PageTexts(0).size(), 12u);
    EXPECT_EQ(PageTexts(1), (std::vector<std::string>{"The quick brown fox jumps over the lazy", "dog and runs far off", "end"}));
}

TEST_F(Help, ASubTopicOpensItsOwnPage) {
    Write(apps::HELP_TOOLS_FILE, File({"{M1078 B}", "Calculator", "intro", "{M1078:1}", "First key", "text one",
                                       "{M1078:2}", "Second key", "text two", "{M1078 E}"}));
    ASSERT_EQ(Index('M', "{M1078:2"), 0);
    EXPECT_EQ(apps::Help.last_page, 1);
    EXPECT_EQ(apps::Help.page, 1);
    EXPECT_STREQ(apps::Help.ref, "{M1078");
    EXPECT_EQ(PageTexts(0), (std::vector<std::string>{"H Calculator", "intro", "H First key", "text one"}));
    EXPECT_EQ(PageTexts(1), (std::vector<std::string>{"H Second key", "text two"}));
    // Without an item the topic is one page from its start.
    ASSERT_EQ(Index('M', "{M1078"), 0);
    EXPECT_EQ(apps::Help.last_page, 0);
    EXPECT_EQ(apps::Help.page, 0);
}

TEST_F(Help, MarkerLinesCountOnlyFromTheFirstBraceToTheLast) {
    Write(apps::HELP_TOOLS_FILE, File({"  junk {T050 B} trailing", "shown {not a marker", "} not { either", "{T050 E}"}));
    ASSERT_EQ(Index('T', "{T050"), 0);
    EXPECT_EQ(PageTexts(0), (std::vector<std::string>{"H shown {not a marker"}));
}

// ---------------------------------------------------------------- contents

std::vector<std::string> Manual() {
    return Join({{"{Document B}", "{C B}", "{C1}", "Starting", "{C2}", "Keys", "an entry without a number", "{C3}",
                  "Speech", "{C E}", "{C1}", "Starting the device", "Press the power button."},
                 Numbered("start", 20),
                 {"{C2}", "Keys and pages", "A key speaks its message.", "{Document E}"}});
}

TEST_F(Help, TheContentsTableKeepsNumbersAndPlaces) {
    Write(apps::HELP_MANUAL_FILE, File(Manual()));
    ASSERT_EQ(Index('D', "{Document"), 0);
    ASSERT_EQ(apps::Help.contents_count, 4);
    EXPECT_EQ(apps::HelpContents[0].number, 1);
    EXPECT_EQ(apps::HelpContents[1].number, 2);
    EXPECT_EQ(apps::HelpContents[2].number, 0);
    EXPECT_EQ(apps::HelpContents[3].number, 3);
    EXPECT_NE(apps::HelpContents[0].offset, 0);
    EXPECT_NE(apps::HelpContents[1].offset, 0);
    EXPECT_EQ(apps::HelpContents[3].offset, 0) << "entry 3 has no place in the text";
    // The contents lines are not text: page 0 begins with the body, 20 lines a page.
    EXPECT_EQ(PageTexts(0).front(), "H Starting the device");
    EXPECT_EQ(PageTexts(0).size(), 20u);
    EXPECT_EQ(apps::HelpPageOf(apps::HelpContents[1].offset), 1);
    EXPECT_EQ(PageTexts(1), (std::vector<std::string>{"start 19", "start 20", "H Keys and pages", "A key speaks its message."}));
    std::vector<std::string> entries;
    EXPECT_EQ(apps::HelpContentsPage(2, entries), 0);
    EXPECT_EQ(entries, (std::vector<std::string>{"Starting", "Keys", "an entry without a number", "Speech"}));
}

// ---------------------------------------------------------------- speech

TEST_F(Help, SpeakableTextRewritesAbbreviationsAndMarks) {
    struct Case {
        const char* line;
        const char* spoken;
    } cases[] = {
        {"Press A key", "Press [EY] key"},
        {"a/b-c#d", "a b c d"},
        {"Use the IR port and the IRR code", "Use the I R port and the I R R code"},
        {"THEIR IDEA", "THEIR IDEA"},                    // whole words only
        {"Your ID. The LED, LEDGER", "Your I D. The L E D, LEDGER"},
        {"A VGA screen, e.g. this", "A V G [EY] screen, E G this"},
        {"He said \"stop.\" (see page 2.)", "He said \"stop\". (see page 2)."},
        {"Wait... ( here )", "Wait (here)"},
        {"PCMCIA card ABC", "P C M C I [EY] card [EY] B C"},
        {"in DOS", "in DAWSS"},
        {" A A B", " [EY] [EY] B"},
    };
    for (const Case& c : cases) {
        char buf[256];
        snprintf(buf, sizeof buf, "%s", c.line);
        apps::SpeakableHelpText(buf, sizeof buf);
        EXPECT_STREQ(buf, c.spoken) << c.line;
    }
}

TEST_F(Help, SpeakableTextNeverGrowsPastItsBuffer) {
    // A 127-character line of " A " grows by half; in its own buffer it is cut, not overrun.
    std::string line;
    while (line.size() < 127) line += " A";
    line.resize(127);
    char buf[apps::HELP_LINE_SIZE + 8];
    memset(buf, '#', sizeof buf);
    memcpy(buf, line.c_str(), 128);
    apps::SpeakableHelpText(buf, 128);
    EXPECT_EQ(strlen(buf), 127u);
    for (size_t i = 128; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << "byte " << i << " past the buffer";
}

TEST_F(Help, APageIsSpokenWithSentenceBreaksAfterHeadings) {
    Write(apps::HELP_TOOLS_FILE, File(Join({{"{T030 B}", "Manual:", "Opens the manual.", "It has pages",
                                             "{T030 x}", "Second heading!  "},
                                            Numbered("w", 40), {"{T030 E}"}})));
    ASSERT_EQ(Index('T', "{T030"), 0);
    EXPECT_STREQ(apps::HelpSpeechTextOf(0, 0),
                 "Manual. Opens the manual. It has pages Second heading. w 1 w 2 w 3 w 4 w 5 w 6 w 7 w 8 w 9 w 10 w 11 w 12 "
                 "w 13 w 14 w 15 w 16 w 17 w 18 w 19 w 20 w 21 w 22 w 23 w 24 ");
    std::string second = apps::HelpSpeechTextOf(1, 0);
    EXPECT_EQ(second.substr(0, 5), "w 25 ");
}

// ---------------------------------------------------------------- find

TEST_F(Help, FindMovesOnAndWrapsToTheFirstMatch) {
    Write(apps::HELP_TOOLS_FILE, File(Join({{"{T060 B}", "A switch topic"}, Numbered("filler", 27),
                                            {"one Switch and another switch", "{T060 E}"}})));
    ASSERT_EQ(Index('T', "{T060"), 0);
    ASSERT_EQ(apps::Help.last_page, 1);
    snprintf(apps::Help.find, sizeof apps::Help.find, "switch");
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(apps::HelpFindNext(0));
        seen.push_back({apps::Help.match.page, apps::Help.match.line, apps::Help.match.col});
        apps::Help.page = apps::Help.match.page;
        apps::Help.prev_match = apps::Help.match;
    }
    // Case ignored; after the last match the first comes again.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{0, 0, 2}, {1, 0, 4}, {1, 0, 23}, {0, 0, 2}}));
    // Headings only: the first line.
    apps::Help.scope = 0;
    apps::Help.prev_match = {};
    apps::Help.page = 1;
    ASSERT_TRUE(apps::HelpFindNext(0));
    EXPECT_EQ(apps::Help.match.page, 0);
    snprintf(apps::Help.find, sizeof apps::Help.find, "absent");
    apps::Help.scope = 1;
    EXPECT_FALSE(apps::HelpFindNext(0));
}

TEST_F(Help, ASingleMatchIsFoundAgainFromItself) {
    Write(apps::HELP_TOOLS_FILE, File({"{T061 B}", "only one word here", "{T061 E}"}));
    ASSERT_EQ(Index('T', "{T061"), 0);
    snprintf(apps::Help.find, sizeof apps::Help.find, "WORD");
    ASSERT_TRUE(apps::HelpFindNext(0));
    apps::Help.prev_match = apps::Help.match;
    ASSERT_TRUE(apps::HelpFindNext(0));
    EXPECT_EQ(apps::Help.match.col, 9);
}

TEST_F(Help, FindInTheContentsStartsAfterTheSelectedEntry) {
    Write(apps::HELP_MANUAL_FILE, File(Manual()));
    ASSERT_EQ(Index('D', "{Document"), 0);
    snprintf(apps::Help.find, sizeof apps::Help.find, "s");
    apps::Help.selected = 0;
    ASSERT_TRUE(apps::HelpFindNext(1));
    EXPECT_EQ(apps::Help.match.page, 1);   // "Keys"
    apps::Help.selected = 3;
    ASSERT_TRUE(apps::HelpFindNext(1));
    EXPECT_EQ(apps::Help.match.page, 0);   // round to "Starting"
}

// ---------------------------------------------------------------- bad files

TEST_F(Help, BadFilesStayWithinTheTables) {
    struct Case {
        const char* name;
        std::string text;
        char kind;
        const char* ref;
        int last_page;
        int contents;
        bool cut;
    } cases[] = {
        // 3,000 pages of 28 lines: the table keeps 2,047 and ends with its 0.
        {"3000 pages", File(Join({{"{T070 B}"}, Numbered("x", 3000 * 28), {"{T070 E}"}})), 'T', "{T070", 2046, 0, true},
        // 600 contents entries: 512 kept.
        {"600 entries", File(Join({{"{Document B}", "{C B}"}, Numbered("entry", 600), {"{C E}", "body", "{Document E}"}})),
         'D', "{Document", 0, 512, true},
        // No end marker: the topic runs to the file's end.
        {"no end", File({"{T071 B}", "text", "more"}), 'T', "{T071", 0, 0, false},
        // A line of 1,000 characters without a line end is read in pieces.
        {"endless line", "{T072 B}\r\n" + std::string(1000, 'e'), 'T', "{T072", 0, 0, false},
        // Binary bytes.
        {"binary", std::string("{T073 B}\r\n\x00\xff\x01{\r\n}\r\n\x00", 19) + "{T073 E}\r\n", 'T', "{T073", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.kind == 'T' ? apps::HELP_TOOLS_FILE : apps::HELP_MANUAL_FILE, c.text);
        ASSERT_EQ(Index(c.kind, c.ref), 0);
        EXPECT_EQ(apps::Help.last_page, c.last_page);
        EXPECT_EQ(apps::HelpPages[apps::HELP_PAGE_ENTRIES - 1], 0);
        EXPECT_EQ(apps::Help.contents_count, c.contents);
        EXPECT_EQ(apps::Help.pages_cut || apps::Help.contents_cut, c.cut);
        std::vector<apps::HelpScreenLine> lines;
        EXPECT_TRUE(apps::HelpPageLines(c.last_page, lines));
        for (const auto& l : lines) EXPECT_LE(l.text.size(), 127u);
        apps::HelpSpeechTextOf(c.last_page, 0);
        EXPECT_LT(strlen(apps::HelpSpeech), static_cast<size_t>(apps::HELP_SPEECH_SIZE));
    }
}

}  // namespace help_test
