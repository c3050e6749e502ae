// Tones, key clicks and the error buzz on the board's tone generator (period, duration and
// level registers), with the sound-path timer that gives the audio path back.
#pragma once
#include <cstdint>

namespace device {

// The loudness (0 silent .. 20 loudest) of a beep level 0 to 5 at a volume 0 to 20.
int ToneLevel(int level, int volume);
// Programs the generator: flags 0x08 full level, 0x10 the prompt level, and the route bits
// (1 speaker, 2 earphone, 0 the last route).
void PlayTone(int frequency, int duration_ms, int flags, int scan, int ear_off);
// The key click of a key put in the input queue while Beeps is on.
void ClickBeep(int ms, int scan = 0);
// The error buzz of an invalid action (NoRasp silences it unless forced); returns 1.
int Rasp(int force = 0);
// The low-battery sound: the alarm tune.
void AlarmMelody();
// Silences the generator, releases the path, stops the sound-path timer.
void ToneStop();
// Allocates the sound-path timer (start-up).
void SoundTimerInit();
// The sound-path timer's index (-1 before start-up).
int SoundTimer();

// CALL: a short tune at full level on the loudspeaker.
void PlayFanfare();
// ALARM: stops speech and tones, queues the alarm's recorded message, then after 2 s sounds
// 440 and 550 Hz at full volume on the loudspeaker for about a minute; any key ends it. The
// volumes are put back afterwards.
void PlayAlarm();

}  // namespace device
