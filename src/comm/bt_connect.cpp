// Bluetooth connections: the modules' start, the automatic connection of remembered devices,
// the choice of module for a link (moving a busy link when needed), discovery, pairing,
// unpairing and the power-off and wake steps.
#include <vector>

#include "BTModule.h"
#include "bt_devices.h"
#include "platform/clock.h"
#include "platform/trace.h"

namespace comm {

namespace {

// Set by BtModulesStart from module B's open state and kept between starts. A start with
// reconfigure 0 opens B only when this is already set, and BtConnectProfile considers B only while
// it is set.
std::atomic<uint8_t> b_present{0};
// True only when BtPowerDown really cut the power, so BtPowerUp knows whether a restart is needed
// or just a release of the workers.
bool powered_down = false;

int gain_setting(const char* name, int fallback) { return BtHost.setting ? BtHost.setting(name) : fallback; }

// Holds both module workers for the life of a scope, so early returns release them too.
// BtPairDevice keeps its own hold while BtConnectProfile takes another, so holds nest and each
// needs its matching release.
struct WorkersHeld {
    WorkersHeld() {
        BtModuleHoldWorker(g_btModuleA);
        BtModuleHoldWorker(g_btModuleB);
    }
    ~WorkersHeld() {
        BtModuleReleaseWorker(g_btModuleA);
        BtModuleReleaseWorker(g_btModuleB);
    }
};

bool open_and_ready(BTModule& m) { return m.m_portIsOpen.load() && m.m_ready.load(); }

}  // namespace

// Loads the device table, opens A and then B, and writes the table back. A nonzero reconfigure
// clears the module bits of the loaded records, so a record lasts past BtDevicesCompact only if a
// bit has been set again by then. If A does not open, B is not tried.
void BtModulesStart(int reconfigure) {
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        // With an empty visible list BtVisibleIndex passes numbers through unchanged, so no filter
        // from an earlier listing remains in force.
        g_BtTables.visible.clear();
    }
    BtDevicesLoad(reconfigure != 0);
    if (!BtModuleOpen(g_btModuleA, reconfigure)) {
        BtDevicesCompact();
        BtDevicesSave(true);
        return;
    }
    BtModuleSetGain(g_btModuleA, gain_setting("BTInputGainA", 16), gain_setting("BTOutputGainA", 19));
    // On a plain start B is skipped unless an earlier start found it. Only a reconfiguring start
    // looks for it afresh.
    if (!b_present.load() && !reconfigure) {
        BtDevicesCompact();
        BtDevicesSave(true);
        return;
    }
    if (!BtHardwareAbsent()) {
        BtModuleOpen(g_btModuleB, reconfigure);
        BtModuleSetGain(g_btModuleB, gain_setting("BTInputGainB", 14), gain_setting("BTOutputGainB", 6));
        b_present = g_btModuleB.m_portIsOpen.load();
    }
    if (reconfigure) {
        g_btModuleA.SetLastAddress("");
        g_btModuleB.SetLastAddress("");
    }
    BtDevicesCompact();
    BtDevicesSave(true);
}

void BtModulesStart() { BtModulesStart(1); }

