// A phone back end for tests: every slot records what it was asked, the state the screens
// ask about is set by the test, and messages live in a small list (newest first).
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "comm/phone.h"
#include "platform/trace.h"

namespace test_support {

// Stands in for a real phone so that screens can be driven without hardware. Tests set the public
// flags and messages, the screens call the overridden methods, and the test then reads the calls
// list to see what was asked and in which order. Actions don't change the call flags: after a dial
// or hang-up the test itself must set call_active or ringing. Status words and audio mode still
// come from comm::Phone.
class FakePhone : public comm::Phone {
public:
    struct Message {
        std::string number, text;
        bool unread = true;
    };

    // What the screens did, one line each ("dial 123", "dtmf 4", "hangup", "send 5 Hello").
    std::vector<std::string> calls;
    // Each call action is also traced as "phone fake ACTION".
    void Record(const std::string& line) {
        calls.push_back(line);
        plat::trace("phone", "fake %s", line.c_str());
    }
    // Starts as a connected, idle phone that can send messages. The ready flag answers both
    // IsReady and IsConnected.
    bool ready = true, call_active = false, ringing = false, can_message = true, send_ok = true;
    std::vector<Message> messages;
    int call_audio_switches = 0;

    void MuteLineAudio(bool on) override { calls.push_back(on ? "mute" : "unmute"); }
    void SetCallAudio(bool on, bool) override {
        ++call_audio_switches;
        calls.push_back(on ? "audio on" : "audio off");
    }
    int codec_switches = 0;
    // Counts the switch, then passes it to the base class so that its own handling still runs.
    void SetCallCodec(bool on) override {
        ++codec_switches;
        comm::Phone::SetCallCodec(on);
    }
    void SpeechToLine(bool on, bool hold) override {
        calls.push_back(std::string("speech ") + (on ? "1" : "0") + (hold ? " hold" : ""));
    }
    // Needs both the test's call flag and an audio mode in the base class other than off.
    bool IsCallAudioOn() override { return call_active && AudioMode() != comm::PHONE_AUDIO_OFF; }
    bool IsCallActive() override { return call_active; }
    bool IsRinging() override { return ringing; }
    bool IsConnected() override { return ready; }
    bool IsReady() override { return ready; }
    bool CanMessage() override { return can_message; }
    // Traces the status when it differs from the last one traced, or when forced; repeated calls
    // with the same word stay silent.
    void UpdateStatus(bool force) override {
        if (force || status_drawn_.load() != status_.load()) {
            status_drawn_ = status_.load();
            TraceStatus(status_drawn_);
        }
    }
    // An active call comes first, so the number is ignored then: the call is hung up or left
    // alone. Next a ringing call is answered, and only an idle phone dials.
    void DialOrAnswer(const char* number, bool hang_up) override {
        if (call_active) {
            if (hang_up) HangUp();
            return;
        }
        if (ringing) {
            Record("answer");
            return;
        }
        Record(std::string("dial ") + (number ? number : "(none)"));
    }
    void HangUp() override { Record("hangup"); }
    void SendDtmf(char digit) override { calls.push_back(std::string("dtmf ") + digit); }
    void SendDtmfInCall(char digit) override {
        if (call_active) SendDtmf(digit);
    }
    // Gives the first line of the text for a list row and leaves the message unread. A bad index
    // empties both buffers and returns 0, the same value as for a read message.
    int GetMessage(int i, char* out, int size, char* number, int number_size) override {
        if (i < 0 || i >= static_cast<int>(messages.size())) {
            if (size > 0) out[0] = 0;
            if (number_size > 0) number[0] = 0;
            return 0;
        }
        const Message& m = messages[i];
        std::string first = m.text.substr(0, m.text.find_first_of("\r\n"));
        std::snprintf(out, size, "%s", first.c_str());
        std::snprintf(number, number_size, "%s", m.number.c_str());
        return m.unread ? 1 : 0;
    }
    // Gives the whole text and marks it read. Unlike GetMessage, a bad index leaves the buffers
    // untouched.
    int ReadMessage(int i, char* out, int size, char* number, int number_size) override {
        if (i < 0 || i >= static_cast<int>(messages.size())) return 0;
        messages[i].unread = false;
        std::snprintf(out, size, "%s", messages[i].text.c_str());
        std::snprintf(number, number_size, "%s", messages[i].number.c_str());
        return 1;
    }
    // Logged before the result is chosen, so a failed send (send_ok false) still shows in calls.
    int ReplyToMessage(int i, const char* text) override {
        calls.push_back("reply " + std::to_string(i) + " " + text);
        return send_ok ? 1 : 0;
    }
    int SendMessage(const char* text, const char* number) override {
        calls.push_back(std::string("send ") + number + " " + text);
        return send_ok ? 1 : 0;
    }
    int GetMessageCount(bool) override { return static_cast<int>(messages.size()); }
    void ReadAllMessages(bool) override {}
    int DeleteMessage(int i) override {
        if (i < 0 || i >= static_cast<int>(messages.size())) return 0;
        calls.push_back("delete " + std::to_string(i));
        // Later messages move down by one index.
        messages.erase(messages.begin() + i);
        return 1;
    }
    void SortMessages() override {}
    void ConfigMenu() override { calls.push_back("config"); }

    // Stores the word without tracing it; the trace comes with the next UpdateStatus.
    void SetStatus(uint32_t word) { status_ = word; }
};

}  // namespace test_support
