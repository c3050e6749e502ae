// The engine on the simulated wave device (tts/audio_dev.cpp, tts/engine.cpp), in virtual time:
// index marks reach the client window only once the audio before them has played, resets stop
// the sound at once, and the audio layer's ring, 8-bit fallback, pause and volume.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/audio.h"
#include "platform/window.h"
#include "tts/audio_dev.h"
#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::DeviceRoot;
using tts_test::L;
using tts_test::LetterFrames;
using tts_test::U;
using tts_test::WriteFile;

namespace {

struct Received {
    uint32_t message;
    plat::WPARAM wparam;
    plat::LPARAM lparam;
    plat::Millis at;
};
std::mutex g_mutex;
std::vector<Received> g_received;

plat::LRESULT client_proc(plat::HWND hwnd, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
    if (msg >= 0xC000) {
        std::lock_guard lk(g_mutex);
        g_received.push_back({msg, wp, lp, plat::now_ms()});
        return 0;
    }
    if (msg == plat::WM_DESTROY) plat::post_quit_message(0);
    return plat::def_window_proc(hwnd, msg, wp, lp);
}

// A client window on its own thread, as the program's main window would be.
struct ClientWindow {
    plat::Thread thread;
    std::atomic<plat::HWND> hwnd{nullptr};
    ClientWindow() {
        {
            std::lock_guard lk(g_mutex);
            g_received.clear();
        }
        plat::register_class("TtsTestClient", client_proc);
        thread.start("client ui", [this] {
            hwnd = plat::create_window("TtsTestClient", "client", 0, 0, 0, 0, 0);
            plat::Msg m;
            while (plat::get_message(&m)) plat::dispatch_message(m);
            return 0;
        });
        plat::clock_run_until([this] { return hwnd.load() != nullptr; }, 1000);
    }
    void Close() {
        plat::post_message(hwnd, plat::WM_CLOSE, 0, 0);
        plat::clock_run_until([this] { return !thread.running(); }, 1000);
        thread.join();
    }
    std::vector<Received> Got(const char* name) {
        const uint32_t id = plat::register_window_message(name);
        std::lock_guard lk(g_mutex);
        std::vector<Received> out;
        for (const auto& r : g_received)
            if (r.message == id) out.push_back(r);
        return out;
    }
};

class AudioEngineTest : public tts_test::SimulatedAudioTest {};

constexpr double kFrameMs = 71 * 1000.0 / 11025;   // one frame of ten per letter

}  // namespace

TEST_F(AudioEngineTest, IndexMarksArriveWhenTheirAudioHasPlayed) {
    ClientWindow client;
    ASSERT_NE(client.hwnd.load(), nullptr);
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartup(client.hwnd, &h, -1, 2), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, L("aaaa [:index mark 1] bbbb [:index mark 2] cc").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        plat::sleep_ms(50);
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
    }));
    client.Close();

    const auto started = client.Got("TtsErrorMessage");
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.front().wparam, 12u) << "audio started";
    const plat::Millis t0 = started.front().at;
    const auto marks = client.Got("TtsIndexMessage");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].wparam, 14u);
    EXPECT_EQ(marks[0].lparam, 1);
    EXPECT_EQ(marks[1].lparam, 2);
    // Each mark comes once the letters before it have played, and promptly then.
    EXPECT_GE(marks[0].at - t0, static_cast<plat::Millis>(40 * kFrameMs));
    EXPECT_LE(marks[0].at - t0, static_cast<plat::Millis>(40 * kFrameMs) + 25);
    EXPECT_GE(marks[1].at - t0, static_cast<plat::Millis>(80 * kFrameMs));
    EXPECT_LE(marks[1].at - t0, static_cast<plat::Millis>(80 * kFrameMs) + 25);
    EXPECT_EQ(PlayedBytes(), LetterFrames({10}) * 71 * 2) << "everything spoken has played";
    bool stopped = false;
    for (const auto& r : client.Got("TtsErrorMessage")) stopped = stopped || r.wparam == 13;
    EXPECT_TRUE(stopped);
}

