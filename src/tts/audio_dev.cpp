// The engine's audio layer on a platform wave device: the ring the sample sink fills, the
// blocks in flight, position waiters, pause, reset, drain and volume (see audio_dev.h).
#include "audio_dev.h"

#include <algorithm>
#include <array>
#include <new>
#include <cmath>
#include <cstring>

#include "pipe.h"
#include "platform/clock.h"

namespace tts {

namespace {

// Callers' commands and the driver's callbacks go through one request queue to a single command
// thread, which runs them in order under the device's mutex. AudioWrite copies samples into the
// ring and raises queued; send_block hands stretches of the ring to the driver and raises
// in_flight; CMD_DONE lowers both when a block comes back and sends more. A second thread for each
// device reports reached positions and starts data too small for the writer to start. The first
// AudioOpen creates the queues and command thread, and the last AudioClose ends them.
enum AudioCommand : uint32_t {
    CMD_START = 0, CMD_RESET = 1, CMD_PAUSE = 2, CMD_RESTART = 3, CMD_SET_FORMAT = 4, CMD_GET_FORMAT = 5,
    CMD_SET_VOLUME = 6, CMD_GET_VOLUME = 7, CMD_ADD_WAITER = 8, CMD_GET_POSITION = 9, CMD_STOP = 10,
    // wave_callback passes the driver's message number on unchanged as the code, so these three
    // must equal what the driver sends.
    CMD_OPENED = 955, CMD_CLOSED = 956, CMD_DONE = 957,
};

// Serves as request and as reply; in a reply arg holds the result. Pointers to a caller's locals
// may travel in arg because request() blocks until the command has run.
struct Request {
    AudioDevice* device;
    uint32_t code;
    intptr_t arg;
};

// The process-wide audio server: the command thread with its request and reply queues.
struct AudioServer {
    // Guarded by request_lock. Going from 0 to 1 creates the thread and queues, going back to 0
    // frees them.
    int open_count = 0;
    std::atomic<bool> stop{false};
    plat::Thread* thread = nullptr;
    // Recursive because AudioClose holds it while calling request(), which locks it again.
    std::recursive_mutex request_lock;
    TtsPipe* requests = nullptr;
    // One reply travels at a time; the queue has room for it (a pipe holds capacity - 1).
    TtsPipe* replies = nullptr;
};

// Allocated once and never deleted, so a thread or driver callback still running at process exit
// finds it intact.
AudioServer& server() {
    static auto* s = new AudioServer;
    return *s;
}

intptr_t run_command(AudioDevice* d, uint32_t code, intptr_t arg);

// Being the sole place that calls run_command, this thread also serialises the driver's messages
// with the callers' commands.
int command_thread_main() {
    auto& s = server();
    for (;;) {
        Request r{};
        try {
            PipeRead(s.requests, &r, 1);
        } catch (const TtsTaskExit&) {
            return 0;
        }
        // CMD_STOP comes with a null device, and run_command would lock that device's mutex.
        const intptr_t result = r.code == CMD_STOP ? 0 : run_command(r.device, r.code, r.arg);
        // Nobody waits for an answer to a driver message; a reply to one would be taken by the
        // next request() as its own.
        if (r.code != CMD_OPENED && r.code != CMD_CLOSED && r.code != CMD_DONE) {
            Request reply{r.device, r.code, result};
            PipeWrite(s.replies, &reply, 1);
        }
        if (r.code == CMD_STOP) return 0;
    }
}

// The lock is held from the write to the read, so a reply cannot reach another caller. Do not call
// this while holding the device's mutex, which run_command needs, nor from the command thread,
// which would wait for an answer only it can give. The second rule also binds event callbacks
// raised inside run_command.
intptr_t request(AudioDevice* d, uint32_t code, intptr_t arg = 0) {
    auto& s = server();
    std::lock_guard lk(s.request_lock);
    Request r{d, code, arg};
    PipeWrite(s.requests, &r, 1);
    Request reply{};
    PipeRead(s.replies, &reply, 1);
    return reply.arg;
}

// The wave driver's callback: only queues the news for the command thread.
void wave_callback(plat::WaveOut*, uint32_t msg, uintptr_t instance, plat::WaveHeader* header) {
    auto* d = reinterpret_cast<AudioDevice*>(instance);
    Request r{d, msg, reinterpret_cast<intptr_t>(header)};
    // Written without request_lock: a caller may hold that lock while the command thread is inside
    // the very driver call that triggers this callback.
    PipeWrite(server().requests, &r, 1);
}

// Without a callback the answer is 0. Only the open-failure report uses the answer, where 0
// silences further reports until a reset.
int raise(AudioDevice* d, int event, intptr_t detail) {
    return d->callback ? d->callback(d, d->handle, event, detail) : 0;
}

// Derives the block size and start thresholds from the format. For 11025 Hz mono 16-bit, align is
// 2 and the rate 22050 bytes a second; base is floor(4134.375) = 4134, start_threshold 8268 and
// resume_threshold 66144.
void store_format(AudioDevice* d, const plat::WaveFormat& f0) {
    plat::WaveFormat f = f0;
    // For PCM the caller's block_align and byte rate are ignored and worked out anew from
    // channels, bits and sample rate.
    if (f.format_tag == plat::WAVE_FORMAT_PCM) {
        f.block_align = static_cast<uint16_t>(f.channels * f.bits_per_sample / 8);
        f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
    }
    // At least 1, since the lines below divide by it.
    const uint32_t align = std::max<uint32_t>(f.block_align, 1);
    d->format = f;
    // The largest whole number of frames within 16384 bytes: 16384 for 2-byte frames, 16380 for
    // 6-byte ones.
    d->chunk = 16384 - 16384 % align;
    const uint32_t base = std::max<uint32_t>(static_cast<uint32_t>(std::floor(f.avg_bytes_per_sec * 0.1875)), 1600);
    d->start_threshold = std::min(d->chunk, align * ((2 * base) / align));
    d->resume_threshold = 8 * d->start_threshold;
    d->ms_per_byte = f.avg_bytes_per_sec ? 1000.0 / f.avg_bytes_per_sec : 0;
}

// Bytes in the ring not yet sent.
uint32_t unsent(const AudioDevice* d) { return d->queued - d->in_flight; }

void finish(AudioDevice* d);

// Sends one block of at most len bytes from the send position. False when nothing went.
bool send_block(AudioDevice* d, uint32_t len) {
    len = std::min(len, unsent(d));
    len -= len % 2;   // whole 16-bit samples only
    if (len == 0) return false;
    int slot = -1;
    // A slot stays busy from a successful write until its CMD_DONE; with none free the data waits
    // in the ring for the next one.
    for (int i = 0; i < kAudioHeaders; ++i)
        if (!d->header_busy[i]) {
            slot = i;
            break;
        }
    if (slot < 0) return false;
    uint8_t* p = d->ring + d->send_index;
    if (d->send_index + len > kAudioRingSize) {
        // The block wraps: its tail goes just before the ring start, where the rest follows.
        // A tail longer than the room there (a last block may be a chunk and a little more)
        // goes alone, up to the ring's end; the rest follows in the next block.
        const uint32_t tail = kAudioRingSize - d->send_index;
        if (tail > kAudioRingFront) {
            len = tail;
        } else {
            p = d->ring - tail;
            std::memmove(p, d->ring + d->send_index, tail);
        }
    }
    uint32_t device_len = len;
    if (d->eight_bit) {
        // Keeps the high byte of each sample and flips its sign bit, as 8-bit wave data is
        // unsigned: 0x1234 becomes 0x92 and silence 0x00 becomes 0x80. Converting in place works
        // because byte i is written after bytes 2i and 2i+1 were read.
        for (uint32_t i = 0; i < len / 2; ++i) {
            const int16_t s = static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
            p[i] = static_cast<uint8_t>(((s >> 8) & 0xFF) ^ 0x80);
        }
        device_len = len / 2;
    }
    plat::WaveHeader& h = d->headers[slot];
    h = plat::WaveHeader{};
    h.data = p;
    h.length = device_len;
    // The slot number travels with the header, so CMD_DONE can find the bookkeeping for the
    // returned block.
    h.user = static_cast<uintptr_t>(slot);
    int r = plat::wave_out_prepare_header(d->wave, &h);
    if (r == 0) r = plat::wave_out_write(d->wave, &h);
    if (r != 0) {
        plat::wave_out_unprepare_header(d->wave, &h);
        raise(d, AUDIO_EVENT_WRITE_FAILED, r);
        // The block is dropped.
        d->send_index = (d->send_index + len) % kAudioRingSize;
        // in_flight was not yet raised for this block, so only queued goes down; the freed space
        // may let a waiting writer go on.
        d->queued -= len;
        d->room.set();
        return false;
    }
    // Recording the block after the write is early enough: its CMD_DONE has to wait in the queue
    // until the command thread leaves the current command.
    d->header_busy[slot] = true;
    // Counted in ring bytes, not device bytes, so an 8-bit device gives back the full space its
    // block took.
    d->header_bytes[slot] = len;
    ++d->headers_in_flight;
    d->in_flight += len;
    d->send_index = (d->send_index + len) % kAudioRingSize;
    return true;
}

// After the device opened: start (or go on) sending blocks.
void start_writing(AudioDevice* d) {
    // A reset may have emptied the ring while the device was opening, and a device opened ahead of
    // any data also arrives here with nothing to play.
    if (d->queued == 0) {
        finish(d);
        return;
    }
    if (d->state != AUDIO_PLAYING) {
        raise(d, AUDIO_EVENT_STARTED, 0);
        d->started = true;
        d->state = AUDIO_PLAYING;
        // CMD_PAUSE reaches the driver only in the playing state, so a pause made during opening
        // has just set the flag; it is applied here, before the first block goes out.
        if (!(d->options & 1) && d->paused) plat::wave_out_pause(d->wave);
    }
    while (unsent(d) > 0 && d->headers_in_flight < kAudioHeaders) {
        uint32_t take = std::min(d->chunk, unsent(d));
        // A remainder under 1000 bytes joins the last block instead of following as a tiny one.
        // With a chunk of 16384, 17000 unsent bytes go as one block, while 17400 go as 16384 and
        // 1016.
        if (unsent(d) < d->chunk + 1000) take = unsent(d);
        if (!send_block(d, take)) break;
    }
}

// The end of playing, reached from the driver's close message or straight from finish(). With
// option bit 0 set the device stays open, so the handle is kept and only the state returns to
// idle.
void on_closed(AudioDevice* d) {
    if (!(d->options & 1)) d->wave = nullptr;
    d->state = AUDIO_IDLE;
    d->wake.set();
    d->done.set();
    if (d->started) {
        d->started = false;
        raise(d, AUDIO_EVENT_STOPPED, 0);
    }
}

// Ends playing once the ring is empty. A device opened per utterance is closed and stays in
// AUDIO_CLOSING until CMD_CLOSED runs; a kept-open one goes idle at once.
void finish(AudioDevice* d) {
    if (!(d->options & 1)) {
        if (!d->wave) {
            on_closed(d);
            return;
        }
        d->state = AUDIO_CLOSING;
        plat::WaveTime t;
        // A newly opened device counts from zero, so what this session played is added to
        // played_base. Positions thus go on rising across reopenings and stay comparable with
        // bytes_written.
        if (plat::wave_out_get_position(d->wave, &t) == 0)
            d->played_base += d->eight_bit ? uint64_t{t.value} * 2 : t.value;
        plat::wave_out_close(d->wave);   // the close callback follows
    } else {
        on_closed(d);
    }
}

// Call this only with no headers in flight: the driver reads blocks straight from the ring, and a
// later CMD_DONE would subtract from counts already zeroed.
void reset_ring(AudioDevice* d) {
    d->write_index = d->send_index = 0;
    d->queued = 0;
    d->in_flight = 0;
    d->room.set();
}

// The position in ring bytes since the last reset, or -1 if the driver gives none. Outside the
// playing state it is what earlier sessions added up to.
int64_t played_position(AudioDevice* d) {
    if (d->state != AUDIO_PLAYING || !d->wave) return static_cast<int64_t>(d->played_base);
    plat::WaveTime t;
    t.type = plat::TIME_BYTES;
    if (plat::wave_out_get_position(d->wave, &t) != 0) return -1;
    uint64_t bytes;
    // The driver may answer in another unit than the one asked for, so the returned type picks the
    // conversion. On a 16-bit device at 11025 Hz mono, 500 ms gives 500 * 2 * 11025 / 1000 = 11025
    // bytes.
    switch (t.type) {
    case plat::TIME_BYTES: bytes = t.value; break;
    case plat::TIME_MS: bytes = uint64_t{t.value} * d->format.block_align * d->format.samples_per_sec / 1000; break;
    case plat::TIME_SAMPLES: bytes = uint64_t{t.value} * d->format.block_align; break;
    default: return -1;
    }
    if (d->eight_bit) bytes *= 2;
    return static_cast<int64_t>(bytes + d->played_base);
}

// Holds the device's mutex for the whole command, including the events it raises. The return value
// goes back to the caller of request() as its result.
intptr_t run_command(AudioDevice* d, uint32_t code, intptr_t arg) {
    std::lock_guard lk(d->m);
    switch (code) {
    case CMD_START: {
        // The writer, AudioResume and the position thread may each ask for a start; whichever
        // comes late finds the state changed and does nothing.
        if (d->state != AUDIO_IDLE || d->paused) return 0;
        // A device already open sends no opened message, so writing begins directly.
        if ((d->options & 1) && d->wave) {
            start_writing(d);
            return 0;
        }
        d->state = AUDIO_OPENING;
        d->done.reset();
        plat::WaveFormat f = d->format;
        d->eight_bit = false;
        // Success here only begins the opening; blocks start to flow when CMD_OPENED runs.
        int r = plat::wave_out_open(&d->wave, d->device, f, wave_callback, reinterpret_cast<uintptr_t>(d));
        if (r == plat::WAVERR_BADFORMAT && f.format_tag == plat::WAVE_FORMAT_PCM && f.bits_per_sample == 16) {
            f = plat::wave_format_pcm(f.samples_per_sec, f.channels, 8);
            r = plat::wave_out_open(&d->wave, d->device, f, wave_callback, reinterpret_cast<uintptr_t>(d));
            // d->format and the ring stay 16-bit; send_block converts each block as it goes out.
            if (r == 0) d->eight_bit = true;
        }
        if (r != 0) {
            d->wave = nullptr;
            d->state = AUDIO_IDLE;
            // No close message follows a failed open, so AudioDrain and AudioClose would otherwise
            // wait on this event in vain.
            d->done.set();
            // The engine's callback answers 0, which holds further reports until a reset.
            if (d->error_armed) d->error_armed = raise(d, AUDIO_EVENT_OPEN_FAILED, r) != 0;
            return r;
        }
        return 0;
    }
    case CMD_RESET: {
        // Lets a writer waiting for room notice that a reset happened and drop its bytes.
        ++d->resets;
        d->waiters.clear();
        d->played_base = 0;
        d->bytes_returned = 0;
        d->bytes_written = 0;
        if (d->state == AUDIO_PLAYING && d->headers_in_flight > 0) {
            // The driver now hands its blocks back as CMD_DONE messages; with this flag set they
            // are counted off instead of being followed by new blocks.
            d->resetting = true;
            plat::wave_out_reset(d->wave);
        } else {
            // A device kept open between utterances counts its position from here, as
            // the engine counts its output from the reset.
            if (d->wave && (d->options & 1) && d->state == AUDIO_IDLE) plat::wave_out_reset(d->wave);
            d->reset_done.set();
        }
        // With blocks still out the ring is left alone, and the last returning block empties it.
        if (d->headers_in_flight == 0) reset_ring(d);
        d->error_armed = true;
        return 0;
    }
    case CMD_PAUSE:
        if (d->state == AUDIO_PLAYING && d->wave) plat::wave_out_pause(d->wave);
        // Set in every state, since CMD_START and the position thread check it before starting an
        // idle device.
        d->paused = true;
        return 0;
    case CMD_RESTART:
        if (d->state == AUDIO_PLAYING && d->wave) plat::wave_out_restart(d->wave);
        d->paused = false;
        // The position thread may be asleep with data left in the ring from before the pause.
        d->wake.set();
        return 0;
    case CMD_SET_FORMAT: {
        const auto* f = reinterpret_cast<const plat::WaveFormat*>(arg);
        // A device kept open cannot change its format: a matching request succeeds, a different
        // one gets 1.
        if (d->options & 1) {
            const bool same = f->format_tag == d->format.format_tag && f->samples_per_sec == d->format.samples_per_sec &&
                              f->channels == d->format.channels;
            return same ? 0 : 1;
        }
        if (d->state != AUDIO_IDLE) return 4;
        int r = plat::wave_out_query(d->device, *f);
        // The same 8-bit fallback as in CMD_START, so a format playable only through conversion is
        // accepted too.
        if (r == plat::WAVERR_BADFORMAT && f->format_tag == plat::WAVE_FORMAT_PCM && f->bits_per_sample == 16)
            r = plat::wave_out_query(d->device, plat::wave_format_pcm(f->samples_per_sec, f->channels, 8));
        if (r != 0) return r;
        store_format(d, *f);
        return 0;
    }
    case CMD_GET_FORMAT:
        if (arg) *reinterpret_cast<plat::WaveFormat*>(arg) = d->format;
        return 0;
    case CMD_SET_VOLUME:
        if (!(d->support & (plat::WAVECAPS_VOLUME | plat::WAVECAPS_LRVOLUME))) return 8;
        return plat::wave_out_set_device_volume(d->device, static_cast<uint32_t>(arg));
    case CMD_GET_VOLUME: {
        uint32_t v = 0;
        const int r = plat::wave_out_get_device_volume(d->device, &v);
        if (arg) *reinterpret_cast<uint32_t*>(arg) = v;
        return r;
    }
    case CMD_ADD_WAITER:
        // The target is everything written so far, so the waiter fires once the audio before it
        // has played. bytes_written falls only at a reset, which clears the list, so targets stay
        // in order and checking the front one is enough.
        d->waiters.push_back({d->bytes_written, arg});
        d->wake.set();
        return 0;
    case CMD_GET_POSITION: {
        const int64_t pos = played_position(d);
        if (arg) *reinterpret_cast<int64_t*>(arg) = pos;
        return pos < 0 ? 1 : 0;
    }
    case CMD_OPENED: {
        if (d->device < 0) {
            int id = -1;
            plat::wave_out_get_id(d->wave, &id);
            d->device = id < 0 ? 0 : id;
        }
        plat::WaveOutCaps caps;
        if (plat::wave_out_get_caps(d->device, &caps) != 0)
            raise(d, AUDIO_EVENT_CAPS_FAILED, 0);
        else
            d->support = caps.support;
        start_writing(d);
        return 0;
    }
    case CMD_CLOSED:
        on_closed(d);
        return 0;
    case CMD_DONE: {
        auto* h = reinterpret_cast<plat::WaveHeader*>(arg);
        const int slot = static_cast<int>(h->user);
        // A message for a slot already released is ignored, so its bytes are not taken off twice.
        if (slot < 0 || slot >= kAudioHeaders || !d->header_busy[slot]) return 0;
        plat::wave_out_unprepare_header(d->wave, h);
        const uint32_t bytes = d->header_bytes[slot];
        d->header_busy[slot] = false;
        --d->headers_in_flight;
        d->in_flight -= bytes;
        if (d->resetting) {
            if (d->headers_in_flight == 0) {
                d->resetting = false;
                reset_ring(d);
                // queued is already zero here, and reset_done is set last, so AudioReset wakes
                // after the ring is empty and the closing has begun.
                finish(d);
                d->reset_done.set();
            }
            return 0;
        }
        // Room in the ring is freed only now, when the driver has finished reading the block, not
        // when it was sent.
        d->queued -= bytes;
        d->bytes_returned += bytes;
        if (unsent(d) > 0) {
            uint32_t take = std::min(d->chunk, unsent(d));
            if (unsent(d) < d->chunk + 1000) take = unsent(d);
            // Fewer than six blocks playing: send smaller blocks so that more are queued.
            if (d->headers_in_flight < 6 && unsent(d) / 2 >= 1600) take = std::min(take, (unsent(d) / 2) & ~1u);
            // take stays fixed through the loop, and send_block cuts the final block to what is
            // left. With a chunk of 16384, 20000 bytes unsent and three blocks playing, take is
            // 10000 and two equal blocks go out if slots are free.
            while (unsent(d) > 0 && d->headers_in_flight < kAudioHeaders)
                if (!send_block(d, take)) break;
        }
        // Everything written has been played, so the device is closed or goes idle; later data
        // starts it afresh.
        if (d->queued == 0) finish(d);
        d->room.set();
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

namespace {

// Loops over three steps until AudioClose sets stop: report reached positions, start leftover
// data, sleep. It raises its events without holding the mutex.
int position_thread_main(AudioDevice* d) {
    while (!d->stop) {
        // 1. Position waiters.
        for (;;) {
            uint64_t target;
            intptr_t arg;
            double ms_per_byte;
            bool reached = false;
            {
                // The front waiter is copied and the mutex released, because AudioGetPosition runs
                // on the command thread, which needs the same mutex.
                std::lock_guard lk(d->m);
                if (d->stop || d->waiters.empty()) break;
                target = d->waiters.front().bytes;
                arg = d->waiters.front().arg;
                ms_per_byte = d->ms_per_byte;
                if (d->state != AUDIO_PLAYING) {
                    // The device has played all it was given and stopped (or closed):
                    // every waiter is reached. Otherwise wait until it plays.
                    if (d->queued != 0 || d->resetting) break;
                    d->waiters.pop_front();
                    reached = true;
                }
            }
            int64_t pos = 0;
            if (!reached) {
                if (AudioGetPosition(d, &pos) != 0) break;
                if (static_cast<uint64_t>(pos) >= target) {
                    std::lock_guard lk(d->m);
                    // Unless a reset has dropped it meanwhile.
                    if (d->waiters.empty() || d->waiters.front().bytes != target || d->waiters.front().arg != arg)
                        continue;
                    d->waiters.pop_front();
                    reached = true;
                }
            }
            if (reached) {
                raise(d, AUDIO_EVENT_POSITION, arg);
                continue;
            }
            // 441 bytes to go at 22050 bytes a second make about 20 ms. The upper limit of 100
            // lets a reset, pause or stop be noticed soon; the lower limit of 1 avoids spinning.
            const double ms = static_cast<double>(target - static_cast<uint64_t>(pos)) * ms_per_byte;
            plat::sleep_ms(std::clamp<plat::Millis>(static_cast<plat::Millis>(ms), 1, 100));
        }
        if (d->stop) break;

        // 2. Start playing what the writer left in the ring once it has paused.
        uint32_t bps;
        {
            std::lock_guard lk(d->m);
            bps = std::max<uint32_t>(d->format.avg_bytes_per_sec, 1);
        }
        // The time 16536 bytes take to play, at most a second: 749 ms at 22050 bytes a second, and
        // 1000 instead of 1033 at 16000.
        const plat::Millis delay = std::min<plat::Millis>(1000, 16536000 / bps);
        auto idle_with_data = [&] {
            std::lock_guard lk(d->m);
            return d->state == AUDIO_IDLE && !d->paused && d->queued > 0;
        };
        // AudioWrite starts the device only above a threshold, so a short utterance would stay
        // silent without this step.
        if (idle_with_data()) {
            uint32_t last;
            {
                std::lock_guard lk(d->m);
                last = d->queued;
            }
            // Compares the fill every 100 ms. If it has not grown the wait ends early; a writer
            // that keeps adding is given up to the full delay.
            for (plat::Millis waited = 0; waited < delay && idle_with_data() && !d->stop;) {
                plat::sleep_ms(10);
                waited += 10;
                if (waited % 100 == 0) {
                    std::lock_guard lk(d->m);
                    if (d->queued == last) break;   // the writer has paused
                    last = d->queued;
                }
            }
            if (idle_with_data() && !d->stop) request(d, CMD_START);
        }

        // 3. Sleep until there is something to do.
        {
            // Checked and reset under the mutex that AudioWrite and CMD_ADD_WAITER hold when they
            // add work and set the event, so work arriving after this check still wakes the
            // thread.
            std::lock_guard lk(d->m);
            const bool nothing_to_wait = d->waiters.empty() || d->paused;
            const bool nothing_to_start = d->queued == 0 || d->state == AUDIO_PLAYING || d->paused;
            if (nothing_to_wait && nothing_to_start) d->wake.reset();
        }
        // AudioClose sets stop before wake. If the reset above wiped out that wake, stop is
        // already true here and the endless wait is avoided.
        if (d->stop) break;
        // Waiters while playing are polled; otherwise wait for the writer or the device.
        bool polling;
        {
            std::lock_guard lk(d->m);
            polling = !d->waiters.empty() && !d->paused && d->state != AUDIO_IDLE;
        }
        d->wake.wait(polling ? 10 : plat::kInfinite);
    }
    return 0;
}

}  // namespace

// Waits for any request in progress, so an event callback on the command thread must not call it.
int AudioOpenCount() {
    std::lock_guard lk(server().request_lock);
    return server().open_count;
}

// Builds the device, joins or starts the command thread, starts the position thread, then settles
// the format. A negative device number means a search for one that takes the format. *out is set
// only on success.
TtsResult AudioOpen(AudioDevice** out, int device, const plat::WaveFormat* format, uint32_t options,
                    AudioEventCallback callback, TtsHandle* handle) {
    if (!out) return TTS_INVALID_PARAM;
    *out = nullptr;
    if (!SpinSemaphoreLock(AudioSemaphore(), 5)) return TTS_ERROR;
    struct Release {
        ~Release() { SpinSemaphoreUnlock(AudioSemaphore()); }
    } release;

    const int n = plat::wave_out_num_devs();
    if (n == 0) return TTS_NO_DEVICE;
    if (device >= n) return TTS_BAD_DEVICE;

    auto* d = new (std::nothrow) AudioDevice;
    if (!d) return TTS_NO_MEMORY;
    d->callback = callback;
    d->handle = handle;
    d->options = options;
    d->device = device;
    store_format(d, format ? *format : plat::wave_format_pcm(11025, 1, 16));
    d->ring_alloc.assign(kAudioRingFront + kAudioRingSize, 0);
    // The front area lies just before the ring, so send_block can put a wrapped block's tail there
    // and pass the driver one unbroken stretch.
    d->ring = d->ring_alloc.data() + kAudioRingFront;

    auto& s = server();
    {
        std::lock_guard lk(s.request_lock);
        if (s.open_count == 0) {
            s.requests = PipeCreateSized(sizeof(Request), 256);
            s.replies = PipeCreateSized(sizeof(Request), 2);
            s.thread = new plat::Thread;
            if (!s.requests || !s.replies || !s.thread->start("tts audio command", command_thread_main)) {
                PipeFree(s.requests);
                PipeFree(s.replies);
                delete s.thread;
                s.requests = s.replies = nullptr;
                s.thread = nullptr;
                // Deleted directly, not through AudioClose, which would lower a count not yet
                // raised and join a thread not yet started.
                delete d;
                return TTS_ERROR;
            }
        }
        ++s.open_count;
    }
    auto fail = [&](TtsResult r) {
        // d->open is still false, so AudioClose skips the reset and the waits for the driver, and
        // just ends the threads and frees the device.
        AudioClose(d);   // the semaphore is taken again by its owner
        return r;
    };
    if (!d->position_thread.start("tts audio position", [d] { return position_thread_main(d); }))
        return fail(TTS_ERROR);

    if (device >= 0) {
        const intptr_t r = request(d, CMD_SET_FORMAT, reinterpret_cast<intptr_t>(&d->format));
        // A 4 does not mean the format was refused, so a device named by the caller is kept.
        if (r != 0 && r != 4) return fail(TTS_NOT_SUPPORTED);
    } else {
        bool found = false;
        // The first pass takes a device that answers 0; only if there is none does the second also
        // accept one that answers 4.
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (int i = 0; i < n && !found; ++i) {
                d->device = i;
                const intptr_t r = request(d, CMD_SET_FORMAT, reinterpret_cast<intptr_t>(&d->format));
                found = r == 0 || (pass == 1 && r == 4);
            }
        }
        if (!found) return fail(TTS_BAD_FORMAT);
    }
    plat::WaveOutCaps caps;
    if (plat::wave_out_get_caps(d->device, &caps) == 0) d->support = caps.support;
    // With this option CMD_SET_FORMAT compared the stored format with itself and did not query the
    // device, so this opening is the first time the device sees it.
    if (options & 1) {
        if (request(d, CMD_START) == 8) return fail(TTS_NOT_SUPPORTED);
    }
    d->open = true;
    *out = d;
    return TTS_OK;
}

// Silences the device, waits for its last callbacks, joins the position thread, flushes the queue,
// then frees. Do not call it from an event callback: it waits for both threads that raise events.
// If the semaphore cannot be taken, nothing is freed and the handle stays valid.
TtsResult AudioClose(AudioDevice* d) {
    if (!d) return TTS_INVALID_HANDLE;
    if (!SpinSemaphoreLock(AudioSemaphore(), 5)) return TTS_ERROR;
    if (d->open) {
        AudioReset(d);
        {
            std::lock_guard lk(d->m);
            // Keeps a close still to come from raising AUDIO_EVENT_STOPPED.
            d->started = false;
        }
        if (d->options & 1) {
            std::unique_lock lk(d->m);
            if (d->wave) {
                d->done.reset();
                plat::WaveOut* w = d->wave;
                d->options &= ~1u;   // the close callback now forgets the handle
                // The close message runs on the command thread and needs this mutex, so holding it
                // would make the wait below run out.
                lk.unlock();
                plat::wave_out_close(w);
                d->done.wait(5000);
            }
        }
        // A device still opening or closing finishes first, so that no callback is left.
        d->done.wait(5000);
    }
    d->stop = true;
    d->wake.set();
    // Joined while the command thread still runs, because the position thread may be inside
    // request() waiting for a reply.
    d->position_thread.join();
    auto& s = server();
    bool last;
    {
        std::lock_guard lk(s.request_lock);
        request(d, CMD_GET_FORMAT, 0);   // everything queued for the device has run
        --s.open_count;
        last = s.open_count == 0;
        if (last) {
            request(nullptr, CMD_STOP, 0);
            s.thread->join();
            delete s.thread;
            s.thread = nullptr;
            PipeFree(s.requests);
            PipeFree(s.replies);
            s.requests = s.replies = nullptr;
        }
    }
    delete d;
    SpinSemaphoreUnlock(AudioSemaphore());
    return TTS_OK;
}

// Copies n bytes into the ring, blocking until they fit; more than the ring's size never would.
// TTS_OK is also returned when an abort or reset caused the bytes to be dropped.
TtsResult AudioWrite(AudioDevice* d, const void* bytes, uint32_t n) {
    if (!d) return TTS_INVALID_HANDLE;
    if (n > kAudioRingSize) return TTS_INVALID_PARAM;
    if (d->abort_writes) return TTS_OK;
    // The writer waits for room holding no lock, so that a reset can empty the ring. The
    // bytes of a write that waited across a reset belong to the output the reset dropped.
    std::unique_lock lk(d->m);
    const uint32_t resets = d->resets;
    while (kAudioRingSize - d->queued < n) {
        if (d->abort_writes) return TTS_OK;
        // Reset while the mutex is held: CMD_DONE sets this event under the same mutex, so room
        // freed after this line is not missed.
        d->room.reset();
        lk.unlock();
        d->room.wait(plat::kInfinite);
        lk.lock();
        if (d->resets != resets) return TTS_OK;
    }
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    // A write reaching the ring's end is split: with 100 bytes left there, 300 bytes go as 100 at
    // the end and 200 at the start.
    const uint32_t first = std::min(n, kAudioRingSize - d->write_index);
    std::memcpy(d->ring + d->write_index, src, first);
    if (first < n) std::memcpy(d->ring, src + first, n - first);
    d->write_index = (d->write_index + n) % kAudioRingSize;
    d->queued += n;
    d->bytes_written += n;
    bool start = false;
    // While the device plays, CMD_DONE picks up new bytes by itself. When idle, the position
    // thread is woken to watch for a pause in the writing, and a large enough fill starts at once:
    // 16536 bytes, or 0.75 s, at 11025 Hz mono 16-bit.
    if (d->state == AUDIO_IDLE) {
        d->wake.set();
        start = d->queued >= 2 * d->start_threshold && !d->paused;
    }
    // Released first, since CMD_START locks the same mutex on the command thread.
    lk.unlock();
    if (start) request(d, CMD_START);
    return TTS_OK;
}

// Frees a blocked writer without emptying the ring. While the flag stays set, later writes return
// TTS_OK and store nothing.
void AudioAbortWrites(AudioDevice* d) {
    if (!d) return;
    d->abort_writes = true;
    d->room.set();
}

TtsResult AudioReset(AudioDevice* d) {
    if (!d) return TTS_INVALID_PARAM;
    std::lock_guard wl(d->writer_lock);
    // Cleared before the request, because the command itself may set the event.
    d->reset_done.reset();
    request(d, CMD_RESET);
    // Still playing means blocks are on their way back, and the last one sets reset_done. The wait
    // is bounded, and TTS_OK is returned even if it runs out.
    if (d->state == AUDIO_PLAYING) {
        request(d, CMD_RESET);
        d->reset_done.wait(5000);
    }
    return TTS_OK;
}

TtsResult AudioPause(AudioDevice* d) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_PAUSE));
}

// Starts at once only with a large backlog, 66144 bytes at 11025 Hz mono 16-bit. CMD_RESTART also
// wakes the position thread, which starts a smaller remainder after its delay.
TtsResult AudioResume(AudioDevice* d) {
    if (!d) return TTS_INVALID_PARAM;
    const TtsResult r = static_cast<TtsResult>(request(d, CMD_RESTART));
    bool start;
    {
        std::lock_guard lk(d->m);
        start = d->state == AUDIO_IDLE && d->queued >= d->resume_threshold;
    }
    if (start) request(d, CMD_START);
    return r;
}

TtsResult AudioSetFormat(AudioDevice* d, const plat::WaveFormat& format) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_SET_FORMAT, reinterpret_cast<intptr_t>(&format)));
}

