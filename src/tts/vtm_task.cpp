// The VTM task: reads parameter frames, voice set-ups, tones, marks and sync points from
// the PH-to-VTM pipe, has the formant synthesiser turn each frame into samples and hands
// them to the sample sink; marks and sync points go on at the sample where they stand.
#include <cmath>
#include <cstdio>
#include <new>
#include <algorithm>
#include <vector>

#include "kernel.h"
#include "platform/clock.h"

namespace tts {

void VtmSetRate(TtsHandle* h, uint32_t rate) {
    TtsKernel* k = h->kernel;
    k->sample_rate = rate;
    k->seconds_per_sample = 1.0 / rate;
    if (VtmState* st = h->vtm_state.load()) VtmStateSetRate(*st, rate);
    // The PH task sends the voice again for the new rate.
    k->pending_voice = k->voice.load();
    k->pending_change |= PENDING_VOICE;
}

void VtmReset(TtsHandle* h) {
    if (VtmState* st = h->vtm_state.load()) VtmStateReset(*st);
}

namespace {

// One period of a sine in 1024 steps (entry 256 is 1.0).
const double* sine_table() {
    static const auto* table = [] {
        auto* t = new double[1024];
        for (int i = 0; i < 1024; ++i) t[i] = std::sin(6.283185307179586 * i / 1024.0);
        return t;
    }();
    return table;
}

// The table value at the phase's integer part; the phase then advances, wrapping at 1024.
double oscillator(double increment, double& phase) {
    const double v = sine_table()[static_cast<int>(phase) & 1023];
    phase += increment;
    if (phase >= 1024.0) phase -= 1024.0;
    return v;
}

int16_t clip(double v) { return static_cast<int16_t>(v > 32767.0 ? 32767 : v < -32768.0 ? -32768 : v); }

}  // namespace

int ToneGenerate(TtsHandle* h, double sample_rate, const double words[5]) {
    // words: duration in ms, first frequency, its amplitude, second frequency, its amplitude.
    // A reset that begins while the tone plays ends it, even one whose halt is over before this
    // thread looks again (it may be waiting for the sound device): the resets are counted.
    const uint32_t resets = h->kernel->vtm_resets;
    const double duration = words[0];
    int64_t ramp = static_cast<int64_t>(sample_rate * 0.002);
    const int64_t total = duration > 0 ? static_cast<int64_t>(duration * sample_rate * 0.001) : 0;
    int64_t steady = total - 2 * ramp;
    if (steady < 0) {
        steady = 0;
        ramp = total / 2;
    }
    constexpr int kBlock = 4096;
    int16_t* buffer = new (std::nothrow) int16_t[kBlock];
    double* envelope = new (std::nothrow) double[ramp > 0 ? ramp : 1];
    if (!buffer || !envelope) {
        delete[] buffer;
        delete[] envelope;
        return 1;
    }
    // A raised-sine rise over a quarter period.
    for (int64_t i = 0; i < ramp; ++i) {
        const double s = sine_table()[static_cast<int>(i * 256 / ramp)];
        envelope[i] = s * s;
    }
    const double inc1 = words[1] * 1024.0 / sample_rate, inc2 = words[3] * 1024.0 / sample_rate;
    double phase1 = 0, phase2 = 0;
    auto sample = [&](double gain) {
        const double v = oscillator(inc1, phase1) * words[2] + oscillator(inc2, phase2) * words[4];
        return clip(std::trunc(v * gain));
    };
    const uint32_t timing = static_cast<uint32_t>(duration * 0.15625);
    for (int64_t i = 0; i < ramp; ++i) buffer[i] = sample(envelope[i]);
    if (ramp) TtsSampleSink(h, buffer, static_cast<uint32_t>(ramp), 32767, timing);
    for (int64_t done = 0; done < steady;) {
        // A reset ends the steady part at the next block. The fall is still written, and
        // played unless a reset dropped the tone (the sink then drops it).
        if (h->kernel->halting() || TtsResetCame(h, resets)) break;
        const int n = static_cast<int>(std::min<int64_t>(kBlock, steady - done));
        for (int i = 0; i < n; ++i) buffer[i] = sample(1.0);
        TtsSampleSink(h, buffer, static_cast<uint32_t>(n), 32767, 0);
        done += n;
    }
    for (int64_t i = 0; i < ramp; ++i) buffer[i] = sample(envelope[ramp - 1 - i]);
    if (ramp) TtsSampleSink(h, buffer, static_cast<uint32_t>(ramp), 32767, 0);
    delete[] buffer;
    delete[] envelope;
    return 0;
}

int VtmThreadMain(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    VtmSetNoiseConstants();
    auto* st = new (std::nothrow) VtmState;
    if (!st) return 7;
    h->vtm_state = st;
    h->ready.set();
    k->vtm_busy = 0;
    k->vtm_pause_request = 0;
    st->stats_enabled = 0;
    VtmStateSetRate(*st, 11025);
    k->sample_rate = 11025;
    k->seconds_per_sample = 1.0 / 11025;

    try {
        TtsResetSeen seen;
        for (;;) {
            TtsResetCheck(k, TtsTask::Vtm, seen);
            if (k->vtm_debug == 8191) {
                std::printf("VTM debug switch description:\n");
                std::printf("1001 -- Overload testing      1002 -- not used\n");
                std::printf("1004 -- not used              1008 -- not used\n");
                std::printf("1010 -- not used              1020 -- not used\n");
                std::printf("1040 -- not used              1080 -- not used\n");
                std::printf("1100 -- not used              1200 -- not used\n");
                std::printf("1400 -- not used              1800 -- not used\n");
                k->vtm_debug = 0;
            }
            k->vtm_busy = 1;
            while (k->vtm_pause_request) {
                k->vtm_busy = 0;
                k->vtm_idle.set();
                k->vtm_resume.wait(plat::kInfinite);
                k->vtm_busy = 1;
            }
            uint16_t header = 0;
            uint16_t kind;
            {
                std::lock_guard lk(k->task_lock);
                PipeRead(k->ph_to_vtm, &header, 1);
                kind = header & 0xFF;
                switch (kind) {
                case VTM_FRAME: PipeRead(k->ph_to_vtm, st->msg, kVtmFrameWords); break;
                case VTM_VOICE:
                    VtmStateReset(*st);
                    PipeRead(k->ph_to_vtm, st->msg, kVtmVoiceWords);
                    break;
                case VTM_TONE: PipeRead(k->ph_to_vtm, st->msg, 5); break;
                case VTM_MARK: {
                    int16_t v[2];
                    PipeRead(k->ph_to_vtm, v, 2);
                    st->mark_value = v[0];
                    st->msg[0] = v[1];
                    break;
                }
                default: break;
                }
                k->vtm_resets = TtsResetCount(h);
            }
            k->vtm_busy = 0;
            k->vtm_idle.set();

            const bool discarding = k->discarding();
            const uint32_t mode = h->output_mode;
            switch (kind) {
            case VTM_FRAME:
                if (!discarding && !h->memory_reset) {
                    const int n = VtmStateFrame(*st);
                    TtsSampleSink(h, st->samples, static_cast<uint32_t>(n), static_cast<uint16_t>(st->msg[FW_PHONEME]),
                                  static_cast<uint16_t>(st->msg[FW_DURATION]));
                } else {
                    h->output_position = -1;
                }
                break;
            case VTM_VOICE: VtmStateVoice(*st); break;
            case VTM_TONE:
                if (!discarding) {
                    double w[5];
                    for (int i = 0; i < 5; ++i) w[i] = static_cast<uint16_t>(st->msg[i]);
                    if (ToneGenerate(h, st->sample_rate, w) != 0) TtsReportError(h, 0, 7);
                } else {
                    h->output_position = -1;
                }
                break;
            case VTM_MARK: {
                if (discarding) break;
                const uint32_t v1 = static_cast<uint16_t>(st->mark_value);
                const uint32_t v2 = static_cast<uint16_t>(st->msg[0]);
                if (mode == TTS_MODE_AUDIO) {
                    const uint32_t msg[4] = {header, v1, v2, static_cast<uint32_t>(h->output_position.load())};
                    PipeWrite(k->sync, msg, 4);
                } else if (mode == TTS_MODE_MEMORY) {
                    TtsMemoryMark(h, v1);
                } else {
                    TtsNotify(h, h->message_ids[MSG_INDEX], static_cast<int32_t>(v2), static_cast<intptr_t>(v1));
                }
                break;
            }
            case VTM_SYNC:
                if (discarding) break;
                if (mode == TTS_MODE_WAVE) TtsWaveFlush(h);
                if (mode == TTS_MODE_AUDIO) {
                    const uint32_t msg[2] = {SYNC_POINT, static_cast<uint32_t>(h->output_position.load())};
                    PipeWrite(k->sync, msg, 2);
                } else {
                    h->sync_event.set();
                }
                break;
            case VTM_FLUSH:
                if (mode == TTS_MODE_MEMORY && !discarding) TtsMemoryHandBack(h, true);
                if (mode == TTS_MODE_WAVE) TtsWaveFlush(h);
                break;
            default: break;
            }
            if (h->memory_reset && h->filling) TtsMemoryHandBack(h, true);
        }
    } catch (const TtsTaskExit& e) {
        k->vtm_busy = 0;
        k->vtm_idle.set();
        return e.code;
    }
}

}  // namespace tts
