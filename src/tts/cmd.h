// The CMD task's state and the parts of it that the command scanner (cmdscan.cpp), phonemic
// input (phonemic.cpp) and the command handlers (cmd.cpp) share.
#pragma once
#include <cstdint>
#include <memory>

#include "tasks.h"

namespace tts {

struct CmdState;
// The text normaliser's state (normaliser.cpp), part of the CMD state.
struct NormState;
struct NormStateFree {
    void operator()(NormState* s) const;
};
struct CmdRow {
    const char* name;
    const char* format;   // "a" word, "d" decimal, "h" hexadecimal, "b" binary, "o" octal, "*" repeat
    uint32_t count;
    uint32_t code;
    int list;             // the keyword list the handler reads
    int (*handler)(TtsHandle*, CmdState*, const CmdRow&);
};
constexpr int kCmdRows = 41;
extern const CmdRow kTtsCommandTable[kCmdRows];

constexpr int kCmdArgs = 10;
constexpr int kCmdVoiceSlot = 60;
constexpr int kCmdRing = 512;
constexpr int kCmdEscParams = 20;

// A control sequence read by CmdReadChar.
struct CmdEscape {
    uint8_t introducer = 0;   // 0 when no sequence is open
    bool control_string = false;
    bool bad = false;
    uint8_t private_marker = 0;
    int params = 0;
    uint16_t param[kCmdEscParams] = {};
    uint8_t has_param[kCmdEscParams] = {};
    int intermediates = 0;
    uint8_t intermediate[kCmdEscParams] = {};
    uint8_t final_byte = 0;
};

struct CmdState {
    // Arguments of the command being read.
    int32_t values[kCmdArgs] = {};
    const char* strings[kCmdArgs] = {};
    uint8_t absent[kCmdArgs] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    uint32_t argc = 0;
    char voice_slots[kCmdArgs][kCmdVoiceSlot] = {};

    // The name matcher.
    uint32_t match_pos[kCmdRows] = {};   // 65535 once a row is ruled out
    int candidates = kCmdRows;
    int matched = -1;
    int name_len = 0;

    // The argument reader.
    int arg_index = 0;
    int token_len = 0;
    bool negative = false;
    char quote = 0;          // the closing byte of an open quote
    int fmt_pos = 0;
    char ring[kCmdRing] = {};
    int ring_pos = 0;

    int cmd_mode = 0;        // 0 text, 1 after "[", 2 command name, 3 phonemes, 4 arguments, 5 skip to "]", 6 next group
    bool after_command = false;
    uint16_t cur = 0, prev = 0;
    CmdEscape esc, last_escape;
    int error_mode = 3, punct_mode = 1, skip_mode = 0, option = 0;
    int replay_slot = 0, replay_pos = 0;
    bool replay = false;
    int white = 0;
    plat::File error_log;    // "log.txt" of error mode text when no text log is open
    bool error_log_failed = false;

    // Phonemic input.
    int ph_pending = 0;      // the pending first byte of a two-letter name (0 none)
    bool ph_have = false;    // an entry is collected
    int ph_stage = 0;        // 0 code only, 1 duration, 2 pitch (inside "<...>")
    uint16_t ph_code = 0;
    int32_t ph_values[2] = {};
    int ph_count = 0;        // values given
    int ph_token = 0;
    bool ph_negative = false;

    std::unique_ptr<NormState, NormStateFree> norm;
};

// 65535 when the word is no entry, an ambiguous prefix or missing.
int CmdKeywordIndex(const char* const* list, const char* word);
const char* CmdErrorText(int code);
void CmdError(TtsHandle* h, int code);
void CmdPutChar(TtsHandle* h, uint16_t c);
// The tone of the error mode "tone" (after a sync, when the pipes are empty).
void CmdToneSend(TtsHandle* h, int frequency, int ms);

// The command scanner (cmdscan.cpp).
void CmdScanReset(TtsHandle* h, int next_state);
void CmdNameChar(TtsHandle* h, uint8_t c);
void CmdArgChar(TtsHandle* h, uint8_t c);

// Phonemic input (phonemic.cpp).
void PhonemicConverterReset(TtsHandle* h);
void CmdPhonemeChar(TtsHandle* h, uint8_t c);

}  // namespace tts
