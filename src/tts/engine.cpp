// The engine's application interface and the life cycle of an instance: start-up with its
// pipes, task threads and audio device, speaking, resets, syncs and shutdown.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "audio_dev.h"
#include "dict.h"
#include "kernel.h"
#include "lts.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace tts {

const char* const kTtsMessageNames[8] = {"TtsErrorMessage", "TtsIndexMessage",  "TtsBookmarkMessage",
                                         "TtsWordposMessage", "TtsStartMessage", "TtsStopMessage",
                                         "TtsVisualMessage", "TtsBufferMessage"};

namespace {

std::mutex g_handles_mutex;
std::set<TtsHandle*>& live_handles() {
    static auto* s = new std::set<TtsHandle*>;
    return *s;
}

// Per-instance bookkeeping kept outside the handle record.
struct ThreadExit {
    std::atomic<int> code{0};
    std::atomic<bool> ended{false};
};

struct Extra {
    ThreadExit exits[6];
    bool counted = false;   // the instance is counted among those sharing the main dictionary
};
std::mutex g_extra_mutex;
std::map<TtsHandle*, Extra*>& extras() {
    static auto* m = new std::map<TtsHandle*, Extra*>;
    return *m;
}

enum ThreadSlot { T_SYNC, T_VTM, T_PH, T_LTS, T_CMD, T_WINDOW };

bool same_thread(const plat::Thread& t) { return t.started() && t.id() == std::this_thread::get_id(); }

// Sleeps up to ms like wait_ms, but ends early once done() holds, looking again each time
// the watch's event is set. True when done() held.
template <class Done>
bool wait_ms_until(PipeWatch& w, plat::Millis ms, Done done) {
    ++w.watchers;
    const plat::Millis end = plat::now_ms() + ms;
    bool held = false;
    for (;;) {
        // Cleared before the look, so that progress made after it ends the wait at once.
        w.event.reset();
        if (done()) {
            held = true;
            break;
        }
        const plat::Millis left = end - plat::now_ms();
        if (left <= 0) break;
        w.event.wait(left);
    }
    --w.watchers;
    return held;
}

// Every task pipe empty with its reader blocked on it, looked at in both orders.
bool chain_idle(TtsKernel* k) {
    const PipeWatch& w = k->idle_watch;
    for (uint32_t i = 0; i < w.pipe_count; ++i)
        if (!PipeIdle(w.pipes[i])) return false;
    for (uint32_t i = w.pipe_count; i-- > 0;)
        if (!PipeIdle(w.pipes[i])) return false;
    return true;
}

bool requests_consumed(TtsHandle* h) {
    std::lock_guard lk(h->consumed_lock);
    return static_cast<int32_t>(h->last_consumed - h->last_queued) >= 0;
}

}  // namespace

bool WideToAscii(const char16_t* text, std::string& out, size_t max_len) {
    out.clear();
    if (!text) return true;
    for (size_t i = 0;; ++i) {
        const char c = static_cast<char>(text[i] & 0xFF);
        if (c == 0) return true;
        if (i >= max_len) return false;
        out += c;
    }
}

bool TtsHandleValid(TtsHandle* h) {
    std::lock_guard lk(g_handles_mutex);
    return h && live_handles().count(h) != 0;
}

bool TtsOnEngineThread(TtsHandle* h) {
    return same_thread(h->window_thread) || same_thread(h->cmd_thread) || same_thread(h->lts_thread) ||
           same_thread(h->ph_thread) || same_thread(h->vtm_thread) || same_thread(h->sync_thread);
}

bool TtsResetting(TtsHandle* h) { return h->kernel->reset.load().resetting(); }

bool TtsResettingHere(TtsHandle* h) {
    const TtsResetWord w = h->kernel->reset.load();
    return w.resetting() && w.thread() == plat::current_thread_id();
}

uint32_t TtsResetCount(TtsHandle* h) {
    const TtsResetWord w = h->kernel->reset.load();
    return w.resetting() ? w.count() - 1 : w.count();
}

bool TtsResetCame(TtsHandle* h, uint32_t resets) {
    const TtsResetWord w = h->kernel->reset.load();
    return w.resetting() || w.count() != resets;
}

#if TTS_RESET_CHECKS
namespace {

[[noreturn]] void reset_fault(TtsTask task, TtsResetWord w, const char* what) {
    static const char* const kNames[] = {"CMD", "LTS", "PH", "VTM", "sync", "window"};
    std::fprintf(stderr, "tts reset protocol: %s task: %s (phase %u, count %u, thread %u)\n",
                 kNames[static_cast<int>(task)], what, static_cast<unsigned>(w.phase()), w.count(), w.thread());
    std::abort();
}

}  // namespace

void TtsResetCheckNow(TtsKernel* k, TtsTask task, TtsResetSeen& seen) {
    const TtsResetWord w = k->reset.load();
    if (static_cast<uint32_t>(w.phase()) >= kTtsPhaseCount) reset_fault(task, w, "no such phase");
    // The reset thread is recorded exactly while the reset function runs.
    if (w.reset_running() != (w.thread() != 0)) reset_fault(task, w, "reset thread and phase disagree");
    // The count only grows (by one a reset; a task may sleep through many).
    if (seen.any && static_cast<int32_t>((w.count() - seen.count) << 3) < 0) reset_fault(task, w, "reset count went back");
    seen.count = w.count();
    seen.any = true;
    // The VTM task is asked to pause only while a reset drops the PH-to-VTM pipe's words. The
    // request is looked at between two reads of the word: when both agree, the request was
    // standing in that phase.
    if (task == TtsTask::Vtm && k->vtm_pause_request) {
        const TtsResetWord again = k->reset.load();
        if (again.bits == w.bits && w.phase() != TtsPhase::Dropping)
            reset_fault(task, w, "VTM pause asked outside the dropping phase");
    }
}
#endif

