// fr_forms: the French word rules' forms on the command line, for the hunspell check
// (tests/french_hunspell.py) and reviewers. Words and forms are UTF-8; no dictionary is read:
// the caller gives the classes.
//   fr_forms verb WORD[:CLASS]...    every tense and person: "WORD TENSE PERSON FORM" (class 4
//                                    a regular verb, else the irregular table's row if any)
//   fr_forms noun [--mode N] WORD... "WORD PLURAL"
//   fr_forms adj WORD[:CODE]...      forms 1 to 5: "WORD FORM_CODE FORM" (a listed adjective or
//                                    one with a code is class 7, any other class 6)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "language/french.h"
#include "platform/files.h"

using namespace language;

namespace {

std::string U8(const std::string& latin1) {
    std::string s = latin1;
    for (char& c : s)
        if (c == static_cast<char>(0xA0)) c = '_';
    return plat::latin1_to_utf8(s);
}

int Usage() {
    fprintf(stderr, "usage: fr_forms verb WORD... | noun [--mode N] WORD... | adj WORD[:CODE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string what = argv[1];
    int mode = 0;
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "--mode") == 0 && i + 1 < argc) {
            mode = atoi(argv[++i]);
            continue;
        }
        std::string arg = argv[i];
        if (what == "verb") {
            int cls = FR_IRREGULAR_VERB;
            if (const size_t colon = arg.find(':'); colon != std::string::npos) {
                cls = atoi(arg.c_str() + colon + 1);
                arg.resize(colon);
            }
            const std::string w = plat::utf8_to_latin1(arg);
            for (int tense = 1; tense <= 8; ++tense)
                for (int person = 1; person <= 7; ++person) {
                    if ((tense == 6 || tense == 7) != (person == 7)) continue;
                    printf("%s %d %d %s\n", arg.c_str(), tense, person, U8(FrenchVerbForm(w, tense, person, cls)).c_str());
                }
        } else if (what == "noun") {
            printf("%s %s\n", arg.c_str(), U8(FrenchPluralForm(plat::utf8_to_latin1(arg), mode)).c_str());
        } else if (what == "adj") {
            int code = -1;
            const size_t colon = arg.find(':');
            if (colon != std::string::npos) {
                code = atoi(arg.c_str() + colon + 1);
                arg.resize(colon);
            }
            const std::string w = plat::utf8_to_latin1(arg);
            const bool listed = FrenchAdjectiveCode(w) >= 0;
            const int cls = listed || code >= 0 ? FR_CODED_ADJECTIVE : FR_REGULAR_ADJECTIVE;
            for (int form = 1; form <= 5; ++form) {
                const std::string f = FrenchAdjectiveForm(w, form, cls, code < 0 ? 0 : code);
                if (!f.empty()) printf("%s %d %s\n", arg.c_str(), form, U8(f).c_str());
            }
        } else {
            return Usage();
        }
    }
    return 0;
}
