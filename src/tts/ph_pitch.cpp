// Intonation: the pitch commands of a clause (steps, impulses, sung targets), and the
// per-frame pitch contour built from them.
#include "ph_engine.h"

namespace tts {

namespace {

// Turns a clause's segments into a pitch contour in two stages. PhIntonation walks e.seg once and
// leaves timed commands whose value alone tells their kind: 2000 and up is a sung target, 0 a
// reset, any other even value a lasting step and an odd value a short impulse. PhPitchStep then
// runs once a frame, takes the commands as they fall due, smooths their sum and writes period,
// phoneme and duration into e.out. PhIntonation must therefore finish before a clause's first
// step, and pitch_marker must be -1 or -2 at that step to restart the walks. Pitch is held in
// tenths of Hz.
const int16_t kNotes[38] = {40,   640,  678,  718,  761,  806,  854,  905,  959,  1016, 1076, 1140, 1208,
                            1280, 1356, 1437, 1522, 1613, 1709, 1810, 1918, 2032, 2152, 2280, 2416, 2560,
                            2712, 2874, 3044, 3226, 3418, 3620, 3836, 4064, 4304, 4560, 4832, 5120};
// Indexed by the stresses counted so far, so later stresses get a smaller push: the first primary
// stress sums to 210 + 71 = 281, the second to 90 + 71 = 161.
const int16_t kStressStep[5] = {210, 90, 60, 40, 0};
const int16_t kStressImpulse[4] = {1, 71, 31, 281};
const int16_t kPerturbation[kPhonemeCount] = {
    50,  100, 60, 40,  20,  0,   0,   0,   0,   20,  0,   30,  50,  60,  100, 50,  100, 30,  60,
    100, 60,  0,  30,  80,  60,  60,  0,   0,   200, 0,   0,   -50, -50, -50, 0,   -50, -50, 300,
    -50, 300, -50, 300, -50, 300, -50, 300, -50, 300, -50, 300, -50, -10, 0,   0,   300, -50, -10};
// One period of the jitter sine, peak 164.
const int16_t kSine[64] = {164,  163,  161,  158,  154,  148,  141,  132,  123,  112,  100,  86,   72,
                           56,   38,   20,   0,    -20,  -38,  -56,  -72,  -86,  -100, -112, -123, -132,
                           -141, -148, -154, -158, -161, -163, -164, -163, -161, -158, -154, -148, -141,
                           -132, -123, -112, -100, -86,  -72,  -56,  -38,  -20,  0,    20,   38,   56,
                           72,   86,   100,  112,  123,  132,  141,  148,  154,  158,  161,  163};

bool vowel(int c) { return PhFeat(c) & F_VOWEL; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void add_command(PhEngine& e, int32_t value, int32_t delay) {
    if (e.npc >= 299) return;
    // Times are relative to the previous command, and pc_running holds the frames from that
    // command to the current segment's start. With 30 frames run and a delay of 5 the time is 35
    // and pc_running becomes -5, so after a 20-frame segment it stands at 15.
    int32_t t = e.pc_running + delay;
    if (t < 0) t = 0;
    if (t > 65535) t = 65535;
    e.pc_value[e.npc] = static_cast<int16_t>(clampi(value, -32768, 32767));
    e.pc_time[e.npc] = static_cast<uint16_t>(t);
    ++e.npc;
    e.pc_running = -delay;
}

}  // namespace

void PhIntonation(PhEngine& e) {
    e.npc = 0;
    e.pc_running = 0;
    int32_t h = 0, H = 0, s = 0;
    bool rise = false, fall = false;
    int user = 0;
    bool user_bad = false;
    const bool q = e.clause_type == 3;
    for (int k = 0; k < e.nseg; ++k) {
        PhSegment& sg = e.seg[k];
        const int c = sg.code;
        const uint32_t F = sg.flags, bnd = F & SF_BOUNDARY;
        const int32_t dur = sg.dur;
        if (e.mode == 4 || e.mode == 5) {
            if (sg.user_pitch) add_command(e, 2000 + sg.user_pitch, 0);
            e.pc_running += dur;
            continue;
        }
        // The gesture flags sit on the phoneme that followed the mark, which may be a consonant,
        // so they are held here until the next vowel can use them.
        if (F & SF_RISE) rise = true;
        if (F & SF_FALL) fall = true;
        if (e.mode != 1 && e.mode != 3) {
            e.pc_running += dur;
            continue;
        }
        // Mode 3: the next user command (raw value v) becomes 10 v - offset.
        auto user_cmd = [&](int32_t offset, bool impulse, int32_t& delay) -> int32_t {
            int32_t v = 0, ms = 0;
            if (user < e.nuser) {
                v = e.user_value[user];
                ms = e.user_ms[user++];
            }
            // The offsets undo the bases added by PhClauseScan and fix the parity. A rise of 5
            // arrives as 205 and gives 2050 - 1998 = 52, an even step; a stress of 5 arrives as
            // 1005 and gives 10050 - 9999 = 51, an odd impulse.
            int32_t out = 10 * v - offset;
            // One value outside 1..1999 sets user_bad, after which the remaining user commands of
            // the clause get the smallest impulse (1) or step (2).
            if (user_bad || out < 1 || out > 1999) {
                user_bad = true;
                out = impulse ? 1 : 2;
            }
            delay = ms * 10 / 64;
            return out;
        };
        if (vowel(c)) {
            const uint32_t st = F & SF_STRESS;
            if (rise) {
                rise = false;
                if (e.mode == 1) {
                    h = e.hat_rise;
                    if (q) h /= 2;
                    // Clearing the two low bits and setting bit 1 keeps the value even and above
                    // zero, so it is read as a step and not as an impulse or a reset: 200 becomes
                    // 202, and 0 becomes 2.
                    h = (h & 0x3FFC) | 2;
                    add_command(e, h, (F & SF_FALL) ? -13 : 0);
                } else {
                    int32_t d = 0;
                    h = user_cmd(1998, false, d);
                    add_command(e, h, d);
                }
                H += h;
            }
            if (st == 1 || st == 3) {
                int32_t value, delay;
                if (e.mode == 1) {
                    value = kStressStep[s < 4 ? s : 4] + kStressImpulse[st];
                    if (q) value /= 2;
                    // The push starts 9 frames before a vowel that also falls or ends a sentence,
                    // otherwise a quarter of the way into it. An emphatic one starts with the
                    // vowel.
                    delay = (F & SF_FALL) || (bnd & 0x100) ? -9 : dur / 4;
                    if (st == 3) delay = 0;
                } else {
                    value = user_cmd(9999, true, delay);
                }
                int32_t g = e.stress_rise;
                if (st == 3 && g < 16) g = 16;
                // stress_rise scales in 32nds, and the low bit is forced on to make the command an
                // impulse. With a rise of 16 an emphatic first stress gives (210 + 281) * 16 / 32
                // = 245.
                add_command(e, (value * g / 32) | 1, delay);
                if (s < 5) ++s;
            }
            if (fall) {
                fall = false;
                int32_t f, delay;
                if (e.mode == 1) {
                    delay = dur - 25 > 4 ? dur - 25 : 4;
                    int32_t a;
                    // The vowel's own boundary decides how far the fall goes below the starting
                    // level. Without a deciding boundary the loop looks ahead: a coming rise or
                    // phrase end cancels the extra depth, and an unstressed vowel on the way
                    // delays the fall to 8 frames before this vowel's end.
                    if (bnd == 0xA0) a = 0;
                    else if (bnd == 0xE0) a = 120;
                    else if (bnd == 0x120) a = 80;
                    else if (bnd >= 0xC0) a = 212;
                    else {
                        a = 212;
                        for (int j = k + 1; j < e.nseg; ++j) {
                            const PhSegment& x = e.seg[j];
                            if (x.flags & SF_RISE) {
                                a = 0;
                                break;
                            }
                            if (!vowel(x.code)) continue;
                            if (!(x.flags & SF_STRESS)) delay = dur - 8;
                            const uint32_t xb = x.flags & SF_BOUNDARY;
                            if (xb == 0xA0) {
                                a = 0;
                                break;
                            }
                            if (xb > 0xA0) {
                                a = xb == 0x120 ? 80 : 150;
                                break;
                            }
                        }
                    }
                    f = a * e.assertiveness / 4096;
                    if (q) f /= 2;
                    // The fall takes back the rise h and goes on by the even extra part. With h =
                    // 202, a = 212 and assertiveness 4096 the step is -414, which leaves H at
                    // -212.
                    f = (f & 0x3FFE) + h;
                } else {
                    f = user_cmd(3998, false, delay);
                }
                add_command(e, -f, delay);
                H -= f;
            }
            const bool falling_stressed = st != 0 && (F & SF_FALL);
            // These values are odd, so a comma or question vowel ends with two upward impulses and
            // its lasting level stays as it was.
            if (bnd == 0xE0) {
                add_command(e, 171, dur - 10);
                add_command(e, 201, dur);
            } else if (bnd == 0x120) {
                add_command(e, 181, dur - 13);
                add_command(e, 251, dur);
            }
            if (!falling_stressed) {
                // This gives a small downward impulse near a sentence's end. At assertiveness
                // 4096, -20 | 1 is -19, still odd.
                if (bnd == 0x100 || bnd == 0x140) add_command(e, (e.assertiveness * -20 / 4096) | 1, dur - 16);
                else if (bnd == 0x120) {
                    add_command(e, 181, dur - 13);
                    add_command(e, 251, dur);
                } else if (bnd == 0xE0) {
                    add_command(e, 71, dur - 10);
                    add_command(e, 101, dur);
                }
            }
        } else if (c == SIL) {
            // The steps summed in H are undone at a pause, so the next stretch starts from the
            // plain baseline.
            if (H != 0 && e.npc > 0) {
                add_command(e, -H, 0);
                H = 0;
            }
            if (k > 0) s = 1;
            // Bit 0x100 is set for period, question and exclamation boundaries. After one of these
            // the 0 command also restarts the declination, and the next stress is again the
            // largest; after other pauses s restarts at 1.
            if (k > 0 && (e.seg[k - 1].flags & 0x100)) {
                add_command(e, 0, 0);
                H = 0;
                s = 0;
            }
        }
        e.pc_running += dur;
        // 5. A release after a plosive before silence.
        if ((c == P || c == B || c == T || c == D || c == K || c == G) && k + 1 < e.nseg && e.seg[k + 1].code == SIL &&
            e.nseg < kPhListMax) {
            // The tail moves up one place, which overwrites the uncounted silence after the end; a
            // blank segment is put back there once nseg has grown.
            for (int j = e.nseg; j > k + 1; --j) e.seg[j] = e.seg[j - 1];
            PhSegment rel = sg;
            rel.code = static_cast<uint16_t>(c == T || c == D || (k > 0 && e.seg[k - 1].code < 5) ? IX : AX);
            // The copied boundary bits let the silence that follows still see the sentence end
            // through the inserted release.
            rel.flags = sg.flags + SF_INSERTED;
            rel.dur = 4;
            rel.user_ms = 0;
            rel.user_pitch = 0;
            e.seg[k + 1] = rel;
            ++e.nseg;
            e.seg[e.nseg] = PhSegment{};
            e.pc_running += 4;
            // The release has a vowel code, so visiting it would repeat the stress and boundary
            // commands of a vowel. Its 4 frames are already in pc_running.
            ++k;
        }
    }
}

// ------------------------------------------------------------------ the contour

namespace {

void apply_target(PhEngine& e, int32_t n) {
    PhEngine::Pitch& p = e.pitch;
    if (n > 37) {
        p.glide_target = clampi(n * 10, 500, 5121);
        p.vibrato = false;
        // The slope counts quarter units a frame and is rounded away from zero, so that the glide
        // arrives within len frames. From 1200 to 1250 in 30 frames d is 200 and the slope 7,
        // which covers 52 by the last frame.
        int32_t d = 4 * (p.glide_target - p.f0);
        int32_t len = p.segi + 1 < e.nseg ? e.seg[p.segi + 1].dur : 0;
        if (len == 0) len = 8;
        p.glide_slope = d >= 0 ? (d + len - 1) / len : -((-d + len - 1) / len);
    } else {
        p.glide_target = kNotes[n < 0 ? 0 : n];
        p.vibrato = true;
        // A quarter of the gap in quarter units is a sixteenth of it a frame, so a note takes
        // about 16 frames to reach, whatever the interval.
        p.glide_slope = (p.glide_target - p.f0) / 4;
    }
    p.glide_start = p.f0;
    p.glide_acc = 0;
    p.gliding = true;
}

void apply_command(PhEngine& e, int32_t v) {
    PhEngine::Pitch& p = e.pitch;
    if (v >= 2000) {
        apply_target(e, v - 2000);
    } else if (v == 0) {
        p.decl = 0;
        p.steps = 0;
    } else if ((v & 1) == 0) {
        p.steps += v;
        // A downward step cuts off a running impulse, so the fall is not masked by it.
        if (v < 0) p.impulse_left = -1, p.impulse = 0;
    } else {
        p.impulse = 2 * v;
        // An impulse replaces the one before it. Its life is 16 frames at quickness 1300 and 11 at
        // 2580.
        p.impulse_left = 16 - (e.quickness - 1300) / 256;
    }
}

bool voiceless(int c) { return !(PhFeat(c) & F_VOICED); }

int walk_offset(const PhEngine& e, int i) {
    if (i >= e.nseg) return 0;
    const uint32_t f = PhFeat(e.seg[i].code);
    // The result is how many frames past a segment's end the pitch walk stays in it: 5 for a
    // voiceless plosive, 2 for a voiced sound before a voiceless one.
    if (!(f & F_VOICED)) return (f & F_PLOSIVE) ? 5 : 0;
    if (i + 1 < e.nseg && voiceless(e.seg[i + 1].code)) return 2;
    return 0;
}

void enter_segment(PhEngine& e, int i) {
    PhEngine::Pitch& p = e.pitch;
    if (i >= e.nseg) return;
    int32_t v = kPerturbation[e.seg[i].code];
    if (!(e.seg[i].flags & SF_STRESS)) v /= 2;
    // Voiced values go through both filter stages and decay; voiceless ones join at the second
    // stage and so act sooner.
    if (PhFeat(e.seg[i].code) & F_VOICED) p.pert_voiced = v;
    else p.pert_voiceless = v;
    p.logged_new = true;
}

bool glottal_point(const PhEngine& e, int i) {
    if (i < 0 || i >= e.nseg) return false;
    const int c = e.seg[i].code;
    const int n = i + 1 < e.nseg ? static_cast<int>(e.seg[i + 1].code) : static_cast<int>(SIL);
    if (c == TX || c == Q || n == TX || n == Q) return true;
    if (i + 1 >= e.nseg) return false;
    const PhSegment& x = e.seg[i + 1];
    if (!vowel(x.code) || x.code == YU) return false;
    const uint32_t pos = x.flags & SF_SYLLPOS;
    // Positions 0 and 8 are the only and the first syllable of a word, so the checks below concern
    // a vowel that opens a word.
    if (pos != 0 && pos != 8) return false;
    const uint32_t B = e.seg[i].flags & SF_BOUNDARY;
    if (B < 0x60) return false;
    const uint32_t xs = x.flags & SF_STRESS;
    const uint32_t fc = PhFeat(c);
    if ((fc & F_CONS) && !(fc & F_PLOSIVE) && c != DX && (xs & 1)) return true;
    if (c == x.code && (xs & 1)) return true;
    if (vowel(c) && B >= 0xA0) return true;
    return false;
}

}  // namespace

void PhPitchStep(PhEngine& e) {
    PhEngine::Pitch& p = e.pitch;
    const bool sung = e.mode == 4 || e.mode == 5;
    if (e.pitch_marker == -2) {
        p.top = 1070 + e.baseline_fall / 2;
        p.floor = 1070 - e.baseline_fall / 2;
        // The filter states are kept in eighths, so that small moves are not lost to integer
        // division.
        p.s1 = p.s2 = p.top * 8;
        p.f0 = p.top;
        p.glide_target = p.top;
        p.impulse = 0;
        p.impulse_left = -1;
        p.steps = 0;
        p.jit1 = p.jit2 = p.vib = 0;
        p.gactive = -200;
        p.Q = (e.speaker[28] + 100) * 15;
        p.Qc = 16384 - p.Q;
        e.pitch_marker = -1;
    }
    if (e.pitch_marker == -1) {
        p.top = 1070 + e.baseline_fall / 2;
        p.floor = 1070 - e.baseline_fall / 2;
        if (e.paragraph) p.top += 120, p.floor += 70;
        p.s1 = p.s2 = p.top * 8;
        p.decl = 0;
        p.steps = 0;
        p.gliding = false;
        p.segi = 0;
        // A slower filter lags more, so the segment walk starts further ahead: Q = 3000 gives a
        // lead of 1 frame, Q = 1500 gives 7.
        const int32_t a = 12 - p.Q / 256;
        p.segframe = a;
        p.cmdi = 0;
        p.cmd_frames = sung ? 0 : a / 2;
        p.offset = walk_offset(e, 0);
        enter_segment(e, 0);
        p.gseg = 0;
        p.gframe = -1;
        p.gpending = glottal_point(e, 0) ? (e.nseg > 0 ? e.seg[0].dur - 1 : -1) : -1;
        e.pitch_marker = 0;
    }
    // 2. Due commands.
    ++p.cmd_frames;
    // Subtracting the time, not clearing the counter, keeps later commands on schedule. The loop
    // lets commands with time 0 take effect in the same frame.
    while (p.cmdi < e.npc && p.cmd_frames >= e.pc_time[p.cmdi]) {
        p.cmd_frames -= e.pc_time[p.cmdi];
        apply_command(e, e.pc_value[p.cmdi]);
        ++p.cmdi;
    }
    // 3. Baseline and impulse.
    const int32_t baseline = p.top - p.decl;
    // The baseline sinks by one unit a frame until it reaches the floor.
    if (baseline > p.floor) ++p.decl;
    if (p.impulse_left >= 0 && --p.impulse_left < 0) p.impulse = 0;
    // 4. The pitch state's segment walk (ahead of the frame loop) and the glottal walk.
    ++p.segframe;
    p.logged_new = false;
    while (p.segi < e.nseg && p.segframe >= e.seg[p.segi].dur + p.offset) {
        p.segframe -= e.seg[p.segi].dur;
        ++p.segi;
        p.offset = walk_offset(e, p.segi);
        enter_segment(e, p.segi);
    }
    ++p.gframe;
    if (p.gseg < e.nseg && p.gseg >= 0 && p.gframe >= e.seg[p.gseg].dur) {
        const int32_t len = e.seg[p.gseg].dur;
        p.gframe -= len;
        // An event at the end of the ending segment becomes frame 0 of the new one; an
        // older one is dropped.
        p.gactive = p.gactive == len - 1 ? 0 : -200;
        ++p.gseg;
        p.gpending = glottal_point(e, p.gseg) ? e.seg[p.gseg].dur - 1 : -1;
    }
    // A pending segment gets two events, one at frame 8 and one at its last frame.
    if (p.gpending >= 0 && (p.gframe == 8 || p.gframe == p.gpending)) {
        p.gactive = p.gframe;
        if (p.gframe == p.gpending) p.gpending = -1;
    }
    // 5. The contour.
    if (!sung) {
        const int32_t target = p.impulse + baseline + p.steps + p.pert_voiced;
        p.pert_voiced = p.pert_voiced * 16064 / 16384;
        // Each stage moves Q/16384 of the way to its input, about 18% a frame at Q = 3000. The
        // products are formed in 64 bits before the division.
        p.s1 = static_cast<int32_t>((8LL * p.Q * target + static_cast<int64_t>(p.Qc) * p.s1) / 16384);
        p.s2 = static_cast<int32_t>((static_cast<int64_t>(p.Q) * (p.s1 + 8 * p.pert_voiceless) +
                                     static_cast<int64_t>(p.Qc) * p.s2) /
                                    16384);
        p.f0 = p.s2 / 8;
    } else if (p.gliding) {
        p.glide_acc += p.glide_slope;
        int32_t f = p.glide_start + p.glide_acc / 4;
        if ((p.glide_slope >= 0 && f >= p.glide_target) || (p.glide_slope < 0 && f <= p.glide_target)) {
            f = p.glide_target;
            p.gliding = false;
        }
        p.f0 = f;
    } else {
        p.f0 = p.glide_target;
    }
    int32_t f0 = p.f0;
    if (sung && p.vibrato) {
        // The phase wraps at 4096 and 64 units make one table entry, so a vibrato cycle lasts
        // about 25 frames and swings by 20 units either way.
        p.vib = (p.vib + 165) % 4096;
        f0 += kSine[p.vib / 64] / 8;
    }
    // 6. Glottal dip.
    int32_t d = p.gframe - p.gactive;
    if (d < 0) d = -d;
    e.pitch.dip = 0;
    if (p.gactive > -200 && d < 8) {
        // The dip is 550 at the event and shrinks by 70 a frame to 60 at distance 7.
        f0 -= 550 - 70 * d;
        if (d < 6) e.pitch.dip = 6 - d;
    }
    // 7. Limits, voice scaling and jitter.
    f0 = clampi(f0, 500, 5121);
    if (!sung) {
        // Pitch 1200 maps to average_pitch, and pitch_range scales the distance from it, with 4096
        // as unity.
        f0 = static_cast<int32_t>(static_cast<int64_t>(e.pitch_range) * (f0 - 1200) / 4096) + e.average_pitch;
        p.jit1 = (p.jit1 + 43) % 4096;
        p.jit2 = (p.jit2 + 97) % 4096;
        f0 += (kSine[p.jit1 / 64] + kSine[p.jit2 / 64]) / 32;
        // Jitter can push the value past the limits again, and the division below needs a positive
        // pitch.
        f0 = clampi(f0, 500, 5121);
    } else if (e.mode == 4) {
        f0 = f0 * 4190 / 4096;
    }
    e.out[FW_PERIOD] = static_cast<uint16_t>(400000 / f0);
    const int si = p.segi < e.nseg ? p.segi : (e.nseg > 0 ? e.nseg - 1 : 0);
    const PhSegment& cur = e.nseg > 0 ? e.seg[si] : e.seg[0];
    // logged_new is cleared before the walk, so a phone is logged only on a frame where the walk
    // enters a segment.
    if (p.logged_new && e.h && p.segi < e.nseg) {
        TtsKernel* k = e.h->kernel;
        const bool outphon = k->log_flags & 32;
        if (outphon || TtsSwitch(k, 0x2000, 0x8)) PhLogPhone(e.h, cur.code, cur.dur * 644 / 100, f0 / 10, outphon);   // 6.44 ms a frame
    }
    e.out[FW_PHONEME] = cur.code;
    e.out[FW_DURATION] = cur.dur;
}

}  // namespace tts
