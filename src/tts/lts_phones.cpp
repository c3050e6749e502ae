// The stages that finish a word's phoneme list after the letter rules: suffix voicing,
// syllable division, merging of doubled phonemes, stress placement, allophone rewrites, and
// the output of the list with its stress and boundary marks.
#include <cstring>

#include "lts_letters.h"

namespace tts {

namespace {

// Phoneme codes.
enum : uint8_t {
    // The numeric order matters: features() treats IY to IX as one range, and sounded_final_e in
    // lts_suffix.cpp compares plain numbers, so renumbering a code means changing both.
    IY = 1, IH = 2, EY = 3, EH = 4, AE = 5, AA = 6, AY = 7, AW = 8, AH = 9, AO = 10, OW = 11, OY = 12, UH = 13,
    UW = 14, RR = 15, YU = 16, AX = 17, IX = 18, IR = 19, ER = 20, AR = 21, OR = 22, UR = 23, W = 24, YX = 25,
    R = 26, L = 27, HX = 28, RX = 29, LX = 30, M = 31, N = 32, NX = 33, EL = 34, DZ = 35, EN = 36, F = 37, V = 38,
    TH = 39, DH = 40, S = 41, Z = 42, SH = 43, ZH = 44, P = 45, B = 46, T = 47, D = 48, K = 49, G = 50, DX = 51,
    TX = 52, Q = 53, CH = 54, JH = 55, DF = 56
};

// Bit 0x40 has no name here. Only T and D carry it, and the -ed sounds in lts_suffix.cpp test it
// to choose "ix d".
enum : uint16_t { kCons = 0x01, kVowel = 0x02, kSyllabic = 0x04, kVoiced = 0x08, kSib = 0x10, kObsNas = 0x20 };

uint16_t features(uint8_t code) {
    switch (code) {
    case RR: case EL: case EN: return 0x0C;
    // These codes have no feature bits at all. Because the scans below look for the first phoneme
    // without kCons, such a code still acts as a syllable nucleus, just like RR, EL and EN.
    case IR: case ER: case AR: case OR: case UR: case RX: case LX: case DZ: case Q: return 0;
    case W: case YX: case HX: case DX: case TX: case DF: return 0x01;
    case R: case L: case NX: return 0x09;
    case M: case N: return 0x29;
    case F: case TH: case P: case K: return 0x21;
    case V: case DH: case B: case G: return 0x29;
    case S: case SH: return 0x31;
    case Z: case ZH: return 0x39;
    case T: return 0x61;
    case D: return 0x69;
    case CH: return 0x11;
    case JH: return 0x19;
    // RR lies inside the range IY to IX but has its own case above, so it never gets kVowel. Codes
    // outside the range, 0 included, have no features.
    default: return code >= IY && code <= IX ? 0x0A : 0;
    }
}

// The prefix table: header (bits 0..3 phoneme count, 0x10 another may follow, 0x20 a
// consonant must follow, 0x80 two syllables), then the phonemes.
const uint8_t kPrefixes[44][6] = {
    {2, AA, B},          {0x94, AH, N, D, RR}, {0x12, AX, N},      {3, B, AY, D},       {3, B, AY, F},
    {3, B, AY, K},       {3, B, AY, L},        {3, B, AY, N},      {3, B, AY, P},       {3, B, AY, R},
    {3, B, AY, S},       {0x22, B, EH},        {0x22, B, IY},      {0x22, D, EH},       {0x94, D, IH, S, AE},
    {0x13, D, IH, S},    {0x22, D, IH},        {4, D, IX, M, EH},  {4, D, IX, M, IH},   {3, D, IX, P},
    {3, D, IX, R},       {3, D, IX, V},        {0x22, D, IY},      {2, EH, K},          {2, EH, M},
    {2, EH, N},          {2, EH, R},           {3, F, AO, R},      {3, K, AA, L},       {3, K, AA, M},
    {3, K, AA, N},       {3, K, AO, R},        {0x94, IH, N, T, RR}, {0x12, IH, N},     {0x13, M, IH, S},
    {0x13, N, AA, N},    {0x93, OW, V, RR},    {3, P, R, AA},      {3, P, R, IY},       {0x32, R, EH},
    {3, S, AH, P},       {3, S, AH, S},        {5, T, R, AE, N, S}, {3, W, IH, TH}};

// Onset clusters: 0 none, 1 a cluster, 2 a cluster that an s or sh may precede.
int onset(uint8_t a, uint8_t b) {
    // Called with two neighbouring consonants in spoken order. For T, R the result is 2, so Divide
    // goes on to look for an S or SH before them and can keep S T R together; for D, R it is 1 and
    // the search stops there.
    switch (a) {
    case F: return b == R ? 2 : b == L ? 1 : 0;
    case TH: return b == W || b == R ? 1 : 0;
    case D: return b == W || b == R ? 1 : 0;
    case S: return b == W || b == L || b == P || b == T || b == K || b == M || b == N || b == F ? 1 : 0;
    case SH: return b == W || b == L || b == R || b == P || b == T || b == M || b == N ? 1 : 0;
    case P: return b == R || b == L ? 2 : 0;
    case B: return b == L || b == R ? 1 : 0;
    case T: return b == R ? 2 : b == W ? 1 : 0;
    case K: return b == W || b == R || b == L ? 2 : 0;
    case G: return b == W || b == L || b == R ? 1 : 0;
    default: return 0;
    }
}

// Works in place on the linked list in w.node, where index 0 means "no node"; Next, Prev, Is and
// Cons accept 0, so look-ahead past either end simply fails to match. A part runs from one node to
// the next that carries a syllable, morpheme or compound flag.
class Stages {
public:
    explicit Stages(LtsRuleWork& w) : w_(w), n_(w.node) {}

