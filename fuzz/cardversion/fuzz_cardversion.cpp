// Fuzz target over the card version reader. The input is "\Storage Card\cardversion": the
// record read from the file equals the one parsed from the bytes, its text ends within its 47
// bytes and is the start of the file's first line, and the language id is one of the table's.
// Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named
// on the command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/version.h"
#include "frame/crt.h"
#include "platform/files.h"
#include "../scratch_root.h"

namespace {

void Check(bool ok) {
    if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    frame::bReportingOff = 1;
    fuzz_scratch::ScratchRoot("cardversion", {"\\Storage Card"});
    const std::string file(reinterpret_cast<const char*>(data), size);
    Check(plat::write_file_atomic("\\Storage Card\\cardversion", file));
    apps::ReadCardVersion();
    apps::CardVersionRecord parsed;
    apps::ParseCardVersion(parsed, file.data(), file.size());
    Check(memcmp(parsed.version, apps::CardVersion.version, sizeof parsed.version) == 0);
    Check(parsed.langid == apps::CardVersion.langid);
    Check(parsed.version[apps::CARD_VERSION_SIZE - 1] == 0);
    const size_t n = strlen(parsed.version);
    Check(n <= 46 && file.compare(0, n, parsed.version) == 0);
    Check(memchr(parsed.version, '\r', n) == nullptr);
    bool known = false;
    for (uint32_t id : {1033u, 2057u, 3081u, 4105u, 3084u, 1036u, 1031u, 2058u, 10250u}) known = known || parsed.langid == id;
    Check(known);
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
