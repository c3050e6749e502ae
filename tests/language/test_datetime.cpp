// Date and time texts (language/function.cpp): the five forms under both time and date
// formats in two languages, held against GNU date; the insert and speak operations on the
// device's clock; the word at a position.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "frame/Settings.h"
#include "language/function.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "support/temp_folder.h"
#include "ui/Editor.h"
#include "ui/texts.h"

namespace {

using namespace language;

class DateTime : public testing::Test {
protected:
    void SetUp() override { ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH); }
    void TearDown() override {
        frame::SettingsReset(frame::status);
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    }
    static void Formats(int time_format, int date_format) {
        frame::IntSettingSet(frame::status.TimeFormat, time_format);
        frame::IntSettingSet(frame::status.DateFormat, date_format);
    }
    static std::string Format(const plat::LocalTime& t, int kind) {
        char text[64];
        FormatDateTime(t, kind, text, sizeof text);
        return text;
    }
};

plat::LocalTime At(int y, int mo, int d, int h, int mi) { return plat::LocalTime{y, mo, d, h, mi, 0, 0}; }

// The edge hours of both clocks, both date orders, the two-digit year of the clock and the
// separator and month names of German.
TEST_F(DateTime, FormsFollowTheSettingsAndLanguage) {
    struct Case {
        int language, time_format, date_format;
        plat::LocalTime t;
        int kind;
        const char* want;
    } cases[] = {
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), DT_INSERTED_TIME, "1:05PM "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), DT_SPOKEN_TIME, "1 05 PM "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 0, 30), DT_INSERTED_TIME, "12:30AM "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 12, 0), DT_INSERTED_TIME, "12:00PM "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 11, 59), DT_SPOKEN_TIME, "11 59 AM "},
        {ui::LA_ENGLISH, 0, 0, At(2011, 3, 7, 0, 30), DT_INSERTED_TIME, "0:30 "},
        {ui::LA_ENGLISH, 0, 0, At(2011, 3, 7, 23, 9), DT_SPOKEN_TIME, "23 09 "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), DT_INSERTED_DATE, "3/7/2011 "},
        {ui::LA_ENGLISH, 1, 1, At(2011, 3, 7, 13, 5), DT_INSERTED_DATE, "7/3/2011 "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), DT_SPOKEN_DATE, "MARCH 7 2011 "},
        {ui::LA_ENGLISH, 1, 1, At(2011, 3, 7, 13, 5), DT_SPOKEN_DATE, "7 MARCH 2011 "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), DT_CLOCK, "3/7/11 1:05PM"},
        {ui::LA_ENGLISH, 0, 1, At(2011, 3, 7, 13, 5), DT_CLOCK, "7/3/11 13:05"},
        {ui::LA_ENGLISH, 0, 0, At(2005, 12, 31, 9, 0), DT_CLOCK, "12/31/05 9:00"},
        // Before 2000 the clock's year is the year modulo 100, never negative.
        {ui::LA_ENGLISH, 0, 0, At(1999, 12, 31, 23, 59), DT_CLOCK, "12/31/99 23:59"},
        {ui::LA_ENGLISH, 0, 0, At(1905, 1, 2, 3, 4), DT_CLOCK, "1/2/05 3:04"},
        {ui::LA_GERMAN, 0, 1, At(2011, 3, 7, 13, 5), DT_INSERTED_DATE, "7.3.2011 "},
        {ui::LA_GERMAN, 0, 0, At(2011, 3, 7, 13, 5), DT_INSERTED_DATE, "3.7.2011 "},
        {ui::LA_GERMAN, 0, 1, At(2011, 3, 7, 13, 5), DT_CLOCK, "7.3.11 13:05"},
        {ui::LA_GERMAN, 0, 1, At(2011, 3, 7, 13, 5), DT_SPOKEN_DATE, "7 M\xC4RZ 2011 "},
        {ui::LA_FRENCH, 0, 1, At(2011, 2, 7, 13, 5), DT_SPOKEN_DATE, "7 F\xC9VRIER 2011 "},
        {ui::LA_SPANISH, 1, 1, At(2011, 3, 7, 13, 5), DT_INSERTED_DATE, "7/3/2011 "},
        // A month the table does not have names none; an unknown kind gives nothing.
        {ui::LA_ENGLISH, 1, 0, At(2011, 13, 7, 13, 5), DT_SPOKEN_DATE, " 7 2011 "},
        {ui::LA_ENGLISH, 1, 0, At(2011, 3, 7, 13, 5), 5, ""},
    };
    for (const Case& c : cases) {
        ui::SetScreenLanguage(ui::ScreenLanguage, c.language);
        Formats(c.time_format, c.date_format);
        EXPECT_EQ(Format(c.t, c.kind), c.want) << "language " << c.language << " kind " << c.kind << " formats "
                                               << c.time_format << c.date_format;
    }
}

TEST_F(DateTime, ShortBuffersAreCutNotOverrun) {
    Formats(1, 0);
    char text[8] = "#######";
    FormatDateTime(At(2011, 3, 7, 13, 5), DT_SPOKEN_DATE, text, 5);
    EXPECT_STREQ(text, "MARC");
    EXPECT_EQ(text[5], '#');
}