    // The order of the stages counts. Suffix voicing may insert a vowel, which must exist before
    // syllables are divided; stress needs the syllable starts from Divide; the allophone rules
    // read the stress values and rhythm flags that Stress leaves.
    void Run() {
        for (uint16_t a = w_.First(), b; a; a = b) {
            // The end is taken before the call. An insertion happens in front of the part's last
            // node, so b still begins the next part. An empty node pool stops this stage only; the
            // later stages still run.
            b = PartEnd(a);
            if (!SuffixVoicing(a, b)) break;
        }
        for (uint16_t a = w_.First(); a; a = PartEnd(a)) Divide(a, PartEnd(a));
        Merge();
        bool first = true;
        // Only the first part gets primary stress; the main stress of each later part is
        // secondary.
        for (uint16_t a = w_.First(); a; a = PartEnd(a)) {
            Stress(a, PartEnd(a), first ? kStressPrimary : kStressSecondary);
            first = false;
        }
        Allophones();
    }

private:
    bool Cons(uint16_t x) const { return x && (features(n_[x].code) & kCons); }
    bool IsBoundary(uint16_t x) const { return x && (n_[x].flags & kPhBoundaries); }
    bool PartStart(uint16_t x) const { return n_[x].flags & (kPhSyllable | kPhMorpheme | kPhCompound); }
    uint16_t Next(uint16_t x) const { return x ? n_[x].next : 0; }
    uint16_t Prev(uint16_t x) const { return x ? n_[x].prev : 0; }
    bool Is(uint16_t x, uint8_t code) const { return x && n_[x].code == code; }
    // The node after the part that starts at a (0 at the list's end).
    uint16_t PartEnd(uint16_t a) const {
        // The search begins after a, because a normally carries the very flag that would stop it.
        uint16_t x = Next(a);
        while (x && !PartStart(x)) x = Next(x);
        return x;
    }
    // A new node before x taking over x's flags; false when the pool is empty.
    bool InsertTakingFlags(uint16_t x, uint8_t code, uint8_t stress) {
        const uint16_t y = w_.Alloc(code, 0);
        if (!y) return false;
        n_[y].stress = stress;
        // The flags move to the new node so that a boundary stays in front of the whole suffix: T,
        // then D with a boundary, becomes T, IX with the boundary, D.
        n_[y].flags = n_[x].flags;
        n_[x].flags = 0;
        n_[x].stress = kStressUnmarked;
        w_.InsertBefore(x, y);
        return true;
    }

