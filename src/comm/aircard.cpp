// The cellular modem card: driver installation and the firmware check.
#include "aircard.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/trace.h"

namespace comm {

namespace {

// The rows are compiled in from the included list, and their order is the order in which the
// installer writes them.
const ModemRegistryRow kModemRegistry[] = {
#include "comm/modem_registry.inc"
};

}  // namespace

// The count pointer must be valid, as it is written unchecked. The table is static, so the caller
// must not free it.
const ModemRegistryRow* ModemRegistryRows(int* count) {
    *count = static_cast<int>(sizeof kModemRegistry / sizeof kModemRegistry[0]);
    return kModemRegistry;
}

// ACGPRS.dll in \Windows counts as proof of an earlier installation and skips both the copying and
// the registry values.
void ModemInstallDrivers() {
    if (plat::file_exists("\\Windows\\ACGPRS.dll")) return;
    int copied = 0;
    for (const plat::FindEntry& e : plat::find_files("\\Storage Card\\PHONE\\*.dll")) {
        if (e.attributes & plat::kAttrDirectory) continue;
        // A failed copy only lowers the traced count; the registry step still runs.
        if (plat::copy_file("\\Storage Card\\PHONE\\" + e.name, "\\Windows\\" + e.name, false)) ++copied;
    }
    int count = 0;
    const ModemRegistryRow* rows = ModemRegistryRows(&count);
    for (int i = 0; i < count; ++i) {
        plat::RegKey key;
        // Each row opens its own key, so several rows may name the same one. The first failure
        // ends the loop and leaves the earlier rows written.
        if (!key.create(plat::RegRoot::LocalMachine, rows[i].key)) {
            fprintf(stderr, "Error creating key %d\n", i);
            plat::trace("modem", "drivers: error creating key %d", i);
            return;
        }
        // Type 4 is the registry's REG_DWORD; a row of another type is written as text.
        const bool ok = rows[i].type == 4 ? key.set_dword(rows[i].name, rows[i].dword)
                                          : key.set_string(rows[i].name, rows[i].text);
        key.close();
        if (!ok) {
            fprintf(stderr, "Error setting value %d\n", i);
            plat::trace("modem", "drivers: error setting value %d", i);
            return;
        }
    }
    plat::trace("modem", "drivers installed: %d files, %d values", copied, count);
}

ModemFirmwareNeed ModemFirmwareCheck(int card_type, int major, int minor, int build) {
    struct Least {
        int major, minor, build;
        const char* file;
        int divisor;
    };
    Least least;
    switch (card_type) {
    case 9:
    case 10:
        least = {1, 2, 40, "\\Storage Card\\Phone\\AC8XX.CWE", 31};
        break;
    case 7:
        least = {2, 1, 1, "\\Storage Card\\Phone\\ac77x.bin", 8};
        break;
    case 1:
    case 3:
        least = {3, 2, 17, "\\Storage Card\\Phone\\ac710d.bin", 6};
        break;
    default:
        // An unlisted card type returns before known is set, so no version is compared.
        return {};
    }
    ModemFirmwareNeed need;
    need.known = true;
    need.file = least.file;
    need.divisor = least.divisor;
    // The first differing part decides. For card type 1 (least 3.2.17), 3.1.99 needs the update
    // because 1 < 2, whatever its build; 3.2.17 itself and 4.0.0 do not.
    if (major != least.major) need.update = major < least.major;
    else if (minor != least.minor) need.update = minor < least.minor;
    else need.update = build < least.build;
    return need;
}

}  // namespace comm
