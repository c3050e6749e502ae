// Fuzz target over user voice texts: VoiceDefCheck and the user voice file. The first byte of
// an input chooses the voice (bit 0: main or prompt) and the speed setting (the byte / 2, which
// may lie beyond the tables' ten entries); the rest is the text. The text, cut to the check's
// buffer, is checked in a buffer with a guard byte after it: the check may only rewrite it to
// at most 151 characters. The whole rest is then written as the user voice file and applied as
// VAL: the file is read up to its limit and the voice prefix must stay within its 152 bytes,
// whatever the file holds.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files
// named on the command line, which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "speech/synth.h"
#include "../scratch_root.h"

namespace {

constexpr char kGuard = 0x5A;

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_voicedef: %s\n", what);
    abort();
}

void Setup() {
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("voicedef", {"\\Storage Card"});
    frame::IntSettingSet(frame::status.Synth, 0);
    speech::synthState.ActiveSynth = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        Setup();
        ready = true;
    }
    if (size < 1 || size > 4096) return 0;
    const int voice = data[0] & 1;
    frame::IntSettingSet(voice ? frame::status.BuiltinPromptSpeed : frame::status.BuiltinMainSpeed, data[0] / 2);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    char buf[speech::VOICE_DEF_MAX + 2];
    memset(buf, 0, sizeof buf);
    const size_t n = strnlen(rest.c_str(), speech::VOICE_DEF_MAX + 1);
    memcpy(buf, rest.c_str(), std::min<size_t>(n, speech::VOICE_DEF_MAX + 1));
    buf[speech::VOICE_DEF_MAX + 1] = kGuard;
    const std::string before(buf, strnlen(buf, speech::VOICE_DEF_MAX + 1));
    const int valid = speech::VoiceDefCheck(buf, voice);
    Check(buf[speech::VOICE_DEF_MAX + 1] == kGuard, "written past the buffer");
    if (valid) {
        Check(strnlen(buf, speech::VOICE_DEF_MAX + 1) <= static_cast<size_t>(speech::VOICE_DEF_MAX), "rewritten length");
        // A valid text stays valid, unchanged, when checked again.
        char again[speech::VOICE_DEF_MAX + 1];
        memcpy(again, buf, sizeof again);
        Check(speech::VoiceDefCheck(again, voice) == 1 && strcmp(again, buf) == 0, "check is not stable");
    } else {
        Check(before == std::string(buf, strnlen(buf, speech::VOICE_DEF_MAX + 1)), "refused text changed");
    }

    plat::write_file_atomic("\\Storage Card\\VoiceDef" + std::to_string(static_cast<int32_t>(frame::Globals.Area)) + ".txt",
                            rest);
    frame::IntSettingSet(voice ? frame::status.BuiltinPromptVoice : frame::status.BuiltinMainVoice, speech::USER_VOICE);
    speech::synthState.UserVoicePending = 1;
    speech::VoiceApply(voice, 0);
    Check(memchr(speech::synthState.VoicePrefix[voice], 0, sizeof speech::synthState.VoicePrefix[voice]) != nullptr, "prefix not ended");
    Check(strlen(speech::synthState.VoicePrefix[voice]) <= static_cast<size_t>(speech::VOICE_DEF_MAX), "prefix length");
    Check(speech::synthState.VoicePrefix[voice][0] == '[', "prefix empty");
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
