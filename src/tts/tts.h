// The built-in text-to-speech engine's application interface (US English, version 4.60).
//
// An instance is started with TextToSpeechStartup(Ex) and given to every operation; it
// turns 8-bit text with in-text commands into 16-bit samples at 11025 Hz through its
// command, letter-to-sound, phonetic and synthesiser tasks, each on its own thread, and
// plays them on a wave device or writes them to memory buffers or a wave file. Index
// marks in the text are reported to the client when the audio reaches them.
//
// Every operation returns a TtsResult in the platform's multimedia numbering.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window.h"

namespace tts {

using TtsResult = uint32_t;
constexpr TtsResult TTS_OK = 0;
constexpr TtsResult TTS_ERROR = 1;
constexpr TtsResult TTS_BAD_DEVICE = 2;
constexpr TtsResult TTS_ALREADY_OPEN = 4;
constexpr TtsResult TTS_INVALID_HANDLE = 5;
constexpr TtsResult TTS_NO_DEVICE = 6;
constexpr TtsResult TTS_NO_MEMORY = 7;
constexpr TtsResult TTS_NOT_SUPPORTED = 8;
constexpr TtsResult TTS_INVALID_PARAM = 11;
constexpr TtsResult TTS_BAD_FORMAT = 32;

// Start-up option bits.
constexpr uint32_t TTS_OPT_KEEP_DEVICE_OPEN = 1u << 0;   // the audio device stays open between utterances
constexpr uint32_t TTS_OPT_REPORT_WARNINGS = 1u << 1;    // report audio warnings (open failures)
constexpr uint32_t TTS_OPT_CALLBACK = 1u << 27;          // a notification callback is given
constexpr uint32_t TTS_OPT_NO_AUDIO = 1u << 31;          // run without an audio device

// Speak flags.
constexpr uint32_t TTS_FORCE = 1;   // the clause ends at the text's end

// Output format codes of wave files and memory buffers.
constexpr uint32_t TTS_FORMAT_8BIT = 1;    // 8-bit unsigned PCM, 11025 Hz
constexpr uint32_t TTS_FORMAT_16BIT = 4;   // 16-bit signed PCM, 11025 Hz
constexpr uint32_t TTS_FORMAT_MULAW = 7;   // 8-bit mu-law, 8000 Hz

// Output modes.
enum TtsOutputMode : uint32_t { TTS_MODE_AUDIO = 0, TTS_MODE_MEMORY = 1, TTS_MODE_WAVE = 2, TTS_MODE_LOG = 3, TTS_MODE_NONE = 4 };

// Notification codes (see TtsNotify).
enum TtsNotifyCode : int32_t {
    TTS_NOTIFY_AUDIO_ERROR = 1,
    TTS_NOTIFY_AUDIO_WARNING = 2,
    TTS_NOTIFY_AUDIO_CAPS = 3,
    TTS_NOTIFY_AUDIO_STARTED = 12,
    TTS_NOTIFY_AUDIO_STOPPED = 13,
    TTS_NOTIFY_INDEX = 14,
    TTS_NOTIFY_BOOKMARK = 15,
    TTS_NOTIFY_WORDPOS = 16,
    TTS_NOTIFY_START = 17,
    TTS_NOTIFY_STOP = 18,
};

struct TtsHandle;

// The notification callback: (code, detail, client data, registered message id). It runs
// on an engine thread, one call at a time; it must not wait for the engine.
using TtsCallback = void (*)(int32_t code, intptr_t detail, uintptr_t client_data, uint32_t message_id);

// A buffer the client lends the engine in memory mode.
struct TtsMemoryBuffer {
    uint8_t* data = nullptr;
    uint32_t* phonemes = nullptr;       // entries {phoneme, position in samples, frames, reserved}
    uint32_t* marks = nullptr;          // entries {first value, position in samples, reserved}
    uint32_t data_capacity = 0;         // bytes
    uint32_t phoneme_capacity = 0;      // entries; 0 switches the array off
    uint32_t mark_capacity = 0;
    uint32_t data_length = 0;           // filled in by the engine
    uint32_t phonemes_used = 0;
    uint32_t marks_used = 0;
};

struct TtsLanguageEntry {
    uint32_t word0 = 1, word1 = 1;
};

// The record of TextToSpeechLanguageInfo (24 bytes on the device).
struct TtsLanguageInfo {
    uint32_t size = 24;
    uint32_t languages = 1;
    uint16_t version_low = 265;     // the low and high halves of TextToSpeechVersion
    uint16_t version_high = 1084;
    const char* version = nullptr;  // the version text
    const char* language = nullptr; // "US: American English"
    uint32_t reserved = 0;
};

// One entry of TextToSpeechLanguageList: 86 bytes, the two letters of the language, a
// zero word and its name.
struct TtsLanguageListEntry {
    char code[2] = {'U', 'S'};
    uint16_t reserved = 0;
    char name[82] = "American English";
};
static_assert(sizeof(TtsLanguageListEntry) == 86);

struct TtsLanguageList {
    uint32_t count = 1;
    uint32_t reserved = 0;
    const TtsLanguageListEntry* entries = &entry;
    TtsLanguageListEntry entry;

