// The volume key functions: the loudspeaker's and the earphone's level one step up or down,
// the status strip's gauge redrawn and the level applied.
#include "volume_keys.h"

#include "board.h"
#include "frame/Settings.h"
#include "ui/status.h"

namespace device {

namespace {

void StepVolume(frame::IntSetting& setting, int step, void (*redraw)()) {
    frame::IntSettingSet(setting, setting + step);
    redraw();
    device::AudioSetRoute(0);
}

}  // namespace

void VolumeUp() { StepVolume(frame::status.Volume, 1, ui::DrawVolumeGauge); }
void VolumeDown() { StepVolume(frame::status.Volume, -1, ui::DrawVolumeGauge); }
void EarVolumeUp() { StepVolume(frame::status.EarVolume, 1, ui::DrawEarVolumeGauge); }
void EarVolumeDown() { StepVolume(frame::status.EarVolume, -1, ui::DrawEarVolumeGauge); }

}  // namespace device
