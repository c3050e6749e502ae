// The music player on the simulated device in program time: a drive's files played in order with
// their tag titles, next, the speech rules (pause and resume, or stop), the buzz of an empty list,
// and the flags the frame reads while it plays.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>

#include "frame/Settings.h"
#include "device/power.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech/mp3list.h"
#include "speech/mp3player.h"
#include "support/device_root.h"
#include "support/mp3_files.h"

namespace {

// Runs the real player on a virtual clock with silent audio and judges it by the trace it writes.
// SetUp puts two tagged songs on the simulated drive. The tests start and control the player
// through Run, let time pass with RunFor or clock_run_until, and compare the lines that Mp3Lines
// picks out of the trace.
class Mp3PlayerTest : public ::testing::Test {
protected:
    test_support::DeviceRoot root{"mp3player"};
    std::string trace_path;
    void SetUp() override {
        if (!test_support::HaveMp3Tools()) GTEST_SKIP() << "sox, lame or id3v2 missing";
        plat::clock_init(plat::ClockMode::Virtual);
        plat::audio_set_backend(plat::AudioBackend::Silence);
        // The trace lies beside the device root and not in it, so the player cannot come across it
        // among the device's files.
        trace_path = root.path().string() + ".trace";
        ASSERT_TRUE(plat::trace_open(trace_path));
        root.add_folder("USB Storage/music");
        Song("USB Storage/music/a.mp3", 440, "Alpha");
        Song("USB Storage/music/b.mp3", 660, "Beta");
        frame::GlobalSettingSet(frame::Globals.Mp3Source, 3, 0);
        // With 0 speech pauses the music and lets it go on afterwards; the speech test sets 1,
        // where speech ends it.
        frame::GlobalSettingSet(frame::Globals.Mp3SpchOption, 0, 0);
        frame::GlobalSettingSet(frame::Globals.Mp3Volume, 9, 0);
    }
    void TearDown() override {
        // The player is stopped before its playlist is emptied, and the trace is closed before its
        // file is removed.
        Run([] { speech::Mp3Stop(1); });
        speech::g_Mp3Playlist.Clear(1);
        plat::trace_close();
        std::filesystem::remove(trace_path);
    }
    void Song(const std::string& rel, int freq, const std::string& title) {
        const std::string host = (root.path() / rel).string();
        // The length of 2.5 seconds shows as "0:02" in the trace's time lines, and it leaves the
        // tests room to act while a song plays.
        ASSERT_TRUE(test_support::MakeToneMp3(host, 2.5, freq));
        ASSERT_TRUE(test_support::TagMp3(host, title, "Artist", "Album"));
    }
    std::string Trace() {
        std::ifstream f(trace_path);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // The trace's lines of the music player and the buzz, in order.
    std::string Mp3Lines() {
        std::istringstream in(Trace());
        std::string out;
        // The "mp3 time" lines are left out because they report progress; with them the exact
        // comparisons in the tests would depend on how often the time is shown.
        for (std::string line; std::getline(in, line);)
            if ((line.rfind("mp3 ", 0) == 0 && line.rfind("mp3 time", 0) != 0) || line == "tone rasp") out += line + "\n";
        return out;
    }
    // Runs fn on a thread of its own while the caller drives the virtual clock. A player call that
    // waits in program time would never return if the clock's driver made it itself. The limit is
    // 600000 ms of program time.
    static void Run(const std::function<void()>& fn) {
        std::atomic<bool> done{false};
        plat::Thread t;
        t.start("mp3 test", [&] {
            fn();
            done = true;
            return 0;
        });
        ASSERT_TRUE(plat::clock_run_until([&] { return done.load(); }, 600000));
        t.join();
    }
    static void RunFor(plat::Millis ms) {
        const plat::Millis until = plat::now_ms() + ms;
        // The condition ends the run after ms; the extra second only keeps the limit from being
        // reached first.
        plat::clock_run_until([&] { return plat::now_ms() >= until; }, ms + 1000);
    }
};

}  // namespace

TEST_F(Mp3PlayerTest, PlaysTheDriveInOrderAndNextSkips) {
    // Mp3Play returns once the music has started, so the flags can be checked while the first song
    // plays.
    Run([] { speech::Mp3Play(); });
    EXPECT_TRUE(speech::Mp3Playing());
    EXPECT_EQ(speech::playerFlags.bSoundPlaying.load(), 1);
    EXPECT_EQ(device::AutoPowerDownHold.load(), 1) << "auto power-down holds off while music plays";
    // Two songs of 2.5 seconds end long before the limit of 60 seconds.
    ASSERT_TRUE(plat::clock_run_until([] { return !speech::Mp3Playing(); }, 60000));
    EXPECT_EQ(Mp3Lines(),
              "mp3 play \"\\\\USB Storage\\\\music\\\\a.mp3\" \"Alpha\"\n"
              "mp3 play \"\\\\USB Storage\\\\music\\\\b.mp3\" \"Beta\"\n"
              "mp3 end\n");
    EXPECT_NE(Trace().find("mp3 time \"0:02 - 0:02\""), std::string::npos);
    EXPECT_EQ(speech::playerFlags.bSoundPlaying.load(), 0);
    EXPECT_EQ(device::AutoPowerDownHold.load(), 0);
    EXPECT_EQ(speech::g_Mp3Playlist.Count(), 0) << "the drive's temporary list is emptied after play";

    Run([] { speech::Mp3Play(); });
    // Half a second is well inside the first song, so the step to Beta comes from Mp3NextTrack and
    // not from the song's end.
    RunFor(500);
    Run([] { speech::Mp3NextTrack(); });
    ASSERT_TRUE(plat::clock_run_until([] { return !speech::Mp3Playing(); }, 60000));
    const std::string lines = Mp3Lines();
    // The trace still holds the first run. Starting the search at that run's "mp3 end" ties the
    // match to the second one, and it also shows that a skip writes no end line between the songs.
    EXPECT_NE(lines.find("mp3 end\nmp3 play \"\\\\USB Storage\\\\music\\\\a.mp3\" \"Alpha\"\n"
                         "mp3 play \"\\\\USB Storage\\\\music\\\\b.mp3\" \"Beta\"\nmp3 end\n"),
              std::string::npos)
        << lines;
}

TEST_F(Mp3PlayerTest, SpeechPausesOrStopsTheMusic) {
    Run([] { speech::Mp3Play(); });
    RunFor(300);
    // A first argument of 0 announces speech and 1 its end.
    Run([] { speech::Mp3SpeechPause(0, 0); });
    EXPECT_TRUE(speech::Mp3Paused());
    Run([] { speech::Mp3SpeechPause(1, 0); });
    EXPECT_FALSE(speech::Mp3Paused());
    EXPECT_TRUE(speech::Mp3Playing());
    const std::string lines = Mp3Lines();
    EXPECT_NE(lines.find("mp3 pause\nmp3 resume\n"), std::string::npos) << lines;

    // The music is playing again here, so the same call now has to stop it instead of pausing it.
    frame::GlobalSettingSet(frame::Globals.Mp3SpchOption, 1, 0);
    Run([] { speech::Mp3SpeechPause(0, 0); });
    EXPECT_FALSE(speech::Mp3Playing()) << "the first spoken word ends the music";
    EXPECT_NE(Mp3Lines().find("mp3 stop\n"), std::string::npos);
}

TEST_F(Mp3PlayerTest, NothingToPlayBuzzes) {
    // Without the drive's folder no song is found, and the trace must hold the buzz and no play
    // line.
    std::filesystem::remove_all(root.path() / "USB Storage");
    Run([] { speech::Mp3Play(); });
    EXPECT_FALSE(speech::Mp3Playing());
    EXPECT_EQ(Mp3Lines(), "tone rasp\n");
    // A stop ends a sound file played to its end on the caller's thread.
    Song("song.mp3", 440, "Long");
    std::atomic<bool> ended{false};
    plat::Thread t;
    // PlaySoundFile returns only when the sound is over, so it needs its own thread while the test
    // drives the clock.
    t.start("sound file", [&] {
        speech::PlaySoundFile("\\song.mp3", 0);
        ended = true;
        return 0;
    });
    // Waits until the sound is really playing; a stop sent earlier would have nothing to end.
    ASSERT_TRUE(plat::clock_run_until([] { return speech::Mp3SoundBusy(); }, 1000));
    const plat::Millis t0 = plat::now_ms();
    Run([] { speech::Mp3Stop(1); });
    ASSERT_TRUE(plat::clock_run_until([&] { return ended.load(); }, 1000));
    // The file lasts 2.5 seconds, so a return within one second can only come from the stop.
    EXPECT_LT(plat::now_ms() - t0, 1000);
    t.join();
    EXPECT_EQ(speech::playerFlags.bSoundPlaying.load(), 0);
}
