// The phonetic task: the clause scan and allophone rules, durations, pitch, syllables (the
// stages run on a clause of their own), and the clause driver's frames and records in the
// PH->VTM pipe of an engine instance fed with phonemic input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tts/dict.h"
#include "tts/kernel.h"
#include "tts/ph_engine.h"
#include "tts/tasks.h"
#include "tts/tts.h"
#include "tts_test_util.h"

using namespace tts;
using tts_test::DictionaryBytes;
using tts_test::DeviceRoot;
using tts_test::ReadFile;
using tts_test::RunProgram;
using tts_test::U;
using tts_test::WriteFile;

namespace {

// ---------------------------------------------------------------- stages on their own

int code_of(const std::string& name) {
    for (int c = 0; c < kPhonemeCount; ++c)
        if (name == kPhInventory[c].arpabet) return c;
    static const std::pair<const char*, int> marks[] = {
        {"~", MK_NORULES}, {"`", MK_SECONDARY}, {"'", MK_PRIMARY}, {"\"", MK_EMPHATIC}, {"/", MK_RISE},
        {"\\", MK_FALL}, {"-", MK_SYLLABLE},  {"*", MK_MORPHEME},  {"#", MK_COMPOUND}, {"|", MK_WORD},
        {"(", MK_PHRASE_START}, {")", MK_PHRASE_END}, {";", MK_SEMICOLON}, {",", MK_COMMA}, {".", MK_PERIOD},
        {"?", MK_QUESTION}, {"!", MK_EXCLAIM}, {"+", MK_PARAGRAPH}, {"^", MK_CITATION}};
    for (const auto& [n, c] : marks)
        if (name == n) return c;
    ADD_FAILURE() << "unknown symbol " << name;
    return 0;
}

// A clause from blank-separated names ("|" the word boundary); a name may carry "<ms>" or
// "<ms,pitch>". The clause-initial comma comes first, as the PH loop puts it there.
std::unique_ptr<PhEngine> Clause(const std::string& text, int rate = 180) {
    auto e = std::make_unique<PhEngine>();
    e->rate = rate;
    e->sym[0] = MK_COMMA;
    e->nsym = 1;
    std::istringstream in(text);
    for (std::string t; in >> t;) {
        int ms = 0, pitch = 0;
        if (auto lt = t.find('<'); lt != std::string::npos && lt > 0) {
            std::sscanf(t.c_str() + lt, "<%d,%d>", &ms, &pitch);
            t.resize(lt);
        }
        const int i = e->nsym++;
        e->sym[i] = static_cast<uint16_t>(code_of(t));
        e->sym_ms[i] = static_cast<uint16_t>(ms);
        e->sym_pitch[i] = static_cast<uint16_t>(pitch);
        e->sym_src[i] = static_cast<int16_t>(i);
    }
    return e;
}

// Runs the scan and the allophone rules (and, with timing, durations and intonation).
void RunStages(PhEngine& e, bool timing = false) {
    ASSERT_EQ(PhClauseScan(e), 1);
    PhAllophones(e);
    if (timing) {
        PhDurations(e, e.rate);
        PhIntonation(e);
    }
}

std::string Segments(const PhEngine& e) {
    std::string s;
    for (int i = 0; i < e.nseg; ++i) s += std::string(i ? " " : "") + kPhInventory[e.seg[i].code].arpabet;
    return s;
}

int FindSeg(const PhEngine& e, int code, int from = 0) {
    for (int i = from; i < e.nseg; ++i)
        if (e.seg[i].code == code) return i;
    return -1;
}

TEST(PhStages, AllophonesInContext) {
    struct Case {
        const char* clause;
        const char* segments;
    };
    const Case cases[] = {
        {"' ih n dh ax .", "_ ih n n ax _"},               // dh after n becomes n
        {"b ' ih t ax .", "_ b ih df ax _"},               // unstressed t between a vowel and ax: flap
        {"b ' ih d ax .", "_ b ih dx ax _"},
        {"k ' aa r .", "_ k ar _"},                        // r after a vowel merges into it
        {"f ' iy l .", "_ f iy lx _"},                     // l after a vowel is dark
        {"' ae t | dh ax .", "_ ae tx dz ax _"},           // t before dh after a vowel; dh after it
        {"~ t ' aa .", "_ t aa _"},                        // no rules for the marked phoneme
        {"l ' ih t el .", "_ l ih df el _"},               // flap before a syllabic l
        {"m ' ih d el .", "_ m ih dx el _"},
        {"l ' uh k | f rr .", "_ l uh k f or _"},          // "for" at the end keeps its vowel
        {"l ' uh k | f rr | ' ih t .", "_ l uh k f or ih t _"},   // and before a vowel
        {"l ' uh k | f rr | m ' iy .", "_ l uh k f rr m iy _"},   // reduced before a consonant
    };
    for (const Case& c : cases) {
        auto e = Clause(c.clause);
        RunStages(*e);
        EXPECT_EQ(Segments(*e), c.segments) << c.clause;
    }
}

// "t" before "uh" ("to"): the vowel is "uw" before a vowel or at the end, else the "t" is
// flapped after a vowel; a stressed "t" only in citation form. A stressed "to" at the end of
// a phrase ("(" before the punctuation) is "t uw" too.
TEST(PhStages, ToBeforeVowelsPausesAndConsonants) {
    struct Case {
        const char* clause;
        bool citation;
        const char* segments;
        int stressed;   // a segment that must carry primary stress, or -1
    };
    const Case cases[] = {
        {"' aa | t uh | ' aa .", false, "_ aa t uw aa _", -1},      // before a vowel
        {"' aa | t uh .", false, "_ aa t uw _", -1},                // at the end
        {"' aa | t uh , ' aa .", false, "_ aa t uw _ aa _", -1},    // before a pause
        {"' aa | t uh | b ' aa .", false, "_ aa df uh b aa _", -1}, // before a consonant
        {"' ih n | t uh | b ' aa .", false, "_ ih n t uh b aa _", -1},   // after a nasal
        {"' t uh | b ' aa .", false, "_ t uh b aa _", -1},          // a stressed "t"
        {"' t uh .", true, "_ t uw _", -1},                         // the same, cited
        {"' aa t uh b", false, "_ aa df uh b", -1},
        {"' aa t uh b", true, "_ aa t uh b", -1},                   // no flap when cited
        {"' s iy | ( t uh .", false, "_ s iy t uw _", 3},           // stressed at the end
        {"' s iy | ( ih n t uh .", false, "_ s iy ih n t uw _", 3}, // only the "uh" changes
    };
    for (const Case& c : cases) {
        auto e = Clause(c.clause);
        e->citation = c.citation;
        RunStages(*e);
        EXPECT_EQ(Segments(*e), c.segments) << c.clause;
        if (c.stressed >= 0) {
            EXPECT_EQ(e->seg[c.stressed].flags & SF_STRESS, 1u) << c.clause;
        }
    }
}

TEST(PhStages, ScanMarksClauseTypesAndStress) {
    {
        auto e = Clause("' aa .");
        RunStages(*e);
        EXPECT_EQ(e->clause_type, 0);
        EXPECT_FALSE(e->question);
    }
    {
        auto e = Clause("' aa ?");
        RunStages(*e);
        EXPECT_EQ(e->clause_type, 3);
        EXPECT_TRUE(e->question);
    }
    {
        auto e = Clause("' aa | ' ow !");
        RunStages(*e);
        EXPECT_EQ(e->clause_type, 2);
        EXPECT_EQ(e->ph[FindSeg(*e, OW)].flags & SF_STRESS, 3u) << "the last primary becomes emphatic";
        EXPECT_EQ(e->ph[FindSeg(*e, AA)].flags & SF_STRESS, 1u);
    }
    {
        // A stress mark right before a comma is removed: the pause does not take it.
        auto e = Clause("' aa ' , ' ow .");
        RunStages(*e);
        const int pause = FindSeg(*e, SIL, 1);
        ASSERT_GT(pause, 0);
        EXPECT_EQ(e->ph[pause].flags & SF_STRESS, 0u);
    }
    {
        // A mark before s t r moves onto the vowel; the three consonants carry its stress.
        auto e = Clause("' s t r iy t .");
        RunStages(*e);
        for (int c : {S, T, R}) EXPECT_EQ(e->ph[FindSeg(*e, c)].flags & SF_STRESS, 1u) << c;
        EXPECT_EQ(e->ph[FindSeg(*e, IY)].flags & SF_STRESS, 1u);
        EXPECT_EQ(e->ph[FindSeg(*e, T, FindSeg(*e, IY))].flags & SF_STRESS, 0u) << "the final t does not";
        EXPECT_NE(e->ph[FindSeg(*e, S)].flags & SF_ONSET, 0u);
    }
    {
        // An emphatic mark before a consonant takes over the primary mark of its word, even
        // when a secondary one comes first.
        auto e = Clause("\" s ` aa - t ' ow .");
        RunStages(*e);
        EXPECT_EQ(e->ph[FindSeg(*e, AA)].flags & SF_STRESS, 2u);
        EXPECT_EQ(e->ph[FindSeg(*e, OW)].flags & SF_STRESS, 3u);
    }
    {
        // Pitch values on marks: each mark that can carry one holds its place in the command
        // list, with or without a value, so that the second stress's value is met at the
        // second stressed vowel.
        auto e = Clause("' aa | '<0,150> ow | /<0,20> ' iy .");
        RunStages(*e);
        EXPECT_EQ(e->mode, 3);
        ASSERT_EQ(e->nuser, 4);
        const int16_t want[4] = {0, 1150, 220, 0};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(e->user_value[i], want[i]) << i;
    }
}

// Of two boundary marks in a row the weaker goes, but never "#": in "# -" and "- #" the "-"
// goes, "#" stays (the vowel before it ends at a compound boundary, the primary after it
// becomes secondary).
TEST(PhStages, DoubledBoundariesKeepTheCompoundMark) {
    for (const char* text : {"' aa # - ' ow .", "' aa - # ' ow ."}) {
        auto e = Clause(text);
        RunStages(*e);
        EXPECT_EQ(e->ph[FindSeg(*e, AA)].flags & SF_BOUNDARY, 0x40u) << text;
        EXPECT_EQ(e->ph[FindSeg(*e, OW)].flags & SF_STRESS, 2u) << text;
    }
}

// A primary vowel at a ")" boundary with no primary before the next "," does not fall: the
// last secondary vowel before it is promoted, and the fall comes there.
TEST(PhStages, PhraseEndPromotesTheLastSecondaryForTheFall) {
    auto e = Clause("' aa ) ` ow | ` ey .");
    RunStages(*e);
    const auto& aa = e->seg[FindSeg(*e, AA)];
    const auto& ey = e->seg[FindSeg(*e, EY)];
    EXPECT_NE(aa.flags & SF_RISE, 0u);
    EXPECT_EQ(aa.flags & SF_FALL, 0u);
    EXPECT_EQ(ey.flags & SF_STRESS, 1u);
    EXPECT_NE(ey.flags & SF_FALL, 0u);
    EXPECT_EQ(e->seg[FindSeg(*e, OW)].flags & SF_FALL, 0u);
}

TEST(PhStages, RateTurnsPhraseMarksIntoCommasOrPhraseEnds) {
    struct Case {
        int rate;
        int pauses;         // silence phonemes
        uint32_t boundary;  // boundary field of the vowel before "("
    };
    const Case cases[] = {{100, 4, 0xE0}, {130, 2, 0xA0}, {180, 2, 0x80}};
    for (const Case& c : cases) {
        auto e = Clause("' aa ( ' iy ) ' ow .", c.rate);
        RunStages(*e);
        int pauses = 0;
        for (int i = 0; i < e->nph; ++i) pauses += e->ph[i].code == SIL;
        EXPECT_EQ(pauses, c.pauses) << c.rate;
        EXPECT_EQ(e->ph[FindSeg(*e, AA)].flags & SF_BOUNDARY, c.boundary) << c.rate;
    }
}

TEST(PhStages, RateValues) {
    struct Case {
        int rate;
        int32_t sa, sm, beat;
    };
    // At 50 words a minute the additive scale is past 16 bits.
    // 75: (300 - 75) x 16384 / 120 and the mean of it and 1.0; 400 is compressed to 325.
    const Case cases[] = {{50, 34133, 25258, 80},  {75, 30720, 23552, 53}, {180, 18245, 17314, 22},
                          {400, 7447, 7899, 10}, {600, 0, 2048, 6}};
    for (const Case& c : cases) {
        PhEngine e;
        PhRateSetup(e, c.rate);
        EXPECT_EQ(e.SA, c.sa) << c.rate;
        EXPECT_EQ(e.SM, c.sm) << c.rate;
        EXPECT_EQ(e.beat, c.beat) << c.rate;
    }
}

// Below 251 words a minute (no rhythm rule) every duration of a clause is its duration at 180
// scaled by the rate: the stretchable part by SM, the additive term and the pauses by SA, so
// each lies between the two scales' products (one frame more for the frame SM adds, one for
// rounding). A segment or pause that missed the scaling would fall outside at 75 and 250.
TEST(PhStages, RateScalesEveryDuration) {
    const char* clause = "dh ax | m ' ao r n ih nx | w aa z | k ' ow l d , ae n d | k l ' ih r .";
    auto base = Clause(clause, 180);
    RunStages(*base, true);
    for (int rate : {75, 120, 150, 179, 181, 200, 250}) {
        auto e = Clause(clause, rate);
        RunStages(*e, true);
        ASSERT_EQ(Segments(*e), Segments(*base)) << rate;
        const double lo = std::min(e->SM, e->SA) / 16384.0, hi = std::max(e->SM, e->SA) / 16384.0;
        for (int i = 0; i < e->nseg; ++i) {
            const int d = base->seg[i].dur, got = e->seg[i].dur;
            if (e->seg[i].flags & SF_INSERTED) continue;   // the release keeps its 4 frames
            if (e->seg[i].code == SIL) {
                EXPECT_NEAR(got, std::max(1.0, d * e->SA / 18245.0), 1.0) << rate << " pause " << i;
                continue;
            }
            EXPECT_GE(got, static_cast<int>(lo * d) - 1) << rate << " segment " << i;
            EXPECT_LE(got, static_cast<int>(hi * d) + 2) << rate << " segment " << i;
        }
    }
}

TEST(PhStages, Durations) {
    {
        // A user duration holds whatever the context: (100 + 4) x 10 / 64 frames.
        auto e = Clause("' aa<100> | t aa .");
        RunStages(*e, true);
        EXPECT_EQ(e->seg[FindSeg(*e, AA)].dur, 16);
    }
    {
        // An unstressed "n" before an unstressed "t" inside a word is much shorter than
        // before a vowel.
        auto with_t = Clause("' w ih n t ax .");
        RunStages(*with_t, true);
        EXPECT_EQ(Segments(*with_t), "_ w ih n t ax _");
        auto plain = Clause("' w ih n ax .");
        RunStages(*plain, true);
        EXPECT_LT(with_t->seg[FindSeg(*with_t, N)].dur * 3 / 2, plain->seg[FindSeg(*plain, N)].dur);
    }
    for (int rate : {50, 180, 600}) {
        auto e = Clause("' aa<0> | b ' iy , ' ow .", rate);
        RunStages(*e, true);
        for (int i = 0; i < e->nseg; ++i) EXPECT_GE(e->seg[i].dur, 1) << rate << " segment " << i;
    }
    {
        // Pauses: after a comma the comma pause + 12, after a period the period pause + 65,
        // scaled by the additive scale (18245 at 180).
        auto e = Clause("' aa , ' aa .");
        RunStages(*e, true);
        const int comma = FindSeg(*e, SIL, 1), period = FindSeg(*e, SIL, comma + 1);
        EXPECT_EQ(e->seg[comma].dur, 12 * 18245 / 16384);
        EXPECT_EQ(e->seg[period].dur, 65 * 18245 / 16384);
    }
}

// Durations at 180 words a minute worked out by hand from the rules (frames: I and M the
// inherent and minimum durations, pct in 1/128, D = (I - M) x pct / 128 + M + add).
TEST(PhStages, DurationsWorkedByHand) {
    struct Case {
        const char* clause;
        int code, nth;   // the nth segment of that code
        int frames;
    };
    const Case cases[] = {
        // "I am thirsty.": ay 89 %, + 5 before a vowel, + 3 after the pause: 23 x 89 / 128 + 16 + 8.
        {"' ay | ' ae m | th ' rr - s t iy .", AY, 0, 39},
        // m before a word-initial consonant: 128 x 0.85 x 0.7 x 1.5 = 112, M 10 / 2: 6 x 112 / 128 + 5.
        {"' ay | ' ae m | th ' rr - s t iy .", M, 0, 10},
        // th after m across the word: x 0.7, M 7 - 7/4: 10 x 89 / 128 + 6.
        {"' ay | ' ae m | th ' rr - s t iy .", TH, 0, 12},
        // s before t: x 0.85 x 0.7, x 0.5 before a plosive, then pct / 2 = 18 and M 10 / 2:
        // 13 x 18 / 128 + 5.
        {"' ay | ' ae m | th ' rr - s t iy .", S, 0, 6},
        // t after s: x 0.85 x 0.7 x 0.6, M 8 - 8/4: 8 x 45 / 128 + 6.
        {"' ay | ' ae m | th ' rr - s t iy .", T, 0, 8},
        // final iy: 128 x 0.8 x 0.7 = 71, M 13 / 2, + 6 at the period, + 3 after t: 21 x 71 / 128 + 6 + 9.
        {"' ay | ' ae m | th ' rr - s t iy .", IY, 0, 26},
        // "help": eh before lx p (a cluster): 89 x 0.85 = 75, x 0.4 before lx = 30, add - 3.
        {"k ' ae n | yx ' uw | hx ' eh l p | m ' iy ,", EH, 0, 12},
        // lx before p: 128 x 0.85 x 0.7 x 0.85 x 0.7, pct / 2 = 22, M 11 / 2 - 1, / 2: 14 x 22 / 128 + 2.
        {"k ' ae n | yx ' uw | hx ' eh l p | m ' iy ,", LX, 0, 4},
        // m of "me" after p: x 0.7, M 10 - 2, + 3 after a voiceless plosive: 3 x 89 / 128 + 8 + 3.
        {"k ' ae n | yx ' uw | hx ' eh l p | m ' iy ,", M, 0, 13},
        // "please?" (6 segments): iy before z x 1.2 + 4, phrase-final 6 - 3 + 5, pct + 30:
        // 14 x 183 / 128 + 13 + 12.
        {"p l ' iy z ?", IY, 0, 45},
        // The first syllable of a longer word gains 4 when primary, not when emphatic:
        // 24 x 95 / 128 + 14, + 3 after the pause, + 4 (primary) or + 9 (emphatic).
        {"' aa - b ax .", AA, 0, 38},
        {"\" aa - b ax .", AA, 0, 43},
    };
    for (const Case& c : cases) {
        auto e = Clause(c.clause);
        RunStages(*e, true);
        int i = -1;
        for (int n = 0; n <= c.nth; ++n) i = FindSeg(*e, c.code, i + 1);
        ASSERT_GE(i, 0) << c.clause;
        EXPECT_EQ(e->seg[i].dur, c.frames) << c.clause << " " << kPhInventory[c.code].arpabet;
    }
}

// Runs the whole contour for a timed clause and returns F0 (tenths of Hz) per frame.
std::vector<int> Contour(PhEngine& e) {
    PhVoiceDerive(e, PhDefaultSpeaker(0), 0);
    e.pitch_marker = -2;
    int frames = 0;
    for (int i = 0; i < e.nseg; ++i) frames += e.seg[i].dur;
    std::vector<int> f0;
    for (int i = 0; i < frames; ++i) {
        PhPitchStep(e);
        f0.push_back(400000 / e.out[FW_PERIOD]);
    }
    return f0;
}

TEST(PhStages, PitchContours) {
    {
        // Without stresses the contour only declines.
        auto e = Clause("aa<2000> .");
        RunStages(*e, true);
        const auto f0 = Contour(*e);
        ASSERT_GT(f0.size(), 300u);
        EXPECT_GT(f0[40], f0[280] + 50);
    }
    {
        // A declarative clause ends lower than it starts; a question ends higher than the
        // declarative.
        auto s = Clause("dh ax | k ' ae t | s ' ae t .");
        RunStages(*s, true);
        auto q = Clause("dh ax | k ' ae t | s ' ae t ?");
        RunStages(*q, true);
        const auto fs = Contour(*s), fq = Contour(*q);
        auto third = [](const std::vector<int>& v, int k) {
            long sum = 0;
            const size_t a = v.size() * static_cast<size_t>(k) / 3, b = v.size() * static_cast<size_t>(k + 1) / 3;
            for (size_t i = a; i < b; ++i) sum += v[i];
            return sum / static_cast<long>(b - a);
        };
        EXPECT_GT(third(fs, 0), third(fs, 2));
        EXPECT_GT(third(fq, 2), third(fs, 2));
    }
    {
        // Sung note 13 (128 Hz) in note mode, scaled by 4190/4096, within the vibrato.
        auto e = Clause("aa<500,13> .");
        RunStages(*e, true);
        EXPECT_EQ(e->mode, 4);
        const auto f0 = Contour(*e);
        for (size_t i = 30; i < 70; ++i) EXPECT_NEAR(f0[i], 1280 * 4190 / 4096, 25) << i;
    }
}

// A vowel at the end of a statement is lowered by an impulse of its own unless it is
// stressed and already falls; a secondary stress counts as stressed.
TEST(PhStages, FinalLoweringOnlyWhereNoStressedFall) {
    struct Case {
        const char* clause;
        bool lowered;
    };
    const Case cases[] = {
        {"' aa | ` ow .", true},      // the fall is on "aa"; "ow" does not fall
        {"' aa | \\ ` ow .", false},  // a falling secondary vowel
        {"' aa | \\ ' ow .", false},  // a falling primary vowel
        {"' aa | ow .", true},        // unstressed
    };
    for (const Case& c : cases) {
        auto e = Clause(c.clause);
        PhVoiceDerive(*e, PhDefaultSpeaker(0), 0);
        RunStages(*e, true);
        const int16_t lowering = static_cast<int16_t>((e->assertiveness * -20 / 4096) | 1);
        int found = 0;
        for (int i = 0; i < e->npc; ++i) found += e->pc_value[i] == lowering;
        EXPECT_EQ(found, c.lowered ? 1 : 0) << c.clause;
    }
}

TEST(PhStages, Syllables) {
    struct Case {
        const char* word;
        const char* split;
    };
    const Case cases[] = {
        {"k ae t", "k@t"},
        {"hx ae p iy", "h@-pi"},
        {"ih n s ay d", "In-sAd"},
        {"m ay s eh l f", "mA-sElf"},       // a listed word ending
        {"eh k s t r iy m", "Ek-strim"},   // the longest onset
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> w;
        std::istringstream in(c.word);
        for (std::string t; in >> t;) w.push_back(static_cast<uint16_t>(code_of(t)));
        uint16_t out[64];
        const int n = PhSyllabify(w.data(), static_cast<int>(w.size()), out, 64);
        std::string s;
        for (int i = 0; i < n; ++i) s += out[i] == MK_SYLLABLE ? '-' : kPhInventory[out[i]].asky;
        EXPECT_EQ(s, c.split) << c.word;
    }
}

// ---------------------------------------------------------------- through an instance

const std::string kPh = "[:phoneme arpabet speak on]";

class PhTest : public ::testing::Test {
protected:
    DeviceRoot dir;
    TtsHandle* h = nullptr;
    void SetUp() override {
        WriteFile(dir.file("main.dic"), DictionaryBytes({}));
        DictionarySetPaths("\\main.dic", "\\user.dic");
        ASSERT_TRUE(RunProgram([&] { TextToSpeechStartupEx(&h, -1, TTS_OPT_NO_AUDIO, nullptr, 0); }));
        ASSERT_NE(h, nullptr);
    }
    void TearDown() override {
        g_ph_alloc_failures = 0;
        if (h) RunProgram([&] { TextToSpeechShutdown(h); });
        DictionaryClearPaths();
    }
    void Speak(const std::string& text) {
        ASSERT_TRUE(RunProgram([&] {
            TextToSpeechSpeak(h, U(text).c_str(), TTS_FORCE);
            TextToSpeechSync(h);
        }));
    }
    // The records written into PH->VTM while text is spoken: kind and words.
    struct Record {
        int kind;
        std::vector<int> words;
    };
    std::vector<Record> Dump(const std::string& text) {
        FILE* f = std::tmpfile();
        h->kernel->dump_out = f;
        h->kernel->dump_pipe = 3;
        Speak(text);
        h->kernel->dump_pipe = 0;
        h->kernel->dump_out = nullptr;
        std::rewind(f);
        std::vector<Record> out;
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            int v = 0;
            char name[64] = {};
            const int got = std::sscanf(line, "%d %63s", &v, name);
            if (got == 2) out.push_back(Record{v & 0xFF, {}});
            else if (got == 1 && !out.empty()) out.back().words.push_back(v);
        }
        std::fclose(f);
        return out;
    }
    // F2 of the frames of a clause of phonemic input (the frame held back from the clause
    // before, which goes out first, left out).
    std::vector<int> ClauseF2(const std::string& phonemes) {
        const auto r = Dump(kPh + "[" + phonemes + "]");
        std::vector<int> out;
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].kind == VTM_FRAME && !(i == 0 && r.size() > 1)) out.push_back(r[i].words[FW_F2]);
        return out;
    }
    // The frames of a clause of phonemic input (words 0 to 19 each), the frame held back from
    // the clause before left out.
    std::vector<std::vector<int>> ClauseFrames(const std::string& phonemes) {
        const auto r = Dump(kPh + "[" + phonemes + "]");
        std::vector<std::vector<int>> out;
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i].kind == VTM_FRAME && !(i == 0 && r.size() > 1)) out.push_back(r[i].words);
        return out;
    }
    static int Count(const std::vector<Record>& r, int kind) {
        int n = 0;
        for (const Record& x : r) n += x.kind == kind;
        return n;
    }
};

