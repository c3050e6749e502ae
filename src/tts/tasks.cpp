// The CMD, LTS and PH tasks in their first form: they carry the element stream, index
// marks and sync requests through the pipeline and turn text into silence whose length
// follows the text, so that the instance, its marks and its notifications run end to end.
// The command processor, the letter-to-sound rules and the phonetic rules replace them.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "dict.h"
#include "kernel.h"
#include "platform/clock.h"

namespace tts {

namespace {

// Speaker parameters in this order:
//  sx sm as ap pr br ri nf la hs f4 b4 f5 b5 f7 f8 gf gh gv gn g1 g2 g3 g4 g5 ft bf lx qu hr sr gs (32: no name)
const int16_t kDefaultSpeakers[9][33] = {
    /* paul   */ {1, 3, 100, 122, 100, 0, 70, 0, 0, 100, 3300, 260, 3650, 330, 3350, 3850, 67, 67, 65, 72, 69, 61, 50, 68, 81, 75, 18, 0, 40, 18, 32, 0, -1},
    /* betty  */ {0, 4, 35, 208, 240, 0, 40, 0, 0, 100, 4450, 260, 6000, 6000, 4100, 6000, 69, 67, 63, 69, 69, 68, 53, 62, 73, 75, 0, 80, 55, 14, 20, 0, -1},
    /* harry  */ {1, 12, 100, 89, 80, 0, 86, 10, 0, 115, 3300, 200, 3850, 240, 3200, 4000, 68, 67, 64, 71, 71, 61, 53, 65, 75, 60, 9, 0, 10, 20, 30, 0, -3},
    /* frank  */ {1, 46, 65, 155, 90, 50, 40, 0, 5, 90, 3650, 280, 4200, 300, 3500, 4050, 68, 68, 66, 69, 66, 61, 58, 69, 78, 100, 9, 50, 0, 20, 22, 0, 3},
    /* dennis */ {1, 100, 100, 110, 135, 38, 0, 10, 0, 105, 3200, 240, 3600, 280, 4100, 6000, 68, 68, 66, 71, 74, 58, 55, 68, 76, 100, 9, 70, 50, 20, 22, 0, -3},
    /* kit    */ {0, 5, 65, 296, 180, 47, 70, 0, 0, 77, 6000, 6000, 6000, 6000, 4450, 6000, 58, 70, 61, 69, 69, 69, 53, 54, 68, 75, 0, 75, 50, 20, 22, 0, -1},
    /* ursula */ {0, 60, 100, 240, 135, 0, 100, 10, 0, 95, 4450, 260, 6000, 6000, 4300, 6000, 68, 67, 66, 70, 67, 68, 53, 61, 74, 100, 8, 50, 30, 20, 32, 0, 0},
    /* rita   */ {0, 24, 65, 106, 80, 46, 20, 0, 4, 95, 4000, 250, 6000, 6000, 4100, 6000, 67, 66, 66, 69, 69, 69, 49, 59, 78, 0, 0, 0, 30, 20, 32, 0, -3},
    /* wendy  */ {0, 100, 50, 200, 175, 55, 0, 10, 0, 100, 4500, 400, 6000, 6000, 4100, 6000, 70, 68, 66, 69, 69, 62, 57, 57, 80, 100, 0, 80, 10, 20, 22, 0, 6},
};

// The defaults where the sample rate is below 8763 Hz (the 8000 Hz formats): betty's pr, f4
// and b4, kit's ap, pr, br, ri, hs, f7 and ft, the gains gf to g5 of every voice and
// parameter 32 differ. rita's gf is listed as 731, beyond its range 0..86; 73 is used, the
// value the stray digit hides and the one its neighbours' gf lie around.
const int16_t kDefaultSpeakers8k[9][33] = {
    /* paul   */ {1, 3, 100, 122, 100, 0, 70, 0, 0, 100, 3300, 260, 3650, 330, 3350, 3850, 73, 68, 61, 76, 75, 67, 47, 62, 78, 75, 18, 0, 40, 18, 32, 0, -19},
    /* betty  */ {0, 4, 35, 208, 140, 0, 40, 0, 0, 100, 4250, 330, 6000, 6000, 4100, 6000, 73, 70, 65, 73, 75, 69, 52, 57, 70, 75, 0, 80, 55, 14, 20, 0, -17},
    /* harry  */ {1, 12, 100, 89, 80, 0, 86, 10, 0, 115, 3300, 200, 3850, 240, 3200, 4000, 72, 70, 66, 75, 73, 73, 47, 64, 75, 60, 9, 0, 10, 20, 30, 0, -16},
    /* frank  */ {1, 46, 65, 155, 90, 50, 40, 0, 5, 90, 3650, 280, 4200, 300, 3500, 4050, 68, 70, 65, 76, 72, 70, 59, 58, 64, 100, 9, 50, 0, 20, 22, 0, -21},
    /* dennis */ {1, 100, 100, 110, 135, 38, 0, 10, 0, 105, 3200, 240, 3600, 280, 4100, 6000, 70, 70, 66, 76, 75, 70, 53, 61, 77, 100, 9, 70, 50, 20, 22, 0, -13},
    /* kit    */ {0, 5, 65, 306, 210, 27, 40, 0, 0, 88, 6000, 6000, 6000, 6000, 7450, 6000, 63, 70, 65, 75, 74, 71, 46, 54, 76, 80, 0, 75, 50, 20, 22, 0, -5},
    /* ursula */ {0, 60, 100, 240, 135, 0, 100, 10, 0, 95, 4450, 260, 6000, 6000, 4300, 6000, 77, 70, 65, 78, 73, 72, 56, 51, 71, 100, 8, 50, 30, 20, 32, 0, -18},
    /* rita   */ {0, 24, 65, 106, 80, 46, 20, 0, 4, 95, 4000, 250, 6000, 6000, 4100, 6000, 73, 70, 65, 73, 75, 71, 51, 54, 75, 0, 0, 0, 30, 20, 32, 0, -15},
    /* wendy  */ {0, 100, 50, 200, 175, 55, 0, 10, 0, 100, 4500, 400, 6000, 6000, 4100, 6000, 72, 70, 65, 75, 74, 69, 51, 49, 79, 100, 0, 80, 10, 20, 22, 0, -7},
};

// The lower and upper limit of each speaker parameter. gs and parameter 32 have none: their
// limits are the whole 16-bit range.
const int16_t kSpeakerLimits[33][2] = {
    {0, 1},     {0, 100},    {0, 100},   {50, 350},   {0, 250},    {0, 72},   {0, 100},  {0, 100},   {0, 100},
    {65, 145},  {2000, 4650}, {100, 6000}, {2500, 4950}, {100, 6000}, {2500, 4950}, {2500, 4950}, {0, 86}, {0, 86},
    {0, 86},    {0, 86},     {0, 86},    {0, 86},     {0, 86},     {0, 86},   {0, 86},   {0, 100},   {0, 40},
    {0, 100},   {0, 100},    {2, 100},   {1, 100},    {-32768, 32767}, {-32768, 32767},
};

// Frames of silence per letter (6.4 ms each).
constexpr int kFramesPerLetter = 10;

// ------------------------------------------------------------------ CMD

struct CmdState {
    int mode = 0;          // 0 text, 1 after "[", 2 inside "[:...]"
    std::string command;
};

// The words go out in one PipeWrite, so a message with its arguments stays whole even when a reset
// writes into the same pipe.
void cmd_write(TtsKernel* k, std::initializer_list<uint16_t> words) {
    std::vector<uint16_t> v(words);
    PipeWrite(k->cmd_to_lts, v.data(), static_cast<uint32_t>(v.size()));
}

// Makes CMD wait until what it has written is worked off: the force character makes LTS and PH
// flush, CTL_SYNC becomes VTM_SYNC in PH, and this thread reads no more text until sync_event is
// set. While the tasks halt it returns at once without sending a request.
void cmd_sync(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    if (k->halt) return;
    // Must come before the write: the answer may arrive before this thread reaches the wait, and a
    // later reset of the event would wipe it out and leave the wait without an end.
    h->sync_event.reset();
    cmd_write(k, {kForceChar, CTL_SYNC, ' '});
    h->sync_event.wait(plat::kInfinite);
}

// Passes one text byte on as a 16-bit word. A force character grows into the same three words that
// cmd_sync sends, but nobody waits for the answer here, so the text goes on flowing.
void cmd_put_char(TtsHandle* h, uint8_t c) {
    TtsKernel* k = h->kernel;
    if (c == kForceChar)
        cmd_write(k, {kForceChar, CTL_SYNC, ' '});
    else
        cmd_write(k, {c});
}

// Returns 0 for an unknown keyword, on which cmd_run drops the command. "pause" shares its code
// with "mark"; only the second value tells them apart.
uint16_t index_code(const std::string& kw) {
    if (kw == "mark" || kw == "pause") return CTL_INDEX;
    if (kw == "reply") return CTL_INDEX_REPLY;
    if (kw == "bookmark") return CTL_BOOKMARK;
    if (kw == "wordpos") return CTL_WORDPOS;
    if (kw == "start") return CTL_START;
    if (kw == "stop") return CTL_STOP;
    return 0;
}

// Carries out the commands the first form knows: index marks, sync and tone.
void cmd_run(TtsHandle* h, const std::string& text) {
    // The text is what stood between the colon and the closing "]" or next ":". For example "index
    // mark 5" splits into three words and sends CTL_INDEX with the two-argument bits, then 5 and
    // 0. Unknown commands and commands with too few words have no effect.
    TtsKernel* k = h->kernel;
    std::vector<std::string> words;
    std::string w;
    for (char c : text) {
        // A run of separators yields no empty words, so "tone 440, 200" and "tone 440 200" give
        // the same three words.
        if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which a plain char above 127 may have.
            w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    if (!w.empty()) words.push_back(w);
    if (words.empty()) return;
    if (words[0] == "index" && words.size() >= 2) {
        const uint16_t code = index_code(words[1]);
        if (!code) return;
        // A missing or non-numeric value counts as 0, and only the low 16 bits are kept: 70000
        // becomes 4464.
        const uint16_t v1 = words.size() > 2 ? static_cast<uint16_t>(std::strtol(words[2].c_str(), nullptr, 10)) : 0;
        uint16_t v2 = words.size() > 3 ? static_cast<uint16_t>(std::strtol(words[3].c_str(), nullptr, 10)) : 0;
        // Overrides any second value given in the text, since this 2 is what marks the index as a
        // pause.
        if (words[1] == "pause") v2 = 2;
        cmd_write(k, {static_cast<uint16_t>(code | kCtlTwoArgs), v1, v2});
    } else if (words[0] == "sync") {
        cmd_sync(h);
    } else if (words[0] == "tone" && words.size() >= 3) {
        const long f = std::strtol(words[1].c_str(), nullptr, 10);
        const long d = std::strtol(words[2].c_str(), nullptr, 10);
        // The tone may not lie above half the sample rate (5512 Hz at 11025), and the duration
        // must fit the 16-bit message word; otherwise the command is dropped before anything is
        // sent.
        if (f < 0 || f > static_cast<long>(k->sample_rate / 2) || d < 0 || d > 65535) return;
        // The tone message goes straight into PH-to-VTM, past LTS and PH. Without the sync and the
        // wait for the pipes it would overtake text that those tasks still hold.
        cmd_sync(h);
        TtsPipesEmptyWait(h, 10000);
        // The duration stands before the frequency here, the reverse of the command: "tone 440
        // 200" gives 200, then 440.
        const uint16_t msg[6] = {VTM_TONE, static_cast<uint16_t>(d), static_cast<uint16_t>(f), 32767, 1000, 0};
        PipeWrite(k->ph_to_vtm, msg, 6);
    }
}

// ------------------------------------------------------------------ LTS

struct LtsState {
    int letters = 0;   // letters of the word being read
};

// Writes one phoneme word per counted letter, so "cat" gives three, which PH turns into 30 frames
// or 192 ms of silence. With no letters counted it writes nothing, so callers may flush at any
// word boundary, even twice.
void lts_flush_word(TtsKernel* k, LtsState* st) {
    const uint16_t phoneme = kPhonemePage + 1;
    for (int i = 0; i < st->letters; ++i) PipeWrite(k->lts_to_ph, &phoneme, 1);
    st->letters = 0;
}

// ------------------------------------------------------------------ PH

struct PhState {
    // Phonemes and frames handled since the last PhStateReset. Index marks are filed under the
    // first and fall due by the second, so both must restart together.
    int32_t phoneme_index = 0;
    int32_t frame = 0;
    // The current speaker definition, also read and written by the client's thread through
    // the speaker-parameter operations.
    std::mutex speaker_lock;
    int voice = 0;
    int16_t speaker[33] = {};
    // Set by PhSetSpeakerParams after it has stored new values; the PH task takes it with an
    // exchange and sends the definition once.
    std::atomic<bool> user_voice_changed{false};
};

// The built-in definition of a voice for the instance's sample rate.
const int16_t* ph_defaults(TtsHandle* h, int voice) {
    // A voice number outside 0..8 falls back to the first row, so the table index stays in range.
    if (voice < 0 || voice > 8) voice = 0;
    return h->kernel->sample_rate < 8763 ? kDefaultSpeakers8k[voice] : kDefaultSpeakers[voice];
}

// Sends the voice set-up of the current speaker definition.
void ph_send_current(TtsHandle* h, PhState* st) {
    // One tag word and the 24 words of PhBuildVoiceMessage, written in a single step.
    uint16_t msg[25];
    msg[0] = VTM_VOICE;
    int16_t words[24];
    {
        // The lock covers only the building of the message. PipeWrite can block on a full pipe,
        // and holding the lock there would stall a client that reads or sets the parameters.
        std::lock_guard lk(st->speaker_lock);
        PhBuildVoiceMessage(st->speaker, st->voice, words);
    }
    std::memcpy(msg + 1, words, sizeof words);
    PipeWrite(h->kernel->ph_to_vtm, msg, 25);
}

// Makes a voice's built-in definition current and sends it.
void ph_send_voice(TtsHandle* h, PhState* st, int voice) {
    {
        // The voice number and its values change under one lock, so PhGetSpeakerParams can't pair
        // the current values of one voice with the defaults of another.
        std::lock_guard lk(st->speaker_lock);
        st->voice = voice;
        std::memcpy(st->speaker, ph_defaults(h, voice), sizeof st->speaker);
    }
    // Cleared before the send, not after it. Values a client stores after the copy above are then
    // either picked up by this send or leave the flag set for another; clearing it afterwards
    // could lose them.
    st->user_voice_changed = false;
    ph_send_current(h, st);
}

// Sends the given number of equal frames. Words not set below stay zero, and FW_DURATION carries
// the length of the whole run in each frame.
void ph_silence(TtsHandle* h, PhState* st, int frames) {
    uint16_t msg[21] = {};
    msg[0] = VTM_FRAME;
    uint16_t* w = msg + 1;
    w[FW_F1] = 500;
    w[FW_F2] = 1500;
    w[FW_F3] = 2500;
    w[FW_FZ] = 320;
    w[FW_B1] = 60;
    w[FW_B2] = 90;
    w[FW_B3] = 150;
    w[FW_TILT] = 12;
    w[FW_PERIOD] = 333;
    w[FW_PHONEME] = 0;
    w[FW_DURATION] = static_cast<uint16_t>(frames);
    // Frames are written one at a time so that the frame count keeps step with the pipe and each
    // index mark can be flushed right after the frame it was waiting for.
    for (int i = 0; i < frames; ++i) {
        PipeWrite(h->kernel->ph_to_vtm, msg, 21);
        ++st->frame;
        IndexMarkFlushDue(h->kernel, st->frame);
    }
}

}  // namespace

// Each output pointer may be null and is then skipped. Index 32 is valid but has an empty name.
// The name points to static storage, so the caller must not free it.
bool PhSpeakerParamInfo(int index, const char** name, int16_t* low, int16_t* high) {
    static const char* const kNames[33] = {"sx", "sm", "as", "ap", "pr", "br", "ri", "nf", "la", "hs", "f4",
                                           "b4", "f5", "b5", "f7", "f8", "gf", "gh", "gv", "gn", "g1", "g2",
                                           "g3", "g4", "g5", "ft", "bf", "lx", "qu", "hr", "sr", "gs", ""};
    if (index < 0 || index > 32) return false;
    if (name) *name = kNames[index];
    if (low) *low = kSpeakerLimits[index][0];
    if (high) *high = kSpeakerLimits[index][1];
    return true;
}

// Reads the standard table whatever the sample rate, since it has no instance to ask; ph_defaults
// is the one that chooses between the two tables.
const int16_t* PhDefaultSpeaker(int voice) {
    if (voice < 0 || voice > 8) voice = 0;
    return kDefaultSpeakers[voice];
}

// Turns the 33 speaker parameters into the 24 words of the voice message. The order of out is the
// message's own, not that of the parameters; words 20 and 23 stay zero from the memset.
void PhBuildVoiceMessage(const int16_t sp[33], int voice, int16_t out[24]) {
    // The names must follow the order of the speaker tables, because they index sp directly. The
    // list ends at g5: of the later parameters only number 32 is used below.
    enum { SX, SM, AS, AP, PR, BR, RI, NF, LA, HS, F4, B4, F5, B5, F7, F8, GF, GH, GV, GN, G1, G2, G3, G4, G5 };
    std::memset(out, 0, 24 * sizeof(int16_t));
    // A scale in 4096ths that falls as hs rises. hs 100 gives 4100, almost one; hs 115 gives 3485,
    // which turns an f4 of 3300 into 2807.
    const int32_t m = (200 - sp[HS]) * 41;
    auto scaled = [&](int16_t f, int16_t b, int16_t& fo, int16_t& bo) {
        // 6000 is a special value and is not scaled. A scaled result above 4950 is replaced by it
        // as well, together with the bandwidth: f4 4650 with hs 65 gives 6283, so both words
        // become 6000.
        const int32_t v = f == 6000 ? 6000 : f * m / 4096;
        fo = static_cast<int16_t>(v);
        bo = b;
        if (v > 4950) fo = bo = 6000;
    };
    scaled(sp[F4], sp[B4], out[0], out[1]);
    scaled(sp[F5], sp[B5], out[2], out[3]);
    out[4] = sp[F7];
    out[5] = sp[F8];
    out[6] = sp[LA];
    out[7] = sp[G1];
    out[8] = sp[G2];
    out[9] = sp[G3];
    out[10] = sp[G4];
    out[11] = sp[G5];
    // Runs against ri: 0 gives 20000, paul's 70 gives 8800 and 100 gives 4000.
    out[12] = static_cast<int16_t>((125 - sp[RI]) * 160);
    out[13] = static_cast<int16_t>(sp[NF] * 4);
    out[14] = static_cast<int16_t>(sp[BR] + 9);
    out[15] = static_cast<int16_t>(m);
    out[16] = sp[GF];
    out[17] = static_cast<int16_t>(sp[GN] + 1);
    out[18] = static_cast<int16_t>(sp[GV] + 4);
    out[19] = sp[GH];
    out[21] = sp[32];
    out[22] = static_cast<int16_t>(voice);
}

TtsResult PhGetSpeakerParams(TtsHandle* h, std::unique_ptr<TtsSpeakerParams>* out) {
    // The state is null until the PH thread has published it and again after PhStateFree; both
    // cases return TTS_INVALID_PARAM.
    auto* st = h ? static_cast<PhState*>(h->ph_state.load()) : nullptr;
    if (!st || !out) return TTS_INVALID_PARAM;
    // The caller owns the result, and whatever out held before is freed. The nothrow form turns a
    // failed allocation into TTS_NO_MEMORY instead of an exception.
    out->reset(new (std::nothrow) TtsSpeakerParams);
    if (!*out) return TTS_NO_MEMORY;
    TtsSpeakerParams& p = **out;
    std::lock_guard lk(st->speaker_lock);
    std::memcpy(p.current, st->speaker, sizeof p.current);
    std::memcpy(p.defaults, ph_defaults(h, st->voice), sizeof p.defaults);
    for (int i = 0; i < 33; ++i) {
        p.low[i] = kSpeakerLimits[i][0];
        p.high[i] = kSpeakerLimits[i][1];
    }
    return TTS_OK;
}

TtsResult PhSetSpeakerParams(TtsHandle* h, const int16_t values[33]) {
    auto* st = h ? static_cast<PhState*>(h->ph_state.load()) : nullptr;
    if (!st || !values) return TTS_INVALID_PARAM;
    {
        std::lock_guard lk(st->speaker_lock);
        std::memcpy(st->speaker, values, sizeof st->speaker);
    }
    // Set after the values are in place, so that a PH task that sees the flag finds them. The new
    // definition goes out when PH next reads a word it does not discard, ahead of that word's
    // sound.
    st->user_voice_changed = true;
    return TTS_OK;
}

void CmdStateReset(TtsHandle* h, bool) {
    // Forgets a half-read command, so that text after the reset does not start inside brackets.
    // Without a state there is nothing to do.
    if (auto* st = static_cast<CmdState*>(h->cmd_state.load())) {
        st->mode = 0;
        st->command.clear();
    }
}

void LtsStateReset(TtsHandle* h) {
    // The letters counted so far are dropped without being written as phonemes.
    if (auto* st = static_cast<LtsState*>(h->lts_state.load())) st->letters = 0;
}

void PhStateReset(TtsHandle* h, bool full) {
    if (auto* st = static_cast<PhState*>(h->ph_state.load())) {
        st->phoneme_index = 0;
        st->frame = 0;
        // A full reset also restores the rate and voice 0. Bit 0 of voice_change makes the PH task
        // load that voice's built-in values, which replaces any the client has set; it is raised
        // after requested_voice so that PH reads the new number.
        if (full) {
            h->kernel->rate_wpm = 180;
            h->kernel->requested_voice = 0;
            h->kernel->voice = 0;
            h->kernel->voice_change |= 1;
        }
    }
}

// The exchange leaves null behind, so a second call deletes nothing. The task threads use their
// state through a plain pointer for as long as they run, so each must have ended before its state
// is freed.
void CmdStateFree(TtsHandle* h) { delete static_cast<CmdState*>(h->cmd_state.exchange(nullptr)); }
void LtsStateFree(TtsHandle* h) { delete static_cast<LtsState*>(h->lts_state.exchange(nullptr)); }
void PhStateFree(TtsHandle* h) { delete static_cast<PhState*>(h->ph_state.exchange(nullptr)); }

int CmdThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) CmdState;
    if (!st) return 7;
    // Published before ready is set, so whoever waits for that event finds the state in place.
    h->cmd_state = st;
    h->ready.set();
    TtsKernel* k = h->kernel;
    try {
        for (;;) {
            uint8_t c = 0;
            PipeRead(k->text_to_cmd, &c, 1);
            // While halting, the byte just read is dropped along with any partial command, and
            // reading goes on so that the writer does not get stuck on a full pipe.
            if (k->halt) {
                st->mode = 0;
                st->command.clear();
                continue;
            }
            // Example: in "a[:tone 440 200]b" the "a" is passed on, "[" and ":" lead to mode 2,
            // "tone 440 200" is collected, "]" runs it and returns to mode 0, and "b" is text
            // again.
            switch (st->mode) {
            case 0:
                if (c == '[')
                    st->mode = 1;
                else
                    cmd_put_char(h, c);
                break;
            case 1:
                if (c == ':') {
                    st->mode = 2;
                    st->command.clear();
                } else {
                    // The "[" was held back until now and turns out to be plain text, so it is
                    // sent ahead of the character that followed it.
                    st->mode = 0;
                    cmd_put_char(h, '[');
                    cmd_put_char(h, c);
                }
                break;
            default:
                if (c == ']' || c == ':') {
                    cmd_run(h, st->command);
                    st->command.clear();
                    // A colon ends one command and opens the next within the same brackets, as in
                    // "[:sync :index mark 5]".
                    st->mode = c == ':' ? 2 : 0;
                } else if (st->command.size() < 256) {
                    // Characters past the 256th are dropped; the command still runs with those
                    // kept.
                    st->command += static_cast<char>(c);
                }
                break;
            }
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

int LtsThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) LtsState;
    if (!st) return 7;
    TtsKernel* k = h->kernel;
    // Guards the instance count and the shared main dictionary while instances start side by side.
    // Each return path below must release it, except this one, where it was not obtained.
    if (!SpinSemaphoreLock(DictionarySemaphore(), 5)) {
        delete st;
        return 1;
    }
    // The main dictionary's name is needed only by the first instance, which loads it.
    std::string main_path, user_path;
    DictionaryPaths(InstanceCount() > 0 ? nullptr : &main_path, user_path);
    TtsLanguageSlot& slot = k->slots[0];
    if (InstanceCount() > 0) {
        slot.main = SharedMainDictionary();
    } else {
        const TtsResult r = DictionaryLoad(h, slot.main, main_path, true, true);
        if (r != TTS_OK) {
            SpinSemaphoreUnlock(DictionarySemaphore());
            delete st;
            return static_cast<int>(r);
        }
        SharedMainDictionary() = slot.main;
    }
    const TtsResult r = DictionaryLoad(h, slot.user, user_path, false, true);
    if (r != TTS_OK) {
        // With no instance counted yet, the main dictionary was loaded just above and nobody else
        // uses it, so it is freed and the slot emptied. Otherwise running instances still need it.
        if (InstanceCount() == 0) {
            DictionaryFree(SharedMainDictionary());
            slot.main = TtsDictionary{};
        }
        SpinSemaphoreUnlock(DictionarySemaphore());
        delete st;
        return static_cast<int>(r);
    }
    // Counted only after both dictionaries are in, and still under the semaphore, so a failed
    // start leaves the count unchanged.
    ++InstanceCount();
    SpinSemaphoreUnlock(DictionarySemaphore());
    // Published only now, since the error paths above delete st and would otherwise leave a
    // dangling pointer in the handle.
    h->lts_state = st;
    h->ready.set();
    TaskSetReady(k, 0, 1);
    try {
        for (;;) {
            uint16_t w = 0;
            PipeRead(k->cmd_to_lts, &w, 1);
            if (IsControl(w)) {
                uint16_t args[2] = {};
                const int n = ControlArgs(w);
                // The arguments are read even when the message is about to be discarded; left in
                // the pipe, they would be taken for characters or control words.
                if (n) PipeRead(k->cmd_to_lts, args, static_cast<uint32_t>(n));
                if (k->discard) continue;
                // Phonemes of the word in hand go first, so that the control keeps its place in
                // the text.
                lts_flush_word(k, st);
                uint16_t msg[3] = {w, args[0], args[1]};
                PipeWrite(k->lts_to_ph, msg, static_cast<uint32_t>(1 + n));
                continue;
            }
            if (k->discard) continue;
            if (w == kForceChar) {
                lts_flush_word(k, st);
                PipeWrite(k->lts_to_ph, &w, 1);
            } else if (w < 256 && std::isalnum(w)) {
                ++st->letters;
            } else {
                // Any other character only ends the word and sends nothing itself. The check for w
                // < 256 above matters because isalnum is undefined for values beyond unsigned
                // char.
                lts_flush_word(k, st);
            }
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

int PhThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) PhState;
    if (!st) return 7;
    h->ph_state = st;
    h->ready.set();
    TtsKernel* k = h->kernel;
    TaskSetReady(k, 0, 2);
    try {
        // Gives the VTM pipe a voice set-up before the first frame can enter it.
        ph_send_voice(h, st, 0);
        for (;;) {
            // Checked before the read, which may block for long, and again after it, since a
            // request may come during the wait. The exchange makes sure each request is carried
            // out once.
            if (k->voice_change.exchange(0) & 1) ph_send_voice(h, st, k->requested_voice);
            uint16_t w = 0;
            PipeRead(k->lts_to_ph, &w, 1);
            uint16_t args[2] = {};
            const int n = IsControl(w) ? ControlArgs(w) : 0;
            if (n) PipeRead(k->lts_to_ph, args, static_cast<uint32_t>(n));
            if (k->discard) continue;
            if (k->voice_change.exchange(0) & 1) ph_send_voice(h, st, k->requested_voice);
            // Comes after the voice change, which clears this flag: when both are pending, the
            // voice's built-in values win.
            if (st->user_voice_changed.exchange(false)) ph_send_current(h, st);
            if (w == kForceChar) {
                // 9999 stands in for the frame count, so marks are flushed ahead of their frame,
                // before the end of the text goes out.
                IndexMarkFlushDue(k, 9999);
                const uint16_t end = VTM_FLUSH;
                PipeWrite(k->ph_to_vtm, &end, 1);
                continue;
            }
            if (!IsControl(w)) {
                if ((w & 0xFF00) == kPhonemePage) {
                    ++st->phoneme_index;
                    ph_silence(h, st, kFramesPerLetter);
                }
                continue;
            }
            // The mask strips the argument bits, so CTL_INDEX sent with kCtlTwoArgs still matches
            // its case.
            switch (w & 0x1FFF) {
            case CTL_INDEX:
            case CTL_INDEX_REPLY:
            case CTL_BOOKMARK:
            case CTL_WORDPOS:
            case CTL_START:
            case CTL_STOP:
                IndexMarkAdd(k, st->phoneme_index, w & 0x1FFF, args[0], args[1]);
                // The silence for all earlier phonemes is already written, so the mark's frame is
                // known at once. After "cat" a mark gets phoneme index 3 and frame 30 and is
                // flushed as due in the next line.
                IndexMarkSetFrame(k, st->phoneme_index, st->frame);
                IndexMarkFlushDue(k, st->frame);
                break;
            case CTL_SYNC:
            case CTL_CNTRLK: {
                // Marks go out before the sync word, so that they are not left behind when the
                // sync is answered.
                IndexMarkFlushDue(k, 9999);
                const uint16_t sync = VTM_SYNC;
                PipeWrite(k->ph_to_vtm, &sync, 1);
                break;
            }
            case CTL_NEW_SPEAKER:
                // Numbers from 10 up select voice 1.
                ph_send_voice(h, st, args[0] >= 10 ? 1 : args[0]);
                break;
            default:
                break;
            }
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

}  // namespace tts