void TaskSetReady(TtsKernel* k, uint32_t slot, uint32_t bit) {
    if (slot >= 7) return;
    // The task threads report ready at the same time: one at a time, so that no bit is lost.
    std::lock_guard lk(k->ready_lock);
    k->slots[slot].ready_bits |= bit;
    if (k->slots[slot].ready_bits == 7) {
        if (k->current_language != 65535 && bit) return;
        k->current_language = slot;
        k->cmd_to_lts = k->slots[slot].cmd_to_lts;
        k->lts_to_ph = k->slots[slot].lts_to_ph;
    }
}

void VtmDrain(TtsKernel* k) {
    auto resume = [k] {
        k->vtm_pause_request = 0;
        k->vtm_resume.set();
    };
    k->vtm_resume.reset();
    k->vtm_pause_request = 1;
    for (;;) {
        // Cleared before the look, so that the task going idle after it ends the wait.
        k->vtm_idle.reset();
        if (!k->vtm_busy || PipeCount(k->ph_to_vtm) == 0) break;
        k->vtm_idle.wait(plat::kInfinite);
    }
    if (k->vtm_busy || PipeCount(k->ph_to_vtm) == 0) {
        resume();
        return;
    }
    {
        std::lock_guard lk(k->task_lock);
        uint32_t left = PipeCount(k->ph_to_vtm);
        while (left > 0) {
            uint16_t header = 0;
            if (!PipeReadTimed(k->ph_to_vtm, &header, 1, 0)) break;
            --left;
            uint32_t payload = 0;
            switch (header & 0xFF) {
            case VTM_FRAME: payload = kVtmFrameWords; break;
            case VTM_VOICE: payload = kVtmVoiceWords; break;
            case VTM_TONE: payload = 5; break;
            case VTM_MARK: payload = 2; break;
            default: break;
            }
            payload = std::min(payload, left);
            uint16_t skip[kVtmVoiceWords];
            if (payload && !PipeReadTimed(k->ph_to_vtm, skip, payload, 0)) break;
            left -= payload;
        }
    }
    resume();
}

void TtsWaitIdle(TtsHandle* h, bool wake) {
    for (int step = 0;; ++step) {
        if (requests_consumed(h)) return;
        if (wake) {
            h->sync_event.set();
            if (h->output_mode == TTS_MODE_AUDIO && h->audio) AudioReset(h->audio);
            if (h->output_mode == TTS_MODE_MEMORY && step % 3 == 2) TtsMemoryDrain(h);
        }
        // Within the step the wait ends once the requests are consumed. With wake, the step
        // is there to let the tasks see a halt or a sync: it ends early only when, besides,
        // every task is idle on its empty input pipe, so that none is still at work on
        // something the halt was to stop (a task playing a tone is not idle: the step runs
        // out, and the tone also ends on the reset count it watches).
        if (wake ? wait_ms_until(h->kernel->idle_watch, 30,
                                      [h] { return requests_consumed(h) && chain_idle(h->kernel); })
                      : wait_ms_until(h->kernel->consumed_watch, 30, [h] { return requests_consumed(h); }))
            return;
    }
}

TtsResult TtsWaitPipesIdle(TtsHandle* h, plat::Millis limit, bool active) {
    TtsKernel* k = h->kernel;
    TtsPipe* pipes[5] = {k->sync, k->ph_to_vtm, k->lts_to_ph, k->cmd_to_lts, k->text_to_cmd};
    uint32_t last[5] = {};
    int stalled = 0;
    for (plat::Millis waited = 0;;) {
        if (active) h->sync_event.set();
        uint32_t a[5], b[5];
        for (int i = 0; i < 5; ++i) a[i] = PipeCount(pipes[i]);
        for (int i = 4; i >= 0; --i) b[i] = PipeCount(pipes[i]);
        bool empty = true;
        for (int i = 0; i < 5; ++i) empty = empty && a[i] == 0 && b[i] == 0;
        if (empty) return TTS_OK;
        if (h->output_mode == TTS_MODE_MEMORY && k->buffers && PipeCount(k->buffers) == 0) {
            TtsMemoryBuffer* none = nullptr;
            PipeWrite(k->buffers, &none, 1);
        }
        bool all_full = true, same = true;
        for (int i = 0; i < 5; ++i) {
            all_full = all_full && a[i] > 0;
            same = same && a[i] == last[i];
            last[i] = a[i];
        }
        if (active && all_full && same) {
            if (h->output_mode == TTS_MODE_AUDIO && h->audio) AudioReset(h->audio);
            if (h->output_mode == TTS_MODE_MEMORY) TtsMemoryDrain(h);
            if (++stalled >= 300) return TTS_ERROR;
        } else {
            stalled = 0;
        }
        if (waited + 50 > limit) return TTS_ERROR;
        // Within the step, the wait ends as soon as every pipe is empty with its reader
        // blocked on it (looked at in both orders, as above): then no element is left in
        // a pipe or in a task's hands.
        if (wait_ms_until(k->idle_watch, 50, [k] { return chain_idle(k); }))
            return TTS_OK;
        waited += 50;
    }
}