TEST_F(PhTest, UserPhonemeFramesAndTheHeldBackFrame) {
    const auto r = Dump(kPh + "[aa<100>]");
    // Frames of the phoneme: the pitch driver's segment words (which run a few frames ahead
    // of the frame loop) say aa and 16 frames.
    int aa = 0, before_end = 0;
    bool ended = false;
    for (const Record& x : r) {
        if (x.kind == VTM_FLUSH) ended = true;
        if (x.kind != VTM_FRAME) continue;
        ASSERT_EQ(x.words.size(), 20u);
        if (!ended) ++before_end;
        if (x.words[FW_PHONEME] == AA) {
            ++aa;
            EXPECT_EQ(x.words[FW_DURATION], 16);
        }
    }
    EXPECT_GT(aa, 8);
    EXPECT_EQ(Count(r, VTM_FRAME), before_end) << "the last frame waits for the next clause";
    // The clause had 1 + 16 + 72 frames; the end word follows the second-to-last.
    EXPECT_EQ(before_end, 1 + 16 + 72 - 1);
    const auto next = Dump(kPh + "[aa<100>]");
    EXPECT_EQ(next.front().kind, VTM_FRAME) << "the held-back frame goes out first";
    EXPECT_EQ(Count(next, VTM_FRAME), 1 + 16 + 72);
}