// Picks at most one remembered device per module and starts them. It works on a copy of the table,
// so the devices lock is not held while links are being set up.
void BtAutoConnect() {
    int cand_a = -1, cand_b = -1;
    std::vector<BtDeviceRecord> table;
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        table = g_BtTables.paired;
    }
    // Devices paired with just one module choose first. A later record replaces an earlier one, so
    // with module-1 records at 2 and 5, cand_a ends as 5.
    for (int i = 0; i < BT_PAIRED_MAX; ++i) {
        const BtDeviceRecord& r = table[static_cast<size_t>(i)];
        if (r.empty() || !r.modules || !r.auto_connect) continue;
        if (r.modules == 1) cand_a = i;
        else if (r.modules == 2) cand_b = i;
    }
    // Devices known to both modules fill the open places. With such records at 0 and 1 only, the
    // first pass here sets both candidates to 0 and the second moves cand_b to 1, so A gets 0 and
    // B gets 1.
    for (int i = 0; i < BT_PAIRED_MAX; ++i) {
        const BtDeviceRecord& r = table[static_cast<size_t>(i)];
        if (r.empty() || r.modules != 3 || !r.auto_connect) continue;
        if (cand_a < 0) cand_a = i;
        if (cand_b < 0 || cand_b == cand_a) cand_b = i;
    }
    const auto start = [&](BTModule& m, int index) {
        const BtDeviceRecord& r = table[static_cast<size_t>(index)];
        plat::trace("bt", "auto-connect module %c %s", m.m_number == 2 ? 'B' : 'A', r.address.c_str());
        if (r.profiles & BT_PHONE) {
            BTProfile* link = BtFindIdleProfile(r.profiles);
            // A phone is called at once. If that fails its auto-connect flag is cleared, and the
            // file is written only when the flag really changed.
            if (!link || !BtConnectProfile(link, index, false)) {
                if (BtDeviceSetAutoConnect(r.address, 0)) BtDevicesSave(false);
            }
        } else {
            // Other devices are not called here: the module just gets the address, and its worker
            // is switched on below.
            m.SetLastAddress(r.address);
        }
        BtModuleWorkerCtl(m, true);
    };
    // A single device known to both modules ends up in both candidates. The inequality keeps A
    // from taking it, leaving it to B.
    if (cand_a >= 0 && cand_a != cand_b && open_and_ready(g_btModuleA)) start(g_btModuleA, cand_a);
    if (cand_b >= 0 && open_and_ready(g_btModuleB)) start(g_btModuleB, cand_b);
}

// Connects link to entry index of the found or the paired table and returns 0 on any refusal. It
// chooses a module by profile, makes room if that module is busy, pairs a found device, then makes
// the call.
int BtConnectProfile(BTProfile* link, int index, bool from_found) {
    if (!link) return 0;
    WorkersHeld held;
    BtDeviceRecord rec;
    {
        // The record is copied out so that the lock is free during the pairing, waits and calls
        // that follow.
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        const std::vector<BtDeviceRecord>& t = from_found ? g_BtTables.found : g_BtTables.paired;
        if (index < 0 || index >= static_cast<int>(t.size()) || t[static_cast<size_t>(index)].empty()) return 0;
        rec = t[static_cast<size_t>(index)];
    }
    const bool has_b = b_present.load() && g_btModuleB.m_portIsOpen.load();
    BTModule* target = nullptr;
    BTModule* alternative = nullptr;
    // True when the new link itself may use the alternative module. In that case a busy link is
    // left where it is.
    bool may_move = false;
    const uint16_t p = link->m_profiles;
    if (!has_b) {
        target = BtModuleBusy(g_btModuleA) ? nullptr : &g_btModuleA;
    } else {
        // From here on at most one module is busy, so when the target is busy the alternative is
        // free.
        if (BtModuleBusy(g_btModuleA) && BtModuleBusy(g_btModuleB)) return 0;
        // Phone links insist on A: may_move stays false, so a movable link on A is sent to B,
        // while another phone link on A makes the request fail.
        if (p & (BT_PHONE | BT_PHONE_SERIAL)) {
            target = &g_btModuleA;
            alternative = &g_btModuleB;
        } else if (p & (BT_COMPUTER | BT_SWITCH)) {
            target = &g_btModuleB;
            alternative = &g_btModuleA;
            may_move = true;
        } else if (p & (BT_SERIAL | BT_SPEAKER | BT_REMOTE | BT_HID | BT_HEADSET)) {
            if (from_found) {
                target = &g_btModuleB;
                alternative = &g_btModuleA;
                may_move = true;
            } else {
                // A paired device can only use modules that hold its pairing. Module bits 2 select
                // B with no fallback, while 3 selects A and allows B. Bits 0 leave no target and
                // the call returns 0.
                target = (rec.modules & 1) ? &g_btModuleA : (rec.modules & 2) ? &g_btModuleB : nullptr;
                alternative = target == &g_btModuleA ? &g_btModuleB : &g_btModuleA;
                may_move = rec.modules == 3;
            }
        }
        if (target && BtModuleBusy(*target)) {
            BTProfile* busy = target->m_link.load();
            const uint16_t bp = busy->m_profiles;
            bool movable;
            // Decides whether the link occupying the target can give way. Serial, speaker, remote,
            // HID and headset links can do so only if their device is paired with both modules.
            if (bp & (BT_COMPUTER | BT_SWITCH)) movable = true;
            else if (bp & (BT_PHONE | BT_PHONE_SERIAL)) movable = false;
            else if (bp & (BT_SERIAL | BT_SPEAKER | BT_REMOTE | BT_HID | BT_HEADSET)) movable = BtDeviceModules(busy->Address()) == 3;
            else movable = !from_found;
            if (movable && !may_move) {
                // The busy link goes to the other module.
                const std::string address = busy->Address();
                const std::string name = busy->Name();
                busy->Disconnect();
                plat::sleep_ms(100);
                target->m_link = nullptr;
                target->m_selected = 255;
                // The displaced device is paired on the other module first, then its record is
                // read again, because the call needs the link data now stored for it.
                const int i = BtModulePair(*alternative, address, name, bp);
                BtDeviceRecord moved;
                if (i < 0 || BtDeviceFind(address, 3, &moved) < 0) return 0;
                busy->SetAddress(address);
                if (!BtModuleCall(*alternative, busy, moved.link_data)) return 0;
            } else if (may_move) {
                target = alternative;
            } else {
                return 0;
            }
        }
    }
    if (!target) return 0;
    // Both numbers must pass separately: a first number of 4 with a build of 100 is still refused.
    // The test applies only when the phone bit is the sole profile bit.
    if (p == BT_PHONE && (g_btModuleA.m_version[0] < 3 || g_btModuleA.m_version[3] < 165)) {
        plat::trace("bt", "phone link refused: module A firmware %d build %d", g_btModuleA.m_version[0], g_btModuleA.m_version[3]);
        return 0;
    }
    // A found device has to be paired before it can be called. The record is reread after the
    // wait, and the call gets no link data, unlike that for an already paired device.
    if (from_found) {
        const int i = BtModulePair(*target, rec.address, rec.name, rec.profiles);
        if (i < 0) return 0;
        plat::sleep_ms(4000);
        BtDeviceFind(rec.address, 3, &rec);
    }
    link->SetAddress(rec.address);
    const int ok = BtModuleCall(*target, link, from_found ? nullptr : rec.link_data);
    if (ok && !rec.name.empty()) link->SetName(rec.name);
    return ok;
}