namespace {

// Waits, at most limit ms, until every task is idle on its empty input pipe, waking on the
// way any that waits for a sync. A reset resets the tasks' states only then: a task can
// still be on its way out of what the reset stopped (a command waiting for a sync, say),
// and would otherwise write its state while the reset does. A reset on a thread of the
// engine (a client's callback, say) cannot wait for that thread, and does not.
void TtsWaitTasksIdle(TtsHandle* h, plat::Millis limit) {
    if (TtsOnEngineThread(h)) return;
    TtsKernel* k = h->kernel;
    for (plat::Millis waited = 0; waited < limit; waited += 30) {
        h->sync_event.set();
        if (wait_ms_until(k->idle_watch, 30, [k] { return chain_idle(k); })) return;
    }
}

// ---- The moves of the reset protocol (reset_phase.h), one function a phase. Only the
// thread running the reset calls them (reset_shut: the thread freeing the instance).

// A reset begins: it is counted, its thread recorded, and the tasks halt and discard.
void reset_begin(TtsHandle* h) { h->kernel->reset.begin(plat::current_thread_id()); }
// The reset flushes the pipes again, the tasks halted and discarding.
void reset_drop(TtsHandle* h) { h->kernel->reset.enter(TtsPhase::Dropping); }
// The tasks stay halted but pass on what they read, so that the reset's syncs come through.
void reset_hold(TtsHandle* h) { h->kernel->reset.enter(TtsPhase::Halted); }
// The halt is over; the tasks still drop what they read.
void reset_drain(TtsHandle* h) { h->kernel->reset.enter(TtsPhase::Draining); }
// The tasks' states are fresh and they carry out what they read; clients still wait.
void reset_restart(TtsHandle* h) { h->kernel->reset.enter(TtsPhase::Restarting); }
// A full reset closes the memory output, whose sync the tasks answer as when running.
void reset_close(TtsHandle* h) { h->kernel->reset.enter(TtsPhase::Closing); }
// The reset is over: clients waiting for it go on. A reset inside a reset leaves the phase
// to the outer one (Restarting) instead.
void reset_end(TtsHandle* h, bool nested) {
    if (nested) reset_restart(h);
    else h->kernel->reset.finish(TtsPhase::Running);
}
// The instance is being freed: every task stops and drops what it reads, for good.
void reset_shut(TtsHandle* h) { h->kernel->reset.finish(TtsPhase::Closed); }

}  // namespace

namespace {

Extra* extra_of(TtsHandle* h) {
    std::lock_guard lk(g_extra_mutex);
    auto it = extras().find(h);
    return it == extras().end() ? nullptr : it->second;
}

// Ends a task thread: its input pipe closes and three terminate elements follow, so that
// its next read ends it. The thread is joined before anything it uses is freed.
void end_task(TtsHandle* h, plat::Thread& t, TtsPipe* input, uint32_t elem_words) {
    if (!t.started()) return;
    if (input) {
        PipeClose(input);
        const uint32_t terminate[3] = {11, 11, 11};
        const uint16_t terminate16[3] = {11, 11, 11};
        const uint8_t terminate8[3] = {11, 11, 11};
        if (elem_words == 4) PipeWrite(input, terminate, 3);
        else if (elem_words == 2) PipeWrite(input, terminate16, 3);
        else PipeWrite(input, terminate8, 3);
    }
    h->sync_event.set();
    t.join();
}

void TtsFreeHandle(TtsHandle* h) {
    {
        std::lock_guard lk(g_handles_mutex);
        live_handles().erase(h);
    }
    TtsKernel* k = h->kernel;
    Extra* ex = extra_of(h);
    if (k) {
        // Waits inside the tasks end: nothing more is to be played or reported.
        reset_shut(h);
        if (h->audio) AudioAbortWrites(h->audio);
        h->buffer_event.set();
        if (k->buffers) PipeClose(k->buffers);
        end_task(h, h->sync_thread, k->sync, 4);
        SyncPipeDiscard(h);
        end_task(h, h->vtm_thread, k->ph_to_vtm, 2);
        end_task(h, h->ph_thread, k->lts_to_ph, 2);
        end_task(h, h->lts_thread, k->cmd_to_lts, 2);
        end_task(h, h->cmd_thread, k->text_to_cmd, 1);
        delete h->vtm_state.exchange(nullptr);
        PhStateFree(h);
        LtsStateFree(h);
        CmdStateFree(h);
    }
    if (h->audio) {
        AudioClose(h->audio);
        h->audio = nullptr;
    }
    if (h->window_thread.started()) {
        if (h->window) plat::send_message(h->window, kTtsMsgDestroy, 0, 0);
        h->window_thread.join();
    }
    if (k) {
        if (SpinSemaphoreLock(DictionarySemaphore(), 5)) {
            if (ex && ex->counted) --InstanceCount();
            if (InstanceCount() == 0) DictionaryFree(SharedMainDictionary());
            SpinSemaphoreUnlock(DictionarySemaphore());
        }
        k->slots[0].main = TtsDictionary{};
        DictionaryFree(k->slots[0].user);
        IndexMarkClear(k);
        h->wave_file.close();
        h->log_file.close();
        for (TtsPipe* p : {k->text_to_cmd, k->cmd_to_lts, k->lts_to_ph, k->ph_to_vtm, k->sync, k->buffers,
                           k->returned_buffers})
            PipeFree(p);
        delete k;
    }
    {
        std::lock_guard lk(g_extra_mutex);
        extras().erase(h);
    }
    delete ex;
    delete h;
}

// Starts a task thread; with wait, waits until it is ready or has ended. Returns 0, or
// the failed thread's exit code (7, 11 or 1).
TtsResult TtsCreateTaskThread(TtsHandle* h, plat::Thread& t, const char* name, bool wait, int (*proc)(TtsHandle*),
                              ThreadExit& exit) {
    const bool ok = t.start(name, [h, proc, &exit] {
        const int code = proc(h);
        exit.code = code;
        exit.ended = true;
        h->ready.set();
        return code;
    });
    if (!ok) return TTS_NO_MEMORY;
    if (!wait) return TTS_OK;
    h->ready.wait(plat::kInfinite);
    if (exit.ended) {
        const int code = exit.code;
        if (code == 7 || code == 11 || code == 1) return static_cast<TtsResult>(code);
    }
    return TTS_OK;
}

void post_callback(int32_t code, intptr_t detail, uintptr_t client_data, uint32_t message_id) {
    plat::post_message(reinterpret_cast<plat::HWND>(client_data), message_id, static_cast<plat::WPARAM>(code),
                       static_cast<plat::LPARAM>(detail));
}

}  // namespace

