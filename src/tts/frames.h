// Frame scripts: a text form of what the phonetic task sends the synthesiser, for the
// driver tool, tests and the benchmark. One command a line; "#" starts a comment.
//
//   rate 11025 | 8000            sample rate (8000 writes a mu-law wave file)
//   voice NAME | N               voice set-up of a built-in voice (paul .. wendy, or 0..8)
//   voicewords W0 .. W23         voice set-up from 24 raw words
//   frame [COUNT] KEY=VALUE ...  COUNT frames (default 1); each key changes one word and
//                                the rest stay as in the frame before. Keys:
//       asp f1 a2 a3 a7 a8 ahigh anoise tilt period av f2 f3 fz b1 b2 b3 ph dur
//       f0=HZ sets the period word for a pitch of HZ (quarter samples at 10 kHz)
//       ms=MS instead of COUNT: as many frames as make MS milliseconds (6.4 ms each)
//   mark N [M]                   index mark with values N and M
//   sync                         sync point
//   tone MS F1 A1 F2 A2          a tone of MS milliseconds: two sines with amplitudes
//
// The first frame starts from: f1 500, f2 1500, f3 2500, fz 320, b1 60, b2 90, b3 150,
// tilt 12, period 400 (100 Hz), all amplitude steps 0.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tts {

struct FrameScript {
    uint32_t rate = 11025;
    std::vector<uint16_t> words;   // PH-to-VTM messages, header word first
    uint32_t frames = 0;
};

// False with a message naming the line when the script is malformed.
bool ParseFrameScript(const std::string& text, FrameScript& out, std::string& error);
// Runs the synthesiser directly over the script's frames and voice set-ups.
std::vector<int16_t> SynthesiseFrameScript(const FrameScript& script);

}  // namespace tts
