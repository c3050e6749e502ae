/*
 * Prints a folder's entries as the file browser lists them, one per line with d or f in front,
 * after converting the arguments to Latin-1 and setting up the shared browser.
 */
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "ui/edtool/edtool.h"
#include "ui/filebrws.h"

namespace edtool {

int Lines(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

int Write(int, char**) {
    fputs("edtool: not built yet\n", stderr);
    return 1;
}

// The browser's list of a folder with all files shown, or the files that match the patterns.
int List(int argc, char** argv) {
    // argv[0] is the device root and argv[1] the folder; whatever follows is a pattern.
    if (argc < 2) return Usage();
    plat::set_device_root(argv[0]);
    std::string filter;
    for (int i = 2; i < argc; ++i) {
        bool exact = true;
        filter += plat::utf8_to_latin1(argv[i], &exact);
        filter += '\0';
        if (!exact) {
            fprintf(stderr, "edtool: pattern outside Latin-1: %s\n", argv[i]);
            return 1;
        }
    }
    // A second zero ends the list: patterns A and B become A, 0, B, 0, 0.
    filter += '\0';
    ui::FileBrowser& b = ui::Browser;
    b.m_bFolder = 0;
    b.m_bAllFiles = argc > 2 ? 0 : 1;
    b.SetFilter(argc > 2 ? filter.c_str() : nullptr);
    const std::string folder = plat::utf8_to_latin1(argv[1]);
    const int count = b.Fill(folder.c_str());
    const uint32_t attributes = plat::get_attributes(folder);
    // A browser at its root skips this test, so its entries print whatever the attributes say.
    if (!b.m_bRoot && (attributes == plat::kInvalidAttributes || !(attributes & plat::kAttrDirectory))) {
        fprintf(stderr, "edtool: no such folder: %s\n", argv[1]);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const ui::BrowseEntry* e = b.Entry(i);
        printf("%c %s\n", e->folder() ? 'd' : 'f', plat::latin1_to_utf8(e->name).c_str());
    }
    return 0;
}

}  // namespace edtool