TtsResult TextToSpeechSyncInternal(TtsHandle* h);
TtsResult TtsResetLocked(TtsHandle* h, int full);

TtsResult TextToSpeechStartupEx(TtsHandle** out, int device, uint32_t options, TtsCallback callback,
                                uintptr_t client_data) {
    if (!out) return TTS_INVALID_PARAM;
    *out = nullptr;
    auto* k = new (std::nothrow) TtsKernel;
    if (!k) return TTS_NO_MEMORY;
    k->seconds_per_sample = 1.0 / 11025;
    k->mode_word = 256;
    k->current_language = 65535;
    auto* h = new (std::nothrow) TtsHandle;
    auto* ex = new (std::nothrow) Extra;
    if (!h || !ex) {
        delete k;
        delete h;
        delete ex;
        return TTS_NO_MEMORY;
    }
    h->kernel = k;
    k->handle = h;
    h->options = options;
    if (options & TTS_OPT_CALLBACK) h->client_data = client_data;
    h->callback = callback;
    h->output_mode = TTS_MODE_NONE;
    {
        std::lock_guard lk(g_extra_mutex);
        extras()[h] = ex;
    }
    {
        std::lock_guard lk(g_handles_mutex);
        live_handles().insert(h);
    }
    auto fail = [&](TtsResult r) {
        TtsFreeHandle(h);
        return r;
    };

    k->text_to_cmd = PipeCreate(PIPE_BYTE, 64);
    TtsPipe* cmd_to_lts = PipeCreate(PIPE_U16, 128);
    TtsPipe* lts_to_ph = PipeCreate(PIPE_U16, 256);
    k->ph_to_vtm = PipeCreate(PIPE_U16, 16384);
    k->sync = PipeCreate(PIPE_U32, 2048);
    k->slots[0].cmd_to_lts = k->cmd_to_lts = cmd_to_lts;
    k->slots[0].lts_to_ph = k->lts_to_ph = lts_to_ph;
    if (!k->text_to_cmd || !cmd_to_lts || !lts_to_ph || !k->ph_to_vtm || !k->sync) return fail(TTS_NO_MEMORY);
    for (TtsPipe* p : {k->sync, k->ph_to_vtm, lts_to_ph, cmd_to_lts, k->text_to_cmd}) {
        p->watch = &k->idle_watch;
        k->idle_watch.pipes[k->idle_watch.pipe_count++] = p;
    }

    for (int i = 0; i < 8; ++i) h->message_ids[i] = plat::register_window_message(kTtsMessageNames[i]);

    if (!(options & TTS_OPT_NO_AUDIO)) {
        const plat::WaveFormat f = plat::wave_format_pcm(11025, 1, 16);
        TtsResult r = AudioOpen(&h->audio, device, &f, options, TtsAudioEvent, h);
        if (r == TTS_ERROR) r = TTS_NO_DEVICE;
        if (r != TTS_OK) {
            h->audio = nullptr;
            return fail(r);
        }
        plat::WaveFormat got;
        AudioGetFormat(h->audio, &got);
        h->ms_per_byte = got.avg_bytes_per_sec ? 1000.0 / got.avg_bytes_per_sec : 0;
        h->output_mode = TTS_MODE_AUDIO;
    }

    if (TtsResult r = TtsCreateTaskThread(h, h->sync_thread, "tts sync", false, SyncThreadMain, ex->exits[T_SYNC]))
        return fail(r);
    if (TtsResult r = TtsCreateTaskThread(h, h->vtm_thread, "tts vtm", true, VtmThreadMain, ex->exits[T_VTM]))
        return fail(r);
    if (TtsResult r = TtsCreateTaskThread(h, h->ph_thread, "tts ph", true, PhThreadMain, ex->exits[T_PH]))
        return fail(r);
    if (TtsResult r = TtsCreateTaskThread(h, h->lts_thread, "tts lts", true, LtsThreadMain, ex->exits[T_LTS]))
        return fail(r);
    ex->counted = true;   // the LTS task has counted the instance
    if (TtsResult r = TtsCreateTaskThread(h, h->cmd_thread, "tts cmd", true, CmdThreadMain, ex->exits[T_CMD]))
        return fail(r);
    if (TtsResult r = TtsCreateTaskThread(h, h->window_thread, "tts window", true, TtsWindowThreadMain,
                                          ex->exits[T_WINDOW]))
        return fail(r);

    *out = h;
    TextToSpeechReset(h, 1);
    return TTS_OK;
}

