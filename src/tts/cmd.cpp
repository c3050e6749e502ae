// The CMD task: reads the client's 8-bit text, carries out the in-text commands in square
// brackets ("[:rate 200]", "[:np :ra 180]"), reads bracket phonemes when phonemic input is
// on, and hands everything else, character by character, to the text normaliser as the say
// mode asks. Its output is the element stream of CMD->LTS; tones go straight to PH->VTM.
#include "cmd.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio_dev.h"
#include "platform/clock.h"

namespace tts {

namespace {

// ------------------------------------------------------------------ keyword lists

const char* const kPhonemeWords[] = {"asky", "arpabet", "speak", "silent", "off", "on", nullptr};
// The order is used by h_log: entries 0 to 6 are log kinds, whose bit is 1 shifted by the index,
// and 7 to 9 are the actions.
const char* const kLogWords[] = {"text", "phonemes", "types", "forms", "syllables", "outphon", "dbglog",
                                 "on",   "off",      "set",   nullptr};
// Entries pair by index with kModes in h_say.
const char* const kSayWords[] = {"clause", "word", "letter", "filtered_letter", "line", "syllable", nullptr};
const char* const kErrorWords[] = {"ignore", "text", "escape", "speak", "tone", nullptr};
const char* const kPunctWords[] = {"none", "some", "all", "pass", nullptr};
const char* const kSkipWords[] = {"none", "email", "punct", "rule", "all", "cpg", nullptr};
// Entries 0 to 8 are three groups of set, up and down for both channels, left and right; h_volume
// gets the mode and channels from the index by arithmetic.
const char* const kVolumeWords[] = {"set", "up", "down", "lset", "lup", "ldown", "rset", "rup", "rdown", "sset", nullptr};
// Entries 0 to 8 pair with kBits in h_mode; 9 to 11 are the actions, sent as 0 to 2.
const char* const kModeWords[] = {"math",  "europe", "spell", "name", "homograph", "citation",
                                  "latin", "table",  "email", "on",   "off",       "set", nullptr};
const char* const kPronounceWords[] = {"alternate", "name", "primary", nullptr};
// The index is the voice number, in the same order as the "np" to "nv" rows, whose codes count up
// from 32768.
const char* const kNameWords[] = {"paul", "betty", "harry", "frank", "dennis", "kit", "ursula", "rita", "wendy", "val",
                                  nullptr};
const char* const kIndexWords[] = {"mark", "reply", "query", "pause", "bookmark", "wordpos", "start", "stop", nullptr};
const char* const kGenderWords[] = {"masculine", "neuter", "feminine", nullptr};
// "save" stands at index 0, so a parameter's number is its index minus one: "sx" is sent as 0 and
// "gs", at index 32, as 31.
const char* const kVoiceParamWords[] = {"save", "sx", "sm", "as", "ap", "pr", "br", "ri", "nf", "la", "hs", "f4",
                                        "b4",   "f5", "b5", "f7", "f8", "gf", "gh", "gv", "gn", "g1", "g2", "g3",
                                        "g4",   "g5", "ft", "bf", "lx", "qu", "hr", "sr", "gs", nullptr};

const char* const kErrorTexts[12] = {
    "Command error in command parser", "Command error in string value", "Command error in numeric value",
    "Command error in command",        "Command error in parameter",    "Command error in phoneme",
    "Error: Out of memory. ",          "Error: Unable to open file. ",  "Error: Bad wave file format. ",
    "Error: Unsupported wave file format. ", "Error: Unsupported audio format. ", "Error: Bad command flush. "};

// ------------------------------------------------------------------ helpers

CmdState* state_of(TtsHandle* h) { return static_cast<CmdState*>(h->cmd_state.load()); }

// Includes the tab, which is_white leaves out. cmd_step uses it to skip blanks after an opening
// bracket.
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// The white-space class of the engine's character table.
bool is_white(int c) { return c == 7 || c == 8 || c == 10 || c == 11 || c == 12 || c == 13 || c == 15 || c == 32; }

void write_words(TtsHandle* h, std::initializer_list<uint16_t> words) {
    CmdPipeWrite(h->kernel, words.begin(), static_cast<uint32_t>(words.size()));
}

// Hands a blank marked 4095 to the text path: ends the word standing before a command.
void flush_word_break(TtsHandle* h) { TextNormaliserPutChar(h, ' ', 4095); }

// Waits until CMD->LTS, LTS->PH, PH->VTM and the sync pipe are empty, or a reset comes.
void wait_pipes_empty(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    // The reset count is taken on entry so that a reset during the wait ends it. The return does
    // not say which of the conditions ended the wait, so callers that write afterwards check for
    // themselves.
    const uint32_t resets = TtsResetCount(h);
    while (!k->halting() && !TtsResetCame(h, resets)) {
        if (!PipeCount(k->sync) && !PipeCount(k->ph_to_vtm) && !PipeCount(k->lts_to_ph) && !PipeCount(k->cmd_to_lts))
            return;
        plat::sleep_ms(50);
    }
}

// The record goes straight into PH->VTM, past any speech still in the earlier pipes; callers
// therefore sync and wait for empty pipes first. An amplitude of 0 on both tones makes a silence
// of ms.
void write_tone(TtsHandle* h, uint16_t ms, uint16_t f1, uint16_t a1, uint16_t f2, uint16_t a2) {
    const uint16_t rec[6] = {VTM_TONE, ms, f1, a1, f2, a2};
    VtmPipeWrite(h->kernel, rec, 6);
}

// Null for a missing argument, which CmdKeywordIndex answers with 65535, so a missing keyword and
// an unknown one take the same path in the handlers.
const char* arg_string(CmdState* st, int i) { return st->absent[i] || !st->strings[i] ? nullptr : st->strings[i]; }

// The output mode to go back to when the text log closes.
uint32_t plain_output_mode(TtsHandle* h) { return h->audio ? TTS_MODE_AUDIO : TTS_MODE_NONE; }

// Opens "log.txt" as the log output (output mode 3) from output mode 0 or 4; an open text log
// is kept. False (error 5 reported) when it cannot be opened.
bool log_open(TtsHandle* h) {
    std::lock_guard lk(h->log_lock);
    if (h->output_mode == TTS_MODE_LOG && h->log_file.is_open()) return true;
    const uint32_t mode = h->output_mode;
    if (mode != TTS_MODE_AUDIO && mode != TTS_MODE_NONE) {
        TtsReportError(h, 5, 0);
        return false;
    }
    if (!h->log_file.open(TtsLogPath("log.txt"), plat::kFileWrite, plat::Disposition::CreateAlways)) {
        TtsReportError(h, 5, 0);
        return false;
    }
    // The mode changes after the file has opened, so a failed open leaves the former output in
    // place.
    h->output_mode = TTS_MODE_LOG;
    return true;
}

// Does nothing unless the text log is the current output, so it can be called at any time. All log
// kinds are switched off together with the file.
void log_close(TtsHandle* h) {
    std::lock_guard lk(h->log_lock);
    if (h->output_mode != TTS_MODE_LOG) return;
    h->log_file.close();
    h->kernel->log_flags = 0;
    h->output_mode = plain_output_mode(h);
}

}  // namespace

// ------------------------------------------------------------------ shared with the scanner

int CmdKeywordIndex(const char* const* list, const char* word) {
    // 65535 stands for no match: an empty word, one longer than 63 characters, an unknown one or
    // an ambiguous one. Handlers rely on it being larger than any list index when they test for an
    // upper bound.
    if (!word || !*word) return 65535;
    char lower[64];
    size_t n = 0;
    for (; word[n] && n < sizeof lower - 1; ++n) lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[n])));
    if (word[n]) return 65535;
    lower[n] = 0;
    int prefix = -1, prefixes = 0;
    for (int i = 0; list[i]; ++i) {
        if (std::strcmp(list[i], lower) == 0) return i;
        if (std::strncmp(list[i], lower, n) == 0) {
            prefix = i;
            ++prefixes;
        }
    }
    // An abbreviation counts when exactly one entry begins with it: in kSayWords "w" gives 1 for
    // "word", while "l" fits both "letter" and "line" and gives 65535.
    return prefixes == 1 ? prefix : 65535;
}