    TtsLanguageList() = default;
    TtsLanguageList(const TtsLanguageList&) = delete;
    TtsLanguageList& operator=(const TtsLanguageList&) = delete;
};

struct TtsCaps {
    uint32_t languages = 0;
    const TtsLanguageEntry* language = nullptr;
    uint32_t sample_rate = 0;
    uint32_t min_rate = 0, max_rate = 0;
    uint32_t voices = 0;
    uint32_t reserved = 0;
    uint32_t version = 0;
};

TtsResult TextToSpeechStartupEx(TtsHandle** out, int device, uint32_t options, TtsCallback callback,
                                uintptr_t client_data);
// Notifications are posted to the client window: (registered message, wParam = code,
// lParam = detail).
TtsResult TextToSpeechStartup(plat::HWND client, TtsHandle** out, int device, uint32_t options);
TtsResult TextToSpeechShutdown(TtsHandle* h);

TtsResult TextToSpeechSpeak(TtsHandle* h, const char16_t* text, uint32_t flags);
TtsResult TextToSpeechSpeakA(TtsHandle* h, const char* text, uint32_t flags);
TtsResult TextToSpeechReset(TtsHandle* h, int full);
TtsResult TextToSpeechSync(TtsHandle* h);
TtsResult TextToSpeechPause(TtsHandle* h);
TtsResult TextToSpeechResume(TtsHandle* h);

// Items: 0 bytes queued, 1 audio busy, 2 device number.
TtsResult TextToSpeechGetStatus(TtsHandle* h, const uint32_t* items, int32_t* values, uint32_t count);
TtsResult TextToSpeechGetRate(TtsHandle* h, uint32_t* rate);
TtsResult TextToSpeechSetRate(TtsHandle* h, uint32_t rate);
TtsResult TextToSpeechGetSpeaker(TtsHandle* h, uint32_t* voice);
TtsResult TextToSpeechSetSpeaker(TtsHandle* h, uint32_t voice);
TtsResult TextToSpeechGetLanguage(TtsHandle* h, uint32_t* language);
TtsResult TextToSpeechSelectLanguage(TtsHandle* h, uint32_t language);
TtsResult TextToSpeechGetCaps(TtsCaps* caps);
// 0x043C0109; the text is "v4.60 R003 NORMAL " and the (empty) build text.
uint32_t TextToSpeechVersion(const char** text);
uint32_t TextToSpeechMaxLength();

TtsResult TextToSpeechLoadUserDictionary(TtsHandle* h, const char* path);
TtsResult TextToSpeechUnloadUserDictionary(TtsHandle* h);
// The user dictionary found damaged at start-up: its device path, which now holds nothing
// (the file was kept beside it with ".bad" added and the instance started with an empty user
// dictionary); empty when it loaded.
std::string TextToSpeechUserDictionarySetAside(TtsHandle* h);

// The 33 speaker parameters (sx sm as ap pr br ri nf la hs f4 b4 f5 b5 f7 f8 gf gh gv gn g1
// g2 g3 g4 g5 ft bf lx qu hr sr gs and one without a name): the current speaker definition,
// each parameter's lower and upper limit, and the current voice's built-in definition for
// the instance's sample rate.
struct TtsSpeakerParams {
    int16_t current[33] = {};
    int16_t low[33] = {};
    int16_t high[33] = {};
    int16_t defaults[33] = {};
};
// A new record of the speaker parameters: 0; 5 for a bad handle, 11 without a record
// pointer, 7 when the record cannot be made (the pointer is then empty).
TtsResult TextToSpeechGetSpeakerParams(TtsHandle* h, std::unique_ptr<TtsSpeakerParams>* params);
// Makes 33 values the current speaker definition, sent to the synthesiser before the next
// element the phonetic task reads (a voice selected later replaces it): 0; 5 for a bad
// handle, 11 without values.
TtsResult TextToSpeechSetSpeakerParams(TtsHandle* h, const int16_t values[33]);

// The user dictionary of the instance. Entries are found by their spelling as it is written
// (letter case kept) and kept in the order of their spellings folded to upper case. Add,
// delete and replace give 0 done, 1 when the spelling is already there (add) or not there
// (delete, replace), 7 out of memory (the user dictionary is then gone), 11 for a spelling
// or pronunciation that is empty or longer than kTtsUserEntryMax bytes, and 5 for a bad
// handle. A replaced entry keeps its form class.
constexpr size_t kTtsUserEntryMax = 255;
TtsResult TextToSpeechUserDictAdd(TtsHandle* h, uint32_t form_class, const char* spelling, const char* pronunciation);
TtsResult TextToSpeechUserDictDelete(TtsHandle* h, const char* spelling);
TtsResult TextToSpeechUserDictReplace(TtsHandle* h, const char* spelling, const char* pronunciation);
// The entry's place in spelling order, -1 when it is not there or the handle is bad.
int32_t TextToSpeechUserDictFind(TtsHandle* h, const char* spelling);
// The number of entries, -1 for a bad handle.
int32_t TextToSpeechUserDictCount(TtsHandle* h);
// Writes the user dictionary as a dictionary file (replacing the file whole): 0; 1 when
// there is no user dictionary or the file cannot be written; 5 for a bad handle.
TtsResult TextToSpeechUserDictSave(TtsHandle* h, const char* path);
// Query 1: the size in bytes of the user dictionary as a dictionary file; query 2: a copy of
// those bytes into buffer, giving their count, or minus their count when size is smaller.
// Query 5: the text of the user dictionary's entry whose index buffer holds (u32, little
// endian): its spelling, a NUL, its pronunciation as two-letter phoneme names and a NUL,
// giving their length (minus it when size is smaller), -1 for no such entry. Query 6: the
// index of the main dictionary's entry spelled as the NUL-terminated text in buffer, -1 when
// none. Query 7: writes the user dictionary's listing to the device path in buffer: 0, or 1
// when there is no user dictionary or the file cannot be written.
// Other queries and a bad handle give -1.
int32_t TextToSpeechUserDictQuery(TtsHandle* h, uint32_t query, uint8_t* buffer, uint32_t size);

TtsResult TextToSpeechOpenWaveOutFile(TtsHandle* h, const char16_t* path, uint32_t format);
TtsResult TextToSpeechCloseWaveOutFile(TtsHandle* h);
TtsResult TextToSpeechOpenInMemory(TtsHandle* h, uint32_t format);
TtsResult TextToSpeechCloseInMemory(TtsHandle* h);
TtsResult TextToSpeechAddBuffer(TtsHandle* h, TtsMemoryBuffer* buffer);
TtsResult TextToSpeechReturnBuffer(TtsHandle* h, TtsMemoryBuffer** buffer);
// Option bits 1 text, 2 phonemes, 16 syllables.
TtsResult TextToSpeechOpenLogFile(TtsHandle* h, const char16_t* path, uint32_t options);
TtsResult TextToSpeechCloseLogFile(TtsHandle* h);

// Speaks text (with force) into text instead of sound: destination receives what the
// engine writes for it (the phonemes' two-letter names), NUL-terminated, and *size (in:
// the destination's capacity in bytes, at least 1) becomes the bytes written plus 1.
// Flag bit 1 (value 2): no samples are output meanwhile. 5 for a bad handle; 11 for a
// missing text, size or destination, or a capacity of 0.
TtsResult TextToSpeechSpeakToText(TtsHandle* h, char* destination, uint32_t* size, const char16_t* text,
                                  uint32_t flags);

// A new record describing the engine's one language; 24, or 0 when it cannot be made.
uint32_t TextToSpeechLanguageInfo(std::unique_ptr<TtsLanguageInfo>* info);
// A new list of the engine's languages (one entry); 12, or 0 when it cannot be made.
uint32_t TextToSpeechLanguageList(std::unique_ptr<TtsLanguageList>* list);

// Command 1 clears and enables the synthesiser statistics, 2 disables them, 3 copies the
// 52-byte record into buffer.
TtsResult TextToSpeechVisualStats(TtsHandle* h, uint32_t command, uint8_t* buffer);

// The registered messages of the engine, in their order of registration.
extern const char* const kTtsMessageNames[8];

}  // namespace tts