TtsResult TextToSpeechStartup(plat::HWND client, TtsHandle** out, int device, uint32_t options) {
    return TextToSpeechStartupEx(out, device, options | TTS_OPT_CALLBACK, post_callback,
                                 reinterpret_cast<uintptr_t>(client));
}

TtsResult TextToSpeechShutdown(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    TextToSpeechReset(h, 1);
    if (h->output_mode == TTS_MODE_MEMORY) TextToSpeechCloseInMemory(h);
    TtsFreeHandle(h);
    return TTS_OK;
}

TtsResult TextToSpeechSpeakA(TtsHandle* h, const char* text, uint32_t flags) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!text) text = "";
    const size_t len = std::strlen(text);
    const size_t total = len + ((flags & TTS_FORCE) ? 2 : 0);
    auto* req = new (std::nothrow) TtsTextRequest;
    char* copy = new (std::nothrow) char[total + 1];
    if (!req || !copy) {
        delete req;
        delete[] copy;
        return TTS_NO_MEMORY;
    }
    std::memcpy(copy, text, len);
    if (flags & TTS_FORCE) {
        copy[len] = static_cast<char>(kForceChar);
        copy[len + 1] = '\n';
    }
    copy[total] = 0;
    req->text = copy;
    req->length = static_cast<uint32_t>(total);
    std::lock_guard lk(h->queue_lock);
    {
        std::lock_guard sl(h->sequence_lock);
        req->sequence = h->next_sequence++;
        h->last_queued = req->sequence;
    }
    h->bytes_queued += req->length;
    if (!plat::post_message(h->window, kTtsMsgText, 0, reinterpret_cast<plat::LPARAM>(req))) {
        // The window is gone: nothing will consume the request.
        h->bytes_queued -= req->length;
        {
            std::lock_guard cl(h->consumed_lock);
            h->last_consumed = req->sequence;
        }
        delete[] copy;
        delete req;
        return TTS_ERROR;
    }
    return TTS_OK;
}

TtsResult TextToSpeechSpeak(TtsHandle* h, const char16_t* text, uint32_t flags) {
    std::string bytes;
    const bool converted = WideToAscii(text, bytes, 16384);
    // A text too long for the conversion buffer is refused by the conversion itself, which
    // tells the user in a message box; nothing of it is queued.
    if (!converted)
        plat::message_box("Wide to Ascii string conversion failed!", "Speech Engine Error",
                          plat::MB_OK | plat::MB_ICONHAND);
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!converted) return TTS_INVALID_PARAM;
    const TtsResetWord w = h->kernel->reset.load();
    if (w.reset_running()) {
        // Text given while a reset runs is spoken after it, not dropped. The reset's own
        // thread speaks only for the sync of its close; a thread of the engine cannot wait
        // for a reset (the reset waits for it) and speaks only while the reset closes.
        const bool here = w.thread() == plat::current_thread_id();
        if (w.resetting() && (here || TtsOnEngineThread(h))) return TTS_ERROR;
        if (!here && !TtsOnEngineThread(h)) h->kernel->reset.wait_over();
    }
    return TextToSpeechSpeakA(h, bytes.c_str(), flags);
}

TtsResult TextToSpeechReset(TtsHandle* h, int full) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    // Resets from different threads take turns. A thread of the engine (a client's callback)
    // cannot wait for another thread's reset, which waits for the engine's threads: that
    // reset drops all there is to drop, and this one has nothing left to do.
    std::unique_lock<plat::RecursiveLock> turn(h->reset_lock, std::defer_lock);
    if (!TtsOnEngineThread(h)) turn.lock();
    else if (!turn.try_lock()) return TTS_OK;
    return TtsResetLocked(h, full);
}

