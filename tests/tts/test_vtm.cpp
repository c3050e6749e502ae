// The formant synthesiser (tts/vtm.cpp, tts/vtm_tables.cpp): its tables, its exact output for a
// fixed script (golden hash), the shape of that output, and its behaviour at the edges of its
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tts/frames.h"
#include "tts/kernel.h"
#include "tts/vtm.h"
#include "tts/vtm_tables.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::Fnv1a;
using tts_test::Magnitude;

namespace {

const char* kVowelScript =
    "# A steady vowel at F1/F2/F3 700/1200/2600 Hz, 120 Hz, one second\n"
    "voice paul\n"
    "frame ms=1000 f0=120 av=60 f1=700 f2=1200 f3=2600 b1=90 b2=110 b3=170\n";

FrameScript Parse(const std::string& text) {
    FrameScript s;
    std::string error;
    EXPECT_TRUE(ParseFrameScript(text, s, error)) << error;
    return s;
}

}  // namespace

TEST(VtmTables, MatchTheirDefinitions) {
    for (int k = 0; k < kTwoCosSize; ++k) {
        int expect = static_cast<int>(8192 * std::cos(2 * M_PI * 8 * k / 1e4));
        if (k == 159 || k == 282 || k == 410 || k == 433 || k == 447 || k == 625) ++expect;
        if (k >= 626) expect = 0;
        ASSERT_EQ(kTwoCos[k], expect) << "two-cosine entry " << k;
    }
    for (int k = 0; k < kRadiusSize; ++k) {
        const int expect = k <= 624 ? static_cast<int>(std::floor(4096 * std::exp(-M_PI * 8 * k / 1e4))) : 0;
        ASSERT_EQ(kRadius[k], expect) << "radius entry " << k;
    }
    for (int o = kOpenPhaseMin; o <= kOpenPhaseMax; ++o)
        ASSERT_EQ(kOpenPhase[o - kOpenPhaseMin], o == 49 ? 50 : 120000 / (o * o)) << "open phase " << o;
    // The gain doubles every six steps.
    for (int step = 13 + 6; step < kAmpSteps; ++step)
        ASSERT_NEAR(kAmp[step], 2.0 * kAmp[step - 6], 0.02 * kAmp[step] + 1.5) << "amp step " << step;
    EXPECT_EQ(kAmp[87], 32767);
}

// Values of the gain and nasal-zero tables as their definition lists them, picked along the
// whole of each table.
TEST(VtmTables, HoldTheListedGainsAndNasalZeros) {
    const struct {
        int step;
        int16_t gain;
    } amp[] = {{0, 0},      {12, 0},     {13, 6},      {14, 7},      {19, 13},     {25, 25},     {33, 64},
               {39, 128},   {45, 256},   {51, 512},    {57, 1024},   {63, 2048},   {69, 4096},   {75, 8192},
               {77, 10207}, {81, 16384}, {83, 20644},  {86, 29491},  {87, 32767}};
    for (const auto& a : amp) EXPECT_EQ(kAmp[a.step], a.gain) << "amp step " << a.step;

    const struct {
        int k;
        int16_t first, second, third;
    } zero[] = {{0, 3864, -7453, 3677}, {1, 3611, -6960, 3437}, {8, 2434, -4662, 2316},
                {17, 1598, -3031, 1521}, {31, 963, -1778, 910},  {34, 869, -1609, 827}};
    for (const auto& z : zero) {
        EXPECT_EQ(kNasalZeroFirst[z.k], z.first) << "nasal zero " << z.k;
        EXPECT_EQ(kNasalZeroSecond[z.k], z.second) << "nasal zero " << z.k;
        EXPECT_EQ(kNasalZeroThird[z.k], z.third) << "nasal zero " << z.k;
    }
}

