// Fuzz target over the icon category readers. The first byte chooses where the rest goes: even
// values make it a letter file of the Alphabet folder, odd values the import list; both are
// then read as the chooser reads them (the list of a category, the imports category, the root
// with the imports), the import list's names are parsed, every entry is taken as a chosen icon
// into the chooser's 9-byte result, and the bytes are read once more as "XTRA.def". Built with
// libFuzzer under clang (TOLVERN_FUZZ=ON); otherwise a main() replays the files named on the
// command line (or every file of the folders named), which the corpus test uses.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/crt.h"
#include "frame/globals.h"
#include "platform/files.h"
#include "vocab/iconcats.h"
#include "vocab/imprtico.h"
#include "../scratch_root.h"

using namespace vocab;

namespace {

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    frame::bReportingOff = 1;
    frame::bHalted = 1;
    fuzz_scratch::ScratchRoot("iconcats", {"\\Storage Card", "\\Storage Card\\ICONS", "\\Storage Card\\ICONS\\CATS",
                                           "\\Storage Card\\ICONS\\CATS\\en", "\\Storage Card\\ICONS\\CATS\\en\\Alphabet.0"});
}

void TakeAll(const CategoryList& list) {
    for (int i = 0; i < list.count; ++i) {
        char name[9], label[33];
        if (TakeChosenIcon(list.entries[static_cast<size_t>(i)], name, sizeof name, label, sizeof label) &&
            std::strlen(name) > 8)
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string letter_file = "\\Storage Card\\ICONS\\CATS\\en\\Alphabet.0\\B.2";
    const std::string other = (data[0] & 1) ? letter_file : std::string(kImportList);
    plat::delete_file(other);
    plat::write_file_atomic((data[0] & 1) ? std::string(kImportList) : letter_file, text);

    CategoryList list;
    list.category = "Alphabet.0\\B.2";
    LoadCategoryIcons(&list, 0);
    if (list.count > MAX_CAT_ICONS) abort();
    TakeAll(list);
    list.category = "IMPORTS";
    LoadCategoryIcons(&list, 0);
    TakeAll(list);
    LoadIconCategories(&list, 0, 0, true);
    TakeAll(list);

    std::vector<std::string> names(64);
    int count = 0;
    ParseImportList(text, names.data(), static_cast<int>(names.size()), &count);
    for (int i = 0; i < count; ++i)
        if (names[static_cast<size_t>(i)].size() > 8) abort();

    plat::write_file_atomic("\\Storage Card\\ICONS\\XTRA.def", text);
    LoadXtraDef();
    if (Xtra.marker < -1 || Xtra.marker > 255 || Xtra.category.size() > 79) abort();
    return 0;
}

#ifndef TOLVERN_LIBFUZZER
#include "../replay_main.h"
#endif