// Returns the number of found devices that match profiles, or -1 when no requested module is free
// or the inquiry fails.
int BtDiscoverDevices(uint16_t profiles, bool with_panel, uint8_t module_bits) {
    WorkersHeld held;
    BTModule* m = nullptr;
    // A is preferred. With module_bits 3, B is used only while A is busy.
    if ((module_bits & 1) && !BtModuleBusy(g_btModuleA)) m = &g_btModuleA;
    else if ((module_bits & 2) && g_btModuleB.m_portIsOpen.load() && !BtModuleBusy(g_btModuleB)) m = &g_btModuleB;
    int result = -1;
    if (m && BtModuleInquiry(*m, profiles, with_panel) >= 0) {
        // Held across both the size and the listing, so the found table cannot change between
        // them.
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        result = BtVisibleList(profiles, g_BtTables.found, static_cast<int>(g_BtTables.found.size()));
    }
    BtDevicesSave(false);
    return result;
}

// Pairs and connects the device at position visible of the current list. An existing pairing on
// the requested modules is removed first.
int BtPairDevice(BTProfile* link, int visible, uint8_t module_bits) {
    int result = 0;
    {
        WorkersHeld held;
        const int index = BtVisibleIndex(visible);
        BtDeviceRecord found;
        {
            std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
            if (index < 0 || index >= static_cast<int>(g_BtTables.found.size())) return 0;
            found = g_BtTables.found[static_cast<size_t>(index)];
        }
        if (BtDeviceFind(found.address, module_bits, nullptr) >= 0) BtUnpairByAddress(found.address, module_bits);
        // With both modules allowed, BtConnectProfile chooses one and does the pairing itself.
        // With one named module, pairing happens here and the connection then uses the
        // paired-table index it returned.
        if (module_bits == 3) {
            result = BtConnectProfile(link, index, true);
        } else {
            BTModule& m = (module_bits & 1) ? g_btModuleA : g_btModuleB;
            const int i = BtModulePair(m, found.address, found.name, found.profiles);
            if (i >= 0) {
                plat::sleep_ms(4000);
                result = BtConnectProfile(link, i, false);
            }
        }
    }
    BtDevicesSave(false);
    return result;
}

