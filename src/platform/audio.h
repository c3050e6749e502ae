// Wave output of the platform stand-in: devices that play blocks of PCM samples, with the
// buffer-done, position, pause, restart, reset and volume behaviour of the device's wave
// driver. Three back ends:
//  - Simulated (default): a device on the program clock that "plays" each block in its
//    play time (virtual time in tests) and, when a WAV path is set, appends what it plays
//    to that file;
//  - Sdl: the host's sound card through SDL2 (for people); when SDL audio cannot be had
//    the device plays silently on the program clock instead; with a WAV path set, what the
//    card plays (or, without a card, what the device plays) goes into that file too;
//  - Silence: like Simulated, writing nothing.
//
// Usage: wave_out_open a device with a format and a callback, wave_out_prepare_header and
// wave_out_write blocks; each block comes back through the callback with WOM_DONE once it
// has played (or at once on reset). The blocks' memory belongs to the caller and must stay
// valid until it comes back.
//
// Callbacks: WOM_OPEN is delivered inside wave_out_open and WOM_CLOSE inside
// wave_out_close, on the calling thread; WOM_DONE comes from the device's own thread, or
// inside wave_out_reset for the blocks the reset returns. A callback must not call back
// into the same device; it should only hand the news on (set an event, queue a request).
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Result codes, in the device's multimedia numbering.
constexpr int MMSYSERR_NOERROR = 0;
constexpr int MMSYSERR_ERROR = 1;
constexpr int MMSYSERR_BADDEVICEID = 2;
constexpr int MMSYSERR_ALLOCATED = 4;
constexpr int MMSYSERR_INVALHANDLE = 5;
constexpr int MMSYSERR_NODRIVER = 6;
constexpr int MMSYSERR_NOMEM = 7;
constexpr int MMSYSERR_NOTSUPPORTED = 8;
constexpr int MMSYSERR_INVALPARAM = 11;
constexpr int WAVERR_BADFORMAT = 32;
constexpr int WAVERR_STILLPLAYING = 33;
constexpr int WAVERR_UNPREPARED = 34;

constexpr int WAVE_MAPPER = -1;   // any device that accepts the format
constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveFormat {
    uint16_t format_tag = WAVE_FORMAT_PCM;
    uint16_t channels = 1;
    uint32_t samples_per_sec = 11025;
    uint32_t avg_bytes_per_sec = 22050;
    uint16_t block_align = 2;
    uint16_t bits_per_sample = 16;
};
// A PCM format with its derived fields filled in.
WaveFormat wave_format_pcm(uint32_t rate, uint16_t channels, uint16_t bits);

// Header flags.
constexpr uint32_t WHDR_DONE = 0x01;
constexpr uint32_t WHDR_PREPARED = 0x02;
constexpr uint32_t WHDR_INQUEUE = 0x10;

struct WaveHeader {
    const void* data = nullptr;
    uint32_t length = 0;      // bytes
    uint32_t flags = 0;
    uintptr_t user = 0;       // the caller's own word
};

// Callback messages (the device's numbering).
constexpr uint32_t WOM_OPEN = 0x3BB;
constexpr uint32_t WOM_CLOSE = 0x3BC;
constexpr uint32_t WOM_DONE = 0x3BD;

struct WaveOut;
using WaveOutCallback = void (*)(WaveOut* device, uint32_t msg, uintptr_t instance, WaveHeader* header);

// Capability support bits.
constexpr uint32_t WAVECAPS_VOLUME = 0x4;
constexpr uint32_t WAVECAPS_LRVOLUME = 0x8;

struct WaveOutCaps {
    std::string name;
    uint16_t channels = 2;
    uint32_t support = 0;
};

// Position kinds.
constexpr uint32_t TIME_MS = 0x1;
constexpr uint32_t TIME_SAMPLES = 0x2;
constexpr uint32_t TIME_BYTES = 0x4;
struct WaveTime {
    uint32_t type = TIME_BYTES;   // asked for; the device answers in bytes
    uint32_t value = 0;
};

