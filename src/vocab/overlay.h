// Overlays and the user areas they are loaded into: start-up of the overlays, the settings of
// a newly loaded area applied to the device, and the output link the area's OutMethod
// chooses. Placeholders: each routine leaves a "stub" line in the trace.
#pragma once

namespace vocab {

void OverlayStartup();
// Applies the settings record to the running device (scanning, speech, status strip).
void ApplySettings();
// Opens the output link the OutMethod setting selects.
void OpenOutputPort();

}  // namespace vocab
