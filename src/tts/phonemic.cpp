// Phonemic input: text in square brackets read as phoneme names of the current alphabet
// (two-letter "arpabet" or one-letter "asky"), each optionally followed by a duration and a
// pitch in angle brackets, "[hx'eh<200,20>lx'ow]". Each phoneme goes into CMD->LTS as the
// word code | 0x1E00 | values << 13, followed by its values; the LTS task passes it on.
#include "cmd.h"

namespace tts {

namespace {

CmdState* state_of(TtsHandle* h) { return static_cast<CmdState*>(h->cmd_state.load()); }

// Leaves ph_pending alone: the unpaired letter may outlive an entry, so callers that abandon the
// input clear it themselves.
void clear_entry(CmdState* st) {
    st->ph_have = false;
    st->ph_stage = 0;
    st->ph_code = 0;
    st->ph_values[0] = st->ph_values[1] = 0;
    st->ph_count = 0;
    st->ph_token = 0;
    st->ph_negative = false;
}

// Without bit 4 of phoneme_flags nothing is written, but the entry is cleared all the same. The
// word count follows ph_count: "<200,20>" gives n = 2, so 2 << 13 = 0x4000 is set and three words
// go out.
void emit(TtsHandle* h, CmdState* st) {
    if (st->ph_have && (h->kernel->phoneme_flags & 4)) {
        uint16_t words[3];
        const int n = st->ph_count;
        words[0] = static_cast<uint16_t>(st->ph_code | kPhonemeMarker | (n << 13));
        words[1] = static_cast<uint16_t>(st->ph_values[0]);
        words[2] = static_cast<uint16_t>(st->ph_values[1]);
        CmdPipeWrite(h->kernel, words, static_cast<uint32_t>(1 + n));
    }
    clear_entry(st);
}

void start_entry(CmdState* st, int code) {
    clear_entry(st);
    st->ph_have = true;
    st->ph_code = static_cast<uint16_t>(code);
}

void fail(TtsHandle* h, CmdState* st) {
    clear_entry(st);
    st->ph_pending = 0;
    CmdError(h, 5);
    st->cmd_mode = 5;
}

void end_bracket(TtsHandle* h, CmdState* st, bool command_follows) {
    st->ph_pending = 0;
    if (command_follows) CmdScanReset(h, 2);
    else st->cmd_mode = 0;
}

// The optional "<duration,pitch>" after a phoneme; true when the byte was taken.
bool values_char(TtsHandle* h, CmdState* st, uint8_t c) {
    // Stage 0 holds a finished phoneme until the next byte shows whether values follow. A byte
    // other than '<' or ']' sends it without values and is handed back to the caller as the start
    // of what comes next.
    if (st->ph_stage == 0) {
        if (c == ']') {
            emit(h, st);
            end_bracket(h, st, false);
            return true;
        }
        if (c == '<') {
            st->ph_stage = 1;
            return true;
        }
        emit(h, st);
        return false;
    }
    const int slot = st->ph_stage - 1;
    auto close_value = [&] {
        if (st->ph_negative) st->ph_values[slot] = -st->ph_values[slot];
        // Only a value with a digit or a sign raises the count: "<>" sends none and "<200,>" sends
        // one.
        if (st->ph_token > 0 || st->ph_negative) st->ph_count = slot + 1;
        st->ph_token = 0;
        st->ph_negative = false;
    };
    if (c == ']') {
        // A bracket closed inside the values drops the phoneme along with them.
        clear_entry(st);
        end_bracket(h, st, false);
    } else if (c == ',') {
        if (st->ph_stage != 1) {
            fail(h, st);
            return true;
        }
        close_value();
        // An empty duration still takes its place as 0, so in "<,20>" the 20 stays the second
        // value.
        st->ph_count = 1;
        st->ph_stage = 2;
    } else if (c == '-' && st->ph_token == 0 && !st->ph_negative) {
        st->ph_negative = true;
    } else if (c >= '0' && c <= '9') {
        // Stops growth at six digits: 99999 can still become 999999, after which further digits
        // are ignored.
        if (st->ph_values[slot] < 100000) st->ph_values[slot] = st->ph_values[slot] * 10 + (c - '0');
        ++st->ph_token;
    } else if (c == '>') {
        close_value();
        emit(h, st);
    } else {
        fail(h, st);
    }
    return true;
}

}  // namespace

void PhonemicConverterReset(TtsHandle* h) {
    CmdState* st = state_of(h);
    if (!st) return;
    clear_entry(st);
    st->ph_pending = 0;
}

void CmdPhonemeChar(TtsHandle* h, uint8_t c) {
    CmdState* st = state_of(h);
    if (c == '\r' || c == '\n' || h->kernel->discarding()) return;
    // A held phoneme and a pending letter never exist together, so the entry is offered the byte
    // first.
    if (st->ph_have && values_char(h, st, c)) return;
    const bool one_letter = (h->kernel->phoneme_flags & 2) != 0;
    if (st->ph_pending) {
        const char pending = static_cast<char>(st->ph_pending);
        if (c == ':' || c == ']') {
            // A lone space before the end is skipped; another single letter is looked up padded
            // with a space.
            if (pending != ' ') {
                int code = 0;
                if (SymbolFromPair(pending, ' ', &code) == 0) return fail(h, st);
                start_entry(st, code);
                emit(h, st);
            }
            return end_bracket(h, st, c == ':');
        }
        int code = 0;
        const int r = SymbolFromPair(pending, static_cast<char>(c), &code);
        if (r == 0) return fail(h, st);
        st->ph_pending = 0;
        start_entry(st, code);
        if (r == 2) return;
        // Only the first letter was used. The second either opens the values with '<' or, once the
        // phoneme is sent, waits as the first letter of the next pair.
        if (!values_char(h, st, c)) st->ph_pending = c;
        return;
    }
    if (c == ':' || c == ']') return end_bracket(h, st, c == ':');
    if (!one_letter) {
        st->ph_pending = c;
        return;
    }
    const int code = SymbolFromLetter(static_cast<char>(c));
    if (code < 0) return fail(h, st);
    // Not sent yet, since a '<' may follow; the next byte decides in values_char.
    start_entry(st, code);
}

}  // namespace tts
