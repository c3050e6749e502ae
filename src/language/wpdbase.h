// The word-prediction dictionary and its files WP_DICT and WP_REC. Placeholders: each
// routine leaves a "stub" line in the trace.
#pragma once

namespace language {

// Reads the prediction files of the current vocabulary folder, or of the default folder.
void LoadPredictionFiles();
void LoadDefaultPredictionFiles();
// Writes the prediction files; 1 when written.
int SavePredictionFiles();

}  // namespace language