// A null format is allowed and does nothing but pass through the queue, which AudioClose uses to
// flush earlier messages.
TtsResult AudioGetFormat(AudioDevice* d, plat::WaveFormat* format) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_GET_FORMAT, reinterpret_cast<intptr_t>(format)));
}

// The low 16 bits are the left channel and the high 16 bits the right.
TtsResult AudioGetVolume(AudioDevice* d, uint32_t* volume) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_GET_VOLUME, reinterpret_cast<intptr_t>(volume)));
}

TtsResult AudioSetVolume(AudioDevice* d, uint32_t volume) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_SET_VOLUME, static_cast<intptr_t>(volume)));
}

// On failure *position becomes -1. As it goes through request(), the caller must not hold the
// device's mutex.
TtsResult AudioGetPosition(AudioDevice* d, int64_t* position) {
    if (!d) return TTS_INVALID_HANDLE;
    int64_t pos = -1;
    const intptr_t r = request(d, CMD_GET_POSITION, reinterpret_cast<intptr_t>(&pos));
    if (position) *position = pos;
    return r == 0 ? TTS_OK : TTS_ERROR;
}

// arg comes back as the detail of AUDIO_EVENT_POSITION when the audio written so far has played.
TtsResult AudioAddPositionWaiter(AudioDevice* d, intptr_t arg) {
    if (!d) return TTS_INVALID_HANDLE;
    return static_cast<TtsResult>(request(d, CMD_ADD_WAITER, arg));
}

