// Frame scripts: reading their text form (one command a line) and synthesising a script
// into samples, for ttsdrv, tests and the benchmark (see frames.h).
#include "frames.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "kernel.h"
#include "vtm.h"

namespace tts {

namespace {
const char* const kVoiceNames[9] = {"paul", "betty", "harry", "frank", "dennis", "kit", "ursula", "rita", "wendy"};

// Ties a KEY in a frame command to the index it fills in the frame array. f0 and ms are absent
// from the table below because the parser converts them itself before searching it.
struct Key {
    const char* name;
    int word;
};
const Key kKeys[] = {{"asp", FW_ASPIRATION}, {"f1", FW_F1},      {"a2", FW_A2},       {"a3", FW_A3},
                     {"a7", FW_A7},          {"a8", FW_A8},      {"ahigh", FW_AHIGH}, {"anoise", FW_ANOISE},
                     {"tilt", FW_TILT},      {"period", FW_PERIOD}, {"av", FW_AV},    {"f2", FW_F2},
                     {"f3", FW_F3},          {"fz", FW_FZ},      {"b1", FW_B1},       {"b2", FW_B2},
                     {"b3", FW_B3},          {"ph", FW_PHONEME}, {"dur", FW_DURATION}};

// Accepts a string only if strtol consumes all of it, so "f1=500" and "12x" are refused. The empty
// check is needed because strtol would stop at once on the terminator and pass as 0. v may be
// overwritten even when the result is false.
bool to_long(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == 0;
}
}  // namespace

// Turns each command into a kind word followed by its payload in out.words, the layout
// SynthesiseFrameScript walks. Parsing stops at the first bad line: error then names that line,
// and out keeps what was emitted before it.
bool ParseFrameScript(const std::string& text, FrameScript& out, std::string& error) {
    out = FrameScript{};
    // Declared outside the line loop, so values carry over: a frame command changes only the keys
    // it names and inherits the rest from the previous one, or from these defaults.
    int16_t frame[kVtmFrameWords] = {};
    frame[FW_F1] = 500;
    frame[FW_F2] = 1500;
    frame[FW_F3] = 2500;
    frame[FW_FZ] = 320;
    frame[FW_B1] = 60;
    frame[FW_B2] = 90;
    frame[FW_B3] = 150;
    frame[FW_TILT] = 12;
    frame[FW_PERIOD] = 400;
    std::istringstream in(text);
    std::string line;
    int line_no = 0;
    auto bad = [&](const std::string& why) {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers of the text.
        ++line_no;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ls(line);
        std::vector<std::string> tok;
        for (std::string t; ls >> t;) tok.push_back(t);
        if (tok.empty()) continue;
        const std::string& cmd = tok[0];
        long v = 0;
        if (cmd == "rate") {
            if (tok.size() != 2 || !to_long(tok[1], v) || (v != 11025 && v != 8000)) return bad("rate is 11025 or 8000");
            out.rate = static_cast<uint32_t>(v);
        } else if (cmd == "voice") {
            if (tok.size() != 2) return bad("voice takes a name or number");
            int voice = -1;
            if (to_long(tok[1], v) && v >= 0 && v <= 8) voice = static_cast<int>(v);
            // Names are tried even after a failed number, so "9" falls through both tests and is
            // reported as unknown.
            for (int i = 0; i < 9; ++i)
                if (tok[1] == kVoiceNames[i]) voice = i;
            if (voice < 0) return bad("unknown voice " + tok[1]);
            int16_t w[kVtmVoiceWords];
            PhBuildVoiceMessage(PhDefaultSpeaker(voice), voice, w);
            out.words.push_back(VTM_VOICE);
            for (int16_t x : w) out.words.push_back(static_cast<uint16_t>(x));
        } else if (cmd == "voicewords") {
            if (tok.size() != 1 + kVtmVoiceWords) return bad("voicewords takes 24 numbers");
            out.words.push_back(VTM_VOICE);
            for (size_t i = 1; i < tok.size(); ++i) {
                // The range spans signed and unsigned 16-bit spellings: -1 and 65535 both store
                // 0xFFFF.
                if (!to_long(tok[i], v) || v < -32768 || v > 65535) return bad("bad number " + tok[i]);
                out.words.push_back(static_cast<uint16_t>(v));
            }
        } else if (cmd == "frame") {
            long count = 1;
            size_t i = 1;
            // The repeat count is optional and must come first; a KEY=VALUE token fails to_long
            // and leaves the count at 1. A count of 0 emits nothing but still updates the carried
            // values.
            if (tok.size() > 1 && to_long(tok[1], v)) {
                if (v < 0 || v > 1000000) return bad("bad frame count");
                count = v;
                i = 2;
            }
            for (; i < tok.size(); ++i) {
                const auto eq = tok[i].find('=');
                if (eq == std::string::npos) return bad("expected KEY=VALUE, got " + tok[i]);
                const std::string key = tok[i].substr(0, eq);
                if (!to_long(tok[i].substr(eq + 1), v) || v < -32768 || v > 65535) return bad("bad value in " + tok[i]);
                if (key == "f0") {
                    if (v <= 0) return bad("f0 must be positive");
                    // Converts a frequency to a period, the inverse of f0: f0=100 gives 400, and
                    // f0=120 gives 333 after rounding.
                    frame[FW_PERIOD] = static_cast<int16_t>(std::lround(40000.0 / static_cast<double>(v)));
                    continue;
                }
                if (key == "ms") {
                    if (v < 0) return bad("ms must not be negative");
                    // Replaces any leading count, rounding to the nearest frame: ms=100 is 15.625,
                    // so 16 frames, while ms=3 rounds to none.
                    count = std::lround(static_cast<double>(v) / 6.4);
                    continue;
                }
                bool found = false;
                for (const Key& k : kKeys)
                    if (key == k.name) {
                        frame[k.word] = static_cast<int16_t>(v);
                        found = true;
                    }
                if (!found) return bad("unknown key " + key);
            }
            for (long n = 0; n < count; ++n) {
                // Every repeat is written out in full, so the reader needs no repeat logic or
                // memory of earlier frames.
                out.words.push_back(VTM_FRAME);
                for (int16_t x : frame) out.words.push_back(static_cast<uint16_t>(x));
                ++out.frames;
            }
        } else if (cmd == "mark") {
            long m = 0;
            // With one number m stays 0, and both words are still written because the reader skips
            // a fixed two.
            if (tok.size() < 2 || tok.size() > 3 || !to_long(tok[1], v) || (tok.size() == 3 && !to_long(tok[2], m)))
                return bad("mark takes one or two numbers");
            out.words.push_back(VTM_MARK);
            out.words.push_back(static_cast<uint16_t>(v));
            out.words.push_back(static_cast<uint16_t>(m));
        } else if (cmd == "sync") {
            out.words.push_back(VTM_SYNC);
        } else if (cmd == "tone") {
            if (tok.size() != 6) return bad("tone takes MS F1 A1 F2 A2");
            out.words.push_back(VTM_TONE);
            for (size_t i = 1; i < 6; ++i) {
                if (!to_long(tok[i], v) || v < 0 || v > 65535) return bad("bad number " + tok[i]);
                out.words.push_back(static_cast<uint16_t>(v));
            }
        } else {
            return bad("unknown command " + cmd);
        }
    }
    return true;
}

// Walks the word stream, feeding voice and frame payloads to one VtmState and collecting the
// samples each frame yields. State carries from frame to frame, so the order of packets matters.
std::vector<int16_t> SynthesiseFrameScript(const FrameScript& script) {
    VtmSetNoiseConstants();
    auto st = std::make_unique<VtmState>();
    VtmStateSetRate(*st, script.rate);
    std::vector<int16_t> out;
    // Only a size estimate to avoid regrowth; the real length comes from the counts VtmStateFrame
    // returns.
    out.reserve(size_t{script.frames} * st->samples_per_frame);
    const auto& w = script.words;
    for (size_t i = 0; i < w.size();) {
        // Only the low byte selects the kind; i now points at the payload.
        const uint16_t kind = w[i++] & 0xFF;
        size_t n = 0;
        switch (kind) {
        case VTM_FRAME: n = kVtmFrameWords; break;
        case VTM_VOICE: n = kVtmVoiceWords; break;
        case VTM_TONE: n = 5; break;
        case VTM_MARK: n = 2; break;
        // Sync and unrecognised kinds count as having no payload, so the walk resumes at the very
        // next word.
        default: break;
        }
        // A packet cut short at the end is dropped, and the samples made so far are returned.
        if (i + n > w.size()) break;
        if (kind == VTM_FRAME || kind == VTM_VOICE) {
            // A voice packet starts from a reset state, even in mid-script; the payload is loaded
            // into msg afterwards, ahead of the call that handles it.
            if (kind == VTM_VOICE) VtmStateReset(*st);
            for (size_t j = 0; j < n; ++j) st->msg[j] = static_cast<int16_t>(w[i + j]);
            if (kind == VTM_VOICE) {
                VtmStateVoice(*st);
            } else {
                const int count = VtmStateFrame(*st);
                // The samples sit in a buffer inside the state, so they are copied out before the
                // next packet is processed.
                out.insert(out.end(), st->samples, st->samples + count);
            }
        }
        // Tone, mark and sync packets reach here untouched: they are stepped over and add no
        // samples.
        i += n;
    }
    return out;
}

}  // namespace tts
