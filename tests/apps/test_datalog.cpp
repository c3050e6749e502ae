// The usage data log: the entry lines and day headers, the trim at the buffer's end, the card file
// behind its header (loading, saving once per change, a clear, a failed save), page changes and
// the log-text element of a message being played.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/datalog.h"
#include "frame/Settings.h"
#include "frame/crt.h"
#include "language/getnext.h"
#include "platform/files.h"
#include "ui/texts.h"
#include "vocab/page.h"

#include "support/device_root.h"

namespace datalog_test {

plat::LocalTime At(int year, int month, int day, int hour, int minute, int second) {
    return plat::LocalTime{year, month, day, hour, minute, second, 0};
}

const plat::LocalTime kMorning = At(2024, 3, 1, 10, 15, 0);

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        if (lf == std::string::npos) lf = text.size() - 1;
        lines.push_back(text.substr(at, lf + 1 - at));
        at = lf + 1;
    }
    return lines;
}

TEST(DataLogEntries, EachKindIsWrittenInItsForm) {
    struct Case {
        const char* kind;
        const char* text;
        plat::LocalTime time;
        int millis;
        bool enhanced;
        const char* line;
    } cases[] = {
        {"PAG", "Hello", kMorning, 0, false, "10:15:00 PAG \"Hello\"\r\n"},
        {"SEM", "say \"hi\" now", kMorning, 0, false, "10:15:00 SEM \"say \"hi\" now\"\r\n"},   // quotes kept
        {"LOC", "=C2", At(2024, 3, 1, 10, 15, 2), 250, true, "10:15:02.250 LOC =C2\r\n"},
        {"LOC", "=A1", At(2024, 3, 1, 9, 5, 7), 3, false, "09:05:07 LOC =A1\r\n"},
        {"CTL", "RECORD ON", kMorning, 0, false, "10:15:00 RECORD ON\r\n"},
        {"CTL", "RECORD OFF", kMorning, 40, true, "10:15:00.040 RECORD OFF\r\n"},
        {"???", "", kMorning, 0, false, "10:15:00 ??? \"\"\r\n"},
        {"WPR", "RECORD ON please", kMorning, 0, false, "10:15:00 WPR \"RECORD ON please\"\r\n"},
    };
    for (const Case& c : cases) {
        apps::UsageDataLog log;
        const uint32_t at = apps::DataLogAddAt(log, c.text, c.kind, c.time, c.millis, c.enhanced);
        const std::string text = log.text();
        ASSERT_EQ(Lines(text).size(), 2u) << text;
        EXPECT_EQ(Lines(text)[0], "*[YY-MM-DD=24-03-01]*\r\n");
        EXPECT_EQ(Lines(text)[1], c.line);
        EXPECT_EQ(text.substr(at), c.line) << "the result is where the entry begins";
        EXPECT_EQ(log.m_bChanged, 1);
    }
}

TEST(DataLogEntries, ADayHeaderComesBeforeTheFirstEntryOfEachDay) {
    apps::UsageDataLog log;
    apps::DataLogAddAt(log, "a", "PAG", At(1999, 12, 31, 23, 59, 59), 0, false);
    apps::DataLogAddAt(log, "b", "PAG", At(1999, 12, 31, 23, 59, 59), 0, false);
    apps::DataLogAddAt(log, "c", "PAG", At(2000, 1, 1, 0, 0, 0), 0, false);
    apps::DataLogAddAt(log, "d", "PAG", At(2000, 1, 1, 0, 0, 1), 0, false);
    const std::vector<std::string> want = {"*[YY-MM-DD=99-12-31]*\r\n", "23:59:59 PAG \"a\"\r\n", "23:59:59 PAG \"b\"\r\n",
                                           "*[YY-MM-DD=00-01-01]*\r\n", "00:00:00 PAG \"c\"\r\n", "00:00:01 PAG \"d\"\r\n"};
    EXPECT_EQ(Lines(log.text()), want);

    // Text held from before (as loaded at a restart): the day's header is found again, so a
    // later entry of that day comes without one, and an entry of another day gets its own.
    apps::UsageDataLog again;
    const std::string held = log.text();
    memcpy(again.m_pszData, held.data(), held.size());
    again.m_iLength = static_cast<uint32_t>(held.size());
    apps::DataLogFindLastHeader(again);
    ASSERT_NE(again.m_pszLastDate, nullptr);
    EXPECT_EQ(std::string(again.m_pszLastDate, 8), "00-01-01");
    apps::DataLogAddAt(again, "e", "PAG", At(2000, 1, 1, 8, 0, 0), 0, false);
    EXPECT_EQ(again.text(), held + "08:00:00 PAG \"e\"\r\n");
    apps::DataLogAddAt(again, "f", "PAG", At(2000, 1, 2, 8, 0, 0), 0, false);
    EXPECT_EQ(Lines(again.text()).size(), 9u);
}