TEST_F(AudioEngineTest, ResetWithBlocksInFlightStopsTheSoundPromptly) {
    plat::Millis reset_took = 0;
    size_t played_at_reset = 0, played_later = 0;
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartupEx(&h, -1, 2, nullptr, 0), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, L(std::string(300, 'a')).c_str(), TTS_FORCE), TTS_OK);
        while (!h->audio_playing) plat::sleep_ms(10);
        plat::sleep_ms(2000);
        const plat::Millis start = plat::now_ms();
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        reset_took = plat::now_ms() - start;
        played_at_reset = PlayedBytes();
        plat::sleep_ms(20000);
        played_later = PlayedBytes();
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
    }));
    EXPECT_LT(reset_took, 2000);
    EXPECT_GT(played_at_reset, 0u);
    EXPECT_LT(played_at_reset, 300u * 10 * 71 * 2 / 4);
    EXPECT_EQ(played_later, played_at_reset) << "nothing plays after the reset";
    EXPECT_EQ(AudioOpenCount(), 0);
}

TEST_F(AudioEngineTest, LayerRefusesWritesLargerThanTheRing) {
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        std::vector<uint8_t> big(kAudioRingSize + 1);
        EXPECT_EQ(AudioWrite(d, big.data(), static_cast<uint32_t>(big.size())), TTS_INVALID_PARAM);
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
}

// A block that wraps past the ring's end is put together in the room before the ring start.
// Each case leaves the send position SPAN bytes before the end and then writes a last piece of
// LAST bytes, which goes out as one block: the whole of it must play, byte for byte, and the
// block's tail must stay inside the room (the sanitizer build sees a write before it).
TEST_F(AudioEngineTest, BlocksThatWrapPlayWhole) {
    struct Case {
        uint32_t span, last;
    };
    const Case cases[] = {{1000, 1200}, {16384, 16600}, {16998, 17200}, {17382, 17382 + 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "span " << c.span << " last " << c.last);
        ASSERT_TRUE(plat::audio_set_wav_path(dir.file("played.wav")));
        std::vector<uint8_t> first(kAudioRingSize - c.span), last(c.last);
        for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<uint8_t>(i * 7 + 1);
        for (size_t i = 0; i < last.size(); ++i) last[i] = static_cast<uint8_t>(i * 13 + 5);
        ASSERT_TRUE(RunProgram([&] {
            AudioDevice* d = nullptr;
            ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
            EXPECT_EQ(AudioWrite(d, first.data(), static_cast<uint32_t>(first.size())), TTS_OK);
            EXPECT_EQ(AudioDrain(d), TTS_OK);
            EXPECT_EQ(AudioWrite(d, last.data(), static_cast<uint32_t>(last.size())), TTS_OK);
            EXPECT_EQ(AudioDrain(d), TTS_OK);
            EXPECT_EQ(AudioClose(d), TTS_OK);
        }));
        const auto wav = ReadFile(dir.file("played.wav"));
        ASSERT_EQ(wav.size(), 44 + first.size() + last.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), wav.begin() + 44));
        EXPECT_TRUE(std::equal(last.begin(), last.end(), wav.begin() + 44 + static_cast<long>(first.size())));
    }
}

// A write waiting for room when the device is reset belongs to the output the reset
// dropped: it returns without queueing its bytes, and nothing of it plays.
TEST_F(AudioEngineTest, WriteWaitingForRoomAcrossAResetIsDropped) {
    const std::vector<uint8_t> half(kAudioRingSize / 2, 0x40);
    bool written_before_reset = true;
    int32_t queued_after = -1;
    size_t played = 99;
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        EXPECT_EQ(AudioPause(d), TTS_OK);   // nothing plays, so the ring fills
        EXPECT_EQ(AudioWrite(d, half.data(), static_cast<uint32_t>(half.size())), TTS_OK);
        EXPECT_EQ(AudioWrite(d, half.data(), static_cast<uint32_t>(half.size())), TTS_OK);
        std::atomic<bool> written{false};
        plat::Thread writer;
        ASSERT_TRUE(writer.start("waiting writer", [&] {
            AudioWrite(d, half.data(), static_cast<uint32_t>(half.size()));
            written = true;
            return 0;
        }));
        plat::sleep_ms(500);
        written_before_reset = written;
        EXPECT_EQ(AudioReset(d), TTS_OK);
        writer.join();
        const uint32_t item = 2;
        AudioStatus(d, &item, &queued_after, 1);
        EXPECT_EQ(AudioResume(d), TTS_OK);
        plat::sleep_ms(3000);
        played = PlayedBytes();
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
    EXPECT_FALSE(written_before_reset) << "the third write waits for room";
    EXPECT_EQ(queued_after, 0);
    EXPECT_EQ(played, 0u);
}

