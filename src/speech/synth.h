// The speech queue and the three synthesizers behind it: the requests waiting to be spoken,
// the synthesizer that runs, the back ends' speak and stop operations, their started and
// finished notifications, and the recorded-speech player the pump hands recordings to.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace speech {

// One speech request (flags: 0x01 last block of an utterance, 0x02 text held by pointer in a
// scratch buffer, 0x04 auditory prompt, 0x18 voice (0 main, 1 prompt), 0x20 text (clear: a
// recorded-speech request), 0x80 first block of an utterance). The text travels inline (at
// most 5 characters) or by pointer; a recorded-speech request carries its type letter and
// icon codes.
struct SpeechBlock {
    uint8_t flags = 0;
    uint8_t length = 0;
    union {
        struct {
            uint8_t type;
            uint8_t ch[6];
        } blk;
        struct {
            char* sptr;
        } buf;
    };
    SpeechBlock() : blk{0, {0, 0, 0, 0, 0, 0}} {}
};

// The synthesizer that runs (0 the built-in engine, 1 SAPI, 2 the speech server), -1 while
// none runs.
extern int ActiveSynth;
// The block the pump took last.
extern SpeechBlock crntsp;
// 0 idle, 1 main speech started, 2 main speech done, 3 prompt started, 4 prompt done.
extern int SpeechState;
// The voice prefixes of the built-in engine, main (0) and prompt (1) voice.
extern char VoicePrefix[4][152];

int SpeechQueuePut(const SpeechBlock& block);
int SpeechQueueText(char* text);
int SpeechQueueChar(int c);
int SpeechQueueRecording(const uint8_t* codes, int numcodes, int type);
void SpeechPump(int resume);
void SpeechStop();
// The started and finished notifications of the SAPI and server back ends (their thread or
// the UI thread); the built-in engine's come through SpeechNotify.
void SynthStarted();
void SynthFinished();

// The SAPI back end (a speaking thread of its own).
void SapiStart();
void SapiShutdown();
int SapiSpeak(const char* text, int first, int last);
void SapiStop();
// The installed voices (at most 15) and the one the SAPI thread speaks with.
int SapiVoiceCount();
const char* SapiVoiceName(int index);
void SapiSelectVoice(int index);

// The speaking thread's messages: speak (lParam: the UTF-16 text, owned by the thread from
// then on), stop and discard, select a voice (lParam: the index), rate and volume (lParam:
// the rate index 0 to 9 in the low 16 bits, the volume 1 to 10 in the high 16 bits).
constexpr uint32_t SAPI_MSG_SPEAK = 1069;
constexpr uint32_t SAPI_MSG_STOP = 1070;
constexpr uint32_t SAPI_MSG_SELECT_VOICE = 1071;
constexpr uint32_t SAPI_MSG_RATE = 1072;
// Posts the rate index (0 to 9, into SapiRateTable) and the volume (1 to 10: tenths of
// full volume) to the speaking thread; values out of range are clamped there.
void SapiSetRate(int rate, int volume);
// The SAPI rates (-10 to 10) of the rate indexes 0 to 9.
extern const int SapiRateTable[10];
// The speaking rate of a SAPI rate r: 175 words a minute times 3^(r/10).
int SapiWordsPerMinute(int sapi_rate);
// The angle-bracket rewrite of a text about to be read as XML: a '<' or '>' that does not
// belong to a matched pair becomes the words "less than " or "greater than " of the screen
// language.
std::u16string SapiRewriteBrackets(const std::u16string& text);
// The text the library reads (UTF-8): the program's codes for the Central European letters
// with caron and acute (0x86 to 0x8A, 0x9A, 0xB2, 0xB3) become those letters.
std::string SapiLibraryText(std::u16string text);
// An installed voice as the speech library lists it: its language tag ("en-us"), its name
// ("English_(America)") and its identifier ("gmw/en-US").
struct SapiVoiceInfo {
    std::string language;
    std::string name;
    std::string identifier;
};
// The voice list in the order the device offers it (at most 15; see sapi.cpp).
std::vector<SapiVoiceInfo> SapiOrderVoices(const std::vector<SapiVoiceInfo>& installed);
// Where the speaking thread reports the start and end of each utterance's playback
// (SynthStarted and SynthFinished unless set otherwise; null restores them).
using SapiNotify = void (*)();
void SapiSetNotifications(SapiNotify started, SapiNotify finished);

// The speech server client.
void AcapelaStart();
void AcapelaShutdown();
int AcapelaSpeak(const char* text, int first, int last, int voice);
void AcapelaStop();

// The voices: applies the main (0) or prompt (1) voice of the settings to the running
// synthesizer (force: even when unchanged).
void VoiceApply(int voice, int force);

// The recorded-speech player: starts playing the recording a block names (true when it
// started; it pumps the queue again when it ends), and stops it.
bool RspPlay(const SpeechBlock& block);
void RspPlayStop();

}  // namespace speech