// A log filled close to its end: entries of one day, then of the next.
void Fill(apps::UsageDataLog& log, int first_day_entries) {
    const std::string text(60, 'x');
    for (int i = 0; i < first_day_entries; ++i) apps::DataLogAddAt(log, text.c_str(), "PAG", At(2024, 3, 1, 10, 0, 0), 0, false);
    while (log.m_iLength + 200 < apps::DATA_LOG_SIZE) apps::DataLogAddAt(log, text.c_str(), "PAG", At(2024, 3, 2, 11, 0, 0), 0, false);
}

void ExpectWholeLines(const std::string& text) {
    for (const std::string& line : Lines(text)) {
        ASSERT_GE(line.size(), 2u);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
        EXPECT_TRUE(line[0] == '*' || (line[0] >= '0' && line[0] <= '9')) << line;
    }
}

TEST(DataLogTrim, TheOldestLinesGoAndTheNewestDroppedHeaderStaysInFront) {
    struct Case {
        int first_day_entries;   // lines of the first day, before the second day's header
        const char* front;       // the header in front of the kept lines
    } cases[] = {
        {20, "*[YY-MM-DD=24-03-02]*\r\n"},     // the second day's header lies in the dropped part
        {1000, "*[YY-MM-DD=24-03-01]*\r\n"},   // the dropped part holds the first day only
    };
    for (const Case& c : cases) {
        apps::UsageDataLog log;
        Fill(log, c.first_day_entries);
        const std::string before = log.text();
        const std::string big(300, 'y');
        apps::DataLogAddAt(log, big.c_str(), "ABX", At(2024, 3, 2, 12, 0, 0), 0, false);
        const std::string after = log.text();
        EXPECT_EQ(after.substr(0, 23), c.front);
        const std::string entry = "12:00:00 ABX \"" + big + "\"\r\n";
        ASSERT_GE(after.size(), entry.size());
        EXPECT_EQ(after.substr(after.size() - entry.size()), entry);
        // Behind the header: a tail of the text before, whole lines only.
        const std::string kept = after.substr(23, after.size() - 23 - entry.size());
        EXPECT_EQ(before.substr(before.size() - kept.size()), kept);
        EXPECT_GE(before.size() - kept.size(), apps::DATA_LOG_TRIM);
        ExpectWholeLines(after);
        ASSERT_NE(log.m_pszLastDate, nullptr);
        EXPECT_EQ(std::string(log.m_pszLastDate, 8), "24-03-02");
    }
}

TEST(DataLogTrim, AnEntryLongerThanTheBufferIsCutToFit) {
    struct Case {
        size_t text_length;
        bool fill_first;
    } cases[] = {{300000, false}, {300000, true}, {apps::DATA_LOG_SIZE, true}, {20000, true}};
    for (const Case& c : cases) {
        apps::UsageDataLog log;
        if (c.fill_first) Fill(log, 10);
        const std::string text(c.text_length, 'z');
        apps::DataLogAddAt(log, text.c_str(), "PAG", At(2024, 3, 2, 12, 0, 0), 0, false);
        EXPECT_LE(log.m_iLength, apps::DATA_LOG_SIZE) << c.text_length;
        EXPECT_EQ(log.m_pszData[log.m_iLength], 0);
        const std::string after = log.text();
        EXPECT_EQ(after.substr(after.size() - 4), "z\"\r\n") << c.text_length;
        ExpectWholeLines(after);
        // The log goes on after it.
        apps::DataLogAddAt(log, "next", "PAG", At(2024, 3, 2, 12, 0, 1), 0, false);
        EXPECT_EQ(log.text().substr(log.m_iLength - 21), "12:00:01 PAG \"next\"\r\n");
        EXPECT_LE(log.m_iLength, apps::DATA_LOG_SIZE);
    }
}