TtsResult TtsResetLocked(TtsHandle* h, int full) {
    TtsKernel* k = h->kernel;
    const bool nested = TtsResettingHere(h);
    reset_begin(h);
    auto advance_reset = [&] {
        std::lock_guard lk(h->sequence_lock);
        h->reset_sequence = h->next_sequence++;
    };
    advance_reset();

    // Drop what the pipes hold and what the output holds of it.
    PipeReset(k->text_to_cmd);
    PipeReset(k->cmd_to_lts);
    PipeReset(k->lts_to_ph);
    VtmDrain(k);
    if (h->output_mode == TTS_MODE_AUDIO && h->audio) AudioReset(h->audio);
    if (h->output_mode == TTS_MODE_MEMORY) TtsMemoryResetBuffers(h);

    // Let every task see the end of what it was doing: an empty text whose force character
    // reaches each of them, and a wait until the window thread has taken every request.
    advance_reset();
    TextToSpeechSpeakA(h, "", TTS_FORCE);
    TtsWaitIdle(h, true);
    reset_hold(h);

    // Memory output: with nothing left anywhere the reset is done. A reset inside a reset of
    // memory output (the client's buffer callback reset again) flushes four empty texts, waits
    // for their sync and for the pipes to empty, and ends there.
    if (h->output_mode == TTS_MODE_MEMORY) {
        bool all_empty = !PipeCount(k->text_to_cmd) && !PipeCount(k->cmd_to_lts) && !PipeCount(k->lts_to_ph) &&
                         !PipeCount(k->ph_to_vtm) && !PipeCount(k->sync) && (!k->buffers || !PipeCount(k->buffers));
        if (all_empty) {
            reset_end(h, nested);
            return TTS_OK;
        }
        if (h->memory_reset) {
            h->sync_event.reset();
            for (int i = 0; i < 4; ++i) TextToSpeechSpeakA(h, "", TTS_FORCE);
            h->sync_event.wait(10000);
            reset_drop(h);
            const TtsResult r = TtsWaitPipesIdle(h, 10000, true);
            h->memory_reset = 0;
            reset_end(h, nested);
            return r;
        }
        h->memory_reset = 1;
    }

    // Flush once more while the tasks drop what they read, then lift the halt so that what a
    // task still held drains away unplayed, and empty the output again.
    reset_drop(h);
    for (int i = 0; i < 4; ++i) TextToSpeechSpeakA(h, "", TTS_FORCE);
    TtsWaitIdle(h, true);
    reset_drain(h);
    if (h->output_mode == TTS_MODE_AUDIO && h->audio) AudioReset(h->audio);
    if (h->output_mode == TTS_MODE_MEMORY) TtsMemoryDrain(h);

    // Wait, with no output position, until the pipes are empty and every task is idle.
    {
        std::lock_guard lk(h->position_lock);
        h->output_position = -1;
    }
    TtsWaitPipesIdle(h, 10000, true);
    TtsWaitTasksIdle(h, 2000);

    // Reset the tasks' states.
    if (h->output_mode != TTS_MODE_MEMORY) VtmReset(h);
    PhStateReset(h, full != 0);
    LtsStateReset(h);
    CmdStateReset(h, full != 0);
    k->last_phoneme = -1;
    reset_restart(h);

    // Bring the tasks back to the last voice and a sync point.
    const uint16_t words[3] = {CTL_LAST_VOICE, CTL_SYNC, ' '};
    PipeWrite(k->cmd_to_lts, words, 3);

    // Empty the sound device (memory output: lend the VTM task an empty buffer to end on),
    // wait for the tasks to carry that out, and count the output from 0 again.
    if (h->output_mode == TTS_MODE_AUDIO && h->audio) AudioReset(h->audio);
    if (h->output_mode == TTS_MODE_MEMORY && k->buffers && PipeCount(k->buffers) < 2) {
        TtsMemoryBuffer* none = nullptr;
        PipeWrite(k->buffers, &none, 1);
    }
    const TtsResult result = TtsWaitPipesIdle(h, 10000, true);
    {
        std::lock_guard lk(h->position_lock);
        h->output_position = 0;
    }

    // A full reset closes the special output (a wave or log file, or memory output; the
    // close of memory output syncs first).
    if (full && !nested) {
        switch (h->output_mode.load()) {
        case TTS_MODE_MEMORY:
            reset_close(h);
            TextToSpeechCloseInMemory(h);
            reset_restart(h);
            break;
        case TTS_MODE_WAVE: TextToSpeechCloseWaveOutFile(h); break;
        case TTS_MODE_LOG: TextToSpeechCloseLogFile(h); break;
        default: break;
        }
    }

    // Forget the index marks, arm the error report again, give the memory buffers back, and
    // end the reset.
    IndexMarkClear(k);
    h->error_armed = 1;
    if (h->output_mode == TTS_MODE_MEMORY) TtsMemoryResetBuffers(h);
    h->memory_reset = 0;
    reset_end(h, nested);
    return result;
}

TtsResult TextToSpeechSyncInternal(TtsHandle* h) {
    const TtsResetWord w = h->kernel->reset.load();
    if (h->audio && !w.resetting()) AudioResume(h->audio);
    // A sync during a reset waits for its end; there is nothing left to sync then, nor for
    // the reset's own thread. While the reset closes the memory output, its thread and the
    // engine's threads sync as usual (the close's own sync); other threads wait.
    if (w.reset_running()) {
        const bool here = w.thread() == plat::current_thread_id();
        if (w.resetting() && here) return TTS_OK;
        if (w.resetting() || (!here && !TtsOnEngineThread(h))) {
            h->kernel->reset.wait_over();
            return TTS_OK;
        }
    }
    TtsWaitIdle(h, false);
    static const char16_t empty[1] = {0};
    TextToSpeechSpeak(h, empty, TTS_FORCE);
    TextToSpeechSpeak(h, empty, TTS_FORCE);
    TtsWaitIdle(h, false);
    if (TtsWaitPipesIdle(h, 1800000, false) != TTS_OK) return TTS_ERROR;
    if (!h->audio || h->output_mode != TTS_MODE_AUDIO) return TTS_OK;
    return AudioDrain(h->audio) == TTS_OK ? TTS_OK : TTS_ERROR;
}

TtsResult TextToSpeechSync(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    return TextToSpeechSyncInternal(h);
}

