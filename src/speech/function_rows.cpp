// The rows of speech's key functions: the voice menu, speech on and off, speaking what the
// user has written, and the MP3 player's screen, controls and volume.
#include "frame/Settings.h"
#include "function_rows.h"
#include "language/function.h"
#include "language/function_codes.h"
#include "mp3player.h"
#include "speech.h"

namespace speech {

namespace {

using language::FunctionCall;
using language::FunctionRow;

void Mp3Control(const FunctionCall& call, int) {
    // A sound file being played to its end keeps the player's controls away.
    if (Mp3SoundBusy()) return;
    switch (call.code) {
    case FN_MP3_PREVIOUS: Mp3PrevTrack(); break;
    case FN_MP3_NEXT: Mp3NextTrack(); break;
    case FN_MP3_STOP:
        language::DropCtrl();
        Mp3Stop(1);
        break;
    default: Mp3Play(); break;
    }
}

void Mp3Volume(int step) {
    frame::GlobalSettingSet(frame::Globals.Mp3Volume, frame::Globals.Mp3Volume + step, 1);
    Mp3SetVolume();
}

constexpr FunctionRow kRows[] = {
    // ---- menus and screens
    {FN_SPEECH_MENU, [](const FunctionCall&, int) { VoiceMenu(); }},
    {FN_MP3_PLAYER_MENU, [](const FunctionCall&, int) { Mp3Screen(); }},

    // ---- speech
    {FN_SPEECH_ON, [](const FunctionCall&, int) { SpeechOn(); }},
    {FN_SPEECH_OFF, [](const FunctionCall&, int) { SpeechOff(); }},
    {FN_SPEECH_ON_OFF, [](const FunctionCall&, int) { SpeechToggle(); }},
    {FN_SPEAK_LAST_SELECTION, [](const FunctionCall&, int) { SpeakSelection(); }},
    {FN_SPEAK_DISPLAY, [](const FunctionCall&, int) { SpeakDisplayText(); }},
    {FN_SPEAK_SENTENCE, [](const FunctionCall& call, int) { SpeakSentence(call.code); }},
    {FN_SPEAK_NEXT_SENTENCE, [](const FunctionCall& call, int) { SpeakSentence(call.code); }},
    {FN_SPEAK_ALL, [](const FunctionCall&, int) { SpeakAllText(); }},

    // ---- the MP3 player
    {FN_MP3_PREVIOUS, Mp3Control},
    {FN_MP3_NEXT, Mp3Control},
    {FN_MP3_STOP, Mp3Control},
    {FN_MP3_PLAY_PAUSE, Mp3Control},
    {FN_MP3_PLAY_FILE, [](const FunctionCall& call, int) { Mp3PlayFileFn(call.param); }},
    {FN_MP3_PLAY_PLAYLIST, [](const FunctionCall& call, int) { Mp3PlayM3uFn(call.param); }},
    {FN_MP3_PLAY_DRIVE, [](const FunctionCall& call, int) { Mp3PlayFolderFn(call.param); }},
    {FN_MP3_EQ_VOLUME_UP, [](const FunctionCall&, int) { Mp3Volume(1); }},
    {FN_MP3_EQ_VOLUME_DOWN, [](const FunctionCall&, int) { Mp3Volume(-1); }},
};

}  // namespace

void RegisterKeyFunctions() { language::RegisterFunctionRows(kRows); }

}  // namespace speech
