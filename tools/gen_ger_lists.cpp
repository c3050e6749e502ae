// gen_ger_lists: writes the German word lists of the device image. Reads each UTF-8 list of
// data/lang and writes it in Latin-1 under its device name; refuses a character outside
// Latin-1 and a line of 100 characters or more (the device reads at most 99).
//   gen_ger_lists OUT_DIR SRC_DIR
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// UTF-8 to Latin-1; false on a character outside Latin-1 or a broken sequence.
bool ToLatin1(const std::string& in, std::string* out) {
    out->clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < in.size() && (static_cast<unsigned char>(in[i + 1]) & 0xC0) == 0x80) {
            *out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(in[i + 1]) & 0x3F));
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: gen_ger_lists OUT_DIR SRC_DIR\n");
        return 2;
    }
    const std::string out_dir = argv[1], src_dir = argv[2];
    const char* files[][2] = {{"de_modal_verbs.txt", "GerModalVerbs.lst"},
                              {"de_insep_prefixes.txt", "GerInsepPrefix.lst"},
                              {"de_sep_prefixes.txt", "GerSepPrefix.lst"},
                              {"de_irregular_verbs.txt", "GerIrregularVerbs.lst"},
                              {"de_irregular_adjectives.txt", "GerIrregularAdj.lst"}};
    for (const auto& f : files) {
        const std::string src = src_dir + "/" + f[0];
        std::ifstream in(src);
        if (!in) {
            fprintf(stderr, "gen_ger_lists: cannot read %s\n", src.c_str());
            return 1;
        }
        std::string line, latin1, text;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!ToLatin1(line, &latin1)) {
                fprintf(stderr, "%s:%d: a character outside Latin-1\n", src.c_str(), number);
                return 1;
            }
            if (latin1.size() >= 100) {
                fprintf(stderr, "%s:%d: line of 100 characters or more\n", src.c_str(), number);
                return 1;
            }
            text += latin1 + "\r\n";
        }
        const std::string out = out_dir + "/" + f[1];
        std::ofstream o(out, std::ios::binary | std::ios::trunc);
        o << text;
        if (!o) {
            fprintf(stderr, "gen_ger_lists: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