// A device root with the card's VOC folder; the program's log emptied before and after.
class DataLogFile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporting_ = frame::bReportingOff;
        frame::bReportingOff = 1;
        root_.add_folder("Storage Card/VOC");
        apps::DataLogClear(1);
        apps::DataLog.m_bChanged = 0;
    }
    void TearDown() override {
        apps::DataLogClear(1);
        apps::DataLog.m_bChanged = 0;
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        frame::bReportingOff = saved_reporting_;
    }
    std::string Card() const {
        std::string bytes;
        return plat::read_file(apps::DATA_LOG_PATH, &bytes) ? bytes : std::string("(none)");
    }
    void Add(const char* text, const plat::LocalTime& t = kMorning) { apps::DataLogAddAt(apps::DataLog, text, "PAG", t, 0, false); }

    test_support::DeviceRoot root_{"datalog"};
    int32_t saved_reporting_ = 0;
};

TEST_F(DataLogFile, TheHeaderHasSixLinesInTheCurrentLanguage) {
    const std::string header = apps::DataLogHeader();
    EXPECT_EQ(header,
              "        ### CAUTION ###\r\n"
              "The following data represents personal communication.\r\n"
              "Please respect privacy accordingly.\r\n\r\n"
              "Usage Data Log - Tolvern KXM-2\r\n"
              "Version 2.01\r\n"
              "Ashgrove Company\r\n\r\n");
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    EXPECT_EQ(apps::DataLogHeader().substr(0, 23), "        ### ACHTUNG ###");
}

TEST_F(DataLogFile, SavedOncePerChangeAndLoadedBackWithoutTheHeader) {
    Add("one");
    apps::DataLogSave(1);
    const std::string text = apps::DataLog.text();
    EXPECT_EQ(Card(), apps::DataLogHeader() + text);
    EXPECT_EQ(apps::DataLog.m_bChanged, 0);

    // Without an append nothing is written again.
    ASSERT_TRUE(plat::delete_file(apps::DATA_LOG_PATH));
    apps::DataLogSave(1);
    EXPECT_EQ(Card(), "(none)");
    Add("two");
    apps::DataLogSave(1);

    // A start reads the text back and keeps the day: the next entry of the day has no header.
    apps::DataLogClear(1);
    apps::DataLogInit();
    EXPECT_EQ(apps::DataLog.m_bChanged, 0);
    EXPECT_EQ(apps::DataLog.text(), text + "10:15:00 PAG \"two\"\r\n");
    Add("three");
    EXPECT_EQ(Lines(apps::DataLog.text()).size(), 4u);
}

TEST_F(DataLogFile, AClearedLogIsSavedAsTheHeaderAlone) {
    Add("private");
    apps::DataLogSave(1);
    apps::DataLogClear(1);
    EXPECT_EQ(apps::DataLog.m_bChanged, 1);
    apps::DataLogSave(1);
    EXPECT_EQ(Card(), apps::DataLogHeader());
    apps::DataLogInit();
    EXPECT_EQ(apps::DataLog.m_iLength, 0u) << apps::DataLog.text();
}

TEST_F(DataLogFile, AFailedSaveKeepsTheChangeForTheNextSave) {
    Add("kept");
    root_.add_folder("Storage Card/VOC/DATA.LOG");   // a folder in the file's place
    apps::DataLogSave(1);
    EXPECT_EQ(apps::DataLog.m_bChanged, 1);
    EXPECT_EQ(apps::DataLog.text(), "*[YY-MM-DD=24-03-01]*\r\n10:15:00 PAG \"kept\"\r\n");
    ASSERT_TRUE(plat::remove_directory(apps::DATA_LOG_PATH));
    apps::DataLogSave(1);
    EXPECT_EQ(apps::DataLog.m_bChanged, 0);
    EXPECT_EQ(Card(), apps::DataLogHeader() + apps::DataLog.text());
}

