// Fuzz target over the program-list reader. The input is a whole program list; the reader must
// keep to its limits whatever the bytes: at most 99 entries, no line read past its limit, every
// kept entry with a usable name, a start area of 1 to 6, and categories that only count kept
// entries. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the
// files named on the command line (or every file of the folders named), which the corpus test
// uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/crt.h"
#include "frame/globals.h"
#include "vocab/sqplist.h"

using namespace vocab;

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz_sqplist: %s\n", what);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t checked = 0;
    const SqpList list = ParseSqpList(bytes, [&](const std::string& name) {
        Check(SqpNameUsable(name), "an unusable name reached the check");
        ++checked;
    });
    Check(list.entries.size() <= 99, "more than 99 entries");
    Check(list.start_area >= 1 && list.start_area <= 6, "a start area outside 1 to 6");
    int keyed = 0;
    for (const SqpEntry& e : list.entries) {
        Check(SqpNameUsable(e.name), "an unusable name was kept");
        Check(e.name.size() <= 500 && e.button.size() <= 500, "a text longer than a line");
        if (e.keyed && !e.in_category) ++keyed;
    }
    Check(keyed == list.keyed_outside, "keyed entries outside categories miscounted");
    int in_categories = 0;
    for (const SqpCategory& c : list.categories) in_categories += c.keyed;
    Check(in_categories <= static_cast<int>(list.entries.size()), "categories count more entries than there are");
    (void)checked;
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
