// The VTM task: reads parameter frames, voice set-ups, tones, marks and sync points from
// the PH-to-VTM pipe, has the formant synthesiser turn each frame into samples and hands
// them to the sample sink; marks and sync points go on at the sample where they stand.
#include <cmath>
#include <cstdio>
#include <new>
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
    k->requested_voice = k->voice.load();
    k->voice_change |= 1;
}

void VtmReset(TtsHandle* h) {
    if (VtmState* st = h->vtm_state.load()) VtmStateReset(*st);
}

int ToneGenerate(TtsHandle* h, double sample_rate, const double words[5]) {
    // words: duration in ms, first frequency, its amplitude, second frequency, its amplitude.
    const double duration = words[0];
    const uint32_t total = duration > 0 ? static_cast<uint32_t>(duration * sample_rate / 1000.0) : 0;
    const uint32_t spf = sample_rate == 8000 ? 51 : 71;
    std::vector<int16_t> buf;
    try {
        buf.resize(spf);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    constexpr double kTwoPi = 6.283185307179586;
    for (uint32_t done = 0; done < total;) {
        const uint32_t n = std::min(spf, total - done);
        for (uint32_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(done + i) / sample_rate;
            double v = words[2] * std::sin(kTwoPi * words[1] * t) + words[4] * std::sin(kTwoPi * words[3] * t);
            v = std::fmax(-32768.0, std::fmin(32767.0, v));
            buf[i] = static_cast<int16_t>(std::lrint(v));
        }
        TtsSampleSink(h, buf.data(), n, 32767, 1);
        done += n;
    }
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
        for (;;) {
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
                plat::sleep_ms(5);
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
            }
            k->vtm_busy = 0;

            const bool discarding = k->discard != 0;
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
        return e.code;
    }
}

}  // namespace tts