    // Fits a final Z or D that is set off by a boundary to the phoneme before it. Z gives S IX Z
    // after S, and K S after K; D gives T IX D after T, and K T after K. After a vowel or a voiced
    // consonant it stays as it is. A part of one phoneme is left alone.
    bool SuffixVoicing(uint16_t a, uint16_t end) {
        uint16_t last = a;
        while (Next(last) != end) last = Next(last);
        if (last == a || !IsBoundary(last)) return true;
        const uint8_t before = n_[Prev(last)].code;
        const uint16_t bf = features(before);
        if (n_[last].code == Z) {
            // The sibilant test must come first: S, SH and CH are voiceless too, and the next test
            // would turn the Z into S without the vowel between.
            if ((bf & kCons) && (bf & kSib)) return InsertTakingFlags(last, IX, kStressNone);
            if ((bf & kCons) && !(bf & kVoiced)) n_[last].code = S;
        } else if (n_[last].code == D) {
            if (before == T || before == D) return InsertTakingFlags(last, IX, kStressNone);
            if ((bf & kCons) && !(bf & kVoiced)) n_[last].code = T;
        }
        return true;
    }

    // Moves a stress mark off the node into the running value. Divide walks leftwards, so when a
    // syllable holds several marks the leftmost one wins.
    uint8_t Take(uint16_t x, uint8_t taken) {
        if (n_[x].stress != kStressUnmarked) {
            taken = n_[x].stress;
            n_[x].stress = kStressUnmarked;
        }
        return taken;
    }

    // Builds syllables from right to left, leaving those from an already set start onwards
    // untouched. Each round passes the closing consonants, takes the nucleus, then adds as many
    // onset consonants as onset() permits. In EH K S T R AX the AX takes R, then T, then S, giving
    // EH K and S T R AX.
    void Divide(uint16_t a, uint16_t end) {
        uint16_t start = end;
        for (uint16_t x = a; x != end; x = Next(x))
            if (n_[x].flags & kPhStart) {
                start = x;
                break;
            }
        uint16_t last_set = start != end ? start : 0;
        while (start != a) {
            uint8_t taken = kStressUnmarked;
            uint16_t x = start ? Prev(start) : LastOf(a, end);
            bool reached_first = false;
            while (Cons(x)) {
                taken = Take(x, taken);
                if (x == a) {
                    reached_first = true;
                    break;
                }
                x = Prev(x);
            }
            // Only consonants are left in front of the first nucleus. They cannot form a syllable,
            // so the step after the loop moves the first start back to a and takes them in.
            if (reached_first) break;
            // x is the nucleus.
            n_[x].flags |= kPhNucleus;
            taken = Take(x, taken);
            uint16_t leftmost = x;
            // A single consonant before the nucleus joins it without consulting onset(). A
            // boundary flag on the nucleus or on an onset consonant stops the growth there, so a
            // syllable never reaches back over a boundary.
            if (!IsBoundary(x) && x != a && Cons(Prev(x))) {
                const uint16_t c1 = Prev(x);
                // Despite its name the flag also goes on onset consonants. Phonemes without it
                // close a syllable, and Prefixes relies on that difference.
                n_[c1].flags |= kPhNucleus;
                taken = Take(c1, taken);
                leftmost = c1;
                if (!IsBoundary(c1) && c1 != a && Cons(Prev(c1))) {
                    const uint16_t c0 = Prev(c1);
                    const int kind = onset(n_[c0].code, n_[c1].code);
                    if (kind) {
                        n_[c0].flags |= kPhNucleus;
                        taken = Take(c0, taken);
                        leftmost = c0;
                        if (kind == 2 && !IsBoundary(c0) && c0 != a &&
                            (Is(Prev(c0), S) || Is(Prev(c0), SH))) {
                            const uint16_t s = Prev(c0);
                            n_[s].flags |= kPhNucleus;
                            taken = Take(s, taken);
                            leftmost = s;
                        }
                    }
                }
            }
            n_[leftmost].flags |= kPhStart;
            n_[leftmost].stress = taken;
            last_set = leftmost;
            start = leftmost;
        }
        // The leftmost syllable must begin at the part's first node, so its start and stress move
        // there, and the old start is cleared to avoid counting the syllable twice.
        if (last_set && last_set != a) {
            n_[a].stress = n_[last_set].stress;
            n_[last_set].flags &= ~kPhStart;
            n_[last_set].stress = kStressUnmarked;
        }
        n_[a].flags |= kPhStart;
    }

