// The speech queue and its pump: an 8-entry ring of speech requests (at most seven wait),
// taken one at a time by the pump, which hands whole utterances to the running synthesizer
// with the built-in engine's voice prefix and index marks, and starts again when the
// synthesizer reports the end of an utterance.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "Digspch.h"
#include "device/board.h"
#include "frame/buffer.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "device/io.h"
#include "device/tones.h"
#include "mp3player.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "speech.h"
#include "speech_internal.h"
#include "synth.h"
#include "tts/tts.h"
#include "ui/display.h"
#include "ui/menu.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

constinit SynthState synthState;
// The block the pump took last.
static SpeechBlock crntsp;

namespace {

constexpr int kRing = 8;
SpeechBlock SpeechQueue[kRing];
uint8_t QueueWrite = 0, QueueRead = 0;
std::atomic<int32_t> SpeechBusy{0};

// The text handed to the synthesizer: prefix, start mark and a text of up to a large scratch
// buffer (8192 bytes), and room for the Euro rewrite's longer words.
char decbuf[kDecbufSize];

// Every SpeechStop starts a new generation. The built-in engine's index marks travel through
// the main window's message queue, so marks posted before a stop can still arrive after it;
// the stop posts a fence behind them, and marks are only acted on once the fence of the
// current generation has come through.
std::atomic<uint32_t> StopGeneration{0};
std::atomic<BackEndSpeak> BackEndSpeakHook{nullptr};
std::atomic<uint32_t> FenceSeen{0};

// The built-in engine waits on the program clock: its reset for its tasks and its sound
// device, its Speak for a reset to end. Nobody waits for it while holding ProgramLock, which
// every thread wants now and then (the touch path, the timers, the test driver): a stop or a
// text that comes under that lock leaves the engine's part to the main window's thread (asked
// by TtsIndexMessage with kCatchUp), or to the next text handed over outside the lock, which
// catches up first. Nothing of it overtakes: the reset comes before the texts given after the
// stop, and those in their order.
//
// The stop generation the engine was last reset for (under BuiltinHandleLock).
std::atomic<uint32_t> ResetGeneration{0};
// Texts handed over under ProgramLock and not yet given to the engine. A stop drops them with
// the rest of what was spoken before it, and counts its generation under the same lock.
struct HeldText {
    std::u16string text;
    uint32_t flags = 0;
};
std::mutex HeldLock;
std::deque<HeldText> HeldTexts;
// Fences are -generation and marks are not negative: neither is ever this value.
constexpr intptr_t kCatchUp = INTPTR_MIN;

bool queue_empty() { return QueueWrite == QueueRead; }
bool queue_full() { return ((QueueWrite + 1) & (kRing - 1)) == QueueRead; }

// A text for the trace: printable ASCII as it is, everything else (and '"' and '\') as \xHH.
std::string escaped(const char* text, size_t n) {
    return plat::trace_quoted(std::string_view(text, n), {.hex_quotes = true});
}

void trace_put(const SpeechBlock& b) {
    if (!plat::trace_enabled()) return;
    std::string text;
    if (!(b.flags & SB_TEXT)) {
        char head[2] = {static_cast<char>(b.blk.type), 0};
        text = escaped(head, 1) + escaped(reinterpret_cast<const char*>(b.blk.ch), std::min<size_t>(b.length, 6));
    } else if (b.flags & SB_POINTER) {
        if (b.buf.sptr) text = escaped(b.buf.sptr, strnlen(b.buf.sptr, frame::BufCapacity(b.buf.sptr) ? frame::BufCapacity(b.buf.sptr) : 8192));
    } else {
        text = escaped(reinterpret_cast<const char*>(b.blk.ch), strnlen(reinterpret_cast<const char*>(b.blk.ch), std::min<size_t>(b.length, 6)));
    }
    char head[40];
    snprintf(head, sizeof head, "speech put 0x%02X \"", b.flags);
    plat::trace_line(head + text + "\"");
}

void trace_pump(const char* text) {
    if (!plat::trace_enabled()) return;
    char head[40];
    snprintf(head, sizeof head, "speech pump %d \"", synthState.ActiveSynth);
    plat::trace_line(head + escaped(text, strlen(text)) + "\"");
}

void give_back(SpeechBlock& b) {
    if ((b.flags & SB_TEXT) && (b.flags & SB_POINTER) && b.buf.sptr) frame::BufFree(&b.buf.sptr);
}

std::u16string widened(const char* text) {
    const size_t n = strlen(text);
    std::u16string wide(n, u'\0');
    for (size_t i = 0; i < n; ++i) wide[i] = static_cast<uint8_t>(text[i]);
    return wide;
}

// Resets the engine for the stops made since its last reset: its phoneme input and the user's
// voice come back, and a fence goes behind the marks it sent before the reset.
void reset_for(uint32_t gen) {
    if (BuiltinHandle) {
        plat::trace("speech", "engine reset");
        tts::TextToSpeechReset(BuiltinHandle, 1);
        tts::TextToSpeechSpeakA(BuiltinHandle, kPhonemeInputOn, tts::TTS_FORCE);
        UserVoiceRestore();
    }
    ResetGeneration = gen;
    // Marks the engine sent before the reset may still wait in the window's queue: a fence
    // behind them tells SpeechNotify where the new generation begins.
    if (!frame::hMainWnd || !frame::TtsIndexMessage ||
        !plat::post_message(frame::hMainWnd, frame::TtsIndexMessage, 0, -static_cast<plat::LPARAM>(gen)))
        FenceSeen = gen;
}

// Under BuiltinHandleLock, outside ProgramLock: the reset a stop left owed, then the texts held
// since, each after the reset of the stops made before it was taken.
void catch_up() {
    for (;;) {
        HeldText held;
        bool have = false;
        uint32_t gen;
        {
            std::lock_guard lk(HeldLock);
            gen = StopGeneration.load();
            if (!HeldTexts.empty()) {
                held = std::move(HeldTexts.front());
                HeldTexts.pop_front();
                have = true;
            }
        }
        if (ResetGeneration.load() != gen) reset_for(gen);
        if (!have) return;
        if (BuiltinHandle) tts::TextToSpeechSpeak(BuiltinHandle, held.text.c_str(), held.flags);
    }
}

void catch_up_now() {
    std::lock_guard<plat::RecursiveLock> lock(BuiltinHandleLock());
    catch_up();
}

// Under ProgramLock: asks the main window's thread to catch up. Without a main window there is
// no other thread to ask, and it is done here.
void ask_catch_up() {
    if (!frame::hMainWnd || !frame::TtsIndexMessage ||
        !plat::post_message(frame::hMainWnd, frame::TtsIndexMessage, 0, kCatchUp))
        catch_up_now();
}

// Hands one text to the built-in engine (force: the clause ends with the text).
void builtin_speak(const char* text, uint32_t flags) {
    trace_pump(text);
    if (frame::ProgramLock.held_by_me()) {
        // The text goes straight on only when nothing is owed and nobody else is at the engine.
        std::unique_lock<plat::RecursiveLock> lock(BuiltinHandleLock(), std::try_to_lock);
        bool now = false;
        {
            std::lock_guard lk(HeldLock);
            now = lock.owns_lock() && HeldTexts.empty() && ResetGeneration.load() == StopGeneration.load();
            if (!now) HeldTexts.push_back({widened(text), flags});
        }
        if (now) {
            if (BuiltinHandle) tts::TextToSpeechSpeak(BuiltinHandle, widened(text).c_str(), flags);
            return;
        }
        if (lock.owns_lock()) lock.unlock();
        ask_catch_up();
        return;
    }
    std::lock_guard<plat::RecursiveLock> lock(BuiltinHandleLock());
    catch_up();
    if (!BuiltinHandle) return;
    tts::TextToSpeechSpeak(BuiltinHandle, widened(text).c_str(), flags);
}

// Builds decbuf from crntsp (a text block): the voice prefix and start mark for the built-in
// engine's first block, then the text. A text by pointer is taken whole up to its NUL: its
// length byte only holds the low 8 bits of its length.
void build_decbuf() {
    const int v = (crntsp.flags & SB_VOICE) >> 3;
    size_t at = 0;
    decbuf[0] = 0;
    if (synthState.ActiveSynth == 0 && (crntsp.flags & SB_FIRST)) {
        const int n = snprintf(decbuf, sizeof decbuf, "%.*s[:index mark 0%d][:sync]",
                               static_cast<int>(sizeof synthState.VoicePrefix[0]) - 1, synthState.VoicePrefix[v & 3], 1 + 2 * v);
        at = n > 0 ? static_cast<size_t>(n) : 0;
    }
    const size_t room = sizeof decbuf - 1 - at;
    size_t n = 0;
    if (crntsp.flags & SB_POINTER) {
        if (crntsp.buf.sptr) {
            const size_t cap = frame::BufCapacity(crntsp.buf.sptr);
            n = strnlen(crntsp.buf.sptr, std::min(room, cap ? cap : room));
            memcpy(decbuf + at, crntsp.buf.sptr, n);
            frame::BufFree(&crntsp.buf.sptr);
        }
    } else {
        n = strnlen(reinterpret_cast<const char*>(crntsp.blk.ch), std::min<size_t>(crntsp.length, 6));
        memcpy(decbuf + at, crntsp.blk.ch, n);
    }
    decbuf[at + n] = 0;
}

// The wait for room in the queue: the "Busy speaking!" panel, and the taps and switch presses
// that end the wait while it shows (they are not keys: what a person taps or presses then is
// taken to mean "stop talking").
class RoomWait {
public:
    RoomWait() = default;
    RoomWait(const RoomWait&) = delete;
    RoomWait& operator=(const RoomWait&) = delete;
    ~RoomWait() { Close(); }
    void Show() {
        if (panel_) return;
        panel_ = std::make_unique<ui::ProgressBox>(ui::TXT[ui::PROMPT_BUSY_SPEAKING], 0, ui::ProgressBox::MODE_MESSAGE);
        device::PressWaitOpen();
    }
    // Takes the panel down; true when a tap or switch press came.
    bool Close() {
        if (!panel_) return false;
        panel_.reset();
        return device::PressWaitClose();
    }

private:
    std::unique_ptr<ui::ProgressBox> panel_;
};

// The request is not queued, and everything queued and spoken before it stops.
int Abandon(RoomWait& wait, SpeechBlock& b) {
    SpeechStop();
    give_back(b);
    wait.Close();
    return -1;
}

}  // namespace

