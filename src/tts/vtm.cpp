// The formant synthesiser. See vtm.h for the model; the comments below follow the order
// in which the work is done per voice, per frame, per pitch period and per sample.
#include "vtm.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "vtm_tables.h"

namespace tts {
namespace {

// Process-wide noise constants (written by every VTM task at its start, always the same).
std::atomic<int32_t> g_noise_increment{12345};
std::atomic<int32_t> g_noise_multiplier{20077};
std::atomic<int32_t> g_noise_shaping2{1499};

// Two's complement truncation of a 32-bit (or wider) result to 16 bits.
inline int16_t t16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
// Wrap-around 32-bit arithmetic for sums of products (the sum of three 30-bit products may
// leave the 32-bit range; it wraps as it would in a 32-bit register).
inline int32_t w32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
// x / 2^k as an arithmetic right shift of a 32-bit value.
inline int32_t shr(int64_t v, int k) { return w32(v) >> k; }

constexpr int16_t kRateNyquistIndex = 625;   // 5000 Hz at the reference rate

int16_t two_cos(int freq_ref) {
    int i = freq_ref >> 3;
    // Frequencies at or above 4500 Hz are looked up only when a cascade resonator is moved
    // to half the real sample rate, which at 11025 Hz lies beyond the reference Nyquist
    // frequency: it takes the reference Nyquist entry.
    i = std::clamp(i, 0, static_cast<int>(kRateNyquistIndex));
    return kTwoCos[i];
}

int16_t radius(int bw_ref) {
    // A bandwidth beyond the table has no pole left (radius 0).
    int i = std::clamp(bw_ref >> 3, 0, kRadiusSize - 1);
    return kRadius[i];
}

inline void clear_delays(VtmFilter& f) { f.y1 = f.y2 = 0; }

// A resonator held in locals over a frame's samples: 16-bit values in 32-bit words.
struct Res {
    int32_t k0, k1, k2, y1, y2;
};
inline Res load(const VtmFilter& f) { return {f.k0, f.k1, f.k2, f.y1, f.y2}; }
inline void load_coefficients(Res& r, const VtmFilter& f) {
    r.k0 = f.k0;
    r.k1 = f.k1;
    r.k2 = f.k2;
}
inline void store_delays(VtmFilter& f, const Res& r) {
    f.y1 = static_cast<int16_t>(r.y1);
    f.y2 = static_cast<int16_t>(r.y2);
}
// y = (K0 x + K1 y1 + K2 y2) / 2^12; the sum of products wraps as in a 32-bit register.
inline int16_t run(Res& r, int16_t x) {
    const uint32_t sum = static_cast<uint32_t>(r.k0) * static_cast<uint32_t>(static_cast<int32_t>(x)) +
                         static_cast<uint32_t>(r.k1) * static_cast<uint32_t>(r.y1) +
                         static_cast<uint32_t>(r.k2) * static_cast<uint32_t>(r.y2);
    const int16_t y = t16(static_cast<int32_t>(sum) >> 12);
    r.y2 = r.y1;
    r.y1 = y;
    return y;
}

void clear_all_delays(VtmState& st) {
    for (VtmFilter* f : {&st.par_f2, &st.par_f3, &st.par_f7, &st.par_f8, &st.high, &st.f1, &st.f2, &st.f3,
                         &st.f4, &st.f5, &st.nasal_pole})
        clear_delays(*f);
    st.nz_s1 = st.nz_s2 = 0;
    st.voicing_value = 0;
    st.noise_prev1 = st.noise_prev2 = 0;
    st.dc_prev = 0;
    st.dc_out = 0;
}

// The DC blocker, y = x - x1 + R y1 with R = 32604 / 2^15 (0.995: a corner near 9 Hz at
// 11025 Hz and 6 Hz at 8000 Hz). The glottal flow that excites the cascade never goes below
// zero, so the cascade passes a level of about a quarter of the voiced waveform's swing, and
// the resonators' shifts, which round toward minus infinity, leave a negative level in the
// silence after speech. y is kept in 1/256 units and rounded, so that the blocker adds no
// offset of its own.
inline int32_t block_dc(int32_t& dc_out, int16_t& dc_prev, int32_t x) {
    const int64_t fed = static_cast<int64_t>(dc_out) * 32604 + (int64_t{1} << 14);
    const int64_t y = static_cast<int64_t>(x - dc_prev) * 256 + (fed >> 15);
    constexpr int64_t kLimit = int64_t{1} << 30;
    dc_out = static_cast<int32_t>(y < -kLimit ? -kLimit : y > kLimit ? kLimit : y);
    dc_prev = static_cast<int16_t>(x);
    return (dc_out + 128) >> 8;
}

inline void peak(int16_t value, int16_t& p) {
    int mag = value < 0 ? -static_cast<int>(value) : value;
    if (mag > 32767) mag = 32767;
    if (mag > p) p = static_cast<int16_t>(mag);
}

// The work done when the period counter reaches the period: a new pitch period begins.
void period_start(VtmState& st) {
    const int16_t* w = st.msg;
    st.counter = 0;
    st.av = VtmAmp(w[FW_AV] + 4);

    int16_t t = t16(st.period0 >> 2);
    t = t16(t + shr(static_cast<int32_t>(t) * st.jitter, 12));
    if (t < 1) t = 1;   // a period below one sample cannot be counted
    st.period = t;
    st.jitter = t16(-static_cast<int32_t>(st.jitter));

    st.breath_in_force = st.voice_breath;
    if (st.frame_f1 < 250) st.frame_f1 = 250;

    // Spectral tilt. A tilt word whose coefficient leaves 16 bits is held at the limit.
    int32_t c = (w[FW_TILT] - 12) * (st.rate_mode == 1 ? 1073 : 1094);
    st.tilt_c = static_cast<int16_t>(std::clamp(c, -32768, 32767));
    st.tilt_cc = st.tilt_c >= 0 ? t16(32767 - st.tilt_c) : 32767;

    st.halving_limit = st.av > 0 ? t16(st.period >> 1) : 0;

    // Open phase O and the flow slopes.
    int32_t o = shr(static_cast<int32_t>(st.period) * st.open_fraction, 15) + (st.open_addend >> 1) +
                (w[FW_TILT] - 12);
    o = std::clamp(o, kOpenPhaseMin, kOpenPhaseMax);
    o = std::min(o, shr(3 * static_cast<int32_t>(st.period), 2));
    o = std::max(o, kOpenPhaseMin);   // a period under 14 samples would leave the table
    st.open_phase = static_cast<int16_t>(o);
    st.slope_dec = kOpenPhase[o - kOpenPhaseMin];
    const int32_t b1 = st.slope_dec + 1;
    if (o <= 23)
        st.slope = t16(4 * o * shr(b1 * 10923, 15));
    else
        st.slope = t16(shr(static_cast<int32_t>(t16(4 * o * b1)) * 10923, 15));

    // Cascade formants F3, F2, F1 (coefficients change only here).
    VtmResonator(st, VtmVariant::Cascade, st.frame_f3, w[FW_B3], st.g3, st.f3);
    VtmResonator(st, VtmVariant::Cascade, st.frame_f2, w[FW_B2], st.g2, st.f2);
    VtmResonator(st, VtmVariant::Cascade, st.frame_f1, w[FW_B1], st.g1, st.f1);
    st.f1.k0 = t16(std::min<int32_t>(st.f1.k0, 16383) * 2);

    // Nasal zero.
    int k = std::clamp((st.frame_fz >> 3) - 31, 0, kNasalZeroSize - 1);
    st.nz_first = kNasalZeroFirst[k];
    st.nz_second = kNasalZeroSecond[k];
    st.nz_third = kNasalZeroThird[k];
}

}  // namespace

int16_t VtmAmp(int step) {
    // Steps with their offsets beyond the table (speaker limits allow them) are held at the
    // loudest step.
    return kAmp[std::clamp(step, 0, kAmpSteps - 1)];
}

void VtmSetNoiseConstants() {
    g_noise_increment = 12345;
    g_noise_multiplier = 20077;
    g_noise_shaping2 = 1499;
}

int16_t VtmToRef(const VtmState& st, int16_t value) {
    switch (st.rate_mode) {
    case 0: return t16(shr(static_cast<int32_t>(value) * st.frequency_scale, 15));
    case 1: return t16(shr(static_cast<int32_t>(value) * st.frequency_scale, 14) & ~1);
    default: return value;
    }
}

int16_t VtmToRate(const VtmState& st, int16_t value) {
    switch (st.rate_mode) {
    case 0: return t16(shr(static_cast<int32_t>(value) * st.period_scale, 14) & ~1);
    case 1: return t16(shr(static_cast<int32_t>(value) * st.period_scale, 15));
    default: return value;
    }
}

void VtmResonator(const VtmState& st, VtmVariant variant, int16_t frequency, int16_t bandwidth, int16_t gain,
                  VtmFilter& f) {
    int32_t fr = VtmToRef(st, frequency);
    int32_t bw = VtmToRef(st, bandwidth);
    f.off = variant == VtmVariant::Parallel && fr >= 4500;
    if (fr >= 4500) {
        switch (variant) {
        case VtmVariant::Voice:
            f.k1 = f.k2 = 0;
            return;
        case VtmVariant::Parallel:
            f.k1 = f.k2 = 0;
            f.k0 = 0;
            return;
        case VtmVariant::Cascade: {
            int32_t rate = static_cast<int32_t>(st.sample_rate);
            fr = rate / 2;
            bw = rate / 4;
            break;
        }
        }
    }
    const int32_t r = radius(bw);
    f.k1 = t16(shr(r * two_cos(fr), 12));
    f.k2 = t16(-shr(r * r, 12));
    const int32_t k = 4096 - f.k1 - f.k2;
    f.k0 = t16(2 * shr(static_cast<int32_t>(gain) * k, 12));
}

uint32_t VtmStateSetRate(VtmState& st, uint32_t rate) {
    st.sample_rate = rate;
    if (rate == 11025) {
        st.rate_mode = 0;
        st.period_scale = 18063;
        st.frequency_scale = 29722;
        st.samples_per_frame = 71;
    } else if (rate == 8000) {
        st.rate_mode = 1;
        st.period_scale = 26214;
        st.frequency_scale = 20480;
        st.samples_per_frame = 51;
    } else {
        st.rate_mode = 2;
    }
    return st.rate_mode;
}

void VtmStateReset(VtmState& st) {
    clear_all_delays(st);
    st.tilt_state = 0;
    st.tilt_cc = 0;
}

void VtmStateVoice(VtmState& st) {
    const int16_t* w = st.msg;
    st.restart = 1;
    clear_all_delays(st);
    st.tilt_state = 0;
    st.tilt_cc = 0;
    st.flow = 0;
    st.av_in_force = 0;
    for (int i = 0; i < 8; ++i) st.stats.peak[i] = 0;

    st.noise_shaping = st.rate_mode == 1 ? -1873 : -2913;

    // The gains first: the fixed resonators below take theirs from here.
    st.f5.k0 = VtmAmp(w[VW_G5]);
    st.f4.k0 = VtmAmp(w[VW_G4]);
    st.g3 = VtmAmp(w[VW_G3]);
    st.g2 = VtmAmp(w[VW_G2]);
    st.g1 = VtmAmp(w[VW_G1]);
    st.open_fraction = w[VW_OPEN_FRACTION];
    st.open_addend = w[VW_OPEN_ADDEND];
    st.voice_breath = VtmAmp(w[VW_BREATH]);
    st.formant_scale = w[VW_FORMANT_SCALE];
    st.frication_gain = VtmAmp(w[VW_FRICATION]);
    st.voicing_gain = VtmAmp(w[VW_VOICING]);
    st.voice_aspiration = VtmAmp(w[VW_ASPIRATION]);
    const int16_t nasal_gain = VtmAmp(w[VW_NASAL]);

    VtmResonator(st, VtmVariant::Parallel, 290, 70, 0, st.nasal_pole);
    st.nasal_pole.k0 = nasal_gain;
    int16_t g4 = st.f4.k0, g5 = st.f5.k0;
    VtmResonator(st, VtmVariant::Voice, w[VW_F4], w[VW_B4], 0, st.f4);
    VtmResonator(st, VtmVariant::Voice, w[VW_F5], w[VW_B5], 0, st.f5);
    st.f4.k0 = g4;
    st.f5.k0 = g5;
    VtmResonator(st, VtmVariant::Parallel, w[VW_F7], 400, 0, st.par_f7);
    VtmResonator(st, VtmVariant::Parallel, w[VW_F8], 500, 0, st.par_f8);

    int16_t j = w[VW_JITTER];
    if (st.jitter < 0) j = t16(-static_cast<int32_t>(j));
    st.jitter = VtmToRate(st, j);
}

int VtmStateFrame(VtmState& st) {
    int16_t* w = st.msg;

    // 1. After a voice set-up the source stays muted for two frames.
    if (st.restart_count >= 2) st.restart_count = 0;
    if (st.restart || st.restart_count == 1) {
        ++st.restart_count;
        st.restart = 0;
        for (int i : {FW_ASPIRATION, FW_A2, FW_A3, FW_A7, FW_A8, FW_AHIGH, FW_ANOISE, FW_AV}) w[i] = 0;
        st.av = 0;
    }

    // 2. Period and formant frequencies.
    const int32_t m = st.formant_scale;
    st.period0 = VtmToRate(st, w[FW_PERIOD]);
    st.frame_f1 = t16(shr(w[FW_F1] * m, 12) + shr(4096 - m, 4));
    st.frame_f2 = t16(shr(w[FW_F2] * m, 12) + shr(4096 - m, 3));
    st.frame_f3 = t16(shr(w[FW_F3] * m, 12));
    st.frame_fz = VtmToRef(st, w[FW_FZ]);

    // 3. Gains.
    const int32_t fric = st.frication_gain;
    st.aspiration_gain = t16(shr(VtmAmp(w[FW_ASPIRATION] + 10) * static_cast<int32_t>(st.voice_aspiration), 12));
    const int16_t gain_f2 = t16(shr(fric * VtmAmp(w[FW_A2] + 13), 15));
    const int16_t gain_f3 = t16(shr(fric * VtmAmp(w[FW_A3] + 10), 15));
    // The f7 and f8 resonators take the frame's gain as their K0, unless the voice set-up
    // found them beyond the reference band and turned them off.
    st.par_f7.k0 = st.par_f7.off ? 0 : t16(shr(fric * VtmAmp(w[FW_A7] + 7), 15));
    st.par_f8.k0 = st.par_f8.off ? 0 : t16(shr(fric * VtmAmp(w[FW_A8] + 6), 15));
    const int16_t gain_high = t16(shr(fric * VtmAmp(w[FW_AHIGH] + 5), 15));
    st.direct_gain = t16(shr(fric * VtmAmp(w[FW_ANOISE] + 5), 12));

    // 4. Parallel F2 and F3 follow the frame.
    VtmResonator(st, VtmVariant::Parallel, st.frame_f2, 210, gain_f2, st.par_f2);
    VtmResonator(st, VtmVariant::Parallel, st.frame_f3, 280, gain_f3, st.par_f3);

    const bool f5_resonates = st.sample_rate > 9500;
    const bool f8_runs = st.sample_rate > 9600;
    const int32_t inc = g_noise_increment.load(std::memory_order_relaxed);
    const int32_t mul = g_noise_multiplier.load(std::memory_order_relaxed);
    const int32_t shaping2 = g_noise_shaping2.load(std::memory_order_relaxed);
    const uint32_t phoneme = static_cast<uint16_t>(w[FW_PHONEME]);

    // 5. The samples. The state the loop changes is held in locals (registers) and written
    // back at the end of the frame; a new pitch period, which sets the source and the cascade
    // F1 to F3 anew, goes through the state and is read back.
    const int n_samples = static_cast<int>(std::min<uint32_t>(st.samples_per_frame, kVtmMaxSamplesPerFrame));
    Res nasal_pole = load(st.nasal_pole), f5 = load(st.f5), f4 = load(st.f4), f3 = load(st.f3), f2 = load(st.f2),
        f1 = load(st.f1), par_f8 = load(st.par_f8), par_f7 = load(st.par_f7), par_f3 = load(st.par_f3),
        par_f2 = load(st.par_f2);
    int32_t high_y1 = st.high.y1, high_y2 = st.high.y2;
    int16_t noise_seed = st.noise_seed, noise_smooth = st.noise_smooth;
    int16_t noise_prev1 = st.noise_prev1, noise_prev2 = st.noise_prev2;
    const int32_t noise_shaping = st.noise_shaping;
    int16_t counter = st.counter, period = st.period, open_phase = st.open_phase, halving_limit = st.halving_limit;
    int16_t slope = st.slope, slope_dec = st.slope_dec, flow = st.flow;
    int16_t av = st.av, av_in_force = st.av_in_force;
    const int32_t voicing_gain = st.voicing_gain;
    int16_t breath_in_force = st.breath_in_force;
    int16_t tilt_state = st.tilt_state, tilt_c = st.tilt_c, tilt_cc = st.tilt_cc;
    const int32_t aspiration_gain = st.aspiration_gain, direct_gain = st.direct_gain;
    int32_t nz_first = st.nz_first, nz_second = st.nz_second, nz_third = st.nz_third;
    int16_t nz_s1 = st.nz_s1, nz_s2 = st.nz_s2;
    int16_t dc_prev = st.dc_prev;
    int32_t dc_out = st.dc_out;
    int16_t voicing_value = st.voicing_value;
    int16_t* const out = st.samples;

    for (int i = 0; i < n_samples; ++i) {
        // Noise.
        noise_seed = t16(static_cast<int32_t>(noise_seed) * mul + inc);
        const int16_t n = t16(shr(static_cast<int32_t>(noise_smooth) * 24574, 15) + (noise_seed >> 2));
        noise_smooth = n;
        int16_t noise = t16(n + shr(static_cast<int64_t>(noise_prev1) * noise_shaping +
                                        static_cast<int64_t>(noise_prev2) * shaping2,
                                    12));
        noise_prev2 = noise_prev1;
        noise_prev1 = n;
        if (counter < halving_limit) noise = t16(noise >> 1);

        // Glottal flow: rises during the last O samples of the period.
        if (counter > period - open_phase) {
            slope = t16(slope - slope_dec);
            flow = t16(flow + (slope >> 4));
            av_in_force = av;
        } else {
            flow = 0;
        }
        const int16_t v = t16(shr(static_cast<int32_t>(flow) * voicing_gain, 12));
        if (counter == period) {
            period_start(st);
            counter = st.counter;
            period = st.period;
            open_phase = st.open_phase;
            halving_limit = st.halving_limit;
            slope = st.slope;
            slope_dec = st.slope_dec;
            av = st.av;
            breath_in_force = st.breath_in_force;
            tilt_c = st.tilt_c;
            tilt_cc = st.tilt_cc;
            nz_first = st.nz_first;
            nz_second = st.nz_second;
            nz_third = st.nz_third;
            load_coefficients(f1, st.f1);
            load_coefficients(f2, st.f2);
            load_coefficients(f3, st.f3);
        }
        counter = t16(counter + 1);

        // Spectral tilt.
        voicing_value = t16(2 * static_cast<int32_t>(v));
        tilt_state = t16(shr(static_cast<int32_t>(tilt_c) * tilt_state, 15) +
                         shr(static_cast<int64_t>(tilt_cc) * (2 * static_cast<int32_t>(v)), 15));

        // Source: voicing with breathiness, plus aspiration.
        const int32_t voiced = tilt_state + shr(static_cast<int32_t>(breath_in_force) * noise, 15);
        const int16_t s = t16(shr(static_cast<int64_t>(voiced) * av_in_force, 12) + shr(aspiration_gain * noise, 15));

        // Nasal zero, nasal pole, then the cascade F5 down to F1.
        const int16_t z = t16(shr(static_cast<int64_t>(nz_first) * s + static_cast<int64_t>(nz_second) * nz_s1 +
                                      static_cast<int64_t>(nz_third) * nz_s2,
                                  12));
        nz_s2 = nz_s1;
        nz_s1 = s;
        const int16_t np = run(nasal_pole, z);
        const int16_t o5 = f5_resonates ? run(f5, np) : t16(shr(static_cast<int32_t>(np) * f5.k0, 13));
        const int16_t o4 = run(f4, o5);
        const int16_t o3 = run(f3, o4);
        const int16_t o2 = run(f2, o3);
        const int16_t cascade = run(f1, o2);

        // Parallel branch on the noise.
        const int16_t h = t16(shr(static_cast<int32_t>(gain_high) * noise - 5702 * high_y1 - 1995 * high_y2, 12));
        high_y2 = high_y1;
        high_y1 = h;
        const int16_t p8 = f8_runs ? run(par_f8, noise) : 0;
        const int16_t p7 = run(par_f7, noise);
        const int16_t p3 = run(par_f3, noise);
        const int16_t p2 = run(par_f2, noise);

        int32_t sum = t16(shr(direct_gain * noise, 15) - p7 + p8 + p3 - p2 - h + cascade);
        sum = std::clamp(block_dc(dc_out, dc_prev, sum), -16384, 16383);
        out[i] = static_cast<int16_t>(2 * sum);

        if (st.stats_enabled) [[unlikely]] {
            if (phoneme != st.stats.phoneme) {
                st.stats.phoneme_before = st.stats.phoneme;
                st.stats.phoneme = phoneme;
            }
            int16_t* p = st.stats.peak;
            peak(np, p[0]);
            peak(s, p[1]);
            peak(cascade, p[2]);
            peak(o2, p[3]);
            peak(o3, p[4]);
            peak(o4, p[5]);
            peak(o5, p[6]);
            peak(voicing_value, p[7]);
            peak(p2, p[8]);
            peak(p3, p[9]);
            peak(p7, p[10]);
            peak(p8, p[11]);
            for (int k = 0; k < 8; ++k) {
                if (p[k] > 28000) {
                    st.stats_enabled = 0;
                    st.stats.overload = 1;
                    const int16_t saved[8] = {static_cast<int16_t>(f1.y2), static_cast<int16_t>(f2.y2),
                                              static_cast<int16_t>(f3.y2), static_cast<int16_t>(f4.y2),
                                              static_cast<int16_t>(f5.y2), static_cast<int16_t>(nasal_pole.y2),
                                              nz_s2, 0};
                    std::memcpy(st.stats.saved, saved, sizeof saved);
                    break;
                }
            }
        }
    }

    store_delays(st.nasal_pole, nasal_pole);
    store_delays(st.f5, f5);
    store_delays(st.f4, f4);
    store_delays(st.f3, f3);
    store_delays(st.f2, f2);
    store_delays(st.f1, f1);
    store_delays(st.par_f8, par_f8);
    store_delays(st.par_f7, par_f7);
    store_delays(st.par_f3, par_f3);
    store_delays(st.par_f2, par_f2);
    st.high.y1 = static_cast<int16_t>(high_y1);
    st.high.y2 = static_cast<int16_t>(high_y2);
    st.noise_seed = noise_seed;
    st.noise_smooth = noise_smooth;
    st.noise_prev1 = noise_prev1;
    st.noise_prev2 = noise_prev2;
    st.counter = counter;
    st.slope = slope;
    st.flow = flow;
    st.av_in_force = av_in_force;
    st.tilt_state = tilt_state;
    st.nz_s1 = nz_s1;
    st.nz_s2 = nz_s2;
    st.dc_prev = dc_prev;
    st.dc_out = dc_out;
    st.voicing_value = voicing_value;
    return n_samples;
}

void VtmStatsCommand(VtmState& st, int command, uint8_t* out52) {
    switch (command) {
    case 1:
        for (int i = 0; i < 8; ++i) st.stats.peak[i] = 0;
        st.stats.phoneme = st.stats.phoneme_before = 0;
        std::fill(std::begin(st.stats.saved), std::end(st.stats.saved), int16_t{0});
        st.stats_enabled = 1;
        break;
    case 2:
        st.stats_enabled = 0;
        break;
    case 3: {
        if (!out52) return;
        auto put16 = [&](size_t off, int16_t v) {
            out52[off] = static_cast<uint8_t>(v & 0xFF);
            out52[off + 1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
        };
        auto put32 = [&](size_t off, uint32_t v) {
            for (int b = 0; b < 4; ++b) out52[off + b] = static_cast<uint8_t>(v >> (8 * b));
        };
        for (int i = 0; i < 12; ++i) put16(2 * i, st.stats.peak[i]);
        put32(24, st.stats.overload);
        put32(28, st.stats.phoneme);
        put32(32, st.stats.phoneme_before);
        for (int i = 0; i < 8; ++i) put16(36 + 2 * i, st.stats.saved[i]);
        break;
    }
    default:
        break;
    }
}

}  // namespace tts