// The fixed script always gives these samples; a change in the arithmetic shows here.
TEST(VtmSynth, SteadyVowelIsBitExact) {
    struct Case {
        int rate;
        uint64_t hash;
        size_t samples_per_frame;
    };
    for (const Case c : {Case{11025, 0xe95e6e7000945648ull, 71}, Case{8000, 0x069f405b4a2efd85ull, 51}}) {
        FrameScript s = Parse(std::string("rate ") + std::to_string(c.rate) + "\n" + kVowelScript);
        const auto samples = SynthesiseFrameScript(s);
        ASSERT_EQ(samples.size(), s.frames * c.samples_per_frame) << c.rate;
        EXPECT_EQ(Fnv1a(samples), c.hash) << std::hex << "rate " << std::dec << c.rate << " hash 0x" << std::hex
                                          << Fnv1a(samples);
        // The same script again, from a fresh synthesiser: the same samples.
        EXPECT_EQ(SynthesiseFrameScript(s), samples);
        for (int16_t v : samples) ASSERT_EQ(v % 2, 0) << "every sample is even";
    }
}

// A script that runs every path of the synthesiser: breathy and jittered voicing with tilt,
// aspiration, frication through the parallel F2, F3, f7 and f8 resonators, the high resonator
// and the direct noise, a change of voice to one whose F4 and F5 are plain gains, a moving
// nasal zero and a cascade F3 beyond the reference band.
const char* kEveryBranchScript =
    "voice frank\n"
    "frame 20 f0=110 av=60 f1=600 f2=1400 f3=2500 b1=80 b2=100 b3=150 tilt=20 fz=300\n"
    "frame 20 asp=40\n"
    "frame 20 av=-4 asp=-10 a2=55 a3=55 a7=55 a8=55 ahigh=55 anoise=50\n"
    "voice kit\n"
    "frame 20 f0=200 av=60 tilt=30 fz=420 a2=-13 a3=-10 a7=-7 a8=-6 ahigh=-5 anoise=-5\n"
    "frame 20 f3=5400\n";

// Each path of that script shapes its samples: taking one away (its amplitude to a silent
// step, its word to its neutral value) changes them. Otherwise the golden hash below would
// not guard it.
TEST(VtmSynth, EveryBranchScriptRunsEachBranch) {
    const struct {
        const char* branch;
        const char* from;
        const char* to;
    } branches[] = {
        {"aspiration", "asp=40", "asp=-10"},
        {"parallel F2", "a2=55", "a2=-13"},
        {"parallel F3", "a3=55", "a3=-10"},
        {"parallel f7", "a7=55", "a7=-7"},
        {"parallel f8", "a8=55", "a8=-6"},
        {"high resonator", "ahigh=55", "ahigh=-5"},
        {"direct noise", "anoise=50", "anoise=-5"},
        {"tilt", "tilt=20", "tilt=12"},
        {"voice change", "voice kit", "voice frank"},
        {"nasal zero", "fz=420", "fz=300"},
        {"cascade F3 beyond the band", "f3=5400", "f3=2500"},
    };
    const std::string script = kEveryBranchScript;
    const auto all = SynthesiseFrameScript(Parse(script));
    ASSERT_EQ(all.size(), 100u * 71);
    for (const auto& b : branches) {
        std::string without = script;
        const size_t at = without.find(b.from);
        ASSERT_NE(at, std::string::npos) << b.branch;
        without.replace(at, std::strlen(b.from), b.to);
        EXPECT_NE(SynthesiseFrameScript(Parse(without)), all) << b.branch;
    }
}

// The every-branch script always gives these samples at both rates.
TEST(VtmSynth, EveryBranchScriptIsBitExact) {
    const struct {
        int rate;
        uint64_t hash;
    } cases[] = {{11025, 0xc0371bcae01c0c2bull}, {8000, 0xb6ad0ee2079b7505ull}};
    for (const auto& c : cases) {
        const auto samples =
            SynthesiseFrameScript(Parse("rate " + std::to_string(c.rate) + "\n" + kEveryBranchScript));
        EXPECT_EQ(Fnv1a(samples), c.hash) << "rate " << c.rate << " hash 0x" << std::hex << Fnv1a(samples);
    }
}

