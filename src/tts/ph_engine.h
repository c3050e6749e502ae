// The phonetic stages of the PH task: the phoneme inventory, the clause symbol scan and the
// allophone rules (ph_scan.cpp), segment durations (ph_durations.cpp), intonation and the
// pitch contour (ph_pitch.cpp), segment targets and track transitions (ph_targets.cpp),
// syllables and logs (ph_syllables.cpp) and the clause driver that runs them and writes
// parameter frames into PH->VTM (clause.cpp). All of it runs on the PH thread only.
#pragma once
#include <atomic>
#include <cstdint>

#include "tasks.h"

namespace tts {

// ---- the phoneme inventory
enum PhFeature : uint32_t {
    F_SYLL = 0x1, F_VOICED = 0x2, F_VOWEL = 0x4, F_SONOR = 0x8, F_OPEN = 0x10, F_OBSTR = 0x20,
    F_PLOSIVE = 0x40, F_NASAL = 0x80, F_CONS = 0x100, F_APPROX = 0x200, F_SONCONS = 0x400,
    F_BURST = 0x800, F_CLOSURE = 0x2000,
};
enum PhPlace : uint32_t {
    P_LABIAL = 0x1, P_DENTAL = 0x2, P_PALATAL = 0x4, P_ALVEOLAR = 0x8, P_VELAR = 0x10, P_GLOTTAL = 0x20,
    P_FRONTGLIDE = 0x40, P_HIGHFRONT = 0x80,
};
struct PhPhoneme {
    const char* arpabet;
    char asky;          // 0: none
    uint32_t features;
    uint32_t place;
    uint16_t inherent_ms, minimum_ms;
};
constexpr int kPhonemeCount = 57;
extern const PhPhoneme kPhInventory[kPhonemeCount];

// Phoneme codes the rules name.
enum PhCode : int {
    SIL = 0, IY = 1, IH = 2, EY = 3, EH = 4, AE = 5, AA = 6, AY = 7, AW = 8, AH = 9, AO = 10, OW = 11, OY = 12,
    UH = 13, UW = 14, RR = 15, YU = 16, AX = 17, IX = 18, IR = 19, ER = 20, AR = 21, OR = 22, UR = 23, W = 24,
    YX = 25, R = 26, L = 27, HX = 28, RX = 29, LX = 30, M = 31, N = 32, NX = 33, EL = 34, DZ = 35, EN = 36, F = 37,
    V = 38, TH = 39, DH = 40, S = 41, Z = 42, SH = 43, ZH = 44, P = 45, B = 46, T = 47, D = 48, K = 49, G = 50,
    DX = 51, TX = 52, Q = 53, CH = 54, JH = 55, DF = 56,
};
// Mark codes.
enum PhMark : int {
    MK_NORULES = 100, MK_EQUAL = 101, MK_SECONDARY = 102, MK_PRIMARY = 103, MK_EMPHATIC = 104, MK_RISE = 105,
    MK_FALL = 106, MK_RISEFALL = 107, MK_SYLLABLE = 108, MK_MORPHEME = 109, MK_COMPOUND = 110, MK_WORD = 111,
    MK_PHRASE_START = 112, MK_PHRASE_END = 113, MK_SEMICOLON = 114, MK_COMMA = 115, MK_PERIOD = 116,
    MK_QUESTION = 117, MK_EXCLAIM = 118, MK_PARAGRAPH = 119, MK_CITATION = 120,
};

inline uint32_t PhFeat(int code) { return code >= 0 && code < kPhonemeCount ? kPhInventory[code].features : 0; }
inline uint32_t PhPlaceOf(int code) { return code >= 0 && code < kPhonemeCount ? kPhInventory[code].place : 0; }
inline bool PhIsPhoneme(int code) { return code >= 0 && code < kPhonemeCount; }

// SegmentFlags bits.
constexpr uint32_t SF_STRESS = 3, SF_ONSET = 4, SF_SYLLPOS = 24, SF_BOUNDARY = 0x1E0, SF_RISE = 0x200,
                   SF_FALL = 0x400, SF_INSERTED = 0x800, SF_NORULES = 0x2000;

// ---- acoustic tables (generated from data/tts/ph_acoustics.txt by tools/gen_ph_targets)
// Rows of the target table.
enum PhRow : int { ROW_F1, ROW_F2, ROW_F3, ROW_B1, ROW_B2, ROW_B3, ROW_AV, kPhRows };
constexpr int16_t kPhNeighbour = -1;   // take the neighbour's value
// Values below -1 name a point list: -2 - index.
struct PhLocus {
    int16_t locus, percent, ms;
};
struct PhAcoustics {
    int16_t target[kPhRows][kPhonemeCount];
    // Six parallel amplitudes by phoneme and the neighbour's class (0 any, 1 front, 2 central, 3 back).
    int16_t amp[kPhonemeCount][4][6];
    // Locus lists by consonant and vowel class 1..3 and formant; ms 0 = none.
    PhLocus locus[kPhonemeCount][3][3];
};
extern const PhAcoustics kPhAcoustics[2];   // [0] for "sx" 0, [1] for "sx" 1
extern const uint8_t kPhClass[kPhonemeCount];   // 1 front, 2 central, 3 back, 4 consonant or silence, 5 r-coloured
// Point lists: first value, then {time ms, value} pairs; time -1 the segment end; -32768 ends.
extern const int16_t kPhPoints[];
extern const int kPhPointsCount;
extern const int kPhPointStart[];   // index into kPhPoints of list i

// ---- the engine's clause state
constexpr int kPhListMax = 300;
constexpr int kPhSegMax = 310;

struct PhTrack {
    int32_t base = 0;
    int32_t next_time = -1;
    int32_t slope = 0;
    int32_t acc = 0;
    int32_t onset = 0;
    int32_t decay = 0;
    int32_t ramp_acc = 0;
    int32_t ramp_step = 0;
    int32_t ramp_start = 0;
    int32_t hold_end = 0;
    int32_t hold_value = 0;
    int32_t target = 0, old_target = 0, next_target = 0;
    int32_t bp_count = 0, bp_next = 0;
    int32_t bp_time[16] = {}, bp_slope[16] = {};
};

struct PhSegment {
    uint16_t code = 0;
    uint32_t flags = 0;
    uint16_t dur = 0;
    uint16_t user_ms = 0;
    uint16_t user_pitch = 0;
    int16_t src = 0;     // clause position the segment came from (for index marks)
};

struct PhEngine {
    // Clause symbols (copied from the PH loop's clause).
    int nsym = 0;
    uint16_t sym[kPhListMax + 2] = {};
    uint16_t sym_ms[kPhListMax + 2] = {};
    uint16_t sym_pitch[kPhListMax + 2] = {};
    uint32_t sym_class[kPhListMax + 2] = {};
    int16_t sym_src[kPhListMax + 2] = {};
    // Phoneme list.
    int nph = 0;
    PhSegment ph[kPhListMax + 2];
    // Segment list (one silence after the end, not counted).
    int nseg = 0;
    PhSegment seg[kPhSegMax + 2];
    // Pitch commands.
    int npc = 0;
    int16_t pc_value[kPhListMax + 1] = {};
    uint16_t pc_time[kPhListMax + 1] = {};
    int32_t pc_running = 0;
    // User pitch commands gathered by the scan (mode 3): value and duration ms.
    int nuser = 0;
    int16_t user_value[kPhListMax + 1] = {};
    uint16_t user_ms[kPhListMax + 1] = {};

