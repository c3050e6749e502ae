// The USB HID gadget of the platform stand-in: the device's keyboard and mouse as a computer
// sees them. Keyboard reports are the 8-byte boot keyboard report (modifiers, 0, usage, five
// zeros) and mouse reports the 3-byte boot mouse report (buttons, dx, dy) of HID 1.11,
// appendix B. They are written to the files that ROOT/host.ini names:
//
//   HIDKBD=/dev/hidg0      the keyboard function of a Linux USB gadget, a file or a pty
//   HIDMOUSE=/dev/hidg1    the mouse function
//
// and, without those lines, to ROOT/hidkbd.bin and ROOT/hidmouse.bin (appended), so a test
// can read what the computer would have received. The gadget is ready while both are open.
// A write the device refuses (a gadget whose host takes nothing) answers busy.
//
// Each report is traced: "hid key 0xUU 0xMM R", "hid mouse 0xBB DX DY R" with the result
// R (0 sent, 1 busy, 2 failed).
#pragma once
#include <cstdint>
#include <string>

namespace plat {

enum HidResult : int { kHidDone = 0, kHidBusy = 1, kHidFailed = 2 };

// Device status bits: both of 0 and 1 set = ready; 3 = the computer takes no data; 2 = the
// busy kind of that wait (rather than a computer that does not accept data).
constexpr uint32_t kHidStatusReady = 0x03;
constexpr uint32_t kHidStatusStopped = 0x08;
constexpr uint32_t kHidStatusBusyKind = 0x04;

// Opens the keyboard and mouse files; false (and nothing left open) when either fails.
bool hid_open();
void hid_close();
bool hid_is_open();
// One keyboard report (usage, modifier byte) and one mouse report (button byte, dx, dy).
int hid_keyboard_report(uint8_t usage, uint8_t modifiers);
int hid_mouse_report(uint8_t buttons, int8_t dx, int8_t dy);
// A batch of reports (one send of text): while it is open, reports to report files that are
// plain files are gathered in memory and written in large pieces; devices and ptys still get
// each report at once. hid_batch_end writes what is gathered: kHidDone, or kHidFailed when a
// write failed (the reports of that piece are then lost, and the send must say so). Batches
// nest; the outermost end writes.
void hid_batch_begin();
int hid_batch_end();
// The status word: kHidStatusReady while open, 0 when closed, or what hid_sim_status set.
uint32_t hid_status();
// The user abandoned a send: the device forgets what it held back.
void hid_abandon();

// ---- Side channel for tests and the script ("hid status HEX", "hid busy N") ----
// Replaces the status word while open (negative: back to the device's own).
void hid_sim_status(int64_t status);
// The next n reports answer busy.
void hid_sim_busy(int n);

}  // namespace plat