TEST_F(AudioEngineTest, EightBitDevicePlaysTheSameSamples) {
    plat::audio_sim_configure({1, false, true});
    std::vector<int16_t> samples(20000);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 977) % 60000 - 30000);
    int64_t position = 0;
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        EXPECT_EQ(AudioWrite(d, samples.data(), static_cast<uint32_t>(samples.size() * 2)), TTS_OK);
        EXPECT_EQ(AudioDrain(d), TTS_OK);
        EXPECT_EQ(AudioGetPosition(d, &position), TTS_OK);
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
    EXPECT_EQ(position, static_cast<int64_t>(samples.size() * 2)) << "positions count 16-bit bytes";
    const auto wav = ReadFile(dir.file("played.wav"));
    ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int16_t got = static_cast<int16_t>(wav[44 + 2 * i] | (wav[45 + 2 * i] << 8));
        ASSERT_EQ(got, static_cast<int16_t>((samples[i] >> 8) * 256)) << i;
    }
}

TEST_F(AudioEngineTest, PausedIdleDeviceStaysSilentUntilResumed) {
    std::vector<int16_t> samples(11025, 1000);
    size_t while_paused = 99, after = 0;
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        EXPECT_EQ(AudioPause(d), TTS_OK);
        EXPECT_EQ(AudioWrite(d, samples.data(), static_cast<uint32_t>(samples.size() * 2)), TTS_OK);
        plat::sleep_ms(3000);
        while_paused = PlayedBytes();
        EXPECT_EQ(d->state.load(), AUDIO_IDLE);
        EXPECT_EQ(AudioResume(d), TTS_OK);
        EXPECT_EQ(AudioDrain(d), TTS_OK);
        after = PlayedBytes();
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
    EXPECT_EQ(while_paused, 0u);
    EXPECT_EQ(after, samples.size() * 2);
}

TEST_F(AudioEngineTest, VolumeSteps) {
    EXPECT_EQ(AudioVolumeTable(0), 0);
    EXPECT_EQ(AudioVolumeTable(1), 2220);
    EXPECT_EQ(AudioVolumeTable(99), 65535);
    EXPECT_EQ(AudioVolumeTable(150), 65535);
    for (int s = 0; s < 100; ++s) ASSERT_EQ(AudioVolumeStep(AudioVolumeTable(s)), s);
    EXPECT_EQ(AudioVolumeStep(70000), 99);
    uint32_t volume = 0;
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        EXPECT_EQ(AudioVolumeSet(d, 99, 0), 0);
        EXPECT_EQ(AudioGetVolume(d, &volume), TTS_OK);
        EXPECT_EQ(AudioVolumeSet(d, 100, 0), 100) << "refused, nothing written";
        AudioVolumeSet(d, 99, 99);
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
    EXPECT_EQ(volume, 65535u);
}

TEST_F(AudioEngineTest, CommandThreadEndsWithTheLastDevice) {
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* a = nullptr;
        AudioDevice* b = nullptr;
        ASSERT_EQ(AudioOpen(&a, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        ASSERT_EQ(AudioOpen(&b, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        EXPECT_EQ(AudioOpenCount(), 2);
        EXPECT_EQ(AudioClose(a), TTS_OK);
        EXPECT_EQ(AudioOpenCount(), 1);
        EXPECT_EQ(AudioClose(b), TTS_OK);
        EXPECT_EQ(AudioOpenCount(), 0);
        ASSERT_EQ(AudioOpen(&a, -1, nullptr, 2, nullptr, nullptr), TTS_OK);
        std::vector<int16_t> s(4000, 5);
        EXPECT_EQ(AudioWrite(a, s.data(), 8000), TTS_OK);
        EXPECT_EQ(AudioDrain(a), TTS_OK);
        EXPECT_EQ(AudioClose(a), TTS_OK);
    }));
    EXPECT_EQ(PlayedBytes(), 8000u);
}

TEST_F(AudioEngineTest, NoDeviceFailsStartup) {
    plat::audio_sim_configure({0, true, true});
    TtsResult r = 0;
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        r = TextToSpeechStartupEx(&h, -1, 2, nullptr, 0);
        EXPECT_EQ(h, nullptr);
    }));
    EXPECT_EQ(r, TTS_NO_DEVICE);
    plat::audio_sim_configure({});
}

namespace {

struct AudioEvent {
    int event;
    intptr_t detail;
    plat::Millis at;
};
std::mutex g_events_mutex;
std::vector<AudioEvent> g_events;

int record_event(AudioDevice*, TtsHandle*, int event, intptr_t detail) {
    std::lock_guard lk(g_events_mutex);
    g_events.push_back({event, detail, plat::now_ms()});
    return 1;
}

std::vector<AudioEvent> Events(int event) {
    std::lock_guard lk(g_events_mutex);
    std::vector<AudioEvent> out;
    for (const auto& e : g_events)
        if (e.event == event) out.push_back(e);
    return out;
}

}  // namespace