const char* CmdErrorText(int code) { return code >= 0 && code < 12 ? kErrorTexts[code] : kErrorTexts[0]; }

// Blocks until the sync element has been answered. Returns 0 when speech has caught up and 11 when
// the engine is halting or a reset came meanwhile; handlers pass the 11 on and drop the command.
int CmdSync(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    if (k->halting()) return 11;
    const uint32_t resets = TtsResetCount(h);
    // The event must be cleared before the element is written; cleared later, it could wipe out an
    // answer that had already arrived and the wait would not end.
    h->sync_event.reset();
    NormaliserFlush(h);   // the text the normaliser holds goes before the sync
    write_words(h, {kForceChar, CTL_SYNC});
    h->sync_event.wait(plat::kInfinite);
    // The wait can also be ended by a halt or a reset, so being woken is not proof that the text
    // was spoken.
    return k->halting() || TtsResetCame(h, resets) ? 11 : 0;
}

// A single tone: the second one is given amplitude 0. Nothing is sent if the sync was interrupted
// or the engine is halting.
void CmdToneSend(TtsHandle* h, int frequency, int ms) {
    if (CmdSync(h) == 11) return;
    wait_pipes_empty(h);
    if (h->kernel->halting()) return;
    write_tone(h, static_cast<uint16_t>(ms), static_cast<uint16_t>(frequency), 32767, 1000, 0);
}

// error_mode is the index into kErrorWords: 1 logs the text, 3 speaks it and 4 sounds a tone. A
// mode without a case here reports nothing.
void CmdError(TtsHandle* h, int code) {
    CmdState* st = state_of(h);
    TtsKernel* k = h->kernel;
    const char* text = CmdErrorText(code);
    switch (st->error_mode) {
    case 1: {
        // One error log for the instance: "log.txt" opened at the first error (or the text
        // log itself when it is open) and kept until the instance ends.
        char line[96];
        // n is used as the write length, so the line must fit the buffer: the longest text has 37
        // characters, which makes 47 with the frame around it.
        const int n = std::snprintf(line, sizeof line, "\n[:error %s]", text);
        std::lock_guard lk(h->log_lock);
        if (h->output_mode == TTS_MODE_LOG && h->log_file.is_open()) {
            if (!h->log_file.write(line, static_cast<size_t>(n))) TtsReportError(h, 5, 0);
            break;
        }
        if (!st->error_log.is_open()) {
            const uint32_t mode = h->output_mode;
            if ((mode != TTS_MODE_AUDIO && mode != TTS_MODE_NONE) ||
                !st->error_log.open(TtsLogPath("log.txt"), plat::kFileWrite, plat::Disposition::CreateAlways)) {
                // error_log_failed keeps a log that cannot be opened from being reported again at
                // each later error.
                if (!st->error_log_failed) TtsReportError(h, 5, 0);
                st->error_log_failed = true;
                break;
            }
        }
        if (!st->error_log.write(line, static_cast<size_t>(n))) TtsReportError(h, 5, 0);
        break;
    }
    case 3: {
        // Syncing first keeps the message from being mixed into text that is still on its way; the
        // force character after it pushes the message out without waiting for more text.
        if (CmdSync(h) == 11) break;
        for (const char* p = text; *p; ++p) write_words(h, {static_cast<uint8_t>(*p)});
        write_words(h, {kForceChar});
        break;
    }
    case 4: CmdToneSend(h, 697, 100); break;
    default: break;
    }
    (void)k;
}