// The link is handed out before the attempt, so link_out may be set even when the result is 0. It
// is untouched if no paired device with an idle profile matches.
int BtConnectByAddress(BTProfile** link_out, const std::string& address, bool from_found) {
    int index = -1;
    BTProfile* link = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        for (int i = 0; i < BT_PAIRED_MAX; ++i) {
            const BtDeviceRecord& r = g_BtTables.paired[static_cast<size_t>(i)];
            if (!r.empty() && BtSameAddress(r.address, address) && (link = BtFindIdleProfile(r.profiles))) {
                index = i;
                break;
            }
        }
    }
    if (index < 0) return 0;
    if (link_out) *link_out = link;
    return BtConnectProfile(link, index, from_found);
}

// Removes the pairing from the chosen modules that are open; a closed module keeps its bit. For a
// record with bits 3 and module_bits 1, only A is unpaired and the record stays with bits 2.
void BtUnpairIndex(int index, uint8_t module_bits) {
    BtDeviceRecord r;
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        if (index < 0 || index >= BT_PAIRED_MAX) return;
        r = g_BtTables.paired[static_cast<size_t>(index)];
    }
    if (r.empty() || !(r.modules & module_bits)) return;
    for (BTModule* m : {&g_btModuleA, &g_btModuleB}) {
        const uint8_t bit = static_cast<uint8_t>(m->m_number == 2 ? 2 : 1);
        if (!(r.modules & bit & module_bits) || !m->m_portIsOpen.load()) continue;
        BtModuleUnpair(*m, r.address);
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        g_BtTables.paired[static_cast<size_t>(index)].modules &= static_cast<uint8_t>(~bit);
        g_BtTables.dirty = true;
    }
    // Drops the record once no module bit is left. Later records move up, so table indexes
    // obtained earlier are no longer valid.
    BtDevicesCompact();
    BtDevicesSave(false);
}

void BtUnpairByAddress(const std::string& address, uint8_t module_bits) {
    int index = -1;
    {
        std::lock_guard<std::recursive_mutex> lk(BtDevicesLock());
        for (int i = 0; i < BT_PAIRED_MAX && index < 0; ++i)
            if (BtSameAddress(g_BtTables.paired[static_cast<size_t>(i)].address, address)) index = i;
    }
    // An unknown address leaves index at -1, which BtUnpairIndex ignores.
    BtUnpairIndex(index, module_bits);
}

// The workers stay held on return; BtPowerUp is the matching call that releases them.
void BtPowerDown() {
    BtModuleHoldWorker(g_btModuleA);
    BtModuleHoldWorker(g_btModuleB);
    BtDevicesSave(false);
    BtSpeakerDisconnect(BtSpeakerLink());
    if (BtComputerLink().m_connected.load()) BtComputerLink().Disconnect();
    powered_down = false;
    // Power is cut only if both modules are idle after the speaker and computer links were closed.
    // Any other live link keeps them on.
    if (!BtModuleBusy(g_btModuleA) && !BtModuleBusy(g_btModuleB)) {
        BtModulesPower(false);
        powered_down = true;
    }
}

void BtPowerUp() {
    if (powered_down) {
        BtModulesPower(true);
        // Restarts with reconfigure 0, so the saved pairings keep their module bits. This runs
        // before the workers are released.
        BtModulesStart(0);
        powered_down = false;
    }
    BtModuleReleaseWorker(g_btModuleA);
    BtModuleReleaseWorker(g_btModuleB);
}

}  // namespace comm
