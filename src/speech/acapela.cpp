// The speech server client: the program drives the server process with copy-data messages
// (0xACA7 to 0xACAC) and the server answers with its own (0xACAD to 0xACB2), which the main
// window hands to AcapelaNotify. Every reply is checked for its size and value before it is
// used: the server is a separate program and its messages are untrusted.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/audio.h"
#include "platform/companion.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "speech.h"
#include "synth.h"
#include "ui/prompts.h"
#include "ui/texts.h"

namespace speech {

namespace {

constexpr const char* kServerWindow = "AcapelaSrv";
constexpr const char* kServerProgram = "\\Storage Card\\Acapela\\acapelaSrv.exe";

// Host-time bounds of the waits for the server, which runs outside the program clock.
constexpr int kServerStartWaitMs = 5000;   // for a server just started to open its window
constexpr int kServerPollMs = 50;
constexpr int kReplyWaitMs = 2000;         // for the reply to one request
constexpr int kVoiceListWaitMs = 2000;     // for the voice list after the initialise request

// The link to the server; requests come from the logic thread and from wherever speech is
// stopped, so each takes its own reference under the lock.
std::mutex server_m;
std::shared_ptr<plat::CompanionLink> server;

std::shared_ptr<plat::CompanionLink> current_server() {
    std::lock_guard lk(server_m);
    return server;
}

void set_server(std::shared_ptr<plat::CompanionLink> link) {
    std::lock_guard lk(server_m);
    server = std::move(link);
}

// The voice list and the server's current voices, written by AcapelaNotify on the UI thread
// and read by the logic thread.
std::mutex voices_m;
int voice_count = 0;
bool voice_count_known = false;
std::vector<char> voice_names;   // voice_count slots of ACA_VOICE_NAME_SLOT bytes
int server_voice[2] = {-1, -1};

// The text of the utterance being collected, block by block. The lock is the platform's: its
// holder may report a fault, which on the logic thread waits for the user on the program clock.
plat::RecursiveLock text_m;
std::u16string pending_text;
bool text_pending = false;

uint32_t read_u32(const void* data) {
    const auto* p = static_cast<const uint8_t*>(data);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int names_filled_locked() {
    int n = 0;
    for (int i = 0; i < voice_count; ++i)
        if (voice_names[static_cast<size_t>(i) * ACA_VOICE_NAME_SLOT] != 0) ++n;
    return n;
}

void forget_server() { set_server(nullptr); }

// Waits (host time) for a server just started to listen.
void wait_for_server() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServerStartWaitMs);
    while (!current_server() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kServerPollMs));
        set_server(plat::companion_connect(kServerWindow, frame::hMainWnd));
    }
}