TEST_F(PhTest, SpeakerRecordGoesOutBeforeTheNextClause) {
    Speak(kPh + "[aa<100>]");
    const auto r = Dump(kPh + "[:dv ap 150][aa<100>]");
    ASSERT_EQ(Count(r, VTM_VOICE), 1);
    size_t voice = 0;
    while (r[voice].kind != VTM_VOICE) ++voice;
    // Before it only the held-back frame of the clause before, and after it this clause's.
    int frames_before = 0;
    for (size_t i = 0; i < voice; ++i) frames_before += r[i].kind == VTM_FRAME;
    EXPECT_LE(frames_before, 1);
    EXPECT_EQ(r[voice].words.size(), 24u);
}

// The speaker record's 24 words from the speaker definition: F4 and F5 scaled by the head
// size (and both words of a resonator 6000, a plain stage, when the scaled frequency passes
// 4950 Hz), the open phase from ri and nf, the gain steps with their offsets, the head-size
// factor itself, parameter 32 and the voice number.
TEST_F(PhTest, SpeakerRecordWordsComeFromTheSpeakerDefinition) {
    // paul as defined: head size 100 gives the factor 100 x 41 = 4100.
    const std::vector<int> paul = {3303, 260, 3653, 330, 3350, 3850, 0,  69, 61, 50, 68, 81,
                                   8800, 0,   9,    4100, 67,   73,   69, 67, 0,  65535, 0, 0};
    const struct {
        const char* commands;
        std::vector<std::pair<int, int>> changed;   // word, value against paul's
    } cases[] = {
        {"", {}},
        // Head size 65: factor 135 x 41 = 5535; F4 3300 -> 4459, F5 3650 -> 4932 (still in).
        {"[:dv hs 65]", {{0, 4459}, {2, 4932}, {15, 5535}}},
        // F5 4000 at that size is 5405 Hz: the F5 words become 6000 and 6000.
        {"[:dv hs 65][:dv f5 4000]", {{0, 4459}, {2, 6000}, {3, 6000}, {15, 5535}}},
        // Head size 145: factor 2255; F4 3300 -> 1816, F5 3650 -> 2009.
        {"[:dv hs 145][:dv b4 300]", {{0, 1816}, {1, 300}, {2, 2009}, {15, 2255}}},
        {"[:dv f7 3000][:dv f8 4500][:dv la 7]", {{4, 3000}, {5, 4500}, {6, 7}}},
        {"[:dv g1 60][:dv g2 62][:dv g3 55][:dv g4 70][:dv g5 75]", {{7, 60}, {8, 62}, {9, 55}, {10, 70}, {11, 75}}},
        {"[:dv ri 20][:dv nf 30][:dv br 40]", {{12, 16800}, {13, 120}, {14, 49}}},
        {"[:dv gf 60][:dv gn 50][:dv gv 70][:dv gh 55]", {{16, 60}, {17, 51}, {18, 74}, {19, 55}}},
    };
    for (const auto& c : cases) {
        Speak("[:np]");
        const auto r = Dump(std::string(c.commands) + kPh + "[aa<100>]");
        auto voice = std::find_if(r.begin(), r.end(), [](const Record& x) { return x.kind == VTM_VOICE; });
        ASSERT_NE(voice, r.end()) << c.commands;
        std::vector<int> expect = paul;
        for (const auto& [word, value] : c.changed) expect[static_cast<size_t>(word)] = value;
        EXPECT_EQ(voice->words, expect) << c.commands;
    }
    // Another voice: its number and its parameter 32 (harry: -3) go along.
    const auto r = Dump("[:nh]" + kPh + "[aa<100>]");
    auto voice = std::find_if(r.begin(), r.end(), [](const Record& x) { return x.kind == VTM_VOICE; });
    ASSERT_NE(voice, r.end());
    EXPECT_EQ(voice->words[21], 65536 - 3);
    EXPECT_EQ(voice->words[22], 2);
    // harry's head size 115: factor 3485; F4 3300 -> 2807, F5 3850 -> 3275.
    EXPECT_EQ(voice->words[0], 2807);
    EXPECT_EQ(voice->words[2], 3275);
}