// Reads one to four items under one lock, so they belong to the same moment. An unknown item gets
// -1 and makes the result TTS_INVALID_PARAM, but the others are still filled in.
TtsResult AudioStatus(AudioDevice* d, const uint32_t* items, int32_t* values, uint32_t count) {
    if (!d) return TTS_INVALID_HANDLE;
    if (count < 1 || count > 4 || !items || !values) return TTS_INVALID_PARAM;
    TtsResult result = TTS_OK;
    std::lock_guard lk(d->m);
    for (uint32_t i = 0; i < count; ++i) {
        switch (items[i]) {
        case 0: values[i] = (d->state == AUDIO_OPENING || d->state == AUDIO_PLAYING) ? 1 : 0; break;
        case 1: values[i] = static_cast<int32_t>(kAudioRingSize - d->queued); break;
        case 2: values[i] = static_cast<int32_t>(d->queued); break;
        case 3: values[i] = d->device; break;
        default:
            values[i] = -1;
            result = TTS_INVALID_PARAM;
        }
    }
    return result;
}

// The done event alone is not enough: data below the start threshold may sit in the ring with the
// device idle until the position thread starts it, hence the polling of queued. Paused data keeps
// this waiting until a resume or reset.
TtsResult AudioDrain(AudioDevice* d) {
    if (!d) return TTS_INVALID_HANDLE;
    d->done.wait(plat::kInfinite);
    for (;;) {
        {
            std::lock_guard lk(d->m);
            if (d->queued == 0) return TTS_OK;
        }
        plat::sleep_ms(50);
    }
}