TtsResult TextToSpeechPause(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    return AudioPause(h->audio);
}

TtsResult TextToSpeechResume(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!h->audio) return TTS_INVALID_HANDLE;
    return AudioResume(h->audio);
}

TtsResult TextToSpeechGetStatus(TtsHandle* h, const uint32_t* items, int32_t* values, uint32_t count) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (count < 1 || count > 3 || !items || !values) return TTS_INVALID_PARAM;
    TtsResult result = TTS_OK;
    for (uint32_t i = 0; i < count; ++i) {
        switch (items[i]) {
        case 0: values[i] = static_cast<int32_t>(h->bytes_queued.load()); break;
        case 1:
        case 2: {
            if (!h->audio) {
                values[i] = -1;
                result = TTS_ERROR;
                break;
            }
            const uint32_t item = items[i] == 1 ? 0 : 3;
            AudioStatus(h->audio, &item, &values[i], 1);
            break;
        }
        default:
            values[i] = -1;
            result = TTS_INVALID_PARAM;
        }
    }
    return result;
}

TtsResult TextToSpeechGetRate(TtsHandle* h, uint32_t* rate) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    const uint32_t r = h->kernel->rate_wpm;
    if (rate) *rate = r;
    return r < 75 || r > 600 ? TTS_ERROR : TTS_OK;
}

TtsResult TextToSpeechSetRate(TtsHandle* h, uint32_t rate) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (rate < 75 || rate > 600) return TTS_INVALID_PARAM;
    h->kernel->rate_wpm = static_cast<uint16_t>(rate);
    h->kernel->pending_rate = static_cast<int32_t>(rate);
    h->kernel->pending_change |= PENDING_RATE;
    return TTS_OK;
}

TtsResult TextToSpeechGetSpeaker(TtsHandle* h, uint32_t* voice) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    const int16_t v = h->kernel->voice;
    if (voice) *voice = static_cast<uint32_t>(v);
    return v < 0 || v > 9 ? TTS_ERROR : TTS_OK;
}

TtsResult TextToSpeechSetSpeaker(TtsHandle* h, uint32_t voice) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (voice > 8) return TTS_INVALID_PARAM;
    TtsKernel* k = h->kernel;
    k->voice = static_cast<int16_t>(voice);
    k->pending_voice = static_cast<int16_t>(voice);
    k->pending_change |= PENDING_VOICE;
    return TTS_OK;
}

TtsResult TextToSpeechGetLanguage(TtsHandle* h, uint32_t* language) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (language) *language = 1;
    return TTS_OK;
}

TtsResult TextToSpeechSelectLanguage(TtsHandle* h, uint32_t language) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    return language == 1 ? TTS_OK : TTS_INVALID_PARAM;
}

TtsResult TextToSpeechGetCaps(TtsCaps* caps) {
    static const TtsLanguageEntry kUs{1, 1};
    if (!caps) return TTS_ERROR;
    *caps = TtsCaps{1, &kUs, 11025, 75, 600, 9, 0, 460};
    return TTS_OK;
}

uint32_t TextToSpeechVersion(const char** text) {
    static char buf[64];
    static std::once_flag once;
    std::call_once(once, [] { std::snprintf(buf, sizeof buf, "%s %s", "v4.60 R003 NORMAL", ""); });
    if (text) *text = buf;
    return 0x043C0109;
}

uint32_t TextToSpeechMaxLength() { return 32767; }

TtsResult TextToSpeechLoadUserDictionary(TtsHandle* h, const char* path) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    TtsLanguageSlot& slot = h->kernel->slots[h->kernel->current_language == 65535 ? 0 : h->kernel->current_language];
    std::lock_guard lk(h->user_dict_lock);
    if (slot.user.count) return TTS_ERROR;
    const TtsResult r = DictionaryLoad(h, slot.user, path ? path : "", true, false);
    if (r == TTS_OK) DictionarySort(slot.user);
    return r;
}

std::string TextToSpeechUserDictionarySetAside(TtsHandle* h) {
    if (!TtsHandleValid(h)) return {};
    std::lock_guard lk(h->user_dict_lock);
    return h->user_dict_set_aside;
}

TtsResult TextToSpeechUnloadUserDictionary(TtsHandle* h) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    TtsLanguageSlot& slot = h->kernel->slots[h->kernel->current_language == 65535 ? 0 : h->kernel->current_language];
    std::lock_guard lk(h->user_dict_lock);
    DictionaryFree(slot.user);
    return TTS_OK;
}

TtsResult TextToSpeechGetSpeakerParams(TtsHandle* h, std::unique_ptr<TtsSpeakerParams>* params) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    return PhGetSpeakerParams(h, params);
}

TtsResult TextToSpeechSetSpeakerParams(TtsHandle* h, const int16_t values[33]) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    return PhSetSpeakerParams(h, values);
}

namespace {

TtsDictionary& user_dictionary(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    return k->slots[k->current_language == 65535 ? 0 : k->current_language].user;
}

// A spelling or pronunciation that an entry can hold.
bool entry_text_fits(const char* text) { return text && *text && std::strlen(text) <= kTtsUserEntryMax; }

}  // namespace

TtsResult TextToSpeechUserDictAdd(TtsHandle* h, uint32_t form_class, const char* spelling, const char* pronunciation) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!entry_text_fits(spelling) || !entry_text_fits(pronunciation)) return TTS_INVALID_PARAM;
    std::lock_guard lk(h->user_dict_lock);
    return UserDictAdd(user_dictionary(h), form_class, spelling, pronunciation);
}

