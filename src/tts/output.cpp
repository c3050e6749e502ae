// Output modes and the sample sink: the audio device, client memory buffers, wave files
// and the log file.
#include <cstring>
#include <vector>

#include "audio_dev.h"
#include "kernel.h"
#include "platform/files.h"

namespace tts {

// Takes finished 16-bit samples and sends them where the handle's output mode points, and switches
// that mode on behalf of the client. The open calls start from audio or none, wait for queued
// speech through the sync, and set the new mode last; the close calls go back to audio or none,
// depending on whether the handle has a device. TtsSampleSink reads the mode for each block and
// converts the samples to the chosen format. Wave output gathers bytes under wave_lock and flushes
// them in pieces, while memory output fills one client buffer at a time under buffer_lock. Reset
// and drain work against a sink that may be waiting for a buffer, so they use null pipe entries
// and events to get it moving.
TtsResult TextToSpeechSyncInternal(TtsHandle* h);

// Clipping at 32635 keeps the biased value within 32767, so bit 14 is the highest that can be set.
// The exponent is the place of the highest set bit counted from bit 7, and the mantissa is the
// four bits below it. For 1000 the biased value is 1132, the exponent 3 and the mantissa 1, which
// gives ~0x31 = 0xCE; -1000 gives 0x4E and 0 gives 0xFF.
uint8_t MuLawEncode(int16_t sample) {
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    // The negation is done in int, so -32768 becomes 32768 without overflow and is then clipped.
    if (s < 0) s = -s;
    if (s > kClip) s = kClip;
    s += kBias;
    int exponent = 7;
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

namespace {

// Keeps the high byte and flips its sign bit, because 8-bit wave samples are unsigned with silence
// at 0x80: -32768 gives 0, 0 gives 0x80 and 32767 gives 0xFF.
inline uint8_t to_8bit(int16_t s) { return static_cast<uint8_t>(((s >> 8) & 0xFF) ^ 0x80); }

// Stores byte by byte, low byte first, so the result is little-endian on any host and p needs no
// alignment.
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The header of a wave file: while the file is being written both sizes are 0; a closed
// file holds its real sizes, which for a file without samples are 36 and 0.
void build_wave_header(uint8_t* hdr, uint32_t format, uint32_t samples, bool closed) {
    const bool mulaw = format == TTS_FORMAT_MULAW;
    // Must agree with the rate the open calls pass to VtmSetRate, or the file plays at the wrong
    // speed.
    const uint32_t rate = mulaw ? 8000 : 11025;
    const uint16_t bytes = format == TTS_FORMAT_16BIT ? 2 : 1;
    const uint32_t data = samples * bytes;
    std::memcpy(hdr, "RIFF", 4);
    // The RIFF size leaves out the tag and the size field itself, so it is the 44 header bytes
    // less 8, plus the data. 1000 samples of 16 bits give 2000 data bytes and 2036 here.
    put32(hdr + 4, closed ? data + 36 : 0);
    std::memcpy(hdr + 8, "WAVEfmt ", 8);
    put32(hdr + 16, 16);
    // Wave format tags: 7 is mu-law, 1 is plain PCM.
    put16(hdr + 20, mulaw ? 7 : 1);
    put16(hdr + 22, 1);
    put32(hdr + 24, rate);
    put32(hdr + 28, rate * bytes);
    put16(hdr + 32, bytes);
    put16(hdr + 34, static_cast<uint16_t>(bytes * 8));
    std::memcpy(hdr + 36, "data", 4);
    put32(hdr + 40, closed ? data : 0);
}

// Converts count samples into bytes of the output format.
size_t convert(uint32_t format, const int16_t* s, uint32_t count, uint8_t* out) {
    switch (format) {
    case TTS_FORMAT_8BIT:
        for (uint32_t i = 0; i < count; ++i) out[i] = to_8bit(s[i]);
        return count;
    case TTS_FORMAT_MULAW:
        for (uint32_t i = 0; i < count; ++i) out[i] = MuLawEncode(s[i]);
        return count;
    // Everything that is not 8-bit or mu-law is written as 16-bit little-endian, so out needs two
    // bytes per sample here and one in the cases above.
    default:
        for (uint32_t i = 0; i < count; ++i) put16(out + 2 * i, static_cast<uint16_t>(s[i]));
        return size_t{count} * 2;
    }
}

uint32_t bytes_per_sample(uint32_t format) { return format == TTS_FORMAT_16BIT ? 2 : 1; }

// Writes the gathered bytes to the wave file. When that fails those samples are lost: they
// no longer count, and the file is cut back after the samples before them, so that the
// header written at the close tells the truth. The error is told once per utterance.
bool wave_flush_locked(TtsHandle* h) {
    // The caller holds wave_lock. The count is cleared before the write, so the buffer is empty
    // again whether or not the write succeeds, and the sink can go on filling it.
    const uint32_t n = h->wave_buffered;
    h->wave_buffered = 0;
    if (n == 0 || h->wave_file.write(h->wave_buffer, n)) return true;
    const uint32_t bps = bytes_per_sample(h->output_format);
    // The sink counted these samples when it buffered them, so they are taken off here. With
    // 16-bit output, 5000 samples counted and 2000 bytes lost, 4000 remain and the file is cut at
    // 44 + 8000 = 8044.
    h->samples_written -= n / bps;
    h->wave_file.seek(44 + int64_t{h->samples_written} * bps, plat::SeekFrom::Begin);
    h->wave_file.set_end();
    TtsReportError(h, 5, static_cast<intptr_t>(TTS_ERROR));
    return false;
}

// Takes the next lent buffer when none is being filled. False when none is to be had.
bool take_buffer(TtsHandle* h) {
    // The caller holds buffer_lock. A buffer already in use is kept without looking at the reset
    // state, which is why memory_place checks that state again.
    if (h->filling) return true;
    if (h->memory_reset || h->kernel->discarding() || !h->kernel->buffers) return false;
    TtsMemoryBuffer* b = nullptr;
    try {
        PipeRead(h->kernel->buffers, &b, 1);
    } catch (const TtsTaskExit&) {
        return false;
    }
    // A null entry is not a buffer: reset and drain write it to end a read that waits on this
    // pipe.
    if (!b) return false;
    b->data_length = b->phonemes_used = b->marks_used = 0;
    // Rounds the capacity down to whole samples, for example 1001 to 1000, in the client's own
    // structure. Otherwise a buffer with one odd byte left would never compare as full.
    if (h->output_format == TTS_FORMAT_16BIT) b->data_capacity &= ~1u;
    h->filling = b;
    return true;
}

// The caller holds buffer_lock. Without partial, a buffer with content goes back only when its
// data is full or the kernel is discarding.
void hand_back_locked(TtsHandle* h, bool partial) {
    TtsMemoryBuffer* b = h->filling;
    if (!b) return;
    const bool has = b->data_length || b->phonemes_used || b->marks_used;
    if (!has) return;   // an empty buffer stays in use
    if (!partial && b->data_length < b->data_capacity && !h->kernel->discarding()) return;
    // TtsMemoryDrain reads this flag to learn that the notification is still running.
    h->in_buffer_callback = 1;
    TtsNotify(h, h->message_ids[MSG_BUFFER], 0, reinterpret_cast<intptr_t>(b));
    h->in_buffer_callback = 0;
    // TtsMemoryDrain clears this event while it runs VtmDrain and sets it afterwards, so a
    // hand-back whose notification ends in between waits here before it lets go of the buffer.
    h->buffer_event.wait(plat::kInfinite);
    h->filling = nullptr;
}

void memory_place(TtsHandle* h, const int16_t* samples, uint32_t count) {
    const uint32_t bps = bytes_per_sample(h->output_format);
    while (count > 0) {
        // Locked anew for each buffer, so that other users of the lock can get in between two
        // buffers of a long block.
        std::unique_lock lk(h->buffer_lock);
        if (!take_buffer(h)) return;   // dropped
        TtsMemoryBuffer* b = h->filling;
        // Covers a reset that came while take_buffer was reading the pipe, and a buffer that was
        // already being filled. The rest of the samples is dropped.
        if (h->memory_reset || h->kernel->discarding()) {
            hand_back_locked(h, true);
            return;
        }
        // Only whole samples are placed. With 16-bit output, capacity 1000 and 900 bytes used,
        // room is 50: of 80 samples 50 go in, the buffer is handed back and the other 30 go to the
        // next one.
        const uint32_t room = (b->data_capacity - b->data_length) / bps;
        const uint32_t n = std::min(room, count);
        convert(h->output_format, samples, n, b->data + b->data_length);
        b->data_length += n * bps;
        samples += n;
        count -= n;
        if (b->data_length + bps > b->data_capacity) hand_back_locked(h, true);
    }
}

}  // namespace

// Stores a mark of three words with the current output position, which counts samples in memory
// mode. A buffer without space for marks drops it.
void TtsMemoryMark(TtsHandle* h, uint32_t value1) {
    std::lock_guard lk(h->buffer_lock);
    if (!take_buffer(h)) return;
    TtsMemoryBuffer* b = h->filling;
    if (b->marks && b->marks_used < b->mark_capacity) {
        uint32_t* e = b->marks + size_t{b->marks_used} * 3;
        e[0] = value1;
        e[1] = static_cast<uint32_t>(h->output_position.load());
        e[2] = 0;
        ++b->marks_used;
    }
    // A full mark table sends the buffer back even if there is still room for samples, so that the
    // next mark finds a fresh table.
    if (b->mark_capacity && b->marks_used >= b->mark_capacity) hand_back_locked(h, true);
}

void TtsMemoryHandBack(TtsHandle* h, bool also_partial) {
    std::lock_guard lk(h->buffer_lock);
    hand_back_locked(h, also_partial);
}

void TtsMemoryResetBuffers(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    {
        std::lock_guard lk(h->buffer_lock);
        // The buffer in use goes back with whatever it holds, even when empty, and without the
        // wait on buffer_event that hand_back_locked makes.
        if (TtsMemoryBuffer* b = h->filling) {
            h->in_buffer_callback = 1;
            TtsNotify(h, h->message_ids[MSG_BUFFER], 0, reinterpret_cast<intptr_t>(b));
            h->in_buffer_callback = 0;
            h->filling = nullptr;
        }
    }
    if (!k->buffers) return;
    TtsMemoryBuffer* b = nullptr;
    // Empties the pipe completely before the client hears of any of these buffers. A buffer the
    // client lends again on being notified lands in k->buffers, which this loop has finished with,
    // so it is not handed straight back.
    while (PipeReadTimed(k->buffers, &b, 1, 0)) {
        if (!b) continue;
        PipeWrite(k->returned_buffers, &b, 1);
    }
    while (PipeReadTimed(k->returned_buffers, &b, 1, 0)) {
        b->data_length = b->phonemes_used = b->marks_used = 0;
        TtsNotify(h, h->message_ids[MSG_BUFFER], 0, reinterpret_cast<intptr_t>(b));
    }
    // Leaves a null entry behind, so that a read in take_buffer ends without a buffer while the
    // kernel is discarding.
    if (k->discarding()) {
        TtsMemoryBuffer* none = nullptr;
        PipeWrite(k->buffers, &none, 1);
    }
    VtmReset(h);
    h->buffer_event.set();
}

// Watches the four pipes between the tasks and returns as soon as all are empty or any count has
// changed. A return therefore means movement, not that everything has been spoken.
void TtsMemoryDrain(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    h->sync_event.set();
    auto counts = [&] {
        return std::vector<uint32_t>{PipeCount(k->ph_to_vtm), PipeCount(k->lts_to_ph), PipeCount(k->cmd_to_lts),
                                     PipeCount(k->text_to_cmd)};
    };
    auto before = counts();
    if (before == std::vector<uint32_t>(4, 0)) return;
    for (int quiet = 0;;) {
        plat::sleep_ms(20);
        auto now = counts();
        if (now == std::vector<uint32_t>(4, 0) || now != before) return;
        ++quiet;
        // With fewer than two entries waiting, the reader may be stuck for lack of a buffer; the
        // null entry lets it go on and drop its samples.
        if (k->buffers && PipeCount(k->buffers) < 2) {
            TtsMemoryBuffer* none = nullptr;
            PipeWrite(k->buffers, &none, 1);
        }
        // Reached after three unchanged looks 20 ms apart, about 60 ms. The event is held clear
        // during VtmDrain so that a hand-back cannot finish in the middle of it.
        if (quiet >= 3) {
            h->buffer_event.reset();
            if (h->in_buffer_callback) VtmDrain(k);
            h->buffer_event.set();
        }
        before = now;
    }
}

// Gets the samples of one element with its phoneme and frame count. A phoneme is reported only
// when it differs from last_phoneme, so one that spans several calls is reported once, with the
// position before its first samples.
void TtsSampleSink(TtsHandle* h, int16_t* samples, uint32_t count, uint32_t phoneme, uint32_t frames) {
    if (h->capture_flags & 2) return;
    TtsKernel* k = h->kernel;
    switch (h->output_mode.load()) {
    case TTS_MODE_AUDIO: {
        if (!h->audio) return;
        // Samples of an element a reset dropped while the VTM task worked on it (it may have
        // waited for room on the device meanwhile) are neither played nor counted: the
        // reset has emptied the device and begun the output position again.
        const uint32_t resets = k->vtm_resets;
        if (TtsResetCame(h, resets)) return;
        if (static_cast<int32_t>(phoneme) != k->last_phoneme) {
            uint32_t pos;
            {
                std::lock_guard lk(h->position_lock);
                pos = static_cast<uint32_t>(h->output_position.load());
                k->last_phoneme = static_cast<int32_t>(phoneme);
            }
            const uint32_t rate = k->sample_rate;
            // Samples per frame at each rate, used to turn frames into milliseconds: 10 frames at
            // 11025 are 710 samples, and 710000 / 11025 gives 64.
            const uint32_t spf = rate == 8000 ? 51 : 71;
            TtsQueueVisual(h, pos, phoneme, rate ? spf * frames * 1000 / rate : 0, 0);
        }
        uint8_t bytes[2 * kVtmMaxSamplesPerFrame * 4];
        uint32_t done = 0;
        while (done < count) {
            // Checked before every write, since AudioWrite may wait for the device and a reset can
            // come meanwhile.
            if (TtsResetCame(h, resets)) return;
            const uint32_t n = std::min<uint32_t>(count - done, sizeof bytes / 2);
            convert(TTS_FORMAT_16BIT, samples + done, n, bytes);
            AudioWrite(h->audio, bytes, n * 2);
            done += n;
        }
        // Looked at again under the lock under which a reset sets the position.
        std::lock_guard lk(h->position_lock);
        // In audio mode the position counts bytes, two per sample, so 100 samples add 200. The
        // memory and wave modes below add the plain sample count.
        if (!TtsResetCame(h, resets)) h->output_position += static_cast<int32_t>(count * 2);
        break;
    }
    case TTS_MODE_MEMORY: {
        const uint32_t before = static_cast<uint32_t>(h->output_position.load());
        if (!h->memory_reset) memory_place(h, samples, count);
        // Advances by the full count even when memory_place dropped samples, so positions follow
        // the speech and not the bytes delivered.
        h->output_position += static_cast<int32_t>(count);
        if (static_cast<int32_t>(phoneme) != k->last_phoneme) {
            k->last_phoneme = static_cast<int32_t>(phoneme);
            std::lock_guard lk(h->buffer_lock);
            // Read afresh under the lock, because memory_place may have handed back one buffer and
            // begun another.
            if (TtsMemoryBuffer* b = h->filling) {
                if (b->phonemes && b->phonemes_used < b->phoneme_capacity) {
                    // Each entry takes four words, so the client's array must hold 16 bytes for
                    // every unit of phoneme_capacity.
                    uint32_t* e = b->phonemes + size_t{b->phonemes_used} * 4;
                    e[0] = phoneme;
                    e[1] = before;
                    e[2] = frames;
                    e[3] = 0;
                    ++b->phonemes_used;
                }
            }
        }
        break;
    }
    case TTS_MODE_WAVE: {
        std::lock_guard lk(h->wave_lock);
        // The mode was read without the lock, so the file may have been closed before the lock was
        // obtained.
        if (!h->wave_file.is_open()) return;
        constexpr uint32_t kChunk = kVtmMaxSamplesPerFrame;
        for (uint32_t done = 0; done < count;) {
            // Makes room for a whole chunk at two bytes per sample, the widest format, before
            // converting. Even a failed flush empties the buffer, so the chunk always fits.
            if (sizeof h->wave_buffer - h->wave_buffered < 2 * kChunk) wave_flush_locked(h);
            const uint32_t n = std::min(count - done, kChunk);
            h->wave_buffered += static_cast<uint32_t>(
                convert(h->output_format, samples + done, n, h->wave_buffer + h->wave_buffered));
            h->samples_written += n;
            done += n;
        }
        h->output_position += static_cast<int32_t>(count);
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ wave files

void TtsWaveFlush(TtsHandle* h) {
    std::lock_guard lk(h->wave_lock);
    // Brings the samples into the file but not the header, whose sizes stay 0 until the close.
    if (h->wave_file.is_open()) wave_flush_locked(h);
}

// Works only from audio or none, so one output cannot be opened on top of another. The sync comes
// before the change of rate and format, so that speech already queued is finished under the old
// settings.
TtsResult TextToSpeechOpenWaveOutFile(TtsHandle* h, const char16_t* path, uint32_t format) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    const uint32_t mode = h->output_mode;
    if (mode != TTS_MODE_AUDIO && mode != TTS_MODE_NONE) return TTS_ALREADY_OPEN;
    if (const TtsResult r = TextToSpeechSyncInternal(h)) return r;
    if (format != TTS_FORMAT_8BIT && format != TTS_FORMAT_16BIT && format != TTS_FORMAT_MULAW) return TTS_INVALID_PARAM;
    std::string p;
    if (!path || !WideToAscii(path, p, 512) || p.empty()) return TTS_ERROR;
    VtmSetRate(h, format == TTS_FORMAT_MULAW ? 8000 : 11025);
    std::lock_guard lk(h->wave_lock);
    // Opened as a local object and moved into the handle only after the header is written, so a
    // failure leaves the handle's file and mode as they were.
    plat::File f;
    build_wave_header(h->wave_header, format, 0, false);
    if (!f.open(p, plat::kFileWrite, plat::Disposition::CreateAlways) || !f.write(h->wave_header, 44)) {
        VtmSetRate(h, 11025);
        return TTS_ERROR;
    }
    h->wave_file = std::move(f);
    h->wave_buffered = 0;
    h->output_format = format;
    h->samples_written = 0;
    h->output_mode = TTS_MODE_WAVE;
    return TTS_OK;
}

// Once the mode check has passed, the file is closed and the mode left even if a step fails; the
// failure shows only in the result.
TtsResult TextToSpeechCloseWaveOutFile(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (h->output_mode != TTS_MODE_WAVE) return TTS_ERROR;
    TtsResult result = TTS_OK;
    // Inside a reset, both the sync here and the new reset at the end are left out, since the
    // reset already under way would be entered again.
    const bool in_reset = TtsResettingHere(h);
    if (!in_reset && TextToSpeechSyncInternal(h) != TTS_OK) result = TTS_ERROR;
    VtmSetRate(h, 11025);
    {
        std::lock_guard lk(h->wave_lock);
        // Must come before the header is built, because a failed flush lowers samples_written and
        // the header takes its sizes from it.
        if (!wave_flush_locked(h)) result = TTS_ERROR;
        build_wave_header(h->wave_header, h->output_format, h->samples_written, true);
        if (h->wave_file.seek(0, plat::SeekFrom::Begin) != 0 || !h->wave_file.write(h->wave_header, 44))
            result = TTS_ERROR;
        h->wave_file.close();
        h->output_mode = h->audio ? TTS_MODE_AUDIO : TTS_MODE_NONE;
    }
    // Called after wave_lock has been released, so the reset is free to take that lock.
    if (h->audio && !in_reset) TextToSpeechReset(h, 0);
    return result;
}

// ------------------------------------------------------------------ memory buffers

TtsResult TextToSpeechOpenInMemory(TtsHandle* h, uint32_t format) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    const uint32_t mode = h->output_mode;
    if (mode != TTS_MODE_AUDIO && mode != TTS_MODE_NONE) return TTS_ERROR;
    if (const TtsResult r = TextToSpeechSyncInternal(h)) return r;
    if (format != TTS_FORMAT_8BIT && format != TTS_FORMAT_16BIT && format != TTS_FORMAT_MULAW) return TTS_INVALID_PARAM;
    TtsKernel* k = h->kernel;
    k->buffers = PipeCreate(PIPE_POINTER, 256);
    k->returned_buffers = PipeCreate(PIPE_POINTER, 256);
    // If either pipe is missing, both are given up and the pointers cleared, as a non-null
    // k->buffers is what take_buffer and TextToSpeechAddBuffer take as a sign that lending is
    // possible.
    if (!k->buffers || !k->returned_buffers) {
        PipeFree(k->buffers);
        PipeFree(k->returned_buffers);
        k->buffers = k->returned_buffers = nullptr;
        return TTS_NO_MEMORY;
    }
    h->message_ids[MSG_BUFFER] = plat::register_window_message(kTtsMessageNames[MSG_BUFFER]);
    VtmSetRate(h, format == TTS_FORMAT_MULAW ? 8000 : 11025);
    h->output_format = format;
    h->filling = nullptr;
    // Set after the pipes, rate and format, so a sink call that sees memory mode finds them in
    // place.
    h->output_mode = TTS_MODE_MEMORY;
    return TTS_OK;
}

TtsResult TextToSpeechCloseInMemory(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (h->output_mode != TTS_MODE_MEMORY) return TTS_ERROR;
    TextToSpeechSyncInternal(h);
    TtsKernel* k = h->kernel;
    {
        std::lock_guard lk(h->buffer_lock);
        // Only the pointer is dropped. The buffer's memory belongs to the client and is not freed
        // here.
        h->filling = nullptr;
        h->output_mode = h->audio ? TTS_MODE_AUDIO : TTS_MODE_NONE;
    }
    // Freed after the mode has changed, so that new sink calls no longer choose the memory branch
    // and reach for these pipes.
    PipeFree(k->buffers);
    PipeFree(k->returned_buffers);
    k->buffers = k->returned_buffers = nullptr;
    VtmSetRate(h, 11025);
    return TTS_OK;
}

// Queues the pointer, not a copy, so the structure and its arrays must stay valid until the buffer
// comes back. Lengths left in it do not matter, as take_buffer clears them.
TtsResult TextToSpeechAddBuffer(TtsHandle* h, TtsMemoryBuffer* buffer) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (h->output_mode != TTS_MODE_MEMORY || !h->kernel->buffers) return TTS_ERROR;
    PipeLock(h->kernel->buffers);
    PipeWrite(h->kernel->buffers, &buffer, 1);
    PipeUnlock(h->kernel->buffers);
    return TTS_OK;
}

// Takes back just the buffer being filled, with its lengths as they stand and without a
// notification; buffers still queued stay there. Gives null when none is in use, and detaches the
// buffer even if the caller passes no place for it.
TtsResult TextToSpeechReturnBuffer(TtsHandle* h, TtsMemoryBuffer** buffer) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (h->output_mode != TTS_MODE_MEMORY) return TTS_ERROR;
    std::lock_guard lk(h->buffer_lock);
    if (buffer) *buffer = h->filling;
    h->filling = nullptr;
    return TTS_OK;
}

// ------------------------------------------------------------------ the log file

// The log lock is not held across the syncs of the log's open and close: the tasks take it
// to write the text log while the sync waits for them.
TtsResult TextToSpeechOpenLogFile(TtsHandle* h, const char16_t* path, uint32_t options) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    // Asked twice, before and after the sync. The lock is free during the sync, so another call
    // may open a log or change the mode in that time.
    auto refused = [&]() -> TtsResult {
        if (h->log_file.is_open()) return TTS_ALREADY_OPEN;
        const uint32_t mode = h->output_mode;
        if (mode != TTS_MODE_AUDIO && mode != TTS_MODE_NONE) return TTS_ERROR;
        return TTS_OK;
    };
    {
        std::lock_guard lk(h->log_lock);
        if (const TtsResult r = refused()) return r;
    }
    // Only the bits 1, 2 and 16 are accepted, so 19 passes and 4 is refused.
    if (options & ~(1u | 2u | 16u)) return TTS_INVALID_PARAM;
    if (const TtsResult r = TextToSpeechSyncInternal(h)) return r;
    std::lock_guard lk(h->log_lock);
    if (const TtsResult r = refused()) return r;
    std::string p;
    if (!path || !WideToAscii(path, p, 512) || p.empty()) return TTS_ERROR;
    if (!h->log_file.open(p, plat::kFileWrite, plat::Disposition::CreateAlways)) return TTS_ERROR;
    h->kernel->log_options = options;
    h->output_mode = TTS_MODE_LOG;
    return TTS_OK;
}

