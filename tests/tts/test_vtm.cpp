// The formant synthesiser (tts/vtm.cpp, tts/vtm_tables.cpp): its tables, its exact output for a
// fixed script (golden hash), the shape of that output, and its behaviour at the edges of its
// input.
#include <gtest/gtest.h>

#include <cmath>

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

// The fixed script always gives these samples; a change in the arithmetic shows here.
TEST(VtmSynth, SteadyVowelIsBitExact) {
    struct Case {
        int rate;
        uint64_t hash;
        size_t samples_per_frame;
    };
    for (const Case c : {Case{11025, 0x8527d84b0e1ca60dull, 71}, Case{8000, 0x2145fb57e67efe9bull, 51}}) {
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
    for (int16_t v : a) ASSERT_TRUE(v >= -32768 && v <= 32766);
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