tts::TtsHandle* BuiltinHandle = nullptr;
plat::RecursiveLock& BuiltinHandleLock() {
    static auto* m = new plat::RecursiveLock;
    return *m;
}
// Raised while the queue waits for room ("Busy speaking!"): the idle work then composes no
// pending auditory prompt.
static std::atomic<int32_t> SpeechQueueWaiting{0};

int SpeechQueuePut(const SpeechBlock& block) {
    SpeechBlock b = block;
    if (ui::TestModeOn()) {
        give_back(b);
        return 1;
    }
    RoomWait wait;
    for (;;) {
        {
            frame::ProgramLockGuard guard;
            if (!queue_full()) break;
        }
        // The pump that makes room takes the program lock: a thread that holds it (a switch
        // press whose auditory prompt is spoken from the timer) would wait for ever. Its
        // block is not queued, as when the wait is abandoned, and the caller goes on.
        if (frame::ProgramLock.held_by_me()) {
            plat::trace("speech", "queue full under the program lock: 0x%02X not queued", b.flags);
            give_back(b);
            return 0;
        }
        wait.Show();
        // A keyboard character waiting abandons the wait; it stays in the input for the logic
        // loop, so typing on while the device talks loses nothing.
        const int key = ui::ReadInput(0);
        if (key == 0 && ui::KeyboardWord != 0) {
            // The character goes back to the mailbox, in front of anything typed after it.
            ui::MailboxPutBack(ui::KeyboardWord);
            ui::KeyboardWord = 0;
        }
        if (key == -1) {
            SpeechQueueWaiting = 1;
            device::IdleWork(1);
            SpeechQueueWaiting = 0;
        } else if (key > 0 && !(key & ui::KEY_RELEASE)) {
            // Any other key is dropped, with the error buzz.
            device::Rasp();
        }
        // A keyboard character, key code 0, a tap or a switch press: the request is abandoned
        // and all speech stops.
        if (key == 0 || device::PressWaitTaken()) return Abandon(wait, b);
    }
    // A tap or press that came as the room was made still stops the speech.
    if (wait.Close()) return Abandon(wait, b);
    trace_put(b);
    {
        frame::ProgramLockGuard guard;
        SpeechQueue[QueueWrite] = b;
        QueueWrite = (QueueWrite + 1) & (kRing - 1);
    }
    if (SpeechBusy.load()) return 1;
    device::PhoneMute(0, 0);
    // The music ducks for the speech that starts now: the block being put decides.
    Mp3SpeechPause(0, (b.flags & SB_PROMPT) ? 1 : 0);
    SpeechPump(0);
    return 1;
}