// The first formant's bandwidth goes out widened by the breathiness factor br x br / 2 + 4096
// (4096 = 1.0); the other bandwidths and the formant frequencies stay as they were.
TEST_F(PhTest, BreathinessWidensTheFirstFormantBandwidth) {
    auto frames = [&](int br) {
        Speak("[:np][:dv br " + std::to_string(br) + "]" + kPh + "[b'aa d .]");
        std::vector<std::vector<int>> out;
        for (const Record& x : Dump(kPh + "[b'aa d .]"))
            if (x.kind == VTM_FRAME) out.push_back(x.words);
        return out;
    };
    const auto plain = frames(0);
    ASSERT_GT(plain.size(), 20u);
    for (int br : {20, 40, 72}) {
        const int factor = br * br / 2 + 4096;
        const auto breathy = frames(br);
        ASSERT_EQ(breathy.size(), plain.size()) << br;
        int widened = 0;
        for (size_t i = 0; i < plain.size(); ++i) {
            const int b1 = plain[i][FW_B1];
            const int scaled = b1 * factor / 4096;
            // A held value (at a segment's start) goes out as it is.
            EXPECT_TRUE(breathy[i][FW_B1] == scaled || breathy[i][FW_B1] == b1)
                << "br " << br << " frame " << i << ": " << breathy[i][FW_B1] << " from " << b1;
            widened += breathy[i][FW_B1] == scaled && scaled != b1;
            for (int w : {FW_F1, FW_F2, FW_F3, FW_B2, FW_B3}) EXPECT_EQ(breathy[i][w], plain[i][w]) << br << " " << w;
        }
        EXPECT_GT(widened, static_cast<int>(plain.size()) / 2) << "br " << br;
    }
}

