// The SAPI back end: the voices installed for the speech library (espeak-ng), driven from
// one speaking thread of their own.
//
// The rest of the program reaches the thread only by thread messages (speak, stop, select a
// voice, rate and volume). The thread synthesises each utterance with the library's
// synchronous call, hands the samples to the platform's wave output as they come, and
// reports the start of playback ("started": the first block handed to the wave output) and
// its end ("finished": the utterance's last block played) to the speech queue.
//
// Voices: the installed espeak-ng voices, at most 15, in this order, so that the default
// SapiMainVoice (3) is US English:
//   0 English (Scotland), 1 English (Received Pronunciation), 2 English (Caribbean),
//   3 English (America), 4 English (Great Britain), 5 German, 6 French (France),
//   7 Spanish (Spain), 8 Spanish (Latin America), 9 Italian, 10 Portuguese (Brazil),
//   11 Dutch, 12 Polish, 13 Czech, 14 Croatian.
// A voice of this list that is not installed gives its place to the next installed voice
// not in the list (in the library's order), so that the places after it keep their voices;
// when fewer than 15 are found the other installed voices fill the list. Names are the
// library's voice names with blanks for underscores and the part in parentheses on a
// second line ("English\n(America)"), at most 39 characters.
//
// There are no SAPI 4 engines on this platform and no vendor voices to register.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "frame/Settings.h"
#include "device/board.h"
#include "frame/crt.h"
#include "frame/timers.h"
#include "platform/audio.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "platform/window.h"
#include "synth.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

const int SapiRateTable[10] = {-7, -5, -3, -2, -1, 0, 1, 2, 3, 4};

int SapiWordsPerMinute(int sapi_rate) {
    sapi_rate = std::clamp(sapi_rate, -10, 10);
    return static_cast<int>(std::lround(175.0 * std::pow(3.0, sapi_rate / 10.0)));
}

namespace {

constexpr int kMaxVoices = 15;
constexpr int kNameSize = 40;
// A block of samples came back from the wave output (lParam: the block).
constexpr uint32_t SAPI_MSG_BLOCK_DONE = 1073;
// Milliseconds of sound in each block the library hands over.
constexpr int kChunkMs = 40;
// The longest utterance handed to the library, in characters.
constexpr size_t kMaxUtterance = 32768;

// The device's order of voices, by the library's language tags.
constexpr const char* kVoiceOrder[kMaxVoices] = {
    "en-gb-scotland", "en-gb-x-rp", "en-029", "en-us", "en-gb", "de",    "fr-fr", "es",
    "es-419",         "it",         "pt-br",  "nl",    "pl",    "cs",    "hr",
};

struct SapiVoice {
    char name[kNameSize] = {};
    std::string identifier;
};

struct Utterance {
    uint32_t generation = 0;
    int outstanding = 0;       // blocks handed to the wave output and not back yet
    bool synthesized = false;  // the library has delivered all its samples
    bool started = false;
    bool finished = false;
};

struct Block {
    plat::WaveHeader header;
    std::vector<int16_t> samples;
    std::shared_ptr<Utterance> utterance;
};

struct SapiState {
    // The voice list, written by the speaking thread before it reports ready.
    SapiVoice voices[kMaxVoices];
    std::atomic<int> count{0};

    std::unique_ptr<plat::Thread> thread;
    std::atomic<uint32_t> thread_id{0};
    plat::Event ready{false, false};

    // The utterance being assembled from the pump's blocks. The lock is the platform's: its
    // holder may report a fault, which on the logic thread waits for the user on the program clock.
    plat::RecursiveLock pending_lock;
    std::u16string pending;
    bool pending_open = false;

    // Raised by every stop: utterances of an older generation are dropped unheard and report
    // nothing.
    std::atomic<uint32_t> generation{0};
    std::atomic<SapiNotify> started{nullptr};
    std::atomic<SapiNotify> finished{nullptr};

