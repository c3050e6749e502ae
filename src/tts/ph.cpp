// The PH task: collects the phonemes, boundary symbols and form classes that the LTS task
// writes into clauses of at most 300 positions, acts on rate, pause, voice and speaker
// controls, hands each finished clause to the clause driver and closes it with the end word
// 11 for the VTM task. Also the speaker-parameter table of the built-in voices and its get
// and set operations.
#include <cstring>
#include <mutex>
#include <new>

#include "tasks.h"

namespace tts {

namespace {

// Speaker parameters in this order:
//  sx sm as ap pr br ri nf la hs f4 b4 f5 b5 f7 f8 gf gh gv gn g1 g2 g3 g4 g5 ft bf lx qu hr sr gs (32: no name)
const int16_t kDefaultSpeakers[9][33] = {
    /* paul   */ {1, 3, 100, 122, 100, 0, 70, 0, 0, 100, 3300, 260, 3650, 330, 3350, 3850, 67, 67, 65, 72, 69, 61, 50, 68, 81, 75, 18, 0, 40, 18, 32, 0, -1},
    /* betty  */ {0, 4, 35, 208, 240, 0, 40, 0, 0, 100, 4450, 260, 6000, 6000, 4100, 6000, 69, 67, 63, 69, 69, 68, 53, 62, 73, 75, 0, 80, 55, 14, 20, 0, -1},
    /* harry  */ {1, 12, 100, 89, 80, 0, 86, 10, 0, 115, 3300, 200, 3850, 240, 3200, 4000, 68, 67, 64, 71, 71, 61, 53, 65, 75, 60, 9, 0, 10, 20, 30, 0, -3},
    /* frank  */ {1, 46, 65, 155, 90, 50, 40, 0, 5, 90, 3650, 280, 4200, 300, 3500, 4050, 68, 68, 66, 69, 66, 61, 58, 69, 78, 100, 9, 50, 0, 20, 22, 0, 3},
    /* dennis */ {1, 100, 100, 110, 135, 38, 0, 10, 0, 105, 3200, 240, 3600, 280, 4100, 6000, 68, 68, 66, 71, 74, 58, 55, 68, 76, 100, 9, 70, 50, 20, 22, 0, -3},
    /* kit    */ {0, 5, 65, 296, 180, 47, 70, 0, 0, 77, 6000, 6000, 6000, 6000, 4450, 6000, 58, 70, 61, 69, 69, 69, 53, 54, 68, 75, 0, 75, 50, 20, 22, 0, -1},
    /* ursula */ {0, 60, 100, 240, 135, 0, 100, 10, 0, 95, 4450, 260, 6000, 6000, 4300, 6000, 68, 67, 66, 70, 67, 68, 53, 61, 74, 100, 8, 50, 30, 20, 32, 0, 0},
    /* rita   */ {0, 24, 65, 106, 80, 46, 20, 0, 4, 95, 4000, 250, 6000, 6000, 4100, 6000, 67, 66, 66, 69, 69, 69, 49, 59, 78, 0, 0, 0, 30, 20, 32, 0, -3},
    /* wendy  */ {0, 100, 50, 200, 175, 55, 0, 10, 0, 100, 4500, 400, 6000, 6000, 4100, 6000, 70, 68, 66, 69, 69, 62, 57, 57, 80, 100, 0, 80, 10, 20, 22, 0, 6},
};

// The defaults where the sample rate is below 8763 Hz (the 8000 Hz formats): betty's pr, f4
// and b4, kit's ap, pr, br, ri, hs, f7 and ft, the gains gf to g5 of every voice and
// parameter 32 differ. rita's gf is listed as 731, beyond its range 0..86; 73 is used, the
// value the stray digit hides and the one its neighbours' gf lie around.
const int16_t kDefaultSpeakers8k[9][33] = {
    /* paul   */ {1, 3, 100, 122, 100, 0, 70, 0, 0, 100, 3300, 260, 3650, 330, 3350, 3850, 73, 68, 61, 76, 75, 67, 47, 62, 78, 75, 18, 0, 40, 18, 32, 0, -19},
    /* betty  */ {0, 4, 35, 208, 140, 0, 40, 0, 0, 100, 4250, 330, 6000, 6000, 4100, 6000, 73, 70, 65, 73, 75, 69, 52, 57, 70, 75, 0, 80, 55, 14, 20, 0, -17},
    /* harry  */ {1, 12, 100, 89, 80, 0, 86, 10, 0, 115, 3300, 200, 3850, 240, 3200, 4000, 72, 70, 66, 75, 73, 73, 47, 64, 75, 60, 9, 0, 10, 20, 30, 0, -16},
    /* frank  */ {1, 46, 65, 155, 90, 50, 40, 0, 5, 90, 3650, 280, 4200, 300, 3500, 4050, 68, 70, 65, 76, 72, 70, 59, 58, 64, 100, 9, 50, 0, 20, 22, 0, -21},
    /* dennis */ {1, 100, 100, 110, 135, 38, 0, 10, 0, 105, 3200, 240, 3600, 280, 4100, 6000, 70, 70, 66, 76, 75, 70, 53, 61, 77, 100, 9, 70, 50, 20, 22, 0, -13},
    /* kit    */ {0, 5, 65, 306, 210, 27, 40, 0, 0, 88, 6000, 6000, 6000, 6000, 7450, 6000, 63, 70, 65, 75, 74, 71, 46, 54, 76, 80, 0, 75, 50, 20, 22, 0, -5},
    /* ursula */ {0, 60, 100, 240, 135, 0, 100, 10, 0, 95, 4450, 260, 6000, 6000, 4300, 6000, 77, 70, 65, 78, 73, 72, 56, 51, 71, 100, 8, 50, 30, 20, 32, 0, -18},
    /* rita   */ {0, 24, 65, 106, 80, 46, 20, 0, 4, 95, 4000, 250, 6000, 6000, 4100, 6000, 73, 70, 65, 73, 75, 71, 51, 54, 75, 0, 0, 0, 30, 20, 32, 0, -15},
    /* wendy  */ {0, 100, 50, 200, 175, 55, 0, 10, 0, 100, 4500, 400, 6000, 6000, 4100, 6000, 72, 70, 65, 75, 74, 69, 51, 49, 79, 100, 0, 80, 10, 20, 22, 0, -7},
};

// The lower and upper limit of each speaker parameter. gs (glottal speed) is kept at -997 or
// more, where its derived value (95 - gs) x 30 still fits 16 bits; parameter 32 has no limits
// (the whole 16-bit range).
const int16_t kSpeakerLimits[33][2] = {
    {0, 1},     {0, 100},    {0, 100},   {50, 350},   {0, 250},    {0, 72},   {0, 100},  {0, 100},   {0, 100},
    {65, 145},  {2000, 4650}, {100, 6000}, {2500, 4950}, {100, 6000}, {2500, 4950}, {2500, 4950}, {0, 86}, {0, 86},
    {0, 86},    {0, 86},     {0, 86},    {0, 86},     {0, 86},     {0, 86},   {0, 86},   {0, 100},   {0, 40},
    {0, 100},   {0, 100},    {2, 100},   {1, 100},    {-997, 32767}, {-32768, 32767},
};

// Everything the PH task keeps between words read from the LTS pipe. PhThreadMain creates it and
// publishes it through the handle, and PhStateFree deletes it. The clause, the counters and the
// pauses are touched without a lock; the speaker fields below need speaker_lock.
struct PhState {
    // Position 0 holds a comma put there by clause_reset, so a count of 1 means that nothing has
    // been collected yet.
    PhClause clause;
    int phrase_count = 0;           // positions since the last phrase or clause boundary
    int last_boundary = SYM_COMMA;  // the last boundary kept (111..113)
    // Index in the clause of the symbol in last_boundary; 0 after a reset, the position of the
    // opening comma.
    int last_boundary_pos = 0;
    // Changes to the comma and period pauses in frames of 6.4 ms, as ms_to_frames gives them; they
    // may be negative and shorten the pause.
    int comma_frames = 0, period_frames = 0;
    // True while speaker[3] holds a temporary pitch; saved_pitch then has the value that
    // clause_end puts back.
    bool pitch_pending = false;
    int16_t saved_pitch = 0;
    // Stamped on each position that store() writes, until the next CTL_FORM_CLASS or a state
    // reset; the end of a clause leaves it as it is.
    uint32_t form_class = 0;
    int32_t frame = 0;
    // The current speaker definition and the user voice; the client's thread reads and writes
    // them through the speaker-parameter operations, under the lock.
    std::mutex speaker_lock;
    int voice = 0;
    int16_t speaker[33] = {};
    int16_t user_voice[33] = {};
    // Set when the definition must go out again. Starts true, so the first voice is reported even
    // if nobody changed it.
    bool send_voice = true;
    PhEngine* engine = nullptr;
    ~PhState() { PhEngineDestroy(engine); }
};

// Null until PhThreadMain has published the state and again after PhStateFree, so operations that
// can run at such times test the result.
PhState* state_of(TtsHandle* h) { return static_cast<PhState*>(h->ph_state.load()); }

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
// 64 ms make 10 frames. The division drops the fraction towards zero: -40 ms gives -6 frames and
// 30000 ms gives 4687.
int ms_to_frames(int ms) { return ms * 10 / 64; }

// The built-in definition of a voice for the instance's sample rate; voice 9 is the user voice.
const int16_t* defaults_of(TtsHandle* h, PhState* st, int voice) {
    // The result points into the state itself, not into a constant table, so the caller must hold
    // speaker_lock for as long as it reads through it.
    if (voice == 9) return st->user_voice;
    if (voice < 0 || voice > 8) voice = 0;
    return h->kernel->sample_rate < 8763 ? kDefaultSpeakers8k[voice] : kDefaultSpeakers[voice];
}

// Takes speaker_lock itself. The mutex is not recursive, so a caller that already holds it would
// deadlock.
void select_voice(TtsHandle* h, PhState* st, int voice) {
    {
        std::lock_guard lk(st->speaker_lock);
        const int16_t* d = defaults_of(h, st, voice);
        if (d != st->speaker) std::memcpy(st->speaker, d, sizeof st->speaker);
        st->voice = voice;
        st->send_voice = true;
    }
    h->kernel->voice = static_cast<int16_t>(voice);
}

// Starts a clause with a comma in position 0. Because of it phoneme() can look at the symbol
// before the current one without testing for an empty clause. Form class, pauses and speaker carry
// over.
void clause_reset(PhState* st) {
    st->clause.count = 1;
    st->clause.code[0] = SYM_COMMA;
    st->clause.citation = false;
    st->phrase_count = 0;
    st->last_boundary = SYM_COMMA;
    st->last_boundary_pos = 0;
}

// A sync point ends the clause too; an empty clause then writes no end word, so that a sync
// alone does not end the memory buffer being filled.
void clause_end(TtsHandle* h, PhState* st, bool at_sync = false) {
    // The order matters: the clause is handed over with its own pitch and marks still in place,
    // then the pitch is restored, the marks are flushed, the clause is emptied, and the end word
    // is written last, behind all output of the clause.
    TtsKernel* k = h->kernel;
    const bool empty = st->clause.count < 2;
    // While halting, the collected clause is dropped unspoken, but the clean-up below still runs,
    // so the next clause starts from a known state.
    if (!empty && !k->halting()) {
        if ((k->log_flags & 2) || TtsSwitch(k, 0x2000, 0x2)) PhLogPhonemes(h, st->clause);
        if ((k->log_flags & 16) || TtsSwitch(k, 0x2000, 0x4)) PhLogSyllables(h, st->clause);
        if (k->say_mode == 8) PhSyllablePath(h, st->clause);
        else PhClauseDriver(h, st->clause);
    }
    // A pitch change holds for one clause. Restoring it before the driver has run would cancel it
    // for the very clause it was meant for.
    if (st->pitch_pending) {
        std::lock_guard lk(st->speaker_lock);
        st->speaker[3] = st->saved_pitch;
        st->pitch_pending = false;
    }
    // INT32_MAX is also the frame that control() gives a mark still waiting for its position, so
    // this limit covers marks of every frame value and none is held back for the next clause.
    IndexMarkFlushDue(k, INT32_MAX);
    clause_reset(st);
    // An empty clause still writes the end word when no sync is involved, which is what lets
    // CTL_BREATH_BREAK close the output with nothing collected. The 0x800 switch, listed as no
    // voice output, suppresses the word altogether.
    if (!TtsSwitch(k, 0x2000, 0x800) && !(empty && at_sync)) {
        const uint16_t end = VTM_FLUSH;
        VtmPipeWrite(k, &end, 1);
    }
}

void store(PhState* st, uint16_t code, const uint16_t* values, int nvalues) {
    PhClause& c = st->clause;
    // A full clause drops the symbol without notice. phoneme() keeps clear of this by splitting
    // the clause while there is still room for a closing comma.
    if (c.count >= kPhClauseMax) return;
    c.code[c.count] = code;
    // The first value is the duration and the second the pitch; a value that was not sent is
    // stored as 0.
    c.duration[c.count] = nvalues > 0 ? values[0] : 0;
    c.pitch[c.count] = nvalues > 1 ? values[1] : 0;
    c.form_class[c.count] = st->form_class;
    ++c.count;
    ++st->phrase_count;
}

void phoneme(TtsHandle* h, PhState* st, uint16_t code, const uint16_t* values, int nvalues) {
    PhClause& c = st->clause;
    // The citation symbol marks the whole clause and takes no position in it. clause_reset clears
    // the mark, so it must be sent again for each clause.
    if (code == SYM_CITATION) {
        TtsKernel* k = h->kernel;
        if ((k->log_flags & 2) || TtsSwitch(k, 0x2000, 0x2)) PhLogIntonation(h, static_cast<uint16_t>(kPhonemePage + code), nullptr);
        c.citation = true;
        return;
    }
    // Splits a clause that is about to overflow. With a limit of 300 and no values, a symbol
    // arriving at count 299 makes 300 > 299: the comma takes the last position, 299, the clause is
    // spoken and the symbol opens the next one. With two values the split already comes at count
    // 297.
    if (c.count + nvalues + 1 > kPhClauseMax - 1) {
        store(st, SYM_COMMA, nullptr, 0);
        clause_end(h, st);
    }
    // From position 275 on, the next word boundary is turned into a comma and ends the clause
    // there. This makes it likely that a long clause breaks between words, before the hard split
    // above can cut through one.
    if (c.count >= 275 && code == SYM_WORD) code = SYM_COMMA;
    // The comparisons from here on rely on the numeric order of the boundary symbols, which runs
    // from the weakest, the word boundary, to the strongest. Renumbering them would change which
    // one survives.
    if (code >= SYM_WORD && code <= SYM_EXCLAIM) {
        const uint16_t prev = c.code[c.count - 1];
        if (prev >= SYM_WORD && prev <= SYM_EXCLAIM) {
            if (code == SYM_PHRASE_START && c.count - st->last_boundary_pos > 25) code = SYM_PHRASE_END;
            // An exception to the rule of strength below: a phrase end directly after a phrase
            // start or another phrase end is dropped and does not replace it.
            if (code == SYM_PHRASE_END && (prev == SYM_PHRASE_START || prev == SYM_PHRASE_END)) return;
            // Of two adjacent boundaries the stronger one stays, so a repeated word boundary is
            // stored once. A comma at the very start of a clause meets the opening comma and is
            // dropped, with no end word written.
            if (code <= prev) return;
            // Takes the weaker boundary out so that store() overwrites its place. If that was the
            // opening comma, the count is back at 1 after the store, so clause_end treats the
            // clause as empty and speaks nothing.
            --c.count;
        }
        store(st, code, values, nvalues);
        if (code <= SYM_PHRASE_END) {
            st->last_boundary = code;
            st->last_boundary_pos = c.count - 1;
        }
        // A phrase end or anything stronger starts the count of the phrase again, after store()
        // has already counted the symbol itself.
        if (code >= SYM_PHRASE_END) st->phrase_count = 0;
        // Comma and all stronger symbols finish the clause. The symbol is stored first, so the
        // driver sees which one closed it.
        if (code >= SYM_COMMA) clause_end(h, st);
        return;
    }
    store(st, code, values, nvalues);
}

// Marks and form classes are noted inside the running clause and return early. Any other control
// first closes the clause, so that what was collected before it is spoken with the old settings.
void control(TtsHandle* h, PhState* st, uint16_t w, const uint16_t* a) {
    TtsKernel* k = h->kernel;
    const uint16_t c = w & 0x1FFF;
    switch (c) {
    case CTL_INDEX:
    case CTL_INDEX_REPLY:
    case CTL_BOOKMARK:
    case CTL_WORDPOS:
    case CTL_START:
    case CTL_STOP:
        // Marks wait for the clause driver to reach their position.
        IndexMarkAdd(k, st->clause.count, c, a[0], a[1]);
        IndexMarkSetFrame(k, st->clause.count, INT32_MAX);
        return;
    // The first word is the high half: 0x0001 and 0x0002 give 0x00010002.
    case CTL_FORM_CLASS: st->form_class = static_cast<uint32_t>(a[0]) << 16 | a[1]; return;
    default: break;
    }
    if (st->clause.count > 1) {
        // No boundary has ended the collected text yet, so a period is supplied. It goes straight
        // to store(), since phoneme() would end the clause by itself.
        store(st, SYM_PERIOD, nullptr, 0);
        clause_end(h, st);
    } else if (c == CTL_BREATH_BREAK) {
        clause_end(h, st);   // a forced end closes the clause for the output even when empty
    }
    if ((k->log_flags & 2) || TtsSwitch(k, 0x2000, 0x2)) PhLogIntonation(h, w, a);
    switch (c) {
    // The argument is read as signed before it is limited, so a negative rate becomes 50; read as
    // unsigned it would be a large number and end up at 600.
    case CTL_RATE: k->rate_wpm = static_cast<uint16_t>(clamp(static_cast<int16_t>(a[0]), 50, 600)); break;
    case CTL_CPAUSE: st->comma_frames = ms_to_frames(clamp(static_cast<int16_t>(a[0]), -40, 30000)); break;
    // The lower limit of -380 ms comes to -59 frames, that of the comma above to -6.
    case CTL_PPAUSE: st->period_frames = ms_to_frames(clamp(static_cast<int16_t>(a[0]), -380, 30000)); break;
    case CTL_LAST_VOICE: st->send_voice = true; break;
    // 9 is the user voice and the highest number taken as it stands; anything from 10 up selects
    // voice 1.
    case CTL_NEW_SPEAKER: select_voice(h, st, a[0] >= 10 ? 1 : a[0]); break;
    // The signed cast matters for parameters that may be negative, such as gs and parameter 32.
    // The call takes speaker_lock and limits the value.
    case CTL_NEW_PARAM: PhSetSpeakerParam(h, a[0], static_cast<int16_t>(a[1])); break;
    case CTL_SAVE: PhSaveUserVoice(h); break;
    case CTL_PITCH_CHANGE:
        // A second change before the clause ends is ignored. Otherwise saved_pitch would pick up
        // the already changed value and the original pitch would be lost.
        if (!st->pitch_pending) {
            std::lock_guard lk(st->speaker_lock);
            st->saved_pitch = st->speaker[3];
            st->speaker[3] = static_cast<int16_t>(st->speaker[3] + k->pitch_setting);
            st->pitch_pending = true;
            st->send_voice = true;
        }
        break;
    default: break;
    }
}

// The changes the client's operations asked for: the clause is ended first, then each bit
// is applied and cleared.
void apply_pending(TtsHandle* h, PhState* st) {
    TtsKernel* k = h->kernel;
    // Ended as at a sync, so that a client changing a setting while nothing is collected causes no
    // end word.
    clause_end(h, st, true);
    // The bits are loaded anew on each pass, so a request that arrives during the work is still
    // applied before the loop ends.
    for (uint32_t bits; (bits = k->pending_change.load()) != 0;) {
        if (bits & PENDING_RATE) {
            // The bit is cleared before the value is read. A client that asks again in between
            // sets the bit again and gets another pass; clearing it afterwards could wipe out that
            // newer request.
            k->pending_change &= ~PENDING_RATE;
            k->rate_wpm = static_cast<uint16_t>(clamp(k->pending_rate, 50, 600));
        } else if (bits & PENDING_RATE_DELTA) {
            k->pending_change &= ~PENDING_RATE_DELTA;
            // Comes after the absolute rate in the chain, so when both are pending the change
            // applies to the new rate: 200 with a change of -20 gives 180.
            k->rate_wpm = static_cast<uint16_t>(clamp(k->rate_wpm + k->pending_rate_delta, 50, 600));
        } else if (bits & PENDING_VOICE) {
            k->pending_change &= ~PENDING_VOICE;
            select_voice(h, st, clamp(k->pending_voice, 0, 9));
        } else if (bits & PENDING_COMMA_PAUSE) {
            k->pending_change &= ~PENDING_COMMA_PAUSE;
            st->comma_frames = ms_to_frames(clamp(k->pending_comma_ms, -40, 30000));
        } else if (bits & PENDING_PERIOD_PAUSE) {
            k->pending_change &= ~PENDING_PERIOD_PAUSE;
            st->period_frames = ms_to_frames(clamp(k->pending_period_ms, -380, 30000));
        } else {
            // Without this a bit not handled above would keep the loop running for good. Just the
            // bits of this load are cleared, so a known one set in the meantime survives.
            k->pending_change &= ~bits;   // bits nothing sets
        }
    }
}

void print_switch_list(TtsHandle* h) {
    TtsTrace(h, "PH debug switch description:\n");
    TtsTrace(h, "2001 -- Incoming PH code      2002 -- log phonemes\n");
    TtsTrace(h, "2004 -- log syllable          2008 -- log outphone\n");
    TtsTrace(h, "2010 -- log inton commands    2020 -- not used\n");
    TtsTrace(h, "2040 -- not used              2080 -- not used\n");
    TtsTrace(h, "2100 -- not used              2200 -- not used\n");
    TtsTrace(h, "2400 -- not used              2800 -- no voice output\n");
    // Clears the request, so the list is printed once and not again for each word that
    // PhThreadMain reads.
    h->kernel->debug_switches = 0;
}

}  // namespace

// Any of the three output pointers may be null if the caller has no use for it. An index outside 0
// to 32 returns false and writes nothing.
bool PhSpeakerParamInfo(int index, const char** name, int16_t* low, int16_t* high) {
    static const char* const kNames[33] = {"sx", "sm", "as", "ap", "pr", "br", "ri", "nf", "la", "hs", "f4",
                                           "b4", "f5", "b5", "f7", "f8", "gf", "gh", "gv", "gn", "g1", "g2",
                                           "g3", "g4", "g5", "ft", "bf", "lx", "qu", "hr", "sr", "gs", ""};
    if (index < 0 || index > 32) return false;
    if (name) *name = kNames[index];
    if (low) *low = kSpeakerLimits[index][0];
    if (high) *high = kSpeakerLimits[index][1];
    return true;
}

// Reads the table for the higher sample rates whatever the instance uses. The user voice belongs
// to an instance, so 9 falls back to voice 0 here like any other number out of range.
const int16_t* PhDefaultSpeaker(int voice) {
    if (voice < 0 || voice > 8) voice = 0;
    return kDefaultSpeakers[voice];
}

void PhBuildVoiceMessage(const int16_t sp[33], int voice, int16_t out[24]) {
    // The order must match the columns of the speaker tables, since the names serve as indices
    // into them.
    enum { SX, SM, AS, AP, PR, BR, RI, NF, LA, HS, F4, B4, F5, B5, F7, F8, GF, GH, GV, GN, G1, G2, G3, G4, G5 };
    // Words 20 and 23 are not assigned below and go out as 0.
    std::memset(out, 0, 24 * sizeof(int16_t));
    // Scale factor for f4 and f5 in units of 1/4096, which falls as hs rises: hs 100 gives 4100,
    // about 1.0, and hs 77 gives 5043, about 1.23.
    const int32_t m = (200 - sp[HS]) * 41;
    auto scaled = [&](int16_t f, int16_t b, int16_t& fo, int16_t& bo) {
        // 6000 is a marker, not a frequency, and must pass unscaled. Paul's f4 of 3300 with hs 100
        // becomes 3303.
        const int32_t v = f == 6000 ? 6000 : f * m / 4096;
        fo = static_cast<int16_t>(v);
        bo = b;
        // A frequency scaled beyond 4950 turns into the marker as well, and its bandwidth with it:
        // 4650 with hs 65 would be 6283, so both words become 6000.
        if (v > 4950) fo = bo = 6000;
    };
    scaled(sp[F4], sp[B4], out[0], out[1]);
    scaled(sp[F5], sp[B5], out[2], out[3]);
    out[4] = sp[F7];
    out[5] = sp[F8];
    out[6] = sp[LA];
    out[7] = sp[G1];
    out[8] = sp[G2];
    out[9] = sp[G3];
    out[10] = sp[G4];
    out[11] = sp[G5];
    // Falls as ri rises: 70 gives 8800, 0 gives 20000 and 100 gives 4000, all within 16 bits.
    out[12] = static_cast<int16_t>((125 - sp[RI]) * 160);
    out[13] = static_cast<int16_t>(sp[NF] * 4);
    out[14] = static_cast<int16_t>(sp[BR] + 9);
    out[15] = static_cast<int16_t>(m);
    out[16] = sp[GF];
    out[17] = static_cast<int16_t>(sp[GN] + 1);
    out[18] = static_cast<int16_t>(sp[GV] + 4);
    out[19] = sp[GH];
    out[21] = sp[32];
    out[22] = static_cast<int16_t>(voice);
}

void PhSelectSpeaker(TtsHandle* h, int voice) {
    if (PhState* st = state_of(h)) select_voice(h, st, voice < 0 || voice > 9 ? 0 : voice);
}

void PhSetSpeakerParam(TtsHandle* h, int index, int value) {
    PhState* st = state_of(h);
    if (!st || index < 0 || index > 32) return;
    std::lock_guard lk(st->speaker_lock);
    // Parameter 32 has no narrower range than its type and skips the limits. For the others an
    // out-of-range value is pulled in, not refused: 400 for ap is stored as 350.
    if (index < 32) value = clamp(value, kSpeakerLimits[index][0], kSpeakerLimits[index][1]);
    st->speaker[index] = static_cast<int16_t>(value);
    st->send_voice = true;
}

void PhSaveUserVoice(TtsHandle* h) {
    PhState* st = state_of(h);
    if (!st) return;
    std::lock_guard lk(st->speaker_lock);
    // Makes the current definition, with all changes made to it so far, the one that selecting
    // voice 9 brings back.
    std::memcpy(st->user_voice, st->speaker, sizeof st->user_voice);
}

// Gives out a reference into the state, so the state must exist and the reference must not be kept
// beyond PhStateFree.
int32_t& PhFrame(TtsHandle* h) { return state_of(h)->frame; }

// Copies the speaker and clears the change flag under one lock, so no change can slip in between.
// The flag is shared with PhSendVoiceIfChanged: whichever runs first consumes the change and the
// other sees none.
bool PhTakeSpeaker(TtsHandle* h, int16_t speaker[33], int* voice) {
    PhState* st = state_of(h);
    std::lock_guard lk(st->speaker_lock);
    std::memcpy(speaker, st->speaker, sizeof st->speaker);
    *voice = st->voice;
    const bool changed = st->send_voice;
    st->send_voice = false;
    return changed;
}

void PhPauses(TtsHandle* h, int32_t* comma, int32_t* period) {
    PhState* st = state_of(h);
    *comma = st->comma_frames;
    *period = st->period_frames;
}

PhEngine* PhEngineOf(TtsHandle* h) {
    PhState* st = h ? state_of(h) : nullptr;
    return st ? st->engine : nullptr;
}

void PhSendVoiceIfChanged(TtsHandle* h) {
    PhState* st = state_of(h);
    // One command word followed by the 24 words of PhBuildVoiceMessage.
    uint16_t msg[25];
    {
        std::lock_guard lk(st->speaker_lock);
        if (!st->send_voice) return;
        // Cleared together with reading the definition, so a change made after the lock is
        // released sets it again and goes out with the next call.
        st->send_voice = false;
        int16_t words[24];
        PhBuildVoiceMessage(st->speaker, st->voice, words);
        msg[0] = VTM_VOICE;
        std::memcpy(msg + 1, words, sizeof words);
    }
    // Written after the lock is released, so that a client's parameter operation does not have to
    // wait for the pipe.
    VtmPipeWrite(h->kernel, msg, 25);
}

TtsResult PhGetSpeakerParams(TtsHandle* h, std::unique_ptr<TtsSpeakerParams>* out) {
    PhState* st = h ? state_of(h) : nullptr;
    if (!st || !out) return TTS_INVALID_PARAM;
    // Replaces whatever the caller's pointer held. If memory runs out the pointer is left null.
    out->reset(new (std::nothrow) TtsSpeakerParams);
    if (!*out) return TTS_NO_MEMORY;
    TtsSpeakerParams& p = **out;
    std::lock_guard lk(st->speaker_lock);
    std::memcpy(p.current, st->speaker, sizeof p.current);
    // For voice 9 the defaults are the saved user voice, which can change too, so this copy needs
    // the lock as much as the one above.
    std::memcpy(p.defaults, defaults_of(h, st, st->voice), sizeof p.defaults);
    for (int i = 0; i < 33; ++i) {
        p.low[i] = kSpeakerLimits[i][0];
        p.high[i] = kSpeakerLimits[i][1];
    }
    return TTS_OK;
}

TtsResult PhSetSpeakerParams(TtsHandle* h, const int16_t values[33]) {
    PhState* st = h ? state_of(h) : nullptr;
    if (!st || !values) return TTS_INVALID_PARAM;
    std::lock_guard lk(st->speaker_lock);
    // Expects all 33 values in table order, including parameter 32.
    std::memcpy(st->speaker, values, sizeof st->speaker);
    st->send_voice = true;
    return TTS_OK;
}

void PhStateReset(TtsHandle* h, bool full) {
    PhState* st = state_of(h);
    if (!st) return;
    // Drops the collected symbols without speaking them. The pause settings are not part of any
    // reset here.
    clause_reset(st);
    st->pitch_pending = false;
    st->form_class = 0;
    st->frame = 0;
    PhEngineReset(st->engine);
    // A full reset also returns to the starting rate and voice and overwrites the saved user voice
    // with voice 0, as at the start of the task.
    if (full) {
        h->kernel->rate_wpm = 180;
        select_voice(h, st, 0);
        PhSaveUserVoice(h);
    }
    st->send_voice = true;
}

// The pointer is taken out of the handle before the delete, so later lookups find null and a
// second call deletes nothing.
void PhStateFree(TtsHandle* h) { delete static_cast<PhState*>(h->ph_state.exchange(nullptr)); }

// Returns 7 if memory for the state or the engine runs out, before the ready event is set;
// otherwise it runs until a TtsTaskExit carries the exit code out of the loop.
int PhThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) PhState;
    if (!st) return 7;
    st->engine = PhEngineCreate();
    if (!st->engine) {
        delete st;
        return 7;
    }
    TtsKernel* k = h->kernel;
    // Must come before PhSaveUserVoice, which finds the state through the handle and would
    // otherwise return without saving, leaving voice 9 all zeros.
    h->ph_state = st;
    k->rate_wpm = 180;
    select_voice(h, st, 0);
    PhSaveUserVoice(h);
    clause_reset(st);
    // Signalled after the voice, the user voice and the clause are set up, so whoever waits for it
    // finds a usable state.
    h->ready.set();
    TaskSetReady(k, 0, 2);
    try {
        TtsResetSeen seen;
        for (;;) {
            TtsResetCheck(k, TtsTask::Ph, seen);
            if (k->debug_switches == 12287) print_switch_list(h);
            uint16_t w = 0;
            PipeRead(k->lts_to_ph, &w, 1);
            uint16_t a[2] = {};
            int n = 0;
            if (IsControl(w)) n = ControlArgs(w);
            else if (IsPhonemeWord(w)) n = PhonemeValues(w) > 2 ? 2 : PhonemeValues(w);
            // The values are read before anything decides to discard the word. Skipping them would
            // leave them in the pipe, to be taken for the next symbol or control.
            if (n) PipeRead(k->lts_to_ph, a, static_cast<uint32_t>(n));
            if (TtsSwitch(k, 0x2000, 0x1)) {
                if (IsControl(w)) TtsTrace(h, "\n(*%d-%d--%d)", n, w >> 8, w & 0xFF);
                else TtsTrace(h, "\n(%d-%d--%d-%c%c)", n, w >> 8, w & 0xFF, SymbolName2(w & 0xFF)[0], SymbolName2(w & 0xFF)[1]);
                for (int i = 0; i < n; ++i) TtsTrace(h, "\n(#%u[0x%x])", a[i], a[i]);
            }
            const uint16_t c = w & 0x1FFF;
            if (k->halting() || k->discarding()) {
                clause_reset(st);
                // A sync is passed on even while output is discarded, since the word must still
                // travel through to the VTM side; the clause itself is dropped.
                if (c == CTL_SYNC) {
                    IndexMarkFlushDue(k, INT32_MAX);
                    const uint16_t sync = VTM_SYNC;
                    VtmPipeWrite(k, &sync, 1);
                }
                continue;
            }
            // Client changes are picked up here, when the next word arrives, and before that word
            // is handled, so it already falls under the new settings.
            if (k->pending_change) apply_pending(h, st);
            if (c == CTL_SYNC || c == CTL_CNTRLK) {
                // The clause goes out before the sync word, which keeps the sync behind all sound
                // that was requested ahead of it.
                clause_end(h, st, true);
                const uint16_t sync = VTM_SYNC;
                VtmPipeWrite(k, &sync, 1);
                continue;
            }
            if (IsControl(w)) {
                control(h, st, w, a);
                continue;
            }
            if ((w & 0xFF00) == kPhonemePage || IsPhonemeWord(w)) {
                const uint16_t code = w & 0xFF;
                // Codes from 121 up are skipped along with their values, which have already been
                // read.
                if (code >= 121) continue;
                phoneme(h, st, code, a, n);
            }
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

}  // namespace tts