TtsResult TextToSpeechUserDictDelete(TtsHandle* h, const char* spelling) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!entry_text_fits(spelling)) return TTS_INVALID_PARAM;
    std::lock_guard lk(h->user_dict_lock);
    return UserDictDelete(user_dictionary(h), spelling);
}

TtsResult TextToSpeechUserDictReplace(TtsHandle* h, const char* spelling, const char* pronunciation) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!entry_text_fits(spelling) || !entry_text_fits(pronunciation)) return TTS_INVALID_PARAM;
    std::lock_guard lk(h->user_dict_lock);
    return UserDictReplace(user_dictionary(h), spelling, pronunciation);
}

int32_t TextToSpeechUserDictFind(TtsHandle* h, const char* spelling) {
    if (!TtsHandleValid(h) || !spelling) return -1;
    std::lock_guard lk(h->user_dict_lock);
    return UserDictFind(user_dictionary(h), spelling);
}

int32_t TextToSpeechUserDictCount(TtsHandle* h) {
    if (!TtsHandleValid(h)) return -1;
    std::lock_guard lk(h->user_dict_lock);
    return static_cast<int32_t>(user_dictionary(h).count);
}

TtsResult TextToSpeechUserDictSave(TtsHandle* h, const char* path) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    if (!path || !*path) return TTS_ERROR;
    std::lock_guard lk(h->user_dict_lock);
    return UserDictSave(user_dictionary(h), path);
}

int32_t TextToSpeechUserDictQuery(TtsHandle* h, uint32_t query, uint8_t* buffer, uint32_t size) {
    if (!TtsHandleValid(h)) return -1;
    if (query >= 5 && query <= 7) {
        if (!buffer || size < 4) return -1;
        // The argument: an entry index (u32) or a NUL-terminated spelling or device path.
        const std::string text(reinterpret_cast<const char*>(buffer), strnlen(reinterpret_cast<const char*>(buffer), size));
        if (query != 5 && text.size() == size) return -1;
        std::lock_guard lk(h->user_dict_lock);
        if (query == 6) return MainDictFind(h->kernel->slots[0].main, text);
        if (query == 7) return user_dictionary(h).count && DictionaryList(user_dictionary(h), true, text) == TTS_OK ? 0 : 1;
        const uint32_t index = uint32_t{buffer[0]} | uint32_t{buffer[1]} << 8 | uint32_t{buffer[2]} << 16 | uint32_t{buffer[3]} << 24;
        std::string entry;
        if (!UserDictEntryText(user_dictionary(h), index, &entry)) return -1;
        entry += '\0';
        const auto n = static_cast<int32_t>(entry.size());
        if (size < entry.size()) return -n;
        std::memcpy(buffer, entry.data(), entry.size());
        return n;
    }
    if (query != 1 && query != 2) return -1;
    std::vector<uint8_t> bytes;
    {
        std::lock_guard lk(h->user_dict_lock);
        bytes = DictionaryFileBytes(user_dictionary(h));
    }
    const auto n = static_cast<int32_t>(bytes.size());
    if (query == 1) return n;
    if (!buffer || size < bytes.size()) return -n;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return n;
}

TtsResult TextToSpeechSpeakToText(TtsHandle* h, char* destination, uint32_t* size, const char16_t* text,
                                  uint32_t flags) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    // The closing NUL needs at least one byte.
    if (!text || !size || !destination || *size == 0) return TTS_INVALID_PARAM;
    TextToSpeechSyncInternal(h);
    {
        std::lock_guard lk(h->capture_lock);
        h->capture = destination;
        h->capture_capacity = *size;
        h->capture_written = 0;
        h->capture_flags = flags;
    }
    TextToSpeechSpeak(h, text, TTS_FORCE);
    TextToSpeechSyncInternal(h);
    uint32_t written;
    {
        std::lock_guard lk(h->capture_lock);
        written = h->capture_written;
        h->capture = nullptr;
        h->capture_capacity = 0;
        h->capture_written = 0;
        h->capture_flags = 0;
    }
    destination[written] = 0;
    *size = written + 1;
    return TTS_OK;
}

uint32_t TextToSpeechLanguageInfo(std::unique_ptr<TtsLanguageInfo>* info) {
    if (!info) return 0;
    info->reset(new (std::nothrow) TtsLanguageInfo);
    if (!*info) return 0;
    TextToSpeechVersion(&(*info)->version);
    (*info)->language = "US: American English";
    return 24;
}

uint32_t TextToSpeechLanguageList(std::unique_ptr<TtsLanguageList>* list) {
    if (!list) return 0;
    list->reset(new (std::nothrow) TtsLanguageList);
    return *list ? 12 : 0;
}

TtsResult TextToSpeechVisualStats(TtsHandle* h, uint32_t command, uint8_t* buffer) {
    if (!TtsHandleValid(h)) return TTS_INVALID_HANDLE;
    VtmState* st = h->vtm_state.load();
    if (command < 1 || command > 3 || !st) return TTS_INVALID_PARAM;
    if (command == 3 && !buffer) return TTS_INVALID_PARAM;
    VtmStatsCommand(*st, static_cast<int>(command), buffer);
    return TTS_OK;
}

}  // namespace tts