    // Speaking thread only.
    plat::WaveOut* wave = nullptr;
    int sample_rate = 22050;
    std::shared_ptr<Utterance> current;
    std::set<Block*> blocks;
    int rate_index = 5;
    int volume = 10;
};

SapiState& S() {
    static auto* s = new SapiState;
    return *s;
}

bool OnSpeakingThread() { return S().thread_id != 0 && plat::current_thread_id() == S().thread_id; }

void NotifyStarted() {
    SapiNotify f = S().started.load();
    if (f) f();
    else SynthStarted();
}

void NotifyFinished() {
    SapiNotify f = S().finished.load();
    if (f) f();
    else SynthFinished();
}

// ------------------------------------------------------------------ texts

// The Latin-1 text of a screen prompt, widened.
std::u16string Widen(const char* text) {
    std::u16string w;
    for (const char* p = text ? text : ""; *p; ++p) w.push_back(static_cast<unsigned char>(*p));
    return w;
}

// The program's codes for the Central European letters with caron and acute.
char16_t MapChar(char16_t c) {
    switch (c) {
    case 0x86: return 0x010C;
    case 0x87: return 0x010D;
    case 0x88: return 0x017D;
    case 0x89: return 0x017E;
    case 0x8A: return 0x0160;
    case 0x9A: return 0x0161;
    case 0xB2: return 0x0106;
    case 0xB3: return 0x0107;
    default: return c;
    }
}

std::string ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char16_t c : text) {
        const uint32_t u = c;
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back('?');   // no lone surrogates reach the library
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// A library voice name (UTF-8) as the device shows it: Latin-1, blanks for underscores, the
// part in parentheses on a second line, at most 39 characters.
void DisplayName(const std::string& utf8, char (&out)[kNameSize]) {
    std::string latin;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = b;
        size_t n = 1;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < utf8.size()) {
            cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            n = 2;
        } else if (b >= 0xE0) {
            cp = '?';
            n = b >= 0xF0 ? 4 : 3;
        } else if (b >= 0x80) {
            cp = '?';
        }
        i += n;
        if (cp == '_') cp = ' ';
        latin.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
    }
    const size_t paren = latin.find(" (");
    if (paren != std::string::npos) latin[paren] = '\n';
    const size_t len = std::min<size_t>(latin.size(), kNameSize - 1);
    std::memcpy(out, latin.data(), len);
    out[len] = '\0';
}

// ------------------------------------------------------------------ the wave output

void WaveCallback(plat::WaveOut*, uint32_t msg, uintptr_t, plat::WaveHeader* header) {
    // Only hands the news on: the speaking thread gives the block back and may report the end.
    if (msg == plat::WOM_DONE && header)
        plat::post_thread_message(S().thread_id, SAPI_MSG_BLOCK_DONE, 0, static_cast<plat::LPARAM>(header->user));
}

void CheckFinished(const std::shared_ptr<Utterance>& u) {
    if (!u->synthesized || u->outstanding > 0 || u->finished) return;
    u->finished = true;
    if (u->generation == S().generation.load()) NotifyFinished();
}

void StartedOnce(const std::shared_ptr<Utterance>& u) {
    if (u->started) return;
    u->started = true;
    if (u->generation == S().generation.load()) NotifyStarted();
}

// Hands one block of samples to the wave output.
void PlaySamples(const std::shared_ptr<Utterance>& u, const short* wav, int count) {
    auto& s = S();
    if (!s.wave || count <= 0) return;
    auto* b = new Block;
    b->samples.assign(wav, wav + count);
    b->utterance = u;
    b->header.data = b->samples.data();
    b->header.length = static_cast<uint32_t>(count * 2);
    b->header.user = reinterpret_cast<uintptr_t>(b);
    plat::wave_out_prepare_header(s.wave, &b->header);
    s.blocks.insert(b);
    ++u->outstanding;
    if (plat::wave_out_write(s.wave, &b->header) != plat::MMSYSERR_NOERROR) {
        --u->outstanding;
        s.blocks.erase(b);
        delete b;
        return;
    }
    StartedOnce(u);
}

