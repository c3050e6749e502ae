// The formant synthesiser: a fixed-point cascade/parallel formant synthesiser that turns
// one parameter frame (20 words, every 6.4 ms) into 71 samples at 11025 Hz or 51 at
// 8000 Hz. A pitch-synchronous polynomial glottal source with spectral tilt, breathiness
// and aspiration feeds a nasal zero, a nasal pole and five cascade formants (F5 down to
// F1); a noise source feeds a parallel branch of five resonators and a direct path. A DC
// blocker on the sum keeps the output centred on zero.
//
// Arithmetic is 16-bit fixed point: products are 32-bit, a division by 2^k is an
// arithmetic shift right, and every coefficient, filter state and stage output is kept as
// a signed 16-bit value (two's complement truncation). The same input therefore always
// gives the same samples on every machine.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tts {

constexpr int kVtmFrameWords = 20;
constexpr int kVtmVoiceWords = 24;
constexpr int kVtmMaxSamplesPerFrame = 71;
constexpr size_t kVtmStatsBytes = 52;

// Frame words (kind-0 message).
enum VtmFrameWord : int {
    FW_ASPIRATION = 0, FW_F1 = 1, FW_A2 = 2, FW_A3 = 3, FW_A7 = 4, FW_A8 = 5, FW_AHIGH = 6, FW_ANOISE = 7,
    FW_TILT = 8, FW_PERIOD = 9, FW_AV = 10, FW_F2 = 11, FW_F3 = 12, FW_FZ = 13, FW_B1 = 14, FW_B2 = 15,
    FW_B3 = 16, FW_PHONEME = 17, FW_DURATION = 18,
};

// Voice words (kind-1 message).
enum VtmVoiceWord : int {
    VW_F4 = 0, VW_B4 = 1, VW_F5 = 2, VW_B5 = 3, VW_F7 = 4, VW_F8 = 5, VW_JITTER = 6, VW_G5 = 7, VW_G4 = 8,
    VW_G3 = 9, VW_G2 = 10, VW_G1 = 11, VW_OPEN_FRACTION = 12, VW_OPEN_ADDEND = 13, VW_BREATH = 14,
    VW_FORMANT_SCALE = 15, VW_FRICATION = 16, VW_NASAL = 17, VW_VOICING = 18, VW_ASPIRATION = 19,
};

// A second-order resonator: y = (K0 x + K1 y1 + K2 y2) / 2^12. A parallel resonator set up
// at or above 4500 Hz (reference) is off: its coefficients are all 0, and a frame's gain
// does not turn it on again.
struct VtmFilter {
    int16_t k0 = 0, k1 = 0, k2 = 0;
    int16_t y1 = 0, y2 = 0;
    bool off = false;
};

// The peaks and overload record that the visual-statistics operation copies out.
struct VtmStats {
    int16_t peak[12] = {};     // nasal pole, source, F1, F2, F3, F4, F5 stage, voicing, pF2, pF3, f7, f8
    uint32_t overload = 0;
    uint32_t phoneme = 0;
    uint32_t phoneme_before = 0;
    int16_t saved[8] = {};     // second delay words at the overload
};

struct VtmState {
    // Rate.
    uint32_t rate_mode = 0;          // 0: 11025 Hz, 1: 8000 Hz, 2: other
    int16_t period_scale = 0;
    int16_t frequency_scale = 0;
    uint32_t samples_per_frame = 0;
    double sample_rate = 0;

    int16_t samples[kVtmMaxSamplesPerFrame] = {};
    // The message area: a mark's first value, then the 24 words of the message read.
    int16_t mark_value = 0;
    int16_t msg[kVtmVoiceWords] = {};

    // Voice.
    int16_t jitter = 0;              // Q12 fraction of the period, sign alternating
    int16_t formant_scale = 0;       // m, Q12
    int16_t voice_breath = 0;
    int16_t voice_aspiration = 0;
    int16_t open_fraction = 0;       // Q15
    int16_t open_addend = 0;         // half samples
    int16_t voicing_gain = 0;
    int16_t frication_gain = 0;
    int16_t g1 = 0, g2 = 0, g3 = 0;  // cascade F1..F3 gains (amp values)
    int16_t noise_shaping = 0;

    // Filters.
    VtmFilter par_f2, par_f3, par_f7, par_f8, high;
    VtmFilter f1, f2, f3, f4, f5, nasal_pole;
    int16_t nz_first = 0, nz_second = 0, nz_third = 0;
    int16_t nz_s1 = 0, nz_s2 = 0;
    int16_t voicing_value = 0;       // twice the scaled flow, for the statistics
    int16_t noise_prev1 = 0, noise_prev2 = 0;
    // The output's DC blocker: the previous sum and the filtered value in 1/256 units.
    int16_t dc_prev = 0;
    int32_t dc_out = 0;
    int16_t tilt_state = 0;
    int16_t tilt_c = 0, tilt_cc = 0;
    int16_t noise_smooth = 0;
    int16_t noise_seed = 0;

    // Per-frame values.
    int16_t frame_f1 = 0, frame_f2 = 0, frame_f3 = 0, frame_fz = 0;
    int16_t period0 = 0;             // T0 at the real rate, in quarter samples
    int16_t aspiration_gain = 0;
    int16_t direct_gain = 0;

    // Glottal source.
    int16_t flow = 0;                // x
    int16_t breath_in_force = 0;
    int16_t av = 0, av_in_force = 0;
    int16_t slope = 0, slope_dec = 0;  // a, b
    int16_t counter = 0, period = 0, open_phase = 0;
    int16_t halving_limit = 0;

    uint32_t restart = 0;
    int16_t restart_count = 0;
    uint32_t stats_enabled = 0;
    VtmStats stats;
};

// The process-wide noise constants; the VTM task writes them when it starts.
void VtmSetNoiseConstants();

// Sets the rate: 11025 and 8000 Hz have their own scales and frame lengths; any other
// rate keeps the scales and frame length it had. Returns the rate mode.
uint32_t VtmStateSetRate(VtmState& st, uint32_t rate);
// Clears the filters, the noise history, the tilt state and the tilt complement.
void VtmStateReset(VtmState& st);
// Loads the 24 voice words from the message area.
void VtmStateVoice(VtmState& st);
// Synthesises the 20 frame words of the message area into st.samples; returns the count.
int VtmStateFrame(VtmState& st);
// Statistics: 1 clears and enables, 2 disables, 3 copies the 52-byte record out.
void VtmStatsCommand(VtmState& st, int command, uint8_t* out52);

// Resonator coefficient variants.
enum class VtmVariant { Voice, Cascade, Parallel };
// Fills K1, K2 and the scaled K0 of a resonator at the given frequency and bandwidth.
void VtmResonator(const VtmState& st, VtmVariant variant, int16_t frequency, int16_t bandwidth, int16_t gain,
                  VtmFilter& f);
int16_t VtmToRef(const VtmState& st, int16_t value);
int16_t VtmToRate(const VtmState& st, int16_t value);
int16_t VtmAmp(int step);

}  // namespace tts
