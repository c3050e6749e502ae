// The SAPI back end (speech/sapi.cpp): the angle-bracket rewrite, the rate mapping, the voice
// order, and the speaking thread speaking through the simulated wave output on the virtual
// clock, with its started and finished reports, stop and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech/speech_internal.h"
#include "speech/synth.h"
#include "ui/texts.h"

using namespace speech;

namespace {

// Widens each byte to one UTF-16 unit. The loop variable is unsigned so that bytes from 0x80 up
// stay below 0x100: 0xE9 becomes U+00E9, where a signed char would be sign-extended to 0xFFE9.
std::u16string U(const std::string& latin1) {
    std::u16string w;
    for (unsigned char c : latin1) w.push_back(c);
    return w;
}

// The way back from U: keeps the low byte of each unit, which loses nothing as long as every unit
// is below 0x100. Expected texts can then be plain Latin-1 literals.
std::string L(const std::u16string& w) {
    std::string s;
    for (char16_t c : w) s.push_back(static_cast<char>(c));
    return s;
}

}  // namespace

TEST(SapiRewrite, LoneBracketsBecomeWordsAndTagsStay) {
    // The words put in place of a bracket come from the screen language, which is process-wide
    // state, so the test sets it before comparing English words.
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
    struct Case {
        const char* text;
        const char* spoken;
    };
    // The inserted words bring their own trailing space and the text's own spaces stay. "1 < 2"
    // therefore has two spaces after "than", while "a<b>c>d" has none before "greater": its first
    // '>' closes the tag and the second has no open '<' left.
    const Case cases[] = {
        {"", ""},
        {"no brackets", "no brackets"},
        {"a <b> c", "a <b> c"},
        {"<emph>x</emph>", "<emph>x</emph>"},
        {"1 < 2", "1 less than  2"},
        {"3 > 2", "3 greater than  2"},
        {"a <", "a less than "},
        {">", "greater than "},
        {"<<b>", "less than <b>"},                        // the earlier of two '<'
        {"a > b > c", "a greater than  b greater than  c"},  // the earlier of two '>', then the last
        {"x > y <z>", "x greater than  y <z>"},           // a '<' turns a pending '>' into words
        {"<b>x</b> < y", "<b>x</b> less than  y"},
        {"<a <b>", "less than a <b>"},
        {"a<b>c>d", "a<b>cgreater than d"},
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},   // a '>' closes a pending '<': read as a tag
    };
    for (const auto& c : cases) EXPECT_EQ(L(SapiRewriteBrackets(U(c.text))), c.spoken) << "text: " << c.text;
}

TEST(SapiRewrite, WordsFollowTheScreenLanguage) {
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_GERMAN);
    EXPECT_EQ(L(SapiRewriteBrackets(U("1 < 2 < 3"))), "1 kleiner als  2 kleiner als  3");
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the 'e' of "er" would become part of \xDF.
    EXPECT_EQ(L(SapiRewriteBrackets(U("3 > 2"))), "3 gr\xF6\xDF" "er als  2");
    // The language outlives the test, so English is put back for whatever runs next in this
    // process.
    ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
}

TEST(SapiRewrite, CentralEuropeanLettersReachTheLibraryAsThemselves) {
    struct Case {
        const char* text;   // the program's 8-bit text
        const char* utf8;
    };
    // Eight codes of the program's 8-bit text stand for Central European letters, for example 0x86
    // for U+010C. Other bytes keep their Latin-1 value: 0xE9 stays U+00E9, and 0x80, just below
    // the mapped codes, stays U+0080.
    const Case cases[] = {
        {"\x86\x87\x88\x89\x8A\x9A\xB2\xB3", "\u010C\u010D\u017D\u017E\u0160\u0161\u0106\u0107"},
        {"caf\xE9 <b>x</b>", "caf\u00E9 <b>x</b>"},   // other Latin-1 letters stay, tags too
        {"\x80", "\u0080"},
    };
    for (const auto& c : cases) EXPECT_EQ(SapiLibraryText(U(c.text)), c.utf8) << c.text;
}

