// Overlays and the user areas they are loaded into: start-up of the overlays and the output
// link the area's OutMethod chooses. Placeholders: each routine leaves a "stub" line in the
// trace.
#pragma once

namespace vocab {

void OverlayStartup();
// Opens the output link the OutMethod setting selects.
void OpenOutputPort();

// SWAP-CORE-KEYS and ASSIGN-CORE-KEYS.
void SwapOverlayKeysCmd();
void OverlayMenuCmd();

}  // namespace vocab