    uint16_t LastOf(uint16_t a, uint16_t end) const {
        uint16_t x = a;
        while (Next(x) != end) x = Next(x);
        return x;
    }

    // Joins each node with the one before it. The later node stays and the earlier is unlinked, so
    // a run of three equal consonants also shrinks to one, and the loop can go on from x.
    void Merge() {
        for (uint16_t x = Next(w_.First()); x;) {
            const uint16_t p = Prev(x);
            const uint8_t a = n_[p].code, b = n_[x].code;
            int merged = -1;
            // EL before L is tested ahead of the boundary check, so this pair alone merges across
            // a boundary.
            if (b == L && a == EL) merged = EL;
            else if (IsBoundary(x)) merged = -1;
            else if ((a == T && b == TH) || (a == TH && b == T)) merged = TH;
            else if ((a == S && b == SH) || (a == SH && b == S)) merged = SH;
            else if (a == b && (features(a) & kCons)) merged = a;
            if (merged >= 0) {
                n_[x].code = static_cast<uint8_t>(merged);
                // The flags are combined because either node may hold a syllable start or a
                // boundary that later stages need.
                n_[x].flags |= n_[p].flags;
                if (n_[p].stress > n_[x].stress) n_[x].stress = n_[p].stress;
                if (n_[p].code != n_[x].code || merged == EL) n_[x].alt = 0;
                w_.Unlink(p);
            }
            x = Next(x);
        }
    }

    // The first non-consonant from a syllable start.
    uint8_t Nucleus(uint16_t s, uint16_t end) const {
        for (uint16_t x = s; x && x != end; x = Next(x))
            if (!Cons(x)) return n_[x].code;
        return 0;
    }

