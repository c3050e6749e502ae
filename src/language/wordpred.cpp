// Word prediction: its state flags, placeholders for the engine and its server client that
// leave a "stub" line, and which languages prediction offers.
#include "wordpred.h"

#include "platform/trace.h"

namespace language {

int32_t bTextAdded = 0;
int32_t bWordEnded = 0;
int32_t PredMark = 0;
int32_t bPredReplace = 0;
int32_t PredWordIndex = -1;

void RefreshPrediction() { plat::trace_stub_once("RefreshPrediction"); }

void StartWordPrediction() { plat::trace_stub("StartWordPrediction"); }

void StartWordQServer() { plat::trace_stub("StartWordQServer"); }

void StopWordQServer() { plat::trace_stub("StopWordQServer"); }

// Until the language table exists every language the settings allow counts as available.
bool LanguageAvailable(int language) {
    plat::trace_stub("LanguageAvailable");
    return language >= 0 && language <= 4;
}

}  // namespace language
