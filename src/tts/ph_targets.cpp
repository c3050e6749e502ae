// Segment targets and the transitions of parameter tracks 1 to 16: targets from the voice
// sex's acoustic tables (with neighbour and point-list entries), context shifts, onset and
// offset transitions with the locus rule, and the source settings (bursts, aspiration,
// closure voicing).
#include "ph_engine.h"

namespace tts {

namespace {

// 16384 / k, k = 1..25 (entry 0 as 1).
const int32_t kWeight[26] = {16384, 16384, 8192, 5461, 4096, 3276, 2730, 2340, 2048, 1820, 1638, 1489, 1365,
                             1260,  1170,  1092, 1024, 964,  910,  862,  819,  780,  745,  712,  682,  655};
// Kinds of tracks 1..16.
const int kKind[17] = {0, 3, 3, 3, 1, 4, 4, 4, 0, 0, 2, 2, 2, 2, 2, 2, 2};
// One value per table row, used for codes that are not phonemes and for segments whose neighbours
// have no value to lend either.
const int16_t kDefaults[kPhRows] = {600, 1600, 2600, 50, 150, 250, 0};

bool vowel(int c) { return PhFeat(c) & F_VOWEL; }
int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
// The result is a step per frame and is rounded towards zero, so n steps may fall short of diff:
// 80 over 5 frames gives 80 * 3276 / 16384 = 15, not 16. Callers that need a ramp to end at
// exactly zero therefore start it at n times the step instead of at diff.
int32_t spread(int32_t diff, int32_t n) {
    // A difference divided over n frames: the weight table up to 25 frames, plain division above.
    if (n <= 0) return diff;
    if (n <= 25) return static_cast<int32_t>(static_cast<int64_t>(diff) * kWeight[n] / 16384);
    return diff / n;
}
// Tracks without a table row give -1, which must not reach raw() as an index. target_of and
// PhSegmentSetup test for it, and locus_rule lets in tracks 1 to 3 alone.
int row_of(int track) {
    switch (track) {
    case 1: return ROW_F1;
    case 2: return ROW_F2;
    case 3: return ROW_F3;
    case 5: return ROW_B1;
    case 6: return ROW_B2;
    case 7: return ROW_B3;
    case 8: return ROW_AV;
    default: return -1;
    }
}

// An index outside the clause yields a default segment, so callers can ask for i - 2 or i + 2
// without a range check of their own. Index nseg itself still counts as inside.
const PhSegment& seg_at(const PhEngine& e, int i) {
    static const PhSegment silence{};
    return i >= 0 && i <= e.nseg ? e.seg[i] : silence;
}

const PhAcoustics& tables(const PhEngine& e) { return kPhAcoustics[e.sex == 1 ? 1 : 0]; }

// The entry comes back undecoded: -1 refers to the neighbours, and -2 and below name a point list.
int16_t raw(const PhEngine& e, int row, int code) {
    if (!PhIsPhoneme(code)) return kDefaults[row];
    return tables(e).target[row][code];
}

// A point list's first value.
int32_t point_first(int16_t v) {
    // Entry -2 is list 0, entry -5 is list 3. An entry outside the tables gives 0.
    const int idx = -2 - v;
    if (idx < 0 || idx >= kPhPointsCount) return 0;
    return kPhPoints[kPhPointStart[idx]];
}

// The value of a row for a segment, following -1 entries to the neighbours.
int32_t row_value(const PhEngine& e, int row, int i) {
    int16_t v = raw(e, row, seg_at(e, i).code);
    if (v == kPhNeighbour) {
        // The following sound is asked first, then the one after it, then the preceding one. A
        // neighbour's entry may itself be a point list, whose first value is then used below.
        const int order[3] = {i + 1, i + 2, i - 1};
        for (int j : order) {
            const int16_t w = raw(e, row, seg_at(e, j).code);
            if (w != kPhNeighbour) {
                v = w;
                break;
            }
        }
        if (v == kPhNeighbour) return kDefaults[row];
    }
    if (v < -1) return point_first(v);
    return v;
}

// Class 4 stands for no vowel: locus_rule requires it of its consonant, and codes that are not
// phonemes get it too. Classes 1, 2, 3 and 5 are treated as vowels.
int vowel_class(int code) { return PhIsPhoneme(code) ? kPhClass[code] : 4; }

// A point list's last value.
int32_t point_last(int16_t v) {
    const int idx = -2 - v;
    if (idx < 0 || idx >= kPhPointsCount) return 0;
    int k = kPhPointStart[idx];
    int32_t last = kPhPoints[k++];
    // A list is its first value, then pairs of time and value, ended by -32768. For 500, 40, 620,
    // -1, 700 the first value is 500 and the last is 700.
    while (k + 1 < kPhPointsCount && kPhPoints[k] != -32768) {
        last = kPhPoints[k + 1];
        k += 2;
    }
    return last;
}

}  // namespace

// Converts a time t in a segment of inherent length to a frame of the segment as spoken, where q
// is the spoken length over the inherent one and 16384 means 1. The time is measured from the
// middle, and that distance is scaled by the mean of q and 1, so it changes less than the segment
// does. With inherent 20, t = 50 falls on frame 7 at full length and on frame 3 at half length.
int PhTransitionTime(int t, int inherent, int q) {
    const int32_t a = 10 * t + 5;
    const int32_t h = 71 * inherent / 2;
    const int32_t s = static_cast<int32_t>(static_cast<int64_t>(q) * h / 16384);
    // b is the distance to the nearer end, so both halves share the same calculation.
    const int32_t b = a <= h ? a : 71 * inherent - a;
    const int32_t w = (q + 16384) / 2;
    int32_t m = static_cast<int32_t>(static_cast<int64_t>(h - b) * w / 16384);
    // The limit keeps a time from landing beyond the ends of the scaled segment.
    if (m > s) m = s;
    const int32_t e = s - m;
    if (a <= h) return (e > 71 ? e : 71) / 64;
    // In the second half the distance is laid off after the middle: s + m, written as 2 * s - e.
    // With inherent 20 at half length, t = 100 gives 576, which is frame 9. Neither half returns
    // less than 1.
    const int32_t r = 2 * s - e;
    return (r > 71 ? r : 71) / 64;
}

namespace {

// The target of a track for segment i.
int32_t target_of(const PhEngine& e, int track, int i) {
    // Tracks 4, 9 and 16 follow fixed rules, 10 to 15 come from the amplitude table, and the rest
    // from their table row with corrections. The corrections for F2 and F3 by context are added in
    // target_in_context, not here.
    const PhSegment& s = seg_at(e, i);
    const int c = s.code;
    const uint32_t f = PhFeat(c);
    switch (track) {
    case 4: return (f & F_NASAL) ? 400 : 290;
    case 9:
        if (c == HX) return vowel_class(seg_at(e, i + 1).code) == 1 ? 53 : 60;
        return 0;
    case 16: {
        // This test stands first so that HX and inserted segments get 20 whatever their other
        // features say.
        if (c == HX || (s.flags & SF_INSERTED)) return 20;
        if (f & F_OBSTR) {
            if (!(f & F_VOICED)) return 7;
            if (f & F_PLOSIVE) return 40;
            // A voiced obstruent that is not a plosive takes the plosives' 40 beside JH and the
            // voiceless value elsewhere.
            return seg_at(e, i - 1).code == JH || seg_at(e, i + 1).code == JH ? 40 : 7;
        }
        if (f & F_NASAL) return 6;
        if (vowel_class(c) == 1) return e.front_tilt_flag ? 6 : 3;
        return 0;
    }
    default: break;
    }
    if (track >= 10 && track <= 15) {
        if (!PhIsPhoneme(c)) return 0;
        // The class of the vowel after the segment, else of the one before it (an r-coloured
        // vowel counts as back); no vowel on either side takes the row for any neighbour.
        const auto vclass = [&](int j) {
            const int k = vowel_class(seg_at(e, j).code);
            return k == 5 ? 3 : k;
        };
        int nb = vclass(i + 1);
        if (nb > 3) nb = vclass(i - 1);
        if (nb > 3) nb = 0;
        int16_t v = tables(e).amp[c][nb][track - 10];
        // A negative entry means there is no row for this vowel class; the row for any neighbour
        // is used, and 0 if that is negative too.
        if (v < 0) v = tables(e).amp[c][0][track - 10];
        return v < 0 ? 0 : v;
    }
    const int row = row_of(track);
    if (row < 0) return 0;
    int32_t v = row_value(e, row, i);
    if (track == 8) {
        // The order matters. The 0 for a plosive after an unvoiced sound and the 54 for HX replace
        // what came before, including the 7 taken off an inserted segment, while the 4 for missing
        // stress still comes off afterwards: such an HX ends at 50, and the plosive's -4 is
        // brought back to 0.
        if (s.flags & SF_INSERTED) v -= 7;
        if ((f & F_PLOSIVE) && !(PhFeat(seg_at(e, i - 1).code) & F_VOICED)) v = 0;
        if (c == HX && (PhFeat(seg_at(e, i - 1).code) & F_VOICED) && !(s.flags & 1)) v = 54;
        if (!(s.flags & SF_STRESS)) v -= 4;
        if (v < 0) v = 0;
    }
    // The corrections use the raw neighbours of the segment, so the target of one segment changes
    // when a sound is inserted beside it.
    if (track == 1 && (f & F_OBSTR) && !(f & F_CLOSURE) && (PhFeat(seg_at(e, i - 1).code) & F_SYLL)) v += 40;
    if (track == 6 && (c == N || c == EN) && vowel_class(seg_at(e, i + 1).code) != 1) v += 60;
    if (track == 7 && (c == N || c == EN || c == NX) &&
        ((PhPlaceOf(seg_at(e, i + 1).code) & P_FRONTGLIDE) || (PhPlaceOf(seg_at(e, i - 1).code) & P_HIGHFRONT)))
        v = 1600;
    return v;
}

// The range test relies on the phoneme codes from IY to AE being consecutive.
bool front(int c) { return (c >= IY && c <= AE) || c == IX; }

}  // namespace

// The F2/F3 shift of a segment by its neighbours, limited to -400..400.
int32_t PhContextShift(const PhEngine& e, int track, int i, int variant) {
    // variant is the place in a point list: 0 for the first value or a plain target, then 1, 2 and
    // so on for the later points. This lets a shift grow during a gliding vowel.
    const PhSegment& cseg = seg_at(e, i);
    const int c = cseg.code;
    const int p = seg_at(e, i - 1).code, n = seg_at(e, i + 1).code;
    int32_t shift = 0;
    if (!vowel(c)) return 0;
    if (track == 3) {
        if (c != RR && (p == W || p == R || p == RX || n == W || n == R || n == RX)) shift = -150;
    } else if (track == 2) {
        if (n == LX) {
            if (front(c)) shift = -150;
            // Before LX the first value keeps its shift so far, the next point goes down by 250
            // and all later ones by 350.
            if (c == AY || c == OY) shift = variant == 1 ? -250 : variant > 1 ? -350 : shift;
        }
        // This replaces a shift from LX instead of adding to it, so a front vowel between L and LX
        // moves by 150, not 300.
        if ((p == W || p == L || p == LX) && front(c)) shift = -150;
        if (c == UW && (PhPlaceOf(p) & P_ALVEOLAR)) shift = 200;
        // Here the shift is added: UW between two alveolars collects 200 from each side, 400 in
        // all.
        if ((c == UW || (c == YU && variant > 0)) && (PhPlaceOf(n) & P_ALVEOLAR)) shift += 200;
        // Without stress the shift is half as large again, -150 becoming -225; 400 would become
        // 600, which the limit below cuts to 400. With stress, a boundary of 0xA0 or more halves
        // it instead.
        if (!(cseg.flags & SF_STRESS)) shift = c == YU && variant > 0 ? 400 : (shift / 2) * 3;
        else if ((cseg.flags & SF_BOUNDARY) >= 0xA0) shift /= 2;
    } else {
        return 0;
    }
    return clampi(shift, -400, 400);
}

namespace {

// Gives the target with the shift of variant 0. It is also what neighbours see of a segment, so
// both sides of a boundary are worked out from the same value.
int32_t target_in_context(const PhEngine& e, int track, int i) {
    int32_t v = target_of(e, track, i);
    if (track == 2 || track == 3) v += PhContextShift(e, track, i, 0);
    return v;
}

// The locus rule: boundary value and length for a consonant c next to vowel v, and for F2
// the extra jump towards a vowel on the consonant's other side (0 when none). False when no
// locus entry applies.
bool locus_rule(const PhEngine& e, int track, int ci, int vi, bool onset, int32_t& b, int32_t& n, int32_t& jump,
                int32_t& jump_len) {
    const int c = seg_at(e, ci).code, v = seg_at(e, vi).code;
    // The rule covers the three formants and needs a class 4 phoneme at ci and a vowel class at
    // vi. The outputs are not set when it fails, so callers use them after a true result only.
    if (track < 1 || track > 3 || !PhIsPhoneme(c) || kPhClass[c] != 4 || vowel_class(v) == 4) return false;
    int vc = vowel_class(v);
    const bool five = vc == 5;
    // Class 5 has no row of its own in the locus table and borrows that of class 3; five remembers
    // it for the percentage below.
    if (five) vc = 3;
    const PhLocus& L = tables(e).locus[c][vc - 1][track - 1];
    if (L.ms == 0) return false;
    // The percentage says how far the boundary lies from the locus towards the vowel: 0 is the
    // locus itself and 100 the vowel's value.
    int32_t P = L.percent;
    // Milliseconds become frames of 6.4 ms, rounded down: 45 ms gives 7.
    n = L.ms * 10 / 64;
    // The percentage moves halfway to 100, 40 becoming 70, so the consonant bends the vowel less.
    if (five && track >= 2 && !(PhPlaceOf(c) & (P_DENTAL | P_PALATAL))) P = P / 2 + 50;
    if (track == 2 && ((onset && (PhPlaceOf(v) & P_HIGHFRONT)) || (!onset && (PhPlaceOf(v) & P_FRONTGLIDE)))) {
        // Here it moves a quarter of the way to 100, 40 becoming 55, and the transition is
        // shortened, 7 frames becoming 5.
        P = P - P / 4 + 25;
        n = n / 2 + 2;
    }
    // The vowel's value next to the consonant: a gliding vowel (a point list) meets a
    // consonant after it with its last point, one before it with its first.
    int32_t vt = target_in_context(e, track, vi);
    const int16_t rv = raw(e, row_of(track), v);
    // vt was built on the list's first value, so the difference between last and first moves it to
    // the end of the glide while keeping the context shift.
    if (vi < ci && rv < -1) vt += point_last(rv) - point_first(rv);
    // With a locus of 1800, a vowel at 1200 and 50 percent, the boundary is 1500.
    b = L.locus + (vt - L.locus) * P / 100;
    jump = 0;
    jump_len = 0;
    // F2 of a short consonant between two vowels: the vowel's F2 near the consonant is drawn
    // towards the other vowel's (the more, the shorter the consonant). The track's boundary
    // is that of the drawn target less the jump, and the jump itself goes into the
    // second-formant modulation, which fades it out (or in) over 13 - d/4 frames.
    const int oi = ci + (ci - vi);
    // oi is the segment on the consonant's far side, whichever side the vowel is on. The drawing
    // needs a vowel there and a consonant shorter than 17 frames.
    const int32_t d = seg_at(e, ci).dur;
    if (track == 2 && vowel(seg_at(e, oi).code) && d < 17) {
        const int32_t other = target_in_context(e, track, oi);
        // For a consonant of 8 frames and an other vowel 800 higher, the jump is 8 * 800 * 460 /
        // 16384 = 179 over 11 frames. At 16 frames the jump has shrunk to 0.
        jump = (16 - d) * (other - vt) * 460 / 16384;
        jump_len = 13 - d / 4;
        // The jump is taken off again because the modulation adds it back. With locus 1800, vowel
        // 1200, 50 percent and a jump of 179, b is 1411, and both together start at 1590.
        b = L.locus + (vt + jump - L.locus) * P / 100 - jump;
    }
    return true;
}

// Adjusts the boundary value b and the length n in frames at a segment's start, which arrive as
// the mean of both targets and 5. The rules run in order and later ones override earlier ones.
// t.base, t.old_target and t.next_target must be set already, and for track 5 also the base of
// track 1. PhSegmentSetup limits both results afterwards.
void onset_transition(PhEngine& e, int track, int32_t& b, int32_t& n) {
    const int i = e.segi;
    const PhSegment& ps = seg_at(e, i - 1);
    const PhSegment& ss = seg_at(e, i);
    const int p = ps.code, s = ss.code;
    const uint32_t fp = PhFeat(p), fs = PhFeat(s);
    PhTrack& t = e.track[track];
    const int kind = kKind[track];
    const int32_t len = e.seglen;
    if (kind == 3) {
        if (fs & F_OPEN) {
            if (fs & F_APPROX) {
                n = 5;
                // b arrives as the mean of the two sides, so averaging it with the base puts it
                // three quarters of the way to this segment: most of the movement is left to the
                // sound before.
                if (!(fp & F_APPROX)) b = (b + t.base) / 2;
            } else {
                n = 7;
                if (fp & F_APPROX) {
                    // The opposite case: after an approximant the boundary lies near the
                    // approximant, and the movement happens in this segment. From 300 to 700 it
                    // starts at 400.
                    b = (b + t.old_target) / 2;
                    if (track == 1 && p == L) b += 80;
                    if (track >= 2 && p == R) n = 11;
                } else if (s == HX) {
                    b = (b + t.old_target) / 2;
                }
            }
        }
        if (s != SIL) {
            int32_t lb, ln, j = 0, jn = 0;
            // The locus of a consonant before this segment (the rule shapes a vowel's side of
            // the boundary; a consonant's own onset starts from the mean of the two targets).
            if (locus_rule(e, track, i - 1, i, true, lb, ln, j, jn)) b = lb, n = ln;
            if (j != 0) {
                // The jump fades out from the segment's start.
                if (jn > len) jn = len;
                if (jn > 0) {
                    e.f2_offset_step = spread(8 * j, jn);
                    // The offset is kept in eighths. Starting at jn times the rounded step, not at
                    // 8 * j, makes it arrive at exactly zero after jn frames.
                    e.f2_offset = jn * e.f2_offset_step;
                }
            }
            if (track == 1 && (fp & F_PLOSIVE) && !(fp & F_VOICED)) b += 100;
            // This replaces the length from the locus rule. For a plosive the formants move
            // through the whole segment, since they travel during the closure.
            if (fs & F_OBSTR) n = (fs & F_PLOSIVE) ? len : track == 1 ? 3 : 5;
            if (fs & F_NASAL) {
                // The murmur's resonances stand nearly still while the mouth is closed
                // (Fujimura 1962; Stevens 1998, ch. 9): F2 and F3 reach the nasal's target
                // within about 20 ms, and the change of place is heard in the vowel's
                // transitions and at the release. Spread over the whole murmur, they left an
                // m and an n that hardly differ.
                n = track == 1 ? 0 : 2;
                if ((s == N || s == EN) && vowel_class(p) == 1) {
                    if (track == 2) b -= (PhPlaceOf(p) & P_HIGHFRONT) ? 200 : 100;
                    if (track == 3) b -= 100;
                }
                if (s == M && track == 2 && (PhPlaceOf(p) & P_HIGHFRONT)) b -= 150;
            }
        } else {
            // Silence keeps the formants of the sound before it at its start and moves them over
            // its whole length. The first two segments begin at what follows instead.
            b = i < 2 ? t.next_target : t.old_target;
            n = len;
        }
        // Next to a vowel class the length follows onset_scale, where 16384 is 1: 7 frames at
        // 12288 become 5, plus 1. The added frame keeps the transition from vanishing, even for a
        // nasal's F1 with n = 0.
        if (!(fs & F_OBSTR) && vowel_class(p) != 4) n = n * e.onset_scale / 16384 + 1;
    } else if (kind == 0 || kind == 2) {
        const int32_t tgt = t.base;
        // The mean survives only if it is no more than 10 below the target and the sound before is
        // neither a plosive nor JH. Otherwise the track starts 10 below its target and rises.
        if (!(b >= tgt - 10 && !(fp & F_PLOSIVE) && p != JH)) b = tgt - 10;
        if (!(fs & F_OBSTR)) n = 3;
        if (track == 8) {
            if (p == SIL && (fs & F_VOICED)) n = 7, b -= 8;
            if (fp & F_OBSTR) b = tgt - ((fp & F_PLOSIVE) ? 5 : 4);
            if ((fs & F_NASAL) && (fp & F_VOICED)) n = 0;
        }
        if ((fs & F_VOICED) && (fp & F_NASAL)) n = 0;
        // Where the level would fall by more than 10 at the boundary, it starts 13 below the old
        // target instead. Silence fades it over 11 frames, except for track 8, which stops at
        // once.
        if (b < t.old_target - 10) {
            b = t.old_target - 13;
            if (s == SIL) n = 11;
            if (track == 8) n = 0;
        }
        // CH and JH build up slowly, from 30 below the target over all but two frames.
        if (track == 11 && (s == CH || s == JH)) b = tgt - 30, n = len - 2;
        // After a voiced sound that is no obstruent, silence and these fricatives begin with some
        // level on track 9, which dies away.
        if (track == 9 && (s == SIL || s == F || s == TH || s == S || s == SH) && (fp & F_VOICED) && !(fp & F_OBSTR)) {
            b = s == SIL ? 52 : 48;
            n = s == SIL ? 13 : 7;
        }
        if (track == 16) {
            n = 4;
            if (p == SIL) b = tgt;
            if (s == SIL) b = t.old_target;
            // This comes last for track 16 so that a closure on either side makes the value change
            // at once, whatever was chosen above.
            if ((fp | fs) & F_CLOSURE) n = 0;
        }
    } else if (kind == 4) {
        n = 6;
        // The base of track 1 is read here, so the tracks must be set up in ascending order. An F1
        // base of 640 widens the start by 80.
        if ((fs & F_VOICED) && !(fp & F_VOICED) && track == 5) n = 8, b = t.base + e.track[1].base / 8;
        if (!(fs & F_VOICED)) n = 3;
        if (p != SIL) {
            if (s == SIL) {
                // The widening beside silence is 100 for track 5, 50 for track 6 and nothing for
                // track 7.
                b = t.old_target + 50 * (7 - track);
                if (track == 5 && (ps.flags & SF_INSERTED) && !(PhFeat(seg_at(e, i - 2).code) & F_VOICED)) b = 260;
                n = 8;
            }
        } else {
            b = t.base + 50 * (7 - track);
            n = 8;
        }
        // These rules replace the ones above: after a nasal, track 5 starts 70 above its base and
        // takes 16 frames to come down.
        if (fp & F_NASAL) {
            b = t.base;
            if ((p == N || p == EN) && track == 6 && vowel_class(s) != 1) b += 60, n = 9;
            if (track == 5) b += 70, n = 16;
        }
        if (fs & F_NASAL) n = 0;
    } else if (kind == 1) {
        n = 0;
        // Track 4 moves only between a nasal and another sound; it glides from 400 over 13 frames
        // after the nasal, with the counterpart in offset_transition before one.
        if ((fp & F_NASAL) && !(fs & F_NASAL)) b = 400, n = 13;
    }
}

// The counterpart of onset_transition for the segment's end: n counts back from the last frame,
// and b is the value to reach there. It arrives as the mean of the final value and the next
// target, with n = 4. The return for track 8 below skips all later rules.
void offset_transition(PhEngine& e, int track, int32_t& b, int32_t& n) {
    const int i = e.segi;
    const PhSegment& ss = seg_at(e, i);
    const PhSegment& xs = seg_at(e, i + 1);
    const int s = ss.code, x = xs.code;
    const uint32_t fs = PhFeat(s), fx = PhFeat(x);
    PhTrack& t = e.track[track];
    const int kind = kKind[track];
    const int32_t len = e.seglen;
    if (kind == 3) {
        if (fs & F_OPEN) {
            n = 7;
            if (fs & F_APPROX) {
                n = 6;
                // The segment moves only a little towards its neighbour; the rest of the way is
                // covered by the neighbour's onset.
                if (!(fx & F_APPROX)) b = (b + t.base) / 2, n = 3;
            } else if (fx & F_APPROX) {
                b = (b + t.next_target) / 2;
                if (track == 3) n = 10;
                if (track == 1 && x == L) b += 80;
            } else if (x == HX) {
                b = (b + t.base) / 2;
            }
        }
        if (x != SIL) {
            int32_t lb, ln, j = 0, jn = 0;
            // The locus of a consonant after this segment (on a vowel only, as for the onset).
            if (locus_rule(e, track, i + 1, i, false, lb, ln, j, jn)) b = lb, n = ln;
            if (j != 0) {
                // The jump grows in over the segment's last frames.
                if (jn > len) jn = len;
                if (jn > 0) {
                    // The ramp starts from 0 at frame len - jn, again in eighths, so that the jump
                    // is complete where the consonant begins.
                    e.f2_ramp_step = spread(8 * j, jn);
                    e.f2_ramp = 0;
                    e.f2_ramp_start = len - jn;
                }
            }
            if (fs & F_OBSTR) {
                n = (fs & F_PLOSIVE) ? len : track == 1 ? 3 : 5;
                if ((fs & F_PLOSIVE) && !(fs & F_VOICED) && track == 1) b += 100;
            }
            if (fs & F_NASAL) {
                n = track == 1 ? 0 : 2;   // as at the onset: the murmur stands still
                if ((s == N || s == EN) && vowel_class(x) == 1) {
                    if (track == 2) b -= (PhPlaceOf(x) & P_FRONTGLIDE) ? 200 : 100;
                    if (track == 3) b -= 100;
                }
                if (s == M && track == 2 && (PhPlaceOf(x) & P_FRONTGLIDE)) b -= 150;
            }
        } else {
            // Before silence the formants stay put; the silence itself moves them in its onset.
            n = 0;
        }
        // offset_scale is 1600 below onset_scale, so transitions at the end come out slightly
        // shorter than at the start.
        if (!(fs & F_OBSTR) && vowel_class(x) != 4) n = n * e.offset_scale / 16384 + 1;
    } else if (kind == 1) {
        n = 0;
        if ((fx & F_NASAL) && !(fs & F_NASAL)) b = 400, n = x == EN ? 20 : 13;
    } else if (kind == 0 || kind == 2) {
        const int32_t nt = t.next_target;
        // The value at the end is kept from lying more than 10 below the next target.
        if (b < nt - 10) {
            b = nt - 10;
            if (s == SIL) n = 11;
        }
        if (track == 8) {
            // A b still below the next target means the next sound is stronger. Track 8 then holds
            // its level and leaves the rise to that sound's onset; the voiced fricatives and JH
            // named here are excepted.
            if (b < nt && s != V && s != DH && s != JH && s != ZH && s != Z) {
                n = 0;
                if ((fs & F_PLOSIVE) || s == CH) {
                    // A voiced plosive sinks to 3 below its base over its last 7 frames. For the
                    // others n stays 0, so b has no effect.
                    if (fs & F_VOICED) b = t.base - 3, n = 7;
                    else b = 0;
                    return;
                }
            }
            if ((fx & F_NASAL) && (fs & F_VOICED)) n = 0;
        }
        if (fs & F_NASAL) n = (fx & F_VOICED) && !(fx & F_OBSTR) && !(xs.flags & SF_INSERTED) ? 0 : 6;
        int32_t tt = t.base - 10;
        // The comparisons with P and Q use the order of the phoneme codes, as does x >= P below.
        if (s >= P && s <= Q) tt = t.base;
        if (s >= P) n = 2;
        if (b < tt) {
            // A fall of more than the margin is limited to a short drop at the end, leaving the
            // remainder to the next segment's onset.
            b = tt - 3;
            n = 3;
        } else if (!(track == 8 && !(tt > 0 && (xs.flags & SF_INSERTED)))) {
            // Before silence or an inserted segment the level tapers over 12 frames. Track 8 gets
            // this only if the next segment is inserted and tt is positive.
            if (x == SIL || (xs.flags & SF_INSERTED)) b = tt + 3, n = 12;
        }
        // Placed after the tapers, this cancels them when a code from P upwards follows, save for
        // track 8 in a nasal.
        if (x >= P && !(track == 8 && (fs & F_NASAL))) n = 0;
        if (track == 9) {
            if ((s == F || s == TH || s == S || s == SH) && (fx & F_VOICED) && !(fx & F_OBSTR)) b = 52, n = 6;
            if ((fs & F_SYLL) && x == SIL) b = 52, n = 20;
        }
        if (track == 16) {
            n = 4;
            if (x == SIL) b = t.base;
            if (s == SIL) b = nt;
            if ((fs | fx) & F_CLOSURE) n = 0;
            // This comes after the closure test and overrides it: a voiced sound other than a
            // nasal moves to 15 over the last 20 frames before silence.
            if ((fs & F_VOICED) && !(fs & F_NASAL) && x == SIL) b = 15, n = 20;
        }
    } else if (kind == 4) {
        n = 6;
        if ((fs & F_VOICED) && !(fx & F_VOICED) && track == 5) {
            // Speaker 0 gets twice the length for this widening of track 5.
            n = e.speaker[0] == 0 ? 16 : 8;
            b = t.base + e.track[1].base / 8;
        }
        if (!(fs & F_VOICED)) n = 3;
        if (s == SIL && x != SIL) b = t.next_target + 50 * (7 - track), n = 8;
        if (x == SIL) b = t.base + 50 * (7 - track), n = 8;
        // As at the onset, a nasal neighbour replaces the earlier choice, here with 100 instead of
        // 70 on track 5. The last test then keeps a nasal's own bandwidths still.
        if (fx & F_NASAL) {
            b = t.base;
            if ((x == N || x == EN) && track == 6 && vowel_class(s) != 1) b += 60, n = 9;
            if (track == 5) b += 100, n = 16;
        }
        if (fs & F_NASAL) n = 0;
    }
}

// Loads a point-list target into the track's breakpoints.
void target_points(PhEngine& e, int track, int list) {
    // Each breakpoint stores the frame at which a stretch ends and the slope leading to it.
    // old_target and next_target must be set before the call; the list's first value becomes
    // t.base, from which the onset and the slopes start.
    PhTrack& t = e.track[track];
    const int i = e.segi;
    const int c = seg_at(e, i).code;
    const int I = PhInherentFrames(c);
    // q is the spoken length over the inherent one with 16384 as 1, limited to just under 2.
    const int32_t q = static_cast<int32_t>(clampi(16384 * e.seglen / (I > 0 ? I : 1), 0, 32767));
    const bool formant = track <= 3;
    int idx = kPhPointStart[list];
    int32_t v = kPhPoints[idx++];
    // A formant's first value leans a tenth of the way towards the preceding target: 500 after 700
    // becomes 519. Later points lean towards the next target in the same way.
    if (formant) v += (t.old_target - v) * 1638 / 16384 + PhContextShift(e, track, i, 0);
    t.base = v;
    int32_t prev_t = 0, prev_v = v;
    t.bp_count = 0;
    int variant = 1;
    while (idx + 1 < kPhPointsCount && kPhPoints[idx] != -32768 && t.bp_count < 16) {
        const int16_t lt = kPhPoints[idx];
        int32_t val = kPhPoints[idx + 1];
        idx += 2;
        // A time of -1 stands for the segment's end; other times are scaled to the spoken length.
        int32_t time = lt == -1 ? e.seglen : PhTransitionTime(lt, I, q);
        if (time > e.seglen) time = e.seglen;
        // Times never run backwards. Two points on the same frame give a stretch of no length with
        // slope 0, and the following stretch starts from the later value.
        if (time < prev_t) time = prev_t;
        if (formant) val += (t.next_target - val) * 1638 / 16384 + PhContextShift(e, track, i, variant++);
        const int32_t dt = time - prev_t;
        const int32_t slope = dt == 0 ? 0 : spread(8 * (val - prev_v), dt);
        t.bp_time[t.bp_count] = time;
        t.bp_slope[t.bp_count] = slope;
        ++t.bp_count;
        prev_t = time;
        prev_v = val;
    }
    // The last point is stored as the target because the next segment reads it as old_target.
    t.target = prev_v;
    t.bp_next = 0;
    if (t.bp_count > 0) {
        // The first stretch is made current here, and bp_next already points at the second.
        t.next_time = t.bp_time[0];
        t.slope = t.bp_slope[0];
        t.bp_next = 1;
    }
}

// Lengths are in milliseconds; source_setup turns them into frames. 0 means no burst.
int burst_ms(int c) {
    switch (c) {
    case P:
    case B: return 7;
    case T:
    case D:
    case DZ: return 13;
    case K: return 14;
    case G: return 20;
    case CH: return 71;
    case JH: return 39;
    default: return 0;
    }
}

// A track has room for one hold, so a second call replaces the first.
void hold(PhTrack& t, int32_t end, int32_t value) {
    t.hold_end = end;
    t.hold_value = value;
}

// Puts holds over the finished tracks for three cases: the closure before a burst, the aspiration
// after a voiceless plosive, and a voiced burst consonant before an unvoiced sound. It reads the
// bases of tracks 5 and 6, so the track loop must be done.
void source_setup(PhEngine& e) {
    const int i = e.segi;
    const PhSegment& ps = seg_at(e, i - 1);
    const PhSegment& ss = seg_at(e, i);
    const PhSegment& xs = seg_at(e, i + 1);
    const int p = ps.code, s = ss.code, x = xs.code;
    const uint32_t fp = PhFeat(p), fs = PhFeat(s), fx = PhFeat(x);
    const int32_t len = e.seglen;
    if (fs & F_BURST) {
        // Rounded down to frames, P and B get 1, K gets 2 and CH gets 11.
        int32_t bl = burst_ms(s) * 10 / 64;
        // Before a nasal or plosive that shares a place bit, the burst is dropped and the closure
        // fills the whole segment.
        if (((fx & F_NASAL) || (fx & F_PLOSIVE)) && (PhPlaceOf(x) & PhPlaceOf(s) & 0x1f)) bl = 0;
        if (bl > 1) {
            // A burst of more than one frame loses one before an obstruent or in a segment under 8
            // frames; K then keeps 1.
            if ((fs & F_PLOSIVE) && (fx & F_OBSTR)) --bl;
            else if (len < 8) --bl;
        }
        int32_t closure = len - bl;
        // CH and JH close for at most 13 frames, so extra length goes to the noise after the
        // closure.
        if ((s == CH || s == JH) && closure > 13) closure = 13;
        if (closure < 0) closure = 0;
        // Tracks 10 to 15 stay at 0 until the closure ends.
        for (int t = 10; t <= 15; ++t) hold(e.track[t], closure, 0);
    }
    if ((fp & F_PLOSIVE) && !(fp & F_VOICED) && (fs & F_OPEN) && s != SIL) {
        const bool primary = ss.flags & 1;
        int32_t asp = (vowel_class(x) != 1 ? 55 : 52);
        if (!primary) asp -= 3;
        if ((fs & F_APPROX) || s == RR) asp += 3;
        int32_t n = primary ? 6 : 4;
        // After "s", "sh", "f" or "th" of the same word ("sp", "st", "sk" clusters) the release
        // is barely aspirated; a word boundary after either consonant breaks the cluster.
        const PhSegment& pp = seg_at(e, i - 2);
        const bool same_word = (pp.flags & SF_BOUNDARY) < 0x60 && (ps.flags & SF_BOUNDARY) < 0x60;
        if ((pp.code == S || pp.code == SH || pp.code == F || pp.code == TH) && same_word) n = 2;
        // This replaces the cluster's 2: a sound that is not syllabic gets 9 or 7 frames even
        // after S.
        if (!(fs & F_SYLL)) n = primary ? 9 : 7;
        // At least one frame is left without aspiration, and a vowel with flag 1 keeps half its
        // length. An inserted segment is the exception below and is aspirated throughout. A length
        // of 0 sets no hold.
        if (n >= len) n = len - 1;
        if (primary && vowel(s) && n > len / 2) n = len / 2;
        if (ss.flags & SF_INSERTED) n = len, asp -= 3;
        if (n > 0) {
            // While track 9 carries the aspiration, track 8 is silent and the two lowest
            // bandwidths are widened.
            hold(e.track[8], n, 0);
            hold(e.track[9], n, asp);
            hold(e.track[5], n, e.track[5].base + 250);
            hold(e.track[6], n, e.track[6].base + 70);
        }
    }
    if ((fs & F_BURST) && (fs & F_VOICED) && s != TX && (fp & F_VOICED) && !(fx & F_VOICED)) {
        // Track 8 is held at 10 up to the last two frames, with wide bandwidths for the whole
        // segment.
        hold(e.track[8], len - 2, 10);
        hold(e.track[5], len, 1000);
        hold(e.track[6], len, 1000);
        hold(e.track[7], len, 1500);
    }
}

}  // namespace

// Prepares the tracks for segment e.segi. Segments must be set up in order, since each track's old
// target is what the previous call left in t.target. Per track the path is targets, base or point
// list, onset, offset; the source settings come last.
void PhSegmentSetup(PhEngine& e) {
    const int i = e.segi;
    const PhSegment& ss = seg_at(e, i);
    const int c = ss.code;
    const uint32_t fs = PhFeat(c);
    // The state set by flag 0x100 lasts over the following segments until the next silence.
    if (c == SIL) e.lax_state = 0;
    if (ss.flags & 0x100) e.lax_state = 1;
    if (c != SIL && !(fs & F_OBSTR)) {
        const int I = PhInherentFrames(c);
        int32_t q = I > 0 ? 16384 * e.seglen / I : 32767;
        if (I <= 0 || e.seglen >= 2 * I) q = 32767;
        // At inherent length both q and onset_scale are 16384; at twice that length or more the
        // scale stays at 24575. Halving q softens the effect of duration. Silence and obstruents
        // leave the previous scales standing.
        e.onset_scale = q / 2 + 8192;
        e.offset_scale = e.onset_scale - 1600;
    }
    const bool stressed = (ss.flags & SF_STRESS) != 0;
    // Must come before the loop, as the onset and offset of track 2 fill the modulation in.
    PhF2ModulationClear(e);
    for (int tr = 1; tr <= 16; ++tr) {
        PhTrack& t = e.track[tr];
        const int kind = kKind[tr];
        // Has to be read before t.target is overwritten two lines on.
        t.old_target = t.target;
        t.next_target = target_in_context(e, tr, i + 1);
        t.target = target_in_context(e, tr, i);
        t.acc = 0;
        t.ramp_acc = 0;
        t.hold_end = 0;
        t.bp_count = 0;
        t.next_time = e.seglen;
        t.slope = 0;
        const int row = row_of(tr);
        const int16_t rv = row >= 0 && PhIsPhoneme(c) ? tables(e).target[row][c] : 0;
        if (rv < -1 && -2 - rv < kPhPointsCount) {
            target_points(e, tr, -2 - rv);
        } else {
            t.base = t.target;
            if (kind == 3) {
                const int32_t mean = (t.old_target + t.next_target) / 2;
                // An unstressed segment gives way more to its surroundings: a quarter for F2 and
                // about 15 percent for F1 and F3, against a tenth under stress. An unstressed F2
                // of 1900 between neighbours averaging 1500 gets a base of 1800.
                const int32_t pull = stressed ? 1638 : (tr == 2 ? 4096 : 2457);
                t.base += (mean - t.base) * pull / 16384;
                t.next_target += (t.base - t.next_target) * 1638 / 16384;
            }
        }
        // Onset.
        int32_t b = (t.old_target + t.base) / 2, n = 5;
        // The first segment has nothing to come from, so it starts on its own base.
        if (i == 0) b = t.base;
        onset_transition(e, tr, b, n);
        // A transition lasts at most 20 frames and never longer than the segment.
        n = clampi(n, 0, e.seglen < 20 ? e.seglen : 20);
        if (b < 0) b = 0;
        if (n > 0) {
            const int32_t off = 8 * (b - t.base);
            t.decay = spread(off, n);
            // Built from the rounded step, not from off, so the onset reaches exactly zero after n
            // frames: 80 over 5 frames gives steps of 15 and a start of 75.
            t.onset = n * t.decay;
        } else {
            t.onset = 0;
            t.decay = 0;
        }
        // Offset, from where the track stands at the segment's end (the last point of a
        // point list).
        const int32_t final_value = tr <= 3 && t.bp_count > 0 ? t.target : t.base;
        b = (final_value + t.next_target) / 2;
        n = 4;
        offset_transition(e, tr, b, n);
        n = clampi(n, 0, e.seglen < 20 ? e.seglen : 20);
        if (b < 0) b = 0;
        t.ramp_step = n > 0 ? spread(8 * (b - final_value), n) : 0;
        // Without a ramp the start is put far beyond the end of a segment.
        t.ramp_start = n > 0 ? e.seglen - n : 1 << 30;
    }
    source_setup(e);
}

}  // namespace tts
