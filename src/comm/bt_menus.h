// The Bluetooth menus: the "BlueTooth Menu" with its module status panel, the "Bluetooth
// Speaker Menu", the "Bluetooth Test Menu" for the audio paths of the two modules, and the
// lists of paired, available and connected devices. Everything runs on the logic thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace comm {

class BTProfile;

// Device rows shown on one page of "Paired Devices" and "Available Devices".
inline constexpr int BT_DEVICE_ROWS_PER_PAGE = 14;

void BtMenu();
void BtSpeakerMenu();
void BtTestMenu();
// "Paired Devices" for the paired devices offering the bits (0: every paired device);
// nothing opens when there is none.
void BtPairedDevicesMenu(uint16_t profiles);
// "Available Devices" over the found devices; the chosen visible index or -1.
int BtFoundDevicesMenu(int count);
void BtStatusPanelDraw(int refresh);
void BtSpeakerStatusDraw();
void BtTestStatusDraw(int refresh);
// Starts the test sound: with tone the 1200 Hz beep, else the test song.
void BtTestSoundStart(int tone);
// The menu of the Bluetooth switch in the access settings.
void BtSwitchMenu();
// The pairing of a Bluetooth switch: the search under its panel, the choice and the
// connection (nothing without a module or in the random-key test). The arguments are those of
// an option function and are not used.
void BtDevicePairMenu(int action, int key);
// Repeats the inquiry for devices offering the bits on the modules of module_bits, under a
// "Please Wait..." panel with Cancel, until some are found, it fails or the user cancels; the
// number found (0 when none).
int BtDiscoverUntilFound(uint16_t profiles, uint8_t module_bits);
// One of count found devices: the only one, or the one the user chooses in "Available
// Devices"; -1 when none.
int BtChooseFoundDevice(int count);

// ---- The rules the menus follow (also used by the tests)

// Rows of the three menus by board (the Bluetooth hardware) and module B.
int BtMenuRows(bool bluetooth_board, bool module_b);
int BtSpeakerMenuRows(bool bluetooth_board);
int BtTestMenuRows(bool bluetooth_board, bool module_b);
// The first device of the next page of 14 (back to 0 past the end).
int BtNextDevicePage(int first, int count);
// Device rows on the page that starts at first.
int BtDevicePageRows(int first, int count);
// Whether module A's firmware (major, minor, patch, build) reaches a Bluetooth phone.
bool BtPhoneCapable(const int version[4]);
// A device row's text: the name (the address when the name is empty) over the profile text.
std::string BtDeviceRowText(const std::string& name, const std::string& address, uint16_t profiles);
// The links of "Connected Devices": module A's current link first, then module B's when
// connected; without module A's link, module B's alone. Returns how many of out are set.
int BtConnectedLinks(BTProfile* a_link, bool a_connected, BTProfile* b_link, bool b_connected, BTProfile* out[2]);

// The Bluetooth phone's configuration menu (bt_phone_config.cpp): its item count (the beep row
// only on the Bluetooth board) and the lines of its status panel: the phone's name (cut to the
// panel's 30 characters) over "Connected", and whether it carries text messages; or "Not
// Connected".
int BtPhoneConfigRows(bool bluetooth_board);
std::vector<std::string> BtPhoneStatusLines(bool connected, const std::string& peer_name, int message_mode,
                                            const std::string& connected_text, const std::string& not_connected_text,
                                            const std::string& messaging_text);

}  // namespace comm
