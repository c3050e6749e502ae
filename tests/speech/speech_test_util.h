// The fixture of the speech tests: the menu tests' fixture (display for the "Busy speaking!"
// panel, trace, virtual clock, a logic thread for waits) with an empty speech queue, the
// built-in engine chosen but not started (what the pump hands over shows in the trace), the
// dictionary area empty, and the trace lines one step adds.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "access/audp.h"
#include "app/init_prompts.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "speech/speech.h"
#include "speech/speech_internal.h"
#include "speech/synth.h"
#include "ui/menu_test_util.h"
#include "vocab/dbase.h"

namespace speech_test {

class SpeechFixture : public menu_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        frame::bReportingOff = 1;
        frame::IntSettingSet(frame::status.Language, 0);
        vocab::DbInitMemory(1);
        speech::SpeechQueueReset();
        speech::BuiltinHandle = nullptr;
        speech::synthState.ActiveSynth = 0;
        speech::SpeechNoLookup = 0;
        memset(speech::synthState.VoicePrefix, 0, sizeof speech::synthState.VoicePrefix);
        strcpy(speech::synthState.VoicePrefix[0], "[:np]");
        strcpy(speech::synthState.VoicePrefix[1], "[:nh]");
        speech::SpeechInit();
        app::InstallPromptHost();   // the prompts' state reaches the access methods
        access_methods::PromptSpeaking = 0;
        mark_ = Trace().size();
    }
    void TearDown() override {
        EndLogic();
        speech::SpeechQueueReset();
        speech::synthState.ActiveSynth = -1;
        speech::SpeechNoLookup = 0;
        speech::SpeechInit();
        vocab::DbInitMemory(0);
        frame::bReportingOff = 0;
        MenuFixture::TearDown();
    }
    // The trace lines since the last call that start with one of the kinds.
    std::string Lines(std::initializer_list<const char*> kinds = {"speech "}) {
        const std::string all = Trace();
        std::istringstream in(all.substr(std::min(mark_, all.size())));
        mark_ = all.size();
        std::string out;
        for (std::string line; std::getline(in, line);) {
            bool take = kinds.size() == 0;
            for (const char* k : kinds) take = take || line.rfind(k, 0) == 0;
            if (take) out += line + "\n";
        }
        return out;
    }
    // A dictionary entry: the word (as the key) spoken as the replacement.
    static void Dict(const char* key, const char* replacement) {
        vocab::RecordParts parts;
        parts.message = replacement;
        parts.messageLen = static_cast<int>(strlen(replacement));
        ASSERT_EQ(vocab::DbWriteRecord(vocab::DICT_AREA, reinterpret_cast<const uint8_t*>(key),
                                       static_cast<int>(strlen(key)), parts),
                  1)
            << key;
    }
    // A text in a scratch buffer, as the queue takes it.
    static char* Scratch(const std::string& text) {
        char* p = static_cast<char*>(frame::BufAlloc(7, text.size() + 1));
        memcpy(p, text.c_str(), text.size() + 1);
        return p;
    }

    size_t mark_ = 0;
};

}  // namespace speech_test