TEST(SapiRate, RateIndexesGiveWordsPerMinute) {
    // 175 words a minute times 3^(r/10), r the SAPI rate of the index.
    const int expected_wpm[10] = {81, 101, 126, 140, 157, 175, 195, 218, 243, 272};
    // Results are rounded to the nearest whole number. Index 0 expects 81, which is rate -7: 175 *
    // 3^-0.7 = 81.1. Index 9 expects 272, which is rate 4: 175 * 3^0.4 = 271.6.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(SapiWordsPerMinute(SapiRateTable[i]), expected_wpm[i]) << "index " << i;
    }
    EXPECT_EQ(SapiRateTable[5], 0) << "rate index 5 is SAPI rate 0";
    // The ends of the range are a factor of three either way: 175 * 3 = 525 and 175 / 3 = 58.3,
    // giving 58.
    EXPECT_EQ(SapiWordsPerMinute(10), 525);
    EXPECT_EQ(SapiWordsPerMinute(-10), 58);
    EXPECT_EQ(SapiWordsPerMinute(99), 525) << "beyond the SAPI range: clamped";
}

namespace {

// Makes a voice list in the given order. Name and id are derived from the language tag, so each
// entry stays distinct, and the order checks compare the tags alone.
std::vector<SapiVoiceInfo> Installed(const std::vector<std::string>& languages) {
    std::vector<SapiVoiceInfo> v;
    for (const auto& l : languages) v.push_back({l, "name " + l, "id/" + l});
    return v;
}

std::vector<std::string> Languages(const std::vector<SapiVoiceInfo>& voices) {
    std::vector<std::string> v;
    for (const auto& x : voices) v.push_back(x.language);
    return v;
}

}  // namespace