void BlockDone(Block* b) {
    auto& s = S();
    if (s.blocks.erase(b) == 0) return;
    if (s.wave) plat::wave_out_unprepare_header(s.wave, &b->header);
    std::shared_ptr<Utterance> u = std::move(b->utterance);
    delete b;
    --u->outstanding;
    CheckFinished(u);
}

// The library's sample callback (synchronous mode: on the speaking thread, inside
// espeak_Synth). Returns 1 to abandon an utterance that a stop has overtaken.
int SynthCallback(short* wav, int count, espeak_EVENT*) {
    auto& s = S();
    const std::shared_ptr<Utterance>& u = s.current;
    if (!u) return 0;
    if (u->generation != s.generation.load()) return 1;
    if (wav && count > 0) PlaySamples(u, wav, count);
    return 0;
}

// ------------------------------------------------------------------ the speaking thread

bool LibraryStart() {
    static std::once_flag once;
    static int rate = -1;
    std::call_once(once, [] {
        rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kChunkMs, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) espeak_SetSynthCallback(SynthCallback);
    });
    if (rate <= 0) return false;
    S().sample_rate = rate;
    return true;
}

std::string ToLower(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

void EnumVoices() {
    auto& s = S();
    s.count = 0;
    std::vector<SapiVoiceInfo> installed;
    if (const espeak_VOICE** list = espeak_ListVoices(nullptr)) {
        for (; *list; ++list) {
            const espeak_VOICE* v = *list;
            if (!v->identifier || !v->name || !v->languages) continue;
            // Voices of the MBROLA synthesiser need a program this platform does not have.
            if (std::strncmp(v->identifier, "mb/", 3) == 0) continue;
            installed.push_back({v->languages + 1, v->name, v->identifier});
        }
    }
    const std::vector<SapiVoiceInfo> ordered = SapiOrderVoices(installed);
    int n = 0;
    for (const auto& v : ordered) {
        DisplayName(v.name, s.voices[n].name);
        s.voices[n].identifier = v.identifier;
        ++n;
    }
    s.count = n;
}

void ApplyRate() {
    auto& s = S();
    espeak_SetParameter(espeakRATE, SapiWordsPerMinute(SapiRateTable[s.rate_index]), 0);
    espeak_SetParameter(espeakVOLUME, s.volume * 10, 0);
}

void SelectVoiceHere(int index) {
    auto& s = S();
    const int count = s.count;
    if (count > 0) {
        index = std::clamp(index, 0, count - 1);
        if (espeak_SetVoiceByName(s.voices[index].identifier.c_str()) != EE_OK) {
            plat::message_box(ui::TXT[ui::PROMPT_VOICE_SWITCH_FAILED], "", plat::MB_OK);
        }
        ApplyRate();
    }
    s.ready.set();
}

void Speak(uint32_t generation, std::u16string* text) {
    auto& s = S();
    std::unique_ptr<std::u16string> owned(text);
    if (generation != s.generation.load()) return;   // stopped before it began
    const std::string utf8 = SapiLibraryText(std::move(*owned));
    auto u = std::make_shared<Utterance>();
    u->generation = generation;
    s.current = u;
    unsigned int id = 0;
    const espeak_ERROR r = espeak_Synth(utf8.c_str(), utf8.size() + 1, 0, POS_CHARACTER, 0,
                                        espeakCHARS_UTF8 | espeakSSML, &id, nullptr);
    s.current.reset();
    u->synthesized = true;
    if (r != EE_OK && !u->started) {
        // Nothing was heard: the queue goes on with its next block.
        u->finished = true;
        plat::trace("sapi", "speak failed %d", static_cast<int>(r));
        if (generation == s.generation.load()) SpeechPump(1);
        return;
    }
    // An utterance with nothing to hear still starts and ends, so that the queue goes on.
    StartedOnce(u);
    CheckFinished(u);
}

void StopHere() {
    auto& s = S();
    if (s.wave) plat::wave_out_reset(s.wave);
}

int SpeakingThread() {
    auto& s = S();
    plat::Msg msg;
    plat::peek_message(&msg, false);   // makes the thread's message queue
    s.thread_id = plat::current_thread_id();
    if (LibraryStart()) EnumVoices();
    const int count = s.count;
    if (count > 0 && frame::status.SapiMainVoice >= count) frame::IntSettingSet(frame::status.SapiMainVoice, count - 1);
    if (count == 0) {
        plat::trace("sapi", "no voices");
        s.thread_id = 0;
        plat::message_box(ui::TXT[ui::PROMPT_NO_VOICES_AVAILABLE], "", plat::MB_OK);
        s.ready.set();
        return 0;
    }
    if (plat::wave_out_open(&s.wave, plat::WAVE_MAPPER,
                            plat::wave_format_pcm(static_cast<uint32_t>(s.sample_rate), 1, 16), WaveCallback, 0) !=
        plat::MMSYSERR_NOERROR) {
        s.wave = nullptr;   // speech then ends as soon as it is synthesised, unheard
    }
    s.rate_index = std::clamp<int>(frame::status.SapiMainSpeed, 0, 9);
    s.volume = std::clamp<int>(frame::status.SapiMainVolume + 1, 0, 10);
    SelectVoiceHere(frame::status.SapiMainVoice);   // sets the ready event

    while (plat::get_message(&msg)) {
        switch (msg.message) {
        case SAPI_MSG_SPEAK:
            Speak(static_cast<uint32_t>(msg.wParam), reinterpret_cast<std::u16string*>(msg.lParam));
            break;
        case SAPI_MSG_STOP:
            StopHere();
            break;
        case SAPI_MSG_SELECT_VOICE:
            SelectVoiceHere(static_cast<int>(msg.lParam));
            break;
        case SAPI_MSG_RATE:
            s.rate_index = std::clamp<int>(static_cast<int>(msg.lParam & 0xFFFF), 0, 9);
            s.volume = std::clamp<int>(static_cast<int>((msg.lParam >> 16) & 0xFFFF), 0, 10);
            ApplyRate();
            break;
        case SAPI_MSG_BLOCK_DONE:
            BlockDone(reinterpret_cast<Block*>(msg.lParam));
            break;
        default:
            plat::translate_message(msg);
            plat::dispatch_message(msg);
            break;
        }
    }
    // Leaving: the device gives every block back, then they are freed here; texts still
    // waiting in the queue are freed with it.
    s.thread_id = 0;
    if (s.wave) {
        plat::wave_out_reset(s.wave);
        plat::wave_out_close(s.wave);
        s.wave = nullptr;
    }
    for (Block* b : s.blocks) delete b;
    s.blocks.clear();
    while (plat::peek_message(&msg, true)) {
        if (msg.message == SAPI_MSG_SPEAK) delete reinterpret_cast<std::u16string*>(msg.lParam);
    }
    return 0;
}

// Speaks the prompt "Please Wait..." once at start and waits for its start and its end (at
// most 10 s each), the audio chip's output stage being set up while it plays.
void WarmUp() {
    int timer = frame::TimerAlloc();
    if (timer < 0 || timer >= frame::TIMERS) return;
    const plat::Millis began = plat::now_ms();
    SapiSpeak(ui::TXT[ui::PROMPT_PLEASE_WAIT], 1, 1);
    frame::TimerStart(timer, 1000);
    // SpeechState is written by the notifications on the speaking thread.
    auto state = [] { return synthState.SpeechState.load(); };
    // The program clock bounds the waits too, for runs without the timer thread.
    plat::Millis limit = plat::now_ms() + 10000;
    auto expired = [&] { return frame::TimerExpired(timer) || plat::now_ms() >= limit; };
    while (state() != 1 && !expired()) plat::sleep_ms(10);
    device::FrameBusyFlag = 1;
    {
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        static const uint8_t kCodecInit[6] = {0xFF, 0xFF, 0x00, 0x00, 0xFE, 0x00};
        device::CodecBusWrite(0xD8, kCodecInit, 6);
    }
    frame::TimerStart(timer, 1000);
    limit = plat::now_ms() + 10000;
    while (state() == 1 && !expired()) plat::sleep_ms(10);
    device::FrameBusyFlag = 0;
    device::AudioSetRoute(0);
    frame::TimerFree(&timer);
    plat::trace("sapi", "warm-up %lld ms", static_cast<long long>(plat::now_ms() - began));
}

}  // namespace