// Waits (host time) until the server has reported its voice count and as many names, or
// the bound runs out; what came by then is the voice list.
void wait_for_voice_list() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kVoiceListWaitMs);
    for (;;) {
        {
            std::lock_guard lk(voices_m);
            if (voice_count_known && names_filled_locked() >= voice_count) return;
        }
        if (!plat::companion_alive(current_server().get()) || std::chrono::steady_clock::now() >= deadline) return;
        plat::Msg m;
        plat::peek_message(&m, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

uint32_t AcapelaPackVoice(int speed, int pitch, int volume) {
    // The settings are stepped 0 to 9 in the menu; a larger stored value would spill into the
    // neighbouring field, so each is held to that range.
    speed = std::clamp(speed, 0, 9);
    pitch = std::clamp(pitch, 0, 9);
    volume = std::clamp(volume, 0, 9);
    return static_cast<uint32_t>(speed * 12 + 52) | static_cast<uint32_t>(pitch * 5 + 81) << 8 |
           static_cast<uint32_t>(volume * 6700 + 5000) << 16;
}

bool AcapelaSend(uint32_t code, const void* data, uint32_t size) {
    const auto link = current_server();
    if (!link) return false;
    plat::LRESULT result = 0;
    const bool ok = plat::companion_send(link.get(), code, data, size, kReplyWaitMs, &result);
    plat::trace("acapela", "send 0x%05X size %u%s", code, size, ok ? "" : " unanswered");
    if (!ok) {
        // A server that does not answer is given up; its requests would only wait again.
        std::lock_guard lk(server_m);
        if (server == link) server.reset();
    }
    return ok;
}

bool AcapelaConnected() { return current_server() != nullptr; }

bool AcapelaServerAvailable() {
    if (current_server() || plat::file_exists(kServerProgram)) return true;
    // A server that listens takes a connection; this one is closed again unused.
    return plat::companion_connect(kServerWindow, frame::hMainWnd) != nullptr;
}

int AcapelaVoiceCount() {
    std::lock_guard lk(voices_m);
    return voice_count;
}

std::string AcapelaVoiceName(int index) {
    std::lock_guard lk(voices_m);
    if (index < 0 || index >= voice_count) return {};
    return std::string(&voice_names[static_cast<size_t>(index) * ACA_VOICE_NAME_SLOT]);
}

int AcapelaServerVoice(int voice) {
    std::lock_guard lk(voices_m);
    return voice == 0 || voice == 1 ? server_voice[voice] : -1;
}

void AcapelaStart() {
    {
        std::lock_guard lk(voices_m);
        voice_count = 0;
        voice_count_known = false;
        voice_names.clear();
        server_voice[0] = server_voice[1] = -1;
    }
    {
        std::lock_guard<plat::RecursiveLock> lk(text_m);
        pending_text.clear();
        text_pending = false;
    }
    set_server(plat::companion_connect(kServerWindow, frame::hMainWnd));
    if (!current_server()) {
        // A device without the server program (or one that cannot run) has no voices: the box
        // below says so. The person chose this synthesizer in the voice menu; it is no fault of
        // the program.
        if (plat::process_start(kServerProgram))
            wait_for_server();
        else
            plat::trace("acapela", "server program not started");
    }
    if (current_server()) {
        // Initialised whether it was started here or already running: the server learns
        // where to send its replies and answers with its voice list.
        std::u16string cls;
        for (const char* p = frame::kAppClassName; *p; ++p) cls.push_back(static_cast<unsigned char>(*p));
        if (AcapelaSend(ACA_INIT, cls.c_str(), static_cast<uint32_t>((cls.size() + 1) * 2))) wait_for_voice_list();
    }
    const int count = AcapelaVoiceCount();
    if (count > 0) {
        if (frame::status.AcaMainVoice >= count) frame::IntSettingSet(frame::status.AcaMainVoice, count - 1);
        if (frame::status.AcaPromptVoice >= count) frame::IntSettingSet(frame::status.AcaPromptVoice, count - 1);
        plat::wave_out_set_device_volume(0, 0xFFFFFFFFu);
    } else {
        plat::trace("acapela", "no voices");
        // The platform's box: at start-up the device's own boxes cannot show yet.
        plat::message_box(ui::TXT[ui::PROMPT_NO_ACAPELA_VOICES], "", plat::MB_OK);
        AcapelaSend(ACA_SHUTDOWN, nullptr, 0);
        forget_server();
    }
}

void AcapelaShutdown() {
    {
        std::lock_guard lk(voices_m);
        voice_names.clear();
        voice_count = 0;
        voice_count_known = false;
    }
    {
        std::lock_guard<plat::RecursiveLock> lk(text_m);
        pending_text.clear();
        text_pending = false;
    }
    if (AcapelaSend(ACA_STOP, nullptr, 0)) AcapelaSend(ACA_SHUTDOWN, nullptr, 0);
    forget_server();
}

int AcapelaSpeak(const char* text, int first, int last, int voice) {
    std::unique_lock<plat::RecursiveLock> lk(text_m);
    if (first && text_pending) {
        // The last block of the previous utterance never came: its text is dropped rather
        // than spoken in front of this one.
        frame::AssertFailed("!(bStart && pBuf)", __FILE__, __LINE__);
        pending_text.clear();
    }
    text_pending = true;
    // The whole text travels in one message: what does not fit is not sent.
    constexpr size_t kMaxChars = plat::kCompanionMaxData / 2 - 1;
    for (const char* p = text ? text : ""; *p && pending_text.size() < kMaxChars; ++p)
        pending_text.push_back(static_cast<unsigned char>(*p));
    if (!last) return 1;
    const uint32_t code = ACA_SPEAK | static_cast<uint32_t>(voice & 1) << 16;
    const std::u16string whole = std::move(pending_text);
    pending_text.clear();
    text_pending = false;
    lk.unlock();
    const bool sent = AcapelaSend(code, whole.c_str(), static_cast<uint32_t>((whole.size() + 1) * 2));
    // Without a server nobody would report the end of this text: the pump goes on at once.
    return sent ? 1 : 0;
}

void AcapelaStop() {
    {
        std::lock_guard<plat::RecursiveLock> lk(text_m);
        pending_text.clear();
        text_pending = false;
    }
    AcapelaSend(ACA_STOP, nullptr, 0);
}

int AcapelaNotify(uintptr_t code, const void* data, uint32_t size) {
    const uint32_t c = static_cast<uint32_t>(code);
    const bool word = size == 4 && data != nullptr;
    switch (c) {
    case ACA_REPLY_STATE: {
        if (!word) break;
        const uint32_t state = read_u32(data);
        plat::trace("acapela", "notify state %u", state);
        if (state == 0)
            SynthStarted();
        else if (state == 1)
            SynthFinished();
        return 1;
    }
    case ACA_REPLY_COUNT: {
        if (!word) break;
        const uint32_t count = read_u32(data);
        if (count > ACA_MAX_VOICES) break;
        std::lock_guard lk(voices_m);
        voice_count = static_cast<int>(count);
        voice_count_known = true;
        voice_names.assign(static_cast<size_t>(count) * ACA_VOICE_NAME_SLOT, 0);
        plat::trace("acapela", "notify voices %u", count);
        return 1;
    }
    case ACA_REPLY_MAIN_VOICE:
    case ACA_REPLY_PROMPT_VOICE: {
        if (!word) break;
        const uint32_t index = read_u32(data);
        std::lock_guard lk(voices_m);
        if (index >= static_cast<uint32_t>(voice_count)) break;
        server_voice[c == ACA_REPLY_MAIN_VOICE ? 0 : 1] = static_cast<int>(index);
        plat::trace("acapela", "notify %s voice %u", c == ACA_REPLY_MAIN_VOICE ? "main" : "prompt", index);
        return 1;
    }
    case ACA_REPLY_NAME: {
        if (!data || size == 0) break;
        const auto* p = static_cast<const char*>(data);
        const void* nul = memchr(p, 0, size);
        if (!nul) break;   // a name must end within its message
        size_t len = static_cast<size_t>(static_cast<const char*>(nul) - p);
        if (len == 0) break;
        len = std::min<size_t>(len, ACA_VOICE_NAME_SLOT - 1);
        std::lock_guard lk(voices_m);
        for (int i = 0; i < voice_count; ++i) {
            char* slot = &voice_names[static_cast<size_t>(i) * ACA_VOICE_NAME_SLOT];
            if (slot[0] != 0) continue;
            for (size_t k = 0; k < len; ++k) {
                const unsigned char ch = static_cast<unsigned char>(p[k]);
                slot[k] = static_cast<char>(ch < 0x20 || ch == 0x7F ? ' ' : ch);
            }
            slot[len] = 0;
            plat::trace("acapela", "notify name %d \"%s\"", i, plat::trace_quoted(slot, {.latin1 = true}).c_str());
            return 1;
        }
        return 1;   // every slot filled: the name is dropped
    }
    default: break;
    }
    plat::trace("acapela", "ignored 0x%04X size %u", c, size);
    return 0;
}

}  // namespace speech