int SpeechQueueText(char* text) {
    SpeechBlock b;
    b.flags = SB_LAST | SB_POINTER | SB_TEXT | SB_FIRST;
    b.length = static_cast<uint8_t>(text ? strlen(text) & 255 : 0);
    b.buf.sptr = text;
    if (!text) return -1;
    return SpeechQueuePut(b);
}

int SpeechQueueChar(int c) {
    c &= 0xFF;
    if (synthState.ActiveSynth == 0 && (c == '[' || c == 0xA0)) return c;
    if (synthState.ActiveSynth == 1 && (c == '#' || c == ' ' || c == '.' || c == '!' || c == '?')) return c;
    SpeechBlock b;
    b.flags = SB_LAST | SB_TEXT | SB_FIRST;
    b.length = 1;
    b.blk.ch[0] = static_cast<uint8_t>(c);
    return SpeechQueuePut(b);
}

int SpeechQueueRecording(const uint8_t* codes, int numcodes, int type) {
    if (numcodes < 0 || numcodes > static_cast<int>(sizeof crntsp.blk.ch) || (numcodes > 0 && !codes)) {
        frame::AssertFailed("numcodes <= sizeof(spblk.blk.ch)", __FILE__, __LINE__);
        return -1;
    }
    SpeechBlock b;
    b.flags = 0;
    b.length = static_cast<uint8_t>(numcodes);
    b.blk.type = static_cast<uint8_t>(type);
    if (numcodes > 0) memcpy(b.blk.ch, codes, static_cast<size_t>(numcodes));
    return SpeechQueuePut(b);
}

