// The engine's internal records: the instance (TtsHandle), the state its tasks share
// (TtsKernel), index marks, and the functions the modules of the engine call each other by.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "pipe.h"
#include "platform/files.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "reset_phase.h"
#include "tts.h"
#include "vtm.h"

namespace tts {

struct AudioDevice;
struct TtsHandle;

// Control codes on the CMD-to-LTS and LTS-to-PH pipes (low 13 bits 7936..7959; bit 13 one
// argument word follows, bit 14 two).
constexpr uint16_t kCtlBase = 7936;
constexpr uint16_t kCtlOneArg = 8192;
constexpr uint16_t kCtlTwoArgs = 16384;
constexpr uint16_t CTL_RATE = 7936, CTL_CPAUSE = 7937, CTL_PPAUSE = 7938, CTL_LAST_VOICE = 7939,
                   CTL_LTS_SYNC = 7940, CTL_NEW_SPEAKER = 7941, CTL_NEW_PARAM = 7942, CTL_SAVE = 7943,
                   CTL_INDEX = 7944, CTL_INDEX_REPLY = 7945, CTL_SYNC = 7946, CTL_BREATH_BREAK = 7947,
                   CTL_KILL_TASK = 7948, CTL_FLUSH_SYNC = 7949, CTL_PITCH_CHANGE = 7950, CTL_LATIN = 7951,
                   CTL_PAPAUSE = 7952, CTL_CNTRLK = 7953, CTL_RESET = 7954, CTL_BOOKMARK = 7955,
                   CTL_WORDPOS = 7956, CTL_START = 7957, CTL_STOP = 7958, CTL_FORM_CLASS = 7959;
constexpr uint16_t kForceChar = 11;
constexpr uint16_t kPhonemePage = 7680;   // LTS-to-PH phoneme codes: 7680 + phoneme number

inline bool IsControl(uint16_t w) {
    const uint16_t c = w & 0x1FFF;
    return c >= 7936 && c <= 7959;
}
inline int ControlArgs(uint16_t w) { return (w & kCtlTwoArgs) ? 2 : (w & kCtlOneArg) ? 1 : 0; }

// Message kinds on the PH-to-VTM pipe (low byte of the header word).
constexpr uint16_t VTM_FRAME = 0, VTM_VOICE = 1, VTM_TONE = 2, VTM_MARK = 7, VTM_SYNC = 8, VTM_FLUSH = 11;
// Kinds on the sync pipe.
constexpr uint32_t SYNC_MARK_INDEX = 7, SYNC_MARK_BOOKMARK = 263, SYNC_MARK_WORDPOS = 519,
                   SYNC_MARK_START = 775, SYNC_MARK_STOP = 1031, SYNC_POINT = 8, SYNC_VISUAL = 128;

// Message ids registered by every instance, in this order.
enum TtsMessage { MSG_ERROR, MSG_INDEX, MSG_BOOKMARK, MSG_WORDPOS, MSG_START, MSG_STOP, MSG_VISUAL, MSG_BUFFER };

struct TtsIndexMark {
    TtsIndexMark* next = nullptr;
    uint32_t code = 0;
    uint32_t value1 = 0, value2 = 0;
    int32_t phoneme_index = 0;
    int32_t frame = 0;
    int32_t offset = 0;
};

struct TtsDictionary {
    uint8_t* block = nullptr;       // {size, n pointers, entry data}; owns everything
    uint8_t** table = nullptr;      // the entry pointers
    uint32_t count = 0;
};

struct TtsLanguageSlot {
    TtsDictionary main;
    TtsDictionary user;
    uint32_t ready_bits = 0;
    TtsPipe* cmd_to_lts = nullptr;
    TtsPipe* lts_to_ph = nullptr;
};

// The pending-change bits of TtsKernel::pending_change.
constexpr uint32_t PENDING_VOICE = 1, PENDING_RATE = 2, PENDING_PERIOD_PAUSE = 4, PENDING_COMMA_PAUSE = 8,
                   PENDING_RATE_DELTA = 16;

struct TtsKernel {
    TtsLanguageSlot slots[7];
    TtsPipe* cmd_to_lts = nullptr;      // u16, 128
    TtsPipe* lts_to_ph = nullptr;       // u16, 256
    TtsPipe* text_to_cmd = nullptr;     // bytes, 64
    TtsPipe* ph_to_vtm = nullptr;       // u16, 16384
    TtsPipe* sync = nullptr;            // u32, 2048
    TtsPipe* buffers = nullptr;         // pointers, 256 (memory mode)
    TtsPipe* returned_buffers = nullptr;

