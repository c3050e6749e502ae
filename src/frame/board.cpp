/*
 * Leaves a trace line for each board, audio and backlight call, and does real work only for
 * directory listings. FindFirst takes a snapshot of the matching entries into one shared Listing,
 * and NextEntry then hands them out one at a time, for FindFirst itself and for each later
 * FindNext. Both take the listing's lock, so calls from several threads share one position in one
 * list.
 */
#include "board.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "crt.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace frame {

int32_t BoardRevision = 0;

void BoardBringUp() { plat::trace_stub("BoardBringUp"); }

void BoardStartup() { plat::trace_stub("BoardStartup"); }

void BoardSignal(int signal, int on) { plat::trace_stub("BoardSignal", "%d %d", signal, on); }

void BoardOutputSignal() { plat::trace_stub("BoardOutputSignal"); }

void OsUpdateCheck() { plat::trace_stub("OsUpdateCheck"); }

void ApplyToneControls() { plat::trace_stub("ApplyToneControls"); }

void AudioSetRoute(int route) { plat::trace_stub("AudioSetRoute", "%d", route); }

int32_t FrameBusyFlag = 0;

// Returns 1, the failure code, because no byte reaches the bus.
int CodecBusWrite(uint8_t address, const uint8_t*, int length) {
    plat::trace_stub("CodecBusWrite", "0x%02X %d", address, length);
    return 1;
}

void AudioTimersInit() { plat::trace_stub("AudioTimersInit"); }

void AudioRoute() { plat::trace_stub("AudioRoute"); }

void AudioPathOn(int path, int requester) { plat::trace_stub("AudioPathOn", "%d %d", path, requester); }

void AudioPathOff(int path, int requester) { plat::trace_stub("AudioPathOff", "%d %d", path, requester); }

void SetBrightness() { plat::trace_stub("SetBrightness"); }

// ---------------------------------------------------------------- the directory listing

namespace {

// The one open listing: its entries and the next one to give.
struct Listing {
    std::mutex lock;
    std::vector<plat::FindEntry> entries;
    // Index of the entry to look at next; it moves past skipped entries too, so none is looked at
    // twice.
    size_t next = 0;
    uint32_t mask = 0;
};
Listing& TheListing() {
    static Listing listing;
    return listing;
}

// Gives the next entry of the listing that the mask and the name rules let through.
int NextEntry(Listing& l, FileFindRecord* fil) {
    while (l.next < l.entries.size()) {
        const plat::FindEntry& e = l.entries[l.next++];
        if (e.is_directory() && !(l.mask & FIND_DIRECTORY)) continue;
        if (!e.exact_name) continue;
        // The record needs room for the closing zero: a name of 255 bytes fits, while one of 256
        // is reported and skipped.
        if (e.name.size() >= sizeof fil->name) {
            frame::AssertFailed("_tcslen(wfd.cFileName) < sizeof(fil->name)", __FILE__, __LINE__);
            continue;
        }
        memcpy(fil->name, e.name.c_str(), e.name.size() + 1);
        // The 64-bit size is split in two halves: 0x100000005 gives size_high 1 and size_low 5.
        fil->size_high = static_cast<uint32_t>(e.size >> 32);
        fil->size_low = static_cast<uint32_t>(e.size);
        fil->directory = e.is_directory() ? 1 : 0;
        return 0;
    }
    return 1;
}

}  // namespace

int FindFirst(const char* pattern, uint32_t mask, FileFindRecord* fil) {
    Listing& l = TheListing();
    std::lock_guard lk(l.lock);
    // The old listing is dropped before the arguments are tested, so after a call with a null
    // argument FindNext returns 1 instead of going on with the earlier folder.
    l.entries.clear();
    l.next = 0;
    l.mask = mask;
    if (!pattern || !fil) return 1;
    l.entries = plat::find_files(pattern);
    return NextEntry(l, fil);
}

int FindNext(FileFindRecord* fil) {
    Listing& l = TheListing();
    std::lock_guard lk(l.lock);
    if (!fil) return 1;
    return NextEntry(l, fil);
}

void ApplyBrightness() { plat::trace_stub("ApplyBrightness"); }

}  // namespace frame