TEST(VtmSynth, VowelHasItsFormantsAndPitch) {
    FrameScript s = Parse(kVowelScript);
    const auto x = SynthesiseFrameScript(s);
    ASSERT_EQ(s.frames, 156u);
    const double rate = 11025;
    const size_t from = 2000, n = 4096;
    // The harmonics of the pitch nearest each formant stand out against the ones between.
    const double f0 = 11025.0 / 91;   // the period at 120 Hz, in whole samples
    auto harmonic = [&](double f) { return Magnitude(x, from, n, std::round(f / f0) * f0, rate); };
    EXPECT_GT(harmonic(700), 2 * harmonic(1000));
    EXPECT_GT(harmonic(1200), 2 * harmonic(1000));
    EXPECT_GT(harmonic(2600), 2 * harmonic(2000));
    // The pitch: autocorrelation peaks at the period.
    double mean = 0;
    for (size_t i = from; i < from + n + 200; ++i) mean += x[i];
    mean /= static_cast<double>(n + 200);
    std::vector<double> corr(200, 0.0);
    double best = 0;
    for (int lag = 40; lag < 200; ++lag) {
        for (size_t i = from; i < from + n; ++i) corr[lag] += (x[i] - mean) * (x[i + lag] - mean);
        best = std::max(best, corr[lag]);
    }
    // The period is the first lag that correlates nearly as well as the best one.
    int best_lag = 40;
    while (corr[best_lag] < 0.9 * best) ++best_lag;
    EXPECT_NEAR(rate / best_lag, 120.0, 3.0);
}

TEST(VtmSynth, VoiceSetUpMutesTheSourceForTwoFrames) {
    // With everything loud, the two frames after a voice set-up sound exactly as if the
    // source and parallel amplitudes (words 0, 2..7 and 10) were zero.
    const std::string loud = "voice paul\nframe 3 f0=120 av=60 asp=50 a2=60 a3=60 a7=60 a8=60 ahigh=60 anoise=60\n";
    const std::string quiet = "voice paul\nframe 2 f0=120\nframe f0=120 av=60 asp=50 a2=60 a3=60 a7=60 a8=60 ahigh=60 anoise=60\n";
    const auto a = SynthesiseFrameScript(Parse(loud));
    const auto b = SynthesiseFrameScript(Parse(quiet));
    ASSERT_EQ(a.size(), 3u * 71);
    EXPECT_EQ(std::vector<int16_t>(a.begin(), a.begin() + 142), std::vector<int16_t>(b.begin(), b.begin() + 142));
    EXPECT_NE(a, std::vector<int16_t>(a.size(), 0));
}

namespace {
// The voice words of a built-in voice with some words changed, as a script line.
std::string VoiceWords(int voice, std::initializer_list<std::pair<int, int>> changes = {}) {
    int16_t w[kVtmVoiceWords];
    PhBuildVoiceMessage(PhDefaultSpeaker(voice), voice, w);
    for (const auto& [word, value] : changes) w[word] = static_cast<int16_t>(value);
    std::string line = "voicewords";
    for (int16_t v : w) line += " " + std::to_string(v);
    return line + "\n";
}
}  // namespace

