// The speech queue and the three synthesizers behind it: the requests waiting to be spoken,
// the synthesizer that runs, the back ends' speak and stop operations, their started and
// finished notifications, and the recorded-speech player the pump hands recordings to.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sync.h"
#include "speech.h"

namespace tts {
struct TtsHandle;
}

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

// The built-in engine's instance while it runs (null otherwise).
extern tts::TtsHandle* BuiltinHandle;
// Held while the handle is used from the window thread (the pump speaks on notifications) and
// while shutdown takes it away, so the handle is never used after it was freed. A lock of the
// platform: the engine's reset and Speak, called under it, may wait on the program clock, and
// a thread waiting for the lock meanwhile counts as blocked on that clock. Never waited for
// under ProgramLock (the queue holds what comes under that lock, see queue.cpp).
plat::RecursiveLock& BuiltinHandleLock();
// The built-in engine's start-up and shutdown. A start-up failure ends the program with exit
// status 1 after its message box.
void BuiltinStart();
void BuiltinShutdown();

// The synthesizer that runs, the built-in engine's voices and the speech progress.
struct SynthState {
    // The synthesizer that runs (0 the built-in engine, 1 SAPI, 2 the speech server), -1 while
    // none runs.
    int ActiveSynth = -1;
    // 0 idle, 1 main speech started, 2 main speech done, 3 prompt started, 4 prompt done.
    std::atomic<int> SpeechState{0};
    // The voice prefixes of the built-in engine, main (0) and prompt (1) voice.
    char VoicePrefix[4][152] = {};
    // Set at start and when the user voice is chosen or edited: the user voice file is read and
    // applied the next time VAL is applied.
    int UserVoicePending = 1;
    // Who hears of the prompts' state and end.
    PromptListener prompts;
};
extern SynthState synthState;

// Queues a block (1, or -1 when the wait for room was abandoned). The queue takes a text
// held by pointer over and gives it back.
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
// The installed voices without the speaking thread: listed from the library when no thread
// has listed them yet (the voice menu names the voice of a synthesizer it has just chosen).
int SapiListVoices();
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

// The speech server's copy-data codes: requests (the high 16 bits of a speak, voice and
// voice-value request carry the voice, 0 main or 1 prompt) and the server's replies.
inline constexpr uint32_t ACA_INIT = 0xACA7;
inline constexpr uint32_t ACA_SHUTDOWN = 0xACA8;
inline constexpr uint32_t ACA_SPEAK = 0xACA9;
inline constexpr uint32_t ACA_STOP = 0xACAA;
inline constexpr uint32_t ACA_SELECT_VOICE = 0xACAB;
inline constexpr uint32_t ACA_VOICE_VALUES = 0xACAC;
inline constexpr uint32_t ACA_REPLY_STATE = 0xACAD;
inline constexpr uint32_t ACA_REPLY_COUNT = 0xACAF;
inline constexpr uint32_t ACA_REPLY_MAIN_VOICE = 0xACB0;
inline constexpr uint32_t ACA_REPLY_PROMPT_VOICE = 0xACB1;
inline constexpr uint32_t ACA_REPLY_NAME = 0xACB2;
// One voice name slot (with its NUL), and the most voices a server may report.
inline constexpr int ACA_VOICE_NAME_SLOT = 255;
inline constexpr uint32_t ACA_MAX_VOICES = 64;
// A reply of the server (UI thread, from the main window procedure): 1 when it was taken,
// 0 when it was ignored (unknown code, wrong size or a value out of range).
int AcapelaNotify(uintptr_t code, const void* data, uint32_t size);
// Sends one request and waits (bounded) for the server to take it; false without a server
// or when it did not answer (the server is then given up).
bool AcapelaSend(uint32_t code, const void* data, uint32_t size);
bool AcapelaConnected();
// Whether a speech server could be had: connected, listening, or its program on the card.
bool AcapelaServerAvailable();
// The voices the server reported, and its current main (0) or prompt (1) voice (-1 unknown).
int AcapelaVoiceCount();
std::string AcapelaVoiceName(int index);
int AcapelaServerVoice(int voice);
// Speed, pitch and volume settings (0 to 9) packed for 0xACAC.
uint32_t AcapelaPackVoice(int speed, int pitch, int volume);

// The voices: applies the main (0) or prompt (1) voice of the settings to the running
// synthesizer (force: even when unchanged).
void VoiceApply(int voice, int force);

// The built-in engine's voices: the value tables indexed by the speed, pitch and range
// settings (stepped 0 to 9; a larger stored value counts as 9), and the voice letters.
inline constexpr int BUILTIN_VOICES = 10;   // PAUL .. KIT and VAL, the user voice (9)
inline constexpr int USER_VOICE = 9;
inline constexpr int VOICE_DEF_MAX = 151;   // a voice prefix and a user voice text
int BuiltinSpeedValue(int setting);
int BuiltinPitchValue(int setting);
int BuiltinRangeValue(int setting);
// Checks (and may rewrite) a user voice text held in a buffer of VOICE_DEF_MAX + 1 bytes: 1
// when it is a valid definition for the main (0) or prompt (1) voice.
int VoiceDefCheck(char* text, int voice);
// Reads the current user area's voice file: at most VOICE_DEF_MAX bytes into out (which holds
// VOICE_DEF_MAX + 1), NUL-terminated; the length, 0 for a missing or empty file.
int ReadUserVoiceFile(char* out);
// Writes it (a temporary file renamed into place); false when it cannot be written.
bool WriteUserVoiceFile(const char* text);
// Lets the user edit the user voice definition: 1 when a valid one was saved.
int VoiceDefEdit(int voice);
// After a full reset of the built-in engine: sends the designed user voice to be stored
// again while a voice prefix speaks with it.
void UserVoiceRestore();

// The recorded-speech player: starts playing the recording a block names (true when it
// started; it pumps the queue again when it ends), and stops it.
bool RspPlay(const SpeechBlock& block);
void RspPlayStop();

}  // namespace speech