std::u16string SapiRewriteBrackets(const std::u16string& text) {
    enum : uint8_t { Keep, Less, Greater };
    std::vector<uint8_t> rewrite(text.size(), Keep);
    long lt = -1, gt = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            if (lt >= 0) rewrite[static_cast<size_t>(lt)] = Less;
            if (gt >= 0) rewrite[static_cast<size_t>(gt)] = Greater;
            gt = -1;
            lt = static_cast<long>(i);
        } else if (text[i] == u'>') {
            if (lt >= 0) {
                lt = -1;   // a tag: both kept
            } else {
                if (gt >= 0) rewrite[static_cast<size_t>(gt)] = Greater;
                gt = static_cast<long>(i);
            }
        }
    }
    if (gt >= 0) rewrite[static_cast<size_t>(gt)] = Greater;
    else if (lt >= 0) rewrite[static_cast<size_t>(lt)] = Less;

    const std::u16string less = Widen(ui::TXT[ui::PROMPT_LESS_THAN]);
    const std::u16string greater = Widen(ui::TXT[ui::PROMPT_GREATER_THAN]);
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (rewrite[i] == Less) out += less;
        else if (rewrite[i] == Greater) out += greater;
        else out.push_back(text[i]);
    }
    return out;
}

std::string SapiLibraryText(std::u16string text) {
    for (char16_t& c : text) c = MapChar(c);
    return ToUtf8(text);
}