// ------------------------------------------------------------------ handlers

namespace {

// Serves four commands that differ in the control code alone; the row's code picks it. A missing
// number leaves the setting as it is.
int h_rate(TtsHandle* h, CmdState* st, const CmdRow& row) {
    if (st->absent[0]) return 0;
    uint16_t code = CTL_RATE;
    if (row.code == 202) code = CTL_CPAUSE;
    if (row.code == 203) code = CTL_PPAUSE;
    if (row.code == 32778) code = CTL_LATIN;
    write_words(h, {static_cast<uint16_t>(code | kCtlOneArg), static_cast<uint16_t>(st->values[0])});
    return 0;
}

int h_voice(TtsHandle* h, CmdState* st, const CmdRow& row) {
    uint32_t voice = row.code - 32768;
    // The voice rows carry their number in the code, 32771 - 32768 = 3 for "nf"; for "name" the
    // subtraction is replaced by the keyword's index. An unknown name gives 65535 and fails the
    // range test.
    if (row.code == 201) voice = static_cast<uint32_t>(CmdKeywordIndex(kNameWords, arg_string(st, 0)));
    if (voice >= 10) return 1;
    write_words(h, {static_cast<uint16_t>(CTL_NEW_SPEAKER | kCtlOneArg), static_cast<uint16_t>(voice)});
    return 0;
}

// Up to three words are applied from left to right and stored one by one, so words before an
// unknown one keep their effect. Bit 1 set means phonemic input is off, bit 2 asky and bit 4
// speak.
int h_phoneme(TtsHandle* h, CmdState* st, const CmdRow&) {
    TtsKernel* k = h->kernel;
    for (uint32_t i = 0; i < 3; ++i) {
        if (st->absent[i]) continue;
        uint32_t f = k->phoneme_flags;
        switch (CmdKeywordIndex(kPhonemeWords, arg_string(st, static_cast<int>(i)))) {
        case 0: f |= 2; break;
        case 1: f &= ~2u; break;
        case 2: f |= 4; break;
        case 3: f &= ~4u; break;
        case 4: f |= 1; break;
        case 5: f &= ~1u; break;
        default: return 1;
        }
        k->phoneme_flags = f;
    }
    return 0;
}

int h_log(TtsHandle* h, CmdState* st, const CmdRow&) {
    // The sync lets text before the command finish under the old log settings.
    if (CmdSync(h) == 11) return 11;
    TtsKernel* k = h->kernel;
    const int kind_index = CmdKeywordIndex(kLogWords, arg_string(st, 0));
    // Also turns away 65535 and the action words, which are no log kinds.
    if (kind_index > 6) return 1;
    if (!st->absent[2]) return 4;
    const int action = CmdKeywordIndex(kLogWords, arg_string(st, 1));
    if (action < 7 || action > 9) return 4;
    // For example "types" is index 2, so its bit is 4.
    const uint32_t kind = 1u << kind_index;
    if (kind == 64) {
        if (action == 7) TtsDebugLogOpen(h);
        else if (action == 8) TtsDebugLogClose(h);
        else return 4;
        return 0;
    }
    // "on" adds the kind and opens the log if needed, "off" removes it and closes the log with the
    // last kind, "set" replaces the kinds. Text and phonemes on give 1 | 2 = 3; "set types" then
    // leaves 4.
    if (action == 7) {
        if (log_open(h)) k->log_flags |= kind;
    } else if (action == 8) {
        k->log_flags &= ~kind;
        if (!k->log_flags) log_close(h);
    } else {
        if (log_open(h)) k->log_flags = kind;
    }
    return 0;
}

int h_mode(TtsHandle* h, CmdState* st, const CmdRow&) {
    static const uint32_t kBits[9] = {4, 8, 16, 64, 128, 256, 512, 1024, 4096};
    const int bit = CmdKeywordIndex(kModeWords, arg_string(st, 0));
    if (bit > 8) return 1;
    const int action = CmdKeywordIndex(kModeWords, arg_string(st, 1));
    if (action < 9 || action > 11) return 1;
    // "[:mode europe on]" sends action 9 - 9 = 0 and bit 8. The sync that follows holds back later
    // text until the new mode has been passed down.
    write_words(h, {static_cast<uint16_t>(CTL_LTS_SYNC | kCtlTwoArgs), static_cast<uint16_t>(action - 9),
                    static_cast<uint16_t>(kBits[bit])});
    return CmdSync(h);
}

int h_say(TtsHandle* h, CmdState* st, const CmdRow&) {
    // These values are the case labels in CmdPutChar, so the two must change together.
    static const uint32_t kModes[6] = {0, 1, 2, 16, 4, 8};
    const int i = CmdKeywordIndex(kSayWords, arg_string(st, 0));
    if (i > 5) return 1;
    // The letter modes write through LtsPipeWrite, past the normaliser; without the sync the first
    // spelled letters could overtake text still waiting there.
    if ((i == 2 || i == 3) && CmdSync(h) == 11) return 11;
    h->kernel->say_mode = kModes[i];
    return 0;
}

int h_field(TtsHandle* h, CmdState* st, const CmdRow& row) {
    // The row's list number picks both the keyword list here and the field set below, so one
    // handler serves four commands.
    const char* const* list = row.list == 3 ? kErrorWords : row.list == 5 ? kPunctWords : row.list == 6 ? kSkipWords : kGenderWords;
    const int i = CmdKeywordIndex(list, arg_string(st, 0));
    if (i == 65535) return 1;
    switch (row.list) {
    case 3:
        if (i > 4) return 2;
        st->error_mode = i;
        break;
    case 5:
        if (i > 3) return 2;
        st->punct_mode = i;
        break;
    case 6:
        if (i > 5) return 2;
        st->skip_mode = i;
        break;
    default:
        if (i > 2) return 2;
        // Stored one higher than the index, which leaves 0, the value set by CmdInit, for no
        // gender chosen.
        h->kernel->gender = static_cast<uint32_t>(i + 1);
        break;
    }
    return 0;
}

int h_pronounce(TtsHandle* h, CmdState* st, const CmdRow&) {
    for (int i = 0; i < 2; ++i) {
        if (st->absent[i]) continue;
        const int w = CmdKeywordIndex(kPronounceWords, arg_string(st, i));
        if (w > 2) return 1;
        // Sends 3 to 5. h_mode uses the same control code with 0 to 2 and a second argument, so
        // the two ranges must stay apart.
        write_words(h, {static_cast<uint16_t>(CTL_LTS_SYNC | kCtlOneArg), static_cast<uint16_t>(3 + w)});
    }
    return 0;
}

int h_volume(TtsHandle* h, CmdState* st, const CmdRow& row) {
    // The volume acts on the device at once, so earlier text has to be finished first.
    if (CmdSync(h) == 11) return 11;
    if (row.code == 0) {   // "vs"
        if (st->absent[0]) return 2;
        // AudioVolumeSet gives a nonzero result for a step outside 0..99 and changes nothing; that
        // becomes error 2. Without an audio device the command is accepted and has no effect.
        if (h->audio && AudioVolumeSet(h->audio, st->values[0], st->values[0])) return 2;
        return 0;
    }
    const int op = CmdKeywordIndex(kVolumeWords, arg_string(st, 0));
    if (op > 9) return 1;
    if (op == 9) {
        if (st->absent[1] || st->absent[2] || st->values[1] < 0 || st->values[1] > 99 || st->values[2] < 0 ||
            st->values[2] > 99)
            return 0;
        if (h->audio) AudioVolumeSet(h->audio, st->values[1], st->values[2]);
        return 0;
    }
    if (!h->audio) return 0;
    // "ldown" is index 5: 5 % 3 = 2 subtracts, and the left channel alone is selected. "rup" is
    // index 7: mode 1 on the right channel.
    const int mode = op % 3;   // set, up, down
    const bool left = op < 6, right = op < 3 || op >= 6;
    AudioVolumeAdjust(h->audio, st->absent[1] ? 0 : st->values[1], mode, left, right);
    return 0;
}

int h_index(TtsHandle* h, CmdState* st, const CmdRow&) {
    // Pairs by index with kIndexWords. The 0 belongs to "query", which returns before the table is
    // read.
    static const uint16_t kCodes[8] = {CTL_INDEX, CTL_INDEX_REPLY, 0, CTL_INDEX, CTL_BOOKMARK, CTL_WORDPOS, CTL_START, CTL_STOP};
    const int w = CmdKeywordIndex(kIndexWords, arg_string(st, 0));
    if (w > 7) {
        flush_word_break(h);
        return 1;
    }
    if (w == 2) {
        flush_word_break(h);
        return 0;
    }
    const uint16_t v1 = st->absent[1] ? 0 : static_cast<uint16_t>(st->values[1]);
    // "pause" shares its code with "mark" and is told apart by the fixed second argument 2.
    const uint16_t v2 = w == 3 ? 2 : st->absent[2] ? 0 : static_cast<uint16_t>(st->values[2]);
    const uint16_t element[3] = {static_cast<uint16_t>(kCodes[w] | kCtlTwoArgs), v1, v2};
    // With 300 or more characters held by the normaliser, marked blanks are handed over before the
    // element is parked.
    if (NormaliserBuffered(h) >= 300) {
        flush_word_break(h);
        flush_word_break(h);
    }
    // Normally the element is parked in the normaliser, so that it keeps its place among the text
    // held there. With punctuation "pass" or skip "all" it goes directly into the pipe.
    if (st->punct_mode != 3 && st->skip_mode != 4)
        NormaliserParkElement(h, element, 3);
    else
        CmdPipeWrite(h->kernel, element, 3);
    return 0;
}

int h_pause(TtsHandle* h, CmdState* st, const CmdRow&) {
    if (st->absent[0] || st->values[0] <= 0) return 0;
    TtsKernel* k = h->kernel;
    if (h->audio) AudioPause(h->audio);
    // Sleeps in slices of at most 10 ms so that a halt ends the pause soon: 25 ms is slept as 10,
    // 10 and 5. The device is resumed on that path too.
    for (int32_t left = st->values[0]; left > 0 && !k->halting(); left -= 10) plat::sleep_ms(left < 10 ? left : 10);
    if (h->audio) AudioResume(h->audio);
    return 0;
}

int h_resume(TtsHandle* h, CmdState*, const CmdRow&) {
    if (CmdSync(h) == 11) return 11;
    if (h->audio) AudioResume(h->audio);
    return 0;
}

int h_sync(TtsHandle* h, CmdState*, const CmdRow&) { return CmdSync(h); }

int h_tone(TtsHandle* h, CmdState* st, const CmdRow&) {
    // Both arguments of the format are read, whatever the row's count says.
    const uint32_t resets = TtsResetCount(h);
    if (CmdSync(h) == 11) return 11;
    wait_pipes_empty(h);
    if (h->kernel->halting() || TtsResetCame(h, resets)) return 11;
    const int32_t f = st->absent[0] ? 0 : st->values[0];
    const int32_t ms = st->absent[1] ? 0 : st->values[1];
    // Half the sample rate is the highest frequency the output can carry.
    if (f < 0 || f > static_cast<int32_t>(h->kernel->sample_rate / 2)) return 2;
    // The duration must fit the 16-bit word of the tone record.
    if (ms < 0 || ms > 65535) return 2;
    write_tone(h, static_cast<uint16_t>(ms), static_cast<uint16_t>(f), 32767, 1000, 0);
    return 0;
}

int h_dial(TtsHandle* h, CmdState* st, const CmdRow&) {
    // The standard telephone keypad tones: a key's row gives the lower frequency and its column
    // the higher one.
    static const uint16_t kRows[4] = {697, 770, 852, 941};
    static const uint16_t kCols[4] = {1209, 1336, 1477, 1633};
    static const char kKeys[4][5] = {"123A", "456B", "789C", "*0#D"};
    // Taken before the sync so that a reset at any later point, including between two digits,
    // stops the dialling with 11.
    const uint32_t resets = TtsResetCount(h);
    if (CmdSync(h) == 11) return 11;
    wait_pipes_empty(h);
    const char* digits = arg_string(st, 0);
    if (!digits) return 0;
    for (const char* p = digits; *p; ++p) {
        if (h->kernel->halting() || TtsResetCame(h, resets)) return 11;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        if (c == ' ' || c == ',' || c == '-') {
            write_tone(h, 100, 1000, 0, 1000, 0);
            continue;
        }
        int row = -1, col = -1;
        for (int r = 0; r < 4 && row < 0; ++r)
            for (int k = 0; k < 4; ++k)
                if (kKeys[r][k] == c) row = r, col = k;
        // An unknown character ends the command with error 1; the digits before it have already
        // been sent.
        if (row < 0) return 1;
        // For example "5" lies in row 1, column 1 and sounds 1336 and 770 Hz for 100 ms. The
        // silence after it keeps two equal digits in a row apart.
        write_tone(h, 100, kCols[col], 20090, kRows[row], 12676);
        write_tone(h, 100, 1000, 0, 1000, 0);
    }
    return 0;
}

int h_pitch(TtsHandle* h, CmdState* st, const CmdRow&) {
    h->kernel->pitch_setting = st->absent[0] ? 0 : st->values[0];
    return 0;
}

int h_define_voice(TtsHandle* h, CmdState* st, const CmdRow&) {
    if (st->absent[0]) return 0;
    const int p = CmdKeywordIndex(kVoiceParamWords, arg_string(st, 0));
    if (p == 65535) return 1;
    if (p == 0) {
        // "save" takes no value, while the parameters below must have one; either mistake is error
        // 2.
        if (!st->absent[1]) return 2;
        write_words(h, {CTL_SAVE});
        return 0;
    }
    if (st->absent[1]) return 2;
    write_words(h, {static_cast<uint16_t>(CTL_NEW_PARAM | kCtlTwoArgs), static_cast<uint16_t>(p - 1),
                    static_cast<uint16_t>(st->values[1])});
    return 0;
}

int h_debug(TtsHandle* h, CmdState* st, const CmdRow&) {
    // Synced before and after the change, so text ahead of the command still runs under the old
    // switches.
    if (CmdSync(h) == 11) return 11;
    const uint32_t v = st->absent[0] ? 0 : static_cast<uint32_t>(st->values[0]) & 0xFFFF;
    // Values from 0x1000 to 0x1FFF also go to vtm_debug; others leave it unchanged.
    if ((v & 0xF000) == 0x1000) h->kernel->vtm_debug = v == 0x1FFF ? 8191 : v;
    h->kernel->debug_switches = v;
    return CmdSync(h);
}

// Just arms the replay; CmdLoop then takes its characters from the slot before it reads the pipe
// again.
int h_setv(TtsHandle*, CmdState* st, const CmdRow&) {
    if (st->absent[0] || st->values[0] < 0 || st->values[0] > 9) return 2;
    st->replay_slot = st->values[0];
    st->replay_pos = 0;
    st->replay = true;
    return 0;
}

int h_loadv(TtsHandle* h, CmdState* st, const CmdRow&) {
    if (st->absent[0] || st->values[0] < 0 || st->values[0] > 9) return 2;
    // The text up to and including "]" comes straight from the text pipe. A slot holds 59
    // bytes; a longer text is refused and the slot keeps what it held. The end of the
    // client's text (the force character) ends an unclosed definition, refused as well, so
    // that it neither swallows the text that follows nor keeps a sync waiting.
    char text[kCmdVoiceSlot];
    size_t n = 0;
    bool too_long = false;
    for (;;) {
        uint8_t c = 0;
        PipeRead(h->kernel->text_to_cmd, &c, 1);
        if (h->kernel->halting()) return 11;
        if (c == kForceChar) {
            // The force character was taken from the pipe here, so it is handed on; otherwise the
            // client's flush would be lost along with the definition.
            CmdPutChar(h, kForceChar);
            return 1;
        }
        // Reading goes on to the closing bracket even when the text is too long, so that the rest
        // is not spoken as ordinary text.
        if (n < kCmdVoiceSlot - 1) text[n++] = static_cast<char>(c);
        else too_long = true;
        if (c == ']') break;
    }
    if (too_long) return 1;
    text[n] = 0;
    std::memcpy(st->voice_slots[st->values[0]], text, n + 1);
    return 0;
}

int h_play(TtsHandle* h, CmdState* st, const CmdRow&) {
    const char* name = arg_string(st, 0);
    if (!name || !*name) return 1;
    const uint32_t resets = TtsResetCount(h);
    wait_pipes_empty(h);
    if (h->kernel->halting() || TtsResetCame(h, resets)) return 11;
    if (h->audio && h->output_mode == TTS_MODE_AUDIO) AudioDrain(h->audio);
    // Draining can take as long as the audio still queued, so a halt or reset is looked for once
    // more.
    if (h->kernel->halting() || TtsResetCame(h, resets)) return 11;
    // The name is a device path below the root: no "..", no drive or host escapes.
    std::string path = name[0] == '\\' || name[0] == '/' ? std::string(name) : "\\" + std::string(name);
    // One separator for the whole path, so the walk below finds the parts however the name was
    // written.
    for (char& c : path)
        if (c == '/') c = '\\';
    if (path.size() > 257) return 7;
    size_t start = 0;
    // Looks at the path part by part: "a/../b" becomes "\a\..\b" and is refused at its third part,
    // while "a..b" is a single part and passes. Control characters are refused as well.
    while (start <= path.size()) {
        const size_t end = path.find('\\', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return 7;
        for (unsigned char c : part)
            if (c < 32) return 7;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return SoundPlayerPlay(h, path, resets);
}

}  // namespace

// ------------------------------------------------------------------ the command table

const CmdRow kTtsCommandTable[kCmdRows] = {
    {"rate", "d", 1, 200, 0, h_rate},
    {"latin", "d", 1, 32778, 0, h_rate},
    {"name", "a", 1, 201, 11, h_voice},
    {"np", "", 0, 32768, 0, h_voice},
    {"nb", "", 0, 32769, 0, h_voice},
    {"nh", "", 0, 32770, 0, h_voice},
    {"nf", "", 0, 32771, 0, h_voice},
    {"nd", "", 0, 32772, 0, h_voice},
    {"nk", "", 0, 32773, 0, h_voice},
    {"nu", "", 0, 32774, 0, h_voice},
    {"nr", "", 0, 32775, 0, h_voice},
    {"nw", "", 0, 32776, 0, h_voice},
    {"nv", "", 0, 32777, 0, h_voice},
    {"comma", "d", 1, 202, 0, h_rate},
    {"cp", "d", 1, 202, 0, h_rate},
    {"period", "d", 1, 203, 0, h_rate},
    {"pp", "d", 1, 203, 0, h_rate},
    {"volume", "add", 3, 100, 7, h_volume},
    {"vs", "d", 1, 0, 0, h_volume},
    {"index", "add", 2, 20, 12, h_index},
    {"error", "a", 1, 300, 3, h_field},
    {"phoneme", "aaa", 3, 600, 0, h_phoneme},
    {"log", "aa", 2, 81, 1, h_log},
    {"mode", "aa", 2, 80, 9, h_mode},
    {"say", "a", 1, 82, 2, h_say},
    {"punctuation", "a", 1, 204, 5, h_field},
    {"skip", "a", 1, 0, 6, h_field},
    {"pause", "d", 1, 12, 0, h_pause},
    {"play", "a", 1, 0, 0, h_play},
    {"resume", "", 0, 13, 0, h_resume},
    {"sync", "", 0, 11, 0, h_sync},
    {"dial", "a", 1, 400, 0, h_dial},
    {"tone", "dd", 1, 401, 0, h_tone},
    {"pronounce", "aa", 2, 700, 10, h_pronounce},
    {"pitch", "d", 1, 1200, 0, h_pitch},
    {"define_voice", "ad*", 2, 500, 14, h_define_voice},
    {"dv", "ad*", 2, 500, 14, h_define_voice},
    {"debug", "h", 1, 0, 0, h_debug},
    {"setv", "d", 1, 0, 0, h_setv},
    {"loadv", "d", 1, 0, 0, h_loadv},
    {"gender", "a", 1, 0, 13, h_field},
};

// ------------------------------------------------------------------ the text path

void CmdSpellChar(TtsHandle* h, uint8_t c) {
    // Writes the spelling as phonemes through LtsPipeWrite, past the normaliser. Symbols that
    // SymbolFromLetter does not know are skipped, and the closing comma sets the character off
    // from the next one.
    const uint16_t last_voice = CTL_LAST_VOICE;
    LtsPipeWrite(h->kernel, &last_voice, 1);
    for (const char* p = CharSpelling(c); *p; ++p) {
        const int code = SymbolFromLetter(*p);
        if (code < 0) continue;
        const uint16_t w = static_cast<uint16_t>(kPhonemePage + code);
        LtsPipeWrite(h->kernel, &w, 1);
    }
    const uint16_t comma = kPhonemePage + SYM_COMMA;
    LtsPipeWrite(h->kernel, &comma, 1);
}

// The way out for characters that are not part of a command; say_mode decides their form. While a
// reset has stopped the text, the character is dropped and the collected input is cleared.
void CmdPutChar(TtsHandle* h, uint16_t c) {
    TtsKernel* k = h->kernel;
    CmdState* st = state_of(h);
    if (k->reset.load().text_stopped()) {
        CmdResetInput(h);
        return;
    }
    bool forced = false;
    switch (k->say_mode.load()) {
    case 1:
        // White space becomes the force character and a sync element follows it below, so that in
        // this mode the words are pushed out one at a time. Case 4 does the same at line ends.
        if (is_white(c) && c != kForceChar) c = kForceChar, forced = true;
        TextNormaliserPutChar(h, c, 0);
        break;
    case 2:
        // Characters passed on while a bracket is still being read are not spelled.
        if (st->cmd_mode == 0) CmdSpellChar(h, static_cast<uint8_t>(c));
        break;
    case 4:
        if (c == '\r' || c == '\n') c = kForceChar, forced = true;
        TextNormaliserPutChar(h, c, 0);
        break;
    case 8: {
        // Syllable mode skips the normaliser and puts the raw character into CMD->LTS.
        const uint16_t w = c;
        CmdPipeWrite(k, &w, 1);
        break;
    }
    case 16:
        // The filtered variant also leaves out control characters below 32.
        if (st->cmd_mode == 0 && c >= 32) CmdSpellChar(h, static_cast<uint8_t>(c));
        break;
    default: TextNormaliserPutChar(h, c, 0); break;
    }
    if (forced) write_words(h, {CTL_SYNC});
}

// ------------------------------------------------------------------ reading the text pipe

int CmdReadChar(TtsHandle* h) {
    // Returns the next text character, -1 when the byte was swallowed, or the introducer once an
    // escape sequence is complete, with its details in last_escape. The state of a half-read
    // sequence is kept in st->esc between calls.
    TtsKernel* k = h->kernel;
    CmdState* st = state_of(h);
    uint8_t b = 0;
    PipeRead(k->text_to_cmd, &b, 1);
    if (b == 255 || b == 128 || b == 129 || b == 130) return -1;
    // The pipe read can return because of a halt, when the byte means nothing. The bracket and
    // escape states are cleared so that the next text starts fresh.
    if (k->halting()) {
        st->cmd_mode = 0;
        st->esc = CmdEscape{};
        return kForceChar;
    }
    CmdEscape& e = st->esc;
    if (!e.introducer) {
        if (b == 27 || b == 144 || b == 155 || b == 157 || b == 158 || b == 159) {
            e = CmdEscape{};
            e.introducer = b;
            e.control_string = b != 27;
            return -1;
        }
        return b;
    }
    // An 8-bit control, CAN (24) or SUB (26) breaks off the sequence; the collected part is
    // dropped and the byte itself is returned.
    if ((b >= 128 && b <= 159) || b == 24 || b == 26) {
        e = CmdEscape{};
        return b;
    }
    // Other control characters inside a sequence take effect at once without ending it.
    if (b < 32 || b == 127) return b;
    if (b >= '0' && b <= '9') {
        if (e.params < kCmdEscParams) {
            // Digits build the parameter in decimal, "12" as 1 * 10 + 2. Those of surplus
            // parameters are not stored, as the array has kCmdEscParams places.
            e.param[e.params] = static_cast<uint16_t>(e.param[e.params] * 10 + (b - '0'));
            e.has_param[e.params] = 1;
        }
        return -1;
    }
    if (b == ';') {
        if (++e.params >= kCmdEscParams) e.bad = true;
        return -1;
    }
    if (b == ':' || b == '<' || b == '=') {
        e.bad = true;
        return -1;
    }
    if (b == '>' || b == '?') {
        // A private marker is valid before the first parameter alone; later it spoils the
        // sequence, which is still read to its end.
        if (e.params || e.has_param[0]) e.bad = true;
        e.private_marker = b;
        return -1;
    }
    if (b >= 32 && b <= 47) {
        if (e.intermediates < kCmdEscParams) e.intermediate[e.intermediates++] = b;
        else e.bad = true;
        return -1;
    }
    // ESC with a byte from 64 to 95 is the 7-bit form of an 8-bit control 64 higher: ESC [ is 91 +
    // 64 = 155 and goes on as a sequence, while ESC D becomes 132 and is returned at once.
    if (e.introducer == 27 && b >= 64 && b <= 95 && !e.params && !e.has_param[0] && !e.intermediates) {
        const uint8_t c1 = static_cast<uint8_t>(b + 64);
        if (c1 == 144 || c1 == 155 || c1 == 157 || c1 == 158 || c1 == 159) {
            e.introducer = c1;
            e.control_string = true;
            return -1;
        }
        e = CmdEscape{};
        return c1;
    }
    // A final byte.
    e.final_byte = b;
    // e refers to st->esc, so these two must be read before it is cleared below. A malformed
    // sequence is swallowed with -1.
    const bool bad = e.bad;
    const uint8_t intro = e.introducer;
    st->last_escape = e;
    e = CmdEscape{};
    return bad ? -1 : intro;
}

// ------------------------------------------------------------------ the loop

void CmdInit(TtsHandle* h, CmdState* st) {
    TtsKernel* k = h->kernel;
    // The values index the keyword lists: errors are spoken, punctuation is "some" and skipping is
    // "none".
    st->error_mode = 3;
    st->punct_mode = 1;
    st->skip_mode = 0;
    st->option = 0;
    st->argc = 0;
    std::memset(st->voice_slots, 0, sizeof st->voice_slots);
    st->esc = CmdEscape{};
    // 5 is bits 1 and 4: phonemic input off, speak on and arpabet chosen.
    k->phoneme_flags = 5;
    k->pitch_setting = 35;
    st->replay = false;
    k->debug_switches = 0;
    k->gender = 0;
    TtsDebugLogClose(h);
    CmdResetInput(h);
    CmdScanReset(h, 0);
}

namespace {

void print_switch_list(TtsHandle* h) {
    TtsTrace(h, "CMD debug switch description:\n");
    TtsTrace(h, "8001 -- Incoming data string  8002 -- Input to punct. rule engine\n");
    TtsTrace(h, "8004 -- Punct. engine output  8008 -- Normal engine output\n");
    TtsTrace(h, "8010 -- RIvirazi rule hit no  8020 -- RIvirazi dictionary HIT/MISS\n");
    TtsTrace(h, "8040 -- Input to email engine 8080 -- Email engine output\n");
    TtsTrace(h, "8100 -- Parser timing         8200 -- not used\n");
    TtsTrace(h, "8400 -- not used              8800 -- drain data before write_pipe\n");
    // Clears the switches so that CmdLoop prints the list once and not on each round.
    h->kernel->debug_switches = 0;
}

// The bracket state machine: 0 is plain text, 1 just after "[", 2 a command name, 3 phonemes, 4
// and 6 arguments, and 5 skips to the closing bracket after an error.
void cmd_step(TtsHandle* h, CmdState* st, int c) {
    TtsKernel* k = h->kernel;
    if (TtsSwitch(k, 0x8000, 0x001)) TtsTrace(h, "\nCMD input:%c(%x)", c, static_cast<unsigned>(c));
    if (is_white(c)) {
        // cur still holds the character before this one.
        st->white = is_white(st->cur) ? st->white + 1 : 1;
        // The 41st white character in a row is replaced by the force character, so text in front
        // of a long gap is pushed out without waiting for more. Counting then starts again.
        if (st->white >= 41) {
            c = kForceChar;
            st->white = 0;
        }
    } else {
        st->white = 0;
    }
    st->prev = st->cur;
    st->cur = static_cast<uint16_t>(c);
    switch (st->cmd_mode) {
    case 0:
        if (c == '[') st->cmd_mode = 1;
        else CmdPutChar(h, static_cast<uint16_t>(c));
        break;
    case 1:
        if (is_blank(c)) break;
        if (c == ':') {
            CmdScanReset(h, 2);
        } else if (c == '[') {
            // A doubled bracket stands for one literal "[" in the text.
            CmdPutChar(h, '[');
            st->cmd_mode = 0;
            st->after_command = false;
        } else if (c == ']') {
            st->cmd_mode = 0;
            st->after_command = false;
        } else if (k->phoneme_flags & 1) {
            // With phonemic input off, a bracket that opens neither a command nor a literal is
            // plain text and both characters are passed on. Right after a command it is an error
            // instead, and the input is skipped up to "]".
            if (st->after_command) {
                CmdError(h, 3);
                st->cmd_mode = 5;
            } else {
                CmdPutChar(h, '[');
                CmdPutChar(h, static_cast<uint16_t>(c));
                st->cmd_mode = 0;
            }
            st->after_command = false;
        } else {
            flush_word_break(h);
            st->after_command = false;
            // The mode is set before the first phoneme character is handed over, so that
            // CmdPhonemeChar is free to change it.
            st->cmd_mode = 3;
            CmdPhonemeChar(h, static_cast<uint8_t>(c));
        }
        break;
    case 2: CmdNameChar(h, static_cast<uint8_t>(c)); break;
    case 3: CmdPhonemeChar(h, static_cast<uint8_t>(c)); break;
    case 4:
    case 6: CmdArgChar(h, static_cast<uint8_t>(c)); break;
    case 5:
        if (c == ']') st->cmd_mode = 0;
        break;
    default: break;
    }
}

}  // namespace

// Has no exit of its own: it ends when a call inside throws TtsTaskExit, which CmdThreadMain
// catches.
void CmdLoop(TtsHandle* h, CmdState* st) {
    TtsKernel* k = h->kernel;
    PhonemicConverterReset(h);
    st->white = 0;
    TtsResetSeen seen;
    for (;;) {
        TtsResetCheck(k, TtsTask::Cmd, seen);
        if (k->debug_switches == 36863) print_switch_list(h);
        int c;
        if (st->replay) {
            const char* slot = st->voice_slots[st->replay_slot];
            // A replayed slot stands in for the pipe until its terminating zero, where a character
            // 1 is passed on in its place. Replayed characters are not written to the text log.
            c = st->replay_pos < kCmdVoiceSlot ? static_cast<uint8_t>(slot[st->replay_pos++]) : 0;
            if (c == 0) {
                st->replay = false;
                c = 1;
            }
        } else {
            c = CmdReadChar(h);
            if (c < 0) continue;
            if (k->log_flags & 1) {
                const char ch = static_cast<char>(c);
                TtsTextLogWrite(h, &ch, 1);
            }
        }
        cmd_step(h, st, c);
    }
}

// Brings reading back to plain text and drops a half-read command, escape sequence or replay. The
// modes, flags and voice slots chosen by the client are kept; CmdInit is what sets those back.
void CmdStateReset(TtsHandle* h, bool) {
    SoundPlayerStop();
    CmdState* st = state_of(h);
    if (!st) return;
    st->cmd_mode = 0;
    st->after_command = false;
    st->replay = false;
    st->esc = CmdEscape{};
    CmdScanReset(h, 0);
    PhonemicConverterReset(h);
    CmdResetInput(h);
}

void CmdStateFree(TtsHandle* h) {
    SoundPlayerStop();
    // The exchange takes the pointer away from the handle first, so a second call finds null and
    // does not free the state again.
    CmdState* st = static_cast<CmdState*>(h->cmd_state.exchange(nullptr));
    if (st) {
        st->error_log.close();
        delete st;
    }
    TtsDebugLogClose(h);
}

// The state is stored in the handle before CmdInit, since the functions called from there find it
// through the handle, and ready is set once it is filled in. CmdStateFree deletes it, also after
// an exit by exception.
int CmdThreadMain(TtsHandle* h) {
    auto* st = new (std::nothrow) CmdState;
    // Leaves without setting ready, so whoever starts the task has to look at the result as well.
    if (!st) return 7;
    h->cmd_state = st;
    CmdInit(h, st);
    h->ready.set();
    try {
        CmdLoop(h, st);
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
    return 0;
}

}  // namespace tts