TEST_F(DataLogFile, FilesAreReadAsFarAsTheyMayBe) {
    const std::string entry = "*[YY-MM-DD=24-03-01]*\r\n10:15:00 PAG \"x\"\r\n";
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    const std::string german = apps::DataLogHeader();
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    struct Case {
        const char* what;
        std::string file;
        std::string text;   // what the log holds afterwards
    } cases[] = {
        {"english header", apps::DataLogHeader() + entry, entry},
        {"no header", entry, entry},
        {"another language's header", german + entry, german + entry},
        {"header alone", apps::DataLogHeader(), ""},
        {"empty", "", ""},
        {"binary", std::string("\0\xA4\xFF\n\r\0", 6), std::string("\0\xA4\xFF\n\r\0\r\n", 8)},
        // The next entry does not go onto the end of a last line without its line end.
        {"last line unended", entry + "10:16:00 PAG \"y\"", entry + "10:16:00 PAG \"y\"\r\n"},
        // One line longer than the buffer: no part of it is a whole line to keep.
        {"one line too long", std::string(apps::DATA_LOG_SIZE + 5000, 'q'), ""},
        {"too long, then a line", std::string(apps::DATA_LOG_SIZE + 5000, 'q') + "\r\n" + entry, entry},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::write_file_atomic(apps::DATA_LOG_PATH, c.file));
        apps::DataLogInit();
        EXPECT_EQ(apps::DataLog.text(), c.text) << c.what;
        EXPECT_EQ(apps::DataLog.m_bChanged, 0) << c.what << ": nothing to write back after a load";
        Add("after");
        EXPECT_LE(apps::DataLog.m_iLength, apps::DATA_LOG_SIZE) << c.what;
    }
}

// A log file as a device that logged for days writes it: `entries` entries of `per_day` a day
// from 1 January 2024 (months of 28 days), each a time, a kind and a numbered word.
std::string LogText(int entries, int per_day) {
    std::string text;
    char line[64];
    for (int i = 0; i < entries; ++i) {
        if (i % per_day == 0) {
            const int day = i / per_day;
            snprintf(line, sizeof line, "*[YY-MM-DD=%02d-%02d-%02d]*\r\n", (24 + day / 336) % 100, 1 + day / 28 % 12, 1 + day % 28);
            text += line;
        }
        snprintf(line, sizeof line, "%02d:%02d:%02d PAG \"word %05d\"\r\n", 8 + i % per_day / 3600, i % 3600 / 60, i % 60, i);
        text += line;
    }
    return text;
}

