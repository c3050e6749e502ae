// The word-prediction engine and its WordQ server client, and the table of the languages
// that prediction offers. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <cstdint>

namespace language {

// Prediction state the editor writes (logic thread): text was added or the caret moved; the
// last word ended; the insertion marker; a replacement is pending; the pending word (-1: none).
extern int32_t bTextAdded;
extern int32_t bWordEnded;
extern int32_t PredMark;
extern int32_t bPredReplace;
extern int32_t PredWordIndex;

// Recomputes the prediction list unless a menu is active (every cycle of the logic loop).
void RefreshPrediction();
// Starts word prediction for the current Language.
void StartWordPrediction();
// Starts the WordQ prediction server; stops it and frees the prediction buffers.
void StartWordQServer();
void StopWordQServer();
// Whether the language table marks a language (0 to 4) as available.
bool LanguageAvailable(int language);

}  // namespace language
