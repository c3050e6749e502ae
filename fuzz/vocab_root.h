// The device root of a fuzz target over the vocabulary store: a scratch root holding
// "\Storage Card\VOC", with assertion reports off, the program counting as halted (no message
// box waits for keys) and the store's messages to the user dropped.
#pragma once
#include "frame/crt.h"
#include "frame/globals.h"
#include "scratch_root.h"
#include "vocab/dbase.h"

namespace fuzz_scratch {

inline void VocabRoot(const char* name) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    vocab::DbMessageSink = [](const char*) {};
    ScratchRoot(name, {"\\Storage Card", "\\Storage Card\\VOC"});
}

}  // namespace fuzz_scratch
