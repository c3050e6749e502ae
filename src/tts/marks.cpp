// Index marks, notifications, the sync thread and the hidden window through which text
// enters an engine instance.
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>

#include "audio_dev.h"
#include "kernel.h"
#include "platform/clock.h"

namespace tts {

// ------------------------------------------------------------------ the mark list

void IndexMarkAdd(TtsKernel* k, int32_t phoneme_index, uint32_t code, uint32_t v1, uint32_t v2) {
    // Allocated before the lock is taken. From the moment it is linked the list owns the mark, and
    // either IndexMarkFlushDue or IndexMarkClear frees it.
    auto* m = new TtsIndexMark;
    m->code = code;
    m->value1 = v1;
    m->value2 = v2;
    m->phoneme_index = phoneme_index;
    // Until IndexMarkSetFrame puts a real frame here, the phoneme index stands in for it.
    m->frame = phoneme_index;
    std::lock_guard lk(k->mark_lock);
    // Walking the address of the links lets an empty list need no special case. New marks go to
    // the end because IndexMarkFlushDue takes them from the head, in the order they were added.
    TtsIndexMark** tail = &k->marks;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
}

// Moves the marks at or after from_frame when output is stretched or cut. With from_frame 10 and
// delta 3, a mark at 12 goes to 15 and one at 9 stays.
void IndexMarkShiftFrames(TtsKernel* k, int32_t from_frame, int32_t delta) {
    std::lock_guard lk(k->mark_lock);
    for (TtsIndexMark* m = k->marks; m; m = m->next)
        if (m->frame >= from_frame) m->frame += delta;
}

// Several marks may share a phoneme index, and they all get the frame. An index without marks
// changes nothing.
void IndexMarkSetFrame(TtsKernel* k, int32_t phoneme_index, int32_t frame) {
    std::lock_guard lk(k->mark_lock);
    for (TtsIndexMark* m = k->marks; m; m = m->next)
        if (m->phoneme_index == phoneme_index) m->frame = frame;
}

// Picks marks by frame against their own offset plus the index, and leaves the frame itself alone.
// A mark with frame 7 and offset 2 is moved for index 5 (7 >= 7) but not for index 6. The changed
// offset takes part in the test of the next call.
void IndexMarkShiftPhonemes(TtsKernel* k, int32_t index, int32_t phoneme_delta, int32_t offset_delta) {
    std::lock_guard lk(k->mark_lock);
    for (TtsIndexMark* m = k->marks; m; m = m->next)
        if (m->frame >= m->offset + index) {
            m->phoneme_index += phoneme_delta;
            m->offset += offset_delta;
        }
}

namespace {
// Gives the first word of a mark's pipe message. The words share the low byte 7 and differ in the
// high byte: 263 is 1 * 256 + 7, and an index mark has 0 there.
uint16_t mark_kind(uint32_t code) {
    switch (code) {
    case CTL_BOOKMARK: return 263;
    case CTL_WORDPOS: return 519;
    case CTL_START: return 775;
    case CTL_STOP: return 1031;
    default: return 7;   // index and index reply
    }
}
}  // namespace

// Sends marks from the head as long as they are due. The loop stops at the first mark that lies
// later, so a due mark behind it waits its turn and the order of adding is kept. The lock stays
// held over the writes, which keeps the messages of two callers in list order.
void IndexMarkFlushDue(TtsKernel* k, int32_t frame) {
    std::lock_guard lk(k->mark_lock);
    while (k->marks && k->marks->frame <= frame) {
        TtsIndexMark* m = k->marks;
        k->marks = m->next;
        // Built before the mark is freed. The values travel as 16 bits, so 0x12345 arrives as
        // 0x2345.
        const uint16_t msg[3] = {mark_kind(m->code), static_cast<uint16_t>(m->value1), static_cast<uint16_t>(m->value2)};
        delete m;
        PipeWrite(k->ph_to_vtm, msg, 3);
    }
}

// Frees the marks without sending them, unlike IndexMarkFlushDue.
void IndexMarkClear(TtsKernel* k) {
    std::lock_guard lk(k->mark_lock);
    while (k->marks) {
        TtsIndexMark* m = k->marks;
        k->marks = m->next;
        delete m;
    }
}

// ------------------------------------------------------------------ notifications

void TtsNotify(TtsHandle* h, uint32_t message_id, int32_t code, intptr_t detail) {
    // The playing state is kept up before the callback is looked at, so it also holds for a handle
    // without one.
    if (code == TTS_NOTIFY_AUDIO_STARTED) h->audio_playing = 1;
    if (code == TTS_NOTIFY_AUDIO_STOPPED) h->audio_playing = 0;
    if (!h->callback) return;
    // Notifications come from several threads; this lock lets one callback run at a time for a
    // handle.
    std::lock_guard lk(h->callback_lock);
    h->callback(code, detail, h->client_data, message_id);
}

void TtsReportError(TtsHandle* h, int32_t code, intptr_t detail) {
    // The exchange from 1 to 0 lets a single thread through. Later errors are dropped until
    // error_armed is set to 1 again.
    uint32_t armed = 1;
    if (!h->error_armed.compare_exchange_strong(armed, 0)) return;
    TtsNotify(h, h->message_ids[MSG_ERROR], code, detail);
}

// Turns device events into notifications under the error message id. A failed open is passed on
// only with the warnings option, and unknown events are ignored.
int TtsAudioEvent(AudioDevice*, TtsHandle* h, int event, intptr_t detail) {
    const uint32_t id = plat::register_window_message(kTtsMessageNames[MSG_ERROR]);
    switch (event) {
    case AUDIO_EVENT_STARTED: TtsNotify(h, id, TTS_NOTIFY_AUDIO_STARTED, 0); break;
    case AUDIO_EVENT_STOPPED: TtsNotify(h, id, TTS_NOTIFY_AUDIO_STOPPED, 0); break;
    case AUDIO_EVENT_OPEN_FAILED:
        if (h->options & TTS_OPT_REPORT_WARNINGS) TtsNotify(h, id, TTS_NOTIFY_AUDIO_WARNING, detail);
        break;
    case AUDIO_EVENT_CAPS_FAILED: TtsNotify(h, id, TTS_NOTIFY_AUDIO_CAPS, detail); break;
    case AUDIO_EVENT_WRITE_FAILED: TtsNotify(h, id, TTS_NOTIFY_AUDIO_ERROR, detail); break;
    default: break;
    }
    return 0;
}

// ------------------------------------------------------------------ the sync thread

namespace {

// Text still waiting in text_to_cmd is not counted here. Without a device, empty pipes are enough.
bool pipes_and_device_empty(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    if (PipeCount(k->ph_to_vtm) || PipeCount(k->lts_to_ph) || PipeCount(k->cmd_to_lts)) return false;
    if (!h->audio) return true;
    const uint32_t item = 2;
    int32_t queued = 0;
    AudioStatus(h->audio, &item, &queued, 1);
    return queued == 0;
}

// True when the element the sync thread took belongs to speech that is being discarded or
// that a reset dropped. The discarding phases alone are not enough: a reset leaves them
// between its steps and at its end, possibly while this thread sleeps, and the element's
// position then counts output from before the reset, which the device may never reach again.
bool reset_came(TtsHandle* h, uint32_t resets) { return h->kernel->discarding() || TtsResetCame(h, resets); }

// Waits until the device has played up to the position, or a reset drops what it waits
// for; returns the estimated tick at which it played there.
uint32_t AudioWaitPosition(TtsHandle* h, uint32_t target, uint32_t resets) {
    // A handle whose rate is not set yet gets a small positive value, so the sleep times below can
    // still be worked out.
    const double ms_per_unit = h->ms_per_byte > 0 ? h->ms_per_byte : 0.01;
    uint32_t tick = 0;
    int64_t played = 0;
    for (;;) {
        // Tested before the device is asked, on each round, so a reset ends the wait after one
        // sleep at the latest. The two highest targets are not waited for; in the first round the
        // tick returned is 0.
        if (reset_came(h, resets) || target >= 0xFFFFFFFEu) return tick;
        const TtsResult r = AudioGetPosition(h->audio, &played);
        tick = plat::tick_count();
        if (r != TTS_OK) return tick;
        if (played >= static_cast<int64_t>(target)) break;
        // With nothing played and nothing under way, the position would not be reached and the
        // loop would not end.
        if (played == 0 && pipes_and_device_empty(h)) break;
        // Sleeps for the time still to play, at most 200 ms so that a reset is noticed, and polls
        // at 1 ms near the end. At 0.01 ms per unit, 10000 units left give 100 ms and 50000 give
        // 200, not 500.
        const double ms = static_cast<double>(static_cast<int64_t>(target) - played) * ms_per_unit;
        plat::sleep_ms(ms < 20 ? 1 : std::min<plat::Millis>(200, static_cast<plat::Millis>(ms)));
    }
    // Corrects the tick for the distance from the target. Played 1500 for target 1000 at 0.01
    // means 5 ms too late, so tick 7000 becomes 6995. When the loop ended with nothing played, the
    // result lies ahead of the clock instead.
    return static_cast<uint32_t>(static_cast<int64_t>(tick) -
                                 static_cast<int64_t>((played - static_cast<int64_t>(target)) * ms_per_unit));
}

// Passed by pointer through the sync pipe. TtsQueueVisual makes it; SyncThreadMain or
// SyncPipeDiscard, whichever reads it, deletes it.
struct VisualRecord {
    uint32_t position, zero, phoneme, duration_ms, zero2;
    int32_t visual_class;
};

}  // namespace

// Runs until a TtsTaskExit is thrown, whose code becomes the thread's result.
int SyncThreadMain(TtsHandle* h) {
    TtsKernel* k = h->kernel;
    try {
        TtsResetSeen seen;
        for (;;) {
            TtsResetCheck(k, TtsTask::Sync, seen);
            uint32_t kind = 0;
            PipeRead(k->sync, &kind, 1);
            // Taken for this element before its wait; reset_came compares against it to see a
            // reset that came and went during the sleep.
            const uint32_t resets = TtsResetCount(h);
            switch (kind) {
            case SYNC_MARK_INDEX:
            case SYNC_MARK_BOOKMARK:
            case SYNC_MARK_WORDPOS:
            case SYNC_MARK_START:
            case SYNC_MARK_STOP: {
                uint32_t w[3];
                // The words are read before waiting or giving up, so the next read starts at a
                // kind again. The third is the output position.
                PipeRead(k->sync, w, 3);
                if (h->audio) AudioWaitPosition(h, w[2], resets);
                if (reset_came(h, resets)) break;
                // Packs the low halves of both values: 3 and 5 give 196613.
                const intptr_t both = static_cast<intptr_t>((w[0] & 0xFFFF) * 65536u + (w[1] & 0xFFFF));
                switch (kind) {
                case SYNC_MARK_INDEX: TtsNotify(h, h->message_ids[MSG_INDEX], TTS_NOTIFY_INDEX, w[0]); break;
                case SYNC_MARK_BOOKMARK: TtsNotify(h, h->message_ids[MSG_BOOKMARK], TTS_NOTIFY_BOOKMARK, both); break;
                case SYNC_MARK_WORDPOS: TtsNotify(h, h->message_ids[MSG_WORDPOS], TTS_NOTIFY_WORDPOS, both); break;
                case SYNC_MARK_START: TtsNotify(h, h->message_ids[MSG_START], TTS_NOTIFY_START, both); break;
                default: TtsNotify(h, h->message_ids[MSG_STOP], TTS_NOTIFY_STOP, both); break;
                }
                break;
            }
            case SYNC_POINT: {
                uint32_t pos = 0;
                PipeRead(k->sync, &pos, 1);
                if (h->audio) AudioWaitPosition(h, pos, resets);
                // Set after a reset too, so whoever waits for the sync point is released.
                h->sync_event.set();
                break;
            }
            case SYNC_VISUAL: {
                // The record pointer travels as two words (low, high) after two zero words.
                uint32_t raw[4];
                PipeRead(k->sync, raw, 4);
                const uint64_t ptr = uint64_t{raw[2]} | uint64_t{raw[3]} << 32;
                auto* rec = reinterpret_cast<VisualRecord*>(static_cast<uintptr_t>(ptr));
                if (!rec) break;
                uint32_t tick = 0;
                // Position 0 would count as reached before the device has played anything, so it
                // waits for 1.
                if (h->audio) tick = AudioWaitPosition(h, rec->position ? rec->position : 1, resets);
                // The tick travels in the code argument. The detail holds the class in the low
                // byte and the duration from bit 16 up: class 5 and 80 ms give 5242885.
                if (!reset_came(h, resets))
                    TtsNotify(h, h->message_ids[MSG_VISUAL], static_cast<int32_t>(tick),
                              static_cast<intptr_t>((rec->visual_class & 0xFF) | (rec->duration_ms << 16)));
                // Freed whether or not the notification went out.
                delete rec;
                break;
            }
            default:
                break;
            }
        }
    } catch (const TtsTaskExit& e) {
        return e.code;
    }
}

// Queues a visual record for a phoneme that begins at the given output position.
void TtsQueueVisual(TtsHandle* h, uint32_t position, uint32_t phoneme, uint32_t duration_ms, int32_t visual_class) {
    auto* rec = new VisualRecord{position, 0, phoneme, duration_ms, 0, visual_class};
    const uint64_t ptr = reinterpret_cast<uintptr_t>(rec);
    // One write carries the kind and the four words that SyncThreadMain reads after it. Ownership
    // of the record goes with them.
    const uint32_t msg[5] = {SYNC_VISUAL, 0, 0, static_cast<uint32_t>(ptr), static_cast<uint32_t>(ptr >> 32)};
    PipeWrite(h->kernel->sync, msg, 5);
}

void SyncPipeDiscard(TtsHandle* h) {
    TtsPipe* p = h->kernel->sync;
    if (!p) return;
    p->state = 0;   // its reader has ended; read what it left
    uint32_t kind = 0;
    // A timeout of 0 takes what is there without waiting for more.
    while (PipeReadTimed(p, &kind, 1, 0)) {
        if (kind == SYNC_VISUAL) {
            uint32_t raw[4];
            if (!PipeReadTimed(p, raw, 4, 0)) break;
            delete reinterpret_cast<VisualRecord*>(static_cast<uintptr_t>(uint64_t{raw[2]} | uint64_t{raw[3]} << 32));
        }
    }
}

// ------------------------------------------------------------------ the hidden window

namespace {
std::mutex g_windows_mutex;
std::map<plat::HWND, TtsHandle*>& windows() {
    // Not destroyed at exit, so a window thread that is still running then finds the map intact.
    // Callers hold g_windows_mutex.
    static auto* m = new std::map<plat::HWND, TtsHandle*>;
    return *m;
}

TtsHandle* handle_of(plat::HWND hwnd) {
    std::lock_guard lk(g_windows_mutex);
    auto it = windows().find(hwnd);
    return it == windows().end() ? nullptr : it->second;
}

plat::LRESULT TtsWindowProc(plat::HWND hwnd, uint32_t msg, plat::WPARAM wp, plat::LPARAM lp) {
    switch (msg) {
    case plat::WM_CREATE: return 0;
    case plat::WM_DESTROY: plat::post_quit_message(0); return 0;
    case kTtsMsgText: {
        // The message owns the request. If the window is not in the map, it is freed here;
        // otherwise TtsHandleTextRequest frees it.
        auto* req = reinterpret_cast<TtsTextRequest*>(lp);
        if (TtsHandle* h = handle_of(hwnd))
            TtsHandleTextRequest(h, req);
        else if (req) {
            delete[] req->text;
            delete req;
        }
        return 1;
    }
    case kTtsMsgDestroy:
        // Forgotten first, so a text message that still arrives finds no handle. Destroying the
        // window then brings WM_DESTROY, whose quit message ends the loop in TtsWindowThreadMain.
        TtsWindowForget(hwnd);
        plat::destroy_window(hwnd);
        return 0;
    default: return plat::def_window_proc(hwnd, msg, wp, lp);
    }
}
}  // namespace

// The handle's address makes the name differ between live instances: address 0x1A2B gives
// TextToSpeechWndClass_00001A2B.
std::string TtsWindowClassName(TtsHandle* h) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s_%08" PRIXPTR, "TextToSpeechWndClass", reinterpret_cast<uintptr_t>(h));
    return buf;
}