TEST_F(PhTest, DhAfterNIsSpokenAsN) {
    const auto r = Dump(kPh + "['ihndhax]");
    std::vector<int> codes;
    for (const Record& x : r)
        if (x.kind == VTM_FRAME && (codes.empty() || codes.back() != x.words[FW_PHONEME]))
            codes.push_back(x.words[FW_PHONEME]);
    // The pitch driver's segment words run ahead: the one-frame pause before ih is passed.
    EXPECT_EQ(codes, (std::vector<int>{IH, N, AX, SIL}));
    int n_frames = 0;
    for (const Record& x : r) n_frames += x.kind == VTM_FRAME && x.words[FW_PHONEME] == N;
    EXPECT_GT(n_frames, kPhInventory[N].minimum_ms * 10 / 64) << "two segments of n";
}

TEST_F(PhTest, VowelsAreVoicedWithTheirFormants) {
    const auto r = Dump(kPh + "[iy<300>]");
    bool voiced = false;
    for (const Record& x : r)
        if (x.kind == VTM_FRAME && x.words[FW_PHONEME] == IY && x.words[FW_AV] > 40) {
            voiced = true;
            EXPECT_NEAR(x.words[FW_F1], 342, 80);
            EXPECT_NEAR(x.words[FW_F2], 2322, 200);
        }
    EXPECT_TRUE(voiced);
}