    int rate = 180;   // words a minute, from the kernel when the clause starts
    int clause_type = 0, mode = 1, words = 0, class21_words = 0, commas = 0;
    bool question = false, paragraph = false, citation = false;

    // Rate values.
    int rate_for = -1;
    int32_t beat = 0, crate = 0, SA = 0, SM = 0;
    int32_t comma_pause = 0, period_pause = 0;

    // Voice block and derived values.
    int16_t speaker[33] = {};
    int voice = 0;
    int sex = 1;
    int32_t tilt_gain = 0, assertiveness = 0, quickness = 0, hat_rise = 0, stress_rise = 0, baseline_fall = 0,
            average_pitch = 1220, pitch_range = 4100, lax_gain = 0, smooth_tilt = 0, breath = 4096, glottal_speed = 0;

    // Frame state.
    int32_t frame = -1, segi = -1, seglen = 0;
    PhTrack track[17];
    uint16_t out[19] = {};
    uint16_t* pending = nullptr;
    bool first_done = false;
    int pitch_marker = -2;
    int lax_state = 0, lax1 = 0, lax2 = 0;
    uint32_t sound_frames = 0;
    int32_t onset_scale = 16384, offset_scale = 16384 - 1600;
    int released_pos = 0;   // clause positions whose index marks have been released
    // Second-formant modulation (eighths of Hz): the F2 jump between two vowels, as an offset
    // that fades from a segment's start and a ramp that grows towards its end.
    int32_t f2_offset = 0, f2_offset_step = 0, f2_ramp = 0, f2_ramp_step = 0, f2_ramp_start = 1 << 30;
    int front_tilt_flag = 0;

