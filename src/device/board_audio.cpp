// The audio route, the amplifiers, the backlight and the tone controls; the speech's path to
// the phone line.
#include <atomic>
#include <mutex>

#include "frame/Settings.h"
#include "board.h"
#include "comm/phone.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "frame/timers.h"
#include "tones.h"
#include "platform/board.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "ui/menu.h"

namespace device {

int32_t FrameBusyFlag = 0;

namespace {

// Chip codes by Volume or EarVolume (31 quietest), and the speaker level word's codes.
constexpr uint8_t kLevelA[21] = {31, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 7, 6, 5, 4, 3, 2, 1, 0};
constexpr uint8_t kLevelB[21] = {31, 30, 27, 25, 23, 21, 19, 17, 15, 13, 11, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
// Bass and treble codes by setting 0 to 9.
constexpr uint8_t kTone[10] = {0, 2, 4, 6, 7, 8, 9, 10, 11, 12};
// Backlight register values by Brightness 0 to 6.
constexpr uint8_t kBacklightVgx[7] = {1, 2, 3, 4, 5, 7, 9};
constexpr uint8_t kBacklightMain[7] = {0, 2, 3, 4, 5, 6, 7};

constexpr int kSpeakerAmp = 17, kEarphoneAmp = 3, kCodecReset = 27;
constexpr uint8_t kChipEarphone = 130, kChipTone = 132, kChipSpeaker = 216;

// The requester words are claimed and released by the logic, timer, speech and MP3 threads:
// atomics, so that no thread's bit is lost.
std::atomic<uint8_t> speaker_requesters{0}, earphone_requesters{0};
// Holds -1 until AudioPathInit gets a slot from TimerAlloc, so each use tests for a negative
// number first.
std::atomic<int> hold_timer{-1};
// The route that AudioSetRoute(0) brings back. Zero means none is kept, and route 3 is taken then.
std::atomic<int> saved_route{0};

// The parameter hi is the last valid index, not the table's length: 20 for the 21 level codes. A
// setting outside the table takes the nearest end.
int clamp_index(int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; }

// The path a request really uses: ExtSpeaker sends the speaker's sound to the earphone jack;
// without it the earphone is used only when it counts as in use.
int redirect(int path) {
    if (frame::status.ExtSpeaker) {
        // Paths 1 and 3 both become 2, so the speaker amplifier gets no request while ExtSpeaker
        // is set.
        if (path & 1) path = (path & ~1) | 2;
    } else if ((path & 2) && !EarphoneInUse()) {
        // Paths 2 and 3 both become 1, so a request for an earphone that is not in use is still
        // heard.
        path = (path & ~2) | 1;
    }
    return path;
}

void restart_hold_timer() {
    // The atomic is read once, so the number tested is the number restarted.
    const int t = hold_timer;
    if (t >= 0) frame::TimerRestart(t);
}

}  // namespace

bool EarphoneInUse() { return (frame::status.UseEarphone && frame::status.AudPrompts) || speech::playerFlags.bMp3Earphone; }

uint8_t SpeakerRequesters() { return speaker_requesters; }
uint8_t EarphoneRequesters() { return earphone_requesters; }

// Bit 1 of which is the speaker amplifier, bit 2 the earphone's. Test mode blocks only switching
// on; switching off works there too.
void AmpSwitch(int which, int on) {
    if (on) {
        if (ui::TestModeOn()) return;
        if (which & 1) SignalOn(kSpeakerAmp);
        if (which & 2) SignalOn(kEarphoneAmp);
    } else {
        // The earphone amplifier's entry of the signal table is empty; the speaker amplifier
        // goes off too when nobody uses it, so that it does not stay on until power-off.
        if (which & 2) SignalOff(kEarphoneAmp);
        if (which & 1) SignalOff(kSpeakerAmp);
    }
}

// Runs when the hold timer expires, and directly from AudioPathReroute. It looks at the requesters
// afresh, so an amplifier claimed in the meantime stays on.
void AmpHoldExpired() {
    if (speaker_requesters == 0) AmpSwitch(1, 0);
    if (earphone_requesters == 0) AmpSwitch(2, 0);
}

void AudioPathInit() {
    AmpSwitch(3, 0);
    speaker_requesters = 0;
    earphone_requesters = 0;
    // A repeated call keeps the slot it already has and only sets its time again.
    if (hold_timer < 0) hold_timer = frame::TimerAlloc();
    // 6000 units of 10 ms.
    if (hold_timer >= 0) frame::TimerSet(hold_timer, 6000, AmpHoldExpired);
}

void AudioPathOn(int path, int requester) {
    plat::trace("audio", "path on %d %d", path, requester);
    // The codec gets the path as requested, before redirect, because AudioSetRoute weighs
    // ExtSpeaker and the earphone itself. Requester 4 leaves the codec's route as it is.
    if (requester != 4) AudioSetRoute(path == 1 ? 1 : path == 2 ? 2 : 3);
    const int p = redirect(path);
    if (ui::TestModeOn()) {
        static const uint8_t kMute[6] = {0xFF, 0xFF, 0, 0, 0xFE, 0x01};
        std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
        CodecBusWrite(kChipSpeaker, kMute, 6);
    } else {
        // Stopped before the amplifier goes on: an expiry before the requester's bit is set below
        // would find nobody using the amplifier and switch it off again.
        if (hold_timer >= 0) frame::TimerStop(hold_timer);
        AmpSwitch(p, 1);
    }
    // The requester is a bit mask, noted in test mode too. A requester that asks twice still holds
    // one bit, so a single AudioPathOff releases it.
    const uint8_t r = static_cast<uint8_t>(requester);
    if (p & 1) speaker_requesters |= r;
    if (p & 2) earphone_requesters |= r;
}

void AudioPathOff(int path, int requester) {
    plat::trace("audio", "path off %d %d", path, requester);
    // The path is redirected by the settings of this moment, not those of the matching
    // AudioPathOn. AudioPathReroute moves the bits to the other word when a changed setting
    // redirects them.
    const int p = redirect(path);
    const uint8_t r = static_cast<uint8_t>(requester);
    if (p & 1) {
        // fetch_and returns the word as it was before, so the mask is applied again to get what is
        // left: from 5, requester 1 leaves 4, and the amplifier stays on.
        const uint8_t left = speaker_requesters.fetch_and(static_cast<uint8_t>(~r)) & static_cast<uint8_t>(~r);
        if (left == 0) {
            // With the earphone in use the speaker goes silent at once; otherwise its amplifier
            // stays on for the hold time, ready for the next sound.
            if (!frame::status.ExtSpeaker && EarphoneInUse())
                AmpSwitch(1, 0);
            else
                restart_hold_timer();
        }
    }
    if (p & 2) {
        const uint8_t left = earphone_requesters.fetch_and(static_cast<uint8_t>(~r)) & static_cast<uint8_t>(~r);
        if (left == 0) restart_hold_timer();
    }
}

void PhoneMute(int state, int flags) {
    // State 0 lets the speech through to the line, any other state keeps it off. Without a phone
    // object nothing happens.
    if (comm::pPhone) comm::pPhone->SpeechToLine(state == 0, flags != 0);
}

void AudioPathTakeSpeaker(int requester) {
    plat::trace("audio", "speaker taken %d", requester);
    speaker_requesters |= static_cast<uint8_t>(requester);
    // Drops every earphone requester, whoever set it; their later AudioPathOff finds the bit
    // already clear. The path is not redirected here, so ExtSpeaker has no say.
    earphone_requesters = 0;
    AmpSwitch(2, 0);
    AmpSwitch(1, 1);
}

void AudioPathReroute() {
    if (speaker_requesters && frame::status.ExtSpeaker) {
        AmpSwitch(2, 1);
        // exchange takes and clears the word in one step, so a bit that another thread sets is
        // either moved or still there afterwards.
        earphone_requesters |= speaker_requesters.exchange(0);
    }
    if (earphone_requesters && !frame::status.ExtSpeaker && !EarphoneInUse()) {
        AmpSwitch(1, 1);
        speaker_requesters |= earphone_requesters.exchange(0);
    }
    // Switches off at once the amplifier whose requesters have just moved away.
    AmpHoldExpired();
    if (hold_timer >= 0) {
        // In units of 10 ms: 2 seconds, or 10 ms when the earphone is in use without ExtSpeaker.
        // This replaces the minute set by AudioPathInit.
        const uint32_t period = frame::status.ExtSpeaker ? 200 : EarphoneInUse() ? 1 : 200;
        frame::TimerSet(hold_timer, period, AmpHoldExpired);
    }
}

void AudioSetRoute(int route) {
    plat::trace("audio", "route %d", route);
    if (ui::TestModeOn()) return;
    if (route == 0) route = saved_route ? saved_route.load() : 3;
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    int e = kLevelA[clamp_index(frame::status.EarVolume, 20)];
    int s = e;
    bool w = false, p = true;
    const int vol = clamp_index(frame::status.Volume, 20);
    // Route 32 puts both earphone chip levels at their quietest code, 31, whatever the volumes
    // are.
    if (route == 32) {
        e = s = kLevelA[0];
        w = true;
    } else {
        const int r = route == 4 ? 3 : route;
        // Both outputs share the earphone chip here: s follows Volume and e follows EarVolume, and
        // route 1 or 2 sets the other one to 31.
        if (EarphoneInUse() && frame::status.ExtSpeaker) {
            w = true;
            if (r == 1) e = 31, s = kLevelA[vol];
            if (r == 2) s = 31;
            if (r == 3) s = kLevelA[vol];
        } else if (!frame::status.ExtSpeaker) {
            w = (r & 2) != 0;
            // An earphone-only route silences the speaker through its level word, but only with
            // UseEarphone set; an earphone used by the MP3 player alone does not do so.
            if (!(r & 1) && frame::status.UseEarphone) p = false;
        } else {
            w = true;
            if (r & 1) e = s = kLevelA[vol];
        }
    }
    if (w) {
        // The level takes the low five bits and the bits above mark which one it is: code 12 gives
        // 0x6C and 0x8C.
        const uint8_t bytes[2] = {static_cast<uint8_t>(s | 0x60), static_cast<uint8_t>(e | 0x80)};
        CodecBusWrite(kChipEarphone, bytes, 2);
    }
    uint16_t level = 0xFFFF;
    if (p) {
        int c = kLevelB[vol];
        // The quietest code is widened to 255, which makes the word 0xFFFF, the same as for a
        // silenced speaker. Volume 10 gives code 11 and the word 0x0B0B.
        if (c == 31) c = 255;
        level = static_cast<uint16_t>(c + 256 * c);
    }
    const uint8_t speaker[6] = {static_cast<uint8_t>(level & 0xFF), static_cast<uint8_t>(level >> 8), 0, 0, 0xFE, 0};
    CodecBusWrite(kChipSpeaker, speaker, 6);
    const uint8_t fixed[2] = {0x68, 0x88};
    CodecBusWrite(kChipTone, fixed, 2);
    // Route 4 sounds like 3 but clears the memory, so a following route 0 falls back to 3.
    saved_route = route == 4 ? 0 : route;
}

void ApplyToneControls() {
    plat::trace("audio", "tone controls");
    std::lock_guard<plat::RecursiveLock> lk(frame::InterruptLock);
    // Bass and treble carry their own mark above the code: Bass 5 gives 8 and so 0x28, Treble 9
    // gives 12 and so 0x4C.
    const uint8_t speaker[2] = {static_cast<uint8_t>(kTone[clamp_index(frame::Globals.Bass, 9)] | 0x20),
                                static_cast<uint8_t>(kTone[clamp_index(frame::Globals.Treble, 9)] | 0x40)};
    CodecBusWrite(kChipTone, speaker, 2);
    const uint8_t ear[2] = {static_cast<uint8_t>(kTone[clamp_index(frame::Globals.EarBass, 9)] | 0x20),
                            static_cast<uint8_t>(kTone[clamp_index(frame::Globals.EarTreble, 9)] | 0x40)};
    CodecBusWrite(kChipEarphone, ear, 2);
    const uint8_t fixed[2] = {0x68, 0x88};
    CodecBusWrite(kChipTone, fixed, 2);
}

void ApplyBrightness() {
    const int b = clamp_index(frame::Globals.Brightness, 6);
    int v = frame::bVgxBoard ? kBacklightVgx[b] : kBacklightMain[b];
    // On the main board settings 0 and 1 therefore look alike, both 2; the other board keeps its
    // 1.
    if (!frame::bVgxBoard && v < 2) v = 2;
    plat::trace("audio", "backlight %d", v);
    plat::board_backlight_write(static_cast<uint16_t>(v));
}

void SetBrightness() { ApplyBrightness(); }

void ReapplyAudioAndBacklight() {
    AudioSetRoute(4);
    ApplyBrightness();
}

void CodecResetLine(int release) {
    // The signal is the reset itself: on holds the codec in reset, off lets it run.
    if (release)
        SignalOff(kCodecReset);
    else
        SignalOn(kCodecReset);
}

void AudioTimersInit() {
    AudioPathInit();
    SoundTimerInit();
}

void AudioRoute() {
    // The levels are written first, then the requesters and amplifiers follow the new settings.
    ReapplyAudioAndBacklight();
    AudioPathReroute();
}

}  // namespace device