    // Puts value on one syllable of the part and settles the others. A part with more than ten
    // syllables is returned unchanged, with no stress chosen.
    void Stress(uint16_t a, uint16_t end, uint8_t value) {
        uint16_t syl[11];
        int count = 0;
        for (uint16_t x = a; x != end; x = Next(x))
            if (n_[x].flags & kPhStart) {
                if (count == 11) return;
                syl[count++] = x;
            }
        if (count > 10 || count == 0) return;
        // m becomes the index of the first syllable with any mark, which is also the number of
        // free syllables before it; p is the first whose mark is at least kStressPrimary. Without
        // such syllables they stay at count and -1.
        int m = count, p = -1;
        for (int i = 0; i < count; ++i) {
            if (m == count && n_[syl[i]].stress != kStressUnmarked) m = i;
            if (p < 0 && n_[syl[i]].stress >= kStressPrimary) p = i;
        }
        if (count >= 2) Prefixes(a, end, syl, count);
        const int lastsyl = count - 1;
        auto move_right = [&](int s) {
            while (s < lastsyl && (n_[syl[s]].flags & kPhNoStress)) ++s;
            while (s < lastsyl && Nucleus(syl[s], end) == EL) ++s;
            return s;
        };
        int s = 0;
        if (p >= 0) {
            s = p;
            const uint8_t v = n_[syl[s]].stress;
            // These marks place the stress to their left: kStressBefore on syllable 2 moves it to
            // syllable 1, kStressTwoBefore to syllable 0. Each syllable stepped over becomes
            // unstressed, and the walk stops at the first syllable.
            for (int times = v == kStressBefore ? 1 : v == kStressTwoBefore ? 2 : 0; times > 0 && s > 0; --times) {
                n_[syl[s]].stress = kStressNone;
                --s;
            }
            while (s > 0 && Nucleus(syl[s], end) == EL) --s;
            s = move_right(s);
        } else if (!(n_[syl[0]].flags & kPhNoStress)) {
            if (m <= 1) {
                s = 0;
            } else if (m == 2) {
                // Of two free syllables the first is stressed, unless the part opens with a short
                // vowel as tested here. AE followed at once by a new syllable, as in AE, T AE K,
                // puts the stress on the second.
                const uint16_t s0 = syl[0];
                const uint8_t c = n_[s0].code;
                const bool ae_split = c == AE && Next(s0) && (n_[Next(s0)].flags & kPhStart);
                const bool two_cons = (c == AE || c == EH || c == IH || c == AH) && Cons(Next(s0)) && Cons(Next(Next(s0)));
                s = ae_split || two_cons ? 1 : 0;
            } else if (m == 3) {
                // With three free syllables a closed middle one draws the stress: in AX, JH EH N,
                // D AX the N ends the second syllable, so s is 1. If the middle one ends in a
                // vowel, s is 0.
                s = Cons(Prev(syl[2])) ? 1 : 0;
            } else {
                const uint16_t x = syl[m - 1];
                // With four or more the stress falls on the last but one, or one earlier when the
                // last is a bare AX after IY. For m = 5 that is syllable 3 or syllable 2.
                s = Is(x, AX) && Is(Prev(x), IY) ? m - 3 : m - 2;
            }
        } else {
            s = move_right(0);
        }
        n_[syl[s]].stress = value;
        for (int i = s + 1; i < count; ++i) {
            if (n_[syl[i]].stress == kStressUnmarked) {
                // Every second syllable after the stress gets kPhRhythm, which keeps Allophones
                // from replacing its vowel by the weaker alternative. With s = 0 and four
                // syllables only syllable 2 gets it.
                if ((i - s) % 2 == 0) n_[syl[i]].flags |= kPhRhythm;
                n_[syl[i]].stress = kStressNone;
            }
        }
        int j = s - 1;
        uint8_t remembered = kStressPrimary;
        while (j >= 0 && n_[syl[j]].stress != kStressUnmarked) remembered = n_[syl[j--]].stress;
        for (; j >= 0; --j) {
            if (remembered == kStressNone) {
                if (n_[syl[j]].stress == kStressUnmarked) n_[syl[j]].flags |= kPhRhythm;
                remembered = kStressSecondary;
            } else {
                remembered = kStressNone;
            }
            if (n_[syl[j]].stress == kStressUnmarked) n_[syl[j]].stress = kStressNone;
        }
        // The third phoneme must start a syllable, so N has to close the first one: AX N, D UW
        // becomes AH N, D UW with primary stress on AH, while AX, N AY is unchanged. Clearing alt
        // stops a later reduction.
        if (a == w_.First() && Is(a, AX) && Is(Next(a), N) && Next(Next(a)) && (n_[Next(Next(a))].flags & kPhStart)) {
            n_[a].code = AH;
            n_[a].alt = 0;
            n_[a].stress = kStressPrimary;
        }
        if (count == 3) {
            uint16_t last = LastOf(a, end);
            if (Is(last, Z)) last = Prev(last);
            // Without the rhythm flag Allophones may reduce this final AA to its alternative AX,
            // also when a Z follows it.
            if (Is(last, AA) && n_[last].alt == AX) n_[syl[2]].flags &= ~kPhRhythm;
        }
    }

    // Flags leading prefix syllables so that Stress passes over them. The first row that meets all
    // its conditions wins. The caller guarantees at least two syllables, and the last is never
    // flagged here, so one always remains to take the stress.
    void Prefixes(uint16_t a, uint16_t end, const uint16_t* syl, int count) {
        int cur = 0;
        uint16_t at = a;
        while (cur < count) {
            bool found = false;
            for (const auto& row : kPrefixes) {
                const int len = row[0] & 15;
                uint16_t x = at;
                int i = 0;
                for (; i < len && x != end && x && n_[x].code == row[1 + i]; ++i) x = Next(x);
                if (i < len) continue;
                const uint16_t after = x == end ? 0 : x;
                // The phoneme after the prefix must belong to the onset or nucleus of a syllable.
                // If it closes the prefix's own syllable, the letters only look like a prefix.
                if (after && !(n_[after].flags & kPhNucleus)) continue;
                if ((row[0] & 0x20) && !(after && Cons(after))) continue;
                n_[syl[cur]].flags |= kPhNoStress;
                ++cur;
                if ((row[0] & 0x80) && cur < count - 1) n_[syl[cur++]].flags |= kPhNoStress;
                found = true;
                at = after;
                if (!(row[0] & 0x10) || cur >= count - 1 || !at) return;
                break;
            }
            if (!found) {
                const uint16_t x = at;
                // With no prefix found, a vowel followed by a doubled consonant also loses its
                // claim to stress. Merge has already joined doubled consonants inside a part, so a
                // pair seen here has a boundary flag on its second member.
                if (x && (features(n_[x].code) & kVowel) && Cons(Next(x)) && Next(Next(x)) &&
                    (n_[Next(Next(x))].flags & kPhStart) && n_[Next(Next(x))].code == n_[Next(x)].code)
                    n_[syl[cur]].flags |= kPhNoStress;
                return;
            }
        }
    }

