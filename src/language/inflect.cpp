// inflect: the word rules for tests and reviewers, through the language dispatch with the
// dictionary and the German lists loaded as the program loads them (docs/tools.md). UTF-8.
//   inflect [--root DIR] --lang en|fr|de verb WORD [TENSE PERSON] [--class N]
//   inflect ... noun WORD [FORM] | adj WORD [CODE DEGREE] [--class N] [--acode N]
//   inflect ... plural WORD | forms WORD | lists
//   inflect ... -    (commands read from standard input, one a line, each answer after "= LINE")
// Without codes every combination is printed, one line "CODES FORM" each ("none" for none).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Settings.h"
#include "frame/globals.h"
#include "language/german.h"
#include "language/langdisp.h"
#include "language/morph.h"
#include "language/wordpred.h"
#include "language/wpdbase.h"
#include "platform/files.h"

namespace {

using namespace language;

int Usage() {
    fprintf(stderr,
            "usage: inflect [--root DIR] --lang en|fr|de verb WORD [TENSE PERSON] [--class N] |\n"
            "       noun WORD [FORM] | adj WORD [CODE DEGREE] [--class N] [--acode N] |\n"
            "       plural WORD | forms WORD | lists | - (commands from standard input)\n");
    return 2;
}

std::string Out(const char* latin1) { return plat::latin1_to_utf8(latin1); }

// One line: the codes and the form, "none" when there is none.
void Line(const std::string& codes, int got, const char* form) {
    printf("%s%s%s\n", codes.c_str(), codes.empty() ? "" : " ", got ? Out(form).c_str() : "none");
}

struct Args {
    std::string root = "image", lang;
    int cls = 0, acode = 0;
    std::vector<std::string> positional;
};

Args Parse(const std::vector<std::string>& args) {
    Args a;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size()) a.root = args[++i];
        else if (args[i] == "--lang" && i + 1 < args.size()) a.lang = args[++i];
        else if (args[i] == "--class" && i + 1 < args.size()) a.cls = atoi(args[++i].c_str());
        else if (args[i] == "--acode" && i + 1 < args.size()) a.acode = atoi(args[++i].c_str());
        else a.positional.push_back(args[i]);
    }
    return a;
}

// One command on the loaded dictionary and lists.
int Run(int language, int cls, int acode, const std::vector<std::string>& positional) {
    if (positional.empty()) return Usage();
    const std::string cmd = positional[0];
    const auto number = [&](size_t i) { return i < positional.size() ? atoi(positional[i].c_str()) : 0; };
    if (cmd == "lists") {
        printf("modal %zu\nirregular verbs %zu\nirregular adjectives %zu\ninseparable prefixes %zu\n"
               "separable prefixes %zu\n",
               ger_lists.modal.size(), ger_lists.irregular_verbs.size(), ger_lists.irregular_adj.size(),
               ger_lists.insep_prefix.size(), ger_lists.sep_prefix.size());
        for (const std::string& m : ger_lists.messages) printf("message %s\n", Out(m.c_str()).c_str());
        return 0;
    }
    if (positional.size() < 2) return Usage();
    const std::string word = plat::utf8_to_latin1(positional[1]);
    char buffer[MORPH_RESULT_MAX];
    const auto load = [&]() { snprintf(buffer, sizeof buffer, "%s", word.c_str()); };
    if (cmd == "verb") {
        const int tenses = language == 1 ? 7 : 8;
        if (positional.size() >= 4) {
            load();
            Line("", LangMorphVerb(buffer, number(2), number(3), cls), buffer);
            return 0;
        }
        for (int t = 1; t <= tenses; ++t)
            for (int p = 1; p <= 7; ++p) {
                load();
                const int got = LangMorphVerb(buffer, t, p, cls);
                Line(std::to_string(t) + " " + std::to_string(p), got, buffer);
            }
        return 0;
    }
    if (cmd == "noun" || cmd == "plural") {
        if (cmd == "plural" || positional.size() >= 3) {
            load();
            Line("", LangMorphNoun(buffer, cmd == "plural" ? 1 : number(2)), buffer);
            return 0;
        }
        for (int f = 1; f <= 4; ++f) {
            load();
            const int got = LangMorphNoun(buffer, f);
            Line(std::to_string(f), got, buffer);
        }
        return 0;
    }
    if (cmd == "adj") {
        if (positional.size() >= 4) {
            load();
            Line("", LangMorphAdjective(buffer, number(2), number(3), cls, acode), buffer);
            return 0;
        }
        const int codes = language == 1 ? 6 : 5, degrees = language == 1 ? 3 : 1;
        for (int c = 1; c <= codes; ++c)
            for (int d = 1; d <= degrees; ++d) {
                load();
                const int got = LangMorphAdjective(buffer, c, d, cls, acode);
                Line(std::to_string(c) + " " + std::to_string(d), got, buffer);
            }
        return 0;
    }
    if (cmd == "forms") {
        const int ordinal = WpFindWord(word.c_str());
        if (ordinal == 0) {
            printf("not in the dictionary\n");
            return 1;
        }
        const int n = WpWordForms(ordinal);
        for (int i = 0; i < n; ++i) printf("%s\n", Out(wpState.WpForms[i].text).c_str());
        return 0;
    }
    return Usage();
}

}  // namespace

int main(int argc, char** argv) {
    const Args a = Parse(std::vector<std::string>(argv + 1, argv + argc));
    const int language = a.lang == "en" ? 0 : a.lang == "de" ? 1 : a.lang == "fr" ? 2 : -1;
    if (language < 0 || a.positional.empty()) return Usage();
    std::string root = a.root;
    if (root == "image") {
        // The image beside the program.
        std::string self = argv[0];
        const size_t slash = self.rfind('/');
        root = (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/image";
    }
    plat::set_device_root(root);
    frame::IntSettingSet(frame::status.Language, language);
    WpInitLanguages();
    StartWordPrediction(1, 0);
    LoadPredictionFiles(nullptr);
    if (a.positional[0] != "-") return Run(language, a.cls, a.acode, a.positional);
    // Many commands on one load: each line's answer follows a line "= LINE".
    int status = 0;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (args.empty()) continue;
        printf("= %s\n", line.c_str());
        const Args one = Parse(args);
        status |= Run(language, one.cls, one.acode, one.positional);
        fflush(stdout);
    }
    return status;
}
