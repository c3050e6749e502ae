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

// The area menu under the title prompt: the chosen user area 1 to 6, 0 when cancelled.
int ChooseUserArea(int prompt);
// The vocabulary-program menu without the blank overlays: 1 with the chosen program's name in
// name (at most size - 1 characters), 0 when cancelled.
// Not built yet: placeholders that leave a "stub" line in the trace and are cancelled.
int ChooseSqpName(char* name, int size);

}  // namespace vocab