// A position waiter stands at the bytes written when it was added; it is reported (event 4
// with its argument) once the device has played them, in order, also when the device
// closes right after its last block. A reset drops the waiters.
TEST_F(AudioEngineTest, PositionWaitersAreReportedWhenTheirBytesHavePlayed) {
    {
        std::lock_guard lk(g_events_mutex);
        g_events.clear();
    }
    const std::vector<int16_t> second(11025, 100);   // one second: 22050 bytes
    plat::Millis first_done_at = 0;
    ASSERT_TRUE(RunProgram([&] {
        AudioDevice* d = nullptr;
        ASSERT_EQ(AudioOpen(&d, -1, nullptr, 2, record_event, nullptr), TTS_OK);
        EXPECT_EQ(AudioWrite(d, second.data(), 22050), TTS_OK);
        EXPECT_EQ(AudioAddPositionWaiter(d, 1), TTS_OK);
        EXPECT_EQ(AudioWrite(d, second.data(), 22050), TTS_OK);
        EXPECT_EQ(AudioAddPositionWaiter(d, 2), TTS_OK);
        EXPECT_EQ(AudioDrain(d), TTS_OK);
        plat::sleep_ms(200);
        first_done_at = plat::now_ms();
        // With everything played, a new waiter is reached at once.
        EXPECT_EQ(AudioAddPositionWaiter(d, 3), TTS_OK);
        plat::sleep_ms(100);
        // A reset drops a waiter that has not been reached.
        EXPECT_EQ(AudioWrite(d, second.data(), 22050), TTS_OK);
        EXPECT_EQ(AudioAddPositionWaiter(d, 4), TTS_OK);
        plat::sleep_ms(300);
        EXPECT_EQ(AudioReset(d), TTS_OK);
        plat::sleep_ms(3000);
        EXPECT_EQ(AudioClose(d), TTS_OK);
    }));
    const auto started = Events(AUDIO_EVENT_STARTED);
    ASSERT_FALSE(started.empty());
    const plat::Millis t0 = started.front().at;
    const auto reached = Events(AUDIO_EVENT_POSITION);
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_EQ(reached[0].detail, 1);
    EXPECT_GE(reached[0].at - t0, 1000);
    EXPECT_LE(reached[0].at - t0, 1020);
    EXPECT_EQ(reached[1].detail, 2);
    EXPECT_GE(reached[1].at - t0, 2000);
    EXPECT_LE(reached[1].at - t0, 2050) << "also when the device closes after the last block";
    EXPECT_EQ(reached[2].detail, 3);
    EXPECT_LE(reached[2].at - first_done_at, 20);
}

// With option bit 0 the wave device opens with the instance and stays open between
// utterances; marks still wait for their audio, also after a reset, where the device's
// position starts again with the engine's output.
TEST_F(AudioEngineTest, KeepDeviceOpenBetweenUtterances) {
    ClientWindow client;
    ASSERT_NE(client.hwnd.load(), nullptr);
    int open_after_start = -1, open_after_speech = -1, open_after_shutdown = -1;
    plat::Millis second_spoken_at = 0;
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartup(client.hwnd, &h, -1, TTS_OPT_KEEP_DEVICE_OPEN | 2), TTS_OK);
        open_after_start = plat::audio_open_devices();
        EXPECT_EQ(TextToSpeechSpeak(h, L("aaaa [:index mark 1] aaaa").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        plat::sleep_ms(1500);   // the first utterance has played
        open_after_speech = plat::audio_open_devices();
        EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
        second_spoken_at = plat::now_ms();
        EXPECT_EQ(TextToSpeechSpeak(h, L("aaaa [:index mark 2] aaaa").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        plat::sleep_ms(50);
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
        open_after_shutdown = plat::audio_open_devices();
    }));
    client.Close();
    EXPECT_EQ(open_after_start, 1);
    EXPECT_EQ(open_after_speech, 1);
    EXPECT_EQ(open_after_shutdown, 0);
    const auto marks = client.Got("TtsIndexMessage");
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].lparam, 1);
    EXPECT_EQ(marks[1].lparam, 2);
    // The second utterance starts playing once the writer pauses; its mark comes after
    // its first four letters have played.
    EXPECT_GE(marks[1].at - second_spoken_at, static_cast<plat::Millis>(40 * kFrameMs));
    EXPECT_EQ(PlayedBytes(), 2u * LetterFrames({8}) * 71 * 2);
}

