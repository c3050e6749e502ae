// Fuzz target over the MTI reader and record handler, current and old format, on a scratch
// card. The first byte of an input chooses the transfer (a whole device, one user area
// replaced, one user area merged, pages and activities), the rest is the MTI file. The file is
// checked as the importer reads it, then loaded; the record database's memory check must still
// pass afterwards. Built with libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main()
// replays the files named on the command line (or every file of the folders named), which the
// corpus test uses.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "frame/Settings.h"
#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "vocab/dbase.h"
#include "vocab/keys.h"
#include "vocabfiles/mti.h"
#include "../vocab_root.h"

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_scratch::VocabRoot("mti");
    vocab::DbInitMemory(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    static const int kKinds[4][2] = {{vocabfiles::KIND_LOAD, 0},
                                     {vocabfiles::KIND_LOAD, 1},
                                     {vocabfiles::KIND_MERGE_AREA, 1},
                                     {vocabfiles::KIND_PAGES, 1}};
    const int* k = kKinds[data[0] & 3];
    frame::GlobalSettingSet(frame::Globals.Area, 1, 0);
    vocab::DbInitMemory(0);
    vocab::LoadAreaKeys();
    if (!plat::write_file_atomic("\\in.mti", data + 1, size - 1)) abort();
    vocabfiles::MtiCheckFile("\\in.mti", k[0], k[1]);
    vocabfiles::MtiImportPath("\\in.mti", k[0], k[1]);
    if (vocab::DbCheck() != 1) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