void SpeechPump(int resume) {
    if (resume) plat::trace("speech", "resume");   // an utterance or a recording has ended
    for (;;) {
        {
            frame::ProgramLockGuard guard;
            if (queue_empty()) {
                SpeechBusy = 0;
                if (resume == 0) return;
                device::AudioPathOff(3, 3);
                device::PhoneMute(1, 0);
                Mp3SpeechPause(1, 0);
                return;
            }
            SpeechBusy = 1;
            crntsp = SpeechQueue[QueueRead];
            SpeechQueue[QueueRead] = SpeechBlock{};
            QueueRead = (QueueRead + 1) & (kRing - 1);
        }
        if ((crntsp.flags & SB_TEXT) && (crntsp.flags & SB_POINTER) && !crntsp.buf.sptr)
            frame::AssertFailed("!crntsp.buf.buffer || crntsp.buf.sptr", __FILE__, __LINE__);

        if (!(crntsp.flags & SB_TEXT)) {
            device::AudioPathOn((crntsp.flags & SB_PROMPT) ? 2 : 3, 2);
            if (RspPlay(crntsp)) return;
            resume = 1;
            continue;
        }
        if (crntsp.flags & SB_PROMPT) TellPromptState(3, false);
        build_decbuf();
        synthState.SpeechState = 0;
        ExpandEuroSign(decbuf, sizeof decbuf);

        const int first = (crntsp.flags & SB_FIRST) ? 1 : 0;
        const int last = (crntsp.flags & SB_LAST) ? 1 : 0;
        const int v = (crntsp.flags & SB_VOICE) >> 3;
        // 0 from a back end: nothing will report the end of this utterance (no voices, no
        // server, or a server given up), so the pump takes the next block itself.
        int taken = 1;
        if (synthState.ActiveSynth == 1 || synthState.ActiveSynth == 2) {
            trace_pump(decbuf);
            if (const BackEndSpeak hook = BackEndSpeakHook.load()) taken = hook(synthState.ActiveSynth, decbuf, first, last, v);
            else if (synthState.ActiveSynth == 1) taken = SapiSpeak(decbuf, first, last);
            else taken = AcapelaSpeak(decbuf, first, last, v);
        } else if (synthState.ActiveSynth == 0) {
            if (strlen(decbuf) >= 512)
                frame::AssertFailed("\"Speech too long.\" && (strlen((char *)decbuf) < 512)", __FILE__, __LINE__);
            builtin_speak(decbuf, 0);
        } else {
            // No synthesizer runs: the block is dropped and the next one taken.
            resume = 1;
            continue;
        }
        if (!last) {
            resume = 0;
            continue;
        }
        if (synthState.ActiveSynth != 0) {
            if (taken > 0) return;
            plat::trace("speech", "unheard");
            resume = 1;
            continue;
        }
        char blanks[81];
        memset(blanks, ' ', 80);
        blanks[80] = 0;
        for (int i = 0; i < 3; ++i) builtin_speak(blanks, 0);
        char mark[32];
        snprintf(mark, sizeof mark, "\x0B[:index mark 0%d]\x0B", 2 + 2 * v);
        builtin_speak(mark, tts::TTS_FORCE);
        return;
    }
}