TtsResult TextToSpeechCloseLogFile(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (h->output_mode != TTS_MODE_LOG) return TTS_ERROR;
    TtsResult result = TTS_OK;
    if (!TtsResettingHere(h) && TextToSpeechSyncInternal(h) != TTS_OK) result = TTS_ERROR;
    std::lock_guard lk(h->log_lock);
    // Looked at again under the lock, since another close may have ended log mode during the sync.
    if (h->output_mode != TTS_MODE_LOG) return TTS_ERROR;
    h->log_file.close();
    h->kernel->log_options = 0;
    h->output_mode = h->audio ? TTS_MODE_AUDIO : TTS_MODE_NONE;
    return result;
}

// ------------------------------------------------------------------ text capture

void TtsCapturePhonemeName(TtsHandle* h, const char name[2]) {
    std::lock_guard lk(h->capture_lock);
    // A name is stored whole or not at all, and only if four bytes are free, so two remain after
    // it. With capacity 10 a name at 6 is taken and one at 8 is dropped. The test for less than 4
    // comes first to keep the subtraction from going below zero.
    if (!h->capture || h->capture_capacity < 4 || h->capture_written > h->capture_capacity - 4) return;
    h->capture[h->capture_written++] = name[0];
    h->capture[h->capture_written++] = name[1];
}

}  // namespace tts