    // Whether x ends a part: the node after it carries a boundary flag, or there is none.
    bool EndsPart(uint16_t x) const { return x && (!Next(x) || IsBoundary(Next(x))); }
    bool StartsSyl(uint16_t x) const { return x && (n_[x].flags & kPhStart); }

    // Rewrites phonemes from left to right by their neighbours and stress. The stress value is
    // copied to every node first, since a rule may look at any node of a syllable and not just its
    // start.
    void Allophones() {
        // The value of each node: its syllable's stress value.
        uint8_t value[kLtsNodeMax + 1];
        uint32_t start_flags[kLtsNodeMax + 1];
        auto values = [&]() {
            uint8_t v = kStressUnmarked;
            uint32_t f = 0;
            for (uint16_t x = w_.First(); x; x = Next(x)) {
                if (n_[x].flags & kPhStart) {
                    v = n_[x].stress;
                    f = n_[x].flags;
                }
                value[x] = v;
                start_flags[x] = f;
            }
        };
        values();
        // Weak vowels are put in place before the main loop because its rules test for the reduced
        // codes AX and IX.
        for (uint16_t x = w_.First(); x; x = Next(x))
            if (value[x] == kStressNone && !(start_flags[x] & kPhRhythm) && n_[x].alt) {
                n_[x].code = n_[x].alt;
                n_[x].alt = 0;
            }
        for (uint16_t x = w_.First(); x; x = Next(x)) {
            const uint16_t a = Next(x), b = Next(a), c = Next(b), d = Next(c);
            const uint8_t code = n_[x].code;
            // IsBoundary is false for 0, so the end of the list does not satisfy this rule: B L
            // before a flagged Z becomes B EL, but a final L stays.
            if (value[x] != kStressNone && (code == R || code == L) && Prev(x) &&
                (features(n_[Prev(x)].code) & kObsNas) && IsBoundary(a)) {
                n_[x].code = code == R ? RR : EL;
                continue;
            }
            if (value[x] == kStressNone && (code == AX || code == IX) && Is(a, L) && !StartsSyl(a) && EndsPart(a)) {
                Remove(a, x);
                n_[x].code = EL;
                continue;
            }
            // AX R within one syllable becomes RR, swallowing another R after it. If that second R
            // starts a syllable it must survive, so only the first R goes and AX keeps its code.
            if (code == AX && Is(a, R) && !StartsSyl(a)) {
                if (Is(b, R) && StartsSyl(b)) {
                    Remove(a, x);
                } else {
                    Remove(a, x);
                    n_[x].code = RR;
                    if (Is(b, R)) Remove(b, x);
                }
                continue;
            }
            if (code == N) {
                if (Is(a, UW) && Is(b, EL) && EndsPart(b)) {
                    if (!InsertTakingFlags(a, YX, n_[a].stress)) return;
                    // The inserted node belongs to the uw's syllable.
                    value[Prev(a)] = value[a];
                    continue;
                }
                // N changes only when K or G is in the same syllable; across a syllable start it
                // stays N.
                if ((Is(a, K) || Is(a, G)) && !StartsSyl(a)) n_[x].code = NX;
                continue;
            }
            if (code == G || code == K) {
                // Softens K to S and G to JH before certain endings that close the part: K IX Z AX
                // M becomes S IX Z AX M.
                const bool fits = (Is(a, AY) && Is(b, Z) && EndsPart(b)) || (Is(a, IX) && Is(b, D) && EndsPart(b)) ||
                                  (Is(a, IX) && Is(b, Z) && Is(c, AX) && Is(d, M) && EndsPart(d)) ||
                                  (Is(a, IX) && Is(b, S) && Is(c, T) && EndsPart(c));
                if (fits) n_[x].code = code == G ? JH : S;
                continue;
            }
            if (code == D) {
                if (Is(a, UW) && (Is(b, L) || Is(b, EL)) && EndsPart(b)) n_[x].code = JH;
                continue;
            }
            if (code == S) {
                const uint16_t k = Prev(x), i = Prev(k);
                // K S between an unstressed IX and a stressed vowel becomes voiced: IX K, S AE M
                // with stress on AE gives IX G, Z AE M.
                if (Is(k, K) && Is(i, IX) && (value[x] == kStressPrimary || value[x] == kStressSecondary) &&
                    value[i] == kStressNone && a && (features(n_[a].code) & kVowel)) {
                    n_[k].code = G;
                    n_[x].code = Z;
                    continue;
                }
                if (Is(k, S) && Is(a, UW) && EndsPart(a)) {
                    if (StartsSyl(k)) return;
                    Remove(k, x);
                    n_[x].code = SH;
                    continue;
                }
                if (Is(a, IY) && Is(b, AX) && Is(c, S) && EndsPart(c)) {
                    // Removing a syllable start would lose it, so the whole pass ends here, and
                    // phonemes further right keep their codes.
                    if (StartsSyl(a)) return;
                    Remove(a, x);
                    n_[x].code = SH;
                }
                continue;
            }
            if (code == T) {
                // T before UW becomes CH only if a boundary or one of the two listed endings
                // follows.
                if (Is(a, UW) && (IsBoundary(b) || (Is(b, EL) && EndsPart(b)) ||
                                  (Is(b, EY) && Is(c, R) && Is(d, IY) && EndsPart(d)))) {
                    n_[x].code = CH;
                } else if (Is(a, IY) && Is(b, AX) && EndsPart(b)) {
                    if (StartsSyl(a)) return;
                    Remove(a, x);
                    n_[x].code = SH;
                } else if (Is(a, IY) && Is(b, EY) && Is(c, T) && Is(d, RR) && EndsPart(d)) {
                    n_[x].code = SH;
                }
            }
        }
    }