void TtsWindowForget(plat::HWND hwnd) {
    std::lock_guard lk(g_windows_mutex);
    windows().erase(hwnd);
}

int TtsWindowThreadMain(TtsHandle* h) {
    const std::string cls = TtsWindowClassName(h);
    plat::register_class(cls, TtsWindowProc);   // a class left from an earlier instance is the same
    plat::HWND w = plat::create_window(cls, "TextToSpeech Output, v1.0", 0, 0, 0, 0, 0);
    if (!w) return 1;
    {
        // The map entry and h->window must be in place before ready is set, since text may be sent
        // as soon as a waiter wakes.
        std::lock_guard lk(g_windows_mutex);
        windows()[w] = h;
    }
    plat::show_window(w, plat::SW_HIDE);
    h->window = w;
    h->ready.set();
    plat::Msg m;
    int code = 0;
    TtsResetSeen seen;
    for (;;) {
        TtsResetCheck(h->kernel, TtsTask::Window, seen);
        const int r = plat::get_message(&m);
        if (r == 0) {
            code = static_cast<int>(m.wParam);
            break;
        }
        plat::dispatch_message(m);
    }
    // Text requests still queued are freed.
    while (plat::peek_message(&m, true)) {
        if (m.message == kTtsMsgText) {
            auto* req = reinterpret_cast<TtsTextRequest*>(m.lParam);
            if (req) {
                delete[] req->text;
                delete req;
            }
        }
    }
    return code;
}