// F2 of a short consonant's neighbours is drawn towards the vowel on its other side: the
// end of "aa" rises before "b iy" and falls before "b uw" against "b" alone, and the start of
// "iy" after "b" is lower after "aa" than after "ae". A consonant of 17 frames or more, or
// no vowel beyond it, leaves F2 as it is.
TEST_F(PhTest, SecondFormantLeansTowardsTheVowelAcrossAShortConsonant) {
    Speak(kPh + "[aa<100>]");
    // One frame of pause, 31 of "aa" (frames 1 to 31), then the consonant.
    for (const bool short_b : {true, false}) {
        const std::string b = short_b ? " b<60> " : " b<120> ";   // 10 or 19 frames
        const auto alone = ClauseF2("'aa<200>" + b + "_");
        const auto to_iy = ClauseF2("'aa<200>" + b + "iy<200>");
        const auto to_uw = ClauseF2("'aa<200>" + b + "uw<200>");
        ASSERT_GT(alone.size(), 32u);
        ASSERT_GT(to_iy.size(), 80u);
        ASSERT_GT(to_uw.size(), 80u);
        // The first frames of "aa" do not depend on what follows the consonant.
        for (int f = 1; f <= 20; ++f) {
            EXPECT_EQ(to_iy[f], alone[f]) << f;
            EXPECT_EQ(to_uw[f], alone[f]) << f;
        }
        if (short_b) {
            EXPECT_GT(to_iy[31], alone[31] + 100) << "towards iy";
            EXPECT_LT(to_uw[31], alone[31] - 30) << "towards uw";
        } else {
            for (int f = 21; f <= 31; ++f) {
                EXPECT_EQ(to_iy[f], alone[f]) << f;
                EXPECT_EQ(to_uw[f], alone[f]) << f;
            }
        }
    }
    // The onset side: "iy" (frames 42 on) starts nearer the vowel before the consonant, and
    // once the jump has faded both are the same.
    const auto after_aa = ClauseF2("'aa<200> b<60> iy<200>");
    const auto after_ae = ClauseF2("'ae<200> b<60> iy<200>");
    ASSERT_GT(after_aa.size(), 73u);
    ASSERT_GT(after_ae.size(), 73u);
    EXPECT_LT(after_aa[42] + 20, after_ae[42]);
    for (int f = 62; f <= 72; ++f) EXPECT_EQ(after_aa[f], after_ae[f]) << f;
}