    // Removes x, keeping its boundary flags on the node that stays.
    void Remove(uint16_t x, uint16_t keep) {
        // Only boundary flags are carried over. A syllable start and its stress would vanish with
        // x, which is why callers check StartsSyl before removing a node.
        n_[keep].flags |= n_[x].flags & kPhBoundaries;
        w_.Unlink(x);
    }

    LtsRuleWork& w_;
    LtsPhone* n_;
};

}  // namespace

void LtsFinishPhones(LtsRuleWork& w) { Stages(w).Run(); }

// The suffix table in lts_suffix.cpp compares these bits, as plain hexadecimal masks, with the
// last phoneme written, so changing a feature value also changes which suffix sounds are picked.
uint16_t LtsPhoneFeatures(uint8_t code) { return features(code); }

// Writes the list as codes and frees it on the way, so it can be called once per word. A
// syllable's stress mark is held back until its first non-consonant: T EY with primary stress
// comes out as T, 103, EY.
void LtsOutputPhones(LtsRuleWork& w, std::vector<uint8_t>* out) {
    uint8_t value = 0;
    bool in_nucleus_search = false;
    for (uint16_t x = w.First(); x;) {
        LtsPhone& n = w.node[x];
        if (n.flags & kPhSyllable) out->push_back(108);
        if (n.flags & kPhMorpheme) out->push_back(109);
        if (n.flags & kPhCompound) out->push_back(110);
        if (n.flags & kPhStart) {
            value = n.stress;
            in_nucleus_search = true;
        }
        if (in_nucleus_search && !(features(n.code) & kCons)) {
            if (value != kStressNone) {
                if (value == kStressPrimary) out->push_back(103);
                else if (value == kStressSecondary) out->push_back(102);
            }
            value = kStressNone;
            in_nucleus_search = false;
        }
        if (n.code) out->push_back(n.code);
        // The link is read before the node goes back to the pool, since its contents can't be
        // relied on afterwards.
        const uint16_t next = n.next;
        w.Free(x);
        x = next;
    }
    // All nodes are freed by now, so the head is reset to an empty list rather than left pointing
    // at them.
    w.node[0].next = w.node[0].prev = 0;
}

}  // namespace tts