int wave_out_num_devs();
int wave_out_get_caps(int device, WaveOutCaps* caps);
// 0 when the device (or, with WAVE_MAPPER, any device) can play the format, else
// WAVERR_BADFORMAT; MMSYSERR_BADDEVICEID for a number beyond the devices.
int wave_out_query(int device, const WaveFormat& format);
int wave_out_open(WaveOut** out, int device, const WaveFormat& format, WaveOutCallback callback,
                  uintptr_t instance);
// WAVERR_STILLPLAYING while blocks are queued.
int wave_out_close(WaveOut* device);
int wave_out_prepare_header(WaveOut* device, WaveHeader* header);
int wave_out_unprepare_header(WaveOut* device, WaveHeader* header);
int wave_out_write(WaveOut* device, WaveHeader* header);
int wave_out_pause(WaveOut* device);
int wave_out_restart(WaveOut* device);
// Stops playing, returns every queued block (WOM_DONE) and sets the position back to 0.
int wave_out_reset(WaveOut* device);
// Bytes played since the device was opened or last reset.
int wave_out_get_position(WaveOut* device, WaveTime* time);
// Volume: left channel in the low 16 bits, right in the high 16 bits (0xFFFF full). The
// volume belongs to the device number and lasts across openings; it can be read and set
// through an open device or by the device number.
int wave_out_get_volume(WaveOut* device, uint32_t* volume);
int wave_out_set_volume(WaveOut* device, uint32_t volume);
int wave_out_get_device_volume(int device, uint32_t* volume);
int wave_out_set_device_volume(int device, uint32_t volume);
int wave_out_get_id(WaveOut* device, int* id);

// ---- Back end choice (the front end, before any device opens) ----
enum class AudioBackend { Simulated, Sdl, Silence };
void audio_set_backend(AudioBackend backend);
AudioBackend audio_backend();

// The simulated and SDL back ends append what they play to this WAV file (16-bit PCM with the
// rate and channels of the first block played; later blocks of other formats are converted).
// An empty path writes nothing. The header is kept up to date after every block.
bool audio_set_wav_path(const std::string& host_path);
// The WAV file's path as set (empty without one).
std::string audio_wav_path();

// Whether the host's sound card plays what the SDL back end plays: Unknown until the probe or
// a device's opening tells. Missing when SDL audio cannot be had, its driver plays to no one
// (SDL_AUDIODRIVER "dummy" or "disk"), or the card does not open.
enum class SoundCard { Unknown, Plays, Missing };
// Tries the sound card once through SDL: the window calls it on its thread before the
// program's threads start. A card that does not open later is Missing from then on.
SoundCard audio_probe_sound_card();
SoundCard audio_sound_card();
// Why the card is Missing, in SDL's words (empty otherwise).
std::string audio_sound_card_reason();
// Closes the WAV file.
void audio_close_wav();
// Appends 16-bit mono samples at a rate to the WAV file (the board's tone generator), as the
// simulated back end does with what it plays; nothing when no WAV file is open.
void audio_wav_append_pcm16(uint32_t rate, const int16_t* samples, size_t n);

// The set of simulated devices (tests): how many, whether they take 16-bit samples and
// whether they have a volume control; every device starts again at full volume.
struct SimAudioConfig {
    int devices = 1;
    bool accepts_16bit = true;
    bool has_volume = true;
};
void audio_sim_configure(const SimAudioConfig& config);

// Number of devices open now (tests).
int audio_open_devices();

// ---- WAV files (untrusted input: every chunk size and count is checked)

