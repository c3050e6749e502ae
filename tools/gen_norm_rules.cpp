// gen_norm_rules: the normaliser's rule assembler.
//
//   gen_norm_rules RULES LISTS OUT.cpp   compiles the rule source and the word lists into the
//                                        engine's tables (C++ source), or stops with the line
//                                        of the first fault
//   gen_norm_rules --list RULES          prints the listing of the compiled rules
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "norm_asm.h"

namespace {

bool read(const char* path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--list") {
        std::string src, err, listing;
        normasm::Compiled c;
        if (!read(argv[2], src)) {
            std::fprintf(stderr, "gen_norm_rules: cannot read %s\n", argv[2]);
            return 1;
        }
        if (!normasm::Assemble(src, c, err) || !normasm::Disassemble(c, listing, err)) {
            std::fprintf(stderr, "%s: %s\n", argv[2], err.c_str());
            return 1;
        }
        std::fputs(listing.c_str(), stdout);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen_norm_rules RULES LISTS OUT.cpp | gen_norm_rules --list RULES\n");
        return 2;
    }
    std::string src, lists_src, err, listing;
    if (!read(argv[1], src) || !read(argv[2], lists_src)) {
        std::fprintf(stderr, "gen_norm_rules: cannot read the sources\n");
        return 1;
    }
    normasm::Compiled c, again;
    if (!normasm::Assemble(src, c, err)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], err.c_str());
        return 1;
    }
    // The listing must assemble to the same bytes.
    if (!normasm::Disassemble(c, listing, err) || !normasm::Assemble(listing, again, err) || again.pool != c.pool ||
        again.offsets != c.offsets) {
        std::fprintf(stderr, "%s: the listing does not assemble to the same rules %s\n", argv[1], err.c_str());
        return 1;
    }
    normasm::Lists lists;
    if (!normasm::ParseLists(lists_src, lists, err)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], err.c_str());
        return 1;
    }
    const std::string cpp = normasm::GenerateCpp(c, lists);
    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        f << cpp;
        if (!f) {
            std::fprintf(stderr, "gen_norm_rules: cannot write %s\n", tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0) {
        std::fprintf(stderr, "gen_norm_rules: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