// Which stages take part in the sound, told by whether a word that only they read changes the
// samples. At 8000 Hz the F5 stage is a plain gain (its frequency and bandwidth do nothing,
// its gain does) and parallel f8 is silent, where at 11025 Hz both run. A stage set up at
// 6000 Hz is a plain gain at every rate, and a parallel f7 or f8 set up beyond the reference
// band is off: its amplitude changes nothing.
TEST(VtmSynth, EightKilohertzMakesTheHighStagesPlain) {
    VtmState st;
    VtmStateSetRate(st, 8000);
    EXPECT_EQ(st.samples_per_frame, 51u);
    int16_t w[24];
    PhBuildVoiceMessage(PhDefaultSpeaker(5), 5, w);   // kit: F4 and F5 at 6000 Hz
    std::copy(w, w + 24, st.msg);
    VtmStateVoice(st);
    EXPECT_EQ(st.f4.k1, 0);
    EXPECT_EQ(st.f4.k2, 0);
    EXPECT_EQ(st.f4.k0, VtmAmp(w[VW_G4]));

    const std::string loud = "frame 30 f0=120 av=60 a7=60 a8=60\n";
    const std::string no_f7 = "frame 30 f0=120 av=60 a7=-7 a8=60\n";
    const std::string no_f8 = "frame 30 f0=120 av=60 a7=60 a8=-6\n";
    const struct {
        const char* what;
        int rate;
        std::string voice_b, frame_b;   // against VoiceWords(voice) and the loud frames
        int voice;
        bool changes;
    } cases[] = {
        {"F5 frequency", 8000, VoiceWords(0, {{VW_F5, 3000}, {VW_B5, 200}}), loud, 0, false},
        {"F5 frequency", 11025, VoiceWords(0, {{VW_F5, 3000}, {VW_B5, 200}}), loud, 0, true},
        {"F5 gain", 8000, VoiceWords(0, {{VW_G5, 70}}), loud, 0, true},
        {"f8 amplitude", 8000, VoiceWords(0), no_f8, 0, false},
        {"f8 amplitude", 11025, VoiceWords(0), no_f8, 0, true},
        {"F4 bandwidth, F4 at 6000 Hz", 11025, VoiceWords(5, {{VW_B4, 300}}), loud, 5, false},
        {"F4 bandwidth", 11025, VoiceWords(0, {{VW_B4, 300}}), loud, 0, true},
        // betty's f7 at 4100 Hz lies at 5124 Hz of the reference rate when the rate is 8000 Hz
        // and at 3718 Hz when it is 11025 Hz; paul's at 3350 Hz runs at both rates.
        {"f7 amplitude, f7 off", 8000, VoiceWords(1), no_f7, 1, false},
        {"f7 amplitude, f7 on", 11025, VoiceWords(1), no_f7, 1, true},
        {"f7 amplitude, f7 on", 8000, VoiceWords(0), no_f7, 0, true},
        // betty's f8 at 6000 Hz lies beyond the reference band at 11025 Hz too.
        {"f8 amplitude, f8 off", 11025, VoiceWords(1), no_f8, 1, false},
    };
    for (const auto& c : cases) {
        const std::string rate = "rate " + std::to_string(c.rate) + "\n";
        const auto a = SynthesiseFrameScript(Parse(rate + VoiceWords(c.voice) + loud));
        const auto b = SynthesiseFrameScript(Parse(rate + c.voice_b + c.frame_b));
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(a != b, c.changes) << c.what << " at " << c.rate << " Hz";
    }
}

// Speaker and frame values beyond what the tables cover are held at their limits: the
// output stays defined and repeatable (the sanitizer build checks every table read).
TEST(VtmSynth, OutOfRangeValuesStayInsideTheTables) {
    const std::string wild =
        "voicewords 6000 6000 6000 6000 6000 6000 100 90 90 90 90 90 32767 400 90 8200 90 90 90 90 0 0 0 0\n"
        "frame 20 av=120 asp=120 a2=120 a3=120 a7=120 a8=120 ahigh=120 anoise=120 tilt=60 period=8 f1=-5 fz=0 "
        "b1=6000 b2=6000 b3=6000 f2=9000 f3=9000\n"
        "frame 20 tilt=-40 period=30000 fz=32000\n";
    const auto a = SynthesiseFrameScript(Parse(wild));
    EXPECT_EQ(a.size(), 40u * 71);
    EXPECT_EQ(a, SynthesiseFrameScript(Parse(wild)));
    // The sum is limited before it is doubled: never 32767, never odd.
    for (int16_t v : a) {
        ASSERT_LE(v, 32766);
        ASSERT_EQ(v % 2, 0);
    }
    EXPECT_NE(a, std::vector<int16_t>(a.size(), 0));
}

TEST(FrameScript, RefusesMalformedLines) {
    const char* bad[] = {"rate 44100", "voice nobody", "frame av", "frame x=1", "mark", "tone 1 2 3", "bogus"};
    for (const char* line : bad) {
        FrameScript s;
        std::string error;
        EXPECT_FALSE(ParseFrameScript(line, s, error)) << line;
        EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    }
}