    // For the flushing waits: the task pipes going idle (also set when the window thread has
    // consumed a text request), and the window thread consuming a text request.
    PipeWatch idle_watch;
    PipeWatch consumed_watch;

    // A reset's VtmDrain asks the VTM task to pause: the task drops vtm_busy whenever it
    // stands between elements (setting vtm_idle), and waits for vtm_resume while asked.
    std::atomic<uint32_t> vtm_pause_request{0};
    std::atomic<uint32_t> vtm_busy{0};
    plat::Event vtm_idle{false, false};
    plat::Event vtm_resume{true, true};
    // The reset count (TtsResetCount) of the element the VTM task works on.
    std::atomic<uint32_t> vtm_resets{0};
    // Guards the VTM task's reads of PH-to-VTM against VtmDrain. The platform's lock (as for
    // every lock of the engine whose holder may wait on the program clock): the VTM task
    // holds it while it waits for words.
    plat::RecursiveLock task_lock;
    std::mutex ready_lock;              // guards the language slots' ready bits

    uint32_t current_language = 0;
    // The reset protocol's word (reset_phase.h). halting(): stop the work in hand;
    // discarding(): drop what is read.
    TtsResetState reset;
    bool halting() const { return reset.load().halting(); }
    bool discarding() const { return reset.load().discarding(); }
    uint32_t mode_word = 256;
    std::atomic<uint32_t> log_options{0};

    TtsIndexMark* marks = nullptr;
    std::mutex mark_lock;

    std::atomic<int16_t> voice{0};
    std::atomic<uint16_t> rate_wpm{180};
    // Changes the client's operations ask of the PH task, applied at its next element: the
    // bits PENDING_* with their values.
    std::atomic<uint32_t> pending_change{0};
    std::atomic<int16_t> pending_voice{0};
    std::atomic<int32_t> pending_rate{0}, pending_rate_delta{0}, pending_comma_ms{0}, pending_period_ms{0};

    std::atomic<uint32_t> sample_rate{11025};
    double seconds_per_sample = 1.0 / 11025;
    int32_t last_phoneme = -1;
    uint32_t vtm_debug = 0;

    // Set by the CMD task's commands, read by the other tasks.
    std::atomic<uint32_t> phoneme_flags{5};   // bit 0 phonemic input off, 1 one-letter alphabet, 2 speak
    std::atomic<uint32_t> say_mode{0};        // 0 clause, 1 word, 2 letter, 4 line, 8 syllable, 16 filtered letter
    std::atomic<uint32_t> log_flags{0};       // 1 text, 2 phonemes, 4 types, 8 forms, 16 syllables, 32 outphon
    std::atomic<uint32_t> debug_switches{0};  // task nibble (0x8000 CMD, 0x4000 LTS, 0x2000 PH, 0x1000 VTM) + 12 switches
    std::atomic<int32_t> pitch_setting{35};
    std::atomic<uint32_t> gender{0};
    std::atomic<uint32_t> pronounce{0};       // 1 alternate, 2 name, 4 primary (LTS only)
    // Which pipe ttsdrv --dump prints (TtsDumpPipe) and where.
    std::atomic<uint32_t> dump_pipe{0};
    FILE* dump_out = nullptr;
    std::mutex dump_lock;
    // ttsdrv --rules-words: each word (or compound part) that reaches the letter rules, one a
    // line, written by the LTS task. Set before the first text.
    FILE* rules_words_out = nullptr;

    TtsHandle* handle = nullptr;
};

struct TtsHandle {
    plat::HWND window = nullptr;
    TtsKernel* kernel = nullptr;
    std::atomic<void*> cmd_state{nullptr}, lts_state{nullptr}, ph_state{nullptr};
    std::atomic<VtmState*> vtm_state{nullptr};
    plat::Event ready{false, false};
    plat::Thread window_thread, cmd_thread, lts_thread, ph_thread, vtm_thread, sync_thread;
    plat::Event sync_event{true, false};
    plat::Event buffer_event{true, true};

    std::atomic<uint32_t> bytes_queued{0};
    uint32_t next_sequence = 1;
    std::atomic<uint32_t> last_queued{0};   // written by Speak, read by the idle waits
    std::atomic<uint32_t> last_consumed{0};
    uint32_t reset_sequence = 0;