// GNU date in the C locale prints the same texts (English month names upper-cased).
std::string GnuDate(long long seconds, const std::string& format) {
    const std::string command = "LC_ALL=C TZ=UTC date -u -d @" + std::to_string(seconds) + " +'" + format + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(date did not run)";
    std::string out;
    char buffer[128];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) return "(date failed)";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(DateTime, FormsAgreeWithGnuDate) {
    struct Form {
        int language, time_format, date_format, kind;
        const char* format;
    } forms[] = {
        {ui::LA_ENGLISH, 1, 0, DT_INSERTED_TIME, "%-I:%M%p "},
        {ui::LA_ENGLISH, 0, 0, DT_INSERTED_TIME, "%-H:%M "},
        {ui::LA_ENGLISH, 1, 0, DT_SPOKEN_TIME, "%-I %M %p "},
        {ui::LA_ENGLISH, 0, 1, DT_SPOKEN_TIME, "%-H %M "},
        {ui::LA_ENGLISH, 1, 0, DT_INSERTED_DATE, "%-m/%-d/%Y "},
        {ui::LA_ENGLISH, 1, 1, DT_INSERTED_DATE, "%-d/%-m/%Y "},
        {ui::LA_ENGLISH, 1, 0, DT_SPOKEN_DATE, "%^B %-d %Y "},
        {ui::LA_ENGLISH, 0, 1, DT_SPOKEN_DATE, "%-d %^B %Y "},
        {ui::LA_ENGLISH, 1, 0, DT_CLOCK, "%-m/%-d/%y %-I:%M%p"},
        {ui::LA_ENGLISH, 0, 1, DT_CLOCK, "%-d/%-m/%y %-H:%M"},
        {ui::LA_GERMAN, 0, 1, DT_INSERTED_DATE, "%-d.%-m.%Y "},
        {ui::LA_GERMAN, 0, 0, DT_CLOCK, "%-m.%-d.%y %-H:%M"},
    };
    // Midnight, noon, the minute before each, a leap day, the turn of the century and years
    // before 2000.
    const long long stamps[] = {1299503100,  // 2011-03-07 13:05
                                946684740,   // 1999-12-31 23:59
                                946684800,   // 2000-01-01 00:00
                                951825600,   // 2000-02-29 12:00
                                1330516740,  // 2012-02-29 11:59
                                86399,       // 1970-01-01 23:59
                                4102444800,  // 2100-01-01 00:00
                                1700000000};
    for (const Form& f : forms) {
        ui::SetScreenLanguage(ui::ScreenLanguage, f.language);
        Formats(f.time_format, f.date_format);
        for (long long s : stamps) {
            const time_t t = static_cast<time_t>(s);
            struct tm tmv {};
            gmtime_r(&t, &tmv);
            const plat::LocalTime lt{tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, 0, 0};
            EXPECT_EQ(Format(lt, f.kind), GnuDate(s, f.format)) << "at " << s << " as " << f.format;
        }
    }
}

// The operations on the device's clock: inserted texts go into the current editor at its
// caret; spoken ones to speech, flushed.
TEST_F(DateTime, OperationsUseTheDeviceClock) {
    Formats(1, 0);
    plat::set_local_time(At(2011, 3, 7, 13, 5));
    ui::Editor ed(ui::EDIT_ENTRY, 200, "");
    ui::Editor* saved = ui::edState.crntedit;
    ui::edState.crntedit = &ed;
    test_support::TempFolder folder("datetime");
    plat::trace_open(folder.file("trace.txt"));
    InsertTimeDate(DT_INSERTED_TIME);
    InsertTimeDate(DT_INSERTED_DATE);
    SpeakTimeDate(DT_SPOKEN_DATE);
    plat::trace_close();
    ui::edState.crntedit = saved;
    // The clock keeps running from the time set: at most a minute can have passed.
    const std::string text(ed.m_pText, static_cast<size_t>(ed.m_iTextLen));
    EXPECT_TRUE(text == "1:05PM 3/7/2011 " || text == "1:06PM 3/7/2011 ") << text;
    const std::string trace = folder.read("trace.txt");
    EXPECT_NE(trace.find("output display \"3/7/2011 \"\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("output speech \"MARCH 7 2011 \"\nspeech put 0xA3 \"MARCH 7 2011 \"\n"), std::string::npos) << trace;
}

TEST(WordBounds, FindsTheWordAroundOrBeforeThePosition) {
    struct Case {
        const char* text;
        int pos;
        bool found;
        const char* word;
    } cases[] = {
        {"", 0, false, ""},
        {"hello world", 0, true, "hello"},
        {"hello world", 3, true, "hello"},
        {"hello world", 5, true, "hello"},    // on the blank: the word before
        {"hello world", 6, true, "world"},
        {"hello world", 11, true, "world"},   // at the end
        {"hello, world", 5, true, "hello"},   // on the comma
        {"say e.g. this", 5, true, "e.g"},    // a dot inside a word belongs to it
        {"end. Next", 4, true, "end"},
        {"   ", 2, false, ""},
        {"\xABquoted words\xBB after", 0, true, "\xABquoted words\xBB"},
        {"\xABunclosed quote", 0, true, "\xABunclosed quote"},
        {"a \xABq\xBB", 3, true, "q"},         // a quote not at the start bounds the word
        {"hi\r\nthere", 3, true, "hi"},
        {"word", 99, true, "word"},            // a position past the end is the end
    };
    for (const Case& c : cases) {
        int start = -1, length = -1;
        const std::string text = c.text;
        const bool found = GetWordBounds(text.data(), static_cast<int>(text.size()), c.pos, &start, &length);
        EXPECT_EQ(found, c.found) << '"' << c.text << "\" at " << c.pos;
        if (found && c.found) {
            EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)), c.word)
                << '"' << c.text << "\" at " << c.pos;
        }
    }
}

}  // namespace