// What a WAV header says: the "fmt " fields, the extension's samples per block (GSM 6.10),
// the "fact" value and where the samples are.
struct WavInfo {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_sec = 0;
    uint32_t avg_bytes_per_sec = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;          // cbSize of an extended "fmt " (0 when absent)
    uint16_t samples_per_block = 0;   // first extension word (GSM 6.10: 320)
    bool has_fact = false;
    uint32_t fact = 0;
    uint32_t fmt_size = 0;
    uint64_t data_offset = 0;         // file offset of the first sample byte
    uint32_t data_size = 0;           // bytes of samples, cut to what the file holds
};

enum WavResult {
    WAV_OK = 0,
    WAV_TOO_SHORT,       // fewer than 12 bytes
    WAV_NOT_RIFF,        // no "RIFF" ... "WAVE" at the start
    WAV_BAD_CHUNK,       // a chunk runs past the end of the file or the bytes given
    WAV_NO_FMT,          // "data" before "fmt ", or no "fmt " at all
    WAV_BAD_FMT,         // "fmt " too small or with impossible fields
    WAV_NO_DATA,         // no "data" chunk
};
// A short English description of a result (messages and tool output).
const char* wav_result_text(int result);

// Parses the header of a WAV file from its first n bytes (the whole file or a leading part of
// it); file_size is the size of the whole file. Chunks are walked in order up to "data"; each
// chunk size is checked against the bytes given and the file size, odd sizes are padded.
int wav_parse(const uint8_t* bytes, size_t n, uint64_t file_size, WavInfo* info);

// Writes the 44 (linear, "fmt " size 16) or 46 + 12 byte header of a file the recorder makes:
// "RIFF", "WAVE", "fmt ", "fact" (the data size), "data". Returns the header's length.
size_t wav_write_header(uint8_t* out, size_t cap, const WaveFormat& format, uint16_t extra_size,
                        uint32_t data_size);

// ---- Wave input (the microphone)
//
// A device that records 16-bit PCM into the caller's buffers. In the window (the SDL back end)
// it records from the host's capture device; otherwise, and when SDL capture cannot be had, it
// records on the program clock from the WAV file named by audio_set_mic_path (silence after
// the file's end, and silence when no file is named). Each filled buffer comes back through the
// callback with WIM_DATA on the device's own thread (or inside wave_in_reset).

struct WaveInHeader {
    void* data = nullptr;
    uint32_t length = 0;          // bytes
    uint32_t bytes_recorded = 0;
    uint32_t flags = 0;
    uintptr_t user = 0;
};
constexpr uint32_t WIM_OPEN = 0x3BE;
constexpr uint32_t WIM_CLOSE = 0x3BF;
constexpr uint32_t WIM_DATA = 0x3C0;

struct WaveIn;
using WaveInCallback = void (*)(WaveIn* device, uint32_t msg, uintptr_t instance, WaveInHeader* header);

int wave_in_num_devs();
// Only 16-bit (or 8-bit) PCM mono or stereo at 8000 to 48000 samples/s.
int wave_in_open(WaveIn** out, int device, const WaveFormat& format, WaveInCallback callback, uintptr_t instance);
int wave_in_prepare_header(WaveIn* device, WaveInHeader* header);
int wave_in_unprepare_header(WaveIn* device, WaveInHeader* header);
int wave_in_add_buffer(WaveIn* device, WaveInHeader* header);
int wave_in_start(WaveIn* device);
// Stops recording, gives back every queued buffer (the one being filled with what it holds)
// and sets the position back to 0.
int wave_in_reset(WaveIn* device);
// Bytes recorded since the start; the buffer being filled already holds the ones recorded into
// it (as with the device's driver, which records straight into the buffer).
int wave_in_get_position(WaveIn* device, WaveTime* time);
// WAVERR_STILLPLAYING while buffers are queued.
int wave_in_close(WaveIn* device);

// The microphone of the headless program: a WAV file (PCM, 8 or 16 bits, any rate and
// channels) read whole now. False with a message in *error when it cannot be read or is no
// usable WAV file. An empty path removes the file (silence).
bool audio_set_mic_path(const std::string& host_path, std::string* error);

}  // namespace plat