TEST_F(DataLogFile, AFileBeyondTheBufferKeepsItsNewestLinesWhole) {
    // The newest lines that fit stay, from a line start on, behind the newest day header before
    // them; the oldest go. Saved again, the file ends with the newest entry of before and the one
    // added since.
    struct Case {
        const char* what;
        bool header;
        std::string text;
    } cases[] = {
        {"12,000 entries of twelve days", true, LogText(12000, 1000)},
        {"without the header lines", false, LogText(12000, 1000)},
        {"a day header at the cut", true, LogText(12000, 7)},
        {"one long day", true, LogText(12000, 12000)},
        {"long lines", true, LogText(500, 100) + std::string(200000, '7') + "\r\n" + std::string(60000, '8') + "\r\n" + LogText(3, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.text.size(), apps::DATA_LOG_SIZE);
        ASSERT_TRUE(plat::write_file_atomic(apps::DATA_LOG_PATH, (c.header ? apps::DataLogHeader() : "") + c.text));
        apps::DataLogInit();
        EXPECT_EQ(apps::DataLog.m_bChanged, 0);
        const std::string held = apps::DataLog.text();
        ASSERT_LE(held.size(), apps::DATA_LOG_SIZE);
        ASSERT_EQ(held.substr(0, 2), "*[") << "the oldest kept lines have their day";
        const size_t front = held.find('\n') + 1;
        const std::string kept = held.substr(front);
        ASSERT_FALSE(kept.empty());
        const size_t from = c.text.size() - kept.size();
        // (Compared as flags: the texts are too long to print.)
        ASSERT_TRUE(c.text.compare(from, kept.size(), kept) == 0) << "not a tail of the file's text";
        EXPECT_EQ(c.text[from - 1], '\n') << "not beginning at a line start";
        // The day header in front is the newest one before the kept lines.
        const size_t day = c.text.rfind("*[", from - 1);
        EXPECT_EQ(held.substr(0, front), c.text.substr(day, front));
        // Nothing more of the file would have fitted: the line before the held text is too long.
        const size_t start = day + front == from ? day : from;
        const size_t before = c.text.rfind('\n', start - 2) + 1;
        EXPECT_GT(start - before + held.size(), apps::DATA_LOG_SIZE - 30);
        ExpectWholeLines(held);

        Add("after", At(2024, 3, 31, 9, 0, 0));
        apps::DataLogSave(1);
        const std::string card = Card();
        const std::string newest = c.text.substr(c.text.rfind('\n', c.text.size() - 2) + 1);
        const std::string ending = newest + "*[YY-MM-DD=24-03-31]*\r\n09:00:00 PAG \"after\"\r\n";
        ASSERT_GE(card.size(), ending.size());
        EXPECT_EQ(card.substr(card.size() - ending.size()), ending);
        EXPECT_TRUE(card == apps::DataLogHeader() + apps::DataLog.text()) << "the card file is not the log saved";
        ExpectWholeLines(apps::DataLog.text());
    }
}

TEST_F(DataLogFile, AFullFileWithAnUnendedLastLineKeepsThatLineWhole) {
    // The buffer is full and the last line wants its line end: the oldest lines make room.
    std::string text = LogText(8000, 1000);
    const std::string last = "23:59:59 PAG \"" + std::string(apps::DATA_LOG_SIZE - text.size() - 14, 'z');
    text += last;
    ASSERT_EQ(text.size(), apps::DATA_LOG_SIZE);
    ASSERT_TRUE(plat::write_file_atomic(apps::DATA_LOG_PATH, apps::DataLogHeader() + text));
    apps::DataLogInit();
    const std::string held = apps::DataLog.text();
    ASSERT_LE(held.size(), apps::DATA_LOG_SIZE);
    ASSERT_GT(held.size(), last.size() + 2);
    EXPECT_EQ(held.substr(held.size() - last.size() - 2), last + "\r\n");
    EXPECT_EQ(held.substr(0, 2), "*[");
    ExpectWholeLines(held);
}

TEST_F(DataLogFile, ExportNeedsTheStorageAndSomethingToExport) {
    apps::DataLogExport();   // empty: nothing asked, nothing written
    Add("x");
    apps::DataLogExport();   // no "\USB Storage": the message, nothing written
    EXPECT_TRUE(plat::find_files("\\*.txt").empty());
    EXPECT_EQ(apps::DataLog.m_bChanged, 1);
}

// The settings the logging callers look at, on for a test and put back afterwards.
class DataLogCallers : public DataLogFile {
protected:
    void SetUp() override {
        DataLogFile::SetUp();
        frame::GlobalSettingSet(frame::Globals.DataLogging, 1, 0);
        memset(vocab::pageState.PageNames, 0, sizeof vocab::pageState.PageNames);
        snprintf(vocab::pageState.PageNames[4], sizeof vocab::pageState.PageNames[4], "%s", "Food");
        snprintf(vocab::pageState.PageNames[5], sizeof vocab::pageState.PageNames[5], "%s", "Drinks");
        snprintf(vocab::pageState.PageNames[3], sizeof vocab::pageState.PageNames[3], "%s", "Tools");
    }
    void TearDown() override {
        frame::GlobalSettingSet(frame::Globals.DataLogging, 0, 0);
        memset(vocab::pageState.PageNames, 0, sizeof vocab::pageState.PageNames);
        frame::SettingsReset(frame::status);
        language::msgParser.PlayingMessage = nullptr;
        language::msgParser.PlayPosition = 0;
        DataLogFile::TearDown();
    }
    // The entries logged, without their times.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (const std::string& line : Lines(apps::DataLog.text()))
            if (line[0] != '*') out.push_back(line.substr(line.find(' ') + 1, line.size() - line.find(' ') - 3));
        return out;
    }
};