// A gliding vowel meets the consonant after it from where it ends: F2 of "ay" (a point list
// from about 1250 Hz up to 1900 Hz) falls at its end towards the labial locus of "b" from
// its high end, as the same end of "ay" does before a pause, and does not drop to where the
// locus rule would take a vowel that stood at 1250 Hz.
TEST_F(PhTest, LocusAfterAGlidingVowelStartsFromTheVowelsEnd) {
    Speak(kPh + "[aa<100>]");
    // One frame of pause, then 46 of "ay" (frames 1 to 46).
    const auto to_pause = ClauseF2("'ay<300> _");
    const auto to_b = ClauseF2("'ay<300> b<100> aa<200>");
    ASSERT_GT(to_pause.size(), 47u);
    ASSERT_GT(to_b.size(), 47u);
    EXPECT_GT(to_pause[46], 1700) << "ay ends high";
    // Labial locus 930 Hz at 75 % (82 % after a front glide) from an end near 1900 Hz: about
    // 1700 Hz; from the start's 1250 Hz it would be about 1190 Hz.
    for (int f = 40; f <= 46; ++f) {
        EXPECT_GT(to_b[f], 1550) << f;
        EXPECT_LE(to_b[f], to_pause[f]) << f;
    }
}

// After a voiceless plosive the vowel starts with aspiration (the hold value of 52 or more)
// for 6 frames under primary stress; after "s" of the same word ("sp") only 2, while an "s"
// that ends the word before leaves the full length.
TEST_F(PhTest, AspirationAfterAVoicelessPlosive) {
    struct Case {
        const char* phonemes;
        int frames;
    };
    const Case cases[] = {
        {"p 'aa<200>", 6},
        {"s p 'aa<200>", 2},
        {"'aa<200>s p'aa<200>", 2},
        {"'aa<200>s  p'aa<200>", 6},   // two blanks: a word boundary between "s" and "p"
        {"f p 'aa<200>", 2},
        {"t p 'aa<200>", 6},
    };
    Speak(kPh + "[aa<100>]");
    for (const Case& c : cases) {
        // The first run of such frames (the clause's last vowel breathes out into the pause).
        int n = 0;
        for (const auto& w : ClauseFrames(c.phonemes)) {
            if (w[FW_ASPIRATION] >= 50) ++n;
            else if (n > 0) break;
        }
        EXPECT_EQ(n, c.frames) << c.phonemes;
    }
}

// The frication of "sh", "ch" and "jh" fades over its last frames into the vowel: the frame
// before the vowel's own fall (which starts 13 below the consonant's level) is already about
// 10 below the consonant's level.
TEST_F(PhTest, FricationFadesIntoTheVowel) {
    Speak(kPh + "[aa<100>]");
    for (const char* c : {"sh", "ch", "jh"}) {
        const auto f = ClauseFrames(std::string("'aa<200>") + c + "'aa<200>");
        size_t top = 0;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i][FW_A3] > f[top][FW_A3]) top = i;
        const int peak = f[top][FW_A3];
        ASSERT_GT(peak, 30) << c;
        size_t v = top;
        while (v < f.size() && f[v][FW_A3] > peak - 13) ++v;
        ASSERT_LT(v, f.size()) << c;
        EXPECT_LE(f[v - 1][FW_A3], peak - 8) << c;
        EXPECT_GE(f[v - 1][FW_A3], peak - 12) << c;
    }
}

// The burst of "k" and "g" takes the amplitudes of the vowel after it: an r-coloured vowel
// counts as a back vowel, whatever stands before the plosive.
TEST_F(PhTest, VelarBurstBeforeAnRColouredVowelIsBack) {
    Speak(kPh + "[aa<100>]");
    auto burst = [&](const std::string& phonemes) {
        std::vector<int> top(8, 0);
        for (const auto& w : ClauseFrames(phonemes))
            for (int i = FW_A2; i <= FW_ANOISE; ++i) top[i] = std::max(top[i], w[i]);
        return top;
    };
    struct Case {
        const char* r_coloured;
        const char* back;
    };
    const Case cases[] = {
        {"k'ar<200>", "k'ao<200>"},
        {"g'ar<200>", "g'ao<200>"},
        {"'iy<200>k'or<200>", "'iy<200>k'ao<200>"},
    };
    for (const Case& c : cases) EXPECT_EQ(burst(c.r_coloured), burst(c.back)) << c.r_coloured;
}

// The locus rule shapes the vowel's side of a vowel-consonant boundary only: the vowel's F2
// ends near the consonant's locus, while the nasal's own F2 starts from the mean of the
// vowel's target and its own (less 150 Hz for "m" after "iy") and moves to its target, where
// the loci would start "n" after "aa" and "m" after "iy" about 200 to 300 Hz higher.
TEST_F(PhTest, NasalStartsFromTheMeanOfTheVowelAndItsOwnTarget) {
    Speak(kPh + "[aa<100>]");
    struct Case {
        const char* phonemes;
        int vowel_frame, nasal_first, nasal_steady, lowered;
    };
    // One frame of pause, 31 of the vowel (frames 1 to 31), 47 of the nasal (32 to 78).
    const Case cases[] = {
        {"'aa<200> n<300> _", 16, 32, 70, 0},
        {"'iy<200> m<300> _", 16, 32, 70, 150},
    };
    for (const Case& c : cases) {
        const auto f = ClauseF2(c.phonemes);
        ASSERT_GT(f.size(), 79u) << c.phonemes;
        const int mean = (f[c.vowel_frame] + f[c.nasal_steady]) / 2 - c.lowered;
        EXPECT_NEAR(f[c.nasal_first], mean, 60) << c.phonemes;
        // The nasal moves from there towards its own target without overshooting it.
        const int sign = f[c.nasal_steady] > mean ? 1 : -1;
        int beyond = -10000;
        for (int i = c.nasal_first + 1; i <= c.nasal_steady; ++i)
            beyond = std::max(beyond, sign * (f[i] - f[c.nasal_steady]));
        EXPECT_LE(beyond, 5) << c.phonemes;
    }
}

