// Tones, key clicks and the error buzz. Not built yet: each routine is a placeholder that
// leaves a "stub" line in the trace.
#pragma once

namespace frame {

// The key click of a key put in the input queue while Beeps is on.
void ClickBeep(int ms);
// The error buzz of an invalid action.
void Rasp();
// Stops the tone that sounds.
void ToneStop();

// CALL and ALARM.
void PlayFanfare();
void PlayAlarm();

}  // namespace frame
