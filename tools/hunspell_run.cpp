// Runs hunspell once over a word list written to a temporary file, reading its analyses back
// through a pipe.
#include "hunspell_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Exit runs no destructors of locals, so a caller that has already made the temporary file unlinks
// it first.
[[noreturn]] void HunspellFail(const std::string& what) {
    fprintf(stderr, "gen_wpdict: %s\n", what.c_str());
    exit(1);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> HunspellAnalyses(const std::set<std::string>& words,
                                                                  const std::string& dictionary,
                                                                  const std::string& package) {
    char path[] = "/tmp/gen_wpdict_hunspell_XXXXXX";
    // mkstemp overwrites the X's in place, so path must be a writable array; afterwards it holds
    // the real name.
    const int fd = mkstemp(path);
    if (fd < 0) HunspellFail("no temporary file for hunspell");
    {
        // The inner scope closes the stream, which flushes every word to the file before hunspell
        // opens it.
        std::ofstream out(path);
        for (const std::string& w : words) out << w << "\n";
    }
    close(fd);
    const std::string command = "hunspell -i UTF-8 -d '" + dictionary + "' -m < '" + path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        unlink(path);
        HunspellFail("cannot run hunspell");
    }
    std::vector<std::pair<std::string, std::string>> analyses;
    char line[4096];
    while (fgets(line, sizeof line, p)) {
        std::string l = line;
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        // "chats st:chat po:nom" splits into "chats" and " st:chat po:nom"; a line without a blank
        // carries no analysis and is dropped.
        const size_t blank = l.find(' ');
        if (l.empty() || blank == std::string::npos) continue;
        analyses.emplace_back(l.substr(0, blank), l.substr(blank));
    }
    // popen succeeds once the shell starts, so a missing hunspell only shows here, as a nonzero
    // exit status.
    const int status = pclose(p);
    unlink(path);
    if (status != 0)
        HunspellFail("hunspell -d " + dictionary + " failed: install hunspell and " + package + " (scripts/setup.sh)");
    return analyses;
}