std::vector<SapiVoiceInfo> SapiOrderVoices(const std::vector<SapiVoiceInfo>& installed) {
    auto wanted = [](const SapiVoiceInfo& v) {
        const std::string lang = ToLower(v.language);
        return std::any_of(std::begin(kVoiceOrder), std::end(kVoiceOrder), [&](const char* t) { return lang == t; });
    };
    std::vector<const SapiVoiceInfo*> others;
    for (const auto& v : installed)
        if (!wanted(v)) others.push_back(&v);
    size_t next_other = 0;
    std::vector<SapiVoiceInfo> out;
    for (const char* tag : kVoiceOrder) {
        auto it = std::find_if(installed.begin(), installed.end(),
                               [&](const SapiVoiceInfo& v) { return ToLower(v.language) == tag; });
        if (it != installed.end()) out.push_back(*it);
        else if (next_other < others.size()) out.push_back(*others[next_other++]);
    }
    while (out.size() < static_cast<size_t>(kMaxVoices) && next_other < others.size())
        out.push_back(*others[next_other++]);
    return out;
}

void SapiSetNotifications(SapiNotify started, SapiNotify finished) {
    S().started = started;
    S().finished = finished;
}

void SapiStart() {
    auto& s = S();
    if (s.thread) return;
    s.ready.reset();
    s.thread = std::make_unique<plat::Thread>();
    if (!s.thread->start("sapi", [] { return SpeakingThread(); })) {
        s.thread.reset();
        return;
    }
    s.ready.wait(plat::kInfinite);
    plat::trace("sapi", "start %d voices", s.count.load());
    plat::wave_out_set_device_volume(plat::WAVE_MAPPER, 0xFFFFFFFF);
    if (s.thread_id != 0) WarmUp();
}