    // Pitch state.
    struct Pitch {
        int32_t top = 1070, floor = 1070, decl = 0, steps = 0, impulse = 0, impulse_left = -1;
        int32_t pert_voiced = 0, pert_voiceless = 0, s1 = 0, s2 = 0, f0 = 1200;
        int32_t Q = 3000, Qc = 16384 - 3000;
        int32_t segi = 0, segframe = 0, offset = 0, lead = 0;
        int32_t cmdi = 0, cmd_frames = 0;
        int32_t gseg = -1, gframe = 0, gactive = -200, gpending = -1;
        int32_t jit1 = 0, jit2 = 0, vib = 0;
        int32_t glide_start = 0, glide_slope = 0, glide_acc = 0, glide_target = 0;
        bool vibrato = false, gliding = false;
        int32_t dip = 0;
        bool logged_new = false;
    } pitch;

    TtsHandle* h = nullptr;
};

// Stages (one file each).
int PhClauseScan(PhEngine& e);
void PhAllophones(PhEngine& e);
void PhRateSetup(PhEngine& e, int rate);
void PhDurations(PhEngine& e, int rate);
void PhIntonation(PhEngine& e);
void PhPitchStep(PhEngine& e);
void PhSegmentSetup(PhEngine& e);
int PhTransitionTime(int t, int inherent, int q);
int32_t PhContextShift(const PhEngine& e, int track, int i, int variant);
// Speaks the loaded clause: speaker record, stages, frames (the end word is the caller's).
void PhClauseRun(PhEngine& e);
// Clears the segment and pitch-command lists and the second-formant modulation.
void PhArraysInit(PhEngine& e);
void PhF2ModulationClear(PhEngine& e);
// Syllables and logs.
int PhSyllabify(const uint16_t* word, int n, uint16_t* out, int cap);
void PhLogPhone(TtsHandle* h, int code, int ms, int hz, bool line_break);
// Sets the voice block and the values derived from it.
void PhVoiceDerive(PhEngine& e, const int16_t speaker[33], int voice);

// Inherent and minimum durations in frames.
inline int PhInherentFrames(int code) { return (kPhInventory[code].inherent_ms + 5) * 5 / 32; }

// The allocator of PH->VTM records; a test hook makes the next allocations fail.
uint16_t* PhBlockAlloc(int type);
void PhBlockFree(uint16_t* block);
extern std::atomic<int> g_ph_alloc_failures;

}  // namespace tts
