// Tones, key clicks and the error buzz on the board's tone generator (tones.h).
#include "tones.h"

#include <atomic>
#include <cmath>

#include "frame/Settings.h"
#include "board.h"
#include "frame/globals.h"
#include "io.h"
#include "frame/timers.h"
#include "access/scan.h"
#include "platform/board.h"
#include "platform/clock.h"
#include "platform/trace.h"
#include "speech/mp3player.h"
#include "speech/synth.h"
#include "ui/menu.h"
#include "ui/status.h"

namespace device {

namespace {

std::atomic<int> sound_timer{-1};
std::atomic<int> last_route{3};
// The flags of a tone at full level: on the speaker, and on the route of the tone before.
constexpr int kFullSpeaker = 0x08 | 1, kFullLastRoute = 0x08;
// The loudness of the prompts' tones (flag 0x10).
constexpr int kCueToneLevel = 4;
constexpr int kRouteSpeaker = 1, kRouteEarphone = 2;
constexpr int kToneRequester = 4;

void write_generator(uint16_t level, uint16_t duration, uint16_t period) {
    if (!FpgaConfigured) return;
    plat::board_tone_level(level);
    plat::board_tone_duration(duration);
    plat::board_tone_period(period);
}

void start_sound_timer(uint32_t units) {
    const int t = sound_timer;
    if (t >= 0) frame::TimerStart(t, units);
}

}  // namespace

int ToneLevel(int level, int volume) {
    if (level < 1 || volume == 0) return 0;
    if (level >= 5) return 20;
    // Nearest integer, halves up, in hundredths to stay exact (never negative here).
    const int hundredths = (16 * volume + 90) * level + 1590 - 90 * volume;
    return (hundredths + 50) / 100;
}

int SoundTimer() { return sound_timer; }

void SoundTimerInit() {
    if (sound_timer < 0) sound_timer = frame::TimerAlloc();
    if (sound_timer >= 0) frame::TimerSet(sound_timer, 0, ToneStop);
}

void PlayTone(int frequency, int duration_ms, int flags, int scan, int ear_off) {
    if (!FpgaConfigured || frequency <= 0) return;
    int speaker, ear;
    if (flags & 0x08) {
        speaker = ear = 20;
        flags &= ~0x08;
    } else if (flags & 0x10) {
        speaker = ear = ToneLevel(kCueToneLevel, frame::status.Volume);
        flags &= ~0x10;
    } else {
        const int beep = scan ? frame::status.ScanBeepVolume : frame::status.BeepVolume;
        speaker = ToneLevel(beep, frame::status.Volume);
        ear = ToneLevel(beep, frame::status.EarVolume);
    }
    int route = flags & 3;
    if (route == 0) route = last_route;
    int sa = 20 - speaker, ea = 20 - ear;
    const bool ear_used = EarphoneInUse();
    if (ear_used && frame::status.ExtSpeaker) {
        sa = 20;
        if (route == kRouteSpeaker) ea = 20;
    } else if (frame::status.ExtSpeaker) {
        sa = 20;
        if (route & 1) ea = 20 - speaker;
    } else if (!ear_off && ear_used && route == kRouteEarphone) {
        sa = 20;
    }
    if (ear_off) ea = 20;
    const uint16_t level = static_cast<uint16_t>((sa & 0xFF) | (ea & 0xFF) << 8);
    write_generator(level, static_cast<uint16_t>(std::min(duration_ms * 10, 0xFFFF)),
                    static_cast<uint16_t>(100000 / frequency));
    last_route = route;
}

void ClickBeep(int ms, int scan) {
    if (ui::TestModeOn()) return;
    // The speaker amplifier needs 25 ms to come up when it is off.
    if (!frame::status.ExtSpeaker && !EarphoneInUse() && !(Port2Shadow() & 0x80)) ms += 25;
    AudioPathOn(kRouteEarphone, kToneRequester);
    PlayTone(1200, ms, kRouteEarphone, scan, 0);
    start_sound_timer(static_cast<uint32_t>(ms * 2 / 10));
}

int Rasp(int force) {
    plat::trace("tone", "rasp");
    if (ui::TestModeOn()) return 1;
    if (frame::status.NoRasp && !force) return 1;
    AudioPathOn(kRouteEarphone, kToneRequester);
    PlayTone(60, 200, 0x08 | kRouteEarphone, 0, 0);
    start_sound_timer(175);
    return 1;
}

void AlarmMelody() {
    AudioPathOn(kRouteEarphone, kToneRequester);
    if (FpgaConfigured) {
        PlayTone(494, 250, 0x08 | kRouteEarphone, 0, 0);
        static constexpr int kTune[] = {523, 494, 392, 494, 523, 494, 392, 494, 523, 494, 392};
        for (int hz : kTune) {
            UDelay(168000);
            PlayTone(hz, 250, 0x08, 0, 0);
        }
        UDelay(168000);
    }
    start_sound_timer(175);
}

void ToneStop() {
    const int t = sound_timer;
    if (t >= 0 && frame::TimerRemaining(t) > 0) write_generator(0x1414, 0, 0);
    AudioPathOff(3, kToneRequester);
    if (t >= 0) frame::TimerStop(t);
}

void PlayFanfare() {
    plat::trace("tone", "fanfare");
    if (ui::TestModeOn()) return;
    access_methods::ScanStop();
    const int t = sound_timer;
    // The tone timer runs out on the timer thread; 2 s bounds the wait.
    for (int i = 0; t >= 0 && frame::TimerRemaining(t) > 0 && i < 40; ++i) plat::sleep_ms(50);
    const int32_t earphone = frame::status.UseEarphone;
    frame::IntSettingSet(frame::status.UseEarphone, 0);
    AudioSetRoute(0);
    AudioPathOn(kRouteSpeaker, kToneRequester);
    // Each note is started a gap after the one before; the generator times its 500 ms itself,
    // so the next note cuts it short. The first note sets the speaker route for the rest.
    static constexpr int kNotes[6] = {262, 293, 330, 392, 330, 392};
    static constexpr int kGapsAfter[6] = {168, 168, 168, 250, 168, 418};
    for (int i = 0; i < 6; ++i) {
        PlayTone(kNotes[i], 500, i == 0 ? kFullSpeaker : kFullLastRoute, 0, 0);
        UDelay(static_cast<uint32_t>(kGapsAfter[i]) * 1000);
    }
    start_sound_timer(1);
    ToneStop();
    frame::IntSettingSet(frame::status.UseEarphone, earphone);
    AudioSetRoute(0);
}

void PlayAlarm() {
    plat::trace("tone", "alarm");
    if (ui::TestModeOn()) return;
    access_methods::ScanStop();
    if (ui::InputQueue.repeat_timer >= 0) frame::TimerStop(ui::InputQueue.repeat_timer);
    ToneStop();
    speech::SpeechStop();
    if (speech::playerFlags.bSoundPlaying) {
        // The music stops without waiting for the player; a second lets it let go of the sound.
        speech::Mp3Stop(0);
        plat::sleep_ms(1000);
        speech::playerFlags.bMp3Earphone = 0;
    }
    const int32_t volume = frame::status.Volume, ear = frame::status.EarVolume, beep = frame::status.BeepVolume;
    frame::IntSettingSet(frame::status.EarVolume, 0);
    frame::IntSettingSet(frame::status.Volume, 20);
    frame::IntSettingSet(frame::status.BeepVolume, 5);
    ui::DrawVolumeGauge();
    ui::DrawEarVolumeGauge();
    AudioSetRoute(32);
    // The alarm sounds on the loudspeaker whatever the earphone settings say.
    AudioPathTakeSpeaker(kToneRequester);
    // The alarm's recorded message, when the card has one.
    static const uint8_t kAlarmCode = 84;
    speech::SpeechQueueRecording(&kAlarmCode, 1, 3);
    int timer = frame::TimerAlloc();
    // Waits a count of 10 ms units; any key ends the alarm.
    auto wait_units = [&](uint32_t units) {
        if (timer < 0) return true;
        frame::TimerStart(timer, units);
        // The program clock bounds the wait too, should the timer thread not run.
        const plat::Millis limit = plat::now_ms() + units * 10 + 100;
        while (!frame::TimerExpired(timer) && plat::now_ms() < limit) {
            const int code = ui::ReadInput(0);
            if ((code >= 0 && !(code & ui::KEY_RELEASE)) || frame::StopFlag) return false;
            plat::sleep_ms(5);
            IdleWork(0);
        }
        return true;
    };
    if (wait_units(200)) {
        for (int i = 0; i < 11; ++i) {
            PlayTone(440, 500, kFullLastRoute, 0, 0);
            if (!wait_units(50)) break;
            PlayTone(550, 500, kFullLastRoute, 0, 0);
            if (!wait_units(50)) break;
        }
    }
    // The timer goes back to the pool whichever way the alarm ended.
    if (timer >= 0) frame::TimerFree(&timer);
    start_sound_timer(1);
    ToneStop();
    speech::SpeechStop();
    frame::IntSettingSet(frame::status.Volume, volume);
    frame::IntSettingSet(frame::status.EarVolume, ear);
    frame::IntSettingSet(frame::status.BeepVolume, beep);
    ui::DrawVolumeGauge();
    ui::DrawEarVolumeGauge();
    AudioSetRoute(4);
}

}  // namespace device