TEST(SapiVoices, OrderPutsUsEnglishAtTheDefaultVoice) {
    struct Case {
        const char* what;
        std::vector<std::string> installed;   // in the library's order
        std::vector<std::string> ordered;
    };
    // The first case shows the full list of 15 places; "af", "ru" and "sv" find no room. In the
    // second, "en-029" is not installed, so "af", the first voice outside the list, takes place 2
    // and "en-us" keeps index 3.
    const Case cases[] = {
        {"every voice of the list and more",
         {"af", "cs", "de", "en-029", "en-gb", "en-gb-scotland", "en-gb-x-rp", "en-us", "es", "es-419", "fr-fr",
          "hr", "it", "nl", "pl", "pt-br", "ru", "sv"},
         {"en-gb-scotland", "en-gb-x-rp", "en-029", "en-us", "en-gb", "de", "fr-fr", "es", "es-419", "it", "pt-br",
          "nl", "pl", "cs", "hr"}},
        {"a missing voice gives its place to another, the places after it stay",
         {"af", "de", "en-gb", "en-gb-scotland", "en-gb-x-rp", "en-us", "es", "es-419", "fr-fr"},
         {"en-gb-scotland", "en-gb-x-rp", "af", "en-us", "en-gb", "de", "fr-fr", "es", "es-419"}},
        {"tags are matched without regard to case", {"EN-US", "De"}, {"EN-US", "De"}},
        {"only voices outside the list", {"ru", "sv", "fi"}, {"ru", "sv", "fi"}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Languages(SapiOrderVoices(Installed(c.installed))), c.ordered) << c.what;

    // US English is installed last, behind 40 voices outside the list. x0 to x2 fill the three
    // places before it, it lands at index 3, and x3 to x13 fill places 4 to 14; the others are
    // dropped.
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back("x" + std::to_string(i));
    many.push_back("en-us");
    const auto ordered = SapiOrderVoices(Installed(many));
    ASSERT_EQ(ordered.size(), 15u) << "at most 15 voices";
    EXPECT_EQ(ordered[0].language, "x0");
    EXPECT_EQ(ordered[3].language, "en-us");
    EXPECT_EQ(ordered[14].language, "x13");
    EXPECT_EQ(Languages(SapiOrderVoices(Installed({"x", "en-us"}))), (std::vector<std::string>{"x", "en-us"}))
        << "with fewer voices than places before it, US English moves up";
}

// ------------------------------------------------------------------ the speaking thread

namespace {

// One notification from the back end with the virtual time it came at, so tests can check both the
// order of the reports and the time between them.
struct Report {
    char what;   // 'S' started, 'F' finished
    plat::Millis when;
};

// Guards g_reports, which the notifications append to while the test body and its wait conditions
// read it.
std::mutex g_lock;
std::vector<Report> g_reports;

// Besides noting the report, this must set SpeechState: SapiStart waits for the state to show that
// its warm-up prompt has started, and without the store it would sit out its full ten seconds.
void OnStarted() {
    synthState.SpeechState.store(1);
    std::lock_guard lk(g_lock);
    g_reports.push_back({'S', plat::now_ms()});
}

// Counterpart of OnStarted. The state is stored before the report is added, so a test that sees
// the 'F' also finds SpeechState at 2.
void OnFinished() {
    synthState.SpeechState.store(2);
    std::lock_guard lk(g_lock);
    g_reports.push_back({'F', plat::now_ms()});
}

// Condenses the reports to their letters in order of arrival: "SF" is one utterance that started
// and ended, "S" one that has not reported an end.
std::string ReportLetters() {
    std::lock_guard lk(g_lock);
    std::string s;
    for (const auto& r : g_reports) s.push_back(r.what);
    return s;
}

// Runs the back end against the simulated wave output, which also writes what is played to a WAV
// file. Time is virtual, so waits cost little real time, but a call that waits on the clock needs
// another thread to move it: such calls go through Run.
class SapiThread : public ::testing::Test {
protected:
    std::filesystem::path wav;

    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::audio_set_backend(plat::AudioBackend::Simulated);
        plat::audio_sim_configure({});
        // The process id in the name keeps test processes that run side by side from writing to
        // the same file.
        wav = std::filesystem::temp_directory_path() / ("sapi-test-" + std::to_string(::getpid()) + ".wav");
        ASSERT_TRUE(plat::audio_set_wav_path(wav.string()));
        ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
        frame::SettingsReset(frame::status);
        synthState.SpeechState = 0;
        {
            std::lock_guard lk(g_lock);
            g_reports.clear();
        }
        SapiSetNotifications(OnStarted, OnFinished);
    }

    void TearDown() override {
        // The back end is shut down first, while its notifications and output file are still in
        // place; they are taken away once its thread can no longer use them.
        Run([] { SapiShutdown(); });
        SapiSetNotifications(nullptr, nullptr);
        plat::audio_set_wav_path("");
        std::filesystem::remove(wav);
    }

    // Runs fn on a program thread while the virtual clock moves on.
    void Run(const std::function<void()>& fn, plat::Millis limit = 120000) {
        // Atomic because the program thread sets it while the test's thread polls it in
        // clock_run_until. The limit counts virtual milliseconds.
        std::atomic<bool> done{false};
        plat::Thread t;
        t.start("sapi test", [&] {
            fn();
            done = true;
            return 0;
        });
        ASSERT_TRUE(plat::clock_run_until([&] { return done.load(); }, limit));
        t.join();
    }

    bool RunUntil(const std::function<bool()>& pred, plat::Millis limit = 60000) {
        return plat::clock_run_until(pred, limit);
    }

    // The 16-bit samples written to the WAV file so far.
    std::vector<int16_t> Samples() {
        std::ifstream in(wav, std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
        std::vector<int16_t> s;
        // Sound data starts after the 44-byte WAV header, low byte first. The i + 1 test leaves
        // out an odd last byte, and a missing or short file gives no samples.
        for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
        return s;
    }

    // Loudness of the samples from index from onward, so that sound played earlier can be left
    // out. An empty range gives 0 instead of a division by zero.
    static double Rms(const std::vector<int16_t>& s, size_t from = 0) {
        double sum = 0;
        for (size_t i = from; i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
        return s.size() > from ? std::sqrt(sum / static_cast<double>(s.size() - from)) : 0;
    }

    // Starts the back end; its warm-up prompt has then played to its end.
    void Start() {
        // SapiStart returns after the prompt's end has been reported, so "SF" can be checked
        // without a further wait. The reports are cleared afterwards, but the prompt's samples
        // stay in the WAV file; tests that measure speech note the sample count first.
        Run([] { SapiStart(); });
        ASSERT_EQ(ReportLetters(), "SF") << "the warm-up prompt starts and ends";
        std::lock_guard lk(g_lock);
        g_reports.clear();
    }
};

}  // namespace

TEST_F(SapiThread, TheInstalledVoicesAreListed) {
    // Set before Start because starting the back end brings the setting into range: with 15
    // voices, 50 becomes 14.
    frame::IntSettingSet(frame::status.SapiMainVoice, 50);
    Start();
    ASSERT_EQ(SapiVoiceCount(), 15);
    // Indexes follow the order of SapiOrderVoices: 3 is en-us, 4 en-gb, 5 de and 8 es-419. An
    // index outside the list on either side gives an empty string, not a null pointer.
    EXPECT_STREQ(SapiVoiceName(3), "English\n(America)");
    EXPECT_STREQ(SapiVoiceName(4), "English\n(Great Britain)");
    EXPECT_STREQ(SapiVoiceName(5), "German");
    EXPECT_STREQ(SapiVoiceName(8), "Spanish\n(Latin America)");
    EXPECT_STREQ(SapiVoiceName(15), "");
    EXPECT_STREQ(SapiVoiceName(-1), "");
    for (int i = 0; i < SapiVoiceCount(); ++i) EXPECT_LT(std::strlen(SapiVoiceName(i)), 40u);
    EXPECT_EQ(frame::status.SapiMainVoice, 14) << "a voice beyond the list is lowered to the last";
}

TEST_F(SapiThread, SpeechReachesTheWaveOutputBetweenStartedAndFinished) {
    Start();
    const size_t before = Samples().size();
    plat::Millis spoke = 0;
    Run([&] {
        // The two numbers mark the first and the last block of an utterance. The calls pass 1,0
        // then 0,0 then 0,1, so three blocks make one utterance with a single "SF". A return of 1
        // means the block was taken.
        spoke = plat::now_ms();
        // Three blocks of one utterance, as the pump hands them over.
        EXPECT_EQ(SapiSpeak("Hello, ", 1, 0), 1);
        EXPECT_EQ(SapiSpeak("this is a ", 0, 0), 1);
        EXPECT_EQ(SapiSpeak("test.", 0, 1), 1);
    });
    ASSERT_TRUE(RunUntil([] { return ReportLetters() == "SF"; }));
    const auto s = Samples();
    // The output has 22050 samples a second, so half a second is 11025 samples beyond those of the
    // warm-up.
    ASSERT_GT(s.size(), before + 22050 / 2) << "at least half a second of speech";
    EXPECT_GT(Rms(s, before), 300) << "not silent";
    std::lock_guard lk(g_lock);
    EXPECT_LE(g_reports[0].when - spoke, 50) << "playback starts at once";
    // The end comes once everything has played: the speech's length in play time.
    const double seconds = static_cast<double>(s.size() - before) / 22050.0;
    // For example, 44100 new samples are two seconds of sound, so 'F' must come 1.9 to 2.1 seconds
    // after 'S'. A finish reported when synthesis ends, before playback does, would fail here.
    EXPECT_NEAR(static_cast<double>(g_reports[1].when - g_reports[0].when) / 1000.0, seconds, 0.1);
}

TEST_F(SapiThread, StopDuringSpeechEndsItWithoutALateFinished) {
    Start();
    const size_t before = Samples().size();
    Run([] {
        SapiSpeak("This is a long sentence that would take several seconds to say from its start to its end.", 1, 1);
    });
    // Waits for the start so that the stop meets speech that is already playing, not text still
    // waiting.
    ASSERT_TRUE(RunUntil([] { return ReportLetters() == "S"; }));
    plat::clock_advance(500);
    Run([] { SapiStop(); });
    // Ten more seconds are longer than the rest of the sentence would take, so a wrongly sent 'F'
    // would have arrived by the check.
    plat::clock_advance(10000);
    EXPECT_EQ(ReportLetters(), "S") << "a stopped utterance reports no end";
    const size_t heard = Samples().size() - before;
    // Half a second was played before the stop; the bound of one second leaves room for sound
    // already handed to the output.
    EXPECT_LT(heard, 22050u) << "the rest was discarded";

    // A stop between the blocks of an utterance drops the blocks given so far.
    Run([] {
        SapiSpeak("lost ", 1, 0);
        SapiStop();
        SapiSpeak("Next.", 1, 1);
    });
    // The first 'S' belongs to the long sentence stopped above. "Next." adds "SF"; had "lost "
    // been spoken on its own, there would be another 'S'.
    ASSERT_TRUE(RunUntil([] { return ReportLetters() == "SSF"; }));
}

TEST_F(SapiThread, RateAndVoiceChangesTakeEffect) {
    Start();
    // Speaks one fixed sentence after applying a change and gives the number of samples it added.
    // Both steps run in the same Run, so the change is made before the text is handed over.
    auto speak_length = [&](const std::function<void()>& before) {
        {
            std::lock_guard lk(g_lock);
            g_reports.clear();
        }
        const size_t from = Samples().size();
        Run([&] {
            before();
            SapiSpeak("One two three four five six seven eight.", 1, 1);
        });
        EXPECT_TRUE(RunUntil([] { return ReportLetters() == "SF"; }));
        return Samples().size() - from;
    };
    const size_t normal = speak_length([] { SapiSetRate(5, 10); });
    const size_t slow = speak_length([] { SapiSetRate(0, 10); });
    const size_t fast = speak_length([] { SapiSetRate(9, 10); });
    // Speech length goes roughly with the inverse of the rate: 175 / 81 is about 2.2 and 175 / 272
    // about 0.64. The bounds of 1.5 and 0.8 allow for pauses that do not scale exactly.
    EXPECT_GT(slow, normal * 3 / 2) << "81 against 175 words a minute";
    EXPECT_LT(fast, normal * 4 / 5) << "272 against 175 words a minute";
    // The rate goes back to index 5 and voice 5 is German. Its length is not comparable with the
    // English voice's, so the test asks just for some sound.
    const size_t german = speak_length([] {
        SapiSetRate(5, 10);
        SapiSelectVoice(5);
    });
    EXPECT_GT(german, 0u);
}

TEST_F(SapiThread, ShutdownEndsTheThreadAndFreesTheDevice) {
    Start();
    // The device stays open between utterances: nothing is being spoken here, yet one is counted.
    EXPECT_EQ(plat::audio_open_devices(), 1);
    Run([] {
        SapiSpeak("Speech that the shutdown cuts off.", 1, 1);
        SapiShutdown();
    });
    EXPECT_EQ(plat::audio_open_devices(), 0);
    Run([] { EXPECT_EQ(SapiSpeak("Nobody hears this.", 1, 1), 0) << "no thread: the queue goes on"; });
    plat::clock_advance(5000);
    EXPECT_EQ(ReportLetters().find('F'), std::string::npos) << "the cut-off speech reports no end";
    // And it starts again.
    {
        // Start expects exactly "SF", so an 'S' left from the cut-off speech would make it fail.
        std::lock_guard lk(g_lock);
        g_reports.clear();
    }
    Start();
    EXPECT_EQ(SapiVoiceCount(), 15);
}

// Without any voice the back end says so once and stays silent; the queue is told at once
// that nothing will be spoken. Runs in a fresh process, since the speech library is set up
// once per process (here from a folder without voice data).
TEST(SapiNoVoices, TellsTheUserAndSpeaksNothing) {
    // In this style the child process runs the test program afresh instead of going on from a
    // fork, so a speech library already set up by earlier tests is not carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = std::filesystem::temp_directory_path() / ("sapi-none-" + std::to_string(::getpid()));
    const auto trace = dir / "trace.txt";
    std::filesystem::create_directories(dir / "espeak-ng-data");   // a data folder without voices
    EXPECT_EXIT(
        {
            ::setenv("ESPEAK_DATA_PATH", dir.c_str(), 1);
            plat::clock_init(plat::ClockMode::Virtual);
            plat::trace_open(trace.string());
            ui::SetScreenLanguage(ui::ScreenLanguage, ui::LA_ENGLISH);
            bool ok = false;
            plat::Thread t;
            t.start("sapi test", [&] {
                SapiStart();
                // The child passes its verdict on through its exit code, so the checks are
                // gathered in ok; it is read after the thread has been joined.
                ok = SapiVoiceCount() == 0 && SapiSpeak("Hello.", 1, 1) == 0;
                // Texts queued one after the other all pass and leave the queue idle.
                synthState.ActiveSynth = 1;
                // Each character must be accepted and leave the queue empty and idle before the
                // next is queued. A queue that waited for a finished report would stay busy, as
                // nothing is spoken. The loop ends at the first failure.
                for (int i = 0; i < 9 && ok; ++i)
                    ok = SpeechQueueChar('a' + i) == 1 && !SpeechIsBusy() && SpeechQueueCount() == 0;
                synthState.ActiveSynth = -1;
                SapiShutdown();
                return 0;
            });
            plat::clock_run_until([&] { return !t.running(); }, 60000);
            t.join();
            plat::trace_close();
            std::ifstream in(trace);
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            ok = ok && text.find("\"No voices available.\"") != std::string::npos;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

TEST_F(SapiThread, AnOverLongUtteranceIsCut) {
    Start();
    const auto trace = wav.string() + ".trace";
    plat::trace_open(trace);
    const std::string block(1000, 'a');
    Run([&] {
        SapiSpeak(block.c_str(), 1, 0);
        // With the first block this makes 41,000 characters. 32 blocks come to 32,000, so the 33rd
        // crosses the limit of 32,768. None is marked as the last, so the utterance stays open
        // until SapiStop drops it, and the "SF" awaited below comes from "Short." alone.
        for (int i = 0; i < 40; ++i) SapiSpeak(block.c_str(), 0, 0);
        SapiStop();   // nothing of it needs to be heard
        SapiSpeak("Short.", 1, 1);
    });
    ASSERT_TRUE(RunUntil([] { return ReportLetters() == "SF"; }));
    // Closed before it is read, so that the whole trace is in the file.
    plat::trace_close();
    std::ifstream in(trace);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("sapi text cut at 32768 characters"), std::string::npos) << text;
    std::filesystem::remove(trace);
}

TEST_F(SapiThread, TheWarmUpWaitsTenSecondsAtMostForItsStart) {
    // Replaces the fixture's notifications with empty ones, so SpeechState stays at the 0 that
    // SetUp gave it and the start of the prompt is not seen.
    SapiSetNotifications([] {}, [] {});   // nobody tells the speech state
    const plat::Millis t0 = plat::now_ms();
    // The limit must lie above the ten seconds being measured, or Run would give up before
    // SapiStart returns.
    Run([] { SapiStart(); }, 30000);
    EXPECT_GE(plat::now_ms() - t0, 10000);
    EXPECT_LE(plat::now_ms() - t0, 10100);
    EXPECT_EQ(SapiVoiceCount(), 15) << "and the back end runs";
}