    uint32_t message_ids[8] = {};
    uint32_t options = 0;

    std::atomic<uint32_t> samples_written{0};
    std::atomic<int32_t> output_position{0};
    uint32_t output_format = 0;
    std::atomic<uint32_t> output_mode{TTS_MODE_NONE};

    std::atomic<uint32_t> error_armed{1};
    std::atomic<uint32_t> memory_reset{0};
    std::atomic<uint32_t> in_buffer_callback{0};

    plat::File wave_file;           // device files
    plat::File log_file;
    std::mutex wave_lock;           // the wave file between the sample sink and its close
    uint8_t wave_buffer[16384] = {};   // bytes for the wave file not yet written
    uint32_t wave_buffered = 0;
    uint8_t wave_header[44] = {};
    TtsMemoryBuffer* filling = nullptr;

    TtsCallback callback = nullptr;
    uintptr_t client_data = 0;
    plat::RecursiveLock callback_lock;   // held across the client's callback, which may wait

    // The user dictionary between the LTS task's lookups and the client's edits.
    std::recursive_mutex user_dict_lock;
    // The path of a user dictionary set aside as damaged at start-up (under user_dict_lock).
    std::string user_dict_set_aside;
    // The buffer lock is held while the VTM task waits for the client to take a memory
    // buffer back: the platform's lock.
    plat::RecursiveLock buffer_lock;
    std::recursive_mutex position_lock, consumed_lock, sequence_lock, queue_lock, log_lock;

    std::atomic<uint32_t> audio_playing{0};
    AudioDevice* audio = nullptr;
    double ms_per_byte = 0;
    // Resets from different client threads run one after the other (a reset inside a reset
    // on the same thread goes on at once). A lock of the platform: a thread waiting for it
    // counts as blocked on the program clock.
    plat::RecursiveLock reset_lock;