// A frame block the allocator cannot give is dropped, not filled: the clause has one frame
// fewer and the engine goes on.
TEST_F(PhTest, FailedFrameAllocationDropsThatFrame) {
    Speak(kPh + "[aa<100>]");
    g_ph_alloc_failures = 1;
    const auto r = Dump(kPh + "[aa<100>]");
    EXPECT_EQ(g_ph_alloc_failures.load(), 0);
    EXPECT_EQ(Count(r, VTM_FRAME), 1 + 16 + 72 - 1);
    const auto after = Dump(kPh + "[aa<100>]");
    EXPECT_EQ(Count(after, VTM_FRAME), 1 + 16 + 72);
}

// After a reset the frame held back from before it does not play ahead of the next text.
TEST_F(PhTest, ResetDropsTheHeldBackFrame) {
    Speak(kPh + "[aa<100>]");
    ASSERT_TRUE(RunProgram([&] { TextToSpeechReset(h, 0); }));
    const auto r = Dump(kPh + "[aa<100>]");
    EXPECT_EQ(Count(r, VTM_FRAME), 1 + 16 + 72 - 1);
    EXPECT_EQ(Count(r, VTM_VOICE), 1) << "and the speaker goes out again";
}

TEST_F(PhTest, SyllableAndPhonemeLogs) {
    Speak(kPh + "[:log syllables on][hxaepiy][:log syllables off]");
    const auto b = ReadFile(dir.file("log.txt"));
    const std::string log(b.begin(), b.end());
    EXPECT_NE(log.find("[:syll h@pi --> h@-pi]"), std::string::npos) << log;
    Speak(kPh + "[:log phonemes on][aa<100,120>][:log phonemes off]");
    const auto p = ReadFile(dir.file("log.txt"));
    EXPECT_NE(std::string(p.begin(), p.end()).find("aa<100,120>"), std::string::npos);
}

// The rate control word is held to 50..600 words a minute; at 50 the stretched durations
// (the additive scale is past 16 bits there) stay sane and the clause lasts longer.
TEST_F(PhTest, RateLimitsAndTheSlowestRate) {
    struct Case {
        int asked, held;
    };
    const Case cases[] = {{50, 50}, {40, 50}, {-5, 50}, {600, 600}, {700, 600}, {180, 180}};
    for (const Case& c : cases) {
        Speak(kPh + "[:ra " + std::to_string(c.asked) + "][aa]");
        EXPECT_EQ(h->kernel->rate_wpm.load(), c.held) << c.asked;
    }
    auto frames = [&](int rate, int* longest) {
        const auto r = Dump(kPh + "[:ra " + std::to_string(rate) + "][dh ax | k 'ae t | s 'ae t .]");
        *longest = 0;
        for (const Record& x : r)
            if (x.kind == VTM_FRAME && x.words[FW_PHONEME] != SIL && x.words[FW_DURATION] > *longest)
                *longest = x.words[FW_DURATION];
        return Count(r, VTM_FRAME);
    };
    int longest50 = 0, longest180 = 0;
    const int at50 = frames(50, &longest50), at180 = frames(180, &longest180);
    EXPECT_GT(at50, at180 * 3 / 2);
    EXPECT_GT(longest50, longest180);
    // No sound of a word lasts a second even at 50 words a minute (156 frames).
    EXPECT_LT(longest50, 156);
}

TEST_F(PhTest, GlottalSpeedHasLimits) {
    const char* name = nullptr;
    int16_t low = 0, high = 0;
    ASSERT_TRUE(PhSpeakerParamInfo(31, &name, &low, &high));
    EXPECT_STREQ(name, "gs");
    // Its derived value (95 - gs) x 30 must fit 16 bits.
    EXPECT_EQ(low, -997);
    EXPECT_EQ(high, 32767);
    PhSetSpeakerParam(h, 31, -2000);
    std::unique_ptr<TtsSpeakerParams> p;
    ASSERT_EQ(PhGetSpeakerParams(h, &p), TTS_OK);
    EXPECT_EQ(p->current[31], -997);
}

// Bad input: extreme durations, pitches, rates and speaker values, long clauses and marks
// alone are spoken without a fault (the sanitizer build checks the reads).
TEST_F(PhTest, ExtremeInputIsSpoken) {
    std::string marks = kPh + "[";
    for (int i = 0; i < 40; ++i) marks += "' ` \" / \\ ";
    marks += "]";
    std::string long_clause = kPh + "[";
    for (int i = 0; i < 400; ++i) long_clause += "s";
    long_clause += "]";
    const std::string texts[] = {
        kPh + "[aa<0> aa<65535,65535>]",
        kPh + "[aa<1,1> aa<1,37> aa<1,38> aa<1,9999>]",
        kPh + "[:ra 50][k'ae<10,30000>t][:ra 600][k'ae t][:ra 180]",
        kPh + "[:dv ap 0 pr 9999 sx 5 hs 9999 qu 100 bf 9999 sr 0 hr 0][b'aa d][:dv ap 9999 pr 0 qu 0][b'aa]",
        marks,
        long_clause,
    };
    for (const std::string& t : texts) {
        const auto r = Dump(t);
        for (const Record& x : r)
            if (x.kind == VTM_FRAME) {
                ASSERT_EQ(x.words.size(), 20u);
                // The highest F0 is 5121 tenths of Hz, scaled by 4190/4096 in note mode.
                EXPECT_GE(x.words[FW_PERIOD], 400000 / (5121 * 4190 / 4096)) << t;
                EXPECT_LE(x.words[FW_PERIOD], 400000 / 500) << t;
                EXPECT_GE(x.words[FW_TILT], 12) << t;
                EXPECT_LE(x.words[FW_TILT], 40) << t;
            }
    }
}

}  // namespace