// The output carries no steady offset: the glottal flow that excites the cascade is one-signed,
// and the resonators' shifts round toward minus infinity, but neither may leave a constant
// level in the samples, while a vowel sounds or in the silence after it (a level that jumps at
// every start and end of speech, and that takes headroom from one side of the waveform).
TEST(VtmSynth, OutputHasNoSteadyOffset) {
    const struct {
        const char* what;
        std::string script;
    } cases[] = {
        {"paul, 11025 Hz", "voice paul\n"},
        {"paul, 8000 Hz", "rate 8000\nvoice paul\n"},
        {"betty, breathy and tilted", "voice betty\n"},
        {"frank, low pitch", "voice frank\n"},
    };
    const std::string speech =
        "frame ms=600 f0=120 av=60 f1=700 f2=1200 f3=2600 b1=90 b2=110 b3=170 tilt=16\n"
        "frame ms=200 f0=120 av=60 f1=300 f2=2200 f3=3000 b1=60 b2=90 b3=150 tilt=12\n"
        "frame ms=600 av=0\n";
    for (const auto& c : cases) {
        FrameScript s = Parse(c.script + speech);
        const auto x = SynthesiseFrameScript(s);
        const size_t per_ms = s.rate / 1000;
        // Over the last 400 ms of the first vowel: the mean against the swing of the waveform.
        double sum = 0, sq = 0;
        const size_t a = 200 * per_ms, b = 600 * per_ms;
        for (size_t i = a; i < b; ++i) sum += x[i], sq += double(x[i]) * x[i];
        const double mean = sum / double(b - a), rms = std::sqrt(sq / double(b - a));
        EXPECT_LT(std::fabs(mean), 0.01 * rms) << c.what << ": mean " << mean << " rms " << rms;
        // The last 300 ms, long after the voicing stopped: centred on zero, not at a level.
        double tail = 0;
        for (size_t i = x.size() - 300 * per_ms; i < x.size(); ++i) tail += x[i];
        tail /= double(300 * per_ms);
        EXPECT_LE(std::fabs(tail), 2.0) << c.what << ": the silence sits at " << tail;
    }
}

// The coefficients a resonator is given put its poles where the frequency and bandwidth ask,
// at both rates and in every variant below the reference band's top: the pole angle gives the
// centre frequency, the pole radius the bandwidth (to within the tables' 8 Hz steps at the
// reference rate). The input coefficient is scaled to pass twice the gain at 0 Hz (the
// stages that take their gain unscaled set it afterwards).
TEST(VtmResonator, PolesSitAtTheAskedFrequencyAndBandwidth) {
    const struct {
        int rate;
        VtmVariant variant;
        int freq, bw;
    } cases[] = {
        {11025, VtmVariant::Cascade, 250, 60},   {11025, VtmVariant::Cascade, 500, 60},
        {11025, VtmVariant::Cascade, 700, 80},   {11025, VtmVariant::Cascade, 1500, 90},
        {11025, VtmVariant::Cascade, 2500, 150}, {11025, VtmVariant::Cascade, 4000, 1000},
        {11025, VtmVariant::Parallel, 290, 70},  {11025, VtmVariant::Parallel, 1800, 210},
        {11025, VtmVariant::Parallel, 3350, 400}, {11025, VtmVariant::Voice, 3300, 260},
        {11025, VtmVariant::Voice, 3650, 330},   {8000, VtmVariant::Cascade, 300, 50},
        {8000, VtmVariant::Cascade, 1000, 90},   {8000, VtmVariant::Cascade, 2500, 150},
        {8000, VtmVariant::Parallel, 290, 70},   {8000, VtmVariant::Parallel, 3000, 400},
        {8000, VtmVariant::Voice, 3300, 260},
    };
    const int16_t gain = 2048;
    for (const auto& c : cases) {
        VtmState st;
        VtmStateSetRate(st, static_cast<uint32_t>(c.rate));
        VtmFilter f;
        VtmResonator(st, c.variant, static_cast<int16_t>(c.freq), static_cast<int16_t>(c.bw), gain, f);
        ASSERT_LT(f.k2, 0) << c.freq;
        const double r = std::sqrt(-f.k2 / 4096.0);
        const double centre = std::acos(f.k1 / 4096.0 / (2 * r)) * c.rate / (2 * M_PI);
        const double bandwidth = -std::log(r) * c.rate / M_PI;
        const std::string what = std::to_string(c.freq) + "/" + std::to_string(c.bw) + " Hz at " +
                                 std::to_string(c.rate) + " Hz, variant " + std::to_string(static_cast<int>(c.variant));
        EXPECT_NEAR(centre, c.freq, 12.0) << what;
        EXPECT_NEAR(bandwidth, c.bw, 10.0 + 0.03 * c.bw) << what;
        EXPECT_NEAR(f.k0 / (4096.0 - f.k1 - f.k2), 2.0 * gain / 4096, 0.03) << what;
    }
}

