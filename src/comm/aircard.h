// The cellular modem card: its driver installation, the firmware it needs, and (with the
// phone interface) the modem card phone over the AT link of modem_link.h.
#pragma once
#include <cstdint>

namespace comm {

// One registry value of the card's drivers, under HKEY_LOCAL_MACHINE: type 1 a string (text),
// 4 a double word (dword).
struct ModemRegistryRow {
    const char* key;
    const char* name;
    int type;
    const char* text;
    uint32_t dword;
};
// The 130 rows in the order they are written.
const ModemRegistryRow* ModemRegistryRows(int* count);

// Once at start-up, unless "\Windows\ACGPRS.dll" is there already: copies the driver files
// "\Storage Card\PHONE\*.dll" to "\Windows\" and writes the registry rows. A key or value
// that cannot be written stops it ("Error creating key N" / "Error setting value N" on stderr
// and in the trace); the program goes on without the card.
void ModemInstallDrivers();
// Makes the modem card phone (phone type 0) known to CreatePhone.
void RegisterModemPhone();

// The modem card phone's status word bit: the card's modem is switched off.
inline constexpr uint32_t kAirCardStatusDisabled = 4;
// The modem card phone's "Phone Configuration" menu (logic thread).
void AirCardConfigMenu();
// The card's state changed (any thread): an open configuration menu reads the card again and
// redraws.
void AirCardConfigRefresh();
// The card's modem was switched off (or on) from the menu: the modem card phone takes it into
// its status word on its own thread.
void AirCardNoteModemDisabled(bool disabled);

// Whether a card of this type with this firmware needs an update, and from which file.
struct ModemFirmwareNeed {
    bool known = false;       // a card type the device drives (1, 3, 7, 9, 10)
    bool update = false;      // the firmware is older than the least version
    const char* file = "";    // the image on the storage card
    int divisor = 1;          // progress notices per pixel of the progress bar
};
ModemFirmwareNeed ModemFirmwareCheck(int card_type, int major, int minor, int build);

}  // namespace comm