void SapiShutdown() {
    auto& s = S();
    if (!s.thread) return;
    // The thread takes its messages in order, so the stop is carried out before the quit;
    // the quit is posted at once rather than after a second's wait that the thread, which
    // only ends on the quit, would always use up.
    if (s.thread_id != 0) {
        SapiStop();
        plat::post_thread_message(s.thread_id, plat::WM_QUIT, 0, 0);
    }
    bool ended = !s.thread->running() && s.thread->join(0);
    for (int step = 0; step < 7 && !ended; ++step) ended = s.thread->join(1000);
    if (!ended) {
        frame::AssertFailed("\"Could not kill Sapi thread\" && FALSE", __FILE__, __LINE__);
        (void)s.thread.release();   // still running: left to end on its own
    }
    s.thread.reset();
    s.thread_id = 0;
    {
        std::lock_guard<plat::RecursiveLock> lk(s.pending_lock);
        s.pending.clear();
        s.pending_open = false;
    }
    plat::trace("sapi", "shutdown");
}

int SapiSpeak(const char* text, int first, int last) {
    auto& s = S();
    std::unique_ptr<std::u16string> whole;
    {
        std::lock_guard<plat::RecursiveLock> lk(s.pending_lock);
        if (first && s.pending_open) {
            // The last block of the previous utterance never came: its text is dropped.
            FRAME_CHECK(!(first && s.pending_open));
            s.pending.clear();
        }
        s.pending_open = true;
        const std::u16string block = Widen(text);
        if (s.pending.size() + block.size() > kMaxUtterance) {
            // An utterance longer than any the program composes: the excess is not spoken.
            if (s.pending.size() < kMaxUtterance) plat::trace("sapi", "text cut at %zu characters", kMaxUtterance);
            s.pending.append(block, 0, kMaxUtterance - std::min(kMaxUtterance, s.pending.size()));
        } else {
            s.pending += block;
        }
        if (!last) return 1;
        whole = std::make_unique<std::u16string>(SapiRewriteBrackets(s.pending));
        s.pending.clear();
        s.pending_open = false;
    }
    const uint32_t generation = s.generation.load();
    const uint32_t id = s.thread_id;
    if (id == 0 || !plat::post_thread_message(id, SAPI_MSG_SPEAK, generation,
                                              reinterpret_cast<plat::LPARAM>(whole.get()))) {
        // No speaking thread (no voices): nothing will report the end, so the queue goes on.
        return 0;
    }
    (void)whole.release();   // the thread owns it now
    return 1;
}

void SapiStop() {
    auto& s = S();
    ++s.generation;
    {
        std::lock_guard<plat::RecursiveLock> lk(s.pending_lock);
        s.pending.clear();
        s.pending_open = false;
    }
    if (s.thread_id != 0) plat::post_thread_message(s.thread_id, SAPI_MSG_STOP, 0, 0);
}

int SapiVoiceCount() { return S().count; }

int SapiListVoices() {
    auto& s = S();
    // A speaking thread lists them at its start and is then the library's only user.
    if (!s.thread && s.count == 0 && LibraryStart()) EnumVoices();
    return s.count;
}

const char* SapiVoiceName(int index) {
    auto& s = S();
    if (index < 0 || index >= s.count) return "";
    return s.voices[index].name;
}

void SapiSelectVoice(int index) {
    auto& s = S();
    plat::trace("sapi", "select voice %d", index);
    if (OnSpeakingThread()) {
        SelectVoiceHere(index);
        return;
    }
    const uint32_t id = s.thread_id;
    if (id == 0) return;
    s.ready.reset();
    if (plat::post_thread_message(id, SAPI_MSG_SELECT_VOICE, 0, index)) s.ready.wait(plat::kInfinite);
}

void SapiSetRate(int rate, int volume) {
    plat::trace("sapi", "rate %d volume %d", rate, volume);
    const uint32_t id = S().thread_id;
    if (id == 0) return;
    const auto low = static_cast<uint32_t>(std::clamp(rate, 0, 9));
    const auto high = static_cast<uint32_t>(std::clamp(volume, 0, 10));
    plat::post_thread_message(id, SAPI_MSG_RATE, 0, static_cast<plat::LPARAM>(low | high << 16));
}

}  // namespace speech