namespace {
// The mean power of a stretch of samples over the frequencies from lo to hi Hz, averaged
// over blocks of 1024 samples.
double BandPower(const std::vector<int16_t>& x, size_t from, size_t to, double lo, double hi, double rate) {
    const size_t n = 1024;
    double sum = 0;
    int count = 0;
    for (size_t at = from; at + n <= to; at += n / 2)
        for (double f = lo; f <= hi; f += rate / n) {
            const double m = tts_test::Magnitude(x, at, n, f, rate);
            sum += m * m;
            ++count;
        }
    return sum / count;
}
}  // namespace

// Frication through the parallel branch answers the frame's amplitude steps as decibels: six
// steps more double a path's output, and the parallel F2 and F3 resonators, at equal steps,
// peak at the same level (their different offsets make up for F3's wider bandwidth and the
// rising peak of a resonator scaled to pass its gain at 0 Hz).
TEST(VtmSynth, ParallelBranchAnswersTheFrameStepsInDecibels) {
    const std::string head = "voice paul\nframe 3 f2=1500 f3=2500\n";
    auto rms = [&](const std::string& frames) {
        const auto x = SynthesiseFrameScript(Parse(head + frames));
        double sq = 0;
        for (size_t i = 3 * 71; i < x.size(); ++i) sq += double(x[i]) * x[i];
        return std::sqrt(sq / double(x.size() - 3 * 71));
    };
    const struct {
        const char* key;
        int step;
    } paths[] = {{"a2", 40}, {"a3", 44}, {"a7", 50}, {"a8", 52}, {"ahigh", 45}, {"anoise", 40}, {"asp", 40}};
    for (const auto& p : paths) {
        const std::string key = p.key;
        const double quiet = rms("frame 100 " + key + "=" + std::to_string(p.step) + "\n");
        const double loud = rms("frame 100 " + key + "=" + std::to_string(p.step + 6) + "\n");
        ASSERT_GT(quiet, 20.0) << key;
        EXPECT_NEAR(loud / quiet, 2.0, 0.1) << key << ": six steps from " << p.step;
    }

    const auto f2 = SynthesiseFrameScript(Parse(head + "frame 150 a2=50\n"));
    const auto f3 = SynthesiseFrameScript(Parse(head + "frame 150 a3=50\n"));
    const double rate = 11025, from = 3 * 71;
    const double peak2 = BandPower(f2, from, f2.size(), 1450, 1550, rate);
    const double peak3 = BandPower(f3, from, f3.size(), 2450, 2550, rate);
    EXPECT_NEAR(10 * std::log10(peak3 / peak2), 0.0, 1.5) << "F2 " << peak2 << ", F3 " << peak3;
}

// The parallel resonators' outputs are added with alternating signs, so that between two
// neighbours, where the lower has turned its phase and the upper not yet, they add rather
// than cancel: the sum there carries more power than the two apart. Added with one sign they
// would dig a valley between their peaks.
TEST(VtmSynth, NeighbouringParallelResonatorsAddBetweenTheirPeaks) {
    // paul's parallel f7 stands at 3350 Hz; the steps bring each pair to levels near each
    // other at the frequency between them. (f7 and f8, 500 Hz apart with bandwidths of 400 and
    // 500 Hz, are near a quarter turn apart in phase everywhere between them: their sign
    // hardly matters there.)
    const struct {
        const char* lower;
        const char* upper;
        double between;
    } pairs[] = {
        {"a2=50", "a3=50", 2000},
        {"a3=50", "a7=63", 2950},
    };
    const std::string head = "voice paul\nframe 3 f2=1500 f3=2500\n";
    const double rate = 11025;
    for (const auto& p : pairs) {
        auto power = [&](const std::string& words) {
            const auto x = SynthesiseFrameScript(Parse(head + "frame 150 " + words + "\n"));
            return BandPower(x, 3 * 71, x.size(), p.between - 50, p.between + 50, rate);
        };
        const double lower = power(p.lower), upper = power(p.upper);
        const double both = power(std::string(p.lower) + " " + p.upper);
        EXPECT_GT(both, 1.3 * (lower + upper))
            << p.lower << " and " << p.upper << " at " << p.between << " Hz: " << lower << " + " << upper
            << " apart, " << both << " together";
    }
}
