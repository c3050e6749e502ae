// The letter-rule compiler. `gen_lts_rules SOURCE OUT.cpp` compiles the readable rule source
// into the engine's table (C++ source); `gen_lts_rules --list SOURCE` compiles it and lists
// the compiled table back, one rule a line. A malformed rule is refused with its line number.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "lts_rule_compiler.h"

int main(int argc, char** argv) {
    const bool list = argc == 3 && std::string(argv[1]) == "--list";
    if (argc != 3) {
        fprintf(stderr, "usage: gen_lts_rules SOURCE OUT.cpp | gen_lts_rules --list SOURCE\n");
        return 2;
    }
    const char* src = list ? argv[2] : argv[1];
    std::ifstream in(src, std::ios::binary);
    if (!in) {
        perror(src);
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    ltsc::Table table;
    std::string error;
    if (!ltsc::Compile(ss.str(), &table, &error)) {
        fprintf(stderr, "%s:%s\n", src, error.c_str());
        return 1;
    }
    if (list) {
        fputs(ltsc::List(table).c_str(), stdout);
        return 0;
    }
    const std::string out = argv[2], tmp = out + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << ltsc::EmitCpp(table);
        if (!f.flush()) {
            perror(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        perror(out.c_str());
        return 1;
    }
    return 0;
}
