// The synthesizer the Synth setting chooses: its start at start-up, its shutdown at exit, the
// switch after a settings change, and the built-in engine's start-up and shutdown.
#include <cstdio>
#include <string>

#include "Digspch.h"
#include "frame/Settings.h"
#include "frame/globals.h"
#include "frame/roof_hooks.h"
#include "platform/msgbox.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "speech.h"
#include "speech_internal.h"
#include "synth.h"
#include "tts/tts.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

namespace {

constexpr int InstalledSynths = 3;

}  // namespace

int BuiltinStartFailurePrompt(uint32_t result) {
    switch (result) {
    case tts::TTS_OK: return 0;
    // The engine reports a missing main dictionary as an invalid parameter; an unreadable one
    // is a general error like any other.
    case tts::TTS_INVALID_PARAM: return ui::PROMPT_NO_DICTIONARY;
    case tts::TTS_NO_DEVICE: return ui::PROMPT_NO_WAVE_DEVICE;
    default: return ui::PROMPT_TTS_ERROR;
    }
}

void BuiltinStart() {
    tts::TtsHandle* h = nullptr;
    const tts::TtsResult r = tts::TextToSpeechStartup(frame::hMainWnd, &h, -1, 2);
    plat::trace("speech", "builtin start %u", static_cast<unsigned>(r));
    if (r != tts::TTS_OK || !h) {
        const int prompt = BuiltinStartFailurePrompt(r != tts::TTS_OK ? r : tts::TTS_ERROR);
        plat::message_box(ui::TXT[prompt] ? ui::TXT[prompt] : "", "", plat::MB_OK);
        frame::StartupFailed = 1;
        if (auto* end = frame::roofHooks.EndProgramAtStartup.load()) end();
        return;
    }
    {
        std::lock_guard<plat::RecursiveLock> lock(BuiltinHandleLock());
        BuiltinHandle = h;
    }
    tts::TextToSpeechSpeakA(BuiltinHandle, kPhonemeInputOn, tts::TTS_FORCE);
    // A damaged user dictionary was kept aside as ".bad" and the engine started without it:
    // the user is told once, since the next start finds no file there.
    const std::string aside = tts::TextToSpeechUserDictionarySetAside(h);
    if (!aside.empty()) {
        plat::trace("speech", "user dictionary set aside \"%s\"", plat::trace_quoted(aside, {.latin1 = true}).c_str());
        const size_t slash = aside.find_last_of('\\');
        const std::string name = slash == std::string::npos ? aside : aside.substr(slash + 1);
        char text[512];
        snprintf(text, sizeof text, ui::TXT[ui::PROMPT_USER_DICTIONARY_DAMAGED], name.c_str(), name.c_str());
        plat::message_box(text, "", plat::MB_OK);
    }
}

void BuiltinShutdown() {
    tts::TtsHandle* h = nullptr;
    {
        std::lock_guard<plat::RecursiveLock> lock(BuiltinHandleLock());
        h = BuiltinHandle;
        BuiltinHandle = nullptr;
    }
    if (h) tts::TextToSpeechShutdown(h);
}

void SynthStart() {
    synthState.ActiveSynth = frame::status.Synth;
    plat::trace("speech", "synth start %d", synthState.ActiveSynth);
    switch (synthState.ActiveSynth) {
    case 0: BuiltinStart(); break;
    case 1: SapiStart(); break;
    case 2: AcapelaStart(); break;
    default: break;
    }
    VoiceApply(0, 1);
    VoiceApply(1, 1);
}

void SynthShutdown() {
    // A recording still playing is stopped and its player thread ended before the program ends.
    RspPlayStop();
    RspWaitIdle(2000);
    switch (synthState.ActiveSynth) {
    case 0: BuiltinShutdown(); break;
    case 1: SapiShutdown(); break;
    case 2: AcapelaShutdown(); break;
    default: break;
    }
    synthState.ActiveSynth = -1;
}

void SynthSwitch() {
    plat::trace("speech", "switch %d to %d", synthState.ActiveSynth, static_cast<int>(frame::status.Synth));
    // Before start-up has started a synthesizer, and after shutdown, there is nothing to switch.
    if (synthState.ActiveSynth < 0) return;
    if (InstalledSynths > 1 && synthState.ActiveSynth != frame::status.Synth) {
        SpeechStop();
        plat::sleep_ms(1000);
        SynthShutdown();
        SynthStart();
        return;
    }
    VoiceApply(0, 0);
    VoiceApply(1, 0);
}

uint32_t SpeechEngineVersion() { return tts::TextToSpeechVersion(nullptr); }

}  // namespace speech