// The in-text volume commands on the 0..99 scale: set, up and down change both channels,
// the l- and r- forms one; "sset" sets both only when both values lie in 0..99.
TEST_F(AudioEngineTest, InTextVolumeCommands) {
    struct Case {
        const char* text;
        int left, right;   // steps afterwards, from 50 and 50
    };
    const Case cases[] = {
        {"[:volume set 70]", 70, 70},      {"[:volume up 10]", 60, 60},       {"[:volume down 60]", 0, 0},
        {"[:volume up 80]", 99, 99},       {"[:volume lset 20]", 20, 50},     {"[:volume rup 5]", 50, 55},
        {"[:volume ldown 5]", 45, 50},     {"[:volume sset 10 90]", 10, 90},  {"[:volume sset 120 5]", 50, 50},
        {"[:vs 33]", 33, 33},              {"[:vs 100]", 50, 50},
    };
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartupEx(&h, -1, TTS_OPT_KEEP_DEVICE_OPEN | 2, nullptr, 0), TTS_OK);
        ASSERT_NE(h->audio, nullptr);
        for (const Case& c : cases) {
            EXPECT_EQ(TextToSpeechSpeak(h, U(std::string("[:error ignore][:vs 50]") + c.text).c_str(), TTS_FORCE), TTS_OK);
            EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
            uint32_t v = 0;
            EXPECT_EQ(AudioGetVolume(h->audio, &v), TTS_OK);
            EXPECT_EQ(AudioVolumeStep(v & 0xFFFF), c.left) << c.text;
            EXPECT_EQ(AudioVolumeStep(v >> 16), c.right) << c.text;
        }
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
    }));
}

// "play" plays a wave file of the device on the sound player once the speech before it has
// played.
TEST_F(AudioEngineTest, PlayCommandPlaysAWaveFile) {
    WriteFile(dir.file("ok.wav"), tts_test::WavBytes(1, 1, 11025, 16, 4000));
    ASSERT_TRUE(RunProgram([&] {
        TtsHandle* h = nullptr;
        ASSERT_EQ(TextToSpeechStartupEx(&h, -1, 2, nullptr, 0), TTS_OK);
        EXPECT_EQ(TextToSpeechSpeak(h, U("[:tone 1000 100][:play ok.wav]").c_str(), TTS_FORCE), TTS_OK);
        EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
        plat::sleep_ms(2000);
        EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
    }));
    EXPECT_EQ(PlayedBytes(), 1102u * 2 + 4000u);
}

// A reset ends the waits of "tone", "dial" and "play" for the speech before them: the reset
// returns promptly and what they would have played never plays.
TEST_F(AudioEngineTest, ResetEndsTheWaitsOfToneDialAndPlay) {
    WriteFile(dir.file("ok.wav"), tts_test::WavBytes(1, 1, 11025, 16, 4000));
    for (const char* waiting : {"[:tone 500 100]", "[:dial 123]", "[:play ok.wav]"}) {
        plat::Millis reset_took = 0, next_took = 0;
        size_t played_at_reset = 0, played_later = 0;
        ASSERT_TRUE(RunProgram([&] {
            TtsHandle* h = nullptr;
            ASSERT_EQ(TextToSpeechStartupEx(&h, -1, 2, nullptr, 0), TTS_OK);
            EXPECT_EQ(TextToSpeechSpeak(h, U(std::string("[:tone 1000 20000]") + waiting).c_str(), TTS_FORCE), TTS_OK);
            while (!h->audio_playing) plat::sleep_ms(10);
            plat::sleep_ms(1000);
            plat::Millis start = plat::now_ms();
            EXPECT_EQ(TextToSpeechReset(h, 0), TTS_OK);
            reset_took = plat::now_ms() - start;
            played_at_reset = PlayedBytes();
            start = plat::now_ms();
            EXPECT_EQ(TextToSpeechSpeak(h, U("[:sync]").c_str(), TTS_FORCE), TTS_OK);
            EXPECT_EQ(TextToSpeechSync(h), TTS_OK);
            next_took = plat::now_ms() - start;
            plat::sleep_ms(25000);
            played_later = PlayedBytes();
            EXPECT_EQ(TextToSpeechShutdown(h), TTS_OK);
        }));
        EXPECT_LT(reset_took, 2000) << waiting;
        EXPECT_LT(next_took, 2000) << waiting;
        EXPECT_LT(played_at_reset, 11025u * 2 * 3) << waiting;
        EXPECT_EQ(played_later, played_at_reset) << waiting << ": nothing plays after the reset";
        plat::audio_set_wav_path(dir.file("played.wav"));
    }
}
