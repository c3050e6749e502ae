// The speech queue and its pump: the flags each writer gives its blocks, what the pump hands
// each synthesizer (voice prefix, index marks, the blanks and the end mark), the notifications,
// the wait for room, and the stop.
#include <string>
#include <vector>

#include <algorithm>

#include "access/scan.h"
#include "comm/fake_phone.h"
#include "frame/globals.h"
#include "device/io.h"
#include "app/winmain.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "speech/mp3player.h"
#include "speech_test_util.h"
#include "ui/menu.h"
#include "ui/texts.h"

namespace {

using speech_test::SpeechFixture;

// The 80 blanks the pump sends three times after an utterance's last block.
const std::string kBlanks = "speech pump 0 \"" + std::string(80, ' ') + "\"\n";
std::string Blanks() { return kBlanks + kBlanks + kBlanks; }

class SpeechQueue : public SpeechFixture {
protected:
    // The SAPI voices and the server stand for back ends that take every text and report
    // its start and end when the test says so.
    void SetUp() override {
        SpeechFixture::SetUp();
        speech::SetBackEndSpeakForTest([](int, const char*, int, int, int) { return 1; });
    }
    void TearDown() override {
        speech::SetBackEndSpeakForTest(nullptr);
        SpeechFixture::TearDown();
    }

