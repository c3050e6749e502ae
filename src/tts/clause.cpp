// The phonetic clause driver in its first form: each phoneme of a clause becomes silent
// frames (its own duration when phonemic input gave one, else 64 ms), and index marks are
// released as their positions pass, so that marks and sync points keep their timing. The
// phonetic rules, durations, intonation and frame building replace this file.
#include "tasks.h"

namespace tts {

namespace {

void silent_frames(TtsHandle* h, int frames, int phoneme) {
    uint16_t msg[21] = {};
    msg[0] = VTM_FRAME;
    uint16_t* w = msg + 1;
    w[FW_F1] = 500;
    w[FW_F2] = 1500;
    w[FW_F3] = 2500;
    w[FW_FZ] = 320;
    w[FW_B1] = 60;
    w[FW_B2] = 90;
    w[FW_B3] = 150;
    w[FW_TILT] = 12;
    w[FW_PERIOD] = 333;
    w[FW_PHONEME] = static_cast<uint16_t>(phoneme);
    w[FW_DURATION] = static_cast<uint16_t>(frames);
    for (int i = 0; i < frames; ++i) VtmPipeWrite(h->kernel, msg, 21);
}

}  // namespace

void PhClauseDriver(TtsHandle* h, const PhClause& clause) {
    TtsKernel* k = h->kernel;
    PhSendVoiceIfChanged(h);
    int32_t& frame = PhFrame(h);
    for (int i = 0; i < clause.count; ++i) {
        IndexMarkSetFrame(k, i, frame);
        IndexMarkFlushDue(k, frame);
        const int code = clause.code[i];
        if (code > 56) continue;
        const int frames = clause.duration[i] ? clause.duration[i] * 10 / 64 : 10;
        silent_frames(h, frames, code);
        frame += frames;
    }
}

void PhSyllablePath(TtsHandle* h, const PhClause& clause) { PhClauseDriver(h, clause); }
void PhLogPhonemes(TtsHandle*, const PhClause&) {}
void PhLogSyllables(TtsHandle*, const PhClause&) {}
void PhLogIntonation(TtsHandle*, uint16_t, const uint16_t*) {}

}  // namespace tts