namespace {

bool stale_notification() { return FenceSeen.load() != StopGeneration.load(); }

void started(bool prompt, bool builtin) {
    if (!prompt) {
        device::AudioPathOn(3, 1);
        synthState.SpeechState = 1;
    } else {
        if (builtin) {
            device::AudioPathOff(1, 1);
            device::AudioPathOn(2, 1);
        } else {
            device::AudioPathOn(2, 1);
            device::AudioPathOff(1, 1);
        }
        synthState.SpeechState = 3;
    }
}

void finished(bool prompt) {
    if (prompt) {
        if (auto* ended = synthState.prompts.ended.load()) ended();
        synthState.SpeechState = 4;
    } else {
        synthState.SpeechState = 2;
    }
    SpeechPump(1);
}

}  // namespace

void SpeechNotify(intptr_t mark) {
    if (mark == kCatchUp) {
        // A message loop run under ProgramLock leaves it to the next text handed over.
        if (!frame::ProgramLock.held_by_me()) catch_up_now();
        return;
    }
    if (mark < 0) {
        // The fence a stop posted behind the marks the engine had already sent.
        FenceSeen = static_cast<uint32_t>(-mark);
        return;
    }
    plat::trace("speech", "notify %ld", static_cast<long>(mark));
    if (stale_notification()) return;
    switch (mark) {
    case 1: started(false, true); break;
    case 3: started(true, true); break;
    case 2:
        if (SpeechBusy.load()) finished(false);
        break;
    case 4:
        if (SpeechBusy.load()) finished(true);
        break;
    default: break;
    }
}

void SynthStarted() { started((crntsp.flags & SB_PROMPT) != 0, false); }

void SynthFinished() {
    if (!SpeechBusy.load()) {
        // Speech spoken beside the queue (the SAPI voices' warm-up prompt) ends without a
        // pump; its end still moves the state on for whoever waits for it.
        int state = 1;
        if (!synthState.SpeechState.compare_exchange_strong(state, 2)) {
            state = 3;
            synthState.SpeechState.compare_exchange_strong(state, 4);
        }
        return;
    }
    finished(synthState.SpeechState == 3);
}

void TellPromptState(int state, bool refused) {
    if (auto* tell = synthState.prompts.state.load()) tell(state, refused);
}

void SpeechStop() {
    plat::trace("speech", "stop");
    device::AudioPathOff(3, 3);
    SpeechBusy = 0;
    synthState.SpeechState = 0;
    RspPlayStop();
    {
        frame::ProgramLockGuard guard;
        for (uint8_t i = QueueRead; i != QueueWrite; i = (i + 1) & (kRing - 1)) {
            give_back(SpeechQueue[i]);
            SpeechQueue[i] = SpeechBlock{};
        }
        QueueRead = QueueWrite;
    }
    switch (synthState.ActiveSynth) {
    case 1: SapiStop(); break;
    case 2: AcapelaStop(); break;
    case 0:
        // The engine's marks are stale from here until the fence of the reset comes through.
        {
            std::lock_guard lk(HeldLock);
            HeldTexts.clear();
            StopGeneration.fetch_add(1);
        }
        if (frame::ProgramLock.held_by_me())
            ask_catch_up();
        else
            catch_up_now();
        break;
    default: break;
    }
    SpeechCompositionStop();
    TellPromptState(0, false);
    synthState.SpeechState = 0;
    device::PhoneMute(1, 0);
    Mp3SpeechPause(1, 0);
}

int SpeechQueueCount() {
    frame::ProgramLockGuard guard;
    return (QueueWrite - QueueRead) & (kRing - 1);
}

bool SpeechIsBusy() { return SpeechBusy.load() != 0; }

void SetBackEndSpeakForTest(BackEndSpeak speak) { BackEndSpeakHook = speak; }

void SpeechQueueReset() {
    // A recording still playing pumps the queue from its own thread when it ends: it is
    // stopped and waited for first, so that nothing pumps beside the reset or after it.
    RspPlayStop();
    RspWaitIdle(5000);
    frame::ProgramLockGuard guard;
    for (uint8_t i = QueueRead; i != QueueWrite; i = (i + 1) & (kRing - 1)) give_back(SpeechQueue[i]);
    for (auto& b : SpeechQueue) b = SpeechBlock{};
    QueueRead = QueueWrite = 0;
    SpeechBusy = 0;
    synthState.SpeechState = 0;
    crntsp = SpeechBlock{};
    {
        std::lock_guard lk(HeldLock);
        HeldTexts.clear();
        FenceSeen = StopGeneration.load();
        ResetGeneration = StopGeneration.load();
    }
    SpeechCompositionStop();
}

}  // namespace speech
