// The in-text command scanner: after "[:" it matches the command name against the command
// table by unique prefix, reads the arguments by the row's format, runs the row's handler
// and reports errors as the error mode says.
#include <cctype>
#include <cstring>

#include "cmd.h"

namespace tts {

namespace {

CmdState* state_of(TtsHandle* h) { return static_cast<CmdState*>(h->cmd_state.load()); }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns 0 when no row is matched or the format is used up, so callers read 0 as "no further
// argument". The length test matters because fmt_pos is left one past the last letter after the
// final argument.
char format_char(const CmdState* st) {
    if (st->matched < 0) return 0;
    const char* f = kTtsCommandTable[st->matched].format;
    return st->fmt_pos < static_cast<int>(std::strlen(f)) ? f[st->fmt_pos] : 0;
}

bool is_index(const CmdState* st) { return st->matched >= 0 && std::strcmp(kTtsCommandTable[st->matched].name, "index") == 0; }

// Ends the word before the command's arguments (not for "index", whose mark travels with it).
void begin_arguments(TtsHandle* h, CmdState* st) {
    if (!is_index(st)) TextNormaliserPutChar(h, ' ', 4095);
    st->cmd_mode = 4;
}

// after_command is recomputed on each call, so it holds only until a reset to another mode.
void set_state(CmdState* st, int next) {
    st->cmd_mode = next == 1 ? 1 : next;
    st->after_command = next == 1;
}

// Runs the matched command; end is the byte that ended it.
void execute(TtsHandle* h, CmdState* st, int next, uint8_t end) {
    // A name still shared by several rows, or matching none, is refused here, so a handler runs
    // only for a single match.
    if (st->candidates != 1 || st->matched < 0) {
        CmdError(h, 3);
        CmdScanReset(h, end == ']' ? 0 : 5);
        return;
    }
    const CmdRow& row = kTtsCommandTable[st->matched];
    // The handler must run before the reset, which clears the arguments unless next is 6. Results
    // 0 and 11 both count as success; any other is reported as an error code.
    const int r = row.handler(h, st, row);
    if (r == 0 || r == 11) {
        if (r == 11) st->esc = CmdEscape{};
        CmdScanReset(h, next);
        return;
    }
    CmdError(h, r);
    // If "]" ended the command there is nothing left to skip, so text mode resumes; otherwise mode
    // 5 drops the rest of the group.
    CmdScanReset(h, end == ']' ? 0 : 5);
}

void error(TtsHandle* h, int code) {
    CmdError(h, code);
    CmdScanReset(h, 5);
}

// Ends the argument being read with byte c.
void end_argument(TtsHandle* h, CmdState* st, uint8_t c) {
    const int i = st->arg_index;
    // Negating as unsigned avoids signed overflow: 2147483648 has already wrapped to the lowest
    // int32 and stays that value.
    if (i < kCmdArgs && st->negative) st->values[i] = static_cast<int32_t>(0u - static_cast<uint32_t>(st->values[i]));
    // A closing quote runs the command at once, before argc and arg_index move past the string.
    if (st->quote && c == st->quote) {
        st->quote = 0;
        execute(h, st, 1, c);
        return;
    }
    if (st->token_len > 0) {
        // After "ab" at the ring's start, ring_pos is 2, on the NUL; stepping to 3 keeps the next
        // string from overwriting it.
        if (format_char(st) == 'a' && st->ring_pos < kCmdRing) ++st->ring_pos;   // past the string's NUL
        ++st->arg_index;
        ++st->fmt_pos;
        ++st->argc;
        st->token_len = 0;
        st->negative = false;
    }
    const char f = format_char(st);
    if (c == ',') {
        // A comma needs another argument after it: with format "dd", "1," waits for the second
        // number, while with "d" it is error 4.
        if (f != 0 && f != '*') return;
        error(h, 4);
    } else if (c == ']') {
        // "]" runs the command even if arguments are missing; the handler can tell them by
        // absent[].
        execute(h, st, 0, c);
    } else if (is_blank(c)) {
        // A blank runs the command only once the format is complete. At "*" the next mode is 6,
        // which keeps the match for another group.
        if (f == 0) execute(h, st, 1, c);
        else if (f == '*') execute(h, st, 6, c);
    } else {
        if (is_index(st)) TextNormaliserPutChar(h, ' ', 4095);
        error(h, 4);
    }
}

}  // namespace

// Prepares for the next command, or with next 6 for another group of the same one. Then the match
// and fmt_pos stay, so CmdArgChar finds the "*" again, and the old arguments remain until a new
// group begins.
void CmdScanReset(TtsHandle* h, int next) {
    CmdState* st = state_of(h);
    if (next != 6) {
        for (int i = 0; i < kCmdArgs; ++i) {
            st->absent[i] = 1;
            st->values[i] = 0;
            st->strings[i] = nullptr;
        }
        for (uint32_t& p : st->match_pos) p = 0;
        st->candidates = kCmdRows;
        st->matched = -1;
        st->name_len = 0;
        st->fmt_pos = 0;
        st->argc = 0;
    }
    st->ring_pos = 0;
    st->arg_index = 0;
    st->token_len = 0;
    st->negative = false;
    st->quote = 0;
    set_state(st, next);
}

void CmdNameChar(TtsHandle* h, uint8_t c) {
    CmdState* st = state_of(h);
    if (is_blank(c)) {
        if (st->name_len == 0) return;
        // The count decides, not the length typed: a full name that also begins another row's name
        // is still ambiguous and gives error 3.
        if (st->candidates == 1) {
            begin_arguments(h, st);
            CmdArgChar(h, c);
        } else {
            error(h, 3);
        }
        return;
    }
    if (c == ']') {
        if (st->candidates == 1 && !is_index(st)) TextNormaliserPutChar(h, ' ', 4095);
        execute(h, st, 0, c);
        return;
    }
    // Only the input is lowered, so names in the command table must be lower case to match.
    const char lower = static_cast<char>(std::tolower(c));
    const int before = st->candidates;
    const int matched_before = st->matched;
    int left = 0;
    for (int r = 0; r < kCmdRows; ++r) {
        uint32_t& pos = st->match_pos[r];
        if (pos == 65535) continue;
        const char* name = kTtsCommandTable[r].name;
        if (pos < std::strlen(name) && name[pos] == lower) {
            ++pos;
            st->matched = r;
            ++left;
        } else {
            pos = 65535;
        }
    }
    st->candidates = left;
    if (left > 0) {
        ++st->name_len;
        return;
    }
    // The byte fits no row, but one row was left before it. If "index" is that row, the 7 of
    // "index7" goes to CmdArgChar as the first argument byte. A mistyped letter takes the same
    // path.
    if (before == 1 && matched_before >= 0) {
        // The name was given as a unique prefix; this byte begins the arguments.
        st->matched = matched_before;
        st->candidates = 1;
        begin_arguments(h, st);
        CmdArgChar(h, c);
        return;
    }
    error(h, 3);
}

void CmdArgChar(TtsHandle* h, uint8_t c) {
    CmdState* st = state_of(h);
    char f = format_char(st);
    if (f == 0) {
        // With no argument left to read, this byte is used up as the terminator; ":" goes straight
        // on to another command name.
        execute(h, st, c == ']' ? 0 : c == ':' ? 2 : 1, c);
        return;
    }
    if (f == '*') {
        if (c == ':') return execute(h, st, 2, c);
        if (is_blank(c)) return;   // between groups
        if (c == ']') return execute(h, st, 0, c);
        // A new argument group: the format starts again with empty arguments.
        st->fmt_pos = 0;
        st->arg_index = 0;
        st->argc = 0;
        st->ring_pos = 0;
        for (int i = 0; i < kCmdArgs; ++i) {
            st->absent[i] = 1;
            st->values[i] = 0;
            st->strings[i] = nullptr;
        }
        // f still holds "*", so it is read again from the restarted format.
        f = format_char(st);
    }
    const int i = st->arg_index;
    // The argument arrays have kCmdArgs entries, so a longer format must stop here.
    if (i >= kCmdArgs) {
        error(h, 4);
        return;
    }
    if (st->token_len == 0) {
        // Inside an open quote, separators are text even before the first stored byte.
        if (!(st->quote && f == 'a')) {
            if (st->absent[i]) st->values[i] = 0;
            // A comma with nothing before it skips an argument, leaving it absent and argc
            // unchanged: ",5" with "dd" gives values[1] = 5 and argc 1. So argc is no index of the
            // last argument given.
            if (c == ',') {
                ++st->arg_index;
                ++st->fmt_pos;
                const char next = format_char(st);
                if (next == 0 || next == '*') error(h, 4);
                return;
            }
            if (c == '.') return execute(h, st, 1, c);
            if (c == ':') return execute(h, st, 2, c);
            if (c == ']') return execute(h, st, 0, c);
            if (is_blank(c)) return;
            if (f == 'a' && (c == '"' || c == '<')) {
                st->quote = c == '"' ? '"' : '>';
                // The argument counts as given from the opening quote on, even if the string turns
                // out empty.
                st->absent[i] = 0;
                st->strings[i] = nullptr;
                return;
            }
        }
    }
    switch (f) {
    case 'a': {
        if (st->quote) {
            if (c == st->quote) {
                // An empty quoted string gets its own NUL in the ring, so the handler sees "" and
                // not a null pointer.
                if (!st->strings[i]) {
                    if (st->ring_pos >= kCmdRing) return error(h, 1);
                    st->strings[i] = st->ring + st->ring_pos;
                    st->ring[st->ring_pos++] = 0;
                }
                st->token_len = st->token_len ? st->token_len : 1;
                return end_argument(h, st, c);
            }
        } else if (is_blank(c) || c == ']' || c == ',') {
            // A comma after a word is passed on as a blank, so after the last word it ends the
            // command instead of giving error 4.
            return end_argument(h, st, c == ',' ? ' ' : c);
        }
        // A string must fit the ring with its closing NUL; one that would wrap is refused.
        if (st->ring_pos + 2 > kCmdRing) return error(h, 1);
        if (!st->strings[i]) st->strings[i] = st->ring + st->ring_pos;
        st->ring[st->ring_pos++] = static_cast<char>(c);
        // ring_pos stays on this NUL, so the string is terminated after each byte and the next
        // byte overwrites it.
        st->ring[st->ring_pos] = 0;
        st->absent[i] = 0;
        ++st->token_len;
        return;
    }
    case 'b':
        if (c == '0' || c == '1') break;
        return end_argument(h, st, c);
    case 'd':
        // One minus is accepted, only before the first digit; the sign is applied in end_argument.
        if (c == '-' && st->token_len == 0 && !st->negative) {
            st->negative = true;
            st->absent[i] = 0;
            return;
        }
        if (c >= '0' && c <= '9') break;
        return end_argument(h, st, c);
    case 'h':
        if (std::isxdigit(c)) break;
        return end_argument(h, st, c);
    case 'o':
        if (c >= '0' && c <= '7') break;
        return end_argument(h, st, c);
    default: return error(h, 0);
    }
    // A digit of a number; the value wraps like the 32-bit word it is.
    const uint32_t base = f == 'b' ? 2 : f == 'd' ? 10 : f == 'h' ? 16 : 8;
    const int lc = std::tolower(c);
    const uint32_t digit = lc >= 'a' ? static_cast<uint32_t>(lc - 'a' + 10) : static_cast<uint32_t>(lc - '0');
    // Unsigned arithmetic makes the wrap well defined: hexadecimal "1F" gives 1 * 16 + 15 = 31,
    // and decimal 4294967295 is stored as -1.
    st->values[i] = static_cast<int32_t>(static_cast<uint32_t>(st->values[i]) * base + digit);
    st->absent[i] = 0;
    ++st->token_len;
}

}  // namespace tts
