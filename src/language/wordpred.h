// The word-prediction engine and its WordQ server client, and the table of the languages
// that prediction offers. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace language {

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
