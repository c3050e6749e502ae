// The phonetic clause driver: runs the scan, allophone, duration and intonation stages over
// a clause, then advances the 16 parameter tracks and the pitch once per frame (71 samples)
// and writes the frames into PH->VTM. Each frame is sent one emission late: words 8 to 10
// (tilt, pitch period, voicing) are filled from the frame after it, and the last frame of a
// clause goes out with the next clause's first frame.
#include <cstring>
#include <new>

#include "ph_engine.h"

namespace tts {

// Number of coming PhBlockAlloc calls that are made to return null; such a call counts it down by
// one, and at zero allocation works normally.
std::atomic<int> g_ph_alloc_failures{0};

namespace {

const int16_t kTilt[32] = {0,  6,  8,  12, 15, 17, 19, 21, 23, 25, 26, 27, 28, 29, 30, 31,
                           32, 33, 34, 35, 35, 36, 36, 37, 37, 38, 38, 39, 39, 39, 40, 40};

// Lengths include the type word: type 0 is 1 + 20 frame words, type 1 is 1 + 24 voice words. An
// unknown type gives 0, which PhBlockAlloc turns into null.
int record_words(int type) {
    switch (type) {
    case 0: return 21;
    case 1: return 25;
    case 7: return 3;
    case 8: return 1;
    default: return 0;
    }
}

}  // namespace

// The block comes back zeroed with its type in word 0. block_send reads the length back from that
// word, so callers must fill from word 1 on. Null means an unknown type, a forced failure or no
// memory.
uint16_t* PhBlockAlloc(int type) {
    const int n = record_words(type);
    if (n == 0) return nullptr;
    for (int left = g_ph_alloc_failures.load(); left > 0; left = g_ph_alloc_failures.load())
        if (g_ph_alloc_failures.compare_exchange_weak(left, left - 1)) return nullptr;
    auto* b = new (std::nothrow) uint16_t[static_cast<size_t>(n)]();
    if (b) b[0] = static_cast<uint16_t>(type);
    return b;
}

void PhBlockFree(uint16_t* block) { delete[] block; }

namespace {

// Takes ownership: the block is freed once it is written, so the caller must not touch it again. A
// null block sends nothing and returns 0.
int block_send(TtsKernel* k, uint16_t* block) {
    if (!block) return 0;
    const int n = record_words(block[0]);
    VtmPipeWrite(k, block, static_cast<uint32_t>(n));
    PhBlockFree(block);
    return n;
}

int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void speaker_send(PhEngine& e) {
    uint16_t* b = PhBlockAlloc(1);
    if (!b) return;
    int16_t words[24];
    PhBuildVoiceMessage(e.speaker, e.voice, words);
    for (int i = 0; i < 24; ++i) b[1 + i] = static_cast<uint16_t>(words[i]);
    block_send(e.h->kernel, b);
}

// Output word of each track.
const int kTrackWord[17] = {FW_PERIOD, FW_F1,  FW_F2, FW_F3, FW_FZ,    FW_B1,    FW_B2,     FW_B3,     FW_AV,
                            FW_ASPIRATION, FW_A2, FW_A3, FW_A7, FW_A8, FW_AHIGH, FW_ANOISE, FW_TILT};

// Tracks 1 to 7 follow breakpoints; base is in whole output units, while acc, onset and the ramps
// are in eighths, hence the divisions by 8. PhPitchStep runs before this, because the tilt below
// reads the pitch period from out.
void tracks_step(PhEngine& e) {
    const int32_t f = e.frame;
    int32_t value[17] = {};
    for (int tr = 1; tr <= 7; ++tr) {
        PhTrack& t = e.track[tr];
        if (f > t.next_time && f >= 1 && t.next_time >= 0) {
            // At a breakpoint the slope's progress moves into base and the count restarts: acc 20
            // adds 2 to base and the remaining 4 eighths are dropped. With no breakpoint left,
            // next_time -1 switches this branch off.
            t.base += t.acc / 8;
            t.acc = 0;
            if (t.bp_next < t.bp_count) {
                t.next_time = t.bp_time[t.bp_next];
                t.slope = t.bp_slope[t.bp_next];
                ++t.bp_next;
            } else {
                t.next_time = -1;
                t.slope = 0;
            }
        }
        t.acc += t.slope;
        int32_t v = t.onset + t.acc;
        if (t.onset != 0) {
            // The onset was used above before it shrinks, and it stops at zero instead of changing
            // sign: onset 10 with decay 4 contributes 10, 6, 2, then 0.
            t.onset -= t.decay;
            if ((t.decay > 0 && t.onset < 0) || (t.decay < 0 && t.onset > 0)) t.onset = 0;
        }
        if (f >= t.ramp_start) {
            v += t.ramp_acc;
            t.ramp_acc += t.ramp_step;
        }
        if (tr == 2) {
            v += e.f2_offset;
            if (e.f2_offset != 0) {
                e.f2_offset -= e.f2_offset_step;
                if ((e.f2_offset_step > 0 && e.f2_offset < 0) || (e.f2_offset_step < 0 && e.f2_offset > 0))
                    e.f2_offset = 0;
            }
            if (f >= e.f2_ramp_start) {
                v += e.f2_ramp;
                e.f2_ramp += e.f2_ramp_step;
            }
        }
        int32_t out = t.base + v / 8;
        if (t.hold_end) {
            // While hold_end is set, frames before it put out hold_value whatever the track
            // computes; the track's own sums still advance underneath.
            if (f < t.hold_end) out = t.hold_value;
        } else if (tr == 5) {
            // breath is a factor with 4096 as 1.0: sp[5] = 64 gives 64 * 64 / 2 + 4096 = 6144, so
            // track 5 grows by half. The product is taken in 64 bits to avoid overflow.
            out = static_cast<int32_t>(static_cast<int64_t>(out) * e.breath / 4096);
        }
        value[tr] = out;
    }
    for (int tr = 8; tr <= 16; ++tr) {
        PhTrack& t = e.track[tr];
        int32_t v = t.base + t.onset / 8;
        if (t.onset != 0) {
            t.onset -= t.decay;
            if ((t.decay > 0 && t.onset < 0) || (t.decay < 0 && t.onset > 0)) t.onset = 0;
        }
        int32_t out = v;
        if (f >= t.ramp_start) {
            // Masking the low three bits first rounds down for negative ramps too: -3 becomes -8
            // and then -1, where a plain division would give 0.
            out = v + (t.ramp_acc & ~7) / 8;
            t.ramp_acc += t.ramp_step;
        }
        if (t.hold_end) {
            // On the single frame where the hold ends, tracks 10 to 16 are lowered by 10, unless
            // that would take them below zero.
            if (f < t.hold_end) out = t.hold_value;
            else if (tr >= 10 && f == t.hold_end && out >= 10) out -= 10;
        }
        value[tr] = out;
    }
    // Voicing dip at glottal events.
    if (value[8] > 6) value[8] -= e.pitch.dip;
    // Tilt by pitch, smoothness and lax voice.
    const int32_t f0 = e.out[FW_PERIOD] ? 400000 / e.out[FW_PERIOD] : 1200;
    const int32_t ref = e.sex == 1 ? 900 : 1850;
    // f0 is 400000 / period, so period 400 gives 1000. With sex 1 and gain 1024 that is 1024 * 100
    // / 4096 = 25, and half of it, 12, is added. A pitch below the reference adds nothing.
    int32_t tilt_add = e.tilt_gain * (f0 - ref) / 4096;
    value[16] += (tilt_add > 0 ? tilt_add : 0) / 2 + e.smooth_tilt;
    if (e.lax_state == 1 && value[8] > 40) {
        // The two lax amounts fade in, by 2 a frame up to 28 and by 1 a frame up to 16. A lax
        // frame with weak voicing leaves them standing; leaving the lax state clears them.
        e.lax1 = e.lax1 + 2 > 28 ? 28 : e.lax1 + 2;
        e.lax2 = e.lax2 + 1 > 16 ? 16 : e.lax2 + 1;
        const int32_t amount = e.lax1 * e.lax_gain / 4096;
        if (value[9] < amount) value[9] = amount;
        value[16] += e.lax_gain * e.lax2 / 4096;
    } else if (e.lax_state != 1) {
        e.lax1 = e.lax2 = 0;
    }
    // The clamp must come before the table lookup below, as kTilt has 32 entries. The next line
    // still works on the unmapped tilt: 20 adds 1 to voicing and 31 adds 3.
    value[16] = clampi(value[16], 0, 31);
    if (value[16] >= 19 && value[8] >= 4) value[8] += value[16] / 4 - 4;
    for (int tr = 1; tr <= 16; ++tr) {
        int32_t v = value[tr];
        if (tr == 16) v = kTilt[v];
        e.out[kTrackWord[tr]] = static_cast<uint16_t>(clampi(v, 0, 32767));
    }
}

// Completes the frame held in pending with the current tilt, period and voicing, sends it, then
// starts a new pending frame from the current tracks.
void frame_emit(PhEngine& e) {
    TtsKernel* k = e.h->kernel;
    if (e.pending) {
        const int32_t tilt = e.out[FW_TILT] < 12 ? 12 : e.out[FW_TILT];
        e.pending[1 + FW_TILT] = static_cast<uint16_t>(tilt);
        e.pending[1 + FW_PERIOD] = e.out[FW_PERIOD];
        e.pending[1 + FW_AV] = e.out[FW_AV];
        if (k->halting()) {
            // These values make PhClauseRun leave its loop right after this call, and clearing
            // first_done makes the next clause send the voice message again.
            e.frame = e.seglen;
            e.segi = e.nseg;
            e.first_done = false;
            // A halted clause's frame must not play ahead of the next utterance.
            PhBlockFree(e.pending);
            e.pending = nullptr;
            return;
        }
        block_send(k, e.pending);
        ++PhFrame(e.h);
    }
    // A block the allocator could not give is dropped, not filled.
    e.pending = PhBlockAlloc(0);
    if (e.pending) {
        // Indexes are shifted by one because word 0 holds the block type. Words 8 to 10 stay zero
        // until the next call fills them.
        for (int i = 0; i <= 7; ++i) e.pending[1 + i] = e.out[i];
        for (int i = 11; i <= 18; ++i) e.pending[1 + i] = e.out[i];
    }
    bool sound = e.out[FW_AV] != 0;
    for (int i = 2; i <= 7; ++i) sound = sound || e.out[i] != 0;
    if (sound) ++e.sound_frames;
}

// Stamps the marks of positions released_pos to upto with the number of frames sent so far.
// released_pos then moves past upto, so a second call for the same position stamps nothing and
// just flushes marks that are due.
void release_marks(PhEngine& e, int upto) {
    TtsKernel* k = e.h->kernel;
    const int32_t frame = PhFrame(e.h);
    for (int p = e.released_pos; p <= upto; ++p) IndexMarkSetFrame(k, p, frame);
    if (upto >= e.released_pos) e.released_pos = upto + 1;
    IndexMarkFlushDue(k, frame);
}

}  // namespace

void PhVoiceDerive(PhEngine& e, const int16_t sp[33], int voice) {
    std::memcpy(e.speaker, sp, sizeof e.speaker);
    e.voice = voice;
    e.sex = sp[0] == 1 ? 1 : 0;
    e.tilt_gain = sp[25];
    // Multiplying by 41 brings a percentage near the 4096 scale: 100 becomes 4100, about 1.0.
    // lax_gain is scaled the same way and tracks_step divides it by 4096.
    e.assertiveness = sp[2] * 41;
    e.quickness = (sp[28] + 100) * 15;
    e.hat_rise = sp[29] * 10;
    e.stress_rise = sp[30];
    e.baseline_fall = sp[26] * 10;
    e.average_pitch = sp[3] * 10;
    e.pitch_range = sp[4] * 41;
    e.lax_gain = sp[27] * 41;
    e.smooth_tilt = sp[1] * 25 / 100;
    e.breath = sp[5] * sp[5] / 2 + 4096;
    const int gs = sp[31];
    // Three ranges: 0 stays 0, 1 to 95 fall from 2820 to 0 in steps of 30, and from 96 on the
    // result counts up from 1.
    e.glottal_speed = gs == 0 ? 0 : gs < 96 ? (95 - gs) * 30 : gs - 95;
    if (e.average_pitch < 500) e.average_pitch = 500;
}

void PhF2ModulationClear(PhEngine& e) {
    e.f2_offset = e.f2_offset_step = 0;
    e.f2_ramp = e.f2_ramp_step = 0;
    // A start frame this far away keeps the ramp in tracks_step from beginning.
    e.f2_ramp_start = 1 << 30;
}

// Clears the segments and pitch commands of the last clause. The symbol arrays are left alone,
// since load_clause has filled them by the time PhClauseRun calls this.
void PhArraysInit(PhEngine& e) {
    for (PhSegment& s : e.seg) s = PhSegment{};
    e.nseg = 0;
    std::memset(e.pc_value, 0, sizeof e.pc_value);
    std::memset(e.pc_time, 0, sizeof e.pc_time);
    e.npc = 0;
    PhF2ModulationClear(e);
}

void PhEngineReset(PhEngine* e) {
    if (!e) return;
    PhBlockFree(e->pending);
    e->pending = nullptr;
    e->first_done = false;
}

PhEngine* PhEngineCreate() { return new (std::nothrow) PhEngine; }
void PhEngineDestroy(PhEngine* e) {
    if (!e) return;
    PhBlockFree(e->pending);
    delete e;
}

// Expects load_clause to have filled the symbols. The stages run in a fixed order, as each works
// on what the earlier ones left in the engine, and then the frame loop plays the segments.
void PhClauseRun(PhEngine& e) {
    TtsHandle* h = e.h;
    TtsKernel* k = h->kernel;
    int16_t sp[33];
    int voice = 0;
    bool changed = PhTakeSpeaker(h, sp, &voice);
    // The first clause after creation, a reset or a halt sends the voice even if PhTakeSpeaker
    // reports no change, so sp and voice must be filled in that case too.
    if (!e.first_done) {
        e.first_done = true;
        changed = true;
    }
    e.pitch_marker = changed ? -2 : -1;
    if (changed) {
        PhVoiceDerive(e, sp, voice);
        speaker_send(e);
    }
    PhPauses(h, &e.comma_pause, &e.period_pause);
    e.rate = k->rate_wpm.load();
    PhArraysInit(e);
    if (!PhClauseScan(e)) return;
    PhAllophones(e);
    PhDurations(e, e.rate);
    PhIntonation(e);
    // With frame -1 and seglen 0 the first pass finds frame 0 >= 0 and sets up segment 0 through
    // the same path as later segments.
    e.frame = -1;
    e.segi = -1;
    e.seglen = 0;
    e.released_pos = 0;
    for (;;) {
        ++e.frame;
        if (e.frame >= e.seglen) {
            if (e.segi != -1 && e.segi < e.nseg) release_marks(e, e.seg[e.segi].src);
            ++e.segi;
            if (e.segi >= e.nseg) break;
            // Subtracting the old length instead of setting zero carries a surplus frame into the
            // next segment, so the clause keeps its total length.
            e.frame -= e.seglen;
            e.seglen = e.seg[e.segi].dur;
            release_marks(e, e.seg[e.segi].src);
            PhSegmentSetup(e);
        }
        PhPitchStep(e);
        tracks_step(e);
        if (!TtsSwitch(k, 0x2000, 0x800)) frame_emit(e);
        if (e.segi >= e.nseg) break;
    }
    // The per-symbol user values are used up.
    std::memset(e.sym_ms, 0, sizeof e.sym_ms);
    std::memset(e.sym_pitch, 0, sizeof e.sym_pitch);
}

namespace {

void load_clause(PhEngine& e, TtsHandle* h, const PhClause& clause) {
    e.h = h;
    e.nsym = clause.count < kPhListMax ? clause.count : kPhListMax;
    for (int i = 0; i < e.nsym; ++i) {
        e.sym[i] = clause.code[i];
        e.sym_ms[i] = clause.duration[i];
        e.sym_pitch[i] = clause.pitch[i];
        // Keeps a class just where it changes: classes 0, 3, 3, 5 give 0, 3, 0, 5.
        e.sym_class[i] = clause.form_class[i] != (i > 0 ? clause.form_class[i - 1] : 0) ? clause.form_class[i] : 0;
        e.sym_src[i] = static_cast<int16_t>(i);
    }
    e.citation = clause.citation;
}

}  // namespace

void PhClauseDriver(TtsHandle* h, const PhClause& clause) {
    PhEngine* e = PhEngineOf(h);
    if (!e) return;
    load_clause(*e, h, clause);
    PhClauseRun(*e);
}

// Syllable speaking: every syllable of every word is spoken as a clause of its own.
void PhSyllablePath(TtsHandle* h, const PhClause& clause) {
    PhEngine* e = PhEngineOf(h);
    if (!e) return;
    TtsKernel* k = h->kernel;
    PhClause part;
    auto restart = [&] {
        part.count = 1;
        part.code[0] = SYM_COMMA;
        part.duration[0] = part.pitch[0] = 0;
        part.citation = clause.citation;
    };
    // Closes the part with a comma, runs it as a clause and writes a flush word behind it. The
    // part then restarts with its opening comma, so a count of 1 means it is empty.
    auto speak = [&] {
        if (part.count < kPhClauseMax) {
            part.code[part.count] = SYM_COMMA;
            part.duration[part.count] = part.pitch[part.count] = 0;
            ++part.count;
        }
        load_clause(*e, h, part);
        PhClauseRun(*e);
        e->sound_frames = 0;
        const uint16_t end = VTM_FLUSH;
        VtmPipeWrite(k, &end, 1);
        restart();
    };
    restart();
    int i = 1;
    while (i < clause.count) {
        uint16_t word[256];
        uint16_t ms[256], pitch[256];
        int n = 0;
        while (i < clause.count && clause.code[i] != SYM_WORD && !(clause.code[i] >= SYM_COMMA && clause.code[i] <= 118) &&
               n < 256) {
            word[n] = clause.code[i];
            ms[n] = clause.duration[i];
            pitch[n] = clause.pitch[i];
            ++n;
            ++i;
        }
        ++i;
        uint16_t out[600];
        const int m = PhSyllabify(word, n, out, 600);
        // Walk the output in word order, pairing the symbols back with their values.
        int src = 0;
        for (int j = 0; j < m; ++j) {
            // 108 separates syllables in the output and has no counterpart in the input, so it
            // must not advance src.
            if (out[j] == 108) {
                if (part.count > 1) speak();
                continue;
            }
            // Leaves one place free for the closing comma that speak adds; symbols beyond that are
            // dropped, but src still moves on.
            if (part.count < kPhClauseMax - 1) {
                part.code[part.count] = out[j];
                part.duration[part.count] = src < n ? ms[src] : 0;
                part.pitch[part.count] = src < n ? pitch[src] : 0;
                ++part.count;
            }
            ++src;
        }
        if (part.count > 1) speak();
    }
}

}  // namespace tts