void TtsHandleTextRequest(TtsHandle* h, TtsTextRequest* req) {
    if (!req) return;
    TtsKernel* k = h->kernel;
    bool drop;
    {
        std::lock_guard lk(h->sequence_lock);
        // Requests numbered up to the last reset belong to dropped text. They skip the pipe but
        // still go through the counting below.
        drop = req->sequence <= h->reset_sequence;
    }
    if (!drop) {
        uint32_t off = 0;
        // Looks for a reset between pieces of 16. The loop leaves 1 to 16 for the last write:
        // length 40 goes as 16, 16 and 8, and length 16 in one piece.
        while (req->length - off > 16 && !k->discarding()) {
            PipeWrite(k->text_to_cmd, req->text + off, 16);
            off += 16;
        }
        if (!k->discarding() && req->length - off > 0) PipeWrite(k->text_to_cmd, req->text + off, req->length - off);
    }
    {
        std::lock_guard lk(h->queue_lock);
        // The full length comes off even if the text was dropped or cut short.
        h->bytes_queued -= req->length;
    }
    {
        // The consumed number never goes back, even for a stale request handled late.
        std::lock_guard lk(h->consumed_lock);
        // The signed difference survives wraparound: 2 after 0xFFFFFFFF is a difference of 3 and
        // counts as newer.
        if (static_cast<int32_t>(req->sequence - h->last_consumed) > 0) h->last_consumed = req->sequence;
    }
    // Woken after last_consumed and bytes_queued are updated, so the watchers see the new values.
    for (PipeWatch* w : {&k->consumed_watch, &k->idle_watch})
        if (w->watchers.load() != 0) w->event.set();
    delete[] req->text;
    delete req;
}

}  // namespace tts