    // The scratch buffers free, counted by taking them all (every size class) and giving
    // them back.
    static int FreeBuffers() {
        std::vector<void*> taken;
        while (void* p = frame::BufAlloc(9, 64)) taken.push_back(p);
        for (void* p : taken) frame::BufFree(&p);
        return static_cast<int>(taken.size());
    }
};

TEST_F(SpeechQueue, EachWriterGivesItsBlocksTheirFlags) {
    const uint8_t codes[2] = {0x11, 0x22};
    struct Case {
        const char* what;
        std::function<void()> put;
        const char* want;
    } cases[] = {
        {"a text by pointer", [] { speech::SpeechQueueText(Scratch("hello there")); },
         "speech put 0xA3 \"hello there\"\n"},
        {"a character", [] { speech::SpeechQueueChar('x'); }, "speech put 0xA1 \"x\"\n"},
        {"a prompt", [] { speech::SpeakPrompt(Scratch("hi")); }, "speech put 0xAF \"hi\"\n"},
        {"a recording", [&] { speech::SpeechQueueRecording(codes, 2, 'P'); },
         "speech put 0x00 \"P\\x11\\x22\"\n"},
        {"a final flush of 5 bytes", [] { speech::SpeakString("abcde"), speech::SpeechFlush(1); },
         "speech put 0xA1 \"abcde\"\n"},
        {"a final flush of 6 bytes", [] { speech::SpeakString("abcdef"), speech::SpeechFlush(1); },
         "speech put 0xA3 \"abcdef\"\n"},
        {"a first flush", [] { speech::SpeakString("abc "), speech::SpeechFlush(0); }, "speech put 0xA0 \"abc \"\n"},
        {"a first flush after an empty one",
         [] { speech::SpeechFlush(0), speech::SpeakString("abc "), speech::SpeechFlush(0); },
         "speech put 0xA0 \"abc \"\n"},
    };
    for (const Case& c : cases) {
        speech::SpeechQueueReset();
        Lines();
        c.put();
        EXPECT_EQ(Lines({"speech put"}), c.want) << c.what;
    }
}

TEST_F(SpeechQueue, CharactersTheSynthesizerWouldMisreadAreNotQueued) {
    struct Case {
        int synth, c;
        bool queued;
    } cases[] = {
        {0, '[', false}, {0, 0xA0, false}, {0, '#', true},  {0, 'a', true},  {1, '#', false}, {1, ' ', false},
        {1, '.', false}, {1, '!', false},  {1, '?', false}, {1, '[', true},  {1, 'a', true},  {2, '#', true},
        {2, '[', true},  {2, '.', true},
    };
    for (const Case& c : cases) {
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = c.synth;
        Lines();
        const int r = speech::SpeechQueueChar(c.c);
        const bool queued = Lines({"speech put"}) != "";
        EXPECT_EQ(queued, c.queued) << "synth " << c.synth << " char " << c.c;
        EXPECT_EQ(r, c.queued ? 1 : c.c) << "synth " << c.synth << " char " << c.c;
    }
}

TEST_F(SpeechQueue, AnUtteranceGetsPrefixAndStartMarkFirstAndBlanksAndEndMarkLast) {
    test_support::FakePhone phone;
    comm::PhoneSetForTest(&phone, comm::PHONE_TYPE_MODEM);
    speech::SpeakString("hello ");
    speech::SpeechFlush(0);
    speech::SpeakString("there ");
    speech::SpeechFlush(0);
    speech::SpeechFlush(1);
    EXPECT_EQ(Lines({"speech "}),
              "speech put 0xA2 \"hello \"\n"
              "speech pump 0 \"[:np][:index mark 01][:sync]hello \"\n"
              "speech put 0x22 \"there \"\n"
              "speech pump 0 \"there \"\n"
              "speech put 0x21 \"\"\n"
              "speech pump 0 \"\"\n" +
                  Blanks() + "speech pump 0 \"\\x0B[:index mark 02]\\x0B\"\n");
    EXPECT_TRUE(speech::SpeechIsBusy()) << "the end mark pumps again";
    speech::SpeechNotify(1);
    EXPECT_EQ(speech::synthState.SpeechState.load(), 1);
    EXPECT_EQ(Lines({"speech notify", "audio path"}), "speech notify 1\naudio path on 3 1\n");
    speech::SpeechNotify(2);
    EXPECT_EQ(speech::synthState.SpeechState.load(), 2);
    EXPECT_FALSE(speech::SpeechIsBusy());
    EXPECT_EQ(Lines({"speech notify", "audio path"}), "speech notify 2\naudio path off 3 3\n");
    // The phone hears the speech start into a call (with each block put) and, at the end, leave it.
    ASSERT_FALSE(phone.calls.empty());
    EXPECT_EQ(phone.calls.front(), "speech 1");
    EXPECT_EQ(phone.calls.back(), "speech 0");
    EXPECT_EQ(std::count(phone.calls.begin(), phone.calls.end(), "speech 0"), 1);
    comm::PhoneSetForTest(nullptr, 0);
}

TEST_F(SpeechQueue, APromptSpeaksWithThePromptVoiceAndItsMarksOnTheEarphone) {
    speech::SpeakPrompt(Scratch("hello"));
    EXPECT_EQ(Lines({"speech pump"}), "speech pump 0 \"[:nh][:index mark 03][:sync]hello\"\n" + Blanks() +
                                          "speech pump 0 \"\\x0B[:index mark 04]\\x0B\"\n");
    EXPECT_EQ(access_methods::PromptSpeaking.load(), 1);
    speech::SpeechNotify(3);
    EXPECT_EQ(speech::synthState.SpeechState.load(), 3);
    EXPECT_EQ(Lines({"audio path"}), "audio path off 1 1\naudio path on 2 1\n")
        << "the speaker is released, the earphone claimed";
    speech::SpeechNotify(4);
    EXPECT_EQ(speech::synthState.SpeechState.load(), 4);
    EXPECT_EQ(Lines({"prompt done", "audio path off"}), "prompt done\naudio path off 3 3\n");
}

TEST_F(SpeechQueue, UnderSapiAndTheServerTheTextGoesAloneAndTheirNotificationsPump) {
    for (int synth : {1, 2}) {
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = synth;
        Lines();
        speech::SpeechQueueText(Scratch("first one"));
        speech::SpeechQueueText(Scratch("second one"));
        EXPECT_EQ(Lines({"speech pump"}), "speech pump " + std::to_string(synth) + " \"first one\"\n");
        speech::SynthStarted();
        EXPECT_EQ(speech::synthState.SpeechState.load(), 1);
        speech::SynthFinished();
        EXPECT_EQ(Lines({"speech pump"}), "speech pump " + std::to_string(synth) + " \"second one\"\n");
        speech::SynthFinished();
        EXPECT_FALSE(speech::SpeechIsBusy());
    }
}

// A back end that cannot take an utterance (no voices, no server, a server given up) reports
// that nothing will come back: the pump goes on with the next text and the queue ends idle,
// its audio path released.
TEST_F(SpeechQueue, WhatABackEndCannotTakeDoesNotHoldUpTheQueue) {
    speech::SetBackEndSpeakForTest([](int, const char*, int, int last, int) { return last ? 0 : 1; });
    for (int synth : {1, 2}) {
        SCOPED_TRACE(synth);
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = synth;
        Lines();
        speech::SpeechQueueText(Scratch("first one"));
        speech::SpeechQueueText(Scratch("second one"));
        const std::string s = std::to_string(synth);
        EXPECT_EQ(Lines({"speech pump", "speech unheard", "audio path off"}),
                  "speech pump " + s + " \"first one\"\nspeech unheard\naudio path off 3 3\n" +
                  "speech pump " + s + " \"second one\"\nspeech unheard\naudio path off 3 3\n");
        EXPECT_FALSE(speech::SpeechIsBusy());
        EXPECT_EQ(speech::SpeechQueueCount(), 0);
    }
}

// The length byte holds only the low 8 bits of a text's length: a text by pointer is taken
// whole up to its end.
TEST_F(SpeechQueue, ALongTextByPointerIsSpokenWhole) {
    for (size_t n : {255u, 256u, 300u, 600u}) {
        speech::SpeechQueueReset();
        Lines();
        std::string text(n - 1, 'a');
        text += 'z';
        speech::SpeechQueueText(Scratch(text));
        const std::string pumped = Lines({"speech pump"});
        EXPECT_EQ(pumped.substr(0, pumped.find('\n') + 1),
                  "speech pump 0 \"[:np][:index mark 01][:sync]" + text + "\"\n")
            << n;
    }
}

// MP3 playback ducks for the speech being put (an auditory prompt on the earphone, other
// speech on the speaker), not for the block spoken before it.
TEST_F(SpeechQueue, TheBlockBeingPutDecidesTheMusicsDucking) {
    speech::synthState.ActiveSynth = 1;
    speech::SpeechQueueChar('a');
    speech::SynthFinished();
    Lines();
    speech::SpeakPrompt(Scratch("hi"));
    EXPECT_EQ(speech::Mp3SpeechPrompt(), 1) << "a prompt after speech";
    speech::SynthStarted();
    speech::SynthFinished();
    Lines();
    speech::SpeechQueueChar('b');
    EXPECT_EQ(speech::Mp3SpeechPrompt(), 0) << "speech after a prompt";
}

TEST_F(SpeechQueue, StopEmptiesTheQueueAndGivesEveryTextBack) {
    speech::SpeechQueueText(Scratch("speaking now"));
    const int free_before = FreeBuffers();
    for (int i = 0; i < 4; ++i) speech::SpeechQueueText(Scratch("waiting text " + std::to_string(i)));
    EXPECT_EQ(speech::SpeechQueueCount(), 4);
    EXPECT_EQ(FreeBuffers(), free_before - 4);
    Lines();
    speech::SpeechStop();
    EXPECT_EQ(speech::SpeechQueueCount(), 0);
    EXPECT_EQ(FreeBuffers(), free_before);
    EXPECT_FALSE(speech::SpeechIsBusy());
    EXPECT_EQ(speech::synthState.SpeechState.load(), 0);
    EXPECT_EQ(Lines({"speech", "audio path", "stub RspPlayStop"}), "speech stop\naudio path off 3 3\n");
    // The next text starts a new utterance at once.
    speech::SpeechQueueChar('x');
    EXPECT_EQ(Lines({"speech pump"}).rfind("speech pump 0 \"[:np][:index mark 01][:sync]x\"\n", 0), 0u);
}

// Seven blocks can wait; the eighth waits for room with "Busy speaking!", reading input: keys
// buzz, and a key 0 abandons it and stops all speech; room made by the pump lets it in.
TEST_F(SpeechQueue, TheEighthBlockWaitsForRoom) {
    for (bool abandon : {true, false}) {
        SCOPED_TRACE(abandon ? "abandoned by a key 0" : "room made by the pump");
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = 1;
        speech::SpeechQueueChar('a');
        for (int i = 0; i < 7; ++i) ASSERT_EQ(speech::SpeechQueueChar('b' + i), 1);
        EXPECT_EQ(speech::SpeechQueueCount(), 7);
        Lines();
        std::atomic<int> result{99};
        StartLogic([&] { result = speech::SpeechQueueChar('z'); });
        EXPECT_FALSE(LogicDone());
        EXPECT_EQ(result.load(), 99);
        EXPECT_NE(Trace().find(ui::TXT[603]), std::string::npos) << "the panel shows \"Busy speaking!\"";
        Post(5);
        EXPECT_EQ(Lines({"tone rasp"}), "tone rasp\n");
        EXPECT_FALSE(LogicDone());
        if (abandon) {
            Post(0);
            ASSERT_TRUE(LogicDone());
            EXPECT_EQ(result.load(), -1);
            EXPECT_EQ(speech::SpeechQueueCount(), 0);
            EXPECT_NE(Lines({"speech stop"}), "");
        } else {
            speech::SynthFinished();
            ASSERT_TRUE(plat::clock_advance(100));
            ASSERT_TRUE(LogicDone());
            EXPECT_EQ(result.load(), 1);
            EXPECT_EQ(speech::SpeechQueueCount(), 7);
            EXPECT_EQ(Lines({"speech put"}), "speech put 0xA1 \"z\"\n");
        }
        EndLogic();
    }
}

// A tap, or a press of the access method's switch, while the eighth block waits ends the wait
// as a keyboard character does: all speech stops and the block is not queued. What was tapped
// or pressed is no key and no scan step: nothing of it, its lift or release included, reaches
// the input queue or the scan, and it gets no error buzz.
TEST_F(SpeechQueue, ATapOrASwitchPressEndsTheWaitForRoom) {
    struct Case {
        const char* name;
        int key_release;   // the UseKeyRelease setting: the pen's lift acts
        bool one_switch;   // a switch press of one-switch scanning instead of a tap
    } cases[] = {
        {"a tap", 0, false},
        {"a tap that acts on its lift", 1, false},
        {"a press of the one switch", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = 1;
        frame::IntSettingSet(frame::status.UseKeyRelease, c.key_release);
        access_methods::ScanStrategy =
            c.one_switch ? &access_methods::ScanRows[access_methods::ROW_ONE_SWITCH] : nullptr;
        speech::SpeechQueueChar('a');
        for (int i = 0; i < 7; ++i) ASSERT_EQ(speech::SpeechQueueChar('b' + i), 1);
        std::atomic<int> result{99};
        StartLogic([&] { result = speech::SpeechQueueChar('z'); });
        ASSERT_FALSE(LogicDone());
        Lines({"speech ", "tone ", "led "});
        if (c.one_switch) {
            access_methods::SwitchEventPut(0x10, 1);
            ASSERT_TRUE(plat::clock_advance(100));
        } else {
            Tap(menu_test::KeyCentreX(2), menu_test::KeyCentreY(2));
        }
        const bool ended = LogicDone();
        if (!ended) Post(0);   // ends the wait as a key 0 does
        EXPECT_TRUE(ended) << "the wait goes on";
        EndLogic();
        if (c.one_switch) {
            // The release comes after the wait: it goes nowhere either.
            access_methods::SwitchEventPut(0x10, 0);
            access_methods::SwitchEventDispatch();
        }
        EXPECT_EQ(result.load(), -1);
        EXPECT_EQ(speech::SpeechQueueCount(), 0);
        const std::string lines = Lines({"speech stop", "tone ", "led "});
        EXPECT_EQ(lines.rfind("speech stop\n", 0), 0u) << lines;
        EXPECT_EQ(lines.find("tone "), std::string::npos) << lines;
        EXPECT_EQ(lines.find("led "), std::string::npos) << "no scan step: " << lines;
        EXPECT_EQ(ui::InputPending(), 0) << "no key";
        ui::InputFlush();
    }
    frame::IntSettingSet(frame::status.UseKeyRelease, 0);
    access_methods::ScanStrategy = nullptr;
}

// A text abandoned while it waits for room leaves nothing behind: neither the words after the
// refused block nor its utterance's closing flush are queued after the stop, and the next text
// starts an utterance of its own.
TEST_F(SpeechQueue, NothingOfAnAbandonedTextIsQueuedAfterTheStop) {
    speech::SpeechQueueReset();
    speech::synthState.ActiveSynth = 1;
    speech::SpeechQueueChar('a');
    for (int i = 0; i < 7; ++i) ASSERT_EQ(speech::SpeechQueueChar('b' + i), 1);
    std::string text;
    while (text.size() < 300) text += "we could go to the park after lunch ";
    std::atomic<int> result{99};
    StartLogic([&] {
        result = speech::SpeakString(text.c_str());
        speech::SpeechFlush(1);
    });
    ASSERT_FALSE(LogicDone());
    Lines();
    Post(0);
    ASSERT_TRUE(LogicDone());
    EndLogic();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(Lines({"speech put", "speech stop"}), "speech stop\n");
    EXPECT_EQ(speech::SpeechQueueCount(), 0);
    speech::SpeakString("hello there");
    speech::SpeechFlush(1);
    EXPECT_EQ(Lines({"speech put"}), "speech put 0xA3 \"hello there\"\n");
}

// A block put by a thread that holds the program lock (an auditory prompt spoken from a switch
// press on the timer thread) cannot wait for room: the pump needs that lock. It is not queued and
// the call returns at once; what was queued is left as it was.
TEST_F(SpeechQueue, AFullQueueUnderTheProgramLockRefusesInsteadOfWaiting) {
    speech::SpeechQueueReset();
    speech::synthState.ActiveSynth = 1;
    speech::SpeechQueueChar('a');
    for (int i = 0; i < 7; ++i) ASSERT_EQ(speech::SpeechQueueChar('b' + i), 1);
    Lines();
    std::atomic<int> result{99};
    StartLogic([&] {
        frame::ProgramLockGuard guard;
        result = speech::SpeechQueueChar('z');
    });
    ASSERT_TRUE(LogicDone()) << "the put returns without the pump";
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(speech::SpeechQueueCount(), 7);
    EXPECT_EQ(Trace().find(ui::TXT[603]), std::string::npos) << "no \"Busy speaking!\" panel";
    EndLogic();
}

// A character typed while the block waits abandons the wait as a key 0 does, but stays in the
// input, ahead of what is typed after it, so typing on while the device talks loses nothing.
TEST_F(SpeechQueue, CharactersTypedDuringTheWaitStayInTheInput) {
    speech::SpeechQueueReset();
    speech::synthState.ActiveSynth = 1;
    speech::SpeechQueueChar('a');
    for (int i = 0; i < 7; ++i) ASSERT_EQ(speech::SpeechQueueChar('b' + i), 1);
    std::atomic<int> result{99};
    StartLogic([&] { result = speech::SpeechQueueChar('z'); });
    EXPECT_FALSE(LogicDone());
    ui::MailboxPut('r');
    ui::MailboxPut('l');
    ASSERT_TRUE(plat::clock_advance(100));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(result.load(), -1);
    EndLogic();
    std::string typed;
    while (ui::ReadInput(0) == 0) typed += static_cast<char>(ui::KeyboardWord);
    EXPECT_EQ(typed, "rl");
}

plat::LRESULT MarkWindowProc(plat::HWND, uint32_t message, plat::WPARAM, plat::LPARAM lParam) {
    if (message == frame::TtsIndexMessage) speech::SpeechNotify(lParam);
    return 0;
}

// The engine's marks reach SpeechNotify through the main window's queue. Marks of an utterance
// that a stop cut off can still be waiting there when the next utterance is handed over: they
// must not end the new one and start a second pump.
TEST_F(SpeechQueue, MarksFromBeforeAStopDoNotEndTheNextUtterance) {
    app::RegisterSpeechMessages();
    ASSERT_TRUE(plat::register_class("SpeechMarkTest", MarkWindowProc));
    plat::HWND w = plat::create_window("SpeechMarkTest", "", 0, 0, 0, 10, 10);
    ASSERT_TRUE(w);
    const plat::HWND saved = frame::hMainWnd;
    frame::hMainWnd = w;
    auto dispatch_all = [] {
        plat::Msg msg;
        while (plat::peek_message(&msg, true)) plat::dispatch_message(msg);
    };

    speech::SpeechQueueText(Scratch("first words"));
    // The engine reached both marks of the first utterance; the window has not seen them yet.
    plat::post_message(w, frame::TtsIndexMessage, 14, 1);
    plat::post_message(w, frame::TtsIndexMessage, 14, 2);
    speech::SpeechStop();
    speech::SpeechQueueText(Scratch("second words"));
    speech::SpeechQueueText(Scratch("third words"));
    Lines();
    dispatch_all();
    EXPECT_TRUE(speech::SpeechIsBusy()) << "the second utterance still speaks";
    EXPECT_EQ(speech::synthState.SpeechState.load(), 0);
    EXPECT_EQ(speech::SpeechQueueCount(), 1);
    EXPECT_EQ(Lines({"speech pump", "audio path"}), "") << "nothing pumped, no path switched";

    // The second utterance's own marks.
    plat::post_message(w, frame::TtsIndexMessage, 14, 1);
    plat::post_message(w, frame::TtsIndexMessage, 14, 2);
    dispatch_all();
    EXPECT_EQ(Lines({"speech pump"}).rfind("speech pump 0 \"[:np][:index mark 01][:sync]third words\"\n", 0), 0u);

    frame::hMainWnd = saved;
    plat::destroy_window(w);
}

TEST(SpeechStart, EngineFailuresShowTheirMessage) {
    struct Case {
        uint32_t result;
        int prompt;
        const char* text;
    } cases[] = {
        {0, 0, nullptr},
        {11, 2800, "Can't find Speech Dictionary tts.dic, Shutting Down !"},   // the main dictionary is missing
        {6, 2801, "No wave device present!"},
        {1, 2802, "Error Initializing Text To Speech System"},                 // unreadable dictionary, other errors
        {7, 2802, "Error Initializing Text To Speech System"},
        {32, 2802, "Error Initializing Text To Speech System"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(speech::BuiltinStartFailurePrompt(c.result), c.prompt) << c.result;
        if (c.text) {
            EXPECT_STREQ(ui::MasterPrompts[c.prompt][0], c.text);
        }
    }
}

}  // namespace

namespace {

using speech_test::SpeechFixture;

class SynthSwitch : public SpeechFixture {};

TEST_F(SynthSwitch, TheSameSynthesizerTakesItsVoicesAgain) {
    speech::synthState.ActiveSynth = 1;
    frame::IntSettingSet(frame::status.Synth, 1);
    Lines();
    // Applying a SAPI voice waits a moment before it selects the voice.
    StartLogic([] { speech::SynthSwitch(); });
    ASSERT_TRUE(plat::clock_advance(1000));
    ASSERT_TRUE(LogicDone());
    // Nothing is stopped, shut down or started: only the voices are applied again.
    EXPECT_EQ(Lines({"speech", "stub SapiStart", "stub SapiShutdown", "stub AcapelaStart"}), "speech switch 1 to 1\n");
    EXPECT_EQ(speech::synthState.ActiveSynth, 1);
    frame::IntSettingSet(frame::status.Synth, 0);
}

// A switch stops what the old synthesizer had queued: the new one speaks none of it.
TEST_F(SynthSwitch, AnotherSynthesizerReplacesTheRunningOneAfterAStop) {
    speech::synthState.ActiveSynth = 1;
    speech::SpeechQueueText(Scratch("spoken by sapi"));
    speech::SpeechQueueText(Scratch("still waiting"));
    frame::IntSettingSet(frame::status.Synth, 2);
    Lines();
    plat::msgbox_script_answer(ui::MB_ANSWER_OK);   // no server here: "no voices" is answered
    StartLogic([] { speech::SynthSwitch(); });
    EXPECT_FALSE(LogicDone()) << "a pause of a second between stop and shutdown";
    ASSERT_TRUE(plat::clock_advance(1000));
    // The server's start waits a bounded time for a server that is not there.
    for (int i = 0; i < 30 && !LogicDone(); ++i) ASSERT_TRUE(plat::clock_advance(1000));
    ASSERT_TRUE(LogicDone());
    EXPECT_EQ(Lines({"speech"}), "speech switch 1 to 2\nspeech stop\nspeech synth start 2\n");
    EXPECT_EQ(speech::synthState.ActiveSynth, 2);
    EXPECT_EQ(speech::SpeechQueueCount(), 0);
    frame::IntSettingSet(frame::status.Synth, 0);
}

TEST_F(SynthSwitch, NothingIsSwitchedWhileNoSynthesizerRuns) {
    speech::synthState.ActiveSynth = -1;
    frame::IntSettingSet(frame::status.Synth, 2);
    Lines();
    speech::SynthSwitch();
    EXPECT_EQ(Lines({"speech synth", "stub"}), "");
    EXPECT_EQ(speech::synthState.ActiveSynth, -1);
    frame::IntSettingSet(frame::status.Synth, 0);
}

}  // namespace