    // Text capture (TextToSpeechSpeakToText), under the capture lock.
    std::mutex capture_lock;
    char* capture = nullptr;
    uint32_t capture_capacity = 0;
    uint32_t capture_written = 0;
    std::atomic<uint32_t> capture_flags{0};
};

// Requests that travel to the hidden window (message 1024).
struct TtsTextRequest {
    uint32_t sequence = 0;
    uint32_t length = 0;
    char* text = nullptr;
};
constexpr uint32_t kTtsMsgText = 1024;
constexpr uint32_t kTtsMsgDestroy = 1025;

// ---- instance (engine.cpp)
// UTF-16 to 8-bit text: each unit keeps its low byte; stops at the first unit whose low
// byte is 0. False (and out cut at max_len) when the text is longer than max_len.
bool WideToAscii(const char16_t* text, std::string& out, size_t max_len);
bool TtsHandleValid(TtsHandle* h);
bool TtsOnEngineThread(TtsHandle* h);
// True while a reset runs and drops what went before it (reset_phase.h: resetting()).
bool TtsResetting(TtsHandle* h);
// True when the calling thread runs the reset that is running (and is not in its close).
bool TtsResettingHere(TtsHandle* h);
// The reset count speech taken from a pipe now belongs to. Speech taken while a reset runs
// is what that reset drops, so it counts as taken before the reset.
uint32_t TtsResetCount(TtsHandle* h);
// True when a reset has dropped the speech of that count: one runs, or one began since.
// A task compares this rather than halting() or discarding() when it may have slept or
// waited for the sound device across a whole reset, whose phases are over again by then.
bool TtsResetCame(TtsHandle* h, uint32_t resets);
// Checks the reset protocol's invariants (reset_phase.h) at the head of a task's loop: the
// word is one the protocol writes, its count never goes back, and what the task can see of
// the phase agrees with it. A fault is reported on stderr and aborts. In debug and sanitizer
// builds only; elsewhere nothing.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TTS_RESET_CHECKS 1
void TtsResetCheckNow(TtsKernel* k, TtsTask task, TtsResetSeen& seen);
inline void TtsResetCheck(TtsKernel* k, TtsTask task, TtsResetSeen& seen) { TtsResetCheckNow(k, task, seen); }
#else
#define TTS_RESET_CHECKS 0
inline void TtsResetCheck(TtsKernel*, TtsTask, TtsResetSeen&) {}
#endif
void TtsWaitIdle(TtsHandle* h, bool wake);
TtsResult TtsWaitPipesIdle(TtsHandle* h, plat::Millis limit_ms, bool active);
void TaskSetReady(TtsKernel* k, uint32_t slot, uint32_t bit);
void VtmDrain(TtsKernel* k);

// ---- marks, notifications, window, sync thread (marks.cpp)
void IndexMarkAdd(TtsKernel* k, int32_t phoneme_index, uint32_t code, uint32_t v1, uint32_t v2);
void IndexMarkShiftFrames(TtsKernel* k, int32_t from_frame, int32_t delta);
void IndexMarkSetFrame(TtsKernel* k, int32_t phoneme_index, int32_t frame);
void IndexMarkShiftPhonemes(TtsKernel* k, int32_t index, int32_t phoneme_delta, int32_t offset_delta);
void IndexMarkFlushDue(TtsKernel* k, int32_t frame);
void IndexMarkClear(TtsKernel* k);
void TtsNotify(TtsHandle* h, uint32_t message_id, int32_t code, intptr_t detail);
void TtsReportError(TtsHandle* h, int32_t code, intptr_t detail);
int TtsAudioEvent(AudioDevice* dev, TtsHandle* h, int event, intptr_t detail);
int SyncThreadMain(TtsHandle* h);
int TtsWindowThreadMain(TtsHandle* h);
void TtsHandleTextRequest(TtsHandle* h, TtsTextRequest* req);
std::string TtsWindowClassName(TtsHandle* h);
void TtsQueueVisual(TtsHandle* h, uint32_t position, uint32_t phoneme, uint32_t duration_ms, int32_t visual_class);
// Frees what is left in the sync pipe after its thread has ended.
void SyncPipeDiscard(TtsHandle* h);
void TtsWindowForget(plat::HWND hwnd);

// ---- output (output.cpp)
// Appends a phoneme's two-letter name to the text capture of TextToSpeechSpeakToText while
// one is armed and at least 4 bytes of it are free (room stays for the closing NUL).
void TtsCapturePhonemeName(TtsHandle* h, const char name[2]);
void TtsSampleSink(TtsHandle* h, int16_t* samples, uint32_t count, uint32_t phoneme, uint32_t frames);
// Writes what the sink has gathered for the wave file (at sync points, clause ends and the
// close); a failed write is reported as engine error 5.
void TtsWaveFlush(TtsHandle* h);
void TtsMemoryMark(TtsHandle* h, uint32_t value1);
void TtsMemoryHandBack(TtsHandle* h, bool also_partial);
void TtsMemoryResetBuffers(TtsHandle* h);
void TtsMemoryDrain(TtsHandle* h);
uint8_t MuLawEncode(int16_t sample);

// ---- VTM task (vtm_task.cpp)
int VtmThreadMain(TtsHandle* h);
void VtmSetRate(TtsHandle* h, uint32_t rate);
void VtmReset(TtsHandle* h);
int ToneGenerate(TtsHandle* h, double sample_rate, const double words[5]);

// ---- the CMD, LTS and PH tasks (tasks.cpp)
int CmdThreadMain(TtsHandle* h);
int LtsThreadMain(TtsHandle* h);
int PhThreadMain(TtsHandle* h);
void CmdStateReset(TtsHandle* h, bool full);
void LtsStateReset(TtsHandle* h);
void PhStateReset(TtsHandle* h, bool full);
void CmdStateFree(TtsHandle* h);
void LtsStateFree(TtsHandle* h);
void PhStateFree(TtsHandle* h);

// The speaker parameters of the phonetic task (11 when its state is not there).
TtsResult PhGetSpeakerParams(TtsHandle* h, std::unique_ptr<TtsSpeakerParams>* out);
TtsResult PhSetSpeakerParams(TtsHandle* h, const int16_t values[33]);

// The 24-word voice message from a speaker definition of 33 parameters.
void PhBuildVoiceMessage(const int16_t speaker[33], int voice, int16_t out[24]);
// The built-in speaker definitions (11025 Hz defaults), voices 0..8.
const int16_t* PhDefaultSpeaker(int voice);
// A speaker parameter's command name (two letters; empty for parameter 32, which has none)
// and its lower and upper limit; false for an index outside 0..32.
bool PhSpeakerParamInfo(int index, const char** name, int16_t* low, int16_t* high);

}  // namespace tts
