// The word-prediction menus. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once
#include <cstdint>

namespace language {

// The "Highlight Color" menu of the prediction display (the colour chooser on screens
// without the mixer): 1 when a pair of colours was chosen.
int HighlightColorMenu(int unused, uint32_t* background, uint32_t* text_colour);

// The word-prediction menu (WORD-PREDICT-MENU).
void WordPredictionMenu();

}  // namespace language
