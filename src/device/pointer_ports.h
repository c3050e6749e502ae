// The pointer port "COM1:" with the head pointer's and the serial mouse's readers, and the
// services the pointer devices take from the device services.
#pragma once
#include <cstdint>

namespace device {

// Fills the access methods' pointer services: post_main posts to the main window, usb_bypass
// sets or resets the USB mouse's bypass event.
void InstallPointerHost(void (*post_main)(uint32_t message, uintptr_t wParam), void (*usb_bypass)(int set));
// Closes the pointer port (power-off, exit).
void PointerPortsClose();

}  // namespace device
