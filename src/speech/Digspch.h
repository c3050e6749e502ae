// Recorded speech: the recording files of keys, activities, icon sequences and alarms on the
// card, recording them from the microphone, playing them and moving, copying, importing and
// deleting them. The names of the files are the device's rule (device/rsp_files.h).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "device/rsp_files.h"
#include "platform/audio.h"

namespace speech {

// The board's flag: recordings are written in A-law (8 bits a sample) instead of 16-bit linear.
extern std::atomic<int32_t> bRspAlawRecording;

// Deletes every recording of an area (letter 0), of a type (number -1) or of one page or
// activity (area digit 0: the current user area). Returns the number deleted.
int RspDeleteAll(int service, int letter, int number, int digit);
// Gives the recording of slot E<slot> to a key of the current area (stops speech first).
int RspMove(int service, int slot, const uint8_t* codes, int numcodes, int letter);
// Copies a key's recording to another key of the current area.
int RspCopy(int service, const uint8_t* from, int fromCount, const uint8_t* to, int toCount, int letter);
// Copies every recording of one user area into another, overwriting.
int RspCopyArea(int service, int fromArea, int toArea);

// Records slot E<slot> from the microphone until the held key is let go; 1 when something was
// recorded (a recording with no data leaves no file).
int RspRecord(int service, int slot);
// The recording panel: "Record Message", "Microphone Volume", "Cancel"; 1 when recorded.
int RspRecordPrompt();
// Copies a WAV file picked on removable storage to slot E<slot>; 1 on success.
int RspImportWav(int service, int slot);
// A key whose record carries the recorded-speech flag: queues its recording (type letter and
// key bytes) and notes that the key's text is not to be spoken. RspTakeKeyRecording gives that
// note once (and clears it): the output of the key's text asks for it.
void RspQueueKeyRecording(const uint8_t* codes, int numcodes, int letter);
bool RspTakeKeyRecording();
// Queues slot E<slot> for playback.
void RspSpeakSlot(int slot);
// Waits up to timeout_ms for the playback thread to end; true when none runs.
bool RspWaitIdle(int timeout_ms);

// ITU-T G.711 A-law.
uint8_t AlawEncode(int16_t sample);
int16_t AlawDecode(uint8_t code);

}  // namespace speech