// Maps steps 0..99 to linear volume, 0.3 dB a step: 99 gives 65535, 79 gives 32845 and 1 gives
// 2220, while 0 is silence. Any step out of range, even a negative one, gives the loudest.
uint16_t AudioVolumeTable(int step) {
    static const auto table = [] {
        std::array<uint16_t, 100> t{};
        t[0] = 0;
        for (int k = 1; k < 100; ++k) t[k] = static_cast<uint16_t>(std::floor(65535.0 * std::pow(10.0, -0.015 * (99 - k))));
        return t;
    }();
    if (step < 0 || step > 99) step = 99;
    return table[static_cast<size_t>(step)];
}

// Binary search, which works because the table rises strictly. A value from the table gives back
// its exact step; one between entries gives the last step probed, a neighbour, so 1 gives step 1.
int AudioVolumeStep(uint32_t value) {
    if (value > 65535) return 99;
    int lo = 0, hi = 99, mid = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        const uint32_t t = AudioVolumeTable(mid);
        if (t == value) return mid;
        if (t < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return mid;
}

// Mode 0 sets the step, 1 raises it by amount, any other lowers it; raising 95 by 10 stops at 99.
// A channel not selected is written back through the table too, so a value between two entries
// moves to one of them.
TtsResult AudioVolumeAdjust(AudioDevice* d, int amount, int mode, bool left, bool right) {
    if (!d) return TTS_INVALID_HANDLE;
    uint32_t v = 0;
    const TtsResult r = AudioGetVolume(d, &v);
    if (r != TTS_OK) return r;
    int steps[2] = {AudioVolumeStep(v & 0xFFFF), AudioVolumeStep(v >> 16)};
    const bool sel[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        if (!sel[c]) continue;
        if (mode == 0) steps[c] = amount;
        else if (mode == 1) steps[c] = std::min(99, steps[c] + amount);
        else steps[c] = std::max(0, steps[c] - amount);
        // Catches what the one-sided limits above miss: a mode 0 amount out of range, or a
        // negative amount.
        steps[c] = std::clamp(steps[c], 0, 99);
    }
    return AudioSetVolume(d, uint32_t{AudioVolumeTable(steps[0])} | uint32_t{AudioVolumeTable(steps[1])} << 16);
}

// Sets both channels to absolute steps; if either is outside 0..99 the volume is left as it was.
int AudioVolumeSet(AudioDevice* d, int left_step, int right_step) {
    if (left_step < 0 || left_step > 99 || right_step < 0 || right_step > 99) return left_step;
    AudioSetVolume(d, uint32_t{AudioVolumeTable(left_step)} | uint32_t{AudioVolumeTable(right_step)} << 16);
    return 0;
}

}  // namespace tts
