// Segment durations: minimum plus a share of the stretchable part plus an additive term, set
// by context rules and scaled by the speaking rate; pauses; rhythm at fast rates.
#include "ph_engine.h"

namespace tts {

namespace {

bool vowel(int c) { return PhFeat(c) & F_VOWEL; }
// Multiplies by a fraction in units of 1/16384, so 13927 is 0.85 and 11469 is 0.7. The product is
// formed in 64 bits and the remainder is dropped: 89 by 13927 gives 75.
int32_t mul(int32_t pct, int32_t f) { return static_cast<int32_t>(static_cast<int64_t>(pct) * f / 16384); }

}  // namespace

// Derives the factors for a rate: SA scales pauses and additive terms, SM the rest of a duration,
// both with 16384 as 1. The result is kept in the engine and reused while the rate stays the same.
void PhRateSetup(PhEngine& e, int rate) {
    if (rate < 50) rate = 50;
    if (rate > 600) rate = 600;
    if (rate == e.rate_for) return;
    e.rate_for = rate;
    e.beat = 4000 / rate;
    // Above 250 words a minute just half of the excess counts, so 350 is treated as 300 and the
    // top rate of 600 as 425.
    const int32_t c = rate <= 250 ? rate : 250 + (rate - 250) / 2;
    e.crate = c;
    // 32 bits: at 50 words a minute SA reaches 34,133.
    if (c < 180) {
        e.SA = (300 - c) * 16384 / 120;
    } else {
        const int32_t num = 425 - c;
        e.SA = num < 0 ? 16384 / 220 : num * 16384 / 220;
    }
    if (c > 180) {
        int32_t num = 460 - c;
        if (num < 1) num = 1;
        // 1 near 180 words a minute, 0.75 at 250 and 1/8 at the top rate.
        e.SM = num * 16384 / 280;
    } else {
        // At slow rates SM lies halfway between SA and 1, so sounds stretch less than pauses: at
        // 120 words a minute SA is 1.5 and SM 1.25.
        e.SM = (e.SA + 16384) / 2;
    }
}

// Goes through the segments once from left to right and writes dur for each. Two steps reach
// beyond the current segment: rule 7 may turn a following T into D before its turn comes, and the
// rhythm step goes back and corrects durations already written.
void PhDurations(PhEngine& e, int rate) {
    PhRateSetup(e, rate);
    int32_t tsum = 0, n_open = 0;
    int last_primary = -1;
    bool emphasis = false;
    for (int k = 0; k < e.nseg; ++k) {
        PhSegment& sg = e.seg[k];
        const int p = sg.code;
        const uint32_t F = sg.flags;
        const uint32_t stress = F & 3, bnd = F & SF_BOUNDARY;
        const PhSegment q = k > 0 ? e.seg[k - 1] : PhSegment{};
        // The last segment serves as its own successor, while the first gets an empty predecessor.
        const PhSegment r = k + 1 < e.nseg ? e.seg[k + 1] : sg;
        const PhSegment r2 = k + 2 < e.nseg ? e.seg[k + 2] : r;
        const uint32_t fp = PhFeat(p), fr = PhFeat(r.code), fq = PhFeat(q.code);
        int32_t dur;
        if (sg.user_ms) {
            // A duration given by the user replaces all the rules and stays out of the rhythm
            // totals: 100 ms gives 16 frames.
            dur = (sg.user_ms + 4) * 10 / 64;
        } else if (p == SIL) {
            const int v = (fr & F_PLOSIVE) || ((fr & F_VOICED) && (fr & F_OBSTR)) ? 1 : 0;
            int32_t value;
            // The value is chosen by the boundary before the silence. Changes of -6 frames for a
            // comma and -59 for a period would still leave 6 frames each.
            if (k < 2) value = e.paragraph ? 75 : v;
            else if ((q.flags & SF_BOUNDARY) == 0xE0) value = e.comma_pause + 12;
            else if (q.flags & 0x100) value = e.period_pause + 65;
            else value = v;
            e.sound_frames = 0;
            // Pauses take the full SA factor: a comma of 12 frames becomes 18 at 120 words a
            // minute.
            dur = static_cast<int32_t>(static_cast<int64_t>(e.SA) * value / 16384);
        } else {
            // Milliseconds to frames of 6.4 ms, rounded: 95 ms gives 15.
            int32_t inh = (kPhInventory[p].inherent_ms + 5) * 5 / 32;
            int32_t mn = (kPhInventory[p].minimum_ms + 5) * 5 / 32;
            // pct is the share of the part between minimum and inherent duration, with 128 as the
            // whole. The rules multiply it, while add collects frames that go on top at the end.
            int32_t pct = 128, add = 0;
            const bool is_v = vowel(p);
            // 2. Phrase-final lengthening.
            if (bnd >= 0xE0) {
                if (fp & F_PLOSIVE) add = 0;
                else if ((fp & F_VOICED) && (fp & F_OBSTR)) add = 3;
                else add = 6;
                if ((p == RX || p == LX) && (fr & F_OBSTR) && !(fr & F_VOICED)) add = 2;
                // Stressed vowels in short clauses gain more the shorter the clause is: with 6
                // segments, 6 - 3 + 5 = 8 frames.
                if (e.nseg < 10 && is_v && stress) add = add - e.nseg / 2 + 5;
                if (fr & F_SONOR) add -= 3;
            }
            // 3. Vowels.
            if (is_v) {
                if ((bnd < 0xA0 && rate > 160) || bnd < 0x80) pct = 89;
                if (F & SF_SYLLPOS) {
                    // Both factors apply within a word: a pct of 89 first drops to 75 and then to
                    // 60.
                    if (bnd < 0x60) pct = mul(pct, 13927);
                    pct = mul(pct, 13108);
                } else if (stress == 0) {
                    pct = mul(pct, 11469);
                } else if (stress == 2) {
                    pct = mul(pct, 13927);
                }
            } else if (!(F & SF_ONSET)) {
                // 4. Consonants after the vowel: a fricative before a word boundary gains,
                // other consonants shorten.
                if ((fp & F_OBSTR) && !(fp & F_PLOSIVE) && bnd == 0x60) add += 3;
                else pct = mul(pct, 13927);
            }
            // 5. Unstressed and secondary.
            if (!(stress & 1)) {
                // Lowering the minimum lets unstressed sounds shrink further than pct alone
                // allows. Obstruents keep theirs.
                if (mn < inh && !(fp & F_OBSTR)) mn = stress == 2 ? mn - mn / 4 : mn / 2;
                if (is_v) {
                    pct = (F & SF_SYLLPOS) == 16 ? pct / 2 : mul(pct, 11469);
                    if ((p == AX || p == IX) && (q.code == DX || r.code == DX || r.code == HX)) add += 4;
                } else if (p == W || p == YX || p == R || p == L) {
                    pct /= 2;
                } else {
                    pct = mul(pct, 11469);
                }
            } else if (is_v && (F & SF_FALL) && (bnd == 0x60 || bnd == 0x80)) {
                add += 4;
            }
            // 6. Emphasis.
            if (is_v && stress == 3) {
                // The flag stays set after the vowel, so the consonants that close its syllable
                // gain 3 frames each, until the next vowel or onset clears it. The vowel itself
                // gets 6 + 3 = 9.
                emphasis = true;
                add += 6;
            } else if (emphasis && (is_v || (F & SF_ONSET))) {
                emphasis = false;
            }
            if (emphasis) add += 3;
            // 7. Following context.
            const bool ctx_cons = (p == RX || p == LX || p == M || p == N || p == NX) && !(F & (SF_STRESS | SF_ONSET)) &&
                                  (fr & F_OBSTR);
            if (is_v || ctx_cons) {
                PhSegment x = r;
                bool cluster = false;
                if ((r.code == RX || r.code == LX || r.code == M || r.code == N || r.code == NX) &&
                    (PhFeat(r2.code) & F_OBSTR) && !(r2.flags & (SF_STRESS | SF_ONSET))) {
                    // Looks past a sonorant to the obstruent closing the same syllable, so that in
                    // a vowel, N, T sequence the T decides the length of the vowel.
                    x = r2;
                    cluster = true;
                }
                const uint32_t fx = PhFeat(x.code);
                int32_t f = 16384;
                bool no_halve = false;
                if (p == N && x.code == T && !(x.flags & (SF_STRESS | SF_ONSET))) {
                    const int idx = x.code == r.code ? k + 1 : k + 2;
                    const PhSegment after = idx + 1 < e.nseg ? e.seg[idx + 1] : PhSegment{};
                    if (vowel(after.code) && ((after.flags & SF_SYLLPOS) == 0 || (after.flags & SF_SYLLPOS) == 8)) {
                        // Changed in the engine's array, not in the copy, so that the next pass
                        // works out the duration of a D. The N before it keeps 0.7 of its share,
                        // against 0.1 where the T stays.
                        if (idx < e.nseg) e.seg[idx].code = D;
                        f = 11469;
                    } else {
                        f = 1638;
                    }
                    no_halve = true;
                } else if (vowel(x.code) || (x.flags & (SF_STRESS | SF_ONSET)) || x.code == SIL) {
                    f = 16384;
                } else if (((fx & F_VOICED) && !(fx & F_OBSTR)) || p == EN) {
                    f = (fx & F_NASAL) ? 13927 : 16384;
                } else if ((fx & F_VOICED) && !(fx & F_PLOSIVE) && x.code != DX && is_v) {
                    f = 19661;
                    add += 4;
                } else if (fx & F_VOICED) {
                    f = 19661;
                } else {
                    // Before a voiceless sound half of the additive frames go as well, with the
                    // odd frame kept: 3 becomes 2.
                    add -= add / 2;
                    f = (fx & F_PLOSIVE) || x.code == CH ? 11469 : 13108;
                }
                // Away from a strong boundary, or across a cluster, just half of the effect
                // applies: 0.7 becomes 0.85.
                if (!no_halve && (bnd < 0xA0 || cluster)) f = f / 2 + 8192;
                pct = mul(pct, f);
            }
            // 8. The neighbours: a vowel before a vowel or dark L; a consonant in a cluster
            // with the next or the last consonant.
            bool fixed = false;
            if (is_v) {
                if (vowel(r.code)) add += 5;
                if (stress == 1 && (F & SF_SYLLPOS) == 8 && !((fq & F_CONS) && (q.flags & SF_ONSET))) add += 4;
                if (r.code == LX) {
                    pct = mul(pct, 6554);
                    add -= 3;
                }
            } else if (fp & F_CONS) {
                if ((fr & F_CONS) && bnd < 0xA0) {
                    if ((fp & F_NASAL) && (r.flags & SF_ONSET)) pct = mul(pct, 24576);
                    else if ((p == S || p == TH) && (fr & F_PLOSIVE)) pct = mul(pct, 8192);
                    else if ((p == S || p == TH) && r.code == SH) {
                        // S or TH before SH almost disappears. The fixed 2 frames bypass the
                        // remaining rules and the rate, but still count for the rhythm.
                        dur = 2;
                        fixed = true;
                    } else {
                        pct = mul(pct, 11469);
                        mn -= mn / 4;
                    }
                }
                if (!fixed && (fq & F_CONS) && (q.flags & SF_BOUNDARY) < 0xA0) {
                    if ((fp & F_PLOSIVE) && q.code == S) pct = mul(pct, 9831);
                    else if ((fp & F_PLOSIVE) && !stress && (fq & F_NASAL)) pct = mul(pct, 1638);
                    else pct = mul(pct, 11469);
                    mn -= mn / 4;
                }
            }
            if (!fixed) {
                // 9. Further context: a sonorant after a voiceless plosive, a vowel after a
                // pause or a sonorant consonant, short clauses and plosive clusters.
                if ((fp & F_SONOR) && (fq & F_PLOSIVE) && !(fq & F_VOICED)) add += 3;
                if (is_v && q.code == SIL) add += 3;
                if (is_v && (fq & F_SONCONS) && !(fq & F_NASAL) && add == 0) add = 3;
                if (e.nseg < 10 && inh != mn) pct += 30;
                if ((fp & F_APPROX) && (fq & F_OBSTR)) pct = mul(pct, 11469);
                const bool alone = (F & SF_SYLLPOS) == 0;
                if (p == TH && !stress && alone && bnd >= 0x60) pct = mul(pct, 9831);
                if (p == IY && !stress && alone && bnd > 0x40) pct = pct * 3 / 2;
                if ((fp & F_PLOSIVE) && (fq & F_PLOSIVE) && (fr & F_OBSTR) && bnd > 0x40) {
                    pct /= 4;
                    mn /= 2;
                }
                if (r.code == DF) pct = mul(pct, 5734);
                if ((fp & F_CONS) && (fr & F_PLOSIVE)) {
                    pct /= 2;
                    mn /= 2;
                }
                if (r.code == NX) pct = mul(pct, 9831);
                // 10. The duration between the minimum and the inherent one by the percentage,
                // scaled for the rate, plus what was added.
                dur = (inh - mn) * pct / 128 + mn;
                if (e.crate != 180 && dur != 0) {
                    // Skipped at 180 words a minute, the rate the inventory's durations hold for.
                    // At 120 the 10 frames become 12 + 1 = 13, and 6 added frames become 9.
                    dur = static_cast<int32_t>(static_cast<int64_t>(e.SM) * dur / 16384 + 1);
                    add = static_cast<int32_t>(static_cast<int64_t>(e.SA) * add / 16384);
                }
                dur += add;
                // add can be negative, so the sum needs a lower limit.
                if (dur < 1) dur = 1;
            }
            // 11. Rhythm at fast rates.
            tsum += dur;
            if (fp & F_OPEN) ++n_open;
            if (is_v && (stress & 1)) {
                // Compares half the frames since the last stressed vowel with the beat. A long
                // stretch gives a negative correction and a short one a positive. At rate 400 the
                // beat is 10, so 30 frames give 10 - 15 = -5.
                int32_t a = e.beat - tsum / 2;
                switch (n_open) {
                case 1: break;
                case 2: a /= 2; break;
                case 3: a = a * 3 / 8; break;
                case 4: a /= 4; break;
                case 5: a /= 8; break;
                default: a /= 16; break;
                }
                // No correction up to 251 words a minute, a quarter up to 399 and half from 400
                // on. The -5 above, with two open segments, becomes -2 and then -1.
                if (e.crate < 251 || e.mode == 4) a = 0;
                else if (e.crate < 325) a /= 4;
                else a /= 2;
                if (a) {
                    // Corrects the open segments between the two stressed vowels and leaves out
                    // the current one, whose duration is stored further down.
                    for (int j = last_primary + 1; j < k; ++j)
                        if (PhFeat(e.seg[j].code) & F_OPEN && e.seg[j].code != SIL) {
                            int32_t nd = e.seg[j].dur + a;
                            // Keeps a corrected segment at 6 frames or more.
                            if (nd < 7) nd = 6;
                            e.seg[j].dur = static_cast<uint16_t>(nd);
                        }
                }
                tsum = 0;
                n_open = 0;
                last_primary = k;
            }
        }
        // Also catches what the rules did not limit: a silence of value 0 and a user duration of 1
        // or 2 ms, both of which come to 0 frames.
        if (dur < 1) dur = 1;
        if (dur > 65535) dur = 65535;
        sg.dur = static_cast<uint16_t>(dur);
    }
}

}  // namespace tts
