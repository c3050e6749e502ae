// The speech server client against the server stand-in of tests/acapela_peer: the start with
// a server running, one started from the device root and none at all, the voice list, speaking
// and its notifications, the voice requests, and servers that answer wrongly or not at all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "acapela_peer.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "platform/clock.h"
#include "platform/companion.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "speech/peer_paths.h"
#include "speech/speech_internal.h"
#include "speech/synth.h"
#include "support/device_root.h"

namespace {

using acapela_peer::Behaviour;
using acapela_peer::Frame;
using acapela_peer::Peer;
using acapela_peer::Word;

plat::LRESULT TestMainProc(plat::HWND hwnd, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == plat::WM_COPYDATA) {
        auto* cd = reinterpret_cast<const plat::CopyData*>(lParam);
        speech::AcapelaNotify(cd->dwData, cd->lpData, cd->cbData);
        return 1;
    }
    return plat::def_window_proc(hwnd, message, wParam, lParam);
}

// Waits in host time (the server runs outside the program clock) until pred holds.
bool WaitFor(const std::function<bool()>& pred, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Acapela : public testing::Test {
protected:
    void SetUp() override {
        plat::clock_init(plat::ClockMode::Virtual);
        plat::trace_open(root_.file("trace.txt"));
        frame::IntSettingSet(frame::status.AcaMainVoice, 0);
        frame::IntSettingSet(frame::status.AcaPromptVoice, 0);
        // The main window and the thread that owns it, answering what the server sends.
        plat::register_class(frame::kAppClassName, TestMainProc);
        plat::Event ready(true, false);
        ui_.start("ui", [&ready] {
            frame::hMainWnd = plat::create_window(frame::kAppClassName, "", 0, 0, 0, 1, 1);
            ready.set();
            plat::Msg m;
            while (plat::get_message(&m)) plat::dispatch_message(m);
            plat::destroy_window(frame::hMainWnd);
            return 0;
        });
        ready.wait(plat::kInfinite);
        // The queue starts empty, whatever block an earlier test's prompt left as the current one.
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = 2;
    }
    void TearDown() override {
        speech::AcapelaShutdown();
        if (peer_) peer_->Stop();
        plat::post_message(frame::hMainWnd, plat::WM_QUIT, 0, 0);
        ui_.join();
        frame::hMainWnd = nullptr;
        speech::synthState.ActiveSynth = -1;
        plat::trace_close();
    }
    std::string SocketPath() const { return root_.path().string() + "/.AcapelaSrv.sock"; }
    void StartPeer(Behaviour b = Behaviour{}) {
        peer_ = std::make_unique<Peer>(SocketPath(), std::move(b));
        ASSERT_TRUE(peer_->listening());
        peer_->Start();
    }
    // Two texts queued one after the other both go to the server and leave the queue idle:
    // what the server cannot take does not hold up what follows.
    static bool QueueGoesOn() {
        if (speech::SpeechQueueChar('a') != 1 || speech::SpeechIsBusy()) return false;
        return speech::SpeechQueueChar('b') == 1 && !speech::SpeechIsBusy() && speech::SpeechQueueCount() == 0;
    }
    std::string Trace() const { return root_.read("trace.txt"); }
    bool TraceHas(const std::string& line) {
        return WaitFor([&] { return Trace().find(line) != std::string::npos; });
    }
    // The codes the server received, in order.
    std::vector<uint32_t> Codes() {
        std::vector<uint32_t> out;
        for (const auto& m : peer_->Received()) out.push_back(m.code);
        return out;
    }

    test_support::DeviceRoot root_{"acapela"};
    plat::Thread ui_;
    std::unique_ptr<Peer> peer_;
};

TEST(AcapelaPack, SpeedPitchAndVolumeFieldsHeldToTheMenuRange) {
    struct Case {
        int speed, pitch, volume;
        uint32_t packed;
    } cases[] = {
        {0, 0, 0, 0x13885134},
        {9, 9, 9, (52u + 108) | (81u + 45) << 8 | (5000u + 60300) << 16},
        {3, 4, 5, (52u + 36) | (81u + 20) << 8 | (5000u + 33500) << 16},
        // Values a settings file may hold beyond the menu's 0 to 9 would spill into the next field.
        {100, 100, 100, (52u + 108) | (81u + 45) << 8 | (5000u + 60300) << 16},
        {-5, -5, -5, 0x13885134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.pitch << " " << c.volume);
        EXPECT_EQ(speech::AcapelaPackVoice(c.speed, c.pitch, c.volume), c.packed);
    }
}

// Replies handed to AcapelaNotify directly: every size and value is checked.
TEST_F(Acapela, RepliesWithWrongSizesOrValuesAreIgnored) {
    const uint32_t two = 2, big = 100000, idx1 = 1, idx5 = 5, started = 0, finished = 1, other = 7;
    const char name_ok[] = "Heather";
    const char no_nul[3] = {'a', 'b', 'c'};
    struct Case {
        const char* what;
        uint32_t code;
        const void* data;
        uint32_t size;
        int taken;
    } cases[] = {
        {"a count of 2", speech::ACA_REPLY_COUNT, &two, 4, 1},
        {"a count of 2 in 2 bytes", speech::ACA_REPLY_COUNT, &two, 2, 0},
        {"a count without data", speech::ACA_REPLY_COUNT, nullptr, 4, 0},
        {"a count beyond the limit", speech::ACA_REPLY_COUNT, &big, 4, 0},
        {"a name", speech::ACA_REPLY_NAME, name_ok, sizeof name_ok, 1},
        {"a name without its NUL", speech::ACA_REPLY_NAME, no_nul, sizeof no_nul, 0},
        {"an empty name", speech::ACA_REPLY_NAME, "", 1, 0},
        {"a main voice in range", speech::ACA_REPLY_MAIN_VOICE, &idx1, 4, 1},
        {"a main voice out of range", speech::ACA_REPLY_MAIN_VOICE, &idx5, 4, 0},
        {"a prompt voice in 8 bytes", speech::ACA_REPLY_PROMPT_VOICE, &idx1, 8, 0},
        {"speaking started", speech::ACA_REPLY_STATE, &started, 4, 1},
        {"speaking finished", speech::ACA_REPLY_STATE, &finished, 4, 1},
        {"another state", speech::ACA_REPLY_STATE, &other, 4, 1},
        {"a state in 1 byte", speech::ACA_REPLY_STATE, &started, 1, 0},
        {"an unknown code", 0xACAE, &two, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(speech::AcapelaNotify(c.code, c.data, c.size), c.taken);
    }
    EXPECT_EQ(speech::AcapelaVoiceCount(), 2);
    EXPECT_EQ(speech::AcapelaVoiceName(0), "Heather");
    EXPECT_EQ(speech::AcapelaVoiceName(1), "");
    EXPECT_EQ(speech::AcapelaServerVoice(0), 1);
    EXPECT_EQ(speech::AcapelaServerVoice(1), -1);
    // The state replies that were taken reached the queue: started, then finished, which
    // moves the state on but pumps nothing, since nothing is being spoken.
    EXPECT_EQ(speech::synthState.SpeechState.load(), 2);
    EXPECT_FALSE(speech::SpeechIsBusy());
}

TEST_F(Acapela, ANameArrivingWhenEverySlotIsFilledIsDropped) {
    const uint32_t one = 1;
    ASSERT_EQ(speech::AcapelaNotify(speech::ACA_REPLY_COUNT, &one, 4), 1);
    EXPECT_EQ(speech::AcapelaNotify(speech::ACA_REPLY_NAME, "First", 6), 1);
    EXPECT_EQ(speech::AcapelaNotify(speech::ACA_REPLY_NAME, "Second", 7), 1);
    EXPECT_EQ(speech::AcapelaVoiceCount(), 1);
    EXPECT_EQ(speech::AcapelaVoiceName(0), "First");
    // A name longer than its slot is cut to it.
    std::string longname(400, 'n');
    ASSERT_EQ(speech::AcapelaNotify(speech::ACA_REPLY_COUNT, &one, 4), 1);
    EXPECT_EQ(speech::AcapelaNotify(speech::ACA_REPLY_NAME, longname.c_str(), 401), 1);
    EXPECT_EQ(speech::AcapelaVoiceName(0), std::string(254, 'n'));
}

// A server already running is initialised all the same: it learns where to reply and lists its
// voices; a stored voice beyond the list is lowered to its last voice.
TEST_F(Acapela, AServerAlreadyRunningIsInitialised) {
    for (bool before : {true, false}) {
        SCOPED_TRACE(before ? "voices before the reply" : "voices right after the reply");
        Behaviour b;
        b.voices = {"Heather", "Ryan", "Lucy"};
        b.main_voice = 2;
        b.prompt_voice = 1;
        b.voices_before_reply = before;
        StartPeer(b);
        frame::IntSettingSet(frame::status.AcaMainVoice, 7);
        frame::IntSettingSet(frame::status.AcaPromptVoice, 1);
        speech::AcapelaStart();
        ASSERT_TRUE(speech::AcapelaConnected());
        auto received = peer_->Received();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received[0].code, speech::ACA_INIT);
        EXPECT_EQ(received[0].text(), frame::kAppClassName);
        EXPECT_EQ(received[0].data.size(), (strlen(frame::kAppClassName) + 1) * 2);
        EXPECT_EQ(speech::AcapelaVoiceCount(), 3);
        EXPECT_EQ(speech::AcapelaVoiceName(2), "Lucy");
        EXPECT_TRUE(WaitFor([] { return speech::AcapelaServerVoice(0) == 2 && speech::AcapelaServerVoice(1) == 1; }));
        EXPECT_EQ(static_cast<int>(frame::status.AcaMainVoice), 2);
        EXPECT_EQ(static_cast<int>(frame::status.AcaPromptVoice), 1);
        speech::AcapelaShutdown();
        EXPECT_FALSE(speech::AcapelaConnected());
        EXPECT_TRUE(WaitFor([&] { return Codes().size() >= 3; }));
        const auto codes = Codes();
        EXPECT_EQ(std::vector<uint32_t>(codes.end() - 2, codes.end()),
                  (std::vector<uint32_t>{speech::ACA_STOP, speech::ACA_SHUTDOWN}));
        peer_.reset();
    }
}

TEST_F(Acapela, WithoutAServerOrItsProgramThereAreNoVoices) {
    testing::internal::CaptureStderr();
    speech::AcapelaStart();
    const std::string report = testing::internal::GetCapturedStderr();
    // A missing server program is the device's lot, not a fault of the program: no report.
    EXPECT_EQ(report.find("assert"), std::string::npos) << report;
    EXPECT_EQ(Trace().find("assert "), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("acapela server program not started\n"), std::string::npos) << Trace();
    EXPECT_FALSE(speech::AcapelaConnected());
    EXPECT_EQ(speech::AcapelaVoiceCount(), 0);
    EXPECT_NE(Trace().find("acapela no voices\n"), std::string::npos);
    // Speaking reaches nobody, and says so, so that the queue goes on.
    EXPECT_EQ(speech::AcapelaSpeak("Hello", 1, 1, 0), 0);
    EXPECT_TRUE(QueueGoesOn());
}

TEST_F(Acapela, AServerWithoutVoicesIsShutDownAndForgotten) {
    Behaviour b;
    b.voices.clear();
    b.main_voice = b.prompt_voice = 0;
    StartPeer(b);
    speech::AcapelaStart();
    EXPECT_FALSE(speech::AcapelaConnected());
    EXPECT_TRUE(WaitFor([&] { return Codes() == std::vector<uint32_t>{speech::ACA_INIT, speech::ACA_SHUTDOWN}; }));
}

// The server program in the device root is started and waited for: it takes a moment to open
// its socket, and the client does not give up on it at the first look.
TEST_F(Acapela, TheServerProgramOfTheDeviceRootIsStartedAndWaitedFor) {
    root_.add_folder("Storage Card/Acapela");
    const std::string exe = root_.file("Storage Card/Acapela/acapelaSrv.exe");
    std::filesystem::copy_file(TOLVERN_ACAPELA_PEER, exe);
    speech::AcapelaStart();
    ASSERT_TRUE(speech::AcapelaConnected());
    EXPECT_EQ(speech::AcapelaVoiceCount(), 2);
    EXPECT_EQ(speech::AcapelaVoiceName(0), "Heather");
    EXPECT_NE(Trace().find("process start \"\\Storage Card\\Acapela\\acapelaSrv.exe\"\n"), std::string::npos);
    speech::AcapelaShutdown();
    // The server ends when asked to shut down: its socket takes no new connection.
    EXPECT_TRUE(WaitFor([] { return plat::companion_connect("AcapelaSrv", nullptr) == nullptr; }));
}

TEST_F(Acapela, AnUtteranceIsSentWholeOnItsLastBlockAndItsNotificationsComeBack) {
    StartPeer();
    speech::AcapelaStart();
    ASSERT_TRUE(speech::AcapelaConnected());
    struct Case {
        int voice;
        uint32_t code;
    } cases[] = {{0, speech::ACA_SPEAK}, {1, speech::ACA_SPEAK | 1u << 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const size_t before = peer_->Received().size();
        EXPECT_EQ(speech::AcapelaSpeak("Good ", 1, 0, c.voice), 1);
        EXPECT_EQ(speech::AcapelaSpeak("morning", 0, 0, c.voice), 1);
        EXPECT_EQ(peer_->Received().size(), before);   // nothing before the last block
        EXPECT_EQ(speech::AcapelaSpeak(" \xE9t\xE9.", 0, 1, c.voice), 1);
        auto received = peer_->Received();
        ASSERT_EQ(received.size(), before + 1);
        EXPECT_EQ(received.back().code, c.code);
        EXPECT_EQ(received.back().text(), "Good morning \xE9t\xE9.");
        EXPECT_EQ(received.back().data.size(), (strlen("Good morning \xE9t\xE9.") + 1) * 2);
    }
    EXPECT_TRUE(TraceHas("acapela notify state 0\n"));
    EXPECT_TRUE(TraceHas("acapela notify state 1\n"));
    EXPECT_TRUE(WaitFor([] { return speech::synthState.SpeechState.load() == 2; }))
        << "the server's started and finished replies reached the queue";
}

TEST_F(Acapela, AFirstBlockWhileTextIsPendingDropsTheUnfinishedText) {
    StartPeer();
    speech::AcapelaStart();
    speech::AcapelaSpeak("lost ", 1, 0, 0);
    testing::internal::CaptureStderr();
    speech::AcapelaSpeak("kept", 1, 1, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("!(bStart && pBuf)"), std::string::npos);
    EXPECT_EQ(peer_->Received().back().text(), "kept");
    // A stop forgets the pending text too.
    speech::AcapelaSpeak("also lost ", 1, 0, 0);
    speech::AcapelaStop();
    EXPECT_EQ(peer_->Received().back().code, speech::ACA_STOP);
    speech::AcapelaSpeak("fresh", 1, 1, 0);
    EXPECT_EQ(peer_->Received().back().text(), "fresh");
}

// A server that takes a request and never answers is given up after a bounded wait.
TEST_F(Acapela, AServerThatDoesNotAnswerIsGivenUp) {
    Behaviour b;
    b.silent_code = speech::ACA_SPEAK;
    StartPeer(b);
    speech::AcapelaStart();
    ASSERT_TRUE(speech::AcapelaConnected());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(speech::AcapelaSpeak("Hello", 1, 1, 0), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_FALSE(speech::AcapelaConnected());
    EXPECT_NE(Trace().find("companion no reply to 0xACA9: link closed\n"), std::string::npos);
    // Later requests do not wait again, and the queue goes on.
    EXPECT_EQ(speech::AcapelaSpeak("Again", 1, 1, 0), 0);
    EXPECT_TRUE(QueueGoesOn());
}

// A damaged frame (a size beyond the limit, an unknown kind) ends the link; replies of a wrong
// size are ignored without harm.
TEST_F(Acapela, DamagedMessagesFromTheServerEndTheLink) {
    struct Case {
        const char* what;
        std::vector<uint8_t> frame;
        bool link_survives;
    } cases[] = {
        {"a state of 2 bytes", Frame(1, speech::ACA_REPLY_STATE, {0, 0}), true},
        {"a name without NUL", Frame(1, speech::ACA_REPLY_NAME, {'a', 'b'}), true},
        {"an oversized frame", [] {
             auto f = Frame(1, speech::ACA_REPLY_NAME, {});
             f[8] = 0xFF, f[9] = 0xFF, f[10] = 0xFF, f[11] = 0x7F;
             return f;
         }(), false},
        {"an unknown kind", Frame(9, speech::ACA_REPLY_STATE, Word(0)), false},
        {"a reply with data", Frame(2, 1, Word(0)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour b;
        b.extra_frames = {c.frame};
        StartPeer(b);
        speech::AcapelaStart();
        ASSERT_EQ(speech::AcapelaVoiceCount(), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(speech::AcapelaSpeak("x", 1, 1, 0) == 1, c.link_survives);
        speech::AcapelaShutdown();
        peer_.reset();
    }
}

// The voice requests: the voice is selected when it differs from the one the server reported
// (or when forced); the speed, pitch and volume always follow.
TEST_F(Acapela, VoiceApplySelectsTheVoiceOnlyWhenItChangesOrIsForced) {
    Behaviour b;
    b.voices = {"A", "B", "C"};
    b.main_voice = 1;
    b.prompt_voice = 2;
    StartPeer(b);
    speech::AcapelaStart();
    ASSERT_TRUE(WaitFor([] { return speech::AcapelaServerVoice(1) == 2; }));
    frame::IntSettingSet(frame::status.AcaMainVoice, 1);
    frame::IntSettingSet(frame::status.AcaMainSpeed, 3);
    frame::IntSettingSet(frame::status.AcaMainPitch, 4);
    frame::IntSettingSet(frame::status.AcaMainVolume, 5);
    frame::IntSettingSet(frame::status.AcaPromptVoice, 0);
    struct Case {
        int voice, force;
        std::vector<uint32_t> codes;
    } cases[] = {
        {0, 0, {speech::ACA_VOICE_VALUES}},
        {0, 1, {speech::ACA_SELECT_VOICE, speech::ACA_VOICE_VALUES}},
        {1, 0, {speech::ACA_SELECT_VOICE | 1u << 16, speech::ACA_VOICE_VALUES | 1u << 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.voice << " " << c.force);
        const size_t before = peer_->Received().size();
        speech::VoiceApply(c.voice, c.force);
        auto received = peer_->Received();
        std::vector<uint32_t> codes;
        for (size_t i = before; i < received.size(); ++i) codes.push_back(received[i].code);
        EXPECT_EQ(codes, c.codes);
        if (c.voice == 0 && !received.empty()) {
            EXPECT_EQ(received.back().word(), speech::AcapelaPackVoice(3, 4, 5));
        }
        if (c.codes.size() == 2 && received.size() >= 2) {
            EXPECT_EQ(received[received.size() - 2].word(), c.voice ? 0u : 1u);
        }
    }
}

}  // namespace
