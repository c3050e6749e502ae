// The volume key functions of the loudspeaker and the earphone.
#pragma once

namespace device {

// Key functions 36, 35, 34 and 33: the setting one step up or down within 0 to 20 (at the
// limit it stays), the gauge redrawn and the output levels applied again (route 0).
void VolumeUp();
void VolumeDown();
void EarVolumeUp();
void EarVolumeDown();

}  // namespace device