TEST_F(DataLogCallers, PageChangesBetweenNamedPagesOtherThanTheToolbox) {
    struct Case {
        int from, to;
        const char* logged;   // null: nothing
    } cases[] = {
        {4, 5, "CTL \"Page transition from Food to Drinks\""},
        {4, 6, "CTL \"Page transition from Food to \""},
        {6, 5, "CTL \"Page transition from  to Drinks\""},
        {6, 7, nullptr},   // neither has a name
        {4, 4, nullptr},   // the same page
        {4, 3, nullptr},   // to the toolbox page
        {3, 5, nullptr},   // from it
        {4, vocab::MAX_PAGES, nullptr},
        {4, -1, nullptr},
    };
    for (const Case& c : cases) {
        apps::DataLogClear(1);
        frame::IntSettingSet(frame::status.CrntPage, c.from);
        apps::DataLogPageChange(c.to);
        const std::vector<std::string> want = c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        EXPECT_EQ(Entries(), want) << c.from << " to " << c.to;
    }
    frame::GlobalSettingSet(frame::Globals.DataLogging, 0, 0);
    apps::DataLogClear(1);
    frame::IntSettingSet(frame::status.CrntPage, 4);
    apps::DataLogPageChange(5);
    EXPECT_TRUE(Entries().empty()) << "logging off";
}

TEST_F(DataLogCallers, ActivationsAreLoggedWithTheirKind) {
    struct Case {
        std::string text;
        const char* kind;
        int recorded;
        const char* logged;
    } cases[] = {
        {"Hello", "PAG", 0, "PAG \"Hello\""},
        {"H", "PAG", 0, "SPE \"H\""},   // one character from a page key
        {"H", "SEM", 0, "SEM \"H\""},
        {"", "PAG", 1, "PAG \"DIGITIZED message with no Text to Display\""},
        {"", "PAG", 0, nullptr},
        {std::string("ab\0cd", 5), "ACT", 0, "ACT \"ab\""},
    };
    for (const Case& c : cases) {
        apps::DataLogClear(1);
        apps::LogActivation(c.text.data(), static_cast<int>(c.text.size()), c.kind, c.recorded);
        const std::vector<std::string> want = c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        EXPECT_EQ(Entries(), want) << c.text;
    }
}

TEST_F(DataLogCallers, TheLogTextElementTakesItsTextOutOfTheMessage) {
    struct Case {
        std::string message;
        int from;
        bool logging;
        const char* logged;
        int position;   // the read position afterwards
    } cases[] = {
        {"secret\xA4\x10" "after", 0, true, "CTL \"secret\"", 8},    // past the closing code 16
        {"note\xA4\x05" "x", 0, true, "CTL \"note\"", 4},             // another function stays
        {"note\xA5\x10\x01", 0, true, "CTL \"note\"", 4},             // not the two-byte element
        {"tail", 0, true, "CTL \"tail\"", 4},
        {"ab\xA4\x10", 2, true, nullptr, 2},                          // no text at the position
        {"abc", 3, true, nullptr, 3},
        {"hidden\xA4\x10", 0, false, nullptr, 8},                     // consumed, not logged
    };
    for (const Case& c : cases) {
        apps::DataLogClear(1);
        frame::GlobalSettingSet(frame::Globals.DataLogging, c.logging ? 1 : 0, 0);
        std::string playing = c.message;
        language::msgParser.PlayingMessage = playing.data();
        language::msgParser.PlayPosition = c.from;
        apps::DataLogSpokenText();
        const std::vector<std::string> want = c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{};
        EXPECT_EQ(Entries(), want) << c.message;
        EXPECT_EQ(language::msgParser.PlayPosition, c.position) << c.message;
    }
}

}  // namespace datalog_test
